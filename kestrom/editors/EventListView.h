// The event list window (class 1), the tempo list (class 11) and the
// signature list (class 34): one row per event of the shown list, drawn and
// hit by the event row routines of the song model, framed by a start and an
// end line. The header column at the left holds the window switches, the
// scroll arrows and, by list, the type buttons that filter and create
// events, or the tempo list's Create button, frame rate and Detect box.
// Field edits become value changes of the selected events with one undo
// step per run of edits of one field kind.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"

struct WindowClassRec;
struct WindowRec;
struct RowView;

int32_t EventListClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// The layout: the header column right of the parameter box (event list)
// or at the left edge, then the rows under the column titles.
constexpr int kEventHeaderWidth = 62;
constexpr int kTypeButtonSize = 28;
constexpr int kTypeButtonTop = 88;
constexpr int kListRowWidthCells = 48;
constexpr int kCreateButtonX = 5, kCreateButtonY = 63, kCreateButtonW = 52, kCreateButtonH = 18;
extern const char* const kStartOfListText;
extern const char* const kEndOfListText;

struct EventListGeometry {
  int headerX = 0;  // the header column
  int rowsX = 0;    // the rows' left edge
  int top = 0;      // the first row's top (below the column titles)
  int rowHeight = 16;
};
EventListGeometry EventListLayout(const WindowClassRec* view);

// The type buttons: the mask each is bound to (button 8: hideDataRows) and
// the event it creates (status, data 1, data 2).
struct TypeButton {
  int16_t mask;
  uint8_t status, data1, data2;
};
const TypeButton& TypeButtonOf(int button);
// Where button 0..7 lies relative to the header column.
void TypeButtonPlace(int button, int* x, int* y);
// Whether a status is hidden by a type filter (statuses below 0x80 by bit 15).
bool TypeFiltered(int16_t typeFilter, uint8_t status);

// The rows: the start line (row 0), the events (with their continuation
// rows unless hidden), the end line. Each entry is the cell (null for the
// two frame lines).
int EventListRowCount(const WindowClassRec* view);
uint8_t* EventListRowCell(const WindowClassRec* view, int row);
// The row whose cell is given (-1: not shown).
int EventListRowOf(const WindowClassRec* view, const uint8_t* cell);
// The focus offset and the scroll limits of the list.
int ListFocusOffset(const WindowClassRec* view, int viewHeight);
void ListScrollLimits(const WindowClassRec* view, int viewHeight, int* minimum, int* maximum);

// Field edits: the field kind of a value change, the change applied to the
// selected events with one undo step per run of one kind.
int FieldKindFor(const WindowClassRec* view, const uint8_t* event, int kind);
int ChangeEventField(WindowClassRec* view, int32_t delta, uint8_t* event, int32_t value, int kind, int modifiers);
int EventListFieldEdited(WindowClassRec* view, uint8_t* event, int rowFieldKind, int32_t newValue, int32_t oldValue,
                         int modifiers);
// The value-change kind of a field of the rows (-1: not a value), and the
// step of a field's mouse drag.
int ValueChangeKindOf(const WindowClassRec* view, const uint8_t* event, int rowFieldKind);
int FieldDragStep(int rowFieldKind);
// The kind of the last field edit (-1: none); Undo and the end of a
// recording forget it.
int& LastEditKind();
void ResetEditMemory();
// "+" and "-" (with Shift: 12 steps for pitch, 10 otherwise).
int EventListKeyPlusMinus(WindowClassRec* view, int key, int modifiers);
// A type button clicked (with the pencil or the right button: creates).
int TypeButtonClick(WindowClassRec* view, int button, int modifiers);
// The current creation type (a button 0..7; default the note).
int& CreationType();
// Inserts an event of the creation type at a position (in the sequence).
uint8_t* CreateEventAtPosition(WindowClassRec* view, int32_t position);

// The tool box in the header column: its tools (event list: pointer,
// pencil, eraser, text, mute; tempo list: the first three), where each lies
// and which tool a place holds.
int ListToolCount(const WindowClassRec* view);
void ListToolPlace(const WindowClassRec* view, int tool, int* x, int* y);
uint8_t ListToolAt(int index);
// The pencil on an event: the selection copied and pasted at the song
// position, or without a selection a note inserted at bar 1.
int DuplicateOrInsert(WindowClassRec* view);

// The text a field's entry starts with, and its value from a typed text.
// An item of the popup of a drum-mapped instrument's keys: "C1 = name".
std::string KeyPopupItem(int32_t instrument, int key);
// An item of the popup of controller names a fader gives: "7 = Volume".
std::string ControllerPopupItem(int32_t fader, int controller);
std::string FieldEntryTextOf(const RowView& rows, int rowFieldKind, const uint8_t* event);
bool ParseFieldEntry(int rowFieldKind, const char* text, int32_t* value);

// The list windows' own menu commands (0x100: whether they can run, 0x200:
// whether they are checked): end positions instead of lengths, SysEx data
// in hexadecimal, the parameter box of the event list.
int ToggleAbsoluteLength(int flags);
int ToggleSysExHex(int flags);
int ToggleListParameters(int flags);
// The event list window of a folder of the current song under a screen
// point (or holding the window there): the window and the folder it lists.
// False for any other window, a list of a sequence that is no folder among them.
bool FolderListAt(POINT screen, HWND* window, int32_t* folder);
// Scrolls a list so that an event's row sits on the focus row.
void ScrollListToEvent(WindowClassRec* view, const uint8_t* event);
