// Reading small files whole, with the size ceiling.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "services/files/whole_file.h"
#include "tests/support/temp_folder.h"

namespace osmivane {
namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a test reads it.
void Write(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(ReadWholeFileTest, ReadsUpToTheCeiling) {
  test::TempFolder folder;
  struct Case {
    size_t size;
    bool read;
  };
  // The default ceiling is inclusive: 65536 bytes are read, while 65537 give no value at all
  // rather than a shortened one.
  for (const Case c : {Case{0, true}, Case{1, true}, Case{65536, true}, Case{65537, false}, Case{200000, false}}) {
    const auto path = folder.Path() / ("file-" + std::to_string(c.size));
    std::string content(c.size, 'x');
    if (c.size > 0) content[c.size - 1] = '\r';  // binary: no line-end translation
    Write(path, content);
    const auto read = ReadWholeFile(path);
    ASSERT_EQ(read.has_value(), c.read) << c.size;
    if (c.read) {
      EXPECT_EQ(*read, content) << c.size;
    }
  }
}

TEST(ReadWholeFileTest, TakesTheCallersCeiling) {
  test::TempFolder folder;
  const auto path = folder.Path() / "large";
  const std::string content(200000, 'y');
  Write(path, content);
  EXPECT_EQ(ReadWholeFile(path, 200000), content);
  EXPECT_FALSE(ReadWholeFile(path, 199999));
  // Zero is a real ceiling, not a request for no limit.
  EXPECT_EQ(ReadWholeFile(path, 0), std::nullopt);
}

TEST(ReadWholeFileTest, GivesNothingForWhatIsNotARegularFile) {
  test::TempFolder folder;
  EXPECT_FALSE(ReadWholeFile(folder.Path() / "missing"));
  EXPECT_FALSE(ReadWholeFile(folder.Path()));
  // No process opens the write end, so an ordinary blocking open for reading would hang the test
  // here instead of failing it.
  const auto fifo = folder.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(fifo));  // and does not wait for a writer
}

}  // namespace
}  // namespace osmivane
