// Atomic replacement: the content lands whole, failures leave the old file
// and no temporary behind, and a reader in another process never sees a
// torn file while a writer replaces it in a loop.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "services/files/atomic_file.h"
#include "services/files/whole_file.h"
#include "tests/files/probe_contents.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace osmivane {
namespace {

using Names = std::vector<std::string>;
using test::NamesIn;

const std::string kProbe = std::string(OSMIVANE_BUILD_DIR) + "/tests/atomic_write_probe";

pid_t StartProbe(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(kProbe.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, kProbe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The probe's exit code; -1 when it was killed.
int ProbeExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(WriteFileAtomicallyTest, CreatesTheFolderChain) {
  test::TempFolder folder;
  const auto target = folder.Path() / "a" / "b" / "updates.json";
  ASSERT_TRUE(WriteFileAtomically(target, "{}"));
  EXPECT_EQ(ReadWholeFile(target), "{}");
  EXPECT_EQ(NamesIn(target.parent_path()), Names{"updates.json"});
}

TEST(WriteFileAtomicallyTest, ReplacesTheWholeContent) {
  test::TempFolder folder;
  const auto target = folder.Path() / "updates.json";
  ASSERT_TRUE(WriteFileAtomically(target, std::string(5000, 'o')));
  ASSERT_TRUE(WriteFileAtomically(target, "new"));
  EXPECT_EQ(ReadWholeFile(target), "new");
  ASSERT_TRUE(WriteFileAtomically(target, ""));
  EXPECT_EQ(ReadWholeFile(target), "");
  EXPECT_EQ(NamesIn(folder.Path()), Names{"updates.json"});
}

TEST(WriteFileAtomicallyTest, FailsWhereNoFileCanBeMade) {
  test::TempFolder folder;
  std::ofstream(folder.Path() / "plain") << "a file, not a folder";
  EXPECT_FALSE(WriteFileAtomically(folder.Path() / "plain" / "sub" / "updates.json", "{}"));

  std::filesystem::create_directory(folder.Path() / "taken");  // a folder under the target's name
  EXPECT_FALSE(WriteFileAtomically(folder.Path() / "taken", "{}"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "taken"));
  EXPECT_EQ(NamesIn(folder.Path()), (Names{"plain", "taken"}));
}

TEST(WriteFileAtomicallyTest, AFailedWriteLeavesTheOldFileIntact) {
  test::TempFolder folder;
  const auto target = folder.Path() / "updates.json";
  ASSERT_TRUE(WriteFileAtomically(target, "old content"));
  // The probe's file-size limit refuses the write after its first 1024 bytes.
  const pid_t probe = StartProbe({"limited", target.string(), "5000"});
  ASSERT_GT(probe, 0);
  EXPECT_EQ(ProbeExit(probe), 1);
  EXPECT_EQ(ReadWholeFile(target), "old content");
  EXPECT_EQ(NamesIn(folder.Path()), Names{"updates.json"});
}

TEST(WriteFileAtomicallyTest, AReaderInAnotherProcessNeverSeesATornFile) {
  test::TempFolder folder;
  test::TempFolder stopFolder;
  const auto target = folder.Path() / "updates.json";
  const auto stop = stopFolder.Path() / "stop";
  const std::string first = test::ProbeVersion(0);
  const std::string second = test::ProbeVersion(1);
  ASSERT_TRUE(WriteFileAtomically(target, first));

  const pid_t writer = StartProbe({"replace", target.string(), stop.string()});
  ASSERT_GT(writer, 0);
  // Reads until both versions were seen often, so the reads surely overlapped
  // the replacing; bounded in case the writer stalls.
  int reads = 0, firsts = 0, seconds = 0, torn = 0;
  while ((firsts < 200 || seconds < 200) && reads < 200000) {
    const auto content = ReadWholeFile(target);
    ++reads;
    if (content == first) {
      ++firsts;
    } else if (content == second) {
      ++seconds;
    } else {
      ++torn;
    }
  }
  std::ofstream(stop) << "stop";
  EXPECT_EQ(ProbeExit(writer), 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_GE(firsts, 200);
  EXPECT_GE(seconds, 200);
  EXPECT_EQ(NamesIn(folder.Path()), Names{"updates.json"});
}

}  // namespace
}  // namespace osmivane
