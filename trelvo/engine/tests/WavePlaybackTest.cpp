// The main road: a WAV file opened as a wave project and played with the
// space key through the file device comes out in the output WAV sample for
// sample; a range plays only the range; Escape and the space key stop; the
// end posts one stop command; nothing stays queued after a stop.
#include <string>
#include <vector>

#include "Vexio35/Vexio35.h"
#include "host/user/Window.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/settings/CrashLog.h"

namespace {

// Counts the stop commands that reach the main frame.
int gStopCommands = 0;
WNDPROC gFrameProc = nullptr;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == kStopPlaybackCommand) ++gStopCommands;
  return CallWindowProc(gFrameProc, hwnd, msg, wParam, lParam);
}

class WavePlaybackTest : public PlaybackFixture {
 protected:
  void TearDown() override {
    if (gFrameProc && g_MainFrame)
      SetWindowLongPtr(g_MainFrame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gFrameProc));
    gFrameProc = nullptr;
    PlaybackFixture::TearDown();
  }

  void CountStopCommands() {
    gStopCommands = 0;
    gFrameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(g_MainFrame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  }

  // Plays with the space key and waits until the units are closed again.
  void PlayToEnd(ProjektInfo* p) {
    MySpace(p, 0);
    ASSERT_TRUE(IsPlaying());
    ASSERT_TRUE(PumpUntil(PlaybackFinished)) << "playback did not end";
  }

  // Nothing is left in a device, in the queue or waiting on a close.
  static void ExpectNothingPending() {
    for (int i = 0; i < kPlayUnitCount; ++i) EXPECT_EQ(UnitBuffersInDevice(&g_AudioOutUnits[i]), 0) << i;
    EXPECT_EQ(FinishedBufferCount(), 0);
    EXPECT_EQ(g_DeviceStateWord & VEX_STATE_WAVE_OUT_CLOSING, 0u);
  }
};

TEST_F(WavePlaybackTest, AStereoWavPlaysBitExactThroughTheFileDevice) {
  std::string out = UseFileDevice();
  std::string in = MakeWav("in.wav", "-b 16 -r 44100 -c 2", "synth 1.3 sine 440 sine 997 gain -2");
  std::vector<int16_t> want = WavSamples(in);
  ASSERT_EQ(want.size(), 2u * 57330);
  ProjektInfo* p = OpenWav(in);
  ASSERT_NE(p, nullptr);
  CountStopCommands();
  PlayToEnd(p);
  EXPECT_EQ(gStopCommands, 1);
  std::vector<int16_t> got = WavSamples(out);
  ASSERT_GE(got.size(), want.size());
  // At most the buffers that were under way when the end came back follow.
  EXPECT_LE(got.size(), want.size() + 2u * 6 * static_cast<size_t>(g_Settings.TestBuffer));
  EXPECT_EQ(FirstDifference(want, got), -1);
  EXPECT_TRUE(SilentFrom(got, want.size()));
  ExpectNothingPending();
  // The play clock followed the device and the render counted every buffer.
  EXPECT_GE(g_PlayClock.pc_SamplesPlayed, 57330);
  EXPECT_GE(g_PlayClock.pc_RenderClock, 57330);
  EXPECT_EQ(g_PlayClock.pc_RenderClock % g_Settings.TestBuffer, 0);
  // The space-key state is free again: a second play works.
  EXPECT_EQ(GetSpaceKeyState(), 0);
  PlayToEnd(p);
  got = WavSamples(out);
  EXPECT_EQ(FirstDifference(want, got), -1);
  Drop(p);
}

TEST_F(WavePlaybackTest, ThePlayClockCanCountBuffersInsteadOfAskingTheDevice) {
  UseFileDevice();
  std::string in = MakeWav("in.wav", "-b 16 -r 44100 -c 2", "synth 0.5 sine 440");
  ProjektInfo* p = OpenWav(in);
  ASSERT_NE(p, nullptr);
  g_Settings.TestBuffer = 4000;
  g_Settings.Flags2 |= FLAGS2_COUNT_BUFFERS;
  PlayToEnd(p);
  // Every buffer that came back while playing added its frames.
  EXPECT_EQ(g_PlayClock.pc_SamplesPlayed % 4000, 0);
  EXPECT_GE(g_PlayClock.pc_SamplesPlayed, 22050);
  EXPECT_EQ(g_PlayClock.pc_Rate, 44100);
  EXPECT_EQ(g_PlayClock.pc_MeasuredPosition, g_PlayClock.pc_SamplesPlayed);
  EXPECT_DOUBLE_EQ(g_PlayClock.pc_MeasuredMs, g_PlayClock.pc_SamplesPlayed * 1000.0 / 44100);
  Drop(p);
}

TEST_F(WavePlaybackTest, MonoAndSmallBuffersPlayBitExactAcrossPages) {
  std::string out = UseFileDevice();
  // 200,000 samples lie on several 64 KB pages; 1000-frame buffers cross their edges.
  std::string in = MakeWav("mono.wav", "-b 16 -r 22050 -c 1", "synth 9 sine 300 sine 3000");
  g_Settings.TestBuffer = 1000;
  g_Settings.BufferNumber = 3;
  std::vector<int16_t> want = WavSamples(in);
  ProjektInfo* p = OpenWav(in);
  ASSERT_NE(p, nullptr);
  PlayToEnd(p);
  std::vector<int16_t> got = WavSamples(out);
  EXPECT_EQ(FirstDifference(want, got), -1);
  EXPECT_TRUE(SilentFrom(got, want.size()));
  Drop(p);
}

TEST_F(WavePlaybackTest, ARangePlaysOnlyTheRange) {
  std::string out = UseFileDevice();
  std::string in = MakeWav("in.wav", "-b 16 -r 44100 -c 2", "synth 1 sine 523");
  std::vector<int16_t> all = WavSamples(in);
  ProjektInfo* p = OpenWav(in);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 10000;
  p->pi_RangeInfo.ri_Right = 30000;
  PlayToEnd(p);
  std::vector<int16_t> want(all.begin() + 2 * 10000, all.begin() + 2 * 30000);
  std::vector<int16_t> got = WavSamples(out);
  EXPECT_EQ(FirstDifference(want, got), -1);
  EXPECT_TRUE(SilentFrom(got, want.size()));
  // A cursor plays from the cursor to the end.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 40000;
  PlayToEnd(p);
  want.assign(all.begin() + 2 * 40000, all.end());
  got = WavSamples(out);
  EXPECT_EQ(FirstDifference(want, got), -1);
  Drop(p);
}

TEST_F(WavePlaybackTest, TheSpaceKeyStopsAndNothingStaysQueued) {
  // The null device keeps real time: 20 buffers of 2048 frames last ~0.9 s.
  std::string in = MakeWav("long.wav", "-b 16 -r 44100 -c 2", "synth 3 sine 440");
  g_Settings.TestBuffer = 2048;
  ProjektInfo* p = OpenWav(in);
  ASSERT_NE(p, nullptr);
  MySpace(p, 0);
  ASSERT_TRUE(IsPlaying());
  EXPECT_EQ(g_AudioOutUnits[0].pu_State, static_cast<DWORD>(UNIT_PLAYING));
  PumpFor(150);
  MySpace(p, 0);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(g_AudioOutUnits[0].pu_State, static_cast<DWORD>(UNIT_STOPPED));
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  ExpectNothingPending();
  // It stopped long before the end of the data.
  EXPECT_LT(g_PlayClock.pc_RenderClock, 3 * 44100 / 2);
  // A second play after the stop works.
  MySpace(p, 0);
  EXPECT_TRUE(IsPlaying());
  PumpFor(100);
  MySpace(p, 0);
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  ExpectNothingPending();
  Drop(p);
}

TEST_F(WavePlaybackTest, EscapeStopsAtTheNextReturnedBufferWithOneLogLine) {
  std::string in = MakeWav("long.wav", "-b 16 -r 44100 -c 2", "synth 3 sine 440");
  g_Settings.TestBuffer = 2048;
  ProjektInfo* p = OpenWav(in);
  ASSERT_NE(p, nullptr);
  CountStopCommands();
  MySpace(p, 0);
  ASSERT_TRUE(IsPlaying());
  PumpFor(60);
  host::SetKeyState(VK_ESCAPE, true);
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  host::SetKeyState(VK_ESCAPE, false);
  EXPECT_EQ(Count(CrashLog(), "WomDoneKernel force Playback Stop for Escape"), 1);
  EXPECT_EQ(gStopCommands, 1);
  EXPECT_EQ(GetSpaceKeyState(), 0);
  EXPECT_LT(g_PlayClock.pc_RenderClock, 3 * 44100 / 2);
  ExpectNothingPending();
  Drop(p);
}

}  // namespace
