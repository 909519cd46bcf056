// Helpers shared by the common controls (internal to host/user).
#pragma once

#include "host/user/CommCtrl.h"

namespace host::user {
// Sends WM_NOTIFY with the header filled in (hdr may be the head of a larger record).
LRESULT SendNotify(HWND from, HWND to, UINT code, NMHDR* hdr);
// The height of a line of the control's font.
int FontHeight(HWND hwnd);
}  // namespace host::user
