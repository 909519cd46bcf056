#include "trelvo/dsp/DitherNoise.h"

#include <cmath>
#include <cstdlib>

#include "trelvo/settings/ProgramSettings.h"

float g_DitherNoise[kDitherNoiseCount] = {};

namespace {
// rand() in the range 0..32767.
LONG Rand15() { return std::rand() & 0x7FFF; }
}  // namespace

void BuildDitherNoiseTable() {
  const LONG type = g_Settings.DitherFlags;
  if (type != 2 && type != 3) {
    for (float& v : g_DitherNoise) v = 0.0f;
    return;
  }
  // The amplitude: 2^depth / 128, so that one bit of depth spans one 16-bit
  // step once the pointer scales the values by 1/256.
  const double amplitude = std::pow(2.0, static_cast<double>(g_Settings.DitherBits)) / 128.0;
  double sum = 0.0;
  for (float& v : g_DitherNoise) {
    if (type == 2)
      v = static_cast<float>((Rand15() - 16384) * amplitude);
    else
      v = static_cast<float>((Rand15() + Rand15() - 32768) * amplitude / 2.0);
    sum += v;
  }
  const float mean = static_cast<float>(sum * 0.0000125);
  for (float& v : g_DitherNoise) v -= mean;
}
