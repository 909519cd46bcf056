/*
 * Stores a window's normal rectangle, its maximized and minimized positions and its show state as
 * single numbers in the profile, and puts them back. Saving and loading meet only through the key
 * names, so the window name and the suffixes must be the same in both. Loading starts from the
 * current placement and passes its values as the defaults.
 */
#include "trelvo/settings/WindowPlacement.h"

#include <cstdio>
#include <string>

#include "host/user/Window.h"
#include "trelvo/app/Profile.h"

namespace {

constexpr const char* kSection = "Windows";

// The format holds one %s for the name: "Mixer" with "%sLeftEdge" gives "MixerLeftEdge". A null
// name counts as empty, and keys are cut at 127 characters.
std::string Key(const char* format, const char* name) {
  char key[128];
  std::snprintf(key, sizeof key, format, name ? name : "");
  return key;
}

LONG Read(const char* format, const char* name, LONG current) {
  return GetIniIntFrom(kSection, Key(format, name).c_str(), current, nullptr);
}

void Write(const char* format, const char* name, LONG value) { WriteIniInt(kSection, Key(format, name).c_str(), value); }

}  // namespace

void SaveWindowPlacement(HWND window, const char* name) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!window || !GetWindowPlacement(window, &wp)) return;
  // This is the restored rectangle, even while the window is maximized or minimized.
  Write("%sLeftEdge", name, wp.rcNormalPosition.left);
  Write("%sTopEdge", name, wp.rcNormalPosition.top);
  Write("%sRightEdge", name, wp.rcNormalPosition.right);
  Write("%sBottomEdge", name, wp.rcNormalPosition.bottom);
  Write("%sMaxX", name, wp.ptMaxPosition.x);
  Write("%sMaxY", name, wp.ptMaxPosition.y);
  Write("%sMinX", name, wp.ptMinPosition.x);
  Write("%sMinY", name, wp.ptMinPosition.y);
  Write("%sShowCmd", name, static_cast<LONG>(wp.showCmd));
}

UINT LoadWindowPlacement(HWND window, const char* name, int withSize, int maximizeByDefault) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!window || !GetWindowPlacement(window, &wp)) return SW_SHOWNORMAL;
  RECT& r = wp.rcNormalPosition;
  const LONG left = Read("%sLeftEdge", name, r.left), top = Read("%sTopEdge", name, r.top);
  if (withSize) {
    r.right = Read("%sRightEdge", name, r.right);
    r.bottom = Read("%sBottomEdge", name, r.bottom);
  } else {
    // Moves the far edges by the same distance to keep the size: 100 to 500 with a stored left of
    // 300 becomes 300 to 700. It needs the old left and top, so those are replaced afterwards.
    r.right += left - r.left;
    r.bottom += top - r.top;
  }
  r.left = left;
  r.top = top;
  wp.ptMaxPosition.x = Read("%sMaxX", name, wp.ptMaxPosition.x);
  wp.ptMaxPosition.y = Read("%sMaxY", name, wp.ptMaxPosition.y);
  wp.ptMinPosition.x = Read("%sMinX", name, wp.ptMinPosition.x);
  wp.ptMinPosition.y = Read("%sMinY", name, wp.ptMinPosition.y);
  // maximizeByDefault changes only the default; a stored state wins over it.
  wp.showCmd = static_cast<UINT>(
      Read("%sShowCmd", name, maximizeByDefault ? SW_SHOWMAXIMIZED : static_cast<LONG>(wp.showCmd)));
  SetWindowPlacement(window, &wp);
  return wp.showCmd;
}
