/*
 * Converts a parameter between plain values, the host's 0..1 range and display text. An Init
 * method first sets the type, range, step and shape and stores the default. After that, Set and
 * both normalised conversions go through Constrain, which keeps results inside the range and on
 * whole steps for the non-double types.
 */
#include "platform/iplug/iparam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace iplug {

const IParam::ShapeLinear IParam::kLinear;
const IParam::ShapeExp IParam::kExp;

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& p) const {
  return p.mMin + normalized * (p.mMax - p.mMin);
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& p) const {
  return (value - p.mMin) / (p.mMax - p.mMin);
}

// Equal moves of normalized multiply the value by equal ratios: with 20..20000, 0.5 gives 20 *
// 1000^0.5, about 632.
double IParam::ShapeExp::NormalizedToValue(double normalized, const IParam& p) const {
  return p.mMin * std::pow(p.mMax / p.mMin, normalized);
}

double IParam::ShapeExp::ValueToNormalized(double value, const IParam& p) const {
  return std::log(value / p.mMin) / std::log(p.mMax / p.mMin);
}

void IParam::InitCommon(EParamType type, const char* name, double defaultValue, double minValue,
                        double maxValue, double step, const char* label) {
  mType = type;
  mName = name;
  mLabel = label ? label : "";
  mMin = minValue;
  mMax = maxValue;
  mStep = step;
  mDefault = defaultValue;
  mDisplayPrecision = 0;
  // Counts the decimals the step needs, at most 6: 0.25 becomes 2.5, then 25, so the precision is
  // 2. The tolerance absorbs floating-point error in the products.
  for (double s = step; mDisplayPrecision < 6 && std::fabs(s - std::round(s)) > 1e-9; s *= 10.0) {
    ++mDisplayPrecision;
  }
  // Comes last, since Constrain reads the type, range, step and default set above.
  mValue.store(Constrain(defaultValue), std::memory_order_relaxed);
}

void IParam::InitBool(const char* name, bool defaultValue, const char* label, const char* offText,
                      const char* onText) {
  mDisplayTexts = {offText, onText};
  mShape = &kLinear;
  InitCommon(kTypeBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label);
}

void IParam::InitEnum(const char* name, int defaultValue, std::vector<std::string> items, const char* label) {
  mDisplayTexts = std::move(items);
  mShape = &kLinear;
  const double last = mDisplayTexts.empty() ? 0.0 : static_cast<double>(mDisplayTexts.size() - 1);
  InitCommon(kTypeEnum, name, defaultValue, 0.0, last, 1.0, label);
}

void IParam::InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label) {
  mDisplayTexts.clear();
  mShape = &kLinear;
  InitCommon(kTypeInt, name, defaultValue, minValue, maxValue, 1.0, label);
}

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                        const char* label, const Shape& shape) {
  mDisplayTexts.clear();
  // Points at a static shape instead of keeping the argument's address, because the default
  // argument is a temporary that is gone after the call. A shape not derived from ShapeExp counts
  // as linear.
  mShape = dynamic_cast<const ShapeExp*>(&shape) ? static_cast<const Shape*>(&kExp) : &kLinear;
  InitCommon(kTypeDouble, name, defaultValue, minValue, maxValue, step, label);
}

double IParam::Constrain(double value) const {
  // NaN would pass through clamp unchanged, so it is replaced first.
  if (std::isnan(value)) value = mDefault;
  // Steps are counted from mMin: 3.6 in 1..8 with step 1 rounds 2.6 to 3 and gives 4.
  if (mType != kTypeDouble) value = std::round((value - mMin) / mStep) * mStep + mMin;
  return std::clamp(value, mMin, mMax);
}

double IParam::ToNormalized(double value) const {
  // The outer clamp removes any tiny overshoot from the shape's floating-point arithmetic.
  return std::clamp(mShape->ValueToNormalized(Constrain(value), *this), 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const {
  if (std::isnan(normalized)) return mDefault;
  return Constrain(mShape->NormalizedToValue(std::clamp(normalized, 0.0, 1.0), *this));
}

int IParam::GetStepCount() const {
  if (mType == kTypeDouble) return 0;
  return static_cast<int>(std::lround((mMax - mMin) / mStep));
}

std::string IParam::GetDisplay(double value, bool normalized) const {
  const double plain = normalized ? FromNormalized(value) : Constrain(value);
  std::string text;
  if (mDisplayFunc) {
    mDisplayFunc(plain, text);
    return text;
  }
  if (!mDisplayTexts.empty()) {
    // Items are found by their distance from mMin, the reverse of the mapping in MapDisplayText.
    const long index = std::lround(plain - mMin);
    if (index >= 0 && index < static_cast<long>(mDisplayTexts.size())) return mDisplayTexts[static_cast<size_t>(index)];
  }
  char buffer[64];
  if (mType == kTypeDouble) {
    std::snprintf(buffer, sizeof buffer, "%.*f", mDisplayPrecision, plain);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(plain));
  }
  return buffer;
}

bool IParam::MapDisplayText(const std::string& text, double& value) const {
  for (size_t i = 0; i < mDisplayTexts.size(); ++i) {
    if (mDisplayTexts[i] == text) {
      value = mMin + static_cast<double>(i);
      return true;
    }
  }
  if (text.empty()) return false;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12 dB" reads as 12. Text with no
  // leading number, infinity and NaN fail and leave value untouched.
  if (end == text.c_str() || !std::isfinite(number)) return false;
  value = Constrain(number);
  return true;
}

}  // namespace iplug
