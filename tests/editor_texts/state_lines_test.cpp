// The three status lines over seeded transports: every row of each table,
// "Bypass" over everything, and values outside the enumerations.
#include <gtest/gtest.h>

#include <ostream>

#include "editor/state_lines.h"
#include "tests/editor_texts/plugin_seed.h"

// Beside StateLine, where GoogleTest's lookup finds it, so a failing case
// prints the line it got.
namespace osmivane::stream_panel {
// Being static, it stays local to this test file.
static void PrintTo(const StateLine& s, std::ostream* os) {
  *os << "{" << s.level << ", \"" << s.title << "\", \"" << s.detail << "\"}";
}
}  // namespace osmivane::stream_panel

namespace osmivane::editor_texts_test {
namespace {

using namespace stream_panel;

// The status is a plain integer, not an enumeration, so a row can also hold a value that no status
// has, such as 77.
struct NdiSendCase {
  int32_t status;
  int32_t receivers;
  StateLine line;
};

class NdiSendLine : public ::testing::TestWithParam<NdiSendCase> {};

// The sender is switched on first, as the line would otherwise read "Off" whatever the transport
// says. Each row is seeded with the error "runtime missing", yet no expected line contains it:
// this line reports an unavailable NDI in fixed words.
TEST_P(NdiSendLine, ByStatusAndReceiverCount) {
  Seeded s;
  s.Param(kNdi, 1);
  ndi::TestSeam::Set(s.NdiSender(), GetParam().status, GetParam().receivers, "runtime missing");
  EXPECT_EQ(NdiSendStateLine(s.p), GetParam().line);
}

// The counts 0, 1 and 2 cover the three wordings: none yet, singular and plural. Idle, starting
// and the unknown 77 share "Starting", so a status the builder does not know falls back to a busy
// line, not an error.
INSTANTIATE_TEST_SUITE_P(
    Rows, NdiSendLine,
    ::testing::Values(NdiSendCase{ndi::kNdiSendSending, 0, {kStateOk, "Sending", "no receivers yet"}},
                    NdiSendCase{ndi::kNdiSendSending, 1, {kStateOk, "Sending", "1 receiver"}},
                    NdiSendCase{ndi::kNdiSendSending, 2, {kStateOk, "Sending", "2 receivers"}},
                    NdiSendCase{ndi::kNdiSendUnavailable, 0, {kStateError, "NDI is unavailable", ""}},
                    NdiSendCase{ndi::kNdiSendRetrying, 0, {kStateError, "No NDI source", "trying again"}},
                    NdiSendCase{ndi::kNdiSendIdle, 0, {kStateBusy, "Starting", ""}},
                    NdiSendCase{ndi::kNdiSendStarting, 0, {kStateBusy, "Starting", ""}},
                    NdiSendCase{77, 0, {kStateBusy, "Starting", ""}}));

// Mode 0 calls out to the stored host and mode 1 listens on the port. The mode is set apart from
// the status because "Sending" adds "it called in" only when listening.
struct SrtSendCase {
  int32_t status;
  int mode;
  const char* storedHost;
  StateLine line;
};

class SrtSendLine : public ::testing::TestWithParam<SrtSendCase> {};

// The same peer and error are seeded for all rows, so the table also shows where they must stay
// out: the peer appears only while sending, the error only when retrying or failed.
TEST_P(SrtSendLine, ByStatus) {
  Seeded s;
  s.Param(kSrt, 1).Param(kSrtPort, 9000).Param(kSrtMode, GetParam().mode);
  s.SendHost(GetParam().storedHost);
  srt::TestSeam::Set(s.SrtSender(), GetParam().status, "10.0.0.7:51234", "The port must be 1 to 65535.");
  EXPECT_EQ(SrtSendStateLine(s.p), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SrtSendLine,
    ::testing::Values(
        SrtSendCase{srt::kSrtSendNeedsHost, 0, "", {kStateIdle, "Type the receiver's host to call", ""}},
        SrtSendCase{srt::kSrtSendCalling, 0, "studio.local", {kStateBusy, "Calling studio.local:9000", ""}},
        // A stored srt:// address shows its host alone, never its passphrase.
        SrtSendCase{srt::kSrtSendCalling, 0, "srt://10.1.2.3:9001?passphrase=secretsecret",
                    {kStateBusy, "Calling 10.1.2.3:9000", ""}},
        SrtSendCase{srt::kSrtSendWaiting, 1, "", {kStateBusy, "Waiting for a receiver", "on port 9000"}},
        SrtSendCase{srt::kSrtSendSending, 1, "", {kStateOk, "Sending to 10.0.0.7:51234", "it called in"}},
        SrtSendCase{srt::kSrtSendSending, 0, "h", {kStateOk, "Sending to 10.0.0.7:51234", ""}},
        SrtSendCase{srt::kSrtSendRetrying, 0, "h", {kStateError, "The port must be 1 to 65535.", "trying again"}},
        SrtSendCase{srt::kSrtSendFailed, 0, "h", {kStateError, "The port must be 1 to 65535.", ""}},
        SrtSendCase{srt::kSrtSendIdle, 0, "h", {kStateBusy, "Starting", ""}},
        SrtSendCase{-4, 0, "h", {kStateBusy, "Starting", ""}}));

// The receiving flag is the playout's and is separate from the transport's status. A connected
// stream whose buffer is not full yet has the receiving status with the flag off.
struct SrtReceiveCase {
  int32_t status;
  int mode;
  const char* peer;
  bool receiving;
  StateLine line;
};

class SrtReceiveLine : public ::testing::TestWithParam<SrtReceiveCase> {};

TEST_P(SrtReceiveLine, ByStatus) {
  Seeded s;
  s.Param(kReceiveFrom, 1).Param(kReceiveSrtPort, 9100).Param(kReceiveSrtTrack, 3).Param(kReceiveSrtMode, GetParam().mode);
  s.ReceiveTexts("", "srt://192.168.1.9:7000?streamid=a&passphrase=secretsecret");
  srt::TestSeam::Set(s.SrtReceiver(), GetParam().status, GetParam().peer, "Wrong passphrase.");
  srt::TestSeam::Stream(s.SrtReceiver(), 48000, 2, "", "MPEG-1 Layer II", {});
  s.Receiving(GetParam().receiving);
  EXPECT_EQ(ReceiveStateLine(s.p), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SrtReceiveLine,
    ::testing::Values(
        SrtReceiveCase{srt::kSrtRecvNeedsHost, 0, "", false, {kStateBusy, "Needs a host to call", "type it under SOURCE"}},
        SrtReceiveCase{srt::kSrtRecvFailed, 0, "", false, {kStateError, "Wrong passphrase.", ""}},
        SrtReceiveCase{srt::kSrtRecvRetrying, 0, "", false, {kStateError, "Wrong passphrase.", "trying again in 4 s"}},
        SrtReceiveCase{srt::kSrtRecvCalling, 0, "", false, {kStateBusy, "Calling 192.168.1.9:9100", ""}},
        SrtReceiveCase{srt::kSrtRecvWaiting, 1, "", false, {kStateBusy, "Waiting for a sender", "on port 9100"}},
        SrtReceiveCase{srt::kSrtRecvSenderLost, 1, "", false, {kStateError, "Sender lost", "waiting for it again on 9100"}},
        SrtReceiveCase{srt::kSrtRecvConnected, 0, "10.0.0.2:7000", false, {kStateBusy, "Connected to 10.0.0.2:7000", "no sound yet"}},
        SrtReceiveCase{srt::kSrtRecvConnected, 1, "10.0.0.2:40412", false,
                       {kStateBusy, "Connected to 10.0.0.2", "no sound yet, let go if none comes"}},
        // As a listener the caller's port is cut at the last colon.
        SrtReceiveCase{srt::kSrtRecvReceiving, 1, "10.0.0.2:40412", true, {kStateOk, "Receiving from 10.0.0.2", "it called in"}},
        SrtReceiveCase{srt::kSrtRecvReceiving, 1, "peer-without-port", true, {kStateOk, "Receiving from peer-without-port", "it called in"}},
        SrtReceiveCase{srt::kSrtRecvReceiving, 0, "10.0.0.2:7000", true, {kStateOk, "Receiving from 10.0.0.2:7000", ""}},
        SrtReceiveCase{srt::kSrtRecvReceiving, 1, "10.0.0.2:40412", false, {kStateBusy, "Filling the buffer", "10.0.0.2"}},
        SrtReceiveCase{srt::kSrtRecvTrackMissing, 0, "", false, {kStateBusy, "Track 3 is not in this stream", "plays when it appears"}},
        SrtReceiveCase{srt::kSrtRecvUnsupportedCodec, 0, "", false,
                       {kStateError, "Track 3 is MPEG-1 Layer II: Osmivane plays AAC or PCM", ""}},
        SrtReceiveCase{srt::kSrtRecvIdle, 0, "", false, {kStateBusy, "Starting", ""}},
        SrtReceiveCase{99, 0, "", false, {kStateBusy, "Starting", ""}}));

// The error comes last and has a default, so a row names it only where its text decides the
// outcome. An empty string there means the receiver has nothing to report.
struct NdiReceiveCase {
  int32_t status;
  bool receiving;
  StateLine line;
  const char* error = "The NDI runtime is not installed.";
};

class NdiReceiveLine : public ::testing::TestWithParam<NdiReceiveCase> {};

// The receive source parameter keeps its default, which is NDI. A source name has to be stored, or
// the line would read "No source picked" for all rows.
TEST_P(NdiReceiveLine, ByStatus) {
  Seeded s;
  s.ReceiveTexts("STUDIO (Mix)");
  ndi::TestSeam::Set(s.NdiReceiver(), GetParam().status, GetParam().error);
  s.Receiving(GetParam().receiving);
  EXPECT_EQ(ReceiveStateLine(s.p), GetParam().line);
}

// While connecting or connected, a non-empty error takes the place of the source name in the
// detail; the paired rows show both outcomes. The receiving, idle and starting rows carry the
// default error and still show the name, so a leftover error does not reach those lines. A lost
// feed has a fixed detail.
INSTANTIATE_TEST_SUITE_P(
    Rows, NdiReceiveLine,
    ::testing::Values(
        NdiReceiveCase{ndi::kNdiRecvUnavailable, false, {kStateError, "NDI\xC2\xAE is unavailable", "The NDI runtime is not installed."}},
        NdiReceiveCase{ndi::kNdiRecvRetrying, false, {kStateError, "Not receiving", "The NDI runtime is not installed."}},
        NdiReceiveCase{ndi::kNdiRecvSourceMissing, false, {kStateBusy, "Waiting for the source", "not on the network"}},
        NdiReceiveCase{ndi::kNdiRecvConnecting, false, {kStateBusy, "Connecting", "STUDIO (Mix)"}, ""},
        NdiReceiveCase{ndi::kNdiRecvConnecting, false,
                       {kStateBusy, "Connecting", "It does not answer properly; trying again."},
                       "It does not answer properly; trying again."},
        NdiReceiveCase{ndi::kNdiRecvConnected, false, {kStateBusy, "Connected, no sound yet", "STUDIO (Mix)"}, ""},
        // Audio came at a rate that cannot be played: the reason in place of the name.
        NdiReceiveCase{ndi::kNdiRecvConnected, false,
                       {kStateBusy, "Connected, no sound yet", "Audio at 999 Hz cannot be played."},
                       "Audio at 999 Hz cannot be played."},
        NdiReceiveCase{ndi::kNdiRecvReceiving, true, {kStateOk, "Receiving", "STUDIO (Mix)"}},
        NdiReceiveCase{ndi::kNdiRecvReceiving, false, {kStateBusy, "Filling the buffer", "STUDIO (Mix)"}},
        NdiReceiveCase{ndi::kNdiRecvFeedLost, false, {kStateError, "Feed lost", "faded to silence, reconnecting"}},
        NdiReceiveCase{ndi::kNdiRecvIdle, false, {kStateBusy, "Starting", "STUDIO (Mix)"}},
        NdiReceiveCase{ndi::kNdiRecvStarting, false, {kStateBusy, "Starting", "STUDIO (Mix)"}},
        NdiReceiveCase{12, false, {kStateBusy, "Starting", "STUDIO (Mix)"}}));

// No source name is stored here, and that is tested before the status: even an unavailable runtime
// or a lost feed gives the idle line, not an error.
TEST(StateLines, NoNdiSourcePickedWhateverTheReceiverSays) {
  Seeded s;
  for (int32_t status : {ndi::kNdiRecvReceiving, ndi::kNdiRecvUnavailable, ndi::kNdiRecvFeedLost}) {
    ndi::TestSeam::Set(s.NdiReceiver(), status, "x");
    EXPECT_EQ(ReceiveStateLine(s.p), (StateLine{kStateIdle, "No source picked", "pick one under SOURCE"}));
  }
}

TEST(StateLines, BypassTurnsEveryLineOffOverErrors) {
  Seeded s;
  // Both senders are switched on and the receiver is set to SRT, so without the bypass the
  // failures seeded below would decide the lines.
  s.Param(kBypass, 1).Param(kNdi, 1).Param(kSrt, 1).Param(kReceiveFrom, 1);
  ndi::TestSeam::Set(s.NdiSender(), ndi::kNdiSendUnavailable);
  srt::TestSeam::Set(s.SrtSender(), srt::kSrtSendFailed, "", "broken");
  srt::TestSeam::Set(s.SrtReceiver(), srt::kSrtRecvFailed, "", "broken");
  const StateLine off{kStateIdle, "Off", "Osmivane is bypassed"};
  EXPECT_EQ(NdiSendStateLine(s.p), off);
  EXPECT_EQ(SrtSendStateLine(s.p), off);
  EXPECT_EQ(ReceiveStateLine(s.p), off);
  // Back to NDI with no source picked, which would give "No source picked" if the bypass were not
  // looked at first. This covers the second branch of the receive line.
  s.Param(kReceiveFrom, 0);
  EXPECT_EQ(ReceiveStateLine(s.p), off);
}

TEST(StateLines, SendersSwitchedOffShowOffWithoutDetail) {
  Seeded s;
  // 0.49 lies just under one half and has to count as off, so the switch is read as rounded, not
  // as any value above zero.
  s.Param(kNdi, 0.49).Param(kSrt, 0);
  // Both transports claim to be sending, which shows that the switch is looked at before the
  // status. The detail stays empty, unlike the bypass line, which gives its reason.
  ndi::TestSeam::Set(s.NdiSender(), ndi::kNdiSendSending, 3);
  srt::TestSeam::Set(s.SrtSender(), srt::kSrtSendSending, "h:1");
  EXPECT_EQ(NdiSendStateLine(s.p), (StateLine{kStateIdle, "Off", ""}));
  EXPECT_EQ(SrtSendStateLine(s.p), (StateLine{kStateIdle, "Off", ""}));
}

}  // namespace
}  // namespace osmivane::editor_texts_test
