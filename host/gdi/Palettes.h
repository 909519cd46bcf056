// Logical palettes on a true-colour display. A palette holds colours that a
// DC uses for PALETTEINDEX colours and DIB_PAL_COLORS colour tables; the
// screen has no hardware palette (RASTERCAPS has no RC_PALETTE), so realizing
// a palette maps its entries without changing any other window's colours.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/GdiObjects.h"

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

namespace host::gdi {

struct PaletteObject : GdiObject {
  DWORD ObjectType() const override { return OBJ_PAL; }
  // GetObject of a palette gives its number of entries (a WORD).
  int Describe(int size, void* buffer) const override;

  // The colours as xrgb values.
  std::vector<uint32_t> Colors() const;

  mutable std::mutex mutex;
  std::vector<PALETTEENTRY> entries;
};

// The 20 colours of the default palette.
std::shared_ptr<PaletteObject> MakeDefaultPalette();

// A COLORREF as the colour it stands for in a DC with the palette given (may
// be null): PALETTEINDEX values take the palette's entry (entry 0 when out of
// range), PALETTERGB values their RGB part. Returns 0x00RRGGBB.
uint32_t ResolveColor(COLORREF color, const PaletteObject* palette);

}  // namespace host::gdi

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE CreateHalftonePalette(HDC dc);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The number of entries of the DC's palette mapped, GDI_ERROR on failure.
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL ResizePalette(HPALETTE palette, UINT count);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
// The colour a DC actually draws for `color`.
COLORREF GetNearestColor(HDC dc, COLORREF color);
// The screen has no system palette: 0 entries.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);
BOOL UnrealizeObject(HGDIOBJ object);
BOOL UpdateColors(HDC dc);
