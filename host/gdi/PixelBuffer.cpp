/*
 * Reads, writes and converts pixels at 1, 4, 8, 16, 24 and 32 bits. A raw value is what the
 * surface stores, such as a table index or packed channels, while xrgb (0x00RRGGBB) is the common
 * form between formats. FetchRaw and StoreRaw move runs of raw values, RawToXrgb and XrgbToRaw
 * translate single ones, and RawConverter picks the cheapest route between two surfaces once and
 * then applies it to whole rows. Coordinates are not checked here, so callers must clip first.
 */
#include "host/gdi/PixelBuffer.h"

#include <bit>
#include <climits>
#include <cstring>

namespace host::gdi {
namespace {

// 5-5-5 layout, in the order red, green, blue.
constexpr uint32_t kDefaultMasks16[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint32_t kDefaultMasks32[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// Three zero masks mean that none were given, and the default for the depth applies: 5-5-5 for 16
// bits, 8-8-8 otherwise.
const uint32_t* MasksOf(const PixelBuffer& b) {
  if (b.masks[0] | b.masks[1] | b.masks[2]) return b.masks;
  return b.bitCount == 16 ? kDefaultMasks16 : kDefaultMasks32;
}

// Scales a channel to 0..255 with rounding, so a full channel gives exactly 255. For the 5-bit red
// mask 0x7C00 a stored 16 becomes (16 * 255 + 15) / 31 = 132. Channels wider than 8 bits keep
// their top 8. The mask's bits must be contiguous.
uint32_t ExpandChannel(uint32_t raw, uint32_t mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  uint32_t v = (raw & mask) >> shift;
  if (bits >= 8) return v >> (bits - 8);
  uint32_t max = (1u << bits) - 1;
  return (v * 255 + max / 2) / max;
}

// The reverse of ExpandChannel, but truncating: 135 in a 5-bit channel becomes 135 >> 3 = 16. A
// missing channel adds no bits.
uint32_t PackChannel(uint32_t c, uint32_t mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  uint32_t v = bits >= 8 ? c << (bits - 8) : c >> (8 - bits);
  return (v << shift) & mask;
}

// Squared distance with equal channel weights. The largest value, 3 * 255 * 255 = 195075, fits
// easily in an int.
int Distance(uint32_t a, uint32_t b) {
  int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// Compares the channel sum with 381, so grey 0x7F7F7F counts as black and 0x808080 as white.
bool IsWhiteish(uint32_t xrgb) {
  return ((xrgb >> 16) & 0xFF) + ((xrgb >> 8) & 0xFF) + (xrgb & 0xFF) > 3 * 127;
}

}  // namespace

size_t DibStride(long width, int bitCount) {
  if (width <= 0 || bitCount <= 0) return 0;
  unsigned long long bits = static_cast<unsigned long long>(width) * static_cast<unsigned>(bitCount);
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to
  // 12 bytes. The 64-bit arithmetic keeps the product from wrapping before the limit is tested,
  // and 0 reports an unusable size.
  unsigned long long bytes = (bits + 31) / 32 * 4;
  if (bytes > static_cast<unsigned long long>(INT_MAX)) return 0;
  return static_cast<size_t>(bytes);
}

uint32_t PixelBuffer::RawMask() const {
  switch (bitCount) {
    case 1: return 1;
    case 4: return 0xF;
    case 8: return 0xFF;
    case 16: return 0xFFFF;
    case 24: return 0xFFFFFF;
    default: return 0xFFFFFFFFu;
  }
}

bool PixelBuffer::SameFormat(const PixelBuffer& o) const {
  if (bitCount != o.bitCount || monoDevice != o.monoDevice) return false;
  // Effective masks are compared, so a 16-bit surface without masks matches one that spells out
  // 5-5-5.
  if (bitCount == 16 || bitCount == 32) return std::memcmp(MasksOf(*this), MasksOf(o), sizeof masks) == 0;
  if (bitCount <= 8 && !monoDevice) {
    // Tables at different addresses still match if their contents do; the shared pointer just
    // saves the comparison.
    if (colors == o.colors) return colorCount == o.colorCount;
    return colorCount == o.colorCount &&
           (colorCount == 0 || std::memcmp(colors, o.colors, sizeof(uint32_t) * colorCount) == 0);
  }
  return true;
}

uint32_t ReadRaw(const PixelBuffer& b, int x, int y) {
  uint32_t v;
  FetchRaw(b, x, y, 1, &v);
  return v;
}

void WriteRaw(const PixelBuffer& b, int x, int y, uint32_t raw) { StoreRaw(b, x, y, 1, &raw); }

// Widens n pixels starting at x to one uint32_t apiece. The caller must keep x to x + n - 1 inside
// the row.
void FetchRaw(const PixelBuffer& b, int x, int y, int n, uint32_t* out) {
  const BYTE* row = b.Row(y);
  switch (b.bitCount) {
    case 1:
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        // The leftmost pixel is the high bit: pixel 10 is bit 5 of byte 1.
        out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
      }
      break;
    case 4:
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        // Even pixels sit in the high half of the byte, odd ones in the low half.
        out[i] = (px & 1) ? row[px >> 1] & 0xF : row[px >> 1] >> 4;
      }
      break;
    case 8:
      for (int i = 0; i < n; ++i) out[i] = row[x + i];
      break;
    case 16: {
      const BYTE* p = row + static_cast<size_t>(x) * 2;
      for (int i = 0; i < n; ++i, p += 2) out[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
      break;
    }
    case 24: {
      const BYTE* p = row + static_cast<size_t>(x) * 3;
      for (int i = 0; i < n; ++i, p += 3)
        out[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
      break;
    }
    default:
      std::memcpy(out, row + static_cast<size_t>(x) * 4, static_cast<size_t>(n) * 4);
      break;
  }
}

void StoreRaw(const PixelBuffer& b, int x, int y, int n, const uint32_t* in) {
  BYTE* row = b.Row(y);
  switch (b.bitCount) {
    case 1:
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        BYTE bit = static_cast<BYTE>(0x80 >> (px & 7));
        // Pixels share bytes at this depth, so the byte is modified in place to preserve its
        // neighbours. Two threads writing different pixels of one byte would therefore need a
        // common lock.
        if (in[i] & 1)
          row[px >> 3] |= bit;
        else
          row[px >> 3] &= static_cast<BYTE>(~bit);
      }
      break;
    case 4:
      for (int i = 0; i < n; ++i) {
        int px = x + i;
        // As with single bits, the other half of the byte has to survive the write.
        BYTE& byte = row[px >> 1];
        if (px & 1)
          byte = static_cast<BYTE>((byte & 0xF0) | (in[i] & 0xF));
        else
          byte = static_cast<BYTE>((byte & 0x0F) | ((in[i] & 0xF) << 4));
      }
      break;
    case 8:
      for (int i = 0; i < n; ++i) row[x + i] = static_cast<BYTE>(in[i]);
      break;
    case 16: {
      BYTE* p = row + static_cast<size_t>(x) * 2;
      for (int i = 0; i < n; ++i, p += 2) {
        p[0] = static_cast<BYTE>(in[i]);
        p[1] = static_cast<BYTE>(in[i] >> 8);
      }
      break;
    }
    case 24: {
      BYTE* p = row + static_cast<size_t>(x) * 3;
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<BYTE>(in[i]);
        p[1] = static_cast<BYTE>(in[i] >> 8);
        p[2] = static_cast<BYTE>(in[i] >> 16);
      }
      break;
    }
    default:
      std::memcpy(row + static_cast<size_t>(x) * 4, in, static_cast<size_t>(n) * 4);
      break;
  }
}

uint32_t RawToXrgb(const PixelBuffer& b, uint32_t raw) {
  // Tested before the depth, because a monochrome device surface ignores its colour table: 1 is
  // white and 0 is black.
  if (b.monoDevice) return (raw & 1) ? 0xFFFFFFu : 0;
  switch (b.bitCount) {
    case 1:
    case 4:
    case 8:
      // An index beyond the colour table reads as black.
      if (static_cast<int>(raw) < b.colorCount) return b.colors[raw] & 0xFFFFFFu;
      return 0;
    case 24:
      return raw & 0xFFFFFFu;
    default: {
      // A 32-bit pixel without masks is already xrgb apart from its top byte, so the channel work
      // is skipped.
      if (b.bitCount == 32 && b.masks[0] == 0) return raw & 0xFFFFFFu;
      const uint32_t* m = MasksOf(b);
      return ExpandChannel(raw, m[0]) << 16 | ExpandChannel(raw, m[1]) << 8 | ExpandChannel(raw, m[2]);
    }
  }
}

// Linear search in which the first of several equally close colours wins, and an exact match ends
// it early. An empty table gives 0, so callers that must tell the difference check the count
// first.
int NearestIndex(const uint32_t* colors, int count, uint32_t xrgb) {
  int best = 0;
  int bestDistance = INT_MAX;
  for (int i = 0; i < count; ++i) {
    int d = Distance(colors[i], xrgb);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t XrgbToRaw(const PixelBuffer& b, uint32_t xrgb) {
  xrgb &= 0xFFFFFFu;
  if (b.monoDevice) return IsWhiteish(xrgb) ? 1 : 0;
  switch (b.bitCount) {
    case 1:
    case 4:
    case 8:
      // Costs a search of the whole table in the worst case, which is why RawConverter remembers
      // its last result.
      return static_cast<uint32_t>(NearestIndex(b.colors, b.colorCount, xrgb));
    case 24:
      return xrgb;
    default: {
      if (b.bitCount == 32 && b.masks[0] == 0) return xrgb;
      const uint32_t* m = MasksOf(b);
      return PackChannel((xrgb >> 16) & 0xFF, m[0]) | PackChannel((xrgb >> 8) & 0xFF, m[1]) |
             PackChannel(xrgb & 0xFF, m[2]);
    }
  }
}

namespace {
enum Mode { kIdentity, kMask, kFromMono, kToMono, kGeneral };
}

RawConverter::RawConverter(const PixelBuffer& from, const PixelBuffer& to, uint32_t foreground,
                           uint32_t background, uint32_t sourceBackground)
    : from_(from), to_(to), sourceBackground_(sourceBackground & 0xFFFFFFu) {
  // The order of these tests matters: equal formats must be caught first, so that mono to mono
  // copies bits and does not pass through the foreground and background colours.
  if (from.SameFormat(to)) {
    mode_ = kIdentity;
    identity_ = true;
  } else if ((from.bitCount == 24 || from.IsStandard32()) && (to.bitCount == 24 || to.IsStandard32())) {
    // Both sides hold the same 8-8-8 layout, so clearing the top byte is the whole conversion.
    mode_ = kMask;
  } else if (from.monoDevice) {
    mode_ = kFromMono;
    // Bit 0 takes the foreground and bit 1 the background. Both are translated here once, leaving
    // a table lookup per pixel.
    mono_[0] = XrgbToRaw(to, foreground);
    mono_[1] = XrgbToRaw(to, background);
  } else if (to.monoDevice) {
    mode_ = kToMono;
  } else {
    mode_ = kGeneral;
  }
}

uint32_t RawConverter::operator()(uint32_t raw) {
  switch (mode_) {
    case kIdentity: return raw;
    case kMask: return raw & 0xFFFFFFu;
    case kFromMono: return mono_[raw & 1];
    // Pixels equal to the source background become 1 and others 0. The match is exact, on 24-bit
    // values, which is why the constructor masks off the top byte.
    case kToMono: return RawToXrgb(from_, raw) == sourceBackground_ ? 1 : 0;
    default:
      // Neighbouring pixels often repeat, so the last pair is reused. This changes the object
      // during conversion, so threads must not share a converter without locking.
      if (haveLast_ && raw == lastIn_) return lastOut_;
      lastIn_ = raw;
      lastOut_ = XrgbToRaw(to_, RawToXrgb(from_, raw));
      haveLast_ = true;
      return lastOut_;
  }
}

// in and out may be the same array: the identity case then has nothing to do, and the loop reads
// an element before overwriting it.
void RawConverter::Row(const uint32_t* in, uint32_t* out, int n) {
  if (mode_ == kIdentity) {
    if (in != out) std::memcpy(out, in, static_cast<size_t>(n) * 4);
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = (*this)(in[i]);
}

}  // namespace host::gdi
