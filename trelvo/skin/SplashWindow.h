// The splash window of the editor's start-up: the picture
// "bitmaps\SplashScreen.bmp" beside the program, centred on the screen,
// closed once the start-up reached its end, the main frame exists and at
// least one period of its timer (one second) passed.
#pragma once

#include "host/base/Types.h"

// Start-up signals of HideSplash.
enum : DWORD {
  SPLASH_STARTUP_DONE = 1,
  SPLASH_FRAME_CREATED = 2,
  SPLASH_TIME_OVER = 4,
};

// Whether the splash may be shown (the command line's choice).
void SetSplashAllowed(bool allowed);
// Creates and shows the splash window, owned by the main frame, unless it
// is not allowed, one is shown already or the picture cannot be read.
void ShowSplash(HWND mainFrame);
// Collects a signal; the window closes once all three arrived, at once for
// 0. Closing repaints the main window.
void HideSplash(DWORD signal);
// Brings the splash in front of the main frame once the frame is shown (it
// stays above its owner from then on).
void KeepSplashInFront();
// The splash window while it is shown (null otherwise).
HWND GetSplashWindow();
// The picture's path beside the program.
const char* SplashPicturePath();

namespace splash_test {
// Reads the picture from PATH instead (null: beside the program again).
void UsePicture(const char* path);
}  // namespace splash_test
