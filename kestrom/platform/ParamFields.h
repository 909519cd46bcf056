// The value fields of the GUI framework as the platform layer sees them: a
// field object with its descriptor (limits, the value procedure of list-kind
// fields, the value it shows), the port's current field, and the framework's
// value calls that the field callbacks and the popup value lists use.
#pragma once

#include <cstdint>

// The value fields as the popups and callbacks of this layer see them,
// apart from the window framework's own field records.
namespace kestrom::fields {

constexpr uint8_t kListKindField = 0x57;
// Value procedure call codes of list-kind fields.
constexpr int kFirstValueCall = 133;
constexpr int kLastValueCall = 134;
constexpr int kRowWidthCall = 140;
// Bit 11 of a field's type word: one pixel between the rows of its list.
constexpr uint16_t kFieldRowGap = 0x0800;
constexpr int kStepMode = 256;

struct ParamDesc;
typedef int32_t (*ParamProc)(int code, ParamDesc* desc);

struct ParamDesc {
  uint8_t kind = 0;  // type letter; kListKindField takes its order from `procedure`
  int32_t minimum = 0, maximum = 0;
  ParamProc procedure = nullptr;
  int32_t value = 0;
  // Told of each change made through EditParamValueEx: (old, new).
  void (*changed)(int32_t before, int32_t after) = nullptr;
};

struct FieldObject;
// Draws a field with its current value at (x, y) of the port.
typedef void (*FieldDrawer)(FieldObject* field, int x, int y);

struct FieldObject {
  uint16_t type = 0;
  int16_t width = 0, height = 0;
  ParamDesc* desc = nullptr;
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
// Applies a value to the current field within its limits (mode 1 or
// kStepMode: a step relative to the value), tells the field's change
// callback and redraws nothing here; returns the value the field has.
int32_t EditParamValueEx(int mode, int32_t value);
// Draws a field with its value: its own drawer, else the number.
void DrawFieldObject(FieldObject* field, int x, int y);

}  // namespace kestrom::fields
