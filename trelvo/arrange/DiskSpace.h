// The free-space check before new channels are written to disk, and the
// estimate of the bytes a project takes on disk.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct ProjectParams;

// The bytes the project needs on disk: its samples (with the overviews of
// a hard-disk project), markers, ranges and file headers; a VIP adds the
// wave projects it plays to its own 51200; a project whose samples stay in
// a compressed file takes that file's size.
ULONGLONG GetProjectDiskSize(ProjektInfo* project);
// The bytes the new channels of `params` need (times `multiplier`, at least
// once) against the free space of their drive: 1 enough, 2 short (not
// asked, or "Other Directory" chosen), 0 "Cancel".
int CheckDiskSpace(ProjektInfo* project, ProjectParams* params, int multiplier, int ask);
