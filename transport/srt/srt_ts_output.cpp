/*
 * Wraps audio into access units and hands each to the muxer with the stream's sample time; the
 * muxer's packets come back through SendPacket on this same object. Progress lives in the shared
 * SrtSendStream, so a part-filled block or datagram outlives this view. Without a closing Flush, a
 * partial datagram waits for later packets.
 */
#include "transport/srt/srt_ts_output.h"

#include <cstring>

#include "transport/srt/codec/adts_header.h"
#include "transport/srt/codec/smpte302m.h"

namespace osmivane::srt {

// On entry the fill is a multiple of 188 below 1316, so the seventh packet lands exactly on the
// limit.
void SrtTsOutput::SendPacket(const uint8_t* packet) {
  std::memcpy(mStream.datagram.data() + mStream.datagramFill, packet, kTsPacketSize);
  mStream.datagramFill += kTsPacketSize;
  if (mStream.datagramFill == kSrtPayloadSize) {
    mMessages.SendMessage(mStream.datagram.data(), kSrtPayloadSize);
    mStream.datagramFill = 0;
  }
}

void SrtTsOutput::Flush() {
  if (mStream.datagramFill == 0) return;
  mMessages.SendMessage(mStream.datagram.data(), mStream.datagramFill);
  mStream.datagramFill = 0;
}

void SrtTsOutput::WritePcmFrame(const float* frame, int channels) {
  SrtSendStream& s = mStream;
  if (!s.format.pcm) {
    s.encoderInput.insert(s.encoderInput.end(), frame, frame + channels);
    return;
  }
  // A mono source goes out as two equal channels; an odd count's added channel
  // repeats the first.
  const int pcmChannels = s.format.PcmChannels();
  // The block is planar, channel k starting at k * 480: with 3 source channels PcmChannels gives
  // 4, and k = 3 stores frame[0] at 1440 + pcmFrameCount.
  for (int k = 0; k < pcmChannels; ++k) {
    s.pcmBlock[static_cast<size_t>(k) * kPcmBlockFrames + s.pcmFrameCount] =
        k < channels ? frame[k] : frame[0];
  }
  if (++s.pcmFrameCount < kPcmBlockFrames) return;
  const size_t size = Smpte302mSize(pcmChannels, kPcmBlockFrames);
  if (s.pesBuffer.size() != size) s.pesBuffer.resize(size);
  PackSmpte302m(s.smpte302mCounter, s.pcmBlock.data(), kPcmBlockFrames, pcmChannels,
                kPcmBlockFrames, s.pesBuffer.data());
  s.muxer.WriteAccessUnit(s.pesBuffer.data(), size, s.SampleTime(), *this);
  s.outputSampleCount += kPcmBlockFrames;
  s.pcmFrameCount = 0;
}

void SrtTsOutput::WriteAdtsFrame(const uint8_t* frame, size_t size) {
  SrtSendStream& s = mStream;
  uint8_t header[kAdtsHeaderSize];
  if (!WriteAdtsHeader(header, s.format.outputRate, s.format.channels, size)) return;
  const size_t total = kAdtsHeaderSize + size;
  // Only ever grows, so bytes of a longer earlier unit may follow this one; the muxer is given
  // total, not size().
  if (s.pesBuffer.size() < total) s.pesBuffer.resize(total);  // keeps its capacity
  std::memcpy(s.pesBuffer.data(), header, kAdtsHeaderSize);
  std::memcpy(s.pesBuffer.data() + kAdtsHeaderSize, frame, size);
  s.muxer.WriteAccessUnit(s.pesBuffer.data(), total, s.SampleTime(), *this);
  // One AAC-LC frame covers 1024 samples per channel, whatever its size in bytes.
  s.outputSampleCount += 1024;
}

}  // namespace osmivane::srt
