/*
 * Answers questions about the folder tree and reshapes it: parents and ancestors, lengths fitted
 * to content, new launches, merging, and a walk with callbacks. Sequences are numbers into the
 * sequence table, and a folder's list holds launches that point to further sequences, so going up
 * follows the Parent field and going down follows the launches. Calls that change the song can
 * move objects, so the code keeps offsets or numbers across them and works out the addresses
 * again. Several results pass through shared state: gExtent holds the last content measurement,
 * gWalk the running walk, and the answers to size questions are remembered between calls.
 */
#include "kestrom/song/SeqTree.h"

#include <algorithm>
#include <cstring>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"
#include "kestrom/song/ValueChange.h"

namespace {

ContentExtentInfo gExtent;
// Positions and lengths keep ticks above the low byte, so this is 240 ticks.
int32_t gMinimumContent = 240 << 8;
int32_t gFitAnswered = -1;  // folder whose fit question was answered
bool gFitChange = false;
// After a Cancel, FitSeqLengthEx does not ask about this sequence again until a question about
// another one has been answered. The length and beginning questions share it, so one Cancel
// silences both.
int32_t gDeclinedSeq = -1;
int gMergeTrack = 0;

// There is one state for all walks. WalkSeqTree saves the callback, filter and count around a
// nested walk, while begin and end stay in force until they are replaced.
struct WalkState {
  int nesting = 0;
  WalkCallback callback;
  int filter = -1;
  int reported = 0;
  FolderCallback begin, end;
  bool changed = false;
  bool stay = false;
} gWalk;

// Set on all sequences before a walk and cleared on each folder that is entered, so a folder found
// without it has been entered before.
constexpr uint16_t kVisitMark = 0x0001;

uint8_t* SeqObject(int32_t n) {
  uint8_t* song = CurrentSong();
  // Table entries are four bytes wide, so a number that is not a multiple of 4 cannot be an entry.
  if (!song || n < 0 || n % 4) return nullptr;
  uint8_t* o = GetSeq(n);
  return o == NullObject(song) ? nullptr : o;
}

int32_t RootOf(uint8_t* song) { return Get32(song + SongField::RootFolder); }

void MarkAll() {
  uint8_t* song = CurrentSong();
  for (int32_t n = 0; n + 4 <= TableSize(kSeqTable); n += 4)
    if (uint8_t* o = SeqObject(n)) Put16(o + SeqField::Flags, GetU16(o + SeqField::Flags) | kVisitMark);
  (void)song;
}

// Any second visit counts as circular, also a folder that is launched from two places.
bool Visit(uint8_t* o) {
  uint16_t f = GetU16(o + SeqField::Flags);
  if (!(f & kVisitMark)) {
    AlertBox(1, "[1][Circular Structure!|Please report how you did this...|Try emptying the trash.][EXIT]");
    return false;
  }
  Put16(o + SeqField::Flags, static_cast<uint16_t>(f & ~kVisitMark));
  return true;
}

void SetSongLength(int32_t length) {
  // The song end is kept as a position, so a length of 0 is stored as bar 1.
  if (uint8_t* song = CurrentSong()) Put32(song + SongField::SongEnd, static_cast<uint32_t>(kBar1 + length));
}

}  // namespace

ContentExtentInfo& LastContentExtent() { return gExtent; }
int32_t& MinimumContentLength() { return gMinimumContent; }
int& MergeTrackFilter() { return gMergeTrack; }
bool& WalkStay() { return gWalk.stay; }
bool& WalkFolderChanged() { return gWalk.changed; }

// Rounds down to a bar line counted from bar 1, or up with bit 0; the other flag bits have no
// effect here. With bars of 100 units, 250 behind bar 1 becomes 200 or 300, and 50 before it
// becomes -100 or 0.
int32_t QuantizeToGrid(int32_t position, int flags) {
  const int64_t bar = static_cast<int64_t>(TicksPerBar(position)) << 8;
  const int64_t rel = static_cast<int64_t>(position & ~0xFF) - kBar1;
  // Integer division cuts towards zero, so distances before bar 1 need their own form to be
  // rounded down as well.
  int64_t q = rel >= 0 ? rel / bar * bar : -((-rel + bar - 1) / bar) * bar;
  if ((flags & 1) && q < rel) q += bar;
  return static_cast<int32_t>(std::clamp<int64_t>(q + kBar1, 0, 0x7EF10000));
}

int32_t GetSeqStartOfSong(uint8_t* song, int32_t sequence) {
  uint8_t* o = SongTableEntryOrNullOf(song, kSeqTable, sequence);
  // A missing sequence gives 0, which a caller cannot tell from a real start offset of 0.
  if (!o || o == NullObject(song)) return 0;
  return Get32(o + SeqField::StartOffset);
}

int32_t GetSeqStart(int32_t sequence) { return GetSeqStartOfSong(CurrentSong(), sequence); }

// The root and the extra top folder count as having no parent and give -1, whatever their Parent
// field holds.
int32_t GetParentSeq(int32_t sequence) {
  uint8_t* song = CurrentSong();
  if (!song || sequence <= 0 || sequence == RootOf(song)) return -1;
  uint8_t* o = SeqObject(sequence);
  if (!o) return -1;
  if (sequence == Get32(song + SongField::ExtraTopFolder)) return -1;
  return Get32(o + SeqField::Parent);
}

// Returns 0 only if the chain of parents reaches the root. A missing object, a nonzero Alias on
// the way or a missing parent gives 1, and the step limit makes a circular chain end with 1 too.
int IsSeqDetached(int32_t sequence) {
  uint8_t* song = CurrentSong();
  if (!song) return 1;
  if (sequence < 0 || sequence % 4) {
    AlertBox(1, "[3][Illegal Sequence number][Exit]");
    return 1;
  }
  const int32_t root = RootOf(song);
  int32_t n = sequence;
  for (int steps = 0; steps <= 40; ++steps) {
    if (n == root) return 0;
    uint8_t* o = SeqObject(n);
    if (!o) return 1;
    if (Get32(o + SeqField::Alias) != 0) return 1;
    int32_t parent = Get32(o + SeqField::Parent);
    if (parent <= 0) {
      // A side effect of the question: a remembered sequence whose chain ends without a parent is
      // forgotten.
      if (Get32(song + SongField::RememberedSeq2) == sequence) Put32(song + SongField::RememberedSeq2, 0);
      return 1;
    }
    n = parent;
  }
  return 1;
}

// The result is a distance plus one: 1 if both are the same, 2 for the direct parent, 3 for the
// folder above that, and 0 if a is not found. The root is compared before the climb ends there.
int IsAncestorOf(int32_t a, int32_t b) {
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  int32_t n = b;
  for (int steps = 0; steps < 40; ++steps) {
    if (n == a) return steps + 1;
    if (n == RootOf(song) || n <= 0) return 0;
    uint8_t* o = SeqObject(n);
    if (!o) return 0;
    n = Get32(o + SeqField::Parent);
  }
  return 0;
}

// Tells whether b is launched by a selected launch of list a or lies anywhere beneath one.
int checkseqmember(int table, int32_t a, int32_t b) {
  if (a < 0 || b < 0) {
    AlertBox(1, "[1][checkseqmember|Undefined index][Exit]");
    return 0;
  }
  uint8_t* o = SeqTableEntryOrNull(table, a);
  if (!o || o == NullObject(CurrentSong())) return 0;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    if (!IsLaunchEvent(e) || !IsSelected(e)) continue;
    const int32_t n = GetLaunchSeq(e);
    if (n < 0) continue;
    if (n == b || IsAncestorOf(n, b)) return 1;
  }
  return 0;
}

int32_t GetSeqAlias(int32_t sequence) {
  uint8_t* o = SeqObject(sequence);
  return o ? Get32(o + SeqField::Alias) : 0;
}

// Measures from bar 1, not from the first event, and returns at least the minimum length. The
// earliest position and the track range are left in gExtent until the next call, also for an empty
// list.
int32_t SeqContentExtent(int table, int32_t entry, bool all) {
  gExtent = ContentExtentInfo{};
  gExtent.first = kEndCell;
  gExtent.lowTrack = 9999;
  int32_t end = kBar1;
  uint8_t* o = SeqTableEntryOrNull(table, entry);
  if (o && o != NullObject(CurrentSong())) {
    for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
      if (!all && !IsSelected(e)) continue;
      const int32_t pos = Get32(e) & ~0xFF;
      gExtent.first = std::min(gExtent.first, pos);
      int32_t length = EventLengthIfAny(e);
      // Added in 64 bits and then limited, since a position plus a long length could overflow.
      const int64_t eventEnd = std::min<int64_t>(static_cast<int64_t>(pos) + length, kEndCell);
      end = std::max<int32_t>(end, static_cast<int32_t>(eventEnd));
      if (IsLaunchEvent(e)) {
        int track = -Get16(e + 14);
        gExtent.lowTrack = std::min(gExtent.lowTrack, track);
        gExtent.highTrack = std::max(gExtent.highTrack, track);
      }
    }
  }
  // The start values used for the comparisons are replaced so that callers do not take them for
  // real positions or tracks.
  if (gExtent.first == kEndCell) gExtent.first = kBar1;
  if (gExtent.lowTrack == 9999) gExtent.lowTrack = 0;
  return std::max(end - kBar1, gMinimumContent);
}

// ---- Fitting ------------------------------------------------------------------------

void ForgetFitQuestion() {
  // After this, FitLaunchLength asks about looped objects again.
  gFitAnswered = -1;
  gFitChange = false;
}

// Makes the sequence end on a bar line of the folder and returns its length then, or -1 if this is
// not a plain launch. With bars of 100 units, a launch 30 behind bar 1 and content of 150 reach
// 180, which is rounded to 200 and gives a length of 170.
int32_t FitLaunchLength(int32_t folder, uint8_t* launch, int flags) {
  if (!launch || launch[0] != kStatusLaunch) return -1;
  uint8_t* song = CurrentSong();
  const int32_t seq = Get16(launch + 12);
  const int32_t position = Get32(launch) & ~0xFF;
  const int64_t launchAt = launch - song;
  const int32_t extent = SeqContentExtent(kSeqTable, seq, true);
  // Read straight away, as the next measurement overwrites it.
  const int32_t first = gExtent.first;
  const int32_t end = QuantizeToGrid(static_cast<int32_t>(std::min<int64_t>(int64_t{position} + extent, 0x7EF10000)),
                                     flags | 1);
  const int32_t length = std::max(end - position, kMinSeqLength);
  int32_t before = 0;
  // Content before bar 1 is rounded down to a whole bar and added at the front. Flag 0x1000 leaves
  // the front as it is.
  if (!(flags & 0x1000) && first < kBar1) before = kBar1 - QuantizeToGrid(first, 0);
  // Tested before the question, so the user is not asked about a change that would do nothing.
  if (length == GetSeqLength(seq) && before == 0) return length;
  if (launch[5] & 0x02) {
    // The answer holds for all looped launches of one folder. The second button, Change, returns
    // 2.
    if (gFitAnswered != folder) {
      gFitAnswered = folder;
      gFitChange = AlertBox(1,
                            "[1][Change the size of|looped objects?|A change will affect the|loop length.][No|"
                            "Change]") == 2;
    }
    if (!gFitChange) return GetSeqLength(seq);
  }
  SetSeqLength(seq, length + before);
  if (before > 0) ShiftLaunchContent(song + launchAt, -before, false);
  RefreshSongCache();
  return GetSeqLength(seq);
}

void FitSelectedLaunches(int32_t folder, int flags) {
  uint8_t* song = CurrentSong();
  uint8_t* o = SeqObject(folder);
  if (!o) return;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch || !IsSelected(e)) continue;
    // The offset within the list survives the fitting; the object and the event address are looked
    // up again after it.
    const int64_t at = e - ObjectEvents(o);
    FitLaunchLength(folder, e, flags);
    o = SeqObject(folder);
    e = ObjectEvents(o) + at;
  }
  // Sorted only after the walk, since reordering would make the saved offset point to a different
  // event.
  SortEvents(ObjectEvents(SeqObject(folder)), nullptr);
  (void)song;
}

void FitSeqLength(int32_t sequence) { FitSeqLengthEx(sequence, 2, false); }

// Climbs from the sequence to the root and adapts each level whose content no longer fits. Only
// the first level asks the user, and the root is adapted without a question. In mode 2 the first
// level looks at selected events alone. A Cancel does not stop the climb.
void FitSeqLengthEx(int32_t sequence, int mode, bool post) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  const int32_t root = RootOf(song);
  bool firstLevel = true;
  int32_t n = sequence;
  for (int level = 0; level < 40 && n >= 0; ++level) {
    uint8_t* o = SeqObject(n);
    if (!o) return;
    // Event starts only (note lengths do not count), except that a launch
    // reaches to the end of its sequence: a folder ending where its last
    // sequence starts would cut that sequence off. A launch's position
    // counts from the folder origin, which stands for the folder's bar 1;
    // the root folder's bar 1 lies at its start offset from the song's.
    const int32_t origin = Get32(song + SongField::FolderOrigin) - (n == root ? Get32(o + SeqField::StartOffset) : 0);
    int32_t last = kBar1, first = kEndCell;
    for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
      if (mode == 2 && level == 0 && !IsSelected(e)) continue;
      const int32_t pos = Get32(e) & ~0xFF;
      int64_t reach = pos;
      // For a launch this is the last unit it covers, on the content scale. One that begins four
      // bars after the origin and is two bars long reaches the last unit of bar 6, so a folder of
      // six bars still fits.
      if (IsLaunchEvent(e) && Get16(e + 12) >= 0)
        reach += int64_t{kBar1} - origin + std::max(GetSeqLength(Get16(e + 12)), 1) - 1;
      last = static_cast<int32_t>(std::max<int64_t>(last, std::min<int64_t>(reach, kEndCell - 1)));
      first = std::min(first, pos);
    }
    const int32_t length = GetSeqLength(n);
    uint8_t* own = n == root ? nullptr : FindParentLaunch(n);
    // The length of a looped sequence is its loop length, so it is not extended here. Its
    // beginning can still be adapted below.
    const bool looped = own && (own[5] & 0x02);
    if (last - kBar1 > length && !looped) {
      bool adapt = n == root;
      if (!adapt && firstLevel && gDeclinedSeq != n) {
        adapt = AlertBox(1, "[2][Last Operation exceeds|Folder or Sequence Length!|Adapt Size?][Cancel|Adapt]") == 2;
        gDeclinedSeq = adapt ? -1 : n;
      } else if (!adapt && !firstLevel) {
        adapt = true;
      }
      if (adapt) {
        int32_t newLength = QuantizeToGrid(last + 1, 0x801) - kBar1;
        SetSeqLength(n, newLength);
        if (n == root) SetSongLength(GetSeqLength(n));
        if (post) PostUpdateEx(1029, nullptr, n, nullptr, nullptr);
      }
    }
    // The first value is still kEndCell when no event was counted, and then there is nothing to
    // adapt.
    if (first <= kLowestPosition && first != kEndCell) {
      bool adapt = n == root;
      if (!adapt && firstLevel && gDeclinedSeq != n) {
        adapt =
            AlertBox(1, "[2][Last Operation exceeds|Folder or Sequence Beginning!|Adapt Size?][Cancel|Adapt]") == 2;
        gDeclinedSeq = adapt ? -1 : n;
      } else if (!adapt && !firstLevel) {
        adapt = true;
      }
      if (adapt) {
        // Whole bars, rounded away from bar 1: an event half a bar before it makes b one bar.
        const int32_t b = kBar1 - QuantizeToGrid(first, 0x200);
        if (n == root) {
          o = SeqObject(n);
          // The root has no launch that could be moved, so its start offset goes back by b, its
          // length grows by b and its events move forward by b. Together the events keep their
          // place in the song.
          Put32(o + SeqField::StartOffset, static_cast<uint32_t>(Get32(o + SeqField::StartOffset) - b));
          SetSeqLength(n, GetSeqLength(n) + b);
          SetSongLength(GetSeqLength(n));
          PlayListStale() = true;
          if (post) PostUpdateEx(1029, nullptr, n, nullptr, nullptr);
          // All events are selected so that the change below covers the whole list; this replaces
          // the selection that was there.
          for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) e[5] |= 0x80;
          ValueChange(kSeqTable, n, b >> 8, 1);
        } else if (FindParentLaunch(n)) {
          const int32_t parent = FoundParent();
          uint8_t* plist = ObjectEvents(SeqObject(parent));
          // In the parent's list only the launch of this sequence may be selected when ValueChange
          // is called there.
          for (uint8_t* e = FirstHead(plist); e; e = NextEvent(e)) e[5] &= 0x7F;
          FindParentLaunch(n)[5] |= 0x80;
          ValueChange(kSeqTable, parent, -b, 43);
          RefreshSongCache();
          if (post) PostUpdateEx(1076, nullptr, n, nullptr, nullptr);
        }
      }
    }
    // From here on the levels above follow without asking.
    firstLevel = false;
    if (n == root) break;
    n = GetParentSeq(n);
  }
}

// Puts a launch for an existing sequence into a folder and returns it, or null. A negative
// position is taken from the sequence's first event, or from the song position if it is empty.
// Without a track the first launch's track is used, or track 1.
uint8_t* CreateLaunchForSeq(int32_t folder, int32_t sequence, int track, int32_t position, int32_t length, bool post,
                            int flags) {
  uint8_t* song = CurrentSong();
  uint8_t* o = SeqObject(sequence);
  if (!song || !o) return nullptr;
  uint8_t* first = FirstHead(ObjectEvents(o));
  // Launch positions are folder coordinates, in which the folder origin
  // stands for the launched sequence's bar 1; the sequence's content counts
  // from bar 1 itself. `content` is the launch's place on the content scale.
  const int32_t origin = Get32(song + SongField::FolderOrigin);
  int32_t content;
  if (position >= 0)
    content = position - origin + kBar1;
  else if (!first)
    content = Get32(song + SongField::SongPosition) - GetSeqStart(folder);
  else if (IsLaunchEvent(first))
    content = (Get32(first) & ~0xFF) - origin + kBar1;
  else
    content = Get32(first) & ~0xFF;
  content = QuantizeToGrid(content, flags | 0x300);
  position = content - kBar1 + origin;
  if (track <= 0) track = (first && IsLaunchEvent(first)) ? -Get16(first + 14) : 1;
  if (track <= 0) track = 1;
  // The launch takes over the distance from bar 1, so the content gives it up. If the first event
  // lies on the second beat of bar 5, the launch goes to bar 5 and the events move back four bars,
  // which leaves the event where it was heard. Flag 0x1000 suppresses the move.
  if (first && !(flags & 0x1000) && content != kBar1) {
    for (uint8_t* e = first; e; e = NextEvent(e)) e[5] |= 0x80;
    ValueChange(kSeqTable, sequence, (kBar1 - content) >> 8, 1);
    for (uint8_t* e = FirstHead(ObjectEvents(SeqObject(sequence))); e; e = NextEvent(e)) e[5] &= 0x7F;
  }
  uint8_t* launch = InsertNewLaunch(folder, position, sequence, track, post);
  if (!launch) return nullptr;
  if (uint8_t* t = GetTrackEntry(folder, track); t && (t[3] & 1)) launch[4] |= 0x10;
  // Setting the length can move data, so the launch is kept as an offset into the song.
  const int64_t at = launch - song;
  if (length > 0)
    SetSeqLength(sequence, QuantizeToGrid(content + length, 1) - content);
  else
    FitLaunchLength(folder, launch, flags | 0x1000);
  return song + at;
}

// Moves the selected events into a sequence of their own and returns its number, or -1 if nothing
// is selected and keepEmpty is off. Bit 0 of deleteFlags leaves the originals in place, which
// makes it a copy.
int32_t ExtractToNewSeq(int32_t sequence, int32_t folder, int32_t position, int32_t length, int deleteFlags,
                        int flags, bool keepEmpty) {
  uint8_t* o = SeqObject(sequence);
  if (!o) return -1;
  const bool any = FindSelectedEvent(ObjectEvents(o), 0x8000) != nullptr;
  if (!any && !keepEmpty) return -1;
  const int32_t made =
      CopyEvents(nullptr, kSeqTable, sequence, kSeqTable, -1, 0, keepEmpty ? kCopyCreateEmpty : 0);
  if (made < 0) return -1;
  if (!(deleteFlags & 1)) DeleteEvents(kSeqTable, sequence, 0);
  // Launched in the folder, or inside the old sequence when no folder is given.
  const int32_t into = folder >= 0 ? folder : sequence;
  CreateLaunchForSeq(into, made, 0, position, length, false, flags);
  return made;
}

int32_t MergeLaunches(int table, int32_t folder, int flags, bool setTracks, bool recordTrackMode) {
  uint8_t* song = CurrentSong();
  uint8_t* o = SeqTableEntryOrNull(table, folder);
  if (!song || !o || o == NullObject(song)) return -1;
  const int16_t recordTrack = static_cast<int16_t>(-Get16(song + SongField::RecordTrack));
  // Decides which launches take part: selected, pointing to an existing sequence that is not an
  // alias, and on the filter track if one is set. Record track mode also leaves out folders,
  // launches with bit 0x08 in byte 4 and all other tracks.
  auto qualifies = [&](const uint8_t* e) {
    if (e[0] != kStatusLaunch || !IsSelected(e)) return false;
    uint8_t* target = SeqObject(Get16(e + 12));
    if (!target || Get32(target + SeqField::Alias) != 0) return false;
    if (recordTrackMode && (Get16(e + 14) != recordTrack || (target[SeqField::FolderFlags] & kFolderBit) || (e[4] & 8)))
      return false;
    return gMergeTrack == 0 || -Get16(e + 14) == gMergeTrack;
  };
  if (recordTrackMode) {
    int selected = 0;
    for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) selected += IsSelected(e) ? 1 : 0;
    if (selected < 2) return -1;
  }
  uint8_t* firstLaunch = nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e && !firstLaunch; e = NextEvent(e))
    if (qualifies(e)) firstLaunch = e;
  if (!firstLaunch) return -1;
  // The values are taken out of the launch now, because its address need not hold once the
  // sequence has been duplicated.
  const int track = -Get16(firstLaunch + 14);
  const int32_t firstPos = Get32(firstLaunch) & ~0xFF;
  const int32_t instrument = Get16(firstLaunch + 16);
  const int32_t merged = DuplicateSeqObject(nullptr, kSeqTable, Get16(firstLaunch + 12), kSeqTable, -1, 0);
  if (merged < 0) return -1;
  uint8_t* m = SeqObject(merged);
  // The name is cleared in full and at most one byte less is copied, so a zero remains at the end.
  std::memset(m + SeqField::Name, 0, kSeqNameLength);
  if (DeletedLaunch().valid && DeletedLaunch().instrument == instrument) {
    std::memcpy(m + SeqField::Name, DeletedLaunch().name, kSeqNameLength - 1);
  } else {
    const char* mark = LookupText(MakeTextId('G', 'i', '9'));
    if (!mark || !std::strcmp(mark, kTextNotFound)) mark = "*merged";
    std::strncpy(reinterpret_cast<char*>(m + SeqField::Name), mark, kSeqNameLength - 1);
  }
  Put32(m + SeqField::StartOffset, 0);
  Put32(m + SeqField::Parent, static_cast<uint32_t>(folder));
  int32_t latest = firstPos;
  bool looped = false;
  StructLock();
  // Each round searches from the start of the list again, because copying and deleting change the
  // song. It ends because every handled launch is either cleared or deselected and so no longer
  // qualifies.
  for (;;) {
    o = SeqTableEntryOrNull(table, folder);
    uint8_t* e = FirstHead(ObjectEvents(o));
    while (e && (!qualifies(e) || Get16(e + 12) == merged)) e = NextEvent(e);
    if (!e) break;
    const int32_t n = Get16(e + 12);
    const int32_t pos = Get32(e) & ~0xFF;
    // The farthest end of all parts. Two bars from bar 3 and four bars from bar 4 end at bar 8, so
    // the merged launch gets five bars from bar 3.
    latest = std::max(latest, pos + GetSeqLength(n));
    looped = looped || (e[5] & 0x02);
    const int64_t at = e - ObjectEvents(o);
    // Each sequence's content at its place in the folder: its bar 1 at the
    // launch position's distance from the folder origin.
    if (SeqEmpty(kSeqTable, n) == 0)
      CopyEvents(nullptr, kSeqTable, n, kSeqTable, merged, pos - Get32(CurrentSong() + SongField::FolderOrigin),
                 kCopyAll);
    // The list is looked up again after the copy, and the saved offset leads back to the same
    // launch.
    o = SeqTableEntryOrNull(table, folder);
    e = ObjectEvents(o) + at;
    if (!(flags & 4)) {
      ClearEvent(e);
      DeleteSeq(n);
    } else {
      e[5] &= 0x7F;  // kept: it must not qualify again
    }
  }
  (void)setTracks;  // the merged sequence is a plain sequence: no tracks of its own
  CompactEvents(table, folder, false);
  StructUnlock();
  if (flags & 2) {
    uint8_t* launch = CreateLaunchForSeq(folder, merged, track, firstPos, latest - firstPos, false, 0);
    if (launch) {
      // The new launch is selected only when no track filter is set, and it becomes looped if any
      // of the merged launches was.
      if (gMergeTrack == 0) launch[5] |= 0x80;
      if (looped) launch[5] |= 0x02;
    }
  }
  UpdateLaunches(folder);
  RefreshSongCache();
  return merged;
}

// ---- Walk -----------------------------------------------------------------------------

void SetWalkFolderCallbacks(FolderCallback begin, FolderCallback end) {
  gWalk.begin = std::move(begin);
  gWalk.end = std::move(end);
}

namespace {

// Reports the launches of one folder and goes down into its subfolders. At the top level only
// selected launches count unless kWalkAll is set; deeper down all do. False ends the whole walk
// after an excessive depth or a repeated folder.
bool WalkFolder(int32_t folder, int flags, bool top, int depth) {
  if (CheckDepth(depth)) return false;
  uint8_t* o = SeqObject(folder);
  if (!o) return true;
  if (!Visit(o)) return false;
  if (gWalk.begin) gWalk.begin(folder);
  // The flag is kept per folder while the walk is inside it. On the way out it is joined with the
  // saved value, so a change in a subfolder also leads to the end callback for the folders above.
  const bool savedChanged = gWalk.changed;
  gWalk.changed = false;
  int64_t at = 0;
  for (;;) {
    o = SeqObject(folder);
    if (!o) break;
    uint8_t* list = ObjectEvents(o);
    uint8_t* e = FirstHead(list + at);
    if (!e) break;
    at = e - list;
    // The place of the next event is fixed before the callback runs. A callback that removes or
    // replaces its event sets stay, so the walk looks at the same offset again instead of skipping
    // what moved there.
    const int64_t next = (NextEvent(e) ? NextEvent(e) - list : FindListEnd(e) - list);
    if (IsLaunchEvent(e) && ((flags & kWalkAll) || !top || IsSelected(e))) {
      const int32_t n = GetLaunchSeq(e);
      if (e[0] == kStatusLaunch && IsFolder(n) && !(flags & kWalkNoRecurse)) {
        // Folder launches are reported without regard to the filter and are not part of the count.
        // With kWalkNoRecurse they take the other branch and are treated like any launch.
        if (flags & kWalkFolders) gWalk.callback(e, folder);
        if (!WalkFolder(n, flags, false, depth + 1)) return false;
      } else if (gWalk.filter < 0 || e[0] == gWalk.filter) {
        ++gWalk.reported;
        gWalk.stay = false;
        gWalk.callback(e, folder);
        if (gWalk.stay) {
          gWalk.stay = false;
          continue;
        }
      }
    }
    at = next;
  }
  if (gWalk.changed && gWalk.end) gWalk.end(folder);
  gWalk.changed = savedChanged || gWalk.changed;
  return true;
}

}  // namespace

// Calls the callback for the launches below a folder, or for the parent launch if the sequence is
// no folder, and returns the number reported. Callbacks may start a walk of their own, as the
// outer walk's settings are put back at the end.
int WalkSeqTree(int32_t sequence, int filter, const WalkCallback& callback, int flags) {
  uint8_t* song = CurrentSong();
  if (!song) return 0;
  WalkCallback savedCallback = gWalk.callback;
  const int savedFilter = gWalk.filter;
  const int savedReported = gWalk.reported;
  gWalk.callback = callback;
  gWalk.filter = filter;
  gWalk.reported = 0;
  ++gWalk.nesting;
  MarkAll();
  if (sequence == RootOf(song) || IsFolder(sequence)) {
    if (flags & kWalkFolders) {
      // The starting folder has no launch at hand here, so a temporary one carries its number. It
      // lives only during the call, so the callback must not keep its address, and the parent -1
      // marks it.
      uint8_t placeholder[4 * kCellSize] = {};
      placeholder[0] = kStatusLaunch;
      Put16(placeholder + 12, static_cast<uint16_t>(sequence));
      callback(placeholder, -1);
    }
    WalkFolder(sequence, flags, true, 0);
  } else if (uint8_t* launch = FindParentLaunch(sequence)) {
    ++gWalk.reported;
    callback(launch, FoundParent());
  }
  const int reported = gWalk.reported;
  --gWalk.nesting;
  gWalk.callback = savedCallback;
  gWalk.filter = savedFilter;
  gWalk.reported = savedReported;
  // An inner walk has cleared marks that the outer one still needs; without setting them again the
  // outer walk would report a circular structure.
  if (gWalk.nesting > 0) MarkAll();
  return reported;
}
