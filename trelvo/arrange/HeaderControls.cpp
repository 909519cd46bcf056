/*
 * Turns mouse presses on the track headers and the header strip into changes of track flags,
 * levels, strip states and track order. TrackHeaderClick tests the controls the view has laid out
 * and calls the matching action, which changes the project, refreshes the views and in many cases
 * saves an undo snapshot. Mute and solo share one path: MixerControlPress changes the flags,
 * updates the mixer, then derives the solo mutes and strip indicators. Fader and track drags span
 * several calls and keep their state in file-level variables between press and release. For linked
 * pairs, several actions also change the partner.
 */
#include "trelvo/arrange/HeaderControls.h"

#include <algorithm>
#include <vector>

#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TrackDevices.h"
#include "trelvo/app/ViewMenus.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/arrange/ViewMemories.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/skin/ArrangementSkinDrawing.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

constexpr UINT kButtonFaderUndo = 584;   // "Button/Fader"
constexpr UINT kAddCopyTracksUndo = 503;  // "Add/Copy Tracks"
constexpr LONG kVolumeMaximum = 98303;   // the volume fader's top
constexpr UINT kTrackInfoCommand = 33352;
constexpr UINT kLeftChannelCommand = 33834;
constexpr UINT kRightChannelCommand = 33835;

// Header strip buttons in the view's order.
enum : int {
  SB_VIEW_MEMORY = 0,  // to 3
  SB_ZOOM_MEMORY = 4,  // to 7
  SB_MIXER_MODE = 8,
  SB_LOCATOR_MENU = 9,
  SB_GRID_MENU = 10,
  SB_ANY_MUTE = 11,
  SB_ANY_SOLO = 12,
  SB_HIDE = 14,
  SB_MARKER_LOCK = 15,
};
// pi_StripStates entries.
enum : int { SS_ANY_MUTE = 0, SS_ANY_SOLO = 1, SS_MARKER_LOCK = 2, SS_MIXER_MODE = 3, SS_HIDE_TRACKS = 4 };
constexpr DWORD kMarkersLockedFlag = 0x400;

bool IsVip(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }

// A copy of the list's pointers, empty for a null project. It goes stale once a track is removed,
// so fetch it anew after such a change.
std::vector<SampleInfo*> AllTracks(ProjektInfo* p) {
  std::vector<SampleInfo*> v;
  if (p)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) v.push_back(t);
  return v;
}

void ButtonChanged(ProjektInfo* p) { UpdateProjectViews(p, PV_VIEW | PV_HEADERS); }

void Snapshot(ProjektInfo* p) { SaveUndoSnapshot(p, kButtonFaderUndo, 0, 0); }

// The second track of a linked pair follows its partner's buttons.
bool FollowsPartner(const SampleInfo* t) { return (t->si_TrackFlags & HF_LINKED) && (t->si_Flags & SI_RIGHT); }

// Whether two tracks take the same input channels of one device.
bool InputsOverlap(const SampleInfo* a, const SampleInfo* b) {
  if (a->si_RecDevice != b->si_RecDevice) return false;
  // A setting that is neither left nor right counts as both channels. So a both-channel track
  // overlaps a left one, while left and right on one device do not overlap.
  const bool aLeft = a->si_RecInput != REC_INPUT_RIGHT, aRight = a->si_RecInput != REC_INPUT_LEFT;
  const bool bLeft = b->si_RecInput != REC_INPUT_RIGHT, bRight = b->si_RecInput != REC_INPUT_LEFT;
  return (aLeft && bLeft) || (aRight && bRight);
}

// The fader being dragged: a copy of the view's control (the view lays its
// controls out anew at each paint), its track and kind.
struct FaderDrag {
  HeaderButton fader{};
  ProjektInfo* project = nullptr;
  LONG track = -1;
  bool volume = true;
};
// g_SliderDrag points at the fader inside this variable during a drag, so it has to outlive the
// press that started it.
FaderDrag gFader;

POINT ScreenPoint(ProjektInfo* p, LONG x, LONG y) {
  POINT at{x, y};
  // Without a view window the point comes back unconverted.
  if (CVex4View* view = GetProjectView(p); view && view->m_hWnd) ClientToScreen(view->m_hWnd, &at);
  return at;
}

void PostToMainFrame(UINT id) {
  // Posted rather than sent, so the command runs after the click has been handled and finds the
  // track selected by then.
  if (HWND frame = GetMainFrameWindow()) PostMessage(frame, WM_COMMAND, id, 0);
}

}  // namespace

SampleInfo* TrackAt(ProjektInfo* project, LONG index) {
  if (!project || index < 0) return nullptr;
  // Walks the list from the start. An index past the end gives null, which the callers use as
  // their range check.
  SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels);
  for (LONG i = 0; t && i < index; ++i) t = NextEntry(t);
  return t;
}

SampleInfo* PairPartner(SampleInfo* t) {
  // A two-channel track has no partner. In a pair the left track stands directly before the right
  // one, so moving only one of them changes what this finds.
  if (!t || t->si_Channels == 2) return nullptr;
  if (t->si_Flags & SI_LEFT) return NextEntry(t);
  if (t->si_Flags & SI_RIGHT) return PrevEntry(t);
  return nullptr;
}

DWORD TrackButtonState(const SampleInfo* t, int slot) {
  if (!t) return 0;
  const DWORD f = t->si_TrackFlags;
  switch (slot) {
    // Bit 0 is the pressed state; a mute that also carries the second mute flag gives 3 instead of
    // 1. The second flag alone shows nothing.
    case TC_MUTE: return (f & HF_MUTED) ? ((f & HF_SECOND_MUTE) ? 0x3 : 0x1) : 0;
    case TC_SOLO: return (f & HF_SOLO) ? 0x1 : 0;
    case TC_RECORD: return (f & HF_ARMED) ? 0x1 : 0;
    case TC_LOCK: return (f & HF_LOCKED) ? 0x1 : 0;
    case TC_VOLUME_CURVE: return (f & HF_VOLUME_CURVE) ? 0x1 : 0;
    case TC_PAN_CURVE: return (f & HF_PAN_CURVE) ? 0x1 : 0;
    case TC_LINK: return (f & HF_LINKED) ? 0x1 : 0;
    default: return 0;
  }
}

DWORD StripButtonState(const ProjektInfo* p, int index) {
  if (!p) return 0;
  // Stored memories show raised in the second colour, the lit one pressed.
  auto memory = [](DWORD s) -> DWORD { return ((s & kMemoryLit) ? 0x1 : 0) | ((s & kMemoryStored) ? 0x2 : 0); };
  if (index >= SB_VIEW_MEMORY && index < SB_VIEW_MEMORY + 4) return memory(p->pi_ViewMemoryButtons[index]);
  if (index >= SB_ZOOM_MEMORY && index < SB_ZOOM_MEMORY + 4) return memory(p->pi_ZoomMemoryButtons[index - 4]);
  switch (index) {
    case SB_ANY_MUTE: return p->pi_StripStates[SS_ANY_MUTE] ? 0x1 : 0;
    case SB_ANY_SOLO: return p->pi_StripStates[SS_ANY_SOLO] ? 0x1 : 0;
    case SB_MARKER_LOCK: return p->pi_StripStates[SS_MARKER_LOCK] ? 0x1 : 0;
    case SB_MIXER_MODE: return p->pi_StripStates[SS_MIXER_MODE] ? 0x1 : 0;
    case SB_HIDE: return IsTrackHidingOn(p) ? 0x1 : 0;
    default: return 0;
  }
}

void SetHeaderVolume(ProjektInfo* project, LONG n, LONG value, bool rescale) {
  SampleInfo* t = TrackAt(project, n);
  if (!t) return;
  // Kept before the new level is stored: the envelope rescaling and the partner's ratio both need
  // it.
  const LONG old = t->si_Volume;
  t->si_Volume = value;
  // A fader step takes the track's volume envelope along.
  if (rescale && value != old) RescaleRubberBand(t, old, value, ENV_VOLUME);
  // Raised only from 0, so a count already there is left alone.
  if (value != old && project->pi_Changes == 0) project->pi_Changes = 1;
  UpdateMixerStrip(project, t);
  if (t->si_TrackFlags & HF_LINKED) {
    if (SampleInfo* partner = PairPartner(t)) {
      // The partner keeps its distance in level: scaled by the same ratio.
      const double ratio = (static_cast<double>(value) + 32768.0) / std::max(static_cast<double>(old) + 32768.0, 1.0);
      const double scaled = ratio * (static_cast<double>(partner->si_Volume) + 32768.0) - 32768.0;
      const LONG before = partner->si_Volume;
      // A partner that would pass the fader's top stops there: at 40000 a doubling would give
      // 112768 and is cut to 98303. The distance between the two is then no longer the same.
      partner->si_Volume = static_cast<LONG>(std::clamp(scaled, -32767.0, static_cast<double>(kVolumeMaximum)));
      if (rescale && partner->si_Volume != before) RescaleRubberBand(partner, before, partner->si_Volume, ENV_VOLUME);
      UpdateMixerStrip(project, partner);
    }
  }
  ButtonChanged(project);
}

// Unlike the volume, a linked partner's pan stays as it is.
void SetHeaderPan(ProjektInfo* project, LONG n, LONG value, bool rescale) {
  SampleInfo* t = TrackAt(project, n);
  if (!t) return;
  if (value != t->si_Pan && project->pi_Changes == 0) project->pi_Changes = 1;
  if (rescale && value != t->si_Pan) RescaleRubberBand(t, t->si_Pan, value, ENV_PANORAMA);
  t->si_Pan = value;
  UpdateMixerStrip(project, t);
  ButtonChanged(project);
}

void LockButtonClick(ProjektInfo* project, LONG n, bool toAll) {
  SampleInfo* t = TrackAt(project, n);
  if (!t) return;
  if (toAll) {
    // Each track inverts its own lock.
    for (SampleInfo* o : AllTracks(project)) o->si_TrackFlags ^= HF_LOCKED;
  } else {
    t->si_TrackFlags ^= HF_LOCKED;
    // The partner gets a copy of the new state rather than a toggle, so two locks that differed
    // agree afterwards.
    if (t->si_TrackFlags & HF_LINKED)
      if (SampleInfo* partner = PairPartner(t))
        partner->si_TrackFlags = (partner->si_TrackFlags & ~HF_LOCKED) | (t->si_TrackFlags & HF_LOCKED);
  }
  ButtonChanged(project);
  Snapshot(project);
}

void LinkButtonClick(ProjektInfo* project, LONG n) {
  SampleInfo* t = TrackAt(project, n);
  // PairPartner accepts null, so one test covers a bad index and a track without a partner.
  SampleInfo* partner = PairPartner(t);
  if (!partner) return;
  t->si_TrackFlags ^= HF_LINKED;
  // Copies the whole flag word, not just the link bit: on linking and on unlinking, the partner
  // also takes this track's mute, solo, arm, lock and curve flags.
  partner->si_TrackFlags = t->si_TrackFlags;
  UpdateProjectViews(project, PV_VIEW);
  Snapshot(project);
}

namespace {
// Toggles one curve flag and copies that bit alone to a linked partner, leaving the partner's
// other flags as they were.
void CurveButton(ProjektInfo* project, LONG n, DWORD flag) {
  SampleInfo* t = TrackAt(project, n);
  if (!t) return;
  t->si_TrackFlags ^= flag;
  if (t->si_TrackFlags & HF_LINKED)
    if (SampleInfo* partner = PairPartner(t))
      partner->si_TrackFlags = (partner->si_TrackFlags & ~flag) | (t->si_TrackFlags & flag);
  MarkTrackChanged(project, t);
  UpdateProjectViews(project, PV_VIEW);
  Snapshot(project);
}
}  // namespace

void VolumeCurveButtonClick(ProjektInfo* project, LONG n) { CurveButton(project, n, HF_VOLUME_CURVE); }
void PanCurveButtonClick(ProjektInfo* project, LONG n) { CurveButton(project, n, HF_PAN_CURVE); }

// Mode 1 arms, -1 toggles and any other value disarms. The result is 1 only if this call armed the
// track: one that was already armed gives 0 in mode 1, as does a refusal while recording.
int SetRecordArm(ProjektInfo* project, LONG n, int mode, bool interactive) {
  SampleInfo* t = TrackAt(project, n);
  if (!t || IsRecordFlagSet() || IsRecordingRunning()) return 0;
  int armed = 0;
  if (t->si_TrackFlags & HF_ARMED) {
    if (mode != 1) t->si_TrackFlags &= ~HF_ARMED;
  } else if (mode == 1 || mode == -1) {
    t->si_TrackFlags |= HF_ARMED;
    // Arming takes the arm off every other track that shares an input channel, so the last one
    // armed wins.
    for (SampleInfo* o : AllTracks(project))
      if (o != t && (o->si_TrackFlags & HF_ARMED) && InputsOverlap(o, t)) o->si_TrackFlags &= ~HF_ARMED;
    CheckInputChannelLimit(project, t, interactive);
    // Read back from the track, so that the result follows whatever the channel limit check left.
    armed = (t->si_TrackFlags & HF_ARMED) ? 1 : 0;
  }
  // Set on every call that gets this far, even if the arm state stayed the same; input monitoring
  // is restarted as well.
  t->si_TrackFlags |= HF_RECORD_CHANGED;
  ButtonChanged(project);
  RestartInputMonitoring(project);
  return armed;
}

void RecordButtonClick(ProjektInfo* project, LONG n, bool allTracks) {
  SampleInfo* t = TrackAt(project, n);
  if (!t) return;
  if (allTracks && !IsRecordFlagSet() && !IsRecordingRunning()) {
    // Every other track takes the clicked track's new state, from the last
    // to the first; tracks sharing an input end with one of them armed.
    const int target = (t->si_TrackFlags & HF_ARMED) ? 0 : 1;
    // Example: three unarmed tracks share an input and track 1 is clicked. Track 2 is armed, then
    // track 0 disarms it, and finally track 1 disarms track 0.
    const std::vector<SampleInfo*> tracks = AllTracks(project);
    for (LONG i = static_cast<LONG>(tracks.size()) - 1; i >= 0; --i)
      if (i != n) SetRecordArm(project, i, target, false);
  }
  // Comes last and as a toggle, so the clicked track wins a conflict over an input. The target
  // above had to be computed before this changes its state.
  SetRecordArm(project, n, -1, true);
  Snapshot(project);
}

void MixerControlPress(ProjektInfo* project, LONG n, LONG control, bool exclusive) {
  SampleInfo* t = TrackAt(project, n);
  if (!t) return;
  const DWORD bit = control == kMixerMuteControl   ? DWORD{HF_MUTED}
                    : control == kMixerSoloControl ? DWORD{HF_SOLO}
                                                   : DWORD{0};
  // Controls other than mute and solo are ignored.
  if (!bit) return;
  if (exclusive) {
    // Decided before the flags are cleared. With tracks 0 and 2 soloed, an exclusive press on 1
    // leaves only 1 soloed, while one on 2 clears both.
    const bool on = !(t->si_TrackFlags & bit);
    for (SampleInfo* o : AllTracks(project)) o->si_TrackFlags &= ~bit;
    if (on) t->si_TrackFlags |= bit;
  } else {
    t->si_TrackFlags ^= bit;
  }
  UpdateMixer(project);
  SyncHeaderFromMixer(project);
}

void MuteViaMixer(ProjektInfo* project, LONG n, bool exclusive) {
  // Tested here as well, so that a bad index adds no undo snapshot.
  if (!TrackAt(project, n)) return;
  MixerControlPress(project, n, kMixerMuteControl, exclusive);
  Snapshot(project);
}

// Goes the same way as the mute, but saves no undo snapshot.
void SoloButtonClick(ProjektInfo* project, LONG n, bool exclusive) {
  MixerControlPress(project, n, kMixerSoloControl, exclusive);
}

void SyncHeaderFromMixer(ProjektInfo* project) {
  if (!project) return;
  LONG soloed = 0;
  // Counted in a pass of its own, because a solo on a later track also mutes the earlier ones.
  for (SampleInfo* t : AllTracks(project)) soloed += (t->si_TrackFlags & HF_SOLO) ? 1 : 0;
  for (SampleInfo* t : AllTracks(project)) {
    DWORD& f = t->si_TrackFlags;
    // The second mute cannot stand without the mute itself. A soloed track loses it too, along
    // with the mute by solo, but keeps its own HF_MUTED.
    if (!(f & HF_MUTED)) f &= ~HF_SECOND_MUTE;
    if (f & HF_SOLO)
      f &= ~(HF_MUTED_BY_SOLO | HF_SECOND_MUTE);
    else if (soloed > 0)
      f |= HF_MUTED_BY_SOLO;
    else
      f &= ~HF_MUTED_BY_SOLO;
  }
  SetMuteSoloIndicators(project);
  ButtonChanged(project);
}

// Sets only the mutes that follow from solos, without touching the second mute, the indicators or
// the display. The first pass clears old marks and looks for a solo, the second marks the tracks
// without one.
void MarkSoloMutes(ProjektInfo* project) {
  if (!project) return;
  bool any = false;
  for (SampleInfo* t : AllTracks(project)) {
    t->si_TrackFlags &= ~HF_MUTED_BY_SOLO;
    any = any || (t->si_TrackFlags & HF_SOLO);
  }
  if (any)
    for (SampleInfo* t : AllTracks(project))
      if (!(t->si_TrackFlags & HF_SOLO)) t->si_TrackFlags |= HF_MUTED_BY_SOLO;
}

void SetMuteSoloIndicators(ProjektInfo* project) {
  if (!project) return;
  bool muted = false, soloed = false;
  for (SampleInfo* t : AllTracks(project)) {
    // Only a track's own mute counts; one silenced by another track's solo does not light the
    // indicator.
    muted = muted || (t->si_TrackFlags & HF_MUTED);
    soloed = soloed || (t->si_TrackFlags & HF_SOLO);
  }
  project->pi_StripStates[SS_ANY_MUTE] = muted ? 1 : 0;
  project->pi_StripStates[SS_ANY_SOLO] = soloed ? 1 : 0;
}

// A press with any mute (or solo) set stores the state and clears it; the next press, with none
// set, recalls it. Any `which` other than 0 means solo.
void ToggleMuteSoloIndicator(ProjektInfo* project, int which) {
  if (!project) return;
  const DWORD bit = which == 0 ? HF_MUTED : HF_SOLO;
  // Slots apart from 0 to 3, which the strip's memory buttons use.
  const LONG slot = which == 0 ? 4 : 5;
  bool any = false;
  for (SampleInfo* t : AllTracks(project)) any = any || (t->si_TrackFlags & bit);
  if (any) {
    // Has to come before the flags are cleared, or there would be nothing to recall.
    StoreViewMemory(project, slot);
    for (SampleInfo* t : AllTracks(project)) t->si_TrackFlags &= ~bit;
  } else {
    RecallViewMemory(project, slot, which == 0 ? kRecallMutes : kRecallSolos);
  }
  UpdateMixer(project);
  SyncHeaderFromMixer(project);
}

// Returns 1 when the press is used up; on 0 the caller goes on testing its own controls.
int HeaderStripClick(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  const CVex4View* view = project ? GetProjectView(project) : nullptr;
  if (!view || !IsVip(project)) return 0;
  const std::vector<HeaderButton>& buttons = view->ProjectButtons();
  // The size test allows for a view that has laid out fewer buttons, or none yet.
  auto hit = [&](size_t i) { return i < buttons.size() && PtInControl(buttons[i], x, y); };
  // Zoom memories first, then the view memories.
  for (LONG s = 0; s < 4; ++s)
    if (hit(SB_ZOOM_MEMORY + s)) {
      MemoryButtonClick(project, true, s, flags);
      return 1;
    }
  for (LONG s = 0; s < 4; ++s)
    if (hit(SB_VIEW_MEMORY + s)) {
      MemoryButtonClick(project, false, s, flags);
      return 1;
    }
  // Placed behind the memories, so presses of other mouse buttons still reach those with their
  // flags.
  if (!(flags & MK_LBUTTON)) return 0;
  if (hit(SB_ANY_MUTE) || hit(SB_ANY_SOLO)) {
    ToggleMuteSoloIndicator(project, hit(SB_ANY_MUTE) ? 0 : 1);
    return 1;
  }
  if (hit(SB_MIXER_MODE)) {
    // The mode does not change during playback, but the press still counts as used.
    if (!IsPlaying()) {
      project->pi_StripStates[SS_MIXER_MODE] ^= 1;
      ButtonChanged(project);
    }
    return 1;
  }
  if (hit(SB_GRID_MENU) || hit(SB_LOCATOR_MENU)) {
    const POINT at = ScreenPoint(project, x, y);
    ShowPopupAtScreenPoint(hit(SB_GRID_MENU) ? "POPUP_GRID" : "POPUP_LOCATOR", at.x, at.y,
                           view->GetParentFrame() ? view->GetParentFrame()->m_hWnd : nullptr);
    return 1;
  }
  if (hit(SB_MARKER_LOCK)) {
    // A switch that leaves the press to the view.
    project->pi_StripStates[SS_MARKER_LOCK] ^= 1;
    // The strip state drives the button's look; the project flag is brought in line with it at
    // each switch.
    if (project->pi_StripStates[SS_MARKER_LOCK])
      project->pi_Flags |= kMarkersLockedFlag;
    else
      project->pi_Flags &= ~kMarkersLockedFlag;
    ButtonChanged(project);
    return 0;
  }
  return 0;
}

int TrackHeaderClick(ProjektInfo* project, LONG x, LONG y, UINT flags) {
  const CVex4View* view = project ? GetProjectView(project) : nullptr;
  if (!view) return 0;
  // Projects of this kind have only the two channel buttons here; none of the track controls below
  // are tested.
  if (project->pi_Type == PROJECT_WAVE || (project->pi_Status & PS_STANDS_FOR_WAVE)) {
    for (int i = 0; i < 2; ++i)
      if (PtInControl(view->ChannelButton(i), x, y)) {
        PostToMainFrame(i == 0 ? kLeftChannelCommand : kRightChannelCommand);
        return 1;
      }
    return 0;
  }
  if (!IsVip(project)) return 0;
  if (HeaderStripClick(project, x, y, flags)) return 1;
  const bool shift = (flags & MK_SHIFT) != 0;
  for (const TrackHeaderControls& h : view->TrackHeaders()) {
    SampleInfo* t = TrackAt(project, h.th_Index);
    if (!t) continue;
    const LONG n = h.th_Index;
    for (bool volume : {true, false}) {
      // A copy: ClickSlider changes the value in it, and SetHeaderVolume or SetHeaderPan then
      // applies that value to the track.
      HeaderButton fader = h.th_Controls[volume ? TC_VOLUME : TC_PAN];
      const int part = ClickSlider(&fader, x, y);
      if (!part) continue;
      if (part == 3) {
        // Part 3 starts a drag. The copy must be stored first, because the slider drag gets a
        // pointer to the stored one; the local fader ends with this loop pass.
        gFader = FaderDrag{fader, project, n, volume};
        g_SliderDrag = SliderDrag{&gFader.fader, x};
      } else if (volume) {
        SetHeaderVolume(project, n, fader.hb_Value, true);
      } else {
        SetHeaderPan(project, n, fader.hb_Value, true);
      }
      return 1;
    }
    // Stands behind the faders on purpose: the second track of a linked pair still has its own
    // volume and pan, but its buttons are left to the partner.
    if (FollowsPartner(t)) continue;
    auto hit = [&](int slot) { return PtInControl(h.th_Controls[slot], x, y); };
    if (hit(TC_LOCK)) {
      LockButtonClick(project, n, shift);
    } else if (hit(TC_LINK) && PairPartner(t)) {
      LinkButtonClick(project, n);
    } else if (hit(TC_VOLUME_CURVE)) {
      VolumeCurveButtonClick(project, n);
    } else if (hit(TC_PAN_CURVE) && t->si_Channels == 2) {
      PanCurveButtonClick(project, n);
    } else if (hit(TC_PROPERTIES)) {
      if (shift) {
        // Shift on the name picks the track up to move it.
        SetTrackDragSource(project, n);
        SetCursor(LoadCursor(nullptr, IDC_SIZENS));
      } else {
        // Selected first, so that the posted command meets this track as the current one.
        SelectTrack(project, n);
        PostToMainFrame(kTrackInfoCommand);
      }
      ButtonChanged(project);
    } else if (hit(TC_MUTE)) {
      MuteViaMixer(project, n, shift);
    } else if (hit(TC_SOLO)) {
      SoloButtonClick(project, n, shift);
    } else if (hit(TC_RECORD)) {
      RecordButtonClick(project, n, shift);
    } else if (hit(TC_MENU) || hit(TC_INPUT) || hit(TC_OUTPUT)) {
      // The menus opened below refer to the current track, so the clicked one becomes current
      // first.
      SelectTrack(project, n);
      const POINT at = ScreenPoint(project, x, y);
      HWND owner = view->GetParentFrame() ? view->GetParentFrame()->m_hWnd : nullptr;
      if (hit(TC_MENU))
        ShowPopupAtScreenPoint("POPUP_TRACKTYPE", at.x, at.y, owner);
      else if (hit(TC_INPUT))
        ShowRecordInputPopup(project, at, owner);
      else
        ShowTrackRoutingPopup(project, at, owner, n);
    } else {
      // None of this header's controls took the press, including a link button without a partner
      // or a pan curve button on a track without two channels.
      continue;
    }
    return 1;
  }
  const std::vector<HeaderButton>& strip = view->ProjectButtons();
  if (SB_HIDE < static_cast<int>(strip.size()) && PtInControl(strip[SB_HIDE], x, y)) {
    SetTrackHiding(project, !IsTrackHidingOn(project));
    return 1;
  }
  return 0;
}

// Both tests are needed: the slider drag is shared with other faders, and only one that points at
// this file's copy belongs to a header.
bool IsHeaderFaderDragging() { return gFader.project && g_SliderDrag.sd_Fader == &gFader.fader; }

void HeaderFaderDrag(ProjektInfo* project, LONG x, UINT flags) {
  if (!IsHeaderFaderDragging() || project != gFader.project) return;
  // Shift selects the fine movement. The calls below pass false, so envelope points keep their
  // values during the drag, unlike with a click that steps the fader.
  MoveSliderTo(&gFader.fader, x, (flags & MK_SHIFT) ? kFineKey : 0);
  if (gFader.volume)
    SetHeaderVolume(project, gFader.track, gFader.fader.hb_Value, false);
  else
    SetHeaderPan(project, gFader.track, gFader.fader.hb_Value, false);
}

void EndHeaderFaderDrag(ProjektInfo* project) {
  if (!IsHeaderFaderDragging()) return;
  // One snapshot covers the whole drag; the single moves save none.
  if (project == gFader.project) Snapshot(project);
  // The shared drag is ended before the copy it points at is reset.
  EndSliderDrag();
  gFader = FaderDrag{};
}

// ---- Track hiding -------------------------------------------------------------------------------

namespace {
// The program-wide drag of a track by its name.
struct TrackDrag {
  ProjektInfo* project = nullptr;
  LONG track = -1;
};
TrackDrag gTrackDrag;

// Null counts as wave-like, so callers may use the project freely once this is false.
bool WaveLike(const ProjektInfo* p) {
  return !p || p->pi_Type == PROJECT_WAVE || (p->pi_Status & PS_STANDS_FOR_WAVE);
}
}  // namespace

// A track is hidden for having no objects; no mark is stored on it.
bool TrackCarriesHideMark(const SampleInfo* t) { return t && t->si_ObjectCount <= 0; }

int IsTrackHidingOn(const ProjektInfo* project) {
  if (WaveLike(project)) return 0;
  return project->pi_StripStates[SS_HIDE_TRACKS] ? 1 : 0;
}

// The index of the last track with objects. With object counts 3, 0, 2, 0, 0 this is 2: the empty
// track in between does not matter. If all are empty it is the last track, and 0 if there is none.
LONG LastShownTrack(ProjektInfo* project) {
  if (WaveLike(project)) return 0;
  LONG last = -1, index = 0, count = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index, ++count)
    if (!TrackCarriesHideMark(t)) last = index;
  if (last >= 0) return last;
  return count > 0 ? count - 1 : 0;
}

int SetTrackHiding(ProjektInfo* project, bool on) {
  if (!project || project->pi_Type == PROJECT_WAVE) return 1;
  project->pi_StripStates[SS_HIDE_TRACKS] = on ? 1 : 0;
  if (on) {
    // The visible range ends one past its last track. With end 3, a display showing tracks 4 to 6
    // is set to start 0 and end 3. Switching hiding off does not widen the ranges again.
    const LONG end = LastShownTrack(project) + 1;
    for (int d = 0; d < 3; ++d) {
      if (project->pi_VisibleEndChannels[d] > end) project->pi_VisibleEndChannels[d] = end;
      if (project->pi_VisibleStartChannels[d] >= end) project->pi_VisibleStartChannels[d] = 0;
    }
  }
  UpdateProjectViews(project, PV_VIEW | PV_HEADERS);
  return 1;
}

// ---- Track order --------------------------------------------------------------------------------

void SetTrackDragSource(ProjektInfo* project, LONG track) { gTrackDrag = TrackDrag{project, track}; }
void ClearTrackDragSource() { gTrackDrag = TrackDrag{}; }
LONG GetTrackDragSource(const ProjektInfo* project) {
  // -1 when no drag is open or when it belongs to another project.
  return project && project == gTrackDrag.project ? gTrackDrag.track : -1;
}

int MoveTrack(ProjektInfo* project, LONG from, LONG to, bool insert) {
  if (!IsVip(project) || from == to) return 0;
  // A swap is symmetric, so it is put in ascending order; the index steps below rely on from < to.
  if (!insert && from > to) std::swap(from, to);
  SampleInfo* a = TrackAt(project, from);
  SampleInfo* b = TrackAt(project, to);
  if (!a || !b) return 0;
  // Submix targets and sends name tracks by number: a move that breaks one
  // asks first.
  if (!UpdateTrackRoutingIndices(project, from, to, ROUTING_CHECK_ONLY | ROUTING_MOVED)) return 0;
  // A swap is two moves. To swap 1 and 4, track 1 moves to 4, which pushes the old 4 to 3, and
  // that one then moves from 3 to 1. Neighbours need just the first. Both checks run before
  // anything changes, so a refusal leaves the order intact.
  if (!insert && to - from > 1 &&
      !UpdateTrackRoutingIndices(project, to - 1, from, ROUTING_CHECK_ONLY | ROUTING_MOVED))
    return 0;
  // Read before the list changes, since it is an index into the old order.
  const LONG current = GetCurrentTrack(project);
  {
    CListLock lock;
    ListHeader* list = &project->pi_Channels;
    // pi_Mode is the entry counter of the track list, which the list functions keep up to date.
    LONG* count = &project->pi_Mode;
    if (insert) {
      // The track goes to the other place; those between close up.
      RemoveListEntry(a, count);
      // Evaluated after the track was taken out. In A B C D, moving 0 to 2 inserts A behind C (B C
      // A D); moving 3 to 1 inserts D behind A (A D B C). Null stands for the front.
      SampleInfo* after = to == 0 ? nullptr : (from < to ? b : TrackAt(project, to - 1));
      InsertListEntry(list, a, after, count);
    } else {
      // The two swap places.
      SampleInfo* beforeB = PrevEntry(b);
      RemoveListEntry(b, count);
      SampleInfo* beforeA = PrevEntry(a);
      RemoveListEntry(a, count);
      InsertListEntry(list, b, beforeA, count);
      // For neighbours, the entry before b was a itself, which is out of the list at this point; b
      // already stands in a's old place, so a goes behind it.
      InsertListEntry(list, a, beforeB == a ? b : beforeB, count);
    }
  }
  // The same steps as in the checks and in the same order, this time applied.
  UpdateTrackRoutingIndices(project, from, to, ROUTING_MOVED);
  if (!insert && to - from > 1) UpdateTrackRoutingIndices(project, to - 1, from, ROUTING_MOVED);
  LONG i = 0;
  // The stored indices must match the new order before the mixer is updated and a track is
  // selected.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i) t->si_TrackIndex = i;
  UpdateMixer(project);
  // The current track follows the moved track (or its swap partner).
  if (current == from)
    SelectTrack(project, to);
  else if (current == to)
    SelectTrack(project, insert ? (from < to ? to - 1 : to + 1) : from);
  else if (insert && from < current && current < to)
    SelectTrack(project, current - 1);
  else if (insert && to < current && current < from)
    SelectTrack(project, current + 1);
  SaveUndoSnapshot(project, kAddCopyTracksUndo, 0, 0);
  UpdateProjectViews(project, PV_VIEW | PV_HEADERS);
  return 1;
}

int EndTrackDrag(ProjektInfo* project, LONG x, LONG y) {
  const LONG from = GetTrackDragSource(project);
  // Cleared before any return, so a release in another project ends the drag too.
  ClearTrackDragSource();
  if (from < 0) return 0;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  const LONG to = TrackIndexAtPoint(project, x, y);
  // Released outside the tracks or on its own place: nothing moves, but the release still belonged
  // to the drag.
  if (to < 0 || to == from) return 1;
  MoveTrack(project, from, to, true);
  return 1;
}

// ---- Hit functions for tool-tips and cursors -------------------------------------------------------

namespace {
// The result points into the view's own list, which is laid out anew at each paint, so it must be
// used at once and not kept.
const TrackHeaderControls* HeaderAt(ProjektInfo* project, LONG x, LONG y, std::initializer_list<int> slots) {
  const CVex4View* view = IsVip(project) && !WaveLike(project) ? GetProjectView(project) : nullptr;
  if (!view) return nullptr;
  for (const TrackHeaderControls& h : view->TrackHeaders())
    for (int slot : slots)
      if (PtInControl(h.th_Controls[slot], x, y)) return &h;
  return nullptr;
}
}  // namespace

LONG TrackMuteSoloRoutingAtPoint(ProjektInfo* project, LONG x, LONG y) {
  const TrackHeaderControls* h = HeaderAt(project, x, y, {TC_MUTE, TC_SOLO, TC_OUTPUT});
  return h ? h->th_Index : -1;
}
LONG TrackRecordInputAtPoint(ProjektInfo* project, LONG x, LONG y) {
  const TrackHeaderControls* h = HeaderAt(project, x, y, {TC_RECORD, TC_INPUT});
  return h ? h->th_Index : -1;
}
LONG TrackTypeButtonAtPoint(ProjektInfo* project, LONG x, LONG y) {
  const TrackHeaderControls* h = HeaderAt(project, x, y, {TC_MENU});
  return h ? h->th_Index : -1;
}

// `row` and `column` may be null and are written only when a field is hit.
int TimeFieldAtPoint(ProjektInfo* project, LONG x, LONG y, LONG* row, LONG* column) {
  const CVex4View* view = project ? GetProjectView(project) : nullptr;
  if (!view) return 0;
  const LONG rows = std::clamp<LONG>(project->pi_Displays, 1, 3);
  for (LONG d = 0; d < rows; ++d) {
    // The row shown in a display may differ from the display's number: windows are looked up by
    // display, but the row is what gets reported. A negative row skips the display.
    const LONG r = GetTimeFieldRow(project, d);
    for (LONG c = 0; r >= 0 && c < std::min<LONG>(kTimeFieldsPerRow, TimeEditWindowCount(r)); ++c) {
      CSmpteEdit* e = GetTimeEditWindow(const_cast<CVex4View*>(view), d, c);
      if (!e || !e->m_hWnd || !IsWindowVisible(e->m_hWnd)) continue;
      RECT f;
      GetWindowRect(e->m_hWnd, &f);
      // A null source window means screen coordinates; they are converted to the view's, in which
      // x and y are given.
      MapWindowPoints(nullptr, view->m_hWnd, reinterpret_cast<POINT*>(&f), 2);
      if (x >= f.left && x < f.right && y >= f.top && y < f.bottom) {
        if (row) *row = r;
        if (column) *column = c;
        return 1;
      }
    }
  }
  return 0;
}
