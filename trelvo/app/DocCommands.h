// What the project commands share: the guards at the start of handlers,
// the enabling rules and the option that switches them on, and the flags
// of an abortable action.
#pragma once

#include "host/afx/Afx.h"

struct ProjektInfo;
struct PlayListEntry;
struct RangeInfo;

// An abortable action: set while it runs; ActionContinue drops to 0 when
// the user aborts; ActionKind names what an abort leaves behind.
extern LONG ActionRunning;
extern LONG ActionContinue;
extern LONG ActionNoCancel;
extern LONG ActionKind;

// Runs an action with the flags set, and resets them on every way out.
class AbortableAction {
 public:
  explicit AbortableAction(bool noCancel = false);
  ~AbortableAction();
  AbortableAction(const AbortableAction&) = delete;
  AbortableAction& operator=(const AbortableAction&) = delete;
};

// Command 33196: asks "Abort action ?" while an action runs.
constexpr UINT ID_ABORT_ACTION = 33196;
void AbortAction();

// Guards: each shows its own message and answers false when the command
// must not run.
bool RequireVip(ProjektInfo* project);
bool RequireWaveProjectKind(ProjektInfo* project);
bool CheckProjectWritable(ProjektInfo* project, int showMessage, int wavesOnly);
bool RequireWaveProject(ProjektInfo* project, int allowWaveEditVip);
// No for anything but a VIP, and for a VIP any of whose objects plays a
// read-only hard-disk wave project (string 605).
bool CheckVipSourcesWritable(ProjektInfo* project);

// The option "Disable menus and buttons if function is not available".
bool EnablingRulesOn();
// Enabling rules (left untouched while the option is off).
void EnableForWaveData(ProjektInfo* project, CCmdUI* ui, int allowWaveEditVip);
void EnableUnlessReadOnly(ProjektInfo* project, CCmdUI* ui);
void EnableForWaveLength(ProjektInfo* project, CCmdUI* ui, int allowWaveEditVip);
void EnableForVip(ProjektInfo* project, CCmdUI* ui, int plainOnly);
void EnableForAudioMaterial(ProjektInfo* project, CCmdUI* ui);
void EnableForStereo(ProjektInfo* project, CCmdUI* ui);
void EnableForSelectedObjects(ProjektInfo* project, CCmdUI* ui);
void EnableForTrackRange(ProjektInfo* project, CCmdUI* ui, int orCurrentTrack);
void EnableForClipTarget(ProjektInfo* project, CCmdUI* ui);
void EnableForObjectMoves(ProjektInfo* project, CCmdUI* ui);
void EnableForFloatWave(ProjektInfo* project, CCmdUI* ui);
// Whether a command may work on one side of a stereo recording.
bool CanProcessOneChannel(ProjektInfo* project);

// Selected objects of a VIP over all tracks (0 for other kinds). This
// editor's objects all play wave projects, so skipMidiSources leaves none
// out.
LONG CountSelectedObjects(ProjektInfo* project, int skipMidiSources);
// The number of selected objects of a VIP, or 0 when any of them plays mono
// material.
LONG CountStereoSelection(ProjektInfo* project);
RangeInfo* GetCurrentRange(ProjektInfo* project);
LONG GetCurrentDisplay(ProjektInfo* project);

// Commands the document accepts and does nothing with (features of other
// editions, and ids whose work the view does); UpdateInertCommand applies
// their enabling: crossfade-mode entries, the section count check marks and
// the playback window's check mark.
bool IsInertDocCommand(UINT id);
void UpdateInertCommand(ProjektInfo* project, CCmdUI* ui);

// Routes a command the way a project window does: the active view, its
// document, the main frame, then the application. True when handled.
bool RouteProjectCommand(UINT id);
