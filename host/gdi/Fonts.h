// Logical fonts and text measurement on FreeType and fontconfig.
//
// The platform's face names map through a fixed alias table to installed
// faces ("MS Sans Serif" and "Arial" to Liberation Sans, "Courier New" to
// Liberation Mono, "Tahoma" to DejaVu Sans, ...); other names go to
// fontconfig's best match. Sizes follow the platform: a negative lfHeight is
// the em height in pixels, a positive one the cell height (ascent + descent),
// 0 a 16-pixel cell; the screen has 96 pixels per inch. Metrics and advances
// are FreeType's hinted integer values; text is code page 1252 and is
// measured without kerning. Glyphs for drawing (Text.h) are rendered by
// FreeType with the same hinting and kept per face and size.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/GdiObjects.h"

#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define OUT_TT_ONLY_PRECIS 7

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// tmPitchAndFamily bits. TMPF_FIXED_PITCH is set for a variable-pitch font.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, LOGFONT, *LPLOGFONT, *PLOGFONT;

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, TEXTMETRIC, *LPTEXTMETRIC, *PTEXTMETRIC;

static_assert(sizeof(LOGFONT) == 60, "LOGFONT keeps the platform's layout");
static_assert(sizeof(TEXTMETRIC) == 56, "TEXTMETRIC keeps the platform's layout");

HFONT CreateFontIndirect(const LOGFONT* logfont);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);

// Extents of `count` characters in the DC's font: the sum of the advances
// (and of the DC's character extra spacing), and the font's cell height.
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics);
// Copies the face name of the DC's font (truncated to size-1 characters) and
// returns the characters copied including the terminator; with a null
// buffer, returns the length the name needs.
int GetTextFace(HDC dc, int size, LPSTR name);
// Advances of the characters first..last.
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths);
// The extent of the string and how many of its characters fit in maxExtent
// (fit may be null), with the extent of each prefix in `dx` (may be null).
BOOL GetTextExtentExPoint(HDC dc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

typedef int(CALLBACK* FONTENUMPROC)(const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM);
typedef FONTENUMPROC OLDFONTENUMPROC;
typedef FONTENUMPROC FONTENUMPROCA;
// One call for each face (face == null: the platform's face names the host
// maps, then the installed families), or for the face named; stops when the
// procedure returns 0 and returns its last result (0 when nothing matched).
int EnumFonts(HDC dc, LPCSTR face, FONTENUMPROC proc, LPARAM data);
int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data);

namespace host::gdi {

// A glyph rendered for drawing: coverage values (0 to 255) of width x height
// pixels whose top-left pixel lies `left` right of the pen position and `top`
// above the baseline.
struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

// A FreeType face loaded from one file at one pixel size, shared by every
// font that uses them, with what measuring needs precomputed. Glyphs are
// loaded with kLoadFlags (hinted), the flags the advances were measured with.
struct SizedFace {
  static constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT;

  SizedFace() = default;
  ~SizedFace();
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  // Calls on `face` (loading and rendering glyphs) are made under `mutex`.
  std::mutex mutex;
  FT_Face face = nullptr;
  std::string file;
  int xPixels = 0;
  int yPixels = 0;

  // Hinted metrics in pixels.
  int ascent = 0;
  int descent = 0;
  int lineSpacing = 0;
  int maxAdvance = 0;
  // Advance of each code page 1252 character, and of the default glyph.
  int advances[256] = {};
  int defaultAdvance = 0;
  bool fixedPitch = false;
  int weight = FW_NORMAL;
  // Underline and strike-out lines: offsets in pixels below (underline) and
  // above (strike-out) the baseline, and thicknesses.
  int underlinePosition = 1;
  int underlineThickness = 1;
  int strikeoutPosition = 3;
  int strikeoutThickness = 1;

  // The glyph of a code page 1252 character, smoothed or (mono) black and
  // white, rendered on first use and kept.
  std::shared_ptr<const Glyph> Render(unsigned char c, bool mono);

 private:
  std::shared_ptr<const Glyph> glyphs_[2][256];
};

// A font realized at its size: the face and the platform's metrics. Drawing
// puts the baseline metrics.tmAscent below the top of the cell.
struct RealizedFont {
  std::shared_ptr<SizedFace> face;
  TEXTMETRIC metrics{};
  std::string faceName;
  bool mono = false;  // NONANTIALIASED_QUALITY: glyphs are not smoothed
};

struct FontObject : GdiObject {
  explicit FontObject(const LOGFONT& lf) : logfont(lf) {}
  DWORD ObjectType() const override { return OBJ_FONT; }
  int Describe(int size, void* buffer) const override;

  // The font at its size, realized on first use; null when no face could be
  // loaded.
  std::shared_ptr<const RealizedFont> Realize() const;

  const LOGFONT logfont;

 private:
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const RealizedFont> realized_;
  mutable bool tried_ = false;
};

// The LOGFONT of a stock font index, and whether the index is a stock font.
bool StockFontLogFont(int index, LOGFONT* logfont);

// Converts a point size to an em height at the screen's 96 pixels per inch
// (8 pt is 11 pixels), as a negative lfHeight.
LONG PointsToHeight(int points);

}  // namespace host::gdi
