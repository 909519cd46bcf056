// The engine on its own timer in real time, playing to the MIDI loopback:
// what arrives at the loopback's input keeps the song's timing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/mm/Midi.h"
#include "kestrom/engine/tests/EngineFixture.h"
#include "kestrom/song/Tempo.h"

namespace kestrom::testing {
namespace {

struct Received {
  DWORD message, time;
};
std::mutex gMutex;
std::vector<Received> gReceived;

void CALLBACK InputCallback(HMIDIIN, UINT message, DWORD_PTR, DWORD_PTR data, DWORD_PTR time) {
  if (message != MIM_DATA) return;
  std::lock_guard<std::mutex> lock(gMutex);
  gReceived.push_back({static_cast<DWORD>(data), static_cast<DWORD>(time)});
}

class RealTimeTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    setenv("HOST_MIDI", "loopback", 1);
    SetEngineClockReader(nullptr);
    SetEngineSong(Song());
    EngineClock() = EngineClockState{};
    ConfigureEngineClock();
    ASSERT_EQ(midiInOpen(&in_, 0, reinterpret_cast<DWORD_PTR>(InputCallback), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(in_), MMSYSERR_NOERROR);
    InitMidiPorts(true);
    ASSERT_TRUE(EngineTimerRunning());
  }
  void TearDown() override {
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CloseMidiPorts();
    ReleasePlayTracks(false);
    midiInReset(in_);
    midiInClose(in_);
    SongTest::TearDown();
  }
  HMIDIIN in_ = nullptr;
};

// The first whole millisecond at which the clock reaches a position, with
// one tempo change.
int64_t DueMs(int32_t position, int32_t change, int32_t tempo1, int32_t tempo2) {
  const int64_t ticks = (position - kBar1) / 256;
  auto ceilUs = [](int64_t t, int32_t tempo) { return (t * 625000000 + tempo - 1) / tempo; };
  int64_t us;
  if (position <= change) {
    us = ceilUs(ticks, tempo1);
  } else {
    const int64_t changeTicks = (change - kBar1) / 256;
    us = changeTicks * 625000000 / tempo1 + ceilUs(ticks - changeTicks, tempo2);
  }
  return (us + 999) / 1000;
}

TEST_F(RealTimeTest, SixteenTracksArriveOnTheLoopbackAtTheirTimes) {
  // No note is early and none is late by more than a wake-up; the typical
  // one is within a few milliseconds. The times are taken against the
  // continue byte, which the timer thread sends on the first pass: when
  // other work stalls that pass, the byte is stamped late and the timer's
  // catch-up makes the notes after it look early, or a later stall makes
  // them late. So the song is played again on a fresh engine (at most three
  // runs) before the timing is blamed; a fault of the engine shows on every
  // run.
  std::string fault;
  for (int run = 0; run < 3; ++run) {
    if (run > 0) {
      TearDown();
      SetUp();
    }
    gReceived.clear();
    constexpr int32_t kTick = 256;
    Song()[EngineSongField::ClockOutPort] = 1;
    const int32_t change = kBar1 + 960 * kTick;  // beat 2: 120 -> 90 BPM
    ASSERT_NE(InsertTempoChange(0, change, 0, 900000, 2, false), nullptr);
    struct Note {
      int32_t position;
      int channel, key;
    };
    std::vector<Note> notes;
    for (int k = 0; k < 16; ++k) {
      uint8_t* o = EnvObjectOf(NewEnvObject(0, -1, 64 + 4 * k, 0));
      ASSERT_NE(o, nullptr);
      o[EnvBody::Port] = 1;
      o[EnvBody::Channel] = static_cast<uint8_t>(k);
      const int32_t seq = NewSequence();
      // At the folder origin: the sequence's bar 1 plays at bar 1.
      uint8_t* launch = AddLaunch(kRootFolder, Get32(Song() + SongField::FolderOrigin), k + 1, seq);
      ASSERT_NE(launch, nullptr);
      Put16(launch + 16, static_cast<uint16_t>(64 + 4 * k));
      for (int i = 0; i < 2; ++i) {
        const int32_t position = kBar1 + (k * 48 + i * 1500) * kTick;
        AddNote(seq, position, static_cast<uint8_t>(40 + k), 100, 24 * kTick);
        notes.push_back({position, k, 40 + k});
      }
    }
    {
      EngineGuard guard;
      SetEnginePosition(Song(), kBar1);
      SetSongByte(Song(), EngineSongField::PlayFlag, 1);
    }
    KickEngine();
    std::this_thread::sleep_for(std::chrono::milliseconds(1900));
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    std::lock_guard<std::mutex> lock(gMutex);
    DWORD start = 0;
    bool started = false;
    for (const Received& r : gReceived)
      if ((r.message & 0xFF) == 0xFB) {
        start = r.time;
        started = true;
        break;
      }
    ASSERT_TRUE(started);
    std::vector<double> errors;
    fault.clear();
    for (const Note& n : notes) {
      const uint32_t message = static_cast<uint32_t>(0x90 | n.channel) | static_cast<uint32_t>(n.key) << 8 | 100u << 16;
      const Received* found = nullptr;
      for (const Received& r : gReceived)
        if (r.message == message && !found) found = &r;
      ASSERT_NE(found, nullptr) << n.channel << " " << n.key;
      // Each key plays twice: the second arrival belongs to the second note.
      const Received* use = found;
      if (n.position > kBar1 + 1000 * kTick)
        for (const Received& r : gReceived)
          if (r.message == message && &r != found) use = &r;
      const double error = static_cast<double>(use->time - start) -
                           static_cast<double>(DueMs(n.position, change, 1200000, 900000));
      if (error < -2.0 && fault.empty())
        fault = "channel " + std::to_string(n.channel) + " at " + std::to_string(n.position) + " early by " +
               std::to_string(-error) + " ms";
      if (error > 15.0 && fault.empty())
        fault = "channel " + std::to_string(n.channel) + " at " + std::to_string(n.position) + " late by " +
               std::to_string(error) + " ms";
      errors.push_back(std::abs(error));
    }
    std::sort(errors.begin(), errors.end());
    const double median = errors[errors.size() / 2];
    if (median > 3.0 && fault.empty()) fault = "median error " + std::to_string(median) + " ms";
    if (fault.empty()) break;
  }
  EXPECT_TRUE(fault.empty()) << fault;
}

}  // namespace
}  // namespace kestrom::testing
