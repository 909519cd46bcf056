// Lines and shapes: the current position, lines and polylines in the DC's pen,
// rectangles, ellipses, rounded rectangles, arcs, pies, chords and polygons
// outlined with the pen and filled with the brush, pixels, flood fill, and
// the rectangle functions that take a brush (FillRect, FrameRect, InvertRect,
// DrawFocusRect).
//
// As on the platform, a line leaves out its last point, and a shape's box
// leaves out its right and bottom edges (a shape drawn without a pen is one
// pixel smaller). Pens and fills use the DC's binary raster operation
// (SetROP2), so a shape drawn twice with R2_XORPEN or R2_NOTXORPEN leaves the
// picture as it was. Dashed and dotted pens keep their pattern along a
// polyline; the gaps take the background colour in OPAQUE mode.
#pragma once

#include "host/base/Types.h"
#include "host/gdi/DeviceContext.h"

// ExtFloodFill types.
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
// The arc of the ellipse in the box from the ray through (x1, y1) to the ray
// through (x2, y2), counterclockwise unless SetArcDirection says otherwise.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);

// The colour set (the nearest the DC can show), or (COLORREF)-1 outside the
// clip region or on failure.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the clip region.
COLORREF GetPixel(HDC dc, int x, int y);
BOOL FloodFill(HDC dc, int x, int y, COLORREF color);
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);

// `brush` may also be a system colour index + 1 ((HBRUSH)(COLOR_WINDOW + 1)).
// These ignore the DC's raster operation: FillRect and FrameRect copy the
// brush, InvertRect inverts, DrawFocusRect inverts a dotted frame (so a second
// call removes it).
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
