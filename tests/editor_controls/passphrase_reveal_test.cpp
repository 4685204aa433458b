// The two passphrase fields and the "Show" button share one flag. Holding
// the button reveals both; an editor rebuilt (automation, a colour change)
// or closed while the button is held leaves both masked, not in clear.

#include <gtest/gtest.h>

#include "editor/controls/hold_button_control.h"
#include "editor/controls/text_field_control.h"
#include "editor/controls/text_field_limits.h"
#include "tests/editor_controls/controls_fixture.h"

namespace editor_controls_test {
namespace {

using namespace osmivane::stream_panel;

// One bullet for each letter of "secret", the text both fields get.
const std::string kBullets = "\u2022\u2022\u2022\u2022\u2022\u2022";

struct Panel : Editor {
  bool shown = false;
  // Adds to whatever the editor already holds, so a rebuild has to remove the old controls first.
  // The callbacks keep this panel's address.
  void Layout() {
    const auto getter = [] { return std::string("secret"); };
    const auto reveal = [this] { return shown; };
    for (const float y : {275.0f, 341.0f}) {
      Add(new TextFieldControl({612, y, 798, y + 20}, kStyle, kStyle, getter, [](const std::string&) {},
                               kPassphraseFieldMaxLength, true, reveal, nullptr));
    }
    // The callback is the one writer of the flag here; the fields read it through reveal.
    Add(new HoldButtonControl({804, 275, 850, 295}, "Show", kCentred, [this](bool on) { shown = on; }));
  }
  // Draws a frame and keeps what was drawn, so two strings also prove that both fields noticed the
  // flag and redrew.
  std::vector<std::string> FieldTexts() {
    std::vector<std::string> texts;
    for (const DrawCall& c : Frame()) {
      if (c.op == "DrawText" && c.text != "Show") texts.push_back(c.text);
    }
    return texts;
  }
};

TEST(PassphraseReveal, HoldingShowRevealsBothFieldsAndReleasingMasksThem) {
  Panel p;
  p.Layout();
  EXPECT_EQ(p.FieldTexts(), (std::vector<std::string>{kBullets, kBullets}));
  p.g.OnMouseDown(820, 285, Editor::Left());
  EXPECT_EQ(p.FieldTexts(), (std::vector<std::string>{"secret", "secret"}));
  p.g.OnMouseUp(820, 285, Editor::Left());
  EXPECT_EQ(p.FieldTexts(), (std::vector<std::string>{kBullets, kBullets}));
}

TEST(PassphraseReveal, RebuildDuringTheHoldLeavesBothFieldsMasked) {
  Panel p;
  p.Layout();
  p.Frame();
  p.g.OnMouseDown(820, 285, Editor::Left());
  ASSERT_TRUE(p.shown);
  // Removal in mid-hold has to send the button's false. Were the flag left true, the fields added
  // next would open in clear.
  p.g.RemoveAllControls();
  p.Layout();
  // The release now finds no control.
  p.g.OnMouseUp(820, 285, Editor::Left());
  EXPECT_FALSE(p.shown);
  EXPECT_EQ(p.FieldTexts(), (std::vector<std::string>{kBullets, kBullets}));
}

TEST(PassphraseReveal, EditorClosedDuringTheHoldClearsTheFlag) {
  Panel p;
  {
    // The inner scope destroys the window with the button still down. The panel is declared
    // outside it because the button's callback writes to its flag.
    IGraphics window(&p.delegate, 880, 562, 1.0f);
    window.AttachControl(new HoldButtonControl({804, 275, 850, 295}, "Show", kCentred, [&](bool on) { p.shown = on; }));
    window.OnMouseDown(820, 285, Editor::Left());
    ASSERT_TRUE(p.shown);
  }
  EXPECT_FALSE(p.shown);
}

}  // namespace
}  // namespace editor_controls_test
