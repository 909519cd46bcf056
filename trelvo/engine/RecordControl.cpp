/*
 * Runs a multitrack take from start to stop. StartRecording limits the armed tracks, then opens,
 * attaches, prepares and starts their input units in that order; StopRecording stops the units,
 * flushes the record cache, finalises the takes and closes the units. These steps share the units
 * in g_AudioInUnits, while gRecordFlag tells whether a take runs and gRecordingProject which
 * project it belongs to. With a synchronised start, StartRecording only waits in the dialog, and
 * SyncStartRecording opens the units later. A start that fails goes through ReleaseStartedUnits.
 */
#include "trelvo/engine/RecordControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Vexio35/Vexio35.h"
#include "host/base/Strings.h"
#include "host/user/MessageBox.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/RecordBuffers.h"
#include "trelvo/engine/RecordCache.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// Written by SetRecordFlag only, which passes the same state on to SetRecordingRunning and
// SetCacheRecording; a direct assignment would leave those two behind.
int gRecordFlag = 0;
// Set before the units open and while a synchronised start waits, so it can be non-null with no
// take running. GetRecordingProject hides it until gRecordFlag is set.
ProjektInfo* gRecordingProject = nullptr;
DWORD gRuntime = 0;
LONG gArmed = 0;
LONG gSourceState = 0;
LONG gTakes = 0;
KeepTakeProc gKeep = nullptr;

// The bits 0x200, 0x8 and 0x4; any one of them is enough for IsRecordWithPlayback.
constexpr DWORD kPlaybackBits = 0x20c;

bool IsArmed(const SampleInfo* t) { return (t->si_TrackFlags & TF_ARMED) != 0; }

void Disarm(SampleInfo* t) { t->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED); }

bool IsTrackStereo(const SampleInfo* t) { return t->si_RecInput == REC_INPUT_STEREO; }

// Whether `t` is the first armed track of its device (the one that opens the unit).
bool OpensDevice(ProjektInfo* project, SampleInfo* t) {
  for (auto* o = FirstEntry<SampleInfo>(&project->pi_Channels); o; o = NextEntry(o)) {
    if (!IsArmed(o)) continue;
    if (o->si_TrackFlags & TF_NOT_OFFERED) continue;
    // The first armed, offered track on the device decides the answer, so exactly one track per
    // device can get true and OpenUnitsForArmedTracks opens no unit twice.
    if (o->si_RecDevice == t->si_RecDevice) return o == t;
  }
  return false;
}

// Lets AttachTrackTakes wait until every armed track of a device has filled its slot before the
// files are attached.
bool IsLastOnDevice(ProjektInfo* project, SampleInfo* t) {
  SampleInfo* last = nullptr;
  for (auto* o = FirstEntry<SampleInfo>(&project->pi_Channels); o; o = NextEntry(o))
    if (IsArmed(o) && o->si_RecDevice == t->si_RecDevice) last = o;
  return last == t;
}

AudioInUnit* UnitOfTrack(const SampleInfo* t) {
  // The device number comes from the track and is clamped to the unit table, so a negative number
  // leads to unit 0 and one that is too large to the last unit.
  return GetAudioInUnit(static_cast<int>(std::clamp<LONG>(t->si_RecDevice, 0, kRecordUnitCount - 1)));
}

// Closes the units of a start that failed and forgets their takes.
void ReleaseStartedUnits(ProjektInfo* project, bool stop) {
  // Stopping comes before closing. Callers pass false when the start failed before all units were
  // open and attached.
  if (stop) StopUnits(project);
  CloseAllUnits();
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    for (int s = 0; s < 2; ++s)
      if (u.ru_Take[s]) u.ru_Take[s]->pi_Status &= ~static_cast<DWORD>(PS_BEING_RECORDED);
    // FinaliseTakes looks only at attached units, so clearing this bit keeps the failed start out
    // of the next finalising.
    u.ru_Flags &= ~static_cast<DWORD>(RF_ATTACHED);
  }
}

// Take projects of the units that were closed meanwhile are forgotten.
void DropClosedTakeProjects() {
  for (int i = 0; i < kRecordUnitCount; ++i)
    for (ProjektInfo*& take : g_AudioInUnits[i].ru_Take)
      if (take && !IsOpenProject(take, 0x1)) take = nullptr;
}

// A setting of zero or less still gives one buffer, and a large one stops at the number of buffer
// slots.
LONG RecordBufferCount() { return std::clamp<LONG>(g_Settings.BufferNumber, 1, kRecordBufferSlots); }

// The multitrack record dialog runs while the take does; its stop ends the
// take. Monitoring opens again afterwards when it is switched on.
void RunTakeDialog(ProjektInfo* project) {
  ShowRecordMultiDialog(project, 0);
  // StopRecording may already have opened monitoring again, and the take may still be running when
  // the dialog returns; both cases are excluded here.
  if (IsMonitoringSwitchedOn() && !gRecordFlag && !IsMonitoringOpen()) OpenInputMonitoring(project, project->pi_Rate);
}

}  // namespace

int IsRecordFlagSet() { return gRecordFlag; }
void SetRecordFlag(int on) {
  gRecordFlag = on;
  SetRecordingRunning(on != 0);
  SetCacheRecording(on != 0);
}
DWORD GetRecordRuntimeFlags() { return gRuntime; }
void SetRecordRuntimeFlags(DWORD flags) { gRuntime = flags; }
// A running take wins: the monitoring bit may stay set, but the answer is 0 as long as the record
// flag is on.
int IsInputMonitoring() { return (gRuntime & RR_MONITORING) != 0 && !gRecordFlag; }
bool IsRecordWithPlayback() { return (g_Settings.Flags & kPlaybackBits) != 0; }
LONG ArmedTrackCountOfTake() { return gArmed; }
LONG GetRecordSourceState() { return gSourceState; }
void SetRecordSourceState(LONG state) { gSourceState = state; }
LONG GetTakesSinceStart() { return gTakes; }
void SetKeepTakeQuestion(KeepTakeProc proc) { gKeep = proc; }
// An installed question replaces the dialog and also receives the error count, which the dialog
// does not get.
int AskKeepTake(ProjektInfo* project, LONG errors) { return gKeep ? gKeep(project, errors) : KeepTakeDialog(project); }

ProjektInfo* GetRecordingProject() { return gRecordFlag ? gRecordingProject : nullptr; }

// Writes the count even when it is zero; a null project or one that is not a VIP counts as having
// no armed tracks.
int CountArmedTracks(ProjektInfo* project, LONG* count) {
  LONG n = 0;
  if (project && project->pi_Type == PROJECT_VIP)
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      if (IsArmed(t)) ++n;
  if (count) *count = n;
  return n > 0 ? 1 : 0;
}

// A wave project uses unit 0 whatever its ru_Leading says. For a VIP the mark set by
// OpenUnitsForArmedTracks is searched through the armed tracks, so the result is null before units
// were opened or once the tracks are disarmed.
AudioInUnit* GetLeadingUnit(ProjektInfo* project) {
  if (!project) return nullptr;
  if (project->pi_Type == PROJECT_WAVE) return GetAudioInUnit(0);
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    if (IsArmed(t)) {
      AudioInUnit* u = UnitOfTrack(t);
      if (u->ru_Leading) return u;
    }
  return nullptr;
}

// With bit 0x200 or 0x4 set, the project's pi_Mode is compared with the threshold: at a threshold
// of 8, a value of 8 still gets StudioBuffer and 9 gets RecordBuffer. Bit 0x8 alone selects
// StudioBuffer only when no project is given.
LONG RecordBufferFrames(ProjektInfo* project) {
  const DWORD flags = g_Settings.Flags;
  if ((flags & 0x204) && project)
    return project->pi_Mode > g_Settings.VIPTracksForBufferUse ? g_Settings.RecordBuffer : g_Settings.StudioBuffer;
  if (!project && (flags & 0x20c)) return g_Settings.StudioBuffer;
  return g_Settings.RecordBuffer;
}

void ResolveInputConflicts(ProjektInfo* project) {
  if (!project) return;
  LONG left[kRecordUnitCount] = {};
  LONG right[kRecordUnitCount] = {};
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (!IsArmed(t)) continue;
    const LONG d = std::clamp<LONG>(t->si_RecDevice, 0, kRecordUnitCount - 1);
    const LONG addL = (t->si_RecInput == REC_INPUT_RIGHT) ? 0 : 1;
    const LONG addR = (t->si_RecInput == REC_INPUT_LEFT) ? 0 : 1;
    left[d] += addL;
    right[d] += addR;
    // Each side of a device can feed one track, and the earlier track keeps it. For tracks set to
    // left, right and left on one device, the third raises left to 2, is disarmed, and the count
    // goes back to 1.
    if (left[d] > 1 || right[d] > 1) {
      Disarm(t);
      left[d] = std::min<LONG>(left[d], 1);
      right[d] = std::min<LONG>(right[d], 1);
    }
  }
}

int OpenUnitsForArmedTracks(ProjektInfo* project, HWND window, LONG rate, LONG frames, LONG buffers, int showErrors,
                            LONG purpose) {
  if (!project) return 0;
  ResolveInputConflicts(project);
  // Old marks are cleared on all units first, so that only the first unit opened below leads.
  for (int i = 0; i < kRecordUnitCount; ++i) g_AudioInUnits[i].ru_Leading = 0;
  bool leading = true;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (!IsArmed(t) || !OpensDevice(project, t)) continue;
    AudioInUnit* unit = UnitOfTrack(t);
    // A device that feeds a left and a right track records split stereo.
    bool split = false;
    for (auto* o = FirstEntry<SampleInfo>(&project->pi_Channels); o; o = NextEntry(o))
      if (IsArmed(o) && o->si_RecDevice == t->si_RecDevice &&
          (o->si_RecInput == REC_INPUT_LEFT || o->si_RecInput == REC_INPUT_RIGHT))
        split = true;
    // RAM or disk and stereo or mono are taken from the opening track and hold for the whole
    // device; later tracks on it do not change the mode.
    const bool ram = (t->si_TrackFlags & TF_RECORD_TO_RAM) != 0;
    const bool stereo = IsTrackStereo(t);
    const DWORD mode = stereo ? (ram ? 0xA1 : 0xA2) : (ram ? 0x261 : 0x262);
    // A single left or right track is enough for two files, because AttachTrackTakes puts a right
    // track into slot 1 even when slot 0 stays empty.
    const LONG files = split ? 2 : 1;
    unit->ru_Leading = leading ? 1 : 0;
    leading = false;
    unit->ru_Vip = project;
    // Units opened before a failure stay open here; the caller closes them through
    // ReleaseStartedUnits.
    if (!OpenAIU(unit, rate, 16, mode, files, t->si_RecDevice, window, frames, buffers, showErrors, purpose)) return 0;
  }
  return 1;
}

int AttachTrackTakes(ProjektInfo* project) {
  if (!project) return 0;
  ClearRecordingMarks();
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (!u.ru_Handle) continue;
    u.ru_Used[0] = u.ru_Used[1] = 0;
  }
  LONG index = 0;
  // The index advances for unarmed tracks too, since take names and ru_TrackIndex go by the
  // position in the project and not by the count of armed tracks.
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    if (!IsArmed(t)) continue;
    AudioInUnit* unit = UnitOfTrack(t);
    if (!unit->ru_Handle) continue;
    const int slot = t->si_RecInput == REC_INPUT_RIGHT ? 1 : 0;
    unit->ru_Used[slot] = 1;
    unit->ru_TrackIndex[slot] = index;
    const bool stereo = (unit->ru_Mode & RM_STEREO) != 0;
    // The open take project of the track's take name, when there is one.
    unit->ru_Take[slot] = FindTakeProject(project, index, unit->ru_Mode, stereo);
    MakeTrackTakeName(project, unit->ru_TakeName[slot], index, unit->ru_Mode, stereo, 0);
    // Both slots of the unit must be filled before its files are attached, hence only at the
    // device's last armed track.
    if (IsLastOnDevice(project, t) && !AttachTakeFiles(unit, project)) return 0;
  }
  return 1;
}

// Only open units in state 256 are prepared; others are passed over without counting as a failure.
// The first unit that cannot be prepared ends the loop, and the caller has to release the rest.
int PrepareUnits(ProjektInfo* project, DWORD kind) {
  (void)project;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (u.ru_Handle && u.ru_State == 256 && !PrepareAIU(&u, kind)) return 0;
  }
  return 1;
}

// Returns nonzero when at least one unit started. StartRecording passes !playback as syncMaster,
// so StartAIU gets 0 without playback and 1 with it.
int StartUnits(ProjektInfo* project, int syncMaster) {
  (void)project;
  int started = 0;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (u.ru_Handle && u.ru_State == 512) started |= StartAIU(&u, syncMaster ? 0 : IsRecordWithPlayback());
  }
  return started;
}

void StopUnits(ProjektInfo* project) {
  if (project && project->pi_Type == PROJECT_VIP)
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      if (IsArmed(t) && OpensDevice(project, t)) {
        AudioInUnit* u = UnitOfTrack(t);
        u->ru_Vip = project;
        if (u->ru_Handle && u->ru_State != 1024 && u->ru_State != 1280) StopAIU(u);
      }
  // The second pass catches open units that no armed track leads to any more, for instance after a
  // track was disarmed. The state test keeps units stopped above from being stopped again.
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (u.ru_Handle && u.ru_State != 1024 && u.ru_State != 1280 && u.ru_State != 0) StopAIU(&u);
  }
}

// A unit without a device handle is closed too when it still has buffer bytes.
void CloseAllUnits() {
  for (int i = 0; i < kRecordUnitCount; ++i)
    if (g_AudioInUnits[i].ru_Handle || g_AudioInUnits[i].ru_BufBytes) CloseAIU(&g_AudioInUnits[i]);
}

int CheckTakeOverwrite(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return 1;
  std::vector<std::string> existing;
  LONG index = 0;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    if (!IsArmed(t) || (t->si_TrackFlags & TF_RECORD_TO_RAM)) continue;
    const bool stereo = IsTrackStereo(t);
    // Gives 0xA2 for stereo and 0x262 for mono, the same values OpenUnitsForArmedTracks uses for
    // disk takes, so the name tested here is built from the same mode.
    const DWORD mode = 0x22 | (stereo ? 0x80 : 0x240);
    char name[MAX_PATH];
    MakeTrackTakeName(project, name, index, mode, stereo, 0);
    char folder[MAX_PATH];
    GetRecordFolder(project, folder);
    char path[MAX_PATH];
    MakePath(folder, name, path);
    SetExtension(path, ".WAV", 1);
    // A take that is open as a project is not asked about, and its file is not deleted below.
    if (FindTakeProject(project, index, mode, stereo)) continue;
    // Through the system's file layer: the record folder is a system path.
    if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) existing.push_back(path);
  }
  // With one of these bits set the question is skipped and the files stay on disk; 1 only means
  // that the start may go on.
  if (existing.empty() || (g_Settings.Flags2 & 0x100000) || (gRuntime & 0xC)) return 1;
  std::string list;
  for (size_t i = 0; i < existing.size() && i < 3; ++i) list += existing[i] + "\n";
  if (existing.size() > 3) list += "...\n";
  // Listing at most three paths keeps the text within the buffer: three paths of up to 260
  // characters plus the fixed words stay below 1200.
  char text[1200];
  std::snprintf(text, sizeof text, "Following files already exist:\n%sWould you like to overwrite them?", list.c_str());
  if (MessageBoxText(text, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 0;
  for (const std::string& f : existing) {
    DeleteFile(f.c_str());
    std::string hdp = f;
    // Relies on the four characters of ".WAV" that SetExtension put at the end, so "Take.WAV" also
    // removes "Take.HDP".
    hdp.replace(hdp.size() - 4, 4, ".HDP");
    DeleteFile(hdp.c_str());
  }
  return 1;
}

int StartRecording(ProjektInfo* project, LONG rate, int noDialog, int noDialogObject) {
  HWND frame = GetMainFrameWindow();
  if (!frame || !project || project->pi_Type != PROJECT_VIP || gRecordFlag) return 0;
  LONG armed = 0;
  if (!CountArmedTracks(project, &armed)) {
    // Without an armed track, the one at the start of the range is armed. The inner max keeps the
    // upper bound at 0 for a project with no tracks, as clamp needs bounds in order.
    LONG n = std::clamp<LONG>(project->pi_RangeInfo.ri_StartChannel, 0, std::max<LONG>(0, project->pi_Mode - 1));
    if (SampleInfo* t = GetVipTrack(project, n)) t->si_TrackFlags |= TF_ARMED;
  }
  // At most eight record channels.
  LONG channels = 0;
  bool limited = false;
  for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    if (!IsArmed(t)) continue;
    const LONG need = IsTrackStereo(t) ? 2 : 1;
    // Tracks are taken in project order, and a later one may still fit. With a limit of 8 and 7
    // channels used, a stereo track would need 9 and is disarmed, while a mono track after it
    // fills the eighth.
    if (channels + need > kMaxRecordChannels) {
      Disarm(t);
      limited = true;
    } else {
      channels += need;
    }
  }
  if (limited) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "The number of multi IO channels for record and playback is limited to %d mono channels or %d "
                  "stereo channels.",
                  8, 4);
    MessageBoxText(text, MB_OK);
  }
  // Counted again because tracks may have been armed or disarmed above.
  CountArmedTracks(project, &gArmed);
  if (!CheckTakeOverwrite(project)) return 0;
  const LONG frames = RecordBufferFrames(project);
  if (gArmed == 0) return 0;
  if (gRuntime & 0x8) {
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      if (IsArmed(t) && !IsTrackStereo(t)) {
        MessageBoxText("The realtime input works with stereo mode for the record tracks only! ", MB_OK);
        return 0;
      }
  }
  if (IsPlaying()) StopAtPlayPosition(project);
  // The punch position of the units starts at the cursor, the cycle is the
  // range and play mode the take begins with.
  ResetPunchStates(project, project->pi_RangeInfo.ri_Left);
  gRecordingProject = project;
  // Monitoring gives its devices to the take.
  if (IsMonitoringSwitchedOn()) CloseInputMonitoring(project);
  // A synchronised start waits in the multitrack dialog; the external
  // master's start prepares the units (SyncStartRecording).
  if (IsSyncArmed() && !(g_Settings.Flags & 0xC)) {
    // FinaliseTakes takes a leading unit with zero ru_Frames as nothing recorded, so counts from
    // an earlier take must not survive the wait.
    for (int i = 0; i < kRecordUnitCount; ++i) g_AudioInUnits[i].ru_Frames = 0;
    g_SyncWait = 1;
    SetStatusPaneText("Waiting for Sync...", 0, 0);
    ResetAllAudioOutUnits(nullptr);
    CloseAllAudioOutUnits();
    StopUnits(project);
    CloseAllUnits();
    DropClosedTakeProjects();
    // gRecordingProject has to stay set while this dialog runs, since SyncStartRecording reads its
    // project from there.
    ShowRecordMultiDialog(project, 1);
    g_SyncWait = 0;
    if (gRecordFlag) StopRecording(project);
    gRecordingProject = nullptr;
    return 1;
  }
  gRuntime |= RR_STARTING;
  gSourceState = 2;
  gTakes = 0;
  StopUnits(project);
  CloseAllUnits();
  const LONG buffers = RecordBufferCount();
  // Undoes a start: units are released, the starting bit and the project are cleared, and
  // monitoring, closed above for the take, gets its devices back.
  auto fail = [&](bool stop) {
    ReleaseStartedUnits(project, stop);
    gRuntime &= ~static_cast<DWORD>(RR_STARTING);
    gRecordingProject = nullptr;
    if (IsMonitoringSwitchedOn()) OpenInputMonitoring(project, project->pi_Rate);
    return 0;
  };
  if (!OpenUnitsForArmedTracks(project, frame, rate, frames, buffers, 1) || !AttachTrackTakes(project))
    return fail(false);
  if (!PrepareUnits(project, RB_RECORD)) return fail(true);
  const bool playback = IsRecordWithPlayback();
  // Playback is loaded while the units are prepared but not yet running, so a failure here can
  // still be undone before anything was recorded.
  if (playback && !PreLoadPlay(project)) {
    ResetAllAudioOutUnits(project);
    CloseAllAudioOutUnits();
    return fail(true);
  }
  ResetRecordCacheStatistics();
  // Set before the units start, so that GetRecordingProject already returns the project when the
  // first buffer arrives.
  SetRecordFlag(1);
  // While a synchronised start waits, the driver library starts the
  // prepared units (and playback) at the master's start point.
  if (IsSyncArmed() && (GetSyncFlags() & (SYNCF_TIMECODE_WAIT | SYNCF_CLOCK_WAIT))) {
    gRuntime &= ~static_cast<DWORD>(RR_STARTING);
    return 1;
  }
  StartUnits(project, !playback);
  if (playback) StartPlayback(project);
  gRuntime &= ~static_cast<DWORD>(RR_STARTING);
  if (!noDialog && !noDialogObject) RunTakeDialog(project);
  return 1;
}

int SyncStartRecording() {
  ProjektInfo* project = gRecordingProject;
  HWND frame = GetMainFrameWindow();
  if (!project || !frame || gRecordFlag) return 0;
  gSourceState = 2;
  gTakes = 0;
  StopUnits(project);
  CloseAllUnits();
  DropClosedTakeProjects();
  const LONG frames = RecordBufferFrames(project);
  // The chase must not start units while some are still being prepared.
  __atomic_fetch_or(&g_DeviceStateWord, static_cast<DWORD>(VEX_STATE_CHASE_HOLD), __ATOMIC_SEQ_CST);
  // No return may come between setting and clearing the hold bit, or the chase would stay held;
  // success and failure are therefore sorted out afterwards. The atomic operations leave the other
  // bits of the shared word alone.
  const bool opened = OpenUnitsForArmedTracks(project, frame, project->pi_Rate, frames, RecordBufferCount(), 1) &&
                      AttachTrackTakes(project);
  const bool prepared = opened && PrepareUnits(project, RB_RECORD);
  __atomic_fetch_and(&g_DeviceStateWord, ~static_cast<DWORD>(VEX_STATE_CHASE_HOLD), __ATOMIC_SEQ_CST);
  if (!prepared) {
    ReleaseStartedUnits(project, opened);
    return 0;
  }
  ResetRecordCacheStatistics();
  if (!IsRecordWithPlayback()) PrepareSyncOutput(project, project->pi_RangeInfo.ri_Left, 1);
  return 1;
}

void SetRecordingProject(ProjektInfo* project) { gRecordingProject = project; }

// Returns whether the takes were kept, and the user is asked at most once for all units together.
// StopRecording passes 0 for undo because it saves the snapshot itself.
int FinaliseTakes(ProjektInfo* project, int undo) {
  if (gRuntime & 0x8) return 0;
  AudioInUnit* leading = GetLeadingUnit(project);
  bool recorded = false;
  LONG errors = 0;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (!(u.ru_Flags & RF_ATTACHED)) continue;
    errors += u.ru_Errors;
    // Compares with the count at the start, since a take may continue existing material: a slot
    // that began at 48000 frames and still stands at 48000 recorded nothing.
    for (int s = 0; s < 2; ++s)
      if (u.ru_Used[s] && u.ru_Written[s] > u.ru_StartCount[s]) recorded = true;
  }
  if (leading && leading->ru_Frames == 0) recorded = false;
  // In punch mode only what the punches recorded counts.
  if (IsPunchMode()) recorded = AnyPunchRecorded();
  int keep = 0;
  if (recorded) keep = GetAskBeforeKeeping() ? AskKeepTake(project, errors) : 1;
  int made = 0;
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    if (!(u.ru_Flags & RF_ATTACHED)) continue;
    PlayListEntry* first = nullptr;
    PlayListEntry* second = nullptr;
    // Called for attached units even when nothing is kept, so that each take is finished either
    // way.
    if (FinaliseTakes(&u, keep, 0, 0, &first, &second)) made = 1;
  }
  if (keep && undo && project && project->pi_Type == PROJECT_VIP) SaveUndoSnapshot(project, 563, 0, 0);
  if (made) NextTakeName(project, 1);
  return keep;
}

int StopRecording(ProjektInfo* project) {
  if (!gRecordFlag || (project && project != gRecordingProject)) return 0;
  // A null project means the running take, whichever project it belongs to.
  project = gRecordingProject;
  // Cleared first, so a second call during the steps below returns at once.
  SetRecordFlag(0);
  g_SyncWait = 0;
  if (IsRecordWithPlayback())
    StopAllUnits(project);
  else if (IsPlaying())
    StopPlayback(1);
  StopUnits(project);
  // The units must be stopped before the flush so that no new buffers follow it, and the flush
  // must come before finalising, which would otherwise meet takes whose last buffers still wait in
  // memory.
  FlushRecordCache();
  // The take objects grow to the final length once more.
  if (ObjectsGrowDuringRecording()) GrowObjectsDuringRecording(project);
  const int kept = FinaliseTakes(project, 0);
  // Closed only now, because finalising still reads the flags, counts and take slots of the units.
  CloseAllUnits();
  gRecordingProject = nullptr;
  if (kept) {
    ++gTakes;
    SaveUndoSnapshot(project, 563, 0, 0);
  }
  if (g_Settings.Flags & 0x800000) SetPlaySpeed(1.0);
  if (IsMonitoringSwitchedOn()) OpenInputMonitoring(project, project->pi_Rate);
  // A take ended elsewhere leaves no multitrack dialog open for it.
  CloseRecordDialog();
  return 1;
}
