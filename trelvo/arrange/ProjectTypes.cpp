/*
 * Fills the table of project types and derives a track's flags and pan from its type number. The
 * table holds zeros until InitProjectTypeTable has run; the two track functions do not read it.
 */
#include "trelvo/arrange/ProjectTypes.h"

ProjectTypeEntry g_ProjectTypeTable[kProjectTypeCount] = {};

namespace {
bool PairedType(LONG t) { return (t >= 0 && t <= 3) || t == 8 || t == 10; }
bool VipType(LONG t) { return (t >= 4 && t <= 7) || t == 9; }
}  // namespace

int InitProjectTypeTable() {
  static const LONG counts[kProjectTypeCount] = {1, 2, 4, 8, 1, 2, 4, 8, 16, 8, 16, 0};
  for (LONG t = 0; t < kProjectTypeCount; ++t) {
    ProjectTypeEntry& e = g_ProjectTypeTable[t];
    e.pt_Count = counts[t];
    e.pt_OutputChannels = t == 0 ? 1 : 2;
    if (t == 11) {
      e.pt_DerivedRecords = 0;
      e.pt_DerivedFlags = 0;
    } else if (t == 0) {
      // Type 0 is tested before PairedType, which accepts it too and would give it 2 records.
      e.pt_DerivedRecords = 1;
      e.pt_DerivedFlags = 546;
    } else if (PairedType(t)) {
      e.pt_DerivedRecords = 2;
      e.pt_DerivedFlags = 34;
    } else {
      e.pt_DerivedRecords = 1;
      e.pt_DerivedFlags = 162;
    }
  }
  return 1;
}

DWORD TrackFlagsForType(LONG typeIndex, LONG trackIndex) {
  if (VipType(typeIndex)) return 129;
  if (PairedType(typeIndex)) return (trackIndex % 2 == 0) ? 2049 : 4097;
  return 0;
}

LONG TrackPanForType(LONG typeIndex, LONG trackIndex) {
  // For type 1, track 0 gets -32768 and track 1 gets 32767.
  if (PairedType(typeIndex)) return (trackIndex % 2 == 0) ? -32768 : 32767;
  return 0;
}
