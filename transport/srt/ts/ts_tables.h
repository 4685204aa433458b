#pragma once
// Readers of the program tables of a received stream, the mirror of the
// muxer's table writers: each takes one whole section (CRC included, its
// length checked by the caller) and reads only within it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "transport/srt/ts/ts_track.h"

namespace osmivane::srt {

// A section of `size` bytes worth reading: at least 16 bytes, the CRC-32/
// MPEG-2 over all but its last 4 bytes equal to them, and current.
bool IsUsableSection(const uint8_t* section, size_t size);

// The PMT PID of the first program of a PAT (table_id 0) whose number is not
// 0; none when there is no such entry or the table is not a PAT.
std::optional<uint16_t> ReadPat(const uint8_t* section, size_t size);

// The audio streams of a PMT (table_id 2) that DescribeStream lists, in PMT
// order; none when the table is not a PMT.
std::optional<std::vector<TsTrack>> ReadPmt(const uint8_t* section, size_t size);

// Names the codec and kind of one PMT entry from its stream type and
// descriptors (`length` bytes; a descriptor running past them ends the walk).
// False: the stream is not listed.
bool DescribeStream(uint8_t streamType, const uint8_t* descriptors, size_t length, TsTrack& track);

}  // namespace osmivane::srt
