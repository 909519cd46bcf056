/*
 * Finds the audio files a VIP names by walking its RIFF chunks, shows them in a modal dialog and
 * deletes the chosen ones. ListVipAudioFiles turns the file records into paths that exist, and
 * DeleteVipWithFiles removes the VIP and the marked entries. Between them stands one DialogState,
 * which lives on the stack of DeleteVipDialog and is reached through the dialog's user data. Its
 * vectors follow the order of the combo box and the list box, so a change to a vector is followed
 * by a refill of the control. The list box holds the true marks, and UpdateSums copies them into
 * the state.
 */
#include "trelvo/app/DeleteVipDialog.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <mutex>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/TempProjects.h"

namespace {

// A folder field at 0, a name at 130 and a full path of 260 bytes at 260: 520 bytes in all.
constexpr size_t kFileRecordBytes = 520;

// Reads byte by byte, so neither the alignment of p nor the byte order of the machine matters. The
// bytes 10 02 00 00 (hex) give 528.
DWORD Le32(const unsigned char* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

// A field that fills all its n bytes has no terminating zero, so the length is bounded by n as
// well.
std::string Text(const unsigned char* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len]) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string StripSeparator(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}
// A folder and a name joined with the separator the folder uses.
std::string Join(const std::string& folder, const std::string& name) {
  return folder + (folder.find('\\') != std::string::npos ? "\\" : "/") + name;
}
// A dot counts as the start of an extension only after the last separator: "a.b/take" becomes
// "a.b/take.WAV", not "a.WAV".
std::string WithExtension(const std::string& path, const char* ext) {
  const size_t dot = path.find_last_of('.'), slash = path.find_last_of("\\/");
  const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return base + ext;
}
bool HasExtension(const std::string& path, const char* ext) {
  const size_t n = std::strlen(ext);
  return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, ext) == 0;
}

// Returns 0 for a missing file, a folder and an empty file alike; ListVipAudioFiles takes 0 as
// "not found".
ULONGLONG FileBytes(const std::string& path) {
  const DWORD a = GetFileAttributes(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  const LONGLONG n = GetFileLength(path.c_str());
  return n > 0 ? static_cast<ULONGLONG>(n) : 0;
}

// The "file" records of every "phys" list of a "QUIB" form.
std::vector<std::string> ReadFileRecords(const char* vipPath, std::vector<std::string>* folders) {
  std::vector<std::string> names;
  std::string bytes;
  if (!ReadWholeFile(vipPath, &bytes)) return names;
  const std::vector<unsigned char> b(bytes.begin(), bytes.end());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "QUIB", 4) != 0)
    return names;
  // The RIFF size leaves out its own 8-byte header, hence + 8. The real length caps it, so a file
  // cut short is not read past its end.
  const size_t end = std::min(b.size(), static_cast<size_t>(Le32(b.data() + 4)) + 8);
  for (size_t at = 12; at + 8 <= end;) {
    const size_t size = Le32(b.data() + at + 4);
    const size_t body = at + 8;
    // Comparing with the bytes left, rather than adding to the position, cannot overflow. A chunk
    // that runs past the end stops the walk, and the names found so far are kept.
    if (size > end - body) break;
    if (std::memcmp(b.data() + at, "LIST", 4) == 0 && size >= 4 && std::memcmp(b.data() + body, "phys", 4) == 0) {
      for (size_t c = body + 4; c + 8 <= body + size;) {
        const size_t cs = Le32(b.data() + c + 4);
        if (cs > body + size - c - 8) break;
        if (std::memcmp(b.data() + c, "file", 4) == 0) {
          // Zero-filled first, so a record shorter than 520 bytes leaves its missing fields as
          // empty texts.
          unsigned char r[kFileRecordBytes] = {};
          std::memcpy(r, b.data() + c + 8, std::min(cs, kFileRecordBytes));
          std::string full = Text(r + 260, 260), folder = Text(r, 130), name = Text(r + 130, 128);
          folders->push_back(folder);
          names.push_back(full.empty() ? name : full);
          // A full path needs no folder. The entry is emptied rather than removed, because folders
          // and names must stay parallel; ListVipAudioFiles reads an empty folder as "use the name
          // as it stands".
          if (!full.empty()) folders->back().clear();
        }
        // Chunk bodies are padded to an even length: a size of 519 advances by 8 + 519 + 1 = 528.
        c += 8 + cs + (cs & 1);
      }
    }
    at = body + size + (size & 1);
  }
  return names;
}

// projects and recentIndex are parallel and must be inserted into and erased from together. A
// recentIndex is a position in the application's recent file list, which differs from the position
// here once entries have been skipped.
struct DialogState {
  ProjektInfo* from;
  std::vector<std::string> projects;
  std::vector<int> recentIndex;  // -1: browsed
  std::vector<VipAudioFile> files;
};

CRecentFileList* RecentFiles() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pRecentFileList : nullptr;
}

void RegisterTemplate() {
  constexpr DWORD kVisible = WS_VISIBLE;
  host::DialogResource d = host::MakeDialogResource(IDD_DELETE_PROJECT, "Delete project", host::kModalDialogStyle, 340, 190);
  // Neither the combo box nor the list box has a sort style: their item indexes are used directly
  // as indexes into projects and files.
  d.items = {
      {"STATIC", "Project:", -1, 7, 9, 40, 9, SS_LEFT | kVisible},
      {"COMBOBOX", "", IDC_DELETE_PROJECT_COMBO, 50, 7, 260, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible},
      {"BUTTON", "...", IDC_DELETE_PROJECT_BROWSE, 314, 7, 19, 13, BS_PUSHBUTTON | WS_TABSTOP | kVisible},
      {"STATIC", "Used Audio files (marked ones are deleted):", -1, 7, 26, 250, 9, SS_LEFT | kVisible},
      {"LISTBOX", "", IDC_DELETE_PROJECT_FILES, 7, 37, 326, 110,
       LBS_MULTIPLESEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kVisible},
      {"STATIC", "", IDC_DELETE_PROJECT_SUMS, 7, 151, 326, 9, SS_LEFT | kVisible},
      {"BUTTON", "Delete", IDC_DELETE_PROJECT_DELETE, 220, 169, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | kVisible},
      {"BUTTON", "Close", IDOK, 279, 169, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible},
  };
  host::RegisterDialog(nullptr, d);
}

// Besides showing the totals, this brings the marked flags up to date, so it has to run before
// anything reads them for deletion. LB_GETSEL answers -1 for a bad index, hence the test for > 0.
void UpdateSums(HWND dialog, DialogState* s) {
  HWND list = GetDlgItem(dialog, IDC_DELETE_PROJECT_FILES);
  ULONGLONG total = 0, marked = 0;
  for (size_t i = 0; i < s->files.size(); ++i) {
    s->files[i].marked = SendMessage(list, LB_GETSEL, i, 0) > 0;
    total += s->files[i].bytes;
    if (s->files[i].marked) marked += s->files[i].bytes;
  }
  char a[32], b[32], text[160];
  FormatByteSize(static_cast<LONGLONG>(total), a);
  FormatByteSize(static_cast<LONGLONG>(marked), b);
  std::snprintf(text, sizeof text, " Total memory requirement: %s   to delete: %s", a, b);
  SetDlgItemText(dialog, IDC_DELETE_PROJECT_SUMS, text);
}

void FillFiles(HWND dialog, DialogState* s) {
  HWND list = GetDlgItem(dialog, IDC_DELETE_PROJECT_FILES);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // An empty combo box gives -1, which leads to an empty file list and totals of zero.
  const int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_DELETE_PROJECT_COMBO, CB_GETCURSEL, 0, 0));
  s->files = sel >= 0 && sel < static_cast<int>(s->projects.size()) ? ListVipAudioFiles(s->projects[sel].c_str())
                                                                     : std::vector<VipAudioFile>();
  for (size_t i = 0; i < s->files.size(); ++i) {
    char size[32];
    FormatByteSize(static_cast<LONGLONG>(s->files[i].bytes), size);
    const std::string line = s->files[i].path + "    " + size;
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessage(list, LB_SETSEL, s->files[i].marked ? TRUE : FALSE, static_cast<LPARAM>(i));
  }
  UpdateSums(dialog, s);
}

void FillProjects(HWND dialog, DialogState* s) {
  HWND combo = GetDlgItem(dialog, IDC_DELETE_PROJECT_COMBO);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& p : s->projects) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
  // Selecting by message sends no CBN_SELCHANGE, so the file list is refilled by hand right after.
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  FillFiles(dialog, s);
}

void Init(HWND dialog, DialogState* s) {
  char own[MAX_PATH] = "";
  if (s->from && s->from->pi_Type == PROJECT_VIP) GetProjectFilePath(s->from, own);
  if (CRecentFileList* recent = RecentFiles())
    for (int i = 0; i < recent->GetSize(); ++i) {
      std::string name = static_cast<const char*>((*recent)[i]);
      if (name.empty()) continue;
      const std::string file = NameOf(name);
      // A recent entry with another extension is no VIP and is skipped; a name without a dot is
      // taken as one and gets ".VIP" below.
      if (file.find('.') != std::string::npos && !HasExtension(name, ".vip")) continue;
      name = WithExtension(name, ".VIP");
      if (own[0] && strcasecmp(name.c_str(), own) == 0) continue;
      s->projects.push_back(name);
      s->recentIndex.push_back(i);
    }
  FillProjects(dialog, s);
}

void Browse(HWND dialog, DialogState* s) {
  char folder[MAX_PATH] = "", name[MAX_PATH] = "";
  if (!s->projects.empty()) host::CopyBounded(folder, sizeof folder, FolderOf(s->projects.front()).c_str());
  if (!FileOpenDialog(383, folder, name, 21264)) return;
  char path[MAX_PATH];
  MakePath(folder, name, path);
  // A path that is already listed is selected instead of being added twice.
  for (size_t i = 0; i < s->projects.size(); ++i)
    if (strcasecmp(s->projects[i].c_str(), path) == 0) {
      SendDlgItemMessage(dialog, IDC_DELETE_PROJECT_COMBO, CB_SETCURSEL, i, 0);
      FillFiles(dialog, s);
      return;
    }
  // The new path goes to the front because FillProjects selects entry 0, which makes the browsed
  // project the current one.
  s->projects.insert(s->projects.begin(), path);
  s->recentIndex.insert(s->recentIndex.begin(), -1);
  FillProjects(dialog, s);
}

void Delete(HWND dialog, DialogState* s) {
  const int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_DELETE_PROJECT_COMBO, CB_GETCURSEL, 0, 0));
  if (sel < 0 || sel >= static_cast<int>(s->projects.size())) return;
  // Takes the marks from the list box once more, so the question and the deletion work from what
  // is selected now.
  UpdateSums(dialog, s);
  std::string text = "Following files will be deleted:\n\n" + s->projects[sel];
  for (const VipAudioFile& f : s->files)
    if (f.marked) text += "\n" + f.path;
  if (MessageBoxText(text.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  DeleteVipWithFiles(s->projects[sel].c_str(), s->files);
  const int recent = s->recentIndex[sel];
  if (recent >= 0)
    if (CRecentFileList* list = RecentFiles()) {
      list->Remove(recent);
      // Removing an entry moves the later ones up: with 2 removed, 3 becomes 2, while 1 and the -1
      // of a browsed project stay.
      for (int& r : s->recentIndex)
        if (r > recent) --r;
    }
  s->projects.erase(s->projects.begin() + sel);
  s->recentIndex.erase(s->recentIndex.begin() + sel);
  FillProjects(dialog, s);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // Messages that arrive before this one find a null state, which is why WM_COMMAND checks for
      // it.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      Init(dialog, reinterpret_cast<DialogState*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL: EndDialog(dialog, IDOK); return TRUE;
        case IDC_DELETE_PROJECT_BROWSE: Browse(dialog, s); return TRUE;
        case IDC_DELETE_PROJECT_DELETE: Delete(dialog, s); return TRUE;
        case IDC_DELETE_PROJECT_COMBO:
          if (HIWORD(wParam) == CBN_SELCHANGE) FillFiles(dialog, s);
          return TRUE;
        case IDC_DELETE_PROJECT_FILES:
          if (HIWORD(wParam) == LBN_SELCHANGE) UpdateSums(dialog, s);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

// Resolves each record in three steps: the stored path, with ".hdp" replaced by ".WAV"; the same
// file name in the VIP's folder when that path yields no bytes; and otherwise the record is
// dropped. A missing "D:\old\take.wav" named by "C:\songs\a.VIP" is thus looked for as
// "C:\songs\take.wav".
std::vector<VipAudioFile> ListVipAudioFiles(const char* vipPath) {
  std::vector<VipAudioFile> own, other;
  if (!vipPath) return own;
  const std::string vipFolder = StripSeparator(FolderOf(vipPath));
  std::vector<std::string> folders;
  const std::vector<std::string> names = ReadFileRecords(vipPath, &folders);
  for (size_t i = 0; i < names.size(); ++i) {
    std::string path = folders[i].empty() ? names[i] : Join(StripSeparator(folders[i]), names[i]);
    if (HasExtension(path, ".hdp")) path = WithExtension(path, ".WAV");
    ULONGLONG bytes = FileBytes(path);
    if (bytes == 0) {
      path = Join(vipFolder, NameOf(path));
      bytes = FileBytes(path);
    }
    if (bytes == 0) continue;
    bool listed = false;
    // Both lists are searched without regard to case, since several records may lead to one file.
    for (const auto* l : {&own, &other})
      for (const VipAudioFile& f : *l) listed = listed || strcasecmp(f.path.c_str(), path.c_str()) == 0;
    if (listed) continue;
    // Decides both the list the file goes into and its initial mark.
    const bool here = strcasecmp(StripSeparator(FolderOf(path)).c_str(), vipFolder.c_str()) == 0;
    (here ? own : other).push_back({path, bytes, here});
  }
  own.insert(own.end(), other.begin(), other.end());
  return own;
}

void DeleteVipWithFiles(const char* vipPath, const std::vector<VipAudioFile>& files) {
  if (!vipPath || !*vipPath) return;
  const std::string vip = vipPath;
  DeleteFile(vip.c_str());
  const size_t dot = vip.find_last_of('.'), slash = vip.find_last_of("\\/");
  // The suffix goes in front of the extension: "song.VIP" has the backup "song_bak.VIP". A path
  // without an extension has no backup to delete.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    DeleteFile((vip.substr(0, dot) + "_bak" + vip.substr(dot)).c_str());
  for (const VipAudioFile& f : files) {
    if (!f.marked) continue;
    // The audio type decides the names of the companions: "take.WAV" goes with "take.HDP" and
    // "take.H0", "take.MP3" with "take.HMP" and "take.HM0".
    const bool mp3 = HasExtension(f.path, ".MP3") || HasExtension(f.path, ".HMP");
    const std::string project = WithExtension(f.path, mp3 ? ".HMP" : ".HDP");
    // Files an open project reads are kept by the project deletion.
    if (IsFileUsedByOpenProject(f.path.c_str())) continue;
    DeleteProjectFiles(project.c_str());
    DeleteFile(f.path.c_str());
    DeleteFile(project.c_str());
    DeleteFile(WithExtension(f.path, mp3 ? ".HM0" : ".H0").c_str());
  }
}

void DeleteVipDialog(ProjektInfo* from) {
  static std::once_flag once;
  std::call_once(once, RegisterTemplate);
  // The dialog is modal, so this local outlives each use of the pointer handed to it.
  DialogState state{from, {}, {}, {}};
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_DELETE_PROJECT), GetMainFrameWindow(), DialogProc,
                 reinterpret_cast<LPARAM>(&state));
}
