/*
 * Starts a program with its standard output on a pipe and hands that output back as lines, each
 * wait bounded by a deadline. ReadLine alone reads the pipe; WaitForLine and Wait go through it,
 * so lines they pass over are gone for later ReadLine calls but stay in Output(). A positive pid_
 * marks a child not yet reaped, and a non-negative out_ a pipe still open.
 */
#include "tests/ndi/child_process.h"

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

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Env& env, bool withErrors) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    // The "=" belongs to the match: a key A replaces "A=1" but leaves "AB=1" alone.
    for (const auto& [key, value] : env) replaced = replaced || entry.rfind(key + "=", 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
  // These pointers reach into argv and environment, so neither may change before the spawn; a
  // later push_back could move the strings.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the dup2 copies lack the flag
  // and survive.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, read would never report end of output.
  close(pipeFds[1]);
  out_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Buffered lines come first, so a zero timeout still drains them, even after the pipe has
    // closed.
    size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{out_, POLLIN, 0};
    // Clamped because poll takes a negative timeout as no limit.
    int ready = poll(&fd, 1, left > 0 ? int(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return std::nullopt;
    }
    buffer_.append(chunk, size_t(n));
    output_.append(chunk, size_t(n));
  }
}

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
  if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Keeps the pipe from filling, which would block the child before it could exit.
    while (ReadLine(std::chrono::milliseconds(0))) {
    }
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Once reaped, the number may be reused, so Signal and the destructor must not see it.
      pid_ = -1;
      // Collects what was written just before the exit.
      while (ReadLine(std::chrono::milliseconds(50))) {
      }
      // Death by SIGKILL (9) gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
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

TempFolder::TempFolder() {
  char pattern[] = "/tmp/osmivane-ndi-test-XXXXXX";
  if (mkdtemp(pattern) != nullptr) {
    char resolved[PATH_MAX];
    // Resolved because the loader test shows a registry behind a symbolic link being refused.
    path_ = realpath(pattern, resolved) != nullptr ? resolved : pattern;
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace osmivane::ndi::test
