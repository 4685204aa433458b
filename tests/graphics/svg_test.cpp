// The SVG subset: what it accepts, what fails the load, and our logo.

#include <gtest/gtest.h>

#include "platform/graphics/embedded_files.h"
#include "platform/graphics/isvg.h"

namespace graphics_test {
namespace {

using iplug::ParseSvg;

// Wraps a body in a root element 10 by 10, so that a case need contain just the part it tests.
// Passing another root replaces the size too.
std::string Doc(const std::string& body, const std::string& root = R"~(width="10" height="10")~") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + ">" + body + "</svg>";
}

struct Rejected {
  const char* name;
  std::string svg;
};

class SvgRejects : public testing::TestWithParam<Rejected> {};

// A failed load returns null and also has to give a reason.
TEST_P(SvgRejects, TheLoadFails) {
  std::string why;
  EXPECT_EQ(ParseSvg(GetParam().svg, &why), nullptr);
  EXPECT_FALSE(why.empty());
}

// Each document is meant to fail for the one thing its name says, so the rest is kept plain. 1e99
// is well-formed but too large for a float. The raw strings use ~ as delimiter because text such
// as scale(2)" contains the two characters that would end an ordinary raw string.
const Rejected kRejected[] = {
    {"other_shapes", Doc(R"~(<rect width="5" height="5"/>)~")},
    {"transforms", Doc(R"~(<path transform="scale(2)" d="M0 0 L1 0 L1 1 Z"/>)~")},
    {"strokes", Doc(R"~(<path stroke="#fff" d="M0 0 L1 0 L1 1 Z"/>)~")},
    {"gradients", Doc(R"~(<path fill="url(#g)" d="M0 0 L1 0 L1 1 Z"/>)~")},
    {"arcs", Doc(R"~(<path d="M0 0 A1 1 0 0 1 2 2 Z"/>)~")},
    {"even_odd", Doc(R"~(<path fill-rule="evenodd" d="M0 0 L1 0 L1 1 Z"/>)~")},
    {"truncated_numbers", Doc(R"~(<path d="M0 0 L1"/>)~")},
    {"non_finite", Doc(R"~(<path d="M0 0 L1e99 0 L1 1 Z"/>)~")},
    {"doctype", "<!DOCTYPE svg [<!ENTITY x \"y\">]>" + Doc("")},
    {"no_size", Doc("", R"~(viewBox="0 0 10 10")~")},
    {"unterminated", "<svg width=\"1\" height=\"1\"><path d=\"M0 0 L1 0 L1 1 Z\"/>"},
    {"unbalanced_group", Doc("</g>")},
    {"text_content", Doc("hello")},
    {"not_svg", "<html></html>"},
};

INSTANTIATE_TEST_SUITE_P(Subset, SvgRejects, testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Svg, ReadsSizeViewBoxColourAndOpacity) {
  auto doc = ParseSvg(Doc(R"~(<g fill="#fa0"><path fill-opacity="0.5" d="M0 0 h4 v4 h-4 z"/></g>)~",
                          R"~(width="20px" height="10" viewBox="0 0 40 20")~"));
  ASSERT_NE(doc, nullptr);
  EXPECT_FLOAT_EQ(doc->width, 20.0f);
  EXPECT_FLOAT_EQ(doc->viewW, 40.0f);
  ASSERT_EQ(doc->shapes.size(), 1u);
  // The fill comes from the group: #fa0 is short for ffaa00, or 255, 170, 0. An opacity of 0.5
  // gives 127.5, rounded to 128.
  EXPECT_EQ(doc->shapes[0].fill, iplug::IColor(128, 255, 170, 0));
  // The relative h and v steps become absolute points, and closing the path does not repeat the
  // first one.
  EXPECT_EQ(doc->shapes[0].subpaths[0].points,
            (std::vector<float>{0, 0, 4, 0, 4, 4, 0, 4}));
}

TEST(Svg, OppositelyWoundSubpathIsAHole) {
  auto doc = ParseSvg(Doc(R"~(<path d="M0 0 L10 0 L10 10 L0 10 Z M2 2 L2 8 L8 8 L8 2 Z M20 0 L30 0 L30 10 Z"/>)~"));
  ASSERT_NE(doc, nullptr);
  const auto& subs = doc->shapes[0].subpaths;
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_FALSE(subs[0].hole);
  // The second square lies inside the first and runs the other way round. The triangle turns the
  // same way as the first square, so it is filled.
  EXPECT_TRUE(subs[1].hole);
  EXPECT_FALSE(subs[2].hole);
}

TEST(Svg, CurvesAreFlattenedToTheirEndPoints) {
  auto doc = ParseSvg(Doc(R"~(<path d="M0 0 C0 5 5 10 10 10 Q10 0 0 0 Z"/>)~"));
  ASSERT_NE(doc, nullptr);
  const auto& p = doc->shapes[0].subpaths[0].points;
  // Points are stored as x, y pairs. The start point and 16 steps for the first curve put its end
  // at point 16, so its x is at index 2 * 16.
  ASSERT_GE(p.size(), 4u + 2u * 16u);
  EXPECT_FLOAT_EQ(p[2 * 16], 10.0f);
  EXPECT_FLOAT_EQ(p[2 * 16 + 1], 10.0f);
}

TEST(Svg, OurLogoIsEmbeddedAndInTheSubset) {
  const iplug::EmbeddedFile file = iplug::FindEmbeddedFile("osmivane-lockup.svg");
  ASSERT_TRUE(file);
  std::string why;
  auto doc = ParseSvg(file.View(), &why);
  ASSERT_NE(doc, nullptr) << why;
  // The test scene places the logo in a rectangle of this same size, so a changed document would
  // no longer fit it.
  EXPECT_FLOAT_EQ(doc->width, 316.04f);
  EXPECT_FLOAT_EQ(doc->height, 64.0f);
  EXPECT_GE(doc->shapes.size(), 9u);
  // at() throws if the second subpath is missing, where [] would read past the end.
  EXPECT_TRUE(doc->shapes[0].subpaths.at(1).hole);
}

}  // namespace
}  // namespace graphics_test
