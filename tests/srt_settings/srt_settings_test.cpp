/*
 * Pins the defaults, comparison and copying of SrtSettings, the order in which
 * ApplySrtSocketOptions sets libsrt options, and the text form of peer addresses. The order tests
 * need no socket: a Recorder supplies the setter function, logs each call and can refuse one by
 * its index, so whole call lists are compared. The LibrarySocket tests then apply settings to real
 * libsrt sockets and read the options back, with an SrtStartupGuard alive around them.
 */
#include "transport/srt/srt_settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transport/srt/srt_startup_guard.h"

namespace osmivane::srt {
namespace {

// Starts from the defaults, so the result differs from a default object only in what the function
// changes. The plain function pointer accepts lambdas without captures.
SrtSettings Changed(void (*change)(SrtSettings&)) {
  SrtSettings s;
  change(s);
  return s;
}

TEST(SrtSettings, DefaultsAreThoseTheTransportsStartFrom) {
  const SrtSettings s;
  EXPECT_EQ(s.mode, kSrtCaller);
  EXPECT_EQ(s.codec, kSrtAac);
  EXPECT_EQ(s.host, "");
  EXPECT_EQ(s.port, 9000);
  EXPECT_EQ(s.latency, 200);
  EXPECT_EQ(s.streamId, "");
  EXPECT_EQ(s.passphrase, "");
  EXPECT_EQ(s.kbps, 0);
  EXPECT_EQ(s.name, "Osmivane");
}

TEST(SrtSettings, EqualsIgnoringNameComparesEveryFieldButTheName) {
  const SrtSettings base;
  EXPECT_TRUE(base.EqualsIgnoringName(Changed([](SrtSettings& s) { s.name = "Other service"; })));
#pragma GCC diagnostic push
// GCC 12 misreads libstdc++'s string code inlined here (a known false positive).
#pragma GCC diagnostic ignored "-Wrestrict"
  void (*const differences[])(SrtSettings&) = {
      [](SrtSettings& s) { s.mode = kSrtListener; },
      [](SrtSettings& s) { s.codec = kSrtPcm; },
      [](SrtSettings& s) { s.host = "h"; },
      [](SrtSettings& s) { s.port = 9001; },
      [](SrtSettings& s) { s.latency = 201; },
      [](SrtSettings& s) { s.streamId = "a"; },
      [](SrtSettings& s) { s.passphrase = "0123456789"; },
      [](SrtSettings& s) { s.kbps = 128; },
  };
#pragma GCC diagnostic pop
  // Each entry changes one field, so a field dropped from the comparison fails here. A field added
  // to SrtSettings is covered only once it has an entry of its own.
  for (auto* change : differences) EXPECT_FALSE(base.EqualsIgnoringName(Changed(change)));
  // Texts compare byte for byte, length first.
  SrtSettings withNul;
  // The explicit length 2 keeps the zero byte. Built from the literal alone, the string would end
  // at "a" and equal the other id.
  withNul.streamId = std::string("a\0", 2);
  EXPECT_FALSE(Changed([](SrtSettings& s) { s.streamId = "a"; }).EqualsIgnoringName(withNul));
}

TEST(SrtSettings, CopyAndSelfAssignmentKeepEveryField) {
  SrtSettings a;
  a.mode = kSrtListener;
  a.host = "studio";
  a.passphrase = "0123456789";
  a.name = "Desk";
  SrtSettings b;
  b = a;
  EXPECT_TRUE(b.EqualsIgnoringName(a));
  EXPECT_EQ(b.name, "Desk");
  // Through the reference, b is assigned to itself. A copy that cleared its texts before reading
  // the source would lose "studio" and "Desk" here.
  SrtSettings& alias = b;
  b = alias;
  EXPECT_EQ(b.host, "studio");
  EXPECT_EQ(b.name, "Desk");
}

// One srt_setsockflag call as the routine made it.
struct OptionCall {
  SRT_SOCKOPT option;
  int length;
  std::string value;  // the bytes; integers and booleans as their decimal value
  bool operator==(const OptionCall&) const = default;
};

// GoogleTest finds this by argument type and prints readable calls when two lists differ.
void PrintTo(const OptionCall& c, std::ostream* os) {
  *os << "{" << c.option << ", " << c.length << ", " << c.value << "}";
}

// Turns an option's raw bytes into comparable text. The two text options are bounded by length,
// not by a terminator; a length of 1 is read as a bool; the rest is read as a 32-bit integer, so
// an option of another width needs its own branch.
std::string Decode(SRT_SOCKOPT option, const void* value, int length) {
  if (option == SRTO_PASSPHRASE || option == SRTO_STREAMID) {
    return std::string(static_cast<const char*>(value), length);
  }
  if (length == 1) return std::to_string(*static_cast<const bool*>(value) ? 1 : 0);
  int32_t number = 0;
  std::memcpy(&number, value, sizeof number);
  return std::to_string(number);
}

struct Recorder {
  std::vector<OptionCall> calls;
  int refuseCall = -1;  // index of the call that fails, -1 none

  // The returned function captures this, so the Recorder must outlive its use.
  SrtSetSockFlag Setter() {
    return [this](SRTSOCKET, SRT_SOCKOPT option, const void* value, int length) {
      // Logged before the verdict, so the refused call is in the list too. With refuseCall 2, the
      // third call returns -1 and calls holds three entries; the default -1 matches no index.
      calls.push_back({option, length, Decode(option, value, length)});
      return static_cast<int>(calls.size()) - 1 == refuseCall ? -1 : 0;
    };
  }
};

// The calls expected for every kind of socket, in order. The 120 is the latency the table test
// sets, so a test with another latency cannot reuse this list.
const std::vector<OptionCall> kAlways = {
    {SRTO_SNDSYN, 1, "0"}, {SRTO_RCVSYN, 1, "0"}, {SRTO_LATENCY, 4, "120"}, {SRTO_CONNTIMEO, 4, "3000"}};

std::vector<OptionCall> AlwaysThen(std::vector<OptionCall> more) {
  std::vector<OptionCall> all = kAlways;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

TEST(ApplySrtSocketOptions, SetsTheOptionsInOrderForEachKindOfSocket) {
  struct Case {
    const char* what;
    SrtConnectMode mode;
    const char* streamId;
    const char* passphrase;
    // 0 leaves SRTO_PBKEYLEN unset. 16 sets it only together with a passphrase, as the first row
    // shows.
    int32_t keyLength;
    std::vector<OptionCall> expected;
  } cases[] = {
      {"plain caller: four options", kSrtCaller, "", "", 16, kAlways},
      {"caller with stream id", kSrtCaller, "feed", "", 0, AlwaysThen({{SRTO_STREAMID, 4, "feed"}})},
      {"listener never sets the stream id", kSrtListener, "feed", "", 16, kAlways},
      {"sender with passphrase", kSrtCaller, "", "0123456789", 16,
       AlwaysThen({{SRTO_PASSPHRASE, 10, "0123456789"}, {SRTO_PBKEYLEN, 4, "16"}})},
      {"receiver leaves the key length to the peer", kSrtListener, "", "0123456789", 0,
       AlwaysThen({{SRTO_PASSPHRASE, 10, "0123456789"}})},
      {"everything", kSrtCaller, "id", "abcdefghijk", 16,
       AlwaysThen({{SRTO_PASSPHRASE, 11, "abcdefghijk"}, {SRTO_PBKEYLEN, 4, "16"}, {SRTO_STREAMID, 2, "id"}})},
  };
  for (const Case& c : cases) {
    SrtSettings s;
    s.mode = c.mode;
    s.latency = 120;
    s.streamId = c.streamId;
    s.passphrase = c.passphrase;
    Recorder recorder;
    // The Recorder ignores the socket, so an invalid one will do and the library need not be
    // started.
    EXPECT_TRUE(ApplySrtSocketOptions(SRT_INVALID_SOCK, s, c.keyLength, recorder.Setter())) << c.what;
    EXPECT_EQ(recorder.calls, c.expected) << c.what;
  }
}

TEST(ApplySrtSocketOptions, TheFirstRefusedOptionEndsTheRoutineWithFalse) {
  SrtSettings s;
  s.passphrase = "0123456789";
  s.streamId = "feed";
  // Seven calls are possible here: the four constant ones, then passphrase, key length and stream
  // id, since the default mode is caller. Refusing index 4, the passphrase, must leave five logged
  // calls and nothing after them.
  for (int refused = 0; refused < 7; ++refused) {
    Recorder recorder;
    recorder.refuseCall = refused;
    EXPECT_FALSE(ApplySrtSocketOptions(SRT_INVALID_SOCK, s, 16, recorder.Setter()));
    EXPECT_EQ(recorder.calls.size(), static_cast<size_t>(refused + 1));
  }
}

class LibrarySocket : public testing::Test {
 protected:
  // As a fixture member it is built before the test body and destroyed after it, so the sockets
  // are closed while the library is still started.
  SrtStartupGuard guard;
};

TEST_F(LibrarySocket, TheLibraryTakesTheOptions) {
  const SRTSOCKET socket = srt_create_socket();
  ASSERT_NE(socket, SRT_INVALID_SOCK);
  SrtSettings s;
  s.latency = 350;
  s.streamId = "#!::r=live";
  s.passphrase = "0123456789abcdef";
  ASSERT_TRUE(ApplySrtSocketOptions(socket, s, 16)) << srt_getlasterror_str();
  int32_t latency = 0, keyLength = 0;
  int size = sizeof latency;
  ASSERT_EQ(srt_getsockflag(socket, SRTO_LATENCY, &latency, &size), 0);
  EXPECT_EQ(latency, 350);
  // srt_getsockflag takes the buffer size in and writes the value's length out through the same
  // variable, so it is set again before each call.
  size = sizeof keyLength;
  ASSERT_EQ(srt_getsockflag(socket, SRTO_PBKEYLEN, &keyLength, &size), 0);
  EXPECT_EQ(keyLength, 16);
  // Room for libsrt's longest stream id, 512 bytes, and a terminator.
  char streamId[513] = {};
  size = sizeof streamId;
  ASSERT_EQ(srt_getsockflag(socket, SRTO_STREAMID, streamId, &size), 0);
  EXPECT_EQ(std::string(streamId, size), "#!::r=live");
  srt_close(socket);
}

TEST_F(LibrarySocket, APassphraseTheLibraryRefusesGivesFalse) {
  const SRTSOCKET socket = srt_create_socket();
  ASSERT_NE(socket, SRT_INVALID_SOCK);
  SrtSettings s;
  // Five bytes, below the ten libsrt requires.
  s.passphrase = "short";
  EXPECT_FALSE(ApplySrtSocketOptions(socket, s, 16));
  srt_close(socket);
}

TEST(SrtStartupGuard, GuardsNestSoOneThreadEndingLeavesTheLibraryStarted) {
  SrtStartupGuard outer;
  { SrtStartupGuard inner; }
  const SRTSOCKET socket = srt_create_socket();
  EXPECT_NE(socket, SRT_INVALID_SOCK);
  srt_close(socket);
}

sockaddr_storage Ipv4(const char* text, uint16_t port) {
  sockaddr_storage storage{};
  auto* a = reinterpret_cast<sockaddr_in*>(&storage);
  a->sin_family = AF_INET;
  a->sin_port = htons(port);
  inet_pton(AF_INET, text, &a->sin_addr);
  return storage;
}

sockaddr_storage Ipv6(const char* text, uint16_t port) {
  sockaddr_storage storage{};
  auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
  a->sin6_family = AF_INET6;
  a->sin6_port = htons(port);
  inet_pton(AF_INET6, text, &a->sin6_addr);
  return storage;
}

// The pointer refers to the argument. For a temporary it is valid only until the end of the full
// expression, so use it within the call and don't store it.
const sockaddr* AsAddress(const sockaddr_storage& s) { return reinterpret_cast<const sockaddr*>(&s); }

TEST(FormatPeerAddress, WritesAddressColonPort) {
  EXPECT_EQ(FormatPeerAddress(AsAddress(Ipv4("192.168.1.7", 9000))), "192.168.1.7:9000");
  EXPECT_EQ(FormatPeerAddress(AsAddress(Ipv4("10.0.0.1", 65535))), "10.0.0.1:65535");
  // IPv6 addresses get no brackets, so the port is what follows the last colon: "fe80::1" with
  // port 4200 reads "fe80::1:4200".
  EXPECT_EQ(FormatPeerAddress(AsAddress(Ipv6("fe80::1", 4200))), "fe80::1:4200");
  EXPECT_EQ(FormatPeerAddress(AsAddress(Ipv6("2001:db8::a:b", 1))), "2001:db8::a:b:1");
  sockaddr_storage other{};
  // A family that is neither IPv4 nor IPv6 gives the same ":0" as a null pointer.
  other.ss_family = AF_UNIX;
  EXPECT_EQ(FormatPeerAddress(AsAddress(other)), ":0");
  EXPECT_EQ(FormatPeerAddress(nullptr), ":0");
}

}  // namespace
}  // namespace osmivane::srt
