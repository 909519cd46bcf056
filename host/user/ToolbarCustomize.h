// The toolbar's customize dialog (internal to host/user).
#pragma once

#include "host/user/CommCtrl.h"

namespace host::user {
// The dialog's template id (dialog scripts answer it by this id).
constexpr int IDD_CUSTOMIZE_TOOLBAR = 1544;
// Control ids of the dialog.
enum : int {
  IDC_TBC_AVAILABLE = 201,
  IDC_TBC_CURRENT = 203,
  IDC_TBC_ADD = 204,
  IDC_TBC_REMOVE = 205,
  IDC_TBC_RESET = 206,
  IDC_TBC_HELP = 207,
  IDC_TBC_UP = 208,
  IDC_TBC_DOWN = 209,
};
// Runs the modal customize dialog of `toolbar`: the buttons `notify` offers
// (TBN_GETBUTTONINFO) beside the bar's own, which the user adds, removes and
// moves; every change is asked for and told to `notify`.
void RunToolbarCustomize(HWND toolbar, HWND notify);
// The size of `toolbar`'s button pictures, and picture `image` drawn at x, y
// (false when the bar has no such picture).
SIZE ToolbarBitmapSize(HWND toolbar);
bool DrawToolbarImage(HWND toolbar, HDC dc, int image, int x, int y);
}  // namespace host::user
