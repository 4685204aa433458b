#pragma once
// OutputGuard: the last step of every audio block. It silences a block that
// holds a value no host should receive (NaN, an infinity, or a magnitude above
// the largest 32-bit float). On unless QUORVELLAN_OUTPUT_GUARD is exactly "off".

namespace osmivane {

struct OutputGuard {
  // The largest 32-bit float, as a double: a sample of exactly this magnitude
  // is kept.
  static constexpr double kLargestFloat = 3.4028234663852886e38;

  bool enabled = true;

  // Reads the environment once; any value but exactly "off" leaves it on.
  static OutputGuard FromEnvironment();
  static OutputGuard FromSetting(const char* value);

  // True when some sample of the n frames of the outputs is NaN or larger in
  // magnitude than kLargestFloat. Audio thread; never allocates.
  static bool HoldsBadSample(const double* const* outputs, int nOut, int n);
  // Zeroes the n frames of every output.
  static void Replace(double* const* outputs, int nOut, int n);
  // When enabled and the block holds a bad sample: Replace it and return
  // true (the caller restarts what produced it).
  bool Apply(double* const* outputs, int nOut, int n) const;
};

}  // namespace osmivane
