/*
 * Moves the current song's position. Locate notes the request and passes it to SetSongPosition,
 * which refuses values out of range, snaps and clamps the rest, then either writes one position
 * word for a small forward step or calls JumpSongPosition, which writes both words under the
 * structure lock and raises the jump flags.
 */
#include "kestrom/song/SongPosition.h"

#include <algorithm>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/Recording.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SongBlock.h"

namespace {
SongPositionState gState;
}  // namespace

SongPositionState& SongPositionModule() { return gState; }

void JumpSongPosition(int32_t position) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  StructLock();
  Put32(song + SongField::SongPosition, static_cast<uint32_t>(position));
  Put32(song + SongField::SongPosition2, static_cast<uint32_t>(position));
  song[SongField::LoadFlags] |= 0x01;
  gState.jumpFlags |= 0x01;
  if (!gState.externalSync) gState.jumpFlags |= 0x02;
  ++gState.jumps;
  // The end of the structure change makes the engine queue its events again.
  StructUnlock();
}

int SetSongPosition(int32_t position, int flags) {
  uint8_t* song = CurrentSong();
  if (!song || position < 0 || position > kLargestPosition) return 0;
  ++gState.changes;
  if (flags) position = QuantizeToGrid(position, flags);
  position = std::clamp(position, 0, kMaxSongPosition);
  const int32_t old = Get32(song + SongField::SongPosition);
  // From 20000, a set to 30240 is a step of exactly 10240 and moves the one word; 30241 jumps, and
  // so does 19999.
  if (position >= old) {
    if (position - old <= kSmallStep)
      Put32(song + SongField::SongPosition, static_cast<uint32_t>(position));
    else
      JumpSongPosition(position);
  } else {
    if (gState.midiRecording) CloseTake(old - kBar1);
    JumpSongPosition(position);
  }
  gState.lastSet = position;
  return 1;
}

int Locate(int32_t position, int flags) {
  gState.requested = position;
  return SetSongPosition(position, flags);
}
