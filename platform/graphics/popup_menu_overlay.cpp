// The popup menu drawn in the window: below its anchor (above when there is
// no room below), kept inside the window, scrolling with the wheel or the
// arrow keys when it is taller than the window. Answered once.

#include <algorithm>
#include <cmath>

#include "platform/graphics/overlay.h"
#include "platform/iplug/iplug_vst3.h"

namespace iplug {

namespace {

// Lays the menu out once in the constructor, then turns mouse and key events into a highlighted
// row, a scroll offset or an answer. Drawing, hit testing and scrolling all get row positions from
// ItemRect, so what is seen and what is pressed agree. Each way of closing the menu ends in
// Answer, which takes the overlay from the graphics before it calls the owner.
constexpr float kItemHeight = 22.0f;
constexpr float kSeparatorHeight = 9.0f;
constexpr float kPadX = 12.0f;
constexpr float kCheckWidth = 16.0f;
constexpr float kMargin = 4.0f;
const IColor kBackground{255, 34, 34, 34};
const IColor kBorder{255, 70, 70, 70};
const IColor kHighlight{255, 64, 64, 64};
const IColor kTextColour{255, 250, 250, 250};

class PopupMenuOverlay final : public Overlay {
 public:
  const IPopupMenu* Menu() const override { return mMenu; }
  PopupMenuOverlay(IGraphics& g, IControl& owner, IPopupMenu& menu, const IRECT& anchor, int valIdx)
      : Overlay(kMenu), mOwner(&owner), mMenu(&menu), mValIdx(valIdx), mText(13.0f, kTextColour) {
    mText.mAlign = EAlign::Near;
    float width = anchor.W();
    float height = 2.0f * kMargin;
    for (int i = 0; i < menu.NItems(); ++i) {
      const IPopupMenu::Item& item = *menu.GetItem(i);
      IRECT box;
      // The widest row decides, but the menu is no narrower than its anchor: a text 50 wide needs
      // 50 + 24 + 16 = 90.
      width = std::max(width, g.MeasureText(mText, item.GetText(), box) + 2 * kPadX + kCheckWidth);
      height += ItemHeight(item);
    }
    const IRECT window = g.GetBounds();
    width = std::min(width, window.W());
    // Placed and measured in whole device pixels: at a fractional anchor the
    // float sums would otherwise leave a menu that fits a few millionths of
    // a unit short, and scrolling by that much shows an arrow over an entry.
    mPixel = 1.0f / g.GetTotalScale();
    // At a scale of 1.5, 10.5 units are 15.75 pixels, which round to 16 and give 10.667 units.
    const auto toPixel = [this](float v) { return std::round(v / mPixel) * mPixel; };
    float top = anchor.B;
    // With the window's bottom at 300, an anchor from 250 to 270 and a height of 83, 353 is too
    // low, so the top becomes 250 - 83 = 167. When neither side has room the menu rests on the
    // window's bottom, and one taller than the window starts at its top.
    if (top + height > window.B) top = anchor.T - height >= window.T ? anchor.T - height : window.B - height;
    top = toPixel(std::max(top, window.T));
    // The inner max keeps clamp's upper limit from falling below its lower one, which would be
    // undefined.
    const float left = toPixel(std::clamp(anchor.L, window.L, std::max(window.L, window.R - width)));
    const bool fits = top + height <= window.B + 0.5f * mPixel;
    mBounds = {left, top, left + width, fits ? top + height : window.B};
    mContentHeight = height;
    // Start with the checked item in view.
    for (int i = 0; i < menu.NItems(); ++i) {
      // ScrollTo reads mBounds, mContentHeight and mPixel, so this must come after they are set.
      if (menu.GetItem(i)->GetChecked()) ScrollTo(i);
    }
  }

  IRECT Bounds() const override { return mBounds; }
  IControl* Owner() const override { return mOwner; }

  void Draw(IGraphics& g) override {
    g.FillRoundRect(kBackground, mBounds, 4.0f);
    g.DrawRoundRect(kBorder, mBounds, 4.0f);
    for (int i = 0; i < mMenu->NItems(); ++i) {
      const IPopupMenu::Item& item = *mMenu->GetItem(i);
      const IRECT r = ItemRect(i);
      if (r.B <= mBounds.T + kMargin - 0.01f || r.T >= mBounds.B - kMargin + 0.01f) continue;
      if (item.GetIsSeparator()) {
        g.DrawLine(kBorder, r.L + kPadX, r.MH(), r.R - kPadX, r.MH());
        continue;
      }
      if (i == mHover && item.Choosable()) g.FillRect(kHighlight, r);
      IText text = mText;
      if (!item.GetEnabled() || item.GetIsTitle()) text.mFGColor.A = 110;
      if (item.GetChecked()) {
        const float cx = r.L + kPadX + 4.0f, cy = r.MH();
        g.DrawLine(text.mFGColor, cx - 4.0f, cy, cx - 1.0f, cy + 3.5f, nullptr, 1.5f);
        g.DrawLine(text.mFGColor, cx - 1.0f, cy + 3.5f, cx + 5.0f, cy - 4.0f, nullptr, 1.5f);
      }
      g.DrawText(text, item.GetText(), {r.L + kPadX + kCheckWidth, r.T, r.R - kPadX, r.B});
    }
    if (mScroll > 0.0f) DrawArrow(g, mBounds.T + kMargin, true);
    if (mScroll < MaxScroll()) DrawArrow(g, mBounds.B - kMargin, false);
  }

  void OnMouseDown(IGraphics& g, float x, float y, const IMouseMod&) override {
    if (!mBounds.Contains(x, y)) {
      Answer(g, -1);
      return;
    }
    const int i = ItemAt(x, y);
    // A press on a title, separator or disabled item leaves the menu open.
    if (i >= 0 && mMenu->GetItem(i)->Choosable()) Answer(g, i);
  }

  void OnMouseMove(IGraphics& g, float x, float y) override {
    const int i = mBounds.Contains(x, y) ? ItemAt(x, y) : -1;
    if (i != mHover) {
      mHover = i;
      g.MarkRegionDirty(mBounds);
    }
  }

  void OnMouseWheel(IGraphics& g, float delta) override {
    // A positive delta moves towards the first item, 66 units for a delta of 1.
    mScroll = std::clamp(mScroll - delta * kItemHeight * 3.0f, 0.0f, MaxScroll());
    g.MarkRegionDirty(mBounds);
  }

  bool OnKey(IGraphics& g, IGraphics::Key key, const std::string&, const IMouseMod&) override {
    switch (key) {
      case IGraphics::Key::Escape:
        Answer(g, -1);
        return true;
      case IGraphics::Key::Enter:
        if (mHover >= 0 && mMenu->GetItem(mHover)->Choosable()) Answer(g, mHover);
        return true;
      case IGraphics::Key::Up:
      case IGraphics::Key::Down: {
        const int step = key == IGraphics::Key::Up ? -1 : 1;
        // Rows that can't be chosen are stepped over, and there is no wrapping at the ends. With
        // nothing highlighted mHover is -1, so Down starts at item 0 and Up finds nothing.
        for (int i = mHover + step; i >= 0 && i < mMenu->NItems(); i += step) {
          if (mMenu->GetItem(i)->Choosable()) {
            mHover = i;
            ScrollTo(i);
            break;
          }
        }
        g.MarkRegionDirty(mBounds);
        return true;
      }
      default:
        // Unused keys are still reported as handled while the menu is open.
        return true;
    }
  }

  void Answer(IGraphics& g, int index) {
    // Holding the overlay here keeps this object alive through the owner's callback. A null result
    // means it was already taken, so a second answer stops here.
    std::unique_ptr<Overlay> keep = g.TakeOverlay(this);
    if (!keep) return;
    IControl* owner = mOwner;
    const int param = owner->GetParamIdx();
    IPlugVST3* delegate = g.GetDelegate();
    if (index < 0) {
      // A dismissal passes a null menu and opens no parameter change with the host.
      owner->OnPopupMenuSelection(nullptr, mValIdx);
      return;
    }
    mMenu->SetChosenItemIdx(index);
    // Begin and End must stay paired around the callback, so that the host sees the owner's
    // changes as one gesture. The parameter index was read earlier, so End doesn't have to ask the
    // owner again.
    if (param >= 0 && delegate) delegate->BeginInformHostOfParamChangeFromUI(param);
    owner->OnPopupMenuSelection(mMenu, mValIdx);
    if (param >= 0 && delegate) delegate->EndInformHostOfParamChangeFromUI(param);
  }

  bool Choosable(int index) const {
    const IPopupMenu::Item* item = mMenu->GetItem(index);
    return item && item->Choosable();
  }

 private:
  static float ItemHeight(const IPopupMenu::Item& item) {
    return item.GetIsSeparator() ? kSeparatorHeight : kItemHeight;
  }
  IRECT ItemRect(int index) const {
    float top = mBounds.T + kMargin - mScroll;
    for (int i = 0; i < index; ++i) top += ItemHeight(*mMenu->GetItem(i));
    return {mBounds.L, top, mBounds.R, top + ItemHeight(*mMenu->GetItem(index))};
  }
  // Rows meet edge to edge and Contains is half-open, so a point on a shared edge belongs to the
  // lower row.
  int ItemAt(float x, float y) const {
    for (int i = 0; i < mMenu->NItems(); ++i) {
      if (ItemRect(i).Contains(x, y)) return i;
    }
    return -1;
  }
  // Nothing to scroll unless the content is at least half a pixel taller.
  float MaxScroll() const {
    const float excess = mContentHeight - mBounds.H();
    return excess < 0.5f * mPixel ? 0.0f : excess;
  }
  // Moves just far enough to show the row. In an unscrolled menu from 0 to 100, a row from 114 to
  // 136 passes the inner limit of 96 by 40, so the scroll becomes 40, if MaxScroll allows it.
  void ScrollTo(int index) {
    const IRECT r = ItemRect(index);
    if (r.T < mBounds.T + kMargin) mScroll -= mBounds.T + kMargin - r.T;
    if (r.B > mBounds.B - kMargin) mScroll += r.B - (mBounds.B - kMargin);
    mScroll = std::clamp(mScroll, 0.0f, MaxScroll());
  }
  void DrawArrow(IGraphics& g, float y, bool up) {
    const float cx = mBounds.MW();
    // Blanks a strip inside the border first, so that the arrow isn't drawn over an item's text.
    g.FillRect(kBackground, {mBounds.L + 1, up ? y - kMargin + 1 : y - 10, mBounds.R - 1, up ? y + 10 : y + kMargin - 1});
    if (up) {
      g.FillTriangle(kTextColour, cx - 5, y + 7, cx + 5, y + 7, cx, y + 2);
    } else {
      g.FillTriangle(kTextColour, cx - 5, y - 7, cx + 5, y - 7, cx, y - 2);
    }
  }

  IControl* mOwner;
  // Neither the owner nor the menu is owned here; both must outlive the overlay.
  IPopupMenu* mMenu;
  int mValIdx;
  IText mText;
  IRECT mBounds;
  // Full height of the rows and both margins, which may exceed the height of mBounds.
  float mContentHeight = 0.0f;
  float mPixel = 1.0f;  // one device pixel in base units
  float mScroll = 0.0f;
  // -1 for no row. The pointer can put it on a row that can't be chosen, so Enter and Draw check
  // that again.
  int mHover = -1;
};

}  // namespace

std::unique_ptr<Overlay> MakePopupMenuOverlay(IGraphics& g, IControl& owner, IPopupMenu& menu, const IRECT& anchor,
                                              int valIdx) {
  return std::make_unique<PopupMenuOverlay>(g, owner, menu, anchor, valIdx);
}

void AnswerPopupMenuOverlay(IGraphics& g, Overlay& menu, int itemIndex) {
  // The cast is unchecked: the overlay must come from MakePopupMenuOverlay.
  auto& m = static_cast<PopupMenuOverlay&>(menu);
  if (itemIndex < 0 || m.Choosable(itemIndex)) m.Answer(g, itemIndex);
}

}  // namespace iplug
