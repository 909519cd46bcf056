// The value fields as the platform layer's popups and callbacks see them:
// the window framework's field descriptor (kestrom/shell/ParamFields.h)
// with the data record it reads, the size of the field and how it draws a
// value, the port's current field, and the framework's value calls on such
// a field.
#pragma once

#include <cstdint>

#include "kestrom/shell/ParamFields.h"

namespace kestrom::fields {

// Fields whose values come from their callback (first, last, row width).
constexpr uint8_t kListKindField = kFieldCallback;
// Callback codes of such fields: the framework's minimum and maximum ops.
constexpr int kFirstValueCall = kOpMinimum;
constexpr int kLastValueCall = kOpMaximum;
constexpr int kRowWidthCall = 140;
// Bit 11 of a field's type word: one pixel between the rows of its list.
constexpr uint16_t kFieldRowGap = 0x0800;
constexpr int kStepMode = 256;

struct FieldObject;
// Draws a field with its current value at (x, y) of the port.
typedef void (*FieldDrawer)(FieldObject* field, int x, int y);

struct FieldObject {
  uint16_t type = 0;
  int16_t width = 0, height = 0;
  ::ParamDesc* desc = nullptr;
  void* data = nullptr;          // the record the descriptor reads
  FieldObject* inner = nullptr;  // the field a wrapped field stands for
  FieldDrawer draw = nullptr;    // null: the value as a number
};

// The port's current field with its data, and the framework's settings of
// value lists.
struct FieldPort {
  FieldObject* field = nullptr;
  void* data = nullptr;
  int rowLimit = 0;        // rows a popup shows (0 or less: all values)
  bool stepFlag = false;   // popup choices applied as steps
  int rowHeight = 4;       // the port's row height
};
FieldPort& CurrentFieldPort();

int32_t GetParamValue(const FieldObject* field);
void SetParamValue(FieldObject* field, int32_t value);
// Applies a value to the current field through the framework's edit
// (clamped to its limits, stored, its change told; mode 1 or kStepMode: a
// step relative to the value); redraws nothing here; returns the value the
// field has.
int32_t EditParamValueEx(int mode, int32_t value);
// Draws a field with its value: its own drawer, else the number.
void DrawFieldObject(FieldObject* field, int x, int y);

}  // namespace kestrom::fields
