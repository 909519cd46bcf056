// The crossfade editor of virtual projects: it finds the crossfade (or the
// single fades) to edit from the current range, the visible section or the
// selection, marks its fade-in and fade-out objects, applies curve shape,
// family, length and position changes to them live, stores and recalls the
// crossfade presets, and on OK records one undo step; Cancel returns the
// project to the state before the editor opened.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

// Crossfade marks of objects, set only while the editor is open.
enum : LONG { XF_FADE_OUT_SIDE = 0x1, XF_FADE_IN_SIDE = 0x2, XF_WAS_SELECTED = 0x4 };

// The curve settings of the editor, program-wide: shape -100..100, bit 0 of
// the flags the cosine family, and the levels the preview runs between.
struct CrossfadeCurve {
  SHORT cc_Shape;
  DWORD cc_Flags;
  LONG cc_StartLevel;
  LONG cc_EndLevel;
};
extern CrossfadeCurve g_CrossfadeInCurve;
extern CrossfadeCurve g_CrossfadeOutCurve;

// Template and controls of the editor dialog.
enum : int {
  IDD_CROSSFADE_EDITOR = 1543,
  IDC_XF_OFF = 3,
  IDC_XF_PLAY = 101,
  IDC_XF_IN_SHAPE = 143,
  IDC_XF_IN_LINEAR = 142,
  IDC_XF_IN_EXP = 141,
  IDC_XF_IN_LOG = 145,
  IDC_XF_IN_COSINE = 155,
  IDC_XF_IN_SINCOS = 154,
  IDC_XF_OUT_SHAPE = 149,
  IDC_XF_OUT_LINEAR = 148,
  IDC_XF_OUT_EXP = 147,
  IDC_XF_OUT_LOG = 151,
  IDC_XF_OUT_COSINE = 153,
  IDC_XF_OUT_SINCOS = 152,
  IDC_XF_GET_RANGE = 173,
  IDC_XF_SAMPLES = 205,
  IDC_XF_MILLISECONDS = 206,
  IDC_XF_SMPTE = 207,
  IDC_XF_BARS = 689,
  IDC_XF_GET = 270,
  IDC_XF_SET = 271,
  IDC_XF_OUT_COSINE_CHECK = 470,
  IDC_XF_IN_COSINE_CHECK = 471,
  IDC_XF_LENGTH_LARGE_DOWN = 506,
  IDC_XF_LENGTH_SMALL_DOWN = 507,
  IDC_XF_LENGTH_LARGE_UP = 508,
  IDC_XF_LENGTH_SMALL_UP = 509,
  IDC_XF_MOVE_SMALL_LEFT = 511,
  IDC_XF_MOVE_SMALL_RIGHT = 512,
  IDC_XF_MOVE_LARGE_LEFT = 513,
  IDC_XF_MOVE_LARGE_RIGHT = 514,
  IDC_XF_ASYMMETRIC = 573,
  IDC_XF_IN_OFFSET = 580,
  IDC_XF_OUT_OFFSET = 581,
  IDC_XF_OUTSIDE = 582,
  IDC_XF_SYMMETRIC = 583,
  IDC_XF_INSIDE = 584,
  IDC_XF_PREVIEW = 606,
  IDC_XF_OUT_FADER = 1147,
  IDC_XF_IN_FADER = 1148,
};

// Marks the crossfade to edit and gives its first fade-in and fade-out
// objects (either may be null). Returns the number of objects marked.
LONG FindCrossfade(ProjektInfo* project, PlayListEntry** fadeIn, PlayListEntry** fadeOut);
// The curve settings onto the marked objects (with the shares when not
// negative), the crossfades rebuilt, then the crossfade length changed by
// newLength - oldLength; returns the change achieved. 0 for a wave project.
LONG ApplyCrossfadeSettings(ProjektInfo* project, LONG newLength, LONG oldLength, int quiet, double inShare,
                            double outShare);
// Lengthens (delta > 0) or shortens every marked fade by delta as far as all
// of them can; returns the change achieved.
LONG ChangeMarkedCrossfadeLength(ProjektInfo* project, LONG delta);
// Moves the marked crossfade (fade-in starts and fade-out ends) by delta as
// far as all of them can; returns the move achieved.
LONG MoveMarkedCrossfade(ProjektInfo* project, LONG delta);
// "Crossfade off": the fade-in sides start at `centre` without fade-in or
// crossfade, the fade-out sides lose their fade-out and, with `butt`, end
// at `centre`.
void SwitchCrossfadeOff(ProjektInfo* project, LONG centre, bool butt);
// A typed shape limited to -100..100.
LONG ClampCrossfadeShape(LONG shape);

// The editor for the project (command "Cross&fade Editor..."): IDOK after
// OK (undo step "Use Crossfade Editor"), IDCANCEL after Cancel (the project
// as it was), 0 when it did not open.
int OpenCrossfadeEditor(ProjektInfo* project);
