/*
 * Copies the selected events of a list one or more times, spacing the copies by one fixed
 * distance. The settings live in the song, while gWindow remembers the list chosen when the dialog
 * was opened and where its fields were drawn. The Repeat button runs DoRepeat, which hands both to
 * RepeatSelection; that measures the selection with RepeatDistance, makes an undo step, takes the
 * selection into a scratch list and pastes from there.
 */
#include "kestrom/editors/RepeatObjects.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/CopyEvents.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"

// Indexed by the stored adjustment, in the same order as kRoundingModes; a change to one needs the
// same change in the other.
const char* const kAdjustmentItems[kAdjustCount] = {"Auto",    "None",    "Bar",    "Beat",   "Format",
                                                    "1/96",    "Seconds", "Frames", "QFrames"};

namespace {

constexpr int32_t kCopyLimit = 0x7EF10000;
constexpr int32_t kOneTick = 0x100;
// The rounding of each adjustment item (0: none).
const int kRoundingModes[kAdjustCount] = {0, 0, 1, 2, 3, 4, 22, 20, 21};

uint8_t* List(int table, int32_t entry) {
  uint8_t* song = CurrentSong();
  uint8_t* o = song ? SongTableEntryOrNullOf(song, table, entry) : nullptr;
  return o && o != NullObject(song) ? o : nullptr;
}

// A positive direction rounds up to the grid, any other rounds down.
int32_t Round(int32_t position, int mode, int direction) {
  return QuantizePosition(position, kBar1, mode | (direction > 0 ? 0x800 : 0x200));
}

// The window's state: the list it repeats.
struct RepeatWindowState {
  int table = kSeqTable;
  int32_t entry = -1;
  LabelRowPlace count, adjustment, as, button;
  char entryText[16] = {};
};
RepeatWindowState gWindow;

}  // namespace

// Clamps what the song holds, because the adjustment is used directly as an index into
// kAdjustmentItems. Without a song the defaults are returned.
RepeatSettings ReadRepeatSettings() {
  RepeatSettings s;
  uint8_t* song = CurrentSong();
  if (!song) return s;
  s.count = std::clamp<int16_t>(Get16(song + kRepeatCountField), 0, 999);
  s.adjustment = std::min<uint8_t>(song[kRepeatAdjustField], kAdjustCount - 1);
  s.aliases = song[kRepeatAliasField] != 0;
  return s;
}

void StoreRepeatSettings(const RepeatSettings& s) {
  uint8_t* song = CurrentSong();
  if (!song) return;
  Put16(song + kRepeatCountField, static_cast<uint16_t>(std::clamp<int16_t>(s.count, 0, 999)));
  song[kRepeatAdjustField] = std::min<uint8_t>(s.adjustment, kAdjustCount - 1);
  song[kRepeatAliasField] = s.aliases ? 1 : 0;
}

// Returns 0 and leaves *startOut alone when the list is missing or nothing in it is selected.
int32_t RepeatDistance(int table, int32_t entry, int adjustment, int32_t* startOut) {
  uint8_t* list = List(table, entry);
  if (!list) return 0;
  int64_t start = INT64_MAX, end = INT64_MIN;
  bool launches = false;
  for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e)) {
    if (!e[0] || !IsSelected(e)) continue;
    const int32_t at = static_cast<int32_t>(GetU32(e) & ~0xFFu);
    start = std::min<int64_t>(start, at);
    // Added in 64 bits, as a late event with a great length could overflow 32; a negative length
    // counts as 0.
    end = std::max<int64_t>(end, int64_t{at} + std::max(0, GetEventLength(e)));
    launches |= IsLaunchEvent(e);
  }
  if (start == INT64_MAX) return 0;
  // The choice for Auto without launches: a selection longer than 0x78000 (1920 ticks of 0x100)
  // rounds to bars, a shorter one to beats.
  int mode = end - start > 0x78000 ? 1 : 2;
  if (adjustment == kAdjustNone || (adjustment == kAdjustAuto && launches))
    mode = 0;
  else if (adjustment != kAdjustAuto)
    mode = kRoundingModes[std::clamp(adjustment, 0, kAdjustCount - 1)];
  int32_t s = static_cast<int32_t>(start), en = static_cast<int32_t>(std::min<int64_t>(end, kCopyLimit));
  // The end goes up to the grid (an end on the grid stays) and the start
  // down to it, so that the distance covers the whole selection.
  if (mode) {
    // Stepping back one tick first keeps an end that is on the grid: 0x78000 becomes 0x77F00 and
    // rounds up to 0x78000 again.
    en = Round(en - kOneTick, mode, +1);
    s = Round(s, mode, -1);
  }
  // Keeps the distance above zero for events without length. Unrounded, a start and end of 0x1000
  // give an end of 0x1100 and a distance of 0x100.
  if (s >= en) en = mode ? Round(en + kOneTick, mode, +1) : en + kOneTick;
  if (startOut) *startOut = s;
  return en - s;
}

int RepeatSelection(int table, int32_t entry, const RepeatSettings& settings) {
  uint8_t* list = List(table, entry);
  if (!list) return -1;
  int32_t start = 0;
  const int32_t distance = RepeatDistance(table, entry, settings.adjustment, &start);
  if (distance <= 0) return -1;
  SetUndoLabel("Repeat");
  const int kind = table == kTempoTable ? kUndoTempo : table == kGlobalListTable ? kUndoGlobal : kUndoAudioAndLaunches;
  // The undo step comes before the first change; if it cannot be made, the list stays as it was.
  if (MakeUndoOne(kind, entry) < 0) return -1;
  // The selection goes into a scratch list; the copies are made from it.
  const int32_t scratch = CopyEvents(nullptr, table, entry, table, -1, 0, 0);
  if (scratch < 0) return -1;
  int made = 0;
  for (int i = 0; i <= settings.count; ++i) {
    // Computed in 64 bits because up to 1000 distances can exceed 32. With a distance of 0x78000
    // the third copy (i = 2) lands 0x168000 after the original.
    const int64_t offset = int64_t{i + 1} * distance;
    if (offset < 0 || offset + distance <= 0 || offset + distance >= kCopyLimit) continue;
    // The originals and earlier copies are deselected before the next copy goes in. The list is
    // looked up on each pass instead of being kept across CopyEvents, which changes it.
    if (uint8_t* target = List(table, entry)) DeselectEvents(ObjectEvents(target));
    const int flags = kCopyAll | (settings.aliases ? 0 : kCopyDeep);
    // A failed copy ends the loop, but the copies already made stay, and the scratch list is still
    // deleted below.
    if (CopyEvents(nullptr, table, scratch, table, entry, static_cast<int32_t>(offset), flags) < 0) break;
    ++made;
  }
  seqdelete(table, scratch);
  if (table == kSeqTable) {
    UpdateLaunches(entry);
    FitSeqLength(entry);
  }
  PostUpdateEx(129, nullptr, entry, nullptr, nullptr);
  return made;
}

// ---- The window ----------------------------------------------------------------------

namespace {

WindowRec* FindRepeatWindow() { return FindProgramWindowOfClass(kRepeatWindowClass); }

void RedrawRepeatWindow() {
  if (WindowRec* w = FindRepeatWindow()) InvalidateRect(w->window, nullptr, FALSE);
}

int32_t DrawRepeatWindow(intptr_t, intptr_t, intptr_t) {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(1);
  const COLORREF face = RGB(0xC8, 0xC8, 0xC8);
  PaintRectInColor(0, 0, client.right, client.bottom, face);
  const RepeatSettings s = ReadRepeatSettings();
  int y = 6;
  // The stored count n makes n + 1 copies: the field shows the copies.
  y = DrawLabelRow("Number of Copies", 176, std::to_string(s.count + 1), -5, 6, y, &gWindow.count);
  y = DrawLabelRow("Adjustment", 176, kAdjustmentItems[s.adjustment], -8, 6, y, &gWindow.adjustment);
  y = DrawLabelRow("as", 176, s.aliases ? "Aliases" : "Copies", -8, 6, y, &gWindow.as);
  DrawStringInColors(8, y + 2, "repeats the selected objects", RGB(0x30, 0x30, 0x30), face);
  y += 20;
  DrawShape("Repeat", 50, y, 90, 18, 2);
  // Stored as a row place so that the click handler can test the button with InLabelRowField like
  // the fields.
  gWindow.button = LabelRowPlace{50, y, 90, 18, 50, 90};
  return 0;
}

// Typed 5 is stored as 4, and anything above 1000 as 999. Text without a number reads as 0 and
// keeps the old count.
void CountEntered() {
  RepeatSettings s = ReadRepeatSettings();
  const int copies = std::atoi(gWindow.entryText);
  if (copies >= 1) {
    s.count = static_cast<int16_t>(std::min(copies, 1000) - 1);
    StoreRepeatSettings(s);
  }
  RedrawRepeatWindow();
}

int32_t ClickRepeatWindow(intptr_t x, intptr_t y, intptr_t) {
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  RepeatSettings s = ReadRepeatSettings();
  if (InLabelRowField(gWindow.count, px, py)) {
    std::snprintf(gWindow.entryText, sizeof gWindow.entryText, "%d", s.count + 1);
    OpenRowEntry(gWindow.count, gWindow.entryText, static_cast<int>(sizeof gWindow.entryText) - 1, CountEntered);
    return 1;
  }
  if (InLabelRowField(gWindow.adjustment, px, py)) {
    // Each click moves to the next adjustment, and the last one wraps round to Auto.
    s.adjustment = static_cast<uint8_t>((s.adjustment + 1) % kAdjustCount);
  } else if (InLabelRowField(gWindow.as, px, py)) {
    s.aliases = !s.aliases;
  } else if (InLabelRowField(gWindow.button, px, py)) {
    DoRepeat();
    return 1;
  } else {
    return 0;
  }
  StoreRepeatSettings(s);
  RedrawRepeatWindow();
  return 1;
}

// The list the front editor works on: the tempo list, the global list, or
// the sequence table with the editor's folder.
bool FrontTarget(int* table, int32_t* entry) {
  const int32_t sequence = FrontSeqNumber(false);
  if (sequence < 0) return false;
  *table = kSeqTable;
  *entry = sequence;
  return List(*table, *entry) != nullptr;
}

}  // namespace

int32_t OpenRepeatDialog() {
  int table = kSeqTable;
  int32_t entry = -1;
  if (!CurrentSong() || !FrontTarget(&table, &entry)) return -1;
  // The target is fixed here, so Repeat works on this list even if another editor comes to the
  // front meanwhile. Opening the dialog again picks a new target, also when the window already
  // exists.
  gWindow.table = table;
  gWindow.entry = entry;
  if (WindowRec* open = FindRepeatWindow()) {
    SelectProgramWindow(open);
    InvalidateRect(open->window, nullptr, FALSE);
    return entry;
  }
  RECT rect{50, 50, 50 + 190, 50 + 130};
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect, "Repeat Objects", kRepeatWindowClass, 0, 0);
  if (!w) return -1;
  SizeProgramWindow(w, 190, 130, true);
  w->slots[kSlotDraw] = DrawRepeatWindow;
  w->slots[kSlotMouseDown] = ClickRepeatWindow;
  InvalidateRect(w->window, nullptr, FALSE);
  return entry;
}

int DoRepeat() {
  const int made = RepeatSelection(gWindow.table, gWindow.entry, ReadRepeatSettings());
  updates::uperiodic();
  // Posted rather than sent: DoRepeat is called from this window's own click handler, which has to
  // return before the window closes. It is posted even when nothing was repeated.
  if (WindowRec* w = FindRepeatWindow()) PostMessage(w->window, WM_CLOSE, 0, 0);
  return made;
}

int RepeatObjectsCommand(int flags) {
  // Both query flags answer only whether there is a song, not whether anything is selected.
  if (flags & 0x300) return CurrentSong() ? 1 : 0;
  return OpenRepeatDialog() >= 0 ? 1 : 0;
}
