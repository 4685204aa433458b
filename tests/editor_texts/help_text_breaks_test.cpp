// The fixed help notes wrapped with Debian's Roboto at their layout widths
// in the Note style (Roboto-Regular 11): where each line breaks.
#include <gtest/gtest.h>

#include "editor/controls/note_control.h"
#include "editor/stream_panel_texts.h"
#include "tests/editor_controls/controls_fixture.h"

namespace osmivane::editor_texts_test {
namespace {

using editor_controls_test::Editor;
using editor_controls_test::Only;
using iplug::DrawCall;

// Draws one frame of an editor that holds nothing but the note and keeps the text of its DrawText
// calls in drawing order, so each element stands for one wrapped line. Size and font must stay
// those of the Note style, or the breaks found here say nothing about the real panel.
std::vector<std::string> Lines(std::string text, const iplug::IRECT& bounds) {
  Editor e;
  const iplug::IText note(11.0f, {107, 250, 250, 250}, "Roboto-Regular", iplug::EAlign::Near);
  e.Add(new stream_panel::NoteControl(bounds, note, [text] { return text; }));
  std::vector<std::string> lines;
  for (const DrawCall& c : Only(e.Frame(), "DrawText")) lines.push_back(c.text);
  return lines;
}

TEST(HelpTextBreaks, AtTheReceiveColumnsWidth) {
  // The rectangle is left, top, right, bottom, so the wrap width is 852 - 396 = 456, the same for
  // all three notes. A reworded note or another font moves the breaks.
  EXPECT_EQ(Lines(SrtReceiveHelpText(), {396, 358, 852, 408}),
            (std::vector<std::string>{
                "AAC or PCM, whichever the sender sends: FORMAT says which. A picture in the stream is ignored, and the track",
                "is remembered by its position. Paste a whole srt:// address into HOST to fill these. As a listener, one sender at a",
                "time, on every interface."}));
  // The space after \xAE ends the hex escape; a hex digit there would be read as part of it.
  EXPECT_EQ(Lines(NdiSourceHelpText(), {396, 198, 852, 228}),
            (std::vector<std::string>{
                "Every NDI\xC2\xAE source this computer can see, Osmivane feeds among them. A source with no sound is listed too:",
                "Osmivane takes its audio only."}));
  EXPECT_EQ(Lines(NdiSourceNote(), {396, 238, 852, 268}),
            (std::vector<std::string>{
                "Remembered by name: if it goes away, Osmivane waits for it and reconnects when it returns."}));
}

}  // namespace
}  // namespace osmivane::editor_texts_test
