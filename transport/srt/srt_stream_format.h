#pragma once
// SrtStreamFormat: what the sender's stream carries, as its configuration
// resolves it from the settings, the host's rate and the track's channels.

#include <string>

namespace osmivane::srt {

// What the stream carries, as the sender's configuration resolves it.
struct SrtStreamFormat {
  bool pcm = false;               // SMPTE 302M when true, else AAC in ADTS
  int channels = 2;               // PCM: the track's count (1..8); AAC: 1 or 2
  int outputRate = 48000;         // PCM: 48000; AAC: 44100 or 48000
  int kbps = 0;                   // AAC bitrate; 0 = automatic (96 mono, 192 otherwise)
  std::string serviceName = "Osmivane";
  std::string providerName;  // the SDT's provider: the plug-in's maker (kMakerName)

  int PcmChannels() const { return channels + (channels & 1); }  // 302M carries pairs
  int AacKbps() const { return kbps > 0 ? kbps : (channels == 1 ? 96 : 192); }
};

}  // namespace osmivane::srt
