// What the transport commands ask of the project beside the engine: the
// playback device mode of a VIP and a marker at the play position.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

enum : LONG { PLAY_DEVICE_SINGLE = 1, PLAY_DEVICE_MULTI = 2 };

// A VIP plays on several cards (2) or on one (1).
void SetVipPlayDeviceMode(ProjektInfo* vip, int several);
LONG GetVipPlayDeviceMode(const ProjektInfo* vip);

// While playback runs: a marker "Marker" at the play unit's current
// position, and the project is redrawn. The new marker, or null.
struct PlayListEntry* SetMarkerAtPlayPosition(ProjektInfo* project);

// The project's range becomes [start, end) (ordered, inside the project)
// and its windows are redrawn.
void SetProjectRange(ProjektInfo* project, LONG start, LONG end);
