/*
 * Puts one settings record onto an SRT socket, compares two records, and writes a peer's address
 * as text. The three-argument ApplySrtSocketOptions wraps srt_setsockflag in a function object and
 * hands it to the four-argument overload, which sends the options through an OptionWriter. The
 * first refusal ends the run, and the options set before it stay on the socket.
 */
#include "transport/srt/srt_settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace osmivane::srt {

// The fields are compared by hand, so a field added to SrtSettings goes unnoticed here until it
// joins this list.
bool SrtSettings::EqualsIgnoringName(const SrtSettings& other) const {
  return mode == other.mode && codec == other.codec && host == other.host &&
         port == other.port && latency == other.latency && streamId == other.streamId &&
         passphrase == other.passphrase && kbps == other.kbps;
}

namespace {

// One socket's option calls; each returns false when the library refused.
class OptionWriter {
 public:
  OptionWriter(SRTSOCKET socket, const SrtSetSockFlag& setFlag) : mSocket(socket), mSetFlag(setFlag) {}

  // The length passed on has to match the value's type: 1 byte for a bool, 4 for the int32_t
  // below.
  bool Bool(SRT_SOCKOPT option, bool value) const { return Raw(option, &value, 1); }
  bool Int(SRT_SOCKOPT option, int32_t value) const { return Raw(option, &value, 4); }
  bool Text(SRT_SOCKOPT option, const std::string& value) const {
    return Raw(option, value.data(), static_cast<int>(value.size()));
  }

 private:
  bool Raw(SRT_SOCKOPT option, const void* value, int length) const {
    return mSetFlag(mSocket, option, value, length) == 0;
  }

  SRTSOCKET mSocket;
  // Held by reference, so the function object has to outlive the writer.
  const SrtSetSockFlag& mSetFlag;
};

}  // namespace

bool ApplySrtSocketOptions(SRTSOCKET socket, const SrtSettings& settings, int32_t keyLength,
                           const SrtSetSockFlag& setFlag) {
  const OptionWriter set(socket, setFlag);
  if (!set.Bool(SRTO_SNDSYN, false)) return false;
  if (!set.Bool(SRTO_RCVSYN, false)) return false;
  if (!set.Int(SRTO_LATENCY, settings.latency)) return false;
  if (!set.Int(SRTO_CONNTIMEO, kSrtConnectTimeoutMs)) return false;
  if (!settings.passphrase.empty()) {
    if (!set.Text(SRTO_PASSPHRASE, settings.passphrase)) return false;
    // The key length belongs to encryption, so it is set only beside a passphrase.
    if (keyLength > 0 && !set.Int(SRTO_PBKEYLEN, keyLength)) return false;
  }
  if (settings.mode == kSrtCaller && !settings.streamId.empty()) {
    if (!set.Text(SRTO_STREAMID, settings.streamId)) return false;
  }
  return true;
}

bool ApplySrtSocketOptions(SRTSOCKET socket, const SrtSettings& settings, int32_t keyLength) {
  static const SrtSetSockFlag kLibrary = [](SRTSOCKET s, SRT_SOCKOPT o, const void* v, int n) {
    return srt_setsockflag(s, o, v, n);
  };
  return ApplySrtSocketOptions(socket, settings, keyLength, kLibrary);
}

std::string FormatPeerAddress(const sockaddr* address) {
  // The longest IPv6 text takes 46 bytes with its NUL, so both families fit.
  char text[65] = {};
  int port = 0;
  if (address != nullptr && address->sa_family == AF_INET) {
    sockaddr_in v4;
    // Copying avoids reading the caller's storage through a pointer to another struct type.
    std::memcpy(&v4, address, sizeof v4);
    if (inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) == nullptr) text[0] = '\0';
    // The port is stored in network byte order: bytes 0x23 0x28 give 9000.
    port = ntohs(v4.sin_port);
  } else if (address != nullptr && address->sa_family == AF_INET6) {
    sockaddr_in6 v6;
    std::memcpy(&v6, address, sizeof v6);
    if (inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) == nullptr) text[0] = '\0';
    port = ntohs(v6.sin6_port);
  }
  return std::string(text) + ":" + std::to_string(port);
}

}  // namespace osmivane::srt
