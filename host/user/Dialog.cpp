#include "host/user/Dialog.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/kernel/System.h"
#include "host/user/Resources.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// Private message that runs a queued test script inside the modal loop.
constexpr UINT kRunScriptMessage = 0x03FE;

void BaseUnits(HFONT font, LONG& x, LONG& y) {
  x = 6;
  y = 13;
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
    x = tm.tmAveCharWidth;
    y = tm.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

RECT ToPixels(LONG bx, LONG by, short x, short y, short cx, short cy) {
  RECT r;
  r.left = MulDiv(x, bx, 4);
  r.top = MulDiv(y, by, 8);
  r.right = r.left + MulDiv(cx, bx, 4);
  r.bottom = r.top + MulDiv(cy, by, 8);
  return r;
}

bool ResultIsReturnValue(UINT msg) {
  // For these the dialog procedure's own return value is the result.
  return msg == WM_INITDIALOG || (msg >= 0x0132 && msg <= 0x0138) /* WM_CTLCOLOR* */ ||
         msg == 0x0039 /* WM_COMPAREITEM */ || msg == 0x002E /* WM_VKEYTOITEM */ ||
         msg == 0x002F /* WM_CHARTOITEM */ || msg == 0x0037 /* WM_QUERYDRAGICON */;
}

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  if (msg == kRunScriptMessage) {
    std::function<void(HWND)> script;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      script.swap(w->script);
    }
    if (script) script(hwnd);
    return 0;
  }
  DLGPROC proc;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    proc = w->dlgProc;
  }
  if (proc) {
    INT_PTR r = proc(hwnd, msg, wParam, lParam);
    if (r) {
      if (ResultIsReturnValue(msg)) return r;
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return w->msgResult;
    }
  }
  return DefDlgProc(hwnd, msg, wParam, lParam);
}

int DefaultButton(HWND dialog) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(dialog);
  if (!w) return IDOK;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->defaultId;
}

HWND CreateFromResource(HINSTANCE instance, const DialogResource& res, HWND parent, DLGPROC proc, LPARAM param) {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DialogWindowProc;
    wc.lpszClassName = "#32770";
    wc.cbWndExtra = 30;
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;

  HFONT font = nullptr;
  if (!res.font.empty())
    font = CreateFont(-MulDiv(res.pointSize, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0,
                      0, res.font.c_str());
  LONG bx, by;
  BaseUnits(font, bx, by);

  DWORD style = (res.style & ~static_cast<DWORD>(WS_VISIBLE)) | WS_POPUP;
  if (res.style & WS_CHILD) style = res.style & ~static_cast<DWORD>(WS_VISIBLE | WS_POPUP);
  RECT client = ToPixels(bx, by, res.x, res.y, res.cx, res.cy);
  WindowRecord probe;
  probe.style = style;
  probe.isDialog = true;
  RECT nc = NonClientInsets(probe);
  int width = client.right - client.left + nc.left + nc.right;
  int height = client.bottom - client.top + nc.top + nc.bottom;
  POINT at{client.left, client.top};
  if (res.style & DS_CENTER) {
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    at.x = work.left + (work.right - work.left - width) / 2;
    at.y = work.top + (work.bottom - work.top - height) / 2;
  } else if (parent && !(style & WS_CHILD)) {
    ClientToScreen(parent, &at);
  }

  HWND hwnd = CreateWindowEx(0, "#32770", res.caption.c_str(), style, at.x, at.y, width, height, parent, nullptr,
                             instance, nullptr);
  if (!hwnd) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    w->isDialog = true;
    w->dlgProc = proc;
    w->dialogId = res.id;
    w->ownedFont = font;
    w->font = font;
  }
  HWND firstTab = nullptr;
  bool haveDefault = false;
  for (const DialogItem& item : res.items) {
    RECT r = ToPixels(bx, by, item.x, item.y, item.cx, item.cy);
    HWND c = CreateWindowEx(0, item.className, item.text ? item.text : "", item.style | WS_CHILD, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    if (!c) continue;
    if (font) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!firstTab && (item.style & WS_TABSTOP)) firstTab = c;
    if (!haveDefault && host::EqualNoCase(item.className, "BUTTON") &&
        (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      w->defaultId = item.id;
      haveDefault = true;
    }
  }
  if (SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) && firstTab) SetFocus(firstTab);
  if ((res.style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

bool Ended(const std::shared_ptr<WindowRecord>& w) {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->dialogEnded;
}

}  // namespace
}  // namespace host::user

using host::user::FindWindowRecord;
using host::user::TableMutex;
using host::user::WindowRecord;

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const host::DialogResource* res = host::FindDialogResource(instance, templateName);
  if (!res) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  host::DialogResource copy = *res;
  HWND hwnd = host::user::CreateFromResource(instance, copy, parent, proc, param);
  if (!hwnd) return -1;
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  bool ownerWasEnabled = parent && IsWindowEnabled(parent);
  if (ownerWasEnabled) EnableWindow(parent, FALSE);

  host::test::DialogScript script;
  bool scripted = host::user::TakeDialogScript(copy.id, script);
  if (!scripted) {
    // No window is presented: the dialog answers with its default button.
    int id = host::user::DefaultButton(hwnd);
    std::fprintf(stderr, "[dialog %d \"%s\"] no answer given: pressing its default button %d\n", copy.id,
                 copy.caption.c_str(), id);
    script = [id](HWND d) {
      if (HWND b = GetDlgItem(d, id))
        SendMessage(b, BM_CLICK, 0, 0);
      else
        SendMessage(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    };
  }
  if (!host::user::Ended(w)) {
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      w->script = std::move(script);
    }
    ShowWindow(hwnd, SW_SHOW);
    PostMessage(hwnd, host::user::kRunScriptMessage, 0, 0);
  }
  bool quit = false;
  int quitCode = 0;
  while (!host::user::Ended(w) && IsWindow(hwnd)) {
    MSG m;
    BOOL got = GetMessage(&m, nullptr, 0, 0);
    if (got == FALSE) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (got == -1) break;
    if (!IsDialogMessage(hwnd, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  INT_PTR result;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    result = w->dialogEnded ? w->dialogResult : -1;
  }
  if (ownerWasEnabled) EnableWindow(parent, TRUE);
  host::user::RecordDialog({copy.id, copy.caption, scripted, result});
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  // A quit request that ended the loop is left for the outer loop.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return DialogBoxParam(instance, templateName, parent, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const host::DialogResource* res = host::FindDialogResource(instance, templateName);
  if (!res) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  host::DialogResource copy = *res;
  return host::user::CreateFromResource(instance, copy, parent, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(dialog);
  if (!w || !w->isDialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    w->dialogEnded = true;
    w->dialogResult = result;
  }
  ShowWindow(dialog, SW_HIDE);
  // Wakes the modal loop, which tests the ended flag after each message.
  PostMessage(dialog, WM_NULL, 0, 0);
  return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(dialog);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case DM_GETDEFID: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return MAKELONG(w->defaultId, DC_HASDEFID);
    }
    case DM_SETDEFID: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      w->defaultId = static_cast<int>(wParam);
      return TRUE;
    }
    case WM_NCDESTROY: {
      HFONT f;
      {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        f = w->ownedFont;
        w->ownedFont = nullptr;
      }
      if (f) DeleteObject(f);
      return 0;
    }
    default:
      return DefWindowProc(dialog, msg, wParam, lParam);
  }
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!msg || !msg->hwnd || !IsWindow(dialog)) return FALSE;
  bool ours = false;
  for (HWND h = msg->hwnd; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
    if (h == dialog) {
      ours = true;
      break;
    }
  if (!ours) return FALSE;
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    int id = msg->wParam == VK_RETURN ? host::user::DefaultButton(dialog) : IDCANCEL;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowText(c, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char buf[16];
  if (isSigned)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    std::snprintf(buf, sizeof buf, "%u", value);
  return SetDlgItemText(dialog, id, buf);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  char buf[64];
  if (translated) *translated = FALSE;
  if (!GetDlgItemText(dialog, id, buf, sizeof buf)) return 0;
  char* p = buf;
  while (*p == ' ') ++p;
  char* end = nullptr;
  errno = 0;
  long long v = isSigned ? std::strtoll(p, &end, 10) : static_cast<long long>(std::strtoull(p, &end, 10));
  while (end && *end == ' ') ++end;
  if (end == p || (end && *end) || errno) return 0;
  if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(dialog);
  if (!w || !w->isDialog || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HFONT font;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    font = w->font;
  }
  LONG bx, by;
  host::user::BaseUnits(font, bx, by);
  rect->left = MulDiv(rect->left, bx, 4);
  rect->right = MulDiv(rect->right, bx, 4);
  rect->top = MulDiv(rect->top, by, 8);
  rect->bottom = MulDiv(rect->bottom, by, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  LONG bx, by;
  host::user::BaseUnits(nullptr, bx, by);
  return MAKELONG(bx, by);
}
