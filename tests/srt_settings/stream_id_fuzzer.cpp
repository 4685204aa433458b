// libFuzzer target for the stream-id check a listening transport runs on
// every caller (libsrt hands it the caller's text, up to 512 bytes, on one
// of its threads). The input splits at its first zero byte into the id the
// listener requires and the caller's; the rules must hold whatever they are.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transport/srt/listen_gate.h"

using namespace osmivane::srt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const size_t split = strnlen(text, size);
  ListenGate gate;
  gate.requiredStreamId.assign(text, split);
  // The caller's id as libsrt passes it: zero-terminated, or none at all.
  const bool none = split == size;
  const std::string caller = none ? std::string() : std::string(text + split + 1, size - split - 1).c_str();
  const char* sent = none ? nullptr : caller.c_str();

  const int verdict = AcceptSrtCaller(&gate, 0, 5, nullptr, sent);
  const bool wanted = gate.requiredStreamId.empty() || (sent != nullptr && caller == gate.requiredStreamId);
  if ((verdict == 0) != wanted || (verdict != 0 && verdict != -1)) std::abort();
  gate.busy.store(true);
  if (AcceptSrtCaller(&gate, 0, 5, nullptr, sent) != -1) std::abort();  // one peer at a time
  return 0;
}
