/*
 * Puts up the modal open and save dialogs behind GetOpenFileName and GetSaveFileName, built from
 * ordinary list box, combo box and edit controls. Run checks the caller's record, keeps the state
 * of the call in a FileDialog on its own stack and publishes it through tDialog, where the dialog
 * procedure finds it. Accept turns the typed text into full names, and Store writes them back once
 * the modal loop has ended. tDialog has to be set before the window is created and put back on
 * each way out, since dialogs can nest. Failures are left in a per-thread error code for
 * CommDlgExtendedError.
 */
#include "host/user/FileDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/user/CommonControls.h"
#include "host/user/Controls.h"
#include "host/user/DialogManager.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// Run clears this on entry, and a plain cancel leaves it at 0, which is how a caller tells a
// cancel from a failure when both return FALSE.
thread_local DWORD tExtendedError = 0;

struct Filter {
  std::string description;
  std::string pattern;  // "*.wav;*.hdp"
};

// The state of one call. The record behind ofn belongs to the caller and must outlive the modal
// loop, because Accept and Store still read and write it.
struct FileDialog {
  OPENFILENAME* ofn = nullptr;
  bool save = false;
  std::vector<Filter> filters;
  // The caller's nFilterIndex counts from 1, so Run subtracts one and Store adds it back. The
  // value may lie outside filters, for instance 0 when there are none; CurrentPattern copes with
  // that.
  int filter = 0;  // 0-based
  std::string folder;
  // Entry i belongs to item i of cmb2. The combo shows display names, so the real path has to be
  // looked up here.
  std::vector<std::string> folderChain;  // the "Look in" entries, root first
  std::string defExt;
  HWND dialog = nullptr;
  HWND child = nullptr;  // the caller's template or hook dialog
  bool ok = false;
  // Filled before the hook is asked about CDN_FILEOK, so a list with names in it does not prove
  // success; ok does.
  std::vector<std::string> chosen;  // full names
  std::string chosenFolder;
  std::vector<std::string> names;   // as typed, for CDN_FILEOK
  bool readOnly = false;
};

// The innermost dialog running on this thread. Run saves the former value and restores it, so a
// hook can open a second file dialog inside the first.
thread_local FileDialog* tDialog = nullptr;
// Set only while CreateChild creates its window: the first messages arrive before the new handle
// is known, so the hook cannot be in Hooks() yet.
thread_local LPOFNHOOKPROC tPendingHook = nullptr;
std::map<HWND, LPOFNHOOKPROC>& Hooks() {
  static thread_local std::map<HWND, LPOFNHOOKPROC> hooks;
  return hooks;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

// The separator a path uses: '/' for a path written with slashes only.
char SeparatorOf(const std::string& path) {
  // A mixed path, or one with no separator at all, gets the backslash.
  return path.find('/') != std::string::npos && path.find('\\') == std::string::npos ? '/' : '\\';
}

// "C:\" and "a.wav" give "C:\a.wav", while "/home" and "a.wav" give "/home/a.wav". An empty folder
// leaves the name as it is.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return IsSep(folder.back()) ? folder + name : folder + SeparatorOf(folder) + name;
}

// A drive letter is enough, so "C:a.wav" counts too and is not joined to the dialog's folder.
bool IsAbsolute(const std::string& s) {
  return (s.size() >= 2 && s[1] == ':') || (!s.empty() && IsSep(s[0]));
}

// A path with its "." and ".." parts resolved and no separator at its end
// (a root keeps its own): what a user typed, as the folder list shows it.
std::string Normalize(const std::string& path) {
  // Example: "C:\a\.\b\..\c\" has the root "C:\"; "." is skipped, ".." takes "b" away again, and
  // the parts "a" and "c" give "C:\a\c".
  size_t at = 0;
  std::string root;
  if (path.size() >= 2 && path[1] == ':') {
    root = path.substr(0, 2);
    at = 2;
  }
  // "C:a" has a drive but no separator after it, so its root stays "C:" and the result is still
  // relative to that drive.
  bool absolute = at < path.size() && IsSep(path[at]);
  char sep = SeparatorOf(path);
  if (absolute) root += sep;
  std::vector<std::string> parts;
  while (at < path.size()) {
    while (at < path.size() && IsSep(path[at])) ++at;
    size_t end = at;
    while (end < path.size() && !IsSep(path[end])) ++end;
    std::string part = path.substr(at, end - at);
    at = end;
    if (part.empty() || part == ".") continue;
    // A ".." with no real part before it is kept in a relative path: "..\a\..\b" becomes "..\b".
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    if (part == ".." && absolute) continue;  // above the root is the root
    parts.push_back(part);
  }
  std::string out = root;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(1, sep) : std::string()) + parts[i];
  // When nothing is left, as for ".", the input is handed back so that a non-empty path never
  // turns into an empty one.
  return out.empty() ? path : out;
}

// "C:\a\b" gives "C:\a", "C:\a" gives "C:\" and "/a" gives "/". A root gives itself, which
// FillFolders and FillFiles use to see that there is nothing above. A bare name gives an empty
// string.
std::string FolderOf(const std::string& path) {
  size_t p = path.find_last_of("\\/");
  if (p == std::string::npos) return {};
  if (p == 2 && path[1] == ':') return path.substr(0, 3);
  if (p == 0) return path.substr(0, 1);
  return path.substr(0, p);
}

bool IsDirectory(const std::string& path) {
  DWORD a = GetFileAttributes(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing path would
  // pass for a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The list is pairs of terminated strings closed by an empty one: "Wave\0*.wav\0\0" gives one
// filter. A null list gives none, a description without a pattern is dropped, and the count stops
// at 256.
std::vector<Filter> ParseFilters(LPCSTR list) {
  std::vector<Filter> r;
  const char* p = list;
  while (p && *p && r.size() < 256) {
    Filter f;
    f.description = p;
    p += std::strlen(p) + 1;
    if (!*p) break;
    f.pattern = p;
    p += std::strlen(p) + 1;
    r.push_back(f);
  }
  return r;
}

// Windows wildcards: '*' any run, '?' one character, without regard to case.
bool Match(const char* pattern, const char* name) {
  if (!*pattern) return !*name;
  if (*pattern == '*') {
    // Tries the rest of the pattern at each tail of the name. The match is tested before the end
    // of the name, so '*' can also stand for nothing: "a*" matches "a".
    for (const char* n = name;; ++n) {
      if (Match(pattern + 1, n)) return true;
      if (!*n) return false;
    }
  }
  if (!*name) return false;
  if (*pattern != '?' && host::UpperChar(*pattern) != host::UpperChar(*name)) return false;
  return Match(pattern + 1, name + 1);
}

bool MatchesAny(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    std::string one = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    // "*.*" is a case of its own because Match would demand a dot and so leave out names such as
    // "README".
    if (one == "*.*" || Match(one.c_str(), name.c_str())) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

std::string CurrentPattern(const FileDialog& fd) {
  // The range test covers a dialog without filters and the negative value CB_GETCURSEL gives when
  // nothing is selected; both then show all files.
  if (fd.filter >= 0 && fd.filter < static_cast<int>(fd.filters.size())) return fd.filters[static_cast<size_t>(fd.filter)].pattern;
  return "*.*";
}

OFNOTIFY MakeNotify(FileDialog& fd, UINT code, LPSTR file) {
  OFNOTIFY n{};
  n.hdr.hwndFrom = fd.dialog;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = fd.ofn;
  n.pszFile = file;
  return n;
}

// Sends a CDN_* notification to the caller's child dialog; its answer.
LRESULT NotifyHook(FileDialog& fd, UINT code, LPSTR file = nullptr) {
  // With no child there is nobody to object, and 0 means just that to Accept.
  if (!fd.child || !IsWindow(fd.child)) return 0;
  OFNOTIFY n = MakeNotify(fd, code, file);
  // Cleared first, or the result left by an earlier message could be read below as the answer to
  // this one.
  SetWindowLongPtr(fd.child, DWLP_MSGRESULT, 0);
  LRESULT r = SendMessage(fd.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  // The answer may come as the return value or through DWLP_MSGRESULT; the second counts only when
  // the first is 0.
  return r ? r : GetWindowLongPtr(fd.child, DWLP_MSGRESULT);
}

void FillFolders(FileDialog& fd) {
  HWND combo = GetDlgItem(fd.dialog, cmb2);
  if (!combo) return;
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> chain;
  // Climbs from the current folder: "C:\a\b", "C:\a", "C:\". There FolderOf returns its own input
  // and the loop ends. Reversed, the root is item 0 and the current folder is the last item, which
  // is the one selected.
  for (std::string f = fd.folder; !f.empty();) {
    chain.push_back(f);
    std::string up = FolderOf(f);
    if (up == f || up.empty()) break;
    f = up;
  }
  std::reverse(chain.begin(), chain.end());
  // Shown as the user knows the folders; a choice goes back to the entry's own path.
  for (const std::string& f : chain)
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(host::DisplayPath(f.c_str()).c_str()));
  fd.folderChain = chain;
  SendMessage(combo, CB_SETCURSEL, chain.empty() ? 0 : chain.size() - 1, 0);
}

void FillFiles(FileDialog& fd) {
  HWND list = GetDlgItem(fd.dialog, lst1);
  if (!list) return;
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> folders, files;
  WIN32_FIND_DATA data;
  // Enumerates with "*" and not with the filter, so that folders are listed whatever pattern is
  // chosen; MatchesAny is applied to the files alone.
  std::string pattern = Join(fd.folder, "*");
  HANDLE h = FindFirstFile(pattern.c_str(), &data);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      // In a do-while loop, continue goes to the condition, so FindNextFile still moves on.
      if (name == "." || name == "..") continue;
      // The brackets are the only mark of a folder in the list: OpenSelectedFolder and
      // FileDialogProc recognise one by them.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        folders.push_back("[" + name + "]");
      else if (MatchesAny(CurrentPattern(fd), name))
        files.push_back(name);
    } while (FindNextFile(h, &data) && folders.size() + files.size() < 20000);
    FindClose(h);
  }
  std::sort(folders.begin(), folders.end(), [](auto& a, auto& b) { return host::CompareNoCase(a, b) < 0; });
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return host::CompareNoCase(a, b) < 0; });
  // A root is its own FolderOf and a bare relative name has an empty one; neither gets an entry
  // for going up.
  if (FolderOf(fd.folder) != fd.folder && !FolderOf(fd.folder).empty())
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
  for (const std::string& f : folders) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  for (const std::string& f : files) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

void ChangeFolder(FileDialog& fd, const std::string& folder) {
  // folder may refer to an entry of fd.folderChain, which FillFolders replaces, so it must be used
  // up before that call. The hook is told last, when the folder and both lists already agree.
  fd.folder = Normalize(folder);
  FillFolders(fd);
  FillFiles(fd);
  NotifyHook(fd, CDN_FOLDERCHANGE);
}

std::vector<std::string> SplitNames(const std::string& text, bool multi) {
  std::vector<std::string> names;
  // Without quotes the whole text is one name, so "my song.wav" is not split at its space.
  if (!multi || text.find('"') == std::string::npos) {
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    if (!t.empty()) names.push_back(t);
    return names;
  }
  // Takes what stands between pairs of quotes: "a.wav" "b.wav" gives two names. Text outside the
  // quotes is ignored, and a quote without a partner ends the scan.
  size_t i = 0;
  while (i < text.size()) {
    size_t q = text.find('"', i);
    if (q == std::string::npos) break;
    size_t e = text.find('"', q + 1);
    if (e == std::string::npos) break;
    if (e > q + 1) names.push_back(text.substr(q + 1, e - q - 1));
    i = e + 1;
  }
  return names;
}

std::string WithDefaultExtension(const FileDialog& fd, const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.find_last_of('.');
  // The dot must come after the last separator. With the default "wav", "C:\v1.2\song" has its dot
  // at 5 and its separator at 7, so it becomes "C:\v1.2\song.wav".
  bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (hasExt || fd.defExt.empty()) return name;
  return name + "." + fd.defExt;
}

// The box takes over the dialog's own caption. The result matters only for the yes/no questions;
// callers that just report an error ignore it.
bool Ask(FileDialog& fd, const std::string& text, UINT type) {
  char title[256] = "";
  GetWindowText(fd.dialog, title, sizeof title);
  int r = MessageBox(fd.dialog, text.c_str(), title, type);
  return r == IDYES || r == IDOK;
}

// OK: the typed names become the choice once they pass the checks the
// flags ask for; false keeps the dialog open.
bool Accept(FileDialog& fd) {
  char buf[4096] = "";
  GetDlgItemText(fd.dialog, edt1, buf, sizeof buf);
  std::string text = buf;
  DWORD flags = fd.ofn->Flags;
  std::vector<std::string> names = SplitNames(text, (flags & OFN_ALLOWMULTISELECT) != 0);
  if (names.empty()) return false;
  if (names.size() == 1) {
    const std::string& n = names[0];
    if (n.find_first_of("*?") != std::string::npos) {
      // A pattern becomes the filter of the list.
      Filter f{n, n};
      // Added at the end so that the indexes already shared with cmb1 keep their meaning.
      fd.filters.push_back(f);
      fd.filter = static_cast<int>(fd.filters.size()) - 1;
      FillFiles(fd);
      return false;
    }
    std::string full = IsAbsolute(n) ? n : Join(fd.folder, n);
    // A single name that is a folder is walked into and not chosen, and the field is emptied for
    // the next name.
    if (IsDirectory(full)) {
      ChangeFolder(fd, full);
      SetDlgItemText(fd.dialog, edt1, "");
      return false;
    }
  }
  // Collected locally, so one name that fails leaves the choice in fd untouched.
  std::vector<std::string> chosen;
  for (const std::string& n : names) {
    std::string full = Normalize(IsAbsolute(n) ? n : Join(fd.folder, n));
    // The extension goes on before the checks, so they test the name that will be returned: "song"
    // with the default "wav" is looked up as "song.wav".
    full = WithDefaultExtension(fd, full);
    // OFN_NOVALIDATE skips all that follows, the overwrite and create questions included.
    if (!(flags & OFN_NOVALIDATE)) {
      std::string folder = FolderOf(full);
      // OFN_FILEMUSTEXIST implies this check too, so a wrong folder is reported as such and not as
      // a missing file.
      if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folder.empty() && !IsDirectory(folder)) {
        Ask(fd, full + "\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONWARNING);
        return false;
      }
      bool exists = Exists(full);
      if ((flags & OFN_FILEMUSTEXIST) && !exists) {
        Ask(fd, full + "\nFile not found.\nPlease verify the correct file name was given.", MB_OK | MB_ICONWARNING);
        return false;
      }
      if (fd.save && (flags & OFN_OVERWRITEPROMPT) && exists &&
          !Ask(fd, full + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING))
        return false;
      // Reached for a missing file only when OFN_FILEMUSTEXIST is not set, since that case has
      // already returned.
      if (!fd.save && (flags & OFN_CREATEPROMPT) && !exists &&
          !Ask(fd, full + "\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION))
        return false;
    }
    chosen.push_back(full);
  }
  fd.chosen = chosen;
  fd.names = names;
  fd.readOnly = IsDlgButtonChecked(fd.dialog, chx1) == BST_CHECKED;
  std::string first = chosen.front();
  // pszFile is a writable string, so the hook gets a terminated copy and fd.chosen stays as
  // checked.
  std::vector<char> file(first.begin(), first.end());
  file.push_back('\0');
  if (NotifyHook(fd, CDN_FILEOK, file.data())) return false;  // the caller's hook refused
  fd.ok = true;
  return true;
}

// The folder selected in the list ("[name]", "[..]" for the one above),
// made the dialog's folder; false when the selection is no folder.
bool OpenSelectedFolder(FileDialog& fd) {
  HWND list = GetDlgItem(fd.dialog, lst1);
  LRESULT sel = list ? SendMessage(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  // LB_GETTEXT takes no buffer size, so the length is tested first: at most MAX_PATH characters
  // and a terminator go into the MAX_PATH + 3 bytes of item.
  if (sel == LB_ERR || SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0) > MAX_PATH) return false;
  char item[MAX_PATH + 3] = "";
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(item));
  std::string name = item;
  if (name.size() < 2 || name.front() != '[' || name.back() != ']') return false;
  std::string sub = name.substr(1, name.size() - 2);
  ChangeFolder(fd, sub == ".." ? FolderOf(fd.folder) : Join(fd.folder, sub));
  // ChangeFolder has refilled the list and the old index means nothing now, so the first entry is
  // selected.
  SendMessage(list, LB_SETCURSEL, 0, 0);
  return true;
}

std::string Text(HWND dialog, int id) {
  char buf[4096] = "";
  GetDlgItemText(dialog, id, buf, sizeof buf);
  return buf;
}

LRESULT Copy(const std::string& s, WPARAM size, LPARAM buffer) {
  if (buffer && size > 0) host::CopyBounded(reinterpret_cast<char*>(buffer), size, s);
  // Returns the size needed with the terminator, even when nothing was copied: "a.wav" gives 6, so
  // a caller can ask with a null buffer first.
  return static_cast<LRESULT>(s.size() + 1);
}

// Messages sent during creation already find tDialog set, but fd->dialog and fd->child are still
// null then, so this code uses its dialog parameter for the controls.
INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  FileDialog* fd = tDialog;
  if (!fd) return FALSE;
  switch (msg) {
    // The controls are not filled here: FillFolders and FillFiles look them up through fd.dialog,
    // which Run has only after creation.
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK && code == BN_CLICKED) {
        // Enter on a folder of the list walks into it, as a double click does.
        HWND list = GetDlgItem(dialog, lst1);
        if (list && GetFocus() == list && OpenSelectedFolder(*fd)) return TRUE;
        if (Accept(*fd)) EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL && code == BN_CLICKED) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (id == pshHelp && code == BN_CLICKED) {
        NotifyHook(*fd, CDN_HELP);
        return TRUE;
      }
      if (id == lst1 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        HWND list = GetDlgItem(dialog, lst1);
        LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (sel == LB_ERR) return TRUE;
        char item[MAX_PATH + 3] = "";
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(item));
        std::string name = item;
        bool folder = name.size() >= 2 && name.front() == '[' && name.back() == ']';
        // One click on a folder leaves the file name field alone; only a double click opens it.
        if (folder) {
          if (code == LBN_DBLCLK) OpenSelectedFolder(*fd);
          return TRUE;
        }
        // The field is set before the notification, so a hook that answers it with CDM_GETSPEC
        // reads the new name.
        SetDlgItemText(dialog, edt1, name.c_str());
        NotifyHook(*fd, CDN_SELCHANGE);
        // Takes the same path as the OK button, so a double click passes through the checks in
        // Accept as well.
        if (code == LBN_DBLCLK) SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
      }
      if (id == cmb1 && code == CBN_SELCHANGE) {
        fd->filter = static_cast<int>(SendDlgItemMessage(dialog, cmb1, CB_GETCURSEL, 0, 0));
        FillFiles(*fd);
        NotifyHook(*fd, CDN_TYPECHANGE);
        return TRUE;
      }
      if (id == cmb2 && code == CBN_SELCHANGE) {
        const LRESULT sel = SendDlgItemMessage(dialog, cmb2, CB_GETCURSEL, 0, 0);
        if (sel >= 0 && static_cast<size_t>(sel) < fd->folderChain.size()) ChangeFolder(*fd, fd->folderChain[sel]);
        return TRUE;
      }
      return FALSE;
    }
    case CDM_GETSPEC:
      // A dialog procedure's return value only says that the message was handled; the length the
      // sender wants travels in DWLP_MSGRESULT.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, Copy(Text(dialog, edt1), wParam, lParam));
      return TRUE;
    case CDM_GETFILEPATH: {
      std::string name = Text(dialog, edt1);
      // This is the text as typed: no default extension is added and "..\" is not resolved, so it
      // can differ from the name finally chosen.
      std::string full = name.empty() ? std::string() : IsAbsolute(name) ? name : Join(fd->folder, name);
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, Copy(full, wParam, lParam));
      return TRUE;
    }
    case CDM_GETFOLDERPATH:
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, Copy(fd->folder, wParam, lParam));
      return TRUE;
    case CDM_SETCONTROLTEXT:
      SetDlgItemText(dialog, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case CDM_HIDECONTROL:
      if (HWND c = GetDlgItem(dialog, static_cast<int>(wParam))) ShowWindow(c, SW_HIDE);
      return TRUE;
    case CDM_SETDEFEXT:
      // Takes effect at the next OK, and Store compares against it for OFN_EXTENSIONDIFFERENT. A
      // null pointer removes the default.
      fd->defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    default:
      return FALSE;
  }
}

// The caller's hook runs as the child dialog's procedure; it returns
// UINT_PTR, which the dialog takes as its INT_PTR answer.
INT_PTR CALLBACK HookTrampoline(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  LPOFNHOOKPROC hook = nullptr;
  auto it = Hooks().find(dialog);
  if (it != Hooks().end()) hook = it->second;
  // The first message for a new child finds no entry, takes the pending hook and ties it to this
  // window for the messages to come.
  if (!hook && tPendingHook) {
    hook = tPendingHook;
    Hooks()[dialog] = hook;
  }
  // The hook is already in a local, so it still gets this last message. The entry must go because
  // a window handle can be reused.
  if (msg == WM_NCDESTROY) Hooks().erase(dialog);
  if (!hook) return FALSE;
  // A hook expects the OPENFILENAME with WM_INITDIALOG.
  if (msg == WM_INITDIALOG && tDialog) lParam = reinterpret_cast<LPARAM>(tDialog->ofn);
  return static_cast<INT_PTR>(hook(dialog, msg, wParam, lParam));
}

DialogLayout MainSpec(const FileDialog& fd, const std::string& title) {
  DWORD flags = fd.ofn->Flags;
  DialogLayout s;
  s.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER;
  s.font = "MS Sans Serif";
  s.pointSize = 8;
  s.cx = 280;
  s.cy = 190;
  s.caption = title;
  // The order of the calls is the tab order, and each label comes right before its control so that
  // its underlined letter leads there.
  auto add = [&](const char* cls, const char* text, int id, short x, short y, short cx, short cy, DWORD style) {
    s.items.push_back({cls, text, id, x, y, cx, cy, static_cast<DWORD>(style | WS_VISIBLE), 0, nullptr});
  };
  add("Static", "Look &in:", stc4, 7, 9, 40, 8, SS_LEFT);
  add("ComboBox", "", cmb2, 50, 7, 223, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  add("ListBox", "", lst1, 7, 24, 266, 110, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
  add("Static", "File &name:", stc3, 7, 142, 50, 8, SS_LEFT);
  add("Edit", "", edt1, 62, 140, 150, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
  add("Static", "Files of &type:", stc2, 7, 158, 50, 8, SS_LEFT);
  add("ComboBox", "", cmb1, 62, 156, 150, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  // Without this flag test the box would exist in each dialog; code that touches chx1 has to allow
  // for its absence.
  if (!(flags & OFN_HIDEREADONLY)) add("Button", "Open as &read-only", chx1, 62, 172, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
  add("Button", fd.save ? "&Save" : "&Open", IDOK, 222, 139, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
  add("Button", "Cancel", IDCANCEL, 222, 155, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
  if (flags & OFN_SHOWHELP) add("Button", "&Help", pshHelp, 222, 171, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
  return s;
}

// The caller's child dialog: its template, or an empty one for a hook alone.
HWND CreateChild(FileDialog& fd) {
  DWORD flags = fd.ofn->Flags;
  // Null here means that no child was asked for. Run treats it as a failure only when
  // tExtendedError is set as well.
  if (!(flags & OFN_EXPLORER) || !(flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))) return nullptr;
  DialogLayout layout;
  // With this flag hInstance holds the template itself and not a module, so it is tested before
  // the lookup by name.
  if (flags & OFN_ENABLETEMPLATEHANDLE) {
    if (!LayoutFromTemplate(fd.ofn->hInstance, &layout)) return nullptr;
  } else if (flags & OFN_ENABLETEMPLATE) {
    const host::DialogResource* res = host::FindDialogResource(fd.ofn->hInstance, fd.ofn->lpTemplateName);
    if (!res) {
      tExtendedError = CDERR_FINDRESFAILURE;
      return nullptr;
    }
    layout = LayoutFromResource(*res);
  } else {
    layout.cx = 1;
    layout.cy = 1;
  }
  // A template may be written as a window of its own, so its popup and caption styles are removed.
  // DS_CONTROL lets the Tab key move into the child's controls.
  layout.style = (layout.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME)) | WS_CHILD | DS_CONTROL | WS_VISIBLE;
  // Below the standard controls.
  RECT r;
  GetClientRect(fd.dialog, &r);
  POINT origin{0, r.bottom};
  LPOFNHOOKPROC hook = (flags & OFN_ENABLEHOOK) ? fd.ofn->lpfnHook : nullptr;
  // Set just around the creation and cleared right after it, so that no later window picks up this
  // hook.
  tPendingHook = hook;
  HWND child = CreateDialogFromLayout(fd.ofn->hInstance, layout, fd.dialog, hook ? HookTrampoline : nullptr,
                                    reinterpret_cast<LPARAM>(fd.ofn));
  tPendingHook = nullptr;
  if (!child) return nullptr;
  RECT cr;
  GetWindowRect(child, &cr);
  SetWindowPos(child, HWND_BOTTOM, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  RECT wr;
  GetWindowRect(fd.dialog, &wr);
  // The child was placed at the old bottom of the client area, so the dialog grows by the child's
  // height: 300 and 80 give 380. The width grows only if the child is wider.
  SetWindowPos(fd.dialog, nullptr, 0, 0, std::max<LONG>(wr.right - wr.left, cr.right - cr.left),
               wr.bottom - wr.top + (cr.bottom - cr.top), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return child;
}

// Writes the choice into the caller's record; false (FNERR_BUFFERTOOSMALL)
// when it does not fit.
bool Store(FileDialog& fd) {
  OPENFILENAME& o = *fd.ofn;
  std::string out;
  WORD offset = 0, ext = 0;
  if (fd.chosen.size() == 1) {
    out = fd.chosen[0];
    size_t slash = out.find_last_of("\\/");
    // For "C:\a\song.wav" the last separator is at 4 and the dot at 9, so the name starts at 5 and
    // the extension at 10. An extension offset of 0 means there is none.
    offset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = out.find_last_of('.');
    ext = static_cast<WORD>(dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash) ? dot + 1 : 0);
    out.push_back('\0');
  } else {
    // Several files: the folder, then each name, each terminated, then one more terminator.
    std::string folder = FolderOf(fd.chosen[0]);
    // "x" and "y" in "C:\a" give "C:\a\0x\0y\0\0", with the offset 5 pointing at the first name.
    out = folder;
    out.push_back('\0');
    offset = static_cast<WORD>(out.size());
    for (const std::string& f : fd.chosen) {
      size_t slash = f.find_last_of("\\/");
      out += f.substr(slash == std::string::npos ? 0 : slash + 1);
      out.push_back('\0');
    }
    out.push_back('\0');
  }
  // out already contains its terminators, so its size is the full need.
  if (out.size() > o.nMaxFile) {
    // The first two bytes of the buffer tell the caller the size needed, capped at 65535, provided
    // a WORD fits there. Nothing else in the record changes on this path.
    if (o.nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<size_t>(out.size(), 0xFFFF));
      std::memcpy(o.lpstrFile, &need, sizeof need);
    }
    tExtendedError = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(o.lpstrFile, out.data(), out.size());
  o.nFileOffset = offset;
  o.nFileExtension = ext;
  if (o.lpstrFileTitle && o.nMaxFileTitle > 0)
    host::CopyBounded(o.lpstrFileTitle, o.nMaxFileTitle, fd.chosen.size() == 1 ? fd.chosen[0].substr(offset) : std::string());
  // Back to counting from 1; without filters the minimum makes it 0.
  o.nFilterIndex = static_cast<DWORD>(std::min<int>(fd.filter + 1, static_cast<int>(fd.filters.size())));
  if (fd.readOnly) o.Flags |= OFN_READONLY;
  else o.Flags &= ~static_cast<DWORD>(OFN_READONLY);
  // Cleared first, so a bit left in a reused record does not survive.
  o.Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT);
  if (!fd.defExt.empty() && ext && !host::EqualNoCase(fd.chosen[0].substr(ext), fd.defExt)) o.Flags |= OFN_EXTENSIONDIFFERENT;
  return true;
}

BOOL Run(LPOPENFILENAME ofn, bool save) {
  tExtendedError = 0;
  if (!ofn || ofn->lStructSize < OPENFILENAME_SIZE_VERSION_400) {
    tExtendedError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    tExtendedError = CDERR_INITIALIZATION;
    return FALSE;
  }
  FileDialog fd;
  fd.ofn = ofn;
  fd.save = save;
  fd.filters = ParseFilters(ofn->lpstrFilter);
  if (ofn->lpstrCustomFilter && *ofn->lpstrCustomFilter) {
    std::vector<Filter> custom = ParseFilters(ofn->lpstrCustomFilter);
    if (!custom.empty()) fd.filters.insert(fd.filters.begin(), custom.front());
  }
  // An index of 0 or one beyond the end selects the first filter.
  fd.filter = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
  if (fd.filter >= static_cast<int>(fd.filters.size())) fd.filter = 0;
  fd.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  // The length is bounded by nMaxFile in case the caller's buffer holds no terminator.
  std::string initialName(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  // The starting folder is the caller's directory if given, then the folder of the initial name,
  // then the current directory.
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    fd.folder = ofn->lpstrInitialDir;
  } else if (!FolderOf(initialName).empty()) {
    fd.folder = FolderOf(initialName);
  } else {
    char cwd[MAX_PATH] = "";
    GetCurrentDirectory(sizeof cwd, cwd);
    fd.folder = cwd;
  }
  if (!FolderOf(initialName).empty() && IsAbsolute(initialName)) initialName = initialName.substr(initialName.find_last_of("\\/") + 1);
  std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";

  std::string filterText;
  // Two filters read as "Wave|*.wav|All|*.*".
  for (const Filter& f : fd.filters) filterText += (filterText.empty() ? "" : "|") + f.description + "|" + f.pattern;
  host::test::FileDialogRecord record{save, title, fd.folder, initialName, filterText, ofn->Flags, false, false, {}};
  // Done after the record is built, which therefore keeps the folder as it was given.
  fd.folder = Normalize(fd.folder);

  FileDialog* outer = tDialog;
  tDialog = &fd;
  fd.dialog = CreateDialogFromLayout(nullptr, MainSpec(fd, title), ofn->hwndOwner, FileDialogProc, 0);
  if (!fd.dialog) {
    tDialog = outer;
    tExtendedError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // Added in the order of fd.filters, so a combo index is also a filter index.
  for (const Filter& f : fd.filters) SendDlgItemMessage(fd.dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
  SendDlgItemMessage(fd.dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(fd.filter), 0);
  SetDlgItemText(fd.dialog, edt1, initialName.c_str());
  if (ofn->Flags & OFN_READONLY) CheckDlgButton(fd.dialog, chx1, BST_CHECKED);
  fd.child = CreateChild(fd);
  if (!fd.child && tExtendedError) {
    DestroyWindow(fd.dialog);
    tDialog = outer;
    return FALSE;
  }
  FillFolders(fd);
  FillFiles(fd);
  // The user starts in the file name field, with its text selected.
  SendMessage(fd.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(fd.dialog, edt1)), TRUE);
  // Sent once the lists are filled, so a hook that queries the dialog from here gets settled
  // values.
  NotifyHook(fd, CDN_INITDONE);
  NotifyHook(fd, CDN_FOLDERCHANGE);

  host::test::FileDialogAnswer answer;
  bool scripted = TakeFileDialogAnswer(&answer);
  record.scripted = scripted;
  std::function<void(HWND)> script;
  if (scripted) {
    script = [answer](HWND d) {
      if (answer.script) answer.script(d);
      // The custom script may have closed the dialog itself.
      if (!IsWindow(d)) return;
      if (!answer.ok) {
        SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
      }
      if (answer.filterIndex > 0) {
        SendDlgItemMessage(d, cmb1, CB_SETCURSEL, static_cast<WPARAM>(answer.filterIndex - 1), 0);
        // Setting the selection from code sends no CBN_SELCHANGE, so it is sent by hand to make
        // the dialog refilter its list.
        SendMessage(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, cmb1)));
      }
      if (HWND ro = GetDlgItem(d, chx1)) SendMessage(ro, BM_SETCHECK, answer.readOnly ? BST_CHECKED : BST_UNCHECKED, 0);
      std::string text;
      if (answer.files.size() == 1) {
        text = answer.files[0];
      } else {
        // Quoted so that SplitNames can separate them. With no files the text stays empty, Accept
        // refuses it, and the dialog is cancelled below.
        for (const std::string& f : answer.files) text += "\"" + f + "\" ";
      }
      SetDlgItemText(d, edt1, text.c_str());
      SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      // An answer the checks refused: nobody else will close the dialog.
      std::shared_ptr<WindowRecord> w = FindWindowRecord(d);
      if (w && !w->dialogEnded) {
        std::fprintf(stderr, "[file dialog] the queued answer was refused: the dialog is cancelled\n");
        EndDialog(d, IDCANCEL);
      }
    };
  } else if (!DisplayInteractive()) {
    // With no user and no queued answer the modal loop would have nothing to end it.
    std::fprintf(stderr, "[file dialog \"%s\"] no answer given: cancelled\n", title.c_str());
    script = [](HWND d) { SendMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); };
  }
  HWND owner = ofn->hwndOwner ? RootWindow(ofn->hwndOwner) : nullptr;
  RunModal(fd.dialog, owner, 0, title, &script);
  tDialog = outer;
  // Recorded for a cancel too, and before Store, so a buffer that is too small does not alter what
  // the record says.
  record.ok = fd.ok;
  record.files = fd.chosen;
  RecordFileDialog(record);
  if (!fd.ok) return FALSE;
  if (!Store(fd)) return FALSE;
  // As a side effect a successful call moves the current directory to the chosen folder, unless
  // OFN_NOCHANGEDIR is set.
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
    std::string folder = FolderOf(fd.chosen[0]);
    if (!folder.empty()) SetCurrentDirectory(folder.c_str());
  }
  return TRUE;
}

}  // namespace
}  // namespace host::user

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return host::user::Run(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return host::user::Run(ofn, true); }
DWORD CommDlgExtendedError() { return host::user::tExtendedError; }

namespace host::user {
// Gives code outside this namespace block a way to set what CommDlgExtendedError returns on the
// same thread; the next Run resets it.
void SetCommonDialogError(DWORD error) { tExtendedError = error; }
}  // namespace host::user
