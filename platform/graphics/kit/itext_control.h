#pragma once
// ITextControl: a line of text with an optional background; SetStr redraws
// only when the text changes. A text wider than the control ends in "…" on
// a whole character rather than running out of it.

#include <functional>
#include <string>
#include <utility>

#include "platform/graphics/igraphics.h"
#include "platform/graphics/text_ellipsis.h"

namespace iplug {

class ITextControl : public IControl {
 public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = {}, const IColor& bg = {0, 0, 0, 0})
      : IControl(bounds), mStr(str ? str : ""), mBGColor(bg) {
    mText = text;
    mIgnoreMouse = true;
  }
  // Given a getter instead of a text, the control asks it on every frame (in
  // IsDirty), as bound controls do.
  ITextControl(const IRECT& bounds, std::function<std::string()> getter, const IText& text)
      : ITextControl(bounds, "", text) {
    mGetter = std::move(getter);
    if (mGetter) mStr = mGetter();
  }
  bool IsDirty() override {
    if (mGetter) SetStr(mGetter().c_str());
    return IControl::IsDirty();
  }
  void Draw(IGraphics& g) override {
    if (mBGColor.A > 0) g.FillRect(mBGColor, mRECT, &mBlend);
    g.DrawText(mText, mEllipsis.Fit(g, mText, mStr, mRECT.W()).c_str(), mRECT, &mBlend);
  }
  virtual void SetStr(const char* str) {
    const std::string s = str ? str : "";
    if (s != mStr) {
      mStr = s;
      SetDirty(false);
    }
  }
  const char* GetStr() const { return mStr.c_str(); }

 protected:
  std::function<std::string()> mGetter;
  std::string mStr;
  IColor mBGColor;
  TextEllipsis mEllipsis;
};

}  // namespace iplug
