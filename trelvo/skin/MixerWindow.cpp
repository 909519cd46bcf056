/*
 * Builds and runs the mixer window: a control tree per project with a head, channel strips in
 * pairs, a master and a tail, all shown through one shared window. User actions reach the On...
 * callbacks, which write the project's track or master records; UpdateMixerWindow and
 * RefreshMixerSwitches carry the values the other way. Geometry works by relative moves, so hiding
 * a section, changing the strip count or resizing must shift the parts, the tree's size and the
 * window by matching amounts. The project holds its mixer in pi_MixerWindowData, which
 * CreateMixerSurface fills and FreeMixerSurface empties. Views and link groups are copied into the
 * project's file state, from where a newly built mixer takes them back.
 */
#include "trelvo/skin/MixerWindow.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Time.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/EchoDialog.h"
#include "trelvo/dsp/EqDesign.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackMeters.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/skin/MixerAutomation.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/SkinLayout.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/WaveProjectChunks.h"

// What one project's mixer needs besides the control tree. The project points to it through
// pi_MixerWindowData; FreeMixerSurface deletes it together with the tree. The control pointers
// lead into the tree under `window` and die with it.
struct MixerSurface {
  SctrlControl* window = nullptr;
  SctrlControl* tracks = nullptr;
  SctrlControl* head = nullptr;
  SctrlControl* master = nullptr;
  SctrlControl* tail = nullptr;
  SctrlControl* scrollBar = nullptr;
  SctrlControl* scrollLeft = nullptr;
  SctrlControl* scrollRight = nullptr;
  // stripsBuilt equals window->scrollRange after a build. masterShown is 1 or 0 and serves as a
  // factor for the master's width in OnMixerResize. savedColumns is the strip count
  // HideMixerTracks took away and gives back when the tracks return.
  int stripsBuilt = 0, mastersBuilt = 0, mastersLaidOut = 0, masterShown = 0, savedColumns = 0;
  // A width of -1 tells OnMixerResize to keep the current strip count at the next size message
  // instead of working it out from the window's width. Code that changes the layout itself resets
  // it to -1 before it resizes the window.
  int acceptedWidth = -1, acceptedHeight = -1;
  bool hasLayout = false;
  // Slot 0 is the window's own last view; slots 1 to 4 belong to the start-track buttons, so
  // button k uses slot k + 1. Bit 0 of a view's flags says that the slot is filled.
  MixerView views[5];
  // Keyed by the track record, not by strip number, so a track keeps its meter state when the
  // strips are built anew in another order. Entries appear on first use in GetTrackMeter.
  std::map<const SampleInfo*, std::array<MeterState, 2>> meters;
  MeterState masterMeters[2];
};

namespace {

// The project the mixer window shows or will show next; null when none is chosen. It is passed
// through Surface before use, which tests that the project is still valid.
ProjektInfo* gMixerVip = nullptr;
SkinWindowEntry gEntry;
// The pictures shared by the mixers of all projects. Controls hold pictures from this list, so it
// is emptied in ReloadMixerSkin after the mixers are gone.
SkinBitmapList gMixerBitmaps;
bool gSkinReady = false;
// Above zero while BuildTrackGroup makes strips; SetTrackMixFlag then takes no undo snapshot.
int gBuilding = 0;
// The window's last rectangle. Its left and top corner place the next window, so the first one
// opens at 60, 60; right and bottom are not read for that.
RECT gLastClosed{60, 60, 0, 0};
CToolTip* gTip = nullptr;
// The tip's owner: the open mixer window (a plain record that only lends
// the tip the window's handle; never destroyed).
CWnd* gTipOwnerWnd = nullptr;
std::string gTipText;

const MixerGeometry& G() { return g_MixerGeometry; }
// Value texts in the skin's text colour: they stand on the skin's own
// background.
constexpr COLORREF kSkinTextColour = 0xFFFFFFFF;

// The gate through which nearly all functions here reach a mixer. It answers null for a null
// project, for one that IsValidVip rejects and for one without a mixer yet, so callers need a
// single test. The validity test must come before the field is read.
MixerSurface* Surface(ProjektInfo* p) {
  if (!p || !IsValidVip(p)) return nullptr;
  return static_cast<MixerSurface*>(p->pi_MixerWindowData);
}

int TrackCount(ProjektInfo* p) {
  int n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) ++n;
  return n;
}

// The zero-based place in the project's track list. The same number is the `index` of the track's
// strip and of the controls in it; -1 means that the track is not in this project.
int TrackNumber(ProjektInfo* p, const SampleInfo* track) {
  int n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++n)
    if (t == track) return n;
  return -1;
}

void MarkModified(ProjektInfo* p) {
  if (p) ++p->pi_Changes;
}

// --- Building ---------------------------------------------------------------

SctrlControl* Make(SctrlControl* parent, int kind, int x, int y, int w, int h, int id, int index, int sub,
                   int section) {
  // The mixer's own group kinds are made as plain groups and then given
  // their kind: the tree allocates only the kinds that stand alone.
  const bool group = kind > SCTRL_GROUP && kind <= SCTRL_GROUP_EMBEDDED;
  SctrlControl* c = SctrlCreateChild(parent, group ? SCTRL_GROUP : kind, x, y, w, h);
  if (!c) return nullptr;
  if (group) c->kind = kind;
  // Id, index and subindex are the key by which SctrlFind gets the control back, with the track
  // number as index and the band, send or side as subindex. The section decides which hide switch
  // and which vertical moves take the control along.
  SctrlSetId(c, id, index, sub);
  SctrlSetSection(c, section);
  return c;
}

SctrlControl* Switch(SctrlControl* parent, int x, int y, const char* on, int id, int index, int sub, int section) {
  SctrlControl* c = Make(parent, SCTRL_BUTTON, x, y, 16, 16, id, index, sub, section);
  SctrlSetBitmaps(c, nullptr, "vex_gray.bmp", on);
  // The same flags make the check boxes, the link buttons and the effect switches latch: a click
  // changes the state and it stays.
  c->buttonFlags = 2 | 1;  // latching
  return c;
}

// A master effect's edit button: a yellow switch that springs back.
SctrlControl* EditButton(SctrlControl* parent, int x, int y, int id) {
  SctrlControl* c = Switch(parent, x, y, "vex_yellow_on.bmp", id, kSctrlNoTrack, 0, 2);
  c->buttonFlags = 2 | 4;
  return c;
}

void HideTipOnRelease(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { HideMixerControlTip(); }

// Makes a square knob with its value box below the picture. The release handler set here hides the
// tip; a caller that sets its own onRelease, as the pan knob does with OnFaderRelease, must hide
// the tip itself.
SctrlControl* Knob(SctrlControl* parent, int x, int y, int size, const char* picture, int id, int index, int sub,
                   int section) {
  SctrlControl* c = Make(parent, SCTRL_KNOB, x, y, size, size, id, index, sub, section);
  SctrlSetBitmaps(c, nullptr, picture, nullptr);
  SctrlSetValueBox(c, -7, 33, 30, kSkinTextColour);
  AttachMixerLaw(c);
  // The tip shows while the knob turns.
  c->onRelease = HideTipOnRelease;
  return c;
}

SctrlControl* Label(SctrlControl* parent, int x, int y, int w, int h, const char* text, int id, int index,
                    int section) {
  SctrlControl* c = Make(parent, SCTRL_PLAIN, x, y, w, h, id, index, 0, section);
  SctrlSetText(c, text, 0, 0);
  c->style |= SCS_CENTRED;
  return c;
}

SctrlControl* Command(SctrlControl* parent, int x, int y, const char* text, int id, int section) {
  SctrlControl* c = Make(parent, SCTRL_BUTTON, x, y, 73, 22, id, kSctrlNoTrack, 0, section);
  SctrlSetBitmaps(c, nullptr, "vex_play.bmp", nullptr);
  SctrlSetText(c, text, 2, 2);
  c->style |= SCS_CENTRED | SCS_SHADOW;
  c->buttonFlags = 1 | 2 | 4;  // momentary, sunken while held
  return c;
}

// The text starts 15 pixels in, to the right of the box picture, and `w` covers both, so a click
// on the text counts as well.
SctrlControl* CheckBox(SctrlControl* parent, int x, int y, int w, const char* text, int id, int section) {
  SctrlControl* c = Make(parent, SCTRL_BUTTON, x, y, w, 13, id, kSctrlNoTrack, 0, section);
  SctrlSetBitmaps(c, nullptr, "vex_check0.bmp", "vex_check1.bmp");
  SctrlSetText(c, text, 15, 0);
  c->buttonFlags = 2 | 1;
  return c;
}

// Strip callbacks.
void OnVolume(SctrlControl* c, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  // While the project plays and the track is under automation, the fader does not write the
  // track's volume here. It lights the recording display 426 instead and leaves the record as it
  // is.
  if (IsPlaying() && (t->si_Effects.te_Flags & STRIP_AUTOMATION)) {
    if (SctrlControl* d = SctrlFind(c->window, 426, -1, -1)) SctrlSetValue(d, 1, 0);
    return;
  }
  // The fader position becomes decibels and then a linear gain, which is stored as a word shifted
  // down by 32768. 0 dB gives gain 1 and the word 32767, about -6 dB gives gain 0.5 and the word
  // -1, and silence ends at -32768. UpdateStripVolume goes the opposite way.
  const double g = std::pow(10.0, 0.05 * FaderPosToDb(x));
  SetTrackVolume(p, t, n, static_cast<LONG>(g * 65535) - 32768);
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

// Works like the volume handler, with the same detour under automation. The position 0 gives the
// word -32768, 1 gives 32767, and the middle gives -0.5, which the cast turns into 0.
// PanWordToKnob maps that 0 back to exactly 0.5.
void OnPan(SctrlControl* c, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  if (IsPlaying() && (t->si_Effects.te_Flags & STRIP_AUTOMATION)) {
    if (SctrlControl* d = SctrlFind(c->window, 426, -1, -1)) SctrlSetValue(d, 1, 0);
    return;
  }
  SetTrackPan(p, t, n, static_cast<LONG>(65535.0 * x - 32768));
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

// The release of the volume fader or pan knob ends one undo step; during
// playback under automation the recording display goes dark again and the
// envelope's step is taken instead.
void OnFaderRelease(SctrlControl* c, ProjektInfo* p, SampleInfo*, int n, int, float) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  // The fader (id 200) and the pan knob share this handler, and the id chooses which of the
  // track's envelopes counts.
  const DWORD envelope = c->id == 200 ? DWORD{TF_VOLUME_ENVELOPE} : DWORD{TF_PAN_ENVELOPE};
  // A pan envelope counts for a track with two channels only, while the volume envelope counts for
  // any track.
  const bool envelopeOn = (t->si_TrackFlags & envelope) && (c->id == 200 || t->si_Channels == 2);
  // The undo step is of kind 584 unless the envelope is on, the project plays and the track is
  // under automation; then it is 505. The last argument of SaveUndoSnapshot follows the kind: 1
  // for 584 and 0 for 505.
  UINT kind = 584;
  if (envelopeOn && IsPlaying() && (t->si_Effects.te_Flags & STRIP_AUTOMATION)) {
    if (SctrlControl* d = SctrlFind(c->window, 426, -1, -1)) SctrlSetValue(d, 0, 0);
    kind = 505;
  }
  SaveUndoSnapshot(p, kind, 0, kind == 584 ? 1 : 0);
  HideMixerControlTip();
}

void OnGain(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  // The knob's middle is unity: 0.5 gives 65535 - 32768 = 32767. Full right gives 98302, twice the
  // gain, so the value goes beyond 16 bits and needs the LONG. UpdateMixerWindowStrip divides by
  // 131070 to get the position back.
  t->si_VolumeRef = static_cast<LONG>(2.0 * x * 65535) - 32768;
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

// A low-pass or high-pass band changes the sound even with a gain of 0, so its type alone makes
// the EQ active; the other types count by their gain.
bool IsEqActive(const EqBand* bands, int n) {
  for (int i = 0; i < n; ++i)
    if (bands[i].eb_Gain != 0 || bands[i].eb_Type == EQ_LOW_PASS || bands[i].eb_Type == EQ_HIGH_PASS) return true;
  return false;
}

// The subindex `k` is the band and indexes te_Eq directly, which is why it is checked against the
// four bands before use.
void OnEqGain(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int k, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t || k < 0 || k >= 4) return;
  TrackEffectBlock& e = t->si_Effects;
  // Position 0 to 1 becomes a gain from -20 to +20: 0.5 gives 0 and 0.75 gives (150 - 100) * 0.2 =
  // 10. UpdateMixerWindowStrip turns 10 back into (10 + 20) * 5 * 0.005 = 0.75, so both formulas
  // must change together.
  e.te_Eq[k].eb_Gain = static_cast<float>((200.0 * x - 100) * 0.2);
  // A flat EQ switches itself off; any band that cuts or boosts switches it on.
  SwitchTrackFx(p, t, MIXFX_EQ, x == 0.5f ? 2 : 1);
  // The engine runs the band filters, not the gains: redesign them now.
  UpdateTrackEqFilters(&e);
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

void OnEqSwitch(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  // The flag has the opposite sense of the button: the bit is set while the EQ is off, so a lit
  // button clears it.
  if (x > 0.5f) t->si_Effects.te_Flags &= ~STRIP_EQ_OFF;
  else t->si_Effects.te_Flags |= STRIP_EQ_OFF;
  MarkModified(p);
}

void OnDelay(SctrlControl* c, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  t->si_Effects.te_Echo.es_Level = static_cast<LONG>(x * 32767);
  // Turning the knob up switches the delay on and lights its button in the same strip. Turning it
  // back to 0 stores level 0 but leaves the switch as it was.
  if (x != 0) {
    t->si_Effects.te_Flags |= STRIP_DELAY;
    if (SctrlControl* s = SctrlFind(c->parent, 276, n, -1)) SctrlSetValue(s, 1, 0);
  }
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

void OnFlagSwitch(SctrlControl* c, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  // Serves the delay button 276 and the dynamics button 275. Unlike the EQ's flag, these two bits
  // are set while the effect is on.
  const DWORD bit = c->id == 276 ? DWORD{STRIP_DELAY} : DWORD{STRIP_DYNAMICS};
  if (x >= 0.5f) t->si_Effects.te_Flags |= bit;
  else t->si_Effects.te_Flags &= ~bit;
  MarkModified(p);
}

void OnDynamics(SctrlControl* c, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  // The formula comes to 10 * x + 1: position 0 gives the ratio 1, 0.5 gives 6 and 1 gives 11.
  // UpdateMixerWindowStrip reverses it, for example (6 * 20 - 20) * 0.005 = 0.5.
  t->si_Effects.te_Dyn.db_Ratio = static_cast<float>(200.0 * x * 0.05 + 1);
  if (x != 0) {
    // As with the delay, any ratio above the lowest switches the dynamics on, and going back to
    // position 0 does not switch them off.
    t->si_Effects.te_Flags |= STRIP_DYNAMICS;
    if (SctrlControl* s = SctrlFind(c->parent, 275, n, -1)) SctrlSetValue(s, 1, 0);
  }
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

void OnMute(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  // Shift makes the mute exclusive: SetTrackMixFlag first takes the flag from all tracks and then
  // gives it to this one. That function also brings the switches, the headers and the undo step up
  // to date.
  SetTrackMixFlag(p, GetVipTrack(p, n), n, x != 0, STRIP_MUTE, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
  MarkModified(p);
}

void OnSolo(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SetTrackMixFlag(p, GetVipTrack(p, n), n, x != 0, STRIP_SOLO, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
  MarkModified(p);
}

void OnAutomation(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  // Shift takes automation from the other tracks first. For this flag SetTrackMixFlag stops after
  // refreshing the switches, with no header update and no undo step.
  SetTrackMixFlag(p, GetVipTrack(p, n), n, x > 0.5f, STRIP_AUTOMATION, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
  StartTrackAutomation(n);
  MarkModified(p);
}

void OnLink(SctrlControl*, ProjektInfo* p, SampleInfo*, int n, int, float x) {
  SampleInfo* t = GetVipTrack(p, n);
  if (!t) return;
  if (x == 0) t->si_Effects.te_Flags &= ~STRIP_LINKED;
  else t->si_Effects.te_Flags |= STRIP_LINKED;
  // Both strips of a pair carry the same link flag, so the partner's flag is changed along with
  // this one and the controls of both strips are joined or parted together.
  if (SampleInfo* partner = GetLinkPartner(p, t)) {
    const int m = TrackNumber(p, partner);
    if (x == 0) partner->si_Effects.te_Flags &= ~STRIP_LINKED;
    else partner->si_Effects.te_Flags |= STRIP_LINKED;
    // The link button sits on the odd strip, so `n` is odd and `m` is n - 1. With base -1 the
    // group numbers are derived from `n`, the first strip given to LinkStripControls.
    if (x == 0) UnlinkStripControls(p, n, m);
    else LinkStripControls(p, n, m, -1);
  }
  MarkModified(p);
}

void OnMeterPress(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { ResetMixerMeters(p, 1); }

// Builds one strip of a pair. Every control gets the track number `i` as its index, and the
// positions are those of the built-in layout, which a skin's layout file may change later.
// Handlers not set here come from BindStripMenus.
void BuildChannelStrip(MixerSurface* s, SampleInfo* t, int i) {
  // `c` is the side within the pair, 0 for an even strip and 1 for an odd one. Adding a multiple
  // of `c` to an x moves the control to the right half: the knobs stand at x 15 in the even strip
  // and at 71 in the odd one.
  const int c = i & 1, d = 56 * c + 15;
  // Each group is 117 wide, enough for a whole pair, and both groups of a pair are later put at
  // the same place. They lie on top of each other and their controls fill different halves, so the
  // controls of one side must keep clear of the other side.
  SctrlControl* g = Make(s->tracks, SCTRL_GROUP_PAIR, 0, 0, 117, G().trackHeight, 704, i, 0, 0);
  if (!g) return;
  g->style |= SCS_FRAME | SCS_RAISED;
  SctrlControl* k;
  k = Knob(g, d, 5, 33, "vex_fin5b.bmp", 207, i, 0, 1);
  k->defaultValue = 0.5, k->valueFlags |= 1u << 7, k->onChange = OnGain;
  // The two sends, told apart by the subindex: a knob (202) and a small button (272) for each, the
  // knobs 45 pixels apart.
  for (int a = 0; a < 2; ++a) {
    k = Knob(g, d, 5 + 45 * a, 33, "vex_fin5b.bmp", 202, i, a, 1);
    k->onChange = OnAuxSendKnob;
    SctrlControl* l = Make(g, SCTRL_BUTTON, 56 * c + 8, 83, 30, 11, 272, i, a, 1);
    l->style |= SCS_SMALL | SCS_CENTRED;
  }
  k = Knob(g, d, 100, 33, "vex_fin4b.bmp", 204, i, 0, 2);
  k->defaultValue = 0, k->editStep = 1.0, k->onChange = OnDelay, k->onRightClick = OnEchoEdit;
  k = Knob(g, d, 145, 33, "vex_fin3b.bmp", 205, i, 0, 2);
  k->onChange = OnDynamics;
  // The heights go by band number, so band 0 is the lowest knob at y 280. Bands 2 and 3 both start
  // at 190.
  const int eqY[4] = {280, 235, 190, 190};
  for (int b = 3; b >= 0; --b) {
    k = Knob(g, d, eqY[b], 33, "vex_fin2b.bmp", 203, i, b, 6);
    // The middle of an EQ knob is gain 0, so value, default and reset value are all 0.5.
    k->value = k->defaultValue = k->resetValue = 0.5;
    // In terms of OnEqGain, a change of 0.0025 in the position is 0.1 in the band's gain, and a
    // change of 0.1 is 4.
    k->step = 0.0025, k->editStep = 0.1;
    k->onChange = OnEqGain;
  }
  k = Knob(g, d, 330, 33, "vex_fin1b.bmp", 201, i, 0, 4);
  // OnFaderRelease replaces the release handler that Knob has set. It takes the undo step and
  // hides the tip too.
  k->defaultValue = k->resetValue = 0.5, k->onChange = OnPan, k->onRelease = OnFaderRelease;
  // One link button serves the pair and is made with the odd strip, close to the middle of the 117
  // pixels. A last even strip without a neighbour therefore has no such button.
  if (c) {
    SctrlControl* l = Make(g, SCTRL_BUTTON, 44, 501, 30, 15, 300, i, 0, 3);
    SctrlSetBitmaps(l, nullptr, "vex_link.bmp", "vex_link_on.bmp");
    SctrlSetText(l, "Link", 0, 2);
    l->style |= SCS_CENTRED;
    l->buttonFlags = 2 | 1;
    l->onChange = OnLink;
  }
  // The switches of the even strip stand at x 43 and those of the odd strip at 60, side by side in
  // the middle of the pair. Their 16 pixels of width leave one pixel between them.
  Switch(g, 17 * c + 43, 376, "vex_red_on.bmp", 301, i, 0, 3)->onChange = OnMute;
  Switch(g, 17 * c + 43, 406, "vex_green_on.bmp", 302, i, 0, 3)->onChange = OnSolo;
  Switch(g, 17 * c + 43, 436, "vex_yellow_on.bmp", 305, i, 0, 3)->onChange = OnAutomation;
  Switch(g, 17 * c + 43, 466, "vex_blue_on.bmp", 303, i, 0, 3);
  // The captions below the switches are made once per pair, with the even strip, since they stand
  // under the switches of both.
  if (!c) {
    const char* names[4] = {"Mute", "Solo", "Auto", "DirX"};
    const int ids[4] = {640, 641, 643, 642};
    for (int l = 0; l < 4; ++l) Label(g, 43, 392 + 30 * l, 35, 15, names[l], ids[l], i, 3)->style |= SCS_SMALL;
  }
  SctrlControl* f = Make(g, SCTRL_FADER, 73 * c + 15, 375, 17, 145, 200, i, 0, 3);
  SctrlSetBitmaps(f, "vex_faderbg.bmp", "vex_faderhandle.bmp", "vex_faderhandle2.bmp");
  SctrlLoadHandleBitmap(f, "vex_faderhandlev.bmp");
  SctrlLoadZoomBitmap(f, "vex_faderbgz.bmp");
  SctrlSetValueBox(f, -8, 148, 30, kSkinTextColour);
  AttachMixerLaw(f);
  // A new fader stands at 0 dB, which is also its default and reset value. The track's real volume
  // arrives with UpdateStripVolume.
  f->value = f->defaultValue = f->resetValue = DbToFaderPos(0);
  f->style |= SCS_NUMERIC;
  f->linkFlags |= 16;
  f->onChange = OnVolume;
  f->onRelease = OnFaderRelease;
  // Two meter bars of 5 pixels each stand next to each other: x 3 and 8 in the even strip, 77 and
  // 82 in the odd one. The subindex is the side that GetTrackMeter expects.
  for (int m = 0; m < 2; ++m) {
    SctrlControl* meter = Make(g, SCTRL_METER, 74 * c + 3 + 5 * m, 393, 5, 100, 220, i, m, 3);
    SctrlSetBitmaps(meter, "vex_meter5_off.bmp", "vex_meter5_on.bmp", nullptr);
    meter->meterFlags = 8;
    meter->onPress = OnMeterPress;
  }
  SctrlControl* info = Make(g, SCTRL_BUTTON, 63 * c + 3, 535, 45, 14, 304, i, 0, 3);
  SctrlSetBitmaps(info, nullptr, "vex_trackinfo.bmp", nullptr);
  info->style |= SCS_CENTRED | SCS_SMALL;
  info->textDX = 7, info->textDY = 2;
  // These five buttons are all made at the place of the name button 304, and a skin's layout can
  // give them places of their own. `sections` runs parallel to this list, so both must be changed
  // together.
  const int shared[5] = {277, 274, 275, 276, 270};
  const int sections[5] = {3, 6, 2, 2, 3};
  for (int b = 0; b < 5; ++b) {
    SctrlControl* button = Make(g, SCTRL_BUTTON, 63 * c + 3, 535, 45, 14, shared[b], i, 0, sections[b]);
    SctrlSetBitmaps(button, nullptr, "vex_trackinfo.bmp", "vex_trackinfo.bmp");
    button->style |= SCS_CENTRED | SCS_SMALL;
    // The EQ, dynamics and delay buttons hold an on or off state; the other two do not latch.
    if (shared[b] == 274 || shared[b] == 275 || shared[b] == 276) button->buttonFlags = 2 | 1;
  }
  // The handlers of 274, 275 and 276 are assigned after this call, so they are the ones that
  // stand, whatever the call has put there.
  BindStripMenus(g);
  // These three look-ups rely on the buttons made by the loop above, so the ids must stay in
  // `shared`.
  SctrlFind(g, 274, i, -1)->onChange = OnEqSwitch;
  SctrlFind(g, 275, i, -1)->onChange = OnFlagSwitch;
  SctrlFind(g, 276, i, -1)->onChange = OnFlagSwitch;
  (void)t;
}

void OnMasterVolume(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int k, float x) {
  if (!p || k < 0 || k > 1) return;
  // The master keeps a linear gain per side, not a shifted word as the tracks do: 0 dB is stored
  // as 1.0. The subindex picks the left or the right side.
  p->pi_Master.mc_Volume[k] = static_cast<float>(std::pow(10.0, 0.05 * FaderPosToDb(x)));
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

// The master EQ switch follows its bands: on while any band is active, and
// (unless `keepOn`) off once they are all flat.
void SetMasterEqSwitch(SctrlControl* c, ProjektInfo* p, bool on) {
  // The flag means bypassed, so it is cleared to switch the EQ on. The button 320, found beside
  // the control that was moved, is set to the same state.
  MixerChannel& m = p->pi_Master;
  if (on) m.mc_Flags &= ~static_cast<DWORD>(MC_EQ_BYPASSED);
  else m.mc_Flags |= MC_EQ_BYPASSED;
  if (SctrlControl* s = SctrlFind(c->parent, 320, -1, -1)) SctrlSetValue(s, on ? 1 : 0, 0);
}

void OnMasterEqGain(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int k, float x) {
  if (!p || k < 0 || k >= 4) return;
  MixerChannel& m = p->pi_Master;
  m.mc_Eq[k].eb_Gain = static_cast<float>((200.0 * x - 100) * 0.2);
  UpdateMasterEqFilters(&m);
  // A band away from the middle switches the EQ on at once. A band put back to the middle switches
  // it off only when no other band is active: with band 2 still at +4, flattening band 0 changes
  // nothing.
  if (x != 0.5f) SetMasterEqSwitch(c, p, true);
  else if (!IsEqActive(m.mc_Eq, 4)) SetMasterEqSwitch(c, p, false);
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

void OnMasterEqFreq(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int k, float x) {
  if (!p || k < 0 || k >= 4) return;
  MixerChannel& m = p->pi_Master;
  // The frequency stays 1 Hz below half the sample rate and not under 1 Hz: at 44100 the upper
  // limit is 22049. A project without a rate is treated as 44100.
  const double top = (p->pi_Rate > 0 ? p->pi_Rate : 44100.0) / 2 - 1;
  m.mc_Eq[k].eb_Frequency = static_cast<float>(std::max(1.0, std::min(KnobToFreq(x), top)));
  SwitchMasterFx(p, MIXFX_EQ, 3, 0);
  UpdateMasterEqFilters(&m);
  MarkModified(p);
  ShowMixerControlTip(nullptr, 1);
}

void OnMasterEqSwitch(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) {
  if (!p) return;
  if (x > 0.5f) p->pi_Master.mc_Flags &= ~static_cast<DWORD>(MC_EQ_BYPASSED);
  else p->pi_Master.mc_Flags |= MC_EQ_BYPASSED;
  MarkModified(p);
}

void OnPlay(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { MySpace(p, 0); }

// A right click on the play button opens or closes the transport console.
void OnPlayRightClick(SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { ToggleTransportConsole(); }

// Serves the check boxes 421 (AUX), 422 (FX) and, for any other id, EQ. The flag in editFlags is
// changed before ToggleMixerSection, because that function ends by showing and hiding sections
// according to the flags.
void OnHideSection(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float x) {
  MixerSurface* s = Surface(p);
  if (!s) return;
  const DWORD bit = c->id == 421 ? DWORD{MIX_HIDE_AUX} : c->id == 422 ? DWORD{MIX_HIDE_FX} : DWORD{MIX_HIDE_EQ};
  const int section = c->id == 421 ? MIX_SECTION_AUX : c->id == 422 ? MIX_SECTION_FX : MIX_SECTION_EQ;
  const bool set = s->window->editFlags & bit;
  // Work is done only on a real change. ToggleMixerSection moves the parts by the section's height
  // each time it is called, so calling it twice for one state would shift them twice.
  if (x != 0 && !set) {
    s->window->editFlags |= bit;
    ToggleMixerSection(p, section, 1);
  } else if (x == 0 && set) {
    s->window->editFlags &= ~bit;
    ToggleMixerSection(p, section, 0);
  } else {
    return;
  }
  ResizeMixerWindow(p, -1, -1, 1);
}

void OnHideTracks(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) { HideMixerTracks(p, x > 0.5f, 1); }

void OnHideMaster(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) { HideMixerMaster(p, x > 0.5f); }

void OnPeakReset(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float) { ResetMixerMeters(p, 1); }

void OnSnapshot(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int k, float) {
  ClickMixerSnapshot(p, k, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
}

void OnSnapshotDelete(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int k, float) {
  DeleteMixerSnapshot(p, k, 0);
}

// A name typed into a snapshot's name field becomes the slot's name.
void OnSnapshotName(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int k, float) {
  if (!p || k < 0 || k >= kMixerSetupSlots) return;
  MixerSetupSlot& stored = GetProjectFileState(p)->pf_Slots[k];
  // The name is cut to the size of the slot, and the field is then filled from the slot, so the
  // user sees what was kept and not what was typed.
  host::CopyBounded(stored.ms_Name, sizeof stored.ms_Name, c->text);
  SctrlChangeText(c, stored.ms_Name, 30);
  SctrlRedraw(c);
  MarkModified(p);
}

void OnStartTrack(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int k, float) {
  ClickMixerStartTrack(p, k, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
}

void OnStartTrackDelete(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int k, float) {
  ClearMixerStartTrack(p, k);
}

// The scroll bar reports two kinds of value. Up to 1 it is the thumb's position as a share of all
// strips; above 1 it is a step code.
void OnScroll(SctrlControl*, ProjektInfo* p, SampleInfo*, int, int, float x) {
  MixerSurface* s = Surface(p);
  if (!s) return;
  SctrlControl* w = s->window;
  if (x > 1) {
    // The 0.1 keeps a code that arrives as slightly less than a whole number from being cut to the
    // next lower one.
    const int code = static_cast<int>(x + 0.1f);
    // 16 and 17 move back and forward by as many strips as are visible, 18 and 19 by one pair.
    // Other codes below 20 give 0 and are ignored, as are the codes from 20 up.
    const int by = code == 16 ? -w->columnsVisible : code == 17 ? w->columnsVisible : code == 18 ? -2 : code == 19 ? 2 : 0;
    if (code < 20 && by) SetMixerScrollPos(p, w->scrollPos + by);
    return;
  }
  // With 24 strips a position of 0.25 asks for strip 6. An odd result is made even in
  // ArrangeMixerColumns, and SetMixerScrollPos keeps it within range.
  SetMixerScrollPos(p, static_cast<int>(w->scrollRange * x));
}

void OnScrollButton(SctrlControl* c, ProjektInfo* p, SampleInfo*, int, int, float) {
  MixerSurface* s = Surface(p);
  // The left button is 503 and the right one 504. One click moves by two strips, which is one
  // pair, so pairs stay whole.
  if (s) SetMixerScrollPos(p, s->window->scrollPos + (c->id == 503 ? -2 : 2));
}

// Builds a master strip with its built-in places. CreateMixerSurface makes strip 0 alone, and the
// multicard display and the setting of masterShown belong to that first strip. Handlers not set
// here come from BindMasterControls.
void BuildMasterStrip(MixerSurface* s, int n) {
  // The index starts at 8192, far above the track numbers used as index in the channel strips.
  SctrlControl* m = Make(s->master, SCTRL_GROUP, (n - 1 > 0 ? n - 1 : 0) * G().masterWidth, 0, G().masterWidth,
                         G().mixerHeight, 707, 8192 + n, 0, 0);
  if (!m) return;
  const int w = G().masterWidth;
  for (int k = 0; k < 3; ++k) {
    const int y[3] = {130, 315, 220}, sec[3] = {1, 2, 6};
    SctrlControl* line = Make(m, SCTRL_PLAIN, 5, y[k], w - 10, 1, 667, kSctrlNoTrack, k, sec[k]);
    line->style |= SCS_FRAME;
  }
  Label(m, 5, 221, w - 10, 15, "Master Equalizer", 659, kSctrlNoTrack, 6)->style |= SCS_SHADOW;
  // The effects of the master chain: limiter, FFT filter and enhancer.
  Label(m, 5, 131, w - 10, 15, "Dyn./Limiter", 669, kSctrlNoTrack, 2)->style |= SCS_SHADOW;
  Knob(m, 76, 145, 33, "vex_fin3b.bmp", 216, kSctrlNoTrack, 0, 2);
  Switch(m, 62, 177, "vex_yellow_on.bmp", 319, kSctrlNoTrack, 0, 2);
  EditButton(m, 62, 177, 333);
  Label(m, 5, 316, w - 10, 15, "FFT Filter", 660, kSctrlNoTrack, 2)->style |= SCS_SHADOW;
  Label(m, 5, 316, w - 10, 15, "Stereo Enh.", 670, kSctrlNoTrack, 2)->style |= SCS_SHADOW;
  SctrlSetValueBox(Knob(m, 13, 330, 33, "vex_fin1b.bmp", 213, kSctrlNoTrack, 0, 2), -5, 33, 30, kSkinTextColour);
  Switch(m, 45, 362, "vex_yellow_on.bmp", 313, kSctrlNoTrack, 0, 2);
  Switch(m, 62, 362, "vex_yellow_on.bmp", 314, kSctrlNoTrack, 0, 2);
  EditButton(m, 62, 362, 324);
  SctrlSetValueBox(Knob(m, 76, 330, 33, "vex_fin1b.bmp", 214, kSctrlNoTrack, 0, 2), 5, 33, 30, kSkinTextColour);
  // Four knobs side by side inside the master's width.
  const int knobStep = (w - 33 - 6) / 3;
  for (int k = 0; k < 4; ++k) {
    SctrlControl* g = Knob(m, 3 + knobStep * k, 235, 33, "vex_fin2b.bmp", 212, kSctrlNoTrack, k, 6);
    // The middle position is gain 0 in OnMasterEqGain, which uses the same formula as the strips'
    // EQ.
    g->value = g->defaultValue = 0.5;
    g->onChange = OnMasterEqGain;
    SctrlSetValueBox(g, 1, 33, knobStep - 2, kSkinTextColour);
    SctrlControl* f = Knob(m, 3 + knobStep * k, 100, 33, "vex_fin2b.bmp", 217, kSctrlNoTrack, k, 6);
    f->onChange = OnMasterEqFreq;
    SctrlSetValueBox(f, 1, 33, knobStep - 2, kSkinTextColour);
  }
  Switch(m, 52, 286, "vex_yellow_on.bmp", 320, kSctrlNoTrack, 0, 6)->onChange = OnMasterEqSwitch;
  // The left side is k = 0 and the right side k = 1. The number is the subindex of fader, meter
  // and peak display and also the index into mc_Volume.
  for (int k = 0; k < 2; ++k) {
    SctrlControl* f = Make(m, SCTRL_FADER, k ? 88 : 14, 375, 17, 145, 210, kSctrlNoTrack, k, 3);
    SctrlSetBitmaps(f, "vex_faderbg.bmp", "vex_faderhandle.bmp", "vex_faderhandle2.bmp");
    SctrlLoadZoomBitmap(f, "vex_faderbgz.bmp");
    SctrlSetValueBox(f, k ? -1 : -10, 148, 30, kSkinTextColour);
    AttachMixerLaw(f);
    f->value = f->defaultValue = f->resetValue = DbToFaderPos(0);
    f->linkFlags |= 16;
    f->onChange = OnMasterVolume;
    f->onRelease = HideTipOnRelease;
    SctrlControl* meter = Make(m, SCTRL_METER, k ? 80 : 5, 393, 8, 100, 221, kSctrlNoTrack, k, 3);
    SctrlSetBitmaps(meter, "vex_meter8_off.bmp", "vex_meter8_on.bmp", nullptr);
    meter->meterFlags = 8 | 2;
    meter->onPress = OnMeterPress;
    // Label makes its controls with subindex 0, so the side is written afterwards. ShowMasterPeaks
    // looks for the peak display 223 by this number.
    Label(m, k ? 76 : 6, 535, 38, 12, k ? "r.Peak" : "l.Peak", 222, kSctrlNoTrack, 3)->subindex = k;
    SctrlControl* peak = Label(m, k ? 80 : 10, 547, 30, 12, "", 223, kSctrlNoTrack, 3);
    peak->subindex = k;
    // The text changes while playing: its background is repainted under it.
    peak->style |= SCS_SMALL | SCS_BACKGROUND;
  }
  SctrlControl* link = Make(m, SCTRL_BUTTON, 46, 501, 30, 15, 310, kSctrlNoTrack, 0, 3);
  SctrlSetBitmaps(link, nullptr, "vex_link.bmp", "vex_link_on.bmp");
  SctrlSetText(link, "Link", 0, 2);
  link->style |= SCS_CENTRED;
  link->buttonFlags = 2 | 1;
  Switch(m, 54, 466, "vex_blue_on.bmp", 311, kSctrlNoTrack, 0, 3);
  Label(m, 46, 482, 35, 15, "DirX", 668, kSctrlNoTrack, 0)->style |= SCS_SMALL;
  SctrlControl* norm = Make(m, SCTRL_BUTTON, 46, 405, 30, 15, 312, kSctrlNoTrack, 0, 3);
  SctrlSetBitmaps(norm, nullptr, "vex_link.bmp", "vex_link_on.bmp");
  SctrlSetText(norm, "Norm", 0, 2);
  norm->style |= SCS_SMALL | SCS_CENTRED;
  norm->buttonFlags = 2;
  // The mono switch shares its place with the DirectX switch: the skin's
  // layout moves it.
  SctrlControl* mono = Make(m, SCTRL_BUTTON, 55, 466, 15, 15, 328, kSctrlNoTrack, 0, 3);
  SctrlSetBitmaps(mono, nullptr, "vex_trackinfo.bmp", "vex_trackinfo.bmp");
  SctrlSetText(mono, "Mono", 0, 2);
  mono->style |= SCS_SMALL | SCS_CENTRED;
  mono->buttonFlags = 2 | 1;
  // The master's destination and the bounce button at the top, where the
  // master has no AUX controls (the Part's place is the DirectX switch's).
  SctrlControl* destination = Make(m, SCTRL_BUTTON, 5, 10, w - 10, 14, 325, kSctrlNoTrack, 0, 1);
  destination->style |= SCS_SMALL | SCS_CENTRED | SCS_FRAME;
  destination->buttonFlags = 1 | 2 | 4;
  SctrlControl* bounce = Make(m, SCTRL_BUTTON, (w - 45) / 2, 30, 45, 14, 327, kSctrlNoTrack, 0, 1);
  SctrlSetBitmaps(bounce, nullptr, "vex_trackinfo.bmp", nullptr);
  SctrlSetText(bounce, "Bounce", 0, 2);
  bounce->style |= SCS_SMALL | SCS_CENTRED;
  bounce->buttonFlags = 1 | 2 | 4;
  // Lit while the project plays its tracks on their own devices; set by the
  // output mode only.
  if (n == 0) {
    SctrlControl* multi = Make(m, SCTRL_BUTTON, (w - 70) / 2, 50, 70, 17, 424, kSctrlNoTrack, 0, 1);
    SctrlSetBitmaps(multi, nullptr, "vex_switch70.bmp", "vex_switch70_on.bmp");
    SctrlSetText(multi, "Multicard", 18, 2);
    multi->style |= SCS_SHADOW;
    multi->buttonFlags = 32;
  }
  // The mix-to-file check box holds its state; the name button beside it
  // shows and chooses the output file's name.
  SctrlControl* toFile = CheckBox(m, 3, 563, 60, "mix to file", 414, 3);
  toFile->style |= SCS_SMALL;
  SctrlControl* fileName = Make(m, SCTRL_BUTTON, 63, 563, 55, 15, 415, kSctrlNoTrack, 0, 3);
  SctrlSetBitmaps(fileName, nullptr, "vex_trackinfo.bmp", nullptr);
  fileName->style |= SCS_SMALL;
  fileName->buttonFlags = 1 | 2 | 4;
  fileName->onChange = OnMixerFileNameButton;
  BindMasterControls(m);
  // The first strip makes the master count as shown, which OnMixerResize needs for the fixed part
  // of the width.
  if (n == 0) s->masterShown = 1;
  ++s->mastersBuilt;
}

void BuildHead(MixerSurface* s) {
  s->head = Make(s->window, SCTRL_GROUP_NAV, 0, 0, G().headWidth, G().mixerHeight, 700, kSctrlNoTrack, 0, 0);
  const struct {
    const char* text;
    int y, id, section;
  } labels[] = {{"AUX 1", 13, 650, 1}, {"AUX 2", 58, 651, 1}, {"Delay", 108, 652, 2}, {"Dyn", 153, 653, 2},
                {"EQ", 243, 654, 2},   {"Pan", 338, 655, 3},  {"Volume", 405, 656, 3}};
  for (const auto& l : labels) {
    SctrlControl* c = Label(s->head, 2, l.y, 38, 15, l.text, l.id, kSctrlNoTrack, l.section);
    c->style |= SCS_SHADOW | SCS_SMALL;
  }
  // The start-track buttons below the labels (green switches with their
  // number): lit while they hold a view; only their handler sets them.
  for (int k = 0; k < 4; ++k) {
    SctrlControl* b = Make(s->head, SCTRL_BUTTON, 12, 440 + 22 * k, 16, 16, 609, kSctrlNoTrack, k, 3);
    SctrlSetBitmaps(b, nullptr, "vex_gray.bmp", "vex_green_on.bmp");
    // The caption is the single digit '1' to '4' made from the index, with a terminating zero.
    const char text[2] = {static_cast<char>('1' + k), '\0'};
    SctrlSetText(b, text, 0, 1);
    b->style |= SCS_CENTRED | SCS_SMALL;
    // The lamp is not changed by the click itself. ClickMixerStartTrack and ClearMixerStartTrack
    // set it, and RefreshMixerSwitches brings it in line with the stored views.
    b->buttonFlags = 32;
    b->onChange = OnStartTrack;
    b->onRightClick = OnStartTrackDelete;
  }
}

void BuildTail(MixerSurface* s) {
  // The tail starts behind the head, four strip pairs and one master. That is the same sum
  // CreateMixerSurface uses for the full width under a skin layout, so a change to one must be
  // made to the other.
  const int x = G().headWidth + 4 * G().trackWidth + G().masterWidth;
  s->tail = Make(s->window, SCTRL_GROUP_NAV, x, 0, G().tailWidth, G().mixerHeight, 703, kSctrlNoTrack, 0, 0);
  SctrlControl* t = s->tail;
  // One column of rows from the top: every control in a place of its own
  // (the skin's layout may move them).
  SctrlControl* play = Command(t, 5, 5, "Play/Stop", 400, 0);
  play->onChange = OnPlay;
  play->onRightClick = OnPlayRightClick;
  SctrlControl* setup = Command(t, 5, 29, "Mixer Setup", 417, 3);
  setup->onChange = OnMixerSetupButton;
  setup->onRightClick = OnMixerSetupButton;
  Command(t, 5, 53, "Oszi", 411, 12)->onChange = OnMixerOsciButton;
  CheckBox(t, 5, 78, 75, "hide AUX", 421, 0)->onChange = OnHideSection;
  CheckBox(t, 5, 91, 75, "hide FX", 422, 0)->onChange = OnHideSection;
  CheckBox(t, 5, 104, 75, "hide EQ", 429, 0)->onChange = OnHideSection;
  CheckBox(t, 5, 117, 75, "hide tracks", 423, 0)->onChange = OnHideTracks;
  CheckBox(t, 5, 130, 75, "hide master", 432, 0)->onChange = OnHideMaster;
  Command(t, 5, 146, "Reset Mono", 406, 0)->onChange = OnMixerResetButton;
  Command(t, 5, 170, "Reset Stereo", 405, 0)->onChange = OnMixerResetButton;
  Command(t, 5, 194, "Help", 413, 11)->onChange = OnMixerHelpButton;
  // Grouping acts on the selection: the buttons take no focus of their own.
  for (int g = 0; g < 2; ++g) {
    SctrlControl* b = Command(t, 5, 218 + 24 * g, g ? "Ungroup" : "Group", g ? 431 : 430, 11);
    b->style |= SCS_EDITFOCUS;
    b->onChange = OnMixerGroupButton;
  }
  // Lit while a fader under automation writes during playback; a click
  // changes nothing.
  SctrlControl* recording = Make(t, SCTRL_BUTTON, 5, 266, 70, 17, 426, kSctrlNoTrack, 0, 11);
  SctrlSetBitmaps(recording, nullptr, "vex_switch70.bmp", "vex_switch70_on.bmp");
  SctrlSetText(recording, "Rec.Auto", 18, 2);
  recording->style |= SCS_SHADOW;
  recording->buttonFlags = 32;
  SctrlControl* preset = Command(t, 5, 285, "Mixer Preset", 433, 3);
  preset->onChange = OnMixerPresetButton;
  preset->onRightClick = OnMixerSetupButton;
  // Lit while any track is soloed (muted); a click switches them all off,
  // or the set switched off last back on.
  for (int k = 0; k < 2; ++k) {
    SctrlControl* b = Command(t, 5, 309 + 24 * k, k ? "Mute State" : "Solo State", k ? 419 : 418, 3);
    b->buttonFlags = 1 | 32;  // sunken while on; only the refresh sets it
    b->onChange = OnMixerStateButton;
  }
  Command(t, 5, 357, "Load Setup", 407, 12)->onChange = OnMixerLoadSetupButton;
  Command(t, 5, 381, "Save Setup", 408, 12)->onChange = OnMixerSaveSetupButton;
  Command(t, 5, 405, "Reset FX", 404, 12)->onChange = OnMixerResetButton;
  SctrlControl* mute = Make(t, SCTRL_BUTTON, 5, 429, 70, 17, 402, kSctrlNoTrack, 0, 12);
  SctrlSetBitmaps(mute, nullptr, "vex_switch70.bmp", "vex_switch70_on.bmp");
  SctrlSetText(mute, "FX mute", 18, 2);
  mute->style |= SCS_SHADOW;
  mute->buttonFlags = 2 | 1;
  mute->onChange = OnMixerFxMuteButton;
  static const char* const kAttenuations[4] = {"  0 dB", " -6 dB", "-12 dB", "-18 dB"};
  // The four choices share the id 412 and differ by subindex, the place in kAttenuations.
  for (int k = 0; k < 4; ++k) {
    SctrlControl* r = Make(t, SCTRL_BUTTON, 5, 448 + 15 * k, 55, 15, 412, kSctrlNoTrack, k, 13);
    SctrlSetBitmaps(r, nullptr, "vex_radio0.bmp", "vex_radio1.bmp");
    SctrlSetText(r, kAttenuations[k], 17, 1);
    r->style |= SCS_SMALL;
    // Only the handler sets the buttons (one of the four is on).
    r->buttonFlags = 32;
    r->onChange = OnMixerInputAttenuationButton;
  }
  // Four rows of two snapshot lamps, each with its name on the right.
  for (int k = 0; k < 8; ++k) {
    // The slot number runs along the rows: slot 5 is in the second column (5 % 2) of the third row
    // (5 / 2), at x 45 and y 532. Lamp 607 and name 608 share it as subindex, by which the
    // snapshot functions find them.
    SctrlControl* b = Make(t, SCTRL_BUTTON, 3 + (k % 2) * 42, 510 + (k / 2) * 11, 10, 10, 607, kSctrlNoTrack, k, 6);
    SctrlSetBitmaps(b, nullptr, "vex_lamp10.bmp", "vex_lamp10_on.bmp");
    b->onChange = OnSnapshot;
    b->onRightClick = OnSnapshotDelete;
    SctrlControl* name = Make(t, SCTRL_PLAIN, 15 + (k % 2) * 42, 510 + (k / 2) * 11, 27, 10, 608, kSctrlNoTrack, k, 6);
    // A double click names the slot.
    name->style |= SCS_SMALL | SCS_EDITABLE;
    name->onChange = OnSnapshotName;
    name->onRightClick = OnSnapshotDelete;
  }
  Command(t, 5, 555, "Peak reset", 410, 3)->onChange = OnPeakReset;
}

// Makes the scroll bar between its two buttons, placed for the built-in width. FitMixerToStrips
// later shortens the bar and hides all three when every strip fits.
void BuildScrollControls(MixerSurface* s) {
  SctrlControl* w = s->window;
  s->scrollLeft = Make(w, SCTRL_BUTTON, 40, 561, 15, 15, 503, kSctrlNoTrack, 0, 0);
  SctrlSetBitmaps(s->scrollLeft, nullptr, "vex_scroll_left.bmp", "vex_scroll_leftp.bmp");
  s->scrollLeft->onChange = OnScrollButton;
  s->scrollBar = Make(w, SCTRL_SCROLLBAR, 58, 560, 441, 17, 502, kSctrlNoTrack, 0, 0);
  s->scrollBar->onChange = OnScroll;
  s->scrollRight = Make(w, SCTRL_BUTTON, 499, 561, 15, 15, 504, kSctrlNoTrack, 0, 0);
  SctrlSetBitmaps(s->scrollRight, nullptr, "vex_scroll_right.bmp", "vex_scroll_rightp.bmp");
  s->scrollRight->onChange = OnScrollButton;
}

// Makes one strip per track in list order, so a strip's index equals its track's number. This
// holds until the track list changes; then BuildMixerWindowStrips has to run.
void BuildTrackGroup(ProjektInfo* p, MixerSurface* s) {
  ++gBuilding;
  int i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i) {
    BuildChannelStrip(s, t, i);
    // Strips after the first pair are hidden at once, and ArrangeMixerColumns later shows those in
    // view. GetStripGroup finds the new strip through the project, so pi_MixerWindowData must
    // already be set here.
    if (i > 1)
      if (SctrlControl* g = GetStripGroup(p, i)) SctrlMoveSection(g, 0, 0, 0, 0);
  }
  s->stripsBuilt = s->window->scrollRange = i;
  --gBuilding;
}

// A value box the layout gave no width is no value box.
void DropEmptyValueBoxes(SctrlControl* parent) {
  // Goes through nested groups as well. Bit 0 of valueFlags is what makes a control show a value
  // box.
  for (SctrlControl* c = parent->firstChild; c; c = c->next) {
    if (SctrlIsGroup(c->kind)) DropEmptyValueBoxes(c);
    else if ((c->valueFlags & 1) && c->boxWidth <= 0) c->valueFlags &= ~1u;
  }
}

void ApplyMixerLayout(MixerSurface* s) {
  if (!s->hasLayout) return;
  // The window's own controls are read with the master table, then each strip with the strip
  // table, so one section of the file serves many strips. New strips start with built-in places,
  // which is why this runs again after each rebuild.
  ReadLayoutFile(s->window, "mixer.ini", nullptr, MasterCtrlTable, nullptr);
  for (SctrlControl* g = s->tracks->firstChild; g; g = g->next)
    if (g->id == 704) ReadLayoutFile(g, "mixer.ini", nullptr, StripCtrlTable, nullptr);
  // This has to follow both readings, since they may set the widths of the value boxes.
  DropEmptyValueBoxes(s->window);
  s->window->windowStyle |= 8;
}

// The tree frees the controls of the mixer's own group kinds but not their
// records (they are embedded in the tree's owners); the mixer made them and
// gives them back itself.
void CollectGroups(SctrlControl* c, std::vector<SctrlControl*>* out) {
  // Collects children before their group and only reads the tree. It must run before SctrlDestroy,
  // because the links between the controls are needed to find the group records.
  for (SctrlControl* child = c->firstChild; child; child = child->next)
    if (SctrlIsGroup(child->kind)) CollectGroups(child, out);
  if (c->kind > SCTRL_GROUP && c->kind <= SCTRL_GROUP_EMBEDDED) out->push_back(c);
}

void DestroyGroup(SctrlControl* g) {
  // The steps depend on each other: list the group records while the tree is whole, unlink the
  // group from its parent, let the tree free the controls, then delete the records.
  std::vector<SctrlControl*> groups;
  CollectGroups(g, &groups);
  SctrlControl* parent = g->parent;
  if (parent) {
    // A strip group stays in its parent's list: take it out.
    for (SctrlControl* c = parent->firstChild; c; c = c->next)
      if (c == g) {
        // When the group is the first or the last child there is no neighbour on that side, so the
        // parent's firstChild or lastChild takes the new end instead.
        if (g->prev) g->prev->next = g->next;
        else parent->firstChild = g->next;
        if (g->next) g->next->prev = g->prev;
        else parent->lastChild = g->prev;
        --parent->childCount;
        break;
      }
  }
  SctrlDestroy(g);
  for (SctrlControl* c : groups) delete c;
}

// --- The window's callbacks --------------------------------------------------

LRESULT OnMixerDestroy(HWND hwnd, UINT, WPARAM, LPARAM) {
  // The window goes but the mixer stays: its tree and values are kept in memory, and
  // ToggleMixerWindow can open a window on them again.
  RECT r;
  if (GetWindowRect(hwnd, &r)) gLastClosed = r;
  ProjektInfo* p = gMixerVip;
  if (MixerSurface* s = Surface(p)) {
    // The view is stored before the handle is cleared, because StoreMixerView reads the window's
    // rectangle through it.
    StoreMixerView(p, 0);
    s->window->hwnd = nullptr;
  }
  gEntry.hwnd = nullptr;
  if (gTip) gTip->HideTip();
  // The tip's owner record outlives the window, so its handle is cleared here. ShowMixerControlTip
  // fills in the new one.
  if (gTipOwnerWnd) gTipOwnerWnd->m_hWnd = nullptr;
  return 0;
}

LRESULT OnMixerSize(HWND, UINT, WPARAM, LPARAM lParam) {
  // Windows reports a minimised window with a size of 0 by 0, which OnMixerResize ignores, so the
  // layout stays as it is.
  OnMixerResize(gMixerVip, LOWORD(lParam), HIWORD(lParam));
  return 0;
}

// Returns 1 for a key it has handled and 0 for others. Space starts or stops playback, G and U set
// and remove the link group of the selection, F1 opens the help.
LRESULT OnMixerKey(HWND, UINT, WPARAM key, LPARAM) {
  ProjektInfo* p = gMixerVip;
  MixerSurface* s = Surface(p);
  if (!s) return 0;
  switch (key) {
    case VK_SPACE: MySpace(p, 0); return 1;
    case 'G': SctrlAssignLinkGroups(s->window, s->window->focused, 1); return 1;
    case 'U': SctrlAssignLinkGroups(s->window, s->window->focused, 0); return 1;
    case VK_F1: OpenMixerHelp(); return 1;
    default: return 0;
  }
}

// The mixer's skin folder (the first of its picture folders).
std::string MixerSkinFolder() {
  // The list is separated by semicolons, as MixerSkinFolders builds it; with a single folder there
  // is no semicolon and the whole text is taken.
  std::string f = gMixerBitmaps.folders;
  const size_t semi = f.find(';');
  if (semi != std::string::npos) f.resize(semi);
  return f;
}

// The text of "mixer.ini" for the window as it stands: the window's section
// with the skin's geometry, then the head, the tracks group, the even and the
// odd strip, the master group and its first strip, and the tail.
std::string MixerLayoutText(MixerSurface* s) {
  ProjektInfo* p = s->window->project;
  char* text = nullptr;
  size_t size = 0;
  // The text is written into memory first, so a failure here leaves the skin's file untouched. The
  // empty result makes OnMixerSaveLayout report the failure.
  FILE* out = open_memstream(&text, &size);
  if (!out) return {};
  // Controls are written at their places in their parents, which hidden
  // sections and scrolled strips leave as the skin gave them.
  WriteLayout(s->window, out, MasterCtrlTable, 1);
  const MixerGeometry& g = G();
  std::fprintf(out, "head_width=%d\ntrack_width=%d\nmaster_width=%d\ntail_width=%d\nmixer_height=%d\n"
               "track_height=%d\naux_height=%d\nfx_height=%d\neq_height=%d\ntail_top=%d\n\n",
               g.headWidth, g.trackWidth, g.masterWidth, g.tailWidth, g.mixerHeight, g.trackHeight, g.auxHeight,
               g.fxHeight, g.eqHeight, g.tailTop);
  WriteLayout(s->head, out, MasterCtrlTable, 0);
  WriteLayout(s->tracks, out, MasterCtrlTable, 1);
  // Strips 0 and 1 stand for all even and all odd strips. A project with a single track gives the
  // even one only.
  for (int n = 0; n < 2; ++n)
    if (SctrlControl* strip = GetStripGroup(p, n)) WriteLayout(strip, out, StripCtrlTable, 0);
  WriteLayout(s->master, out, MasterCtrlTable, 1);
  // The first master strip's own section would read as the master group's
  // (both are "GROUP_MASTER"): only its controls.
  for (SctrlControl* m = s->master->firstChild; m; m = m->next)
    if (m->id == 707) {
      WriteLayout(m, out, MasterCtrlTable, 4);
      break;
    }
  WriteLayout(s->tail, out, MasterCtrlTable, 0);
  // The stream must be closed before `text` and `size` are read, as they are complete only then.
  // The buffer belongs to this function and is released with free after it has been copied.
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

// Ctrl+Home in layout-edit mode: the skin's "mixer.ini" is replaced whole
// or, when it cannot be written, left as it was and the user told why.
void OnMixerSaveLayout(SkinWindowEntry*) {
  MixerSurface* s = Surface(gMixerVip);
  if (!s) return;
  const std::string text = MixerLayoutText(s);
  const std::string path = MixerSkinFolder() + "mixer.ini";
  if (!text.empty() && host::WriteFileAtomically(path, text)) return;
  // Both error values are taken right after the attempt, before another call can replace them. The
  // Windows code supplies the common reasons; for the rest the errno text is used.
  const int error = errno;
  const DWORD code = GetLastError();
  const char* reason = code == ERROR_ACCESS_DENIED           ? "access denied"
                       : code == ERROR_PATH_NOT_FOUND        ? "the folder does not exist"
                       : code == ERROR_HANDLE_DISK_FULL || code == ERROR_DISK_FULL ? "the disk is full"
                                                                                  : std::strerror(error);
  char message[MAX_PATH + 160];
  std::snprintf(message, sizeof message, "The mixer layout could not be saved to %s: %s.", path.c_str(), reason);
  MessageBox(gEntry.hwnd, message, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// The stored views are kept with the project as its mixer window states:
// seven words (flags, first strip, columns + 1, master strips + 1, edit
// flags, mixer height, zoom as float bits), then the placement record
// (length 44, flags, show command, minimum and maximum positions, normal
// rectangle).
void PutViewState(ProjektInfo* p, int slot, const MixerView& v) {
  // Slots outside the project's list are ignored, as is a project without file state. Otherwise
  // the record is replaced whole and pf_HasMixerStates is set, without which CreateMixerSurface
  // reads none of the slots back.
  ProjectFileState* fs = GetProjectFileState(p);
  if (!fs || slot < 0 || slot >= kMixerWindowStates) return;
  MixerWindowState& st = fs->pf_MixerStates[slot];
  // The float's bits are kept, not its value as a number: a zoom of 1.0 is stored as 0x3F800000.
  // GetViewState copies the bits back the same way.
  LONG zoom;
  std::memcpy(&zoom, &v.zoomY, sizeof zoom);
  const LONG words[7] = {static_cast<LONG>(v.flags), v.scrollPos, v.columnsPlus1, v.mastersPlus1,
                         static_cast<LONG>(v.editFlags), v.mixerHeight, zoom};
  std::memcpy(st.mws_Words, words, sizeof words);
  // The rectangle fills entries 7 to 10. The loop below writes each entry with its lowest byte
  // first, so the length 44 becomes 2C 00 00 00 and the left edge starts at byte 28, whatever the
  // machine's own byte order.
  const LONG place[11] = {44, 0, SW_SHOWNORMAL, 0, 0, -1, -1, v.placement.left, v.placement.top,
                          v.placement.right, v.placement.bottom};
  for (int i = 0; i < 11; ++i)
    for (int b = 0; b < 4; ++b) st.mws_Placement[4 * i + b] = static_cast<BYTE>(static_cast<DWORD>(place[i]) >> (8 * b));
  fs->pf_HasMixerStates = true;
}

// The counterpart of PutViewState. Of the placement record it reads just the normal rectangle.
MixerView GetViewState(const MixerWindowState& st) {
  MixerView v;
  v.flags = static_cast<DWORD>(st.mws_Words[0]);
  v.scrollPos = st.mws_Words[1];
  v.columnsPlus1 = st.mws_Words[2];
  v.mastersPlus1 = st.mws_Words[3];
  v.editFlags = static_cast<DWORD>(st.mws_Words[4]);
  v.mixerHeight = st.mws_Words[5];
  std::memcpy(&v.zoomY, &st.mws_Words[6], sizeof v.zoomY);
  // Puts one entry together again from four bytes, lowest first. The sum is made in an unsigned
  // type and cast at the end, so negative coordinates come back right on a screen left of the main
  // one.
  auto word = [&](int i) {
    DWORD w = 0;
    for (int b = 0; b < 4; ++b) w |= static_cast<DWORD>(st.mws_Placement[4 * i + b]) << (8 * b);
    return static_cast<LONG>(w);
  };
  v.placement = RECT{word(7), word(8), word(9), word(10)};
  return v;
}

}  // namespace

// --- Look-ups ------------------------------------------------------------------

ProjektInfo* GetMixerVip() { return gMixerVip; }

// Null is accepted and means that no project is chosen. A project that is not valid leaves the
// current choice alone. An open window does not switch here; SelectMixerVip does that.
void SetMixerVip(ProjektInfo* project) {
  if (project && !IsValidVip(project)) return;
  gMixerVip = project;
}

MixerSurface* GetMixerSurface(ProjektInfo* project) { return Surface(project); }

SctrlControl* GetMixerRoot(ProjektInfo* project) {
  MixerSurface* s = Surface(project);
  return s ? s->window : nullptr;
}

// Finds a part by its id through the project of `window`, so any mixer's window control can be
// given, shown or not. Ids other than 700 to 703 give null.
SctrlControl* GetMixerPart(SctrlControl* window, int id) {
  MixerSurface* s = Surface(GetWindowProject(window));
  if (!s) return nullptr;
  switch (id) {
    case 700: return s->head;
    case 701: return s->tracks;
    case 702: return s->master;
    case 703: return s->tail;
    default: return nullptr;
  }
}

int GetMixerMasterColumns(SctrlControl* window) {
  MixerSurface* s = Surface(GetWindowProject(window));
  return s ? s->mastersLaidOut : 0;
}

// The handle alone is not enough: it counts only while Windows still knows the window.
int IsMixerWindowOpen() { return gEntry.hwnd && IsWindow(gEntry.hwnd) ? 1 : 0; }

// Without a project it answers with the open window, whichever project it shows. With a project
// the answer is that project's own handle, which is null while the window shows another one.
HWND GetMixerWindow(ProjektInfo* project) {
  if (!project) return IsMixerWindowOpen() ? gEntry.hwnd : nullptr;
  MixerSurface* s = Surface(project);
  return s ? s->window->hwnd : nullptr;
}

// Finds a strip by its index, which was the track's number when the strips were built. An unknown
// number gives null, so callers can pass on TrackNumber's result after a plain null test.
SctrlControl* GetStripGroup(ProjektInfo* project, int n) {
  MixerSurface* s = Surface(project);
  if (!s || !s->tracks) return nullptr;
  for (SctrlControl* g = s->tracks->firstChild; g; g = g->next)
    if (g->id == 704 && g->index == n) return g;
  return nullptr;
}

int IsStripShown(ProjektInfo* project, SampleInfo* track) {
  SctrlControl* g = project ? GetStripGroup(project, TrackNumber(project, track)) : nullptr;
  return g && (g->state & SCT_VISIBLE) ? 1 : 0;
}

// Pairs are fixed by number: 0 with 1, 2 with 3. For track 4 the partner is 5 and for track 5 it
// is 4. A project with fewer than two tracks has no pairs.
SampleInfo* GetLinkPartner(ProjektInfo* project, SampleInfo* track) {
  if (!project || !track || TrackCount(project) <= 1) return nullptr;
  const int n = TrackNumber(project, track);
  if (n < 0) return nullptr;
  return GetVipTrack(project, n & 1 ? n - 1 : n + 1);
}

// --- Creating, opening, closing ----------------------------------------------

std::string MixerSkinFolders() {
  // A named skin's folder first; pictures it does not hold come from the
  // default skin.
  const std::string skin = SkinFolderOf(SKIN_MIXER);
  return skin == GetBitmapFolder() ? skin : skin + ";" + GetBitmapFolder();
}

void InitMixerSkin() {
  // Runs once until FreeMixerSkin clears the mark. Besides loading the picture list it puts this
  // window's functions into global hooks, through which other modules feed and draw the meters or
  // free a project's mixer.
  if (gSkinReady) return;
  InitSkinWindows();
  InitSkinBitmapList(&gMixerBitmaps, MixerSkinFolders().c_str());
  g_FaderToLinkScale = [](double v) { return FaderToLinkScale(static_cast<float>(v)); };
  g_LinkScaleToFader = [](double v) { return LinkScaleToFader(static_cast<float>(v)); };
  g_MixerMeterHooks.feed = [](ProjektInfo* p, LONG n, LONG left, LONG right) { FeedMixerMeter(p, n, left, right); };
  g_MixerMeterHooks.pass = [](ProjektInfo* p) {
    MixerSurface* s = Surface(p);
    // A project whose mixer is not in the window has no handle, so nothing is drawn for it.
    if (!s || !s->window->hwnd) return;
    // The changed segments are drawn at once.
    HDC dc = GetDC(s->window->hwnd);
    DrawMixerMeters(p, dc, 0, 0);
    if (dc) ReleaseDC(s->window->hwnd, dc);
  };
  g_MixerMeterHooks.reset = [](ProjektInfo* p, int full) { ResetMixerMeters(p, full); };
  g_FreeMixerSurface = [](ProjektInfo* p) { FreeMixerSurface(p, 1); };
  g_ShowMasterFxState = ShowMasterFxState;
  g_PaintMeterSegments = PaintMeterSegments;
  g_MixerAutomationTick = MixerAutomationTick;
  gSkinReady = true;
}

void FreeMixerSkin() {
  // Clearing the mark makes the next CreateMixerSurface load the pictures again.
  if (!gSkinReady) return;
  FreeSkinBitmapList(&gMixerBitmaps);
  gSkinReady = false;
}

static void SaveAllMixerLinks(ProjektInfo* project);

// Builds a project's mixer without opening a window. Returns 1 if the mixer now exists, also when
// it did before, and 0 for an invalid project or lack of memory. Geometry comes first, then the
// parts, the skin's layout, the fit to the strips, the project's values and last the saved links
// and view.
int CreateMixerSurface(ProjektInfo* project) {
  if (!project || !IsValidVip(project)) return 0;
  if (Surface(project)) return 1;
  InitMixerSkin();
  auto* s = new (std::nothrow) MixerSurface;
  if (!s) return 0;
  SctrlControl* w = new (std::nothrow) SctrlControl;
  if (!w) {
    delete s;
    return 0;
  }
  s->window = w;
  w->window = w;
  w->bitmapList = &gMixerBitmaps;
  // The geometry of the skin's layout file, else the built-in one.
  g_MixerGeometry = MixerGeometry{};
  // This reading happens before any control is made, because the sizes of all parts depend on the
  // geometry. The geometry is global and therefore shared by the mixers of all projects.
  s->hasLayout = LayoutFileExists("mixer.ini", w) != 0;
  if (s->hasLayout) ReadLayoutFile(w, "mixer.ini", nullptr, nullptr, nullptr);
  // The full width counts four strip pairs. FitMixerToStrips takes away what the project does not
  // fill.
  const int full = s->hasLayout ? G().headWidth + 4 * G().trackWidth + G().masterWidth + G().tailWidth : 981;
  SctrlInit(w, SCTRL_EMBEDDED_WINDOW, 0, 0, full, G().mixerHeight);
  // These two links were set above for the layout calls and are set again here, so they hold
  // whatever SctrlInit has left in them.
  w->window = w;
  w->bitmapList = &gMixerBitmaps;
  w->projectSource = 1;
  w->project = project;
  w->zoomMode = 3;
  w->winWidth = full;
  w->winHeight = G().mixerHeight;
  // The built-in layout loads its pictures; the skin's layout file may
  // replace them.
  w->windowStyle = 1;
  w->editFlags |= 1u << 8;
  w->backgroundMode = 0;
  SctrlSetBitmaps(w, "vex_marmor.bmp", "vex_marmor4.bmp", nullptr);
  // The project gets the mixer before its parts are built, because the functions called from here
  // on find it through Surface(project).
  project->pi_MixerWindowData = s;
  BuildHead(s);
  s->tracks = Make(w, SCTRL_GROUP_STRIPS, G().headWidth, 0, 4 * G().trackWidth, G().trackHeight, 701, kSctrlNoTrack,
                   0, 0);
  // Two units meet here: columnsVisible counts strips, while trackWidth is the width of a pair.
  // Eight columns therefore fill 4 * trackWidth, and conversions divide by 2.
  w->columnsVisible = 8;
  BuildTrackGroup(project, s);
  s->master = Make(w, SCTRL_GROUP_NAV, G().headWidth + 4 * G().trackWidth, 0, G().masterWidth, G().mixerHeight + 20,
                   702, kSctrlNoTrack, 0, 0);
  BuildMasterStrip(s, 0);
  s->mastersLaidOut = 1;
  BuildTail(s);
  BuildScrollControls(s);
  if (s->hasLayout) {
    w->windowStyle |= 32;
    ApplyMixerLayout(s);
  }
  // The width is fitted before the strips are placed, since the placing depends on the number of
  // visible columns.
  FitMixerToStrips(project);
  ArrangeMixerColumnsAndSections(project, G().trackWidth, 0);
  AddMasterColumns(project, 1);
  // The start-track views the project was saved with.
  if (const ProjectFileState* fs = GetProjectFileState(project); fs && fs->pf_HasMixerStates)
    for (int k = 1; k <= 4; ++k) s->views[k] = GetViewState(fs->pf_MixerStates[k]);
  // The values are written after the layout has been read, so the switches, faders and texts show
  // the project and not what the file or the building left in them.
  RefreshMixerSwitches(project);
  UpdateMixerWindow(project);
  ShowMixerFileName(project);
  // The link groups the project was saved with, over what the switches set.
  g_SaveMixerLinks = SaveAllMixerLinks;
  RestoreMixerLinks(project);
  // An empty rectangle means that there is no stored place; ApplyStoredPlacement tests its right
  // edge for 0.
  s->views[0].placement = RECT{};
  // The view the project was saved with: its hidden sections and master,
  // and the window's place, taken when the window opens.
  if (const ProjectFileState* fs = GetProjectFileState(project); fs && fs->pf_HasMixerStates) {
    const MixerView saved = GetViewState(fs->pf_MixerStates[0]);
    // No window exists yet, so RestoreMixerView changes the sections and the master only. The
    // rectangle stays in slot 0 until ToggleMixerWindow applies it.
    if ((saved.flags & 1) || saved.editFlags) {
      s->views[0] = saved;
      RestoreMixerView(project, 0);
    }
  }
  return 1;
}

// Applies the placement of view slot 0 to the open window; false when none
// is stored or it could not be used (empty, larger than the screen, its
// caption off the screen: a file's placement from another display).
static bool ApplyStoredPlacement(MixerSurface* s, HWND hwnd) {
  const RECT& r = s->views[0].placement;
  if (!hwnd || r.right == 0) return false;
  RECT screen;
  GetVirtualScreenRect(&screen);
  // Sizes that are zero, negative or larger than the whole desktop are refused. The desktop here
  // spans all monitors, so a window on a second screen passes.
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0 || width > screen.right - screen.left || height > screen.bottom - screen.top ||
      !IsCaptionOnScreen(&r))
    return false;
  SetWindowPos(hwnd, nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// Takes a mixer down completely. With `clear` 0 the project stays the chosen one, which
// ReloadMixerSkin needs to build it again.
void FreeMixerSurface(ProjektInfo* project, int clear) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  // The window goes first, while the mixer still exists: its destroy handler stores the view and
  // clears the handle through the same structure.
  if (project == gMixerVip && s->window->hwnd) DestroyWindow(s->window->hwnd);
  // The group records are listed before SctrlDestroy and deleted after it; the window control and
  // the structure itself were made separately and are deleted last.
  std::vector<SctrlControl*> groups;
  CollectGroups(s->window, &groups);
  SctrlDestroy(s->window);
  for (SctrlControl* c : groups) delete c;
  delete s->window;
  delete s;
  // From here on Surface answers null for this project, so late calls from the meters or the
  // automation find no mixer.
  project->pi_MixerWindowData = nullptr;
  if (clear && project == gMixerVip) gMixerVip = nullptr;
}

// Closes the window if one is open, whichever project it shows, and otherwise opens it for
// `project`. The result is 1 for both and 0 when nothing could be opened.
int ToggleMixerWindow(ProjektInfo* project) {
  if (!project || !IsValidVip(project)) return 0;
  if (IsMixerWindowOpen()) {
    HWND h = gEntry.hwnd;
    SendMessage(h, WM_CLOSE, 0, 0);
    // The close message may leave the window standing, in which case it is destroyed directly.
    if (IsWindow(h)) DestroyWindow(h);
    if (MixerSurface* s = Surface(project)) s->window->hwnd = nullptr;
    return 1;
  }
  // An existing mixer is taken as it is, so reopening keeps the scroll position, the hidden
  // sections and the meters.
  if (!CreateMixerSurface(project)) return 0;
  MixerSurface* s = Surface(project);
  gMixerVip = project;
  SctrlControl* w = s->window;
  RegisterSkinWindow(&gEntry, 1, w);
  gEntry.tables[0] = MasterCtrlTable;
  gEntry.tables[1] = StripCtrlTable;
  gEntry.onDestroy = OnMixerDestroy;
  gEntry.onSize = OnMixerSize;
  gEntry.onKeyDown = OnMixerKey;
  gEntry.onSaveLayout = OnMixerSaveLayout;
  // Negative coordinates are raised to 0. A stored placement, if it can be used, overrides this
  // corner further down.
  w->winX = std::max<int>(0, gLastClosed.left);
  w->winY = std::max<int>(0, gLastClosed.top);
  HWND hwnd = CreateSkinWindow(w, 1, 0, "Trelvo");
  if (!hwnd) return 0;
  gEntry.hwnd = hwnd;
  // The window opens with the strips already laid out. With -1 the first size message keeps their
  // number instead of deriving one from the window's first width.
  s->acceptedWidth = -1;
  if (!ApplyStoredPlacement(s, hwnd)) ResizeMixerWindow(project, -1, -1, 0);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  return 1;
}

void CloseMixerWindow(ProjektInfo* project) {
  MixerSurface* s = Surface(project);
  // Acts only when the window shows this project, since other mixers have no handle.
  if (s && s->window->hwnd) SendMessage(s->window->hwnd, WM_CLOSE, 0, 0);
  if (s) s->window->hwnd = nullptr;
}

// Points the open window at another project without closing it. With no window open it just
// records the choice for the next opening.
void SelectMixerVip(ProjektInfo* project) {
  if (!project || !IsValidVip(project) || project == gMixerVip) return;
  HWND open = IsMixerWindowOpen() ? gEntry.hwnd : nullptr;
  // One window serves all projects, so the old mixer gives up the handle before the new one gets
  // it. Otherwise both would draw into the same window.
  if (MixerSurface* old = Surface(gMixerVip)) old->window->hwnd = nullptr;
  gMixerVip = project;
  if (!open) return;
  if (!CreateMixerSurface(project)) return;
  MixerSurface* s = Surface(project);
  // The tree and the window entry must name the same root, so handle and root are exchanged
  // together.
  s->window->hwnd = open;
  gEntry.root = s->window;
  s->acceptedWidth = -1;
  if (!ApplyStoredPlacement(s, open)) ResizeMixerWindow(project, -1, -1, 0);
  SctrlInvalidate(s->window);
  UpdateOsciButton(project);
}

void ReloadMixerSkin() {
  ProjektInfo* project = gMixerVip;
  if (!project || !IsValidVip(project)) return;
  // Closing stores the view in the project's file state, from which the new mixer takes it again
  // further down.
  CloseMixerWindow(project);
  {
    // Every mixer holds pictures of the shared list: each is made anew from
    // its project (link groups kept in the records first). The playback's
    // refill follows the mixers' controls: it waits meanwhile.
    CPlayLock lock;
    // If the lock is not obtained, the mixers and pictures are left alone and the window simply
    // opens again with the old skin.
    if (lock.IsHeld()) {
      if (g_GlobalInfo)
        for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); p; p = NextEntry(p))
          if (Surface(p)) {
            SaveAllMixerLinks(p);
            FreeMixerSurface(p, 0);
          }
      // Catches a shown project that the loop has not reached, for instance when there is no
      // global list. After the loop its mixer is normally gone and the test fails.
      if (Surface(project)) {
        SaveAllMixerLinks(project);
        FreeMixerSurface(project, 0);
      }
      // The list is emptied only now, after all mixers found above are freed, because their
      // controls use its pictures.
      FreeSkinBitmapList(&gMixerBitmaps);
      InitSkinBitmapList(&gMixerBitmaps, MixerSkinFolders().c_str());
    }
  }
  // The window was closed above, so this call opens it and builds the mixer anew. The mixers of
  // other projects are built when they are next needed.
  ToggleMixerWindow(project);
}

// --- Strips after track changes ------------------------------------------------

void RemoveMixerWindowStrips(ProjektInfo* project) {
  MixerSurface* s = Surface(project);
  if (!s || s->window->kind != SCTRL_EMBEDDED_WINDOW) return;
  // The link groups live in the strip controls, so they are saved to the track records before the
  // strips go. Track and strip are matched by number, which requires that the track list still
  // agrees with the strips.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) SaveStripLinks(project, t);
  s->window->windowStyle |= 1u << 16;
  for (SctrlControl* g = s->tracks->firstChild; g;) {
    // The next strip is read first, because DestroyGroup deletes the record that holds the link to
    // it.
    SctrlControl* next = g->next;
    if (g->id == 704) DestroyGroup(g);
    g = next;
  }
  s->window->windowStyle &= ~(1u << 16);
  // Both counts go to 0 together; BuildMixerWindowStrips reads stripsBuilt to tell whether old
  // strips have to be removed.
  s->window->scrollRange = s->stripsBuilt = 0;
}

// Makes the strips anew after a change in the track list. The window, head, master and tail stay,
// and links saved in the track records are put back.
void BuildMixerWindowStrips(ProjektInfo* project) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  if (s->stripsBuilt) RemoveMixerWindowStrips(project);
  // The column count goes back to what the tracks part can hold.
  const int columns = s->tracks->width / G().trackWidth * 2;
  // Whole pairs that fit, times two: a part 468 wide with pairs of 117 holds 4 pairs, so 8 strips.
  // FitMixerToStrips may lower this below.
  s->window->columnsVisible = columns;
  // Strips are built as at the start, with their own pictures: the skin
  // layout's background modes apply only to what its file names.
  const DWORD style = s->window->windowStyle;
  s->window->windowStyle &= ~32u;
  BuildTrackGroup(project, s);
  // The style is put back before the layout file is applied, so the file's background modes work
  // for the new strips again.
  s->window->windowStyle = style;
  ApplyMixerLayout(s);
  RefreshMixerSwitches(project);
  UpdateMixerWindow(project);
  // The links come after the switches and values have been set, so the saved groups are what
  // remains in the controls.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) RestoreStripLinks(project, t);
  FitMixerToStrips(project);
  ArrangeMixerColumnsAndSections(project, G().trackWidth, 0);
  SctrlInvalidate(s->window);
  ResizeMixerWindow(project, -1, -1, 0);
}

// --- Layout operations ------------------------------------------------------------

void FitMixerToStrips(ProjektInfo* project) {
  // Shrinks the mixer when it has room for more strips than exist and decides whether scrolling is
  // offered. It does not widen it again.
  MixerSurface* s = Surface(project);
  if (!s) return;
  SctrlControl* w = s->window;
  if (w->scrollRange < w->columnsVisible) {
    // Counts the whole empty pairs. With 8 columns and 3 strips it is (8 - 3) / 2 = 2, so 4
    // columns remain and the third strip keeps a full pair's width.
    const int k = (w->columnsVisible - w->scrollRange) / 2;
    const int dx = k * G().trackWidth;
    w->columnsVisible -= 2 * k;
    SctrlSetSize(s->tracks, s->tracks->width - dx, s->tracks->height);
    SctrlSetSize(s->scrollBar, s->scrollBar->width - dx, s->scrollBar->height);
    SctrlSetSize(w, w->width - dx, w->height);
    w->winWidth -= dx;
    // All that stands to the right of the tracks moves left by the same amount; width, height and
    // visibility of these parts stay.
    SctrlMoveSection(s->scrollRight, -dx, 0, -1, 0);
    SctrlMoveSection(s->master, -dx, 0, -1, 0);
    SctrlMoveSection(s->tail, -dx, 0, -1, 0);
  }
  // The bar and its buttons appear only when some strips do not fit.
  const int show = w->columnsVisible < w->scrollRange ? 1 : 0;
  for (SctrlControl* c : {s->scrollBar, s->scrollLeft, s->scrollRight}) {
    if (show) c->state |= SCT_SHOWN | SCT_VISIBLE;
    else c->state &= ~(SCT_SHOWN | SCT_VISIBLE);
  }
}

void SetMixerScrollPos(ProjektInfo* project, int first) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  SctrlControl* w = s->window;
  // The last possible start is rounded up to an even number, so the last pair can be shown whole:
  // 11 strips with 8 columns give 3, which becomes 4. When all strips fit, the limit below turns
  // the result into 0.
  int last = w->scrollRange - w->columnsVisible;
  if (last & 1) ++last;
  first = std::max(0, std::min(first, last));
  // An unchanged position ends here, without a new arrangement or a repaint.
  if (first == w->scrollPos) return;
  w->scrollPos = first;
  ArrangeMixerColumnsAndSections(project, G().trackWidth, 0);
  SctrlInvalidate(w);
}

// Places the strips for the current scroll position. `dx` is the distance from one pair to the
// next. The position is first brought into range, because the strip count or the window's width
// may have changed since it was set.
void ArrangeMixerColumns(ProjektInfo* project, int dx, int dy) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  SctrlControl* w = s->window;
  int limit = w->scrollRange - w->columnsVisible;
  if (limit & 1) ++limit;
  w->scrollPos = std::min(w->scrollPos, limit);
  w->scrollPos = std::max(w->scrollPos, 0);
  // The position is kept even. An odd start would put the second strip of one pair and the first
  // of the next into one column, on top of each other's half.
  w->scrollPos &= ~1;
  if (s->tracks->kind != SCTRL_GROUP_STRIPS) return;
  // Shown strips in track order: the first scrollPos are hidden, the next
  // columnsVisible stand side by side in pairs, the rest are hidden.
  int counted = 0;
  for (SctrlControl* g = s->tracks->firstChild; g; g = g->next) {
    if (g->id != 704 || !(g->state & SCT_SHOWN)) continue;
    // Counts shown strips, not track numbers. At scroll position 2 the strips counted 2 and 3
    // share column 0, and 4 and 5 share column 1.
    const int k = counted++;
    const bool visible = k >= w->scrollPos && k < w->scrollPos + w->columnsVisible;
    const int column = visible ? (k - w->scrollPos) / 2 : 0;
    const int x = s->tracks->x + column * dx, y = s->tracks->y + column * dy;
    // Moves are relative, so the distance from the strip's present place is passed. Running this
    // again without a change moves nothing.
    SctrlMoveSection(g, x - g->x, y - g->y, visible ? 1 : 0, 0);
  }
  // The share that OnScroll multiplies back: position 4 of 16 strips is 0.25. Without strips it is
  // 0, which avoids a division by zero.
  s->scrollBar->scrollValue = w->scrollRange ? static_cast<double>(w->scrollPos) / w->scrollRange : 0;
}

namespace {

// Moves and shows or hides a section in the head, master and tail and in
// the strips in view; strips out of view move but stay hidden.
void MoveSectionEverywhere(MixerSurface* s, int dy, int visible, int section) {
  // For `visible` 1 shows, 0 hides and -1 leaves the state as it is.
  for (SctrlControl* part : {s->head, s->master, s->tail}) SctrlMoveSection(part, 0, dy, visible, section);
  for (SctrlControl* g = s->tracks->firstChild; g; g = g->next) {
    if (!SctrlIsGroup(g->kind)) continue;
    SctrlMoveSection(g, 0, dy, (g->state & SCT_VISIBLE) ? visible : -1, section);
    // Hides the whole strip again after its section has been moved, so a strip scrolled out of
    // view does not appear through this call.
    if (!(g->state & SCT_VISIBLE)) SctrlMoveSection(g, 0, 0, 0, 0);
  }
}

}  // namespace

// Derives what is shown from editFlags alone and moves nothing, so it can be called at any time.
// The other functions call it after their moves to settle the visibility.
void UpdateMixerSections(ProjektInfo* project) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  SctrlControl* w = s->window;
  const DWORD f = w->editFlags;
  // The row captions in the head have no use without strips, so the head is hidden when no column
  // is visible.
  SctrlMoveSection(s->head, 0, 0, w->columnsVisible ? 1 : 0, 0);
  const bool aux = !(f & MIX_HIDE_AUX), fx = !(f & MIX_HIDE_FX);
  MoveSectionEverywhere(s, 0, aux, 1);
  MoveSectionEverywhere(s, 0, fx, 2);
  // A skin whose eqHeight is 0 has no separate EQ height; there the EQ disappears together with
  // the effects.
  MoveSectionEverywhere(s, 0, !((f & MIX_HIDE_EQ) || (!fx && G().eqHeight == 0)), 6);
  // The groups 10 to 13 depend on combinations. With AUX hidden and FX shown, 10, 11 and 12 are
  // visible and 13 is not.
  MoveSectionEverywhere(s, 0, aux || fx, 10);
  MoveSectionEverywhere(s, 0, aux || fx, 11);
  MoveSectionEverywhere(s, 0, fx, 12);
  MoveSectionEverywhere(s, 0, aux && fx, 13);
}

void ArrangeMixerColumnsAndSections(ProjektInfo* project, int dx, int dy) {
  // The order matters: the first call decides which strips are in view, and the second looks at
  // that state to show or hide their sections.
  ArrangeMixerColumns(project, dx, dy);
  UpdateMixerSections(project);
}

void AddMasterColumns(ProjektInfo* project, int keep) {
  MixerSurface* s = Surface(project);
  if (!s || keep) return;
  int sum = 0, n = 0;
  for (SctrlControl* m = s->master->firstChild; m; m = m->next) {
    if (m->id != 707) continue;
    // Strips counted in mastersLaidOut are already in place and are passed over, so a repeated
    // call treats new ones only.
    if (n++ < s->mastersLaidOut) continue;
    sum += m->width;
    SctrlMoveSection(m, sum, 0, -1, 0);
    ++s->mastersLaidOut;
  }
  if (!sum) return;
  SctrlSetSize(s->master, s->master->width + sum, s->master->height);
  SctrlMoveSection(s->tail, sum, 0, -1, 0);
  SctrlSetSize(s->window, s->window->width + sum, s->window->height);
  s->window->winWidth += sum;
}

// The bar grows by `dx` from its left end, so the left button stays and the right one moves. All
// three share the vertical move and the visibility.
void ResizeMixerScrollBar(ProjektInfo* project, int dx, int dy, int visible) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  SctrlSetSize(s->scrollBar, s->scrollBar->width + dx, s->scrollBar->height);
  SctrlMoveSection(s->scrollBar, 0, dy, visible, 0);
  SctrlMoveSection(s->scrollLeft, 0, dy, visible, 0);
  SctrlMoveSection(s->scrollRight, dx, dy, visible, 0);
}

// Strips take over the change in height but not the one in width, since a strip's width is fixed
// and only their number changes.
void ResizeMixerTracks(ProjektInfo* project, int dx, int dy) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  SctrlSetSize(s->tracks, s->tracks->width + dx, s->tracks->height + dy);
  for (SctrlControl* g = s->tracks->firstChild; g; g = g->next)
    if (g->id == 704) SctrlSetSize(g, g->width, g->height + dy);
}

void MoveMixerControl(ProjektInfo* project, int id, int dx, int dheight, int visible) {
  SctrlControl* c = SctrlFind(GetMixerRoot(project), id, -1, -1);
  if (!c) return;
  SctrlMoveSection(c, dx, 0, visible, 0);
  SctrlSetSize(c, c->width, c->height + dheight);
}

// Passes a change in height on to all parts that reach to the bottom and to the window's size. A
// negative `dy`, as when a section is hidden, makes them shorter.
void GrowMixerHeight(ProjektInfo* project, int dy) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  ResizeMixerTracks(project, 0, dy);
  ResizeMixerScrollBar(project, 0, dy, -1);
  MoveMixerControl(project, 702, 0, dy, -1);
  MoveMixerControl(project, 703, 0, dy, -1);
  SctrlSetSize(s->window, s->window->width, s->window->height + dy);
  s->window->winHeight += dy;
}

// Moves what stands right of the tracks and adjusts the total width. It does not touch the tracks
// or the scroll bar, so callers pair it with ResizeMixerTracks and ResizeMixerScrollBar using the
// same amount.
void GrowMixerWidth(ProjektInfo* project, int dx) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  SctrlMoveSection(s->master, dx, 0, -1, 0);
  SctrlMoveSection(s->tail, dx, 0, -1, 0);
  SctrlSetSize(s->window, s->window->width + dx, s->window->height);
  s->window->winWidth += dx;
}

// Hides or shows the AUX (1), FX (2) or EQ (6) section and closes or opens the gap. The caller
// must have changed editFlags already and must call it once per change, because each call shifts
// the parts again.
void ToggleMixerSection(ProjektInfo* project, int section, int hide) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  int a = section == 1 ? G().auxHeight : section == 2 ? G().fxHeight : section == 6 ? G().eqHeight : 0;
  if (section != 1 && section != 2 && section != 6) return;
  // Hiding moves the lower parts up. With a section 90 high the amount is -90, and the mixer also
  // becomes 90 lower.
  if (hide) a = -a;
  const int visible = hide ? 0 : 1;
  auto move = [&](int sec, int vis) { MoveSectionEverywhere(s, a, vis, sec); };
  if (section == 1) {
    move(1, visible);
    // From top to bottom the order is AUX, FX, EQ. What lies below the chosen section moves with
    // it and keeps its visibility.
    move(2, -1);
    move(6, -1);
  } else if (section == 2) {
    move(2, visible);
    // Without a height of its own the EQ belongs to the FX section's space and follows its
    // visibility too.
    move(6, G().eqHeight == 0 ? visible : -1);
  } else {
    move(6, visible);
  }
  // The sections 3, 4 and 5 stand below all three and move in each case.
  move(4, -1);
  move(5, -1);
  move(3, 1);
  GrowMixerHeight(project, a);
  ArrangeMixerColumnsAndSections(project, G().trackWidth, 0);
}

// Turns a client size into a zoom and a strip count. The height gives the zoom, the width the
// number of pairs. If the window does not match the exact size for these, it is corrected, which
// brings a new size message and a second run of this function.
void OnMixerResize(ProjektInfo* project, int width, int height) {
  MixerSurface* s = Surface(project);
  if (!s || width <= 0 || height <= 0) return;
  SctrlControl* w = s->window;
  // The height at full size without the hidden sections. If nothing remains there is no zoom to
  // compute, so the function stops.
  int usable = G().mixerHeight;
  if (w->editFlags & MIX_HIDE_AUX) usable -= G().auxHeight;
  if (w->editFlags & MIX_HIDE_FX) usable -= G().fxHeight;
  if (w->editFlags & MIX_HIDE_EQ) usable -= G().eqHeight;
  if (usable <= 0) return;
  double zoom = static_cast<double>(height) / usable;
  // The mixer does not grow beyond full size. Anything above 0.99 counts as exactly 1, so small
  // rounding differences do not leave full size.
  if (zoom > 0.99) zoom = 1.0;
  const int fixed = G().headWidth + G().tailWidth + s->masterShown * G().masterWidth;
  int columns = w->columnsVisible;
  // The strip count follows the width only when the user has changed it. A change in height alone,
  // or an accepted width of -1, keeps the number of strips.
  if (width != s->acceptedWidth && s->acceptedWidth >= 0) {
    // Rounds to the nearest whole pair. With a fixed part of 200, pairs of 117 and zoom 1, a width
    // of 440 gives 2.05 + 0.5, so 2 pairs or 4 strips.
    const double pairs = (width - zoom * fixed) / (zoom * G().trackWidth) + 0.5;
    columns = pairs < 0 ? 0 : 2 * static_cast<int>(pairs);
  }
  // There are no more columns than strips, but an odd number is raised to fill the pair: 5 strips
  // take 6 columns.
  columns = std::min(columns, w->scrollRange);
  if (columns & 1) ++columns;
  // Dragging the window until no strip is left has the same effect as the check box, so the box is
  // set to match.
  if (SctrlControl* b = SctrlFind(w, 423, -1, -1); b && columns == 0) SctrlSetValue(b, 1, 0);
  if (SctrlControl* b = SctrlFind(w, 432, -1, -1); b && !s->masterShown) SctrlSetValue(b, 1, 0);
  const bool zoomChanged = zoom != w->zoomY;
  w->zoomX = w->zoomY = zoom;
  if (columns != w->columnsVisible) {
    // Columns are counted in strips and widths in pairs: going from 4 to 8 columns widens the
    // parts by two pairs.
    const int grow = (columns - w->columnsVisible) / 2 * G().trackWidth;
    w->columnsVisible = columns;
    GrowMixerWidth(project, grow);
    ResizeMixerTracks(project, grow, 0);
    ResizeMixerScrollBar(project, grow, 0, columns < w->scrollRange ? 1 : 0);
  }
  ArrangeMixerColumnsAndSections(project, G().trackWidth, 0);
  if (zoomChanged) {
    // The meters' scales follow the zoom.
    for (auto& m : s->meters)
      for (MeterState& st : m.second) BuildMeterScale(&st, st.x, st.y, st.width, st.height, 18, zoom, 0);
  }
  const int exactW = static_cast<int>((fixed + columns * G().trackWidth / 2) * zoom);
  const int exactH = static_cast<int>(zoom * usable);
  // Up to 5 pixels off is accepted, which ends the exchange between this function and
  // ResizeMixerWindow. In the example above the exact width is 200 + 4 * 117 / 2 = 434; 440 is 6
  // off, so the window is set to 434, and that size is then accepted.
  if (std::abs(exactW - width) <= 5 && std::abs(exactH - height) <= 5) {
    s->acceptedWidth = width;
    s->acceptedHeight = height;
    SctrlInvalidate(w);
    StoreMixerView(project, 0);
  } else {
    // Recorded before the window is resized, because SetWindowPos delivers the next size message
    // before it returns, and that inner run compares its width with this value.
    s->acceptedWidth = width;
    ResizeMixerWindow(project, exactW, exactH, 0);
  }
}

// Takes client sizes in screen pixels; -1 means the size the layout has at the current zoom.
// Without an open window it does nothing, so the layout functions can call it in any state.
void ResizeMixerWindow(ProjektInfo* project, int width, int height, int keep) {
  MixerSurface* s = Surface(project);
  if (!s || !s->window->hwnd) return;
  SctrlControl* w = s->window;
  if (width == -1) width = static_cast<int>(w->winWidth * w->zoomX);
  if (height == -1) height = static_cast<int>(w->height * w->zoomY);
  RECT outer, client;
  GetWindowRect(w->hwnd, &outer);
  GetClientRect(w->hwnd, &client);
  // Frame and caption are measured from the present window as the difference between its outer and
  // its client size, then added to the new client size.
  const int fw = (outer.right - outer.left) - (client.right - client.left);
  const int fh = (outer.bottom - outer.top) - (client.bottom - client.top);
  int x = outer.left, y = outer.top;
  if (keep) {
    // With `keep` the lower right corner stays where it is. If the window ends at x 1000 and
    // becomes 800 wide, its left edge goes to 200.
    const int nx = outer.right - (width + fw), ny = outer.bottom - (height + fh);
    // The strip covers the top 15 pixels at the new place. If no part of it lies on a screen the
    // caption could not be reached, so the upper left corner is kept instead.
    RECT strip{nx, ny, outer.right + 20, ny + 15}, screen, both;
    GetVirtualScreenRect(&screen);
    if (IntersectRect(&both, &strip, &screen)) x = nx, y = ny;
  }
  SetWindowPos(w->hwnd, nullptr, x, y, width + fw, height + fh, SWP_NOZORDER | SWP_NOACTIVATE);
}

void StoreMixerView(ProjektInfo* project, int slot) {
  MixerSurface* s = Surface(project);
  // Records the mixer's present look in a slot, 0 for the window itself and 1 to 4 for the
  // start-track buttons, and writes it on to the project's file state.
  if (!s || slot < 0 || slot > 4) return;
  MixerView& v = s->views[slot];
  SctrlControl* w = s->window;
  v.scrollPos = w->scrollPos;
  // One is added so that 0 can mean that nothing was stored: 1 stands for no columns and 9 for
  // eight. RestoreMixerView relies on the same rule for the master.
  v.columnsPlus1 = w->columnsVisible + 1;
  v.mastersPlus1 = s->masterShown + 1;
  v.editFlags = w->editFlags;
  v.mixerHeight = G().mixerHeight;
  v.zoomY = static_cast<float>(w->zoomY);
  // With the window closed the rectangle from the last time stays.
  if (w->hwnd) GetWindowRect(w->hwnd, &v.placement);
  v.flags |= 1;
  PutViewState(project, slot, v);
}

void HideMixerTracks(ProjektInfo* project, int hide, int keep) {
  MixerSurface* s = Surface(project);
  if (!s || !s->tracks) return;
  SctrlControl* w = s->window;
  if (hide) {
    if (w->columnsVisible == 0) return;
    // The count is remembered for the way back. The test above keeps a second call from replacing
    // it with 0.
    s->savedColumns = w->columnsVisible;
    const int dx = s->savedColumns / 2 * G().trackWidth;
    w->columnsVisible = 0;
    ResizeMixerScrollBar(project, -dx, 0, 0);
    ResizeMixerTracks(project, -dx, 0);
    GrowMixerWidth(project, -dx);
  } else {
    if (w->columnsVisible != 0) return;
    // The remembered count is not used when it is 0 or larger than the present number of strips;
    // then up to 8 strips are shown. A project with PS_STANDS_FOR_WAVE keeps the remembered count
    // in any case.
    int count = s->savedColumns;
    if (!(project->pi_Status & PS_STANDS_FOR_WAVE) && (count == 0 || count > w->scrollRange))
      count = std::min(w->scrollRange, 8);
    if (count & 1) ++count;
    const int dx = (count + 1) / 2 * G().trackWidth;
    w->columnsVisible = count;
    ResizeMixerTracks(project, dx, 0);
    GrowMixerWidth(project, dx);
    ResizeMixerScrollBar(project, dx, 0, count < w->scrollRange ? 1 : 0);
  }
  if (SctrlControl* b = SctrlFind(w, 423, -1, -1)) SctrlSetValue(b, w->columnsVisible == 0 ? 1 : 0, 0);
  ArrangeMixerColumnsAndSections(project, G().trackWidth, 1);
  // The layout has set the number of columns itself. Without the -1, the size message from the
  // call below could compute another one from the width.
  s->acceptedWidth = -1;
  ResizeMixerWindow(project, -1, -1, keep);
  SctrlInvalidate(w);
}

namespace {
void SetSwitchState(SctrlControl* c, int v);

// A shown surround group (705, from a skin) is hidden and its button 425
// set to 0; the shift the space it gave up asks of the tail.
int HideSurroundGroup(MixerSurface* s) {
  SctrlControl* g = SctrlFind(s->window, 705, -1, -1);
  if (!g || !(g->state & SCT_SHOWN)) return 0;
  g->state &= ~SCT_SHOWN;
  // The group gives up its width to the left, and the same negative width is returned so that the
  // caller can move the tail and narrow the window.
  SctrlMoveSection(g, -g->width, 0, 0, 0);
  if (SctrlControl* b = SctrlFind(s->window, 425, -1, -1)) SetSwitchState(b, 0);
  return -g->width;
}
}  // namespace

// Shows or hides the master and moves the tail by its width. The state bit SCT_SHOWN is tested
// first, so a call that changes nothing returns before any part is shifted.
void HideMixerMaster(ProjektInfo* project, int hide) {
  MixerSurface* s = Surface(project);
  if (!s || !s->master) return;
  SctrlControl* w = s->window;
  SctrlControl* m = s->master;
  int shift = 0;
  if (hide && (m->state & SCT_SHOWN)) {
    m->state &= ~SCT_SHOWN;
    s->masterShown = 0;
    shift = -m->width;
    // The master moves by its own width along with the tail, to the left when it disappears and
    // back to the right when it returns.
    SctrlMoveSection(m, shift, 0, 0, 0);
  } else if (!hide && !(m->state & SCT_SHOWN)) {
    m->state |= SCT_SHOWN;
    s->masterShown = 1;
    shift = m->width;
    SctrlMoveSection(m, shift, 0, 1, 0);
  } else {
    return;
  }
  shift += HideSurroundGroup(s);
  SctrlMoveSection(s->tail, shift, 0, -1, 0);
  SctrlSetSize(w, w->width + shift, w->height);
  w->winWidth += shift;
  // The master as a whole has been shown or hidden; this puts its sections back to what editFlags
  // say.
  UpdateMixerSections(project);
  RefreshMixerSwitches(project);
  if (SctrlControl* b = SctrlFind(w, 432, -1, -1)) SctrlSetValue(b, s->masterShown ? 0 : 1, 0);
  s->acceptedWidth = -1;
  ResizeMixerWindow(project, -1, -1, 1);
  SctrlInvalidate(w);
}

void RestoreMixerView(ProjektInfo* project, int slot) {
  MixerSurface* s = Surface(project);
  if (!s || slot < 0 || slot > 4) return;
  // Works on a copy. The calls below resize the window, and OnMixerResize then stores the present
  // view in slot 0, which would change the values while they are being applied.
  const MixerView v = s->views[slot];
  SctrlControl* w = s->window;
  static const struct {
    DWORD bit;
    int section, button;
  } kSections[] = {{MIX_HIDE_EQ, MIX_SECTION_EQ, 429}, {MIX_HIDE_FX, MIX_SECTION_FX, 422},
                   {MIX_HIDE_AUX, MIX_SECTION_AUX, 421}};
  for (const auto& k : kSections) {
    const bool hide = (v.editFlags & k.bit) != 0;
    // Sections already in the wanted state are skipped, as ToggleMixerSection shifts the parts on
    // each call.
    if (hide == ((w->editFlags & k.bit) != 0)) continue;
    if (hide) w->editFlags |= k.bit;
    else w->editFlags &= ~k.bit;
    ToggleMixerSection(project, k.section, hide ? 1 : 0);
    SctrlSetValue(SctrlFind(w, k.button, -1, -1), hide ? 1 : 0, 0);
  }
  // Only these bits come from the stored view; the other flags of the window stay as they are.
  const DWORD taken = 0xF | MIX_HIDE_EQ;
  w->editFlags = (w->editFlags & ~taken) | (v.editFlags & taken);
  // The stored number is one higher than the count of masters: above 1 means shown, 1 means
  // hidden, and 0, from a slot never filled, changes nothing.
  if (v.mastersPlus1 > 1 && !s->masterShown) HideMixerMaster(project, 0);
  else if (v.mastersPlus1 == 1 && s->masterShown) HideMixerMaster(project, 1);
  // The stored rectangle fits only a mixer of the same full height, so a view made with a skin of
  // another height gets its size computed instead. It also needs the open window to show this
  // project.
  if (v.placement.right != 0 && v.mixerHeight == G().mixerHeight && project == gMixerVip && w->hwnd)
    SetWindowPos(w->hwnd, nullptr, v.placement.left, v.placement.top, v.placement.right - v.placement.left,
                 v.placement.bottom - v.placement.top, SWP_NOZORDER | SWP_NOACTIVATE);
  else
    ResizeMixerWindow(project, -1, -1, 1);
}

// --- Link entries ---------------------------------------------------------------

namespace {

// These are the kinds whose linkBase is saved and restored.
bool HasFaderPart(const SctrlControl* c) {
  return c->kind == SCTRL_FADER || c->kind == SCTRL_HFADER || c->kind == SCTRL_KNOB;
}

// One entry per table row and column of the controls under `root`, in the
// table's order: running number, id, column, group, flags, 0, the link base
// (a 64-bit float, for controls with a fader part); a control that is not
// there gives zeros after the running number. The entry after the last
// ends the list (id -1).
void SaveLinks(SctrlControl* root, const SctrlCtrlInfo* table, ControlState* out, int limit) {
  int k = 0;
  // The first table row is skipped and the list ends at a row whose id is not positive. A row with
  // 0 columns counts as one.
  for (int row = 1; table[row].id > 0 && k < limit; ++row)
    for (int col = 0; col < std::max(table[row].columns, 1) && k < limit; ++col, ++k) {
      // The running number advances for missing controls too, so an entry's place depends on the
      // table alone and not on what the skin shows.
      ControlState& e = out[k];
      e = ControlState{};
      e.cs_Words[0] = k;
      const SctrlControl* c = SctrlFind(root, table[row].id, -1, col);
      if (!c) continue;
      e.cs_Words[1] = table[row].id;
      e.cs_Words[2] = col;
      e.cs_Words[3] = c->linkGroup;
      e.cs_Words[4] = static_cast<LONG>(c->linkFlags);
      // A double fills two of the 32-bit words, 6 and 7, and is copied as bytes because the words
      // have another type.
      if (HasFaderPart(c)) std::memcpy(&e.cs_Words[6], &c->linkBase, sizeof c->linkBase);
    }
  // The end mark is written if there is room. A completely filled list has none, and RestoreLinks
  // then stops at the limit.
  if (k < limit) {
    out[k] = ControlState{};
    out[k].cs_Words[0] = k;
    out[k].cs_Words[1] = -1;
  }
}

void RestoreLinks(SctrlControl* root, const ControlState* in, int limit) {
  // Controls are found by the id and column kept in the entry, not by its place. Entries of
  // missing controls hold id 0 and are passed over, and a control absent from the present skin is
  // ignored.
  for (int k = 0; k < limit && in[k].cs_Words[1] != -1; ++k) {
    const LONG* w = in[k].cs_Words;
    if (w[1] <= 0) continue;
    SctrlControl* c = SctrlFind(root, w[1], -1, w[2]);
    if (!c) continue;
    c->linkGroup = w[3];
    c->linkFlags = static_cast<DWORD>(w[4]);
    if (HasFaderPart(c)) std::memcpy(&c->linkBase, &w[6], sizeof c->linkBase);
  }
}

// The master's entries: its own controls, not the strips'.
SctrlControl* MasterLinkRoot(MixerSurface* s) { return s ? s->window : nullptr; }

}  // namespace

// Before a project or mixer file is written: every link entry of its mixer.
static void SaveAllMixerLinks(ProjektInfo* project) {
  if (!Surface(project)) return;
  SaveMasterLinks(project);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) SaveStripLinks(project, t);
}

// Needs the track's strip to exist; without it the stored entries stay as they were and are not
// overwritten with zeros.
void SaveStripLinks(ProjektInfo* project, SampleInfo* track) {
  SctrlControl* g = project && track ? GetStripGroup(project, TrackNumber(project, track)) : nullptr;
  TrackFileState* ts = g ? GetTrackFileState(project, track) : nullptr;
  if (ts) SaveLinks(g, StripCtrlTable, ts->tf_ControlStates, kTrackControlStates);
}

void RestoreStripLinks(ProjektInfo* project, SampleInfo* track) {
  SctrlControl* g = project && track ? GetStripGroup(project, TrackNumber(project, track)) : nullptr;
  TrackFileState* ts = g ? GetTrackFileState(project, track) : nullptr;
  if (ts) RestoreLinks(g, ts->tf_ControlStates, kTrackControlStates);
}

void SaveMasterLinks(ProjektInfo* project) {
  SctrlControl* root = MasterLinkRoot(Surface(project));
  ProjectFileState* fs = root ? GetProjectFileState(project) : nullptr;
  if (!fs) return;
  SaveLinks(root, MasterCtrlTable, fs->pf_ControlStates, kProjectControlStates);
  // Marks the list as filled. Without this RestoreMasterLinks leaves the links of a new mixer as
  // they were built.
  fs->pf_HasControlStates = true;
}

void RestoreMasterLinks(ProjektInfo* project) {
  SctrlControl* root = MasterLinkRoot(Surface(project));
  ProjectFileState* fs = root ? GetProjectFileState(project) : nullptr;
  if (fs && fs->pf_HasControlStates) RestoreLinks(root, fs->pf_ControlStates, kProjectControlStates);
}

void RestoreMixerLinks(ProjektInfo* project) {
  if (!Surface(project)) return;
  RestoreMasterLinks(project);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) RestoreStripLinks(project, t);
}

// --- Output modes -------------------------------------------------------------

namespace {
constexpr LONG kSingleOutput = 1, kMultiOutput = 2;
constexpr DWORD kMultiClears = 0x600;
}  // namespace

// Changes the project's data only. ApplyMixerOutputMode brings the window in line, and
// ChangeMixerOutputMode does both in this order.
void SetMixerOutputMode(ProjektInfo* project, int multi) {
  if (!project || !IsValidVip(project)) return;
  MixerChannel& m = project->pi_Master;
  if (multi) {
    project->pi_PlayDeviceMode = kMultiOutput;
    m.mc_Flags = (m.mc_Flags & ~kMultiClears) | MC_OUTPUT_BYPASS;
  } else {
    project->pi_PlayDeviceMode = kSingleOutput;
    m.mc_Flags &= ~static_cast<DWORD>(MC_OUTPUT_BYPASS);
  }
  UpdateProjectViews(project, PV_HEADERS);
}

// Brings the master's flags, the file state and the window in line with pi_PlayDeviceMode. The
// first half also works for a project without a mixer.
void ApplyMixerOutputMode(ProjektInfo* project) {
  if (!project || !IsValidVip(project)) return;
  MixerChannel& m = project->pi_Master;
  MixerSurface* s = Surface(project);
  int shift = 0;
  if (project->pi_PlayDeviceMode == kMultiOutput) {
    m.mc_Flags = (m.mc_Flags & ~kMultiClears) | MC_OUTPUT_BYPASS;
  } else {
    m.mc_Flags &= ~static_cast<DWORD>(MC_OUTPUT_BYPASS);
    // A master counted as shown comes back on the screen.
    if (s && s->master && !(s->master->state & SCT_SHOWN) && s->masterShown) {
      // The master returns by its own width, and `shift` carries that amount on to the tail and
      // the window below.
      s->master->state |= SCT_SHOWN;
      shift = s->master->width;
      SctrlMoveSection(s->master, shift, 0, 1, 0);
    }
  }
  // RefreshMixerSwitches lights the multicard display from this field, so it must be written
  // before that call.
  if (ProjectFileState* fs = GetProjectFileState(project))
    fs->pf_MultiOutputDisplay = project->pi_PlayDeviceMode == kMultiOutput ? 1 : 0;
  UpdateProjectViews(project, PV_HEADERS);
  if (!s) return;
  SctrlControl* w = s->window;
  // A returning master widens the mixer and a vanishing surround group narrows it. The two are
  // added up so that the tail moves once.
  shift += HideSurroundGroup(s);
  if (shift) {
    SctrlMoveSection(s->tail, shift, 0, -1, 0);
    SctrlSetSize(w, w->width + shift, w->height);
    w->winWidth += shift;
  }
  UpdateMixerSections(project);
  RefreshMixerSwitches(project);
  s->acceptedWidth = -1;
  ResizeMixerWindow(project, -1, -1, 1);
  SctrlInvalidate(w);
}

void ChangeMixerOutputMode(ProjektInfo* project, int multi) {
  SetMixerOutputMode(project, multi);
  ApplyMixerOutputMode(project);
}

LONG CheckMixerOutputMode(ProjektInfo* project) {
  // Chooses the output mode from the tracks' devices and returns the device they share, or -1.
  // Devices 0, 0 and 1 give multiple output and -1; 2, default and 2 give single output and 2; no
  // named device gives single output and -1.
  if (!project || !IsValidVip(project)) return -1;
  LONG common = -1;
  bool any = false, several = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    // A track that feeds a bus does not play on a device of its own, so its target is not a device
    // number here.
    if (t->si_TrackKind & ROUTE_TO_SUBMIX) continue;
    // A track on the default output or switched inactive names no device.
    const LONG device = GetTrackRouting(t)->tr_Target;
    if (device < 0) continue;
    if (!any) common = device, any = true;
    else if (device != common) several = true;
  }
  if (several) {
    // The mode is changed only when it differs, since a change rearranges and repaints the whole
    // mixer.
    if (project->pi_PlayDeviceMode != kMultiOutput) ChangeMixerOutputMode(project, 1);
    return -1;
  }
  if (project->pi_PlayDeviceMode == kMultiOutput) ChangeMixerOutputMode(project, 0);
  return any ? common : -1;
}

const MixerView* GetMixerView(ProjektInfo* project, int slot) {
  MixerSurface* s = Surface(project);
  return s && slot >= 0 && slot <= 4 ? &s->views[slot] : nullptr;
}

// --- Strip values ---------------------------------------------------------------

void SetTrackVolume(ProjektInfo*, SampleInfo* track, int, LONG word) {
  // Words from 32501 to 32999 become 32767, which makes unity easy to hit with the fader. They lie
  // within about 0.04 dB of it: 32600, for example, is stored as 32767.
  if (!track) return;
  // Close to 0 dB counts as 0 dB.
  track->si_Volume = word > 32500 && word < 33000 ? 32767 : word;
}

void SetTrackPan(ProjektInfo*, SampleInfo* track, int, LONG word) {
  if (track) track->si_Pan = word;
}

void UpdateStripVolume(ProjektInfo* project, SampleInfo* track, int flags) {
  // Sets the fader from the stored volume, the reverse of OnVolume. A track outside the project or
  // without a strip is ignored.
  const int n = project ? TrackNumber(project, track) : -1;
  SctrlControl* f = n >= 0 ? SctrlFind(GetStripGroup(project, n), 200, n, -1) : nullptr;
  if (!f) return;
  const LONG w = track->si_Volume;
  // The lowest word would mean the logarithm of 0, so it is shown as -90 dB. The word 32767 gives
  // 65535 / 65536, which is practically 0 dB.
  const double d = w < -32767 ? -90 : 20 * std::log10((w + 32768) / 65536.0);
  SctrlSetValue(f, DbToFaderPos(d), flags & (2 | 16 | 32));
  // Tracks with either of these two kind bits get the fader's alternate look. It is redrawn only
  // when that look changes.
  const bool bus = (track->si_TrackKind & 0x6) != 0;
  const DWORD before = f->state;
  if (bus) f->state |= SCT_ALTERNATE;
  else f->state &= ~SCT_ALTERNATE;
  if (f->state != before) SctrlRedraw(f);
}

// The ends are exact: -32768 gives 0 and 32767 gives 1. The word 0 would give slightly more than
// 0.5 by the formula and is therefore treated on its own.
double PanWordToKnob(LONG word) { return word == 0 ? 0.5 : (word + 32768) / 65535.0; }

void UpdateStripPan(ProjektInfo* project, SampleInfo* track, int flags) {
  const int n = project ? TrackNumber(project, track) : -1;
  SctrlControl* k = n >= 0 ? SctrlFind(GetStripGroup(project, n), 201, n, -1) : nullptr;
  // The centre word shows the centre (the plain law puts it 1/131070 to
  // the left, which the pan text shows as "l:-0").
  if (k) SctrlSetValue(k, PanWordToKnob(track->si_Pan), flags & (2 | 16 | 32));
}

// Writes all values of a track into its strip. Each formula is the reverse of the one in the
// matching callback, so a change to one side needs the same change on the other.
void UpdateMixerWindowStrip(ProjektInfo* project, SampleInfo* track) {
  const int n = project ? TrackNumber(project, track) : -1;
  SctrlControl* g = n >= 0 ? GetStripGroup(project, n) : nullptr;
  if (!g) return;
  UpdateStripVolume(project, track, 0);
  UpdateStripPan(project, track, 0);
  const TrackEffectBlock& e = track->si_Effects;
  // Unity, the word 32767, gives 65535 / 131070 = 0.5, the middle of the knob.
  SctrlSetValue(SctrlFind(g, 207, n, -1), (track->si_VolumeRef + 32768) / 131070.0, 0);
  for (int b = 0; b < 4; ++b) SctrlSetValue(SctrlFind(g, 203, n, b), (e.te_Eq[b].eb_Gain + 20) * 5 * 0.005, 0);
  SctrlSetValue(SctrlFind(g, 274, n, -1), (e.te_Flags & STRIP_EQ_OFF) ? 0 : 1, 0);
  SctrlSetValue(SctrlFind(g, 204, n, -1), e.te_Echo.es_Level / 32768.0, 0);
  SctrlSetValue(SctrlFind(g, 276, n, -1), (e.te_Flags & STRIP_DELAY) ? 1 : 0, 0);
  SctrlSetValue(SctrlFind(g, 205, n, -1), (e.te_Dyn.db_Ratio * 20 - 20) * 0.005, 0);
  SctrlSetValue(SctrlFind(g, 275, n, -1), (e.te_Flags & STRIP_DYNAMICS) ? 1 : 0, 0);
  if (SctrlControl* info = SctrlFind(g, 304, n, -1)) {
    // The name is cut to 7 characters for the small button.
    SctrlChangeText(info, track->si_Name, 7);
  }
  if (SctrlControl* number = SctrlFind(g, 277, n, -1)) {
    char text[12];
    // Track numbers start at 0 in the code and at 1 on the screen.
    std::snprintf(text, sizeof text, "%d", n + 1);
    SctrlChangeText(number, text, 11);
  }
  // The link button exists on odd strips only, so even strips have nothing to set.
  if (n & 1) SctrlSetValue(SctrlFind(g, 300, n, -1), (e.te_Flags & STRIP_LINKED) ? 1 : 0, 0);
  UpdateStripDestination(project, track);
  UpdateStripAux(project, track);
}

// Writes the whole project into the mixer, strips first and then the master. The master's volume
// is a linear gain and goes through GainToFaderPos, unlike the words of the tracks.
void UpdateMixerWindow(ProjektInfo* project) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    UpdateMixerWindowStrip(project, t);
  for (int k = 0; k < 2; ++k)
    SctrlSetValue(SctrlFind(s->master, 210, -1, k), GainToFaderPos(project->pi_Master.mc_Volume[k]), 0);
  UpdateMasterControls(project);
}

void SetTrackMixFlag(ProjektInfo* project, SampleInfo* track, int, int on, DWORD flag, int exclusive) {
  if (!project) return;
  // Mute and solo exist twice, in the mixer's te_Flags and in the arrangement's si_TrackFlags. For
  // other flags this is 0, so the lines that set or clear it in si_TrackFlags have no effect.
  const DWORD arrangement = flag == STRIP_MUTE ? DWORD{TF_MUTED} : flag == STRIP_SOLO ? DWORD{TF_SOLO} : 0u;
  if (!track && arrangement) {
    // The state buttons: every mute (solo) off, the set kept by the
    // arrangement; with none on, the set kept last back.
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      if (t->si_Effects.te_Flags & flag) t->si_TrackFlags |= arrangement;
    // The toggling itself works on the arrangement's flags. The mixer's flags were added to them
    // just before, and the loop below copies the result back.
    ToggleMuteSoloIndicator(project, flag == STRIP_MUTE ? 0 : 1);
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
      if (t->si_TrackFlags & arrangement) t->si_Effects.te_Flags |= flag;
      else t->si_Effects.te_Flags &= ~flag;
    }
    RefreshMixerSwitches(project);
    UpdateMixerWindow(project);
    // No undo step is taken while strips are being built, since nothing was changed by the user
    // then.
    if (!gBuilding) SaveUndoSnapshot(project, 584, 0, 1);
    return;
  }
  // Clears the flag from all tracks, including the one that was clicked; the code below then sets
  // it there.
  if (exclusive)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
      t->si_Effects.te_Flags &= ~flag;
      t->si_TrackFlags &= ~arrangement;
    }
  // A solo cannot stand alone when tracks feed buses, so it goes through SoloWithRouting, which
  // changes both sets of flags itself.
  if (track && flag == STRIP_SOLO) {
    SoloWithRouting(project, track, on, 1, 1);
  } else if (track) {
    if (on) {
      track->si_Effects.te_Flags |= flag;
      track->si_TrackFlags |= arrangement;
    } else {
      track->si_Effects.te_Flags &= ~flag;
      track->si_TrackFlags &= ~arrangement;
    }
  }
  RefreshMixerSwitches(project);
  // Other flags, such as automation, mean nothing to the arrangement: no header update and no undo
  // step follows.
  if (flag != STRIP_MUTE && flag != STRIP_SOLO) return;
  // The arrangement takes the flags over: the tracks a solo leaves out are
  // silenced (what playback and the headers go by).
  SyncHeaderFromMixer(project);
  if (!gBuilding) SaveUndoSnapshot(project, 584, 0, 1);
}

namespace {

bool Soloed(const SampleInfo* t) { return (t->si_Effects.te_Flags & STRIP_SOLO) != 0; }
// The bus a track feeds (-1 when it plays on a device).
LONG FedBus(SampleInfo* t) { return (t->si_TrackKind & ROUTE_TO_SUBMIX) ? GetTrackRouting(t)->tr_Target : -1; }

}  // namespace

int SoloWithRouting(ProjektInfo* project, SampleInfo* track, int on, int down, int up) {
  // Sets or clears the solo of a track and of what belongs to it: `down` reaches the tracks
  // feeding it, `up` the bus it feeds. If tracks 1 and 2 feed bus 5, soloing 1 also solos 5, and
  // soloing 5 solos both. When a bus goes off, muted feeders keep their solo. A track already in
  // the wanted state ends the walk.
  if (!project || !track) return 0;
  // Each pass goes one bus further up the routing; no more passes than tracks.
  for (int passes = TrackCount(project) + 1; track && Soloed(track) != (on != 0) && passes > 0; --passes) {
    if (on) {
      track->si_Effects.te_Flags |= STRIP_SOLO;
      track->si_TrackFlags |= TF_SOLO;
    } else {
      track->si_Effects.te_Flags &= ~static_cast<DWORD>(STRIP_SOLO);
      track->si_TrackFlags &= ~static_cast<DWORD>(TF_SOLO);
    }
    const LONG self = TrackNumber(project, track);
    // A bus is named by its own track number, which is what tr_Target holds in the tracks that
    // feed it. `b` is this track as a bus, `d` the bus it feeds, and -1 means none.
    const LONG b = (track->si_TrackKind & ROUTE_IS_SUBMIX) ? self : -1, d = FedBus(track);
    if (b == -1 && d == -1) return 0;
    SampleInfo* remembered = nullptr;
    int others = 0;
    LONG j = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++j) {
      if (t == track) continue;
      // The tracks that feed this bus follow it down.
      if (down && b >= 0 && FedBus(t) == b && (on || !(t->si_Effects.te_Flags & STRIP_MUTE)))
        SoloWithRouting(project, t, on, 1, 0);
      // Counts the other tracks of the same bus that are still soloed. While there is one, the bus
      // must stay on: with 1 and 2 soloed into bus 5, switching 1 off leaves 5 on, and switching 2
      // off as well releases it.
      if (d >= 0 && FedBus(t) == d && Soloed(t)) ++others;
      // The bus this track feeds follows it up.
      if (up && j == d && (t->si_TrackKind & ROUTE_IS_SUBMIX)) {
        if (on) SoloWithRouting(project, t, on, 0, 1);
        else remembered = t;
      }
    }
    if (on || !remembered || others > 0) return 1;
    // The last soloed track of the bus went off: so does the bus.
    track = remembered;
    // The next pass goes upwards only. The bus is released because none of its feeders is soloed
    // any more, so there is nothing to switch off below it.
    down = 0;
    up = 1;
  }
  return 1;
}

// Joins the like controls of two strips by giving them the same group number. Either strip may be
// -1 and is then left out.
void LinkStripControls(ProjektInfo* project, int a, int b, int base) {
  // Each strip has a block of 64 numbers and the members use 1 to 16 of it, so groups of different
  // strips do not meet. For strip 1 the volume faders get 64 + 13 = 77. Group 0 stands for no
  // link, which is why the members start at 1.
  const int g = 64 * (base == -1 ? a : base);
  struct Member {
    int id, sub, group;
  } const members[] = {{200, -1, 13}, {203, 0, 1}, {203, 1, 2},  {203, 2, 3},  {203, 3, 16}, {204, -1, 4},
                       {205, -1, 5},  {202, 0, 7}, {202, 1, 8},  {201, -1, 9}, {302, -1, 10}, {301, -1, 11},
                       {305, -1, 12}};
  for (int track : {a, b}) {
    if (track < 0) continue;
    SctrlControl* strip = GetStripGroup(project, track);
    // The pan knob of the second strip is linked with 6 where the others get 4, so the order of
    // `a` and `b` makes a difference.
    for (const Member& m : members)
      if (SctrlControl* c = SctrlFind(strip, m.id, track, m.sub))
        SctrlSetLink(c, g + m.group, m.id == 201 && track == b ? 6 : 4);
  }
}

// Goes through the strip's list instead of searching by id, since the sends (202) and EQ bands
// (203) occur several times in a strip and all must lose their group.
void UnlinkStripControls(ProjektInfo* project, int a, int b) {
  for (int track : {a, b}) {
    if (track < 0) continue;
    SctrlControl* strip = GetStripGroup(project, track);
    for (int id : {200, 203, 204, 205, 202, 201, 302, 301, 305})
      for (SctrlControl* c = strip ? strip->firstChild : nullptr; c; c = c->next)
        if (c->id == id) SctrlSetLink(c, 0, 0);
  }
}

namespace {
// Writes the state straight into the control and redraws on a change only, so frequent refreshes
// do not repaint switches that stay as they are.
void SetSwitchState(SctrlControl* c, int v) {
  if (c->buttonState != v) {
    c->buttonState = v;
    SctrlRedraw(c);
  }
}
}  // namespace

// Brings all lamps and switches in line with the project: the strips, the master, the snapshots,
// the start-track buttons and the multicard display. It reads the project and writes to the
// controls alone.
void RefreshMixerSwitches(ProjektInfo* project) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  int n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++n) {
    SctrlControl* g = GetStripGroup(project, n);
    const DWORD f = t->si_Effects.te_Flags;
    const struct {
      int id;
      DWORD bit;
    } switches[] = {{301, STRIP_MUTE}, {302, STRIP_SOLO}, {305, STRIP_AUTOMATION}, {303, STRIP_DIRECTX}};
    for (const auto& sw : switches)
      if (SctrlControl* c = SctrlFind(g, sw.id, n, -1)) {
        const int v = (f & sw.bit) ? 1 : 0;
        if (c->buttonState != v) {
          c->buttonState = v;
          SctrlRedraw(c);
        }
      }
    // The EQ flag means off, so its button shows the opposite of the bit, while the bits of
    // dynamics and delay are shown directly.
    if (SctrlControl* eq = SctrlFind(g, 274, n, -1)) SetSwitchState(eq, (f & STRIP_EQ_OFF) ? 0 : 1);
    if (SctrlControl* dyn = SctrlFind(g, 275, n, -1)) SetSwitchState(dyn, (f & STRIP_DYNAMICS) ? 1 : 0);
    if (SctrlControl* delay = SctrlFind(g, 276, n, -1)) SetSwitchState(delay, (f & STRIP_DELAY) ? 1 : 0);
  }
  RefreshMasterSwitches(project);
  // The stores: snapshot buttons and names, the start-track buttons.
  const ProjectFileState* state = GetProjectFileState(project);
  for (int k = 0; k < kMixerSetupSlots && state; ++k) {
    const MixerSetupSlot& slot = state->pf_Slots[k];
    if (SctrlControl* b = SctrlFind(s->window, 607, -1, k)) SetSwitchState(b, (slot.ms_Flags & 1) ? 1 : 0);
    SctrlControl* name = SctrlFind(s->window, 608, -1, k);
    // A stored name may fill its array without a terminating zero. The copy reads no more than the
    // array's size and has one byte more for the zero.
    char text[sizeof slot.ms_Name + 1];
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof slot.ms_Name), slot.ms_Name);
    if (name && std::strcmp(name->text, text) != 0) {
      SctrlChangeText(name, text, 30);
      SctrlRedraw(name);
    }
  }
  for (int k = 0; k < 4; ++k)
    if (SctrlControl* b = SctrlFind(s->window, 609, -1, k)) SetSwitchState(b, (s->views[k + 1].flags & 1) ? 1 : 0);
  if (SctrlControl* b = SctrlFind(s->window, 424, -1, -1)) SetSwitchState(b, state && state->pf_MultiOutputDisplay ? 1 : 0);
}

// --- Meters -------------------------------------------------------------------------

MeterState* GetTrackMeter(ProjektInfo* project, SampleInfo* track, int n) {
  MixerSurface* s = Surface(project);
  if (!s || !track || n < 0 || n > 1) return nullptr;
  auto it = s->meters.find(track);
  // A track's two meters are made on first use. Pointers into a std::map stay good when other
  // entries are added, so callers can hold the result while further meters appear.
  if (it == s->meters.end()) {
    it = s->meters.emplace(track, std::array<MeterState, 2>{}).first;
    // The new scale gets a provisional place with the built-in meter's 5 by 100 pixels;
    // FitMeterScale or PaintMeterSegments moves it to the real control.
    for (MeterState& m : it->second) BuildMeterScale(&m, 0, 0, 5, 100, 18, s->window->zoomY, 0);
  }
  return &it->second[n];
}

MeterState* GetMasterMeter(ProjektInfo* project, int n) {
  MixerSurface* s = Surface(project);
  if (!s || n < 0 || n > 1) return nullptr;
  // A count of 0 shows that this side has no scale yet.
  if (!s->masterMeters[n].count) BuildMeterScale(&s->masterMeters[n], 0, 0, 8, 100, 18, s->window->zoomY, 0);
  return &s->masterMeters[n];
}

// Takes the levels from playback: `n` is a track number, a negative one means the master. It
// changes the meter states and draws nothing; the drawing follows in DrawMixerMeters.
void FeedMixerMeter(ProjektInfo* project, LONG n, LONG left, LONG right) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  const DWORD now = GetTickCount();
  if (n >= 0) {
    SampleInfo* t = GetVipTrack(project, n);
    // Strips that are scrolled away or hidden take no new levels.
    if (!t || !IsStripShown(project, t)) return;
    LONG l = left, r = right;
    // A track that is not stereo shows one value on both bars, the right one if SI_RIGHT is set
    // and otherwise the left.
    if (t->si_Channels != 2) l = r = (t->si_Flags & SI_RIGHT) ? right : left;
    FeedMeterState(GetTrackMeter(project, t, 0), l, now);
    FeedMeterState(GetTrackMeter(project, t, 1), r, now);
  } else if (s->masterShown) {
    // The engine gives the master of the playing unit as -1 whatever its
    // device.
    FeedMeterState(GetMasterMeter(project, 0), left, now);
    FeedMeterState(GetMasterMeter(project, 1), right, now);
  }
}

namespace {

// Brings a meter control in line with its state; true when it changed.
bool UpdateMeterControl(MeterState* m, SctrlControl* c) {
  if (!m || !c || c->kind != SCTRL_METER || !m->count) return false;
  const int top = MeterTopSegment(m);
  // The top lit segment becomes a share of the scale: of 40 segments, number 39 gives 1.0 and
  // number 13 gives 0.33. Small changes within a segment therefore cause no drawing.
  const double level = m->level > 0 ? static_cast<double>(top) / (m->count - 1) : 0;
  if (m->flags & METER_STATE_OVER) c->meterFlags |= 1u << 16;
  // The control's peak only rises here. It falls with a full reset, as does the mark for an
  // overload set above.
  const double peak = std::max(c->peak, level);
  const bool changed = level != c->level || peak != c->peak;
  c->level = level;
  c->peak = peak;
  return changed;
}

}  // namespace

// One step of a meter at full size: let the level fall, carry it to the control, draw the
// difference. Returns 1 when the control has changed, even if it is not visible and nothing was
// drawn.
int StepMixerMeter(MeterState* m, SctrlControl* c, HDC dc, DWORD now) {
  FallMeterState(m, now);
  if (!UpdateMeterControl(m, c)) return 0;
  if (!(c->state & SCT_VISIBLE)) return 1;
  // Only the rows between the old and the new level are drawn.
  if (dc) DrawMeterBitmaps(c, dc, 1);
  else SctrlRedraw(c);
  // Notes the drawn height in rows, 50 for a level of 0.5 on 100 rows. It is set after the
  // drawing, which needs the previous value to find the rows in between.
  c->drawnLevel = static_cast<int>(c->level * c->height);
  return 1;
}

void DrawMeterSegment(const SctrlControl* w, HDC dc, const RECT& r, COLORREF colour, COLORREF pixel) {
  if (!w || !dc) return;
  const double zx = w->zoomX, zy = w->zoomY;
  // From half size up a segment is a filled rectangle in `colour`. Below that it is a single point
  // at its middle in `pixel`: at zoom 0.4 a segment from 10, 100 to 15, 104 becomes the point 4,
  // 40.
  if (zy >= 0.5) {
    const int left = static_cast<int>(zx * r.left), top = static_cast<int>(zy * r.top);
    FillRectColor(dc, left, top, static_cast<int>(zx * r.right - static_cast<float>(zx * r.left)),
                  static_cast<int>(zy * r.bottom - zy * r.top), colour);
  } else {
    SetPixel(dc, static_cast<int>(zx * ((r.left + r.right) / 2)), static_cast<int>(zy * ((r.top + r.bottom) / 2)),
             pixel);
  }
}

void DrawMeterFull(const SctrlControl* w, MeterState* m, HDC dc) {
  // Draws the whole scale as if the level were 0, with just the held peak lit, and notes in each
  // segment what was drawn. DrawMeterChanges then lights the rest by comparing with these notes.
  if (!m || !(m->flags & METER_STATE_SEGMENTS)) return;
  for (int i = 0; i < m->count; ++i) {
    MeterStateSegment& g = m->segments[i];
    const bool peak = m->peakThreshold > 0 && g.threshold == m->peakThreshold;
    const COLORREF colour = peak ? g.lit : g.dark;
    DrawMeterSegment(w, dc, g.rect, colour, colour);
    g.state = peak ? 4 : 8;
    if ((m->flags & 1) && g.separator && dc) {
      MoveToEx(dc, static_cast<int>(w->zoomX * g.rect.left), static_cast<int>(w->zoomY * g.rect.bottom), nullptr);
      LineTo(dc, static_cast<int>(w->zoomX * g.rect.right), static_cast<int>(w->zoomY * g.rect.bottom));
    }
  }
}

void DrawMeterChanges(const SctrlControl* w, MeterState* m, HDC dc, int first, int end, int darken, COLORREF pixel) {
  // Draws the segments from `first` up to but not including `end` whose look has changed. A pass
  // either darkens or lights, as `darken` says. In `state`, 4 means drawn lit and 8 drawn dark,
  // and the held peak stays lit above the level.
  if (!m) return;
  for (int i = std::max(0, first); i < std::min(end, m->count); ++i) {
    MeterStateSegment& g = m->segments[i];
    const bool lit = m->level >= g.threshold, peak = m->peakThreshold > 0 && g.threshold == m->peakThreshold;
    if (darken && (g.state & 4) && !lit && !peak) {
      DrawMeterSegment(w, dc, g.rect, g.dark, pixel);
      g.state = 8;
    } else if (!darken && (g.state & 8) && (lit || peak)) {
      DrawMeterSegment(w, dc, g.rect, g.lit, pixel);
      g.state = 4;
    }
  }
}

namespace {

// A meter state's scale on its control's place at the window's zoom; a new
// scale is drawn whole first.
void FitMeterScale(MeterState* m, const SctrlControl* c, HDC dc) {
  // Rebuilds the scale when the control has moved, changed its size or the zoom has passed full
  // size.
  if (!m || !c) return;
  const SctrlControl* w = c->window;
  // This must be the number of segments BuildMeterScale makes for the same zoom. If the two
  // differed, the scale would be rebuilt and redrawn on each pass.
  const int count = w->zoomY >= 0.99 ? 40 : 20;
  if (m->count == count && m->x == c->x && m->y == c->y && m->width == c->width && m->height == c->height) return;
  BuildMeterScale(m, c->x, c->y, c->width, c->height, 18, w->zoomY, 0);
  DrawMeterFull(w, m, dc);
}

// Each shown meter of the project with its control: visible strips, then
// the shown master.
template <typename Fn>
void ForEachShownMeter(ProjektInfo* project, Fn fn) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  // The strip number has to be counted along for skipped tracks too, as it is the key to the strip
  // and its meters.
  int n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++n) {
    SctrlControl* g = GetStripGroup(project, n);
    if (!g || !(g->state & SCT_VISIBLE)) continue;
    for (int side = 0; side < 2; ++side)
      if (SctrlControl* c = SctrlFind(g, 220, n, side)) fn(GetTrackMeter(project, t, side), c);
  }
  if (s->masterShown)
    for (int side = 0; side < 2; ++side)
      if (SctrlControl* c = SctrlFind(s->master, 221, -1, side)) fn(GetMasterMeter(project, side), c);
}

// The master's held peaks in its peak displays.
void ShowMasterPeaks(ProjektInfo* project) {
  MixerSurface* s = Surface(project);
  if (!s || !s->masterShown) return;
  char text[16];
  for (int side = 0; side < 2; ++side) {
    const MeterState* m = GetMasterMeter(project, side);
    if (SctrlControl* peak = SctrlFind(s->master, 223, -1, side)) {
      // The peak as decibels below full scale: 32767 shows 0.0, 16384 shows -6.0. Without a peak
      // the display shows -90.0.
      const double db = m->peakThreshold > 0 ? 20 * std::log10(m->peakThreshold / 32767.0) : -90.0;
      std::snprintf(text, sizeof text, "%.1f", db);
      // Repaints only when the text differs, so a held peak costs nothing while the project plays.
      if (std::strcmp(peak->text, text) != 0) {
        SctrlChangeText(peak, text, 15);
        SctrlRedraw(peak);
      }
    }
  }
}

}  // namespace

void DrawMeterRange(ProjektInfo* project, HDC dc, int first, int end, COLORREF pixel, int darken) {
  // Draws part of the scale in all shown meters at once. DrawMixerMeters calls it once per colour
  // range, so that each call works with a single point colour.
  ForEachShownMeter(project, [&](MeterState* m, SctrlControl* c) {
    if (!m || !m->count || !(c->state & SCT_VISIBLE)) return;
    FitMeterScale(m, c, dc);
    // The segments whose place on the 40-segment scale lies in the range.
    for (int i = 0; i < m->count; ++i) {
      // Ranges are given for 40 segments and also serve scales with 20: there segment 10 stands at
      // 20 and segment 19 at 38.
      const int at = i * 40 / m->count;
      if (at >= first && at < end) DrawMeterChanges(c->window, m, dc, i, i + 1, darken, pixel);
    }
  });
}

// For a control that has to be painted whole. The scale is placed anew and drawn dark apart from
// the peak; the next meter pass lights the segments up to the level.
void PaintMeterSegments(SctrlControl* c, HDC dc) {
  if (!c || !c->window || (c->id != 220 && c->id != 221)) return;
  ProjektInfo* project = c->window->project;
  MeterState* m = c->id == 220 ? GetTrackMeter(project, GetVipTrack(project, c->index), c->subindex)
                                : GetMasterMeter(project, c->subindex);
  if (!m) return;
  BuildMeterScale(m, c->x, c->y, c->width, c->height, 18, c->window->zoomY, 0);
  DrawMeterFull(c->window, m, dc);
}

// One pass over all shown meters. With `withoutDrawing` the levels just fall, so that they are
// right when drawing starts again; `withoutMaster` leaves out the master and its peak texts.
void DrawMixerMeters(ProjektInfo* project, HDC dc, int withoutMaster, int withoutDrawing) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  const DWORD now = GetTickCount();
  // The two sizes are drawn differently: the meters' pictures serve at full size, drawn segments
  // below it. Both use the same states and fall in the same way.
  if (s->window->zoomY <= 0.99) {
    // Below full size: the levels fall, then the segments are drawn in
    // passes, the ones that went out first.
    ForEachShownMeter(project, [&](MeterState* m, SctrlControl* c) {
      if (c->id == 220 || !withoutMaster) FallMeterState(m, now);
    });
    if (withoutDrawing || !dc) return;
    // The fourth value is the colour of a single point and is used by DrawMeterSegment below half
    // size. In larger views the segments have their own lit and dark colours.
    const struct {
      int first, end, darken;
      COLORREF pixel;
    } passes[] = {{0, 21, 1, RGB(64, 64, 64)},     {38, 40, 1, RGB(64, 64, 64)},   {21, 38, 1, RGB(128, 128, 128)},
                  {0, 21, 0, RGB(0, 255, 0)},      {21, 38, 0, RGB(255, 255, 0)},  {38, 39, 0, RGB(255, 128, 0)},
                  {39, 40, 0, RGB(255, 0, 0)},     {39, 40, 0, RGB(200, 0, 100)}};
    for (const auto& pass : passes) DrawMeterRange(project, dc, pass.first, pass.end, pass.pixel, pass.darken);
    if (!withoutMaster) ShowMasterPeaks(project);
    return;
  }
  int n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++n) {
    SctrlControl* g = GetStripGroup(project, n);
    if (!g || !(g->state & SCT_VISIBLE)) continue;
    for (int side = 0; side < 2; ++side) {
      MeterState* m = GetTrackMeter(project, t, side);
      if (withoutDrawing) FallMeterState(m, now);
      else StepMixerMeter(m, SctrlFind(g, 220, n, side), dc, now);
    }
  }
  if (!withoutMaster && s->masterShown) {
    for (int side = 0; side < 2; ++side) {
      MeterState* m = GetMasterMeter(project, side);
      if (withoutDrawing) {
        FallMeterState(m, now);
        continue;
      }
      StepMixerMeter(m, SctrlFind(s->master, 221, -1, side), dc, now);
    }
  }
  if (!withoutDrawing) ShowMasterPeaks(project);
}

// Sets the meters of all tracks and the master to zero, hidden ones included. With `full` the held
// peaks and overload marks go as well; otherwise they remain.
void ResetMixerMeters(ProjektInfo* project, int full) {
  MixerSurface* s = Surface(project);
  if (!s) return;
  auto reset = [&](MeterState* m, SctrlControl* c) {
    ResetMeterState(m, full);
    if (!c) return;
    c->level = 0;
    if (full) {
      c->peak = 0;
      c->meterFlags &= ~(1u << 16);
    }
    // Gives up the noted height, because the control is redrawn as a whole.
    c->drawnLevel = -1;
    SctrlRedraw(c);
  };
  int n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++n)
    for (int side = 0; side < 2; ++side)
      reset(GetTrackMeter(project, t, side), SctrlFind(GetStripGroup(project, n), 220, n, side));
  for (int side = 0; side < 2; ++side) reset(GetMasterMeter(project, side), SctrlFind(s->master, 221, -1, side));
}

// --- Tips -----------------------------------------------------------------------------

namespace {

const char* TipTrackName(ProjektInfo* p, int n) {
  SampleInfo* t = GetVipTrack(p, n);
  return t ? t->si_Name : nullptr;
}

int TipAuxSend(ProjektInfo* p, int n, int k, int* pre) { return GetAuxSend(p, GetVipTrack(p, n), k, pre); }

std::string TipPlayDevice(ProjektInfo*, int) { return "StMast"; }

// The tip asks its owner for texts by mouse position. This owner always declines, so the tip shows
// what SetTipText gives it and nothing else.
struct SilentTipOwner : ToolTipOwner {
  bool GetTipForPoint(LONG, LONG, CToolTip*) override { return false; }
  bool GetTipForTool(CToolTip*, LONG, LONG) override { return false; }
} gTipOwner;

}  // namespace

// Describes the control under the mouse in the shown project. With `tipFlag` the text goes into
// the floating tip, otherwise into the window `target`. Returns 0 when there is no mixer, no such
// control or no text.
int ShowMixerControlTip(HWND target, int tipFlag) {
  ProjektInfo* p = gMixerVip;
  MixerSurface* s = Surface(p);
  if (!s || !s->window->hover) return 0;
  MixerTipSource source;
  source.trackName = TipTrackName;
  source.auxSend = TipAuxSend;
  source.playDevice = TipPlayDevice;
  const std::string text = BuildMixerTip(s->window->hover, p, tipFlag, source);
  if (text.empty()) return 0;
  // Kept apart from the tip, so GetMixerTipText can give the last text even if no tip could be
  // made.
  gTipText = text;
  if (tipFlag) {
    if (!gTipOwnerWnd) gTipOwnerWnd = new CWnd;
    // Refreshed on each call, since the mixer window may have been closed and opened again with a
    // new handle.
    gTipOwnerWnd->m_hWnd = s->window->hwnd;
    if (!gTip) {
      gTip = new CToolTip;
      // If the tip cannot be created it is dropped and the next call tries again. The text counts
      // as found, so the result is still 1.
      if (!gTip->Create(gTipOwnerWnd, &gTipOwner)) {
        delete gTip;
        gTip = nullptr;
        return 1;
      }
    }
    gTip->SetStyleFlags(32, 32);
    gTip->SetTipText(text.c_str());
  } else if (target) {
    SetWindowText(target, text.c_str());
  }
  return 1;
}

const std::string& GetMixerTipText() { return gTipText; }

void HideMixerControlTip() {
  if (gTip) gTip->HideTip();
}

// --- Snapshots ---------------------------------------------------------------------------

int ClickMixerSnapshot(ProjektInfo* project, int slot, int shift) {
  // A click on a filled slot loads it; a click on an empty one, or any click with Shift, stores
  // the present mixer there. Returns whether that worked.
  MixerSurface* s = Surface(project);
  if (!s || slot < 0 || slot >= kMixerSetupSlots) return 0;
  ProjectFileState* state = GetProjectFileState(project);
  MixerSetupSlot& stored = state->pf_Slots[slot];
  SctrlControl* button = SctrlFind(s->window, 607, -1, slot);
  int done = 0;
  if (!shift && (stored.ms_Flags & 1)) {
    {
      // The refill reads what the restore replaces.
      CPlayLock lock;
      // Without the lock nothing is loaded and the project stays as it was.
      done = lock.IsHeld() ? LoadMixerSlot(project, slot) : 0;
    }
    if (done) {
      // The controls follow the restored project: values first, then switches, and last the link
      // groups, which replace what the steps before have left.
      UpdateMixerWindow(project);
      RefreshMixerSwitches(project);
      RestoreMixerLinks(project);
      MarkModified(project);
    }
    // The lamp stays lit even if loading failed, because the slot is still filled.
    if (button) button->buttonState = 1;
  } else {
    // The name is put aside before the slot is written and put back afterwards, so storing over a
    // named slot keeps its name. An unnamed slot gets a default name.
    char name[sizeof stored.ms_Name];
    std::snprintf(name, sizeof name, "%s", stored.ms_Name);
    done = SaveMixerSlot(project, slot);
    if (done) {
      stored.ms_Flags |= 1;
      if (!name[0]) std::snprintf(name, sizeof name, "%s", DefaultSnapshotName(slot).c_str());
      std::snprintf(stored.ms_Name, sizeof stored.ms_Name, "%s", name);
      if (SctrlControl* label = SctrlFind(s->window, 608, -1, slot)) {
        SctrlChangeText(label, name, 30);
        SctrlRedraw(label);
      }
    } else {
      ShowSkinMessage("The mixer snapshot %d could not be stored.", slot + 1);
    }
    if (button) button->buttonState = done ? 1 : 0;
  }
  if (button) SctrlRedraw(button);
  return done;
}

// Empties a slot. With `keepDisplay` the function stops after the stored contents, leaving the
// slot's name, its lamp and the shown name as they are.
void DeleteMixerSnapshot(ProjektInfo* project, int slot, int keepDisplay) {
  if (!project || slot < 0 || slot >= kMixerSetupSlots) return;
  MixerSetupSlot& stored = GetProjectFileState(project)->pf_Slots[slot];
  ClearMixerSetupSlot(&stored);
  stored.ms_Flags &= ~1u;
  if (keepDisplay) return;
  stored.ms_Name[0] = '\0';
  SctrlControl* root = GetMixerRoot(project);
  if (SctrlControl* b = SctrlFind(root, 607, -1, slot)) {
    b->buttonState = 0;
    SctrlRedraw(b);
  }
  if (SctrlControl* l = SctrlFind(root, 608, -1, slot)) {
    SctrlChangeText(l, "", 30);
    SctrlRedraw(l);
  }
}

std::string GetMixerSnapshotName(ProjektInfo* project, int slot) {
  // A slot outside the list gives an empty name, the same as a slot without one.
  if (!project || slot < 0 || slot >= kMixerSetupSlots) return "";
  return GetProjectFileState(project)->pf_Slots[slot].ms_Name;
}

// --- Start-track buttons ---------------------------------------------------------------

int ClickMixerStartTrack(ProjektInfo* project, int k, int shift) {
  MixerSurface* s = Surface(project);
  if (!s || k < 0 || k > 3) return 0;
  // Slot 0 belongs to the window, so button 0 uses slot 1.
  const MixerView& v = s->views[k + 1];
  SctrlControl* button = SctrlFind(s->window, 609, -1, k);
  if (!shift && (v.flags & 1)) {
    // The whole view is stored, but a click brings back the scroll position alone; hidden sections
    // and the window's place stay as they are.
    SetMixerScrollPos(project, v.scrollPos);
    MarkModified(project);
  } else {
    // Reached with an empty button or with Shift held, which replaces a view already stored there.
    StoreMixerView(project, k + 1);
    if (button) button->buttonState = 1;
  }
  if (button) SctrlRedraw(button);
  return 1;
}

void ClearMixerStartTrack(ProjektInfo* project, int k) {
  MixerSurface* s = Surface(project);
  if (!s || k < 0 || k > 3) return;
  // Clearing bit 0 is enough to empty the button, as the other values are not read without it. The
  // slot is written to the file state too, so the button also stays empty in the saved project.
  s->views[k + 1].flags &= ~1u;
  PutViewState(project, k + 1, s->views[k + 1]);
  if (SctrlControl* button = SctrlFind(s->window, 609, -1, k)) {
    button->buttonState = 0;
    SctrlRedraw(button);
  }
}
