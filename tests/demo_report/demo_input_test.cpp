// `make demo INPUT=` with a file shorter than the rounds play: refused at
// once with one line that names the shortest length, and a non-zero exit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/host/wav_writer.h"

namespace osmivane::demo {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TEST(DemoInput, AFileShorterThanTheRoundsIsRefusedInOneLine) {
  osmivane::test::TempFolder dir;
  // A build folder of the test's own: the demo clears its demo/ folder, and
  // the user's results in the real one stay.
  const fs::path build = dir.Path() / "build";
  fs::create_directories(build / "bin");
  fs::create_symlink(OSMIVANE_DEMO_REPORT_PATH, build / "bin" / "osmivane-demo-report");
  const fs::path input = dir.Path() / "three-seconds.wav";
  ASSERT_EQ(host::WriteWavFile(input.string(), host::WavAudio{48000, 2, std::vector<float>(2 * 3 * 48000, 0.25f)}),
            "");

  const fs::path output = dir.Path() / "output";
  const std::string command = "timeout 60 bash " + Quote(OSMIVANE_SOURCE_DIR "/tools/demo.sh") + " " +
                              Quote(build.string()) + " " + Quote(input.string()) +
                              " >" + Quote(output.string()) + " 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto took = std::chrono::steady_clock::now() - start;
  std::ifstream file(output);
  const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0) << said;
  EXPECT_EQ(said, "osmivane-demo-report: " + input.string() +
                      " is 3.0 s long; the demo's rounds need at least 14 s\n");
  EXPECT_LT(took, std::chrono::seconds(10)) << "no round may start";
}

}  // namespace
}  // namespace osmivane::demo
