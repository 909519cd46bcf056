#include "trelvo/arrange/LinkedMoves.h"

#include <algorithm>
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

bool g_TemporaryLinking = false;

namespace {

LONG gLinkPosition = -1;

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
  if (std::is_sorted(v.begin(), v.end(), [](auto* a, auto* b) { return a->rle_Position < b->rle_Position; })) return;
  std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->rle_Position < b->rle_Position; });
  for (RubberListEntry* r : v) RemoveListEntry(r, &e.er_Count);
  for (RubberListEntry* r : v) AddListTail(&e.er_Points, r, &e.er_Count);
}

}  // namespace

bool LinkingActive() { return (Mode() & OM_LINKING) != 0 || g_TemporaryLinking; }
LONG GetLinkPosition() { return gLinkPosition; }

void MarkLinkedObjects(ProjektInfo*, SampleInfo* track, LONG position, LONG* end) {
  LONG last = -1;
  bool first = true;
  for (PlayListEntry* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) {
    if (o->ple_StartZeit < position) continue;
    if ((Mode() & OM_LINK_SILENCE) && !first && last < o->ple_StartZeit) break;
    first = false;
    last = std::max(last, o->ple_EndZeit);
    if (!(o->ple_Flags & OF_SELECTED)) o->ple_Flags |= OF_LINKED;
  }
  if (end) *end = last;
}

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
    const LONG value = EnvelopeValueAt(project, track, position + 1, kind);
    if (!PointAt(e, position)) InsertRubberPoint(track, position, value, 0, kind, 1);
    if (!PointAt(e, position + 1)) InsertRubberPoint(track, position + 1, value, RP_LINKED, kind, 1);
    if (end != -1 && anyBeforeEnd) {
      const LONG atEnd = EnvelopeValueAt(project, track, end, kind);
      InsertRubberPoint(track, end, atEnd, RP_LINKED, kind, 1);
      InsertRubberPoint(track, end + 1, atEnd, 0, kind, 1);
    }
  }
}

void MarkMarkersInSpan(ProjektInfo* project, LONG position, LONG end) {
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
    const bool in = position >= 0 && m->ple_StartZeit >= position && (end < 0 || m->ple_EndZeit <= end);
    m->ple_Flags = in ? (m->ple_Flags | OF_LINKED) : (m->ple_Flags & ~OF_LINKED);
  }
}

void MoveLinkedMarkers(ProjektInfo* project, LONG offset, LONG lowerLimit) {
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m)) {
    if (!(m->ple_Flags & OF_LINKED)) continue;
    const LONGLONG moved = static_cast<LONGLONG>(m->ple_StartZeit) + offset;
    if (moved < 0) {
      m->ple_EndZeit = m->ple_StartZeit = 0;
    } else if (moved >= lowerLimit) {
      m->ple_StartZeit = static_cast<LONG>(moved);
      m->ple_EndZeit += offset;
    }
  }
}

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
        SortPoints(e);
        MarkTrackChanged(project, t);
      }
    }
  MoveLinkedMarkers(project, offset, 0);
}

LONG PrepareLinkedMove(ProjektInfo* project, PlayListEntry* grabbed, LONG flags) {
  if (!project || !grabbed) return flags;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      o->ple_Flags &= ~OF_LINKED;
      if (!(o->ple_Flags & OF_SELECTED)) o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTION_DRAWN);
    }
  if (!LinkingActive()) return flags;
  gLinkPosition = grabbed->ple_StartZeit;
  bool processed = false;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    bool holds = (Mode() & OM_LINK_ALL) != 0;
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o && !holds; o = NextEntry(o))
      holds = (o->ple_Flags & OF_SELECTED) != 0;
    if (!holds) continue;
    LONG end = -1;
    MarkLinkedObjects(project, t, gLinkPosition, &end);
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if ((o->ple_Flags & OF_LINKED) && IsObjectMoveLocked(o)) flags |= 4;
    MarkLinkedEnvelopePoints(project, t, gLinkPosition, (Mode() & OM_LINK_SILENCE) ? end : -1);
    if (!processed) MarkMarkersInSpan(project, gLinkPosition, (Mode() & OM_LINK_SILENCE) ? end : -1);
    processed = true;
  }
  if (!processed) MarkMarkersInSpan(project, -1, -1);
  return flags;
}

void ClearLinkFlags(ProjektInfo* project, PlayListEntry*, int objectsOnly) {
  if (!project) return;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
      o->ple_Flags &= ~OF_LINKED;
      if (!(o->ple_Flags & OF_SELECTED)) o->ple_Flags &= ~static_cast<DWORD>(OF_SELECTION_DRAWN);
    }
    if (objectsOnly) continue;
    for (LONG kind = 0; kind < ENV_KINDS; ++kind)
      for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[kind].er_Points); r; r = NextEntry(r))
        r->rle_Flags &= ~RP_LINKED;
  }
  if (!objectsOnly) MarkMarkersInSpan(project, -1, -1);
  gLinkPosition = -1;
}
