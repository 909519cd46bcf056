// Song files for the program tests: `sequences` sequences of `notes` notes
// each, a quarter apart from bar 1, written whole to a file.
#pragma once

#include <string>

#include "host/base/tests/TestFiles.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/audio/AudioReconcile.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

namespace kestrom::testing {

// The bytes written.
inline std::string WriteNoteSongFile(const std::string& path, int sequences, int notes) {
  const int32_t size = 100000;
  Handle h = NewHandleClear(size);
  uint8_t* block = reinterpret_cast<uint8_t*>(h->data);
  AttachSongBlock(block, size);
  NewEmptySong();
  CompleteEnvironment();  // as the program's new songs have it
  PrepareSongAudio();
  StructLock();
  for (int s = 0; s < sequences; ++s) {
    uint8_t* seq = EntryObject(block, NewSeqSlot());
    for (int i = 0; i < notes; ++i) {
      uint8_t* e = InsertEventCells(seq, 2, (kBar1 + i * 0x3C000) | 0x90, 0);
      e[0] = 0x90;
      e[5] = static_cast<uint8_t>(60 + i);
      e[4] = 100;
      Put32(e + 6, kDefaultNoteLengthCell);
    }
  }
  StructUnlock();
  std::string bytes(reinterpret_cast<char*>(block), static_cast<size_t>(GetTrueSongSize(block)));
  ClearCurrentSong();
  DisposeHandle(h);
  host::test::WriteWholeFile(path, bytes);
  return bytes;
}

}  // namespace kestrom::testing
