/*
 * Changes which events of a list are selected and tells the windows about it. Most functions turn
 * a table and entry into an event list with ListOf, walk it from FirstHead through NextEvent and
 * flip the selection bit where it differs from the wanted state. ChangeNotes counts the flips and
 * leaves the first two events in SelectionMemory, which PostSelectionUpdate reads, so that call
 * has to follow before another operation overwrites the memory. The tree functions carry a
 * selection down through nested folders and derive the solo bit, 0x02 in byte 4 of a launch, from
 * it. The window functions at the end apply the same operations to the current sequence.
 */
#include "kestrom/song/Selection.h"

#include <algorithm>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongCheck.h"

namespace {

int gRangeFlips = 0;
int gModifiers = 0;

int32_t WindowSeq() { return CurrentSequence().number; }

// Null stands for no song, a negative entry, an empty table entry or the null object. Callers
// treat it as a list without events.
uint8_t* ListOf(int table, int32_t entry) {
  uint8_t* song = CurrentSong();
  uint8_t* o = song && entry >= 0 ? SeqTableEntryOrNull(table, entry) : nullptr;
  return o && o != NullObject(song) ? ObjectEvents(o) : nullptr;
}

void Select(uint8_t* e, bool on) { e[5] = static_cast<uint8_t>(on ? (e[5] | 0x80) : (e[5] & 0x7F)); }

// Remembers changed events in order: the first two stay in the memory.
struct ChangeNotes {
  int count = 0;
  void Note(uint8_t* e) {
    // The memory is written on the first change only. A walk that changes nothing leaves the old
    // pointers there, which is why DeselectEvents and SelectAllEvents clear it beforehand.
    if (count == 0) SelectionMemory() = {e, nullptr};
    if (count == 1) SelectionMemory().second = e;
    ++count;
  }
};

// The capped count is enough for PostSelectionUpdate, which only tells apart none, one or two, and
// more.
int CountTo6(int n) { return std::min(n, 6); }

}  // namespace

int LastRangeFlips() { return gRangeFlips; }

// With nine selected events all nine are cleared, the first two are kept in the memory and the
// result is 6.
int DeselectEvents(uint8_t* list) {
  ChangeNotes notes;
  SelectionMemory() = {nullptr, nullptr};
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e))
    if (IsSelected(e)) {
      Select(e, false);
      notes.Note(e);
    }
  return CountTo6(notes.count);
}

int SelectAllEvents(uint8_t* list) {
  ChangeNotes notes;
  SelectionMemory() = {nullptr, nullptr};
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e))
    if (!IsSelected(e)) {
      Select(e, true);
      notes.Note(e);
    }
  return CountTo6(notes.count);
}

void FlipAllSelection(uint8_t* list) {
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) e[5] ^= 0x80;
}

void FlipSelection(uint8_t* event) {
  if (event) event[5] ^= 0x80;
}

int CountSelected(int table, int32_t entry) {
  int n = 0;
  uint8_t* list = ListOf(table, entry);
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) n += IsSelected(e) ? 1 : 0;
  return n;
}

// Handles a click and returns the number of changed events. With the toggle bit alone, just this
// event flips. In the other cases the event becomes the only selected one, and a null event clears
// the whole selection.
int SelectEvent(int table, int32_t entry, uint8_t* event, int modifier, bool force) {
  uint8_t* list = ListOf(table, entry);
  if (!list) return 0;
  // An event whose position word is negative counts as a click on no event.
  if (event && Get32(event) < 0) event = nullptr;
  const bool toggle = (modifier & kModToggle) != 0, range = (modifier & kModRange) != 0;
  if (!toggle || range) {
    // A click on an event that is already selected keeps the whole group selected; force makes it
    // the only one.
    if (event && IsSelected(event) && !force) return 0;
    int changes = 0;
    for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
      if (IsSelected(e) && e != event) {
        Select(e, false);
        ++changes;
      }
    SelectionMemory() = {event, nullptr};
    if (event && !IsSelected(event)) {
      Select(event, true);
      ++changes;
    }
    return changes;
  }
  if (!event) return 0;
  FlipSelection(event);
  SelectionMemory() = {event, nullptr};
  return 1;
}

// One or two changes are sent with their events from the SelectionMemory. For more, the first
// update names no event and a second one names the first event still selected.
void PostSelectionUpdate(int count, int32_t sequence) {
  if (count <= 0) return;
  if (count <= 2) {
    PostUpdateEx(1075, nullptr, sequence, SelectionMemory().first, SelectionMemory().second);
    return;
  }
  PostUpdateEx(1075, nullptr, sequence, nullptr, nullptr);
  PostUpdateEx(1075, nullptr, sequence, FindSelectedEvent(ListOf(kSeqTable, sequence), 0x8000), nullptr);
}

int SelectEventRange(int table, int32_t entry, uint8_t* event, int modifier, bool force) {
  uint8_t* list = ListOf(table, entry);
  if (!list || !event) return 0;
  int changes = 0;
  uint8_t* first = FindSelectedEvent(list, 0x8000);
  // The range works only with the range bit alone and something already selected; otherwise the
  // click is handled by SelectEvent.
  if (modifier == kModRange && first) {
    // The events of a list lie one behind the other in memory, so comparing addresses gives their
    // order. With the third event selected first and a click on the seventh, events three to seven
    // end up selected, whichever of the two comes first.
    uint8_t* a = std::min(first, event);
    uint8_t* b = std::max(first, event);
    ChangeNotes notes;
    for (uint8_t* e = a; e && e <= b; e = NextEvent(e))
      if (!IsSelected(e)) {
        Select(e, true);
        notes.Note(e);
      }
    changes = notes.count;
  } else {
    changes = SelectEvent(table, entry, event, modifier, force);
  }
  PostUpdateEx(1075, nullptr, table == kSeqTable ? entry : -1, SelectionMemory().first, SelectionMemory().second);
  return changes;
}

namespace {

// A launch counts when any part of it overlaps the range, other events only when they start in it.
// For 0x1000 to 0x2000 a launch at 0x0800 with length 0x0A00 ends at 0x1200 and is inside, while a
// note at 0x0800 is not. The track limits launches only, and 0 means any track.
bool InRange(const uint8_t* e, int32_t from, int32_t to, int track) {
  const int32_t pos = Get32(e) & ~0xFF;
  if (IsLaunchEvent(e)) {
    if (track > 0 && -Get16(e + 14) != track) return false;
    // The sum is made in 64 bits because a position near the top of the range plus a length could
    // overflow 32 bits.
    const int64_t end = static_cast<int64_t>(pos) + GetEventLength(e);
    return pos <= to && end > from && from < to;
  }
  return from <= pos && pos < to;
}

}  // namespace

// Replaces the selection by the events in the range and returns how many lie inside. The number of
// flips is a different figure and is kept for LastRangeFlips.
int SelectEventsInRange(int table, int32_t entry, int32_t from, int32_t to, int track, int flags, bool post) {
  uint8_t* list = ListOf(table, entry);
  if (!list) return 0;
  ChangeNotes notes;
  SelectionMemory() = {nullptr, nullptr};
  int inside = 0;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    const bool in = InRange(e, from, to, track);
    // With bit 2 the events inside are flipped and those outside stay untouched. The result then
    // counts only the events that are selected after the flip.
    if (flags & 4) {
      if (!in) continue;
      e[5] ^= 0x80;
      notes.Note(e);
      inside += IsSelected(e) ? 1 : 0;
      continue;
    }
    if (in) {
      if (!IsSelected(e)) {
        Select(e, true);
        notes.Note(e);
      }
      ++inside;
    } else if (IsSelected(e)) {
      Select(e, false);
      notes.Note(e);
    }
  }
  gRangeFlips = notes.count;
  if (post) PostSelectionUpdate(notes.count, table == kSeqTable ? entry : -1);
  return inside;
}

// Only takes events out of the selection: an unselected event inside the range stays unselected.
// The result is the number of events that remain selected.
int RestrictSelectionToRange(int table, int32_t entry, int32_t from, int32_t to, int track, bool post) {
  uint8_t* list = ListOf(table, entry);
  if (!list) return 0;
  ChangeNotes notes;
  int inside = 0;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if (!IsSelected(e)) continue;
    if (InRange(e, from, to, track)) {
      ++inside;
    } else {
      Select(e, false);
      notes.Note(e);
    }
  }
  gRangeFlips = notes.count;
  if (post) PostSelectionUpdate(notes.count, table == kSeqTable ? entry : -1);
  return inside;
}

int DeselectOnTrackInRange(int table, int32_t entry, int32_t from, int32_t to, int track) {
  uint8_t* list = ListOf(table, entry);
  int n = 0;
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) {
    const int32_t pos = Get32(e) & ~0xFF;
    // Here a launch counts by its start alone, unlike in InRange, so one that begins earlier and
    // reaches into the range keeps its selection.
    if (pos < from || pos >= to || !IsSelected(e)) continue;
    // A track above 0 also leaves out all events that are not launches.
    if (track > 0 && (!IsLaunchEvent(e) || -Get16(e + 14) != track)) continue;
    Select(e, false);
    ++n;
  }
  return n;
}

void SelectParentLaunch(int32_t sequence, int flags) {
  uint8_t* launch = FindParentLaunch(sequence);
  if (!launch) return;
  // FoundParent belongs to the FindParentLaunch call just made, so it is read before anything else
  // can search again.
  const int32_t parent = FoundParent();
  uint8_t* list = ListOf(kSeqTable, parent);
  // Flags 0 clears the parent's list if the launch is selected. Flags 3 makes the launch the only
  // selected one in any case, and other values do so only if it was not selected yet.
  if (flags == 0) {
    if (IsSelected(launch)) DeselectEvents(list);
  } else if (flags == 3 || !IsSelected(launch)) {
    DeselectEvents(list);
    Select(launch, true);
  }
  PostUpdateEx(1026, nullptr, parent, launch, nullptr);
}

uint8_t* SelectNeighbourLaunch(int minusTrack, int32_t folder, int mode) {
  uint8_t* list = ListOf(kSeqTable, folder);
  if (!list) return nullptr;
  std::vector<uint8_t*> onTrack;
  int selected = -1;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
    if (IsLaunchEvent(e) && Get16(e + 14) == minusTrack) {
      if (IsSelected(e) && selected < 0) selected = static_cast<int>(onTrack.size());
      onTrack.push_back(e);
    }
  int pick;
  // With launches 0 to 3 on the track and number 1 selected, mode 0 picks 0 and mode 1 picks 2.
  // Without a selected launch, mode 0 starts at the last and other modes at the first.
  if (selected < 0)
    pick = mode == 0 ? static_cast<int>(onTrack.size()) - 1 : 0;
  else
    pick = mode == 0 ? selected - 1 : selected + 1;
  // The old selection goes even when there is no neighbour. A further call in the same direction
  // therefore finds nothing selected and begins again at the other end of the track.
  DeselectEvents(list);
  if (pick < 0 || pick >= static_cast<int>(onTrack.size())) {
    // Nothing there: the window goes back to the start.
    PostUpdateEx(1029, nullptr, folder, nullptr, nullptr);
    return nullptr;
  }
  Select(onTrack[static_cast<size_t>(pick)], true);
  // Set after DeselectEvents, which leaves the events it cleared in the memory.
  SelectionMemory() = {onTrack[static_cast<size_t>(pick)], nullptr};
  PostUpdateEx(1075, nullptr, folder, onTrack[static_cast<size_t>(pick)], nullptr);
  return onTrack[static_cast<size_t>(pick)];
}

void SetLaunchFlagBits(int table, int32_t entry, int bits, bool on, int32_t from, int32_t to) {
  uint8_t* list = ListOf(table, entry);
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) {
    const int32_t pos = Get32(e) & ~0xFF;
    // Stopping here relies on the list being sorted by position.
    if (pos >= to) break;
    if (pos < from || !IsLaunchEvent(e) || !IsSelected(e)) continue;
    e[4] = static_cast<uint8_t>(on ? (e[4] | bits) : (e[4] & ~bits));
  }
}

// Mode 0 selects the launches that have one of the bits, mode 1 also clears the bits, and mode 2
// clears them without touching the selection of those launches. Everything else in the list is
// deselected in each mode.
void SelectByLaunchFlags(int table, int32_t entry, int bits, int mode) {
  uint8_t* list = ListOf(table, entry);
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) {
    const bool has = IsLaunchEvent(e) && (e[4] & bits);
    if (has) {
      if (mode == 0 || mode == 1) Select(e, true);
      if (mode == 1 || mode == 2) e[4] = static_cast<uint8_t>(e[4] & ~bits);
    } else {
      Select(e, false);
    }
  }
}

// Mode 0 selects events with a status from 0x80 to 0xEF whose low four bits equal the value, mode
// 1 the notes whose first data byte equals it. The number of selected events is returned for mode
// 0 only; mode 1 gives 0.
int SelectByChannelOrPitch(int32_t sequence, int mode, int value) {
  uint8_t* list = ListOf(kSeqTable, sequence);
  int n = 0;
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) {
    bool on = false;
    if (mode == 0) on = e[0] >= 0x80 && e[0] <= 0xEF && (e[0] & 0x0F) == value;
    if (mode == 1) on = (e[0] & 0xF0) == kStatusNote && EventData1(e) == value;
    Select(e, on);
    n += on ? 1 : 0;
  }
  return mode == 0 ? n : 0;
}

int DeselectSeq(int32_t sequence, bool post) {
  int n = DeselectEvents(ListOf(kSeqTable, sequence));
  if (post && n) PostSelectionUpdate(n, sequence);
  return n;
}

int SelectAllSeq(int32_t sequence) { return SelectAllEvents(ListOf(kSeqTable, sequence)); }

namespace {

// The state handed down the tree. Above and beside the target it is kOutside, in the target's own
// list kInTarget. Below the target, each folder gets kSelect or kDeselect according to whether its
// launch is selected, and passes that on to everything beneath it.
enum TreeMode { kOutside, kDeselect, kSelect, kInTarget };

// A false result ends the whole walk, but the changes made up to then stay.
bool TreeWalk(int32_t folder, int32_t target, bool exclusive, TreeMode mode, int depth, bool* queueFull) {
  if (depth > 40) {
    AlertBox(1, "[3][Too deep Structure!][EXIT]");
    return false;
  }
  uint8_t* list = ListOf(kSeqTable, folder);
  if (!list) return true;
  bool changed = false;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if (!IsLaunchEvent(e)) continue;
    const bool was = IsSelected(e);
    if (mode == kOutside && exclusive) Select(e, false);
    if (mode == kSelect) Select(e, true);
    if (mode == kDeselect) Select(e, false);
    const int32_t n = GetLaunchSeq(e);
    if (e[0] == kStatusLaunch && IsFolder(n)) {
      TreeMode child = kOutside;
      if (mode == kOutside)
        child = n == target ? kInTarget : kOutside;
      else
        child = IsSelected(e) ? kSelect : kDeselect;
      if (!TreeWalk(n, target, exclusive, child, depth + 1, queueFull)) return false;
    } else {
      // The bit is set on launches that are not selected and cleared on selected ones. Folder
      // launches take the branch above and do not get it here; the launches inside them do.
      const uint8_t solo = IsSelected(e) ? 0 : 0x02;
      if ((e[4] & 0x02) != solo) {
        e[4] = static_cast<uint8_t>((e[4] & ~0x02) | solo);
        if (e[0] == kStatusRegionLaunch) PlayListStale() = true;
        changed = true;
      }
    }
    if (IsSelected(e) != was) changed = true;
  }
  // Each changed folder sends one update. If that post fails, a single update for sequence -1
  // takes its place, and the shared flag stops further posts for the rest of the walk.
  if (changed && !*queueFull) {
    if (!PostUpdateEx(1075, nullptr, folder, nullptr, nullptr)) {
      *queueFull = true;
      PostUpdateEx(1075, nullptr, -1, nullptr, nullptr);
    }
  }
  return true;
}

// Clears the solo bit on folder launches as well as on plain ones, and leaves the selection as it
// is. Below 40 levels it stops without an alert, which also ends a circular structure.
void ClearSolo(int32_t folder, int depth) {
  if (depth > 40) return;
  uint8_t* list = ListOf(kSeqTable, folder);
  for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e)) {
    if (!IsLaunchEvent(e)) continue;
    if (e[4] & 0x02) {
      e[4] &= static_cast<uint8_t>(~0x02);
      if (e[0] == kStatusRegionLaunch) PlayListStale() = true;
    }
    if (e[0] == kStatusLaunch && IsFolder(Get16(e + 12))) ClearSolo(Get16(e + 12), depth + 1);
  }
}

}  // namespace

void SetTreeSelection(int32_t target, bool exclusive) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  const int32_t root = Get32(song + SongField::RootFolder);
  bool full = false;
  // If the root is the target, its own list already provides the selection. Otherwise the walk
  // begins outside and looks for the target on the way down.
  TreeWalk(root, target, exclusive, root == target ? kInTarget : kOutside, 0, &full);
  RefreshSongCache();
  EngineCommand(3);
}

void ClearSoloTree(int32_t folder) {
  ClearSolo(folder, 0);
  RefreshSongCache();
}

// ---- The current window's sequence ------------------------------------------------------

int& ModifierWord() { return gModifiers; }

int SelectEventInWindow(uint8_t* event, int modifier) {
  const int n = SelectEvent(kSeqTable, WindowSeq(), event, modifier, false);
  PostSelectionUpdate(n, WindowSeq());
  return n;
}

// Uses the modifiers last stored through ModifierWord.
int SelectEventInWindowNow(uint8_t* event) { return SelectEventInWindow(event, gModifiers); }

int SelectAllInWindow() {
  const int n = SelectAllEvents(ListOf(kSeqTable, WindowSeq()));
  // This update names no event and goes out even if nothing changed.
  PostUpdateEx(1075, nullptr, WindowSeq(), nullptr, nullptr);
  return n;
}

int DeselectAllInWindow() {
  const int n = DeselectEvents(ListOf(kSeqTable, WindowSeq()));
  PostUpdateEx(1075, nullptr, WindowSeq(), nullptr, nullptr);
  return n;
}

void FlipSelectionInWindow() {
  FlipAllSelection(ListOf(kSeqTable, WindowSeq()));
  PostUpdateEx(1075, nullptr, WindowSeq(), nullptr, nullptr);
}

int SelectInCycle(int modifier) {
  uint8_t* song = CurrentSong();
  const int32_t seq = WindowSeq();
  if (!song || !ListOf(kSeqTable, seq)) return 0;
  const int32_t left = Get32(song + SongField::LeftLocator), right = Get32(song + SongField::RightLocator);
  const int32_t start = GetSeqStart(seq);
  // The locators are song positions, while events count from their sequence, so the start is
  // subtracted. Locators at 0x30000 and 0x50000 with a start of 0x10000 give the range 0x20000 to
  // 0x40000. If the right locator lies before the left one, the range is empty.
  const int32_t from = left - start, to = std::max(left, right) - start;
  return modifier ? RestrictSelectionToRange(kSeqTable, seq, from, to, 0, true)
                  : SelectEventsInRange(kSeqTable, seq, from, to, 0, 0, true);
}
