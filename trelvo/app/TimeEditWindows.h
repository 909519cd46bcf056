// The time edit windows of a project view: up to five time entry controls
// in a row in each display, showing the fields that the time display
// layout of that display names (range start, length, end, ...).
#pragma once

#include "host/afx/Afx.h"

struct ProjektInfo;
class CSmpteEdit;

// The time edit window's skin element: its size, and where the first
// window sits inside its display (from the display's top left).
int TimeEditElementWidth();
int TimeEditElementHeight();
int TimeEditElementLeft();
int TimeEditElementTop();
// Whether the arrangement skin has a picture for the time fields: then
// each field shows it with its label and value while it is not being
// edited, and has no border; without one the fields are plain edits.
bool TimeFieldsSkinned();
// Paints a field of `kind` showing `text` in the skin's look into a DC at
// (0, 0), `width` by `height`: the picture, the kind's label ("Pos",
// "Len", ...) at its left and the value right-aligned in the element's
// text rectangle. False (nothing drawn) without the skin's picture.
bool DrawSkinnedTimeField(const ProjektInfo* project, LONG kind, const char* text, HDC dc, LONG width, LONG height);
// The room between two windows.
constexpr int kTimeEditGap = 10;
constexpr int kMaxTimeEditWindows = 5;
constexpr int kTimeEditDisplays = 3;
// The tool-tip text of every time edit window.
constexpr UINT kTimeEditTipText = 590;
// Control ids: the first one of display d is kTimeEditFirstId + 5 d.
constexpr UINT kTimeEditFirstId = 0x300;

// Places the time edit windows of a display (0 to 2) of a project view
// inside the display's rectangle, making them on first use: as many as
// the count setting of the display's row gives (at most five), each the element's
// width plus the gap to the right of the one before; windows that would
// pass the display's right edge, and those beyond the count, are hidden.
// Returns the number shown.
int LayoutTimeEditWindows(CWnd* view, ProjektInfo* project, LONG display, const RECT& displayRect);
// The window of field `index` of a display; null when it was never made.
CSmpteEdit* GetTimeEditWindow(CWnd* view, LONG display, LONG index);
// The field kind of field `index` of a row of the table (its edit map); a
// display shows the row GetTimeFieldRow gives it.
LONG TimeEditFieldKind(LONG row, LONG index);
// The number of fields of a row: its count setting, 0 to 5.
LONG TimeEditWindowCount(LONG row);
// The tool tip that names the view's time edit windows; null before the
// first layout.
CToolTipCtrl* GetTimeEditToolTip(CWnd* view);

// Field kinds with a value: the range start (the play position while the
// project plays), the range length and the range end.
enum : LONG {
  TIME_FIELD_START = 0,
  TIME_FIELD_LENGTH = 1,
  TIME_FIELD_END = 2,
  TIME_FIELD_SOURCE_POSITION = 9,
  TIME_FIELD_DESTINATION_POSITION = 10,
};
// The value of a field kind in samples: the smaller range end, the range's
// length, the larger range end; -1 for the other kinds.
LONG TimeFieldValue(const ProjektInfo* project, LONG kind);
// What a field of `kind` shows: the start, or the play position while the
// project plays; the length and the end, none (-1) while the range is a
// cursor; -1 (an empty field) for the kinds without a value.
LONG TimeFieldShownValue(ProjektInfo* project, LONG kind);

// Writes an edited value of a field kind back into the range: the start
// moves a cursor (the current display then shows it unless playback runs)
// or the range's start; the length keeps the start (a negative length keeps
// the end); the end keeps the start. A negative start puts the cursor at
// the larger end, a negative end at the smaller one. Other kinds: nothing.
void SetTimeFieldValue(ProjektInfo* project, LONG kind, LONG value);
// A time edit window of the view reported a change (its EN_CHANGE): Enter
// writes its value back, Escape shows the range's value again; both hand
// the keyboard back to the view. False for a control that is not one.
bool TimeEditWindowChanged(CWnd* view, UINT controlId);

// Flags of UpdateTimeFields and UpdateTimeDisplays.
enum : DWORD {
  TFU_NO_REDRAW = 0x1,     // set the texts without drawing them
  TFU_FROM_KIND = 0x2,     // each field shows its kind's own value, not `position`
  TFU_EVERY_FIELD = 0x8,   // every field, whatever its kind
  TFU_SKIP_EQUAL = 0x40,   // a field that shows that text already is left alone
};
// The time edit windows of the project's view whose kind is `kind` (every
// one with TFU_EVERY_FIELD) show `text` when one is given, else `position`
// in the project's time unit, or their kind's own value with TFU_FROM_KIND;
// a window that has the keyboard focus (being edited) is left alone. Each
// display shows the fields of its row (GetTimeFieldRow). Returns the kind;
// 0 without a project or when the window shows no time fields. With two
// rows a start position (kind 0, neither TFU_FROM_KIND nor TFU_EVERY_FIELD)
// also refreshes the source and destination positions and returns 10,
// unless the source and destination state is set: then that state.
LONG UpdateTimeFields(ProjektInfo* project, LONG position, LONG kind, DWORD flags, const char* text = nullptr);
extern LONG g_SourceDestinationState;
// The fields of a display's row as the view paints: every field gets its
// kind's value without drawing, then the row's windows paint at once.
void DrawTimeFieldRow(ProjektInfo* project, LONG display, HDC dc);
// The time displays of the program show a position of a project: here the
// time edit windows of its view (UpdateTimeFields).
LONG UpdateTimeDisplays(ProjektInfo* project, LONG position, LONG kind, DWORD flags);
