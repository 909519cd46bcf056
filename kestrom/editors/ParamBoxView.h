// The parameter box as the editor windows draw it in a strip at their left:
// the header line (" MIDI THRU", the sequence's name or "nn selected"),
// then the rows with their labels and values (seven in the arrange window,
// the long list of thirteen in the other editors). A click on a row's value
// changes it: Loop toggles, the button beside Transpose and Qua opens the
// popup chooser, the other rows follow the mouse up and down; a double
// click types the value (Tab, Up, Down and the arrows at the text's ends
// move the typing to the row above or below).
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct WindowRec;

constexpr int kParamBoxWidth = 160;
constexpr int kParamBoxRowHeight = 16;
constexpr int kParamBoxValueX = 86;
constexpr int kParamBoxButtonX = kParamBoxValueX - 12;
// A box narrower than 140 pixels: each row its label's line and its value's.
constexpr int kNarrowLabelHeight = 9;
constexpr int kNarrowBoxRowHeight = kNarrowLabelHeight + kParamBoxRowHeight;

// Refills the box for what a window shows (a folder's selected launches, or
// a plain sequence's own launch) and draws it at the window's left edge.
void DrawParamBoxView(WindowRec* window, int32_t sequence, int rows, int height);
// The row under a y of the box (-1: the header or below the rows).
int ParamBoxRowAt(int y, int rows);
// Where a row's value and its entry button lie in a box at x, y of a width.
RECT ParamBoxValueRect(int x, int y, int width, int row);
RECT ParamBoxButtonRect(int x, int y, int width, int row);
// A click at x, y of the box; 1 when something changed or a chooser opened.
int32_t ClickParamBoxView(WindowRec* window, int32_t sequence, int rows, int x, int y);
// The same for a box at x, y of a width (the arrange's parameter column).
void DrawParamBoxViewAt(WindowRec* window, int32_t sequence, int rows, int x, int y, int width, int height);
int32_t ClickParamBoxViewAt(WindowRec* window, int32_t sequence, int rows, int x, int y, int boxX, int boxY,
                            int width);

struct WindowClassRec;
// The class handler of the sequence editors whose content is not drawn
// here yet (event lists, matrix, hyper and score): their parameter box with
// the long row list at the left.
int32_t SequenceEditorClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
