/*
 * Turns mouse presses, moves and releases in a project window into object moves, edge, fade and
 * volume drags, lassos and envelope edits. ObjectMouseDown picks the gesture from the mouse mode
 * and a hit test and records it in gDrag, gLasso or gEnvelope; ObjectMouseDrag carries on
 * whichever one runs, and ObjectMouseUp commits it. Drag steps work from the difference to the
 * step before, so the calls have to come in the order press, moves, release. CancelObjectDrag
 * drops the shared state without committing, while FinishObjectGestures commits first and then
 * drops it.
 */
#include "trelvo/arrange/ObjectMouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/user/Input.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/ViewTips.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/DropFeedback.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/LinkedMoves.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/SnapTargets.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectHandles.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/ViewMapping.h"

// The kinds of edit that locked objects and locked tracks refuse. Clearing a bit lets that kind
// through even where the lock flag is set; holding Alt overrides the lock for the moment.
DWORD g_ObjectLockDefinition = LD_MOVE | LD_VOLUME | LD_FADES | LD_LENGTH;
// Which part of an object's body starts a move. InGrabZone knows 0, 1, 2 and 4; with another value
// no press on a body starts one.
LONG g_ObjectGrabZone = 0;

namespace {

// Undo texts and messages of the mouse edits.
enum : UINT {
  IDS_UNDO_MOVE_OBJECTS = 510,
  IDS_UNDO_FADE_OUT = 570,
  IDS_UNDO_FADE_IN = 569,
  IDS_UNDO_OBJECT_END = 567,
  IDS_UNDO_OBJECT_START = 566,
  IDS_UNDO_OBJECT_VOLUME = 568,
  IDS_OBJECTS_LOCKED = 21460,
  IDS_STEREO_IN_MONO_VIP = 21461,
  IDS_STEREO_CONFLICT = 21400,
};

constexpr LONG kMouseUniversal = 0x800;
constexpr LONG kMouseObjects = 2;
constexpr LONG kMouseLasso = 256;

// od_Origin stays the project of the press, while od_Project is the one that holds the objects
// now. The two differ once a move has gone into another project's window.
ObjectDragState gDrag{};
LassoState gLasso{};

// An envelope point dragged, or a curve drawn, between press and release.
struct EnvelopeGesture {
  bool running = false;
  bool drawing = false;  // curve drawing (draw volume and panorama modes)
  // Stays false for a pressed point until a step really moves it, which is how the release tells a
  // click from a drag. Drawing sets it at the press.
  bool changed = false;
  ProjektInfo* project = nullptr;
  SampleInfo* track = nullptr;
  LONG kind = 0;
  // Null while drawing. Otherwise it points into the track's own list, so the point has to stay
  // alive until the release.
  RubberListEntry* point = nullptr;
  // The display of the press, whose scale converts pixels for the whole gesture.
  LONG display = 0;
  UINT flags = 0;
};
EnvelopeGesture gEnvelope;

enum : UINT {
  IDS_UNDO_EDIT_RUBBERBANDS = 597,
  IDS_UNDO_DRAW_RUBBERBANDS = 598,
};
// Reach in pixels to every side, so a point at x 100 is hit from 96 to 104.
constexpr LONG kPointRadius = 4;

// What a press remembers of every object: the drag compares with it and
// scales from it.
struct PressSnapshot {
  LONG start, drawEnd, track, volume;
  float rate;
};
// Keyed by object address and therefore valid just for one gesture: it is refilled at the press
// and emptied at the release, so that an address used again later finds no old values.
std::unordered_map<const PlayListEntry*, PressSnapshot> gSnapshots;

// GetKeyState returns a negative value while the key is down.
bool AltHeld() { return GetKeyState(VK_MENU) < 0; }
bool LegacyMode() { return IsRightButtonEditing(); }
// Shift in the legacy button mode, Ctrl otherwise.
bool ToggleHeld(UINT flags) { return LegacyMode() ? (flags & MK_SHIFT) != 0 : (flags & MK_CONTROL) != 0; }
bool NoUndo(const ProjektInfo* p) { return (p->pi_Status & PS_NO_UNDO) != 0; }

// Selected, or carried along by a linked move.
bool Moving(const PlayListEntry* o) { return (o->ple_Flags & (static_cast<DWORD>(OF_SELECTED) | OF_LINKED)) != 0; }

// Counts through the list, so the cost grows with the index. A negative index or one past the last
// track gives null, which callers use to notice a target outside the project.
SampleInfo* TrackAt(ProjektInfo* p, LONG index) {
  if (index < 0) return nullptr;
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
  for (LONG i = 0; t && i < index; ++i) t = NextEntry(t);
  return t;
}

LONG TrackCount(ProjektInfo* p) {
  LONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) ++n;
  return n;
}

template <typename F>
void ForEachObject(ProjektInfo* p, F f) {
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++index)
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o;) {
      // Fetched before the call, so the callback may unlink the object it is given. An object
      // inserted directly behind it is not visited.
      PlayListEntry* next = NextEntry(o);
      f(t, index, o);
      o = next;
    }
}

void DeselectAll(ProjektInfo* p) {
  ForEachObject(p, [](SampleInfo*, LONG, PlayListEntry* o) { o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED); });
}

void SelectWithGroup(ProjektInfo* p, PlayListEntry* o) {
  o->ple_Flags |= OF_SELECTED;
  // Group 0 means that the object belongs to no group.
  if (o->ple_Group) SelectGroup(p, o->ple_Group);
}

// The display record of a track in the display of the drag.
DisplayInfo* RecordOf(ProjektInfo* p, LONG track, LONG d) {
  // A track has three display records, so the display index is held to 0..2. The result is null
  // when there is no such track.
  SampleInfo* t = TrackAt(p, track);
  return t ? &t->si_Displays[std::clamp<LONG>(d, 0, 2)] : nullptr;
}

bool InInclusive(const RECT& r, LONG x, LONG y) {
  // The right and bottom edges count as inside, unlike with PtInRect: a handle from 10 to 14 takes
  // 5 pixels.
  return IsHandlePresent(r) && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

void ShowLocked() { SetStatusPaneText(LoadResString(IDS_OBJECTS_LOCKED, nullptr), 0, 0x20001); }

// Whether a drag step repaints the changed tracks at once; otherwise only
// the outlines of the selected objects follow the mouse until the release.
bool LiveDrawing(const ProjektInfo* p) {
  constexpr DWORD kNoDrawWhileMove = 0x80000000;
  // The draw-mode bit has the last word: with it set the drag shows outlines even when nothing
  // plays.
  return (!IsPlaying() || NoUndo(p)) && !(DrawModeFlags(p) & kNoDrawWhileMove);
}

// Inverts the outlines of the selected objects (drawn twice they are gone).
void InvertSelectedOutlines(ProjektInfo* p) {
  // Erasing works only while the objects still have the positions they were drawn with. A drag
  // step therefore calls this before it moves them and again afterwards, and od_Outlined remembers
  // whether outlines are on the screen.
  ProjectWindowDC own(p);
  if (!own.dc()) return;
  ForEachObject(p, [&](SampleInfo* t, LONG, PlayListEntry* o) {
    if (!(o->ple_Flags & OF_SELECTED)) return;
    // At least one display is visited even if the count is 0, and no more than the three records a
    // track has.
    for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d)
      if (IsTrackInDisplay(p, t, d)) DrawObjectDragOutline(p, t, &t->si_Displays[d], o, own.dc(), R2_NOT);
  });
}

void RedrawNow(ProjektInfo* p) {
  // The cast picks the overload that takes just the project.
  static_cast<void (*)(ProjektInfo*)>(&DrawObjectSelection)(p);
  RedrawChangedTracks(p);
  UpdateProjectViews(p, PV_VIEW);
}

// The lasso frame: drawn twice it is gone.
void DrawLassoFrame(ProjektInfo* p) {
  ProjectWindowDC own(p);
  HDC dc = own.dc();
  if (!dc) return;
  // R2_NOT inverts the pixels, so the second pass over the same corners restores them. The old
  // mode is put back because the device context may be used further.
  const int old = SetROP2(dc, R2_NOT);
  const POINT a = gLasso.ls_Press, b = gLasso.ls_Current;
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, a.y);
  LineTo(dc, b.x, b.y);
  LineTo(dc, a.x, b.y);
  LineTo(dc, a.x, a.y);
  SetROP2(dc, old);
}

// True when the direction of the lasso decides what it selects, false when the mouse mode does.
// Mode 6 has both bit 2 and bit 4 and so counts as undecided; mode 2 alone does so just with the
// right button outside the legacy button mode.
bool IsLassoSelectMode(const ProjektInfo* p, UINT flags) {
  const LONG mode = GetMouseMode(p);
  if (mode == kMouseLasso || mode == 0) return true;
  if ((mode & 2) && (mode & 4)) return true;
  return !LegacyMode() && (flags & MK_RBUTTON);
}

void SelectEnvelopePointsInSpan(SampleInfo* t, LONG from, LONG to) {
  for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
    // Points of a switched-off envelope are passed over. The test below excludes both ends of the
    // span, so a point exactly on the lasso's edge is not selected.
    if (!IsEnvelopeEnabled(t, kind)) continue;
    for (auto* e = FirstEntry<RubberListEntry>(&t->si_Envelopes[kind].er_Points); e; e = NextEntry(e))
      if (e->rle_Position > from && e->rle_Position < to) e->rle_Flags |= RP_SELECTED;
  }
}

// Adds to the selection and removes nothing; clearing the old one was the press's task. EndLasso
// returns early for equal samples, so the direction is defined here.
void ApplyLasso(ProjektInfo* p, UINT flags) {
  const LONG from = std::min(gLasso.ls_PressSample, gLasso.ls_CurrentSample);
  const LONG to = std::max(gLasso.ls_PressSample, gLasso.ls_CurrentSample);
  const LONG t0 = std::min(gLasso.ls_PressTrack, gLasso.ls_CurrentTrack);
  const LONG t1 = std::max(gLasso.ls_PressTrack, gLasso.ls_CurrentTrack);
  // A lasso from sample 5000 back to 2000 covers 2000..5000 with this false, and in the select
  // modes it takes envelope points; drawn the other way it takes objects.
  const bool leftToRight = gLasso.ls_PressSample < gLasso.ls_CurrentSample;
  const LONG mode = GetMouseMode(p);
  bool objects, points;
  if (IsLassoSelectMode(p, flags)) {
    objects = leftToRight;
    points = !leftToRight;
  } else {
    objects = (mode & 2) != 0;
    points = (mode & 4) != 0;
  }
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++index) {
    if (index < t0 || index > t1) continue;
    MarkTrackChanged(p, t);
    // Overlapping is enough: an object from 1000 to 3000 is taken by a lasso over 2000..5000, one
    // that ends at exactly 2000 is not. The group of a hit object comes along, even from outside
    // the lasso.
    if (objects)
      for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
        if (o->ple_StartZeit < to && o->ple_DrawEnd > from) SelectWithGroup(p, o);
    if (points) SelectEnvelopePointsInSpan(t, from, to);
  }
}

void StartLasso(ProjektInfo* p, LONG x, LONG y, LONG track, const DisplayInfo* di) {
  gLasso = LassoState{};
  gLasso.ls_Running = true;
  gLasso.ls_Project = p;
  // Both corners start at the press, so a release without a move leaves a zero span, which
  // EndLasso treats as a click.
  gLasso.ls_Press = gLasso.ls_Current = POINT{x, y};
  gLasso.ls_PressSample = gLasso.ls_CurrentSample = PixelToSample(di, x);
  gLasso.ls_PressTrack = gLasso.ls_CurrentTrack = track;
  // The first frame is drawn here, so each later step can begin by erasing one.
  DrawLassoFrame(p);
}

void LassoStep(ProjektInfo* p, LONG x, LONG y) {
  const LONG track = TrackIndexAtPoint(p, x, y);
  // Outside the tracks the lasso keeps its last corner, and the frame stays as it is.
  if (track < 0) return;
  DisplayInfo* di = DisplayInfoAtPoint(p, x, y, nullptr);
  if (!di) return;
  // Erased with the old corner, before the corner changes; otherwise a trace would stay on the
  // screen.
  DrawLassoFrame(p);
  gLasso.ls_Current = POINT{x, y};
  gLasso.ls_CurrentSample = PixelToSample(di, x);
  gLasso.ls_CurrentTrack = track;
  DrawLassoFrame(p);
}

void EndLasso(ProjektInfo* p, UINT flags) {
  DrawLassoFrame(p);
  const LassoState l = gLasso;
  // Cleared before the test so that the early return leaves no running lasso. It is put back
  // afterwards because ApplyLasso reads the corners from gLasso.
  gLasso = LassoState{};
  if (l.ls_PressSample == l.ls_CurrentSample) return;
  gLasso = l;
  if ((LegacyMode() && (flags & MK_CONTROL)) || GetMouseMode(p) == kMouseLasso) {
    // Lasso mode zooms the active display to the tracks it covers.
    const LONG d = std::clamp<LONG>(l.ls_PressTrack >= 0 ? RecordOf(p, l.ls_PressTrack, 0)->di_DisplayIndex : 0, 0, 2);
    p->pi_VisibleStartChannels[d] = std::min(l.ls_PressTrack, l.ls_CurrentTrack);
    // The end is one past the last track: a lasso over tracks 2 to 4 stores 2 and 5.
    p->pi_VisibleEndChannels[d] = std::max(l.ls_PressTrack, l.ls_CurrentTrack) + 1;
    UpdateProjectViews(p, PV_VIEW);
  } else if (!NoUndo(p)) {
    ApplyLasso(p, flags);
    RedrawNow(p);
  }
  gLasso = LassoState{};
}

// Grab-zone test of a body press at y; Y is the object's volume line.
bool InGrabZone(const ProjektInfo* p, const DisplayInfo* di, const PlayListEntry* o, LONG y) {
  const LONG top = di->di_Top, bottom = di->di_Top + di->di_Height;
  // Moves the volume into the signed range of the display: 32768 becomes 0 and 65535 becomes
  // 32767. Higher volumes are drawn at the top and so are tested there too.
  const LONG Y = ValueToPixel(di, static_cast<float>(std::min<LONG>(o->ple_Volume, 65535) - 32768));
  const LONG strip = HandleMaxHeight(p);
  switch (g_ObjectGrabZone) {
    case 0:
      return true;
    case 1:
      return bottom - y <= 8;
    case 2:
      // Everything above the volume line counts as well, since the difference is negative there.
      return y - Y < strip;
    case 4: {
      // The strip starts halfway between the volume line and the bottom. With the line at 40, the
      // bottom at 100 and a strip of 10, the middle is 70 and y from 71 to 79 is accepted.
      const LONG v = y - (top + di->di_Height + Y) / 2;
      return 0 < v && v < strip;
    }
    default:
      return false;
  }
}

void SnapshotObjects(ProjektInfo* p) {
  gSnapshots.clear();
  ForEachObject(p, [](SampleInfo*, LONG index, PlayListEntry* o) {
    gSnapshots[o] = PressSnapshot{o->ple_StartZeit, o->ple_DrawEnd, index, o->ple_Volume, o->ple_RateFactor};
  });
}

// Selected objects of the tracks: the smallest and largest track index.
bool SelectionTracks(ProjektInfo* p, LONG* first, LONG* last) {
  *first = -1;
  *last = -1;
  ForEachObject(p, [&](SampleInfo*, LONG index, PlayListEntry* o) {
    if (!Moving(o)) return;
    // Tracks are visited from the top down, so the first hit is the smallest index and the last
    // hit the largest. Objects carried by a linked move count too.
    if (*first < 0) *first = index;
    *last = index;
  });
  return *first >= 0;
}

// Shift on an unselected object: everything inside the box of the selection
// and this object is selected.
void SelectBox(ProjektInfo* p, PlayListEntry* grabbed, LONG grabbedTrack) {
  LONG t0 = grabbedTrack, t1 = grabbedTrack, from = grabbed->ple_StartZeit, to = grabbed->ple_EndZeit;
  // The box is complete before anything is selected, so newly selected objects cannot widen it.
  // With 1000..2000 selected on track 1 and 4000..5000 grabbed on track 3, an object at 1500..4500
  // on track 2 joins, one at 4500..6000 does not.
  ForEachObject(p, [&](SampleInfo*, LONG index, PlayListEntry* o) {
    if (!(o->ple_Flags & OF_SELECTED)) return;
    t0 = std::min(t0, index);
    t1 = std::max(t1, index);
    from = std::min(from, o->ple_StartZeit);
    to = std::max(to, o->ple_EndZeit);
  });
  ForEachObject(p, [&](SampleInfo*, LONG index, PlayListEntry* o) {
    if (index >= t0 && index <= t1 && o->ple_StartZeit >= from && o->ple_EndZeit <= to) o->ple_Flags |= OF_SELECTED;
  });
}

ObjectDragMode ModeOfHit(LONG hit) {
  // The overlap bit only adds a detail to the hit and would keep the cases from matching. A hit on
  // the body ends in the default, a move.
  switch (hit & ~OH_OVERLAP) {
    case OH_START: return ODM_START_EDGE;
    case OH_END: return ODM_END_EDGE;
    case OH_FADE_IN: return ODM_FADE_IN;
    case OH_FADE_OUT: return ODM_FADE_OUT;
    case OH_FADE_IN_EDGE: return ODM_FADE_IN_EDGE;
    case OH_FADE_OUT_EDGE: return ODM_FADE_OUT_EDGE;
    case OH_VOLUME: return ODM_VOLUME;
    default: return ODM_MOVE;
  }
}

// Objects that go with the grabbed one in an edge, fade or volume drag.
bool Matches(const PlayListEntry* o, const PlayListEntry* g, ObjectDragMode mode) {
  // Besides being selected, an object has to share the edge position and the fade length with the
  // grabbed one, so that one offset means the same change for both. The comparison uses the
  // present values and is made again at each step. g may be null for the two edge modes but not
  // for the fades.
  if (!(o->ple_Flags & OF_SELECTED)) return false;
  switch (mode) {
    case ODM_START_EDGE:
      return LockAllows(o, LD_LENGTH) &&
             (!g || (o->ple_StartZeit == g->ple_StartZeit && o->ple_FadeInLength == g->ple_FadeInLength));
    case ODM_END_EDGE:
      return LockAllows(o, LD_LENGTH) &&
             (!g || (o->ple_EndZeit == g->ple_EndZeit && o->ple_FadeOutLength == g->ple_FadeOutLength));
    case ODM_FADE_IN:
    case ODM_FADE_IN_EDGE:
      return LockAllows(o, LD_FADES) && o->ple_StartZeit == g->ple_StartZeit &&
             o->ple_FadeInLength == g->ple_FadeInLength;
    case ODM_FADE_OUT:
    case ODM_FADE_OUT_EDGE:
      return LockAllows(o, LD_FADES) && o->ple_EndZeit == g->ple_EndZeit &&
             o->ple_FadeOutLength == g->ple_FadeOutLength;
    default:
      return true;
  }
}

bool Stretching(const ProjektInfo* p) { return (GetMouseMode(p) & MOUSE_PITCH_STRETCH) != 0; }

// The stretch of an end-edge drag now: snapped to the natural value within
// 8 pixels of the active display.
EndStretch CurrentStretch(ProjektInfo* p, const PlayListEntry* g, LONG offset) {
  EndStretch s{gDrag.od_PressRate, 1.0, -1.0};
  // Where the end would be after this step. If the object would shrink to nothing, the press
  // values go back unchanged.
  const LONG length = g->ple_EndZeit + offset - g->ple_StartZeit;
  if (length <= 0) return s;
  // Worked out from the press rather than from the last step, so rounding does not add up. Pulling
  // 48000 samples at rate 1.0 out to 96000 gives 0.5.
  double r1 = gDrag.od_PressRate * static_cast<double>(gDrag.od_PressLength) / length;
  const double natural = (g->ple_Flags2 & OF2_PLAIN_RESAMPLING) ? g->ple_SourceRateFactor : 1.0;
  if (const DisplayInfo* di = RecordOf(p, gDrag.od_PressTrack, gDrag.od_Display)) {
    const double spp = di->di_Width > 0 ? std::fabs(static_cast<double>(di->di_LastSample - di->di_FirstSample)) /
                                              di->di_Width
                                        : 0.0;
    // Eight pixels expressed as a part of the length: at 100 samples per pixel and 80000 samples
    // this is 0.01, so rates between 0.99 and 1.01 become 1.0. Without a display width it is 0 and
    // nothing snaps. Alt turns the snap off.
    const double c = 8.0 * spp / length;
    if (std::fabs(r1 - natural) < c && !AltHeld()) r1 = natural;
  }
  s.es_Stretch = r1;
  return s;
}

// G: the reference position after snapping.
LONG Snapped(ProjektInfo* p, PlayListEntry* g, const DisplayInfo* di, LONG reference, LONG underMouse) {
  const LONG kind = p->pi_SnapMode;
  // A reference that equals the object's start is returned as it is, so a move straight up or down
  // does not pull an unsnapped object sideways.
  if (kind < 1 || kind > 4 || reference == g->ple_StartZeit) return reference;
  if (kind == 1) {
    // The fade-in anchor's place when the object starts at the reference.
    const LONG anchor = reference + (g->ple_LeftBorder - g->ple_SourceStart);
    // Object edges and hotspots (of the objects not being moved), markers,
    // source markers shown through objects, the project start and, during a
    // move, the range ends.
    const bool move = gDrag.od_Mode == ODM_MOVE;
    const LONG offset = SnapDelta(p, di, anchor, OF_SELECTED, 0, move ? 1 : 0, anchor, g);
    const LONGLONG best = static_cast<LONGLONG>(anchor) + offset;
    if (!di) return reference;
    // Distances in pixels from the display's scale (positions outside the
    // section would be pinned to its edges).
    const LONGLONG span = std::max<LONGLONG>(1, std::llabs(static_cast<LONGLONG>(di->di_LastSample) - di->di_FirstSample));
    // With 480000 samples over 800 pixels, 5000 samples come to 8 pixels and snap, while 6000 come
    // to 10 and do not. The 64-bit product keeps long projects from overflowing.
    auto pixels = [&](LONGLONG samples) { return std::llabs(samples) * std::max<LONG>(1, di->di_Width) / span; };
    if (pixels(offset) < 10) return reference + offset;
    if (best > 0 && pixels(best) < 10) return 0;
    return reference;
  }
  (void)underMouse;
  // In a move the hotspot goes to the grid, not the start. With a hotspot of 300 and a reference
  // of 1000, 1300 is snapped; if the grid answers 1500, the start becomes 1200.
  const LONG h = gDrag.od_Mode == ODM_MOVE ? g->ple_Hotspot : 0;
  return SnapToGrid(p, di, reference + h) - h;
}

bool StereoConflict(ProjektInfo* source, ProjektInfo* target, LONG trackOffset) {
  bool conflict = false;
  ForEachObject(source, [&](SampleInfo*, LONG index, PlayListEntry* o) {
    // Objects without a sample cannot conflict, and a target index outside the project is ignored
    // as well. What remains is a stereo sample over a track that is not stereo.
    if (!Moving(o) || !o->ple_SI) return;
    SampleInfo* t = TrackAt(target, index + trackOffset);
    if (t && (o->ple_SI->si_Flags & SI_STEREO) && !(t->si_Flags & SI_STEREO)) conflict = true;
  });
  return conflict;
}

// The switched-on envelope point of the track within a few pixels of the
// point, or null.
RubberListEntry* EnvelopePointNear(SampleInfo* t, const DisplayInfo* di, LONG x, LONG y, LONG* kind) {
  // The first match wins, not the nearest: where points of two envelopes lie on top of each other,
  // the lower kind is taken.
  for (LONG k = 0; k < ENV_KINDS; ++k) {
    if (!IsEnvelopeEnabled(t, k)) continue;
    for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[k].er_Points); r; r = NextEntry(r)) {
      // Points outside the visible section would be pinned to its edge by the conversion and could
      // be grabbed there.
      if (r->rle_Position < std::min(di->di_FirstSample, di->di_LastSample) ||
          r->rle_Position > std::max(di->di_FirstSample, di->di_LastSample))
        continue;
      const LONG px = SampleToPixel(di, r->rle_Position);
      const LONG py = ValueToPixel(di, static_cast<float>(r->rle_Value));
      if (std::labs(px - x) <= kPointRadius && std::labs(py - y) <= kPointRadius) {
        *kind = k;
        return r;
      }
    }
  }
  return nullptr;
}

LONG EnvelopeValueAtPixel(const DisplayInfo* di, LONG y) {
  // Envelope values are kept in the signed 16-bit range, also when the mouse is above or below the
  // track.
  return std::clamp<LONG>(static_cast<LONG>(PixelToValue(di, y)), -32768, 32767);
}

void DeselectEnvelopePoints(ProjektInfo* p) {
  // Switched-off envelopes are included, so a point selected before its envelope was switched off
  // does not stay selected.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
    for (LONG k = 0; k < ENV_KINDS; ++k)
      for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[k].er_Points); r; r = NextEntry(r))
        r->rle_Flags &= ~static_cast<DWORD>(RP_SELECTED);
}

// Curve drawing: the envelope is switched on and a point set at the mouse.
void StartCurveDrawing(ProjektInfo* p, SampleInfo* t, const DisplayInfo* di, LONG x, LONG y, LONG mode) {
  LONG kind = ENV_VOLUME;
  if (mode == 64) {
    // The switched-on envelope whose curve passes nearest to the press,
    // panorama at least.
    const LONG value = EnvelopeValueAtPixel(di, y), at = PixelToSample(di, x);
    // -1 means that no envelope has been compared yet. If none is switched on, the kind stays
    // panorama and that envelope is switched on below; on a tie the lower kind stays.
    LONG best = -1;
    kind = ENV_PANORAMA;
    for (LONG k = ENV_PANORAMA; k < ENV_KINDS; ++k) {
      if (!IsEnvelopeEnabled(t, k)) continue;
      const LONG d = std::labs(EnvelopeValueAt(p, t, at, k) - value);
      if (best < 0 || d < best) best = d, kind = k;
    }
  }
  if (kind == ENV_VOLUME) t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  if (kind == ENV_PANORAMA) t->si_TrackFlags |= TF_PAN_ENVELOPE;
  gEnvelope = EnvelopeGesture{};
  gEnvelope.running = gEnvelope.drawing = true;
  gEnvelope.project = p;
  gEnvelope.track = t;
  gEnvelope.kind = kind;
  gEnvelope.display = di->di_DisplayIndex;
  // The point is set at the press, so a click without a move already changes the curve, and the
  // release saves an undo step for it.
  InsertRubberPoint(t, PixelToSample(di, x), EnvelopeValueAtPixel(di, y), 0, kind, 1);
  gEnvelope.changed = true;
  MarkTrackChanged(p, t);
  RedrawNow(p);
}

void EnvelopeStep(ProjektInfo* p, LONG x, LONG y, bool pastThreshold) {
  SampleInfo* t = gEnvelope.track;
  // Track and display are those of the press, so the gesture stays with its track even when the
  // mouse is over another one.
  const DisplayInfo* di = &t->si_Displays[std::clamp<LONG>(gEnvelope.display, 0, 2)];
  const LONG at = PixelToSample(di, x), value = EnvelopeValueAtPixel(di, y);
  if (gEnvelope.drawing) {
    InsertRubberPoint(t, at, value, 0, gEnvelope.kind, 1);
  } else {
    // Small movements of the hand leave the point alone until the threshold is passed, and the
    // release still counts as a click. Alt skips the wait.
    if (!pastThreshold && !AltHeld()) return;
    RubberListEntry* r = gEnvelope.point;
    if (r->rle_Position == at && r->rle_Value == value) return;
    // The point stays between its neighbours.
    const RubberListEntry* prev = PrevEntry(r);
    const RubberListEntry* next = NextEntry(r);
    // Keeps the point list in order of position. Between neighbours at 1000 and 3000, a mouse at
    // 3500 leaves the point at 3000; equal positions are allowed.
    LONG position = at;
    if (prev) position = std::max(position, prev->rle_Position);
    if (next) position = std::min(position, next->rle_Position);
    r->rle_Position = position;
    r->rle_Value = value;
  }
  gEnvelope.changed = true;
  MarkTrackChanged(p, t);
  RedrawNow(p);
}

void EndEnvelopeGesture(ProjektInfo* p, UINT flags) {
  const EnvelopeGesture e = gEnvelope;
  // Reset before the snapshot and the repaint, so the gesture no longer counts as running during
  // them. The copy supplies the values from here on.
  gEnvelope = EnvelopeGesture{};
  if (e.drawing) {
    MarkVipModified(p);
    SaveUndoSnapshot(p, IDS_UNDO_DRAW_RUBBERBANDS, 0, 0);
  } else if (e.changed) {
    MarkVipModified(p);
    SaveUndoSnapshot(p, IDS_UNDO_EDIT_RUBBERBANDS, 0, 0);
  } else {
    // A click: the point alone is selected (the modifiers add it).
    if (!ToggleHeld(flags) && !(flags & MK_SHIFT)) DeselectEnvelopePoints(p);
    e.point->rle_Flags |= RP_SELECTED;
  }
  RedrawNow(p);
}

UINT UndoTextOf(ObjectDragMode mode) {
  switch (mode) {
    case ODM_FADE_OUT:
    case ODM_FADE_OUT_EDGE: return IDS_UNDO_FADE_OUT;
    case ODM_FADE_IN:
    case ODM_FADE_IN_EDGE: return IDS_UNDO_FADE_IN;
    case ODM_END_EDGE: return IDS_UNDO_OBJECT_END;
    case ODM_START_EDGE: return IDS_UNDO_OBJECT_START;
    case ODM_VOLUME: return IDS_UNDO_OBJECT_VOLUME;
    default: return IDS_UNDO_MOVE_OBJECTS;
  }
}

// The copies of a Ctrl drag: each selected object gets its copy behind it,
// which takes the selection.
void DuplicateForDrag(ProjektInfo* p) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o;) {
      // Taken before the copy is inserted behind o; otherwise the loop would reach the copy and
      // duplicate it again.
      PlayListEntry* next = NextEntry(o);
      if (o->ple_Flags & OF_SELECTED) {
        if (DuplicateObjectInPlace(p, t, o)) {
          PlayListEntry* copy = NextEntry(o);
          copy->ple_Flags |= OF_SELECTED;
          GetObjectExtraData(copy);
          // The copy did not exist at the press, so it inherits the original's press values.
          // Without them a volume drag would leave it out.
          gSnapshots[copy] = gSnapshots[o];
          // The mouse goes on with the copy, and the original stays where it was. If duplicating
          // fails, the original remains the grabbed object.
          if (o == gDrag.od_Grabbed) gDrag.od_Grabbed = copy;
        }
      }
      o = next;
    }
  RenumberNewGroups(p);
}

}  // namespace

// Shows the part of the wave project that the object plays as that project's range. A null source
// means the object's own project; projects that are not wave projects are left alone.
void SelectObjectSource(ProjektInfo* source, PlayListEntry* o) {
  if (!o) return;
  if (!source) source = o->ple_PI;
  if (!source || source->pi_Type != PROJECT_WAVE) return;
  // The object's source span, wrapped into the loop for a looped object.
  LONGLONG a = o->ple_SourceStart, b = o->ple_SourceEnd;
  if ((o->ple_Flags & OF_LOOP) && o->ple_LoopEnd > o->ple_LoopStart) {
    const LONGLONG start = o->ple_LoopStart, length = static_cast<LONGLONG>(o->ple_LoopEnd) - o->ple_LoopStart;
    // With a loop from 1000 to 3000, position 5500 becomes 1000 + 4500 % 2000 = 1500. Positions
    // before the loop start are kept.
    auto wrap = [&](LONGLONG x) { return x < start ? x : start + (x - start) % length; };
    a = wrap(a);
    b = wrap(b);
  }
  // Wrapping can put the end before the start: 2500 to 5500 in that loop becomes 2500 and 1500,
  // shown as 1500..2500.
  if (b < a) std::swap(a, b);
  // A wave project shown through a VIP of its own (one object over all of
  // it, from 0) shows the region in that VIP; it stays the current wave
  // project.
  ProjektInfo* const wave = source;
  if (ProjektInfo* shown = FindVipOfWaveProject(wave); shown && (shown->pi_Status & PS_STANDS_FOR_WAVE)) source = shown;
  // In source samples.
  const double f = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
  const LONGLONG limit = std::max<LONG>(source->pi_Length, 0);
  RangeInfo r = source->pi_RangeInfo;
  // Positions are multiplied by the rate factor, so 48000 at 0.5 is 24000, and are narrowed to
  // LONG only after the clamp. A factor of zero or less counts as 1.
  r.ri_Left = static_cast<LONG>(std::clamp<LONGLONG>(std::llround(a * f), 0, limit));
  r.ri_Right = static_cast<LONG>(std::clamp<LONGLONG>(std::llround(b * f), 0, limit));
  r.ri_StartChannel = r.ri_EndChannel = -1;
  if (SampleInfo* first = FirstEntry<SampleInfo>(&source->pi_Channels)) {
    // The range's height is the value range that the current display of the first track shows.
    const DisplayInfo& di = first->si_Displays[std::clamp<LONG>(source->pi_CurrentDisplay, 0, 2)];
    r.ri_Top = di.di_TopValue;
    r.ri_Bottom = di.di_BottomValue;
  }
  SetRange(source, &source->pi_RangeInfo, r, 1);
  RestartPlayback(source, 1);
  if (g_GlobalInfo) g_GlobalInfo->gi_CurrentWaveProject = wave;
}

const ObjectDragState& GetObjectDragState() { return gDrag; }

bool ObjectDragLeftWindow() { return gDrag.od_Armed && gDrag.od_Mode == ODM_MOVE && IsCrossWindowDrag(); }

void ObjectDragOverNothing() {
  // Passes a null target, since the mouse is over no project window while the drag is still
  // pending.
  if (ObjectDragLeftWindow() && (g_RunTimeState & RTS_DRAG_PENDING)) UpdateDropFeedback(gDrag.od_Origin, nullptr, 0, 0);
}
const LassoState& GetLassoState() { return gLasso; }

bool LockAllows(const PlayListEntry* o, DWORD kind) {
  // Three ways past the lock: the object is not locked, the definition leaves this kind free, or
  // Alt is held.
  return !(o->ple_Flags & OF_LOCKED) || !(g_ObjectLockDefinition & kind) || AltHeld();
}

bool IsObjectMoveLocked(const PlayListEntry* o) {
  // Ignores Alt, so callers that honour it, such as MoveSelectedObjects, have to test it
  // themselves.
  return o && (o->ple_Flags & OF_LOCKED) && (g_ObjectLockDefinition & LD_MOVE);
}

LONG TrackIndexOfObject(ProjektInfo* p, const PlayListEntry* object) {
  // Stays -1 when the object is not in this project. Objects are compared by address, not by
  // content.
  LONG found = -1;
  ForEachObject(p, [&](SampleInfo*, LONG index, PlayListEntry* o) {
    if (o == object) found = index;
  });
  return found;
}

LONG HitTestObjectHandle(ProjektInfo* p, SampleInfo*, DisplayInfo* di, LONG d, PlayListEntry* o, LONG x, LONG y,
                         LONG sample) {
  // Objects without their extra data are never hit, so GetObjectExtraData has to run first, as the
  // press does.
  if (!p || !di || !o || !o->ple_Extra) return OH_NONE;
  const LONG next = PixelToSample(di, x + 1);
  // One pixel of tolerance on both sides: 2 * sample - next is the sample one pixel to the left.
  // At 100 samples per pixel an object at 1000..5000 is still hit at sample 900 and at 5050, but
  // not at 5100.
  if (next < o->ple_StartZeit || 2LL * sample - next >= o->ple_EndZeit) return OH_NONE;
  if (y < di->di_Top || y > di->di_Top + di->di_Height) return OH_NONE;
  // Set where the previous object is still drawn under a crossfade. It is added to hits on the
  // start edge and the body, so callers mask it off before they compare.
  LONG overlap = 0;
  const PlayListEntry* previous = PrevEntry(o);
  if ((o->ple_Flags & OF_CROSSFADE) && previous && previous->ple_DrawEnd > o->ple_StartZeit &&
      sample < previous->ple_DrawEnd)
    overlap = OH_OVERLAP;
  // The order is the priority where handles lie on each other: fade handles come before the volume
  // handle, and that before the object's edges.
  const struct {
    int kind;
    LONG hit;
  } order[] = {{HK_FADE_IN_EDGE, OH_FADE_IN_EDGE}, {HK_FADE_IN, OH_FADE_IN}, {HK_FADE_OUT_EDGE, OH_FADE_OUT_EDGE},
               {HK_FADE_OUT, OH_FADE_OUT},         {HK_VOLUME, OH_VOLUME},   {HK_START, OH_START},
               {HK_END, OH_END},                   {HK_LOCK, OH_LOCK}};
  for (const auto& e : order) {
    // The volume handle reacts on selected objects only; on others the press falls through to what
    // lies below it.
    if (e.hit == OH_VOLUME && !(o->ple_Flags & OF_SELECTED)) continue;
    if (e.hit == OH_LOCK && (!(DrawModeFlags(p) & 0x20000) || (GetMouseMode(p) & MOUSE_SCRUB_BIT))) continue;
    if (InInclusive(GetObjectHandle(o, d, e.kind), x, y)) return e.hit == OH_START ? e.hit | overlap : e.hit;
  }
  return OH_BODY | overlap;
}

// Returns OMD_RANGE when the press belongs to the range selection, otherwise OMD_DONE. od_Armed is
// set at the very end, so after each earlier return no object drag follows the mouse.
int ObjectMouseDown(ProjektInfo* p, LONG x, LONG y, UINT flags) {
  if (!p) return OMD_DONE;
  ClearTrackChangedMarks(p);
  gDrag = ObjectDragState{};
  gDrag.od_Project = gDrag.od_Origin = p;
  gDrag.od_Press = gDrag.od_Last = POINT{x, y};
  const bool toggle = ToggleHeld(flags);
  gDrag.od_Toggle = toggle;
  const LONG trackIndex = TrackIndexAtPoint(p, x, y);
  SampleInfo* track = nullptr;
  DisplayInfo* di = trackIndex >= 0 ? DisplayInfoAtPoint(p, x, y, &track) : nullptr;
  if (trackIndex >= 0) SelectTrack(p, trackIndex);
  // Taken before the selection or an object changes, so that later steps can compare with the
  // state of the press.
  SnapshotObjects(p);
  if (!di || !track) {
    // A click beside the tracks clears the selection, unless the toggle key is held.
    if (!toggle && !NoUndo(p)) DeselectAll(p);
    RedrawNow(p);
    return OMD_DONE;
  }
  const LONG d = std::clamp<LONG>(di->di_DisplayIndex, 0, 2);
  const LONG mode = GetMouseMode(p);
  const bool universal = (mode & kMouseUniversal) != 0;
  const bool upperHalf = y < di->di_Top + di->di_Height / 2;
  const LONG sample = PixelToSample(di, x);

  if (mode == MOUSE_DRAW_VOLUME || mode == MOUSE_DRAW_PANORAMA) {
    StartCurveDrawing(p, track, di, x, y, mode);
    return OMD_DONE;
  }
  if (mode == 0 || (mode & MOUSE_VOLUME) || (mode & MOUSE_SCRUB_BIT)) {
    LONG kind = 0;
    // An envelope point close to the press wins over the object beneath it. Without one the press
    // goes on to the objects.
    if (RubberListEntry* point = EnvelopePointNear(track, di, x, y, &kind)) {
      gEnvelope = EnvelopeGesture{};
      gEnvelope.running = true;
      gEnvelope.project = p;
      gEnvelope.track = track;
      gEnvelope.kind = kind;
      gEnvelope.point = point;
      gEnvelope.display = d;
      return OMD_DONE;
    }
  }
  PlayListEntry* hitObject = nullptr;
  LONG hit = OH_NONE;
  // Whether objects react to this press at all: in the legacy button mode that needs mode 0,
  // otherwise the right button, while the object and scrub modes allow it in both. A running lasso
  // rules it out.
  const bool editing = ((LegacyMode() ? mode == 0 : (flags & MK_RBUTTON) != 0) || (mode & kMouseObjects) ||
                        (mode & MOUSE_SCRUB_BIT)) &&
                       !gLasso.ls_Running;
  if (editing) {
    ComputeAllObjectHandles(p);
    // Handles first over all objects, then bodies: a handle beats the body
    // of an overlapping object.
    for (int pass = 0; pass < 2 && !hitObject; ++pass)
      for (PlayListEntry* o = static_cast<PlayListEntry*>(ListLast(&track->si_Objects)); o; o = PrevEntry(o)) {
        // Needed before the hit test, which refuses objects without extra data. The walk goes from
        // the end of the list, so of two overlapping objects the later one is hit.
        GetObjectExtraData(o);
        const LONG h = HitTestObjectHandle(p, track, di, d, o, x, y, sample);
        if (h == OH_NONE || (pass == 0 && (h & ~OH_OVERLAP) == OH_BODY)) continue;
        hitObject = o;
        hit = h;
        break;
      }
  }
  if (!hitObject) {
    if (mode & MOUSE_SCRUB_BIT) return OMD_DONE;
    // The upper half of a track belongs to the range in universal mode, so the selection is kept
    // for it. The right button starts a lasso there as well.
    const bool toRange = universal && upperHalf && !(flags & MK_RBUTTON);
    if (!toggle && !NoUndo(p) && !toRange) {
      DeselectAll(p);
      RedrawNow(p);
    }
    if (toRange) return OMD_RANGE;
    StartLasso(p, x, y, trackIndex, di);
    return OMD_DONE;
  }

  const LONG kind = hit & ~OH_OVERLAP;
  if (kind == OH_LOCK) {
    // The lock button toggles the lock of the object and its group.
    DeselectAll(p);
    hitObject->ple_Flags ^= OF_LOCKED;
    // The pressed object decides for its group: if it was unlocked and another member locked, both
    // are locked afterwards.
    const DWORD lock = hitObject->ple_Flags & OF_LOCKED;
    if (hitObject->ple_Group)
      ForEachObject(p, [&](SampleInfo*, LONG, PlayListEntry* o) {
        if (o->ple_Group == hitObject->ple_Group) o->ple_Flags = (o->ple_Flags & ~static_cast<DWORD>(OF_LOCKED)) | lock;
      });
    MarkVipModified(p);
    RedrawNow(p);
    return OMD_DONE;
  }
  ObjectDragMode dragMode = ModeOfHit(hit);
  if (dragMode == ODM_MOVE) {
    if (universal && upperHalf && !(flags & MK_RBUTTON)) return OMD_RANGE;
    if (!InGrabZone(p, di, hitObject, y)) {
      // Outside the grab zone nothing is dragged. In universal mode the release then reports
      // OMD_RANGE.
      gDrag.od_RangeClick = universal;
      return OMD_DONE;
    }
  }
  // Selection.
  const bool selected = (hitObject->ple_Flags & OF_SELECTED) != 0;
  if (!toggle) {
    // Pressing an object that is already selected keeps the whole selection, so that it can be
    // dragged together. An unselected one replaces it, or with Shift, outside the legacy mode,
    // extends it to a box.
    if (LegacyMode()) {
      if (!selected) DeselectAll(p);
    } else if (!selected && (flags & MK_SHIFT)) {
      SelectBox(p, hitObject, trackIndex);
    } else if (!selected) {
      DeselectAll(p);
    }
  }
  if (g_Settings.ObjectMode & OM_LINKING) DeselectAll(p);
  // The source wave project shows the object's region.
  if (p->pi_Type == PROJECT_VIP) SelectObjectSource(hitObject->ple_PI, hitObject);
  // Outside the legacy mode a toggle press leaves the selection alone for now, because the same
  // key may begin a copy. ObjectMouseUp toggles if there was no drag.
  if (!toggle || LegacyMode()) {
    SelectWithGroup(p, hitObject);
    SetEditedObject(p, hitObject, 0);
  }
  // Set before DuplicateForDrag, which may replace it with the copy; g is read from it again
  // below.
  gDrag.od_Grabbed = hitObject;
  if (LegacyMode() && (flags & MK_CONTROL)) {
    DuplicateForDrag(p);
    gDrag.od_Copied = true;
  } else if (dragMode == ODM_MOVE) {
    gDrag.od_Linked = PrepareLinkedMove(p, hitObject, 0) >= 0 && LinkingActive();
  }
  PlayListEntry* g = gDrag.od_Grabbed;
  gDrag.od_PressLength = g->ple_EndZeit - g->ple_StartZeit;
  gDrag.od_PressRate = g->ple_RateFactor;
  gDrag.od_Pitch = g->ple_Pitch;
  gDrag.od_Display = d;
  gDrag.od_PressTrack = trackIndex;
  // At least 1 because volume and pitch steps are divided by it.
  gDrag.od_DisplayHeight = std::max<LONG>(1, di->di_Height);
  switch (dragMode) {
    case ODM_FADE_IN:
      // Later steps add the mouse travel to this value, and ObjectMouseDrag gets the offset back
      // from it. The sign is chosen so that the offset is 0 before the mouse has moved, in either
      // form.
      gDrag.od_Reference = g->ple_FadeInShare > 0.5 ? -g->ple_StartZeit : g->ple_StartZeit + g->ple_FadeInLength;
      break;
    case ODM_FADE_OUT:
      gDrag.od_Reference = g->ple_FadeOutShare > 0.5 ? -g->ple_EndZeit : g->ple_EndZeit - g->ple_FadeOutLength;
      break;
    case ODM_FADE_OUT_EDGE:
    case ODM_END_EDGE:
      gDrag.od_Reference = g->ple_EndZeit;
      break;
    default:
      gDrag.od_Reference = g->ple_StartZeit;
      break;
  }
  gDrag.od_Mode = dragMode;
  // In scrub mode a press on the body selects the object but does not arm a move.
  if (dragMode == ODM_MOVE && (mode & MOUSE_SCRUB_BIT)) {
    RedrawNow(p);
    return OMD_DONE;
  }
  gDrag.od_LastSample = sample;
  gDrag.od_Armed = true;
  ForEachObject(p, [&](SampleInfo* t, LONG, PlayListEntry* o) {
    if (o->ple_Flags & OF_SELECTED) MarkTrackChanged(p, t);
  });
  RedrawNow(p);
  return OMD_DONE;
}

// Moves selected and linked objects by one shared offset and returns the time offset applied. A
// pure change of track returns 0 as well, so the caller has to look at the track offset too.
LONG MoveSelectedObjects(ProjektInfo* source, ProjektInfo* target, LONG offset, LONG trackOffset) {
  if (!source || !target) return 0;
  const bool alt = AltHeld();
  ForEachObject(source, [&](SampleInfo* t, LONG, PlayListEntry* o) {
    if (!Moving(o)) return;
    // Each object is asked with what the ones before it left over, so the tightest limit holds for
    // all and their distances stay the same.
    offset = ClampObjectMove(o, offset, 0);
    // One locked object, or a locked track, stops the whole selection, in time as well as across
    // tracks, unless Alt is held.
    if ((IsObjectMoveLocked(o) || ((t->si_TrackFlags & TF_TRACK_LOCKED) && (g_ObjectLockDefinition & LD_MOVE))) &&
        !alt) {
      if (offset != 0 || trackOffset != 0) gDrag.od_LockedHit = true;
      offset = 0;
      trackOffset = 0;
    }
  });
  if (offset == 0 && trackOffset == 0) return 0;
  // Out of every track into its scratch list, moved, then into the target.
  std::vector<std::pair<LONG, std::vector<PlayListEntry*>>> scratch;
  // All objects are taken out before the first is put back. Otherwise one moved down a track would
  // be met again on its new track and moved twice.
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&source->pi_Channels); t; t = NextEntry(t), ++index) {
    std::vector<PlayListEntry*> taken;
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o;) {
      PlayListEntry* next = NextEntry(o);
      if (Moving(o)) {
        // Unlinked before its start changes, since the lists are kept in order of start and
        // InsertObjectSorted finds the new place.
        RemoveListEntry(o, &t->si_ObjectCount);
        MoveObjectOnTrack(o, offset);
        taken.push_back(o);
      }
      o = next;
    }
    if (!taken.empty()) {
      MarkTrackChanged(source, t);
      UpdateTrackOverlaps(source, t);
      scratch.emplace_back(index, std::move(taken));
    }
  }
  for (auto& [from, objects] : scratch) {
    SampleInfo* to = TrackAt(target, from + trackOffset);
    for (PlayListEntry* o : objects) {
      if (to) {
        InsertObjectSorted(o, to);
      } else {
        // There is no track at the target index, so the object is given up. The edited-object
        // reference goes first and the entry itself last, because the steps between still read it.
        if (IsEditedObject(o)) SetEditedObject(nullptr, nullptr, 0);
        if (o->ple_SI && IsValidSampleInfo(o->ple_SI)) UnLockSample(o->ple_SI);
        FreeObjectExtraData(o);
        FreePlayListEntry(o);
      }
    }
    if (to) {
      UpdateTrackOverlaps(target, to);
      MarkTrackChanged(target, to);
    }
  }
  return offset;
}

LONG ApplyEdgeDragToSelection(ProjektInfo* p, LONG offset, PlayListEntry* grabbed) {
  if (!p || !grabbed) return 0;
  const ObjectDragMode mode = gDrag.od_Mode;
  const bool stretch = mode == ODM_END_EDGE && Stretching(p);
  EndStretch es{};
  if (stretch) es = CurrentStretch(p, grabbed, offset);
  // Collected before anything changes: the loop below relinks objects and changes the grabbed one,
  // with which Matches compares.
  std::vector<std::pair<SampleInfo*, PlayListEntry*>> matching;
  ForEachObject(p, [&](SampleInfo* t, LONG, PlayListEntry* o) {
    if (Matches(o, grabbed, mode)) matching.emplace_back(t, o);
  });
  // The track's lock for this kind of edit. Unlike in a move it holds back just the objects on
  // that track, which get offset 0 while the rest goes on.
  auto trackRefuses = [&](SampleInfo* t) {
    if (!(t->si_TrackFlags & TF_TRACK_LOCKED) || AltHeld()) return false;
    const DWORD kind = mode == ODM_VOLUME ? LD_VOLUME
                       : (mode == ODM_START_EDGE || mode == ODM_END_EDGE) ? LD_LENGTH
                                                                          : LD_FADES;
    return (g_ObjectLockDefinition & kind) != 0;
  };
  // First every matching object may reduce the offset, then the loop below applies the result, so
  // objects dragged together end up with the same change.
  for (auto& [t, o] : matching) {
    switch (mode) {
      case ODM_START_EDGE: offset = ClampObjectStartTrim(o, offset, 0); break;
      case ODM_END_EDGE: offset = ClampObjectEndTrim(o, offset, stretch ? 1 : 0); break;
      case ODM_FADE_OUT: offset = ClampFadeOutChange(o, offset, 0, 0); break;
      case ODM_FADE_IN: offset = ClampFadeInChange(o, offset, 0, 0); break;
      case ODM_FADE_IN_EDGE: offset = ClampFadeInEdgeMove(o, offset, 0); break;
      case ODM_FADE_OUT_EDGE: offset = ClampFadeOutEdgeMove(o, offset); break;
      default: break;
    }
  }
  const auto gs = gSnapshots.find(grabbed);
  for (auto& [t, o] : matching) {
    const LONG off = trackRefuses(t) ? 0 : offset;
    if (trackRefuses(t)) gDrag.od_LockedHit = true;
    switch (mode) {
      case ODM_START_EDGE:
        ShiftObjectPosition(o, off);
        if (o == grabbed) SelectObjectSource(o->ple_PI, o);
        break;
      case ODM_END_EDGE:
        ExtendObjectEnd(o, off, stretch ? &es : nullptr);
        if (o == grabbed) SelectObjectSource(o->ple_PI, o);
        break;
      case ODM_FADE_OUT: ChangeFadeOut(o, off, 0, 1); break;
      case ODM_FADE_IN: ChangeFadeIn(o, off, 0, 1); break;
      case ODM_FADE_IN_EDGE: MoveStartKeepingFadeInAnchor(o, off, o->ple_FadeInShare); break;
      case ODM_FADE_OUT_EDGE: MoveEndKeepingFadeOutAnchor(o, off, o->ple_FadeOutShare); break;
      case ODM_VOLUME: {
        // The grabbed object already has its new volume or pitch from ObjectMouseDrag; here the
        // others follow.
        if (o == grabbed || trackRefuses(t)) break;
        const auto os = gSnapshots.find(o);
        if (gs == gSnapshots.end() || os == gSnapshots.end()) break;
        if (Stretching(p)) {
          CEffectLock lock;
          // With stretching on, the vertical drag sets pitch, and the others take over the grabbed
          // value itself instead of a ratio.
          o->ple_Pitch = grabbed->ple_Pitch;
          UpdateObjectResampleMode(o);
        } else if (gs->second.volume > 0) {
          // Scales from the press volumes: with 20000 for the grabbed object and 10000 here, a
          // grabbed volume of 30000 gives 15000. The ratio survives a drag down to 0 and back. A
          // grabbed object that began at 0 has no ratio, so the others stay.
          o->ple_Volume = static_cast<LONG>(static_cast<LONGLONG>(os->second.volume) * grabbed->ple_Volume /
                                            gs->second.volume);
        }
        break;
      }
      default: break;
    }
    // Re-linked in start order.
    RemoveListEntry(o, &t->si_ObjectCount);
    InsertObjectSorted(o, t);
    UpdateTrackOverlaps(p, t);
    MarkTrackChanged(p, t);
  }
  return offset;
}

namespace {

constexpr LONG kNoEditTip = 8;

// The edit tip of a drag mode (a pitch drag has none of its own here).
LONG EditTipKind(ObjectDragMode mode, bool stretching) {
  switch (mode) {
    case ODM_MOVE: return OTK_MOVE;
    case ODM_START_EDGE: return OTK_START;
    case ODM_END_EDGE: return OTK_END;
    case ODM_FADE_IN: return OTK_FADE_IN;
    case ODM_FADE_OUT: return OTK_FADE_OUT;
    case ODM_VOLUME: return stretching ? kNoEditTip : OTK_VOLUME;
    default: return kNoEditTip;
  }
}

}  // namespace

// One step of the running gesture. p is the project under the mouse and can differ from the one
// pressed. A step that returns early leaves od_LastSample alone, so the next one makes up the
// distance.
void ObjectMouseDrag(ProjektInfo* p, LONG x, LONG y, UINT flags, bool delayElapsed, bool pastThreshold) {
  if (!p) return;
  const bool alt = AltHeld();
  if (gLasso.ls_Running && gLasso.ls_Project == p) {
    LassoStep(p, x, y);
    return;
  }
  if (gEnvelope.running && gEnvelope.project == p) {
    EnvelopeStep(p, x, y, pastThreshold);
    return;
  }
  if (!gDrag.od_Armed) return;
  if (gDrag.od_Mode == ODM_MOVE) {
    if (!IsCrossWindowDrag()) {
      // Leaving the window: the drag goes on in the project window under the mouse.
      RECT client{};
      const CVex4View* view = GetProjectView(p);
      HWND window = view && view->m_hWnd ? view->m_hWnd : p->pi_Window;
      // The right and bottom client coordinates already lie outside. The step that notices the
      // exit just switches to the drag between windows and moves nothing.
      if (p == gDrag.od_Project && window && GetClientRect(window, &client) &&
          (x < client.left || y < client.top || x >= client.right || y >= client.bottom)) {
        SetCrossWindowDrag(true);
        g_RunTimeState |= RTS_DRAG_PENDING;
        return;
      }
    } else if (!(g_RunTimeState & RTS_DRAG_PENDING)) {
      // Escape ended the drag between windows: the objects stay in the
      // window that holds them and follow the mouse only there.
      if (p != gDrag.od_Project) return;
    } else if (p == gDrag.od_Origin) {
      // Back over the window of the press there is nothing to announce, so feedback shown for
      // another target ends.
      if (GetDropFeedback().target) EndDropFeedback();
    } else if (!UpdateDropFeedback(gDrag.od_Origin, p, x, y)) {
      return;  // no drop here: the objects stay where they are
    }
  }
  if (p->pi_Type != PROJECT_VIP) return;
  ProjektInfo* source = gDrag.od_Project;
  const LONG trackUnder = TrackIndexAtPoint(p, x, y);
  if (trackUnder < 0) return;
  const bool shift = (flags & MK_SHIFT) != 0;
  // Shift has two meanings: a move then changes tracks only, while the other drags run at reduced
  // speed.
  const bool verticalOnly = shift && gDrag.od_Mode == ODM_MOVE;
  const bool fine = shift && gDrag.od_Mode != ODM_MOVE;
  ObjectDragMode mode = gDrag.od_Mode;
  PlayListEntry* g = gDrag.od_Grabbed;
  gDrag.od_LockedHit = false;

  // Track offset of a move, keeping the selection's tracks on the project.
  LONG trackOffset = 0;
  if (mode == ODM_MOVE) {
    // Counted from the track of the last applied step, because od_PressTrack follows the objects.
    trackOffset = trackUnder - gDrag.od_PressTrack;
    LONG first = 0, last = 0;
    // Holds the whole selection on the project: on tracks 1 to 3 of 6, the offset is limited to
    // -1..2.
    if (SelectionTracks(source, &first, &last))
      trackOffset = std::clamp(trackOffset, -first, TrackCount(p) - 1 - last);
    if (trackOffset != 0 && StereoConflict(source, p, trackOffset)) {
      if (!gDrag.od_StereoConflict)
        SetStatusPaneText(LoadResString(IDS_STEREO_CONFLICT, nullptr), 0, 0x20001);
      // Never cleared during the drag. It keeps the status text from being repeated and makes
      // ObjectMouseUp show the message box.
      gDrag.od_StereoConflict = true;
      return;
    }
  }
  // Ctrl copies once the mouse has left the press point.
  if (!LegacyMode() && !gDrag.od_Copied && mode == ODM_MOVE && (flags & MK_CONTROL)) {
    // A Ctrl drag does nothing until the mouse is 6 pixels away horizontally or 7 vertically, so a
    // Ctrl click stays a toggle.
    if (std::labs(x - gDrag.od_Press.x) <= 5 && std::labs(y - gDrag.od_Press.y) <= 6) return;
    if (g->ple_Flags & OF_SELECTED) {
      DuplicateForDrag(source);
      gDrag.od_Copied = true;
      g = gDrag.od_Grabbed;
    } else {
      // The toggle press left this object unselected. It is selected now, and the next step makes
      // the copies.
      SelectWithGroup(source, g);
    }
  }
  const DisplayInfo* di = RecordOf(p, trackUnder, gDrag.od_Display);
  if (!di) return;
  const LONG under = PixelToSample(di, x);
  LONG dSamples = under - gDrag.od_LastSample;
  // 500 samples of travel count as 50.
  if (fine) dSamples /= 10;
  gDrag.od_Reference += dSamples;
  const LONG reference = gDrag.od_Reference;
  // od_Reference keeps the raw mouse position and only G is snapped. Storing the snapped value
  // would hold the object at a snap point during a slow drag.
  LONG G = reference;
  if (mode == ODM_MOVE || mode == ODM_START_EDGE || mode == ODM_END_EDGE) G = Snapped(p, g, di, reference, under);

  LONG offset = 0;
  bool changed = false;
  if (mode == ODM_VOLUME) {
    if (LockAllows(g, LD_VOLUME)) {
      const LONG dy = gDrag.od_Last.y - y;
      const LONG h = gDrag.od_DisplayHeight;
      if (Stretching(p)) {
        // The drag keeps its own sum: a snap to 0 must not swallow the
        // small steps of a slow drag.
        gDrag.od_Pitch = std::clamp(gDrag.od_Pitch + static_cast<float>(dy) * (fine ? 0.75f : 12.0f) / h, -6.0f, 6.0f);
        float pitch = gDrag.od_Pitch;
        // Equals 4 pixels of normal travel: at a height of 100 it is 0.48, against 0.12 per pixel.
        const float snap = fine ? 0.01f : 48.0f / h;
        if (std::fabs(pitch) < snap && !alt) {
          pitch = 0.0f;
          g->ple_Pitch = pitch;
        } else {
          CEffectLock lock;
          g->ple_Pitch = pitch;
          UpdateObjectResampleMode(g);
        }
        changed = dy != 0;
      } else if (dy != 0) {
        // A display height of travel is four thirds of 65536. At a height of 100, 30 pixels up
        // give 19660 and then 26213; with Shift the step is a sixteenth of that.
        const LONGLONG step = (static_cast<LONGLONG>(dy) * (fine ? 4096 : 65536) / h * 4) / 3;
        g->ple_Volume = static_cast<LONG>(std::clamp<LONGLONG>(g->ple_Volume + step, 0, 0x7FFFFFFF));
        changed = true;
      }
    } else if (gDrag.od_Last.y != y) {
      // Reported only if the mouse moved vertically, so resting on a locked object shows no
      // message.
      gDrag.od_LockedHit = true;
    }
  } else {
    switch (mode) {
      case ODM_FADE_IN:
        // Undoes the set-up of the press and leaves the travel. With start 1000 and fade length
        // 200 the reference is 1200, and 50 samples further 1250 - 200 - 1000 = 50. In the other
        // form it is -1000, then -950 + 1000 = 50.
        offset = g->ple_FadeInShare > 0.5 ? reference + g->ple_StartZeit
                                          : reference - g->ple_FadeInLength - g->ple_StartZeit;
        break;
      case ODM_FADE_OUT:
        offset = g->ple_FadeOutShare > 0.5 ? reference + g->ple_EndZeit
                                           : g->ple_FadeOutLength + reference - g->ple_EndZeit;
        break;
      case ODM_END_EDGE: offset = G - g->ple_EndZeit; break;
      case ODM_FADE_IN_EDGE: offset = reference - g->ple_StartZeit; break;
      case ODM_FADE_OUT_EDGE: offset = reference - g->ple_EndZeit; break;
      default: {
        offset = G - g->ple_StartZeit;
        if (mode == ODM_MOVE && IsObjectMoveLocked(g) && !alt) {
          if (offset != 0) gDrag.od_LockedHit = true;
          offset = 0;
        }
        // The earliest of the moving objects limits them all at the project start. With it at 300,
        // an offset of -500 becomes -300, or 0 in snap mode 1.
        LONG earliest = g->ple_StartZeit;
        if (mode == ODM_MOVE)
          ForEachObject(source, [&](SampleInfo*, LONG, PlayListEntry* o) {
            if (Moving(o)) earliest = std::min(earliest, o->ple_StartZeit);
          });
        if (static_cast<LONGLONG>(earliest) + offset < 0) offset = p->pi_SnapMode == 1 ? 0 : -earliest;
        break;
      }
    }
  }
  // Locks of the track under the mouse and "Lock all audio in time".
  SampleInfo* overTrack = TrackAt(p, trackUnder);
  const bool trackLocked = overTrack && (overTrack->si_TrackFlags & TF_TRACK_LOCKED) && !alt;
  auto refuse = [&]() {
    // The lock is reported only when it really held something back.
    if (offset != 0 || trackOffset != 0 || changed) gDrag.od_LockedHit = true;
    offset = 0;
    trackOffset = 0;
  };
  if (mode == ODM_MOVE) {
    if (trackLocked && (g_ObjectLockDefinition & LD_MOVE)) refuse();
    if (g_Settings.ObjectMode == OM_LOCK_IN_TIME && !(p->pi_Status & PS_STANDS_FOR_WAVE)) refuse();
  } else if (trackLocked) {
    const DWORD kind = (mode == ODM_START_EDGE || mode == ODM_END_EDGE) ? LD_LENGTH
                       : mode == ODM_VOLUME                             ? LD_VOLUME
                                                                        : LD_FADES;
    // The two fade-edge modes are not refused for the track under the mouse.
    // ApplyEdgeDragToSelection still checks the lock of each object's own track.
    if ((g_ObjectLockDefinition & kind) && (mode != ODM_FADE_IN_EDGE && mode != ODM_FADE_OUT_EDGE)) refuse();
  }

  // The outlines of the last step go before the objects move on.
  const bool erased = gDrag.od_Outlined;
  if (erased) InvertSelectedOutlines(source);
  gDrag.od_Outlined = false;
  // Into another virtual project's window: its selection gives way.
  if (p != source) DeselectAll(p);
  if (mode == ODM_MOVE) {
    // A move waits for the delay or Alt. Travel before that is not lost, since od_Reference has
    // already taken it up.
    if (delayElapsed || alt) {
      const LONG applied = MoveSelectedObjects(source, p, verticalOnly ? 0 : offset, trackOffset);
      // A return of 0 still is a change when the objects went to other tracks.
      if (applied != 0 || (trackOffset != 0 && !gDrag.od_LockedHit)) changed = true;
      if (gDrag.od_Linked && applied != 0) MoveLinkedThings(source, applied);
      // The next step measures its track offset from here; without this the same offset would be
      // applied again.
      if (!gDrag.od_LockedHit) gDrag.od_PressTrack += trackOffset;
      if (p != source) {
        // The objects now live in p, so later steps and the release work on it. The project they
        // left is marked and repainted here because the release will handle only the new one.
        gDrag.od_Project = p;
        MarkVipModified(source);
        RedrawProject(source);
      }
    }
  } else if (offset != 0 || mode == ODM_VOLUME) {
    const LONG applied = ApplyEdgeDragToSelection(p, offset, g);
    if (applied != 0) changed = true;
  }
  if (gDrag.od_LockedHit) ShowLocked();
  if (changed) gDrag.od_Modified = true;
  gDrag.od_LastSample = under;
  gDrag.od_Last = POINT{x, y};
  // Outlines erased above have to come back even if this step changed nothing.
  if (erased || (changed && !LiveDrawing(p))) {
    InvertSelectedOutlines(p);
    gDrag.od_Outlined = true;
  } else if (changed) {
    RedrawNow(p);
  }
  if (changed) {
    // The edited value goes to the time fields and the edit tip.
    const LONG tip = EditTipKind(mode, Stretching(p));
    if (tip != kNoEditTip) ShowObjectTip(p, g, tip);
  }
}

int ObjectMouseUp(ProjektInfo* p, LONG x, LONG y, UINT flags) {
  (void)x;
  (void)y;
  if (!p) return OMD_DONE;
  // Outlines of a drag without live drawing go before the repaint.
  if (gDrag.od_Outlined && gDrag.od_Project) InvertSelectedOutlines(gDrag.od_Project);
  gDrag.od_Outlined = false;
  // Works from a copy of the drag, while gDrag itself is reset at the end.
  const ObjectDragState drag = gDrag;
  int result = OMD_DONE;
  if (drag.od_RangeClick) result = OMD_RANGE;
  if (drag.od_StereoConflict) AfxMessageBox(LoadResString(IDS_STEREO_IN_MONO_VIP, nullptr), MB_OK | MB_ICONSTOP);
  if (gEnvelope.running && gEnvelope.project == p) EndEnvelopeGesture(p, flags);
  if (gLasso.ls_Running && gLasso.ls_Project == p) EndLasso(p, flags);
  if ((drag.od_Armed && drag.od_Mode == ODM_MOVE && drag.od_Linked) || HasAnyEnvelopeCarry())
    ClearLinkFlags(drag.od_Project ? drag.od_Project : p, drag.od_Grabbed, 0);
  ProjektInfo* target = drag.od_Project ? drag.od_Project : p;
  if (drag.od_Armed && drag.od_Modified) {
    MarkCrossfadeOverlaps(target);
    LONG longest = 0;
    ForEachObject(target, [&](SampleInfo* t, LONG, PlayListEntry* o) {
      longest = std::max(longest, o->ple_EndZeit);
      if (o->ple_Flags & OF_SELECTED) MarkTrackChanged(target, t);
    });
    // The project only ever grows here, with a quarter to spare: a last end at 100000 gives a
    // length of 125000.
    if (longest > target->pi_Length) target->pi_Length = static_cast<LONG>(1.25 * longest);
    MarkVipModified(target);
    RedrawProject(target);
    SaveUndoSnapshot(target, UndoTextOf(drag.od_Mode), 0, 0);
  } else if (drag.od_Armed) {
    RedrawChangedTracks(target);
    // The toggle put off at the press, now that nothing was dragged. Switching on brings the group
    // along, switching off affects just this object.
    if (drag.od_Toggle && !LegacyMode() && drag.od_Grabbed) {
      drag.od_Grabbed->ple_Flags ^= OF_SELECTED;
      if (drag.od_Grabbed->ple_Flags & OF_SELECTED) SelectWithGroup(target, drag.od_Grabbed);
    }
  }
  if (drag.od_Armed) {
    if (PlayListEntry* edited = GetEditedObject()) SetEditedObject(target, edited, 0);
    RedrawNow(target);
  }
  if (drag.od_Armed && drag.od_Mode == ODM_MOVE) {
    // Done for each move, whether or not it left the window, so that no drag between windows stays
    // pending.
    EndDropFeedback();
    SetCrossWindowDrag(false);
    g_RunTimeState &= ~static_cast<DWORD>(RTS_DRAG_PENDING);
  }
  gDrag = ObjectDragState{};
  gSnapshots.clear();
  return result;
}

// Ends the gestures without a commit: no undo snapshot is saved, and steps already applied to
// objects stay applied.
void CancelObjectDrag() {
  // Outlines and the lasso frame are erased by drawing them again, so this has to come before
  // their state is reset.
  if (gDrag.od_Outlined && gDrag.od_Project) InvertSelectedOutlines(gDrag.od_Project);
  if (gDrag.od_Armed && gDrag.od_Mode == ODM_MOVE) {
    EndDropFeedback();
    SetCrossWindowDrag(false);
    g_RunTimeState &= ~static_cast<DWORD>(RTS_DRAG_PENDING);
  }
  // Envelopes taken up by the press go back under their objects.
  if (HasAnyEnvelopeCarry() && gDrag.od_Project) ClearLinkFlags(gDrag.od_Project, gDrag.od_Grabbed, 0);
  gEnvelope = EnvelopeGesture{};
  if (gLasso.ls_Running && gLasso.ls_Project) DrawLassoFrame(gLasso.ls_Project);
  gLasso = LassoState{};
  gDrag = ObjectDragState{};
  gSnapshots.clear();
}

// Commits what is running as if the button had been released with no modifier key, then clears
// whatever is left.
void FinishObjectGestures() {
  if (gEnvelope.running && gEnvelope.project) EndEnvelopeGesture(gEnvelope.project, 0);
  if (gLasso.ls_Running && gLasso.ls_Project) EndLasso(gLasso.ls_Project, 0);
  if (gDrag.od_Project && (gDrag.od_Armed || gDrag.od_RangeClick)) {
    // A range click has no range gesture left to finish.
    gDrag.od_RangeClick = false;
    ObjectMouseUp(gDrag.od_Project, gDrag.od_Last.x, gDrag.od_Last.y, 0);
  }
  CancelObjectDrag();
}

// Splits the selected objects at the clicked position. An unselected object under the click first
// replaces the selection.
void CutModeClick(ProjektInfo* p, LONG x, LONG y, UINT) {
  if (!p) return;
  SampleInfo* track = nullptr;
  DisplayInfo* di = DisplayInfoAtPoint(p, x, y, &track);
  if (!di || !track || TrackIndexAtPoint(p, x, y) < 0) return;
  const LONG at = PixelToSample(di, x);
  bool cleared = false;
  for (PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    // The position must lie strictly inside: for an object at 1000..5000, a click at 1000 or 5000
    // does not count.
    if ((o->ple_Flags & OF_SELECTED) || o->ple_StartZeit >= at || o->ple_EndZeit <= at) continue;
    // Cleared once, so that several overlapping objects under the click can all be selected.
    if (!cleared) {
      DeselectAll(p);
      cleared = true;
    }
    o->ple_Flags |= OF_SELECTED;
  }
  bool any = false;
  ForEachObject(p, [&](SampleInfo*, LONG, PlayListEntry* o) {
    // Looks at all tracks, since a selection kept from before may be cut on other tracks too.
    // Without an object across the position nothing is split.
    if ((o->ple_Flags & OF_SELECTED) && o->ple_StartZeit < at && o->ple_EndZeit > at) any = true;
  });
  if (!any) return;
  SplitObjectsAtRange(p, at, at, 1);
  RedrawNow(p);
}
