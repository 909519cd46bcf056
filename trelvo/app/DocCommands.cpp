#include "trelvo/app/DocCommands.h"

#include <cstdio>

#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

LONG ActionRunning = 0;
LONG ActionContinue = 1;
LONG ActionNoCancel = 0;
LONG ActionKind = 0;

namespace {

bool IsWaveEditVip(const ProjektInfo* p) { return p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE); }
bool IsReadOnlyHd(const ProjektInfo* p) {
  return p->pi_Type == PROJECT_WAVE && (p->pi_Flags & SI_FILE) && (p->pi_Status & PS_READ_ONLY);
}

void ShowReadOnly(const ProjektInfo* p) {
  char text[800];
  std::snprintf(text, sizeof text,
                LoadResString(21369, "The project\n%s\nis read-only! Use 'Project Information...' in menu "
                                     "'File->Properties' to change status."),
                (std::string(p->pi_Folder) + p->pi_Name).c_str());
  MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
}

// Whether an object of the VIP (selected ones only, or all) plays a
// read-only hard-disk wave project.
bool PlaysReadOnlySource(ProjektInfo* vip, bool selectedOnly) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (selectedOnly && !(o->ple_Flags & OF_SELECTED)) continue;
      if (o->ple_PI && IsReadOnlyHd(o->ple_PI)) return true;
    }
  return false;
}

void ShowReadOnlyObjects() {
  MessageBoxText(LoadResString(605, "This VIP contains selected object(s) with the \"Read only\" attribute!"),
                 MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

AbortableAction::AbortableAction(bool noCancel) {
  ActionRunning = 1;
  ActionContinue = 1;
  if (noCancel) ActionNoCancel = 1;
}

AbortableAction::~AbortableAction() {
  ActionRunning = 0;
  ActionContinue = 1;
  ActionNoCancel = 0;
}

void AbortAction() {
  if (!ActionRunning) return;
  if (!TwoReq(LoadResString(675, "Abort action ?"), 21247, 21248, nullptr)) ActionContinue = 0;
}

bool RequireVip(ProjektInfo* project) {
  if (project && project->pi_Type == PROJECT_VIP) return true;
  MessageBoxText(LoadResString(21255, "This operation is only available with virtual projects!"), MB_OK);
  return false;
}

bool RequireWaveProjectKind(ProjektInfo* project) {
  if (project && project->pi_Type == PROJECT_WAVE) return true;
  MessageBoxText(LoadResString(21254, "This operation is only available with physical projects (RAM and HD)!"), MB_OK);
  return false;
}

bool CheckProjectWritable(ProjektInfo* project, int, int wavesOnly) {
  if (!project) return false;
  if (project->pi_Type == PROJECT_WAVE || IsWaveEditVip(project)) {
    if (!(project->pi_Status & PS_READ_ONLY)) return true;
    ShowReadOnly(project);
    return false;
  }
  if (wavesOnly) return false;
  if (PlaysReadOnlySource(project, true)) {
    ShowReadOnlyObjects();
    return false;
  }
  return true;
}

bool CheckVipSourcesWritable(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return false;
  if (PlaysReadOnlySource(project, false)) {
    ShowReadOnlyObjects();
    return false;
  }
  return true;
}

bool RequireWaveProject(ProjektInfo* project, int allowWaveEditVip) {
  if (!project) return false;
  if (IsWaveEditVip(project) && allowWaveEditVip) return true;
  if (!RequireWaveProjectKind(project)) return false;
  if (project->pi_Status & PS_READ_ONLY) {
    ShowReadOnly(project);
    return false;
  }
  return true;
}

bool EnablingRulesOn() { return (g_Settings.Flags & 0x80) != 0; }

void EnableForWaveData(ProjektInfo* project, CCmdUI* ui, int allowWaveEditVip) {
  if (!EnablingRulesOn() || !ui) return;
  bool on = project && ((project->pi_Type == PROJECT_WAVE && project->pi_Length >= 1 && !IsReadOnlyHd(project)) ||
                        (allowWaveEditVip && IsWaveEditVip(project)));
  ui->Enable(on);
}

void EnableUnlessReadOnly(ProjektInfo* project, CCmdUI* ui) {
  if (!EnablingRulesOn() || !ui) return;
  ui->Enable(!(project && IsReadOnlyHd(project)));
}

void EnableForWaveLength(ProjektInfo* project, CCmdUI* ui, int allowWaveEditVip) {
  if (!EnablingRulesOn() || !ui) return;
  bool on = project && ((project->pi_Type == PROJECT_WAVE && project->pi_Length > 0) ||
                        (allowWaveEditVip && IsWaveEditVip(project)));
  ui->Enable(on);
}

void EnableForVip(ProjektInfo* project, CCmdUI* ui, int plainOnly) {
  if (!EnablingRulesOn() || !ui) return;
  ui->Enable(project && project->pi_Type == PROJECT_VIP && !(plainOnly && IsWaveEditVip(project)));
}

bool RouteProjectCommand(UINT id) {
  CWnd* main = AfxGetMainWnd();
  if (!main) return false;
  // The frame's command routing offers the command to the active view and
  // its document before itself and the application.
  return main->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE;
}
