/*
 * Draws a strip of labelled parameter rows for a sequence and turns mouse clicks on them into
 * edits. Drawing and clicking both store the box's position in gPlace, which the row geometry
 * reads, and refill the shared box record with CollectLaunchParams before using its values. A
 * click can toggle, open a chooser, start a drag or open a typed entry; the resulting value goes
 * to Edit, which makes a temporary editor window current, changes the row and repaints. The typed
 * entry keeps its own sequence, row and place in gEntry, because its callbacks are not handed
 * them.
 */
#include "kestrom/editors/ParamBoxView.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/ListChooser.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/WindowState.h"

namespace {

constexpr COLORREF kBoxBack = RGB(0xD8, 0xD8, 0xE0);
constexpr COLORREF kHeaderBack = RGB(0x60, 0x68, 0x80);
constexpr COLORREF kFlagged = RGB(0x90, 0x30, 0x30);

// The differs bit of each of the seven rows.
constexpr uint16_t kRowDiffers[kParamRowCount] = {kDiffQuantize, kDiffLoop, kDiffTranspose, kDiffVelocity,
                                                  kDiffDynamics, kDiffGate, kDiffDelay};
enum : int { kQua = 0, kLoop = 1, kTranspose = 2, kDelay = 6 };

// Edit tests this again although the click already did, because a chooser or typed entry may
// deliver its value after the sequence has gone.
bool Shown(int32_t sequence) {
  uint8_t* song = CurrentSong();
  if (!song || GetU32(song) != kSongMagic || sequence < 0) return false;
  uint8_t* s = GetSeq(sequence);
  return s && s != NullObject(song);
}

// The song functions work on the window as an arrange (or sequence) window
// showing the sequence while a row is edited.
struct AsEditorWindow {
  EditorWindow window;
  EditorWindow* saved;
  // Points the global current window at this object's own member, so the object must outlive the
  // edit and must not be copied. More than the basic seven rows make it an event list window,
  // otherwise it is an arrange window.
  AsEditorWindow(int32_t sequence, int rows) : saved(CurrentEditorWindow()) {
    window.SetKind(rows > kParamRowCount ? kEventListKindA : kArrangeKind);
    window.SetSeq(sequence);
    CurrentEditorWindow() = &window;
  }
  ~AsEditorWindow() { CurrentEditorWindow() = saved; }
};

void Redraw(HWND hwnd) {
  if (hwnd && WindowRecFromHwnd(hwnd)) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  }
}

// Choices and toggles set every selected launch to the value (absolute);
// a drag moves each launch's own value by the same amount.
void Edit(HWND hwnd, int32_t sequence, int rows, int row, int32_t value, bool absolute) {
  if (!Shown(sequence)) return;
  {
    // This block closes before Redraw, so the painting that UpdateWindow triggers sees the real
    // current editor window again and not the temporary one.
    AsEditorWindow as(sequence, rows);
    EditParamRow(value, row, absolute ? kModShift : 0);
  }
  Redraw(hwnd);
}

// Where the box lies in its window: its left edge, top, width and the x of
// the values and of the entry buttons (86 and 74 in a box 160 wide). A
// narrow box writes each row's label above its value.
struct BoxPlace {
  int x = 0, y = 0, width = kParamBoxWidth;
  bool Narrow() const { return width < kParamBoxWidth - 20; }
  int RowHeight() const { return Narrow() ? kNarrowBoxRowHeight : kParamBoxRowHeight; }
  // The value column scales with the width: at x 0 and width 140 it is 140 * 86 / 160 = 75, which
  // puts the button at 63.
  int ValueX() const { return Narrow() ? x + 15 : x + width * kParamBoxValueX / kParamBoxWidth; }
  int ButtonX() const { return Narrow() ? x + 3 : ValueX() - 12; }
  int Right() const { return x + width; }
  // The value's line of a row (its label's line above in a narrow box).
  int ValueTop(int rowTop) const { return Narrow() ? rowTop + kNarrowLabelHeight : rowTop; }
};
// The place of the box drawn or clicked last, shared by the boxes of different windows. Set it
// before calling RowTop.
BoxPlace gPlace;

// The header takes one row height plus 4 pixels: at y 0, row 2 starts at 20 + 2 * 16 = 52, or at
// 20 + 2 * 25 = 70 in a narrow box.
int RowTop(int row) { return gPlace.y + kParamBoxRowHeight + 4 + row * gPlace.RowHeight(); }

// The typed entry of a row's value.
struct BoxEntry {
  HWND window = nullptr;
  int32_t sequence = -1;
  int rows = 0;
  int row = -1;
  // The inline edit is opened on this buffer, so it has to outlive the click that opened it.
  char text[24] = {};
  BoxPlace place;
};
BoxEntry gEntry;

int OpenBoxEntry(WindowRec* window, int32_t sequence, int rows, int row);

// Completion of the inline edit. Empty text, text starting with '!' or a sequence that is gone
// changes nothing.
void BoxEntryDone() {
  const BoxEntry e = gEntry;
  const char* s = e.text;
  while (*s == ' ' || static_cast<uint8_t>(*s) == 0xA0) ++s;
  if (!*s || *s == '!' || !Shown(e.sequence) || e.row < 0 || e.row >= kParamRowCount) return;
  CollectLaunchParams(e.sequence, nullptr);
  const int32_t old = ParamRowValue(ParamBox(), e.row);
  if (e.row == kQua) {
    int32_t v = 0;
    if (QuantizeValueOfText(s, &v)) Edit(e.window, e.sequence, e.rows, e.row, v, true);
    return;
  }
  if (e.row == kLoop) {
    const char c0 = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    const char c1 = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
    // "on" gives 1, "off" or a lone "o" gives 0, and other text is on when it parses to a nonzero
    // number.
    const int32_t on = c0 == 'O' ? (c1 == 'N' ? 1 : 0) : (ParseNumber(s, 20, false) != 0 ? 1 : 0);
    Edit(e.window, e.sequence, e.rows, e.row, on, true);
    return;
  }
  // "+" adds to each selected launch's value; "-" subtracts where the row
  // has no negative values, else it is a negative value.
  const bool noNegatives = e.row == 4 || e.row == 5;
  // On row 4 "-5" is a change of -5, while on row 3 it sets the value -5.
  const bool relative = *s == '+' || (*s == '-' && noNegatives);
  int32_t typed = ParseNumber(relative ? s + 1 : s, 20, false);
  if (relative && *s == '-') typed = -typed;
  // The delay row shows a tenth of its stored value: 240 shows as 24, "+3" makes 27, and
  // DelayFieldToStored converts that for Edit. A relative entry also passes the resulting value,
  // not the difference.
  const int32_t shownOld = e.row == kDelay ? old / 10 : old;
  const int32_t shown = relative ? shownOld + typed : typed;
  Edit(e.window, e.sequence, e.rows, e.row, e.row == kDelay ? DelayFieldToStored(shown) : shown, !relative);
}

void BoxEntryMove(int code) {
  const BoxEntry e = gEntry;
  int row = e.row;
  if (code == kEntryMoveNext || code == kEntryMoveDown) ++row;
  else if (code == kEntryMovePrevious || code == kEntryMoveUp) --row;
  else return;
  WindowRec* w = e.window ? WindowRecFromHwnd(e.window) : nullptr;
  // OpenBoxEntry copies gPlace, which may by now describe another box.
  gPlace = e.place;
  if (w && row >= 0 && row < kParamRowCount) OpenBoxEntry(w, e.sequence, e.rows, row);
}

// Runs through CallWindowFunction because it works on CurrentWindow(). The second argument holds
// the row in its low 8 bits and the row count above them: 13 rows and row 6 arrive as 0xD06.
int32_t OpenEntryInWindow(intptr_t sequence, intptr_t rowAndRows) {
  WindowRec* w = CurrentWindow();
  const int row = static_cast<int>(rowAndRows & 0xFF), rows = static_cast<int>(rowAndRows >> 8);
  CollectLaunchParams(static_cast<int32_t>(sequence), nullptr);
  gEntry.window = w->window;
  gEntry.sequence = static_cast<int32_t>(sequence);
  gEntry.rows = rows;
  gEntry.row = row;
  std::snprintf(gEntry.text, sizeof gEntry.text, "%s", LongParamRowText(ParamBox(), ExtendedParamBox(), row).c_str());
  gPlace = gEntry.place;
  const int top = gPlace.ValueTop(RowTop(row));
  RECT r{gPlace.ValueX() - 3, top - 1, gPlace.Right() - 4, top + kParamBoxRowHeight + 1};
  if (!OpenInlineEdit(gEntry.text, 20, &r)) return 0;
  InlineEdit().completion = BoxEntryDone;
  InlineEdit().moves = BoxEntryMove;
  return 1;
}

int OpenBoxEntry(WindowRec* window, int32_t sequence, int rows, int row) {
  gEntry.place = gPlace;
  return CallWindowFunction(window, OpenEntryInWindow, sequence, (static_cast<intptr_t>(rows) << 8) | row);
}

}  // namespace

void DrawParamBoxView(WindowRec* window, int32_t sequence, int rows, int height) {
  DrawParamBoxViewAt(window, sequence, rows, 0, 0, kParamBoxWidth, height);
}

void DrawParamBoxViewAt(WindowRec* window, int32_t sequence, int rows, int x, int y, int width, int height) {
  (void)window;
  gPlace = BoxPlace{x, y, width};
  PaintRectInColor(x, y, width - 1, height, kBoxBack);
  PaintRectInColor(x + width - 1, y, 1, height, RGB(0x80, 0x80, 0x80));
  if (!Shown(sequence)) return;
  // ParamBox() is shared, so it has to be refilled before the header and the rows read it.
  CollectLaunchParams(sequence, nullptr);
  const BoxRecord& box = ParamBox();
  PaintRectInColor(x, y, width - 1, kParamBoxRowHeight + 2, kHeaderBack);
  std::string header = BoxHeaderText(box);
  while (!header.empty() && StringWidth(header.c_str()) > width - 6) header.pop_back();
  DrawStringInColors(x + 2, y + 2, header.c_str(), RGB(255, 255, 255), kHeaderBack);
  const bool narrow = gPlace.Narrow();
  for (int row = 0; row < rows; ++row) {
    const int ry = RowTop(row);
    if (ry > y + height) break;
    // kRowDiffers covers the first seven rows, so the index test must come first when the long
    // list is drawn.
    const bool flagged = row < kParamRowCount && (box.differs & kRowDiffers[row]);
    const int vy = gPlace.ValueTop(ry);
    if (narrow) {
      // The label in the small font on its own line.
      const int font = Port().fontNumber;
      TextFont(100);
      DrawStringInColors(x + 3, ry, LongParamRowLabel(row), RGB(0x30, 0x30, 0x30), kBoxBack);
      TextFont(font);
    } else {
      DrawStringInColors(x + 4, ry, LongParamRowLabel(row), RGB(0, 0, 0), kBoxBack);
    }
    std::string value = LongParamRowText(box, ExtendedParamBox(), row);
    while (!value.empty() && StringWidth(value.c_str()) > gPlace.Right() - gPlace.ValueX() - 2) value.pop_back();
    DrawStringInColors(gPlace.ValueX(), vy, value.c_str(), flagged ? kFlagged : RGB(0, 0, 0x60), kBoxBack);
    // The rows that choose from a list have the entry button beside them.
    if (row == kQua || row == kTranspose) DrawEntryButton(gPlace.ButtonX(), vy + 2, 10, 11);
  }
}

// Takes y from the top of the box and uses the wide box's row height: y 52 gives (52 - 20) / 16 =
// row 2.
int ParamBoxRowAt(int y, int rows) {
  const int top = kParamBoxRowHeight + 4;
  if (y < top) return -1;
  const int row = (y - top) / kParamBoxRowHeight;
  return row < rows ? row : -1;
}

// Uses a local BoxPlace and leaves gPlace alone. In a box 100 wide at 0, 0 row 1 starts at 45 and
// its value 9 lower, giving 15, 54, 98, 70.
RECT ParamBoxValueRect(int x, int y, int width, int row) {
  const BoxPlace place{x, y, width};
  const int top = place.ValueTop(y + kParamBoxRowHeight + 4 + row * place.RowHeight());
  return RECT{place.ValueX(), top, place.Right() - 2, top + kParamBoxRowHeight};
}

// Must match the 10 by 11 button that DrawParamBoxViewAt draws 2 pixels below the value's top.
RECT ParamBoxButtonRect(int x, int y, int width, int row) {
  const BoxPlace place{x, y, width};
  const int top = place.ValueTop(y + kParamBoxRowHeight + 4 + row * place.RowHeight());
  return RECT{place.ButtonX(), top + 2, place.ButtonX() + 10, top + 13};
}

int32_t ClickParamBoxView(WindowRec* window, int32_t sequence, int rows, int x, int y) {
  return ClickParamBoxViewAt(window, sequence, rows, x, y, 0, 0, kParamBoxWidth);
}

int32_t ClickParamBoxViewAt(WindowRec* window, int32_t sequence, int rows, int x, int y, int boxX, int boxY,
                            int width) {
  gPlace = BoxPlace{boxX, boxY, width};
  const int rowTop = kParamBoxRowHeight + 4;
  // The header is tested apart because integer division rounds toward zero: one pixel above the
  // rows, -1 / 16 would give row 0.
  const int row = y - boxY < rowTop ? -1 : std::min((y - boxY - rowTop) / gPlace.RowHeight(), rows);
  if (row >= rows) return 0;
  // The extended rows are shown only.
  const int valueLeft = row == kQua || row == kTranspose ? gPlace.ButtonX() - 2 : gPlace.ValueX() - 4;
  if (!window || row < 0 || row >= kParamRowCount || x < valueLeft || !Shown(sequence)) return 0;
  CollectLaunchParams(sequence, nullptr);
  const int32_t value = ParamRowValue(ParamBox(), row);
  HWND hwnd = window->window;
  POINT at{x, y};
  ClientToScreen(hwnd, &at);
  // A double click types the value.
  if (ClickCount() > 1) return OpenBoxEntry(window, sequence, rows, row);
  if (row == kLoop) {
    Edit(hwnd, sequence, rows, row, value ? 0 : 1, true);
    return 1;
  }
  // The list rows choose from their button; their value is typed.
  const bool onButton = x < gPlace.ValueX() - 1;
  // In a box 160 wide at x 0, a press from 72 to 84 opens the list and one from 85 on returns 0.
  if ((row == kTranspose || row == kQua) && !onButton) return 0;
  if (row == kTranspose) {
    std::vector<std::string> items;
    int current = -1;
    for (int i = 0; i < kTransposeItems; ++i) {
      items.push_back(TransposeItemText(i));
      if (TransposeItemChoice(i) == value) current = i;
    }
    // The lambda holds copies, so it does not depend on this call's locals when the chooser runs
    // it.
    OpenListChooser(items, current, at.x, at.y,
                    [=](int item) { Edit(hwnd, sequence, rows, row, TransposeItemChoice(item), true); });
    return 1;
  }
  if (row == kQua) {
    const std::vector<int32_t> values = QuantizePopupValues();
    std::vector<std::string> items;
    int current = -1;
    for (size_t i = 0; i < values.size(); ++i) {
      items.push_back(QuantizeFieldText(values[i]));
      if (values[i] == value) current = static_cast<int>(i);
    }
    OpenListChooser(items, current, at.x, at.y, [=](int item) {
      if (item >= 0 && item < static_cast<int>(values.size())) Edit(hwnd, sequence, rows, row, values[item], true);
    });
    return 1;
  }
  // The value follows the mouse: one step for every 3 pixels up or down.
  const int shown = row == kDelay ? value / 10 : value;
  int last = shown;
  // A return between here and ReleaseMouse would leave the mouse captured.
  CaptureMouse(hwnd);
  do {
    // Measured from the press, not summed up: pressed at y 60 and now at 51 gives step 3, and
    // moving back to 60 restores the starting value. A move of 1 or 2 pixels gives 0.
    const int step = (y - Mouse().point.y) / 3;
    if (shown + step != last) {
      last = shown + step;
      Edit(hwnd, sequence, rows, row, row == kDelay ? DelayFieldToStored(last) : last, false);
    }
    RunPeriodicStep();
  } while (StillDown());
  ReleaseMouse(nullptr);
  return 1;
}

int32_t SequenceEditorClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  const int32_t sequence = view->sequence >= 0 ? view->sequence : kRootFolder;
  RECT client;
  GetClientRect(window->window, &client);
  switch (reason) {
    case kReasonDraw:
      // The box draws in the program's text font, as in the arrange window,
      // whatever font the port was left with.
      TextFont(2);
      PaintRectInColor(kParamBoxWidth, 0, std::max<int>(0, client.right - kParamBoxWidth), client.bottom,
                       RGB(0xFF, 0xFF, 0xFF));
      DrawParamBoxView(window, sequence, kLongParamRowCount, client.bottom);
      return 0;
    case kReasonClick: {
      // The casts to int16_t keep coordinates left of or above the client area negative.
      const int x = static_cast<int16_t>(argument & 0xFFFF), y = static_cast<int16_t>((argument >> 16) & 0xFFFF);
      if (x >= kParamBoxWidth) return 0;
      const int32_t changed = ClickParamBoxView(window, sequence, kLongParamRowCount, x, y);
      if (changed) InvalidateRect(window->window, nullptr, FALSE);
      return changed;
    }
    default: return 0;
  }
}
