// What the song benchmarks share: a song of sequences of notes (20 MB: 2000
// sequences of 850 notes) built in the current song block, and its save to
// a file the way the document layer writes it.
#pragma once

#include <cstdint>
#include <string>

#include "host/kernel/Files.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

namespace bench {

constexpr int kSongSequences = 2000;
constexpr int kSongNotes = 850;
// The block a song of `sequences` sequences of `notes` notes needs, with room behind.
constexpr int32_t SongBlockBytes(int sequences, int notes) {
  return sequences * (kEmptySequenceSize + notes * 2 * kCellSize) + (4 << 20);
}
constexpr int32_t kSongBlockBytes = SongBlockBytes(kSongSequences, kSongNotes);

// A new song in `block` as the program's new songs are (the load completes
// the environment of a song that lacks it, and a saved song would then
// grow), with the sequences of notes, a quarter apart from bar 1; each
// sequence is the last object when its notes go in, so building it moves
// little. False when it could not be built.
inline bool BuildNoteSong(Handle block, int sequences = kSongSequences, int notes = kSongNotes) {
  AttachSongBlock(reinterpret_cast<uint8_t*>(block->data), static_cast<uint32_t>(GetHandleSize(block)));
  NewEmptySong();
  CompleteEnvironment();
  StructLock();
  for (int s = 0; s < sequences; ++s) {
    uint8_t* entry = NewSeqSlot();
    if (!entry) return false;
    uint8_t* list = ObjectEvents(EntryObject(CurrentSong(), entry));
    if (ins(list, notes * 2 * kCellSize) != 0) return false;
    for (int n = 0; n < notes; ++n) {
      uint8_t* e = list + n * 2 * kCellSize;
      Put32(e, static_cast<uint32_t>(kBar1 + n * (240 << 8)) | 0x90);
      e[4] = 100;
      e[5] = static_cast<uint8_t>(36 + n % 60);
      Put32(e + kCellSize, kDefaultNoteLengthCell);
      Put16(e + kCellSize + 4, 0);
    }
  }
  StructUnlock();
  return true;
}

// Writes the current song (held by `data`) to a file the way the document
// layer does; 0 or the error.
inline int32_t SaveSongTo(Handle data, const std::string& path) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  Handle doc = NewHandleClear(static_cast<int32_t>(sizeof(DocumentRec)));
  Doc(doc)->file = file;
  Doc(doc)->data = data;
  PrepareSongForWrite(0);
  int32_t r = SongSave(reinterpret_cast<intptr_t>(doc));
  CloseHandle(file);
  DisposeHandle(doc);
  return r;
}

}  // namespace bench
