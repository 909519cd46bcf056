// The visualisation windows' registry: numbers, modes and titles of new
// windows, the limit of three playback windows, the resizing when a window
// enters or leaves the peak meter; their caption strip's buttons and the
// output devices of their popup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "SkinTestSupport.h"
#include "host/afx/Afx.h"
#include "host/user/Scripted.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/SkinBitmaps.h"
#include "trelvo/skin/Visualisation.h"

namespace {

std::string Title(HWND hwnd) {
  char text[64] = {};
  GetWindowText(hwnd, text, sizeof text);
  return text;
}

struct Open {
  HWND hwnd;
  LONG mode;
};

std::vector<Open> PlaybackWindows() {
  HWND windows[4];
  OsciDisplay* displays[4];
  const int n = ListOsciWindows(OSCI_KIND_PLAYBACK, windows, displays, 4);
  std::vector<Open> out;
  for (int i = 0; i < n; ++i) out.push_back({windows[i], displays[i]->mode});
  return out;
}

class OsciWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kOsciRecords; ++i) GetOsciRecord(i) = DefaultOsciSettings(i);
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    CloseFloatingWindows();
    for (int i = 0; i < kOsciRecords; ++i) GetOsciRecord(i) = DefaultOsciSettings(i);
  }
};

TEST_F(OsciWindowsTest, NewWindowsTakeFreeNumbersAndUnusedModesUpToThree) {
  ASSERT_TRUE(OpenNewOsciWindow());
  EXPECT_EQ(Title(GetLastOsciWindow()), "Visualisation");
  ASSERT_TRUE(OpenNewOsciWindow());
  ASSERT_TRUE(OpenNewOsciWindow());
  std::vector<Open> open = PlaybackWindows();
  ASSERT_EQ(open.size(), 3u);
  // Peak meter first, then the spectroscope, then phase correlation.
  const LONG modes[3] = {OSCI_MODE_PEAK, OSCI_MODE_SPECTRUM, OSCI_MODE_PHASE};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(open[static_cast<size_t>(i)].mode, modes[i]) << i;
    EXPECT_EQ(Title(open[static_cast<size_t>(i)].hwnd), "Visualisation " + std::to_string(i + 1));
  }
  // A fourth is refused with the message.
  host::test::PushMessageBoxAnswer(IDOK);
  EXPECT_FALSE(OpenNewOsciWindow());
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No more Visualization Windows can be opened.");
  EXPECT_EQ(PlaybackWindows().size(), 3u);
  EXPECT_FALSE(CanOpenOsciWindow());
  // Closing number 2 frees its number for the next window.
  DestroyWindow(open[1].hwnd);
  ASSERT_TRUE(CanOpenOsciWindow());
  ASSERT_TRUE(OpenNewOsciWindow());
  EXPECT_EQ(Title(GetLastOsciWindow()), "Visualisation 2");
  EXPECT_EQ(PlaybackWindows().size(), 3u);
}

TEST_F(OsciWindowsTest, ThePeakMeterShrinksAWideWindowAndLeavingItGrowsItAgain) {
  GetOsciRecord(0).OsciType = OSCI_MODE_SCOPE;
  ASSERT_TRUE(OpenNewOsciWindow());
  HWND w = GetLastOsciWindow();
  SetWindowPos(w, nullptr, 300, 300, 500, 300, SWP_NOZORDER);
  UpdateWindow(w);
  // The layout is made on paint; a wide drawing area makes a wide meter.
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  ASSERT_TRUE(SetLastOsciMode(OSCI_MODE_PEAK));
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.bottom - r.top, 90);
  EXPECT_EQ(r.bottom, 600);  // below 90 on the screen it keeps its bottom edge
  EXPECT_EQ(r.right - r.left, 500);
  UpdateWindow(w);
  ASSERT_TRUE(SetLastOsciMode(OSCI_MODE_SPECTRUM));
  GetWindowRect(w, &r);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(GetOsciRecord(0).OsciType, OSCI_MODE_SPECTRUM);
}

TEST_F(OsciWindowsTest, ASavedPlaceOffTheDesktopIsBroughtBackOntoIt) {
  RECT desk{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &desk, 0));
  struct Case {
    RECT saved, shown;
  } cases[] = {
      {{100, 100, 400, 220}, {100, 100, 400, 220}},
      {{100, desk.bottom - 50, 400, desk.bottom + 70}, {100, desk.bottom - 120, 400, desk.bottom}},
      {{-150, -40, 150, 80}, {0, 0, 300, 120}},
      {{desk.right - 100, 100, desk.right + 200, 220}, {desk.right - 300, 100, desk.right, 220}},
      {{desk.right + 500, 100, desk.right + 800, 220}, {desk.right - 200, 100, desk.right + 100, 220}},
      {{desk.right, 100, desk.right + 300, 220}, {desk.right - 200, 100, desk.right + 100, 220}},
  };
  for (const Case& c : cases) {
    OsciSettings& s = GetOsciRecord(0);
    s.Left = c.saved.left, s.Top = c.saved.top, s.Right = c.saved.right, s.Bottom = c.saved.bottom;
    ASSERT_TRUE(ReopenVisualisationWindows(false, true));
    RECT r{};
    GetWindowRect(GetLastOsciWindow(), &r);
    EXPECT_EQ(r.left, c.shown.left) << c.saved.left << "," << c.saved.top;
    EXPECT_EQ(r.top, c.shown.top) << c.saved.left << "," << c.saved.top;
    EXPECT_EQ(r.right - r.left, c.shown.right - c.shown.left);
    EXPECT_EQ(r.bottom - r.top, c.shown.bottom - c.shown.top);
    CloseFloatingWindows();
  }
}

TEST_F(OsciWindowsTest, TheRecordWindowIsAPeakMeterWithReadoutsOfItsOwn) {
  HWND r = OpenRecordOsci(nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Title(r), "Visualisation (R)");
  EXPECT_EQ(CountOsciWindows(OSCI_KIND_RECORD), 1);
  EXPECT_EQ(CountOsciWindows(OSCI_KIND_PLAYBACK), 0);
  HWND windows[1];
  OsciDisplay* displays[1];
  ASSERT_EQ(ListOsciWindows(OSCI_KIND_RECORD, windows, displays, 1), 1);
  EXPECT_EQ(displays[0]->mode, OSCI_MODE_PEAK);
  EXPECT_TRUE(displays[0]->s().OsciFlags & OSCI_FLAG_VALUES);
  EXPECT_FALSE(displays[0]->s().OsciFlags & OSCI_FLAG_RMS);
  // Opening it again replaces it.
  EXPECT_NE(OpenRecordOsci(nullptr), nullptr);
  EXPECT_EQ(CountOsciWindows(OSCI_KIND_RECORD), 1);
  DestroyWindow(GetLastOsciWindow());
}

// A caption picture of the skin in a folder of its own, as the skin bitmap
// table's number 10.
class OsciCaptionTest : public OsciWindowsTest {
 protected:
  void SetUp() override {
    OsciWindowsTest::SetUp();
    char name[] = "/tmp/osci-caption-XXXXXX";
    folder_ = std::string(mkdtemp(name)) + "/";
    skintest::WriteBmp(folder_ + "vex_osci_caption.bmp", 200, 14, [](int x, int) {
      return x >= 185 ? RGB(90, 30, 30) : RGB(40, 50, 80);
    });
    FreeSkinBitmapList(GlobalSkinBitmaps());
    InitSkinBitmapList(GlobalSkinBitmaps(), folder_.c_str());
  }
  void TearDown() override {
    OsciWindowsTest::TearDown();
    FreeSkinBitmapList(GlobalSkinBitmaps());
    InitSkinBitmapList(GlobalSkinBitmaps(), "");
    std::system(("rm -rf " + folder_).c_str());
  }
  static void Click(HWND w, int x, int y, UINT msg = WM_LBUTTONDOWN) {
    SendMessage(w, msg, MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  std::string folder_;
};

TEST_F(OsciCaptionTest, ClicksInTheStripActByWhereTheyLie) {
  ASSERT_EQ(OsciCaptionHeight(), 14);
  struct Case {
    LONG width, x, y, hit;
  } cases[] = {
      {300, 0, 0, OSCI_CAPTION_SETUP},   {300, 32, 13, OSCI_CAPTION_SETUP}, {300, 33, 5, OSCI_CAPTION_RESET},
      {300, 64, 5, OSCI_CAPTION_RESET},  {300, 65, 5, OSCI_CAPTION_DRAG},   {300, 285, 5, OSCI_CAPTION_DRAG},
      {300, 286, 5, OSCI_CAPTION_CLOSE}, {300, 10, 14, OSCI_CAPTION_NONE},  {300, 10, -1, OSCI_CAPTION_NONE},
      // Narrow strips leave the buttons out: Reset above 78 pixels, Setup above 46.
      {78, 40, 5, OSCI_CAPTION_DRAG},    {79, 40, 5, OSCI_CAPTION_RESET},   {46, 10, 5, OSCI_CAPTION_DRAG},
      {47, 10, 5, OSCI_CAPTION_SETUP},
  };
  for (const Case& c : cases) EXPECT_EQ(OsciCaptionHit(c.width, c.x, c.y), c.hit) << c.width << " " << c.x << "," << c.y;
  // A skin without the picture has no strip: nothing is hit.
  FreeSkinBitmapList(GlobalSkinBitmaps());
  InitSkinBitmapList(GlobalSkinBitmaps(), (folder_ + "none/").c_str());
  EXPECT_EQ(OsciCaptionHeight(), 0);
  EXPECT_EQ(OsciCaptionHit(300, 10, 5), OSCI_CAPTION_NONE);
}

// The strip as the window paints it: its picture stretched, the close
// button's 15 columns at the right edge, "Setup" with a separator at x 32
// once the width exceeds 46, "Reset" with one at x 64 once it exceeds 78,
// the title centred in the middle from a width of 159.
TEST_F(OsciCaptionTest, TheStripIsPaintedFromThePictureWithItsButtons) {
  const COLORREF strip = RGB(40, 50, 80), close = RGB(90, 30, 30), text = 0xFAFAFA;
  struct Case {
    LONG width;
    bool setup, reset, title;
  } cases[] = {{300, true, true, true},   {159, true, true, true},   {158, true, true, false},
               {79, true, true, false},   {78, true, false, false},  {47, true, false, false},
               {46, false, false, false}};
  for (const Case& k : cases) {
    ASSERT_TRUE(OpenNewOsciWindow());
    HWND w = GetLastOsciWindow();
    RECT r{}, c{};
    GetWindowRect(w, &r);
    GetClientRect(w, &c);
    // The client area `width` wide.
    SetWindowPos(w, nullptr, 0, 0, k.width + (r.right - r.left) - c.right, 200, SWP_NOMOVE | SWP_NOZORDER);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    GetClientRect(w, &c);
    ASSERT_EQ(c.right, k.width);
    HDC dc = GetDC(w);
    auto at = [&](int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
    auto texts = [&](int from, int to) {
      int n = 0;
      for (int y = 0; y < 14; ++y)
        for (int x = from; x < std::min<int>(to, k.width - 15); ++x) n += GetRValue(at(x, y)) > 150;  // light on the dark strip
      return n;
    };
    for (int y : {0, 13}) {
      EXPECT_EQ(at(k.width - 1, y), close) << k.width;
      EXPECT_EQ(at(k.width - 14, y), close) << k.width;
    }
    EXPECT_EQ(texts(1, 31) > 0, k.setup) << k.width;
    EXPECT_EQ(texts(34, 64) > 0, k.reset) << k.width;
    const int middle = (k.width - 159) / 2 + 65;
    EXPECT_EQ(texts(k.title ? middle : 65, k.title ? middle + 80 : k.width) > 0, k.title) << k.width;
    for (int y : {0, 13}) {
      if (k.setup) {
        EXPECT_EQ(at(32, y), text) << k.width;
      }
      if (k.reset) {
        EXPECT_EQ(at(64, y), text) << k.width;
      }
      if (k.width == 300) {
        EXPECT_EQ(at(k.width - 16, y), strip);
      }
    }
    // Under the strip the window's grey.
    EXPECT_EQ(at(0, 14), 0xC0C0C0u) << k.width;
    ReleaseDC(w, dc);
    CloseFloatingWindows();
  }
}

TEST_F(OsciCaptionTest, SetupListsTheOutputDevicesAndAPickedOneIsFollowed) {
  const char* was = std::getenv("HOST_AUDIO");
  const std::string saved = was ? was : "";
  setenv("HOST_AUDIO", "file", 1);
  ASSERT_TRUE(OpenNewOsciWindow());
  HWND w = GetLastOsciWindow();
  SetVisualizedDevice(-1);
  host::test::TakeMenuRecords();
  // Setup opens the popup with its parts (the button is up: a message sent
  // here is no press of the user's); a device of "Output" is picked.
  host::test::PushMenuAnswer(kOsciDeviceFirst);
  Click(w, 10, 5);
  const auto menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  bool output = false;
  for (const auto& item : menus[0].items) output |= item.text == "Output" && (item.flags & MF_POPUP);
  EXPECT_TRUE(output);
  EXPECT_EQ(GetVisualizedDeviceIndex(), 0);
  // The part lists "Master" and the one device of the file back end; as it
  // opens, the device followed is checked and every device enabled.
  HMENU part = CreatePopupMenu();
  AppendMenu(part, MF_STRING, 33868, "Master");
  AppendOsciDeviceItems(part);
  ASSERT_EQ(GetMenuItemCount(part), 2);
  char text[64] = {};
  GetMenuString(part, kOsciDeviceFirst, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, " 1.  File Output");
  EnableMenuItem(part, kOsciDeviceFirst, MF_BYCOMMAND | MF_GRAYED);
  SendMessage(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(part), 0);
  EXPECT_EQ(GetMenuState(part, kOsciDeviceFirst, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), UINT{MF_CHECKED});
  SetVisualizedDevice(-1);
  SendMessage(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(part), 0);
  EXPECT_EQ(GetMenuState(part, kOsciDeviceFirst, MF_BYCOMMAND) & MF_CHECKED, 0u);
  DestroyMenu(part);
  // A right click anywhere opens the same popup.
  host::test::PushMenuAnswer(0);
  Click(w, 150, 60, WM_RBUTTONDOWN);
  ASSERT_EQ(host::test::TakeMenuRecords().size(), 1u);
  if (was) setenv("HOST_AUDIO", saved.c_str(), 1);
  else unsetenv("HOST_AUDIO");
}

TEST_F(OsciCaptionTest, ResetClearsTheLevelsOfTheWindowsKind) {
  GetOsciRecord(0).OsciType = OSCI_MODE_PEAK;
  ASSERT_TRUE(OpenNewOsciWindow());
  HWND w = GetLastOsciWindow();
  OsciCollector* c = GetOsciCollector(OSCI_KIND_PLAYBACK);
  for (int i = 0; i < 3; ++i) UpdateChannelLevel(c, 0, 32768, 0, 0, 1000 + i);
  ASSERT_GT(c->stats[0].hold, 0.f);
  ASSERT_EQ(c->stats[0].overCount, 3);
  // A click beside the buttons does not reset.
  Click(w, 120, 5);
  Click(w, 120, 5, WM_LBUTTONUP);
  EXPECT_GT(c->stats[0].hold, 0.f);
  Click(w, 40, 5);
  EXPECT_EQ(c->stats[0].hold, 0.f);
  EXPECT_EQ(c->stats[0].peak, 0.f);
  EXPECT_EQ(c->stats[0].overallMax, 0.f);
  EXPECT_EQ(c->stats[0].overCount, 0);
}

TEST_F(OsciCaptionTest, TheStripDragsTheWindowAndItsCloseButtonSparesWindowOne) {
  // Both were open at the last exit.
  GetOsciRecord(1).OsciFlags |= OSCI_FLAG_OPEN;
  ASSERT_TRUE(OpenNewOsciWindow());
  HWND one = GetLastOsciWindow();
  ASSERT_TRUE(OpenNewOsciWindow());
  HWND two = GetLastOsciWindow();
  RECT before{}, after{};
  GetWindowRect(two, &before);
  Click(two, 120, 5);
  Click(two, 150, 25, WM_MOUSEMOVE);
  Click(two, 150, 25, WM_LBUTTONUP);
  GetWindowRect(two, &after);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 20);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  // Moving without the button down moves nothing.
  Click(two, 10, 10, WM_MOUSEMOVE);
  RECT still{};
  GetWindowRect(two, &still);
  EXPECT_EQ(still.left, after.left);
  // Window 1 stays while window 2 is open; window 2 goes.
  RECT c{};
  GetClientRect(one, &c);
  Click(one, c.right - 5, 5);
  Pump();
  EXPECT_TRUE(IsWindow(one));
  GetClientRect(two, &c);
  Click(two, c.right - 5, 5);
  Pump();
  EXPECT_FALSE(IsWindow(two));
  EXPECT_EQ(CountOsciWindows(OSCI_KIND_PLAYBACK), 1);
  EXPECT_FALSE(GetOsciRecord(1).OsciFlags & OSCI_FLAG_OPEN);
  // Now window 1 closes too.
  GetClientRect(one, &c);
  Click(one, c.right - 5, 5);
  Pump();
  EXPECT_FALSE(IsWindow(one));
  EXPECT_FALSE(GetOsciRecord(0).OsciFlags & OSCI_FLAG_OPEN);
}

TEST_F(OsciCaptionTest, PhaseCorrelationKeepsTheAreaUnderTheStripSquare) {
  GetOsciRecord(0).OsciType = OSCI_MODE_SCOPE;
  ASSERT_TRUE(OpenNewOsciWindow());
  HWND w = GetLastOsciWindow();
  SetWindowPos(w, nullptr, 100, 100, 300, 200, SWP_NOZORDER);
  ASSERT_TRUE(SetLastOsciMode(OSCI_MODE_PHASE));
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.bottom - r.top - 14, r.right - r.left);
  // Sized again, it squares itself again.
  SetWindowPos(w, nullptr, 0, 0, 400, 214, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 314);
  // Never below 80 pixels a side.
  SetWindowPos(w, nullptr, 0, 0, 100, 60, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 80);
  EXPECT_EQ(r.bottom - r.top, 94);
}

TEST_F(OsciCaptionTest, ASizedWindowLaysItsDrawingOutAnew) {
  for (LONG mode : {OSCI_MODE_SCOPE, OSCI_MODE_PHASE}) {
    GetOsciRecord(0).OsciType = mode;
    ASSERT_TRUE(OpenNewOsciWindow());
    HWND w = GetLastOsciWindow();
    HWND windows[1];
    OsciDisplay* displays[1];
    ASSERT_EQ(ListOsciWindows(OSCI_KIND_PLAYBACK, windows, displays, 1), 1);
    // Square already (phase) or not: the next paint follows the new size.
    SetWindowPos(w, nullptr, 0, 0, 214, 228, SWP_NOMOVE | SWP_NOZORDER);
    UpdateWindow(w);
    const SHORT right = displays[0]->right;
    SetWindowPos(w, nullptr, 0, 0, 314, 328, SWP_NOMOVE | SWP_NOZORDER);
    UpdateWindow(w);
    EXPECT_GT(displays[0]->right, right + 50) << mode;
    // The drawing area starts under the strip.
    EXPECT_GE(displays[0]->top, kOsciCaptionSpace + 4) << mode;
    CloseFloatingWindows();
  }
}

}  // namespace
