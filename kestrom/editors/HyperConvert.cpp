/*
 * Runs a small window that shows one definition beside an editable copy and, on Convert, writes
 * the copy back and rewrites the matching events. The window's state sits in the single global
 * gConvert: opening fills it, the draw and mouse callbacks read and change it, and the inline
 * entry's completion stores typed values in it. ApplyConvertDefinition and ConvertDefinitionEvents
 * take what they need as parameters, so they also work with no window open. The definition is
 * looked up by set and lane at each use and not kept as a pointer.
 */
#include "kestrom/editors/HyperConvert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/HyperWindow.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/HyperSets.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

namespace {

constexpr int kWidth = 222, kHeight = 250;
constexpr int kColumnWidth = 106;
constexpr int kRowsTop = 26, kRowStep = 16, kValueX = 50;
// The check box and the button hang below the last row, so another definition row moves both down;
// kHeight is a fixed number and has to be raised along with them.
constexpr int kCheckY = kRowsTop + kDefinitionRows * kRowStep + 10;
constexpr int kButtonY = kCheckY + 26;
constexpr COLORREF kInk = RGB(0, 0, 0);

// `to` holds a whole record, name and flags included. `editing` is the row being typed, or -1, and
// `entry` is the buffer handed to the inline edit, so it must outlive the click that opened it.
struct ConvertWindow {
  int set = -1, lane = -1;
  int32_t sequence = -1;
  uint8_t to[kDefinitionSize] = {};
  bool quantize = false;
  int editing = -1;
  char entry[24] = {};
} gConvert;

bool IsNotes(const uint8_t* def) { return (def[DefField::Status] & 0xF0) == kStatusNote; }

WindowRec* FindConvertWindow() { return FindProgramWindowOfClass(kConvertWindowClass); }

void RedrawConvert() {
  if (WindowRec* w = FindConvertWindow()) InvalidateRect(w->window, nullptr, FALSE);
}

void Text(int x, int y, const std::string& t) {
  PushPortForeColor();
  SetForeColor(kInk);
  DrawString(x, y, t.c_str());
  PopPortForeColor();
}

void DrawColumn(int x, const char* title, const uint8_t* def) {
  Text(x + 4, 6, title);
  PaintRectInColor(x + 2, kRowsTop - 3, kColumnWidth - 4, kDefinitionRows * kRowStep + 4, RGB(0xFF, 0xFF, 0xFF));
  static const char* const labels[kDefinitionRows] = {"Grid", "Penwidth", "Style", "Delay",
                                                      "Length", "Status", "Cha", "-1-"};
  for (int row = 0; row < kDefinitionRows; ++row) {
    const int y = kRowsTop + row * kRowStep;
    Text(x + 5, y, labels[row]);
    Text(x + kValueX, y, DefinitionRowText(def, row));
  }
}

int32_t DrawConvertWindow(intptr_t, intptr_t, intptr_t) {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(0);
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0xC8, 0xC8, 0xC8));
  const uint8_t* def = DefinitionRecord(HyperSetBlock(gConvert.set), gConvert.lane);
  if (!def) {
    Text(6, 6, "undefined");
    return 0;
  }
  DrawColumn(0, "Convert", def);
  DrawColumn(kColumnWidth + 4, "to", gConvert.to);
  FrameLineRect(6, kCheckY, 11, 11);
  if (gConvert.quantize) PaintRectInColor(8, kCheckY + 2, 7, 7, kInk);
  Text(22, kCheckY - 1, "Quantize Events");
  DrawShape("Convert", (kWidth - 80) / 2, kButtonY, 80, 20, 2);
  return 0;
}

// Stores a row's value in the form its field has. Length goes in shifted by 8, so 240 is stored as
// 0xF000; Status keeps its upper four bits, so 0x93 becomes 0x90.
void SetToRow(int row, int32_t value) {
  uint8_t* d = gConvert.to;
  const int offset = DefinitionRowOffset(row);
  if (offset == DefField::Grid || offset == DefField::Delay) Put16(d + offset, static_cast<uint16_t>(value));
  else if (offset == DefField::Length) Put32(d + offset, static_cast<uint32_t>(value) << 8);
  else if (offset == DefField::Status) d[offset] = static_cast<uint8_t>(value & 0xF0);
  else d[offset] = static_cast<uint8_t>(value);
}

// Text that does not parse leaves the copy as it was; `editing` goes back to -1 either way.
void EntryDone() {
  int32_t value = 0;
  if (gConvert.editing >= 0 && ParseDefinitionRow(gConvert.editing, gConvert.entry, &value))
    SetToRow(gConvert.editing, value);
  gConvert.editing = -1;
  RedrawConvert();
}

int32_t ClickConvertWindow(intptr_t x, intptr_t y, intptr_t) {
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  const int left = kColumnWidth + 4;
  if (px >= left && px < left + kColumnWidth && py >= kRowsTop && py < kRowsTop + kDefinitionRows * kRowStep) {
    // A row of the "to" copy: typed on a double click, else it follows the
    // mouse up and down.
    const int row = (py - kRowsTop) / kRowStep;
    if (Mouse().clickKind == 2) {
      WaitMouseUp();
      gConvert.editing = row;
      std::snprintf(gConvert.entry, sizeof gConvert.entry, "%s", DefinitionRowText(gConvert.to, row).c_str());
      const int ry = kRowsTop + row * kRowStep;
      RECT r{left + kValueX - 3, ry - 2, left + kColumnWidth - 2, ry + kRowStep};
      if (OpenInlineEdit(gConvert.entry, static_cast<int>(sizeof gConvert.entry) - 1, &r))
        InlineEdit().completion = EntryDone;
      return 1;
    }
    const int32_t start = DefinitionRowValue(gConvert.to, row);
    CaptureMouse(w->window);
    while (StillDown()) {
      // Steps are counted from the value at the press, not from the last one shown, so rounding
      // cannot add up. Four pixels make one step: 20 pixels up passes 5.
      const int32_t v = StepDefinitionRow(row, start, (py - GetMousePos().y) / 4);
      if (v != DefinitionRowValue(gConvert.to, row)) {
        SetToRow(row, v);
        InvalidateRect(w->window, nullptr, FALSE);
        UpdateWindow(w->window);
      }
      RunPeriodicStep();
    }
    ReleaseMouse(w->window);
    return 1;
  }
  if (py >= kCheckY - 2 && py < kCheckY + 13 && px < 120) {
    gConvert.quantize = !gConvert.quantize;
    RedrawConvert();
    WaitMouseUp();
    return 1;
  }
  const int bx = (kWidth - 80) / 2;
  if (px >= bx && px < bx + 80 && py >= kButtonY && py < kButtonY + 20) {
    WaitMouseUp();
    // Read after the button is up, so a key held at the release counts. Shift, Control or Alt
    // keeps the window open for a further conversion. A refusal (-1) keeps it open too, while 0
    // converted events closes it.
    const bool keep = (ModifierFlags() & (kModShift | kModControl | kModAlt)) != 0;
    if (ApplyConvertDefinition(gConvert.set, gConvert.lane, gConvert.sequence, gConvert.to, gConvert.quantize) >= 0 &&
        !keep)
      CloseProgramWindow(w);
    else
      RedrawConvert();
    return 1;
  }
  return 0;
}

}  // namespace

int ConvertDefinitionEvents(int32_t sequence, const uint8_t* fromDef, const uint8_t* toDef) {
  uint8_t from[kDefinitionSize], to[kDefinitionSize];
  // SyncDefinitionChannel works on the record it is given, so it gets copies and the caller's
  // records stay as they are.
  std::memcpy(from, fromDef, kDefinitionSize);
  std::memcpy(to, toDef, kDefinitionSize);
  SyncDefinitionChannel(from);
  SyncDefinitionChannel(to);
  if (IsNotes(from) != IsNotes(to)) {
    AlertBox(1, "[1][ Can't convert Notes|from/to other MIDI Data][Exit]");
    return -1;
  }
  if (!SeqUsable(sequence)) return 0;
  int converted = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e)) {
    if (!DefinitionMatches(from, e)) continue;
    const uint8_t status = to[DefField::Status];
    // With "all" as the new channel each event keeps its own: status 0xE0 turns an event of 0xB3
    // into 0xE3. With a fixed channel the status byte is written whole, channel included.
    e[0] = (to[DefField::Cha] & kAllBit) ? static_cast<uint8_t>((status & 0xF0) | (e[0] & 0x0F)) : status;
    if (!(to[DefField::Data1] & kAllBit)) e[5] = static_cast<uint8_t>(to[DefField::Data1] & 0x7F);
    // The selection bit shares this byte with the data and the line above clears it, so it is set
    // last.
    e[5] |= 0x80;
    ++converted;
  }
  return converted;
}

// Each return of -1 comes before the definition is touched. A 0 can mean that no event matched, or
// that the definition was changed but the sequence is unusable or a folder.
int ApplyConvertDefinition(int set, int lane, int32_t sequence, const uint8_t* to, bool quantize) {
  uint8_t* def = DefinitionRecord(HyperSetBlock(set), lane);
  if (!def) return -1;
  // Refused before anything changes.
  if (IsNotes(def) != IsNotes(to)) {
    AlertBox(1, "[1][ Can't convert Notes|from/to other MIDI Data][Exit]");
    return -1;
  }
  SetUndoLabel("Convert Definition");
  StructLock();
  const bool failed = MakeUndoOne(kUndoTable15, 4 * set) > 0;
  StructUnlock();
  if (failed) return -1;
  // Looked up again, as taking the undo copy may move song memory.
  def = DefinitionRecord(HyperSetBlock(set), lane);
  uint8_t from[kDefinitionSize];
  // The old fields are needed after the overwrite, to find the events and to work out the change
  // of Delay.
  std::memcpy(from, def, kDefinitionSize);
  // The definition takes the copy's fields but keeps its name and flags.
  uint8_t name[16];
  std::memcpy(name, def + DefField::Name, sizeof name);
  const uint8_t selected = def[DefField::Selected], hiHat = def[DefField::HiHat];
  std::memcpy(def, to, kDefinitionSize);
  std::memcpy(def + DefField::Name, name, sizeof name);
  def[DefField::Selected] = selected;
  def[DefField::HiHat] = hiHat;
  SyncDefinitionChannel(def);
  MakeCurrentDefinition(HyperSetBlock(set));
  PostUpdateEx(1042, nullptr, sequence, nullptr, nullptr);
  if (!SeqUsable(sequence) || IsFolder(sequence)) return 0;
  // With the old selection gone, the selected events after the conversion are the converted ones,
  // which the quantize and the move below are meant for.
  DeselectEvents(ObjectEvents(GetSeq(sequence)));
  const int converted = ConvertDefinitionEvents(sequence, from, to);
  if (converted > 0) {
    if (quantize) QuantizeEvents(sequence, Get16(to + DefField::Grid), 0);
    // Just the difference is applied: a Delay going from 10 to 25 moves the events by 15. This
    // follows the quantize, which would otherwise pull the new delay back to the grid.
    const int32_t delay = Get16(to + DefField::Delay) - Get16(from + DefField::Delay);
    if (delay) {
      SeqValueChange(sequence, delay, kVcPosition);
      // Moved events can pass others that stayed, so the order has to be made again.
      SortSeqEvents(sequence);
    }
  }
  PostUpdateEx(1076, nullptr, sequence, nullptr, nullptr);
  return converted;
}

// One window serves every definition. If it is already open it switches to the new one, and edits
// not yet converted are lost, since `to` is overwritten. gConvert is filled before the window
// exists because drawing reads it.
int OpenConvertWindow(int set, int lane, int32_t sequence) {
  const uint8_t* def = DefinitionRecord(HyperSetBlock(set), lane);
  if (!def) return 0;
  gConvert.set = set;
  gConvert.lane = lane;
  gConvert.sequence = sequence;
  std::memcpy(gConvert.to, def, kDefinitionSize);
  gConvert.editing = -1;
  if (WindowRec* open = FindConvertWindow()) {
    SelectProgramWindow(open);
    RedrawConvert();
    return 1;
  }
  RECT rect{50, 50, 50 + kWidth, 50 + kHeight};
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect, "Convert Definition", kConvertWindowClass,
                                     0, 0);
  if (!w) {
    AlertBox(1, "[1][Couldn't open Dialog|Convert Definition, window][Exit]");
    return 0;
  }
  SizeProgramWindow(w, kWidth, kHeight, true);
  w->slots[kSlotDraw] = DrawConvertWindow;
  w->slots[kSlotMouseDown] = ClickConvertWindow;
  InvalidateRect(w->window, nullptr, FALSE);
  return 1;
}
