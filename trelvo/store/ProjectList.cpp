#include "trelvo/store/ProjectList.h"

#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

BOOL IsValidSampleInfo(const SampleInfo* si) {
  if (!si || !g_GlobalInfo) return FALSE;
  CListLock lock;
  if (!lock.IsHeld()) return FALSE;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    for (SampleInfo* c = FirstEntry<SampleInfo>(&p->pi_Channels); c; c = NextEntry(c))
      if (c == si) return TRUE;
  return FALSE;
}
