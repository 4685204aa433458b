#pragma once
// A stand-in xdg-open first on PATH for as long as it lives: it appends the
// address it is given to a file, which Opened reads once the spawned script
// has had time to write (OpenURL does not wait for it).

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

namespace osmivane::test {

class StandInBrowser {
 public:
  StandInBrowser() {
    mDir = MakeTempFolder("osmivane-browser");
    if (mDir.empty()) return;
    const auto script = mDir / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << (mDir / "opened").string() << "\"\n";
    ::chmod(script.c_str(), 0755);
    mOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (mDir.string() + ":" + mOldPath).c_str(), 1);
  }
  ~StandInBrowser() {
    ::setenv("PATH", mOldPath.c_str(), 1);
    std::error_code ignored;
    if (!mDir.empty()) std::filesystem::remove_all(mDir, ignored);
  }
  StandInBrowser(const StandInBrowser&) = delete;
  StandInBrowser& operator=(const StandInBrowser&) = delete;

  // Every address opened so far, one a line.
  std::string Opened() const {
    for (int i = 0; i < 1000 && !std::filesystem::exists(mDir / "opened"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ifstream in(mDir / "opened");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path mDir;
  std::string mOldPath;
};

}  // namespace osmivane::test
