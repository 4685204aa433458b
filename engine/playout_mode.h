#pragma once
// PlayoutMode: the action the receive playout has pending. It waits until the
// current fade-out has reached 0, so that no change is ever heard as a click.

namespace osmivane {

enum PlayoutMode : int {
  kSteady = 0,     // nothing pending
  kSkipAhead = 1,  // drop the oldest buffered frames measured as too many, go on playing
  kRebuffer = 2,   // stop playing and buffer up to the target again
  kNewSource = 3,  // empty the ring, then buffer up again
  kRemap = 4,      // switch to the requested ChannelMap, go on playing
};

}  // namespace osmivane
