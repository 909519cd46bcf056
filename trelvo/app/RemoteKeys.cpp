/*
 * Turns a remote control's key codes into playback, winding, marker and record actions on the
 * active project. A press notes the key, derives a wind step from the samples visible per pixel
 * and dispatches; the release of a wind key restores the timer and may resume playback. Both
 * halves share the noted key, the step and whether winding interrupted playback. Positions live in
 * the project's range, where equal left and right edges mean a cursor.
 */
#include "trelvo/app/RemoteKeys.h"

#include <algorithm>

#include "host/afx/Afx.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectTransport.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

LONG gPressed = -1;
LONG gWindStep = 1;
bool gWasPlaying = false;

constexpr UINT kWindTimerPeriod = 10;

HWND MainWindow() { return GetMainFrameWindow(); }

void SetFrameTimer(UINT period) {
  if (HWND w = MainWindow()) ::SetTimer(w, kFrameTimerId, period, nullptr);
}

// Twice the samples per pixel of the project's current display, at least 1.
LONG WindStep(const ProjektInfo* project) {
  const SampleInfo* si = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&project->pi_Channels));
  if (!si) return 1;
  const LONG n = std::clamp<LONG>(project->pi_CurrentDisplay, 0, 2);
  const DisplayInfo& di = si->si_Displays[n];
  if (di.di_Width <= 0) return 1;
  const LONGLONG visible = static_cast<LONGLONG>(di.di_LastSample) - di.di_FirstSample;
  // The division comes first and drops its fraction: 48000 visible samples on 800 pixels give 60 *
  // 2 = 120, while 500 on 800 give 0, which is raised to 1.
  return static_cast<LONG>(std::max<LONGLONG>(1, visible / di.di_Width * 2));
}

LONG ActivePlayPosition(ProjektInfo* project) {
  AudioOutUnit* unit = GetActiveAudioOutUnit(project);
  return unit ? GetPlayPosition(project) : -1;
}

void SetCursor(ProjektInfo* project, LONG at) {
  at = std::clamp<LONG>(at, 0, std::max<LONG>(0, project->pi_Length));
  project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = at;
  UpdateProjectViews(project, 0);
}

bool IsCursor(const ProjektInfo* project) {
  return project->pi_RangeInfo.ri_Left == project->pi_RangeInfo.ri_Right;
}

// A press during playback only stops it and, if a position is known, leaves a cursor there in
// place of any marked range. A press while stopped moves by one step: back shifts the left edge
// and forward the right one, so a marked range grows outwards.
void Wind(ProjektInfo* project, bool back) {
  SetFrameTimer(kWindTimerPeriod);
  if (!project) return;
  gWasPlaying = IsPlaying();
  if (gWasPlaying) {
    const LONG at = ActivePlayPosition(project);
    StopPlayback(2);
    if (at != -1) SetCursor(project, at);
    return;
  }
  RangeInfo& r = project->pi_RangeInfo;
  const bool cursor = IsCursor(project);
  const LONG length = std::max<LONG>(0, project->pi_Length);
  if (back) {
    r.ri_Left = static_cast<LONG>(std::max<LONGLONG>(0, static_cast<LONGLONG>(r.ri_Left) - gWindStep));
    if (cursor) r.ri_Right = r.ri_Left;
  } else {
    // Added in 64 bits, so that an edge near the top of LONG cannot wrap before it is limited to
    // the length.
    r.ri_Right = static_cast<LONG>(std::min<LONGLONG>(length, static_cast<LONGLONG>(r.ri_Right) + gWindStep));
    if (cursor) r.ri_Left = r.ri_Right;
  }
  UpdateProjectViews(project, 0);
}

void Play(ProjektInfo* project) {
  if (!project) return;
  if (GetPlaySpeed() < 0) SetPlaySpeed(-GetPlaySpeed());
  if (IsPlaying()) {
    // Play during playback restarts nothing: it brings a cursor to the current position and leaves
    // a marked range alone.
    if (IsCursor(project)) {
      const LONG at = ActivePlayPosition(project);
      if (at != -1) SetCursor(project, at);
    }
    return;
  }
  SetPlaySpeed(1.0);
  if (PreLoadPlay(project)) StartPlayback(project);
}

}  // namespace

bool IsRemoteTransportCode(LONG code) { return code >= 16 && code <= 29; }
bool HandleRemoteTransportCode(LONG code) {
  if (!IsRemoteTransportCode(code)) return false;
  // Answered here because 26 would overwrite the noted key and 27 would clear it.
  if (code == 26 || code == 27) return true;
  if (code % 2 == 0)
    RemoteTransportPress(code);
  else
    RemoteTransportRelease(code);
  return true;
}

LONG GetRemotePressedKey() { return gPressed; }
LONG GetRemoteWindStep() { return gWindStep; }

void RemoteTransportPress(LONG code) {
  gPressed = code;
  ProjektInfo* project = GetActiveProject();
  if (project) gWindStep = WindStep(project);
  switch (code) {
    case REMOTE_REWIND: Wind(project, true); break;
    case REMOTE_FORWARD: Wind(project, false); break;
    case REMOTE_STOP:
      if (IsPlaying() && project) {
        // Read before the stop, so that the cursor lands where playback had got to; unlike in
        // Wind, a marked range is kept.
        const LONG at = ActivePlayPosition(project);
        StopPlayback(2);
        if (IsCursor(project) && at != -1) SetCursor(project, at);
      }
      break;
    case REMOTE_PLAY: Play(project); break;
    case REMOTE_MARKER:
      if (IsPlaying()) SetMarkerAtPlayPosition(project);
      break;
    case REMOTE_RECORD: OpenRecordWindow(project); break;
    default: break;
  }
}

void RemoteTransportRelease(LONG code) {
  if (gPressed == -1) return;
  if (code == REMOTE_REWIND + 1 || code == REMOTE_FORWARD + 1) {
    // Back to the frame's normal period: its periodic work depends on it.
    SetFrameTimer(kFrameTimerPeriod);
    ProjektInfo* project = GetActiveProject();
    // Resumes only if winding had stopped playback and nothing has started it since.
    if (gWasPlaying && !IsPlaying() && project && PreLoadPlay(project)) StartPlayback(project);
    gWasPlaying = false;
  }
  gPressed = -1;
}

void TransportRecordAction(ProjektInfo* project) {
  if (g_Settings.Flags & FLAGS_PUNCH_IN) {
    PunchInRecord(project, 0);
    return;
  }
  if (IsRecordWindowOpen()) {
    RecordWindowRecordAction();
    return;
  }
  ProjektInfo* target = project;
  if (target && target->pi_Window && ::IsIconic(target->pi_Window)) target = nullptr;
  // While the record flag is set, the recording project replaces the target, even one just cleared
  // for its minimised window. A null target gets the same command as a project that is not
  // PROJECT_VIP.
  if (IsRecordFlagSet() && GetRecordingProject()) target = GetRecordingProject();
  const UINT command = target && target->pi_Type == PROJECT_VIP ? ID_RECORD_TAKE : 32903u;
  if (HWND w = MainWindow()) ::PostMessage(w, WM_COMMAND, command, 0);
}
