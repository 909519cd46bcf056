/*
 * Runs the playback and recording commands of a project window, works out their menu states and
 * registers their keys. A command id enters TransportCommand, which passes it to a helper here or
 * straight to the engine, and UpdateTransportCommand reads the resulting state back for check
 * marks and enabling. The two share the option bits in g_Settings, the engine's play and record
 * state, and gRecordState, which tracks the steps of a punch-in take. The punch-in and live input
 * mode commands each clear the other's option bit when they switch their own on.
 */
#include "trelvo/app/TransportCommands.h"

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Resources.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectTransport.h"
#include "trelvo/app/ShellResources.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/SyncDialog.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/skin/MixerWindow.h"

namespace {

// Progress of a punch-in take, 0 when there is none. The code here writes 0, 1 and 3; the value 2
// can arrive through SetPunchRecordState.
LONG gRecordState = 0;

bool IsVip(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }
// A virtual project that stands for a wave is still a VIP for the commands, but it never counts as
// armed in IsVipRecordArmed.
bool IsWaveEditVip(const ProjektInfo* p) { return IsVip(p) && (p->pi_Status & PS_STANDS_FOR_WAVE); }
bool InCrossfadeMode(const ProjektInfo* p) { return p && p->pi_AutoCrossfade != 0; }
bool RecordingRuns() { return IsRecordFlagSet() != 0; }
bool PunchInOn() { return (g_Settings.Flags & FLAGS_PUNCH_IN) != 0; }
bool LiveInputOn() { return (g_Settings.Flags & FLAGS_LIVE_INPUT) != 0; }
bool SyncRecordRequested() { return IsSyncArmed(); }

// The live input mode; the engine routes the armed inputs through the mix with it.
void SetLiveInputOption(bool on) {
  // The option bit and the engine's routing must change together, or the menu's check mark would
  // no longer tell what is heard. Use this function when the routing has to follow.
  if (on)
    g_Settings.Flags |= FLAGS_LIVE_INPUT;
  else
    g_Settings.Flags &= ~static_cast<DWORD>(FLAGS_LIVE_INPUT);
  RouteInputsThroughMix(on);
}

void SetMonitoringBit(bool on) {
  // The runtime flags are read, changed in one bit and written back whole, so the engine's other
  // flags are kept.
  DWORD flags = GetRecordRuntimeFlags();
  flags = on ? (flags | RR_MONITORING) : (flags & ~static_cast<DWORD>(RR_MONITORING));
  SetRecordRuntimeFlags(flags);
}

void CutPreview(ProjektInfo* project, DWORD mode) {
  // The same key starts and stops: during playback any cut preview command stops it, and no new
  // preview begins.
  if (IsPlaying() || !project) {
    StopPlayback(1);
    return;
  }
  // The mode is passed alone, without the flags read back first, unlike in ChangePlayDirection.
  // The speed is set to 1.0 so that a reversed or altered speed does not carry over into the
  // preview.
  SetProjectPlayFlags(project, mode);
  g_PreviewPlaying = 0;
  SetPlaySpeed(1.0);
  // Playback starts only if the preload succeeded.
  if (PreLoadPlay(project)) StartPlayback(project);
}

void ChangePlayDirection(ProjektInfo* project) {
  if (!project) return;
  const DWORD flags = GetProjectPlayFlags(project) ^ PF_BACKWARD;
  SetProjectPlayFlags(project, flags);
  // The sign comes from the new flag and not from the old speed, so the two agree even if they had
  // drifted apart. At 1.5 the first call gives -1.5 and the next 1.5 again.
  const double speed = GetPlaySpeed() < 0 ? -GetPlaySpeed() : GetPlaySpeed();
  SetPlaySpeed((flags & PF_BACKWARD) ? -speed : speed);
  if (!IsPlaying()) return;
  RangeInfo& r = project->pi_RangeInfo;
  // An empty range is only a cursor, so it is moved to the current play position. A real selection
  // is left as it is.
  if (r.ri_Left == r.ri_Right) {
    r.ri_Left = r.ri_Right = GetPlayPosition(project);
    UpdateProjectViews(project, 0);
  }
  NotifyPlayState(project, 5);
}

void Record(ProjektInfo* project) {
  if (!IsVip(project)) return;
  // Punch-in is tested before a running recording. In that mode a further press therefore sets a
  // marker through PunchInRecord and does not stop the take.
  if (PunchInOn()) {
    PunchInRecord(project, 0);
    return;
  }
  if (RecordingRuns()) {
    // The running take may belong to another project than the window's, so the recording project
    // is stopped if the engine names one.
    StopRecording(GetRecordingProject() ? GetRecordingProject() : project);
    if (IsRecordWindowOpen()) CloseRecordWindow();
    return;
  }
  g_Settings.Flags &= ~static_cast<DWORD>(FLAGS_PUNCH_IN);
  SetLiveInputOption(false);
  // Two idle passes bring the command states up to date first.
  if (CWinApp* app = AfxGetApp()) {
    app->OnIdle(0);
    app->OnIdle(1);
  }
  StartRecording(project, project->pi_Rate, 0, 0);
}

void MultiIoMonitor(ProjektInfo* project) {
  if (!IsVip(project)) return;
  g_Settings.Flags3 ^= FLAGS3_MULTI_IO_MONITOR;
  const bool on = (g_Settings.Flags3 & FLAGS3_MULTI_IO_MONITOR) != 0;
  // The runtime bit is set before monitoring is opened, in the same order as in SetLiveInputMode.
  SetMonitoringBit(on);
  if (on)
    OpenInputMonitoring(project, project->pi_Rate);
  else
    CloseInputMonitoring(project);
}

void StopAfterEveryObject(ProjektInfo* project) {
  g_Settings.Flags ^= FLAGS_STOP_AFTER_OBJECT;
  // Switching the option on adds PF_ONCE to the project's present play flags, so it also applies
  // to a project that is already open. Without a project just the setting changes.
  if ((g_Settings.Flags & FLAGS_STOP_AFTER_OBJECT) && project)
    SetProjectPlayFlags(project, GetProjectPlayFlags(project) | PF_ONCE);
}

void SetScrubbingMode(LONG mode) {
  // The mode is kept twice: the menu's radio mark reads the setting, and g_ScrubMode must hold the
  // same value.
  g_Settings.ScrubbingMode = mode;
  g_ScrubMode = mode;
}

}  // namespace

LONG GetPunchRecordState() { return gRecordState; }
void SetPunchRecordState(LONG state) { gRecordState = state; }

PunchMarkers GetPunchMarkers(const ProjektInfo* project) {
  PunchMarkers m;
  // The marker search takes a non-const project. The cast is for that call; this function itself
  // only reads the marker positions.
  auto* p = const_cast<ProjektInfo*>(project);
  if (PlayListEntry* in = FindMarkerWithFlag(p, MARKER_PUNCH_IN)) m.start = in->ple_StartZeit;
  if (PlayListEntry* out = FindMarkerWithFlag(p, MARKER_PUNCH_OUT)) m.end = out->ple_StartZeit;
  return m;
}

// The mode switched here is punch-in, held in FLAGS_PUNCH_IN; the live input option is a separate
// bit. Switching on is refused in crossfade mode, while switching off is possible there.
void SetLiveInputMode(ProjektInfo* project, bool on) {
  if (!on) {
    // This test reads FLAGS_PUNCH_IN, so the flag may be cleared only at the end of the branch.
    // Clearing it first could leave a running take unstopped.
    if (IsPlaying() && IsVip(project) && (PunchInOn() || LiveInputOn())) {
      g_SyncStart = 0;
      gRecordState = 0;
      if (RecordingRuns()) StopRecording(GetRecordingProject() ? GetRecordingProject() : project);
    }
    // Multi IO monitoring uses the same runtime bit and inputs, so while that option is on they
    // stay open after punch-in ends.
    if (!(g_Settings.Flags3 & FLAGS3_MULTI_IO_MONITOR)) {
      SetMonitoringBit(false);
      CloseInputMonitoring(project);
    }
    g_Settings.Flags &= ~static_cast<DWORD>(FLAGS_PUNCH_IN);
    return;
  }
  if (InCrossfadeMode(project)) return;
  SetMonitoringBit(true);
  if (project) OpenInputMonitoring(project, project->pi_Rate);
  g_Settings.Flags |= FLAGS_PUNCH_IN;
  SetLiveInputOption(false);
}

void PunchInRecord(ProjektInfo* project, LONG rate) {
  if (!project) return;
  ClearProjectPlayFlags(project);
  g_Settings.Flags |= FLAGS_PUNCH_IN;
  if (!IsVip(project)) return;
  if (RecordingRuns()) {
    // During a take each press moves one step. State 1 drops the old markers, sets the start
    // marker and goes to 3; state 3 sets the end marker and returns to 1. Without synchronisation
    // the presses therefore mean start, punch in, punch out, and a fourth opens a new pair of
    // markers. In other states the press does nothing.
    if (gRecordState == 1) {
      RemovePunchMarkers(project);
      SetPunchMarker(project, 0);
      gRecordState = 3;
    } else if (gRecordState == 3) {
      SetPunchMarker(project, 1);
      gRecordState = 1;
    }
    return;
  }
  // The snapshot is taken once, before the take starts. Later presses return above and add no
  // further undo step.
  SaveUndoSnapshot(project, 578, 0, 0);
  const bool sync = SyncRecordRequested();
  // The take runs from the press on (the devices start at once), so the
  // armed state gives way to the running one unless synchronisation waits.
  // The state is set first: the take's dialog runs inside the start.
  gRecordState = sync ? 3 : 1;
  // A rate of 0 stands for the project's own rate. If the start fails, the state set in advance is
  // taken back, or the next update could treat a take that never ran as armed.
  if (!StartRecording(project, rate ? rate : project->pi_Rate, 0, 0)) gRecordState = 0;
}

bool IsVipRecordArmed(const ProjektInfo* project) {
  // State 1 gives false although the recording runs, so the punch-in button is lit between the
  // start and end markers and dark outside them. The state alone isn't enough: a recording must
  // run or synchronisation must be armed.
  return IsVip(project) && !IsWaveEditVip(project) && PunchInOn() && (RecordingRuns() || SyncRecordRequested()) &&
         (gRecordState == 2 || gRecordState == 3);
}

// This list repeats the cases of TransportCommand, so a command added there must be added here as
// well. The scrubbing modes are matched as a range.
bool IsTransportCommand(UINT id) {
  switch (id) {
    case ID_PLAY_WITH_PRELOAD:
    case ID_PLAY_WITHOUT_PRELOAD:
    case ID_RESTART_PLAY:
    case ID_CHANGE_PLAY_DIRECTION:
    case ID_PLAY_OVER_CUT:
    case ID_PLAY_TO_CUT_START:
    case ID_PLAY_FROM_CUT_START:
    case ID_PLAY_FROM_CUT_END:
    case ID_PLAY_TO_CUT_END:
    case ID_RECORD_TAKE:
    case ID_RECORD_OPTIONS:
    case ID_PUNCH_IN_MODE:
    case ID_PUNCH_IN_RECORD:
    case ID_SET_START_MARKER:
    case ID_SET_END_MARKER:
    case ID_REMOVE_PUNCH_MARKERS:
    case ID_LIVE_INPUT_MODE:
    case ID_MULTI_IO_MONITOR:
    case ID_STOP_AFTER_OBJECT:
    case ID_CLOSE_AUDIO_DEVICES:
    case ID_PLAY_DEVICE_SINGLE:
    case ID_PLAY_DEVICE_MULTI:
    case ID_PLAY_DEVICE_TOGGLE:
    case ID_ACTIVATE_PROJECT: return true;
    case ID_SYNCHRONIZATION: return true;
    default: return id >= ID_SCRUB_MODE_FIRST && id <= ID_SCRUB_MODE_LAST;
  }
}

// True means that the id belongs here, not that something happened: a missing or unsuitable
// project still gives true. False lets the caller look the command up elsewhere.
bool TransportCommand(ProjektInfo* project, UINT id) {
  switch (id) {
    case ID_PLAY_WITH_PRELOAD:
      if (project) MySpace(project, 1);
      return true;
    case ID_PLAY_WITHOUT_PRELOAD:
      if (project) MySpace(project, 0);
      return true;
    case ID_RESTART_PLAY:
      if (project) RestartPlayback(project, 0);
      return true;
    case ID_CHANGE_PLAY_DIRECTION: ChangePlayDirection(project); return true;
    case ID_PLAY_OVER_CUT: CutPreview(project, PF_OVER_CUT); return true;
    case ID_PLAY_TO_CUT_START: CutPreview(project, PF_TO_CUT_START); return true;
    case ID_PLAY_FROM_CUT_START: CutPreview(project, PF_FROM_CUT_START); return true;
    case ID_PLAY_TO_CUT_END: CutPreview(project, PF_TO_CUT_END); return true;
    case ID_PLAY_FROM_CUT_END: CutPreview(project, PF_FROM_CUT_END); return true;
    case ID_RECORD_TAKE: Record(project); return true;
    case ID_RECORD_OPTIONS:
      // The record window is not opened on top of a modal state, but the command still counts as
      // handled.
      if (!IsInModalState()) OpenRecordWindow(project);
      return true;
    case ID_PUNCH_IN_MODE:
      if (IsVip(project)) SetLiveInputMode(project, !PunchInOn());
      return true;
    case ID_PUNCH_IN_RECORD: PunchInRecord(project, 0); return true;
    case ID_SET_START_MARKER: SetPunchMarker(project, 0); return true;
    case ID_SET_END_MARKER: SetPunchMarker(project, 1); return true;
    case ID_REMOVE_PUNCH_MARKERS: RemovePunchMarkers(project); return true;
    case ID_LIVE_INPUT_MODE:
      if (!IsVip(project)) return true;
      if (LiveInputOn()) {
        SetLiveInputOption(false);
      } else {
        // Punch-in gives way before live input is switched on, the counterpart of
        // SetLiveInputMode, which switches live input off.
        g_Settings.Flags &= ~static_cast<DWORD>(FLAGS_PUNCH_IN);
        SetLiveInputOption(true);
      }
      return true;
    case ID_MULTI_IO_MONITOR: MultiIoMonitor(project); return true;
    case ID_STOP_AFTER_OBJECT: StopAfterEveryObject(project); return true;
    case ID_SYNCHRONIZATION: RunSyncDialog(project); return true;
    case ID_CLOSE_AUDIO_DEVICES:
      // The units are in use during playback, so the request is dropped. The menu greys the item
      // just while EnablingRulesOn holds, so the test is needed here too.
      if (IsPlaying()) return true;
      CloseAllAudioOutUnits();
      CloseAllUnits();
      return true;
    // The output mode with the master's flags of it; the mixer follows.
    case ID_PLAY_DEVICE_SINGLE:
      if (IsVip(project)) ChangeMixerOutputMode(project, 0);
      return true;
    case ID_PLAY_DEVICE_MULTI:
      if (IsVip(project)) ChangeMixerOutputMode(project, 1);
      return true;
    case ID_PLAY_DEVICE_TOGGLE:
      // The comparison itself is the new mode: a project in single mode yields 1, the value the
      // multi command passes, and any other mode yields 0.
      if (IsVip(project) && !IsPlaying()) ChangeMixerOutputMode(project, project->pi_PlayDeviceMode == PLAY_DEVICE_SINGLE);
      return true;
    case ID_ACTIVATE_PROJECT: ActivateProject(project, 0x1 | 0x2); return true;
    default:
      if (id >= ID_SCRUB_MODE_FIRST && id <= ID_SCRUB_MODE_LAST) {
        // The mode is the distance from the first id, so the ids must stay consecutive: 33202
        // gives mode 2.
        SetScrubbingMode(static_cast<LONG>(id - ID_SCRUB_MODE_FIRST));
        return true;
      }
      return false;
  }
}

bool UpdateTransportCommand(ProjektInfo* project, CCmdUI* ui) {
  if (!ui) return false;
  const UINT id = ui->m_nID;
  const bool vip = IsVip(project);
  const bool crossfade = InCrossfadeMode(project);
  switch (id) {
    case ID_CHANGE_PLAY_DIRECTION:
      ui->SetCheck(project && (GetProjectPlayFlags(project) & PF_BACKWARD) ? 1 : 0);
      return true;
    case ID_RECORD_TAKE:
      EnableForVip(project, ui, 0);
      if (RecordingRuns()) {
        // In punch-in mode a running take alone doesn't light the button; it has to be armed or
        // between its markers. In plain recording the running take is enough.
        ui->SetCheck(PunchInOn() ? (IsVipRecordArmed(project) ? 1 : 0) : 1);
        ProjektInfo* recording = GetRecordingProject();
        // While another project records, this window's button is disabled after EnableForVip has
        // had its say, so the order of the two matters.
        if (recording && recording != project) ui->Enable(FALSE);
      } else {
        ui->SetCheck(0);
      }
      return true;
    case ID_PUNCH_IN_MODE:
      ui->Enable(vip && !crossfade && !IsPlaying() && !RecordingRuns());
      ui->SetCheck(PunchInOn() ? 1 : 0);
      return true;
    case ID_PUNCH_IN_RECORD:
      // The button stays enabled during a punch-in take, because the next presses set the markers.
      // It is disabled during a plain recording.
      ui->Enable(vip && !crossfade && !(RecordingRuns() && !PunchInOn()));
      ui->SetCheck(IsVipRecordArmed(project) ? 1 : 0);
      return true;
    case ID_SET_START_MARKER:
    case ID_SET_END_MARKER:
    case ID_REMOVE_PUNCH_MARKERS: ui->Enable(vip); return true;
    case ID_LIVE_INPUT_MODE:
      if (!vip || crossfade) {
        ui->Enable(FALSE);
      } else {
        ui->SetCheck(LiveInputOn() ? 1 : 0);
        // The option can't be switched while playback or recording runs, so the input routing
        // doesn't change under way.
        ui->Enable(!IsPlaying() && !RecordingRuns());
      }
      return true;
    case ID_MULTI_IO_MONITOR:
      EnableForVip(project, ui, 1);
      if (vip) ui->SetCheck((g_Settings.Flags3 & FLAGS3_MULTI_IO_MONITOR) ? 1 : 0);
      return true;
    case ID_STOP_AFTER_OBJECT: ui->SetCheck((g_Settings.Flags & FLAGS_STOP_AFTER_OBJECT) ? 1 : 0); return true;
    case ID_CLOSE_AUDIO_DEVICES:
      if (EnablingRulesOn()) ui->Enable(!IsPlaying());
      return true;
    case ID_PLAY_DEVICE_TOGGLE:
      if (EnablingRulesOn()) ui->Enable(vip && !IsWaveEditVip(project) && !IsPlaying());
      // The vip test comes first because it also rules out a null project before the mode is read.
      ui->SetCheck(vip && project->pi_PlayDeviceMode != PLAY_DEVICE_SINGLE ? 1 : 0);
      return true;
    default:
      if (id >= ID_SCRUB_MODE_FIRST && id <= ID_SCRUB_MODE_LAST) {
        ui->SetRadio(g_Settings.ScrubbingMode == static_cast<LONG>(id - ID_SCRUB_MODE_FIRST));
        return true;
      }
      // Commands without a rule here, such as the cut previews, end up at this return although
      // TransportCommand runs them.
      return false;
  }
}

// The table carries the main menu's resource id. The same key may appear several times, since an
// accelerator matches its exact set of modifiers: R opens the record window and Shift+R starts a
// take.
void RegisterCommandKeys() {
  host::AcceleratorResource table;
  table.id = IDR_MAINFRAME_MENU;
  table.entries = {
      {FVIRTKEY | FSHIFT, VK_SPACE, ID_PLAY_WITH_PRELOAD},
      {FVIRTKEY | FSHIFT | FALT, VK_SPACE, ID_PLAY_WITHOUT_PRELOAD},
      {FVIRTKEY, VK_BACK, ID_RESTART_PLAY},
      {FVIRTKEY, VK_F4, ID_PLAY_OVER_CUT},
      {FVIRTKEY, VK_F5, ID_PLAY_TO_CUT_START},
      {FVIRTKEY, VK_F6, ID_PLAY_FROM_CUT_START},
      {FVIRTKEY, VK_F7, ID_PLAY_TO_CUT_END},
      {FVIRTKEY, VK_F8, ID_PLAY_FROM_CUT_END},
      {FVIRTKEY, 'R', ID_RECORD_OPTIONS},
      {FVIRTKEY | FSHIFT, 'R', ID_RECORD_TAKE},
      {FVIRTKEY, 'S', ID_SAVE_PROJECT},
      {FVIRTKEY | FCONTROL, 'S', ID_SAVE_PROJECT},
      {FVIRTKEY | FSHIFT, 'S', ID_SAVE_PROJECT_AS},
      {FVIRTKEY | FCONTROL | FSHIFT, 'S', ID_SAVE_PROJECT_AS_KEY},
      {FVIRTKEY | FCONTROL, 'P', ID_ACTIVATE_PROJECT},
      {FVIRTKEY | FSHIFT, 'E', ID_EXPORT_WAVE},
      {FVIRTKEY, 'E', ID_NEW_VIRTUAL_PROJECT},
      {FVIRTKEY, 'G', ID_SYNCHRONIZATION},
      {FVIRTKEY, 'W', ID_OPEN_WAVE_FILE},
      {FVIRTKEY, 'O', ID_LOAD_VIRTUAL_PROJECT},
      {FVIRTKEY | FCONTROL, 'I', ID_IMPORT_AUDIO},
      {FVIRTKEY | FCONTROL | FALT, 'S', ID_SAVE_SESSION},
  };
  // The document's edit, range, section, object and undo keys.
  size_t count = 0;
  const ProjectCommandKey* keys = ProjectCommandKeys(&count);
  // The document's keys are appended to the same table, so a key and modifier pair used above must
  // not be used there again. The FNOINVERT pass has to follow the last entry added, or later ones
  // would miss the flag.
  for (size_t i = 0; i < count; ++i) table.entries.push_back({keys[i].virt, keys[i].key, keys[i].cmd});
  // The view's grid switch: the character "#", whichever keys type it.
  table.entries.push_back({0, '#', 32882});
  // No entry highlights a menu title when its key is pressed.
  for (auto& e : table.entries) e.fVirt |= FNOINVERT;
  // Registration comes last because the table must be complete by then, with every key and flag in
  // place.
  host::RegisterAccelerators(nullptr, table);
}
