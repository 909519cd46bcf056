/*
 * Shows the undo settings and step lists and carries out what the user picks from them. Wave
 * projects go step by step through UndoWaveProject or RedoWaveProject, while virtual projects jump
 * straight to a snapshot by setting pi_UndoPosition and restoring. In both lists the front holds
 * the latest step, so undoing raises the position and redoing lowers it. The menu item ids carry
 * the number of steps or the target position from ShowUndoListMenu to ApplyUndoListChoice, so the
 * two must agree on the numbering.
 */
#include "trelvo/arrange/UndoDialogs.h"

#include "trelvo/app/ProjectCommands.h"

#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Menus.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr DWORD kVisible = WS_VISIBLE;
constexpr LONG kMinSteps = 1, kMaxSteps = 100;

// Both dialogs are described in code and registered together on the first call; later calls do
// nothing. It has to run before a dialog is opened by its id.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD label = SS_LEFT | kVisible;
    // ES_NUMBER stops letters being typed, but an empty field, 0 or 500 still gets through and is
    // caught in StepCount.
    const DWORD edit = ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kVisible;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | kVisible;
    const DWORD button = WS_TABSTOP | kVisible;
    host::DialogResource o = host::MakeDialogResource(IDD_UNDO_OPTIONS, "Undo Options", host::kModalDialogStyle, 200, 124);
    o.items = {
        {"BUTTON", "Virtual Actions", -1, 6, 4, 188, 38, BS_GROUPBOX | kVisible},
        {"STATIC", "Undo Steps:", -1, 14, 20, 44, 10, label},
        {"EDIT", "", IDC_UNDO_VIRTUAL_STEPS, 60, 18, 30, 12, edit},
        {"BUTTON", "Undo enabled", IDC_UNDO_VIRTUAL_ON, 104, 19, 84, 10, check},
        {"BUTTON", "Wave (destructive)", -1, 6, 46, 188, 52, BS_GROUPBOX | kVisible},
        {"STATIC", "Undo Steps:", -1, 14, 62, 44, 10, label},
        {"EDIT", "", IDC_UNDO_WAVE_STEPS, 60, 60, 30, 12, edit},
        {"BUTTON", "Undo enabled", IDC_UNDO_WAVE_ON, 104, 61, 84, 10, check},
        {"BUTTON", "Undo RAM as HD", IDC_UNDO_RAM_AS_HD, 104, 79, 84, 10, check},
        {"BUTTON", "&OK", IDOK, 12, 104, 54, 14, BS_DEFPUSHBUTTON | button},
        {"BUTTON", "&Cancel", IDCANCEL, 73, 104, 54, 14, BS_PUSHBUTTON | button},
        {"BUTTON", "&Help", IDHELP, 134, 104, 54, 14, BS_PUSHBUTTON | button},
    };
    host::RegisterDialog(nullptr, o);
    host::DialogResource h = host::MakeDialogResource(IDD_UNDO_HISTORY, "Undo History", host::kModalDialogStyle, 220, 150);
    h.items = {
        {"LISTBOX", "", IDC_UNDO_HISTORY_LIST, 6, 6, 208, 116,
         LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kVisible},
        {"BUTTON", "&OK", IDOK, 50, 128, 54, 14, BS_DEFPUSHBUTTON | button},
        {"BUTTON", "&Cancel", IDCANCEL, 116, 128, 54, 14, BS_PUSHBUTTON | button},
    };
    host::RegisterDialog(nullptr, h);
  });
}

// A step count of the dialog, or -1 (with the range message) when the field
// holds no whole number from 1 to 100.
LONG StepCount(HWND dialog, int id) {
  BOOL ok = FALSE;
  // Read as unsigned, so a minus sign makes the reading fail. The ok flag is needed because a
  // failed reading also returns 0.
  const UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
  if (!ok || v < static_cast<UINT>(kMinSteps) || v > static_cast<UINT>(kMaxSteps)) {
    MessageBox(dialog, "Please enter an integer between 1 and 100.", "", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, id));
    return -1;
  }
  return static_cast<LONG>(v);
}

INT_PTR CALLBACK OptionsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemInt(dialog, IDC_UNDO_VIRTUAL_STEPS, static_cast<UINT>(g_Settings.UndoLevels), FALSE);
      SetDlgItemInt(dialog, IDC_UNDO_WAVE_STEPS, static_cast<UINT>(g_Settings.PhysicalUndoLevels), FALSE);
      CheckDlgButton(dialog, IDC_UNDO_VIRTUAL_ON, (g_UndoFlags & UNDO_VIRTUAL_ON) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_UNDO_WAVE_ON, (g_UndoFlags & UNDO_WAVE_ON) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_UNDO_RAM_AS_HD, (g_UndoFlags & UNDO_RAM_AS_HD) ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          // Both counts are checked before anything is stored, so a bad second field leaves all
          // settings as they were. Returning without EndDialog keeps the dialog open for another
          // try.
          const LONG virtualSteps = StepCount(dialog, IDC_UNDO_VIRTUAL_STEPS);
          if (virtualSteps < 0) return TRUE;
          const LONG waveSteps = StepCount(dialog, IDC_UNDO_WAVE_STEPS);
          if (waveSteps < 0) return TRUE;
          g_Settings.UndoLevels = virtualSteps;
          g_Settings.PhysicalUndoLevels = waveSteps;
          // Just the three bits shown in the dialog are replaced; others in g_UndoFlags survive.
          // From 0x13, unticking the wave switch gives 0x11.
          DWORD flags = g_UndoFlags & ~static_cast<DWORD>(UNDO_VIRTUAL_ON | UNDO_WAVE_ON | UNDO_RAM_AS_HD);
          if (IsDlgButtonChecked(dialog, IDC_UNDO_VIRTUAL_ON) == BST_CHECKED) flags |= UNDO_VIRTUAL_ON;
          if (IsDlgButtonChecked(dialog, IDC_UNDO_WAVE_ON) == BST_CHECKED) flags |= UNDO_WAVE_ON;
          if (IsDlgButtonChecked(dialog, IDC_UNDO_RAM_AS_HD) == BST_CHECKED) flags |= UNDO_RAM_AS_HD;
          g_UndoFlags = flags;
          // The running flags and the stored setting are written together so that they do not
          // drift apart.
          g_Settings.UndoFlags = static_cast<LONG>(flags);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// The index in the result is the value pi_UndoPosition uses for that snapshot. The vector holds
// plain pointers into the project's list and does not own them, so it must not outlive a change of
// that list.
std::vector<ProjektInfo*> Snapshots(ProjektInfo* project) {
  std::vector<ProjektInfo*> v;
  for (auto* s = FirstEntry<ProjektInfo>(&project->pi_UndoSnapshots); s; s = NextEntry(s)) v.push_back(s);
  return v;
}

// Lives on the stack of ShowUndoHistory, which is enough because the dialog is modal and ends
// before that function returns.
struct HistoryContext {
  ProjektInfo* project;
  LONG opened;  // the position when the dialog opened
};

void RestoreAt(ProjektInfo* project, LONG position) {
  // RestoreUndoSnapshot is given no position, so it has to be set in the project first. A negative
  // result means that nothing was restored, and the views are left alone.
  project->pi_UndoPosition = position;
  if (RestoreUndoSnapshot(project) >= 0) UpdateProjectViews(project, 0);
}

INT_PTR CALLBACK HistoryProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, which is why that
  // case sets c again from lParam.
  auto* c = reinterpret_cast<HistoryContext*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<HistoryContext*>(lParam);
      HWND list = GetDlgItem(dialog, IDC_UNDO_HISTORY_LIST);
      // One tab stop, in dialog units, for snapshot texts that contain a tab; it works together
      // with LBS_USETABSTOPS.
      INT tab = 100;
      SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
      // The lines are added in list order and the list box does not sort, so a line number is also
      // an undo position.
      for (ProjektInfo* s : Snapshots(c->project))
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->pi_UndoText));
      // Selecting by message sends no LBN_SELCHANGE, so opening the dialog restores nothing.
      SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(c->project->pi_UndoPosition), 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_UNDO_HISTORY_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
        const LRESULT line = SendDlgItemMessage(dialog, IDC_UNDO_HISTORY_LIST, LB_GETCURSEL, 0, 0);
        // The test drops both LB_ERR, which is negative, and a click on the snapshot already
        // shown.
        if (line >= 0 && line != c->project->pi_UndoPosition) RestoreAt(c->project, static_cast<LONG>(line));
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Cancel restores nothing here; ShowUndoHistory does that from the returned value.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// The program's temporary file names: a base, the date and the time as
// two-digit fields and the milliseconds in three places.
bool IsOwnTemporaryFile(const std::string& name) {
  // The pattern is compiled once and must match the whole name. Milliseconds are padded with
  // blanks, so 7 appears as two blanks and a 7, which the class with the blank allows. The last
  // group accepts no extension or several.
  static const std::regex pattern(R"(.+_\d\d_\d\d_\d\d_\d\d_\d\d_\d\d_[ \d]{2}\d(\.[^.]*)*)");
  return std::regex_match(name, pattern);
}

}  // namespace

int DeleteUndoFiles() {
  std::string folder = g_Settings.TempFilePath;
  if (folder.empty()) return 0;
  // The filesystem calls get forward slashes, which also work where a backslash is no separator;
  // CreateDirectoryPath gets the folder as it was set.
  std::string native = folder;
  for (char& ch : native)
    if (ch == '\\') ch = '/';
  std::error_code error;
  if (std::filesystem::is_directory(native, error))
    for (const auto& e : std::filesystem::directory_iterator(native, error)) {
      // Subfolders are neither entered nor removed, even when their name fits the pattern.
      if (!e.is_regular_file(error) || !IsOwnTemporaryFile(e.path().filename().string())) continue;
      // The error is not looked at: a file that cannot be removed, for instance because it is in
      // use, stays behind and the loop goes on.
      std::filesystem::remove(e.path(), error);
    }
  return CreateDirectoryPath(folder.c_str());
}

void EditUndoOptions() {
  RegisterTemplates();
  // The result is not needed, as OptionsProc stores the settings itself before it closes with OK.
  DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_UNDO_OPTIONS), GetMainFrameWindow(), OptionsProc, 0);
}

void ShowUndoHistory(ProjektInfo* project) {
  if (!IsValidVip(project)) return;
  RegisterTemplates();
  HistoryContext c{project, project->pi_UndoPosition};
  const INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_UNDO_HISTORY), GetMainFrameWindow(),
                                   HistoryProc, reinterpret_cast<LPARAM>(&c));
  // Anything but OK goes back, including a dialog that could not be opened. The comparison saves a
  // restore when the user ended up where he began.
  if (r != IDOK && project->pi_UndoPosition != c.opened) RestoreAt(project, c.opened);
}

UINT ShowUndoListMenu(ProjektInfo* project, int redo, LONG x, LONG y) {
  if (!project) return 0;
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  if (project->pi_Type == PROJECT_WAVE) {
    std::vector<PlayListEntry*> steps;
    for (auto* s = FirstEntry<PlayListEntry>(&project->pi_UndoSteps); s; s = NextEntry(s)) steps.push_back(s);
    // The number of steps at the front of the list that are undone. The step at the position
    // itself is one of them only in the undone state: position 1 gives 2 when undone, otherwise 1.
    const LONG undone = project->pi_UndoPosition + (project->pi_UndoState == UNDO_STATE_UNDONE ? 1 : 0);
    if (!redo) {
      UINT id = kUndoListFirstId;
      // The ids count the steps to take. With five steps of which two are undone, steps 2, 3 and 4
      // get the first id and the two after it, meaning one, two and three undos.
      for (size_t i = static_cast<size_t>(undone); i < steps.size(); ++i)
        AppendMenu(menu, MF_STRING, id++, steps[i]->ple_Name);
    } else {
      const LONG r = std::min<LONG>(undone, static_cast<LONG>(steps.size()));
      // Inserting at the top turns the order round, so the next step to redo comes first. With two
      // undone, step 0 gets the first id plus 1 and step 1, now above it, the first id.
      for (LONG i = 0; i < r; ++i)
        InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, kUndoListFirstId - 1 + r - i, steps[static_cast<size_t>(i)]->ple_Name);
    }
  } else {
    const std::vector<ProjektInfo*> shots = Snapshots(project);
    // Here the ids name the position to restore. With four snapshots at position 1, undo lists
    // snapshots 1 and 2, leading to positions 2 and 3, and redo lists snapshot 0, leading to 0.
    // The last snapshot is left out because there is no older state to go back to from it.
    for (LONG i = 0; i + 1 < static_cast<LONG>(shots.size()); ++i) {
      const char* text = shots[static_cast<size_t>(i)]->pi_UndoText;
      if (!redo && i >= project->pi_UndoPosition)
        AppendMenu(menu, MF_STRING, kUndoListFirstId + 1 + static_cast<UINT>(i), text);
      else if (redo && i < project->pi_UndoPosition)
        InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, kUndoListFirstId + static_cast<UINT>(i), text);
    }
  }
  ApplyMenuConfig(menu);
  // The entries are the popup list's of undo (1) or redo (2) steps.
  g_PopupListMode = redo ? 2 : 1;
  // TPM_RETURNCMD returns the id instead of sending WM_COMMAND, so the choice has to be passed on
  // below. A menu closed without a choice gives 0, which is less than the first id.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, static_cast<int>(x), static_cast<int>(y), 0, GetMainFrameWindow(), nullptr));
  DestroyMenu(menu);
  if (chosen >= kUndoListFirstId) OnPopupListEntry(project, chosen);
  return chosen;
}

void ApplyUndoListChoice(ProjektInfo* project, int mode, UINT id) {
  if (!project || id < kUndoListFirstId) return;
  if (project->pi_Type == PROJECT_WAVE) {
    // The first id means one step. The loop ends at the first step that does not return 1, so
    // fewer steps than chosen may be carried out.
    for (UINT n = id - (kUndoListFirstId - 1); n > 0; --n)
      if ((mode == 2 ? RedoWaveProject(project) : UndoWaveProject(project)) != 1) break;
  } else {
    // The mode plays no part, since the id already names the snapshot for undo and redo alike.
    RestoreAt(project, static_cast<LONG>(id - kUndoListFirstId));
  }
  RedrawProject(project);
}

bool CanUndoProject(const ProjektInfo* project) {
  if (!project) return false;
  // With the state redone or added, the step at the position is still in effect and can be undone.
  // In the undone state an older step must follow: of three steps, position 2 undone leaves
  // nothing.
  if (project->pi_Type == PROJECT_WAVE)
    return project->pi_UndoStepCount >= 1 &&
           (project->pi_UndoState == UNDO_STATE_REDONE || project->pi_UndoState == UNDO_STATE_ADDED ||
            project->pi_UndoPosition + 1 < project->pi_UndoStepCount);
  return (g_UndoFlags & UNDO_VIRTUAL_ON) && project->pi_UndoPosition + 1 < project->pi_UndoSnapshotCount &&
         !(project->pi_Status & PS_NO_UNDO);
}

bool CanRedoProject(const ProjektInfo* project) {
  if (!project) return false;
  // The mirror case: an undone step at the position can be redone, and so can the steps in front
  // of it. At position 0 with the state redone or added, everything is in effect.
  if (project->pi_Type == PROJECT_WAVE)
    return project->pi_UndoStepCount >= 1 &&
           (project->pi_UndoState == UNDO_STATE_UNDONE || project->pi_UndoPosition > 0);
  return (g_UndoFlags & UNDO_VIRTUAL_ON) && project->pi_UndoPosition >= 1;
}
