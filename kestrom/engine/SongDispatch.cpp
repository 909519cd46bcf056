#include "kestrom/engine/SongDispatch.h"

#include <atomic>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

namespace {

std::atomic<int32_t> gRequestedScreenset{0};

// Message songs are the pointers current when they were posted: only the
// block of an open document that still holds a built song is written.
uint8_t* LiveSong(const void* song) {
  uint8_t* block = static_cast<uint8_t*>(const_cast<void*>(song));
  if (!block || !DocumentOfSong(block)) return nullptr;
  return GetU32(block) == kSongMagic ? block : nullptr;
}

// A continuous message (a drag) counts as its final code.
int FinalCode(int code) {
  return (code & updates::kContinuous) ? (code & ~updates::kContinuous) | updates::kFinal : code;
}

// The record track or the record folder's selected track changed: the thru
// object follows the record track's instrument.
void TrackSelectionChanged(const updates::UpdateMessage& m) {
  uint8_t* song = LiveSong(m.song);
  if (!song) return;
  const int32_t folder = m.number;
  const int32_t track = static_cast<int32_t>(reinterpret_cast<intptr_t>(m.object));
  const bool recordFolder = folder < 0 || folder == Get16(song + SongField::RecordFolder);
  if (recordFolder && (m.code == 135 || track == Get16(song + SongField::RecordTrack))) UpdateThruObject();
}

// After a stop: a sync source switched for the playback goes back.
void AfterStopSyncRestore(uint8_t* song) {
  if (SongByte(song, EngineSongField::PlayFlag)) return;
  uint8_t flags = song[EngineSongField::SyncFlags];
  if (!(flags & 0x40)) return;
  flags = static_cast<uint8_t>(flags & ~0x40);
  song[EngineSongField::SyncFlags] = flags;
  if (flags & 0x02) SetSongByte(song, EngineSongField::SyncSource, song[EngineSongField::SyncBefore]);
}

}  // namespace

bool MarksSongModified(int code) {
  code = FinalCode(code);
  if (code == 771) return true;  // the final message of a tempo drag
  if (code == 1075 || code == 1033) return false;
  return (code & 0x80) || (code & 0x400);
}

void MarkSongModified(uint8_t* song) {
  song = LiveSong(song);
  if (!song || (song[SongField::Modified] & 3) == 3) return;
  song[SongField::Modified] |= 3;
}

void ClearSongModified(uint8_t* song) {
  song = LiveSong(song);
  if (song) song[SongField::Modified] &= static_cast<uint8_t>(~1u);
}

void SongDispatchPass(const updates::UpdateMessage* messages, int count) {
  for (int i = 0; i < count; ++i) {
    const updates::UpdateMessage& m = messages[i];
    const int code = FinalCode(m.code);
    if (code == updates::kVoided) continue;
    if (MarksSongModified(code)) MarkSongModified(static_cast<uint8_t*>(const_cast<void*>(m.song)));
    switch (code) {
      case 135:
      case 1045:
      case 1074:
        TrackSelectionChanged(m);
        break;
      case 260:
        if (uint8_t* song = LiveSong(m.song)) AfterStopSyncRestore(song);
        break;
      default:
        break;
    }
  }
}

void AfterDispatchStep() {
  const int32_t number = gRequestedScreenset.exchange(0);
  if (number >= 1 && number <= 99 && number != CurrentScreenset()) RecallScreenset(number);
}

void RequestScreensetFromEngine(int32_t number) { gRequestedScreenset.store(number); }
int32_t PendingScreensetRequest() { return gRequestedScreenset.load(); }

void InstallSongDispatch() {
  updates::SongDispatchPass() = SongDispatchPass;
  updates::AfterDispatchStep() = AfterDispatchStep;
}
