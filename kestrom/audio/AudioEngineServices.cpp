/*
 * Hands out two engine-wide figures by reference to function-local statics, so a caller's write
 * changes them for everyone, and converts position differences to samples.
 */
#include "kestrom/audio/AudioEngineServices.h"

#include "kestrom/audio/AudioTime.h"

int32_t& AudioSampleRate() {
  static int32_t rate = 44100;
  return rate;
}

int32_t SamplesForPosDelta(int32_t positionDelta, int32_t tempo) {
  if (tempo <= 0) return 0;
  // The one rounding rule of the audio time conversions.
  return audiotime::RoundMulDiv(positionDelta >> 8, Rate625(), tempo);
}

int32_t AudioOutputLatencyMs() { return 5; }

int32_t& RecordingSpaceFigure() {
  static int32_t bytes = 0;
  return bytes;
}
