// OpenURL hands http and https addresses to xdg-open as one argument, never
// through a shell, and refuses everything else. A stand-in xdg-open first on
// PATH writes what it was given.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/graphics/open_url.h"
#include "tests/support/temp_folder.h"

namespace graphics_test {
namespace {

namespace fs = std::filesystem;

class OpenUrl : public testing::Test {
 protected:
  void SetUp() override {
    mDir = osmivane::test::MakeTempFolder("osmivane-openurl");
    ASSERT_FALSE(mDir.empty());
    const fs::path script = mDir / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (mDir / "args.tmp").string()
                          << "\"\nmv \"" << (mDir / "args.tmp").string() << "\" \"" << (mDir / "args").string()
                          << "\"\n";
    chmod(script.c_str(), 0755);
    mOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (mDir.string() + ":" + mOldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", mOldPath.c_str(), 1);
    fs::remove_all(mDir);
  }
  // What the stand-in received, waiting up to 10 s for it.
  std::string Received() {
    for (int i = 0; i < 1000 && !fs::exists(mDir / "args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(mDir / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path mDir;
  std::string mOldPath;
};

TEST_F(OpenUrl, PassesSpacesAndQuotesAsOneArgument) {
  const char* url = "https://example.com/a b?q=\"x\"&y='z';$(id)";
  ASSERT_TRUE(iplug::OpenURL(url));
  EXPECT_EQ(Received(), std::string("1\n") + url + "\n");
}

TEST_F(OpenUrl, RefusesOtherSchemesAndControlCharacters) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "http://", "",
                          "https://a\nb", "xdg-open https://x", " https://example.com"}) {
    EXPECT_FALSE(iplug::OpenURL(url)) << url;
  }
  EXPECT_TRUE(iplug::IsOpenableUrl("HTTP://Example.com"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(mDir / "args"));
}

}  // namespace
}  // namespace graphics_test
