// The visualisation windows' registry: numbers, modes and titles of new
// windows, the limit of three playback windows, and the resizing when a
// window enters or leaves the peak meter.
#include <gtest/gtest.h>

#include <string>

#include "host/afx/Afx.h"
#include "host/user/Scripted.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/OsciWindows.h"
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

}  // namespace
