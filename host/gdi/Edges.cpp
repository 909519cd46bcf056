/*
 * Draws borders and small control pictures from one-pixel strips and lines in the system colours.
 * DrawEdge lays up to two rings, each shrinking a working rectangle, and may then fill what is
 * left. DrawFrameControl uses it for push buttons, check boxes, captions and scroll arrows and
 * sets the mark inside the edge. Both work on a copy of the caller's rectangle, which only
 * DrawEdge writes back, and only with BF_ADJUST.
 */
#include "host/gdi/Edges.h"

#include <algorithm>

#include "host/base/Errors.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"

namespace {

void Strip(HDC dc, int left, int top, int right, int bottom, int color) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, GetSysColorBrush(color));
}

// One ring of an edge: the top and left sides in one colour, the bottom and
// right ones in another (which owns the corners it meets).
void Ring(HDC dc, RECT& r, UINT flags, int topLeft, int bottomRight) {
  // The top and left strips stop one pixel short where a right or bottom side is drawn too. On {0,
  // 0, 10, 10} with BF_RECT the top covers x 0 to 8 and the right side takes (9, 0).
  if (flags & BF_TOP) Strip(dc, r.left, r.top, r.right - ((flags & BF_RIGHT) ? 1 : 0), r.top + 1, topLeft);
  if (flags & BF_LEFT) Strip(dc, r.left, r.top, r.left + 1, r.bottom - ((flags & BF_BOTTOM) ? 1 : 0), topLeft);
  if (flags & BF_BOTTOM) Strip(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  if (flags & BF_RIGHT) Strip(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
  // Only sides that were asked for move inwards, so the next ring or the fill starts right inside
  // this one.
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// LineTo leaves out its end point, so callers wanting a last pixel pass an end one step beyond it.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  // The old pen goes back first, since a pen must not be deleted while a DC has it selected.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!host::gdi::GetDeviceContext(dc)) return FALSE;
  RECT r = *rect;
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  // BF_MONO wins over BF_FLAT. In both styles raised and sunken bits give the same ring.
  if (flags & BF_MONO) {
    if (outer) Ring(dc, r, flags, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    if (inner) Ring(dc, r, flags, COLOR_WINDOW, COLOR_WINDOW);
  } else if (flags & BF_FLAT) {
    if (outer) Ring(dc, r, flags, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    if (inner) Ring(dc, r, flags, COLOR_BTNFACE, COLOR_BTNFACE);
  } else {
    // The comparisons are exact: with both outer bits set neither outer ring is drawn and r does
    // not shrink for it. The same holds for the inner pair.
    if (outer == BDR_RAISEDOUTER) Ring(dc, r, flags, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    if (outer == BDR_SUNKENOUTER) Ring(dc, r, flags, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (inner == BDR_RAISEDINNER) Ring(dc, r, flags, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    if (inner == BDR_SUNKENINNER) Ring(dc, r, flags, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  // Has to follow the rings: with EDGE_RAISED and BF_RECT, {0, 0, 20, 20} is {2, 2, 18, 18} by
  // now.
  if (flags & BF_MIDDLE) Strip(dc, r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!host::gdi::GetDeviceContext(dc)) return FALSE;
  RECT r = *rect;
  int w = r.right - r.left, h = r.bottom - r.top;
  COLORREF mark = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  auto push = [&](RECT& box) {
    UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
    DrawEdge(dc, &box, edge, BF_RECT | BF_MIDDLE | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0));
  };
  switch (type) {
    case DFC_BUTTON: {
      // The low five bits hold the kind; flags such as DFCS_CHECKED lie above them. Check and
      // three-state buttons both reach the last branch.
      UINT kind = state & 0x1F;
      if (kind == DFCS_BUTTONPUSH) {
        push(r);
      } else if (kind == DFCS_BUTTONRADIO) {
        // A system colour brush belongs to the system, so it is not deleted here, unlike the pen
        // and the dot brush.
        HBRUSH face = GetSysColorBrush((state & (DFCS_PUSHED | DFCS_INACTIVE)) ? COLOR_BTNFACE : COLOR_WINDOW);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, face);
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        if (state & DFCS_CHECKED) {
          HBRUSH dot = CreateSolidBrush(mark);
          HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
          SelectObject(dc, dot);
          oldPen = SelectObject(dc, none);
          // A third of the smaller side, at least 2: a 13 x 13 button at 0 gets d = 4 and a dot
          // box from 4 to 9.
          int d = std::max(2, std::min(w, h) / 3);
          int cx = r.left + w / 2, cy = r.top + h / 2;
          Ellipse(dc, cx - d / 2, cy - d / 2, cx - d / 2 + d + 1, cy - d / 2 + d + 1);
          SelectObject(dc, oldPen);
          SelectObject(dc, face);
          DeleteObject(dot);
        }
        SelectObject(dc, oldBrush);
      } else {
        // Check box: a sunken field, with a tick when checked.
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0));
        // Filled apart from DrawEdge because BF_MIDDLE would give the button face colour, while a
        // normal box shows the window colour.
        Strip(dc, r.left, r.top, r.right, r.bottom,
              (state & (DFCS_PUSHED | DFCS_INACTIVE)) ? COLOR_BTNFACE : COLOR_WINDOW);
        if (state & DFCS_CHECKED) {
          int iw = r.right - r.left, ih = r.bottom - r.top;
          // For a 13 x 13 box at 0, r runs from 2 to 11 and the tick's corner points are (3, 6),
          // (5, 10) and (10, 3). The second pass below, one pixel lower, thickens it.
          int x0 = r.left + iw / 5, ym = r.top + ih / 2;
          int xm = r.left + iw * 2 / 5, yb = r.bottom - ih / 5;
          int x1 = r.right - iw / 5, yt = r.top + ih / 5;
          for (int k = 0; k < 2; ++k) {
            Line(dc, x0, ym + k, xm, yb + k, mark);
            Line(dc, xm, yb + k, x1 + 1, yt - 1 + k, mark);
          }
        }
      }
      return TRUE;
    }
    case DFC_SCROLL:
    case DFC_CAPTION: {
      UINT kind = state & 0xFF;
      if (type == DFC_SCROLL && kind == DFCS_SCROLLSIZEGRIP) {
        Strip(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
        COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
        int n = std::min(w, h);
        // Each group of four steps is one light line, two dark ones and a gap; n = 13 gives k =
        // 12, 8 and 4.
        for (int k = n - 1; k > 1; k -= 4) {
          Line(dc, r.right - k, r.bottom, r.right + 1, r.bottom - k - 1, light);
          Line(dc, r.right - k + 1, r.bottom, r.right + 1, r.bottom - k, dark);
          Line(dc, r.right - k + 2, r.bottom, r.right + 1, r.bottom - k + 1, dark);
        }
        return TRUE;
      }
      push(r);
      // Measured after push has shrunk r to the button's face: a 16 x 16 button at 0 has centre 8
      // and s = 3.
      int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
      int s = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
      if (state & DFCS_PUSHED) {
        ++cx;
        ++cy;
      }
      if (type == DFC_CAPTION) {
        // A window outline with its thick title edge, at (x, y) of size bw x bh.
        auto box = [&](int x, int y, int bw, int bh) {
          Line(dc, x, y, x + bw, y, mark);
          Line(dc, x, y + 1, x + bw, y + 1, mark);
          Line(dc, x, y + bh - 1, x + bw, y + bh - 1, mark);
          Line(dc, x, y, x, y + bh, mark);
          Line(dc, x + bw - 1, y, x + bw - 1, y + bh, mark);
        };
        switch (kind) {
          case DFCS_CAPTIONCLOSE:
            Line(dc, cx - s, cy - s, cx + s + 1, cy + s + 1, mark);
            Line(dc, cx + s, cy - s, cx - s - 1, cy + s + 1, mark);
            break;
          case DFCS_CAPTIONMAX:
            box(cx - s - 1, cy - s - 1, 2 * s + 3, 2 * s + 2);
            break;
          case DFCS_CAPTIONRESTORE: {
            // Two windows, the front one lower left over the back one.
            int bw = 2 * s + 2, bh = 2 * s + 1, shift = 2;
            int x = cx - s - 1, y = cy - s - 1;
            // box draws outlines and hides nothing, so only the visible parts of the back window
            // are drawn. With s = 3 it spans x + 2 to x + 9, and its bottom line is just x + 8 and
            // x + 9.
            Line(dc, x + shift, y, x + shift + bw, y, mark);
            Line(dc, x + shift, y + 1, x + shift + bw, y + 1, mark);
            Line(dc, x + shift + bw - 1, y, x + shift + bw - 1, y + bh, mark);
            Line(dc, x + bw, y + bh - 1, x + shift + bw, y + bh - 1, mark);
            Line(dc, x + shift, y, x + shift, y + shift, mark);
            box(x, y + shift, bw, bh);
            break;
          }
          default:  // minimize: a bar at the bottom
            Line(dc, cx - s, cy + s, cx + s + 1, cy + s, mark);
            Line(dc, cx - s, cy + s - 1, cx + s + 1, cy + s - 1, mark);
            break;
        }
        return TRUE;
      }
      // Lines grow by two pixels from the tip to the base: s = 3 gives 1, 3, 5 and 7. Kinds other
      // than up, down and left draw the right arrow.
      for (int k = 0; k <= s; ++k) {
        switch (kind) {
          case DFCS_SCROLLUP: Line(dc, cx - k, cy - s / 2 + k, cx + k + 1, cy - s / 2 + k, mark); break;
          case DFCS_SCROLLDOWN: Line(dc, cx - k, cy + s / 2 - k, cx + k + 1, cy + s / 2 - k, mark); break;
          case DFCS_SCROLLLEFT: Line(dc, cx - s / 2 + k, cy - k, cx - s / 2 + k, cy + k + 1, mark); break;
          default: Line(dc, cx + s / 2 - k, cy - k, cx + s / 2 - k, cy + k + 1, mark); break;
        }
      }
      return TRUE;
    }
    case DFC_MENU: {
      if (state & DFCS_MENUCHECK) {
        // Menu marks go straight onto what the DC shows, with no edge or fill.
        int s2 = std::max(1, std::min(w, h) / 3);
        int x0 = r.left + w / 2 - s2, y0 = r.top + h / 2;
        Line(dc, x0, y0, x0 + s2, y0 + s2, GetSysColor(COLOR_MENUTEXT));
        Line(dc, x0 + s2, y0 + s2, x0 + 2 * s2 + 1, y0 - s2 - 1, GetSysColor(COLOR_MENUTEXT));
      } else {
        int s2 = std::max(1, std::min(w, h) / 4);
        int cx = r.left + w / 2, cy = r.top + h / 2;
        // Columns shrink to a point on the right: s2 = 4 gives heights 9, 7, 5, 3 and 1.
        for (int k = 0; k <= s2; ++k)
          Line(dc, cx - s2 / 2 + k, cy - (s2 - k), cx - s2 / 2 + k, cy + (s2 - k) + 1, GetSysColor(COLOR_MENUTEXT));
      }
      return TRUE;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}
