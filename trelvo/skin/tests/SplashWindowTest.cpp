// The start-up picture's window: when it shows, and which signals close it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host/base/tests/TestFiles.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/skin/SplashWindow.h"
#include "trelvo/skin/tests/SkinTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

class SplashWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = host::test::MakeTempFolder("splash");
    picture_ = folder_ + "/SplashScreen.bmp";
    skintest::WriteBmp(picture_, 40, 30, [](int x, int y) { return RGB(x * 6, y * 8, 90); });
    splash_test::UsePicture(picture_.c_str());
    SetSplashAllowed(true);
  }
  void TearDown() override {
    HideSplash(0);
    splash_test::UsePicture(nullptr);
    SetSplashAllowed(true);
    std::filesystem::remove_all(folder_);
  }
  // Delivers what is queued (the splash's timer among it) until `done` or
  // the deadline; whether `done` came.
  template <typename F>
  static bool PumpUntil(F done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (Clock::now() > end) return false;
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::string folder_, picture_;
};

// Both start-up signals before the first tick of its timer: the picture
// stays until that tick, a second after it came up, and closes then.
TEST_F(SplashWindowTest, TheStartUpSignalsCloseItAtTheFirstTickOfItsSecond) {
  ShowSplash(nullptr);
  const auto shown = Clock::now();
  HWND w = GetSplashWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 30);
  HideSplash(SPLASH_FRAME_CREATED);
  HideSplash(SPLASH_STARTUP_DONE);
  EXPECT_EQ(GetSplashWindow(), w) << "closed before its second was over";
  ASSERT_TRUE(PumpUntil([] { return GetSplashWindow() == nullptr; }, 5.0)) << "the tick did not close it";
  const double took = std::chrono::duration<double>(Clock::now() - shown).count();
  EXPECT_GE(took, 0.95);
  EXPECT_LT(took, 3.0);
  EXPECT_FALSE(IsWindow(w));
}

// The signals are collected in any order; only all three close it, and 0
// closes it at once.
TEST_F(SplashWindowTest, OnlyAllThreeSignalsOrASignalOfZeroCloseIt) {
  const struct {
    DWORD signals[3];
    int count;
    bool closed;
  } cases[] = {
      {{SPLASH_TIME_OVER, SPLASH_STARTUP_DONE}, 2, false},
      {{SPLASH_TIME_OVER, SPLASH_TIME_OVER, SPLASH_FRAME_CREATED}, 3, false},
      {{SPLASH_TIME_OVER, SPLASH_FRAME_CREATED, SPLASH_STARTUP_DONE}, 3, true},
      {{SPLASH_STARTUP_DONE | SPLASH_FRAME_CREATED, SPLASH_TIME_OVER}, 2, true},
      {{SPLASH_STARTUP_DONE, 0}, 2, true},
  };
  for (const auto& c : cases) {
    ShowSplash(nullptr);
    ASSERT_NE(GetSplashWindow(), nullptr);
    for (int i = 0; i < c.count; ++i) HideSplash(c.signals[i]);
    EXPECT_EQ(GetSplashWindow() == nullptr, c.closed) << c.signals[0] << " " << c.signals[1] << " " << c.signals[2];
    HideSplash(0);
    EXPECT_EQ(GetSplashWindow(), nullptr);
  }
}

// One picture at a time; none when it is not wanted or cannot be read; a
// new one starts with no signals of the one before.
TEST_F(SplashWindowTest, ASecondShowDoesNothingAndNoneShowsWithoutLeaveOrPicture) {
  ShowSplash(nullptr);
  HWND first = GetSplashWindow();
  ASSERT_NE(first, nullptr);
  HideSplash(SPLASH_STARTUP_DONE | SPLASH_FRAME_CREATED);
  ShowSplash(nullptr);
  EXPECT_EQ(GetSplashWindow(), first);
  HideSplash(0);
  ShowSplash(nullptr);
  ASSERT_NE(GetSplashWindow(), nullptr);
  HideSplash(SPLASH_TIME_OVER);
  EXPECT_NE(GetSplashWindow(), nullptr) << "the closed one's signals were kept";
  HideSplash(0);

  SetSplashAllowed(false);
  ShowSplash(nullptr);
  EXPECT_EQ(GetSplashWindow(), nullptr);
  SetSplashAllowed(true);
  const std::string missing = folder_ + "/none.bmp";
  splash_test::UsePicture(missing.c_str());
  ShowSplash(nullptr);
  EXPECT_EQ(GetSplashWindow(), nullptr);
  host::test::WriteWholeFile(missing, "BM not a picture");
  ShowSplash(nullptr);
  EXPECT_EQ(GetSplashWindow(), nullptr);
  HideSplash(0);  // nothing shown: nothing happens
  EXPECT_EQ(GetSplashWindow(), nullptr);
}

}  // namespace
