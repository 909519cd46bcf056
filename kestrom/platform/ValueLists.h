// The values of a field in their order, stepping a field to its previous
// or next value, and the popup value list drawn row by row with the field
// itself showing each value.
#pragma once

#include <cstdint>

#include "kestrom/platform/ParamFields.h"

namespace kestrom::fields {

// Stands before the first and after the last value of a field.
constexpr int32_t kValueSentinel = static_cast<int32_t>(0xFF8B344Fu);

int32_t FirstParamValue(FieldObject* field);
int32_t LastParamValue(FieldObject* field);
// The value after `value` (the first for the sentinel, the sentinel after
// the last).
int32_t NextParamValue(int32_t value, FieldObject* field);
// For the current field: direction <= 0 the value before the current one
// (the sentinel at the first), > 0 the one after it (the current one at the
// last); minus the number of values when the current value is not met
// within the row limit.
int32_t StepParamValue(int32_t ignored, int direction);

// The row of a value, -1 when absent, and the value of a row.
int ValueListIndex(FieldObject* field, int32_t value);
int32_t ValueAtIndex(FieldObject* field, int row);
// The number of rows the field's list has (at most 32767).
int ValueListCount(FieldObject* field);

// Draws a value list: each value in the field (2 pixels right of x) one row
// below the other from y, within the port's clip.
struct ValueListObject {
  FieldObject* field = nullptr;
  int16_t font = 0;
  int16_t rowWidth = 0, rowHeight = 0;
};
void DrawValueList(const ValueListObject* list, int x, int y);

// The row of a drawn value list under the mouse, shown inverted.
struct ValueRowTracking {
  RECT row{0, 0, 0, 0};
  bool highlighted = false;
  int index = -1;
  int pressMode = 0;  // 4: chosen on release, 2: chosen on press
};
ValueRowTracking& ValueRowTrack();
// While the mouse moves over a value list drawn at (x, y): the row under it
// (from 2 pixels left of the list to its right edge, one row high) is
// inverted and the one before inverted back; no row under the mouse takes
// the highlight away. True when the button is in the state the mouse flags
// choose by (bit 2 released, bit 1 pressed) and Shift is not held: the list
// ends.
bool TrackValueListRow(const ValueListObject* list, int x, int y, POINT mouse, int mouseFlags, bool buttonDown);
// Ends tracking: a highlighted row's value goes into the port's current
// field through the framework's edit (as a step with the step flag), which
// is returned; 0 without a highlighted row.
int32_t FinishValueListRow(const ValueListObject* list);

// Runs the popup list for the field at (x, y) (screen coordinates) and
// applies a chosen value; 0, or the value the field has after the choice.
int32_t PopupParamList(FieldObject* field, int x, int y, void* data);

// The framework's popup of a field's values (the field at x, y of the
// current window).
int PopupFieldList(::ParamDesc* desc, int x, int y, void* data);

}  // namespace kestrom::fields
