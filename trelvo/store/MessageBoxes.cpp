/*
 * Shows message boxes and two- or three-button requesters, and formats internal failures for the
 * crash log. MessageBoxId and MessageBoxText first offer their text to PostMessageToMainThread:
 * from a worker thread it goes into one mutex-guarded slot and a posted message tells the main
 * frame, which collects it with TakeHandedOverMessage. Otherwise the box opens on the calling
 * thread, as it does for MessageBoxTextHelp and the requesters. The requesters share
 * RequesterProc, which works on a context on the caller's stack; that holds because the dialog is
 * modal.
 */
#include "trelvo/store/MessageBoxes.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/base/Format.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Threads.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/CrashLog.h"

namespace {

// The text of a box handed from a worker thread to the main frame. A newer
// hand-over replaces a text that was not shown yet.
std::mutex gHandOverMutex;
std::string gHandOverText;

HWND MainWindow() { return g_MainFrame ? g_MainFrame->m_hWnd : nullptr; }

int FrameworkMessageBox(const char* text, UINT type) {
  char title[256];
  LoadResString(IDS_PROGRAM_TITLE, title, sizeof title);
  return MessageBox(MainWindow(), text, title, type);
}

// --- Requesters -------------------------------------------------------------

struct RequesterContext {
  const char* text;
  // Texts and ids are paired by index, and just the first buttonCount entries of both arrays are
  // used.
  UINT buttonTexts[3];
  int buttonIds[3];
  int buttonCount;
  int* flag;  // non-null when the check box is shown
};

// Rectangle of a child in its dialog's client coordinates.
RECT ChildRect(HWND dialog, HWND child) {
  // GetWindowRect answers in screen coordinates, but MoveWindow places a child relative to its
  // parent's client area, so both corners are converted.
  RECT r;
  GetWindowRect(child, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

// Shifts a control by dx, dy and grows it by dw, dh. A control the dialog lacks is skipped, so the
// layout can name the check box without knowing which template is open.
void MoveChild(HWND dialog, int id, int dx, int dy, int dw, int dh) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return;
  RECT r = ChildRect(dialog, c);
  MoveWindow(c, r.left + dx, r.top + dy, r.right - r.left + dw, r.bottom - r.top + dh, TRUE);
}

// Pixel width of the widest word that a blank or line break follows.
LONG WidestWord(HWND control, HFONT font, const char* text) {
  HDC dc = GetDC(control);
  if (!dc) return 0;
  // A fresh device context does not carry the dialog's font, so measuring without this would give
  // wrong widths. The old font is selected back before the context is released.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  LONG widest = 0;
  const char* p = text;
  while (*p) {
    const char* start = p;
    while (*p && *p != ' ' && *p != '\n' && *p != '\r') ++p;
    if (*p && p > start) {
      SIZE s{0, 0};
      if (GetTextExtentPoint32(dc, start, static_cast<int>(p - start), &s)) widest = std::max(widest, s.cx);
    }
    while (*p == ' ' || *p == '\n' || *p == '\r') ++p;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return widest;
}

// Collects the new outer rectangle in `frame` while moving the controls, and sizes the dialog
// itself once at the end.
void LayOutTwoButtonRequester(HWND dialog, const RequesterContext& ctx) {
  HWND textControl = GetDlgItem(dialog, IDC_REQUESTER_TEXT);
  if (!textControl) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  LONG need = WidestWord(textControl, font, ctx.text);
  RECT client;
  GetClientRect(textControl, &client);
  RECT frame;
  GetWindowRect(dialog, &frame);
  const int movable[] = {1, 2, IDC_REQUESTER_DONT_SHOW};
  if (need > client.right) {
    // With 31 pixels missing, the left edge moves out by 15 and the right by 16. The text grows by
    // the full 31 and the buttons shift by 15, which keeps them centred.
    int diff = need - client.right;
    frame.left -= diff / 2;
    frame.right += diff - diff / 2;
    MoveChild(dialog, IDC_REQUESTER_TEXT, 0, 0, diff, 0);
    for (int id : movable) MoveChild(dialog, id, diff / 2, 0, 0, 0);
  }
  // A text under 80 characters needs less height: text and dialog lose 25 pixels and the buttons
  // move up by the same amount.
  if (std::strlen(ctx.text) < 80) {
    frame.bottom -= 25;
    MoveChild(dialog, IDC_REQUESTER_TEXT, 0, 0, 0, -25);
    for (int id : movable) MoveChild(dialog, id, 0, -25, 0, 0);
  }
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // Centres the dialog in the screen area the taskbar leaves free: with a work area from 0 to 1920
  // and a width of 400, the left edge lands at 760.
  MoveWindow(dialog, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2, w, h,
             TRUE);
}

INT_PTR CALLBACK RequesterProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Windows sends some messages earlier, hence
  // the check under WM_COMMAND.
  auto* ctx = reinterpret_cast<RequesterContext*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      ctx = reinterpret_cast<RequesterContext*>(lParam);
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      char buf[kResStringSize];
      SetWindowText(dialog, LoadResString(IDS_PROGRAM_TITLE, buf, sizeof buf));
      SetDlgItemText(dialog, IDC_REQUESTER_TEXT, ctx->text);
      for (int i = 0; i < ctx->buttonCount; ++i)
        SetDlgItemText(dialog, ctx->buttonIds[i], LoadResString(ctx->buttonTexts[i], buf, sizeof buf));
      if (ctx->buttonCount == 2) LayOutTwoButtonRequester(dialog, *ctx);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (!ctx) return FALSE;
      for (int i = 0; i < ctx->buttonCount; ++i) {
        if (ctx->buttonIds[i] != id) continue;
        // The flag means "show this again", so a ticked box stores 0. It is read before EndDialog,
        // while the check box still exists.
        if (ctx->flag) *ctx->flag = IsDlgButtonChecked(dialog, IDC_REQUESTER_DONT_SHOW) == BST_CHECKED ? 0 : 1;
        EndDialog(dialog, id);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Carries out the command messages waiting in the thread's queue, dropping
// queued cancel commands, so that they do not act on the requester.
void DrainPendingCommands() {
  MSG m;
  // The null window takes commands for any window of this thread; the message range leaves other
  // kinds of message queued.
  while (PeekMessage(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    if (m.wParam == 2) continue;
    DispatchMessage(&m);
  }
}

}  // namespace

bool TakeHandedOverMessage(std::string& text) {
  std::lock_guard<std::mutex> lock(gHandOverMutex);
  if (gHandOverText.empty()) return false;
  // The swap puts the caller's old string into the slot, so the slot must be cleared or that
  // string would later pass for a waiting message.
  text.swap(gHandOverText);
  gHandOverText.clear();
  return true;
}

int PostMessageToMainThread(const char* text, UINT type) {
  HWND frame = MainWindow();
  if (!frame || GetCurrentThreadId() == g_MainThreadId) return 0;
  {
    // The text is stored before the message is posted, so the frame's handler cannot run ahead of
    // it. The lock ends with this block and is not held during the post.
    std::lock_guard<std::mutex> lock(gHandOverMutex);
    gHandOverText = text ? text : "";
  }
  // A failed post also returns 0, which makes the caller show the box itself.
  return PostMessage(frame, WM_FRAME_MESSAGEBOX, type, 0) ? 1 : 0;
}

int MessageBoxId(UINT textId, UINT type) {
  char text[kResStringSize];
  LoadResString(textId, text, sizeof text);
  // The 1 equals IDOK and comes back before the user has seen the box, so on a worker thread the
  // result is not the user's answer.
  if (PostMessageToMainThread(text, type)) return 1;
  int result = FrameworkMessageBox(text, type);
  // MessageBox returns 0 when the box could not be created; the status bar then carries a fixed
  // text instead.
  if (result == 0 && g_MainFrame) g_MainFrame->PostStatusText(kNoMemoryStatusText);
  return result;
}

int MessageBoxText(const char* text, UINT type) {
  if (PostMessageToMainThread(text, type)) return 1;
  int result = FrameworkMessageBox(text ? text : "", type);
  // Unlike MessageBoxId, this falls back to the message's own text in the status bar.
  if (result == 0 && g_MainFrame) g_MainFrame->PostStatusText(text ? text : "");
  return result;
}

void MessageBoxTextHelp(const char* text, DWORD helpContext) {
  char title[256];
  LoadResString(IDS_PROGRAM_TITLE, title, sizeof title);
  MSGBOXPARAMS p{};
  p.cbSize = sizeof p;
  p.hwndOwner = MainWindow();
  p.lpszText = text ? text : "";
  p.lpszCaption = title;
  p.dwStyle = MB_OK;
  p.dwContextHelpId = helpContext;
  if (MessageBoxIndirect(&p) == 0 && g_MainFrame) g_MainFrame->PostStatusText(kNoMemoryStatusText);
}

int InternalFailure(const char* message, const char* file, long line) {
  // The entry is built in a buffer of 260 characters; a longer message is cut.
  char entry[260];
  int n = wnsprintf(entry, sizeof entry, "Internal Failure !\n\n%s\n", message ? message : "");
  if (file) wnsprintf(entry + n, static_cast<int>(sizeof entry) - n, "File: %s\nLine: %ld\n", file, static_cast<LONG>(line));
  return WriteCrashLog(entry, 1);
}

int TwoReq(const char* text, UINT firstButtonId, UINT secondButtonId, int* flag) {
  EnsureProgramResources();
  DrainPendingCommands();
  // A null flag or one that is already 0 selects the template without the check box; the requester
  // is still shown.
  bool withCheck = flag && *flag != 0;
  // Ids 1 and 2 are IDOK and IDCANCEL, so Escape counts as the second button.
  RequesterContext ctx{text ? text : "", {firstButtonId, secondButtonId, 0}, {1, 2, 0}, 2, withCheck ? flag : nullptr};
  int dialogId = withCheck ? IDD_TWO_BUTTON_REQUESTER_CHECK : IDD_TWO_BUTTON_REQUESTER;
  INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(dialogId), MainWindow(), RequesterProc,
                             reinterpret_cast<LPARAM>(&ctx));
  // A dialog that could not be opened gives 0 or -1 and so reads like the second button.
  return r == 1 ? 1 : 0;
}

int TwoReqId(UINT textId, UINT firstButtonId, UINT secondButtonId, int* flag) {
  char text[kResStringSize];
  return TwoReq(LoadResString(textId, text, sizeof text), firstButtonId, secondButtonId, flag);
}

int ThreeReq(const char* text, UINT firstButtonId, UINT secondButtonId, UINT thirdButtonId) {
  EnsureProgramResources();
  RequesterContext ctx{text ? text : "", {firstButtonId, secondButtonId, thirdButtonId}, {1, 2, 5}, 3, nullptr};
  INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_THREE_BUTTON_REQUESTER), MainWindow(),
                             RequesterProc, reinterpret_cast<LPARAM>(&ctx));
  // Escape arrives as id 2, the second button. Any other result, such as -1 for a dialog that
  // failed to open, becomes 0.
  return (r == 1 || r == 2 || r == 5) ? static_cast<int>(r) : 0;
}

int ThreeReqId(UINT textId, UINT firstButtonId, UINT secondButtonId, UINT thirdButtonId) {
  char text[kResStringSize];
  return ThreeReq(LoadResString(textId, text, sizeof text), firstButtonId, secondButtonId, thirdButtonId);
}
