#pragma once
// srt:// addresses: the parser that reads a typed or pasted address, the
// percent-encoding it and the builders use, and the builders of the addresses
// this computer offers for copying when it listens.
//
// Pure text functions: no platform, no allocation beyond their results, safe
// on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace osmivane::srt {

// A parsed srt:// address. "Present" and "empty" differ: "streamid=" with
// nothing after it makes the stream id present and empty.
struct SrtUrl {
  std::string host;                   // always there, possibly empty
  std::optional<int32_t> port;        // 1..65535 when present
  std::optional<int32_t> latency;     // milliseconds, 0 or more when present
  std::optional<std::string> streamId;
  std::optional<std::string> passphrase;
};

// Reads a host, an optional port and, after an "srt://" scheme in any letter
// case, the query keys "streamid", "passphrase" and "latency" (in any case;
// a latency above 8000 is microseconds). Never fails: a text that is no
// srt:// address gives a host and nothing else.
//
// A host, stream id or passphrase that holds a NUL or another control byte
// once decoded is refused, so that "evil%00.good" can never reach name
// resolution as "evil": such a host reads as empty (nothing to call), such a
// stream id or passphrase as absent.
SrtUrl ParseSrtUrl(std::string_view text);

// "%" and two hexadecimal digits become the byte they spell; everything else,
// "+" and an incomplete or non-hexadecimal escape included, stays.
std::string PercentDecode(std::string_view text);

// Keeps ASCII letters, digits and "-._~"; every other byte becomes "%XX" in
// upper-case hexadecimal.
std::string PercentEncode(std::string_view text);

// "srt://" + host + ":" + port. The host is written as given (no brackets).
std::string MakeSrtAddress(std::string_view host, int32_t port);

// A query value as the peers people call from read it: ffmpeg and
// srt-live-transmit take query values literally (no percent decoding), so
// every byte is written as it is except those that would end or split the
// query or that ParseSrtUrl refuses: "&", "%" and control bytes become "%XX".
std::string EncodeQueryValue(std::string_view text);

// The address the other side pastes to call this listener:
// MakeSrtAddress + "?mode=caller", then "&streamid=" and "&passphrase=" with
// EncodeQueryValue of their values when they are not empty; spaces at the very
// end are escaped too, since a pasted address is trimmed. ffmpeg and
// srt-live-transmit read back the same bytes unless a value holds "&", "%" or
// a control byte; ParseSrtUrl always does.
std::string MakeSrtCallerUrl(std::string_view host, int32_t port, std::string_view streamId,
                             std::string_view passphrase);

}  // namespace osmivane::srt
