// The offline time stretch (effect 15), pitch shift (16) and resample (17)
// of a wave project's range, with the settings of the resampling dialog:
// the grain/beat engine, the phase vocoder ("Smooth") or the splice and
// filtered resampling workers.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

struct StretchSettings {
  float PitchSemitones = 0.0f;
  LONG Algorithm = 1;   // 1 Standard, 2 Smooth, 3 Drum Loop Mode
  LONG Smoothness = 2;  // 0 .. 4
  float TimeFactor = 1.1f;
  float TimeFactor2 = 1.1f;
  LONG Operation = 3;  // 0 change rate, 1 resampling, 2 pitch shifting, 3 time stretching
  LONG FilterTaps = 24;
  LONG RealtimeFilterTaps = 0;
  LONG FadeLength = 900;
};

extern StretchSettings g_StretchSettings;

constexpr UINT kTextNo8Bit = 1026;

// The result, (end - start) x ResaFaktor frames, written from destStart of
// the destination (the host passes the old project length). 1 done, 0
// refused (8-bit material).
int ApplyTimeStretch(ProjektInfo* dest, ProjektInfo* source, LONG start, LONG end, LONG destStart);
// (end - start) frames at destStart, pitch changed by 1 / ResaFaktor; the
// frames behind them up to (end - start) x (1 + 1 / ResaFaktor) + 1 are
// scratch. 1 done, 0 refused.
int ApplyPitchShift(ProjektInfo* dest, ProjektInfo* source, LONG start, LONG end, LONG destStart);

// Change detection of the dialog's preview.
int StretchSettingsUnchanged();
void SnapshotStretchSettings();

LONG GetEditRangeLength(ProjektInfo* project);
LONG GetEditSampleRate(ProjektInfo* project);

// The menu's "Resample / Timestretching...": the dialog, then the effect it
// answers on the range (the whole project when none is marked), one undo
// step; 1 when the range was changed.
int RunResampleEffect(ProjektInfo* project);
// The dialog alone: 15, 16 or 17 after OK, 0 after Cancel.
int RunResampleDialog(ProjektInfo* project);

// The beat detection of the dialog's Drum Loop Mode: the threshold
// (0 .. 100), whether "Find Beat Markers" is on, whether a detection ran
// since the markers were saved, and 1 while one runs.
extern float g_BeatThreshold;
extern int g_FindBeatMarkersOn;
extern int g_BeatMarkersFound;
extern int g_BeatDetectionRunning;

// The time and pitch faders of the dialog: a factor 0.5 .. 2.0 (held to it)
// at the positions 0 .. 10000, 1.0 in the middle, and back.
int StretchFaderPosition(double v);
double StretchFaderValue(int position);
