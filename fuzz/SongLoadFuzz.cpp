// Fuzzes the song loader with what a song file may hold: every load must
// end in a usable song (the loaded one or a new empty one), which then is
// walked, prepared for writing, attached to the engine and taken down. The
// first input byte chooses the answers given to the alerts.
#include <cstdint>
#include <cstring>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"
#include "kestrom/song/SongFile.h"

namespace {

uint8_t gAnswers = 0;
int gAlertCount = 0;

int Answer(const kestrom::test::AlertRecord& r) {
  int n = static_cast<int>(r.parsed.buttons.size());
  if (n <= 1) return 1;
  return 1 + ((gAnswers >> (gAlertCount++ % 8)) & 1) % n;
}

void WalkSong() {
  uint8_t* song = CurrentSong();
  for (int table : {1, 3, 16, 22, 23}) {
    for (int32_t n = 0; n + 4 <= TableSize(table); n += 4) {
      uint8_t* o = SeqTableEntryOrNull(table, n);
      ObjectLength(song, table, o);
      for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) GetEventCellCount(e);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    kestrom::test::SetAlertResponder(Answer);
    kestrom::test::SetSongWaits(false);
    return true;
  }();
  (void)ready;
  if (size < 1 || size > (1u << 20)) return 0;
  gAnswers = data[0];
  gAlertCount = 0;
  CheckState() = SongCheckState{};
  // The room the document layer gives a file it has read.
  const size_t fileSize = size - 1;
  const uint32_t handleSize = static_cast<uint32_t>(fileSize < 80000 ? 120000 : fileSize + 40000);
  Handle h = NewHandleClear(static_cast<int32_t>(handleSize));
  if (!h) return 0;
  uint8_t* block = reinterpret_cast<uint8_t*>(h->data);
  std::memcpy(block, data + 1, fileSize);

  SongLoad(block, static_cast<int32_t>(fileSize), false, handleSize);
  uint8_t* song = CurrentSong();
  if (song != block || GetU32(song) != kSongMagic || !SongLayoutValid(song, handleSize)) __builtin_trap();
  WalkSong();
  if (data[0] & 0x40) {
    PrepareSongForWrite(0);
    if (GetTrueSongSize(song) <= kSongFileMinimum) __builtin_trap();
  }
  OpenLoadedSong();
  unbuild_memory();
  TopSong(nullptr);
  ClearCurrentSong();
  DisposeHandle(h);
  LoadState() = SongLoadState{};
  return 0;
}
