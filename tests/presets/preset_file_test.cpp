// Preset files: the safe file name a preset name maps to, the path a name
// finds, the reader's rules (and its refusals of damaged or hostile files),
// base64, the crash-safe write, listing and removal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "services/presets/base64.h"
#include "services/presets/preset_file.h"
#include "services/presets/preset_names.h"
#include "services/presets/preset_store.h"
#include "tests/presets/preset_home.h"

namespace osmivane {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const std::string kHeader = "Osmivane preset 1";

std::string Repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// The folder is a dummy, as only the last path component is compared. The last argument is the
// stem used when nothing of the name is left.
std::string FileNameFor(const std::string& name) {
  return PresetPathForName("/f", name, ".osmpreset", "Preset").filename().string();
}

// The rows show these rules: forbidden characters and control bytes become hyphens, outer blanks
// and dots go, and the stem is cut to 80 bytes without splitting a UTF-8 character, so 100
// two-byte letters leave 40. Device names that Windows reserves get a hyphen at the end in upper
// or lower case, also when a dot and more text follow; COM and LPT count with a single digit other
// than 0.
TEST(PresetNames, SafeFileNames) {
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"Live: show?", "Live- show-.osmpreset"},
      {"a/b\\c\"d*e<f>g|h", "a-b-c-d-e-f-g-h.osmpreset"},
      {"tab\there\x01\x1f", "tab-here--.osmpreset"},
      {" . .. ", "Preset.osmpreset"},
      {"..x. y..", "x. y.osmpreset"},
      {"Ünïcødé 音", "Ünïcødé 音.osmpreset"},
      {Repeat("é", 100), Repeat("é", 40) + ".osmpreset"},
      {Repeat("a", 79) + "€b", Repeat("a", 79) + ".osmpreset"},  // "€" straddles byte 80
      {Repeat("\x80", 100), "Preset.osmpreset"},                 // only continuation bytes: nothing left
      {"aux", "aux-.osmpreset"},
      {"Aux.mix", "Aux.mix-.osmpreset"},
      {"lpt9", "lpt9-.osmpreset"},
      {"con", "con-.osmpreset"},
      {"COM1.x", "COM1.x-.osmpreset"},
      {"lpt0", "lpt0.osmpreset"},
      {"com10", "com10.osmpreset"},
      {"auxiliary", "auxiliary.osmpreset"},
      {"CONSOLE", "CONSOLE.osmpreset"},
      {"COM0", "COM0.osmpreset"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameFor(c.name), c.file) << c.name;
}

TEST(PresetNames, TypedNamesLoseLineBreaksAndOuterBlanks) {
  // Each line-break character becomes one space, so CR LF leaves two between A and B, while outer
  // blanks, tabs and breaks are trimmed away.
  EXPECT_EQ(CleanPresetName("  A\r\nB\t"), "A  B");
  EXPECT_EQ(CleanPresetName("\nLive\n"), "Live");
  EXPECT_EQ(CleanPresetName(" \t \t"), "");
  EXPECT_EQ(CleanPresetName("a . b"), "a . b");
}

class PresetFolderTest : public ::testing::Test {
 protected:
  test::PresetHome home;
  // Must stay below home: members are initialized in the order of their declaration, and this path
  // is computed from home. The folder itself does not exist until something is written.
  fs::path folder = home.Folder();

  // Returns the path that the name finds after the write. This is the file just written, because a
  // preset recognises its own file by the name stored inside.
  fs::path Write(const std::string& name, const std::vector<uint8_t>& state = {1, 2, 3}) {
    std::string error;
    EXPECT_TRUE(WritePreset(kPresetFormat, folder, name, state, error)) << error;
    return UniquePresetPath(kPresetFormat, folder, name);
  }
  // Folds the outcome into one string, empty for success, so a test compares result and error text
  // in one step.
  std::string Read(const fs::path& path, PresetRecord& record) {
    std::string error;
    return ReadPreset(kPresetFormat, path, record, error) ? "" : error;
  }
};

TEST_F(PresetFolderTest, NamesWithOneStemGetNumberedFilesAndEachFindsItsOwn) {
  // Both names have the stem "A-". The second finds the plain file taken by a preset of another
  // name and moves on to number 1.
  Write("A?");
  Write("A*");
  // "A--1" sorts before "A-." because the hyphen's byte is lower than the dot's.
  EXPECT_EQ(home.Names(), (Names{"A--1.osmpreset", "A-.osmpreset"}));
  EXPECT_EQ(UniquePresetPath(kPresetFormat, folder, "A?").filename(), "A-.osmpreset");
  EXPECT_EQ(UniquePresetPath(kPresetFormat, folder, "A*").filename(), "A--1.osmpreset");
  Write("A*", {9});  // saving again replaces its own file
  EXPECT_EQ(home.Names().size(), 2u);
}

TEST_F(PresetFolderTest, TheFirstFreeOrSameNamedCandidateWins) {
  // The search starts at the file without a number. That one is free, so it wins before X-1 is
  // looked at, although X-1 holds the very name asked for.
  home.Put("X-1.osmpreset", kHeader + "\nname=X\nstate=AAAA\n");
  EXPECT_EQ(UniquePresetPath(kPresetFormat, folder, "X").filename(), "X.osmpreset");
  fs::create_directories(folder / "Y.osmpreset");  // taken by something that is not a preset
  EXPECT_EQ(UniquePresetPath(kPresetFormat, folder, "Y").filename(), "Y-1.osmpreset");
}

TEST_F(PresetFolderTest, AFolderFullOfOneStemReplacesTheFileWithoutNumber) {
  // Occupies all 1000 candidates, S and S-1 to S-999, with 1000 different names: file k holds an S
  // followed by k + 1 dots, and trailing dots do not reach the stem.
  for (int k = 0; k < 1000; ++k) {
    const std::string file = k == 0 ? "S.osmpreset" : "S-" + std::to_string(k) + ".osmpreset";
    home.Put(file, kHeader + "\nname=S" + std::string(static_cast<size_t>(k) + 1, '.') + "\nstate=AAAA\n");
  }
  // An exclamation mark is allowed in file names, so this name has a stem of its own and the full
  // set does not concern it.
  EXPECT_EQ(UniquePresetPath(kPresetFormat, folder, "S!").filename(), "S!.osmpreset");
  // The files hold names of up to 1000 dots, so 1001 dots match none of them. With no candidate
  // free or matching, the file without a number is chosen for replacement.
  EXPECT_EQ(UniquePresetPath(kPresetFormat, folder, "S" + std::string(1001, '.')).filename(), "S.osmpreset");
}

TEST_F(PresetFolderTest, NamesAndStatesRoundTrip) {
  // The fixed seed gives the same state bytes on every run.
  std::mt19937 random(7);
  // Names that strain the file name or the line format: a slash, a trailing dot, control bytes,
  // great length, line breaks, a reserved device name, and one that starts with the sign that ends
  // the key.
  const std::string names[] = {"a/b\\c", "v1.2.final.", "bell\x07 and\x1b[31m", Repeat("long name ", 30),
                               "Ünïcødé 音 🎛", "two\r\nlines", "=equals=", "con"};
  // State sizes grow by size * 3 + 1, so the eight names get 1, 4, 13 and so on up to 3280 bytes.
  size_t size = 1;
  for (const std::string& name : names) {
    std::vector<uint8_t> state(size);
    for (auto& b : state) b = static_cast<uint8_t>(random());
    // The name as it is stored. A line break would end the name line early, so each becomes a
    // space; other control bytes stay in the name and are replaced in the file name alone.
    std::string oneLine = name;
    for (char& c : oneLine) c = c == '\r' || c == '\n' ? ' ' : c;
    Write(name, state);
    Write(name, state);  // again: the same file, also for a name with a line break
    const fs::path path = UniquePresetPath(kPresetFormat, folder, oneLine);
    PresetRecord record;
    ASSERT_EQ(Read(path, record), "") << name;
    EXPECT_EQ(record.name, oneLine);
    EXPECT_EQ(record.state, state) << name;
    EXPECT_EQ(record.path, path);
    const std::string text = test::Slurp(path);
    EXPECT_EQ(text, kHeader + "\nname=" + oneLine + "\nstate=" + Base64Encode(state) + "\n");
    size = size * 3 + 1;
  }
  // One file for each name although each was saved twice, so no second save took a numbered file.
  EXPECT_EQ(home.Names().size(), std::size(names));
}

TEST_F(PresetFolderTest, TheReaderTakesMoreThanTheWriterMakes) {
  // For a key given twice the later line counts, even when it is the broken one: a state of AA
  // followed by AAAA is read, a good state followed by a broken one is refused. Blank lines, lines
  // without an equals sign and unknown keys are skipped, but the header must be the first bytes of
  // the file.
  const struct {
    const char* what;
    std::string text;
    std::string error;  // empty: read, named "A" (or by the file's stem when no name line)
    // Rows that give no state expect the three zero bytes that AAAA stands for.
    std::vector<uint8_t> state = {0, 0, 0};
  } cases[] = {
      {"LF", kHeader + "\nname=A\nstate=AAAA\n", ""},
      {"CR LF after the header", kHeader + "\r\nname=A\nstate=AAAA\n", ""},
      {"CR LF throughout", kHeader + "\r\nname=A\r\nstate=AAAA\r\n", ""},
      {"no final LF", kHeader + "\nname=A\nstate=AAAA", ""},
      {"any order, blanks, other keys", kHeader + "\n\nstate=AAAA\nnote\nName=B\ncolour=red\nname=A\n", ""},
      {"the last name wins", kHeader + "\nname=B\nname=A\nstate=AAAA\n", ""},
      {"a broken state then a good one", kHeader + "\nname=A\nstate=AA\nstate=AAAA\n", ""},
      {"no name line", kHeader + "\nstate=AAAA\n", "", {0, 0, 0}},
      {"name without state", kHeader + "\nname=A\n", "the preset has no readable state: f.osmpreset"},
      {"empty state", kHeader + "\nname=A\nstate=\n", "the preset has no readable state: f.osmpreset"},
      {"state not a multiple of four", kHeader + "\nname=A\nstate=AAAAAA\n",
       "the preset has no readable state: f.osmpreset"},
      {"a good state then a broken one", kHeader + "\nname=A\nstate=AAAA\nstate=AA A\n",
       "the preset has no readable state: f.osmpreset"},
      {"keys are case-sensitive", kHeader + "\nname=A\nSTATE=AAAA\n", "the preset has no readable state: f.osmpreset"},
      {"cut inside the state", kHeader + "\nname=A\nstate=AAAAA", "the preset has no readable state: f.osmpreset"},
      {"cut inside the header", "Osmivane pre", "not an Osmivane preset: f.osmpreset"},
      {"byte-order mark", "\xEF\xBB\xBF" + kHeader + "\nname=A\nstate=AAAA\n", "not an Osmivane preset: f.osmpreset"},
      {"another format version", "Osmivane preset 2\nname=A\nstate=AAAA\n", "not an Osmivane preset: f.osmpreset"},
      {"blank before the header", "\n" + kHeader + "\nname=A\nstate=AAAA\n", "not an Osmivane preset: f.osmpreset"},
      {"empty file", "", "not an Osmivane preset: f.osmpreset"},
  };
  for (const auto& c : cases) {
    const fs::path path = home.Put("f.osmpreset", c.text);
    // Recognisable starting values, so that a refused read which wrote to the name or the state
    // would show.
    PresetRecord record{"untouched", {42}, "/nowhere"};
    EXPECT_EQ(Read(path, record), c.error) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(record.name, std::string(c.what) == "no name line" ? "f" : "A") << c.what;
      EXPECT_EQ(record.state, c.state) << c.what;
    } else {
      EXPECT_EQ(record.name, "untouched") << c.what;
      EXPECT_EQ(record.state, std::vector<uint8_t>{42}) << c.what;
    }
  }
}

TEST_F(PresetFolderTest, MissingAndHugeFilesAreRefusedWithTheirNames) {
  PresetRecord record;
  // A missing file gets the same refusal as a file with a wrong header.
  EXPECT_EQ(Read(folder / "gone.osmpreset", record), "not an Osmivane preset: gone.osmpreset");
  // The state text alone fills the limit, so the header and the name line push the file over it.
  const std::string state(kPresetFileMaxBytes, 'A');  // valid base64, far beyond any preset
  const fs::path big = home.Put("big.osmpreset", kHeader + "\nname=Big\nstate=" + state + "\n");
  EXPECT_EQ(Read(big, record), "the preset file is larger than 1 MiB: big.osmpreset");
  std::string error;
  // Base64 makes four characters of three bytes, so a state as large as the limit needs about a
  // third more space than a file may take.
  EXPECT_FALSE(WritePreset(kPresetFormat, folder, "Big", std::vector<uint8_t>(kPresetFileMaxBytes), error));
  EXPECT_EQ(error, "the preset would be larger than the 1 MiB a preset file may hold");
}

TEST(Base64, StandardAlphabetWithPadding) {
  // Plain lengths with a remainder of 0, 1 and 2 bytes need no, two and one padding signs; the
  // last pair brings in the characters + and /.
  const std::pair<std::string, std::string> vectors[] = {{"", ""},         {"f", "Zg=="},       {"fo", "Zm8="},
                                                          {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                          {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="}};
  for (const auto& [plain, coded] : vectors) {
    const std::vector<uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(Base64Encode(bytes), coded);
    // Not empty at the start, so the decoder has to replace old contents and not append to them.
    std::vector<uint8_t> back{7};
    EXPECT_TRUE(Base64Decode(coded, back)) << coded;
    EXPECT_EQ(back, bytes) << coded;
  }
  std::vector<uint8_t> loose;
  EXPECT_TRUE(Base64Decode("Zh==", loose));  // data-free low bits are not checked
  EXPECT_EQ(loose, std::vector<uint8_t>{'f'});
  // Padding is accepted only at the very end and for at most two characters, blanks and line
  // breaks are not skipped, and the URL variant's hyphen is foreign. A refused text leaves the
  // output empty even if it held something before.
  for (const char* bad : {"Zg=", "Zg=a", "Z===", "=Zm9", "Zm 9", "Zm9v\n", "Zm9v====", "Zg==Zm9v", "Zm9-"}) {
    std::vector<uint8_t> out{7};
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
    EXPECT_TRUE(out.empty()) << bad;
  }
}

TEST_F(PresetFolderTest, AFolderThatCannotBeMadeFailsTheWriteAndLeavesNothing) {
  fs::create_directories(home.Root() / "Osmivane");
  // Put makes the preset folder and the two dots step out of it again, so a plain file appears
  // beside it. No folder can be made beneath a file, which is what the write below attempts.
  home.Put("../Presets-blocker", "");
  const fs::path blocked = home.Root() / "Osmivane" / "Presets-blocker" / "Presets";
  std::string error;
  EXPECT_FALSE(WritePreset(kPresetFormat, blocked, "Live", {1}, error));
  EXPECT_EQ(error, "could not write " + (blocked / "Live.osmpreset").string());
  EXPECT_EQ(home.Names(), (Names{}));
}

TEST_F(PresetFolderTest, ListingKeepsPresetsSortedByBytesAndLeavesTheRestOut) {
  EXPECT_TRUE(CollectPresets(kPresetFormat, folder).empty());  // no folder yet
  for (const char* name : {"b", "é", "a", "B", "ab"}) Write(name);
  home.Put("caps.OSMPRESET", kHeader + "\nname=caps\nstate=AAAA\n");
  home.Put("broken.osmpreset", "Osmivane preset\nname=broken\nstate=AAAA\n");
  home.Put("notes.txt", kHeader + "\nname=notes\nstate=AAAA\n");
  fs::create_directories(folder / "dir.osmpreset");
  Names names;
  for (const PresetRecord& r : CollectPresets(kPresetFormat, folder)) names.push_back(r.name);
  // Byte order, not dictionary order: capital B comes before a, and é comes last because its first
  // UTF-8 byte is above all ASCII letters.
  EXPECT_EQ(names, (Names{"B", "a", "ab", "b", "é"}));
  // The listing by extension does not judge contents, so the broken file counts, while the folder,
  // the text file and the extension in capitals stay out.
  EXPECT_EQ(ListFilesWithExtension(folder, ".osmpreset").size(), 6u);  // five and the broken one
}

TEST_F(PresetFolderTest, RemovingAFileThatIsGoneFails) {
  const fs::path path = Write("Gone");
  std::string error;
  EXPECT_TRUE(RemovePresetFile(path, error));
  // With nothing left to remove, the second call is a failure and not a silent success.
  EXPECT_FALSE(RemovePresetFile(path, error));
  EXPECT_EQ(error, "could not delete Gone.osmpreset");
}

}  // namespace
}  // namespace osmivane
