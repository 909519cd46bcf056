// Times one-cell insertions at the front of a large song (2000 sequences of
// 500 notes) against a plain memmove of the same tail, in the same run.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/SongBenchSupport.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSequences = 2000;
constexpr int kNotes = 500;
constexpr int kInserts = 10000;

inline void Clobber(void* p) { asm volatile("" : : "r"(p) : "memory"); }

}  // namespace

int main() {
  const int32_t size = bench::SongBlockBytes(kSequences, kNotes);
  Handle h = NewHandleClear(size);
  if (!h) {
    std::fprintf(stderr, "bench_song_block: out of memory\n");
    return 1;
  }
  if (!bench::BuildNoteSong(h, kSequences, kNotes)) {
    std::fprintf(stderr, "bench_song_block: the song could not be built\n");
    return 1;
  }
  uint8_t* song = CurrentSong();
  uint8_t* first = ObjectEvents(SeqTableEntry(kSeqTable, 8));
  const size_t front = static_cast<size_t>(first - song);
  const size_t used = static_cast<size_t>(UsedEnd(song) - song) + 32;

  // Ours: InsertCells at the front of the first sequence's list.
  auto start = Clock::now();
  for (int i = 0; i < kInserts; ++i) {
    if (InsertCells(song + front, 1) != 0) {
      std::fprintf(stderr, "bench_song_block: insertion %d refused\n", i);
      return 1;
    }
    Put32(song + front, kBar1 | 0xB0);
  }
  const double ours = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kInserts;

  // Reference: the same tails moved by memmove in a buffer of the same size.
  std::vector<uint8_t> buffer(static_cast<size_t>(size), 0x5A);
  start = Clock::now();
  for (int i = 0; i < kInserts; ++i) {
    size_t tail = used + static_cast<size_t>(i) * kCellSize - front;
    std::memmove(buffer.data() + front + kCellSize, buffer.data() + front, tail);
    Clobber(buffer.data());
  }
  const double reference = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kInserts;

  std::printf("bench song-block-front-insert: ours %.1f us, reference %.1f us, ratio %.2f\n", ours, reference,
              reference / ours);
  std::fflush(stdout);
  ClearCurrentSong();
  DisposeHandle(h);
  return 0;
}
