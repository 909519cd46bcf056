// Drawing of a project window: the layout of its displays and track rows,
// the paint of each display through an off-screen bitmap (ruler, track
// lanes with their waveforms or objects, range marks and the horizontal
// scroll bar), the redraw of single tracks and spans, and the oriented
// drawing primitives that lay the same drawing out vertically.
#pragma once

#include <vector>

#include "host/base/Types.h"

struct DisplayInfo;
struct DrawRequest;
struct ProjektInfo;
struct SampleInfo;

constexpr LONG kRulerHeight = 20;
constexpr LONG kScrollBarHeight = 12;
constexpr LONG kVScrollBarWidth = 12;

// The display rectangles of a client area: one display takes it whole, two
// split it into upper and lower halves, three put display 1 above and 2
// and 3 side by side below. A `vertical` layout is computed on the client
// with x and y exchanged: its rectangles are in the oriented coordinates
// that the oriented primitives below turn back into window pixels.
struct DisplayLayout {
  RECT displays[3];  // below their rulers
  LONG count;
  RECT client;  // as given, in window pixels
  LONG headerWidth;
  bool vertical;
};
// Splits `area` into `count` (1 to 3) displays as above, each below a ruler
// of `rulerHeight`.
void SplitDisplays(const RECT& area, LONG count, LONG rulerHeight, RECT displays[3]);
DisplayLayout ComputeDisplayLayout(const RECT& client, LONG displays, LONG headerWidth, bool vertical = false);
// The layout in the project's orientation: `layout` itself when it already
// has it, else the same client laid out again.
DisplayLayout OrientedLayout(const ProjektInfo* project, const DisplayLayout& layout);

// The thumb of a horizontal scroll bar for a section of a project of
// `length` samples: at least kMinThumb pixels, always inside the bar.
constexpr LONG kMinThumb = 16;
struct ScrollThumb {
  LONG left, right;
};
ScrollThumb ComputeScrollThumb(LONG barLeft, LONG barRight, LONG sectionStart, LONG sectionEnd, LONG length);

// The drawn height of a track inside its row.
LONG InnerTrackHeight(LONG rowHeight, bool wideGaps);

// Places every visible track's display record into the layout: rows share
// the display height less `reserve`; busses (while the project minimises
// them) and minimised tracks get the skin's minimum height when that leaves
// the others more; the last visible track takes the remainder. A display
// whose visible tracks lie outside the track list shows them all. Returns
// false when a display shows no track.
bool LayoutTrackRows(ProjektInfo* project, const DisplayLayout& layout, LONG reserve);
// The same for a layout of the plain client area (no view): turned into the
// project's orientation, with the scroll bar's height reserved.
void LayoutProjectDisplays(ProjektInfo* project, const DisplayLayout& layout);

// Paints every display of the project into `dc` (client coordinates).
// Returns the number of lanes painted.
// `cornerMask` leaves groups of the corner panel to their own redraws
// (DrawCornerPanel); a window redraw passes 125, which leaves all.
int DrawProject(ProjektInfo* project, HDC dc, const DisplayLayout& layout, DWORD cornerMask = 0);
// Draws display d alone (ruler, tracks and scroll bar); returns its lanes.
int DrawProjectDisplay(ProjektInfo* project, HDC dc, const DisplayLayout& layout, LONG d);
// Redraws only the displays whose section or values changed since their
// last drawing; returns how many were redrawn. Without a device context:
// into the project's window, in the layout of its client area.
int RedrawChangedSections(ProjektInfo* project, HDC dc, const DisplayLayout& layout);
int RedrawChangedSections(ProjektInfo* project);

// The whole window of the project drawn at once, in the layout of its
// client area: into `dc`, or without one into the window's own device
// context. With `tracksOnly` only the lanes are drawn again (each through
// its own bitmap), and with a passed device context only the lanes that
// meet its clip region (with 3 pixels of margin). Returns the lanes drawn;
// 0 for a project without tracks, or without a window and device context.
int RedrawProject(ProjektInfo* project, HDC dc, bool tracksOnly);

// One track in one display: its waveform (a wave project's channel) or its
// background and objects (a virtual project's track), then, through the
// off-screen bitmap, the play position's line while the project plays and
// the range marks, copied to the window in one piece
// (the lane's rectangle and 2 rows below). Without a device context the
// window's is taken; while playback runs an off-screen paint always goes
// to the window's. Returns 1 when the lane was drawn.
int DrawTrack(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, BOOL grid, COLORREF wave,
              COLORREF background, BOOL marks, BOOL labels, double scale, HDC dc, BOOL offScreen,
              DrawRequest* request);
// The background colour that the project's lanes are painted on.
COLORREF TrackBackgroundColour(const ProjektInfo* project);

// Whether the track's index lies in display d's run of visible tracks.
bool IsTrackInDisplay(const ProjektInfo* project, const SampleInfo* track, LONG d);
// The track again in every display that shows it; returns the lanes drawn.
int RedrawObject(ProjektInfo* project, SampleInfo* track, HDC dc = nullptr);
// The track again in display d when from..to meets the display's section.
int RedrawTracksInSpan(ProjektInfo* project, SampleInfo* track, LONG d, LONG from, LONG to, HDC dc = nullptr);
// Every visible track of every display whose section meets from..to.
int RedrawProjectSpan(ProjektInfo* project, LONG from, LONG to, HDC dc = nullptr);

// The horizontal scroll bar of every display (the section within the
// project, or with draw-mode flag 0x100 within the first track's objects),
// each through its own bitmap: into `dc` in `layout`, or into the window
// in the layout of its client area. Return the bars drawn.
int DrawScrollBars(ProjektInfo* project, HDC dc, const DisplayLayout& layout);
int RedrawScrollBars(ProjektInfo* project);

// Black pixels at y, y + 2, ... below yTo; the dashed line has runs of 4
// black pixels every 8.
void DrawDottedVLine(HDC dc, LONG x, LONG yFrom, LONG yTo);
void DrawDashedVLine(HDC dc, LONG x, LONG yFrom, LONG yTo);

// Oriented primitives: in the vertical layout (draw-mode flag 0x80) x and
// y are exchanged, otherwise they are the plain calls.
bool IsVerticalLayout(const ProjektInfo* project);
RECT OrientedRect(const ProjektInfo* project, LONG left, LONG top, LONG right, LONG bottom);
void OrientedMoveTo(const ProjektInfo* project, HDC dc, LONG x, LONG y);
void OrientedLineTo(const ProjektInfo* project, HDC dc, LONG x, LONG y);
void OrientedRectangle(const ProjektInfo* project, HDC dc, LONG left, LONG top, LONG right, LONG bottom);
void OrientedInvertRect(const ProjektInfo* project, HDC dc, const RECT& rect);
void OrientedTextOut(const ProjektInfo* project, HDC dc, LONG x, LONG y, const char* text, int length);
// Move to the first point and a line to the second; equal points set one
// pixel.
void OrientedLine(const ProjektInfo* project, HDC dc, LONG x1, LONG y1, LONG x2, LONG y2);
// A bar one pixel wide from y1 to y2 (both included) in one colour.
void OrientedVBar(const ProjektInfo* project, HDC dc, LONG x, LONG y1, LONG y2, COLORREF colour);
// Bars one pixel wide from y1 to y2 (both included), all in one colour,
// drawn together (copy mode).
struct VBar {
  LONG vb_X, vb_Y1, vb_Y2;
};
void FillOrientedVBars(const ProjektInfo* project, HDC dc, const std::vector<VBar>& bars, COLORREF colour);
// The rectangle filled in one colour (pen and brush of that colour).
void FillOrientedRect(const ProjektInfo* project, HDC dc, LONG left, LONG top, LONG right, LONG bottom,
                      COLORREF colour);
// Rows top.. of one colour each between columns left..right (exclusive).
void FillOrientedRows(const ProjektInfo* project, HDC dc, LONG left, LONG right, LONG top, const COLORREF* colours,
                      LONG rows);

// A device context of the project's window, taken for one drawing: of its
// view when it has one (the layout's coordinates are the view's), else of
// the window itself; none without a window.
class ProjectWindowDC {
 public:
  explicit ProjectWindowDC(const ProjektInfo* p);
  ~ProjectWindowDC();
  ProjectWindowDC(const ProjectWindowDC&) = delete;
  ProjectWindowDC& operator=(const ProjectWindowDC&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// The rulers of every display again, in the window.
int RedrawTimeRulers(ProjektInfo* project);

// Whether display d shows a vertical scroll bar (the lanes leave its width
// free at their right): a VIP's when its tracks do not all fit, a wave
// project's window always.
bool HasVScrollBar(const ProjektInfo* project, LONG d);
// The height of the row a skin's bottom bar takes under each display's
// scroll bar: its tile's height when the skin gives the tile a picture, else
// 0 (the scroll bar is the bottom row).
LONG BottomBarHeight(const ProjektInfo* project);
// The bars of display d within its rectangle r: the horizontal one in the
// bottom row (above the bottom bar), less the zoom and menu buttons that the view lays out at its
// right (and display 1's channel buttons at its left); the vertical one in
// the right column above the vertical zoom and menu buttons.
RECT HScrollBarRectIn(const ProjektInfo* project, const RECT& r, LONG d);
RECT VScrollBarRectIn(const ProjektInfo* project, const RECT& r, LONG d);
// The vertical thumb in a bar: a VIP's visible tracks among all (high =
// the track count), a wave project's shown values within the channel's
// value range (high and low the bar's values at its top and bottom), at
// least kMinThumb pixels high.
struct VThumb {
  LONG top, bottom;
  double high, low;
};
VThumb ComputeVThumb(ProjektInfo* project, LONG d, const RECT& bar);
// The horizontal scroll bar of display d in the window's client
// coordinates (empty without a window or in the vertical layout).
RECT GetHScrollBarRect(ProjektInfo* project, LONG d);
// The vertical scroll bar of display d (empty when it has none).
RECT GetVScrollBarRect(ProjektInfo* project, LONG d);
// The layout of the project's window (its view's own, else the plain
// client area's).
DisplayLayout WindowLayout(ProjektInfo* project);
