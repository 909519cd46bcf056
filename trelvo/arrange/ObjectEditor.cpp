/*
 * Runs a modeless dialog that edits one object of a virtual project in place. Controls write
 * straight into the object through the ObjectEditor... functions, which end in a caption update
 * and a delayed redraw; the Refresh functions go the other way and raise a flag so that their own
 * writes are not taken for typing. A detached backup, taken at opening, shows whether something
 * changed and lets Cancel go back. Switching pages closes the dialog and reopens it with another
 * template on the same backup. Because closing resets the shared editor state, callers must copy
 * what they need from it first.
 */
#include "trelvo/arrange/ObjectEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "host/kernel/Time.h"
#include "host/user/CommCtrl.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "trelvo/arrange/ColourDialog.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/arrange/KeyMoves.h"
#include "trelvo/arrange/ObjectEditorPages.h"
#include "trelvo/media/FilterGraphs.h"
#include "trelvo/arrange/ObjectPanSettings.h"
#include "trelvo/arrange/CompressorDialog.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/arrange/ObjectNormalize.h"
#include "trelvo/arrange/ParaEqDialog.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/settings/WindowPlacement.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectChanges.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectEffectBackups.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectHandles.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

// Kept between editors, so one object's fades can be given to another. The times are in ms, so
// they keep their duration at another project rate: 10 ms is 441 samples at 44100 and 480 at
// 48000. The offsets are shares of 0 to 1, while the editor holds percent.
GlobalCrossfade g_GlobalCrossfade{0, 0, 10, 10, 0.0f, 0.0f};

namespace {

constexpr UINT kTextObjectEditor = 876;
constexpr UINT kTextTrack = 1088;
constexpr UINT kTextNoObjects = 21250;
constexpr UINT_PTR kChangeTimer = 1;
constexpr UINT kChangeDelay = 200;
// The longest time in ms that Cancel waits for the Escape key to come up.
constexpr DWORD kEscapeWait = 1000;
// A volume of 65535 is 0 dB, so this upper limit lies near +90.3 dB and still fits a LONG.
constexpr LONG kMaxVolume = 0x7FFF0000;

// The open editor.
struct Editor {
  // Set while WM_INITDIALOG runs and cleared before the window is destroyed. It can be null while
  // `object` is set; the control helpers then do nothing and most setters still change the object.
  HWND window = nullptr;
  ProjektInfo* project = nullptr;
  // Belongs to its track's list; the editor changes it but does not free it.
  PlayListEntry* object = nullptr;
  // Counts from 0; the caption shows it plus one.
  LONG track = 0;
  // While this is set, EN_CHANGE, EN_KILLFOCUS and scroll messages are ignored. Without it, a
  // value written by Refresh would come back rounded as if the user had typed it.
  bool updating = false;  // the dialog writes its own fields
  // The object stores the same offsets as shares: 50 here is 0.5 in ple_FadeInShare.
  float fadeInOffset = 0, fadeOutOffset = 0;  // percent
  int stretchMode = 0;  // 0 time stretching, 1 beat markers, 2 resample
  // Index 0 is the fade-in, 1 the fade-out.
  bool clampWarned[2] = {false, false};  // a reachable fade length was written
  // In the order of kTimeIds. Owned here and deleted by Destroy; an entry is null where the page
  // has no such field.
  CSmpteEdit* times[4] = {};  // start, length, end, stretch length
};
Editor gEditor;
// The object as it was at opening or at the last apply to the selection, linked into no track. It
// stands outside Editor because Finish resets that struct, while a page switch has to carry the
// backup over.
PlayListEntry* gBackup = nullptr;
// Null means that the system's key state is asked.
KeyStateProc gKeyState = nullptr;
// The template in use (kept over closing) and why the editor reopens.
int gTemplate = IDD_OE_EFFECTS;
// RO_PAGE is the value that makes OpenObjectEditor keep the standing backup; with the others a new
// one is taken.
enum Reopen { RO_NONE = 0, RO_PREVIOUS = 1, RO_NEXT = 2, RO_PAGE = 3 };
int gReopen = RO_NONE;

// The effect settings clipboard: the effect part of one object.
struct EffectClipboard {
  // Tells a copy of an object without effects, where `chains` is null, from an empty clipboard.
  // Pasting the first clears the target's effects; pasting the second does nothing.
  bool full = false;
  // Duplicates owned by the clipboard, so they outlive the object they came from.
  CAudioEffChain** chains = nullptr;
  LONG count = 0;
  EqBand eq[4]{};
  DynamicsBlock dynamics{};
  DWORD flags = 0, flags2 = 0;
};
EffectClipboard gClipboard;
// The bits a paste replaces in the target; its other flags stay. 0x20000 is the effect bypass box.
// Below, 0x0400 is the EQ, 0x1000 the dynamics, and 0x2000 means that the inserts are off.
constexpr DWORD kEffectFlags = 0x00020000u;
constexpr DWORD kEffectFlags2 = 0x0100u | 0x0400u | 0x0800u | 0x1000u | 0x2000u;

// A value through its text, as a knob writes it into its field.
std::string FormatFixed(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The index is shared with gEditor.times, and InitControls picks the field style by it: 1 and 3
// are durations, and 3 may be negative.
const int kTimeIds[4] = {IDC_OE_START, IDC_OE_LENGTH, IDC_OE_END, IDC_OE_STRETCH_LENGTH};

bool Differs() {
  return gEditor.object && ObjectDiffersFromBackup(gEditor.project, gEditor.object, gBackup, true);
}

// Does nothing without a backup. The pointer is cleared, so a second call is harmless.
void FreeBackup() {
  if (!gBackup) return;
  ClearPlayListEntry(gBackup);
  FreePlayListEntry(gBackup);
  gBackup = nullptr;
}

// Replaces the former backup. Flags, start and end are set by hand after the copy, because Cancel
// takes the object's length and second flags from them. If no entry can be created, the backup
// stays null and Cancel leaves the object as edited.
void TakeBackup(ProjektInfo* project, PlayListEntry* object) {
  FreeBackup();
  gBackup = CreatePlayListEntry(__FILE__, __LINE__);
  if (!gBackup) return;
  CopyObjectData(project, gBackup, object, OC_OBJECT_ID | OC_SECOND_FLAGS);
  gBackup->ple_Flags2 = object->ple_Flags2;
  gBackup->ple_StartZeit = object->ple_StartZeit;
  gBackup->ple_EndZeit = object->ple_EndZeit;
  BackupObjectEffects(object);
}

// Searches all tracks in order and returns -1 when the object is in none of them. Refresh then
// keeps the last known index.
LONG TrackOf(ProjektInfo* project, const PlayListEntry* object) {
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o == object) return i;
  return -1;
}

// Compares with the backup, so it must run before Finish frees that backup or TakeBackup replaces
// it.
void RecordUndoWhenChanged() {
  if (Differs()) SaveUndoSnapshot(gEditor.project, kObjectEditorUndo, 0, 0);
}

// Marks an unmodified project with kEditorModifiedMark instead of a plain count. Cancel can then
// tell that the editor alone caused the modified state and set the count back to 0; a count that
// was not 0 is left as it is.
void UpdateCaption() {
  const bool changed = Differs();
  ProjektInfo* p = gEditor.project;
  if (changed && p && p->pi_Changes == 0) {
    p->pi_Changes = kEditorModifiedMark;
    UpdateProjectStatusText(p);
  }
  if (!gEditor.window) return;
  SetWindowText(gEditor.window, ObjectEditorCaption(p, gEditor.object, gEditor.track, changed).c_str());
  if (HWND apply = GetDlgItem(gEditor.window, IDC_OE_APPLY_ALL)) EnableWindow(apply, changed);
}

// Every change ends here: one caption update now, one redraw of the
// project 200 ms after the last change.
void Changed() {
  // Killing and setting the timer restarts the delay, so dragging a knob does not redraw the
  // project at each step.
  if (gEditor.window) {
    KillTimer(gEditor.window, kChangeTimer);
    SetTimer(gEditor.window, kChangeTimer, kChangeDelay, nullptr);
  }
  UpdateCaption();
}

// Cuts off fractions of a sample: 3 ms at 44100 is 132.3, so 132. SamplesToMs turns 132 back into
// 2 ms, not 3, so lengths should be compared after the same conversions, as TypedFadeLength does.
LONG MsToSamples(const ProjektInfo* p, double ms) { return static_cast<LONG>(p->pi_Rate * ms * 0.001); }
// The product is taken in 64 bits; in 32 bits it would overflow above 2147483 samples, about 48
// seconds at 44100. A rate of 0 gives 0.
LONG SamplesToMs(const ProjektInfo* p, LONG samples) {
  return p->pi_Rate > 0 ? static_cast<LONG>(static_cast<LONGLONG>(samples) * 1000 / p->pi_Rate) : 0;
}

// A missing control is skipped. The templates differ in what they contain, so the refresh
// functions can name all controls without asking which page is open.
void SetText(int id, const char* text) {
  if (gEditor.window && GetDlgItem(gEditor.window, id)) SetDlgItemText(gEditor.window, id, text);
}
void SetCheck(int id, bool on) {
  if (gEditor.window && GetDlgItem(gEditor.window, id)) CheckDlgButton(gEditor.window, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Trackbars stand for the skin's faders and knobs: a vertical one has its
// top (the highest position) upwards.
bool Vertical(HWND bar) { return bar && (GetWindowLongPtr(bar, GWL_STYLE) & TBS_VERT); }
LONG BarMax(HWND bar) { return static_cast<LONG>(SendMessage(bar, TBM_GETRANGEMAX, 0, 0)); }
// Takes the logical position, where higher means more. A vertical trackbar counts from its top, so
// the value is mirrored: with a maximum of 110, position 90 is sent as 20, and BarPosition turns
// 20 back into 90. The clamp uses the bar's current range, so SetRange has to come first.
void SetBar(int id, LONG position) {
  HWND bar = gEditor.window ? GetDlgItem(gEditor.window, id) : nullptr;
  if (!bar) return;
  const LONG top = BarMax(bar);
  position = std::clamp<LONG>(position, 0, top);
  SendMessage(bar, TBM_SETPOS, TRUE, Vertical(bar) ? top - position : position);
}
LONG BarPosition(HWND bar) {
  const LONG p = static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0));
  return Vertical(bar) ? BarMax(bar) - p : p;
}
// Both limits travel as 16-bit words in one parameter, with the minimum 0 in the low word. The
// largest range used here is 400.
void SetRange(int id, LONG top) {
  if (HWND bar = GetDlgItem(gEditor.window, id)) SendMessage(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, top));
}
void SetFader(LONG position) { SetBar(IDC_OE_VOLUME_FADER, position); }

void SetTextF(int id, const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  SetText(id, text);
}
void Enable(int id, bool on) {
  if (HWND c = gEditor.window ? GetDlgItem(gEditor.window, id) : nullptr) EnableWindow(c, on);
}
bool Checked(int id) { return gEditor.window && IsDlgButtonChecked(gEditor.window, id) == BST_CHECKED; }

// Null when the open page lacks the field; SetTime then does nothing.
CSmpteEdit* TimeField(int id) {
  for (int i = 0; i < 4; ++i)
    if (kTimeIds[i] == id) return gEditor.times[i];
  return nullptr;
}
void SetTime(int id, LONG value) {
  if (CSmpteEdit* e = TimeField(id)) e->SetValue(value);
}

// The user's stretch: source samples per arrangement sample over what the
// source's own rate gives.
double UserRate(const PlayListEntry* o) {
  const double base = o->ple_SourceRateFactor > 0 ? o->ple_SourceRateFactor : 1.0;
  return o->ple_RateFactor / base;
}
// The length the object has unstretched.
LONG UnstretchedSpan(const PlayListEntry* o) {
  return static_cast<LONG>(std::lround((o->ple_EndZeit - o->ple_StartZeit) * UserRate(o)));
}

void RefreshPositions() {
  PlayListEntry* o = gEditor.object;
  SetTime(IDC_OE_START, o ? o->ple_StartZeit : 0);
  SetTime(IDC_OE_LENGTH, o ? o->ple_EndZeit - o->ple_StartZeit : 0);
  SetTime(IDC_OE_END, o ? o->ple_EndZeit : 0);
}

// The stretch knob is logarithmic with its middle at 30: factor 1 gives 30, factor 2 gives 60 and
// factor 0.5 gives 0. The pitch knob has ten steps per semitone around 120, so -12 is 0 and +12 is
// 240. The knob setters hold the inverse formulas and must change together with these.
void RefreshKnobs() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  const double rate = UserRate(o);
  SetBar(IDC_OE_STRETCH_KNOB, static_cast<LONG>(100.0 * std::log10(rate > 0 ? 1.0 / rate : 1.0) + 30));
  SetBar(IDC_OE_PITCH_KNOB, static_cast<LONG>(o->ple_Pitch * 10 + 120));
}

void RefreshPitchStretch() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  // The former state is put back at the end because Refresh calls this with the flag already
  // raised; clearing it here would let the rest of Refresh be read as typing.
  const bool was = gEditor.updating;
  gEditor.updating = true;
  // In resample mode pitch and speed are one quantity, so the object's pitch is derived from its
  // rate: rate 2 gives +12 semitones, rate 0.5 gives -12. A pitch stored separately would be
  // overwritten here.
  if (o->ple_Flags2 & 0x20) o->ple_Pitch = static_cast<float>(12.0 * std::log2(UserRate(o)));
  SetTextF(IDC_OE_PITCH_FACTOR, "%.3f", std::pow(2.0, o->ple_Pitch / 12.0));
  SetTextF(IDC_OE_PITCH, "%0.2f", o->ple_Pitch);
  const double rate = UserRate(o);
  SetTextF(IDC_OE_STRETCH_FACTOR, "%.3f", rate != 0 ? 1.0 / rate : 0.0);
  // This field shows the difference made by stretching, not the whole length: 88200 samples at
  // rate 0.5 show +44100, and a shortened object shows a negative value.
  SetTime(IDC_OE_STRETCH_LENGTH, (o->ple_EndZeit - o->ple_StartZeit) - UnstretchedSpan(o));
  for (int m = 0; m < 3; ++m)
    SetCheck(m == 0 ? IDC_OE_MODE_STRETCH : m == 1 ? IDC_OE_MODE_BEATS : IDC_OE_MODE_RESAMPLE, m == gEditor.stretchMode);
  RefreshKnobs();
  gEditor.updating = was;
}

// The label texts depend on the pan mode as well as on the values, so they are made anew even if
// the numbers are unchanged.
void RefreshPan() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  const PanMode mode = ObjectPanMode(o);
  SetBar(IDC_OE_PAN_KNOB, PanKnobPosition(o->ple_Pan));
  SetBar(IDC_OE_WIDTH_KNOB, PanKnobPosition(o->ple_Width));
  SetText(IDC_OE_PAN_LABEL, PanLabelText(o->ple_Pan, mode).c_str());
  SetText(IDC_OE_WIDTH_LABEL, WidthLabelText(o->ple_Width, mode).c_str());
}

// The EQ knobs in the order Low, MF1, High, MF2 are bands 1 to 4.
const int kEqKnobs[4] = {IDC_OE_EQ_LOW, IDC_OE_EQ_MF1, IDC_OE_EQ_HIGH, IDC_OE_EQ_MF2};
const int kEqLabels[4] = {IDC_OE_EQ_LOW_LABEL, IDC_OE_EQ_MF1_LABEL, IDC_OE_EQ_HIGH_LABEL, IDC_OE_EQ_MF2_LABEL};

void RefreshEqDynamics() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  SetCheck(IDC_OE_EQ_ON, o->ple_Flags2 & 0x0400);
  for (int b = 0; b < 4; ++b) {
    const EqBand& band = o->ple_Eq[b];
    // The first and third band can be pass filters, which have no gain to set, so their knobs are
    // disabled then.
    if (b == 0 || b == 2) Enable(kEqKnobs[b], band.eb_Type != EQ_LOW_PASS && band.eb_Type != EQ_HIGH_PASS);
    // Gains of -20 to +20 dB lie on 0 to 400 in steps of 0.1 dB, with 0 dB at 200. Rounding, not
    // cutting off, keeps a gain such as 0.3 from landing one step too low.
    SetBar(kEqKnobs[b], std::lround((band.eb_Gain + 20.0) * 10.0));
    SetTextF(kEqLabels[b], "%.1f", band.eb_Gain);
  }
  SetCheck(IDC_OE_DYN_ON, o->ple_Flags2 & 0x1000);
  // Twenty steps per unit of ratio from 1 upwards: ratio 3 is position 40. The threshold below has
  // three steps per dB downwards: -20 dB is 60 and -60 dB is 180.
  SetBar(IDC_OE_DYN_RATIO, static_cast<LONG>((o->ple_Dynamics.db_Ratio - 1) * 20));
  SetBar(IDC_OE_DYN_THRESHOLD, static_cast<LONG>(o->ple_Dynamics.db_Threshold * -3));
  SetTextF(IDC_OE_DYN_RATIO_LABEL, "%.1f", o->ple_Dynamics.db_Ratio);
  SetTextF(IDC_OE_DYN_THRESHOLD_LABEL, "%.1f", o->ple_Dynamics.db_Threshold);
}

const int kSlotIds[3] = {IDC_OE_FX_SLOT1, IDC_OE_FX_SLOT2, IDC_OE_FX_SLOT3};

// Runs once per box: one that already has entries is skipped. "No Effect" goes in first, and the
// entries after it carry their effect type as item data, which is how a pick is turned into a
// type.
void FillSlots() {
  for (int id : kSlotIds) {
    HWND box = gEditor.window ? GetDlgItem(gEditor.window, id) : nullptr;
    if (!box || SendMessage(box, CB_GETCOUNT, 0, 0) > 0) continue;
    SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(33369, "No Effect")));
    for (LONG i = 0; i < GetFXRackTypeCount(0); ++i) {
      const LONG type = GetFXRackTypeId(i, 0);
      // The type is attached at the index the box returns, not at the loop counter, which is one
      // behind because of "No Effect".
      const LRESULT at = SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetAudioEffectTypeName(type)));
      SendMessage(box, CB_SETITEMDATA, static_cast<WPARAM>(at), type);
    }
  }
}

// The slots are not stored anywhere: slot s shows the object's effect number s among those
// present. When the effect in the first slot is removed, the following ones therefore move up.
void RefreshInserts() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  // Bit 0x2000 is inverted: set means that the inserts are off.
  SetCheck(IDC_OE_FX_ON, o->ple_FXChainCount > 0 && !(o->ple_Flags2 & 0x2000));
  EffectOwner owner = ObjectEffectOwner(o);
  for (int s = 0; s < 3; ++s) {
    HWND box = gEditor.window ? GetDlgItem(gEditor.window, kSlotIds[s]) : nullptr;
    if (!box) continue;
    const LONG type = GetNthPresentRackEffect(&owner, s);
    LRESULT pick = 0;
    // Starts after "No Effect". A type that the box does not list leaves `pick` at 0.
    for (LRESULT i = 1, n = SendMessage(box, CB_GETCOUNT, 0, 0); i < n; ++i)
      if (SendMessage(box, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == type) pick = i;
    SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(type ? pick : 0), 0);
    CAudioEffChain* chain = nullptr;
    CAudioEffect* e = type ? FindOrCreateTrackEffect(&owner, type, 0, &chain) : nullptr;
    // Counts on the three slot buttons having consecutive ids, as the command handler does. A slot
    // shows as on when its effect is switched on and not bypassed.
    SetCheck(IDC_OE_FX_SLOT1_ON + s, e && e->CheckOn(TRUE) && !e->CheckBypass(TRUE));
  }
  Enable(IDC_OE_FX_PASTE, gClipboard.full);
}

// Gain and AUX only show fixed values.
void RefreshGainAux() {
  SetBar(IDC_OE_GAIN_FADER, 100);
  SetTextF(IDC_OE_GAIN_DB, "%.2f", 0.0);
  for (int id : {IDC_OE_AUX1_FADER, IDC_OE_AUX2_FADER}) SetBar(id, 0);
  for (int id : {IDC_OE_AUX1_FIELD, IDC_OE_AUX2_FIELD}) {
    SetText(id, "off");
    Enable(id, false);
  }
  for (int id : {IDC_OE_AUX1_LABEL, IDC_OE_AUX2_LABEL}) SetText(id, "No AUX");
}

void RefreshPages() {
  SetCheck(IDC_OE_PAGE_EFFECTS, gTemplate == IDD_OE_EFFECTS);
  SetCheck(IDC_OE_PAGE_FADES, gTemplate == IDD_OE_FADES);
  SetCheck(IDC_OE_PAGE_TIME_PITCH, gTemplate == IDD_OE_TIME_PITCH);
  SetCheck(IDC_OE_MINI, gTemplate == IDD_OE_MINI);
  SetCheck(IDC_OE_MAXI, gTemplate == IDD_OE_MAXI);
}

void DrawPreview();

// The fields from the object.
void Refresh() {
  // Fills the controls of whichever page is open. The flag is cleared outright at the end instead
  // of being put back, so a caller that still needs it raised has to raise it again afterwards.
  PlayListEntry* o = gEditor.object;
  if (!gEditor.window || !o) return;
  gEditor.updating = true;
  const LONG track = TrackOf(gEditor.project, o);
  if (track >= 0) gEditor.track = track;
  char text[64];
  SetText(IDC_OE_NAME, o->ple_Name);
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(SamplesToMs(gEditor.project, o->ple_FadeInLength)));
  SetText(IDC_OE_FADE_IN_LENGTH, text);
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(SamplesToMs(gEditor.project, o->ple_FadeOutLength)));
  SetText(IDC_OE_FADE_OUT_LENGTH, text);
  SetTextF(IDC_OE_FADE_IN_OFFSET, "%.4f", gEditor.fadeInOffset);
  SetTextF(IDC_OE_FADE_OUT_OFFSET, "%.4f", gEditor.fadeOutOffset);
  // 65535 gives 0.00 dB. A volume of 0 has no logarithm and is shown as -90.
  const double db = o->ple_Volume > 0 ? 20.0 * std::log10(o->ple_Volume / 65535.0) : -90.0;
  SetTextF(IDC_OE_VOLUME_DB, "%.2f", db);
  SetTextF(IDC_OE_FADE_IN_CURVE, "%.0f", o->ple_FadeInShape);
  SetTextF(IDC_OE_FADE_OUT_CURVE, "%.0f", o->ple_FadeOutShape);
  // Curves run from -100 to 100 and the faders from 0 to 200, so a straight fade stands in the
  // middle.
  SetBar(IDC_OE_FADE_IN_FADER, o->ple_FadeInShape + 100);
  SetBar(IDC_OE_FADE_OUT_FADER, o->ple_FadeOutShape + 100);
  SetFader(std::max<LONG>(0, FaderPositionFromVolume(o->ple_Volume)));
  // These bits have to match the ones that the command handler passes to FlagFromBox for the same
  // boxes.
  SetCheck(IDC_OE_LOCK, o->ple_Flags & 0x4);
  SetCheck(IDC_OE_SWAP, o->ple_Flags & 0x40000);
  SetCheck(IDC_OE_INVERT_LEFT, o->ple_Flags & 0x80000);
  SetCheck(IDC_OE_INVERT_RIGHT, o->ple_Flags & 0x100000);
  SetCheck(IDC_OE_MUTE_LEFT, o->ple_Flags & 0x200000);
  SetCheck(IDC_OE_MUTE_RIGHT, o->ple_Flags & 0x80);
  SetCheck(IDC_OE_ASYMMETRIC, o->ple_Flags & 0x80000000u);
  SetCheck(IDC_OE_FX_BYPASS, o->ple_Flags & 0x20000);
  RefreshPositions();
  RefreshPitchStretch();
  RefreshPan();
  RefreshEqDynamics();
  RefreshInserts();
  RefreshGainAux();
  RefreshPages();
  // Neighbours only while the object is the whole selection.
  const bool alone = CountSelectedObjects(gEditor.project, 0) == 1;
  Enable(IDC_OE_PREVIOUS, alone && PrevEntry(o));
  Enable(IDC_OE_NEXT, alone && NextEntry(o));
  gEditor.updating = false;
  UpdateCaption();
}

// The box's state into a flag bit of the object.
void FlagFromBox(int id, DWORD bit) {
  PlayListEntry* o = gEditor.object;
  const bool on = IsDlgButtonChecked(gEditor.window, id) == BST_CHECKED;
  o->ple_Flags = on ? (o->ple_Flags | bit) : (o->ple_Flags & ~bit);
  Changed();
}

// The window handle is cleared first, so messages sent during destruction find no controls to
// write to. The time fields are unsubclassed before they are deleted, since their windows would
// otherwise still call into freed objects while the dialog goes down.
void Destroy() {
  HWND w = gEditor.window;
  gEditor.window = nullptr;
  for (CSmpteEdit*& e : gEditor.times) {
    if (e && e->m_hWnd) e->UnsubclassWindow();
    delete e;
    e = nullptr;
  }
  if (w) DestroyWindow(w);
}

// The end of the editor: effect backups settled, the object's track drawn.
// A page switch keeps the backup for the editor that follows.
void Finish(bool keepBackup) {
  PlayListEntry* o = gEditor.object;
  ProjektInfo* p = gEditor.project;
  if (gEditor.window) SaveWindowPlacement(gEditor.window, ObjectEditorPlacementKey(gTemplate));
  if (o && !keepBackup) ResetObjectEffects(o, false, true);
  if (!keepBackup) FreeBackup();
  Destroy();
  gEditor = Editor{};
  SetEditedObject(nullptr, nullptr, 0);
  if (p && o) {
    ComputeAllObjectHandles(p);
    RedrawProject(p);
  }
}

// Goes to the neighbour in the same track and makes it the selection; at either end of the list
// nothing happens. The undo step is recorded while the backup still exists. Finish must come
// before OpenObjectEditor, which would otherwise take the call as a request to close.
void Navigate(bool next) {
  PlayListEntry* o = gEditor.object;
  PlayListEntry* n = o ? (next ? NextEntry(o) : PrevEntry(o)) : nullptr;
  if (!n) return;
  ProjektInfo* p = gEditor.project;
  const LONG track = gEditor.track;
  DeselectObjectsInRange(p, 0, p->pi_Length);
  n->ple_Flags |= OF_SELECTED;
  RedrawProject(p);
  RecordUndoWhenChanged();
  gReopen = next ? RO_NEXT : RO_PREVIOUS;
  Finish(false);
  OpenObjectEditor(p, track, n);
}

// Runs at each keystroke. If an object allows 500 ms, typing 800 takes 8 and 80 as they are and
// then rewrites the field to 500. Further lengths out of reach leave the text alone, so the user
// can go on typing, until one that fits clears the warning. Negative or unreadable input counts as
// 0.
void TypedFadeLength(bool fadeIn) {
  char text[64] = "";
  GetDlgItemText(gEditor.window, fadeIn ? IDC_OE_FADE_IN_LENGTH : IDC_OE_FADE_OUT_LENGTH, text, sizeof text);
  const LONG wanted = MsToSamples(gEditor.project, std::max(0.0, std::atof(text)));
  const LONG got = ObjectEditorSetFadeLength(fadeIn, wanted);
  bool& warned = gEditor.clampWarned[fadeIn ? 0 : 1];
  if (SamplesToMs(gEditor.project, got) == SamplesToMs(gEditor.project, wanted)) {
    warned = false;
  } else if (!warned) {
    // The reachable length is shown, once in a row.
    warned = true;
    gEditor.updating = true;
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(SamplesToMs(gEditor.project, got)));
    SetText(fadeIn ? IDC_OE_FADE_IN_LENGTH : IDC_OE_FADE_OUT_LENGTH, text);
    gEditor.updating = false;
  }
  RefreshPositions();
  DrawPreview();
}

void TypedOffset(bool fadeIn) {
  char text[64] = "";
  GetDlgItemText(gEditor.window, fadeIn ? IDC_OE_FADE_IN_OFFSET : IDC_OE_FADE_OUT_OFFSET, text, sizeof text);
  ObjectEditorTypeFadeOffset(fadeIn, std::atof(text));
}

// `present` tells an empty field from a typed 0, so leaving an empty field changes nothing.
// Without a time control the plain text is read as a number of samples.
LONG TimeValue(int id, bool* present) {
  CSmpteEdit* e = TimeField(id);
  char text[64] = "";
  if (gEditor.window) GetDlgItemText(gEditor.window, id, text, sizeof text);
  *present = text[0] != '\0';
  return e ? e->GetValue() : std::atol(text);
}

// A knob or fader moved.
void Scrolled(HWND bar) {
  PlayListEntry* o = gEditor.object;
  if (!o || gEditor.updating || !bar) return;
  const int id = GetDlgCtrlID(bar);
  const LONG p = BarPosition(bar);
  switch (id) {
    case IDC_OE_VOLUME_FADER: {
      ObjectEditorSetFaderPosition(p);
      gEditor.updating = true;
      SetTextF(IDC_OE_VOLUME_DB, "%.1f", FaderPositionDb(p));
      gEditor.updating = false;
      break;
    }
    case IDC_OE_FADE_IN_FADER:
    case IDC_OE_FADE_OUT_FADER: ObjectEditorSetCurveFader(id == IDC_OE_FADE_IN_FADER, p); break;
    case IDC_OE_PAN_KNOB:
    case IDC_OE_WIDTH_KNOB: ObjectEditorSetPanKnob(id == IDC_OE_WIDTH_KNOB, p); break;
    case IDC_OE_PITCH_KNOB: ObjectEditorSetPitchKnob(p); break;
    case IDC_OE_STRETCH_KNOB: ObjectEditorSetStretchKnob(p); break;
    case IDC_OE_EQ_LOW: ObjectEditorSetEqKnob(0, p); break;
    case IDC_OE_EQ_MF1: ObjectEditorSetEqKnob(1, p); break;
    case IDC_OE_EQ_HIGH: ObjectEditorSetEqKnob(2, p); break;
    case IDC_OE_EQ_MF2: ObjectEditorSetEqKnob(3, p); break;
    case IDC_OE_DYN_RATIO:
    case IDC_OE_DYN_THRESHOLD: ObjectEditorSetDynamicsKnob(id == IDC_OE_DYN_RATIO, p); break;
    default:
      // Gain and AUX go back to their fixed values.
      RefreshGainAux();
      break;
  }
}

// The knobs of the EQ bands and of the dynamics' ratio and threshold tell a
// right click to the editor, which opens the section's dialog.
constexpr UINT kKnobRightClick = WM_USER + 225;
// One variable serves all six knobs because they share the procedure of the trackbar class.
WNDPROC gKnobProc = nullptr;

// The message is posted, not sent, so the knob has finished handling the click before a modal
// dialog opens. The trackbar itself does not get the right click.
LRESULT CALLBACK KnobProc(HWND knob, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_RBUTTONDOWN) {
    PostMessage(GetParent(knob), kKnobRightClick, static_cast<WPARAM>(GetDlgCtrlID(knob)), 0);
    return 0;
  }
  return CallWindowProc(gKnobProc, knob, msg, wParam, lParam);
}

// The handle is stored here because CreateDialogParam has not returned yet while WM_INITDIALOG
// runs, and the helpers below need it. Ranges are set before Refresh: a trackbar starts with a
// maximum of 100, and SetBar would cut higher positions to that.
void InitControls(HWND dialog) {
  gEditor.window = dialog;
  for (int id : {IDC_OE_EQ_LOW, IDC_OE_EQ_MF1, IDC_OE_EQ_MF2, IDC_OE_EQ_HIGH, IDC_OE_DYN_RATIO, IDC_OE_DYN_THRESHOLD})
    if (HWND knob = GetDlgItem(dialog, id)) {
      const WNDPROC old = reinterpret_cast<WNDPROC>(
          SetWindowLongPtr(knob, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KnobProc)));
      // Keeping KnobProc itself as the old procedure would make it call itself without end.
      if (old != KnobProc) gKnobProc = old;  // every trackbar shares the class procedure
    }
  LoadWindowPlacement(dialog, ObjectEditorPlacementKey(gTemplate), 0);
  // Position 0 is -70 dB, 90 is 0 dB and 110 is +6 dB, as FaderPositionDb has it.
  SetRange(IDC_OE_VOLUME_FADER, 110);
  for (int id : {IDC_OE_GAIN_FADER, IDC_OE_AUX1_FADER, IDC_OE_AUX2_FADER, IDC_OE_FADE_IN_FADER, IDC_OE_FADE_OUT_FADER,
                 IDC_OE_PAN_KNOB, IDC_OE_WIDTH_KNOB, IDC_OE_DYN_RATIO})
    SetRange(id, 200);
  SetRange(IDC_OE_PITCH_KNOB, 240);
  SetRange(IDC_OE_STRETCH_KNOB, 60);
  for (int id : kEqKnobs) SetRange(id, 400);
  SetRange(IDC_OE_DYN_THRESHOLD, 180);
  for (int i = 0; i < 4; ++i) {
    // Fields that the page does not have are left out. If subclassing fails the control is deleted
    // again, and its entry stays null so that the plain text is used.
    if (!GetDlgItem(dialog, kTimeIds[i])) continue;
    auto* e = new CSmpteEdit;
    if (!e->SubclassDlgItem(kTimeIds[i], CWnd::FromHandle(dialog))) {
      delete e;
      continue;
    }
    gEditor.times[i] = e;
    e->Setup(gEditor.project, 0, i == 1 ? SEF_DURATION : i == 3 ? (SEF_DURATION | SEF_NEGATIVE) : 0, nullptr);
  }
  if (HWND aux = GetDlgItem(dialog, IDC_OE_AUX_EDIT)) ShowWindow(aux, SW_HIDE);
  FillSlots();
  Refresh();
}

// A cancelled colour dialog leaves the object as it was. Choosing a background colour also raises
// bit 0x10 in the project's draw mode, the same value as DMF_BACKGROUND.
void PickColour(bool background) {
  PlayListEntry* o = gEditor.object;
  COLORREF c = background ? o->ple_BackColor : o->ple_ForeColor;
  if (!ChooseObjectColour(gEditor.window, &c)) return;
  (background ? o->ple_BackColor : o->ple_ForeColor) = c;
  if (background) gEditor.project->pi_DrawMode |= 0x10;
  Changed();
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitControls(dialog);
      return TRUE;
    case WM_PAINT: {
      // This pair marks the window as painted; without it WM_PAINT would keep coming. The preview
      // takes its own device context because it is also drawn outside WM_PAINT.
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      DrawPreview();
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kChangeTimer) {
        // A window timer repeats until it is killed, so it is ended first to make this a single
        // redraw.
        KillTimer(dialog, kChangeTimer);
        if (gEditor.project) RedrawProject(gEditor.project);
      }
      return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
      Scrolled(reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return AnswerDialogColour(msg, wParam, lParam,
                                msg == WM_CTLCOLORSTATIC && IsObjectEditorCaption(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
    // Closing by the title bar counts as Cancel, not as OK.
    case WM_CLOSE:
      ObjectEditorCancel();
      return TRUE;
    case kKnobRightClick:
      if (wParam == IDC_OE_DYN_RATIO || wParam == IDC_OE_DYN_THRESHOLD)
        ObjectEditorEditDynamics();
      else
        ObjectEditorEditEq();
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // OK and Cancel are handled before the test for an object, so an editor without one can
      // still be closed.
      if (id == IDOK) {
        // Return does not move the focus: the field being typed in is taken
        // first, as leaving it would.
        HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus)) {
          char cls[16] = "";
          GetClassName(focus, cls, sizeof cls);
          if (strcasecmp(cls, "EDIT") == 0)
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), EN_KILLFOCUS),
                        reinterpret_cast<LPARAM>(focus));
        }
        ObjectEditorOk();
        return TRUE;
      }
      if (id == IDCANCEL) {
        ObjectEditorCancel();
        return TRUE;
      }
      PlayListEntry* o = gEditor.object;
      if (!o) return FALSE;
      if (code == EN_CHANGE) {
        // Writing a field raises EN_CHANGE during the call itself, so this test is what separates
        // the dialog's own writes from typing.
        if (gEditor.updating) return FALSE;
        if (id == IDC_OE_NAME) {
          char text[128] = "";
          GetDlgItemText(dialog, IDC_OE_NAME, text, sizeof text);
          // Copies the full size of the name field, so the local buffer must not become smaller
          // than ple_Name. The last byte is set to zero because a longer text would fill the field
          // without an end.
          std::memcpy(o->ple_Name, text, sizeof o->ple_Name);
          o->ple_Name[sizeof o->ple_Name - 1] = '\0';
          Changed();
        } else if (id == IDC_OE_FADE_IN_LENGTH || id == IDC_OE_FADE_OUT_LENGTH) {
          TypedFadeLength(id == IDC_OE_FADE_IN_LENGTH);
        } else if (id == IDC_OE_FADE_IN_CURVE || id == IDC_OE_FADE_OUT_CURVE) {
          char text[32] = "";
          GetDlgItemText(dialog, id, text, sizeof text);
          const LONG typed = std::atol(text);
          const LONG got = ObjectEditorSetFadeCurve(id == IDC_OE_FADE_IN_CURVE, typed);
          gEditor.updating = true;
          // The field is rewritten when the value was limited: 150 becomes 100. A lone minus sign
          // reads as 0 and is accepted as 0, so the text stays and the number can be completed.
          if (got != typed) SetTextF(id, "%.0f", got);
          SetBar(id == IDC_OE_FADE_IN_CURVE ? IDC_OE_FADE_IN_FADER : IDC_OE_FADE_OUT_FADER, got + 100);
          gEditor.updating = false;
          DrawPreview();
        } else if (id == IDC_OE_FADE_IN_OFFSET || id == IDC_OE_FADE_OUT_OFFSET) {
          TypedOffset(id == IDC_OE_FADE_IN_OFFSET);
        }
        return FALSE;
      }
      // The values below are taken when the field is left, not at each keystroke; half-typed times
      // or pitches would otherwise be applied to the object.
      if (code == EN_KILLFOCUS && !gEditor.updating) {
        char text[64] = "";
        GetDlgItemText(dialog, id, text, sizeof text);
        bool present = false;
        switch (id) {
          case IDC_OE_PITCH:
          case IDC_OE_PITCH_FACTOR:
            // An emptied field keeps the old pitch; reading it as a number would give 0.
            if (!text[0]) return FALSE;
            if (id == IDC_OE_PITCH)
              ObjectEditorSetPitch(static_cast<float>(std::atof(text)));
            else
              ObjectEditorSetPitchFactor(static_cast<float>(std::atof(text)));
            Refresh();
            return FALSE;
          case IDC_OE_VOLUME_DB: {
            // The same limits as in VolumeFromTypedDb, applied here too because the fader is set
            // from the typed value and not from the volume.
            const double db = std::clamp(std::atof(text), -200.0, 200.0);
            ObjectEditorSetVolumeDb(db);
            // The fader at the typed dB; the field at what the volume holds.
            gEditor.updating = true;
            SetFader(FaderPositionFromDb(db));
            // The logarithm is finite because a typed volume is at least 1. Typing -200 therefore
            // shows -96.33, the level of volume 1.
            SetTextF(IDC_OE_VOLUME_DB, "%.2f", 20.0 * std::log10(o->ple_Volume / 65535.0));
            gEditor.updating = false;
            return FALSE;
          }
          case IDC_OE_START: {
            const LONG v = TimeValue(id, &present);
            if (present) ObjectEditorSetStart(v);
            return FALSE;
          }
          case IDC_OE_LENGTH: {
            const LONG v = TimeValue(id, &present);
            if (present) ObjectEditorSetLength(v);
            return FALSE;
          }
          case IDC_OE_END: {
            const LONG v = TimeValue(id, &present);
            // An end before the start counts as the start, which asks for a length of 0; the end
            // trim then decides how far the object can shrink.
            if (present) ObjectEditorSetLength(std::max(v, o->ple_StartZeit) - o->ple_StartZeit);
            return FALSE;
          }
          case IDC_OE_STRETCH_LENGTH: {
            const LONG v = TimeValue(id, &present);
            if (present) ObjectEditorSetStretchLength(v);
            return FALSE;
          }
          case IDC_OE_STRETCH_FACTOR:
            // Taken when left: applying each keystroke rewrote the field under the caret.
            if (text[0]) ObjectEditorSetStretchFactor(std::atof(text));
            return FALSE;
          case IDC_OE_GAIN_DB:
          case IDC_OE_AUX1_FIELD:
          case IDC_OE_AUX2_FIELD: RefreshGainAux(); return FALSE;
          default: return FALSE;
        }
      }
      if (code == CBN_SELENDOK) {
        for (int s = 0; s < 3; ++s)
          if (id == kSlotIds[s]) {
            HWND box = GetDlgItem(dialog, id);
            const LRESULT at = SendMessage(box, CB_GETCURSEL, 0, 0);
            // Both "No Effect" at index 0 and no selection, a negative index, give type 0, which
            // empties the slot.
            const LONG type = at > 0 ? static_cast<LONG>(SendMessage(box, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)) : 0;
            ObjectEditorSetInsertSlot(s, type, true);
          }
        return TRUE;
      }
      if (code == BN_DBLCLK && (id == IDC_OE_EQ_ON || id == IDC_OE_DYN_ON)) {
        // A double click on a section's "ON" opens its dialog (the first click toggled the box).
        if (id == IDC_OE_EQ_ON)
          ObjectEditorEditEq();
        else
          ObjectEditorEditDynamics();
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDC_OE_LOCK: FlagFromBox(id, 0x4); break;
        case IDC_OE_SWAP: FlagFromBox(id, 0x40000); break;
        case IDC_OE_INVERT_LEFT: FlagFromBox(id, 0x80000); break;
        case IDC_OE_INVERT_RIGHT: FlagFromBox(id, 0x100000); break;
        case IDC_OE_MUTE_LEFT: FlagFromBox(id, 0x200000); break;
        case IDC_OE_MUTE_RIGHT: FlagFromBox(id, 0x80); break;
        case IDC_OE_ASYMMETRIC: FlagFromBox(id, 0x80000000u); break;
        case IDC_OE_FX_BYPASS: ObjectEditorSetFxBypass(Checked(id)); break;
        case IDC_OE_RESET_VOLUME:
          // 65535 is 0 dB. Refresh follows so that fader and field show it.
          o->ple_Volume = 65535;
          Refresh();
          Changed();
          break;
        case IDC_OE_RESET_PITCH: ObjectEditorResetPitchStretch(); break;
        case IDC_OE_MODE_STRETCH: ObjectEditorSetStretchMode(0); break;
        case IDC_OE_MODE_BEATS: ObjectEditorSetStretchMode(1); break;
        case IDC_OE_MODE_RESAMPLE: ObjectEditorSetStretchMode(2); break;
        case IDC_OE_FADE_IN_RESET:
        case IDC_OE_FADE_OUT_RESET:
          // Written without raising `updating` on purpose: the text change comes back as EN_CHANGE
          // and runs TypedFadeLength, which is what sets the length to 0.
          SetText(id == IDC_OE_FADE_IN_RESET ? IDC_OE_FADE_IN_LENGTH : IDC_OE_FADE_OUT_LENGTH, "0");
          Changed();
          break;
        case 142: case 141: case 145: case 158: case 157:
        case 148: case 147: case 151: case 159: case 153: {
          // The place of an id in its row is the value of its FadeCurveButton, so the order of
          // both rows must follow that enum.
          static const int kIn[5] = {142, 141, 145, 158, 157}, kOut[5] = {148, 147, 151, 159, 153};
          for (int b = 0; b < 5; ++b)
            if (id == kIn[b] || id == kOut[b]) ObjectEditorFadeCurveButton(id == kIn[b], static_cast<FadeCurveButton>(b));
          break;
        }
        case IDC_OE_FADE_INSIDE: ObjectEditorSetFadeOffsets(0); break;
        case IDC_OE_FADE_SYMMETRIC: ObjectEditorSetFadeOffsets(50); break;
        case IDC_OE_FADE_OUTSIDE: ObjectEditorSetFadeOffsets(100); break;
        case IDC_OE_APPLY_ALL: ObjectEditorApplyToSelected(); break;
        case IDC_OE_FADE_SET: ObjectEditorSetGlobalFades(); break;
        case IDC_OE_FADE_GET: ObjectEditorGetGlobalFades(); break;
        case IDC_OE_NEXT: Navigate(true); break;
        case IDC_OE_PREVIOUS: Navigate(false); break;
        case IDC_OE_PAGE_EFFECTS:
        case IDC_OE_PAGE_FADES:
        case IDC_OE_PAGE_TIME_PITCH:
        case IDC_OE_MINI:
        case IDC_OE_MAXI: ObjectEditorSwitchPage(id); break;
        case IDC_OE_SAMPLE_COLOUR:
        case IDC_OE_BACK_COLOUR: PickColour(id == IDC_OE_BACK_COLOUR); break;
        case IDC_OE_PAN_EDIT:
          RunObjectPanSettings(dialog, gEditor.project, o);
          RefreshPan();
          Changed();
          break;
        case IDC_OE_EQ_ON:
          // The flag is toggled and the box is then set from it, so the two agree even when a
          // double click or the dialog has changed the flag in between.
          o->ple_Flags2 ^= 0x0400;
          RefreshEqDynamics();
          Changed();
          break;
        case IDC_OE_DYN_ON:
          o->ple_Flags2 ^= 0x1000;
          RefreshEqDynamics();
          Changed();
          break;
        case IDC_OE_EQ_EDIT: ObjectEditorEditEq(); break;
        case IDC_OE_DYN_EDIT: ObjectEditorEditDynamics(); break;
        case IDC_OE_NORMALIZE: ObjectEditorNormalize(); break;
        case IDC_OE_FX_ON: ObjectEditorInsertsOn(Checked(id)); break;
        case IDC_OE_SOUND_FX:
        case IDC_OE_CLEAN_FX: {
          // Opening a rack lifts both the inserts-off bit and the bypass bit, so that an effect
          // set there is not held back by either of them.
          o->ple_Flags2 &= ~0x2000u;
          o->ple_Flags &= ~0x20000u;
          EffectOwner owner = ObjectEffectOwner(o);
          ShowTrackFxRack(&owner, 1, id == IDC_OE_SOUND_FX ? 1 : 2);
          RefreshInserts();
          Changed();
          break;
        }
        case IDC_OE_FX_RESET:
          FreeObjectFXChain(o);
          RefreshInserts();
          Changed();
          break;
        case IDC_OE_FX_SLOT1_ON:
        case IDC_OE_FX_SLOT1_ON + 1:
        case IDC_OE_FX_SLOT1_ON + 2: ObjectEditorToggleInsertSlot(id - IDC_OE_FX_SLOT1_ON); break;
        case IDC_OE_FX_SLOT1_EDIT:
        case IDC_OE_FX_SLOT2_EDIT:
        case IDC_OE_FX_SLOT3_EDIT: {
          // The edit buttons are compared one by one, so unlike the slot-on buttons their ids need
          // not be consecutive.
          const int s = id == IDC_OE_FX_SLOT1_EDIT ? 0 : id == IDC_OE_FX_SLOT2_EDIT ? 1 : 2;
          EffectOwner owner = ObjectEffectOwner(o);
          const LONG type = GetNthPresentRackEffect(&owner, s);
          CAudioEffChain* chain = nullptr;
          if (CAudioEffect* e = type ? FindOrCreateTrackEffect(&owner, type, 1, &chain) : nullptr)
            EditTrackEffect(e, chain, 0);
          RefreshInserts();
          Changed();
          break;
        }
        case IDC_OE_FX_COPY: ObjectEditorCopyEffects(); break;
        case IDC_OE_FX_PASTE: ObjectEditorPasteEffects(); break;
        case IDC_OE_PLAY: {
          ProjektInfo* p = gEditor.project;
          const LONG at = GetPlayPosition(p);
          // Playback goes on from where it is when the position lies in the object before its
          // fade-out, else it starts at the object. With start 1000, end 5000 and a fade-out of
          // 1000, position 3999 goes on and 4000 jumps back to 1000.
          if (at < o->ple_StartZeit || at >= o->ple_EndZeit - o->ple_FadeOutLength)
            SetPlayPosition(p, o->ple_StartZeit, 3);
          MySpace(p, 0);
          break;
        }
        default: return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The level of a fade-in at t (0 .. 1) for a curve value -100 .. 100.
double PreviewLevel(LONG value, bool sine, double t) {
  const double k = value / 100.0;
  return sine ? (k / 2) * (1 - std::cos(M_PI * t)) + (1 - k) * t : t + k * t * (1 - t);
}

// The two fade curves into the preview area (the Fades and Maxi pages).
void DrawPreview() {
  HWND w = gEditor.window;
  // The pages without a preview are left here, as the fallback rectangle below would otherwise be
  // painted over their controls.
  if (!w || gTemplate == IDD_OE_EFFECTS || gTemplate == IDD_OE_TIME_PITCH || gTemplate == IDD_OE_MINI) return;
  RECT area{};
  if (HWND c = GetDlgItem(w, IDC_OE_FADE_PREVIEW)) {
    GetWindowRect(c, &area);
    // GetWindowRect answers in screen coordinates, while drawing needs those of the dialog; the
    // rectangle is converted as its two corner points.
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&area), 2);
  } else {
    RECT client;
    GetClientRect(w, &client);
    area = RECT{10, client.bottom - 238, 344, client.bottom - 88};
  }
  HDC dc = GetDC(w);
  if (!dc) return;
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &area, black);
  DeleteObject(black);
  if (const PlayListEntry* o = gEditor.object) {
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 153, 0)), dashed = CreatePen(PS_DASH, 1, RGB(0, 153, 0));
    HGDIOBJ old = SelectObject(dc, green);
    const LONG mid = (area.left + area.right) / 2;
    const LONG top = area.top, bottom = area.bottom - 1, h = bottom - top;
    for (int f = 0; f < 2; ++f) {
      // The left half shows the fade-in and the right half the fade-out.
      const LONG left = f == 0 ? area.left : mid, right = f == 0 ? mid : area.right;
      const LONG value = f == 0 ? o->ple_FadeInShape : o->ple_FadeOutShape;
      // The same family bits that ObjectEditorFadeCurveButton sets.
      const bool sine = o->ple_Flags & (f == 0 ? 0x02000000u : 0x04000000u);
      SelectObject(dc, green);
      for (LONG x = left; x < right; ++x) {
        // Reaches exactly 1 at the last pixel. A half only one pixel wide would divide by zero,
        // hence the test.
        const double t = right - left > 1 ? static_cast<double>(x - left) / (right - left - 1) : 0.0;
        // The fade-out is the fade-in curve read backwards.
        const double level = PreviewLevel(value, sine, f == 0 ? t : 1 - t);
        const LONG y = bottom - static_cast<LONG>(level * h);
        if (x == left)
          MoveToEx(dc, x, y, nullptr);
        else
          LineTo(dc, x, y);
      }
      const double offset = (f == 0 ? gEditor.fadeInOffset : gEditor.fadeOutOffset) * 0.01;
      if (offset >= 0) {
        const LONG width = right - left;
        // The offset runs inwards from the outer edge of its half, so the fade-out's is mirrored.
        // In a half from 10 to 177 the width is 167, and an offset of 0.5 puts the line at 10 + 1
        // + 82 = 93.
        const LONG x = left + 1 + static_cast<LONG>((f == 0 ? offset : 1 - offset) * (width - 2));
        SelectObject(dc, f == 0 ? dotted : dashed);
        MoveToEx(dc, x, top, nullptr);
        LineTo(dc, x, bottom);
      }
    }
    // The pens must be out of the device context before they are deleted.
    SelectObject(dc, old);
    DeleteObject(green);
    DeleteObject(dotted);
    DeleteObject(dashed);
  }
  ReleaseDC(w, dc);
}

// Applies a stretch rate (the user's part): fades put aside and applied
// again so that each keeps its length as far as the new length allows.
void ApplyRate(double rate) {
  // `rate` excludes the source's own factor, which is multiplied in again for ple_RateFactor.
  // Rates of 0, negative ones and NaN are refused by the test below. The stored rate must not be
  // 0, since the stretch is computed relative to it.
  PlayListEntry* o = gEditor.object;
  if (!o || !(rate > 0)) return;
  const LONG fadeIn = o->ple_FadeInLength, fadeOut = o->ple_FadeOutLength;
  const double inShare = o->ple_FadeInShare, outShare = o->ple_FadeOutShare;
  // With fades and shares at 0, the end can move without the old fades standing in its way.
  o->ple_FadeInLength = o->ple_FadeOutLength = 0;
  o->ple_FadeInShare = o->ple_FadeOutShare = 0;
  UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
  const double base = o->ple_SourceRateFactor > 0 ? o->ple_SourceRateFactor : 1.0;
  const double old = o->ple_RateFactor;
  // The ratio of new to old rate: from 1 to 0.5 it is 0.5, which stands for an object twice as
  // long. The old rate goes along because ple_RateFactor is replaced after the end has moved.
  const EndStretch stretch{1.0, rate * base / old, old};
  ExtendObjectEnd(o, 0, &stretch);
  o->ple_RateFactor = static_cast<float>(rate * base);
  UpdateObjectResampleMode(o);
  // The fades start from 0 here, so the wanted length is itself the change. The clamp shortens it
  // when the stretched object has no room for it.
  ChangeFadeIn(o, ClampFadeInChange(o, fadeIn, 1, 0), 1, 0);
  // Negative because a fade-out grows with a falling offset, as in ObjectEditorSetFadeLength.
  ChangeFadeOut(o, ClampFadeOutChange(o, -fadeOut, 1, 0), 1, 0);
  // The shares come back after the lengths, and the positions are then computed once more from
  // both.
  o->ple_FadeInShare = inShare;
  o->ple_FadeOutShare = outShare;
  UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
  gEditor.updating = true;
  RefreshPositions();
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(SamplesToMs(gEditor.project, o->ple_FadeInLength)));
  SetText(IDC_OE_FADE_IN_LENGTH, text);
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(SamplesToMs(gEditor.project, o->ple_FadeOutLength)));
  SetText(IDC_OE_FADE_OUT_LENGTH, text);
  gEditor.updating = false;
}

// A rate held to the limits of the mode; true when it was limited.
bool LimitRate(double* rate) {
  // Catches NaN, infinity, 0 and negative rates, which arise for instance when a stretch length
  // takes away the whole span. They become rate 1 and are not reported as limited.
  if (!(*rate > 0) || !std::isfinite(*rate)) *rate = 1;
  // Resampling has no limit here. The other modes hold the rate between 0.5 and 2, which is a
  // stretch factor between 2 and 0.5.
  if (gEditor.object->ple_Flags2 & 0x20) return false;
  const double held = std::clamp(*rate, 0.5, 2.0);
  const bool limited = held != *rate;
  *rate = held;
  return limited;
}

}  // namespace


// One dB per step in the lower part and about 0.3 dB in the upper, so the fader is finer near 0
// dB: position 20 is -50 dB, 90 is 0 dB and 110 is +6 dB.
double FaderPositionDb(LONG p) { return p < 63 ? p - 70.0 : (p - 90) * 0.3000003000003; }

// Position 90 gives 65535. The lowest position is -70 dB and not silence: its volume is 20.
LONG VolumeFromFaderPosition(LONG p) {
  return static_cast<LONG>(65535.0 * std::pow(10.0, FaderPositionDb(p) / 20.0));
}

// Not limited to the fader: -90 dB gives -20 and 200 dB gives 756. SetBar clamps such positions to
// the bar's range.
LONG FaderPositionFromDb(double db) { return static_cast<LONG>(db > -10 ? db * 3.3333 + 90 : db + 70); }

LONG FaderPositionFromVolume(LONG volume) {
  return FaderPositionFromDb(volume > 0 ? 20.0 * std::log10(volume / 65535.0) : -90.0);
}

// The lower limit of 1 keeps the volume above 0, so its dB value can still be computed; the upper
// limit keeps the conversion to LONG in range.
LONG VolumeFromTypedDb(double db) {
  db = std::clamp(db, -200.0, 200.0);
  const double v = 65535.0 * std::pow(10.0, db / 20.0);
  return static_cast<LONG>(std::clamp(v, 1.0, static_cast<double>(kMaxVolume)));
}

// For an object named Kick on track index 2 with changes this gives: Object Editor "Kick"  (Track
// 3) *. Without a project or an object the title stands alone.
std::string ObjectEditorCaption(const ProjektInfo* project, const PlayListEntry* object, LONG track, bool changed) {
  std::string caption = LoadResString(kTextObjectEditor, "Object Editor");
  if (project && object) {
    char text[256];
    std::snprintf(text, sizeof text, " \"%s\"  (%s %ld)", object->ple_Name, LoadResString(kTextTrack, "Track"),
                  static_cast<long>(track + 1));
    caption += text;
    if (changed) caption += " *";
  }
  return caption;
}

HWND GetObjectEditorWindow() { return gEditor.window; }
PlayListEntry* GetObjectEditorObject() { return gEditor.object; }
// Null while no backup stands. The entry is freed on closing and replaced when changes are applied
// to the selection, so the pointer must not be kept.
const PlayListEntry* GetObjectEditorBackup() { return gBackup; }

// The end of an object is exclusive. Where objects overlap, as in a crossfade, the later one in
// the list wins, since the search does not stop at the first hit. `trackOut` is written on a hit
// and left alone otherwise.
PlayListEntry* ObjectUnderPoint(ProjektInfo* project, LONG x, LONG y, LONG* trackOut) {
  SampleInfo* track = nullptr;
  DisplayInfo* r = DisplayInfoAtPoint(project, x, y, &track);
  const LONG index = TrackIndexAtPoint(project, x, y);
  if (!r || !track || index < 0) return nullptr;
  const LONG at = PixelToSample(r, x);
  PlayListEntry* found = nullptr;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o))
    if (o->ple_StartZeit <= at && at < o->ple_EndZeit) found = o;
  if (found && trackOut) *trackOut = index;
  return found;
}

// Works as a toggle: with an editor open it closes that one and returns 0, whichever object was
// asked for. Without an object it looks for a selected one on the given track, where a negative
// track means all of them, then in the whole project, and tells the user when there is none.
int OpenObjectEditor(ProjektInfo* project, LONG track, PlayListEntry* object) {
  if (gReopen != RO_PAGE && gBackup && !gEditor.window && !gEditor.object) FreeBackup();
  if (gEditor.window || gEditor.object) {
    CloseObjectEditor(nullptr, false);
    return 0;
  }
  if (!project || project->pi_Type != PROJECT_VIP) return 0;
  if (!object) {
    LONG i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !object; t = NextEntry(t), ++i)
      if (i == track || track < 0)
        for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o && !object; o = NextEntry(o))
          if (o->ple_Flags & OF_SELECTED) object = o;
    if (!object) object = FindFirstSelectedObject(project);
    if (!object) {
      MessageBoxId(kTextNoObjects, MB_OK);
      return 0;
    }
  }
  gEditor = Editor{};
  gEditor.project = project;
  gEditor.object = object;
  // The index is looked up from the object itself; the one passed in serves the search for a
  // selected object.
  gEditor.track = std::max<LONG>(0, TrackOf(project, object));
  // For a source with this bit set, the dialog starts with both offsets at 0, whatever shares the
  // object holds.
  const bool flat = object->ple_SI && (object->ple_SI->si_Flags & 0x8);
  gEditor.fadeInOffset = flat ? 0.0f : static_cast<float>(object->ple_FadeInShare * 100.0);
  gEditor.fadeOutOffset = flat ? 0.0f : static_cast<float>(object->ple_FadeOutShare * 100.0);
  // Bit 0x20 is tested first, so it decides if both mode bits should be set.
  gEditor.stretchMode = (object->ple_Flags2 & 0x20) ? 2 : (object->ple_Flags2 & 0x10) ? 1 : 0;
  // A page switch keeps the backup of the first opening.
  if (gReopen != RO_PAGE || !gBackup) TakeBackup(project, object);
  gReopen = RO_NONE;
  SetEditedObject(project, object, 0);
  RegisterObjectEditorTemplates();
  // The dialog is modeless: the call returns while it stays open, and keys reach it through
  // ObjectEditorPreTranslate.
  HWND w = CreateDialogParam(nullptr, MAKEINTRESOURCE(gTemplate), GetMainFrameWindow(), EditorProc, 0);
  if (w) ShowWindow(w, SW_SHOW);
  UpdateCaption();
  return 1;
}

// A given project closes the editor only if the editor belongs to it; null closes it for any
// project. The changes made so far stay in the object, and an undo step records them unless
// `noUndo` is set.
void CloseObjectEditor(ProjektInfo* project, bool noUndo) {
  if (!gEditor.window && !gEditor.object) return;
  if (project && project != gEditor.project) return;
  if (!noUndo) RecordUndoWhenChanged();
  Finish(false);
}

void ObjectEditorOk() {
  if (!gEditor.object) {
    Finish(false);
    return;
  }
  // Asked before the changes are spread and the effect backups are settled. The undo step is saved
  // after both, so that it covers the other selected objects as well.
  const bool changed = Differs();
  ApplyObjectChangesToSelected(gEditor.project, gEditor.object, gBackup, true);
  ResetObjectEffects(gEditor.object, false, true);
  if (changed) SaveUndoSnapshot(gEditor.project, kObjectEditorUndo, 0, 0);
  Finish(false);
}

void ObjectEditorCancel() {
  // Lets the key that closed the dialog come up before the focus goes back, so that a held Escape
  // is not taken as a new command there.
  WaitForEscapeRelease(kEscapeWait);
  PlayListEntry* o = gEditor.object;
  ProjektInfo* p = gEditor.project;
  if (p && o && gBackup) {
    {
      // A move through the start field stays; everything else is the backup's.
      CListLock lock;
      const LONG start = o->ple_StartZeit;
      // The object stays in its track, so its own links are put back over whatever the copy from
      // the unlinked backup left in them.
      ListNode links = *static_cast<ListNode*>(o);
      // A backup from 1000 to 5000 and an object since moved to 3000 give 3000 to 7000: the place
      // is the edited one, the length the old one.
      const LONG length = gBackup->ple_EndZeit - gBackup->ple_StartZeit;
      CopyObjectData(p, o, gBackup, OC_OBJECT_ID | OC_SECOND_FLAGS);
      o->ple_Flags2 = gBackup->ple_Flags2;
      *static_cast<ListNode*>(o) = links;
      o->ple_StartZeit = start;
      o->ple_EndZeit = start + length;
    }
    UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
    // Equality means that nothing else has counted a change since the editor set its mark; any
    // other count is kept.
    if (p->pi_Changes == kEditorModifiedMark) {
      p->pi_Changes = 0;
      UpdateProjectStatusText(p);
    }
    ResetObjectEffects(o, false, false);
  }
  Finish(false);
}

void ObjectEditorApplyToSelected() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  // The dialog's offsets go into the object first, so that they are among the changes handed to
  // the selection.
  o->ple_FadeInShare = gEditor.fadeInOffset * 0.01;
  o->ple_FadeOutShare = gEditor.fadeOutOffset * 0.01;
  UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
  ApplyObjectChangesToSelected(gEditor.project, o, gBackup, true);
  ResetObjectEffects(o, false, true);
  // Undo compares with the old backup, so it must precede TakeBackup. The new backup makes the
  // applied state the one Cancel returns to, and clears the mark in the caption.
  RecordUndoWhenChanged();
  TakeBackup(gEditor.project, o);
  UpdateCaption();
}

// Returns the length the object has afterwards, which may be shorter than asked for. A fade-out
// going from 1000 to 1500 is a change of -500. When nothing is reachable the length stays, but the
// call still counts as a change.
LONG ObjectEditorSetFadeLength(bool fadeIn, LONG samples) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  samples = std::max<LONG>(0, samples);
  const LONG old = fadeIn ? o->ple_FadeInLength : o->ple_FadeOutLength;
  // The fade-out's change counts toward the end: its length is old - offset.
  const LONG change = fadeIn ? samples - old : old - samples;
  const LONG reachable = fadeIn ? ClampFadeInChange(o, change, 1, 0) : ClampFadeOutChange(o, change, 1, 0);
  if (reachable != 0) {
    if (fadeIn)
      ChangeFadeIn(o, reachable, 1, 0);
    else
      ChangeFadeOut(o, reachable, 1, 0);
  }
  // Both fields count as a modification of the project.
  ++gEditor.project->pi_Changes;
  Changed();
  return fadeIn ? o->ple_FadeInLength : o->ple_FadeOutLength;
}

// Limits the value to -100 to 100 and returns what was stored. It leaves field and fader to the
// caller, because the text may still be under the user's caret.
LONG ObjectEditorSetFadeCurve(bool fadeIn, LONG value) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  const SHORT c = static_cast<SHORT>(std::clamp<LONG>(value, -100, 100));
  (fadeIn ? o->ple_FadeInShape : o->ple_FadeOutShape) = c;
  Changed();
  return c;
}

void ObjectEditorFadeCurveButton(bool fadeIn, FadeCurveButton button) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  static const struct {
    SHORT value;
    bool sine;
  } kCurves[] = {{0, false}, {100, false}, {-100, false}, {100, true}, {-100, true}};
  const auto& c = kCurves[button];
  const DWORD family = fadeIn ? 0x02000000u : 0x04000000u;
  (fadeIn ? o->ple_FadeInShape : o->ple_FadeOutShape) = c.value;
  o->ple_Flags = c.sine ? (o->ple_Flags | family) : (o->ple_Flags & ~family);
  Refresh();
  DrawPreview();
  Changed();
}

// The three buttons pass 0, 50 and 100 percent. The dialog keeps the percent and the object the
// share, and both are set here.
void ObjectEditorSetFadeOffsets(float percent) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  gEditor.fadeInOffset = gEditor.fadeOutOffset = percent;
  o->ple_FadeInShare = o->ple_FadeOutShare = percent * 0.01;
  // 48 joins the 16 of the fade-in and the 32 of the fade-out, which ObjectEditorTypeFadeOffset
  // passes singly.
  UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
  Refresh();
  Changed();
}

// In resample mode a pitch is a speed, so the object's length changes with it: +12 gives rate 2
// and half the length, with no limit. In the other modes the pitch stands alone and is held to -12
// to 12. Returns the pitch the object has afterwards.
float ObjectEditorSetPitch(float s) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  const bool resample = o->ple_Flags2 & 0x20;
  // Outside the resample mode the time-stretch engine keeps to an octave.
  if (!resample && (s > 12 || s < -12)) {
    MessageBeep(MB_OK);
    s = std::clamp(s, -12.0f, 12.0f);
  }
  if (resample) ApplyRate(std::pow(2.0, s / 12.0));
  o->ple_Pitch = s;
  UpdateObjectResampleMode(o);
  RefreshPitchStretch();
  Changed();
  return o->ple_Pitch;
}

// Factor 2 is +12 semitones. Factors of 0 or less have no logarithm; they change nothing and the
// current pitch is returned.
float ObjectEditorSetPitchFactor(float factor) {
  if (!gEditor.object || factor <= 0) return gEditor.object ? gEditor.object->ple_Pitch : 0;
  return ObjectEditorSetPitch(static_cast<float>(12.0 * std::log2(factor)));
}

void ObjectEditorSetFaderPosition(LONG position) {
  if (!gEditor.object) return;
  gEditor.object->ple_Volume = VolumeFromFaderPosition(std::clamp<LONG>(position, 0, 110));
  Changed();
}

void ObjectEditorSetVolumeDb(double db) {
  if (!gEditor.object) return;
  gEditor.object->ple_Volume = VolumeFromTypedDb(db);
  Changed();
}

void ObjectEditorSetGlobalFades() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  g_GlobalCrossfade.gc_FadeInCurve = o->ple_FadeInShape;
  g_GlobalCrossfade.gc_FadeOutCurve = o->ple_FadeOutShape;
  g_GlobalCrossfade.gc_FadeInMs = g_GlobalCrossfade.gc_FadeOutMs = SamplesToMs(gEditor.project, o->ple_FadeInLength);
  g_GlobalCrossfade.gc_FadeInOffset = gEditor.fadeInOffset * 0.01f;
  g_GlobalCrossfade.gc_FadeOutOffset = gEditor.fadeOutOffset * 0.01f;
}

// Times are converted at this project's rate, so the lengths may differ in samples from the object
// they came from. Curves and offsets are taken as stored; the lengths may come out shorter when
// this object has less room.
void ObjectEditorGetGlobalFades() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  o->ple_FadeInShape = g_GlobalCrossfade.gc_FadeInCurve;
  o->ple_FadeOutShape = g_GlobalCrossfade.gc_FadeOutCurve;
  gEditor.fadeInOffset = g_GlobalCrossfade.gc_FadeInOffset * 100.0f;
  gEditor.fadeOutOffset = g_GlobalCrossfade.gc_FadeOutOffset * 100.0f;
  o->ple_FadeInShare = gEditor.fadeInOffset * 0.01;
  o->ple_FadeOutShare = gEditor.fadeOutOffset * 0.01;
  // The lengths through the fade limits, so that they fit the object.
  ObjectEditorSetFadeLength(true, MsToSamples(gEditor.project, g_GlobalCrossfade.gc_FadeInMs));
  ObjectEditorSetFadeLength(false, MsToSamples(gEditor.project, g_GlobalCrossfade.gc_FadeOutMs));
  UpdateObjectPositions(o, 48, OP_ARRANGEMENT);
  Refresh();
  Changed();
}

// Replaces the system's key query for WaitForEscapeRelease; null goes back to it.
void SetEditorKeyState(KeyStateProc proc) { gKeyState = proc; }

// True when the key is up, at once if it was not held, and false after the timeout. A negative
// state means pressed. The difference of two unsigned tick counts stays right when the counter
// wraps around.
bool WaitForEscapeRelease(DWORD timeout) {
  const DWORD start = GetTickCount();
  while ((gKeyState ? gKeyState(VK_ESCAPE) : GetAsyncKeyState(VK_ESCAPE)) < 0) {
    if (GetTickCount() - start >= timeout) return false;
    Sleep(5);
  }
  return true;
}

void ObjectEditorTypeFadeOffset(bool fadeIn, double v) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  // Written this way round so that NaN becomes 0 along with negative values.
  if (!(v >= 0)) v = 0;
  const bool limited = v > 100;
  v = std::min(v, 100.0);
  float& offset = fadeIn ? gEditor.fadeInOffset : gEditor.fadeOutOffset;
  // A difference within rounding keeps the stored value, so rereading the displayed text does not
  // shift it.
  if (std::fabs(v - offset) > 1e-6) offset = static_cast<float>(v);
  if (limited) {
    // Writing the limited value runs this again.
    SetTextF(fadeIn ? IDC_OE_FADE_IN_OFFSET : IDC_OE_FADE_OUT_OFFSET, "%.4f", v);
    // Typing 150 stores 100 and writes 100.0000 into the field; the EN_CHANGE of that write runs
    // this function again, and this second pass sets the share. Without a window no such message
    // comes, so the second pass is called directly.
    if (!gEditor.window) ObjectEditorTypeFadeOffset(fadeIn, v);
    return;
  }
  (fadeIn ? o->ple_FadeInShare : o->ple_FadeOutShare) = offset * 0.01;
  UpdateObjectPositions(o, fadeIn ? 16 : 32, OP_ARRANGEMENT);
  Changed();
  DrawPreview();
}

float ObjectEditorFadeOffset(bool fadeIn) { return fadeIn ? gEditor.fadeInOffset : gEditor.fadeOutOffset; }

// Position 0 to 200 is curve -100 to 100. The number is written under the flag, or its EN_CHANGE
// would set the curve a second time through the field.
LONG ObjectEditorSetCurveFader(bool fadeIn, LONG position) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  const SHORT c = static_cast<SHORT>(std::clamp<LONG>(position, 0, 200) - 100);
  (fadeIn ? o->ple_FadeInShape : o->ple_FadeOutShape) = c;
  gEditor.updating = true;
  SetTextF(fadeIn ? IDC_OE_FADE_IN_CURVE : IDC_OE_FADE_OUT_CURVE, "%.0f", c);
  gEditor.updating = false;
  DrawPreview();
  Changed();
  return c;
}

void ObjectEditorSetPanKnob(bool width, LONG position) {
  PlayListEntry* o = gEditor.object;
  // Only the chosen one of the two values is set, but both labels are renewed.
  if (!o) return;
  (width ? o->ple_Width : o->ple_Pan) = PanKnobValue(std::clamp<LONG>(position, 0, 200));
  const PanMode mode = ObjectPanMode(o);
  SetText(IDC_OE_PAN_LABEL, PanLabelText(o->ple_Pan, mode).c_str());
  SetText(IDC_OE_WIDTH_LABEL, WidthLabelText(o->ple_Width, mode).c_str());
  Changed();
}

void ObjectEditorSetPitchKnob(LONG position) {
  if (!gEditor.object) return;
  // Position 135 is 1.50 semitones. Going through the text gives the same value as typing the
  // number shown.
  ObjectEditorSetPitch(static_cast<float>(std::atof(FormatFixed("%.2f", (position - 120) * 0.1).c_str())));
}

void ObjectEditorSetStretchKnob(LONG position) {
  if (!gEditor.object) return;
  // Position 30 is factor 1, 60 is 1.995 and 0 is 0.501, so the whole travel of the knob stays
  // within the limits of the time-stretch modes.
  ObjectEditorSetStretchFactor(std::atof(FormatFixed("%.3f", std::pow(10.0, (position - 30) * 0.01)).c_str()));
}

// Factor 0 has no reciprocal and changes nothing. Outside resample mode, factor 4 is rate 0.25,
// which is held at 0.5; the user hears a beep and the field shows 2.000. Returns the factor the
// object has afterwards.
double ObjectEditorSetStretchFactor(double factor) {
  PlayListEntry* o = gEditor.object;
  if (!o || factor == 0) return 0;
  double rate = 1.0 / factor;
  if (LimitRate(&rate)) {
    MessageBeep(MB_OK);
    gEditor.updating = true;
    SetTextF(IDC_OE_STRETCH_FACTOR, "%.3f", 1.0 / rate);
    gEditor.updating = false;
  }
  ApplyRate(rate);
  RefreshPitchStretch();
  Changed();
  return 1.0 / UserRate(o);
}

// `d` is the number of samples added to the unstretched length: for a span of 44100, +44100 gives
// rate 0.5 and -22050 gives rate 2. Taking away the whole span makes the quotient infinite, which
// LimitRate turns into rate 1.
double ObjectEditorSetStretchLength(LONG d) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  const double u = UnstretchedSpan(o);
  double rate = u / (u + d);
  if (LimitRate(&rate)) MessageBeep(MB_OK);
  ApplyRate(rate);
  RefreshPitchStretch();
  Changed();
  return 1.0 / UserRate(o);
}

void ObjectEditorSetStretchMode(int mode) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  const bool wasResample = o->ple_Flags2 & 0x20;
  // Read before the mode bits change, because the factor is applied again further down.
  const double factor = 1.0 / UserRate(o);
  // The two mode bits exclude each other, and plain time stretching has neither. They are changed
  // before the factor is applied again, since LimitRate reads them: factor 4 from resampling is
  // then held at 2.
  o->ple_Flags2 &= ~0x30u;
  if (mode == 1) o->ple_Flags2 |= 0x10;
  if (mode == 2) o->ple_Flags2 |= 0x20;
  gEditor.stretchMode = mode;
  if (wasResample && mode != 2) {
    // Back to the time-stretch limits: pitch 0 and the factor held again,
    // the object's length with it.
    o->ple_Pitch = 0;
    ObjectEditorSetStretchFactor(factor);
  }
  UpdateObjectResampleMode(o);
  RefreshPitchStretch();
  Changed();
}

void ObjectEditorResetPitchStretch() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  o->ple_Pitch = 0;
  ApplyRate(1.0);
  UpdateObjectResampleMode(o);
  RefreshPitchStretch();
  Changed();
}

// Moves all selected objects by the same distance, not just this one, and returns how far they
// went. The undo step is saved at once because Cancel leaves the object at its new start.
LONG ObjectEditorSetStart(LONG start) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  const LONG move = std::max<LONG>(0, start) - o->ple_StartZeit;
  if (move == 0) return 0;
  const LONG moved = MoveSelectedObjectsBy(gEditor.project, move);
  if (moved != 0) {
    SaveUndoSnapshot(gEditor.project, kObjectEditorUndo, 0, 0);
    RefreshPositions();
    Changed();
  }
  return moved;
}

LONG ObjectEditorSetLength(LONG length) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  // The change is relative to the present length: asking 6000 of an object of 4000 gives +2000,
  // which the clamp may reduce.
  const LONG change = ClampObjectEndTrim(o, std::max<LONG>(0, length) - (o->ple_EndZeit - o->ple_StartZeit), 0);
  if (change != 0) {
    ExtendObjectEnd(o, change);
      Changed();
  }
  // Also runs when nothing changed, so an unreachable length typed into the field is replaced by
  // the real one.
  RefreshPositions();
  return o->ple_EndZeit - o->ple_StartZeit;
}

void ObjectEditorSetEqKnob(int band, LONG position) {
  PlayListEntry* o = gEditor.object;
  if (!o || band < 0 || band > 3) return;
  // The inverse of RefreshEqDynamics: 200 is 0 dB, 250 is +5 dB. The filters are computed again
  // afterwards, as the gain alone does not change them.
  o->ple_Eq[band].eb_Gain = static_cast<float>((std::clamp<LONG>(position, 0, 400) - 200) * 0.1);
  UpdateObjectEqFilters(o, gEditor.project ? gEditor.project->pi_Rate : 0);
  RefreshEqDynamics();
  Changed();
}

// The inverse of RefreshEqDynamics: ratio position 40 is 3, threshold position 60 is -20 dB. The
// prepared state is renewed after either change.
void ObjectEditorSetDynamicsKnob(bool ratio, LONG position) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  if (ratio)
    o->ple_Dynamics.db_Ratio = static_cast<float>(std::clamp<LONG>(position, 0, 200) * 0.05 + 1);
  else
    o->ple_Dynamics.db_Threshold = -std::clamp<LONG>(position, 0, 180) * 0.33333334f;
  PrepareDynamicsState(&o->ple_Dynamics);
  RefreshEqDynamics();
  Changed();
}

int ObjectEditorEditEq() {
  PlayListEntry* o = gEditor.object;
  if (!o || !gEditor.project) return 0;
  o->ple_Flags2 |= OBJECT_EQ_ON;
  // The bands and their filters aside; the first filter's marker word tells
  // the render that the equalizer dialog is open.
  EqBand bands[4];
  EqFilterState filters[4];
  std::memcpy(bands, o->ple_Eq, sizeof bands);
  std::memcpy(filters, o->ple_EqFilter, sizeof filters);
  o->ple_EqFilter[0].efs_Flag = 1;
  const INT_PTR result = RunParaEqOnObject(gEditor.window, gEditor.project, o);
  o->ple_EqFilter[0].efs_Flag = 0;
  if (result != IDOK) {
    // Bands and filters are put back under one lock, so that whoever takes the same lock does not
    // find new bands with old filters. The saved filters include the marker as it was before, so
    // it is cleared once more after the copy.
    CEffectLock lock;
    std::memcpy(o->ple_Eq, bands, sizeof bands);
    std::memcpy(o->ple_EqFilter, filters, sizeof filters);
    o->ple_EqFilter[0].efs_Flag = 0;
  }
  RefreshEqDynamics();
  Changed();
  return result == IDOK ? 1 : 0;
}

int ObjectEditorEditDynamics() {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  o->ple_Flags2 |= OBJECT_DYNAMICS_ON;
  const int ok = EditMixCompressor(gEditor.window, gEditor.project, &o->ple_Dynamics, nullptr, 2, -1, o);
  RefreshEqDynamics();
  Changed();
  return ok;
}

int ObjectEditorNormalize() {
  PlayListEntry* o = gEditor.object;
  if (!o || !gEditor.project) return 0;
  // The setting is in percent; 0 or less counts as 100, which is level 1.0.
  const double level = (g_Settings.NormFaktor > 0 ? g_Settings.NormFaktor : 100.0) * 0.01;
  const int changed = NormalizeToLevel(gEditor.project, o, 0, level, 0);
  // The new volume is an undo step of its own: Cancel keeps it.
  if (gBackup) gBackup->ple_Volume = o->ple_Volume;
  Refresh();
  Changed();
  return changed;
}

// Object flag and chains are switched together; entries of the chain array may be null.
void ObjectEditorSetFxBypass(bool on) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  o->ple_Flags = on ? (o->ple_Flags | 0x20000u) : (o->ple_Flags & ~0x20000u);
  for (LONG i = 0; i < o->ple_FXChainCount; ++i)
    if (o->ple_FXChains[i]) o->ple_FXChains[i]->SwitchBypass(on ? 0x20001 : 0, TRUE, FALSE);
  Changed();
}

void ObjectEditorInsertsOn(bool on) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  // With chains present the box switches them through the inverted bit 0x2000. Without any there
  // is nothing to switch, so the effect rack is opened instead, and RefreshInserts then checks the
  // box if an effect was added.
  if (o->ple_FXChainCount > 0) {
    o->ple_Flags2 = on ? (o->ple_Flags2 & ~0x2000u) : (o->ple_Flags2 | 0x2000u);
    for (LONG i = 0; i < o->ple_FXChainCount; ++i)
      if (o->ple_FXChains[i]) o->ple_FXChains[i]->SwitchBypass((o->ple_Flags2 & 0x2000) ? 0x2001 : 0, TRUE, FALSE);
  } else {
    o->ple_Flags2 &= ~0x2000u;
    EffectOwner owner = ObjectEffectOwner(o);
    ShowTrackFxRack(&owner, 1, 1);
  }
  RefreshInserts();
  Changed();
}

LONG ObjectEditorInsertSlotType(int slot) {
  PlayListEntry* o = gEditor.object;
  if (!o) return 0;
  EffectOwner owner = ObjectEffectOwner(o);
  return GetNthPresentRackEffect(&owner, slot);
}

// Picking the type already there changes no effect. Otherwise the old one is removed before the
// new one is added, and type 0 only removes. As a slot is just a rank among the effects present, a
// new effect can show up in another slot than the one picked.
void ObjectEditorSetInsertSlot(int slot, LONG type, bool edit) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  EffectOwner owner = ObjectEffectOwner(o);
  const LONG old = GetNthPresentRackEffect(&owner, slot);
  if (old != type) {
    CAudioEffChain* chain = nullptr;
    if (CAudioEffect* e = old ? FindOrCreateTrackEffect(&owner, old, 0, &chain) : nullptr) {
      RemoveTrackEffect(chain, e);
      // Removing the last effect can leave a chain with nothing in it. ple_FXChainCount decides
      // whether the inserts show as on, so empty chains are not left behind.
      FreeEmptyTrackChain(&owner);
    }
    if (type) {
      if (CAudioEffect* e = FindOrCreateTrackEffect(&owner, type, 1, &chain)) {
        if (edit) EditTrackEffect(e, chain, 0);
      }
    }
  }
  RefreshInserts();
  Changed();
}

// An effect sounds when it is on and not bypassed. Turning it off uses the on switch alone;
// turning it on has to lift the bypass too, or the slot would still show as off.
void ObjectEditorToggleInsertSlot(int slot) {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  EffectOwner owner = ObjectEffectOwner(o);
  const LONG type = GetNthPresentRackEffect(&owner, slot);
  CAudioEffChain* chain = nullptr;
  CAudioEffect* e = type ? FindOrCreateTrackEffect(&owner, type, 1, &chain) : nullptr;
  if (!e) return;
  if (e->CheckOn(TRUE) && !e->CheckBypass(TRUE)) {
    e->SwitchOn(FALSE, FALSE, TRUE);
  } else {
    if (!e->CheckOn(TRUE)) e->SwitchOn(TRUE, FALSE, TRUE);
    if (e->CheckBypass(TRUE)) e->SwitchBypass(FALSE, FALSE, TRUE);
  }
  RefreshInserts();
  Changed();
}

namespace {
void ClearClipboard() {
  // The chains are freed before the struct is reset, which would lose the pointer to them.
  FreeEffectChainArray(&gClipboard.chains, &gClipboard.count);
  gClipboard = EffectClipboard{};
}
}  // namespace

void ObjectEditorCopyEffects() {
  PlayListEntry* o = gEditor.object;
  if (!o) return;
  ClearClipboard();
  // A duplicate, so later changes to the object do not reach the clipboard. If there is nothing to
  // duplicate or it fails, the count is 0 to match the null array.
  gClipboard.chains = DuplicateEffectList(o->ple_FXChains, o->ple_FXChainCount, OC_EFFECTS);
  gClipboard.count = gClipboard.chains ? o->ple_FXChainCount : 0;
  for (int b = 0; b < 4; ++b) gClipboard.eq[b] = o->ple_Eq[b];
  gClipboard.dynamics = o->ple_Dynamics;
  gClipboard.flags = o->ple_Flags & kEffectFlags;
  gClipboard.flags2 = o->ple_Flags2 & kEffectFlags2;
  gClipboard.full = true;
  Enable(IDC_OE_FX_PASTE, true);
}

bool ObjectEditorClipboardFull() { return gClipboard.full; }

// The target's own chains and filter graph go first, then the clipboard is duplicated again, so it
// stays full and can be pasted onto further objects. Flag bits outside the two masks stay as the
// target has them.
void ObjectEditorPasteEffects() {
  PlayListEntry* o = gEditor.object;
  if (!o || !gClipboard.full) return;
  FreeObjectFXChain(o);
  if (o->ple_FilterGraph) DestroyFilterGraph(&o->ple_FilterGraph, 1);
  o->ple_FXChains = DuplicateEffectList(gClipboard.chains, gClipboard.count, OC_EFFECTS);
  o->ple_FXChainCount = o->ple_FXChains ? gClipboard.count : 0;
  for (int b = 0; b < 4; ++b) o->ple_Eq[b] = gClipboard.eq[b];
  o->ple_Dynamics = gClipboard.dynamics;
  PrepareDynamicsState(&o->ple_Dynamics);
  o->ple_Flags = (o->ple_Flags & ~kEffectFlags) | gClipboard.flags;
  o->ple_Flags2 = (o->ple_Flags2 & ~kEffectFlags2) | gClipboard.flags2;
  RefreshEqDynamics();
  RefreshInserts();
  Changed();
}

int GetObjectEditorTemplate() { return gTemplate; }

// The Mini and Maxi buttons go back to the effects page when their page is already open. Project,
// object and track are copied because Finish clears the editor. The template is changed after
// Finish, which saves the placement under the old one, and gReopen is set before the new opening
// so that the backup stays.
void ObjectEditorSwitchPage(int button) {
  if (!gEditor.object) return;
  int next = gTemplate;
  switch (button) {
    case IDC_OE_PAGE_EFFECTS: next = IDD_OE_EFFECTS; break;
    case IDC_OE_PAGE_FADES: next = IDD_OE_FADES; break;
    case IDC_OE_PAGE_TIME_PITCH: next = IDD_OE_TIME_PITCH; break;
    case IDC_OE_MINI: next = gTemplate == IDD_OE_MINI ? IDD_OE_EFFECTS : IDD_OE_MINI; break;
    case IDC_OE_MAXI: next = gTemplate == IDD_OE_MAXI ? IDD_OE_EFFECTS : IDD_OE_MAXI; break;
    default: return;
  }
  ProjektInfo* p = gEditor.project;
  PlayListEntry* o = gEditor.object;
  const LONG track = gEditor.track;
  const float in = gEditor.fadeInOffset, out = gEditor.fadeOutOffset;
  // The dialog's offsets go with the object to the next page.
  o->ple_FadeInShare = in * 0.01;
  o->ple_FadeOutShare = out * 0.01;
  Finish(true);
  gTemplate = next;
  gReopen = RO_PAGE;
  OpenObjectEditor(p, track, o);
}

// For the message loop: true means that the message is used up. Messages for windows outside the
// editor are refused at once.
bool ObjectEditorPreTranslate(MSG* m) {
  HWND w = gEditor.window;
  if (!w || !m || !m->hwnd || (m->hwnd != w && !IsChild(w, m->hwnd))) return false;
  if (m->message == WM_KEYDOWN) {
    char cls[16] = "";
    GetClassName(m->hwnd, cls, sizeof cls);
    const bool edit = strcasecmp(cls, "EDIT") == 0;
    // Space does what the Play button's last step does, even inside number fields, which need no
    // blanks. In the name field it stays a character.
    if (m->wParam == VK_SPACE && GetDlgCtrlID(m->hwnd) != IDC_OE_NAME) {
      MySpace(gEditor.project, 0);
      return true;
    }
    // Letters outside the fields are the main frame's shortcuts first.
    const bool letter = (m->wParam >= 'A' && m->wParam <= 'Z');
    if (letter && !edit) return false;
  }
  // Everything else goes the dialog's way: keys typed into a field reach
  // the field, not the main frame's accelerators.
  return IsDialogMessage(w, m) != FALSE;
}
