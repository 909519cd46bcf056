// The skinned control framework: records and the tree, skin bitmaps and
// drawing, painting, values and links, mouse handling, layout files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/gdi/PensAndBrushes.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/skin/SkinLayout.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/tests/SkinTestSupport.h"

using skintest::Canvas;
using skintest::NewWindow;
using skintest::WriteBmp;

namespace {

// A fresh folder under the run's own temporary folder, which goes with the
// run.
std::string TempFolder() { return host::test::MakeTempFolder("sctrl-test-") + "/"; }

// What the two callbacks below record for a test. `last` starts at -9, a value that no test
// expects, so a report that never came shows up as a mismatch.
struct Calls {
  int changes = 0, releases = 0;
  float last = -9;
} gCalls;

// Keeps the float it is handed, so tests compare `last` with EXPECT_FLOAT_EQ. For scrollbars the
// same argument carries a scroll code instead of a value.
void OnChange(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float v) {
  ++gCalls.changes;
  gCalls.last = v;
}
void OnRelease(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { ++gCalls.releases; }

// Gives a test a fresh 300 by 200 window to hang its controls on. The zoom and gCalls are globals,
// so they are set again for each test.
class SctrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls = Calls{};
    g_SkinZoomX = g_SkinZoomY = 1.0;
    win = NewWindow(300, 200);
  }
  void TearDown() override {
    SctrlDestroy(win);
    // Some tests work at other zooms. Restoring it here also covers a test that an ASSERT ends
    // early, because TearDown still runs then.
    g_SkinZoomX = g_SkinZoomY = 1.0;
  }
  SctrlControl* win = nullptr;
};

// --- records and the tree ---------------------------------------------------

TEST_F(SctrlTest, AllocationAcceptsOnlyTheFreeKindsAndSetsTheirDefaults) {
  // Runs from one below the lowest accepted kind, 0, to one above the highest, 1001, so both ends
  // and the gaps between the kinds are checked.
  for (int kind = -1; kind <= 1002; ++kind) {
    // This is the complete list of kinds that may be allocated. A kind added to SctrlAlloc has to
    // be added here too, or the loop reports it.
    const bool accepted = kind == 0 || kind == 1 || kind == 10 || (kind >= 11 && kind <= 13) || kind == 20 ||
                          kind == 30 || kind == 35 || kind == 36 || kind == 40 || kind == 41 || kind == 50 ||
                          kind == 100 || kind == 1001;
    SctrlControl* c = SctrlAlloc(kind);
    EXPECT_EQ(c != nullptr, accepted) << kind;
    // A record from SctrlAlloc hangs in no tree yet, so a plain delete is enough. For a refused
    // kind `c` is null, and deleting null does nothing.
    delete c;
  }
  // The defaults that differ by kind: a fader starts at full value, a horizontal one in the
  // middle, a knob at zero. What the three share is checked in the loop.
  struct Row {
    int kind;
    double value;
    DWORD valueFlags;
    int paintMode;
  } rows[] = {{SCTRL_FADER, 1.0, 0, 5}, {SCTRL_HFADER, 0.5, 64, 4}, {SCTRL_KNOB, 0.0, 8, 5}};
  for (const Row& r : rows) {
    SctrlControl* c = SctrlCreateChild(win, r.kind, 5, 6, 20, 30);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state, 3u);
    EXPECT_EQ(c->index, 0xFFFF);
    EXPECT_DOUBLE_EQ(c->value, r.value);
    EXPECT_DOUBLE_EQ(c->defaultValue, r.value);
    EXPECT_DOUBLE_EQ(c->step, 0.01);
    EXPECT_EQ(c->valueFlags, r.valueFlags);
    EXPECT_EQ(c->paintMode, r.paintMode);
    // The value box starts at 30 by 11 whatever the control measures; this one is 20 by 30.
    EXPECT_EQ(c->boxWidth, 30);
    EXPECT_EQ(c->boxHeight, 11);
    EXPECT_EQ(c->x, 5);
    // The bottom is the top plus the height, 6 + 30 = 36, and so the first row below the control.
    EXPECT_EQ(c->bottom, 36);
    EXPECT_EQ(c->window, win);
  }
  // With -1 for all three numbers the first leaf matches, so this shows only that the search
  // reaches a child. The knob itself is taken from lastChild, as it was created last.
  SctrlControl* knob = SctrlFind(win, -1, -1, -1);
  ASSERT_NE(knob, nullptr);
  SctrlControl* k = win->lastChild;
  EXPECT_EQ(k->centerX, 16);
  EXPECT_EQ(k->radius, 10);
  EXPECT_EQ(win->childCount, 3);
  SctrlControl* b = SctrlCreateChild(win, SCTRL_BUTTON, 0, 0, 5, 5);
  // Flag 2 makes a button switch on release, as ButtonsLatchMomentaryAndCancelOutside shows, so
  // this is how a new button behaves until its flags are set.
  EXPECT_EQ(b->buttonFlags, 2u);
}

TEST_F(SctrlTest, FindingTextsAndKindChanges) {
  SctrlControl* group = SctrlCreateChild(win, SCTRL_GROUP, 10, 10, 100, 100);
  SctrlSetId(group, 700, -1, 0);
  SctrlControl* a = SctrlCreateChild(group, SCTRL_FADER, 0, 0, 10, 100);
  SctrlSetId(a, 200, 0xFFFF, 0);
  SctrlControl* b = SctrlCreateChild(group, SCTRL_BUTTON, 20, 0, 10, 10);
  SctrlSetId(b, 201, 3, 1);
  // The first leaf, never a group; 0xFFFF found by -1 only.
  EXPECT_EQ(SctrlFind(win, -1, -1, -1), a);
  EXPECT_EQ(SctrlFind(win, 200, -1, -1), a);
  // -1 is the wildcard, 0 is a real index. A control with index 0xFFFF is therefore missed by a
  // search for index 0, though its id matches.
  EXPECT_EQ(SctrlFind(win, 200, 0, -1), nullptr);
  EXPECT_EQ(SctrlFind(win, 201, 3, 1), b);
  // A group is passed over by the open search above but found when its own id is asked for.
  EXPECT_EQ(SctrlFind(win, 700, -1, -1), group);
  b->buttonState = 1;
  EXPECT_EQ(SctrlGetButtonState(win, 201, -1, -1), 1);
  // With bit 16 of its style set, the window yields nothing to the open search that found `a`
  // before. The style is cleared again below for the rest of the test.
  win->windowStyle |= 1u << 16;
  EXPECT_EQ(SctrlFind(win, -1, -1, -1), nullptr);
  win->windowStyle = 0;

  // The result says whether the text changed: 1 for a new text, 0 when the control already shows
  // the same one.
  EXPECT_EQ(SctrlChangeText(b, "Mute", -1), 1);
  EXPECT_EQ(SctrlChangeText(b, "Mute", -1), 0);
  const std::string sixty(60, 'x');
  SctrlChangeText(b, sixty.c_str(), 60);
  // A text of 60 characters is cut to 49 instead of running over the end of the control's text
  // field.
  EXPECT_EQ(std::strlen(b->text), 49u);

  // Neither 0.3 nor a width of 40 is a default, so finding them after the change of kind shows
  // that they were kept and not set up anew.
  a->value = 0.3;
  SctrlSetValueBox(a, 1, 2, 40, RGB(1, 2, 3));
  SctrlChangeKind(a, SCTRL_KNOB);
  EXPECT_EQ(a->kind, SCTRL_KNOB);
  EXPECT_DOUBLE_EQ(a->value, 0.3);
  EXPECT_EQ(a->id, 200);
  EXPECT_EQ(a->boxWidth, 40);
  // Centre and radius mean something only for a knob. They are worked out during the change and
  // come to the same 16 and 10 as for the knob created directly in the allocation test.
  EXPECT_EQ(a->centerX, 16);
  EXPECT_EQ(a->radius, 10);
  EXPECT_TRUE(a->state & SCT_KINDCHANGED);
  // Flag 8 belongs to a knob's defaults (see the allocation test). It is added on the change
  // although the control began as a fader without it.
  EXPECT_EQ(a->valueFlags & 8u, 8u);
}

TEST_F(SctrlTest, SectionMovesAndDestroyingSelectedControls) {
  SctrlControl* group = SctrlCreateChild(win, SCTRL_GROUP, 0, 0, 100, 100);
  SctrlControl* a = SctrlCreateChild(group, SCTRL_PLAIN, 10, 10, 5, 5);
  SctrlControl* b = SctrlCreateChild(group, SCTRL_PLAIN, 20, 10, 5, 5);
  SctrlControl* c = SctrlCreateChild(group, SCTRL_PLAIN, 30, 10, 5, 5);
  // Two controls in section 3, once with each sign, and one in section 2 that must stay where it
  // is.
  a->section = 3;
  b->section = -3;
  c->section = 2;
  // Moves section 3 by 4 and 7 and hides it. The sign of a control's section does not matter here:
  // `a` goes from x 10 to 14, and the bottom of `b`, with section -3, from 15 to 22.
  SctrlMoveSection(win, 4, 7, 0, 3);
  EXPECT_EQ(a->x, 14);
  EXPECT_EQ(b->bottom, 22);
  EXPECT_EQ(c->x, 30);
  EXPECT_EQ(group->x, 0);
  // Only the place in the window moves. The place relative to the parent keeps its old value, so
  // the two no longer agree after a section move.
  EXPECT_EQ(a->relX, 10);
  EXPECT_FALSE(a->state & SCT_VISIBLE);
  EXPECT_TRUE(c->state & SCT_VISIBLE);
  EXPECT_TRUE(b->state & SCT_REBUILD);

  SctrlSetSelected(a, 1);
  SctrlSetSelected(b, 1);
  EXPECT_EQ(win->selectedCount, 2);
  // The window keeps the count of selected controls, so destroying a selected one has to lower it
  // as well as unlink the control from its group. `b` then moves up to be the group's first child.
  SctrlDestroy(a);
  EXPECT_EQ(win->selectedCount, 1);
  EXPECT_EQ(group->childCount, 2);
  EXPECT_EQ(group->firstChild, b);
}

// --- skin bitmaps -------------------------------------------------------------

TEST_F(SctrlTest, BitmapListsCacheByNameAndSearchTheirPath) {
  // The first folder stays empty, so each picture is found only if the search goes on to the
  // second entry after the semicolon.
  const std::string one = TempFolder(), two = TempFolder();
  WriteBmp(two + "Only.bmp", 4, 3, [](int, int) { return RGB(10, 20, 30); });
  WriteBmp(two + "core.bmp", 4, 3, [](int x, int y) { return RGB(x * 40, y * 60, 7); }, true);
  WriteBmp(two + "info.bmp", 4, 3, [](int x, int y) { return RGB(x * 40, y * 60, 7); });
  SkinBitmapList list;
  InitSkinBitmapList(&list, (one + ";" + two).c_str());
  SkinBitmap* b = LoadSkinBitmap(&list, "Only.bmp", 5);
  ASSERT_NE(b, nullptr);
  // `kind` tells what an entry holds: 0 when loading failed, 1 for an opaque picture, 2 once a
  // transparent colour is set.
  EXPECT_EQ(b->kind, 1);
  EXPECT_EQ(b->width, 4);
  // Names are compared without regard to case and the cached entry itself comes back. Asking with
  // id 0 does not take away the id 5 it was first loaded with, as the next line shows.
  EXPECT_EQ(LoadSkinBitmap(&list, "ONLY.BMP", 0), b);
  EXPECT_EQ(FindSkinBitmapById(&list, 5), b);
  EXPECT_EQ(LoadSkinBitmap(&list, "missing.bmp", 0), nullptr);
  // The 12-byte header reads like the 40-byte one.
  SkinBitmap* core = LoadSkinBitmap(&list, "core.bmp", 0);
  SkinBitmap* info = LoadSkinBitmap(&list, "info.bmp", 0);
  ASSERT_TRUE(core && info);
  EXPECT_EQ(core->kind, 1);
  Canvas c1(8, 8), c2(8, 8);
  DrawSkinBitmap(core, c1.dc(), 0, 0, nullptr, 0);
  DrawSkinBitmap(info, c2.dc(), 0, 0, nullptr, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(c1.At(x, y), c2.At(x, y));
  // Comparing the two canvases would also pass if both stayed blank. Pixel 3, 2 has to be 3 * 40,
  // 2 * 60, 7.
  EXPECT_EQ(c2.At(3, 2), RGB(120, 120, 7));
  // Three files were loaded. The second request for the first one and the missing file added no
  // entry.
  EXPECT_EQ(list.count, 3);
  FreeSkinBitmapList(&list);
  EXPECT_EQ(list.count, 0);
}

TEST_F(SctrlTest, DamagedFilesLoadEmptyOrWithoutPixels) {
  const std::string folder = TempFolder();
  WriteBmp(folder + "good.bmp", 4, 4, [](int, int) { return RGB(1, 1, 1); });
  // The bytes of a good file are the base for each damaged one, so every copy differs from it in
  // one respect only.
  std::vector<char> bytes;
  {
    FILE* f = std::fopen((folder + "good.bmp").c_str(), "rb");
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<char>(c));
    std::fclose(f);
  }
  auto write = [&](const std::string& name, const std::vector<char>& data) {
    FILE* f = std::fopen((folder + name).c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  };
  std::vector<char> huge = bytes;  // image size and colour count of 4 GB
  // The file header takes 14 bytes. In the 40-byte header after it, the image size lies at offset
  // 20 and the colour count at 32, each four bytes long.
  for (int i = 0; i < 4; ++i) huge[14 + 20 + i] = huge[14 + 32 + i] = static_cast<char>(0xFF);
  write("huge.bmp", huge);
  // The headers take 14 + 40 = 54 bytes, so 60 leaves six of the 48 bytes of pixels. Such a file
  // still loads as a picture.
  write("short.bmp", std::vector<char>(bytes.begin(), bytes.begin() + 60));
  // 20 bytes end six bytes into the second header, so the size of the picture cannot be read and
  // the entry stays empty.
  write("header.bmp", std::vector<char>(bytes.begin(), bytes.begin() + 20));
  std::vector<char> wide = bytes;  // a width of 2^30
  // Offset 7 is the top byte of the little-endian width. The low byte is still 4, so the width
  // reads as 2^30 + 4, and one row would need more than 3 GB.
  wide[14 + 7] = 0x40;
  write("wide.bmp", wide);
  SkinBitmapList list;
  InitSkinBitmapList(&list, folder.c_str());
  struct Row {
    const char* name;
    int kind;
  } rows[] = {{"huge.bmp", 1}, {"short.bmp", 1}, {"header.bmp", 0}, {"wide.bmp", 0}};
  for (const Row& r : rows) {
    SkinBitmap* b = LoadSkinBitmap(&list, r.name, 0);
    ASSERT_NE(b, nullptr) << r.name;  // the entry stays in the list, empty when loading failed
    EXPECT_EQ(b->kind, r.kind) << r.name;
    Canvas c(8, 8);
    DrawSkinBitmap(b, c.dc(), 0, 0, nullptr, 0);  // draws the picture or nothing
  }
  // The memory is sized from the dimensions, a 40-byte header and 4 rows of 12 bytes, not from the
  // 4 GB the file claims. This call gets the entry that is already in the list.
  EXPECT_EQ(LoadSkinBitmap(&list, "huge.bmp", 0)->dib.size(), 40u + 4 * 12);
  FreeSkinBitmapList(&list);
}

TEST_F(SctrlTest, TransparentDrawingSkipsTheColourAtTheSameRowAsOpaqueDrawing) {
  const std::string folder = TempFolder();
  // A top row of red, the rest magenta except one blue pixel.
  WriteBmp(folder + "t.bmp", 4, 4, [](int x, int y) {
    return y == 0 ? RGB(255, 0, 0) : (x == 1 && y == 2) ? RGB(0, 0, 255) : RGB(255, 0, 255);
  });
  SkinBitmapList list;
  InitSkinBitmapList(&list, folder.c_str());
  SkinBitmap* b = LoadSkinBitmap(&list, "t.bmp", 0);
  ASSERT_NE(b, nullptr);
  // No colour is named here, and the magenta becomes the one left out. The change of `kind` to 2
  // is what makes the draw calls skip pixels.
  SetTransparentColor(b, 0xFFFFFFFF);
  EXPECT_EQ(b->kind, 2);
  Canvas opaque(10, 10), transparent(10, 10);
  DrawSkinBitmap(b, opaque.dc(), 3, 3, nullptr, SKIN_DRAW_UNSCALED);
  // Switching `kind` by hand lets one and the same bitmap be drawn both ways, so any difference in
  // rows comes from the drawing and not from the file.
  b->kind = 1;
  DrawSkinBitmap(b, opaque.dc(), 3, 3, nullptr, SKIN_DRAW_UNSCALED);  // the opaque picture
  b->kind = 2;
  DrawSkinBitmap(b, transparent.dc(), 3, 3, nullptr, SKIN_DRAW_UNSCALED);
  EXPECT_EQ(opaque.At(3, 3), RGB(255, 0, 0));
  EXPECT_EQ(transparent.At(3, 3), RGB(255, 0, 0));  // the top row at y, not y + 1
  // The picture covers rows 3 to 6. Row 7 still has the canvas's own fill, RGB(1, 2, 3), which a
  // picture drawn one row too low would have covered.
  EXPECT_EQ(transparent.At(3, 7), RGB(1, 2, 3));
  // The blue pixel is at 1, 2 in the file, so drawn at 3, 3 it lands on 4, 5.
  EXPECT_EQ(transparent.At(4, 5), RGB(0, 0, 255));
  EXPECT_EQ(transparent.At(5, 5), RGB(1, 2, 3));  // the magenta left out
  // A part drawn transparent keeps its rows too.
  Canvas part(10, 10);
  // Rows 2 and 3 only. The blue pixel is in the part's first row and so must come out at y 0; a
  // part counted from the wrong end of the picture would put it elsewhere.
  RECT lower{0, 2, 4, 4};
  DrawSkinBitmapPart(b, part.dc(), 0, 0, &lower, SKIN_DRAW_UNSCALED);
  EXPECT_EQ(part.At(1, 0), RGB(0, 0, 255));
  Canvas shifted(10, 10);
  // Leaving out column 0 as well moves the blue pixel to the very corner, which checks the part's
  // left edge as the one before checked its top.
  RECT right{1, 2, 4, 4};
  DrawSkinBitmapPart(b, shifted.dc(), 0, 0, &right, SKIN_DRAW_UNSCALED);
  EXPECT_EQ(shifted.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(transparent.At(7, 3), RGB(1, 2, 3));  // nothing beyond the right edge
  // At zoom 0.5 it is drawn opaque and scaled.
  g_SkinZoomX = g_SkinZoomY = 0.5;
  Canvas half(10, 10);
  DrawSkinBitmap(b, half.dc(), 0, 0, nullptr, 0);
  // The picture shrinks to 2 by 2. Pixel 1, 1 comes from the magenta area, so finding something
  // other than the canvas's fill there shows that nothing was skipped.
  EXPECT_NE(half.At(1, 1), RGB(1, 2, 3));
  EXPECT_EQ(half.At(2, 2), RGB(1, 2, 3));
  FreeSkinBitmapList(&list);
}

TEST_F(SctrlTest, ZoomedPartsHaveTheTruncatedZoomedSize) {
  const std::string folder = TempFolder();
  WriteBmp(folder + "p.bmp", 20, 4, [](int, int) { return RGB(0, 200, 0); });
  SkinBitmapList list;
  InitSkinBitmapList(&list, folder.c_str());
  SkinBitmap* b = LoadSkinBitmap(&list, "p.bmp", 0);
  // A part 10 pixels wide gets the whole pixels of 10 * zoom: 1.25 gives 12.5 and so 12, not 13.
  struct Row {
    double zoom;
    int width;
  } rows[] = {{1.5, 15}, {1.25, 12}, {1.0, 10}, {0.5, 5}};
  for (const Row& r : rows) {
    g_SkinZoomX = g_SkinZoomY = r.zoom;
    Canvas c(40, 10);
    RECT part{0, 0, 10, 4};
    DrawSkinBitmapPart(b, c.dc(), 0, 0, &part, 0);
    // Counts the green columns from the left. The picture is green beyond the part too, so a part
    // drawn too wide would be counted in full.
    int w = 0;
    while (w < 40 && c.At(w, 0) == RGB(0, 200, 0)) ++w;
    EXPECT_EQ(w, r.width) << r.zoom;
  }
  FreeSkinBitmapList(&list);
}

TEST_F(SctrlTest, ResamplerCopiesAtUnitStepsAndInterpolatesOtherwise) {
  BITMAPINFOHEADER sh, dh;
  std::vector<uint8_t> src, dst;
  // The header call also sizes the pixel buffer, so it has to come before the bytes are written.
  // The three bytes of each pixel are equal, so their order does not matter.
  InitDib24Header(&sh, 2, 1, &src);
  src[0] = 0, src[1] = 0, src[2] = 0;        // black
  src[3] = 200, src[4] = 200, src[5] = 200;  // light
  InitDib24Header(&dh, 2, 1, &dst);
  // Source and target have the same size, so the step is one pixel and the second pixel, which
  // starts at byte 3, is copied unchanged.
  ScaleDib24(&sh, src.data(), &dh, dst.data(), 0, 0, 2, 1, 0);
  EXPECT_EQ(dst[3], 200);
  InitDib24Header(&dh, 4, 1, &dst);
  ScaleDib24(&sh, src.data(), &dh, dst.data(), 0, 0, 4, 1, 0);
  // Steps of half a pixel: 0, 100, 200, 200.
  EXPECT_EQ(dst[0], 0);
  // Target pixel 1 falls halfway between the two source pixels: (0 + 200) / 2 = 100.
  EXPECT_EQ(dst[3], 100);
  EXPECT_EQ(dst[6], 200);
  // Other depths are left alone.
  BITMAPINFOHEADER eight = sh;
  // Only the header claims 8 bits. The target is filled with 77 beforehand, so a single write
  // would show in its first byte.
  eight.biBitCount = 8;
  std::vector<uint8_t> untouched(dst.size(), 77);
  ScaleDib24(&eight, src.data(), &dh, untouched.data(), 0, 0, 4, 1, 0);
  EXPECT_EQ(untouched[0], 77);
}

TEST_F(SctrlTest, FontsAreMadeForTheZoomWithTheirFaces) {
  EXPECT_STREQ(SkinFontFace(-11), "SMALL FONTS");
  EXPECT_STREQ(SkinFontFace(11), "SMALL FONTS");
  EXPECT_STREQ(SkinFontFace(-14), "ARIAL");
  EXPECT_STREQ(SkinFontFace(14), "ARIAL");
  // One slot of each sort: a negative height that follows the zoom and a positive one that does
  // not.
  g_SkinFonts[0] = {-14, nullptr};
  g_SkinFonts[2] = {11, nullptr};
  BuildSkinFonts(0.5);
  // The zoom is kept in thousandths, so 0.5 is stored as 500.
  EXPECT_EQ(g_SkinFontZoom, 500);
  EXPECT_NE(g_SkinFonts[0].font, nullptr);
  HFONT fixed = g_SkinFonts[2].font;
  BuildSkinFonts(1.0);
  EXPECT_EQ(g_SkinFonts[2].font, fixed);  // a positive height is made once
  // The fonts are freed while the table still holds their handles. Clearing the slots first would
  // lose them. The table is global, so the slots are emptied for later tests.
  FreeSkinFonts();
  g_SkinFonts[0] = g_SkinFonts[2] = {0, nullptr};
}

// --- painting -------------------------------------------------------------------

class SctrlPaintTest : public SctrlTest {
 protected:
  // Each picture has one flat colour, so a single pixel tells which of them was drawn. The
  // pictures are written before the list is given their folder.
  void SetUp() override {
    SctrlTest::SetUp();
    folder = TempFolder();
    WriteBmp(folder + "bg.bmp", 20, 100, [](int, int) { return RGB(90, 90, 90); });
    WriteBmp(folder + "h.bmp", 18, 10, [](int, int) { return RGB(250, 250, 0); });
    WriteBmp(folder + "off.bmp", 8, 8, [](int, int) { return RGB(100, 0, 0); });
    WriteBmp(folder + "on.bmp", 8, 8, [](int, int) { return RGB(0, 100, 0); });
    // Controls load their pictures through the window's list, so it must be in place before a test
    // sets the first bitmap.
    win->bitmapList = new SkinBitmapList;
    InitSkinBitmapList(win->bitmapList, folder.c_str());
    InitSkinPens();
  }
  std::string folder;
};

// The framework's pen table: 16 places, solid pens of their widths and
// colours, no pen at 2, 4 and 6 (nor outside the table).
TEST_F(SctrlPaintTest, ThePenTableHoldsItsSolidPens) {
  const struct {
    int index, width;
    COLORREF colour;
  } pens[] = {
      {0, 1, RGB(0, 0, 0)},        {1, 1, RGB(20, 20, 20)},     {3, 1, RGB(220, 220, 220)},
      {5, 1, RGB(255, 0, 0)},      {7, 1, RGB(120, 120, 200)},  {8, 1, RGB(200, 120, 120)},
      {9, 1, RGB(200, 80, 80)},    {10, 1, RGB(80, 80, 80)},    {11, 2, RGB(220, 220, 220)},
      {12, 2, RGB(80, 80, 80)},    {13, 2, RGB(150, 150, 150)}, {14, 2, RGB(255, 150, 150)},
      {15, 2, RGB(255, 255, 150)},
  };
  for (const auto& p : pens) {
    HPEN pen = SkinPen(p.index);
    ASSERT_NE(pen, nullptr) << p.index;
    LOGPEN l{};
    // For a pen GetObject returns the number of bytes written. A result equal to the size of
    // LOGPEN means that the fields checked below were filled.
    ASSERT_EQ(GetObject(pen, sizeof l, &l), static_cast<int>(sizeof l)) << p.index;
    EXPECT_EQ(l.lopnStyle, static_cast<UINT>(PS_SOLID)) << p.index;
    EXPECT_EQ(l.lopnWidth.x, p.width) << p.index;
    EXPECT_EQ(l.lopnColor, p.colour) << p.index;
  }
  for (int none : {2, 4, 6, -1, 16}) EXPECT_EQ(SkinPen(none), nullptr) << none;
}

TEST_F(SctrlPaintTest, FaderHandleSitsAtItsValue) {
  SctrlControl* f = SctrlCreateChild(win, SCTRL_FADER, 10, 0, 20, 100);
  SctrlSetBitmaps(f, "bg.bmp", "h.bmp", nullptr);
  // Matches the height of h.bmp. The handle can then travel 100 - 10 = 90 rows.
  f->handleLength = 10;
  // The handle is 18 wide in a fader of 20. One column in from x 10 makes 11 its first column,
  // which is the one sampled below.
  f->handleX = 1;
  for (double v : {0.0, 0.25, 1.0}) {
    Canvas c(60, 110);
    win->paintDC = c.dc();
    f->value = v;
    SctrlPaint(f);
    // Value 1 is at the top. The offset is cut to whole rows: 0 gives 90, 0.25 gives 67 from 67.5,
    // and 1 gives 0.
    const int top = static_cast<int>((100 - 10) * (1 - v));
    EXPECT_EQ(top, SctrlHandleOffset(f, v));
    EXPECT_EQ(c.At(11, top), RGB(250, 250, 0)) << v;
    EXPECT_EQ(c.At(11, top + 9), RGB(250, 250, 0)) << v;
    // At value 1 the handle touches the top edge, so there is no row of background above it to
    // look at.
    if (top > 0) {
      EXPECT_EQ(c.At(11, top - 1), RGB(90, 90, 90)) << v;
    }
  }
  // The device context belongs to a canvas that is gone by now, so the window must not keep it.
  win->paintDC = nullptr;
}

TEST_F(SctrlPaintTest, ButtonsShowTheSlotOfTheirState) {
  SctrlControl* b = SctrlCreateChild(win, SCTRL_BUTTON, 2, 2, 8, 8);
  SctrlSetBitmaps(b, nullptr, "off.bmp", nullptr);
  // Slot 1 shows the button off and slot 2 shows it on. A button that is on but has no picture in
  // slot 2 falls back to slot 1, as the last row expects.
  struct Row {
    int state;
    bool slot2;
    COLORREF colour;
  } rows[] = {{0, true, RGB(100, 0, 0)}, {1, true, RGB(0, 100, 0)}, {1, false, RGB(100, 0, 0)}};
  for (const Row& r : rows) {
    b->bitmaps[2] = r.slot2 ? LoadSkinBitmap(win->bitmapList, "on.bmp", 0) : nullptr;
    b->buttonState = r.state;
    Canvas c(20, 20);
    win->paintDC = c.dc();
    SctrlPaint(b);
    EXPECT_EQ(c.At(5, 5), r.colour) << r.state << r.slot2;
  }
  // A sunken frame with flag bit 0: the light side at the bottom right.
  b->buttonFlags |= 1;
  Canvas c(20, 20);
  win->paintDC = c.dc();
  SctrlPaint(b);
  // The button covers 2 to 9 both ways, so 3, 3 and 8, 8 lie one pixel inside opposite corners.
  // The colours are those of pens 1 and 3.
  EXPECT_EQ(c.At(2 + 1, 2 + 1), RGB(20, 20, 20));
  EXPECT_EQ(c.At(2 + 6, 2 + 6), RGB(220, 220, 220));
  win->paintDC = nullptr;
}

TEST_F(SctrlPaintTest, KnobPointerFollowsTheAngleAndValueTextUsesTwoDecimals) {
  SctrlControl* k = SctrlCreateChild(win, SCTRL_KNOB, 0, 0, 33, 33);
  struct Row {
    double v;
    int dx, dy;  // the pointer's direction
  } rows[] = {{0.5, 0, -1}, {0.8, 1, 0}};  // 0.5 up, 0.8 right of up ((4 - 4) pi / 3 = 0)
  for (const Row& r : rows) {
    // The knob has no pictures here, so on a black canvas any other colour near its centre comes
    // from what it draws itself.
    Canvas c(40, 40, RGB(0, 0, 0));
    win->paintDC = c.dc();
    k->value = r.v;
    SctrlPaint(k);
    EXPECT_NE(c.At(16 + r.dx * 7, 16 + r.dy * 7), RGB(0, 0, 0)) << r.v;
    // The point seven pixels away on the opposite side stays black, so the pointer runs from the
    // centre one way only and its direction is unambiguous.
    EXPECT_EQ(c.At(16 - r.dx * 7, 16 - r.dy * 7), RGB(0, 0, 0)) << r.v;
  }
  k->value = 0.456;
  // Only fills valueText, here rounded from 0.456, and needs no canvas. The other argument is the
  // same 0 that selects the control itself in other calls.
  SctrlFormatValue(k, 0);
  EXPECT_STREQ(k->valueText, "0.46");
  win->paintDC = nullptr;
}

TEST_F(SctrlPaintTest, ScrollbarThumbCoversTheVisiblePairs) {
  // A width of 102 leaves 100 pixels for the thumb to move in, starting at 1, which is where the
  // 100 and the + 1 in the sum below come from.
  SctrlControl* s = SctrlCreateChild(win, SCTRL_SCROLLBAR, 0, 0, 102, 10);
  win->scrollRange = 8;  // four pairs
  win->columnsVisible = 4;  // two pairs shown
  win->scrollPos = 2;
  Canvas c(110, 12, RGB(0, 0, 0));
  win->paintDC = c.dc();
  SctrlPaint(s);
  // Start (2 + 1) / 2 * 100 / 4 + 1 = 26, end 26 + 100 * 2 / 4 = 76.
  EXPECT_EQ(s->thumbStart, 26);
  EXPECT_EQ(s->thumbEnd, 76);
  EXPECT_EQ(c.At(30, 5), RGB(170, 170, 170));
  EXPECT_EQ(c.At(80, 5), RGB(0, 0, 0));
  EXPECT_EQ(c.At(20, 5), RGB(0, 0, 0));
  win->paintDC = nullptr;
}

TEST_F(SctrlPaintTest, MixerPartsLeaveOutTheHiddenSections) {
  // A part picture of bands 10 rows each: aux (red), effects (green), EQ
  // (blue), then the rest (grey).
  WriteBmp(folder + "part.bmp", 4, 40, [](int, int y) {
    return y < 10 ? RGB(200, 0, 0) : y < 20 ? RGB(0, 200, 0) : y < 30 ? RGB(0, 0, 200) : RGB(90, 90, 90);
  });
  // DrawMixerPart finds the bands by these heights, so they must agree with the picture above. The
  // structure is global and is put back at the end of the test.
  g_MixerGeometry.auxHeight = g_MixerGeometry.fxHeight = g_MixerGeometry.eqHeight = 10;
  SctrlControl* part = SctrlCreateChild(win, SCTRL_GROUP, 0, 0, 4, 40);
  // Without this bit nothing would be drawn, as the last part of this test shows.
  part->state |= SCT_SHOWN;
  SctrlLoadBitmap(part, 0, "part.bmp");
  // Hiding a band closes the gap. With the effects hidden, y 15 shows the blue that was at 25, and
  // y 25 the grey from 35. With two bands hidden only 20 rows are left, so y 25 keeps the canvas's
  // fill.
  struct Row {
    DWORD hidden;
    COLORREF rows[3];  // at y 5, 15, 25
  } rows[] = {
      {0, {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)}},
      {4, {RGB(200, 0, 0), RGB(0, 0, 200), RGB(90, 90, 90)}},           // effects hidden
      {1u << 13, {RGB(200, 0, 0), RGB(0, 200, 0), RGB(90, 90, 90)}},    // EQ hidden
      {(1u << 13) | 2, {RGB(0, 200, 0), RGB(90, 90, 90), RGB(1, 2, 3)}},  // EQ and aux: 20 rows shorter
      {(1u << 13) | 4, {RGB(200, 0, 0), RGB(90, 90, 90), RGB(1, 2, 3)}},  // EQ and effects
  };
  for (const Row& r : rows) {
    win->editFlags = r.hidden;
    Canvas c(10, 50);
    win->paintDC = c.dc();
    DrawMixerPart(win, part, 0, -1, 0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.At(1, 5 + 10 * i), r.rows[i]) << r.hidden << " " << i;
  }
  // The parts mode draws the parts of the mixer the window shows: groups of
  // the window's own with the parts' ids are not those parts.
  part->id = 700;
  SctrlControl* track = SctrlCreateChild(win, SCTRL_GROUP, 10, 0, 4, 40);
  track->id = 701;
  track->state |= SCT_SHOWN;
  SctrlLoadBitmap(track, 0, "part.bmp");
  win->backgroundMode = 4;
  win->columnsVisible = 4;
  win->editFlags = 0;
  {
    Canvas parts(30, 50);
    win->paintDC = parts.dc();
    // Asks for a full repaint, so pixels left untouched mean that the mode found no part to draw
    // and not that the window was up to date.
    win->dirtyAll = 1;
    SctrlPaint(win);
    EXPECT_EQ(parts.At(1, 5), RGB(1, 2, 3));
    EXPECT_EQ(parts.At(11, 5), RGB(1, 2, 3));
  }
  win->backgroundMode = 0;
  // Not shown: nothing drawn.
  part->state &= ~SCT_SHOWN;
  win->editFlags = 0;
  Canvas c(10, 50);
  win->paintDC = c.dc();
  DrawMixerPart(win, part, 0, -1, 0, 0, 0, 0);
  EXPECT_EQ(c.At(1, 5), RGB(1, 2, 3));
  win->paintDC = nullptr;
  g_MixerGeometry = MixerGeometry{};
}

TEST_F(SctrlPaintTest, ControlBackgroundsAreBuiltByPaintMode) {
  // Patterned pictures, so that a pixel tells where in its picture it came from.
  WriteBmp(folder + "wbg.bmp", 300, 200, [](int x, int y) { return RGB(x % 256, y, 250); });
  WriteBmp(folder + "tile.bmp", 95, 95, [](int x, int y) { return RGB(2 * x, 2 * y, 50); });
  WriteBmp(folder + "grp.bmp", 100, 100, [](int x, int y) { return RGB(x, y, 200); });
  WriteBmp(folder + "gp0.bmp", 300, 200, [](int x, int y) { return RGB(x % 256, y, 100); });
  WriteBmp(folder + "gp3.bmp", 300, 200, [](int x, int y) { return RGB(x % 256, y, 150); });
  SctrlLoadBitmap(win, 0, "wbg.bmp");
  SctrlLoadBitmap(win, 1, "tile.bmp");
  // Covers the whole window from its corner, so a pixel of its pictures has the same coordinates
  // as the window pixel it lands on.
  SctrlControl* gp = SctrlCreateChild(win, SCTRL_GROUP, 0, 0, 300, 200);
  SctrlLoadBitmap(gp, 0, "gp0.bmp");
  SctrlLoadBitmap(gp, 3, "gp3.bmp");
  SctrlControl* p = SctrlCreateChild(gp, SCTRL_GROUP, 80, 40, 100, 100);
  SctrlLoadBitmap(p, 0, "grp.bmp");
  p->srcRects[0] = RECT{3, 4, 100, 100};  // the parent's picture starts 3, 4 into the file
  SkinBitmap* parentPicture = p->bitmaps[0];
  SctrlControl* f = SctrlCreateChild(p, SCTRL_FADER, 5, 5, 20, 30);  // at 85, 45
  SctrlLoadBitmap(f, 0, "bg.bmp");
  f->valueFlags |= 1;
  // The box is placed relative to the control: 85 + 5 = 90 and 45 + 35 = 80.
  f->boxX = 5, f->boxY = 35, f->boxWidth = 20, f->boxHeight = 10;  // 90, 80 to 110, 90: across a tile edge
  // Stands for what the window has already painted. Finding it in a cache means that pixels were
  // copied from the window, not taken from a picture.
  const COLORREF painted = RGB(7, 8, 9);
  // One call of BuildControlBackground. The colour gives the source: one pixel inside the control
  // the parent's picture is at 3 + 5 + 1, 4 + 5 + 1, so RGB(9, 10, 200). At the box it is 3 + 10 +
  // 1, 4 + 40 + 1, so RGB(14, 45, 200). Window pixel 100, 85 lies 5 columns into the second
  // 95-wide tile, so its red is 2 * 5. At half zoom the tile keeps its size: 50, 42 gives RGB(100,
  // 84, 50).
  struct Row {
    const char* what;
    int mode, box;
    bool parentPicture, bit14, overlay;
    double zoom;
    bool cached;
    POINT at;  // cached: in the cache; else in the window
    COLORREF colour;
  } rows[] = {
      {"window's pixels", 1, 0, true, false, false, 1, true, {1, 1}, painted},
      {"window's picture at the control", 2, 0, true, false, true, 1, true, {1, 1}, RGB(86, 46, 250)},
      {"parent's part", 3, 0, true, false, false, 1, true, {1, 1}, RGB(9, 10, 200)},
      {"own background over it", 3, 0, true, false, true, 1, true, {1, 1}, RGB(90, 90, 90)},
      {"parent's part at the box", 3, 1, true, false, true, 1, true, {1, 1}, RGB(14, 45, 200)},
      {"box in mode 0", 0, 1, true, false, false, 1, true, {1, 1}, RGB(14, 45, 200)},
      {"grandparent's slot 0", 3, 0, false, false, false, 1, true, {1, 1}, RGB(86, 46, 100)},
      {"grandparent's slot 3", 3, 0, false, true, false, 1, true, {1, 1}, RGB(86, 46, 150)},
      {"part drawn directly", 4, 0, true, false, false, 1, false, {86, 46}, RGB(9, 10, 200)},
      {"part at the box directly", 4, 1, true, false, false, 1, false, {91, 81}, RGB(14, 45, 200)},
      {"tile under the box", 5, 1, true, false, false, 1, false, {100, 85}, RGB(10, 170, 50)},
      {"tile under the box left of the edge", 5, 1, true, false, false, 1, false, {94, 85}, RGB(188, 170, 50)},
      {"tile under the zoomed box", 5, 1, true, false, false, 0.5, false, {50, 42}, RGB(100, 84, 50)},
  };
  for (const Row& r : rows) {
    g_SkinZoomX = g_SkinZoomY = r.zoom;
    f->paintMode = r.mode;
    p->bitmaps[0] = r.parentPicture ? parentPicture : nullptr;
    // Counts only when the parent has no picture of its own: the bit then selects the
    // grandparent's slot 3 instead of slot 0.
    p->state = r.bit14 ? (p->state | (1u << 14)) : (p->state & ~(1u << 14));
    Canvas c(300, 200, painted);
    win->paintDC = c.dc();
    // The area is given in unzoomed window coordinates, also in the row with zoom 0.5.
    const RECT area = r.box ? RECT{90, 80, 110, 90} : RECT{f->x, f->y, f->right, f->bottom};
    // Returns a bitmap to keep for the modes that cache. A null result means that the background
    // went straight into the window's paintDC, or that there was none.
    SkinBitmap* cache = BuildControlBackground(f, r.box, &area, nullptr, r.overlay ? f->bitmaps[0] : nullptr);
    EXPECT_EQ(cache != nullptr, r.cached) << r.what;
    if (cache) {
      Canvas out(40, 40);
      // The cache starts at the corner of the area, not of the window, so it is drawn at 0, 0 and
      // read one pixel in.
      DrawSkinBitmap(cache, out.dc(), 0, 0, nullptr, SKIN_DRAW_UNSCALED);
      EXPECT_EQ(out.At(r.at.x, r.at.y), r.colour) << r.what;
      // The caller owns the returned cache and releases it through the window's list.
      FreeSkinBitmap(win->bitmapList, cache);
    } else {
      EXPECT_EQ(c.At(r.at.x, r.at.y), r.colour) << r.what;
    }
    win->paintDC = nullptr;
  }
  p->bitmaps[0] = parentPicture;
  p->state &= ~(1u << 14);
  // Mode 4 draws the part scaled at the zoomed box.
  {
    g_SkinZoomX = g_SkinZoomY = 0.5;
    f->paintMode = 4;
    Canvas c(300, 200, painted);
    win->paintDC = c.dc();
    const RECT box{90, 80, 110, 90};
    EXPECT_EQ(BuildControlBackground(f, 1, &box, nullptr, nullptr), nullptr);
    // At half zoom the box covers 45 to 55 by 40 to 45. Scaling may mix red and green, which vary
    // across the picture, but blue is 200 throughout. Column 56 is outside and stays as painted.
    EXPECT_EQ(GetBValue(c.At(46, 41)), 200);
    EXPECT_EQ(c.At(56, 41), painted);
    win->paintDC = nullptr;
  }
  g_SkinZoomX = g_SkinZoomY = 1.0;
  // What a fader or knob paints under itself and its box: its own background
  // directly, the parent's part directly, or a cache kept for the next pass.
  SctrlControl* k = SctrlCreateChild(p, SCTRL_KNOB, 5, 5, 20, 30);
  // A knob's picture goes in slot 1, where a fader has its background in slot 0. That is why the
  // knob's passes below expect the parent's part without an overlay.
  SctrlLoadBitmap(k, 1, "bg.bmp");
  k->valueFlags |= 1;
  k->boxX = 5, k->boxY = 35, k->boxWidth = 20, k->boxHeight = 10;
  const COLORREF own = RGB(90, 90, 90), part = RGB(9, 10, 200), partAtBox = RGB(14, 45, 200);
  // One call of DrawFaderBackground from a clean state. `cached` says whether the mode leaves a
  // bitmap behind for the next paint.
  struct Pass {
    SctrlControl* c;
    int mode, box;
    POINT at;
    COLORREF colour;
    bool cached;
  } passes[] = {
      {f, 0, 0, {86, 46}, own, false},          {f, 5, 0, {86, 46}, own, false},
      {f, 4, 0, {86, 46}, part, false},         {f, 3, 0, {86, 46}, own, true},  // own over the part
      {k, 3, 0, {86, 46}, part, true},          // a knob caches the part alone
      {f, 3, 1, {91, 81}, partAtBox, true},     {f, 5, 1, {100, 85}, RGB(10, 170, 50), false},
  };
  for (const Pass& r : passes) {
    SctrlControl* c = r.c;
    c->paintMode = r.mode;
    // The control's cache is kept in slot 7 and the value box's in boxCache. Both start empty, so
    // the checks below show that a pass fills its own and leaves the other alone.
    c->bitmaps[7] = c->boxCache = nullptr;
    c->state |= SCT_REBUILD;
    Canvas first(300, 200, painted);
    win->paintDC = first.dc();
    DrawFaderBackground(c, r.box);
    EXPECT_EQ(first.At(r.at.x, r.at.y), r.colour) << c->kind << " " << r.mode << " " << r.box;
    SkinBitmap* cache = r.box ? c->boxCache : c->bitmaps[7];
    EXPECT_EQ(cache != nullptr, r.cached) << c->kind << " " << r.mode << " " << r.box;
    EXPECT_EQ(r.box ? c->bitmaps[7] : c->boxCache, nullptr);
    if (r.cached) {
      // Next pass: the cache is drawn, unless the window painted its background.
      c->state &= ~SCT_REBUILD;
      // When the window has just painted its background the call draws nothing and the canvas
      // keeps its fill. Otherwise the cache made in the first pass appears.
      for (int painted2 : {1, 0}) {
        Canvas next(300, 200, painted);
        win->paintDC = next.dc();
        win->backgroundPainted = painted2;
        DrawFaderBackground(c, r.box);
        EXPECT_EQ(next.At(r.at.x, r.at.y), painted2 ? painted : r.colour) << c->kind << " " << r.mode;
      }
      win->backgroundPainted = 0;
      if (c == k) {
        // Marked for a rebuild, the cache is made again from what lies under it now.
        p->bitmaps[0] = nullptr;
        c->state |= SCT_REBUILD;
        Canvas again(300, 200, painted);
        win->paintDC = again.dc();
        DrawFaderBackground(c, r.box);
        // With the parent's picture taken away, the rebuilt cache holds the grandparent's slot 0
        // at 86, 46. Without SCT_REBUILD the old cache would still count.
        EXPECT_EQ(again.At(86, 46), RGB(86, 46, 100));
        p->bitmaps[0] = parentPicture;
      }
    }
    win->paintDC = nullptr;
  }
  SctrlDestroy(k);
  // Without any picture under it nothing is cached, and the fader's own
  // background is drawn in its place.
  p->bitmaps[0] = nullptr;
  gp->bitmaps[0] = nullptr;
  f->paintMode = 3;
  f->bitmaps[7] = nullptr;
  Canvas c(300, 200, painted);
  win->paintDC = c.dc();
  DrawFaderBackground(f, 0);
  EXPECT_EQ(f->bitmaps[7], nullptr);
  EXPECT_EQ(c.At(86, 46), RGB(90, 90, 90));
  win->paintDC = nullptr;
  p->bitmaps[0] = parentPicture;
}

TEST_F(SctrlPaintTest, ValueBoxesStandOnTheirBackgroundAndClrValueOnlyOnAGradient) {
  WriteBmp(folder + "tile.bmp", 95, 95, [](int x, int y) { return RGB(2 * x, 2 * y, 50); });
  WriteBmp(folder + "grp.bmp", 100, 100, [](int x, int y) { return RGB(x, y, 200); });
  SctrlControl* p = SctrlCreateChild(win, SCTRL_GROUP, 0, 0, 100, 100);
  SctrlLoadBitmap(p, 0, "grp.bmp");
  SkinBitmap* part = p->bitmaps[0];
  SctrlLoadBitmap(win, 0, "tile.bmp");
  SctrlLoadBitmap(win, 1, "tile.bmp");
  // The rows below empty the window's slots in turn, so the loaded pictures are remembered here
  // and put back at the end.
  SkinBitmap* const tiles[2] = {win->bitmaps[0], win->bitmaps[1]};
  SctrlControl* k = SctrlCreateChild(p, SCTRL_KNOB, 10, 10, 20, 20);
  SctrlLoadBitmap(k, 1, "bg.bmp");
  SctrlSetValueBox(k, 0, 25, 30, RGB(255, 0, 255));  // the box at 10, 35 to 40, 46
  win->paintBitmaps = win->paintOverlays = 1;
  win->valueFill = RGB(240, 241, 242);
  const COLORREF painted = RGB(7, 8, 9);
  // The sampled pixel 11, 36 tells the sources apart: the group's picture gives RGB(11, 36, 200),
  // the tile RGB(22, 72, 50), and the fill colour appears only in background mode 8 or when there
  // is no picture to use.
  struct Row {
    const char* what;
    int background, mode;
    bool parentPicture;
    int windowSlots;  // bit 0 the window's slot 0, bit 1 its slot 1
    bool noFill;
    COLORREF at;  // the box's top-left pixel but one, 11, 36
    bool cached;
  } rows[] = {
      {"gradient: clr_value", 8, 3, true, 3, false, RGB(240, 241, 242), false},
      {"the parent's part cached", 0, 3, true, 3, false, RGB(11, 36, 200), true},
      {"the parent's part drawn", 0, 4, true, 3, false, RGB(11, 36, 200), false},
      {"the tile under the box", 1, 5, true, 3, false, RGB(22, 72, 50), false},
      {"the tile of slot 0 alone", 1, 5, true, 1, false, RGB(22, 72, 50), false},
      {"the tile of slot 1 alone", 1, 5, true, 2, false, RGB(22, 72, 50), false},
      {"the grandparent's picture", 0, 3, false, 3, false, RGB(22, 72, 50), true},
      {"nothing to cache", 0, 3, false, 0, false, RGB(240, 241, 242), false},
      {"nothing to draw", 0, 4, false, 0, false, RGB(240, 241, 242), false},
      {"no tile", 1, 5, true, 0, false, RGB(240, 241, 242), false},
      {"drawn without fill", 0, 3, true, 3, true, painted, false},
  };
  for (const Row& r : rows) {
    win->backgroundMode = r.background;
    k->paintMode = r.mode;
    p->bitmaps[0] = r.parentPicture ? part : nullptr;
    win->bitmaps[0] = (r.windowSlots & 1) ? tiles[0] : nullptr;
    win->bitmaps[1] = (r.windowSlots & 2) ? tiles[1] : nullptr;
    // Flag 4 turns off the painting of the box's background, so in that row the canvas shows
    // through.
    k->valueFlags = r.noFill ? (k->valueFlags | 4) : (k->valueFlags & ~4u);
    // A cache left from the row before would hide what this row sets up, so it is released and a
    // rebuild is asked for.
    if (k->boxCache) FreeSkinBitmap(win->bitmapList, k->boxCache);
    k->boxCache = nullptr;
    k->state |= SCT_REBUILD;
    // A repaint over an older value shows the box as a first paint of the
    // new value does: the old text is gone.
    auto box = [&](Canvas& c) {
      std::vector<COLORREF> px;
      for (int y = 35; y < 46; ++y)
        for (int x = 10; x < 40; ++x) px.push_back(c.At(x, y));
      return px;
    };
    // `over` is painted with 0.88 and then with 0.11, `fresh` with 0.11 alone. Equal boxes mean
    // that nothing of the first text is left.
    Canvas over(120, 100, painted), fresh(120, 100, painted);
    win->paintDC = over.dc();
    k->value = 0.88;
    SctrlPaint(k);
    k->value = 0.11;
    SctrlPaint(k);
    win->paintDC = fresh.dc();
    SctrlPaint(k);
    EXPECT_EQ(over.At(11, 36), r.at) << r.what;
    EXPECT_EQ(k->boxCache != nullptr, r.cached) << r.what;
    // Without a fill nothing covers the earlier text, so the two boxes need not match.
    if (!r.noFill) {
      EXPECT_EQ(box(over), box(fresh)) << r.what;
    }
    win->paintDC = nullptr;
  }
  // The value text is there, in the value colour.
  int text = 0;
  {
    win->backgroundMode = 8;
    k->valueFlags &= ~4u;
    Canvas c(120, 100, painted);
    win->paintDC = c.dc();
    SctrlPaint(k);
    // The magenta given to SctrlSetValueBox is not in the fill, so each match is a pixel of text.
    // The check asks only for more than ten, which leaves room for different fonts.
    for (int y = 35; y < 46; ++y)
      for (int x = 10; x < 40; ++x) text += c.At(x, y) == RGB(255, 0, 255);
    win->paintDC = nullptr;
  }
  EXPECT_GT(text, 10);
  win->bitmaps[0] = tiles[0];
  win->bitmaps[1] = tiles[1];
  p->bitmaps[0] = part;
}

TEST_F(SctrlPaintTest, SelectionMarksAreNestedFramesInPenNine) {
  SctrlControl* p = SctrlCreateChild(win, SCTRL_PLAIN, 2, 2, 20, 20);
  // These three bits together with four frames are what the key "paint_selections=4" sets in
  // GeometryAndDialogKeys.
  win->editFlags |= (1u << 8) | (1u << 9) | (1u << 10);
  win->selectionFrames = 4;
  SctrlSetSelected(p, 1);
  Canvas c(30, 30, RGB(0, 0, 0));
  win->paintDC = c.dc();
  SctrlPaint(p);
  // Each frame is one pixel wide and lies inside the last, so on row 10 the left edges fill
  // columns 2 to 5, and column 6 is the first one free.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.At(2 + i, 10), RGB(200, 80, 80)) << i;
  EXPECT_EQ(c.At(2 + 4, 10), RGB(0, 0, 0));
  win->paintDC = nullptr;
}

TEST_F(SctrlPaintTest, MeterDrawsLitRowsFromTheBottomAndAPeakSlice) {
  SctrlControl* m = SctrlCreateChild(win, SCTRL_METER, 0, 0, 8, 8);
  SctrlSetBitmaps(m, "off.bmp", "on.bmp", nullptr);
  m->meterFlags = 8 | 16;
  // On 8 rows a level of 0.25 lights 2, which are y 6 and 7. The peak of 0.75 lies 6 rows from the
  // bottom, so its slice of two rows starts at y 2.
  m->level = 0.25;
  m->peak = 0.75;
  Canvas c(10, 10);
  win->paintDC = c.dc();
  SctrlPaint(m);
  EXPECT_EQ(c.At(3, 7), RGB(0, 100, 0));  // lit: the lowest 2 rows
  EXPECT_EQ(c.At(3, 6), RGB(0, 100, 0));
  EXPECT_EQ(c.At(3, 5), RGB(100, 0, 0));
  EXPECT_EQ(c.At(3, 2), RGB(0, 100, 0));  // the peak slice at 6 from the bottom
  EXPECT_EQ(c.At(3, 3), RGB(0, 100, 0));
  EXPECT_EQ(c.At(3, 1), RGB(100, 0, 0));
  win->paintDC = nullptr;
}

// --- values and links --------------------------------------------------------------

TEST_F(SctrlTest, ValuesAreClampedAndReported) {
  SctrlControl* f = SctrlCreateChild(win, SCTRL_FADER, 0, 0, 10, 100);
  f->onChange = OnChange;
  f->onRelease = OnRelease;
  f->value = 0.4;
  // For a fader -1 means keep the value, so this call only reports it; bit 0 of the flags asks for
  // the report.
  SctrlSetValue(f, -1, 1);
  EXPECT_DOUBLE_EQ(f->value, 0.4);
  EXPECT_EQ(gCalls.changes, 1);
  // With flags 0 the value is set without a report, which is why the count of changes below is 2
  // and not 4.
  SctrlSetValue(f, 1.7, 0);
  EXPECT_DOUBLE_EQ(f->value, 1.0);
  SctrlSetValue(f, 0.0, 0);
  EXPECT_DOUBLE_EQ(f->value, 0.0);
  // 19 is 1 + 2 + 16: report the change, spread it to linked controls, and report a release.
  SctrlSetValue(f, 0.2, 19);
  EXPECT_EQ(gCalls.changes, 2);
  EXPECT_EQ(gCalls.releases, 1);

  SctrlControl* b = SctrlCreateChild(win, SCTRL_BUTTON, 0, 0, 10, 10);
  SctrlSetValue(b, -1, 2);  // a toggle that only spreads changes nothing
  EXPECT_EQ(b->buttonState, 0);
  win->dirtyAll = 0;
  // For a button -1 means toggle, so the state goes from 0 to 1.
  SctrlSetValue(b, -1, 0);
  EXPECT_EQ(b->buttonState, 1);
  EXPECT_EQ(win->dirtyAll, 1);  // a changed state repaints the whole window
  win->dirtyAll = 0;
  SctrlSetValue(b, 1.0, 0);
  // Setting the state the button already has asks for no repaint.
  EXPECT_EQ(win->dirtyAll, 0);
  SctrlSetValue(b, 2.0, 0);
  // Unlike a fader, a button is not limited to 1: its value is a state number.
  EXPECT_EQ(b->buttonState, 2);
  b->buttonFlags |= 4;  // momentary: a toggle request goes to 0
  b->buttonState = 0;
  SctrlSetValue(b, -1, 0);
  EXPECT_EQ(b->buttonState, 0);
}

TEST_F(SctrlTest, LinkGroupsAndSelectionsSpreadChanges) {
  SctrlControl* a = SctrlCreateChild(win, SCTRL_FADER, 0, 0, 10, 100);
  SctrlControl* b = SctrlCreateChild(win, SCTRL_FADER, 20, 0, 10, 100);
  // The last argument holds the link flags: 2 inverts the control and 4 links it by change instead
  // of by value.
  SctrlSetLink(a, 7, 0);
  SctrlSetLink(b, 7, 2);  // inverted
  // Flags 3 report the change and spread it; without bit 1 `b` would stay where it is. Inverted,
  // 0.3 arrives as 1 - 0.3 = 0.7.
  SctrlSetValue(a, 0.3, 3);
  EXPECT_NEAR(b->value, 0.7, 1e-9);
  // Relative links move by the change since joining.
  SctrlSetLink(a, 8, 4);
  SctrlSetLink(b, 8, 4);
  // The bases are the values from which the changes are counted. They are set by hand, so `a`
  // going to 0.4 is a change of 0.1 and `b` goes from 0.7 to 0.8.
  a->linkBase = 0.3;
  b->linkBase = 0.7;
  SctrlSetValue(a, 0.4, 3);
  EXPECT_NEAR(b->value, 0.8, 1e-9);

  // Two selected faders: +0.1 on one moves the other by +0.1 (or -0.1 inverted).
  SctrlSetLink(a, 0, 0);
  SctrlSetLink(b, 0, 0);
  a->value = 0.5;
  b->value = 0.2;
  SctrlSetSelected(a, 1);
  SctrlSetSelected(b, 1);
  SctrlSetValue(a, 0.6, 3);
  EXPECT_NEAR(b->value, 0.3, 1e-9);
  b->linkFlags |= 2;
  SctrlSetValue(a, 0.7, 3);
  EXPECT_NEAR(b->value, 0.0, 1e-9);

  // Both faders are still selected. They come together in group 65000, and the call with 0 takes
  // them out again.
  SctrlAssignLinkGroups(win, nullptr, 1);
  EXPECT_EQ(a->linkGroup, 65000);
  EXPECT_EQ(b->linkGroup, 65000);
  SctrlAssignLinkGroups(win, nullptr, 0);
  EXPECT_EQ(a->linkGroup, 0);
}

TEST_F(SctrlTest, WheelStepsAndScrollCodes) {
  SctrlControl* f = SctrlCreateChild(win, SCTRL_FADER, 0, 0, 10, 100);
  f->value = 0.5;
  // Bit 0 steps down and bit 1 makes the step ten times finer. So 1 takes 0.01 away, and 2 goes up
  // by 0.001 to 0.491.
  SctrlWheelStep(f, 1);
  EXPECT_NEAR(f->value, 0.49, 1e-9);
  SctrlWheelStep(f, 2);
  EXPECT_NEAR(f->value, 0.491, 1e-9);
  SctrlControl* s = SctrlCreateChild(win, SCTRL_SCROLLBAR, 0, 0, 100, 10);
  s->onChange = OnChange;
  // A scrollbar hands a scroll code to its callback and not a position, so what is checked is the
  // number that arrives there.
  SctrlWheelStep(s, 1 | 2);
  EXPECT_FLOAT_EQ(gCalls.last, 18);
  SctrlWheelStep(s, 0);
  EXPECT_FLOAT_EQ(gCalls.last, 17);
}

// --- mouse -------------------------------------------------------------------------

TEST_F(SctrlTest, FaderDragsAbsoluteSlowedAndFine) {
  SctrlControl* f = SctrlCreateChild(win, SCTRL_FADER, 50, 0, 20, 130);  // T = 100
  f->value = 0.5;
  // The handle is 30 long, so the travel is 130 - 30 = 100 pixels and one pixel is worth 0.01. At
  // 0.5 the handle starts at 50 and its middle is at 65.
  const int handleMid = 0 + SctrlHandleOffset(f, 0.5) + 15;
  SctrlMouse(win, 60, handleMid, SCM_LDOWN, 0);
  ASSERT_EQ(win->captured, f);
  SctrlMouse(win, 60, handleMid - 10, SCM_MOVE, 0);
  EXPECT_NEAR(f->value, 0.6, 1e-9);
  // 40 px to the side (from the right edge + 1) the drag slows down to 30/40.
  SctrlMouse(win, 70 + 39, handleMid - 10, SCM_MOVE, 0);
  EXPECT_NEAR(f->value, 0.6, 1e-9);
  SctrlMouse(win, 70 + 39, handleMid - 20, SCM_MOVE, 0);
  // The last column of the fader is 69, so x 109 is 40 aside. Ten pixels up then count as 10 / 100
  // * 30 / 40 = 0.075.
  EXPECT_NEAR(f->value, 0.6 + 0.1 * 30 / 40, 1e-9);
  // Back in the column: no jump; then Shift makes it ten times slower.
  SctrlMouse(win, 60, handleMid - 20, SCM_MOVE, 0);
  const double before = f->value;
  // The first move with Shift still goes by the absolute way, the next ones
  // ten times slower.
  SctrlMouse(win, 60, handleMid - 25, SCM_MOVE, SCK_SHIFT);
  EXPECT_NEAR(f->value, before + 0.05, 1e-9);
  SctrlMouse(win, 60, handleMid - 35, SCM_MOVE, SCK_SHIFT);
  // Ten pixels with Shift add 0.01 to the 0.05 of the first move.
  EXPECT_NEAR(f->value, before + 0.06, 1e-9);
  SctrlMouse(win, 60, handleMid - 35, SCM_LUP, 0);
  EXPECT_EQ(win->captured, nullptr);
  EXPECT_FALSE(f->state & SCT_PRESSED);
}

TEST_F(SctrlTest, SlowDownStartsThirtyOnePixelsAside) {
  // P from the side of the control: up to 30 the drag stays absolute.
  struct Row {
    int kind, P;
    double change;
  } rows[] = {{SCTRL_FADER, 30, 0.1}, {SCTRL_FADER, 31, 0.1 * 30 / 31}, {SCTRL_FADER, -31, 0.1 * 30 / 31},
              {SCTRL_HFADER, 30, 0.1}, {SCTRL_HFADER, 40, 0.1 * 30 / 40}, {SCTRL_HFADER, -40, 0.1 * 30 / 40}};
  for (const Row& r : rows) {
    SctrlControl* f = r.kind == SCTRL_FADER ? SctrlCreateChild(win, SCTRL_FADER, 100, 0, 20, 130)   // T = 100
                                            : SctrlCreateChild(win, SCTRL_HFADER, 100, 100, 103, 10);  // T = 100
    f->value = 0.5;
    // A horizontal fader starts with flag 64 and a vertical one without it. Clearing it lets both
    // kinds drag under the same conditions.
    f->valueFlags &= ~64u;
    const bool vertical = r.kind == SCTRL_FADER;
    const int ax = vertical ? 110 : 150, ay = vertical ? SctrlHandleOffset(f, 0.5) + 15 : 105;
    SctrlMouse(win, ax, ay, SCM_LDOWN, 0);
    // Aside by P, then moved 10 along the travel.
    const int sx = vertical ? (r.P > 0 ? f->right - 1 + r.P : f->x + r.P) : ax;
    const int sy = vertical ? ay : (r.P > 0 ? f->bottom - 1 + r.P : f->y + r.P);
    SctrlMouse(win, sx, sy, SCM_MOVE, 0);
    // Going aside alone must not change the value; it only sets how much the next move along the
    // travel counts.
    EXPECT_NEAR(f->value, 0.5, 1e-9);
    SctrlMouse(win, vertical ? sx : sx + 10, vertical ? sy - 10 : sy, SCM_MOVE, 0);
    EXPECT_NEAR(f->value, 0.5 + r.change, 1e-9) << r.kind << " " << r.P;
    SctrlMouse(win, sx, sy, SCM_LUP, 0);
    // The next row puts its fader on the same spot, so this one has to go or it could take the
    // mouse instead.
    SctrlDestroy(f);
  }
}

TEST_F(SctrlTest, FaderClicksBesideTheHandleStepAndDoubleClicksReset) {
  SctrlControl* f = SctrlCreateChild(win, SCTRL_FADER, 0, 0, 20, 130);
  f->value = 0.5;
  // The request is a global that may hold a value from an earlier test. It is cleared so that the
  // check sees the one made by this click.
  g_SctrlRepeatRequest = 0;
  // At 0.5 the handle covers rows 50 to 79, so 125 is on the track below it and the click steps
  // the value without grabbing the handle.
  SctrlMouse(win, 10, 125, SCM_LDOWN, 0);  // below the handle
  EXPECT_NEAR(f->value, 0.49, 1e-9);
  EXPECT_EQ(g_SctrlRepeatRequest, SCM_STEP_DOWN);
  SctrlMouse(win, 10, 125, SCM_LUP, 0);
  SctrlMouse(win, 10, 2, SCM_LDOWN, 0);  // above it
  EXPECT_NEAR(f->value, 0.50, 1e-9);
  SctrlMouse(win, 10, 2, SCM_LUP, 0);
  const int onHandle = SctrlHandleOffset(f, f->value) + 5;
  SctrlMouse(win, 10, onHandle, SCM_LDBL, 0);
  // The first double click goes to the fader's default, 1.0, and the second one, made at the
  // default, returns to the value before it.
  EXPECT_DOUBLE_EQ(f->value, 1.0);
  SctrlMouse(win, 10, SctrlHandleOffset(f, 1.0) + 5, SCM_LDBL, 0);
  EXPECT_NEAR(f->value, 0.5, 1e-9);
}

TEST_F(SctrlTest, KnobCornersAnglesAndRefusedJumps) {
  SctrlControl* k = SctrlCreateChild(win, SCTRL_KNOB, 0, 0, 33, 33);
  // A corner click steps by the side it lies on: left lowers and right raises, whether at the top
  // or at the bottom.
  struct Corner {
    int x, y;
    double delta;
  } corners[] = {{1, 1, -0.01}, {1, 31, -0.01}, {31, 1, 0.01}, {31, 31, 0.01}};
  for (const Corner& c : corners) {
    k->value = 0.5;
    SctrlMouse(win, c.x, c.y, SCM_LDOWN, 0);
    EXPECT_NEAR(k->value, 0.5 + c.delta, 1e-9) << c.x << "," << c.y;
    SctrlMouse(win, c.x, c.y, SCM_LUP, 0);
  }
  EXPECT_NEAR(SctrlKnobValueAt(0, -10, 0), 0.5, 1e-12);
  // The knob turns through 300 degrees, 5 pi / 3, with 0.5 at the top. A quarter turn to the right
  // adds 90 / 300, which gives 0.8.
  EXPECT_NEAR(SctrlKnobValueAt(10, 0, 0), 0.5 + (M_PI / 2) / (5 * M_PI / 3), 1e-12);
  EXPECT_NEAR(SctrlKnobValueAt(0, 0, 0), 0.5, 1e-12);
  // With 1 as the last argument the scale takes the full circle, so a quarter turn to the left is
  // 0.5 - 90 / 360 = 0.25.
  EXPECT_NEAR(SctrlKnobValueAt(-10, 0, 1), 0.25, 1e-12);
  // Angular: from 0.9 the bottom-left (near 0) is refused, a near angle taken.
  k->value = 0.9;
  SctrlMouse(win, 16, 16, SCM_LDOWN, 0);
  g_SctrlMessageFlags &= ~3;  // no pointer warp happened (no window)
  // This point is 135 degrees left of the top and stands for 0.5 - 135 / 300 = 0.05. A jump from
  // 0.9 to there would cross the gap at the bottom, so the value stays.
  SctrlMouse(win, 16 - 10, 16 + 10, SCM_MOVE, 0);
  EXPECT_NEAR(k->value, 0.9, 1e-9);
  // Just above the horizontal on the right, about 0.78, which is near enough to 0.9 to be taken.
  SctrlMouse(win, 16 + 10, 16 - 1, SCM_MOVE, 0);
  EXPECT_NEAR(k->value, SctrlKnobValueAt(10, -1, 0), 1e-9);
  SctrlMouse(win, 26, 15, SCM_LUP, 0);
}

TEST_F(SctrlTest, ButtonsLatchMomentaryAndCancelOutside) {
  SctrlControl* b = SctrlCreateChild(win, SCTRL_BUTTON, 0, 0, 10, 10);
  b->buttonFlags = 4;  // momentary, switching on press
  SctrlMouse(win, 5, 5, SCM_LDOWN, 0);
  EXPECT_EQ(b->buttonState, 1);
  SctrlMouse(win, 5, 5, SCM_LUP, 0);
  EXPECT_EQ(b->buttonState, 0);
  b->buttonFlags = 2;  // switching on release
  SctrlMouse(win, 5, 5, SCM_LDOWN, 0);
  SctrlMouse(win, 5, 5, SCM_LUP, 0);
  EXPECT_EQ(b->buttonState, 1);
  SctrlMouse(win, 5, 5, SCM_LDOWN, 0);
  SctrlMouse(win, 50, 50, SCM_LUP, 0);  // released outside: cancelled
  EXPECT_EQ(b->buttonState, 1);
  b->buttonFlags = 2 | 256;  // cannot be switched off by a click
  SctrlMouse(win, 5, 5, SCM_LDOWN, 0);
  SctrlMouse(win, 5, 5, SCM_LUP, 0);
  EXPECT_EQ(b->buttonState, 1);
}

TEST_F(SctrlTest, ScrollbarPagesAndValueBoxSteps) {
  SctrlControl* s = SctrlCreateChild(win, SCTRL_SCROLLBAR, 0, 150, 100, 10);
  // The thumb's place normally comes from painting. No paint happens here, so it is set by hand; a
  // click at 10 lies before it and one at 90 behind.
  s->thumbStart = 40;
  s->thumbEnd = 60;
  s->onChange = OnChange;
  SctrlMouse(win, 10, 155, SCM_LDOWN, 0);
  EXPECT_FLOAT_EQ(gCalls.last, 16);
  SctrlMouse(win, 90, 155, SCM_LDOWN, 0);
  EXPECT_FLOAT_EQ(gCalls.last, 17);

  SctrlControl* f = SctrlCreateChild(win, SCTRL_FADER, 200, 0, 20, 100);
  SctrlSetValueBox(f, 0, 105, 30, 0xFFFFFFFF);
  f->value = 0.5;
  // The fader ends at y 100 and its box starts at 105, so this click is in the box. There the left
  // button steps down and the right one up.
  SctrlMouse(win, 205, 108, SCM_LDOWN, 0);
  EXPECT_EQ(g_SctrlRepeatRequest, SCM_STEP_DOWN);
  SctrlMouse(win, 205, 108, SCM_LUP, 0);
  EXPECT_NEAR(f->value, 0.49, 1e-9);
  SctrlMouse(win, 205, 108, SCM_RDOWN, 0);
  EXPECT_NEAR(f->value, 0.50, 1e-9);
}

// --- layout files ------------------------------------------------------------------

const SctrlCtrlInfo kTable[] = {
    {-1, 1, "head", nullptr, 0, nullptr},  {200, 1, "VOLUME_FADER", nullptr, 0, nullptr},
    {201, 1, "MUTE", nullptr, 0, nullptr}, {202, 2, "SEND", nullptr, 0, nullptr},
    {203, 1, "METER", nullptr, 0, nullptr}, {0, 0, nullptr, nullptr, 0, nullptr},
};

// Applies layout texts to a window with two controls. Sections find their control through kTable:
// the name gives an id, so the ids 200 and 201 set here must agree with the table.
class SctrlLayoutTest : public SctrlTest {
 protected:
  void SetUp() override {
    SctrlTest::SetUp();
    folder = TempFolder();
    WriteBmp(folder + "sheet.bmp", 48, 40, [](int x, int) { return x < 24 ? RGB(9, 9, 9) : RGB(200, 9, 9); });
    win->bitmapList = new SkinBitmapList;
    InitSkinBitmapList(win->bitmapList, folder.c_str());
    fader = SctrlCreateChild(win, SCTRL_FADER, 0, 0, 10, 10);
    SctrlSetId(fader, 200, 0xFFFF, 0);
    mute = SctrlCreateChild(win, SCTRL_BUTTON, 0, 0, 10, 10);
    // Index 3 is the one that a "track=1" line selects, so the texts below need that line to reach
    // this button.
    SctrlSetId(mute, 201, 3, 0);
  }
  // The fader back at (0, 0), 10 by 10, as a fader of the index.
  void Reset(int index) {
    // Both the absolute and the relative place go back to zero. Tests read relX to see whether a
    // text was applied, so an old value would mislead them.
    fader->x = fader->y = fader->relX = fader->relY = 0;
    SctrlSetSize(fader, 10, 10);
    fader->index = index;
  }
  // Returns 1 when the text was applied and 0 when it was refused. The length is passed separately
  // and does not count a terminator.
  int Apply(const std::string& text) {
    return ApplyLayoutText(win, kTable, text.c_str(), static_cast<long>(text.size()), nullptr);
  }
  std::string folder;
  SctrlControl* fader = nullptr;
  SctrlControl* mute = nullptr;
};

TEST_F(SctrlLayoutTest, RectanglesInBothFormsAndTheLastSize) {
  // A plus sign marks a size and a plain number an edge: 110 - 10 = 100 and 60 - 20 = 40. Case,
  // blanks and both line ends are accepted, and the last form shows that a later "bbox" with fewer
  // than two numbers changes nothing.
  const char* const forms[] = {"[VOLUME_FADER]\nbbox=10,20,+100,+40\n", "[VOLUME_FADER]\nbbox=10,20,110,60\n",
                               "; a comment\n[volume_fader]\r\n  bbox= 10, 20, 110, 60\n",
                               "[VOLUME_FADER]\nbbox=10 ,20\t,110 ,60\nbbox=x,1\nbbox=7\n"};
  for (const char* text : forms) {
    Reset(0xFFFF);
    ASSERT_EQ(Apply(text), 1);
    EXPECT_EQ(fader->relX, 10) << text;
    EXPECT_EQ(fader->relY, 20) << text;
    EXPECT_EQ(fader->width, 100) << text;
    EXPECT_EQ(fader->height, 40) << text;
    EXPECT_EQ(fader->bottom, 60) << text;
  }
  // A bitmap rectangle gives the size a short "bbox" keeps.
  Apply("[MUTE]\ntrack=1\nbitmap1=sheet.bmp,0,0,+24,+40\nbbox=5,5\n");
  // "bbox=5,5" gives a place only, so the 24 by 40 of the bitmap line before it stays as the size.
  EXPECT_EQ(mute->width, 24);
  EXPECT_EQ(mute->height, 40);
  EXPECT_NE(mute->bitmaps[1], nullptr);
  EXPECT_EQ(mute->srcRects[1].right, 24);
}

TEST_F(SctrlLayoutTest, KeysAreReadAfterTheirEqualsSign) {
  // The numbers of "bbox=" come after the "=", not from the line's start.
  Apply("[VOLUME_FADER]\n  bbox=7,8,+9,+10\n");
  EXPECT_EQ(fader->relX, 7);
  EXPECT_EQ(fader->width, 9);
  Apply("[VOLUME_FADER]\nvbox=8,30,+30,+11\ntextcolorRGB=1,2,3\n");
  // The file gives the box in the coordinates of "bbox", but it is stored relative to the control.
  // The fader is still at 7, 8 from the text above, so 8 - 7 = 1 and 30 - 8 = 22.
  EXPECT_EQ(fader->boxX, 1);
  EXPECT_EQ(fader->boxY, 22);
  EXPECT_EQ(fader->valueColor, static_cast<COLORREF>(1 + 256 * 2 + 65536 * 3));
  EXPECT_TRUE(fader->valueFlags & 3);
}

TEST_F(SctrlLayoutTest, TrackLinesChooseTheControls) {
  // Without a "track" line a section reaches the indices 0xFFFF and 9000 but not 2. With one, it
  // reaches only the controls of that track: "track=0" finds index 2 and no longer 0xFFFF.
  struct Row {
    int index;
    const char* track;
    bool applied;
  } rows[] = {{0xFFFF, "", true},       {9000, "", true},         {2, "", false},
              {3, "track=1\n", true},   {2, "track=1\n", false},  {2, "track=0\n", true},
              {5, "track=2\n", true},   {0xFFFF, "track=0\n", false}};
  for (const Row& r : rows) {
    Reset(r.index);
    Apply(std::string("[VOLUME_FADER]\n") + r.track + "bbox=4,4,+4,+4\n");
    // Reset put relX at 0, so a 4 can only come from this text.
    EXPECT_EQ(fader->relX == 4, r.applied) << r.index << " " << r.track;
  }
  // Unknown sections and kinds that do not fit are ignored; the kind changes.
  Apply("[NOSUCH]\nbbox=1,1,+1,+1\n[VOLUME_FADER]\nfillcolorRGB=1,1,1\ncontroltype=0\n");
  EXPECT_EQ(fader->kind, SCTRL_KNOB);
  // The fill colour belongs to neither a fader nor a knob, so the line is dropped and the field
  // keeps its unset value.
  EXPECT_EQ(fader->fillColors[0], 0xFFFFFFFFu);
}

TEST_F(SctrlLayoutTest, TransparencyBeforeAnyBitmapIsSlotZero) {
  fader->index = 0xFFFF;
  Apply("[VOLUME_FADER]\nbitmap0=sheet.bmp\ntransparency=9,9,9\n");
  ASSERT_NE(fader->bitmaps[0], nullptr);
  // Kind 2 marks a bitmap drawn with a colour left out. The one named here is that of the sheet's
  // left half.
  EXPECT_EQ(fader->bitmaps[0]->kind, 2);
  EXPECT_EQ(fader->bitmaps[0]->transparentColor, RGB(9, 9, 9));
}

TEST_F(SctrlLayoutTest, OversizedAndEmptyTextsAreNotApplied) {
  std::string big = "[VOLUME_FADER]\nbbox=3,3,+3,+3\n";
  // The valid section comes first and only blanks follow. Relative x staying 0 therefore shows
  // that the whole text is refused, not cut at the limit.
  big.resize(70000, ' ');
  EXPECT_EQ(Apply(big), 0);
  EXPECT_EQ(fader->relX, 0);
  EXPECT_EQ(Apply(""), 0);
  // A file that big is ignored and so is the built-in text then.
  FILE* f = std::fopen((folder + "big.ini").c_str(), "wb");
  std::fwrite(big.data(), 1, big.size(), f);
  std::fclose(f);
  EXPECT_EQ(ReadLayoutFile(win, "big.ini", "[VOLUME_FADER]\nbbox=3,3,+3,+3\n", kTable, nullptr), 0);
  EXPECT_EQ(fader->relX, 0);
  // The built-in text stands in for a file that cannot be found, but not for one that is too big.
  EXPECT_EQ(ReadLayoutFile(win, "missing.ini", "[VOLUME_FADER]\nbbox=3,3,+3,+3\n", kTable, nullptr), 1);
  EXPECT_EQ(fader->relX, 3);
}

TEST_F(SctrlLayoutTest, ArrangementSkinsTakeElementsBySkinNumber) {
  const SctrlCtrlInfo elements[] = {{-1, 1, "vip", nullptr, 0, nullptr},
                                    {SKIN_MUTE_BUTTON, 1, "MUTE_BUTTON", nullptr, 0, nullptr},
                                    {0, 0, nullptr, nullptr, 0, nullptr}};
  ArrangementSkin& skin = GetArrangementSkin();
  // The skin is shared by the whole program, so the defaults are loaded before the test and again
  // at its end.
  LoadDefaultArrangementSkin();
  const std::string text =
      "[Dialog]\ntrackheight_skin2=77\ntrackgapcolor1=1,2,3\n[MUTE_BUTTON]\nskin=2\nbbox=4,5,+20,+10\n"
      "bitmap1=sheet.bmp,0,10,+20,+10\ny_hide=33\nvisualgroup=1\n";
  // No window is passed, so the elements go into the skin given last instead of into controls.
  ApplyLayoutText(nullptr, elements, text.c_str(), static_cast<long>(text.size()), &skin);
  const SkinElement* e = GetSkinElement(SKIN_MUTE_BUTTON, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->se_Position.left, 4);
  // The sizes are turned into edges: 5 + 10 = 15 here, and 10 + 10 = 20 for the part below.
  EXPECT_EQ(e->se_Position.bottom, 15);
  EXPECT_EQ(e->se_Parts[1].top, 10);
  EXPECT_EQ(e->se_Parts[1].bottom, 20);
  EXPECT_EQ(e->se_HideY, 33);
  EXPECT_EQ(e->se_Flags & 2u, 2u);
  // The text names no colour for this element, so it holds the marker for none and not black.
  EXPECT_EQ(e->se_TextColour, kSkinNoColour);
  // The skin number in "trackheight_skin2" counts from 1, so it fills place 1 of the array, while
  // the number in "trackgapcolor1" is the place itself.
  EXPECT_EQ(skin.as_TrackHeightSkin[1], 77);
  EXPECT_EQ(skin.as_TrackGapColours[1], RGB(1, 2, 3));
  LoadDefaultArrangementSkin();
}

TEST_F(SctrlLayoutTest, GeometryAndDialogKeys) {
  const std::string text =
      "[Dialog]\nbbox=0,0,640,480\nhead_width=44\ntail_top=12\ncaption=1\nbackgroundmode=tiled\n"
      "textcolorRGBglobal=10,20,30\npaint_selections=4\n";
  g_MixerGeometry = MixerGeometry{};
  ApplyLayoutText(nullptr, nullptr, text.c_str(), static_cast<long>(text.size()), nullptr);
  EXPECT_EQ(g_MixerGeometry.headWidth, 44);
  EXPECT_EQ(g_MixerGeometry.tailTop, 12);
  // A key that the text leaves out keeps its default.
  EXPECT_EQ(g_MixerGeometry.trackWidth, 120);
  // The same text with a window now reaches that window's own size, style, colours and selection
  // marks.
  Apply(text);
  EXPECT_EQ(win->width, 640);
  EXPECT_TRUE(win->windowStyle & 1);
  EXPECT_EQ(win->backgroundMode, 1);
  EXPECT_EQ(win->globalTextColor, RGB(10, 20, 30));
  EXPECT_EQ(win->editFlags & (7u << 8), 7u << 8);
  EXPECT_EQ(win->selectionFrames, 4);
  g_MixerGeometry = MixerGeometry{};
}

TEST_F(SctrlLayoutTest, WritingAndReadingBackGivesTheSameLayout) {
  Reset(0xFFFF);
  Apply(
      "[Dialog]\nbbox=0,0,200,100\ncaption=1\n[VOLUME_FADER]\nbbox=10,12,+24,+40\nbitmap0=sheet.bmp,24,0\n"
      "bitmap1=sheet.bmp,0,0,+12,+20\nvbox=8,60,+30,+11\ntextcolorRGB=5,6,7\nvisualgroup=2\n[MUTE]\ntrack=1\n"
      "bbox=50,5,+16,+16\nbitmap1=sheet.bmp\ntextcolorRGB=1,1,1\n");
  char* first = nullptr;
  size_t firstSize = 0;
  FILE* out = open_memstream(&first, &firstSize);
  WriteLayout(win, out, kTable, 0);
  // The buffer and its size may be used only once the stream is closed. The memory then belongs to
  // the caller and is freed below, after the copy.
  std::fclose(out);
  const std::string written(first, firstSize);
  std::free(first);
  // Rectangles are written with edges, not sizes: 10 + 24 = 34 and 12 + 40 = 52.
  EXPECT_NE(written.find("bbox=   10,  12,  34,  52"), std::string::npos) << written;
  // The button was reached by "track=1" but is written with its own index, 3. Reading that back
  // has to find the same control.
  EXPECT_NE(written.find("track=    3"), std::string::npos) << written;

  // A second tree read from the written text writes the same text.
  SctrlControl* other = NewWindow(1, 1);
  other->bitmapList = new SkinBitmapList;
  InitSkinBitmapList(other->bitmapList, folder.c_str());
  SctrlControl* f2 = SctrlCreateChild(other, SCTRL_FADER, 0, 0, 10, 10);
  SctrlSetId(f2, 200, 0xFFFF, 0);
  SctrlControl* m2 = SctrlCreateChild(other, SCTRL_BUTTON, 0, 0, 10, 10);
  // The second tree needs the same ids and indices as the first, since the written text refers to
  // its controls by them.
  SctrlSetId(m2, 201, 3, 0);
  ApplyLayoutText(other, kTable, written.c_str(), static_cast<long>(written.size()), nullptr);
  EXPECT_EQ(f2->relX, 10);
  EXPECT_EQ(f2->height, 40);
  EXPECT_EQ(f2->srcRects[0].left, 24);
  // The handle's length comes from the height of the rectangle in "bitmap1", which is 20.
  EXPECT_EQ(f2->handleLength, 20);
  // "visualgroup=2" is stored with a minus sign. SctrlMoveSection takes either sign for the same
  // section.
  EXPECT_EQ(f2->section, -2);
  EXPECT_EQ(m2->textColor, RGB(1, 1, 1));
  char* second = nullptr;
  size_t secondSize = 0;
  out = open_memstream(&second, &secondSize);
  WriteLayout(other, out, kTable, 0);
  std::fclose(out);
  // Comparing whole texts covers each key the writer puts out, beyond the few fields checked
  // above.
  EXPECT_EQ(std::string(second, secondSize), written);
  std::free(second);
  // TearDown destroys only the fixture's own window, so this second one is released here.
  SctrlDestroy(other);
}

}  // namespace
