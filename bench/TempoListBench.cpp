// Times the tempo list's processing (sort by position, then one pass that
// recomputes every event's time) of 10 000 recorded tempo events in
// shuffled order, against a plain sort of the same 18-byte events by
// position followed by the same pass, in the same run.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "kestrom/editors/TempoList.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEvents = 10000;
constexpr int kEventBytes = 3 * kCellSize;

inline void Clobber(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// The events as recorded: a tempo every 48 ticks from bar 1, in a shuffled
// order, with no times yet.
std::vector<uint8_t> RecordedEvents() {
  std::vector<int> order(kEvents);
  for (int i = 0; i < kEvents; ++i) order[static_cast<size_t>(i)] = i;
  std::mt19937 random(65);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<uint8_t> bytes(static_cast<size_t>(kEvents) * kEventBytes);
  for (int i = 0; i < kEvents; ++i) {
    const int n = order[static_cast<size_t>(i)];
    MakeTempoEvent(bytes.data() + static_cast<size_t>(i) * kEventBytes, kBar1 + n * 48 * 256, 0,
                   500000 + (n % 128) * 10000, kTempoMode);
  }
  return bytes;
}

// The reference: the same records sorted by position with std::stable_sort,
// then each time from the one before it.
int64_t PlainSortAndPass(const std::vector<uint8_t>& recorded, int64_t k) {
  std::vector<std::array<uint8_t, kEventBytes>> events(kEvents);
  std::memcpy(events.data(), recorded.data(), recorded.size());
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    return (GetU32(a.data()) & 0x7FFFFF00u) < (GetU32(b.data()) & 0x7FFFFF00u);
  });
  int64_t time = 0;
  for (size_t i = 1; i < events.size(); ++i) {
    const int64_t ticks = static_cast<int64_t>((GetU32(events[i].data()) & 0x7FFFFF00u) -
                                               (GetU32(events[i - 1].data()) & 0x7FFFFF00u)) >> 8;
    const int64_t tempo = GetU32(events[i - 1].data() + 2 * kCellSize) & 0x7FFFFFFF;
    time += (ticks * k + tempo / 2) / tempo;
    Put32(events[i].data() + kCellSize, static_cast<uint32_t>(time) | kContinuationCell);
  }
  Clobber(events.data());
  return time;
}

}  // namespace

int main() {
  const int32_t size = kEvents * kEventBytes + (2 << 20);
  Handle h = NewHandleClear(size);
  if (!h) {
    std::fprintf(stderr, "bench_tempo_list: out of memory\n");
    return 1;
  }
  AttachSongBlock(reinterpret_cast<uint8_t*>(h->data), static_cast<uint32_t>(size));
  NewEmptySong();
  const std::vector<uint8_t> recorded = RecordedEvents();
  // The tempo list holds the recorded events alone.
  StructLock();
  uint8_t* object = SeqObjectForWrite(kTempoTable, 0, 0);
  uint8_t* list = object ? ObjectEvents(object) : nullptr;
  if (!list) {
    std::fprintf(stderr, "bench_tempo_list: no tempo list\n");
    return 1;
  }
  const int32_t old = GetEventListLength(list);
  if (old > 0) ins(list, -old);
  list = ObjectEvents(SeqObjectForWrite(kTempoTable, 0, 0));
  if (ins(list, kEvents * kEventBytes) != 0) {
    std::fprintf(stderr, "bench_tempo_list: the tempo list could not grow\n");
    return 1;
  }
  StructUnlock();
  const int64_t k = TempoTimeConstant(CurrentSong());

  constexpr int kRounds = 10;
  double ours = 0, reference = 0;
  int64_t last = 0, lastReference = 0;
  for (int i = 0; i < kRounds; ++i) {
    uint8_t* events = ObjectEvents(SongTableEntryOrNullOf(CurrentSong(), kTempoTable, 0));
    std::memcpy(events, recorded.data(), recorded.size());
    auto start = Clock::now();
    TempoPendingCode() = 1;
    if (ProcessTempoList() < 0) {
      std::fprintf(stderr, "bench_tempo_list: nothing was processed\n");
      return 1;
    }
    ours += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    events = ObjectEvents(SongTableEntryOrNullOf(CurrentSong(), kTempoTable, 0));
    const uint8_t* lastEvent = events + (kEvents - 1) * kEventBytes;
    last = (GetU32(lastEvent + kCellSize) & 0x7FFFFFFF) - (GetU32(events + kCellSize) & 0x7FFFFFFF);
    start = Clock::now();
    lastReference = PlainSortAndPass(recorded, k);
    reference += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  if (last != lastReference) {
    std::fprintf(stderr, "bench_tempo_list: the last time differs (%lld, reference %lld)\n",
                 static_cast<long long>(last), static_cast<long long>(lastReference));
    return 1;
  }
  ours /= kRounds;
  reference /= kRounds;
  std::printf("bench tempo_list_10k_recorded_events: ours %.3f ms, reference %.3f ms, ratio %.3f\n", ours, reference,
              reference / ours);
  DisposeHandle(h);
  return 0;
}
