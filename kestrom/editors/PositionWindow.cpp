/*
 * Shows a small window with two typed rows, either the song position as bars and as SMPTE or the
 * two locators, and applies what is typed. OpenPositionWindow resets gState and asks for an entry,
 * the draw handler records where the rows lie and then opens the field, and EntryDone passes the
 * text to EnterPositionText. The order matters because a field has no place before the first draw.
 * One gState serves whichever kind is open, so a window of another kind is closed before a new one
 * is made.
 */
#include "kestrom/editors/PositionWindow.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/engine/TransportFields.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int kLabelWidth = 196;
constexpr int kRowX = 6;
constexpr int kFirstRowY = 19;

struct PositionWindowState {
  int kind = kGotoPosition;
  int entryRow = -1;      // the row whose edit is open, -1 none
  bool openEntry = false; // open the typing field at the next draw
  // Filled by each draw and read by the click test and OpenEntry.
  LabelRowPlace rows[2];
  char entry[48] = {};
};
PositionWindowState gState;
bool gSmptePreferred = false;

uint8_t* LiveSong() {
  uint8_t* song = CurrentSong();
  return song && GetU32(song) == kSongMagic ? song : nullptr;
}

// Turns the fill characters of a formatted cell into blanks and strips the leading ones; blanks at
// the end stay.
std::string Blanked(const char* text) {
  std::string s = text;
  for (char& c : s)
    if (static_cast<uint8_t>(c) == kCellFill) c = ' ';
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

WindowRec* FindPositionWindow() { return FindProgramWindowOfClass(kPositionWindowClass); }

// The text function takes a writable buffer, so the text is copied and cut at 47 characters. A
// result of 0 or less means that it was not understood.
int32_t PositionFromText(const char* text, int32_t* position) {
  ParamDesc* desc = ValueKindDescriptor(kKindBarPosition);
  int32_t unused = 0;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  return ValueKindText(desc)(1, buffer, desc, &unused, position);
}

const char* RowLabel(int kind, int row) {
  if (kind == kGotoPosition) return row == 0 ? "Position" : "as SMPTE";
  return row == 0 ? "Left Locator" : "Right Locator";
}

// Clears entryRow before entering the text, so the row no longer counts as open while the song is
// being located.
void EntryDone() {
  const int row = gState.entryRow;
  gState.entryRow = -1;
  if (row >= 0) EnterPositionText(gState.kind, row, gState.entry);
  if (WindowRec* w = FindPositionWindow()) InvalidateRect(w->window, nullptr, FALSE);
}

void OpenEntry(int row) {
  const LabelRowPlace& p = gState.rows[row];
  // A row that has not been drawn yet has no width and cannot take an edit.
  if (p.width <= 0) return;
  char first[48], second[48];
  PositionRowTexts(gState.kind, first, second);
  std::snprintf(gState.entry, sizeof gState.entry, "%s", row == 0 ? first : second);
  // Entering what is shown still locates: the completion runs for every
  // entry, changed or not.
  if (OpenRowEntry(p, gState.entry, static_cast<int>(sizeof gState.entry) - 1, EntryDone)) gState.entryRow = row;
}

int32_t DrawPositionWindow(intptr_t, intptr_t, intptr_t) {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(1);
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0xC8, 0xC8, 0xC8));
  char first[48], second[48];
  PositionRowTexts(gState.kind, first, second);
  uint8_t* song = LiveSong();
  if (gState.kind == kGotoPosition && song) {
    // The current position, large, at the right of the title line.
    char now[48];
    BarPositionText(now, ClockPositionNow(song) & kPositionMask, 0);
    // Set before StringWidth, so that the right-aligned text is measured in the font it is drawn
    // in.
    TextFont(2);
    const std::string shown = Blanked(now);
    DrawStringInColors(client.right - StringWidth(shown.c_str()) - 8, 1, shown.c_str(), RGB(0x10, 0x20, 0x70),
                       RGB(0xC8, 0xC8, 0xC8));
    TextFont(1);
  }
  int y = kFirstRowY;
  for (int row = 0; row < 2; ++row)
    y = DrawLabelRow(RowLabel(gState.kind, row), kLabelWidth + 28, row == 0 ? first : second, 112, kRowX, y,
                     &gState.rows[row]);
  if (gState.openEntry) {
    // Cleared first, so that later draws do not open the field again. The entry waits for this
    // point because DrawLabelRow has just filled in the row places.
    gState.openEntry = false;
    OpenEntry(PositionEntryRow(gState.kind, gSmptePreferred));
  }
  return 0;
}

int32_t ClickPositionWindow(intptr_t x, intptr_t y, intptr_t) {
  for (int row = 0; row < 2; ++row)
    if (InLabelRowField(gState.rows[row], static_cast<int>(x), static_cast<int>(y))) {
      OpenEntry(row);
      return 1;
    }
  return 0;
}

int32_t ClosedPositionWindow(intptr_t, intptr_t, intptr_t) {
  // Removed before the edit is closed, so that closing the window cannot enter a half-typed text
  // through EntryDone.
  InlineEdit().completion = nullptr;
  CloseInlineEdit();
  gState.entryRow = -1;
  return 0;
}

// The Transport menu's goto item runs the window.
struct HandlerRegistration {
  // Runs during static initialisation, so GotoPositionHandler() has to return a usable reference
  // before main starts.
  HandlerRegistration() { GotoPositionHandler() = GotoPositionCommand; }
} gRegistration;

}  // namespace

bool& SmpteEntryPreferred() { return gSmptePreferred; }

// The SMPTE preference counts for the goto window only; the locator kinds pick the row by their
// own side.
int PositionEntryRow(int kind, bool smptePreferred) {
  if (kind == kGotoPosition) return smptePreferred ? 1 : 0;
  return kind == kRightLocator ? 1 : 0;
}

// Both buffers need 48 bytes, as the copies are not bounded here. Without a song both texts come
// back empty.
void PositionRowTexts(int kind, char* first, char* second) {
  first[0] = second[0] = 0;
  uint8_t* song = LiveSong();
  if (!song) return;
  char text[48];
  if (kind == kGotoPosition) {
    const int32_t position = SongWord(song, EngineSongField::Position) & kPositionMask;
    BarPositionText(text, position, 0);
    std::strcpy(first, Blanked(text).c_str());
    SmpteText(text, PositionToSmpte(position, song), PositionDisplayFormat() & 0x7F);
    std::strcpy(second, Blanked(text).c_str());
    return;
  }
  BarPositionText(text, SongWord(song, EngineSongField::LeftLocator), 0);
  std::strcpy(first, Blanked(text).c_str());
  BarPositionText(text, SongWord(song, EngineSongField::RightLocator), 0);
  std::strcpy(second, Blanked(text).c_str());
}

// Returns 0 and changes nothing for a missing song, blank text, text starting with '!' or text
// that does not parse. For the locator kinds the row, not the kind, selects the locator: row 0
// left, row 1 right.
int EnterPositionText(int kind, int row, const char* text) {
  uint8_t* song = LiveSong();
  if (!song || !text) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  if (!*p || *p == '!') return 0;
  if (kind == kGotoPosition && row == 1) {
    ParamDesc* desc = ValueKindDescriptor(kKindTimeCode);
    int32_t unused = 0, units = 0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s", p);
    if (ValueKindText(desc)(1, buffer, desc, &unused, &units) <= 0) return 0;
    SetPositionSmpte(units);
    return 1;
  }
  int32_t position = 0;
  if (PositionFromText(p, &position) <= 0) return 0;
  if (kind == kGotoPosition)
    Locate(position);
  else
    SetLocatorField(row, position);
  return 1;
}

WindowRec* OpenPositionWindow(int kind) {
  if (!LiveSong()) return nullptr;
  // The kinds share one window class, so an open window may be of another kind; it is then closed
  // and built anew with the right title.
  if (WindowRec* open = FindPositionWindow()) {
    if (gState.kind == kind) {
      // Brought to the front, it takes the typing again.
      SelectProgramWindow(open);
      gState.openEntry = true;
      InvalidateRect(open->window, nullptr, FALSE);
      return open;
    }
    CloseProgramWindow(open);
  }
  // Reset after the close above, because the inline edit being closed there still uses
  // gState.entry.
  gState = PositionWindowState{};
  gState.kind = kind;
  RECT rect{100, 100, 100 + 236, 100 + 60};
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect,
                                     kind == kGotoPosition ? "Goto Position..." : "Set Locator", kPositionWindowClass, 0, 0);
  if (!w) return nullptr;
  SizeProgramWindow(w, 236, 60, true);
  w->slots[kSlotDraw] = DrawPositionWindow;
  w->slots[kSlotMouseDown] = ClickPositionWindow;
  w->slots[kSlotClosed] = ClosedPositionWindow;
  gState.openEntry = true;
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}

int GotoPositionCommand(int flags) {
  // A query never opens the window: 0x100 answers whether there is a song, and 0x200 alone answers
  // 0.
  if (flags & 0x300) return (flags & 0x100) && LiveSong() ? 1 : 0;
  return OpenPositionWindow(kGotoPosition) ? 1 : 0;
}

int SetLocatorCommand(int flags) {
  if (flags & 0x300) return (flags & 0x100) && LiveSong() ? 1 : 0;
  return OpenPositionWindow(kLeftLocator) ? 1 : 0;
}
