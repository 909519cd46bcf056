// Small services of the window layer: the translation of a Windows key into
// the program's key code, the mouse cursor over program windows, moving a
// window by its caption, window placements kept in window class records,
// two line primitives and the file of the current song.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/platform/Cursor.h"

struct FileSpec;
struct WindowRec;

// Bits of a key code: the low byte is the character, or the virtual key of a
// key without one; the modifier flags (Mouse.h) stand in the high byte.
constexpr uint16_t kKeyKeypad = 0x4000;    // numeric keypad or extended key
constexpr uint16_t kKeyNoCharacter = 0x8000;

// The key event the last translated key left.
struct KeyEvent {
  uint16_t code = 0;
  uint8_t character = 0;  // 0 for special keys; letters in lower case
  uint16_t virtualKey = 0;
};
KeyEvent& CurrentKeyEvent();

// 0 for Shift, Control or Alt alone (the key event stays as it was), else 1
// with the key event filled. keyDownFlags is the high word of the key
// message's lParam (0x100: extended key).
int TranslateKey(WPARAM virtualKey, unsigned keyDownFlags);

// The cursor the program wants over its windows; ApplyCursor sets it when
// the mouse is over the client area of a program window.
CursorId& WantedCursor();
void ApplyCursor(bool force);

// Lets the system move the current port's window, as a press on its caption.
void StartWindowDrag();

// The placement fields of a window class record.
struct WindowPlacementRec {
  int16_t left = 0, top = 0, width = 0, height = 0;  // the view rectangle
  int16_t minX = 0, minY = 0;
  int16_t maxX = 0, maxY = 0;
  int16_t showState = 0;
};
// A null window record stands for the frame window, whose normal rectangle
// is kept too.
void GetWindowPlacementRec(WindowRec* window, WindowPlacementRec* placement);
BOOL SetWindowPlacementRec(WindowRec* window, const WindowPlacementRec* placement);

// A vertical line of the port drawn inverting, so that a second call erases it.
void XorVLine(int x, int y, int length);
// A one-pixel frame from (x, y) over the length (upwards when negative) in
// the colour of slot 48.
void FrameVLine(int x, int y, int length);

// The file of the current song's document, with its drive number; 0 when no
// song document is current.
int GetSongFileSpec(FileSpec* fileSpec);
