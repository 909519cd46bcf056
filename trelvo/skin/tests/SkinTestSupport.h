// What the tests of the skinned control framework share: small BMP files
// written on the spot, a memory DC to paint into, a window record with
// controls, a virtual project on the mixer's surface.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Shapes.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/store/ProjektInfo.h"

namespace skintest {

// A 24-bit BMP of the size whose pixels `look` gives (x, y from the top);
// with `core` the 12-byte header of the older format.
inline void WriteBmp(const std::string& path, int w, int h, const std::function<COLORREF(int, int)>& look,
                     bool core = false) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = look(x, y);
      uint8_t* p = &rows[static_cast<size_t>(h - 1 - y) * stride + x * 3];
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  const uint32_t headerSize = core ? 12 : 40;
  const uint32_t offset = 14 + headerSize;
  const uint32_t size = offset + static_cast<uint32_t>(rows.size());
  auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  std::fwrite("BM", 1, 2, f);
  u32(size), u16(0), u16(0), u32(offset);
  if (core) {
    u32(12), u16(static_cast<uint16_t>(w)), u16(static_cast<uint16_t>(h)), u16(1), u16(24);
  } else {
    u32(40), u32(static_cast<uint32_t>(w)), u32(static_cast<uint32_t>(h)), u16(1), u16(24), u32(0),
        u32(static_cast<uint32_t>(rows.size())), u32(0), u32(0), u32(0), u32(0);
  }
  std::fwrite(rows.data(), 1, rows.size(), f);
  std::fclose(f);
}

// A memory DC over a bitmap of the size, filled with one colour.
class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill = RGB(1, 2, 3)) : w_(w), h_(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixelV(dc_, x, y, fill);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A window record of the size with no system window.
inline SctrlControl* NewWindow(int w, int h) {
  SctrlControl* win = SctrlAlloc(SCTRL_WINDOW);
  SctrlInit(win, SCTRL_WINDOW, 0, 0, w, h);
  return win;
}

// A virtual project of `tracks` 16-bit tracks at 44.1 kHz (in `folder` when
// given), not yet on the mixer's surface.
inline ProjektInfo* NewVip(int tracks, const char* name = "mix", const char* folder = nullptr) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = tracks;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Bits = 16;
  std::strcpy(params.pp_Name, name);
  if (folder) std::strcpy(params.pp_Folder, folder);
  return CreateProjekt(&params);
}

// The same with the mixer's surface built for it; a failure is the calling
// test's.
inline ProjektInfo* NewMixerVip(int tracks, const char* folder = nullptr) {
  ProjektInfo* v = NewVip(tracks, "mix", folder);
  EXPECT_NE(v, nullptr);
  EXPECT_EQ(CreateMixerSurface(v), 1);
  return v;
}

}  // namespace skintest
