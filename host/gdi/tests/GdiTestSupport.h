// Helpers of the GDI conformance tests: memory DCs over DIB sections whose
// pixels the tests read directly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"

namespace gditest {

// A BITMAPINFO with room for a full colour table.
struct DibInfo {
  // The colour table has to follow the header directly, because info() presents the two together
  // as one BITMAPINFO.
  BITMAPINFOHEADER header{};
  RGBQUAD colors[256]{};

  DibInfo(int width, int height, int bitCount) {
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;
  }
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// A memory DC holding a DIB section; top-down unless asked otherwise.
class DibDC {
 public:
  DibDC(int width, int height, int bitCount = 32, bool topDown = true, const std::vector<uint32_t>& table = {})
      : width_(width), height_(height) {
    // A negative height in the header marks the rows as top-down, which is the order At and Set
    // index by.
    DibInfo info(width, topDown ? -height : height, bitCount);
    // Table entries are 0x00RRGGBB, split here into the separate colour bytes. Entries past 256
    // are not copied.
    for (size_t i = 0; i < table.size() && i < 256; ++i) {
      info.colors[i].rgbRed = static_cast<BYTE>(table[i] >> 16);
      info.colors[i].rgbGreen = static_cast<BYTE>(table[i] >> 8);
      info.colors[i].rgbBlue = static_cast<BYTE>(table[i]);
    }
    // Left at 0 for an empty table, which in a DIB header stands for the full count of the bit
    // depth.
    if (!table.empty()) info.header.biClrUsed = static_cast<DWORD>(table.size());
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, info.info(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    EXPECT_NE(bitmap_, nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~DibDC() {
    // The bitmap leaves the DC before either is deleted. Objects selected by a test must be gone
    // by then, so declare them after the DibDC.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  DibDC(const DibDC&) = delete;
  DibDC& operator=(const DibDC&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  BYTE* bits() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // 32-bit top-down only: the pixel as 0x00RRGGBB.
  uint32_t At(int x, int y) const {
    uint32_t v;
    // Rows of 32-bit pixels need no padding, so the offset is simply (y * width + x) * 4. The
    // unused top byte is masked off, which lets results compare with plain colours.
    std::memcpy(&v, bits_ + (static_cast<size_t>(y) * width_ + x) * 4, 4);
    return v & 0xFFFFFF;
  }
  void Set(int x, int y, uint32_t v) { std::memcpy(bits_ + (static_cast<size_t>(y) * width_ + x) * 4, &v, 4); }
  void Fill(uint32_t v) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Set(x, y, v);
  }
  std::vector<uint32_t> Snapshot() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) out.push_back(At(x, y));
    return out;
  }
  // The bounding box of the pixels that differ from `background`.
  RECT Ink(uint32_t background) const {
    // Starts inside out, so the first differing pixel sets all four sides. If there is none, right
    // stays at -1 and an empty rectangle is returned.
    RECT r{width_, height_, -1, -1};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (At(x, y) == background) continue;
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        // Right and bottom are exclusive: a single pixel at (3, 5) gives 3, 5, 4, 6.
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
    }
    if (r.right < 0) return RECT{0, 0, 0, 0};
    return r;
  }
  int Count(uint32_t value) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += At(x, y) == value;
    return n;
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  BYTE* bits_ = nullptr;
};

// Selects an object for the scope and deletes it afterwards.
class Selected {
 public:
  // Takes ownership of the object. The members are initialised in declaration order, and the
  // destructor needs the previous object to deselect this one before deleting it.
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ old_;
};

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace gditest
