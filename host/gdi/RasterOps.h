// Raster operations: PatBlt, BitBlt, StretchBlt, MaskBlt, the DIB drawing
// functions and ScrollDC, and the engine that every drawing function of
// host/gdi paints with.
//
// A ternary raster operation combines pattern (the DC's brush), source and
// destination bit by bit; its code's bits 16-23 are the truth table (pattern
// 0xF0, source 0xCC, destination 0xAA), so every one of the 256 operations
// is carried out, named or not. Binary raster operations (SetROP2) of pens
// and fills are the same with the pen or brush as pattern. Operations work on
// the destination's raw pixel values (colour-table indices for palette
// bitmaps), with source and pattern first converted to the destination's
// format.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/PixelBuffer.h"
#include "host/gdi/Regions.h"

// Ternary raster operations.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define NOMIRRORBITMAP 0x80000000u
#define CAPTUREBLT 0x40000000u
#define MAKEROP4(fore, back) ((DWORD)((((back) << 8) & 0xFF000000u) | (fore)))

// Binary raster operations.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Stretching modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

namespace host::gdi {

struct BrushObject;

// What a pen or brush paints, in raw values of one destination.
struct Paint {
  bool none = false;  // a null pen or brush: nothing is painted
  bool solid = true;
  uint32_t raw = 0;
  // A pattern of w x h raw values whose (0, 0) lies at `origin` (pixel
  // coordinates); where `mask` is 0 (hatch gaps in transparent mode) the
  // destination stays.
  int w = 0;
  int h = 0;
  std::vector<uint32_t> grid;
  std::vector<uint8_t> mask;
  POINT origin{0, 0};

  // The pattern's values for n pixels of row y from x on.
  void Row(int x, int y, int n, uint32_t* out) const;
  bool Masked() const { return !mask.empty(); }
};

// A solid colour (0x00RRGGBB) in the raw values of the canvas.
Paint SolidPaint(const Canvas& canvas, uint32_t xrgb);
// The DC's colour `color` (a COLORREF, PALETTEINDEX resolved through the DC's
// palette) as a solid paint.
Paint ColorPaint(DeviceContext& dc, const Canvas& canvas, COLORREF color);
// A brush for the canvas of `dc` (text and background colours for monochrome
// patterns and hatch gaps, the brush origin); null brushes paint nothing.
Paint BrushPaint(DeviceContext& dc, const Canvas& canvas, const BrushObject* brush);

// The ternary code (truth table byte) that a binary raster operation is.
uint8_t Rop2ToRop3(int rop2);
// n pixels of a ternary operation: d = rop(p, s, d). s or p may be null when
// the operation does not use them.
void RopRow(uint8_t rop, uint32_t* d, const uint32_t* s, const uint32_t* p, int n);
inline bool RopUsesSource(uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
inline bool RopUsesPattern(uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }
inline bool RopUsesDestination(uint8_t rop) { return ((rop >> 1) ^ rop) & 0x55; }

// Paints the part of `pixels` (a region in pixel coordinates) inside the
// canvas's clip with a paint and a ternary code that does not use a source.
// Returns the bounds of what changed.
RECT FillRegion(Canvas& canvas, const Region& pixels, const Paint& paint, uint8_t rop);
RECT FillRect(Canvas& canvas, const RECT& pixels, const Paint& paint, uint8_t rop);
// The same for rows of spans (each row's spans sorted and disjoint).
RECT FillSpans(Canvas& canvas, const std::vector<Region::Row>& rows, const Paint& paint, uint8_t rop);
// The same for many rectangles whose result does not depend on what is there
// (overlaps change nothing): the effect of FillRect on each. One-pixel
// columns next to each other are painted a row at a time.
RECT FillRects(Canvas& canvas, const std::vector<RECT>& rects, const Paint& paint, uint8_t rop);

}  // namespace host::gdi

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop);
// Where the monochrome mask has 1 bits the foreground operation (the low 24
// bits of rop) is used, where it has 0 bits the background one (bits 24-31);
// without a mask, the foreground operation everywhere.
BOOL MaskBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, HBITMAP mask,
             int maskX, int maskY, DWORD rop);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);

// Rows of a DIB onto the DC. (sourceX, sourceY) is the lower-left corner of
// the source rectangle for bottom-up DIBs, counted from the bottom row; `bits`
// holds the rows start..start+lines-1. Returns the rows drawn.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// A DIB's rectangle stretched onto the DC (the source rectangle's y counts
// from the bottom row for bottom-up DIBs). Returns the rows of the source
// drawn, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// Moves the pixels of `scroll` (the whole DC when null), clipped to `clip`, by
// (dx, dy); the area uncovered goes to `update` (region) and `updateRect`.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect);
