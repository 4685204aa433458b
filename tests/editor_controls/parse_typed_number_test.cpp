// ParseTypedNumber within -60..12: the number at the start of the text, or
// nothing. White space is the space and the tab, nothing else.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor/controls/parse_typed_number.h"

namespace editor_controls_test {
namespace {

// An empty result means the text must give no number at all. A present one is the value after
// clamping to the range passed below.
struct ParseCase {
  std::string text;
  std::optional<double> result;
};

class ParseTypedNumberTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTypedNumberTest, ReadsTheLeadingNumberClamped) {
  // The ASSERT that follows ends the test on a mismatch, so both optionals are set when they are
  // dereferenced.
  const std::optional<double> got = osmivane::ParseTypedNumber(GetParam().text, -60.0, 12.0);
  ASSERT_EQ(got.has_value(), GetParam().result.has_value());
  if (got) {
    EXPECT_DOUBLE_EQ(*got, *GetParam().result);
  }
}

// 400 nines exceed the range of a double, yet must clamp to 12 or -60 by sign. The long fraction,
// 1e-401, is too small for a double and reads as 0. "\xE2\x88" is the first two of the three bytes
// of U+2212, so a cut-off minus must not count as a sign.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTypedNumberTest,
    testing::Values(ParseCase{"\u22126,5", -6.5}, ParseCase{" + 3", 3.0}, ParseCase{"12 dB", 12.0},
                    ParseCase{"1.2.3", 1.2}, ParseCase{".5", 0.5}, ParseCase{"5.", 5.0}, ParseCase{".", std::nullopt},
                    ParseCase{"-", std::nullopt}, ParseCase{"dB", std::nullopt}, ParseCase{"99", 12.0},
                    ParseCase{"-80", -60.0},
                    // Beyond the table.
                    ParseCase{"- 5", -5.0}, ParseCase{"+-5", std::nullopt}, ParseCase{"5.x", 5.0},
                    ParseCase{".x", std::nullopt}, ParseCase{"\t-3", -3.0}, ParseCase{"-\t3", -3.0},
                    ParseCase{"\t", std::nullopt}, ParseCase{"\n3", std::nullopt}, ParseCase{"\u00a03", std::nullopt},
                    ParseCase{std::string(400, '9'), 12.0}, ParseCase{"-" + std::string(400, '9'), -60.0},
                    ParseCase{"0." + std::string(400, '0') + "1", 0.0}, ParseCase{"\u2212", std::nullopt},
                    ParseCase{"\xE2\x88", std::nullopt}, ParseCase{"", std::nullopt}, ParseCase{"-inf", std::nullopt},
                    ParseCase{"1,5 dB", 1.5}, ParseCase{"-0", 0.0}));

}  // namespace
}  // namespace editor_controls_test
