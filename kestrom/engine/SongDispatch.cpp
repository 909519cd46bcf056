#include "kestrom/engine/SongDispatch.h"

#include <atomic>
#include <cstring>
#include <string>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/SongBlock.h"

namespace {

std::atomic<int32_t> gRequestedScreenset{0};
std::atomic<int32_t> gRecordWindowRequest{0};
BlinkBitsRec gBlink;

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

// A sequence's content changed: the launch parameters shown are gathered
// again from it.
void SequenceChanged(const updates::UpdateMessage& m) {
  // Sequence numbers are looked up in the current song.
  uint8_t* song = LiveSong(m.song);
  if (m.number > 0 && song && song == CurrentSong() && GetSeq(m.number)) CollectLaunchParams(m.number, nullptr);
}

// A sequence was located: it is remembered and handled as a change of it.
void SequenceLocated(const updates::UpdateMessage& m) {
  uint8_t* song = LiveSong(m.song);
  if (!song) return;
  int32_t number = m.number;
  if (number < 0 || number > 32767 || number % 4) number = 4;
  Put32(song + SongField::RememberedSeq1, static_cast<uint32_t>(number));
  updates::UpdateMessage changed = m;
  changed.number = number;
  SequenceChanged(changed);
}

// Takes a trailing modified mark off a title; true when there was one.
bool StripMark(std::string& title) {
  const size_t n = std::strlen(kModifiedMark);
  if (title.size() < n || title.compare(title.size() - n, n, kModifiedMark) != 0) return false;
  title.resize(title.size() - n);
  return true;
}

}  // namespace

void RefreshSongTitles(uint8_t* song) {
  Handle document = song ? DocumentOfSong(song) : nullptr;
  if (!document) return;
  const bool modified = song[SongField::Modified] & 1;
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
    if (w->document != document) continue;
    char text[256] = {};
    GetWindowTitle(w, text);
    std::string title(text);
    if (title.empty()) continue;
    const bool had = StripMark(title);
    if (had == modified) continue;
    if (modified) title += kModifiedMark;
    SetWindowTitle(w, title.c_str());
  }
}

bool MarksSongModified(int code) {
  code = FinalCode(code);
  if (code == 771) return true;  // the final message of a tempo drag
  // 1070 says that names or overviews of audio files changed: a finished
  // overview is no change of the song.
  if (code == 1075 || code == 1033 || code == 1070) return false;
  return (code & 0x80) || (code & 0x400);
}

void MarkSongModified(uint8_t* song) {
  song = LiveSong(song);
  if (!song || (song[SongField::Modified] & 3) == 3) return;
  song[SongField::Modified] |= 3;
  RefreshSongTitles(song);
}

void ClearSongModified(uint8_t* song) {
  song = LiveSong(song);
  if (!song) return;
  song[SongField::Modified] &= static_cast<uint8_t>(~1u);
  RefreshSongTitles(song);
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
      case 129:
      case 130:
      case 1026:
      case 1029:
      case 1030:
      case 1541:
      case 1542:
        SequenceChanged(m);
        break;
      case 131:
      case 132:
      case 1038:
      case 1039:
        // An object may be gone: its held controllers are forgotten.
        if (uint8_t* song = LiveSong(m.song)) RebuildControllerStateTable(song);
        break;
      case 262:
        gBlink.bits ^= gBlink.mask;
        break;
      case 1025:
        // A countdown: posted again with one less until it reaches 0 (a
        // negative count would never end).
        if (m.number > 0) updates::PostUpdateForSong(1025, m.target, m.song, m.number - 1, m.object, m.other);
        break;
      case 1047:
        gBlink.bits = 0;
        break;
      case 1075:
      case 1587:
        SequenceLocated(m);
        break;
      default:
        break;
    }
  }
  // The end of the buffer.
  gBlink.mask <<= 1;
  if (!gBlink.mask) gBlink.mask = 1;
}

void AfterDispatchStep() {
  const int32_t number = gRequestedScreenset.exchange(0);
  if (number >= 1 && number <= 99 && number != CurrentScreenset()) RecallScreenset(number);
  // The recording settings are the song's record window.
  if (TakeRecordWindowRequest() == 2) SongSettingsCommand(0);
}

void RequestRecordWindow(int32_t value) {
  int32_t none = 0;
  gRecordWindowRequest.compare_exchange_strong(none, value);
}
int32_t PendingRecordWindowRequest() { return gRecordWindowRequest.load(); }
int32_t TakeRecordWindowRequest() { return gRecordWindowRequest.exchange(0); }
BlinkBitsRec& SharedBlinkBits() { return gBlink; }


void RequestScreensetFromEngine(int32_t number) { gRequestedScreenset.store(number); }
int32_t PendingScreensetRequest() { return gRequestedScreenset.load(); }

void InstallSongDispatch() {
  updates::SongDispatchPass() = SongDispatchPass;
  updates::AfterDispatchStep() = AfterDispatchStep;
}
