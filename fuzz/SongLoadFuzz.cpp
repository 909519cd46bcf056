// Fuzzes the song loader with what a song file may hold: every load must
// end in a usable song (the loaded one or a new empty one), which then is
// walked, prepared for writing, attached to the engine and taken down. The
// first input byte chooses the answers given to the alerts.
#include <cstdint>
#include <cstring>

#include "fuzz/SongFuzzSupport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"
#include "kestrom/song/SongFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  songfuzz::PrepareOnce(true);
  if (size < 1 || size > (1u << 20)) return 0;
  songfuzz::StartAnswers(data[0], 1);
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
  songfuzz::WalkSong(false);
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
