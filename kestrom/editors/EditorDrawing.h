// Drawing services the sequence editors share, all on the current drawing
// port of the user-interface thread: XOR drawing for rubber bands, a
// crosshair that follows a drag and reports its distance, the drag status
// line in the main window's status bar, the header line at the top of every
// editor window (hierarchy button, local menus, name, zoom buttons), grids
// of bitmap buttons (the tool boxes), the background of list and arrange
// rows, the round-robin bit finder of the undo slots and the tool under the
// mouse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "kestrom/shell/EditorWindows.h"

struct MenuObject;

// ---- XOR drawing ----------------------------------------------------------------------

struct XorState {
  bool active = false;
  bool normalPen = true;
};
XorState& XorDrawing();
// The not-xor raster operation with the dotted pen (pattern 0xAAAA), and
// back to copy drawing with the solid pen. A figure drawn twice in XOR mode
// leaves the picture as it was.
void BeginXorDraw();
void EndXorDraw();
// In XOR mode: the pen made solid (the arrange's object outlines).
void XorSolidPen();

// A rubber band from `start` while the button is down, drawn in XOR: the
// objects of the description it touches are selected by the marquee rules
// (Shift or the toggle key toggling). The number toggled.
struct MarqueeDescription;
int TrackRubberBand(HWND window, POINT start, MarqueeDescription& description, int modifiers);

// ---- Crosshair ------------------------------------------------------------------------

constexpr int kNoCrosshair = -32767;
constexpr int kCrosshairLength = 20000;
struct CrosshairState {
  int x = kNoCrosshair, y = kNoCrosshair;
  bool horizontal = false;
};
CrosshairState& Crosshair();
// Mode 0 (or 128) resets (nothing drawn; the horizontal line is used from
// then on for mode 0 only); 1 moves it to x, y (nothing when unchanged);
// 2 and -1 erase it.
void XorCrosshair(int x, int y, int mode);
// A crosshair with its horizontal line at x, y moved with the mouse while
// the button is down; the mouse's distance from its start.
void TrackMouseDrag(int x, int y, int* dx, int* dy);

// ---- Status line ----------------------------------------------------------------------

constexpr UINT kStatusAreaMessage = 1033;  // 1 shows the drag-status area, 0 hides it
constexpr int kStatusFont = 15;
constexpr int kStatusTextX = 8;
constexpr int kStatusEventCells = 15;
constexpr int kStatusTextCells = 99;
struct StatusLineState {
  HWND window = nullptr;
  int originX = 0, originY = 3;
  int width = 0, height = 0;
  HDC dc = nullptr;
  bool open = false;
  // What was drawn last (tests read it).
  std::string lastText;
  std::string lastEvent;
  int lastFieldWidth = 0;
};
StatusLineState& StatusLine();
void BeginStatusLine();
void EndStatusLine();
// A text (or text id) and, when given, an event's description after it.
void DrawStatusText(const char* text, const uint8_t* event);
// The status bar made the drawing port, and back; false without a status bar.
bool OpenStatusPort();
void CloseStatusPort();
// The field of a status text in character widths (15 with an event, else 99).
int StatusFieldCells(bool withEvent);

// ---- Header line ----------------------------------------------------------------------

constexpr int kHierarchyButtonWidth = 19;
constexpr int kHeaderMenusX = 20;
constexpr int kHeaderRightButton = 39;
constexpr int kZoomButtonWidth = 40;
constexpr int kMinHeaderHeight = 17;
// View flags that give a header line its zoom buttons (the platform view's).
constexpr int32_t kHeaderHZoom = 0x20000;
constexpr int32_t kHeaderVZoom = 0x40000;
// A zoom button in r: two halves, a small and a large mark.
void DrawZoomButton(const RECT& r, bool horizontal);
// The header font: 2 with the larger-header display preference, else 1.
int HeaderFont();
// The height of a view's header line, measured when unknown.
int MeasureHeader(EditorView* view);
// Draws the header line of the view at x, y (or, while updates are
// dispatched or the redraw mask lacks the header bit, only measures it);
// the y below it. `menus` is the window's local menu bar (null: none);
// `name` the name shown (null: the view's own).
int DrawWindowParams(EditorView* view, int x, int y, int width, MenuObject* menus, bool draw,
                     const char* name = nullptr);
struct View;

// Where a click on the header line lands.
enum HeaderPart { kHeaderNone, kHeaderHierarchy, kHeaderMenu, kHeaderName, kHeaderHZoomLess, kHeaderHZoomMore,
                  kHeaderVZoomLess, kHeaderVZoomMore, kHeaderRightButtonPart };
struct HeaderHit {
  HeaderPart part = kHeaderNone;
  MenuObject* menu = nullptr;  // the menu title under the mouse
  RECT box{0, 0, 0, 0};
};
HeaderHit HeaderHitTest(EditorView* view, int width, MenuObject* menus, int x, int y);
// Opens the header menu a hit found, below its title; 1.
int PopUpHeaderMenu(const HeaderHit& hit, HWND window);

// The platform view an editor window draws its area through: below the
// header, right of the parameter column, with the editor's column, ruler
// and scroll places (the window sets its content size).
void FrameEditorView(View* v, const EditorView* view, int paramRight, int headerBottom, int width, int height);
// A press on the view's scroll bars tracked in the window's font; the
// editor keeps the places it ends at.
void TrackEditorViewBar(EditorView* view, View* v, POINT p, int font);

// ---- Button grids ---------------------------------------------------------------------

constexpr uint8_t kGridOneBit = 0x01;
constexpr uint8_t kGridBitSet = 0x02;
constexpr uint8_t kGridLines = 0x04;
constexpr uint8_t kGridSplitZero = 0x08;
constexpr uint8_t kGridFixedWidth = 0x10;
constexpr uint8_t kGridTool = 0x20;
constexpr uint8_t kGridNoWait = 0x40;
struct ButtonGrid {
  uint8_t cellWidth = 16, cellHeight = 16;
  uint8_t count = 0;
  uint8_t flags = 0;
  std::vector<uint8_t> values;
  // The image of a cell value (16 x 16, one bit per pixel, 2 bytes a row),
  // or null for a value's number drawn as text.
  const uint8_t* (*bitmap)(uint8_t value) = nullptr;
  // Filled by LayoutGrid.
  int columns = 1, rows = 1, width = 0, height = 0;
};
// Columns, rows and size in a port of a width; the height.
int LayoutGrid(ButtonGrid& grid, int portWidth);
// Draws the grid at x, y with the object's value; the y below it.
int DrawButtonGrid(ButtonGrid& grid, int x, int y, int portWidth, int value);
// The value a click at x, y (relative to the grid) gives (flags rules).
int ClickButtonGrid(const ButtonGrid& grid, int value, int x, int y);
// Whether a cell shows selected for the object's value.
bool GridCellSelected(const ButtonGrid& grid, int cell, int value);

// ---- Plain drawing --------------------------------------------------------------------

// `text` at x, y in `ink`, in plain text mode; the port's mode and colour
// are left as they were.
void InkTextAt(int x, int y, const char* text, COLORREF ink);
// A one-pixel frame just inside x, y, w, h (nothing for an empty box).
void FrameBox(int x, int y, int w, int h, COLORREF c);
// The clip box of the port's device context (all of the plane without one).
RECT PortClipBox();

// ---- Rows, corners, bits ---------------------------------------------------------------

// The background of a row: the window's picture without white background,
// else the window colour with it, else a light pattern aligned to the scroll.
void DrawRowBackground(const EditorView* view, int x, int y, int width, int height);
// Keeps a current bit (1 .. 128) between calls; from it tests up to 12
// bits cyclically; the first set in the mask (kept), or 0.
uint8_t NextRoundRobinBit(uint8_t mask);
void ResetRoundRobinBit();

// The tool slot of the pressed mouse button.
uint8_t& PressedToolSlot(EditorView* view);
// At the end of an update dispatch: the tool of the pressed button, or 7
// over the corner box; the cursor number set. 1 over the content or the
// corner box.
int UpdateToolUnderMouse(EditorView* view, HWND window);
// The cursor number the last call chose (-1: none).
int& ToolCursorNumber();
// The corner box of a time-axis editor (7 x 7 pixels at the junction of the
// track column and the ruler).
RECT CornerBoxRect(const EditorView* view);
