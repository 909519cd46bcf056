// The sequencer engine on its own timer, playing to the MIDI loopback:
// 16 tracks with 2000 events per second together for 60 s (125 BPM, one
// controller event every 16 ticks per track, the tracks a tick apart), and
// the lateness of every event at the loopback's input against its due time;
// then 10 s of MIDI clock at 120 BPM and the jitter of its 0xF8 bytes
// against their 20.833 ms period. The times are taken where the engine's
// port sends and at the input's callback (which includes the loopback's
// delivery to its input thread). The reference plays the same kind of song
// on the same machine for as long: built and read with mido and played the
// way mido plays a file (midi_timing_reference.py), each message timed
// against its due time; the ratio is the reference's p99 / ours.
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

#ifndef MIDI_TIMING_REFERENCE_SCRIPT
#define MIDI_TIMING_REFERENCE_SCRIPT "bench/midi_timing_reference.py"
#endif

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
    uint8_t* launch = InsertEventCells(GetSeq(kRootFolder), 4, kBar1 | kStatusLaunch, 0);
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
  CloseMidiPorts();
  midiInReset(in);
  midiInClose(in);

  // The reference's p99 of the events and of the clock.
  auto reference = [](const std::string& arguments) {
    double count = 0, p50 = 0, p99 = -1, max = 0;
    const std::string command = std::string("/usr/bin/python3 '") + MIDI_TIMING_REFERENCE_SCRIPT + "' " + arguments;
    if (FILE* p = popen(command.c_str(), "r")) {
      if (std::fscanf(p, "%lf %lf %lf %lf", &count, &p50, &p99, &max) != 4) p99 = -1;
      pclose(p);
    }
    return p99;
  };
  const double eventsReference =
      reference("events " + std::to_string(kTracks) + " " + std::to_string(kSeconds) + " " + std::to_string(kStep));
  const double clockReference = reference("clock " + std::to_string(kClockSeconds));
  if (eventsReference < 0 || clockReference < 0) {
    std::fprintf(stderr, "bench_engine_timing: the mido reference (python3-mido) did not play\n");
    DisposeHandle(h);
    return 1;
  }
  auto line = [](const char* name, const std::vector<double>& v, const char* what, double ref) {
    const double p99 = Percentile(v, 0.99);
    std::printf("bench %s (%zu %s, p50 %.3f ms, max %.3f ms): ours %.3f ms, reference %.3f ms, ratio %.2f\n", name,
                v.size(), what, Percentile(v, 0.5), Percentile(v, 1.0), p99, ref, p99 > 0 ? ref / p99 : 0.0);
  };
  line("engine_event_lateness_p99_at_send", eventsSent.late, "events", eventsReference);
  line("engine_event_lateness_p99_at_loopback_input", events.late, "events", eventsReference);
  line("engine_clock_jitter_p99_at_send", clockSent.jitter, "clocks at 120 BPM", clockReference);
  line("engine_clock_jitter_p99_at_loopback_input", clock.jitter, "clocks at 120 BPM", clockReference);
  DisposeHandle(h);
  return 0;
}
