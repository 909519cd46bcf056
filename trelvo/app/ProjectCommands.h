// The document's command tables: the edit and clipboard, range, cursor
// and marker, section and zoom, loop, object, track and mixer, processing,
// undo, time unit and option commands of a project window. Every command is
// one row: its ids, its enabling rule (applied only while the option
// "Disable menus and buttons if function is not available" is on, unless
// the row is marked always), its operation and the operation's argument.
#pragma once

#include <string>

#include <cstddef>

#include "host/afx/Afx.h"

struct ProjektInfo;
struct PlayListEntry;

// View "Volume Scale": a VIP's lanes show the volume scale.
constexpr UINT kVolumeScaleCommand = 33900;

// How a row's rule applies.
enum class RuleGate : unsigned char {
  kGated,   // only while the enabling rules are on
  kAlways,  // whatever the option
  kNone,    // no rule: the handler keeps the entry enabled
};

using CommandRule = void (*)(ProjektInfo* project, CCmdUI* ui, LONG arg);
using CommandOp = void (*)(ProjektInfo* project, UINT id, LONG arg);

struct ProjectCommandRow {
  UINT first, last;
  CommandRule rule;
  RuleGate gate;
  CommandOp op;
  LONG arg;
};

// The rows of every table, for the tests.
const ProjectCommandRow* ProjectCommandRows(size_t* count);
const ProjectCommandRow* FindProjectCommand(UINT id);

bool IsProjectCommand(UINT id);
bool RunProjectCommand(ProjektInfo* project, UINT id);
bool UpdateProjectCommand(ProjektInfo* project, CCmdUI* ui);

// The keys of the commands (added to the main frame's accelerator table).
struct ProjectCommandKey {
  BYTE virt;
  WORD key;
  WORD cmd;
};
const ProjectCommandKey* ProjectCommandKeys(size_t* count);

// An entry of the popup lists whose items use the ids 34600 to 34799, by
// the list's kind (g_PopupListMode): 1 and 2 the undo and redo steps of the
// project, 3 the mixer setup presets, 5 the visualisation presets. True
// when the entry was carried out.
bool OnPopupListEntry(ProjektInfo* project, UINT id);
// The first id of those entries.
constexpr UINT kPopupListFirstId = 34600;
constexpr UINT kPopupListLastId = 34799;
// The n-th (from 0) preset file of the extension ("mis", "vis") in the
// "fx-preset" folder beside the program, by name; with a menu the presets
// are appended to it as items from 34600 on (at most 200) and their number
// returned. Empty and 0 when there is none.
std::string FxPresetName(const char* extension, LONG index);
LONG AppendFxPresets(HMENU menu, const char* extension);
// The n-th mixer setup preset into the project's mixer; 0 without it.
int LoadMixerSetupPresetByIndex(ProjektInfo* project, LONG n);
// The n-th visualisation preset into the active visualisation window; 0
// without the preset or the window.
int LoadOsciPresetByIndex(LONG n);

// Program-wide values of the commands.
extern LONG g_PopupListMode;          // 1 undo, 2 redo, 3 mixer presets, 5 visualisation presets
extern LONG g_QuickNormalizeLevel;    // percent
extern LONG g_NormalizeLevel;         // percent
extern LONG g_ObjectMoveMode;         // 0 all, 1 lower strip, 2 upper strip, 3, 4 middle points
extern bool g_ColoursToForeground;
extern bool g_ObjectLassoArmed;
extern LONG g_MarkerJumpDisplay;
extern LONG g_ThreadLocale;
// The four definable zoom levels in seconds ("ZoomSetup1".."ZoomSetup4" of
// the profile section "Factors"; 0.5, 1, 2 and 5 by default).
float ZoomLevelSeconds(int n);
void StoreZoomLevelSeconds(int n, float seconds);

// The time unit of a project (SMPTE codes 3..5 go by the global frame
// format); a VIP passes it to the sources that showed its old unit.
void SetProjectTimeFormat(ProjektInfo* project, LONG code, int redraw);

// Moves of the range: kind 0 the cursor by `amount`, 1 the range by
// `amount`, 3 to the range start (left) or end (right), 6 to the project
// start or end, 7 (right) the whole project.
void MoveRangeLeft(ProjektInfo* project, LONG kind, LONG amount, int keyDown);
void MoveRangeRight(ProjektInfo* project, LONG kind, LONG amount, int keyDown);
// The page-wise cursor move of Left (direction -1) and Right (1).
void PageMove(ProjektInfo* project, int direction, bool repeat);

// Build Loop Object: every selected object is checked before any changes.
int BuildLoopObject(ProjektInfo* project);
// Build Physical Loop of a wave project.
int BuildPhysicalLoop(ProjektInfo* project);
// The crossfade source start of a loop L..R: the nearest marker strictly
// between max(L - len, floor) and L, else max(L - len / 2, floor).
LONG LoopCrossfadeStart(ProjektInfo* project, LONG left, LONG right, LONG floor);
// Removes a loop from an object (the source offset folded into the loop).
void RemoveObjectLoop(PlayListEntry* object);
// The time-stretch change of the selected objects (never to 0 or below).
void AdjustSelectedStretch(ProjektInfo* project, float delta);
// Definable zoom level n (1..4): with Shift the width is stored.
void DefinableZoom(ProjektInfo* project, int n);

// "2 Mono -> Stereo-/LR-Wave": the join waits for a second project window
// to be activated; the first project becomes the left side.
void ArmMonoJoin(ProjektInfo* first);
bool IsMonoJoinPending();
// Called when a project window is activated: another mono wave project
// completes the join (through the command, after the activation), anything
// else ends the wait.
void NoteActivationForJoin(ProjektInfo* project);
// Joins the armed first project (left) with `second` (right): 1 or 0.
int CompleteMonoJoin(ProjektInfo* second);

// The VIP's range in the object's source (scaled by its speed factor, the
// end within the source) when the range lies within the object and, with a
// track range, covers its track; false otherwise.
bool MapVipRangeToSource(ProjektInfo* vip, const PlayListEntry* object, LONG* start, LONG* end);
