// The README's parameter table against `osmivane-host info`: every parameter
// in index order with the plug-in's own name, unit, range and default texts,
// so the table cannot drift from the plug-in.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_program.h"

namespace osmivane::test {
namespace {

// ReadmeRows finds the table by searching for these two texts, so README.md must hold both
// exactly. If either is missing, or the end comes before the start, no rows are read and the row
// count check fails.
const char* const kTableStart = "<!-- parameter table: checked against `osmivane-host info` -->";
const char* const kTableEnd = "<!-- end of the parameter table -->";

// Empty parts between separators are kept, but nothing is added after a final separator: "|a||b|"
// gives "", "a", "" and "b". Both tables rely on this when they count cells.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, at)) parts.push_back(part);
  return parts;
}

// Strips spaces only, not tabs or carriage returns; a cell of nothing but spaces becomes empty.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The texts between backticks in one cell, in order.
std::vector<std::string> Quoted(const std::string& cell) {
  std::vector<std::string> texts;
  for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
    const size_t close = cell.find('`', open + 1);
    // A backtick without a partner ends the scan; the texts found before it are still returned.
    if (close == std::string::npos) break;
    texts.push_back(cell.substr(open + 1, close - open - 1));
    // Steps past the closing backtick. Otherwise it would be taken for the next opening one, and
    // the words between two quoted texts would be returned as well.
    open = close + 1;
  }
  return texts;
}

// Every field stays text, so the README must match to the character, not just in value.
struct InfoRow {
  std::string index, name, unit, steps, atDefault, atLow, atHigh;
};

// info's parameter table: index, id, name, unit, steps, default normalized,
// then the texts at the default and at 0, 0.25, 0.5, 0.75 and 1.
std::vector<InfoRow> InfoRows(const std::string& info) {
  std::vector<InfoRow> rows;
  bool inTable = false;
  for (const std::string& line : Split(info, '\n')) {
    const std::vector<std::string> cells = Split(line, '\t');
    if (!inTable) {
      // The header line only switches the table on; the rows start on the line after it, and
      // everything printed before it is skipped.
      inTable = cells.size() == 12 && cells[0] == "index";
      continue;
    }
    // The first line without exactly 12 cells ends the table, so later output is never read as a
    // parameter.
    if (cells.size() != 12) break;
    rows.push_back({cells[0], cells[2], cells[3], cells[4], cells[6], cells[7], cells[11]});
  }
  return rows;
}

struct ReadmeRow {
  std::string index, name, mode, unit, range, defaultText;
};

std::vector<ReadmeRow> ReadmeRows(const std::string& readme) {
  const size_t start = readme.find(kTableStart);
  const size_t end = readme.find(kTableEnd);
  // With the end before the start, the unsigned end - start would wrap to a huge length and the
  // rest of the README would be read as table.
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  std::vector<ReadmeRow> rows;
  const std::vector<std::string> lines = Split(readme.substr(start, end - start), '\n');
  for (size_t i = 3; i < lines.size(); ++i) {  // the marker, the header and its rule first
    const std::vector<std::string> cells = Split(lines[i], '|');
    // A row opens with a bar, so cells[0] is empty and the columns start at 1. Seven columns
    // between bars give 8 cells; shorter lines, such as a blank one, are skipped.
    if (cells.size() < 8) continue;
    rows.push_back({Trimmed(cells[1]), Trimmed(cells[2]), Trimmed(cells[3]), Trimmed(cells[4]), Trimmed(cells[5]),
                    Trimmed(cells[6])});
  }
  return rows;
}

using Readme = HostProgramTest;

TEST_F(Readme, ParameterTableIsThePluginsOwn) {
  const HostResult info = Host({"info", OSMIVANE_BUNDLE_PATH});
  ASSERT_EQ(info.exit, 0) << info.err;
  const std::vector<InfoRow> plugin = InfoRows(info.out);
  // Without this, unreadable info output and a README without its markers would both give zero
  // rows, and the test would pass having compared nothing.
  ASSERT_FALSE(plugin.empty()) << info.out;
  const std::vector<ReadmeRow> readme = ReadmeRows(ReadWholeFile(std::string(OSMIVANE_SOURCE_DIR) + "/README.md"));
  // Stops the test on a mismatch, because the loop below uses one index for both tables.
  ASSERT_EQ(readme.size(), plugin.size()) << "README.md's parameter table has " << readme.size()
                                          << " rows and the plug-in " << plugin.size() << " parameters";
  for (size_t i = 0; i < plugin.size(); ++i) {
    const InfoRow& p = plugin[i];
    const ReadmeRow& r = readme[i];
    std::ostringstream where;
    where << "README row " << r.index << " \"" << r.name << "\", plug-in parameter " << p.index << " \"" << p.name << "\"";
    SCOPED_TRACE(where.str());
    EXPECT_EQ(r.index, p.index);
    EXPECT_EQ(r.name, p.name);
    EXPECT_TRUE(r.mode == "Send" || r.mode == "Receive" || r.mode == "both") << r.mode;
    const std::vector<std::string> unit = Quoted(r.unit);
    // A unit cell without backticks, whatever else it says, stands for a parameter whose unit is
    // empty.
    EXPECT_EQ(unit.empty() ? std::string() : unit.front(), p.unit);
    const std::vector<std::string> range = Quoted(r.range);
    ASSERT_GE(range.size(), 2u) << r.range;
    EXPECT_EQ(range.front(), p.atLow);
    EXPECT_EQ(range.back(), p.atHigh);
    // A choice lists every item: one more than its steps.
    if (r.range.find("..") == std::string::npos) {
      // A cell with three quoted items must belong to a parameter with 2 steps.
      EXPECT_EQ(std::to_string(range.size() - 1), p.steps) << r.range;
    }
    const std::vector<std::string> defaults = Quoted(r.defaultText);
    ASSERT_EQ(defaults.size(), 1u) << r.defaultText;
    EXPECT_EQ(defaults.front(), p.atDefault);
  }
}

}  // namespace
}  // namespace osmivane::test
