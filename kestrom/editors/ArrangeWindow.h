// The arrange window of a song (class 9): the tracks of the folder it shows
// as rows with their instruments, the folder's sequences as boxes at their
// bars on a bar ruler, and the song position line that follows playback;
// a click selects the sequence under the mouse.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct WindowClassRec;
struct WindowRec;

int32_t ArrangeClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// The layout of the arrange view.
constexpr int kArrangeRulerHeight = 20;
constexpr int kArrangeTrackWidth = 180;
constexpr int kArrangeRowHeight = 20;

// The tool buttons in the ruler above the track list: the pointer (tool 0)
// and the insert tool (14) that launches a new sequence where it clicks.
constexpr int kArrangeToolCount = 2;
struct ArrangeToolButton {
  int tool;
  const char* label;
  int x, width;
};
ArrangeToolButton ArrangeToolButtonAt(int index);
// The tool button under a point of the view, or -1.
int ArrangeToolAt(int x, int y);

// The x of a song position in an arrange view, and the launch under a
// point (null: none).
int ArrangePositionX(const WindowClassRec* view, int32_t position);
uint8_t* ArrangeLaunchAt(const WindowClassRec* view, int x, int y);
// The fill of a sequence's box: its own colour, else the song's default
// colour, else the plain box colour; a selected box at half brightness.
COLORREF ArrangeBoxColour(int32_t sequence, bool selected);
// The song position under an x of the view (bar 1 left of the lanes).
int32_t ArrangePositionAt(const WindowClassRec* view, int x);
// The left x of the track list's record buttons (-1: the list shows none).
int ArrangeRecordButtonX(const WindowClassRec* view);
