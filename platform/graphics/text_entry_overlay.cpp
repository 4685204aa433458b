// The text entry drawn in the window over its owner: UTF-8 text with a
// caret and a selection, Ctrl+A/C/X/V, Enter commits, Escape cancels, a
// press outside commits and is not delivered. The owner's text-entry length
// limits the characters (code points) it takes.

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/graphics/overlay.h"
#include "platform/iplug/iplug_vst3.h"

namespace iplug {

namespace {

constexpr float kInset = 3.0f;

// UTF-8 bytes after the first in a character have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Counts the bytes that start a character, so "é", two bytes long, counts as 1.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += IsContinuation(c) ? 0 : 1;
  return n;
}

// What typing or pasting may add: no control characters; line breaks and
// tabs become spaces; invalid UTF-8 is dropped.
std::string Clean(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    // The top bits of the first byte give the length: 110 means 2, 1110 means 3 and 11110 means 4.
    // A stray continuation byte gets 0 and is treated as invalid.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = len > 0 && i + len <= in.size();
    for (size_t k = 1; valid && k < len; ++k) valid = IsContinuation(static_cast<unsigned char>(in[i + k]));
    if (!valid) {
      // Skips a single byte and tries again at the next, so a broken sequence does not take the
      // valid text after it along.
      ++i;
      continue;
    }
    if (len == 1 && (c < 0x20 || c == 0x7F)) {
      if (c == '\n' || c == '\r' || c == '\t') out += ' ';
    } else {
      out.append(in, i, len);
    }
    i += len;
  }
  return out;
}

// The caret and the anchor are byte offsets into mText, kept at the start of a character or at the
// end of the text. The selection lies between them in either order, and equal offsets mean none.
class TextEntryOverlay final : public Overlay {
 public:
  TextEntryOverlay(IControl& owner, const IText& text, const IRECT& bounds, const char* str, int valIdx)
      : Overlay(kEntry), mOwner(&owner), mStyle(text), mBounds(bounds), mText(Clean(str)), mValIdx(valIdx) {
    // Starts with the whole text selected, so the first typed character replaces it.
    mAnchor = 0;
    mCaret = mText.size();
  }

  IRECT Bounds() const override { return mBounds; }
  IControl* Owner() const override { return mOwner; }
  // After this, Commit and Cancel still remove the overlay but no longer touch the control.
  void Abandon() override { mOwner = nullptr; }

  void Draw(IGraphics& g) override {
    g.FillRect(mStyle.mTextEntryBGColor, mBounds);
    const IRECT inner{mBounds.L + kInset, mBounds.T, mBounds.R - kInset, mBounds.B};
    IText t = mStyle;
    t.mFGColor = mStyle.mTextEntryFGColor;
    const float origin = TextOrigin(g, inner);
    if (mAnchor != mCaret) {
      const float a = origin + Width(g, mText.substr(0, std::min(mAnchor, mCaret)));
      const float b = origin + Width(g, mText.substr(0, std::max(mAnchor, mCaret)));
      IColor sel = t.mFGColor;
      sel.A = 70;
      g.FillRect(sel, {a, inner.MH() - 0.6f * t.mSize, b, inner.MH() + 0.6f * t.mSize});
    }
    // The origin already accounts for the alignment, so the text is drawn from there as Near;
    // keeping the style's alignment would apply it twice.
    t.mAlign = EAlign::Near;
    g.DrawText(t, mText.c_str(), {origin, inner.T, inner.R + 1000.0f, inner.B});
    const float x = origin + Width(g, mText.substr(0, mCaret));
    g.DrawLine(t.mFGColor, x, inner.MH() - 0.6f * t.mSize, x, inner.MH() + 0.6f * t.mSize);
  }

  void OnMouseDown(IGraphics& g, float x, float y, const IMouseMod& mod) override {
    if (!mBounds.Contains(x, y)) {
      // Commit can destroy this object, so return without touching a member.
      Commit(g);
      return;
    }
    // Must match the inset and origin used in Draw, or clicks would land beside the characters
    // shown.
    const IRECT inner{mBounds.L + kInset, mBounds.T, mBounds.R - kInset, mBounds.B};
    const float origin = TextOrigin(g, inner);
    size_t best = 0;
    float bestDistance = 1e9f;
    // Measures the text up to each character boundary, the end included, and takes the nearest to
    // the press.
    for (size_t i = 0; i <= mText.size(); ++i) {
      if (i < mText.size() && IsContinuation(static_cast<unsigned char>(mText[i]))) continue;
      const float d = std::abs(origin + Width(g, mText.substr(0, i)) - x);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    mCaret = best;
    if (!mod.S) mAnchor = best;
    g.MarkRegionDirty(mBounds);
  }

  bool OnKey(IGraphics& g, IGraphics::Key key, const std::string& text, const IMouseMod& mod) override {
    using K = IGraphics::Key;
    // Done before the switch because mBounds may be gone once Commit or Cancel returns.
    g.MarkRegionDirty(mBounds);
    switch (key) {
      case K::Enter:
        Commit(g);
        return true;
      case K::Escape:
        Cancel(g);
        return true;
      case K::Backspace:
        // With nothing selected, the previous character is selected first and then erased. At the
        // start of the text both offsets stay 0 and nothing is removed.
        if (mAnchor == mCaret) mAnchor = Previous(mCaret);
        Replace("");
        return true;
      case K::Delete:
        if (mAnchor == mCaret) mAnchor = Next(mCaret);
        Replace("");
        return true;
      case K::Left:
        // Without Shift, an existing selection collapses to its left edge instead of moving one
        // character further.
        Move(mAnchor != mCaret && !mod.S ? std::min(mAnchor, mCaret) : Previous(mCaret), mod.S);
        return true;
      case K::Right:
        Move(mAnchor != mCaret && !mod.S ? std::max(mAnchor, mCaret) : Next(mCaret), mod.S);
        return true;
      case K::Home:
      case K::Up:
        Move(0, mod.S);
        return true;
      case K::End:
      case K::Down:
        Move(mText.size(), mod.S);
        return true;
      default:
        break;
    }
    if (mod.C && text.size() == 1) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      if (c == 'a') {
        mAnchor = 0;
        mCaret = mText.size();
      } else if (c == 'c' || c == 'x') {
        const size_t a = std::min(mAnchor, mCaret), b = std::max(mAnchor, mCaret);
        // An empty selection leaves the clipboard as it was.
        if (b > a) g.SetTextInClipboard(mText.substr(a, b - a).c_str());
        if (c == 'x') Replace("");
      } else if (c == 'v') {
        std::string pasted;
        if (g.GetTextFromClipboard(pasted)) Replace(pasted);
      }
      return true;
    }
    if (!text.empty() && !mod.C) Replace(text);
    // Keys without an effect here are reported as handled too.
    return true;
  }

 private:
  float Width(IGraphics& g, const std::string& s) const {
    IRECT box;
    IText t = mStyle;
    return g.MeasureText(t, s.c_str(), box);
  }
  float TextOrigin(IGraphics& g, const IRECT& inner) const {
    const float w = Width(g, mText);
    // With 94 units of room ending at 97 and text 120 wide, the origin is -23.
    if (w > inner.W()) return inner.R - w;  // keep the end (where typing happens) in view
    switch (mStyle.mAlign) {
      case EAlign::Near:
        return inner.L;
      case EAlign::Far:
        return inner.R - w;
      default:
        return inner.MW() - 0.5f * w;
    }
  }
  size_t Previous(size_t i) const {
    // Steps back at least one byte, then on over continuation bytes: in "aé", offset 3 passes 2
    // and stops at 1.
    while (i > 0 && IsContinuation(static_cast<unsigned char>(mText[--i]))) {
    }
    return i;
  }
  size_t Next(size_t i) const {
    if (i >= mText.size()) return mText.size();
    ++i;
    while (i < mText.size() && IsContinuation(static_cast<unsigned char>(mText[i]))) ++i;
    return i;
  }
  void Move(size_t to, bool select) {
    mCaret = to;
    if (!select) mAnchor = to;
  }
  // Typing, pasting and deleting all end up here. The selection goes first so that its characters
  // free room: with a limit of 4 and "bc" selected in "abcd", pasting "xyz" inserts "xy".
  void Replace(const std::string& raw) {
    const size_t a = std::min(mAnchor, mCaret), b = std::max(mAnchor, mCaret);
    std::string add = Clean(raw);
    mText.erase(a, b - a);
    const size_t limit = mOwner ? static_cast<size_t>(std::max(0, mOwner->GetTextEntryLength())) : 255;
    const size_t room = limit > CodePoints(mText) ? limit - CodePoints(mText) : 0;
    size_t take = 0, points = 0;
    while (take < add.size()) {
      // Finds the end of the next whole character, so the limit cannot cut one in half.
      const size_t next = take + 1 + [&] {
        size_t k = 0;
        while (take + 1 + k < add.size() && IsContinuation(static_cast<unsigned char>(add[take + 1 + k]))) ++k;
        return k;
      }();
      if (points + 1 > room) break;
      ++points;
      take = next;
    }
    mText.insert(a, add, 0, take);
    mCaret = mAnchor = a + take;
  }
  void Commit(IGraphics& g) {
    // Taking the overlay out of g gives this method ownership, which keeps the object alive while
    // the owner is called and destroys it on return. A null result means g no longer held it.
    std::unique_ptr<Overlay> keep = g.TakeOverlay(this);
    if (!keep || !mOwner) return;
    IControl* owner = mOwner;
    const int param = owner->GetParamIdx();
    IPlugVST3* delegate = g.GetDelegate();
    // The text is read as a parameter value when the entry was opened for the owner's own
    // parameter; otherwise the owner receives it raw.
    if (mValIdx >= 0 && mValIdx == param && delegate && owner->GetParam()) {
      const IParam* p = owner->GetParam();
      double value = 0.0;
      bool ok = p->MapDisplayText(mText, value);
      if (!ok) {
        char* end = nullptr;
        // Falls back to a leading number, so "12 dB" can still give 12.
        value = std::strtod(mText.c_str(), &end);
        ok = end != mText.c_str();
      }
      if (ok) {
        // Begin and End bracket the change so the host sees it as one edit.
        delegate->BeginInformHostOfParamChangeFromUI(param);
        owner->SetValue(p->ToNormalized(value));
        owner->SetDirty(true);
        delegate->EndInformHostOfParamChangeFromUI(param);
      } else {
        // Text that cannot be read leaves the value unchanged.
        owner->SetDirty(false);
      }
      return;
    }
    owner->OnTextEntryCompletion(mText.c_str(), mValIdx);
  }
  void Cancel(IGraphics& g) {
    std::unique_ptr<Overlay> keep = g.TakeOverlay(this);
    if (keep && mOwner) mOwner->SetDirty(false);
  }

  IControl* mOwner;
  IText mStyle;
  IRECT mBounds;
  std::string mText;
  int mValIdx;
  size_t mCaret = 0;
  size_t mAnchor = 0;
};

}  // namespace

std::unique_ptr<Overlay> MakeTextEntryOverlay(IControl& owner, const IText& text, const IRECT& bounds,
                                              const char* str, int valIdx) {
  return std::make_unique<TextEntryOverlay>(owner, text, bounds, str, valIdx);
}

}  // namespace iplug
