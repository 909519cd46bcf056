// The toolbar's customize dialog: the buttons the parent offers on the left,
// the bar's buttons on the right; Add, Remove and the moves change the bar
// at once, each change asked for and told to the parent.
#include "host/user/ToolbarCustomize.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/CommonControls.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/DialogManager.h"
#include "host/user/Window.h"

namespace host::user {
namespace {

// One button the parent can put on the bar, kept with the name it gave. Bar buttons are matched to
// these by idCommand, so a name is found here rather than read from the toolbar.
struct Offered {
  TBBUTTON button{};
  std::string text;
};

// Everything the dialog works with. RunToolbarCustomize fills it before the dialog exists and
// CustomizeProc keeps a pointer to it in DWLP_USER. The toolbar itself stays the one true copy of
// the current buttons: each edit changes the bar first, then Refill rebuilds both lists and
// availableRows from it.
struct Session {
  HWND toolbar = nullptr;
  HWND notify = nullptr;
  std::vector<Offered> offered;       // what the parent offers, in its order
  std::vector<TBBUTTON> initial;      // the bar when the dialog opened
  // Example: offered is {A, separator, B, C} and the bar holds B. The list shows Separator, A, C
  // and availableRows is {0, 3}, so row 2 means availableRows[1] = 3, which is C.
  std::vector<size_t> availableRows;  // list row 1.. -> offered entry (row 0 the separator)
};

// The session of the dialog being made: its lists measure their rows before
// the dialog has its session.
const Session* gOpening = nullptr;

// Returns the parent's answer, which the TBN_QUERY callers take as permission when it is nonzero.
// Without a button, tbButton stays zeroed; item is -1 where the notice concerns no single button.
LRESULT Notify(Session& s, UINT code, int item, const TBBUTTON* button) {
  NMTOOLBAR nm{};
  nm.iItem = item;
  if (button) nm.tbButton = *button;
  return SendNotify(s.toolbar, s.notify, code, &nm.hdr);
}

// A copy by value, so the result stays valid while the caller changes the bar.
std::vector<TBBUTTON> BarButtons(HWND toolbar) {
  std::vector<TBBUTTON> buttons(static_cast<size_t>(SendMessage(toolbar, TB_BUTTONCOUNT, 0, 0)));
  for (size_t i = 0; i < buttons.size(); ++i)
    SendMessage(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&buttons[i]));
  return buttons;
}

bool IsSeparator(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }

// A bar button that the parent did not offer still needs a row, so it shows its command number:
// command 105 reads "105". Offered separators are skipped in the search because their idCommand
// names no button.
std::string TextOf(const Session& s, const TBBUTTON& b) {
  if (IsSeparator(b)) return "Separator";
  for (const Offered& o : s.offered)
    if (!IsSeparator(o.button) && o.button.idCommand == b.idCommand) return o.text;
  return std::to_string(b.idCommand);
}

// The picture of a row: the offered button's for the left list (none for
// the separator row), the bar button's for the right one.
int ImageOfRow(const Session& s, int list, int row) {
  if (list == IDC_TBC_AVAILABLE) {
    // Row 0 is the separator, so entries are shifted by one: row 1 is availableRows[0]. Stale or
    // out-of-range rows get no picture.
    if (row <= 0 || static_cast<size_t>(row - 1) >= s.availableRows.size()) return -1;
    return s.offered[s.availableRows[static_cast<size_t>(row - 1)]].button.iBitmap;
  }
  TBBUTTON b{};
  if (row < 0 || !SendMessage(s.toolbar, TB_GETBUTTON, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&b)) ||
      IsSeparator(b))
    return -1;
  return b.iBitmap;
}

// A row is the button's picture on the face colour, then its name.
void DrawRow(const Session& s, const DRAWITEMSTRUCT& d) {
  // An empty list asks for its focus to be drawn with itemID -1; there is no row to paint then.
  if (static_cast<int>(d.itemID) < 0) return;
  const bool selected = (d.itemState & ODS_SELECTED) != 0;
  RECT r = d.rcItem;
  // The whole row is repainted first, which also wipes an earlier highlight and focus frame.
  // DrawFocusRect inverts pixels, so drawing it over an old frame would erase it.
  FillRect(d.hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const SIZE image = ToolbarBitmapSize(s.toolbar);
  // Three pixels of margin on each side of the picture. With 16 wide pictures the cell is 22, the
  // picture starts at left + 3 and the text at left + 25.
  const int cell = image.cx + 6;
  RECT face{r.left + 1, r.top + 1, r.left + cell - 1, r.bottom - 1};
  FillRect(d.hDC, &face, GetSysColorBrush(COLOR_3DFACE));
  const int picture = ImageOfRow(s, static_cast<int>(d.CtlID), static_cast<int>(d.itemID));
  if (picture >= 0)
    DrawToolbarImage(s.toolbar, d.hDC, picture, r.left + 3, r.top + (r.bottom - r.top - image.cy) / 2);
  char text[256] = {};
  SendMessage(d.hwndItem, LB_GETTEXT, d.itemID, reinterpret_cast<LPARAM>(text));
  RECT t = r;
  t.left += cell + 3;
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HFONT font = reinterpret_cast<HFONT>(SendMessage(d.hwndItem, WM_GETFONT, 0, 0));
  // The list's font is selected only for this text and the former one put back, since the DC
  // belongs to the list.
  HGDIOBJ old = font ? SelectObject(d.hDC, font) : nullptr;
  DrawText(d.hDC, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old) SelectObject(d.hDC, old);
  if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &r);
}

int Selection(HWND dialog, int list) {
  return static_cast<int>(SendDlgItemMessage(dialog, list, LB_GETCURSEL, 0, 0));
}

// Remove and the moves only where the selected bar button allows them.
void EnableMoves(HWND dialog) {
  const int count = static_cast<int>(SendDlgItemMessage(dialog, IDC_TBC_CURRENT, LB_GETCOUNT, 0, 0));
  const int at = Selection(dialog, IDC_TBC_CURRENT);
  EnableWindow(GetDlgItem(dialog, IDC_TBC_REMOVE), at >= 0 && at < count);
  EnableWindow(GetDlgItem(dialog, IDC_TBC_UP), at > 0 && at < count);
  EnableWindow(GetDlgItem(dialog, IDC_TBC_DOWN), at >= 0 && at + 1 < count);
}

// Both lists again from the bar; the selections go to the given rows (kept
// inside the lists).
void Refill(HWND dialog, Session& s, int availableRow, int currentRow) {
  const std::vector<TBBUTTON> bar = BarButtons(s.toolbar);
  HWND available = GetDlgItem(dialog, IDC_TBC_AVAILABLE), current = GetDlgItem(dialog, IDC_TBC_CURRENT);
  SendMessage(available, LB_RESETCONTENT, 0, 0);
  SendMessage(current, LB_RESETCONTENT, 0, 0);
  SendMessage(available, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Separator"));
  s.availableRows.clear();
  for (size_t i = 0; i < s.offered.size(); ++i) {
    const TBBUTTON& b = s.offered[i].button;
    if (IsSeparator(b)) continue;
    bool shown = false;
    for (const TBBUTTON& on : bar) shown = shown || (!IsSeparator(on) && on.idCommand == b.idCommand);
    // The parent may offer one command twice; only its first entry gets a row.
    for (size_t row : s.availableRows) shown = shown || s.offered[row].button.idCommand == b.idCommand;
    if (shown) continue;
    // The push and the LB_ADDSTRING must stay together: the list is unsorted, so the order of the
    // pushes is what ties a row to its offered entry.
    s.availableRows.push_back(i);
    SendMessage(available, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.offered[i].text.c_str()));
  }
  for (const TBBUTTON& b : bar) SendMessage(current, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TextOf(s, b).c_str()));
  auto place = [](HWND list, int row) {
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    // Rows past the end land on the last one and -1 on the first, so callers can pass at + 1 or a
    // failed selection without checking.
    if (count > 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(std::max(0, std::min(row, count - 1))), 0);
  };
  place(available, availableRow);
  place(current, currentRow);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the buttons have to be updated by hand.
  EnableMoves(dialog);
}

// Sent once the bar already has its new state, so a parent that reads the bar in answer sees the
// result.
void Changed(Session& s) { Notify(s, TBN_TOOLBARCHANGE, -1, nullptr); }

// The chosen offered button goes before the bar's selected button (at the
// end when none is selected).
void Add(HWND dialog, Session& s) {
  // No selection counts as row 0, the separator. That row never leaves the list, so any number of
  // separators can be added.
  const int row = std::max(0, Selection(dialog, IDC_TBC_AVAILABLE));
  TBBUTTON b{};
  if (row == 0) {
    b.fsStyle = TBSTYLE_SEP;
    b.iString = -1;
  } else if (static_cast<size_t>(row - 1) < s.availableRows.size()) {
    b = s.offered[s.availableRows[static_cast<size_t>(row - 1)]].button;
  } else {
    return;
  }
  const int count = static_cast<int>(SendMessage(s.toolbar, TB_BUTTONCOUNT, 0, 0));
  int at = Selection(dialog, IDC_TBC_CURRENT);
  // An index equal to the count appends.
  if (at < 0 || at > count) at = count;
  // Asked before the bar is touched: a refusal leaves bar and lists as they were.
  if (!Notify(s, TBN_QUERYINSERT, at, &b)) return;
  SendMessage(s.toolbar, TB_INSERTBUTTON, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&b));
  Changed(s);
  // The insertion pushed the selected button from at to at + 1, so it stays selected and repeated
  // adds line up in front of it. After an append, at + 1 is past the end and Refill selects the
  // new button.
  Refill(dialog, s, row, at + 1);
}

// The right list mirrors the bar row for row, so its selection is also the toolbar index. The
// button is read before the query because the parent is shown what would go. Afterwards the same
// row is selected, now holding the next button, or the last one if the end was removed.
void Remove(HWND dialog, Session& s) {
  const int at = Selection(dialog, IDC_TBC_CURRENT);
  TBBUTTON b{};
  if (at < 0 || !SendMessage(s.toolbar, TB_GETBUTTON, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&b))) return;
  if (!Notify(s, TBN_QUERYDELETE, at, &b)) return;
  SendMessage(s.toolbar, TB_DELETEBUTTON, static_cast<WPARAM>(at), 0);
  Changed(s);
  Refill(dialog, s, Selection(dialog, IDC_TBC_AVAILABLE), at);
}

// by is -1 for up and 1 for down; a move past either end does nothing.
void Move(HWND dialog, Session& s, int by) {
  const int at = Selection(dialog, IDC_TBC_CURRENT);
  const int count = static_cast<int>(SendMessage(s.toolbar, TB_BUTTONCOUNT, 0, 0));
  const int to = at + by;
  // The test of at is needed besides that of to: with no selection at is -1, and a move down would
  // give to = 0.
  if (at < 0 || to < 0 || to >= count) return;
  TBBUTTON b{};
  SendMessage(s.toolbar, TB_GETBUTTON, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&b));
  SendMessage(s.toolbar, TB_DELETEBUTTON, static_cast<WPARAM>(at), 0);
  // to is the wanted final index and needs no correction after the delete. Moving C down in A B C
  // D: at = 2, to = 3, the delete leaves A B D and inserting at 3 gives A B D C.
  SendMessage(s.toolbar, TB_INSERTBUTTON, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(&b));
  Changed(s);
  Refill(dialog, s, Selection(dialog, IDC_TBC_AVAILABLE), to);
}

// The bar as it was when the dialog opened.
void Reset(HWND dialog, Session& s) {
  // The count is taken once and index 0 deleted that many times, so the loop ends even if a delete
  // is refused.
  for (int n = static_cast<int>(SendMessage(s.toolbar, TB_BUTTONCOUNT, 0, 0)); n > 0; --n)
    SendMessage(s.toolbar, TB_DELETEBUTTON, 0, 0);
  for (const TBBUTTON& b : s.initial) SendMessage(s.toolbar, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&b));
  // The parent hears of the reset after the old buttons are back and before Refill, so whatever it
  // changes in reply appears in the lists.
  Notify(s, TBN_RESET, -1, nullptr);
  Changed(s);
  Refill(dialog, s, 0, 0);
}

// The session pointer is null until WM_INITDIALOG stores it, so messages that arrive while the
// controls are being made have to cope without it.
INT_PTR CALLBACK CustomizeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<Session*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      Refill(dialog, *reinterpret_cast<Session*>(lParam), 0, 0);
      return TRUE;
    case WM_MEASUREITEM: {
      // Rows tall enough for the pictures (known once the dialog is made).
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The lists ask for their row height while they are created, before WM_INITDIALOG; gOpening
      // supplies the toolbar in that gap.
      const Session* any = s ? s : gOpening;
      const SIZE image = any ? ToolbarBitmapSize(any->toolbar) : SIZE{16, 15};
      // Two pixels above and below the picture, never under 16: pictures 15 high give rows of 19.
      m->itemHeight = static_cast<UINT>(std::max<LONG>(16, image.cy + 4));
      // A dialog procedure's return value only says the message was handled; the message's own
      // result goes through DWLP_MSGRESULT.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_DRAWITEM:
      if (!s) return FALSE;
      DrawRow(*s, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      if (!s) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDCANCEL:
        // Both ids just close the dialog. There is nothing to apply or undo, since each edit has
        // already reached the bar.
        case IDOK: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_TBC_ADD: Add(dialog, *s); return TRUE;
        case IDC_TBC_REMOVE: Remove(dialog, *s); return TRUE;
        case IDC_TBC_UP: Move(dialog, *s, -1); return TRUE;
        case IDC_TBC_DOWN: Move(dialog, *s, 1); return TRUE;
        case IDC_TBC_RESET: Reset(dialog, *s); return TRUE;
        case IDC_TBC_HELP: Notify(*s, TBN_CUSTHELP, -1, nullptr); return TRUE;
        case IDC_TBC_AVAILABLE:
          if (code == LBN_DBLCLK) Add(dialog, *s);
          return TRUE;
        case IDC_TBC_CURRENT:
          if (code == LBN_DBLCLK) Remove(dialog, *s);
          else if (code == LBN_SELCHANGE) EnableMoves(dialog);
          return TRUE;
        default: return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

DialogLayout CustomizeLayout() {
  DialogLayout s;
  s.id = IDD_CUSTOMIZE_TOOLBAR;
  s.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
  s.font = "MS Sans Serif";
  s.pointSize = 8;
  s.x = 20;
  s.y = 20;
  s.cx = 396;
  s.cy = 152;
  s.caption = "Customize Toolbar";
  auto add = [&](const char* cls, const char* text, int id, short x, short y, short cx, short cy, DWORD style) {
    s.items.push_back({cls, text, id, x, y, cx, cy, static_cast<DWORD>(style | WS_VISIBLE), 0, nullptr});
  };
  // LBS_HASSTRINGS lets DrawRow fetch the text with LB_GETTEXT, and LBS_NOTIFY brings the double
  // clicks and selection changes. LBS_SORT must stay out, or rows would no longer match
  // availableRows and the bar.
  const DWORD list = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER |
                     WS_TABSTOP | WS_GROUP;
  const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP;
  // Each label comes right before its list, because a label's Alt key moves the focus to the next
  // control that can take it.
  add("Static", "A&vailable buttons:", -1, 4, 4, 130, 8, SS_LEFT);
  add("ListBox", "", IDC_TBC_AVAILABLE, 4, 14, 130, 132, list);
  add("Button", "&Add ->", IDC_TBC_ADD, 140, 50, 56, 14, push);
  add("Button", "<- &Remove", IDC_TBC_REMOVE, 140, 70, 56, 14, push);
  add("Static", "&Toolbar buttons:", -1, 202, 4, 130, 8, SS_LEFT);
  add("ListBox", "", IDC_TBC_CURRENT, 202, 14, 130, 132, list);
  add("Button", "&Close", IDCANCEL, 338, 14, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
  add("Button", "R&eset", IDC_TBC_RESET, 338, 32, 54, 14, push);
  add("Button", "&Help", IDC_TBC_HELP, 338, 50, 54, 14, push);
  add("Button", "Move &Up", IDC_TBC_UP, 338, 78, 54, 14, push);
  add("Button", "Move &Down", IDC_TBC_DOWN, 338, 96, 54, 14, push);
  return s;
}

}  // namespace

// The Session lives on this stack frame and the dialog holds a pointer to it, so the call must not
// return before RunModal does. TBN_ENDADJUST is sent even when the dialog could not be made, to
// pair with TBN_BEGINADJUST.
void RunToolbarCustomize(HWND toolbar, HWND notify) {
  Session s;
  s.toolbar = toolbar;
  s.notify = notify;
  // Taken before the parent hears TBN_BEGINADJUST, so Reset goes back to the bar as it was before
  // any reaction to that notice.
  s.initial = BarButtons(toolbar);
  Notify(s, TBN_BEGINADJUST, -1, nullptr);
  // The parent offers button after button until it has no more.
  for (int i = 0; i < 4096; ++i) {
    char text[256] = {};
    NMTOOLBAR nm{};
    nm.iItem = i;
    nm.pszText = text;
    // The parent is told of one char less than the buffer holds, and the last char is set to zero
    // afterwards, so the text always ends inside the buffer. The loop's limit stops a parent that
    // answers yes to every index.
    nm.cchText = static_cast<int>(sizeof text) - 1;
    if (!SendNotify(toolbar, notify, TBN_GETBUTTONINFO, &nm.hdr)) break;
    text[sizeof text - 1] = '\0';
    s.offered.push_back({nm.tbButton, text});
  }
  const DialogLayout layout = CustomizeLayout();
  gOpening = &s;
  HWND dialog = CreateDialogFromLayout(nullptr, layout, toolbar, CustomizeProc, reinterpret_cast<LPARAM>(&s));
  // Cleared at once: from here on the dialog has its own pointer, and gOpening must not outlive
  // the session.
  gOpening = nullptr;
  if (dialog) RunModal(dialog, GetAncestor(toolbar, GA_ROOT), IDD_CUSTOMIZE_TOOLBAR, layout.caption, nullptr);
  Notify(s, TBN_ENDADJUST, -1, nullptr);
}

}  // namespace host::user
