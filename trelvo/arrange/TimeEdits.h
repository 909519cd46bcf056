// After time was deleted, inserted or cropped, or the time scale of a
// project changed, everything positioned in project time follows in one
// call: the sections of every track and display, the stored ranges, the
// markers and the envelope points.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The edit the positions follow.
enum : LONG {
  EDIT_DELETED = 1,   // [from, to) was deleted
  EDIT_INSERTED = 2,  // to - from was inserted at from
  EDIT_KEPT = 3,      // only [from, to) was kept and starts at 0
  EDIT_HALVED = 4,
  EDIT_DOUBLED = 5,
  EDIT_SCALED = 6,    // multiplied by `factor`
};

// The project's length must hold the new length already; `oldLength` is the
// one before (0: unknown, then deletions and crops reset what they touch).
// With `envelopes` the envelope points follow, with `markers` the markers.
// Records an edit swallowed are reset to the whole project (sections and
// ranges) or deleted (markers of a deleted span).
void AdjustPositionsForEdit(ProjektInfo* project, LONG oldLength, LONG from, LONG to, LONG type, double factor,
                            int envelopes, int markers);

// Every track's sections end at the project's length at most.
int ClampSectionsToProject(ProjektInfo* project);
