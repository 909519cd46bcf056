/*
 * Keeps logical palettes as lists of PALETTEENTRY behind GDI handles and turns COLORREF values
 * into the xrgb colours that get drawn. Creation builds a PaletteObject privately and publishes it
 * with AddGdiObject; later calls find it again through GetPalette and work on its entries under
 * the palette's own mutex. SelectPalette stores the palette in the DC's state, where
 * RealizePalette and GetNearestColor pick it up. Where both locks are needed, the DC's mutex is
 * taken before the palette's, and new code has to keep that order to avoid deadlock.
 */
#include "host/gdi/Palettes.h"

#include <algorithm>
#include <cstring>

#include "host/base/Errors.h"
#include "host/gdi/DeviceContext.h"

namespace host::gdi {

int PaletteObject::Describe(int size, void* buffer) const {
  if (!buffer) return sizeof(WORD);
  // A buffer too small for the WORD gets nothing, not a partial count.
  if (size < static_cast<int>(sizeof(WORD))) return 0;
  std::lock_guard<std::mutex> lock(mutex);
  WORD count = static_cast<WORD>(entries.size());
  std::memcpy(buffer, &count, sizeof count);
  return sizeof count;
}

// Returns a snapshot made under the lock, so callers can search it without holding the mutex.
// peFlags is dropped: an entry of 0x12, 0x34, 0x56 becomes 0x123456.
std::vector<uint32_t> PaletteObject::Colors() const {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<uint32_t> colors(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    colors[i] = static_cast<uint32_t>(entries[i].peRed) << 16 | static_cast<uint32_t>(entries[i].peGreen) << 8 |
                entries[i].peBlue;
  return colors;
}

std::shared_ptr<PaletteObject> MakeDefaultPalette() {
  static const BYTE kColors[20][3] = {
      {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00}, {0x00, 0x00, 0x80},
      {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0},
      {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00},
      {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
  auto p = std::make_shared<PaletteObject>();
  for (const auto& c : kColors) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  return p;
}

// Takes the palette's mutex itself, and std::mutex is not recursive, so the caller must not hold
// it already.
uint32_t ResolveColor(COLORREF color, const PaletteObject* palette) {
  if ((color >> 24) == 0x01) {
    WORD index = LOWORD(color);
    if (palette) {
      std::lock_guard<std::mutex> lock(palette->mutex);
      if (!palette->entries.empty()) {
        // With 20 entries, PALETTEINDEX(19) reads the last one and PALETTEINDEX(20) falls back to
        // entry 0. The reference points into the vector, so the colour is computed before the lock
        // is released.
        const PALETTEENTRY& e = index < palette->entries.size() ? palette->entries[index] : palette->entries[0];
        return static_cast<uint32_t>(e.peRed) << 16 | static_cast<uint32_t>(e.peGreen) << 8 | e.peBlue;
      }
    }
    // A palette index with no palette, or with an empty one, resolves to black.
    return 0;
  }
  return ColorToXrgb(color & 0x00FFFFFFu);
}

namespace {

std::shared_ptr<PaletteObject> GetPalette(HPALETTE palette) {
  return GetGdiObjectAs<PaletteObject>(palette, OBJ_PAL);
}

}  // namespace

}  // namespace host::gdi

using namespace host::gdi;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PaletteObject>();
  // palPalEntry is declared with one element but is the head of a longer array, so the caller must
  // supply palNumEntries entries behind the header. No lock is needed because no handle to the
  // object exists yet.
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(AddGdiObject(std::move(p)));
}

// Gives 236 entries: the 20 default colours, then a 6 x 6 x 6 cube in steps of 51 with blue
// changing fastest. Cube colour (r, g, b) sits at 20 + 36r + 6g + b, so pure red (5, 0, 0) is
// entry 200. A null DC is accepted, a bad one is not.
HPALETTE CreateHalftonePalette(HDC dc) {
  if (dc && !GetDeviceContext(dc)) return nullptr;
  auto p = std::make_shared<PaletteObject>();
  std::shared_ptr<PaletteObject> base = MakeDefaultPalette();
  p->entries = base->entries;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p->entries.push_back(PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0});
  return static_cast<HPALETTE>(AddGdiObject(std::move(p)));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return nullptr;
  std::shared_ptr<PaletteObject> p = GetPalette(palette);
  if (!p) return nullptr;
  Selection selection(palette, p);
  std::lock_guard<std::mutex> lock(record->mutex);
  // The old handle has to be read before the assignment below replaces it, since it is the return
  // value.
  HPALETTE previous = static_cast<HPALETTE>(record->state.palette.handle());
  record->state.palette = selection;
  return previous;
}

UINT RealizePalette(HDC dc) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return GDI_ERROR;
  std::lock_guard<std::mutex> lock(record->mutex);
  const PaletteObject* p = record->state.palette.as<PaletteObject>();
  // Stock palettes count as having nothing to map.
  if (!p || p->stock) return 0;
  std::lock_guard<std::mutex> entries(p->mutex);
  return static_cast<UINT>(p->entries.size());
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  std::shared_ptr<PaletteObject> p = GetPalette(palette);
  if (!p) return 0;
  std::lock_guard<std::mutex> lock(p->mutex);
  // Without a buffer the result is the palette's full size, whatever start and count say.
  if (!entries) return static_cast<UINT>(p->entries.size());
  UINT n = 0;
  // Clips at the end of the palette: 20 entries, start 18 and count 5 copy two. A start past the
  // end copies none.
  for (UINT i = start; i < p->entries.size() && n < count; ++i) entries[n++] = p->entries[i];
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  std::shared_ptr<PaletteObject> p = GetPalette(palette);
  if (!p || !entries) return 0;
  if (p->stock) return 0;
  std::lock_guard<std::mutex> lock(p->mutex);
  UINT n = 0;
  // Overwrites existing entries and never grows the palette; ResizePalette does that.
  for (UINT i = start; i < p->entries.size() && n < count; ++i) p->entries[i] = entries[n++];
  return n;
}

// The source index advances for skipped entries too, so entries[n] stays paired with palette slot
// start + n. A replacement brings its own peFlags, so a slot stays animatable only if the new
// entry also has PC_RESERVED.
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  std::shared_ptr<PaletteObject> p = GetPalette(palette);
  if (!p || !entries) return FALSE;
  std::lock_guard<std::mutex> lock(p->mutex);
  // Only entries marked PC_RESERVED change.
  for (UINT i = start, n = 0; i < p->entries.size() && n < count; ++i, ++n)
    if (p->entries[i].peFlags & PC_RESERVED) p->entries[i] = entries[n];
  return TRUE;
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
  std::shared_ptr<PaletteObject> p = GetPalette(palette);
  if (!p || p->stock || count == 0 || count > 1024) {
    if (p) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(p->mutex);
  // Shrinking drops entries from the end; growing appends black ones with no flags.
  p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
  return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  std::shared_ptr<PaletteObject> p = GetPalette(palette);
  if (!p) return CLR_INVALID;
  // Searching a copy keeps the palette unlocked during the scan. Equal distances give the lowest
  // index.
  std::vector<uint32_t> colors = p->Colors();
  if (colors.empty()) return CLR_INVALID;
  return static_cast<UINT>(NearestIndex(colors.data(), static_cast<int>(colors.size()), ColorToXrgb(color & 0xFFFFFF)));
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return CLR_INVALID;
  std::lock_guard<std::mutex> lock(record->mutex);
  uint32_t xrgb = ResolveColor(color, record->state.palette.as<PaletteObject>());
  Canvas c;
  record->GetCanvas(&c);
  if (c.pixels.valid()) {
    std::lock_guard<std::mutex> pixels(*c.pixelMutex);
    // A round trip through the surface's pixel format shows what survives storage. On a 5-5-5
    // surface a red of 135 is stored as 16 and comes back as 132. With no valid surface the
    // resolved colour is returned unrounded.
    xrgb = RawToXrgb(c.pixels, XrgbToRaw(c.pixels, xrgb));
  }
  return XrgbToColor(xrgb);
}

UINT GetSystemPaletteEntries(HDC dc, UINT, UINT, LPPALETTEENTRY) {
  if (!GetDeviceContext(dc)) return 0;
  return 0;
}

// Realizing leaves no state behind in a palette, so there is nothing to reset and the result just
// tells whether the handle resolves.
BOOL UnrealizeObject(HGDIOBJ object) { return GetGdiObject(object) ? TRUE : FALSE; }

BOOL UpdateColors(HDC dc) { return GetDeviceContext(dc) ? TRUE : FALSE; }
