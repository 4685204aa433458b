// The state chunk as the host and the preset files keep it: round trips,
// older versions, the plain parameter list, and damaged chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "plugin/osmivane.h"
#include "plugin/state_texts.h"

namespace osmivane {
namespace {

// Checks how the plug-in writes its state to a byte chunk and reads it back. Chunks come from a
// configured plug-in or are laid down by hand in ChunkBuilder, so that old, short or broken
// layouts can be made. The fields run marker, version, accent, width, height, preset name,
// modified mark, parameter count, values and a host-bypass int. Version 2 adds three send texts
// and a bypass int, version 3 four receive texts and another. Reading a marked chunk returns where
// the last bypass int of its version belongs, or -1 on failure. EditStateTexts works on the same
// layout without a plug-in.
constexpr int32_t kMarker = 0x51564B31;  // "QVK1"

// Builds chunks field by field, as older writers or damaged files have them.
struct ChunkBuilder {
  iplug::IByteChunk chunk;
  // Appends at the end and returns the builder, so the order of the chained calls is the order of
  // the fields in the chunk.
  ChunkBuilder& Int(int32_t v) {
    chunk.Put(&v);
    return *this;
  }
  ChunkBuilder& Double(double v) {
    chunk.Put(&v);
    return *this;
  }
  // Writes a four-byte length and then the characters. A test can therefore fake a wrong length by
  // writing it with Int and putting too few bytes, or none, after it.
  ChunkBuilder& Str(const std::string& s) {
    chunk.PutStr(s);
    return *this;
  }
  // Stops after the modified mark, so a parameter count has to follow, through Values or a bare
  // Int. With the defaults it takes 32 bytes: five ints, "Live" with its length, and the mark.
  ChunkBuilder& Header(int32_t version, int32_t accent = 0, int32_t width = 880, int32_t height = 562,
                       const std::string& preset = "Live", int32_t modified = 0) {
    return Int(kMarker).Int(version).Int(accent).Int(width).Int(height).Str(preset).Int(modified);
  }
  // The count written here matches the doubles that follow. Tests that need the two to disagree
  // write the count with Int and the values with Double.
  ChunkBuilder& Values(int count, double value) {
    Int(count);
    for (int i = 0; i < count; ++i) Double(value);
    return *this;
  }
  int Size() const { return chunk.Size(); }
};

std::unique_ptr<Osmivane> NewPlugin() { return std::make_unique<Osmivane>(iplug::InstanceInfo{}); }

// A plug-in with every part of the state away from its defaults.
std::unique_ptr<Osmivane> PluginWithState() {
  auto p = NewPlugin();
  // The preset name comes in through a restored chunk, as a preset load sets it.
  ChunkBuilder named;
  // Version 1 with a count of zero carries a name but no values or texts, so this load sets the
  // name and leaves the rest to the setters below.
  named.Header(1, 0, 880, 562, "Evening show").Values(0, 0).Int(0);
  EXPECT_GT(p->UnserializeState(named.chunk, 0), 0);
  const double values[kNumParams] = {1, 0, -12.5, 120, 1, 1, 1, 3, 9100, 350, 3.5, 77,
                                     1, 1, -6.5, 150, 1, 9200, 500, 4, 3, 5};
  // The settings follow the load, because reading a chunk also sets the accent and editor size and
  // would overwrite them.
  for (int i = 0; i < kNumParams; ++i) p->GetParam(i)->Set(values[i]);
  p->SetSendSettings({"send.example", "send-id", "send-secret-123"});
  p->SetReceiveSettings({"STUDIO (Main)", "recv.example", "recv-id", "recv-secret-456"});
  p->SetAccentIndex(3);
  p->SetEditorSize(1320, 843);
  return p;
}

// A failed write is only recorded, since ASSERT macros cannot be used in a function that returns a
// value. The caller then goes on with whatever was written.
iplug::IByteChunk Save(const Osmivane& p) {
  iplug::IByteChunk chunk;
  EXPECT_TRUE(p.SerializeState(chunk));
  return chunk;
}

// Compares values exactly, not within a tolerance, because doubles stored as raw bytes must come
// back unchanged. The editor size and the modified mark are left out, so a test that cares about
// them checks them itself.
void ExpectSameState(const Osmivane& a, const Osmivane& b) {
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(a.Value(i), b.Value(i)) << "parameter " << i;
  const SendSettings sa = a.GetSendSettings(), sb = b.GetSendSettings();
  EXPECT_EQ(sa.srtHost, sb.srtHost);
  EXPECT_EQ(sa.srtStreamId, sb.srtStreamId);
  EXPECT_EQ(sa.srtPassphrase, sb.srtPassphrase);
  const ReceiveSettings ra = a.GetReceiveSettings(), rb = b.GetReceiveSettings();
  EXPECT_EQ(ra.ndiSourceName, rb.ndiSourceName);
  EXPECT_EQ(ra.srtHost, rb.srtHost);
  EXPECT_EQ(ra.srtStreamId, rb.srtStreamId);
  EXPECT_EQ(ra.srtPassphrase, rb.srtPassphrase);
  EXPECT_EQ(a.AccentIndex(), b.AccentIndex());
  EXPECT_EQ(a.CurrentPresetName(), b.CurrentPresetName());
}

TEST(StateChunk, RoundTripRestoresEverythingAndEndsAtTheLastBypassField) {
  auto original = PluginWithState();
  const iplug::IByteChunk chunk = Save(*original);
  auto restored = NewPlugin();
  const int pos = restored->UnserializeState(chunk, 0);
  // The returned position lies before the last int, not after it, so that a caller can read the
  // bypass value from there.
  EXPECT_EQ(pos, chunk.Size() - 4);  // field 19, the last host-bypass value
  ExpectSameState(*original, *restored);
  EXPECT_EQ(restored->StoredEditorSize(), (std::array<int, 2>{1320, 843}));
  EXPECT_EQ(restored->GetEditorWidth(), 1320);
  EXPECT_EQ(restored->GetEditorHeight(), 843);
  // Written again, the restored state is the same bytes.
  const iplug::IByteChunk again = Save(*restored);
  ASSERT_EQ(again.Size(), chunk.Size());
  EXPECT_EQ(std::memcmp(again.GetData(), chunk.GetData(), static_cast<size_t>(chunk.Size())), 0);
}

TEST(StateChunk, PresetNameAndModifiedMarkTravel) {
  ChunkBuilder b;
  b.Header(3, 0, 880, 562, "Evening show", 1).Values(kNumParams, 0).Int(0);
  // The send texts and their bypass int, then the receive texts and theirs. The last int is field
  // 19, which is why the expected position is four bytes before the end.
  b.Str("").Str("").Str("").Int(0).Str("").Str("").Str("").Str("").Int(0);
  auto p = NewPlugin();
  ASSERT_EQ(p->UnserializeState(b.chunk, 0), b.Size() - 4);
  EXPECT_EQ(p->CurrentPresetName(), "Evening show");
  p->OnIdle();  // the snapshot carries the chunk's mark over
  EXPECT_TRUE(p->PresetModified());
  const iplug::IByteChunk saved = Save(*p);
  auto q = NewPlugin();
  ASSERT_GT(q->UnserializeState(saved, 0), 0);
  // The mark is looked at only after an idle call here too, since that is when it is taken over
  // from the chunk.
  q->OnIdle();
  EXPECT_TRUE(q->PresetModified());
  EXPECT_EQ(q->CurrentPresetName(), "Evening show");
}

TEST(StateChunk, OlderVersionsLoadAndLeaveLaterSettingsAlone) {
  // Version 7 stands for a later writer. It is read as far as version 3 goes, not refused.
  struct Case {
    int version;
    bool readsSend;
    bool readsReceive;
  } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {7, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ChunkBuilder b;
    b.Header(c.version).Values(kNumParams, 1.0);
    // Sizes are noted just before each bypass int, which gives the exact position the reader
    // should return for versions 1, 2 and 3.
    const int field10 = b.Size();
    // Each chunk holds the texts of all three versions, even when its version number is lower. A
    // version 1 load must therefore stop at field 10 by its number alone, although readable texts
    // follow.
    b.Int(0).Str("h2").Str("id2").Str("pw2");
    const int field14 = b.Size();
    b.Int(0).Str("ndi3").Str("h3").Str("id3").Str("pw3");
    const int field19 = b.Size();
    b.Int(0);
    auto p = NewPlugin();
    // Non-empty settings are put in first, so that a group the version does not have can be told
    // apart from one that was overwritten with empty texts.
    p->SetSendSettings({"old-host", "old-id", "old-pw"});
    p->SetReceiveSettings({"old-ndi", "old-rhost", "old-rid", "old-rpw"});
    const int pos = p->UnserializeState(b.chunk, 0);
    EXPECT_EQ(pos, c.version == 1 ? field10 : c.version == 2 ? field14 : field19);
    EXPECT_EQ(p->GetSendSettings().srtHost, c.readsSend ? "h2" : "old-host");
    EXPECT_EQ(p->GetSendSettings().srtPassphrase, c.readsSend ? "pw2" : "old-pw");
    EXPECT_EQ(p->GetReceiveSettings().ndiSourceName, c.readsReceive ? "ndi3" : "old-ndi");
    EXPECT_EQ(p->GetReceiveSettings().srtPassphrase, c.readsReceive ? "pw3" : "old-rpw");
    EXPECT_EQ(p->Value(kBypass), 1.0);
  }
}

TEST(StateChunk, VersionOneChunkWithoutTheBypassFieldStillLoads) {
  ChunkBuilder b;
  b.Header(1).Values(kNumParams, 1.0);
  auto p = NewPlugin();
  // With the bypass int absent, the position where it would start is the end of the chunk, and
  // that still counts as success.
  EXPECT_EQ(p->UnserializeState(b.chunk, 0), b.Size());
}

TEST(StateChunk, PlainParameterListWithoutTheMarkerLoads) {
  ChunkBuilder b;
  // The chunk starts with a 0.0, whose first four bytes differ from the marker, so the reader
  // takes it as bare doubles with no count before them.
  for (int i = 0; i < kNumParams; ++i) b.Double(i == kSrtPort ? 7000.0 : 0.0);
  auto p = NewPlugin();
  EXPECT_EQ(p->UnserializeState(b.chunk, 0), kNumParams * 8);
  EXPECT_EQ(p->Value(kSrtPort), 7000.0);
  EXPECT_EQ(p->Value(kNdiBuffer), 10.0);  // 0 clamped to the range
  ChunkBuilder shortList;
  // One value is too few: the plain form has no count to say how many were meant, so a list
  // shorter than the parameters is refused.
  shortList.Double(1.0);
  EXPECT_EQ(p->UnserializeState(shortList.chunk, 0), -1);
}

TEST(StateChunk, ParameterCountOtherThanOursReadsWhatItCan) {
  ChunkBuilder more;
  // The values beyond ours must be stepped over, not left unread, or the bypass int would be
  // looked for inside them and the position would come out too low.
  more.Header(1).Values(23, 1.0).Int(0);
  auto p = NewPlugin();
  EXPECT_EQ(p->UnserializeState(more.chunk, 0), more.Size() - 4);
  EXPECT_EQ(p->Value(kPlayChannels), 1.0);

  ChunkBuilder fewer;
  fewer.Header(1).Values(20, 1.0).Int(0);
  // Both parameters lie beyond the twenty stored values. Setting them to 4 first shows that a
  // missing value goes back to its default and does not keep what was there.
  p->GetParam(kChannels)->Set(4);
  p->GetParam(kPlayChannels)->Set(4);
  EXPECT_EQ(p->UnserializeState(fewer.chunk, 0), fewer.Size() - 4);
  EXPECT_EQ(p->Value(kReceiveSrtTrack), 1.0);
  EXPECT_EQ(p->Value(kChannels), 0.0);      // default
  EXPECT_EQ(p->Value(kPlayChannels), 0.0);  // default
}

TEST(StateChunk, ValuesAreConstrainedAndNonFiniteOnesTakeTheDefault) {
  // Finite values are clamped and rounded: 50.0 becomes 12.0, 9000.6 becomes 9001 and 0.7 becomes
  // 1. Infinities are not clamped to the nearest limit; like NaN they give the default, so minus
  // infinity for the receive level yields 0, not the minimum.
  struct Case {
    int param;
    double stored;
    double expected;
  } cases[] = {
      {kSrtPort, std::numeric_limits<double>::quiet_NaN(), 9000},
      {kSrtLatency, std::numeric_limits<double>::infinity(), 200},
      {kReceiveLevel, -std::numeric_limits<double>::infinity(), 0},
      {kNdiLevel, 50.0, 12.0},
      {kSrtPort, 9000.6, 9001},
      {kMode, 0.7, 1},
  };
  for (const Case& c : cases) {
    ChunkBuilder b;
    // The count is written by hand because one value has to differ from the others, which Values
    // cannot do.
    b.Header(1).Int(kNumParams);
    for (int i = 0; i < kNumParams; ++i) b.Double(i == c.param ? c.stored : 1.0);
    b.Int(0);
    auto p = NewPlugin();
    ASSERT_GT(p->UnserializeState(b.chunk, 0), 0);
    EXPECT_EQ(p->Value(c.param), c.expected) << "parameter " << c.param << " stored " << c.stored;
  }
}

TEST(StateChunk, AccentAndEditorSizeRules) {
  struct Case {
    int32_t accent, width, height;
    int expectedAccent;
    // The stored size and the editor's size are checked apart, since a large size is kept as it
    // was stored while the editor is held to its maximum. 4000 by 2555 has nearly the layout's
    // aspect, so it stays stored, but the editor opens at 1760 by 1124, twice 880 by 562.
    std::array<int, 2> stored;
    std::array<int, 2> editor;
  } cases[] = {
      {9, 880, 562, 0, {880, 562}, {880, 562}},
      {-1, 880, 562, 0, {880, 562}, {880, 562}},
      {4, 1000, 500, 4, {880, 562}, {880, 562}},     // aspect 2.0: the layout's own size
      {2, 1320, 843, 2, {1320, 843}, {1320, 843}},   // the layout's aspect: kept
      {1, 0, 0, 1, {0, 0}, {880, 562}},              // no size: the editor keeps its own
      {1, 4000, 2555, 1, {4000, 2555}, {1760, 1124}},  // larger than the maximum: constrained
      {1, 2147483647, 1371462400, 1, {2147483647, 1371462400}, {1760, 1124}},
  };
  for (const Case& c : cases) {
    ChunkBuilder b;
    // An accent outside the range falls back to 0 and does not fail the load, so the position must
    // be positive in all the cases.
    b.Header(1, c.accent, c.width, c.height).Values(kNumParams, 0).Int(0);
    auto p = NewPlugin();
    ASSERT_GT(p->UnserializeState(b.chunk, 0), 0) << c.width << "x" << c.height;
    EXPECT_EQ(p->AccentIndex(), c.expectedAccent);
    EXPECT_EQ(p->StoredEditorSize(), c.stored) << c.width << "x" << c.height;
    EXPECT_EQ((std::array<int, 2>{p->GetEditorWidth(), p->GetEditorHeight()}), c.editor)
        << c.width << "x" << c.height;
  }
}

TEST(StateChunk, AChangedAccentAsksForARebuild) {
  ChunkBuilder b;
  b.Header(1, 2).Values(kNumParams, 0).Int(0);
  auto p = NewPlugin();
  // Without this call a rebuild still pending from construction would make the last check pass
  // even if the accent change asked for nothing.
  p->OnIdle();  // consumes whatever construction asked for
  ASSERT_GT(p->UnserializeState(b.chunk, 0), 0);
  EXPECT_TRUE(p->RebuildPending());
}

TEST(StateChunk, PresetsNeverCarryPassphrasesAndKeepTheCurrentOnes) {
  auto p = PluginWithState();
  iplug::IByteChunk preset;
  ASSERT_TRUE(p->WriteStateChunk(preset, StateUse::kPreset));
  auto check = NewPlugin();
  // The preset is read as a full state on purpose. Such a read takes passphrases from the chunk,
  // so any that had been written would show up here.
  ASSERT_GT(check->UnserializeState(preset, 0), 0);
  EXPECT_EQ(check->GetSendSettings().srtPassphrase, "");
  EXPECT_EQ(check->GetReceiveSettings().srtPassphrase, "");
  EXPECT_EQ(check->GetSendSettings().srtHost, "send.example");

  auto target = NewPlugin();
  target->SetSendSettings({"", "", "mine-1"});
  target->SetReceiveSettings({"", "", "", "mine-2"});
  const iplug::IByteChunk full = Save(*p);  // a chunk that does carry passphrases
  // The other half of the rule: even when the chunk does hold passphrases, a preset read leaves
  // the current ones in place, while the other texts, such as the stream id, are taken over.
  ASSERT_GT(target->ReadStateChunk(full, 0, StateUse::kPreset), 0);
  EXPECT_EQ(target->GetSendSettings().srtPassphrase, "mine-1");
  EXPECT_EQ(target->GetReceiveSettings().srtPassphrase, "mine-2");
  EXPECT_EQ(target->GetSendSettings().srtStreamId, "send-id");
}

TEST(StateChunk, ChunkCutInsideTheSendStreamIdFailsAfterApplyingWhatCameBefore) {
  ChunkBuilder b;
  b.Header(3, 0, 880, 562, "Cut").Values(kNumParams, 1.0).Int(0).Str("host");
  // The text after the length adds only seven bytes, its own four-byte length and three letters,
  // so 40 cannot be met.
  b.Int(40).Str("abc");  // a stream id of 40 bytes, of which few arrived
  auto p = NewPlugin();
  p->OnIdle();
  EXPECT_EQ(p->UnserializeState(b.chunk, 0), -1);
  EXPECT_EQ(p->Value(kBypass), 1.0);
  EXPECT_EQ(p->CurrentPresetName(), "Cut");
  // The host text was complete, yet it is not applied: the send texts take effect together or not
  // at all.
  EXPECT_EQ(p->GetSendSettings().srtHost, "");
}

// A chunk broken in one part applies the parts before it, in order, and is
// refused.
TEST(StateChunk, ABreakAppliesOnlyThePartsBeforeIt) {
  // Writes the full count but only as many values as asked, so a chunk can break off between two
  // of them. The port gets 7001 to tell it from its default.
  const auto values = [](ChunkBuilder& b, int count) {
    b.Int(kNumParams);
    for (int i = 0; i < count; ++i) b.Double(i == kSrtPort ? 7001.0 : 1.0);
  };
  struct Case {
    const char* what;
    std::function<void(ChunkBuilder&)> build;
    // What should have taken effect when the read fails. The order is accent, values one by one,
    // preset name, then the send texts as a group; the accent waits until the count has been read,
    // and the name until all the values have.
    bool accent, firstValue, allValues, presetName, send;
  } cases[] = {
      {"header", [](ChunkBuilder& b) { b.Int(kMarker).Int(3).Int(2).Int(880).Int(562).Str("Cut").Int(0); },
       false, false, false, false, false},
      {"values", [&](ChunkBuilder& b) { b.Header(3, 2, 880, 562, "Cut"); values(b, 3); },
       true, true, false, false, false},
      {"send texts",
       [&](ChunkBuilder& b) {
         b.Header(3, 2, 880, 562, "Cut");
         values(b, kNumParams);
         b.Int(0).Str("host").Int(40);
       },
       true, true, true, true, false},
      {"receive texts",
       [&](ChunkBuilder& b) {
         b.Header(3, 2, 880, 562, "Cut");
         values(b, kNumParams);
         b.Int(0).Str("host").Str("id").Str("").Int(0).Str("source").Int(40);
       },
       true, true, true, true, true},
  };
  for (const Case& c : cases) {
    ChunkBuilder b;
    c.build(b);
    auto p = NewPlugin();
    // The port lies beyond the first three values, so in the case cut there it must still have
    // this default, as it must when the header fails.
    const double defaultPort = p->GetParam(kSrtPort)->GetDefault();
    EXPECT_EQ(p->UnserializeState(b.chunk, 0), -1) << c.what;
    EXPECT_EQ(p->AccentIndex() == 2, c.accent) << c.what;
    EXPECT_EQ(p->Value(kBypass) == 1.0, c.firstValue) << c.what;
    EXPECT_EQ(p->Value(kSrtPort), c.allValues ? 7001.0 : defaultPort) << c.what;
    EXPECT_EQ(p->CurrentPresetName() == "Cut", c.presetName) << c.what;
    EXPECT_EQ(p->GetSendSettings().srtHost == "host", c.send) << c.what;
    // Empty even in the last case, where the source name itself was readable, because the receive
    // texts too are applied only as a whole.
    EXPECT_EQ(p->GetReceiveSettings().ndiSourceName, "") << c.what;
  }
}

// Damaged chunks: each case is refused and leaves no trace under the
// sanitizers.
TEST(StateChunk, DamagedChunksFail) {
  // The lambdas in the table hold this one by reference, so it has to be declared before them and
  // outlive the loop.
  const auto body = [](ChunkBuilder& b) { b.Values(kNumParams, 0).Int(0); };
  struct Case {
    // Names the case in the failure message, as the chunk itself would say little there.
    const char* what;
    std::function<void(ChunkBuilder&)> build;
  } cases[] = {
      {"marker only", [](ChunkBuilder& b) { b.Int(kMarker); }},
      {"no count", [](ChunkBuilder& b) { b.Int(kMarker).Int(3).Int(0).Int(880).Int(562).Str("x").Int(0); }},
      {"negative count", [](ChunkBuilder& b) { b.Header(3).Int(-1); }},
      {"huge count, few values", [](ChunkBuilder& b) { b.Header(3).Int(0x7FFFFFFF).Double(1).Double(2); }},
      {"negative name length", [](ChunkBuilder& b) { b.Int(kMarker).Int(3).Int(0).Int(880).Int(562).Int(-5).Int(0); }},
      {"name past the end", [](ChunkBuilder& b) { b.Int(kMarker).Int(3).Int(0).Int(880).Int(562).Int(1000).Str("ab"); }},
      {"name of the largest length",
       [](ChunkBuilder& b) { b.Int(kMarker).Int(3).Int(0).Int(880).Int(562).Int(0x7FFFFFFF).Int(0); }},
      {"name length of the smallest int",
       [](ChunkBuilder& b) { b.Int(kMarker).Int(3).Int(0).Int(880).Int(562).Int(INT32_MIN).Int(0); }},
      {"version 2 without the send texts", [&](ChunkBuilder& b) { b.Header(2); body(b); }},
      {"version 3 with a negative receive length",
       [&](ChunkBuilder& b) {
         b.Header(3);
         body(b);
         b.Str("").Str("").Str("").Int(0).Int(-1);
       }},
      {"version 3 passphrase past the end",
       [&](ChunkBuilder& b) {
         b.Header(3);
         body(b);
         b.Str("").Str("").Str("").Int(0).Str("").Str("").Str("").Int(0x40000000);
       }},
  };
  for (const Case& c : cases) {
    ChunkBuilder b;
    c.build(b);
    auto p = NewPlugin();
    EXPECT_EQ(p->UnserializeState(b.chunk, 0), -1) << c.what;
  }
}

TEST(StateChunk, StartPositionsOutsideTheChunkFail) {
  const iplug::IByteChunk chunk = Save(*NewPlugin());
  auto p = NewPlugin();
  // Covers a start before the chunk, at its end, and with two bytes left, too few for the marker.
  // At the largest int, adding the size of a field to the position would overflow, so a bounds
  // check has to avoid that sum.
  for (int start : {-1, -4, chunk.Size(), chunk.Size() - 2, std::numeric_limits<int>::max(),
                    std::numeric_limits<int>::min()}) {
    EXPECT_EQ(p->UnserializeState(chunk, start), -1) << start;
  }
}

TEST(StateChunk, EveryTruncationOfAWrittenChunkFails) {
  const iplug::IByteChunk full = Save(*PluginWithState());
  // The loop stops short of this size because a chunk that lacks nothing but its last bypass int
  // may still load, as the version 1 test shows.
  const int lastBypass = full.Size() - 4;
  for (int size = 0; size < lastBypass; ++size) {
    iplug::IByteChunk cut;
    cut.PutBytes(full.GetData(), size);
    auto p = NewPlugin();
    ASSERT_EQ(p->UnserializeState(cut, 0), -1) << "cut to " << size << " bytes";
  }
}

TEST(StateChunk, BitFlipsNeverReadOutsideTheChunk) {
  const iplug::IByteChunk full = Save(*PluginWithState());
  // One instance takes all the flipped chunks in turn, so each load starts from whatever the one
  // before left behind.
  auto p = NewPlugin();
  for (int byte = 0; byte < full.Size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      iplug::IByteChunk flipped;
      flipped.PutBytes(full.GetData(), full.Size());
      flipped.GetData()[byte] ^= static_cast<uint8_t>(1u << bit);
      // A flip may give a valid chunk or a broken one, so only the range is checked: -1 for
      // failure, otherwise a position no further than the end. A flip in the marker sends the
      // bytes down the plain parameter list path.
      const int pos = p->UnserializeState(flipped, 0);
      ASSERT_LE(pos, flipped.Size()) << byte << ":" << bit;
      ASSERT_GE(pos, -1);
    }
  }
}

TEST(StateChunk, OversizedChunksReadOnlyWhatTheyPromise) {
  ChunkBuilder b;
  // Only the first of the 100000 values are ours. The rest must be skipped to reach the host text
  // of 1048576 characters, which has to arrive whole.
  b.Header(3).Values(100000, 1.0).Int(0).Str(std::string(1 << 20, 'h')).Str("").Str("").Int(0);
  b.Str("").Str("").Str("").Str("").Int(0);
  const int end = b.Size();
  // Read as a text length, -1 would be refused, so success also shows that nothing after field 19
  // was read.
  for (int i = 0; i < 1000; ++i) b.Int(-1);  // a later version's fields
  auto p = NewPlugin();
  EXPECT_EQ(p->UnserializeState(b.chunk, 0), end - 4);
  EXPECT_EQ(p->GetSendSettings().srtHost.size(), size_t{1} << 20);
}

// Scripted hosts change the texts of a saved state without an instance.
TEST(EditStateTexts, ChangesOnlyTheTextsOfEveryVersion) {
  // Touches one text in each group, so the checks below can tell an edited text from the others,
  // which must keep their stored values.
  const auto edit = [](SendSettings& send, ReceiveSettings& receive) {
    send.srtStreamId = "new-send-id";
    receive.srtPassphrase = "new-receive-pw";
  };
  for (int version : {1, 2, 3, 4}) {
    SCOPED_TRACE(version);
    ChunkBuilder b;
    // Each bypass int in these chunks is 1, so a 0 at the returned position means that the value
    // was lost in the edit.
    b.Header(version, 2, 1320, 843, "Show", 1).Values(kNumParams, 1.0).Int(1);
    if (version >= 2) b.Str("sh").Str("sid").Str("spw").Int(1);
    if (version >= 3) b.Str("ndi").Str("rh").Str("rid").Str("rpw").Int(1);
    if (version >= 4) b.Str("a later field");
    b.Int(1);  // the framework's trailing bypass
    iplug::IByteChunk edited;
    ASSERT_TRUE(EditStateTexts(b.chunk, edited, edit));
    auto p = NewPlugin();
    const int pos = p->UnserializeState(edited, 0);
    ASSERT_GT(pos, 0);
    int32_t bypass = 0;
    EXPECT_GE(edited.Get(&bypass, pos), 0);
    EXPECT_EQ(bypass, 1);
    EXPECT_EQ(p->GetSendSettings().srtHost, version >= 2 ? "sh" : "");
    // Expected for version 1 as well, whose chunk had no texts: the edited chunk must be written
    // with the send and receive groups present, the unedited ones empty.
    EXPECT_EQ(p->GetSendSettings().srtStreamId, "new-send-id");
    EXPECT_EQ(p->GetReceiveSettings().ndiSourceName, version >= 3 ? "ndi" : "");
    EXPECT_EQ(p->GetReceiveSettings().srtPassphrase, "new-receive-pw");
    EXPECT_EQ(p->AccentIndex(), 2);
    EXPECT_EQ(p->CurrentPresetName(), "Show");
    EXPECT_EQ(p->Value(kBypass), 1.0);
    p->OnIdle();
    EXPECT_TRUE(p->PresetModified());
  }
}

TEST(EditStateTexts, RefusesWhatIsNotAWholeState) {
  const auto edit = [](SendSettings&, ReceiveSettings&) {};
  iplug::IByteChunk out;
  ChunkBuilder plain;
  // Begins with the parameter count instead of the marker. Parameter values alone are no state
  // whose texts can be edited.
  plain.Values(kNumParams, 1.0);
  EXPECT_FALSE(EditStateTexts(plain.chunk, out, edit));
  const iplug::IByteChunk full = Save(*PluginWithState());
  // The cuts fall inside the marker, just before the preset name, among the values and, at five
  // bytes from the end, on the last byte of the receive passphrase.
  for (int size : {0, 3, 20, 200, full.Size() - 5}) {
    iplug::IByteChunk cut;
    cut.PutBytes(full.GetData(), size);
    EXPECT_FALSE(EditStateTexts(cut, out, edit)) << size;
  }
  // The same output chunk is used again after the refusals, so the size check below also shows
  // that nothing from those calls is left in it.
  EXPECT_TRUE(EditStateTexts(full, out, edit));
  ASSERT_EQ(out.Size(), full.Size());  // an edit that changes nothing gives the same bytes
  EXPECT_EQ(std::memcmp(out.GetData(), full.GetData(), static_cast<size_t>(full.Size())), 0);
}

}  // namespace
}  // namespace osmivane
