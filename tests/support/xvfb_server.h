#pragma once
// An Xvfb server of the test's own: started with -displayfd so it picks a
// free display, stopped when the object goes. Ok() is false, with the reason,
// when no server came up within 10 s (tests then skip).

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace osmivane::test {

class XvfbServer {
 public:
  XvfbServer() {
    // Mesa unloads its GLX driver when a display closes, leaving the
    // driver's own one-time allocations unreachable (LeakSanitizer reports
    // them with no module to name). Tests open and close many displays;
    // the driver stays loaded, as in a host process.
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    (void)driver;
    int fds[2];
    if (pipe(fds) != 0) {
      mWhy = "no pipe";
      return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      mPid = -1;
      mWhy = "Xvfb is not installed";
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      mWhy = "Xvfb gave no display within 10 s";
      return;
    }
    mDisplay = ":" + number;
  }
  ~XvfbServer() {
    if (mPid > 0) {
      kill(mPid, SIGTERM);
      int status = 0;
      waitpid(mPid, &status, 0);
    }
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Ok() const { return !mDisplay.empty(); }
  const std::string& Display() const { return mDisplay; }
  const std::string& Why() const { return mWhy; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
  std::string mWhy;
};

}  // namespace osmivane::test
