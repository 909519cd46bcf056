// Time-code positions and their conversion from and to milliseconds, by the
// time-code format codes shared with trelvo: 2 = 30, 3 = 29.97 drop frame,
// 4 = 25, 5 = 24, 6 = 29.97 (non-drop) frames per second.
#pragma once

#include "host/base/Types.h"

enum : LONG {
  TIMECODE_30 = 2,
  TIMECODE_2997_DROP = 3,
  TIMECODE_25 = 4,
  TIMECODE_24 = 5,
  TIMECODE_2997 = 6,
};

struct Timecode {
  BYTE hours;
  BYTE minutes;
  BYTE seconds;
  WORD frames;
};

// Frames per second of a format (0 for an unknown one).
int TimecodeFramesPerSecond(LONG format);
// An unknown format gives frames 0.
Timecode MsToTimecode(double ms, LONG format);
// An unknown format counts no frames.
double TimecodeToMs(const Timecode& code, LONG format);
