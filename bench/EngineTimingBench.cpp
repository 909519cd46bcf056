// The sequencer engine on its own timer, playing to the MIDI loopback:
// 16 tracks with 2000 events per second together for 60 s (125 BPM, one
// controller event every 16 ticks per track, the tracks a tick apart), and
// the lateness of every event at the loopback's input against its due time;
// then 10 s of MIDI clock at 120 BPM and the jitter of its 0xF8 bytes
// against their 20.833 ms period. The times are taken where the engine's
// port sends and at the input's callback (which includes the loopback's
// delivery to its input thread). The reference is a plain loop on a thread
// of its own that sleeps to each due time (an absolute clock_nanosleep) and
// sends the same events, then the same clock, through the same port to the
// same loopback, timed at the same two places, in the same run; the ratio is
// the reference's p99 / ours.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Time.h"
#include "host/mm/Midi.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kTracks = 16;
constexpr int kSeconds = 60;
constexpr int kStep = 16;                                   // ticks between a track's events
constexpr int kEvents = kSeconds * 1000000 / (kStep * 500);  // per track, 500 µs per tick at 125 BPM
constexpr int kClockSeconds = 10;

struct Arrival {
  int64_t ns;
  uint32_t message;
};
constexpr size_t kMaxArrivals = kTracks * kEvents + 4 * kClockSeconds * 60 + 1000;
std::vector<Arrival> gArrivals;
std::atomic<size_t> gCount{0};

void CALLBACK Input(HMIDIIN, UINT message, DWORD_PTR, DWORD_PTR data, DWORD_PTR) {
  if (message != MIM_DATA) return;
  const size_t i = gCount.fetch_add(1);
  if (i < gArrivals.size()) gArrivals[i] = {host::MonotonicNanoseconds(), static_cast<uint32_t>(data)};
}

// The same at the moment the engine's port sent the message.
std::vector<Arrival> gSends;
std::atomic<size_t> gSendCount{0};
void Sent(DWORD message) {
  const size_t i = gSendCount.fetch_add(1);
  if (i < gSends.size()) gSends[i] = {host::MonotonicNanoseconds(), static_cast<uint32_t>(message)};
}

struct Timing {
  std::vector<double> late, jitter;
};

// Lateness of the controller events against their due times from the start
// byte, and the deviation of the clock intervals from 20.833 ms.
Timing Measure(const std::vector<Arrival>& a, size_t end, bool clocks) {
  Timing t;
  int64_t start = -1, last = -1;
  for (size_t i = 0; i < end; ++i) {
    const uint32_t m = a[i].message;
    if (clocks) {
      if ((m & 0xFF) != 0xF8) continue;
      if (last >= 0) t.jitter.push_back(std::fabs(static_cast<double>(a[i].ns - last) / 1e6 - 20.8333));
      last = a[i].ns;
      continue;
    }
    if ((m & 0xFF) == 0xFB && start < 0) start = a[i].ns;
    // The controller resets that follow the stop are not the song's.
    if ((m & 0xF0) != 0xB0 || start < 0 || t.late.size() >= static_cast<size_t>(kTracks) * kEvents) continue;
    const int k = static_cast<int>(m & 15);
    const int index = static_cast<int>((m >> 8 & 0x7F) | (m >> 16 & 0x7F) << 7);
    // Indices repeat every 16384 events: the arrival picks the nearest.
    const int64_t elapsed = a[i].ns - start;
    int64_t best = INT64_MAX;
    for (int64_t wrap = 0; wrap * 16384 < kEvents; ++wrap) {
      const int64_t due = (static_cast<int64_t>(index + wrap * 16384) * kStep + k) * 500000;
      if (std::llabs(elapsed - due) < std::llabs(best)) best = elapsed - due;
    }
    t.late.push_back(static_cast<double>(best) / 1e6);
  }
  return t;
}

bool BuildSong() {
  for (int k = 0; k < kTracks; ++k) {
    const int32_t instrument = 64 + 4 * k;
    uint8_t* o = EnvObjectOf(NewEnvObject(0, -1, instrument, 0));
    if (!o) return false;
    o[EnvBody::Channel] = static_cast<uint8_t>(k);
    o[EnvBody::Port] = 1;
    StructLock();
    uint8_t* entry = NewSeqSlot();
    if (!entry) return false;
    const int32_t seq = static_cast<int32_t>(entry - TableStart(CurrentSong(), kSeqTable));
    uint8_t* list = ObjectEvents(EntryObject(CurrentSong(), entry));
    if (ins(list, kEvents * kCellSize) != 0) return false;
    for (int i = 0; i < kEvents; ++i) {
      uint8_t* e = list + i * kCellSize;
      Put32(e, static_cast<uint32_t>(kBar1 + (i * kStep + k) * 256) | 0xB0);
      e[5] = static_cast<uint8_t>(i & 0x7F);
      e[4] = static_cast<uint8_t>(i >> 7 & 0x7F);
    }
    uint8_t* launch = InsertEventCells(GetSeq(kRootFolder), 4, static_cast<uint32_t>(Get32(CurrentSong() + SongField::FolderOrigin)) | kStatusLaunch, 0);
    if (!launch) return false;
    InitLaunchEvent(launch, k + 1, seq, instrument);
    StructUnlock();
  }
  return true;
}

void PlayFor(uint8_t* song, int seconds) {
  {
    EngineGuard guard;
    SetEnginePosition(song, kBar1);
    SetSongByte(song, EngineSongField::PlayFlag, 1);
  }
  KickEngine();
  std::this_thread::sleep_for(std::chrono::seconds(seconds) + std::chrono::milliseconds(100));
  SetSongByte(song, EngineSongField::PlayFlag, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The plain loop: the start byte, then each message at its due time from
// it, each sent through port 1 once an absolute sleep to its time ends.
void PlainPlay(bool clocks) {
  std::thread player([clocks] {
    timespec t0{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    auto sleepTo = [&](int64_t ns) {
      timespec at = t0;
      const int64_t total = at.tv_nsec + ns;
      at.tv_sec += static_cast<time_t>(total / 1000000000);
      at.tv_nsec = static_cast<long>(total % 1000000000);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
      }
    };
    if (clocks) {
      for (int64_t n = 0; n * 62500000 / 3 < static_cast<int64_t>(kClockSeconds) * 1000000000; ++n) {
        sleepTo(n * 62500000 / 3);  // 20.8333 ms apart
        PortOutputBytes(1, 0xF8, 0, 0);
      }
      return;
    }
    PortOutputBytes(1, 0xFB, 0, 0);
    for (int64_t tick = 0; tick < static_cast<int64_t>(kEvents) * kStep; ++tick) {
      const int k = static_cast<int>(tick % kStep), i = static_cast<int>(tick / kStep);
      if (k >= kTracks) continue;
      sleepTo(tick * 500000);
      PortOutputBytes(1, static_cast<uint8_t>(0xB0 | k), static_cast<uint8_t>(i & 0x7F),
                      static_cast<uint8_t>(i >> 7 & 0x7F));
    }
  });
  player.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main() {
  setenv("HOST_MIDI", "loopback", 1);
  const int32_t size = kTracks * kEvents * kCellSize + (4 << 20);
  Handle h = NewHandleClear(size);
  if (!h) return 1;
  AttachSongBlock(reinterpret_cast<uint8_t*>(h->data), static_cast<uint32_t>(size));
  NewEmptySong();
  uint8_t* song = CurrentSong();
  if (!BuildSong()) {
    std::fprintf(stderr, "bench_engine_timing: the song could not be built\n");
    return 1;
  }
  SetEngineSong(song);
  gArrivals.resize(kMaxArrivals);
  gSends.resize(kMaxArrivals);
  SendProbe() = Sent;
  HMIDIIN in = nullptr;
  if (midiInOpen(&in, 0, reinterpret_cast<DWORD_PTR>(Input), 0, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) return 1;
  midiInStart(in);
  InitMidiPorts(true);

  // Events at 125 BPM; the start byte marks the clock's start.
  song[EngineSongField::ClockOutPort] = 1;
  song[EngineSongField::SyncFlags] |= 1;
  SetSongWord(song, EngineSongField::Tempo, 1250000);
  uint8_t* tempo = FirstHead(ObjectEvents(SeqTableEntry(kTempoTable, 0)));
  if (tempo) Put32(tempo + 12, 1250000u | 0x80000000u);
  song[EngineSongField::SyncFlags] &= static_cast<uint8_t>(~1);  // 0xFB marks the start
  PlayFor(song, kSeconds);
  const Timing events = Measure(gArrivals, std::min(gCount.load(), gArrivals.size()), false);
  const Timing eventsSent = Measure(gSends, std::min(gSendCount.load(), gSends.size()), false);

  // MIDI clock at 120 BPM.
  gCount.store(0);
  gSendCount.store(0);
  SetSongWord(song, EngineSongField::Tempo, 1200000);
  if (tempo) Put32(tempo + 12, 1200000u | 0x80000000u);
  {
    EngineGuard guard;
    SetSongBusy(song, 0);
  }
  PlayFor(song, kClockSeconds);
  const Timing clock = Measure(gArrivals, std::min(gCount.load(), gArrivals.size()), true);
  const Timing clockSent = Measure(gSends, std::min(gSendCount.load(), gSends.size()), true);
  // The plain loop through the same port and loopback.
  gCount.store(0);
  gSendCount.store(0);
  PlainPlay(false);
  const Timing plainEvents = Measure(gArrivals, std::min(gCount.load(), gArrivals.size()), false);
  const Timing plainEventsSent = Measure(gSends, std::min(gSendCount.load(), gSends.size()), false);
  gCount.store(0);
  gSendCount.store(0);
  PlainPlay(true);
  const Timing plainClock = Measure(gArrivals, std::min(gCount.load(), gArrivals.size()), true);
  const Timing plainClockSent = Measure(gSends, std::min(gSendCount.load(), gSends.size()), true);
  CloseMidiPorts();
  midiInReset(in);
  midiInClose(in);
  if (plainEvents.late.size() != static_cast<size_t>(kTracks) * kEvents || plainClock.jitter.empty()) {
    std::fprintf(stderr, "bench_engine_timing: the plain loop's events did not all arrive (%zu of %d)\n",
                 plainEvents.late.size(), kTracks * kEvents);
    DisposeHandle(h);
    return 1;
  }
  auto line = [](const char* name, const std::vector<double>& v, const char* what, const std::vector<double>& plain) {
    const double p99 = Percentile(v, 0.99), ref = Percentile(plain, 0.99);
    std::printf("bench %s (%zu %s, p50 %.3f ms, max %.3f ms): ours %.3f ms, reference %.3f ms, ratio %.2f\n", name,
                v.size(), what, Percentile(v, 0.5), Percentile(v, 1.0), p99, ref, p99 > 0 ? ref / p99 : 0.0);
  };
  line("engine_event_lateness_p99_at_send", eventsSent.late, "events", plainEventsSent.late);
  line("engine_event_lateness_p99_at_loopback_input", events.late, "events", plainEvents.late);
  line("engine_clock_jitter_p99_at_send", clockSent.jitter, "clocks at 120 BPM", plainClockSent.jitter);
  line("engine_clock_jitter_p99_at_loopback_input", clock.jitter, "clocks at 120 BPM", plainClock.jitter);
  std::fflush(stdout);
  std::fprintf(stderr, "(the plain loop: event p50 %.3f ms, max %.3f ms at the input; clock max %.3f ms)\n",
               Percentile(plainEvents.late, 0.5), Percentile(plainEvents.late, 1.0), Percentile(plainClock.jitter, 1.0));
  DisposeHandle(h);
  return 0;
}
