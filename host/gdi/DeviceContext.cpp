#include "host/gdi/DeviceContext.h"

#include <cstdio>
#include <cstdlib>

#include "host/base/Errors.h"
#include "host/base/HandleTable.h"

namespace host::gdi {
namespace {

HandleTable<DeviceContext>& Table() {
  static HandleTable<DeviceContext>* table = new HandleTable<DeviceContext>(HandleTag::DeviceContext);
  return *table;
}

HDC NewDeviceContext(DeviceContext::Kind kind, HWND window) {
  auto dc = std::make_shared<DeviceContext>(kind, window);
  HGDIOBJ font = GetStockObject(SYSTEM_FONT);
  if (font) dc->state.font = Selection(font, GetGdiObject(font));
  uintptr_t h = Table().Add(std::move(dc));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return reinterpret_cast<HDC>(h);
}

// Takes a DC out of the table and lets go of its objects at once, so that they
// can be deleted even while another thread still holds the record.
void RemoveDeviceContext(HDC dc) {
  std::shared_ptr<DeviceContext> record = Table().Remove(reinterpret_cast<uintptr_t>(dc));
  if (!record) return;
  std::lock_guard<std::mutex> lock(record->mutex);
  record->state = DcState{};
  record->saved.clear();
}

// The desktop size: HOST_SCREEN=WxH, else 1024x768.
void ScreenSize(int* width, int* height) {
  *width = 1024;
  *height = 768;
  const char* env = std::getenv("HOST_SCREEN");
  if (!env) return;
  int w = 0, h = 0;
  char tail = 0;
  if (std::sscanf(env, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= 65535 && h <= 65535) {
    *width = w;
    *height = h;
  }
}

}  // namespace

std::shared_ptr<DeviceContext> FindDeviceContext(HDC dc) { return Table().Get(reinterpret_cast<uintptr_t>(dc)); }

std::shared_ptr<DeviceContext> GetDeviceContext(HDC dc) {
  std::shared_ptr<DeviceContext> record = FindDeviceContext(dc);
  if (!record) SetLastError(ERROR_INVALID_HANDLE);
  return record;
}

HDC CreateWindowDC(HWND window) { return NewDeviceContext(DeviceContext::Kind::Window, window); }

bool ReleaseWindowDC(HWND window, HDC dc) {
  std::shared_ptr<DeviceContext> record = FindDeviceContext(dc);
  if (!record || record->kind != DeviceContext::Kind::Window || record->window != window) return false;
  RemoveDeviceContext(dc);
  return true;
}

}  // namespace host::gdi

using namespace host::gdi;

namespace {

// Runs f on the locked state of a DC; `failed` when the handle is not a DC.
template <typename R, typename F>
R WithState(HDC dc, R failed, F&& f) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return failed;
  std::lock_guard<std::mutex> lock(record->mutex);
  return f(*record);
}

}  // namespace

HDC CreateCompatibleDC(HDC dc) {
  if (dc && !GetDeviceContext(dc)) return nullptr;
  return NewDeviceContext(DeviceContext::Kind::Memory, nullptr);
}

BOOL DeleteDC(HDC dc) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return FALSE;
  if (record->kind != DeviceContext::Kind::Memory) {
    // A window DC belongs to its window and goes back through ReleaseDC.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RemoveDeviceContext(dc);
  return TRUE;
}

int SaveDC(HDC dc) {
  return WithState(dc, 0, [](DeviceContext& r) {
    r.saved.push_back(r.state);
    return static_cast<int>(r.saved.size());
  });
}

BOOL RestoreDC(HDC dc, int savedDC) {
  return WithState(dc, FALSE, [savedDC](DeviceContext& r) {
    long count = static_cast<long>(r.saved.size());
    long level = savedDC > 0 ? savedDC : count + savedDC + 1;
    if (savedDC == 0 || level < 1 || level > count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    r.state = r.saved[level - 1];
    r.saved.resize(level - 1);
    return TRUE;
  });
}

int GetDeviceCaps(HDC dc, int index) {
  if (!GetDeviceContext(dc)) return 0;
  int width, height;
  switch (index) {
    case HORZRES:
      ScreenSize(&width, &height);
      return width;
    case VERTRES:
      ScreenSize(&width, &height);
      return height;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  return WithState(dc, static_cast<COLORREF>(CLR_INVALID), [color](DeviceContext& r) {
    COLORREF previous = r.state.textColor;
    r.state.textColor = color;
    return previous;
  });
}

COLORREF GetTextColor(HDC dc) {
  return WithState(dc, static_cast<COLORREF>(CLR_INVALID), [](DeviceContext& r) { return r.state.textColor; });
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  return WithState(dc, static_cast<COLORREF>(CLR_INVALID), [color](DeviceContext& r) {
    COLORREF previous = r.state.bkColor;
    r.state.bkColor = color;
    return previous;
  });
}

COLORREF GetBkColor(HDC dc) {
  return WithState(dc, static_cast<COLORREF>(CLR_INVALID), [](DeviceContext& r) { return r.state.bkColor; });
}

int SetBkMode(HDC dc, int mode) {
  return WithState(dc, 0, [mode](DeviceContext& r) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    int previous = r.state.bkMode;
    r.state.bkMode = mode;
    return previous;
  });
}

int GetBkMode(HDC dc) {
  return WithState(dc, 0, [](DeviceContext& r) { return r.state.bkMode; });
}

int SetMapMode(HDC dc, int mode) {
  return WithState(dc, 0, [mode](DeviceContext& r) {
    // Coordinates are not transformed: a mode other than MM_TEXT is refused
    // rather than accepted and ignored.
    if (mode != MM_TEXT) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    int previous = r.state.mapMode;
    r.state.mapMode = mode;
    return previous;
  });
}

int GetMapMode(HDC dc) {
  return WithState(dc, 0, [](DeviceContext& r) { return r.state.mapMode; });
}

namespace {

BOOL SetOrigin(HDC dc, POINT DcState::*field, int x, int y, LPPOINT previous) {
  return WithState(dc, FALSE, [&](DeviceContext& r) {
    if (previous) *previous = r.state.*field;
    r.state.*field = POINT{x, y};
    return TRUE;
  });
}

BOOL GetOrigin(HDC dc, POINT DcState::*field, LPPOINT origin) {
  if (!origin) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithState(dc, FALSE, [&](DeviceContext& r) {
    *origin = r.state.*field;
    return TRUE;
  });
}

}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetOrigin(dc, &DcState::windowOrg, x, y, previous);
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) { return GetOrigin(dc, &DcState::windowOrg, origin); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetOrigin(dc, &DcState::viewportOrg, x, y, previous);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) { return GetOrigin(dc, &DcState::viewportOrg, origin); }
