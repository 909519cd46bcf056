// Fuzzes what happens to a song block read from a file: byte-order
// conversion when its magic is swapped, making it current (relocation and
// the checks of its stored addresses), the integrity check with repairs,
// and walks, lengths and edits over what is left. The first input byte
// chooses the answers given to the alerts and whether Control is held.
#include <cstdint>
#include <cstring>

#include "host/user/Input.h"
#include "fuzz/SongFuzzSupport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/song/ByteOrder.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  songfuzz::PrepareOnce(false);
  if (size < 1 || size > (1u << 20)) return 0;
  songfuzz::StartAnswers(data[0], 1);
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
    songfuzz::WalkSong();
    if (data[0] & 0x40) {
      DeleteUnreachedSequences(false);
      InsertTrack(kRootFolder, -1, 64);
      DeleteTrack(kRootFolder, 1);
      SortSeqEvents(kRootFolder);
      CheckLaunches(kRootFolder);
      songfuzz::WalkSong();
    }
  } else if (CurrentSong()) {
    // A damaged song is replaced by a new one in its block.
    NewEmptySong();
    songfuzz::WalkSong();
  }
  ClearCurrentSong();
  DisposeHandle(h);
  return 0;
}
