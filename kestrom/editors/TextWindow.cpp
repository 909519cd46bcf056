/*
 * Edits marker texts in a window and carries out the marker commands of the menus, with the marker
 * strip, the Goto window and renaming beside it. The markers are read straight from the song's
 * marker list on each call, and a marker's name is worked out from its text block when it is
 * needed. Commands pick a marker by the song position or the left locator, and update 1073 is what
 * this code posts to announce marker and locator changes. A text window owns one rich text
 * control, kept in a static map: drawing creates and loads it, idle time stores changed text, and
 * losing the view stores it once more and disposes of it. In marker list mode the window passes
 * every event to the event list handler instead.
 */
#include "kestrom/editors/TextWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EventListView.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/editors/Markers.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/RichText.h"
#include "kestrom/platform/TextEdit.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

constexpr int kTextColumn = 36;
// Positions and lengths are held in 1/256 ticks, so the low byte is a fraction that the readers
// mask off with ~0xFF. 960 ticks are 960 * 256 = 245760.
constexpr int32_t kTicks = 256;

// The control of each text window. The class handler's lookup adds a null entry on first use, and
// kReasonLostView erases it, so an entry lives no longer than its view.
std::map<WindowRec*, HWND>& Edits() {
  static std::map<WindowRec*, HWND> edits;
  return edits;
}

// Block numbers are positive multiples of 4; other numbers, an absent song and the song's null
// object all give null. Callers ask again after a change to the block rather than rely on the old
// address.
uint8_t* Block(int32_t number) {
  uint8_t* song = CurrentSong();
  if (!song || number <= 0 || (number & 3)) return nullptr;
  uint8_t* o = SeqTableEntry(kTextBlockTable, number);
  return o && o != NullObject(song) ? o : nullptr;
}

int32_t SongPosition() {
  uint8_t* song = CurrentSong();
  return song ? Get32(song + SongField::SongPosition) & ~0xFF : kBar1;
}

// A snapshot in list order, skipping events of other kinds. The pointers lead into the song's own
// event memory, so take a new snapshot after inserting or deleting instead of keeping one.
std::vector<uint8_t*> Markers() {
  std::vector<uint8_t*> m;
  uint8_t* list = MarkerList();
  for (uint8_t* e = list ? FirstHead(ObjectEvents(list)) : nullptr; e; e = NextEvent(e))
    if (e[0] == kStatusDataBlock) m.push_back(e);
  return m;
}

int32_t MarkerPosition(const uint8_t* m) { return Get32(m) & ~0xFF; }
// The length sits negated in the second cell: a stored -245760 is 960 ticks. A marker without that
// cell, or with a length of zero or less, counts as one tick long, so callers can rely on a
// positive length.
int32_t MarkerLength(const uint8_t* m) {
  const int32_t l = GetEventCellCount(m) >= 2 ? -Get32(m + kCellSize) : kTicks;
  return l > 0 ? l : kTicks;
}

// The last marker at or before a position (null: none).
uint8_t* MarkerBefore(int32_t position) {
  // There is no early exit: the last match in list order wins, so of two markers at the same
  // position the later one is returned.
  uint8_t* found = nullptr;
  for (uint8_t* m : Markers())
    if (MarkerPosition(m) <= position) found = m;
  return found;
}

// Bit 7 of byte 5 is the selection. Null matches no marker and so clears the selection of the
// whole list.
void SelectOnly(uint8_t* marker) {
  for (uint8_t* m : Markers()) m[5] = static_cast<uint8_t>(m == marker ? m[5] | 0x80 : m[5] & 0x7F);
}

// A marker at tick 1000 with 400 ticks puts the locators at 1000 and 1400. With cycle false the
// cycle setting stays as it is; it is not switched off.
void LocatorsTo(uint8_t* marker, bool cycle) {
  uint8_t* song = CurrentSong();
  if (!song || !marker) return;
  Put32(song + SongField::LeftLocator, static_cast<uint32_t>(MarkerPosition(marker)));
  Put32(song + SongField::RightLocator, static_cast<uint32_t>(MarkerPosition(marker) + MarkerLength(marker)));
  if (cycle) song[EngineSongField::CycleSetting] = 1;
  SelectOnly(marker);
  PostUpdateEx(1073, nullptr, -1, nullptr, nullptr);
}

// The marker before or after one in the list (null: none).
uint8_t* Neighbour(const uint8_t* marker, int step) {
  const std::vector<uint8_t*> m = Markers();
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i] == marker) {
      // Signed arithmetic, so that one step back from index 0 gives -1 and fails the range check
      // instead of wrapping to a huge index.
      const ptrdiff_t j = static_cast<ptrdiff_t>(i) + step;
      return j >= 0 && j < static_cast<ptrdiff_t>(m.size()) ? m[static_cast<size_t>(j)] : nullptr;
    }
  return nullptr;
}

// Markers at the selected sequence objects of the root folder that have
// none at their position, each named after its object; one undo step.
int MarkersFromObjects() {
  uint8_t* song = CurrentSong();
  uint8_t* root = GetSeq(kRootFolder);
  if (!song || !root) return 0;
  // Holds copies, the name included, so that nothing here points into the song once the insertions
  // begin.
  struct Wanted {
    int32_t position, length;
    std::string name;
  };
  // Everything wanted is gathered before the first insertion. The walk over the root folder is
  // finished by then, and an undo step is taken only when there is something to insert.
  std::vector<Wanted> wanted;
  for (uint8_t* e = FirstHead(ObjectEvents(root)); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch || !IsSelected(e)) continue;
    const int32_t at = LaunchTime(kRootFolder, Get32(e) & ~0xFF) & ~0xFF;
    bool taken = false;
    for (uint8_t* m : Markers()) taken |= MarkerPosition(m) == at;
    if (taken) continue;
    const int32_t seq = Get16(e + 12);
    std::string name;
    if (uint8_t* o = GetSeq(seq); o && o != NullObject(song)) {
      const char* raw = reinterpret_cast<const char*>(o + SeqField::Name);
      // A name that fills the whole field need not end in a zero byte, hence the bounded length.
      // The trailing blanks are dropped after it.
      name.assign(raw, strnlen(raw, kSeqNameLength));
      while (!name.empty() && name.back() == ' ') name.pop_back();
    }
    wanted.push_back(Wanted{at, GetSeqLength(seq), name});
  }
  if (wanted.empty()) return 0;
  SetUndoLabel("Create Marker");
  // A positive result ends the command before the song is touched.
  if (MakeUndoOne(kUndoTable22, kMarkerList) > 0) return 0;
  int made = 0;
  // Only the insertions that succeed are counted, so the result can be smaller than the number of
  // objects selected.
  for (const Wanted& w : wanted) made += InsertMarker(w.position, w.length, w.name.c_str()) ? 1 : 0;
  PostUpdateEx(1073, nullptr, -1, nullptr, nullptr);
  return made;
}

// The column at the left as a raised frame, and the edge beside the text.
void DrawTextColumn(WindowRec* window) {
  RECT client;
  GetClientRect(window->window, &client);
  // Paints the column and its edge only. The control begins one pixel further right (EditRect), so
  // the fill never covers the text.
  PaintRectInColor(0, 0, kTextColumn + 1, client.bottom, RGB(0xC8, 0xC8, 0xCC));
  PaintRectInColor(0, 0, kTextColumn, 1, RGB(0xFF, 0xFF, 0xFF));
  PaintRectInColor(0, 0, 1, client.bottom, RGB(0xFF, 0xFF, 0xFF));
  PaintRectInColor(kTextColumn - 1, 0, 1, client.bottom, RGB(0x70, 0x70, 0x78));
  PaintRectInColor(kTextColumn, 0, 1, client.bottom, RGB(0xFF, 0xFF, 0xFF));
}

// The Catch switch in the column: the window follows the song position.
constexpr int kCatchX = 5, kCatchY = 34, kCatchSize = 25;
void DrawCatchButton(const WindowClassRec* view) {
  const bool on = (view->editor.viewFlags & kCatch) != 0;
  const COLORREF back = on ? RGB(0xF0, 0xC0, 0x20) : RGB(0x90, 0x90, 0x98);
  PaintRectInColor(kCatchX, kCatchY, kCatchSize, kCatchSize, back);
  PushPortForeColor();
  SetForeColor(RGB(0x30, 0x30, 0x30));
  FrameRectOut(kCatchX + 1, kCatchY + 1, kCatchSize - 2, kCatchSize - 2);
  PopPortForeColor();
  TextFont(2);
  // The letter is centred from its measured size: one 7 pixels wide leaves (25 - 7) / 2 = 9 on the
  // left and starts at x = 14.
  DrawStringInColors(kCatchX + (kCatchSize - StringWidth("C")) / 2,
                     kCatchY + (kCatchSize - static_cast<int>(Port().cellHeight)) / 2, "C", RGB(0, 0, 0), back);
}

RECT EditRect(WindowRec* window) {
  RECT client;
  GetClientRect(window->window, &client);
  // The right edge is never less than 86, so even in a very narrow window the control keeps a
  // width of 49 pixels.
  return RECT{kTextColumn + 1, 1, std::max<LONG>(kTextColumn + 50, client.right - 1), client.bottom - 1};
}

// The control's whole text (the store cuts it by its rule); the text-edit
// call holds 10240 bytes only.
std::string EditText(HWND edit) {
  // The first call, without a buffer, asks for the size and the second fetches the text. The
  // buffer has one zero byte to spare and the returned count is clamped to 0..n, so the string
  // cannot run past what was allocated.
  const int32_t n = RichStreamOut(edit, nullptr, 0, 1);
  if (n <= 0) return {};
  std::vector<char> text(static_cast<size_t>(n) + 1, '\0');
  const int32_t got = RichStreamOut(edit, text.data(), n, 1);
  return std::string(text.data(), strnlen(text.data(), static_cast<size_t>(std::clamp(got, 0, n))));
}

}  // namespace

// Compares addresses, not contents, so the marker must come from the current list. The number is a
// place, not an identity: a marker inserted before this one raises it by one.
int MarkerNumberOf(const uint8_t* marker) {
  int n = 0;
  for (uint8_t* m : Markers()) {
    ++n;
    if (m == marker) return n;
  }
  return 0;
}

// The third cell holds the block number negated. A stored -12 gives block 12, while -6 gives 6,
// which is no multiple of 4, and so -1. Null is allowed, and the menu commands use that when no
// marker was found.
int32_t MarkerTextBlock(const uint8_t* marker) {
  if (!marker || GetEventCellCount(marker) < 3) return -1;
  const int32_t b = -Get32(marker + 2 * kCellSize);
  return b > 0 && !(b & 3) ? b : -1;
}

std::string MarkerNameOf(const std::string& text, int number) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
  std::string name;
  // The length limit applies to the text as stored. The number is put in afterwards and can still
  // lengthen the name.
  for (; i < text.size() && name.size() < kMarkerNameLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) break;
    name += static_cast<char>(c);
  }
  const size_t at = number >= 0 ? name.find("##") : std::string::npos;
  if (at != std::string::npos) {
    // "Marker ##" with 7 becomes "Marker", two blanks and 7; "###" with 12 becomes a blank and 12.
    // A number wider than its place is not cut: 123 in "##" is written in full.
    const int width = at + 2 < name.size() && name[at + 2] == '#' ? 3 : 2;
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
    name.replace(at, static_cast<size_t>(width), digits);
  }
  return name;
}

std::string MarkerName(const uint8_t* marker) {
  const int32_t block = MarkerTextBlock(marker);
  return MarkerNameOf(block > 0 ? TextBlockText(block) : std::string(), MarkerNumberOf(marker));
}

uint8_t* MarkerAt(int index) {
  const std::vector<uint8_t*> m = Markers();
  return index >= 0 && index < static_cast<int>(m.size()) ? m[static_cast<size_t>(index)] : nullptr;
}

// The word at offset 0 of a block is its size, the one at 4 the offset where the text ends and the
// formats begin, and the one at 6 the kind of formats, 0 for none. The text goes in first and the
// formats after it, so a result of 1 promises the text but not the formats.
int StoreEditText(HWND edit, int32_t block) {
  if (!Block(block) || !IsRichTextWindow(edit)) return 0;
  // The control's formats replace the block's: the old ones go first, so
  // that they never keep a longer text out.
  if (uint8_t* b = Block(block); b && GetU16(b) > GetU16(b + 4) && GetU16(b + 4) >= GetU16(b + 2)) {
    // With a size of 500 and a text end of 300, the 200 bytes from offset 300 on are removed. The
    // size word is then set to 300 and the kind to 0, so the block is consistent again before
    // StoreTextBlock works on it.
    const int extra = GetU16(b) - GetU16(b + 4);
    if (InsertBytesChecked(b + GetU16(b + 4), -extra) != 0) return 0;
    b = Block(block);
    Put16(b, static_cast<uint16_t>(GetU16(b + 4)));
    Put16(b + 6, 0);
  }
  if (!StoreTextBlock(block, EditText(edit).c_str())) return 0;
  // The formats behind the text, unless they would not fit.
  const int32_t size = RichGetStoredForm(edit, nullptr, 0);
  // Fetched again, with its offsets, because the store has just rewritten the block and its text
  // end.
  uint8_t* b = Block(block);
  const int textEnd = GetU16(b + 4), blockSize = GetU16(b);
  if (blockSize < textEnd) {
    AlertBox(1, "[1][Illegal Text Formatsize][Exit]");
    return 1;
  }
  // Without formats, or when text and formats together exceed kMaxTextBlock, the kind is set to 0.
  // LoadTextIntoEdit then takes the plain text path.
  if (size <= 0 || textEnd + size > kMaxTextBlock) {
    Put16(b + 6, 0);
    return 1;
  }
  // The difference between the wanted and the present size. A text end of 300, formats of 120
  // bytes and a block of 300 give 120 bytes to insert at its end.
  const int grow = textEnd + size - blockSize;
  // The text is already in the block here, so failing to make room for the formats still reports
  // success.
  if (grow != 0 && InsertBytesChecked(b + blockSize, grow) != 0) return 1;
  b = Block(block);
  std::vector<char> form(static_cast<size_t>(size));
  RichGetStoredForm(edit, form.data(), size);
  std::memcpy(b + textEnd, form.data(), static_cast<size_t>(size));
  Put16(b, static_cast<uint16_t>(textEnd + size));
  Put16(b + 6, kTEStyleKindRich);
  return 1;
}

void LoadTextIntoEdit(HWND edit, int32_t block) {
  const uint8_t* b = Block(block);
  if (!b || !edit) return;
  const int textEnd = GetU16(b + 4), size = GetU16(b), kind = GetU16(b + 6);
  // The stored form is tried only when the kind says rich and there are bytes behind the text. If
  // the control does not accept it, the plain text below is used.
  if (kind == kTEStyleKindRich && size > textEnd &&
      RichSetStoredForm(edit, reinterpret_cast<const char*>(b + textEnd), size - textEnd) > 0)
    return;
  // Plain text: line ends become CR LF, other control characters go.
  const std::string t = TextBlockText(block);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\r' || c == '\n') {
      // A CR LF or LF CR pair counts as one line end, while two equal characters stay two.
      // "a\n\nb" therefore keeps its empty line.
      if (i + 1 < t.size() && (t[i + 1] == '\r' || t[i + 1] == '\n') && t[i + 1] != c) ++i;
      out += "\r\n";
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
      out += c;
    }
  }
  TESetText(out.c_str(), static_cast<int32_t>(out.size()), edit);
}

int& StrayMarkerAlerts() {
  static int alerts = 0;
  return alerts;
}

void DrawMarkerStrip(const EditorView* view, int x, int y, int width, int height) {
  uint8_t* list = MarkerList();
  if (!view || !list || height < 8 || width <= 0) return;
  const COLORREF ink = RGB(0x20, 0x20, 0x60);
  int number = 0;
  // Walks the chain itself instead of using Markers(), since it has to notice events that are no
  // markers and can count the numbers on the way.
  for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e)) {
    if (e[0] != kStatusDataBlock) {
      // The strip is drawn again and again, so without the limit a stray event would bring up a
      // box at each redraw.
      if (StrayMarkerAlerts() < 5) {
        ++StrayMarkerAlerts();
        AlertBox(1, "[1][No valid Marker][Exit]");
      }
      return;
    }
    ++number;
    const int left = XFromPos(view, MarkerPosition(e));
    const int right = XFromPos(view, MarkerPosition(e) + MarkerLength(e));
    // Ends the whole walk, not just this marker, which relies on the list being in order of
    // position.
    if (left > x + width) return;
    // A name may reach further right than its marker, so 240 pixels are allowed for it. With x =
    // 0, a marker from -200 to -150 is still drawn (-200 + 240 = 40), while one from -300 to -250
    // is skipped.
    if (std::max(right, left + 240) < x) continue;
    const int32_t block = MarkerTextBlock(e);
    const std::string name = MarkerNameOf(block > 0 ? TextBlockText(block) : std::string(), number);
    PaintRectInColor(left, y, 1, height, ink);
    PaintRectInColor(left, y + height - 1, std::max(1, right - left), 1, ink);
    PaintRectInColor(right, y, 1, height, ink);
    // The name in a box of its own over the bar numbers.
    const int textWidth = StringWidth(name.c_str());
    if (!name.empty()) {
      PaintRectInColor(left + 1, y, textWidth + 3, height - 1, RGB(0xFF, 0xFF, 0xF0));
      // Text taller than the strip is moved up until its lower edge meets the bottom line. A
      // height of 12 and a cell height of 16 shift it by -5; text that fits stays at y.
      DrawStringInColors(left + 2, y + std::min(0, height - 1 - static_cast<int>(Port().cellHeight)), name.c_str(),
                         ink, RGB(0xFF, 0xFF, 0xF0));
    }
  }
}

// ---- Goto Marker -----------------------------------------------------------------------

namespace {

// The row is where the field was last drawn, which clicks are tested against. openEntry asks the
// next draw to open the field, and entry is the buffer being typed into, which has to outlive the
// call that opens it.
struct GotoMarkerState {
  LabelRowPlace row;
  bool openEntry = false;
  char entry[16] = {};
};
GotoMarkerState gGoto;

// The window is looked up anew because it may be gone by now. A number that matches no marker
// changes nothing, and the redraw brings back the current one.
void GotoEntryDone() {
  EnterMarkerNumber(gGoto.entry);
  if (WindowRec* w = FindProgramWindowOfClass(kGotoMarkerClass)) InvalidateRect(w->window, nullptr, FALSE);
}

void OpenGotoEntry() {
  // Without a width the row has not been laid out, so there is no place to put the field.
  if (gGoto.row.width <= 0) return;
  std::snprintf(gGoto.entry, sizeof gGoto.entry, "%d", std::max(1, MarkerNumberOf(MarkerBefore(SongPosition()))));
  OpenRowEntry(gGoto.row, gGoto.entry, static_cast<int>(sizeof gGoto.entry) - 1, GotoEntryDone);
}

int32_t DrawGotoMarker(intptr_t, intptr_t, intptr_t) {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(1);
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0xC8, 0xC8, 0xC8));
  char shown[16];
  std::snprintf(shown, sizeof shown, "%d", std::max(0, MarkerNumberOf(MarkerBefore(SongPosition()))));
  DrawLabelRow("Marker #", 132, shown, 40, 4, 10, &gGoto.row);
  // Done after DrawLabelRow, which supplies the row's place. The flag is cleared first, so that a
  // later redraw does not open the field again.
  if (gGoto.openEntry) {
    gGoto.openEntry = false;
    OpenGotoEntry();
  }
  return 0;
}

int32_t ClickGotoMarker(intptr_t x, intptr_t y, intptr_t) {
  if (!InLabelRowField(gGoto.row, static_cast<int>(x), static_cast<int>(y))) return 0;
  OpenGotoEntry();
  return 1;
}

int32_t ClosedGotoMarker(intptr_t, intptr_t, intptr_t) {
  // Cleared before closing, so that the close has no GotoEntryDone left to call for a window that
  // is going away.
  InlineEdit().completion = nullptr;
  CloseInlineEdit();
  return 0;
}

}  // namespace

// ---- Rename in place -------------------------------------------------------------------

namespace {

// A block of -1 means that no rename is pending. The buffer is larger than kRenameLength and
// static, since the field types into it after RenameMarker has returned.
struct RenameState {
  int32_t block = -1;
  char text[48] = {};
};
RenameState gRename;

void RenameDone() {
  const int32_t block = gRename.block;
  // Reset before the text is looked at, so each opening of the field can store at most once. The
  // pointer that skips blanks serves only the test for an empty name; the text is stored as typed,
  // and MarkerNameOf skips leading blanks when it is shown.
  gRename.block = -1;
  const char* t = gRename.text;
  while (*t == ' ') ++t;
  if (block <= 0 || !*t) return;
  if (StoreTextBlock(block, gRename.text)) {
    PostUpdateEx(1073, nullptr, -1, nullptr, nullptr);
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) InvalidateRect(w->window, nullptr, FALSE);
  }
}

// RenameMarker runs this through CallWindowFunction on the arrange window, so x counts in that
// window. The field is 40 cells wide, 280 pixels with 7 pixel cells, and at least 14 high.
int32_t OpenRenameField(intptr_t x, intptr_t) {
  const int cw = std::max(1, static_cast<int>(Port().cellWidth));
  const RECT r{static_cast<LONG>(x), 30, static_cast<LONG>(x + 40 * cw), 30 + std::max(14, static_cast<int>(Port().cellHeight) + 2)};
  if (!OpenInlineEdit(gRename.text, kRenameLength, &r)) return 0;
  InlineEdit().completion = RenameDone;
  return 1;
}

}  // namespace

int RenameMarker(uint8_t* marker) {
  const int32_t block = MarkerTextBlock(marker);
  if (block <= 0) return 0;
  // The front arrange window shows the field at the marker's place.
  WindowRec* arrange = nullptr;
  for (WindowRec* w = FirstProgramWindow(); w && !arrange; w = NextProgramWindow(w))
    if (WindowView(w) && WindowView(w)->classWord == kArrangeClassWord) arrange = w;
  if (!arrange) return 0;
  gRename = RenameState{};
  gRename.block = block;
  // The number -1 leaves "##" in the text offered for editing. With the real number filled in,
  // confirming "Marker ##" unchanged would fix the number in the text, and it would no longer
  // follow the marker's place.
  std::snprintf(gRename.text, sizeof gRename.text, "%s", MarkerNameOf(TextBlockText(block), -1).c_str());
  // A marker scrolled out to the left gets its field at the window's left edge.
  const int x = std::max(0, XFromPos(WindowView(arrange), MarkerPosition(marker)));
  return CallWindowFunction(arrange, OpenRenameField, x, 0) ? 1 : 0;
}

int EnterMarkerNumber(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // At least one digit must have been read; text after the number is ignored, so "3x" means marker
  // 3, which is index 2.
  if (end == text || n < 1) return 0;
  uint8_t* m = MarkerAt(static_cast<int>(n - 1));
  if (!m) return 0;
  LocatorsTo(m, false);
  Locate(MarkerPosition(m));
  return 1;
}

WindowRec* OpenGotoMarker() {
  if (!CurrentSong()) return nullptr;
  if (WindowRec* open = FindProgramWindowOfClass(kGotoMarkerClass)) {
    SelectProgramWindow(open);
    gGoto.openEntry = true;
    InvalidateRect(open->window, nullptr, FALSE);
    return open;
  }
  // Starts from a fresh state, so a row place left from an earlier window cannot be taken for the
  // new one.
  gGoto = GotoMarkerState{};
  RECT rect{100, 100, 100 + 152, 100 + 40};
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect, "Goto Marker", kGotoMarkerClass, 0, 0);
  if (!w) return nullptr;
  SizeProgramWindow(w, 152, 40, true);
  w->slots[kSlotDraw] = DrawGotoMarker;
  w->slots[kSlotMouseDown] = ClickGotoMarker;
  w->slots[kSlotClosed] = ClosedGotoMarker;
  gGoto.openEntry = true;
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}

WindowRec* OpenTextWindow(int32_t block) {
  if (!CurrentSong()) return nullptr;
  WindowRec* w = OpenWindowByClass(kTextWindowWord, block > 0 ? block : kMarkerList);
  if (!w) return nullptr;
  WindowClassRec* v = WindowView(w);
  if (!v) return w;
  if (block > 0) {
    // This bit decides which handler serves the window, so it has to be settled along with the
    // sequence before the window is drawn again.
    v->byte107 &= static_cast<uint8_t>(~kMarkerListMode);
    v->sequence = block;
    SetWindowText(w->window, MarkerName(MarkerAt(MarkerNumberOf(nullptr))).c_str());
    for (uint8_t* m : Markers())
      if (MarkerTextBlock(m) == block) SetWindowText(w->window, MarkerName(m).c_str());
  } else {
    v->byte107 |= kMarkerListMode;
    v->sequence = kMarkerList;
    v->editor.hideDataRows = 1;
    SetWindowText(w->window, "Marker List");
  }
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}

int MarkerMenuCommand(int number) {
  // With one of these bits set the call only asks whether the command is available and does
  // nothing.
  if (number & 0x300) return CurrentSong() ? 1 : 0;
  if (!CurrentSong()) return 0;
  const int32_t position = SongPosition();
  uint8_t* p = MarkerBefore(position);
  switch (number) {
    case 2: {
      // The reach is 960 ticks from the marker's start whatever its length: a marker at tick 3840
      // can be deleted from positions up to 4800, but not from 4801.
      if (!p || position > MarkerPosition(p) + 960 * kTicks) return 0;
      SetUndoLabel("Delete Marker");
      if (MakeUndoOne(kUndoTable22, kMarkerList) > 0) return 0;
      // DeleteEvents is not told which marker to take; the selection made here is what singles it
      // out.
      SelectOnly(p);
      DeleteEvents(kMarkerTable, kMarkerList, 0);
      CompactEvents(kMarkerTable, kMarkerList, false);
      PostUpdateEx(1073, nullptr, -1, nullptr, nullptr);
      return 1;
    }
    case 3:
    case 7: return OpenTextWindow(-1) ? 1 : 0;
    case 4:
    case 10: {
      if (!p) {
        SetUndoLabel("Create Marker");
        MakeUndoOne(kUndoTable22, kMarkerList);
        p = InsertMarker(position, -1, "Marker ##");
      }
      // MarkerTextBlock answers -1 for null, so an insertion that failed above ends here with 0.
      const int32_t block = MarkerTextBlock(p);
      return block > 0 && OpenTextWindow(block) ? 1 : 0;
    }
    case 5:
    case 6: return MarkerCommand(number) ? 1 : 0;
    case 8: return OpenGotoMarker() ? 1 : 0;
    case 15: {
      // The marker that holds the song position (within 960 ticks), else p.
      uint8_t* r = p && position < MarkerPosition(p) + std::max(MarkerLength(p), 960 * kTicks) ? p : nullptr;
      return RenameMarker(r ? r : p);
    }
    case 11: return MarkersFromObjects() > 0 ? 1 : 0;
    case 12:
    case 13:
    case 14: {
      // From the marker at the lower locator: it, the next or the previous.
      uint8_t* song = CurrentSong();
      uint8_t* q = MarkerBefore(Get32(song + SongField::LeftLocator) & ~0xFF);
      uint8_t* target = number == 12 ? q : q ? Neighbour(q, number == 13 ? 1 : -1) : nullptr;
      // With the left locator before the first marker, "next" means the first one, while 12 and 14
      // have no target and return 0.
      if (!q && number == 13) target = MarkerAt(0);
      if (!target) return 0;
      LocatorsTo(target, true);
      return 1;
    }
    case 16:
      if (!p) return 0;
      LocatorsTo(p, true);
      return 1;
    default: {
      // Create: a marker at the song position unless one contains it.
      if (p && position < MarkerPosition(p) + MarkerLength(p)) {
        SelectOnly(p);
        return 1;
      }
      // Number 9 inserts without an undo step of its own.
      if (number != 9) {
        SetUndoLabel("Create Marker");
        MakeUndoOne(kUndoTable22, kMarkerList);
      }
      // The "##" is stored literally. Names are numbered when they are shown, so a marker inserted
      // earlier in the list renumbers the later ones without touching their texts.
      uint8_t* m = InsertMarker(position, -1, "Marker ##");
      if (m) SelectOnly(m);
      PostUpdateEx(1073, nullptr, -1, nullptr, nullptr);
      return m ? 1 : 0;
    }
  }
}

int32_t TextWindowClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  // Tested before the map is used, so a window in marker list mode gets no control entry.
  if (view->byte107 & kMarkerListMode) return EventListClassHandler(reason, view, window, argument);
  // A reference into the map, so assignments to edit below are kept for the next call. It is no
  // longer valid once kReasonLostView has erased the entry.
  HWND& edit = Edits()[window];
  switch (reason) {
    case kReasonDraw: {
      KeepPortFont keep;
      DrawTextColumn(window);
      DrawCatchButton(view);
      if (!Block(view->sequence)) return 0;
      if (!edit || !IsWindow(edit)) {
        // Off only while this control is created, and set again straight after for controls made
        // elsewhere.
        TERichToolbarWantedFlag() = false;
        const RECT r = EditRect(window);
        edit = TENew(&r);
        TERichToolbarWantedFlag() = true;
        LoadTextIntoEdit(edit, view->sequence);
        const std::string t = TextBlockText(view->sequence);
        // A short text beginning with an asterisk is selected as a whole, so that typing replaces
        // it.
        if (!t.empty() && t[0] == '*' && t.size() < 30) TESelectAll(edit);
      }
      return 0;
    }
    case kReasonIdle: {
      if (!Block(view->sequence)) {
        if (edit) CloseCurrentWindowLater(window);
        return 0;
      }
      // With Catch the window follows the marker at the song position.
      int count = 0;
      const updates::UpdateMessage* messages = updates::DispatchedMessages(&count);
      bool moved = false;
      // The mask lets both 281 and 345 (281 + 0x40) count. Without such a message in this round
      // the marker is not looked up.
      for (int i = 0; i < count && messages; ++i) moved |= (messages[i].code & ~0x40) == 281;
      if (moved && (view->editor.viewFlags & kCatch)) {
        uint8_t* song = CurrentSong();
        // While playing, the search looks 80 ticks ahead: the text of a marker at tick 3840
        // appears from tick 3760 on.
        const int32_t ahead = song && song[SongField::PlayFlag] ? 80 * kTicks : 0;
        uint8_t* m = MarkerBefore(SongPosition() + ahead);
        const int32_t block = MarkerTextBlock(m);
        if (block > 0 && block != view->sequence) {
          if (edit && IsWindow(edit)) {
            // Must happen while view->sequence still names the old block; after the switch the old
            // text would go into the new marker's block.
            StoreEditText(edit, view->sequence);
            TEDispose(edit);
          }
          // Null makes the next draw create a control and load the new block into it.
          edit = nullptr;
          SelectOnly(m);
          view->sequence = block;
          SetWindowText(window->window, MarkerName(m).c_str());
          InvalidateRect(window->window, nullptr, FALSE);
          return 0;
        }
      }
      // The text is stored once it differs from the block's.
      if (edit && IsWindow(edit)) {
        // Only the text is compared. A change of formats alone is stored with the next text
        // change, at a Catch switch or when the view is lost.
        if (TextBlockText(view->sequence) != EditText(edit)) {
          StoreEditText(edit, view->sequence);
          PostUpdateEx(1073, nullptr, -1, nullptr, nullptr);
        }
      }
      return 0;
    }
    case kReasonClick: {
      // x is in the low and y in the high word, both signed 16 bit, so a point left of or above
      // the window comes out negative.
      const int x = static_cast<int16_t>(argument & 0xFFFF), y = static_cast<int16_t>((argument >> 16) & 0xFFFF);
      if (x < kCatchX || x >= kCatchX + kCatchSize || y < kCatchY || y >= kCatchY + kCatchSize) return 0;
      view->editor.viewFlags ^= kCatch;
      InvalidateRect(window->window, nullptr, FALSE);
      return 1;
    }
    case kReasonLostView:
      if (edit && IsWindow(edit)) {
        StoreEditText(edit, view->sequence);
        TEDispose(edit);
      }
      Edits().erase(window);
      return 0;
    default: return 0;
  }
}
