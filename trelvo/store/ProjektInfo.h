// The project record of wave projects and virtual projects.
#pragma once

#include "host/base/Types.h"
#include "trelvo/store/Lists.h"

struct ProjektInfo : ListNode {
  ListHeader pi_Channels;  // channels of a wave project, tracks of a VIP
  LONG pi_Mode;            // the channel list's count
};
