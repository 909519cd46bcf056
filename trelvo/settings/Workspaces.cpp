/*
 * Keeps the workspace table and the active id in memory, moves both to and from an ini file, and
 * carries out the commands that change them. LoadWorkspaces replaces the table; the commands then
 * look entries up by id through FindWorkspace, and SaveWorkspaces writes the result. EnsureDefault
 * keeps the table from staying empty and connects the active entry's flags to
 * g_CurrentWorkspaceFlags. Entries live in a vector, so a Workspace pointer is good only until an
 * entry is added or removed.
 */
#include "trelvo/settings/Workspaces.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Profile.h"
#include "trelvo/store/MessageBoxes.h"
#include "host/kernel/Profile.h"
#include "trelvo/store/ProjectList.h"

namespace {

constexpr LONG kReservedA = 11, kReservedB = 12, kWizardRecord = 14;

std::vector<Workspace>& Table() {
  static std::vector<Workspace> table;
  return table;
}
LONG gActive = 0;

// Looks the entry up afresh on each call, because the table may have moved its entries since the
// last one. Null when the active id is not in the table.
const DWORD* ActiveFlags() {
  Workspace* w = FindWorkspace(gActive);
  return w ? &w->flags : nullptr;
}

// Adds the built-in entry to an empty table only: a loaded table without id 0 stays as it is. The
// flags callback is set on every call.
void EnsureDefault() {
  if (Table().empty()) Table().push_back({0, WS_FOR_WAVES | WS_PROTECTED | WS_FOR_VIPS, "Power User"});
  g_CurrentWorkspaceFlags = ActiveFlags;
}

struct NameState {
  std::string name;
};

INT_PTR CALLBACK NameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; messages sent before that must not reach the
  // code that uses it.
  auto* s = reinterpret_cast<NameState*>(GetWindowLongPtr(dialog, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    SetDlgItemText(dialog, IDC_WORKSPACE_NAME, reinterpret_cast<NameState*>(lParam)->name.c_str());
    return TRUE;
  }
  if (msg == WM_COMMAND && s) {
    if (LOWORD(wParam) == IDOK) {
      char text[64] = "";
      GetDlgItemText(dialog, IDC_WORKSPACE_NAME, text, sizeof text);
      s->name = text;
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
  }
  return FALSE;
}

// A name of up to 63 characters; false when cancelled or left empty.
bool AskName(const char* caption, std::string* name) {
  static std::once_flag once;
  std::call_once(once, [] {
    host::DialogResource d = host::MakeDialogResource(IDD_WORKSPACE_NAME, "Workspace", host::kModalDialogStyle, 200, 56);
    d.items = {
        {"STATIC", "Name:", -1, 7, 9, 30, 9, SS_LEFT | WS_VISIBLE},
        {"EDIT", "", IDC_WORKSPACE_NAME, 40, 7, 153, 13, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
        {"BUTTON", "&OK", IDOK, 80, 35, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
        {"BUTTON", "&Cancel", IDCANCEL, 139, 35, 54, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    };
    host::RegisterDialog(nullptr, d);
  });
  // The dialog edits a copy, so cancelling leaves the caller's name untouched.
  NameState s{*name};
  HWND owner = GetMainFrameWindow();
  const INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_WORKSPACE_NAME), owner, NameProc,
                                   reinterpret_cast<LPARAM>(&s));
  (void)caption;
  // A dialog that could not be opened returns something other than IDOK and counts as cancelled.
  if (r != IDOK || s.name.empty()) return false;
  *name = s.name.substr(0, 63);
  return true;
}

}  // namespace

const std::vector<Workspace>& GetWorkspaces() {
  EnsureDefault();
  return Table();
}

Workspace* FindWorkspace(LONG id) {
  for (Workspace& w : Table())
    if (w.id == id) return &w;
  return nullptr;
}

LONG GetActiveWorkspaceId() { return gActive; }
void SetActiveWorkspaceId(LONG id) {
  EnsureDefault();
  if (FindWorkspace(id)) gActive = id;
}

// Reads at most 256 sections. An entry with a negative id or one already in the table is skipped,
// so of the ids 0, 5, 5 the second 5 is dropped.
void LoadWorkspaces(const char* file) {
  Table().clear();
  const LONG count = GetIniIntFrom("WorkspaceSetup", "Count", 0, file);
  for (LONG i = 0; i < count && i < 256; ++i) {
    char section[32], name[64] = "";
    std::snprintf(section, sizeof section, "Workspace%ld", static_cast<long>(i));
    Workspace w;
    w.id = GetIniIntFrom(section, "WorkspaceID", -1, file);
    if (w.id < 0 || FindWorkspace(w.id)) continue;
    w.flags = static_cast<DWORD>(GetIniIntFrom(section, "Flags", 0, file));
    GetPrivateProfileString(section, "Name", "", name, sizeof name, file);
    w.name = name;
    Table().push_back(w);
  }
  EnsureDefault();
  const LONG active = GetIniIntFrom("WorkspaceSetup", "ActiveWorkspaceID", 0, file);
  // Table().front() exists here because EnsureDefault has just run.
  gActive = FindWorkspace(active) ? active : Table().front().id;
}

void SaveWorkspaces(const char* file) {
  EnsureDefault();
  WriteIniIntTo("WorkspaceSetup", "Count", static_cast<LONG>(Table().size()), file);
  WriteIniIntTo("WorkspaceSetup", "ActiveWorkspaceID", gActive, file);
  // Sections are numbered by table position, not by id, which is how LoadWorkspaces counts them.
  for (size_t i = 0; i < Table().size(); ++i) {
    char section[32];
    std::snprintf(section, sizeof section, "Workspace%zu", i);
    WriteIniStringTo(section, "Name", Table()[i].name.c_str(), file);
    WriteIniIntTo(section, "WorkspaceID", Table()[i].id, file);
    WriteIniIntTo(section, "Flags", static_cast<LONG>(Table()[i].flags), file);
  }
}

LONG NewWorkspace() {
  EnsureDefault();
  std::string name = "New Workspace";
  if (!AskName("New Workspace", &name)) return -1;
  // One above the highest id, then past the reserved ones: after 10 comes 13, after 13 comes 15.
  LONG id = 1;
  for (const Workspace& w : Table()) id = std::max(id, w.id + 1);
  while (id == kReservedA || id == kReservedB || id == kWizardRecord) ++id;
  const Workspace* active = FindWorkspace(gActive);
  // The protected bit is not inherited: from the built-in flags 13 the new workspace gets 9.
  const DWORD kinds = active ? active->flags & (WS_FOR_WAVES | WS_FOR_VIPS | WS_WAVES_AS_OBJECTS | WS_WAVE_WINDOWS)
                             : (WS_FOR_WAVES | WS_FOR_VIPS);
  Table().push_back({id, kinds ? kinds : (WS_FOR_WAVES | WS_FOR_VIPS), name});
  gActive = id;
  return id;
}

bool RenameWorkspace() {
  Workspace* w = FindWorkspace(gActive);
  if (!w) return false;
  std::string name = w->name;
  if (!AskName("Rename Workspace", &name)) return false;
  w->name = name;
  return true;
}

bool CanDeleteWorkspace(LONG id) {
  const Workspace* w = FindWorkspace(id);
  // Id 0 is refused by number too, even if its flags from the file lack the protected bit.
  return w && id != 0 && !(w->flags & WS_PROTECTED);
}

bool DeleteWorkspace(LONG id) {
  if (!CanDeleteWorkspace(id)) return false;
  const std::string question = "Delete the workspace '" + FindWorkspace(id)->name + "'?";
  if (MessageBoxText(question.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  Table().erase(std::remove_if(Table().begin(), Table().end(), [id](const Workspace& w) { return w.id == id; }),
                Table().end());
  // Deleting the last entry brings the built-in one back, so the fallback below finds an entry.
  EnsureDefault();
  if (gActive == id) gActive = FindWorkspace(0) ? 0 : Table().front().id;
  return true;
}

bool CanToggleWorkspaceKind() {
  EnsureDefault();
  return FindWorkspace(gActive) && gActive != kReservedA && gActive != kReservedB;
}

void ToggleWorkspaceKind(DWORD flag) {
  if (!CanToggleWorkspaceKind() || (flag != WS_FOR_VIPS && flag != WS_FOR_WAVES)) return;
  Workspace* w = FindWorkspace(gActive);
  const DWORD kinds = w->flags & (WS_FOR_VIPS | WS_FOR_WAVES);
  // With flags 0x09, toggling 0x08 leaves 0x01; toggling 0x01 next changes nothing.
  if ((w->flags & flag) && kinds == flag) return;  // the only kind stays
  w->flags ^= flag;
}
