// The song file (".MSP"): the song block written from its first byte, and
// the loading of a block read whole from such a file: byte-order
// conversion, fragment search, the version ladder, relocation, the integrity
// check and repair. Loading never fails as such: it ends in the loaded song
// or, after a refusal, in a new empty song in the same block.
#pragma once

#include <cstdint>

#include "kestrom/platform/Memory.h"

constexpr int16_t kSongFileVersion = 1200;
constexpr int16_t kOldestSongVersion = 601;
constexpr int16_t kNewestLoadedVersion = 1250;
constexpr int16_t kNewestAcceptedVersion = 1300;
// Bytes a file must hold beyond the header to be a song at all.
constexpr int32_t kSongFileMinimum = 2032;
// The fragment search looks only below the file's size minus this.
constexpr int32_t kFragmentTail = 3032;
// What a written song holds behind the end of its used data.
constexpr int32_t kSongFileTail = 100;
constexpr int32_t kRecordParamBytes = 30;

// What a load keeps for the program between loading and opening a song.
// The preferences byte of the engine options: bit 6 keeps a loaded song
// from playing at once.
constexpr int32_t kPrefsEngineOptions = 342;

struct SongLoadState {
  uint8_t savedPlayFlag = 0;
  uint8_t savedSyncSource = 0;  // header byte 244
  uint8_t recordParams[kRecordParamBytes] = {};
  int16_t newSongWord = 0;      // 1 when the last load ended in a new empty song
  int16_t songStateWord = 0;    // 2 after a load; bit 0 set once a song is attached
  uint8_t modifiedBeforeWrite = 0;
};
SongLoadState& LoadState();

// Makes `block` the current song and leaves it loaded or replaced by a new
// empty song. byteCount is the number of bytes read from the file (the rest
// of the block's handleSize bytes is free room); with isNew the block is
// made a new empty song.
void SongLoad(uint8_t* block, int32_t byteCount, bool isNew, uint32_t handleSize);
// Attaches the current song to the engine and restores its play state: 0,
// or 1 after "[1][Error when loading song][Exit]" when there is no song.
int OpenLoadedSong();
// Attaches a song to the engine (null: detaches the engine from its song).
void TopSong(uint8_t* song);

// The two document callbacks of writing: program state into the current
// song, and the song block to the document's open file (0, 1 after an
// alert, or the system's error code).
int32_t PrepareSongForWrite(intptr_t unused);
int32_t SongSave(intptr_t document);
// The bytes a song needs: its used data and the file tail (0 for none, or
// after "[1][Illegal song in GetTrueSongSize][Exit]" for a block that is not
// a built song).
int32_t GetTrueSongSize(const uint8_t* block);
// Takes the current song down: detached from the engine, magic 0xABC04712.
void unbuild_memory();

namespace kestrom::test {
// Leaves out the waits of the loader and of taking a song down (fuzzing and tests).
void SetSongWaits(bool on);
}  // namespace kestrom::test
