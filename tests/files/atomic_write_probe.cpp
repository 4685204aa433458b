// Writes a file atomically from a process of its own, for the files tests.
//   atomic_write_probe replace TARGET STOP    alternate the two probe versions until the file STOP
//                                             exists (at most a minute)
//   atomic_write_probe limited TARGET BYTES   write BYTES bytes under a 1024-byte file-size limit
// Exit code 0 when every write returned true, 1 when one returned false, 2 on bad use.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "services/files/atomic_file.h"
#include "tests/files/probe_contents.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const std::string target = argv[2];
  if (mode == "replace") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int i = 0; !std::filesystem::exists(argv[3]) && std::chrono::steady_clock::now() < deadline; ++i) {
      if (!osmivane::WriteFileAtomically(target, osmivane::test::ProbeVersion(i % 2))) return 1;
    }
    return 0;
  }
  const int number = std::atoi(argv[3]);
  if (mode == "limited") {
    // The kernel then refuses writes past 1024 bytes with EFBIG, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return osmivane::WriteFileAtomically(target, std::string(number, 'n')) ? 0 : 1;
  }
  return 2;
}
