#include "kestrom/audio/AudioEngineServices.h"

int32_t& AudioSampleRate() {
  static int32_t rate = 44100;
  return rate;
}

int32_t SamplesForPosDelta(int32_t positionDelta, int32_t tempo) {
  if (tempo <= 0) return 0;
  // One tick lasts 625000 / tempo milliseconds (960 ticks per beat).
  int64_t ticks = positionDelta >> 8;
  int64_t scaled = ticks * 625 * AudioSampleRate();
  int64_t samples = (2 * scaled / tempo + (scaled >= 0 ? 1 : -1)) / 2;
  return static_cast<int32_t>(samples);
}

int32_t AudioOutputLatencyMs() { return 5; }

int32_t& RecordingSpaceFigure() {
  static int32_t bytes = 0;
  return bytes;
}
