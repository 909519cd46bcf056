// Editing the objects of a virtual project with the mouse: the hit test of
// an object's handles, the press that arms a drag (or toggles a lock, or
// starts a lasso), the drag steps that move, copy, trim, fade, pitch,
// stretch and change the volume of the objects, and the release that takes
// the undo snapshot. The view's handlers (ArrangeMouse) call these.
//
// Points are client pixels of the view; flags are the button and key flags
// (MK_LBUTTON 1, MK_RBUTTON 2, MK_SHIFT 4, MK_CONTROL 8); Alt is read from
// the key state.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Hit kinds of HitTestObjectHandle; OH_OVERLAP is added to the body and the
// start handle when the press lies in the overlap with the previous object.
enum : LONG {
  OH_NONE = 0,
  OH_BODY = 1,
  OH_START = 2,
  OH_END = 3,
  OH_FADE_IN = 4,
  OH_FADE_OUT = 5,
  OH_FADE_IN_EDGE = 6,
  OH_FADE_OUT_EDGE = 7,
  OH_VOLUME = 8,
  OH_LOCK = 9,
  OH_OVERLAP = 0x20,
};

// What a drag does.
enum ObjectDragMode : int {
  ODM_NONE = 0,
  ODM_MOVE,
  ODM_START_EDGE,
  ODM_END_EDGE,
  ODM_FADE_IN,       // fade-in length
  ODM_FADE_OUT,      // fade-out length
  ODM_FADE_IN_EDGE,  // start edge inside the fade-in, its anchor kept
  ODM_FADE_OUT_EDGE,
  ODM_VOLUME,        // volume, or pitch in the pitch and stretch mouse mode
};

// "ObjectMode" values and bits.
enum : LONG {
  OM_NORMAL = 1,
  OM_LINK_TRACK = 2,
  OM_LINK_ALL = 4,
  OM_LOCK_IN_TIME = 16,
  OM_LINK_SILENCE = 32,
  OM_LINK_CURVES = 64,
  OM_LINKING = OM_LINK_TRACK | OM_LINK_ALL | OM_LINK_SILENCE,
};

// The lock definition: what the lock of an object (or of a track) refuses.
enum : DWORD {
  LD_MOVE = 0x8000,
  LD_VOLUME = 0x10000,
  LD_FADES = 0x20000,
  LD_LENGTH = 0x40000,
};
extern DWORD g_ObjectLockDefinition;  // all four by default
// Where a press on an object's body starts a move: 0 anywhere, 1 the
// lowest 8 pixels of the track, 2 the strip below the volume line, 3
// nowhere, 4 the strip below the middle between volume line and bottom.
extern LONG g_ObjectGrabZone;

// The running object drag, from the press that armed it to its release.
// Autoscroll and the cursor read it; only this module writes it.
struct ObjectDragState {
  bool od_Armed;
  ProjektInfo* od_Project;  // the project the dragged objects are in
  ProjektInfo* od_Origin;   // the project the drag started in
  ObjectDragMode od_Mode;
  PlayListEntry* od_Grabbed;
  LONG od_Display;        // the pressed display
  LONG od_PressTrack;     // advances with the track offset of a move
  POINT od_Press;
  POINT od_Last;          // the mouse at the previous step
  LONG od_LastSample;     // the sample under the mouse at the previous step
  LONG od_Reference;      // the position the mouse drags (see the modes)
  LONG od_DisplayHeight;  // the vertical scale of a volume drag
  LONG od_PressLength;    // the grabbed object's length at the press
  float od_PressRate;     // and its rate factor
  float od_Pitch;         // a pitch drag's pitch before its snap to 0
  bool od_Modified;
  bool od_Copied;         // a Ctrl drag made its copies
  bool od_Toggle;         // pressed with the selection-toggle modifier
  bool od_LockedHit;      // a lock refused the last step
  bool od_RangeClick;     // a universal-mode press the release hands to the range
  bool od_StereoConflict; // the release shows the stereo conflict box
  bool od_Linked;         // the move carries linked objects, points and markers
  bool od_Outlined;       // the selected objects' outlines stand inverted in the window
};
const ObjectDragState& GetObjectDragState();
// A move drag whose mouse left the window it started in: it goes on in the
// project window under the mouse, with the drop feedback over other projects.
bool ObjectDragLeftWindow();
// The mouse of such a drag over no project window: no drop there.
void ObjectDragOverNothing();

// The lasso of a virtual project: running, and its corners.
struct LassoState {
  bool ls_Running;
  ProjektInfo* ls_Project;
  POINT ls_Press, ls_Current;
  LONG ls_PressSample, ls_CurrentSample;
  LONG ls_PressTrack, ls_CurrentTrack;
};
const LassoState& GetLassoState();

// 0 or the hit kind of the object at (x, y) in display d; `sample` is the
// sample under x. An object without an extra record is never hit.
LONG HitTestObjectHandle(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, LONG d, PlayListEntry* object,
                         LONG x, LONG y, LONG sample);

// Results of ObjectMouseDown and ObjectMouseUp.
enum : int {
  OMD_DONE = 0,
  OMD_RANGE = 1,  // the caller runs the range press (or release) instead
};
int ObjectMouseDown(ProjektInfo* project, LONG x, LONG y, UINT flags);
void ObjectMouseDrag(ProjektInfo* project, LONG x, LONG y, UINT flags, bool delayElapsed, bool pastThreshold);
int ObjectMouseUp(ProjektInfo* project, LONG x, LONG y, UINT flags);
// Ends a drag without its release.
void CancelObjectDrag();
// The mouse capture went away before the release: a running drag, lasso or
// envelope gesture ends as if released at the last mouse point.
void FinishObjectGestures();

// Cut mode: the objects of the pressed track under the press are split there.
void CutModeClick(ProjektInfo* project, LONG x, LONG y, UINT flags);

// The moves themselves; both return the offset applied.
LONG MoveSelectedObjects(ProjektInfo* source, ProjektInfo* target, LONG offset, LONG trackOffset);
LONG ApplyEdgeDragToSelection(ProjektInfo* project, LONG offset, PlayListEntry* grabbed);

// The object is locked and the lock definition refuses moves.
bool IsObjectMoveLocked(const PlayListEntry* object);
// Alt held, or the object's lock allows changes of that kind.
bool LockAllows(const PlayListEntry* object, DWORD kind);
// The index of the track that holds the object, -1 when none.
LONG TrackIndexOfObject(ProjektInfo* project, const PlayListEntry* object);
// The source wave project (null: the object's own) shows the object's
// region: its range becomes the object's source span in source samples
// (wrapped into the loop of a looped object) over all channels, playback
// restarts there and it becomes the current wave project.
void SelectObjectSource(ProjektInfo* source, PlayListEntry* object);
