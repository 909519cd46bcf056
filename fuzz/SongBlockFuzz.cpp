// Fuzzes what happens to a song block read from a file: byte-order
// conversion when its magic is swapped, making it current (relocation and
// the checks of its stored addresses), the integrity check with repairs,
// and walks, lengths and edits over what is left. The first input byte
// chooses the answers given to the alerts and whether Control is held.
#include <cstdint>
#include <cstring>

#include "host/user/Input.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/ByteOrder.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"

namespace {

uint8_t gAnswers = 0;
int gAlertCount = 0;

int Answer(const kestrom::test::AlertRecord& r) {
  int n = static_cast<int>(r.parsed.buttons.size());
  if (n <= 1) return 1;
  return 1 + ((gAnswers >> (gAlertCount++ % 8)) & 1) % n;
}

// Walks every list of every event-list table and measures what it finds.
void WalkSong() {
  uint8_t* song = CurrentSong();
  for (int table : {1, 3, 16, 22, 23}) {
    for (int32_t n = 0; n + 4 <= TableSize(table); n += 4) {
      uint8_t* o = SeqTableEntryOrNull(table, n);
      ObjectLength(song, table, o);
      ObjectSpan(song, o);
      uint8_t* list = ObjectEvents(o);
      GetEventListLength(list);
      for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
        GetEventCellCount(e);
        if (IsLengthEvent(e)) GetEventLength(e);
      }
      FindLastEventAtOrBefore(list, 0x7E000000);
      SeqEmpty(table, n);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    kestrom::test::SetAlertResponder(Answer);
    return true;
  }();
  (void)ready;
  if (size < 1 || size > (1u << 20)) return 0;
  gAnswers = data[0];
  gAlertCount = 0;
  host::SetKeyState(VK_CONTROL, (data[0] & 0x80) != 0);
  CheckState() = SongCheckState{};
  // The file's bytes with the room the loader gives them behind.
  const uint32_t handleSize = static_cast<uint32_t>(size - 1) + 8192;
  Handle h = NewHandleClear(static_cast<int32_t>(handleSize));
  if (!h) return 0;
  uint8_t* block = reinterpret_cast<uint8_t*>(h->data);
  std::memcpy(block, data + 1, size - 1);

  bool usable;
  if (size - 1 >= 4 && GetU32(block) == kSwappedSongMagic) {
    AttachSongBlock(block, handleSize);
    usable = ConvertSongByteOrder() && SetCurrentSongBlock(block, handleSize);
  } else {
    usable = SetCurrentSongBlock(block, handleSize);
  }
  if (usable) {
    SongCheck();
    WalkSong();
    if (data[0] & 0x40) {
      DeleteUnreachedSequences(false);
      InsertTrack(kRootFolder, -1, 64);
      DeleteTrack(kRootFolder, 1);
      SortSeqEvents(kRootFolder);
      CheckLaunches(kRootFolder);
      WalkSong();
    }
  } else if (CurrentSong()) {
    // A damaged song is replaced by a new one in its block.
    NewEmptySong();
    WalkSong();
  }
  ClearCurrentSong();
  DisposeHandle(h);
  return 0;
}
