#include "trelvo/app/MediaOpen.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/base/Strings.h"
#include "host/user/Window.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr DWORD kWaveIntoVip = 0x4000;
constexpr size_t kSessionLineLimit = 359;
constexpr size_t kSessionNameLimit = 247;

bool EndsWithNoCase(const std::string& s, const char* ext) {
  const size_t n = std::strlen(ext);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, ext) == 0;
}

std::string ReplaceExtension(const std::string& name, const char* ext) {
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.find_last_of('.');
  const std::string stem = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? name
                                                                                                     : name.substr(0, dot);
  return stem + ext;
}

bool IsVirtualTarget(const ProjektInfo* t) { return t && t->pi_Type == PROJECT_VIP && !(t->pi_Status & PS_STANDS_FOR_WAVE); }

LONG DetectKind(const char* name, int report) {
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, name);
  HMMIO file = MyMmioOpen(path, MMIO_READ, report);
  if (!file) return -1;
  const LONG kind = CheckFile(&file, path, 0);
  if (file) MyMmioClose(file);
  return kind;
}

// Clears the wave-into-VIP state bit on every way out.
struct WaveIntoVipScope {
  explicit WaveIntoVipScope(bool set) {
    if (set) g_RunTimeState |= kWaveIntoVip;
  }
  ~WaveIntoVipScope() { g_RunTimeState &= ~kWaveIntoVip; }
};

// A project of that file that is already open.
ProjektInfo* FindOpenProject(const std::string& folder, const std::string& name) {
  if (!g_GlobalInfo) return nullptr;
  const std::string hdp = ReplaceExtension(name, ".HDP");
  for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
    for (auto* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p)) {
      if (strcasecmp(p->pi_Folder, folder.c_str()) != 0) continue;
      if (strcasecmp(p->pi_Name, name.c_str()) == 0 || strcasecmp(p->pi_Name, hdp.c_str()) == 0) return p;
    }
  return nullptr;
}

void CloseDocumentOf(ProjektInfo* project) {
  if (CVex4Doc* doc = FindProjectDocument(project)) {
    doc->OnCloseDocument();
    return;
  }
  // A hard-disk wave project's changes are committed, as its window's
  // close would.
  if (project->pi_Type == PROJECT_WAVE && (project->pi_Flags & SI_FILE) && project->pi_Edited)
    SaveProject(project, 0, 0, 0, 0);
  DeleteProjekt(project);
}

void ShowWithWindow(ProjektInfo* project, int visible) {
  if (!project || !visible) return;
  CreateProjectWindow(project);
  ShowProjectWindow(project, 1);
}

}  // namespace

std::string CompanionProjectName(const std::string& name) {
  return ReplaceExtension(name, EndsWithNoCase(name, ".MP3") || EndsWithNoCase(name, ".HMP") ? ".HMP" : ".HDP");
}

void SplitPathDirAndName(const char* path, std::string* folder, std::string* name) {
  const std::string p = path ? path : "";
  const size_t slash = p.find_last_of("\\/:");
  if (folder) *folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  if (name) *name = slash == std::string::npos ? p : p.substr(slash + 1);
}

ProjektInfo* OpenWaveFile(ProjektInfo* target, const char* name, int insert) {
  if (!name) return nullptr;
  if (target && target->pi_Window && IsIconic(target->pi_Window)) target = nullptr;
  const bool virtualTarget = IsVirtualTarget(target);
  WaveIntoVipScope scope(!virtualTarget);
  g_GraphicDataAnswer &= ~(GRAPHIC_ANSWER_REBUILD | GRAPHIC_ANSWER_IGNORE);
  // The store looks for the companion project itself and opens it instead
  // when it is a valid hard-disk project of this file.
  ProjektInfo* project = LoadWaveProject(name, nullptr, OPEN_WAVE_FILE, 0, nullptr, target, nullptr, insert);
  if (!project) return nullptr;
  if (!virtualTarget) {
    ShowWithWindow(project, 1);
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(name);
  }
  return project;
}

ProjektInfo* OpenMediaFile(const char* name, int visible, int reportErrors, ProjektInfo* target, LONG* resultCode,
                           int insert) {
  if (!name || !*name) return nullptr;
  std::string folder, file;
  SplitPathDirAndName(name, &folder, &file);
  if (ProjektInfo* open = FindOpenProject(folder, file)) {
    if (open->pi_Type == PROJECT_WAVE && FindProjectDocument(open)) {
      ShowProjectWindow(open, 1);
      return open;
    }
    // Opened again from the file: unsaved changes are asked about first.
    if (!AskSaveBeforeClose(open)) return nullptr;
    CloseDocumentOf(open);
  }
  const LONG kind = DetectKind(name, reportErrors);
  if (kind < 0) return nullptr;
  ProjektInfo* project = nullptr;
  switch (kind) {
    case FK_WAV24_ALIGN6:
    case FK_WAV24_ALIGN3:
    case FK_WAV20_ALIGN6:
    case FK_WAV20_ALIGN3:
    case FK_WAV:
    case FK_MEDIA_READER:
    case FK_OLD_HDP:
    case FK_HDP: {
      const bool wave = kind != FK_OLD_HDP && kind != FK_HDP;
      WaveIntoVipScope scope(!IsVirtualTarget(target));
      WriteIniString("Paths", "HDDirectory", folder.c_str());
      if (target && wave) {
        project = OpenWaveFile(target, name, insert);
      } else {
        g_GraphicDataAnswer &= ~(GRAPHIC_ANSWER_REBUILD | GRAPHIC_ANSWER_IGNORE);
        project = LoadWaveProject(name, nullptr, wave ? OPEN_WAVE_FILE : OPEN_HD_PROJECT, reportErrors, nullptr,
                                  target, nullptr, insert);
        if (!IsVirtualTarget(target)) ShowWithWindow(project, visible);
      }
      break;
    }
    case FK_OLD_PLAY:
    case FK_OLD_VIP:
    case FK_OLD_VIP2:
    case FK_OLD_VIP3:
    case FK_VIP:
      WriteIniString("Paths", "VipDirectory", folder.c_str());
      project = OpenProject(name, visible, 0, 1, 0);
      ShowWithWindow(project, visible);
      break;
    case FK_OLD_RAP:
    case FK_RAP:
      WriteIniString("Paths", "RamDirectory", folder.c_str());
      project = LoadWaveProject(name, nullptr, OPEN_RAM_PROJECT, reportErrors, nullptr, nullptr, nullptr, insert);
      ShowWithWindow(project, visible);
      break;
    default: {
      char text[MAX_PATH + 128];
      std::snprintf(text, sizeof text, "%s\n\n%s", name, LoadResString(21270, "Wrong file format!"));
      MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
      if (resultCode) *resultCode = 0;
      return nullptr;
    }
  }
  return project;
}

ProjektInfo* OpenFileForCommandLine(const char* path) { return OpenMediaFile(path, 1, 1, nullptr, nullptr, 0); }

void HandleDroppedFiles(ProjektInfo* project, POINT, const std::vector<std::string>& files) {
  StopPlayback(1);
  for (const std::string& f : files) {
    const LONG kind = DetectKind(f.c_str(), 0);
    switch (kind) {
      case FK_OLD_HDP:
      case FK_OLD_RAP:
      case FK_WAV:
      case FK_MEDIA_READER:
      case FK_HDP:
      case FK_RAP:
      case FK_VIP:
        OpenMediaFile(f.c_str(), 1, 1, project, nullptr, 0);
        break;
      default:
        // Nothing else is opened from a drop, and nothing dropped is ever
        // loaded as code: plug-in registration is the plug-in manager's.
        break;
    }
  }
}

bool ParseSessionLine(const std::string& raw, SessionLine* out) {
  if (!out || raw.size() > kSessionLineLimit) return false;
  std::string line;
  for (char c : raw)
    if (c != '\r') line.push_back(c);
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::string name;
  if (i < line.size() && line[i] == '"') {
    const size_t close = line.find('"', i + 1);
    if (close == std::string::npos) return false;
    name = line.substr(i + 1, close - i - 1);
    i = close + 2;  // the closing quote and the one character after it
  } else {
    const size_t end = line.find(' ', i);
    name = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? line.size() : end;
  }
  if (name.empty() || name.size() > kSessionNameLimit) return false;
  const char* p = i < line.size() ? line.c_str() + i : "";
  for (LONG& n : out->numbers) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    n = static_cast<LONG>(v);
    p = end;
  }
  out->name = name;
  return true;
}

int RestoreWindowState(const char* path, int openProjects, int mainWindow) {
  if (!path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  int acted = 0;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    SessionLine line;
    if (!ParseSessionLine(text.substr(start, end - start), &line)) continue;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.ptMinPosition = {line.numbers[0], line.numbers[1]};
    wp.ptMaxPosition = {line.numbers[2], line.numbers[3]};
    wp.rcNormalPosition = {line.numbers[4], line.numbers[6], line.numbers[5], line.numbers[7]};
    wp.flags = static_cast<UINT>(line.numbers[8]);
    wp.showCmd = static_cast<UINT>(line.numbers[9]);
    if (strcasecmp(line.name.c_str(), "MainWindow") == 0) {
      if (!mainWindow) continue;
      if (CWnd* main = AfxGetMainWnd()) ::SetWindowPlacement(main->m_hWnd, &wp);
      ++acted;
      continue;
    }
    if (!openProjects) continue;
    ProjektInfo* project = OpenMediaFile(line.name.c_str(), 0, 1, nullptr, nullptr, 1);
    if (!project) continue;
    if (project->pi_Type == PROJECT_WAVE && (wp.showCmd == 1 || wp.showCmd == 3)) {
      CreateProjectWindow(project);
      ShowProjectWindow(project, 1);
    }
    if (CFrameWnd* frame = GetProjectFrame(project)) ::SetWindowPlacement(frame->m_hWnd, &wp);
    ++acted;
  }
  return acted;
}

std::string StartupFilePath() {
  const std::string folder = GetIniCString("Paths", "SessionDirectory", "");
  return MakePathBuf(folder.c_str(), "STARTUP.VEX");
}

int LoadSession() {
  const std::string folder = GetIniCString("Paths", "SessionDirectory", "");
  CFileDialog dialog(TRUE, "vex", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     LoadResString(21354, "Sessions (*.vex)|*.vex|All Files (*.*)|*.*||"));
  const std::string title = LoadResString(21355, "Load Session...");
  dialog.m_ofn.lpstrTitle = title.c_str();
  dialog.m_ofn.lpstrInitialDir = folder.c_str();
  {
    EnterModalState modal;
    if (dialog.DoModal() != IDOK) return 0;
  }
  std::string chosenFolder;
  SplitPathDirAndName(dialog.GetPathName(), &chosenFolder, nullptr);
  WriteIniString("Paths", "SessionDirectory", chosenFolder.c_str());
  const std::string path = dialog.GetPathName().GetString();
  char probe[MAX_PATH];
  host::CopyBounded(probe, sizeof probe, path.c_str());
  HMMIO file = MyMmioOpen(probe, MMIO_READ, 1);
  if (!file) return 0;
  MyMmioClose(file);
  return RestoreWindowState(path.c_str(), 1, 1);
}
