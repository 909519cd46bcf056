/*
 * Gives new virtual projects their default name, length, devices and settings, and makes them
 * either from a set-up dialog or directly at start-up. In the dialog path one NewVipChoice is
 * filled from g_Settings, edited by the dialog, written back and then used to create a project or
 * open a base project. The quick path creates a fixed project and applies the remembered settings
 * to it. Both paths meet in ApplyNewVipFlags and ArmFirstTracks, which read g_Settings.NewVipFlags
 * and take no flags argument. A changed choice must therefore be stored in g_Settings before they
 * are called.
 */
#include "trelvo/arrange/NewVip.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectTypes.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/Tracks.h"
#include "trelvo/app/Profile.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/FolderBrowser.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// The upper limit in frames for a new project. It is below 2147483647, so a length capped by it
// fits a 32-bit LONG.
constexpr LONGLONG kMaxLength = 2013265920;

// True for a directory as well as a file. Every failure of stat, not just a missing path, counts
// as "does not exist".
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// An empty folder stays empty: adding a slash would turn a relative path into one from the root.
// Either kind of separator at the end is accepted as it is.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

}  // namespace

// Tests for the project file, not its folder, so a folder NEW without NEW.VIP in it still counts
// as free. The lowest free number wins: with NEW/NEW.VIP and NEW1/NEW1.VIP present the result is
// "NEW2", even if NEW3/NEW3.VIP exists.
std::string NewVipDefaultName(const std::string& baseFolder) {
  const std::string base = WithSlash(baseFolder);
  if (!Exists(base + "NEW/NEW.VIP")) return "NEW";
  for (int n = 1;; ++n) {
    const std::string name = "NEW" + std::to_string(n);
    if (!Exists(base + name + "/" + name + ".VIP")) return name;
  }
}

// The tests run in a fixed order and the first hit decides, so a word with several unit bits still
// gives one format: 0x3 gives 2, because 0x2 is tested before 0x1.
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

// A rate of zero or less returns the default length before the divisions below, and leaves
// *minutes untouched. A choice outside 0 to 3 also gives 441000 frames.
LONG NewVipLength(LONG choice, LONG* minutes, LONG rate) {
  if (rate <= 0) return 441000;
  // The whole minutes that fit the limit. At 44100 Hz one minute is 2646000 frames, so the most is
  // 760.
  const LONGLONG most = kMaxLength / rate / 60;
  // The clamp applies to every choice, not just the custom one, so the caller gets a usable value
  // back to remember. The inner max keeps the upper bound from falling below 1 at rates above
  // 33554432, since std::clamp needs its bounds in order.
  if (minutes) *minutes = static_cast<LONG>(std::clamp<LONGLONG>(*minutes, 1, std::max<LONGLONG>(most, 1)));
  LONGLONG frames = 441000;
  switch (choice) {
    case 0: frames = rate * 60LL; break;
    case 1: frames = rate * 600LL; break;
    case 2: frames = rate * 3600LL; break;
    case 3: frames = rate * 60LL * (minutes ? *minutes : 1); break;
    default: break;
  }
  // The products are computed in 64 bits and capped before the cast, so a high rate cannot
  // overflow LONG.
  return static_cast<LONG>(std::min(frames, kMaxLength));
}

// Compares each length with the one before it and stops at the end of the first run, even if a
// longer one follows. Lengths 5, 9, 9, 9, 4 give first 1 and size 3. The outputs are written only
// on success, and a run has at least two devices.
bool FindMultiIoRun(const std::vector<size_t>& nameLengths, LONG* first, LONG* size) {
  LONG start = -1, count = 0;
  for (size_t i = 1; i < nameLengths.size(); ++i) {
    if (nameLengths[i] == nameLengths[i - 1]) {
      if (start < 0) {
        // The first equal pair is noticed at its second member, so the run starts one earlier and
        // that earlier device is counted here.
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

namespace {
// The master of a project on its tracks' own devices: the flags of the
// multi-output mode (its output stage bypassed), kept with the project.
void SetMultiOutputMaster(ProjektInfo* project) {
  MixerChannel& m = project->pi_Master;
  // Both bits of 0x600 are cleared before the bypass flag is set, so neither stays on from an
  // earlier mode. The other flags are kept.
  m.mc_Flags = (m.mc_Flags & ~0x600u) | MC_OUTPUT_BYPASS;
}
}  // namespace

// The counter d moves on after a track that completes a device's pair, and the remainder wraps it
// round the run. With first 2 and size 3, four stereo tracks get devices 2, 3, 4, 2. Four mono
// tracks with flag 0x2000 get 2, 2, 3, 3. The size check also guards the remainder against a zero
// divisor.
void AssignRunDevices(ProjektInfo* project, LONG first, LONG size) {
  if (!project || size <= 0) return;
  LONG d = first, index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    GetTrackRouting(t)->tr_Target = first + (d - first) % size;
    const bool pairEnd = (t->si_Flags & SI_RIGHT) != 0;
    const bool stereo = (t->si_Flags & SI_STEREO) != 0;
    // The conditions are joined by "or", so a track that meets several of them still advances the
    // device only once.
    if (pairEnd || stereo || ((g_Settings.NewVipFlags & 0x2000) && index % 2 == 1)) ++d;
  }
  project->pi_PlayDeviceMode = 2;
  SetMultiOutputMaster(project);
}

// Works like AssignRunDevices but on the recording side, and it leaves the play mode and the
// master alone. Without 0x2000 only a stereo track moves on to the next device, so mono tracks
// share the current one.
void AssignRecordRunDevices(ProjektInfo* project, LONG first, LONG size) {
  if (!project || size <= 0) return;
  const bool monoWaves = (g_Settings.NewVipFlags & 0x2000) != 0;
  LONG e = first, index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    t->si_RecDevice = first + (e - first) % size;
    if (monoWaves) {
      // Two mono tracks share a device: left on the even, right on the odd.
      t->si_RecInput = index % 2 == 1 ? 2 : 1;
      if (index % 2 == 1) ++e;
    } else if (t->si_Flags & SI_STEREO) {
      ++e;
    }
  }
}

// The reset comes first, because the pans written below have to land on strips that are already
// back at their defaults. The tracks must exist by then.
void SetupNewProjectMixer(ProjektInfo* project, bool monoWaves) {
  if (!project) return;
  ResetProjectMixer(project);
  if (!monoWaves) return;
  // Mono wave projects: the strips go hard left and right in turn.
  LONG index = 0;
  // This pan has another scale than si_Pan: hard left is 0.0 here and -32768 there, hard right is
  // 2.0 here and 32767 there.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index)
    t->si_Effects.te_Pan = index % 2 == 1 ? 2.0f : 0.0f;
}

// Works in three steps whose order matters: the devices, then the track pans and inputs, then the
// mixer. The mixer reset would undo the master that AssignRunDevices sets, so multiOutput
// remembers that a run was found and the master is set once more at the end.
void AssignMultiIODevices(ProjektInfo* project) {
  if (!project) return;
  const DWORD flags = g_Settings.NewVipFlags;
  bool multiOutput = false;
  if (flags & 0x1000) {
    std::vector<size_t> lengths;
    for (LONG i = 0; i < GetWaveOutDeviceCount(); ++i) {
      char name[256] = "";
      GetWaveOutDeviceName(i, name, sizeof name);
      lengths.push_back(std::strlen(name));
    }
    LONG first = 0, size = 0;
    // Play and record devices are searched separately, so a card may be found on one side only.
    // With no run on a side, the tracks keep the devices they had there.
    if (FindMultiIoRun(lengths, &first, &size)) {
      AssignRunDevices(project, first, size);
      multiOutput = true;
    }
    lengths.clear();
    for (LONG i = 0; i < InstalledDeviceCount(DEVICE_KIND_IN); ++i) {
      char name[256] = "";
      InstalledDeviceName(DEVICE_KIND_IN, i, name, sizeof name);
      lengths.push_back(std::strlen(name));
    }
    if (FindMultiIoRun(lengths, &first, &size)) AssignRecordRunDevices(project, first, size);
  }
  // Independent of 0x1000: the panning and the left and right inputs are set even when no run of
  // devices was asked for or found.
  if (flags & 0x2000) {
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
      t->si_Pan = index % 2 == 1 ? 32767 : -32768;
      t->si_RecInput = index % 2 == 1 ? 2 : 1;
    }
  }
  // The mixer follows the tracks; setting up a new project is no change.
  const LONG changes = project->pi_Changes;
  SetupNewProjectMixer(project, (flags & 0x2000) != 0);
  // The set-up takes the default master; one on the run's devices stays so.
  if (multiOutput) SetMultiOutputMaster(project);
  project->pi_Changes = changes;
}

// Does nothing for null or for a project that is not a VIP. The flags come from g_Settings, so a
// caller with fresh choices has to store them there first.
void ApplyNewVipFlags(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  const DWORD f = g_Settings.NewVipFlags;
  project->pi_GridShown = (f & 0x40) ? 1 : 0;
  if (f & 0x80)
    project->pi_RangeInfo.ri_Flags |= 0x1;
  else
    project->pi_RangeInfo.ri_Flags &= ~0x1;
  project->pi_SnapMode = (f & 0x100) ? 1 : 0;
  // From here on the bits only switch things on: a clear bit leaves the project's own value. Grid,
  // fix vertically and snap above are written both ways.
  if (f & 0x10000) project->pi_AutoCrossfade = 1;
  if (f & 0x200) project->pi_Flags |= 0x40;
  if (f & 0x400) project->pi_Flags |= 0x80;
  if (f & 0x4000) project->pi_Flags |= 0x1000;
  SetProjectTimeFormat(project, NewVipTimeFormat(f), 0);
  AssignMultiIODevices(project);
  PlaceNewVipWindow(project);
}

// Gives up quietly when there is no frame, no window, no parent or an empty parent area, so a
// project without a window can pass through here.
void PlaceNewVipWindow(ProjektInfo* project) {
  CFrameWnd* frame = GetProjectFrame(project);
  if (!frame || !frame->m_hWnd) return;
  HWND parent = ::GetParent(frame->m_hWnd);
  RECT area{};
  if (!parent || !::GetClientRect(parent, &area) || area.right <= area.left || area.bottom <= area.top) return;
  WINDOWPLACEMENT w{};
  // The Win32 placement calls need the structure's length filled in beforehand, otherwise they
  // fail.
  w.length = sizeof w;
  ::GetWindowPlacement(frame->m_hWnd, &w);
  // A parent area 900 pixels high gives a window 600 high. The multiplication comes before the
  // division so that the rounding loses less than one pixel.
  w.rcNormalPosition = RECT{area.left, area.top, area.right, area.top + (area.bottom - area.top) * 2 / 3};
  w.showCmd = SW_SHOWNORMAL;
  ::SetWindowPlacement(frame->m_hWnd, &w);
}

void ArmFirstTracks(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return;
  SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels);
  // The second track is armed only if the project's pi_Mode is above 1 as well. The test of t ends
  // the loop early in a project with fewer tracks.
  for (int n = 0; t && n < ((g_Settings.NewVipFlags & 0x2000) && project->pi_Mode > 1 ? 2 : 1); ++n, t = NextEntry(t)) {
    t->si_TrackFlags |= TF_ARMED;
    t->si_RecInput = (t->si_Flags & SI_MAY_EXIST) ? 3 : 1;
  }
}

ProjektInfo* CreateQuickNewVip(LONG typeIndex) {
  // A type whose table entry has no positive track count is refused too, as the count is taken
  // from the table and there is no user to ask.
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
  // The change count right after creation is remembered and put back at the end, so the set-up
  // steps in between do not make a fresh project look edited.
  const LONG changes = vip->pi_Changes;
  vip->pi_Displays = 1;
  vip->pi_CurrentDisplay = 0;
  vip->pi_FileState = 0;
  ApplyNewVipFlags(vip);
  ArmFirstTracks(vip);
  MarkActiveDisplay(vip);
  ResetProjectView(vip);
  SetupNewProjectMixer(vip, (g_Settings.NewVipFlags & 0x2000) != 0);
  vip->pi_Changes = changes;
  if (changes == 0) UpdateProjectStatusText(vip);
  return vip;
}

// Not a pure question: it may clear the option in g_Settings, even when a project was opened and
// the answer is false anyway. A missing "StartUp" entry reads as 0 and so counts as the wizard
// being shown.
bool StartsWithRecording(bool projectOpened, bool emptyCommandLine) {
  // An empty command line shows the start wizard unless the user switched
  // it off ("StartUp"); the wizard, not built here, settles the option: its
  // "Close" clears it. Switched off, the option stands as stored.
  if (emptyCommandLine && GetIniInt("Tip", "StartUp", 0) == 0) g_Settings.Flags &= ~kFlagsStartWithRecording;
  return !projectOpened && g_Link.ls_PeerCount == 0 && (g_Settings.Flags & kFlagsStartWithRecording);
}

// The record window opens only on a project that was really made. A null result covers both "not
// wanted" and "could not be made".
ProjektInfo* StartWithRecording(bool projectOpened, bool emptyCommandLine) {
  if (!StartsWithRecording(projectOpened, emptyCommandLine)) return nullptr;
  ProjektInfo* vip = CreateQuickNewVip(6);
  if (vip) OpenRecordWindow(vip);
  return vip;
}

namespace {

// The index into this table is also the radio button's offset and the remembered
// NewVipSampleRateNumber. The order must match the button labels, and reordering would change the
// meaning of stored settings.
constexpr LONG kRates[] = {22050, 32000, 44100, 48000};
// Indices into g_ProjectTypeTable, one per track button. The last belongs to "Custom:", whose
// count comes from the edit field and not from the table.
constexpr LONG kTrackTypes[] = {4, 5, 6, 7, 9};
// The time unit buttons in dialog order and their "NewVipFlags" bits.
constexpr DWORD kUnitBits[] = {0x1, 0x2, 0x4, 0x8000, 0x20, 0x800, 0x40000, 0x80000, 0x100000};
// Holds 0x8 and 0x10 as well, which no button gives. They have to be in the mask so that choosing
// another unit removes them.
constexpr DWORD kAllUnitBits = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x8000 | 0x20 | 0x800 | 0x40000 | 0x80000 | 0x100000;
// The check boxes and their bits.
struct Check {
  int id;
  DWORD bit;
};
// Init, TakeChoices and EnableChoices all walk this table, so a new check box needs an entry here
// besides its control in the dialog resource.
constexpr Check kChecks[] = {
    {IDC_NEW_VIP_FIX_VERTICALLY, 0x80}, {IDC_NEW_VIP_MULTI_IO, 0x1000}, {IDC_NEW_VIP_MONO_WAVES, 0x2000},
    {IDC_NEW_VIP_GRID, 0x40},           {IDC_NEW_VIP_SNAP, 0x100},      {IDC_NEW_VIP_AUTO_CROSSFADE, 0x10000},
    {IDC_NEW_VIP_OUTPUT_MONO, 0x200},   {IDC_NEW_VIP_LOCK_RECORDED, 0x400}, {IDC_NEW_VIP_AUTO_SAVE, 0x4000},
};
constexpr DWORD kWidenedBit = 0x20000;
constexpr short kNarrowWidth = 250, kWideWidth = 500;
// Shown as the first entry of the base project list. It is recognised by its position 0, not by
// its text.
const char* const kNoBase = "  -----";

// The dialog can be opened many times, but its resource is built and registered just once, on the
// first call.
void RegisterNewVipDialog() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD button = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_NEW_VIP, "Setup for new Virtual Project (VIP)",
                                                      host::kModalDialogStyle, kWideWidth, 206);
    auto add = [&](const char* cls, const char* text, int id, short x, short y, short w, short h, DWORD style) {
      d.items.push_back({cls, text, id, x, y, w, h, style});
    };
    // Only the first button of a set carries WS_GROUP. The set lasts until the next control with
    // that style, and choosing one button clears the others within it. This is why the control
    // after the units also carries WS_GROUP.
    auto radio = [&](int i) { return static_cast<DWORD>(BS_AUTORADIOBUTTON | button | (i == 0 ? DWORD{WS_GROUP} : DWORD{0})); };
    add("BUTTON", "Tracks", -1, 6, 4, 110, 98, BS_GROUPBOX | WS_VISIBLE);
    const char* tracks[] = {"1 Track", "2 Tracks", "4 Tracks", "8 Tracks", "Custom:"};
    for (int i = 0; i < 5; ++i) add("BUTTON", tracks[i], IDC_NEW_VIP_TRACKS + i, 12, static_cast<short>(16 + 16 * i), 56, 12, radio(i));
    add("EDIT", "", IDC_NEW_VIP_CUSTOM_COUNT, 70, 80, 36, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE | WS_GROUP);
    add("BUTTON", "Sample Rate", -1, 124, 4, 120, 98, BS_GROUPBOX | WS_VISIBLE);
    const char* rates[] = {"22050", "32000", "44100", "48000"};
    for (int i = 0; i < 4; ++i) add("BUTTON", rates[i], IDC_NEW_VIP_RATE + i, 130, static_cast<short>(16 + 16 * i), 60, 12, radio(i));
    add("BUTTON", "Length", -1, 6, 104, 238, 28, BS_GROUPBOX | WS_VISIBLE);
    const char* lengths[] = {"1 min", "10 min", "60 min", "Custom:"};
    for (int i = 0; i < 4; ++i)
      add("BUTTON", lengths[i], IDC_NEW_VIP_LENGTH + i, static_cast<short>(12 + 44 * i), 116, 42, 12, radio(i));
    add("EDIT", "", IDC_NEW_VIP_MINUTES, 190, 115, 48, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_VISIBLE | WS_GROUP);
    add("STATIC", "Base Project:", -1, 8, 140, 50, 10, SS_LEFT | WS_VISIBLE | WS_GROUP);
    // The list has no CBS_SORT style, so the entries stay in the order they are added and "none"
    // stays at index 0.
    add("COMBOBOX", "", IDC_NEW_VIP_BASE, 60, 138, 184, 80, CBS_DROPDOWNLIST | WS_VSCROLL | button);
    add("STATIC", "Name:", -1, 8, 158, 30, 10, SS_LEFT | WS_VISIBLE);
    add("EDIT", "", IDC_NEW_VIP_NAME, 40, 156, 180, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE);
    add("BUTTON", "...", IDC_NEW_VIP_BROWSE, 224, 155, 20, 14, BS_PUSHBUTTON | button);
    add("STATIC", "", IDC_NEW_VIP_PATH, 8, 172, 236, 10, SS_LEFT | WS_VISIBLE);
    add("BUTTON", "&OK", IDOK, 80, 186, 50, 14, BS_DEFPUSHBUTTON | button);
    add("BUTTON", "&Cancel", IDCANCEL, 136, 186, 50, 14, BS_PUSHBUTTON | button);
    add("BUTTON", "&Advanced >>", IDC_NEW_VIP_ADVANCED, 192, 186, 52, 14, BS_PUSHBUTTON | button);
    // The advanced part, beyond the narrow width.
    const short x = kNarrowWidth + 6;
    add("BUTTON", "Settings", -1, x, 4, 238, 62, BS_GROUPBOX | WS_VISIBLE);
    add("BUTTON", "Show &Grid", IDC_NEW_VIP_GRID, x + 6, 16, 110, 10, BS_AUTOCHECKBOX | button);
    add("BUTTON", "&Snap to Objects", IDC_NEW_VIP_SNAP, x + 120, 16, 110, 10, BS_AUTOCHECKBOX | button);
    add("BUTTON", "Auto Crossfade Mode", IDC_NEW_VIP_AUTO_CROSSFADE, x + 6, 30, 110, 10, BS_AUTOCHECKBOX | button);
    add("BUTTON", "&Lock recorded Objects", IDC_NEW_VIP_LOCK_RECORDED, x + 120, 30, 110, 10, BS_AUTOCHECKBOX | button);
    add("BUTTON", "VIP Auto Save Mode", IDC_NEW_VIP_AUTO_SAVE, x + 6, 44, 110, 10, BS_AUTOCHECKBOX | button);
    // This box and "Output Mono" below lack WS_VISIBLE, so they can share one place. They still
    // exist as controls: Init checks them from the flags and TakeChoices reads them back, which
    // carries their stored bits through the dialog unchanged.
    add("BUTTON", "&Fix vertically", IDC_NEW_VIP_FIX_VERTICALLY, x + 120, 44, 110, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
    add("BUTTON", "Output &Mono", IDC_NEW_VIP_OUTPUT_MONO, x + 120, 44, 110, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
    add("BUTTON", "Units of Measurement", -1, x, 70, 238, 76, BS_GROUPBOX | WS_VISIBLE);
    const char* units[] = {"Samples",      "Milliseconds",         "SMPTE",
                           "SMPTE/Milliseconds", "Bars/Beats",     "CD MSF",
                           "Feet and Frames 16mm", "Feet and Frames 35mm", "Hours/Min/Sec"};
    // Two columns, filled row by row: button 3 stands in the right column of the second row, at x
    // + 122 and y 94.
    for (int i = 0; i < 9; ++i)
      add("BUTTON", units[i], IDC_NEW_VIP_UNITS + i, static_cast<short>(x + 6 + 116 * (i % 2)),
          static_cast<short>(82 + 12 * (i / 2)), 112, 11, radio(i));
    add("BUTTON", "Device Settings", -1, x, 150, 238, 40, BS_GROUPBOX | WS_VISIBLE);
    add("BUTTON", "Init Play/Record devices for Multi IO", IDC_NEW_VIP_MULTI_IO, x + 6, 162, 226, 10,
        BS_AUTOCHECKBOX | button | WS_GROUP);
    add("BUTTON", "Init Panorama and Play/Record devices for Mono Wave Projects", IDC_NEW_VIP_MONO_WAVES, x + 6, 176,
        226, 10, BS_AUTOCHECKBOX | button);
    host::RegisterDialog(nullptr, d);
  });
}

// The dialog's input and output in one. It lives on the stack of NewVirtualProject, which is
// enough because the dialog is modal, and the dialog reaches it through DWLP_USER. After a cancel
// it is dropped, so a folder browsed to is forgotten too.
struct NewVipChoice {
  std::string base;
  std::string name;
  LONG tracks;  // 0..4, -1 none
  LONG custom;
  LONG rate;    // 0..3
  LONG length;  // 0..3
  LONG minutes;
  DWORD flags;  // "NewVipFlags" as the dialog leaves it
  std::string baseProject;  // empty: none
  bool subFolder;           // the name gives the sub-folder (no folder browsed)
};

// The base projects: the ".vip" files of the base project folder, by name.
std::string BaseProjectFolder() { return ProgramFolderOfProjects() + "/" + LoadResString(1079, "BaseProjects") + "/"; }

std::vector<std::string> BaseProjectNames() {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields an empty range instead of an
  // exception, and the list then shows just "none".
  for (const auto& e : std::filesystem::directory_iterator(BaseProjectFolder(), error)) {
    const std::string file = e.path().filename().string();
    // The size test keeps out a file named just ".vip", which would leave an empty name.
    if (file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".vip") == 0 && e.is_regular_file(error))
      names.push_back(file.substr(0, file.size() - 4));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ShowPath(HWND dialog, const NewVipChoice& c) {
  char name[128] = "";
  GetDlgItemText(dialog, IDC_NEW_VIP_NAME, name, sizeof name);
  // The folder as the user reads it here: one kind of separator, none at its end.
  const std::string folder = c.subFolder ? WithSlash(c.base) + (*name ? name : "NEW") : c.base;
  const std::string path = host::DisplayPath(folder.c_str()) + " ";
  SetDlgItemText(dialog, IDC_NEW_VIP_PATH, path.c_str());
}

// The dialog's width in pixels for a width in dialog units.
LONG Pixels(HWND dialog, short units) {
  RECT r{0, 0, units, 10};
  MapDialogRect(dialog, &r);
  return r.right - r.left;
}

// The width is that of the client area, so the borders are measured and added on top. Widening
// goes one way for the user: the button that asks for it is disabled once the dialog is wide.
void SetWidened(HWND dialog, bool wide) {
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  const LONG frame = (window.right - window.left) - (client.right - client.left);
  SetWindowPos(dialog, nullptr, 0, 0, Pixels(dialog, wide ? kWideWidth : kNarrowWidth) + frame,
               window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_ADVANCED), !wide);
}

// A base project brings its own tracks, rate, length, settings and units.
void EnableChoices(HWND dialog, bool on) {
  for (int i = 0; i < 5; ++i) EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_TRACKS + i), on);
  EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_CUSTOM_COUNT), on);
  for (int i = 0; i < 4; ++i) EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_RATE + i), on);
  for (int i = 0; i < 4; ++i) EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_LENGTH + i), on);
  EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_MINUTES), on);
  for (const Check& k : kChecks) EnableWindow(GetDlgItem(dialog, k.id), on);
  for (int i = 0; i < 9; ++i) EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_UNITS + i), on);
}

// The reverse of kUnitBits: the result is the offset of the button to check. 0x8 and 0x10 have no
// button of their own and show as "SMPTE".
int UnitButton(DWORD flags) {
  if (flags & 0x2) return 1;
  if (flags & (0x4 | 0x8 | 0x10)) return 2;
  if (flags & 0x8000) return 3;
  if (flags & 0x20) return 4;
  if (flags & 0x800) return 5;
  if (flags & 0x40000) return 6;
  if (flags & 0x80000) return 7;
  if (flags & 0x100000) return 8;
  return 0;
}

// Called once from WM_INITDIALOG to put the remembered choices into the controls. A stored track
// choice outside 0 to 4 leaves all track buttons unchecked, while the rate is forced into its
// range.
void Init(HWND dialog, NewVipChoice* c) {
  if (c->tracks >= 0 && c->tracks < 5) CheckDlgButton(dialog, IDC_NEW_VIP_TRACKS + c->tracks, BST_CHECKED);
  CheckDlgButton(dialog, IDC_NEW_VIP_RATE + std::clamp<LONG>(c->rate, 0, 3), BST_CHECKED);
  CheckDlgButton(dialog, IDC_NEW_VIP_LENGTH, BST_CHECKED);
  for (int i = 1; i < 4; ++i) EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_LENGTH + i), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_NEW_VIP_MINUTES), FALSE);
  SetDlgItemInt(dialog, IDC_NEW_VIP_MINUTES, static_cast<UINT>(c->minutes), FALSE);
  SetDlgItemInt(dialog, IDC_NEW_VIP_CUSTOM_COUNT, static_cast<UINT>(c->custom), FALSE);
  CheckDlgButton(dialog, IDC_NEW_VIP_UNITS + UnitButton(c->flags), BST_CHECKED);
  for (const Check& k : kChecks) CheckDlgButton(dialog, k.id, (c->flags & k.bit) ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessage(dialog, IDC_NEW_VIP_BASE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNoBase));
  for (const std::string& n : BaseProjectNames())
    SendDlgItemMessage(dialog, IDC_NEW_VIP_BASE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  SendDlgItemMessage(dialog, IDC_NEW_VIP_BASE, CB_SETCURSEL, 0, 0);
  SetDlgItemText(dialog, IDC_NEW_VIP_NAME, c->name.c_str());
  c->subFolder = true;
  ShowPath(dialog, *c);
  // Opens wide at once when one of the device options is set, since their check boxes lie beyond
  // the narrow width.
  SetWidened(dialog, (c->flags & (0x1000 | 0x2000 | kWidenedBit)) != 0);
  // The focus set here holds only because WM_INITDIALOG returns FALSE. With TRUE the dialog
  // manager would move it to the first control.
  SetFocus(GetDlgItem(dialog, IDC_NEW_VIP_NAME));
}

// Reads the controls back when OK is pressed. Rate and length keep their earlier values if no
// button is checked, but tracks falls to -1, which NewVirtualProject takes as "nothing to create".
void TakeChoices(HWND dialog, NewVipChoice* c) {
  c->tracks = -1;
  for (int i = 0; i < 5; ++i)
    if (IsDlgButtonChecked(dialog, IDC_NEW_VIP_TRACKS + i) == BST_CHECKED) c->tracks = i;
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(dialog, IDC_NEW_VIP_RATE + i) == BST_CHECKED) c->rate = i;
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(dialog, IDC_NEW_VIP_LENGTH + i) == BST_CHECKED) c->length = i;
  // The minutes are limited before the cast so that a large unsigned entry does not turn negative.
  // An empty field reads as 0, which NewVipLength later raises to 1.
  c->minutes = static_cast<LONG>(std::min<UINT>(GetDlgItemInt(dialog, IDC_NEW_VIP_MINUTES, nullptr, FALSE), 0x7fffffff));
  // An empty field reads as 0 and is refused later if "Custom:" was chosen. Larger entries are cut
  // to 1024.
  c->custom = static_cast<LONG>(std::min<UINT>(GetDlgItemInt(dialog, IDC_NEW_VIP_CUSTOM_COUNT, nullptr, FALSE), 1024));
  // The chosen unit is the only unit bit (without a choice the old unit
  // bits stay), each check box gives its bit, and of the other bits only
  // the widened mark is kept.
  DWORD flags = c->flags & (kWidenedBit | kAllUnitBits);
  // With old flags 0x1041, "Bars/Beats" chosen and only the grid box checked, the word starts as
  // 0x1, becomes 0x20 here and 0x60 after the check boxes. The old 0x1000 is gone because its box
  // is not checked.
  for (int i = 0; i < 9; ++i)
    if (IsDlgButtonChecked(dialog, IDC_NEW_VIP_UNITS + i) == BST_CHECKED) flags = (flags & ~kAllUnitBits) | kUnitBits[i];
  for (const Check& k : kChecks)
    if (IsDlgButtonChecked(dialog, k.id) == BST_CHECKED) flags |= k.bit;
  c->flags = flags;
  char name[128] = "";
  GetDlgItemText(dialog, IDC_NEW_VIP_NAME, name, sizeof name);
  c->name = name;
  const LRESULT base = SendDlgItemMessage(dialog, IDC_NEW_VIP_BASE, CB_GETCURSEL, 0, 0);
  c->baseProject.clear();
  // Leaves out index 0, the "none" entry, and also CB_ERR, which is negative.
  if (base > 0) {
    char text[MAX_PATH] = "";
    SendDlgItemMessage(dialog, IDC_NEW_VIP_BASE, CB_GETLBTEXT, static_cast<WPARAM>(base), reinterpret_cast<LPARAM>(text));
    c->baseProject = text;
  }
}

// The base folder and subFolder change while the dialog runs, but everything else is taken over
// only on OK.
INT_PTR CALLBACK NewVipProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<NewVipChoice*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // Stored before Init fills the controls, so that notifications they send meanwhile already
      // find the choices.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      c = reinterpret_cast<NewVipChoice*>(lParam);
      Init(dialog, c);
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Messages can arrive before WM_INITDIALOG has stored the pointer, and those are ignored.
      if (!c) return FALSE;
      if (id == IDC_NEW_VIP_NAME && code == EN_CHANGE) {
        c->subFolder = true;
        ShowPath(dialog, *c);
      }
      // Leaving the custom count field chooses "Custom:".
      if (id == IDC_NEW_VIP_CUSTOM_COUNT && code == EN_KILLFOCUS)
        CheckRadioButton(dialog, IDC_NEW_VIP_TRACKS, IDC_NEW_VIP_TRACKS + 4, IDC_NEW_VIP_TRACKS + 4);
      if (id >= IDC_NEW_VIP_TRACKS && id < IDC_NEW_VIP_TRACKS + 5 && code == BN_CLICKED) {
        char name[128] = "";
        GetDlgItemText(dialog, IDC_NEW_VIP_NAME, name, sizeof name);
        if (strcasecmp(name, "NEW_LR.VIP") == 0) SetDlgItemText(dialog, IDC_NEW_VIP_NAME, "NEW.VIP");
      }
      if (id == IDC_NEW_VIP_BASE && code == CBN_SELCHANGE)
        EnableChoices(dialog, SendDlgItemMessage(dialog, IDC_NEW_VIP_BASE, CB_GETCURSEL, 0, 0) <= 0);
      if (id == IDC_NEW_VIP_ADVANCED && code == BN_CLICKED) SetWidened(dialog, true);
      if (id == IDC_NEW_VIP_BROWSE && code == BN_CLICKED) {
        char folder[MAX_PATH];
        host::CopyBounded(folder, sizeof folder, c->base.c_str());
        if (BrowseForFolder(21297, folder, 0, dialog)) {
          c->base = folder;
          // The folder browser ends the folder with a backslash.
          while (!c->base.empty() && c->base.back() == '\\') c->base.pop_back();
          c->base = WithSlash(c->base);
          // A browsed folder is used as it is: browsing to /Takes with the name Song gives
          // /Takes/Song.VIP. Editing the name afterwards sets subFolder again and gives
          // /Takes/Song/Song.VIP.
          c->subFolder = false;
          ShowPath(dialog, *c);
        }
      }
      if (id == IDOK) {
        TakeChoices(dialog, c);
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

// A base project opened under the new name in its own folder; its tracks'
// take files follow the name.
ProjektInfo* OpenBaseProject(const std::string& baseName, const std::string& folder, const std::string& fileName) {
  const std::string path = BaseProjectFolder() + baseName + ".vip";
  ProjektInfo* vip = OpenProject(path.c_str(), 1, 0, 1, 0);
  if (!vip) return nullptr;
  host::CopyBounded(vip->pi_Folder, sizeof vip->pi_Folder, folder.c_str());
  host::CopyBounded(vip->pi_Name, sizeof vip->pi_Name, fileName.c_str());
  std::string stem = fileName;
  // Only the part after the last dot is cut, so "Song.v2.VIP" leaves "Song.v2" for the take files.
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem.resize(dot);
  // Take files are numbered from 1 in track order.
  LONG n = 1;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t), ++n)
    BuildTakeFileName(vip, stem.c_str(), t->si_TakeFile, n, 0, t->si_Channels == 2);
  UpdateProjectStatusText(vip);
  return vip;
}

}  // namespace

// Runs the dialog, stores its choices, then makes the project and prepares it for use. Null means
// cancelled, refused or failed; after a cancel no setting has been changed.
ProjektInfo* NewVirtualProject() {
  NewVipChoice c;
  c.base = g_Settings.NewVIPBaseDirectory[0] ? g_Settings.NewVIPBaseDirectory : ProgramFolderOfProjects() + "/Audio/";
  c.name = NewVipDefaultName(c.base);
  // Kept from before the dialog, to tell later whether the user typed a name or accepted the
  // proposed one.
  const std::string proposed = c.name + ".VIP";
  c.tracks = g_Settings.Spurenzahl < 0 ? -1 : g_Settings.Spurenzahl;
  c.custom = g_Settings.VariableSpurenAnzahl;
  c.rate = std::clamp<LONG>(g_Settings.NewVipSampleRateNumber, 0, 3);
  c.length = 0;
  c.minutes = g_Settings.DefaultVIPLength;
  c.flags = g_Settings.NewVipFlags;
  c.subFolder = true;
  RegisterNewVipDialog();
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_NEW_VIP), GetMainFrameWindow(), NewVipProc,
                     reinterpret_cast<LPARAM>(&c)) != IDOK)
    return nullptr;
  if (c.name.empty()) c.name = "NEW";
  // The name is a folder and a file name: no separators in it.
  for (char& ch : c.name)
    if (ch == '/' || ch == '\\') ch = '_';
  std::string stem = c.name;
  // "Song.vip" and "Song" both give the stem "Song", so the extension is not doubled when ".VIP"
  // is added below.
  if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".VIP") == 0) stem.resize(stem.size() - 4);
  const LONG rate = kRates[c.rate];
  // Has to come before the settings are stored, because it corrects c.minutes and the corrected
  // value is the one to remember.
  const LONG frames = NewVipLength(c.length, &c.minutes, rate);
  // Stored before the checks below, so the choices are remembered even if the project is then
  // refused. ApplyNewVipFlags and ArmFirstTracks also read the new flags from here.
  g_Settings.VariableSpurenAnzahl = c.custom;
  g_Settings.Spurenzahl = c.tracks;
  g_Settings.NewVipFlags = c.flags;
  g_Settings.NewVipSampleRateNumber = c.rate;
  g_Settings.DefaultVIPLength = c.minutes;
  g_Settings.NewVipLengthNumber = c.length;
  const std::string folder = c.subFolder ? WithSlash(c.base) + stem + "/" : WithSlash(c.base);
  const std::string fileName = stem + ".VIP";
  ProjektInfo* vip = nullptr;
  if (c.baseProject.empty()) {
    // Comes before the table lookup, because -1 is no valid index. It matters only without a base
    // project, which brings its own tracks.
    if (c.tracks < 0) return nullptr;
    const LONG type = kTrackTypes[c.tracks];
    const LONG count = c.tracks == 4 ? c.custom : g_ProjectTypeTable[type].pt_Count;
    // Checked before the folder is created, so a refused count leaves no empty folder behind.
    if (count < 1 || !CheckVipTrackLimit(count)) return nullptr;
    CreateDirectoryPath(folder.c_str());
    ProjectParams p{};
    p.pp_Kind = PROJECT_VIP;
    p.pp_Channels = count;
    p.pp_Rate = rate;
    p.pp_Sample.sp_Length = frames;
    p.pp_Sample.sp_Bits = 16;
    p.pp_TemplateIndex = type;
    p.pp_Tempo = 120.0;
    p.pp_Resolution = 384;
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, fileName.c_str());
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, folder.c_str());
    vip = CreateProjectThroughCommand(&p);
  } else {
    CreateDirectoryPath(folder.c_str());
    vip = OpenBaseProject(c.baseProject, folder, fileName);
  }
  if (!vip) return nullptr;
  // A name of the user's own that no file has yet: the project's file is
  // still to be written under it.
  vip->pi_FileState = 0;
  // Accepting the proposed "NEW1", in any letter case, keeps the state 0. Typing "Song" gives 1,
  // unless Song.VIP is already in the folder.
  if (!host::EqualNoCase(fileName.c_str(), proposed.c_str()) &&
      !Exists(folder + fileName))
    vip->pi_FileState = 1;
  // A base project keeps its own settings, so the flags are not applied to it and no track is
  // armed.
  if (c.baseProject.empty()) {
    // Arming comes first: with flag 0x2000, ApplyNewVipFlags then replaces the record inputs set
    // here by left and right in turn.
    ArmFirstTracks(vip);
    ApplyNewVipFlags(vip);
  }
  MarkActiveDisplay(vip);
  ResetProjectView(vip);
  if (IsMonitoringSwitchedOn()) OpenInputMonitoring(vip, vip->pi_Rate);
  // Comes last, so the set-up steps above are already done when the project's first snapshot here
  // is taken.
  SaveUndoSnapshot(vip, 508, 0, 0);
  return vip;
}
