/*
 * Draws and hit-tests what the sequence editors share, working on the current port that Port()
 * returns. XOR figures and the crosshair are erased by drawing them again unchanged, so their last
 * place is kept between steps of a drag. The status line borrows the port: OpenStatusPort saves
 * it, and CloseStatusPort must follow each success. Header drawing and header hit testing go
 * through one layout function, so both see the same boxes, and button grids share the columns that
 * LayoutGrid computes. The pen, crosshair, status, saved port, round-robin and tool cursor states
 * are file-wide variables, so there is one of each for all editors.
 */
#include "kestrom/editors/EditorDrawing.h"

#include <algorithm>
#include <cstring>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/user/MessageQueue.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/platform/Views.h"
#include "kestrom/shell/FloatingWindow.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/editors/EditorPrefs.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/song/Marquee.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/EventEditing.h"

namespace {

// normalPen chooses the pen XorLine creates: solid when true, dotted when false.
XorState gXor;
CrosshairState gCross;
StatusLineState gStatus;
int gToolCursor = -1;

// What OpenStatusPort changed, put back by CloseStatusPort.
struct SavedPort {
  HDC dc = nullptr;
  HWND window = nullptr;
  int font = -1;
  RECT clip{};
  // True from a successful OpenStatusPort to CloseStatusPort; there is one slot, so a second open
  // meanwhile is refused.
  bool saved = false;
} gSavedPort;

// The round-robin finder's current bit and its index.
uint8_t gRoundBit = 1;
int gRoundIndex = 0;

// Inverts a line with a pen of its own and puts the raster operation back, so it works outside
// BeginXorDraw too. Only vertical and horizontal lines are cut to the clip: a vertical line from
// -9900 to 10100 in a clip of 0 .. 600 is drawn from 0 to 600. LineTo leaves out its end point,
// which suits the exclusive bottom and right of the clip.
void XorLine(int x1, int y1, int x2, int y2) {
  HDC dc = Port().dc;
  if (!dc) return;
  // Only the part inside the port's clip is drawn (the lines of a
  // crosshair run far past every window).
  const RECT& c = Port().clip;
  if (x1 == x2) {
    y1 = std::max<int>(y1, c.top);
    y2 = std::min<int>(y2, c.bottom);
    if (y1 >= y2) return;
  } else if (y1 == y2) {
    x1 = std::max<int>(x1, c.left);
    x2 = std::min<int>(x2, c.right);
    if (x1 >= x2) return;
  }
  const int old = SetROP2(dc, R2_NOTXORPEN);
  HPEN pen = CreatePen(gXor.normalPen ? PS_SOLID : PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ was = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  // The old pen goes back first, because a pen must not be deleted while it is selected in a
  // device context.
  SelectObject(dc, was);
  DeleteObject(pen);
  SetROP2(dc, old);
}

}  // namespace

// ---- XOR -------------------------------------------------------------------------------

XorState& XorDrawing() { return gXor; }

// Changes both the device context and the port's pen, and stays in force until EndXorDraw.
void BeginXorDraw() {
  // Worked on one colour byte: black over 0xF0 gives 0x0F, and black over 0x0F gives 0xF0 again.
  if (Port().dc) SetROP2(Port().dc, R2_NOTXORPEN);
  // The dotted pen, black: not-xor with black inverts what lies below.
  Port().penStyle = PS_DOT;
  PenPat(0xAAAA);
  PenColor(RGB(0, 0, 0));
  gXor.active = true;
  gXor.normalPen = false;
}

// Sets fixed values, not the ones found by BeginXorDraw, so pairs don't nest: an inner EndXorDraw
// ends the outer XOR mode too.
void EndXorDraw() {
  if (Port().dc) SetROP2(Port().dc, R2_COPYPEN);
  Port().penStyle = PS_SOLID;
  PenNormal();
  gXor.active = false;
  gXor.normalPen = true;
}

// Call it after BeginXorDraw, which chooses the dotted pen again each time.
void XorSolidPen() {
  Port().penStyle = PS_SOLID;
  PenColor(RGB(0, 0, 0));
  gXor.normalPen = true;
}

// MarqueeSelect drives the drag through d.track: each call moves the band and reports its
// rectangle, until the button is up and the callback returns false.
int TrackRubberBand(HWND window, POINT start, MarqueeDescription& d, int modifiers) {
  RECT shown{start.x, start.y, start.x, start.y};
  // The first step has no earlier band to erase; drawing one then would leave a stray mark.
  bool drawn = false;
  auto draw = [&](const RECT& r) {
    BeginXorDraw();
    // The corners may come in any order, and the + 1 takes in both end pixels. From start 50, 40
    // to mouse 20, 90 the frame is at 20, 40 and is 31 wide and 51 high.
    FrameRectOut(std::min(r.left, r.right), std::min(r.top, r.bottom), std::abs(r.right - r.left) + 1,
                 std::abs(r.bottom - r.top) + 1);
    EndXorDraw();
  };
  CaptureMouse(window);
  d.track = [&](ZoomRect* rect) {
    if (!StillDown()) return false;
    const POINT p = GetMousePos();
    // The old band must be redrawn before `shown` changes, since only the same rectangle cancels
    // it.
    if (drawn) draw(shown);
    shown = RECT{start.x, start.y, p.x, p.y};
    draw(shown);
    drawn = true;
    *rect = ZoomRect{std::min(start.x, p.x), std::min(start.y, p.y), std::max(start.x, p.x), std::max(start.y, p.y)};
    RunPeriodicStep();
    return true;
  };
  const int toggled = MarqueeSelect(d, nullptr, modifiers);
  ReleaseMouse(window);
  // The last band is still on the screen when the button goes up.
  if (drawn) draw(shown);
  return toggled;
}

// ---- Crosshair --------------------------------------------------------------------------

CrosshairState& Crosshair() { return gCross; }

namespace {
// XorLine reads the pen choice from gXor, so it is made solid here and put back afterwards.
// Drawing and erasing must agree on gCross.horizontal; XorCrosshair changes that flag only while
// it also forgets the position.
void DrawCross(int x, int y) {
  const bool was = gXor.normalPen;
  gXor.normalPen = true;
  XorLine(x, y - kCrosshairLength / 2, x, y + kCrosshairLength / 2);
  if (gCross.horizontal) XorLine(x - kCrosshairLength / 2, y, x + kCrosshairLength / 2, y);
  gXor.normalPen = was;
}
}  // namespace

void XorCrosshair(int x, int y, int mode) {
  // A reset forgets the position without touching the screen, so a visible crosshair must be
  // erased with mode 2 first or its lines stay.
  if (mode == 0 || mode == 128) {
    gCross.x = gCross.y = kNoCrosshair;
    gCross.horizontal = mode == 0;
    return;
  }
  ApplyClip();
  if (mode == 2 || mode == -1) {
    if (gCross.x != kNoCrosshair) DrawCross(gCross.x, gCross.y);
    gCross.x = gCross.y = kNoCrosshair;
    return;
  }
  // An unchanged position would only be erased and drawn again, which flickers.
  if (mode != 1 || (x == gCross.x && y == gCross.y)) return;
  // Erase at the stored place, draw at the new one, then store it: the stored place must be the
  // one on the screen for the next erase to cancel it.
  if (gCross.x != kNoCrosshair) DrawCross(gCross.x, gCross.y);
  DrawCross(x, y);
  gCross.x = x;
  gCross.y = y;
}

// The crosshair moves by the mouse's offset from its start and not to the mouse itself. With x, y
// at 80, 60, a start at 200, 150 and the mouse at 212, 140, it stands at 92, 50 and the result is
// 12, -10. Either result pointer may be null.
void TrackMouseDrag(int x, int y, int* dx, int* dy) {
  const POINT start = GetMousePos();
  SetCursorShort(7);
  XorCrosshair(0, 0, 0);
  HWND window = Port().window;
  CaptureMouse(window);
  POINT now = start;
  while (StillDown()) {
    now = GetMousePos();
    XorCrosshair(x + now.x - start.x, y + now.y - start.y, 1);
    RunPeriodicStep();
  }
  // Read once more after the release, so the distance can differ from the last crosshair drawn;
  // the erase uses the stored place and isn't affected.
  now = GetMousePos();
  XorCrosshair(0, 0, 2);
  ReleaseMouse(window);
  InitCursor();
  if (dx) *dx = now.x - start.x;
  if (dy) *dy = now.y - start.y;
}

// ---- Status line -------------------------------------------------------------------------

StatusLineState& StatusLine() { return gStatus; }

int StatusFieldCells(bool withEvent) { return withEvent ? kStatusEventCells : kStatusTextCells; }

// DrawStatusText takes the field height and the right end of the event part from the size kept
// here, so this comes before it. Without a status bar the other fields stay as they were.
void BeginStatusLine() {
  gStatus.window = StatusBarWindow();
  if (!gStatus.window) return;
  SendMessage(gStatus.window, kStatusAreaMessage, 1, 0);
  RECT r;
  GetClientRect(gStatus.window, &r);
  gStatus.width = r.right - r.left;
  gStatus.height = r.bottom - r.top;
  gStatus.originX = 0;
  gStatus.originY = 3;
  gStatus.open = true;
}

void EndStatusLine() {
  // The window may have been destroyed since BeginStatusLine. Invalidating it makes the bar
  // repaint over what was drawn directly.
  if (gStatus.window && IsWindow(gStatus.window)) {
    SendMessage(gStatus.window, kStatusAreaMessage, 0, 0);
    InvalidateRect(gStatus.window, nullptr, TRUE);
  }
  gStatus.open = false;
}

// On false nothing has changed and CloseStatusPort must not be owed; on true the caller has to
// close, or the device context is never released and later opens fail.
bool OpenStatusPort() {
  HWND status = StatusBarWindow();
  if (!status || gSavedPort.saved) return false;
  HDC dc = GetDC(status);
  if (!dc) return false;
  // Must be taken before SetPortDC and TextFont replace these values.
  gSavedPort = SavedPort{Port().dc, Port().window, Port().fontNumber, Port().clip, true};
  gStatus.dc = dc;
  SetPortDC(dc, status);
  TextFont(kStatusFont);
  SetForeColor(GetSysColor(COLOR_BTNTEXT));
  SetBackColor(GetSysColor(COLOR_BTNFACE));
  RECT r;
  GetClientRect(status, &r);
  // The saved clip belongs to the previous window, so the status bar's own client area takes its
  // place.
  Port().clip = r;
  return true;
}

void CloseStatusPort() {
  if (!gSavedPort.saved) return;
  HWND status = StatusBarWindow();
  if (gStatus.dc && status) ReleaseDC(status, gStatus.dc);
  gStatus.dc = nullptr;
  SetPortDC(gSavedPort.dc, gSavedPort.window);
  TextFont(gSavedPort.font);
  Port().clip = gSavedPort.clip;
  // The earlier colours aren't saved, so the port comes back with the normal ones.
  NormalForeColor();
  NormalBackColor();
  gSavedPort.saved = false;
}

// The texts are recorded before the port is opened, so StatusLine() reports them even when nothing
// can be drawn.
void DrawStatusText(const char* text, const uint8_t* event) {
  const char* shown = ResolveText(text);
  gStatus.lastText = shown ? shown : "";
  gStatus.lastEvent.clear();
  if (event) {
    char position[32];
    BarPositionText(position, Get32(event) & kPositionMask, 0);
    gStatus.lastEvent = position;
  }
  const int cells = StatusFieldCells(event != nullptr);
  if (!OpenStatusPort()) {
    // With no port there is no cell width to ask for, so 8 pixels are assumed: 120 with an event,
    // 792 without.
    gStatus.lastFieldWidth = cells * 8;
    return;
  }
  const int cell = std::max(1, Port().cellWidth);
  gStatus.lastFieldWidth = cells * cell;
  const int x = gStatus.originX + kStatusTextX, y = gStatus.originY;
  const int height = std::max(1, gStatus.height - y);
  // The text over its field, the background opaque.
  EraseRect(x, y, cells * cell, height);
  DrawString(x, y, gStatus.lastText.c_str());
  if (event) {
    // The event starts where the 15 text cells end and owns the rest of the bar: with 8-pixel
    // cells and originX 0 the text field is 8 .. 128 and the event begins at 128.
    const int ex = x + kStatusEventCells * cell;
    EraseRect(ex, y, std::max(0, gStatus.width - ex), height);
    RowView row;
    row.folderView = IsLaunchEvent(event);
    FormatEventText(row, ex, y, const_cast<uint8_t*>(event));
  }
  CloseStatusPort();
}

// ---- Header line --------------------------------------------------------------------------

int HeaderFont() { return (DisplayPrefsByte() & kPrefsLargeHeaderFont) ? 2 : 1; }

// A negative headerHeight means not measured yet; the result is then stored in the view and
// reused, so a change of header font shows only after it is made negative again. The last + 1 is
// the bottom line: a font 16 high gives 20 + 1 = 21, and one of 12 or less gives 17.
int MeasureHeader(EditorView* view) {
  if (!view) return kMinHeaderHeight;
  if (view->editor.headerHeight < 0) {
    // Measuring leaves the port without a font: the caller's comes back.
    const int font = Port().fontNumber;
    int cell = 0, height = 0, ascent = 0;
    TextFontMeasure(HeaderFont(), &cell, &height, &ascent);
    TextFont(font);
    view->editor.headerHeight = static_cast<int16_t>(std::max(16, height + 4) + 1);
  }
  return view->editor.headerHeight;
}

namespace {

struct HeaderLayout {
  RECT hierarchy{}, menus{}, name{}, hzoom{}, vzoom{}, right{};
  std::vector<RECT> menuBoxes;
};

// The left parts and the right buttons take fixed room and the name gets what is left. At x 0 and
// width 600, with no menus and both zoom flags, the right button is 561 .. 600, the zoom buttons
// 521 .. 561 and 481 .. 521, and the name 24 .. 479. A zoom button that isn't wanted keeps an
// empty box, which Inside never hits and the drawing skips. Both callers select HeaderFont first.
HeaderLayout LayOutHeader(EditorView* view, int width, MenuObject* menus, int x, int y) {
  HeaderLayout l;
  const int h = MeasureHeader(view) - 1;
  l.hierarchy = RECT{x, y, x + kHierarchyButtonWidth, y + h};
  int menusRight = x + kHeaderMenusX;
  if (menus) {
    const SIZE s = DrawItemRow(menus, x + kHeaderMenusX, y, h, false, false, &l.menuBoxes);
    menusRight = x + kHeaderMenusX + s.cx;
  }
  l.menus = RECT{x + kHeaderMenusX, y, menusRight, y + h};
  int right = x + width;
  l.right = RECT{right - kHeaderRightButton, y, right, y + h};
  right -= kHeaderRightButton;
  if (view->viewFlags & kHeaderHZoom) {
    l.hzoom = RECT{right - kZoomButtonWidth, y, right, y + h};
    right -= kZoomButtonWidth;
  }
  if (view->viewFlags & kHeaderVZoom) {
    l.vzoom = RECT{right - kZoomButtonWidth, y, right, y + h};
    right -= kZoomButtonWidth;
  }
  l.name = RECT{menusRight + 4, y, std::max(menusRight + 4, right - 2), y + h};
  return l;
}

// Right and bottom are exclusive, so touching boxes never both claim a pixel.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void RaisedButton(const RECT& r) {
  PaintRectInColor(r.left, r.top, r.right - r.left, r.bottom - r.top, GetSysColor(COLOR_BTNFACE));
  PaintRectInColor(r.left, r.top, r.right - r.left, 1, RGB(255, 255, 255));
  PaintRectInColor(r.left, r.top, 1, r.bottom - r.top, RGB(255, 255, 255));
  PaintRectInColor(r.left, r.bottom - 1, r.right - r.left, 1, GetSysColor(COLOR_BTNSHADOW));
  PaintRectInColor(r.right - 1, r.top, 1, r.bottom - r.top, GetSysColor(COLOR_BTNSHADOW));
}

// A zoom button: two halves, a small and a large mark.
void ZoomButton(const RECT& r, bool horizontal) {
  RaisedButton(r);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  PaintRectInColor(cx, r.top + 2, 1, r.bottom - r.top - 4, GetSysColor(COLOR_BTNSHADOW));
  if (horizontal) {
    PaintRectInColor(r.left + 6, cy - 1, 6, 2, ink);
    PaintRectInColor(cx + 4, cy - 1, 12, 2, ink);
  } else {
    PaintRectInColor(r.left + 7, cy - 2, 2, 4, ink);
    PaintRectInColor(cx + 8, cy - 4, 2, 8, ink);
  }
}

}  // namespace

void DrawZoomButton(const RECT& r, bool horizontal) { ZoomButton(r, horizontal); }

// With `draw` false only the height is used and nothing is painted; a null view takes no room and
// returns y.
int DrawWindowParams(EditorView* view, int x, int y, int width, MenuObject* menus, bool draw, const char* shownName) {
  if (!view) return y;
  const int height = MeasureHeader(view);
  if (!draw) return y + height;
  KeepPortFont keep;
  TextFont(HeaderFont());
  const HeaderLayout l = LayOutHeader(view, width, menus, x, y);
  PaintRectInColor(x, y, width, height - 1, GetSysColor(COLOR_BTNFACE));
  // The hierarchy button: an arrow up to the parent.
  RaisedButton(l.hierarchy);
  {
    const int cx = (l.hierarchy.left + l.hierarchy.right) / 2, top = l.hierarchy.top + 4;
    // Rows 1, 3, 5, 7 and 9 pixels wide form the arrow's head, and the line below adds its shaft.
    for (int i = 0; i < 5; ++i) PaintRectInColor(cx - i, top + i, 2 * i + 1, 1, GetSysColor(COLOR_BTNTEXT));
    PaintRectInColor(cx - 1, top + 5, 3, std::max(1, height - 12), GetSysColor(COLOR_BTNTEXT));
  }
  if (menus) DrawItemRow(menus, l.menus.left, y, height - 1, false, true, nullptr);
  // The name field.
  const char* name = shownName ? shownName : view->title && *view->title ? ResolveText(view->title) : nullptr;
  std::string text = name && *name ? name : "No Name";
  const int room = l.name.right - l.name.left - 4;
  while (!text.empty() && StringWidth(text.c_str()) > room) text.pop_back();
  if (room > 0) DrawStringInColors(l.name.left + 2, y + (height - 1 - Port().cellHeight) / 2, text.c_str(),
                                   GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE));
  if (l.hzoom.right > l.hzoom.left) ZoomButton(l.hzoom, true);
  if (l.vzoom.right > l.vzoom.left) ZoomButton(l.vzoom, false);
  RaisedButton(l.right);
  // The header's bottom line.
  PaintRectInColor(x, y + height - 1, width, 1, GetSysColor(COLOR_BTNSHADOW));
  return y + height;
}

// x and y count from the header's own corner, because the layout is made at 0, 0. Width and menus
// must be those it was drawn with, or the boxes won't match the screen.
HeaderHit HeaderHitTest(EditorView* view, int width, MenuObject* menus, int x, int y) {
  HeaderHit hit;
  if (!view || y < 0 || y >= MeasureHeader(view)) return hit;
  KeepPortFont keep;
  TextFont(HeaderFont());
  const HeaderLayout l = LayOutHeader(view, width, menus, 0, 0);
  auto half = [&](const RECT& r, bool horizontal, HeaderPart less, HeaderPart more) {
    hit.box = r;
    const bool first = horizontal ? x < (r.left + r.right) / 2 : y >= (r.top + r.bottom) / 2;
    hit.part = first ? less : more;
  };
  if (Inside(l.hierarchy, x, y)) {
    hit.part = kHeaderHierarchy;
    hit.box = l.hierarchy;
  } else if (Inside(l.hzoom, x, y)) {
    half(l.hzoom, true, kHeaderHZoomLess, kHeaderHZoomMore);
  } else if (Inside(l.vzoom, x, y)) {
    half(l.vzoom, false, kHeaderVZoomLess, kHeaderVZoomMore);
  } else if (Inside(l.right, x, y)) {
    hit.part = kHeaderRightButtonPart;
    hit.box = l.right;
  } else if (Inside(l.menus, x, y) && menus) {
    // `i` counts menu titles only, pairing each with the box of the same rank; other objects in
    // the list are passed over. A click inside the menu area but on no title leaves the part
    // kHeaderNone.
    size_t i = 0;
    for (MenuObject* o : menus->list) {
      if (!o || o->type != kMenuTitleObject) continue;
      if (i < l.menuBoxes.size() && x >= l.menuBoxes[i].left && x < l.menuBoxes[i].right) {
        hit.part = kHeaderMenu;
        hit.menu = o;
        hit.box = l.menuBoxes[i];
        break;
      }
      ++i;
    }
  } else if (Inside(l.name, x, y)) {
    hit.part = kHeaderName;
    hit.box = l.name;
  }
  return hit;
}

// ---- Button grids -----------------------------------------------------------------------

int LayoutGrid(ButtonGrid& g, int portWidth) {
  const int lines = (g.flags & kGridLines) ? 1 : 0;
  // Grid lines add one pixel per cell, less the one after the last. Five 16 x 16 cells in a port
  // 36 wide make 2 columns and 3 rows: 32 x 48 without lines, 33 x 50 with them. An empty grid is
  // laid out as one cell.
  g.columns = std::max(1, portWidth / std::max(1, g.cellWidth + lines));
  const int count = std::max<int>(1, g.count);
  g.rows = (count - 1) / g.columns + 1;
  g.height = g.rows * g.cellHeight + (portWidth == 18 ? 2 : 0);
  g.width = (g.flags & kGridFixedWidth) ? portWidth : g.columns * g.cellWidth;
  if (lines) {
    g.width = std::max(0, g.width - 1) + (g.flags & kGridFixedWidth ? 0 : g.columns);
    g.height = std::max(0, g.height - 1) + g.rows;
  }
  return g.height;
}

// In a bit set the cell's value is a bit number, masked to 31 to keep the shift in range. With
// grid lines a value below 3 also selects a cell up to 2 lower, so value 2 lights the cell of
// value 0; ClickButtonGrid can give 0, 1 or 2 from that one cell.
bool GridCellSelected(const ButtonGrid& g, int cell, int value) {
  if (cell < 0 || cell >= static_cast<int>(g.values.size())) return false;
  const int v = g.values[static_cast<size_t>(cell)];
  if (g.flags & kGridBitSet) return (value >> (v & 31)) & 1;
  if ((g.flags & kGridLines) && value < 3) return value >= v && value <= v + 2;
  return value == v;
}

int DrawButtonGrid(ButtonGrid& g, int x, int y, int portWidth, int value) {
  LayoutGrid(g, portWidth);
  const int lines = (g.flags & kGridLines) ? 1 : 0;
  const int stepX = g.cellWidth + lines, stepY = g.cellHeight + lines;
  // The background right of and below the grid.
  if (portWidth > g.width) EraseRect(x + g.width, y, portWidth - g.width, g.height);
  const COLORREF ink = RGB(0, 0, 0), back = RGB(0xE8, 0xE8, 0xE8);
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const int cell = r * g.columns + c;
      const int cx = x + c * stepX, cy = y + r * stepY;
      // The last row may have more places than cells; those are cleared, so nothing old shows
      // there.
      if (cell >= g.count || cell >= static_cast<int>(g.values.size())) {
        EraseRect(cx, cy, g.cellWidth, g.cellHeight);
        continue;
      }
      const uint8_t v = g.values[static_cast<size_t>(cell)];
      const bool selected = GridCellSelected(g, cell, value);
      // With lines on, the fill and the image leave the last pixel column and row of the cell to
      // the grey lines: 15 of 16 pixels.
      PaintRectInColor(cx, cy, g.cellWidth - lines, g.cellHeight - lines, selected ? ink : back);
      if (const uint8_t* bits = g.bitmap ? g.bitmap(v) : nullptr) {
        PushPortForeColor();
        PushPortBackColor();
        SetForeColor(selected ? back : ink);
        SetBackColor(selected ? ink : back);
        DrawBits(cx, cy, std::min<int>(16, g.cellWidth - lines), std::min<int>(16, g.cellHeight - lines), 2, bits, SRCCOPY);
        PopPortBackColor();
        PopPortForeColor();
      }
      if (lines) {
        PaintRectInColor(cx + g.cellWidth - 1, cy, 1, g.cellHeight, RGB(0x80, 0x80, 0x80));
        PaintRectInColor(cx, cy + g.cellHeight - 1, g.cellWidth, 1, RGB(0x80, 0x80, 0x80));
      }
    }
  return y + g.height;
}

// Uses the columns of the last LayoutGrid, so the grid must have been laid out or drawn at its
// present width. A click right of the grid counts for the last column, and one on a place without
// a cell counts for the first cell.
int ClickButtonGrid(const ButtonGrid& g, int value, int x, int y) {
  const int lines = (g.flags & kGridLines) ? 1 : 0;
  const int c = std::clamp(x / std::max(1, g.cellWidth + lines), 0, g.columns - 1);
  const int r = std::max(0, y / std::max(1, g.cellHeight + lines));
  int cell = r * g.columns + c;
  if (cell >= g.count || cell >= static_cast<int>(g.values.size())) cell = 0;
  if (g.values.empty()) return value;
  int v = g.values[static_cast<size_t>(cell)];
  // The cell of value 0 is split: its left half stays 0, its upper right quarter gives 1 and its
  // lower right quarter 2. In a 16 x 16 cell a click at 10, 3 gives 1.
  if ((g.flags & kGridSplitZero) && v == 0) {
    const int inX = x - c * (g.cellWidth + lines), inY = y - r * (g.cellHeight + lines);
    if (inX >= g.cellWidth / 2) v = inY < g.cellHeight / 2 ? 1 : 2;
  }
  if (g.flags & kGridBitSet) {
    const int bit = 1 << (v & 31);
    // Either the clicked bit alone, or the old value with that bit flipped: 5 with bit 2 clicked
    // becomes 1.
    return (g.flags & kGridOneBit) ? bit : (value ^ bit);
  }
  return v;
}

// ---- Rows, bits, tools --------------------------------------------------------------------

void DrawRowBackground(const EditorView* view, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  // Without a view the row gets the pattern, at phase 0.
  const bool white = view && (view->editor.listMode & 0x10);
  if (!white) {
    // A light pattern whose phase follows the scroll parity.
    const int phase = view ? ((view->editor.hScroll + view->editor.vScroll) & 1) : 0;
    static const uint8_t kLight[2][8] = {{0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
                                         {0x44, 0x00, 0x11, 0x00, 0x44, 0x00, 0x11, 0x00}};
    PaintRectInColor(x, y, width, height, RGB(0xF2, 0xF2, 0xF2));
    PushPortForeColor();
    SetForeColor(RGB(0xD8, 0xD8, 0xD8));
    FillPattern8(x, y, width, height, kLight[phase]);
    PopPortForeColor();
    return;
  }
  PaintRectInColor(x, y, width, height, GetSysColor(COLOR_WINDOW));
}

// The current bit is tested before any step, so the same mask keeps giving the same bit. From bit
// 1, mask 0x14 gives 4; mask 0x10 then gives 16. The index wraps after 8 bits, so 12 steps reach
// each of them. A mask of 0 returns 0 but still moves the current bit on by four places.
uint8_t NextRoundRobinBit(uint8_t mask) {
  for (int step = 0; step < 12; ++step) {
    if (mask & gRoundBit) return gRoundBit;
    gRoundIndex = (gRoundIndex + 1) & 7;
    gRoundBit = static_cast<uint8_t>(1u << gRoundIndex);
  }
  return 0;
}

// Both change together, since gRoundBit has to stay 1 << gRoundIndex.
void ResetRoundRobinBit() {
  gRoundBit = 1;
  gRoundIndex = 0;
}

// Returns a reference into the view, so the caller can also store a tool there; `view` must not be
// null. With no button down and no modifier flag it is the left slot.
uint8_t& PressedToolSlot(EditorView* view) {
  return (GetMouseButtons() & kMouseRight) || (ModifierFlags() & kModRightButton) ? view->editor.rightTool
                                                                          : view->editor.leftTool;
}

int& ToolCursorNumber() { return gToolCursor; }

// Sizes below zero, such as a header not measured yet, count as 0. Widths of 60 + 100 and heights
// of 17 + 20 put the box at 154 .. 161 by 31 .. 38.
RECT CornerBoxRect(const EditorView* view) {
  const int right = std::max<int>(0, view->editor.paramWidth) + std::max<int>(0, view->editor.columnWidth);
  const int bottom = std::max<int>(0, view->editor.headerHeight) + std::max<int>(0, view->editor.rulerHeight);
  return RECT{right - 6, bottom - 6, right + 1, bottom + 1};
}

int UpdateToolUnderMouse(EditorView* view, HWND window) {
  // A held button stops the update, so the tool can't change in the middle of a drag. These early
  // returns leave the cursor number as it was.
  if (!view || !window || GetMouseButtons() || CurrentCursorId() == kWatchCursor) return 0;
  POINT screen{0, 0};
  GetCursorPos(&screen);
  if (WindowFromPoint(screen) != window) return 0;
  // The hit test message takes screen coordinates, so it is sent before the point is converted;
  // borders and other non-client parts are left out.
  if (SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) != HTCLIENT) return 0;
  POINT p = screen;
  ScreenToClient(window, &p);
  const uint16_t kind = view->classWord;
  const bool timeAxis = kind == 0x7049 || kind == 0x7042 || kind == 0x7043 || kind == 0x7059;
  if (timeAxis && p.x > view->editor.paramWidth + 1) {
    const RECT corner = CornerBoxRect(view);
    if (p.x >= corner.left && p.x < corner.right && p.y >= corner.top && p.y < corner.bottom) {
      // Tool 7 overwrites the view's tool without a repaint. Once the mouse leaves the box, the
      // comparison below finds the difference and puts the slot's tool back.
      view->editor.tool = 7;
      gToolCursor = 7;
      return 1;
    }
  }
  // No button is down by now, so in effect the modifier flags choose between the two slots.
  const uint8_t tool = PressedToolSlot(view);
  if (tool != view->editor.tool) {
    view->editor.tool = tool;
    // The tool box shows the change.
    RECT r{0, 0, view->editor.paramWidth, 32000};
    InvalidateRect(window, &r, FALSE);
  }
  RECT client;
  GetClientRect(window, &client);
  // For the four class words tested above, the content starts right of both columns and below the
  // ruler; for others it starts at the left edge, just below the header.
  const int left = timeAxis ? view->editor.paramWidth + view->editor.columnWidth : 0;
  const int top = (view->editor.headerHeight > 0 ? view->editor.headerHeight : 0) +
                  (timeAxis ? view->editor.rulerHeight : 0);
  if (p.x >= left && p.y >= top && p.x < client.right && p.y < client.bottom) {
    gToolCursor = view->editor.tool;
    return 1;
  }
  gToolCursor = -1;
  return 0;
}

// The hit needs its `menu` set. Its box counts from the header's corner and is converted as client
// coordinates, so the header is taken to lie at the window's client origin.
int PopUpHeaderMenu(const HeaderHit& hit, HWND window) {
  POINT at{hit.box.left, hit.box.bottom};
  ClientToScreen(window, &at);
  PopupParamMenu(hit.menu, FrameWindow(), at.x, at.y);
  return 1;
}

// The view's headerHeight receives the editor's ruler height, while the editor's own header line
// lies above the view. Sizes stop at 0 when the window is smaller than its header or parameter
// column. The scroll places are copies, which TrackEditorViewBar carries back.
void FrameEditorView(View* v, const EditorView* view, int paramRight, int headerBottom, int width, int height) {
  v->left = static_cast<int16_t>(paramRight);
  v->top = static_cast<int16_t>(headerBottom);
  v->width = static_cast<int16_t>(std::max(0, width - paramRight));
  v->height = static_cast<int16_t>(std::max(0, height - headerBottom));
  v->flags = kViewOwnInsets | kViewHeaderColumn | kViewHBar | kViewVBar;
  v->leftInset = 0;
  v->topInset = 0;
  v->leftColumn = view->editor.columnWidth;
  v->headerHeight = view->editor.rulerHeight;
  v->hPosition = view->editor.hScroll;
  v->vPosition = view->editor.vScroll;
}

// `v` should already hold the editor's scroll places, as FrameEditorView sets them, because both
// are copied back afterwards whether or not the bar moved.
void TrackEditorViewBar(EditorView* view, View* v, POINT p, int font) {
  KeepPortFont keep;
  TextFont(font);
  TrackViewBar(v, p, view);
  view->editor.hScroll = v->hPosition;
  view->editor.vScroll = v->vPosition;
}

void InkTextAt(int x, int y, const char* text, COLORREF ink) {
  const int mode = Port().textMode;
  Port().textMode = kTextPlain;
  PushPortForeColor();
  SetForeColor(ink);
  DrawString(x, y, text);
  PopPortForeColor();
  Port().textMode = mode;
}

void FrameBox(int x, int y, int w, int h, COLORREF c) {
  if (w <= 0 || h <= 0) return;
  PaintRectInColor(x, y, w, 1, c);
  // The - 1 keeps the far edges inside the box: 10 x 5 at 0, 0 uses columns 0 and 9 and rows 0 and
  // 4.
  PaintRectInColor(x, y + h - 1, w, 1, c);
  PaintRectInColor(x, y, 1, h, c);
  PaintRectInColor(x + w - 1, y, 1, h, c);
}

RECT PortClipBox() {
  RECT r{-32000, -32000, 32000, 32000};
  if (Port().dc) GetClipBox(Port().dc, &r);
  return r;
}
