// The numbered offline effects' fixed properties, one table for every
// caller: the undo text, the name of the marker a run leaves, the effect's
// "Create Copy" bit of the "UndoFunctionFlags" setting, the 16-bit rule and
// whether an effect renders into new material instead of in place.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The string id of the effect's undo text (592 for effects without one).
UINT GetEffectUndoTextId(LONG effect);
// The name a run's marker starts with ("Function" for effects without one).
const char* EffectMarkerName(LONG effect);
// The effect's bit of "UndoFunctionFlags" (0 for effects without one).
DWORD EffectCopyBit(LONG effect);
// Whether the user asked the effect for a copy ("Create Copy"), and setting
// it; an effect without a bit never makes one.
bool EffectCreatesCopy(LONG effect);
void SetEffectCreatesCopy(LONG effect, bool on);
// Whether the effect needs material of more than 8 bits.
bool EffectNeedsSixteenBit(LONG effect);
// Whether the effect renders into new material: on a wave project the
// length-changing ones, on a VIP's object also 200 and those asked for a copy.
bool UsesProcessedSection(LONG effect, bool vipObject);
// The 16-bit rule for an effect that needs it: a wave project's first
// channel, or each selected object's channel of a VIP, must have more than
// 8 bits; else message 21417 and false.
bool RequireSixteenBit(ProjektInfo* project, LONG effect);
