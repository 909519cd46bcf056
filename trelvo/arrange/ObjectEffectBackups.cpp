#include "trelvo/arrange/ObjectEffectBackups.h"

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

// The effect chain of slot i, or null for an empty slot or another kind of chain.
CEffectChain* SlotChain(PlayListEntry* object, LONG i) {
  return dynamic_cast<CEffectChain*>(object->ple_FXChains[i]);
}

}  // namespace

bool BackupObjectEffects(PlayListEntry* object) {
  if (!object || !object->ple_FXChains) return false;
  bool filled = false;
  for (LONG i = 0; i < object->ple_FXChainCount; ++i) {
    CEffectChain* chain = SlotChain(object, i);
    if (!chain) continue;
    chain->BackupEffect();
    chain->CheckChangedState();
    filled = true;
  }
  return filled;
}

LONG ResetObjectEffects(PlayListEntry* object, bool keep, bool keepChanged) {
  if (!object || !object->ple_FXChains) return 0;
  for (LONG i = 0; i < object->ple_FXChainCount; ++i) {
    CEffectChain* chain = SlotChain(object, i);
    if (!chain) continue;
    for (LONG m = 0; m < chain->GetCount(); ++m) {
      CEffect* e = chain->GetAt(m);
      if (!e || !e->HasBackup()) continue;
      if (keep || (keepChanged && e->CheckChangedState()))
        e->CloseBackup();
      else
        e->RestoreEffectBackup();
    }
  }
  return object->ple_FXChainCount;
}
