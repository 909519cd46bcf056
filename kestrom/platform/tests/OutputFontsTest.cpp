// Field fonts and output fonts: the field fonts' metrics, the cache of
// output fonts by key, measuring by justification, and font and colour
// switches of the port that make no new host objects once warmed up.
#include <gtest/gtest.h>

#include <cstring>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Text.h"
#include "host/user/Paint.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

class OutputFontsTest : public ::testing::Test {
 protected:
  void TearDown() override { DisposeFieldFonts(); }
};

TEST_F(OutputFontsTest, SameKeySameFont) {
  const OutputFontKey a{0, 0, 14, 0}, bold{0, 0, 14, kFaceBold}, larger{0, 0, 20, 0};
  HFONT first = GetOutputFont(a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetOutputFont(a), first);
  EXPECT_EQ(FindOutputFont(a)->font, first);
  EXPECT_NE(GetOutputFont(bold), first);
  EXPECT_NE(GetOutputFont(larger), first);
  EXPECT_EQ(OutputFontCount(), 3);
  EXPECT_EQ(FindOutputFont(bold)->logFont.lfWeight, 700);
  EXPECT_EQ(FindOutputFont(larger)->logFont.lfHeight, -20);
  FreeOutputFonts();
  EXPECT_EQ(OutputFontCount(), 0);
  EXPECT_EQ(FindOutputFont(a), nullptr);
}

TEST_F(OutputFontsTest, MeasuresByJustification) {
  const char* text = "Allegro";
  RECT left{};
  MeasureOutputText(OutputFontKey{0, 0, 16, 0}, text, -1, &left);
  const int width = left.right - left.left;
  const int height = left.bottom - left.top;
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  const int ascent = FindOutputFont(OutputFontKey{0, 0, 16, 0})->metrics.tmAscent;
  EXPECT_EQ(left.top, -ascent);
  const struct {
    int16_t justification;
    int left, right;
  } table[] = {
      {0, 0, width},          {3, 0, width},          {6, 0, width},          {-1, 0, width},
      {1, -width / 2, width - width / 2},             {4, -width / 2, width - width / 2},
      {2, -width, 0},         {5, -width, 0},         {7, -width, 0},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.justification);
    RECT r{};
    MeasureOutputText(OutputFontKey{0, t.justification, 16, 0}, text, -1, &r);
    EXPECT_EQ(r.left, t.left);
    EXPECT_EQ(r.right, t.right);
    EXPECT_EQ(r.top, -ascent);
    EXPECT_EQ(r.bottom, height - ascent);
  }
}

TEST_F(OutputFontsTest, FieldFontsWithoutInstalledFaceLoseTheirFace) {
  CreateFieldFonts();
  for (int n = 0; n < kFieldFontCount; ++n) {
    SCOPED_TRACE(n);
    const FieldFontRec* f = FieldFont(n);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->cellWidth, 0);
    EXPECT_GT(f->cellHeight, 0);
    EXPECT_EQ(f->charWidths[0], f->cellWidth);
    EXPECT_EQ(f->charWidths[63], f->cellWidth);
    // What the font was made from names the face it has, or none at all.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f->font);
    char face[LF_FACESIZE + 1] = {};
    GetTextFace(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const char* asked = FieldFontDescription(n).lfFaceName;
    if (asked[0]) {
      EXPECT_STRCASEEQ(face, asked);
    }
  }
  EXPECT_EQ(StandardLineHeight(), FieldFont(2)->cellHeight);
  // The descriptions of fonts 1 and 2 differ only in height.
  EXPECT_LT(FieldFont(1)->cellHeight, FieldFont(2)->cellHeight);
}

TEST_F(OutputFontsTest, CheckedFontRefusesASubstitute) {
  HDC dc = GetDC(nullptr);
  LOGFONT lf{};
  lf.lfHeight = -12;
  std::strcpy(lf.lfFaceName, "No Such Face Anywhere");
  HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  EXPECT_EQ(CreateCheckedFont(dc, &lf, true), nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), before);
  HFONT unchecked = CreateCheckedFont(dc, &lf, false);
  EXPECT_NE(unchecked, nullptr);
  SelectObject(dc, before);
  DeleteObject(unchecked);
  ReleaseDC(nullptr, dc);
}

TEST_F(OutputFontsTest, SwitchesMakeNoObjectsAfterWarmUp) {
  HWND window = kestrom::testing::MakeTestWindow("FontSwitchWindow", "fonts", 0, 0, 200, 100);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  const OutputFontKey keys[] = {{0, 0, 12, 0}, {0, 2, 18, kFaceItalic}};
  auto switches = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      TextFont(i % 3);
      ForeColorEntry(i % 40);
      BackColorEntry((i + 7) % 40);
      SelectPortFont();
      SelectOutputFont(keys[i % 2]);
    }
  };
  switches(200);
  const unsigned long before = host::gdi::test::ObjectsAdded();
  switches(2000);
  EXPECT_EQ(host::gdi::test::ObjectsAdded(), before);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace
