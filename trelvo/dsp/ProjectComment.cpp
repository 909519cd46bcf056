/*
 * Runs a modal dialog that shows a project's comment file in an edit control and saves it on OK.
 * RunProjectComment owns the text buffer and keeps a CommentDialog on its stack, whose address
 * reaches DialogProc through the dialog's user data. InitDialog fills the controls from it, OnOK
 * takes the check boxes back and writes the file, and the project's flags change only after the
 * dialog has ended with IDOK.
 */
#include "trelvo/dsp/ProjectComment.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <new>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr UINT kCaptionText = 21367;
// Larger than the limit, because the text takes up to 32000 bytes plus the terminating zero.
constexpr size_t kBufferSize = 33000;
constexpr size_t kCommentLimit = 32000;

// Where the dialog stood when it was last closed with OK (not kept in the
// profile).
POINT gLastPosition{0, 0};

void RegisterDialogTemplate() {
  constexpr DWORD kVisible = WS_VISIBLE;
  constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kVisible;
  constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kVisible;
  host::DialogResource d = host::MakeDialogResource(IDD_PROJECT_COMMENT, "", host::kModalDialogStyle, 320, 200);
  d.items = {
      {"EDIT", "", IDC_COMMENT_TEXT, 7, 7, 306, 150,
       ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kVisible},
      {"BUTTON", "C&ut", IDC_COMMENT_CUT, 7, 162, 40, 14, kButton},
      {"BUTTON", "Cop&y", IDC_COMMENT_COPY, 51, 162, 40, 14, kButton},
      {"BUTTON", "&Paste", IDC_COMMENT_PASTE, 95, 162, 40, 14, kButton},
      {"BUTTON", "Show on &start", IDC_COMMENT_SHOW_ON_START, 145, 164, 70, 10, kCheck},
      {"BUTTON", "&Read only", IDC_COMMENT_READ_ONLY, 220, 164, 60, 10, kCheck},
      {"BUTTON", "&OK", IDOK, 200, 180, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible},
      {"BUTTON", "&Cancel", IDCANCEL, 259, 180, 54, 14, kButton},
  };
  host::RegisterDialog(nullptr, d);
}

// Registers the template once, however often the dialog is opened.
void EnsureDialogTemplate() {
  static std::once_flag once;
  std::call_once(once, RegisterDialogTemplate);
}

// Handles folders that begin with a drive letter and a colon: the letter d becomes drive index 3.
// A network or relative path counts as not being on a CD drive. An empty folder stops at the first
// test, before folder[1] is looked at.
bool OnCdDrive(const ProjektInfo* project) {
  const char* folder = project->pi_Folder;
  // std::isalpha is undefined for negative values, which a plain char above 127 can be.
  const unsigned char letter = static_cast<unsigned char>(folder[0]);
  if (!std::isalpha(letter) || folder[1] != ':') return false;
  return IsCdDrive(std::toupper(letter) - 'A') != FALSE;
}

// The dialog's state: the project, the text and the two flags.
struct CommentDialog {
  ProjektInfo* project;
  char* buffer;
  BOOL showOnStart;
  BOOL readOnly;
};

void InitDialog(HWND dialog, CommentDialog* c) {
  char caption[600];
  std::snprintf(caption, sizeof caption, LoadResString(kCaptionText, "Comment text for %s"), c->project->pi_Name);
  SetWindowText(dialog, caption);
  // The file is read whole, but never beyond what the edit holds.
  c->buffer[0] = '\0';
  std::string text;
  // A file that cannot be read leaves the edit empty.
  if (ReadWholeFile(ProjectCommentPath(c->project).c_str(), &text)) {
    const size_t n = std::min(text.size(), static_cast<size_t>(kCommentLimit));
    std::memcpy(c->buffer, text.data(), n);
    c->buffer[n] = '\0';
  }
  CheckDlgButton(dialog, IDC_COMMENT_SHOW_ON_START, c->showOnStart ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_COMMENT_READ_ONLY, c->readOnly ? BST_CHECKED : BST_UNCHECKED);
  HWND edit = GetDlgItem(dialog, IDC_COMMENT_TEXT);
  if (c->readOnly) SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  RECT r{};
  GetWindowRect(dialog, &r);
  // Keeps the size and changes the place; until OK has been pressed once, that is the position 0,
  // 0.
  MoveWindow(dialog, gLastPosition.x, gLastPosition.y, r.right - r.left, r.bottom - r.top, TRUE);
  SetWindowText(edit, c->buffer);
}

// Closes the dialog unless the write fails. The choices go into the CommentDialog before the write
// is tried; if it fails and the user then cancels, RunProjectComment ignores them.
void OnOK(HWND dialog, CommentDialog* c) {
  c->showOnStart = IsDlgButtonChecked(dialog, IDC_COMMENT_SHOW_ON_START) == BST_CHECKED;
  c->readOnly = IsDlgButtonChecked(dialog, IDC_COMMENT_READ_ONLY) == BST_CHECKED;
  RECT r{};
  GetWindowRect(dialog, &r);
  gLastPosition = {r.left, r.top};
  HWND edit = GetDlgItem(dialog, IDC_COMMENT_TEXT);
  // An untouched text is not written, nor is a changed one on a CD drive; the dialog still ends
  // with IDOK in both cases, so the flags are stored.
  if (SendMessage(edit, EM_GETMODIFY, 0, 0) && !OnCdDrive(c->project)) {
    GetWindowText(edit, c->buffer, static_cast<int>(kCommentLimit + 1));
    std::string bytes(c->buffer);
    // The file ends with a zero byte, so an emptied comment leaves a file of one byte.
    bytes.push_back('\0');
    // The old comment stays whole until the new one is on the disk; a file
    // that cannot be written leaves it as it was. The user is told, and the
    // dialog stays open with the typed text, so nothing typed is lost.
    const std::string path = ProjectCommentPath(c->project);
    if (!host::WriteFileAtomically(host::ToHostPath(path.c_str(), host::PathUse::Write), bytes)) {
      MessageBoxText(FileNotWrittenText(path, GetLastError()).c_str(), MB_OK | MB_ICONSTOP);
      SetFocus(edit);
      return;
    }
  }
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Still null for messages that come before WM_INITDIALOG has stored the pointer, hence the test
  // at IDOK and the direct use of lParam in WM_INITDIALOG.
  auto* c = reinterpret_cast<CommentDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      InitDialog(dialog, reinterpret_cast<CommentDialog*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      HWND edit = GetDlgItem(dialog, IDC_COMMENT_TEXT);
      switch (LOWORD(wParam)) {
        case IDOK:
          if (c) OnOK(dialog, c);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_COMMENT_CUT: SendMessage(edit, WM_CUT, 0, 0); return TRUE;
        case IDC_COMMENT_COPY: SendMessage(edit, WM_COPY, 0, 0); return TRUE;
        case IDC_COMMENT_PASTE: SendMessage(edit, WM_PASTE, 0, 0); return TRUE;
        case IDC_COMMENT_READ_ONLY:
          // The edit follows the box at once.
          if (HIWORD(wParam) == BN_CLICKED)
            SendMessage(edit, EM_SETREADONLY, IsDlgButtonChecked(dialog, IDC_COMMENT_READ_ONLY) == BST_CHECKED, 0);
          return TRUE;
        default: return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

}  // namespace

std::string ProjectCommentPath(const ProjektInfo* project) {
  if (!project) return std::string();
  char path[MAX_PATH];
  MakePath(project->pi_Folder, project->pi_Name, path);
  SetExtASC(path, 1);
  return path;
}

INT_PTR RunProjectComment(ProjektInfo* project) {
  if (!project) return -1;
  char* buffer = new (std::nothrow) char[kBufferSize];
  if (!buffer) return -1;
  EnsureDialogTemplate();
  CommentDialog c{project, buffer, (project->pi_Status & PS_SHOW_COMMENT) != 0,
                  (project->pi_Status & PS_COMMENT_READ_ONLY) != 0};
  // The call returns after the dialog has closed, so `c` and `buffer` outlive their use in
  // DialogProc.
  const INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PROJECT_COMMENT), GetActiveWindow(), DialogProc,
                                        reinterpret_cast<LPARAM>(&c));
  if (result == IDOK) {
    // Both bits are cleared and then set again from the boxes; the other status bits stay as they
    // are.
    project->pi_Status &= ~static_cast<DWORD>(PS_SHOW_COMMENT | PS_COMMENT_READ_ONLY);
    if (c.showOnStart) project->pi_Status |= PS_SHOW_COMMENT;
    if (c.readOnly) project->pi_Status |= PS_COMMENT_READ_ONLY;
  }
  delete[] buffer;
  return result;
}
