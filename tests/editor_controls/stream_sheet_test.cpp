// A sheet of the stream panel's status, feed-name, picker, listen-row,
// meter and dropout controls in their states, drawn offscreen at scales 1
// and 2 (build/snapshots/stream-sheet-*.png; docs/editor keeps a copy), and
// probed: the meter of a 0.5 peak reads "−6.0" and its bar ends where
// −6.02 dB sits; the busy dot is orange in the first half-second.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "editor/controls/copy_button_control.h"
#include "editor/controls/dropouts_control.h"
#include "editor/controls/feed_meter_control.h"
#include "editor/controls/feed_name_control.h"
#include "editor/controls/listen_address_control.h"
#include "editor/controls/source_picker_control.h"
#include "editor/controls/state_line_control.h"
#include "editor/controls/track_picker_control.h"
#include "platform/graphics/gl/offscreen_renderer.h"
#include "tests/editor_controls/controls_sheet.h"
#include "tests/editor_controls/fake_clock.h"

namespace editor_controls_test {
namespace {

namespace fs = std::filesystem;

// A macro, not a constant, because the track labels below join it to their neighbours by string
// literal concatenation. The two bytes are the UTF-8 form of the middle dot.
#define DOT "\xC2\xB7"
// Shared by the stereo meter's construction and the pixel probes, so moving the meter moves the
// probes with it. It is 23 units wide and 90 tall.
constexpr IRECT kStereoMeterArea{341, 384, 364, 474};
// The left end of the first status line, which starts at (20, 40). The probe reads its centre,
// (24, 48).
constexpr IRECT kBusyDot{20, 40, 28, 56};

// Attaches the controls at fixed places in the 880 by 562 window. The callbacks run later, when
// the sheet is rendered and this function has returned, so they capture by value or return
// constants and never refer to its locals.
void BuildStreamSheet(IGraphics& g, FakeClock& clock) {
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
  g.AttachPanelBackground(kSheetBackground);
  const IText title = Style(12.5f, {255, 250, 250, 250});
  // The first number is the alpha, so the secondary texts are the same near-white as the titles at
  // 107/255, about 42 percent.
  const IText detail = Style(12.5f, {107, 250, 250, 250});
  const IText label = Style(12, {107, 250, 250, 250});
  const IText field = Style(12, {219, 250, 250, 250});
  const IText picker = Style(12, {255, 250, 250, 250});
  const IText note = Style(11, {107, 250, 250, 250});
  const IText button = Style(11, {255, 250, 250, 250}, EAlign::Center);
  const IText count = Style(14, {255, 250, 250, 250});
  const IText scale = Style(10, {107, 250, 250, 250}, EAlign::Far);
  const IText readout = Style(12, {255, 250, 250, 250}, EAlign::Center);
  const struct {
    StateLine line;
  } lines[] = {{{kStateBusy, "Waiting for a sender", "on port 9000"}},
               {{kStateOk, "Receiving from 127.0.0.1", "it called in"}},
               {{kStateError, "Sender lost", "waiting for it again on 9000"}},
               {{kStateIdle, "Off", "Osmivane is bypassed"}}};
  // Rows are 16 high and 24 apart, so the four tops are 40, 64, 88 and 112. The busy line comes
  // first, which is where kBusyDot expects it.
  float y = 40;
  for (const auto& l : lines) {
    // The init capture copies the line, since the array is gone by the time the control asks for
    // it.
    g.AttachControl(new StateLineControl({20, y, 400, y + 16}, title, detail, kSheetAccent, [s = l.line] { return s; },
                                         clock.Clock()));
    y += 24;
  }
  const FeedName feed{"Vocals 2", "Follows the track name. Renaming the track renames the feed.",
                      "Another Osmivane here also sends \"Vocals\". This one is \"Vocals 2\". After a reopen the two "
                      "can swap: give the tracks unique names.",
                      false};
  g.AttachControl(new FeedNameControl({20, 150, 358, 268}, label, field, note, [feed] { return feed; }));
  // The error state: the last member is true here and false above, and the second note is empty.
  const FeedName error{"Osmivane", "The NDI runtime could not be loaded.", "", true};
  g.AttachControl(new FeedNameControl({20, 280, 358, 360}, label, field, note, [error] { return error; }));

  // The chosen source is missing from the offered list, which holds just "A (1)". The picker below
  // has neither a choice, a list nor a note.
  g.AttachControl(new SourcePickerControl({460, 40, 852, 66}, picker, kOrange, [] { return std::string("HOST (Mix)"); },
                                          [] { return std::vector<std::string>{"A (1)"}; }, [](const std::string&) {},
                                          "No NDI\xC2\xAE sources found yet"));
  g.AttachControl(new SourcePickerControl({460, 76, 852, 102}, picker, kOrange, [] { return std::string(); },
                                          [] { return std::vector<std::string>{}; }, [](const std::string&) {}, ""));
  g.AttachControl(new TrackPickerControl({460, 112, 852, 138}, picker, kOrange, [] { return 2; },
                                         [] {
                                           return std::vector<TrackPickerControl::Item>{
                                               {"Track 1 " DOT " 48 kHz " DOT " stereo " DOT " AAC 128 kbps", true},
                                               {"Track 2 " DOT " 48 kHz " DOT " stereo " DOT " PCM 24-bit", true}};
                                         },
                                         [](int32_t) {}));
  // Track 5 of a one-item list: the choice lies outside the list whether it counts from 0 or from
  // 1.
  g.AttachControl(new TrackPickerControl({460, 148, 852, 174}, picker, kOrange, [] { return 5; },
                                         [] { return std::vector<TrackPickerControl::Item>{{"Track 1 " DOT " AAC", true}}; },
                                         [](int32_t) {}));
  g.AttachControl(new ListenAddressControl({460, 220, 676, 246}, picker, [] { return std::string("srt://192.168.1.5:9000"); },
                                           [] {
                                             return std::vector<ListenAddressControl::Item>{{"192.168.1.5", "Ethernet"},
                                                                                            {"10.0.0.9", "Wi-Fi"}};
                                           },
                                           [] { return std::string("192.168.1.5"); }, [](const std::string&) {}));
  // Sits just above the listen row and shares its right edge, 676.
  g.AttachControl(new CopyButtonControl({630, 198, 676, 218}, button, [] { return std::string("x"); }, clock.Clock()));
  g.AttachControl(new ListenAddressControl({460, 256, 676, 282}, picker, [] { return std::string("No network address"); },
                                           [] { return std::vector<ListenAddressControl::Item>{}; },
                                           [] { return std::string(); }, [](const std::string&) {}));

  // A peak of 0.5 is 20 * log10(0.5) = -6.02 dB, the value both the readout and the bar are probed
  // for.
  g.AttachControl(new FeedMeterControl({280, 376, 372, 502}, kStereoMeterArea, kSheetAccent, scale, readout, [] {
    return FeedMeterControl::Peaks{{0.5f, 0.5f}, 2};
  }, clock.Clock()));
  // Eight narrow bars in the same 23 units, stepping down the scale: 1.0 is 0 dB, 0.1 is -20 dB,
  // 0.001 is -60 dB, and 0.0 has no finite level in dB at all.
  g.AttachControl(new FeedMeterControl({420, 376, 512, 502}, {481, 384, 504, 474}, kSheetAccent, scale, readout, [] {
    return FeedMeterControl::Peaks{{1.0f, 0.5f, 0.25f, 0.1f, 0.03f, 0.01f, 0.001f, 0.0f}, 8};
  }, clock.Clock()));
  // A single silent channel, so the meter's empty state is on the sheet too.
  g.AttachControl(new FeedMeterControl({560, 376, 652, 502}, {621, 384, 644, 474}, kSheetAccent, scale, readout, [] {
    return FeedMeterControl::Peaks{{0.0f}, 1};
  }, clock.Clock()));
  g.AttachControl(new DropoutsControl({20, 520, 358, 544}, label, count, button, [] { return 3u; }, [] {}));
  g.AttachControl(new DropoutsControl({420, 520, 758, 544}, label, count, button, [] { return 0u; }, [] {}));
}

// The parameter is the drawing scale. SetUp renders the whole sheet once for each test and keeps
// the image and the recorded draw calls; the tests just read them.
class StreamSheet : public ::testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    std::string why;
    mRenderer = OffscreenRenderer::Create(why);
    // Skipping in SetUp also keeps the test body from running, so a machine without GL reports a
    // skip, not a failure.
    if (!mRenderer) GTEST_SKIP() << "no offscreen GL: " << why;
    const float s = GetParam();
    // Local to SetUp: the image and the calls are moved out to members before it is destroyed, and
    // no test touches a control.
    IGraphics g(&mParams, 880, 562, s);
    mRenderer->Attach(g);
    // Puts the clock at 0.1 s, inside the half-second in which the busy dot is orange. The fake
    // clock moves when told to, so the pixels do not depend on how fast the test runs.
    mClock.Advance(0.1);
    BuildStreamSheet(g, mClock);
    // Recording starts after the sheet is built and is taken right after the render, so mCalls
    // holds what that render drew.
    g.StartRecording();
    mImage = mRenderer->Render(g);
    mCalls = g.TakeRecording();
    const fs::path dir = fs::path(OSMIVANE_BUILD_DIR) / "snapshots";
    fs::create_directories(dir);
    // The cast gives "1x" and "2x" in the file name, where std::to_string of the float would give
    // "1.000000". Fractional scales would need another naming, as 1.5 would also become "1x".
    WritePng(mImage, (dir / ("stream-sheet-" + std::to_string(static_cast<int>(s)) + "x.png")).string());
  }
  // The red channel of the pixel at a point in base units.
  int RedAt(float x, float y) const {
    const float s = GetParam();
    // Four bytes a pixel, row by row. At scale 2 the image is 1760 wide, so (24, 48) becomes
    // column 48 of row 96: (96 * 1760 + 48) * 4 = 676032.
    const size_t i = (static_cast<size_t>(y * s) * static_cast<size_t>(mImage.width) + static_cast<size_t>(x * s)) * 4;
    return mImage.rgba[i];
  }
  // The same index as RedAt, one byte further on for the green channel.
  int GreenAt(float x, float y) const {
    const float s = GetParam();
    const size_t i = (static_cast<size_t>(y * s) * static_cast<size_t>(mImage.width) + static_cast<size_t>(x * s)) * 4;
    return mImage.rgba[i + 1];
  }
  SheetParams mParams;
  FakeClock mClock;
  std::unique_ptr<OffscreenRenderer> mRenderer;
  Image mImage;
  std::vector<DrawCall> mCalls;
};

TEST_P(StreamSheet, HalfScaleToneReadsMinusSixAndTheBarEndsThere) {
  bool readout = false;
  // The literal is split after the minus sign's last byte because a hex escape would otherwise
  // swallow the 6 as another digit. The limit of 372 is the stereo meter's right edge, which keeps
  // the other meters' readouts out.
  for (const DrawCall& c : mCalls) readout |= c.op == "DrawText" && c.text == "\xE2\x88\x92" "6.0" && c.rect.L < 372;
  EXPECT_TRUE(readout);
  // The scale is linear over 60 dB from the top of the area: 384 + 90 * 6.0206 / 60 = 393.03.
  const float top = kStereoMeterArea.T + kStereoMeterArea.H() * 6.0206f / 60.0f;  // about 393
  const float x = kStereoMeterArea.L + 5;  // inside the first bar
  // The accent's green (156) over the track, against the track alone below
  // the bar's top; the hold line sits on the top itself.
  EXPECT_GT(GreenAt(x, top + 2), 120);
  // Probing two units to either side of the top stays clear of the hold line at both scales.
  EXPECT_LT(GreenAt(x, top - 2), 40);
}

TEST_P(StreamSheet, BusyDotIsOrangeInTheFirstHalfSecond) {
  // High red alone would also fit white, so the green value below is what tells orange from it.
  EXPECT_GT(RedAt(kBusyDot.MW(), kBusyDot.MH()), 240);
  EXPECT_NEAR(GreenAt(kBusyDot.MW(), kBusyDot.MH()), 157, 6);
}

// SetUp runs again for each test at each scale, so the two tests at a scale write the same picture
// file.
INSTANTIATE_TEST_SUITE_P(Scales, StreamSheet, ::testing::Values(1.0f, 2.0f));

}  // namespace
}  // namespace editor_controls_test
