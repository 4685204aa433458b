// libFuzzer target for the AAC decoding alone: the input is cut into ADTS
// frames as a received PES would be, and each frame's access unit goes to
// the real decoder. Decoders are made once per run of inputs, one for each
// header shape (object type, rate index, channel configuration) met, and
// flushed between inputs, so that a run tests inputs, not decoder set-up.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "transport/srt/codec/aac_decoder.h"
#include "transport/srt/codec/adts_frames.h"

using namespace osmivane::srt;

namespace {

using Shape = std::tuple<int, int, int>;

// Null where no decoder can be made for the shape (remembered too).
AacDecoder* DecoderFor(const AdtsFrame& f, std::vector<AacDecoder*>& used) {
  static std::map<Shape, std::unique_ptr<AacDecoder>> decoders;
  const Shape shape{f.objectType, f.samplingIndex, f.channelConfiguration};
  auto it = decoders.find(shape);
  if (it == decoders.end()) {
    std::string reason;
    it = decoders.emplace(shape, MakeAacDecoder(f.objectType, f.samplingIndex, f.rate, f.channelConfiguration, reason))
             .first;
    if (!it->second && reason.empty()) std::abort();  // a refusal always says why
  }
  if (it->second) used.push_back(it->second.get());
  return it->second.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> backlog;
  std::vector<AacDecoder*> used;
  // Any channel count may come out (a stream's own channel element can name
  // more than its header); the receiver reads the first two of each frame,
  // so every sample the block claims must be there to read.
  const AacPcmSink check = [](const float* pcm, int channels, int frames) {
    if (pcm == nullptr || channels < 1 || frames < 0) std::abort();
    volatile float sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(channels) * static_cast<size_t>(frames); ++i) sum = sum + pcm[i];
  };

  // In pieces, as PES payloads come, so frames split across them are joined.
  for (size_t at = 0; at < size; at += 500) {
    const size_t n = size - at < 500 ? size - at : 500;
    SplitAdtsFrames(backlog, data + at, n, [&](const AdtsFrame& f) {
      if (AacDecoder* decoder = DecoderFor(f, used)) decoder->Decode(f.payload, f.size, check);
    });
  }
  for (AacDecoder* d : used) d->Flush();  // the next input starts afresh
  return 0;
}
