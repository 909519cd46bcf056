// The COMBOBOX class: a selection field (an edit of its own for CBS_SIMPLE
// and CBS_DROPDOWN) with a list that drops down below it (always shown for
// CBS_SIMPLE). The list is a real list box window of class ComboLBox.
#include <algorithm>
#include <cstring>

#include "host/base/Strings.h"
#include "host/gdi/Edges.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Shapes.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/CommonControls.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// State of one box. ComboProc holds it through a shared_ptr for the length of a message, so it
// outlives a notification in which the parent destroys the window.
struct ComboData : ControlData {
  HWND edit = nullptr, list = nullptr;
  bool dropped = false, focused = false;
  // Height of the popup, kept apart from the window's own height, which is the field alone unless
  // the type is CBS_SIMPLE.
  int listHeight = 100;
  // Zero until WM_CREATE has measured the font; WM_WINDOWPOSCHANGING reads zero as "not set up
  // yet".
  int fieldHeight = 0;
  // A minimum, not an exact width: a value below the box's own width has no effect.
  int droppedWidth = 0;
  bool extendedUI = false;
  // Saved by DropDown so that a cancelled CloseUp can put the old selection back.
  int selectionAtDrop = -1;
};

std::shared_ptr<ComboData> DataOf(const std::shared_ptr<WindowRecord>& w) { return ControlDataOf<ComboData>(w); }

// The low two style bits hold the type as a number (1 simple, 2 drop-down, 3 drop-down list), so
// compare the result with ==. Testing for the CBS_SIMPLE bit would match the drop-down list too.
DWORD Type(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & 3; }

// The send is synchronous: the parent's handler runs, and may send messages back to the box,
// before the next line here. Callers therefore update their state first where the parent could ask
// for it.
void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// Three pixels above and below the text, with a floor for tiny fonts: a height of 13 gives 19, a
// height of 5 gives 14.
int FieldHeight(HWND hwnd) { return std::max(FontHeight(hwnd), 8) + 6; }

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Asks for the length first, then fetches into a buffer with one byte more for the terminator and
// trims at the first NUL. An index of -1 (no selection), a missing list or an error from the list
// gives an empty string.
std::string ItemText(const ComboData& d, int index) {
  if (index < 0 || !d.list) return {};
  LRESULT len = SendMessage(d.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len == LB_ERR || len < 0) return {};
  std::string s(static_cast<size_t>(len) + 1, '\0');
  SendMessage(d.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(std::strlen(s.c_str()));
  return s;
}

// -1 stands both for "nothing selected" (LB_ERR) and for "no list", so callers need one test for
// the two.
int CurSel(const ComboData& d) {
  return d.list ? static_cast<int>(SendMessage(d.list, LB_GETCURSEL, 0, 0)) : -1;
}

// The field of a drop-down box: the keys that step the selection or open
// the list go to the box, as the platform's field does.
WNDPROC gFieldProc = nullptr;
// The box's answer is returned as the field's, so the edit never handles these keys itself. Other
// messages go on to the procedure saved in gFieldProc; one variable serves all boxes because their
// fields are all made from the "Edit" class.
LRESULT CALLBACK DropDownFieldProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) &&
      (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 || wParam == VK_PRIOR || wParam == VK_NEXT))
    return SendMessage(GetParent(edit), msg, wParam, lParam);
  return CallWindowProc(gFieldProc, edit, msg, wParam, lParam);
}

// The field shows the selection.
void ShowSelection(HWND hwnd, const std::shared_ptr<ComboData>& d) {
  // With no selection the field is emptied. The box's own copy of the text is stored through
  // DefWindowProc directly, because a WM_SETTEXT sent to the box would be routed back into the
  // edit. A box without an edit needs just the repaint: Paint reads the text from the list.
  int sel = CurSel(*d);
  if (d->edit) {
    std::string t = ItemText(*d, sel);
    SetWindowText(d->edit, t.c_str());
    SendMessage(d->edit, EM_SETSEL, 0, -1);
    // The box's own text follows, as a drop-down list's does.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Places the child windows from the client size and fieldHeight, so fieldHeight must be current
// before the call. The popup list isn't touched here; DropDown positions it whenever it opens.
void Layout(HWND hwnd, const std::shared_ptr<ComboData>& d) {
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD type = Type(hwnd);
  if (d->edit) {
    // The edit sits one pixel inside the edge that Paint draws and stops where the button begins.
    // With a client width of 120 and a button of 17, right is 103 and the edit covers 1 to 102;
    // Paint's button starts at 102.
    int right = type == CBS_SIMPLE ? r.right : r.right - ButtonWidth();
    MoveWindow(d->edit, 1, 1, std::max<LONG>(0, right - 2), d->fieldHeight - 2, TRUE);
  }
  if (type == CBS_SIMPLE && d->list) MoveWindow(d->list, 0, d->fieldHeight, r.right, std::max<LONG>(0, r.bottom - d->fieldHeight), TRUE);
}

// Closes the list and reports the outcome: CBN_SELENDOK when ok, else CBN_SELENDCANCEL, then
// CBN_CLOSEUP in either case. On a closed list it does nothing, so callers needn't check first.
void CloseUp(HWND hwnd, const std::shared_ptr<ComboData>& d, bool ok) {
  if (!d->dropped) return;
  // Cleared before the capture is released: ReleaseCapture makes the box receive
  // WM_CAPTURECHANGED, which calls CloseUp with ok false. With the flag already down that nested
  // call returns at once; otherwise it would turn an accepted choice into a cancel.
  d->dropped = false;
  ShowWindow(d->list, SW_HIDE);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (ok) {
    ShowSelection(hwnd, d);
    Notify(hwnd, CBN_SELENDOK);
  } else {
    // Arrow keys and dragging move the list's selection while it is open, so a cancel has to undo
    // that. A saved -1 is sent on as -1, which clears the selection.
    if (CurSel(*d) != d->selectionAtDrop) {
      SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(d->selectionAtDrop), 0);
      ShowSelection(hwnd, d);
    }
    Notify(hwnd, CBN_SELENDCANCEL);
  }
  Notify(hwnd, CBN_CLOSEUP);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void DropDown(HWND hwnd, const std::shared_ptr<ComboData>& d) {
  if (d->dropped || Type(hwnd) == CBS_SIMPLE || !d->list) return;
  // Sent before anything is measured or saved, so a parent may fill the list or change its width
  // and selection in this notification and have it count for this opening.
  Notify(hwnd, CBN_DROPDOWN);
  RECT r;
  GetWindowRect(hwnd, &r);
  // A dropped width of 200 on a box 120 wide gives 200; a dropped width of 80 gives 120.
  int width = std::max<int>(d->droppedWidth, r.right - r.left);
  // The popup is placed in screen coordinates, hence the window rectangle. It is shown without
  // activation so that the focus stays in the box, whose WM_KILLFOCUS would close the list again.
  SetWindowPos(d->list, HWND_TOPMOST, r.left, r.bottom, width, std::max(d->listHeight, FieldHeight(hwnd)), SWP_NOACTIVATE);
  ShowWindow(d->list, SW_SHOWNA);
  d->dropped = true;
  d->selectionAtDrop = CurSel(*d);
  // With the capture the box gets the mouse messages even over the list, so the mouse cases in
  // ComboProc do the hit testing for the list themselves.
  SetCapture(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// A selection by the user (keys, clicks): the field follows and the parent
// hears CBN_SELCHANGE.
void UserSelect(HWND hwnd, const std::shared_ptr<ComboData>& d, int index) {
  // The empty check comes before the clamp, whose upper bound would otherwise be -1 and lie below
  // the lower one. Callers can thus pass an index out of range: PageUp from item 3 asks for -5 and
  // lands on 0. Arriving at the current item sends no notification.
  int count = static_cast<int>(SendMessage(d->list, LB_GETCOUNT, 0, 0));
  if (count <= 0) return;
  index = std::clamp(index, 0, count - 1);
  if (index == CurSel(*d)) return;
  SendMessage(d->list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowSelection(hwnd, d);
  Notify(hwnd, CBN_SELCHANGE);
}

// Draws the field, its edge and the drop button. The text is drawn here for CBS_DROPDOWNLIST
// alone, as the other types have an edit window on top.
void Paint(HWND hwnd, HDC dc, const std::shared_ptr<ComboData>& d) {
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD type = Type(hwnd);
  HWND parent = GetParent(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  // Besides returning the background brush, the parent may set the text colour in dc while
  // handling this. The GetTextColor call further down picks that up, so the message has to come
  // first.
  HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessage(parent ? parent : hwnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(hwnd)));
  RECT field{0, 0, r.right, d->fieldHeight};
  if (brush) FillWithBrush(dc, field, brush);
  RECT edge = field;
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
  if (type != CBS_SIMPLE) {
    RECT button{field.right - ButtonWidth() - 1, 1, field.right - 1, field.bottom - 1};
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLDOWN | (d->dropped ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  if (type == CBS_DROPDOWNLIST) {
    RECT tr{2, 2, field.right - ButtonWidth() - 2, field.bottom - 2};
    int sel = CurSel(*d);
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      // ODS_COMBOBOXEDIT tells the parent that it draws the field and not a row of the list. With
      // nothing selected the item number is -1 cast to UINT and the data is 0. The parent draws
      // the whole content, so no text follows.
      UINT state = ODS_COMBOBOXEDIT | (d->focused && !d->dropped ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      ULONG_PTR data = sel >= 0 ? static_cast<ULONG_PTR>(SendMessage(d->list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : 0;
      DRAWITEMSTRUCT dis{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(sel), ODA_DRAWENTIRE, state,
                         hwnd, dc, tr, data};
      if (parent) SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), reinterpret_cast<LPARAM>(&dis));
      return;
    }
    // While the list is down the highlight is shown there, so the field drops its own until the
    // list closes.
    bool highlight = d->focused && !d->dropped;
    if (highlight) FillSolid(dc, tr, SysColor(COLOR_HIGHLIGHT));
    // Disabled wins over highlighted; a plain field uses the colour the parent left in dc.
    COLORREF text = !enabled ? SysColor(COLOR_GRAYTEXT) : highlight ? SysColor(COLOR_HIGHLIGHTTEXT) : GetTextColor(dc);
    RECT lr = tr;
    lr.left += 2;
    Label(dc, ControlFont(hwnd), ItemText(*d, sel), lr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, text);
    if (highlight) DrawFocusRect(dc, &tr);
  }
}

// List box results pass through unchanged, since LB_ERR and CB_ERR are both -1. After WM_DESTROY
// has cleared the list handle the answer is CB_ERR.
LRESULT Forward(const std::shared_ptr<ComboData>& d, UINT lbMsg, WPARAM wParam, LPARAM lParam) {
  if (!d->list) return CB_ERR;
  return SendMessage(d->list, lbMsg, wParam, lParam);
}

// Window procedure of the box. It handles input and layout itself and translates most CB_ messages
// into the list's LB_ messages. Messages with no case here go to SelfPaintDefault together with
// the paint routine.
LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  std::shared_ptr<ComboData> d = DataOf(w);
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  DWORD type = style & 3;
  switch (msg) {
    case WM_NCCREATE:
      // Scroll bar styles are for the list: the field itself has none.
      if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL)));
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // Comes first, as the sizes below depend on it. A box created 150 high with a field of 19
      // keeps 131 for its list; one created too low gets a list as high as the field.
      d->fieldHeight = FieldHeight(hwnd);
      // The height given is the field with its dropped list.
      d->listHeight = std::max(d->fieldHeight, cs->cy - d->fieldHeight);
      // LBS_NOTIFY makes the list report selection changes and double clicks, which arrive in the
      // WM_COMMAND case below.
      DWORD listStyle = WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
      if (style & CBS_SORT) listStyle |= LBS_SORT;
      if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
      if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
      // An owner-drawn list without CBS_HASSTRINGS stores the caller's values in place of text, so
      // the default string style has to go.
      if (!(style & CBS_HASSTRINGS) && (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) listStyle &= ~static_cast<DWORD>(LBS_HASSTRINGS);
      if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
      if (type == CBS_SIMPLE) {
        d->list = CreateWindowEx(WS_EX_CLIENTEDGE, "ListBox", "", listStyle | WS_CHILD | WS_VISIBLE, 0, d->fieldHeight, cs->cx,
                                 std::max(0, cs->cy - d->fieldHeight), hwnd, reinterpret_cast<HMENU>(ID_COMBOLIST), cs->hInstance, nullptr);
      } else {
        // A popup, so that it can extend past the box and its parent. The menu argument is null
        // because a control ID applies to child windows. The box is its owner.
        d->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", listStyle | WS_POPUP | WS_BORDER, 0, 0, cs->cx,
                                 d->listHeight, hwnd, nullptr, cs->hInstance, nullptr);
      }
      // A drop-down list gets no edit, and d->edit stays null. The rest of the code tests that
      // handle, rather than the type, to decide where the text lives.
      if (type != CBS_DROPDOWNLIST) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0) |
                          ((style & CBS_UPPERCASE) ? ES_UPPERCASE : 0) | ((style & CBS_LOWERCASE) ? ES_LOWERCASE : 0);
        d->edit = CreateWindowEx(0, "Edit", cs->lpszName ? cs->lpszName : "", editStyle, 1, 1, 10, d->fieldHeight - 2, hwnd,
                                 reinterpret_cast<HMENU>(ID_COMBOEDIT), cs->hInstance, nullptr);
        if (d->edit && type == CBS_DROPDOWN)
          gFieldProc = reinterpret_cast<WNDPROC>(
              SetWindowLongPtr(d->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DropDownFieldProc)));
      }
      // Shrinks the window from its creation height to the field. fieldHeight is already set, so
      // WM_WINDOWPOSCHANGING finds the heights equal and leaves listHeight alone.
      if (type != CBS_SIMPLE) SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, d->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      Layout(hwnd, d);
      return 0;
    }
    case WM_DESTROY:
      // The popup isn't a child, so it doesn't go down with the box's child windows as a simple
      // box's list does. It may already be gone, hence the IsWindow test.
      if (d->list && IsWindow(d->list) && type != CBS_SIMPLE) DestroyWindow(d->list);
      d->list = nullptr;
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // The field keeps its height; a new height is the dropped list's.
      if (type != CBS_SIMPLE && !(wp->flags & SWP_NOSIZE) && d->fieldHeight && wp->cy != d->fieldHeight) {
        d->listHeight = std::max(d->fieldHeight, wp->cy - d->fieldHeight);
        wp->cy = d->fieldHeight;
      }
      return 0;
    }
    case WM_SIZE:
      Layout(hwnd, d);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
      // The default handling stores the font first, because FieldHeight below measures the box's
      // current font.
      DefWindowProc(hwnd, msg, wParam, lParam);
      if (d->edit) SendMessage(d->edit, WM_SETFONT, wParam, lParam);
      if (d->list) SendMessage(d->list, WM_SETFONT, wParam, lParam);
      // Replaces a height set earlier with CB_SETITEMHEIGHT. It must precede SetWindowPos, or
      // WM_WINDOWPOSCHANGING would take the new height for a new list height.
      d->fieldHeight = FieldHeight(hwnd);
      if (type != CBS_SIMPLE) {
        RECT r;
        GetWindowRect(hwnd, &r);
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, d->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      Layout(hwnd, d);
      return 0;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      WORD code = HIWORD(wParam);
      if (from && from == d->edit) {
        if (code == EN_CHANGE) Notify(hwnd, CBN_EDITCHANGE);
        if (code == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
        // WM_SETFOCUS hands the focus to the edit without setting the flag, so the notification is
        // sent from here. The flag keeps it from being sent twice when the focus goes from the
        // edit to the box and back.
        if (code == EN_SETFOCUS && !d->focused) {
          d->focused = true;
          Notify(hwnd, CBN_SETFOCUS);
        }
        // Focus moving from the edit to the box itself is no loss: the box passes it straight
        // back.
        if (code == EN_KILLFOCUS && GetFocus() != hwnd) {
          d->focused = false;
          CloseUp(hwnd, d, false);
          Notify(hwnd, CBN_KILLFOCUS);
        }
      } else if (from && from == d->list) {
        if (code == LBN_SELCHANGE) {
          // An open drop-down list is the one case that skips ShowSelection; the repaint below is
          // enough for it.
          if (type == CBS_SIMPLE || !d->dropped) ShowSelection(hwnd, d);
          else if (d->edit) ShowSelection(hwnd, d);
          Notify(hwnd, CBN_SELCHANGE);
          InvalidateRect(hwnd, nullptr, FALSE);
        }
        if (code == LBN_DBLCLK) Notify(hwnd, CBN_DBLCLK);
      }
      return 0;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: {
      // The list's owner-draw requests go to the combo box's parent, as the
      // combo box's own.
      HWND parent = GetParent(hwnd);
      // The structure is edited in place and passed on by pointer, so what the parent writes into
      // it, such as an item height, reaches the list that asked.
      if (!parent) return 0;
      UINT id = static_cast<UINT>(GetDlgCtrlID(hwnd));
      if (msg == WM_MEASUREITEM) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        m->CtlType = ODT_COMBOBOX;
        m->CtlID = id;
      } else if (msg == WM_DRAWITEM) {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        di->CtlType = ODT_COMBOBOX;
        di->CtlID = id;
      } else if (msg == WM_DELETEITEM) {
        auto* di = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
        di->CtlType = ODT_COMBOBOX;
        di->CtlID = id;
        di->hwndItem = hwnd;
      } else {
        auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
        ci->CtlType = ODT_COMBOBOX;
        ci->CtlID = id;
        ci->hwndItem = hwnd;
      }
      return SendMessage(parent, msg, id, lParam);
    }
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      // Colour queries of the list and the edit are answered by the box's parent, so that it
      // colours them as if they were its own controls. Paint's query ends up here too when the box
      // has no parent.
      HWND parent = GetParent(hwnd);
      return parent ? SendMessage(parent, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case CB_ADDSTRING: return Forward(d, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return Forward(d, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return Forward(d, LB_DELETESTRING, wParam, lParam);
    case CB_RESETCONTENT:
      Forward(d, LB_RESETCONTENT, 0, 0);
      if (d->edit) SetWindowText(d->edit, "");
      InvalidateRect(hwnd, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT: return Forward(d, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return CurSel(*d);
    case CB_SETCURSEL: {
      // Selecting by message doesn't send CBN_SELCHANGE, unlike UserSelect; the caller knows
      // already. The field is refreshed even on an error, so it shows whatever the list now has
      // selected.
      LRESULT r = Forward(d, LB_SETCURSEL, wParam, 0);
      ShowSelection(hwnd, d);
      return r;
    }
    case CB_GETLBTEXT: return Forward(d, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return Forward(d, LB_GETTEXTLEN, wParam, 0);
    case CB_FINDSTRING: return Forward(d, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return Forward(d, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      LRESULT r = Forward(d, LB_SELECTSTRING, wParam, lParam);
      if (r != CB_ERR) ShowSelection(hwnd, d);
      return r;
    }
    case CB_GETITEMDATA: return Forward(d, LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA: return Forward(d, LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX: return Forward(d, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return Forward(d, LB_SETTOPINDEX, wParam, 0);
    case CB_INITSTORAGE: return Forward(d, LB_INITSTORAGE, wParam, lParam);
    case CB_DIR: return Forward(d, LB_DIR, wParam, lParam);
    case CB_SETITEMHEIGHT:
      // Item -1 means the field; other values are rows of the list.
      if (static_cast<INT_PTR>(wParam) == -1) {
        d->fieldHeight = std::max(1, static_cast<int>(lParam));
        Layout(hwnd, d);
        return 0;
      }
      return Forward(d, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_GETITEMHEIGHT:
      if (static_cast<INT_PTR>(wParam) == -1) return d->fieldHeight;
      return Forward(d, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SHOWDROPDOWN:
      // Closing by message accepts the current selection, as Enter does.
      if (wParam) DropDown(hwnd, d);
      else CloseUp(hwnd, d, true);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return d->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      // The rectangle covers field and list together and is worked out the same way whether or not
      // the list is open. With the top at 100, a field of 19 and a list of 131, the bottom is 250.
      r->bottom = r->top + d->fieldHeight + d->listHeight;
      r->right = r->left + std::max<LONG>(d->droppedWidth, r->right - r->left);
      return CB_OKAY;
    }
    case CB_SETEXTENDEDUI:
      d->extendedUI = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return d->extendedUI ? TRUE : FALSE;
    case CB_SETDROPPEDWIDTH:
      d->droppedWidth = static_cast<int>(wParam);
      return d->droppedWidth;
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetWindowRect(hwnd, &r);
      return std::max<LONG>(d->droppedWidth, r.right - r.left);
    }
    case CB_LIMITTEXT:
      if (d->edit) SendMessage(d->edit, EM_LIMITTEXT, wParam, 0);
      return d->edit ? TRUE : CB_ERR;
    case CB_GETEDITSEL:
      return d->edit ? SendMessage(d->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!d->edit) return CB_ERR;
      // The casts to SHORT keep the sign, so an end position of -1, meaning "to the end of the
      // text", doesn't turn into 65535.
      SendMessage(d->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))), static_cast<SHORT>(HIWORD(lParam)));
      return TRUE;
    case WM_SETTEXT: {
      const char* t = reinterpret_cast<const char*>(lParam);
      if (d->edit) return SetWindowText(d->edit, t);
      // Without an edit the text can't be free: it has to equal an item, which then becomes the
      // selection. Starting from -1 searches the list from its first item.
      LRESULT i = Forward(d, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
      if (i == CB_ERR) return CB_ERR;
      Forward(d, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || !wParam) return 0;
      if (d->edit) return SendMessage(d->edit, WM_GETTEXT, wParam, lParam);
      host::CopyBounded(buf, wParam, ItemText(*d, CurSel(*d)));
      return static_cast<LRESULT>(std::strlen(buf));
    }
    case WM_GETTEXTLENGTH:
      if (d->edit) return SendMessage(d->edit, WM_GETTEXTLENGTH, 0, 0);
      return static_cast<LRESULT>(ItemText(*d, CurSel(*d)).size());
    case WM_GETDLGCODE: {
      // While the list is down, Enter and Escape close it instead of the dialog.
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      // A dialog may also ask without a message at hand, in which case lParam is null.
      // DLGC_WANTMESSAGE claims just this one key; with the list closed, Enter and Escape keep
      // their meaning for the dialog.
      if (d->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTMESSAGE;
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    case WM_SETFOCUS:
      // The edit does the typing, so it takes the focus at once; its EN_SETFOCUS then reports
      // CBN_SETFOCUS.
      if (d->edit) {
        SetFocus(d->edit);
        SendMessage(d->edit, EM_SETSEL, 0, -1);
        return 0;
      }
      if (!d->focused) {
        d->focused = true;
        Notify(hwnd, CBN_SETFOCUS);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      // wParam is the window that gets the focus. Handing it to the box's own edit isn't leaving
      // the box.
      if (d->edit && reinterpret_cast<HWND>(wParam) == d->edit) return 0;
      CloseUp(hwnd, d, false);
      if (d->focused) {
        d->focused = false;
        Notify(hwnd, CBN_KILLFOCUS);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Bit 29 of lParam is set while Alt is held down.
      bool alt = (lParam & (1 << 29)) != 0;
      // F4 and Alt with an up or down arrow toggle the list, and closing it this way accepts.
      // Alt+F4 arrives as WM_SYSKEYDOWN, fails this test and goes to DefWindowProc, so it still
      // closes the window.
      if ((wParam == VK_F4 && msg == WM_KEYDOWN) || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
        if (d->dropped) CloseUp(hwnd, d, true);
        else DropDown(hwnd, d);
        return 0;
      }
      if (msg == WM_SYSKEYDOWN) return DefWindowProc(hwnd, msg, wParam, lParam);
      if (d->dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        CloseUp(hwnd, d, wParam == VK_RETURN);
        return 0;
      }
      int sel = CurSel(*d);
      int count = static_cast<int>(Forward(d, LB_GETCOUNT, 0, 0));
      switch (wParam) {
        case VK_UP: UserSelect(hwnd, d, sel < 0 ? 0 : sel - 1); return 0;
        case VK_DOWN:
          // In the extended interface a plain Down opens the list instead of changing the
          // selection unseen.
          if (d->extendedUI && !d->dropped) {
            DropDown(hwnd, d);
            return 0;
          }
          UserSelect(hwnd, d, sel + 1);
          return 0;
        case VK_HOME: UserSelect(hwnd, d, 0); return 0;
        case VK_END: UserSelect(hwnd, d, count - 1); return 0;
        // A page is a fixed eight items. UserSelect limits the result: PageDown from item 5 of 10
        // asks for 13 and selects 9.
        case VK_PRIOR: UserSelect(hwnd, d, sel - 8); return 0;
        case VK_NEXT: UserSelect(hwnd, d, sel + 8); return 0;
        default: return 0;
      }
    }
    case WM_CHAR:
      if (type == CBS_DROPDOWNLIST && wParam >= 32) {
        char s[2] = {static_cast<char>(wParam), 0};
        // The search starts after the current item and wraps round, so pressing a letter again
        // steps through the items that begin with it.
        LRESULT i = Forward(d, LB_FINDSTRING, static_cast<WPARAM>(CurSel(*d)), reinterpret_cast<LPARAM>(s));
        if (i != LB_ERR) UserSelect(hwnd, d, static_cast<int>(i));
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Signed, because with the capture held the mouse can be left of or above the box.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (d->dropped) {
        // A click while dropped: in the list it picks, elsewhere it cancels.
        POINT s = p;
        ClientToScreen(hwnd, &s);
        RECT lr;
        GetWindowRect(d->list, &lr);
        if (PtInRect(&lr, s)) {
          POINT lp = s;
          ScreenToClient(d->list, &lp);
          // The high word of the answer is nonzero when the point isn't on an item; the list then
          // closes with the selection it had.
          LRESULT hit = SendMessage(d->list, LB_ITEMFROMPOINT, 0, MAKELPARAM(lp.x, lp.y));
          if (!HIWORD(hit)) UserSelect(hwnd, d, LOWORD(hit));
          CloseUp(hwnd, d, true);
        } else {
          CloseUp(hwnd, d, false);
        }
        return 0;
      }
      // Focus already in the box or its edit is left there, which avoids a needless round of focus
      // notifications.
      if (GetFocus() != hwnd && (!d->edit || GetFocus() != d->edit)) SetFocus(hwnd);
      RECT r;
      GetClientRect(hwnd, &r);
      bool onButton = p.x >= r.right - ButtonWidth();
      // A drop-down list opens on a click anywhere in its field. With an edit just the button
      // opens it, and a simple box has nothing to open.
      if (type == CBS_DROPDOWNLIST || (type == CBS_DROPDOWN && onButton)) DropDown(hwnd, d);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d->dropped) {
        POINT s{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ClientToScreen(hwnd, &s);
        RECT lr;
        GetWindowRect(d->list, &lr);
        if (PtInRect(&lr, s) && (wParam & MK_LBUTTON)) {
          POINT lp = s;
          ScreenToClient(d->list, &lp);
          LRESULT hit = SendMessage(d->list, LB_ITEMFROMPOINT, 0, MAKELPARAM(lp.x, lp.y));
          // Dragging moves the list's selection silently; the parent hears of it once, on release.
          if (!HIWORD(hit) && static_cast<int>(LOWORD(hit)) != CurSel(*d)) {
            SendMessage(d->list, LB_SETCURSEL, LOWORD(hit), 0);
            InvalidateRect(d->list, nullptr, TRUE);
          }
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (d->dropped) {
        POINT s{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ClientToScreen(hwnd, &s);
        RECT lr;
        GetWindowRect(d->list, &lr);
        // A release outside the list leaves it open. That is what keeps the list up after the
        // click on the button that opened it.
        if (PtInRect(&lr, s)) {
          // Compared with the selection at opening, so dragging away and back to the same item
          // reports no change.
          if (CurSel(*d) != d->selectionAtDrop) Notify(hwnd, CBN_SELCHANGE);
          CloseUp(hwnd, d, true);
        }
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the box would no longer see a click outside: the list
      // closes as cancelled.
      if (d->dropped && reinterpret_cast<HWND>(lParam) != hwnd) CloseUp(hwnd, d, false);
      return 0;
    case WM_ENABLE:
      if (d->edit) EnableWindow(d->edit, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { Paint(hwnd, dc, d); });
  }
}

// The initialiser registers the class during static initialisation; the value itself isn't read
// here. CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK.
const bool gComboClass = RegisterControlClass("ComboBox", ComboProc, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
}  // namespace host::user
