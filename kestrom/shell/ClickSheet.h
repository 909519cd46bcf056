// The metronome click's settings as a modeless sheet: when the click sounds
// (while recording, while playing) and, for each of its three notes (bar,
// beat, division), whether it sounds, its note and its velocity. Every
// change goes into the song the sheet was opened for at once.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct ParamList;

constexpr const char* kClickSheetTitle = "MIDI Click";

// The sheet for the song (one at a time: an open one comes to the front);
// null without the song's click object.
HWND OpenClickSheet(uint8_t* song);
// The settings list behind the sheet (for the tests).
ParamList* ClickSheetList();
