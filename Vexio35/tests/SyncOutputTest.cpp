#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Vexio35/DriverState.h"
#include "Vexio35/tests/VexTestSupport.h"

namespace {

// The tables stay known to the library for the rest of the run.
vextest::PlayUnit gPlay[67];
vextest::RecordUnit gRecord[64];

// Clock on loopback port 1, time code on loopback port 2, heard on the
// inputs of the same numbers; the sync unit is a paused null device.
class SyncOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("HOST_AUDIO", "null").Set("HOST_MIDI", "loopback");
    DLLinit();
    DLLSetUnitRecordSizes(sizeof(vextest::PlayUnit), sizeof(vextest::RecordUnit));
    ASSERT_EQ(DLLMidiOutOpen(0, 0, &gPlay[0], &gRecord[0]), 0);
    ASSERT_EQ(DLLMidiOutOpen(1, 1, &gPlay[0], &gRecord[0]), 0);
    ASSERT_TRUE(clockIn.ok() && codeIn.ok());
    unit = &gPlay[0];
    *unit = vextest::PlayUnit{};
    unit->pu_SyncUnit = 1;
    WAVEFORMATEX f = vextest::Pcm(2, 44100, 16);
    ASSERT_EQ(DLLwaveOutOpen(unit, &unit->pu_Handle, 0, &f, nullptr, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(DLLwaveOutPause(unit, unit->pu_Handle), MMSYSERR_NOERROR);
  }
  void TearDown() override {
    DLLTimerStop();
    DLLwaveOutReset(unit, unit->pu_Handle);
    EXPECT_EQ(DLLwaveOutClose(unit, unit->pu_Handle, nullptr), MMSYSERR_NOERROR);
    *unit = vextest::PlayUnit{};
    EXPECT_EQ(DLLMidiOutClose(0, 0), 1);
    EXPECT_EQ(DLLMidiOutClose(0, 1), 1);
    DLLSetSyncParameters(0, 44100, 120, 2, 0, -1);
  }
  // Starts the output time base as the sync unit's restart does.
  void Start() {
    startMs = host::MonotonicMilliseconds();
    ASSERT_EQ(DLLwaveOutRestart(unit, unit->pu_Handle), MMSYSERR_NOERROR);
  }

  vextest::ScopedEnv env;
  vextest::HostWindow window;
  vextest::MidiListener clockIn{0};
  vextest::MidiListener codeIn{1};
  vextest::PlayUnit* unit = nullptr;
  int64_t startMs = 0;
};

TEST_F(SyncOutput, MidiClockRuns24PerQuarterNoteOnPortZero) {
  DLLSetSyncParameters(VEX_SYNC_SEND_CLOCK, 44100, 120.0, TIMECODE_30, 0, 0);
  ASSERT_EQ(DLLTimerStart(0, 4), 1);
  const double period = 60000.0 / (120 * 24);
  // Never early, on every run; typically at most a timer period (4 ms) late
  // and without drift. A loaded machine can hold passes back, so a run with
  // a clock later than 50 ms (or a median over 8 ms) is measured again, at
  // most three runs.
  std::string lateness;
  for (int run = 0; run < 3; ++run) {
    if (run > 0) {
      ASSERT_EQ(DLLwaveOutReset(unit, unit->pu_Handle), MMSYSERR_NOERROR);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ASSERT_EQ(DLLwaveOutPause(unit, unit->pu_Handle), MMSYSERR_NOERROR);
    }
    const size_t before = clockIn.Events(0xF8).size();
    Start();
    EXPECT_TRUE(vexio::Has(VEX_SYNC_RUNNING));
    ASSERT_TRUE(clockIn.WaitFor(0xF8, before + 49, 3000));  // 0 ms and 48 more up to 1 s at 20.833 ms
    std::vector<vextest::MidiEvent> clocks = clockIn.Events(0xF8);
    std::vector<double> late;
    lateness.clear();
    for (size_t i = 0; i < 49; ++i) {
      double at = static_cast<double>(clocks[before + i].ms - startMs);
      EXPECT_GE(at, i * period - 1.0) << "run " << run << ", clock " << i;
      if (at > i * period + 50.0) lateness += "clock " + std::to_string(i) + " at " + std::to_string(at) + " ms; ";
      late.push_back(at - i * period);
    }
    std::nth_element(late.begin(), late.begin() + 24, late.end());
    if (late[24] > 8.0) lateness += "median " + std::to_string(late[24]) + " ms late";
    if (lateness.empty()) break;
  }
  EXPECT_TRUE(lateness.empty()) << lateness;
  EXPECT_TRUE(codeIn.Events().empty());
  // A reset of the sync unit ends the time base: no more clocks.
  ASSERT_EQ(DLLwaveOutReset(unit, unit->pu_Handle), MMSYSERR_NOERROR);
  size_t sent = clockIn.Events(0xF8).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_LE(clockIn.Events(0xF8).size(), sent + 1);
}

TEST_F(SyncOutput, ATimerStallSendsTheMissedClocksInOneBurst) {
  DLLSetSyncParameters(VEX_SYNC_SEND_CLOCK, 44100, 120.0, TIMECODE_30, 0, 0);
  Start();  // no timer: the passes below are the only ones
  ASSERT_TRUE(clockIn.WaitFor(0xF8, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DLLTimerCallback(0, 0, 0, 0, 0);
  // Clocks 20.8, 41.7, 62.5 and 83.3 ms were due (and one more when a loaded
  // machine overslept past 104.2 ms): all of them come now, in one burst.
  ASSERT_TRUE(clockIn.WaitFor(0xF8, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<vextest::MidiEvent> clocks = clockIn.Events(0xF8);
  ASSERT_GE(clocks.size(), 5u);
  EXPECT_LE(clocks.size(), 7u);
  EXPECT_LE(clocks.back().stamp - clocks[1].stamp, 2u);
}

struct Decoded {
  int h, m, s, f, rateBits;
  int64_t ms;  // when its last piece arrived
};

// Decodes runs of quarter frames 0..7 into time codes.
std::vector<Decoded> Decode(const std::vector<vextest::MidiEvent>& qf, std::vector<double>* spacing) {
  std::vector<Decoded> out;
  int nib[8] = {};
  int expect = 0;
  for (size_t i = 0; i < qf.size(); ++i) {
    int data = (qf[i].message >> 8) & 0xFF;
    int piece = data >> 4;
    if (i > 0 && spacing) spacing->push_back(static_cast<double>(qf[i].ms - qf[0].ms) / static_cast<double>(i));
    if (piece != expect) {
      expect = 0;
      continue;
    }
    nib[piece] = data & 0xF;
    expect = (piece + 1) % 8;
    if (piece == 7)
      out.push_back(Decoded{nib[6] | ((nib[7] & 1) << 4), nib[4] | (nib[5] << 4), nib[2] | (nib[3] << 4),
                            nib[0] | (nib[1] << 4), nib[7] & 6, qf[i].ms});
  }
  return out;
}

TEST_F(SyncOutput, TimeCodeAt25FramesPerSecondOnPortOne) {
  const double start = 3723000;  // 01:02:03 frame 0
  DLLSetSyncParameters(VEX_SYNC_SEND_MTC, 44100, 0, TIMECODE_25, start, 0);
  ASSERT_EQ(DLLTimerStart(0, 4), 1);
  Start();
  ASSERT_TRUE(codeIn.WaitFor(0xF1, 8 * 6 + 1, 3000));
  std::vector<vextest::MidiEvent> qf = codeIn.Events(0xF1);
  // A quarter frame every 10 ms: the first after one quarter frame's time
  // (never before it; a loaded machine may hold a pass back).
  EXPECT_GE(static_cast<double>(qf[0].ms - startMs), 9.0);
  EXPECT_LE(static_cast<double>(qf[0].ms - startMs), 40.0);
  EXPECT_NEAR(static_cast<double>(qf[48].ms - qf[0].ms), 480.0, 20.0);
  std::vector<Decoded> codes = Decode(qf, nullptr);
  ASSERT_GE(codes.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(codes[i].h, 1);
    EXPECT_EQ(codes[i].m, 2);
    EXPECT_EQ(codes[i].s, 3);
    EXPECT_EQ(codes[i].f, static_cast<int>(2 * i)) << i;  // two frames per eight pieces
    EXPECT_EQ(codes[i].rateBits, 2);
  }
  EXPECT_TRUE(clockIn.Events().empty());
}

TEST_F(SyncOutput, TimeCodeAt30FramesPerSecondCarriesIntoTheNextSecond) {
  const double start = 10 * 1000 + 26 * 1000.0 / 30;  // 00:00:10 frame 26
  DLLSetSyncParameters(VEX_SYNC_SEND_MTC, 44100, 0, TIMECODE_30, start, 0);
  ASSERT_EQ(DLLTimerStart(0, 4), 1);
  Start();
  ASSERT_TRUE(codeIn.WaitFor(0xF1, 8 * 4, 3000));
  std::vector<vextest::MidiEvent> qf = codeIn.Events(0xF1);
  EXPECT_NEAR(static_cast<double>(qf[24].ms - qf[0].ms), 24 * 250.0 / 30, 20.0);
  std::vector<Decoded> codes = Decode(qf, nullptr);
  ASSERT_GE(codes.size(), 4u);
  const int expected[][2] = {{10, 26}, {10, 28}, {11, 0}, {11, 2}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(codes[i].s, expected[i][0]) << i;
    EXPECT_EQ(codes[i].f, expected[i][1]) << i;
    EXPECT_EQ(codes[i].rateBits, 6);
  }
}

TEST_F(SyncOutput, PortsAndInputsOutOfRange) {
  vextest::PlayUnit other[2];
  EXPECT_EQ(DLLMidiOutOpen(0, 2, &other[0], nullptr), -1);
  EXPECT_EQ(vexio::State().playTable, &gPlay[0]);  // the port was tested first
  EXPECT_EQ(DLLMidiOutClose(0, 2), -1);
  DWORD msg = 0xF8;
  EXPECT_EQ(DLLMidiOutSend(&msg, 5), -1);
  EXPECT_EQ(DLLMidiOutSend(&msg, 0), 1);
  ASSERT_TRUE(clockIn.WaitFor(0xF8, 1));
  UINT count = vexio::State().inputCount;
  EXPECT_EQ(DLLMidiInOpen(count, window.hwnd, 1, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(DLLMidiInClose(count, 1, nullptr), -1);
  EXPECT_EQ(DLLMidiInStart(count, 0, 1), -1);
  EXPECT_EQ(DLLMidiInStop(count, 1), -1);
  BYTE peaks[8];
  EXPECT_EQ(DLLMidiInGetPeakValues(nullptr, 8), -1);
  EXPECT_EQ(DLLMidiInGetPeakValues(peaks, 0), -1);
  EXPECT_EQ(DLLMidiInGetPeakValues(peaks, 8), 0);
}

TEST_F(SyncOutput, AnInputClosesWithItsLastUser) {
  const UINT device = 3;
  ASSERT_EQ(DLLMidiInOpen(device, window.hwnd, 0x1, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(DLLMidiInOpen(device, window.hwnd, 0x2, nullptr, nullptr, nullptr), 0);
  HMIDIIN handle = vexio::State().inputs[device].handle;
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(vexio::State().inputs[device].users, 2);
  EXPECT_EQ(DLLMidiInStart(device, 1, 0x2), 0);  // arming use 0x2 needs use 0x1 too: refused
  EXPECT_FALSE(vexio::State().inputs[device].bits & vexio::IN_STARTED);
  EXPECT_EQ(DLLMidiInStart(device, 0, 0x1), 0);
  EXPECT_TRUE(vexio::State().inputs[device].bits & vexio::IN_RUN_SYNC);
  EXPECT_EQ(DLLMidiInStop(device, 0x1), 0);
  EXPECT_TRUE(vexio::State().inputs[device].bits & vexio::IN_STOPPED);
  // Use 0x2 still holds the device: the close leaves it open.
  EXPECT_EQ(DLLMidiInClose(device, 0x1, nullptr), 0);
  EXPECT_EQ(vexio::State().inputs[device].handle, handle);
  EXPECT_EQ(DLLMidiInClose(device, 0x2, nullptr), MMSYSERR_NOERROR);
  EXPECT_EQ(vexio::State().inputs[device].handle, nullptr);
  HMIDIIN again = nullptr;  // the port is free again
  ASSERT_EQ(midiInOpen(&again, device, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  midiInClose(again);
}

}  // namespace
