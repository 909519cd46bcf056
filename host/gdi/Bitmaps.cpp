/*
 * Creates bitmaps, moves pixels in and out of them and answers queries about them, keeping the
 * pixels in memory each bitmap object owns. The creating calls go through NewBitmap, which sizes
 * and zeroes the storage, and AddBitmap, which turns the object into a handle. Packed or
 * caller-supplied DIBs are parsed by ReadDib into a DibView, and TransferRows then converts rows
 * between such a view and a bitmap. PixelBuffer views hide the row order, so row 0 is the top line
 * whichever way the memory runs. Where a DC and a bitmap are locked together, the DC's mutex is
 * taken first.
 */
#include "host/gdi/Bitmaps.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/base/Errors.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Palettes.h"

namespace host::gdi {
namespace {

// Bitmaps larger than this are refused (ERROR_NOT_ENOUGH_MEMORY).
constexpr size_t kMaxBitmapBytes = size_t{1} << 30;
// Longest side accepted for a bitmap or DIB. Sizes are checked against it as long values before
// they are narrowed to int or UINT.
constexpr long kMaxSide = 65536;

// Bytes per row of a bitmap that is not a DIB section: rows are padded to 16 bits. A row of 17
// one-bit pixels gives (17 + 15) / 16 * 2 = 4 bytes, and 3 pixels of 24 bits give (72 + 15) / 16 *
// 2 = 10. The product is formed in 64 bits so that a wide row cannot wrap.
size_t WordStride(long width, int bitCount) {
  unsigned long long bits = static_cast<unsigned long long>(width) * static_cast<unsigned>(bitCount);
  return static_cast<size_t>((bits + 15) / 16 * 2);
}

bool ValidBitCount(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Colour table for a 1, 4 or 8 bit format when the bitmap has none to offer, as 0xRRGGBB values.
// The 256-entry table is built in order: 16 fixed colours at 0 to 15, a 6x6x6 cube at 16 to 231,
// then greys at 232 to 255.
std::vector<uint32_t> DefaultTable(int bitCount) {
  static const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  std::vector<uint32_t> t;
  if (bitCount == 1) return {0x000000, 0xFFFFFF};
  t.assign(kVga, kVga + 16);
  if (bitCount == 4) return t;
  // Blue varies fastest, so colour (r, g, b) sits at 16 + 36r + 6g + b; for instance (1, 0, 0) is
  // entry 52 and holds 0x330000.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) t.push_back(static_cast<uint32_t>(r * 51) << 16 | static_cast<uint32_t>(g * 51) << 8 | (b * 51));
  // The size is 232 on entry, so the subtraction cannot go below zero. The greys run from 8 at
  // entry 232 to 238 at entry 255.
  while (t.size() < 256) {
    uint32_t v = static_cast<uint32_t>(8 + (t.size() - 232) * 10);
    t.push_back(v << 16 | v << 8 | v);
  }
  return t;
}

// Allocates a zero-filled bitmap that has no handle yet. On failure it sets the last error and
// returns null, which callers can hand straight to AddBitmap. `dib` picks the row padding as well
// as the kind of object; colours, masks and compression are left for the caller to fill in.
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, int bitCount, bool dib, bool topDown, bool monoDevice) {
  auto b = std::make_shared<BitmapObject>();
  b->width = width;
  b->height = height;
  b->bitCount = bitCount;
  b->dibSection = dib;
  b->topDown = topDown;
  b->monoDevice = monoDevice;
  b->stride = dib ? DibStride(width, bitCount) : WordStride(width, bitCount);
  // Dividing the limit avoids multiplying two large numbers, and testing the height first keeps
  // zero out of the divisor. A 65536 x 65536 bitmap of 32 bits has a stride of 262144, above 2^30
  // / 65536 = 16384, so it is refused before any allocation.
  if (b->stride == 0 || height <= 0 || b->stride > kMaxBitmapBytes / static_cast<size_t>(height)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    b->storage.assign(b->stride * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // `bits` points into `storage`, so the vector must not be resized or reassigned after this;
  // pixel views and the pointer CreateDIBSection hands out would dangle.
  b->bits = b->storage.data();
  return b;
}

// Passes a null object through as a null handle, so the error NewBitmap has set stays the one the
// caller sees.
HBITMAP AddBitmap(std::shared_ptr<BitmapObject> b) {
  if (!b) return nullptr;
  return static_cast<HBITMAP>(AddGdiObject(std::move(b)));
}

// The format a DC's compatible bitmaps have.
struct Compatible {
  // These defaults stand for any DC that is not a memory DC, and for a memory DC whose selection
  // yields no bitmap.
  int bitCount = 32;
  bool mono = false;
  const BitmapObject* dib = nullptr;  // a DIB section to copy the format of
};

// Reads the DC's selection, so the caller must hold the DC's mutex. The `dib` pointer in the
// result is borrowed from that selection and may be followed only while the mutex is still held;
// afterwards it serves as a yes/no flag at most.
Compatible CompatibleFormat(DeviceContext& r) {
  Compatible c;
  if (r.kind == DeviceContext::Kind::Memory) {
    if (const BitmapObject* b = r.state.bitmap.as<BitmapObject>()) {
      // Tested ahead of dibSection, so a one-bit DIB section, which is created with monoDevice
      // false, still counts as a DIB and keeps its colour table.
      if (b->monoDevice) {
        c.mono = true;
        c.bitCount = 1;
      } else if (b->dibSection) {
        c.dib = b;
        c.bitCount = b->bitCount;
      } else {
        c.bitCount = b->bitCount;
      }
    }
  }
  return c;
}

// Converts rows between a bitmap and a DIB view: `toBitmap` copies DIB rows
// into the bitmap. Rows are counted as in the DIB (from the bottom for
// bottom-up DIBs); returns the rows copied.
int TransferRows(BitmapObject& bitmap, const PixelBuffer& dib, bool dibTopDown, long dibHeight, UINT start,
                 UINT lines, bool toBitmap) {
  PixelBuffer bp = bitmap.Pixels();
  int copied = 0;
  int w = std::min(bp.width, dib.width);
  std::vector<uint32_t> row(static_cast<size_t>(std::max(w, 1)));
  // The source and destination swap with the direction, so one converter serves both branches
  // below. It is built once per call, ahead of the loop, and then works on each row in place.
  RawConverter convert(toBitmap ? dib : bp, toBitmap ? bp : dib, 0x000000, 0xFFFFFF, 0xFFFFFF);
  for (UINT i = 0; i < lines; ++i) {
    long r = static_cast<long>(start) + i;  // DIB row number
    if (r >= dibHeight) break;
    // The DIB row's place in the top-down views.
    int dibRow = dibTopDown ? static_cast<int>(r) : static_cast<int>(dibHeight - 1 - r);
    // Bottom-up DIBs meet the bitmap at its bottom row, top-down ones at its top.
    int bitmapRow = dibTopDown ? static_cast<int>(r) : static_cast<int>(bp.height - 1 - r);
    // Rows that only one side has are skipped and not counted. With a bottom-up DIB of 10 rows and
    // a bitmap of 8, DIB row 0 is view row 9 and lands on bitmap row 7, while DIB row 8 would land
    // on -1 and is passed over.
    if (bitmapRow < 0 || bitmapRow >= bp.height || dibRow < 0 || dibRow >= dib.height) continue;
    if (toBitmap) {
      FetchRaw(dib, 0, dibRow, w, row.data());
      convert.Row(row.data(), row.data(), w);
      StoreRaw(bp, 0, bitmapRow, w, row.data());
    } else {
      FetchRaw(bp, 0, bitmapRow, w, row.data());
      convert.Row(row.data(), row.data(), w);
      StoreRaw(dib, 0, dibRow, w, row.data());
    }
    ++copied;
  }
  return copied;
}

// Decodes RLE8/RLE4 data into rows of 8 or 4 bits per pixel, bottom row first
// as in the DIB.
bool DecodeRle(const BYTE* data, size_t size, long width, long height, int bitCount, std::vector<BYTE>& out,
               size_t stride) {
  out.assign(stride * static_cast<size_t>(height), 0);
  long x = 0, y = 0;  // y counts from the bottom row
  size_t i = 0;
  // Drops pixels outside the image, so runs and deltas may overshoot without writing past `out`.
  // For 4 bits the even pixel is the high half of its byte: pixels 4 and 5 share byte 2, and each
  // write keeps the other half.
  auto put = [&](long px, long py, BYTE v) {
    if (px < 0 || px >= width || py < 0 || py >= height) return;
    BYTE* row = out.data() + stride * static_cast<size_t>(py);
    if (bitCount == 8) {
      row[px] = v;
    } else {
      BYTE& byte = row[px >> 1];
      byte = (px & 1) ? static_cast<BYTE>((byte & 0xF0) | (v & 0xF)) : static_cast<BYTE>((byte & 0x0F) | (v << 4));
    }
  };
  while (i + 1 < size) {
    BYTE count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of the value, high half first: count 5 with value
      // 0x12 gives 1, 2, 1, 2, 1. Reaching the right edge does not wrap to the next row; only an
      // end-of-line or delta code changes y.
      for (int k = 0; k < count; ++k, ++x) {
        BYTE v = bitCount == 8 ? value : static_cast<BYTE>((k & 1) ? (value & 0xF) : (value >> 4));
        put(x, y, v);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      if (i + 1 >= size) return false;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to 16 bits
      size_t bytes = bitCount == 8 ? value : (value + 1u) / 2;
      // Only the pixel bytes have to be present, not the padding. If the padding is absent, `i`
      // moves past `size` and the loop ends.
      if (i + bytes > size) return false;
      for (int k = 0; k < value; ++k, ++x) {
        BYTE v = bitCount == 8 ? data[i + k] : static_cast<BYTE>((k & 1) ? (data[i + k / 2] & 0xF) : (data[i + k / 2] >> 4));
        put(x, y, v);
      }
      // Rounds up to an even count: 5 pixels of 4 bits occupy 3 bytes, and 4 are skipped.
      i += (bytes + 1) & ~size_t{1};
    }
    // Rows only count upwards, so nothing after this point could still land in the image.
    if (y > height) return true;
  }
  return true;
}

// Written once, inside the call_once in DefaultBitmapSelection; read it through that function so
// that it is filled in first.
Selection gDefaultBitmap;

}  // namespace

// With no buffer, returns the size needed. A DIB section fills a whole DIBSECTION when the buffer
// has room for one and otherwise falls back to the plain BITMAP, which is cut to the given size.
// Returns the bytes written.
int BitmapObject::Describe(int size, void* buffer) const {
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = width;
  bm.bmHeight = height;
  bm.bmWidthBytes = static_cast<LONG>(stride);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(bitCount);
  // The pixel address is given out for DIB sections only, since those are the bitmaps whose memory
  // the application may use directly.
  bm.bmBits = dibSection ? bits : nullptr;
  if (!dibSection || (buffer && size < static_cast<int>(sizeof(DIBSECTION)))) {
    if (!buffer) return sizeof(BITMAP);
    int n = std::min<int>(size, sizeof bm);
    std::memcpy(buffer, &bm, n);
    return n;
  }
  if (!buffer) return sizeof(DIBSECTION);
  DIBSECTION ds{};
  ds.dsBm = bm;
  ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
  ds.dsBmih.biWidth = width;
  ds.dsBmih.biHeight = topDown ? -height : height;
  ds.dsBmih.biPlanes = 1;
  ds.dsBmih.biBitCount = static_cast<WORD>(bitCount);
  ds.dsBmih.biCompression = compression;
  ds.dsBmih.biSizeImage = static_cast<DWORD>(stride * height);
  ds.dsBmih.biClrUsed = bitCount <= 8 ? static_cast<DWORD>(colors.size()) : 0;
  if (compression == BI_BITFIELDS) {
    ds.dsBitfields[0] = masks[0];
    ds.dsBitfields[1] = masks[1];
    ds.dsBitfields[2] = masks[2];
  }
  std::memcpy(buffer, &ds, sizeof ds);
  return sizeof ds;
}

// Builds a view whose row 0 is the top line. It borrows the pixels and the colour table, so it
// holds only while the object lives and its colours are not replaced, and it takes no lock itself.
// Without pixels the view is empty.
PixelBuffer BitmapObject::Pixels() const {
  PixelBuffer p;
  if (!bits) return p;
  p.width = width;
  p.height = height;
  p.bitCount = bitCount;
  p.monoDevice = monoDevice;
  if (topDown || !dibSection) {
    p.top = bits;
    p.pitch = static_cast<ptrdiff_t>(stride);
  } else {
    // Bottom-up memory is walked backwards. With 3 rows of 8 bytes, `top` is bits + 16 and the
    // pitch is -8, so row 2 is at bits + 0.
    p.top = bits + stride * static_cast<size_t>(height - 1);
    p.pitch = -static_cast<ptrdiff_t>(stride);
  }
  p.colors = colors.data();
  p.colorCount = static_cast<int>(colors.size());
  std::memcpy(p.masks, masks, sizeof masks);
  return p;
}

std::shared_ptr<BitmapObject> GetBitmap(HBITMAP bitmap) { return GetGdiObjectAs<BitmapObject>(bitmap, OBJ_BITMAP); }

// Hands out the shared one-pixel monochrome bitmap. The first call creates it, and call_once keeps
// concurrent first calls from creating two.
Selection DefaultBitmapSelection() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::shared_ptr<BitmapObject> b = NewBitmap(1, 1, 1, false, true, true);
    // Set before the object gets its handle, so nobody can look it up without the stock mark.
    b->stock = true;
    HGDIOBJ h = AddGdiObject(b);
    gDefaultBitmap = Selection(h, b);
  });
  return gDefaultBitmap;
}

// Parses a DIB header, its masks and its colour table into `view`, and with `bits` also points
// view->pixels at the rows. `available` is the size of the block starting at `info`; 0 means
// unknown and turns the bounds checks off. The view owns its colours and decoded rows while
// view->pixels points into them, or into the caller's bits, so both must outlive any use of the
// pixels.
bool ReadDib(const BITMAPINFO* info, UINT usage, const std::vector<uint32_t>* palette, const void* bits,
             size_t available, DibView* view) {
  *view = DibView{};
  if (!info) return false;
  // The header size field itself must be present before it can be read; the check against the full
  // header size follows once that is known.
  if (available && available < sizeof(DWORD)) return false;
  DWORD headerSize = info->bmiHeader.biSize;
  bool core = headerSize == sizeof(BITMAPCOREHEADER);
  if (!core && (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > 4096)) return false;
  if (available && available < headerSize) return false;
  long width, height;
  int bitCount;
  DWORD compression = BI_RGB;
  DWORD used = 0;
  DWORD sizeImage = 0;
  if (core) {
    const auto* h = reinterpret_cast<const BITMAPCOREHEADER*>(info);
    width = h->bcWidth;
    height = h->bcHeight;
    bitCount = h->bcBitCount;
  } else {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    width = h.biWidth;
    height = h.biHeight;
    bitCount = h.biBitCount;
    compression = h.biCompression;
    used = h.biClrUsed;
    sizeImage = h.biSizeImage;
  }
  bool topDown = height < 0;
  // The comparison is made in 64 bits because the most negative height has no positive counterpart
  // in a 32-bit long. Anything too tall becomes kMaxSide + 1, which the next test rejects.
  if (topDown) height = -static_cast<long long>(height) > kMaxSide ? kMaxSide + 1 : -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !ValidBitCount(bitCount)) return false;
  switch (compression) {
    case BI_RGB: break;
    case BI_BITFIELDS:
      if (bitCount != 16 && bitCount != 32) return false;
      break;
    case BI_RLE8:
      if (bitCount != 8 || topDown) return false;
      break;
    case BI_RLE4:
      if (bitCount != 4 || topDown) return false;
      break;
    default: return false;
  }
  size_t stride = DibStride(width, bitCount);
  if (!stride || stride > kMaxBitmapBytes / static_cast<size_t>(height)) return false;

  // Colour table and masks.
  size_t entries = 0;
  // `entries` is the number of colours kept, never more than the pixels can index. An 8-bit DIB
  // with biClrUsed 0 has 256, with 16 it has 16, and with 300 it still keeps 256.
  if (bitCount <= 8) {
    entries = size_t{1} << bitCount;
    if (used && used < entries) entries = used;
  } else if (!core && used) {
    if (used > 4096) return false;
    entries = used;  // an optimisation table; skipped
  }
  // Only the 40-byte header has its masks behind it. Longer headers contain them, at the same
  // offset 40, which is why the mask read below uses sizeof(BITMAPINFOHEADER) in both cases but
  // the table offset does not.
  size_t masksBytes = (compression == BI_BITFIELDS && headerSize == sizeof(BITMAPINFOHEADER)) ? 12 : 0;
  size_t entryBytes = core ? 3 : (usage == DIB_PAL_COLORS ? 2 : 4);
  // A table of biClrUsed entries beyond 2^bits still lies before the bits.
  size_t tableEntries = (!core && bitCount <= 8 && used > entries) ? std::min<size_t>(used, 4096) : entries;
  // Offset of the pixels in a packed DIB. For an 8-bit DIB with a 40-byte header and biClrUsed 300
  // it is 40 + 300 * 4 = 1240, although only 256 colours are read.
  size_t headerBytes = headerSize + masksBytes + tableEntries * entryBytes;
  // Has to come before the mask and table reads, which rely on it to stay inside the block.
  if (available && headerBytes > available) return false;
  const BYTE* base = reinterpret_cast<const BYTE*>(info);
  if (compression == BI_BITFIELDS) {
    const BYTE* m = base + sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < 3; ++i) std::memcpy(&view->pixels.masks[i], m + 4 * i, 4);
    if (!view->pixels.masks[0] || !view->pixels.masks[1] || !view->pixels.masks[2]) return false;
  }
  if (bitCount <= 8) {
    const BYTE* t = base + headerSize + masksBytes;
    view->colors.resize(entries);
    for (size_t i = 0; i < entries; ++i) {
      if (core) {
        view->colors[i] = static_cast<uint32_t>(t[3 * i + 2]) << 16 | static_cast<uint32_t>(t[3 * i + 1]) << 8 | t[3 * i];
      } else if (usage == DIB_PAL_COLORS) {
        WORD index;
        std::memcpy(&index, t + 2 * i, 2);
        // An index beyond the palette, or a missing palette, gives black instead of failing the
        // whole DIB.
        view->colors[i] = palette && index < palette->size() ? (*palette)[index] : 0;
      } else {
        view->colors[i] = static_cast<uint32_t>(t[4 * i + 2]) << 16 | static_cast<uint32_t>(t[4 * i + 1]) << 8 | t[4 * i];
      }
    }
  }
  view->width = width;
  view->height = height;
  view->topDown = topDown;
  view->bitCount = bitCount;
  view->compression = compression;
  view->headerBytes = headerBytes;
  bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  // For uncompressed rows the size is computed and biSizeImage is ignored. For RLE only the header
  // can tell, and it may be 0.
  view->imageBytes = rle ? sizeImage : stride * static_cast<size_t>(height);

  PixelBuffer& p = view->pixels;
  p.width = static_cast<int>(width);
  p.height = static_cast<int>(height);
  p.bitCount = bitCount;
  p.colors = view->colors.data();
  p.colorCount = static_cast<int>(view->colors.size());
  // A call without bits ends here with format and colours filled in but no row pointer; SetDIBits
  // relies on this to set the pointer itself.
  if (!bits) return true;

  const BYTE* data = static_cast<const BYTE*>(bits);
  size_t dataBytes = view->imageBytes;
  if (available) {
    // With a known size the bits must lie in the same block as the header, at or after its start.
    if (data < base || static_cast<size_t>(data - base) > available) return false;
    size_t left = available - static_cast<size_t>(data - base);
    if (rle) {
      // The smaller of the declared and the remaining size wins; a declared 0 takes everything
      // left. When `available` is 0 as well, there is no length to go by and the RLE data is
      // refused below.
      dataBytes = sizeImage ? std::min<size_t>(sizeImage, left) : left;
    } else if (dataBytes > left) {
      return false;
    }
  }
  if (rle) {
    if (!dataBytes) return false;
    if (!DecodeRle(data, dataBytes, width, height, bitCount, view->decoded, stride)) return false;
    // From here RLE data is treated like plain bottom-up rows, held in the view's own buffer.
    data = view->decoded.data();
  }
  if (topDown) {
    p.top = const_cast<BYTE*>(data);
    p.pitch = static_cast<ptrdiff_t>(stride);
  } else {
    p.top = const_cast<BYTE*>(data) + stride * static_cast<size_t>(height - 1);
    p.pitch = -static_cast<ptrdiff_t>(stride);
  }
  return true;
}

// Parses twice: the first pass yields headerBytes, which locates the pixels, and the second checks
// and maps them. One-bit DIBs become monochrome bitmaps, all others 32-bit ones.
HBITMAP CreateBitmapFromPackedDib(const void* data, size_t size) {
  const auto* info = static_cast<const BITMAPINFO*>(data);
  DibView header;
  if (!data || !ReadDib(info, DIB_RGB_COLORS, nullptr, nullptr, size, &header)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  DibView view;
  const BYTE* bits = static_cast<const BYTE*>(data) + header.headerBytes;
  if (!ReadDib(info, DIB_RGB_COLORS, nullptr, bits, size, &view)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  bool mono = view.bitCount == 1;
  std::shared_ptr<BitmapObject> b = NewBitmap(static_cast<int>(view.width), static_cast<int>(view.height),
                                              mono ? 1 : 32, false, true, mono);
  if (!b) return nullptr;
  // Both views have row 0 at the top and the same height, so passing true simply pairs equal rows,
  // even for a bottom-up DIB. No lock is needed because the bitmap has no handle yet.
  TransferRows(*b, view.pixels, true, view.height, 0, static_cast<UINT>(view.height), true);
  return AddBitmap(std::move(b));
}

}  // namespace host::gdi

using namespace host::gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 || width > kMaxSide || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A zero side yields a 1 x 1 monochrome bitmap. The caller's bits are dropped, as they do not
  // describe that bitmap.
  if (width == 0 || height == 0) {
    width = height = 1;
    bitCount = 1;
    bits = nullptr;
  }
  if (bitCount != 1 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<BitmapObject> b = NewBitmap(width, height, static_cast<int>(bitCount), false, true, bitCount == 1);
  if (!b) return nullptr;
  // Reads stride * height bytes, so the caller's rows must be padded to 16 bits: a 17 x 2
  // monochrome bitmap takes 8 bytes.
  if (bits) std::memcpy(b->bits, bits, b->storage.size());
  return AddBitmap(std::move(b));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
  if (!bitmap) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Created without bits because CreateBitmap would assume its own row size; the rows are copied
  // below with the caller's spacing.
  HBITMAP h = CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, nullptr);
  if (!h || !bitmap->bmBits) return h;
  std::shared_ptr<BitmapObject> b = GetBitmap(h);
  // The caller's rows are bmWidthBytes apart.
  size_t from = static_cast<size_t>(std::max<LONG>(bitmap->bmWidthBytes, 0));
  // Copies what both row sizes have. Source rows of 8 bytes into a stride of 4 copy 4 and still
  // advance by 8; a spacing of 0 or less copies nothing and leaves the bitmap zeroed.
  size_t n = std::min(from, b->stride);
  for (int y = 0; y < b->height && from; ++y)
    std::memcpy(b->bits + b->stride * y, static_cast<const BYTE*>(bitmap->bmBits) + from * y, n);
  return h;
}

// Takes its format from what is selected in the DC. A selected DIB section gives a new DIB section
// with its own copy of the colours, masks and compression, so later changes to one table do not
// reach the other.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return nullptr;
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  std::shared_ptr<BitmapObject> b;
  {
    // Held until the copy is done, because c.dib is borrowed from the DC's selection.
    std::lock_guard<std::mutex> lock(record->mutex);
    Compatible c = CompatibleFormat(*record);
    if (c.dib) {
      b = NewBitmap(width, height, c.bitCount, true, false, false);
      if (b) {
        std::lock_guard<std::mutex> pixels(c.dib->mutex);
        b->colors = c.dib->colors;
        b->compression = c.dib->compression;
        std::memcpy(b->masks, c.dib->masks, sizeof b->masks);
      }
    } else {
      b = NewBitmap(width, height, c.bitCount, false, true, c.mono);
    }
  }
  return AddBitmap(std::move(b));
}

HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height) { return CreateCompatibleBitmap(dc, width, height); }

// Creates a DIB section in memory the bitmap owns; a caller's file mapping is refused and the last
// parameter is ignored. `*bits` is cleared first, so it stays null on every failure.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (section) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::vector<uint32_t> palette;
  if (usage == DIB_PAL_COLORS) {
    std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
    if (!record) return nullptr;
    std::lock_guard<std::mutex> lock(record->mutex);
    if (const PaletteObject* p = record->state.palette.as<PaletteObject>()) palette = p->Colors();
  }
  DibView view;
  // Only the header and colour table are read. RLE formats are refused because the application
  // writes to the rows directly.
  if (!ReadDib(info, usage, &palette, nullptr, 0, &view) || view.compression == BI_RLE8 ||
      view.compression == BI_RLE4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<BitmapObject> b =
      NewBitmap(static_cast<int>(view.width), static_cast<int>(view.height), view.bitCount, true, view.topDown, false);
  if (!b) return nullptr;
  b->colors = view.colors;
  b->compression = view.compression;
  std::memcpy(b->masks, view.pixels.masks, sizeof b->masks);
  // Fetched before the move below empties `b`. The address belongs to the bitmap and is good only
  // as long as the object exists.
  BYTE* memory = b->bits;
  HBITMAP h = AddBitmap(std::move(b));
  if (h && bits) *bits = memory;
  return h;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  long width, height;
  if (header->biSize == sizeof(BITMAPCOREHEADER)) {
    const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
    width = core->bcWidth;
    height = core->bcHeight;
  } else if (header->biSize >= sizeof(BITMAPINFOHEADER)) {
    width = header->biWidth;
    height = header->biHeight < 0 ? -static_cast<long>(header->biHeight) : header->biHeight;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The bitmap has the DC's format, whatever the DIB's.
  Compatible c;
  if (dc) {
    std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
    if (!record) return nullptr;
    // The lock ends with this block. SetDIBits further down may lock the same DC to read its
    // palette, and std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(record->mutex);
    c = CompatibleFormat(*record);
  }
  std::shared_ptr<BitmapObject> b =
      NewBitmap(static_cast<int>(width), static_cast<int>(height), c.dib ? 32 : c.bitCount, false, true, c.mono);
  if (!b) return nullptr;
  HBITMAP h = AddBitmap(std::move(b));
  if (h && (init & CBM_INIT) && bits && info) {
    // Zero rows copied counts as failure, and the handle is deleted so that it does not leak.
    if (SetDIBits(dc, h, 0, static_cast<UINT>(height), bits, info, usage) == 0) {
      DeleteObject(h);
      return nullptr;
    }
  }
  return h;
}

namespace {

// Copies the DC's palette colours for DIB_PAL_COLORS and returns an empty list in all other cases,
// which ReadDib turns into black entries. The DC's lock is released on return, before SetDIBits
// locks the bitmap.
std::vector<uint32_t> DcPalette(HDC dc, UINT usage) {
  std::vector<uint32_t> palette;
  if (usage != DIB_PAL_COLORS || !dc) return palette;
  if (std::shared_ptr<DeviceContext> record = FindDeviceContext(dc)) {
    std::lock_guard<std::mutex> lock(record->mutex);
    if (const PaletteObject* p = record->state.palette.as<PaletteObject>()) palette = p->Colors();
  }
  return palette;
}

}  // namespace

// Works in up to three ways. biBitCount 0 fills in the header from the bitmap, and without `bits`
// stops there; a set format without `bits` writes the colour table or masks and the image size;
// with `bits` the rows are converted too. `info` needs room for the table, up to 256 entries for 8
// bits, or for three masks.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  if (dc && !GetDeviceContext(dc)) return 0;
  std::shared_ptr<BitmapObject> b = GetBitmap(bitmap);
  if (!b) return 0;
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  std::lock_guard<std::mutex> lock(b->mutex);
  if (h.biBitCount == 0) {
    // Describe the bitmap.
    h.biWidth = b->width;
    h.biHeight = b->topDown && b->dibSection ? -b->height : b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bitCount);
    h.biCompression = b->compression;
    h.biSizeImage = static_cast<DWORD>(DibStride(b->width, b->bitCount) * b->height);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    if (!bits) return 1;
  }
  int bitCount = h.biBitCount;
  if (!ValidBitCount(bitCount) || h.biWidth <= 0 || h.biHeight == 0 ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The colour table written for formats with one: the bitmap's own when it
  // has that format, else a default one.
  std::vector<uint32_t> table;
  if (bitCount <= 8) {
    if (b->bitCount == bitCount && !b->monoDevice && !b->colors.empty())
      table = b->colors;
    else
      table = DefaultTable(bitCount);
    RGBQUAD* q = info->bmiColors;
    if (usage == DIB_RGB_COLORS) {
      for (size_t i = 0; i < table.size(); ++i)
        q[i] = RGBQUAD{static_cast<BYTE>(table[i]), static_cast<BYTE>(table[i] >> 8), static_cast<BYTE>(table[i] >> 16), 0};
    } else {
      WORD* w = reinterpret_cast<WORD*>(info->bmiColors);
      for (size_t i = 0; i < table.size(); ++i) w[i] = static_cast<WORD>(i);
    }
  } else if (h.biCompression == BI_BITFIELDS) {
    DWORD* m = reinterpret_cast<DWORD*>(info->bmiColors);
    // One missing mask replaces all three, with 5 bits per channel for 16-bit pixels and 8 for the
    // others.
    if (!m[0] || !m[1] || !m[2]) {
      DWORD defaults16[3] = {0x7C00, 0x03E0, 0x001F};
      DWORD defaults32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
      std::memcpy(m, bitCount == 16 ? defaults16 : defaults32, 12);
    }
  }
  long height = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
  size_t stride = DibStride(h.biWidth, bitCount);
  if (!stride || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  h.biSizeImage = static_cast<DWORD>(stride * height);
  if (!bits) return static_cast<int>(std::min<long>(b->height, height));
  // A view of the caller's buffer holding `lines` rows from `start`.
  PixelBuffer dib;
  dib.width = static_cast<int>(h.biWidth);
  dib.height = static_cast<int>(height);
  dib.bitCount = bitCount;
  dib.colors = table.data();
  dib.colorCount = static_cast<int>(table.size());
  if (h.biCompression == BI_BITFIELDS) std::memcpy(dib.masks, info->bmiColors, 12);
  bool topDown = h.biHeight < 0;
  BYTE* base = static_cast<BYTE*>(bits);
  // Row r of the DIB (in DIB numbering) lies at base + (r - start) * stride.
  if (topDown) {
    dib.top = base - static_cast<ptrdiff_t>(stride) * start;
    dib.pitch = static_cast<ptrdiff_t>(stride);
  } else {
    // `top` may lie outside the caller's buffer, since it is where row 0 of the full DIB would be;
    // only rows from `start` on are touched. With height 10, stride 8 and start 2, top is base +
    // 56, and DIB row 2 is view row 7, at 56 - 7 * 8 = base.
    dib.top = base + static_cast<ptrdiff_t>(stride) * (static_cast<ptrdiff_t>(height) - 1 - start);
    dib.pitch = -static_cast<ptrdiff_t>(stride);
  }
  if (b->height != height) lines = std::min<UINT>(lines, static_cast<UINT>(std::min<long>(b->height, height)));
  return TransferRows(*b, dib, topDown, height, start, lines, false);
}

// Converts DIB rows into the bitmap and returns how many were copied. Parsing and the palette read
// come before the bitmap is locked, so the bitmap's mutex is never held while the DC's is
// requested.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (dc && !GetDeviceContext(dc)) return 0;
  std::shared_ptr<BitmapObject> b = GetBitmap(bitmap);
  if (!b) return 0;
  if (!bits || !info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<uint32_t> palette = DcPalette(dc, usage);
  DibView view;
  // RLE data is decoded whole; plain rows are `lines` rows from `start`.
  if (!ReadDib(info, usage, &palette, nullptr, 0, &view)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool rle = view.compression == BI_RLE8 || view.compression == BI_RLE4;
  if (rle) {
    // The first parse only tells the format. This one starts the view afresh and decodes the data,
    // after which the whole image is copied whatever `start` and `lines` said.
    if (!ReadDib(info, usage, &palette, bits, 0, &view)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    start = 0;
    lines = static_cast<UINT>(view.height);
  } else {
    size_t stride = DibStride(view.width, view.bitCount);
    BYTE* base = const_cast<BYTE*>(static_cast<const BYTE*>(bits));
    if (view.topDown) {
      // `bits` holds row `start` first, so the view begins that many rows earlier and its leading
      // rows are never read.
      view.pixels.top = base - static_cast<ptrdiff_t>(stride) * start;
      view.pixels.pitch = static_cast<ptrdiff_t>(stride);
    } else {
      view.pixels.top = base + static_cast<ptrdiff_t>(stride) * (static_cast<ptrdiff_t>(view.height) - 1 - start);
      view.pixels.pitch = -static_cast<ptrdiff_t>(stride);
    }
  }
  std::lock_guard<std::mutex> lock(b->mutex);
  int n = TransferRows(*b, view.pixels, view.topDown, view.height, start, lines, true);
  return n;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  std::shared_ptr<BitmapObject> b = GetBitmap(bitmap);
  if (!b) return 0;
  std::lock_guard<std::mutex> lock(b->mutex);
  // Fits a LONG because NewBitmap refuses anything above 2^30 bytes.
  LONG total = static_cast<LONG>(b->stride * b->height);
  if (!bits) return total;
  LONG n = std::clamp<LONG>(size, 0, total);
  // Going through the view returns the top line first even for a bottom-up DIB section. The last
  // row may be partial: with a stride of 4 and 10 bytes wanted, the loop copies 4, 4 and 2.
  PixelBuffer p = b->Pixels();
  // Rows top-down in the bitmap's own row size.
  for (LONG done = 0, y = 0; done < n; ++y) {
    LONG part = std::min<LONG>(static_cast<LONG>(b->stride), n - done);
    std::memcpy(static_cast<BYTE*>(bits) + done, p.Row(static_cast<int>(y)), part);
    done += part;
  }
  return n;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  std::shared_ptr<BitmapObject> b = GetBitmap(bitmap);
  if (!b || !bits) return 0;
  std::lock_guard<std::mutex> lock(b->mutex);
  LONG total = static_cast<LONG>(b->stride * b->height);
  // The minimum is taken unsigned, so a size too large for a LONG is cut to the bitmap's size
  // instead of turning negative.
  LONG n = static_cast<LONG>(std::min<DWORD>(size, static_cast<DWORD>(total)));
  PixelBuffer p = b->Pixels();
  for (LONG done = 0, y = 0; done < n; ++y) {
    LONG part = std::min<LONG>(static_cast<LONG>(b->stride), n - done);
    std::memcpy(p.Row(static_cast<int>(y)), static_cast<const BYTE*>(bits) + done, part);
    done += part;
  }
  return n;
}

namespace {

// Runs `f` on the DIB section selected in a memory DC, if it has at most 8 bits per pixel, and
// returns 0 otherwise. Both mutexes are held during the call, so `f` must not call anything that
// locks the DC or the bitmap again.
template <typename F>
UINT WithSelectedDib(HDC dc, F&& f) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return 0;
  std::lock_guard<std::mutex> lock(record->mutex);
  BitmapObject* b = record->state.bitmap.as<BitmapObject>();
  if (record->kind != DeviceContext::Kind::Memory || !b || !b->dibSection || b->bitCount > 8) return 0;
  std::lock_guard<std::mutex> pixels(b->mutex);
  return f(*b);
}

}  // namespace

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  if (!colors) return 0;
  return WithSelectedDib(dc, [&](BitmapObject& b) {
    UINT n = 0;
    for (UINT i = start; i < b.colors.size() && n < count; ++i, ++n) {
      uint32_t c = b.colors[i];
      colors[n] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    return n;
  });
}

// Overwrites existing entries and never grows the table: with 16 colours, start 14 and count 4,
// two are set and 2 is returned. Pixels keep their indices, so they take on the new colours.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  if (!colors) return 0;
  return WithSelectedDib(dc, [&](BitmapObject& b) {
    UINT n = 0;
    for (UINT i = start; i < b.colors.size() && n < count; ++i, ++n)
      b.colors[i] = static_cast<uint32_t>(colors[n].rgbRed) << 16 | static_cast<uint32_t>(colors[n].rgbGreen) << 8 |
                    colors[n].rgbBlue;
    return n;
  });
}
