#pragma once
// A packed 24-bit bitmap (header and bottom-up rows) painted pixel by pixel
// from a colour function look(x, y, width, height); the form the raw bitmap
// resources of the dialogs' generated pictures take.
#include <cstddef>
#include <vector>

#include "host/afx/Afx.h"

template <typename Look>
std::vector<BYTE> PackedDib(int w, int h, Look look) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<BYTE> bytes(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * h);
  auto* bh = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
  bh->biSize = sizeof(BITMAPINFOHEADER);
  bh->biWidth = w;
  bh->biHeight = h;
  bh->biPlanes = 1;
  bh->biBitCount = 24;
  BYTE* rows = bytes.data() + sizeof(BITMAPINFOHEADER);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = look(x, y, w, h);
      BYTE* p = rows + static_cast<size_t>(h - 1 - y) * stride + x * 3;
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  return bytes;
}
