// The kit controls and real text metrics.

#include <gtest/gtest.h>

#include "platform/graphics/kit/icaption_control.h"
#include "platform/graphics/kit/itext_control.h"
#include "platform/graphics/kit/ivknob_control.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics_test {
namespace {

// Opens the caption's menu member to the tests.
struct OpenCaption : ICaptionControl {
  using ICaptionControl::ICaptionControl;
  const IPopupMenu& Menu() const { return mMenu; }
};

TEST(Caption, EnumeratedParameterOpensAMenuWithTheCurrentValueChecked) {
  Editor e;
  // Set before the caption exists, so the menu has to take its check mark from the parameter when
  // it opens. Value 2 is the third entry, Opus.
  e.delegate.GetParam(1)->Set(2);
  auto* caption = static_cast<OpenCaption*>(e.g.AttachControl(new OpenCaption({10, 10, 110, 30}, 1)));
  e.g.OnMouseDown(20, 20, {});
  e.g.OnMouseUp(20, 20, {});
  ASSERT_TRUE(e.g.IsPopupMenuOpen());
  ASSERT_EQ(caption->Menu().NItems(), 3);
  EXPECT_FALSE(caption->Menu().GetItem(0)->GetChecked());
  EXPECT_TRUE(caption->Menu().GetItem(2)->GetChecked());
  // Drops whatever opening the menu logged, so the comparison below sees just the edit made by the
  // answer.
  e.log.clear();
  e.g.AnswerPopupMenu(1);
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(1)->Value(), 1.0);
  EXPECT_EQ(e.log, (Log{"begin 1", "perform 1", "end 1"}));
}

TEST(Caption, ShowsTheParameterAndFollowsIt) {
  Editor e;
  auto* caption = static_cast<OpenCaption*>(e.g.AttachControl(new OpenCaption({10, 10, 110, 30}, 0)));
  // Uses up the initial mark. The parameter is then changed directly, with no call to the caption,
  // so IsDirty has to notice the new value by itself.
  e.g.OnFrame();
  e.delegate.GetParam(0)->Set(-6.0);
  EXPECT_TRUE(caption->IsDirty());
  EXPECT_EQ(caption->CaptionText(), e.delegate.GetParam(0)->GetDisplay() + " dB");
}

TEST(TextControl, SetStrRedrawsOnlyOnChange) {
  Editor e;
  auto* text = static_cast<ITextControl*>(e.g.AttachControl(new ITextControl({0, 0, 100, 20}, "a")));
  e.g.OnFrame();
  text->SetStr("a");
  // The same text leaves the control clean, so the frame has nothing to draw.
  EXPECT_FALSE(e.g.OnFrame());
  text->SetStr("b");
  EXPECT_TRUE(e.g.OnFrame());
}

TEST(Knob, DraggingItsHeightTimesTheGearingSweepsTheRange) {
  Editor e;
  IVStyle style;
  // Label and value are switched off so that they take no part of the 50 high control.
  style.showLabel = false;
  style.showValue = false;
  auto* knob = static_cast<IVKnobControl*>(e.g.AttachControl(new IVKnobControl({0, 0, 50, 50}, 0, "", style)));
  e.g.OnMouseDown(25, 25, {});
  // Moves up by 50 * 4 = 200 for the full sweep and 10 more, so the value also has to stop at 1.0,
  // which is the parameter's maximum of 12 dB.
  e.g.OnMouseMove(25, 25 - 50 * 4 - 10, {});
  e.g.OnMouseUp(25, 0, {});
  EXPECT_DOUBLE_EQ(knob->GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(0)->Value(), 12.0);
}

TEST(TextMetrics, AreRealFontMetrics) {
  Editor e;
  // MeasureText writes its result into the rectangle it is given, so each measurement below starts
  // from a fresh one.
  IRECT box{0, 0, 200, 40};
  const IText title(25.0f, {}, "RobotoCondensed-Bold", EAlign::Near);
  const float w25 = e.g.MeasureText(title, "OSMIVANE", box);
  EXPECT_GT(w25, 80.0f);
  EXPECT_LT(w25, 140.0f);
  IText big = title;
  big.mSize = 50.0f;
  IRECT box2{0, 0, 200, 40};
  // Twice the size gives about twice the width; the tolerance leaves room for rounding.
  EXPECT_NEAR(e.g.MeasureText(big, "OSMIVANE", box2), 2.0f * w25, 2.0f);
  IRECT box3{0, 0, 200, 40};
  const IText regular(25.0f, {}, "Roboto-Regular");
  EXPECT_NE(e.g.MeasureText(regular, "OSMIVANE", box3), w25);
  EXPECT_FLOAT_EQ(box.L, 0.0f);
  // The measured box stays centred in the 40 high rectangle, so its middle is at 20, and Near
  // alignment keeps its left edge at 0.
  EXPECT_NEAR(box.MH(), 20.0f, 0.01f);
}

TEST(Fonts, LoadingTwiceIsHarmlessAndUnknownFilesFail) {
  Editor e;
  // The fixture has already loaded this font under the same name, so this is the second load.
  EXPECT_TRUE(e.g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  EXPECT_FALSE(e.g.LoadFont("Other", "Missing.ttf"));
}

}  // namespace
}  // namespace graphics_test
