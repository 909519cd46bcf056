// The current track of a project: the track that track commands act on.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Makes `track` current (ignored outside 0 .. count - 1 or when it is
// current already). A range limited to channels that no longer hold the
// track is widened to all channels, its old extent kept in the range
// history.
void SelectTrack(ProjektInfo* project, LONG track);
// The current track, 0 when none was chosen or it is out of range.
LONG GetCurrentTrack(const ProjektInfo* project);
// The range's first channel, else the current track.
LONG GetRangeFirstTrack(const ProjektInfo* project);
// The record of the current track, or null for a project without tracks.
SampleInfo* GetCurrentTrackRecord(ProjektInfo* project);
// Pushes the range onto the project's range history (newest first).
void PushRangeHistory(ProjektInfo* project);
