// The rich edit control's window: layout with word wrap, painting in each
// character's format, the caret and selection, keys and mouse, undo and
// redo, the clipboard (plain text), streams and the notifications its
// parent asked for.
#include "host/user/RichEdit.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/base/Strings.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Modules.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Caret.h"
#include "host/user/Clipboard.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/RichText.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

using rich::CharFmt;
using rich::Document;

// One laid-out line. Consecutive lines of a wrapped paragraph share an index: the end of one is
// the start of the next.
struct LineBox {
  int start, end;  // characters shown on the line, [start, end)
  int top, height, ascent;
  int left;  // where its first character starts (alignment)
};

// A whole copy of the document with its selection, so a step back or forward replaces everything
// and needs no record of what the edit was.
struct Snapshot {
  Document doc;
  int anchor, caret;
};

// The state of one control. The anchor is the fixed end of the selection and the caret the moving
// one; either may be the larger, so users take min and max. The lines describe the document as it
// was at the last Layout: after a change to the text or its formats, Layout must run before
// anything reads them.
struct RichData : ControlData {
  ~RichData() override { ClearFonts(); }
  Document doc;
  CharFmt defaultFmt;
  // Used for new text while insertSet is true, and by Layout for the height of an empty line at
  // index 0.
  CharFmt insertFmt;
  bool insertSet = false;  // a format set with an empty selection waits for typing
  int anchor = 0, caret = 0;
  COLORREF background = 0xFFFFFF;
  DWORD eventMask = 0;
  std::vector<Snapshot> undo, redo;
  bool typing = false;  // consecutive typed characters make one undo step
  bool focused = false, captured = false;
  int scrollY = 0;  // pixels scrolled down
  int docHeight = 0;
  std::vector<LineBox> lines;
  std::map<std::string, HFONT> fonts;  // by the format's font key
  // No real selection equals this, so the first call of NotifySelection counts as a change.
  CHARRANGE lastSelection{-1, -1};

  // The map owns the fonts that FontFor makes; they are deleted here and made again on demand.
  void ClearFonts() {
    for (auto& [key, font] : fonts) DeleteObject(font);
    fonts.clear();
  }
};

// Each step holds a full copy of the document, so this limit also bounds the memory spent.
constexpr size_t kUndoLimit = 100;

// What a message handler works with. The shared pointer keeps the data alive until the handler
// returns, even if a parent destroys the window while it is being notified.
struct Rich {
  HWND hwnd;
  std::shared_ptr<RichData> d;
  DWORD style;
  bool readOnly() const { return (style & ES_READONLY) != 0; }
};

// The style is read afresh for each message, so a change of ES_READONLY takes effect with the next
// one.
Rich Get(HWND hwnd) {
  Rich r{hwnd, ControlDataOf<RichData>(hwnd), 0};
  r.style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  return r;
}

// ---- Fonts and metrics ---------------------------------------------------------------

// Sub- and superscript characters are drawn two thirds high.
LONG ShownHeight(const CharFmt& f) {
  return (f.effects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) ? f.height * 2 / 3 : f.height;
}

// Returns a cached font, which the caller must not delete. The key holds just what shapes the
// font: colours are left out, and a subscript of height 240 shares the font of plain text of
// height 160.
HFONT FontFor(const Rich& r, const CharFmt& f) {
  std::string key = f.face + "/" + std::to_string(ShownHeight(f)) + "/" +
                    std::to_string(f.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT));
  auto it = r.d->fonts.find(key);
  if (it != r.d->fonts.end()) return it->second;
  // Twentieths of a point at 96 pixels an inch: pixels = twips * 96 / 1440.
  int pixels = std::max(1, static_cast<int>((ShownHeight(f) * 96 + 720) / 1440));
  // The negative height asks for the character height without internal leading. The 720 added
  // above rounds to the nearest pixel: 8 points are 160 twips, or 10.67 pixels, and (15360 + 720)
  // / 1440 gives 11.
  HFONT font = CreateFont(-pixels, 0, 0, 0, (f.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL,
                          (f.effects & CFE_ITALIC) ? TRUE : FALSE, (f.effects & CFE_UNDERLINE) ? TRUE : FALSE,
                          (f.effects & CFE_STRIKEOUT) ? TRUE : FALSE, ANSI_CHARSET, 0, 0, 0, 0, f.face.c_str());
  r.d->fonts[key] = font;
  return font;
}

struct Measure {
  int width, height, ascent;
};

// With n = 0 it gives the font's height and ascent and a width of 0. The font stays selected in dc
// when it returns.
Measure MeasureRun(HDC dc, const Rich& r, const CharFmt& f, const char* s, int n) {
  SelectObject(dc, FontFor(r, f));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SIZE sz{0, 0};
  if (n > 0) GetTextExtentPoint32(dc, s, n, &sz);
  return {static_cast<int>(sz.cx), static_cast<int>(tm.tmHeight), static_cast<int>(tm.tmAscent)};
}

// Leaves two pixels free at the left and right, so that text and caret do not touch the border.
RECT TextArea(const Rich& r) {
  RECT rc;
  GetClientRect(r.hwnd, &rc);
  rc.left += 2;
  rc.right -= 2;
  return rc;
}

// The x offset of each character of [start, end) from the line's start,
// and one more entry for the end.
std::vector<int> Offsets(HDC dc, const Rich& r, int start, int end) {
  // Widths 5, 5 and 3 give {0, 5, 10, 13}; an empty span gives {0}, so back() can be called on
  // every result.
  std::vector<int> x(static_cast<size_t>(end - start + 1), 0);
  const Document& doc = r.d->doc;
  int pos = 0;
  for (int i = start; i < end;) {
    int j = i;
    while (j < end && doc.chars[static_cast<size_t>(j)] == doc.chars[static_cast<size_t>(i)]) ++j;
    for (int k = i; k < j; ++k) {
      char c = doc.text[static_cast<size_t>(k)];
      // Characters are measured one by one, which makes each offset a plain sum; the width of a
      // piece of text is then the difference of two entries.
      Measure m = MeasureRun(dc, r, doc.chars[static_cast<size_t>(k)], c == '\t' ? " " : &c, 1);
      // A tab is a fixed gap of four blanks, at least 8 pixels, and not a jump to a tab stop.
      int w = c == '\t' ? std::max(m.width * 4, 8) : m.width;
      pos += w;
      x[static_cast<size_t>(k - start + 1)] = pos;
    }
    i = j;
  }
  return x;
}

// Rebuilds the lines from the document and then updates the scroll bars. It must run after a
// change of text, format, alignment or window width. The scroll position is left alone.
void Layout(const Rich& r) {
  RichData& d = *r.d;
  d.lines.clear();
  RECT area = TextArea(r);
  // The lower bound keeps the width positive when the window is tiny or has no area.
  const int width = std::max<int>(8, area.right - area.left);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  int top = 1;
  const int paragraphs = static_cast<int>(d.doc.aligns.size());
  for (int p = 0; p < paragraphs; ++p) {
    int ps, pe;
    d.doc.ParagraphSpan(p, &ps, &pe);
    std::vector<int> x = Offsets(dc, r, ps, pe);
    int s = ps;
    // The body runs at least once, so an empty paragraph still gets a line for the caret to stand
    // on.
    do {
      // Break after the last blank that fits, or where the width ends.
      int e = s;
      while (e < pe && x[static_cast<size_t>(e + 1 - ps)] - x[static_cast<size_t>(s - ps)] <= width) ++e;
      if (e < pe) {
        // With room for 9 characters, "one two three" first gives e = 9; going back to the blank
        // gives 8, so the line is "one two " and the next starts at "three". Without a blank the
        // word is cut at e. Taking at least one character lets the loop advance even when a single
        // character is wider than the area.
        int brk = e;
        while (brk > s && d.doc.text[static_cast<size_t>(brk - 1)] != ' ') --brk;
        e = brk > s ? brk : std::max(e, s + 1);
      }
      int height = 0, ascent = 0;
      // An empty line has no character of its own to give its height: it takes the format of the
      // character before it, or insertFmt at index 0.
      const CharFmt& lineFmt = s < pe ? d.doc.chars[static_cast<size_t>(s)]
                                      : (s > 0 && s <= d.doc.Size() && !d.doc.chars.empty()
                                             ? d.doc.chars[static_cast<size_t>(std::min(s, d.doc.Size()) - 1)]
                                             : d.insertFmt);
      Measure base = MeasureRun(dc, r, lineFmt, "", 0);
      height = base.height;
      ascent = base.ascent;
      // The line takes the largest ascent and the largest height among its characters, so that
      // mixed sizes can share one baseline.
      for (int k = s; k < e; ++k) {
        Measure m = MeasureRun(dc, r, d.doc.chars[static_cast<size_t>(k)], "", 0);
        ascent = std::max(ascent, m.ascent);
        height = std::max(height, m.height);
      }
      int used = x[static_cast<size_t>(e - ps)] - x[static_cast<size_t>(s - ps)];
      WORD align = d.doc.aligns[static_cast<size_t>(p)];
      int left = area.left;
      // The bound of 0 keeps a line that is wider than the area at the left edge.
      if (align == PFA_CENTER) left += std::max(0, (width - used) / 2);
      else if (align == PFA_RIGHT) left += std::max(0, width - used);
      // The stored left has the paragraph offset of the line's first character taken off. A line
      // that starts 300 pixels into its paragraph, with the margin at 2, gets -298, and PosOf adds
      // the 300 again.
      d.lines.push_back({s, e, top, height, ascent, left - x[static_cast<size_t>(s - ps)]});
      top += height;
      s = e;
    } while (s < pe);
  }
  d.docHeight = top + 1;
  // The cached font must leave the DC before ClearFonts can delete it.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Lines wrap at the width: a horizontal bar has nothing to scroll.
  if (r.style & WS_HSCROLL) SetScrollRange(r.hwnd, SB_HORZ, 0, 0, TRUE);
  if (r.style & WS_VSCROLL) {
    RECT rc;
    GetClientRect(r.hwnd, &rc);
    // The bar's last position is its maximum less the page plus one. With a document height of 500
    // and a window of 200 that is 499 - 200 + 1 = 300, the same limit ScrollTo applies.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, d.docHeight - 1),
                  static_cast<UINT>(std::max<LONG>(1, rc.bottom)), d.scrollY, 0};
    SetScrollInfo(r.hwnd, SB_VERT, &si, TRUE);
  }
}

// Gives the line an index belongs to, or -1 when there are no lines.
int LineOf(const Rich& r, int index) {
  const std::vector<LineBox>& lines = r.d->lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    bool last = i + 1 == lines.size();
    // An index at a line's end needs care. With lines [0, 8) and [8, 13), index 8 is the start of
    // the second, as the line was wrapped there. With [0, 3) and [4, 7), index 3 stays on the
    // first, before the paragraph mark.
    if (index < lines[i].end || (index == lines[i].end && (last || lines[i + 1].start > index))) return static_cast<int>(i);
  }
  return static_cast<int>(lines.size()) - 1;
}

// Gives the client position of the character's left edge and the top of its line, with scrolling
// taken off. The layout must hold at least one line.
POINT PosOf(const Rich& r, int index, int* height) {
  int li = LineOf(r, index);
  const LineBox& l = r.d->lines[static_cast<size_t>(std::max(0, li))];
  HDC dc = GetDC(nullptr);
  std::vector<int> x = Offsets(dc, r, l.start, std::max(l.start, index));
  ReleaseDC(nullptr, dc);
  int lineStartX = 0;
  if (l.start > 0) {
    // Offsets within the paragraph: the line's left already takes away the
    // paragraph offset of its first character.
    int ps, pe;
    r.d->doc.ParagraphSpan(r.d->doc.ParagraphOf(l.start), &ps, &pe);
    HDC dc2 = GetDC(nullptr);
    std::vector<int> px = Offsets(dc2, r, ps, l.start);
    ReleaseDC(nullptr, dc2);
    lineStartX = px.back();
  }
  if (height) *height = l.height;
  return POINT{l.left + lineStartX + x.back(), l.top - r.d->scrollY};
}

// Finds the character boundary nearest to a client point. A point above the text falls to the
// first line and one below it to the last. PosOf measures the text again for each candidate, so
// the cost grows quickly with the length of a line.
int CharAt(const Rich& r, POINT p) {
  const std::vector<LineBox>& lines = r.d->lines;
  int y = p.y + r.d->scrollY;
  size_t li = 0;
  while (li + 1 < lines.size() && y >= lines[li].top + lines[li].height) ++li;
  const LineBox& l = lines[li];
  int best = l.start;
  int bestDistance = 1 << 30;
  for (int i = l.start; i <= l.end; ++i) {
    // Index l.end would be shown on the line below, so a click far to the right stops before the
    // closing blank and the caret stays on the line clicked.
    if (i == l.end && li + 1 < lines.size() && lines[li + 1].start == l.end && l.end > l.start &&
        r.d->doc.text[static_cast<size_t>(l.end - 1)] == ' ')
      break;  // a wrapped line's end is the next line's start
    POINT at = PosOf(r, i, nullptr);
    int distance = std::abs(at.x - p.x);
    // On a tie the earlier boundary wins: between edges at 10 and 18, x = 14 gives the one at 10.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// ---- Notifications, caret, scrolling -------------------------------------------------

void NotifySelection(const Rich& r) {
  CHARRANGE now{std::min(r.d->anchor, r.d->caret), std::max(r.d->anchor, r.d->caret)};
  // The ordered range is compared, so swapping anchor and caret is no change.
  if (now.cpMin == r.d->lastSelection.cpMin && now.cpMax == r.d->lastSelection.cpMax) return;
  // Stored before the message goes out: a parent that sets the same selection in its handler then
  // causes no further notification. It is also stored when the parent has not asked, so switching
  // the mask on later reports no old change.
  r.d->lastSelection = now;
  if (!(r.d->eventMask & ENM_SELCHANGE)) return;
  HWND parent = GetParent(r.hwnd);
  if (!parent) return;
  SELCHANGE sc{};
  sc.nmhdr.hwndFrom = r.hwnd;
  sc.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(r.hwnd));
  sc.nmhdr.code = EN_SELCHANGE;
  sc.chrg = now;
  sc.seltyp = now.cpMin == now.cpMax ? SEL_EMPTY : SEL_TEXT;
  SendMessage(parent, WM_NOTIFY, sc.nmhdr.idFrom, reinterpret_cast<LPARAM>(&sc));
}

// True when the parent took the message (it is then not handled here).
bool FilteredByParent(const Rich& r, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool key = msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP;
  const bool mouse = msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
  // Keys and mouse messages have separate mask bits, and a group is offered to the parent only
  // when its bit is set.
  if (!((key && (r.d->eventMask & ENM_KEYEVENTS)) || (mouse && (r.d->eventMask & ENM_MOUSEEVENTS)))) return false;
  HWND parent = GetParent(r.hwnd);
  if (!parent) return false;
  MSGFILTER mf{};
  mf.nmhdr.hwndFrom = r.hwnd;
  mf.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(r.hwnd));
  mf.nmhdr.code = EN_MSGFILTER;
  mf.msg = msg;
  mf.wParam = wParam;
  mf.lParam = lParam;
  // Only the result counts: changes the parent makes to the structure are not read back.
  return SendMessage(parent, WM_NOTIFY, mf.nmhdr.idFrom, reinterpret_cast<LPARAM>(&mf)) != 0;
}

// Does nothing without the focus, since the system caret may then belong to another window.
void PlaceCaret(const Rich& r) {
  if (!r.d->focused || r.d->lines.empty()) return;
  int h = 0;
  POINT p = PosOf(r, r.d->caret, &h);
  SetCaretPos(p.x, p.y);
}

// Scrolls just as far as needed to show the caret's line. Callers place the caret afterwards,
// because its client position depends on scrollY.
void ScrollToCaret(const Rich& r) {
  if (r.d->lines.empty()) return;
  int h = 0;
  POINT p = PosOf(r, r.d->caret, &h);
  RECT rc;
  GetClientRect(r.hwnd, &rc);
  // PosOf gives client coordinates; this turns them back into document pixels. In a window 200
  // high and not scrolled, a line at 190 with height 16 ends at 206, so scrollY becomes 6.
  int y = p.y + r.d->scrollY;
  int old = r.d->scrollY;
  if (y < r.d->scrollY) r.d->scrollY = y;
  else if (y + h > r.d->scrollY + rc.bottom) r.d->scrollY = y + h - rc.bottom;
  r.d->scrollY = std::max(0, r.d->scrollY);
  if (old != r.d->scrollY) {
    if (r.style & WS_VSCROLL) SetScrollPos(r.hwnd, SB_VERT, r.d->scrollY, TRUE);
    InvalidateRect(r.hwnd, nullptr, FALSE);
  }
}

void ScrollTo(const Rich& r, int y) {
  RECT rc;
  GetClientRect(r.hwnd, &rc);
  // When the document is shorter than the window the upper limit is 0, so it cannot be scrolled.
  y = std::clamp(y, 0, std::max(0, r.d->docHeight - static_cast<int>(rc.bottom)));
  if (y == r.d->scrollY) return;
  r.d->scrollY = y;
  if (r.style & WS_VSCROLL) SetScrollPos(r.hwnd, SB_VERT, y, TRUE);
  InvalidateRect(r.hwnd, nullptr, FALSE);
  // The selection does not follow the scrolling; the caret moves with its text and may leave the
  // visible area.
  PlaceCaret(r);
}

// The common way to move the caret or selection. Out-of-range positions are clamped to the text,
// so callers may pass values that have not been checked.
void SetSelection(const Rich& r, int anchor, int caret) {
  const int n = r.d->doc.Size();
  anchor = std::clamp(anchor, 0, n);
  caret = std::clamp(caret, 0, n);
  if (anchor != r.d->anchor || caret != r.d->caret) {
    r.d->anchor = anchor;
    r.d->caret = caret;
    // A real move drops the format waiting for typing and ends the typing run, so the next typed
    // character starts its own undo step. Setting the same selection again keeps both.
    r.d->insertSet = false;
    r.d->typing = false;
    InvalidateRect(r.hwnd, nullptr, FALSE);
  }
  ScrollToCaret(r);
  PlaceCaret(r);
  NotifySelection(r);
}

// ---- Editing --------------------------------------------------------------------------

void PushUndo(const Rich& r) {
  // Must be called before the document changes, since it records the present state. Any new edit
  // also makes the redo steps void.
  r.d->undo.push_back({r.d->doc, r.d->anchor, r.d->caret});
  if (r.d->undo.size() > kUndoLimit) r.d->undo.erase(r.d->undo.begin());
  r.d->redo.clear();
}

// The closing step of an edit. Layout comes first because scrolling and caret placement read the
// lines. The parent is told last: it may send messages back, and by then text, lines and selection
// agree.
void Changed(const Rich& r) {
  Layout(r);
  InvalidateRect(r.hwnd, nullptr, FALSE);
  ScrollToCaret(r);
  PlaceCaret(r);
  NotifySelection(r);
  if (r.d->eventMask & ENM_CHANGE)
    if (HWND parent = GetParent(r.hwnd))
      SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(r.hwnd), EN_CHANGE), reinterpret_cast<LPARAM>(r.hwnd));
}

// The format new text takes at the caret: one set for the empty selection,
// else the character before it (the first one at the start).
CharFmt InsertionFormat(const Rich& r) {
  const RichData& d = *r.d;
  if (d.insertSet) return d.insertFmt;
  int at = std::min(d.anchor, d.caret);
  if (at > 0) return d.doc.chars[static_cast<size_t>(at - 1)];
  if (!d.doc.chars.empty()) return d.doc.chars[0];
  return d.defaultFmt;
}

// Text from outside: CR LF and LF become paragraph marks.
std::string Paragraphs(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    // The CR of a CR LF pair is dropped and its LF turned into the mark, so "a", CR, LF, "b"
    // becomes three characters. A lone CR stays as it is.
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
    out.push_back(in[i] == '\n' ? '\r' : in[i]);
  }
  return out;
}

// Replaces the selection, or inserts at the caret when it is empty. The text must already use CR
// as its paragraph mark, which is why outside text goes through Paragraphs first.
void ReplaceSelection(const Rich& r, const std::string& text, bool typed) {
  // Typing "cat" makes three calls, but only the first records a step, so one undo removes the
  // whole word.
  if (!(typed && r.d->typing)) PushUndo(r);
  r.d->typing = typed;
  // Must be read before the text is replaced, because it looks at the old selection and the
  // characters around it.
  CharFmt fmt = InsertionFormat(r);
  int from = std::min(r.d->anchor, r.d->caret), to = std::max(r.d->anchor, r.d->caret);
  r.d->doc.Replace(from, to, text, fmt);
  // Set directly and not through SetSelection, which would end the typing run after every
  // character.
  r.d->anchor = r.d->caret = from + static_cast<int>(text.size());
  r.d->insertSet = false;
  Changed(r);
}

// One step back (undo into redo) or forward; false when there is none.
bool Restore(const Rich& r, std::vector<Snapshot>* from, std::vector<Snapshot>* to) {
  if (from->empty()) return false;
  // The present state goes to the other stack first, so the opposite command can return to it.
  to->push_back({r.d->doc, r.d->anchor, r.d->caret});
  Snapshot s = std::move(from->back());
  from->pop_back();
  r.d->doc = std::move(s.doc);
  r.d->anchor = s.anchor;
  r.d->caret = s.caret;
  // The next typed character must record its own step and not join a run from before.
  r.d->typing = false;
  r.d->insertSet = false;
  Changed(r);
  return true;
}

// The reverse of Paragraphs: each mark becomes CR LF, so the result can be longer than the range.
std::string PlainText(const Document& doc, int from, int to) {
  std::string out;
  for (int i = from; i < to; ++i) {
    char c = doc.text[static_cast<size_t>(i)];
    if (c == '\r') out += "\r\n";
    else out.push_back(c);
  }
  return out;
}

void Copy(const Rich& r) {
  int from = std::min(r.d->anchor, r.d->caret), to = std::max(r.d->anchor, r.d->caret);
  // An empty selection leaves the clipboard's contents untouched.
  if (from == to || !OpenClipboard(r.hwnd)) return;
  EmptyClipboard();
  std::string t = PlainText(r.d->doc, from, to);
  // One byte more than the text, for the closing zero that CF_TEXT needs.
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, t.size() + 1)) {
    std::memcpy(GlobalLock(mem), t.c_str(), t.size() + 1);
    GlobalUnlock(mem);
    // Once the clipboard accepts the memory it owns it; it is freed here only if that fails.
    if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
  }
  CloseClipboard();
}

void Paste(const Rich& r) {
  if (r.readOnly() || !OpenClipboard(r.hwnd)) return;
  std::string t;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) t = p;
    GlobalUnlock(h);
  }
  // The text has been copied by now, and the clipboard is closed before the edit, so a parent
  // notified by it can open the clipboard itself.
  CloseClipboard();
  if (!t.empty()) ReplaceSelection(r, Paragraphs(t), false);
}

// ---- Formats --------------------------------------------------------------------------

void ApplyCharFormat(CharFmt* f, const CHARFORMAT2A& cf, bool extended) {
  const DWORD m = cf.dwMask;
  // Only effects named in the mask change. With bold and italic in the mask and bold alone in the
  // effects, bold goes on, italic goes off and underline stays as it was.
  const DWORD simple = m & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT);
  f->effects = (f->effects & ~simple) | (cf.dwEffects & simple);
  if (m & CFM_SUBSCRIPT) {
    f->effects &= ~static_cast<DWORD>(CFE_SUBSCRIPT | CFE_SUPERSCRIPT);
    f->effects |= cf.dwEffects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT);
    // The two positions exclude each other; when both are asked for, superscript wins.
    if ((f->effects & CFE_SUBSCRIPT) && (f->effects & CFE_SUPERSCRIPT)) f->effects &= ~static_cast<DWORD>(CFE_SUBSCRIPT);
  }
  // A height of zero or less is ignored, and very large ones are capped.
  if ((m & CFM_SIZE) && cf.yHeight > 0) f->height = std::min<LONG>(cf.yHeight, 32760);
  if (m & CFM_COLOR) {
    f->autoColor = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
    f->color = cf.crTextColor & 0xFFFFFF;
  }
  if (m & CFM_FACE) {
    // One byte longer than the name field and zeroed, so a name that fills all 32 bytes still
    // ends. An empty name keeps the present face.
    char face[33] = {};
    std::memcpy(face, cf.szFaceName, 32);
    if (face[0]) f->face = face;
  }
  // The background colour lies beyond the end of the shorter CHARFORMATA, so it may be read only
  // when the caller passed the long structure.
  if (extended && (m & CFM_BACKCOLOR)) {
    f->autoBack = (cf.dwEffects & CFE_AUTOBACKCOLOR) != 0;
    f->back = cf.crBackColor & 0xFFFFFF;
  }
}

// Fills in the values whatever the mask says; the mask tells the caller which of them hold for the
// whole range. The background colour is written only when the structure has room for it.
void FillCharFormat(const CharFmt& f, DWORD mask, CHARFORMAT2A* cf, bool extended) {
  cf->dwMask = mask;
  cf->dwEffects = f.effects;
  if (f.autoColor) cf->dwEffects |= CFE_AUTOCOLOR;
  if (extended && f.autoBack) cf->dwEffects |= CFE_AUTOBACKCOLOR;
  cf->yHeight = f.height;
  cf->yOffset = 0;
  cf->crTextColor = f.color;
  cf->bCharSet = ANSI_CHARSET;
  CopyBounded(cf->szFaceName, sizeof cf->szFaceName, f.face);
  if (extended) cf->crBackColor = f.back;
}

// The format of the selection: the mask names what all its characters share.
DWORD SelectionFormat(const Rich& r, CharFmt* out) {
  const RichData& d = *r.d;
  int from = std::min(d.anchor, d.caret), to = std::max(d.anchor, d.caret);
  DWORD all = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SUBSCRIPT | CFM_SIZE | CFM_COLOR |
              CFM_FACE | CFM_BACKCOLOR;
  // With nothing selected the answer is the format that typing would take, and every attribute
  // counts as uniform.
  if (from == to) {
    *out = InsertionFormat(r);
    return all;
  }
  *out = d.doc.chars[static_cast<size_t>(from)];
  // Starts with every attribute and strikes out those in which a character differs from the first.
  // For a bold "a" and a plain "b" of otherwise equal format, only the bold bit goes.
  DWORD mask = all;
  for (int i = from + 1; i < to; ++i) {
    const CharFmt& c = d.doc.chars[static_cast<size_t>(i)];
    // The format of a paragraph mark cannot be seen, so it does not make a selection mixed.
    if (d.doc.text[static_cast<size_t>(i)] == '\r') continue;
    for (DWORD bit : {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT})
      if ((c.effects & bit) != (out->effects & bit)) mask &= ~bit;
    if ((c.effects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) != (out->effects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)))
      mask &= ~static_cast<DWORD>(CFM_SUBSCRIPT);
    if (c.height != out->height) mask &= ~static_cast<DWORD>(CFM_SIZE);
    if (c.color != out->color || c.autoColor != out->autoColor) mask &= ~static_cast<DWORD>(CFM_COLOR);
    if (c.face != out->face) mask &= ~static_cast<DWORD>(CFM_FACE);
    if (c.back != out->back || c.autoBack != out->autoBack) mask &= ~static_cast<DWORD>(CFM_BACKCOLOR);
  }
  return mask;
}

// Returns 1 when the format was taken and 0 for a missing structure or an unknown size. The size
// also tells which of the two structures the caller passed.
LRESULT SetCharFormat(const Rich& r, WPARAM which, const CHARFORMAT2A* cf) {
  if (!cf || (cf->cbSize != sizeof(CHARFORMATA) && cf->cbSize != sizeof(CHARFORMAT2A))) return 0;
  const bool extended = cf->cbSize == sizeof(CHARFORMAT2A);
  RichData& d = *r.d;
  if (which & SCF_ALL) {
    PushUndo(r);
    for (CharFmt& f : d.doc.chars) ApplyCharFormat(&f, *cf, extended);
    // The default changes too, so that text set later looks like the rest.
    ApplyCharFormat(&d.defaultFmt, *cf, extended);
  } else if (which & SCF_SELECTION) {
    int from = std::min(d.anchor, d.caret), to = std::max(d.anchor, d.caret);
    // There is no character to change: the format waits in insertFmt for the next insertion. The
    // document stays the same, so there is no undo step and no layout.
    if (from == to) {
      CharFmt f = InsertionFormat(r);
      ApplyCharFormat(&f, *cf, extended);
      d.insertFmt = f;
      d.insertSet = true;
      return 1;
    }
    PushUndo(r);
    for (int i = from; i < to; ++i) ApplyCharFormat(&d.doc.chars[static_cast<size_t>(i)], *cf, extended);
  } else {
    // Without either flag only the default changes; existing characters keep their own format. An
    // empty document takes it over at once, for its line height and caret.
    ApplyCharFormat(&d.defaultFmt, *cf, extended);
    if (d.doc.text.empty()) d.insertFmt = d.defaultFmt;
  }
  d.typing = false;
  // Otherwise fonts that no format uses any more would stay until the control goes. Layout makes
  // the needed ones again.
  d.ClearFonts();
  Changed(r);
  return 1;
}

// The paragraphs the selection touches.
void SelectedParagraphs(const Rich& r, int* first, int* last) {
  *first = r.d->doc.ParagraphOf(std::min(r.d->anchor, r.d->caret));
  *last = r.d->doc.ParagraphOf(std::max(r.d->anchor, r.d->caret));
}

// ---- Streams --------------------------------------------------------------------------

LRESULT StreamOut(const Rich& r, WPARAM format, EDITSTREAM* es) {
  if (!es || !es->pfnCallback) return 0;
  const RichData& d = *r.d;
  std::string data;
  int from = 0, to = d.doc.Size();
  if (format & SFF_SELECTION) {
    from = std::min(d.anchor, d.caret);
    to = std::max(d.anchor, d.caret);
  }
  // The low byte names the format; SFF_SELECTION is a flag above it.
  if ((format & 0xFF) == SF_RTF) {
    Document part;
    if (from == 0 && to == d.doc.Size()) {
      part = d.doc;
    } else {
      part.text = d.doc.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
      part.chars.assign(d.doc.chars.begin() + from, d.doc.chars.begin() + to);
      int p0 = d.doc.ParagraphOf(from), p1 = d.doc.ParagraphOf(to);
      // A document needs one alignment for each paragraph, including those taken only in part.
      // From "ab", mark, "cd" the range [1, 4) touches paragraphs 0 and 1 and so needs two
      // entries.
      part.aligns.assign(d.doc.aligns.begin() + p0, d.doc.aligns.begin() + p1 + 1);
    }
    data = rich::WriteRtf(part);
  } else if ((format & 0xFF) == SF_TEXT) {
    data = PlainText(d.doc, from, to);
  } else {
    return 0;
  }
  es->dwError = 0;
  size_t sent = 0;
  while (sent < data.size()) {
    LONG chunk = static_cast<LONG>(std::min<size_t>(data.size() - sent, 4096));
    LONG done = 0;
    // The callback gets a copy of the piece, so it cannot alter what is still to be sent.
    std::string piece = data.substr(sent, static_cast<size_t>(chunk));
    DWORD error = es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(piece.data()), chunk, &done);
    if (error) {
      es->dwError = error;
      break;
    }
    // A callback that takes nothing ends the transfer; without this test the loop would not end.
    // If it takes only a part, the next piece starts right after that part.
    if (done <= 0) break;
    sent += static_cast<size_t>(done);
  }
  return static_cast<LRESULT>(sent);
}

// Reads the whole stream before touching the document. If the callback reports an error, the error
// is stored, but the data received up to then is still used. Returns the bytes read, not the
// characters inserted.
LRESULT StreamIn(const Rich& r, WPARAM format, EDITSTREAM* es) {
  if (!es || !es->pfnCallback) return 0;
  std::string data;
  es->dwError = 0;
  for (;;) {
    BYTE buffer[4096];
    LONG done = 0;
    DWORD error = es->pfnCallback(es->dwCookie, buffer, sizeof buffer, &done);
    if (error) {
      es->dwError = error;
      break;
    }
    if (done <= 0) break;
    // Limits the count to the buffer, in case the callback reports more than it was offered.
    data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::min<LONG>(done, sizeof buffer)));
  }
  RichData& d = *r.d;
  const bool selection = (format & SFF_SELECTION) != 0;
  Document in;
  if ((format & 0xFF) == SF_RTF) {
    if (!rich::ReadRtf(data, d.defaultFmt, &in)) {
      // Not RTF: the rich edit control takes it as plain text.
      in = Document();
      in.Replace(0, 0, Paragraphs(data), d.defaultFmt);
    }
  } else if ((format & 0xFF) == SF_TEXT) {
    in.Replace(0, 0, Paragraphs(data), selection ? InsertionFormat(r) : d.defaultFmt);
  } else {
    return 0;
  }
  // Comes after the format check, so an unknown format leaves no empty undo step.
  PushUndo(r);
  if (selection) {
    int from = std::min(d.anchor, d.caret), to = std::max(d.anchor, d.caret);
    int paragraph = d.doc.ParagraphOf(from);
    // The text goes in with a placeholder format, which the copy below overwrites character by
    // character. That relies on the incoming document having one format for each character.
    d.doc.Replace(from, to, in.text, d.defaultFmt);
    std::copy(in.chars.begin(), in.chars.end(), d.doc.chars.begin() + from);
    // Starts at 1 because the first incoming paragraph joins the one at the insertion point and
    // keeps its alignment. With paragraph = 2 and three alignments, entries 3 and 4 are set. It
    // relies on Replace having made an entry for each inserted mark.
    for (size_t p = 1; p < in.aligns.size(); ++p) d.doc.aligns[static_cast<size_t>(paragraph) + p] = in.aligns[p];
    d.anchor = d.caret = from + in.Size();
  } else {
    d.doc = std::move(in);
    d.anchor = d.caret = 0;
    d.scrollY = 0;
  }
  d.typing = false;
  d.insertSet = false;
  d.ClearFonts();
  Changed(r);
  return static_cast<LRESULT>(data.size());
}

// ---- Painting -------------------------------------------------------------------------

void Paint(const Rich& r, HDC dc) {
  RichData& d = *r.d;
  RECT rc;
  GetClientRect(r.hwnd, &rc);
  HBRUSH back = CreateSolidBrush(d.background);
  FillRect(dc, &rc, back);
  DeleteObject(back);
  int from = std::min(d.anchor, d.caret), to = std::max(d.anchor, d.caret);
  SetBkMode(dc, OPAQUE);
  for (const LineBox& l : d.lines) {
    int top = l.top - d.scrollY;
    // Lines wholly above or below the window are skipped.
    if (top > rc.bottom || top + l.height < 0) continue;
    for (int i = l.start; i < l.end;) {
      const CharFmt& f = d.doc.chars[static_cast<size_t>(i)];
      // The selection is shown only while the control has the focus.
      bool selected = d.focused && i >= from && i < to;
      int j = i;
      // Collects a run that can be drawn in one call: same format, same selection state, no tab.
      // With "cd" selected in "abcdef" the runs are "ab", "cd" and "ef".
      while (j < l.end && d.doc.chars[static_cast<size_t>(j)] == f && (d.focused && j >= from && j < to) == selected &&
             d.doc.text[static_cast<size_t>(j)] != '\t')
        ++j;
      if (j == i) j = i + 1;  // a tab on its own
      POINT p = PosOf(r, i, nullptr);
      POINT q = PosOf(r, j, nullptr);
      HGDIOBJ oldFont = SelectObject(dc, FontFor(r, f));
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      int baseline = top + l.ascent;
      // Text is placed by its top edge, so a smaller font starts lower to meet the common
      // baseline: with a line ascent of 20 and a font ascent of 12, it starts 8 pixels down.
      int y = baseline - tm.tmAscent;
      // The shifts are taken from the line's ascent: at 16, superscript goes up by 5 and subscript
      // down by 4.
      if (f.effects & CFE_SUPERSCRIPT) y -= l.ascent / 3;
      if (f.effects & CFE_SUBSCRIPT) y += l.ascent / 4;
      COLORREF text = f.autoColor ? GetSysColor(COLOR_WINDOWTEXT) : f.color;
      COLORREF fill = f.autoBack ? d.background : f.back;
      if (selected) {
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
        fill = GetSysColor(COLOR_HIGHLIGHT);
      }
      RECT cell{p.x, top, q.x, top + l.height};
      HBRUSH b = CreateSolidBrush(fill);
      FillRect(dc, &cell, b);
      DeleteObject(b);
      SetTextColor(dc, text);
      SetBkColor(dc, fill);
      SetBkMode(dc, TRANSPARENT);
      if (d.doc.text[static_cast<size_t>(i)] != '\t')
        TextOut(dc, p.x, y, d.doc.text.c_str() + i, j - i);
      // Put back before the next run, so that no cached font stays selected when painting ends.
      SelectObject(dc, oldFont);
      i = j;
    }
  }
}

// ---- Keys -----------------------------------------------------------------------------

bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r'; }

void KeyDown(const Rich& r, WPARAM vk) {
  RichData& d = *r.d;
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const int n = d.doc.Size();
  int caret = d.caret;
  // With Shift the anchor stays and the selection grows or shrinks; without it both ends go to the
  // new place.
  auto moveTo = [&](int to) { SetSelection(r, shift ? d.anchor : to, to); };
  switch (vk) {
    case VK_LEFT:
      // A plain arrow key first collapses the selection to the edge on its side, without a further
      // step.
      if (!shift && d.anchor != d.caret) return SetSelection(r, std::min(d.anchor, d.caret), std::min(d.anchor, d.caret));
      // Passes blanks and then a word, so it lands on a word's start: from the end of "one two" it
      // goes to 4. Ctrl+Right passes the word first and then the blanks, and so stops at the next
      // word's start.
      if (ctrl) {
        while (caret > 0 && !IsWordChar(d.doc.text[static_cast<size_t>(caret - 1)])) --caret;
        while (caret > 0 && IsWordChar(d.doc.text[static_cast<size_t>(caret - 1)])) --caret;
        return moveTo(caret);
      }
      return moveTo(std::max(0, caret - 1));
    case VK_RIGHT:
      if (!shift && d.anchor != d.caret) return SetSelection(r, std::max(d.anchor, d.caret), std::max(d.anchor, d.caret));
      if (ctrl) {
        while (caret < n && IsWordChar(d.doc.text[static_cast<size_t>(caret)])) ++caret;
        while (caret < n && !IsWordChar(d.doc.text[static_cast<size_t>(caret)])) ++caret;
        return moveTo(caret);
      }
      return moveTo(std::min(n, caret + 1));
    case VK_UP:
    case VK_DOWN: {
      int li = LineOf(r, caret);
      int target = li + (vk == VK_UP ? -1 : 1);
      if (target < 0) return moveTo(0);
      if (target >= static_cast<int>(d.lines.size())) return moveTo(n);
      POINT p = PosOf(r, caret, nullptr);
      const LineBox& l = d.lines[static_cast<size_t>(target)];
      // Aims at the middle of the target line's height, at the caret's present x. CharAt adds the
      // scroll position again, so it is taken off here.
      return moveTo(CharAt(r, POINT{p.x, l.top - d.scrollY + l.height / 2}));
    }
    case VK_HOME:
      if (ctrl) return moveTo(0);
      return moveTo(d.lines.empty() ? 0 : d.lines[static_cast<size_t>(LineOf(r, caret))].start);
    case VK_END:
      if (ctrl) return moveTo(n);
      if (d.lines.empty()) return moveTo(n);
      {
        // The end index of a wrapped line belongs to the line below, so End would jump down. For
        // "one two " at [0, 8) it goes to 7. A blank right before a paragraph mark is a real line
        // end, and the caret goes behind it.
        const LineBox& l = d.lines[static_cast<size_t>(LineOf(r, caret))];
        int end = l.end;
        if (end > l.start && end < n && d.doc.text[static_cast<size_t>(end - 1)] == ' ' &&
            d.doc.text[static_cast<size_t>(end)] != '\r')
          --end;  // before the blank a wrapped line ends with
        return moveTo(end);
      }
    case VK_DELETE:
      if (r.readOnly()) return;
      // Shift+Delete cuts. It returns even with nothing selected, so it does not delete the next
      // character.
      if (shift) {
        Copy(r);
        if (d.anchor != d.caret) ReplaceSelection(r, "", false);
        return;
      }
      if (d.anchor == d.caret) {
        if (caret >= n) return;
        // Selects the next character so that one path does the deleting. The undo step records
        // this selection, so undo brings the character back selected.
        d.anchor = caret + 1;
      }
      return ReplaceSelection(r, "", false);
    case VK_BACK:
      if (r.readOnly()) return;
      if (d.anchor == d.caret) {
        if (caret == 0) return;
        d.anchor = caret - 1;
      }
      return ReplaceSelection(r, "", false);
    case VK_INSERT:
      if (ctrl) Copy(r);
      else if (shift) Paste(r);
      return;
    default: break;
  }
  // The keys handled above have returned, so only Ctrl with a letter is left.
  if (!ctrl) return;
  switch (vk) {
    case 'A': return SetSelection(r, 0, n);
    case 'C': return Copy(r);
    case 'X':
      if (r.readOnly()) return;
      Copy(r);
      if (d.anchor != d.caret) ReplaceSelection(r, "", false);
      return;
    case 'V': return Paste(r);
    case 'Z':
      Restore(r, &d.undo, &d.redo);
      return;
    case 'Y':
      // Redo is the same operation with the two stacks exchanged.
      Restore(r, &d.redo, &d.undo);
      return;
    default: return;
  }
}

void Char(const Rich& r, WPARAM ch) {
  if (r.readOnly()) return;
  char c = static_cast<char>(ch);
  if (c == '\r' || c == '\n') {
    // A single-line control takes no paragraph marks from the keyboard.
    if (!(r.style & ES_MULTILINE)) return;
    r.d->typing = false;
    return ReplaceSelection(r, "\r", false);
  }
  // Backspace and Ctrl+C also arrive here, as characters 8 and 3, and would end up in the text.
  // The unsigned cast keeps characters above 0x7F, which a signed char would make negative.
  if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return;  // control keys come as WM_KEYDOWN
  ReplaceSelection(r, std::string(1, c), true);
}

// ---- The window procedure -------------------------------------------------------------

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a window record there is no control data to work with, so this test comes before Get.
  if (!FindWindowRecord(hwnd)) return 0;
  Rich r = Get(hwnd);
  RichData& d = *r.d;
  // Comes before the switch so that a parent can keep keys and mouse messages from the control.
  if (FilteredByParent(r, msg, wParam, lParam)) return 0;
  switch (msg) {
    case WM_CREATE: {
      d.background = GetSysColor(COLOR_WINDOW);
      d.insertFmt = d.defaultFmt;
      // Lays out the empty document at once, so that later caret and mouse messages find the lines
      // filled in.
      Layout(r);
      return 0;
    }
    case WM_SIZE:
      Layout(r);
      InvalidateRect(hwnd, nullptr, FALSE);
      PlaceCaret(r);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // A multi-line control also wants Enter and Tab, which a dialog would otherwise use itself.
      if (r.style & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS: {
      d.focused = true;
      // The height used when there is no line yet to take it from. The caret must be created
      // before it can be placed and shown.
      int h = 13;
      if (!d.lines.empty()) PosOf(r, d.caret, &h);
      CreateCaret(hwnd, nullptr, 1, h);
      PlaceCaret(r);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_KILLFOCUS:
      d.focused = false;
      DestroyCaret();
      // ES_SAVESEL keeps the selection; it is only not shown.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      KeyDown(r, wParam);
      return 0;
    case WM_CHAR:
      Char(r, wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int at = CharAt(r, p);
      SetSelection(r, (wParam & MK_SHIFT) ? d.anchor : at, at);
      // With the capture, a drag goes on when the pointer leaves the window, and the button's
      // release still arrives.
      SetCapture(hwnd);
      d.captured = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d.captured) {
        // Outside the window the coordinates can be negative, so the halves are read as signed:
        // 0xFFFB is -5, not 65531.
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        SetSelection(r, d.anchor, CharAt(r, p));
      }
      return 0;
    case WM_LBUTTONUP:
      if (d.captured) {
        // Cleared first, because ReleaseCapture itself brings a WM_CAPTURECHANGED.
        d.captured = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window may have taken the capture; the drag ends here without a button release.
      d.captured = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The second click of a pair takes the focus too (the first may have
      // lost it to what it started).
      if (GetFocus() != hwnd) SetFocus(hwnd);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int at = CharAt(r, p), s = at, t = at;
      while (s > 0 && IsWordChar(d.doc.text[static_cast<size_t>(s - 1)])) --s;
      while (t < d.doc.Size() && IsWordChar(d.doc.text[static_cast<size_t>(t)])) ++t;
      // Between two blanks neither loop moves, so the result is an empty selection at that place.
      SetSelection(r, s, t);
      return 0;
    }
    case WM_VSCROLL: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      // A page leaves 16 pixels of the old view visible: a window 200 high moves by 184.
      int line = 16, page = std::max<int>(16, rc.bottom - 16);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(r, d.scrollY - line); break;
        case SB_LINEDOWN: ScrollTo(r, d.scrollY + line); break;
        case SB_PAGEUP: ScrollTo(r, d.scrollY - page); break;
        case SB_PAGEDOWN: ScrollTo(r, d.scrollY + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(r, static_cast<int>(HIWORD(wParam))); break;
        default: break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch of the wheel moves 48 pixels. Turning it forward gives a positive value and
      // scrolls up.
      ScrollTo(r, d.scrollY - static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA * 48);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself; erasing it before that would only flicker.
      return 1;
    case WM_PAINT:
      return PaintWindow(hwnd, [&](HDC dc) { Paint(r, dc); });
    case WM_PRINTCLIENT:
      Paint(r, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETTEXT: {
      const char* t = reinterpret_cast<const char*>(lParam);
      d.doc = Document();
      d.doc.Replace(0, 0, Paragraphs(t ? t : ""), d.defaultFmt);
      d.anchor = d.caret = 0;
      d.scrollY = 0;
      // Both stacks are emptied, so undo cannot return to the text before; StreamIn, in contrast,
      // records a step.
      d.undo.clear();
      d.redo.clear();
      Changed(r);
      return TRUE;
    }
    case WM_GETTEXTLENGTH:
      // Counts each paragraph mark as two characters, to agree with what WM_GETTEXT delivers.
      return static_cast<LRESULT>(PlainText(d.doc, 0, d.doc.Size()).size());
    case WM_GETTEXT: {
      if (!lParam || !wParam) return 0;
      std::string t = PlainText(d.doc, 0, d.doc.Size());
      CopyBounded(reinterpret_cast<char*>(lParam), wParam, t);
      // The size includes the closing zero, the result does not: 10 characters into a buffer of 5
      // return 4.
      return static_cast<LRESULT>(std::min<size_t>(t.size(), wParam - 1));
    }
    case WM_CUT:
      if (!r.readOnly()) {
        Copy(r);
        if (d.anchor != d.caret) ReplaceSelection(r, "", false);
      }
      return 0;
    case WM_COPY:
      Copy(r);
      return 0;
    case WM_PASTE:
      Paste(r);
      return 0;
    case WM_CLEAR:
      if (!r.readOnly() && d.anchor != d.caret) ReplaceSelection(r, "", false);
      return 0;
    case EM_REPLACESEL: {
      const char* t = reinterpret_cast<const char*>(lParam);
      // There is no read-only test here: that style holds back the user's typing, cutting and
      // pasting, not a program's own replacement.
      ReplaceSelection(r, Paragraphs(t ? t : ""), false);
      return 0;
    }
    case WM_UNDO:
    case EM_UNDO:
      return Restore(r, &d.undo, &d.redo) ? TRUE : FALSE;
    case EM_CANUNDO:
      return d.undo.empty() ? FALSE : TRUE;
    case EM_REDO:
      return Restore(r, &d.redo, &d.undo) ? TRUE : FALSE;
    case EM_CANREDO:
      return d.redo.empty() ? FALSE : TRUE;
    case EM_EMPTYUNDOBUFFER:
      d.undo.clear();
      d.redo.clear();
      return 0;
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(std::min(d.anchor, d.caret)), b = static_cast<DWORD>(std::max(d.anchor, d.caret));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // The packed result has 16 bits for each end. Capping makes 70000 read as 65535, where
      // cutting off the high bits would give 4464; the pointers above receive the full values.
      return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
      int a = static_cast<int>(wParam), b = static_cast<int>(lParam);
      // A start of -1 drops the selection and keeps the caret. An end of -1 means the end of the
      // text, so 0 and -1 select everything.
      if (a == -1) {
        SetSelection(r, d.caret, d.caret);
        return 0;
      }
      if (b == -1) b = d.doc.Size();
      SetSelection(r, a, b);
      return 0;
    }
    case EM_EXGETSEL: {
      if (auto* cr = reinterpret_cast<CHARRANGE*>(lParam)) {
        cr->cpMin = std::min(d.anchor, d.caret);
        cr->cpMax = std::max(d.anchor, d.caret);
      }
      return 0;
    }
    case EM_EXSETSEL: {
      auto* cr = reinterpret_cast<const CHARRANGE*>(lParam);
      if (!cr) return 0;
      int a = cr->cpMin, b = cr->cpMax;
      if (a < 0) a = d.caret, b = d.caret;
      else if (b < 0) b = d.doc.Size();
      SetSelection(r, a, b);
      // Returns the end of the selection after clamping, which may be less than what was asked
      // for.
      return std::max(d.anchor, d.caret);
    }
    case EM_SETEVENTMASK: {
      DWORD old = d.eventMask;
      d.eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
      return static_cast<LRESULT>(d.eventMask);
    case EM_SETBKGNDCOLOR: {
      COLORREF old = d.background;
      // A nonzero wParam asks for the system's window colour, and lParam is then ignored.
      d.background = wParam ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case EM_SETCHARFORMAT:
      return SetCharFormat(r, wParam, reinterpret_cast<const CHARFORMAT2A*>(lParam));
    case EM_GETCHARFORMAT: {
      auto* cf = reinterpret_cast<CHARFORMAT2A*>(lParam);
      if (!cf || (cf->cbSize != sizeof(CHARFORMATA) && cf->cbSize != sizeof(CHARFORMAT2A))) return 0;
      const bool extended = cf->cbSize == sizeof(CHARFORMAT2A);
      CharFmt f = d.defaultFmt;
      DWORD mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SUBSCRIPT | CFM_SIZE | CFM_COLOR |
                   CFM_FACE | CFM_BACKCOLOR;
      if (wParam & SCF_SELECTION) mask = SelectionFormat(r, &f);
      // The short structure has no background colour, so the mask must not claim one.
      if (!extended) mask &= ~static_cast<DWORD>(CFM_BACKCOLOR);
      FillCharFormat(f, mask, cf, extended);
      return static_cast<LRESULT>(mask);
    }
    case EM_SETPARAFORMAT: {
      auto* pf = reinterpret_cast<const PARAFORMAT*>(lParam);
      // Longer structures are accepted, as they begin with the same fields.
      if (!pf || pf->cbSize < sizeof(PARAFORMAT)) return 0;
      if (pf->dwMask & PFM_ALIGNMENT) {
        WORD a = pf->wAlignment;
        // An alignment that Layout does not know is stored as left.
        if (a != PFA_LEFT && a != PFA_RIGHT && a != PFA_CENTER) a = PFA_LEFT;
        int first, last;
        SelectedParagraphs(r, &first, &last);
        PushUndo(r);
        for (int p = first; p <= last; ++p) d.doc.aligns[static_cast<size_t>(p)] = a;
        d.typing = false;
        Changed(r);
      }
      return 1;
    }
    case EM_GETPARAFORMAT: {
      auto* pf = reinterpret_cast<PARAFORMAT*>(lParam);
      if (!pf || pf->cbSize < sizeof(PARAFORMAT)) return 0;
      int first, last;
      SelectedParagraphs(r, &first, &last);
      WORD a = d.doc.aligns[static_cast<size_t>(first)];
      DWORD mask = PFM_ALIGNMENT;
      for (int p = first + 1; p <= last; ++p)
        if (d.doc.aligns[static_cast<size_t>(p)] != a) mask = 0;
      pf->dwMask = mask;
      pf->wAlignment = a;
      return static_cast<LRESULT>(mask);
    }
    case EM_STREAMOUT:
      return StreamOut(r, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMIN:
      return StreamIn(r, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case WM_SETFONT: {
      LOGFONT lf{};
      if (wParam && GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof lf, &lf)) {
        d.defaultFmt.face = lf.lfFaceName;
        // Turns pixels into twips, the reverse of FontFor: 16 pixels give 240, or 12 points. A
        // height of 0 keeps the present size, and characters already in the document keep their
        // format.
        if (lf.lfHeight) d.defaultFmt.height = std::abs(lf.lfHeight) * 1440 / 96;
        if (d.doc.text.empty()) d.insertFmt = d.defaultFmt;
        Layout(r);
        if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Runs during static initialisation. The module name is registered only if the class was, since &&
// stops at the first failure. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
const bool gRichEditClass =
    RegisterBuiltinClass({RICHEDIT_CLASSA, RichEditProc, CS_DBLCLKS, 0, IDC_IBEAM, nullptr}) &&
    host::RegisterHostModule("riched20");

}  // namespace
}  // namespace host::user
