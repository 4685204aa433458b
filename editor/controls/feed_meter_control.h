#pragma once
// stream_panel::FeedMeterControl: a peak meter of up to eight bars, a dB
// scale left of them and the loudest recent peak below. Takes the peaks
// from its getter once per frame (the getter empties them) and runs the
// fall and hold ballistics there; redraws only while something moves.
// Ignores the mouse. UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "editor/controls/meter_ballistics.h"
#include "platform/graphics/igraphics.h"

namespace osmivane::stream_panel {

class FeedMeterControl final : public iplug::IControl {
 public:
  using Peaks = std::pair<std::array<float, 8>, int32_t>;
  using PeaksGetter = std::function<Peaks()>;
  static constexpr float kFallDbPerSecond = 20.0f;

  // The getter is required.
  FeedMeterControl(const iplug::IRECT& bounds, const iplug::IRECT& meterArea, const iplug::IColor& levelColour,
                   const iplug::IText& scaleStyle, const iplug::IText& readoutStyle, PeaksGetter peaks,
                   SteadyClock clock = RealSteadyClock());
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

  // The readout of an overall hold: "-inf", U+2212 and one decimal, or the
  // hold (at least 0) with one decimal.
  static std::string ReadoutText(float hold);

 private:
  iplug::IRECT mMeterArea;
  iplug::IColor mLevelColour;
  iplug::IText mScaleStyle;
  iplug::IText mReadoutStyle;
  PeaksGetter mPeaks;
  SteadyClock mClock;
  std::array<MeterBallistics, 8> mChannels;
  MeterBallistics mOverall;
  int32_t mShownChannels = 2;
  iplug::IColor mTrackColour{18, 250, 250, 250};
  iplug::IColor mHoldColour{255, 250, 250, 250};
};

}  // namespace osmivane::stream_panel
