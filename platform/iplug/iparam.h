#pragma once
// iplug::IParam: one host-automatable parameter. Its value is an atomic double
// that the audio thread, the UI thread and the host's threads read without a
// lock; writes come from the host (automation, state) or the editor.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace iplug {

class IParam {
 public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  // How the normalised range 0..1 maps onto the plain range.
  struct Shape {
    virtual ~Shape() = default;
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };
  struct ShapeLinear : Shape {
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };
  // value = min * (max / min) ^ normalized; needs min > 0.
  struct ShapeExp : Shape {
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  // Writes the display text of a plain value.
  using DisplayFunc = std::function<void(double value, std::string& display)>;

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitBool(const char* name, bool defaultValue, const char* label = "",
                const char* offText = "off", const char* onText = "on");
  void InitEnum(const char* name, int defaultValue, std::vector<std::string> items, const char* label = "");
  void InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label = "");
  void InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                  const char* label = "", const Shape& shape = ShapeLinear());

  void SetDisplayFunc(DisplayFunc func) { mDisplayFunc = std::move(func); }

  // ---- values (any thread)
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }
  void Set(double value) { mValue.store(Constrain(value), std::memory_order_relaxed); }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  void SetToDefault() { Set(mDefault); }

  double ToNormalized(double value) const;
  double FromNormalized(double normalized) const;
  // Clamps to the range; integers, enumerations and booleans are rounded to a whole step.
  double Constrain(double value) const;

  // ---- description
  EParamType Type() const { return mType; }
  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  // Discrete steps across the range for the host: 0 for continuous doubles.
  int GetStepCount() const;
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const char* GetDisplayText(int index) const { return mDisplayTexts[static_cast<size_t>(index)].c_str(); }

  // Display text of a plain value (or of a normalised one), through the display
  // function when there is one, else the item texts or the default format.
  std::string GetDisplay(double value, bool normalized = false) const;
  std::string GetDisplay() const { return GetDisplay(Value()); }
  // Plain value for a text the host or a script typed: an item text, "off"/"on",
  // or a number. False when the text means nothing for this parameter.
  bool MapDisplayText(const std::string& text, double& value) const;

 private:
  void InitCommon(EParamType type, const char* name, double defaultValue, double minValue,
                  double maxValue, double step, const char* label);

  EParamType mType = kTypeNone;
  std::string mName;
  std::string mLabel;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  const Shape* mShape = &kLinear;
  std::vector<std::string> mDisplayTexts;
  DisplayFunc mDisplayFunc;
  std::atomic<double> mValue{0.0};

  static const ShapeLinear kLinear;
  static const ShapeExp kExp;
};

}  // namespace iplug
