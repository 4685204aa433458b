/*
 * Collects interleaved float samples into units of kUnitFrames and encodes each with FFmpeg's
 * "aac" encoder. ProcessInput fills mFrame from mFill on, SubmitUnit sends it once full, and
 * ProcessOutput fetches the packets. When the codec takes no more input, the full unit waits in
 * mFrame until ProcessOutput or the next ProcessInput sends it. Callers therefore alternate the
 * two, offering again the frames that ProcessInput did not take.
 */
#include "platform/aac/aac_encode_transform.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace osmivane::platform {
namespace {

// The reasons keep the wording users know from the other platforms' builds and
// name what is true here: the system's FFmpeg codec library (libavcodec).
constexpr const char* kStartupText =
    "The system's FFmpeg AAC codec library could not start, so there is no AAC encoder.";

std::string RefusedText(int rate, int channels, int kbps) {
  return "The system's FFmpeg AAC encoder refused " + std::to_string(rate) + " Hz, " +
         std::to_string(channels) + " channel(s), " + std::to_string(kbps) + " kbps.";
}

// The finite check comes first because std::clamp would let a NaN through. An infinity becomes
// silence, not full scale.
float SafeSample(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

std::unique_ptr<AacEncodeTransform> AacEncodeTransform::Open(int rate, int channels, int kbps,
                                                             std::string& reason, AacFault fault) {
  SilenceCodecLogging();
  std::unique_ptr<AacEncodeTransform> t(new AacEncodeTransform());
  t->mFrame = av_frame_alloc();
  t->mPacket = av_packet_alloc();
  if (fault == AacFault::kStartup || !t->mFrame || !t->mPacket) {
    reason = kStartupText;
    return nullptr;
  }
  const AVCodec* codec = fault == AacFault::kUnavailable ? nullptr : avcodec_find_encoder_by_name("aac");
  if (!codec) {
    reason = "The system's FFmpeg AAC encoder is not available on this computer (reinstall the system's libavcodec package).";
    return nullptr;
  }
  // Implausible values leave the context null, so they end in the same refusal as a failed
  // allocation.
  const bool plausible = rate > 0 && channels >= 1 && channels <= 8 && kbps > 0;
  t->mContext = plausible ? avcodec_alloc_context3(codec) : nullptr;
  if (fault == AacFault::kRefused || !t->mContext) {
    reason = RefusedText(rate, channels, kbps);
    return nullptr;
  }
  AVCodecContext* c = t->mContext;
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = rate;
  // Widened before the multiplication, so a large kbps cannot overflow int.
  c->bit_rate = int64_t{kbps} * 1000;
  c->profile = FF_PROFILE_AAC_LOW;
  c->time_base = AVRational{1, rate};
  av_channel_layout_default(&c->ch_layout, channels);
  // The unit size is fixed here: mFrame, mFill and the timestamps all count in kUnitFrames, so a
  // codec with another frame size cannot be used.
  if (avcodec_open2(c, codec, nullptr) < 0 || c->frame_size != kUnitFrames) {
    reason = RefusedText(rate, channels, kbps);
    return nullptr;
  }
  AVFrame* f = t->mFrame;
  f->format = AV_SAMPLE_FMT_FLTP;
  f->sample_rate = rate;
  f->nb_samples = kUnitFrames;
  if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0) {
    reason = kStartupText;
    return nullptr;
  }
  t->mChannels = channels;
  return t;
}

AacEncodeTransform::~AacEncodeTransform() {
  avcodec_free_context(&mContext);
  av_frame_free(&mFrame);
  av_packet_free(&mPacket);
}

// Returns how many frames were taken, at most what the current unit still lacks. With 100 missing
// and 250 offered it takes 100, and the caller passes the other 150 again.
int AacEncodeTransform::ProcessInput(const float* interleaved, int frames) {
  if (frames <= 0 || !interleaved) return 0;
  // A waiting unit must leave before new samples can go in. Returning 0 means none of this input
  // was used.
  if (mFill == kUnitFrames && SubmitUnit() != kAacOk) return 0;
  // The codec may still reference the buffer of the last unit sent. This call gives the frame a
  // private copy if so, keeping samples already gathered.
  if (av_frame_make_writable(mFrame) < 0) return 0;
  const int take = std::min(frames, kUnitFrames - mFill);
  for (int ch = 0; ch < mChannels; ++ch) {
    float* dst = reinterpret_cast<float*>(mFrame->extended_data[ch]) + mFill;
    for (int i = 0; i < take; ++i) dst[i] = SafeSample(interleaved[i * mChannels + ch]);
  }
  mFill += take;
  if (mFill == kUnitFrames) SubmitUnit();  // a refusal keeps the unit for the next call
  return take;
}

int AacEncodeTransform::SubmitUnit() {
  // Counted in samples, matching the 1/rate time base. A retry after EAGAIN carries the same
  // stamp, while a lost unit still advances it, so later units keep their place in time.
  mFrame->pts = mNextPts;
  const int r = avcodec_send_frame(mContext, mFrame);
  if (r == AVERROR(EAGAIN)) return kAacNeedMoreInput;  // drain output first
  // Any other outcome consumes the unit: a refused one is lost, not retried.
  mFill = 0;
  mNextPts += kUnitFrames;
  return r < 0 ? kAacRefused : kAacOk;
}

// The unit points into mPacket and is valid only until the next call, which begins by releasing
// it.
int AacEncodeTransform::ProcessOutput(const uint8_t*& unit, size_t& size) {
  av_packet_unref(mPacket);
  int r = avcodec_receive_packet(mContext, mPacket);
  // The codec is empty while a full unit waits: send it and ask once more, so the caller need not
  // supply input to get it moving.
  if (r == AVERROR(EAGAIN) && mFill == kUnitFrames && SubmitUnit() == kAacOk) {
    r = avcodec_receive_packet(mContext, mPacket);
  }
  if (r == AVERROR(EAGAIN)) return kAacNeedMoreInput;
  if (r < 0) return kAacFailed;
  unit = mPacket->data;
  size = static_cast<size_t>(mPacket->size);
  return kAacOk;
}

}  // namespace osmivane::platform
