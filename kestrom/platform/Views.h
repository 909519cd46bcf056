// Editor views: a rectangle of a window divided into regions (title line,
// header row and left column that scroll in one direction only, the
// content, scroll bars and size box), drawn region by region through the
// editor's drawers, optionally split into two panes; and their scrolling:
// bar metrics from the content size, positions set absolutely or relatively
// with only the uncovered strip redrawn, scroll commands, automatic
// scrolling while the mouse drags outside, and the marquee that scrolls
// with it.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

// View flags.
constexpr int32_t kViewTitle = 0x1;
constexpr int32_t kViewSizeBox = 0x2;
constexpr int32_t kViewHBar = 0x4;
constexpr int32_t kViewVBar = 0x8;
constexpr int32_t kViewInfoLine = 0x10;
constexpr int32_t kViewHasAction = 0x40;
constexpr int32_t kViewBarBox = 0x400;
constexpr int32_t kViewHeaderColumn = 0x800;
constexpr int32_t kViewFixedSize = 0x1000;
constexpr int32_t kViewOwnInsets = 0x2000;
constexpr int32_t kViewHandlerFrame = 0x10000;  // the handler redraws the frame (operation 5)
constexpr int32_t kViewHZoom = 0x20000;
constexpr int32_t kViewVZoom = 0x40000;
constexpr int32_t kViewPrepare = 0x80000;       // the handler's operation 51 before the first drawing
constexpr int32_t kViewDrawn = 0x40000000;
// Byte flag: a marquee stops follow mode at once.
constexpr uint8_t kViewMarqueeStopsFollow = 0x40;
// Handler operations: draw (self-drawn views), prepare, redraw the frame.
constexpr int kViewOpDraw = 0, kViewOpPrepare = 51, kViewOpFrame = 5;
// Views whose own action never runs.
constexpr int16_t kViewIdsWithoutAction[2] = {4182, 4117};

// Regions to draw.
constexpr int kRegionLeftColumn = 0x100;
constexpr int kRegionHeader = 0x200;
constexpr int kRegionNoContent = 0x400;
constexpr int kRegionCorner = 0x800;
constexpr int kRegionTitle = 0x1000;
constexpr int kRegionBars = 0x2000;
constexpr int kRegionsFull = 0x3B05;
constexpr int kRegionsHScroll = 0x205;
constexpr int kRegionsVScroll = 0x105;
constexpr int kRegionsPaneDrag = 0x3105;
constexpr int kRegionsOrigin = 0x301;

constexpr int kTitleLineHeight = 17;  // 16 drawn
constexpr int kZoomControl = 40;
constexpr int kPaneMinimum = 15, kPaneRemainder = 20, kPaneGrip = 4;
constexpr const char* kNoName = "No Name";

struct View;
// An editor's drawer of a region, at the region's (scrolled) origin.
typedef void (*ViewDrawer)(View* view, int x, int y, void* data);

struct View {
  int16_t left = 0, top = 0, width = 0, height = 0;  // in the window's client area
  int32_t hRange = 1, hPosition = 0;
  int16_t hThumb = 0;
  int32_t vRange = 1, vPosition = 0;
  int16_t vThumb = 0;
  int32_t flags = 0;
  const char* title = nullptr;
  int32_t contentWidth = 100, contentHeight = 0;  // of the content object
  int16_t leftColumn = 0, headerHeight = 0;
  int16_t leftInset = 0, topInset = 0;          // with kViewOwnInsets
  int16_t paneFlag = 0;                           // 1: two panes
  int16_t paneHeights[2] = {0, 0};
  int16_t infoHeight = 0;                         // the info line's cell height
  ViewDrawer content = nullptr, leftColumnDrawer = nullptr, header = nullptr, corner = nullptr;
  ViewDrawer info = nullptr;
  int16_t id = 0;
  int16_t pattern = 0;   // the content's background pattern (kViewPatterns), 0 none
  uint8_t byteFlags = 0;
  bool follow = false;   // the window follows the song position
  // The view's handler (prepare, self-drawing, frame) and the routines of
  // its window class: follow mode for the vertical scroll commands and its
  // end for the others, the periodic step of the user interface, the view's
  // own action.
  int (*handler)(View* view, int operation, void* data) = nullptr;
  void (*verticalFollow)(View* view) = nullptr;
  void (*stopFollow)(View* view) = nullptr;
  void (*periodic)(View* view, void* data) = nullptr;
  void (*action)(View* view, void* data) = nullptr;
};
// Background patterns 1 to 4: dots, half grey, lines, grid (8 x 8, grey on
// white).
constexpr int kViewPatterns = 4;

int ContentLeftInset(const View* view);
int ContentTopInset(const View* view);
int ContentVInset(const View* view);
int ContentHInset(const View* view);

// Content rectangle modes: 4 keeps the left column, 8 keeps the header row,
// 1 clips the port to the result.
constexpr int kContentKeepLeftColumn = 4, kContentKeepHeader = 8, kContentClip = 1;
RECT GetContentRect(const View* view, int mode);

// The panes of a view (one, or two with the pane flag): their rectangles
// below the header row, without the vertical bar; the first of two leaves
// at least 20 pixels below it and is at least 15 high. The last pane's
// height is stored. The number of panes.
int ViewPanes(View* view, RECT panes[2]);
// Drags the divider below the first pane by dy (the second pane's stored
// height cleared) and redraws the view.
void DragPaneDivider(View* view, int dy, void* data);

// Whether a point lies on the divider below the first of two panes (within
// 4 pixels above its bottom edge, left of the vertical bar).
bool OnPaneDivider(View* view, POINT point);
// Drags that divider with the mouse while the button is down, redrawing as
// it goes; false when the point is not on it.
bool TrackPaneDivider(View* view, POINT mouse, void* data);

// Draws the regions of the view into the port (the current DC): title line,
// corner, header row, each pane's content and left column, scroll bars and
// size box, by `regions`. A view with its own insets and a handler is drawn
// by the handler; the first full drawing runs the handler's prepare step
// when the view asks for it.
void DrawListWindow(View* view, int regions, void* data);
// The region mode a redraw uses, and the redraw of the view with it in the
// standard colours and pen (a view whose handler draws its frame gets its
// handler's operation 5 instead).
int& ViewRegionMode();
void RedrawViewInMode(View* view, void* data = nullptr);

// The view drawn last or scrolled: the one the routines below draw into.
View*& CurrentListView();
// The alternative drawer a routine run below may use (null outside them).
ViewDrawer& AlternativeDrawer();
// Runs a routine over the current view's content, the port clipped to it,
// at the content's scrolled origin (pane 0 or 1 of a split view: its own
// part); the left-column form over that strip (one pixel narrower than the
// column), scrolled vertically only.
void DrawObjectList(ViewDrawer routine, void* data);
void DrawObjectListAt(ViewDrawer routine, void* data, ViewDrawer alternative);
void DrawObjectListPane(ViewDrawer routine, void* data, ViewDrawer alternative, int pane);
void DrawLeftColumn(ViewDrawer routine, void* data, ViewDrawer alternative);

struct WindowRec;
// A new editor window made with a view that has an info line takes that
// line into its status line; the view loses the flag.
void TakeInfoLine(WindowRec* window, View* view);

// The shared metrics of the bar being edited.
struct ScrollBarState {
  int32_t hMinimum = 0, hMaximum = 0, vMinimum = 0, vMaximum = 0;
  int hTrack = 1, vTrack = 1;
  const View* view = nullptr;
};
ScrollBarState& ScrollBars();
// Thumbs, tracks and ranges of the view's bars from its content size.
void RefreshScrollMetrics(View* view);

// Scrolls the content: relative adds, else sets; the position is clamped;
// the content moves with ScrollDC and only the uncovered strip is redrawn
// (regions 0x205 horizontally, 0x105 vertically). A view without a
// horizontal bar stays at position 0.
void SetHScroll(View* view, bool relative, int32_t value, void* data = nullptr);
void SetVScroll(View* view, bool relative, int32_t value, void* data = nullptr);
// Both positions set without moving the pixels, then the header row, left
// column and content redrawn.
void SetScrollOrigin(View* view, bool relative, int32_t h, int32_t v, void* data = nullptr);
// SetHScroll during a mouse operation: the bar state of the view being
// dragged is kept.
void SetHScrollDuringDrag(View* view, bool relative, int32_t value, void* data = nullptr);
// After a change of the content: the metrics again, both positions clamped
// to the new ranges (moving the content when they change) and the bars
// redrawn; nothing before the bars were first measured.
void UpdateScrollBars(View* view, void* data = nullptr);
// The bar objects a click may be on; the metrics recomputed when the bar's
// view is not the one they are of. True when they were.
enum ViewObject { kViewOtherObject, kViewHBarObject, kViewVBarObject };
bool CheckScrollMetrics(View* view, ViewObject current);
// The view's own action, when it has one (flag 0x40, an object is current,
// not views 4182 and 4117). True when it ran.
bool RunViewAction(View* view, bool objectCurrent, void* data = nullptr);

// The parts of a view's bars (the arrows, the track either side of the
// thumb, the thumb) and a click on them: arrows step 16 pixels and repeat
// while held, the track pages, the thumb drags the position.
enum ViewBarPart {
  kBarNone,
  kBarLineUp, kBarLineDown, kBarPageUp, kBarPageDown, kBarThumbV,
  kBarLineLeft, kBarLineRight, kBarPageLeft, kBarPageRight, kBarThumbH,
};
constexpr int kBarLineStep = 16;
ViewBarPart ViewBarPartAt(View* view, POINT point);
// False when the point is on no bar.
bool TrackViewBar(View* view, POINT mouse, void* data = nullptr);
// Pages, ends and steps of the view (codes 0 to 11).
void ScrollCommand(View* view, int code);

// Automatic scrolling with the mouse at `mouse` (client coordinates):
// direction 0 none, 1 left, 2 right, 3 up, 4 down; a mouse more than 32
// pixels outside the view starts nothing until scrolling has started.
// Mode 0x100 leaves horizontal, 0x200 vertical scrolling out.
int AutoScrollCheck(View* view, int mode, POINT mouse);
// One step of the pending distances; 1 when it scrolled. `dx`, `dy` get the
// distance moved.
// A step that scrolls ends the window's follow mode unless `keepFollow`;
// `data` goes to the view's drawers for the strips it uncovers.
int AutoScrollStep(View* view, int* dx = nullptr, int* dy = nullptr, bool keepFollow = false, void* data = nullptr);
// A new click: automatic scrolling starts afresh.
void ResetAutoScroll();

// Drags a marquee from the mouse while the button is down, scrolling the
// view when the mouse leaves its content (the marquee keeps its place on
// the content). `changed` runs after each change. The final rectangle in
// client coordinates (of the content as it lies at the end). While the
// mouse rests the view's periodic step runs, and when it scrolled the view
// the marquee moves with the content. Follow mode stops once the view asks
// for it at once or after 200 ms, and is back as it was at the end.
typedef void (*MarqueeChanged)(const RECT& marquee, void* data);
RECT TrackMarquee(View* view, MarqueeChanged changed, void* data);

// Scrolling by dragging the content with the hand. In push mode (the left
// button not down at the start, or Shift held) each step moves by half the
// distance from the start point, with the hand's icon drawn there; in grab
// mode by the mouse's movement since the last step, scaled to the range.
// Cursors 300 (horizontal), 301 (vertical), 302 (both) while idle and 303
// to 310 for the directions up, up-right, right, down-right, down,
// down-left, left and up-left.
struct HandScrollState {
  POINT start{0, 0}, last{0, 0};
  bool push = false;
  bool horizontal = false, vertical = false;
  bool moved = false;
  int cursor = 0;
};
constexpr int kHandCursorHorizontal = 300, kHandCursorVertical = 301, kHandCursorBoth = 302;
constexpr int kHandIconSize = 28;
constexpr DWORD kHandIconRop = 0x00990066;
// False when the view has nothing to scroll.
bool StartHandScroll(View* view, POINT mouse, bool push, HandScrollState* state);
// One step with the mouse at `mouse`: the positions moved (within the
// ranges), the cursor by direction; the distances scrolled.
POINT HandScrollStep(View* view, HandScrollState* state, POINT mouse);
// The whole drag with the mouse until it ends (see above).
void HandScroll(View* view);
