/*
 * Finds the crossfade at the marked range or in the visible section, marks the objects that take
 * part in it, and edits their fades through a modal dialog. FindCrossfade writes
 * ple_CrossfadeMarks, and the functions that change length, position or settings take their
 * objects from these marks, so the marks must be set before they are called. The dialog keeps its
 * state in gEditor and in the two global curves, and its controls change the project while it is
 * still open. Cancel therefore depends on the undo snapshots that OpenCrossfadeEditor takes before
 * it touches anything.
 */
#include "trelvo/arrange/CrossfadeEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "host/kernel/Modules.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/FadeCurves.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"

// The curve pair is global because ApplyCrossfadeSettings reads it directly and does not get it as
// a parameter. Bit 0 of cc_Flags selects the cosine variant, and cc_Shape is kept within -100 to
// 100 by the dialog's fields and faders.
CrossfadeCurve g_CrossfadeInCurve = {0, 0, 0, 2147483647};
CrossfadeCurve g_CrossfadeOutCurve = {0, 0, 2147483647, 0};

namespace {

constexpr UINT IDS_USE_CROSSFADE_EDITOR = 580;
constexpr UINT IDS_CROSSFADE_NOT_POSSIBLE = 620;
constexpr UINT IDS_NO_MATERIAL_FOR_CROSSFADE = 630;
constexpr UINT_PTR kRedrawTimer = 1;

// Null counts as "not a VIP project", so the public functions that start with this test also
// accept a null project.
bool IsVipProject(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }

// The vector holds tracks in list order, so an element's index is the track number that the
// channel ranges in FindCrossfade refer to. The project must not be null here.
std::vector<SampleInfo*> TracksOf(ProjektInfo* p) {
  std::vector<SampleInfo*> v;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) v.push_back(t);
  return v;
}

// The next object is fetched after f returns, so f may change an object's fields but must not
// remove or delete the object it is given.
template <typename F>
void ForEachObject(ProjektInfo* p, F&& f) {
  for (SampleInfo* t : TracksOf(p))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) f(t, o);
}

bool TrackLocked(const SampleInfo* t) { return (t->si_TrackFlags & TF_TRACK_LOCKED) != 0; }

// In the search an object ends at its start plus its source span.
LONG SearchEnd(const PlayListEntry* o) { return o->ple_StartZeit + (o->ple_SourceEnd - o->ple_SourceStart); }

// Both intervals include their ends, so touching is enough: 0..100 meets 100..200. A fade of
// length 0 is a single point and can still be met by a window that covers it.
bool Meets(LONG a0, LONG a1, LONG b0, LONG b1) { return a0 <= b1 && b0 <= a1; }

// Objects count as sharing a fade-in only when start, length and the queried position all agree.
// One common step is later applied to all of them.
bool SameFadeIn(const PlayListEntry* a, const PlayListEntry* b) {
  return a->ple_StartZeit == b->ple_StartZeit && a->ple_FadeInLength == b->ple_FadeInLength &&
         GetObjectPosition(a, 16, 0) == GetObjectPosition(b, 16, 0);
}
// The counterpart of SameFadeIn compares ends through SearchEnd, the same end the search window is
// tested against, and not through ple_EndZeit.
bool SameFadeOut(const PlayListEntry* a, const PlayListEntry* b) {
  return SearchEnd(a) == SearchEnd(b) && a->ple_FadeOutLength == b->ple_FadeOutLength &&
         GetObjectPosition(a, 32, 0) == GetObjectPosition(b, 32, 0);
}

// A default-constructed value, with empty lists and usable false, is also how Search reports an
// ambiguous window.
struct Candidates {
  std::vector<PlayListEntry*> in, out;
  bool usable = false;
};

// The candidates of one search window over tracks [first, last].
Candidates Search(ProjektInfo* p, LONG from, LONG to, LONG first, LONG last, bool section) {
  Candidates c;
  LONG index = 0;
  for (SampleInfo* t : TracksOf(p)) {
    // The index advances for every track, including locked ones and those outside the range, so it
    // stays equal to the track number.
    const LONG i = index++;
    if (i < first || i > last || TrackLocked(t)) continue;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      const bool in = Meets(o->ple_StartZeit, o->ple_StartZeit + o->ple_FadeInLength, from, to);
      const bool out = Meets(SearchEnd(o) - o->ple_FadeOutLength, SearchEnd(o), from, to);
      // An object with both fades in the window leaves open which crossfade is meant, so the whole
      // search is given up and not just this object. Example: an object at 0..1000 with two fades
      // of 100 and a window of 50..950 meets both 0..100 and 900..1000.
      if (in && out) return Candidates{};
      if (in) c.in.push_back(o);
      if (out) c.out.push_back(o);
    }
  }
  // All fade-ins found must be one and the same fade. A second one with another start or length
  // makes the window ambiguous, and the result is empty.
  for (PlayListEntry* o : c.in)
    if (!SameFadeIn(o, c.in.front())) return Candidates{};
  for (PlayListEntry* o : c.out)
    if (!SameFadeOut(o, c.out.front())) return Candidates{};
  if (section && !c.in.empty()) {
    // A fade-out that ends before the fade-in object starts takes no part.
    const LONG start = c.in.front()->ple_StartZeit;
    c.out.erase(std::remove_if(c.out.begin(), c.out.end(), [&](PlayListEntry* o) { return SearchEnd(o) < start; }),
                c.out.end());
  }
  // One side is enough; the missing partner is looked for later on the tracks by FindCrossfade.
  c.usable = !c.in.empty() || !c.out.empty();
  return c;
}

// The first side given to an object stays: a second call changes nothing, so no object ends up on
// both sides. XF_WAS_SELECTED is not tested and does not block a mark. Selecting the object here
// is why FindCrossfade has to save and clear the old selection beforehand.
void Mark(PlayListEntry* o, LONG mark) {
  if (o->ple_CrossfadeMarks & (XF_FADE_IN_SIDE | XF_FADE_OUT_SIDE)) return;
  o->ple_CrossfadeMarks |= mark;
  o->ple_Flags |= OF_SELECTED;
}

// The mark on the object and on every other object of its group (unlocked
// tracks, an equal fade).
void MarkWithGroup(ProjektInfo* p, PlayListEntry* o, LONG mark) {
  Mark(o, mark);
  // Group 0 means ungrouped. Without this exit, every other ungrouped object with an equal fade
  // would be marked along.
  if (!o->ple_Group) return;
  for (SampleInfo* t : TracksOf(p)) {
    if (TrackLocked(t)) continue;
    for (auto* g = FirstEntry<PlayListEntry>(&t->si_Objects); g; g = NextEntry(g))
      if (g != o && g->ple_Group == o->ple_Group &&
          (mark == XF_FADE_IN_SIDE ? SameFadeIn(g, o) : SameFadeOut(g, o)))
        Mark(g, mark);
  }
}

// The editor's state while its dialog is open.
struct EditorState {
  // The project and the two objects are only pointed to, not owned; the pointers are valid just
  // for one run of the dialog.
  ProjektInfo* project = nullptr;
  PlayListEntry* fadeIn = nullptr;
  PlayListEntry* fadeOut = nullptr;
  // In samples. It follows what the objects really took on, not what was asked for.
  LONG length = 0;
  LONG lastLength = 0;
  // Start of the fade-in object at the opening, plus every achieved move since. Length changes
  // leave it alone. Together with fadeInAtOpen it gives the centre used when the crossfade is
  // switched off.
  LONG positionRef = 0;
  LONG fadeInAtOpen = 0;
  // Set while a length field is being typed in and consumed when the field loses the focus, so
  // that leaving an untouched field does not apply its rounded text.
  bool lengthEdited = false;
  double inOffset = 0, outOffset = 0;  // percent
  bool asymmetric = false;
  // Setting an edit field's text sends EN_CHANGE back to the dialog before the call returns. While
  // this is true, EditorProc ignores such messages and does not take them for typing.
  bool filling = false;  // the dialog writes its own fields
};
EditorState gEditor;

// Setting a timer with the same id restarts it, so a quick run of changes, such as dragging a
// fader, ends in one redraw about 200 ms after the last change.
void RedrawSoon(HWND dialog) {
  if (dialog) SetTimer(dialog, kRedrawTimer, 200, nullptr);
}

bool AnyMarked(ProjektInfo* p) {
  bool any = false;
  ForEachObject(p, [&](SampleInfo*, PlayListEntry* o) {
    if (o->ple_CrossfadeMarks & (XF_FADE_IN_SIDE | XF_FADE_OUT_SIDE)) any = true;
  });
  return any;
}

void UpdateAllOverlaps(ProjektInfo* p) {
  for (SampleInfo* t : TracksOf(p)) UpdateTrackOverlaps(p, t);
}

}  // namespace

LONG ClampCrossfadeShape(LONG shape) { return std::clamp<LONG>(shape, -100, 100); }

// Returns the number of marked objects, or 0 for a project of another type. Both result pointers
// may be null and are cleared first. The call has lasting side effects: old marks are dropped and
// the selection is replaced by the marked objects, with XF_WAS_SELECTED left behind so that the
// caller can restore it.
LONG FindCrossfade(ProjektInfo* p, PlayListEntry** fadeInOut, PlayListEntry** fadeOutOut) {
  if (fadeInOut) *fadeInOut = nullptr;
  if (fadeOutOut) *fadeOutOut = nullptr;
  if (!IsVipProject(p)) return 0;
  // This must come before the selection is remembered further down, since that is stored in the
  // same field.
  ForEachObject(p, [](SampleInfo*, PlayListEntry* o) { o->ple_CrossfadeMarks = 0; });
  const LONG trackCount = static_cast<LONG>(TracksOf(p).size());

  // Range mode first, then the visible section of the current display.
  Candidates c;
  Candidates sectionPass;
  const RangeInfo& r = p->pi_RangeInfo;
  // Equal ends mean that no range is marked. The ends may come in either order, and a negative
  // channel stands for the first or the last track.
  if (r.ri_Left != r.ri_Right) {
    const LONG first = r.ri_StartChannel < 0 ? 0 : r.ri_StartChannel;
    const LONG last = r.ri_EndChannel < 0 ? trackCount - 1 : r.ri_EndChannel;
    c = Search(p, std::min(r.ri_Left, r.ri_Right), std::max(r.ri_Left, r.ri_Right), first, last, false);
  }
  // The display number is used as an array index below, so it is forced into 0..2.
  const LONG d = std::clamp<LONG>(p->pi_CurrentDisplay, 0, 2);
  {
    const LONG first = std::max<LONG>(0, p->pi_VisibleStartChannels[d]);
    const LONG last = std::min<LONG>(trackCount - 1, p->pi_VisibleEndChannels[d]);
    // This is an empty window. It stays so when the first visible track does not exist, and the
    // section search is then skipped.
    LONG from = 0, to = -1;
    LONG index = 0;
    for (SampleInfo* t : TracksOf(p))
      if (index++ == first) {
        // The sample section of the first visible track stands for all visible tracks.
        from = std::min(t->si_Displays[d].di_FirstSample, t->si_Displays[d].di_LastSample);
        to = std::max(t->si_Displays[d].di_FirstSample, t->si_Displays[d].di_LastSample);
        break;
      }
    if (to >= from) {
      sectionPass = Search(p, from, to, first, last, true);
      // The visible section counts only when the range gave nothing usable, so a marked range
      // takes precedence.
      if (!c.usable) c = sectionPass;
    }
  }

  // The selection is remembered and cleared.
  std::vector<PlayListEntry*> selected;
  // Once the old selection is cleared, Mark can set OF_SELECTED and the final selection shows just
  // the objects of the crossfade.
  ForEachObject(p, [&](SampleInfo*, PlayListEntry* o) {
    if (o->ple_Flags & OF_SELECTED) {
      o->ple_CrossfadeMarks |= XF_WAS_SELECTED;
      selected.push_back(o);
      o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
    }
  });

  // Tells which neighbour is looked for below: the next object when only fade-outs were found,
  // otherwise the previous one.
  bool fadeOutMode = false;
  if (c.usable) {
    for (PlayListEntry* o : c.in) MarkWithGroup(p, o, XF_FADE_IN_SIDE);
    for (PlayListEntry* o : c.out) MarkWithGroup(p, o, XF_FADE_OUT_SIDE);
    fadeOutMode = c.in.empty();
  } else if (!selected.empty()) {
    auto among = [](const std::vector<PlayListEntry*>& v, PlayListEntry* o) {
      return std::find(v.begin(), v.end(), o) != v.end();
    };
    bool selOut = false, selIn = false;
    for (PlayListEntry* o : selected) {
      selOut = selOut || among(sectionPass.out, o);
      selIn = selIn || among(sectionPass.in, o);
    }
    if (selOut && !selIn) {
      fadeOutMode = true;
      LONG latest = SearchEnd(selected.front());
      for (PlayListEntry* o : selected) latest = std::max(latest, SearchEnd(o));
      for (PlayListEntry* o : selected) Mark(o, SearchEnd(o) == latest ? XF_FADE_OUT_SIDE : XF_FADE_IN_SIDE);
    } else {
      // The objects with the latest start form the fade-in side. With selected starts of 1000,
      // 5000 and 5000, the two at 5000 are marked; the one at 1000 can still join as partner in
      // the next step if it reaches that far.
      LONG latest = selected.front()->ple_StartZeit;
      for (PlayListEntry* o : selected) latest = std::max(latest, o->ple_StartZeit);
      for (PlayListEntry* o : selected)
        if (o->ple_StartZeit == latest) Mark(o, XF_FADE_IN_SIDE);
    }
  }

  // The partners of the marked objects on their tracks.
  for (SampleInfo* t : TracksOf(p))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      // A partner has to overlap or at least touch on the timeline, here measured with
      // ple_EndZeit. The marks do not spread along the track, because a partner gets the opposite
      // side, which the active branch does not test.
      PlayListEntry* next = NextEntry(o);
      PlayListEntry* prev = PrevEntry(o);
      if (fadeOutMode && (o->ple_CrossfadeMarks & XF_FADE_OUT_SIDE) && next && o->ple_EndZeit >= next->ple_StartZeit)
        Mark(next, XF_FADE_IN_SIDE);
      if (!fadeOutMode && (o->ple_CrossfadeMarks & XF_FADE_IN_SIDE) && prev && prev->ple_EndZeit >= o->ple_StartZeit)
        Mark(prev, XF_FADE_OUT_SIDE);
    }

  // Both sides are counted, so a plain crossfade on one track gives 2. The pair kept here is the
  // first object of each side in track order.
  LONG count = 0;
  PlayListEntry *in = nullptr, *out = nullptr;
  for (SampleInfo* t : TracksOf(p))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      if (o->ple_CrossfadeMarks & XF_FADE_IN_SIDE) {
        ++count;
        if (!in) in = o;
      } else if (o->ple_CrossfadeMarks & XF_FADE_OUT_SIDE) {
        ++count;
        if (!out) out = o;
      }
    }
  // The returned pair: the fade-out object before the fade-in object on its
  // track when there is one.
  if (in) {
    PlayListEntry* prev = PrevEntry(in);
    if (prev && (prev->ple_CrossfadeMarks & XF_FADE_OUT_SIDE)) out = prev;
  } else if (out) {
    PlayListEntry* next = NextEntry(out);
    if (next && (next->ple_CrossfadeMarks & XF_FADE_IN_SIDE)) in = next;
  }
  if (fadeInOut) *fadeInOut = in;
  if (fadeOutOut) *fadeOutOut = out;
  return count;
}

// Works in two passes. The first hands the step through the clamp of every marked object, each one
// starting from what the previous left, and the second applies the single remaining step to all.
// Clamping and applying in one pass would leave earlier objects with a larger change than later
// ones. Returns the step applied, or 0 when nothing was changed.
LONG ChangeMarkedCrossfadeLength(ProjektInfo* p, LONG delta) {
  if (!IsVipProject(p) || delta == 0) return 0;
  LONG step = delta;
  ForEachObject(p, [&](SampleInfo*, PlayListEntry* o) {
    if (o->ple_CrossfadeMarks & XF_FADE_IN_SIDE) step = ClampFadeInChange(o, step, 1, 0);
    // The fade-out calls take the change with the opposite sign, and the result is turned back so
    // that step keeps one meaning. A step of 200 goes in as -200, and an answer of -150 becomes
    // 150.
    if (o->ple_CrossfadeMarks & XF_FADE_OUT_SIDE) step = -ClampFadeOutChange(o, -step, 1, 0);
  });
  if (step == 0) return 0;
  ForEachObject(p, [&](SampleInfo* t, PlayListEntry* o) {
    if (o->ple_CrossfadeMarks & XF_FADE_IN_SIDE) ChangeFadeIn(o, step, 1, 0);
    if (o->ple_CrossfadeMarks & XF_FADE_OUT_SIDE) ChangeFadeOut(o, -step, 1, 0);
    if (o->ple_CrossfadeMarks & (XF_FADE_IN_SIDE | XF_FADE_OUT_SIDE)) MarkTrackChanged(p, t);
  });
  UpdateAllOverlaps(p);
  return step;
}

// Uses the same two passes as the length change, but both sides get the step with the same sign:
// fade-in objects are shifted and fade-out objects have their end moved. The caller must go by the
// returned step, which can be smaller than delta.
LONG MoveMarkedCrossfade(ProjektInfo* p, LONG delta) {
  if (!IsVipProject(p) || delta == 0) return 0;
  LONG step = delta;
  ForEachObject(p, [&](SampleInfo*, PlayListEntry* o) {
    if (o->ple_CrossfadeMarks & XF_FADE_IN_SIDE) step = ClampObjectStartTrim(o, step, 0);
    if (o->ple_CrossfadeMarks & XF_FADE_OUT_SIDE) step = ClampObjectEndTrim(o, step, 0);
  });
  if (step == 0) return 0;
  ForEachObject(p, [&](SampleInfo* t, PlayListEntry* o) {
    if (o->ple_CrossfadeMarks & XF_FADE_IN_SIDE) ShiftObjectPosition(o, step);
    if (o->ple_CrossfadeMarks & XF_FADE_OUT_SIDE) ExtendObjectEnd(o, step);
    if (o->ple_CrossfadeMarks & (XF_FADE_IN_SIDE | XF_FADE_OUT_SIDE)) MarkTrackChanged(p, t);
  });
  UpdateAllOverlaps(p);
  return step;
}

// Writes the global curves to the marked objects, then changes the length by newLength - oldLength
// and returns the change achieved. Equal lengths therefore apply curves only. A negative share
// leaves the shares of the objects as they are. The project is redrawn at once when quiet is
// nonzero; otherwise the redraw is up to the caller.
LONG ApplyCrossfadeSettings(ProjektInfo* p, LONG newLength, LONG oldLength, int quiet, double inShare,
                            double outShare) {
  if (!IsVipProject(p)) return 0;
  ForEachObject(p, [&](SampleInfo* t, PlayListEntry* o) {
    const LONG marks = o->ple_CrossfadeMarks;
    if (marks & XF_FADE_OUT_SIDE) {
      o->ple_FadeOutShape = g_CrossfadeOutCurve.cc_Shape;
      // The cosine bit is both set and cleared here, so an object that had a cosine fade loses it
      // when the curve no longer asks for one.
      if (g_CrossfadeOutCurve.cc_Flags & 1)
        o->ple_Flags |= OF_FADE_OUT_COSINE;
      else
        o->ple_Flags &= ~static_cast<DWORD>(OF_FADE_OUT_COSINE);
      if (outShare >= 0) o->ple_FadeOutShare = outShare;
    }
    if (marks & XF_FADE_IN_SIDE) {
      o->ple_FadeInShape = g_CrossfadeInCurve.cc_Shape;
      if (g_CrossfadeInCurve.cc_Flags & 1)
        o->ple_Flags |= OF_FADE_IN_COSINE;
      else
        o->ple_Flags &= ~static_cast<DWORD>(OF_FADE_IN_COSINE);
      if (inShare >= 0) o->ple_FadeInShare = inShare;
      PlayListEntry* prev = PrevEntry(o);
      // An object becomes a crossfade only with a nonzero length and a marked fade-out object
      // directly before it on its track. BuildCrossfade is left out for asymmetric objects.
      if (newLength != 0 && prev && (prev->ple_CrossfadeMarks & XF_FADE_OUT_SIDE)) {
        o->ple_Flags |= OF_CROSSFADE;
        if (!(o->ple_Flags & OF_ASYMMETRIC)) BuildCrossfade(o);
      }
    }
    if (marks & (XF_FADE_IN_SIDE | XF_FADE_OUT_SIDE)) {
      UpdateObjectPositions(o, 0x30, 0);
      MarkTrackChanged(p, t);
    }
  });
  // Needed here although the length change does the same: with equal lengths,
  // ChangeMarkedCrossfadeLength returns before its own update.
  UpdateAllOverlaps(p);
  const LONG achieved = ChangeMarkedCrossfadeLength(p, newLength - oldLength);
  if (quiet) RedrawProject(p);
  return achieved;
}

// Removes the fades and brings the start of the fade-in objects to centre. With butt set, the
// fade-out objects end there too. Example: a fade-in starting at 1000 against an end at 1400, with
// centre 1200, is shifted by +200 while the end moves by -200. The marks stay set, so the dialog
// can build a new crossfade from the same objects afterwards.
void SwitchCrossfadeOff(ProjektInfo* p, LONG centre, bool butt) {
  if (!IsVipProject(p)) return;
  ForEachObject(p, [&](SampleInfo* t, PlayListEntry* o) {
    if (o->ple_CrossfadeMarks & XF_FADE_IN_SIDE) {
      o->ple_Flags &= ~static_cast<DWORD>(OF_CROSSFADE);
      o->ple_FadeInLength = 0;
      ShiftObjectPosition(o, centre - o->ple_StartZeit);
      MarkTrackChanged(p, t);
    }
    if (o->ple_CrossfadeMarks & XF_FADE_OUT_SIDE) {
      o->ple_FadeOutLength = 0;
      // Without butt the fade-out objects keep their end; the dialog uses that when there is no
      // fade-in object to meet.
      if (butt) ExtendObjectEnd(o, centre - o->ple_EndZeit);
      MarkTrackChanged(p, t);
    }
  });
  UpdateAllOverlaps(p);
}

// --- the dialog -----------------------------------------------------------

namespace {

// The template is built and registered once per process, and later openings of the dialog reuse
// it.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD v = WS_VISIBLE, b = WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d =
        host::MakeDialogResource(IDD_CROSSFADE_EDITOR, "Crossfade Editor", host::kModalDialogStyle, 336, 232);
    // Lays out one curve group relative to x, so both groups keep the same arrangement. At x 4 and
    // 172 with a width of 160 they stand 8 units apart in the 336 wide dialog.
    auto curveGroup = [&](short x, const char* title, int shape, int fader, int lin, int exp, int log, int cosine,
                          int sincos, int check) {
      d.items.push_back({"BUTTON", title, -1, x, 4, 160, 80, BS_GROUPBOX | v});
      d.items.push_back({"STATIC", "Shape:", -1, static_cast<short>(x + 6), 18, 26, 10, SS_LEFT | v});
      d.items.push_back({"EDIT", "", shape, static_cast<short>(x + 34), 16, 30, 12, edit});
      d.items.push_back({"BUTTON", "Sin/Cos", check, static_cast<short>(x + 72), 17, 60, 10, BS_AUTOCHECKBOX | b});
      d.items.push_back({TRACKBAR_CLASS, "", fader, static_cast<short>(x + 6), 32, 148, 14, TBS_HORZ | b});
      d.items.push_back({"BUTTON", "Linear", lin, static_cast<short>(x + 6), 50, 46, 12, BS_PUSHBUTTON | b});
      d.items.push_back({"BUTTON", "Exp.", exp, static_cast<short>(x + 56), 50, 46, 12, BS_PUSHBUTTON | b});
      d.items.push_back({"BUTTON", "Cosinus", cosine, static_cast<short>(x + 106), 50, 46, 12, BS_PUSHBUTTON | b});
      d.items.push_back({"BUTTON", "Log.", log, static_cast<short>(x + 6), 66, 46, 12, BS_PUSHBUTTON | b});
      d.items.push_back({"BUTTON", "Sin/Cos", sincos, static_cast<short>(x + 56), 66, 46, 12, BS_PUSHBUTTON | b});
    };
    curveGroup(4, "Fade Out", IDC_XF_OUT_SHAPE, IDC_XF_OUT_FADER, IDC_XF_OUT_LINEAR, IDC_XF_OUT_EXP, IDC_XF_OUT_LOG,
               IDC_XF_OUT_COSINE, IDC_XF_OUT_SINCOS, IDC_XF_OUT_COSINE_CHECK);
    curveGroup(172, "Fade In", IDC_XF_IN_SHAPE, IDC_XF_IN_FADER, IDC_XF_IN_LINEAR, IDC_XF_IN_EXP, IDC_XF_IN_LOG,
               IDC_XF_IN_COSINE, IDC_XF_IN_SINCOS, IDC_XF_IN_COSINE_CHECK);
    // An owner-drawn static paints nothing itself; it sends WM_DRAWITEM to the dialog, where
    // DrawPreview does the work.
    d.items.push_back({"STATIC", "", IDC_XF_PREVIEW, 4, 88, 160, 64, SS_OWNERDRAW | v});
    d.items.push_back({"BUTTON", "Crossfade Length", -1, 172, 86, 160, 70, BS_GROUPBOX | v});
    const char* labels[4] = {"S&amples:", "&Millisec.:", "&SMPTE:", "&Bars:"};
    const int ids[4] = {IDC_XF_SAMPLES, IDC_XF_MILLISECONDS, IDC_XF_SMPTE, IDC_XF_BARS};
    // Rows are 12 units apart: labels at 98, 110, 122 and 134, with each field 2 units higher. The
    // labels and ids arrays must stay in the same order.
    for (int i = 0; i < 4; ++i) {
      d.items.push_back({"STATIC", labels[i], -1, 178, static_cast<short>(98 + 12 * i), 40, 10, SS_LEFT | v});
      d.items.push_back({"EDIT", "", ids[i], 220, static_cast<short>(96 + 12 * i), 106, 11, edit});
    }
    d.items.push_back({"BUTTON", "--", IDC_XF_LENGTH_LARGE_DOWN, 4, 158, 20, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "-", IDC_XF_LENGTH_SMALL_DOWN, 26, 158, 20, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "+", IDC_XF_LENGTH_SMALL_UP, 48, 158, 20, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "++", IDC_XF_LENGTH_LARGE_UP, 70, 158, 20, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Get marked Range", IDC_XF_GET_RANGE, 96, 158, 68, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"STATIC", "Move Crossfade Position", -1, 172, 160, 92, 10, SS_LEFT | v});
    d.items.push_back({"BUTTON", "- -", IDC_XF_MOVE_LARGE_LEFT, 266, 158, 16, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "-", IDC_XF_MOVE_SMALL_LEFT, 283, 158, 16, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "+", IDC_XF_MOVE_SMALL_RIGHT, 300, 158, 16, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "++", IDC_XF_MOVE_LARGE_RIGHT, 317, 158, 16, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Enable asymmetric Crossfade", IDC_XF_ASYMMETRIC, 4, 176, 110, 10,
                       BS_AUTOCHECKBOX | b});
    d.items.push_back({"EDIT", "", IDC_XF_IN_OFFSET, 118, 175, 40, 11, edit});
    d.items.push_back({"EDIT", "", IDC_XF_OUT_OFFSET, 162, 175, 40, 11, edit});
    d.items.push_back({"BUTTON", "Fade outside object borders", IDC_XF_OUTSIDE, 4, 192, 108, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Fade symmetric to object borders", IDC_XF_SYMMETRIC, 114, 192, 114, 12,
                       BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Fade inside object borders", IDC_XF_INSIDE, 230, 192, 102, 12, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Crossfade o&ff", IDC_XF_OFF, 4, 214, 60, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Set", IDC_XF_SET, 68, 214, 30, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Get", IDC_XF_GET, 100, 214, 30, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "Play / Stop", IDC_XF_PLAY, 134, 214, 56, 14, BS_PUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&OK", IDOK, 222, 214, 52, 14, BS_DEFPUSHBUTTON | b});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 280, 214, 52, 14, BS_PUSHBUTTON | b});
    host::RegisterDialog(nullptr, d);
  });
}

void SetInt(HWND dialog, int id, LONG value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  SetDlgItemText(dialog, id, text);
}

void SetPercent(HWND dialog, int id, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  SetDlgItemText(dialog, id, text);
}

// Rewrites all four length fields from the one sample count, so they cannot drift apart. A single
// buffer is enough because each text is handed to its field before the next one is formatted.
void ShowLength(HWND dialog) {
  ProjektInfo* p = gEditor.project;
  char text[64];
  gEditor.filling = true;
  SetDlgItemText(dialog, IDC_XF_SAMPLES, FormatSampleCount(gEditor.length, text));
  SetDlgItemText(dialog, IDC_XF_MILLISECONDS, FormatMilliseconds(p, gEditor.length, text, 1));
  SetDlgItemText(dialog, IDC_XF_SMPTE, FormatSmpte(p, gEditor.length, text, TFF_DURATION, p->pi_TimeFormat));
  SetDlgItemText(dialog, IDC_XF_BARS, FormatBarsBeatsTicks(p, gEditor.length, text, 1, p->pi_Rate));
  gEditor.filling = false;
}

// Reads one length field back into samples, in the format ShowLength writes for it. Any id that is
// not one of the first three is read as bars, so only the four length fields may be passed.
LONG ReadLength(HWND dialog, int id) {
  ProjektInfo* p = gEditor.project;
  char text[64] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  switch (id) {
    case IDC_XF_SAMPLES: return ParseDigits(text);
    case IDC_XF_MILLISECONDS: return ParseMilliseconds(p, text);
    case IDC_XF_SMPTE: return ParseTimeText(p, text, TFF_DURATION, p->pi_TimeFormat, p->pi_Rate);
    default: return ParseBarsBeatsTicks(p, text, 1, p->pi_Rate);
  }
}

void ShowCurves(HWND dialog) {
  gEditor.filling = true;
  SetInt(dialog, IDC_XF_OUT_SHAPE, g_CrossfadeOutCurve.cc_Shape);
  SetInt(dialog, IDC_XF_IN_SHAPE, g_CrossfadeInCurve.cc_Shape);
  // The faders run from 0 to 200 and the shape from -100 to 100, hence the offset: shape -100 is
  // position 0 and shape 0 is position 100.
  SendDlgItemMessage(dialog, IDC_XF_OUT_FADER, TBM_SETPOS, TRUE, g_CrossfadeOutCurve.cc_Shape + 100);
  SendDlgItemMessage(dialog, IDC_XF_IN_FADER, TBM_SETPOS, TRUE, g_CrossfadeInCurve.cc_Shape + 100);
  CheckDlgButton(dialog, IDC_XF_OUT_COSINE_CHECK, (g_CrossfadeOutCurve.cc_Flags & 1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_XF_IN_COSINE_CHECK, (g_CrossfadeInCurve.cc_Flags & 1) ? BST_CHECKED : BST_UNCHECKED);
  gEditor.filling = false;
  InvalidateRect(GetDlgItem(dialog, IDC_XF_PREVIEW), nullptr, TRUE);
}

// The curves onto the objects at the current length.
void ApplyCurves(HWND dialog) {
  // The same length twice makes the length change 0, and the two -1 values keep the shares.
  ApplyCrossfadeSettings(gEditor.project, gEditor.length, gEditor.length, 0, -1, -1);
  RedrawSoon(dialog);
}

// A new crossfade length: the achieved change decides the length shown.
void ApplyLength(HWND dialog, LONG length) {
  // Steps below zero end at 0: a length of 300 with a step of -1000 asks for 0.
  length = std::max<LONG>(0, length);
  const LONG achieved = ApplyCrossfadeSettings(gEditor.project, length, gEditor.length, 0, -1, -1);
  // The message appears only when a different length was asked for and nothing at all could be
  // changed. Asking again for the current length also achieves 0 but stays silent.
  if (achieved == 0 && length != gEditor.length) MessageBoxId(IDS_NO_MATERIAL_FOR_CROSSFADE, MB_OK);
  // The length is read back from the object, since the request may have been met only in part. The
  // sum of old length and achieved change is used only when there is no object to ask.
  if (gEditor.fadeIn)
    gEditor.length = gEditor.fadeIn->ple_FadeInLength;
  else if (gEditor.fadeOut)
    gEditor.length = gEditor.fadeOut->ple_FadeOutLength;
  else
    gEditor.length = std::max<LONG>(0, gEditor.length + achieved);
  gEditor.lastLength = gEditor.length;
  ShowLength(dialog);
  RedrawSoon(dialog);
}

// Used by the curve buttons. Just bit 0 of the flags is changed, and ShowCurves brings the field,
// fader, check box and preview into line before the objects are updated.
void SetCurve(HWND dialog, CrossfadeCurve& c, LONG shape, bool cosine) {
  c.cc_Shape = static_cast<SHORT>(shape);
  c.cc_Flags = cosine ? (c.cc_Flags | 1u) : (c.cc_Flags & ~1u);
  ShowCurves(dialog);
  ApplyCurves(dialog);
}

// Runs on every change of a shape field. Text that is empty or just "-" reads as 0 and is applied
// as such until more is typed.
void ShapeTyped(HWND dialog, int id, CrossfadeCurve& c) {
  char text[32] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  const LONG typed = std::strtol(text, nullptr, 10);
  const LONG shape = ClampCrossfadeShape(typed);
  c.cc_Shape = static_cast<SHORT>(shape);
  // The field is rewritten only when the value was out of range, for example 250 becomes 100.
  // Rewriting it each time would replace a "-" by "0" and make it impossible to go on typing -50.
  if (shape != typed) {
    gEditor.filling = true;
    SetInt(dialog, id, shape);
    gEditor.filling = false;
  }
  gEditor.filling = true;
  SendDlgItemMessage(dialog, id == IDC_XF_IN_SHAPE ? IDC_XF_IN_FADER : IDC_XF_OUT_FADER, TBM_SETPOS, TRUE,
                     shape + 100);
  gEditor.filling = false;
  InvalidateRect(GetDlgItem(dialog, IDC_XF_PREVIEW), nullptr, TRUE);
  ApplyCurves(dialog);
}

void OffsetTyped(HWND dialog, int id) {
  char text[32] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  const double typed = std::strtod(text, nullptr);
  const double value = std::clamp(typed, 0.0, 100.0);
  double& stored = id == IDC_XF_IN_OFFSET ? gEditor.inOffset : gEditor.outOffset;
  // Text that leaves the percentage unchanged, such as 25 after 25.0000, ends here without
  // touching the project.
  if (std::fabs(value - stored) <= 1e-6) return;
  stored = value;
  if (value != typed) {
    SetPercent(dialog, id, value);
    return;
  }
  // -1 means "leave this share alone". Only the side that was typed in gets a real value, so the
  // other side's share survives the call below.
  double inShare = -1, outShare = -1;
  if (id == IDC_XF_IN_OFFSET && gEditor.fadeIn) {
    AdoptFadeIn(gEditor.fadeIn);
    gEditor.fadeIn->ple_FadeInShare = inShare = value / 100.0;
    UpdateObjectPositions(gEditor.fadeIn, 0x10, 0);
  } else if (id == IDC_XF_OUT_OFFSET && gEditor.fadeOut) {
    AdoptFadeOut(gEditor.fadeOut);
    gEditor.fadeOut->ple_FadeOutShare = outShare = value / 100.0;
    UpdateObjectPositions(gEditor.fadeOut, 0x20, 0);
  }
  // The shown object already has its new share; this call hands it on to the other marked objects,
  // such as group members on other tracks.
  ApplyCrossfadeSettings(gEditor.project, gEditor.length, gEditor.length, 0, inShare, outShare);
  RedrawProject(gEditor.project);
  InvalidateRect(GetDlgItem(dialog, IDC_XF_PREVIEW), nullptr, TRUE);
}

void DrawCurve(HDC dc, const RECT& r, const CrossfadeCurve& c, bool rising, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  // Both extents are at least 1, so w can serve as the fade length passed to the gain functions
  // even for a very small rectangle.
  const LONG w = std::max<LONG>(1, r.right - r.left - 1), h = std::max<LONG>(1, r.bottom - r.top - 1);
  const bool cosine = (c.cc_Flags & 1) != 0;
  for (LONG x = 0; x <= w; ++x) {
    float gain;
    // The ends are fixed at exactly 0 and 1, so the gain functions are asked only for positions
    // strictly inside the fade.
    if (x == 0)
      gain = rising ? 0.0f : 1.0f;
    else if (x == w)
      gain = rising ? 1.0f : 0.0f;
    else
      gain = rising ? RisingFadeGain(c.cc_Shape, cosine, x, w) : FallingFadeGain(c.cc_Shape, cosine, x, w);
    // Gain 1 lies on the top row and gain 0 on the lowest. With top 0 and h 63, a gain of 0.5
    // gives 31.5, rounded to 32, and so row 31.
    const LONG y = r.top + h - static_cast<LONG>(std::lround(gain * static_cast<float>(h)));
    if (x == 0)
      MoveToEx(dc, r.left + x, y, nullptr);
    else
      LineTo(dc, r.left + x, y);
  }
  // A pen must not be deleted while it is selected into a device context, so the old one is put
  // back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawVLine(HDC dc, LONG x, LONG top, LONG bottom, int style) {
  // GDI draws dotted and dashed pens only at width 1, so a wider line here would come out solid.
  HPEN pen = CreatePen(style, 1, RGB(0, 0x99, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x, top, nullptr);
  LineTo(dc, x, bottom);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Draws both curves over each other, or, when asymmetric, fade-out in the upper half and fade-in
// in the lower half. A curve whose object exists is bright green, one without an object is darker.
void DrawPreview(HDC dc, RECT r) {
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &r, black);
  DeleteObject(black);
  const COLORREF inColour = gEditor.fadeIn ? RGB(0, 0xFF, 0) : RGB(0, 0x99, 0);
  const COLORREF outColour = gEditor.fadeOut ? RGB(0, 0xFF, 0) : RGB(0, 0x99, 0);
  if (gEditor.asymmetric) {
    const LONG middle = (r.top + r.bottom) / 2;
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, white);
    MoveToEx(dc, r.left, middle, nullptr);
    LineTo(dc, r.right, middle);
    SelectObject(dc, old);
    DeleteObject(white);
    DrawCurve(dc, RECT{r.left, r.top, r.right, middle}, g_CrossfadeOutCurve, false, outColour);
    DrawCurve(dc, RECT{r.left, middle + 1, r.right, r.bottom}, g_CrossfadeInCurve, true, inColour);
    const LONG w = r.right - r.left;
    DrawVLine(dc, r.left + static_cast<LONG>(w * gEditor.inOffset / 100.0), r.top, r.bottom, PS_DOT);
    DrawVLine(dc, r.right - 1 - static_cast<LONG>(w * gEditor.outOffset / 100.0), r.top, r.bottom, PS_DASH);
  } else {
    DrawCurve(dc, r, g_CrossfadeOutCurve, false, outColour);
    DrawCurve(dc, r, g_CrossfadeInCurve, true, inColour);
  }
}

void ToggleAsymmetric(HWND dialog) {
  // An auto check box has already changed its state when the click arrives, so this reads the new
  // state.
  const bool on = IsDlgButtonChecked(dialog, IDC_XF_ASYMMETRIC) == BST_CHECKED;
  gEditor.asymmetric = on;
  if (PlayListEntry* in = gEditor.fadeIn) {
    if (on) {
      in->ple_Flags |= OF_ASYMMETRIC;
      if (PlayListEntry* prev = PrevEntry(in)) AdoptFadeOut(prev);
    } else {
      // The flag is cleared before the crossfade is built again, in line with
      // ApplyCrossfadeSettings, which calls BuildCrossfade only for objects without it. Without a
      // fade-out object there is nothing to join, and only the flag changes.
      in->ple_Flags &= ~static_cast<DWORD>(OF_ASYMMETRIC);
      if (gEditor.fadeOut) {
        in->ple_Flags |= OF_CROSSFADE;
        BuildCrossfade(in);
      }
    }
    UpdateAllOverlaps(gEditor.project);
  }
  RedrawProject(gEditor.project);
  InvalidateRect(GetDlgItem(dialog, IDC_XF_PREVIEW), nullptr, TRUE);
}

// Stores the current settings in preset 0, the same one ReadPresets and OpenCrossfadeEditor read.
// The length is kept in whole milliseconds, so it can come back shorter: 100 samples at 44100 Hz
// become 2 ms, which reads back as 88 samples.
void WritePresets() {
  AutoFadePreset& p = g_AutoFadePresets[0];
  // A rate of 0 would otherwise lead to a division by zero below.
  const LONG rate = std::max<LONG>(1, gEditor.project->pi_Rate);
  p.afp_FadeInShape = g_CrossfadeInCurve.cc_Shape;
  p.afp_FadeOutShape = g_CrossfadeOutCurve.cc_Shape;
  p.afp_FadeInCosine = static_cast<BYTE>(g_CrossfadeInCurve.cc_Flags & 1);
  p.afp_FadeOutCosine = static_cast<BYTE>(g_CrossfadeOutCurve.cc_Flags & 1);
  // The product needs 64 bits: length * 1000 leaves the 32-bit range above 2147483 samples, which
  // is under 49 seconds at 44100 Hz.
  p.afp_FadeInMs = p.afp_FadeOutMs =
      static_cast<LONG>(static_cast<LONGLONG>(gEditor.length) * 1000 / rate);
  p.afp_InRatio = static_cast<float>(gEditor.inOffset / 100.0);
  p.afp_OutRatio = static_cast<float>(gEditor.outOffset / 100.0);
  p.afp_Asymmetric = gEditor.asymmetric ? 1 : 0;
}

void ReadPresets(HWND dialog) {
  const AutoFadePreset& p = g_AutoFadePresets[0];
  g_CrossfadeInCurve.cc_Shape = p.afp_FadeInShape;
  g_CrossfadeOutCurve.cc_Shape = p.afp_FadeOutShape;
  g_CrossfadeInCurve.cc_Flags = (g_CrossfadeInCurve.cc_Flags & ~1u) | (p.afp_FadeInCosine & 1u);
  g_CrossfadeOutCurve.cc_Flags = (g_CrossfadeOutCurve.cc_Flags & ~1u) | (p.afp_FadeOutCosine & 1u);
  gEditor.inOffset = p.afp_InRatio * 100.0;
  gEditor.outOffset = p.afp_OutRatio * 100.0;
  gEditor.asymmetric = (p.afp_Asymmetric & 1) != 0;
  // The flag has to be right before ApplyLength at the end, because ApplyCrossfadeSettings decides
  // by it whether to call BuildCrossfade.
  if (gEditor.fadeIn) {
    if (gEditor.asymmetric)
      gEditor.fadeIn->ple_Flags |= OF_ASYMMETRIC;
    else
      gEditor.fadeIn->ple_Flags &= ~static_cast<DWORD>(OF_ASYMMETRIC);
  }
  CheckDlgButton(dialog, IDC_XF_ASYMMETRIC, gEditor.asymmetric ? BST_CHECKED : BST_UNCHECKED);
  // The guard keeps OffsetTyped from running in the middle, when the curves and the length have
  // not been applied yet.
  gEditor.filling = true;
  SetPercent(dialog, IDC_XF_IN_OFFSET, gEditor.inOffset);
  SetPercent(dialog, IDC_XF_OUT_OFFSET, gEditor.outOffset);
  gEditor.filling = false;
  ShowCurves(dialog);
  // The fade-in time serves for both sides; WritePresets stores the same value in both fields.
  ApplyLength(dialog, static_cast<LONG>(p.afp_FadeInMs * static_cast<double>(gEditor.project->pi_Rate) * 0.001));
}

// Step sizes are sample counts from the program settings. A step below zero needs no check here,
// since ApplyLength limits it.
void StepLength(HWND dialog, int id) {
  const LONG small = g_Settings.ssb_ObjectMoveTimeInSamples0, large = g_Settings.ssb_ObjectMoveTimeInSamples1;
  LONG delta = 0;
  switch (id) {
    case IDC_XF_LENGTH_LARGE_DOWN: delta = -large; break;
    case IDC_XF_LENGTH_SMALL_DOWN: delta = -small; break;
    case IDC_XF_LENGTH_SMALL_UP: delta = small; break;
    default: delta = large; break;
  }
  ApplyLength(dialog, gEditor.length + delta);
}

void StepPosition(HWND dialog, int id) {
  const LONG small = g_Settings.ssb_ObjectMoveTimeInSamples0, large = g_Settings.ssb_ObjectMoveTimeInSamples1;
  LONG delta = 0;
  switch (id) {
    case IDC_XF_MOVE_LARGE_LEFT: delta = -large; break;
    case IDC_XF_MOVE_SMALL_LEFT: delta = -small; break;
    case IDC_XF_MOVE_SMALL_RIGHT: delta = small; break;
    default: delta = large; break;
  }
  // Adds the step really made and not delta; otherwise the reference would run away from the
  // objects once a move is cut short.
  gEditor.positionRef += MoveMarkedCrossfade(gEditor.project, delta);
  RedrawSoon(dialog);
}

void GetMarkedRange(HWND dialog) {
  ProjektInfo* p = gEditor.project;
  const RangeInfo& r = p->pi_RangeInfo;
  if (r.ri_Left == r.ri_Right) {
    MessageBoxText(LoadResString(21266, "No range marked!"), MB_OK);
    return;
  }
  const LONG a = std::min(r.ri_Left, r.ri_Right), b = std::max(r.ri_Left, r.ri_Right);
  // The length is set before the move, because the centre below is worked out from the fade length
  // the object then has. Range 10000..14000: length 4000, centre 12000. A fade-in starting at 9000
  // with that length has its middle at 11000 and is moved by 1000.
  ApplyLength(dialog, b - a);
  if (gEditor.fadeIn) {
    // The fade-in is centred on the range.
    const LONG centre = a + (b - a) / 2;
    const LONG now = gEditor.fadeIn->ple_StartZeit + gEditor.fadeIn->ple_FadeInLength / 2;
    gEditor.positionRef += MoveMarkedCrossfade(p, centre - now);
  }
  RedrawSoon(dialog);
}

// Most controls change the project directly, and gEditor must be filled before the dialog is
// created, since WM_INITDIALOG already reads it.
INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The range must be set before ShowCurves places the faders, because a trackbar limits
      // positions to its range, and its default ends at 100.
      SendDlgItemMessage(dialog, IDC_XF_OUT_FADER, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
      SendDlgItemMessage(dialog, IDC_XF_IN_FADER, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
      CheckDlgButton(dialog, IDC_XF_ASYMMETRIC, gEditor.asymmetric ? BST_CHECKED : BST_UNCHECKED);
      gEditor.filling = true;
      SetPercent(dialog, IDC_XF_IN_OFFSET, gEditor.inOffset);
      SetPercent(dialog, IDC_XF_OUT_OFFSET, gEditor.outOffset);
      gEditor.filling = false;
      ShowCurves(dialog);
      ShowLength(dialog);
      return TRUE;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // The brush is made once and kept for later messages and dialogs. The system only borrows
      // the returned brush, so creating one per message would use up handles.
      static HBRUSH grey = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0xC0, 0xC0, 0xC0));
      return reinterpret_cast<INT_PTR>(grey);
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (dis && dis->CtlID == IDC_XF_PREVIEW) {
        DrawPreview(dis->hDC, dis->rcItem);
        return TRUE;
      }
      return FALSE;
    }
    case WM_HSCROLL: {
      const HWND bar = reinterpret_cast<HWND>(lParam);
      // lParam is null when the scroll comes from a window's own scroll bar and not from a
      // control.
      if (gEditor.filling || !bar) return FALSE;
      const int id = GetDlgCtrlID(bar);
      // The position is asked from the control, since wParam carries it only for some of the
      // scroll codes.
      const LONG shape = static_cast<LONG>(SendMessage(bar, TBM_GETPOS, 0, 0)) - 100;
      CrossfadeCurve& c = id == IDC_XF_IN_FADER ? g_CrossfadeInCurve : g_CrossfadeOutCurve;
      c.cc_Shape = static_cast<SHORT>(ClampCrossfadeShape(shape));
      gEditor.filling = true;
      SetInt(dialog, id == IDC_XF_IN_FADER ? IDC_XF_IN_SHAPE : IDC_XF_OUT_SHAPE, c.cc_Shape);
      gEditor.filling = false;
      InvalidateRect(GetDlgItem(dialog, IDC_XF_PREVIEW), nullptr, TRUE);
      ApplyCurves(dialog);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kRedrawTimer) {
        // Windows timers repeat until they are killed, so this makes the delayed redraw happen
        // once.
        KillTimer(dialog, kRedrawTimer);
        RedrawProject(gEditor.project);
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_CHANGE) {
        if (gEditor.filling) return TRUE;
        if (id == IDC_XF_OUT_SHAPE) ShapeTyped(dialog, id, g_CrossfadeOutCurve);
        if (id == IDC_XF_IN_SHAPE) ShapeTyped(dialog, id, g_CrossfadeInCurve);
        if (id == IDC_XF_IN_OFFSET || id == IDC_XF_OUT_OFFSET) OffsetTyped(dialog, id);
        // Length text is only noted here. While a time is half typed it would give a wrong length,
        // so it is read when the field is left.
        if (id == IDC_XF_SAMPLES || id == IDC_XF_MILLISECONDS || id == IDC_XF_SMPTE || id == IDC_XF_BARS)
          gEditor.lengthEdited = true;
        return TRUE;
      }
      if (code == EN_KILLFOCUS) {
        if ((id == IDC_XF_SAMPLES || id == IDC_XF_MILLISECONDS || id == IDC_XF_SMPTE || id == IDC_XF_BARS) &&
            gEditor.lengthEdited) {
          // Cleared first, so that focus changes while ApplyLength shows its message box cannot
          // apply the same text again.
          gEditor.lengthEdited = false;
          ApplyLength(dialog, ReadLength(dialog, id));
        }
        return TRUE;
      }
      // BN_CLICKED is 0, the same code that Enter and Escape bring with IDOK and IDCANCEL, so
      // those pass this test as well.
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        // The five buttons of a side differ only in shape and cosine bit: 0, 100 and -100 without
        // it, then 100 and -100 with it.
        case IDC_XF_OUT_LINEAR: SetCurve(dialog, g_CrossfadeOutCurve, 0, false); return TRUE;
        case IDC_XF_OUT_EXP: SetCurve(dialog, g_CrossfadeOutCurve, 100, false); return TRUE;
        case IDC_XF_OUT_LOG: SetCurve(dialog, g_CrossfadeOutCurve, -100, false); return TRUE;
        case IDC_XF_OUT_COSINE: SetCurve(dialog, g_CrossfadeOutCurve, 100, true); return TRUE;
        case IDC_XF_OUT_SINCOS: SetCurve(dialog, g_CrossfadeOutCurve, -100, true); return TRUE;
        case IDC_XF_IN_LINEAR: SetCurve(dialog, g_CrossfadeInCurve, 0, false); return TRUE;
        case IDC_XF_IN_EXP: SetCurve(dialog, g_CrossfadeInCurve, 100, false); return TRUE;
        case IDC_XF_IN_LOG: SetCurve(dialog, g_CrossfadeInCurve, -100, false); return TRUE;
        case IDC_XF_IN_COSINE: SetCurve(dialog, g_CrossfadeInCurve, 100, true); return TRUE;
        case IDC_XF_IN_SINCOS: SetCurve(dialog, g_CrossfadeInCurve, -100, true); return TRUE;
        case IDC_XF_OUT_COSINE_CHECK:
        case IDC_XF_IN_COSINE_CHECK: {
          CrossfadeCurve& c = id == IDC_XF_IN_COSINE_CHECK ? g_CrossfadeInCurve : g_CrossfadeOutCurve;
          const bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
          c.cc_Flags = on ? (c.cc_Flags | 1u) : (c.cc_Flags & ~1u);
          InvalidateRect(GetDlgItem(dialog, IDC_XF_PREVIEW), nullptr, TRUE);
          ApplyCurves(dialog);
          return TRUE;
        }
        case IDC_XF_LENGTH_LARGE_DOWN:
        case IDC_XF_LENGTH_SMALL_DOWN:
        case IDC_XF_LENGTH_SMALL_UP:
        case IDC_XF_LENGTH_LARGE_UP: StepLength(dialog, id); return TRUE;
        case IDC_XF_MOVE_LARGE_LEFT:
        case IDC_XF_MOVE_SMALL_LEFT:
        case IDC_XF_MOVE_SMALL_RIGHT:
        case IDC_XF_MOVE_LARGE_RIGHT: StepPosition(dialog, id); return TRUE;
        case IDC_XF_GET_RANGE: GetMarkedRange(dialog); return TRUE;
        case IDC_XF_ASYMMETRIC: ToggleAsymmetric(dialog); return TRUE;
        case IDC_XF_OUTSIDE:
        case IDC_XF_SYMMETRIC:
        case IDC_XF_INSIDE: {
          const double v = id == IDC_XF_OUTSIDE ? 100.0 : id == IDC_XF_SYMMETRIC ? 50.0 : 0.0;
          // The filling flag is deliberately not set here: the EN_CHANGE from each field runs
          // OffsetTyped, and that is what brings the new share to the objects.
          SetPercent(dialog, IDC_XF_IN_OFFSET, v);
          SetPercent(dialog, IDC_XF_OUT_OFFSET, v);
          return TRUE;
        }
        case IDC_XF_OFF:
          // The centre uses the fade length at the opening, not the current one. A start of 1000
          // with a fade of 400 gives 1200, and after a move of 50 it gives 1250.
          SwitchCrossfadeOff(gEditor.project, gEditor.positionRef + gEditor.fadeInAtOpen / 2, gEditor.fadeIn != nullptr);
          gEditor.length = gEditor.lastLength = 0;
          ShowLength(dialog);
          RedrawProject(gEditor.project);
          return TRUE;
        case IDC_XF_SET: WritePresets(); return TRUE;
        case IDC_XF_GET: ReadPresets(dialog); return TRUE;
        case IDC_XF_PLAY: MySpace(gEditor.project, 0); return TRUE;
        case IDOK:
          // The objects already carry the edits; this writes the curves once more and, with quiet
          // at 1, redraws the project immediately instead of through the timer.
          ApplyCrossfadeSettings(gEditor.project, gEditor.length, gEditor.length, 1, -1, -1);
          EndDialog(dialog, IDOK);
          return TRUE;
        // Nothing is taken back here. OpenCrossfadeEditor restores the project when the result is
        // not IDOK.
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    }
    case WM_DESTROY: KillTimer(dialog, kRedrawTimer); return FALSE;
    default: return FALSE;
  }
}

// The snapshot pair taken at the opening, dropped again at the end.
void DropSnapshots(ProjektInfo* p, ProjektInfo* a, ProjektInfo* b) {
  // Each snapshot is looked up in the list before it is deleted, so a null pointer or one no
  // longer in the list is passed over. The break is required, because the entry the loop stands on
  // has just been deleted.
  for (ProjektInfo* s : {b, a}) {
    for (ProjektInfo* e = FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots); e; e = NextEntry(e))
      if (e == s) {
        DeleteUndoProjekt(s, p);
        break;
      }
  }
  p->pi_UndoPosition = 0;
}

// Restores only while the given snapshot is still at the head of the undo list; with another one
// there, a restore would bring back some other state. Null does nothing.
void ReturnToSnapshot(ProjektInfo* p, ProjektInfo* newest) {
  if (!newest) return;
  p->pi_UndoPosition = 0;
  if (FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots) == newest) RestoreUndoSnapshot(p);
}

}  // namespace

// Returns 0 when no editing is possible, otherwise IDOK or IDCANCEL.
int OpenCrossfadeEditor(ProjektInfo* p) {
  if (!IsVipProject(p)) return 0;
  RegisterTemplate();
  // Both snapshots come before UpdateAllOverlaps and FindCrossfade, which already change the
  // project. The second one is what a cancel returns to.
  ProjektInfo* first = SaveUndoSnapshot(p, 0, 1, 0);
  ProjektInfo* second = SaveUndoSnapshot(p, 0, 1, 0);
  UpdateAllOverlaps(p);
  PlayListEntry *in = nullptr, *out = nullptr;
  FindCrossfade(p, &in, &out);
  // The fade-out objects' material must reach the fade-in object's start.
  bool possible = true;
  // Checks how far the source must reach for an object to last until the fade-in start. Source end
  // 4000, object end 6000 and fade-in start 8000 need 8000 + 4000 - 6000 = 6000 samples, so a
  // source of 5000 rules the crossfade out. Looped objects are exempt, and without a fade-in
  // object there is no point to reach.
  if (in)
    ForEachObject(p, [&](SampleInfo*, PlayListEntry* o) {
      if ((o->ple_CrossfadeMarks & XF_FADE_OUT_SIDE) && !(o->ple_Flags & OF_LOOP) &&
          GetObjectSourceLength(o) < in->ple_StartZeit + o->ple_SourceEnd - o->ple_EndZeit)
        possible = false;
    });
  // The search has already replaced marks and selection, so this exit has to restore the project
  // as well.
  if (!possible || !AnyMarked(p)) {
    ReturnToSnapshot(p, second);
    DropSnapshots(p, first, second);
    MessageBoxId(IDS_CROSSFADE_NOT_POSSIBLE, MB_OK);
    RedrawProject(p);
    return 0;
  }

  gEditor = EditorState{};
  gEditor.project = p;
  gEditor.fadeIn = in;
  gEditor.fadeOut = out;
  // The dialog opens with the values of the objects found, which overwrite whatever the global
  // curves held from an earlier session.
  if (out) {
    g_CrossfadeOutCurve.cc_Shape = out->ple_FadeOutShape;
    g_CrossfadeOutCurve.cc_Flags = (out->ple_Flags & OF_FADE_OUT_COSINE) ? 1u : 0u;
    gEditor.outOffset = out->ple_FadeOutShare * 100.0;
  }
  if (in) {
    g_CrossfadeInCurve.cc_Shape = in->ple_FadeInShape;
    g_CrossfadeInCurve.cc_Flags = (in->ple_Flags & OF_FADE_IN_COSINE) ? 1u : 0u;
    gEditor.length = in->ple_FadeInLength;
    gEditor.inOffset = in->ple_FadeInShare * 100.0;
    gEditor.positionRef = in->ple_StartZeit;
    gEditor.fadeInAtOpen = in->ple_FadeInLength;
    gEditor.asymmetric = (in->ple_Flags & OF_ASYMMETRIC) != 0;
  } else {
    // Without a fade-in object, its curve, the length and the asymmetry come from preset 0, and
    // the end of the fade-out object becomes the position reference.
    const AutoFadePreset& preset = g_AutoFadePresets[0];
    g_CrossfadeInCurve.cc_Shape = preset.afp_FadeInShape;
    g_CrossfadeInCurve.cc_Flags = preset.afp_FadeInCosine & 1u;
    if (!out) {
      g_CrossfadeOutCurve.cc_Shape = preset.afp_FadeOutShape;
      g_CrossfadeOutCurve.cc_Flags = preset.afp_FadeOutCosine & 1u;
    }
    gEditor.length = AutoFadeSamples(p, preset.afp_FadeInMs);
    gEditor.asymmetric = (preset.afp_Asymmetric & 1) != 0;
    if (out) gEditor.positionRef = out->ple_EndZeit;
  }
  gEditor.lastLength = gEditor.length;

  // The call returns only when the dialog has closed. A failure to open it gives a value other
  // than IDOK and is handled like a cancel.
  const INT_PTR result = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_CROSSFADE_EDITOR),
                                        GetMainFrameWindow(), EditorProc, 0);
  // Escape still held is waited out so that it does not reach the view.
  for (int i = 0; i < 200 && (GetAsyncKeyState(VK_ESCAPE) & 0x8000); ++i) Sleep(10);
  if (result == IDOK) {
    // Brings back the selection from before FindCrossfade and clears the marks, which are of no
    // use outside the editor.
    ForEachObject(p, [](SampleInfo*, PlayListEntry* o) {
      if (o->ple_CrossfadeMarks & XF_WAS_SELECTED)
        o->ple_Flags |= OF_SELECTED;
      else
        o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
      o->ple_CrossfadeMarks = 0;
    });
    // The temporary pair goes first and then one named snapshot is saved, so the whole session
    // leaves a single undo entry.
    DropSnapshots(p, first, second);
    MarkVipModified(p);
    SaveUndoSnapshot(p, IDS_USE_CROSSFADE_EDITOR, 0, 0);
  } else {
    // The restore must come before the drop, which deletes the very snapshot it needs.
    ReturnToSnapshot(p, second);
    DropSnapshots(p, first, second);
  }
  // Clears the object pointers, which must not be used after the dialog: a restore may have
  // replaced the objects, and later edits may delete them.
  gEditor = EditorState{};
  RedrawProject(p);
  return result == IDOK ? IDOK : IDCANCEL;
}
