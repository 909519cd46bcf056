// View records of the arrangement: the display record of a track (one per
// display of its project) and the current range of a project.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo {
  LONG di_Left;    // pixels
  LONG di_Top;
  LONG di_Width;
  LONG di_Height;
  float di_TopValue;
  float di_BottomValue;
  LONG di_FirstSample;  // first and last visible sample
  LONG di_LastSample;
  LONG di_DisplayIndex;
  LONG di_Flags;
  LONG di_Minimized;  // -1 while the track is shown minimised, else 0
};

// The current range of a project: start and end in samples (equal: the
// cursor), the vertical bounds and the first and last channel (-1: all).
struct RangeInfo {
  LONG ri_Left;
  LONG ri_Right;
  LONG ri_Top;
  LONG ri_Bottom;
  LONG ri_StartChannel;
  LONG ri_EndChannel;
  LONG ri_Flags;
  LONG ri_Reserved[2];
};
