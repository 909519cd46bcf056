#include "trelvo/app/Vex4App.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "Vexio35/Vexio35.h"
#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Registry.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/WaveOut.h"
#include "host/user/Input.h"
#include "host/user/Cursors.h"
#include "host/user/Dialog.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/CacheDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/arrange/DropFeedback.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/UndoDialogs.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/MixCommands.h"
#include "trelvo/engine/PeakThread.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/ShellResources.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/settings/AboutDialog.h"
#include "trelvo/settings/CrashGuard.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/SettingsFile.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/settings/Shortcuts.h"
#include "trelvo/settings/WindowPlacement.h"
#include "trelvo/settings/Workspaces.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/SplashWindow.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/app/ProjectTransport.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/TransportConsole.h"

DWORD g_StartupTime = 0;
bool g_KeyHeld = false;
bool g_KeyRepeat = false;
bool g_AcceleratorsOn = true;
LONG ModalStateCount = 0;

namespace {

CommandLineOpener gOpener = nullptr;
RangeSetter gRangeSetter = nullptr;

constexpr UINT kNoSoundcardText = 382;

std::string Field(const std::string& text, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return std::string();
    ++start;
  }
  const size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A command line's name as a full path; empty when that does not fit a
// path of the system (the name, relative to a folder that is current only
// now, would later name another file).
std::string FullPath(const char* name) {
  char out[MAX_PATH];
  if (AfxFullPath(out, name)) return out;
  return {};
}

// A line that starts with "-e" or "/e" (any case) opens nothing. Here an
// absolute path also starts with "/": one that names an existing file or
// folder is opened as the path it is.
bool IsOpenNothingSwitch(const char* line, const std::vector<CString>& arguments) {
  if ((line[0] != '-' && line[0] != '/') || (line[1] != 'e' && line[1] != 'E')) return false;
  if (line[0] == '/' && !arguments.empty() && GetFileAttributes(arguments.front()) != INVALID_FILE_ATTRIBUTES)
    return false;
  return true;
}

}  // namespace

void SetCommandLineOpener(CommandLineOpener opener) { gOpener = opener; }
ProjektInfo* OpenFileByName(const char* path) { return gOpener && path ? gOpener(path) : nullptr; }
void SetRangeSetter(RangeSetter setter) { gRangeSetter = setter; }

std::string RecentFileName(const char* name) {
  std::string s = name ? name : "";
  if (s.empty()) return s;
  const size_t dot = s.find_last_of('.');
  const size_t slash = s.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return s;
  const std::string ext = s.substr(dot);
  const char* mapped = nullptr;
  if (strcasecmp(ext.c_str(), ".HDP") == 0) mapped = ".WAV";
  else if (strcasecmp(ext.c_str(), ".WA0") == 0 || strcasecmp(ext.c_str(), ".WA1") == 0) mapped = ".HDP";
  else if (strcasecmp(ext.c_str(), ".HMP") == 0) mapped = ".MP3";
  return mapped ? s.substr(0, dot) + mapped : s;
}

bool ParseRegionArgument(const char* argument, LONG total, LONG* start, LONG* length) {
  if (!argument || strncasecmp(argument, "/REGION:", 8) != 0) return false;
  const char* p = argument + 8;
  LONG s = static_cast<LONG>(std::strtol(p, nullptr, 10));
  const char* comma = std::strchr(p, ',');
  // Without a comma the length is 0: the rest of the file.
  LONG n = comma ? static_cast<LONG>(std::strtol(comma + 1, nullptr, 10)) : 0;
  if (s >= total || s < 0) s = 0;
  if (n <= 0 || static_cast<LONGLONG>(s) + n > total) n = total - s;
  *start = s;
  *length = n;
  return true;
}

void RegisterShellDocumentType(const char* documentString, const char* programPath) {
  const std::string doc = documentString ? documentString : "";
  const std::string id = Field(doc, 5);
  if (id.empty()) return;
  std::string name = Field(doc, 6);
  if (name.empty()) name = id;
  RegDeleteKey(HKEY_CLASSES_ROOT, (id + "\\shell\\open\\ddeexec").c_str());
  if (RegSetValue(HKEY_CLASSES_ROOT, id.c_str(), REG_SZ, name.c_str(), static_cast<DWORD>(name.size())) !=
      ERROR_SUCCESS)
    return;
  const std::string command = std::string(programPath) + " \"%1\"";
  if (RegSetValue(HKEY_CLASSES_ROOT, (id + "\\shell\\open\\command").c_str(), REG_SZ, command.c_str(),
                  static_cast<DWORD>(command.size())) != ERROR_SUCCESS)
    return;
  const std::string ext = Field(doc, 4);
  if (ext.empty()) return;
  char current[256] = "";
  LONG size = sizeof current;
  // An extension that belongs to another program is left alone.
  if (RegQueryValue(HKEY_CLASSES_ROOT, ext.c_str(), current, &size) != ERROR_SUCCESS || current[0] == '\0' ||
      id == current)
    RegSetValue(HKEY_CLASSES_ROOT, ext.c_str(), REG_SZ, id.c_str(), static_cast<DWORD>(id.size()));
}

namespace {
INT_PTR CALLBACK PleaseWaitProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
    return TRUE;
  }
  if (msg == WM_PAINT) {
    if (auto* box = reinterpret_cast<CPleaseWait*>(GetWindowLongPtr(dialog, GWLP_USERDATA))) box->m_painted = true;
  }
  return FALSE;
}
}  // namespace

CPleaseWait::CPleaseWait() {
  EnsureShellResources();
  m_hWnd = CreateDialogParam(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_PLEASE_WAIT), GetMainFrameWindow(),
                             PleaseWaitProc, reinterpret_cast<LPARAM>(this));
  if (!m_hWnd) return;
  ShowWindow(m_hWnd, SW_SHOW);
  UpdateWindow(m_hWnd);
  // Until the box has been painted once and nothing is left to handle.
  MSG m;
  for (int rounds = 0; rounds < 1000; ++rounds) {
    const bool any = PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
    if (any) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    } else if (m_painted) {
      break;
    }
  }
}

CPleaseWait::~CPleaseWait() {
  if (m_hWnd) DestroyWindow(m_hWnd);
}

// --- the application object --------------------------------------------------------

IMPLEMENT_DYNAMIC(CVex4App, CWinApp)

CVex4App::CVex4App() : CWinApp(nullptr) { ProfilePath(); }

CVex4App* GetVexApp() { return dynamic_cast<CVex4App*>(AfxGetApp()); }

UINT CVex4App::GetIniInt(LPCSTR section, LPCSTR key, int defaultValue) { return ::GetIniInt(section, key, defaultValue); }
DWORD CVex4App::GetIniString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  return ::GetIniString(section, key, defaultValue, buffer, size);
}
CString CVex4App::GetIniCString(LPCSTR section, LPCSTR key, LPCSTR defaultValue) {
  return CString(::GetIniCString(section, key, defaultValue).c_str());
}
BOOL CVex4App::WriteIniInt(LPCSTR section, LPCSTR key, LONG value) { return ::WriteIniInt(section, key, value); }
BOOL CVex4App::WriteIniString(LPCSTR section, LPCSTR key, LPCSTR text) { return ::WriteIniString(section, key, text); }

void CVex4App::WinHelp(DWORD_PTR dwData, UINT nCmd) { CWinApp::WinHelp(dwData, nCmd); }

void CVex4App::AddToRecentFileList(LPCSTR lpszPathName) {
  if (!lpszPathName || !*lpszPathName) return;
  CWinApp::AddToRecentFileList(RecentFileName(lpszPathName).c_str());
}

BOOL CVex4App::InitInstance() {
  // 1. The main thread.
  g_MainThreadId = GetCurrentThreadId();
  EnsureProgramResources();
  EnsureShellResources();
  // 2. The driver library.
  DLLinit();
  // 3. The command line.
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  SetSplashAllowed(cmdInfo.m_bShowSplash != FALSE);
  // 4. Without any wave-out device the program cannot work.
  if (waveOutGetNumDevs() == 0) {
    MessageBoxId(kNoSoundcardText, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  // 5. The framework's own profile (the recent-file list) must be writable.
  if (m_pszProfileName) {
    char path[MAX_PATH];
    GetWindowsDirectory(path, MAX_PATH);
    const std::string file = std::string(path) + "\\" + m_pszProfileName;
    const DWORD a = GetFileAttributes(file.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
      SetFileAttributes(file.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  // 6. The data model root and the built-in settings.
  if (!InitGlobalInfo()) return FALSE;
  // The record units, the disk cache thread and the background peak thread.
  InitAudioInUnits();
  StartCacheThread(nullptr);
  EnablePeakThread();
  // 7. The optional resource library.
  LoadStartupResourceLibrary();
  // 8. The menu colour.
  const COLORREF menu = GetSysColor(COLOR_MENU);
  if (menu != RGB(192, 192, 192)) GetSharedFrameObjects().menuColour = menu;
  // 9, 10. New-project parameters, the object mode, the settings, the fonts.
  GlobalNewProjekt = nullptr;
  g_Settings.ObjectMode = 1;
  LoadSettings("Font", &m_userFontDesc);
  // The mix resolution and the sync settings follow the settings just read.
  ApplyMixResolutionSetting();
  InitSynchronisation();
  m_savedFontDesc = m_userFontDesc;
  if (m_userFontDesc.lfHeight != 0) m_userFont = CreateFontIndirect(&m_userFontDesc);
  LOGFONT small = m_userFontDesc;
  small.lfHeight = 10;
  host::CopyBounded(small.lfFaceName, LF_FACESIZE, "SMALL FONTS");
  m_smallFont = CreateFontIndirect(&small);
  // 11. The recent-file list.
  LoadStdProfileSettings(8);
  // The workspaces, from the toolbar and workspace file.
  LoadWorkspaces(ToolbarProfilePath(ProfilePath()).c_str());
  // 12. The one document template of every project window; files named
  // on the command line, in the recent-file list or dropped open through
  // the media road.
  RegisterProjectTemplate(this);
  SetCommandLineOpener(OpenFileForCommandLine);
  if (!gRangeSetter) SetRangeSetter(SetProjectRange);
  // The arrangement skin the project windows are drawn and laid out with.
  LoadArrangementSkin(GetBitmapFolder());
  // 14. The main frame.
  RegisterCommandKeys();
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(IDR_MAINFRAME_MENU, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return FALSE;
  m_pMainWnd = frame;
  // The link with the sequencer announces the program (with the link option on).
  g_LinkActiveProject = GetActiveProject;
  RegisterLinkMessages(frame->m_hWnd);
  frame->DragAcceptFiles();
  // The stored keyboard shortcuts replace the frame's own.
  LoadShortcuts(nullptr);
  // 15. The menu configuration of the workspace, from the toolbar file.
  if (LoadMenuConfig(ToolbarProfilePath(ProfilePath()).c_str(), 0))
    if (HMENU bar = ::GetMenu(frame->m_hWnd)) {
      ApplyMenuConfig(bar);
      frame->DrawMenuBar();
    }
  // 16.
  if (!::GetIniInt("Setup", "NoOLEInit", 0)) AfxEnableControlContainer();
  // 18. The main frame's placement.
  frame->ShowWindow(static_cast<int>(LoadWindowPlacement(frame->m_hWnd, "Main", 1)));
  frame->UpdateWindow();
  KeepSplashInFront();
  // 19, 20. Dropped files, shell open and the document types.
  frame->DragAcceptFiles();
  EnableShellOpen();
  char program[MAX_PATH], shortPath[MAX_PATH];
  GetModuleFileName(nullptr, program, MAX_PATH);
  if (!GetShortPathName(program, shortPath, MAX_PATH)) host::CopyBounded(shortPath, MAX_PATH, program);
  for (UINT id : {3u, 39u, 40u}) RegisterShellDocumentType(LoadResString(id, static_cast<const char*>(nullptr)), shortPath);
  // 22. The large time display when it was open at the last exit, and the
  // visualisation windows that were open.
  if (g_Settings.Flags & kFlagTimeDisplayOpen) ShowTimeDisplay();
  LoadOsciSettings();
  // A first start (nothing saved yet) opens none.
  if (::GetIniInt("Factors", "VisualisationEnabled", 0)) ReopenVisualisationWindows(true, false);
  // The transport console (its scrub section hidden as it was) when it was
  // open at the last exit, and at a first start (the default flags have it).
  InitTransportConsole();
  if (g_Settings.Flags & kFlagTransportConsoleOpen) ToggleTransportConsole(0);
  // 23.
  frame->SetFocus();
  BuildDitherNoiseTable();
  // 25. The projects of the start-up file.
  RestoreWindowState(StartupFilePath().c_str(), 1, 0);
  HideSplash(SPLASH_STARTUP_DONE);
  // 26. The command line; 27. the new VIP to record into, when asked for.
  // An empty command line shows the start wizard (unless switched off),
  // whose choice may ask for the recording VIP.
  const char* line = m_lpCmdLine ? m_lpCmdLine : "";
  bool opened = false;
  if (line[std::strspn(line, " ")] == '\0') {
    StartWizardChoice = -1;
    if (ShowStartWizard(false)) {
      // The keyboard goes back to the main window the wizard stood over.
      frame->SetFocus();
      CarryOutWizardChoice(StartWizardChoice, true);
    }
  } else {
    opened = ProcessCommandLine(line, m_args);
  }
  StartWithRecording(opened, false);
  // 28.
  SetStatusPaneText("", 0, 0);
  return TRUE;
}

bool CVex4App::ProcessCommandLine(const char* rawLine, const std::vector<CString>& arguments) {
  const char* line = rawLine ? rawLine : "";
  while (*line == ' ') ++line;
  if (!*line) return false;  // the start wizard is switched off here
  if (IsOpenNothingSwitch(line, arguments)) return false;
  g_StartupTime = GetTickCount();
  ProjektInfo* last = nullptr;
  bool opened = false;
  for (const CString& a : arguments) {
    const char* arg = a;
    LONG start, length;
    if (last && strncasecmp(arg, "/REGION:", 8) == 0) {
      // A wave project shown through the virtual project that stands for
      // it takes the range there.
      ProjektInfo* target = last;
      if (ProjektInfo* vip = FindVipOfWaveProject(last)) target = vip;
      ParseRegionArgument(arg, target->pi_Length, &start, &length);
      if (gRangeSetter) gRangeSetter(target, start, start + length);
      continue;
    }
    // A region applies to the project of the argument right before it.
    const std::string full = FullPath(arg);
    if (full.empty()) {
      const std::string text = PrintableName(arg) + "\n\nThe full path of this file is longer than " +
                               std::to_string(MAX_PATH - 1) + " characters: it cannot be opened.";
      MessageBoxText(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
      last = nullptr;
      continue;
    }
    last = OpenFileByName(full.c_str());
    if (last) {
      opened = true;
      // The file is at hand in the recent-file list as after any other open.
      AddToRecentFileList(GetProjectFileName(last));
    }
  }
  return opened;
}

int CVex4App::ExitInstance() {
  // The sync ports and the timer.
  CloseMidiSync();
  // 4, 5. Settings and the recent-file list.
  if (g_GlobalInfo) {
    SaveSettings("Font", &m_userFontDesc, &m_savedFontDesc);
    SaveMenuConfig(ToolbarProfilePath(ProfilePath()).c_str(), 0);
    SaveWorkspaces(ToolbarProfilePath(ProfilePath()).c_str());
  }
  // 6. The resource library.
  FreeResourceLibrary();
  // 8. The data model.
  BroadcastLinkClose();
  StopPeakCalculation();
  if (g_GlobalInfo) FreeGlobalInfo();
  // What the undo copies and exports left in the temporary-file folder.
  DeleteUndoFiles();
  // The skinned windows' shared resources, once no project draws with them.
  ShutdownSkinWindows();
  if (m_userFont) DeleteObject(m_userFont);
  if (m_smallFont) DeleteObject(m_smallFont);
  m_userFont = m_smallFont = nullptr;
  return CWinApp::ExitInstance();
}

BOOL CVex4App::PumpMessage() {
  try {
    return CWinApp::PumpMessage();
  } catch (...) {
    // The guard ends the process itself when it must; otherwise the loop
    // goes on with the next message.
    CrashGuard(0, nullptr);
    return TRUE;
  }
}

BOOL CVex4App::IsIdleMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case 32:
    case 132:
    case 275:
    case 1034:
    case 1141:
    case 1142:
    case 1144:
    case 1148: return FALSE;
    default: return CWinApp::IsIdleMessage(pMsg);
  }
}

namespace {

// Keys that type into a position entry: digits, keypad digits, 0x3A and
// Delete.
bool IsPositionEntryKey(WPARAM key) {
  return (key >= '0' && key <= '9') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) || key == 0x3A || key == VK_DELETE;
}

bool CurrentViewTypesPosition() {
  ProjektInfo* project = GetActiveProject();
  CVex4View* view = project ? GetProjectView(project) : nullptr;
  return view && view->m_hWnd && view->IsPositionEntryOpen();
}

// While a mouse button scrubs, Left and Right steer: backwards or forwards
// at the scrub factor while held; released, playback stands where it got
// to and the mouse takes over from there.
void SteerScrub(bool down, bool left) {
  // The refill reads and writes the scrub speed and the unit's positions:
  // the key's change is made between two refills, not in the middle of one
  // (a refill that read the old speed would otherwise write it back, and a
  // released key would go on scrubbing).
  CPlayLock lock;
  if (down) {
    const double factor = g_ScrubValue;
    SetScrubKeySpeed(left ? -factor : factor);
    SetScrubBackward(left);
    ResetScrubState();
    return;
  }
  SetScrubKeySpeed(0.0);
  SetPlaySpeed(0.0);
  ProjektInfo* project = GetActiveProject();
  if (AudioOutUnit* unit = project ? GetActiveAudioOutUnit(project) : nullptr) {
    const LONG position = std::max<LONG>(1, unit->pu_PlayPosition);
    SetScrubOrigin(position);
    ClearPendingPositionLists();
    project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = position;
    unit->pu_ReadPosition = unit->pu_RenderPosition = position;
    ResetProjectEffectStates(project);
  }
  ResetScrubState();
  SetViewMouseTracking(1);
}

}  // namespace

BOOL CVex4App::PreTranslateMessage(MSG* pMsg) {
  bool translate = g_AcceleratorsOn;
  const WPARAM key = pMsg->wParam;
  if (pMsg->message == WM_KEYDOWN) {
    g_KeyHeld = true;
    g_KeyRepeat = (pMsg->lParam & 0x40000000) != 0;
    // Digits typed into a position field are the field's, not shortcuts.
    if (IsPositionEntryKey(key) && CurrentViewTypesPosition()) translate = false;
    // Escape ends a pending drag between windows.
    if (key == VK_ESCAPE && (g_RunTimeState & RTS_DRAG_PENDING)) {
      g_RunTimeState &= ~static_cast<DWORD>(RTS_DRAG_PENDING);
      EndDropFeedback();
      ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
  } else if (pMsg->message == WM_KEYUP) {
    g_KeyHeld = false;
    g_KeyRepeat = false;
    RunDeferredRestart();
  }
  // Keys typed into a skinned window's in-place editor (a mixer value or
  // snapshot name) are its text.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && IsSkinEditor(pMsg->hwnd)) translate = false;
  // A skinned window in layout-edit mode gets its keys first; the ones it
  // does not take it posts to the main frame, whose shortcuts then see them.
  if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && IsSkinLayoutEditing(pMsg->hwnd)) translate = false;
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) && (key == VK_LEFT || key == VK_RIGHT) &&
      IsViewMouseTracking())
    SteerScrub(pMsg->message == WM_KEYDOWN, key == VK_LEFT);
  // The object editor's fields take their own keys (End, BackSpace, ...)
  // before the main frame's shortcuts see them.
  if (ObjectEditorPreTranslate(pMsg)) return TRUE;
  if (CacheDialogPreTranslate(pMsg)) return TRUE;
  if (!translate) return FALSE;
  return CWinApp::PreTranslateMessage(pMsg);
}

void CVex4App::OnAppAbout() { ShowAbout(); }

void CVex4App::OnOpenRecent(UINT nID) {
  if (!m_pRecentFileList) return;
  const int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
  if (index < 0 || index >= m_pRecentFileList->GetSize()) return;
  const CString name = (*m_pRecentFileList)[index];
  if (name.IsEmpty()) return;
  if (ProjektInfo* project = OpenFileByName(name)) AddToRecentFileList(GetProjectFileName(project));
}
// The framework's new and open commands (the toolbar's first buttons): a
// new virtual project through its set-up dialog, and any file the program
// opens by name. The framework's own would make an empty document or pass
// the file to the document, which opens nothing.
void CVex4App::OnNewProjectFile() { NewVirtualProject(); }
void CVex4App::OnOpenProjectFile() { OpenAnyFileDialog(); }
void CVex4App::OnSwitchToEnglish() { SwitchLanguageLibrary(1); }
void CVex4App::OnSwitchToOwnResources() { SwitchLanguageLibrary(0); }
void CVex4App::OnCloseProject() {}
void CVex4App::OnImportRawAudio() { ImportRawAudioFile(); }
// The memory and pool statistics (no menu entry; reached by a key of the
// user's shortcut set).
void CVex4App::OnMemorySurvey() { ShowMemorySurvey(); }

BEGIN_MESSAGE_MAP(CVex4App, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnNewProjectFile)
  ON_COMMAND(ID_FILE_OPEN, OnOpenProjectFile)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
  ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecent)
  ON_COMMAND(32988, OnSwitchToEnglish)
  ON_COMMAND(32987, OnSwitchToOwnResources)
  ON_COMMAND(57602, OnCloseProject)
  ON_COMMAND(ID_IMPORT_RAW_AUDIO, OnImportRawAudio)
  ON_COMMAND(32975, OnMemorySurvey)
END_MESSAGE_MAP()
