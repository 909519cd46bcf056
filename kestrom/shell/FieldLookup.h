// Which field lies under the mouse, which one is next in a cursor-key
// direction, which one Return presses, and where a field object with a data
// record is drawn: each answer is a walk of the object list that draws
// nothing and copies the port, as it stands when the sought field is
// reached, into the located port. Making that copy current makes the field
// current with its place, size, data, font and callbacks.
#pragma once

#include <cstdint>

#include "kestrom/shell/PortState.h"

// Any coordinate, any row.
constexpr int16_t kAnyPosition = -32000;
constexpr int32_t kAnyRow = -1;
constexpr int16_t kNotFound = -30000;

// Cursor keys (scan codes in the high byte) and Return.
constexpr int kKeyUp = 0x4800;
constexpr int kKeyDown = 0x5000;
constexpr int kKeyLeft = 0x4B00;
constexpr int kKeyRight = 0x4D00;
constexpr int kKeyReturn = 0x0D;

// The value of the located value field.
int32_t& FoundValue();
// The hit group of the last hit walk and the filter that limits it.
struct HitGroup {
  void* group = nullptr;
  void* data = nullptr;
  int16_t x = 0, y = 0;
  int16_t width = 0, height = 0;
};
HitGroup& LastHitGroup();
void*& HitGroupFilter();
// Set whenever fields may have moved: the next FieldUnderMouse walks again.
bool& RetestFields();
// Off: no selectCallback is called.
bool& SelectSwitch();
// The hook called once, through a saved port, with (0x83, 0, 0, obj, data)
// when a lookup finds its field, and its answer.
typedef int32_t (*LocatedFieldHook)(int32_t op, int32_t a, int32_t b, struct ParamDesc* desc, void* data);
LocatedFieldHook& PendingLocatedHook();
int32_t& LocatedHookAnswer();
// The row criterion of lookups (kAnyRow: any).
int32_t& LookupRow();
// Clicks being processed (FieldClick counts itself in).
int16_t& ClickNesting();
// 1 while the action being handled started with the mouse.
int16_t& InputSource();

int FieldUnderMouse();
int FieldAt(int x, int y);
void* ViewUnderMouse();
int NavigateField(int key);
int FindFieldByData(void* object, void* data);
int LocateFieldAt(void* object, void* data, int x, int y);
void MakeFieldCurrent(PortState* found);
int SetFieldValueByObject(void* object, void* data, int mode, int32_t value);
int EditFieldOf(int mode, int32_t value, void* object, void* data);
int RowUnderMouse(int x, int y);
void TrackButton();
void ClearLastSwitch();
