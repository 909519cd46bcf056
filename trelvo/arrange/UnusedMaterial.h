// Remove unused Material: every open wave project is packed down to the
// spans that objects of open VIPs play (with a margin of half a second at
// 44.1 kHz on each side), and the objects are pointed at the packed
// positions. No undo step is kept; the warning before says so.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The margin kept before and after each used span, in source samples.
constexpr LONG kUnusedMaterialMargin = 22050;

// Asks the warning and packs every writable open wave project; 0 when
// cancelled.
int RemoveUnusedMaterialAll();
// Packs one wave project; returns its new length.
LONG RemoveUnusedMaterial(ProjektInfo* project);

// Moves every object of every open VIP that plays `oldProject` over to
// `newProject`: the channel at the same place, the source positions, time
// stamp and loop moved by `offset`. With `ask` the user is asked first
// ("Don't change" leaves everything). An object whose channel has no
// counterpart keeps its source ("Trouble while Changing Objects"). Returns
// how many objects moved.
LONG ReplaceObjectSource(ProjektInfo* oldProject, ProjektInfo* newProject, LONG offset, int ask);

// Divide samples on a VIP: after the warning, every wave project it plays
// keeps every second frame at half the rate, the objects of every open VIP
// that play them follow, and the VIP itself with its sections, ranges,
// markers and envelopes is halved. No undo step; 0 when cancelled.
int HalveVip(ProjektInfo* vip);

// Whether an object reaching into from..to (start <= to, end >= from)
// plays a wave project whose first channel holds 32-bit samples.
bool HasFloatSourceInSpan(ProjektInfo* vip, LONG from, LONG to);
