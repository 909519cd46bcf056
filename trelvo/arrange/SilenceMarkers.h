// Markers at the starts of sounds that follow silent passages, found in the
// overview (peak) data of a wave project or of the source material of the
// selected objects of a virtual project (which can also be split there),
// and the dialog that sets them and deletes markers in bulk.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

enum : int {
  IDD_MARKERS_ON_SILENCE = 1550,
  IDC_SILENCE_DELETE_ALL = 3,
  IDC_SILENCE_DELETE_MATCHING = 4,
  IDC_SILENCE_TEST = 189,
  IDC_SILENCE_THRESHOLD_BAR = 276,
  IDC_SILENCE_THRESHOLD = 277,
  IDC_SILENCE_MIN_TIME_BAR = 285,
  IDC_SILENCE_MIN_TIME = 286,
  IDC_SILENCE_START_NUMBER = 287,
  IDC_SILENCE_PREFIX = 288,
  IDC_SILENCE_ADD_TIME = 289,
  IDC_SILENCE_SPLIT = 618,
};

// The threshold as an amplitude: 10^(dB x 0.05) x 32767, truncated.
LONG SilenceThresholdAmplitude(LONG db);
// The distance below which a new marker is not set, in overview values:
// rate x 30 / 128.
LONG SilenceMarkerDistance(LONG rate);

// Scans the wave project's overview (the object's source span when a target
// VIP and object are given, else the current range or the whole project)
// and sets a marker "<prefix><number>" at each sound after a silence longer
// than `minMs` below `db`; `number` runs on. With `split` the object is
// split at each marker. Returns the markers set; the start of the last
// silence goes to `lastSilence` when given.
LONG SetMarkersOnSilence(ProjektInfo* wave, ProjektInfo* target, PlayListEntry* object, LONG db, LONG minMs,
                         LONG* number, LONG addMs, const char* prefix, LONG cdMode, int split, LONG* lastSilence);

// The settings of the dialog, remembered for the program run.
struct SilenceSettings {
  LONG ss_ThresholdDb;  // -60..0
  LONG ss_MinTimeMs;    // 1..2000
  LONG ss_StartNumber;
  LONG ss_AddTimeMs;
  char ss_Prefix[64];
  int ss_Split;
};
extern SilenceSettings g_SilenceSettings;

// The detection for the project: on a VIP for every selected object (track
// by track) on its source project, on a wave project once. Returns the
// markers set.
LONG RunSilenceMarkers(ProjektInfo* project, LONG cdMode, int split);
// The dialog "Set Markers on Silence..." (mode 0) or its CD track variant
// (mode 1). IDOK, IDCANCEL, or 0 when it did not open.
int OpenMarkersOnSilence(ProjektInfo* project, LONG cdMode);
