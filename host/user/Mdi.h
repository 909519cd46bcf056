// The multiple-document interface: an MDI client window (class "MDICLIENT")
// in a frame window holds MDI child windows, activates them, arranges them
// and lists them in the frame's window menu.
#pragma once

#include "host/base/Types.h"
#include "host/user/MessageQueue.h"

typedef struct tagCLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;

typedef struct tagMDICREATESTRUCT {
  LPCSTR szClass;
  LPCSTR szTitle;
  HANDLE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;
} MDICREATESTRUCT, *LPMDICREATESTRUCT;

// MDI client style: children take the style given in MDICREATESTRUCT as is.
#define MDIS_ALLCHILDSTYLES 0x0001

#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#define MDITILE_ZORDER 0x0004

LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab go to the next one
// (with Shift the previous one); TRUE when the key was one of these.
BOOL TranslateMDISysAccel(HWND client, LPMSG msg);
HWND CreateMDIWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND client,
                     HINSTANCE instance, LPARAM param);
