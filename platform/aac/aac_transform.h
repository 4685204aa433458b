#pragma once
// What the AAC encode and decode transforms have in common: their result codes,
// the reasons an Open can fail, and the seam with which tests force the
// failures that cannot happen on a working machine.
//
// The transforms are the platform's AAC-LC codec behind two small classes that
// behave like a streaming transform: ProcessInput feeds it, ProcessOutput is
// called until it answers kAacNeedMoreInput. Each object is made, used and
// destroyed on one thread; objects on different threads are independent.

namespace osmivane::platform {

// Results of ProcessInput / ProcessOutput. Negative values are failures.
enum AacResult : int {
  kAacOk = 0,
  kAacNeedMoreInput = -1,  // nothing more until more input arrives
  kAacRefused = -2,        // the codec refused this input (e.g. corrupt unit)
  kAacInvalidInput = -3,   // empty or absent input, never passed to the codec
  kAacFailed = -4,         // an allocation or another codec call failed
};

// Forces one failure of Open, for tests of the failure texts.
enum class AacFault {
  kNone,
  kStartup,      // the codec library cannot start (allocation failure)
  kUnavailable,  // the library has no AAC codec
  kRefused,      // the codec refuses the configuration
};

// Silences the codec library's own logging (it writes to stderr, process-wide).
// Called by every Open; safe from any thread, does its work once.
void SilenceCodecLogging();

}  // namespace osmivane::platform
