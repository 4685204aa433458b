#pragma once
// The speaker arrangement a DAW uses for a channel count: mono, stereo, quad,
// 5.1, 7.1; other counts take the first speakers in order.

#include <cstdint>

#include "platform/vst3abi/vst3_abi.h"

inline v3_speaker_arrangement SpeakerArrangementFor(int channels) {
  switch (channels) {
    case 1: return V3_SPEAKER_M;
    case 2: return V3_SPEAKER_L | V3_SPEAKER_R;
    case 4: return V3_SPEAKER_L | V3_SPEAKER_R | V3_SPEAKER_LS | V3_SPEAKER_RS;
    case 6: return V3_SPEAKER_L | V3_SPEAKER_R | V3_SPEAKER_C | V3_SPEAKER_LFE | V3_SPEAKER_LS | V3_SPEAKER_RS;
    case 8:
      return V3_SPEAKER_L | V3_SPEAKER_R | V3_SPEAKER_C | V3_SPEAKER_LFE | V3_SPEAKER_LS | V3_SPEAKER_RS |
             V3_SPEAKER_SL | V3_SPEAKER_SR;
    default: return channels >= 1 && channels < 64 ? (uint64_t{1} << channels) - 1 : 0;
  }
}
