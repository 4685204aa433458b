/*
 * Lays out, draws and runs a strip of preset buttons whose actions all go out through callbacks.
 * PartRects is the single source of geometry: drawing, hit testing, the menu and the name entry
 * all take their rectangles from it. Presses go through HitPart to a step, a menu, a save or a
 * delete, and the menu and the text entry report back later through their own handlers. The
 * current preset is asked for afresh at each use, while the entry list is cached and refetched at
 * set moments. Deleting takes two presses, linked by the name held in mArmedName.
 */
#include "editor/controls/preset_bar_control.h"

#include <algorithm>
#include <cmath>

#include "editor/controls/stream_panel_look.h"

namespace quorvellan::controls {

using namespace iplug;

namespace {

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  // Blank text must leave here, since substr throws when its start is npos. Otherwise "  My pad "
  // has first 2 and last 7, giving 7 - 2 + 1 = 6 characters, "My pad".
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

PresetBarControl::PresetBarControl(const IRECT& bounds, Style style, Callbacks callbacks, OpenSettings openSettings)
    : IControl(bounds), mStyle(std::move(style)), mCallbacks(std::move(callbacks)),
      mOpenSettings(std::move(openSettings)) {
  mText = mStyle.text;
}

// ---- geometry

std::array<IRECT, 7> PresetBarControl::PartRects() const {
  const IRECT& b = mRECT;
  // Widths and gaps in the row are mostly multiples of s, the button height, so the row grows with
  // the bar: a height of 40 gives pad 7.2 and s 25.6.
  const float pad = std::max(2.0f, 0.18f * (b.B - b.T));
  const float top = b.T + pad;
  const float bottom = b.B - pad;
  const float s = bottom - top;
  std::array<IRECT, 7> rects{};
  float right = b.R - mStyle.rightMargin;
  if (mOpenSettings) {
    // The square reaches 0.27 s past the right margin because its bars end 0.23 s right of its
    // centre, which puts the end of the drawn bars exactly on the margin.
    rects[kPartSettings - 1] = {right - 0.73f * s, top, right + 0.27f * s, bottom};
    right = rects[kPartSettings - 1].L - 0.5f * s;
  }
  // Starts 0.28 s early for the same reason: the left arrow's tip lies 0.28 s inside its square,
  // so the tip lands on the margin.
  float x = b.L + mStyle.leftMargin - 0.28f * s;
  if (!mStyle.label.empty()) x += 120.0f * mStyle.scale;
  // What the row needs besides the name box: two arrows (2 s), three buttons (10.2 s) and the gaps
  // (0.5 + 0.16 + 0.16 s). It must change together with any width or gap below.
  const float u = 13.02f * s;
  // The name box takes the room left over, up to 210 scaled units and never under s. With height
  // 40, scale 1, margins 28 and neither label nor settings, a bar 900 wide gives 210 and one 500
  // wide about 118. Below the minimum the row runs on to the right instead of shrinking.
  const float nameW = std::max(s, std::min(210.0f * mStyle.scale, right - x - u));
  const auto next = [&](float width) {
    const IRECT r{x, top, x + width, bottom};
    x += width;
    return r;
  };
  rects[kPartPrevious - 1] = next(s);
  rects[kPartMenu - 1] = next(nameW);
  rects[kPartNext - 1] = next(s);
  x += 0.5f * s;
  rects[kPartSave - 1] = next(3.4f * s);
  x += 0.16f * s;
  rects[kPartSaveAs - 1] = next(3.4f * s);
  x += 0.16f * s;
  rects[kPartDelete - 1] = next(3.4f * s);
  return rects;
}

PresetBarControl::Part PresetBarControl::HitPart(float x, float y) const {
  const std::array<IRECT, 7> rects = PartRects();
  // Part values start at 1 because 0 means no part, hence the p - 1 index into the rectangles.
  for (int p = kPartPrevious; p <= kPartDelete; ++p) {
    const IRECT& r = rects[static_cast<size_t>(p - 1)];
    if (!r.Empty() && r.Contains(x, y)) return static_cast<Part>(p);
  }
  const IRECT& settings = rects[kPartSettings - 1];
  if (mOpenSettings && !settings.Empty() && settings.Contains(x, y)) return kPartSettings;
  return kPartNone;
}

// ---- entries and the current preset

const std::vector<PresetBarControl::Entry>& PresetBarControl::RefreshEntries() {
  mEntries.clear();
  // Factory names are listed only when they can also be loaded. They must go in first:
  // OpenPresetMenu looks at the front entry and expects the factory entries in one run.
  if (mCallbacks.factoryPresetNames && mCallbacks.loadFactoryPreset) {
    for (std::string& name : mCallbacks.factoryPresetNames()) mEntries.push_back({std::move(name), true});
  }
  if (mCallbacks.userPresetNames) {
    for (std::string& name : mCallbacks.userPresetNames()) mEntries.push_back({std::move(name), false});
  }
  mHasEntries = !mEntries.empty();
  mLoaded = true;
  return mEntries;
}

PresetBarControl::Current PresetBarControl::CurrentPreset() const {
  return {mCallbacks.currentPresetName ? mCallbacks.currentPresetName() : std::string(),
          mCallbacks.isFactoryPreset ? mCallbacks.isFactoryPreset() : false};
}

void PresetBarControl::Load(const Entry& entry) {
  if (entry.factory) {
    if (mCallbacks.loadFactoryPreset) mCallbacks.loadFactoryPreset(entry.name);
  } else if (mCallbacks.loadUserPreset) {
    mCallbacks.loadUserPreset(entry.name);
  }
}

void PresetBarControl::Step(int direction) {
  // A copy, because a load callback may lead back to RefreshEntries, which clears mEntries while
  // Load still holds a reference to one of its elements.
  const std::vector<Entry> entries = RefreshEntries();
  if (entries.empty()) return;
  const Current current = CurrentPreset();
  // Name and kind are compared together, so a user preset sharing a factory preset's name is a
  // different entry.
  const Entry wanted{current.name, current.factory};
  const auto found = std::find(entries.begin(), entries.end(), wanted);
  const int n = static_cast<int>(entries.size());
  int target;
  if (found != entries.end()) {
    // Adding n keeps the sum from going negative: with 5 entries, back from 0 gives (0 - 1 + 5) %
    // 5 = 4, and forward from 4 gives 0.
    target = (static_cast<int>(found - entries.begin()) + direction + n) % n;
  } else {
    // When the current preset is not in the list, forward starts at the first entry and back at
    // the last.
    target = direction < 1 ? n - 1 : 0;
  }
  Load(entries[static_cast<size_t>(target)]);
  SetDirty(false);
}

// ---- the preset menu

IPopupMenu::Item PresetBarControl::MakeMenuItem(int index, const Current& current) const {
  const Entry& entry = mMenuEntries[static_cast<size_t>(index)];
  const bool checked = entry.name == current.name && entry.factory == current.factory;
  return IPopupMenu::Item(entry.name, checked ? IPopupMenu::Item::kChecked : 0, index);
}

// Factory entries would come first under a title of their own (this layer's
// menus are flat); the user's follow. Each item carries its entry's index as
// its tag.
void PresetBarControl::OpenPresetMenu() {
  // The menu keeps its own snapshot, so a refresh while it is open cannot shift the entries its
  // tags point to.
  mMenuEntries = RefreshEntries();
  if (mMenuEntries.empty()) return;
  mMenu.Clear();
  const Current current = CurrentPreset();
  const int n = static_cast<int>(mMenuEntries.size());
  int i = 0;
  if (mMenuEntries.front().factory) {
    mMenu.AddItem("Factory presets", IPopupMenu::Item::kTitle);
    for (; i < n && mMenuEntries[static_cast<size_t>(i)].factory; ++i) {
      const IPopupMenu::Item item = MakeMenuItem(i, current);
      mMenu.AddItem(item.GetText(), item.GetFlags(), item.GetTag());
    }
    if (i < n) mMenu.AddSeparator();
  }
  for (; i < n; ++i) {
    const IPopupMenu::Item item = MakeMenuItem(i, current);
    mMenu.AddItem(item.GetText(), item.GetFlags(), item.GetTag());
  }
  if (GetUI()) GetUI()->CreatePopupMenu(*this, mMenu, PartRects()[kPartMenu - 1]);
}

void PresetBarControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
  if (!menu) return;
  const IPopupMenu::Item* item = menu->GetChosenItem();
  if (!item) return;
  // The tag is used rather than the menu position, which the title and the separator shift away
  // from the entry index.
  const int tag = item->GetTag();
  if (tag < 0 || tag >= static_cast<int>(mMenuEntries.size())) return;
  // A copy: loading may call back into the bar.
  const Entry entry = mMenuEntries[static_cast<size_t>(tag)];
  Load(entry);
  SetDirty(false);
}

// ---- save as

void PresetBarControl::BeginSaveAs() {
  if (!GetUI()) return;
  const IRECT box = PartRects()[kPartMenu - 1];
  // The field is centred on the name box and may be wider than it, so a name box squeezed by a
  // narrow bar still leaves room to type.
  const float width = std::max(220.0f * mStyle.scale, box.W());
  const IRECT entry{box.MW() - 0.5f * width, box.T, box.MW() + 0.5f * width, box.B};
  SetTextEntryLength(kSaveAsLength);
  // The temporary name lives until the end of this statement, so its c_str() is valid only during
  // the call.
  GetUI()->CreateTextEntry(*this, mStyle.text, entry, CurrentPreset().name.c_str(), kSaveAsValIdx);
}

void PresetBarControl::OnTextEntryCompletion(const char* str, int) {
  if (!str || !mCallbacks.saveAs) return;
  const std::string name = Trimmed(str);
  if (name.empty()) return;
  mCallbacks.saveAs(name);
  RefreshEntries();
  SetDirty(false);
}

// ---- the pointer

void PresetBarControl::OnMouseOver(float x, float y, const IMouseMod&) {
  const Part p = HitPart(x, y);
  if (p == mHovered) return;
  // Refetches on entry from a gap or from outside, not on a move straight from one part to the
  // next.
  if (mHovered == kPartNone) RefreshEntries();
  // Leaving "Delete" withdraws the pending confirmation, so a later return needs two presses
  // again.
  if (mHovered == kPartDelete) mArmedName.clear();
  mHovered = p;
  SetDirty(false);
}

void PresetBarControl::OnMouseOut() {
  if (mHovered == kPartNone && mArmedName.empty()) return;
  mHovered = kPartNone;
  mArmedName.clear();
  SetDirty(false);
}

void PresetBarControl::OnMouseDown(float x, float y, const IMouseMod&) {
  const Part p = HitPart(x, y);
  const Current current = CurrentPreset();
  const bool enabled = Enabled(current);
  // Handled before the general disarming below, which would otherwise wipe the first press and
  // make the second one arm again.
  if (p == kPartDelete) {
    if (!enabled) return;
    // Armed also compares names: if "A" was armed and "B" has since become current, this press
    // arms "B" and deletes nothing.
    if (Armed(current)) {
      // Disarmed before the callback runs, so the bar is no longer armed if that call leads back
      // here. The name passed on is the local copy in current.
      mArmedName.clear();
      SetDirty(false);
      if (mCallbacks.deleteUserPreset) mCallbacks.deleteUserPreset(current.name);
      RefreshEntries();
    } else {
      mArmedName = current.name;
    }
    SetDirty(false);
    return;
  }
  // A press anywhere else on the bar, even in a gap, cancels a pending delete.
  if (!mArmedName.empty()) {
    mArmedName.clear();
    SetDirty(false);
  }
  switch (p) {
    case kPartPrevious: Step(-1); break;
    case kPartMenu: OpenPresetMenu(); break;
    case kPartNext: Step(+1); break;
    case kPartSave:
      if (enabled && mCallbacks.saveAs) mCallbacks.saveAs(current.name);
      SetDirty(false);
      break;
    case kPartSaveAs: BeginSaveAs(); break;
    case kPartSettings:
      if (mOpenSettings) mOpenSettings(PartRects()[kPartSettings - 1]);
      break;
    default: break;
  }
}

// ---- polling and drawing

bool PresetBarControl::IsDirty() {
  // Both polls are stored before the test below, so its short circuit cannot skip one and leave an
  // old value behind.
  const bool name = osmivane::stream_panel::Poll(mPolledName, mCallbacks.currentPresetName ? mCallbacks.currentPresetName()
                                                                                  : std::string());
  const bool mark = osmivane::stream_panel::Poll(mPolledModified, mCallbacks.isModified ? mCallbacks.isModified() : false);
  return IControl::IsDirty() || name || mark;
}

std::string PresetBarControl::EllipsizeName(IGraphics& g, const IText& style, const std::string& text, float width) {
  return mEllipsis.Fit(g, style, text, width);
}

void PresetBarControl::Draw(IGraphics& g) {
  // The first draw needs the list because mHasEntries decides whether the arrows look usable.
  if (!mLoaded) RefreshEntries();
  const Current current = CurrentPreset();
  const std::array<IRECT, 7> parts = PartRects();
  const IRECT& b = mRECT;
  const float pad = std::max(2.0f, 0.18f * b.H());
  g.FillRect(mStyle.barFill, b, &mBlend);
  g.FillRect(mStyle.barRule, {b.L, b.B - 1.0f, b.R, b.B}, &mBlend);
  if (!mStyle.label.empty()) {
    const IRECT label{b.L + mStyle.leftMargin, b.T, parts[kPartPrevious - 1].L - pad, b.B};
    if (label.W() > 0.0f) {
      g.DrawText(mStyle.text.WithAlign(EAlign::Near).WithFGColor(mStyle.dimTextColor), mStyle.label.c_str(), label);
    }
  }
  const IRECT& box = parts[kPartMenu - 1];
  const float radius = 0.25f * box.H();
  g.FillRoundRect(mStyle.buttonFill, box, radius, &mBlend);
  if (mHovered == kPartMenu) g.FillRoundRect(mStyle.hoverFill, box, radius, &mBlend);
  g.DrawRoundRect(mStyle.buttonBorder, box, radius, &mBlend, 1.0f);
  const IRECT nameRect{box.L + pad, box.T, box.R - pad, box.B};
  const IText centred = mStyle.text.WithAlign(EAlign::Center);
  if (current.name.empty()) {
    g.DrawText(centred.WithFGColor(mStyle.dimTextColor), "no preset", nameRect);
  } else {
    const bool modified = mCallbacks.isModified && mCallbacks.isModified();
    IRECT starBox;
    // The star's width is taken off before the name is shortened and the star is added afterwards,
    // so a long name loses its own end and never the mark.
    const float star = modified ? g.MeasureText(centred, "*", starBox) : 0.0f;
    std::string shown = EllipsizeName(g, centred, current.name, nameRect.W() - star);
    if (modified) shown += "*";
    g.DrawText(centred.WithFGColor(mStyle.textColor), shown.c_str(), nameRect);
  }
  DrawArrowButton(g, parts[kPartPrevious - 1], true, mHovered == kPartPrevious, mHasEntries);
  DrawArrowButton(g, parts[kPartNext - 1], false, mHovered == kPartNext, mHasEntries);
  const bool enabled = Enabled(current);
  const bool armed = Armed(current);
  DrawTextButton(g, parts[kPartSave - 1], "Save", mHovered == kPartSave, enabled, false);
  DrawTextButton(g, parts[kPartSaveAs - 1], "Save as", mHovered == kPartSaveAs, true, false);
  DrawTextButton(g, parts[kPartDelete - 1], armed ? "Sure?" : "Delete", mHovered == kPartDelete, enabled, armed);
  if (mOpenSettings) DrawMenuButton(g, parts[kPartSettings - 1], mHovered == kPartSettings);
}

void PresetBarControl::DrawArrowButton(IGraphics& g, const IRECT& r, bool pointsLeft, bool hovered,
                                       bool hasEntries) {
  const float w = r.W(), h = r.H(), cx = r.MW(), cy = r.MH();
  if (hovered && hasEntries) g.FillRoundRect(mStyle.hoverFill, r, 0.25f * h, &mBlend);
  const IColor& c = hasEntries ? mStyle.textColor : mStyle.dimTextColor;
  const float tip = pointsLeft ? cx - 0.22f * w : cx + 0.22f * w;
  const float base = pointsLeft ? cx + 0.22f * w : cx - 0.22f * w;
  g.FillTriangle(c, tip, cy, base, cy - 0.26f * h, base, cy + 0.26f * h, &mBlend);
}

void PresetBarControl::DrawTextButton(IGraphics& g, const IRECT& r, const char* label, bool hovered, bool enabled,
                                      bool armed) {
  const float radius = 0.25f * r.H();
  g.FillRoundRect(mStyle.buttonFill, r, radius, &mBlend);
  if (hovered && enabled) g.FillRoundRect(mStyle.hoverFill, r, radius, &mBlend);
  g.DrawRoundRect(armed ? mStyle.warningColor : mStyle.buttonBorder, r, radius, &mBlend, 1.0f);
  // Disabled wins over armed for the text colour; "Save as" is always passed as enabled, since it
  // needs no current preset.
  const IColor& c = !enabled ? mStyle.dimTextColor : armed ? mStyle.warningColor : mStyle.textColor;
  g.DrawText(mStyle.text.WithAlign(EAlign::Center).WithFGColor(c), label, r);
}

void PresetBarControl::DrawMenuButton(IGraphics& g, const IRECT& r, bool hovered) {
  const float w = r.W(), h = r.H(), cx = r.MW(), cy = r.MH();
  if (hovered) g.FillRoundRect(mStyle.hoverFill, r, 0.25f * h, &mBlend);
  // The bars never get thinner than 1 unit: at height 25.6 they are about 2.2 thick, and below
  // about 11.8 the minimum applies. A corner radius of half the thickness rounds their ends fully.
  const float t = std::max(1.0f, 0.085f * h);
  const IColor& c = hovered ? mStyle.textColor : mStyle.dimTextColor;
  for (const float y : {cy - 0.21f * h, cy, cy + 0.21f * h}) {
    g.FillRoundRect(c, {cx - 0.23f * w, y - 0.5f * t, cx + 0.23f * w, y + 0.5f * t}, 0.5f * t, &mBlend);
  }
}

}  // namespace quorvellan::controls
