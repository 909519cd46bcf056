// The built-in project types that new projects are linked to: wave projects
// with 1, 2, 4 and 8 channels, VIPs with 1, 2, 4 and 8 tracks, two with 16
// and a custom one.
#pragma once

#include "host/base/Types.h"

struct ProjectTypeEntry {
  LONG pt_Count;           // channels or tracks
  LONG pt_OutputChannels;  // channels the engine opens for a linked VIP
  LONG pt_DerivedRecords;  // channel records of a wave project made from it
  DWORD pt_DerivedFlags;   // storage flags of that wave project's channels
};

constexpr int kProjectTypeCount = 12;
extern ProjectTypeEntry g_ProjectTypeTable[kProjectTypeCount];

int InitProjectTypeTable();
DWORD TrackFlagsForType(LONG typeIndex, LONG trackIndex);
LONG TrackPanForType(LONG typeIndex, LONG trackIndex);
