// The hyper (drum) editor (class 3, kind 0x7043): the events of a sequence
// as vertical bars in lanes, one lane per event definition of the window's
// hyper set, with the definitions' names in a column at the left, the bar
// ruler on top and the parameter column (Out switch, set name, the current
// definition's parameters, Auto Define and Fix Value). The pencil draws
// events of a lane at the grid with the value of the mouse height (clearing
// the other hi-hats of its group), the eraser removes them, the pointer
// changes their values; the name column selects definitions and switches
// hi-hat mode.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"
#include "kestrom/shell/EditorWindows.h"

struct WindowRec;

constexpr uint16_t kHyperClassWord = 0x7043;
constexpr int kHyperClass = 3;
// The tempo graphic editor: the same handler on the built-in tempo set.
constexpr uint16_t kTempoGraphicClassWord = 0x7059;
constexpr int kTempoGraphicClass = 25;
constexpr int kNameColumnWidth = 100;
constexpr uint8_t kLineTool = 15;

int32_t HyperClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// The set a view shows (its own number, else its sequence's, clamped to the
// sets there are).
int ViewHyperSet(EditorView* view);
// A set chosen for a view: its number and zoom step into the view.
void ChooseSetNumber(EditorView* view, int set);

struct HyperGeometry {
  int width = 0, height = 0;
  int headerBottom = 0;
  int paramTop = 0;     // the parameter column's top, scrolled
  int paramScroll = 0;  // how far the column is scrolled up
  int paramArrows = 0;  // the top of the column's scroll arrows (0: none)
  int paramRight = 0;
  int contentLeft = 0;  // the lanes, right of the name column
  int rulerTop = 0, rulerBottom = 0;
  int lanesTop = 0;     // lane 0's top before scrolling
  int areaRight = 0, areaBottom = 0;
  int laneHeight = 0;
};
HyperGeometry HyperLayout(EditorView* view, HWND window);
// The parameter column's content height and the largest scroll it takes in
// a window; a scroll step of its arrows (pixels, negative up) kept in range.
int HyperParamHeight(EditorView* view);
int HyperParamScrollLimit(EditorView* view, HWND window);
void ScrollHyperParams(EditorView* view, HWND window, int pixels);
// The y of the standard sequence parameter box in the column (its top).
int HyperSequenceBoxY(EditorView* view, HWND window);
// Scrolls a time-axis editor horizontally to the first selected event of a
// list (events at positions relative to `start`) when its x lies left of
// `left` or beyond `right` less 24 pixels, the bar start of its position
// then 10 pixels right of `left`; not while the song plays with Catch on.
// 1 when it scrolled.
int ScrollToSelectedEventX(EditorView* view, uint8_t* events, int32_t start, int left, int right);
// The tool box button of a tool (pointer 0, pencil 14, eraser 3, line 15)
// in the parameter column; empty for other tools.
RECT HyperToolButton(EditorView* view, HWND window, int tool);
// The lane at a y (-1 outside the set's lanes), and a lane's top (scrolled).
int LaneAtY(EditorView* view, HWND window, int y);
int LaneTop(EditorView* view, HWND window, int lane);
// A bar's box: left, top (of the lane's bottom minus the bar height), width.
struct BarBox {
  int left = 0, top = 0, width = 0, height = 0;
};
bool EventBarBox(EditorView* view, HWND window, int lane, const uint8_t* event, BarBox* box);

// The events of the groups of hi-hat lanes next to the lane, from the grid
// step before to the one after a position, cleared (but `keep`).
int ClearHiHatGroup(int32_t sequence, uint8_t* set, int lane, int32_t position, const uint8_t* keep);
// Selects a definition: def -1 all; without toggle only `def`, with toggle
// `def` flips; the first selected becomes the current one.
void SelectDefinition(uint8_t* set, int def, bool toggle);

// The automatic name of a definition: the key name of the sequence's
// instrument when that is drum-mapped, else the note's name; the
// controller's standard name, " Program", " Pressure", " PitchBend", else
// (with force) " New Definition"; empty when it has none.
std::string AutoNameDefinition(const uint8_t* def, int32_t sequence, bool force);
// The parameter box's rows: Grid, Penwidth, Style, Delay, Length, Status,
// Cha, -1- (field offsets of a definition).
constexpr int kDefinitionRows = 8;
int DefinitionRowOffset(int row);
// A row's value of a definition (Length in ticks) and its text.
int32_t DefinitionRowValue(const uint8_t* def, int row);
std::string DefinitionRowText(const uint8_t* def, int row);
// The value `steps` steps on from a row's value (clamped to its range).
int32_t StepDefinitionRow(int row, int32_t value, int steps);
// A typed row value; false when the text means none.
bool ParseDefinitionRow(int row, const char* text, int32_t* value);
// An edit of the parameter box: the value written to every selected
// definition of the set (channels synchronised); a new Delay moves their
// events in the sequence by the difference (all events end deselected); a
// new -1- renames a definition that had its automatic name. The current
// definition follows. The number of definitions changed.
int EditDefinitionParameter(int set, int32_t sequence, int row, int32_t value);
// The name (at most 14 characters after a leading blank) given to every
// selected definition (a note's also to the key of the sequence's
// drum-mapped instrument), or to the set.
int RenameDefinitions(int set, int32_t sequence, const char* name);
void RenameHyperSet(int set, const char* name);

// The commands of the Drum menu (0x100 asks whether enabled).
int CreateDefinitionCommand(int flags);
int DeleteDefinitionCommand(int flags);
int SelectAllDefinitionsCommand(int flags);
// The window's set to the clipboard with its selected flags, and the
// clipboard's selected definitions appended to the window's set.
int CopyDefinitionCommand(int flags);
int PasteDefinitionCommand(int flags);
