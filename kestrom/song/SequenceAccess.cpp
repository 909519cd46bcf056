/*
 * Turns sequence numbers, window records and event pointers into event lists, and reads or changes
 * the lengths those events have. Where a number leads nowhere, the list lookups hand out a shared
 * one-cell list, and they leave their result in gCurrent: SeqEventsSet fills it whole,
 * SongTableEvents only its object. A launch's length lives in its sequence, a note's in the cell
 * behind its head and a region event's in its region; GetEventLength and SetEventLength hide the
 * difference. Objects can move within the song block when cells or sequences come and go, so the
 * editing functions work with offsets and look objects up again.
 */
#include "kestrom/song/SequenceAccess.h"

#include "kestrom/audio/AudioTime.h"
#include "kestrom/audiofiles/AudioFileRecords.h"

#include <algorithm>

#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SongBlock.h"

namespace {

CurrentSequenceState gCurrent = {-1, nullptr, nullptr};
int gOverlapAnswer = 0;
// Alerts GetEventLength may still show; it counts down to 0 and then stays silent, so a damaged
// list cannot flood the user.
int gIllegalLaunchAlerts = 3;
// The length of an audio region launch whose region cannot be found.
constexpr int32_t kMissingRegionLength = 0xF0000;

// Callers share this one static cell, so a write through the returned pointer would change the
// empty list for everybody after.
uint8_t* EmptyList() {
  static uint8_t list[kCellSize] = {0x00, 0x00, 0x00, 0x7F, 0x00, 0x00};
  return list;
}

// The cell after a head, or null when it lies beyond what the list may use.
uint8_t* FollowingCell(const uint8_t* head) {
  const uint8_t* limit = CellLimit(head);
  const uint8_t* next = head + kCellSize;
  // The whole next cell must fit below the limit, not just its first byte. Without a limit nothing
  // is checked.
  if (limit && next + kCellSize > limit) return nullptr;
  return const_cast<uint8_t*>(next);
}

// A continuation cell has its top bit set and so reads as negative, which tells it from the head
// of the next event.
bool IsNoteWithLength(const uint8_t* e) {
  if ((e[0] & 0xF0) != kStatusNote) return false;
  const uint8_t* next = FollowingCell(e);
  return next && Get32(next) < 0;
}

}  // namespace

CurrentSequenceState& CurrentSequence() { return gCurrent; }
uint8_t* EmptyEventList() { return EmptyList(); }
int& OverlapAnswer() { return gOverlapAnswer; }

// Keeps the position in bits 8 to 30 and drops the status byte and the top bit, so the list stays
// in order. Continuation cells behind the head are not touched.
void ClearEvent(uint8_t* event) {
  Put32(event, GetU32(event) & 0x7FFFFF00u);
  Put16(event + 4, kClearedEventData);
}

int DeleteEventCells(uint8_t* event, int32_t sequence) {
  uint8_t* song = CurrentSong();
  if (!song || !event) return -1;
  if (sequence >= 0 && (event[0] & 0xF0) == kStatusLaunch) {
    uint8_t* object = GetSeqEntry(sequence);
    const int64_t eventOffset = event - song;
    const int64_t objectOffset = object ? object - song : -1;
    const uint32_t usedBefore = GetU32(song + SongField::UsedEnd);
    DeleteSeq(sequence);
    const int64_t removed = static_cast<int64_t>(usedBefore) - GetU32(song + SongField::UsedEnd);
    // Deleting the sequence closes its gap, so an event stored behind it slides down. With the
    // event at offset 5000, the object at 2000 and 300 bytes removed, the event is now at 4700; an
    // object behind the event shifts nothing.
    event = song + eventOffset - (objectOffset >= 0 && objectOffset < eventOffset ? removed : 0);
  }
  return RemoveCells(event, GetEventCellCount(event));
}

bool IsFolderIn(int table, int32_t number) {
  uint8_t* o = SeqTableEntryOrNull(table, number);
  return o && (o[SeqField::FolderFlags] & kFolderBit) != 0;
}

bool IsFolder(int32_t number) { return IsFolderIn(kSeqTable, number); }

bool IsLaunchFolder(const uint8_t* event) {
  return event && event[0] == kStatusLaunch && IsFolder(Get16(event + 12));
}

// Compares the whole status byte, so region launches get null here; RegionTarget tests only the
// high nibble and takes them too.
uint8_t* LaunchTarget(int table, const uint8_t* event) {
  if (!event || event[0] != kStatusLaunch) return nullptr;
  return SeqTableEntryOrNull(table, Get16(event + 12));
}

uint8_t* RegionTarget(int table, const uint8_t* event) {
  if (!event || (event[0] & 0xF0) != kStatusLaunch) return nullptr;
  int32_t number = GetLaunchSeq(event);
  return number < 0 ? nullptr : SeqTableEntryOrNull(table, number);
}

// Sets only the object of the current-sequence state. The number and track list remain those of
// the last SeqEventsSet, so they may belong to another sequence.
uint8_t* SongTableEvents(uint8_t* song, int table, int32_t number) {
  if (!song || number < 0 || seqempty(song, table, number) >= 2) {
    gCurrent.object = nullptr;
    return EmptyList();
  }
  uint8_t* object = SongTableEntryOrNullOf(song, table, number);
  gCurrent.object = object;
  return ObjectEvents(object);
}

uint8_t* SeqEvents(int table, int32_t number) { return SongTableEvents(CurrentSong(), table, number); }

// Sequence numbers go in steps of 4; a negative number or one such as 6 resets the whole state to
// none and yields the empty list.
uint8_t* SeqEventsSet(int32_t number) {
  uint8_t* object = number >= 0 && number % 4 == 0 ? GetSeqEntry(number) : nullptr;
  if (!object) {
    gCurrent = {-1, nullptr, nullptr};
    return EmptyList();
  }
  gCurrent = {number, object, object + kTrackListOffset};
  return ObjectEvents(object);
}

uint8_t* SeqFirstEvent(int32_t number) {
  uint8_t* p = SeqEventsSet(number);
  // Skips leading continuation cells, which read as negative. A step is taken only if another
  // whole cell fits below the limit, so the result can still be read.
  const uint8_t* limit = CellLimit(p);
  while ((!limit || p + 2 * kCellSize <= limit) && Get32(p) < 0) p += kCellSize;
  return p;
}

// The order of the tests decides when several flags are set: flags107 of 0x30 gives 22, not
// kEnvTable.
int GetWindowTable(const WindowTableView& w) {
  if (w.classWord == 34) return kGlobalListTable;
  if (w.flags107 & 0x20) return 22;
  if (w.flags108 & 0x01) return kTempoTable;
  if (w.flags107 & 0x10) return kEnvTable;
  return kSeqTable;
}

uint8_t* WindowEvents(const WindowTableView& w) { return SeqEvents(GetWindowTable(w), w.object); }

uint8_t* CurrentWindowEvents(const WindowTableView* front) {
  if (front) return WindowEvents(*front);
  gCurrent = {-1, nullptr, nullptr};
  return EmptyList();
}

// The top bit marks a colour as present, so index 0 is stored as 0x80 and differs from no colour.
// Word 0x0500 becomes 0x85, and SeqColorWord turns that back into 0x0500.
uint8_t SeqColorByte(int32_t colorWord) {
  return colorWord < 0 ? 0 : static_cast<uint8_t>(0x80 | ((colorWord >> 8) & 0x7F));
}

namespace {
// A sequence of the current song, not the null object free entries share.
uint8_t* ColoredSeq(int32_t number) {
  uint8_t* song = CurrentSong();
  uint8_t* seq = song ? GetSeq(number) : nullptr;
  // Writing a colour into the null object would show up in every free entry at once.
  return seq && seq != NullObject(song) ? seq : nullptr;
}
}  // namespace

int32_t SeqColorWord(int32_t number) {
  const uint8_t* seq = ColoredSeq(number);
  if (!seq || !(seq[kSeqColorByte] & 0x80)) return -1;
  return (seq[kSeqColorByte] & 0x7F) << 8;
}

bool SetSeqColorWord(int32_t number, int32_t colorWord) {
  uint8_t* seq = ColoredSeq(number);
  if (!seq) return false;
  seq[kSeqColorByte] = SeqColorByte(colorWord);
  return true;
}

int32_t SongDefaultColorWord() { return SeqColorWord(kRootFolder); }

// Reading can write: a stored length of zero or less is replaced by the minimum in the song
// itself. A missing sequence also reads as the minimum.
int32_t GetSeqLength(int32_t number) {
  uint8_t* seq = GetSeq(number);
  if (!seq) return kMinSeqLength;
  if (Get32(seq + SeqField::Length) <= 0) Put32(seq + SeqField::Length, kMinSeqLength);
  return Get32(seq + SeqField::Length);
}

void SetSeqLength(int32_t number, int32_t length) {
  uint8_t* seq = GetSeq(number);
  if (seq) Put32(seq + SeqField::Length, static_cast<uint32_t>(std::clamp(length, kMinSeqLength, kMaxSeqLength)));
}

bool IsLengthEvent(const uint8_t* event) {
  uint8_t t = event[0] & 0xF0;
  return t == kStatusLaunch || t == kStatusNote;
}

int32_t GetEventLength(const uint8_t* event) {
  uint8_t status = event[0];
  if (status == kStatusLaunch) return GetSeqLength(Get16(event + 12));
  // A region event lasts as long as its region plays from its position; a
  // missing region reads as one bar.
  if (status == kStatusRegionLaunch) {
    const uint8_t* region = GetRegionOfRef(event);
    if (!region) return kMissingRegionLength;
    const int32_t samples = static_cast<int32_t>(GetU32(region + RegionField::Length));
    // The position goes into the conversion along with the sample count. The result is cut to a
    // multiple of 256 and is at least 256, so a very short region still has a length.
    return std::max(0x100, PosDeltaForSamplesSong(static_cast<int32_t>(GetU32(event) & ~0xFFu), samples) & ~0xFF);
  }
  if ((status & 0xF0) == kStatusLaunch && gIllegalLaunchAlerts > 0) {
    --gIllegalLaunchAlerts;
    AlertBox(1, "[1][GetEventLength|Illegal Launch]");
  }
  const uint8_t* next = FollowingCell(event);
  if (!next) return 0;
  // The length is stored negated in the upper 24 bits: 0x300 is kept as 0xFFFFFD00 plus the low
  // byte. The cell is not tested for being a continuation, so callers must know that the event has
  // one.
  return static_cast<int32_t>(0u - (GetU32(next) & 0xFFFFFF00u));
}

// The guard matters because for other events GetEventLength would read the next cell as a length.
int32_t EventLengthIfAny(const uint8_t* event) { return IsLengthEvent(event) ? GetEventLength(event) : 0; }

// Returns 1 when the length was accepted and 0 when the event was left alone. For a launch the
// sequence itself is changed, so other launches of that sequence get the new length too.
int SetEventLength(uint8_t* event, int32_t length) {
  uint8_t status = event[0];
  if ((status & 0xF0) == kStatusNote) {
    if (!IsNoteWithLength(event)) return 0;
    uint8_t* next = event + kCellSize;
    int32_t l = std::clamp(length & ~0xFF, kMinNoteLength, kMaxNoteLength);
    // The low byte is kept and the top bit forced, so the cell remains a continuation. A request
    // of 0x3FF is cut to 0x300 and stored as 0xFFFFFD00 plus that byte.
    Put32(next, ((0u - static_cast<uint32_t>(l)) & 0xFFFFFF00u) | (GetU32(next) & 0xFFu) | 0x80000000u);
    return 1;
  }
  if (status == kStatusLaunch) {
    SetSeqLength(Get16(event + 12), length & ~0xFF);
    return 1;
  }
  // A region event: its region plays for the samples the length covers from
  // the event's position, no further than the end of its audio file. A locked
  // region, and a result below 256 samples, keep the old length.
  if (status == kStatusRegionLaunch) {
    uint8_t* region = GetRegionOfRef(event);
    // LastRegionFile takes no argument, so it must directly follow the lookup of the region it is
    // used with.
    const uint8_t* file = LastRegionFile();
    if (!region || !file || region[RegionField::Locked]) return 0;
    const int32_t from = static_cast<int32_t>(GetU32(event) & ~0xFFu);
    int64_t samples = SamplesForLengthSong(from, std::max(length & ~0xFF, 0));
    // Room is what the file holds from the region's start: with 100000 frames and a start of
    // 90000, a request for 20000 samples is cut to 10000.
    const int64_t room = static_cast<int64_t>(AF32(file, AudioFileField::Frames)) - AF32(region, RegionField::Start);
    samples = std::min(samples, room);
    if (samples < 256 || samples == AF32(region, RegionField::Length)) return 0;
    SetAF32(region, RegionField::Length, static_cast<int32_t>(samples));
    return 1;
  }
  return 0;
}

// A region gives its own sample count, unrounded. Launches and notes are converted at the song's
// base tempo, whatever their position; other events last 0.
int32_t EventDurationSamples(const uint8_t* event) {
  uint8_t t = event[0] & 0xF0;
  if (event[0] == kStatusRegionLaunch) {
    const uint8_t* region = GetRegionOfRef(event);
    return region ? static_cast<int32_t>(GetU32(region + RegionField::Length)) : 44100;  // missing: one second
  }
  if (t != kStatusLaunch && t != kStatusNote) return 0;
  uint8_t* song = CurrentSong();
  int32_t tempo = song ? Get32(song + SongField::BaseTempo) : 1200000;
  return SamplesForPosDelta(GetEventLength(event), tempo);
}

// Flag bit 0 takes all notes instead of the selected ones, bit 1 asks the user, and bit 2 spares
// notes ending no more than kMinSeqLength past the position. Without bit 1 notes are split
// unasked. The return value is just bit 1 of the flags.
int SplitNotesAt(int table, int32_t number, int32_t position, int flags) {
  if (position > kEndCell) return flags & 2;
  uint8_t* object = SeqTableEntryOrNull(table, number);
  uint8_t* song = CurrentSong();
  if (!object || !song || object == NullObject(song)) return flags & 2;
  const int32_t start = position & ~0xFF;
  const int32_t past = (flags & 4) ? start + kMinSeqLength : start;
  bool stop = false;
  // An offset is kept because inserting the second half of a note can shift cells.
  int64_t offset = ObjectEvents(object) - song;
  for (;;) {
    uint8_t* e = song + offset;
    const uint8_t* limit = CellLimit(e);
    if (limit && e + kCellSize > limit) break;
    int32_t w = Get32(e);
    // Second halves are inserted exactly at start, so this test also keeps the walk from visiting
    // them.
    if (w >= kEndCell || w >= start) break;
    offset += kCellSize;
    if (w < 0 || !IsNoteWithLength(e) || e[4] == 0) continue;
    if (!(flags & 1) && !IsSelected(e)) continue;
    int32_t noteStart = w & ~0xFF;
    int64_t end = static_cast<int64_t>(noteStart) + GetEventLength(e);
    if (end <= past) continue;
    int answer = 3;
    if (flags & 2) {
      // The answer is kept across calls with bit 1, so a run over several sequences asks once.
      if (!gOverlapAnswer)
        gOverlapAnswer = AlertBox(1, "[1][Overlapping Notes found!|Do you want to keep,|to shorten or to split those?]"
                                     "[Keep|Shorten|Split]");
      answer = gOverlapAnswer;
    }
    if (answer == 1) {
      stop = true;
      break;
    }
    uint8_t status = e[0], key = e[5] & 0x7F, velocity = e[4];
    // Both positions are multiples of 256 and the note begins before start, so the first part is
    // at least kMinNoteLength. A note at 0x1000 of length 0x800 cut at 0x1300 keeps 0x300 and
    // leaves 0x500 for the second part.
    SetEventLength(e, start - noteStart);
    if (answer == 3) {
      int32_t rest = static_cast<int32_t>(std::min<int64_t>(end - start, kMaxNoteLength));
      if (rest < kMinNoteLength) continue;
      uint8_t* n = InsertEventCells(object, 2, start | status, 0);
      if (!n) break;
      n[0] = status;
      n[4] = velocity;
      n[5] = key;
      Put32(n + kCellSize, kContinuationCell | ((0u - static_cast<uint32_t>(rest)) & 0x7FFFFF00u) | 0x80u);
      object = SeqTableEntryOrNull(table, number);
    }
  }
  (void)stop;
  // A call without bit 1 that gets this far forgets the answer, so the next asking run puts the
  // question again.
  if (!(flags & 2)) gOverlapAnswer = 0;
  return flags & 2;
}

MasterRecord* ScoreFontMemory() {
  static Handle fonts = nullptr;
  // After a failed allocation the handle is still null, so the next call tries again.
  if (!fonts) {
    fonts = NewHandleClear(256);
    if (!fonts) AlertBox(1, "[1][Not enough memory for|Score fonts][Cancel]");
  }
  return fonts;
}

int16_t ThrottledAlert(uint32_t* timeStore, const char* text) {
  uint32_t now = SysTicks();
  // The signed difference keeps working when the tick counter wraps. An alert at tick 1000 stores
  // 1400; calls up to 1400 return 0 and 1401 shows it again.
  if (static_cast<int32_t>(now - *timeStore) <= 0) return 0;
  *timeStore = now + 400;
  return AlertBox(1, text);
}

bool IsWindowFolder(const WindowTableView* front) {
  return front && IsFolderIn(GetWindowTable(*front), front->object);
}

namespace {
// The sequence whose object holds a cell, and the cell's offset in it.
bool OwnerOf(const uint8_t* cell, int32_t* number, ptrdiff_t* offset) {
  uint8_t* song = CurrentSong();
  const int32_t size = TableSize(kSeqTable);
  for (int32_t n = 0; n < size; n += 4) {
    uint8_t* o = GetSeq(n);
    // Free entries share the null object, so a match there would name the wrong sequence.
    if (!o || o == NullObject(song)) continue;
    if (cell >= o && cell < o + ObjectSpan(song, o)) {
      *number = n;
      *offset = cell - o;
      return true;
    }
  }
  return false;
}
}  // namespace

int MoveLaunchContent(uint8_t* target, uint8_t* source, bool copyHeader) {
  uint8_t* song = CurrentSong();
  if (!song || !target || !source || target[0] != kStatusLaunch || source[0] != kStatusLaunch) return -1;
  // Objects move when sequences are made: the target is kept as a place in its folder.
  int32_t folder = -1;
  ptrdiff_t targetAt = 0;
  if (!OwnerOf(target, &folder, &targetAt)) return -1;
  const int32_t from = Get16(source + 12);
  // An event sounds at its launch's position plus its own, so the difference between the launches
  // keeps the song time: source at 0x30000 and target at 0x20000 give a shift of 0x10000.
  const int32_t shift = (Get32(source) & ~0xFF) - (Get32(target) & ~0xFF);
  const int32_t behind = kBar1 + GetEventLength(source);
  // The selection carries the choice: CopyEvents and DeleteEvents below are given no range.
  if (SelectEventsInRange(kSeqTable, from, behind, kEndCell, 0, 0, false) == 0) return 1;
  int32_t to = Get16(target + 12);
  uint8_t* seq = to > 0 ? GetSeq(to) : nullptr;
  const bool hasSeq = seq && seq != NullObject(song);
  const int32_t made = CopyEvents(nullptr, kSeqTable, from, kSeqTable, hasSeq ? to : -1, shift, 0);
  // Leaving before DeleteEvents means a failed copy does not cost the source its events.
  if (made < 0) return -1;
  if (!hasSeq) {
    to = made;
    // The target pointer may be stale after the copy, so the launch is found again through its
    // folder and offset.
    Put16(GetSeq(folder) + targetAt + 12, static_cast<uint16_t>(to));
    Put32(GetSeq(to) + SeqField::Parent, static_cast<uint32_t>(folder));
  }
  DeleteEvents(kSeqTable, from, 0);
  if (copyHeader) {
    // The header copy would bring the source's parent along, so the target's own is saved and put
    // back.
    const int32_t parent = Get32(GetSeq(to) + SeqField::Parent);
    CopyObjectHeader(CurrentSong(), kSeqTable, from, kSeqTable, to);
    Put32(GetSeq(to) + SeqField::Parent, static_cast<uint32_t>(parent));
  }
  PostUpdateEx(129, nullptr, from, nullptr, nullptr);
  PostUpdateEx(129, nullptr, to, nullptr, nullptr);
  return 0;
}

namespace {
AboutTextHook gAboutText = nullptr;
}

AboutTextHook& AboutWindowText() { return gAboutText; }

// The text is static, so the returned pointer stays valid; it is returned even when no hook is
// set.
const char* ShowVersion(int command) {
  if (command != 1) return nullptr;
  static const char kVersion[] = "Vers. 1.0.1";
  if (gAboutText) gAboutText(kVersion);
  return kVersion;
}
