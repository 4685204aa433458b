/*
 * Turns polled peaks into bar levels and hold marks and draws them with a scale and a readout.
 * IsDirty is where the state moves: it takes the peaks, advances one ballistics per channel and
 * one for the loudest, and reports any change. Draw only reads that state, so skipping a redraw
 * loses no peak.
 */
#include "editor/controls/feed_meter_control.h"

#include <algorithm>
#include <cstdio>

namespace osmivane::stream_panel {

using namespace iplug;

namespace {

template <size_t... I>
std::array<MeterBallistics, 8> EightAt(SteadyTime now, std::index_sequence<I...>) {
  // MeterBallistics has no default constructor, so the array needs eight initialisers; the comma
  // expression drops the index and repeats the same start time.
  return {((void)I, MeterBallistics(now))...};
}

struct BarShape {
  float width;
  float gap;
};

// Bars get narrower as their number grows, which limits the total width: 23 for two bars, 30 for
// four, 40 for six and 46 for eight. Counts 3, 5 and 7 share the shape for eight.
BarShape BarShapeFor(int count) {
  if (count <= 2) return {10.0f, 3.0f};
  if (count == 4) return {6.0f, 2.0f};
  if (count == 6) return {5.0f, 2.0f};
  return {4.0f, 2.0f};
}

// Where a dB value sits on the bar: 0 dB at the top, -60 at the bottom.
float DepthFraction(float db) { return std::clamp(-db / 60.0f, 0.0f, 1.0f); }

}  // namespace

FeedMeterControl::FeedMeterControl(const IRECT& bounds, const IRECT& meterArea, const IColor& levelColour,
                                   const IText& scaleStyle, const IText& readoutStyle, PeaksGetter peaks,
                                   SteadyClock clock)
    : IControl(bounds), mMeterArea(meterArea), mLevelColour(levelColour), mScaleStyle(scaleStyle),
      mReadoutStyle(readoutStyle), mPeaks(std::move(peaks)), mClock(std::move(clock)),
      mChannels(EightAt(mClock(), std::make_index_sequence<8>{})), mOverall(mClock()) {
  // Fixes the level's opacity at about 90 % (229 of 255), whatever alpha the caller passed.
  mLevelColour.A = 229;
  SetIgnoreMouse(true);
}

bool FeedMeterControl::IsDirty() {
  const auto [peaks, rawCount] = mPeaks();
  const int32_t count = std::clamp(rawCount, 1, 8);
  bool changed = count != mShownChannels;
  mShownChannels = count;
  const SteadyTime now = mClock();
  float loudest = MeterBallistics::kFloorDb;
  // Runs over all eight channels, shown or not, so a bar that appears when the count grows has no
  // stale level. Channels that are not shown count towards the loudest too.
  for (size_t c = 0; c < mChannels.size(); ++c) {
    const float target = PeakToMeterDb(peaks[c]);
    loudest = std::max(loudest, target);
    // Update stands left of the || so that it runs even when changed is already true; otherwise
    // the remaining bars would miss this frame.
    changed = mChannels[c].Update(target, kFallDbPerSecond, MeterBallistics::kFloorDb, now) || changed;
  }
  changed = mOverall.Update(loudest, kFallDbPerSecond, MeterBallistics::kFloorDb, now) || changed;
  return changed || IControl::IsDirty();
}

std::string FeedMeterControl::ReadoutText(float hold) {
  if (hold <= -59.5f) return "-inf";
  char text[32];
  // A hold of -12.34 reads 12.3 after the minus sign. From -0.05 up to 0 the other branch gives
  // "0.0", so a rounded zero carries no sign.
  if (hold < -0.05f) {
    std::snprintf(text, sizeof text, "\xE2\x88\x92%.1f", -hold);
  } else {
    std::snprintf(text, sizeof text, "%.1f", std::max(hold, 0.0f));
  }
  return text;
}

void FeedMeterControl::Draw(IGraphics& g) {
  const IRECT& m = mMeterArea;
  const float h = m.H();
  const int count = mShownChannels;
  const BarShape shape = BarShapeFor(count);
  // A single channel is drawn as two bars, both from channel 0.
  const int bars = std::max(count, 2);
  const float total = static_cast<float>(bars) * shape.width + static_cast<float>(bars - 1) * shape.gap;
  // The bars end at the area's right edge: with that edge at 100 and two bars, x0 is 77 and the
  // scale text spans 47 to 71.
  const float x0 = m.R - total;
  for (int i = 0; i < bars; ++i) {
    const float x = x0 + static_cast<float>(i) * (shape.width + shape.gap);
    g.FillRect(mTrackColour, {x, m.T, x + shape.width, m.B}, &mBlend);
    const MeterBallistics& b = mChannels[static_cast<size_t>(count == 1 ? 0 : i)];
    if (b.level > MeterBallistics::kFloorDb) {
      // A level of -12 dB starts a fifth of the way down; one above 0 dB fills the bar just as 0
      // dB does.
      g.FillRect(mLevelColour, {x, m.T + h * DepthFraction(b.level), x + shape.width, m.B}, &mBlend);
    }
    if (b.hold > MeterBallistics::kFloorDb) {
      const float y = m.T + h * DepthFraction(b.hold);
      g.FillRect(mHoldColour, {x, y - 0.5f, x + shape.width, y + 0.5f}, &mBlend);
    }
  }
  for (const int v : {0, -12, -24, -48}) {
    const float y = m.T + h * DepthFraction(static_cast<float>(v));
    const std::string mark = v == 0 ? "0" : "\xE2\x88\x92" + std::to_string(-v);
    g.DrawText(mScaleStyle, mark.c_str(), {x0 - 30.0f, y - 6.0f, x0 - 6.0f, y + 6.0f}, &mBlend);
  }
  const float centre = x0 + total / 2.0f;
  g.DrawText(mReadoutStyle, ReadoutText(mOverall.hold).c_str(), {centre - 24.0f, m.B + 6.0f, centre + 24.0f, m.B + 20.0f},
             &mBlend);
}

}  // namespace osmivane::stream_panel
