/*
 * Measures the text of labels, buttons and read-only edit fields against their client area, and
 * widens those in a dialog that are too narrow. Measure does the work for both uses: it yields the
 * needed and the available size together with the direction of growth, and Cut compares the sizes.
 * The two query functions stop there, while FitControlsToTexts goes on to look for free room among
 * the sibling controls. It moves controls one after another and reads their rectangles afresh each
 * time, so a control widened earlier leaves less room for a later one.
 */
#include "host/user/TextFit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/user/Controls.h"
#include "host/user/Draw.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"

namespace host::user {
namespace {

// The edge that moves when a control is widened. It lies opposite the text's alignment, so aligned
// text keeps its place.
enum class Grow { Right, Left, Both };

std::string ClassOf(HWND hwnd) {
  char name[64] = "";
  GetClassName(hwnd, name, sizeof name);
  return name;
}

std::string TextOf(HWND hwnd) {
  const int n = GetWindowTextLength(hwnd);
  // One character more than the length makes room for the terminator GetWindowText writes; the
  // resize below takes it off again. A length of zero gives an empty string.
  std::string text(static_cast<size_t>(std::max(0, n)) + 1, '\0');
  GetWindowText(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(std::max(0, n)));
  return text;
}

// The widest line of a text split at its line ends, as one line each.
int WidestLine(HDC dc, HFONT font, const std::string& text) {
  int widest = 0;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Splitting at the line feed leaves the carriage return of a CR LF pair on the line, where it
    // would be measured as a character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    widest = std::max<int>(widest, LabelSize(dc, font, line).cx);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return widest;
}

// How the control grows when it is widened; false when its text is not
// measured.
bool Measure(HWND control, TextRoom* room, Grow* grow) {
  const std::string cls = ClassOf(control);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(control, GWL_STYLE));
  const std::string text = TextOf(control);
  if (text.empty()) return false;
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  if (!dc) return false;
  HFONT font = ControlFont(control);
  HGDIOBJ old = SelectObject(dc, font);
  // From here on failure is recorded in this flag instead of returned, so that the font is
  // restored and the DC released on every path. The returns above come before there is a DC to
  // release.
  bool measured = true;
  TextRoom r;
  r.width = client.right;
  r.height = client.bottom;
  Grow g = Grow::Right;
  if (host::EqualNoCase(cls, "Static")) {
    const DWORD type = style & SS_TYPEMASK;
    if ((type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP) ||
        (style & (SS_ENDELLIPSIS | SS_PATHELLIPSIS))) {
      measured = false;
    } else {
      const bool wraps = (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) && !(style & SS_CENTERIMAGE);
      UINT format = DT_CALCRECT | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE);
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      RECT line{0, 0, 30000, 0};
      // Measures without wrapping. For a label that wraps neither flag is set, so explicit line
      // breaks still count and the result is the widest of those lines.
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &line, format & ~static_cast<UINT>(DT_WORDBREAK));
      r.neededWidth = line.right;
      if (wraps) {
        // Wrapped into the control's width: whole when no word is wider
        // and the lines stay within its height (a one-line label may stand
        // taller than itself).
        RECT box{0, 0, std::max<LONG>(1, client.right), 0};
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        r.neededHeight = box.bottom;
        // Example with a client area of 100 by 13 and a font 16 high: one line needs 16 and the
        // height counts as 16, so it fits. A text 180 wide wraps into two lines, needs 32 and is
        // cut; its needed width stays 180, so the caller sees 80 pixels missing. Were the control
        // 32 high, the needed width would drop to 100 and nothing would be missing.
        r.height = std::max<int>(client.bottom, tm.tmHeight);
        // Wrapped into its lines it needs no more width; a label that has
        // too few lines for that needs its text's width on one line.
        if (box.right <= client.right && box.bottom <= r.height) r.neededWidth = std::min<int>(r.neededWidth, client.right);
      }
      g = type == SS_RIGHT ? Grow::Left : type == SS_CENTER ? Grow::Both : Grow::Right;
    }
  } else if (host::EqualNoCase(cls, "Button")) {
    const DWORD type = style & BS_TYPEMASK;
    const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                       type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    // A check box or radio button with BS_PUSHLIKE looks like a push button, so it is measured as
    // one; that is why this case is tested before the plain check.
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (check && (style & BS_PUSHLIKE));
    if (push) {
      // The 3-D frame on both sides, and the default button's outline.
      r.neededWidth = ((style & BS_MULTILINE) ? WidestLine(dc, font, text) : LabelSize(dc, font, text).cx) + 4 +
                      (type == BS_DEFPUSHBUTTON ? 2 : 0);
      g = Grow::Both;
    } else if (check) {
      // Check mark, gap, text and one spare pixel: with a mark of 13 and a text of 60 this is 13 +
      // 4 + 60 + 1 = 78.
      r.neededWidth = GetSystemMetrics(SM_CXMENUCHECK) + 4 + LabelSize(dc, font, text).cx + 1;
      g = (style & BS_LEFTTEXT) ? Grow::Left : Grow::Right;
    } else if (type == BS_GROUPBOX) {
      r.neededWidth = 8 + 2 + LabelSize(dc, font, text).cx + 2 + 8;
    } else {
      measured = false;
    }
  } else if (host::EqualNoCase(cls, "Edit")) {
    // A read-only line shows a value the user cannot scroll to.
    if (!(style & ES_READONLY) || (style & ES_MULTILINE) || (style & ES_PASSWORD)) {
      measured = false;
    } else {
      // EM_GETMARGINS packs the left margin into the low word and the right one into the high
      // word; both take room from the text.
      const DWORD margins = static_cast<DWORD>(SendMessage(control, EM_GETMARGINS, 0, 0));
      r.neededWidth = LabelSize(dc, font, text).cx + LOWORD(margins) + HIWORD(margins) + 1;
      r.width = client.right;
      g = (style & ES_RIGHT) ? Grow::Left : (style & ES_CENTER) ? Grow::Both : Grow::Right;
    }
  } else {
    measured = false;
  }
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  if (!measured) return false;
  // Both outputs are optional and are written only on success, so a caller must not read them
  // after false.
  if (room) *room = r;
  if (grow) *grow = g;
  return true;
}

// An exact fit is not cut. Controls that do not wrap leave neededHeight at 0, so for them the
// width alone decides.
bool Cut(const TextRoom& r) { return r.neededWidth > r.width || r.neededHeight > r.height; }

RECT RectIn(HWND parent, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // Maps both corners from screen to the parent's client coordinates, the system in which
  // SetWindowPos places a child.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool IsGroupBox(HWND hwnd) {
  return host::EqualNoCase(ClassOf(hwnd), "Button") &&
         (static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK) == BS_GROUPBOX;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

}  // namespace

bool ControlTextRoom(HWND control, TextRoom* room) {
  if (!IsWindow(control)) return false;
  return Measure(control, room, nullptr);
}

bool ControlTextCut(HWND control) {
  TextRoom r;
  // A control whose text is not measured counts as not cut.
  return ControlTextRoom(control, &r) && Cut(r);
}

void FitControlsToTexts(HWND dialog) {
  if (!IsWindow(dialog)) return;
  std::vector<HWND> controls;
  // The children are collected before anything moves, so the loops below work on a fixed list.
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) controls.push_back(c);
  RECT area{};
  GetClientRect(dialog, &area);
  constexpr LONG kGap = 2;
  for (HWND c : controls) {
    TextRoom room;
    Grow grow;
    if (!(GetWindowLongPtr(c, GWL_STYLE) & WS_VISIBLE) || !Measure(c, &room, &grow) || !Cut(room)) continue;
    const LONG missing = room.neededWidth - room.width;
    // A wrapping label can be cut in height alone, for instance by its own line breaks; more width
    // would not help, so it is left as it is.
    if (missing <= 0) continue;
    const RECT r = RectIn(dialog, c);
    // The free room on either side: the dialog's edges, the group box the
    // control lies in, the nearest other control in its row.
    LONG rightLimit = area.right - kGap, leftLimit = area.left + kGap;
    for (HWND s : controls) {
      if (s == c || !(GetWindowLongPtr(s, GWL_STYLE) & WS_VISIBLE)) continue;
      const RECT sr = RectIn(dialog, s);
      // A group box around the control bounds it from within, four pixels inside its frame. Any
      // other group box falls through and counts as an ordinary neighbour.
      if (IsGroupBox(s) && Inside(r, sr)) {
        rightLimit = std::min<LONG>(rightLimit, sr.right - 4);
        leftLimit = std::max<LONG>(leftLimit, sr.left + 4);
        continue;
      }
      // Controls share a row when their vertical extents overlap; merely touching does not count.
      if (sr.top >= r.bottom || sr.bottom <= r.top) continue;
      if (sr.left >= r.left + 1) rightLimit = std::min<LONG>(rightLimit, sr.left - kGap);
      if (sr.right <= r.right - 1) leftLimit = std::max<LONG>(leftLimit, sr.right + kGap);
    }
    RECT n = r;
    if (grow == Grow::Right) {
      // The outer max keeps the control from shrinking when the limit already lies inside it. With
      // the right edge at 100, 20 missing and a neighbour at 112, the limit is 110 and the control
      // gets 10 of the 20.
      n.right = std::max(r.right, std::min<LONG>(r.right + missing, rightLimit));
    } else if (grow == Grow::Left) {
      n.left = std::min(r.left, std::max<LONG>(r.left - missing, leftLimit));
    } else {
      // The right side takes the larger half, the left takes what is still missing, and the right
      // then takes what the left could not. With edges 50 and 100, 11 missing, a left limit of 48
      // and ample room on the right: right goes to 106, left stops at 48 instead of 45, and right
      // ends at 109.
      const LONG half = (missing + 1) / 2;
      n.right = std::max(r.right, std::min<LONG>(r.right + half, rightLimit));
      n.left = std::min(r.left, std::max<LONG>(r.left - (missing - (n.right - r.right)), leftLimit));
      n.right = std::max(n.right, std::min<LONG>(r.right + (missing - (r.left - n.left)), rightLimit));
    }
    if (n.left != r.left || n.right != r.right)
      SetWindowPos(c, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace host::user
