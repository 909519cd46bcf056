// The EDIT class: single-line and multi-line edit fields with selection,
// undo, the clipboard, limits and the platform's notifications.
#include <algorithm>
#include <cstring>

#include "host/base/Strings.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Text.h"
#include "host/kernel/Memory.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Caret.h"
#include "host/user/Clipboard.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/DisplayHook.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// A shown line as a range of the text. After a hard break the next line starts one or two
// characters past this one's end; after a soft wrap it starts exactly at the end. LineOf tells the
// two apart by that gap.
struct Line {
  int start;
  int length;  // without the line break
};

// What a field keeps between messages, apart from the text itself, which lives in the window
// record.
struct EditData : ControlData {
  // Offsets into the text. The anchor is the fixed end of the selection and the caret the moving
  // one, so either may be the greater; equal means nothing is selected.
  int anchor = 0, caret = 0;
  bool modified = false;
  // Checked for typing and pasting only; WM_CREATE raises it for multi-line fields.
  UINT limit = 32767;
  char password = 0;
  // A single undo step: the whole text and the selection as they were before the last undoable
  // replacement.
  std::string undoText;
  int undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  int firstLine = 0;  // multi-line: the top line shown
  int xOffset = 0;    // pixels scrolled to the left
  int leftMargin = 1, rightMargin = 1;
  bool hasFormatRect = false;
  // Client coordinates; while set it takes the place of the client area less the margins.
  RECT formatRect{};
  bool focused = false;
  bool captured = false;
  // Derived from the text, font, style and width, and rebuilt by Layout. Layout leaves at least
  // one entry, even for an empty text, and the code that indexes it relies on that.
  std::vector<Line> lines;
};

std::shared_ptr<EditData> DataOf(const std::shared_ptr<WindowRecord>& w) { return ControlDataOf<EditData>(w); }

// A view of one control for the length of one message. The style is a snapshot, so a change made
// meanwhile shows only in the next Get. The shared pointers keep the record and data alive should
// a notified parent destroy the window.
struct Edit {
  HWND hwnd;
  std::shared_ptr<WindowRecord> w;
  std::shared_ptr<EditData> d;
  DWORD style;
  bool multi() const { return (style & ES_MULTILINE) != 0; }
  bool readOnly() const { return (style & ES_READONLY) != 0; }
};

// For an unknown window w and d stay null; EditProc checks w before it uses anything else.
Edit Get(HWND hwnd) {
  Edit e{hwnd, FindWindowRecord(hwnd), nullptr, 0};
  if (e.w) {
    e.d = DataOf(e.w);
    e.style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  }
  return e;
}

// Returns a copy made under the lock, so callers can work on it without holding the lock.
std::string Text(const Edit& e) {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return e.w->text;
}

// Stores the text only. The lines still describe the old text until the caller runs Changed, so
// nothing that uses them may come in between.
void SetText(const Edit& e, const std::string& t) {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  e.w->text = t;
}

// Sent, not posted: the parent's handler runs before this returns and may query or change the
// field, so the state must be consistent before the call.
void Notify(const Edit& e, WORD code) {
  HWND parent = GetParent(e.hwnd);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(e.hwnd), code), reinterpret_cast<LPARAM>(e.hwnd));
}

RECT FormatRect(const Edit& e) {
  if (e.d->hasFormatRect) return e.d->formatRect;
  RECT r;
  GetClientRect(e.hwnd, &r);
  r.left += e.d->leftMargin;
  r.right -= e.d->rightMargin;
  return r;
}

// The defaults stand in when the font cannot be measured.
struct Metrics {
  int lineHeight = 13;
  int avgWidth = 6;
};

Metrics FontMetrics(HWND hwnd) {
  Metrics m;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc, &tm)) {
    // At least 1, because callers divide by the line height.
    m.lineHeight = std::max<int>(1, tm.tmHeight);
    m.avgWidth = std::max<int>(1, tm.tmAveCharWidth);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return m;
}

// One mask character for each byte of the text, so offsets into the real text stay valid for
// measuring and drawing.
std::string Shown(const Edit& e, const std::string& text) {
  if (e.d->password && !e.multi()) return std::string(text.size(), e.d->password);
  return text;
}

// Measures with the font selected into dc, so the caller must select the control's font first.
int Width(HDC dc, const std::string& s, int from, int count) {
  if (count <= 0) return 0;
  SIZE sz{0, 0};
  GetTextExtentPoint32(dc, s.c_str() + from, count, &sz);
  return sz.cx;
}

// Splits the text into lines: at CR LF, and for a multi-line field without
// ES_AUTOHSCROLL also at word boundaries that fit the width.
void Layout(const Edit& e) {
  std::string text = Text(e);
  std::vector<Line>& lines = e.d->lines;
  lines.clear();
  // A single-line field is one line whatever the text holds; it has no breaks to look for.
  if (!e.multi()) {
    lines.push_back({0, static_cast<int>(text.size())});
    return;
  }
  bool wrap = !(e.style & ES_AUTOHSCROLL);
  RECT fr = FormatRect(e);
  int width = std::max<int>(1, fr.right - fr.left);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(e.hwnd));
  int n = static_cast<int>(text.size());
  int start = 0;
  while (true) {
    // A hard line ends at CR LF or at a lone LF; a CR without LF is ordinary text.
    int end = start;
    while (end < n && !(text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') && text[end] != '\n') ++end;
    // One hard line [start, end); wrap it.
    int s = start;
    // Cuts pieces off the front until the rest fits. The rest is added after the loop, so an empty
    // line gets an entry too.
    while (wrap && Width(dc, text, s, end - s) > width) {
      int fit = s;
      while (fit < end && Width(dc, text, s, fit - s + 1) <= width) ++fit;
      int brk = fit;
      // Breaks behind the last blank that fits, and the blank stays on the upper line. With room
      // for nine characters, "one two three" has fit 9 and brk 8, giving "one two " and "three".
      // Without a blank the piece ends at fit.
      for (int k = fit; k > s; --k)
        if (text[k - 1] == ' ' || text[k - 1] == '\t') {
          brk = k;
          break;
        }
      // Takes at least one character, or a field narrower than a letter would loop forever.
      if (brk <= s) brk = std::max(s + 1, fit);
      lines.push_back({s, brk - s});
      s = brk;
    }
    lines.push_back({s, end - s});
    if (end >= n) break;
    // A break at the very end makes start equal n, and one more pass adds an empty last line:
    // "ab\r\n" gives {0,2} and {4,0}.
    start = end + (text[end] == '\r' ? 2 : 1);
    if (start > n) break;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

int LineOf(const Edit& e, int index) {
  const std::vector<Line>& lines = e.d->lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    int end = lines[i].start + lines[i].length;
    bool last = i + 1 == lines.size();
    if (index <= end && (last || index < lines[i + 1].start || lines[i + 1].start > end)) return static_cast<int>(i);
    if (!last && index < lines[i + 1].start) return static_cast<int>(i);
  }
  return static_cast<int>(lines.size()) - 1;
}

// The client position of a character's left edge.
POINT PosOf(const Edit& e, int index) {
  Metrics m = FontMetrics(e.hwnd);
  RECT fr = FormatRect(e);
  int line = e.multi() ? LineOf(e, index) : 0;
  const Line& l = e.d->lines[static_cast<size_t>(std::max(0, line))];
  std::string text = Shown(e, Text(e));
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(e.hwnd));
  // Stops at the line's end, so an index inside a line break gets the position after the last
  // visible character.
  int x = Width(dc, text, l.start, std::min(index, l.start + l.length) - l.start);
  int lineWidth = Width(dc, text, l.start, l.length);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Each line is aligned on its own, in multi-line edits too; a right-aligned
  // line ends one pixel inside, where the caret after it still shows
  // without scrolling the text.
  int left = fr.left;
  int avail = fr.right - fr.left;
  if (e.style & ES_CENTER) left += std::max(0, (avail - lineWidth) / 2);
  if (e.style & ES_RIGHT) left += std::max(0, avail - lineWidth - 1);
  int top = fr.top + (e.multi() ? (line - e.d->firstLine) * m.lineHeight
                                : std::max<int>(0, (fr.bottom - fr.top - m.lineHeight) / 2));
  return POINT{left + x - e.d->xOffset, top};
}

// The reverse of PosOf: the gap between characters that lies nearest to the point, on the line at
// its height.
int CharAt(const Edit& e, POINT p) {
  Metrics m = FontMetrics(e.hwnd);
  RECT fr = FormatRect(e);
  int line = 0;
  if (e.multi()) {
    // A point above the rectangle gives an earlier line (20 pixels above at height 13: one line
    // up), which is how dragging out of the field scrolls it.
    line = e.d->firstLine + (p.y - fr.top) / m.lineHeight;
    line = std::clamp(line, 0, static_cast<int>(e.d->lines.size()) - 1);
  }
  const Line& l = e.d->lines[static_cast<size_t>(line)];
  std::string text = Shown(e, Text(e));
  POINT origin = PosOf(e, l.start);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(e.hwnd));
  int best = l.start;
  for (int i = 0; i <= l.length; ++i) {
    int x = origin.x + Width(dc, text, l.start, i);
    int nextX = origin.x + Width(dc, text, l.start, std::min(i + 1, l.length));
    best = l.start + i;
    // The middle of a character decides: for one from 10 to 18, x below 14 gives the gap before
    // it, and 14 or more moves on. The last gap takes all points further right.
    if (p.x < (x + nextX) / 2 || i == l.length) break;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return best;
}

void PlaceCaret(const Edit& e) {
  // The caret exists only between WM_SETFOCUS and WM_KILLFOCUS; moving it at other times could
  // move another window's.
  if (!e.d->focused) return;
  POINT p = PosOf(e, e.d->caret);
  SetCaretPos(p.x, p.y);
}

// Scrolls so that the caret is visible.
void ScrollToCaret(const Edit& e) {
  Metrics m = FontMetrics(e.hwnd);
  RECT fr = FormatRect(e);
  bool changed = false;
  if (e.multi()) {
    int line = LineOf(e, e.d->caret);
    // Counts whole lines only, and at least one for a very low field.
    int visible = std::max(1, static_cast<int>((fr.bottom - fr.top) / m.lineHeight));
    if (line < e.d->firstLine) {
      e.d->firstLine = line;
      changed = true;
    } else if (line >= e.d->firstLine + visible) {
      e.d->firstLine = line - visible + 1;
      changed = true;
    }
  }
  POINT p = PosOf(e, e.d->caret);
  if (p.x < fr.left) {
    // Goes a third of the width further than needed, so that the next few characters do not scroll
    // again. At width 90 a caret 10 pixels outside moves the offset by 40, but never below 0.
    e.d->xOffset = std::max(0, e.d->xOffset - (fr.left - p.x) - (fr.right - fr.left) / 3);
    changed = true;
  } else if (p.x >= fr.right) {
    e.d->xOffset += p.x - fr.right + 1 + (fr.right - fr.left) / 3;
    changed = true;
  }
  if (changed) InvalidateRect(e.hwnd, nullptr, TRUE);
  // Needed without scrolling too, since the caret index may have changed.
  PlaceCaret(e);
}

// Clamps both ends to the text. An unchanged selection returns early and therefore does not scroll
// to the caret either.
void SetSelection(const Edit& e, int anchor, int caret) {
  int n = static_cast<int>(Text(e).size());
  anchor = std::clamp(anchor, 0, n);
  caret = std::clamp(caret, 0, n);
  if (anchor == e.d->anchor && caret == e.d->caret) return;
  e.d->anchor = anchor;
  e.d->caret = caret;
  InvalidateRect(e.hwnd, nullptr, FALSE);
  ScrollToCaret(e);
}

void Changed(const Edit& e, bool notify) {
  // The lines must be rebuilt before the parent is told, because its handler may ask for them.
  Layout(e);
  InvalidateRect(e.hwnd, nullptr, TRUE);
  if (notify) {
    Notify(e, EN_UPDATE);
    Notify(e, EN_CHANGE);
  }
}

// Replaces the selection; false (nothing changed) when the limit is reached.
bool Replace(const Edit& e, std::string insert, bool undoable, bool byUser) {
  std::string text = Text(e);
  int a = std::min(e.d->anchor, e.d->caret), b = std::max(e.d->anchor, e.d->caret);
  a = std::clamp(a, 0, static_cast<int>(text.size()));
  b = std::clamp(b, 0, static_cast<int>(text.size()));
  if (e.style & ES_UPPERCASE) insert = host::UpperString(insert);
  if (e.style & ES_LOWERCASE)
    for (char& c : insert) c = host::LowerChar(c);
  if (!e.multi()) {
    // A single line keeps no line breaks.
    size_t brk = insert.find_first_of("\r\n");
    // Pasting "one\r\ntwo" inserts only "one".
    if (brk != std::string::npos) insert.resize(brk);
  }
  size_t newSize = text.size() - static_cast<size_t>(b - a) + insert.size();
  if (byUser && newSize > e.d->limit) {
    // The room is the limit less the text that remains: limit 10, 8 characters, 3 of them selected
    // leaves 5, so an insert of 6 is cut to 5. The comparison keeps the unsigned subtraction from
    // wrapping when the remaining text is already over the limit.
    size_t room = e.d->limit > text.size() - static_cast<size_t>(b - a) ? e.d->limit - (text.size() - static_cast<size_t>(b - a)) : 0;
    if (room < insert.size()) {
      insert.resize(room);
      Notify(e, EN_MAXTEXT);
      // With a selection the edit goes on and deletes it even if nothing can be inserted. A plain
      // deletion never gets here, as its insert size of 0 is not above the room.
      if (insert.empty() && a == b) return false;
    }
  }
  if (undoable) {
    e.d->undoText = text;
    e.d->undoAnchor = e.d->anchor;
    e.d->undoCaret = e.d->caret;
    e.d->canUndo = true;
  }
  text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  SetText(e, text);
  // Set before Changed, so that a handler asking for the selection gets one that fits the new
  // text.
  e.d->anchor = e.d->caret = a + static_cast<int>(insert.size());
  e.d->modified = true;
  Changed(e, true);
  // Has to follow Changed, as it looks the caret up in the new lines.
  ScrollToCaret(e);
  return true;
}

std::string Selected(const Edit& e) {
  std::string text = Text(e);
  int a = std::min(e.d->anchor, e.d->caret), b = std::max(e.d->anchor, e.d->caret);
  a = std::clamp(a, 0, static_cast<int>(text.size()));
  b = std::clamp(b, 0, static_cast<int>(text.size()));
  return text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

void Copy(const Edit& e) {
  // A masked field does not give its text to the clipboard.
  if (e.d->password) return;
  std::string s = Selected(e);
  // Leaves the old clipboard contents alone when nothing is selected.
  if (s.empty()) return;
  if (!OpenClipboard(e.hwnd)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  if (mem) {
    char* p = static_cast<char*>(GlobalLock(mem));
    std::memcpy(p, s.c_str(), s.size() + 1);
    GlobalUnlock(mem);
    // On success the clipboard owns the memory; otherwise it is still ours to free.
    if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
  }
  CloseClipboard();
}

void Paste(const Edit& e) {
  if (e.readOnly() || !OpenClipboard(e.hwnd)) return;
  std::string s;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    // Bounded by the block's size in case the text is not terminated.
    if (p) s.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  // Closed before Replace, whose notifications may lead the parent to open the clipboard itself.
  CloseClipboard();
  if (!s.empty()) Replace(e, s, true, true);
}

void Undo(const Edit& e) {
  if (!e.d->canUndo) return;
  // Saved first, since this state becomes the next undo step; canUndo stays true, so a second undo
  // restores it.
  std::string current = Text(e);
  int ca = e.d->anchor, cc = e.d->caret;
  SetText(e, e.d->undoText);
  e.d->anchor = e.d->undoAnchor;
  e.d->caret = e.d->undoCaret;
  // Undo can be undone: the buffers swap.
  e.d->undoText = current;
  e.d->undoAnchor = ca;
  e.d->undoCaret = cc;
  e.d->modified = true;
  Changed(e, true);
  ScrollToCaret(e);
}

// Anything but blanks and line breaks, so punctuation counts as part of a word.
bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Skips blanks, then the word before them, and ends at a word's start: in "one two " index 8 goes
// to 4.
int WordLeft(const std::string& t, int i) {
  while (i > 0 && !IsWordChar(t[static_cast<size_t>(i - 1)])) --i;
  while (i > 0 && IsWordChar(t[static_cast<size_t>(i - 1)])) --i;
  return i;
}

// The opposite order, which also ends at a word's start: in "one two" index 1 goes to 4.
int WordRight(const std::string& t, int i) {
  int n = static_cast<int>(t.size());
  while (i < n && IsWordChar(t[static_cast<size_t>(i)])) ++i;
  while (i < n && !IsWordChar(t[static_cast<size_t>(i)])) ++i;
  return i;
}

// Movement keys only compute a target, which the end of the function turns into a selection.
// Editing keys do their work and return.
void KeyDown(const Edit& e, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  std::string text = Text(e);
  int n = static_cast<int>(text.size());
  int caret = e.d->caret;
  int target = -1;
  Metrics m = FontMetrics(e.hwnd);
  switch (vk) {
    // Without Shift a selection collapses to its left edge instead of moving the caret. CR LF is
    // crossed in one step, so the caret does not stop inside the pair.
    case VK_LEFT:
      if (!shift && e.d->anchor != e.d->caret) target = std::min(e.d->anchor, e.d->caret);
      else target = ctrl ? WordLeft(text, caret) : std::max(0, caret - ((caret >= 2 && text[static_cast<size_t>(caret - 1)] == '\n' && text[static_cast<size_t>(caret - 2)] == '\r') ? 2 : 1));
      break;
    case VK_RIGHT:
      if (!shift && e.d->anchor != e.d->caret) target = std::max(e.d->anchor, e.d->caret);
      else target = ctrl ? WordRight(text, caret) : std::min(n, caret + ((caret + 1 < n && text[static_cast<size_t>(caret)] == '\r' && text[static_cast<size_t>(caret + 1)] == '\n') ? 2 : 1));
      break;
    case VK_HOME:
      target = (ctrl || !e.multi()) ? 0 : e.d->lines[static_cast<size_t>(LineOf(e, caret))].start;
      break;
    case VK_END: {
      if (ctrl || !e.multi()) {
        target = n;
      } else {
        const Line& l = e.d->lines[static_cast<size_t>(LineOf(e, caret))];
        target = l.start + l.length;
      }
      break;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (!e.multi()) return;
      RECT fr = FormatRect(e);
      int page = std::max(1, static_cast<int>((fr.bottom - fr.top) / m.lineHeight));
      int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : page;
      int line = LineOf(e, caret) + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
      line = std::clamp(line, 0, static_cast<int>(e.d->lines.size()) - 1);
      // Keeps the caret's x and swaps in the new line's y, so CharAt finds the character nearest
      // below or above.
      POINT p = PosOf(e, caret);
      Metrics mm = FontMetrics(e.hwnd);
      p.y = fr.top + (line - e.d->firstLine) * mm.lineHeight;
      target = CharAt(e, p);
      if (line < e.d->firstLine || line >= e.d->firstLine + page) {
        e.d->firstLine = std::max(0, line - (vk == VK_UP || vk == VK_PRIOR ? 0 : page - 1));
        InvalidateRect(e.hwnd, nullptr, TRUE);
        target = std::clamp(target, 0, n);
      }
      break;
    }
    case VK_DELETE:
      if (e.readOnly()) return;
      if (shift) {
        Copy(e);
        Replace(e, "", true, true);
        return;
      }
      if (e.d->anchor == e.d->caret) {
        if (caret >= n) return;
        int len = (caret + 1 < n && text[static_cast<size_t>(caret)] == '\r' && text[static_cast<size_t>(caret + 1)] == '\n') ? 2 : 1;
        // Selects the character after the caret so that Replace deletes it; this selection is also
        // what an undo brings back.
        e.d->anchor = caret + len;
      }
      Replace(e, "", true, true);
      return;
    case VK_INSERT:
      if (ctrl) Copy(e);
      else if (shift) Paste(e);
      return;
    default:
      return;
  }
  if (target < 0) return;
  // With Shift the anchor stays and the selection grows or shrinks; without it both ends move.
  SetSelection(e, shift ? e.d->anchor : target, target);
}

void Char(const Edit& e, WPARAM ch) {
  // Control letters arrive as their place in the alphabet: 3 is Ctrl+C, 22 Ctrl+V, 24 Ctrl+X, 26
  // Ctrl+Z. They come before the read-only test so that selecting and copying still work there
  // without a beep.
  switch (ch) {
    case 1:  // Ctrl+A
      SetSelection(e, 0, static_cast<int>(Text(e).size()));
      return;
    case 3:
      Copy(e);
      return;
    case 22:
      Paste(e);
      return;
    case 24:
      if (!e.readOnly()) {
        Copy(e);
        Replace(e, "", true, true);
      }
      return;
    case 26:
      if (!e.readOnly()) Undo(e);
      return;
    default: break;
  }
  if (e.readOnly()) {
    MessageBeep(0);
    return;
  }
  if (ch == 8) {
    if (e.d->anchor == e.d->caret) {
      std::string text = Text(e);
      int c = e.d->caret;
      if (c <= 0) return;
      // Removes both characters of a line break, so no lone CR or LF is left: at caret 4 in
      // "ab\r\n" the anchor becomes 2.
      int len = (c >= 2 && text[static_cast<size_t>(c - 1)] == '\n' && text[static_cast<size_t>(c - 2)] == '\r') ? 2 : 1;
      e.d->anchor = c - len;
    }
    Replace(e, "", true, true);
    return;
  }
  // Enter is stored as the CR LF pair that the caret and delete steps treat as one; a single-line
  // field swallows it.
  if (ch == '\r' || ch == '\n') {
    if (e.multi()) Replace(e, "\r\n", true, true);
    return;
  }
  if (ch == '\t') {
    if (e.multi()) Replace(e, "\t", true, true);
    return;
  }
  if (ch < 32 || ch == 127) return;
  // Filters typed characters only; pasted text goes straight to Replace.
  if ((e.style & ES_NUMBER) && (ch < '0' || ch > '9')) {
    MessageBeep(0);
    return;
  }
  Replace(e, std::string(1, static_cast<char>(ch)), true, true);
}

void Paint(const Edit& e, HDC dc) {
  RECT client;
  GetClientRect(e.hwnd, &client);
  HWND parent = GetParent(e.hwnd);
  bool enabled = IsWindowEnabled(e.hwnd) != FALSE;
  // Read-only and disabled fields ask for the colours of a static control.
  UINT msg = (e.readOnly() || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessage(parent ? parent : e.hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd)));
  if (brush) FillWithBrush(dc, client, brush);
  // Read after the message, because its handler may set the text colour in dc. A disabled field
  // ignores that colour.
  COLORREF textColor = enabled ? GetTextColor(dc) : SysColor(COLOR_GRAYTEXT);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(e.hwnd));
  SetBkMode(dc, TRANSPARENT);
  std::string text = Shown(e, Text(e));
  Metrics m = FontMetrics(e.hwnd);
  RECT fr = FormatRect(e);
  int a = std::min(e.d->anchor, e.d->caret), b = std::max(e.d->anchor, e.d->caret);
  bool showSel = a != b && (e.d->focused || (e.style & ES_NOHIDESEL));
  int first = e.multi() ? e.d->firstLine : 0;
  for (size_t i = static_cast<size_t>(first); i < e.d->lines.size(); ++i) {
    const Line& l = e.d->lines[i];
    POINT p = PosOf(e, l.start);
    // Tops increase from line to line, so nothing after this one can be visible.
    if (p.y >= fr.bottom) break;
    std::string part = text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.length));
    SetTextColor(dc, textColor);
    ExtTextOut(dc, p.x, p.y, ETO_CLIPPED, &fr, part.c_str(), static_cast<UINT>(part.size()), nullptr);
    if (showSel) {
      // The part of the selection on this line: selection 2 to 9 on a line from 4 to 12 gives 4 to
      // 9. It is painted over the text already drawn.
      int s = std::max(a, l.start), t = std::min(b, l.start + l.length);
      if (s < t) {
        POINT ps = PosOf(e, s), pt = PosOf(e, t);
        RECT sel{ps.x, ps.y, pt.x, ps.y + m.lineHeight};
        IntersectRect(&sel, &sel, &fr);
        FillSolid(dc, sel, SysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, SysColor(COLOR_HIGHLIGHTTEXT));
        std::string chunk = text.substr(static_cast<size_t>(s), static_cast<size_t>(t - s));
        ExtTextOut(dc, ps.x, ps.y, ETO_CLIPPED, &sel, chunk.c_str(), static_cast<UINT>(chunk.size()), nullptr);
      }
    }
  }
  SelectObject(dc, oldFont);
  if (e.readOnly()) NoteTextDrawn(e.hwnd);
}

// Moves the view and leaves the selection alone. The last line can be scrolled to the top but no
// further, and the parent hears only of a real move.
void Scroll(const Edit& e, int lines) {
  if (!e.multi()) return;
  int maxFirst = std::max(0, static_cast<int>(e.d->lines.size()) - 1);
  int first = std::clamp(e.d->firstLine + lines, 0, maxFirst);
  if (first != e.d->firstLine) {
    e.d->firstLine = first;
    InvalidateRect(e.hwnd, nullptr, TRUE);
    PlaceCaret(e);
    Notify(e, EN_VSCROLL);
  }
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Edit e = Get(hwnd);
  if (!e.w) return 0;
  switch (msg) {
    case WM_CREATE:
      if (e.multi()) e.d->limit = 0xFFFFFFFFu;
      Layout(e);
      return 0;
    case WM_SETTEXT: {
      const char* t = reinterpret_cast<const char*>(lParam);
      // Neither the limit nor the read-only style applies here; null empties the field.
      SetText(e, t ? t : "");
      // Reset before Changed, since the old offsets may lie beyond the new text.
      e.d->anchor = e.d->caret = 0;
      e.d->firstLine = 0;
      e.d->xOffset = 0;
      e.d->modified = false;
      e.d->canUndo = false;
      Changed(e, true);
      PlaceCaret(e);
      return TRUE;
    }
    case WM_SIZE:
      // A new width changes where soft lines break.
      Layout(e);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      Layout(e);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (e.multi()) {
        code |= DLGC_WANTALLKEYS;
        // Set when the dialog asks about one particular key; clearing the flag leaves that key to
        // the dialog.
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        if (m && m->message == WM_KEYDOWN) {
          // The dialog keeps Escape, Tab and (without ES_WANTRETURN) Enter.
          if (m->wParam == VK_ESCAPE || m->wParam == VK_TAB || (m->wParam == VK_RETURN && !(e.style & ES_WANTRETURN)))
            code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
        }
      }
      return code;
    }
    case WM_SETFOCUS: {
      // Comes first, because PlaceCaret does nothing while this is false.
      e.d->focused = true;
      Metrics m = FontMetrics(hwnd);
      CreateCaret(hwnd, nullptr, 1, m.lineHeight);
      PlaceCaret(e);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(e, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      e.d->focused = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(e, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      KeyDown(e, wParam);
      return 0;
    case WM_CHAR:
      Char(e, wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Signed, since a captured mouse reports negative coordinates left of or above the client
      // area.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int at = CharAt(e, p);
      SetSelection(e, (wParam & MK_SHIFT) ? e.d->anchor : at, at);
      // Keeps the moves coming while the drag is outside the window.
      SetCapture(hwnd);
      e.d->captured = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e.d->captured) {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        SetSelection(e, e.d->anchor, CharAt(e, p));
      }
      return 0;
    case WM_LBUTTONUP:
      if (e.d->captured) {
        // Cleared before the release, which itself causes WM_CAPTURECHANGED.
        e.d->captured = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      e.d->captured = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The second click of a pair takes the focus too (the first may have
      // lost it to what it started).
      if (GetFocus() != hwnd) SetFocus(hwnd);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      std::string text = Text(e);
      int at = CharAt(e, p);
      // Grows both ways from the click to the word's edges, without the blank behind it: in "one
      // two" index 5 selects 4 to 7.
      int s = at, t = at;
      while (s > 0 && IsWordChar(text[static_cast<size_t>(s - 1)])) --s;
      while (t < static_cast<int>(text.size()) && IsWordChar(text[static_cast<size_t>(t)])) ++t;
      SetSelection(e, s, t);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the background itself, so a separate erase would only flicker.
      return 1;
    case WM_PAINT:
      return PaintWindow(hwnd, [&](HDC dc) { Paint(e, dc); });
    case WM_VSCROLL:
      switch (LOWORD(wParam)) {
        case SB_LINEUP: Scroll(e, -1); break;
        case SB_LINEDOWN: Scroll(e, 1); break;
        case SB_PAGEUP: Scroll(e, -10); break;
        case SB_PAGEDOWN: Scroll(e, 10); break;
        case SB_THUMBTRACK:
        // The thumb gives the wanted first line, while Scroll takes a difference.
        case SB_THUMBPOSITION: Scroll(e, static_cast<int>(HIWORD(wParam)) - e.d->firstLine); break;
        default: break;
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (e.multi()) {
        // Turning the wheel up is positive and scrolls back: 120 gives -3 lines. Less than a full
        // notch divides to 0.
        Scroll(e, -static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA * 3);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CUT:
      if (!e.readOnly()) {
        Copy(e);
        Replace(e, "", true, false);
      }
      return 0;
    case WM_COPY:
      Copy(e);
      return 0;
    case WM_PASTE:
      Paste(e);
      return 0;
    case WM_CLEAR:
      if (!e.readOnly()) Replace(e, "", true, false);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      Undo(e);
      return e.d->canUndo ? TRUE : FALSE;
    case EM_CANUNDO:
      return e.d->canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      e.d->canUndo = false;
      return 0;
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(std::min(e.d->anchor, e.d->caret));
      DWORD b = static_cast<DWORD>(std::max(e.d->anchor, e.d->caret));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // Each half holds 16 bits, so larger offsets are capped; the pointers receive the exact
      // values.
      return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
      int n = static_cast<int>(Text(e).size());
      int start = static_cast<int>(static_cast<INT_PTR>(wParam)), end = static_cast<int>(lParam);
      if (start == -1) {
        SetSelection(e, e.d->caret, e.d->caret);  // deselects, the caret stays
        return 0;
      }
      // An end of -1 means the end of the text, so 0 and -1 select everything. A start above the
      // end is kept that way and puts the caret in front.
      if (end == -1 || end > n) end = n;
      if (start < 0 || start > n) start = n;
      SetSelection(e, start, end);
      return 0;
    }
    case EM_REPLACESEL: {
      const char* t = reinterpret_cast<const char*>(lParam);
      // A program's insertion is not held to the limit, and wParam decides whether it can be
      // undone.
      Replace(e, t ? t : "", wParam != 0, false);
      return 0;
    }
    case EM_GETMODIFY:
      return e.d->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      e.d->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(e.d->lines.size());
    case EM_LINEINDEX: {
      int line = static_cast<int>(static_cast<INT_PTR>(wParam));
      // -1 asks for the line with the caret.
      if (line == -1) line = LineOf(e, e.d->caret);
      if (line < 0 || line >= static_cast<int>(e.d->lines.size())) return -1;
      return e.d->lines[static_cast<size_t>(line)].start;
    }
    case EM_LINEFROMCHAR: {
      int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (index == -1) index = std::min(e.d->anchor, e.d->caret);
      return LineOf(e, std::clamp(index, 0, static_cast<int>(Text(e).size())));
    }
    case EM_LINELENGTH: {
      int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (index == -1) {
        // The characters of the selected lines that are not selected.
        int a = std::min(e.d->anchor, e.d->caret), b = std::max(e.d->anchor, e.d->caret);
        const Line& la = e.d->lines[static_cast<size_t>(LineOf(e, a))];
        const Line& lb = e.d->lines[static_cast<size_t>(LineOf(e, b))];
        // With lines {0,5} and {7,4} and selection 2 to 9 this is 2 + 2 = 4.
        return (a - la.start) + (lb.start + lb.length - b);
      }
      return e.d->lines[static_cast<size_t>(LineOf(e, std::clamp(index, 0, static_cast<int>(Text(e).size()))))].length;
    }
    case EM_GETLINE: {
      int line = static_cast<int>(static_cast<INT_PTR>(wParam));
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || line < 0 || line >= static_cast<int>(e.d->lines.size())) return 0;
      // The caller puts the buffer's size in its first two bytes; it must be read before the text
      // overwrites it.
      WORD size;
      std::memcpy(&size, buf, sizeof size);
      const Line& l = e.d->lines[static_cast<size_t>(line)];
      int count = std::min<int>(size, l.length);
      std::string text = Text(e);
      std::memcpy(buf, text.c_str() + l.start, static_cast<size_t>(count));
      return count;  // not terminated, as on the platform
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer is not cut.
      e.d->limit = wParam ? static_cast<UINT>(wParam) : (e.multi() ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(e.d->limit);
    case EM_SETREADONLY: {
      DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
      SetWindowLongPtr(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      e.d->password = static_cast<char>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return static_cast<BYTE>(e.d->password);
    case EM_GETFIRSTVISIBLELINE:
      return e.multi() ? e.d->firstLine : 0;
    case EM_LINESCROLL:
      Scroll(e, static_cast<int>(lParam));
      return TRUE;
    case EM_SCROLL:
      switch (wParam) {
        case SB_LINEUP: Scroll(e, -1); return MAKELONG(1, TRUE);
        case SB_LINEDOWN: Scroll(e, 1); return MAKELONG(1, TRUE);
        case SB_PAGEUP: Scroll(e, -10); return MAKELONG(10, TRUE);
        case SB_PAGEDOWN: Scroll(e, 10); return MAKELONG(10, TRUE);
        default: return FALSE;
      }
    case EM_SCROLLCARET:
      ScrollToCaret(e);
      return TRUE;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = FormatRect(e);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lParam) {
        e.d->formatRect = *reinterpret_cast<const RECT*>(lParam);
        e.d->hasFormatRect = true;
      } else {
        e.d->hasFormatRect = false;
      }
      // The rectangle's width decides the wrapping, so the lines change even when no repaint is
      // asked for.
      Layout(e);
      if (msg == EM_SETRECT) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_SETMARGINS:
      // The flags choose which margin to set; the other half of lParam is then ignored.
      if (wParam & EC_LEFTMARGIN) e.d->leftMargin = LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) e.d->rightMargin = HIWORD(lParam);
      Layout(e);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case EM_GETMARGINS:
      return MAKELONG(e.d->leftMargin, e.d->rightMargin);
    case EM_POSFROMCHAR: {
      int n = static_cast<int>(Text(e).size());
      int index = static_cast<int>(wParam);
      // The index n is allowed and gives the position behind the last character.
      if (index < 0 || index > n) return -1;
      POINT p = PosOf(e, index);
      // Through SHORT, so that a position scrolled out to the left or top keeps its sign: -5 is
      // packed as 0xFFFB.
      return MAKELONG(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
    }
    case EM_CHARFROMPOS: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int at = CharAt(e, p);
      return MAKELONG(at, LineOf(e, at));
    }
    case EM_SETTABSTOPS:
    case EM_FMTLINES:
      return TRUE;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Registers the class during static initialisation. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to
// arrive at all.
const bool gEditClass = RegisterBuiltinClass({"Edit", EditProc, CS_DBLCLKS, 0, IDC_IBEAM, nullptr});

}  // namespace
}  // namespace host::user
