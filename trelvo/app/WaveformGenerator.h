// The waveform generator: a new wave project holding a test signal
// (rectangle, triangle, sine, rising or falling saw, white noise) of a
// frequency, level, length, channel count, storage and sample rate; placed
// as an object into the VIP it was started from.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

enum : int {
  WAVEFORM_RECTANGLE = 0,
  WAVEFORM_TRIANGLE = 1,
  WAVEFORM_SINE = 2,
  WAVEFORM_SAW_UP = 3,
  WAVEFORM_SAW_DOWN = 4,
  WAVEFORM_NOISE = 5,
};

// The generator's settings for the program run (never written to the
// profile); the dialog's first opening fills them with the defaults.
struct GeneratorSettings {
  float gs_Frequency;  // Hz
  float gs_Length;     // samples
  int gs_Channels;     // 1 mono, 2 stereo
  int gs_Storage;      // 1 RAM, 2 hard disk
  int gs_Resolution;   // 16, or 24 for 32-bit float
  int gs_Level;        // dB peak, never above 0
  int gs_Rate;         // 44100, 48000 or 96000
  int gs_Waveform;     // WAVEFORM_...
  int gs_UseActive;    // take format and storage from the active wave project
};
extern GeneratorSettings g_GeneratorSettings;
extern bool g_GeneratorSettingsSet;

// The first-run defaults.
GeneratorSettings DefaultGeneratorSettings();

// The length cap of the dialog's length fields (2^30 samples).
constexpr double kGeneratorMaxLength = 1073741824.0;

// Fills every channel of a wave project with the waveform at the frequency,
// at the level and resolution of the settings; while the processing flag is
// set. When it is still set at the end the project counts one change and
// its overviews are rebuilt.
void GenerateWaveform(ProjektInfo* project, int waveform, double frequency);
// One channel record (both sides of an interleaved record get the same
// value); another waveform code does nothing.
void GenerateChannel(ProjektInfo* project, SampleInfo* channel, int waveform, double frequency);

// The command: the dialog, and on OK the new project (with `project` the
// calling window's project or null).
void RunWaveformGenerator(ProjektInfo* project);
