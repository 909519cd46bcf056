// The "Synchronization" dialog: the sync ports and modes (MIDI clock and
// MIDI time code in and out, only one at a time), the tempos, the time-code
// offset with its correction, the frame rate, the preroll, the chase lock
// with its follow gain, hardware pitching and the speed factor.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : int {
  IDD_SYNCHRONIZATION = 1540,
  IDC_SYNC_MTC_IN = 245,
  IDC_SYNC_MTC_IN_ACTIVE = 250,
  IDC_SYNC_CLOCK_IN = 251,
  IDC_SYNC_CLOCK_IN_ACTIVE = 252,
  IDC_SYNC_CLOCK_OUT = 253,
  IDC_SYNC_CLOCK_OUT_ACTIVE = 254,
  IDC_SYNC_OFFSET_MS = 255,
  IDC_SYNC_CLOCK_IN_BPM = 256,
  IDC_SYNC_OFFSET_TIME = 257,
  IDC_SYNC_CLOCK_OUT_BPM = 258,
  IDC_SYNC_SPEED_FACTOR = 259,
  IDC_SYNC_PREROLL = 260,
  IDC_SYNC_MTC_OUT = 261,
  IDC_SYNC_CHASE_LOCK = 262,
  IDC_SYNC_FOLLOW_GAIN = 263,
  IDC_SYNC_MEDIA_IN = 264,
  IDC_SYNC_HARDWARE_PITCH = 265,
  IDC_SYNC_MTC_OUT_ACTIVE = 266,
  IDC_SYNC_CARRIED = 267,
  IDC_SYNC_RATE_FIRST = 268,  // five radios: 24, 25, 29.97 non drop, 29.97 drop, 30
  IDC_SYNC_SAMPLE_EXACT = 273,
  IDC_SYNC_CORRECTION_SPIN = 574,
  IDC_SYNC_CORRECTION = 575,
};

// Runs the dialog for a project (the sync ports are closed while it shows
// and opened again after it); IDOK or IDCANCEL.
INT_PTR RunSyncDialog(ProjektInfo* project);

// The time-code format of a frame-rate radio index (0 -> 5, 1 -> 4, 2 -> 6,
// 3 -> 3, 4 -> 2) and back (an unknown format gives the 25 fps radio).
LONG SyncFormatOfRateIndex(int index);
int SyncRateIndexOfFormat(LONG format);
