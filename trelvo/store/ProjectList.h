// Validity tests over the lists of open projects.
#pragma once

#include "host/base/Types.h"

struct SampleInfo;

// True when the channel belongs to an open wave project.
BOOL IsValidSampleInfo(const SampleInfo* si);
