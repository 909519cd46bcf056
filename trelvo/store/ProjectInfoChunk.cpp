/*
 * Packs a project's settings into one fixed-layout block, the "PROI" chunk, and unpacks such a
 * block into a project. WriteProjectInfo starts from a zeroed block, takes values from the
 * project, its file state record and the master channel, and emits it. For loading,
 * FillProjectInfoDefaults prepares the block that stored bytes are laid over, and ApplyProjectInfo
 * then checks the values and distributes them. Writer and reader use the same offsets as plain
 * numbers, so a change on one side needs the same change on the other.
 */
#include "trelvo/store/ProjectInfoChunk.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/RiffChunks.h"

namespace {

constexpr FOURCC kProi = MakeFourcc("PROI");
// 0 stands for the clock; any other value is written as the save time, so that two saves of an
// unchanged project do not differ in this field.
std::atomic<DWORD> gSaveTime{0};

DWORD SaveTime() {
  DWORD t = gSaveTime.load();
  return t ? t : static_cast<DWORD>(std::time(nullptr));
}

void PutSync(BYTE* r, const ProjectSyncRecord& s) {
  PutLe32(r + 684, static_cast<DWORD>(s.ps_Flags));
  PutLe32(r + 688, static_cast<DWORD>(s.ps_Word688));
  PutLe32(r + 700, static_cast<DWORD>(s.ps_SmpteOffset));
  for (int i = 0; i < 4; ++i) PutLe32(r + 704 + 4 * i, static_cast<DWORD>(s.ps_Words704[i]));
  PutLe16(r + 720, static_cast<WORD>(s.ps_Bpm));
  PutLe16(r + 722, static_cast<WORD>(s.ps_Short722));
  PutLe32(r + 724, static_cast<DWORD>(s.ps_SmpteType));
  PutDouble(r + 728, s.ps_Fx);
  PutDouble(r + 736, s.ps_Fx2);
  PutLe32(r + 744, static_cast<DWORD>(s.ps_Word744));
  PutLe16(r + 748, static_cast<WORD>(s.ps_Short748));
  PutLe16(r + 750, static_cast<WORD>(s.ps_OutBpm));
  PutLe16(r + 752, static_cast<WORD>(s.ps_PreRollFrames));
  PutLe16(r + 754, static_cast<WORD>(s.ps_Short754));
  PutLe32(r + 756, static_cast<DWORD>(s.ps_Word756));
  PutLe32(r + 760, static_cast<DWORD>(s.ps_Word760));
}

ProjectSyncRecord GetSync(const BYTE* r) {
  ProjectSyncRecord s{};
  s.ps_Flags = GetLe32s(r + 684);
  s.ps_Word688 = GetLe32s(r + 688);
  s.ps_SmpteOffset = GetLe32s(r + 700);
  for (int i = 0; i < 4; ++i) s.ps_Words704[i] = GetLe32s(r + 704 + 4 * i);
  s.ps_Bpm = static_cast<SHORT>(GetLe16(r + 720));
  s.ps_Short722 = static_cast<SHORT>(GetLe16(r + 722));
  s.ps_SmpteType = GetLe32s(r + 724);
  s.ps_Fx = GetDouble(r + 728);
  s.ps_Fx2 = GetDouble(r + 736);
  s.ps_Word744 = GetLe32s(r + 744);
  s.ps_Short748 = static_cast<SHORT>(GetLe16(r + 748));
  s.ps_OutBpm = static_cast<SHORT>(GetLe16(r + 750));
  s.ps_PreRollFrames = static_cast<SHORT>(GetLe16(r + 752));
  s.ps_Short754 = static_cast<SHORT>(GetLe16(r + 754));
  s.ps_Word756 = GetLe32s(r + 756);
  s.ps_Word760 = GetLe32s(r + 760);
  return s;
}

// The settings behind the first 1096 bytes: a word that says they are
// there, the view switches, the snap and grid settings, the record folder.
constexpr LONG kSettingsStored = kProjectInfoSettings;
constexpr LONG kViewSwitches = kProjectInfoSettings + 4;
constexpr LONG kSnapMode = kProjectInfoSettings + 8;
constexpr LONG kLastSnapMode = kProjectInfoSettings + 12;
constexpr LONG kGridFlags = kProjectInfoSettings + 16;
constexpr LONG kGridDivision = kProjectInfoSettings + 20;
constexpr LONG kGridInterval = kProjectInfoSettings + 24;
constexpr LONG kGridOffset = kProjectInfoSettings + 32;
constexpr LONG kRecordFolder = kProjectInfoSettings + 36;
constexpr LONG kRecordFolderBytes = 260;
constexpr LONG kVipOptions = kRecordFolder + kRecordFolderBytes;
// The fields end 36 + 260 + 4 = 300 bytes past the start of the settings; adding one without
// enlarging the block stops the build here.
static_assert(kVipOptions + 4 == kProjectInfoBytes);
enum : DWORD {
  VS_VOLUME_SCALE = 0x1,
  VS_GRID_SHOWN = 0x2,
  VS_FILE_STATE = 0x4,
  VS_FIX_VERTICALLY = 0x8,
  VS_AUTO_CROSSFADE = 0x10,
};
// The options of a virtual project in its flags word: mono output, lock
// recorded objects, auto save, an output folder of its own.
constexpr DWORD kVipOptionBits = 0x40 | 0x80 | 0x1000 | 0x80000;

void PutSettings(BYTE* r, const ProjektInfo* p) {
  PutLe32(r + kSettingsStored, 1);
  PutLe32(r + kViewSwitches, (p->pi_VolumeScale ? DWORD{VS_VOLUME_SCALE} : 0u) | (p->pi_GridShown ? DWORD{VS_GRID_SHOWN} : 0u) |
                                 (p->pi_FileState ? DWORD{VS_FILE_STATE} : 0u) |
                                 ((p->pi_RangeInfo.ri_Flags & 0x1) ? DWORD{VS_FIX_VERTICALLY} : 0u) |
                                 (p->pi_AutoCrossfade ? DWORD{VS_AUTO_CROSSFADE} : 0u));
  PutLe32(r + kSnapMode, static_cast<DWORD>(p->pi_SnapMode));
  PutLe32(r + kLastSnapMode, static_cast<DWORD>(p->pi_GridSnapMode));
  PutLe32(r + kGridFlags, p->pi_GridFlags);
  PutLe32(r + kGridDivision, static_cast<DWORD>(p->pi_GridDivision));
  PutDouble(r + kGridInterval, p->pi_GridInterval);
  PutLe32(r + kGridOffset, static_cast<DWORD>(p->pi_TimeOffset));
  PutText(r + kRecordFolder, kRecordFolderBytes, p->pi_RecordFolder);
  // Only the four option bits leave the flags word; other kinds of project store 0, and
  // GetSettings ignores the field for them.
  PutLe32(r + kVipOptions, p->pi_Type == PROJECT_VIP ? p->pi_Flags & kVipOptionBits : 0u);
}

// Values a damaged file could hold are taken only within what the program
// sets itself.
void GetSettings(const BYTE* r, ProjektInfo* p) {
  if (GetLe32(r + kSettingsStored) == 0) return;
  const DWORD view = GetLe32(r + kViewSwitches);
  p->pi_VolumeScale = (view & VS_VOLUME_SCALE) ? 1 : 0;
  p->pi_GridShown = (view & VS_GRID_SHOWN) ? 1 : 0;
  p->pi_FileState = (view & VS_FILE_STATE) ? 1 : 0;
  p->pi_RangeInfo.ri_Flags = (p->pi_RangeInfo.ri_Flags & ~1) | ((view & VS_FIX_VERTICALLY) ? 1 : 0);
  p->pi_AutoCrossfade = (view & VS_AUTO_CROSSFADE) ? 1 : 0;
  // Both sides are masked, so stored bits outside the four options cannot reach pi_Flags, and the
  // project's other flags survive.
  if (p->pi_Type == PROJECT_VIP) p->pi_Flags = (p->pi_Flags & ~kVipOptionBits) | (GetLe32(r + kVipOptions) & kVipOptionBits);
  // Modes run from 0 to 4; a stored 5 or -1 becomes 0.
  auto mode = [](LONG m) { return m >= 0 && m <= 4 ? m : 0; };
  p->pi_SnapMode = mode(GetLe32s(r + kSnapMode));
  p->pi_GridSnapMode = mode(GetLe32s(r + kLastSnapMode));
  p->pi_GridFlags = GetLe32(r + kGridFlags);
  p->pi_GridDivision = std::max<LONG>(GetLe32s(r + kGridDivision), 0);
  const double interval = GetDouble(r + kGridInterval);
  p->pi_GridInterval = std::isfinite(interval) && interval > 0.0 ? interval : 0.0;
  p->pi_TimeOffset = std::max<LONG>(GetLe32s(r + kGridOffset), 0);
  GetText(r + kRecordFolder, kRecordFolderBytes, p->pi_RecordFolder, sizeof p->pi_RecordFolder);
}

LONG ClampDevice(LONG device) {
  // Without a known device count the upper limit is left off. With 2 devices, 5 becomes 1, and -7
  // becomes -2. The caller deals with -1 before it gets here.
  LONG count = g_GlobalInfo ? g_GlobalInfo->gi_WaveOutDevices : 0;
  if (count > 0 && device > count - 1) device = count - 1;
  return std::max<LONG>(device, -2);
}

bool FileReadable(const char* name) {
  if (!name || !*name) return false;
  HANDLE h = CreateFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace

// Returns 0 for a null project or when the chunk could not be written, else 1. Bytes that no line
// below sets go out as 0.
int WriteProjectInfo(ProjektInfo* project, RiffWriter& out) {
  if (!project) return 0;
  ProjectFileState* fs = GetProjectFileState(project);
  BYTE r[kProjectInfoBytes] = {};
  PutLe32(r + 0, static_cast<DWORD>(project->pi_Displays));
  PutLe32(r + 4, static_cast<DWORD>(project->pi_CurrentDisplay));
  PutLe32(r + 8, static_cast<DWORD>(project->pi_DrawMode));
  PutLe32(r + 12, static_cast<DWORD>(project->pi_SnapshotValue));
  PutLe32(r + 16, static_cast<DWORD>(project->pi_One1));
  PutLe32(r + 20, static_cast<DWORD>(project->pi_Rate));
  PutLe32(r + 24, static_cast<DWORD>(project->pi_Beats));
  PutLe32(r + 28, static_cast<DWORD>(project->pi_BeatUnit));
  PutFloat(r + 32, static_cast<float>(project->pi_Tempo));
  PutLe32(r + 36, static_cast<DWORD>(project->pi_Resolution));
  PutLe32(r + 40, static_cast<DWORD>(static_cast<LONG>(project->pi_SamplesPerBeat)));
  PutFloat(r + 44, project->pi_Float1);
  PutLe16(r + 48, static_cast<WORD>(fs->pf_Short48[0]));
  PutLe16(r + 50, static_cast<WORD>(fs->pf_Short48[1]));
  PutLe32(r + 52, static_cast<DWORD>(fs->pf_Word52));
  // Units 12 to 16 are stored as 3, so a project showing 14 comes back with 3; other units pass
  // unchanged.
  LONG unit = project->pi_TimeFormat;
  PutLe32(r + 56, static_cast<DWORD>(unit >= 12 && unit <= 16 ? 3 : unit));
  PutLe32(r + 84, static_cast<DWORD>(project->pi_Edited));
  // Only the first channel's three displays are stored, and ApplyProjectInfo gives them to each
  // channel. The blocks start at 88, 120 and 152 and use 24 of their 32 bytes. Without a channel
  // they stay 0, and the reader then leaves the top and bottom values alone.
  if (SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels)) {
    for (int d = 0; d < 3; ++d) {
      const DisplayInfo& di = first->si_Displays[d];
      BYTE* b = r + 88 + 32 * d;
      PutLe32(b + 0, static_cast<DWORD>(static_cast<LONG>(di.di_TopValue)));
      PutLe32(b + 4, static_cast<DWORD>(static_cast<LONG>(di.di_BottomValue)));
      PutLe64(b + 8, di.di_FirstSample);
      PutLe64(b + 16, di.di_LastSample);
    }
  }
  // PS_NO_UNDO is left out here and cleared again on reading, so it does not travel with a file.
  PutLe32(r + 188, project->pi_Status & ~static_cast<DWORD>(PS_NO_UNDO));
  PutFloat(r + 196, project->pi_Float2);
  PutText(r + 200, 260, project->pi_VideoFile);
  PutLe32(r + 460, fs->pf_OptionsB & ~0x4u);
  PutLe32(r + 464, static_cast<DWORD>(fs->pf_Word464));
  PutDouble(r + 472, project->pi_Factor);
  PutLe32(r + 480, project->pi_Created);
  PutLe32(r + kProjectInfoSaveTime, SaveTime());
  PutLe32(r + 488, static_cast<DWORD>(project->pi_ModeValue));
  PutLe32(r + 492, static_cast<DWORD>(GetProjectOutputCount(project)));
  PutLe32(r + 496, static_cast<DWORD>(fs->pf_Switch496));
  // The master's values count only while the project has mixer channels; otherwise bytes 500 to
  // 519 stay 0 and the device word at 1088 takes the program's play device.
  const bool master = project->pi_MixerChannelCount > 0;
  if (master) {
    const MixerChannel& m = project->pi_Master;
    PutLe32(r + 500, m.mc_Flags);
    PutFloat(r + 504, m.mc_Volume[0]);
    PutFloat(r + 508, m.mc_Volume[1]);
    PutFloat(r + 512, m.mc_Pan[0]);
    PutFloat(r + 516, m.mc_Pan[1]);
  }
  PutFloat(r + 528, -100.0f);
  PutFloat(r + 532, -100.0f);
  PutLe32(r + 536, static_cast<DWORD>(fs->pf_Word536));
  PutText(r + 540, 16, project->pi_Text1);
  PutText(r + 556, 128, project->pi_Text2);
  PutSync(r, fs->pf_Sync);
  PutText(r + 780, 260, fs->pf_NoteText ? fs->pf_NoteText : "");
  for (int i = 0; i < 8; ++i) PutLe32(r + 1048 + 4 * i, static_cast<DWORD>(fs->pf_Words1048[i]));
  PutLe32(r + 1080, static_cast<DWORD>(project->pi_One2));
  PutLe32(r + 1084, static_cast<DWORD>(kProjectInfoVersion));
  PutLe32(r + 1088, static_cast<DWORD>(master ? project->pi_Master.mc_Device : g_Settings.PlayDevice));
  PutSettings(r, project);
  return out.Chunk(kProi, r, kProjectInfoBytes) ? 1 : 0;
}

void FillProjectInfoDefaults(BYTE* r) {
  // The zeros carry meaning for ApplyProjectInfo: tempo, resolution, beats and beat unit turn into
  // 120, 384, 4 and 4, a rate of 0 keeps the project's, and a 0 in the first settings word makes
  // GetSettings return at once.
  std::memset(r, 0, kProjectInfoBytes);
  PutLe32(r + 536, 1);
  ProjectSyncRecord s = ProgramSyncSettings();
  // Of the program's sync flags only bits 0x1000 and 0x4000 are passed on; the other sync values
  // are taken whole.
  s.ps_Flags &= 0x5000;
  PutSync(r, s);
  // -1 asks ApplyProjectInfo to choose the device, so a stored chunk that ends before byte 1088
  // gets one picked at load time.
  PutLe32(r + 1088, static_cast<DWORD>(-1));
}

int ApplyProjectInfo(ProjektInfo* project, const BYTE* r, int mixerOnly) {
  // The result is 1 on every path, null arguments included, so it does not tell whether anything
  // was applied. `r` must hold the whole block of kProjectInfoBytes.
  if (!project || !r) return 1;
  ProjectFileState* fs = GetProjectFileState(project);
  const bool vip = project->pi_Type == PROJECT_VIP;
  if (!mixerOnly) {
    // 1. Displays, draw mode, rate, metre, tempo and the plain words.
    LONG displays = GetLe32s(r + 0);
    // Displays are counted from 1 to 3 while the current one is numbered from 0: with 2 displays a
    // stored 2 becomes 0. The count is settled first because the check of the current display uses
    // it.
    project->pi_Displays = displays >= 1 && displays <= 3 ? displays : 1;
    LONG current = GetLe32s(r + 4);
    project->pi_CurrentDisplay = current >= 0 && current < project->pi_Displays ? current : 0;
    project->pi_DrawMode = GetLe32s(r + 8);
    project->pi_SnapshotValue = GetLe32s(r + 12);
    project->pi_One1 = GetLe32s(r + 16);
    LONG rate = GetLe32s(r + 20);
    if (rate > 0) project->pi_Rate = rate;
    project->pi_Beats = GetLe32s(r + 24);
    project->pi_BeatUnit = GetLe32s(r + 28);
    project->pi_Resolution = GetLe32s(r + 36);
    project->pi_Float1 = GetFloat(r + 44);
    fs->pf_Short48[0] = static_cast<SHORT>(GetLe16(r + 48));
    fs->pf_Short48[1] = static_cast<SHORT>(GetLe16(r + 50));
    fs->pf_Word52 = GetLe32s(r + 52);
    project->pi_Edited = GetLe32s(r + 84);
    project->pi_Float2 = GetFloat(r + 196);
    float tempo = GetFloat(r + 32);
    // Zero, negative and huge tempos become 0.0 here, as does NaN, which fails the comparison;
    // step 5 then turns them into 120.
    project->pi_Tempo = tempo > 0.0f && tempo < 100000.0f ? tempo : 0.0;
    project->pi_SamplesPerBeat = GetLe32s(r + 40);
    project->pi_One2 = GetLe32s(r + 1080);
    // 2. Status: the read-only and overview bits stay as they are.
    const DWORD kept = PS_READ_ONLY | PS_READ_ONLY_SOURCE | PS_OVERVIEW_INCOMPLETE;
    // The kept bits come from the project, the rest from the file. Steps 4 and 8 read the merged
    // word, so it must be complete before them.
    project->pi_Status = (project->pi_Status & kept) | (GetLe32(r + 188) & ~kept);
    project->pi_Status &= ~static_cast<DWORD>(PS_NO_UNDO | PS_STANDS_FOR_WAVE);
    // 3. The mode and the version word.
    LONG mode = GetLe32s(r + 488);
    project->pi_ModeValue = mode >= 0 && mode <= 3 ? mode : 0;
    fs->pf_InfoVersion = GetLe32s(r + 1084);
    // 4. The display blocks of every channel or track.
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
      for (int d = 0; d < 3; ++d) {
        const BYTE* b = r + 88 + 32 * d;
        DisplayInfo& di = si->si_Displays[d];
        di.di_FirstSample = static_cast<LONG>(GetLe64(b + 8));
        di.di_LastSample = static_cast<LONG>(GetLe64(b + 16));
        LONG top = GetLe32s(b), bottom = GetLe32s(b + 4);
        // A range is taken only when top lies above bottom. Zero blocks fail this, and so does a
        // range such as 0.9 to -0.9, whose ends the writer cut to 0; the channel then keeps its
        // values.
        if (top > bottom) {
          di.di_TopValue = static_cast<float>(top);
          di.di_BottomValue = static_cast<float>(bottom);
        }
        di.di_DisplayIndex = d;
      }
      // Both bits are the project's own from before this call, as step 2 drops the file's. The
      // track flag is only set here, not cleared.
      if (project->pi_Status & (PS_READ_ONLY | PS_READ_ONLY_SOURCE)) si->si_TrackFlags |= TF_READ_ONLY;
    }
    // 5. Defaults for values a file leaves at 0.
    if (project->pi_Tempo == 0.0) project->pi_Tempo = 120.0;
    if (project->pi_Resolution == 0) project->pi_Resolution = 384;
    if (project->pi_Beats == 0) project->pi_Beats = 4;
    if (project->pi_BeatUnit == 0) project->pi_BeatUnit = 4;
    // 6. Option word B, its companion, the factor and the time stamps.
    fs->pf_OptionsB = GetLe32(r + 460);
    fs->pf_Word464 = GetLe32s(r + 464);
    project->pi_Factor = GetDouble(r + 472);
    project->pi_Created = GetLe32(r + 480);
    project->pi_Modified = GetLe32(r + 484);
    // 7. The video file: one that was moved into the project's folder is
    // found there.
    char video[MAX_PATH];
    GetText(r + 200, 260, video, sizeof video);
    // The stored path wins while it can be opened. Otherwise its file name is tried in pi_Folder,
    // and if that fails too the stored path is kept, so the reference is not lost.
    if (video[0] && !FileReadable(video)) {
      char name[MAX_PATH], moved[MAX_PATH];
      GetFileNamePart(video, name);
      MakePath(project->pi_Folder, name, moved);
      if (FileReadable(moved)) host::CopyBounded(video, sizeof video, moved);
    }
    host::CopyBounded(project->pi_VideoFile, sizeof project->pi_VideoFile, video);
    // 8. The switch and the outputs.
    LONG sw = GetLe32s(r + 496);
    fs->pf_Switch496 = sw == 0 || sw == 1 ? sw : 0;
    if (vip) {
      // The count is held between 1 and kMaxProjectOutputs, so a stored 0 gives 1. The play words
      // may be missing; the two flag words are set in any case.
      LONG outputs = std::clamp<LONG>(GetLe32s(r + 492), 1, kMaxProjectOutputs);
      if (ProjectPlayWords* w = GetProjectPlayWords(project)) w->pw_OutputCount = outputs;
      fs->pf_OutputFlags = outputs >= 2 ? 0x1 : 0;
      fs->pf_StatusFlags = (project->pi_Status & 0x400) ? 0x1 : 0;
    }
    // 9. The sync settings.
    fs->pf_Sync = GetSync(r);
    // 10. The texts, the eight words and the time unit.
    fs->pf_Word536 = GetLe32s(r + 536);
    GetText(r + 540, 16, project->pi_Text1, sizeof project->pi_Text1);
    GetText(r + 556, 128, project->pi_Text2, sizeof project->pi_Text2);
    // One byte more than the field, leaving room for a terminator after 260 characters.
    char note[261];
    GetText(r + 780, 260, note, sizeof note);
    SetProjectNoteText(project, note);
    for (int i = 0; i < 8; ++i) fs->pf_Words1048[i] = GetLe32s(r + 1048 + 4 * i);
    project->pi_TimeFormat = GetLe32s(r + 56);
    // 11. The view switches, snap and grid settings and the record folder.
    GetSettings(r, project);
  }
  // In every mode: the master's part.
  if (project->pi_MixerChannelCount > 0) {
    MixerChannel& m = project->pi_Master;
    m.mc_Flags = GetLe32(r + 500);
    m.mc_Volume[0] = GetFloat(r + 504);
    m.mc_Volume[1] = GetFloat(r + 508);
    m.mc_Pan[0] = GetFloat(r + 512);
    m.mc_Pan[1] = GetFloat(r + 516);
    LONG device = GetLe32s(r + 1088);
    // With -1 a virtual project that has more than one output gets kDuplicateOutput, and others
    // get the program's play device. Any other number goes through ClampDevice, as this machine
    // may have fewer devices than the one that saved the file.
    if (device == -1)
      m.mc_Device = vip && GetProjectOutputCount(project) > 1 ? kDuplicateOutput : g_Settings.PlayDevice;
    else
      m.mc_Device = ClampDevice(device);
    // The output mode is kept in the master's flags (multi output bypasses
    // the master's output stage): a project file gives it back, and the
    // mixer's Multicard lamp with it. A mixer setup or snapshot leaves the
    // project's mode alone.
    if (vip && !mixerOnly) {
      // Reads the flags word just taken from the block: bypass set gives mode 2 and display bit 1,
      // bypass clear gives mode 1 and bit 0.
      const bool multi = (m.mc_Flags & MC_OUTPUT_BYPASS) != 0;
      project->pi_PlayDeviceMode = multi ? 2 : 1;
      fs->pf_MultiOutputDisplay = multi ? 1 : 0;
    }
    // Comes after the master's flags and device are in place, and runs in mixer-only mode too,
    // which it is told of.
    if (vip) RebuildProjectEffectStates(project, mixerOnly);
  }
  return 1;
}

namespace project_file_test {
void SetSaveTime(DWORD secondsSince1970) { gSaveTime.store(secondsSince1970); }
}  // namespace project_file_test
