// Painting of the arrangement view's frame from the arrangement skin: the
// left edge of each track header, the scroll bars, the bottom bar, marker
// bars, the gap lines between tracks, the track peak meters and the marker
// bar's range pieces. Every part is taken from skin 0 and drawn unscaled.
#pragma once

#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;

// The left edge of a track header from `yFrom` to `yTo`: the upper end, the
// tile (its lit look when `highlighted` and the skin has one) and the lower
// end; the current track of a project with more than one track is framed
// in "trackselectcolor" around its band (top, height).
void DrawTrackHeaderColumn(HDC dc, bool current, LONG tracks, bool highlighted, LONG top, LONG height, LONG yFrom,
                           LONG yTo);
void DrawVScrollBar(HDC dc, LONG x, LONG top, LONG bottom, LONG thumbTop, LONG thumbBottom);
void DrawHScrollBar(HDC dc, LONG left, LONG right, LONG y, LONG thumbLeft, LONG thumbRight);
void DrawBottomBar(HDC dc, LONG left, LONG right, LONG y);
// A look stretched to `width` by repeating its middle columns.
void DrawStretchedBar(LONG id, HDC dc, LONG x, LONG y, LONG width);
// Marker flags of the punch markers.
bool IsPunchMarker(DWORD markerFlags);

// The gap lines under a track: from b = its bottom + 2 to g (the next
// track's top, or the display's end above the bottom bar and scroll bar):
// 1 or 2 lines for a gap of that size, else 3; their colours, the current
// track's in "trackselectcolor" for a virtual project.
struct TrackGapLines {
  int count;
  COLORREF colours[3];
};
TrackGapLines GetTrackGapLines(LONG b, LONG g, bool selectable, bool current, bool nextCurrent);
// Draws them, from `left`, `width` wide, one pixel high at b, b + 1, b + 2;
// with "trackgapcolor0" the first visible track also gets a line above it.
void DrawTrackGap(HDC dc, LONG left, LONG width, LONG b, const TrackGapLines& lines, bool firstVisible,
                  LONG entryTop, bool selectCurrent);

// A track peak meter as the skin draws it (the engine's TrackMeter keeps the
// level itself): 48 ascending segment thresholds, its place, flags (bit 1
// shown, bit 5 over look), the held peak, the level, the hold index and the
// element (0: PEAKMETER_UPPER) and skin of its look.
struct TrackMeterLook {
  LONG tm_Thresholds[48];
  LONG tm_X, tm_Width, tm_Y, tm_Height;
  DWORD tm_Flags;
  LONG tm_HeldPeak;
  LONG tm_Level;
  LONG tm_HoldIndex;
  LONG tm_Element, tm_Skin;
};
// The lit columns b and the hold mark's column c (0: none) of a meter.
struct MeterColumns {
  LONG lit;
  LONG hold;
};
MeterColumns GetMeterColumns(TrackMeterLook* meter, bool level);
void DrawTrackPeakMeter(TrackMeterLook* meter, HDC dc, bool level);

// The marker bar from x0 to x1 in up to three pieces: part 0 outside the
// range, part `rangePart` inside it, for a view vs..ve and the ordered
// range s..e (pixel of a sample by `toPixel`).
struct BarPiece {
  LONG from, to, part;
};
std::vector<BarPiece> GetMarkerBarPieces(LONG x0, LONG x1, LONG vs, LONG ve, LONG s, LONG e, LONG rangePart,
                                         LONG (*toPixel)(LONG sample, void* data), void* data);
void DrawMarkerBar(HDC dc, LONG y, const std::vector<BarPiece>& pieces);
// The part of the range in the marker bar: 1 for the selected range; 2 for
// the inactive one when the tile has a part-2 look, else 1.
LONG MarkerBarRangePart(bool selected);

// The frame of one display: the bar above it (the left corner over the
// header column, the marker start, the marker bar with the range, the right
// corner) and the bottom-left corner. The project window gives its place,
// the ranges and its buttons.
struct DisplayFrame {
  LONG display;         // its number
  RECT area;            // left, top, right, bottom of the display
  LONG columnLeft;      // where the header column starts
  bool headers;         // track headers show beside it
  bool hasView;         // the first and last visible sample are given
  LONG viewFirst, viewLast;
  LONG rangeStart, rangeEnd;        // the selected range (equal: none)
  LONG inactiveStart, inactiveEnd;  // the last range, kept (equal: none)
  LONG (*toPixel)(LONG sample, void* data);
  // Draws the project window's buttons of a group onto a corner's picture
  // (window coordinates): 2 the multicard button, 4 the corner's strip
  // buttons, 5 the lock-markers button, 6 the load buttons, 8 the display's
  // bottom-corner button.
  void (*drawButtons)(HDC dc, int group, void* data);
  void* data;
};
// Flags: bit 0 corners, bit 1 marker bar, bits 2 to 4 corner buttons, bit 5
// right-corner button, bit 6 bottom buttons, bit 8 bottom-corner button.
// Corners with buttons are composed off screen and copied in one block.
void DrawDisplayFrameParts(HDC dc, const DisplayFrame& frame, DWORD flags);

// The row of the time-field table (time displays 0 to 2 of the program's
// settings) that a display of the project window shows, from the window's
// time-field layout word (pi_TimeFieldLayout, never saved): -1 with
// TFL_NO_FIELDS; with TFL_TWO_ROWS row 2 over display 0 and row 1 over
// display 1; otherwise each of the three displays its own row. -1 for any
// other display.
LONG GetTimeFieldRow(DWORD layout, LONG display);
LONG GetTimeFieldRow(const ProjektInfo* project, LONG display);
