/*
 * Runs the file dialogs and spreads the chosen path. The entry points clear g_SharedPath, enter
 * the modal state, show their dialog and, after a confirmed choice, call TakeChoice, which updates
 * the recent folders, the filter index and the caller's buffers. Three of them use CVexFileDialog,
 * whose extra template must be registered before it is shown; the preview variant fills an
 * OPENFILENAME itself and calls the system directly.
 */
#include "trelvo/store/FileDialogs.h"

#include <mutex>
#include <string>
#include <vector>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/user/Controls.h"
#include "host/user/Resources.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/media/RecentFolders.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/TempProjects.h"

DWORD g_FileFilterIndex = 1;

namespace {

enum : UINT {
  kTextDeleteQuestion = 684,
  kTextDeleteButton = 501,
  kTextCancelButton = 21248,
  kTextProjectStillOpen = 21384,
};

// The registration is done once for the program, however many dialogs are opened and from
// whichever thread.
void EnsureDialogTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    EnsureProjectFileStrings();
    host::DialogResource d;
    d.id = IDD_VEX_FILE_DIALOG;
    // The system places the template as a child inside its own dialog, hence WS_CHILD; DS_CONTROL
    // lets the Tab key move between the controls of both.
    d.style = DS_CONTROL | DS_SETFONT | WS_CHILD | WS_CLIPSIBLINGS;
    d.cx = 260;
    d.cy = 20;
    d.font = "MS Sans Serif";
    // The combo box's height of 80 includes its dropped-down list, so it may exceed the template's
    // 20.
    d.items = {{"STATIC", "Recent Dir.:", -1, 5, 4, 50, 8, SS_LEFT | WS_VISIBLE},
               {"COMBOBOX", "", IDC_RECENT_FOLDERS, 60, 2, 190, 80,
                CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE}};
    host::RegisterDialog(nullptr, d);
  });
}

// The initial folder without its final separator (a drive root keeps it).
std::string InitialFolder(const char* folder) {
  // "C:\Waves\" becomes "C:\Waves", while "C:\" stays whole, because "C:" alone would mean the
  // current folder of that drive. A single "\" is kept too.
  std::string f = folder ? folder : "";
  if (f.size() > 1 && (f.back() == '\\' || f.back() == '/') && !(f.size() == 3 && f[1] == ':')) f.pop_back();
  return f;
}

// Step 4 of every dialog: the recent folder, the filter index, the parts of
// the chosen path and the shared path buffer.
void TakeChoice(const char* path, DWORD filterIndex, char* folder, char* fileName) {
  AddRecentFolder(path);
  // Index 0 stands for no entry of the filter list, so the former choice is kept.
  if (filterIndex > 0) g_FileFilterIndex = filterIndex;
  if (fileName) GetFileNamePart(path, fileName);
  if (folder) GetFolderPart(path, folder);
  host::CopyBounded(g_SharedPath, MAX_PATH, path);
}

// Shows the dialog with its title, in the folder, with the filter chosen last.
bool ShowDialog(CVexFileDialog& dialog, UINT titleId, const char* folder) {
  // The dialog structure holds bare pointers to both texts, so these strings have to live until
  // DoModal returns.
  const std::string initial = InitialFolder(folder);
  const std::string title = LoadResString(titleId, nullptr);
  dialog.m_ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
  dialog.m_ofn.lpstrTitle = title.c_str();
  dialog.m_ofn.nFilterIndex = g_FileFilterIndex;
  return dialog.DoModal() == IDOK;
}

int RunOpenDialog(UINT titleId, char* folder, char* fileName, const std::string& filter) {
  EnsureDialogTemplate();
  // After a cancelled dialog the shared path is therefore empty and does not show an earlier
  // choice.
  g_SharedPath[0] = '\0';
  EnterModalState modal;
  CVexFileDialog dialog(TRUE, nullptr, fileName && *fileName ? fileName : nullptr, OFN_HIDEREADONLY, filter.c_str(),
                        titleId);
  if (!ShowDialog(dialog, titleId, folder)) return 0;
  const std::string path(dialog.GetPathName());
  if (path.empty()) return 0;
  TakeChoice(path.c_str(), dialog.m_ofn.nFilterIndex, folder, fileName);
  return 1;
}

}  // namespace

CVexFileDialog::CVexFileDialog(BOOL open, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                               UINT titleId)
    : CFileDialog(open, defaultExtension, fileName, flags, filter), titleId_(titleId) {
  // Repeated here so that a dialog constructed directly also finds its template.
  EnsureDialogTemplate();
  m_ofn.Flags |= OFN_ENABLETEMPLATE;
  m_ofn.hInstance = AfxGetResourceHandle();
  m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_VEX_FILE_DIALOG);
}

void CVexFileDialog::OnInitDone() {
  // Control texts can be set this way in Explorer-style dialogs only. The title id doubles as the
  // sign that the dialog is the deleting one.
  if (m_ofn.Flags & OFN_EXPLORER) SetControlText(IDOK, titleId_ == IDS_DELETE_WAVE_PROJECT ? "Delete" : "OK");
  FillRecentFolderCombo(m_hWnd, IDC_RECENT_FOLDERS);
  SelectRecentFolder(m_hWnd, IDC_RECENT_FOLDERS, std::string(GetFolderPath()).c_str());
}

// Keeps the combo box in step when the user moves to another folder in the dialog itself.
void CVexFileDialog::OnFolderChange() {
  SelectRecentFolder(m_hWnd, IDC_RECENT_FOLDERS, std::string(GetFolderPath()).c_str());
}

BOOL CVexFileDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_RECENT_FOLDERS && HIWORD(wParam) == CBN_SELCHANGE) {
    // Switching the dialog to the folder: its name confirmed in the file
    // name field opens it.
    const std::string folder = GetSelectedRecentFolder(m_hWnd, IDC_RECENT_FOLDERS);
    if (!folder.empty()) {
      // m_hWnd is the child window made from the template; the file name field and the OK button
      // belong to its parent, the system's dialog.
      HWND dialog = ::GetParent(m_hWnd);
      SetControlText(edt1, folder.c_str());
      ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
  }
  return CFileDialog::OnCommand(wParam, lParam);
}

int FileOpenDialog(UINT titleId, char* folder, char* fileName, UINT filterId) {
  EnsureDialogTemplate();
  return RunOpenDialog(titleId, folder, fileName, LoadResString(filterId, nullptr));
}

// The filter text has the form that CFileDialog expects, pairs of description and pattern
// separated by "|" and closed by "||". A null filter counts as empty.
int FileOpenDialogFilter(UINT titleId, char* folder, char* fileName, const char* filter) {
  return RunOpenDialog(titleId, folder, fileName, filter ? filter : "");
}

int DeleteProjectFilesDialog(UINT titleId, char* folder, UINT filterId) {
  EnsureDialogTemplate();
  g_SharedPath[0] = '\0';
  EnterModalState modal;
  const std::string filter = LoadResString(filterId, nullptr);
  CVexFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, filter.c_str(), titleId);
  // A multiple selection returns the folder and all names in one text, for which a buffer of
  // MAX_PATH is soon too small. If even this one does not suffice, the dialog fails and nothing is
  // deleted. GetNextPathName reads from the buffer, so it has to outlive the loop below.
  std::vector<char> files(8192, '\0');
  dialog.m_ofn.lpstrFile = files.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(files.size());
  if (!ShowDialog(dialog, titleId, folder)) return 0;
  std::vector<std::string> chosen;
  for (POSITION pos = dialog.GetStartPosition(); pos;) chosen.push_back(std::string(dialog.GetNextPathName(pos)));
  if (chosen.empty()) return 0;
  const std::string question = host::Format(LoadResString(kTextDeleteQuestion, nullptr), chosen[0].c_str());
  // Any answer other than the first button leaves all files alone.
  if (TwoReq(question.c_str(), kTextDeleteButton, kTextCancelButton, nullptr) != 1) return 0;
  for (const std::string& file : chosen) {
    char path[MAX_PATH];
    host::CopyBounded(path, sizeof path, file);
    // Whatever file of a project was picked, the lookup and the deletion work with the project's
    // name: "Take1.H0" becomes "Take1.HDP".
    SetExtHDP(path, 1);
    // The first project still open ends the loop. Those chosen before it are already deleted,
    // those after it stay.
    if (FindProject(nullptr, FIND_WAVE, 0, path)) {
      MessageBoxId(kTextProjectStillOpen, MB_OK | MB_ICONEXCLAMATION);
      break;
    }
    DeleteProjectFiles(path);
  }
  TakeChoice(chosen[0].c_str(), dialog.m_ofn.nFilterIndex, folder, nullptr);
  return 1;
}

int FileOpenDialogPreview(UINT titleId, char* folder, char* fileName, UINT filterId) {
  EnsureDialogTemplate();
  g_SharedPath[0] = '\0';
  // The preview plays through the wave devices: the play units let go of them.
  StopPlayback(0);
  ResetAllAudioOutUnits(nullptr);
  CloseAllAudioOutUnits();
  // GetOpenFileName wants its filter parts ended by zero characters and the list by two of them,
  // whereas the string table separates them with "|". CFileDialog does this conversion itself.
  std::string filter = LoadResString(filterId, nullptr);
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.push_back('\0');
  char file[MAX_PATH] = {};
  if (fileName) host::CopyBounded(file, sizeof file, fileName);
  const std::string initial = InitialFolder(folder);
  const std::string title = LoadResString(titleId, nullptr);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetMainFrameWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = g_FileFilterIndex;
  // Goes in with the suggested name and comes back with the full path. The caller's fileName is
  // not written unless a file was chosen.
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = 0x81804;
  EnterModalState modal;
  if (!GetOpenFileName(&ofn) || !file[0]) return 0;
  TakeChoice(file, ofn.nFilterIndex, folder, fileName);
  return 1;
}
