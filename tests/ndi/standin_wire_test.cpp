// The stand-in runtime's wire parser: what it accepts and what makes it drop
// a connection.
#include <gtest/gtest.h>

#include "platform/ndi/standin_registry.h"
#include "platform/ndi/standin_wire.h"
#include "platform/ndi/ndi_runtime_api.h"

namespace osmivane::ndi_standin {
namespace {

// A consistent stereo float header: 480 samples of 4 bytes give a stride of 1920, and 2 channels
// of that give 3840 data bytes. Tests change single fields of it, so the rest must stay
// acceptable.
AudioHeader Valid() {
  AudioHeader h;
  h.sampleRate = 48000;
  h.channels = 2;
  h.samples = 480;
  h.fourcc = kNdiFourccFltp;
  h.strideBytes = 1920;
  h.dataBytes = 3840;
  return h;
}

TEST(StandinWire, AudioHeaderRoundTrips) {
  AudioHeader h = Valid();
  // A negative timecode and a timestamp wider than 32 bits show that sign and full width survive
  // encoding.
  h.timecode = -5;
  h.timestamp = 1234567890123;
  h.metadataBytes = 7;
  auto bytes = EncodeAudioHeader(h);
  AudioHeader back;
  ASSERT_TRUE(ParseAudioHeader(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.timecode, -5);
  EXPECT_EQ(back.timestamp, 1234567890123);
  EXPECT_EQ(back.metadataBytes, 7u);
  EXPECT_EQ(back.dataBytes, 3840u);
}

TEST(StandinWire, MalformedAudioHeadersAreRefused) {
  struct Case {
    const char* what;
    void (*change)(AudioHeader&);
    bool accepted;
  };
  // Where a change would also upset dataBytes = channels x stride, the case usually adjusts
  // dataBytes too, so that only the named rule can decide. For example, stride 1916 comes with 2 x
  // 1916 = 3832 bytes and fails only because 480 samples need 1920. The same kind of short stride
  // passes under another fourcc, since the samples x 4 minimum applies to float data.
  const Case cases[] = {
      {"65 channels", [](AudioHeader& h) { h.channels = 65, h.dataBytes = 65 * 1920; }, false},
      {"64 channels", [](AudioHeader& h) { h.channels = 64, h.dataBytes = 64 * 1920; }, true},
      {"negative channels", [](AudioHeader& h) { h.channels = -1; }, false},
      {"too many samples", [](AudioHeader& h) { h.samples = kMaxSamples + 1; }, false},
      {"negative rate", [](AudioHeader& h) { h.sampleRate = -1; }, false},
      {"data not channels x stride", [](AudioHeader& h) { h.dataBytes = 3839; }, false},
      {"float stride below samples x 4", [](AudioHeader& h) { h.strideBytes = 1916, h.dataBytes = 3832; }, false},
      {"float frame without data", [](AudioHeader& h) { h.strideBytes = 0, h.dataBytes = 0; }, true},
      {"other format, small stride", [](AudioHeader& h) { h.fourcc = 1, h.strideBytes = 4, h.dataBytes = 8; }, true},
      {"empty frame", [](AudioHeader& h) { h.samples = 0, h.strideBytes = 0, h.dataBytes = 0; }, true},
      {"metadata too long", [](AudioHeader& h) { h.metadataBytes = kMaxMetadataBytes + 1; }, false},
  };
  for (const Case& c : cases) {
    // A fresh header for each case keeps changes from adding up.
    AudioHeader h = Valid();
    c.change(h);
    auto bytes = EncodeAudioHeader(h);
    AudioHeader out;
    EXPECT_EQ(ParseAudioHeader(bytes.data(), bytes.size(), out), c.accepted) << c.what;
  }
}

TEST(StandinWire, FramingFieldsMustMatch) {
  auto good = EncodeAudioHeader(Valid());
  struct Case {
    const char* what;
    size_t offset;
  };
  // Each offset is the byte position of a field within the encoded header.
  const Case cases[] = {{"magic", 0}, {"version", 4}, {"type", 6}, {"reserved", 28}};
  for (const Case& c : cases) {
    auto bytes = good;
    // Flipping one bit always changes the byte, so exactly one field is wrong in each copy.
    bytes[c.offset] ^= 0x01;
    AudioHeader out;
    EXPECT_FALSE(ParseAudioHeader(bytes.data(), bytes.size(), out)) << c.what;
  }
  AudioHeader out;
  EXPECT_FALSE(ParseAudioHeader(good.data(), good.size() - 1, out)) << "short header";
}

TEST(StandinWire, HandshakeNamesAreBounded) {
  auto hello = EncodeHandshake(kHelloMagic, "Osmivane");
  uint16_t length = 0;
  ASSERT_TRUE(ParseHandshakeHeader(hello.data(), kHandshakeHeaderSize, kHelloMagic, length));
  EXPECT_EQ(length, 8);
  EXPECT_FALSE(ParseHandshakeHeader(hello.data(), kHandshakeHeaderSize, kWelcomeMagic, length)) << "wrong magic";
  // The temporary buffer lives until the end of the full expression, so data() stays valid during
  // the call.
  EXPECT_FALSE(ParseHandshakeHeader(EncodeHandshake(kHelloMagic, "").data(), kHandshakeHeaderSize, kHelloMagic,
                                    length))
      << "empty name";
  EXPECT_FALSE(ParseHandshakeHeader(EncodeHandshake(kHelloMagic, std::string(kMaxNameBytes + 1, 'n')).data(),
                                    kHandshakeHeaderSize, kHelloMagic, length))
      << "long name";
  // The explicit length keeps the null byte in the string; built from the bare literal it would
  // end at "a" and test nothing.
  EXPECT_FALSE(ValidName(std::string("a\0b", 3)));
  EXPECT_FALSE(ValidMetadata(std::string("<a>\0", 4)));
}

TEST(StandinRegistry, EntriesParseStrictly) {
  RegistryEntry entry{"HOST (Drums)", 40000, 123};
  auto back = ParseEntry(EncodeEntry(entry));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, entry.name);
  EXPECT_EQ(back->port, 40000);
  EXPECT_EQ(back->pid, 123);
  // In order: empty text, port 0, port 65536 (one past 16 bits), empty name, trailing letter after
  // the port, wrong tag, negative pid.
  for (const char* bad : {"", "OSMNDI1\n0\n1\nx", "OSMNDI1\n65536\n1\nx", "OSMNDI1\n1\n1\n", "OSMNDI1\n1x\n1\nx",
                          "OSMNDI2\n1\n1\nx", "OSMNDI1\n1\n-4\nx"})
    EXPECT_FALSE(ParseEntry(bad)) << bad;
}

}  // namespace
}  // namespace osmivane::ndi_standin
