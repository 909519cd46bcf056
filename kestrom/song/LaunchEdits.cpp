/*
 * Divides, moves and stretches what a folder launches by rewriting the folder's launch events and
 * the sequences whose number they hold at byte 12. SplitObjects collects the selected targets,
 * then cuts each with SplitLaunch, which duplicates the sequence and has CutSequence trim the two
 * halves. Between edits an event is known by offset, sequence number or key, since an insertion
 * can move it in song memory. An event's first word holds the position above its low byte, which
 * is the status, hence the masks with ~0xFF.
 */
#include "kestrom/song/LaunchEdits.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "kestrom/audiofiles/RegionOperations.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Selection.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

uint8_t* Song() { return CurrentSongIfValid(); }

// Null stands alike for no song, a negative number and the song's null object, so callers have one
// test to make before they write.
uint8_t* SeqObject(int32_t n) {
  uint8_t* s = Song();
  uint8_t* o = s && n >= 0 ? GetSeq(n) : nullptr;
  return o && o != NullObject(s) ? o : nullptr;
}

int32_t Origin() {
  uint8_t* s = Song();
  return s ? Get32(s + SongField::FolderOrigin) : kBar1;
}

// A launch 0x10000 after the origin gives kBar1 + 0x10000 whatever the origin is. SplitObjects
// takes its position in this time.
int32_t FolderTimeOf(const uint8_t* launch) { return (Get32(launch) & ~0xFF) - Origin() + kBar1; }

// Folders and sequences with a nonzero alias field fail here, which keeps SplitObjects from
// cutting them.
bool PlainSequence(int32_t n) {
  uint8_t* o = SeqObject(n);
  return o && !(o[SeqField::FolderFlags] & kFolderBit) && Get32(o + SeqField::Alias) == 0;
}

// Keeps the events of a sequence before (keepBefore) or from a cut on; the
// kept events of the second part move back by the cut. Notes running over
// the cut end there in the first part.
void CutSequence(int32_t n, int32_t cut, bool keepBefore) {
  uint8_t* o = SeqObject(n);
  if (!o) return;
  const int32_t at = kBar1 + cut;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    const int32_t p = Get32(e) & ~0xFF;
    if (keepBefore) {
      if (p >= at) {
        ClearEvent(e);
      } else if ((e[0] & 0xF0) == kStatusNote && IsLengthEvent(e) && p + GetEventLength(e) > at) {
        // A note at tick 90 with 30 ticks, cut at tick 100, keeps 10. The other 20 do not reappear
        // in the second part, where everything starting before the cut is cleared.
        SetEventLength(e, std::max(256, at - p));
      }
    } else if (p < at) {
      ClearEvent(e);
    } else {
      ShiftEventPosition(e, -cut);
    }
  }
  CompactEvents(kSeqTable, n, false);
}

// Divides one launch (at its offset in the folder's list) at a cut; the
// offset of the new launch, or -1.
int64_t SplitLaunch(int32_t folder, int64_t offset, int32_t cut, int flags) {
  uint8_t* o = SeqObject(folder);
  if (!o) return -1;
  uint8_t* e = ObjectEvents(o) + offset;
  const int32_t seq = Get16(e + 12);
  const int32_t length = GetSeqLength(seq);
  // A cut at 0 or at the full length would leave one half empty, so it is refused before anything
  // has changed.
  if (cut <= 0 || cut >= length) return -1;
  if (SplitAutomationHook()) SplitAutomationHook()(seq, kBar1 + cut, kBar1 + cut, 0);
  // The copy is taken while the sequence is still whole, because each half is made by clearing the
  // other half's events.
  const int32_t second = DuplicateSeqObject(nullptr, kSeqTable, seq, kSeqTable, -1, 1);
  if (second < 0) return -1;
  CutSequence(seq, cut, true);
  CutSequence(second, cut, false);
  SetSeqLength(seq, cut);
  SetSeqLength(second, length - cut);
  if (SplitAutomationHook()) SplitAutomationHook()(second, kBar1, kBar1 + length - cut, 1);
  // The second object: the first's cells at the cut, launching the copy.
  o = SeqObject(folder);
  // Looked up again because making the copy can move the folder; the offset still holds, as the
  // folder's own list has not changed yet.
  e = ObjectEvents(o) + offset;
  const int cells = GetEventCellCount(e);
  std::vector<uint8_t> bytes(e, e + cells * kCellSize);
  const int32_t position = (Get32(e) & ~0xFF) + cut;
  // With neither flag or with both, both pieces end up selected; one flag alone leaves just its
  // own piece selected.
  const bool selectFirst = (flags & kSplitSelectFirst) || !(flags & (kSplitSelectFirst | kSplitSelectSecond));
  const bool selectSecond = (flags & kSplitSelectSecond) || !(flags & (kSplitSelectFirst | kSplitSelectSecond));
  e[5] = static_cast<uint8_t>(selectFirst ? e[5] | 0x80 : e[5] & 0x7F);
  StructLock();
  uint8_t* made = InsertEventCells(SeqObject(folder), cells, position | bytes[0], 0);
  if (made) {
    std::memcpy(made, bytes.data(), bytes.size());
    Put32(made, static_cast<uint32_t>(position) | bytes[0]);
    Put16(made + 12, static_cast<uint16_t>(second));
    made[5] = static_cast<uint8_t>(selectSecond ? made[5] | 0x80 : made[5] & 0x7F);
    // Without this parent SyncLaunchStarts would pass over the copy and its start in song time
    // would not follow its launch.
    if (uint8_t* s = SeqObject(second)) Put32(s + SeqField::Parent, static_cast<uint32_t>(folder));
  }
  StructUnlock();
  if (!made) {
    DeleteSeq(second);
    return -1;
  }
  return made - ObjectEvents(SeqObject(folder));
}

}  // namespace

int SplitObjects(int32_t folder, int32_t position, int flags) {
  uint8_t* o = SeqObject(folder);
  if (!o) return 0;
  position &= ~0xFF;
  // The selected plain sequences the position lies inside.
  std::vector<int32_t> sequences;
  // Numbers are collected first because SplitLaunch inserts launches into the list walked here. A
  // position exactly on an object's start or end does not count as inside.
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch || !IsSelected(e) || !PlainSequence(Get16(e + 12))) continue;
    const int32_t start = FolderTimeOf(e);
    if (position > start && position < start + GetSeqLength(Get16(e + 12))) sequences.push_back(Get16(e + 12));
  }
  int divided = 0;
  for (int32_t seq : sequences) {
    uint8_t* e = FindLaunchOfSeq(ObjectEvents(SeqObject(folder)), seq);
    if (!e) continue;
    const int32_t cut = position - FolderTimeOf(e);
    int64_t next = SplitLaunch(folder, e - ObjectEvents(SeqObject(folder)), cut, flags);
    if (next < 0) continue;
    ++divided;
    // Repeated: pieces of the first piece's length while they stay longer
    // than 80 ticks.
    if (flags & kSplitRepeat) {
      // With a cut of 960 ticks and a length of 3840, the rest shrinks from 2880 to 1920 to 960
      // and the loop stops: four pieces, counted as 3 divisions. The last piece may be up to 80
      // ticks longer than the others.
      for (int guard = 0; guard < 10000 && next >= 0; ++guard) {
        uint8_t* piece = ObjectEvents(SeqObject(folder)) + next;
        if (GetSeqLength(Get16(piece + 12)) <= cut + (80 << 8)) break;
        next = SplitLaunch(folder, next, cut, flags);
        if (next >= 0) ++divided;
      }
    }
  }
  // Selected audio region events are divided into two regions of their file.
  struct RegionRef {
    int32_t at, file, region, track;
  };
  // A region event is remembered by its position, file, region and track, as pointers would not
  // outlast the insertions made while dividing.
  std::vector<RegionRef> regions;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e))
    if (e[0] == kStatusRegionLaunch && IsSelected(e))
      regions.push_back({static_cast<int32_t>(Get32(e) & ~0xFF), Get16(e + 12), Get16(e + 22), Get16(e + 14)});
  for (const RegionRef& ref : regions) {
    for (uint8_t* e = FirstHead(ObjectEvents(SeqObject(folder))); e; e = NextEvent(e)) {
      if (e[0] != kStatusRegionLaunch || static_cast<int32_t>(Get32(e) & ~0xFF) != ref.at || Get16(e + 12) != ref.file ||
          Get16(e + 22) != ref.region || Get16(e + 14) != ref.track)
        continue;
      // Event positions count from the origin, so the folder time is converted back.
      divided += SplitRegionEvent(e, folder, position + Origin() - kBar1);
      break;
    }
  }
  // New launches can stand out of order, so the list is sorted before the starts, launches and
  // cache are brought up to date from it.
  if (divided) {
    SortSeqEvents(folder);
    SyncLaunchStarts(folder);
    UpdateLaunches(folder);
    PlayListStale() = true;
    RefreshSongCache();
  }
  return divided;
}

void MoveLaunch(uint8_t* event, int32_t delta) {
  if (!event || !IsLaunchEvent(event)) return;
  ShiftEventPosition(event, delta);
  // Byte 12 of a region launch is a file number, so only a sequence launch has a start to carry
  // along.
  if (event[0] == kStatusLaunch)
    if (uint8_t* s = SeqObject(Get16(event + 12)))
      Put32(s + SeqField::StartOffset, static_cast<uint32_t>(Get32(s + SeqField::StartOffset) + (delta & ~0xFF)));
  PlayListStale() = true;
}

void FitSelectedLengths(int32_t folder, int mode) { FitSelectedLaunches(folder, mode == 2 ? 0 : 0x1000); }

// The product is formed in 64 bits, where it cannot overflow. From 0x40000 to 0x20000, an event at
// kBar1 + 0x10000 moves to kBar1 + 0x8000. oldLength must not be 0, which StretchSelectedContent
// ensures.
int32_t StretchedPosition(int32_t p, int32_t oldLength, int32_t newLength) {
  const int64_t scaled = kBar1 + (int64_t{p} - kBar1) * newLength / oldLength;
  if (scaled < 0 || scaled > 0x7EF0FFFF) return 0x7EF10000;
  return static_cast<int32_t>(scaled) & ~0xFF;
}

// Only events move here; the lengths of the sequences themselves stay as they are.
int StretchSelectedContent(int32_t folder, int32_t oldLength, int32_t newLength) {
  if (oldLength <= 0 || newLength <= 0 || newLength == oldLength) return 0;
  uint8_t* o = SeqObject(folder);
  if (!o) return 0;
  std::vector<int32_t> sequences;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && IsSelected(e) && SeqObject(Get16(e + 12))) sequences.push_back(Get16(e + 12));
  for (int32_t n : sequences) {
    for (uint8_t* e = FirstHead(ObjectEvents(SeqObject(n))); e; e = NextEvent(e)) {
      const int32_t p = Get32(e) & ~0xFF;
      Put32(e, static_cast<uint32_t>(StretchedPosition(p, oldLength, newLength)) | e[0]);
      if ((e[0] & 0xF0) == kStatusNote && IsLengthEvent(e)) {
        const int64_t l = int64_t{GetEventLength(e)} * newLength / oldLength;
        // Halving a note of 3 ticks (0x300) gives 0x180, cut down to 0x100, one tick.
        SetEventLength(e, static_cast<int32_t>(std::max<int64_t>(256, l & ~0xFF)));
      }
    }
    // An event far before bar 1 can scale below 0 and land at 0x7EF10000, behind the others, so
    // the order has to be restored.
    SortSeqEvents(n);
    PostUpdateEx(1076, nullptr, n, nullptr, nullptr);
  }
  return static_cast<int>(sequences.size());
}

void SyncLaunchStarts(int32_t folder) {
  uint8_t* o = SeqObject(folder);
  if (!o) return;
  const int32_t start = GetSeqStart(folder);
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch) continue;
    uint8_t* s = SeqObject(Get16(e + 12));
    // A sequence belonging to another folder keeps the start it has there.
    if (!s || Get32(s + SeqField::Parent) != folder) continue;
    Put32(s + SeqField::StartOffset, static_cast<uint32_t>(start + (Get32(e) & ~0xFF) - Origin()));
  }
}
