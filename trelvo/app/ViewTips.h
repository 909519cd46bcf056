// The tool tip of a project view and its texts: objects and their handles,
// envelope points, markers, the cursor and ranges on the marker bar. The
// same builders serve the arrangement while it drags, so the tip follows
// the changing value.
#pragma once

#include <string>

#include "host/afx/Afx.h"

class CToolTip;
class CVex4View;
struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

// The view's tool tip, made on first use (null without a window).
CToolTip* GetViewToolTip(CVex4View* view, bool make);
// The view's tip goes with it (its hover timer would ask a view that is gone).
void ForgetViewToolTip(CVex4View* view);
// The view passes its mouse moves (no button held) and presses.
void RelayViewTipMove(CVex4View* view, UINT flags, POINT point);
void HideViewTip(CVex4View* view);

// The text of a track header control's tip: 635 with the track's number
// and name, 640 and 641 with its play and record device, the others with
// the number.
std::string HeaderTipText(ProjektInfo* project, UINT textId, LONG index);

// The hover text of a point of the view; false when there is none (and
// always while playing). With a tip its text is set.
bool GetHoverText(CToolTip* tip, ProjektInfo* project, LONG x, LONG y, std::string* text);

// Values shown in the texts.
double ObjectVolumeDb(LONG volume);  // 65536 = 0 dB
// A panorama point: the text number (658 middle, 663 left, 664 right) and
// the level shown.
UINT PanoramaPointText(LONG value, double* level);
std::string MarkerLabel(ProjektInfo* project, const PlayListEntry* marker);
// The tip of an envelope point of the kind (0 volume, 1 panorama, the others
// in percent) with value v (-32768..32767) at the position.
std::string EnvelopePointTipText(ProjektInfo* project, LONG kind, LONG value, LONG position);

// Handle kinds of the object texts.
enum : LONG {
  OTK_VOLUME = 0,
  OTK_START = 1,
  OTK_END = 2,
  OTK_FADE_IN = 3,
  OTK_FADE_OUT = 4,
  OTK_MOVE = 5,
  OTK_FADE_OFFSET_START = 6,
  OTK_FADE_OFFSET_END = 7,
  OTK_NONE = 8,
  OTK_PITCH = 9,  // the volume handle in the pitch and stretch mouse mode
};
std::string ObjectHandleTipText(ProjektInfo* project, const PlayListEntry* object, LONG kind);
// While an object is edited: its times go to the time fields (start and
// length, length and end, or all three) and its tip shows the edited value.
void ShowObjectTip(ProjektInfo* project, PlayListEntry* object, LONG kind);
