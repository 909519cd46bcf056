// Fuzzes the Standard MIDI File and sng4 imports through the import
// driver (first byte bit 7: the driver tells the kind by the bytes): every
// input ends either in a new song whose layout holds and whose lists can be
// walked, or in a failure that leaves no song behind. The first input byte
// chooses the answers given to the alerts.
#include <cstdint>
#include <cstring>

#include "fuzz/SongFuzzSupport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/SongImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  songfuzz::PrepareOnce(true);
  if (size < 1 || size > (1u << 16)) return 0;
  songfuzz::StartAnswers(data[0], 2);
  Handle file = NewHandle(static_cast<int32_t>(size - 1));
  if (!file) return 0;
  std::memcpy(file->data, data + 1, size - 1);
  Handle song = nullptr;
  const bool byKind = data[0] & 0x80;
  const int r = RunSongImport(&song, file, !byKind, false);
  if (r == 0) {
    uint8_t* s = CurrentSong();
    if (!song || s != reinterpret_cast<uint8_t*>(song->data) || GetU32(s) != kSongMagic ||
        !SongLayoutValid(s, static_cast<uint32_t>(GetHandleSize(song))))
      __builtin_trap();
    for (int table : {3, 23}) {
      for (int32_t n = 0; n + 4 <= TableSize(table); n += 4) {
        uint8_t* o = SeqTableEntryOrNull(table, n);
        for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) GetEventCellCount(e);
      }
    }
    ClearCurrentSong();
    DisposeHandle(song);
  } else if (song || CurrentSong()) {
    __builtin_trap();
  }
  DisposeHandle(file);
  return 0;
}
