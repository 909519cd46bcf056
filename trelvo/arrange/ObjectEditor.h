// The object editor: one modeless dialog for the whole program that edits
// an object of a virtual project in place (name, lock, channel switches,
// volume, fades and offsets), so that playback hears every change at once.
// It keeps a backup of the object taken when it opened: Cancel puts it
// back, OK records one undo step when the object differs from it and
// copies exactly the changed settings to the other selected objects.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/user/MessageQueue.h"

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
  // Colours, fade resets, curve faders and the preview area.
  IDC_OE_SAMPLE_COLOUR = 3,
  IDC_OE_BACK_COLOUR = 4,
  IDC_OE_FADE_IN_RESET = 199,
  IDC_OE_FADE_OUT_RESET = 197,
  IDC_OE_FADE_IN_FADER = 1837,
  IDC_OE_FADE_OUT_FADER = 1838,
  IDC_OE_FADE_PREVIEW = 606,
  // Pages.
  IDC_OE_PAGE_EFFECTS = 962,
  IDC_OE_PAGE_FADES = 963,
  IDC_OE_PAGE_TIME_PITCH = 964,
  IDC_OE_MINI = 1173,
  IDC_OE_MAXI = 1174,
  // Pan.
  IDC_OE_PAN_KNOB = 1024,
  IDC_OE_WIDTH_KNOB = 1025,
  IDC_OE_PAN_LABEL = 485,
  IDC_OE_WIDTH_LABEL = 486,
  IDC_OE_PAN_EDIT = 203,
  IDC_PAN_MODE_BALANCE = 160,
  IDC_PAN_MODE_LAW = 161,
  IDC_PAN_MODE_PANORAMA = 162,
  IDC_PAN_MODE_VOLUME = 163,
  IDC_PAN_RESET = 1071,
  // Position, pitch and stretch.
  IDC_OE_START = 681,
  IDC_OE_LENGTH = 682,
  IDC_OE_END = 683,
  IDC_OE_PITCH_KNOB = 1121,
  IDC_OE_STRETCH_KNOB = 1122,
  IDC_OE_MODE_STRETCH = 679,
  IDC_OE_MODE_BEATS = 680,
  IDC_OE_MODE_RESAMPLE = 690,
  IDC_OE_STRETCH_LENGTH = 216,
  IDC_OE_STRETCH_FACTOR = 217,
  // Volume, gain and AUX.
  IDC_OE_NORMALIZE = 201,
  IDC_OE_GAIN_FADER = 425,
  IDC_OE_GAIN_DB = 1011,
  IDC_OE_AUX1_FADER = 1080,
  IDC_OE_AUX2_FADER = 1081,
  IDC_OE_AUX1_FIELD = 1082,
  IDC_OE_AUX2_FIELD = 1085,
  IDC_OE_AUX1_LABEL = 1083,
  IDC_OE_AUX2_LABEL = 1084,
  IDC_OE_AUX_EDIT = 212,
  IDC_OE_ROUTING = 855,
  // EQ and dynamics.
  IDC_OE_EQ_LOW = 472,
  IDC_OE_EQ_MF1 = 473,
  IDC_OE_EQ_HIGH = 474,
  IDC_OE_EQ_MF2 = 475,
  IDC_OE_EQ_LOW_LABEL = 357,
  IDC_OE_EQ_MF1_LABEL = 358,
  IDC_OE_EQ_HIGH_LABEL = 359,
  IDC_OE_EQ_MF2_LABEL = 232,
  IDC_OE_EQ_ON = 1835,
  IDC_OE_EQ_EDIT = 233,
  IDC_OE_DYN_RATIO = 470,
  IDC_OE_DYN_THRESHOLD = 471,
  IDC_OE_DYN_RATIO_LABEL = 360,
  IDC_OE_DYN_THRESHOLD_LABEL = 361,
  IDC_OE_DYN_ON = 1834,
  IDC_OE_DYN_EDIT = 204,
  // Effect inserts.
  IDC_OE_FX_ON = 3804,
  IDC_OE_SOUND_FX = 209,
  IDC_OE_FX_RESET = 3805,
  IDC_OE_CLEAN_FX = 210,
  IDC_OE_FX_SLOT1 = 1075,
  IDC_OE_FX_SLOT2 = 1078,
  IDC_OE_FX_SLOT3 = 1079,
  IDC_OE_FX_SLOT1_ON = 1831,
  IDC_OE_FX_SLOT1_EDIT = 222,
  IDC_OE_FX_SLOT2_EDIT = 224,
  IDC_OE_FX_SLOT3_EDIT = 226,
  // DirectX plug-ins.
  IDC_OE_DX_ON = 512,
  IDC_OE_DX_EDIT = 208,
  IDC_OE_DX_RESET = 3806,
  IDC_OE_DX_SLOT1 = 1012,
  IDC_OE_DX_SLOT2 = 1076,
  IDC_OE_DX_SLOT3 = 1077,
  IDC_OE_DX_SLOT1_ON = 1828,
  IDC_OE_DX_SLOT1_EDIT = 228,
  IDC_OE_DX_SLOT2_EDIT = 230,
  IDC_OE_DX_SLOT3_EDIT = 231,
  // Effect settings clipboard.
  IDC_OE_FX_COPY = 517,
  IDC_OE_FX_PASTE = 518,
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

// Pages: the template in use (kept over closing) and a switch by one of
// the page buttons or the Mini and Max boxes; the backup of the first
// opening stays.
int GetObjectEditorTemplate();
void ObjectEditorSwitchPage(int button);

// A fade offset typed in percent (limited to 0 .. 100) and the dialog's
// offset now.
void ObjectEditorTypeFadeOffset(bool fadeIn, double percent);
float ObjectEditorFadeOffset(bool fadeIn);
// A curve fader at a position (0 .. 200, 100 straight); the curve value.
LONG ObjectEditorSetCurveFader(bool fadeIn, LONG position);
// Pan or width knob at a position 0 .. 200.
void ObjectEditorSetPanKnob(bool width, LONG position);
// Pitch and stretch knobs, the stretch factor (0 ignored) and the stretch
// length (arrangement samples over the unstretched length); outside the
// resample mode held to 0.5 .. 2 with a beep. The factor the object got.
void ObjectEditorSetPitchKnob(LONG position);
void ObjectEditorSetStretchKnob(LONG position);
double ObjectEditorSetStretchFactor(double factor);
double ObjectEditorSetStretchLength(LONG samples);
// 0 time stretching, 1 beat marker mode, 2 resample.
void ObjectEditorSetStretchMode(int mode);
// "Reset": no pitch, unstretched.
void ObjectEditorResetPitchStretch();
// The start field: the selected objects move (one undo step of their
// own, kept by Cancel); the move made. The length field: the length the
// object got.
LONG ObjectEditorSetStart(LONG start);
LONG ObjectEditorSetLength(LONG length);
// EQ knobs (bands Low, MF1, High, MF2; positions 0 .. 400, 200 = 0 dB) and
// the dynamics ratio or threshold knob.
// "Edit..." of the EQ and of the dynamics: the section is switched on and
// its dialog runs modally on the object; 1 when it ended with OK (else the
// section's settings are as before).
int ObjectEditorEditEq();
int ObjectEditorEditDynamics();
// "Norm.": the object's volume set so that its peak reaches the normalise
// level ("NormFaktor" percent), as its own undo step. The objects changed.
int ObjectEditorNormalize();
void ObjectEditorSetEqKnob(int band, LONG position);
void ObjectEditorSetDynamicsKnob(bool ratio, LONG position);
// "FX Bypass" and the inserts' "ON" (without chains it opens the rack).
void ObjectEditorSetFxBypass(bool on);
void ObjectEditorInsertsOn(bool on);
// Insert slots: the type in slot n, a type chosen for it (0 "No Effect"
// removes the effect), the slot's "ON".
LONG ObjectEditorInsertSlotType(int slot);
void ObjectEditorSetInsertSlot(int slot, LONG type, bool edit);
void ObjectEditorToggleInsertSlot(int slot);
// The effect settings clipboard: chains, EQ, dynamics and their switches.
void ObjectEditorCopyEffects();
void ObjectEditorPasteEffects();
bool ObjectEditorClipboardFull();

// The editor's keys, before the main frame's accelerators: true when it
// took the message (space plays, keys typed into a field reach the field).
bool ObjectEditorPreTranslate(MSG* message);

// Waits until Escape is up (so that the Escape that cancelled does not
// reach the window below), at most `timeout` ms; false when it timed out.
// Tests put in their own key state.
using KeyStateProc = SHORT (*)(int key);
void SetEditorKeyState(KeyStateProc proc);
bool WaitForEscapeRelease(DWORD timeout);
