// Play units: opening with their buffers and sizes, what is refused, the
// format test, a close that the device refuses, the shared float buffers
// and the time limit of closing all units.
#include <string>

#include "host/kernel/Time.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/store/Memory.h"

namespace {

// Opens, preloads and closes entries of g_AudioOutUnits directly and checks the state, handle and
// buffers each step leaves behind. A unit goes from closed to open to preloaded; a close succeeds
// only once the device has given its buffers back, so tests that preload reset the units first.
// Device 0 gives a unit a real handle, while -1 opens it with buffers but no device. The units are
// globals shared by all tests, so each test closes what it opened and undoes fields it forced.
class PlayUnitsTest : public PlaybackFixture {
 protected:
  // Joins the message box texts into one string, so that a test can search for a fragment and
  // print the whole on failure.
  static std::string Boxes() {
    std::string all;
    for (const std::string& t : MessageTexts()) all += t + "|";
    return all;
  }
};

TEST_F(PlayUnitsTest, AUnitOpensWithItsBuffersForTheProjectsFormat) {
  struct Case {
    bool stereo;
    bool ram;
    LONG channels;
    LONG frames;
  };
  // Projects in RAM get 8192 frames a buffer and those read from a file 32384, whatever the
  // channel count. At 16 bits, a stereo RAM buffer takes 8192 x 2 x 2 = 32768 bytes and lasts 185
  // ms, rounded down; a file buffer lasts 734 ms.
  const Case cases[] = {{true, true, 2, 8192}, {false, true, 1, 8192}, {true, false, 2, 32384}, {false, false, 1, 32384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stereo " << c.stereo << " ram " << c.ram);
    ProjektInfo* p = c.ram ? MakeRamProject(5000, c.stereo, [](LONG) { return 0; })
                           : OpenWav(MakeWav("f.wav", c.stereo ? "-b 16 -r 44100 -c 2" : "-b 16 -r 44100 -c 1"));
    ASSERT_NE(p, nullptr);
    AudioOutUnit* u = &g_AudioOutUnits[0];
    u->pu_SyncUnit = 1;
    ASSERT_EQ(OpenAudioOutUnit(u, p, 0, g_MainFrame->m_hWnd), 1);
    EXPECT_EQ(u->pu_State, static_cast<DWORD>(UNIT_OPEN));
    EXPECT_NE(u->pu_Handle, nullptr);
    EXPECT_EQ(u->pu_Device, 0);
    EXPECT_EQ(u->pu_Channels, c.channels);
    EXPECT_EQ(u->pu_Frames, c.frames);
    EXPECT_EQ(u->pu_BufferBytes, c.frames * c.channels * 2);
    EXPECT_EQ(GetUnitBufferBytes(u), 2 * u->pu_BufferBytes);
    EXPECT_EQ(u->pu_BufferMs, c.frames * 1000 / 44100);
    EXPECT_EQ(u->pu_BufferCount, 4);
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(u->pu_Headers[i], nullptr);
      EXPECT_NE(u->pu_Headers[i]->dwFlags & WHDR_PREPARED, 0u);
      EXPECT_EQ(u->pu_Headers[i]->dwBufferLength, static_cast<DWORD>(u->pu_BufferBytes));
      // dwUser leads from a header the device returns back to its unit and buffer index. If the
      // instance and the header got out of step, a returned buffer would be credited to the wrong
      // slot.
      const auto* w = reinterpret_cast<WaveInstance*>(u->pu_Headers[i]->dwUser);
      ASSERT_EQ(w, u->pu_Instances[i]);
      EXPECT_EQ(w->wi_Size, 64);
      EXPECT_EQ(w->wi_Unit, u);
      EXPECT_EQ(w->wi_Index, i);
      EXPECT_EQ(u->pu_Buffers[i], u->pu_RenderBuffers[i]);
    }
    EXPECT_NE(u->pu_ConvBuffer, nullptr);
    // "16 Bit Playback!" goes to the status bar.
    Pump();
    EXPECT_EQ(g_MainFrame->GetStatusPaneText(2), "16 Bit Playback!");
    // An open unit, and an empty project, are refused and left as they are.
    EXPECT_EQ(OpenAudioOutUnit(u, p, 0, g_MainFrame->m_hWnd), 0);
    EXPECT_EQ(u->pu_State, static_cast<DWORD>(UNIT_OPEN));
    // The length is emptied only for this check and restored before the project is used again.
    // Unit 1 is taken because unit 0 is already open and would refuse for that reason.
    const LONG length = p->pi_Length;
    p->pi_Length = 0;
    EXPECT_EQ(OpenAudioOutUnit(&g_AudioOutUnits[1], p, 0, nullptr), 0);
    EXPECT_EQ(g_AudioOutUnits[1].pu_State, static_cast<DWORD>(UNIT_CLOSED));
    p->pi_Length = length;
    EXPECT_EQ(OpenAudioOutUnit(u, nullptr, 0, nullptr), 0);
    CloseAllAudioOutUnits();
    EXPECT_EQ(u->pu_State, static_cast<DWORD>(UNIT_CLOSED));
    EXPECT_EQ(u->pu_Handle, nullptr);
    Drop(p);
  }
}

TEST_F(PlayUnitsTest, TheBufferCountIsHeldToTheTenSlots) {
  ProjektInfo* p = MakeRamProject(20000, true, [](LONG i) { return i % 100; });
  ASSERT_NE(p, nullptr);
  // Both limits are tried from either side: 0 becomes 1, while 11 and 500 become 10. More than ten
  // would run past the unit's slots.
  for (LONG asked : {0L, 1L, 10L, 11L, 500L}) {
    g_Settings.BufferNumber = asked;
    ASSERT_TRUE(PreLoadPlay(p)) << asked;
    const LONG want = asked < 1 ? 1 : (asked > 10 ? 10 : asked);
    EXPECT_EQ(g_AudioOutUnits[0].pu_BufferCount, want) << asked;
    // Every buffer is handed over, even when the project is shorter than all of them together: ten
    // buffers of 8192 frames hold far more than 20000 samples.
    EXPECT_EQ(UnitBuffersInDevice(&g_AudioOutUnits[0]), want) << asked;
    // The reset makes the device return its buffers; without it the close would be refused.
    ResetAllAudioOutUnits(p);
    CloseAllAudioOutUnits();
  }
  Drop(p);
}

TEST_F(PlayUnitsTest, ADeviceThatRefusesTheFormatShowsTheBoxAndTheUnitStaysClosed) {
  // The last argument, 500, gives the project a format the device does not accept.
  ProjektInfo* p = MakeRamProject(5000, true, [](LONG) { return 0; }, 500);
  ASSERT_NE(p, nullptr);
  AudioOutUnit* u = &g_AudioOutUnits[0];
  EXPECT_EQ(OpenAudioOutUnit(u, p, 0, nullptr), 0);
  std::string boxes = Boxes();
  EXPECT_NE(boxes.find("Waveform output device 'Null Output' cannot play this format!\nReason:\n"), std::string::npos)
      << boxes;
  EXPECT_EQ(u->pu_State, static_cast<DWORD>(UNIT_CLOSED));
  EXPECT_EQ(u->pu_Handle, nullptr);
  // Without the test the open itself refuses, with its own box.
  g_UseWaveFormatQuery = 0;
  EXPECT_EQ(OpenAudioOutUnit(u, p, 0, nullptr), 0);
  g_UseWaveFormatQuery = 1;
  boxes = Boxes();
  EXPECT_NE(boxes.find("Cannot open waveform output device 'Null Output'!\nReason:\n"), std::string::npos) << boxes;
  EXPECT_EQ(u->pu_Handle, nullptr);
  Drop(p);
}

TEST_F(PlayUnitsTest, ACloseThatTheDeviceRefusesKeepsTheUnitOpenAndASecondCloseRetries) {
  ProjektInfo* p = MakeRamProject(50000, true, [](LONG) { return 7; });
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(PreLoadPlay(p));
  AudioOutUnit* u = &g_AudioOutUnits[0];
  ASSERT_EQ(u->pu_State, static_cast<DWORD>(UNIT_PRELOADED));
  // The paused device still holds every buffer.
  CloseAudioOutUnit(u);
  std::string boxes = Boxes();
  EXPECT_NE(boxes.find("Cannot close waveform output device!\nReason:\n"), std::string::npos) << boxes;
  // After the refusal, handle, state and buffers must all survive: the device still refers to that
  // memory, and the handle is needed for the reset and the second close.
  EXPECT_NE(u->pu_Handle, nullptr);
  EXPECT_EQ(u->pu_State, static_cast<DWORD>(UNIT_PRELOADED));
  EXPECT_NE(u->pu_Buffers[0], nullptr);
  ResetAllAudioOutUnits(p);
  EXPECT_EQ(AreUnitsDrained(), 1);
  CloseAudioOutUnit(u);
  EXPECT_EQ(u->pu_Handle, nullptr);
  EXPECT_EQ(u->pu_State, static_cast<DWORD>(UNIT_CLOSED));
  EXPECT_EQ(u->pu_Buffers[0], nullptr);
  Drop(p);
}

TEST_F(PlayUnitsTest, TheSharedFloatBuffersOutliveEveryUnitButTheLast) {
  ProjektInfo* p = MakeRamProject(5000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  // Counts the live allocations of this class. Comparing with the count before the first open
  // shows at the end that nothing is left over, and afterOne proves that the counter moves at all.
  const LONG before = GetMemTypeCount(kUnitBufferClass);
  AudioOutUnit* a = &g_AudioOutUnits[0];
  AudioOutUnit* b = &g_AudioOutUnits[1];
  ASSERT_EQ(OpenAudioOutUnit(a, p, -1, nullptr), 1);
  const LONG afterOne = GetMemTypeCount(kUnitBufferClass);
  ASSERT_EQ(OpenAudioOutUnit(b, p, -1, nullptr), 1);
  EXPECT_EQ(a->pu_Handle, nullptr);
  EXPECT_EQ(a->pu_ChannelBuffers[0], b->pu_ChannelBuffers[0]);
  EXPECT_EQ(a->pu_MixBuffer, b->pu_MixBuffer);
  BYTE* shared = b->pu_ChannelBuffers[0];
  // Closing the first unit clears its own pointers only. The memory has to stay until the second
  // unit closes, or the fill below would write into freed buffers.
  CloseAudioOutUnit(a);
  EXPECT_EQ(a->pu_ChannelBuffers[0], nullptr);
  // The other unit still fills its buffer through the shared slot.
  EXPECT_EQ(b->pu_ChannelBuffers[0], shared);
  EXPECT_EQ(FillPlayBuffer(b, 1, 0, nullptr), 1);
  CloseAudioOutUnit(b);
  EXPECT_EQ(GetMemTypeCount(kUnitBufferClass), before);
  EXPECT_GT(afterOne, before);
  Drop(p);
}

TEST_F(PlayUnitsTest, ClosingAllUnitsGivesUpOnABufferThatNeverComesBack) {
  ProjektInfo* p = MakeRamProject(5000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  AudioOutUnit* u = &g_AudioOutUnits[0];
  ASSERT_EQ(OpenAudioOutUnit(u, p, -1, nullptr), 1);
  // A device that keeps one buffer for ever.
  u->pu_InDevice = 1;
  const int64_t start = host::MonotonicMilliseconds();
  CloseAllAudioOutUnits();
  const int64_t took = host::MonotonicMilliseconds() - start;
  // The lower bound shows that it really waited, the upper one that it gave up after about a
  // second. The unit is closed all the same, and the log gets one entry.
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 3000);
  EXPECT_EQ(Count(CrashLog(), "CloseAllAudioOutUnits: Check for playback stop hangs"), 1);
  EXPECT_EQ(u->pu_State, static_cast<DWORD>(UNIT_CLOSED));
  // The forced count is taken back because the unit is a global that later tests open again.
  u->pu_InDevice = 0;
  Drop(p);
}

TEST_F(PlayUnitsTest, StartingAUnitThatIsNotPreloadedOnlyShowsAText) {
  ProjektInfo* p = MakeRamProject(5000, false, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  AudioOutUnit* u = &g_AudioOutUnits[0];
  ASSERT_EQ(OpenAudioOutUnit(u, p, 0, nullptr), 1);
  // The return value is 1 although nothing starts, so a caller cannot tell from it whether
  // playback runs; IsPlaying and the unchanged state show that.
  EXPECT_EQ(StartAOU(u), 1);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(u->pu_State, static_cast<DWORD>(UNIT_OPEN));
  Pump();
  EXPECT_EQ(g_MainFrame->GetStatusPaneText(1), "StartAOU: Unit is not PreLoaded");
  CloseAllAudioOutUnits();
  Drop(p);
}

}  // namespace
