// The editor of the real-time dynamics effect (CCOMPRVEXOLD, dialog 169):
// the effect's named parameters edited live through the DSP context, the
// transfer curve of the type, the input, output and gain-reduction meters
// the running kernel feeds, and presets in ".dyn" files (section
// "Dynamics").
#pragma once

#include "host/base/Types.h"
#include "host/user/Window.h"
#include "trelvo/dsp/EffectMeters.h"

class TDspParamAccessor;

// One item of the mode list and the values choosing it sets.
struct OldDynamicsMode {
  const char* item;
  LONG typ;
  float center, ratio, threshold, thresgain, attack, release;
  bool centreControls, ratioControls;
};
extern const OldDynamicsMode kOldDynamicsModes[6];
// The list item of a type (-1 for a type the list does not show).
LONG OldDynamicsModeItem(LONG typ);
// Which controls a type enables.
bool OldDynamicsCentreEnabled(LONG typ);
bool OldDynamicsRatioEnabled(LONG typ);

// A value of an edit field (271 centre, 274 ratio, 283 attack, 286 release,
// 289 output gain, 277 gate level) held to its limits for a type.
float OldDynamicsLimit(int field, float value, LONG typ);
// The faders (941 centre, 940 ratio, 964 attack, 943 release, 944 output
// gain, 932 gate level): the value of a position and the position of a value.
float OldDynamicsFaderValue(int fader, LONG position, LONG typ);
LONG OldDynamicsFaderPosition(int fader, float value, LONG typ);

// Preset files: the seven keys written from, and read into, the parameters.
// Reading gives the keys' defaults for what is missing; a "Type" other
// than 1, 2, 3, 4, 5 or 7 leaves the type. False when a write fails.
bool WriteOldDynamicsPreset(const char* path, TDspParamAccessor* params);
void ReadOldDynamicsPreset(const char* path, TDspParamAccessor* params);

// The three meters of the open editor (right x, bottom y, hold, width, height).
struct OldDynamicsMeters {
  LevelMeterState input, output, reduction;
};
extern OldDynamicsMeters g_OldDynamicsMeters;
