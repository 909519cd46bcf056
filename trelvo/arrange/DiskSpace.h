// The free-space check before new channels are written to disk.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct ProjectParams;

// 0 refused, 2 choose another place, other values go on.
int CheckDiskSpace(ProjektInfo* project, ProjectParams* params, int mode, int ask);
