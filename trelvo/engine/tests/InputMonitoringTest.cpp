// Input monitoring of the armed tracks of a virtual project.
#include <gtest/gtest.h>

#include "host/mm/Timer.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/tests/RecordFixture.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

class InputMonitoringTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    SwitchMonitoring(true);
  }
  // Monitoring is closed while the projects in vips_ still exist. RR_MONITOR_FAILED is a global
  // flag that a failed open leaves set, so it is cleared here for the next test.
  void TearDown() override {
    for (ProjektInfo* v : vips_) CloseInputMonitoring(v);
    SwitchMonitoring(false);
    SetRecordRuntimeFlags(GetRecordRuntimeFlags() & ~static_cast<DWORD>(RR_MONITOR_FAILED));
    RecordFixture::TearDown();
  }
  // A project whose second track is armed, recording from a WAV at `rate`.
  ProjektInfo* ArmedVip(const char* rate = "44100") {
    UseFileInput(Input(rate));
    ProjektInfo* v = Vip(2, "mon");
    Track(v, 1)->si_TrackFlags |= TF_ARMED;
    return v;
  }
  // The tone at -3 dB peaks near 23200 of 32768, well above the levels of 10000 and 5000 that the
  // tests wait for. The rate is part of the name, so inputs of two rates can exist side by side in
  // one test.
  std::string Input(const char* rate) {
    return MakeWav(std::string("in") + rate + ".wav", std::string("-r ") + rate + " -c 2 -b 16",
                   "synth 30 sine 440 gain -3");
  }
  // Looks at the device handles themselves, so that a unit left open is noticed even when
  // IsMonitoringOpen already reports 0.
  static bool MonitorUnitOpen() {
    for (int i = 0; i < kRecordUnitCount; ++i)
      if (g_AudioInUnits[i].ru_Handle) return true;
    return false;
  }
};

TEST_F(InputMonitoringTest, ArmedTracksShowTheirInputLevelWithoutWritingATake) {
  ProjektInfo* v = ArmedVip();
  ASSERT_EQ(OpenInputMonitoring(v, 44100), 1);
  EXPECT_EQ(IsMonitoringOpen(), 1);
  AudioInUnit& u = g_AudioInUnits[0];
  ASSERT_NE(u.ru_Handle, nullptr);
  EXPECT_EQ(u.ru_BufCount, kMonitorBuffers);
  // A frame is 4 bytes: two channels of 16 bits.
  EXPECT_EQ(u.ru_BufBytes, kMonitorFrames * 4);
  EXPECT_EQ(u.ru_Used[0], 1);
  // Slot 0 of the unit names the armed track by its index in the project, here the second track.
  EXPECT_EQ(u.ru_TrackIndex[0], 1);
  // The buffers come back, feed the meters and go out again.
  ASSERT_TRUE(PumpRecord([&] { return Track(v, 1)->si_InputPeak[0] > 10000; }, 10000));
  EXPECT_GT(Track(v, 1)->si_InputPeak[1], 10000);
  EXPECT_EQ(Track(v, 0)->si_InputPeak[0], 0);
  // Metering must leave no trace in the project: the unit has no take and the track gets no
  // object.
  EXPECT_EQ(u.ru_Take[0], nullptr);
  EXPECT_EQ(Track(v, 1)->si_ObjectCount, 0);
  // Opening again changes nothing; closing gives the devices back.
  EXPECT_EQ(OpenInputMonitoring(v, 44100), 1);
  EXPECT_EQ(CloseInputMonitoring(v), 1);
  EXPECT_EQ(IsMonitoringOpen(), 0);
  EXPECT_FALSE(MonitorUnitOpen());
}

TEST_F(InputMonitoringTest, DisarmingTheLastTrackClosesAndArmingReopens) {
  ProjektInfo* v = ArmedVip();
  ASSERT_EQ(OpenInputMonitoring(v, 44100), 1);
  Track(v, 1)->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED);
  RestartInputMonitoring(v);
  EXPECT_EQ(IsMonitoringOpen(), 0);
  EXPECT_FALSE(MonitorUnitOpen());
  // Arming the other track shows that the slot is assigned afresh: it now names track 0 instead of
  // 1.
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  RestartInputMonitoring(v);
  EXPECT_EQ(IsMonitoringOpen(), 1);
  EXPECT_EQ(g_AudioInUnits[0].ru_TrackIndex[0], 0);
}

TEST_F(InputMonitoringTest, NothingForWaveProjectsOrWithoutArmedTracks) {
  ProjektInfo* v = ArmedVip();
  Track(v, 1)->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED);
  EXPECT_EQ(OpenInputMonitoring(v, 44100), 0);
  EXPECT_FALSE(MonitorUnitOpen());
  ProjektInfo* wave = MakeRamProject(1000, true, [](LONG) { return 0; });
  ASSERT_NE(wave, nullptr);
  // A wave project is answered with its own kind instead of 0 or 1, so the result is not a plain
  // success flag; the handles are checked as well.
  EXPECT_EQ(OpenInputMonitoring(wave, 44100), PROJECT_WAVE);
  EXPECT_FALSE(MonitorUnitOpen());
  DeleteProjekt(wave);
}

TEST_F(InputMonitoringTest, AFailedOpenIsRetriedEveryFiveSecondsWhileIdle) {
  ProjektInfo* v = ArmedVip("22050");  // the device refuses 44100 and 48000
  EXPECT_EQ(OpenInputMonitoring(v, 44100), 0);
  EXPECT_NE(GetRecordRuntimeFlags() & RR_MONITOR_FAILED, 0u);
  EXPECT_FALSE(MonitorUnitOpen());
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());  // no boxes while monitoring opens
  // The device takes the rate again: the retry waits for 5 s after the attempt.
  UseFileInput(Input("44100"));
  // The time is passed in, so the test need not sleep. It is read after the failed attempt, so now
  // + kMonitorRetryMs is certainly past the waiting time, while now + 1000 is still too early.
  const DWORD now = timeGetTime();
  RetryInputMonitoring(v, now + 1000);
  EXPECT_EQ(IsMonitoringOpen(), 0);
  RetryInputMonitoring(v, now + kMonitorRetryMs + 10);
  EXPECT_EQ(IsMonitoringOpen(), 1);
  EXPECT_EQ(GetRecordRuntimeFlags() & RR_MONITOR_FAILED, 0u);
}

// The project asks for 44100, which this input refuses, and the unit settles on 48000. The open
// still counts as a success, so users of the input have to go by ru_Rate and not by the rate they
// asked for.
TEST_F(InputMonitoringTest, ADeviceOfAnotherRateMonitorsAtThatRate) {
  ProjektInfo* v = ArmedVip("48000");
  ASSERT_EQ(OpenInputMonitoring(v, 44100), 1);
  EXPECT_EQ(g_AudioInUnits[0].ru_Rate, 48000);
}

TEST_F(InputMonitoringTest, ATakeClosesMonitoringAndItsEndReopensIt) {
  ProjektInfo* v = ArmedVip();
  ASSERT_EQ(OpenInputMonitoring(v, 44100), 1);
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  EXPECT_EQ(IsMonitoringOpen(), 0);
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_NE(lead, nullptr);
  // The unit now has the buffer size of a recording, so the monitoring buffers were not simply
  // kept for the take.
  EXPECT_EQ(lead->ru_BufBytes, RecordBufferFrames(v) * 4);
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Frames >= 44100; }));
  StopRecording(v);
  EXPECT_EQ(Track(v, 1)->si_ObjectCount, 1);
  EXPECT_EQ(IsMonitoringOpen(), 1);
  // The buffer count is that of monitoring again: StopRecording has reopened the unit, not left
  // the recording's set-up in place.
  EXPECT_EQ(g_AudioInUnits[0].ru_BufCount, kMonitorBuffers);
}

}  // namespace

namespace {

TEST_F(InputMonitoringTest, TheInputReachesTheTrackBySide) {
  ProjektInfo* v = ArmedVip();
  ClearMonitorInput();
  // The unit is filled in by hand and no device is opened, so the three pushed frames are the only
  // input and the result is exact.
  AudioInUnit& u = g_AudioInUnits[0];
  u.ru_Index = 0;
  u.ru_DevChannels = 2;
  u.ru_InFormat = 0;
  const SHORT frames[] = {100, -200, 300, -400, 500, -600};
  PushMonitorInput(&u, reinterpret_cast<const BYTE*>(frames), sizeof frames);
  struct Case {
    LONG input;
    SHORT want[6];
  } cases[] = {
      {REC_INPUT_STEREO, {100, -200, 300, -400, 500, -600}},
      {REC_INPUT_LEFT, {100, 100, 300, 300, 500, 500}},
      {REC_INPUT_RIGHT, {-200, -200, -400, -400, -600, -600}},
  };
  SampleInfo* t = Track(v, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Each case starts from the same three frames, without a remainder from the case before.
    ClearMonitorInput();
    PushMonitorInput(&u, reinterpret_cast<const BYTE*>(frames), sizeof frames);
    t->si_RecInput = c.input;
    SHORT out[8];
    // The result counts the frames delivered, not those asked for. A one-sided input is copied to
    // both output channels, and reading consumes the frames, so the second call returns 0.
    EXPECT_EQ(ReadMonitorInput(t, out, 4), 3);  // the fourth frame is not there yet: silence
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], c.want[i]) << i;
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(ReadMonitorInput(t, out, 4), 0);  // taken once
  }
  // Only armed tracks of open monitoring play their input, with the engine flag.
  const DWORD saved = g_EngineFlags;
  // Three conditions have to hold together: the engine flag, open monitoring and an armed track.
  // The checks below take away one at a time.
  g_EngineFlags |= ENGINE_INPUT_MONITOR;
  EXPECT_FALSE(TrackPlaysInput(t));
  ASSERT_EQ(OpenInputMonitoring(v, 44100), 1);
  EXPECT_TRUE(TrackPlaysInput(t));
  EXPECT_FALSE(TrackPlaysInput(Track(v, 0)));
  g_EngineFlags = saved & ~static_cast<DWORD>(ENGINE_INPUT_MONITOR);
  EXPECT_FALSE(TrackPlaysInput(t));
  g_EngineFlags = saved;
}

TEST_F(InputMonitoringTest, AMonitoredTrackPlaysItsInputThroughTheMix) {
  ProjektInfo* v = ArmedVip();
  // Input and output keep real time together.
  SetEnv("HOST_AUDIO_CLOCK", "realtime");
  ResetWaveDeviceTables();
  InitAudioInUnits();
  // A silent object keeps playback going on the other track.
  ProjektInfo* silence = MakeRamProject(44100 * 4, true, [](LONG) { return 0; });
  ASSERT_NE(silence, nullptr);
  // The object holds only zeros, so whatever level appears in the output file must have come from
  // the input.
  PlaceObject(Track(v, 0), silence, FirstEntry<SampleInfo>(&silence->pi_Channels), 0, 44100 * 4, 0);
  v->pi_Length = 44100 * 4;
  const DWORD saved = g_EngineFlags;
  g_EngineFlags |= ENGINE_INPUT_MONITOR;
  ClearMonitorInput();
  ASSERT_EQ(OpenInputMonitoring(v, 44100), 1);
  ASSERT_EQ(PreLoadPlay(v), 1);
  StartPlayback(v);
  // The condition is never true, so this pumps for the full 1500 ms. The object lasts 4 s, which
  // is why playback must still be running afterwards.
  PumpRecord([] { return false; }, 1500);
  EXPECT_TRUE(IsPlaying());
  StopPlayback(3);
  CloseAllAudioOutUnits();
  g_EngineFlags = saved;
  CloseInputMonitoring(v);
  std::vector<int16_t> out = WavSamples(dir_ + "/out.wav");
  ASSERT_GT(out.size(), 44100u);
  int peak = 0;
  // Only the second half is measured, which leaves out the start, where input may not have arrived
  // yet.
  for (size_t i = out.size() / 2; i < out.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(out[i])));
  EXPECT_GT(peak, 5000);
  DeleteProjekt(v);
  // TearDown walks vips_ and would use the deleted project if it stayed in the list. The project
  // goes before the silent source that its object plays.
  vips_.erase(std::remove(vips_.begin(), vips_.end(), v), vips_.end());
  DeleteProjekt(silence);
}

}  // namespace
