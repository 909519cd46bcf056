/*
 * Makes a project current when its window is activated or clicked, and closes the in-place time
 * and level editors. Both routes check that the project is still open, choose the current wave
 * project, stop another project's playback and then switch; window activation also updates status
 * text, sync settings and live input. The editors belong to a ViewEditorState passed in by the
 * caller, and a focus loss closes them without undoing the entry.
 */
#include "trelvo/app/ViewActivation.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/app/ProjectCommands.h"

#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// While true, ActivateProjectView returns at once; MouseActivateProject does not look at it.
bool gWindowBatch = false;

bool IsOpenProject(ProjektInfo* project) { return project && (IsValidWaveProject(project) || IsValidVip(project)); }
bool IsWaveInTrackForm(const ProjektInfo* project) {
  return project->pi_Type == PROJECT_VIP && (project->pi_Status & PS_STANDS_FOR_WAVE);
}

// A wave project, or the wave project that a VIP in track form shows,
// becomes the program's current wave project.
void SelectCurrentWave(ProjektInfo* project) {
  if (!g_GlobalInfo) return;
  // A VIP that does not stand for a wave leaves the current wave project as it was.
  if (project->pi_Type == PROJECT_WAVE)
    g_GlobalInfo->gi_CurrentWaveProject = project;
  else if (IsWaveInTrackForm(project) && IsValidWaveProject(project->pi_LinkedWave))
    g_GlobalInfo->gi_CurrentWaveProject = project->pi_LinkedWave;
}

// Playback of another project stops.
void StopOtherPlayback(ProjektInfo* project, ProjektInfo* before) {
  if (IsPlaying() && before && before != project) StopPlayback(1);
}

// The project becomes current, a VIP is what the mix engine renders, and
// the playback settings follow.
void MakeCurrent(ProjektInfo* project) {
  SetActiveProject(project);
  if (project->pi_Type == PROJECT_VIP) SelectMixProject(project);
  if (IsPlayWindowOpen()) SetPlayDialogRate(project->pi_Rate);
  RefreshTransport(project);
}

}  // namespace

void SetProjectWindowBatch(bool running) { gWindowBatch = running; }
bool IsProjectWindowBatch() { return gWindowBatch; }

void ActivateProjectView(CWnd* view, ProjektInfo* project) {
  if (gWindowBatch || !IsOpenProject(project)) return;
  SelectCurrentWave(project);
  if (view) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    CFrameWnd* frame = view->GetParentFrame();
    if (frame && frame->GetWindowPlacement(&placement)) UpdateProjectStatusText(project);
  }
  // Read before MakeCurrent replaces the active project, because the playback and monitoring steps
  // below compare against the old one.
  ProjektInfo* before = GetActiveProject();
  NoteActivationForJoin(project);
  StopOtherPlayback(project, before);
  // Leaving a virtual project closes its live input.
  if (before && before != project && IsValidVip(before) && IsMonitoringSwitchedOn()) CloseInputMonitoring(before);
  MakeCurrent(project);
  // A VIP that stands for a wave gets neither sync settings nor live input here.
  if (project->pi_Type == PROJECT_VIP && !IsWaveInTrackForm(project)) {
    // Its sync settings make it the current virtual project; one that was
    // not current before opens its live input.
    SelectSyncSettings(project, 0);
    if (before != project && IsMonitoringSwitchedOn()) OpenInputMonitoring(project, project->pi_Rate);
  }
}

void MouseActivateProject(ProjektInfo* project) {
  if (!IsOpenProject(project)) return;
  SelectCurrentWave(project);
  StopOtherPlayback(project, GetActiveProject());
  MakeCurrent(project);
}

void CloseTimeFieldEditor(ViewEditorState& editors, bool apply) {
  // Taken out of the state first, so that a nested call, such as one from a focus change while the
  // window is destroyed, finds no editor and returns.
  std::unique_ptr<CSmpteEdit> editor = std::move(editors.timeEditor);
  if (!editor) return;
  if (apply && editor->m_hWnd && editors.applyTime) {
    // Read while the window still exists; the display and field numbers are reset only after
    // applyTime has used them.
    const LONG value = editor->GetValue();
    editors.applyTime(editors.timeDisplay, editors.timeField, value);
  }
  if (editor->m_hWnd) editor->DestroyWindow();
  editors.timeDisplay = editors.timeField = -1;
}

void CloseTrackLevelEditor(ViewEditorState& editors, bool keep) {
  std::unique_ptr<CEdit> editor = std::move(editors.levelEditor);
  if (!editor) return;
  // With keep false the level from before the edit goes back through restoreLevel; with keep true
  // nothing is written here.
  if (!keep && editors.restoreLevel) editors.restoreLevel(editors.levelTrack, editors.levelKind, editors.levelBefore);
  if (editor->m_hWnd) editor->DestroyWindow();
  editors.levelTrack = -1;
  editors.levelControl = nullptr;
}

void CloseEditorsOnFocusLoss(ViewEditorState& editors, CWnd* newFocus) {
  const HWND to = newFocus ? newFocus->m_hWnd : nullptr;
  // Focus moving into one editor closes only the other; with no new window both close.
  if (editors.timeEditor && (!to || editors.timeEditor->m_hWnd != to)) CloseTimeFieldEditor(editors, true);
  if (editors.levelEditor && (!to || editors.levelEditor->m_hWnd != to)) CloseTrackLevelEditor(editors, true);
}
