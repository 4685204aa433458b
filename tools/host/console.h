#pragma once
// Console: whole lines to stdout (and errors to stderr) from any thread,
// flushed at once so that scripts reading a pipe see each line as it happens.

#include <cstdio>
#include <mutex>
#include <string>

namespace osmivane::host {

class Console {
 public:
  void Line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  void Error(const std::string& text) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::fprintf(stderr, "osmivane-host: %s\n", text.c_str());
    std::fflush(stderr);
  }

 private:
  std::mutex mMutex;
};

}  // namespace osmivane::host
