// libFuzzer target for an NDI audio frame past its header, as the stand-in
// runtime's receiver reads it and the plug-in's NDI receiver takes it: the
// first bytes choose the header's fields (so that most inputs get past the
// strict header parser), the rest are the metadata and the samples. A frame
// the parser accepts has its metadata checked, is turned into the runtime's
// frame as a capture hands it out, and when the receiver would play it, goes
// through the adaptive resampler into a ring, with every rate and shape the
// header allows.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio_ring.h"
#include "engine/playout_state.h"
#include "platform/ndi/ndi_runtime_api.h"
#include "platform/ndi/standin_wire.h"
#include "transport/ndi/ndi_receiver.h"
#include "transport/srt/resample/adaptive_resampler.h"

using namespace osmivane;
using namespace osmivane::ndi_standin;

namespace {

template <typename T>
T Take(const uint8_t*& data, size_t& size) {
  T value{};
  const size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AudioHeader h;
  const uint8_t shape = Take<uint8_t>(data, size);
  // Mostly rates from a short list (each new rate rebuilds the resampler's
  // filter, which would make the run slow); else whatever the bytes say.
  static constexpr int32_t kRates[] = {1000, 7350, 44100, 48000, 96000, 768000};
  h.sampleRate = Take<int32_t>(data, size);
  if (shape & 1) h.sampleRate = kRates[static_cast<uint32_t>(h.sampleRate) % 6];
  h.channels = Take<uint8_t>(data, size) % (kMaxChannels + 2);
  h.samples = Take<uint16_t>(data, size) % 513;  // at 1 kHz into 48 kHz, 512 give 24576 output frames
  h.fourcc = (shape & 2) ? Take<uint32_t>(data, size) : kNdiFourccFltp;
  h.strideBytes = (shape & 4) ? Take<int32_t>(data, size) % 20000 : h.samples * 4 + (shape >> 4) * 4;
  h.metadataBytes = Take<uint16_t>(data, size) % 2048;
  h.timecode = Take<int64_t>(data, size);
  h.timestamp = Take<int64_t>(data, size);
  h.dataBytes = static_cast<uint32_t>(static_cast<uint64_t>(h.channels) * static_cast<uint32_t>(h.strideBytes));

  const auto wire = EncodeAudioHeader(h);
  AudioHeader parsed;
  if (!ParseAudioHeader(wire.data(), wire.size(), parsed)) return 0;
  // What the connection carries after the header; short inputs end in zeros.
  std::string metadata(parsed.metadataBytes, '\0');
  const size_t used = size < metadata.size() ? size : metadata.size();
  if (used > 0) std::memcpy(metadata.data(), data, used);
  data += used;
  size -= used;
  if (!ValidMetadata(metadata)) return 0;
  std::vector<uint8_t> samples(parsed.dataBytes);
  if (size > 0 && !samples.empty()) std::memcpy(samples.data(), data, size < samples.size() ? size : samples.size());

  // The frame as the stand-in's capture hands it out.
  const NdiAudioFrameV3 frame{parsed.sampleRate, parsed.channels, parsed.samples, parsed.timecode, parsed.fourcc,
                              samples.empty() ? nullptr : samples.data(), samples.empty() ? 0 : parsed.strideBytes,
                              metadata.empty() ? nullptr : metadata.c_str(), parsed.timestamp};
  if (!ndi::IsPlayableNdiAudio(frame)) return 0;
  // One resampler per rate and channel count met, so that a run does not
  // rebuild filters (what the receiver does once per source) input after input.
  static const std::unique_ptr<AudioRing> ring = std::make_unique<AudioRing>(4096);
  static PlayoutState playout;
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<srt::AdaptiveResampler>> resamplers;
  playout.hostRate.store(48000.0);
  auto& resampler = resamplers[{frame.sampleRate, std::min(frame.channels, AudioRing::kChannels)}];
  if (!resampler) resampler = std::make_unique<srt::AdaptiveResampler>();
  resampler->Feed(reinterpret_cast<const float*>(frame.data), static_cast<size_t>(frame.channelStrideBytes / 4),
                  frame.samples, frame.sampleRate, frame.channels, playout, *ring);
  return 0;
}
