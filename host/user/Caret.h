// The caret: one per thread, owned by a window. It is drawn by inverting its
// rectangle only while a display shows the windows, and does not blink, so
// that pixels headless stay what the window painted.
#pragma once

#include "host/base/Types.h"

// bitmap: null for a solid caret, (HBITMAP)1 for a grey one (both drawn solid).
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL HideCaret(HWND hwnd);
BOOL ShowCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);
