// Parameter fields: the leaves of an object list that show one value of a
// data record and let the user change it. A ParamDesc says where the value
// lies (a byte, a bit field of a byte, word or long, a bit flag, or a value
// reached through callbacks), its limits and how it is shown. Every change
// goes through EditParamValueEx, which clamps, stores, notifies and redraws.
#pragma once

#include <cstdint>

#include "kestrom/shell/PortState.h"

struct ParamDesc;

// Kinds (the low byte of the flags word masked with 0xDF).
constexpr int kFieldNumber = 0x10;
constexpr int kFieldList = 0x12;
constexpr int kFieldVBar = 0x18;
constexpr int kFieldHBar = 0x19;
constexpr int kFieldVScroll = 0x1A;
constexpr int kFieldHScroll = 0x1B;
constexpr int kFieldBitFlag = 'Q';
constexpr int kFieldPair = 'T';
constexpr int kFieldCallback = 'W';
// Bit 0x20 of the low byte: the field has its own notification function.
constexpr uint16_t kFieldNotifies = 0x20;

// Field flags of the first word.
constexpr uint16_t kFieldStoreTwice = 0x2000;
constexpr uint16_t kFieldHighlightAtOnce = 0x400;
constexpr uint16_t kFieldHighlighted = 0x100;
// Bit 0x8000 of the word at 10 (format) of fixed leaves and value fields: disabled.
constexpr uint16_t kFieldDisabled = 0x8000;

// No value was produced by the last edit.
constexpr int32_t kNoEditValue = -47114711;

// Operation codes of callback fields ('W').
enum FieldOp : int32_t {
  kOpDraw = 0x80,
  kOpGet = 0x81,
  kOpSet = 0x82,
  kOpLocated = 0x83,
  kOpEdit = 0x84,
  kOpMinimum = 0x85,
  kOpMaximum = 0x86,
  kOpDisplayOffset = 0x87,
  kOpChanged = 0x88,
  kOpDraggable = 0x89,
  kOpOnBar = 0x8A,
  kOpHasPopup = 0x8B,
  kOpPopup = 0x8D,
  kOpClick = 0x8E,
  kOpClickDone = 0x8F,
};

typedef int32_t (*FieldCallbackFn)(int32_t op, int32_t a, int32_t b, ParamDesc* desc, void* data);
typedef void (*FieldDrawFn)(ParamDesc* desc, int x, int y, void* data);
typedef int32_t (*FieldEditFn)(int32_t mode, int32_t value);
typedef void (*FieldSetterFn)(ParamDesc* desc, void* data, int32_t value);
typedef int32_t (*FieldGetterFn)(ParamDesc* desc, void* data);

struct ParamDesc {
  uint16_t flags = kFieldNumber;
  int32_t minimum = 0;   // a negative minimum makes the value signed
  int32_t maximum = 127;
  int16_t format = 0;    // numbers: display type; lists: flags (low byte) and style byte; bars: label format
  uint8_t position = 0;  // lowest bit of the value + 1; 0: the whole byte
  uint8_t width = 0;     // number of bits - 1
  // Numbers and bars.
  int16_t displayOffset = 0;
  uint16_t numberFlags = 0;  // numbers: bit 0 bold font 101, 0x10 has a popup
  // Numbers, lists and bit flags with bit 0x20, pairs ('T').
  ChangeCallback notify = nullptr;
  // Lists: the list text (a text id allowed).
  const char* listText = nullptr;
  // Bars.
  uint16_t barFlags = 0;
  int16_t range = 0;  // 0: computed and stored
  int16_t barX = 0, barY = 0;
  int16_t barWidth = 0, barHeight = 0;
  int16_t split = 0;
  // Bit flags ('Q').
  uint8_t style = 0;
  uint8_t mask = 0;
  const void* picture = nullptr;  // the picture, or the label of a check box
  // Callback pairs ('T').
  FieldDrawFn draw = nullptr;
  FieldEditFn edit = nullptr;
  FieldSetterFn setter = nullptr;
  FieldGetterFn getter = nullptr;
  ParamDesc* display = nullptr;
  // Callback fields ('W').
  FieldCallbackFn callback = nullptr;
};

// Bar flags.
constexpr uint16_t kBarUpward = 0x40;
constexpr uint16_t kBarAcross = 0x80;
constexpr uint16_t kBarFromOrigin = 0x20;
constexpr uint16_t kBarReversed = 0x100;
constexpr uint16_t kBarAutoScroll = 2;
constexpr uint16_t kBarIgnoreX = 4;
constexpr uint16_t kBarIgnoreY = 8;
constexpr uint16_t kBarFills = 0x8000;
constexpr uint16_t kBarKnob = 0x200;
constexpr uint16_t kBarKnobCell = 0x800;
constexpr uint16_t kBarPlainLabel = 0x400;

int FieldKind(const void* field);
bool IsValueField(const void* object);

// ---- Reading and writing ---------------------------------------------------------

int32_t GetParamValue(ParamDesc* desc, void* data);
void SetParamValue(ParamDesc* desc, void* data, int32_t value);
int32_t ParamValueClamped(ParamDesc* desc, void* data);
int32_t ParamValueOf(ParamDesc* desc, void* data);
void SetParamValueOf(ParamDesc* desc, void* data, int32_t value);
int32_t ClampParam(int mode, ParamDesc* desc, int32_t old, int32_t value);
// For the current field: 0 inside its limits, 1 below, 2 above.
int FieldRangeCheck(int32_t value);
int32_t ClampFieldValue(int32_t value);
int32_t FieldDisplayOffset(ParamDesc* desc);
// The limits of a field through any 'T' chain ('W' asked).
void FieldLimits(ParamDesc* desc, void* data, int32_t* minimum, int32_t* maximum);
// The descriptor a 'T' chain ends in.
ParamDesc* DisplayDescriptor(ParamDesc* desc);

// ---- Editing --------------------------------------------------------------------

// Mode 0 sets, 1 adds, 2 adds with press feedback for buttons; bit 0x100
// bypasses the field's own edit callbacks. 1 when stored and redrawn.
int EditParamValueEx(int mode, int32_t value);
int EditParamValue(int mode, int32_t value);
int EditFieldAt(int mode, int32_t value, void* field, void* data, int x, int y, int w, int h,
                ChangeCallback changeCb, SelectCallback selectCb);
int EditCallbackPairField(int mode, int32_t value);
void NotifyFieldChange(int32_t value, int32_t old, int32_t pre);
void DrawCurrentObject();
// The standard callback of a plain unsigned byte field.
int32_t ByteFieldCallback(int32_t op, int32_t a, int32_t b, ParamDesc* desc, void* data);

int32_t& LastEditValue();
int32_t& LastRange();
// Nonzero stores an unchanged value too; -1 is used up by one edit.
int8_t& ForceStore();
// The step of the editors' + and - keys (reset to 1 by edits).
int32_t& PlusMinusStep();
// The mask the data-range redraw toggles bit flags with.
uint8_t& ToggleMask();

// Hooks of the platform layer and the editors.
struct FieldServices {
  // Shows the popup list of values of a field at its place; 1 when a value was chosen.
  int (*popupParamList)(ParamDesc* field, int x, int y, void* data) = nullptr;
  // Runs and clears the pending value-field callback; nonzero when it took the value.
  int (*runFieldCallback)(int32_t value, int withData) = nullptr;
  // The value transform (mode, value) and whether it is on.
  int32_t (*valueTransform)(int mode, int32_t value) = nullptr;
  // The score editor's style-record callback, asked before the store.
  ChangeCallback styleRecordCallback = nullptr;
  // A picture (shape) drawn in a state.
  void (*drawShape)(const void* picture, int x, int y, int w, int h, int state) = nullptr;
};
FieldServices& Fields();

// ---- Field cursor ---------------------------------------------------------------

void ToggleFieldCursor();
void HideFieldCursor();
void FieldCursorBlink(int phase);
bool CurrentFieldIsValue();
bool& FieldCursorBlinking();
bool FieldCursorShown();

// ---- Drawing --------------------------------------------------------------------

// Draws a value field at (x, y) in the port's current width and height.
void DrawValueField(ParamDesc* desc, int x, int y, void* data);
// The pixel range of a bar field in its field (stored when computed).
int BarPixelRange(ParamDesc* bar, int fieldWidth, int fieldHeight);
