/*
 * Checks font creation, selection and text measurement through the GDI calls, from record layouts
 * to measuring on several threads. Most tests build a font with MakeFont, hand it to a FontDC that
 * selects it into a memory DC, and then read metrics, extents and the face name through that
 * object. One test works out the expected numbers with fontconfig and FreeType directly, so a
 * change in hinting or rounding shows up as a difference in pixels. The alias table and the height
 * rules are stated here as data, and a new face or alias has to be added to those lists to be
 * covered.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstddef>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"

namespace {

// The average width test divides by 52, the number of letters here, and adds half of that to
// round. Changing this string means changing both constants there.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The sign of the height matters: negative asks for an em height, positive for a cell height. A
// width of 0 keeps the natural proportions. The caller owns the font, usually by passing it
// straight to a FontDC.
HFONT MakeFont(LONG height, const char* face, LONG weight = FW_NORMAL, BOOL italic = FALSE, LONG width = 0) {
  return CreateFont(height, width, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

// A memory DC with one font selected; the font is deleted with it.
class FontDC {
 public:
  // Pass owned as false for stock fonts, so that the destructor leaves them alone.
  explicit FontDC(HGDIOBJ font, bool owned = true) : dc_(CreateCompatibleDC(nullptr)), font_(font), owned_(owned) {
    previous_ = SelectObject(dc_, font_);
  }
  // The font is deselected first and deleted last, because a GDI object must not be deleted while
  // a DC still has it selected.
  ~FontDC() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    if (owned_) DeleteObject(font_);
  }
  // A copy would delete the same DC and font a second time.
  FontDC(const FontDC&) = delete;
  FontDC& operator=(const FontDC&) = delete;

  HDC dc() const { return dc_; }
  bool selected() const { return previous_ != nullptr; }
  // EXPECT is used because ASSERT cannot return from a function with a result. After a failure the
  // caller goes on with a zeroed record.
  TEXTMETRIC Metrics() const {
    TEXTMETRIC tm{};
    EXPECT_TRUE(GetTextMetrics(dc_, &tm));
    return tm;
  }
  // The size starts at -1 so that a call which succeeds without writing it cannot pass for an
  // empty extent.
  SIZE Extent(const std::string& text) const {
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32(dc_, text.data(), static_cast<int>(text.size()), &size));
    return size;
  }
  std::string Face() const {
    char name[LF_FACESIZE] = {};
    EXPECT_GT(GetTextFace(dc_, sizeof name, name), 0);
    return name;
  }

 private:
  HDC dc_;
  HGDIOBJ font_;
  bool owned_;
  HGDIOBJ previous_ = nullptr;
};

// The em is the cell without its internal leading: a 16-pixel cell with 3 pixels of leading has an
// em of 13.
int Em(const TEXTMETRIC& tm) { return tm.tmHeight - tm.tmInternalLeading; }

TEST(Fonts, RecordLayoutsAreThePlatforms) {
  // Four 4-byte fields precede the weight, which puts it at 16. Eight single-byte fields fill 20
  // to 27, and the name follows at 28 without padding.
  EXPECT_EQ(offsetof(LOGFONT, lfWeight), 16u);
  EXPECT_EQ(offsetof(LOGFONT, lfItalic), 20u);
  EXPECT_EQ(offsetof(LOGFONT, lfPitchAndFamily), 27u);
  EXPECT_EQ(offsetof(LOGFONT, lfFaceName), 28u);
  // This is the eleventh 4-byte field, at 10 * 4 = 40. The four one-byte characters then take 44
  // to 47, so these offsets hold only for the single-byte record.
  EXPECT_EQ(offsetof(TEXTMETRIC, tmDigitizedAspectY), 40u);
  EXPECT_EQ(offsetof(TEXTMETRIC, tmFirstChar), 44u);
  EXPECT_EQ(offsetof(TEXTMETRIC, tmItalic), 48u);
  EXPECT_EQ(offsetof(TEXTMETRIC, tmCharSet), 52u);
}

TEST(Fonts, StockFonts) {
  struct Case {
    int index;
    const char* face;
    LONG height;  // the LOGFONT's: negative is the em, positive the cell
    bool fixed;
    LONG weight;
  } cases[] = {
      {SYSTEM_FONT, "System", 16, false, FW_BOLD},
      {DEVICE_DEFAULT_FONT, "System", 16, false, FW_BOLD},
      {DEFAULT_GUI_FONT, "MS Shell Dlg", -11, false, FW_NORMAL},
      {ANSI_VAR_FONT, "MS Sans Serif", -11, false, FW_NORMAL},
      {ANSI_FIXED_FONT, "Courier", -13, true, FW_NORMAL},
      {SYSTEM_FIXED_FONT, "Courier", -13, true, FW_NORMAL},
      {OEM_FIXED_FONT, "Terminal", -12, true, FW_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    HGDIOBJ stock = GetStockObject(c.index);
    ASSERT_NE(stock, nullptr);
    LOGFONT lf;
    ASSERT_EQ(GetObject(stock, sizeof lf, &lf), (int)sizeof lf);
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_STREQ(lf.lfFaceName, c.face);

    // Stock fonts belong to the system, hence no ownership here.
    FontDC f(stock, false);
    TEXTMETRIC tm = f.Metrics();
    EXPECT_EQ(f.Face(), c.face);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The sign selects the rule: 16 demands a cell of exactly 16, while -11 demands an em of 11
    // and leaves the cell height to the face.
    if (c.height > 0)
      EXPECT_EQ(tm.tmHeight, c.height);
    else
      EXPECT_EQ(Em(tm), -c.height);
    EXPECT_EQ(tm.tmWeight, c.weight);
    // The flag reads backwards: TMPF_FIXED_PITCH is set for variable pitch fonts and clear for
    // fixed ones.
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixed);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(f.Extent("Cancel").cy, tm.tmHeight);
  }
}

TEST(Fonts, ExtentsAddUpTheAdvances) {
  FontDC f(MakeFont(-11, "MS Shell Dlg"));
  TEXTMETRIC tm = f.Metrics();

  SIZE empty{-1, -1};
  // Measuring no characters is a success, not an error: the width is 0 but the height is still
  // that of the cell.
  ASSERT_TRUE(GetTextExtentPoint32(f.dc(), "", 0, &empty));
  EXPECT_EQ(empty.cx, 0);
  EXPECT_EQ(empty.cy, tm.tmHeight);

  // Longer text is wider, and a string measures as the sum of its parts
  // (no kerning: "AV" is as wide as "A" and "V").
  const std::string text = "Do you want to save the changes? AVAWTo";
  LONG last = 0;
  // Each step splits off just the last character, so by the end the whole string is proved to be
  // the sum of its single advances. The first step also measures an empty prefix.
  for (size_t n = 1; n <= text.size(); ++n) {
    SIZE s = f.Extent(text.substr(0, n));
    EXPECT_GE(s.cx, last);
    EXPECT_EQ(s.cx, f.Extent(text.substr(0, n - 1)).cx + f.Extent(text.substr(n - 1, 1)).cx);
    EXPECT_EQ(s.cy, tm.tmHeight);
    last = s.cx;
  }
  EXPECT_GT(f.Extent("Save changes").cx, f.Extent("Save").cx);

  // The character widths agree with the extents, and the average width is
  // the rounded mean of the letters.
  std::vector<INT> widths(256);
  ASSERT_TRUE(GetCharWidth32(f.dc(), 0, 255, widths.data()));
  LONG sum = 0;
  // Both ends of the range given to GetCharWidth32 are included, so codes 0 to 255 fill 256
  // entries and a character's code is its index.
  for (const char* p = kLetters; *p; ++p) sum += widths[static_cast<unsigned char>(*p)];
  EXPECT_EQ(f.Extent(kLetters).cx, sum);
  // Adding half the divisor turns truncation into rounding: a sum of 300 gives 326 / 52 = 6, and
  // 280 gives 306 / 52 = 5.
  EXPECT_EQ(tm.tmAveCharWidth, (sum + 26) / 52);
  for (int c = 0x20; c < 256; ++c) EXPECT_LE(widths[c], tm.tmMaxCharWidth) << c;

  SIZE old{0, 0};
  ASSERT_TRUE(GetTextExtentPoint(f.dc(), text.data(), static_cast<int>(text.size()), &old));
  EXPECT_EQ(old.cx, f.Extent(text).cx);
  EXPECT_EQ(old.cy, tm.tmHeight);
}

// Finds a family's regular face as fontconfig has it.
std::string FontFile(const char* family) {
  // Both substitutions have to run before the match, since they fill in the configured rules and
  // defaults it relies on. A family that is not installed can still yield another family's file,
  // while an empty result means that no file was found.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string path;
  FcChar8* file = nullptr;
  // The file name belongs to the matched pattern, so it is copied into the string before the
  // pattern is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  return path;
}

TEST(Fonts, MetricsAndAdvancesAreFreeTypesHintedValues) {
  std::string path = FontFile("Liberation Sans");
  ASSERT_FALSE(path.empty());
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
  // Eleven pixels per em corresponds to the height of -11 given to MakeFont below. The two have to
  // change together.
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 11), 0);
  auto advance = [&](FT_UInt glyph) {
    EXPECT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT), 0);
    // FreeType advances are in 64ths of a pixel. Adding 32 before the shift rounds to the nearest
    // pixel: 6.5 pixels is 416, and 448 >> 6 is 7.
    return static_cast<LONG>((face->glyph->advance.x + 32) >> 6);
  };

  // "Caf\xe9 \x80 5" in code page 1252 is "Café € 5".
  const char32_t unicode[] = {'C', 'a', 'f', 0xE9, ' ', 0x20AC, ' ', '5'};
  LONG expected = 0;
  for (char32_t c : unicode) {
    FT_UInt glyph = FT_Get_Char_Index(face, c);
    // Glyph 0 is the face's missing-character glyph, so without this check an absent character
    // would quietly add the wrong advance.
    ASSERT_NE(glyph, 0u);
    expected += advance(glyph);
  }
  LONG notdef = advance(0);
  // Adding 63 rounds up, so 583 (just over 9 pixels) becomes 10. The descender is negative in
  // FreeType and is negated first, so that it too rounds away from the baseline.
  int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // Arial is expected to stand on Liberation Sans, the file measured above, which is what makes
  // the numbers comparable.
  FontDC f(MakeFont(-11, "Arial"));
  EXPECT_EQ(f.Extent("Caf\xe9 \x80 5").cx, expected);
  // 0x81 has no character in code page 1252: it measures as the default glyph.
  EXPECT_EQ(f.Extent("\x81").cx, notdef);
  TEXTMETRIC tm = f.Metrics();
  EXPECT_EQ(tm.tmAscent, ascent);
  EXPECT_EQ(tm.tmDescent, descent);
  EXPECT_EQ(Em(tm), 11);
}

TEST(Fonts, HeightsFollowThePlatformsRules) {
  const char* faces[] = {"Arial", "Times New Roman", "Courier New", "Tahoma", "Unknown Face"};
  for (const char* face : faces) {
    SCOPED_TRACE(face);
    // A positive height is the cell height.
    for (LONG cell : {6, 8, 11, 13, 16, 17, 20, 25, 32, 48}) {
      // The cell must come out exactly as asked, even for tiny sizes and for the unknown name,
      // which takes the fallback face.
      FontDC f(MakeFont(cell, face));
      TEXTMETRIC tm = f.Metrics();
      EXPECT_EQ(tm.tmHeight, cell);
      EXPECT_EQ(tm.tmAscent + tm.tmDescent, cell);
      EXPECT_LE(Em(tm), cell);
      EXPECT_GE(tm.tmInternalLeading, 0);
    }
    // A negative height is the em height.
    for (LONG em : {8, 11, 12, 13, 16, 24}) {
      FontDC f(MakeFont(-em, face));
      TEXTMETRIC tm = f.Metrics();
      EXPECT_EQ(Em(tm), em);
      EXPECT_GE(tm.tmHeight, em);
      EXPECT_EQ(f.Extent("x").cy, tm.tmHeight);
    }
    // Zero is a 16-pixel cell.
    FontDC zero(MakeFont(0, face));
    EXPECT_EQ(zero.Metrics().tmHeight, 16);
  }

  // Point sizes at 96 pixels per inch.
  struct Points {
    int points;
    LONG height;
  } points[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {72, -96}, {0, 0}};
  // A point is 1/72 inch, so the em is points * 96 / 72, rounded and negated: 10 points is 13.33
  // and gives -13. Zero stays zero, which as a font height means the default cell.
  for (const Points& p : points) EXPECT_EQ(host::gdi::PointsToHeight(p.points), p.height) << p.points;

  // Out-of-range heights still give a usable font.
  for (LONG extreme : {LONG(-2147483647 - 1), LONG(2147483647)}) {
    // The lowest value has no positive counterpart in 32 bits, so its em height cannot be found by
    // plain negation.
    FontDC f(MakeFont(extreme, "Arial"));
    EXPECT_GT(f.Metrics().tmHeight, 0);
  }
}

TEST(Fonts, BoldAndItalicPickTheirFaces) {
  const std::string text = "Record the quick brown fox";
  for (const char* face : {"Arial", "Times New Roman", "Courier New", "Tahoma"}) {
    SCOPED_TRACE(face);
    FontDC regular(MakeFont(-13, face));
    FontDC bold(MakeFont(-13, face, FW_BOLD));
    FontDC heavy(MakeFont(-13, face, FW_HEAVY));
    FontDC semibold(MakeFont(-13, face, FW_SEMIBOLD));
    FontDC italic(MakeFont(-13, face, FW_NORMAL, TRUE));
    EXPECT_EQ(regular.Metrics().tmWeight, FW_NORMAL);
    EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
    // FW_BOLD and above take the bold face, lighter weights the regular one.
    EXPECT_EQ(heavy.Extent(text).cx, bold.Extent(text).cx);
    // FW_SEMIBOLD is 600 and FW_BOLD is 700, so this pins the threshold from below as FW_HEAVY
    // does from above.
    EXPECT_EQ(semibold.Extent(text).cx, regular.Extent(text).cx);
    // Equality has to be allowed: in a fixed pitch family the bold advances match the regular
    // ones.
    EXPECT_GE(bold.Extent(text).cx, regular.Extent(text).cx);
    EXPECT_EQ(regular.Metrics().tmItalic, 0);
    EXPECT_NE(italic.Metrics().tmItalic, 0);
    EXPECT_EQ(italic.Face(), face);
    EXPECT_EQ(Em(bold.Metrics()), 13);
  }
}

TEST(Fonts, FixedPitchFacesGiveEqualAdvances) {
  const std::string text = "iiiWWW..MM 123";
  HGDIOBJ fonts[] = {MakeFont(-13, "Courier New"), MakeFont(20, "Lucida Console"), MakeFont(-12, "Fixedsys"),
                     MakeFont(-16, "Courier", FW_BOLD)};
  for (HGDIOBJ font : fonts) {
    // Each FontDC takes over one of the fonts created above and deletes it at the end of its pass.
    FontDC f(font);
    LONG one = f.Extent("M").cx;
    ASSERT_GT(one, 0);
    for (size_t n = 0; n <= text.size(); ++n) EXPECT_EQ(f.Extent(text.substr(0, n)).cx, LONG(n) * one);
    TEXTMETRIC tm = f.Metrics();
    EXPECT_EQ(tm.tmAveCharWidth, one);
    EXPECT_EQ(tm.tmMaxCharWidth, one);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    // The high four bits hold the font family and the low four the pitch flags, hence the mask.
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_MODERN);
  }
  FontDC variable(MakeFont(-13, "Arial"));
  EXPECT_NE(variable.Extent("i").cx, variable.Extent("W").cx);
  EXPECT_EQ(variable.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH);
}

TEST(Fonts, AliasesShareTheirStandInFace) {
  const std::string text = "Enter a name for the new track";
  struct Group {
    const char* family;
    std::vector<const char*> aliases;
  } groups[] = {
      {"Liberation Sans",
       {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif", "Arial", "Helvetica",
        "Small Fonts", "System", "arial"}},
      {"Liberation Serif", {"Times New Roman", "Times", "MS Serif"}},
      {"Liberation Mono", {"Courier New", "Courier", "Fixedsys", "Terminal", "Lucida Console"}},
      {"DejaVu Sans", {"Tahoma", "Verdana", "Segoe UI"}},
  };
  for (const Group& g : groups) {
    FontDC real(MakeFont(-11, g.family));
    EXPECT_EQ(real.Face(), g.family);
    TEXTMETRIC want = real.Metrics();
    for (const char* alias : g.aliases) {
      SCOPED_TRACE(alias);
      FontDC f(MakeFont(-11, alias));
      TEXTMETRIC got = f.Metrics();
      // Equal advances and metrics show that the alias resolves to the same face. The lower-case
      // "arial" entry covers lookup without regard to case.
      EXPECT_EQ(f.Extent(text).cx, real.Extent(text).cx);
      EXPECT_EQ(got.tmHeight, want.tmHeight);
      EXPECT_EQ(got.tmAscent, want.tmAscent);
      EXPECT_EQ(got.tmAveCharWidth, want.tmAveCharWidth);
    }
  }
  // Fonts of one file and size share one loaded face.
  HFONT a = MakeFont(-11, "Arial");
  HFONT b = MakeFont(-11, "MS Sans Serif");
  HFONT c = MakeFont(-11, "Arial", FW_BOLD);
  auto face = [](HFONT f) {
    // The raw pointer is only compared, not followed. The three fonts are kept until both
    // comparisons are done.
    return host::gdi::GetGdiObjectAs<host::gdi::FontObject>(f, OBJ_FONT)->Realize()->face.get();
  };
  EXPECT_EQ(face(a), face(b));
  EXPECT_NE(face(a), face(c));
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(c);

  // The platform's spelling is reported whatever the case asked for.
  FontDC lower(MakeFont(-11, "ms sans serif"));
  EXPECT_EQ(lower.Face(), "MS Sans Serif");

  // A name outside the table is fontconfig's best match, which measures.
  FontDC unknown(MakeFont(-11, "No Such Face Anywhere"));
  EXPECT_FALSE(unknown.Face().empty());
  EXPECT_GT(unknown.Extent(text).cx, 0);
  EXPECT_EQ(Em(unknown.Metrics()), 11);
}

TEST(Fonts, WidthScalesTheCharacters) {
  FontDC natural(MakeFont(-16, "Arial"));
  TEXTMETRIC n = natural.Metrics();
  // The requested width is an average character width, so asking for twice the natural average
  // doubles the characters while the height stays. One pixel of tolerance covers rounding.
  FontDC wide(MakeFont(-16, "Arial", FW_NORMAL, FALSE, n.tmAveCharWidth * 2));
  TEXTMETRIC w = wide.Metrics();
  EXPECT_NEAR(w.tmAveCharWidth, n.tmAveCharWidth * 2, 1);
  EXPECT_EQ(w.tmHeight, n.tmHeight);
  EXPECT_GT(wide.Extent("Wide text").cx, natural.Extent("Wide text").cx * 3 / 2);
}

TEST(Fonts, BadArgumentsAreRefused) {
  FontDC f(MakeFont(-11, "Arial"));
  SIZE size;
  // Cleared first, so that the code read afterwards can only come from the refused call.
  SetLastError(0);
  EXPECT_FALSE(GetTextExtentPoint32(f.dc(), "abc", -1, &size));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetTextExtentPoint32(f.dc(), "abc", 3, nullptr));
  EXPECT_FALSE(GetTextExtentPoint32(f.dc(), nullptr, 3, &size));
  // A null string is accepted when the count is 0, since there is nothing to read.
  EXPECT_TRUE(GetTextExtentPoint32(f.dc(), nullptr, 0, &size));
  EXPECT_EQ(size.cx, 0);
  EXPECT_FALSE(GetTextMetrics(f.dc(), nullptr));

  INT widths[4] = {-1, -1, -1, -1};
  // A range whose first code is above its last is refused, and the -1 in the buffer must survive.
  EXPECT_FALSE(GetCharWidth32(f.dc(), 'b', 'a', widths));
  EXPECT_FALSE(GetCharWidth32(f.dc(), 'a', 'b', nullptr));
  EXPECT_EQ(widths[0], -1);
  // Codes beyond the code page measure as the default glyph.
  ASSERT_TRUE(GetCharWidth32(f.dc(), 0x81, 0x81, widths));
  ASSERT_TRUE(GetCharWidth32(f.dc(), 0x1000, 0x1001, widths + 1));
  EXPECT_EQ(widths[1], widths[0]);
  EXPECT_EQ(widths[2], widths[0]);

  // The face name: its length with a null buffer, truncated to fit otherwise.
  EXPECT_EQ(GetTextFace(f.dc(), 0, nullptr), 6);
  char name[8];
  // The filler reveals any write past the count that was passed.
  std::memset(name, 'z', sizeof name);
  // The count includes the terminator: room for 3 holds "Ar" and its zero, and the full "Arial"
  // counts as 6.
  EXPECT_EQ(GetTextFace(f.dc(), 3, name), 3);
  EXPECT_STREQ(name, "Ar");
  EXPECT_EQ(name[3], 'z');
  EXPECT_EQ(GetTextFace(f.dc(), sizeof name, name), 6);
  EXPECT_STREQ(name, "Arial");
  EXPECT_EQ(GetTextFace(f.dc(), 0, name), 0);
}

const char* const kThreadFaces[] = {"Arial", "Tahoma", "Courier New"};
constexpr char kThreadText[] = "Measured on many threads";

// Returns 3 * 12 = 36 widths in a fixed order, so results from different threads compare directly.
// Every call creates its own DCs and fonts, leaving only the library's internal state shared
// between threads.
std::vector<LONG> MeasureAll() {
  std::vector<LONG> widths;
  for (const char* face : kThreadFaces) {
    for (int em = 9; em < 21; ++em) {
      HFONT font = MakeFont(-em, face);
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, font);
      SIZE s{0, 0};
      GetTextExtentPoint32(dc, kThreadText, sizeof kThreadText - 1, &s);
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(font);
      widths.push_back(s.cx);
    }
  }
  return widths;
}

TEST(Fonts, MeasuringFromSeveralThreadsAgrees) {
  std::vector<LONG> expected = MeasureAll();
  constexpr int kThreads = 6;
  std::vector<std::future<std::vector<LONG>>> results;
  for (int t = 0; t < kThreads; ++t) {
    // The thread holds its own reference to the promise, because a detached thread may outlive
    // this test's locals.
    auto promise = std::make_shared<std::promise<std::vector<LONG>>>();
    results.push_back(promise->get_future());
    // Detached, so that a deadlock fails the test instead of hanging it.
    std::thread([promise] { promise->set_value(MeasureAll()); }).detach();
  }
  for (auto& r : results) {
    // A timeout leaves the test here, before get() could block on a result that never arrives.
    ASSERT_EQ(r.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(r.get(), expected);
  }
}

}  // namespace
