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

struct WindowRec;

constexpr int kParamBoxWidth = 160;
constexpr int kParamBoxRowHeight = 16;
constexpr int kParamBoxValueX = 86;
constexpr int kParamBoxButtonX = kParamBoxValueX - 12;

// Refills the box for what a window shows (a folder's selected launches, or
// a plain sequence's own launch) and draws it at the window's left edge.
void DrawParamBoxView(WindowRec* window, int32_t sequence, int rows, int height);
// The row under a y of the box (-1: the header or below the rows).
int ParamBoxRowAt(int y, int rows);
// A click at x, y of the box; 1 when something changed or a chooser opened.
int32_t ClickParamBoxView(WindowRec* window, int32_t sequence, int rows, int x, int y);

struct WindowClassRec;
// The class handler of the sequence editors whose content is not drawn
// here yet (event lists, matrix, hyper and score): their parameter box with
// the long row list at the left.
int32_t SequenceEditorClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
