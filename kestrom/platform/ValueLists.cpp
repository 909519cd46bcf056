/*
 * Orders the values of a field between its limits, steps through them and runs the popup list that
 * shows one value a row. A row stands for the value at that distance from the first one.
 * gFieldPort names the field that EditParamValueEx and StepParamValue work on, so callers swap a
 * field in and put the old one back. While the mouse moves, TrackValueListRow keeps the inverted
 * row in a shared tracking state; FinishValueListRow ends that state and applies the row's value.
 * Drawing a list writes the row values into the field itself for a moment.
 */
#include "kestrom/platform/ValueLists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/gdi/Text.h"
#include "kestrom/platform/DrawingPort.h"
#include "host/user/Window.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/Mouse.h"
#include "host/gdi/Shapes.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/PortState.h"

namespace kestrom::fields {

namespace {

FieldPort gFieldPort;

// Without a descriptor both limits are 0, so such a field counts as having the single value 0.
void Limits(FieldObject* field, int32_t* lo, int32_t* hi) {
  *lo = *hi = 0;
  if (field && field->desc) FieldLimits(field->desc, field->data, lo, hi);
}

}  // namespace

// ---- The framework's value calls ------------------------------------------------------

FieldPort& CurrentFieldPort() { return gFieldPort; }

int32_t GetParamValue(const FieldObject* field) {
  return field && field->desc ? ::GetParamValue(field->desc, field->data) : 0;
}

void SetParamValue(FieldObject* field, int32_t value) {
  if (field && field->desc) ::SetParamValue(field->desc, field->data, value);
}

int32_t EditParamValueEx(int mode, int32_t value) {
  FieldObject* field = gFieldPort.field;
  if (!field || !field->desc) return 0;
  PortState& port = ThePort();
  void* const keptField = port.currentField;
  void* const keptData = port.fieldData;
  // The framework's call is given no field, so the port has to name it; both pointers are put back
  // afterwards.
  port.currentField = field->desc;
  port.fieldData = field->data;
  // The popup redraws its field itself.
  const int8_t suspended = Suspension().flag;
  Suspension().flag = -1;
  ::EditParamValueEx((mode == 1 || mode == kStepMode) ? 1 : 0, value);
  Suspension().flag = suspended;
  port.currentField = keptField;
  port.fieldData = keptData;
  // The result is read from the field rather than taken from the argument, which may be a step.
  return GetParamValue(field);
}

void DrawFieldObject(FieldObject* field, int x, int y) {
  if (!field) return;
  if (field->draw) {
    field->draw(field, x, y);
    return;
  }
  HDC dc = Port().dc;
  if (!dc) return;
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", GetParamValue(field));
  TextOut(dc, x, y, text, n);
}

// ---- Value order ----------------------------------------------------------------------

int32_t FirstParamValue(FieldObject* field) {
  int32_t lo, hi;
  Limits(field, &lo, &hi);
  return lo;
}

int32_t LastParamValue(FieldObject* field) {
  int32_t lo, hi;
  Limits(field, &lo, &hi);
  return hi;
}

int32_t NextParamValue(int32_t value, FieldObject* field) {
  const int32_t first = FirstParamValue(field), last = LastParamValue(field);
  // The sentinel is tested together with the lower limit, so a walk can begin with it: with limits
  // 2 to 4 it yields 2, 3, 4 and then the sentinel again.
  if (value == kValueSentinel || value < first) return first;
  if (value >= last) return kValueSentinel;
  return value + 1;
}

int ValueListCount(FieldObject* field) {
  // 64 bits hold the span of the widest limits, which would overflow 32; a last value below the
  // first gives 0 rows.
  const int64_t all = int64_t{LastParamValue(field)} - FirstParamValue(field) + 1;
  int64_t n = std::max<int64_t>(0, all);
  if (gFieldPort.rowLimit > 0) n = std::min<int64_t>(n, gFieldPort.rowLimit);
  return static_cast<int>(std::min<int64_t>(n, kPopupMaxRows));
}

int ValueListIndex(FieldObject* field, int32_t value) {
  const int64_t row = int64_t{value} - FirstParamValue(field);
  return row >= 0 && row < ValueListCount(field) ? static_cast<int>(row) : -1;
}

int32_t ValueAtIndex(FieldObject* field, int row) {
  return static_cast<int32_t>(int64_t{FirstParamValue(field)} + row);
}

int32_t StepParamValue(int32_t, int direction) {
  FieldObject* field = gFieldPort.field;
  const int32_t current = GetParamValue(field);
  const int count = ValueListCount(field);
  // With limits 0 to 9 and no row limit, a value of 12 returns -10; at 0 a step down returns the
  // sentinel and at 9 a step up returns 9.
  if (ValueListIndex(field, current) < 0) return -count;
  if (direction <= 0) return current == FirstParamValue(field) ? kValueSentinel : current - 1;
  return current >= LastParamValue(field) ? current : current + 1;
}

// ---- The value list ---------------------------------------------------------------

void DrawValueList(const ValueListObject* list, int x, int y) {
  if (!list || !list->field) return;
  FieldObject* field = list->field;
  const int step = list->rowHeight + ((field->type & kFieldRowGap) ? 1 : 0);
  if (step <= 0) return;
  const RECT clip = Port().clip;
  // Rows are drawn by setting the field to their values, so its own value is kept here and must be
  // written back before returning.
  const int32_t kept = GetParamValue(field);
  const int count = ValueListCount(field);
  for (int row = 0; row < count; ++row, y += step) {
    if (y >= clip.bottom) break;
    // A row above the clip is skipped, yet y still advances with the loop.
    if (y + list->rowHeight <= clip.top) continue;
    SetParamValue(field, ValueAtIndex(field, row));
    DrawFieldObject(field, x + 2, y);
  }
  SetParamValue(field, kept);
}

ValueRowTracking& ValueRowTrack() {
  static ValueRowTracking tracking;
  return tracking;
}

bool TrackValueListRow(const ValueListObject* list, int x, int y, POINT mouse, int mouseFlags, bool buttonDown) {
  ValueRowTracking& t = ValueRowTrack();
  HDC dc = Port().dc;
  if (!list || !list->field) return false;
  t.pressMode = mouseFlags & 6;
  const int step = list->rowHeight + ((list->field->type & kFieldRowGap) ? 1 : 0);
  int index = -1;
  if (step > 0 && mouse.x >= x - 2 && mouse.x < x + list->rowWidth && mouse.y >= y) {
    const int row = (mouse.y - y) / step;
    // The gap line below a row belongs to no row: with row height 12 and a gap, an offset of 12
    // hits nothing and 13 hits row 1.
    if (row < ValueListCount(list->field) && mouse.y - y - row * step < list->rowHeight) index = row;
  }
  if (index != t.index || !t.highlighted) {
    // Inverting the same rectangle a second time restores it, so t.row must stay unchanged while
    // the row is highlighted.
    if (t.highlighted && dc) InvertRect(dc, &t.row);
    t.highlighted = false;
    t.index = -1;
    if (index >= 0) {
      t.row = RECT{x - 2, y + index * step, x + list->rowWidth, y + index * step + list->rowHeight};
      if (dc) InvertRect(dc, &t.row);
      t.highlighted = true;
      t.index = index;
    }
  }
  const bool chosenNow = (t.pressMode & 4) ? !buttonDown : (t.pressMode & 2) ? buttonDown : false;
  return chosenNow && !(ModifierFlags() & 4);
}

int32_t FinishValueListRow(const ValueListObject* list) {
  ValueRowTracking& t = ValueRowTrack();
  // The choice and its index are read before the tracking state is reset below.
  const bool chosen = t.highlighted && list && list->field;
  const int index = t.index;
  if (t.highlighted && Port().dc) InvertRect(Port().dc, &t.row);
  t = ValueRowTracking{};
  if (!chosen) return 0;
  const FieldPort saved = gFieldPort;
  gFieldPort.field = list->field;
  const int32_t value = ValueAtIndex(list->field, index);
  const int32_t result =
      gFieldPort.stepFlag ? EditParamValueEx(kStepMode, value - GetParamValue(list->field)) : EditParamValueEx(0, value);
  gFieldPort.field = saved.field;
  return result;
}

int32_t PopupParamList(FieldObject* field, int x, int y, void* data) {
  const FieldPort saved = gFieldPort;
  gFieldPort.field = field;
  gFieldPort.data = data;
  ShowPopupList(field, x, y, nullptr);
  // The choice arrives later and is applied to the field it was made for.
  gFieldPort.field = saved.field;
  gFieldPort.data = saved.data;
  return 0;
}

// A row of a framework field's list: the field drawn by the framework with
// the row's value, in the field's own size.
void DrawDescriptorField(FieldObject* field, int x, int y) {
  // The framework's drawing takes the size from the port, so the port carries the field's size for
  // this one call.
  PortState& port = ThePort();
  const int16_t width = port.objectWidth, height = port.objectHeight;
  port.objectWidth = field->width;
  port.objectHeight = field->height;
  DrawValueField(field->desc, x, y, field->data);
  port.objectWidth = width;
  port.objectHeight = height;
}

// A further call overwrites the field of the one before. x and y are client coordinates of the
// current window and are turned into screen coordinates for the popup.
int PopupFieldList(::ParamDesc* desc, int x, int y, void* data) {
  // One field at a time: the popup keeps it until a choice is made.
  static FieldObject field;
  field = FieldObject{};
  field.desc = desc;
  field.data = data;
  field.width = ThePort().objectWidth;
  field.height = ThePort().objectHeight;
  field.draw = DrawDescriptorField;
  POINT p{x, y};
  if (WindowRec* w = CurrentWindow(); w && w->window) ClientToScreen(w->window, &p);
  PopupParamList(&field, p.x, p.y, data);
  return 0;
}

}  // namespace kestrom::fields
