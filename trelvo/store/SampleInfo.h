// Channel and track records.
#pragma once

#include "host/base/Types.h"
#include "trelvo/store/Lists.h"

struct SampleInfo : ListNode {
  LONG si_Users;  // users count: objects of virtual projects that play the channel
};

// Adds or gives back one user of a channel (a null channel is ignored).
void LockSample(SampleInfo* si);
void UnLockSample(SampleInfo* si);
