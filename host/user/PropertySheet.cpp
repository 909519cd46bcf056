// Property sheets: a dialog with a tab control over pages (child dialogs
// created when first shown) and OK, Cancel, Apply and Help buttons, or the
// Back, Next and Finish buttons of a wizard.
#include <algorithm>
#include <cstring>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/kernel/System.h"
#include "host/user/CommCtrl.h"
#include "host/user/CommonControls.h"
#include "host/user/DialogManager.h"
#include "host/user/Draw.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

// What an HPROPSHEETPAGE points to. The record is a copy, but its strings and template stay the
// caller's and must live until LoadSpec has read them. Callbacks and the page's WM_INITDIALOG
// receive the address of this copy, so it stays in one place on the heap.
struct _PSP {
  PROPSHEETPAGE page;
  std::vector<BYTE> extra;  // the caller's data after the standard record
};

namespace host::user {
namespace {

// One page of a sheet. The window is null until ShowPage first needs it, and code that walks the
// pages has to allow for that. With ownsHandle set, the handle is destroyed together with the
// sheet.
struct Page {
  HPROPSHEETPAGE handle = nullptr;
  bool ownsHandle = false;
  HWND window = nullptr;
  DialogLayout layout;
  std::string title;
};

// The state of one sheet, shared by its window record and the PropertySheet call. A current of -1
// means no page is shown, tab is null in a wizard, and pageArea is in client pixels of the sheet.
// Once applied is set, even Cancel reports a change.
struct SheetData : ControlData {
  DWORD flags = 0;
  std::vector<Page> pages;
  int current = -1;
  HWND tab = nullptr;
  bool changed = false;
  bool ended = false;
  INT_PTR result = 0;
  bool applied = false;
  int restart = 0;  // ID_PSREBOOTSYSTEM / ID_PSRESTARTWINDOWS
  RECT pageArea{};
};

// Null until PropertySheet has attached the data, so SheetProc passes over the messages sent
// during creation. The returned pointer keeps the data alive while a message is handled, even if
// the window goes away meanwhile.
std::shared_ptr<SheetData> DataOf(HWND sheet) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(sheet);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return std::dynamic_pointer_cast<SheetData>(w->control);
}

HPROPSHEETPAGE MakePage(const PROPSHEETPAGE* p) {
  // A record may lack the last two members, as older and shorter versions of the structure do.
  if (!p || p->dwSize < sizeof(PROPSHEETPAGE) - sizeof(UINT*) - sizeof(LPFNPSPCALLBACK)) return nullptr;
  auto* h = new _PSP;
  // Members beyond a short record's end must read as zero, since the later code tests the flags
  // and pointers without looking at dwSize.
  std::memset(&h->page, 0, sizeof h->page);
  std::memcpy(&h->page, p, std::min<size_t>(p->dwSize, sizeof(PROPSHEETPAGE)));
  // Pages may carry more data after the record; WM_INITDIALOG gives it back.
  if (p->dwSize > sizeof(PROPSHEETPAGE) && p->dwSize < 65536) {
    h->extra.assign(reinterpret_cast<const BYTE*>(p) + sizeof(PROPSHEETPAGE), reinterpret_cast<const BYTE*>(p) + p->dwSize);
  }
  // Paired with PSPCB_RELEASE in DestroyPropertySheetPage.
  if ((h->page.dwFlags & PSP_USECALLBACK) && h->page.pfnCallback) h->page.pfnCallback(nullptr, PSPCB_CREATE, &h->page);
  return h;
}

// Reads the page's template and title without creating a window, so that PropertySheet can measure
// all pages first. On false the callers leave the page out.
bool LoadSpec(Page& page) {
  const PROPSHEETPAGE& p = page.handle->page;
  if (p.dwFlags & PSP_DLGINDIRECT) {
    if (!LayoutFromTemplate(p.pResource, &page.layout)) return false;
  } else {
    const host::DialogResource* res = host::FindDialogResource(p.hInstance, p.pszTemplate);
    if (!res) return false;
    page.layout = LayoutFromResource(*res);
  }
  // A page template may be written as a window of its own. Here it becomes a child without a
  // caption, DS_CONTROL lets the keyboard move between its controls and the sheet's, and it stays
  // hidden until ShowPage has the page's consent.
  page.layout.style = (page.layout.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME)) | WS_CHILD | DS_CONTROL;
  // A title given as a resource number isn't loaded; the template's caption is used instead.
  page.title = (p.dwFlags & PSP_USETITLE) && p.pszTitle && !IS_INTRESOURCE(p.pszTitle) ? p.pszTitle : page.layout.caption;
  return true;
}

// Sends a notification and returns the page's answer. A page never shown has no window and answers
// 0, which the callers take as consent, so it can neither block OK nor be asked to apply anything.
LRESULT NotifyPage(HWND sheet, const Page& page, UINT code, LPARAM lParam = 0) {
  if (!page.window || !IsWindow(page.window)) return 0;
  PSHNOTIFY n{};
  n.lParam = lParam;
  n.hdr.hwndFrom = sheet;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  // Cleared first, or an answer left by an earlier message would be taken for this one when the
  // page doesn't reply.
  SetWindowLongPtr(page.window, DWLP_MSGRESULT, 0);
  LRESULT r = SendMessage(page.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  // A page may answer by its direct return value or through DWLP_MSGRESULT; the direct one counts
  // if it isn't zero.
  return r ? r : GetWindowLongPtr(page.window, DWLP_MSGRESULT);
}

// Changes to another page in a fixed order: the old page agrees to leave, the new one is created
// if need be and accepts, and only then is the old one hidden. A refusal on the way returns false
// with the old page still current and visible.
bool ShowPage(HWND sheet, SheetData& d, int index) {
  if (index < 0 || index >= static_cast<int>(d.pages.size())) return false;
  if (d.current >= 0 && d.current != index) {
    if (NotifyPage(sheet, d.pages[static_cast<size_t>(d.current)], PSN_KILLACTIVE)) return false;
  }
  Page& page = d.pages[static_cast<size_t>(index)];
  if (!page.window) {
    // The lParam is the sheet's own copy of the page record, which the page's WM_INITDIALOG
    // receives.
    page.window = CreateDialogFromLayout(page.handle->page.hInstance, page.layout, sheet, page.handle->page.pfnDlgProc,
                                       reinterpret_cast<LPARAM>(&page.handle->page));
    if (!page.window) return false;
    SetWindowPos(page.window, HWND_TOP, d.pageArea.left, d.pageArea.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Sent while the page is still hidden, so it can prepare its controls before the user sees them.
  LRESULT active = NotifyPage(sheet, page, PSN_SETACTIVE);
  if (active == -1) return false;
  if (d.current >= 0 && d.current != index) ShowWindow(d.pages[static_cast<size_t>(d.current)].window, SW_HIDE);
  d.current = index;
  ShowWindow(page.window, SW_SHOW);
  // Keeps the tab in step when the change came from code or a wizard button. TCM_SETCURSEL sends
  // no TCN_SELCHANGE, so this doesn't lead back here.
  if (d.tab) SendMessage(d.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  return true;
}

// OK and Apply: every created page accepts its values or the sheet stays.
bool Apply(HWND sheet, SheetData& d) {
  // The current page checks its input first, before any page is told to store something.
  if (d.current >= 0 && NotifyPage(sheet, d.pages[static_cast<size_t>(d.current)], PSN_KILLACTIVE)) return false;
  for (size_t i = 0; i < d.pages.size(); ++i) {
    // Pages apply in order and nothing is rolled back: if the third refuses, the first two have
    // already stored their values. The sheet then stays open and still counts as changed.
    LRESULT r = NotifyPage(sheet, d.pages[i], PSN_APPLY);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
      // PSNRET_INVALID brings the refusing page to the front, while the other refusal leaves the
      // user where he is.
      if (r == PSNRET_INVALID) ShowPage(sheet, d, static_cast<int>(i));
      return false;
    }
  }
  d.changed = false;
  d.applied = true;
  if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
  return true;
}

// A modal sheet leaves its RunModal loop here. A modeless one is just marked as ended, and its
// window stays until the owner destroys it.
void End(HWND sheet, SheetData& d, INT_PTR result) {
  d.ended = true;
  d.result = result;
  if (!(d.flags & PSH_MODELESS)) EndDialog(sheet, result);
}

// Handles the sheet's buttons, its tab and the PSM_ messages. Answers go into DWLP_MSGRESULT with
// TRUE as the return value, because a dialog procedure's own return value says just whether the
// message was handled.
INT_PTR CALLBACK SheetProc(HWND sheet, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<SheetData> d = DataOf(sheet);
  if (!d) return FALSE;
  switch (msg) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (!hdr || hdr->hwndFrom != d->tab) return FALSE;
      if (hdr->code == TCN_SELCHANGING) {
        bool refuse = d->current >= 0 && NotifyPage(sheet, d->pages[static_cast<size_t>(d->current)], PSN_KILLACTIVE);
        // TRUE tells the tab control to keep its present selection.
        SetWindowLongPtr(sheet, DWLP_MSGRESULT, refuse ? TRUE : FALSE);
        return TRUE;
      }
      if (hdr->code == TCN_SELCHANGE) {
        int sel = static_cast<int>(SendMessage(d->tab, TCM_GETCURSEL, 0, 0));
        int from = d->current;
        // With no current page, ShowPage sends no second PSN_KILLACTIVE and hides nothing, which
        // is why the old page is hidden further down.
        d->current = -1;  // the old page already agreed to leave
        if (!ShowPage(sheet, *d, sel)) {
          // The new page couldn't be shown: the old one is still visible, so both the index and
          // the tab go back to it.
          d->current = from;
          SendMessage(d->tab, TCM_SETCURSEL, static_cast<WPARAM>(from), 0);
        } else if (from >= 0 && from != sel) {
          ShowWindow(d->pages[static_cast<size_t>(from)].window, SW_HIDE);
        }
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // A restart request from a page becomes the sheet's result in place of 1.
          if (Apply(sheet, *d)) End(sheet, *d, d->restart ? d->restart : 1);
          return TRUE;
        case IDCANCEL: {
          if (d->current >= 0 && NotifyPage(sheet, d->pages[static_cast<size_t>(d->current)], PSN_QUERYCANCEL)) return TRUE;
          for (const Page& p : d->pages) NotifyPage(sheet, p, PSN_RESET);
          // Values stored by an earlier Apply are not undone by Cancel, so the caller still has to
          // hear of a change.
          End(sheet, *d, d->applied ? 1 : 0);
          return TRUE;
        }
        case ID_APPLY_NOW:
          Apply(sheet, *d);
          return TRUE;
        case IDHELP:
          if (d->current >= 0) NotifyPage(sheet, d->pages[static_cast<size_t>(d->current)], PSN_HELP);
          return TRUE;
        case ID_WIZBACK:
        case ID_WIZNEXT: {
          bool back = LOWORD(wParam) == ID_WIZBACK;
          if (d->current < 0) return TRUE;
          LRESULT r = NotifyPage(sheet, d->pages[static_cast<size_t>(d->current)], back ? PSN_WIZBACK : PSN_WIZNEXT);
          if (r == -1) return TRUE;
          int target = d->current + (back ? -1 : 1);
          // Beyond either end ShowPage refuses the index, so Back on page 0, which asks for -1,
          // changes nothing.
          ShowPage(sheet, *d, target);
          return TRUE;
        }
        case ID_WIZFINISH:
          // Any answer but zero keeps the wizard open. Finishing sends no PSN_APPLY, so a wizard's
          // pages store their results on this notification or before.
          if (d->current >= 0 && NotifyPage(sheet, d->pages[static_cast<size_t>(d->current)], PSN_WIZFINISH)) return TRUE;
          End(sheet, *d, 1);
          return TRUE;
        default:
          return FALSE;
      }
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wParam);
      // A page handle takes precedence over the index; if no page has it, the index in wParam is
      // used.
      if (lParam)
        for (size_t i = 0; i < d->pages.size(); ++i)
          if (d->pages[i].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) index = static_cast<int>(i);
      SetWindowLongPtr(sheet, DWLP_MSGRESULT, ShowPage(sheet, *d, index));
      return TRUE;
    }
    case PSM_CHANGED:
      d->changed = true;
      if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, TRUE);
      return TRUE;
    case PSM_UNCHANGED:
      d->changed = false;
      if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
      return TRUE;
    case PSM_CANCELTOCLOSE:
      if (HWND ok = GetDlgItem(sheet, IDOK)) EnableWindow(ok, FALSE);
      SetDlgItemText(sheet, IDCANCEL, "Close");
      return TRUE;
    // Asks the created pages in turn and stops at the first answer that isn't zero.
    case PSM_QUERYSIBLINGS:
      for (const Page& p : d->pages) {
        if (!p.window) continue;
        LRESULT r = SendMessage(p.window, PSM_QUERYSIBLINGS, wParam, lParam);
        if (r) {
          SetWindowLongPtr(sheet, DWLP_MSGRESULT, r);
          return TRUE;
        }
      }
      SetWindowLongPtr(sheet, DWLP_MSGRESULT, 0);
      return TRUE;
    case PSM_APPLY:
      SetWindowLongPtr(sheet, DWLP_MSGRESULT, Apply(sheet, *d));
      return TRUE;
    case PSM_SETTITLE:
      if (lParam && !IS_INTRESOURCE(lParam)) {
        std::string title = reinterpret_cast<const char*>(lParam);
        if (wParam & PSH_PROPTITLE) title = "Properties for " + title;
        SetWindowText(sheet, title.c_str());
      }
      return TRUE;
    case PSM_SETWIZBUTTONS:
      // In a wizard, Finish takes the place of Next: either finish flag hides the one and shows
      // the other, and PSWIZB_DISABLEDFINISH alone shows it greyed.
      if (HWND b = GetDlgItem(sheet, ID_WIZBACK)) EnableWindow(b, (lParam & PSWIZB_BACK) != 0);
      if (HWND b = GetDlgItem(sheet, ID_WIZNEXT)) {
        EnableWindow(b, (lParam & PSWIZB_NEXT) != 0);
        ShowWindow(b, (lParam & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) ? SW_HIDE : SW_SHOW);
      }
      if (HWND b = GetDlgItem(sheet, ID_WIZFINISH)) {
        ShowWindow(b, (lParam & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) ? SW_SHOW : SW_HIDE);
        EnableWindow(b, (lParam & PSWIZB_FINISH) != 0);
      }
      return TRUE;
    case PSM_PRESSBUTTON: {
      // The order is that of the PSBTN_ values, which index it: 0 presses Back, 3 OK and 6 Help.
      // Larger values are ignored.
      static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
      if (wParam < std::size(ids)) SendMessage(sheet, WM_COMMAND, MAKEWPARAM(ids[wParam], BN_CLICKED), 0);
      return TRUE;
    }
    case PSM_GETTABCONTROL:
      SetWindowLongPtr(sheet, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(d->tab));
      return TRUE;
    case PSM_ISDIALOGMESSAGE:
      // Lets the message loop of a modeless sheet's owner give the sheet its keyboard handling.
      SetWindowLongPtr(sheet, DWLP_MSGRESULT, lParam ? IsDialogMessage(sheet, reinterpret_cast<LPMSG>(lParam)) : FALSE);
      return TRUE;
    case PSM_GETCURRENTPAGEHWND:
      // Null once the sheet was closed: a modeless sheet's owner then destroys it.
      SetWindowLongPtr(sheet, DWLP_MSGRESULT,
                       d->ended || d->current < 0 ? 0 : reinterpret_cast<LONG_PTR>(d->pages[static_cast<size_t>(d->current)].window));
      return TRUE;
    case PSM_REBOOTSYSTEM:
      d->restart = ID_PSREBOOTSYSTEM;
      return TRUE;
    case PSM_RESTARTWINDOWS:
      // A reboot outranks a restart of Windows, whichever was asked for first.
      if (d->restart != ID_PSREBOOTSYSTEM) d->restart = ID_PSRESTARTWINDOWS;
      return TRUE;
    case PSM_ADDPAGE: {
      Page p;
      p.handle = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      if (!p.handle || !LoadSpec(p)) return TRUE;
      d->pages.push_back(p);
      TCITEM item{TCIF_TEXT, 0, 0, const_cast<char*>(p.title.c_str()), 0, -1, 0};
      // The page was added to the list just before, so its index is the size less one and matches
      // the new tab.
      SendMessage(d->tab, TCM_INSERTITEM, d->pages.size() - 1, reinterpret_cast<LPARAM>(&item));
      return TRUE;
    }
    case PSM_REMOVEPAGE: {
      int index = static_cast<int>(wParam);
      if (lParam)
        for (size_t i = 0; i < d->pages.size(); ++i)
          if (d->pages[i].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) index = static_cast<int>(i);
      if (index < 0 || index >= static_cast<int>(d->pages.size())) return TRUE;
      // A copy, as the element itself is erased below. Page and tab are both removed so that their
      // indexes keep matching.
      Page p = d->pages[static_cast<size_t>(index)];
      if (p.window) DestroyWindow(p.window);
      d->pages.erase(d->pages.begin() + index);
      SendMessage(d->tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
      if (d->current == index) {
        // The removed page can't be asked to leave any more, so there is no current page while the
        // next one is chosen. With three pages, removing the last shows index 1; when none is left
        // the index is -1 and ShowPage declines.
        d->current = -1;
        ShowPage(sheet, *d, std::min(index, static_cast<int>(d->pages.size()) - 1));
      } else if (d->current > index) {
        // The pages behind the gap moved down by one: with page 2 current, removing page 0 makes
        // it page 1.
        --d->current;
      }
      return TRUE;
    }
    case WM_NCDESTROY:
      // After the pages' own windows are gone, which may still read their records.
      for (Page& p : d->pages)
        if (p.ownsHandle) DestroyPropertySheetPage(p.handle);
      d->pages.clear();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace
}  // namespace host::user

HPROPSHEETPAGE CreatePropertySheetPage(LPCPROPSHEETPAGE page) { return host::user::MakePage(page); }

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return FALSE;
  // The callback runs before the delete because it receives the record and may still read it.
  if ((page->page.dwFlags & PSP_USECALLBACK) && page->page.pfnCallback) page->page.pfnCallback(nullptr, PSPCB_RELEASE, &page->page);
  delete page;
  return TRUE;
}

// Returns -1 on failure, the window handle for a modeless sheet, and otherwise the result given to
// End: 0 for Cancel with nothing applied, 1 or a restart code for the rest.
INT_PTR PropertySheet(LPCPROPSHEETHEADER header) {
  using namespace host::user;
  if (!header || header->dwSize < sizeof(PROPSHEETHEADER) - sizeof(PFNPROPSHEETCALLBACK)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto data = std::make_shared<SheetData>();
  data->flags = header->dwFlags;
  // The pages, from records (each dwSize bytes long) or from handles.
  for (UINT i = 0; i < header->nPages; ++i) {
    Page p;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      const BYTE* base = reinterpret_cast<const BYTE*>(header->ppsp);
      size_t offset = 0;
      // Records may differ in length, so the start of each is the sum of the sizes before it.
      // After records of 60 and 48 bytes the third starts at 108.
      for (UINT k = 0; k < i; ++k) offset += reinterpret_cast<const PROPSHEETPAGE*>(base + offset)->dwSize;
      p.handle = MakePage(reinterpret_cast<const PROPSHEETPAGE*>(base + offset));
      p.ownsHandle = true;
    } else {
      p.handle = header->phpage ? header->phpage[i] : nullptr;
      // Handles passed in now belong to the sheet, and the caller must not destroy them as well.
      p.ownsHandle = true;
    }
    if (!p.handle || !LoadSpec(p)) {
      if (p.ownsHandle && p.handle) DestroyPropertySheetPage(p.handle);
      // A page that can't be loaded is left out and the others still appear, with the later ones
      // moving down an index.
      continue;
    }
    data->pages.push_back(p);
  }
  if (data->pages.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }

  // The sheet's size: the largest page, in its own dialog units.
  LONG bx, by;
  DialogBaseUnits(nullptr, &bx, &by);
  // The smallest page area, in dialog units; larger pages widen it.
  short cx = 212, cy = 188;
  for (const Page& p : data->pages) {
    cx = std::max<short>(cx, p.layout.cx);
    cy = std::max<short>(cy, p.layout.cy);
  }
  const host::user::DialogLayout& first = data->pages.front().layout;
  bool wizard = (header->dwFlags & PSH_WIZARD) != 0;
  DialogLayout layout;
  layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_3DLOOK;
  layout.font = first.font.empty() ? "MS Sans Serif" : first.font;
  layout.pointSize = first.font.empty() ? 8 : first.pointSize;
  std::string caption = header->pszCaption && !IS_INTRESOURCE(header->pszCaption) ? header->pszCaption : "";
  if (header->dwFlags & PSH_PROPTITLE) caption = "Properties for " + caption;
  layout.caption = caption;
  // The 20 extra units leave room for the row of tabs. At the smallest size the tab is 208 high,
  // the buttons start at 222 and the sheet measures 226 by 243.
  short tabTop = 7, tabHeight = static_cast<short>(cy + 20);
  short buttonsTop = static_cast<short>(tabTop + tabHeight + 7);
  layout.cx = static_cast<short>(cx + 14);
  layout.cy = static_cast<short>(buttonsTop + 14 + 7);
  if (!wizard) layout.items.push_back({WC_TABCONTROL, "", ID_PSTABCONTROL, 7, tabTop, static_cast<short>(cx), tabHeight, WS_TABSTOP | WS_CLIPSIBLINGS | WS_VISIBLE, 0, nullptr});
  short x = static_cast<short>(layout.cx - 7);
  auto button = [&](const char* text, int id, DWORD style) {
    // Places each button to the left of the previous one, 50 wide with a gap of 4. In a sheet 226
    // wide the first three start at 169, 115 and 61.
    x = static_cast<short>(x - 50);
    layout.items.push_back({"Button", text, id, x, buttonsTop, 50, 14, static_cast<DWORD>(style | WS_TABSTOP | WS_VISIBLE), 0, nullptr});
    x = static_cast<short>(x - 4);
  };
  if (header->dwFlags & PSH_HASHELP) button("Help", IDHELP, BS_PUSHBUTTON);
  if (wizard) {
    button("Cancel", IDCANCEL, BS_PUSHBUTTON);
    button("Finish", ID_WIZFINISH, BS_PUSHBUTTON);
    button("&Next >", ID_WIZNEXT, BS_DEFPUSHBUTTON);
    button("< &Back", ID_WIZBACK, BS_PUSHBUTTON);
  } else {
    if (!(header->dwFlags & PSH_NOAPPLYNOW)) button("&Apply", ID_APPLY_NOW, BS_PUSHBUTTON | WS_DISABLED);
    button("Cancel", IDCANCEL, BS_PUSHBUTTON);
    button("OK", IDOK, BS_DEFPUSHBUTTON);
  }
  // Buttons were added right to left; the tab order runs left to right.
  std::reverse(layout.items.begin() + (wizard ? 0 : 1), layout.items.end());

  HWND owner = header->hwndParent;
  HWND sheet = CreateDialogFromLayout(header->hInstance, layout, owner, SheetProc, 0);
  if (!sheet) return -1;
  {
    std::shared_ptr<WindowRecord> w = FindWindowRecord(sheet);
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // From here on SheetProc finds its state. The window record holds a share of it, which keeps a
    // modeless sheet's data alive after this function returns.
    w->control = data;
  }
  data->tab = GetDlgItem(sheet, ID_PSTABCONTROL);
  RECT area;
  if (data->tab) {
    GetWindowRect(data->tab, &area);
    POINT tl{area.left, area.top}, br{area.right, area.bottom};
    ScreenToClient(sheet, &tl);
    ScreenToClient(sheet, &br);
    area = RECT{tl.x, tl.y, br.x, br.y};
    // Turns the tab control's whole rectangle into the part below the tabs, where the pages go.
    SendMessage(data->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // The tab's display area holds the largest page: the tab, the sheet and
    // the buttons below it grow by what is missing.
    RECT page{0, 0, cx, cy};
    // Converts the page size to pixels with the sheet's own font, since the estimate in dialog
    // units can fall short of what the tab control leaves free.
    MapDialogRect(sheet, &page);
    // If the page needs 320 pixels and the area has 310, dx is 10. An area that is already large
    // enough isn't shrunk.
    const int dx = std::max<int>(0, (page.right - page.left) - (area.right - area.left));
    const int dy = std::max<int>(0, (page.bottom - page.top) - (area.bottom - area.top));
    if (dx || dy) {
      SetWindowPos(data->tab, nullptr, 0, 0, br.x - tl.x + dx, br.y - tl.y + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == data->tab) continue;
        RECT r;
        GetWindowRect(c, &r);
        POINT at{r.left, r.top};
        ScreenToClient(sheet, &at);
        // The remaining children are the buttons below the tab, so moving them by the same amount
        // keeps their distance from the right and bottom edges.
        SetWindowPos(c, nullptr, at.x + dx, at.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      RECT outer;
      GetWindowRect(sheet, &outer);
      SetWindowPos(sheet, nullptr, 0, 0, outer.right - outer.left + dx, outer.bottom - outer.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      area.right += dx;
      area.bottom += dy;
    }
    for (size_t i = 0; i < data->pages.size(); ++i) {
      TCITEM item{TCIF_TEXT, 0, 0, const_cast<char*>(data->pages[i].title.c_str()), 0, -1, 0};
      SendMessage(data->tab, TCM_INSERTITEM, i, reinterpret_cast<LPARAM>(&item));
    }
  } else {
    // A wizard has no tab control, so its pages sit 7 dialog units from the corner. With base
    // units of 8 and 16 that is 14 pixels each way. The zero right and bottom don't matter, as
    // ShowPage uses just the position.
    area = RECT{MulDiv(7, bx, 4), MulDiv(7, by, 8), 0, 0};
  }
  // Must be set before the first ShowPage, which places the new page by it.
  data->pageArea = area;
  UINT start = 0;
  // The start page is sought by title. If several match the last one wins, and if none does the
  // sheet opens on the first page, as it also does for an index out of range.
  if (header->dwFlags & PSH_USEPSTARTPAGE) {
    for (size_t i = 0; i < data->pages.size(); ++i)
      if (header->pStartPage && !IS_INTRESOURCE(header->pStartPage) && data->pages[i].title == header->pStartPage)
        start = static_cast<UINT>(i);
  } else if (header->nStartPage < data->pages.size()) {
    start = header->nStartPage;
  }
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) header->pfnCallback(sheet, PSCB_INITIALIZED, 0);
  // Comes before the first page is shown, so that the page can choose other buttons during its
  // PSN_SETACTIVE.
  if (wizard) SendMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
  ShowPage(sheet, *data, static_cast<int>(start));
  // No page is current if the first one refused or couldn't be created, and the focus is then left
  // alone.
  if (data->current >= 0) SetFocus(GetNextDlgTabItem(data->pages[static_cast<size_t>(data->current)].window, nullptr, FALSE));
  if (header->dwFlags & PSH_MODELESS) {
    ShowWindow(sheet, SW_SHOW);
    return reinterpret_cast<INT_PTR>(sheet);
  }
  INT_PTR result = RunModal(sheet, owner ? RootWindow(owner) : nullptr, 0, caption);
  return result < 0 ? -1 : result;
}
