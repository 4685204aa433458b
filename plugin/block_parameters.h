#pragma once
// The parameters and processor facts one audio block works with, read once
// at the start of the block so that every step of the block sees the same
// values even while the host or the editor changes them.

namespace osmivane {

struct BlockParameters {
  double sampleRate = 0.0;
  bool offline = false;
  int maxBlockFrames = 0;  // the largest block the host announced
  int mode = 0;           // "Mode", truncated: 1 = Receive
  bool bypass = false;    // "Bypass" from 0.5
  double ndiLevel = 0.0;  // dB
  double srtLevel = 0.0;  // dB
  int receiveFrom = 0;    // "Receive from", truncated: 0 = NDI, 1 = SRT
  double receiveLevel = 0.0;   // dB
  double receiveBuffer = 80.0; // ms
  int groupSize = 0;      // from "Channels"; 0 = all
  int playChannels = 0;   // "Play channels", truncated
};

}  // namespace osmivane
