// The common run of the restoration and spectral effects on a wave project:
// the range they work on and the undo step around their pass.
#pragma once

#include <functional>

#include "host/base/Types.h"

struct ProjektInfo;

// The marked range in order; the whole project when none is marked.
void EffectRangeOf(const ProjektInfo* project, LONG* start, LONG* end);

// One undo step of `undoCode` over that range, then `apply` (start, end)
// unless Escape was pressed while the step was taken; a pass that reports
// nonzero marks the project changed. The abort flag is set again afterwards.
// Returns what `apply` returned, 0 when it did not run.
int RunRangeEffect(ProjektInfo* project, LONG undoCode, const std::function<int(LONG start, LONG end)>& apply);
