/*
 * Fills rectangles, spans and regions and copies bitmaps, combining pixels by ternary raster
 * operations. An operation code selects a row function from kRops, which merges destination,
 * source and pattern as raw values of the destination's format. Fills clip first and then use
 * PaintRow or PaintClippedRect; the blit calls fill in a Blit, and Run picks RunUnscaled or
 * RunStretched, which hand their rows to FinishRow. These paths share the row buffers of a
 * per-thread Scratch, so room must be reserved before pointers into it are taken. The fill and
 * blit helpers return a box around the changed pixels, which the blit calls report as damage.
 */
#include "host/gdi/RasterOps.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/base/Errors.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DcState.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"

namespace host::gdi {
namespace {

// n 32-bit pixels of one value, four a store.
inline void FillPixels(uint32_t* p, int n, uint32_t v) {
  // The stores are unaligned because a row piece can start at any pixel; the second loop writes
  // the up to three pixels left over.
  const __m128i four = _mm_set1_epi32(static_cast<int>(v));
  int i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
  for (; i < n; ++i) p[i] = v;
}

// Four pixels at a time (GCC vector extension; the operators work lane by lane).
typedef uint32_t Lanes __attribute__((vector_size(16)));

// A function of two operands a and b given by its truth table F (bit a*2+b).
template <unsigned F, typename T>
inline T Fn2(T a, T b) {
  // Bits 0 to 3 of F are the results for ab = 00, 01, 10 and 11: 0x8 has only bit 3 set, so it is
  // a & b, and 0x2 has only bit 1, so it is ~a & b. The constants are spelled a & ~a and a | ~a
  // because T can be a vector as well as an integer.
  if constexpr (F == 0x0) return a & ~a;
  if constexpr (F == 0x1) return ~(a | b);
  if constexpr (F == 0x2) return ~a & b;
  if constexpr (F == 0x3) return ~a;
  if constexpr (F == 0x4) return a & ~b;
  if constexpr (F == 0x5) return ~b;
  if constexpr (F == 0x6) return a ^ b;
  if constexpr (F == 0x7) return ~(a & b);
  if constexpr (F == 0x8) return a & b;
  if constexpr (F == 0x9) return ~(a ^ b);
  if constexpr (F == 0xA) return b;
  if constexpr (F == 0xB) return ~a | b;
  if constexpr (F == 0xC) return a;
  if constexpr (F == 0xD) return a | ~b;
  if constexpr (F == 0xE) return a | b;
  if constexpr (F == 0xF) return a | ~a;
  return a & ~a;
}

// One ternary operation: bit P*4 + S*2 + D of C is the result. Split on the
// pattern into two functions of source and destination.
// The result keeps the bits of `keep` (32-bit pixels lose their fourth byte).
template <unsigned C>
void RopRowT(uint32_t* __restrict d, const uint32_t* __restrict s, const uint32_t* __restrict p, int n,
             uint32_t keep) {
  // hi is the table of S and D where the pattern bit is 1, lo where it is 0. For 0x5A, hi is 0x5
  // (~D) and lo is 0xA (D), which together make P ^ D. When the halves are equal the pattern has
  // no say and p is not read, so it may be null.
  constexpr unsigned hi = (C >> 4) & 0xF;
  constexpr unsigned lo = C & 0xF;
  // The upper two bits of a half hold the results for S = 1, the lower two those for S = 0. If
  // they match in both halves the source is not read and s may be null: 0xF0 has 3 and 3, then 0
  // and 0, while 0xCC has 3 and 0.
  constexpr bool usesS = ((hi >> 2) != (hi & 3)) || ((lo >> 2) != (lo & 3));
  // The row pointers are declared as not overlapping, so a caller whose source and destination
  // share memory has to pass a copy of the source row.
  int i = 0;
  if (n >= 8) {
    Lanes k = {keep, keep, keep, keep};
    Lanes zero = {0, 0, 0, 0};
    for (; i + 4 <= n; i += 4) {
      Lanes S = zero, D, P = zero;
      if constexpr (usesS) std::memcpy(&S, s + i, sizeof S);
      std::memcpy(&D, d + i, sizeof D);
      Lanes r;
      if constexpr (hi == lo) {
        r = Fn2<lo>(S, D) & k;
      } else {
        std::memcpy(&P, p + i, sizeof P);
        r = ((P & Fn2<hi>(S, D)) | (~P & Fn2<lo>(S, D))) & k;
      }
      std::memcpy(d + i, &r, sizeof r);
    }
  }
  for (; i < n; ++i) {
    uint32_t S = 0;
    if constexpr (usesS) S = s[i];
    uint32_t D = d[i];
    if constexpr (hi == lo) {
      d[i] = Fn2<lo>(S, D) & keep;
    } else {
      uint32_t P = p[i];
      d[i] = ((P & Fn2<hi>(S, D)) | (~P & Fn2<lo>(S, D))) & keep;
    }
  }
}

using RopFn = void (*)(uint32_t*, const uint32_t*, const uint32_t*, int, uint32_t);

// Builds a row function for each code from 0 to 255 at compile time, so the operation is chosen
// once a row by index and not once a pixel.
template <size_t... I>
constexpr std::array<RopFn, sizeof...(I)> MakeRopTable(std::index_sequence<I...>) {
  return {&RopRowT<static_cast<unsigned>(I)>...};
}

constexpr std::array<RopFn, 256> kRops = MakeRopTable(std::make_index_sequence<256>{});

// Brings a position left of or above a pattern's origin into the tile, where % alone would give a
// negative index: Mod(-3, 8) is 5. m must be positive.
inline int Mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

// Row buffers used while painting (one set per thread).
struct Scratch {
  // Destination, source and pattern values of one row, and in t a second copy of the destination
  // for when a mask chooses per pixel.
  std::vector<uint32_t> d, s, p, t;
  void Reserve(int n) {
    size_t need = static_cast<size_t>(std::max(n, 1));
    // The four vectors grow together, so the size of d stands for all. Old contents remain, and
    // growing can move the memory, so pointers taken earlier do not survive a larger Reserve.
    if (d.size() < need) {
      d.resize(need);
      s.resize(need);
      p.resize(need);
      t.resize(need);
    }
  }
};

Scratch& ThreadScratch() {
  // In the static TLS block (the library is loaded with the program): taken
  // for every row drawn, so reached without a call.
  [[gnu::tls_model("initial-exec")]] thread_local Scratch scratch;
  return scratch;
}

// 32-bit results keep their fourth byte only when copied.
inline uint32_t Keep(const PixelBuffer& b, uint8_t rop) {
  // 0xCC copies the source and 0xAA leaves the destination alone, so both must pass all 32 bits.
  // An inverting operation would otherwise set the fourth byte, so it is cleared for the others.
  return b.bitCount != 32 || rop == 0xCC || rop == 0xAA ? ~0u : 0x00FFFFFFu;
}

// The value a solid paint leaves where the result does not depend on what
// is there (rop 0xF0 or one that ignores the destination).
uint32_t SolidResult(const PixelBuffer& b, const Paint& paint, uint8_t rop) {
  if (rop == 0xF0) return paint.raw;
  uint32_t v = paint.raw;
  // The operation runs on a single pixel, and any destination value will do since callers come
  // here only when the result ignores it. With 0x0F, which inverts the pattern, 0x00FF0000 becomes
  // 0xFF00FFFF and is cut to 0x0000FFFF on 32-bit pixels.
  uint32_t d0 = 0;
  kRops[rop](&d0, nullptr, &v, 1, ~0u);
  v = d0;
  if (b.bitCount == 32 && rop != 0xAA) v &= 0x00FFFFFFu;
  return v;
}

bool IsSolidFill(const Paint& paint, uint8_t rop) {
  // True when the painted pixels all get one value whatever was there, so that SolidResult can
  // work it out once. A mask rules this out because it leaves some pixels alone.
  return paint.solid && !paint.Masked() && (rop == 0xF0 || !RopUsesDestination(rop));
}

// Paints one row piece [x, x + n) of row y (pixel coordinates, inside the
// buffer) with a paint and an operation that does not use a source.
void PaintRow(const PixelBuffer& b, int x, int y, int n, const Paint& paint, uint8_t rop) {
  // The routes go from cheap to costly: a solid value stored straight into a 32-bit row, a solid
  // value packed by StoreRaw, a masked paint, and the general operation, which works in place on
  // 32-bit rows and through sc.d on others.
  bool direct32 = b.bitCount == 32;
  if (direct32 && IsSolidFill(paint, rop)) {
    uint32_t* row = reinterpret_cast<uint32_t*>(b.Row(y)) + x;
    FillPixels(row, n, SolidResult(b, paint, rop));
    return;
  }
  Scratch& sc = ThreadScratch();
  sc.Reserve(n);
  if (IsSolidFill(paint, rop)) {
    std::fill(sc.d.begin(), sc.d.begin() + n, SolidResult(b, paint, rop));
    StoreRaw(b, x, y, n, sc.d.data());
    return;
  }
  uint32_t* d = direct32 ? reinterpret_cast<uint32_t*>(b.Row(y)) + x : sc.d.data();
  if (paint.Masked()) {
    // Keep the destination where the mask is 0.
    FetchRaw(b, x, y, n, sc.t.data());
    // The row functions know nothing of masks, so the operation runs on the whole piece in d, and
    // the loop below restores old pixels from t.
    std::memcpy(sc.d.data(), sc.t.data(), static_cast<size_t>(n) * 4);
    paint.Row(x, y, n, sc.p.data());
    kRops[rop](sc.d.data(), nullptr, sc.p.data(), n, Keep(b, rop));
    int py = Mod(y - paint.origin.y, paint.h);
    for (int i = 0; i < n; ++i) {
      int px = Mod(x + i - paint.origin.x, paint.w);
      if (!paint.mask[static_cast<size_t>(py) * paint.w + px]) sc.d[i] = sc.t[i];
    }
    StoreRaw(b, x, y, n, sc.d.data());
    return;
  }
  if (!direct32) FetchRaw(b, x, y, n, d);
  // Without this call sc.p holds leftovers of an earlier row, which an operation that ignores the
  // pattern does not read.
  if (RopUsesPattern(rop)) paint.Row(x, y, n, sc.p.data());
  kRops[rop](d, nullptr, sc.p.data(), n, Keep(b, rop));
  if (!direct32) StoreRaw(b, x, y, n, d);
}

void PaintClippedRect(const PixelBuffer& b, const RECT& r, const Paint& paint, uint8_t rop) {
  // The rectangle must already lie within the clip and the buffer, as nothing is checked here. A
  // solid value is worked out once for the rectangle, not again for each row as PaintRow would.
  if (b.bitCount == 32 && IsSolidFill(paint, rop)) {
    const uint32_t v = SolidResult(b, paint, rop);
    if (r.right - r.left == 1) {
      // One column (an upright line): a pixel a row.
      for (int y = r.top; y < r.bottom; ++y) reinterpret_cast<uint32_t*>(b.Row(y))[r.left] = v;
      return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(b.Row(y)) + r.left;
      FillPixels(row, r.right - r.left, v);
    }
    return;
  }
  for (int y = r.top; y < r.bottom; ++y) PaintRow(b, r.left, y, r.right - r.left, paint, rop);
}

}  // namespace

void Paint::Row(int x, int y, int n, uint32_t* out) const {
  if (solid) {
    std::fill(out, out + n, raw);
    return;
  }
  // The tile is anchored at origin and not at the piece being painted, so neighbouring pieces join
  // without a seam. With w = 8 and origin.x = 3, pixel x = 0 reads tile columns 5, 6, 7, 0 and so
  // on.
  const uint32_t* row = grid.data() + static_cast<size_t>(Mod(y - origin.y, h)) * w;
  int px = Mod(x - origin.x, w);
  for (int i = 0; i < n; ++i) {
    out[i] = row[px];
    if (++px == w) px = 0;
  }
}

Paint SolidPaint(const Canvas& canvas, uint32_t xrgb) {
  Paint p;
  // The colour is converted to the canvas's format here, so the paint fits only buffers of that
  // format.
  p.raw = XrgbToRaw(canvas.pixels, xrgb);
  return p;
}

Paint ColorPaint(DeviceContext& dc, const Canvas& canvas, COLORREF color) {
  return SolidPaint(canvas, ResolveColor(color, dc.state.palette.as<PaletteObject>()));
}

namespace {

// x and y are positions in an 8 by 8 tile. Straight lines sit in its last row or column; an
// unknown hatch has no lines, so the tile is all gap.
bool HatchBit(ULONG_PTR hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 7 || y == 7;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return false;
  }
}

}  // namespace

Paint BrushPaint(DeviceContext& dc, const Canvas& canvas, const BrushObject* brush) {
  Paint p;
  if (!brush || brush->style == BS_NULL) {
    p.none = true;
    return p;
  }
  const PaletteObject* palette = dc.state.palette.as<PaletteObject>();
  auto raw = [&](COLORREF c) { return XrgbToRaw(canvas.pixels, ResolveColor(c, palette)); };
  // Moves the brush origin from device coordinates to pixels of the canvas, because Paint::Row is
  // given pixel positions.
  p.origin = POINT{dc.state.brushOrg.x + canvas.origin.x, dc.state.brushOrg.y + canvas.origin.y};
  switch (brush->style) {
    case BS_SOLID:
      p.raw = raw(brush->dcBrush ? dc.state.dcBrushColor : brush->color);
      return p;
    case BS_HATCHED: {
      p.solid = false;
      p.w = p.h = 8;
      p.grid.resize(64);
      uint32_t line = raw(brush->color);
      uint32_t gap = raw(dc.state.bkColor);
      bool transparent = dc.state.bkMode == TRANSPARENT;
      // In transparent mode a mask cuts out the gaps. In opaque mode they take the background
      // colour and need no mask, which lets PaintRow use its unmasked route.
      if (transparent) p.mask.assign(64, 0);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          bool on = HatchBit(brush->hatch, x, y);
          p.grid[y * 8 + x] = on ? line : gap;
          if (transparent) p.mask[y * 8 + x] = on ? 1 : 0;
        }
      }
      return p;
    }
    default: {
      // A pattern brush without pixels paints nothing, like a null brush, and its empty tile never
      // reaches Paint::Row.
      if (brush->pattern.empty()) {
        p.none = true;
        return p;
      }
      p.solid = false;
      p.w = brush->patternWidth;
      p.h = brush->patternHeight;
      p.grid.resize(brush->pattern.size());
      if (brush->monoPattern) {
        uint32_t zero = raw(dc.state.textColor);
        uint32_t one = raw(dc.state.bkColor);
        for (size_t i = 0; i < p.grid.size(); ++i) p.grid[i] = brush->pattern[i] ? one : zero;
      } else {
        // Matching a colour against a colour table is a search, so the last match is reused for
        // runs of equal pixels. It is primed with colour 0 and its raw value, so a tile that
        // starts with 0 is right as well.
        uint32_t lastIn = 0, lastOut = XrgbToRaw(canvas.pixels, 0);
        for (size_t i = 0; i < p.grid.size(); ++i) {
          uint32_t c = brush->pattern[i];
          if (c != lastIn) {
            lastIn = c;
            lastOut = XrgbToRaw(canvas.pixels, c);
          }
          p.grid[i] = lastOut;
        }
      }
      return p;
    }
  }
}

uint8_t Rop2ToRop3(int rop2) {
  // An unknown code counts as R2_COPYPEN, which comes out as 0xF0, the pattern alone.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
  unsigned table = static_cast<unsigned>(rop2 - 1);  // bit P*2 + D
  uint8_t rop3 = 0;
  // R2_XORPEN is 7, so its table is 6: bits 1 and 2, where just one of P and D is 1. Spread over
  // the eight cases this sets bits 1, 3, 4 and 6, which is 0x5A. Bit 1 of k stands for the source
  // and is ignored, so the result never needs a source row.
  for (int k = 0; k < 8; ++k) {
    int P = (k >> 2) & 1, D = k & 1;
    if ((table >> (P * 2 + D)) & 1) rop3 = static_cast<uint8_t>(rop3 | (1 << k));
  }
  return rop3;
}

// Keeps all 32 bits, so a caller that wants the fourth byte cleared must do it. s or p may be null
// if the operation ignores it, and d must not overlap either.
void RopRow(uint8_t rop, uint32_t* d, const uint32_t* s, const uint32_t* p, int n) { kRops[rop](d, s, p, n, ~0u); }

RECT FillRect(Canvas& canvas, const RECT& pixels, const Paint& paint, uint8_t rop) {
  RECT changed{0, 0, 0, 0};
  if (paint.none || !canvas.drawable() || RectEmpty(pixels)) return changed;
  for (const RECT& c : canvas.clip->rects()) {
    // This relies on clip rectangles being ordered by their top edge: once one starts below the
    // area, so do the rest.
    if (c.top >= pixels.bottom) break;
    RECT r = RectIntersection(c, pixels);
    if (RectEmpty(r)) continue;
    PaintClippedRect(canvas.pixels, r, paint, rop);
    changed = RectUnion(changed, r);
  }
  return changed;
}

RECT FillRects(Canvas& canvas, const std::vector<RECT>& rects, const Paint& paint, uint8_t rop) {
  RECT changed{0, 0, 0, 0};
  if (paint.none || !canvas.drawable()) return changed;
  const PixelBuffer& b = canvas.pixels;
  const std::vector<RECT>& clip = canvas.clip->rects();
  // The quick route paints columns in groups and out of order, which works only because a pixel
  // gets the same value v however often it is written. Operations that read the destination, other
  // depths and clips of several rectangles go through FillRect one rectangle at a time.
  if (clip.size() != 1 || b.bitCount != 32 || !IsSolidFill(paint, rop) || RopUsesDestination(rop)) {
    for (const RECT& r : rects) changed = RectUnion(changed, FillRect(canvas, r, paint, rop));
    return changed;
  }
  const RECT& c = clip[0];
  const uint32_t v = SolidResult(b, paint, rop);
  // A column touches one cache line a row; runs of up to 16 columns within a
  // few pixels of each other are painted row by row across the run instead.
  constexpr size_t kRun = 16;
  RECT run[kRun];
  size_t n = 0;
  int top = 0, bottom = 0;
  auto flush = [&] {
    // The rows run from the highest top to the lowest bottom in the run, so each column is tested
    // for whether it covers the row.
    for (int y = top; y < bottom; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(b.Row(y));
      for (size_t i = 0; i < n; ++i)
        if (y >= run[i].top && y < run[i].bottom) row[run[i].left] = v;
    }
    n = 0;
  };
  for (const RECT& p : rects) {
    const RECT r = RectIntersection(c, p);
    if (RectEmpty(r)) continue;
    changed = RectUnion(changed, r);
    if (r.right - r.left != 1) {
      PaintClippedRect(b, r, paint, rop);
      continue;
    }
    // The distance is measured from the first column of the run: with that at 100, the run accepts
    // columns 68 to 132. A 17th column, or one further off, paints the run and starts a new one.
    if (n > 0 && (n == kRun || r.left < run[0].left - 32 || r.left > run[0].left + 32)) flush();
    if (n == 0) {
      top = r.top;
      bottom = r.bottom;
    } else {
      top = std::min<int>(top, r.top);
      bottom = std::max<int>(bottom, r.bottom);
    }
    run[n++] = r;
  }
  if (n > 0) flush();
  return changed;
}

RECT FillSpans(Canvas& canvas, const std::vector<Region::Row>& rows, const Paint& paint, uint8_t rop) {
  RECT changed{0, 0, 0, 0};
  if (paint.none || !canvas.drawable()) return changed;
  const std::vector<RECT>& clip = canvas.clip->rects();
  for (const Region::Row& row : rows) {
    for (const RECT& c : clip) {
      if (c.top > row.y) break;
      if (row.y >= c.bottom) continue;
      for (const auto& span : row.spans) {
        // Spans are half-open, so x1 - x0 is the number of pixels and touching spans share none.
        int x0 = std::max<int>(span.first, c.left), x1 = std::min<int>(span.second, c.right);
        if (x1 <= x0) continue;
        PaintRow(canvas.pixels, x0, row.y, x1 - x0, paint, rop);
        changed = RectUnion(changed, RECT{x0, row.y, x1, row.y + 1});
      }
    }
  }
  return changed;
}

RECT FillRegion(Canvas& canvas, const Region& pixels, const Paint& paint, uint8_t rop) {
  RECT changed{0, 0, 0, 0};
  if (paint.none || !canvas.drawable() || pixels.empty()) return changed;
  const Region* clip = canvas.clip;
  // With a single clip rectangle the pieces can be cut directly, which saves building the combined
  // region below.
  if (clip->rects().size() == 1) {
    const RECT& c = clip->rects()[0];
    for (const RECT& p : pixels.rects()) {
      RECT r = RectIntersection(c, p);
      if (RectEmpty(r)) continue;
      PaintClippedRect(canvas.pixels, r, paint, rop);
      changed = RectUnion(changed, r);
    }
    return changed;
  }
  // An operation that reads the destination, such as 0x5A, would undo itself on a pixel painted
  // twice, so the pieces must not overlap.
  Region both = Region::Combine(pixels, *clip, RGN_AND);
  for (const RECT& r : both.rects()) {
    PaintClippedRect(canvas.pixels, r, paint, rop);
    changed = RectUnion(changed, r);
  }
  return changed;
}

namespace {

// One blit: a source rectangle (pixel coordinates of the source buffer, may
// be null for operations without a source) onto a destination rectangle of
// the canvas, stretched when the sizes differ and mirrored by the flags.
struct Blit {
  Canvas* dst = nullptr;
  RECT to{0, 0, 0, 0};  // destination pixels
  // Borrowed, like dst, paint and mask: what they point to must live until Run returns.
  const PixelBuffer* src = nullptr;
  RECT from{0, 0, 0, 0};  // source pixels
  // Set when source and destination run in opposite directions. Either flag sends the blit through
  // RunStretched even at equal sizes.
  bool flipX = false;
  bool flipY = false;
  const Paint* paint = nullptr;
  uint8_t rop = 0xCC;
  int stretchMode = BLACKONWHITE;
  uint32_t fore = 0;        // destination text colour (xrgb)
  uint32_t back = 0xFFFFFF; // destination background colour
  uint32_t sourceBack = 0xFFFFFF;
  // MaskBlt.
  const PixelBuffer* mask = nullptr;
  POINT maskOrigin{0, 0};  // mask pixel of the destination rectangle's corner
  // Applied where the mask bit is 0, while rop applies where it is 1; not used without a mask.
  uint8_t backRop = 0xCC;
};

// Compares where the memory starts and how its rows follow, not format or size. A match tells the
// blits that writing may change pixels they still have to read.
bool SameMemory(const PixelBuffer& a, const PixelBuffer& b) { return a.top == b.top && a.pitch == b.pitch; }

// The source pixel of destination column/row i for a stretch.
struct Axis {
  int to0, toN;     // destination start and length
  int from0, fromN; // source start and length
  bool flip;
  int Map(int i) const {  // i: 0..toN-1, returns source coordinate
    // Samples at the middle of the destination pixel. From 4 pixels to 2, i = 0 gives 1 * 4 / 4 =
    // 1 and i = 1 gives 3 * 4 / 4 = 3; from 2 to 4 the sources are 0, 0, 1, 1. The result lies in
    // the source rectangle but may be outside the buffer, so callers check it.
    long long s = (static_cast<long long>(2 * i + 1) * fromN) / (2LL * toN);
    int v = static_cast<int>(s);
    return flip ? from0 + fromN - 1 - v : from0 + v;
  }
  // The source span [a, b) that destination i covers (for combining modes).
  void Span(int i, int* a, int* b) const {
    // A span ends where the next begins, so shrinking uses each source pixel once: 5 pixels to 2
    // give [0, 2) and [2, 5).
    long long s0 = static_cast<long long>(i) * fromN / toN;
    long long s1 = static_cast<long long>(i + 1) * fromN / toN;
    // On an enlarged axis a span can come out empty and is widened to one pixel.
    if (s1 <= s0) s1 = s0 + 1;
    if (flip) {
      *a = from0 + fromN - static_cast<int>(s1);
      *b = from0 + fromN - static_cast<int>(s0);
    } else {
      *a = from0 + static_cast<int>(s0);
      *b = from0 + static_cast<int>(s1);
    }
  }
};

// Runs one destination row piece: source values in s (or null), the pattern,
// the operation(s), the mask.
void FinishRow(const Blit& b, int x, int y, int n, uint32_t* s) {
  const PixelBuffer& db = b.dst->pixels;
  // The caller must have reserved the scratch already. s may point into it, and reserving more
  // here could move that memory.
  Scratch& sc = ThreadScratch();
  bool direct32 = db.bitCount == 32;
  uint8_t rop = b.rop;
  // With a mask the pattern row is needed even when only the operation for 0 bits reads it.
  bool usesP = RopUsesPattern(rop) || (b.mask && RopUsesPattern(b.backRop));
  if (usesP) b.paint->Row(x, y, n, sc.p.data());
  if (!b.mask) {
    if (rop == 0xCC && direct32 && s) {
      std::memcpy(reinterpret_cast<uint32_t*>(db.Row(y)) + x, s, static_cast<size_t>(n) * 4);
      return;
    }
    uint32_t* d = direct32 ? reinterpret_cast<uint32_t*>(db.Row(y)) + x : sc.d.data();
    if (!direct32) FetchRaw(db, x, y, n, d);
    kRops[rop](d, s, sc.p.data(), n, Keep(db, rop));
    if (!direct32) StoreRaw(db, x, y, n, d);
    return;
  }
  // Masked: both operations on the destination, chosen per pixel.
  FetchRaw(db, x, y, n, sc.d.data());
  // Both operations start from the same old pixels, so the copy has to be made before the first
  // one changes d.
  std::memcpy(sc.t.data(), sc.d.data(), static_cast<size_t>(n) * 4);
  kRops[rop](sc.d.data(), s, sc.p.data(), n, Keep(db, rop));
  kRops[b.backRop](sc.t.data(), s, sc.p.data(), n, Keep(db, b.backRop));
  int my = b.maskOrigin.y + (y - b.to.top);
  for (int i = 0; i < n; ++i) {
    int mx = b.maskOrigin.x + (x + i - b.to.left);
    if (!(ReadRaw(*b.mask, mx, my) & 1)) sc.d[i] = sc.t[i];
  }
  StoreRaw(db, x, y, n, sc.d.data());
}

// Blits without stretching: the source rectangle has the destination's size.
RECT RunUnscaled(const Blit& b) {
  RECT changed{0, 0, 0, 0};
  const PixelBuffer& db = b.dst->pixels;
  // dx and dy lead from a destination pixel to its source pixel. The bounds below are turned round
  // into destination coordinates: an image 50 wide drawn from its column 0 to column 10 has dx =
  // -10 and exists for columns 10 to 59.
  int dx = b.from.left - b.to.left, dy = b.from.top - b.to.top;
  RECT target = b.to;
  if (b.src) {
    // Only where the source exists.
    RECT have{-dx, -dy, b.src->width - dx, b.src->height - dy};
    target = RectIntersection(target, have);
  }
  if (b.mask) {
    RECT have{b.to.left - b.maskOrigin.x, b.to.top - b.maskOrigin.y, b.to.left - b.maskOrigin.x + b.mask->width,
              b.to.top - b.maskOrigin.y + b.mask->height};
    target = RectIntersection(target, have);
  }
  if (RectEmpty(target)) return changed;
  std::vector<RECT> pieces;
  for (const RECT& c : b.dst->clip->rects()) {
    RECT r = RectIntersection(c, target);
    if (!RectEmpty(r)) pieces.push_back(r);
  }
  if (pieces.empty()) return changed;
  bool overlap = b.src && SameMemory(*b.src, db);
  std::unique_ptr<RawConverter> convert;
  if (b.src) convert = std::make_unique<RawConverter>(*b.src, db, b.fore, b.back, b.sourceBack);
  // Within one buffer, copy rows in the order that reads each source row
  // before it is overwritten; pieces likewise.
  bool upward = overlap && dy < 0;
  if (upward) std::reverse(pieces.begin(), pieces.end());
  Scratch& sc = ThreadScratch();
  sc.Reserve(db.width);
  for (const RECT& r : pieces) {
    int n = r.right - r.left;
    for (int k = 0; k < r.bottom - r.top; ++k) {
      int y = upward ? r.bottom - 1 - k : r.top + k;
      uint32_t* s = nullptr;
      if (b.src) {
        int sy = y + dy, sx = r.left + dx;
        // A 32-bit source of the same format can be read in place. Shared memory excludes this,
        // because memcpy and the row functions expect rows that do not overlap.
        bool direct = convert->identity() && b.src->bitCount == 32 && !overlap;
        if (direct) {
          s = reinterpret_cast<uint32_t*>(b.src->Row(sy)) + sx;
        } else {
          FetchRaw(*b.src, sx, sy, n, sc.s.data());
          convert->Row(sc.s.data(), sc.s.data(), n);
          s = sc.s.data();
        }
      }
      FinishRow(b, r.left, y, n, s);
    }
    changed = RectUnion(changed, r);
  }
  return changed;
}

RECT RunStretched(const Blit& b) {
  RECT changed{0, 0, 0, 0};
  const PixelBuffer& db = b.dst->pixels;
  Axis ax{b.to.left, b.to.right - b.to.left, b.from.left, b.from.right - b.from.left, b.flipX};
  Axis ay{b.to.top, b.to.bottom - b.to.top, b.from.top, b.from.bottom - b.from.top, b.flipY};
  // Empty lengths leave nothing to draw and would make Axis divide by zero.
  if (ax.toN <= 0 || ay.toN <= 0 || (b.src && (ax.fromN <= 0 || ay.fromN <= 0))) return changed;
  std::unique_ptr<RawConverter> convert;
  // The converter refers to *b.src and not to the copy below. That works because the copy has the
  // same format and differs only in where its rows lie.
  if (b.src) convert = std::make_unique<RawConverter>(*b.src, db, b.fore, b.back, b.sourceBack);
  // A stretch within one buffer reads from a copy.
  PixelBuffer source;
  std::vector<BYTE> copy;
  if (b.src) {
    source = *b.src;
    if (SameMemory(source, db)) {
      // Rows are copied in view order from the top, so the copy has a positive pitch even if the
      // bitmap is stored bottom-up.
      size_t stride = static_cast<size_t>(std::abs(source.pitch));
      copy.resize(stride * source.height);
      for (int y = 0; y < source.height; ++y) std::memcpy(copy.data() + stride * y, source.Row(y), stride);
      source.top = copy.data();
      source.pitch = static_cast<ptrdiff_t>(stride);
    }
  }
  // Combining matters only where several source pixels fall on one destination pixel, so at least
  // one axis must shrink. Otherwise Axis::Map picks a single source pixel.
  bool combine = b.src && (b.stretchMode == BLACKONWHITE || b.stretchMode == WHITEONBLACK || b.stretchMode == HALFTONE) &&
                 (ax.fromN > ax.toN || ay.fromN > ay.toN);
  Scratch& sc = ThreadScratch();
  sc.Reserve(std::max(db.width, source.width));
  std::vector<uint32_t> line(static_cast<size_t>(std::max(source.width, 1)));
  for (const RECT& c : b.dst->clip->rects()) {
    RECT r = RectIntersection(c, b.to);
    if (RectEmpty(r)) continue;
    int n = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* s = nullptr;
      if (b.src) {
        s = sc.s.data();
        // Positions count from the start of the whole rectangle and not of the clipped piece, so
        // clipping does not shift which source pixels are picked.
        int i0 = r.left - b.to.left;
        if (!combine) {
          int sy = ay.Map(y - b.to.top);
          // A destination row whose source row does not exist is left as it is.
          if (sy < 0 || sy >= source.height) continue;
          FetchRaw(source, 0, sy, source.width, line.data());
          if (ax.fromN == 1) {
            // One source column stretched across: one value for the row,
            // copied straight into a 32-bit row.
            const int sx = ax.from0;
            const uint32_t v = sx < 0 || sx >= source.width ? 0u : (*convert)(line[sx]);
            if (b.rop == 0xCC && !b.mask && db.bitCount == 32) {
              uint32_t* row = reinterpret_cast<uint32_t*>(db.Row(y)) + r.left;
              FillPixels(row, n, v);
              continue;
            }
            std::fill(s, s + n, v);
            FinishRow(b, r.left, y, n, s);
            continue;
          }
          // Pixels the source does not have read as 0.
          for (int i = 0; i < n; ++i) {
            int sx = ax.Map(i0 + i);
            s[i] = sx < 0 || sx >= source.width ? 0 : (*convert)(line[sx]);
          }
        } else {
          int y0, y1;
          ay.Span(y - b.to.top, &y0, &y1);
          y0 = std::max(y0, 0);
          y1 = std::min(y1, source.height);
          if (y1 <= y0) continue;
          for (int i = 0; i < n; ++i) {
            int x0, x1;
            ax.Span(i0 + i, &x0, &x1);
            x0 = std::max(x0, 0);
            x1 = std::min(x1, source.width);
            if (x1 <= x0) {
              s[i] = 0;
              continue;
            }
            if (b.stretchMode == HALFTONE) {
              unsigned long long r8 = 0, g8 = 0, b8 = 0, count = 0;
              for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                  uint32_t c2 = RawToXrgb(source, ReadRaw(source, sx, sy));
                  r8 += (c2 >> 16) & 0xFF;
                  g8 += (c2 >> 8) & 0xFF;
                  b8 += c2 & 0xFF;
                  ++count;
                }
              }
              // Adding half the count rounds to the nearest value: reds 10 and 11 give (21 + 1) /
              // 2 = 11. The sums are taken over colours because averaged colour-table indices
              // would mean nothing; the mean is then matched to the destination once.
              uint32_t avg = static_cast<uint32_t>(((r8 + count / 2) / count) << 16 | ((g8 + count / 2) / count) << 8 |
                                                   ((b8 + count / 2) / count));
              s[i] = XrgbToRaw(db, avg);
            } else {
              bool andScans = b.stretchMode == BLACKONWHITE;
              // Starts from the value that changes nothing: all ones for AND, zero for OR. On
              // 32-bit pixels one black among white pixels then gives black with AND, and one
              // white among black gives white with OR.
              uint32_t acc = andScans ? ~0u : 0u;
              for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                  uint32_t v = (*convert)(ReadRaw(source, sx, sy));
                  acc = andScans ? (acc & v) : (acc | v);
                }
              }
              s[i] = acc & db.RawMask();
            }
          }
        }
      }
      FinishRow(b, r.left, y, n, s);
    }
    changed = RectUnion(changed, r);
  }
  return changed;
}

RECT Run(const Blit& b) {
  if (!b.dst->drawable()) return RECT{0, 0, 0, 0};
  Scratch& sc = ThreadScratch();
  // Reserves for both widths before either runner takes pointers, since FinishRow reserves nothing
  // itself.
  sc.Reserve(std::max(b.dst->pixels.width, b.src ? b.src->width : 1));
  bool sameSize = !b.src || (b.to.right - b.to.left == b.from.right - b.from.left &&
                             b.to.bottom - b.to.top == b.from.bottom - b.from.top);
  if (sameSize && !b.flipX && !b.flipY) return RunUnscaled(b);
  return RunStretched(b);
}

// Two corners of a rectangle in device coordinates and which way it runs.
struct DeviceBox {
  RECT rect;
  bool negX, negY;
};

// A box given by a corner and extents; a negative extent runs from the
// corner's pixel backwards (x, x - 1, ...), as mirrored blits take it.
DeviceBox BoxToDevice(const DcState& s, int x, int y, int w, int h) {
  POINT a = s.ToDevice(x, y);
  POINT b = s.ToDevice(x + w, y + h);
  DeviceBox box{NormalizedRect(a.x, a.y, b.x, b.y), b.x < a.x, b.y < a.y};
  // At one unit a pixel, x = 10 and w = -3 normalise to [7, 10), but the pixels meant are 10, 9
  // and 8, so the box moves by one to [8, 11).
  if (box.negX) {
    ++box.rect.left;
    ++box.rect.right;
  }
  if (box.negY) {
    ++box.rect.top;
    ++box.rect.bottom;
  }
  return box;
}

RECT Offset(RECT r, POINT o) {
  r.left += o.x;
  r.right += o.x;
  r.top += o.y;
  r.bottom += o.y;
  return r;
}

void SetColors(Blit& b, DeviceContext& dst, DeviceContext* src) {
  const PaletteObject* palette = dst.state.palette.as<PaletteObject>();
  b.fore = ResolveColor(dst.state.textColor, palette);
  b.back = ResolveColor(dst.state.bkColor, palette);
  // Resolved through the source DC's own palette. A DIB has no source DC, and sourceBack then
  // keeps its white default.
  if (src) b.sourceBack = ResolveColor(src->state.bkColor, src->state.palette.as<PaletteObject>());
  b.stretchMode = dst.state.stretchMode;
}

BOOL DoBlit(HDC dc, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, DWORD rop,
            bool stretch, HBITMAP maskBitmap, int maskX, int maskY) {
  uint8_t fore = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // In 0xAACC0020 the operation for 1 bits is 0xCC and for 0 bits 0xAA, so the source is copied
  // where the mask is 1 and the rest stays. Without a mask both are made equal, so the tests below
  // can ask about both.
  uint8_t back = maskBitmap ? static_cast<uint8_t>((rop >> 24) & 0xFF) : fore;
  bool needSource = RopUsesSource(fore) || RopUsesSource(back);
  std::shared_ptr<BitmapObject> mask;
  if (maskBitmap) {
    mask = GetBitmap(maskBitmap);
    if (!mask) return FALSE;
    if (mask->bitCount != 1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  if (needSource && !source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The source DC is passed on only when an operation reads it; a handle given along with a pure
  // pattern operation is ignored.
  DrawScope scope(dc, needSource ? source : nullptr, needSource);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  if (!c.drawable()) return TRUE;
  Blit b;
  b.dst = &c;
  DeviceBox to = BoxToDevice(d.state, x, y, w, h);
  b.to = Offset(to.rect, c.origin);
  b.rop = fore;
  b.backRop = back;
  Paint paint;
  if (RopUsesPattern(fore) || RopUsesPattern(back)) {
    paint = BrushPaint(d, c, d.state.brush.as<BrushObject>());
    if (paint.none) paint = SolidPaint(c, 0);  // a null brush counts as black
  }
  b.paint = &paint;
  SetColors(b, d, needSource ? scope.source() : nullptr);
  if (needSource) {
    Canvas& sc = scope.sourceCanvas();
    if (!sc.pixels.valid()) return TRUE;
    // Without stretch the source takes the destination's extents, but through the source DC's own
    // mapping, so the pixel sizes can still differ and Run then stretches.
    DeviceBox from = BoxToDevice(scope.source()->state, sx, sy, stretch ? sw : w, stretch ? sh : h);
    b.src = &sc.pixels;
    b.from = Offset(from.rect, sc.origin);
    // Two mirrored boxes cancel out; only a difference in direction flips the picture.
    b.flipX = to.negX != from.negX;
    b.flipY = to.negY != from.negY;
  }
  // Declared outside the block below so that the lock and the pixel view last until Run has
  // finished.
  std::unique_lock<std::mutex> maskLock;
  PixelBuffer maskPixels;
  if (mask) {
    // The mask may be the bitmap selected into the source or destination,
    // whose lock this thread already holds.
    bool held = (scope.source() && scope.sourceCanvas().pixelMutex == &mask->mutex) || c.pixelMutex == &mask->mutex;
    if (!held) maskLock = std::unique_lock<std::mutex>(mask->mutex);
    maskPixels = mask->Pixels();
    b.mask = &maskPixels;
    POINT m = d.state.ToDevice(maskX, maskY);
    POINT z = d.state.ToDevice(0, 0);
    // Subtracting the mapped zero point keeps the scale of the DC's mapping but drops its offset,
    // since mask pixels count from the bitmap's own corner.
    b.maskOrigin = POINT{m.x - z.x, m.y - z.y};
    // Pixels the mask does not cover are refused as the platform does.
    if (b.maskOrigin.x < 0 || b.maskOrigin.y < 0 || b.maskOrigin.x + (b.to.right - b.to.left) > mask->width ||
        b.maskOrigin.y + (b.to.bottom - b.to.top) > mask->height) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  scope.Damage(Run(b));
  return TRUE;
}

}  // namespace

}  // namespace host::gdi

using namespace host::gdi;

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // This call has no source to offer, so a code that reads one is refused before DoBlit is
  // entered.
  if (RopUsesSource(code)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DoBlit(dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, false, nullptr, 0, 0);
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  return DoBlit(dc, x, y, width, height, source, sourceX, sourceY, 0, 0, rop, false, nullptr, 0, 0);
}

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop) {
  return DoBlit(dc, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop, true, nullptr, 0,
                0);
}

BOOL MaskBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, HBITMAP mask,
             int maskX, int maskY, DWORD rop) {
  if (!mask) rop &= 0x00FFFFFFu;
  return DoBlit(dc, x, y, width, height, source, sourceX, sourceY, 0, 0, rop, false, mask, maskX, maskY);
}

int SetStretchBltMode(HDC dc, int mode) {
  return SetStateMode(dc, &DcState::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE);
}

int GetStretchBltMode(HDC dc) { return GetStateMode(dc, &DcState::stretchMode); }

int SetROP2(HDC dc, int mode) { return SetStateMode(dc, &DcState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE); }

int GetROP2(HDC dc) { return GetStateMode(dc, &DcState::rop2); }

namespace {

// Reads a DIB given to a DC: DIB_PAL_COLORS tables index the DC's palette.
bool ReadDcDib(DeviceContext& d, const BITMAPINFO* info, UINT usage, const void* bits, DibView* view) {
  // Stays empty for DIB_RGB_COLORS and for a DC without a palette object.
  std::vector<uint32_t> palette;
  if (usage == DIB_PAL_COLORS)
    if (const PaletteObject* p = d.state.palette.as<PaletteObject>()) palette = p->Colors();
  return ReadDib(info, usage, &palette, bits, 0, view);
}

}  // namespace

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!info || !bits || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) || width > 0x7FFFFFFF ||
      height > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return 0;
  DeviceContext& d = scope.dc();
  DibView view;
  // Run-length coded images are refused because the rows are addressed below by a fixed stride,
  // which such data does not have.
  if (!ReadDcDib(d, info, usage, bits, &view) || view.compression == BI_RLE8 ||
      view.compression == BI_RLE4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lines == 0) return 0;
  // A view of the rows given: `lines` rows from `start` on.
  UINT available = static_cast<UINT>(std::min<long>(view.height, 0x7FFFFFFF));
  if (start >= available) return 0;
  lines = std::min(lines, available - start);
  // bits holds only the given band while the view describes the whole image, so row pointer, pitch
  // and height are set anew.
  PixelBuffer rows = view.pixels;
  rows.height = static_cast<int>(lines);
  size_t stride = static_cast<size_t>(std::abs(view.pixels.pitch));
  const BYTE* base = static_cast<const BYTE*>(bits);
  int top;  // the view row of the source rectangle's top
  if (view.topDown) {
    rows.top = const_cast<BYTE*>(base);
    rows.pitch = static_cast<ptrdiff_t>(stride);
    top = sourceY - static_cast<int>(start);
  } else {
    // Bottom-up data begins with the lowest row, so the band's top row is the last one in memory
    // and the pitch is negative.
    rows.top = const_cast<BYTE*>(base) + stride * (lines - 1);
    rows.pitch = -static_cast<ptrdiff_t>(stride);
    top = static_cast<int>(start) + static_cast<int>(lines) - sourceY - static_cast<int>(height);
  }
  Canvas& c = scope.canvas();
  if (!c.drawable()) return static_cast<int>(lines);
  Blit b;
  b.dst = &c;
  POINT a = d.state.ToDevice(x, y);
  // Only the corner goes through the DC's mapping. Width and height are taken as pixels on both
  // sides, so this copy is never stretched.
  b.to = Offset(RECT{a.x, a.y, a.x + static_cast<int>(width), a.y + static_cast<int>(height)}, c.origin);
  b.src = &rows;
  b.from = RECT{sourceX, top, sourceX + static_cast<int>(width), top + static_cast<int>(height)};
  Paint none;
  b.paint = &none;
  SetColors(b, d, nullptr);
  scope.Damage(Run(b));
  return static_cast<int>(lines);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  bool usesSource = RopUsesSource(code);
  if (usesSource && !bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return 0;
  DeviceContext& d = scope.dc();
  DibView view;
  if (!ReadDcDib(d, info, usage, usesSource ? bits : nullptr, &view)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Canvas& c = scope.canvas();
  // Counts source rows and not painted ones: at most the image's height, whatever the clip leaves
  // visible.
  int result = static_cast<int>(std::min<long>(std::abs(sourceHeight), view.height));
  if (!c.drawable()) return result;
  Blit b;
  b.dst = &c;
  DeviceBox to = BoxToDevice(d.state, x, y, width, height);
  b.to = Offset(to.rect, c.origin);
  b.rop = code;
  Paint paint;
  if (RopUsesPattern(code)) {
    paint = BrushPaint(d, c, d.state.brush.as<BrushObject>());
    if (paint.none) paint = SolidPaint(c, 0);
  }
  b.paint = &paint;
  SetColors(b, d, nullptr);
  if (usesSource) {
    // Source rectangle in rows of the image from its top.
    long sy0 = sourceY, sy1 = static_cast<long>(sourceY) + sourceHeight;
    RECT from = NormalizedRect(sourceX, static_cast<int>(sy0), sourceX + sourceWidth, static_cast<int>(sy1));
    bool negY = sourceHeight < 0;
    // In an image of 100 rows, sourceY 10 with sourceHeight 20 covers 10..30 from the bottom,
    // which becomes 70..90 from the top.
    if (!view.topDown) {
      // Bottom-up: y counts from the bottom row, upwards; the rectangle is
      // still drawn with its top row at the top.
      int top = static_cast<int>(view.height) - from.bottom;
      int bottom = static_cast<int>(view.height) - from.top;
      from.top = top;
      from.bottom = bottom;
    }
    b.src = &view.pixels;
    b.from = from;
    // A negative source extent mirrors just as a negative destination extent does, and the two
    // together cancel.
    b.flipX = to.negX != (sourceWidth < 0);
    b.flipY = to.negY != negY;
  }
  scope.Damage(Run(b));
  return result;
}

BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect) {
  std::shared_ptr<RegionObject> updateRegion;
  if (update) {
    // Looked up before drawing starts, so a bad handle fails the call with no pixel moved.
    updateRegion = GetRegion(update);
    if (!updateRegion) return FALSE;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  Region visible = d.VisibleDeviceRegion();
  RECT area = scroll ? d.state.RectToDevice(*scroll) : visible.Bounds();
  LONG ddx = d.state.WidthToDevice(dx) * (dx < 0 ? -1 : 1);
  LONG ddy = d.state.HeightToDevice(dy) * (dy < 0 ? -1 : 1);
  // The limit is where pixels may change: the scrolled area, cut by the caller's clip and by what
  // is visible.
  Region limit(area);
  if (clip) limit = Region::Combine(limit, Region(d.state.RectToDevice(*clip)), RGN_AND);
  limit = Region::Combine(limit, visible, RGN_AND);
  // The pixels that move: from the scrolled area (where it can be seen) to
  // where they land within the limit.
  Region source = Region::Combine(Region(area), visible, RGN_AND);
  Region moved = source;
  moved.Offset(ddx, ddy);
  moved = Region::Combine(moved, limit, RGN_AND);
  // What no moved pixel reaches needs repainting. In a fully visible area of 100 rows, dy = -10 at
  // one unit a pixel brings rows 10..99 to 0..89 and leaves 90..99 uncovered.
  Region uncovered = Region::Combine(limit, moved, RGN_DIFF);
  if (c.drawable() && !moved.empty()) {
    // Read every source pixel before any is written.
    RECT box = moved.Bounds();
    RECT from = Offset(Offset(box, POINT{-ddx, -ddy}), c.origin);
    int w = box.right - box.left, h = box.bottom - box.top;
    // The vector starts as zeros, so positions whose source lies outside the buffer, which the
    // loop skips, are written as 0.
    std::vector<uint32_t> copy(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      int sy = from.top + y;
      if (sy < 0 || sy >= c.pixels.height) continue;
      int x0 = std::max<int>(from.left, 0), x1 = std::min<int>(from.right, c.pixels.width);
      if (x1 > x0) FetchRaw(c.pixels, x0, sy, x1 - x0, copy.data() + static_cast<size_t>(y) * w + (x0 - from.left));
    }
    for (const RECT& r : moved.rects()) {
      RECT p = Offset(r, c.origin);
      for (int y = p.top; y < p.bottom; ++y) {
        // Takes off the canvas origin and the corner of the box to find the row in the copy. Raw
        // values return to the buffer they came from, so no conversion is needed.
        const uint32_t* row =
            copy.data() + static_cast<size_t>(y - c.origin.y - box.top) * w + (r.left - box.left);
        StoreRaw(c.pixels, p.left, y, p.right - p.left, row);
      }
      scope.Damage(p);
    }
  }
  // Both results are given in device coordinates, without the canvas origin.
  if (updateRegion) updateRegion->Set(uncovered);
  if (updateRect) *updateRect = uncovered.Bounds();
  return TRUE;
}
