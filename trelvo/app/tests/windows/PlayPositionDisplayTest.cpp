// What a user sees of the play position in a project window: the line that
// moves across the lanes while the project plays and goes when it stops,
// and the time fields that show the play position, the range and its
// length in the project's time unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/gdi/Fonts.h"
#include "host/user/Paint.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using host::test::PumpUntil;

std::string Text(CWnd* w) {
  CString s;
  w->GetWindowText(s);
  return std::string(s);
}

std::string Formatted(ProjektInfo* p, LONG samples, DWORD flags = 0) {
  char out[64] = "";
  FormatPosition(p, samples, out, flags, 0);
  return out;
}

class PlayPositionDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::MakeTempFolder("position");
    // Real time, so that the frame's timer sees the playback run.
    const char* clock = std::getenv("HOST_AUDIO_CLOCK");
    clock_ = clock ? clock : "";
    setenv("HOST_AUDIO_CLOCK", "realtime", 1);
  }
  void TearDown() override {
    // The device of this real-time playback is closed before the next test
    // plays (it writes the output file when it closes); the frame's timer
    // may have closed it already.
    if (IsPlaying()) StopPlayback(1);
    PumpUntil([] { return !IsPlaying() && (IsPlaybackIdle() || !IsAnyUnitOpen()); });
    CloseAllAudioOutUnits();
    if (project_) CloseProject(project_);
    host::test::PumpUntilIdle();
    setenv("HOST_AUDIO_CLOCK", clock_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string dir_, clock_;
  ProjektInfo* project_ = nullptr;
};

TEST_F(PlayPositionDisplayTest, TheLineAndTheFieldsFollowPlaybackAndTheRangeAfterIt) {
  const std::string wav = dir_ + "/position.wav";
  ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 3 sine 440 gain -3 >/dev/null 2>&1").c_str()),
            0);
  project_ = OpenFileForCommandLine(wav.c_str());
  ASSERT_NE(project_, nullptr);
  CVex4View* view = GetProjectView(project_);
  ASSERT_NE(view, nullptr);
  GetProjectFrame(project_)->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  view->Invalidate(FALSE);
  view->UpdateWindow();
  host::test::PumpUntilIdle();
  CSmpteEdit* pos = GetTimeEditWindow(view, 0, 0);
  CSmpteEdit* len = GetTimeEditWindow(view, 0, 1);
  CSmpteEdit* end = GetTimeEditWindow(view, 0, 2);
  ASSERT_TRUE(pos && len && end);
  // A position in the widest unit fits a field whole.
  {
    HDC dc = ::GetDC(pos->m_hWnd);
    ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(pos->SendMessage(WM_GETFONT)));
    SIZE extent{};
    ::GetTextExtentPoint32(dc, "00:00:04:10", 11, &extent);
    ::ReleaseDC(pos->m_hWnd, dc);
    CRect client;
    pos->GetClientRect(&client);
    EXPECT_LT(extent.cx, client.Width());
  }
  // A cursor at the start: the position, and no length or end.
  EXPECT_EQ(Text(pos), Formatted(project_, 0));
  EXPECT_EQ(Text(len), "");
  EXPECT_EQ(Text(end), "");

  // The lane as it looks without a line (the cursor at 0 lies on its left
  // edge), below the time fields that lie over its top, down to its bottom
  // rows, which the waveform leaves to the background.
  const DisplayInfo& di = FirstEntry<SampleInfo>(&project_->pi_Channels)->si_Displays[0];
  ASSERT_GT(di.di_Width, 100);
  const int ys[] = {di.di_Top + di.di_Height / 4, di.di_Top + di.di_Height / 2, di.di_Top + di.di_Height - 3};
  auto column = [&](LONG x) {
    std::vector<uint32_t> c;
    for (int y : ys) c.push_back(host::test::WindowPixel(view->m_hWnd, x, y));
    return c;
  };
  std::vector<std::vector<uint32_t>> before;
  for (LONG x = di.di_Left; x < di.di_Left + di.di_Width; ++x) before.push_back(column(x));
  auto inverted = [](std::vector<uint32_t> c) {
    for (uint32_t& p : c) p ^= 0xFFFFFFu;
    return c;
  };

  MySpace(project_, 0);
  ASSERT_TRUE(IsPlaying());
  // Once the position is well into the file, the line stands at its pixel
  // and the position field shows it.
  ASSERT_TRUE(PumpUntil([&] { return GetPlayCursorPosition(project_) > 44100; }));
  const LONG at = GetPlayCursorPosition(project_);
  const LONG x = SampleToPixel(&di, at);
  ASSERT_GT(x, di.di_Left + 2);
  ASSERT_LT(x, di.di_Left + di.di_Width - 3);
  EXPECT_EQ(column(x), inverted(before[static_cast<size_t>(x - di.di_Left)]));
  EXPECT_EQ(column(x + 2), before[static_cast<size_t>(x + 2 - di.di_Left)]);
  EXPECT_EQ(Text(pos), Formatted(project_, at));
  // It moves on.
  ASSERT_TRUE(PumpUntil([&] { return SampleToPixel(&di, GetPlayCursorPosition(project_)) > x + 3; }));
  EXPECT_EQ(column(x), before[static_cast<size_t>(x - di.di_Left)]);
  const LONG later = GetPlayCursorPosition(project_);
  EXPECT_EQ(column(SampleToPixel(&di, later)), inverted(before[static_cast<size_t>(SampleToPixel(&di, later) - di.di_Left)]));

  // Stopped: the line goes and the field shows the range start again.
  StopPlayback(1);
  ASSERT_TRUE(PumpUntil([] { return !IsPlaying() && GetDrawnCursorPosition() == -1; }));
  const LONG last = SampleToPixel(&di, later);
  EXPECT_EQ(column(last), before[static_cast<size_t>(last - di.di_Left)]);
  EXPECT_EQ(Text(pos), Formatted(project_, 0));

  // A range shows its start, length and end.
  project_->pi_RangeInfo.ri_Left = 11025;
  project_->pi_RangeInfo.ri_Right = 33075;
  view->Invalidate(FALSE);
  view->UpdateWindow();
  EXPECT_EQ(Text(pos), Formatted(project_, 11025));
  EXPECT_EQ(Text(len), Formatted(project_, 22050, TFF_DURATION));
  EXPECT_EQ(Text(end), Formatted(project_, 33075));
  EXPECT_NE(Text(len), Text(pos));
}

}  // namespace
