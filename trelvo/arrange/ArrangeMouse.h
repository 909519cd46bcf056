// The arrangement's mouse handlers as the project view calls them, and the
// hit tests the view uses to decide what lies under the mouse. Points are
// client pixels of the view (x and y already exchanged for vertical
// tracks); flags are the messages' button and key flags (MK_LBUTTON 1,
// MK_RBUTTON 2, MK_SHIFT 4, MK_CONTROL 8).
//
// Presses on a track of a wave project, or in the ranges mouse mode, mark a
// range: the press sets the cursor, the drag spans the range, the release
// ends it (a quick click leaves a cursor). A range of a wave project grabbed
// inside and carried out of its window is dropped as objects on a track of
// a virtual project, or on the main window's free area into a new virtual
// project "Untitled".
//
// A press on the lower half of a display's ruler marks a range in time
// only; on its upper half it locates the play position; with Alt the
// section follows the mouse; on a marker it makes the marker current and
// drags it ("Move Markers"); in the marker erase mode it deletes the
// marker. Dragged more than 20 pixels up or down from a ruler press, the
// display zooms (down in, up out).
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct ProjektInfo;
struct SampleInfo;

void ViewLButtonDown(ProjektInfo* project, LONG x, LONG y, UINT flags);
void ViewLButtonUp(ProjektInfo* project, LONG x, LONG y, UINT flags);
// shiftSeen: Shift was held at some move since the press; delayElapsed and
// moved: the view's click test (both true without it).
void ViewMouseMove(ProjektInfo* project, LONG x, LONG y, bool shiftSeen, UINT flags, bool delayElapsed, bool moved);
// Double clicks: on an object or envelope, a header fader (a step, or on
// its knob the reset) or a display button, a scroll bar, the range in the
// tracks (zoomed to), the ruler's lower half (the range recalled, or a
// virtual project's range tracks switched) or its upper half (the range
// between the markers around the point).
void ViewLButtonDblClk(ProjektInfo* project, LONG x, LONG y);
// The header part of a double click; 1 when it took it.
int TrackHeaderDoubleClick(ProjektInfo* project, LONG x, LONG y);
// In every open project a range whose ends are reversed is put in order.
void NormalizeAllRanges();
void ViewRButtonDown(ProjektInfo* project, LONG x, LONG y, UINT flags);
// The release of an object gesture (also the right-button release).
void ViewButtonUpObjects(ProjektInfo* project, LONG x, LONG y, UINT flags);
void ViewRButtonDblClk(ProjektInfo* project, LONG x, LONG y, UINT flags);
// The zoom mouse mode's press; true when it took the event.
bool ZoomModeClick(ProjektInfo* project, LONG x, LONG y, UINT flags, bool zoomIn);
// A right-button release on a track header control; true when it took it.
bool HeaderRightClick(ProjektInfo* project, LONG x, LONG y);

// The object drag between a press and its release: running, leaving the
// window, and the project it started in.
bool IsObjectDragRunning();
bool IsObjectDragLeaving();
ProjektInfo* GetObjectDragSource();
// A drag step outside every project window.
void ObjectDragOutOfWindow(LONG screenX, LONG screenY);
// A range of a wave project being dragged to another project, and its
// source. Over no project window: the cursor shows whether the point is the
// main window's free area (a drop there makes a new virtual project); the
// release there makes it (returned) or ends the drag.
bool IsRangeDropRunning();
ProjektInfo* GetRangeDropSource();
void RangeDropOutside(bool overFreeArea);
ProjektInfo* RangeDropReleasedOutside(bool overFreeArea);
// Whether a ruler drag (range from the ruler) runs.
bool IsRulerDragRunning();
// Whether a range drag runs.
bool IsRangeDragRunning();
// Ends every gesture and hover state (capture lost).
void ResetArrangeHover();

// Times (system milliseconds) of the last range marked with the mouse and
// of the last object selected by a click; the Delete command of a virtual
// project deletes the selected objects when the click came later.
extern DWORD g_RangeMarkTime;
extern DWORD g_ObjectClickTime;

// Hit tests.
// The index of the track whose display holds the point (3-pixel
// tolerance), -1 if none.
LONG TrackIndexAt(ProjektInfo* project, LONG x, LONG y);
// That track's display record (and the track), or null.
DisplayInfo* TrackDisplayAt(ProjektInfo* project, LONG x, LONG y, SampleInfo** track);
// The track whose header holds the point, -1 if none.
LONG TrackHeaderAt(ProjektInfo* project, LONG x, LONG y);
// The display whose level scale holds the point, the display index + 3 for
// its time ruler, -1 if none.
LONG RulerAt(ProjektInfo* project, LONG x, LONG y);
// 0 off the marker and grid bar above a display, 1 on its upper half, 2 on
// its lower half; the sample under x and the display index go out.
LONG BarAt(ProjektInfo* project, LONG x, LONG y, LONG* position, LONG* display);
// Whether x lies within `pixels` of a range border on the display's ruler.
bool NearRangeBorder(ProjektInfo* project, LONG x, LONG y, LONG pixels);
