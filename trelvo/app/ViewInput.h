// Keyboard and mouse input of a project view: the program-wide input state
// (buttons, temporary mouse modes, scrubbing), the keys shared by the view
// and the tool windows, the wheel's scrolling and zooming, keyboard and
// mouse scrubbing, the play start from the cursor, the click-versus-drag
// test, which menu a right button opens, and the view's mouse cursor.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
class CVex4View;

// Key-message flags (the high word of lParam): bit 14 marks an auto-repeat.
constexpr UINT kKeyRepeatFlag = 0x4000;

// Mouse modes (GetMouseMode).
enum : LONG {
  MOUSE_RANGES = 1,
  MOUSE_OBJECTS = 2,
  MOUSE_VOLUME = 4,
  MOUSE_DRAW_VOLUME = 32,
  MOUSE_DRAW_PANORAMA = 64,
  MOUSE_SCRUB_BIT = 0x80,
  MOUSE_ZOOM = 512,
  MOUSE_CUT = 4096,
  MOUSE_PITCH_STRETCH = 0x2000,  // object volume handles change pitch, end handles stretch
  MOUSE_TOOL_BIT = 0x4000,
};

// Draw-mode flags read by the input.
enum : DWORD {
  DMF_OWN_CURSORS = 0x400,
  DMF_NO_ARRANGE_MOUSE = 0x8000,
  DMF_CLICK_TEST = 0x40000,
};
// The draw mode's click time (its move threshold) in milliseconds: 200 for
// draw mode 1, 0 for draw mode 2.
DWORD DrawModeClickTime(const ProjektInfo* project);
// Press distance in pixels (each direction) that still counts as a click.
constexpr LONG kClickDistance = 20;

bool DoKeyDown(ProjektInfo* project, UINT key, UINT repeatCount, UINT flags, HWND window);
bool DoKeyUp(ProjektInfo* project, UINT key, UINT repeatCount, UINT flags);

// The wheel over a project view: one step per message (delta sign), with
// the Shift and Ctrl states. Returns whether the view changed.
bool DoMouseWheel(ProjektInfo* project, short delta, bool shift, bool ctrl);
// The middle button: the play toggle.
void DoMiddleButton(ProjektInfo* project);

// The steps of the wheel on the current display (0 when none is set).
// Horizontal: a twelfth of the section left or right; half or twice the
// section width (not below 8 samples). Vertical: half a section up or down;
// the amplitude span (wave project) or the track window (VIP) narrowed or
// widened; the waveform height of a VIP's objects doubled or halved.
bool ScrollModeStep(ProjektInfo* project, int direction);
bool ZoomSectionStep(ProjektInfo* project, bool in);
bool HalfSectionVertical(ProjektInfo* project, bool up);
bool ZoomTrackStep(ProjektInfo* project, bool in);
bool ZoomWaveStep(ProjektInfo* project, bool in);

// ---- Program-wide input state (main thread) -----------------------------

bool IsLeftButtonDown();
void SetLeftButtonDown(bool down);
// The space-released mark (set by a Space key-up that is no auto-repeat).
bool TakeSpaceReleased();
bool IsKHeld();
// A drag that may continue in another project window.
void SetCrossWindowDrag(bool on);
bool IsCrossWindowDrag();
// Set when a project activation used up the click that caused it.
void SetIgnoreNextClick(bool on);
bool IsShiftSeen();
// The mouse mode the "." or "-" key switched away from (-1: none), and
// whether it comes back at the button release.
LONG GetSavedMouseMode();
bool IsMouseModeRestorePending();
// Restores a mouse mode whose key went up while the button was held.
void RestorePendingMouseMode();
// The right button edits instead of opening menus.
void SetRightButtonEditing(bool on);
bool IsRightButtonEditing();

// What the left press handed to the arrangement.
struct DragStartRecord {
  ProjektInfo* project;
  void* display;  // the track display under the press
  CVex4View* view;
  BYTE mayStart;
  BYTE modifiers;  // bit 0 Shift, bit 1 Ctrl
};
const DragStartRecord& GetDragStart();
// The main frame's timer: while the left button drags, the mouse beyond a
// display's end scrolls it (Ctrl pressed after the press widens it).
void ViewAutoScrollTick();

// ---- Mouse messages of the view ---------------------------------------------

// Left press at a client point (x, y as the window gives them).
void ViewLeftDown(CVex4View* view, UINT flags, POINT point);
void ViewLeftUp(CVex4View* view, UINT flags, POINT point);
void ViewMove(CVex4View* view, UINT flags, POINT point);
// The click test of the last move: the time since the press reached the
// click time; the mouse counts as moved.
bool LastMoveTimeExceeded();
bool LastMoveMoved();
void ViewRightDown(CVex4View* view, UINT flags, POINT point);
void ViewRightUp(CVex4View* view, UINT flags, POINT point);
void ViewLeftDoubleClick(CVex4View* view, UINT flags, POINT point);
void ViewRightDoubleClick(CVex4View* view, UINT flags, POINT point);
void ViewCaptureLost();

// Which menu a right press or release opens at a point (client pixels of
// the view, x and y as the arrangement sees them).
enum class ViewMenu {
  None,
  Arrange,      // the arrangement's own right-button handling
  Routing,      // a track's output or mute area
  RecordInput,  // a track's record or input area
  TrackType,    // the track menu button, or a release on a track header
  Grid,
  Locator,
  Vertical,     // a display's level scale
  Horizontal,   // a display's time ruler
  TimeEdit,
  Object,       // a release over a track with a selected object
  Track,        // a release over any other track
  Video,
  Project,      // a release outside the tracks
  General,      // the right-button editing mode's menu
};
ViewMenu RightPressMenu(ProjektInfo* project, LONG x, LONG y);
ViewMenu RightReleaseMenu(ProjektInfo* project, LONG x, LONG y);

// ---- Scrubbing and play start ----------------------------------------------

// The keyboard scrub runs (Insert or keypad 0 held).
bool IsKeyboardScrub();
// Scrubbing: playback follows the mouse over the display `display`.
void StartMouseScrub(ProjektInfo* project);
void StopMouseScrub(ProjektInfo* project);
void SetScrubDisplay(LONG display);
// The cursor a scrub started from (put back when it ends): the arrow keys
// move it to where their steering left playback.
void SetScrubOrigin(LONG position);
// Starts playback (or recording of an armed virtual project) from the
// cursor.
void StartPlayFromCursor(ProjektInfo* project);

// ---- Cursor --------------------------------------------------------------

// The view's cursor at a client point (x and y as the arrangement sees
// them); null for the window's default cursor.
HCURSOR ViewCursorAt(ProjektInfo* project, LONG x, LONG y);
