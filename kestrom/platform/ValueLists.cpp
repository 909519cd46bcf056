#include "kestrom/platform/ValueLists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/gdi/Text.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/FieldCallbacks.h"

namespace kestrom::fields {

namespace {

FieldPort gFieldPort;

bool ListKind(const FieldObject* field) {
  return field && field->desc && field->desc->kind == kListKindField && field->desc->procedure;
}

}  // namespace

// ---- The framework's value calls ------------------------------------------------------

FieldPort& CurrentFieldPort() { return gFieldPort; }

int32_t GetParamValue(const FieldObject* field) { return field && field->desc ? field->desc->value : 0; }

void SetParamValue(FieldObject* field, int32_t value) {
  if (field && field->desc) field->desc->value = value;
}

int32_t EditParamValueEx(int mode, int32_t value) {
  FieldObject* field = gFieldPort.field;
  if (!field || !field->desc) return 0;
  ParamDesc* d = field->desc;
  const int32_t before = d->value;
  int64_t after = (mode == 1 || mode == kStepMode) ? int64_t{before} + value : value;
  after = std::clamp<int64_t>(after, FirstParamValue(field), LastParamValue(field));
  d->value = static_cast<int32_t>(after);
  if (d->changed && d->value != before) d->changed(before, d->value);
  return d->value;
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
  if (ListKind(field)) return field->desc->procedure(kFirstValueCall, field->desc);
  return field && field->desc ? field->desc->minimum : 0;
}

int32_t LastParamValue(FieldObject* field) {
  if (ListKind(field)) return field->desc->procedure(kLastValueCall, field->desc);
  return field && field->desc ? field->desc->maximum : 0;
}

int32_t NextParamValue(int32_t value, FieldObject* field) {
  const int32_t first = FirstParamValue(field), last = LastParamValue(field);
  if (value == kValueSentinel || value < first) return first;
  if (value >= last) return kValueSentinel;
  return value + 1;
}

int ValueListCount(FieldObject* field) {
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
  const int32_t kept = GetParamValue(field);
  const int count = ValueListCount(field);
  for (int row = 0; row < count; ++row, y += step) {
    if (y >= clip.bottom) break;
    if (y + list->rowHeight <= clip.top) continue;
    SetParamValue(field, ValueAtIndex(field, row));
    DrawFieldObject(field, x + 2, y);
  }
  SetParamValue(field, kept);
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

}  // namespace kestrom::fields
