// The mixer's skins: the bitmap folder and the skin folders, a chosen mixer
// skin read again with the window open, and the layout written back from
// the window in layout-edit mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/SkinLayout.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A pixel of a loaded picture (24 bits, rows from the bottom).
COLORREF PicturePixel(const SkinBitmap* b, int x, int y) {
  const BITMAPINFOHEADER& h = *reinterpret_cast<const BITMAPINFOHEADER*>(b->dib.data());
  const size_t stride = (static_cast<size_t>(h.biWidth) * 3 + 3) & ~size_t{3};
  const uint8_t* px = b->dib.data() + h.biSize + (h.biHeight - 1 - y) * stride + 3 * x;
  return RGB(px[2], px[1], px[0]);
}

// Every leaf control of a tree: (id, index, subindex) to its place and size
// in its parent.
using Places = std::map<std::tuple<int, int, int>, std::tuple<int, int, int, int>>;
void CollectPlaces(SctrlControl* c, Places* out) {
  for (SctrlControl* child = c->firstChild; child; child = child->next) {
    if (SctrlIsGroup(child->kind)) CollectPlaces(child, out);
    else (*out)[{child->id, child->index, child->subindex}] = {child->relX, child->relY, child->width, child->height};
  }
}

class MixerSkinTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    host::test::TakeMessageBoxRecords();
    // The generated default skin's mixer pictures and layout and the "Slate"
    // skin, in the test program's own bitmap folder for this test only.
    const fs::path generated = fs::path(SUITE_BINARY_DIR) / "trelvo" / "bitmaps";
    bitmaps_ = GetBitmapFolder();
    for (const auto& e : fs::directory_iterator(generated)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || (name.rfind("vex_", 0) != 0 && name != "mixer.ini")) continue;
      fs::copy_file(e.path(), bitmaps_ / name, fs::copy_options::overwrite_existing);
      copied_.push_back(bitmaps_ / name);
    }
    for (const char* skin : {"Slate", "Studio", "Walnut", "Zinc"}) {
      fs::copy(generated / skin, bitmaps_ / skin, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      copied_.push_back(bitmaps_ / skin);
    }
    g_Settings.MixerSkin[0] = '\0';
  }
  void TearDown() override {
    if (ProjektInfo* p = GetMixerVip()) CloseMixerWindow(p);
    CloseFloatingWindows();
    FreeMixerSkin();
    UnregisterClass(kMixerEditClass, GetModuleHandle(nullptr));
    g_Settings.MixerSkin[0] = '\0';
    std::error_code ignored;
    fs::permissions(bitmaps_ / "mixer.ini", fs::perms::owner_read | fs::perms::owner_write, ignored);
    for (const fs::path& p : copied_) fs::remove_all(p, ignored);
    host::SetKeyState(VK_CONTROL, false);
    host::SetKeyState(VK_SHIFT, false);
    host::SetKeyState(VK_MENU, false);
    ProjectFixture::TearDown();
  }
  static ProjektInfo* Vip(int tracks) { return skintest::NewMixerVip(tracks); }
  static SctrlControl* Fader(ProjektInfo* v, int n) { return SctrlFind(GetStripGroup(v, n), 200, n, -1); }
  static std::string Background(ProjektInfo* v) {
    SctrlControl* w = GetMixerRoot(v);
    return w && w->bitmaps[0] ? w->bitmaps[0]->fileName : "";
  }
  static void Key(HWND h, WPARAM vk, bool ctrl = false, bool shift = false, bool alt = false) {
    host::SetKeyState(VK_CONTROL, ctrl);
    host::SetKeyState(VK_SHIFT, shift);
    host::SetKeyState(VK_MENU, alt);
    SendMessage(h, WM_KEYDOWN, vk, 0);
    host::SetKeyState(VK_CONTROL, false);
    host::SetKeyState(VK_SHIFT, false);
    host::SetKeyState(VK_MENU, false);
  }
  fs::path bitmaps_;
  std::vector<fs::path> copied_;
};

TEST_F(MixerSkinTest, TheBitmapFolderAndTheSkinFoldersOfEachKind) {
  // The pictures beside the program, else one folder up.
  const fs::path root = fs::path(dir_) / "programs";
  fs::create_directories(root / "beside" / "bitmaps");
  fs::create_directories(root / "above");
  fs::create_directories(root / "file");
  std::ofstream(root / "file" / "bitmaps") << "no folder";
  EXPECT_EQ(FindBitmapFolder((root / "beside").string()), (root / "beside").string() + "/bitmaps/");
  EXPECT_EQ(FindBitmapFolder((root / "above").string()), (root / "above").string() + "/../bitmaps/");
  EXPECT_EQ(FindBitmapFolder((root / "file").string()), (root / "file").string() + "/../bitmaps/");

  fs::create_directories(bitmaps_ / "NoMixer");
  copied_.push_back(bitmaps_ / "NoMixer");
  std::ofstream(bitmaps_ / "NoMixer" / "transport.ini") << "[Dialog]\n";
  fs::create_directories(bitmaps_ / "Odd" / "mixer.ini");  // a folder of that name
  copied_.push_back(bitmaps_ / "Odd");
  struct Row {
    const char* skin;
    std::string folder;
    int has;
  };
  const std::string base = GetBitmapFolder();
  const Row rows[] = {{"", base, 1},
                      {"Slate", base + "Slate/", 1},
                      {"NoMixer", base + "NoMixer/", 0},
                      {"Gone", base + "Gone/", 0},
                      {"Odd", base + "Odd/", 0}};
  for (const Row& r : rows) {
    std::strcpy(g_Settings.MixerSkin, r.skin);
    EXPECT_EQ(SkinFolderOf(SKIN_MIXER), r.folder) << r.skin;
    EXPECT_EQ(SkinHasLayout(SKIN_MIXER), r.has) << r.skin;
  }
  std::strcpy(g_Settings.MixerSkin, "Slate");
  EXPECT_EQ(MixerSkinFolders(), base + "Slate/;" + base);
  g_Settings.MixerSkin[0] = '\0';
  EXPECT_EQ(MixerSkinFolders(), base);
  // The other kinds by their own files; no kind outside 0 to 3.
  EXPECT_EQ(SkinHasLayout(SKIN_TRANSPORT), 0);
  EXPECT_EQ(SkinHasLayout(SKIN_ARRANGEMENT), 0);
  for (const char* name : {"vip.ini", "crossfade.ini"}) {
    std::ofstream(bitmaps_ / name) << "[Dialog]\n";
    copied_.push_back(bitmaps_ / name);
  }
  EXPECT_EQ(SkinHasLayout(SKIN_ARRANGEMENT), 1);
  EXPECT_EQ(SkinHasLayout(SKIN_CROSSFADE), 1);
  EXPECT_EQ(SkinHasLayout(SKIN_TRANSPORT), 0);
  EXPECT_EQ(SkinHasLayout(-1), 0);
  EXPECT_EQ(SkinHasLayout(4), 0);
}

TEST_F(MixerSkinTest, ReloadingTheMixerSkinRebuildsEveryMixerAndOpensTheWindow) {
  ProjektInfo* v = Vip(2);
  ProjektInfo* other = Vip(2);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  EXPECT_EQ(Background(v), "vex_marmor4.bmp");
  // What the user set: a fader position (in the track's word) and a link
  // group, kept through the reload.
  SampleInfo* first = FirstEntry<SampleInfo>(&v->pi_Channels);
  SctrlSetValue(Fader(v, 0), 0.25, SCTRL_NOTIFY);
  const LONG word = first->si_Volume;
  Fader(v, 1)->linkGroup = 3;
  // Closed before: the reload opens it.
  ToggleMixerWindow(v);
  ASSERT_EQ(IsMixerWindowOpen(), 0);

  std::strcpy(g_Settings.MixerSkin, "Slate");
  ReloadSkin(SKIN_MIXER);
  ASSERT_EQ(IsMixerWindowOpen(), 1);
  EXPECT_EQ(GetMixerWindow(nullptr), GetMixerWindow(v));
  EXPECT_EQ(Background(v), "slate_tile.bmp");
  EXPECT_EQ(GetMixerRoot(v)->globalTextColor, RGB(225, 230, 240));
  // Pictures the skin lacks come from the default skin.
  ASSERT_NE(Fader(v, 0)->bitmaps[1], nullptr);
  EXPECT_STREQ(Fader(v, 0)->bitmaps[1]->fileName, "vex_faderhandle.bmp");
  EXPECT_EQ(first->si_Volume, word);
  EXPECT_NEAR(Fader(v, 0)->value, 0.25, 1e-3);
  EXPECT_EQ(Fader(v, 1)->linkGroup, 3);
  // The other project's mixer held pictures of the old skin: it is made
  // again when the window is handed over.
  EXPECT_EQ(GetMixerSurface(other), nullptr);
  SelectMixerVip(other);
  EXPECT_EQ(Background(other), "slate_tile.bmp");

  // Open before, back to the default skin: open after.
  g_Settings.MixerSkin[0] = '\0';
  ReloadSkin(SKIN_MIXER);
  EXPECT_EQ(IsMixerWindowOpen(), 1);
  EXPECT_EQ(Background(other), "vex_marmor4.bmp");
  // Without a mixer project nothing is opened.
  CloseMixerWindow(other);
  SetMixerVip(nullptr);
  ReloadSkin(SKIN_MIXER);
  EXPECT_EQ(IsMixerWindowOpen(), 0);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

TEST_F(MixerSkinTest, TheStudioSkinFillsEachPartWithItsGradientAndTheValueBoxesWithClrValue) {
  std::strcpy(g_Settings.MixerSkin, "Studio");
  ProjektInfo* v = Vip(2);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  SctrlControl* w = GetMixerRoot(v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->backgroundMode, 8);
  EXPECT_EQ(w->valueFill, RGB(245, 245, 235));
  SctrlControl* head = GetMixerPart(w, 700);
  SctrlControl* tracks = GetMixerPart(w, 701);
  SctrlControl* master = GetMixerPart(w, 702);
  SctrlControl* tail = GetMixerPart(w, 703);
  ASSERT_TRUE(head && tracks && master && tail);
  skintest::Canvas c(w->width, w->height);
  w->paintDC = c.dc();
  w->paintBitmaps = w->paintOverlays = 1;
  w->dirtyAll = 1;
  g_SkinZoomX = g_SkinZoomY = 1.0;
  SctrlPaint(w);
  w->paintDC = nullptr;
  // The first row of each part in its first band's top colour: aux in the
  // head, the track columns (from 3 pixels left of them) and the master,
  // the right-hand pair in the tail.
  const struct {
    const char* part;
    int x, y;
    COLORREF colour;
  } probes[] = {
      {"head", head->x + 2, 0, RGB(200, 210, 225)},
      {"left of the tracks", tracks->x - 3, 0, RGB(200, 210, 225)},
      {"master", master->x + 2, 0, RGB(200, 210, 225)},
      {"tail", tail->x + 2, 0, RGB(190, 190, 200)},
      {"head, EQ band", head->x + 2, 96, RGB(205, 220, 205)},
      {"master, EQ band", master->x + 2, 129, RGB(205, 220, 205)},
      {"head, volume band", head->x + 2, 327, RGB(215, 210, 200)},
  };
  for (const auto& p : probes) EXPECT_EQ(c.At(p.x, p.y), p.colour) << p.part;
  // Under the track part, the scroll bar's row: the strips' volume band goes on
  // down to the window's bottom (between its two colours).
  ASSERT_LT(tracks->bottom + 5, w->bottom);
  const COLORREF under = c.At(tracks->x + 5, tracks->bottom + 5);
  EXPECT_TRUE(GetRValue(under) <= 215 && GetRValue(under) >= 175 && GetBValue(under) <= 200 && GetBValue(under) >= 155)
      << std::hex << under;
  // A strip's volume fader shows its value box filled with "clr_value".
  SctrlControl* fader = Fader(v, 0);
  ASSERT_NE(fader, nullptr);
  ASSERT_TRUE(fader->valueFlags & 1);
  EXPECT_EQ(c.At(fader->x + fader->boxX + 1, fader->y + fader->boxY + 1), RGB(245, 245, 235));
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

// The "Walnut" skin draws the mixer part by part: the head, every strip pair
// shown, the master and the tail each from its own picture, in wood of its
// own shade, the bodies of the knobs that show their part in the strips'.
TEST_F(MixerSkinTest, TheWalnutSkinDrawsEachPartFromItsPicture) {
  std::strcpy(g_Settings.MixerSkin, "Walnut");
  ProjektInfo* v = Vip(4);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  SctrlControl* w = GetMixerRoot(v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->backgroundMode, 4);
  SctrlControl* head = GetMixerPart(w, 700);
  SctrlControl* tracks = GetMixerPart(w, 701);
  SctrlControl* master = GetMixerPart(w, 702);
  SctrlControl* tail = GetMixerPart(w, 703);
  ASSERT_TRUE(head && tracks && master && tail);
  for (SctrlControl* part : {head, tracks, master, tail}) EXPECT_NE(part->bitmaps[0], nullptr);
  ASSERT_GE(w->columnsVisible, 4);
  skintest::Canvas c(w->width, w->height);
  w->paintDC = c.dc();
  w->paintBitmaps = w->paintOverlays = 1;
  w->dirtyAll = 1;
  g_SkinZoomX = g_SkinZoomY = 1.0;
  SctrlPaint(w);
  w->paintDC = nullptr;
  const int pair = g_MixerGeometry.trackWidth;
  auto picture = PicturePixel;
  const struct {
    const char* part;
    SctrlControl* control;
    int dx;  // where the picture is drawn, from the part's left
  } parts[] = {
      {"head", head, 0}, {"first strip pair", tracks, 0}, {"second strip pair", tracks, pair},
      {"master", master, 0}, {"tail", tail, 0},
  };
  for (const auto& p : parts) {
    const SkinBitmap* b = p.control->bitmaps[0];
    ASSERT_EQ(b->fileDib.biBitCount, 24) << p.part;
    for (const POINT at : {POINT{0, 2}, POINT{3, 2}, POINT{b->width - 1, 560}})
      EXPECT_EQ(c.At(p.control->x + p.dx + at.x, p.control->y + at.y), picture(b, at.x, at.y))
          << p.part << " at " << at.x << "," << at.y;
  }
  // Each part in its own shade.
  EXPECT_NE(c.At(head->x + 3, 2), c.At(tracks->x + 3, 2));
  EXPECT_NE(c.At(tracks->x + 3, 2), c.At(master->x + 3, 2));
  EXPECT_NE(c.At(master->x + 3, 2), c.At(tail->x + 3, 2));
  // An AUX knob shows its part's picture under its pointer: the knob's body
  // is in the strips' picture where the layout puts the knob (its ring's
  // lowest point, where no pointer reaches), on both strips of a pair.
  for (int track : {0, 1, 2}) {
    SctrlControl* aux = SctrlFind(GetStripGroup(v, track), 202, track, 0);
    ASSERT_NE(aux, nullptr) << track;
    ASSERT_EQ(aux->width, 33);
    EXPECT_EQ(c.At(aux->x + 16, aux->y + 31), RGB(40, 40, 45)) << "track " << track;
  }
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

// The "Zinc" skin: one sheet behind the whole mixer (background mode
// single) and the track part's pictures of the columns without strips (and
// of the knob bodies). Three
// tracks in four columns: the second pair's odd half shows the half-filled
// pair's recess; a pair beyond the strips shows the empty column; the halves
// meet the sheet without a seam, at zoom 1.0 and 0.5.
TEST_F(MixerSkinTest, TheZincSkinDrawsTheStripColumnsThatHoldNoStrip) {
  std::strcpy(g_Settings.MixerSkin, "Zinc");
  ProjektInfo* v = Vip(3);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  SctrlControl* w = GetMixerRoot(v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->backgroundMode, 0);
  ASSERT_EQ(w->scrollRange, 3);
  ASSERT_EQ(w->columnsVisible, 4);
  SctrlControl* tracks = GetMixerPart(w, 701);
  SctrlControl* master = GetMixerPart(w, 702);
  ASSERT_TRUE(tracks && master && w->bitmaps[0] && tracks->bitmaps[1] && tracks->bitmaps[2]);
  const SkinBitmap* sheet = w->bitmaps[0];
  const SkinBitmap* empty = tracks->bitmaps[1];
  const SkinBitmap* half = tracks->bitmaps[2];
  const int pair = g_MixerGeometry.trackWidth;
  // Each column's picture fills its pair's column under the part's top 5
  // rows; the sheet is as high as the mixer.
  for (const SkinBitmap* b : {empty, half}) {
    EXPECT_EQ(b->width, pair);
    EXPECT_EQ(b->height, g_MixerGeometry.trackHeight - 5);
  }
  EXPECT_EQ(sheet->height, g_MixerGeometry.mixerHeight);
  // The value boxes' tile repeats every 95 pixels.
  ASSERT_NE(w->bitmaps[1], nullptr);
  EXPECT_EQ(w->bitmaps[1]->width, 95);
  EXPECT_EQ(w->bitmaps[1]->height, 95);
  // The half-filled pair is the sheet as it lies 5 rows lower as far as the
  // even strip's controls reach (its gain knob in the middle column ends at
  // 77), the recess right of them.
  for (const POINT at : {POINT{0, 0}, POINT{30, 77}, POINT{76, 400}})
    EXPECT_EQ(PicturePixel(half, at.x, at.y), PicturePixel(sheet, tracks->x + pair + at.x, at.y + 5))
        << at.x << "," << at.y;
  for (const int x : {78, pair - 30})
    EXPECT_NE(PicturePixel(half, x, 300), PicturePixel(sheet, tracks->x + pair + x, 305)) << x;
  EXPECT_EQ(PicturePixel(half, pair - 30, 300), PicturePixel(empty, pair - 30, 300));

  auto paint = [&](skintest::Canvas& c, double zoom) {
    w->paintDC = c.dc();
    w->paintBitmaps = w->paintOverlays = 1;
    w->dirtyAll = 1;
    g_SkinZoomX = g_SkinZoomY = zoom;
    SctrlPaint(w);
    w->paintDC = nullptr;
    g_SkinZoomX = g_SkinZoomY = 1.0;
  };
  {
    skintest::Canvas c(w->width, w->height);
    paint(c, 1.0);
    // Column x of pair p starts one pixel left of the pair, 5 rows down.
    const int x1 = tracks->x + pair - 1;
    const struct {
      const char* place;
      int x, y;
      COLORREF want;
    } rows[] = {
        {"the third strip's empty partner", x1 + pair - 30, 305, PicturePixel(half, pair - 30, 300)},
        {"its recess's shadow", x1 + pair / 2 + 20, 5, PicturePixel(half, pair / 2 + 20, 0)},
        {"its lip", x1 + pair - 1, 200, PicturePixel(half, pair - 1, 195)},
        {"the sheet under the head", 3, 300, PicturePixel(sheet, 3, 300)},
        {"the sheet under the tail", w->width - 3, 300, PicturePixel(sheet, w->width - 3, 300)},
        {"the sheet beside the last column", master->x + 3, 300, PicturePixel(sheet, master->x + 3, 300)},
    };
    for (const auto& r : rows) EXPECT_EQ(c.At(r.x, r.y), r.want) << r.place;
    // The full pair shows no recess where the empty partner has one.
    EXPECT_NE(c.At(tracks->x - 1 + pair - 30, 305), PicturePixel(half, pair - 30, 300));
    // The knobs that show their part have their bodies from the track part's
    // picture (its ring's lowest point), on each of the three strips.
    for (int track : {0, 1, 2}) {
      SctrlControl* aux = SctrlFind(GetStripGroup(v, track), 202, track, 0);
      ASSERT_NE(aux, nullptr) << track;
      EXPECT_EQ(c.At(aux->x + 16, aux->y + 31), RGB(40, 40, 45)) << "track " << track;
    }
  }
  {
    // At zoom 0.5 the column is the picture scaled: its recess at half the
    // place, in the recess's colour within the scaling's rounding.
    skintest::Canvas c(w->width / 2 + 1, w->height / 2 + 1);
    paint(c, 0.5);
    const COLORREF want = PicturePixel(half, pair - 30, 300);
    const COLORREF got = c.At((tracks->x + 2 * pair - 1 - 30) / 2, (305) / 2);
    EXPECT_LE(std::abs(GetRValue(got) - GetRValue(want)) + std::abs(GetGValue(got) - GetGValue(want)) +
                  std::abs(GetBValue(got) - GetBValue(want)),
              12)
        << std::hex << got << " for " << want;
  }
  {
    // A pair beyond the strips (six columns for three strips) is the empty
    // column; the master's controls are left out so that it shows whole.
    w->columnsVisible = 6;
    master->state &= ~SCT_VISIBLE;
    skintest::Canvas c(w->width + pair, w->height);
    paint(c, 1.0);
    master->state |= SCT_VISIBLE;
    w->columnsVisible = 4;
    const int x2 = tracks->x + 2 * pair - 1;
    for (const POINT at : {POINT{30, 300}, POINT{0, 0}, POINT{pair - 1, 551}})
      EXPECT_EQ(c.At(x2 + at.x, 5 + at.y), PicturePixel(empty, at.x, at.y)) << at.x << "," << at.y;
  }
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

// Every generated mixer skin: the shown controls of a strip pair (both
// strips), and the value boxes of its faders and knobs, each within the
// pair's column and none covering another.
TEST_F(MixerSkinTest, NoControlOfAStripPairCoversAnotherInAnyGeneratedSkin) {
  for (const char* skin : {"", "Slate", "Studio", "Walnut", "Zinc"}) {
    std::strcpy(g_Settings.MixerSkin, skin);
    ProjektInfo* v = Vip(4);
    ASSERT_EQ(ToggleMixerWindow(v), 1) << skin;
    for (int pair = 0; pair < 2; ++pair) {
      struct Box {
        std::string name;
        RECT r;
        const SctrlControl* owner;
      };
      std::vector<Box> boxes;
      const SctrlControl* group = GetStripGroup(v, 2 * pair);
      ASSERT_NE(group, nullptr);
      for (int n : {2 * pair, 2 * pair + 1}) {
        std::vector<SctrlControl*> todo{GetStripGroup(v, n)};
        while (!todo.empty()) {
          SctrlControl* g = todo.back();
          todo.pop_back();
          for (SctrlControl* c = g->firstChild; c; c = c->next) {
            if (!(c->state & SCT_VISIBLE)) continue;
            if (SctrlIsGroup(c->kind)) {
              todo.push_back(c);
              continue;
            }
            const std::string name = std::to_string(c->id) + "/" + std::to_string(c->index) + "/" +
                                     std::to_string(c->subindex);
            boxes.push_back({name, RECT{c->x, c->y, c->right, c->bottom}, c});
            if (SctrlAsFader(c) && (c->valueFlags & 1) && c->boxWidth > 0 && c->boxHeight > 0)
              boxes.push_back({name + " value box",
                               RECT{c->x + c->boxX, c->y + c->boxY, c->x + c->boxX + c->boxWidth,
                                    c->y + c->boxY + c->boxHeight},
                               c});
          }
        }
      }
      ASSERT_GT(boxes.size(), 40u) << skin;
      for (size_t i = 0; i < boxes.size(); ++i) {
        const RECT& a = boxes[i].r;
        EXPECT_TRUE(a.left >= group->x && a.right <= group->x + g_MixerGeometry.trackWidth)
            << "skin \"" << skin << "\" pair " << pair << ": " << boxes[i].name << " leaves the pair";
        for (size_t j = i + 1; j < boxes.size(); ++j) {
          const RECT& b = boxes[j].r;
          if (boxes[i].owner == boxes[j].owner) continue;
          EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
              << "skin \"" << skin << "\" pair " << pair << ": " << boxes[i].name << " (" << a.left << "," << a.top
              << "-" << a.right << "," << a.bottom << ") and " << boxes[j].name << " (" << b.left << "," << b.top
              << "-" << b.right << "," << b.bottom << ") overlap";
        }
      }
    }
    CloseMixerWindow(v);
    FreeMixerSkin();
  }
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

// The gain and second EQ band knobs of both strips of a pair, in every
// generated mixer skin: the pointer the framework draws (the pixels that
// differ from the picture without overlays) lies inside the knob's body at
// its lowest, middle and highest value, at zoom 1.0 and 0.5; and every
// knob of the strips has its body drawn.
TEST_F(MixerSkinTest, TheGainAndSecondEqKnobsDrawTheirPointerInsideTheirBody) {
  for (const char* skin : {"", "Slate", "Studio", "Walnut", "Zinc"}) {
    std::strcpy(g_Settings.MixerSkin, skin);
    ProjektInfo* v = Vip(2);
    ASSERT_EQ(ToggleMixerWindow(v), 1) << skin;
    SctrlControl* w = GetMixerRoot(v);
    ASSERT_NE(w, nullptr);
    skintest::Canvas bare(w->width, w->height), drawn(w->width, w->height);
    auto paint = [&](skintest::Canvas& c, double zoom, int overlays) {
      w->paintDC = c.dc();
      w->paintBitmaps = 1;
      w->paintOverlays = overlays;
      w->dirtyAll = 1;
      g_SkinZoomX = g_SkinZoomY = zoom;
      SctrlPaint(w);
      w->paintDC = nullptr;
      g_SkinZoomX = g_SkinZoomY = 1.0;
      w->paintOverlays = 1;
    };
    // Every knob of both strips shows a body: its ring's lowest point, where
    // no pointer reaches (from its own picture or from the part's).
    paint(drawn, 1.0, 1);
    for (int n : {0, 1}) {
      std::vector<SctrlControl*> todo{GetStripGroup(v, n)};
      int knobs = 0;
      while (!todo.empty()) {
        SctrlControl* g = todo.back();
        todo.pop_back();
        for (SctrlControl* k = g->firstChild; k; k = k->next) {
          if (SctrlIsGroup(k->kind)) todo.push_back(k);
          if (k->kind != SCTRL_KNOB || !(k->state & SCT_VISIBLE)) continue;
          ++knobs;
          EXPECT_EQ(drawn.At(k->x + k->width / 2, k->y + k->height - 2), RGB(40, 40, 45))
              << "skin \"" << skin << "\" knob " << k->id << "/" << k->index << "/" << k->subindex << " has no body";
        }
      }
      EXPECT_GE(knobs, 10) << skin;
    }
    for (const double zoom : {1.0, 0.5}) {
      for (const double value : {0.0, 0.5, 1.0}) {
        std::vector<SctrlControl*> knobs;
        for (int n : {0, 1})
          for (const auto& [id, sub] : {std::pair{207, 0}, std::pair{203, 2}}) {
            SctrlControl* k = SctrlFind(GetStripGroup(v, n), id, n, sub);
            ASSERT_NE(k, nullptr) << skin << " " << id << "/" << n;
            k->value = value;
            knobs.push_back(k);
          }
        paint(bare, zoom, 0);
        paint(drawn, zoom, 1);
        for (const SctrlControl* k : knobs) {
          // The picture's body: its centre and the radius inside its ring.
          const double bx = (k->x + (k->width - 1) / 2.0) * zoom, by = (k->y + (k->height - 1) / 2.0) * zoom;
          const double body = (k->width / 2.0 - 3) * zoom + 1;
          const double px = (k->x + k->centerX) * zoom, py = (k->y + k->centerY) * zoom;
          const double reach = (k->radius + 2) * zoom;
          int pointer = 0;
          double farthest = 0;
          for (int y = static_cast<int>(py - reach); y <= static_cast<int>(py + reach) + 1; ++y)
            for (int x = static_cast<int>(px - reach); x <= static_cast<int>(px + reach) + 1; ++x) {
              if (x < 0 || y < 0 || x >= w->width || y >= w->height || std::hypot(x - px, y - py) > reach) continue;
              if (bare.At(x, y) == drawn.At(x, y)) continue;
              ++pointer;
              farthest = std::max(farthest, std::hypot(x - bx, y - by));
            }
          EXPECT_GT(pointer, 0) << "skin \"" << skin << "\" knob " << k->id << "/" << k->index << " draws no pointer";
          EXPECT_LE(farthest, body) << "skin \"" << skin << "\" knob " << k->id << "/" << k->index << "/"
                                    << k->subindex << " at zoom " << zoom << ", value " << value
                                    << ": its pointer reaches out of its body";
        }
      }
    }
    CloseMixerWindow(v);
    FreeMixerSkin();
  }
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

TEST_F(MixerSkinTest, TheMixersAreMadeAnewOnlyWhileThePlaybackWaits) {
  ProjektInfo* v = Vip(2);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  // The playback's refill holds its lock (it reads the mixer's controls):
  // the reload waits for it.
  std::atomic<bool> holding{false}, release{false};
  std::string seen;
  std::thread refill([&] {
    CPlayLock lock;
    holding = true;
    while (!release) std::this_thread::yield();
    seen = Background(v);
  });
  while (!holding) std::this_thread::yield();
  std::strcpy(g_Settings.MixerSkin, "Slate");
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release = true;
  });
  ReloadSkin(SKIN_MIXER);
  releaser.join();
  refill.join();
  EXPECT_EQ(seen, "vex_marmor4.bmp");  // still the old mixer when the refill let go
  EXPECT_EQ(Background(v), "slate_tile.bmp");
}

TEST_F(MixerSkinTest, AHandedOverWindowShowsWhetherAVisualisationIsOpen) {
  ProjektInfo* v = Vip(2);
  ProjektInfo* other = Vip(2);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  SctrlControl* button = SctrlFind(GetMixerRoot(other), 411, -1, -1);
  ASSERT_NE(button, nullptr);
  GetMixerRoot(other)->showOsciState = 1;
  ASSERT_TRUE(OpenNewOsciWindow());
  EXPECT_EQ(button->buttonState, 0);  // another project's mixer
  SelectMixerVip(other);
  EXPECT_EQ(button->buttonState, 1);
}

TEST_F(MixerSkinTest, LayoutEditModeWritesTheSkinsMixerLayout) {
  ProjektInfo* v = Vip(3);
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  const HWND h = GetMixerWindow(v);
  SctrlControl* w = GetMixerRoot(v);
  Key(h, 'M', true, true, true);
  ASSERT_TRUE(w->editFlags & (1u << 5));
  // The even strip's fader moved 3 pixels right and the master's volume
  // fader 2 down, by keys.
  const int faderX = Fader(v, 0)->relX;
  w->focused = Fader(v, 0);
  for (int i = 0; i < 3; ++i) Key(h, VK_RIGHT, true);
  SctrlControl* master = SctrlFind(w, 210, -1, 0);
  ASSERT_NE(master, nullptr);
  const int masterY = master->relY;
  w->focused = master;
  Key(h, VK_DOWN, true);
  Key(h, VK_DOWN, true);
  // A start-track button of the head 10 up, the tail's play button 1 left.
  SctrlControl* start = SctrlFind(w, 609, -1, 1);
  SctrlControl* play = SctrlFind(w, 400, -1, -1);
  ASSERT_TRUE(start && play);
  const int startY = start->relY, playX = play->relX;
  w->focused = start;
  Key(h, VK_UP, true, false, true);
  w->focused = play;
  Key(h, VK_LEFT, true);
  Places before;
  CollectPlaces(w, &before);
  Key(h, VK_HOME, true);
  const fs::path file = bitmaps_ / "mixer.ini";
  const std::string first = ReadText(file);
  EXPECT_EQ(first.rfind("[Dialog]\n", 0), 0u) << first.substr(0, 200);
  EXPECT_LE(first.size(), 65534u) << "a longer file would not be read";
  for (const char* line : {"backgroundmode=tiled\n", "caption=1\n", "track_width=120\n", "mixer_height=580\n",
                           "[VOLUME_FADER]\ntrack=    0\n", "[VOLUME_FADER]\ntrack=    1\n", "[MASTER_VOLUME_FADER]\ncolumn=    0\n",
                           "[GROUP_HEAD]\n", "[GROUP_TRACKS]\n", "[GROUP_MASTER]\n", "[GROUP_TAIL]\n", "bitmap0=vex_marmor4.bmp\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line;
  // Each section once: the even and the odd strip, one head.
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = first.find(what); at != std::string::npos; at = first.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("[VOLUME_FADER]\n"), 2);
  EXPECT_EQ(count("[GROUP_HEAD]\n"), 1);
  EXPECT_EQ(count("[Dialog]\n"), 1);
  EXPECT_EQ(count("[SCROLL_RIGHT]\n"), 0);  // the window's own controls keep their places
  // Saving again, and after a section was hidden, gives the same bytes; the
  // window keeps the section hidden.
  Key(h, VK_HOME, true);
  EXPECT_EQ(ReadText(file), first);
  SctrlControl* hideAux = SctrlFind(w, 421, -1, -1);
  ASSERT_NE(hideAux, nullptr);
  SctrlSetValue(hideAux, 1, SCTRL_NOTIFY);
  ASSERT_TRUE(w->editFlags & MIX_HIDE_AUX);
  const int hiddenY = master->relY;
  Key(h, VK_HOME, true);
  EXPECT_EQ(ReadText(file), first);
  EXPECT_EQ(master->relY, hiddenY);
  EXPECT_TRUE(w->editFlags & MIX_HIDE_AUX);
  SctrlSetValue(hideAux, 0, SCTRL_NOTIFY);

  // The mixer made again from the written file has every control where the
  // window had it when it was saved.
  ToggleMixerWindow(v);
  FreeMixerSurface(v, 0);
  ASSERT_EQ(CreateMixerSurface(v), 1);
  EXPECT_EQ(Fader(v, 0)->relX, faderX + 3);
  EXPECT_EQ(SctrlFind(GetMixerRoot(v), 210, -1, 0)->relY, masterY + 2);
  EXPECT_EQ(SctrlFind(GetMixerRoot(v), 609, -1, 1)->relY, startY - 10);
  EXPECT_EQ(SctrlFind(GetMixerRoot(v), 400, -1, -1)->relX, playX - 1);
  // Only the first pair's sections: the third strip is laid out as the first.
  EXPECT_EQ(Fader(v, 2)->relX, faderX + 3);
  Places after;
  CollectPlaces(GetMixerRoot(v), &after);
  std::erase_if(before, [](const auto& e) { return std::get<1>(e.first) == 2; });
  std::erase_if(after, [](const auto& e) { return std::get<1>(e.first) == 2; });
  EXPECT_EQ(after.size(), before.size());
  int differing = 0;
  for (const auto& [key, place] : before) {
    auto it = after.find(key);
    if (it == after.end() || it->second != place) {
      ++differing;
      ADD_FAILURE() << "control " << std::get<0>(key) << "/" << std::get<1>(key) << "/" << std::get<2>(key);
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

TEST_F(MixerSkinTest, AFailedLayoutWriteIsReportedAndLeavesTheFile) {
  ProjektInfo* v = Vip(2);
  // The default skin's file made read-only.
  ASSERT_EQ(ToggleMixerWindow(v), 1);
  HWND h = GetMixerWindow(v);
  Key(h, 'M', true, true, true);
  const fs::path file = bitmaps_ / "mixer.ini";
  const std::string before = ReadText(file);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Key(h, VK_HOME, true);
  EXPECT_EQ(ReadText(file), before);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The mixer layout could not be saved to " + file.string() + ": access denied.");
  // Nothing else was left beside it.
  int files = 0;
  for (const auto& e : fs::directory_iterator(bitmaps_))
    if (e.path().filename().string().rfind("mixer.ini", 0) == 0) ++files;
  EXPECT_EQ(files, 1);

  // The chosen skin's folder gone while the mixer shows it.
  std::strcpy(g_Settings.MixerSkin, "Slate");
  ReloadSkin(SKIN_MIXER);
  h = GetMixerWindow(v);
  ASSERT_NE(h, nullptr);
  Key(h, 'M', true, true, true);
  fs::remove_all(bitmaps_ / "Slate");
  Key(h, VK_HOME, true);
  boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The mixer layout could not be saved to " + (bitmaps_ / "Slate" / "mixer.ini").string() +
                               ": the folder does not exist.");
  EXPECT_FALSE(fs::exists(bitmaps_ / "Slate"));
}

}  // namespace
