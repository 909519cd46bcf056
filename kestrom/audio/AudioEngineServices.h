// What the song model asks of the audio engine: its sample rate, the number
// of samples in a position difference, and its output latency.
#pragma once

#include <cstdint>

// The audio engine's sample rate (44100 until a device sets another).
int32_t& AudioSampleRate();
// Samples in a position difference (ticks << 8) at a tempo (1/10000 BPM),
// rounded to the nearest sample.
int32_t SamplesForPosDelta(int32_t positionDelta, int32_t tempo);
// The output latency in milliseconds (the audio layer reports 5).
int32_t AudioOutputLatencyMs();
// The free disk space for recordings, in bytes (measured when the
// preferences are read).
int32_t& RecordingSpaceFigure();
