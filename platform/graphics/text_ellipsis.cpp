#include "platform/graphics/text_ellipsis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace iplug {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr size_t kHeadBytes = 4096;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where each character but the first starts: the lengths of the prefixes
// that end on a whole character, shortest first, not counting 0 and the
// whole text.
std::vector<size_t> CharacterCuts(const std::string& text) {
  std::vector<size_t> cuts;
  for (size_t i = 1; i < text.size(); ++i) {
    if (!IsContinuation(text[i])) cuts.push_back(i);
  }
  return cuts;
}

}  // namespace

float TextEllipsis::Measure(IGraphics& g, const IText& style, const std::string& text) {
  ++mMeasurements;
  IRECT box;
  return g.MeasureText(style, text.c_str(), box);
}

// The longest whole-character prefix that fits with "…" after it. Prefixes
// only grow wider, so it is found by doubling the number of characters from
// the start until one does not fit, then bisecting between: a text of 100 kB
// costs about twice the log of what fits in measurements, each no longer
// than twice what fits, not one measurement of the whole per character.
const std::string& TextEllipsis::Fit(IGraphics& g, const IText& style, const std::string& text, float width) {
  const float scale = g.GetTotalScale();
  if (text == mSource && std::fabs(width - mWidth) < 0.5f && scale == mScale && style.mFont == mFont &&
      style.mSize == mSize) {
    return mResult;
  }
  mSource = text;
  mWidth = width;
  mScale = scale;
  mFont = style.mFont;
  mSize = style.mSize;
  const std::vector<size_t> cuts = CharacterCuts(text);
  // A long text whose first few thousand bytes are already too wide is not
  // measured whole.
  const auto head = std::lower_bound(cuts.begin(), cuts.end(), kHeadBytes);
  const bool headTooWide = head != cuts.end() && width < Measure(g, style, text.substr(0, *head));
  if (!headTooWide && width >= Measure(g, style, text)) {
    mResult = text;
    return mResult;
  }
  const auto fits = [&](size_t k) { return width >= Measure(g, style, text.substr(0, cuts[k]) + kEllipsis); };
  // The answer is cuts[lo - 1] (none while lo is 0): every cut below lo
  // fits, none from hi on.
  size_t lo = 0, hi = cuts.size();
  for (size_t step = 1; lo < hi; step *= 2) {
    const size_t k = std::min(hi, lo + step) - 1;
    if (!fits(k)) {
      hi = k;
      break;
    }
    lo = k + 1;
  }
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (fits(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  mResult = lo == 0 ? std::string(kEllipsis) : text.substr(0, cuts[lo - 1]) + kEllipsis;
  return mResult;
}

}  // namespace iplug
