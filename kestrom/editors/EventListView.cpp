/*
 * Shows the events of one song table entry, a sequence or folder, the tempo table, the signature
 * entry or the marker entry, as text rows and lets them be selected and edited.
 * EventListClassHandler is the way in: it lays the window out afresh on each call, then draws,
 * routes a click to the header or the rows, or reads the update messages. Drawing, hit tests and
 * scrolling share one row list, which is rebuilt from the song whenever it is needed, so its cell
 * pointers must not be kept across an edit. Dragged, typed, popup and key edits all end in
 * ChangeEventField, where a run of edits of one field kind shares an undo step. Typed entries
 * finish later through a completion routine, which must find its target again before it writes.
 */
#include "kestrom/editors/EventListView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ArrangeEditing.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/editors/TempoList.h"
#include "kestrom/editors/ViewCommands.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

// The texts of the two null cells that Rows puts around the events: DrawRows uses this one for row
// 0 and the next for the last row.
const char* const kStartOfListText = " ------------- Start of List -------------";
const char* const kEndOfListText = " ------------- End of List ---------------- ";

namespace {

constexpr int kListFont = 2;
constexpr uint16_t kTempoListWord = 0x208B;
constexpr uint16_t kSignatureWord = 0x0022;
constexpr COLORREF kRowBack = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kRowSelected = RGB(0xB0, 0xC8, 0xF0);
constexpr COLORREF kHeaderBack = RGB(0xC8, 0xC8, 0xCC);
constexpr COLORREF kFrameLine = RGB(0x70, 0x70, 0x78);

// In the first seven entries the mask holds the type filter's bits, bit (status - 0x80) / 16: 0xB0
// gives bit 3, so 0x08. The note button's 0x03 covers status 0x80 and 0x90 together. The eighth
// button toggles hideDataRows instead of a filter bit, but its status and data serve event
// creation like the others.
const TypeButton kTypeButtons[8] = {
    {0x03, 0x90, 60, 80}, {0x10, 0xC0, 0, 0},  {0x40, 0xE0, 0, 64}, {0x08, 0xB0, 7, 127},
    {0x20, 0xD0, 0, 0},   {0x04, 0xA0, 64, 0}, {0x80, 0xF0, 4, 0},  {0x01, 0x70, 50, 0},
};
// Runs parallel to kTypeButtons; the same index must mean the same type in both.
const char* const kTypeLabels[8] = {"Not", "Prg", "PB", "CC", "CP", "PP", "SX", "Add"};
// The tool boxes: the event list's five tools, the tempo list's three.
const uint8_t kListTools[] = {0, 14, 3, 8, 17};
// Runs parallel to kListTools. The tempo list shows the first three, so the order of both arrays
// matters.
const char* const kListToolLabels[] = {"Ptr", "Pen", "Era", "Txt", "Mut"};
constexpr int kToolButtonW = 28, kToolButtonH = 16;

// The field kind of the last edit without its 0x100 bit, -1 for none. ChangeEventField makes a new
// undo step when the kind differs from this.
int gLastKind = -1;
// Index into kTypeButtons of the type the next CreateEventAtPosition makes; 0 is a note.
int gCreationType = 0;

// A window counts as a tempo list by its class word or by bit 0 of listMode, so test with this
// function and not with the class word alone.
bool IsTempoList(const WindowClassRec* v) { return v->classWord == kTempoListWord || (v->editor.listMode & 1); }
bool IsSignatureList(const WindowClassRec* v) { return v->classWord == kSignatureWord; }
bool IsMarkerList(const WindowClassRec* v) { return (v->byte107 & 0x20) != 0; }

// The table and entry a list view shows.
int ListTable(const WindowClassRec* v) {
  // The tests run in the same order as in ListEntry. Table and entry are used as a pair, so a
  // change of order in one needs the same change in the other.
  if (IsTempoList(v)) return kTempoTable;
  if (IsSignatureList(v)) return 1;
  if (IsMarkerList(v)) return 22;
  return kSeqTable;
}
int32_t ListEntry(const WindowClassRec* v) {
  if (IsTempoList(v) || IsSignatureList(v)) return 0;
  if (IsMarkerList(v)) return 4;
  // A negative sequence number stands for the root folder.
  return v->sequence >= 0 ? v->sequence : kRootFolder;
}

// Null when there is no song, no such entry, or the entry is the song's null object, so callers
// need one test for "nothing to show".
uint8_t* ListObject(const WindowClassRec* v) {
  uint8_t* song = CurrentSong();
  if (!song) return nullptr;
  uint8_t* o = SongTableEntryOrNullOf(song, ListTable(v), ListEntry(v));
  return o && o != NullObject(song) ? o : nullptr;
}

// Folder flags are read for sequence table objects alone; in the other tables that byte is not
// looked at.
bool IsFolderList(const WindowClassRec* v) {
  if (ListTable(v) != kSeqTable) return false;
  uint8_t* s = ListObject(v);
  return s && (s[SeqField::FolderFlags] & kFolderBit);
}

// Gathers the view's switches into the form the row functions take. It is a snapshot: after a
// switch changes, a RowView made earlier still holds the old state.
RowView RowsOf(const WindowClassRec* v) {
  RowView r;
  r.kind = IsTempoList(v) ? kTempoListKind : IsSignatureList(v) ? kSignatureListKind : kEventListKind;
  r.object = static_cast<int16_t>(ListEntry(v));
  r.flags107 = v->byte107;
  // Bit 0 is added because a tempo list recognised by its class word need not have it set in
  // listMode.
  r.flags108 = static_cast<uint8_t>(v->editor.listMode | (IsTempoList(v) ? 1 : 0));
  r.folderView = IsFolderList(v);
  r.midiOut = (v->editor.viewFlags & kMidiOut) != 0;
  r.flags106 = v->editor.sysexHexFlag & 1;
  return r;
}

// The cells shown as rows (null for the two frame lines).
std::vector<uint8_t*> Rows(const WindowClassRec* v) {
  // Row 0 is the start line, so the first event is row 1. Without an object the list is just the
  // two frame lines.
  std::vector<uint8_t*> rows{nullptr};
  uint8_t* o = ListObject(v);
  const bool typed = ListTable(v) == kSeqTable;
  for (uint8_t* e = o ? FirstHead(ObjectEvents(o)) : nullptr; e; e = NextEvent(e)) {
    // The type filter applies to sequences; tempo, signature and marker events are listed whatever
    // its bits say.
    if (typed && TypeFiltered(v->editor.typeFilter, e[0])) continue;
    rows.push_back(e);
    if (v->editor.hideDataRows) continue;
    // An event of three cells gives three rows: its head, then the cells at one and two times
    // kCellSize. With hideDataRows set it gives the head alone.
    const int cells = GetEventCellCount(e);
    for (int c = 1; c < cells; ++c) rows.push_back(e + c * kCellSize);
  }
  rows.push_back(nullptr);
  return rows;
}

// The song position as the shown sequence counts it: the start of the launch that plays the
// sequence becomes bar 1. Positions before that start are raised to bar 1.
int32_t SongPositionInList(const WindowClassRec* v) {
  uint8_t* song = CurrentSong();
  if (!song) return kBar1;
  int32_t p = Get32(song + SongField::SongPosition) & ~0xFF;
  if (ListTable(v) == kSeqTable) {
    // FoundParent is read after FindParentLaunch has returned a launch; keep that order. A
    // sequence without a launch keeps the plain song position.
    if (uint8_t* launch = FindParentLaunch(ListEntry(v)))
      p -= LaunchTime(FoundParent(), Get32(launch) & ~0xFF) - kBar1;
  }
  return std::max(p, kBar1);
}

// The triangle is six lines, 1, 3, 5, 7, 9 and 11 pixels wide, stacked downwards from y + 7 for up
// and upwards from y + 12 for down.
void DrawArrow(int x, int y, bool up) {
  PaintRectInColor(x, y, 20, 20, RGB(0xE8, 0xE8, 0xEC));
  PushPortForeColor();
  SetForeColor(kFrameLine);
  FrameRectOut(x, y, 20, 20);
  PopPortForeColor();
  for (int i = 0; i < 6; ++i) {
    const int row = up ? y + 7 + i : y + 12 - i;
    PaintRectInColor(x + 10 - i, row, 2 * i + 1, 1, RGB(0x20, 0x20, 0x20));
  }
}

// Centres the label with the port's current font, so the caller must have set that font. A label
// wider than the box starts one pixel inside the left edge: the offset never falls below 1.
void DrawButtonBox(int x, int y, int w, int h, const char* label, bool down) {
  const COLORREF back = down ? RGB(0x60, 0x60, 0x70) : RGB(0xF0, 0xF0, 0xF4);
  PaintRectInColor(x, y, w, h, back);
  PushPortForeColor();
  SetForeColor(kFrameLine);
  FrameRectOut(x, y, w, h);
  PopPortForeColor();
  const int tw = StringWidth(label);
  DrawStringInColors(x + std::max(1, (w - tw) / 2), y + std::max(0, (h - static_cast<int>(Port().cellHeight)) / 2),
                     label, down ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0), back);
}

// The index is the song's TimeCodeFormat; a value outside 0 to 5 shows as "25".
const char* FrameRateName(int format) {
  static const char* const names[6] = {"24", "25", "30 drop", "30", "29.97 drop", "29.97"};
  return names[format >= 0 && format < 6 ? format : 1];
}

// Highlights the left button's tool. A change of the right button's tool has no mark here.
void DrawListTools(WindowClassRec* v, int x) {
  for (int i = 0; i < ListToolCount(v); ++i) {
    int tx, ty;
    ListToolPlace(v, i, &tx, &ty);
    DrawButtonBox(x + tx, ty, kToolButtonW, kToolButtonH, kListToolLabels[i], v->editor.leftTool == kListTools[i]);
  }
}

// The literal places below (34, 3, 30, 102, 124) are repeated in ClickHeader's hit tests, so move
// a control in both. A signature list ends after the switches and arrows.
void DrawHeader(WindowClassRec* v, const EventListGeometry& g, int height) {
  const int x = g.headerX, y = 0;
  PaintRectInColor(x, y, kEventHeaderWidth, height, kHeaderBack);
  DrawWindowSwitchButtons(v, x + 5, y + 3);
  DrawArrow(x + 34, y + 3, true);
  DrawArrow(x + 34, y + 30, false);
  if (IsSignatureList(v)) return;
  if (IsTempoList(v)) {
    DrawButtonBox(x + kCreateButtonX, y + kCreateButtonY, kCreateButtonW, kCreateButtonH, "Create", false);
    uint8_t* song = CurrentSong();
    DrawStringInColors(x + 2, y + 86, "  SMPTE", RGB(0, 0, 0), kHeaderBack);
    DrawButtonBox(x + 5, y + 102, kCreateButtonW, kCreateButtonH,
                  FrameRateName(song ? song[SongField::TimeCodeFormat] : 1), false);
    const bool detect = song && (song[kSyncFlagField] & 0x08);
    DrawButtonBox(x + 5, y + 124, 14, 14, detect ? "x" : "", false);
    DrawStringInColors(x + 22, y + 124, "Detect", RGB(0, 0, 0), kHeaderBack);
    DrawListTools(v, x);
    return;
  }
  if (IsFolderList(v) || IsMarkerList(v)) return;
  for (int b = 0; b < 8; ++b) {
    int bx, by;
    TypeButtonPlace(b, &bx, &by);
    // A dark button means the type is hidden, not shown.
    const bool hidden = b == 7 ? v->editor.hideDataRows != 0 : (v->editor.typeFilter & kTypeButtons[b].mask) != 0;
    DrawButtonBox(x + bx, y + by, kTypeButtonSize, kTypeButtonSize, kTypeLabels[b], hidden);
  }
  DrawListTools(v, x);
}

// Paints the column titles, the rows that can reach the visible area, the blank space below them
// and the focus mark. Expects the list font to be set.
void DrawRows(WindowClassRec* v, const EventListGeometry& g, const RECT& client) {
  RowView rows = RowsOf(v);
  const std::vector<uint8_t*> cells = Rows(v);
  const int width = std::max<int>(0, client.right - g.rowsX);
  PaintRectInColor(g.rowsX, 0, width, g.top, kHeaderBack);
  SetBackColor(kHeaderBack);
  DrawListHeader(rows, g.rowsX, 1);
  const int last = static_cast<int>(cells.size()) - 1;
  for (int r = 0; r <= last; ++r) {
    const int y = g.top + r * g.rowHeight - v->editor.vScroll;
    // Rows scrolled off the top are skipped, and the loop ends at the first row that starts below
    // the window, so a long list costs little drawing.
    if (y + g.rowHeight < g.top) continue;
    if (y > client.bottom) break;
    uint8_t* cell = cells[static_cast<size_t>(r)];
    // Continuation cells are not asked for a selection; their rows are drawn with the plain
    // background even when their event is selected.
    const bool selected = cell && !IsContinuationCell(cell) && IsSelected(cell);
    const COLORREF back = selected ? kRowSelected : kRowBack;
    PaintRectInColor(g.rowsX, y, width, g.rowHeight, back);
    // FormatEventText gets no colour argument, so the row's background has to be in the port
    // before the call.
    SetBackColor(back);
    if (!cell)
      DrawStringInColors(g.rowsX, y, r == 0 ? kStartOfListText : kEndOfListText, RGB(0x40, 0x40, 0x40), back);
    else
      FormatEventText(rows, g.rowsX, y, cell);
  }
  // With a top of 18, 16-pixel rows, 5 rows and no scrolling the blank part starts at 18 + 80 =
  // 98.
  const int below = g.top + (last + 1) * g.rowHeight - v->editor.vScroll;
  if (below < client.bottom) PaintRectInColor(g.rowsX, below, width, client.bottom - below, kRowBack);
  // The focus row's mark.
  const int focus = g.top + ListFocusOffset(v, client.bottom - g.top);
  // The mark lies in the 8-pixel gap between header and rows. The handler paints that gap before
  // it calls DrawRows; the other way round the mark would be erased.
  PaintRectInColor(g.rowsX - 5, focus + g.rowHeight / 2 - 2, 4, 5, RGB(0xC0, 0, 0));
  SetBackColor(kRowBack);
}

// ---- The typed entry of a field ------------------------------------------------------

struct FieldEntry {
  // A null window means that no entry is waiting; EntryDone then does nothing.
  WindowRec* window = nullptr;
  int32_t table = -1, entry = -1;
  // An offset, not a pointer, so that it can be compared with whatever address the song block has
  // when the entry ends.
  ptrdiff_t eventOffset = -1;  // in the song block
  int eventIndex = -1;         // among the list's events
  int fieldKind = 0;
  int32_t oldValue = 0;
  int modifiers = 0;
  char text[64] = {};
};
// Has to outlive OpenFieldEntry: the inline edit is handed this text buffer, and EntryDone reads
// the result from it after the opening call has long returned.
FieldEntry gEntry;

// Runs when the inline edit finishes. It copies the entry and clears the window first, so a
// further call finds nothing to do.
void EntryDone() {
  FieldEntry e = gEntry;
  gEntry.window = nullptr;
  uint8_t* song = CurrentSong();
  if (!e.window || !song || WindowRecFromHwnd(e.window->window) != e.window) return;
  WindowClassRec* v = WindowView(e.window);
  if (!v) return;
  const char* t = e.text;
  while (*t == ' ') ++t;
  // An empty text, or one starting with "!", leaves the event as it was.
  if (!*t || *t == '!') return;
  int32_t value = 0;
  if (!ParseFieldEntry(e.fieldKind, t, &value)) return;
  // The event again by its place in the list (the list may have moved or
  // changed while the entry was open).
  uint8_t* event = nullptr;
  int n = 0;
  for (uint8_t* c = ListObject(v) ? FirstHead(ObjectEvents(ListObject(v))) : nullptr; c; c = NextEvent(c), ++n)
    if (n == e.eventIndex) event = c;
  // The event with the remembered index must also start at the remembered offset, otherwise the
  // typed value is dropped.
  if (!event || (event - song) != e.eventOffset) return;
  EventListFieldEdited(v, event, e.fieldKind, value, e.oldValue, e.modifiers);
  InvalidateRect(e.window->window, nullptr, FALSE);
}

// Opens nothing for a field without an event or a field whose kind has no typed form, which
// FieldEntryTextOf reports as an empty string.
void OpenFieldEntry(WindowRec* window, const RowView& rows, const RowField& f, int x, int y, int rowHeight) {
  uint8_t* song = CurrentSong();
  if (!song || !f.event) return;
  const std::string text = FieldEntryTextOf(rows, static_cast<int>(f.kind), f.event);
  if (text.empty()) return;
  gEntry = FieldEntry{};
  gEntry.window = window;
  gEntry.eventOffset = f.event - song;
  WindowClassRec* v = WindowView(window);
  int n = 0;
  for (uint8_t* c = v && ListObject(v) ? FirstHead(ObjectEvents(ListObject(v))) : nullptr; c; c = NextEvent(c), ++n)
    if (c == f.event) gEntry.eventIndex = n;
  gEntry.fieldKind = static_cast<int>(f.kind);
  gEntry.oldValue = RowFieldValue(rows, f);
  // The modifier keys count as they were when the entry opened, not when it was finished.
  gEntry.modifiers = ModifierFlags();
  std::snprintf(gEntry.text, sizeof gEntry.text, "%s", text.c_str());
  const int cw = std::max(1, static_cast<int>(Port().cellWidth));
  // The box is at least 6 cells wide. With 8-pixel cells, a field at column 10 with width 3
  // reaches from x + 79 to x + 130.
  const RECT r{x + f.column * cw - 1, y, x + (f.column + std::max(f.width, 6)) * cw + 2, y + rowHeight};
  // The completion routine is attached after a successful open; if the edit does not open, no
  // write follows.
  if (OpenInlineEdit(gEntry.text, static_cast<int>(sizeof gEntry.text) - 1, &r)) InlineEdit().completion = EntryDone;
}

// Strips leading spaces only. For a string of nothing but spaces the search gives npos, which the
// min cuts to the length, so the result is empty.
std::string Trimmed(std::string t) {
  t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  return t;
}

// The Num field of a note of a drum-mapped instrument: the popup of the
// instrument's key names (the note and its name, 21 characters); the key
// chosen becomes the note's pitch.
void KeyNamePopup(WindowClassRec* v, WindowRec* window, const RowView& rows, const RowField& f, int x, int y,
                  int rowHeight) {
  uint8_t* song = CurrentSong();
  if (!song || !f.event) return;
  const int32_t instrument = SeqTrackInstrument(rows.object);
  const int32_t old = RowFieldValue(rows, f);
  // One submenu an octave: 128 rows would not fit on the screen.
  HMENU menu = CreatePopupMenu();
  // Menu commands run from 100 to 227. Zero stays free because TrackPopupMenu returns it when the
  // menu is dismissed.
  constexpr UINT kFirstKey = 100;
  for (int octave = 0; octave * 12 < 128; ++octave) {
    HMENU keys = CreatePopupMenu();
    // Eleven submenus are built; the last holds just the eight keys 120 to 127, hence the limit of
    // 128.
    for (int key = octave * 12; key < std::min(128, octave * 12 + 12); ++key) {
      AppendMenu(keys, MF_STRING | (key == old ? MF_CHECKED : 0), kFirstKey + static_cast<UINT>(key),
                 KeyPopupItem(instrument, key).c_str());
    }
    const std::string title = Trimmed(NoteName(octave * 12)) + " ... " + Trimmed(NoteName(std::min(127, octave * 12 + 11)));
    AppendMenu(menu, MF_POPUP | (old / 12 == octave ? MF_CHECKED : 0), reinterpret_cast<UINT_PTR>(keys), title.c_str());
  }
  const int cw = std::max(1, static_cast<int>(Port().cellWidth));
  POINT at{x + f.column * cw, y + rowHeight};
  ClientToScreen(window->window, &at);
  // The menu runs its own message loop, in which the song may change. The offset is turned back
  // into a pointer below, after CurrentSong has been seen to be the same block.
  const ptrdiff_t offset = f.event - song;
  const int modifiers = ModifierFlags();
  // Waits for the button to come up first; otherwise the release that ends the opening click could
  // act on the menu.
  WaitMouseUp();
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, FrameWindow(), nullptr));
  // Destroying the menu also destroys the octave submenus attached to it.
  DestroyMenu(menu);
  // Covers a dismissed menu, an unexpected command and a song that was switched while the menu was
  // open.
  if (chosen < kFirstKey || chosen >= kFirstKey + 128 || CurrentSong() != song) return;
  if (WindowRecFromHwnd(window->window) != window) return;
  EventListFieldEdited(v, song + offset, static_cast<int>(f.kind),
                       static_cast<int32_t>(chosen - kFirstKey), old, modifiers);
}

// The Num field of a controller its fader names: the popup of the names
// (the number and its name, 21 characters), 16 controllers a submenu; the
// controller chosen becomes the event's.
void ControllerNamePopup(WindowClassRec* v, WindowRec* window, const RowView& rows, const RowField& f, int x, int y,
                         int rowHeight) {
  uint8_t* song = CurrentSong();
  if (!song || !f.event) return;
  const int32_t fader = ControllerFader(rows, f.event);
  // Without a fader to name the controllers there is no popup.
  if (fader < 0) return;
  const int32_t old = RowFieldValue(rows, f);
  HMENU menu = CreatePopupMenu();
  constexpr UINT kFirstController = 100;
  // Eight groups of 16 cover controllers 0 to 127. Controller 74 is in group 74 / 16 = 4, so the
  // submenu "64 ... 79" carries the check mark.
  for (int group = 0; group < 8; ++group) {
    HMENU names = CreatePopupMenu();
    for (int n = group * 16; n < group * 16 + 16; ++n)
      AppendMenu(names, MF_STRING | (n == old ? MF_CHECKED : 0), kFirstController + static_cast<UINT>(n),
                 ControllerPopupItem(fader, n).c_str());
    const std::string title = std::to_string(group * 16) + " ... " + std::to_string(group * 16 + 15);
    AppendMenu(menu, MF_POPUP | (old / 16 == group ? MF_CHECKED : 0), reinterpret_cast<UINT_PTR>(names),
               title.c_str());
  }
  const int cw = std::max(1, static_cast<int>(Port().cellWidth));
  POINT at{x + f.column * cw, y + rowHeight};
  ClientToScreen(window->window, &at);
  const ptrdiff_t offset = f.event - song;
  const int modifiers = ModifierFlags();
  WaitMouseUp();
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, FrameWindow(), nullptr));
  DestroyMenu(menu);
  // As with the key names, the value is written only if the command is in range and the same song
  // block is still current.
  if (chosen < kFirstController || chosen >= kFirstController + 128 || CurrentSong() != song) return;
  if (WindowRecFromHwnd(window->window) != window) return;
  EventListFieldEdited(v, song + offset, static_cast<int>(f.kind),
                       static_cast<int32_t>(chosen - kFirstController), old, modifiers);
}

// A field held and dragged: the value follows the mouse, one step for every
// 3 pixels up or down, as value changes of the selected events that share
// one undo step.
void DragFieldValue(WindowClassRec* v, WindowRec* window, const RowView& rows, const RowField& f, int y) {
  // Fields without a change kind and rows of continuation cells cannot be dragged.
  const int kind = ValueChangeKindOf(v, f.event, static_cast<int>(f.kind));
  if (kind < 0 || !f.event || IsContinuationCell(f.event)) return;
  // The value at the start of the drag. Absolute kinds are computed from it each time, so they do
  // not build up rounding or clipping errors.
  const int32_t start = RowFieldValue(rows, f);
  const int32_t step = FieldDragStep(static_cast<int>(f.kind));
  int32_t shown = 0;  // steps applied so far
  CaptureMouse(window->window);
  for (bool down = true; down;) {
    // The place the button went up at counts too.
    down = StillDown();
    // Up is positive. A press at y 100 with the mouse now at 91 gives 3 steps; a move of up to 2
    // pixels either way divides to 0 and changes nothing.
    const int32_t steps = (y - Mouse().point.y) / 3;
    if (steps != shown) {
      const int modifiers = ModifierFlags();
      // Hands over both the steps added since the last change and the full new value;
      // ChangeEventField uses one or the other. The null event makes it take the selection, which
      // ClickRows has set up before the drag begins.
      ChangeEventField(v, (steps - shown) * step, nullptr, start + steps * step, kind, modifiers);
      shown = steps;
      InvalidateRect(window->window, nullptr, FALSE);
      // Paints at once, because this loop keeps control until the button is released.
      UpdateWindow(window->window);
    }
    // Lets the program's periodic work go on during the drag.
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
}

// The text tool's entry of a launched sequence's name.
struct NameEntry {
  // Null when no name entry is waiting. The text has one byte more than the song's name field, so
  // a name of full length still ends in a zero here.
  WindowRec* window = nullptr;
  int32_t sequence = -1;
  char text[kSeqNameLength + 1] = {};
};
NameEntry gNameEntry;

void NameEntryDone() {
  const NameEntry e = gNameEntry;
  gNameEntry.window = nullptr;
  // The sequence is checked again, since it may have gone while the entry was open.
  if (!e.window || WindowRecFromHwnd(e.window->window) != e.window || !SeqUsable(e.sequence)) return;
  uint8_t* s = GetSeq(e.sequence);
  // The whole field is cleared first, so a shorter name leaves no remains of the old one. A name
  // that fills the field is stored without a final zero, and an empty entry clears the name.
  std::memset(s + SeqField::Name, 0, kSeqNameLength);
  std::memcpy(s + SeqField::Name, e.text, strnlen(e.text, kSeqNameLength));
  PostUpdateEx(1027, nullptr, e.sequence, nullptr, nullptr);
  InvalidateRect(e.window->window, nullptr, FALSE);
}

// A click on an event row with a tool other than the pointer.
void ListToolClick(WindowClassRec* v, WindowRec* window, uint8_t* event, int rowsX, int rowY, int rowHeight) {
  // The case numbers are the tool codes of kListTools.
  const int32_t entry = ListEntry(v);
  switch (v->editor.tool) {
    case 3:
      SetUndoLabel("Delete");
      MakeWindowUndo(v, entry);
      // Works on the list's whole selection, not just the clicked event; the row click has already
      // updated that selection.
      ClearWindowSelection(entry, v->classWord, IsTempoList(v) ? 1 : 0);
      break;
    case 8: {
      if (event[0] != kStatusLaunch) {
        AlertBox(1, "[1][This Operation is|only possible for|Sequences or Folders][Exit]");
        break;
      }
      // Bytes 12 and 13 of a launch event hold the number of the sequence it plays.
      const int32_t sequence = Get16(event + 12);
      if (!SeqUsable(sequence)) break;
      gNameEntry = NameEntry{};
      gNameEntry.window = window;
      gNameEntry.sequence = sequence;
      const char* name = reinterpret_cast<const char*>(GetSeq(sequence) + SeqField::Name);
      std::memcpy(gNameEntry.text, name, strnlen(name, kSeqNameLength));
      const int cw = std::max(1, static_cast<int>(Port().cellWidth));
      // The edit box covers columns 15 to 30 of the row.
      const RECT r{rowsX + 15 * cw - 1, rowY, rowsX + 30 * cw + 2, rowY + rowHeight};
      if (OpenInlineEdit(gNameEntry.text, kSeqNameLength, &r)) InlineEdit().completion = NameEntryDone;
      break;
    }
    case 14: DuplicateOrInsert(v); break;
    case 17: ToggleMute(v, event, entry, true); break;
    default: break;
  }
}

int32_t ClickRows(WindowClassRec* v, WindowRec* window, const EventListGeometry& g, int x, int y) {
  // Must come first: the tests below, and TypeButtonClick later, read the tool chosen here.
  v->editor.tool = PressedToolSlot(v);
  RECT client;
  GetClientRect(window->window, &client);
  // A click on the column titles is not handled.
  if (y < g.top) return 0;
  // With a top of 18, 16-pixel rows and a scroll of 32, a click at y 60 gives (60 - 18 + 32) / 16
  // = row 4.
  const int row = (y - g.top + v->editor.vScroll) / std::max(1, g.rowHeight);
  const std::vector<uint8_t*> cells = Rows(v);
  const int modifiers = ModifierFlags();
  if (row < 0 || row >= static_cast<int>(cells.size()) || !cells[static_cast<size_t>(row)]) {
    // Outside any event: deselect, and with the pencil a new event.
    if (!(modifiers & kModShift))
      if (uint8_t* o = ListObject(v))
        for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) e[5] &= 0x7F;
    // The new event goes to bar 1 and has the type CreationType holds; a tempo list inserts at the
    // song position instead. With Shift held the old selection is kept up to this point.
    if (v->editor.tool == 14) CreateEventAtPosition(v, kBar1);
    PostUpdateEx(1075, nullptr, ListEntry(v), nullptr, nullptr);
    InvalidateRect(window->window, nullptr, FALSE);
    return 1;
  }
  uint8_t* cell = cells[static_cast<size_t>(row)];
  RowView rows = RowsOf(v);
  const int rowY = g.top + row * g.rowHeight - v->editor.vScroll;
  const int clicks = ClickCount();
  // A double click on a field types its value; a click selects the event.
  RowFieldEditor saved = RowFieldEditing();
  // The row code calls back through this program-wide hook to edit a field. The lambda refers to
  // locals of this call, so the old hook must be put back before returning. Key and controller
  // names open their popup on any click; other fields are typed on a double click and dragged
  // otherwise.
  RowFieldEditing() = [&](RowView& rv, const RowField& f) {
    if (f.kind == RowFieldKind::KeyName) KeyNamePopup(v, window, rv, f, g.rowsX, rowY, g.rowHeight);
    else if (f.kind == RowFieldKind::ControllerName)
      ControllerNamePopup(v, window, rv, f, g.rowsX, rowY, g.rowHeight);
    else if (clicks >= 2) OpenFieldEntry(window, rv, f, g.rowsX, rowY, g.rowHeight);
    else DragFieldValue(v, window, rv, f, y);
  };
  // The selection comes before the field edit, because a drag changes the selected events. On a
  // double click the first click has already made the selection.
  if (clicks < 2) ClickEventRow(rows, cell, x - g.rowsX, modifiers);
  // The pointer edits the field under the mouse; the other tools act on
  // the clicked event.
  if (v->editor.tool == 0 || clicks >= 2) ClickEventField(rows, cell, x - g.rowsX, clicks, modifiers);
  // From here on the hook no longer refers to this call's variables.
  RowFieldEditing() = saved;
  // The cell pointer still holds here: with another tool and a single click, ClickEventField was
  // not called.
  if (v->editor.tool != 0 && clicks < 2 && !IsContinuationCell(cell))
    ListToolClick(v, window, cell, g.rowsX, rowY, g.rowHeight);
  PostUpdateEx(1075, nullptr, ListEntry(v), nullptr, nullptr);
  InvalidateRect(window->window, nullptr, FALSE);
  return 1;
}

// Tests the controls at the places where DrawHeader puts them and returns 1 when one took the
// click, 0 when none did.
int32_t ClickHeader(WindowClassRec* v, WindowRec* window, const EventListGeometry& g, int x, int y) {
  const int hx = x - g.headerX;
  for (int i = 0; i < ListToolCount(v); ++i) {
    int tx, ty;
    ListToolPlace(v, i, &tx, &ty);
    if (hx >= tx && hx < tx + kToolButtonW && y >= ty && y < ty + kToolButtonH) {
      // The button used chooses which of the two tools it sets.
      ((Mouse().buttons & 2) ? v->editor.rightTool : v->editor.leftTool) = kListTools[i];
      InvalidateRect(window->window, nullptr, FALSE);
      return 1;
    }
  }
  if (ClickWindowSwitchButtons(v, g.headerX + 5, 3, x, y, ClickCount() >= 2)) {
    InvalidateRect(window->window, nullptr, FALSE);
    return 1;
  }
  // Both arrows in one test: y 3 to 29 scrolls up, including the gap between the boxes, and 30 to
  // 49 scrolls down.
  if (hx >= 34 && hx < 54 && y >= 3 && y < 50) {
    const int step = (y < 30 ? -1 : 1) * g.rowHeight;
    int lo = 0, hi = 0;
    RECT client;
    GetClientRect(window->window, &client);
    ListScrollLimits(v, client.bottom - g.top, &lo, &hi);
    // The lower limit is often negative and the upper one can be small. Forcing them to either
    // side of 0 keeps the range in order, as std::clamp requires; the next line then keeps the
    // scroll at 0 or above.
    v->editor.vScroll = std::clamp(v->editor.vScroll + step, std::min(lo, 0), std::max(hi, 0));
    v->editor.vScroll = std::max(v->editor.vScroll, 0);
    InvalidateRect(window->window, nullptr, FALSE);
    return 1;
  }
  if (IsTempoList(v)) {
    if (hx >= kCreateButtonX && hx < kCreateButtonX + kCreateButtonW && y >= kCreateButtonY &&
        y < kCreateButtonY + kCreateButtonH) {
      // Shift is passed on as argument 1. The tempo list is processed right after, so the redraw
      // shows the result.
      InsertTempoAtSongPosition(ModifierFlags() & kModShift ? 1 : 0);
      ProcessTempoList();
    } else if (uint8_t* song = CurrentSong(); song && hx >= 5 && hx < 5 + kCreateButtonW && y >= 102 && y < 120) {
      // The frame rate steps through the formats.
      song[SongField::TimeCodeFormat] = static_cast<uint8_t>((song[SongField::TimeCodeFormat] + 1) % 6);
      // Called after the new format is stored. Format 5 wraps round to 0.
      FrameRateChanged();
    } else if (song && hx >= 5 && hx < 60 && y >= 124 && y < 138) {
      // Flips the same bit that DrawHeader shows as the "x" in the Detect box.
      song[kSyncFlagField] ^= 0x08;
    }
    // A tempo list takes every header click that gets this far, even one beside its controls, so
    // the type buttons below are not reached.
    InvalidateRect(window->window, nullptr, FALSE);
    return 1;
  }
  for (int b = 0; b < 8; ++b) {
    int bx, by;
    TypeButtonPlace(b, &bx, &by);
    if (hx >= bx && hx < bx + kTypeButtonSize && y >= by && y < by + kTypeButtonSize && !IsSignatureList(v) &&
        !IsFolderList(v) && !IsMarkerList(v)) {
      // The right mouse button is passed as modifier 0x20, which TypeButtonClick takes as "create
      // an event" instead of "toggle the filter".
      TypeButtonClick(v, b, ModifierFlags() | ((Mouse().buttons & 2) ? 0x20 : 0));
      InvalidateRect(window->window, nullptr, FALSE);
      return 1;
    }
  }
  return 0;
}

// Update messages: the list redraws on every change of what it shows.
void Dispatch(WindowClassRec* v, WindowRec* window, const updates::UpdateMessage* m, int count) {
  bool redraw = false;
  for (int i = 0; i < count; ++i) {
    // Bit 0x40 is left out of the comparison: 1140 (0x474) is handled as 1076 (0x434).
    const int code = m[i].code & ~0x40;
    switch (code) {
      // These codes leave the list as it is; codes not named in the switch cause a redraw.
      case 0:
      case 135:
      case 1031:
      case 1045:
      case 1074: break;
      case 130:
        // When the shown sequence has gone the window is closed later and the remaining messages
        // are ignored, as there is nothing left to draw.
        if (ListTable(v) == kSeqTable && !GetSeq(ListEntry(v))) {
          CloseCurrentWindowLater(window);
          return;
        }
        redraw = true;
        break;
      case 281:
        if (v->editor.viewFlags & kCatch) {
          RECT client;
          GetClientRect(window->window, &client);
          const EventListGeometry g = EventListLayout(v);
          const std::vector<uint8_t*> cells = Rows(v);
          const int32_t at = SongPositionInList(v);
          // Starts after the start line and stops at the end line, or at a row whose time is not
          // before the song position.
          int row = 1;
          while (row + 1 < static_cast<int>(cells.size()) && cells[static_cast<size_t>(row)] &&
                 (Get32(cells[static_cast<size_t>(row)]) & 0x7FFFFF00) < at)
            ++row;
          // Puts that row on the focus mark. Row 20 of 16 pixels with a focus offset of 160 gives
          // a scroll of 320 - 160 = 160.
          const int want = std::max(0, row * g.rowHeight - ListFocusOffset(v, client.bottom - g.top));
          // As long as the song position stays at the same row, its messages cause no repaint.
          if (want != v->editor.vScroll) {
            v->editor.vScroll = want;
            redraw = true;
          }
        }
        break;
      default: redraw = true; break;
    }
  }
  if (redraw) InvalidateRect(window->window, nullptr, FALSE);
}

// Returns 0 when it used the key for a value change and 1 when it left the key alone. It works on
// the current window, not on the argument.
int32_t ListKeyHook(void*) {
  WindowRec* w = CurrentWindow();
  WindowClassRec* v = w ? WindowView(w) : nullptr;
  if (!v) return 1;
  const KeyEvent& key = CurrentKeyEvent();
  int typed = key.character, modifiers = ModifierFlags();
  // The main keyboard's "+" is Shift and "=": the Shift belongs to the key.
  if (typed == '=' && (modifiers & kModShift)) {
    typed = '+';
    modifiers &= ~kModShift;
  }
  if (typed != '+' && typed != '-') return 1;
  EventListKeyPlusMinus(v, typed, modifiers);
  InvalidateRect(w->window, nullptr, FALSE);
  return 0;
}

}  // namespace

// ---- Geometry --------------------------------------------------------------------------

EventListGeometry EventListLayout(const WindowClassRec* view) {
  EventListGeometry g;
  // The parameter column needs class word 0x2081, no marker list and a paramWidth that is not
  // negative. A headerX of 0 therefore also tells the handler that there is no such column.
  const bool params = view->classWord == 0x2081 && !IsMarkerList(view) && view->editor.paramWidth >= 0;
  g.headerX = params ? kParamBoxWidth : 0;
  g.rowsX = g.headerX + kEventHeaderWidth + 8;
  // The font must be set before the cell height is read, and it stays set when this function
  // returns.
  TextFont(kListFont);
  // A cell height of 13 gives rows of 16 pixels and a top of 18; a height of 20 gives 22 and 24.
  g.rowHeight = std::max<int>(16, Port().cellHeight + 2);
  g.top = g.rowHeight + 2;
  return g;
}

// A number outside 0 to 7 gives the nearest button.
const TypeButton& TypeButtonOf(int button) { return kTypeButtons[std::clamp(button, 0, 7)]; }

// Places are relative to the header's left edge. Drawing and hit test both use this, so they
// cannot drift apart.
void TypeButtonPlace(int button, int* x, int* y) {
  // Two columns of three rows, the seventh below and the eighth beside it.
  const int col = button < 6 ? button % 2 : button - 6;
  const int row = button < 6 ? button / 2 : 3;
  *x = 3 + col * kTypeButtonSize;
  *y = kTypeButtonTop + row * kTypeButtonSize;
}

// True when the type is hidden. Status 0x90 tests bit 1 and 0xF0 bit 7; a status below 0x80 tests
// bit 15, the sign bit of the stored filter.
bool TypeFiltered(int16_t typeFilter, uint8_t status) {
  const int32_t mask = static_cast<int32_t>(typeFilter);  // sign-extended
  if (status < 0x80) return (mask & 0x8000) != 0;
  return (mask >> ((status - 0x80) >> 4) & 1) != 0;
}

// Counts the two frame lines too, so an empty list has 2 rows. Each of these row functions walks
// the whole list again; avoid calling them in a loop.
int EventListRowCount(const WindowClassRec* view) { return static_cast<int>(Rows(view).size()); }

// Null for the frame lines as well as for a row outside the list.
uint8_t* EventListRowCell(const WindowClassRec* view, int row) {
  const std::vector<uint8_t*> cells = Rows(view);
  return row >= 0 && row < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(row)] : nullptr;
}

// Gives -1 for a null cell and for one that is not shown, such as an event whose type is filtered
// out.
int EventListRowOf(const WindowClassRec* view, const uint8_t* cell) {
  const std::vector<uint8_t*> cells = Rows(view);
  for (size_t i = 0; i < cells.size(); ++i)
    if (cell && cells[i] == cell) return static_cast<int>(i);
  return -1;
}

int ListFocusOffset(const WindowClassRec* view, int h) {
  // With this option the focus is the top row.
  if (view->editor.listOptions & 4) return 0;
  const int rh = view->editor.rowHeight > 0 ? view->editor.rowHeight : 16;
  // A little above the middle and always a whole number of rows: a height of 400 with 16-pixel
  // rows gives 200 - 32 - 8 = 160, ten rows down.
  return h / 2 - 2 * rh - (h / 2) % rh;
}

void ListScrollLimits(const WindowClassRec* view, int viewHeight, int* minimum, int* maximum) {
  // The row height is the one the handler stored at its last call; 16 stands in until then.
  const int rh = view->editor.rowHeight > 0 ? view->editor.rowHeight : 16;
  const int focus = ListFocusOffset(view, viewHeight);
  // With 30 rows of 16 pixels, a height of 400 and a focus of 160, the limits are 16 - 160 = -144
  // and 480 + 400 - 32 - 160 + 1 = 689. A caller that wants no negative scroll must cut the lower
  // one itself.
  const int listHeight = EventListRowCount(view) * rh;
  *minimum = rh - focus;
  *maximum = std::max(0, listHeight + viewHeight - 2 * rh - focus + 1);
}

// ---- Field edits --------------------------------------------------------------------------

int& LastEditKind() { return gLastKind; }
// After this the next field edit makes its own undo step, even if it is of the same kind as the
// last.
void ResetEditMemory() { gLastKind = -1; }
// A reference, so callers can set the type as well as read it.
int& CreationType() { return gCreationType; }

int ListToolCount(const WindowClassRec* view) {
  if (IsSignatureList(view) || IsMarkerList(view)) return 0;
  // The size in bytes is the number of tools because the codes are single bytes.
  return IsTempoList(view) ? 3 : static_cast<int>(sizeof kListTools);
}

// Relative to the header's left edge. The tempo list's third tool has column 0 and row 1, so x is
// 3 and y is 146 + 18 = 164.
void ListToolPlace(const WindowClassRec* view, int tool, int* x, int* y) {
  // Two columns under the type buttons, or under the tempo list's Detect box.
  *x = 3 + (tool % 2) * kToolButtonW;
  *y = (IsTempoList(view) ? 146 : kTypeButtonTop + 4 * kTypeButtonSize + 8) + (tool / 2) * (kToolButtonH + 2);
}

// An index outside the array gives the first or last tool.
uint8_t ListToolAt(int index) {
  return kListTools[std::clamp(index, 0, static_cast<int>(sizeof kListTools) - 1)];
}

// With a selection this copies and pastes it, which replaces the clipboard's contents. Without one
// it adds a note at bar 1, in a plain sequence list only. The undo step is made before either.
int DuplicateOrInsert(WindowClassRec* view) {
  SetUndoLabel("Duplicate");
  MakeWindowUndo(view, ListEntry(view));
  uint8_t* o = ListObject(view);
  if (o && FindSelectedEvent(ObjectEvents(o), 0x8000)) {
    EditCopy(0);
    return EditPaste(0);
  }
  if (IsTempoList(view) || IsFolderList(view) || ListTable(view) != kSeqTable) return 0;
  const int saved = gCreationType;
  // Forces a note, whatever type was created last, and puts that type back afterwards.
  gCreationType = 0;
  uint8_t* made = CreateEventAtPosition(view, kBar1);
  gCreationType = saved;
  return made ? 1 : 0;
}

// The same field means different values in different events. In a signature list the two data
// fields of a cycle event become 101 and 102; the first data byte of a note becomes 62; everything
// else passes unchanged.
int FieldKindFor(const WindowClassRec* view, const uint8_t* event, int kind) {
  if (IsSignatureList(view) && event && event[0] == kStatusCycle) {
    if (kind == 5) return 101;
    if (kind == 4) return 102;
  }
  if (kind == 5 && event && ((event[0] & 0xF0) == kStatusNote || (event[0] & 0xF0) == 0x80)) return 62;
  return kind;
}

int ChangeEventField(WindowClassRec* view, int32_t delta, uint8_t* event, int32_t value, int kind, int modifiers) {
  const int table = ListTable(view);
  const int32_t entry = ListEntry(view);
  uint8_t* object = ListObject(view);
  if (!object) return 0;
  // A null event stands for the first selected one; with nothing selected there is no edit.
  if (!event) event = FindSelectedEvent(ObjectEvents(object), 0x8000);
  if (!event) return 0;
  // Absolute means that the value itself is set, by bit 0x100 of the kind or by Shift and Control
  // together. Otherwise the difference is added.
  const bool absolute = (kind & 0x100) || (modifiers & (kModShift | kModControl)) == (kModShift | kModControl);
  const int base = kind & ~0x100;
  // One undo step for a run of edits of one field kind.
  const int undoType = IsSignatureList(view)                           ? kUndoGlobal
                       : (base == 6 && IsLaunchEvent(event))            ? kUndoAudioAndLaunches
                       : IsTempoList(view)                              ? kUndoTempo
                                                                        : kUndoSeq;
  // Holding a drag or repeating a key keeps the kind the same, so the whole run is undone at once.
  // Changing from pitch to position starts a new step.
  if (base != gLastKind) {
    gLastKind = base;
    SetUndoLabel("Value Change");
    if (MakeUndoOne(undoType, entry) > 0) return 0;
  }
  // Kept as an offset, since the message below is built from CurrentSong as it is after the
  // change.
  const ptrdiff_t at = event - CurrentSong();
  RememberEventTemplate(event);
  // Control turns the clip switch on for this change, and each call sets it anew.
  ValueClip() = (modifiers & kModControl) != 0;
  const int code = base == 62 ? kVcNumber : base;
  // Gets the table and entry but not the event. The event above decides the undo type and the
  // template; it does not limit which events change.
  const int changed = ValueChange(table, entry, absolute ? value : delta, code | (absolute ? kValueAbsolute : 0));
  if (table == kTempoTable) {
    // The code must be set before ProcessTempoList runs, so that the pending change is worked off
    // here and not at the next idle call.
    TempoPendingCode() = base;
    ProcessTempoList();
  }
  // A change of time can leave the events out of order; a pending resort is done before other
  // windows are told.
  if (PendingResort().entry >= 0) RunPendingResort();
  const int group = base == 1 ? 1 : base == 4 ? 4 : (base == 5 || base == 62) ? 3 : table == kTempoTable ? 7 : 0;
  // The group number travels in the message's pointer argument; it is not an address.
  PostUpdateEx(1140, nullptr, entry, CurrentSong() + at, reinterpret_cast<const void*>(static_cast<intptr_t>(group)));
  PostUpdateEx(1076, nullptr, entry, nullptr, nullptr);
  return changed;
}

// Passes on both the difference and the new value. Typing 64 over 60 hands over 4 and 64: normally
// the 4 is added, and with an absolute kind the 64 is set.
int EventListFieldEdited(WindowClassRec* view, uint8_t* event, int rowFieldKind, int32_t newValue, int32_t oldValue,
                         int modifiers) {
  const int kind = ValueChangeKindOf(view, event, rowFieldKind);
  if (kind < 0) return 0;
  return ChangeEventField(view, newValue - oldValue, event, newValue, kind, modifiers);
}

// Turns a row field into the kind ChangeEventField works with, or -1 for a field that cannot be
// changed.
int ValueChangeKindOf(const WindowClassRec* view, const uint8_t* event, int rowFieldKind) {
  int kind;
  switch (static_cast<RowFieldKind>(rowFieldKind)) {
    case RowFieldKind::Position: kind = 1; break;
    case RowFieldKind::Length: kind = 6; break;
    case RowFieldKind::Tempo: kind = 7; break;
    case RowFieldKind::TempoTime: kind = 8; break;
    case RowFieldKind::Program: kind = 4; break;
    case RowFieldKind::PitchBend: kind = 59; break;
    case RowFieldKind::SysExByte: kind = 46; break;
    case RowFieldKind::Channel: kind = 0; break;
    case RowFieldKind::Data2: kind = 4; break;
    case RowFieldKind::KeyName:
    case RowFieldKind::ControllerName:
    case RowFieldKind::Data1: kind = 5; break;
    case RowFieldKind::Track: kind = kVcTrack; break;
    default: return -1;
  }
  // Program and the second data byte share kind 4, the names and the first data byte share 5; the
  // event then decides whether that becomes a special kind.
  kind = FieldKindFor(view, event, kind);
  // Times and tempos are set as typed; the others by their difference.
  if (kind == 7 || kind == 8) kind |= 0x100;
  return kind;
}

// In the units of RowFieldValue. Dragging a length up by 9 pixels is 3 steps, so 720.
int FieldDragStep(int rowFieldKind) {
  switch (static_cast<RowFieldKind>(rowFieldKind)) {
    case RowFieldKind::Position:
    case RowFieldKind::Length: return 240;      // a sixteenth
    case RowFieldKind::Tempo: return 10000;     // 1 BPM
    case RowFieldKind::TempoTime: return 80;    // a frame
    default: return 1;
  }
}

int EventListKeyPlusMinus(WindowClassRec* view, int key, int modifiers) {
  if (modifiers & 0x20) return 0;
  int32_t step = 1;
  if (key == '-') step = -step;
  // Before any edit the keys act on kind 4.
  const int kind = gLastKind >= 0 ? gLastKind : 4;
  // Shift and minus on a note's pitch gives -12, an octave; on other kinds it gives -10.
  if (modifiers & kModShift) step *= kind == 62 ? 12 : 10;
  // Together with Shift a position moves by 10 times 240, so 2400.
  if (kind == 1) step *= 240;  // a position step is a sixteenth
  const int k = kind;
  gLastKind = kind;  // the keys share the step of the last edit
  // The modifiers go in as 0: Shift has already done its work in the step and must not be read
  // again. The null event makes the change start from the selection.
  return ChangeEventField(view, step, nullptr, step, k, 0);
}

uint8_t* CreateEventAtPosition(WindowClassRec* view, int32_t position) {
  // A tempo list ignores the position given and inserts at the song position.
  if (IsTempoList(view)) return InsertTempoAtSongPosition(0);
  if (IsFolderList(view) || ListTable(view) != kSeqTable) return nullptr;
  const int32_t entry = ListEntry(view);
  uint8_t* object = ListObject(view);
  if (!object) return nullptr;
  // Bit 7 of byte 5 is the selection mark. Clearing it everywhere keeps later edits from touching
  // events that were selected before.
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e)) e[5] &= 0x7F;
  const TypeButton& t = kTypeButtons[std::clamp(gCreationType, 0, 7)];
  uint8_t cells[3 * kCellSize] = {};
  // The time lies above the low byte and the status in it: position 0x9600 with status 0x90 gives
  // 0x9690.
  Put32(cells, static_cast<uint32_t>(position & ~0xFF) | t.status);
  cells[0] = t.status;
  cells[4] = t.data2;
  cells[5] = t.data1;
  // A note's second cell becomes 0xFFFF1080: minus 240 from bit 8 upwards, with bits 31 and 7 set.
  // The other types get a plain continuation cell.
  Put32(cells + kCellSize, (t.status & 0xF0) == kStatusNote ? (0u - (240u << 8)) | 0x80000080u : kContinuationCell);
  // A remembered event of this kind takes the place of the defaults built above, so a new event
  // resembles the last one edited.
  uint8_t* made = InsertEventIntoSeq(kSeqTable, entry, position, EventTemplateFor(cells) ? EventTemplateFor(cells) : cells, true);
  gLastKind = 1;  // the position edit that follows shares the step
  PostUpdateEx(130, nullptr, entry, nullptr, nullptr);
  return made;
}

int TypeButtonClick(WindowClassRec* view, int button, int modifiers) {
  if (button < 0 || button > 7) return 0;
  // The pencil tool or modifier 0x20 creates an event; otherwise the button switches what is
  // shown.
  if (view->editor.tool == 14 || (modifiers & 0x20)) {
    if (IsFolderList(view)) {
      AlertBox(1, "[1][Can't insert MIDI Events|at Song Level.|Please create new Sequence!][EXIT]");
      return 0;
    }
    SetUndoLabel("Create Event");
    MakeWindowUndo(view, ListEntry(view));
    // Has to be set before the call, which reads the type from it. It stays set, so a later pencil
    // click makes the same type.
    gCreationType = button;
    return CreateEventAtPosition(view, SongPositionInList(view)) ? 1 : 0;
  }
  if (button == 7) {
    view->editor.hideDataRows = view->editor.hideDataRows ? 0 : 1;
  } else {
    // Flips all bits of the button's mask at once, so notes and status 0x80 events, which share a
    // button, change together.
    view->editor.typeFilter = static_cast<int16_t>(view->editor.typeFilter ^ kTypeButtons[button].mask);
    // Hidden events lose their selection.
    bool changed = false;
    if (uint8_t* o = ListObject(view))
      for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e))
        if (IsSelected(e) && TypeFiltered(view->editor.typeFilter, e[0])) {
          e[5] &= 0x7F;
          changed = true;
        }
    if (changed) PostUpdateEx(1075, nullptr, ListEntry(view), nullptr, nullptr);
  }
  view->editor.listHeight = 0;
  return 1;
}

// ---- Typed values ---------------------------------------------------------------------

std::string FieldEntryTextOf(const RowView& rows, int rowFieldKind, const uint8_t* event) {
  // Produces the text that ParseFieldEntry reads back, so the units of the two must stay matched.
  RowField f;
  f.kind = static_cast<RowFieldKind>(rowFieldKind);
  f.event = const_cast<uint8_t*>(event);
  const int32_t v = RowFieldValue(rows, f);
  char text[48];
  switch (f.kind) {
    case RowFieldKind::Position:
      // The field value lacks the position's low byte, which the shift puts back; the parser
      // shifts it out again.
      BarPositionText(text, static_cast<int32_t>(v) << 8, 0);
      break;
    // Tempos are stored as ten-thousandths: 1205000 is shown as 120.5000.
    case RowFieldKind::Tempo: std::snprintf(text, sizeof text, "%.4f", v / 10000.0); break;
    case RowFieldKind::TempoTime: {
      uint8_t* song = CurrentSong();
      const int format = song ? song[SongField::TimeCodeFormat] : 1;
      // A frame is 80 units, so a second is 24 * 80, 25 * 80 or 30 * 80. Formats 2 to 5 all count
      // 30 frames.
      const int perSecond = format == 0 ? 1920 : format == 1 ? 2000 : 2400;
      const int s = v / perSecond;
      // At 25 frames, 7326160 is 3663 seconds and 160 units over, shown as 1:01:03:02.
      std::snprintf(text, sizeof text, "%d:%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60, v % perSecond / 80);
      break;
    }
    case RowFieldKind::Channel: std::snprintf(text, sizeof text, "%d", v + 1); break;
    case RowFieldKind::Length: LengthText(text, v); break;
    case RowFieldKind::Data1:
    case RowFieldKind::Data2:
    case RowFieldKind::Program:
    case RowFieldKind::PitchBend:
    case RowFieldKind::KeyName:
    case RowFieldKind::ControllerName: std::snprintf(text, sizeof text, "%d", v); break;
    // An empty text tells OpenFieldEntry that this field is not typed.
    default: return {};
  }
  std::string t(text);
  // Fill characters of the display would get in the way of typing, so they become spaces.
  for (char& c : t)
    if (static_cast<uint8_t>(c) == 0xA0 || c == '_') c = ' ';
  return t;
}

// On false the value is left untouched, and the caller drops the entry.
bool ParseFieldEntry(int rowFieldKind, const char* text, int32_t* value) {
  const RowFieldKind kind = static_cast<RowFieldKind>(rowFieldKind);
  char* end = nullptr;
  switch (kind) {
    case RowFieldKind::Tempo: {
      const double bpm = std::strtod(text, &end);
      // Written as "not above 0" so that a NaN, which strtod accepts, is refused too.
      if (end == text || !(bpm > 0) || bpm > 9999) return false;
      *value = static_cast<int32_t>(std::lround(bpm * 10000));
      return true;
    }
    case RowFieldKind::TempoTime: {
      int parts[4] = {0, 0, 0, 0}, n = 0;
      const char* p = text;
      // Reads four numbers parted by colons, spaces or dots; fewer than four are refused. The
      // parts are not limited to 59, so 0:90:0:0 means 1:30:00:00.
      while (*p && n < 4) {
        if (*p < '0' || *p > '9') return false;
        parts[n++] = static_cast<int>(std::strtol(p, &end, 10));
        p = end;
        while (*p == ':' || *p == ' ' || *p == '.') ++p;
      }
      if (n != 4) return false;
      uint8_t* song = CurrentSong();
      const int format = song ? song[SongField::TimeCodeFormat] : 1;
      const int64_t perSecond = format == 0 ? 1920 : format == 1 ? 2000 : 2400;
      // Worked out in 64 bits so that the limit below can be tested before narrowing. 1:00:00:00
      // at 25 frames is 7200000.
      const int64_t t = (parts[0] * 3600LL + parts[1] * 60 + parts[2]) * perSecond + parts[3] * 80LL;
      if (t > 0x7FFFFFFE) return false;
      *value = static_cast<int32_t>(t);
      return true;
    }
    case RowFieldKind::Position:
    case RowFieldKind::Length: {
      ParamDesc* d = ValueKindDescriptor(kind == RowFieldKind::Position ? kKindBarPosition : kKindLength);
      FieldTextFn parse = ValueKindText(d);
      int32_t v = 0, scratch = 0;
      char buffer[64];
      // The parse function takes a text it may write to, so it gets a copy.
      std::snprintf(buffer, sizeof buffer, "%s", text);
      if (!parse || parse(1, buffer, d, &scratch, &v) <= 0) return false;
      *value = kind == RowFieldKind::Position ? v >> 8 : v;
      return true;
    }
    case RowFieldKind::Channel: {
      const long c = std::strtol(text, &end, 10);
      if (end == text || c < 1 || c > 16) return false;
      *value = static_cast<int32_t>(c - 1);
      return true;
    }
    case RowFieldKind::Data1:
    case RowFieldKind::KeyName: {
      // A note name or a number.
      ParamDesc* d = ValueKindDescriptor(kKindNote);
      FieldTextFn parse = ValueKindText(d);
      int32_t v = 0, scratch = 0;
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%s", text);
      // A text the note parser refuses, or one outside 0 to 127, is tried again as a plain number
      // below.
      if (parse && parse(1, buffer, d, &scratch, &v) > 0 && v >= 0 && v <= 127) {
        *value = v;
        return true;
      }
      [[fallthrough]];
    }
    case RowFieldKind::ControllerName:
    case RowFieldKind::Data2:
    case RowFieldKind::Program:
    case RowFieldKind::PitchBend: {
      const long n = std::strtol(text, &end, 10);
      // Pitch bend has 14 bits, the other values 7.
      const long top = kind == RowFieldKind::PitchBend ? 16383 : 127;
      if (end == text || n < 0 || n > top) return false;
      *value = static_cast<int32_t>(n);
      return true;
    }
    default: return false;
  }
}

// ---- Menu commands ----------------------------------------------------------------------

namespace {

// Null unless the command window is an event, tempo or signature list; the toggles then report
// themselves as disabled.
WindowClassRec* ListCommandView() {
  WindowClassRec* v = CommandView();
  if (!v) return nullptr;
  const uint16_t w = v->classWord;
  return w == 0x2081 || w == kTempoListWord || w == kSignatureWord ? v : nullptr;
}

int ToggleOnList(int flags, bool (*checked)(const WindowClassRec*), void (*toggle)(WindowClassRec*)) {
  WindowClassRec* v = ListCommandView();
  if (!v) return 0;
  // Flag 0x200 asks for the check mark and is tested before 0x100, which asks whether the command
  // is enabled. Neither query changes the view.
  if (flags & 0x200) return checked(v) ? 1 : 0;
  if (flags & 0x100) return 1;
  toggle(v);
  if (WindowRec* w = WindowOfView(v)) InvalidateRect(w->window, nullptr, FALSE);
  return 1;
}

void ScrollHook(EditorView* view, const uint8_t* event) { ScrollListToEvent(view, event); }

// Its constructor runs before the program's main function and enters the scroll routine for event
// and tempo lists. HooksOfKind must therefore work during static initialisation.
struct HookInstaller {
  HookInstaller() {
    HooksOfKind(0x2081).scrollToEvent = ScrollHook;
    HooksOfKind(kTempoListWord).scrollToEvent = ScrollHook;
  }
} gHooks;

}  // namespace

// The bit reaches the row code through flags108 of the RowView.
int ToggleAbsoluteLength(int flags) {
  return ToggleOnList(
      flags, [](const WindowClassRec* v) { return (v->editor.listMode & 0x40) != 0; },
      [](WindowClassRec* v) { v->editor.listMode ^= 0x40; });
}

// The bit reaches the row code through flags106 of the RowView.
int ToggleSysExHex(int flags) {
  return ToggleOnList(
      flags, [](const WindowClassRec* v) { return (v->editor.sysexHexFlag & 1) != 0; },
      [](WindowClassRec* v) { v->editor.sysexHexFlag ^= 1; });
}

int ToggleListParameters(int flags) {
  return ToggleOnList(
      flags, [](const WindowClassRec* v) { return v->editor.paramWidth >= 0; },
      [](WindowClassRec* v) {
        v->editor.paramWidth = static_cast<int16_t>(v->editor.paramWidth >= 0 ? -1 : 0);
        // The parameter column shifts the rows, so the remembered width is dropped; the next draw
        // works it out again and widens the window if needed.
        v->listWidth = 0;
      });
}

// Brings the event to the focus mark. An event hidden by the filter has no row, and the list then
// stays where it is.
void ScrollListToEvent(WindowClassRec* view, const uint8_t* event) {
  WindowRec* w = view ? WindowOfView(view) : nullptr;
  const int row = view ? EventListRowOf(view, event) : -1;
  if (!w || row < 0) return;
  RECT client;
  GetClientRect(w->window, &client);
  const EventListGeometry g = EventListLayout(view);
  view->editor.vScroll = std::max(0, row * g.rowHeight - ListFocusOffset(view, client.bottom - g.top));
  InvalidateRect(w->window, nullptr, FALSE);
}

// ---- The handler ------------------------------------------------------------------------

int32_t EventListClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  // Has to stand before EventListLayout, which changes the port's font.
  KeepPortFont keep;
  window->objects.keyHook = ListKeyHook;
  const EventListGeometry g = EventListLayout(view);
  // ListFocusOffset and ListScrollLimits use this stored height, so it is set before any reason is
  // handled.
  view->editor.rowHeight = static_cast<int16_t>(g.rowHeight);
  switch (reason) {
    case kReasonDraw: {
      RECT client;
      GetClientRect(window->window, &client);
      // The window takes the rows' width (48 cells and 8 pixels) once.
      const int needed = g.rowsX + kListRowWidthCells * std::max(1, static_cast<int>(Port().cellWidth)) + 8;
      // Tested against the last width, not the window, so a window the user makes narrower
      // afterwards is not widened again at each draw.
      if (view->listWidth != needed) {
        view->listWidth = static_cast<int16_t>(needed);
        if (client.right < needed) {
          RECT outer;
          GetWindowRect(window->window, &outer);
          // The frame is added to the client width: outer 420, client 400 and 450 needed give 470.
          // The window is only ever widened here.
          SetWindowPos(window->window, nullptr, 0, 0, outer.right - outer.left + needed - client.right,
                       outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
          // The drawing below needs the new size.
          GetClientRect(window->window, &client);
        }
      }
      if (g.headerX > 0) SequenceEditorClassHandler(reason, view, window, argument);
      // Set again, because the parameter column's handler may have chosen another font.
      TextFont(kListFont);
      DrawHeader(view, g, client.bottom);
      PaintRectInColor(g.headerX + kEventHeaderWidth, 0, 8, client.bottom, kRowBack);
      DrawRows(view, g, client);
      return 0;
    }
    case kReasonClick: {
      // Both coordinates are packed in one argument as signed 16-bit halves; the casts keep
      // negative ones negative.
      const int x = static_cast<int16_t>(argument & 0xFFFF), y = static_cast<int16_t>((argument >> 16) & 0xFFFF);
      // The commands called from a click work on the song's current sequence and window, which
      // have to be this view's until the click is done.
      ViewScope scope(view);
      TextFont(kListFont);
      if (x < g.headerX) return SequenceEditorClassHandler(reason, view, window, argument);
      if (x < g.rowsX) return ClickHeader(view, window, g, x, y);
      return ClickRows(view, window, g, x, y);
    }
    case kReasonIdle: {
      int count = 0;
      const updates::UpdateMessage* messages = updates::DispatchedMessages(&count);
      if (messages && count > 0) Dispatch(view, window, messages, count);
      // Works off tempo changes that are still pending, even when no message came.
      if (IsTempoList(view)) ProcessTempoList();
      return 0;
    }
    // Other reasons go to the sequence editor's handler while the parameter column is shown, and
    // are ignored otherwise.
    default: return g.headerX > 0 ? SequenceEditorClassHandler(reason, view, window, argument) : 0;
  }
}

bool FolderListAt(POINT screen, HWND* window, int32_t* folder) {
  // Climbs from the window under the point through its parents. The first event list met decides:
  // if it does not fit, the answer is false and the search does not go further up.
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
    WindowRec* rec = WindowRecFromHwnd(h);
    WindowClassRec* view = rec ? WindowView(rec) : nullptr;
    if (!view || view->handler != EventListClassHandler) continue;
    // Only a list of the current song's folder takes the current song's regions.
    if (rec->document != CurrentDocument() || !IsFolderList(view)) return false;
    // Either result pointer may be null when the caller does not need it.
    if (window) *window = rec->window;
    if (folder) *folder = ListEntry(view);
    return true;
  }
  return false;
}

std::string KeyPopupItem(int32_t instrument, int key) {
  std::string name;
  // A key without a name keeps its note and the equals sign; the trailing space is cut off below.
  if (!MappedKeyName(instrument, key, &name)) name.clear();
  std::string t = Trimmed(NoteName(key)) + " = " + name;
  t = t.substr(0, 21);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string ControllerPopupItem(int32_t fader, int controller) {
  // A bare controller event made up for the name lookup: the controller number sits in byte 5, as
  // in the song's events.
  uint8_t event[6] = {kStatusControl, 0, 0, 0, 0, static_cast<uint8_t>(controller & 0x7F)};
  std::string t = std::to_string(controller & 0x7F) + " = " + Trimmed(GetControllerName(fader, event));
  t = t.substr(0, 21);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}
