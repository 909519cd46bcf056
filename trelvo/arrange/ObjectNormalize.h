// "Virtual" normalising of objects: only their volume values change, so
// that each object's (or the loudest object's) peak reaches a level.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;

constexpr UINT kNormalizeObjectsUndo = 506;

// The object's peak over the source span it plays, as a fraction of full
// scale, with its volume (65535 = unity). 0 for an empty or silent object.
double MeasureObjectPeak(const PlayListEntry* object);
// Sets the volume of `object` (or, without one, of every selected object)
// so that the peak reaches `level` (a fraction of full scale): unified, all
// get the gain of the given object's (or the loudest object's) peak;
// independent, each its own. A silent object keeps its volume; volumes are
// held to 0x7FFF0000. One undo step "Normalize Objects". Returns the number
// of objects changed.
int NormalizeToLevel(ProjektInfo* project, PlayListEntry* object, LONG mode, double level, int independent);
