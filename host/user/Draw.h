// Drawing helpers of the system's own windows (frames, menus, controls),
// internal to host/user. All drawing goes through host/gdi on the window's
// surface, so pixels are the same headless and on screen.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"

namespace host::user {

inline COLORREF SysColor(int index) { return GetSysColor(index); }
inline HBRUSH SysColorBrush(int index) { return GetSysColorBrush(index); }

// Fills with a brush; (HBRUSH)(COLOR_x + 1) stands for a system colour.
void FillWithBrush(HDC dc, const RECT& rect, HBRUSH brush);
void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FrameSolid(HDC dc, const RECT& rect, COLORREF color);
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color);
// A 3-D edge: raised (buttons) or sunken (edits, pressed buttons); `thick`
// adds the inner line.
void Edge3D(HDC dc, const RECT& rect, bool raised, bool thick);
// An etched line (horizontal when the rectangle is wider than high) or frame.
void Etched(HDC dc, const RECT& rect, bool frame);

// The font controls use when none was set, and menus use.
HFONT DefaultControlFont();
HFONT MenuFont();
// The font a control draws with: its WM_GETFONT font, else the default.
HFONT ControlFont(HWND hwnd);
// The width in pixels a window needs for its caption to show whole: the
// text in a bold face up to half as wide again as the menu font, the
// window icon and the buttons a window manager adds.
int WholeCaptionWidth(const std::string& caption);

// Text without its '&' marks ("&&" stands for '&'), and the character a
// mnemonic selects (0 without one).
std::string StripMnemonic(const std::string& text);
char Mnemonic(const std::string& text);

// Text in a rectangle with DrawText's format flags (DT_*), the mnemonic
// underlined unless DT_NOPREFIX; transparent background.
void Label(HDC dc, HFONT font, const std::string& text, RECT rect, UINT format, COLORREF color);
// The size of one line of text without its '&' marks.
SIZE LabelSize(HDC dc, HFONT font, const std::string& text);

}  // namespace host::user
