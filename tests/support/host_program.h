#pragma once
// Runs build/bin/osmivane-host as a script would, in a temporary folder of
// the test's own, and gives its exit status and output.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace osmivane::test {

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct HostResult {
  int exit = -1;
  std::string out;
  std::string err;
  bool Has(const std::string& part) const { return out.find(part) != std::string::npos; }
};

// The folder of a test under the temporary folder: one level, whatever the
// test's name holds (a parameterised test's name has a "/"), so removing it
// leaves nothing behind.
inline std::string TestFolderName(std::string testName) {
  for (char& c : testName) {
    if (c == '/') c = '_';
  }
  return "osmivane-" + std::to_string(::getpid()) + "-" + testName;
}

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() /
           TestFolderName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mDir);
    std::filesystem::create_directories(mDir);
    // Keep the plug-in's update check on this machine.
    ::setenv("QUORVELLAN_LICENCE_DIR", (mDir / "licences").c_str(), 1);
    ::setenv("QUORVELLAN_UPDATES_URL", "http://127.0.0.1:9/updates.json", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

  std::filesystem::path Path(const std::string& name) const { return mDir / name; }

  static std::string Slurp(const std::filesystem::path& path) { return ReadWholeFile(path); }

  // `osmivane-host args...`, with `env` (assignments) before it, bounded in time.
  HostResult Host(const std::vector<std::string>& args, const std::string& env = "") const {
    std::string command = env + " timeout 120 " + Quote(OSMIVANE_HOST_PATH);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
    for (const auto& a : args) command.append(" ").append(Quote(a));
    command.append(" >").append(Quote(Path("stdout"))).append(" 2>").append(Quote(Path("stderr")));
    const int status = std::system(command.c_str());
    HostResult r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(Path("stdout"));
    r.err = Slurp(Path("stderr"));
    return r;
  }

  // `osmivane-host run BUNDLE args...`
  HostResult Run(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"run", OSMIVANE_BUNDLE_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return Host(all);
  }

  static std::string Quote(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  // Each argument quoted, after a space, as Host appends them.
  static void AppendQuoted(std::string& command, const std::vector<std::string>& args) {
    for (const auto& a : args) command.append(" ").append(Quote(a));
  }
  // Standard output and error into this test's "stdout" and "stderr", as
  // Host sends them.
  std::string ToOutputFiles() const {
    return std::string(" >").append(Quote(Path("stdout"))).append(" 2>").append(Quote(Path("stderr")));
  }

 private:
  std::filesystem::path mDir;
};

}  // namespace osmivane::test
