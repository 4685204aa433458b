/*
 * Converts decibels to linear amplitude; a level a rounding error above -60 still gives exact
 * silence.
 */
#include "engine/db_to_gain.h"

#include <cmath>

namespace osmivane {

float DbToGain(double levelDb) {
  if (levelDb <= -59.999999999) return 0.0f;
  return static_cast<float>(std::pow(10.0, levelDb / 20.0));
}

}  // namespace osmivane
