// Device-independent bitmaps in memory (header with colour table, pixel
// rows bottom row first) and the logical palette made from one. Failures
// are told to the user in message boxes and answered with 0.
#pragma once

#include "host/afx/Afx.h"
#include "host/gdi/Bitmaps.h"

class CFile;

// Room of every header block made here: the 40-byte header and 256 colours.
constexpr size_t kDibHeaderBlock = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
// The key colour of transparent drawing (COLORREF order).
constexpr COLORREF kDibKeyColour = 0xFF00FF;

// The colours of a header (40-byte info or 12-byte core header).
int DibNumColors(const void* header);

class CDIB : public CObject {
  DECLARE_SERIAL(CDIB)
 public:
  CDIB();
  CDIB(const CDIB& other);
  CDIB& operator=(const CDIB&) = delete;
  ~CDIB() override;

  virtual BOOL Create(int width, int height, int bytesPerPixel);
  virtual BOOL CreateFromPacked(const BITMAPINFO* packed);
  // Reads a bitmap file from its current position.
  virtual BOOL Read(CFile* file);
  virtual BOOL LoadFromResource(LPCSTR name);
  // Adds a bitmap of the same width below this one.
  virtual BOOL AppendRows(const BITMAPINFOHEADER* header, const BYTE* bits);
  virtual BOOL AppendDib(const CDIB* other);
  virtual void StretchDraw(CDC* dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh) const;
  virtual void DrawPart(CDC* dc, int x, int y, int width, int height, int sx, int sy, BOOL whole) const;
  virtual void Draw(CDC* dc, int x, int y) const;
  virtual void DrawOnScreen(int x, int y) const;
  virtual void DrawTransparent(CDC* dc, int x, int y) const;
  virtual void DrawGrey(CDC* dc, int x, int y) const;
  virtual void DrawPartErase(CDC* dc, int x, int y, int width, int height, int sx, int sy, BOOL whole) const;
  virtual int Width() const;
  virtual int Height() const;

  int NumColors() const { return header_ ? DibNumColors(header_) : 0; }
  // The header with its colour table, or null when there is no bitmap.
  BITMAPINFOHEADER* Header() const { return reinterpret_cast<BITMAPINFOHEADER*>(header_); }
  BITMAPINFO* Info() const { return reinterpret_cast<BITMAPINFO*>(header_); }
  BYTE* Bits() const { return bits_; }
  size_t BitsSize() const { return bitsSize_; }
  int BytesPerPixel() const { return header_ ? Header()->biBitCount / 8 : 0; }
  // Bytes of one stored row (padded to 4).
  int Stride() const;
  // Pixel (x, y from the top) of a 24-bit image as COLORREF; 0 outside.
  COLORREF PixelAt(int x, int y) const;

  // Replaces both blocks (taken over; either may be null).
  void Replace(BYTE* header, BYTE* bits, size_t bitsSize);

 private:
  BYTE* header_ = nullptr;
  BYTE* bits_ = nullptr;
  size_t bitsSize_ = 0;
};

class CDIBPal : public CPalette {
 public:
  BOOL Create(const CDIB* dib);
};
