// Playback control: the scrub modes, the space-key states, the buffer
// status text with its underruns, and the direct playback of wave files.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/mm/Timer.h"
#include "host/user/Window.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

class PlaybackControlTest : public PlaybackFixture {
 protected:
  void TearDown() override {
    playback_test::HoldThread(false);
    g_DerivedOptions = 0;
    g_LastSyncStartTime = 0;
    PlaybackFixture::TearDown();
  }

  // A view window for the project, its first display showing samples 0 to
  // `lastSample` over `width` pixels from the left.
  static HWND ShowView(ProjektInfo* p, LONG lastSample, LONG width) {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "ScrubTestView";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    HWND view = CreateWindowEx(0, "ScrubTestView", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width + 200, 300,
                               nullptr, nullptr, nullptr, nullptr);
    p->pi_Window = view;
    DisplayInfo& di = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
    di.di_Left = 0;
    di.di_Width = width;
    di.di_FirstSample = 0;
    di.di_LastSample = lastSample;
    return view;
  }

  static ScrubInput Scrub(LONG mode, double speed, LONG mouseX, LONG cursorX) {
    ScrubInput in{};
    in.mode = mode;
    in.speed = speed;
    in.mouseX = mouseX;
    in.cursorX = cursorX;
    in.samplesPerPixel = 100.0;
    in.frames = 1000;
    in.screenWidth = 1280;
    in.renderX = cursorX;
    in.previousRenderX = -1;
    in.scrubValue = 0.5f;
    return in;
  }

  // A WAV file's data chunk as bytes.
  static std::string DataChunk(const std::string& path) {
    std::string image = host::test::ReadWholeFile(path);
    size_t pos = 12;
    while (pos + 8 <= image.size()) {
      uint32_t size;
      std::memcpy(&size, image.data() + pos + 4, 4);
      if (image.compare(pos, 4, "data") == 0) return image.substr(pos + 8, size);
      pos += 8 + size + (size & 1);
    }
    return "";
  }
  static uint32_t RateOf(const std::string& path) {
    std::string image = host::test::ReadWholeFile(path);
    uint32_t rate = 0;
    if (image.size() >= 28) std::memcpy(&rate, image.data() + 24, 4);
    return rate;
  }

  // Plays a file with PlayWaveFile until its data have gone out, then
  // closes the units so that the output file is complete.
  void PlayFile(const std::string& path) {
    EXPECT_EQ(PlayWaveFile(path.c_str()), 1);
    EXPECT_TRUE(IsPlaying());
    EXPECT_TRUE(PumpUntil([] { return !IsPlaying() && AreUnitsDrained(); }));
    CloseAllAudioOutUnits();
  }
};

TEST_F(PlaybackControlTest, ProportionalScrubbingFollowsTheMouseDistance) {
  struct Case {
    LONG mouse, cursor;
    double speed;
  };
  const Case cases[] = {{600, 500, 0.5}, {400, 500, -0.5}, {900, 500, 2.0}, {1500, 500, 2.0}, {0, 500, -2.0}, {500, 500, 0.0}};
  for (const Case& c : cases) {
    ScrubResult r = ComputeScrubSpeed(Scrub(SCRUB_PROPORTIONAL, 1.0, c.mouse, c.cursor));
    EXPECT_DOUBLE_EQ(r.speed, c.speed) << c.mouse;
    EXPECT_EQ(r.directionChanged, c.speed < 0.0) << c.mouse;
  }
  // Absolute scrubbing leaves the speed alone.
  EXPECT_DOUBLE_EQ(ComputeScrubSpeed(Scrub(SCRUB_ABSOLUTE, 0.7, 900, 500)).speed, 0.7);
}

TEST_F(PlaybackControlTest, JoggingApproachesTheWantedSpeedStepByStep) {
  ScrubInput in = Scrub(SCRUB_JOGGING, 1.0, 0, 0);
  // The sample under the mouse lies 5 buffers ahead: wanted speed 5.
  in.renderPosition = 10000;
  in.mouseSample = 15000;
  ScrubResult r = ComputeScrubSpeed(in);
  EXPECT_NEAR(r.speed, 1.0 + 0.025 * (5.0 - 1.0), 1e-12);
  EXPECT_EQ(r.renderPosition, 10000);
  // The other direction: the step is four times as large.
  in.mouseSample = 7000;
  r = ComputeScrubSpeed(in);
  EXPECT_NEAR(r.speed, 1.0 + 0.1 * (-3.0 - 1.0), 1e-12);
  // Far away: the render position jumps next to the mouse first.
  in.mouseSample = 30000;
  r = ComputeScrubSpeed(in);
  EXPECT_EQ(r.renderPosition, 29000);
  EXPECT_NEAR(r.speed, 1.0 + 0.025 * (1.0 - 1.0), 1e-12);
  in.mouseSample = 0;
  r = ComputeScrubSpeed(in);
  EXPECT_EQ(r.renderPosition, 1000);
  // Large buffers: the reversed step is held to 1.0 (-1 + 1.0 x (5 + 1) = 5),
  // the result to the clamp.
  in.frames = 100000;
  in.renderPosition = 1000000;
  in.mouseSample = 1500000;
  in.speed = -1.0;
  r = ComputeScrubSpeed(in);
  EXPECT_DOUBLE_EQ(r.speed, 2.0);
  EXPECT_TRUE(r.directionChanged);
  in.frames = 10000;  // step 0.25, x 4 = 1.0 as well
  in.mouseSample = 1000000 + 10000;
  r = ComputeScrubSpeed(in);
  EXPECT_DOUBLE_EQ(r.speed, -1.0 + 1.0 * (1.0 + 1.0));
}

TEST_F(PlaybackControlTest, TwoSpeedScrubbingSwitchesAtItsThresholds) {
  // Screen 1280: near threshold 10 pixels, far 40 + 30000 / 100 = 340.
  struct Case {
    double speed;
    LONG mouse;
    double result;
  };
  const Case cases[] = {
      {0.5, 550, 0.5},    // ahead by 50, not above the scrub value: the far threshold
      {0.5, 900, 1.0},    // ahead by 400
      {1.0, 550, 1.0},    // above the scrub value: the near threshold
      {1.0, 505, 0.5},    // ahead by 5
      {-1.0, 450, -1.0},  // behind by 50, below minus the scrub value
      {0.5, 450, -0.5},   // behind by 50 otherwise
      {0.5, 100, -1.0},   // behind by 400
      {0.5, 500, -0.5},   // on the cursor counts as behind
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ComputeScrubSpeed(Scrub(SCRUB_TWO_SPEED, c.speed, c.mouse, 500)).speed, c.result)
        << c.speed << " " << c.mouse;
  // The render position crossed the mouse since the previous buffer.
  ScrubInput in = Scrub(SCRUB_TWO_SPEED, 1.0, 520, 500);
  in.previousRenderX = 510;
  in.renderX = 530;
  ScrubResult r = ComputeScrubSpeed(in);
  EXPECT_DOUBLE_EQ(r.speed, -0.5);
  EXPECT_TRUE(r.directionChanged);
}

TEST_F(PlaybackControlTest, WhileTheMouseIsHeldTheSpeedFollowsItAndTheEndDoesNotStop) {
  ProjektInfo* p = MakeRamProject(8000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  // The section: 100 samples per pixel over 1000 pixels.
  HWND view = ShowView(p, 100000, 1000);
  POINT mouse{900, 50};
  ClientToScreen(view, &mouse);
  SetCursorPos(mouse.x, mouse.y);
  g_Settings.TestBuffer = 1024;
  g_ScrubMode = SCRUB_PROPORTIONAL;
  SetViewMouseTracking(1);
  ASSERT_TRUE(PreLoadPlay(p));
  // The large buffers are used while the mouse is held.
  EXPECT_EQ(g_AudioOutUnits[0].pu_Frames, 1024);
  StartPlayback(p);
  // The mouse lies 900 pixels ahead of a cursor near 0: the clamp, 2.0.
  EXPECT_TRUE(PumpUntil([] { return GetPlaySpeed() == 2.0; }, 3000));
  EXPECT_NE(g_AudioOutUnits[0].pu_SpeedFlags & SPEED_CHANGED_BY_SCRUB, 0u);
  // 8000 frames at double speed are gone after 0.1 s; still playing after 0.4 s.
  PumpFor(400);
  EXPECT_TRUE(IsPlaying());
  // Released, the end stops playback again.
  SetViewMouseTracking(0);
  SetPlaySpeed(1.0);
  EXPECT_TRUE(PumpUntil(PlaybackFinished, 5000));
  p->pi_Window = nullptr;
  DestroyWindow(view);
  Drop(p);
}

// A refill that is preparing a buffer when Stop comes sees the stop request
// and drops the playing state itself, before the Stop reaches the unit (a
// failed read does the same). The unit still runs: the Stop must stop it
// all the same, so that the device is closed and not held until the program
// ends.
TEST_F(PlaybackControlTest, AStopAfterTheRefillEndedPlaybackClosesTheUnit) {
  UseFileDevice();
  ProjektInfo* p = MakeRamProject(400000, false, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  HWND view = ShowView(p, 400000, 500);
  g_ScrubMode = SCRUB_ABSOLUTE;
  SetViewMouseTracking(1);
  ASSERT_TRUE(PreLoadPlay(p));
  StartPlayback(p);
  ASSERT_TRUE(IsPlaying());
  // What the refill leaves behind.
  SetStopRequest(1);
  SetPlaying(0);
  StopPlayback(2);
  EXPECT_NE(g_AudioOutUnits[0].pu_State, UNIT_PLAYING);
  EXPECT_TRUE(PumpUntil(PlaybackFinished, 5000)) << "state " << g_AudioOutUnits[0].pu_State;
  p->pi_Window = nullptr;
  DestroyWindow(view);
  Drop(p);
}

TEST_F(PlaybackControlTest, TheSpaceKeyStatesAndASyncStartDecideWhatAPressDoes) {
  ProjektInfo* p = MakeRamProject(100000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  g_DerivedOptions = OPTION_SPACE_TRACE;
  // State 2 is only cleared.
  SetSpaceKeyState(2);
  MySpace(p, 0);
  EXPECT_EQ(GetSpaceKeyState(), 0);
  EXPECT_FALSE(IsPlaying());
  // State 1 stops and clears, nothing starts.
  SetSpaceKeyState(1);
  MySpace(p, 0);
  EXPECT_EQ(GetSpaceKeyState(), 0);
  EXPECT_FALSE(IsPlaying());
  // Within 200 ms after a sync start a press only ends the sync wait.
  g_SyncWait = 1;
  g_LastSyncStartTime = timeGetTime() - 50;
  MySpace(p, 0);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(g_SyncWait, 0);
  EXPECT_EQ(Count(CrashLog(), "MySpace:  sync exit"), 1);
  const std::string log = CrashLog();
  for (const char* line : {"MySpace:  frell 2  Playing 0  PI ", "MySpace:  frell 1  Playing 0  PI ",
                           "MySpace:  frell 0  Playing 0  PI "})
    EXPECT_EQ(Count(log, line), 1) << line;
  // Afterwards a press plays; the project's play-state bits were cleared first.
  g_LastSyncStartTime = timeGetTime() - 1000;
  SetProjectPlayFlags(p, PF_ONCE | 0x40000);
  MySpace(p, 0);
  EXPECT_TRUE(IsPlaying());
  EXPECT_EQ(GetSpaceKeyState(), 1);
  EXPECT_EQ(GetProjectPlayFlags(p), static_cast<DWORD>(PF_ONCE));
  MySpace(p, 0);
  EXPECT_FALSE(IsPlaying());
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  Drop(p);
}

TEST_F(PlaybackControlTest, ADeviceThatRanDryCountsAnUnderrunInTheBufferText) {
  ProjektInfo* p = MakeRamProject(200000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  g_Settings.RamBuffer = 256;
  ASSERT_TRUE(PreLoadPlay(p));
  // The thread is held while all four buffers come back.
  playback_test::HoldThread(true);
  StartPlayback(p);
  ASSERT_TRUE(PumpUntil([] { return FinishedBufferCount() == 4; }, 3000));
  playback_test::HoldThread(false);
  ASSERT_TRUE(PumpUntil([] { return g_AudioOutUnits[0].pu_Underruns >= 1; }, 3000));
  // The text shows the highest count (all four back) and the underrun.
  ASSERT_TRUE(PumpUntil(
      [] {
        const std::string t = g_MainFrame->GetStatusPaneText(1);
        return t.rfind("PlayBuf: ", 0) == 0 && t.find("/4 Max: 4 Err: ") != std::string::npos &&
               t.find("Err: 0") == std::string::npos;
      },
      3000))
      << g_MainFrame->GetStatusPaneText(1);
  MySpace(p, 0);
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  Drop(p);
}

TEST_F(PlaybackControlTest, AWaveFilePlaysDirectlyAtItsSnappedRate) {
  std::string out = UseFileDevice();
  std::string in = MakeWav("odd.wav", "-b 16 -r 44095 -c 2", "synth 0.5 sine 700");
  PlayFile(in);
  EXPECT_EQ(RateOf(out), 44100u);
  std::string want = DataChunk(in);
  std::string got = DataChunk(out);
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(got.compare(0, want.size(), want), 0);
  EXPECT_EQ(g_FilePlayFormat.fpf_FormatCode, 10);
  Pump();
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(0), "Playing file: " + in);
  // Eight-bit mono plays as it is, with its code.
  std::string u8 = MakeWav("u8.wav", "-b 8 -e unsigned -r 22050 -c 1", "synth 0.3 sine 300");
  PlayFile(u8);
  EXPECT_EQ(g_FilePlayFormat.fpf_FormatCode, 17);
  want = DataChunk(u8);
  got = DataChunk(out);
  EXPECT_EQ(got.compare(0, want.size(), want), 0);
}

TEST_F(PlaybackControlTest, AFloatFilePlaysAsSixteenBit) {
  std::string out = UseFileDevice();
  g_Settings.DitherFlags = 1;
  std::string in = MakeWav("float.wav", "-e floating-point -b 32 -r 48000 -c 1", "synth 0.4 sine 440 gain -3");
  PlayFile(in);
  std::string data = DataChunk(in);
  std::vector<float> want(data.size() / 4);
  std::memcpy(want.data(), data.data(), want.size() * 4);
  std::vector<int16_t> got = WavSamples(out);
  ASSERT_GE(got.size(), want.size());
  int bad = 0;
  for (size_t i = 0; i < want.size(); ++i)
    if (got[i] != static_cast<int16_t>(std::lrint(want[i] * 32767.996f))) ++bad;
  EXPECT_EQ(bad, 0);
}

TEST_F(PlaybackControlTest, TheSameFileAgainStopsItAndOtherFilesDoNotPlay) {
  std::string in = MakeWav("long.wav", "-b 16 -r 44100 -c 2", "synth 5 sine 300");
  EXPECT_EQ(PlayWaveFile(in.c_str()), 1);
  EXPECT_TRUE(IsPlaying());
  PumpFor(50);
  EXPECT_EQ(PlayWaveFile(in.c_str()), 1);
  EXPECT_FALSE(IsPlaying());
  EXPECT_FALSE(IsAnyUnitOpen());
  // A file that is no WAV file is not played.
  std::string text = dir_ + "/notes.wav";
  host::test::WriteWholeFile(text, "these are not samples at all, only words");
  EXPECT_EQ(PlayWaveFile(text.c_str()), 1);
  EXPECT_FALSE(IsPlaying());
  MessageTexts();
  // While a project plays, a file is refused.
  ProjektInfo* p = MakeRamProject(100000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  MySpace(p, 0);
  ASSERT_TRUE(IsPlaying());
  EXPECT_EQ(PlayWaveFile(in.c_str()), 0);
  EXPECT_EQ(g_AudioOutUnits[0].pu_SourceKind, SOURCE_RENDER);
  MySpace(p, 0);
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  Drop(p);
}

}  // namespace
