#include "host/user/MessageBox.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/user/Messages.h"
#include "host/user/Scripted.h"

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

int ShowBox(LPCSTR text, LPCSTR caption, UINT type) {
  std::vector<int> buttons = Buttons(type);
  if (type & MB_HELP) buttons.push_back(IDHELP);
  size_t def = (type & MB_DEFMASK) >> 8;
  if (def >= buttons.size()) def = 0;
  int answer;
  bool scripted = host::user::TakeMessageBoxAnswer(answer);
  if (!scripted) answer = buttons[def];
  std::string shown = caption ? caption : "Error";
  std::string body = text ? text : "";
  std::string line = "[message box \"" + shown + "\"] " + body + " [";
  for (size_t i = 0; i < buttons.size(); ++i) line += std::string(i ? "|" : "") + ButtonName(buttons[i]);
  line += std::string("] -> ") + (answer ? ButtonName(answer) : "(failed)") + (scripted ? "" : " (default)");
  std::fprintf(stderr, "%s\n", line.c_str());
  host::user::RecordMessageBox({shown, body, type, answer});
  return answer;
}

}  // namespace

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) { return ShowBox(text, caption, type); }

int MessageBoxIndirect(const MSGBOXPARAMS* params) {
  if (!params) return 0;
  return ShowBox(params->lpszText, params->lpszCaption, params->dwStyle);
}

BOOL MessageBeep(UINT) { return TRUE; }
