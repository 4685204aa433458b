#pragma once
// Benchmark helper: the CPU time of one named thread of this process, from
// the scheduler's own account (/proc/self/task/TID/schedstat, nanoseconds),
// for measuring a transport's worker from outside it.

#include <filesystem>
#include <fstream>
#include <string>

namespace osmivane::bench {

// The thread of this process with the given name, or -1.
inline int TaskNamed(const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string text;
    std::getline(comm, text);
    if (text == name) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// Nanoseconds a thread has run.
inline double CpuNs(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns;
}

}  // namespace osmivane::bench
