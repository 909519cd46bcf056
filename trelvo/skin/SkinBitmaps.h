// Skin bitmaps: 24-bit DIB files of a skin folder kept in lists with a
// search path, drawn whole or in parts, opaque or with a transparent
// colour, scaled by the global zoom with a fixed-point resampler; and the
// drawing primitives of the skinned windows (cached backgrounds, tiling,
// fills, 3D boxes, segment digits, the zoom-dependent font table).
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/Bitmaps.h"

struct SkinBitmap {
  SkinBitmap* next = nullptr;
  SkinBitmap* prev = nullptr;
  int kind = 0;  // 0 empty, 1 opaque DIB, 2 transparent DIB, 3 device bitmap only, 4 stretched AND
  int id = 0;
  char fileName[260] = {};
  HPALETTE palette = nullptr;
  std::vector<uint8_t> dib;  // header, colour table and pixel rows
  HBITMAP deviceBitmap = nullptr;
  BITMAPINFOHEADER fileDib{};  // the header as read from the file
  int bkMode = 1;
  int width = 0, height = 0;
  COLORREF transparentColor = RGB(255, 0, 255);
};

struct SkinBitmapList {
  SkinBitmap* first = nullptr;
  SkinBitmap* last = nullptr;
  int count = 0;
  char folders[1024] = {};  // ";"-separated search path
};

// The global zoom every draw routine scales by.
extern double g_SkinZoomX, g_SkinZoomY;
// Loading makes no device bitmaps while set.
extern bool g_SkinNoDeviceBitmaps;

void InitSkinBitmapList(SkinBitmapList* list, const char* folders);
SkinBitmap* LoadSkinBitmap(SkinBitmapList* list, const char* fileName, int id);
SkinBitmap* FindSkinBitmapById(SkinBitmapList* list, int id);
SkinBitmapList* GlobalSkinBitmaps();
SkinBitmap* LoadGlobalSkinBitmap(const char* fileName, int id);
SkinBitmap* FindSkinBitmap(int id);
void DrawGlobalSkinBitmap(int id, HDC dc, int x, int y, int* width, int* height);
void FreeSkinBitmap(SkinBitmapList* list, SkinBitmap* bitmap);
void FreeSkinBitmapList(SkinBitmapList* list);
int LoadDibFile(SkinBitmap* bitmap, const char* path);
void ClearSkinBitmap(SkinBitmap* bitmap);
void SetTransparentColor(SkinBitmap* bitmap, COLORREF colour);

enum : int { SKIN_DRAW_UNSCALED = 1, SKIN_DRAW_TRANSPARENT = 2 };
void DrawSkinBitmap(SkinBitmap* bitmap, HDC dc, int x, int y, const RECT* source, int flags);
void DrawSkinBitmapPart(SkinBitmap* bitmap, HDC dc, int x, int y, const RECT* source, int flags);
void DrawSkinBitmapColumns(SkinBitmap* bitmap, HDC dc, int x, int y, int destLeft, int destRight, int srcLeft,
                           int srcRight);
void DrawSkinBitmapStretched(SkinBitmap* bitmap, HDC dc, const RECT* dest);
void DrawSkinBitmapUnscaled(SkinBitmap* bitmap, HDC dc, int x, int y, const RECT* source);
void TileSkinBitmapRow(SkinBitmap* bitmap, HDC dc, int xFrom, int xTo, int y, const RECT* source);
void GetSkinBitmapRect(const SkinBitmap* bitmap, RECT* out);
SkinBitmap* NewCachedBitmap(SkinBitmapList* list, HDC dc, int width, int height);
SkinBitmap* CaptureBackground(SkinBitmapList* list, HDC dc, const RECT* rect, SkinBitmap* cache);
SkinBitmap* ComposeBackground(SkinBitmapList* list, HDC dc, const RECT* rect, SkinBitmap* cache,
                              SkinBitmap* background, SkinBitmap* overlay);

// A 24-bit bottom-up header and a pixel buffer of its size.
void InitDib24Header(BITMAPINFOHEADER* header, int width, int height, std::vector<uint8_t>* pixels);
// Resamples a 24-bit source into the destination rectangle (x, y, width,
// height) of a 24-bit destination in 16.16 fixed point; other depths are
// left alone. A stride of 0 is computed from the source width.
void ScaleDib24(const BITMAPINFOHEADER* srcHeader, const uint8_t* srcPixels, const BITMAPINFOHEADER* dstHeader,
                uint8_t* dstPixels, int x, int y, int width, int height, int srcStride);

void FillRectColor(HDC dc, int x, int y, int width, int height, COLORREF colour);
void FillGradient(HDC dc, const RECT* rect, COLORREF top, COLORREF bottom);
void Draw3DBox(HDC dc, const RECT* rect, int pressed, COLORREF fill, const char* text);
void DrawSegmentChar(HDC dc, const RECT* cell, char c);

// The font table: ten (height, font) entries; a negative height scales with
// the zoom.
struct SkinFont {
  int height;
  HFONT font;
};
extern SkinFont g_SkinFonts[10];
extern int g_SkinFontZoom;  // trunc(zoom * 1000 + 0.5) the fonts were made for
void BuildSkinFonts(double zoom);
void FreeSkinFonts();
// The face a height gets.
const char* SkinFontFace(int height);
