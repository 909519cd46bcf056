/*
 * Builds entries for a project's range and marker lists and for a track's envelopes. An entry is
 * created first, filled from the arguments and then linked into its list together with that list's
 * counter, so a missing owner or a failed creation returns null with the list unchanged. Ranges
 * and markers go to the tail and keep the order of the calls, while envelope points are placed by
 * position.
 */
#include "trelvo/store/MarkerEntries.h"

#include <cstring>

#include "host/base/Strings.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/ProjektInfo.h"

PlayListEntry* NewRangeEntry(ProjektInfo* project, const RangeParams& params) {
  if (!project) return nullptr;
  PlayListEntry* r = CreatePlayListEntry(__FILE__, __LINE__);
  if (!r) return nullptr;
  r->ple_StartZeit = params.rp_Start;
  r->ple_EndZeit = params.rp_End;
  r->ple_LowerBound = params.rp_Lower;
  r->ple_UpperBound = params.rp_Upper;
  host::CopyBounded(r->ple_Name, sizeof r->ple_Name, params.rp_Name ? params.rp_Name : "");
  // The test is case-sensitive and looks at the prefix alone: "Take 3" and "Takeover" are marked,
  // "take 3" is not.
  if (std::strncmp(r->ple_Name, "Take", 4) == 0) r->ple_Flags2 |= kRangeTakeFlag;
  AddListTail(&project->pi_Ranges, r, &project->pi_RangeCount);
  return r;
}

PlayListEntry* NewCursorEntry(ProjektInfo* project, LONG position, const char* name) {
  if (!project) return nullptr;
  PlayListEntry* m = CreatePlayListEntry(__FILE__, __LINE__);
  if (!m) return nullptr;
  m->ple_StartZeit = m->ple_EndZeit = position;
  host::CopyBounded(m->ple_Name, sizeof m->ple_Name, name ? name : "");
  AddListTail(&project->pi_Markers, m, &project->pi_MarkerCount);
  return m;
}

RubberListEntry* InsertRubberPoint(SampleInfo* track, LONG position, LONG value, LONG, LONG kind) {
  if (!track || kind < 0 || kind > 3) return nullptr;
  EnvelopeRecord& e = track->si_Envelopes[kind];
  RubberListEntry* p = CreateRubberListEntry(__FILE__, __LINE__);
  if (!p) return nullptr;
  p->rle_Position = position;
  p->rle_Value = value;
  // The stored factor is a truncated copy: it is derived again from the
  // track's level.
  p->rle_Factor = EnvelopePointFactor(track, kind, value);
  p->rle_Flags = 0;
  p->rle_Flags2 = 0;
  // Behind the last point that does not lie after the new one.
  ListNode* after = nullptr;
  // This relies on the points being in ascending order. With points at 10, 20, 20 and 30, a new
  // one at 20 goes behind the second 20; `after` stays null when the list is empty or its first
  // point lies later.
  for (auto* q = FirstEntry<RubberListEntry>(&e.er_Points); q && q->rle_Position <= position; q = NextEntry(q)) after = q;
  InsertListEntry(&e.er_Points, p, after, &e.er_Count);
  return p;
}
