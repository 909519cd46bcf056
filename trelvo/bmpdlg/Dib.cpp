/*
 * Keeps a bitmap as two heap blocks, a header with room for 256 colours and the stored pixel rows,
 * and draws it with StretchDIBits. The functions that build an image allocate and fill both blocks
 * first and hand them to Replace as their last step, so a failure on the way leaves the previous
 * image in place. The recorded size of the pixel block, not the header alone, limits the code that
 * walks over pixels itself. The drawing functions return without output when either block is
 * absent. The palette class reads its entries from the colour table of such an image.
 */
#include "trelvo/bmpdlg/Dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "host/afx/File.h"
#include "host/gdi/RasterOps.h"
#include "host/user/Resources.h"

IMPLEMENT_SERIAL(CDIB, CObject, 0)

namespace {

constexpr WORD kBitmapType = 0x4D42;  // "BM"

const char kNoBitmapFile[] = "Keine Bitmap-Datei";
const char kInfoHeaderRead[] = "Fehler beim Lesen des BITMAPINFOHEADER";
const char kNoDibFormat[] = "Datei hat kein Windows oder PM DIB-Format";
const char kCoreHeaderRead[] = "Fehler beim Lesen des BITMAPCOREHEADER";
const char kNoHeaderMemory[] = "Nicht genügend Speicher für den Bitmap-Vorspann!";
const char kTripleRead[] = "Fehler beim Lesen der RGBTRIPLE!";
const char kColourTableRead[] = "Fehler beim Lesen der Farbtabelle!";
const char kNoBitsMemory[] = "Nicht genügend Speicher für die DIB-Bits";
const char kBitsRead[] = "Fehler beim Lesen der Bildbit's";
const char kNoPackedHeader[] = "Kein Speicher für DIB-Header!";
const char kNoPackedBits[] = "Kein Speicher für DIB-Bits!";
const char kNoColourTable[] = "Keine Farbtabelle vorhanden";
const char kNoPaletteMemory[] = "Ungenügend Speicher für die logische Palette";

void Tell(const char* text) { AfxMessageBox(text); }

// The block comes back zeroed, and callers rely on it: header fields they do not set and unused
// colour entries are 0. A size of 0 still yields one byte, so null means only that memory ran out.
BYTE* NewBlock(size_t size) {
  BYTE* p = new (std::nothrow) BYTE[size ? size : 1];
  if (p) std::memset(p, 0, size ? size : 1);
  return p;
}

// Bytes of the stored pixel rows the header asks for; 0 when the size
// cannot be stored (no width, no height or more than the address space).
size_t RowsBytes(const BITMAPINFOHEADER& h) {
  // A negative height passes here, because it marks rows stored top first and still needs storage;
  // only 0 is refused.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount == 0 || h.biBitCount > 32) return 0;
  // Rows are padded to whole 32-bit units. At 24 bits a width of 5 gives (120 + 31) / 32 * 4 = 16
  // bytes, and at 1 bit a width of 10 gives 4. The 64-bit type keeps the product from wrapping
  // even for the largest width and height.
  const unsigned long long stride = (static_cast<unsigned long long>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  // Widened before the sign is dropped, since the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  const unsigned long long rows = static_cast<unsigned long long>(std::llabs(static_cast<long long>(h.biHeight)));
  const unsigned long long total = stride * rows;
  return total > 0x7FFFFFFFULL ? 0 : static_cast<size_t>(total);
}

// The pixel data is laid out as the header says: an uncompressed image
// needs its whole rows.
bool Uncompressed(const BITMAPINFOHEADER& h) { return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS; }

HDC Hdc(CDC* dc) { return dc ? dc->GetSafeHdc() : nullptr; }

}  // namespace

// Both header kinds begin with their own size, so that field is read first and decides where the
// bit count lies. The result is the number of table entries, which is 0 for depths above 8 bits
// unless the header states a count.
int DibNumColors(const void* header) {
  if (!header) return 0;
  const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
  WORD bits;
  if (info->biSize == sizeof(BITMAPCOREHEADER))
    bits = static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
  else
    bits = info->biBitCount;
  int colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  // A stated count replaces the one implied by the depth: an 8-bit image with biClrUsed 16 has 16
  // entries, not 256. Huge counts are capped instead of turning negative in the int, so the
  // callers' tests against 256 still catch them.
  if (info->biSize != sizeof(BITMAPCOREHEADER) && info->biClrUsed != 0)
    colours = info->biClrUsed > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(info->biClrUsed);
  return colours;
}

// A new object starts as a black 16 by 16 image of 8 bits. If memory runs out, it is left with no
// header and no pixels, a state the other methods test for.
CDIB::CDIB() { Create(16, 16, 1); }

CDIB::CDIB(const CDIB& other) {
  // Copying an empty image gives an empty one, not the 16 by 16 default, because the default
  // constructor does not run here.
  if (!other.header_) return;
  BYTE* header = NewBlock(kDibHeaderBlock);
  if (!header) return;
  std::memcpy(header, other.header_, kDibHeaderBlock);
  const BITMAPINFOHEADER* h = other.Header();
  // Create leaves biSizeImage at 0, so the size is then worked out from the header. The minimum on
  // the next line keeps the copy within the block the other image really holds.
  size_t size = h->biSizeImage ? h->biSizeImage : RowsBytes(*h);
  size = std::min(size, other.bitsSize_);
  BYTE* bits = NewBlock(size);
  if (!bits) {
    delete[] header;
    return;
  }
  if (other.bits_) std::memcpy(bits, other.bits_, size);
  Replace(header, bits, size);
}

CDIB::~CDIB() { Replace(nullptr, nullptr, 0); }

// Takes ownership of both blocks, which must come from new[] because they are released with
// delete[]. The old blocks are freed before the new ones are stored, so neither argument may be a
// block this object already holds.
void CDIB::Replace(BYTE* header, BYTE* bits, size_t bitsSize) {
  delete[] header_;
  delete[] bits_;
  header_ = header;
  bits_ = bits;
  bitsSize_ = bits ? bitsSize : 0;
}

int CDIB::Stride() const {
  if (!header_) return 0;
  return static_cast<int>((static_cast<long long>(Header()->biWidth) * Header()->biBitCount + 31) / 32 * 4);
}

COLORREF CDIB::PixelAt(int x, int y) const {
  if (!header_ || !bits_ || Header()->biBitCount != 24 || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  // Rows are stored bottom first: with a height of 10, y = 0 is stored row 9 and y = 9 is stored
  // row 0. The three bytes of a pixel lie in the order blue, green, red, which is why they are
  // read backwards into RGB.
  const size_t at = static_cast<size_t>(Height() - 1 - y) * Stride() + static_cast<size_t>(x) * 3;
  if (at + 3 > bitsSize_) return 0;
  return RGB(bits_[at + 2], bits_[at + 1], bits_[at]);
}

// Makes an image of 8, 16, 24 or 32 bits with its pixels all zero. It reports failure only through
// the result, without a message box.
BOOL CDIB::Create(int width, int height, int bytesPerPixel) {
  if (width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4) return FALSE;
  BYTE* header = NewBlock(kDibHeaderBlock);
  if (!header) return FALSE;
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header);
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(8 * bytesPerPixel);
  auto* table = reinterpret_cast<RGBQUAD*>(header + sizeof(BITMAPINFOHEADER));
  // A grey ramp, where index i shows as grey level i. This lets DrawGrey use 8-bit pixel values of
  // such an image directly as greys.
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  // Pads each row to a multiple of 4 bytes: 5 pixels of 3 bytes are 15, and (15 + 3) & ~3 gives
  // 16.
  const size_t size = static_cast<size_t>((width * bytesPerPixel + 3) & ~3) * static_cast<size_t>(height);
  BYTE* bits = NewBlock(size);
  if (!bits) {
    delete[] header;
    return FALSE;
  }
  Replace(header, bits, size);
  return TRUE;
}

// Copies an image whose header, colour table and pixels follow each other in one piece. No length
// is passed in, so the caller must make sure that the memory holds everything the header states.
BOOL CDIB::CreateFromPacked(const BITMAPINFO* packed) {
  if (!packed) return FALSE;
  const BITMAPINFOHEADER& ph = packed->bmiHeader;
  const int colours = DibNumColors(&ph);
  // The header block has room for 256 entries; a larger table would be copied past its end.
  if (colours > 256) return FALSE;
  BYTE* header = NewBlock(kDibHeaderBlock);
  if (!header) {
    Tell(kNoPackedHeader);
    return FALSE;
  }
  const size_t headerBytes = sizeof(BITMAPINFOHEADER) + static_cast<size_t>(colours) * sizeof(RGBQUAD);
  std::memcpy(header, packed, headerBytes);
  const auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header);
  const size_t size = h->biSizeImage ? h->biSizeImage : RowsBytes(*h);
  BYTE* bits = NewBlock(size);
  if (!bits) {
    delete[] header;
    Tell(kNoPackedBits);
    return FALSE;
  }
  std::memcpy(bits, reinterpret_cast<const BYTE*>(packed) + headerBytes, size);
  Replace(header, bits, size);
  return TRUE;
}

// Offsets in the file header count from the position p at entry, so a bitmap may lie inside a
// larger file. The current image is replaced only after every read has succeeded.
BOOL CDIB::Read(CFile* file) {
  if (!file) return FALSE;
  const ULONGLONG p = file->GetPosition();
  const ULONGLONG length = file->GetLength();
  BITMAPFILEHEADER fh{};
  if (file->Read(&fh, sizeof fh) != sizeof fh) return FALSE;
  if (fh.bfType != kBitmapType) {
    Tell(kNoBitmapFile);
    return FALSE;
  }
  BITMAPINFOHEADER ih{};
  if (file->Read(&ih, sizeof ih) != sizeof ih) {
    Tell(kInfoHeaderRead);
    return FALSE;
  }
  const bool core = ih.biSize == sizeof(BITMAPCOREHEADER);
  if (ih.biSize != sizeof(BITMAPINFOHEADER) && !core) {
    Tell(kNoDibFormat);
    return FALSE;
  }
  if (core) {
    // The 40 bytes just read reach beyond a 12-byte core header, so the file goes back to the
    // start of that header. After the shorter read it stands at the first colour entry.
    file->Seek(static_cast<LONGLONG>(p + sizeof fh), CFile::begin);
    BITMAPCOREHEADER ch{};
    if (file->Read(&ch, sizeof ch) != sizeof ch) {
      Tell(kCoreHeaderRead);
      return FALSE;
    }
    // The core header is turned into the 40-byte form, so the rest of the class has one layout to
    // deal with. The cleared biClrUsed makes the colour count follow from the depth.
    ih = BITMAPINFOHEADER{};
    ih.biSize = sizeof(BITMAPINFOHEADER);
    ih.biWidth = ch.bcWidth;
    ih.biHeight = ch.bcHeight;
    ih.biPlanes = ch.bcPlanes;
    ih.biBitCount = ch.bcBitCount;
  }
  // The colour table must fit the header block, and the pixel data must
  // lie inside the file's stated size and hold the rows the header asks
  // for; anything else is refused rather than read or drawn past its end.
  const int colours = DibNumColors(&ih);
  if (colours > 256) {
    Tell(kColourTableRead);
    return FALSE;
  }
  const size_t rows = RowsBytes(ih);
  // The offset is tested first because the subtraction after it is unsigned and would wrap. For
  // compressed data the row size says nothing about the stored length, so that comparison is left
  // out.
  if (fh.bfOffBits > fh.bfSize || rows == 0 ||
      (Uncompressed(ih) && fh.bfSize - fh.bfOffBits < rows)) {
    Tell(kBitsRead);
    return FALSE;
  }
  // Everything from the pixel offset to the stated file size is kept, which may be more than the
  // rows need.
  const size_t bitsSize = fh.bfSize - fh.bfOffBits;
  BYTE* header = NewBlock(kDibHeaderBlock);
  if (!header) {
    Tell(kNoHeaderMemory);
    return FALSE;
  }
  std::memcpy(header, &ih, sizeof ih);
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(header + sizeof(BITMAPINFOHEADER));
  if (core) {
    // Core files store three bytes per colour, while the block in memory uses four-byte entries,
    // so they are converted one by one.
    for (int i = 0; i < colours; ++i) {
      RGBTRIPLE t{};
      if (file->Read(&t, sizeof t) != sizeof t) {
        delete[] header;
        Tell(kTripleRead);
        return FALSE;
      }
      table[i] = RGBQUAD{t.rgbtBlue, t.rgbtGreen, t.rgbtRed, 0};
    }
  } else if (colours > 0) {
    const UINT want = static_cast<UINT>(colours * sizeof(RGBQUAD));
    if (file->Read(table, want) != want) {
      delete[] header;
      Tell(kColourTableRead);
      return FALSE;
    }
  }
  // A stated size beyond the file's end is a short read: told before a
  // block of that size is asked for.
  const ULONGLONG at = p + fh.bfOffBits;
  // The first comparison guards the unsigned subtraction in the second.
  if (at > length || length - at < bitsSize) {
    delete[] header;
    Tell(kBitsRead);
    return FALSE;
  }
  BYTE* bits = NewBlock(bitsSize);
  if (!bits) {
    delete[] header;
    Tell(kNoBitsMemory);
    return FALSE;
  }
  // The pixels need not follow the colour table directly, so the stated offset decides where
  // reading goes on.
  file->Seek(static_cast<LONGLONG>(at), CFile::begin);
  if (file->Read(bits, static_cast<UINT>(bitsSize)) != bitsSize) {
    delete[] header;
    delete[] bits;
    Tell(kBitsRead);
    return FALSE;
  }
  // Compressed pixel data is drawn as far as its stated size: never past
  // what was read.
  auto* kept = reinterpret_cast<BITMAPINFOHEADER*>(header);
  if (!Uncompressed(*kept) && (kept->biSizeImage == 0 || kept->biSizeImage > bitsSize))
    kept->biSizeImage = static_cast<DWORD>(bitsSize);
  Replace(header, bits, bitsSize);
  return TRUE;
}

// A bitmap resource has no file header: it begins with the info header, followed by the colour
// table and the rows. Both parts are copied, so the image owns its memory and can be changed or
// freed without touching the resource. Format problems return FALSE silently; only a lack of
// memory is told to the user.
BOOL CDIB::LoadFromResource(LPCSTR name) {
  HRSRC found = FindResource(nullptr, name, RT_BITMAP);
  if (!found) return FALSE;
  const DWORD size = SizeofResource(nullptr, found);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  if (!data || size < sizeof(BITMAPINFOHEADER)) return FALSE;
  BITMAPINFOHEADER ih;
  std::memcpy(&ih, data, sizeof ih);
  const int colours = DibNumColors(&ih);
  const size_t rows = RowsBytes(ih);
  const size_t headerBytes = sizeof ih + static_cast<size_t>(std::max(colours, 0)) * sizeof(RGBQUAD);
  // These tests come before any copying: the table must fit the header block, and table and rows
  // together must lie inside the resource.
  if (ih.biSize != sizeof ih || colours > 256 || rows == 0 || headerBytes + rows > size) return FALSE;
  BYTE* header = NewBlock(kDibHeaderBlock);
  if (!header) {
    Tell(kNoHeaderMemory);
    return FALSE;
  }
  std::memcpy(header, data, headerBytes);
  BYTE* bits = NewBlock(rows);
  if (!bits) {
    delete[] header;
    Tell(kNoBitsMemory);
    return FALSE;
  }
  std::memcpy(bits, data + headerBytes, rows);
  Replace(header, bits, rows);
  return TRUE;
}

// Builds a new pair of blocks with both sets of rows. The caller must supply otherBits with at
// least the other height times this image's row size; AppendDib checks that before calling.
BOOL CDIB::AppendRows(const BITMAPINFOHEADER* other, const BYTE* otherBits) {
  if (!header_ || !bits_ || !other || !otherBits || other->biWidth != Header()->biWidth) return FALSE;
  const int width = Header()->biWidth;
  const int stride = (width * BytesPerPixel() + 3) & ~3;
  // The signs are dropped so that the heights can serve as row counts; the combined image gets a
  // positive height.
  const int mine = std::abs(Header()->biHeight), theirs = std::abs(other->biHeight);
  const size_t mineBytes = static_cast<size_t>(stride) * mine;
  const size_t theirBytes = static_cast<size_t>(stride) * theirs;
  if (mineBytes > bitsSize_) return FALSE;
  BYTE* header = NewBlock(kDibHeaderBlock);
  if (!header) {
    Tell(kNoPackedHeader);
    return FALSE;
  }
  // This image's depth and colour table are kept, and nothing is taken from the colours of the
  // other one.
  std::memcpy(header, header_, kDibHeaderBlock);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header);
  h->biHeight = mine + theirs;
  h->biSizeImage = static_cast<DWORD>(mineBytes + theirBytes);
  BYTE* bits = NewBlock(mineBytes + theirBytes);
  if (!bits) {
    delete[] header;
    Tell(kNoPackedBits);
    return FALSE;
  }
  // The lowest row is stored first, so the added rows go to the front to appear underneath. With
  // rows of 12 bytes, 2 added rows fill bytes 0 to 23 and 4 existing rows start at byte 24.
  std::memcpy(bits, otherBits, theirBytes);
  std::memcpy(bits + theirBytes, bits_, mineBytes);
  Replace(header, bits, mineBytes + theirBytes);
  return TRUE;
}

BOOL CDIB::AppendDib(const CDIB* other) {
  if (!other || !other->header_ || !other->bits_) return FALSE;
  // Only rows the other bitmap holds are taken.
  const int stride = (Header() ? (Header()->biWidth * BytesPerPixel() + 3) & ~3 : 0);
  // The row size is that of this image, because AppendRows copies with it. Without a header here
  // it is 0 and the test passes, but AppendRows then refuses.
  if (static_cast<size_t>(stride) * std::abs(other->Header()->biHeight) > other->bitsSize_) return FALSE;
  return AppendRows(other->Header(), other->bits_);
}

void CDIB::StretchDraw(CDC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh) const {
  if (!header_ || !bits_) return;
  StretchDIBits(Hdc(dc), x, y, width, height, sx, sy, sw, sh, bits_, Info(), DIB_RGB_COLORS, SRCCOPY);
}

// With whole set, the entire image is stretched to the target and sx and sy are ignored. Otherwise
// a piece of the target's size is copied from (sx, sy) without scaling.
void CDIB::DrawPart(CDC* dc, int x, int y, int width, int height, int sx, int sy, BOOL whole) const {
  if (!header_ || !bits_) return;
  if (whole)
    StretchDIBits(Hdc(dc), x, y, width, height, 0, 0, Width(), Height(), bits_, Info(), DIB_RGB_COLORS, SRCCOPY);
  else
    StretchDIBits(Hdc(dc), x, y, width, height, sx, sy, width, height, bits_, Info(), DIB_RGB_COLORS, SRCCOPY);
}

// Chooses its source like DrawPart, but combines instead of overwriting: the result is the source
// ANDed with the inverted target. Black target pixels therefore take the image's colour and white
// ones turn black.
void CDIB::DrawPartErase(CDC* dc, int x, int y, int width, int height, int sx, int sy, BOOL whole) const {
  if (!header_ || !bits_) return;
  constexpr DWORD kSrcErase = 0x440328;
  if (whole)
    StretchDIBits(Hdc(dc), x, y, width, height, 0, 0, Width(), Height(), bits_, Info(), DIB_RGB_COLORS, kSrcErase);
  else
    StretchDIBits(Hdc(dc), x, y, width, height, sx, sy, width, height, bits_, Info(), DIB_RGB_COLORS, kSrcErase);
}

void CDIB::Draw(CDC* dc, int x, int y) const {
  if (!header_ || !bits_) return;
  StretchDIBits(Hdc(dc), x, y, Width(), Height(), 0, 0, Width(), Height(), bits_, Info(), DIB_RGB_COLORS, SRCCOPY);
}

void CDIB::DrawOnScreen(int x, int y) const {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) return;
  CDC dc;
  dc.Attach(screen);
  // An 8-bit image is shown by its pixel values as greys, so its colour table has no effect on
  // this path.
  if (header_ && Header()->biBitCount == 8)
    DrawGrey(&dc, x, y);
  else
    Draw(&dc, x, y);
  // The CDC must let go of the handle before DeleteDC, or its destructor would delete the same
  // handle again.
  dc.Detach();
  DeleteDC(screen);
}

// Leaves the target untouched wherever a pixel has exactly the key colour. Other depths than 24
// bits are drawn whole, without transparency.
void CDIB::DrawTransparent(CDC* dc, int x, int y) const {
  if (!header_ || !bits_) return;
  if (Header()->biBitCount != 24) {
    Draw(dc, x, y);
    return;
  }
  const int w = Width(), h = Height(), stride = Stride();
  // Split into single bytes to match the stored order blue, green, red; the key is 255, 0, 255.
  const BYTE kb = GetBValue(kDibKeyColour), kg = GetGValue(kDibKeyColour), kr = GetRValue(kDibKeyColour);
  if (static_cast<size_t>(stride) * h > bitsSize_) return;
  // One stored row at a time: runs of pixels other than the key colour.
  for (int row = 0; row < h; ++row) {
    const BYTE* line = bits_ + static_cast<size_t>(row) * stride;
    // Stored row 0 is the bottom line, so with h = 10 it lands on y + 9 and row 9 lands on y.
    const int top = y + (h - 1 - row);
    int i = 0;
    // Each pass skips key pixels and then measures a run of others. In a row of 8 with pixels 2 to
    // 5 visible, the first pass draws 4 pixels from start 2; the second finds only key pixels,
    // ends with i equal to start and draws nothing.
    while (i < w) {
      while (i < w && line[i * 3] == kb && line[i * 3 + 1] == kg && line[i * 3 + 2] == kr) ++i;
      const int start = i;
      while (i < w && !(line[i * 3] == kb && line[i * 3 + 1] == kg && line[i * 3 + 2] == kr)) ++i;
      if (i > start)
        StretchDIBits(Hdc(dc), x + start, top, i - start, 1, start, row, i - start, 1, bits_, Info(), DIB_RGB_COLORS,
                      SRCCOPY);
    }
  }
}

// Handles 24-bit and 8-bit images by way of a temporary copy, so the stored pixels stay unchanged;
// other depths are drawn in their own colours.
void CDIB::DrawGrey(CDC* dc, int x, int y) const {
  if (!header_ || !bits_) return;
  const int bpp = Header()->biBitCount;
  if (bpp != 24 && bpp != 8) {
    Draw(dc, x, y);
    return;
  }
  const int w = Width(), h = Height(), stride = Stride();
  if (static_cast<size_t>(stride) * h > bitsSize_) return;
  // A 24-bit copy with every pixel its grey.
  const int outStride = (w * 3 + 3) & ~3;
  std::vector<BYTE> grey(static_cast<size_t>(outStride) * h);
  for (int row = 0; row < h; ++row)
    for (int i = 0; i < w; ++i) {
      const BYTE* s = bits_ + static_cast<size_t>(row) * stride;
      // The grey of a colour pixel is the plain mean of its three bytes, so 10, 20 and 60 give 30.
      // An 8-bit value is taken as the grey itself, without looking it up in the table.
      BYTE g;
      if (bpp == 24)
        g = static_cast<BYTE>((s[i * 3] + s[i * 3 + 1] + s[i * 3 + 2]) / 3);
      else
        g = s[i];
      BYTE* d = &grey[static_cast<size_t>(row) * outStride + static_cast<size_t>(i) * 3];
      d[0] = d[1] = d[2] = g;
    }
  // A 24-bit image needs no colour table, so a bare header is enough for the drawing call.
  BITMAPINFOHEADER out{};
  out.biSize = sizeof out;
  out.biWidth = w;
  out.biHeight = h;
  out.biPlanes = 1;
  out.biBitCount = 24;
  StretchDIBits(Hdc(dc), x, y, w, h, 0, 0, w, h, grey.data(), reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS,
                SRCCOPY);
}

int CDIB::Width() const { return header_ ? Header()->biWidth : 0; }
int CDIB::Height() const { return header_ ? Header()->biHeight : 0; }

// Needs an image with a colour table; a null pointer, an empty image or one without entries is
// reported to the user and refused.
BOOL CDIBPal::Create(const CDIB* dib) {
  const int colours = dib ? dib->NumColors() : 0;
  if (colours == 0) {
    Tell(kNoColourTable);
    return FALSE;
  }
  // A header block holds at most 256 entries, so no more are read, whatever the header states.
  const int n = std::min(colours, 256);
  std::vector<BYTE> block;
  try {
    block.resize(sizeof(LOGPALETTE) + static_cast<size_t>(n) * sizeof(PALETTEENTRY));
  } catch (const std::bad_alloc&) {
    Tell(kNoPaletteMemory);
    return FALSE;
  }
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(n);
  // The table stores blue first and the palette red first, so the entries are copied by field and
  // not as a block.
  const RGBQUAD* table = dib->Info()->bmiColors;
  for (int i = 0; i < n; ++i)
    palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  HPALETTE handle = ::CreatePalette(palette);
  // On success the palette object takes over the handle; the temporary block is freed on return.
  return handle ? Attach(handle) : FALSE;
}
