// The window classes the system provides (buttons, edits, list boxes, the
// common controls, dialogs, MDI clients, menus), registered by their units.
#pragma once

#include "host/base/Types.h"
#include "host/user/Cursors.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"

namespace host::user {

struct BuiltinClass {
  const char* name;
  WNDPROC proc;
  UINT style;
  int wndExtra;
  LPCSTR cursor;       // IDC_* of LoadCursor
  HBRUSH background;   // (HBRUSH)(COLOR_x + 1) or null
};

// Safe during static initialisation.
bool RegisterBuiltinClass(const BuiltinClass& c);
// A control class: the arrow cursor, no extra bytes and no background
// brush (the control paints itself).
inline bool RegisterControlClass(const char* name, WNDPROC proc, UINT style) {
  return RegisterBuiltinClass({name, proc, style, 0, IDC_ARROW, nullptr});
}
// Case-insensitive; null when no built-in class has the name.
const BuiltinClass* FindBuiltinClass(const char* name);

// Painting through BeginPaint/EndPaint with `paint(dc)` between.
template <typename Paint>
LRESULT PaintWindow(HWND hwnd, Paint paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// The painting messages of a control that paints all of its client area:
// no background erase, and WM_PAINT calls `paint(dc)`. True with *result set
// when `msg` is one of them.
template <typename Paint>
bool SelfPaintMessage(HWND hwnd, UINT msg, Paint paint, LRESULT* result) {
  if (msg == WM_ERASEBKGND) {
    *result = 1;
    return true;
  }
  if (msg != WM_PAINT) return false;
  *result = PaintWindow(hwnd, paint);
  return true;
}

// What such a control does with the messages it does not handle otherwise.
template <typename Paint>
LRESULT SelfPaintDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Paint paint) {
  LRESULT r;
  return SelfPaintMessage(hwnd, msg, paint, &r) ? r : DefWindowProc(hwnd, msg, wParam, lParam);
}

// The messages that self-painting controls answer alike: a new text, a new
// font (when asked to redraw) and a change of the enabled state repaint;
// the background is left to WM_PAINT, which calls `paint(dc)`. True with
// *result set when `msg` is one of them.
template <typename Paint>
bool ControlPaintMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Paint paint, LRESULT* result) {
  switch (msg) {
    case WM_SETTEXT:
      *result = DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return true;
    case WM_SETFONT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      *result = 0;
      return true;
    default:
      return SelfPaintMessage(hwnd, msg, paint, result);
  }
}

// What a control answering ControlPaintMessage does with the messages it
// does not handle otherwise.
template <typename Paint>
LRESULT ControlPaintDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Paint paint) {
  LRESULT r;
  return ControlPaintMessage(hwnd, msg, wParam, lParam, paint, &r) ? r : DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace host::user
