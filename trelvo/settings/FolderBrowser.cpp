/*
 * Runs a modal dialog whose template is built in code at first use. BrowseForFolder hands the
 * caller's buffer to Proc through a Context, and Proc shows the path and, on OK, creates the
 * folder and writes the edited path back. Cancel leaves the buffer as it was.
 */
#include "trelvo/settings/FolderBrowser.h"

#include <mutex>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/ProjectList.h"

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::DialogResource d = host::MakeDialogResource(IDD_FOLDER_BROWSER, "", host::kModalDialogStyle, 240, 62);
    d.items.push_back({"STATIC", "Folder:", -1, 8, 10, 40, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_FOLDER_PATH, 8, 22, 224, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&OK", IDOK, 64, 42, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 124, 42, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE});
    host::RegisterDialog(nullptr, d);
  });
}

// Lives on the stack of BrowseForFolder. The dialog keeps its address in DWLP_USER, which stays
// valid because DialogBoxParam returns only after the dialog has ended.
struct Context {
  UINT title;
  char* folder;
};

INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      auto* c = reinterpret_cast<Context*>(lParam);
      SetWindowText(dialog, LoadResString(c->title, ""));
      SetDlgItemText(dialog, IDC_FOLDER_PATH, host::DisplayPath(c->folder).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* c = reinterpret_cast<Context*>(GetWindowLongPtr(dialog, DWLP_USER));
        char text[MAX_PATH] = "";
        GetDlgItemText(dialog, IDC_FOLDER_PATH, text, sizeof text);
        std::string folder = text;
        // The separator is added before the folder is made, so "D:\Audio" is both created and
        // returned as "D:\Audio\". An empty text gets none, or it would turn into the root folder.
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        // On failure the dialog beeps and stays open for a correction, with the caller's buffer
        // still untouched.
        if (folder.empty() || !CreateDirectoryPath(folder.c_str())) {
          MessageBeep(MB_ICONEXCLAMATION);
          return TRUE;
        }
        // The bound is fixed here and not passed in, so the caller's buffer must hold MAX_PATH
        // characters.
        host::CopyBounded(c->folder, MAX_PATH, folder);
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

int BrowseForFolder(UINT titleText, char* folder, LONG, HWND parent) {
  if (!folder) return 0;
  RegisterTemplate();
  Context c{titleText, folder};
  return DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_FOLDER_BROWSER), parent, Proc,
                        reinterpret_cast<LPARAM>(&c)) == IDOK
             ? 1
             : 0;
}
