/*
 * Walks the filled effect chains of an object, first to swap edited copies in, later to settle
 * each copy that has a backup.
 */
#include "trelvo/arrange/ObjectEffectBackups.h"

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/store/PlayListEntry.h"

bool BackupObjectEffects(PlayListEntry* object) {
  if (!object || !object->ple_FXChains) return false;
  bool filled = false;
  for (LONG i = 0; i < object->ple_FXChainCount; ++i) {
    CAudioEffChain* chain = object->ple_FXChains[i];
    if (!chain) continue;
    // Each member's edited copy takes its place in the chain; the member
    // waits in the copy's backup.
    const LONG n = chain->GetEffectCount();
    for (LONG m = 0; m < n; ++m)
      if (CAudioEffect* e = chain->GetEffectAt(m); e && !e->HasBackup()) e->BackupInParentChain(chain);
    // Runs after the copies are in place, so later changes are measured from them.
    chain->CheckChangedState(1, 1);
    filled = true;
  }
  // A chain without effects also counts as filled.
  return filled;
}

LONG ResetObjectEffects(PlayListEntry* object, bool keep, bool keepChanged) {
  if (!object || !object->ple_FXChains) return 0;
  for (LONG i = 0; i < object->ple_FXChainCount; ++i) {
    CAudioEffChain* chain = object->ple_FXChains[i];
    if (!chain) continue;
    const LONG n = chain->GetEffectCount();
    for (LONG m = 0; m < n; ++m) {
      CAudioEffect* e = chain->GetEffectAt(m);
      if (!e || !e->HasBackup()) continue;
      // With `keep` set, the changed check is skipped; with neither flag the old settings return.
      if (keep || (keepChanged && e->CheckChangedState(0, 1)))
        e->EndBackup();
      else
        e->RestoreEffectBackup(nullptr);
    }
  }
  // Counts empty slots too.
  return object->ple_FXChainCount;
}
