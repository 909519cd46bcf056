/*
 * Connects a stored quantize value to a parameter field, a popup menu and single steps, with
 * QuantizePopupValues giving the list that the menu and the steps share. New values reach the
 * sequence parameter box through EnterQuantizeValue, while the field callback writes straight to
 * the data it is given.
 */
#include "kestrom/editors/QuantizeField.h"

#include <algorithm>
#include <vector>

#include "host/user/Menus.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/SongBlock.h"

namespace {
// The int16_t return keeps negative values: -34 is stored as 0xFFDE and reads back as -34. Null
// data reads as 0.
int16_t ValueAt(const void* data) { return data ? Get16(static_cast<const uint8_t*>(data)) : 0; }
}  // namespace

int32_t QuantizeFieldCallback(int32_t op, int32_t a, int32_t b, ParamDesc* desc, void* data) {
  switch (op) {
    case 128: DrawString(a, b, QuantizeFieldText(ValueAt(data)).c_str()); return 0;
    case 129: return ValueAt(data);
    case 130:
      if (data) Put16(static_cast<uint8_t*>(data), static_cast<uint16_t>(a));
      return 0;
    case 133: return -34;
    case 134: return static_cast<int32_t>(QuantizePopupValues().size()) - 1;
    case 139: return 1;
    default: return ByteFieldCallback(op, a, b, desc, data);
  }
}

bool QuantizeFieldEntry(const char* text, int32_t* value) { return QuantizeValueOfText(text, value); }

// Stops at both ends of the list. A value not in the list counts as the first item, so a step of 1
// gives the second.
int32_t QuantizeStep(int32_t value, int step) {
  const std::vector<int32_t> values = QuantizePopupValues();
  if (values.empty()) return value;
  auto it = std::find(values.begin(), values.end(), value);
  const int at = it == values.end() ? 0 : static_cast<int>(it - values.begin());
  return values[static_cast<size_t>(std::clamp(at + step, 0, static_cast<int>(values.size()) - 1))];
}

bool QuantizePopup(int x, int y, int32_t current, int32_t* value) {
  const std::vector<int32_t> values = QuantizePopupValues();
  HMENU menu = CreatePopupMenu();
  constexpr UINT kFirstId = 100;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i == static_cast<size_t>(kQuantizeTemplates) && i < values.size()) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | (values[i] == current ? MF_CHECKED : 0), kFirstId + static_cast<UINT>(i),
               QuantizeFieldText(values[i]).c_str());
  }
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, FrameWindow(), nullptr));
  DestroyMenu(menu);
  // A cancelled menu returns 0, which lies below the first id, so false is returned and *value
  // stays untouched.
  if (chosen < kFirstId || chosen >= kFirstId + values.size()) return false;
  *value = values[chosen - kFirstId];
  return true;
}

// Row 0 is the quantize row.
int32_t EnterQuantizeValue(int32_t value, int modifiers) { return EditParamRow(value, 0, modifiers | 4); }
