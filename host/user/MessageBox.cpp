#include "host/user/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/gdi/Fonts.h"
#include "host/gdi/Text.h"
#include "host/kernel/System.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/DialogManager.h"
#include "host/user/Draw.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace {

std::vector<int> Buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

const char* ButtonName(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDHELP: return "Help";
    default: return "?";
  }
}

// The labels on the box's buttons, with their mnemonics.
const char* ButtonLabel(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDHELP: return "Help";
    default: return "?";
  }
}

LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    int id = LOWORD(wParam);
    if (id == IDHELP) return TRUE;
    // Escape (IDCANCEL) ends the box only when it has a Cancel button, or only OK.
    if (id == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) {
      if (GetDlgItem(dialog, IDOK) && !GetDlgItem(dialog, IDYES) && !GetDlgItem(dialog, IDRETRY)) EndDialog(dialog, IDOK);
      return TRUE;
    }
    if (GetDlgItem(dialog, id)) EndDialog(dialog, id);
    return TRUE;
  }
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// The box as a real dialog on the display: icon, text and buttons.
int ShowDialog(HWND owner, const std::string& text, const std::string& caption, UINT type, const std::vector<int>& buttons,
               size_t def) {
  host::user::DialogLayout layout;
  layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_3DLOOK;
  layout.caption = caption;
  layout.font = "MS Sans Serif";
  layout.pointSize = 8;
  // Measure the text in dialog units of the box's font.
  HFONT font = CreateFont(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  LONG bx, by;
  host::user::DialogBaseUnits(font, &bx, &by);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, MulDiv(260, bx, 4), 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  short textCx = static_cast<short>(MulDiv(r.right - r.left, 4, bx) + 4);
  short textCy = static_cast<short>(MulDiv(r.bottom - r.top, 8, by) + 2);
  bool icon = IconOf(type) != nullptr;
  short left = icon ? 37 : 10;
  short buttonsCx = static_cast<short>(buttons.size() * 54 - 4);
  // The title bar shows the caption whole.
  const short titleCx = static_cast<short>(std::min(MulDiv(host::user::WholeCaptionWidth(caption), 4, bx), 600));
  layout.cx = std::max({static_cast<short>(left + textCx + 10), static_cast<short>(buttonsCx + 20), titleCx});
  short textTop = 10;
  short buttonsTop = static_cast<short>(std::max<short>(textTop + textCy, icon ? 34 : 0) + 10);
  layout.cy = static_cast<short>(buttonsTop + 14 + 7);
  if (icon) {
    layout.items.push_back({"Static", "", -1, 10, 10, 21, 20, SS_ICON | WS_VISIBLE, 0, nullptr});
  }
  layout.items.push_back({"Static", text, 0xFFFF, left, textTop, textCx, textCy, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 0, nullptr});
  short x = static_cast<short>((layout.cx - buttonsCx) / 2);
  for (size_t i = 0; i < buttons.size(); ++i) {
    layout.items.push_back({"Button", ButtonLabel(buttons[i]), buttons[i], x, buttonsTop, 50, 14,
                          static_cast<DWORD>((i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0)), 0, nullptr});
    x = static_cast<short>(x + 54);
  }
  HWND box = host::user::CreateDialogFromLayout(nullptr, layout, owner, BoxProc, 0);
  if (!box) return 0;
  if (icon)
    if (HWND i = GetDlgItem(box, -1)) SendMessage(i, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IconOf(type))), 0);
  SendMessage(box, DM_SETDEFID, static_cast<WPARAM>(buttons[def]), 0);
  if (HWND b = GetDlgItem(box, buttons[def])) SetFocus(b);
  std::function<void(HWND)> none;
  INT_PTR result = host::user::RunModal(box, owner ? host::user::RootWindow(owner) : nullptr, 0, caption, &none);
  return result > 0 ? static_cast<int>(result) : 0;
}

int ShowBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::vector<int> buttons = Buttons(type);
  if (type & MB_HELP) buttons.push_back(IDHELP);
  size_t def = (type & MB_DEFMASK) >> 8;
  if (def >= buttons.size()) def = 0;
  std::string shown = caption ? caption : "Error";
  std::string body = text ? text : "";
  std::vector<std::string> labels;
  for (int b : buttons) labels.push_back(ButtonName(b));
  int answer;
  bool scripted = host::user::TakeMessageBoxAnswer(answer);
  if (!scripted && host::user::DisplayInteractive()) {
    // A user answers on the display.
    answer = ShowDialog(owner && IsWindow(owner) ? owner : nullptr, body, shown, type, buttons, def);
    host::user::RecordMessageBox({shown, body, type, answer, labels});
    return answer;
  }
  if (!scripted) answer = buttons[def];
  std::string line = "[message box \"" + shown + "\"] " + body + " [";
  for (size_t i = 0; i < buttons.size(); ++i) line += std::string(i ? "|" : "") + ButtonName(buttons[i]);
  line += std::string("] -> ") + (answer ? ButtonName(answer) : "(failed)") + (scripted ? "" : " (default)");
  std::fprintf(stderr, "%s\n", line.c_str());
  host::user::RecordMessageBox({shown, body, type, answer, labels});
  return answer;
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) { return ShowBox(owner, text, caption, type); }

int MessageBoxIndirect(const MSGBOXPARAMS* params) {
  if (!params) return 0;
  return ShowBox(params->hwndOwner, params->lpszText, params->lpszCaption, params->dwStyle);
}

BOOL MessageBeep(UINT) { return TRUE; }
