/*
 * Starts a program with its output on a pipe and collects that output until the program ends or is
 * killed. Both WaitForLine and Wait read through ReadLine, which keeps unread text in mBuffer and
 * a full copy in mOutput. A positive mPid means a child still to be reaped, and mOut is -1 once
 * the pipe is closed.
 */
#include "tests/ndi/child_process.h"
#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace osmivane::ndi::test {

using Clock = std::chrono::steady_clock;

// argv must start with the program's path, as posix_spawn does not search PATH. If the pipe or the
// spawn fails, mPid stays -1.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Env& env, bool withErrors) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    // Comparing with the "=" included keeps a key FOO from removing FOOBAR.
    for (const auto& [key, value] : env) replaced = replaced || entry.rfind(key + "=", 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Pointers are taken only once the vector is complete, since growing it could move the strings.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  // Both ends close on exec, but the dup2 copies stay open in the child.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) mPid = pid;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, reading would never reach end of output.
  close(pipeFds[1]);
  mOut = pipeFds[0];
}

ChildProcess::~ChildProcess() {
  if (mPid > 0) {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
  }
  if (mOut >= 0) close(mOut);
}

// Buffered lines are served first, even after the pipe has closed. Text after the last newline is
// not returned as a line but is kept in mOutput.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    size_t newline = mBuffer.find('\n');
    if (newline != std::string::npos) {
      std::string line = mBuffer.substr(0, newline);
      mBuffer.erase(0, newline + 1);
      return line;
    }
    if (mOut < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{mOut, POLLIN, 0};
    // A negative timeout would make poll wait forever, so a passed deadline becomes 0.
    int ready = poll(&fd, 1, left > 0 ? int(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = read(mOut, chunk, sizeof chunk);
    if (n <= 0) {
      close(mOut);
      mOut = -1;
      return std::nullopt;
    }
    mBuffer.append(chunk, size_t(n));
    mOutput.append(chunk, size_t(n));
  }
}

// Lines that do not match are used up, and a later ReadLine will not see them.
bool ChildProcess::WaitForLine(const std::string& line, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::optional<std::string> got = ReadLine(left);
    if (!got) return false;
    if (*got == line) return true;
  }
  return false;
}

void ChildProcess::Signal(int signal) {
  if (mPid > 0) kill(mPid, signal);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (mPid <= 0) return -1;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Emptying the pipe on each round keeps a talkative child from blocking on a full one and
    // never exiting.
    while (ReadLine(std::chrono::milliseconds(0))) {
    }
    int status = 0;
    pid_t done = waitpid(mPid, &status, WNOHANG);
    if (done == mPid) {
      // Forgetting the reaped pid keeps Signal and the destructor from hitting another process
      // that reuses it.
      mPid = -1;
      while (ReadLine(std::chrono::milliseconds(50))) {
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= deadline) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
      mPid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::pair<int, std::string> RunToEnd(const std::vector<std::string>& argv, const Env& env,
                                     std::chrono::milliseconds timeout, bool withErrors) {
  ChildProcess child(argv, env, withErrors);
  int code = child.Wait(timeout);
  return {code, child.Output()};
}

// Symbolic links are resolved where possible. An empty path means no folder was made, and the
// destructor then removes nothing.
TempFolder::TempFolder() {
  const std::string made = osmivane::test::MakeTempFolder("osmivane-ndi-test").string();
  if (!made.empty()) {
    char resolved[PATH_MAX];
    mPath = realpath(made.c_str(), resolved) != nullptr ? resolved : made;
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
}

}  // namespace osmivane::ndi::test
