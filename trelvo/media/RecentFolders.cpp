/*
 * Keeps one in-memory list of folders, newest first, and moves it into and out of a dialog's combo
 * box. Entries are stored without a trailing separator, except a drive root, and compared without
 * regard to case. A combo box has to be filled from the list before a folder is selected in it,
 * because list positions serve as combo positions.
 */
#include "trelvo/media/RecentFolders.h"

#include <cstring>

#include "host/base/Strings.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\Audio\a.wav" gives "C:\Audio", "C:\a.wav" gives "C:\", and a bare "a.wav" gives "", which
// AddRecentFolder ignores.
std::string FolderOfPath(const char* path) {
  std::string p = path ? path : "";
  size_t cut = p.find_last_of("\\/:");
  if (cut == std::string::npos) return {};
  std::string folder = p.substr(0, cut + 1);
  // "C:\" keeps its separator; other folders are kept without it.
  while (folder.size() > 1 && IsSeparator(folder.back()) && !(folder.size() == 3 && folder[1] == ':'))
    folder.pop_back();
  return folder;
}

}  // namespace

std::vector<std::string>& RecentFolderList() {
  static std::vector<std::string> folders;
  return folders;
}

void AddRecentFolder(const char* path) {
  const std::string folder = FolderOfPath(path);
  if (folder.empty()) return;
  auto& list = RecentFolderList();
  for (auto it = list.begin(); it != list.end();) {
    if (host::EqualNoCase(it->c_str(), folder.c_str()))
      it = list.erase(it);
    else
      ++it;
  }
  list.insert(list.begin(), folder);
  // The entries cut off are the oldest, as new ones enter at the front.
  if (list.size() > kMaxRecentFolders) list.resize(kMaxRecentFolders);
}

void FillRecentFolderCombo(HWND dialog, int control) {
  SendDlgItemMessage(dialog, control, CB_RESETCONTENT, 0, 0);
  for (const std::string& f : RecentFolderList())
    SendDlgItemMessage(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

void SelectRecentFolder(HWND dialog, int control, const char* folder) {
  std::string want = folder ? folder : "";
  while (want.size() > 1 && IsSeparator(want.back()) && !(want.size() == 3 && want[1] == ':')) want.pop_back();
  const auto& list = RecentFolderList();
  // CB_ERR is -1, and CB_SETCURSEL with -1 clears the selection.
  LRESULT index = CB_ERR;
  for (size_t i = 0; i < list.size(); ++i)
    if (host::EqualNoCase(list[i].c_str(), want.c_str())) {
      index = static_cast<LRESULT>(i);
      break;
    }
  SendDlgItemMessage(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string GetSelectedRecentFolder(HWND dialog, int control) {
  const LRESULT index = SendDlgItemMessage(dialog, control, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  char text[MAX_PATH] = {};
  // CB_GETLBTEXT takes no buffer size, so the length is checked first; an entry of MAX_PATH
  // characters or more yields "".
  const LRESULT length = SendDlgItemMessage(dialog, control, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0 || length >= static_cast<LRESULT>(sizeof text)) return {};
  SendDlgItemMessage(dialog, control, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}
