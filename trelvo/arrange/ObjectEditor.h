// The object editor: one modeless dialog for the whole program that edits
// an object of a virtual project in place (name, lock, channel switches,
// volume, fades and offsets), so that playback hears every change at once.
// It keeps a backup of the object taken when it opened: Cancel puts it
// back, OK records one undo step when the object differs from it and
// copies exactly the changed settings to the other selected objects.
#pragma once

#include <string>

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

enum : int {
  IDD_OBJECT_EDITOR = 2151,
  IDC_OE_APPLY_ALL = 5,
  IDC_OE_PLAY = 101,
  IDC_OE_SWAP = 109,
  IDC_OE_FADE_IN_CURVE = 143,
  IDC_OE_FADE_OUT_CURVE = 149,
  IDC_OE_FADE_OUT_LENGTH = 154,
  IDC_OE_NAME = 155,
  IDC_OE_FADE_IN_LENGTH = 156,
  IDC_OE_RESET_PITCH = 202,
  IDC_OE_PITCH = 218,
  IDC_OE_PITCH_FACTOR = 219,
  IDC_OE_RESET_VOLUME = 200,
  IDC_OE_FADE_GET = 270,
  IDC_OE_FADE_SET = 271,
  IDC_OE_FX_BYPASS = 301,
  IDC_OE_MUTE_LEFT = 302,
  IDC_OE_LOCK = 303,
  IDC_OE_MUTE_RIGHT = 331,
  IDC_OE_VOLUME_FADER = 424,
  IDC_OE_INVERT_LEFT = 483,
  IDC_OE_INVERT_RIGHT = 484,
  IDC_OE_ASYMMETRIC = 573,
  IDC_OE_FADE_IN_OFFSET = 580,
  IDC_OE_FADE_OUT_OFFSET = 581,
  IDC_OE_FADE_OUTSIDE = 582,
  IDC_OE_FADE_SYMMETRIC = 583,
  IDC_OE_FADE_INSIDE = 584,
  IDC_OE_NEXT = 715,
  IDC_OE_PREVIOUS = 716,
  IDC_OE_VOLUME_DB = 1010,
};

// The undo step of the editor, "Use Object Editor".
constexpr UINT kObjectEditorUndo = 581;
// The modification count the editor gives an unmodified project while the
// object differs from its backup.
constexpr LONG kEditorModifiedMark = 2234567;

// The volume fader (positions 0 to 110, 90 = 0 dB) and the typed dB value.
double FaderPositionDb(LONG position);
LONG VolumeFromFaderPosition(LONG position);
LONG FaderPositionFromVolume(LONG volume);
LONG FaderPositionFromDb(double db);
// A typed dB value: limited to -200 .. 200, the volume to 1 .. 0x7FFF0000.
LONG VolumeFromTypedDb(double db);

// "Object Editor" and, with an object, " \"name\"  (Track n)", " *" while
// it differs from the backup.
std::string ObjectEditorCaption(const ProjektInfo* project, const PlayListEntry* object, LONG track, bool changed);

// Opens the editor on the object (none: the first selected object of the
// track, then of any track; "No objects selected" without one), or closes
// an open editor (a toggle). 1 when it opened.
int OpenObjectEditor(ProjektInfo* project, LONG track, PlayListEntry* object);
// Closes an open editor (of that project when one is given), recording the
// undo step when the object changed unless noUndo.
void CloseObjectEditor(ProjektInfo* project, bool noUndo);
HWND GetObjectEditorWindow();
PlayListEntry* GetObjectEditorObject();
const PlayListEntry* GetObjectEditorBackup();
// The object under a point of a track (the topmost of overlapping ones).
PlayListEntry* ObjectUnderPoint(ProjektInfo* project, LONG x, LONG y, LONG* track);

// What the editor's buttons and fields do (also used by its window).
void ObjectEditorOk();
void ObjectEditorCancel();
void ObjectEditorApplyToSelected();
// A fade length typed (samples): the reachable part of the change is made;
// the length the object got.
LONG ObjectEditorSetFadeLength(bool fadeIn, LONG samples);
// A pitch typed in semitones or as a factor (0 is ignored): outside the
// resample mode held to -12 .. 12 with a beep. The pitch the object got.
float ObjectEditorSetPitch(float semitones);
float ObjectEditorSetPitchFactor(float factor);
// A fade curve value typed (limited to -100 .. 100; the family kept) and
// the curve buttons (linear, exponential, inverse exponential, cosine,
// sine); the curve value the object got.
LONG ObjectEditorSetFadeCurve(bool fadeIn, LONG value);
enum FadeCurveButton { FCB_LINEAR, FCB_EXPONENTIAL, FCB_INVERSE, FCB_COSINE, FCB_SINE };
void ObjectEditorFadeCurveButton(bool fadeIn, FadeCurveButton button);
// "Fade inside", "symmetric", "outside": both offsets 0, 50 or 100 %.
void ObjectEditorSetFadeOffsets(float percent);
// Volume from the fader or the dB field.
void ObjectEditorSetFaderPosition(LONG position);
void ObjectEditorSetVolumeDb(double db);
// The global crossfade settings: "&Set" takes the object's, "&Get" gives
// them to the object (its fade lengths limited to what the object allows).
struct GlobalCrossfade {
  SHORT gc_FadeInCurve, gc_FadeOutCurve;
  LONG gc_FadeInMs, gc_FadeOutMs;
  float gc_FadeInOffset, gc_FadeOutOffset;
};
extern GlobalCrossfade g_GlobalCrossfade;
void ObjectEditorSetGlobalFades();
void ObjectEditorGetGlobalFades();

// Waits until Escape is up (so that the Escape that cancelled does not
// reach the window below), at most `timeout` ms; false when it timed out.
// Tests put in their own key state.
using KeyStateProc = SHORT (*)(int key);
void SetEditorKeyState(KeyStateProc proc);
bool WaitForEscapeRelease(DWORD timeout);
