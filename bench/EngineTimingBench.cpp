// The sequencer engine on its own timer, playing to the MIDI loopback:
// 16 tracks with 2000 events per second together for 60 s (125 BPM, one
// controller event every 16 ticks per track, the tracks a tick apart), and
// the lateness of every event against its due time; then 10 s of MIDI clock
// at 120 BPM and the jitter of its 0xF8 bytes against their 20.833 ms
// period. The times are taken where the engine's port sends ("out") and at
// the loopback input's callback ("in", which includes the loopback's
// delivery to its input thread). The reference, in the same run, is a plain
// loop on a thread of the engine timer's priority that sleeps to each due
// time (an absolute deadline on the monotonic clock) and sends the same
// messages to the same loopback port, timed the same way; the ratio is the
// reference's p99 / ours.
#include <sys/prctl.h>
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

#include "host/kernel/Threads.h"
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
// The time the start byte was sent, or -1.
int64_t StartSent(const std::vector<Arrival>& sends, size_t end) {
  for (size_t i = 0; i < end; ++i)
    if ((sends[i].message & 0xFF) == 0xFB) return sends[i].ns;
  return -1;
}

// The events' due times count from the moment the start byte was sent (for
// the arrivals too, so that the start byte's own delivery does not shift
// them).
Timing Measure(const std::vector<Arrival>& a, size_t end, bool clocks, int64_t start) {
  Timing t;
  int64_t last = -1;
  for (size_t i = 0; i < end; ++i) {
    const uint32_t m = a[i].message;
    if (clocks) {
      if ((m & 0xFF) != 0xF8) continue;
      if (last >= 0) t.jitter.push_back(std::fabs(static_cast<double>(a[i].ns - last) / 1e6 - 20.8333));
      last = a[i].ns;
      continue;
    }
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

// The reference: sends the events of the song (or, with `clocks`, 0xF8
// every 20.833 ms for kClockSeconds) at their due times from a start byte,
// sleeping to each; the send times go where the engine's probe puts them.
void PlainLoop(HMIDIOUT out, bool clocks) {
  std::thread player([&] {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const int64_t start = host::MonotonicNanoseconds() + 20000000;
    auto sendAt = [&](int64_t dueNs, DWORD message) {
      const int64_t at = start + dueNs;
      struct timespec ts = {static_cast<time_t>(at / 1000000000), static_cast<long>(at % 1000000000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
      }
      Sent(message);
      midiOutShortMsg(out, message);
    };
    sendAt(0, 0xFB);
    if (clocks) {
      for (int i = 1; i <= kClockSeconds * 48; ++i) sendAt(static_cast<int64_t>(i * 1e9 / 48.0), 0xF8);
      return;
    }
    for (int i = 0; i < kEvents; ++i)
      for (int k = 0; k < kTracks; ++k)
        sendAt(static_cast<int64_t>(i * kStep + k) * 500000,
               static_cast<DWORD>(0xB0 | k) | static_cast<DWORD>(i & 0x7F) << 8 | static_cast<DWORD>(i >> 7 & 0x7F) << 16);
  });
  player.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
  const size_t sends = std::min(gSendCount.load(), gSends.size());
  const Timing events = Measure(gArrivals, std::min(gCount.load(), gArrivals.size()), false, StartSent(gSends, sends));
  const Timing eventsSent = Measure(gSends, sends, false, StartSent(gSends, sends));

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
  const Timing clock = Measure(gArrivals, std::min(gCount.load(), gArrivals.size()), true, 0);
  const Timing clockSent = Measure(gSends, std::min(gSendCount.load(), gSends.size()), true, 0);
  CloseMidiPorts();

  // The plain loop on the same port, measured the same way.
  HMIDIOUT out = nullptr;
  if (midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "bench_engine_timing: the loopback output did not open\n");
    DisposeHandle(h);
    return 1;
  }
  auto plain = [&](bool clocks, Timing* at, Timing* sent) {
    gCount.store(0);
    gSendCount.store(0);
    PlainLoop(out, clocks);
    const size_t n = std::min(gSendCount.load(), gSends.size());
    *at = Measure(gArrivals, std::min(gCount.load(), gArrivals.size()), clocks, StartSent(gSends, n));
    *sent = Measure(gSends, n, clocks, StartSent(gSends, n));
  };
  Timing plainEvents, plainEventsSent, plainClock, plainClockSent;
  plain(false, &plainEvents, &plainEventsSent);
  plain(true, &plainClock, &plainClockSent);
  midiOutClose(out);
  midiInReset(in);
  midiInClose(in);

  auto line = [](const char* name, const std::vector<double>& v, const char* what, const std::vector<double>& ref) {
    const double p99 = Percentile(v, 0.99), refP99 = Percentile(ref, 0.99);
    std::printf(
        "bench %s (%zu %s, p50 %.3f ms, max %.3f ms; reference p50 %.3f ms, max %.3f ms): ours %.3f ms, reference "
        "%.3f ms, ratio %.2f\n",
        name, v.size(), what, Percentile(v, 0.5), Percentile(v, 1.0), Percentile(ref, 0.5), Percentile(ref, 1.0), p99,
        refP99, p99 > 0 ? refP99 / p99 : 0.0);
  };
  line("engine_event_lateness_p99_at_send", eventsSent.late, "events", plainEventsSent.late);
  line("engine_event_lateness_p99_at_loopback_input", events.late, "events", plainEvents.late);
  line("engine_clock_jitter_p99_at_send", clockSent.jitter, "clocks at 120 BPM", plainClockSent.jitter);
  line("engine_clock_jitter_p99_at_loopback_input", clock.jitter, "clocks at 120 BPM", plainClock.jitter);
  DisposeHandle(h);
  return 0;
}
