// libFuzzer target: any text through ParseSrtUrl, checking what the rest of
// the program relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "transport/srt/srt_url.h"

namespace {

bool HasControlByte(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace osmivane::srt;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SrtUrl url = ParseSrtUrl(text);
  Check(!HasControlByte(url.host));
  Check(!url.port || (*url.port >= 1 && *url.port <= 65535));
  Check(!url.latency || (*url.latency >= 0 && *url.latency <= 1000000));
  Check(!url.streamId || !HasControlByte(*url.streamId));
  Check(!url.passphrase || !HasControlByte(*url.passphrase));

  Check(PercentDecode(PercentEncode(text)) == text);

  // What the listener offers for copying comes back as it was made.
  const std::string streamId = url.streamId.value_or("");
  const std::string passphrase = url.passphrase.value_or("");
  const SrtUrl again = ParseSrtUrl(MakeSrtCallerUrl("192.0.2.1", 9000, streamId, passphrase));
  Check(again.host == "192.0.2.1" && again.port == 9000);
  Check(again.streamId.value_or("") == streamId && again.passphrase.value_or("") == passphrase);
  return 0;
}
