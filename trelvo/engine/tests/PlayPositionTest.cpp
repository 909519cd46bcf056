// The play position display: the play clock, the sections that follow the
// audible position and the preload dialog.
#include <gtest/gtest.h>

#include "host/mm/Timer.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

class PlayPositionTest : public PlaybackFixture {
 protected:
  void TearDown() override {
    g_Settings.Flags &= ~static_cast<DWORD>(FLAGS_PAGE_SCROLL | 0x4000);
    PlaybackFixture::TearDown();
  }
};

TEST_F(PlayPositionTest, SectionsFollowThePositionPageWiseOrCentred) {
  struct Case {
    LONG start, a;
    bool page, backward;
    LONG wantStart, wantEnd;
  } cases[] = {
      // width 1200 (w/12 = 100) in a project of 10000 samples
      {1000, 1500, true, false, 1000, 2200},   // inside: stays
      {1000, 2150, true, false, 2050, 3250},   // into the last twelfth: the position lies w/12 after the start
      {1000, 400, true, false, 400, 1600},     // before the start: starts there
      {8500, 9950, true, false, 8800, 10000},  // the section ends at the project's end, its width kept
      {0, 10400, true, false, 8800, 10000},    // a position past the end: the last page
      {8800, 9990, true, false, 8800, 10000},  // the last page stays where it is
      {3000, 3050, true, true, 1950, 3150},    // backward, in the first twelfth: ends w/12 after it
      {1000, 1050, true, true, 0, 1200},       // ... but not before 0: the first page, its width kept
      {1000, 2300, true, true, 2300, 3500},    // backward, behind the end: starts there
      {1000, 5000, false, false, 4400, 5600},  // centred
      {1000, 300, false, false, 0, 1200},      // centred, before 0
      {1000, 9800, false, false, 8800, 10000}, // centred, behind the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.a << " " << c.page << c.backward);
    LONG end = 0;
    const LONG start = FollowSection(c.start, 1200, c.a, 10000, c.page, c.backward, &end);
    EXPECT_EQ(start, std::max<LONG>(c.wantStart, 0));
    EXPECT_EQ(end, c.wantEnd);
  }
}

TEST_F(PlayPositionTest, ThePlayClockExtrapolatesFromItsLastMeasurement) {
  const PlayClock saved = g_PlayClock;
  g_PlayClock.pc_Rate = 44100;
  g_PlayClock.pc_MeasuredMs = 1000.0;
  g_PlayClock.pc_MeasuredTime = timeGetTime() - 500;
  const LONGLONG now = GetPlayClockPosition();
  EXPECT_GE(now, 66150);
  EXPECT_LT(now, 66150 + 4410);  // within 100 ms of 1.5 s
  g_PlayClock = saved;
}

TEST_F(PlayPositionTest, TheCursorFollowsTheAudiblePositionBehindTheRender) {
  SetEnv("HOST_AUDIO", "null");
  ResetWaveDeviceTables();
  ProjektInfo* p = MakeRamProject(44100 * 5, true, [](LONG i) { return (i % 200) * 50; });
  ASSERT_NE(p, nullptr);
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  t->si_Displays[0].di_FirstSample = 0;
  t->si_Displays[0].di_LastSample = 44100;
  t->si_Displays[0].di_Width = 441;
  p->pi_Flags |= PROJECT_RANGE_DISPLAY;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  ASSERT_EQ(PreLoadPlay(p), 1);
  StartPlayback(p);
  AudioOutUnit& u = g_AudioOutUnits[0];
  LONG last = -1;
  bool monotonic = true;
  const int64_t until = host::MonotonicMilliseconds() + 1500;
  while (host::MonotonicMilliseconds() < until) {
    Pump();
    UpdatePlayPositionTick();
    const LONG shown = GetDisplayedPlayPosition();
    if (shown < last) monotonic = false;
    last = shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  const LONG shown = GetDisplayedPlayPosition();
  const LONGLONG clock = GetPlayClockPosition();
  const LONG rendered = u.pu_ReadPosition;
  StopPlayback(3);
  EXPECT_TRUE(monotonic);
  EXPECT_GT(shown, 44100 / 2);
  // Behind the render by what is queued (four buffers), close to the clock.
  EXPECT_LE(shown, rendered);
  EXPECT_LE(rendered - shown, u.pu_BufferCount * u.pu_Frames + u.pu_Frames);
  EXPECT_LT(std::abs(static_cast<double>(clock - shown)), 0.2 * 44100);
  // The cursor range rode along with the position.
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  EXPECT_GT(p->pi_RangeInfo.ri_Left, 0);
  Drop(p);
}

TEST_F(PlayPositionTest, ThePreloadDialogWaitsForTheUser) {
  std::string caption, text;
  host::test::PushDialogScript(IDD_PRELOAD, [&](HWND d) {
    char buffer[128] = {};
    GetWindowText(d, buffer, sizeof buffer);
    caption = buffer;
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      GetWindowText(c, buffer, sizeof buffer);
      if (std::string(buffer).find("Buffers") != std::string::npos) text = buffer;
    }
    host::test::ClickButton(d, IDOK);
  });
  SetEnv("HOST_AUDIO", "null");
  ResetWaveDeviceTables();
  ProjektInfo* p = MakeRamProject(44100, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  g_Settings.Flags |= 0x4000;
  MySpace(p, 1);
  EXPECT_EQ(caption, "Preload");
  EXPECT_EQ(text, "Buffers are ready, waiting for start...");
  EXPECT_TRUE(IsPlaying());
  Drop(p);
}

}  // namespace

namespace {

TEST_F(PlayPositionTest, ThePlayDialogFirstOpensInsideTheBottomRightCorner) {
  g_PlayDialogOpenings = 0;
  g_PlayDialogValues.pd_Left = g_PlayDialogValues.pd_Top = 0;
  TogglePlayWindow();
  ASSERT_TRUE(IsPlayWindowOpen());
  RECT r{};
  GetWindowRect(GetPlayWindow(), &r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXFULLSCREEN) - 30);
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYFULLSCREEN) - 30);
  SetWindowPos(GetPlayWindow(), nullptr, 20, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  TogglePlayWindow();
  TogglePlayWindow();
  GetWindowRect(GetPlayWindow(), &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 25);
  EXPECT_EQ(g_PlayDialogOpenings, 2);
  TogglePlayWindow();
}

}  // namespace
