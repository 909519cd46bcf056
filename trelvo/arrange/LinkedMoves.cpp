/*
 * Decides what travels along when an object is moved: later objects, envelope points and markers
 * while linking is active, or else the envelopes under the selected objects. PrepareLinkedMove
 * sets the link marks or lifts the envelopes into gCarry, MoveLinkedThings shifts marked points
 * and markers, and ClearLinkFlags puts carried envelopes down and removes the marks. Collecting
 * takes points out of the track curves, so a prepared move has to be finished with ClearLinkFlags,
 * objectsOnly being 0, for them to return.
 */
#include "trelvo/arrange/LinkedMoves.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectMouse.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// Turns linking on regardless of the object mode; LinkingActive accepts either one.
bool g_TemporaryLinking = false;

namespace {

// The start of the grabbed object during a linked move, -1 otherwise.
LONG gLinkPosition = -1;

// The envelopes an object carries during a move: per kind its points
// relative to the object's start, and where it came from.
struct CarriedPoint {
  LONG cp_Offset;
  LONG cp_Value;
  // A factor of 0.0 marks a point made up at an object's edge; ReapplyCarry then computes the
  // factor for the track it lands on.
  double cp_Factor;
};
// Project and track index are kept to tell on landing whether the object went elsewhere, which
// decides whether an envelope may be switched on there.
struct EnvelopeCarry {
  std::vector<CarriedPoint> ec_Points[ENV_KINDS];
  bool ec_Used[ENV_KINDS] = {};
  ProjektInfo* ec_Source = nullptr;
  LONG ec_Track = -1;
  bool ec_SourceEnabled[ENV_KINDS] = {};
};
// Keyed by the object's address. An entry must be freed before its object is deleted, or a new
// object at the same address would inherit the envelopes.
std::unordered_map<const PlayListEntry*, EnvelopeCarry> gCarry;

LONG IndexOf(ProjektInfo* project, const SampleInfo* track) {
  LONG i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++i)
    if (t == track) return i;
  return -1;
}

LONG Mode() { return g_Settings.ObjectMode; }

RubberListEntry* PointAt(EnvelopeRecord& e, LONG position) {
  for (auto* r = FirstEntry<RubberListEntry>(&e.er_Points); r; r = NextEntry(r))
    if (r->rle_Position == position) return r;
  return nullptr;
}

// Puts the points back in position order (stable: equal positions keep
// their order), after a move of some of them.
void SortPoints(EnvelopeRecord& e) {
  std::vector<RubberListEntry*> v;
  for (auto* r = FirstEntry<RubberListEntry>(&e.er_Points); r; r = NextEntry(r)) v.push_back(r);
  // Equal positions count as sorted, so the list is relinked only when a point really passed
  // another.
  if (std::is_sorted(v.begin(), v.end(), [](auto* a, auto* b) { return a->rle_Position < b->rle_Position; })) return;
  std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->rle_Position < b->rle_Position; });
  for (RubberListEntry* r : v) RemoveListEntry(r, &e.er_Count);
  for (RubberListEntry* r : v) AddListTail(&e.er_Points, r, &e.er_Count);
}

}  // namespace

bool LinkingActive() { return (Mode() & OM_LINKING) != 0 || g_TemporaryLinking; }
LONG GetLinkPosition() { return gLinkPosition; }

// Relies on the objects being in start order. Objects that begin before the position are skipped,
// even if they reach past it. The end comes back as -1 when no object starts at or after the
// position.
void MarkLinkedObjects(ProjektInfo*, SampleInfo* track, LONG position, LONG* end) {
  LONG last = -1;
  bool first = true;
  for (PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    if (o->ple_StartZeit < position) continue;
    // With this mode the chain stops at the first gap. From position 1000, objects 1000-2000 and
    // 1900-3000 belong to it, one at 3500 does not, and the end is 3000. An object starting
    // exactly at 3000 would still join.
    if ((Mode() & OM_LINK_SILENCE) && !first && last < o->ple_StartZeit) break;
    first = false;
    last = std::max(last, o->ple_EndZeit);
    // Selected objects extend the chain but get no link mark, as the selection flag already covers
    // them.
    if (!(o->ple_Flags & OF_SELECTED)) o->ple_Flags |= OF_LINKED;
  }
  if (end) *end = last;
}

// Cuts the curve so that the linked part can move without bending the rest. For position 1000 and
// end 3000, points at 1000 and 3001 stay while those at 1001 and 3000 travel. An end of -1 leaves
// the span open.
void MarkLinkedEnvelopePoints(ProjektInfo* project, SampleInfo* track, LONG position, LONG end) {
  for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
    if (!IsEnvelopeEnabled(track, kind)) continue;
    EnvelopeRecord& e = track->si_Envelopes[kind];
    bool anyBeforeEnd = false;
    for (auto* r = FirstEntry<RubberListEntry>(&e.er_Points); r; r = NextEntry(r))
      if (r->rle_Position > position && (end == -1 || r->rle_Position <= end)) {
        r->rle_Flags |= RP_LINKED;
        anyBeforeEnd = true;
      }
    // Read before any point is inserted, and used on both sides of the cut so that the curve is
    // level there.
    const LONG value = EnvelopeValueAt(project, track, position + 1, kind);
    if (!PointAt(e, position)) InsertRubberPoint(track, position, value, 0, kind, 1);
    if (!PointAt(e, position + 1)) InsertRubberPoint(track, position + 1, value, RP_LINKED, kind, 1);
    // The cut at the end is made only if the span held points of its own; those just inserted do
    // not count.
    if (end != -1 && anyBeforeEnd) {
      const LONG atEnd = EnvelopeValueAt(project, track, end, kind);
      InsertRubberPoint(track, end, atEnd, RP_LINKED, kind, 1);
      InsertRubberPoint(track, end + 1, atEnd, 0, kind, 1);
    }
  }
}

// A marker must lie entirely inside the span to be linked. A negative position matches nothing and
// so clears all marks; a negative end means no upper bound.
void MarkMarkersInSpan(ProjektInfo* project, LONG position, LONG end) {
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
    const bool in = position >= 0 && m->ple_StartZeit >= position && (end < 0 || m->ple_EndZeit <= end);
    m->ple_Flags = in ? (m->ple_Flags | OF_LINKED) : (m->ple_Flags & ~OF_LINKED);
  }
}

void MoveLinkedMarkers(ProjektInfo* project, LONG offset, LONG lowerLimit) {
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
    if (!(m->ple_Flags & OF_LINKED)) continue;
    // Added in 64 bits, so that a large offset cannot overflow before the comparison.
    const LONGLONG moved = static_cast<LONGLONG>(m->ple_StartZeit) + offset;
    // A marker pushed below zero shrinks to a point at zero. One that would land between zero and
    // the lower limit stays where it is.
    if (moved < 0) {
      m->ple_EndZeit = m->ple_StartZeit = 0;
    } else if (moved >= lowerLimit) {
      m->ple_StartZeit = static_cast<LONG>(moved);
      m->ple_EndZeit += offset;
    }
  }
}

// The offset is relative to the present positions, so repeated calls during a drag must pass the
// increment since the last call, not the total.
void MoveLinkedThings(ProjektInfo* project, LONG offset) {
  if (!project || offset == 0) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
      EnvelopeRecord& e = t->si_Envelopes[kind];
      bool moved = false;
      for (auto* r = FirstEntry<RubberListEntry>(&e.er_Points); r; r = NextEntry(r))
        if (r->rle_Flags & RP_LINKED) {
          r->rle_Position = std::max<LONG>(0, r->rle_Position + offset);
          moved = true;
        }
      if (moved) {
        // Marked points may have passed unmarked ones, or several may have been held at 0, so the
        // order is restored before the curve is used again.
        SortPoints(e);
        MarkTrackChanged(project, t);
      }
    }
  MoveLinkedMarkers(project, offset, 0);
}

// Returns the given flags, with the bit of value 4 added when a linked object is locked against
// moving.
LONG PrepareLinkedMove(ProjektInfo* project, PlayListEntry* grabbed, LONG flags) {
  if (!project || !grabbed) return flags;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      o->ple_Flags &= ~OF_LINKED;
      if (!(o->ple_Flags & OF_SELECTED)) o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTION_DRAWN);
    }
  if (!LinkingActive()) {
    // With linking off, only the curves of the selected objects travel, and no link marks are set.
    if (Mode() & OM_LINK_CURVES) CollectEnvelopesOfAllTracks(project);
    return flags;
  }
  gLinkPosition = grabbed->ple_StartZeit;
  bool processed = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    // With this mode each track takes part; otherwise only tracks that hold a selected object do.
    bool holds = (Mode() & OM_LINK_ALL) != 0;
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o && !holds; o = NextEntry(o))
      holds = (o->ple_Flags & OF_SELECTED) != 0;
    if (!holds) continue;
    LONG end = -1;
    MarkLinkedObjects(project, t, gLinkPosition, &end);
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if ((o->ple_Flags & OF_LINKED) && IsObjectMoveLocked(o)) flags |= 4;
    MarkLinkedEnvelopePoints(project, t, gLinkPosition, (Mode() & OM_LINK_SILENCE) ? end : -1);
    // Markers belong to the project and not to a track, so they are marked once, with the end
    // found on the first track that takes part.
    if (!processed) MarkMarkersInSpan(project, gLinkPosition, (Mode() & OM_LINK_SILENCE) ? end : -1);
    processed = true;
  }
  if (!processed) MarkMarkersInSpan(project, -1, -1);
  return flags;
}

// Asks LinkingActive again, so the mode must be the same as in PrepareLinkedMove; otherwise
// carried envelopes would not be put down here.
void ClearLinkFlags(ProjektInfo* project, PlayListEntry*, int objectsOnly) {
  if (!project) return;
  if (!LinkingActive()) {
    // The carried envelopes land where their objects went.
    if ((Mode() & OM_LINK_CURVES) && !objectsOnly && !gCarry.empty()) {
      // PrepareLinkedMove collects from one project after emptying the map, so any entry can name
      // the source.
      ProjektInfo* source = gCarry.begin()->second.ec_Source;
      ReapplyEnvelopesOfObjects(project, source ? source : project, 0);
    }
  }
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      o->ple_Flags &= ~OF_LINKED;
      if (!(o->ple_Flags & OF_SELECTED)) o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTION_DRAWN);
    }
    // With objectsOnly, points and markers keep their marks, though the link position is still
    // reset.
    if (objectsOnly) continue;
    for (LONG kind = 0; kind < ENV_KINDS; ++kind)
      for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[kind].er_Points); r; r = NextEntry(r))
        r->rle_Flags &= ~RP_LINKED;
  }
  if (!objectsOnly) MarkMarkersInSpan(project, -1, -1);
  gLinkPosition = -1;
}

// ---- Envelopes that travel with their objects ------------------------------------------------------

void FreeObjectEnvelopeCarry(PlayListEntry* object) { gCarry.erase(object); }

bool HasEnvelopeCarry(const PlayListEntry* object) { return gCarry.count(object) != 0; }
bool HasAnyEnvelopeCarry() { return !gCarry.empty(); }

void CollectEnvelopesOfObjects(ProjektInfo* project, SampleInfo* track) {
  if (!project || !track) return;
  const LONG index = IndexOf(project, track);
  for (PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    if (!(o->ple_Flags & OF_SELECTED)) continue;
    EnvelopeCarry& c = gCarry[o];
    // Drops what an earlier collection left for this object, so that points are not carried twice.
    c = EnvelopeCarry{};
    c.ec_Source = project;
    c.ec_Track = index;
    const LONG b = o->ple_StartZeit, a = o->ple_EndZeit;
    const PlayListEntry* previous = PrevEntry(o);
    const PlayListEntry* next = NextEntry(o);
    for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
      if (!IsEnvelopeEnabled(track, kind)) continue;
      c.ec_Used[kind] = c.ec_SourceEnabled[kind] = true;
      std::vector<CarriedPoint>& list = c.ec_Points[kind];
      EnvelopeRecord& e = track->si_Envelopes[kind];
      // Both edge values are read before points are removed, since removal changes the curve.
      const LONG atStart = EnvelopeValueAt(project, track, b, kind);
      const LONG atEnd = EnvelopeValueAt(project, track, a, kind);
      bool any = false, atA = false;
      for (auto* r = FirstEntry<RubberListEntry>(&e.er_Points); r;) {
        // Fetched first, because the point may be removed below.
        auto* following = NextEntry(r);
        const LONG at = r->rle_Position;
        if (at >= b && at <= a) {
          // The carried curve always gets a point at each edge. An object from 1000 to 2000 with
          // one point at 1500 carries offsets 0, 500 and 1000, the outer two with the values the
          // curve had there.
          if (!any && at != b) list.push_back(CarriedPoint{0, atStart, 0.0});
          any = true;
          atA = atA || at == a;
          list.push_back(CarriedPoint{at - b, r->rle_Value, r->rle_Factor});
          // A point a neighbour stands on stays for it.
          const bool shared = (previous && previous->ple_EndZeit >= at) || (next && next->ple_StartZeit <= at);
          if (!shared) {
            RemoveEnvelopePoint(&e, r);
            MarkTrackChanged(project, track);
          }
        }
        r = following;
      }
      if (!any) list.push_back(CarriedPoint{0, atStart, 0.0});
      if (!atA) list.push_back(CarriedPoint{a - b, atEnd, 0.0});
    }
  }
}

void CollectEnvelopesOfAllTracks(ProjektInfo* project) {
  if (!project) return;
  gCarry.clear();
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    CollectEnvelopesOfObjects(project, t);
}

// Only volume and panorama have a track flag to set here; for another kind nothing happens and the
// track is not marked as changed.
void EnableTrackEnvelope(ProjektInfo* project, SampleInfo* track, LONG kind) {
  if (!track) return;
  if (kind == ENV_VOLUME)
    track->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  else if (kind == ENV_PANORAMA)
    track->si_TrackFlags |= TF_PAN_ENVELOPE;
  else
    return;
  if (project) MarkTrackChanged(project, track);
}

namespace {

// The carried envelopes of one object at its place on track `t` (index
// `index`) of `project`.
void ReapplyCarry(ProjektInfo* project, SampleInfo* t, LONG index, PlayListEntry* o, const EnvelopeCarry& c) {
  // Back on its own track an object does not switch an envelope on; if the envelope was turned off
  // meanwhile, its points are skipped.
  const bool moved = index != c.ec_Track || project != c.ec_Source;
  for (LONG kind = 0; kind < ENV_KINDS; ++kind) {
    if (!c.ec_Used[kind]) continue;
    if (moved) {
      // To another track or project only volume, panorama and kind 3 go.
      if (kind == 2 || !c.ec_SourceEnabled[kind]) continue;
      if (!IsEnvelopeEnabled(t, kind)) EnableTrackEnvelope(project, t, kind);
    }
    // This also decides about kinds EnableTrackEnvelope cannot switch on: they land only where the
    // track already uses them.
    if (!IsEnvelopeEnabled(t, kind)) continue;
    EnvelopeRecord& e = t->si_Envelopes[kind];
    // Points already under the object, both edges included, give way to the carried ones.
    for (auto* r = FirstEntry<RubberListEntry>(&e.er_Points); r;) {
      auto* following = NextEntry(r);
      if (r->rle_Position >= o->ple_StartZeit && r->rle_Position <= o->ple_EndZeit) RemoveEnvelopePoint(&e, r);
      r = following;
    }
    for (const CarriedPoint& cp : c.ec_Points[kind]) {
      // Points beyond a shortened object gather at its end: offset 1000 on an object now at
      // 5000-5600 lands at 5600 instead of 6000.
      const LONG at = static_cast<LONG>(
          std::min<LONGLONG>(static_cast<LONGLONG>(o->ple_StartZeit) + cp.cp_Offset, o->ple_EndZeit));
      if (RubberListEntry* r = InsertRubberPoint(t, at, cp.cp_Value, 0, kind, 1))
        r->rle_Factor = cp.cp_Factor != 0.0 ? cp.cp_Factor : EnvelopePointFactor(t, kind, cp.cp_Value);
    }
    MarkTrackChanged(project, t);
  }
}

}  // namespace

void ReapplyEnvelopesOfObjects(ProjektInfo* project, ProjektInfo* source, int keep) {
  if (!project) return;
  // Every object that carries envelopes takes them back, where it went or
  // (not moved, or left behind by a copy) where it stands.
  ProjektInfo* const projects[] = {project, source != project ? source : nullptr};
  // When source and project are the same, the second slot is null, so nothing is put down twice.
  for (ProjektInfo* p : projects) {
    if (!p) continue;
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++index)
      for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        auto found = gCarry.find(o);
        if (found != gCarry.end()) ReapplyCarry(p, t, index, o, found->second);
      }
  }
  // With keep set, the carries stay for another round; otherwise those whose object was found in
  // neither project are dropped as well.
  if (!keep) gCarry.clear();
}

void ReapplyEnvelopesOfProject(ProjektInfo* project) { ReapplyEnvelopesOfObjects(project, project, 0); }

// Marks only a selected object that overlaps the unselected one directly before it. With a
// predecessor ending at 2000, a start at 1900 makes a crossfade and a start at 2000 does not.
// Pairs selected together are left as they are.
void MarkCrossfadeOverlaps(ProjektInfo* project) {
  if (!project || !project->pi_AutoCrossfade) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    PlayListEntry* previous = nullptr;
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; previous = o, o = NextEntry(o)) {
      if (!previous || !(o->ple_Flags & OF_SELECTED) || (previous->ple_Flags & OF_SELECTED)) continue;
      if (!(o->ple_Flags & OF_CROSSFADE) && o->ple_StartZeit < previous->ple_EndZeit) o->ple_Flags |= OF_CROSSFADE;
    }
  }
}
