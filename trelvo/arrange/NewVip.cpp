#include "trelvo/arrange/NewVip.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectTypes.h"
#include "trelvo/arrange/Tracks.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr LONGLONG kMaxLength = 2013265920;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

}  // namespace

std::string NewVipDefaultName(const std::string& baseFolder) {
  const std::string base = WithSlash(baseFolder);
  if (!Exists(base + "NEW/NEW.VIP")) return "NEW";
  for (int n = 1;; ++n) {
    const std::string name = "NEW" + std::to_string(n);
    if (!Exists(base + name + "/" + name + ".VIP")) return name;
  }
}

LONG NewVipTimeFormat(DWORD flags) {
  if (flags & 0x2) return 2;
  if (flags & (0x4 | 0x8 | 0x10)) return 3;
  if (flags & 0x20) return 6;
  if (flags & 0x1) return 1;
  if (flags & 0x800) return 7;
  if (flags & 0x8000) return 9;
  if (flags & 0x40000) return 10;
  if (flags & 0x80000) return 11;
  if (flags & 0x100000) return 17;
  return 7;
}

LONG NewVipLength(LONG choice, LONG* minutes, LONG rate) {
  if (rate <= 0) return 441000;
  const LONGLONG most = kMaxLength / rate / 60;
  if (minutes) *minutes = static_cast<LONG>(std::clamp<LONGLONG>(*minutes, 1, std::max<LONGLONG>(most, 1)));
  LONGLONG frames = 441000;
  switch (choice) {
    case 0: frames = rate * 60LL; break;
    case 1: frames = rate * 600LL; break;
    case 2: frames = rate * 3600LL; break;
    case 3: frames = rate * 60LL * (minutes ? *minutes : 1); break;
    default: break;
  }
  return static_cast<LONG>(std::min(frames, kMaxLength));
}

bool FindMultiIoRun(const std::vector<size_t>& nameLengths, LONG* first, LONG* size) {
  LONG start = -1, count = 0;
  for (size_t i = 1; i < nameLengths.size(); ++i) {
    if (nameLengths[i] == nameLengths[i - 1]) {
      if (start < 0) {
        start = static_cast<LONG>(i - 1);
        count = 1;
      }
      ++count;
    } else if (start >= 0) {
      break;
    }
  }
  if (start < 0) return false;
  *first = start;
  *size = count;
  return true;
}

void AssignRunDevices(ProjektInfo* project, LONG first, LONG size) {
  if (!project || size <= 0) return;
  LONG d = first, index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    GetTrackRouting(t)->tr_Target = first + (d - first) % size;
    const bool pairEnd = (t->si_Flags & SI_RIGHT) != 0;
    const bool stereo = (t->si_Flags & SI_STEREO) != 0;
    if (pairEnd || stereo || ((g_Settings.NewVipFlags & 0x2000) && index % 2 == 1)) ++d;
  }
  project->pi_PlayDeviceMode = 2;
}

void AssignMultiIODevices(ProjektInfo* project) {
  if (!project || !(g_Settings.NewVipFlags & 0x1000)) return;
  std::vector<size_t> lengths;
  for (LONG i = 0; i < GetWaveOutDeviceCount(); ++i) {
    char name[256] = "";
    GetWaveOutDeviceName(i, name, sizeof name);
    lengths.push_back(std::strlen(name));
  }
  LONG first = 0, size = 0;
  if (FindMultiIoRun(lengths, &first, &size)) AssignRunDevices(project, first, size);
}

void ApplyNewVipFlags(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  const DWORD f = g_Settings.NewVipFlags;
  if (f & 0x80)
    project->pi_RangeInfo.ri_Flags |= 0x1;
  else
    project->pi_RangeInfo.ri_Flags &= ~0x1;
  project->pi_SnapMode = (f & 0x100) ? 1 : 0;
  if (f & 0x10000) project->pi_AutoCrossfade = 1;
  if (f & 0x200) project->pi_Flags |= 0x40;
  if (f & 0x400) project->pi_Flags |= 0x80;
  if (f & 0x4000) project->pi_Flags |= 0x1000;
  SetProjectTimeFormat(project, NewVipTimeFormat(f), 0);
  AssignMultiIODevices(project);
  PlaceNewVipWindow(project);
}

void PlaceNewVipWindow(ProjektInfo* project) {
  CFrameWnd* frame = GetProjectFrame(project);
  if (!frame || !frame->m_hWnd) return;
  HWND parent = ::GetParent(frame->m_hWnd);
  RECT area{};
  if (!parent || !::GetClientRect(parent, &area) || area.right <= area.left || area.bottom <= area.top) return;
  WINDOWPLACEMENT w{};
  w.length = sizeof w;
  ::GetWindowPlacement(frame->m_hWnd, &w);
  w.rcNormalPosition = RECT{area.left, area.top, area.right, area.top + (area.bottom - area.top) * 2 / 3};
  w.showCmd = SW_SHOWNORMAL;
  ::SetWindowPlacement(frame->m_hWnd, &w);
}

void ArmFirstTracks(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels);
  for (int n = 0; t && n < ((g_Settings.NewVipFlags & 0x2000) && project->pi_Mode > 1 ? 2 : 1); ++n, t = NextEntry(t)) {
    t->si_TrackFlags |= TF_ARMED;
    t->si_RecInput = (t->si_Flags & SI_MAY_EXIST) ? 3 : 1;
  }
}

ProjektInfo* CreateQuickNewVip(LONG typeIndex) {
  if (typeIndex < 0 || typeIndex >= kProjectTypeCount || g_ProjectTypeTable[typeIndex].pt_Count <= 0) return nullptr;
  const std::string folder = ProgramFolderOfProjects() + "/Audio/NEW/";
  CreateDirectoryPath(folder.c_str());
  ProjectParams p{};
  p.pp_Kind = PROJECT_VIP;
  p.pp_Channels = g_ProjectTypeTable[typeIndex].pt_Count;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 441000;
  p.pp_Sample.sp_Bits = 16;
  p.pp_TemplateIndex = typeIndex;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, "NEW.VIP");
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, folder.c_str());
  ProjektInfo* vip = CreateProjectThroughCommand(&p);
  if (!vip) return nullptr;
  const LONG changes = vip->pi_Changes;
  vip->pi_Displays = 1;
  vip->pi_CurrentDisplay = 0;
  ApplyNewVipFlags(vip);
  ArmFirstTracks(vip);
  vip->pi_Changes = changes;
  return vip;
}

namespace {

constexpr LONG kRates[] = {22050, 32000, 44100, 48000};
constexpr LONG kTrackTypes[] = {4, 5, 6, 7, 9};

void RegisterNewVipDialog() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD button = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d =
        host::MakeDialogResource(IDD_NEW_VIP, "Setup for new Virtual Project (VIP)", host::kModalDialogStyle, 250, 150);
    d.items.push_back({"BUTTON", "Tracks", -1, 6, 4, 110, 98, BS_GROUPBOX | WS_VISIBLE});
    const char* tracks[] = {"1 Track", "2 Tracks", "4 Tracks", "8 Tracks", "Custom:"};
    for (int i = 0; i < 5; ++i)
      d.items.push_back({"BUTTON", tracks[i], IDC_NEW_VIP_TRACKS + i, 12, static_cast<short>(16 + 16 * i), 56, 12,
                         static_cast<DWORD>(BS_AUTORADIOBUTTON | button | (i == 0 ? DWORD{WS_GROUP} : DWORD{0}))});
    d.items.push_back({"EDIT", "", IDC_NEW_VIP_CUSTOM_COUNT, 70, 80, 36, 12,
                       ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE | WS_GROUP});
    d.items.push_back({"BUTTON", "Sample Rate", -1, 124, 4, 120, 82, BS_GROUPBOX | WS_VISIBLE});
    const char* rates[] = {"22050", "32000", "44100", "48000"};
    for (int i = 0; i < 4; ++i)
      d.items.push_back({"BUTTON", rates[i], IDC_NEW_VIP_RATE + i, 130, static_cast<short>(16 + 16 * i), 60, 12,
                         static_cast<DWORD>(BS_AUTORADIOBUTTON | button | (i == 0 ? DWORD{WS_GROUP} : DWORD{0}))});
    d.items.push_back({"STATIC", "Name:", -1, 8, 110, 30, 10, SS_LEFT | WS_VISIBLE | WS_GROUP});
    d.items.push_back({"EDIT", "", IDC_NEW_VIP_NAME, 40, 108, 90, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE});
    d.items.push_back({"STATIC", "", IDC_NEW_VIP_PATH, 8, 124, 236, 10, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"BUTTON", "&OK", IDOK, 136, 106, 50, 14, BS_DEFPUSHBUTTON | button});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 192, 106, 50, 14, BS_PUSHBUTTON | button});
    host::RegisterDialog(nullptr, d);
  });
}

struct NewVipChoice {
  std::string base;
  std::string name;
  LONG tracks;  // 0..4, -1 none
  LONG custom;
  LONG rate;    // 0..3
};

void ShowPath(HWND dialog, const NewVipChoice& c) {
  char name[128] = "";
  GetDlgItemText(dialog, IDC_NEW_VIP_NAME, name, sizeof name);
  SetDlgItemText(dialog, IDC_NEW_VIP_PATH, (WithSlash(c.base) + (*name ? name : "NEW") + "/ ").c_str());
}

INT_PTR CALLBACK NewVipProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<NewVipChoice*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<NewVipChoice*>(lParam);
      if (c->tracks >= 0 && c->tracks < 5) CheckDlgButton(dialog, IDC_NEW_VIP_TRACKS + c->tracks, BST_CHECKED);
      CheckDlgButton(dialog, IDC_NEW_VIP_RATE + std::clamp<LONG>(c->rate, 0, 3), BST_CHECKED);
      SetDlgItemInt(dialog, IDC_NEW_VIP_CUSTOM_COUNT, static_cast<UINT>(c->custom), FALSE);
      SetDlgItemText(dialog, IDC_NEW_VIP_NAME, c->name.c_str());
      ShowPath(dialog, *c);
      SetFocus(GetDlgItem(dialog, IDC_NEW_VIP_NAME));
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (!c) return FALSE;
      if (id == IDC_NEW_VIP_NAME && HIWORD(wParam) == EN_CHANGE) ShowPath(dialog, *c);
      // Leaving the custom count field chooses "Custom:".
      if (id == IDC_NEW_VIP_CUSTOM_COUNT && HIWORD(wParam) == EN_KILLFOCUS)
        CheckRadioButton(dialog, IDC_NEW_VIP_TRACKS, IDC_NEW_VIP_TRACKS + 4, IDC_NEW_VIP_TRACKS + 4);
      if (id == IDOK) {
        c->tracks = -1;
        for (int i = 0; i < 5; ++i)
          if (IsDlgButtonChecked(dialog, IDC_NEW_VIP_TRACKS + i) == BST_CHECKED) c->tracks = i;
        for (int i = 0; i < 4; ++i)
          if (IsDlgButtonChecked(dialog, IDC_NEW_VIP_RATE + i) == BST_CHECKED) c->rate = i;
        c->custom = static_cast<LONG>(std::min<UINT>(GetDlgItemInt(dialog, IDC_NEW_VIP_CUSTOM_COUNT, nullptr, FALSE), 1024));
        char name[128] = "";
        GetDlgItemText(dialog, IDC_NEW_VIP_NAME, name, sizeof name);
        c->name = name;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

ProjektInfo* NewVirtualProject() {
  NewVipChoice c;
  c.base = g_Settings.NewVIPBaseDirectory[0] ? g_Settings.NewVIPBaseDirectory : ProgramFolderOfProjects() + "/Audio/";
  c.name = NewVipDefaultName(c.base);
  c.tracks = g_Settings.Spurenzahl < 0 ? -1 : g_Settings.Spurenzahl;
  c.custom = g_Settings.VariableSpurenAnzahl;
  c.rate = std::clamp<LONG>(g_Settings.NewVipSampleRateNumber, 0, 3);
  RegisterNewVipDialog();
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_NEW_VIP), GetMainFrameWindow(), NewVipProc,
                     reinterpret_cast<LPARAM>(&c)) != IDOK)
    return nullptr;
  if (c.name.empty()) c.name = "NEW";
  // The name is a folder and a file name: no separators in it.
  for (char& ch : c.name)
    if (ch == '/' || ch == '\\') ch = '_';
  g_Settings.VariableSpurenAnzahl = c.custom;
  g_Settings.Spurenzahl = c.tracks;
  g_Settings.NewVipSampleRateNumber = c.rate;
  g_Settings.NewVipLengthNumber = 0;
  if (c.tracks < 0) return nullptr;
  const LONG type = kTrackTypes[c.tracks];
  const LONG count = c.tracks == 4 ? c.custom : g_ProjectTypeTable[type].pt_Count;
  if (count < 1 || !CheckVipTrackLimit(count)) return nullptr;
  const LONG rate = kRates[c.rate];
  const std::string folder = WithSlash(c.base) + c.name + "/";
  CreateDirectoryPath(folder.c_str());
  ProjectParams p{};
  p.pp_Kind = PROJECT_VIP;
  p.pp_Channels = count;
  p.pp_Rate = rate;
  p.pp_Sample.sp_Length = NewVipLength(0, nullptr, rate);
  p.pp_Sample.sp_Bits = 16;
  p.pp_TemplateIndex = type;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, (c.name + ".VIP").c_str());
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, folder.c_str());
  ProjektInfo* vip = CreateProjectThroughCommand(&p);
  if (!vip) return nullptr;
  ArmFirstTracks(vip);
  ApplyNewVipFlags(vip);
  SaveUndoSnapshot(vip, 508, 0, 0);
  return vip;
}
