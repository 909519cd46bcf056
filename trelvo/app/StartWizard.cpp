/*
 * Runs a modal dialog, built in code, whose buttons either post a command to the main frame or
 * leave a number in StartWizardChoice for CarryOutWizardChoice to act on later. Both ways go
 * through EndWith, which also saves the show-at-startup tick. Tips come from a text file; the read
 * position and the file's time stamp are kept in the ini section "Tip", so each call goes on where
 * the last one stopped. The templates have to be registered before a dialog opens, and the help
 * text is gathered from the frame's menu bar when asked for.
 */
#include "trelvo/app/StartWizard.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Process.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Menus.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"

// Here only EndWith writes it, so when ShowStartWizard returns 0 it still holds the value from
// before the call.
int StartWizardChoice = -1;

namespace {

constexpr UINT kNoTipsText = 107;
constexpr UINT kTipsTroubleText = 108;
constexpr UINT kVideo1Text = 1567, kVideo2Text = 1568;
constexpr const char* kTutorialProject = "tutor01.vip";

void RegisterTemplates() {
  constexpr DWORD kVisible = WS_VISIBLE;
  constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kVisible;
  host::DialogResource d =
      host::MakeDialogResource(IDD_START_WIZARD, "Quarn Trelvo Start Wizard", host::kModalDialogStyle, 330, 236);
  d.items = {
      {"STATIC", "Startselection (defines also Quarn Trelvos work space)", -1, 7, 6, 200, 9, SS_LEFT | kVisible},
      {"BUTTON", "New multi track project (VIP)", IDC_WIZARD_NEW_VIP, 7, 18, 155, 14, kButton},
      {"BUTTON", "Load multi track project (VIP)", IDC_WIZARD_LOAD_VIP, 168, 18, 155, 14, kButton},
      {"BUTTON", "Load Wav file", IDC_WIZARD_LOAD_WAV, 7, 36, 155, 14, kButton},
      {"BUTTON", "Record Wav file", IDC_WIZARD_RECORD_WAV, 168, 36, 155, 14, kButton},
      {"BUTTON", "New multi track project and record window", IDC_WIZARD_NEW_AND_RECORD, 7, 54, 155, 14, kButton},
      {"BUTTON", "Load demo multi track project", IDC_WIZARD_DEMO, 168, 54, 155, 14, kButton},
      {"STATIC", "Help", -1, 7, 74, 100, 9, SS_LEFT | kVisible},
      {"BUTTON", "Open online manual and help system", IDC_WIZARD_HELP, 7, 86, 155, 14, kButton},
      {"BUTTON", "Tutorial", IDC_WIZARD_TUTORIAL, 168, 86, 155, 14, kButton},
      {"BUTTON", "Introduction video", IDC_WIZARD_VIDEO_1, 7, 104, 155, 14, kButton},
      {"BUTTON", "Tutorial video", IDC_WIZARD_VIDEO_2, 168, 104, 155, 14, kButton},
      {"STATIC", " Recent projects:    (Double click to open)", -1, 7, 124, 200, 9, SS_LEFT | kVisible},
      {"LISTBOX", "", IDC_WIZARD_RECENT, 7, 135, 316, 40, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kVisible},
      {"STATIC", "Tip of the day", -1, 7, 179, 100, 9, SS_LEFT | kVisible},
      {"STATIC", "", IDC_WIZARD_TIP, 7, 190, 250, 20, SS_LEFT | kVisible},
      {"BUTTON", "&Next Tip", IDC_WIZARD_NEXT_TIP, 263, 190, 60, 14, kButton},
      {"BUTTON", "&Always show on Startup", IDC_WIZARD_SHOW_AT_START, 7, 216, 120, 10,
       BS_AUTOCHECKBOX | WS_TABSTOP | kVisible},
      {"BUTTON", "&Close", IDOK, 269, 214, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible},
  };
  host::RegisterDialog(nullptr, d);

  host::DialogResource h = host::MakeDialogResource(IDD_PROGRAM_HELP, "Quarn Trelvo Help", host::kModalDialogStyle, 300, 220);
  h.items = {
      {"EDIT", "", IDC_HELP_TEXT, 7, 7, 286, 186,
       ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kVisible},
      {"BUTTON", "&Close", IDOK, 239, 199, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible},
  };
  host::RegisterDialog(nullptr, h);
}

// Both dialogs come through here; the once flag keeps a second opening from registering the same
// ids again.
void EnsureTemplates() {
  static std::once_flag once;
  std::call_once(once, RegisterTemplates);
}

std::string Text(UINT id, const char* fallback) {
  char buffer[kResStringSize];
  LoadResString(id, buffer, sizeof buffer);
  return buffer[0] ? buffer : fallback;
}

// With an empty resource string this is the bare program folder, which FileExists rejects as a
// directory, so the video's button stays grey.
std::string VideoPath(UINT textId) { return ProgramFolder() + Text(textId, ""); }

bool FileExists(const std::string& path) {
  const DWORD a = GetFileAttributes(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string TipsPath() { return ProgramFolder() + "tips.txt"; }

// Blank lines, indented lines and lines starting with ';' are not tips: "; mixer" is passed over,
// "Use the mixer" is shown.
bool IsTipLine(const std::string& line) {
  return !line.empty() && line[0] != '\t' && line[0] != '\r' && line[0] != ' ' && line[0] != ';';
}

// Walks the menu depth first, carrying the titles above as `path`. Under "&File" the item
// "&Open\tCtrl+O" gives "File > Open    [Ctrl+O]".
void ListMenu(HMENU menu, const std::string& path, std::string* out) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    char text[256] = "";
    ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    std::string t;
    for (const char* c = text; *c; ++c)
      if (*c != '&') t.push_back(*c);
    // A popup gets no line of its own; its title only lengthens the path of the items below it.
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      ListMenu(sub, path.empty() ? t : path + " > " + t, out);
      continue;
    }
    // Separators have no text and are dropped here.
    if (t.empty()) continue;
    // Without a tab `tab` is npos, and substr(0, npos) takes the whole text.
    const size_t tab = t.find('\t');
    std::string line = path + " > " + t.substr(0, tab);
    if (tab != std::string::npos) line += "    [" + t.substr(tab + 1) + "]";
    *out += line + "\r\n";
  }
}

INT_PTR CALLBACK HelpProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemText(dialog, IDC_HELP_TEXT, ProgramHelpText().c_str());
    // Puts the caret at the top with nothing selected.
    SendDlgItemMessage(dialog, IDC_HELP_TEXT, EM_SETSEL, 0, 0);
    SetFocus(GetDlgItem(dialog, IDOK));
    // FALSE keeps the focus just set; TRUE would let the dialog manager give it to the first tab
    // stop, the text box.
    return FALSE;
  }
  // Escape and the close box arrive as IDCANCEL.
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  return FALSE;
}

// The dialog ends with a choice; a button that only starts a command ends
// it with 0 and posts the command.
void EndWith(HWND dialog, int choice, UINT command) {
  StartWizardChoice = choice;
  // The stored sense is inverted: ticked writes 0, unticked 1. A missing entry reads as 0, so the
  // wizard shows until the user unticks it.
  WriteIniInt("Tip", "StartUp", IsDlgButtonChecked(dialog, IDC_WIZARD_SHOW_AT_START) == BST_CHECKED ? 0 : 1);
  // Posted rather than sent, so the command waits in the queue until this handler has returned.
  if (command) PostToMainFrame(WM_COMMAND, command, 0);
  EndDialog(dialog, IDOK);
}

void FillRecent(HWND dialog) {
  CWinApp* app = AfxGetApp();
  CRecentFileList* recent = app ? app->m_pRecentFileList : nullptr;
  if (!recent) return;
  for (int i = 0; i < recent->GetSize(); ++i) {
    const CString& name = (*recent)[i];
    if (name.IsEmpty()) continue;
    const int at = static_cast<int>(SendDlgItemMessage(dialog, IDC_WIZARD_RECENT, LB_ADDSTRING, 0,
                                                       reinterpret_cast<LPARAM>(static_cast<const char*>(name))));
    // The row keeps its index in the recent list, because skipped empty names shift the rows: if
    // entry 1 of three is empty, row 1 stands for entry 2.
    SendDlgItemMessage(dialog, IDC_WIZARD_RECENT, LB_SETITEMDATA, at, i);
  }
}

void OpenRecent(HWND dialog) {
  const LRESULT sel = SendDlgItemMessage(dialog, IDC_WIZARD_RECENT, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives LB_ERR, which is -1, when no row is selected.
  if (sel < 0) return;
  const int index = static_cast<int>(SendDlgItemMessage(dialog, IDC_WIZARD_RECENT, LB_GETITEMDATA, sel, 0));
  CWinApp* app = AfxGetApp();
  if (!app || !app->m_pRecentFileList || index < 0 || index >= app->m_pRecentFileList->GetSize()) return;
  // Copied into a string of its own, so the name no longer depends on the list while the file is
  // being opened.
  const std::string name = static_cast<const char*>((*app->m_pRecentFileList)[index]);
  // Choice 0 without a command, since the file is opened directly below and nothing is left to
  // carry out.
  EndWith(dialog, 0, 0);
  OpenMediaFile(name.c_str(), 1, 1, nullptr, nullptr, 0);
}

INT_PTR CALLBACK WizardProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      const bool tips = FileExists(TipsPath());
      // Opening the wizard already uses up one tip. Without a tips file this shows the message
      // saying so, and the Next Tip button is greyed.
      SetDlgItemText(dialog, IDC_WIZARD_TIP, NextTip().c_str());
      EnableWindow(GetDlgItem(dialog, IDC_WIZARD_NEXT_TIP), tips);
      // The true argument only tests that the project exists; nothing is opened here.
      EnableWindow(GetDlgItem(dialog, IDC_WIZARD_DEMO), OpenTutorialProject(kTutorialProject, true));
      EnableWindow(GetDlgItem(dialog, IDC_WIZARD_VIDEO_1), FileExists(VideoPath(kVideo1Text)));
      EnableWindow(GetDlgItem(dialog, IDC_WIZARD_VIDEO_2), FileExists(VideoPath(kVideo2Text)));
      CheckDlgButton(dialog, IDC_WIZARD_SHOW_AT_START, GetIniInt("Tip", "StartUp", 0) == 0 ? BST_CHECKED : BST_UNCHECKED);
      FillRecent(dialog);
      // Enter closes the wizard as its default button does.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL: EndWith(dialog, 0, 0); return TRUE;
        // These four leave choice 0 and let the frame's own command do the work.
        case IDC_WIZARD_NEW_VIP: EndWith(dialog, 0, 32907); return TRUE;
        case IDC_WIZARD_LOAD_WAV: EndWith(dialog, 0, 32983); return TRUE;
        case IDC_WIZARD_LOAD_VIP: EndWith(dialog, 0, 32899); return TRUE;
        case IDC_WIZARD_RECORD_WAV: EndWith(dialog, 0, 32903); return TRUE;
        // From here on the number is the whole message: it must agree with the case of the same
        // number in CarryOutWizardChoice.
        case IDC_WIZARD_VIDEO_1: EndWith(dialog, 1, 0); return TRUE;
        case IDC_WIZARD_DEMO: EndWith(dialog, 2, 0); return TRUE;
        case IDC_WIZARD_NEW_AND_RECORD: EndWith(dialog, 3, 0); return TRUE;
        case IDC_WIZARD_VIDEO_2: EndWith(dialog, 4, 0); return TRUE;
        case IDC_WIZARD_HELP: EndWith(dialog, 5, 0); return TRUE;
        case IDC_WIZARD_TUTORIAL: EndWith(dialog, 6, 0); return TRUE;
        case IDC_WIZARD_NEXT_TIP: SetDlgItemText(dialog, IDC_WIZARD_TIP, NextTip().c_str()); return TRUE;
        case IDC_WIZARD_RECENT:
          // The list box also reports selection and focus changes here; those count as handled but
          // do nothing.
          if (HIWORD(wParam) == LBN_DBLCLK) OpenRecent(dialog);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

// Cuts the executable's path after its last separator of either kind: "/opt/app/run" gives
// "/opt/app/". With no separator the result is empty, and paths built on it become relative.
std::string ProgramFolder() {
  char exe[MAX_PATH] = "";
  GetModuleFileName(nullptr, exe, sizeof exe);
  std::string folder = exe;
  const size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  return folder;
}

std::string NextTip() { return NextTipFrom(TipsPath()); }

std::string NextTipFrom(const std::string& path) {
  // Binary mode keeps the stored position a plain byte offset that seekg can return to; the '\r'
  // of each line is therefore removed by hand below.
  std::ifstream in(host::ToHostPath(path.c_str(), host::PathUse::Read), std::ios::binary);
  if (!in) return Text(kNoTipsText, "Tips file does not exist in the prescribed directory");
  // A new tips file starts again at its first tip.
  struct stat st{};
  std::string stamp;
  if (::stat(host::ToHostPath(path.c_str(), host::PathUse::Read).c_str(), &st) == 0) {
    const time_t t = st.st_mtime;
    // ctime ends its text with a newline, which is trimmed so that the stamp can match the one
    // read back from the ini.
    stamp = std::ctime(&t);
    while (!stamp.empty() && (stamp.back() == '\n' || stamp.back() == ' ')) stamp.pop_back();
  }
  long pos = static_cast<long>(GetIniInt("Tip", "FilePos", 0));
  // Also true on the first run, when no stamp is stored yet.
  if (GetIniCString("Tip", "TimeStamp", "") != stamp) {
    WriteIniString("Tip", "TimeStamp", stamp.c_str());
    pos = 0;
  }
  in.seekg(pos);
  // A stored position the stream cannot seek to, such as a negative one, falls back to the start
  // of the file.
  if (!in) {
    in.clear();
    in.seekg(0);
  }
  // Lines up to 1000 characters; at the end the file starts again, once.
  std::string line, tip;
  // Starting mid-file, the first end of file leads to a full pass from the top and the second ends
  // the search, so a file without any tip cannot loop for ever.
  for (int wraps = 0; wraps < 2 && tip.empty();) {
    if (!std::getline(in, line)) {
      in.clear();
      in.seekg(0);
      ++wraps;
      continue;
    }
    if (line.size() > 1000) line.resize(1000);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsTipLine(line)) tip = line;
  }
  // After a last line without a newline the stream is at its end and tellg gives -1, which is
  // stored as 0: the next call begins at the first tip.
  const std::streamoff next = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  WriteIniInt("Tip", "FilePos", static_cast<LONG>(next < 0 ? 0 : next));
  return tip.empty() ? Text(kTipsTroubleText, "Trouble reading the tips file") : tip;
}

int ShowStartWizard(bool always) {
  if (!always && GetIniInt("Tip", "StartUp", 0) != 0) {
    // The tip advances at every start, shown or not.
    NextTip();
    return 0;
  }
  EnsureTemplates();
  // DialogBoxParam gives -1 when the dialog cannot be created; EndWith always ends it with IDOK,
  // which is positive.
  if (DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_START_WIZARD), GetMainFrameWindow(), WizardProc, 0) < 0) return 0;
  return 1;
}

// A null name leaves just the folder, which FileExists turns down, so the result is false in both
// modes.
bool OpenTutorialProject(const char* name, bool testOnly) {
  const std::string path = ProgramFolder() + "Audio/tutorial/" + (name ? name : "");
  if (testOnly) return FileExists(path);
  return FileExists(path) && OpenMediaFile(path.c_str(), 1, 1, nullptr, nullptr, 0) != nullptr;
}

bool PlayVideoFile(const char* path) {
  if (!path || !FileExists(path)) return false;
  // True means only that the opener was started, not that the video is playing.
  return host::StartProgram("xdg-open", {path});
}

// Takes the numbers set by WizardProc. Choices 1, 2, 4 and 5 clear the start-with-recording bit, 3
// sets it, and 6 leaves it as it is; -1, from before any wizard, falls to the default and changes
// nothing.
void CarryOutWizardChoice(int choice, bool fromStartup) {
  switch (choice) {
    case 0:
      if (fromStartup) g_Settings.Flags &= ~kFlagsStartWithRecording;
      break;
    case 1:
    case 4:
      PlayVideoFile(VideoPath(choice == 1 ? kVideo1Text : kVideo2Text).c_str());
      g_Settings.Flags &= ~kFlagsStartWithRecording;
      break;
    case 2:
      OpenTutorialProject(kTutorialProject, false);
      g_Settings.Flags &= ~kFlagsStartWithRecording;
      break;
    case 3: g_Settings.Flags |= kFlagsStartWithRecording; break;
    case 5:
      PostToMainFrame(WM_COMMAND, 57666, 0);
      g_Settings.Flags &= ~kFlagsStartWithRecording;
      break;
    case 6: PostToMainFrame(WM_COMMAND, 33572, 0); break;
    default: break;
  }
}

// With no frame or no menu bar only the heading is returned.
std::string ProgramHelpText() {
  std::string text =
      "Quarn Trelvo: audio editor and multitrack hard-disk recorder.\r\n\r\n"
      "The commands of the menus, with their keys:\r\n\r\n";
  if (HWND frame = GetMainFrameWindow())
    if (HMENU bar = ::GetMenu(frame)) ListMenu(bar, "", &text);
  return text;
}

void ShowProgramHelp() {
  // Needed here too, as help can be opened before any wizard has been shown.
  EnsureTemplates();
  DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PROGRAM_HELP), GetMainFrameWindow(), HelpProc, 0);
}
