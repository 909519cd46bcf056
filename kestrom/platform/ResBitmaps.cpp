/*
 * Loads bitmap resources in a variant suited to the display depth, keeps loaded records in a
 * linked cache, and paints them as a tiled pattern or a single copy, with or without a mask. The
 * drawing functions all end in the record form of DrawResBitmapMasked, which calls LoadResBitmap
 * before it paints, so a record whose pixels were dropped or whose depth is out of date is
 * reloaded at its next draw. Draws by number go through one shared temporary record that stays out
 * of the cache. The draw modes, the cache head and the temporary records are file-wide state with
 * no locking.
 */
#include "kestrom/platform/ResBitmaps.h"

#include <algorithm>
#include <cstring>

#include "host/base/Errors.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/Resources.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

// The link of the last cached record points here, so that a record that is
// not in the cache (null link) can be told from the last one.
ResBitmap gEnd;
ResBitmap* gCache = &gEnd;
BitmapDrawModes gModes;
bool gNoMaskBlt = false;

// The current window's own depth wins over the screen's, so making a window of another depth
// current causes records to be reloaded.
int DisplayDepth() {
  if (WindowRec* w = CurrentWindow(); w && w->colorDepth > 0) return w->colorDepth;
  return Screen().colorDepth;
}

// When release is set, the caller must give the DC back with ReleaseDC; the port's DC must be left
// alone.
HDC PortOrScreenDC(bool* release) {
  *release = false;
  if (Port().dc) return Port().dc;
  *release = true;
  return GetDC(nullptr);
}

// Walks the links themselves, so the head needs no special case. Clearing next marks the record as
// uncached, which lets LoadResBitmap link it again; a record that is not found is left unchanged.
void Unlink(ResBitmap* record) {
  for (ResBitmap** p = &gCache; *p != &gEnd; p = &(*p)->next)
    if (*p == record) {
      *p = record->next;
      record->next = nullptr;
      return;
    }
}

// The records of numbered draws, never cached.
ResBitmap gTemporary, gTemporaryMask;

// True when a plain fill replaces the bitmap. The force mode overrides both the depth test and
// noBitmaps.
bool Shallow() {
  if (gModes.force) return false;
  return DisplayDepth() <= 7 || (gModes.noBitmaps && !gModes.bitmapsAllowed);
}

}  // namespace

BitmapDrawModes& BitmapModes() { return gModes; }
bool& MaskBltUnavailable() { return gNoMaskBlt; }

ResBitmap* FirstCachedBitmap() { return gCache == &gEnd ? nullptr : gCache; }
// Hides the end marker from callers: the last record and an uncached one both give null.
ResBitmap* NextCachedBitmap(ResBitmap* record) {
  return record && record->next && record->next != &gEnd ? record->next : nullptr;
}

HBITMAP LoadDIBResource(HINSTANCE instance, int number, HDC dc) {
  HRSRC found = FindResource(instance, MAKEINTRESOURCE(number), RT_BITMAP);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  const DWORD size = SizeofResource(instance, found);
  HBITMAP bitmap = nullptr;
  if (bytes && size >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof header);
    // The colour table holds biClrUsed entries when that is set, else all
    // the entries the bit count allows.
    size_t colors = 0;
    // The pixels follow header and colour table. With a 40-byte header, 8 bits and biClrUsed 0
    // they start at 40 + 256 * 4 = 1064; with biClrUsed 16, at 40 + 16 * 4 = 104.
    if (header.biBitCount <= 8) colors = header.biClrUsed ? header.biClrUsed : (size_t{1} << header.biBitCount);
    const size_t offset = header.biSize + colors * 4;
    if (header.biSize >= sizeof(BITMAPINFOHEADER) && offset <= size)
      bitmap = CreateDIBitmap(dc, &header, CBM_INIT, bytes + offset, reinterpret_cast<const BITMAPINFO*>(bytes),
                              DIB_RGB_COLORS);
  }
  FreeResource(loaded);
  return bitmap;
}

// Does nothing when the bitmap is present and was loaded for the current depth. On failure the
// bitmap stays null, which callers must test.
void LoadResBitmap(ResBitmap* record) {
  if (!record) return;
  const int depth = DisplayDepth();
  if (depth != record->depth || record->marker1 != 1 || record->marker2 != 3) {
    record->marker1 = 1;
    record->marker2 = 3;
    record->depth = static_cast<int16_t>(depth);
    DeleteResBitmap(record);
  } else if (record->bitmap) {
    return;
  }
  // The alternative chooses the resource, while GetResBitmap looks records up by number.
  const int number = record->alternative ? record->alternative : record->number;
  if (!number) return;
  bool release;
  HDC dc = PortOrScreenDC(&release);
  // Each depth range tries its preferred variant first and falls back to the other, so a resource
  // that exists in one variant still loads.
  const int first = depth < 9 ? number : number + kDeepVariantOffset;
  const int second = depth < 9 ? number + kDeepVariantOffset : number;
  record->bitmap = LoadDIBResource(TheApp().instance, first, dc);
  if (!record->bitmap) record->bitmap = LoadDIBResource(TheApp().instance, second, dc);
  if (record->bitmap) {
    // A null next means not yet cached, so a reload after a depth change does not link the record
    // twice.
    if (!record->next && record != &gTemporary && record != &gTemporaryMask) {
      record->next = gCache;
      gCache = record;
    }
    BITMAP bm{};
    GetObject(record->bitmap, sizeof bm, &bm);
    POINT size{bm.bmWidth, bm.bmHeight};
    // Width and height are kept in the DC's logical units, the units in which the drawing code
    // tiles.
    DPtoLP(dc, &size, 1);
    record->width = static_cast<int16_t>(size.x);
    record->height = static_cast<int16_t>(size.y);
  }
  if (release) ReleaseDC(nullptr, dc);
}

// The cache keeps the returned record, and asking again for the same number gives the same
// pointer. A record that cannot be loaded is disposed of, even if it was cached before.
ResBitmap* GetResBitmap(int number) {
  ResBitmap* record = nullptr;
  for (ResBitmap* r = gCache; r != &gEnd; r = r->next)
    if (r->number == number) {
      record = r;
      break;
    }
  if (!record) {
    record = new ResBitmap;
    record->allocated = true;
    record->number = static_cast<int16_t>(number);
    record->alternative = static_cast<int16_t>(number);
  }
  LoadResBitmap(record);
  if (!record->bitmap) {
    DisposeResBitmap(record);
    return nullptr;
  }
  return record;
}

// Returns 1 after drawing from the bitmap. 0 can also mean that the area was filled plainly, not
// that nothing was painted.
int DrawResBitmapMasked(ResBitmap* record, ResBitmap* mask, int x, int y, int width, int height, int sourceX,
                        int sourceY) {
  if (Shallow()) {
    FillBox(x, y, width, height, kShallowFillStyle);
    return 0;
  }
  HDC dc = Port().dc;
  if (!record || !dc) return 0;
  LoadResBitmap(record);
  if (mask) {
    LoadResBitmap(mask);
    // A mask that fails to load is dropped and the bitmap is drawn unmasked.
    if (!mask->bitmap) mask = nullptr;
  }
  if (!record->bitmap) return 0;
  const int single = gModes.singleCopy;
  // At least 1, because these sizes are divisors in mod and the steps of the tile loops.
  const int bw = std::max<int>(1, record->width), bh = std::max<int>(1, record->height);
  // A negative size means the bitmap's own: what remains past the source point for a single copy,
  // one whole tile otherwise.
  if (width < 0) width = single ? bw - sourceX : bw;
  if (height < 0) height = single ? bh - sourceY : bh;

  HDC source = CreateCompatibleDC(dc);
  HDC maskDC = mask ? CreateCompatibleDC(dc) : nullptr;
  SetMapMode(source, GetMapMode(dc));
  HGDIOBJ oldSource = SelectObject(source, record->bitmap);
  HGDIOBJ oldMask = nullptr;
  if (maskDC) {
    SetMapMode(maskDC, GetMapMode(dc));
    oldMask = SelectObject(maskDC, mask->bitmap);
  }
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, x, y, x + width, y + height);
  RECT clip{x, y, x + width, y + height};
  // This rectangle just limits which tiles are visited; the DC's clip region trims those that
  // overlap the edge.
  IntersectRect(&clip, &clip, &Port().clip);

  auto tile = [&](int tx, int ty, int sx, int sy, int w, int h) {
    if (maskDC) {
      if (!gNoMaskBlt) {
        SetLastError(0);
        if (MaskBlt(dc, tx, ty, w, h, source, sx, sy, mask->bitmap, sx, sy, 0xCCEE0086)) return;
        // Without MaskBlt the two steps serve for the rest of the run; a mask
        // it refuses (one loaded in colour) takes them for this draw.
        if (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) gNoMaskBlt = true;
      }
      // White mask areas keep the destination and black ones clear it; the source is then ORed in,
      // so it must be black wherever the mask is white.
      BitBlt(dc, tx, ty, w, h, maskDC, sx, sy, SRCAND);
      BitBlt(dc, tx, ty, w, h, source, sx, sy, SRCPAINT);
      return;
    }
    BitBlt(dc, tx, ty, w, h, source, sx, sy, PortBlitRop());
  };

  if (single) {
    tile(x, y, sourceX, sourceY, width, height);
  } else if (clip.right > clip.left && clip.bottom > clip.top) {
    // The grid starts at the port origin less the source point, so that
    // neighbouring rectangles continue one pattern.
    auto mod = [](int a, int m) { return ((a % m) + m) % m; };
    // The % operator keeps the sign of a negative operand, hence mod. With bw 32, sourceX 5 and
    // clip.left 100, gx is 27 and left is 100 - mod(73, 32) = 91, the last grid line at or before
    // the clip edge.
    const int gx = mod(-sourceX, bw), gy = mod(-sourceY, bh);
    const int left = clip.left - mod(clip.left - gx, bw);
    const int top = clip.top - mod(clip.top - gy, bh);
    for (int ty = top; ty < clip.bottom; ty += bh)
      for (int tx = left; tx < clip.right; tx += bw) tile(tx, ty, 0, 0, bw, bh);
  }

  RestoreDC(dc, saved);
  SelectObject(source, oldSource);
  DeleteDC(source);
  if (maskDC) {
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
  }
  // This must follow the SelectObject calls above, since a bitmap still selected into a DC cannot
  // be deleted. With singleCopy 1 a cached record loses its pixels but stays linked, and its next
  // use reloads it.
  if (record == &gTemporary || single == 1) DeleteResBitmap(record);
  if (mask == &gTemporaryMask) DeleteResBitmap(mask);
  return 1;
}

int DrawResBitmapMasked(int number, ResBitmap* mask, int x, int y, int width, int height, int sourceX, int sourceY) {
  if (Shallow()) {
    FillBox(x, y, width, height, kShallowFillStyle);
    return 0;
  }
  gTemporary = ResBitmap{};
  gTemporary.number = static_cast<int16_t>(number);
  return DrawResBitmapMasked(&gTemporary, mask, x, y, width, height, sourceX, sourceY);
}

int DrawResBitmap(int number, int x, int y, int width, int height, int sourceX, int sourceY) {
  return DrawResBitmapMasked(number, nullptr, x, y, width, height, sourceX, sourceY);
}

int DrawResBitmap(ResBitmap* record, int x, int y, int width, int height, int sourceX, int sourceY) {
  return DrawResBitmapMasked(record, nullptr, x, y, width, height, sourceX, sourceY);
}

void DeleteResBitmap(ResBitmap* record) {
  if (!record || !record->bitmap) return;
  DeleteObject(record->bitmap);
  record->bitmap = nullptr;
}

// Unlinks before freeing so that the cache never points at a deleted record. Records not allocated
// by GetResBitmap are left to their owner and can be loaded again.
void DisposeResBitmap(ResBitmap* record) {
  if (!record) return;
  Unlink(record);
  DeleteResBitmap(record);
  if (record->allocated) delete record;
}

// Ends because each pass unlinks the head.
void DisposeAllResBitmaps() {
  while (gCache != &gEnd) DisposeResBitmap(gCache);
}
