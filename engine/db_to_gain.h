#pragma once

namespace osmivane {

// A level in dB as a linear gain: 0 at -60 dB ("-inf") and below, else
// 10^(dB / 20). Any thread.
float DbToGain(double levelDb);

}  // namespace osmivane
