#pragma once
// quorvellan::controls::PresetBarControl: the strip at the top of the editor.
// Left to right: an optional label, the previous arrow, the name box (a
// press opens the preset list), the next arrow, "Save", "Save as", "Delete"
// (two presses: the first arms it as "Sure?") and, when openSettings is
// given, the menu button at the right end. It knows nothing of preset files:
// every action goes through its callbacks, and a missing callback makes its
// action do nothing; errors are the preset operations' to show.
//
// The entries are fetched again when the bar is first drawn, when the
// pointer comes onto a part from a gap or from outside, before each step and
// each menu, after a delete and after a completed "Save as". The current
// name and the modified mark are polled every frame, so a save run by the
// idle work, a host's state restore or a cleared mark shows at once.
//
// A double click counts as two presses (two quick presses on "Delete"
// delete; on an arrow, two steps). UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/igraphics.h"
#include "platform/graphics/text_ellipsis.h"

namespace quorvellan::controls {

class PresetBarControl final : public iplug::IControl {
 public:
  struct Style {
    iplug::IColor buttonFill{255, 20, 20, 20};
    iplug::IColor buttonBorder{77, 250, 250, 250};
    iplug::IColor textColor{255, 250, 250, 250};
    iplug::IColor dimTextColor{107, 250, 250, 250};
    iplug::IColor hoverFill{20, 250, 250, 250};
    iplug::IColor warningColor{255, 255, 157, 46};
    iplug::IText text = DefaultText();
    float scale = 1.0f;
    std::string label;
    iplug::IColor barFill{255, 17, 17, 17};
    iplug::IColor barRule{26, 250, 250, 250};
    float leftMargin = 28.0f;
    float rightMargin = 28.0f;

    static iplug::IText DefaultText() {
      iplug::IText t(11.0f, {255, 250, 250, 250}, "Roboto-Regular", iplug::EAlign::Center);
      t.mTextEntryBGColor = {255, 30, 30, 30};
      t.mTextEntryFGColor = {255, 250, 250, 250};
      return t;
    }
  };

  // An empty callable means the action is not offered.
  struct Callbacks {
    std::function<std::vector<std::string>()> userPresetNames;
    std::function<std::string()> currentPresetName;
    std::function<void(const std::string&)> loadUserPreset;
    std::function<void(const std::string&)> saveAs;
    std::function<void(const std::string&)> deleteUserPreset;
    std::function<bool()> isModified;
    std::function<std::vector<std::string>()> factoryPresetNames;
    std::function<void(const std::string&)> loadFactoryPreset;
    std::function<bool()> isFactoryPreset;
  };

  struct Entry {
    std::string name;
    bool factory = false;
    bool operator==(const Entry&) const = default;
  };

  enum Part : int32_t {
    kPartNone = 0,
    kPartPrevious,
    kPartMenu,
    kPartNext,
    kPartSave,
    kPartSaveAs,
    kPartDelete,
    kPartSettings,
  };

  using OpenSettings = std::function<void(const iplug::IRECT& button)>;

  // The save-as entry's value index: not a parameter, so the text comes back
  // through OnTextEntryCompletion.
  static constexpr int kSaveAsValIdx = 0;
  static constexpr int kSaveAsLength = 80;

  PresetBarControl(const iplug::IRECT& bounds, Style style, Callbacks callbacks, OpenSettings openSettings = nullptr);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override { OnMouseDown(x, y, mod); }
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnPopupMenuSelection(iplug::IPopupMenu* menu, int valIdx) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

  // The seven part rectangles, previous to settings; the settings rectangle
  // is all zero without openSettings.
  std::array<iplug::IRECT, 7> PartRects() const;
  Part HitPart(float x, float y) const;

  // Fetches the entries (factory first, then the user's) and gives them.
  const std::vector<Entry>& RefreshEntries();
  // The name cut with "…" to fit width, on whole UTF-8 characters; the last
  // answer is kept for the same text, width and scale.
  std::string EllipsizeName(iplug::IGraphics& g, const iplug::IText& style, const std::string& text, float width);

  // What tests look at.
  const std::string& ArmedName() const { return mArmedName; }
  Part Hovered() const { return mHovered; }
  const iplug::IPopupMenu& Menu() const { return mMenu; }
  int EllipsisMeasurements() const { return mEllipsis.Measurements(); }

 private:
  struct Current {
    std::string name;
    bool factory = false;
  };
  Current CurrentPreset() const;
  bool Enabled(const Current& c) const { return !c.name.empty() && !c.factory; }
  bool Armed(const Current& c) const { return Enabled(c) && mArmedName == c.name; }
  void Step(int direction);
  void Load(const Entry& entry);
  void OpenPresetMenu();
  iplug::IPopupMenu::Item MakeMenuItem(int index, const Current& current) const;
  void BeginSaveAs();

  void DrawArrowButton(iplug::IGraphics& g, const iplug::IRECT& r, bool pointsLeft, bool hovered, bool hasEntries);
  void DrawTextButton(iplug::IGraphics& g, const iplug::IRECT& r, const char* label, bool hovered, bool enabled,
                      bool armed);
  void DrawMenuButton(iplug::IGraphics& g, const iplug::IRECT& r, bool hovered);

  Style mStyle;
  Callbacks mCallbacks;
  OpenSettings mOpenSettings;
  iplug::IPopupMenu mMenu;
  std::vector<Entry> mMenuEntries;
  std::string mArmedName;
  std::vector<Entry> mEntries;
  bool mHasEntries = false;
  bool mLoaded = false;
  iplug::TextEllipsis mEllipsis;
  Part mHovered = kPartNone;
  // What the last poll saw, so a change made elsewhere redraws the bar.
  std::string mPolledName;
  bool mPolledModified = false;
};

}  // namespace quorvellan::controls
