/*
 * Moves everything stored in project time after an edit of the time axis. AdjustPositionsForEdit
 * walks the display sections, ranges and markers in turn, picks a rule by edit type from the small
 * helpers, then hands the envelopes on and refreshes the status text. It reads the new length from
 * the project, so it must run after that length was set. ClampSectionsToProject stands apart and
 * merely forces sections into the current length.
 */
#include "trelvo/arrange/TimeEdits.h"

#include <algorithm>
#include <cmath>

#include "trelvo/app/FileCommands.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

LONG Scaled(LONG value, LONG type, double factor) {
  switch (type) {
    // Halving and scaling both cut towards zero, so 7 halved is 3. Doubling runs in 64 bits and is
    // limited to the LONG range.
    case EDIT_HALVED: return value / 2;
    case EDIT_DOUBLED: return static_cast<LONG>(std::clamp<LONGLONG>(static_cast<LONGLONG>(value) * 2, LONG_MIN, LONG_MAX));
    default: return static_cast<LONG>(std::trunc(value * factor));
  }
}

// A position of a range or marker after a deletion of [from, to).
LONG AfterDeletion(LONG value, LONG from, LONG to) {
  // For a deletion of 100 to 200, 250 becomes 150, while 150 and 200 both land on 100.
  if (value > to) return value - (to - from);
  if (value > from) return from;
  return value;
}

// A position after an insertion of to - from at from.
LONG AfterInsertion(LONG value, LONG from, LONG to) { return value >= from ? value + (to - from) : value; }

// A span after [from, to] was kept and moved to 0 (ranges and markers).
void AfterCrop(LONG& start, LONG& end, LONG from, LONG to, LONG length) {
  // Cropping to 100 to 300 (length 200) turns 150 to 250 into 50 to 150, 50 to 200 into 0 to 100,
  // and 200 to 400 into 100 to 200. Spans wholly outside or reaching past both sides become 0 to
  // 200.
  if (start >= from && end <= to) {
    start -= from;
    end -= from;
  } else if (start <= from && end > from && end < to) {
    start = 0;
    end -= from;
  } else if (start >= from && start <= to && end > to) {
    start -= from;
    end = length;
  } else {
    start = 0;
    end = length;
  }
}

}  // namespace

void AdjustPositionsForEdit(ProjektInfo* project, LONG oldLength, LONG from, LONG to, LONG type, double factor,
                            int envelopes, int markers) {
  if (!project || type < EDIT_DELETED || type > EDIT_SCALED) return;
  const LONG L = oldLength, N = project->pi_Length, n = to - from;
  const bool scale = type >= EDIT_HALVED;
  // Sections of every track and display.
  const LONG displays = std::clamp<LONG>(project->pi_Displays, 1, 3);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (LONG d = 0; d < displays; ++d) {
      LONG& start = t->si_Displays[d].di_FirstSample;
      LONG& end = t->si_Displays[d].di_LastSample;
      bool reset = false;
      if (type == EDIT_DELETED) {
        if (L == 0) {
          reset = true;
        } else {
          // Unlike ranges, both ends move by the full deleted length and stop at 0. Deleting 100
          // to 300 turns 150 to 500 into 0 to 300; 150 to 200 collapses and is reset.
          if (from < end) end = std::max<LONG>(0, end - n);
          if (from < start) start = std::max<LONG>(0, start - n);
          reset = start >= end;
        }
      } else if (type == EDIT_INSERTED) {
        // A section that showed the whole old project grows with it; a zoomed one keeps its sample
        // numbers.
        if (end - start == L) end = N;
      } else if (type == EDIT_KEPT) {
        reset = true;
      } else {
        start = Scaled(start, type, factor);
        end = Scaled(end, type, factor);
      }
      if (reset) {
        start = 0;
        end = N;
      }
    }
  // Stored ranges.
  for (auto* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) {
    LONG& start = r->ple_StartZeit;
    LONG& end = r->ple_EndZeit;
    if (type == EDIT_DELETED) {
      if (L == 0) {
        start = 0, end = N;
      } else {
        end = AfterDeletion(end, from, to);
        start = AfterDeletion(start, from, to);
        // A range inside the deleted span has both ends at `from` and would be empty.
        if (start >= end) start = 0, end = N;
      }
    } else if (type == EDIT_INSERTED) {
      // A range over the whole old project stays whole. Others shift by parts: inserting 50 at 100
      // turns 20 to 150 into 20 to 200.
      if (end - start == L) {
        start = 0, end = N;
      } else {
        start = AfterInsertion(start, from, to);
        end = AfterInsertion(end, from, to);
      }
    } else if (type == EDIT_KEPT) {
      AfterCrop(start, end, from, to, N);
    } else if (scale) {
      start = Scaled(start, type, factor);
      end = Scaled(end, type, factor);
    }
  }
  // Markers (the next one is taken before one is deleted).
  if (markers)
    for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m;) {
      PlayListEntry* next = NextEntry(m);
      LONG& at = m->ple_StartZeit;
      LONG& second = m->ple_EndZeit;
      if (type == EDIT_DELETED) {
        if (L == 0) {
          at = 0;
        } else if (at >= to) {
          // A marker exactly at `to` survives and lands on `from`. Both positions become equal
          // here.
          at = second = at - n;
        } else if (at >= from) {
          DeleteMarkerEntry(project, m);
        }
      } else if (type == EDIT_INSERTED) {
        if (second - at == L) {
          at = 0, second = N;
        } else {
          at = AfterInsertion(at, from, to);
          second = AfterInsertion(second, from, to);
        }
      } else if (type == EDIT_KEPT) {
        AfterCrop(at, second, from, to, N);
      } else {
        at = Scaled(at, type, factor);
        second = Scaled(second, type, factor);
      }
      m = next;
    }
  if (envelopes) ShiftEnvelopes(project, from, to, type);
  UpdateProjectStatusText(project);
}

int ClampSectionsToProject(ProjektInfo* project) {
  if (!project) return 0;
  const LONG length = std::max<LONG>(0, project->pi_Length);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (DisplayInfo& d : t->si_Displays) {
      // The end is clamped first because it is the upper limit for the start. With length 500, 600
      // to 900 becomes 500 to 500, which is empty and opens to 0 to 500.
      d.di_LastSample = std::clamp<LONG>(d.di_LastSample, 0, length);
      d.di_FirstSample = std::clamp<LONG>(d.di_FirstSample, 0, d.di_LastSample);
      if (d.di_FirstSample >= d.di_LastSample) {
        d.di_FirstSample = 0;
        d.di_LastSample = length;
      }
    }
  return 1;
}
