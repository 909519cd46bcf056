// The one pending callback that ends a value-field edit (by typing or by a
// popup list of the field's values), and the popup list control: a
// borderless popup with an owner-drawn list box, one row per value, placed so
// that the current value's row lies over the field, inside the work area.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/platform/ParamFields.h"

namespace kestrom::fields {

typedef void (*FieldCallbackProc)(int32_t value, int withData, void* object, int32_t value2, void* object2);

struct FieldCallback {
  FieldCallbackProc proc = nullptr;
  bool withData = false;
  void* object = nullptr;
  int32_t value = 0;
  void* object2 = nullptr;
};
FieldCallback& PendingFieldCallback();

void SetFieldCallback(FieldCallbackProc proc);
void SetFieldCallbackWithData(FieldCallbackProc proc, void* object, int32_t value, void* object2);
// 0 when none is pending, or when `dataOnly` and the pending one has no
// data; otherwise the callback is cleared and then called: 1.
int RunFieldCallback(int32_t value, int dataOnly);
// Ends a pending edit: a callback with data runs with 0, the popup closes.
void FinishFieldEdit();

constexpr int kPopupListBoxId = 4000;
constexpr const char* kPopupListClass = "List";
constexpr int kPopupMaxRows = 32767;
constexpr int kWorkAreaInset = 10;

// Opens the popup list for the field at (x, y) in screen coordinates; the
// field's current value (or the chosen one when a choice was made and no
// callback took it). With a popup open it only returns the current value.
int32_t ShowPopupList(FieldObject* field, int x, int y, const char* text);
bool PopupListOpen();

// What a test or a caller may read of the open popup.
struct PopupListState {
  HWND popup = nullptr, list = nullptr;
  FieldObject* field = nullptr;
  DWORD openedAt = 0;
  bool mouseSelected = false;
  int mouseMoves = 0;
  bool keySelection = false;
  int rowHeight = 0, rowWidth = 0, rows = 0;
  int columns = 1;
  bool scrolls = false;
  int32_t firstValue = 0;
  bool chosen = false;
  int32_t chosenValue = 0;
  // Row size set for the next popup (0: from the field).
  int overrideHeight = 0, overrideWidth = 0;
};
PopupListState& PopupList();

}  // namespace kestrom::fields
