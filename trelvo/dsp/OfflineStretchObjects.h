// The time stretch, pitch shift and resampling of the selected objects of a
// virtual project: each object's span of its source is rendered into new
// material (behind the end of the source when it may take it, else into a
// companion), the object then plays that material at its new length, and
// the objects behind it follow where the track moves them.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

constexpr UINT kTextSixteenBitOnly = 21417;

// The menu's "Resample / Timestretching..." on a VIP: the dialog for the
// first selected object, then the effect it answers on every selected
// object; one undo snapshot. 1 when an object was processed, 0 otherwise
// (no selection, 8-bit material, Cancel, Escape before the first object).
int RunResampleEffectOnObjects(ProjektInfo* vip);

// The markers the beat detection left in [start, end] of the source shown
// in the VIP where its first track plays that span: the VIP's own markers
// there are replaced by them, so that a detection run again leaves no
// duplicate.
void ReplaceVipSpanMarkers(ProjektInfo* source, ProjektInfo* vip, LONG start, LONG end);
