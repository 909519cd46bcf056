// Skin bitmap files, lists, drawing and the drawing primitives.
#include "trelvo/skin/SkinBitmaps.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "host/user/MessageBox.h"
#include "host/user/Window.h"
#include "trelvo/skin/SkinFiles.h"

// Positions and sizes in skin units are multiplied by these factors on their way to the device,
// unless SKIN_DRAW_UNSCALED is passed. Bitmaps of kind 3 are made at the zoomed size, so a change
// of zoom makes CacheFor replace them. DrawSkinBitmapColumns and DrawSkinBitmapStretched change
// the factors during a call and put them back before returning.
double g_SkinZoomX = 1.0, g_SkinZoomY = 1.0;
// When set before loading, LoadDibFile makes no device bitmap and CopyPart draws from the DIB
// rows.
bool g_SkinNoDeviceBitmaps = false;
SkinFont g_SkinFonts[10] = {};
int g_SkinFontZoom = 0;

namespace {

// DIB rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4
// gives 32 bytes, not 30.
int Stride(int width, int bits) { return (width * bits + 31) / 32 * 4; }

const BITMAPINFOHEADER* Header(const SkinBitmap* b) {
  return b->dib.size() >= sizeof(BITMAPINFOHEADER) ? reinterpret_cast<const BITMAPINFOHEADER*>(b->dib.data())
                                                   : nullptr;
}

// A biClrUsed of 0 stands for the full table of the depth, and 24-bit images have no table. The
// result fixes where the pixels begin, so it must agree with the layout LoadDibFile writes.
size_t ColourCount(const BITMAPINFOHEADER& h) {
  if (h.biClrUsed) return h.biClrUsed;
  return h.biBitCount == 1 ? 2 : h.biBitCount == 4 ? 16 : h.biBitCount == 8 ? 256 : 0;
}

// The pixel rows of a loaded DIB (null without them).
const uint8_t* Pixels(const SkinBitmap* b) {
  const BITMAPINFOHEADER* h = Header(b);
  if (!h) return nullptr;
  const size_t offset = sizeof(BITMAPINFOHEADER) + ColourCount(*h) * sizeof(RGBQUAD);
  const size_t size = static_cast<size_t>(Stride(h->biWidth, h->biBitCount)) * static_cast<size_t>(std::abs(h->biHeight));
  // The block must reach to the last row. A bitmap holding only header and colours gets null here,
  // which the drawing functions take as nothing to draw.
  return b->dib.size() >= offset + size && size > 0 ? b->dib.data() + offset : nullptr;
}

void Report(const std::string& text) { MessageBox(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION); }

bool Readable(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Copies rows of a 24-bit bottom-up DIB part to the DC without scaling.
void BlitRows(HDC dc, int x, int y, const BITMAPINFOHEADER* h, const uint8_t* pixels, int left, int top, int w,
              int hgt) {
  BITMAPINFO info{};
  info.bmiHeader = *h;
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // SetDIBitsToDevice counts the source y from the bottom of a bottom-up DIB.
  const int height = std::abs(h->biHeight);
  // In a bottom-up image of 100 rows, a part 20 rows high at top 10 starts at 100 - 30 = 70 rows
  // from the bottom.
  const int sourceY = h->biHeight > 0 ? height - (top + hgt) : top;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(hgt), left, sourceY, 0,
                    static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
}

// Row `row` (0 the top row) of a 24-bit DIB.
const uint8_t* Row(const BITMAPINFOHEADER* h, const uint8_t* pixels, int row) {
  const int height = std::abs(h->biHeight);
  const int stride = Stride(h->biWidth, 24);
  // A positive height means the bottom row is stored first, so row 0 of 50 is found at index 49.
  return pixels + static_cast<size_t>(h->biHeight > 0 ? height - 1 - row : row) * stride;
}

// Sets every pixel of the part that is not the transparent colour, the
// part's top row at y.
void DrawTransparent(const SkinBitmap* b, HDC dc, int x, int y, int left, int top, int w, int hgt) {
  const BITMAPINFOHEADER* h = Header(b);
  const uint8_t* pixels = Pixels(b);
  if (!h || !pixels) return;
  for (int r = 0; r < hgt; ++r) {
    const uint8_t* p = Row(h, pixels, top + r) + left * 3;
    for (int c = 0; c < w; ++c, p += 3) {
      // DIB pixels are stored blue, green, red, while RGB takes red first.
      const COLORREF colour = RGB(p[2], p[1], p[0]);
      if (colour != b->transparentColor) SetPixelV(dc, x + c, y + r, colour);
    }
  }
}

// Resamples the part into a buffer of (dw, dh) and copies it to (x, y).
void DrawScaled(const SkinBitmap* b, HDC dc, int x, int y, int left, int top, int w, int hgt, int dw, int dh,
                DWORD rop) {
  const BITMAPINFOHEADER* h = Header(b);
  const uint8_t* pixels = Pixels(b);
  if (!h || !pixels || dw <= 0 || dh <= 0 || w <= 0 || hgt <= 0) return;
  if (h->biBitCount != 24) {
    BITMAPINFO info{};
    info.bmiHeader = *h;
    const int height = std::abs(h->biHeight);
    StretchDIBits(dc, x, y, dw, dh, left, h->biHeight > 0 ? height - (top + hgt) : top, w, hgt, pixels, &info,
                  DIB_RGB_COLORS, rop);
    return;
  }
  // A top-down view of the part as the resampler's source.
  BITMAPINFOHEADER part{};
  std::vector<uint8_t> partPixels;
  // The part is copied out before scaling so that the interpolation at its edges cannot mix in
  // neighbouring pixels of the bitmap, which often belong to another picture on the same sheet.
  InitDib24Header(&part, w, hgt, &partPixels);
  const int partStride = Stride(w, 24);
  // The header was made with a positive height, so the part is stored bottom row first and its top
  // row goes to the end of the buffer.
  for (int r = 0; r < hgt; ++r)
    std::memcpy(&partPixels[static_cast<size_t>(hgt - 1 - r) * partStride], Row(h, pixels, top + r) + left * 3,
                static_cast<size_t>(w) * 3);
  BITMAPINFOHEADER out{};
  std::vector<uint8_t> outPixels;
  InitDib24Header(&out, dw, dh, &outPixels);
  ScaleDib24(&part, partPixels.data(), &out, outPixels.data(), 0, 0, dw, dh, 0);
  BITMAPINFO info{};
  info.bmiHeader = out;
  // SetDIBitsToDevice can only copy, so any other raster operation goes through StretchDIBits,
  // even though the size already matches.
  if (rop == SRCCOPY) SetDIBitsToDevice(dc, x, y, dw, dh, 0, 0, 0, dh, outPixels.data(), &info, DIB_RGB_COLORS);
  else StretchDIBits(dc, x, y, dw, dh, 0, 0, dw, dh, outPixels.data(), &info, DIB_RGB_COLORS, rop);
}

// Leaving out pixels works on 24-bit images and only with both zooms above 0.99. In other cases
// the caller draws the whole rectangle, transparent colour included.
bool Transparent(const SkinBitmap* b, int flags) {
  const BITMAPINFOHEADER* h = Header(b);
  return (b->kind == 2 || (flags & SKIN_DRAW_TRANSPARENT)) && g_SkinZoomX > 0.99 && g_SkinZoomY > 0.99 && h &&
         h->biBitCount == 24;
}

SkinBitmapList gGlobal;

// Copies a part of an opaque bitmap unscaled: from its device bitmap when
// it has one (the same pixels, kept in the display's format), else from the
// DIB rows.
void CopyPart(const SkinBitmap* b, HDC dc, int x, int y, int left, int top, int w, int h) {
  if (b->deviceBitmap && b->kind != 4) {
    // The memory DC is created at the first call and shared by all later ones, so two copies must
    // not run at the same time.
    static HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, b->deviceBitmap);
    BitBlt(dc, x, y, w, h, mem, left, top, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, and this DC lives on, so the old
    // object has to go back in.
    SelectObject(mem, old);
    return;
  }
  BlitRows(dc, x, y, Header(b), Pixels(b), left, top, w, h);
}

}  // namespace

// Only resets the links and frees nothing, so use it on a new list or after FreeSkinBitmapList.
void InitSkinBitmapList(SkinBitmapList* list, const char* folders) {
  if (!list) return;
  list->first = list->last = nullptr;
  list->count = 0;
  std::snprintf(list->folders, sizeof list->folders, "%s", folders ? folders : "");
}

// Names are compared without regard to case. A name already in the list returns the existing
// entry, which keeps its first id even when another one is passed. Null means the file was found
// in none of the folders.
SkinBitmap* LoadSkinBitmap(SkinBitmapList* list, const char* fileName, int id) {
  if (!list || !fileName || !*fileName) return nullptr;
  for (SkinBitmap* b = list->first; b; b = b->next)
    if (strcasecmp(b->fileName, fileName) == 0) return b;
  std::string found;
  const std::string folders = list->folders;
  size_t start = 0;
  // Folders are separated by semicolons and tried in order until one has the file: with "a;b/" and
  // x.bmp, a/x.bmp comes before b/x.bmp. Empty entries are skipped.
  while (start <= folders.size() && found.empty()) {
    size_t end = folders.find(';', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    if (folder.back() != '\\' && folder.back() != '/') folder += '/';
    if (Readable(folder + fileName)) found = folder + fileName;
  }
  if (found.empty()) return nullptr;
  SkinBitmap* b = new SkinBitmap;
  b->id = id;
  std::snprintf(b->fileName, sizeof b->fileName, "%s", fileName);
  b->prev = list->last;
  if (list->last) list->last->next = b;
  else list->first = b;
  list->last = b;
  ++list->count;
  // The entry is already linked and stays in the list if loading fails. Its kind is then 0, so it
  // draws nothing, and later calls with the same name return it without reading the file again.
  LoadDibFile(b, found.c_str());
  return b;
}

SkinBitmap* FindSkinBitmapById(SkinBitmapList* list, int id) {
  if (!list) return nullptr;
  for (SkinBitmap* b = list->first; b; b = b->next)
    if (b->id == id) return b;
  return nullptr;
}

SkinBitmapList* GlobalSkinBitmaps() {
  // The folder is fetched at first use, and again on later calls for as long as the list has none.
  if (!gGlobal.folders[0]) std::snprintf(gGlobal.folders, sizeof gGlobal.folders, "%s", GetBitmapFolder());
  return &gGlobal;
}

SkinBitmap* LoadGlobalSkinBitmap(const char* fileName, int id) { return LoadSkinBitmap(GlobalSkinBitmaps(), fileName, id); }
SkinBitmap* FindSkinBitmap(int id) { return FindSkinBitmapById(GlobalSkinBitmaps(), id); }

// The sizes are written even for an unknown id, as 0, so callers can lay things out without
// testing for the bitmap.
void DrawGlobalSkinBitmap(int id, HDC dc, int x, int y, int* width, int* height) {
  SkinBitmap* b = FindSkinBitmap(id);
  if (width) *width = b ? b->width : 0;
  if (height) *height = b ? b->height : 0;
  if (b) DrawSkinBitmap(b, dc, x, y, nullptr, SKIN_DRAW_UNSCALED);
}

// The bitmap must belong to the given list, since it is deleted at the end in any case and only
// this list is unlinked from it. Pointers to it are invalid afterwards.
void FreeSkinBitmap(SkinBitmapList* list, SkinBitmap* bitmap) {
  if (!list || !bitmap) return;
  ClearSkinBitmap(bitmap);
  for (SkinBitmap* b = list->first; b; b = b->next) {
    if (b != bitmap) continue;
    if (b->prev) b->prev->next = b->next;
    else list->first = b->next;
    if (b->next) b->next->prev = b->prev;
    else list->last = b->prev;
    --list->count;
    break;
  }
  delete bitmap;
}

void FreeSkinBitmapList(SkinBitmapList* list) {
  if (!list) return;
  while (list->first) FreeSkinBitmap(list, list->first);
}

// Brings the bitmap back to kind 0 and releases both GDI objects and the pixels. Name, id, list
// links and transparent colour stay, so LoadDibFile can fill the same entry again.
void ClearSkinBitmap(SkinBitmap* b) {
  if (!b) return;
  if (b->palette) DeleteObject(b->palette);
  if (b->deviceBitmap) DeleteObject(b->deviceBitmap);
  b->palette = nullptr;
  b->deviceBitmap = nullptr;
  b->dib.clear();
  b->dib.shrink_to_fit();
  b->fileDib = BITMAPINFOHEADER{};
  b->kind = 0;
  b->width = b->height = 0;
}

// Reads the file into memory, brings either header format into one form, then builds the palette,
// the DIB block and the device bitmap. A failure shows a message, returns 0 and leaves kind 0, so
// no half-loaded bitmap is drawn.
int LoadDibFile(SkinBitmap* b, const char* path) {
  if (!b || !path) return 0;
  ClearSkinBitmap(b);
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    Report(std::string("Can't open bitmapfile ") + path);
    return 0;
  }
  std::vector<uint8_t> file;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) file.insert(file.end(), chunk, chunk + n);
  std::fclose(f);
  // The header: after the file header when the file starts with "BM".
  size_t at = file.size() >= 2 && file[0] == 'B' && file[1] == 'M' ? sizeof(BITMAPFILEHEADER) : 0;
  BITMAPINFOHEADER h{};
  std::vector<RGBQUAD> colours;
  bool valid = false;
  DWORD headerSize = 0;
  // Both header formats begin with their own size in four bytes, which tells them apart; any other
  // size is rejected.
  if (file.size() >= at + 4) std::memcpy(&headerSize, &file[at], 4);
  if (headerSize == sizeof(BITMAPINFOHEADER) && file.size() >= at + headerSize) {
    std::memcpy(&h, &file[at], sizeof h);
    at += headerSize;
    valid = true;
  } else if (headerSize == sizeof(BITMAPCOREHEADER) && file.size() >= at + headerSize) {
    BITMAPCOREHEADER core{};
    std::memcpy(&core, &file[at], sizeof core);
    h.biSize = sizeof h;
    h.biWidth = core.bcWidth;
    h.biHeight = core.bcHeight;
    h.biPlanes = core.bcPlanes;
    h.biBitCount = core.bcBitCount;
    h.biCompression = BI_RGB;
    at += headerSize;
    valid = true;
    // The core format stores no colour count, so the depth gives it: 4 bits mean 16 entries, of
    // three bytes each.
    const size_t count = h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
    for (size_t i = 0; i < count && at + 3 <= file.size(); ++i, at += 3)
      colours.push_back(RGBQUAD{file[at], file[at + 1], file[at + 2], 0});
  }
  // With sides of at most 16384 the image size fits in 32 bits: 16384 * 3 * 16384 is about 805
  // million bytes.
  if (valid && (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 16384 || std::abs(h.biHeight) > 16384 ||
                (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24)))
    valid = false;
  if (!valid) {
    Report(std::string("The file ") + path + " is not a valid DIB file!");
    return 0;
  }
  // The sizes come from the width, height and depth; a header's own
  // figures are not trusted beyond them (a damaged file cannot make us
  // allocate more than its picture needs).
  const int stride = Stride(h.biWidth, h.biBitCount);
  h.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(std::abs(h.biHeight));
  // The count is held to what a pixel can address: at 8 bits, both 0 and 1000 become 256.
  if (h.biBitCount > 8) h.biClrUsed = 0;
  else if (h.biClrUsed == 0 || h.biClrUsed > (1u << h.biBitCount)) h.biClrUsed = 1u << h.biBitCount;
  // Core colours were consumed above. This format has four bytes per colour, and reading stops at
  // the end of the file.
  if (headerSize == sizeof(BITMAPINFOHEADER))
    for (size_t i = 0; i < h.biClrUsed && at + 4 <= file.size(); ++i, at += 4)
      colours.push_back(RGBQUAD{file[at], file[at + 1], file[at + 2], file[at + 3]});
  b->fileDib = h;
  b->width = h.biWidth;
  b->height = std::abs(h.biHeight);
  // The palette: the colour table, or a fixed 256-colour cube for 24 bits.
  std::vector<uint8_t> lp(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(lp.data());
  logical->palVersion = 0x300;
  if (h.biBitCount == 24) {
    logical->palNumEntries = 256;
    // Red runs fastest in 8 steps of 32, then green in 8 steps of 32, then blue in 4 steps of 64.
    // Index 77 is red 160, green 32, blue 64.
    for (int i = 0; i < 256; ++i)
      logical->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>((i % 8) * 32), static_cast<BYTE>((i / 8 % 8) * 32),
                                             static_cast<BYTE>((i / 64) * 64), 0};
  } else {
    logical->palNumEntries = static_cast<WORD>(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
      logical->palPalEntry[i] = PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
  }
  b->palette = CreatePalette(logical);
  if (!b->palette) {
    Report("CreatePalette() Failed");
    ClearSkinBitmap(b);
    return 0;
  }
  b->kind = 1;
  // The whole DIB in one block: header, colour table, pixel rows.
  b->dib.resize(sizeof h + h.biClrUsed * sizeof(RGBQUAD) + h.biSizeImage);
  std::memcpy(b->dib.data(), &h, sizeof h);
  // The resized block starts as zeros, so colours missing from a short table come out black.
  if (!colours.empty())
    std::memcpy(b->dib.data() + sizeof h, colours.data(), std::min<size_t>(colours.size(), h.biClrUsed) * sizeof(RGBQUAD));
  BITMAPFILEHEADER fh{};
  if (file.size() >= sizeof fh && file[0] == 'B' && file[1] == 'M') std::memcpy(&fh, file.data(), sizeof fh);
  // The file header gives the start of the pixels, because there may be a gap after the colours.
  // Without a usable offset the rows are taken from where the colour table ended.
  const size_t pixelsAt = fh.bfOffBits && fh.bfOffBits < file.size() ? fh.bfOffBits : at;
  const bool compressed = h.biCompression != BI_RGB;
  // Compressed data is refused altogether, but a file that is too short keeps its header, palette
  // and size, so callers can still measure it.
  if (compressed || pixelsAt + h.biSizeImage > file.size()) {
    if (compressed) {
      Report("Could not load RLE!");
      ClearSkinBitmap(b);
      return 0;
    }
    b->dib.resize(sizeof h + h.biClrUsed * sizeof(RGBQUAD));  // kind 1 without pixels: draws nothing
    return b->kind;
  }
  std::memcpy(b->dib.data() + sizeof h + h.biClrUsed * sizeof(RGBQUAD), file.data() + pixelsAt, h.biSizeImage);
  // The device bitmap serves unscaled copies. The DIB is kept beside it because scaled and
  // transparent drawing read the pixels directly.
  if (!g_SkinNoDeviceBitmaps) {
    HDC screen = GetDC(nullptr);
    b->deviceBitmap = CreateDIBitmap(screen, &h, CBM_INIT, Pixels(b), reinterpret_cast<const BITMAPINFO*>(b->dib.data()),
                                     DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (!b->deviceBitmap) {
      Report("Could not create bitmap!");
      ClearSkinBitmap(b);
      return 0;
    }
  }
  return b->kind;
}

// Passing 0xFFFFFFFF switches transparency on with the colour stored earlier. Only kind 1 is
// changed, so an empty or cached bitmap keeps its kind.
void SetTransparentColor(SkinBitmap* b, COLORREF colour) {
  if (!b) return;
  if (b->kind == 1) b->kind = 2;
  if (colour != 0xFFFFFFFF) b->transparentColor = colour;
}

void DrawSkinBitmap(SkinBitmap* b, HDC dc, int x, int y, const RECT* source, int flags) {
  if (!b || !dc || b->kind == 0) return;
  // A source whose right edge is 0 counts as no source and draws the whole bitmap.
  if (source && source->right != 0) {
    DrawSkinBitmapPart(b, dc, x, y, source, flags);
    return;
  }
  SetBkMode(dc, b->bkMode);
  if (!(flags & SKIN_DRAW_UNSCALED)) {
    x = static_cast<int>(x * g_SkinZoomX);
    y = static_cast<int>(y * g_SkinZoomY);
  }
  // A cached bitmap already has the zoomed size, so only its position was scaled above and its
  // pixels are copied one to one.
  if (b->kind == 3) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b->deviceBitmap);
    BitBlt(dc, x, y, b->width, b->height, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  const BITMAPINFOHEADER* h = Header(b);
  const uint8_t* pixels = Pixels(b);
  if (!h || !pixels) return;
  if (Transparent(b, flags)) {
    DrawTransparent(b, dc, x, y, 0, 0, b->width, b->height);
  } else if (flags & SKIN_DRAW_UNSCALED) {
    CopyPart(b, dc, x, y, 0, 0, b->width, b->height);
  } else {
    const int dw = static_cast<int>(b->width * g_SkinZoomX), dh = static_cast<int>(b->height * g_SkinZoomY);
    // Kind 4 is combined by AND: its white pixels leave the target as it is and its black ones
    // turn it black.
    DrawScaled(b, dc, x, y, 0, 0, b->width, b->height, dw, dh, b->kind == 4 ? SRCAND : SRCCOPY);
  }
}

void DrawSkinBitmapPart(SkinBitmap* b, HDC dc, int x, int y, const RECT* source, int flags) {
  if (!b || !dc || !source || b->kind == 0) return;
  RECT r = *source;
  // A part that starts outside the bitmap is dropped entirely, while one that reaches past the
  // right or bottom edge is cut to fit.
  if (r.left < 0 || r.top < 0) return;
  if (r.right > b->width) r.right = b->width;
  if (r.bottom > b->height) r.bottom = b->height;
  const int w = r.right - r.left, hgt = r.bottom - r.top;
  if (w <= 0 || hgt <= 0) return;
  SetBkMode(dc, b->bkMode);
  int dx = x, dy = y, dw = w, dh = hgt;
  if (!(flags & SKIN_DRAW_UNSCALED)) {
    dx = static_cast<int>(x * g_SkinZoomX);
    dy = static_cast<int>(y * g_SkinZoomY);
    dw = static_cast<int>((x + w) * g_SkinZoomX - x * g_SkinZoomX);
    dh = static_cast<int>((y + hgt) * g_SkinZoomY - y * g_SkinZoomY);
  }
  if (b->kind == 3) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b->deviceBitmap);
    // The source rectangle counts in the cache's own pixels, which are already zoomed.
    BitBlt(dc, dx, dy, w, hgt, mem, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  const BITMAPINFOHEADER* h = Header(b);
  const uint8_t* pixels = Pixels(b);
  if (!h || !pixels) return;
  if (Transparent(b, flags)) DrawTransparent(b, dc, dx, dy, r.left, r.top, w, hgt);
  else if ((flags & SKIN_DRAW_UNSCALED) || (dw == w && dh == hgt)) CopyPart(b, dc, dx, dy, r.left, r.top, w, hgt);
  else DrawScaled(b, dc, dx, dy, r.left, r.top, w, hgt, dw, dh, b->kind == 4 ? SRCAND : SRCCOPY);
}

// Stretches a range of columns over the full bitmap height. destLeft and destRight are device
// pixels added to the zoomed x, so 10 source columns given 0 to 25 are drawn 25 pixels wide at any
// horizontal zoom, while the height follows the vertical zoom.
void DrawSkinBitmapColumns(SkinBitmap* b, HDC dc, int x, int y, int destLeft, int destRight, int srcLeft,
                           int srcRight) {
  if (!b || !dc || b->kind == 0 || destRight <= destLeft || srcRight <= srcLeft) return;
  const double zx = g_SkinZoomX, zy = g_SkinZoomY;
  g_SkinZoomX = static_cast<double>(destRight - destLeft) / (srcRight - srcLeft);
  g_SkinZoomY = zy;
  RECT part{srcLeft, 0, srcRight, b->height};
  const BITMAPINFOHEADER* h = Header(b);
  if (h && Pixels(b))
    DrawScaled(b, dc, static_cast<int>(x * zx) + destLeft, static_cast<int>(y * zy), part.left, 0,
               srcRight - srcLeft, b->height, destRight - destLeft, static_cast<int>(b->height * zy), SRCCOPY);
  g_SkinZoomX = zx;
}

// The destination is in device pixels and is not zoomed; the bitmap is fitted to it in both
// directions without keeping its proportions.
void DrawSkinBitmapStretched(SkinBitmap* b, HDC dc, const RECT* dest) {
  if (!b || !dest || b->width <= 0 || b->height <= 0) return;
  const double zx = g_SkinZoomX, zy = g_SkinZoomY;
  g_SkinZoomX = static_cast<double>(dest->right - dest->left) / b->width;
  g_SkinZoomY = static_cast<double>(dest->bottom - dest->top) / b->height;
  const BITMAPINFOHEADER* h = Header(b);
  if (h && Pixels(b))
    DrawScaled(b, dc, dest->left, dest->top, 0, 0, b->width, b->height, dest->right - dest->left,
               dest->bottom - dest->top, b->kind == 4 ? SRCAND : SRCCOPY);
  g_SkinZoomX = zx;
  g_SkinZoomY = zy;
}

void DrawSkinBitmapUnscaled(SkinBitmap* b, HDC dc, int x, int y, const RECT* source) {
  DrawSkinBitmap(b, dc, x, y, source, SKIN_DRAW_UNSCALED);
}

void TileSkinBitmapRow(SkinBitmap* b, HDC dc, int xFrom, int xTo, int y, const RECT* source) {
  if (!b || b->kind == 0) return;
  RECT part = source && source->right ? *source : RECT{0, 0, b->width, b->height};
  const int w = part.right - part.left;
  if (w <= 0) return;
  for (int x = xFrom; x < xTo; x += w) {
    RECT piece = part;
    // The last tile is cut at xTo: tiles 30 wide from 0 to 100 give three whole ones and one of
    // 10.
    if (x + w > xTo) piece.right = part.left + (xTo - x);
    DrawSkinBitmapPart(b, dc, x, y, &piece, 0);
  }
}

void GetSkinBitmapRect(const SkinBitmap* b, RECT* out) {
  if (!out) return;
  *out = RECT{0, 0, b ? b->width : 0, b ? b->height : 0};
}

// The list owns the new bitmap and frees it. It has no DIB, and its content is undefined until
// something is drawn into it. The DC should be that of the target, since the bitmap takes over its
// colour format.
SkinBitmap* NewCachedBitmap(SkinBitmapList* list, HDC dc, int width, int height) {
  if (!list || width <= 0 || height <= 0) return nullptr;
  SkinBitmap* b = new SkinBitmap;
  b->kind = 3;
  b->width = width;
  b->height = height;
  b->deviceBitmap = CreateCompatibleBitmap(dc, width, height);
  b->prev = list->last;
  if (list->last) list->last->next = b;
  else list->first = b;
  list->last = b;
  ++list->count;
  return b;
}

namespace {

// A cache of the zoomed size of a rectangle, made or remade when missing or
// of another size.
SkinBitmap* CacheFor(SkinBitmapList* list, HDC dc, const RECT* rect, SkinBitmap* cache, int* w, int* h) {
  *w = static_cast<int>(rect->right * g_SkinZoomX) - static_cast<int>(rect->left * g_SkinZoomX);
  *h = static_cast<int>(rect->bottom * g_SkinZoomY) - static_cast<int>(rect->top * g_SkinZoomY);
  // Freeing invalidates the pointer the caller passed in, so callers must go on with the returned
  // one.
  if (cache && (cache->width != *w || cache->height != *h)) {
    FreeSkinBitmap(list, cache);
    cache = nullptr;
  }
  if (!cache) cache = NewCachedBitmap(list, dc, *w, *h);
  return cache;
}

}  // namespace

SkinBitmap* CaptureBackground(SkinBitmapList* list, HDC dc, const RECT* rect, SkinBitmap* cache) {
  if (!list || !dc || !rect) return cache;
  // With the origin at 0, the rectangle counts from the DC's own corner. The origin is not put
  // back, so a caller that had moved it must set it again.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  int w, h;
  cache = CacheFor(list, dc, rect, cache, &w, &h);
  if (!cache) return nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, cache->deviceBitmap);
  BitBlt(mem, 0, 0, w, h, dc, static_cast<int>(rect->left * g_SkinZoomX), static_cast<int>(rect->top * g_SkinZoomY),
         SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  return cache;
}

SkinBitmap* ComposeBackground(SkinBitmapList* list, HDC dc, const RECT* rect, SkinBitmap* cache,
                              SkinBitmap* background, SkinBitmap* overlay) {
  if (!list || !dc || !rect) return cache;
  SetWindowOrgEx(dc, 0, 0, nullptr);
  int w, h;
  cache = CacheFor(list, dc, rect, cache, &w, &h);
  if (!cache) return nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, cache->deviceBitmap);
  if (background) {
    // The background's part at the rectangle, drawn at the cache's origin.
    const double zx = g_SkinZoomX, zy = g_SkinZoomY;
    RECT part{rect->left, rect->top, rect->right, rect->bottom};
    const int ox = static_cast<int>(rect->left * zx), oy = static_cast<int>(rect->top * zy);
    // Shifting the origin lets the background be drawn at its usual position and still land on the
    // cache's corner: with left 10 and zoom 1.5 it is drawn at 15, and 15 is taken off again. The
    // truncation is then the same as in a direct draw.
    SetWindowOrgEx(mem, ox, oy, nullptr);
    DrawSkinBitmapPart(background, mem, rect->left, rect->top, &part, 0);
    SetWindowOrgEx(mem, 0, 0, nullptr);
  }
  // The overlay comes second so that it lies on top, and it starts at the cache's corner, not at
  // the rectangle's position.
  if (overlay) DrawSkinBitmap(overlay, mem, 0, 0, nullptr, 0);
  SelectObject(mem, old);
  DeleteDC(mem);
  return cache;
}

// Sets up an uncompressed 24-bit header and, if a vector is given, sizes it to match and fills it
// with black. A positive height makes the image bottom-up.
void InitDib24Header(BITMAPINFOHEADER* header, int width, int height, std::vector<uint8_t>* pixels) {
  if (!header) return;
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(Stride(width, 24) * std::abs(height));
  if (pixels) pixels->assign(header->biSizeImage, 0);
}

// Bilinear resampling in 16.16 fixed point. The target area starts at x, y and must lie inside the
// destination image, as it is not clipped. A srcStride of 0 means the usual padded row length.
void ScaleDib24(const BITMAPINFOHEADER* sh, const uint8_t* src, const BITMAPINFOHEADER* dh, uint8_t* dst, int x, int y,
                int width, int height, int srcStride) {
  if (!sh || !src || !dh || !dst || sh->biBitCount != 24 || dh->biBitCount != 24 || width <= 0 || height <= 0) return;
  const int sw = sh->biWidth, shgt = std::abs(sh->biHeight);
  if (sw <= 0 || shgt <= 0) return;
  const int stride = srcStride ? srcStride : Stride(sw, 24);
  const int dstride = Stride(dh->biWidth, 24);
  const int dheight = std::abs(dh->biHeight);
  // Rows are handled top to bottom in both images.
  auto srow = [&](int r) { return src + static_cast<size_t>(sh->biHeight > 0 ? shgt - 1 - r : r) * stride; };
  auto drow = [&](int r) {
    const int rr = y + r;
    return dst + static_cast<size_t>(dh->biHeight > 0 ? dheight - 1 - rr : rr) * dstride + x * 3;
  };
  // The step is the source distance per target pixel in units of 1/65536: 100 pixels onto 200 give
  // 32768, half a pixel. The product is formed in 64 bits because large sizes would overflow 32.
  const uint32_t hstep = static_cast<uint32_t>(static_cast<uint64_t>(sw) * 65536 / width);
  const uint32_t vstep = static_cast<uint32_t>(static_cast<uint64_t>(shgt) * 65536 / height);
  if (hstep == 65536 && vstep == 65536) {
    for (int r = 0; r < height && r < shgt; ++r) std::memcpy(drow(r), srow(r), static_cast<size_t>(width) * 3);
    return;
  }
  uint32_t vacc = 0;
  int srcRowIndex = 0;
  bool previousCopied = false;
  int lastComputedRow = -1;
  for (int r = 0; r < height; ++r) {
    // When enlarging, only the first target row of each source row is interpolated and the rest
    // are copied. At double height row 1 starts as a copy of row 0 and becomes the mean of rows 0
    // and 2 once row 2 is done.
    const bool compute = r == 0 || srcRowIndex != lastComputedRow;
    uint8_t* out = drow(r);
    if (compute) {
      const uint8_t* a = srow(std::min(srcRowIndex, shgt - 1));
      // On the last source row both indices are held to the same row, so the blend does not read
      // past the image.
      const uint8_t* b = srow(std::min(srcRowIndex + 1, shgt - 1));
      const uint32_t vf = vacc & 0xFFFF;
      uint32_t hacc = 0;
      for (int c = 0; c < width; ++c) {
        const int si = static_cast<int>(hacc >> 16);
        const int s0 = std::min(si, sw - 1), s1 = std::min(si + 1, sw - 1);
        const uint32_t hf = hacc & 0xFFFF;
        for (int k = 0; k < 3; ++k) {
          // The two weights add up to 65536, so the shift brings the result back to 0 to 255: 100
          // and 200 with hf 16384 give 125.
          const uint32_t top = (a[s0 * 3 + k] * (65536 - hf) + a[s1 * 3 + k] * hf) >> 16;
          const uint32_t bottom = (b[s0 * 3 + k] * (65536 - hf) + b[s1 * 3 + k] * hf) >> 16;
          out[c * 3 + k] = static_cast<uint8_t>((top * (65536 - vf) + bottom * vf) >> 16);
        }
        hacc += hstep;
      }
      if (previousCopied && r > 1) {
        // The copied row in between becomes the mean of its neighbours.
        uint8_t* mid = drow(r - 1);
        const uint8_t* above = drow(r - 2);
        for (int i = 0; i < width * 3; ++i) mid[i] = static_cast<uint8_t>((above[i] + out[i]) / 2);
      }
      lastComputedRow = srcRowIndex;
      previousCopied = false;
    } else {
      std::memcpy(out, drow(r - 1), static_cast<size_t>(width) * 3);
      previousCopied = true;
    }
    vacc += vstep;
    srcRowIndex = static_cast<int>(vacc >> 16);
  }
}

void FillRectColor(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  if (!dc) return;
  const COLORREF old = SetBkColor(dc, colour);
  RECT r{x, y, x + width, y + height};
  // Drawing zero characters with ETO_OPAQUE fills the rectangle with the background colour, so no
  // brush has to be created and deleted.
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  SetBkColor(dc, old);
}

void FillGradient(HDC dc, const RECT* rect, COLORREF top, COLORREF bottom) {
  if (!dc || !rect) return;
  const int h = rect->bottom - rect->top;
  if (h <= 0) return;
  for (int row = 0; row < h - 1; ++row) {
    // In a height of 100, row 50 has t 0.5, so a channel going from 0 to 200 is 100 there.
    const double t = static_cast<double>(row) / h;
    auto mix = [t](int a, int b) { return static_cast<int>(a + t * (b - a)); };
    const COLORREF c = RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                           mix(GetBValue(top), GetBValue(bottom)));
    FillRectColor(dc, rect->left, rect->top + row, rect->right - rect->left, 1, c);
  }
}

void Draw3DBox(HDC dc, const RECT* rect, int pressed, COLORREF fill, const char* text) {
  if (!dc || !rect) return;
  const int l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // The four frame lines stop one pixel short of the corners, which keep what was there before and
  // make the box look rounded.
  FillRectColor(dc, l + 1, t, r - l - 2, 1, frame);
  FillRectColor(dc, l + 1, b - 1, r - l - 2, 1, frame);
  FillRectColor(dc, l, t + 1, 1, b - t - 2, frame);
  FillRectColor(dc, r - 1, t + 1, 1, b - t - 2, frame);
  // 0xFFFFFFFF selects the system's button colour. The fill has to come before the edges, which
  // are painted over it.
  FillRectColor(dc, l + 1, t + 1, r - l - 2, b - t - 2, fill == 0xFFFFFFFF ? GetSysColor(COLOR_BTNFACE) : fill);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  if (pressed) {
    FillRectColor(dc, l + 1, t + 1, r - l - 2, 1, shadow);
    FillRectColor(dc, l + 1, t + 1, 1, b - t - 2, shadow);
  } else {
    FillRectColor(dc, l + 1, t + 1, r - l - 3, 1, light);
    FillRectColor(dc, l + 1, t + 1, 1, b - t - 3, light);
    // A raised box has a shadow two pixels wide at the bottom and right, drawn after the light
    // edges so that it covers their ends.
    FillRectColor(dc, l + 1, b - 3, r - l - 2, 2, shadow);
    FillRectColor(dc, r - 3, t + 1, 2, b - t - 2, shadow);
  }
  if (text && *text) {
    const int mode = SetBkMode(dc, TRANSPARENT);
    RECT inside{l, t, r, b};
    // Font and text colour are whatever the caller has set in the DC; only the background mode is
    // changed, and it is put back afterwards.
    DrawText(dc, text, -1, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(dc, mode);
  }
}

// Draws digits as strokes along the cell's edges and middle with the DC's current pen, which the
// caller must have selected.
void DrawSegmentChar(HDC dc, const RECT* cell, char c) {
  if (!dc || !cell) return;
  const int L = cell->left, R = cell->right - 1, T = cell->top, B = cell->bottom - 1, M = (cell->top + cell->bottom) / 2;
  auto seg = [dc](std::initializer_list<POINT> pts) {
    auto it = pts.begin();
    MoveToEx(dc, it->x, it->y, nullptr);
    for (++it; it != pts.end(); ++it) LineTo(dc, it->x, it->y);
  };
  switch (c) {
    case '0': seg({{L, T}, {R, T}, {R, B}, {L, B}, {L, T}}); break;
    case '1': seg({{R, T}, {R, B}}); break;
    case '2': seg({{L, T}, {R, T}, {R, M}, {L, M}, {L, B}, {R, B}}); break;
    case '3': seg({{L, T}, {R, T}, {R, B}, {L, B}}); seg({{L, M}, {R, M}}); break;
    case '4': seg({{L, T}, {L, M}, {R, M}}); seg({{R, T}, {R, B}}); break;
    case '5': seg({{R, T}, {L, T}, {L, M}, {R, M}, {R, B}, {L, B}}); break;
    case '6': seg({{R, T}, {L, T}, {L, B}, {R, B}, {R, M}, {L, M}}); break;
    case '7': seg({{L, M}, {L, T}, {R, T}, {R, B}}); break;
    case '8': seg({{L, T}, {R, T}, {R, B}, {L, B}, {L, T}}); seg({{L, M}, {R, M}}); break;
    case '9': seg({{R, M}, {L, M}, {L, T}, {R, T}, {R, B}, {L, B}}); break;
    case '-': seg({{L, M}, {R, M}}); break;
    // The colon is two dots of 2 by 2 pixels at one and two thirds of the height, 10 and 20 down
    // in a cell of 30. They are set pixel by pixel, so they take the text colour and not the
    // pen's.
    case ':': {
      const int cx = (L + R) / 2, h = cell->bottom - cell->top;
      const COLORREF col = GetTextColor(dc);
      for (int third = 1; third <= 2; ++third) {
        const int cy = T + h * third / 3;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) SetPixelV(dc, cx + dx, cy + dy, col);
      }
      break;
    }
    // These characters leave the cell empty, and the background is not cleared for them.
    case ' ': case '+': break;
    default: TextOut(dc, L, T, &c, 1); break;
  }
}

// BuildSkinFonts passes the unzoomed height, so a font keeps its face at every zoom.
const char* SkinFontFace(int height) { return std::abs(height) < 12 ? "SMALL FONTS" : "ARIAL"; }

// Negative heights follow the zoom and are rebuilt at each call: -12 at 1.5 becomes 18. Positive
// heights are fixed and created once, and 0 marks an unused entry. Rebuilt fonts get new handles,
// so callers must not hold on to old ones.
void BuildSkinFonts(double zoom) {
  for (SkinFont& f : g_SkinFonts) {
    if (f.height < 0) {
      if (f.font) DeleteObject(f.font);
      f.font = CreateFont(static_cast<int>(-f.height * zoom), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, SkinFontFace(f.height));
    } else if (f.height > 0 && !f.font) {
      f.font = CreateFont(f.height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, SkinFontFace(f.height));
    }
  }
  // The zoom is kept in thousandths, rounded, so 1.25 is stored as 1250 and can be compared as an
  // integer.
  g_SkinFontZoom = static_cast<int>(zoom * 1000 + 0.5);
}

// The heights stay in the table, so BuildSkinFonts can create the fonts again.
void FreeSkinFonts() {
  for (SkinFont& f : g_SkinFonts) {
    if (f.font) DeleteObject(f.font);
    f.font = nullptr;
  }
  g_SkinFontZoom = 0;
}
