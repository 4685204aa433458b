#include "transport/srt/ts/ts_demuxer.h"

#include <algorithm>

#include "transport/srt/codec/adts_frames.h"
#include "transport/srt/codec/adts_header.h"
#include "transport/srt/codec/smpte302m.h"
#include "transport/srt/ts/ts_constants.h"
#include "transport/srt/ts/ts_tables.h"

namespace osmivane::srt {
namespace {

constexpr int kMpeg1Rates[] = {44100, 48000, 32000};

constexpr size_t kPesFixedHeader = 9;
constexpr int64_t kPtsModulus = int64_t{1} << 33;
// A PES this far from where the audio so far ends (either way) starts a new
// run: counted as one gap.
constexpr int64_t kFarPtsTicks = kTsClockHz;  // 1 s
// 302M packets in a row that cannot be read, and AAC bytes in a row without
// one ADTS header (a frame is at most 8191 bytes), before the track is shown
// as not what its PMT says. One damaged packet never flips a track.
constexpr int kBadPcmPacketsForMismatch = 3;
constexpr uint64_t kAacBytesWithoutHeaderForMismatch = 4 * kAdtsMaxFrameSize;

struct PacketHeader {
  uint16_t pid;
  bool unitStart;
  uint8_t counter;
  bool discontinuity;
  const uint8_t* payload;  // null when the packet carries none
  size_t payloadSize;
};

// False: the packet is dropped (transport error, impossible adaptation field).
bool ReadPacketHeader(const uint8_t* p, PacketHeader& h) {
  if (p[1] & 0x80) return false;
  h.pid = static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]);
  h.unitStart = (p[1] & 0x40) != 0;
  h.counter = p[3] & 0x0F;
  h.discontinuity = false;
  size_t start = 4;
  if (p[3] & 0x20) {
    const size_t a = p[4];
    // The 5 bytes up to the length and 183 more fill the packet exactly; such a packet is
    // accepted, with no payload.
    if (a > 183) return false;
    h.discontinuity = a > 0 && (p[5] & 0x80) != 0;
    start = 5 + a;
  }
  const bool hasPayload = (p[3] & 0x10) != 0 && start < kTsPacketSize;
  h.payload = hasPayload ? p + start : nullptr;
  h.payloadSize = hasPayload ? kTsPacketSize - start : 0;
  return true;
}

int64_t ReadPts(const uint8_t* p) {
  // The 33 bits lie in groups of 3, 8, 7, 8 and 7, and the shifts drop the marker bits between
  // them. Bytes 21 00 01 46 51 (hex) give 70 * 128 + 40 = 9000.
  return int64_t{(p[0] >> 1) & 7} << 30 | int64_t{p[1]} << 22 | int64_t{p[2] >> 1} << 15 | int64_t{p[3]} << 7 |
         (p[4] >> 1);
}

}  // namespace

// Expects data that begins with a frame header, as it does at a PES start. Data that does not
// match the track's kind leaves the earlier values alone.
void MeasureTrack(TsTrack& t, const uint8_t* d, size_t n) {
  if (t.kind == kTrackAac && n >= 7 && d[0] == 0xFF && (d[1] & 0xF0) == 0xF0) {
    // With d[2] = 0x4C and d[3] = 0x80 the index is 3, which is 48000 Hz, and the configuration is
    // 2, stereo.
    const int index = (d[2] >> 2) & 15;
    if (index < 13) t.rate = AdtsSamplingRate(index);
    // Configuration 7 is the 8-channel layout.
    const int configuration = (d[2] & 1) << 2 | d[3] >> 6;
    t.channels = configuration == 7 ? 8 : configuration;
    return;
  }
  if (t.kind == kTrackPcm && n >= 4) {
    t.rate = 48000;
    // Two bits count channel pairs: 0 to 3 stand for 2, 4, 6 and 8 channels. The bit depth grows
    // in steps of 4 from 16.
    t.channels = (d[2] >> 6) * 2 + 2;
    t.bits = ((d[3] >> 4) & 3) * 4 + 16;
    return;
  }
  if (t.codec == "MP2" && n >= 4 && d[0] == 0xFF && (d[1] & 0xE0) == 0xE0) {
    const int index = (d[2] >> 2) & 3;
    // A clear version bit means the low sampling rates, half the MPEG-1 ones: index 1 gives 24000.
    if (index < 3) t.rate = (d[1] & 0x08) ? kMpeg1Rates[index] : kMpeg1Rates[index] / 2;
    t.channels = (d[3] >> 6) == 3 ? 1 : 2;
  }
}

void TsDemuxer::ChooseTrack(int number) {
  if (number == mChosen) return;
  mChosen = number;
  mPes.clear();
  mAssembling = false;
  mDiscontinuity = false;
  ForgetChecks();
}

void TsDemuxer::ForgetChecks() {
  mBadPcmPackets = 0;
  mAacBytesWithoutHeader = 0;
  mPtsAdrift = false;
}

void TsDemuxer::Reset() {
  mPmtPid = -1;
  mPat.Clear();
  mPmt.Clear();
  mTracks.clear();
  mContinuity.clear();
  mPes.clear();
  mExpectedLength = 0;
  mPts = -1;
  mAssembling = false;
  mDiscontinuity = false;
  ForgetChecks();
}

// Leaves mDiscontinuity alone, so a gap is still reported with the next PES that completes.
void TsDemuxer::DropPes() {
  mPes.clear();
  mAssembling = false;
}

int TsDemuxer::ChosenPid() const {
  // Track numbers count from 1, and the chosen one may lie outside the present list.
  if (mChosen < 1 || mChosen > static_cast<int>(mTracks.size())) return -1;
  return mTracks[mChosen - 1].pid;
}

void TsDemuxer::ParsePacket(const uint8_t* p, TsPesSink& sink) {
  PacketHeader h;
  if (!ReadPacketHeader(p, h)) return;
  if (h.pid == kTsPatPid || h.pid == mPmtPid) {
    const bool isPat = h.pid == kTsPatPid;
    if (h.payload) AddSectionData(isPat ? mPat : mPmt, h.payload, h.payloadSize, h.unitStart, isPat);
    return;
  }
  // A PMT that lists one PID twice feeds the later entry.
  int position = 0;
  for (int i = static_cast<int>(mTracks.size()); i >= 1; --i) {
    if (mTracks[i - 1].pid == h.pid) {
      position = i;
      break;
    }
  }
  // Packets without payload leave before the counter check, since the continuity counter does not
  // advance on them.
  if (position == 0 || !h.payload) return;
  TsTrack& track = mTracks[position - 1];
  const bool chosen = position == mChosen;

  const auto last = mContinuity.find(h.pid);
  bool duplicate = false;
  if (last != mContinuity.end()) {
    duplicate = h.counter == last->second;
    // The counter wraps at 16: 0 after 15 is in order, 1 after 15 is a gap.
    const bool gap = !duplicate && h.counter != ((last->second + 1) & 0x0F);
    if (chosen && (gap || h.discontinuity)) DropPes();
    if (chosen && gap) mDiscontinuity = true;
  }
  mContinuity[h.pid] = h.counter;
  // A repeated packet would otherwise put its bytes into the PES twice.
  if (duplicate) return;

  if (h.unitStart) {
    // A PES without an announced length ends only when the next one begins, so it is delivered
    // before StartPes overwrites the buffer, the PTS and the length.
    if (chosen) CompletePes(sink);
    StartPes(track, chosen, h.payload, h.payloadSize, sink);
  } else {
    track.payloadBytes += h.payloadSize;
    if (chosen && mAssembling) mPes.insert(mPes.end(), h.payload, h.payload + h.payloadSize);
  }
  // With a known length, the PES goes out as soon as its last byte is in, without waiting for the
  // next start.
  if (mAssembling && mExpectedLength != 0 && mPes.size() >= mExpectedLength) CompletePes(sink);
  // Dropping also ends assembly, so the rest of an oversized PES is ignored up to the next unit
  // start.
  if (mPes.size() > kMaxPesSize) DropPes();
}

void TsDemuxer::StartPes(TsTrack& track, bool chosen, const uint8_t* d, size_t n, TsPesSink& sink) {
  const size_t headerData = n >= kPesFixedHeader ? d[8] : 0;
  // The whole PES header has to fit in this first packet; otherwise the unit is skipped and its
  // later packets are not gathered.
  if (n < kPesFixedHeader || d[0] != 0 || d[1] != 0 || d[2] != 1 || kPesFixedHeader + headerData > n) {
    if (chosen) mAssembling = false;
    return;
  }
  const int64_t pts = (d[7] & 0x80) && headerData >= 5 ? ReadPts(d + 9) : -1;
  const size_t announced = static_cast<size_t>(d[4] << 8 | d[5]);
  // The announced length counts the 3 bytes after it and the header data too: 1000 with 5 header
  // bytes leaves 992. The result 0 stands for an open end.
  const uint64_t expected = announced >= headerData + 3 ? announced - 3 - headerData : 0;
  const uint8_t* data = d + kPesFixedHeader + headerData;
  const size_t count = n - kPesFixedHeader - headerData;
  MeasureTrack(track, data, count);
  track.payloadBytes += count;
  if (!chosen) return;
  mAssembling = true;
  mPes.assign(data, data + count);
  mPts = pts;
  mExpectedLength = expected;
}

void TsDemuxer::CompletePes(TsPesSink& sink) {
  if (!mAssembling || mPes.empty()) {
    DropPes();
    return;
  }
  size_t n = mPes.size();
  if (mExpectedLength != 0 && mExpectedLength < n) n = static_cast<size_t>(mExpectedLength);
  if (mChosen >= 1 && mChosen <= static_cast<int>(mTracks.size())) {
    TsTrack& track = mTracks[mChosen - 1];
    CheckPayload(track, mPes.data(), n);
    WatchPts(sink);
    // Lost packets are bridged by the PTS distance only while the PTS follow
    // the run; off it they say nothing about the time lost.
    if (mDiscontinuity) sink.BridgeGap(mPtsAdrift ? -1 : mPts);
    sink.TakePes(track.Playable() ? track.kind : kTrackOther, mPes.data(), n, mPts);
  }
  mDiscontinuity = false;
  DropPes();
}

// A stream type that disagrees with what its payload carries (an AAC stream
// announced as 302M, or the reverse, or bytes that are neither) would
// otherwise be listed with what its first bytes seem to say and play
// silence. Whole PES of the chosen track are looked at: 302M packets that
// the decoder would drop, or AAC payload without a single ADTS header. A
// readable packet or a header found clears the mismatch again.
void TsDemuxer::CheckPayload(TsTrack& track, const uint8_t* data, size_t n) {
  bool bad = false;
  if (track.kind == kTrackPcm) {
    Smpte302mHeader header;
    const bool readable = ReadSmpte302mHeader(data, n, header) && header.frames > 0;
    mBadPcmPackets = readable ? 0 : mBadPcmPackets + 1;
    bad = mBadPcmPackets >= kBadPcmPacketsForMismatch;
  } else if (track.kind == kTrackAac) {
    mAacBytesWithoutHeader = HoldsAdtsHeader(data, n) ? 0 : mAacBytesWithoutHeader + n;
    bad = mAacBytesWithoutHeader >= kAacBytesWithoutHeaderForMismatch;
  } else {
    return;
  }
  if (bad && track.mismatch.empty()) {
    track.mismatch = "not the " + track.codec + " its stream announces";
    track.rate = track.channels = track.bits = 0;
  } else if (!bad && (mBadPcmPackets == 0 && mAacBytesWithoutHeader == 0)) {
    track.mismatch.clear();
  }
}

// A PES whose PTS lies far from where the audio so far ends (a sender that
// restarted its clock, or PTS that make no sense) is a gap, counted once:
// while the PTS stay off the expected run no further gap is made, so a
// stream of random PTS costs one dropout, not one per PES.
void TsDemuxer::WatchPts(const TsPesSink& sink) {
  const int64_t expected = sink.ExpectedPts();
  if (mPts < 0 || expected < 0) return;
  const int64_t ahead = ((mPts - expected) % kPtsModulus + kPtsModulus) % kPtsModulus;
  const bool far = std::min(ahead, kPtsModulus - ahead) > kFarPtsTicks;
  if (far && !mPtsAdrift && !mDiscontinuity) mDiscontinuity = true;
  mPtsAdrift = far;
}

void TsDemuxer::AddSectionData(TsSectionBuffer& buffer, const uint8_t* payload, size_t n, bool unitStart,
                               bool isPat) {
  if (unitStart) {
    // The pointer byte tells how many bytes still belong to the previous section: with 10, bytes 1
    // to 10 finish it and the new one starts at byte 11.
    const size_t pointer = payload[0];
    if (n < pointer + 1) return;
    if (buffer.collecting && pointer > 0) {
      buffer.bytes.insert(buffer.bytes.end(), payload + 1, payload + 1 + pointer);
      CompleteSection(buffer, isPat);
    }
    buffer.bytes.assign(payload + 1 + pointer, payload + n);
    buffer.collecting = true;
  } else if (buffer.collecting) {
    buffer.bytes.insert(buffer.bytes.end(), payload, payload + n);
  }
  CompleteSection(buffer, isPat);
}

void TsDemuxer::CompleteSection(TsSectionBuffer& buffer, bool isPat) {
  if (!buffer.collecting || buffer.bytes.size() < 3) return;
  const uint8_t* s = buffer.bytes.data();
  // The 12-bit length leaves out the first 3 bytes: B0 0D in bytes 1 and 2 means 13 + 3 = 16 in
  // all.
  const size_t total = static_cast<size_t>((s[1] & 0x0F) << 8 | s[2]) + 3;
  if (total > kMaxSectionSize) {
    buffer.Clear();
    return;
  }
  // A section longer than what arrived so far goes on in the next packets.
  if (buffer.bytes.size() < total) return;
  if (IsUsableSection(s, total)) {
    if (!isPat) {
      ParsePmt(s, total);
    } else if (const auto pmtPid = ReadPat(s, total); pmtPid && *pmtPid != mPmtPid) {
      mPmtPid = *pmtPid;
      // Bytes gathered from the old PMT PID must not be joined with those of the new one. The
      // track list stays until a new PMT is read.
      mPmt.Clear();
    }
  }
  // Only one section per unit start is read; what follows it is ignored.
  buffer.Clear();
}

void TsDemuxer::ParsePmt(const uint8_t* section, size_t size) {
  auto read = ReadPmt(section, size);
  if (!read) return;
  std::vector<TsTrack>& fresh = *read;
  const bool unchanged = fresh.size() == mTracks.size() &&
                         std::equal(fresh.begin(), fresh.end(), mTracks.begin(),
                                    [](const TsTrack& a, const TsTrack& b) { return a.SameStream(b); });
  if (unchanged) return;
  for (TsTrack& t : fresh) {
    const auto old = std::find_if(mTracks.begin(), mTracks.end(), [&](const TsTrack& o) { return o.SameStream(t); });
    if (old == mTracks.end()) continue;
    t.rate = old->rate;
    t.channels = old->channels;
    t.bits = old->bits;
    t.payloadBytes = old->payloadBytes;
    t.mismatch = old->mismatch;
  }
  const int before = ChosenPid();
  mTracks = std::move(fresh);
  if (ChosenPid() != before) {
    DropPes();
    ForgetChecks();
  }
}

}  // namespace osmivane::srt
