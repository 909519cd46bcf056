// The engine on its own timer in real time, playing to the MIDI loopback:
// what arrives at the loopback's input keeps the song's timing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Time.h"
#include "host/mm/Midi.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/TaskQueue.h"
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

// A stopped engine has nothing to do: its timer sleeps. A request of the
// user interface wakes it at once, and the request is carried out.
TEST_F(RealTimeTest, TheTimerOfAStoppedEngineSleepsUntilThereIsWork) {
  // What start-up left to do is done first.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const uint32_t before = EnginePassCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(EnginePassCount() - before, 1u) << "passes of a stopped engine with nothing to do";
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gReceived.clear();
  }
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(kestrom::PostTaskMessage(7, 0x80, 60, 0), 0);
  EXPECT_EQ(kestrom::WaitEngineIdle(), 0);
  // The note-off of the request arrives on the loopback within a deadline.
  bool arrived = false;
  for (int i = 0; i < 1000 && !arrived; ++i) {
    {
      std::lock_guard<std::mutex> lock(gMutex);
      for (const Received& r : gReceived) arrived = arrived || (r.message & 0xFFFF) == 0x3C80;
    }
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(arrived);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_LT(ms, 100.0) << "the request waited for the engine";
  EXPECT_GE(EnginePassCount() - before, 1u);
}

// A kick (MIDI input, the user interface) runs its pass at once: well
// within a millisecond, also when the timer had armed a later pass. The
// median of many kicks, so that a busy machine does not decide it; and on a
// machine so busy that any thread waits that long to run, no longer than a
// plain thread woken the same way in the same rounds takes to run.
TEST_F(RealTimeTest, AKickRunsItsPassWithinAFractionOfAMillisecond) {
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  // The peer: a plain thread that, woken, sleeps to the kick's tenth of a
  // millisecond and counts its pass, as the engine's timer does.
  std::mutex peerMutex;
  std::condition_variable peerWake;
  bool peerKicked = false, peerEnd = false;
  std::chrono::steady_clock::time_point peerDue{};
  std::atomic<uint32_t> peerRuns{0};
  std::thread peer([&] {
    std::unique_lock<std::mutex> lock(peerMutex);
    for (;;) {
      peerWake.wait(lock, [&] { return peerKicked || peerEnd; });
      if (peerEnd) return;
      peerKicked = false;
      const auto due = peerDue;
      lock.unlock();
      std::this_thread::sleep_until(due);
      peerRuns.fetch_add(1);
      lock.lock();
    }
  });
  auto waitFor = [](auto ran, std::chrono::steady_clock::time_point from) {
    double ms = 0;
    while (!ran() && ms < 100.0) {
      std::this_thread::yield();
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    }
    return ms;
  };
  std::vector<double> waits, peerWaits;
  for (int i = 0; i < 60; ++i) {
    const uint32_t before = EnginePassCount();
    const auto kicked = std::chrono::steady_clock::now();
    KickEngine();
    waits.push_back(waitFor([&] { return EnginePassCount() != before; }, kicked));
    ASSERT_NE(EnginePassCount(), before) << "kick " << i << " ran no pass in 100 ms";
    const uint32_t peerBefore = peerRuns.load();
    const auto woken = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::mutex> lock(peerMutex);
      peerKicked = true;
      peerDue = woken + std::chrono::microseconds(100);
    }
    peerWake.notify_one();
    peerWaits.push_back(waitFor([&] { return peerRuns.load() != peerBefore; }, woken));
    // The kick's pass has ended before the next one is asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  {
    std::lock_guard<std::mutex> lock(peerMutex);
    peerEnd = true;
  }
  peerWake.notify_one();
  peer.join();
  std::sort(waits.begin(), waits.end());
  std::sort(peerWaits.begin(), peerWaits.end());
  const double median = waits[waits.size() / 2], peerMedian = peerWaits[peerWaits.size() / 2];
  EXPECT_LT(median, std::max(0.6, 2.0 * peerMedian))
      << "median wait of a kick for its pass in ms (a plain thread's wake-up: " << peerMedian << " ms)";
}

std::mutex gSendMutex;
std::vector<std::pair<int64_t, DWORD>> gSends;
void NoteSend(DWORD message) {
  std::lock_guard<std::mutex> lock(gSendMutex);
  gSends.emplace_back(host::MonotonicNanoseconds(), message);
}

// Events due between whole milliseconds go out at their times, not at the
// millisecond after: at 125 BPM a tick is 0.5 ms, and eight tracks play a
// controller every three ticks, each a tick after the one before. Their
// lateness at the port (against the start byte) is well below a
// millisecond; a machine busy with other work gets three runs.
TEST_F(RealTimeTest, EventsGoOutAtTheirTimesToAFractionOfAMillisecond) {
  constexpr int kTracks = 8, kEvents = 200, kStep = 3;
  std::string fault;
  for (int run = 0; run < 3; ++run) {
    if (run > 0) {
      TearDown();
      SetUp();
    }
    Song()[EngineSongField::ClockOutPort] = 1;
    SetSongWord(Song(), EngineSongField::Tempo, 1250000);
    for (int k = 0; k < kTracks; ++k) {
      uint8_t* o = EnvObjectOf(NewEnvObject(0, -1, 64 + 4 * k, 0));
      ASSERT_NE(o, nullptr);
      o[EnvBody::Port] = 1;
      o[EnvBody::Channel] = static_cast<uint8_t>(k);
      const int32_t seq = NewSequence();
      uint8_t* launch = AddLaunch(kRootFolder, Get32(Song() + SongField::FolderOrigin), k + 1, seq);
      ASSERT_NE(launch, nullptr);
      Put16(launch + 16, static_cast<uint16_t>(64 + 4 * k));
      for (int i = 0; i < kEvents; ++i)
        ASSERT_NE(AddEvent(seq, kBar1 + (i * kStep * kTracks + k) * 256, 0xB0, static_cast<uint8_t>(i & 0x7F),
                           static_cast<uint8_t>(i >> 7 & 0x7F)),
                  nullptr);
    }
    uint8_t* tempo = FirstHead(ObjectEvents(SeqTableEntry(kTempoTable, 0)));
    if (tempo) Put32(tempo + 12, 1250000u | 0x80000000u);
    {
      std::lock_guard<std::mutex> lock(gSendMutex);
      gSends.clear();
      gSends.reserve(4096);
    }
    SendProbe() = NoteSend;
    {
      EngineGuard guard;
      SetEnginePosition(Song(), kBar1);
      SetSongByte(Song(), EngineSongField::PlayFlag, 1);
    }
    KickEngine();
    const double seconds = kEvents * kStep * kTracks * 0.0005;
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 150));
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SendProbe() = nullptr;
    std::lock_guard<std::mutex> lock(gSendMutex);
    int64_t start = -1;
    std::vector<double> late;
    for (const auto& [ns, m] : gSends) {
      if ((m & 0xFF) == 0xFB && start < 0) start = ns;
      if ((m & 0xF0) != 0xB0 || start < 0 || late.size() >= static_cast<size_t>(kTracks * kEvents)) continue;
      const int k = static_cast<int>(m & 15), i = static_cast<int>((m >> 8 & 0x7F) | (m >> 16 & 0x7F) << 7);
      late.push_back((ns - start) / 1e6 - (i * kStep * kTracks + k) * 0.5);
    }
    ASSERT_GE(start, 0);
    fault.clear();
    if (late.size() != static_cast<size_t>(kTracks * kEvents)) {
      fault = std::to_string(late.size()) + " events went out";
      continue;
    }
    std::sort(late.begin(), late.end());
    const double p50 = late[late.size() / 2], p90 = late[late.size() * 9 / 10];
    if (late.front() < -0.1) fault = "an event went out " + std::to_string(-late.front()) + " ms early";
    if (p50 > 0.15 || p90 > 0.4)
      fault = "lateness p50 " + std::to_string(p50) + " ms, p90 " + std::to_string(p90) + " ms";
    if (fault.empty()) break;
  }
  EXPECT_TRUE(fault.empty()) << fault;
}

}  // namespace
}  // namespace kestrom::testing
