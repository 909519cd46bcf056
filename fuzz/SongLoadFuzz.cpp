// Fuzzes the song loader with what a song file may hold: every load must
// end in a usable song (the loaded one or a new empty one), which then is
// walked, prepared for writing, attached to the engine, run by one engine
// pass and taken down. The first input byte chooses the answers given to the
// alerts.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/SongFuzzSupport.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"
#include "kestrom/song/SongFile.h"

namespace {

constexpr size_t kLargestInput = 1u << 20;

// A block of `size` cleared bytes, as the document layer's handle holds a
// file: one block for every input, whose part behind `size` the address
// sanitizer takes for outside it (a fresh handle per input costs the
// fuzzer a third of its speed in cleared pages).
uint8_t* Room(size_t size) {
  static std::vector<uint8_t> block(kLargestInput + 40000);
  static size_t open = block.size();  // the bytes not poisoned
  if (size > open)
    ASAN_UNPOISON_MEMORY_REGION(block.data() + open, size - open);
  else
    ASAN_POISON_MEMORY_REGION(block.data() + size, open - size);
  open = size;
  std::memset(block.data(), 0, size);
  return block.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  songfuzz::PrepareOnce(true);
  if (size < 1 || size > kLargestInput) return 0;
  songfuzz::StartAnswers(data[0], 1);
  CheckState() = SongCheckState{};
  // The room the document layer gives a file it has read.
  const size_t fileSize = size - 1;
  const uint32_t handleSize = static_cast<uint32_t>(fileSize < 80000 ? 120000 : fileSize + 40000);
  uint8_t* block = Room(handleSize);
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
  // The engine's pass, as the program's engine timer runs it while a song is
  // attached: it carries out what was posted to the engine (also what the
  // last song's take-down posted), so the task queue never waits for an
  // engine that does not run.
  EnginePass();
  unbuild_memory();
  TopSong(nullptr);
  ClearCurrentSong();
  LoadState() = SongLoadState{};
  return 0;
}
