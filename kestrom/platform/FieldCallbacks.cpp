/*
 * Runs the popup list of a value field and the single pending callback that takes the value chosen
 * there. ShowPopupList fills gPopup with sizes and placement and then creates the window, whose
 * procedure builds a subclassed list box from that state. Mouse and key input ends either in
 * Choose, which queues ChooseJob, or in FinishFieldEdit, which gives the edit up. ChooseJob closes
 * the window and hands the value to the pending callback, or edits the field when there is none.
 * gPopup and gPending are single shared records, so one popup and one callback exist at a time.
 */
#include "kestrom/platform/FieldCallbacks.h"

#include <algorithm>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "host/kernel/Time.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Window.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/ValueLists.h"
#include "kestrom/shell/JobRing.h"

namespace kestrom::fields {

namespace {

FieldCallback gPending;
PopupListState gPopup;
WNDPROC gListProc = nullptr;

// The handles are cleared before DestroyWindow, so code that runs during the destruction already
// sees the popup as closed and a nested call returns at once.
void ClosePopup() {
  HWND popup = gPopup.popup;
  if (!popup) return;
  if (GetCapture() == gPopup.list) ReleaseCapture();
  gPopup.popup = gPopup.list = nullptr;
  DestroyWindow(popup);
}

// Runs from the job queue, so the popup may have been closed since Choose posted it; then nothing
// is left to do. The row is read before ClosePopup because the list box is gone afterwards.
void ChooseJob(intptr_t, intptr_t, intptr_t) {
  if (!gPopup.popup) return;
  const int row = static_cast<int>(SendMessage(gPopup.list, LB_GETCURSEL, 0, 0));
  FieldObject* field = gPopup.field;
  ClosePopup();
  if (row < 0 || !field) return;
  FieldPort& port = CurrentFieldPort();
  const FieldPort saved = port;
  // The edit calls below work on the port's field, so the popup's field takes that place until the
  // end of the job.
  port.field = field;
  const int32_t value = ValueAtIndex(field, row);
  if (port.rowLimit > 0) EditParamValueEx(1, 0);
  if (!RunFieldCallback(value, 0)) {
    // In step mode the edit takes a difference, not a value: with the field at 40 and a chosen
    // value of 55 it gets 15.
    if (port.stepFlag)
      EditParamValueEx(kStepMode, value - GetParamValue(field));
    else
      EditParamValueEx(0, value);
  }
  gPopup.chosen = true;
  gPopup.chosenValue = value;
  // Just the field goes back; other changes the edit made to the port stay.
  port.field = saved.field;
}

// The choice is queued because ChooseJob destroys the list box, which may still be handling the
// message that led here. One click can get here more than once, so a job already waiting is not
// posted again.
void Choose() {
  if (!HasPendingJob(ChooseJob, 0)) PostJob(ChooseJob, 0, 0, 0);
}

// The row under a point of the list box, -1 outside every row.
int RowAt(HWND list, LPARAM point) {
  // The high word of the result is nonzero for a point outside the client area, where the low word
  // would still name the nearest row.
  const LRESULT r = SendMessage(list, LB_ITEMFROMPOINT, 0, point);
  return HIWORD(r) ? -1 : static_cast<int>(LOWORD(r));
}

// Replaces the list box's own mouse handling, so that a press on the field, a drag and a release
// work as one gesture. Messages sent through gListProc reach the original procedure without
// passing here again.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // From the third move on, the row under the mouse is the selection.
      if (++gPopup.mouseMoves >= 3) {
        const int row = RowAt(hwnd, lParam);
        if (row >= 0 && row != SendMessage(hwnd, LB_GETCURSEL, 0, 0)) {
          // LB_SETCURSEL sends no LBN_SELCHANGE, so following the mouse highlights a row without
          // choosing it.
          CallWindowProc(gListProc, hwnd, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
          gPopup.mouseSelected = true;
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      // A press and release on the field leaves the list open for a second
      // click.
      if (!gPopup.mouseSelected && GetTickCount() - gPopup.openedAt < GetDoubleClickTime()) return 0;
      const int row = RowAt(hwnd, lParam);
      // A release counts as a choice just on the highlighted row. As the list holds the capture, a
      // release outside it arrives here too, gives row -1 and ends the edit.
      if (row >= 0 && row == SendMessage(hwnd, LB_GETCURSEL, 0, 0))
        Choose();
      else
        FinishFieldEdit();
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        FinishFieldEdit();
        return 0;
      }
      if (wParam == VK_RETURN) {
        Choose();
        return 0;
      }
      {
        // The list box sends LBN_SELCHANGE while it handles the key, before this call returns. The
        // flag tells WM_COMMAND that the change came from a key, so arrow keys move through the
        // rows without closing the list.
        gPopup.keySelection = true;
        const LRESULT r = CallWindowProc(gListProc, hwnd, msg, wParam, lParam);
        gPopup.keySelection = false;
        return r;
      }
    default: return CallWindowProc(gListProc, hwnd, msg, wParam, lParam);
  }
}

void DrawRow(const DRAWITEMSTRUCT* dis) {
  FieldObject* field = gPopup.field;
  // An item number of -1 means that the list box has no item to draw, just a focus to show.
  if (!field || dis->itemID == static_cast<UINT>(-1)) return;
  const bool selected = dis->itemState & ODS_SELECTED;
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  HBRUSH back = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  FillRect(dc, &r, back);
  const COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The field draws itself with the row's value, in the row's port.
  HDC portDC = Port().dc;
  HWND portWindow = Port().window;
  SetPortDC(dc, dis->hwndItem);
  // The selected row's value in the highlight's text colour.
  PushPortForeColor();
  PushPortBackColor();
  SetForeColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBackColor(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The field is lent the row's value for the drawing and gets its own back right after; code that
  // reads the field in between sees the row's value.
  const int32_t kept = GetParamValue(field);
  SetParamValue(field, ValueAtIndex(field, static_cast<int>(dis->itemID)));
  DrawFieldObject(field, r.left + 2, r.top);
  SetParamValue(field, kept);
  PopPortBackColor();
  PopPortForeColor();
  SetPortDC(portDC, portWindow);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  if (dis->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      // Noted here and not after CreateWindow, since the messages below already need it and
      // ShowPopupList tests it to learn whether creation worked.
      gPopup.popup = hwnd;
      gPopup.openedAt = GetTickCount();
      RECT client;
      GetClientRect(hwnd, &client);
      DWORD style = WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NODATA | LBS_WANTKEYBOARDINPUT | LBS_NOTIFY |
                    LBS_NOINTEGRALHEIGHT;
      if (gPopup.columns > 1) style |= LBS_MULTICOLUMN;
      if (gPopup.scrolls) style |= WS_VSCROLL;
      // The list box asks for its item size while it is being created, so rowHeight and rowWidth
      // must be set before the popup window is made.
      HWND list = CreateWindow("listbox", nullptr, style, 0, 0, client.right, client.bottom, hwnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPopupListBoxId)), nullptr, nullptr);
      if (!list) {
        gPopup.popup = nullptr;
        // Returning -1 makes Windows destroy the popup, and its CreateWindow fails.
        return -1;
      }
      gPopup.list = list;
      gListProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListBoxProc)));
      SetFocus(list);
      // The rows carry no text or data; a row's number is turned into a value by ValueAtIndex when
      // it is drawn or chosen.
      for (int i = 0; i < gPopup.rows; ++i) CallWindowProc(gListProc, list, LB_ADDSTRING, 0, 0);
      if (gPopup.columns > 1) CallWindowProc(gListProc, list, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(gPopup.rowWidth), 0);
      if (HWND owner = GetParent(hwnd)) {
        if (HFONT font = reinterpret_cast<HFONT>(SendMessage(owner, WM_GETFONT, 0, 0)))
          CallWindowProc(gListProc, list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      }
      const int selected = std::max(0, ValueListIndex(gPopup.field, GetParamValue(gPopup.field)));
      CallWindowProc(gListProc, list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
      // With the capture, clicks beside the list also come to ListBoxProc, which can then close
      // the popup.
      SetCapture(list);
      return 0;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      mis->itemHeight = static_cast<UINT>(gPopup.rowHeight);
      mis->itemWidth = static_cast<UINT>(gPopup.rowWidth);
      return TRUE;
    }
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return -1;  // the list box moves its selection itself
    case WM_DRAWITEM:
      DrawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // A selection that a key moved is only shown; any other chooses.
      if (HIWORD(wParam) == LBN_SELCHANGE && !gPopup.keySelection) Choose();
      return 0;
    case WM_DESTROY:
      // After ClosePopup the handle is already null; this covers a popup destroyed in another way,
      // such as along with its owner.
      if (gPopup.popup == hwnd) gPopup.popup = gPopup.list = nullptr;
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterListClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = PopupProc;
  wc.lpszClassName = kPopupListClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  // A failed registration leaves the flag false, so the next popup tries again.
  registered = RegisterClass(&wc) != 0;
}

}  // namespace

FieldCallback& PendingFieldCallback() { return gPending; }
PopupListState& PopupList() { return gPopup; }
bool PopupListOpen() { return gPopup.popup != nullptr; }

void SetFieldCallback(FieldCallbackProc proc) { gPending = FieldCallback{proc, false, nullptr, 0, nullptr}; }

void SetFieldCallbackWithData(FieldCallbackProc proc, void* object, int32_t value, void* object2) {
  gPending = FieldCallback{proc, true, object, value, object2};
}

int RunFieldCallback(int32_t value, int dataOnly) {
  // Row sizes set for the next popup end with the edit, even when no callback runs.
  gPopup.overrideHeight = gPopup.overrideWidth = 0;
  if (!gPending.proc || (dataOnly && !gPending.withData)) return 0;
  // Copied and cleared before the call, so the callback may install a new one without losing it on
  // return.
  const FieldCallback c = gPending;
  gPending = FieldCallback{};
  c.proc(value, dataOnly, c.object, c.value, c.object2);
  return 1;
}

void FinishFieldEdit() {
  if (gPending.proc && gPending.withData) RunFieldCallback(0, 1);
  ClosePopup();
}

int32_t ShowPopupList(FieldObject* field, int x, int y, const char*) {
  const int32_t current = GetParamValue(field);
  if (gPopup.popup || !field) return current;
  // The row-gap flag stays off while the list is set up.
  const uint16_t type = field->type, innerType = field->inner ? field->inner->type : 0;
  field->type &= static_cast<uint16_t>(~kFieldRowGap);
  if (field->inner) field->inner->type &= static_cast<uint16_t>(~kFieldRowGap);

  // Read before the state is reset, because the reset clears them as well.
  const int overrideHeight = gPopup.overrideHeight, overrideWidth = gPopup.overrideWidth;
  gPopup = PopupListState{};
  gPopup.field = field;
  gPopup.firstValue = FirstParamValue(field);
  gPopup.rows = std::max(1, ValueListCount(field));
  if (field->desc && FieldKind(field->desc) == kListKindField && field->desc->callback && field->width <= 0)
    field->width = static_cast<int16_t>(field->desc->callback(kRowWidthCall, 0, 0, field->desc, field->data));
  SetCursorId(kArrowCursor);
  gPopup.rowHeight = overrideHeight > 0 ? overrideHeight : field->height + std::max(4, CurrentFieldPort().rowHeight);
  gPopup.rowWidth = overrideWidth > 0 ? overrideWidth : std::max<int>(44, field->width);

  // Placed with the current value's row over the field, inside the work
  // area less 10 pixels on each side.
  RECT area = Screen().workArea;
  InflateRect(&area, -kWorkAreaInset, -kWorkAreaInset);
  const int areaHeight = std::max<int>(gPopup.rowHeight, area.bottom - area.top);
  const int areaWidth = std::max<int>(gPopup.rowWidth, area.right - area.left);
  int left = x - 2, top = y - 2;
  const int selected = std::max(0, ValueListIndex(field, current));
  int height = gPopup.rows * gPopup.rowHeight, width = gPopup.rowWidth;
  // With y at 300, rows 16 high and the current value in row 5, the top is 298 - 80 = 218, which
  // puts that row over the field.
  top = std::max<int>(area.top, top - selected * gPopup.rowHeight);
  if (top + height > area.bottom) top = std::max<int>(area.top, area.bottom - height);
  if (height > areaHeight) {
    const int perColumn = std::max(1, areaHeight / gPopup.rowHeight);
    // Rounded up so that the last rows get a column: 100 rows at 37 per column give (100 + 36) /
    // 37 = 3 columns.
    gPopup.columns = (gPopup.rows + perColumn - 1) / perColumn;
    height = perColumn * gPopup.rowHeight;
    top = area.top;
    width = gPopup.columns * gPopup.rowWidth;
    if (width > areaWidth) {
      // Too many columns: one column that scrolls.
      gPopup.columns = 1;
      gPopup.scrolls = true;
      width = gPopup.rowWidth + SystemMetric(SM_CXVSCROLL);
    }
  }
  if (left + width > area.right) left = std::max<int>(area.left, area.right - width);

  RegisterListClass();
  HWND owner = CurrentWindow() && CurrentWindow()->window ? CurrentWindow()->window : FrameWindow();
  CreateWindow(kPopupListClass, nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER, left, top, width + 4, height + 4, owner,
               nullptr, nullptr, nullptr);
  // Without a window no choice can come, so a pending callback with data is run now instead of
  // waiting.
  if (!gPopup.popup) FinishFieldEdit();

  field->type = type;
  if (field->inner) field->inner->type = innerType;
  return gPopup.chosen && !gPending.proc ? gPopup.chosenValue : current;
}

}  // namespace kestrom::fields
