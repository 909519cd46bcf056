// Reading and setting single fields of a DC's state under its lock: what the
// drawing units' Set/Get pairs of modes, colours and points do alike.
#pragma once

#include <memory>
#include <mutex>

#include "host/gdi/DeviceContext.h"

namespace host::gdi {

// Runs f on the locked record of a DC; `failed` when the handle is not a DC.
template <typename R, typename F>
R WithState(HDC dc, R failed, F&& f) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return failed;
  std::lock_guard<std::mutex> lock(record->mutex);
  return f(*record);
}

// A mode of the DC's state: set when `valid` (the old mode comes back), else
// 0 with ERROR_INVALID_PARAMETER; 0 for a handle that is not a DC.
int SetStateMode(HDC dc, int DcState::*field, int mode, bool valid);
int GetStateMode(HDC dc, int DcState::*field);
// A colour of the DC's state: set (the old one comes back) or read;
// CLR_INVALID for a handle that is not a DC.
COLORREF SetStateColor(HDC dc, COLORREF DcState::*field, COLORREF color);
COLORREF GetStateColor(HDC dc, COLORREF DcState::*field);
// A point of the DC's state: set to (x, y), or moved by it with `offset`; the
// old point goes to *previous when given.
BOOL SetStatePoint(HDC dc, POINT DcState::*field, int x, int y, LPPOINT previous, bool offset);
// FALSE with ERROR_INVALID_PARAMETER for a null `point`.
BOOL GetStatePoint(HDC dc, POINT DcState::*field, LPPOINT point);

}  // namespace host::gdi
