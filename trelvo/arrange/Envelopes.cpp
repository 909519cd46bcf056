/*
 * Keeps each track's curves as position-ordered point lists, one per kind, and evaluates them by
 * straight lines between neighbouring points. InsertRubberPoint finds a point's place in the
 * order, while AppendRubberPoint leaves the order to its caller; copying, merging and automation
 * recording are built on these two and on RemoveEnvelopePoint, which also frees. An inserted point
 * holds its value and a factor relative to the track's level, and RescaleRubberBand turns the
 * factor back into a value when that level changes. The shifting functions rewrite positions in
 * place, so their mappings must never swap two points.
 */
#include "trelvo/arrange/Envelopes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr const char* kSourceName = "RUBBER";
// Assigned over the whole flags word while points are copied, so the track's other flags,
// TF_LINKED_PAIR among them, are gone until the copying function stores a real word again.
constexpr DWORD kForcedFlags = TF_VOLUME_ENVELOPE | TF_PAN_ENVELOPE;

// Guards the index into si_Envelopes; functions that skip it test IsEnvelopeEnabled first, which
// holds for two kinds alone.
bool ValidKind(LONG kind) { return kind >= 0 && kind < ENV_KINDS; }

EnvelopeRecord& Envelope(SampleInfo* track, LONG kind) { return track->si_Envelopes[kind]; }

// The track's level that a point's factor refers to.
LONG Level(const SampleInfo* track, LONG kind) {
  if (kind == ENV_VOLUME) return track->si_Volume;
  // The pan goes in with its own sign, whereas EnvelopeReference negates it: a point lying on the
  // reference line has value -pan and therefore factor 0.
  if (kind == ENV_PANORAMA) return track->si_Pan;
  return 0;
}

// A snapshot in list order, so an index into it is the track's number; empty for a null project.
std::vector<SampleInfo*> Tracks(ProjektInfo* project) {
  std::vector<SampleInfo*> v;
  if (project)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) v.push_back(t);
  return v;
}

// The other member of a linked pair: the track after a left member, the
// one before a right member.
SampleInfo* LinkedPartner(SampleInfo* track) {
  if (!track || !(track->si_TrackFlags & TF_LINKED_PAIR)) return nullptr;
  if (track->si_Flags & SI_LEFT) return NextEntry(track);
  if (track->si_Flags & SI_RIGHT) return PrevEntry(track);
  return nullptr;
}

// The curve switches of the track follow its flags word.
void SyncEnvelopeSwitches(SampleInfo* track) {
  // Has to run after si_TrackFlags holds its final word, as in CopyRubberBands.
  track->si_Envelopes[ENV_VOLUME].er_Active = (track->si_TrackFlags & TF_VOLUME_ENVELOPE) ? 1 : 0;
  track->si_Envelopes[ENV_PANORAMA].er_Active = (track->si_TrackFlags & TF_PAN_ENVELOPE) ? 1 : 0;
}

// Removes the points for which `drop` holds.
template <typename Drop>
void RemovePointsIf(EnvelopeRecord& e, Drop drop) {
  for (auto* p = FirstEntry<RubberListEntry>(&e.er_Points); p;) {
    // Fetched before the test, because removing p frees it.
    auto* next = NextEntry(p);
    if (drop(p)) RemoveEnvelopePoint(&e, p);
    p = next;
  }
}

// Visits switched-off kinds too. The visitor may change a point but must not free it, since the
// next entry is read from it afterwards.
template <typename Visit>
void ForEachPoint(ProjektInfo* project, Visit visit) {
  for (SampleInfo* t : Tracks(project))
    for (LONG k = 0; k < ENV_KINDS; ++k)
      for (auto* p = FirstEntry<RubberListEntry>(&t->si_Envelopes[k].er_Points); p; p = NextEntry(p)) visit(p);
}

}  // namespace

bool IsEnvelopeEnabled(const SampleInfo* track, LONG kind) {
  if (!track) return false;
  if (kind == ENV_VOLUME) return (track->si_TrackFlags & TF_VOLUME_ENVELOPE) != 0;
  if (kind == ENV_PANORAMA) return (track->si_TrackFlags & TF_PAN_ENVELOPE) != 0;
  // Other kinds have no switch, so inserting into them needs `force`.
  return false;
}

// The value of a curve without points; EnvelopeValueAt also starts and ends every curve on it.
LONG EnvelopeReference(const SampleInfo* track, LONG kind) {
  switch (kind) {
    case ENV_VOLUME: return track ? track->si_Volume : 0;
    case ENV_PANORAMA: return track ? -track->si_Pan : 0;
    case 3: return 11119;
    default: return 0;
  }
}

COLORREF EnvelopeColour(const SampleInfo*, LONG kind) {
  switch (kind) {
    case ENV_VOLUME: return g_Colors.RubberBands;
    case ENV_PANORAMA: return g_Colors.PanoramaRubberBands;
    // COLORREF keeps blue in its high byte, so this is pure blue.
    case 3: return 0xff0000;
    default: return 0;
  }
}

double EnvelopePointFactor(const SampleInfo* track, LONG kind, LONG value) {
  if (!track) return 0.0;
  // The extra 0.1 keeps the divisor above zero at the lowest level: -32768 gives 0.1. A point at
  // the track's own level has factor 1.0.
  if (kind == ENV_VOLUME) return (value + 32768.1) / (Level(track, kind) + 32768.1);
  if (kind == ENV_PANORAMA) return static_cast<double>(value) + Level(track, kind);
  return 0.0;
}

// Walks the points with q as the last one passed, starting from an implied point (0, reference).
// The first point at or beyond `position` ends the segment. With reference 0 and a first point of
// 1000 at 100, position 50 gives 0 + 50 * 1000 / 100 = 500. Past the last point and the project's
// end the result is the reference.
LONG EnvelopeValueAt(ProjektInfo* project, SampleInfo* track, LONG position, LONG kind) {
  if (!track || !ValidKind(kind)) return 0;
  const LONG reference = EnvelopeReference(track, kind);
  const LONG length = project ? project->pi_Length : 0;
  LONG result = reference;
  {
    CListLock lock;
    LONG qPos = 0, qValue = reference;
    bool decided = false;
    auto consider = [&](LONG pPos, LONG pValue) {
      if (decided) return;
      // A point at q's own position cannot end a segment, which would divide by zero; it replaces
      // q instead. Two points at 100 with values 10 and 50 thus make a step: position 100 still
      // gives 10, and 101 starts out from 50.
      if (pPos >= position && pPos != qPos) {
        if (qPos < position)
          // 64-bit: position and value spans of a long project overflow 32 bits.
          result = static_cast<LONG>(qValue + (static_cast<LONGLONG>(position) - qPos) *
                                                  (static_cast<LONGLONG>(pValue) - qValue) /
                                                  (static_cast<LONGLONG>(pPos) - qPos));
        else
          result = qValue;
        decided = true;
        return;
      }
      qPos = pPos;
      qValue = pValue;
    };
    // If the lock isn't held the points are left out, and the result is the plain reference.
    if (lock.IsHeld())
      for (auto* p = FirstEntry<RubberListEntry>(&track->si_Envelopes[kind].er_Points); p && !decided; p = NextEntry(p))
        consider(p->rle_Position, p->rle_Value);
    // An implied last point brings the curve back to the reference at the project's end.
    consider(length, reference);
    if (!decided) result = qValue;
  }
  // Volume stays unclamped because its points may lie far above 32767; RescaleRubberBand lets them
  // reach 8388607.
  if (kind != ENV_VOLUME) result = std::clamp<LONG>(result, -32768, 32767);
  return result;
}

// A null project gives 0 here, while EnvelopeValueAt would still evaluate the points.
LONG VolumeEnvelopeValueAt(ProjektInfo* project, SampleInfo* track, LONG position) {
  return project && track ? EnvelopeValueAt(project, track, position, ENV_VOLUME) : 0;
}

LONG PanoramaEnvelopeValueAt(ProjektInfo* project, SampleInfo* track, LONG position) {
  return project && track ? EnvelopeValueAt(project, track, position, ENV_PANORAMA) : 0;
}

// Places the new point behind those already at its position, so two points there form a vertical
// step in the order they were set. Returns null for a bad kind, a switched-off envelope without
// `force`, or a failed allocation.
RubberListEntry* InsertRubberPoint(SampleInfo* track, LONG position, LONG value, DWORD flags, LONG kind, int force) {
  if (!track || !ValidKind(kind)) return nullptr;
  if (!force && !IsEnvelopeEnabled(track, kind)) return nullptr;
  EnvelopeRecord& e = Envelope(track, kind);
  const double factor = EnvelopePointFactor(track, kind, value);
  RubberListEntry* after = nullptr;
  int atPosition = 0;
  for (auto* q = FirstEntry<RubberListEntry>(&e.er_Points); q && q->rle_Position <= position; q = NextEntry(q)) {
    after = q;
    if (q->rle_Position == position) ++atPosition;
  }
  // Shifting can pile up more than two points at one position, hence the test for two or more;
  // `after` is then the last of them.
  if (atPosition >= 2) {
    // A third point at one position overwrites the later of the two.
    after->rle_Value = value;
    after->rle_Factor = factor;
    after->rle_Flags = flags;
    return after;
  }
  RubberListEntry* p = CreateRubberListEntry(kSourceName, __LINE__);
  if (!p) return nullptr;
  p->rle_Position = position;
  p->rle_Value = value;
  p->rle_Factor = factor;
  p->rle_Flags = flags;
  p->rle_Flags2 = 0;
  InsertListEntry(&e.er_Points, p, after, &e.er_Count);
  return p;
}

// Skips the search for a place, so callers must append in ascending position. The factor isn't set
// either: the caller fills it in, as CopyRubberBands does.
RubberListEntry* AppendRubberPoint(SampleInfo* track, LONG position, LONG value, DWORD flags, LONG kind, int force) {
  if (!track || !ValidKind(kind)) return nullptr;
  if (!force && !IsEnvelopeEnabled(track, kind)) return nullptr;
  RubberListEntry* p = CreateRubberListEntry(kSourceName, __LINE__);
  if (!p) return nullptr;
  p->rle_Position = position;
  p->rle_Value = value;
  p->rle_Flags = flags;
  p->rle_Flags2 = 0;
  EnvelopeRecord& e = Envelope(track, kind);
  AddListTail(&e.er_Points, p, &e.er_Count);
  return p;
}

// The point is freed, so the caller's pointer is dead afterwards.
void RemoveEnvelopePoint(EnvelopeRecord* list, RubberListEntry* point) {
  if (!list || !point) return;
  RemoveListEntry(point, &list->er_Count);
  FreeRubberListEntry(point);
}

void DeleteEnvelopePoint(SampleInfo* track, RubberListEntry* point, LONG kind, int linked) {
  if (!track || !point || !ValidKind(kind)) return;
  // The partner goes first, because its copies are found by comparing position and value with
  // `point`, which the last line frees.
  if (linked)
    if (SampleInfo* partner = LinkedPartner(track))
      RemovePointsIf(Envelope(partner, kind), [&](RubberListEntry* q) {
        return q->rle_Position == point->rle_Position && q->rle_Value == point->rle_Value;
      });
  RemoveEnvelopePoint(&Envelope(track, kind), point);
}

// The end at `from` is deleted and the end at `to` survives, in either direction: 100 to 200
// removes 100..199, and 200 to 100 removes 101..200. Equal ends remove nothing.
void DeletePointsInSpan(ProjektInfo*, SampleInfo* track, LONG from, LONG to, LONG kind) {
  if (!track || !IsEnvelopeEnabled(track, kind)) return;
  const LONG lo = std::min(from, to), hi = std::max(from, to);
  if (from >= to)
    RemovePointsIf(Envelope(track, kind), [&](RubberListEntry* p) { return p->rle_Position > lo && p->rle_Position <= hi; });
  else
    RemovePointsIf(Envelope(track, kind), [&](RubberListEntry* p) { return p->rle_Position >= lo && p->rle_Position < hi; });
}

// Of three neighbours with the same value the middle one adds nothing to the line and is freed.
// `point` itself survives, so the caller may go on using it.
void RemoveRedundantMiddlePoint(SampleInfo* track, RubberListEntry* point, LONG kind) {
  if (!track || !point || !ValidKind(kind)) return;
  RubberListEntry* prev = PrevEntry(point);
  RubberListEntry* before = prev ? PrevEntry(prev) : nullptr;
  if (prev && before && prev->rle_Value == point->rle_Value && before->rle_Value == point->rle_Value)
    RemoveEnvelopePoint(&Envelope(track, kind), prev);
}

LONG DeleteSelectedEnvelopePoints(ProjektInfo* project) {
  LONG removed = 0;
  for (LONG k = 0; k < ENV_KINDS; ++k) removed += DeleteSelectedCurvePoints(project, k);
  return removed;
}

// Switched-off envelopes are included, and a linked partner's copies go only if they are selected
// themselves.
LONG DeleteSelectedCurvePoints(ProjektInfo* project, LONG kind) {
  LONG removed = 0;
  if (!ValidKind(kind)) return 0;
  for (SampleInfo* t : Tracks(project))
    RemovePointsIf(Envelope(t, kind), [&](RubberListEntry* p) {
      const bool selected = (p->rle_Flags & RP_SELECTED) != 0;
      removed += selected;
      return selected;
    });
  return removed;
}

// Takes points from `from` to `to`, both included, and rebases them: with `from` 1000, a point at
// 1500 lands at 500. The target's own points stay, so `append` suits lists that hold nothing later
// than the copied points. Copying stops at the first track number outside either project.
void CopyRubberBands(ProjektInfo* source, ProjektInfo* target, LONG from, LONG to, LONG firstSource,
                     LONG firstTarget, LONG count, int append) {
  if (!source || !target || source->pi_Type != PROJECT_VIP || target->pi_Type != PROJECT_VIP) return;
  const std::vector<SampleInfo*> s = Tracks(source), t = Tracks(target);
  for (LONG i = 0; i < count; ++i) {
    const LONG a = firstSource + i, b = firstTarget + i;
    if (a < 0 || b < 0 || a >= static_cast<LONG>(s.size()) || b >= static_cast<LONG>(t.size())) break;
    SampleInfo* from_ = s[a];
    SampleInfo* to_ = t[b];
    to_->si_Volume = from_->si_Volume;
    to_->si_TrackFlags = kForcedFlags;
    for (LONG k = 0; k < ENV_KINDS; ++k)
      for (auto* p = FirstEntry<RubberListEntry>(&from_->si_Envelopes[k].er_Points); p; p = NextEntry(p)) {
        if (p->rle_Position < from || p->rle_Position > to) continue;
        RubberListEntry* c = append ? AppendRubberPoint(to_, p->rle_Position - from, p->rle_Value, p->rle_Flags, k, 1)
                                    : InsertRubberPoint(to_, p->rle_Position - from, p->rle_Value, p->rle_Flags, k, 1);
        // Copied rather than computed: appending sets no factor, and inserting would measure
        // panorama against the target's old pan, which is replaced only after this loop.
        if (c) c->rle_Factor = p->rle_Factor;
      }
    to_->si_TrackFlags = from_->si_TrackFlags;
    to_->si_Volume = from_->si_Volume;
    to_->si_Pan = from_->si_Pan;
    to_->si_VolumeRef = from_->si_VolumeRef;
    std::memcpy(to_->si_Name, from_->si_Name, sizeof to_->si_Name);
    SyncEnvelopeSwitches(to_);
  }
}

// Pairs tracks by number and ignores the surplus of the longer project. Values are taken over
// unchanged, while the factors are computed anew from the target's levels.
void AddEnvelopesFromProject(ProjektInfo* source, ProjektInfo* target, LONG offset) {
  if (!source || !target) return;
  const std::vector<SampleInfo*> s = Tracks(source), t = Tracks(target);
  for (size_t i = 0; i < std::min(s.size(), t.size()); ++i) {
    const DWORD flags = t[i]->si_TrackFlags;
    t[i]->si_TrackFlags = kForcedFlags;
    for (LONG k = 0; k < ENV_KINDS; ++k)
      for (auto* p = FirstEntry<RubberListEntry>(&s[i]->si_Envelopes[k].er_Points); p; p = NextEntry(p))
        InsertRubberPoint(t[i], offset + p->rle_Position, p->rle_Value, p->rle_Flags, k, 1);
    t[i]->si_TrackFlags = flags;
  }
}

// With a = 100 and b = 300, mode 1 closes the span (350 becomes 150, 200 becomes 100), mode 2
// opens a gap behind a (150 becomes 350), and mode 3 keeps just the span (200 becomes 100, 50
// becomes 0, 400 becomes the project length as it stands at the call). Points are moved together,
// not deleted. The order holds as long as a <= b and, in mode 3, the length is at least b - a.
void ShiftEnvelopes(ProjektInfo* project, LONG a, LONG b, LONG mode) {
  if (!project || project->pi_Type != PROJECT_VIP || mode < 1 || mode > 3) return;
  const LONG length = project->pi_Length;
  ForEachPoint(project, [&](RubberListEntry* p) {
    LONG& at = p->rle_Position;
    switch (mode) {
      case 1:
        if (at > b)
          at += a - b;
        else if (at > a)
          at = a;
        break;
      case 2:
        if (at > a) at += b - a;
        break;
      case 3:
        if (at > b)
          at = length;
        else if (at >= a)
          at -= a;
        else
          at = 0;
        break;
    }
  });
}

// Modes 1 and 2 of ShiftEnvelopes for a single track, without the test of the project type.
void ShiftTrackEnvelopes(SampleInfo* track, LONG a, LONG b, LONG mode) {
  if (!track || (mode != 1 && mode != 2)) return;
  for (LONG k = 0; k < ENV_KINDS; ++k)
    for (auto* p = FirstEntry<RubberListEntry>(&track->si_Envelopes[k].er_Points); p; p = NextEntry(p)) {
      LONG& at = p->rle_Position;
      if (mode == 1) {
        if (at > b)
          at += a - b;
        else if (at > a)
          at = a;
      } else if (at > a) {
        at += b - a;
      }
    }
}

void HalveEnvelopePositions(ProjektInfo* project) {
  // Integer division keeps the order but can merge neighbours: 100 and 101 both become 50.
  ForEachPoint(project, [](RubberListEntry* p) { p->rle_Position /= 2; });
}

// Clears a up to but not including b in all kinds. With a = 100, b = 300 and closeGap, a point at
// 250 goes and one at 300 lands on 100.
void DeleteEnvelopeSpan(SampleInfo* track, LONG a, LONG b, int closeGap) {
  if (!track) return;
  for (LONG k = 0; k < ENV_KINDS; ++k) {
    EnvelopeRecord& e = Envelope(track, k);
    RemovePointsIf(e, [&](RubberListEntry* p) { return p->rle_Position >= a && p->rle_Position < b; });
    // A point at b itself moves too: the list stays in order.
    if (closeGap)
      for (auto* p = FirstEntry<RubberListEntry>(&e.er_Points); p; p = NextEntry(p))
        if (p->rle_Position >= b) p->rle_Position -= b - a;
  }
}

// Undoes EnvelopePointFactor for the new level; the old level isn't needed because the factor
// already accounts for it. Factors are left untouched, so rounding and clamping don't add up over
// repeated level changes.
void RescaleRubberBand(SampleInfo* track, LONG, LONG level, LONG kind) {
  if (!track || !IsEnvelopeEnabled(track, kind)) return;
  for (auto* p = FirstEntry<RubberListEntry>(&Envelope(track, kind).er_Points); p; p = NextEntry(p)) {
    if (kind == ENV_PANORAMA) {
      p->rle_Value = static_cast<LONG>(std::trunc(p->rle_Factor - level));
    } else {
      // At level 1000 a factor of 1.0 gives 33768.1 - 32768.0 = 1000.1, truncated to 1000.
      const double v = (level + 32768.1) * p->rle_Factor - 32768.0;
      // Clamped before the cast, since a large factor could exceed what a LONG holds.
      p->rle_Value = static_cast<LONG>(std::trunc(std::clamp(v, -32768.0, 8388607.0)));
    }
  }
}

void WriteEnvelopeAutomation(AudioOutUnit* unit, ProjektInfo* project, SampleInfo* track, LONG value, LONG previous,
                             LONG current, LONG kind) {
  if (!unit || !track) return;
  const LONGLONG e = unit->pu_Frames;
  const LONG s = unit->pu_StartPosition, t = unit->pu_PlayEnd;
  RubberListEntry* point = nullptr;
  // Ordinary progress is more than half a block and less than two: with 1000 frames and `previous`
  // 5000, positions 5501 to 6999 count as continuous. e is 64-bit, so the sums cannot overflow.
  if (current >= previous + 2 * e || current <= previous + e / 2) {
    // A jump: only a return to the start of the played span writes.
    const LONGLONG back = previous - e;
    if (GetPlaySpeed() > 0.5 && current >= s && current <= t && back >= s && back <= t) {
      // Clears from the span's start up to `current` and sets the value at the start; the shared
      // insert below then sets it at `current`, which makes the stretch between them flat.
      DeletePointsInSpan(project, track, s, current, kind);
      point = InsertRubberPoint(track, s, value, 0, kind, 0);
      if (point) RemoveRedundantMiddlePoint(track, point, kind);
    } else {
      return;
    }
  } else {
    // `current` is passed first on purpose: this removes (previous, current] and keeps the point
    // at `previous`. Swapped, it would delete that one and leave an old point at `current`.
    DeletePointsInSpan(project, track, current, previous, kind);
  }
  point = InsertRubberPoint(track, current, value, 0, kind, 0);
  // While the value is held, each new point makes the one before it redundant, so a flat stretch
  // keeps its first and latest point instead of one per call.
  if (point) RemoveRedundantMiddlePoint(track, point, kind);
}
