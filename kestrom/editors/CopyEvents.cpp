/*
 * Copies, moves, swaps or removes the events between the song's two locators, and runs the window
 * that sets this up. The settings live in the song header, so the window and the command pass them
 * through ReadCopySettings and StoreCopySettings. CopyEventsCommand fixes the destination, makes
 * the undo and calls CopyEventsIn, which recurses through folders and does the work per sequence.
 * There the events go to a temporary sequence first, then the destination is cleared or shifted,
 * then the copies are put in. Much of this works through the events' selection flags, which are
 * changed on the way. Changed sequences are gathered in a shared list and their updates posted at
 * the end.
 */
#include "kestrom/editors/CopyEvents.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"
#include "kestrom/song/SequenceAccess.h"

// Indexed by CopyMode, so the order must match the enumeration.
const char* const kCopyModeNames[kCopyModeCount] = {"Copy Merge",   "Copy Replace", "Copy Insert",
                                                    "Move Merge",   "Move Replace", "Move Insert",
                                                    "Move Rotate",  "Direct Swap",  "Remove"};

namespace {

// Null for a missing song, a number of 0 or less, an empty table entry and the song's null object,
// so callers need one test. The code fetches the pointer again after edits instead of keeping it.
uint8_t* Seq(int32_t seq) {
  uint8_t* song = CurrentSong();
  uint8_t* o = song && seq > 0 ? SongTableEntryOrNullOf(song, kSeqTable, seq) : nullptr;
  return o && o != NullObject(song) ? o : nullptr;
}

bool IsFolderSeq(int32_t seq) {
  uint8_t* o = Seq(seq);
  return o && (o[SeqField::FolderFlags] & kFolderBit);
}

// Selects exactly the events of a sequence in [from, to); how many.
int SelectRange(int32_t seq, int32_t from, int32_t to) {
  uint8_t* o = Seq(seq);
  if (!o) return 0;
  // Clears older selections first, since DeleteEvents and SeqValueChange are then used on whatever
  // is selected.
  DeselectEvents(ObjectEvents(o));
  int n = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
    if (!e[0]) continue;
    // The low byte of this word is the status, so it is masked off; positions therefore step by
    // 256. An event exactly at the upper end is left out.
    const int32_t at = static_cast<int32_t>(GetU32(e) & ~0xFFu);
    if (at >= from && at < to) {
      e[5] |= 0x80;
      ++n;
    }
  }
  return n;
}

void DeleteRange(int32_t seq, int32_t from, int32_t to) {
  if (SelectRange(seq, from, to) > 0) DeleteEvents(kSeqTable, seq, 0);
}

// A track of a folder the command leaves out: its entry's byte 2 bit 5
// (the flag a new copy of an entry starts without).
bool TrackExcluded(int32_t folder, int track) {
  uint8_t* entry = GetTrackEntry(folder, track);
  return entry && (entry[2] & 0x20);
}

// The launch of a sequence in its parent folder, or null.
uint8_t* ParentLaunch(int32_t seq, int32_t* parent) {
  *parent = GetParentSeq(seq);
  uint8_t* p = *parent > 0 ? Seq(*parent) : nullptr;
  if (!p) return nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(p)); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && GetLaunchSeq(e) == seq) return e;
  return nullptr;
}

// Sequences changed by the running command, without duplicates. CopyEventsCommand empties it
// before the copy and walks it afterwards.
std::vector<int32_t> gTouched;

void Touch(int32_t seq) {
  if (std::find(gTouched.begin(), gTouched.end(), seq) == gTouched.end()) gTouched.push_back(seq);
}

int32_t Locator(uint8_t* song, int which) { return SongWord(song, which ? EngineSongField::RightLocator : EngineSongField::LeftLocator); }

}  // namespace

CopySettings ReadCopySettings() {
  CopySettings s;
  uint8_t* song = CurrentSong();
  if (!song) return s;
  s.source = Get32(song + kCopySourceField);
  if (s.source <= 0) s.source = -1;
  s.destination = Get32(song + kCopyDestinationField);
  s.entered = Get32(song + kCopyEnteredField);
  // Limited to the last mode, so the value can index kCopyModeNames.
  s.mode = std::min<uint8_t>(song[kCopyModeField], kCopyModeCount - 1);
  s.option = song[kCopyOptionField];
  // Counts the extra copies: 0 means one copy, 999 means a thousand.
  s.repeat = std::clamp<int16_t>(Get16(song + kCopyRepeatField), 0, 999);
  s.launchOffset = Get32(song + kCopyLaunchOffsetField);
  return s;
}

void StoreCopySettings(const CopySettings& s) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  Put32(song + kCopySourceField, static_cast<uint32_t>(s.source));
  Put32(song + kCopyDestinationField, static_cast<uint32_t>(s.destination));
  Put32(song + kCopyEnteredField, static_cast<uint32_t>(s.entered));
  song[kCopyModeField] = std::min<uint8_t>(s.mode, kCopyModeCount - 1);
  song[kCopyOptionField] = s.option;
  Put16(song + kCopyRepeatField, static_cast<uint16_t>(std::clamp<int16_t>(s.repeat, 0, 999)));
  Put32(song + kCopyLaunchOffsetField, static_cast<uint32_t>(s.launchOffset));
}

void ShiftEventsRange(int32_t seq, int32_t from, int32_t to, int32_t delta) {
  if (delta == 0 || SelectRange(seq, from, to) == 0) return;
  // The change is given in steps of 256, the unit of an event's position: a delta of 0x10000 is
  // passed as 0x100. The selection made for it is removed again below, through a freshly fetched
  // pointer.
  SeqValueChange(seq, delta >> 8, kVcPosition);
  if (uint8_t* o = Seq(seq)) DeselectEvents(ObjectEvents(o));
}

// Returns -1 on failure and 0 otherwise, including when there was nothing to copy. For a folder,
// the first failing launch ends the walk, and sequences already changed stay changed.
int CopyEventsIn(int32_t seq, int nested) {
  uint8_t* song = CurrentSong();
  uint8_t* o = Seq(seq);
  if (!song || !o) return -1;
  const CopySettings s = ReadCopySettings();
  if (IsFolderSeq(seq)) {
    // The selected launches (every one below the first level); the folder
    // is searched again after each, as the copy may have moved its events.
    for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) {
      if (e[0] != kStatusLaunch || !(nested || IsSelected(e))) continue;
      // A launch holds its track number negated at byte 14.
      if (TrackExcluded(seq, -Get16(e + 14))) continue;
      const int32_t launched = GetLaunchSeq(e);
      const int32_t at = static_cast<int32_t>(e - ObjectEvents(o));
      // A launch of the folder itself is not followed, as that would recurse without end.
      if (launched > 0 && launched != seq && CopyEventsIn(launched, 1) < 0) return -1;
      o = Seq(seq);
      if (!o) return -1;
      e = ObjectEvents(o) + at;
      uint8_t* found = nullptr;
      for (uint8_t* f = FirstHead(ObjectEvents(o)); f; f = NextEvent(f))
        if (f[0] == kStatusLaunch && GetLaunchSeq(f) == launched) {
          found = f;
          break;
        }
      if (!found) break;
      e = found;
    }
    return 0;
  }
  // The locators may stand in reverse order, so they are sorted here; two equal ones give an empty
  // range and nothing is done.
  const int32_t low = std::min(Locator(song, 0), Locator(song, 1));
  const int32_t high = std::max(Locator(song, 0), Locator(song, 1));
  const int32_t L = high - low;
  if (L <= 0) return 0;
  // The distance from the cycle's start to the destination, negative when the copies go to an
  // earlier place.
  const int32_t O = s.destination - low;
  const bool asLaunch = (s.option & 1) != 0;
  int32_t parent = -1;
  // A sequence starting after the destination's bar 1 cannot hold events
  // there: its launch moves earlier and its events later by the same, so
  // that everything keeps its place in the song.
  if (s.mode != kRemoveCycle && !asLaunch) {
    const int32_t start = GetSeqStart(seq);
    // This has to come before S is read, because moving the launch changes the sequence's start.
    if (start > s.destination - kBar1)
      if (uint8_t* own = ParentLaunch(seq, &parent)) ShiftLaunchContent(own, s.destination - kBar1 - start, false);
  }
  // Song positions in the sequence's own: its events play at their position
  // plus its start offset.
  const int32_t S = GetSeqStart(seq);
  Touch(seq);
  // With a cycle from 10000 to 14000, a start of 2000 and a destination of 20000, c is 8000, e is
  // 12000, d is 18000, L is 4000 and O is 10000.
  const int32_t c = low - S, e = high - S, d = s.destination - S;
  const int32_t end = kEndCell - 1;
  // Rotating and swapping exchange places one for one, so the repeat count does not apply to them.
  const int copies = (s.mode == kMoveRotate || s.mode == kDirectSwap) ? 1 : s.repeat + 1;

  // Besides the test, this leaves the cycle's events selected for the copy and delete below. An
  // empty cycle ends the work, except for Remove, which still has to close the gap.
  if (SelectRange(seq, c, e) == 0 && s.mode != kRemoveCycle) return 0;
  if (s.mode == kRemoveCycle) {
    DeleteRange(seq, c, e);
    // Later events move up by the cycle's length: with the numbers above, one at 12000 goes to
    // 8000.
    ShiftEventsRange(seq, e, end, -L);
    return 0;
  }
  // Taken before anything is deleted or shifted, so the edits below cannot touch the events being
  // copied. A positive O is applied here, a negative one when the copies are put back.
  const int32_t temp = CopyEvents(nullptr, kSeqTable, seq, kSeqTable, -1, O >= 0 ? O : 0, 0);
  if (temp < 0) return -1;
  // Relies on the enumeration's order: the modes from kMoveMerge on take the events from their old
  // place. Remove has already returned.
  if (s.mode >= kMoveMerge) DeleteEvents(kSeqTable, seq, 0);
  switch (s.mode) {
    case kCopyReplace:
    // Clears room for all copies: a repeat of 2 with L 4000 empties 12000 from the destination on.
    case kMoveReplace: DeleteRange(seq, c + O, c + O + L * (s.repeat + 1)); break;
    case kCopyInsert:
    // Everything from the destination on moves later by the length of all copies together, which
    // opens the gap they fill.
    case kMoveInsert: ShiftEventsRange(seq, c + O, end, (s.repeat + 1) * L); break;
    case kMoveRotate:
      // The cycle is already deleted, so the events between it and the destination close up by L.
      // With the numbers above, those from 12000 to 22000 move to 8000 to 18000, and the cycle
      // lands at 18000 to 22000. For an earlier destination they move later instead.
      if (O <= 0)
        ShiftEventsRange(seq, d, e, L);
      else
        ShiftEventsRange(seq, c, d + L, -L);
      break;
    // The destination's events go back by O into the cycle's old place; the cycle's own follow
    // from the temporary sequence.
    case kDirectSwap: ShiftEventsRange(seq, d, d + L, -O); break;
    default: break;
  }
  // With the launch option the copies go into a new sequence launched in
  // the parent at the destination (plus the launch offset); its events are
  // placed so that they play where the copies would in the source.
  int32_t target = seq, shift = 0;
  // Without a launch in a parent this is null, and the copies go into the source sequence as if
  // the option were off.
  uint8_t* own = asLaunch ? ParentLaunch(seq, &parent) : nullptr;
  uint8_t params[4] = {};
  int track = 1;
  if (own) {
    std::memcpy(params, own + 18, sizeof params);
    track = std::max(1, -Get16(own + 14));
    // The new sequence's events play at the parent's start plus their
    // place: the copies keep the song positions they have in the source.
    shift = S - GetSeqStart(parent);
    if (uint8_t* t = Seq(temp)) DeselectEvents(ObjectEvents(t));
    // Makes the new sequence empty; the loop below fills it. On failure the temporary sequence has
    // to be deleted before leaving.
    target = CopyEvents(nullptr, kSeqTable, temp, kSeqTable, -1, 0, kCopyCreateEmpty);
    if (target < 0) {
      seqdelete(kSeqTable, temp);
      return -1;
    }
  }
  int result = 0;
  for (int i = 0; i < copies; ++i) {
    // With L 4000 and O 10000 the offsets are 0, 4000 and 8000, as the temporary events already
    // carry the 10000. With O -3000 they are -3000, 1000 and 5000. The shift is 0 unless a new
    // sequence is filled.
    const int32_t offset = i * L + (O < 0 ? O : 0) + shift;
    if (uint8_t* t = Seq(target)) DeselectEvents(ObjectEvents(t));
    if (CopyEvents(nullptr, kSeqTable, temp, kSeqTable, target, offset, kCopyAll | kCopyDeep) < 0) {
      result = -1;
      break;
    }
  }
  // Reached after a failed copy too, so the temporary sequence does not stay in the song.
  seqdelete(kSeqTable, temp);
  if (own && result == 0) {
    const int32_t at = s.destination + s.launchOffset - kBar1 - GetSeqStart(parent) + Get32(song + SongField::FolderOrigin);
    if (uint8_t* launch = CreateLaunchForSeq(parent, target, track, at, 0, false, 0)) {
      // The new launch plays the copies as the source's launch plays them.
      std::memcpy(launch + 18, params, sizeof params);
      // Clears the selected bit, so the walk over a folder's selected launches does not take the
      // new one as a further source.
      launch[5] &= 0x7F;
    }
    Touch(target);
    Touch(parent);
  }
  FitSeqLength(seq);
  return result;
}

int CopyEventsCommand() {
  CopySettings s = ReadCopySettings();
  if (s.source <= 0 || !Seq(s.source)) return 0;
  SetUndoLabel("Copy Events");
  // The entered position becomes the destination when the command runs; until then the window
  // changes just the entered one.
  s.destination = s.entered;
  StoreCopySettings(s);
  // The undo must exist before the first event changes; if it cannot be made, nothing is copied.
  if (MakeUndoOne(kUndoAudioAndLaunches, s.source) < 0) return 0;
  gTouched.clear();
  CopyEventsIn(s.source, 0);
  // Every sequence the copy changed is marked so that its windows redraw.
  for (int32_t seq : gTouched) PostUpdateEx(1029, nullptr, seq, nullptr, nullptr);
  PostUpdateEx(0x81, nullptr, s.source, nullptr, nullptr);
  return 1;
}

int32_t FrontSeqNumber(bool alert) {
  // The frontmost window that shows a sequence: the small windows in front
  // of it show none.
  int32_t seq = -1;
  if (CurrentSong())
    for (WindowRec* w = FirstProgramWindow(); w && seq < 0; w = NextProgramWindow(w)) seq = GetWindowSeqNumber(WindowView(w));
  // A number whose sequence does not exist is treated like no window at all.
  if (seq < 0 || !Seq(seq)) {
    if (alert) AlertBox(1, "[1][Please open or|top a window which|contains a sequence or folder][ OK ]");
    return -1;
  }
  return seq;
}

// ---- The window ----------------------------------------------------------------------

namespace {

// The places are written when the window is drawn and used to find what a click hit. The field
// being edited is -1 for none, 0 for the destination and 1 for the number of copies; the entry
// text must outlive the click that opened it.
struct CopyWindowState {
  LabelRowPlace mode, destination, repeat, source, button;
  int editing = -1;
  char entry[48] = {};
};
CopyWindowState gWindow;

WindowRec* FindCopyWindow() { return FindProgramWindowOfClass(kCopyEventsWindowClass); }

void Redraw() {
  if (WindowRec* w = FindCopyWindow()) InvalidateRect(w->window, nullptr, FALSE);
}

std::string PositionString(int32_t position) {
  char text[48];
  BarPositionText(text, position, 0);
  std::string t = text;
  for (char& ch : t)
    if (static_cast<uint8_t>(ch) == kCellFill) ch = ' ';
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  return t;
}

std::string SourceName(int32_t seq) {
  uint8_t* o = Seq(seq);
  if (!o) return "none";
  const char* name = reinterpret_cast<const char*>(o + SeqField::Name);
  // The length is bounded because a name filling its whole field need not end in a zero byte.
  std::string t(name, strnlen(name, kSeqNameLength));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t.empty() ? "(unnamed)" : t;
}

int32_t DrawCopyWindow(intptr_t, intptr_t, intptr_t) {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(1);
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0xC8, 0xC8, 0xC8));
  const CopySettings s = ReadCopySettings();
  int y = 6;
  y = DrawLabelRow("Source", 250, SourceName(s.source), 130, 6, y, &gWindow.source);
  y = DrawLabelRow("Mode", 250, kCopyModeNames[s.mode], 130, 6, y, &gWindow.mode);
  y = DrawLabelRow("Destination", 250, PositionString(s.entered), 130, 6, y, &gWindow.destination);
  y = DrawLabelRow("Number of Copies", 250, std::to_string(s.repeat + 1), 130, 6, y, &gWindow.repeat);
  DrawShape("Do it", 90, y + 4, 80, 18, 2);
  gWindow.button = LabelRowPlace{90, y + 4, 80, 18, 90, 80};
  return 0;
}

// Reads the settings afresh, as this runs after the click has returned. Typing 3 copies stores a
// repeat of 2, and 5000 stores 999; text that does not parse, or a number below 1, keeps the old
// value.
void EntryDone() {
  CopySettings s = ReadCopySettings();
  if (gWindow.editing == 0) {
    ParamDesc* desc = ValueKindDescriptor(kKindBarPosition);
    int32_t unused = 0, position = 0;
    if (ValueKindText(desc)(1, gWindow.entry, desc, &unused, &position) > 0) s.entered = position;
  } else if (gWindow.editing == 1) {
    const int copies = std::atoi(gWindow.entry);
    if (copies >= 1) s.repeat = static_cast<int16_t>(std::min(copies, 1000) - 1);
  }
  gWindow.editing = -1;
  StoreCopySettings(s);
  Redraw();
}

// Returns 1 for a click that hit a field or the button and 0 otherwise. Source and mode change at
// once and are stored at the end; a text entry is stored later by EntryDone.
int32_t ClickCopyWindow(intptr_t x, intptr_t y, intptr_t) {
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  CopySettings s = ReadCopySettings();
  if (InLabelRowField(gWindow.source, px, py)) {
    const int32_t seq = FrontSeqNumber(true);
    if (seq > 0) s.source = seq;
  } else if (InLabelRowField(gWindow.mode, px, py)) {
    s.mode = static_cast<uint8_t>((s.mode + 1) % kCopyModeCount);
  } else if (InLabelRowField(gWindow.destination, px, py) || InLabelRowField(gWindow.repeat, px, py)) {
    const bool destination = InLabelRowField(gWindow.destination, px, py);
    const std::string text = destination ? PositionString(s.entered) : std::to_string(s.repeat + 1);
    std::snprintf(gWindow.entry, sizeof gWindow.entry, "%s", text.c_str());
    if (OpenRowEntry(destination ? gWindow.destination : gWindow.repeat, gWindow.entry,
                     static_cast<int>(sizeof gWindow.entry) - 1, EntryDone))
      gWindow.editing = destination ? 0 : 1;
    return 1;
  } else if (InLabelRowField(gWindow.button, px, py)) {
    // Leaves without storing s, which was read before the command and still holds the old
    // destination.
    CopyEventsCommand();
    Redraw();
    return 1;
  } else {
    return 0;
  }
  StoreCopySettings(s);
  Redraw();
  return 1;
}

}  // namespace

int OpenCopyEventsWindow() {
  if (!CurrentSong()) return 0;
  CopySettings s = ReadCopySettings();
  // The front window's sequence is the source; the destination starts at
  // the right locator.
  const int32_t front = FrontSeqNumber(false);
  if (front > 0) s.source = front;
  // Takes the right locator just when no position has been entered, so an earlier entry survives
  // reopening the window.
  if (s.entered <= 0) s.entered = SongWord(CurrentSong(), EngineSongField::RightLocator);
  StoreCopySettings(s);
  if (WindowRec* open = FindCopyWindow()) {
    SelectProgramWindow(open);
    Redraw();
    return 1;
  }
  RECT rect{120, 120, 120 + 262, 120 + 110};
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect, "Copy Events", kCopyEventsWindowClass, 0, 0);
  if (!w) return 0;
  SizeProgramWindow(w, 262, 110, true);
  w->slots[kSlotDraw] = DrawCopyWindow;
  w->slots[kSlotMouseDown] = ClickCopyWindow;
  InvalidateRect(w->window, nullptr, FALSE);
  return 1;
}

int CopyEventsWindowCommand(int flags) {
  // With either of these flag bits nothing opens; the answer just tells whether there is a song to
  // work on.
  if (flags & 0x300) return CurrentSong() ? 1 : 0;
  return OpenCopyEventsWindow();
}
