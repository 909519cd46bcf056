// Time-code fields of the synchronisation code and the program-wide SMPTE
// settings that the time formatting reads.
#pragma once

#include "host/base/Types.h"

struct SmpteFields {
  BYTE hours;
  BYTE minutes;
  BYTE seconds;
  WORD frames;
};

// Milliseconds as time-code fields for a frame-format code (2 = 30, 3 = 30
// drop frame, 4 = 25, 5 = 24, 6 = 29.97 frames per second).
SmpteFields MsToSmpteFields(double ms, LONG frameFormat);
// Time-code fields back to milliseconds.
double SmpteFieldsToMs(LONG hours, LONG minutes, LONG seconds, LONG frames, LONG frameFormat);

// The global SMPTE settings: the frame rate (24, 25, 30, or 1000 for
// SMPTE/milliseconds; 25 after the settings defaults), the frame-format code
// and the SMPTE offset in milliseconds (copied from and to the active
// project's sync settings).
LONG& GlobalSmpteFrameRate();
LONG& GlobalFrameFormat();
LONG& GlobalSmpteOffset();
