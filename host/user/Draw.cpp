/*
 * Draws fills, lines, edges and text on a device context through plain GDI calls. Helpers that
 * select an object or change a text setting put the old one back before they return, and the pens
 * and brushes they create live for one call only. StripMnemonic and Mnemonic read '&' marks by the
 * same rules, and LabelSize measures what StripMnemonic leaves.
 */
#include "host/user/Draw.h"

#include "host/gdi/Edges.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace host::user {

void FillWithBrush(HDC dc, const RECT& rect, HBRUSH brush) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // Values from 1 to kSysColorCount are a colour index plus one, not handles: 6 becomes
  // GetSysColorBrush(5). Null and larger values go to FillRect unchanged.
  if (v > 0 && v <= static_cast<uintptr_t>(host::gdi::kSysColorCount)) brush = GetSysColorBrush(static_cast<int>(v) - 1);
  FillRect(dc, &rect, brush);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &rect, b);
  DeleteObject(b);
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FrameRect(dc, &rect, b);
  DeleteObject(b);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  // The pen must leave the context first: GDI does not delete a pen that is still selected.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Edge3D(HDC dc, const RECT& rect, bool raised, bool thick) {
  RECT r = rect;
  UINT edge = raised ? (thick ? EDGE_RAISED : BDR_RAISEDINNER) : (thick ? EDGE_SUNKEN : BDR_SUNKENOUTER);
  DrawEdge(dc, &r, edge, BF_RECT);
}

// Without `frame`, a square counts as horizontal and gets its line along the top.
void Etched(HDC dc, const RECT& rect, bool frame) {
  RECT r = rect;
  if (frame) {
    DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
  } else if (r.right - r.left >= r.bottom - r.top) {
    DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
  } else {
    DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
  }
}

HFONT DefaultControlFont() { return static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int WholeCaptionWidth(const std::string& caption) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  SIZE title{0, 0};
  GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &title);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // With a text 100 wide and SM_CXSIZE 18 this gives 150 + 90 + 16 = 256.
  return title.cx * 3 / 2 + 5 * GetSystemMetrics(SM_CXSIZE) + 16;
}

HFONT ControlFont(HWND hwnd) {
  HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return f ? f : DefaultControlFont();
}

std::string StripMnemonic(const std::string& text) {
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // A doubled mark adds one '&' here, and the test after the step keeps the second from being
      // added again: "A && &B" gives "A & B". A mark at the very end is dropped.
      if (i + 1 < text.size() && text[i + 1] == '&') r += '&';
      ++i;
      if (i < text.size() && text[i] != '&') r += text[i];
      continue;
    }
    r += text[i];
  }
  return r;
}

char Mnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      // Steps over both marks of a pair, so "A && &B" yields 'B' and not a space.
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

void Label(HDC dc, HFONT font, const std::string& text, RECT rect, UINT format, COLORREF color) {
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  COLORREF oldColor = SetTextColor(dc, color);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  SelectObject(dc, oldFont);
}

SIZE LabelSize(HDC dc, HFONT font, const std::string& text) {
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  std::string plain = StripMnemonic(text);
  SIZE s{0, 0};
  GetTextExtentPoint32(dc, plain.c_str(), static_cast<int>(plain.size()), &s);
  // Text with nothing left to measure still gets the height of a line, with width 0.
  if (plain.empty()) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    s.cy = tm.tmHeight;
  }
  SelectObject(dc, oldFont);
  return s;
}

}  // namespace host::user
