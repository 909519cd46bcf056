// The mouse and the modifier keys as the sequencer's editors use them: one
// button word and one modifier word, kept up to date from every mouse
// message, polling calls for drags that track the mouse themselves, and
// mouse capture with a nesting count.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/Types.h"

constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;
constexpr int kMouseMiddle = 4;

constexpr int16_t kModShift = 4;
constexpr int16_t kModControl = 8;
constexpr int16_t kModAlt = 16;
constexpr int16_t kModRightButton = 32;

struct MouseState {
  int buttons = 0;         // kMouseLeft | kMouseRight | kMouseMiddle
  WPARAM keyFlags = 0;     // MK_* of the last mouse message
  POINT point{0, 0};       // of the last mouse message, client coordinates of `window`
  HWND window = nullptr;
  POINT screenPoint{0, 0}; // of the last message the main loop took
  int moveCount = 0;
  int clickKind = 0;       // 1 single, 2 double
  int captureDepth = 0;
  int pollDepth = 0;
  int shiftPresses = 0;    // presses of Shift alone during drags
};
MouseState& Mouse();
// Shift 4, Control 8, Alt 16, right button 32.
int16_t& ModifierFlags();

// Brings the state up to date from a mouse message of a window (null: none).
void UpdateMouseState(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool force = false);
// Takes one pending mouse message of the port's window (button-ups are also
// dispatched) and drops the keys typed meanwhile; -1 when it cannot poll,
// else the button flags.
int PollMouse();
// The button flags while a drag goes on; 0 once every button is up.
int StillDown();
int Button();
void FlushMouseEvents();
void CaptureMouse(HWND window);
void ReleaseMouse(HWND window);
int GetMouseButtons();
int16_t ReadModifierKeys();
// Negative while Escape is down.
int16_t EscapeDown();

// The window that polling reads from (the current port's window): set by
// the window layer around handler calls.
HWND& MousePortWindow();

namespace kestrom::test {
// A drag played to the polling calls: each StillDown (and Button) takes the
// next step, moving the cursor to the step's point of `window` with the
// step's modifier keys and the button down; once the steps are used up the
// button is up. The click that starts the drag is the caller's.
struct MouseStep {
  POINT point;
  int16_t modifiers = 0;
  int buttons = -1;  // -1: the drag's buttons; 0 up between two clicks
};
void ScriptMouseDrag(HWND window, const std::vector<MouseStep>& steps, int buttons = 1);
void ClearMouseScript();
bool MouseScriptActive();
}  // namespace kestrom::test
