// The matrix editor (piano roll; class 2, kind 0x7042): the notes of a
// sequence as boxes on 128 pitch rows against time, with a keyboard column
// at the left, the bar ruler on top and the parameter column (In and Out
// switches, tools, parameter box). The mouse selects, draws, moves,
// resizes, erases, glues and changes the velocity of notes; the keyboard
// column plays and selects pitches; the window follows the song position
// and answers the update messages.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/shell/EditorWindows.h"

struct WindowRec;

constexpr uint16_t kMatrixClassWord = 0x7042;
constexpr int kMatrixClass = 2;
constexpr int kPitchRows = 128;

int32_t MatrixClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// Row height of a vertical zoom step (0 .. 12; outside clamped).
int MatrixRowHeight(int vZoom);
// The palette index of a velocity's colour, and its RGB.
int VelocityColourIndex(int velocity);
COLORREF VelocityColour(int velocity);

struct MatrixGeometry {
  int width = 0, height = 0;
  int headerBottom = 0;
  int paramRight = 0;    // the parameter column's right edge
  int contentLeft = 0;   // the note area (right of the keyboard column)
  int rulerTop = 0, rulerBottom = 0;
  int rowsTop = 0;       // pitch 127's row before scrolling
  int areaRight = 0, areaBottom = 0;
  int rowHeight = 8;
  int toolsY = 0, boxY = 0;
};
MatrixGeometry MatrixLayout(EditorView* view, HWND window);
// The pitch at a y (clamped to 0 .. 127), and a pitch row's top (scrolled).
int PitchAtY(EditorView* view, HWND window, int y);
int PitchRowTop(EditorView* view, HWND window, int pitch);

// A note's box as drawn (false when the event is no drawn note).
struct NoteBox {
  int left = 0, top = 0, width = 0, height = 0;
};
bool MatrixNoteBox(EditorView* view, HWND window, const uint8_t* note, NoteBox* box);
uint8_t* MatrixNoteAt(EditorView* view, HWND window, int x, int y, NoteBox* box);

// The matrix's tools in their box order.
constexpr int kMatrixToolCount = 6;
uint8_t MatrixToolAt(int index);
constexpr uint8_t kToolVelocity = 41;

void PlayKey(int32_t sequence, int pitch);
int SelectNotesOfPitch(int32_t sequence, int pitch);
// Joins each run of selected notes of a pitch into its first; the count
// of notes joined.
int GlueNotes(int32_t sequence);
// Divides the selected notes that a position (in the sequence) lies inside;
// repeated, their rests again in pieces of the first piece's length while
// more than 80 ticks remain. The number of cuts made.
int DivideSelectedNotes(int32_t sequence, int32_t position, bool repeat);
// A matrix or hyper window made to show a folder becomes an arrange view
// of it, and back to its own kind when it is made to show a sequence; each
// kind keeps its own scroll, zoom and column widths. 1 when it switched.
int SwitchFolderView(WindowClassRec* view, int32_t sequence, bool reset);
void SwapViewSettings(WindowClassRec* view);
// A closed window's remembered kind is dropped.
void ForgetFolderView(const WindowClassRec* view);
// Scrolls so that the row of the first selected note (or pitch) is in the
// middle when it lies outside the visible rows; whether it scrolled.
bool ScrollToNote(EditorView* view, HWND window, bool events, int pitch);
void MatrixScrollTo(EditorView* view, HWND window, int32_t hScroll, int32_t vScroll);

// The commands of the matrix's local menus (0x100 asks whether enabled,
// 0x200 whether checked).
int MatrixLocatorsCommand(int flags);
int MatrixParametersCommand(int flags);
int MatrixWhiteBackgroundCommand(int flags);
