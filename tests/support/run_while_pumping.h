#pragma once
// Runs a program while the caller keeps its own work going (an editor
// window answering the X server, a plug-in's idle work): `pump` is called
// every 5 ms until the program exits, then for 100 ms more. Its exit status,
// -1 when it could not start or was killed after 10 s; stdout goes to `out`
// when given.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace osmivane::test {

inline int RunWhilePumping(const std::vector<std::string>& argv,
                           const std::function<void(std::chrono::milliseconds)>& pump,
                           const std::filesystem::path& out = {}) {
  using namespace std::chrono_literals;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  for (int i = 0; i < 2000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pump(100ms);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pump(5ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace osmivane::test
