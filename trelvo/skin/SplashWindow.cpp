/*
 * Shows one picture in a captionless popup during start-up and takes it down once enough signals
 * have come in. ShowSplash loads the bitmap, creates the window and starts the timer; the window
 * procedure turns the timer's message into a HideSplash signal, and HideSplash gathers the signal
 * bits in gSignals until Close runs. A signal sent before ShowSplash is lost, as HideSplash
 * returns while gSplash is null and ShowSplash starts from zero.
 */
#include "trelvo/skin/SplashWindow.h"

#include <string>

#include "host/base/Config.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/DisplayHook.h"
#include "host/user/Timers.h"
#include "host/user/Images.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"

namespace {

constexpr UINT_PTR kSplashTimer = 1001;
constexpr UINT kSplashPeriod = 1000;
// How long the start waits for the desktop to show the picture.
constexpr int kShownWithinMs = 5000;
constexpr const char* kSplashClass = "TrelvoSplash";

bool gAllowed = true;
HWND gSplash = nullptr;
HWND gOwner = nullptr;
HBITMAP gPicture = nullptr;
LONG gWidth = 0, gHeight = 0;
DWORD gSignals = 0;

// gSplash is cleared before DestroyWindow, so a HideSplash reached while the window goes down
// returns at once. The bitmap is deleted after the window, whose WM_PAINT draws from it.
void Close() {
  HWND w = gSplash;
  gSplash = nullptr;
  gSignals = 0;
  if (w) DestroyWindow(w);
  if (gPicture) DeleteObject(gPicture);
  gPicture = nullptr;
  if (gOwner && IsWindow(gOwner)) {
    InvalidateRect(gOwner, nullptr, TRUE);
    UpdateWindow(gOwner);
  }
}

LRESULT CALLBACK SplashProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // Centred on the screen.
      const int x = (GetSystemMetrics(SM_CXSCREEN) - gWidth) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - gHeight) / 2;
      // The size globals must be set by the time this message comes, which is inside
      // CreateWindowEx. A picture 600 wide on a screen 1920 wide gets x = 660.
      SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, gPicture);
      BitBlt(dc, 0, 0, gWidth, gHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_TIMER:
      // The timer goes on firing until the window is destroyed; a repeat sets the same bit again
      // and changes nothing.
      if (wParam == kSplashTimer) HideSplash(SPLASH_TIME_OVER);
      return 0;
    case WM_DESTROY:
      KillTimer(w, kSplashTimer);
      // An owned window also goes when its owner is destroyed, without Close, and gSplash must not
      // keep the dead handle.
      if (gSplash == w) gSplash = nullptr;
      return 0;
    default: return DefWindowProc(w, message, wParam, lParam);
  }
}

}  // namespace

namespace {
std::string gPicturePath;
}

const char* SplashPicturePath() {
  if (gPicturePath.empty()) gPicturePath = host::ProgramFolder() + "/bitmaps/SplashScreen.bmp";
  return gPicturePath.c_str();
}

namespace splash_test {
void UsePicture(const char* path) { gPicturePath = path ? path : ""; }
}  // namespace splash_test

void SetSplashAllowed(bool allowed) { gAllowed = allowed; }

void ShowSplash(HWND mainFrame) {
  if (!gAllowed || gSplash) return;
  HBITMAP picture =
      static_cast<HBITMAP>(LoadImage(nullptr, SplashPicturePath(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!picture) return;
  BITMAP info{};
  if (!GetObject(picture, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
    DeleteObject(picture);
    return;
  }
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = SplashProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kSplashClass;
    registered = RegisterClass(&wc) != 0;
  }
  gPicture = picture;
  gWidth = info.bmWidth;
  gHeight = info.bmHeight;
  gOwner = mainFrame;
  gSignals = 0;
  gSplash = CreateWindowEx(0, kSplashClass, "", WS_POPUP | WS_VISIBLE, 0, 0, gWidth, gHeight, mainFrame, nullptr,
                           nullptr, nullptr);
  if (!gSplash) {
    DeleteObject(gPicture);
    gPicture = nullptr;
    return;
  }
  // The picture is on the screen before the start goes on loading (a busy
  // desktop may take a while to map the window), and its time counts from
  // then: otherwise a slow start could close it before anyone saw it.
  UpdateWindow(gSplash);
  host::user::WaitUntilOnScreen(gSplash, kShownWithinMs);
  SetTimer(gSplash, kSplashTimer, kSplashPeriod, nullptr);
}

void HideSplash(DWORD signal) {
  if (!gSplash) return;
  gSignals |= signal;
  const DWORD all = SPLASH_STARTUP_DONE | SPLASH_FRAME_CREATED | SPLASH_TIME_OVER;
  // Signals 1 and 2 give 3, which is not yet 7; adding 4 closes the window. Signal 0 adds no bit
  // and closes regardless.
  if (signal == 0 || (gSignals & all) == all) Close();
}

void KeepSplashInFront() {
  if (!gSplash) return;
  // Raised once the desktop shows the frame: a window manager puts a frame
  // it maps later above the picture.
  if (gOwner && IsWindowVisible(gOwner) && !IsIconic(gOwner)) host::user::WaitUntilOnScreen(gOwner, kShownWithinMs);
  SetWindowPos(gSplash, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

HWND GetSplashWindow() { return gSplash; }
