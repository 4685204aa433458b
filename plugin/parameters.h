#pragma once
// The 22 host-automatable parameters, addressed by index everywhere: host,
// editor, state chunk and transport control.

namespace osmivane {

enum EParams {
  kBypass = 0,
  kNdi,
  kNdiLevel,
  kNdiBuffer,
  kSrt,
  kSrtMode,
  kSrtCodec,
  kSrtBitrate,
  kSrtPort,
  kSrtLatency,
  kSrtLevel,
  kSrtBuffer,
  kMode,
  kReceiveFrom,
  kReceiveLevel,
  kReceiveBuffer,
  kReceiveSrtMode,
  kReceiveSrtPort,
  kReceiveSrtLatency,
  kReceiveSrtTrack,
  kChannels,
  kPlayChannels,
  kNumParams
};

}  // namespace osmivane
