// The whole editor window, built into an empty graphics in attach order
// (drawing order; the pointer finds the last attached first): background,
// body card, the stream panel, the header, the settings-menu holder, the
// update notice, the preset bar and the footer. Rebuilt, never patched: the
// accent is copied into the controls at build time, so a new accent shows
// through a rebuild.

#include "editor/bindings/editor_bindings.h"
#include "editor/controls/attribution_control.h"
#include "editor/controls/dropdown_control.h"
#include "editor/controls/pill_toggle_control.h"
#include "editor/controls/preset_bar_control.h"
#include "editor/controls/settings_menu_control.h"
#include "editor/controls/update_pill_control.h"
#include "editor/controls/segment_control.h"
#include "editor/controls/shade_control.h"
#include "editor/corner_scale_control.h"
#include "editor/layout/editor_styles.h"
#include "editor/layout/layout_stream_panel.h"
#include "editor/layout/stream_panel_builders.h"
#include "editor/preset_bar_bindings.h"
#include "platform/graphics/kit/ipanel_control.h"
#include "platform/graphics/kit/isvg_control.h"
#include "platform/graphics/kit/itext_control.h"
#include "plugin/editor_plugin.h"
#include "plugin/plugin_identity.h"

namespace osmivane {

using iplug::IRECT;
namespace b = bindings;
namespace sp = stream_panel;

namespace {

// The title's rectangle before the update notice narrows it.
constexpr float kTitleLeft = 28.0f;
constexpr float kTitleRight = 373.0f;

void AddHeader(EditorPlugin* p, iplug::IGraphics* g, const editor_style::FrameStyles& s, const iplug::IColor& accent) {
  g->AttachControl(new sp::SegmentControl({570, 49, 736, 75}, kMode, {"SEND", "RECEIVE"}, {74, 86}, s.smallLabel,
                                          accent));
  AddLabel(g, {382, 54, 458, 68}, "CHANNELS", s.headerLabel);
  g->AttachControl(new sp::DropdownControl({466, 49, 558, 75}, s.dropdown, editor_style::kWarning,
                                           b::ChannelsShown(p), b::ChannelsEntries(p),
                                           b::ChannelsSetter(p)));
  g->AttachControl(new sp::ShadeControl({380, 47, 738, 77}, b::BypassShade(p)));
  g->AttachControl(new iplug::ITextControl({kTitleLeft, 48, kTitleRight, 82}, b::TitleText(p), s.title), kTitleTag);
  g->AttachControl(new PillToggleControl({746, 47, 852, 77}, kBypass, "ACTIVE", "BYPASSED", s.smallLabel, 1.0f,
                                         accent, true));
}

SettingsMenuCallbacks SettingsCallbacks(EditorPlugin* p, iplug::IGraphics* g,
                                        quorvellan::controls::UpdatePillControl* notice) {
  SettingsMenuCallbacks c;
  c.getScale = b::EditorScaleGetter(p);
  c.setScale = b::EditorScaleSetter(p);
  c.getAccent = b::AccentIndexGetter(p);
  c.setAccent = b::AccentIndexSetter(p);
  c.addUpdateItems = b::UpdateMenuItems(notice);
  c.updateAction = b::UpdateMenuAction(notice);
  c.openNdiSite = b::NdiSiteOpener(g);
  return c;
}

quorvellan::controls::PresetBarControl::Style PresetBarStyle(const editor_style::FrameStyles& s) {
  quorvellan::controls::PresetBarControl::Style style;  // the bar's colours and margins are its defaults
  style.text = s.presetBar;
  style.scale = 1.0f;
  style.label.clear();
  return style;
}

void AddLogo(iplug::IGraphics* g, const editor_style::FrameStyles& s) {
  const iplug::ISVG logo = g->LoadSVG("osmivane-lockup.svg", "px", 72.0f);
  if (logo.IsValid()) {
    g->AttachControl(new iplug::ISVGControl({28, 524, 28 + 22.0f * logo.W() / logo.H(), 546}, logo));
  } else {
    AddLabel(g, {28, 526, 300, 544}, "OSMIVANE", s.logoText);
  }
}

}  // namespace

void editor::LayoutEditor(EditorPlugin& plugin, iplug::IGraphics* g) {
  EditorPlugin* p = &plugin;
  g->LoadFont(editor_style::kRegular, "Roboto-Regular.ttf");
  g->LoadFont(editor_style::kCondensedBold, "RobotoCondensed-Bold.ttf");
  g->SetLayoutOnResize(false);
  const iplug::IColor accent = p->AccentColor(255);
  const editor_style::FrameStyles s;
  g->AttachPanelBackground(editor_style::kWindowBackground);
  g->EnableMouseOver(true);
  g->AttachControl(new iplug::IPanelControl({14, 96, 866, 508}, editor_style::kBodyCard));
  LayoutStreamPanel(plugin, g);
  AddHeader(p, g, s, accent);
  // The update notice is made first, since the settings menu's update items
  // reach the check through it, but attached after the menu's holder (hidden,
  // no mouse); the menu opens from the preset bar's button.
  quorvellan::controls::UpdatePillControl::Style pillStyle;
  pillStyle.text = s.smallLabel;
  auto* notice = new quorvellan::controls::UpdatePillControl({212, 47, 372, 77}, pillStyle, p->Updates(),
                                                             b::TitleRectHook(g, kTitleRight, kTitleLeft));
  auto* holder = new SettingsMenuControl(SettingsCallbacks(p, g, notice), kVersionText);
  holder->Hide(true);
  holder->SetIgnoreMouse(true);
  g->AttachControl(holder);
  g->AttachControl(notice);
  g->AttachControl(new quorvellan::controls::PresetBarControl({0, 0, 880, 32}, PresetBarStyle(s), PresetBarBindings(plugin),
                                                              b::SettingsMenuOpener(holder)));
  AddLogo(g, s);
  g->AttachControl(new iplug::ITextControl({300, 527, 852, 543}, b::InfoLine(p), s.info), kInfoLineTag);
  g->AttachControl(new sp::AttributionControl({230, 527, 650, 543}, s.notice, s.link));
  g->AttachControl(new CornerScaleControl({866, 548, 878, 560}));
}

}  // namespace osmivane
