/*
 * Lets a value field be edited as text in one shared edit control, and reads the typed text back
 * as a number. StartFieldEntry turns the current field's value into text in gEntry, remembers the
 * port and opens the control over the field. CloseInlineEdit copies the control's text back into
 * the buffer and then runs the completion, where FieldEntryDone has ApplyFieldEntry parse and
 * store it. gEdit holds the open edit, so opening another commits the first. The parser keeps its
 * position, fraction scale and digit limit in globals shared with its callers.
 */
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/FieldLookup.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/ValueFormat.h"

namespace {

int gParsePosition = 0;
int32_t gFractionScale = 0;
int gDigitLimit = 0;
InlineEditState gEdit;
char gEntry[21];
// The port as it was when typing began. Another port may be current by the time the entry is
// committed, and the value still has to go to the original field.
PortState gSavedPort;

bool Blank(uint8_t c) { return c == ' ' || c == kCellFill; }

WNDPROC gEditClassProc = nullptr;

// The open edit's keys go through InlineEditKey first.
LRESULT CALLBACK EntryEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A taken key may already have destroyed this control through CloseInlineEdit, so the procedure
  // returns at once and does not pass the message on.
  if (msg == WM_KEYDOWN && hwnd == gEdit.edit && InlineEditKey(static_cast<int>(wParam)) == 0) return 0;
  // The characters of keys taken above never reach the text.
  if (msg == WM_CHAR && (wParam == '\r' || wParam == '\t' || wParam == 27)) return 0;
  return CallWindowProc(gEditClassProc, hwnd, msg, wParam, lParam);
}

int NotePitch(char c) {
  switch (c) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'H':
    case 'B': return 11;
    default: return -1;
  }
}

// The parse from `start`; the position after the parse is stored with `stop`.
int32_t Parse(const char* text, int start, int maximum, bool stop) {
  // `term` is the number being read, `total` the sum of finished terms, `left` the operand before
  // * or /. In "12-5" the minus moves 12 into total and sets the sign, and the end yields 12 - 5 =
  // 7.
  int64_t total = 0, term = 0, left = 0;
  int sign = 1, base = 10, digits = 0;
  char op = 0;
  bool inNumber = false, afterNote = false;
  int i = start;
  const int end = start + std::max(0, maximum);
  auto finishTerm = [&] {
    total += sign * term;
    term = 0;
    sign = 1;
    digits = 0;
    inNumber = afterNote = false;
  };
  for (; i < end && text[i]; ++i) {
    const uint8_t raw = static_cast<uint8_t>(text[i]);
    if (Blank(raw)) {
      // A blank ends a number read on its own.
      if (stop && inNumber) {
        // Stepping past the separator leaves the position at the following text: "12 34" stops at
        // index 3, where ParseNextNumber goes on to read 34.
        ++i;
        break;
      }
      continue;
    }
    const char c = static_cast<char>(std::toupper(raw));
    const bool hexDigit = base == 16 && c >= 'A' && c <= 'F';
    if ((c >= '0' && c <= '9') || hexDigit) {
      const int d = hexDigit ? c - 'A' + 10 : c - '0';
      // A note is complete with one octave digit: C3 is 36 + (3 - 1) * 12 = 60, or 48 when the
      // naming preference bit lowers the base by an octave.
      if (afterNote) {
        // The octave ends the note.
        term += (d - 1) * 12;
        afterNote = false;
        if (stop) {
          ++i;
          break;
        }
        continue;
      }
      // The cap at 2 to the 40th keeps a long digit string from overflowing 64 bits here.
      term = std::min<int64_t>(term * base + d, int64_t{1} << 40);
      // With a scale of 10000 the digits 25 leave 100, so the caller gets 25 * 100 = 2500
      // ten-thousandths.
      if (gFractionScale > 0) gFractionScale /= base;
      inNumber = true;
      // Lets packed digits be read in groups: with a limit of 2, "1234" gives 12 and leaves the
      // position at 2. Without `stop` the limit has no effect.
      if (gDigitLimit > 0 && ++digits >= gDigitLimit && stop) {
        ++i;
        break;
      }
      continue;
    }
    if (c == '$') {
      base = 16;
      continue;
    }
    if (c == '\'' || c == '"') {
      if (i + 1 < end && text[i + 1]) {
        term = static_cast<uint8_t>(text[++i]);
        inNumber = true;
      }
      continue;
    }
    if (afterNote && c == '#') {
      ++term;
      continue;
    }
    if (afterNote && c == 'B') {
      --term;
      continue;
    }
    if (afterNote && c == '-') {
      // Octaves -2 and -1.
      const char next = i + 1 < end ? text[i + 1] : 0;
      // The base of 36 belongs to octave 1, so octave -2 lies three octaves lower and -1 two: C-2
      // is 0 and C-1 is 12 with the preference bit clear.
      term -= next == '2' ? 36 : 24;
      if (next >= '0' && next <= '9') ++i;
      afterNote = false;
      if (stop) {
        ++i;
        break;
      }
      continue;
    }
    if (base == 10 && !inNumber && NotePitch(c) >= 0) {
      term = NotePitch(c) + 36 - ((NoteNamingPreference() & 8) ? 12 : 0);
      inNumber = afterNote = true;
      continue;
    }
    if (stop && inNumber) {
      ++i;
      break;
    }
    if (c == '+') {
      finishTerm();
    } else if (c == '-') {
      finishTerm();
      sign = -1;
    } else if (c == '*' || c == '/') {
      finishTerm();
      // What stands left of the operator becomes one operand and the sum starts anew for the
      // other, so "120/4" ends with left = 120 and a result of 4 to divide by.
      left = total;
      total = 0;
      op = c;
    }
  }
  if (stop) gParsePosition = i;
  int64_t result = total + sign * term;
  if (op == '*') result = left * result;
  // A zero divisor leaves the left operand as the result.
  if (op == '/') result = result != 0 ? left / result : left;
  return static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

bool ListDisplay(ParamDesc* d) {
  const int type = DisplayDescriptor(d)->format & 0xFFF;
  return FieldKind(DisplayDescriptor(d)) == kFieldList || (type >= 256 && type <= 768);
}

}  // namespace

int32_t ParseNumber(const char* text, int maximum, bool stop) { return text ? Parse(text, 0, maximum, stop) : 0; }

int32_t ParseNextNumber(const char* text) {
  if (!text) return 0;
  const int len = static_cast<int>(std::strlen(text));
  if (gParsePosition > len) gParsePosition = len;
  return Parse(text, gParsePosition, len - gParsePosition, true);
}

int& ParsePosition() { return gParsePosition; }
int32_t& ParseFractionScale() { return gFractionScale; }
int& ParseDigitLimit() { return gDigitLimit; }

const char* SkipWord(const char* text) {
  while (*text && Blank(static_cast<uint8_t>(*text))) ++text;
  while (*text && !Blank(static_cast<uint8_t>(*text))) ++text;
  return text;
}

// ---- Completion --------------------------------------------------------------------

int FieldEntryText(ParamDesc* desc, void* data, char* buffer) {
  buffer[0] = 0;
  if (!desc || !IsValueField(desc)) return 0;
  if (FieldTextFn text = ValueKindText(desc)) {
    int32_t unused = 0;
    const int n = text(0, buffer, desc, data, &unused);
    for (char* p = buffer; *p; ++p)
      if (static_cast<uint8_t>(*p) == kCellFill) *p = ' ';
    return n;
  }
  const int kind = FieldKind(DisplayDescriptor(desc));
  if (kind == kFieldBitFlag) return 0;
  int32_t lo = 0, hi = 0;
  FieldLimits(desc, data, &lo, &hi);
  if (hi < 2) return 0;
  const int32_t v = std::clamp(GetParamValue(desc, data), lo, std::max(lo, hi)) + FieldDisplayOffset(desc);
  const int type = DisplayDescriptor(desc)->format & 0xFFF;
  if (ListDisplay(desc)) {
    std::string s = EventValueText(v, type);
    std::strncpy(buffer, s.c_str(), 20);
    buffer[20] = 0;
  } else if (type == 214) {
    std::strcpy(buffer, NoteName(v).c_str());
  } else {
    char* e = NumToTextPad(buffer, v, static_cast<int16_t>(hi > 999 ? 6 : 2));
    *e = 0;
  }
  for (char* p = buffer; *p; ++p)
    if (static_cast<uint8_t>(*p) == kCellFill) *p = ' ';
  return static_cast<int>(std::strlen(buffer));
}

int ApplyFieldEntry(const char* entry, ParamDesc* desc, void* data) {
  if (!entry || !desc) return 0;
  const char* s = entry;
  while (*s && Blank(static_cast<uint8_t>(*s))) ++s;
  if (!*s || *s == '!') return 0;
  int32_t lo = 0, hi = 0;
  FieldLimits(desc, data, &lo, &hi);
  const int32_t offset = FieldDisplayOffset(desc);
  int32_t value = 0;
  bool relative = false;
  if (ListDisplay(desc) && !ValueKindText(desc)) {
    value = FindBestListItem(s, DisplayDescriptor(desc));
    if (value == kNoMatch) return 0;
  } else {
    // Plus is a step in any field, minus only where no negative value can be shown. With lo 0 and
    // offset 0, "-5" lowers the value by 5; with lo -64 it sets the value to -5.
    relative = *s == '+' || (*s == '-' && int64_t{lo} + offset >= 0);
    const bool subtract = *s == '-';
    char rest[32];
    std::strncpy(rest, relative ? s + 1 : s, sizeof rest - 1);
    rest[sizeof rest - 1] = 0;
    if (FieldTextFn text = ValueKindText(desc)) {
      text(relative ? 2 : 1, rest, desc, data, &value);
    } else {
      value = ParseNumber(rest, 20, false);
      // Typed text is in display units: with an offset of 1, a typed 10 is stored as 9. A relative
      // step needs no shift.
      if (!relative) value -= offset;
    }
    if (relative && subtract) value = -value;
  }
  // EditParamValueEx gets no field argument, so the target is set in the port and the caller's
  // port is put back afterwards.
  const PortState saved = ThePort();
  ThePort().currentField = desc;
  ThePort().fieldData = data;
  const int r = EditParamValueEx(relative ? 1 : 0, value);
  SetPortState(&saved);
  return r;
}

// ---- The inline edit ---------------------------------------------------------------

InlineEditState& InlineEdit() { return gEdit; }
char* EntryText() { return gEntry; }

int OpenInlineEdit(char* buffer, int maximum, const RECT* rect) {
  // Commits first, because the open edit may be writing into the very buffer that is read below.
  CloseInlineEdit();
  WindowRec* w = CurrentWindow();
  if (!w || !w->window || !buffer) return 0;
  RECT r;
  if (rect) {
    r = *rect;
  } else {
    const PortState& p = ThePort();
    r = RECT{p.fieldX, p.fieldY, p.fieldX + p.objectWidth + 1, p.fieldY + std::max<int>(p.objectHeight, 12)};
  }
  RECT client;
  GetClientRect(w->window, &client);
  // Not closer than 22 pixels to the right edge.
  const int overlap = r.right - (client.right - 22);
  if (overlap > 0 && overlap < r.right - r.left) r.right -= overlap;
  char text[64];
  int n = 0;
  for (; buffer[n] && n < maximum && n < 63; ++n)
    text[n] = static_cast<uint8_t>(buffer[n]) == kCellFill ? ' ' : buffer[n];
  if (n == 0) text[n++] = ' ';
  text[n] = 0;
  HWND edit = CreateWindow("edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, w->window, nullptr, nullptr, nullptr);
  if (!edit) return 0;
  gEdit.edit = edit;
  gEdit.moves = nullptr;
  WNDPROC previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EntryEditProc)));
  if (!gEditClassProc) gEditClassProc = previous;
  gEdit.buffer = buffer;
  gEdit.maximum = maximum;
  gEdit.rect = r;
  gEdit.lastWord = false;
  // The whole text, or the n-th word.
  int from = 0, to = n;
  if (gEdit.selectWord > 0) {
    const char* p = text;
    const char* start = p;
    // Words count from 1: for word 2 of "12 3 4" the loop leaves start at index 3 and p at 4, so
    // just the digit 3 is selected. Past the end of the text the last word found stays selected.
    for (int k = 0; k < gEdit.selectWord; ++k) {
      const char* next = SkipWord(p);
      if (next == p) {
        gEdit.lastWord = true;
        break;
      }
      start = p;
      while (*start && Blank(static_cast<uint8_t>(*start))) ++start;
      p = next;
    }
    if (!*SkipWord(p)) gEdit.lastWord = true;
    from = static_cast<int>(start - text);
    to = static_cast<int>(p - text);
  }
  SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
  SetFocus(edit);
  return 1;
}

int CloseInlineEdit() {
  // A call from within the completion returns here, because the outer call is still finishing the
  // same edit.
  if (gEdit.reentry > 0) return 1;
  if (!gEdit.edit) return 0;
  const PortState saved = ThePort();
  char text[64] = {0};
  GetWindowText(gEdit.edit, text, sizeof text);
  if (gEdit.buffer && gEdit.maximum > 0) {
    // The buffer must hold maximum + 1 bytes, and typed characters beyond maximum are dropped. It
    // is filled before the completion runs, since that reads the result from it.
    std::strncpy(gEdit.buffer, text, static_cast<size_t>(gEdit.maximum));
    gEdit.buffer[gEdit.maximum] = 0;
  }
  ++gEdit.reentry;
  EntryCompletion done = gEdit.completion;
  gEdit.completion = nullptr;
  if (done) done();
  --gEdit.reentry;
  HWND edit = gEdit.edit;
  // The state is emptied before the control goes, so messages sent during its destruction no
  // longer count as keys of the open edit.
  gEdit.edit = nullptr;
  gEdit.buffer = nullptr;
  DestroyWindow(edit);
  SetPortState(&saved);
  if (gEdit.closeWindowAfter) {
    gEdit.closeWindowAfter = false;
    // Posted, not sent, so the window closes after the current handler has returned.
    if (WindowRec* w = CurrentWindow()) PostMessage(w->window, WM_CLOSE, 0, 0);
  }
  return 1;
}

void FieldEntryDone() {
  const PortState saved = ThePort();
  SetPortState(&gSavedPort);
  ApplyFieldEntry(gEntry, gEdit.field, gEdit.fieldData);
  SetPortState(&saved);
}

int StartFieldEntry() {
  // An open edit is committed first: it writes into the same entry text.
  CloseInlineEdit();
  ParamDesc* desc = static_cast<ParamDesc*>(ThePort().currentField);
  if (!desc || !IsValueField(desc)) return 0;
  int n = FieldEntryText(desc, ThePort().fieldData, gEntry);
  if (n <= 0) return 0;
  if (n > 20) n = 20;
  gSavedPort = ThePort();
  gEdit.field = desc;
  gEdit.fieldData = ThePort().fieldData;
  const int cell = std::max(6, Port().cellWidth);
  RECT r{ThePort().fieldX, ThePort().fieldY, ThePort().fieldX + n * cell + 6,
         ThePort().fieldY + std::max<int>(ThePort().objectHeight, 14)};
  if (!OpenInlineEdit(gEntry, n, &r)) return 0;
  // Set only after the open succeeded; a failed open leaves no completion behind for a later edit.
  gEdit.completion = FieldEntryDone;
  return 1;
}

int InlineEditCommand(int command, int flags) {
  if (!gEdit.edit) return 0;
  DWORD from = 0, to = 0;
  SendMessage(gEdit.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  const bool selection = to > from;
  if (flags & 0x100) {
    switch (command) {
      case 0: return SendMessage(gEdit.edit, EM_CANUNDO, 0, 0) ? 1 : 0;
      case 1:
      case 2:
      case 4: return selection ? 1 : 0;
      default: return 1;
    }
  }
  static const UINT kMessages[] = {EM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR};
  if (command >= 0 && command < 5)
    SendMessage(gEdit.edit, kMessages[command], 0, 0);
  else if (command == 5)
    SendMessage(gEdit.edit, EM_SETSEL, 0, -1);
  return 1;
}

int InlineEditKey(int key) {
  if (!gEdit.edit) return 1;
  if (key == VK_RETURN) {
    CloseInlineEdit();
    return 0;
  }
  if (!gEdit.moves) return 1;
  DWORD from = 0, to = 0;
  SendMessage(gEdit.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  const DWORD length = static_cast<DWORD>(GetWindowTextLength(gEdit.edit));
  int code = -1;
  switch (key) {
    case VK_TAB: code = kEntryMoveNext; break;
    case VK_ESCAPE: code = kEntryMoveDuplicate; break;
    case VK_UP: code = kEntryMoveUp; break;
    case VK_DOWN: code = kEntryMoveDown; break;
    case VK_RIGHT:
      // Right leaves the field only from a bare caret at the very end; inside the text or with a
      // selection the control handles it.
      if (from == to && to >= length) code = kEntryMoveNext;
      break;
    case VK_LEFT:
      if (from == to && from == 0) code = kEntryMovePrevious;
      break;
    default: break;
  }
  if (code < 0) return 1;
  FieldEntryMove(code);
  return 0;
}

int FieldEntryMove(int code) {
  // Read before the commit, because an edit opened during the completion would clear it.
  EntryMoveHandler moves = gEdit.moves;
  CloseInlineEdit();
  if (!moves) return 0;
  moves(code);
  return 1;
}

int OpenEntryAtCell(int y, int column, int pixelOffset) {
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  const int x = pixelOffset + column * std::max(1, static_cast<int>(Port().cellWidth));
  const int16_t clicks = ClickCount();
  // The global count has to agree with the 2 passed as argument; the real count returns after the
  // call.
  ClickCount() = 2;
  const int32_t taken = CallWindowHandler(w, kSlotMouseDown, x, y, 2);
  ClickCount() = clicks;
  return taken ? 1 : 0;
}

void DrawEntryButton(int x, int y, int width, int height) {
  FrameRaised(x, y, width, height);
  // A small arrow pointing down, centred.
  const int cx = x + width / 2, cy = y + height / 2 - 1;
  for (int row = 0; row < 3; ++row) PaintRectInColor(cx - 2 + row, cy + row, 5 - 2 * row, 1, RGB(0, 0, 0));
}

int StartFieldEntryAt(void* field, void* data) {
  // StartFieldEntry works on the port's current field, so the lookup has to come first.
  if (!field || !FindFieldByData(field, data)) return 0;
  return StartFieldEntry();
}
