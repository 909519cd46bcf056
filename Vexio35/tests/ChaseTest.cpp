/*
 * Tests how the library follows incoming MIDI time code and MIDI clock, using a loopback port and
 * a null audio device. Master sends messages into the port, the library decodes them on its input,
 * and the tests observe posted window messages, unit states and the shared driver state. The
 * fixture opens the input before each test and must stop the sender before it takes down buffers
 * and devices. Timings are real, so the checks use tolerances and some measurements are repeated.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Vexio35/DriverState.h"
#include "Vexio35/tests/VexTestSupport.h"

using vextest::UnitBuffers;

namespace {

// The library keeps pointers to these tables while the input is open, so they have static storage;
// SetUp gives every record fresh values.
vextest::PlayUnit gPlay[67];
vextest::RecordUnit gRecord[64];
// The state word handed to DLLMidiInOpen; writing the hold bit here keeps the chase from starting
// units.
DWORD gStateWord = 0;

constexpr UINT kSyncPort = 2;  // loopback port of the master's output and the sync input

// Sends MIDI time code at 30 frames per second into the sync input, from a
// position on and at a rate (1.0 = real time), on its own thread with
// absolute deadlines.
class Master {
 public:
  Master() { midiOutOpen(&out_, kSyncPort, 0, 0, CALLBACK_NULL); }
  ~Master() {
    // The sending thread uses out_, so it must have ended before the port is closed.
    Stop();
    midiOutClose(out_);
  }
  void Send(DWORD message) { midiOutShortMsg(out_, message); }
  // Status 0xF1 lies in the low byte and the data byte above it: piece 7 with nibble 6 gives
  // 0x76F1.
  void SendQuarterFrame(int piece, int nibble) { Send(0xF1u | static_cast<DWORD>((piece << 4 | nibble) << 8)); }
  // The eight pieces of one time code.
  void SendCode(int h, int m, int s, int f, int rateBits = 6) {
    // Low nibble before high nibble, from frames up to hours. Piece 7 also carries the rate in
    // bits 1 and 2: the value 6 means 30 frames, 2 means 25.
    const int nibbles[8] = {f & 0xF, f >> 4, s & 0xF, s >> 4, m & 0xF, m >> 4, h & 0xF, (h >> 4) | rateBits};
    for (int p = 0; p < 8; ++p) SendQuarterFrame(p, nibbles[p]);
  }

  void Start(double fromMs, double rate) {
    stop_ = false;
    // Taken before the thread exists, so delays measured from startMs include the thread's
    // start-up.
    startMs = host::MonotonicMilliseconds();
    thread_ = std::thread([this, fromMs, rate] { Run(fromMs, rate); });
  }
  void Stop() {
    stop_ = true;
    // Makes a repeated Stop harmless, as when a test stops the master and TearDown does so again.
    // The join waits for at most the current quarter-frame interval.
    if (thread_.joinable()) thread_.join();
  }
  int64_t startMs = 0;

 private:
  void Run(double fromMs, double rate) {
    const int64_t t0 = host::MonotonicNanoseconds();
    long frame = std::lround(fromMs * 30 / 1000);
    for (long n = 0; !stop_; ++n) {
      // A quarter frame lasts 250 / 30 = 8.33 ms at rate 1. Each deadline is counted from t0 and
      // not from the previous send, so a late wake-up does not shift the ones after it.
      int64_t due = t0 + static_cast<int64_t>(n * (250.0 / 30) * 1e6 / rate);
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due)));
      int piece = static_cast<int>(n % 8);
      // Eight pieces take two frames of time, so the code moves on by 2 per group. From 9000 ms
      // the first group sends frame 270, or second 9 frame 0, and the next sends frame 272.
      long code = frame + (n / 8) * 2;
      int f = static_cast<int>(code % 30), s = static_cast<int>(code / 30 % 60), m = static_cast<int>(code / 1800 % 60),
          h = static_cast<int>(code / 108000);
      const int nibbles[8] = {f & 0xF, f >> 4, s & 0xF, s >> 4, m & 0xF, m >> 4, h & 0xF, (h >> 4) | 6};
      SendQuarterFrame(piece, nibbles[piece]);
    }
  }
  HMIDIOUT out_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

class Chase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The devices are chosen before DLLinit, which counts the MIDI ports and sizes its input table
    // from the result.
    env.Set("HOST_AUDIO", "null").Set("HOST_MIDI", "loopback");
    DLLinit();
    DLLSetUnitRecordSizes(sizeof(vextest::PlayUnit), sizeof(vextest::RecordUnit));
    for (auto& u : gPlay) u = vextest::PlayUnit{};
    for (auto& u : gRecord) u = vextest::RecordUnit{};
    gStateWord = 0;
    ASSERT_EQ(DLLMidiInOpen(kSyncPort, window.hwnd, 0x1, &gPlay[0], &gRecord[0], &gStateWord), 0);
    ASSERT_EQ(DLLMidiInStart(kSyncPort, 0, 0x1), 0);
  }
  void TearDown() override {
    // The order matters: first no new time code, then no refill of returned buffers, and only then
    // are the buffers released and the device closed. A buffer written again in between would
    // still be queued at the close.
    master.Stop();
    vextest::CurrentBuffers() = nullptr;
    DLLwaveOutSetCallback(nullptr);
    if (gPlay[0].pu_Handle) {
      buffers.reset();
      EXPECT_EQ(DLLwaveOutClose(&gPlay[0], gPlay[0].pu_Handle, nullptr), MMSYSERR_NOERROR);
    }
    DLLMidiInStop(kSyncPort, 0x1);
    EXPECT_EQ(DLLMidiInClose(kSyncPort, 0x1, nullptr), MMSYSERR_NOERROR);
    // Zero flags leave the sync modes off for the next test, as the driver state lives as long as
    // the process.
    DLLSetSyncParameters(0, 44100, 0, TIMECODE_30, 0, 0);
    // Takes out messages still queued for this test's window.
    window.Pump();
  }

  // The sync play unit, preloaded and waiting (512); returned buffers are
  // written again.
  void PreloadSyncUnit(size_t frames) {
    AudioOutUnitHead* u = &gPlay[0];
    // Makes DLLWaveOutCallback measure this unit's buffers, which is where the speed updates come
    // from.
    u->pu_SyncUnit = 1;
    u->pu_Window = window.hwnd;
    WAVEFORMATEX f = vextest::Pcm(2, 44100, 16);
    ASSERT_EQ(DLLwaveOutOpen(u, &u->pu_Handle, 0, &f, nullptr, 0, 0), MMSYSERR_NOERROR);
    // A 16-bit stereo frame has 4 bytes: 1024 frames make a buffer of 4096 bytes, or 23.2 ms.
    buffers = std::make_unique<UnitBuffers>(u, 4, frames * 4);
    ASSERT_EQ(buffers->PrepareAll(), MMSYSERR_NOERROR);
    vextest::CurrentBuffers() = buffers.get();
    DLLwaveOutSetCallback(vextest::BufferDone);
    buffers->refill = true;
    // Paused before the writes, so the queued buffers stay silent until the chase restarts the
    // device.
    ASSERT_EQ(DLLwaveOutPause(u, u->pu_Handle), MMSYSERR_NOERROR);
    ASSERT_EQ(buffers->WriteAll(), MMSYSERR_NOERROR);
    // Set last, because from here on the chase may start the unit, and its buffers must already be
    // queued.
    u->pu_State = UNIT_STATE_WAITING;
  }

  std::vector<double> Speeds() const {
    std::vector<double> v;
    // The lParam of a speed message is the address of one shared variable, so the list is built
    // from the value kept with each message.
    for (const vextest::Posted& p : window.Of(VEX_MSG_SYNC, 0)) v.push_back(p.value);
    return v;
  }

  vextest::ScopedEnv env;
  vextest::HostWindow window;
  Master master;
  std::unique_ptr<UnitBuffers> buffers;
};

TEST_F(Chase, DecodingWaitsForPieceZeroAndCountsTheTwoFramesOfTheCode) {
  // A start time of 1e9 ms is never reached here, so only the decoding is at work.
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 1e9, 0);
  for (int p = 3; p < 8; ++p) master.SendQuarterFrame(p, 1);  // a code joined in the middle
  // Frame 28 plus the two frames that pass while the code is sent gives frame 30, which is second
  // 11 frame 0.
  master.SendCode(0, 0, 10, 28);
  ASSERT_TRUE(window.PumpUntil([&] { return !window.Of(VEX_MSG_TIMECODE).empty(); }, 2000));
  // Leaves time for a wrongly accepted partial code to show up as a second message.
  window.PumpFor(30);
  std::vector<vextest::Posted> codes = window.Of(VEX_MSG_TIMECODE);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].wParam, static_cast<WPARAM>(TIMECODE_30));
  auto* r = reinterpret_cast<const TimecodeRecord*>(codes[0].lParam);
  EXPECT_EQ(r->tr_Size, 32u);
  EXPECT_EQ(r->tr_InUse, 1u);
  EXPECT_EQ(r->tr_Format, static_cast<DWORD>(TIMECODE_30));
  EXPECT_EQ(r->tr_Code, 0x00000B00u);  // 00:00:11 frame 0
  EXPECT_NEAR(r->tr_Received, 11000.0, 1e-6);
  // The unsigned difference stays right even when the system time wraps between the two readings.
  EXPECT_LE(static_cast<DWORD>(timeGetTime() - r->tr_EventTime), 1000u);
  // The ring has 16 records; when the slot at the ring position is still in
  // use (nobody cleared it), the record after it is written instead.
  const TimecodeRecord* first = r;
  // The first code keeps its record because nobody clears it. The next fifteen fill the other
  // records, and the sixteenth finds the first one in use and goes to the one after it, although
  // that is in use too.
  for (int i = 1; i <= 16; ++i) master.SendCode(0, 1, i, 0);
  ASSERT_TRUE(window.PumpUntil([&] { return window.Of(VEX_MSG_TIMECODE).size() == 17; }, 2000));
  codes = window.Of(VEX_MSG_TIMECODE);
  EXPECT_EQ(reinterpret_cast<const TimecodeRecord*>(codes[1].lParam), first + 1);
  EXPECT_EQ(reinterpret_cast<const TimecodeRecord*>(codes[16].lParam), first + 1);
  EXPECT_EQ(first->tr_Code, 0x00000B00u);
  EXPECT_EQ((first + 1)->tr_Code, 0x00011002u);  // 00:01:16 frame 2
  // Frees the records, since the ring outlives this test.
  for (const vextest::Posted& p : codes) const_cast<TimecodeRecord*>(reinterpret_cast<const TimecodeRecord*>(p.lParam))->tr_InUse = 0;
}

TEST_F(Chase, TheRateOf2997FramesIsTakenFromTheSettings) {
  // The rate bits of MIDI time code have no value of their own for non-drop 29.97: it travels as
  // 30, so the format setting has to tell them apart.
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_2997, 1e9, 0);
  EXPECT_TRUE(vexio::Has(VEX_SYNC_MTC_2997));
  master.SendCode(0, 0, 1, 0);
  ASSERT_TRUE(window.PumpUntil([&] { return !window.Of(VEX_MSG_TIMECODE).empty(); }, 2000));
  EXPECT_EQ(window.Of(VEX_MSG_TIMECODE)[0].wParam, static_cast<WPARAM>(TIMECODE_2997));
  // The received time is the code's time less the offset given.
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 500.0, TIMECODE_25, 1e9, 0);
  EXPECT_FALSE(vexio::Has(VEX_SYNC_MTC_2997));
  master.SendCode(0, 0, 2, 0, 2);
  ASSERT_TRUE(window.PumpUntil([&] { return window.Of(VEX_MSG_TIMECODE).size() == 2; }, 2000));
  EXPECT_EQ(window.Of(VEX_MSG_TIMECODE)[1].wParam, static_cast<WPARAM>(TIMECODE_25));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the offset is taken after the post
  // Second 2 frame 0 plus two frames of 40 ms is 2080 ms, less the offset of 500.
  EXPECT_NEAR(vexio::State().receivedTime, 2080.0 - 500.0, 1e-6);
}

TEST_F(Chase, WaitingUnitsStartWhenTheMasterReachesTheStartPosition) {
  // Received time = the code's time one quarter frame ahead: 10000 ms is
  // reached on the quarter frame sent at 991.7 ms. Never sooner; a machine
  // loaded by other work can delay the master or this poll, so a late start
  // is measured again with fresh units (at most three runs) before the chase
  // is blamed.
  double offset = 0;
  for (int run = 0; run < 3; ++run) {
    if (run > 0) {
      // Run by hand to get a closed device and clean units; a waiting unit cannot be reused once
      // it has run.
      TearDown();
      SetUp();
    }
    PreloadSyncUnit(1024);
    // A record unit whose buffer was given, waiting too.
    AudioInUnitHead* ru = &gRecord[0];
    WAVEFORMATEX f = vextest::Pcm(1, 8000, 16);
    HWAVEIN in = nullptr;
    // Opened directly and without a callback, so the library sees this device only through the
    // unit record, and the filled buffer shows only in its header flags.
    ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<char> data(1600);
    WAVEHDR h{};
    h.lpData = data.data();
    // 1600 bytes of 16-bit mono at 8000 Hz are 100 ms.
    h.dwBufferLength = 1600;
    ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
    ru->ru_Handle = in;
    ru->ru_State = UNIT_STATE_WAITING;

    DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 10000, 0);
    master.Start(9000, 1.0);
    int64_t started = 0;
    // Polls about every millisecond, so the measured start can be late by the poll but not early.
    for (int i = 0; i < 3000 && !started; ++i) {
      if (gPlay[0].pu_State == UNIT_STATE_RUNNING) started = host::MonotonicMilliseconds();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(started, 0);
    offset = static_cast<double>(started - master.startMs);
    // 120 quarter frames cover the 1000 ms from 9000 to 10000; one fewer, 119 times 8.33 ms, gives
    // 991.7. The lower bound is checked in every run, the upper one only on the last.
    EXPECT_GE(offset, 991.7 - 15.0);  // never early, on any machine
    // Has is true when either bit is set, so this does not show that both are.
    EXPECT_TRUE(vexio::Has(VEX_SYNC_RUNNING | VEX_SYNC_RECORD_STARTED));
    EXPECT_EQ(ru->ru_State, static_cast<DWORD>(UNIT_STATE_RUNNING));
    EXPECT_TRUE(buffers->WaitReturned(4, 2000));  // the play unit runs
    for (int i = 0; i < 500 && !(h.dwFlags & WHDR_DONE); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(h.dwFlags & WHDR_DONE);  // and so does the record unit's device
    master.Stop();
    // The reset hands a queued buffer back; a header still in the queue cannot be unprepared. The
    // header and data are local, so the device must let go of them before this scope ends.
    waveInReset(in);
    waveInUnprepareHeader(in, &h, sizeof h);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    ru->ru_Handle = nullptr;
    if (offset <= 991.7 + 15.0) break;
  }
  EXPECT_NEAR(offset, 991.7, 15.0);
}

TEST_F(Chase, AHeldStateWordKeepsTheUnitsWaiting) {
  PreloadSyncUnit(1024);
  gStateWord = VEX_STATE_CHASE_HOLD;
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 9100, 0);
  master.Start(9000, 1.0);
  // The start position lies 100 ms after the master's start, so by now it is well past and only
  // the hold bit keeps the unit waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(gPlay[0].pu_State, static_cast<DWORD>(UNIT_STATE_WAITING));
  // Once released, the unit must start although the master is already beyond 9100 ms: a passed
  // position counts as reached.
  gStateWord = 0;
  for (int i = 0; i < 1000 && gPlay[0].pu_State != UNIT_STATE_RUNNING; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(gPlay[0].pu_State, static_cast<DWORD>(UNIT_STATE_RUNNING));
}

TEST_F(Chase, ALostTimeCodeResetsTheChaseAfter400Ms) {
  PreloadSyncUnit(1024);
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 9200, 100);
  master.Start(9000, 1.0);
  ASSERT_TRUE(window.PumpUntil([&] { return gPlay[0].pu_State == UNIT_STATE_RUNNING; }, 2000));
  window.PumpFor(300);
  master.Stop();
  // Read after the sending thread has joined, so the last quarter frame lies shortly before this
  // time; the bounds around 400 ms allow for that and for timer steps.
  int64_t stopped = host::MonotonicMilliseconds();
  ASSERT_TRUE(window.PumpUntil([&] { return !window.Of(VEX_MSG_CHASE_LOST).empty(); }, 2000));
  double after = static_cast<double>(window.Of(VEX_MSG_CHASE_LOST)[0].ms - stopped);
  EXPECT_GE(after, 320.0);
  EXPECT_LE(after, 520.0);
  EXPECT_FALSE(vexio::Has(VEX_SYNC_RUNNING));
  // Compared exactly because losing the chase sets the speed back to 1.0 itself, which must also
  // be the last value posted.
  EXPECT_EQ(vexio::State().speed, 1.0);
  std::vector<double> speeds = Speeds();
  ASSERT_FALSE(speeds.empty());
  EXPECT_EQ(speeds.back(), 1.0);
}

TEST_F(Chase, TheMeasuredVarispeedIsTheMastersRate) {
  const double rate = 1.004;
  PreloadSyncUnit(1024);
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 9100, 2000);
  master.Start(9000, rate);
  ASSERT_TRUE(window.PumpUntil([&] { return gPlay[0].pu_State == UNIT_STATE_RUNNING; }, 2000));
  int64_t running = host::MonotonicMilliseconds();
  // The follower first has to settle: the first window runs from 3500 to 5000 ms after the start,
  // so it is complete when this returns.
  window.PumpFor(5000);
  // The mean over 1.5 s once the follower has settled. A machine loaded by
  // other work can delay the master's quarter frames and skew one window, so
  // the mean is taken again over the next window (at most three) before the
  // chase is blamed; the speed bounds hold on every update.
  double mean = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int64_t from = running + 3500 + 1500 * attempt;
    if (attempt > 0) window.PumpFor(1500);
    double sum = 0;
    int n = 0;
    for (const vextest::Posted& p : window.Of(VEX_MSG_SYNC, 0)) {
      EXPECT_GE(p.value, -2.0);
      EXPECT_LE(p.value, 2.0);
      // Each attempt looks at its own 1.5 s, the second from 5000 to 6500 ms, so a disturbed
      // window does not weigh on the next mean.
      if (p.ms >= from && p.ms < from + 1500) {
        sum += p.value;
        ++n;
      }
    }
    // At this rate a full code arrives about every 66.4 ms, some 22 per window, so 15 leaves room
    // for missed ones. It also keeps the division below from a zero count.
    ASSERT_GT(n, 15);  // an update per buffer that follows a new time code
    mean = sum / n;
    if (std::fabs(mean - rate) <= 0.001) break;
  }
  EXPECT_NEAR(mean, rate, 0.001);
}

TEST_F(Chase, TheSpeedStaysWithinTwo) {
  PreloadSyncUnit(512);
  // A gain this large turns even small position errors into corrections beyond the limit.
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 9100, 1e6);
  master.Start(9000, 1.0);
  window.PumpFor(1200);
  std::vector<double> speeds = Speeds();
  ASSERT_GT(speeds.size(), 5u);
  bool clamped = false;
  for (double s : speeds) {
    EXPECT_GE(s, -2.0);
    EXPECT_LE(s, 2.0);
    clamped = clamped || std::fabs(s) == 2.0;
  }
  // Without this the bounds above would also hold for speeds that never came near the limit.
  EXPECT_TRUE(clamped);
}

TEST_F(Chase, TheFollowGainIsPostedAndZeroTurnsFollowingOff) {
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 0, 250);
  EXPECT_TRUE(vexio::Has(VEX_SYNC_FOLLOW));
  EXPECT_EQ(vexio::State().followGain, 250.0);
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 0, -5);  // changes nothing
  EXPECT_TRUE(vexio::Has(VEX_SYNC_FOLLOW));
  EXPECT_EQ(vexio::State().followGain, 250.0);
  // Zero clears the follow flag and is posted as 0, while the stored gain goes back to 100.
  DLLSetSyncParameters(VEX_SYNC_CHASE_MTC, 44100, 0, TIMECODE_30, 0, 0);
  EXPECT_FALSE(vexio::Has(VEX_SYNC_FOLLOW));
  EXPECT_EQ(vexio::State().followGain, 100.0);
  window.Pump();
  std::vector<vextest::Posted> gains = window.Of(VEX_MSG_SYNC, 2);
  // Three calls but two messages: the negative gain was ignored and not posted.
  ASSERT_EQ(gains.size(), 2u);
  EXPECT_EQ(gains[0].lParam, 250);
  EXPECT_EQ(gains[1].lParam, 0);
  // Clock 0 selects counting of buffers and 1 switches it off; both calls return 1.
  EXPECT_EQ(DLLSetReferenceClock(0), 1);
  EXPECT_TRUE(vexio::Has(VEX_SYNC_COUNT_BUFFERS));
  EXPECT_EQ(DLLSetReferenceClock(1), 1);
  EXPECT_FALSE(vexio::Has(VEX_SYNC_COUNT_BUFFERS));
  EXPECT_EQ(DLLSendRWPStatus(1), 1);
  EXPECT_TRUE(vexio::Has(VEX_SYNC_SUSPENDED));
  EXPECT_EQ(DLLSendRWPStatus(0), 1);
  EXPECT_FALSE(vexio::Has(VEX_SYNC_SUSPENDED));
  // Set by hand because no chase has run here, so that the stop has something to clear.
  vexio::SetFlags(VEX_SYNC_RECORD_STARTED);
  DLLStopSMPTERecord();
  EXPECT_FALSE(vexio::Has(VEX_SYNC_RECORD_STARTED));
  window.Pump();
  EXPECT_EQ(window.Of(VEX_MSG_CHASE_LOST).size(), 1u);
  DWORD last = 0;
  EXPECT_EQ(DLLGetLastEventTime(&last), 1);
  EXPECT_EQ(last, static_cast<DWORD>(vexio::State().referenceTime));
  EXPECT_EQ(DLLGetLastEventTime(nullptr), 1);
}

TEST_F(Chase, ClockModeEventsArePostedAndTheStartClockStartsTheUnits) {
  PreloadSyncUnit(1024);
  DLLSetSyncParameters(VEX_SYNC_FOLLOW_CLOCK, 44100, 120, TIMECODE_30, -1, 0);
  // The data bytes 0x10 and 0x02 hold seven bits each, low part first: 2 * 128 + 16 = position
  // 272. The message is posted whole in lParam.
  master.Send(0x000210F2);  // song position
  master.Send(0xFA);
  for (int i = 0; i < 3; ++i) master.Send(0xF8);
  master.Send(0xFC);
  ASSERT_TRUE(window.PumpUntil([&] { return !window.Of(VEX_MSG_SYNC, 0xFC).empty(); }, 2000));
  EXPECT_EQ(window.Of(VEX_MSG_SYNC, 0xF2).at(0).lParam, 0x000210F2);
  EXPECT_EQ(window.Of(VEX_MSG_SYNC, 0xFA).size(), 1u);
  EXPECT_EQ(window.Of(VEX_MSG_SYNC, 0xF8).size(), 3u);
  // MIDI clock runs at 24 per quarter note, so tempo 120 gives 20.83 ms per clock.
  EXPECT_NEAR(vexio::State().clockPeriod, 60000.0 / (120 * 24), 1e-9);
  EXPECT_EQ(gPlay[0].pu_State, static_cast<DWORD>(UNIT_STATE_WAITING));  // Start cleared the start clock

  master.Send(0xFA);
  // The Start must be handled before the next call sets the start clock: Start clears that value,
  // and a late one would wipe the 4.
  ASSERT_TRUE(window.PumpUntil([&] { return window.Of(VEX_MSG_SYNC, 0xFA).size() == 2; }, 2000));
  DLLSetSyncParameters(VEX_SYNC_FOLLOW_CLOCK, 44100, 120, TIMECODE_30, 4, 0);
  for (int i = 0; i < 3; ++i) master.Send(0xF8);
  ASSERT_TRUE(window.PumpUntil([&] { return window.Of(VEX_MSG_SYNC, 0xF8).size() == 6; }, 2000));
  // Three clocks are one short of the start clock, so the unit must still wait.
  EXPECT_EQ(gPlay[0].pu_State, static_cast<DWORD>(UNIT_STATE_WAITING));
  master.Send(0xF8);  // the fourth clock
  ASSERT_TRUE(window.PumpUntil([&] { return gPlay[0].pu_State == UNIT_STATE_RUNNING; }, 2000));
  // The count begins again at 0 when the start clock fires.
  EXPECT_EQ(vexio::State().clockCount, 0);
  EXPECT_TRUE(vexio::Has(VEX_SYNC_RUNNING));
}

}  // namespace
