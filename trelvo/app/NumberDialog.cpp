/*
 * Asks for one whole number in a small modal dialog built in code. NumberDialog registers the
 * template, then passes a Context through the creation parameter to NumberProc, which fills the
 * controls from it and on OK writes the parsed number straight through the caller's pointer.
 * Cancel leaves that number untouched.
 */
#include "trelvo/app/NumberDialog.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD button = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_NUMBER_INPUT, "Number", host::kModalDialogStyle, 180, 66);
    d.items.push_back({"STATIC", "", IDC_NUMBER_PROMPT, 8, 8, 164, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_NUMBER_VALUE, 8, 22, 164, 13,
                       ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&OK", IDOK, 36, 44, 50, 14, BS_DEFPUSHBUTTON | button});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 94, 44, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, d);
  });
}

struct Context {
  UINT caption, prompt;
  LONG* value;
};

INT_PTR CALLBACK NumberProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Kept in the dialog's user slot because WM_COMMAND brings its own lParam, so the OK branch
      // has to fetch the context from here.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      const auto* c = reinterpret_cast<const Context*>(lParam);
      SetWindowText(dialog, LoadResString(c->caption, ""));
      SetDlgItemText(dialog, IDC_NUMBER_PROMPT, LoadResString(c->prompt, ""));
      SetDlgItemInt(dialog, IDC_NUMBER_VALUE, static_cast<UINT>(*c->value), TRUE);
      HWND edit = GetDlgItem(dialog, IDC_NUMBER_VALUE);
      SendMessage(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      // FALSE keeps the focus just set on the edit field; TRUE would let the dialog manager move
      // it to its default control.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* c = reinterpret_cast<Context*>(GetWindowLongPtr(dialog, DWLP_USER));
        char text[32] = "";
        GetDlgItemText(dialog, IDC_NUMBER_VALUE, text, sizeof text);
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(text, &end, 10);
        // Stores only when at least one digit was read and the result fits: 3000000000 is refused
        // by errno or by the bound, depending on the width of long. The dialog still ends with
        // IDOK then.
        if (end != text && errno == 0 && v >= -0x7FFFFFFFL && v <= 0x7FFFFFFFL) *c->value = static_cast<LONG>(v);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int NumberDialog(UINT captionId, UINT promptId, LONG* value) {
  if (!value) return 0;
  RegisterTemplate();
  // May live on the stack, since the modal call returns only after the dialog has ended.
  Context c{captionId, promptId, value};
  return DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_NUMBER_INPUT), GetMainFrameWindow(), NumberProc,
                        reinterpret_cast<LPARAM>(&c)) == IDOK;
}
