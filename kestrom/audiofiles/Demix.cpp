/*
 * Splits the events of a launched sequence into new sequences, one pass per channel or note
 * number. Each pass marks its events with the selection bit, copies the marked events into a
 * duplicate sequence, deletes them from the source, and then gives the copy a launch and, where
 * possible, a track of its own. The selection state of the source is therefore working storage and
 * is overwritten. Inserting launches and tracks can move memory, so launches are looked up again
 * by sequence number instead of being held as pointers.
 */
#include "kestrom/audiofiles/Demix.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/WindowState.h"

namespace {

bool gByNote = false;

// Gives null for a negative number, for no valid song and for the song's null object, so callers
// need just one test.
uint8_t* Seq(int32_t n) {
  uint8_t* s = CurrentSongIfValid();
  uint8_t* o = s && n >= 0 ? GetSeq(n) : nullptr;
  return o && o != NullObject(s) ? o : nullptr;
}

// Folders and aliases are excluded, since a demix removes events from the sequence itself.
bool Plain(int32_t n) {
  uint8_t* o = Seq(n);
  return o && !(o[SeqField::FolderFlags] & kFolderBit) && Get32(o + SeqField::Alias) == 0;
}

bool IsChannelEvent(const uint8_t* e) { return e[0] >= 0x80 && e[0] < 0xF0; }
bool IsNote(const uint8_t* e) { return (e[0] & 0xF0) == kStatusNote; }

// Selects the events of channel (or note) i; whether there was one.
bool SelectPass(int32_t seq, int i, bool byNote) {
  uint8_t* o = Seq(seq);
  if (!o) return false;
  // Marks left from the pass before must go first, or its events would be copied and deleted again
  // with this one.
  DeselectEvents(ObjectEvents(o));
  bool any = false;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    const bool match = byNote ? IsNote(e) && (e[5] & 0x7F) == i : IsChannelEvent(e) && (e[0] & 0x0F) == i;
    if (!match) continue;
    e[5] |= 0x80;
    any = true;
  }
  return any;
}

// The launch of a sequence in the folder, found again after memory moved.
uint8_t* LaunchOf(int32_t folder, int32_t seq) {
  uint8_t* f = Seq(folder);
  return f ? FindLaunchOfSeq(ObjectEvents(f), seq) : nullptr;
}

}  // namespace

bool& DemixByNote() { return gByNote; }

int DemixLaunch(uint8_t* launch, int32_t folder) {
  if (!launch || launch[0] != kStatusLaunch || !Seq(folder)) return 0;
  const int32_t seq = Get16(launch + 12);
  if (!Plain(seq)) return 0;
  const bool byNote = gByNote;
  const int passes = byNote ? 128 : 16;
  const int ownTrack = -static_cast<int16_t>(Get16(launch + 14));
  int made = 0;
  int nextTrack = ownTrack;  // by note: each new sequence on the next new track
  for (int i = 0; i < passes; ++i) {
    // By channel: the channel's own track keeps its events.
    const int channelTrack = byNote ? 0 : FindTrackForChannel(folder, i);
    // Events already on the right track stay in the source sequence.
    if (!byNote && channelTrack == ownTrack && channelTrack > 0) continue;
    if (!SelectPass(seq, i, byNote)) continue;
    uint8_t* l = LaunchOf(folder, seq);
    if (!l) break;
    const int32_t at = Get32(l) & ~0xFF;
    // A local copy, because the insertions below may move the launch that `l` points to.
    uint8_t fields[24];
    std::memcpy(fields, l, sizeof fields);
    // The pass's events go into a new sequence of their own.
    const int32_t copy = DuplicateSeqObject(nullptr, kSeqTable, seq, kSeqTable, -1, 0);
    if (copy < 0) break;
    // Copying comes before deleting: if it fails, the new sequence is dropped and the source still
    // holds its events.
    if (CopyEvents(nullptr, kSeqTable, seq, kSeqTable, copy, 0, 0) < 0) {
      DeleteSeq(copy);
      break;
    }
    DeleteEvents(kSeqTable, seq, 1);
    SetSeqLength(copy, GetSeqLength(seq));
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "*Demixed %02d", i + 1);
    if (uint8_t* c = Seq(copy)) {
      // The extra zero byte ends a name that fills its whole field.
      char name[kSeqNameLength + 1] = {};
      std::memcpy(name, c + SeqField::Name, kSeqNameLength);
      AppendSuffixOnce(name, suffix);
      std::memcpy(c + SeqField::Name, name, kSeqNameLength);
    }
    uint8_t* nl = InsertNewLaunch(folder, at, copy, ownTrack, false);
    if (!nl) break;
    // The launch's track, fields and selection.
    std::memcpy(nl + 14, fields + 14, 10);
    nl[5] = static_cast<uint8_t>((nl[5] & 0x7F) | (fields[5] & 0x80));
    ++made;
    int target = 0;
    if (byNote) {
      // With the launch on track 3 and notes 36 and 38 present, note 36 gets a new track after 3,
      // say 4, and note 38 then one after 4.
      target = nextTrack;
    } else {
      if (channelTrack <= 0) continue;  // no track of the channel: the sequence stays
      target = channelTrack;
    }
    uint8_t* entry = GetTrackEntry(folder, target);
    if (!entry) continue;
    const int32_t instrument = GetU16(entry + 6);
    const int inserted = InsertTrackAt(folder, target + 1);
    if (inserted < 1) continue;
    CopyTrackEntry(folder, target, folder, inserted);
    if (byNote) nextTrack = inserted;
    nl = FindLaunchOfSeq(ObjectEvents(Seq(folder)), copy);
    if (!nl) continue;
    // A launch holds its track number negated: track 4 is stored as -4.
    Put16(nl + 14, static_cast<uint16_t>(-inserted));
    Put16(nl + 16, static_cast<uint16_t>(instrument));
  }
  if (made) {
    UpdateLaunches(folder);
    RefreshSongCache();
  }
  return made;
}

int DemixSelectedLaunches(int32_t folder) {
  uint8_t* f = Seq(folder);
  if (!f) return 0;
  // The numbers are gathered before any splitting, because DemixLaunch adds launches to this same
  // folder, and they inherit the selection bit and would be met by the walk.
  std::vector<int32_t> sequences;
  for (uint8_t* e = FirstHead(ObjectEvents(f)); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && IsSelected(e) && Plain(Get16(e + 12))) sequences.push_back(Get16(e + 12));
  int made = 0;
  for (int32_t seq : sequences) made += DemixLaunch(LaunchOf(folder, seq), folder);
  return made;
}
