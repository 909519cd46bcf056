/*
 * Decides whether a project command may run and how its menu entry looks. The Require and Check
 * functions are called for a command and most refusals bring up a message; the Enable functions
 * answer menu updates silently and do nothing while the enabling rules are off. Both groups sort
 * projects into three kinds: wave projects, plain VIPs and VIPs that stand for a wave. The last
 * kind also has the type PROJECT_VIP, so where the kinds differ it must be told apart by its
 * status bit. The Action globals carry the state of a running abortable action between
 * AbortableAction and AbortAction.
 */
#include "trelvo/app/DocCommands.h"

#include <cstdio>
#include <iterator>

#include "trelvo/app/ResourceStrings.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// 1 during the lifetime of an AbortableAction; AbortAction does nothing while it is 0.
LONG ActionRunning = 0;
// Goes to 0 once the user confirms the abort, and back to 1 when an action starts or ends.
LONG ActionContinue = 1;
LONG ActionNoCancel = 0;
LONG ActionKind = 0;

namespace {

bool IsWaveEditVip(const ProjektInfo* p) { return p->pi_Type == PROJECT_VIP && (p->pi_Status & PS_STANDS_FOR_WAVE); }
// Needs SI_FILE besides the read-only status, so a wave project without that flag does not count
// here even when its status says read-only.
bool IsReadOnlyHd(const ProjektInfo* p) {
  return p->pi_Type == PROJECT_WAVE && (p->pi_Flags & SI_FILE) && (p->pi_Status & PS_READ_ONLY);
}

// Looks at the first record only; a null project or one without records counts as not stereo.
bool FirstChannelStereo(ProjektInfo* p) {
  SampleInfo* first = p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr;
  return first && first->si_Channels == 2;
}

template <typename F>
void ForSelectedObjects(ProjektInfo* vip, F&& f) {
  // The next entry is read after f returns, so f must not remove or free the object it is given.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_Flags & OF_SELECTED) f(o);
}

void ShowReadOnly(const ProjektInfo* p) {
  char text[800];
  // The loaded text serves as the format and takes one string, the folder and name joined.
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
      // Objects without a source project are passed over, and the first read-only source settles
      // the answer.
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
  // Cleared of any earlier abort, so the new action does not start out cancelled.
  ActionContinue = 1;
  if (noCancel) ActionNoCancel = 1;
}

// Resets the flags without restoring earlier values, so actions must not be nested: the end of an
// inner one would also end the outer one for AbortAction.
AbortableAction::~AbortableAction() {
  ActionRunning = 0;
  ActionContinue = 1;
  ActionNoCancel = 0;
}

void AbortAction() {
  if (!ActionRunning) return;
  // An answer of 0 from TwoReq is the one that aborts.
  if (!TwoReq(LoadResString(675, "Abort action ?"), 21247, 21248, nullptr)) ActionContinue = 0;
}

// A null project is refused with the same message as one of the wrong type.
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

// For a wave project or a VIP standing for one, its own status decides. For a plain VIP the
// sources of the selected objects decide, so with nothing selected it passes. A null project, or a
// plain VIP under wavesOnly, is refused without a message.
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

// Unlike CheckProjectWritable this looks at all objects, selected or not. Anything but a VIP is
// refused silently.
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
  // Has to come before the type check, which would refuse this VIP with a message because its type
  // is PROJECT_VIP.
  if (IsWaveEditVip(project) && allowWaveEditVip) return true;
  if (!RequireWaveProjectKind(project)) return false;
  if (project->pi_Status & PS_READ_ONLY) {
    ShowReadOnly(project);
    return false;
  }
  return true;
}

// While this bit is clear, the Enable functions return without touching the menu entry, which
// keeps the state it had.
bool EnablingRulesOn() { return (g_Settings.Flags & 0x80) != 0; }

// A wave project needs at least one sample and must not be a read-only hard-disk one. A VIP
// standing for a wave passes on its kind alone, whatever its length.
void EnableForWaveData(ProjektInfo* project, CCmdUI* ui, int allowWaveEditVip) {
  if (!EnablingRulesOn() || !ui) return;
  bool on = project && ((project->pi_Type == PROJECT_WAVE && project->pi_Length >= 1 && !IsReadOnlyHd(project)) ||
                        (allowWaveEditVip && IsWaveEditVip(project)));
  ui->Enable(on);
}

// Without a project the entry is enabled; only a read-only hard-disk wave turns it off.
void EnableUnlessReadOnly(ProjektInfo* project, CCmdUI* ui) {
  if (!EnablingRulesOn() || !ui) return;
  ui->Enable(!(project && IsReadOnlyHd(project)));
}

// Differs from EnableForWaveData in that a read-only hard-disk wave stays enabled.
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

void EnableForAudioMaterial(ProjektInfo* project, CCmdUI* ui) {
  if (!EnablingRulesOn() || !ui) return;
  bool on = false;
  // Recording turns the entry off for all kinds of project. Otherwise a plain VIP needs a selected
  // object, while a VIP standing for a wave needs none.
  if (project && !IsRecordFlagSet()) {
    if (project->pi_Type == PROJECT_WAVE)
      on = project->pi_Length >= 1 && !IsReadOnlyHd(project);
    else if (project->pi_Type == PROJECT_VIP)
      on = IsWaveEditVip(project) || (project->pi_Length > 0 && CountSelectedObjects(project, 1) > 0);
  }
  ui->Enable(on);
}

void EnableForStereo(ProjektInfo* project, CCmdUI* ui) {
  if (!EnablingRulesOn() || !ui) return;
  bool on = false;
  if (project && project->pi_Length > 0 && !IsRecordFlagSet()) {
    // Asked first, because the PROJECT_VIP branch below would judge this VIP by its selected
    // objects instead of by its wave project.
    if (IsWaveEditVip(project))
      on = FirstChannelStereo(GetVipWaveProject(project));
    else if (project->pi_Type == PROJECT_WAVE)
      on = !IsReadOnlyHd(project) && (project->pi_Mode == 2 || FirstChannelStereo(project));
    else if (project->pi_Type == PROJECT_VIP)
      on = CountStereoSelection(project) > 0;
  }
  ui->Enable(on);
}

void EnableForSelectedObjects(ProjektInfo* project, CCmdUI* ui) {
  if (!EnablingRulesOn() || !ui) return;
  ui->Enable(project && project->pi_Type == PROJECT_VIP && !IsWaveEditVip(project) &&
             CountSelectedObjects(project, 0) > 0);
}

void EnableForTrackRange(ProjektInfo* project, CCmdUI* ui, int orCurrentTrack) {
  if (!EnablingRulesOn() || !ui) return;
  bool on = false;
  if (project && project->pi_Type == PROJECT_VIP && !IsWaveEditVip(project)) {
    const RangeInfo& r = project->pi_RangeInfo;
    // The current track is never negative (0 when unset), so the second
    // form enables every plain VIP.
    on = (r.ri_Left != r.ri_Right && r.ri_StartChannel >= 0) || orCurrentTrack;
  }
  ui->Enable(on);
}

void EnableForClipTarget(ProjektInfo* project, CCmdUI* ui) {
  if (!EnablingRulesOn() || !ui) return;
  bool on = false;
  if (project && !(project->pi_Status & PS_READ_ONLY)) {
    // The clip must have the same type as the target, must not be the target itself and must not
    // be empty.
    ProjektInfo* clip = FindClipProject(project->pi_Type);
    on = clip && clip != project && clip->pi_Length > 0;
  }
  ui->Enable(on);
}

void EnableForObjectMoves(ProjektInfo* project, CCmdUI* ui) {
  if (!EnablingRulesOn() || !ui) return;
  ui->Enable(project && project->pi_Type == PROJECT_VIP && project->pi_AutoCrossfade == 0 &&
             CountSelectedObjects(project, 0) > 0);
}

void EnableForFloatWave(ProjektInfo* project, CCmdUI* ui) {
  if (!EnablingRulesOn() || !ui) return;
  SampleInfo* first = project ? FirstEntry<SampleInfo>(&project->pi_Channels) : nullptr;
  ui->Enable(project && project->pi_Type == PROJECT_WAVE && first && first->si_Bits == 32);
}

// A wave, or the wave a VIP stands for, must have a stereo first record. A plain VIP passes
// without a look at its objects.
bool CanProcessOneChannel(ProjektInfo* project) {
  if (!project) return false;
  if (project->pi_Type == PROJECT_WAVE) return FirstChannelStereo(project);
  if (IsWaveEditVip(project)) return FirstChannelStereo(GetVipWaveProject(project));
  return project->pi_Type == PROJECT_VIP;
}

LONG CountSelectedObjects(ProjektInfo* project, int) {
  if (!project || project->pi_Type != PROJECT_VIP) return 0;
  LONG n = 0;
  ForSelectedObjects(project, [&](PlayListEntry*) { ++n; });
  return n;
}

// All or nothing: three stereo objects give 3, but one mono object among them makes the result 0.
// An object with a one-channel record still counts as stereo when its project has a pi_Mode of 2
// or more.
LONG CountStereoSelection(ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_VIP) return 0;
  LONG n = 0;
  bool mono = false;
  ForSelectedObjects(project, [&](PlayListEntry* o) {
    ++n;
    if (!o->ple_SI || o->ple_SI->si_Channels != 2) {
      // A source of one mono record is mono material; two records of a
      // wave project make a stereo pair.
      if (!o->ple_PI || o->ple_PI->pi_Mode < 2) mono = true;
    }
  });
  return mono ? 0 : n;
}

RangeInfo* GetCurrentRange(ProjektInfo* project) { return project ? &project->pi_RangeInfo : nullptr; }

LONG GetCurrentDisplay(ProjektInfo* project) {
  // A negative number, like a null project, reads as display 0.
  if (!project || project->pi_CurrentDisplay < 0) return 0;
  return project->pi_CurrentDisplay;
}

namespace {

// Both ends belong to the span, so a single command has first equal to last.
struct IdSpan {
  UINT first, last;
};

constexpr IdSpan kInertCommands[] = {
    {149, 153},     {157, 157},     {32787, 32789}, {32954, 32954}, {33006, 33006}, {33015, 33015},
    {33018, 33018}, {33020, 33020}, {33039, 33039}, {33043, 33045}, {33052, 33052}, {33130, 33130},
    {33149, 33151}, {33153, 33157}, {33159, 33160}, {33171, 33171}, {33173, 33174}, {33183, 33183},
    {33218, 33218}, {33224, 33224}, {33242, 33256}, {33270, 33270}, {33287, 33287}, {33292, 33293},
    {33313, 33318}, {33336, 33336}, {33377, 33378}, {33381, 33381}, {33508, 33508}, {33530, 33532},
    {33535, 33536}, {33539, 33543}, {33548, 33549}, {33558, 33561}, {33566, 33570}, {33583, 33583},
    {33596, 33596}, {33599, 33600}, {33634, 33634}, {33641, 33641}, {33645, 33646}, {33649, 33650},
    {33657, 33669}, {33678, 33679}, {33688, 33695}, {33697, 33697}, {33699, 33703}, {33749, 33749},
    {33763, 33781}, {33865, 33865}, {33871, 33871}, {33875, 33875}, {33881, 33881},
};

// Crossfade-player and in-point entries: only in crossfade mode.
constexpr IdSpan kCrossfadeOnly[] = {{33657, 33662}, {33667, 33669}, {33678, 33679},
                                     {33688, 33690}, {33695, 33695}, {33697, 33697}};

bool InSpans(UINT id, const IdSpan* spans, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (id >= spans[i].first && id <= spans[i].last) return true;
  return false;
}

}  // namespace

bool IsInertDocCommand(UINT id) { return InSpans(id, kInertCommands, std::size(kInertCommands)); }

void UpdateInertCommand(ProjektInfo* project, CCmdUI* ui) {
  if (!ui) return;
  const UINT id = ui->m_nID;
  const bool crossfade = project && project->pi_AutoCrossfade != 0;
  // Not gated: the section count and the playback window are states shown.
  if (id >= 32787 && id <= 32789) {
    // Commands 32787 to 32789 stand for 1 to 3 displays: 32788 is checked when pi_Displays is
    // 32788 - 32786 = 2.
    ui->SetCheck(project && project->pi_Displays == static_cast<LONG>(id - 32786));
    return;
  }
  if (id == 32954) {
    ui->SetCheck(IsPlayWindowOpen());
    return;
  }
  if (id == 33596) {
    // Set before the test of the enabling rules, so this entry follows the project type and shows
    // the crossfade mode even when the rules are off.
    ui->Enable(project && project->pi_Type == PROJECT_VIP);
    ui->SetCheck(crossfade);
    return;
  }
  if (!EnablingRulesOn()) return;
  // The four commands 33691 to 33694 fall in the gap between two of these spans, so they reach the
  // next branch, where a project flag can enable them without crossfade mode. Ids that match no
  // branch keep their state.
  if (InSpans(id, kCrossfadeOnly, std::size(kCrossfadeOnly)))
    ui->Enable(crossfade);
  else if (id >= 33691 && id <= 33694)
    ui->Enable(crossfade || (project && (project->pi_Flags & 0x100000)));
  else if (id == 33183)
    ui->Enable(!crossfade);
  else if (id == 33540 || id == 33542)
    EnableForVip(project, ui, 0);
}

bool RouteProjectCommand(UINT id) {
  CWnd* main = AfxGetMainWnd();
  // False means either that there is no main window or that nothing on the route handled the
  // command.
  if (!main) return false;
  // The frame's command routing offers the command to the active view and
  // its document before itself and the application.
  return main->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE;
}
