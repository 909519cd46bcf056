// The splash window of the start-up: the program picture, the version drawn
// by a small time-line animation, and the one-line progress text of the
// start-up steps. Also the program's 36 standard 1-bit icons and the filled
// arrows of the score editor.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

constexpr int kSplashWidth = 462;
constexpr int kSplashHeight = 244;
constexpr int kSplashPicture = 100;   // the bitmap resource (4100 on deeper displays)
constexpr int kStdIconCount = 36;
constexpr uint32_t kSplashStallTicks = 180;  // the most a stall may advance the animation (5 ms ticks)

// Creates the splash centred on the desktop work area and draws its first
// frame; the first animation step's result.
int OpenSplashWindow();
// One animation frame while the splash shows: low word 1 once the end mark
// is set and lies before the animated time (at once when not showing).
int SplashStep();
void CloseSplash();
// The progress line of the top strip (null: the strip restored only).
void ShowProgress(const char* text);
void ClearProgress();

// The splash's state, readable by the start-up loop and by tests.
struct SplashStateView {
  HWND window;
  bool showing;
  bool endFlag;        // set by the animation's third step: the start-up loop may stop
  int32_t animated;    // the animated time reached (time-line units)
  int32_t endMark;     // 0 while running
  const char* progress;
};
SplashStateView SplashState();
// The clock of the animation in 5 ms ticks (the user interface's by default).
using SplashClockFn = uint32_t (*)();
SplashClockFn& SplashClock();

// Within the current step [sum, sum + duration] of the time line: true, with
// how far into the step the previous and this frame are (0..duration). The
// running sum advances by the duration in any case.
bool AnimationStep(int32_t duration, int32_t* previous, int32_t* elapsed);

void DrawStdIcon(int x, int y, int index);
// Inverted when the port's inverse flag is set.
void DrawStdIconInverse(int x, int y, int index);
void GetStdIconSize(int* width, int* height, int index);
// A filled triangle in the rectangle after erasing it: kind 0 up, 1 down,
// 2 left, 3 right.
void DrawFilledArrow(int x, int y, int width, int height, int kind);
