/*
 * Keeps the launch events of a folder in step with its track list; a launch names its track by a
 * negative number and carries its instrument beside it. Reconciling marks the launches in question
 * by lowering that number, then finds or inserts a track for them one by one. A separate pass
 * copies the instrument and mute bit from track to launch and recomputes loop ends. Gap closing,
 * legato and region copying edit the same event list. Inserting can move the song data, so the
 * walks that insert keep offsets and fetch the object again afterwards.
 */
#include "kestrom/song/FolderTracks.h"

#include "kestrom/audio/AudioTime.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/RegionOperations.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

namespace {

// With 1 the user is asked which side wins when instrument and track differ, with 3 the track
// wins, and with other values the instrument wins.
int gQuestionMode = 0;
int gInsertPosition = 0;
int32_t gOverlapTolerance = 0;
uint8_t* gFound = nullptr;

// Subtracted from a track word to mark it: track 3 is stored as -3 and marked as -10003. Track
// numbers must stay below 10000 for the two to be told apart.
constexpr int16_t kMarkOffset = 10000;

// Folder numbers are byte offsets into a table of four-byte entries, so a number that is negative
// or no multiple of 4 is refused before the lookup.
uint8_t* FolderObject(int32_t folder) {
  uint8_t* song = CurrentSong();
  if (!song || folder < 0 || folder % 4) return nullptr;
  uint8_t* o = GetSeq(folder);
  if (!o || o == NullObject(song) || !(o[SeqField::FolderFlags] & kFolderBit)) return nullptr;
  return o;
}

// Gives the track number with or without the mark: -3 and -10003 both yield 3.
int TrackOf(const uint8_t* launch) {
  int16_t mt = Get16(launch + 14);
  if (mt < -9999) mt = static_cast<int16_t>(mt + kMarkOffset);
  return -mt;
}

bool Marked(const uint8_t* launch) { return Get16(launch + 14) < -9999; }

int32_t TrackInstrument(int32_t folder, int n) {
  uint8_t* t = GetTrackEntry(folder, n);
  return t ? GetU16(t + 6) : -1;
}

// Tracks count from 1, so 0 can mean not found for the searches 0 and 2. Operation 1 replaces
// instrument `key` by `b`; 4 and 5 set or clear the mute bit on every track or on those with
// instrument `key`.
int OpOnFolder(int32_t folder, int operation, int32_t b, int32_t key) {
  const int tracks = GetTrackCount(folder);
  int result = operation == 3 ? 0xFFFF : 0;
  int holders = 0;
  for (int n = 1; n <= tracks; ++n) {
    uint8_t* t = GetTrackEntry(folder, n);
    if (!t) break;
    const int32_t instrument = GetU16(t + 6);
    switch (operation) {
      case 0: {
        uint8_t* env = GetEnvObject(instrument);
        if (env && (env[EnvField::Type] == 0 || env[EnvField::Type] == 5) && env[EnvField::Channel] == b) return n;
        break;
      }
      case 1:
        if (instrument == key) Put16(t + 6, static_cast<uint16_t>(b));
        break;
      case 2:
        if (instrument == b) return n;
        break;
      case 3:
        // Clears the bits of `b` and reports who held them: 0xFFFF for nobody, the track number
        // for a single holder, 0 for several. Holders 2 and 5 give first 2, then 0.
        if (t[2] & b) {
          ++holders;
          result = holders == 1 ? n : 0;
          t[2] = static_cast<uint8_t>(t[2] & ~b);
        }
        break;
      case 4:
      case 5:
        if (operation == 4 || instrument == key) t[3] = static_cast<uint8_t>(b ? (t[3] | 1) : (t[3] & ~1));
        break;
      default:
        break;
    }
  }
  // These operations change what launches take over from their track, so the launches are brought
  // up to date here.
  if (operation == 1 || operation == 4 || operation == 5) {
    CheckLaunches(folder);
    UpdateLaunches(folder);
  }
  return result;
}

}  // namespace

int& TrackQuestionMode() { return gQuestionMode; }
int& TrackInsertPosition() { return gInsertPosition; }
int32_t& OverlapTolerance() { return gOverlapTolerance; }
uint8_t*& FoundOnTrack() { return gFound; }

// A negative `folder` runs the operation over all folders. A search stops at the first folder with
// a hit, and the caller gets the track number without learning which folder it belongs to.
int TrackEntryOp(int32_t folder, int operation, int32_t b, int32_t key) {
  if (folder >= 0) return FolderObject(folder) ? OpOnFolder(folder, operation, b, key) : 0;
  int result = operation == 3 ? 0xFFFF : 0;
  for (int32_t n = 0; n + 4 <= TableSize(kSeqTable); n += 4) {
    if (!FolderObject(n)) continue;
    int r = OpOnFolder(n, operation, b, key);
    if ((operation == 0 || operation == 2) && r) return r;
    // Combines folders by the same rule as tracks: folder results of 0xFFFF, 4 and 0xFFFF give 4,
    // while 4 followed by 2 gives 0.
    if (operation == 3 && r != 0xFFFF) result = (result == 0xFFFF) ? r : 0;
  }
  return result;
}

int FindTrackForChannel(int32_t folder, int channel) { return TrackEntryOp(folder, 0, channel, 0); }

int FindRecordTrackOfInstrument(int32_t instrument, bool start) {
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  const int32_t folder = Get16(song + SongField::RecordFolder);
  const int n = TrackEntryOp(folder, 2, instrument, 0);
  if (n > 0 && start) Put16(song + SongField::RecordTrack, static_cast<uint16_t>(n));
  return n;
}

// When a track is inserted the list may move, so the caller must not use `launch` afterwards but
// find the event again by its offset.
int AssignTrackForLaunch(int32_t folder, uint8_t* launch, int32_t sourceFolder) {
  uint8_t* o = FolderObject(folder);
  if (!o || !launch) return 0;
  const int64_t at = launch - ObjectEvents(o);
  const int old = TrackOf(launch);
  const int32_t instrument = Get16(launch + 16);
  const int tracks = GetTrackCount(folder);
  // An unmarked launch takes the nearest track that already has its instrument; on equal distance
  // the lower number wins, so from track 4 with matches on 2 and 6 it goes to 2. A marked launch
  // skips the search and goes to a new track.
  if (!Marked(launch)) {
    int best = 0;
    for (int n = 1; n <= tracks; ++n) {
      if (TrackInstrument(folder, n) != instrument) continue;
      if (!best || std::abs(n - old) < std::abs(best - old)) best = n;
    }
    if (best) {
      Put16(launch + 14, static_cast<uint16_t>(-best));
      return best;
    }
  }
  const int16_t oldWord = Get16(launch + 14);
  const int position = gInsertPosition > 0 ? gInsertPosition : tracks + 1;
  const int made = InsertTrack(folder, position, instrument);
  if (made < 1) {
    // Without a new track the mark comes off again: -10003 returns to -3.
    if (Marked(launch)) Put16(launch + 14, static_cast<uint16_t>(oldWord + kMarkOffset));
    return old;
  }
  if (gInsertPosition > 0) ++gInsertPosition;
  uint8_t* t = GetTrackEntry(folder, made);
  Put16(t + 6, static_cast<uint16_t>(instrument));
  t[3] &= static_cast<uint8_t>(~1);
  if (uint8_t* s = sourceFolder >= 0 ? GetTrackEntry(sourceFolder, old) : nullptr) Put16(t + 4, GetU16(s + 4));
  o = FolderObject(folder);
  // A track inserted among the others moves the launches behind it up by one.
  if (made <= tracks)
    for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
      // Marked launches are left out because their words still hold old track numbers and wait for
      // their own turn.
      if (!IsLaunchEvent(e) || ObjectEvents(o) + at == e || Marked(e)) continue;
      const int tr = TrackOf(e);
      // With five tracks and a new one at 3, launches on 3, 4 and 5 move to 4, 5 and 6. Numbers
      // above the old count named no track and stay as they are.
      if (tr >= made && tr <= tracks) Put16(e + 14, static_cast<uint16_t>(-(tr + 1)));
    }
  launch = ObjectEvents(o) + at;
  // Selected launches with the same raw word and instrument follow to the new track, so they stay
  // together instead of asking for further tracks.
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e))
    if (IsLaunchEvent(e) && e != launch && IsSelected(e) && Get16(e + 14) == oldWord && Get16(e + 16) == instrument)
      Put16(e + 14, static_cast<uint16_t>(-made));
  Put16(launch + 14, static_cast<uint16_t>(-made));
  return made;
}

// Mode 1 marks the selected launches, mode 2 those beyond the last track. With either, the walk
// below also treats unmarked launches whose track is missing or has another instrument.
void SetFolderTrackCount(int32_t folder, int mode, int32_t sourceFolder) {
  uint8_t* o = FolderObject(folder);
  if (!o) return;
  if (Get16(o + SeqField::TrackListSize) & 0x1000) {
    AlertBox(1, "[1][Illegal track count][Exit]");
    return;
  }
  int tracks = GetTrackCount(folder);
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    // A launch already marked is skipped, as one removal could not undo a second subtraction.
    if (!IsLaunchEvent(e) || Marked(e)) continue;
    if ((mode == 1 && IsSelected(e)) || (mode == 2 && TrackOf(e) > tracks))
      Put16(e + 14, static_cast<uint16_t>(Get16(e + 14) - kMarkOffset));
  }
  bool assigned = false, asked = false;
  int answer = gQuestionMode == 3 ? 1 : 2;  // 1 keep the track, 2 keep the instrument
  int64_t at = 0;
  for (;;) {
    o = FolderObject(folder);
    uint8_t* list = ObjectEvents(o);
    uint8_t* e = FirstHead(list + at);
    if (!e) break;
    at = e - list;
    // After the last event the offset goes to the list end, where FirstHead finds nothing and the
    // loop stops.
    const int64_t next = NextEvent(e) ? NextEvent(e) - list : FindListEnd(e) - list;
    if (IsLaunchEvent(e)) {
      tracks = GetTrackCount(folder);
      if (Marked(e) || TrackOf(e) > tracks || TrackOf(e) < 1) {
        const int before = GetTrackCount(folder);
        AssignTrackForLaunch(folder, e, sourceFolder);
        if (GetTrackCount(folder) != before) assigned = true;
      } else if (TrackInstrument(folder, TrackOf(e)) != Get16(e + 16)) {
        if (!asked && gQuestionMode == 1) {
          // Asked at the first mismatch; the answer then holds for the remaining launches of this
          // run.
          asked = true;
          answer = AlertBox(1,
                            "[1][Instrument of object and track don't fit. Keep the Instrument and find a new Track? "
                            "][Keep Track|Keep Inst.]");
        }
        if (answer == 1 || gQuestionMode == 3) {
          Put16(e + 16, static_cast<uint16_t>(TrackInstrument(folder, TrackOf(e))));
        } else {
          const int before = GetTrackCount(folder);
          AssignTrackForLaunch(folder, e, sourceFolder);
          if (GetTrackCount(folder) != before) assigned = true;
        }
      }
      o = FolderObject(folder);
      list = ObjectEvents(o);
      // The header may have grown: the event keeps its place in the list.
      uint8_t* again = list + at;
      const int64_t nextAgain = NextEvent(again) ? NextEvent(again) - list : FindListEnd(again) - list;
      at = nextAgain;
      continue;
    }
    at = next;
  }
  SetTrackBound(kSeqTable, folder);
  if (assigned) PostUpdateEx(135, nullptr, folder, nullptr, nullptr);
}

int32_t RegionAnchorShift(int32_t, const uint8_t* event) {
  // A region plays from its anchor at the event's position: it starts the
  // anchor's frames earlier.
  const uint8_t* region = event && event[0] == kStatusRegionLaunch ? GetRegionOfRef(event) : nullptr;
  const int32_t anchor = region ? static_cast<int32_t>(GetU32(region + RegionField::Anchor)) : 0;
  if (anchor <= 0) return 0;
  // The result is in whole steps of 256, because the low byte of an event's position word holds
  // its status.
  return -(PosDeltaForSamplesSong(static_cast<int32_t>(GetU32(event) & ~0xFFu), anchor) & ~0xFF);
}

// A negative `key` is compared with the raw track word, so -2 looks for launches on track 2; key 0
// takes the first note and a positive key matches nothing. Without a hit the result is 0x7F000000
// and the found event is null.
int32_t FindNextOnTrack(const uint8_t* cell, int key) {
  gFound = nullptr;
  for (uint8_t* e = FirstHead(cell); e; e = NextEvent(e)) {
    if (key < 0 ? (IsLaunchEvent(e) && Get16(e + 14) == key) : (key == 0 && (e[0] & 0xF0) == kStatusNote)) {
      gFound = e;
      return Get32(e) & ~0xFF;
    }
  }
  return 0x7F000000;
}

void UpdateLaunches(int32_t folder) {
  uint8_t* o = FolderObject(folder);
  if (!o) return;
  const int tracks = GetTrackCount(folder);
  bool changed = false;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    if (!IsLaunchEvent(e)) continue;
    const int track = TrackOf(e);
    if (track >= 1 && track <= tracks) {
      uint8_t* t = GetTrackEntry(folder, track);
      Put16(e + 16, static_cast<uint16_t>(GetU16(t + 6) & ~3));
      e[4] = static_cast<uint8_t>((e[4] & ~0x10) | ((t[3] & 1) ? 0x10 : 0));
    }
    if (!(e[5] & 0x02)) continue;
    const int32_t pos = Get32(e) & ~0xFF;
    int32_t next = 0x7F000000;
    for (uint8_t* f = NextEvent(e); f; f = NextEvent(f))
      if (IsLaunchEvent(f) && Get16(f + 14) == Get16(e + 14) && (Get32(f) & ~0xFF) >= pos) {
        next = (Get32(f) & ~0xFF) + RegionAnchorShift(folder, f);
        break;
      }
    // The word holds start minus end: a start of 61440 with the next launch at 122880 gives
    // -61440. It is held at -256 or below for a next launch that begins at or before this start,
    // as an anchor shift can cause.
    const uint32_t word = next >= 0x7F000000 ? kNoLoopEnd : static_cast<uint32_t>(std::min(pos - next, -256));
    if (GetU32(e + 6) != word) {
      Put32(e + 6, word);
      changed = true;
      if (e[0] == kStatusRegionLaunch) PlayListStale() = true;
    }
  }
  if (changed) RefreshSongCache();
}

// Modes 0 and 4 shorten selected events that overlap their successor, 1 flags and counts overlaps,
// 2 fits the length to the successor's start, and 3 puts the successor at the event's end. Modes
// other than 1 return 0.
int CloseGaps(int32_t folder, int mode) {
  uint8_t* o = GetSeq(folder);
  if (!o || o == NullObject(CurrentSong())) return 0;
  int count = 0;
  // A launch is followed by the next launch with the same track word, a note by the next note of
  // any pitch with at least two cells, both in list order.
  auto nextOf = [](uint8_t* e) -> uint8_t* {
    for (uint8_t* f = NextEvent(e); f; f = NextEvent(f)) {
      if (IsLaunchEvent(e) ? (IsLaunchEvent(f) && Get16(f + 14) == Get16(e + 14))
                           : ((f[0] & 0xF0) == kStatusNote && GetEventCellCount(f) >= 2))
        return f;
    }
    return nullptr;
  };
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    const bool launch = e[0] == kStatusLaunch || e[0] == kStatusRegionLaunch;
    const bool note = (e[0] & 0xF0) == kStatusNote && GetEventCellCount(e) >= 2;
    if (!launch && !note) continue;
    uint8_t* n = nextOf(e);
    if (!n) continue;
    const int32_t start = Get32(e) & ~0xFF;
    const int32_t end = start + GetEventLength(e) + RegionAnchorShift(folder, e);
    const int32_t nextStart = (Get32(n) & ~0xFF) + RegionAnchorShift(folder, n);
    switch (mode) {
      case 0:
      case 4:
        // With tolerance 0, an event at 0 of length 0x1200 and a successor at 0x1000 overlap by
        // 0x200, and the length becomes 0x1000.
        if (IsSelected(e) && end - nextStart > gOverlapTolerance) SetEventLength(e, nextStart - start);
        break;
      case 1:
        if (end - nextStart > gOverlapTolerance) {
          e[5] |= 0x80;
          ++count;
        }
        break;
      case 2:
        if (IsSelected(e) && nextStart > start) SetEventLength(e, nextStart - start);
        break;
      case 3:
        // The successor is visited later at its new position, so moves chain: lengths 0x1000 and
        // 0x800 from position 0 put the second event at 0x1000 and the third at 0x1800. Its status
        // byte is put back into the low byte.
        if (IsSelected(e) && IsSelected(n)) Put32(n, (static_cast<uint32_t>(end) & ~0xFFu) | n[0]);
        break;
      default:
        break;
    }
  }
  // Sorting waits until here because the loop relies on the list order while positions change.
  SortEvents(ObjectEvents(GetSeq(folder)), nullptr);
  PlayListStale() = true;
  return count;
}

void CutLoopAtRecordPosition() {
  uint8_t* song = CurrentSong();
  if (!song) return;
  const int32_t folder = Get16(song + SongField::RecordFolder);
  const int16_t track = static_cast<int16_t>(-Get16(song + SongField::RecordTrack));
  const int32_t position = Get32(song + SongField::SongPosition);
  uint8_t* o = FolderObject(folder);
  if (!o) return;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    if (!IsLaunchEvent(e) || Get16(e + 14) != track || !(e[5] & 0x02)) continue;
    // Reverses the subtraction made in UpdateLaunches: start 0x2000 and word -0xF000 give the end
    // 0x11000.
    const int32_t loopEnd = GetU32(e + 6) == kNoLoopEnd ? 0x7F000000 : (Get32(e) & ~0xFF) - Get32(e + 6);
    if ((Get32(e) & ~0xFF) <= position && loopEnd > position) {
      Put32(e + 6, static_cast<uint32_t>(-61440));
      RefreshSongCache();
      return;
    }
  }
}

int CloseGapsInWindow(int mode) {
  const int32_t seq = CurrentSequence().number;
  if (seq < 0) return 0;
  // Mode 1 changes no position or length and takes no undo step. For the others the undo must be
  // saved before CloseGaps alters the list.
  if (mode != 1) MakeUndo(mode == 4 ? kUndoLaunchesAndTempo : kUndoAudioAndLaunches, seq, 0);
  const int count = CloseGaps(seq, mode);
  PostUpdateEx(mode == 1 ? 1075 : 1029, nullptr, seq, nullptr, nullptr);
  return count;
}

void LegatoLaunchesInCycle() {
  uint8_t* song = CurrentSong();
  const int32_t folder = CurrentSequence().number;
  if (!song || !FolderObject(folder)) return;
  MakeUndo(kUndoLaunchesAndTempo, folder, 0);
  const int32_t cycleStart = Get32(song + SongField::LeftLocator), cycleEnd = Get32(song + SongField::RightLocator);
  // Collects each track word once, from plain launches alone; region events take no part in the
  // legato.
  std::vector<int16_t> tracks;
  for (uint8_t* e = FirstHead(ObjectEvents(FolderObject(folder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && std::find(tracks.begin(), tracks.end(), Get16(e + 14)) == tracks.end())
      tracks.push_back(Get16(e + 14));
  for (int16_t track : tracks) {
    // The launches of the track in position order.
    auto onTrack = [&]() {
      std::vector<uint8_t*> out;
      for (uint8_t* e = FirstHead(ObjectEvents(FolderObject(folder))); e; e = NextEvent(e))
        if (e[0] == kStatusLaunch && Get16(e + 14) == track) out.push_back(e);
      return out;
    };
    std::vector<uint8_t*> launches = onTrack();
    // The first selected launch of the track is pulled back to the later of the cycle start and
    // the previous launch's end. With the cycle at 0, a previous end of 0x4000 and a start of
    // 0x6000, the shift is -0x2000.
    for (size_t i = 0; i < launches.size(); ++i) {
      if (!IsSelected(launches[i])) continue;
      const int32_t pos = Get32(launches[i]) & ~0xFF;
      int32_t target = cycleStart;
      if (i > 0) target = std::max(target, (Get32(launches[i - 1]) & ~0xFF) + GetEventLength(launches[i - 1]));
      if (pos > target && pos < cycleEnd) ShiftLaunchContent(launches[i], target - pos, false);
      break;
    }
    launches = onTrack();
    for (size_t i = 0; i < launches.size(); ++i) {
      if (!IsSelected(launches[i])) continue;
      const int32_t pos = Get32(launches[i]) & ~0xFF;
      const int32_t next = i + 1 < launches.size() ? std::min(Get32(launches[i + 1]) & ~0xFF, cycleEnd) : cycleEnd;
      // Lengthens the launched sequence up to the next launch or the cycle end, whichever comes
      // first. A launch that already reaches that far is not shortened.
      if (pos + GetEventLength(launches[i]) < next && next > pos) SetSeqLength(Get16(launches[i] + 12), next - pos);
    }
  }
  SortEvents(ObjectEvents(FolderObject(folder)), nullptr);
  PostUpdateEx(1029, nullptr, folder, nullptr, nullptr);
}

// ---- Regions made unique ------------------------------------------------------------

namespace {

// Whether an event before `at` in the list plays region `region` of `file`.
bool PlayedBefore(uint8_t* list, int64_t at, int32_t file, int32_t region) {
  for (uint8_t* e = FirstHead(list); e && e - list < at; e = NextEvent(e))
    if (e[0] == kStatusRegionLaunch && Get16(e + 12) == file && Get16(e + 22) == region) return true;
  return false;
}

}  // namespace

// The first event playing a region keeps it. With three selected events on region 4, the second
// and third are both compared with the first and get a copy each.
int MakeRegionsUnique(int32_t sequence) {
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(CurrentSong())) return 0;
  int made = 0;
  int64_t at = 0;
  for (;;) {
    uint8_t* list = ObjectEvents(GetSeq(sequence));
    uint8_t* e = FirstHead(list + at);
    if (!e) break;
    at = e - list;
    const int64_t next = NextEvent(e) ? NextEvent(e) - list : FindListEnd(e) - list;
    if (e[0] != kStatusRegionLaunch || !IsSelected(e)) {
      at = next;
      continue;
    }
    const int32_t file = Get16(e + 12), region = Get16(e + 22);
    if (!GetRegionOfRef(e) || !PlayedBefore(list, at, file, region)) {
      at = next;
      continue;
    }
    // The partner event is found before the region table grows.
    uint8_t* partner = FindPartnerEvent(sequence, e, false);
    // Kept as an offset, with -1 for no partner, because adding a region may move the list.
    const int64_t partnerAt = partner ? partner - list : -1;
    const int32_t copy = AddRegion(file, region, true);
    // A failed copy ends the walk; copies made before it stay and are announced below.
    if (copy < 0) break;
    list = ObjectEvents(GetSeq(sequence));
    Put16(list + at + 22, static_cast<uint16_t>(copy));
    if (partnerAt >= 0) Put16(list + partnerAt + 22, static_cast<uint16_t>(copy));
    ++made;
    at = NextEvent(list + at) ? NextEvent(list + at) - list : FindListEnd(list + at) - list;
  }
  if (made) {
    PostUpdateEx(1032, nullptr, -1, nullptr, nullptr);
    PlayListStale() = true;
  }
  return made;
}
