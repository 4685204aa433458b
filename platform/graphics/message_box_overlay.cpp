// The message box drawn in the window: the editor dims, a card in the middle
// shows the title, the text (wrapped at spaces) and its buttons. Enter
// answers OK or Yes, Escape OK or No.

#include <algorithm>
#include <vector>

#include "platform/graphics/overlay.h"

namespace iplug {

namespace {

constexpr float kCardWidth = 400.0f;
constexpr float kButtonWidth = 84.0f;
constexpr float kButtonHeight = 26.0f;
constexpr float kLineHeight = 18.0f;

// The layout is worked out once in the constructor and only read afterwards. The answer goes into
// the shared mState, which can outlive the box, so whoever opened it can read the result after the
// box is gone.
class MessageBoxOverlay final : public Overlay {
 public:
  MessageBoxOverlay(IGraphics& g, std::string text, std::string title, EMsgBoxType type,
                    std::shared_ptr<MessageBoxState> state)
      : Overlay(kBox), mTitle(std::move(title)), mType(type), mState(std::move(state)),
        mTitleStyle(15.0f, {255, 250, 250, 250}, "RobotoCondensed-Bold", EAlign::Near),
        mTextStyle(13.0f, {255, 220, 220, 220}, "Roboto-Regular", EAlign::Near),
        mButtonStyle(13.0f, {255, 250, 250, 250}) {
    // Wrap measures with mTextStyle, which the initializer list has set by now. The 40 taken off
    // are the 20 units Draw leaves on each side of the text.
    mLines = Wrap(g, text, kCardWidth - 40.0f);
    const IRECT w = g.GetBounds();
    // The card grows with the text: two lines give 60 + 36 + 26 + 24 = 146.
    const float height = 60.0f + kLineHeight * static_cast<float>(mLines.size()) + kButtonHeight + 24.0f;
    const float left = w.MW() - 0.5f * kCardWidth;
    // A card taller than the window starts at the window's top, so the title stays in view.
    const float top = std::max(w.T, w.MH() - 0.5f * height);
    mWindow = w;
    mCard = {left, top, left + kCardWidth, top + height};
    const float by = mCard.B - 18.0f - kButtonHeight;
    // Button 0 is the rightmost one, OK or Yes. Label, Result and the lighter fill in Draw depend
    // on this order.
    mButtons.push_back({mCard.R - 20.0f - kButtonWidth, by, mCard.R - 20.0f, by + kButtonHeight});
    if (type == kMB_YESNO) {
      mButtons.push_back({mButtons[0].L - 10.0f - kButtonWidth, by, mButtons[0].L - 10.0f, by + kButtonHeight});
    }
  }

  // Covers the whole window and not just the card, because Draw dims all of it.
  IRECT Bounds() const override { return mWindow; }

  void Draw(IGraphics& g) override {
    g.FillRect({150, 0, 0, 0}, mWindow);
    g.FillRoundRect({255, 30, 30, 30}, mCard, 6.0f);
    g.DrawRoundRect({255, 70, 70, 70}, mCard, 6.0f);
    g.DrawText(mTitleStyle, mTitle.c_str(), {mCard.L + 20.0f, mCard.T + 14.0f, mCard.R - 20.0f, mCard.T + 40.0f});
    float y = mCard.T + 46.0f;
    for (const std::string& line : mLines) {
      g.DrawText(mTextStyle, line.c_str(), {mCard.L + 20.0f, y, mCard.R - 20.0f, y + kLineHeight});
      y += kLineHeight;
    }
    for (size_t i = 0; i < mButtons.size(); ++i) {
      const bool primary = i == 0;
      g.FillRoundRect(primary ? IColor{255, 70, 70, 70} : IColor{255, 45, 45, 45}, mButtons[i], 4.0f);
      g.DrawText(mButtonStyle, Label(i), mButtons[i]);
    }
  }

  void OnMouseDown(IGraphics& g, float x, float y, const IMouseMod&) override {
    for (size_t i = 0; i < mButtons.size(); ++i) {
      if (mButtons[i].Contains(x, y)) Answer(g, Result(i));
    }
  }

  // Keys without a meaning here also return true, so the box reports them as handled.
  bool OnKey(IGraphics& g, IGraphics::Key key, const std::string&, const IMouseMod&) override {
    if (key == IGraphics::Key::Enter) Answer(g, mType == kMB_YESNO ? kYES : kOK);
    if (key == IGraphics::Key::Escape) Answer(g, mType == kMB_YESNO ? kNO : kOK);
    return true;
  }

  // The result is left alone, so an unanswered box still reads kNoResult once open turns false.
  void Abandon() override { mState->open = false; }

  void Answer(IGraphics& g, EMsgBoxResult result) {
    // Taking the overlay passes its ownership to keep, which holds this object alive while the
    // answer is stored. A null means the box was already taken, and the earlier answer stands.
    std::unique_ptr<Overlay> keep = g.TakeOverlay(this);
    if (!keep) return;
    mState->result = result;
    mState->open = false;
  }

  EMsgBoxType Type() const { return mType; }

 private:
  const char* Label(size_t i) const { return mType == kMB_YESNO ? (i == 0 ? "Yes" : "No") : "OK"; }
  EMsgBoxResult Result(size_t i) const { return mType == kMB_YESNO ? (i == 0 ? kYES : kNO) : kOK; }

  // Greedy wrapping: a word joins the line while the measured result fits. If everything fits,
  // "one two\nthree" gives "one two" and "three"; if only one word fits at a time, it gives three
  // lines.
  std::vector<std::string> Wrap(IGraphics& g, const std::string& text, float width) const {
    std::vector<std::string> lines;
    std::string line;
    size_t pos = 0;
    // The position may equal the size, where substr still returns an empty word; this ends the
    // text cleanly after a trailing separator.
    while (pos <= text.size()) {
      size_t end = text.find_first_of(" \n", pos);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(pos, end - pos);
      const std::string candidate = line.empty() ? word : line + " " + word;
      IRECT box;
      // The check for an empty line gives a word wider than the card a line of its own, unbroken,
      // and avoids pushing an empty line before it.
      if (!line.empty() && g.MeasureText(mTextStyle, candidate.c_str(), box) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      // A line break pushes even an empty line, so two in a row leave a blank line on the card.
      if (end < text.size() && text[end] == '\n') {
        lines.push_back(line);
        line.clear();
      }
      pos = end + 1;
    }
    // Empty text gives no lines, and a final line break adds no blank one.
    if (!line.empty()) lines.push_back(line);
    return lines;
  }

  std::string mTitle;
  EMsgBoxType mType;
  std::shared_ptr<MessageBoxState> mState;
  IText mTitleStyle;
  IText mTextStyle;
  IText mButtonStyle;
  std::vector<std::string> mLines;
  IRECT mWindow;
  IRECT mCard;
  std::vector<IRECT> mButtons;
};

}  // namespace

std::unique_ptr<Overlay> MakeMessageBoxOverlay(IGraphics& g, std::string text, std::string title, EMsgBoxType type,
                                               std::shared_ptr<MessageBoxState> state) {
  return std::make_unique<MessageBoxOverlay>(g, std::move(text), std::move(title), type, std::move(state));
}

// The cast is unchecked: box must be one made by MakeMessageBoxOverlay.
void AnswerMessageBoxOverlay(IGraphics& g, Overlay& box, EMsgBoxResult result) {
  static_cast<MessageBoxOverlay&>(box).Answer(g, result);
}

}  // namespace iplug
