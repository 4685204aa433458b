#pragma once
// A child process for the cross-process tests: started with extra
// environment variables, its standard output read line by line with a
// deadline, and killed if the test forgets it.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace osmivane::ndi::test {

using Env = std::vector<std::pair<std::string, std::string>>;

class ChildProcess {
 public:
  // With withErrors, standard error goes to the same pipe as standard output.
  ChildProcess(const std::vector<std::string>& argv, const Env& env, bool withErrors = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return mPid > 0; }
  // The next line of output, or nothing when the child closed it or the time ran out.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Reads lines until one equals line; false at end of output or timeout.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout);
  void Signal(int signal);
  // The exit code (128 + signal when killed), or -1 when it did not end in time (it is then killed).
  int Wait(std::chrono::milliseconds timeout);
  // Whether the child closed its output (it ended, as a rule).
  bool OutputClosed() const { return mOut < 0; }
  // Everything read so far.
  const std::string& Output() const { return mOutput; }

 private:
  int mPid = -1;
  int mOut = -1;
  std::string mBuffer;
  std::string mOutput;
};

// Runs a program to its end and gives {exit code, standard output}.
std::pair<int, std::string> RunToEnd(const std::vector<std::string>& argv, const Env& env,
                                     std::chrono::milliseconds timeout, bool withErrors = false);

// build/bin/osmivane-ndi-peer, the peer tool the cross-process tests run.
inline std::string PeerPath() { return std::string(OSMIVANE_BUILD_DIR) + "/bin/osmivane-ndi-peer"; }

// A fresh temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
};

}  // namespace osmivane::ndi::test
