/*
 * Serves the system colours from one table and creates a solid brush for a colour the first time
 * it is asked for. gMutex guards both the colours and the brush handles, so a brush is created
 * once and stays in step with its colour. SetSysColors changes the table and then the brush
 * objects already created, which leaves handles held by callers valid.
 */
#include "host/gdi/SystemColors.h"

#include <atomic>
#include <mutex>

#include "host/base/Errors.h"
#include "host/gdi/PensAndBrushes.h"

namespace host::gdi {
namespace {

std::mutex gMutex;

COLORREF gColors[kSysColorCount] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(49, 106, 197),   // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

// Null until GetSysColorBrush first creates the brush for that index.
HBRUSH gBrushes[kSysColorCount] = {};

}  // namespace
}  // namespace host::gdi

using namespace host::gdi;

DWORD GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  std::lock_guard<std::mutex> lock(gMutex);
  return gColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  // If AddGdiObject returns null, the slot stays null and the next call tries again.
  if (!gBrushes[index]) {
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_SOLID;
    brush->color = gColors[index];
    brush->stock = true;
    gBrushes[index] = static_cast<HBRUSH>(AddGdiObject(std::move(brush)));
  }
  return gBrushes[index];
}

BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!indexes || !colors))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(gMutex);
  for (int i = 0; i < count; ++i) {
    int index = indexes[i];
    // An index out of range is skipped without failing the call; the remaining pairs are still
    // applied.
    if (index < 0 || index >= kSysColorCount) continue;
    // Drops the high byte, so 0x02FF0000 is stored as 0x00FF0000.
    gColors[index] = colors[i] & 0x00FFFFFF;
    // The colour's brush follows it.
    if (gBrushes[index]) {
      // The object is edited in place, not replaced, because callers may hold the handle. A brush
      // not created yet needs no change: it takes its colour from gColors later.
      if (auto brush = GetBrush(gBrushes[index])) brush->color = gColors[index];
    }
  }
  return TRUE;
}
