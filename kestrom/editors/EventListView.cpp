#include "kestrom/editors/EventListView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

namespace {

const EventColumn kColumns[kEventFieldCount] = {
    {0, 14, true},   // position: bar (4 cells), beat, division (3 each), tick (4)
    {15, 5, false},  // the event's kind
    {20, 2, true},   // channel 1 .. 16
    {23, 4, true},   // number (a note name for notes)
    {28, 3, true},   // value (velocity)
    {32, 12, true},  // length of notes
};
const int kValueCodes[kEventFieldCount] = {kVcPosition, -1, kVcChannel, kVcNumber, kVcValue, kVcLength};

constexpr COLORREF kLineBack = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kLineSelected = RGB(0xB0, 0xC8, 0xF0);

EventEntrySpot gEntry;
char gEntryText[64];
int32_t gEntrySequence = -1;
WindowRec* gEntryWindow = nullptr;

int CellWidth() { return std::max(1, static_cast<int>(Port().cellWidth)); }

int32_t SequenceOf(const WindowClassRec* view) { return view->sequence >= 0 ? view->sequence : kRootFolder; }

int LineY(int line) { return kEventListTop + line * kEventLineHeight; }

int LineAt(int y) { return y < kEventListTop ? -1 : (y - kEventListTop) / kEventLineHeight; }

bool IsNote(const uint8_t* e) { return (e[0] & 0xF0) == kStatusNote; }

// The number a text callback of a value kind reads from a typed text.
int32_t ParsedKind(ValueKind kind, const char* text, bool* ok) {
  ParamDesc* d = ValueKindDescriptor(kind);
  FieldTextFn parse = ValueKindText(d);
  int32_t value = 0, scratch = 0;
  char buffer[64];
  std::strncpy(buffer, text, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = 0;
  *ok = parse && parse(1, buffer, d, &scratch, &value) > 0;
  return value;
}

// The selection becomes this event alone.
void SelectOnly(int32_t sequence, uint8_t* event) {
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e))
    e[5] = static_cast<uint8_t>(e == event ? e[5] | 0x80 : e[5] & 0x7F);
}

int SelectedLine(int32_t sequence) {
  const std::vector<uint8_t*> lines = EventListLines(sequence);
  for (size_t i = 0; i < lines.size(); ++i)
    if (IsSelected(lines[i])) return static_cast<int>(i);
  return -1;
}

// Applies the typed text of the open entry to the selected event.
void EntryDone() {
  const int32_t sequence = gEntrySequence;
  const int field = gEntry.field;
  if (sequence < 0 || field < 0 || !kColumns[field].typed) return;
  const char* text = gEntryText;
  while (*text == ' ') ++text;
  if (!*text || *text == '!') return;
  bool ok = false;
  int32_t value = 0;
  switch (field) {
    case kEventPosition: value = ParsedKind(kKindBarPosition, text, &ok) >> 8; break;
    case kEventLength: value = ParsedKind(kKindLength, text, &ok); break;
    case kEventNumber: value = ParsedKind(kKindNote, text, &ok); break;
    default: {
      value = ParseNumber(text, 8, true);
      ok = true;
      if (field == kEventChannel) value -= 1;
      break;
    }
  }
  if (!ok) return;
  ValueChange(kSeqTable, sequence, value, kValueCodes[field] | kValueAbsolute);
  PostUpdateEx(130, nullptr, sequence, nullptr, nullptr);
  if (gEntryWindow && WindowRecFromHwnd(gEntryWindow->window) == gEntryWindow)
    InvalidateRect(gEntryWindow->window, nullptr, FALSE);
}

void EntryMoves(int code);

// Opens the entry on a word of a field of a line; false when the field
// cannot be typed into.
bool OpenEntry(WindowRec* window, int32_t sequence, int line, int field, int word) {
  const std::vector<uint8_t*> lines = EventListLines(sequence);
  if (line < 0 || line >= static_cast<int>(lines.size()) || field < 0 || field >= kEventFieldCount) return false;
  if (!kColumns[field].typed || (field == kEventLength && !IsNote(lines[static_cast<size_t>(line)]))) return false;
  SelectOnly(sequence, lines[static_cast<size_t>(line)]);
  const std::string text = EventFieldText(lines[static_cast<size_t>(line)], field);
  const std::vector<int> words = EventFieldWords(text);
  word = std::clamp(word, 0, std::max(0, static_cast<int>(words.size()) - 1));
  std::strncpy(gEntryText, text.c_str(), sizeof gEntryText - 1);
  gEntryText[sizeof gEntryText - 1] = 0;
  const int x = kEventListLeft + kColumns[field].firstCell * CellWidth();
  const RECT r{x - 1, LineY(line), x + kColumns[field].cells * CellWidth() + 2, LineY(line) + kEventLineHeight};
  InlineEdit().selectWord = words.size() > 1 ? word + 1 : 0;
  const int opened = OpenInlineEdit(gEntryText, static_cast<int>(sizeof gEntryText) - 1, &r);
  InlineEdit().selectWord = 0;
  if (!opened) return false;
  InlineEdit().completion = EntryDone;
  InlineEdit().moves = EntryMoves;
  gEntry = EventEntrySpot{line, field, word};
  gEntrySequence = sequence;
  gEntryWindow = window;
  InvalidateRect(window->window, nullptr, FALSE);
  return true;
}

// A move of the entry goes through a double click at the target cell, as
// a user would start it there; when nothing opened there the first column
// of that line is used.
void OpenAtCell(int line, int cell) {
  const int y = LineY(line) + kEventLineHeight / 2;
  if (!OpenEntryAtCell(y, cell, kEventListLeft) || !InlineEdit().edit) OpenEntryAtCell(y, 0, kEventListLeft);
}

int WordCell(int32_t sequence, int line, int field, int word) {
  const std::vector<uint8_t*> lines = EventListLines(sequence);
  int cell = kColumns[field].firstCell;
  if (line >= 0 && line < static_cast<int>(lines.size())) {
    const std::vector<int> words = EventFieldWords(EventFieldText(lines[static_cast<size_t>(line)], field));
    if (!words.empty()) cell += words[static_cast<size_t>(std::clamp(word, 0, static_cast<int>(words.size()) - 1))];
  }
  return cell;
}

void MoveEntry(int code) {
  WindowRec* w = CurrentWindow();
  const int32_t sequence = gEntrySequence;
  if (!w || sequence < 0) return;
  const int count = static_cast<int>(EventListLines(sequence).size());
  const EventEntrySpot at = gEntry;
  gEntry = EventEntrySpot{};
  TextFont(kEventListFont);
  // The edited event may have moved (a new position): its line again.
  const int selected = SelectedLine(sequence);
  const int line = selected >= 0 ? selected : std::max(0, at.line);
  switch (code) {
    case kEntryMoveFirst: OpenAtCell(selected >= 0 ? selected : 0, 0); break;
    case kEntryMoveNext: {
      const std::vector<uint8_t*> lines = EventListLines(sequence);
      const int words = line < count ? static_cast<int>(EventFieldWords(EventFieldText(lines[static_cast<size_t>(line)], at.field)).size()) : 0;
      if (at.word + 1 < words) {
        OpenAtCell(line, WordCell(sequence, line, at.field, at.word + 1));
        break;
      }
      // One cell right of the field's end, past fields that take no typing.
      int next = at.field + 1;
      while (next < kEventFieldCount && !kColumns[next].typed) ++next;
      OpenAtCell(line, next < kEventFieldCount ? kColumns[next].firstCell : 0);
      break;
    }
    case kEntryMovePrevious: {
      // One cell left of the field's start: the end of the typed field before.
      int before = at.field - 1;
      while (before >= 0 && !kColumns[before].typed) --before;
      OpenAtCell(line, before >= 0 ? kColumns[before].firstCell + kColumns[before].cells - 1 : 0);
      break;
    }
    case kEntryMoveUp:
    case kEntryMoveDown: {
      const int target = std::clamp(line + (code == kEntryMoveUp ? -1 : 1), 0, std::max(0, count - 1));
      OpenAtCell(target, WordCell(sequence, target, at.field, at.word));
      break;
    }
    case kEntryMoveDuplicate:
      DuplicateEvents(sequence);
      InvalidateRect(w->window, nullptr, FALSE);
      OpenAtCell(std::max(0, SelectedLine(sequence)), 0);
      break;
    default: break;
  }
}

int32_t MoveInWindow(intptr_t code, intptr_t) {
  MoveEntry(static_cast<int>(code));
  return 0;
}

// The keys of the entry come from its edit control, with no window current:
// the move runs with the list's window current.
void EntryMoves(int code) {
  if (!gEntryWindow) return;
  if (CurrentWindow() == gEntryWindow)
    MoveEntry(code);
  else
    CallWindowFunction(gEntryWindow, MoveInWindow, code, 0);
}

void DrawLines(WindowRec* window, int32_t sequence) {
  RECT client;
  GetClientRect(window->window, &client);
  TextFont(kEventListFont);
  const int cw = CellWidth();
  static const char* const kHeads[kEventFieldCount] = {"Position", "Kind", "Ch", "Num", "Val", "Length"};
  for (int f = 0; f < kEventFieldCount; ++f)
    DrawStringInColors(kEventListLeft + kColumns[f].firstCell * cw, 3, kHeads[f], RGB(0x40, 0x40, 0x40), kLineBack);
  PaintRectInColor(kEventListLeft, kEventListTop - 2, std::max<int>(0, client.right - kEventListLeft), 1,
                   RGB(0x80, 0x80, 0x80));
  const std::vector<uint8_t*> lines = EventListLines(sequence);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int y = LineY(static_cast<int>(i));
    if (y > client.bottom) break;
    const COLORREF back = IsSelected(lines[i]) ? kLineSelected : kLineBack;
    PaintRectInColor(kEventListLeft, y, std::max<int>(0, client.right - kEventListLeft), kEventLineHeight, back);
    for (int f = 0; f < kEventFieldCount; ++f)
      DrawStringInColors(kEventListLeft + kColumns[f].firstCell * cw, y + 2, EventFieldText(lines[i], f).c_str(),
                         RGB(0, 0, 0), back);
  }
}

int32_t ClickLines(WindowRec* window, int32_t sequence, int x, int y) {
  TextFont(kEventListFont);
  const std::vector<uint8_t*> lines = EventListLines(sequence);
  const int line = LineAt(y);
  if (line < 0 || line >= static_cast<int>(lines.size())) return 0;
  SelectOnly(sequence, lines[static_cast<size_t>(line)]);
  InvalidateRect(window->window, nullptr, FALSE);
  if (ClickCount() < 2) return 1;
  const int cell = (x - kEventListLeft) / CellWidth();
  const int field = EventFieldAtCell(cell);
  if (field < 0) return 1;
  // The word of the field under the click.
  const std::vector<int> words = EventFieldWords(EventFieldText(lines[static_cast<size_t>(line)], field));
  int word = 0;
  for (size_t k = 0; k < words.size(); ++k)
    if (cell - kColumns[field].firstCell >= words[k]) word = static_cast<int>(k);
  OpenEntry(window, sequence, line, field, word);
  return 1;
}

}  // namespace

const EventColumn& EventColumnOf(int field) { return kColumns[std::clamp(field, 0, kEventFieldCount - 1)]; }

int EventFieldAtCell(int cell) {
  for (int f = 0; f < kEventFieldCount; ++f)
    if (cell >= kColumns[f].firstCell && cell < kColumns[f].firstCell + kColumns[f].cells) return f;
  return -1;
}

std::vector<uint8_t*> EventListLines(int32_t sequence) {
  std::vector<uint8_t*> lines;
  uint8_t* seq = CurrentSong() ? GetSeq(sequence) : nullptr;
  if (!seq) return lines;
  for (uint8_t* e = FirstHead(ObjectEvents(seq)); e; e = NextEvent(e)) lines.push_back(e);
  return lines;
}

std::string EventFieldText(const uint8_t* e, int field) {
  char buffer[32] = {0};
  switch (field) {
    case kEventPosition:
      BarPositionText(buffer, Get32(e) & kPositionMask, 0);
      break;
    case kEventKind: {
      const uint8_t s = e[0];
      const char* name = (s & 0xF0) == 0x90 ? "Note" : (s & 0xF0) == 0xB0 ? "Ctrl" : (s & 0xF0) == 0xC0 ? "Prog"
                         : (s & 0xF0) == 0xE0 ? "Bend" : (s & 0xF0) == 0xD0 ? "Press" : (s & 0xF0) == 0xA0 ? "PolyP"
                         : s == kStatusLaunch ? "Seq" : "Meta";
      std::strcpy(buffer, name);
      break;
    }
    case kEventChannel:
      if (e[0] >= 0x80 && e[0] < 0xF0) std::snprintf(buffer, sizeof buffer, "%d", (e[0] & 0x0F) + 1);
      break;
    case kEventNumber:
      if (IsNote(e))
        std::snprintf(buffer, sizeof buffer, "%s", NoteName(e[5] & 0x7F).c_str());
      else
        std::snprintf(buffer, sizeof buffer, "%d", e[5] & 0x7F);
      break;
    case kEventValue: std::snprintf(buffer, sizeof buffer, "%d", e[4] & 0x7F); break;
    case kEventLength:
      if (IsNote(e)) LengthText(buffer, GetEventLength(e) >> 8);
      break;
    default: break;
  }
  std::string text(buffer);
  for (char& c : text)
    if (static_cast<uint8_t>(c) == kCellFill || c == '_') c = ' ';
  return text;
}

std::vector<int> EventFieldWords(const std::string& text) {
  std::vector<int> words;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) words.push_back(static_cast<int>(i));
  return words;
}

int DuplicateEvents(int32_t sequence) {
  uint8_t* seq = CurrentSong() ? GetSeq(sequence) : nullptr;
  if (!seq) return 0;
  SetUndoLabel("Duplicate");
  MakeUndoOne(4, sequence);
  // The selected events as they are now (inserting moves the list).
  std::vector<std::vector<uint8_t>> copies;
  for (uint8_t* e = FirstHead(ObjectEvents(seq)); e; e = NextEvent(e))
    if (IsSelected(e) && e[0] != kStatusLaunch)
      copies.emplace_back(e, e + kCellSize * GetEventCellCount(e));
  StructLock();
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(sequence))); e; e = NextEvent(e)) e[5] &= 0x7F;
  int made = 0;
  if (copies.empty()) {
    // Nothing selected: a new note at bar 1.
    if (uint8_t* e = InsertEventCells(GetSeq(sequence), 2, kBar1 | 0x90, 8)) {
      e[0] = 0x90;
      e[4] = 100;
      e[5] = static_cast<uint8_t>(60 | 0x80);
      Put32(e + 6, kDefaultNoteLengthCell);
      made = 1;
    }
  } else {
    for (const std::vector<uint8_t>& c : copies) {
      const int cells = static_cast<int>(c.size()) / kCellSize;
      uint8_t* e = InsertEventCells(GetSeq(sequence), cells, Get32(c.data()), 8 | 2);
      if (!e) break;
      std::memcpy(e, c.data(), c.size());
      e[5] |= 0x80;
      ++made;
    }
  }
  StructUnlock();
  PostUpdateEx(130, nullptr, sequence, nullptr, nullptr);
  return made;
}

const EventEntrySpot& EventEntry() {
  if (!InlineEdit().edit) gEntry = EventEntrySpot{};
  return gEntry;
}

int32_t EventListClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  const int32_t sequence = SequenceOf(view);
  switch (reason) {
    case kReasonDraw:
      SequenceEditorClassHandler(reason, view, window, argument);
      DrawLines(window, sequence);
      return 0;
    case kReasonClick: {
      const int x = static_cast<int16_t>(argument & 0xFFFF), y = static_cast<int16_t>((argument >> 16) & 0xFFFF);
      if (x < kEventListLeft) return SequenceEditorClassHandler(reason, view, window, argument);
      return ClickLines(window, sequence, x, y);
    }
    default: return SequenceEditorClassHandler(reason, view, window, argument);
  }
}
