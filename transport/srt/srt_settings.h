#pragma once
// SrtSettings: the one record that configures both SRT transports, and the
// routine that turns it into libsrt socket options.
//
// The record is a plain value: each transport keeps its own copy under its own
// mutex; it has no lock of its own.

#include <srt/srt.h>

#include <cstdint>
#include <functional>
#include <string>

struct sockaddr;

namespace osmivane::srt {

// Caller calls host:port; listener listens on every local IPv4 address at the
// port and accepts one peer at a time.
enum SrtConnectMode : int32_t { kSrtCaller = 0, kSrtListener = 1 };

// Codec of the sent stream (sending side only): AAC-LC in ADTS, or SMPTE 302M
// 24-bit 48 kHz PCM.
enum SrtCodec : int32_t { kSrtAac = 0, kSrtPcm = 1 };

struct SrtSettings {
  SrtConnectMode mode = kSrtCaller;
  SrtCodec codec = kSrtAac;
  std::string host;        // caller only: a name or a numeric IPv4/IPv6 address
  int32_t port = 9000;     // UDP port to call or to listen on
  int32_t latency = 200;   // milliseconds
  std::string streamId;    // sent by a caller; required by a listener when set
  std::string passphrase;  // empty: no encryption
  int32_t kbps = 0;        // AAC bitrate; 0 = automatic (sending side only)
  std::string name = "Osmivane";  // service name written into the stream

  // Everything but the name: a changed service name alone never restarts a
  // connection.
  bool EqualsIgnoringName(const SrtSettings& other) const;
};

// Connection time-out that every SRT socket of the program gets.
inline constexpr int32_t kSrtConnectTimeoutMs = 3000;

// Sets the program's options on a socket from srt_create_socket, before
// srt_connect or srt_bind. `keyLength` 16 (AES-128) on the sending side; 0 on
// the receiving side leaves the key length to the peer. A listener never sets
// the stream id on the socket: its accept hook checks it. False as soon as one
// option is refused; srt_getlasterror_str then says why.
bool ApplySrtSocketOptions(SRTSOCKET socket, const SrtSettings& settings, int32_t keyLength);

// The same with the option setter handed in (srt_setsockflag's shape), so the
// exact calls can be watched.
using SrtSetSockFlag = std::function<int(SRTSOCKET, SRT_SOCKOPT, const void*, int)>;
bool ApplySrtSocketOptions(SRTSOCKET socket, const SrtSettings& settings, int32_t keyLength,
                           const SrtSetSockFlag& setFlag);

// "address:port" of a peer as srt_accept filled it in; an IPv6 peer has no
// brackets. Any family but IPv4 and IPv6 gives ":0". `address` may be null.
std::string FormatPeerAddress(const sockaddr* address);

}  // namespace osmivane::srt
