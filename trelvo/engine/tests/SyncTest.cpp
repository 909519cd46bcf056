// Synchronisation through the MIDI loopback: a master thread of the test
// sends MIDI clock or time code into the sync input, the driver library
// posts to the main frame, and playback follows; clock output is read back
// on a loopback input.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "Vexio35/DriverState.h"
#include "Vexio35/tests/VexTestSupport.h"
#include "host/kernel/Memory.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "trelvo/engine/RecordDialogResources.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/SyncDialog.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/engine/tests/RecordFixture.h"
#include "trelvo/store/ProjectFileState.h"

namespace {

constexpr UINT kMasterPort = 2;  // the master's output feeds our sync input
constexpr UINT kOutputPort = 3;  // our clock output, read back by the test

// The master: real-time MIDI clock at a tempo, or MIDI time code at a frame
// rate, sent on its own thread with absolute deadlines.
class Master {
 public:
  Master() { midiOutOpen(&out_, kMasterPort, 0, 0, CALLBACK_NULL); }
  ~Master() {
    Stop();
    midiOutClose(out_);
  }
  void Send(DWORD message) { midiOutShortMsg(out_, message); }

  // Start (0xFA), then clocks; the send time of every clock is kept.
  void StartClock(double bpm) {
    Run([this, bpm](int64_t t0) {
      Send(0xFA);
      const double period = 60000.0 / (bpm * 24.0);
      for (long n = 1; !stop_; ++n) {
        SleepUntil(t0 + static_cast<int64_t>(n * period * 1e6));
        // The watched clock's time is noted before it goes out: whoever acts
        // on the clock finds it noted, however late this thread runs on.
        if (n == watchClock.load()) watchClockNs.store(host::MonotonicNanoseconds());
        Send(0xF8);
        clocks.fetch_add(1);
        lastClockNs.store(host::MonotonicNanoseconds());
      }
    });
  }
  // Quarter frames from a position on (ms), with the rate bits of the
  // frame rate (0 24, 2 25, 6 30).
  void StartTimecode(double fromMs, int fps, int rateBits) {
    Run([this, fromMs, fps, rateBits](int64_t t0) {
      const long first = std::lround(fromMs * fps / 1000.0);
      for (long n = 0; !stop_; ++n) {
        SleepUntil(t0 + static_cast<int64_t>(n * (250.0 / fps) * 1e6));
        const long code = first + (n / 8) * 2;
        const int f = static_cast<int>(code % fps), s = static_cast<int>(code / fps % 60),
                  m = static_cast<int>(code / (fps * 60) % 60), h = static_cast<int>(code / (fps * 3600));
        const int nibbles[8] = {f & 0xF, f >> 4, s & 0xF, s >> 4, m & 0xF, m >> 4, h & 0xF, (h >> 4) | rateBits};
        const int piece = static_cast<int>(n % 8);
        Send(0xF1u | static_cast<DWORD>((piece << 4 | nibbles[piece]) << 8));
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::atomic<long> clocks{0};
  std::atomic<long> watchClock{-1};
  std::atomic<int64_t> watchClockNs{0};
  std::atomic<int64_t> lastClockNs{0};
  std::atomic<int64_t> startNs{0};

 private:
  template <typename F>
  void Run(F body) {
    Stop();
    stop_ = false;
    clocks = 0;
    startNs = host::MonotonicNanoseconds();
    thread_ = std::thread([this, body] { body(startNs.load()); });
  }
  static void SleepUntil(int64_t ns) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns)));
  }
  HMIDIOUT out_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// A pump condition that notes when `started` was last found false
// (`*waitingNs`) and first found true (`*seenNs`): the state began between
// the two, however late a loaded machine let the test look.
template <typename F>
std::function<bool()> WatchStart(F started, int64_t* waitingNs, int64_t* seenNs) {
  return [=] {
    if (*seenNs) return true;
    const int64_t before = host::MonotonicNanoseconds();
    if (!started()) {
      *waitingNs = before;
      return false;
    }
    *seenNs = host::MonotonicNanoseconds();
    return true;
  };
}

// The sync settings of these tests: the master on the loopback feeds the
// sync inputs, 120 BPM, 25 fps, no offset, a preroll of two codes.
void ConfigureSync() {
  DLLinit();
  InitSynchronisation();
  g_Settings.SyncMidiIn = g_Settings.SyncSMPTEIn = kMasterPort;
  g_Settings.SyncMidiOut = g_Settings.SyncSMPTEOut = kOutputPort;
  g_Settings.SyncBPM = g_Settings.SyncOutBPM = 120;
  g_Settings.SyncSMPTEType = SYNC_FORMAT_25;
  g_Settings.SyncSMPTEOffset = 0;
  g_Settings.SyncPreRollFrames = 2;
  g_Settings.SyncFX = 1.0;
  g_Settings.Flags &= ~0x20Cu;
}

void ReleaseSync(Master& master) {
  master.Stop();
  CloseMidiSync();
  // Units left preloaded give their buffers back before they close.
  ResetAllAudioOutUnits(nullptr);
  DLLSetSyncParameters(0, 44100, 120, SYNC_FORMAT_25, 0, 0);
  SetSyncFlags(0);
  SetSyncSpeedHold(false);
  g_SyncWait = 0;
  g_SyncOptionFlags = 0;
  // A start of the master just now would keep the next test's space key
  // from starting playback (it is taken as the master's start).
  g_LastSyncStartTime = 0;
}

class SyncTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    if (HasFatalFailure()) return;
    saved_ = g_Settings;
    ConfigureSync();
    project_ = MakeRamProject(44100 * 20, true, [](LONG) { return 0; });
    ASSERT_NE(project_, nullptr);
    SetActiveProject(project_);
  }
  void TearDown() override {
    ReleaseSync(master_);
    SetActiveProject(nullptr);
    if (project_) Drop(project_);
    g_Settings = saved_;
    PlaybackFixture::TearDown();
  }

  static std::string Pane(int pane) { return g_MainFrame->GetStatusPaneText(pane); }
  static bool UnitRunning() { return g_AudioOutUnits[0].pu_State == UNIT_PLAYING; }
  static LONG ExpectedStartClock(ProjektInfo* p, double tempo) {
    const double preloadMs = static_cast<double>(PlayBufferFrames(p)) * PlayBufferCount() * 1000.0 / p->pi_Rate + 1000.0;
    return static_cast<LONG>(tempo * preloadMs / 2500.0) + 1;
  }

  Master master_;
  ProjektInfo* project_ = nullptr;
  ProgramSettings saved_{};
};

// 120 BPM clock in: Start arms the start at the clock point that covers the
// preload, the driver library starts the preloaded unit at that clock, and
// Stop ends playback.
TEST_F(SyncTest, ClockInStartsPlaybackAtTheStartClock) {
  SetSyncFlags(SYNCF_CLOCK_IN);
  ASSERT_EQ(OpenMidiSync(), 1);
  const LONG startClock = ExpectedStartClock(project_, 120);
  master_.watchClock = startClock;
  master_.StartClock(120);
  ASSERT_TRUE(PumpUntil([] { return (GetSyncFlags() & SYNCF_CLOCK_WAIT) != 0; }, 3000));
  EXPECT_EQ(g_Sync.ss_StartClock, startClock);
  EXPECT_TRUE(IsPlaying());
  EXPECT_EQ(g_AudioOutUnits[0].pu_State, UNIT_PRELOADED);
  int64_t waitingNs = 0, startedNs = 0;
  ASSERT_TRUE(PumpUntil(WatchStart(UnitRunning, &waitingNs, &startedNs), 5000));
  // The unit starts at the clock point, not before it, nor well after it.
  const int64_t clockNs = master_.watchClockNs.load();
  ASSERT_NE(clockNs, 0);
  EXPECT_GE(startedNs, clockNs);
  EXPECT_LT((waitingNs - clockNs) / 1e6, 60.0);
  ASSERT_TRUE(PumpUntil([] { return (GetSyncFlags() & SYNCF_CLOCK_RUNNING) != 0; }, 2000));
  master_.Stop();
  master_.Send(0xFC);
  ASSERT_TRUE(PumpUntil([] { return !IsPlaying(); }, 3000));
  EXPECT_EQ(GetSyncFlags() & (SYNCF_CLOCK_RUNNING | SYNCF_CLOCK_WAIT), 0u);
}

// The start clock by tempo; a tempo of 0 counts as 120 (no division by 0).
TEST_F(SyncTest, ClockStartByTempo) {
  SetSyncFlags(SYNCF_CLOCK_IN);
  const struct {
    LONG setting;
    double tempo;
  } cases[] = {{120, 120}, {0, 120}, {60, 60}, {240, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    g_Settings.SyncBPM = c.setting;
    SetSyncFlags(SYNCF_CLOCK_IN);
    EXPECT_EQ(OnSyncEvent(0xFA, 0xFA), 1);
    EXPECT_EQ(g_Sync.ss_StartClock, ExpectedStartClock(project_, c.tempo));
    EXPECT_TRUE(std::isfinite(g_Sync.ss_StartTime));
    StopPlayback(3);
    CloseAllAudioOutUnits();
  }
}

// A start while a clock start is pending keeps the counter; Stop clears the
// pending start; the song position sets the start time.
TEST_F(SyncTest, ClockCommandsWhileWaiting) {
  SetSyncFlags(SYNCF_CLOCK_IN | SYNCF_CLOCK_WAIT);
  g_Sync.ss_ClockCounter = 5;
  EXPECT_EQ(OnSyncEvent(0xFA, 0xFA), 1);
  EXPECT_EQ(g_Sync.ss_ClockCounter, 5);
  EXPECT_EQ(OnSyncEvent(0xFC, 0xFC), 1);
  EXPECT_EQ(g_Sync.ss_ClockCounter, 0);
  EXPECT_EQ(GetSyncFlags() & SYNCF_CLOCK_WAIT, 0u);
  // Song position 3 + 2 * 128 sixteenths at 120 BPM, and with tempo 0.
  for (LONG bpm : {120, 0}) {
    g_Settings.SyncBPM = bpm;
    OnSyncEvent(0xF2, 0xF2 | (3 << 8) | (2 << 16));
    EXPECT_DOUBLE_EQ(g_Sync.ss_StartTime, 259 * 15000.0 / 120);
  }
  // Clocks past the start clock while waiting: the start is abandoned.
  SetSyncFlags(SYNCF_CLOCK_IN | SYNCF_CLOCK_WAIT);
  g_Sync.ss_StartClock = 3;
  g_Sync.ss_ClockCounter = 4;
  OnSyncEvent(0xF8, 0xF8);
  EXPECT_EQ(GetSyncFlags() & SYNCF_CLOCK_WAIT, 0u);
  EXPECT_EQ(Pane(1), "Not enough Preload-time!");
}

// A start beyond the project's end is refused.
TEST_F(SyncTest, ClockStartBeyondTheEndIsRefused) {
  SetSyncFlags(SYNCF_CLOCK_IN);
  OnSyncEvent(0xF2, 0xF2 | (0x7F << 8) | (0x7F << 16));  // about 17 minutes in
  EXPECT_EQ(OnSyncEvent(0xFB, 0xFB), 0);
  EXPECT_EQ(GetSyncFlags() & SYNCF_CLOCK_WAIT, 0u);
  EXPECT_FALSE(IsPlaying());
}

TEST_F(SyncTest, ShuttleSpeeds) {
  const struct {
    WPARAM code;
    LPARAM p;
    double speed;
  } cases[] = {{30, 3, 2.0}, {30, 4, 2.0}, {30, 5, 1.0}, {30, 14, 10.0 / 15}, {31, 5, -1.0}, {31, 0, -2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.p);
    SetPlaySpeed(1.25);
    SetSyncSpeedHold(false);
    OnSyncEvent(c.code, c.p);
    EXPECT_DOUBLE_EQ(GetPlaySpeed(), c.speed);
    EXPECT_TRUE(GetSyncSpeedHold());
  }
  SetPlaySpeed(1.25);
  SetSyncSpeedHold(false);
  OnSyncEvent(30, 999);
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 1.25);
  EXPECT_TRUE(GetSyncSpeedHold());
  // Stopping playback clears the hold and the speed.
  ASSERT_EQ(PreLoadPlay(project_), 1);
  StartPlayback(project_);
  StopPlayback(3);
  EXPECT_FALSE(GetSyncSpeedHold());
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 1.0);
}

// Clock output: the start position goes out as song position twice, then
// Continue (or Start at 0); playback sends clocks on the 4 ms timer.
TEST_F(SyncTest, ClockOutSendsSongPositionAndClocks) {
  vextest::MidiListener listener(kOutputPort);
  ASSERT_TRUE(listener.ok());
  SetSyncFlags(SYNCF_CLOCK_OUT);
  ASSERT_EQ(OpenMidiSync(), 1);
  // 2 s at 120 BPM = 16 sixteenths; an unaligned sample moves to the grid.
  const LONG start = PrepareSyncOutput(project_, 88200 + 1000, 1);
  EXPECT_EQ(start, 88200);
  EXPECT_EQ(project_->pi_RangeInfo.ri_Left, 88200);
  ASSERT_TRUE(listener.WaitFor(0xFB, 1));
  const auto spp = listener.Events(0xF2);
  ASSERT_EQ(spp.size(), 2u);
  EXPECT_EQ(spp[0].message, 0xF2u | (16u << 8));
  EXPECT_EQ(PrepareSyncOutput(project_, 0, 1), 0);
  ASSERT_TRUE(listener.WaitFor(0xFA, 1));
  // Playing sends clocks every 20.8 ms.
  project_->pi_RangeInfo.ri_Left = project_->pi_RangeInfo.ri_Right = 0;
  ASSERT_EQ(PreLoadPlay(project_), 1);
  const int64_t startedMs = host::MonotonicMilliseconds();
  StartPlayback(project_);
  PumpFor(600);
  StopPlayback(3);
  // As many clocks as the time that playback really ran holds (a loaded
  // machine may have let the pump run long).
  const double playedMs = static_cast<double>(host::MonotonicMilliseconds() - startedMs);
  const auto clocks = listener.Events(0xF8);
  ASSERT_GE(clocks.size(), 20u);
  EXPECT_LE(static_cast<double>(clocks.size()), playedMs / 20.833 + 3);
  const double span = static_cast<double>(clocks.back().ms - clocks.front().ms) / (clocks.size() - 1);
  EXPECT_NEAR(span, 20.833, 3.0);
}

// 25 and 30 fps time code in: after the preroll the start is put on a whole
// second behind the preload, the driver library starts the unit when the
// master's time reaches it, and the master stopping stops playback.
TEST_F(SyncTest, TimecodeChase) {
  const struct {
    int fps, rateBits;
    LONG format;
  } cases[] = {{25, 2, SYNC_FORMAT_25}, {30, 6, SYNC_FORMAT_30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    g_Settings.SyncSMPTEType = c.format;
    SetSyncFlags(SYNCF_MTC_IN);
    ASSERT_EQ(OpenMidiSync(), 1);
    const double fromMs = 2000;
    master_.StartTimecode(fromMs, c.fps, c.rateBits);
    ASSERT_TRUE(PumpUntil([] { return (GetSyncFlags() & SYNCF_TIMECODE_WAIT) != 0; }, 3000));
    EXPECT_EQ(g_Sync.ss_ChaseTarget & 0xFF, 0u);  // frame 0
    const double target = g_Sync.ss_StartTime;
    EXPECT_EQ(std::fmod(target, 1000.0), 0.0);
    EXPECT_GE(target, fromMs + g_Sync.ss_PreloadMs);
    EXPECT_EQ(g_Sync.ss_StartSample, static_cast<LONG>(target * 0.001 * 44100));
    EXPECT_EQ(g_AudioOutUnits[0].pu_State, UNIT_PRELOADED);
    EXPECT_EQ(project_->pi_RangeInfo.ri_Left, g_Sync.ss_StartSample);
    int64_t waitingNs = 0, startedNs = 0;
    ASSERT_TRUE(PumpUntil(WatchStart(UnitRunning, &waitingNs, &startedNs), 15000));
    // Within a few frames of the moment the master's time reached the target.
    auto masterMs = [&](int64_t ns) { return (ns - master_.startNs.load()) / 1e6 + fromMs; };
    EXPECT_GE(masterMs(startedNs), target - 3 * 1000.0 / c.fps);
    EXPECT_LE(masterMs(waitingNs), target + 3 * 1000.0 / c.fps);
    ASSERT_TRUE(PumpUntil([] { return (GetSyncFlags() & SYNCF_TIMECODE_RUNNING) != 0; }, 2000));
    master_.Stop();
    // The driver library reports the loss after 400 ms without a new code.
    ASSERT_TRUE(PumpUntil([] { return !IsPlaying(); }, 3000));
    EXPECT_EQ(GetSyncFlags() & (SYNCF_TIMECODE_RUNNING | SYNCF_TIMECODE_WAIT), 0u);
    EXPECT_EQ(g_Sync.ss_ChaseTarget, 0u);
  }
}

// 30 fps time code while 25 fps is configured starts nothing.
TEST_F(SyncTest, TimecodeOfAnotherFormatIsRefused) {
  SetSyncFlags(SYNCF_MTC_IN);
  ASSERT_EQ(OpenMidiSync(), 1);
  master_.StartTimecode(2000, 30, 6);
  ASSERT_TRUE(PumpUntil([] { return Pane(1) == "Wrong SMPTE-Format!"; }, 3000));
  PumpFor(300);
  EXPECT_EQ(GetSyncFlags() & SYNCF_TIMECODE_WAIT, 0u);
  EXPECT_FALSE(IsPlaying());
}

// Time code that jumps back stops what the chase prepared.
TEST_F(SyncTest, TimecodeJumpStops) {
  SetSyncFlags(SYNCF_MTC_IN);
  ASSERT_EQ(OpenMidiSync(), 1);
  master_.StartTimecode(5000, 25, 2);
  ASSERT_TRUE(PumpUntil([] { return (GetSyncFlags() & SYNCF_TIMECODE_WAIT) != 0; }, 3000));
  EXPECT_TRUE(IsPlaying());
  // No new start after the jump: the preroll is out of reach.
  g_Settings.SyncPreRollFrames = 10000;
  master_.StartTimecode(1000, 25, 2);
  ASSERT_TRUE(PumpUntil([] { return g_Sync.ss_ChaseTarget == 0 && !(GetSyncFlags() & SYNCF_TIMECODE_WAIT); }, 3000));
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(g_AudioOutUnits[0].pu_State == UNIT_PLAYING, false);
}

// Addresses in the messages are taken only from the driver library.
TEST_F(SyncTest, PostedAddressesMustBeTheLibrarys) {
  // A foreign double as the speed or the buffer-size text: ignored.
  double foreign = 1.5;
  SetPlaySpeed(1.0);
  OnSyncEvent(0, reinterpret_cast<LPARAM>(&foreign));
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 1.0);
  OnSyncEvent(1, reinterpret_cast<LPARAM>(&foreign));
  EXPECT_EQ(Pane(2).find("BS:"), std::string::npos);
  // The library's own speed is followed.
  vexio::State().speed = 1.01;
  OnSyncEvent(0, reinterpret_cast<LPARAM>(&vexio::State().speed));
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 1.01);
  EXPECT_EQ(Pane(2), "Cent: 16 Max: 16 ");
  vexio::State().speed = 1.0;
  // A record that is not in the ring is neither read nor cleared.
  TimecodeRecord fake{32, 1, 4, 0x00000A00, 10000.0, 0, 0};
  EXPECT_EQ(OnTimecode(4, reinterpret_cast<LPARAM>(&fake)), 0);
  EXPECT_EQ(fake.tr_InUse, 1u);
  // Only registered blocks are freed.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(OnFreeSyncBlock(0, reinterpret_cast<LPARAM>(block)), 0);
  EXPECT_NE(GlobalLock(block), nullptr);
  GlobalUnlock(block);
  ASSERT_EQ(DLLRegisterSyncBlock(block), 1);
  EXPECT_EQ(OnFreeSyncBlock(0, reinterpret_cast<LPARAM>(block)), 1);
  EXPECT_EQ(DLLReleaseSyncBlock(block), 0);
}

// Hardware pitching on a device that cannot pitch falls back to the
// render's speed, and the unit's positions are scaled again.
TEST_F(SyncTest, FailedHardwarePitchFallsBackToSoftwareSpeed) {
  SetSyncFlags(SYNCF_HARDWARE_PITCH);
  ASSERT_EQ(PreLoadPlay(project_), 1);
  AudioOutUnit* unit = GetActiveAudioOutUnit(project_);
  ASSERT_NE(unit, nullptr);
  EXPECT_NE(unit->pu_Flags & UNIT_FLAG_HARDWARE_PITCH, 0u);
  vexio::State().speed = 0.99;
  OnSyncEvent(0, reinterpret_cast<LPARAM>(&vexio::State().speed));
  vexio::State().speed = 1.0;
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 0.99);
  EXPECT_EQ(unit->pu_Flags & UNIT_FLAG_HARDWARE_PITCH, 0u);
  EXPECT_EQ(Pane(2).rfind("Cent: -16", 0), 0u);
}

// A project's sync record becomes the current settings and back.
TEST_F(SyncTest, ProjectSyncRecordRoundTrip) {
  SetSyncFlags(SYNCF_CHASE_LOCK | SYNCF_HARDWARE_PITCH);
  g_Settings.SyncSMPTEOffset = 3600000;
  g_Settings.SyncBPM = 97;
  g_Settings.SyncFX = 2.0;
  g_Sync.ss_FollowGain = 250;
  CopySyncSettingsToProject(project_);
  g_Settings.SyncSMPTEOffset = 0;
  g_Settings.SyncBPM = 120;
  g_Settings.SyncFX = 1.0;
  g_Sync.ss_FollowGain = 100;
  SetSyncFlags(0);
  SelectSyncSettings(project_, 1);
  EXPECT_EQ(GetSyncFlags(), static_cast<DWORD>(SYNCF_CHASE_LOCK | SYNCF_HARDWARE_PITCH));
  EXPECT_EQ(g_Settings.SyncSMPTEOffset, 3600000);
  EXPECT_EQ(g_Settings.SyncBPM, 97);
  EXPECT_DOUBLE_EQ(g_Settings.SyncFX, 2.0);
  EXPECT_EQ(g_Sync.ss_FollowGain, 250);
  EXPECT_EQ(g_Sync.ss_OffsetSamples, 3600LL * 44100);
  EXPECT_EQ(g_SyncOptionFlags, static_cast<DWORD>(SYNCF_CHASE_LOCK | SYNCF_HARDWARE_PITCH));
  // Once current, a second selection without force changes nothing.
  g_Settings.SyncBPM = 33;
  SelectSyncSettings(project_, 0);
  EXPECT_EQ(g_Settings.SyncBPM, 33);
}

// A new project starts with the current settings.
TEST_F(SyncTest, NewProjectsCopyTheCurrentSettings) {
  SetSyncFlags(SYNCF_CLOCK_OUT | SYNCF_CHASE_LOCK);
  g_Settings.SyncOutBPM = 133;
  g_Settings.SyncSMPTEOffset = 500;
  ProjektInfo* other = MakeRamProject(1000, false, [](LONG) { return 0; });
  ASSERT_NE(other, nullptr);
  const ProjectSyncRecord& r = GetProjectFileState(other)->pf_Sync;
  EXPECT_EQ(r.ps_Flags, static_cast<LONG>(SYNCF_CLOCK_OUT | SYNCF_CHASE_LOCK));
  EXPECT_EQ(r.ps_OutBpm, 133);
  EXPECT_EQ(r.ps_SmpteOffset, 500);
  Drop(other);
}

// A freed project's settings are no longer taken as current: the next
// project selects its own even when it reuses the freed record's address.
TEST_F(SyncTest, AFreedProjectIsForgotten) {
  ProjektInfo* other = MakeRamProject(1000, false, [](LONG) { return 0; });
  ASSERT_NE(other, nullptr);
  SelectSyncSettings(other, 1);
  ASSERT_EQ(g_Sync.ss_Project, other);
  Drop(other);
  EXPECT_EQ(g_Sync.ss_Project, nullptr);
  // Another project's freeing leaves the current one alone.
  SelectSyncSettings(project_, 1);
  ProjektInfo* third = MakeRamProject(1000, false, [](LONG) { return 0; });
  ASSERT_NE(third, nullptr);
  Drop(third);
  EXPECT_EQ(g_Sync.ss_Project, project_);
}

// The sequencer's preload (101) prepares the start at its position without
// running it; its stop (103) ends a chase.
TEST_F(SyncTest, SequencerPreloadAndStop) {
  ResetLink();
  g_LinkActiveProject = GetActiveProject;
  EXPECT_EQ(OnLinkSync(LINK_PRELOAD, 2000), 1);
  EXPECT_EQ(project_->pi_RangeInfo.ri_Left, 88200);
  EXPECT_EQ(g_AudioOutUnits[0].pu_State, UNIT_PRELOADED);
  EXPECT_FALSE(IsPlaying());
  EXPECT_DOUBLE_EQ(g_Sync.ss_StartTime, 2000.0);
  // Beyond the end: refused.
  EXPECT_EQ(OnLinkSync(LINK_PRELOAD, 25000), 0);
  SetSyncFlags(SYNCF_MTC_IN | SYNCF_TIMECODE_WAIT | SYNCF_TIMECODE_RUNNING);
  g_Sync.ss_ChaseTarget = 0x00000A00;
  OnLinkSync(LINK_STOP, 0);
  EXPECT_EQ(GetSyncFlags(), static_cast<DWORD>(SYNCF_MTC_IN));
  EXPECT_EQ(g_Sync.ss_ChaseTarget, 0u);
  g_LinkActiveProject = nullptr;
}

// A port that cannot be opened shows the message and stops the opening.
TEST_F(SyncTest, PortThatCannotOpen) {
  host::test::TakeMessageBoxRecords();
  g_Settings.SyncMidiIn = 99;
  g_Settings.SyncSMPTEIn = kMasterPort;
  SetSyncFlags(SYNCF_CLOCK_IN | SYNCF_MTC_IN);
  EXPECT_EQ(OpenMidiSync(), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Cannot open MIDI device:   ", 0), 0u);
  // The later steps were skipped: the time-code input stays closed.
  HMIDIIN probe = nullptr;
  EXPECT_EQ(midiInOpen(&probe, kMasterPort, 0, 0, CALLBACK_NULL), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  if (probe) midiInClose(probe);
}

// The message names the device of its kind: an input with the top bit set.
TEST_F(SyncTest, TheBusyMessageNamesTheInputOrTheOutput) {
  // Outputs beyond the inputs' count exist only as outputs: as an input the
  // number names no device.
  MIDIINCAPS in{};
  MIDIOUTCAPS out{};
  ASSERT_EQ(midiInGetDevCaps(kMasterPort, &in, sizeof in), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  ASSERT_EQ(midiOutGetDevCaps(kMasterPort, &out, sizeof out), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  const UINT outOnly = midiInGetNumDevs();
  MIDIOUTCAPS last{};
  const bool hasOutOnly = midiOutGetDevCaps(outOnly, &last, sizeof last) == MMSYSERR_NOERROR;
  const struct {
    DWORD device;
    std::string name;
  } cases[] = {{kMasterPort | kMidiInputDevice, in.szPname},
               {kMasterPort, out.szPname},
               {999, ""},
               {outOnly | kMidiInputDevice, ""},
               {outOnly, hasOutOnly ? last.szPname : ""}};
  for (const auto& c : cases) {
    host::test::TakeMessageBoxRecords();
    ReportMidiDeviceBusy(c.device);
    const auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Cannot open MIDI device:   " + c.name + "\n", 0), 0u) << boxes[0].text;
  }
}

// The dialog: one mode at a time; OK takes the values into the current
// settings and the project's record, with the correction added back.
TEST_F(SyncTest, DialogTakesTheSettingsOnOk) {
  SetSyncFlags(SYNCF_CLOCK_IN | SYNCF_CLOCK_OUT | SYNCF_MTC_OUT);
  g_Settings.SyncSMPTEOffset = 10050;
  g_Settings.SyncSMPTEOffsetCorrection = 50;
  CopySyncSettingsToProject(project_);
  std::string title, shownOffset;
  bool othersCleared = false;
  host::test::PushDialogScript(IDD_SYNCHRONIZATION, [&](HWND d) {
    char text[300];
    GetWindowText(d, text, sizeof text);
    title = text;
    GetDlgItemText(d, IDC_SYNC_OFFSET_MS, text, sizeof text);
    shownOffset = text;
    host::test::ClickButton(d, IDC_SYNC_MTC_IN_ACTIVE);
    othersCleared = IsDlgButtonChecked(d, IDC_SYNC_MTC_IN_ACTIVE) == BST_CHECKED &&
                    IsDlgButtonChecked(d, IDC_SYNC_CLOCK_IN_ACTIVE) == BST_UNCHECKED &&
                    IsDlgButtonChecked(d, IDC_SYNC_CLOCK_OUT_ACTIVE) == BST_UNCHECKED &&
                    IsDlgButtonChecked(d, IDC_SYNC_MTC_OUT_ACTIVE) == BST_UNCHECKED;
    host::test::ClickButton(d, IDC_SYNC_RATE_FIRST);  // 24 frames
    SetDlgItemText(d, IDC_SYNC_CLOCK_IN_BPM, "100");
    SetDlgItemText(d, IDC_SYNC_CORRECTION, "-20");
    SetDlgItemText(d, IDC_SYNC_FOLLOW_GAIN, "50000");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunSyncDialog(project_), IDOK);
  EXPECT_EQ(title, std::string("Synchronization - ") + project_->pi_Name);
  EXPECT_EQ(shownOffset, "10000");
  EXPECT_TRUE(othersCleared);
  EXPECT_EQ(GetSyncFlags() & (SYNCF_MTC_IN | SYNCF_CLOCK_IN | SYNCF_CLOCK_OUT | SYNCF_MTC_OUT),
            static_cast<DWORD>(SYNCF_MTC_IN));
  EXPECT_EQ(g_Settings.SyncSMPTEType, SYNC_FORMAT_24);
  EXPECT_EQ(g_Settings.SyncBPM, 100);
  EXPECT_EQ(g_Sync.ss_StartClock, 160);
  EXPECT_EQ(g_Sync.ss_PreloadMs, 4000);
  EXPECT_EQ(g_Sync.ss_FollowGain, 20000);
  EXPECT_EQ(g_Settings.SyncSMPTEOffset, 9980);
  const ProjectSyncRecord& r = GetProjectFileState(project_)->pf_Sync;
  EXPECT_EQ(r.ps_SmpteOffset, 9980);
  EXPECT_EQ(r.ps_SmpteType, SYNC_FORMAT_24);
  EXPECT_EQ(r.ps_Flags & SYNCF_MTC_IN, static_cast<LONG>(SYNCF_MTC_IN));
}

TEST_F(SyncTest, DialogCancelKeepsTheSettings) {
  SetSyncFlags(SYNCF_CLOCK_IN);
  CopySyncSettingsToProject(project_);
  host::test::PushDialogScript(IDD_SYNCHRONIZATION, [](HWND d) {
    host::test::ClickButton(d, IDC_SYNC_MTC_OUT_ACTIVE);
    SetDlgItemText(d, IDC_SYNC_CLOCK_IN_BPM, "77");
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunSyncDialog(project_), IDCANCEL);
  EXPECT_EQ(GetSyncFlags(), static_cast<DWORD>(SYNCF_CLOCK_IN));
  EXPECT_EQ(g_Settings.SyncBPM, 120);
}

// Takes that wait for the external master: the record window's take and
// the multitrack dialog's take of a virtual project.
class SyncRecordTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    if (HasFatalFailure()) return;
    host::test::ResetScripts();
    saved_ = g_Settings;
    ConfigureSync();
    SetRecordRuntimeFlags(0);
    SetTakePath("NEW1.HDP");
  }
  void TearDown() override {
    ReleaseSync(master_);
    host::test::ResetScripts();
    SetRecordRuntimeFlags(0);
    SetActiveProject(nullptr);
    RecordFixture::TearDown();
    g_Settings = saved_;
  }

  std::string Input(double seconds) {
    char cmd[120];
    std::snprintf(cmd, sizeof cmd, "synth %g sine 440 sine 660 gain -3", seconds);
    return MakeWav("in.wav", "-r 44100 -c 2 -b 16", cmd);
  }
  // The file device's input at its real pace, so that the master runs
  // ahead of nothing while the take waits.
  void UseRealTimeFileInput(const std::string& input) {
    UseFileInput(input);
    SetEnv("HOST_AUDIO_CLOCK", "real");
    ResetWaveDeviceTables();
    InitAudioInUnits();
  }
  static std::string Text(HWND d, int id) {
    char text[256] = {};
    GetDlgItemText(d, id, text, sizeof text);
    return text;
  }
  static std::string Pane(int pane) { return g_MainFrame->GetStatusPaneText(pane); }

  Master master_;
  ProgramSettings saved_{};
};

// Time code in: Record in the record window waits for the master (Stop
// ends the wait), the chase prepares unit 0, the driver library starts it
// when the master reaches the target, and the master's loss ends the take,
// which holds the input from its first frame.
TEST_F(SyncRecordTest, ATimecodeChaseStartsTheRecordWindowsTake) {
  const std::string input = Input(8);
  std::vector<int16_t> want = WavSamples(input);
  UseRealTimeFileInput(input);
  g_Settings.RecordMono = 2;
  g_Settings.RecordSamplingrate = 44100;
  g_Settings.RecordHD = 0;
  g_Settings.Flags |= 0x800;  // takes in WAV files
  SetSyncFlags(SYNCF_MTC_IN);
  ASSERT_EQ(OpenMidiSync(), 1);
  AudioInUnit* unit = GetAudioInUnit(0);
  host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDOK, {}, {}});
  bool ran = false;
  double target = 0, seenMs = 0, waitingMs = 0;
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    // Ends the window (and any take) when a step fails.
    auto quit = [&] { SendMessage(d, WM_COMMAND, IDCANCEL, 0); };
    host::test::ClickButton(d, IDC_REC_RECORD);
    EXPECT_EQ(g_SyncWait, 1);
    EXPECT_FALSE(IsRecordFlagSet());
    EXPECT_EQ(unit->ru_Handle, nullptr);
    EXPECT_EQ(Text(d, IDC_REC_TIME), "Waiting for Sync");
    EXPECT_EQ(Pane(0), "Waiting for Sync...");
    EXPECT_TRUE(IsDlgButtonChecked(d, IDC_REC_RECORD) == BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    // Stop ends the wait; Record waits again.
    host::test::ClickButton(d, IDC_REC_STOP);
    EXPECT_EQ(g_SyncWait, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    host::test::ClickButton(d, IDC_REC_RECORD);
    EXPECT_EQ(g_SyncWait, 1);
    master_.StartTimecode(2000, 25, 2);
    if (!PumpRecord([] { return IsRecordFlagSet() != 0; }, 5000)) return quit();
    EXPECT_EQ(unit->ru_State, 512);  // prepared, waiting for the start point
    EXPECT_NE(GetSyncFlags() & SYNCF_TIMECODE_WAIT, 0u);
    target = g_Sync.ss_StartTime;
    int64_t waitingNs = 0, startedNs = 0;
    if (!PumpRecord(WatchStart([&] { return unit->ru_State == 768; }, &waitingNs, &startedNs), 15000))
      return quit();
    seenMs = (startedNs - master_.startNs.load()) / 1e6 + 2000;
    waitingMs = (waitingNs - master_.startNs.load()) / 1e6 + 2000;
    ran = PumpRecord([&] { return unit->ru_Frames >= 44100; });
    EXPECT_NE(Text(d, IDC_REC_TIME), "Waiting for Sync");
    // The master stops: the chase is lost and the take ends (kept).
    master_.Stop();
    EXPECT_TRUE(PumpRecord([] { return !IsRecordFlagSet(); }, 5000));
    EXPECT_EQ(Pane(1), "SMPTE stopped");
    EXPECT_EQ(g_SyncWait, 0);
    EXPECT_FALSE(IsDlgButtonChecked(d, IDC_REC_RECORD) == BST_CHECKED);
    SendMessage(d, WM_COMMAND, IsWindowEnabled(GetDlgItem(d, IDOK)) ? IDOK : IDCANCEL, 0);
  });
  OpenRecordWindow(nullptr);
  ASSERT_TRUE(ran);
  EXPECT_FALSE(IsRecordWindowOpen());
  EXPECT_GE(seenMs, target - 3 * 40.0);
  EXPECT_LE(waitingMs, target + 3 * 40.0);
  ProjektInfo* take = unit->ru_Take[0];
  ASSERT_NE(take, nullptr);
  EXPECT_GE(take->pi_Length, 44100);
  std::vector<int16_t> got = TakeSamples(take);
  ASSERT_EQ(got.size(), static_cast<size_t>(take->pi_Length) * 2);
  want.resize(std::min(want.size(), got.size()));
  EXPECT_EQ(FirstDifference(want, got), -1);
  EXPECT_FALSE(AnyUnitInUse());
}

// MIDI clock in: a take of a virtual project started while the clock input
// is on waits in the multitrack dialog; the master's Start prepares the
// armed track's unit, the driver library starts it at the start clock, and
// the record length ends the take with its object on the track.
TEST_F(SyncRecordTest, AClockStartBeginsTheTakeWaitingInTheMultitrackDialog) {
  UseFileInput(Input(6));
  ProjektInfo* v = Vip(2);
  ASSERT_NE(v, nullptr);
  Track(v, 1)->si_TrackFlags |= TF_ARMED;
  SetActiveProject(v);
  g_Settings.RecordLengthTime = 1000;
  SetRecordRuntimeFlags(RR_RECORD_LENGTH);
  SetSyncFlags(SYNCF_CLOCK_IN);
  ASSERT_EQ(OpenMidiSync(), 1);
  std::string waitingText;
  bool waited = false, started = false, ended = false;
  double startedAfterMs = -1e9, waitingAfterMs = 1e9;
  host::test::PushDialogScript(IDD_RECORD_MULTI, [&](HWND d) {
    waitingText = Text(d, IDC_REC_TIME);
    waited = g_SyncWait == 1 && !IsRecordFlagSet() && !AnyUnitInUse();
    master_.StartClock(120);
    // Deadlines as the time-code take's: a loaded machine may take its time.
    if (!PumpRecord([] { return IsRecordFlagSet() != 0; }, 15000))
      return (void)SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    EXPECT_NE(GetSyncFlags() & SYNCF_CLOCK_WAIT, 0u);
    master_.watchClock = g_Sync.ss_StartClock;
    AudioInUnit* lead = GetLeadingUnit(v);
    if (!lead) return (void)SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(lead->ru_State, 512);
    int64_t waitingNs = 0, startedNs = 0;
    started = PumpRecord(WatchStart([&] { return lead->ru_State == 768; }, &waitingNs, &startedNs), 15000);
    ended = PumpRecord([&] { return !IsWindow(d) || !IsRecordFlagSet(); });
    // The master notes the clock's time just before it goes out.
    if (started && master_.watchClockNs.load()) {
      startedAfterMs = (startedNs - master_.watchClockNs.load()) / 1e6;
      waitingAfterMs = (waitingNs - master_.watchClockNs.load()) / 1e6;
    }
  });
  EXPECT_EQ(StartRecording(v, 44100, 0, 0), 1);
  EXPECT_EQ(waitingText, "Waiting for Sync");
  EXPECT_TRUE(waited);
  EXPECT_TRUE(started);
  EXPECT_TRUE(ended);
  // Started at the clock point, not before it, nor well after it.
  EXPECT_GE(startedAfterMs, 0.0);
  EXPECT_LT(waitingAfterMs, 60.0);
  EXPECT_FALSE(IsRecordFlagSet());
  EXPECT_EQ(g_SyncWait, 0);
  EXPECT_EQ(GetRecordingProject(), nullptr);
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 0);
  ASSERT_EQ(Track(v, 1)->si_ObjectCount, 1);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(v, 1)->si_Objects);
  EXPECT_GE(o->ple_EndZeit - o->ple_StartZeit, 44100);
}

// A record window take of a virtual project waits with the project's armed
// tracks: the master's Start prepares their unit, the window's stop ends
// the take that never began and leaves nothing waiting.
TEST_F(SyncRecordTest, ARecordWindowTakeOfAVipWaitsWithItsArmedTracks) {
  UseFileInput(Input(2));
  ProjektInfo* v = Vip(2);
  ASSERT_NE(v, nullptr);
  Track(v, 1)->si_TrackFlags |= TF_ARMED;
  SetActiveProject(v);
  SetSyncFlags(SYNCF_CLOCK_IN);
  bool prepared = false;
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    host::test::ClickButton(d, IDC_REC_RECORD);
    EXPECT_EQ(g_SyncWait, 1);
    EXPECT_FALSE(AnyUnitInUse());
    // The master's Start, as the driver library posts it.
    EXPECT_EQ(OnSyncEvent(0xFA, 0xFA), 1);
    AudioInUnit* lead = GetLeadingUnit(v);
    prepared = IsRecordFlagSet() && GetRecordingProject() == v && lead && lead->ru_State == 512 &&
               lead->ru_Vip == v && lead->ru_TrackIndex[0] == 1;
    host::test::ClickButton(d, IDC_REC_STOP);
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  OpenRecordWindow(v);
  EXPECT_TRUE(prepared);
  EXPECT_FALSE(IsRecordFlagSet());
  EXPECT_EQ(g_SyncWait, 0);
  EXPECT_EQ(GetRecordingProject(), nullptr);
  EXPECT_FALSE(AnyUnitInUse());
  EXPECT_EQ(Track(v, 1)->si_ObjectCount, 0);
}

// The cache is asked at the start plus the preload's time: frames count at
// the project's rate.
TEST(SyncPreload, QueryPositionCountsFramesAtTheRate) {
  const struct {
    double startMs, frames, rate, marginMs;
    LONG samples;
  } cases[] = {
      {0, 65536, 44100, 1000, 65536 + 44100},
      {2000, 32768, 48000, 2000, 32768 + 4 * 48000},
      {0, 0, 0, 1000, 44100},  // no rate: 44100
      {1e9, 65536, 44100, 1000, 0x7FFFFFFF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SyncPreloadQueryPosition(c.startMs, c.frames, c.rate, c.marginMs), c.samples) << c.startMs;
}

TEST(SyncRates, RadioIndexAndFormat) {
  const LONG formats[] = {SYNC_FORMAT_24, SYNC_FORMAT_25, SYNC_FORMAT_2997, SYNC_FORMAT_2997_DROP, SYNC_FORMAT_30};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(SyncFormatOfRateIndex(i), formats[i]);
    EXPECT_EQ(SyncRateIndexOfFormat(formats[i]), i);
  }
  EXPECT_EQ(SyncRateIndexOfFormat(0), 1);
}

}  // namespace
