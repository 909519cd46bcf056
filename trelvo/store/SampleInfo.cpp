#include "trelvo/store/SampleInfo.h"

#include "trelvo/store/Locks.h"
#include "trelvo/store/MessageBoxes.h"

void LockSample(SampleInfo* si) {
  if (si) ++si->si_Users;
}

void UnLockSample(SampleInfo* si) {
  if (!si) return;
  if (--si->si_Users < 0) InternalFailure("Negative SI->si_Users in UnLockSample", "INTERN", __LINE__);
}
