/*
 * Decodes AAC access units with FFmpeg's "aac" decoder into interleaved float samples. Open builds
 * the codec context from a two-byte configuration, ProcessInput queues one unit, and ProcessOutput
 * copies one decoded frame into mInterleaved. Call ProcessOutput until it returns
 * kAacNeedMoreInput before feeding the next unit: a codec with output still waiting turns input
 * away, which comes back as kAacRefused. The context, frame and packet are reused from call to
 * call and freed by the destructor.
 */
#include "platform/aac/aac_decode_transform.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace osmivane::platform {
namespace {

constexpr const char* kStartupText =
    "The system's FFmpeg AAC codec library could not start, so there is no AAC decoder.";

std::string RefusedText(int rate, int channels) {
  return "The system's FFmpeg AAC decoder refused " + std::to_string(rate) + " Hz, " +
         std::to_string(channels) + " channel(s).";
}

}  // namespace

// Each field is masked to its width, so an oversized value loses its high bits instead of spilling
// into its neighbour; the low three bits stay 0. Object type 2, index 3 and configuration 2 give
// 0x1000 | 0x0180 | 0x0010 = 0x1190.
uint16_t AudioSpecificConfig(int objectType, int samplingIndex, int channelConfiguration) {
  return static_cast<uint16_t>(((objectType & 0x1F) << 11) | ((samplingIndex & 0x0F) << 7) |
                               ((channelConfiguration & 0x0F) << 3));
}

std::unique_ptr<AacDecodeTransform> AacDecodeTransform::Open(int objectType, int samplingIndex,
                                                             int rate, int channelConfiguration,
                                                             int channels, std::string& reason,
                                                             AacFault fault) {
  SilenceCodecLogging();
  // Owned from the start, so each early return below frees whatever exists; FFmpeg's free
  // functions accept members that are still null.
  std::unique_ptr<AacDecodeTransform> t(new AacDecodeTransform());
  t->mFrame = av_frame_alloc();
  t->mPacket = av_packet_alloc();
  if (fault == AacFault::kStartup || !t->mFrame || !t->mPacket) {
    reason = kStartupText;
    return nullptr;
  }
  const AVCodec* codec = fault == AacFault::kUnavailable ? nullptr : avcodec_find_decoder_by_name("aac");
  if (!codec) {
    reason = "The system's FFmpeg AAC decoder is not available on this computer (reinstall the system's libavcodec package).";
    return nullptr;
  }
  t->mContext = avcodec_alloc_context3(codec);
  if (!t->mContext) {
    reason = kStartupText;
    return nullptr;
  }
  // The codec reads its configuration from the AudioSpecificConfig alone.
  const uint16_t asc = AudioSpecificConfig(objectType, samplingIndex, channelConfiguration);
  // Must come from FFmpeg's allocator, because avcodec_free_context frees it. The zeroed padding
  // is for bit readers that run past the two real bytes and is not counted in extradata_size.
  auto* extradata = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!extradata) {
    reason = kStartupText;
    return nullptr;
  }
  extradata[0] = static_cast<uint8_t>(asc >> 8);
  extradata[1] = static_cast<uint8_t>(asc & 0xFF);
  t->mContext->extradata = extradata;
  t->mContext->extradata_size = 2;
  // The rate is only checked and reported here; the codec gets it through the sampling index.
  if (fault == AacFault::kRefused || rate <= 0 || avcodec_open2(t->mContext, codec, nullptr) < 0) {
    reason = RefusedText(rate, channels);
    return nullptr;
  }
  return t;
}

AacDecodeTransform::~AacDecodeTransform() {
  avcodec_free_context(&mContext);
  av_frame_free(&mFrame);
  av_packet_free(&mPacket);
}

int AacDecodeTransform::ProcessInput(const uint8_t* unit, size_t size) {
  // The 1 MiB ceiling also keeps the narrowing of size to int lossless.
  if (!unit || size == 0 || size > (1u << 20)) return kAacInvalidInput;
  // The codec may read a little past the end: give it a padded copy.
  if (av_new_packet(mPacket, static_cast<int>(size)) < 0) return kAacFailed;
  std::memcpy(mPacket->data, unit, size);
  const int r = avcodec_send_packet(mContext, mPacket);
  // The codec holds its own reference to the data by now, so the packet can be emptied for the
  // next unit.
  av_packet_unref(mPacket);
  return r < 0 ? kAacRefused : kAacOk;
}

int AacDecodeTransform::ProcessOutput(const float*& interleaved, int& channels, int& frames) {
  const int r = avcodec_receive_frame(mContext, mFrame);
  if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return kAacNeedMoreInput;
  if (r < 0) return kAacFailed;
  const int c = mFrame->ch_layout.nb_channels;
  const int n = mFrame->nb_samples;
  const auto format = static_cast<AVSampleFormat>(mFrame->format);
  // A frame with no samples or in another sample format counts as success with frames = 0, so
  // callers must check the count before using the samples.
  if (c <= 0 || n <= 0 || (format != AV_SAMPLE_FMT_FLTP && format != AV_SAMPLE_FMT_FLT)) {
    av_frame_unref(mFrame);
    frames = 0;
    channels = c > 0 ? c : 0;
    interleaved = mInterleaved.data();
    return kAacOk;
  }
  mInterleaved.resize(static_cast<size_t>(c) * n);
  if (format == AV_SAMPLE_FMT_FLT) {
    std::memcpy(mInterleaved.data(), mFrame->extended_data[0], mInterleaved.size() * sizeof(float));
  } else {
    for (int ch = 0; ch < c; ++ch) {
      const auto* src = reinterpret_cast<const float*>(mFrame->extended_data[ch]);
      // Planar to interleaved: in stereo, sample 5 of channel 1 lands at 5 * 2 + 1 = 11.
      for (int i = 0; i < n; ++i) mInterleaved[static_cast<size_t>(i) * c + ch] = src[i];
    }
  }
  av_frame_unref(mFrame);
  interleaved = mInterleaved.data();
  channels = c;
  frames = n;
  return kAacOk;
}

void AacDecodeTransform::Flush() { avcodec_flush_buffers(mContext); }

}  // namespace osmivane::platform
