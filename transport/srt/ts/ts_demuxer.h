#pragma once
// TsDemuxer: reads the received transport stream packet by packet. It follows
// the PAT to the program's PMT, keeps the PMT's audio streams as the track
// list, counts and measures every track from the first bytes of its PES
// packets, and reassembles the PES packets of the one chosen track, which it
// hands to a TsPesSink. Continuity counters of the listed tracks are watched;
// lost packets on the chosen track drop the partial PES and make the sink
// bridge the gap before the next one.
//
// Every read of the packet, the sections and the PES header stays within
// them; sections are bounded to 4096 bytes and a PES to 1 MiB, so arbitrary
// input cannot grow memory. The buffers keep their capacity between packets.
//
// Single-threaded: a local of the receiver's thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "transport/srt/ts/ts_pes_sink.h"
#include "transport/srt/ts/ts_track.h"

namespace osmivane::srt {

struct TsSectionBuffer {
  std::vector<uint8_t> bytes;
  bool collecting = false;

  void Clear() {
    bytes.clear();
    collecting = false;
  }
};

class TsDemuxer {
 public:
  static constexpr size_t kMaxSectionSize = 4096;
  static constexpr size_t kMaxPesSize = 1048576;

  // One 188-byte packet whose first byte is 0x47.
  void ParsePacket(const uint8_t* packet, TsPesSink& sink);

  // Track `number` (1-based) becomes the one played; a change drops the PES
  // being gathered.
  void ChooseTrack(int number);
  // Forgets the stream (a new connection or source); the chosen number stays.
  void Reset();

  const std::vector<TsTrack>& Tracks() const { return mTracks; }
  int ChosenTrack() const { return mChosen; }
  int PmtPid() const { return mPmtPid; }

 private:
  void AddSectionData(TsSectionBuffer& buffer, const uint8_t* payload, size_t n, bool unitStart, bool isPat);
  void CompleteSection(TsSectionBuffer& buffer, bool isPat);
  void ParsePmt(const uint8_t* section, size_t size);
  void StartPes(TsTrack& track, bool chosen, const uint8_t* payload, size_t n, TsPesSink& sink);
  void CompletePes(TsPesSink& sink);
  void CheckPayload(TsTrack& track, const uint8_t* data, size_t n);
  void WatchPts(const TsPesSink& sink);
  void ForgetChecks();
  void DropPes();
  int ChosenPid() const;

  int mPmtPid = -1;
  TsSectionBuffer mPat;
  TsSectionBuffer mPmt;
  std::vector<TsTrack> mTracks;
  std::map<uint16_t, uint8_t> mContinuity;
  int mChosen = 1;
  std::vector<uint8_t> mPes;
  uint64_t mExpectedLength = 0;
  int64_t mPts = -1;
  bool mAssembling = false;
  bool mDiscontinuity = false;
  // The chosen track's payload checks (CheckPayload): 302M packets in a row
  // that cannot be read, and AAC bytes in a row with no ADTS header.
  int mBadPcmPackets = 0;
  uint64_t mAacBytesWithoutHeader = 0;
  // The chosen track's PTS left the expected run, and the gap was counted.
  bool mPtsAdrift = false;
};

// The rate and channels (and for 302M the bits) a track's PES data starts
// with; what the first bytes do not show is left as it was.
void MeasureTrack(TsTrack& track, const uint8_t* data, size_t n);

}  // namespace osmivane::srt
