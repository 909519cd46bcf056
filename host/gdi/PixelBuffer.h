// Views of pixel memory in the platform's bitmap formats, and conversion of
// pixels between them. Used by the bitmaps, raster operations, shapes and
// text of host/gdi.
//
// A pixel's "raw" value is what the memory holds: a colour-table index for
// 1, 4 and 8 bits per pixel, the packed word for 16 bits, 0x00RRGGBB for 24
// and 32 bits (32-bit pixels keep their fourth byte in bits 24-31). Colours
// are handled as 0x00RRGGBB ("xrgb"), the blue byte lowest, as they lie in a
// 32-bit DIB; a COLORREF has red lowest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/base/Types.h"

namespace host::gdi {

inline uint32_t ColorToXrgb(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
inline COLORREF XrgbToColor(uint32_t x) { return ((x & 0xFFu) << 16) | (x & 0xFF00u) | ((x >> 16) & 0xFFu); }

// Bytes of one DIB row: rows are padded to a multiple of 4 bytes. 0 when the
// row would not fit in 31 bits.
size_t DibStride(long width, int bitCount);

struct PixelBuffer {
  BYTE* top = nullptr;     // the first byte of the top row
  ptrdiff_t pitch = 0;     // bytes from a row to the one below it (negative for bottom-up memory)
  int width = 0;
  int height = 0;
  int bitCount = 32;       // 1, 4, 8, 16, 24 or 32
  const uint32_t* colors = nullptr;  // colour table (xrgb) for 1, 4 and 8 bits
  int colorCount = 0;
  // Bit masks of red, green and blue for 16 and 32 bits; zero for the
  // defaults (5-5-5 and 8-8-8).
  uint32_t masks[3] = {0, 0, 0};
  // A monochrome device bitmap: drawn onto colour its 0 bits take the text
  // colour and its 1 bits the background colour of the destination DC, and
  // colour drawn onto it becomes 1 where it equals the source's background.
  bool monoDevice = false;

  bool valid() const { return top && width > 0 && height > 0; }
  BYTE* Row(int y) const { return top + static_cast<ptrdiff_t>(y) * pitch; }
  // The bits of a raw value that the format keeps.
  uint32_t RawMask() const;
  // Whether two buffers hold pixels of one format (raw values mean the same).
  bool SameFormat(const PixelBuffer& other) const;
  bool IsStandard32() const { return bitCount == 32 && masks[0] == 0; }
};

uint32_t ReadRaw(const PixelBuffer& buffer, int x, int y);
void WriteRaw(const PixelBuffer& buffer, int x, int y, uint32_t raw);
// n raw values of row y from x on (all within the buffer).
void FetchRaw(const PixelBuffer& buffer, int x, int y, int n, uint32_t* out);
void StoreRaw(const PixelBuffer& buffer, int x, int y, int n, const uint32_t* in);

uint32_t RawToXrgb(const PixelBuffer& buffer, uint32_t raw);
// The raw value of the nearest colour the buffer can hold.
uint32_t XrgbToRaw(const PixelBuffer& buffer, uint32_t xrgb);
// The index of the nearest colour in a table (0 for an empty table).
int NearestIndex(const uint32_t* colors, int count, uint32_t xrgb);

// Converts raw pixels of one format into another, remembering the last
// colours it matched (matching against a colour table is a search).
class RawConverter {
 public:
  // For monochrome device bitmaps: `foreground` and `background` are the
  // destination DC's text and background colours (used when the source is
  // monochrome), `sourceBackground` the source DC's background colour (used
  // when the destination is monochrome).
  RawConverter(const PixelBuffer& from, const PixelBuffer& to, uint32_t foreground, uint32_t background,
               uint32_t sourceBackground);
  // Whether raw values pass unchanged.
  bool identity() const { return identity_; }
  uint32_t operator()(uint32_t raw);
  void Row(const uint32_t* in, uint32_t* out, int n);

 private:
  const PixelBuffer& from_;
  const PixelBuffer& to_;
  bool identity_ = false;
  int mode_ = 0;
  uint32_t mono_[2] = {0, 0};
  uint32_t sourceBackground_ = 0;
  uint32_t lastIn_ = 0xFFFFFFFFu;
  uint32_t lastOut_ = 0;
  bool haveLast_ = false;
};

}  // namespace host::gdi
