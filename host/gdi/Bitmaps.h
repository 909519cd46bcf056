// Bitmaps: device bitmaps (CreateBitmap, CreateCompatibleBitmap) and DIB
// sections (CreateDIBSection), and the DIB transfer functions.
//
// Device bitmaps are monochrome (1 bit per pixel) or have the screen's format,
// 32 bits per pixel; CreateBitmap also takes 16 and 24 bits. DIB sections
// have 1, 4, 8, 16, 24 or 32 bits per pixel, bottom-up (positive biHeight) or
// top-down (negative), with their bits in memory that the caller reads and
// writes directly; rows are padded to 4 bytes. Drawing into a DIB section
// with a colour table uses the nearest colour of the table.
//
// Packed DIBs given to the functions here (a BITMAPINFO with its colour table,
// and bits) are checked against their header: sizes that overflow, unknown
// compressions and bit counts are refused. Where a size is known (resources),
// data shorter than the header says is refused too.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PixelBuffer.h"

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

#define CBM_INIT 0x04L

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *PBITMAPCOREHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *PDIBSECTION;

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER keeps the platform's layout");
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER keeps the platform's layout");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER keeps the platform's layout");

namespace host::gdi {

struct BitmapObject : GdiObject {
  DWORD ObjectType() const override { return OBJ_BITMAP; }
  // BITMAP, or DIBSECTION for a DIB section given room for one.
  int Describe(int size, void* buffer) const override;

  // The pixels; call with `mutex` held when the colour table may change.
  PixelBuffer Pixels() const;

  int width = 0;
  int height = 0;
  int bitCount = 32;
  bool dibSection = false;
  bool topDown = false;
  bool monoDevice = false;
  DWORD compression = BI_RGB;
  uint32_t masks[3] = {0, 0, 0};
  size_t stride = 0;
  BYTE* bits = nullptr;
  std::vector<BYTE> storage;
  std::vector<uint32_t> colors;  // xrgb

  // Held while the pixels are drawn into or read.
  mutable std::mutex mutex;
  // The memory DC that holds the bitmap (a bitmap can be in one at a time).
  std::atomic<HDC> selectedInto{nullptr};
};

std::shared_ptr<BitmapObject> GetBitmap(HBITMAP bitmap);
// The 1 x 1 monochrome bitmap that every new memory DC holds.
Selection DefaultBitmapSelection();

// A view of a packed DIB given by a caller: its header, colour table and bits.
struct DibView {
  PixelBuffer pixels;
  std::vector<uint32_t> colors;
  std::vector<BYTE> decoded;  // RLE images are decoded into 8 or 4 bits here
  long width = 0;
  long height = 0;  // positive
  bool topDown = false;
  int bitCount = 0;
  DWORD compression = BI_RGB;
  size_t headerBytes = 0;  // header and colour table
  size_t imageBytes = 0;   // the bits (for RLE the compressed size from the header)
};

// Reads a BITMAPINFO (info or core header) and its colour table. With
// DIB_PAL_COLORS the table holds indices into `palette` (may be null). `bits`
// may be null (header only). With `available` not 0, the header, the colour
// table and the bits must lie within that many bytes from `info`; bits of RLE
// images are decoded (up to `available`, or biSizeImage). False for a header
// that cannot be used.
bool ReadDib(const BITMAPINFO* info, UINT usage, const std::vector<uint32_t>* palette, const void* bits,
             size_t available, DibView* view);

// A DIB section or device bitmap from a packed DIB of `size` bytes (the
// platform's bitmap resource form: BITMAPINFO, colour table, bits), or null.
// A device bitmap has the screen's format unless the image is monochrome.
HBITMAP CreateBitmapFromPackedDib(const void* data, size_t size);

}  // namespace host::gdi

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// A bitmap of the DC's format: of the screen for window and printer DCs, of the
// selected bitmap for a memory DC (monochrome while it holds its first bitmap,
// a DIB section of the same format while it holds a DIB section). A width or
// height of 0 gives a 1 x 1 monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height);
// `section` must be null: file-mapping sections are not supported.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
// Rows start..start+lines-1 (counted from the bottom for bottom-up DIBs) of
// the bitmap into `bits` in the format of `info`; with null bits and a
// biBitCount of 0, fills the header in; returns the rows copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
