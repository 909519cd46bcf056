/*
 * Turns font descriptions into loaded FreeType faces and answers questions about text size,
 * metrics and installed fonts. Creating a font only stores its LOGFONT; the first use calls
 * FontObject::Realize, which picks a family, finds its file through fontconfig, loads it at a
 * pixel size and works out the metrics. The measuring functions reach that result through
 * SelectedFont and add up advances tabulated when the face was loaded. FontLibrary holds the
 * shared caches, with separate locks for file lookups, faces and FreeType itself, and each
 * SizedFace locks its own glyph cache.
 */
#include "host/gdi/Fonts.h"

#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"

namespace host::gdi {
namespace {

// Code points of the bytes 0x80..0x9F of code page 1252; the five unassigned
// bytes keep their own value, which no face maps, so they measure as the
// default glyph.
const char32_t kHigh1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F the code page agrees with Unicode, so the byte is the code point: 0xE9
// stays 0xE9, while 0x80 becomes 0x20AC.
char32_t CodePoint1252(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHigh1252[c - 0x80] : c; }

// The letters whose average advance is the font's average character width.
constexpr char kAverageLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Sizes beyond this many pixels are taken as this size.
constexpr long kMaxPixels = 4096;

// The platform's face names and the installed families that stand in for them.
struct Alias {
  // The name a font reports through GetTextFace when it was asked for by this alias, in this
  // spelling.
  const char* name;
  const char* family;
  BYTE ffFamily;
};

// EnumEntries lists these names first and in this order, so an installed family of the same name
// adds no second entry.
const Alias kAliases[] = {
    {"MS Sans Serif", "Liberation Sans", FF_SWISS},
    {"MS Shell Dlg", "Liberation Sans", FF_SWISS},
    {"MS Shell Dlg 2", "Liberation Sans", FF_SWISS},
    {"Microsoft Sans Serif", "Liberation Sans", FF_SWISS},
    {"Arial", "Liberation Sans", FF_SWISS},
    {"Helvetica", "Liberation Sans", FF_SWISS},
    {"Small Fonts", "Liberation Sans", FF_SWISS},
    {"System", "Liberation Sans", FF_SWISS},
    {"Times New Roman", "Liberation Serif", FF_ROMAN},
    {"Times", "Liberation Serif", FF_ROMAN},
    {"MS Serif", "Liberation Serif", FF_ROMAN},
    {"Courier New", "Liberation Mono", FF_MODERN},
    {"Courier", "Liberation Mono", FF_MODERN},
    {"Fixedsys", "Liberation Mono", FF_MODERN},
    {"Terminal", "Liberation Mono", FF_MODERN},
    {"Lucida Console", "Liberation Mono", FF_MODERN},
    {"Tahoma", "DejaVu Sans", FF_SWISS},
    {"Verdana", "DejaVu Sans", FF_SWISS},
    {"Segoe UI", "DejaVu Sans", FF_SWISS},
};

// Compares whole names without regard to case; null means the name goes to fontconfig as it is.
const Alias* FindAlias(std::string_view name) {
  for (const Alias& a : kAliases)
    if (EqualNoCase(a.name, name)) return &a;
  return nullptr;
}

// A font file found for a family and style, with its design metrics.
struct FontFile {
  // Set last in Match, once the file has opened and its metrics have proved usable; the other
  // fields may be partly filled without it.
  bool found = false;
  std::string path;
  // Which face to open in a file that holds several.
  int index = 0;
  std::string family;  // UTF-8, as fontconfig names it
  int unitsPerEm = 0;
  int ascender = 0;   // font units, above the baseline
  int descender = 0;  // font units, below the baseline (positive)
};

using FileKey = std::tuple<std::string, bool, bool, bool>;
using FaceKey = std::tuple<std::string, int, int, int>;

// FreeType's 26.6 values count 64 units to the pixel: 64 gives 1 and 65 gives 2. Ascent and
// descent use this so that a partly covered row still counts.
int Pixels26_6Ceil(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }
// Rounds to the nearest pixel, halves upwards: 95 gives 1 and 96 gives 2.
int Pixels26_6Round(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

// The FreeType library, the family lookups and the loaded faces. One for the
// process; it is never destroyed, so that faces held by stock fonts stay
// valid until exit.
class FontLibrary {
 public:
  static FontLibrary& Get() {
    static FontLibrary* library = new FontLibrary;
    return *library;
  }

  // The file for a family name (UTF-8) in a style, looked up once.
  FontFile Find(const std::string& family, bool bold, bool italic, bool mono) {
    std::lock_guard<std::mutex> lock(filesMutex_);
    // The family is put in upper case so that spellings differing only in case share one entry.
    FileKey key{UpperString(family), bold, italic, mono};
    auto it = files_.find(key);
    if (it != files_.end()) return it->second;
    FontFile file = Match(family, bold, italic, mono);
    // A failed lookup is remembered too, so a family that could not be found is not searched for
    // again in this process.
    files_[key] = file;
    return file;
  }

  // The face of a file at a pixel size, loaded once and shared while in use.
  std::shared_ptr<SizedFace> Face(const FontFile& file, int xPixels, int yPixels) {
    // Held while loading, so two threads asking for the same size get one face. Load takes
    // ftMutex_ inside this lock; DoneFace must therefore never take facesMutex_, as a failed Load
    // destroys its face while this lock is held.
    std::lock_guard<std::mutex> lock(facesMutex_);
    FaceKey key{file.path, file.index, xPixels, yPixels};
    auto it = faces_.find(key);
    if (it != faces_.end()) {
      // The map holds weak pointers, so a face lives only as long as its users; an expired entry
      // leads to a fresh load.
      if (std::shared_ptr<SizedFace> face = it->second.lock()) return face;
    }
    std::shared_ptr<SizedFace> face = Load(file, xPixels, yPixels);
    if (!face) return nullptr;
    // Drops entries of faces that are gone, which keeps the map from growing with every size ever
    // used.
    for (auto i = faces_.begin(); i != faces_.end();) i = i->second.expired() ? faces_.erase(i) : std::next(i);
    faces_[key] = face;
    return face;
  }

  // FreeType's library object keeps track of its open faces, so closing one must not run beside
  // opening another.
  void DoneFace(FT_Face face) {
    std::lock_guard<std::mutex> lock(ftMutex_);
    FT_Done_Face(face);
  }

 private:
  // A failure here is not reported at once: Open or Match then finds nothing, RealizeFont returns
  // null, and the text functions fail with ERROR_NOT_SUPPORTED.
  FontLibrary() {
    if (FT_Init_FreeType(&ft_) != 0) ft_ = nullptr;
    fontconfig_ = FcInit() == FcTrue;
  }

  // The caller owns the returned face and must pass it to DoneFace or to a SizedFace. The lock
  // ends on return, so DoneFace can take it again.
  FT_Face Open(const std::string& path, int index) {
    if (!ft_) return nullptr;
    std::lock_guard<std::mutex> lock(ftMutex_);
    FT_Face face = nullptr;
    if (FT_New_Face(ft_, path.c_str(), index, &face) != 0) return nullptr;
    // Faces with bitmaps only are refused, since the sizes and metrics below rely on scaling an
    // outline.
    if (!FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      return nullptr;
    }
    return face;
  }

  // fontconfig's best scalable match; the file must open with FreeType.
  FontFile Match(const std::string& family, bool bold, bool italic, bool mono) {
    FontFile file;
    if (!fontconfig_) return file;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return file;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig needs both substitutions before a match: the first applies the configured rules,
    // the second fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Gives the nearest font, not necessarily the family asked for, so an unknown name usually
    // still gets a file. file.family tells which family it was.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return file;
    FcChar8* path = nullptr;
    FcChar8* name = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      // path and name point into match, so they are copied before it is destroyed.
      file.path = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) file.index = index;
      if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
        file.family = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
    if (file.path.empty()) return file;
    FT_Face face = Open(file.path, file.index);
    if (!face) return file;
    file.unitsPerEm = face->units_per_EM;
    file.ascender = face->ascender;
    // FreeType counts the descender as negative below the baseline; it is kept positive here so
    // that the two can be added.
    file.descender = -face->descender;
    if (file.family.empty() && face->family_name) file.family = face->family_name;
    DoneFace(face);
    // FaceForCell divides by the sum of ascender and descender, so a file where it is not positive
    // counts as not found.
    file.found = file.unitsPerEm > 0 && file.ascender + file.descender > 0;
    return file;
  }

  std::shared_ptr<SizedFace> Load(const FontFile& file, int xPixels, int yPixels) {
    FT_Face ft = Open(file.path, file.index);
    if (!ft) return nullptr;
    auto face = std::make_shared<SizedFace>();
    // Stored before anything else can fail: from here on the SizedFace destructor closes the face
    // on every way out.
    face->face = ft;
    face->file = file.path;
    face->xPixels = xPixels;
    face->yPixels = yPixels;
    // A width of 0 tells FreeType to use the height for both directions.
    if (FT_Set_Pixel_Sizes(ft, static_cast<FT_UInt>(xPixels), static_cast<FT_UInt>(yPixels)) != 0) return nullptr;
    const FT_Size_Metrics& m = ft->size->metrics;
    face->ascent = Pixels26_6Ceil(m.ascender);
    face->descent = Pixels26_6Ceil(-m.descender);
    face->lineSpacing = Pixels26_6Round(m.height);
    face->maxAdvance = Pixels26_6Round(m.max_advance);
    face->fixedPitch = FT_IS_FIXED_WIDTH(ft);
    // The table belongs to the face and is not freed. It is null in fonts without one; the weight
    // then comes from the style flag.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->usWeightClass)
      face->weight = os2->usWeightClass;
    else
      face->weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
    // Lines: the face's underline, and its strike-out or a third of the ascent.
    FT_Fixed yScale = ft->size->metrics.y_scale;
    // yScale turns font units into 26.6 pixels. The position is negative below the baseline in the
    // font, so the sign is turned to give pixels downwards; at least 1 keeps the line visible at
    // small sizes.
    face->underlinePosition = std::max(1, Pixels26_6Round(-FT_MulFix(ft->underline_position, yScale)));
    face->underlineThickness = std::max(1, Pixels26_6Round(FT_MulFix(ft->underline_thickness, yScale)));
    if (os2 && os2->yStrikeoutSize > 0) {
      face->strikeoutPosition = std::max(1, Pixels26_6Round(FT_MulFix(os2->yStrikeoutPosition, yScale)));
      face->strikeoutThickness = std::max(1, Pixels26_6Round(FT_MulFix(os2->yStrikeoutSize, yScale)));
    } else {
      face->strikeoutPosition = std::max(1, face->ascent / 3);
      face->strikeoutThickness = face->underlineThickness;
    }

    // Gives -1 when the glyph cannot be loaded, which a real advance of 0 must not be confused
    // with.
    auto advance = [ft](FT_UInt glyph) {
      if (FT_Load_Glyph(ft, glyph, SizedFace::kLoadFlags) != 0) return -1;
      return Pixels26_6Round(ft->glyph->advance.x);
    };
    // Glyph 0 is the one a font shows for characters it lacks.
    face->defaultAdvance = std::max(advance(0), 0);
    // Filled before the face is handed out and not changed here afterwards, so the measuring
    // functions read the table without a lock.
    for (int c = 0; c < 256; ++c) {
      FT_UInt glyph = FT_Get_Char_Index(ft, CodePoint1252(static_cast<unsigned char>(c)));
      int a = glyph ? advance(glyph) : -1;
      face->advances[c] = a >= 0 ? a : face->defaultAdvance;
    }
    return face;
  }

  FT_Library ft_ = nullptr;
  bool fontconfig_ = false;
  // Guards opening and closing faces on ft_. It may be taken while filesMutex_ or facesMutex_ is
  // held, never the other way round.
  std::mutex ftMutex_;
  std::mutex filesMutex_;
  std::map<FileKey, FontFile> files_;
  std::mutex facesMutex_;
  std::map<FaceKey, std::weak_ptr<SizedFace>> faces_;
};

// The face a LOGFONT asks for: the family to look up and the name the font
// reports.
struct FaceChoice {
  std::string family;  // UTF-8
  std::string name;    // code page 1252; empty: the matched family's name
  BYTE ffFamily = FF_DONTCARE;
  // Set only for names without an alias; the fixed-pitch aliases already name a monospaced family.
  bool mono = false;
};

FaceChoice ChooseFace(const LOGFONT& lf) {
  // The name may fill the whole array without a terminator, so the length is bounded.
  std::string requested(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  // The low two bits hold the pitch, the high four the family.
  BYTE pitch = lf.lfPitchAndFamily & 0x03;
  BYTE family = lf.lfPitchAndFamily & 0xF0;
  if (requested.empty()) {
    // No name: the mapper chooses by pitch and family.
    if (pitch == FIXED_PITCH || family == FF_MODERN)
      requested = "Courier New";
    else if (family == FF_ROMAN)
      requested = "Times New Roman";
    else
      requested = "Arial";
  }
  FaceChoice choice;
  // The names chosen above for an empty request are aliases too, so a font without a name reports,
  // for example, "Arial".
  if (const Alias* alias = FindAlias(requested)) {
    choice.family = alias->family;
    choice.name = alias->name;
    choice.ffFamily = alias->ffFamily;
  } else {
    choice.family = AnsiToUtf8(requested);
    choice.ffFamily = family;
    choice.mono = pitch == FIXED_PITCH;
  }
  return choice;
}

// The lower bound keeps a size of 0 from reaching FreeType, where it has a meaning of its own.
long ClampPixels(long v) { return std::clamp<long>(v, 1, kMaxPixels); }

// The largest em whose hinted cell fits `cell` pixels, starting from the
// scaled estimate.
std::shared_ptr<SizedFace> FaceForCell(FontLibrary& library, const FontFile& file, int cell, int* em) {
  // Scales the cell by em over ascent plus descent: with 1000 units per em, 900 above and 300
  // below, a cell of 16 gives 13.33, so 13. Hinting and rounding up can make the real cell differ,
  // hence the steps below.
  long guess = std::lround(static_cast<double>(cell) * file.unitsPerEm / (file.ascender + file.descender));
  int size = static_cast<int>(ClampPixels(guess));
  std::shared_ptr<SizedFace> face = library.Face(file, 0, size);
  // Moves one pixel at a time and at most eight times. A null face from the first load skips the
  // loop and is returned.
  for (int step = 0; face && step < 8; ++step) {
    int height = face->ascent + face->descent;
    if (height > cell && size > 1) {
      std::shared_ptr<SizedFace> smaller = library.Face(file, 0, size - 1);
      if (!smaller) break;
      face = smaller;
      --size;
    } else if (height < cell && size < kMaxPixels) {
      std::shared_ptr<SizedFace> larger = library.Face(file, 0, size + 1);
      // A larger size is taken only if it still fits. This also stops the loop from swinging
      // between a size that is too small and one that is too large.
      if (!larger || larger->ascent + larger->descent > cell) break;
      face = larger;
      ++size;
    } else {
      break;
    }
  }
  *em = size;
  return face;
}

int AverageWidth(const SizedFace& face) {
  long sum = 0;
  for (const char* p = kAverageLetters; *p; ++p) sum += face.advances[static_cast<unsigned char>(*p)];
  // sizeof counts the terminator, so n is 52. Adding half of it rounds to nearest: a sum of 390
  // gives 416 / 52 = 8.
  long n = sizeof kAverageLetters - 1;
  return static_cast<int>((sum + n / 2) / n);
}

std::shared_ptr<const RealizedFont> RealizeFont(const LOGFONT& lf) {
  FontLibrary& library = FontLibrary::Get();
  FaceChoice choice = ChooseFace(lf);
  // fontconfig is asked for two weights only; a request for 600 gets the regular face.
  bool bold = lf.lfWeight >= FW_BOLD;
  bool italic = lf.lfItalic != 0;
  FontFile file = library.Find(choice.family, bold, italic, choice.mono);
  if (!file.found) {
    // The last resort when the chosen family gave no usable file. The name is cleared so that the
    // font reports the family really found.
    file = library.Find("sans-serif", bold, italic, false);
    choice.name.clear();
    choice.ffFamily = FF_SWISS;
  }
  if (!file.found) return nullptr;

  // Cell or em height as the platform reads lfHeight.
  long height = lf.lfHeight == 0 ? 16 : lf.lfHeight;
  int em = 0;
  int cell = 0;
  std::shared_ptr<SizedFace> face;
  // A negative height is the em size and a positive one the whole cell: -13 gives an em of 13
  // pixels, while 16 searches for the em whose ascent and descent fit in 16. cell stays 0 in the
  // first case, which turns off the filling up of the descent below.
  if (height < 0) {
    em = static_cast<int>(ClampPixels(-static_cast<long>(height)));
    face = library.Face(file, 0, em);
  } else {
    cell = static_cast<int>(ClampPixels(height));
    face = FaceForCell(library, file, cell, &em);
  }
  if (!face) return nullptr;

  // A width scales the characters so that their average advance is that wide.
  long width = std::labs(static_cast<long>(lf.lfWidth));
  if (width > 0) {
    int natural = AverageWidth(*face);
    if (natural > 0) {
      // Stretches x by the wanted over the natural average: em 16, natural 8 and width 6 give x =
      // 12. The height is untouched, but the face is another one with its own advances.
      int x = static_cast<int>(ClampPixels(std::lround(static_cast<double>(em) * width / natural)));
      if (x != em) face = library.Face(file, x, em);
      if (!face) return nullptr;
    }
  }

  auto font = std::make_shared<RealizedFont>();
  font->face = face;
  font->faceName = choice.name.empty() ? Utf8ToAnsi(file.family) : choice.name;
  TEXTMETRIC& tm = font->metrics;
  tm.tmAscent = face->ascent;
  tm.tmDescent = face->descent;
  // A requested cell height is met exactly; the rounding left over goes below
  // the baseline.
  if (cell > tm.tmAscent + tm.tmDescent) tm.tmDescent = cell - tm.tmAscent;
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // The part of the height beyond the em: a cell of 16 with an em of 13 gives 3.
  tm.tmInternalLeading = std::max(tm.tmHeight - em, 0);
  tm.tmExternalLeading = std::max(face->lineSpacing - (face->ascent + face->descent), 0);
  tm.tmAveCharWidth = AverageWidth(*face);
  int widest = face->maxAdvance;
  // Advances are rounded one by one and may pass the face's stated maximum, so the table is
  // checked as well.
  for (int c = 0x20; c < 256; ++c) widest = std::max(widest, face->advances[c]);
  tm.tmMaxCharWidth = widest;
  tm.tmWeight = face->weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x1E;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = italic ? 0xFF : 0;
  tm.tmUnderlined = lf.lfUnderline ? 0xFF : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
  // Without a known family only a fixed-pitch face gets one, FF_MODERN.
  BYTE ffFamily = choice.ffFamily ? choice.ffFamily : static_cast<BYTE>(face->fixedPitch ? FF_MODERN : FF_DONTCARE);
  // TMPF_FIXED_PITCH means the opposite of its name: the bit is set for variable-pitch fonts.
  tm.tmPitchAndFamily = static_cast<BYTE>((face->fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                          ffFamily);
  // DEFAULT_CHARSET is a request rather than a charset, so it is reported as ANSI_CHARSET; other
  // values come back as given.
  tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  font->mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  return font;
}

// The realized font selected into a DC; null (with the error set) when the
// DC is invalid or its font cannot be loaded.
std::shared_ptr<const RealizedFont> SelectedFont(HDC dc, int* charExtra = nullptr) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return nullptr;
  std::shared_ptr<GdiObject> object;
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    // The font is held by a shared pointer taken under the DC's lock and realized after its
    // release. Loading a file then does not block other users of the DC, and the font stays alive
    // even if it is deselected meanwhile.
    object = record->state.font.object();
    if (charExtra) *charExtra = record->state.charExtra;
  }
  std::shared_ptr<const RealizedFont> font;
  // The type is checked before the cast, which does no check itself.
  if (object && object->ObjectType() == OBJ_FONT) font = static_cast<FontObject&>(*object).Realize();
  if (!font) SetLastError(ERROR_NOT_SUPPORTED);
  return font;
}

}  // namespace

// May run at any time, even at process exit, because the library object is never destroyed.
SizedFace::~SizedFace() {
  if (face) FontLibrary::Get().DoneFace(face);
}

std::shared_ptr<const Glyph> SizedFace::Render(unsigned char c, bool mono) {
  // Covers the cache and the FreeType face, whose single glyph slot is overwritten by each load.
  std::lock_guard<std::mutex> lock(mutex);
  // Black-and-white and grey glyphs are cached apart, as the same byte gives different bitmaps.
  std::shared_ptr<const Glyph>& slot = glyphs_[mono ? 1 : 0][c];
  if (slot) return slot;
  auto glyph = std::make_shared<Glyph>();
  FT_UInt index = FT_Get_Char_Index(face, CodePoint1252(c));
  FT_Int32 flags = kLoadFlags | FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : 0);
  // On failure the empty glyph is cached as well, so callers get a glyph without pixels rather
  // than null, and the load is not tried again.
  if (FT_Load_Glyph(face, index, flags) == 0) {
    const FT_Bitmap& b = face->glyph->bitmap;
    glyph->left = face->glyph->bitmap_left;
    glyph->top = face->glyph->bitmap_top;
    glyph->width = static_cast<int>(b.width);
    glyph->height = static_cast<int>(b.rows);
    glyph->coverage.assign(static_cast<size_t>(glyph->width) * glyph->height, 0);
    for (int y = 0; y < glyph->height; ++y) {
      // Rows are pitch bytes apart, which need not equal the width, while coverage is packed
      // without padding.
      const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
      uint8_t* out = glyph->coverage.data() + static_cast<size_t>(y) * glyph->width;
      for (int x = 0; x < glyph->width; ++x) {
        // Black-and-white rows hold eight pixels a byte, the leftmost in the highest bit: x = 10
        // is byte 1, shifted by 5. Grey values are stretched to 0 to 255 when the bitmap has fewer
        // levels.
        if (b.pixel_mode == FT_PIXEL_MODE_MONO)
          out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        else if (b.pixel_mode == FT_PIXEL_MODE_GRAY)
          out[x] = static_cast<uint8_t>(b.num_grays == 256 ? row[x] : row[x] * 255 / std::max(1, b.num_grays - 1));
      }
    }
  }
  slot = std::move(glyph);
  return slot;
}

int FontObject::Describe(int size, void* buffer) const {
  // Without a buffer the call only tells the size needed; a smaller buffer gets the first part of
  // the record.
  if (!buffer) return sizeof(LOGFONT);
  int n = std::min<int>(size, sizeof(LOGFONT));
  std::memcpy(buffer, &logfont, n);
  return n;
}

std::shared_ptr<const RealizedFont> FontObject::Realize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // tried_ is kept apart from realized_ because null is a valid outcome: a font that failed to
  // load is not tried again.
  if (!tried_) {
    realized_ = RealizeFont(logfont);
    tried_ = true;
  }
  return realized_;
}

bool StockFontLogFont(int index, LOGFONT* lf) {
  struct Stock {
    int index;
    LONG height;
    LONG weight;
    BYTE charSet;
    BYTE pitchAndFamily;
    const char* face;
  };
  // Positive heights are cell heights and negative ones em heights, as in RealizeFont.
  static const Stock kStock[] = {
      {SYSTEM_FONT, 16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System"},
      {DEVICE_DEFAULT_FONT, 16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System"},
      {DEFAULT_GUI_FONT, -11, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg"},
      {ANSI_VAR_FONT, -11, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"},
      {ANSI_FIXED_FONT, -13, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier"},
      {SYSTEM_FIXED_FONT, -13, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier"},
      {OEM_FIXED_FONT, -12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal"},
  };
  for (const Stock& s : kStock) {
    if (s.index != index) continue;
    // Clears the fields the table does not give, such as italic, underline and width.
    std::memset(lf, 0, sizeof *lf);
    lf->lfHeight = s.height;
    lf->lfWeight = s.weight;
    lf->lfCharSet = s.charSet;
    lf->lfPitchAndFamily = s.pitchAndFamily;
    CopyBounded(lf->lfFaceName, LF_FACESIZE, s.face);
    return true;
  }
  // An index that is not a stock font leaves *lf untouched.
  return false;
}

LONG PointsToHeight(int points) {
  // At 96 pixels and 72 points to the inch, 8 points give 768, then 804 / 72 = 11, so the result
  // is -11, an em height. Halves round away from zero, and the wide type keeps the product from
  // overflowing.
  long long pixels = static_cast<long long>(points) * 96;
  long long rounded = pixels >= 0 ? (pixels + 36) / 72 : (pixels - 36) / 72;
  return static_cast<LONG>(-rounded);
}

}  // namespace host::gdi

using namespace host::gdi;

HFONT CreateFontIndirect(const LOGFONT* logfont) {
  if (!logfont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Works on a copy so that the name can be cut off at the array's end without changing the
  // caller's record. No font file is looked up here, so an unknown name does not make the call
  // fail.
  LOGFONT lf = *logfont;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddGdiObject(std::make_shared<FontObject>(lf)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONT lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Only the low eight bits of this and the other DWORD arguments are kept.
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // Without a name the field stays empty and ChooseFace goes by pitch and family.
  if (faceName) host::CopyBounded(lf.lfFaceName, LF_FACESIZE, faceName);
  return CreateFontIndirect(&lf);
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, LPSIZE size) {
  if (!size || count < 0 || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int extra = 0;
  std::shared_ptr<const RealizedFont> font = SelectedFont(dc, &extra);
  if (!font) return FALSE;
  long long width = 0;
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. The
  // extra spacing is added after each character, the last one included.
  for (int i = 0; i < count; ++i) width += font->face->advances[static_cast<unsigned char>(text[i])] + extra;
  // Summed in a wide type and capped, so that a very long text cannot wrap round to a negative
  // width.
  size->cx = static_cast<LONG>(std::min<long long>(width, 0x7FFFFFFF));
  size->cy = font->metrics.tmHeight;
  return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32(dc, text, count, size);
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC metrics) {
  if (!metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<const RealizedFont> font = SelectedFont(dc);
  if (!font) return FALSE;
  *metrics = font->metrics;
  return TRUE;
}

int GetTextFace(HDC dc, int size, LPSTR name) {
  std::shared_ptr<const RealizedFont> font = SelectedFont(dc);
  if (!font) return 0;
  // Counts the terminator, as does the return value: "Arial" needs 6, and a buffer of 4 returns 4.
  int needed = static_cast<int>(font->faceName.size()) + 1;
  if (!name) return needed;
  if (size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  host::CopyBounded(name, static_cast<size_t>(size), font->faceName);
  return std::min(needed, size);
}

BOOL GetCharWidth32(HDC dc, UINT first, UINT last, LPINT widths) {
  if (!widths || first > last) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<const RealizedFont> font = SelectedFont(dc);
  if (!font) return FALSE;
  // widths must have room for last - first + 1 values. The loop ends on equality because c <= last
  // would always hold when last is the largest UINT. The DC's extra spacing is left out.
  for (UINT c = first;; ++c) {
    *widths++ = c < 256 ? font->face->advances[c] : font->face->defaultAdvance;
    if (c == last) break;
  }
  return TRUE;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths) { return GetCharWidth32(dc, first, last, widths); }

BOOL GetTextExtentExPoint(HDC dc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  if (!size || count < 0 || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int extra = 0;
  std::shared_ptr<const RealizedFont> font = SelectedFont(dc, &extra);
  if (!font) return FALSE;
  long long width = 0;
  int fits = 0;
  bool counting = true;
  for (int i = 0; i < count; ++i) {
    width += font->face->advances[static_cast<unsigned char>(text[i])] + extra;
    LONG clamped = static_cast<LONG>(std::min<long long>(width, 0x7FFFFFFF));
    // Filled for every character, even those past maxExtent, so dx needs count entries. Advances
    // of 6, 6 and 6 with a limit of 13 give 6, 12 and 18, a fit of 2 and a width of 18.
    if (dx) dx[i] = clamped;
    // Once a character does not fit, counting stays off, even if a negative extra spacing brings
    // the width back under the limit.
    if (counting && width <= maxExtent)
      ++fits;
    else
      counting = false;
  }
  if (fit) *fit = fits;
  size->cx = static_cast<LONG>(std::min<long long>(width, 0x7FFFFFFF));
  size->cy = font->metrics.tmHeight;
  return TRUE;
}

namespace {

struct EnumEntry {
  LOGFONT logfont;
  TEXTMETRIC metrics;
};

// The faces that EnumFonts lists, measured once: the platform's names the
// host maps, then every installed scalable family.
const std::vector<EnumEntry>& EnumEntries() {
  static std::once_flag once;
  // Never destroyed and not changed after the first call, so references to entries stay valid
  // until exit.
  static std::vector<EnumEntry>* entries = new std::vector<EnumEntry>;
  std::call_once(once, [] {
    std::vector<std::string> names;
    for (const Alias& a : kAliases) names.emplace_back(a.name);
    if (FcInit() == FcTrue) {
      FcPattern* pattern = FcPatternCreate();
      FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
      if (pattern && objects) {
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
          std::vector<std::string> families;
          for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            // The name is converted and copied here, as it belongs to the set destroyed below.
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
              families.push_back(host::Utf8ToAnsi(reinterpret_cast<const char*>(family)));
          }
          FcFontSetDestroy(set);
          std::sort(families.begin(), families.end(),
                    [](const std::string& a, const std::string& b) { return host::CompareNoCase(a, b) < 0; });
          for (const std::string& f : families) names.push_back(f);
        }
      }
      if (objects) FcObjectSetDestroy(objects);
      if (pattern) FcPatternDestroy(pattern);
    }
    std::vector<std::string> seen;
    for (const std::string& name : names) {
      // A name that would be cut off in lfFaceName is left out, since the shortened name would not
      // ask for the same font.
      if (name.empty() || name.size() >= LF_FACESIZE) continue;
      bool dup = false;
      for (const std::string& s : seen) dup = dup || host::EqualNoCase(s, name);
      if (dup) continue;
      seen.push_back(name);
      EnumEntry e{};
      e.logfont.lfHeight = 16;
      e.logfont.lfWeight = FW_NORMAL;
      e.logfont.lfCharSet = ANSI_CHARSET;
      host::CopyBounded(e.logfont.lfFaceName, LF_FACESIZE, name);
      std::shared_ptr<const RealizedFont> font = RealizeFont(e.logfont);
      // A name for which no face can be loaded is not listed.
      if (!font) continue;
      e.metrics = font->metrics;
      // The requested height is replaced by the measured one, and the width comes from the average
      // character.
      e.logfont.lfHeight = font->metrics.tmHeight;
      e.logfont.lfWidth = font->metrics.tmAveCharWidth;
      e.logfont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
      e.logfont.lfQuality = DEFAULT_QUALITY;
      // Turns the reversed TMPF_FIXED_PITCH bit back into the LOGFONT's pitch values and keeps the
      // family bits.
      e.logfont.lfPitchAndFamily = static_cast<BYTE>(
          ((font->metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH) |
          (font->metrics.tmPitchAndFamily & 0xF0));
      entries->push_back(e);
    }
  });
  return *entries;
}

}  // namespace

int EnumFonts(HDC dc, LPCSTR face, FONTENUMPROC proc, LPARAM data) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The DC only has to be valid; the list does not depend on it.
  if (!GetDeviceContext(dc)) return 0;
  int result = 0;
  for (const EnumEntry& e : EnumEntries()) {
    // A null or empty face lists everything, any other only the entry of that name.
    if (face && *face && !host::EqualNoCase(face, e.logfont.lfFaceName)) continue;
    // Called with no lock held, so proc may create or measure fonts. Returning 0 ends the listing;
    // the result is its last value, or 0 when no name matched.
    result = proc(&e.logfont, &e.metrics, TRUETYPE_FONTTYPE, data);
    if (result == 0) break;
  }
  return result;
}

int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  return EnumFonts(dc, family, proc, data);
}
