// Bitmap resources of the program drawn by number: a cache of loaded
// bitmaps, the variant that suits the display's colour depth (N up to 8 bits
// per pixel, N + 4000 deeper), reloading when the depth changes, and drawing
// into a rectangle of the port, tiled or as one copy, optionally through a
// mask.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct ResBitmap {
  int16_t number = 0;
  int16_t alternative = 0;  // the number loaded instead (0: the number itself)
  ResBitmap* next = nullptr;  // null while not in the cache
  HBITMAP bitmap = nullptr;
  int16_t originX = 0, originY = 0;
  int16_t width = 0, height = 0;  // in the port's coordinates
  int16_t depth = 0;              // the colour depth it was loaded for
  int16_t marker1 = 0, marker2 = 0;  // 1 and 3 once loaded; others reload
  bool allocated = false;          // made by the cache
};

constexpr int kDeepVariantOffset = 4000;
constexpr int kShallowFillStyle = 8;

// How the next draws go (set by the caller around a call).
struct BitmapDrawModes {
  int singleCopy = 0;     // 0 tile, 1 one copy and delete the bitmap, 2 one copy and keep it
  bool force = false;     // drawn even on shallow displays and with bitmaps off
  bool noBitmaps = false; // the framework's no-bitmap flag
  bool bitmapsAllowed = false;
};
BitmapDrawModes& BitmapModes();
// Set once MaskBlt reported that the system does not have it; masked draws
// then combine the mask and the bitmap in two steps.
bool& MaskBltUnavailable();

ResBitmap* GetResBitmap(int number);
void LoadResBitmap(ResBitmap* record);
HBITMAP LoadDIBResource(HINSTANCE instance, int number, HDC dc);
// 1 when drawn, 0 otherwise. Width or height below 0: the bitmap's own.
int DrawResBitmap(int number, int x, int y, int width, int height, int sourceX, int sourceY);
int DrawResBitmap(ResBitmap* record, int x, int y, int width, int height, int sourceX, int sourceY);
int DrawResBitmapMasked(int number, ResBitmap* mask, int x, int y, int width, int height, int sourceX, int sourceY);
int DrawResBitmapMasked(ResBitmap* record, ResBitmap* mask, int x, int y, int width, int height, int sourceX,
                        int sourceY);
void DeleteResBitmap(ResBitmap* record);
void DisposeResBitmap(ResBitmap* record);
void DisposeAllResBitmaps();
// The first record of the cache (null when empty) and the one after a record.
ResBitmap* FirstCachedBitmap();
ResBitmap* NextCachedBitmap(ResBitmap* record);
