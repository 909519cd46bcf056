// Times two song edits against a plain copy of the same bytes in the same
// run: a value change (velocity +1) of 100 000 selected notes, and saving an
// undo step of a folder holding 10 MB of events.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kestrom/platform/Memory.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

namespace {

using Clock = std::chrono::steady_clock;

// The empty asm takes the pointer and declares memory changed, so the compiler must assume the
// bytes behind it are read and cannot drop the copy in CopyMs.
inline void Clobber(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// A new sequence (a folder when asked) holding `notes` selected notes.
int32_t BuildSequence(int notes, bool folder) {
  StructLock();
  uint8_t* entry = NewSeqSlot();
  if (!entry) return -1;
  // The result is the entry's byte offset from the table start, not an index; it stays usable as a
  // key for ValueChange and MakeUndo, and -1 is left free to mean failure.
  const int32_t number = static_cast<int32_t>(entry - TableStart(CurrentSong(), kSeqTable));
  uint8_t* seq = EntryObject(CurrentSong(), entry);
  if (folder) seq[SeqField::FolderFlags] |= kFolderBit;
  uint8_t* list = ObjectEvents(seq);
  // Room for the whole list is opened in one insertion, two cells per note, before the loop fills
  // it.
  if (ins(list, notes * 2 * kCellSize) != 0) return -1;
  for (int n = 0; n < notes; ++n) {
    uint8_t* e = list + n * 2 * kCellSize;
    // Steps of 256 never touch the low byte, which carries the 0x90: note 3 lies 768 past kBar1.
    Put32(e, static_cast<uint32_t>(kBar1 + n * 256) | 0x90);
    e[4] = 64;
    // The low bits cycle through 36 to 95, so they never reach the 0x80 bit; note 61 gives 37,
    // stored as 0xA5.
    e[5] = static_cast<uint8_t>(0x80 | (36 + n % 60));
    Put32(e + kCellSize, kDefaultNoteLengthCell);
    Put16(e + kCellSize + 4, 0);
  }
  StructUnlock();
  return number;
}

// Returns the mean time of one copy; `bytes` must not be zero, as it is the divisor of the index
// below.
double CopyMs(size_t bytes, int rounds) {
  // Both buffers are allocated and filled before the clock starts, so only the copying is timed.
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    from[static_cast<size_t>(i) % bytes] = static_cast<uint8_t>(i);
    std::memcpy(to.data(), from.data(), bytes);
    Clobber(to.data());
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
}

}  // namespace

int main() {
  constexpr int kNotes = 100000;
  constexpr int kUndoBytes = 10 << 20;
  constexpr int kUndoNotes = kUndoBytes / (2 * kCellSize);
  // Room for the events of both sequences, plus 4 MB for everything else in the song.
  const int32_t size = kUndoBytes + kNotes * 2 * kCellSize + (4 << 20);
  Handle h = NewHandleClear(size);
  if (!h) {
    std::fprintf(stderr, "bench_song_edit: out of memory\n");
    return 1;
  }
  AttachSongBlock(reinterpret_cast<uint8_t*>(h->data), static_cast<uint32_t>(size));
  NewEmptySong();
  const int32_t notes = BuildSequence(kNotes, false);
  const int32_t folder = BuildSequence(kUndoNotes, true);
  if (notes < 0 || folder < 0) {
    std::fprintf(stderr, "bench_song_edit: the song could not be built\n");
    return 1;
  }

  // Value change: +1 and -1 alternately keep every velocity in range.
  constexpr int kRounds = 20;
  auto start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    // Success is 1 here, whereas MakeUndo below reports it as 0.
    if (ValueChange(kSeqTable, notes, (i & 1) ? -1 : 1, kVcValue) != 1) {
      std::fprintf(stderr, "bench_song_edit: value change %d changed nothing\n", i);
      return 1;
    }
  }
  const double ours = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
  const double reference = CopyMs(kNotes * 2 * kCellSize, kRounds);
  // A ratio above 1 means the edit took less time than the plain copy.
  std::printf("bench song_value_change_100k_notes: ours %.3f ms, reference %.3f ms, ratio %.3f\n", ours, reference,
              reference / ours);

  // Undo step of the 10 MB folder.
  NoUndoConfirmation() = true;
  constexpr int kUndoRounds = 5;
  start = Clock::now();
  for (int i = 0; i < kUndoRounds; ++i) {
    if (MakeUndo(kUndoSeq, folder, 0) != 0) {
      std::fprintf(stderr, "bench_song_edit: the undo step could not be saved\n");
      return 1;
    }
  }
  const double undo = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kUndoRounds;
  // Sized from the note count rather than kUndoBytes, so it matches the events written even if
  // that division rounded down.
  const double copy = CopyMs(static_cast<size_t>(kUndoNotes) * 2 * kCellSize, kUndoRounds);
  std::printf("bench song_make_undo_10mb_folder: ours %.3f ms, reference %.3f ms, ratio %.3f\n", undo, copy,
              copy / undo);
  MakeUndo(kUndoInvalid, 0, 0);
  DisposeHandle(h);
  return 0;
}
