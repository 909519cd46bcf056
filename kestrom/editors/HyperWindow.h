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

#include "host/base/Types.h"
#include "kestrom/shell/EditorWindows.h"

struct WindowRec;

constexpr uint16_t kHyperClassWord = 0x7043;
constexpr int kHyperClass = 3;
constexpr int kNameColumnWidth = 100;

int32_t HyperClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// The set a view shows (its own number, else its sequence's, clamped to the
// sets there are).
int ViewHyperSet(EditorView* view);

struct HyperGeometry {
  int width = 0, height = 0;
  int headerBottom = 0;
  int paramRight = 0;
  int contentLeft = 0;  // the lanes, right of the name column
  int rulerTop = 0, rulerBottom = 0;
  int lanesTop = 0;     // lane 0's top before scrolling
  int areaRight = 0, areaBottom = 0;
  int laneHeight = 0;
};
HyperGeometry HyperLayout(EditorView* view, HWND window);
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

// The commands of the Drum menu (0x100 asks whether enabled).
int CreateDefinitionCommand(int flags);
int DeleteDefinitionCommand(int flags);
int SelectAllDefinitionsCommand(int flags);
