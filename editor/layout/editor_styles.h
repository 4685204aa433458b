#pragma once
// The editor's text styles, colours and knob style: the frame's (header and
// footer) and the body's (both stream-panel trees). Each style is made
// afresh per build; controls copy what they take. No state; UI thread.

#include "editor/controls/stream_panel_look.h"
#include "platform/graphics/igraphics_types.h"
#include "platform/graphics/kit/ivknob_control.h"

namespace osmivane::editor_style {

inline constexpr const char* kRegular = "Roboto-Regular";
inline constexpr const char* kCondensedBold = "RobotoCondensed-Bold";

inline constexpr iplug::IColor kWindowBackground{255, 10, 10, 10};
inline constexpr iplug::IColor kBodyCard{255, 20, 20, 20};
inline constexpr iplug::IColor kWarning = stream_panel::kOrange;  // the panel's warning colour
inline constexpr iplug::IColor kDivider{18, 250, 250, 250};
inline constexpr iplug::IColor kKnobRing{36, 250, 250, 250};
inline constexpr iplug::IColor kGrip{36, 250, 250, 250};
inline constexpr iplug::IColor kGripHover{90, 250, 250, 250};

// A vertically centred style with the kit's default entry colours.
iplug::IText Style(const char* font, float size, const iplug::IColor& colour, iplug::EAlign align);
// The same with the dark entry box the editor types into.
iplug::IText EntryStyle(const char* font, float size, const iplug::IColor& colour, iplug::EAlign align);

struct FrameStyles {
  iplug::IText title = Style(kCondensedBold, 25.0f, {255, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText smallLabel = Style(kRegular, 11.5f, {255, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText headerLabel = Style(kRegular, 12.0f, {107, 250, 250, 250}, iplug::EAlign::Far);
  iplug::IText dropdown = Style(kRegular, 13.0f, {255, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText logoText = Style(kCondensedBold, 15.0f, {107, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText info = Style(kRegular, 12.0f, {77, 250, 250, 250}, iplug::EAlign::Far);
  iplug::IText notice = Style(kRegular, 12.0f, {97, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText link = Style(kRegular, 12.0f, {158, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText presetBar = EntryStyle(kRegular, 11.0f, {255, 250, 250, 250}, iplug::EAlign::Center);
};

struct BodyStyles {
  iplug::IText heading = Style(kCondensedBold, 19.0f, {255, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText pill = Style(kRegular, 11.0f, {255, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText segment = Style(kRegular, 11.5f, {255, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText label = Style(kRegular, 12.0f, {107, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText stateTitle = Style(kRegular, 12.5f, {255, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText stateDetail = Style(kRegular, 12.5f, {107, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText count = Style(kRegular, 14.0f, {255, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText button = Style(kRegular, 11.0f, {255, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText value = Style(kRegular, 12.5f, {255, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText field = Style(kRegular, 12.0f, {219, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText fieldEntry = EntryStyle(kRegular, 12.0f, {255, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText picker = Style(kRegular, 12.0f, {255, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText note = Style(kRegular, 11.0f, {107, 250, 250, 250}, iplug::EAlign::Near);
  iplug::IText warningNote = Style(kRegular, 12.0f, kWarning, iplug::EAlign::Near);
  iplug::IText knobName = Style(kRegular, 13.5f, {255, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText caption = Style(kRegular, 12.5f, {107, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText captionEntry = EntryStyle(kRegular, 12.5f, {255, 250, 250, 250}, iplug::EAlign::Center);
  iplug::IText meterScale = Style(kRegular, 10.0f, {77, 250, 250, 250}, iplug::EAlign::Far);
  iplug::IText meterReadout = Style(kRegular, 12.0f, {255, 250, 250, 250}, iplug::EAlign::Center);
};

// The kit's default vector style made into the flat ring knob: transparent
// background, no frame, shadow, label or value; the value arc in the accent.
iplug::IVStyle KnobStyle(const iplug::IColor& accent);

}  // namespace osmivane::editor_style
