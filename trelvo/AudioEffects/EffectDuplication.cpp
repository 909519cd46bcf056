// Duplication, editing backups and copying of settings of CAudioEffect.
//
// An editor never works on the effect that plays: a backup puts an
// independent copy in its place (in a chain or a slot) and keeps the saved
// effect aside, until EndBackup accepts the copy or RestoreEffectBackup puts
// the saved effect back.
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"

namespace {

// Copies the parameters (positions the source has a range for), the
// parameter buffers of equal ids, the capability word, the user state and
// the default and changed marks from `from` to `to`.
void CopySettings(CAudioEffect* from, CAudioEffect* to, LONG positions) {
  for (LONG i = 0; i < positions; ++i) {
    float lo, hi, def;
    // Positions without a range in the source are skipped, so the target keeps its own value
    // there.
    if (from->GetParameterRange(i, &lo, &hi, &def)) to->SetParameterValue(i, from->GetParameterValue(i), 1, 0);
  }
  from->BeginBufferIteration();
  for (CAudioParameterBuffer* b = from->FirstParameterBuffer(); b; b = from->NextParameterBuffer())
    if (CAudioParameterBuffer* d = to->AcquireParameterBuffer(b->ap_Id)) {
      d->SetData(b->pb_Data, b->pb_Size);
      to->ReleaseParameterBuffer(d);
    }
  from->EndBufferIteration();
  // Cleared first, so that flags set only in the target do not survive the copy.
  to->ClearEffectFlags(0xFFFF);
  to->SetEffectFlags(from->GetEffectFlags());
  to->SetUserState(from->GetUserState(), 1);
}

}  // namespace

// Answers either this effect with one more reference or an independent copy. Flags 0 give the
// reference, flag 4 the copy, and 0x20 the copy only while a backup is attached. A copy needs the
// opened state once playing has stopped; otherwise the answer is null.
CAudioEffect* CAudioEffect::DuplicateEffect(DWORD flags) {
  Lock lock(this, "CAudioEffect::DuplicateEffect");
  if (!(flags & 4) && !((flags & 0x20) && backup_)) {
    ++refCount_;
    return this;
  }
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  const bool wasGlobal = state_.TestFlag(EFFECT_GLOBAL_PLAYING);
  if (wasGlobal) GlobalPlayStop();
  if (state_.GetState() != EFFECT_OPENED) return nullptr;
  CAudioEffect* copy = CreateAudioEffect(GetEffectType());
  if (!copy) return nullptr;
  CopySettings(this, copy, GetParameterCount());
  if (state_.TestFlag(EFFECT_DEFAULT)) copy->state_.SetFlag(EFFECT_DEFAULT);
  // The mark is only cleared here, not set: whatever the copying did to it, an unchanged source
  // gives an unchanged copy.
  if (!state_.TestFlag(EFFECT_CHANGED)) copy->state_.ClearFlag(EFFECT_CHANGED);
  // Global playing passes to the copy; this effect stays stopped.
  if (wasGlobal) copy->GlobalPlayStart();
  return copy;
}

// Takes the settings from the first effect of this one's type that the source finds, so the source
// may be a chain holding such an effect. Both effects are locked during the copying, this one
// first.
int CAudioEffect::CopyEffectSettings(CAudioEffect* source, DWORD) {
  if (!source) return EFFECT_NULL_ARGUMENT;
  source->BeginIteration();
  CAudioEffect* from = source->FindFirstEff(GetEffectType(), 0);
  source->EndIteration();
  if (!from) return EFFECT_NO_SUCH_TYPE;
  Lock lock(this, "CAudioEffect::CopyEffectSettings");
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  if (state_.GetState() != EFFECT_OPENED) return EFFECT_NOT_POSSIBLE;
  from->EffectLock("CAudioEffect::CopyEffectSettings");
  CopySettings(from, this, GetParameterCount());
  if (from->TestStateFlag(EFFECT_DEFAULT)) state_.SetFlag(EFFECT_DEFAULT);
  if (!from->TestStateFlag(EFFECT_CHANGED)) state_.ClearFlag(EFFECT_CHANGED);
  from->EffectUnlock("CAudioEffect::CopyEffectSettings");
  return EFFECT_OK;
}

// Puts the effect in the slot, which takes over the caller's reference. A global play on the old
// effect carries on with the new one, while a local play just ends. With closeOld 0 the old effect
// is left for the caller to close, as RestoreEffectBackup does at its end. A null argument answers
// 0 and changes nothing.
BOOL ReplaceEffectInSlot(CAudioEffect** slot, CAudioEffect* effect, BOOL closeOld) {
  if (!slot || !effect) return 0;
  if (CAudioEffect* old = *slot) {
    if (old->TestStateFlag(EFFECT_LOCAL_PLAYING)) old->LocalPlayStop();
    if (old->TestStateFlag(EFFECT_GLOBAL_PLAYING)) {
      old->GlobalPlayStop();
      effect->GlobalPlayStart();
    }
    if (closeOld) old->CloseEffect();
  }
  *slot = effect;
  return 1;
}

CAudioEffect* CAudioEffect::BackupEffect(EffectBackupRecord* record) {
  if (!record) return nullptr;
  CAudioEffect* copy = DuplicateEffect(4);
  if (!copy) return nullptr;
  // Taken before the replacement below, which closes this effect on behalf of the chain or slot:
  // the record's own reference keeps it available for a later restore.
  record->ebr_Saved = DuplicateEffect(0);
  if (record->ebr_Parent) {
    CAudioEffChain* chain = record->ebr_Parent;
    chain->EffectLock("CAudioEffect::BackupEffect");
    chain->ReplaceEffect(this, copy, 1);
    chain->CheckChangedState(1, 0);
    chain->EffectUnlock("CAudioEffect::BackupEffect");
  } else if (record->ebr_Slot) {
    EffectLock("CAudioEffect::BackupEffect");
    ReplaceEffectInSlot(record->ebr_Slot, copy, 1);
    EffectUnlock("CAudioEffect::BackupEffect");
  }
  copy->EffectLock("CAudioEffect::BackupEffect");
  // From here on the copy holds the record; after a null answer above it is still the caller's to
  // delete.
  copy->backup_ = record;
  copy->EffectUnlock("CAudioEffect::BackupEffect");
  return copy;
}

CAudioEffect* CAudioEffect::CreateBackup(CAudioEffect** slot) {
  auto* record = new (std::nothrow) EffectBackupRecord{nullptr, nullptr, slot};
  if (!record) return nullptr;
  CAudioEffect* copy = BackupEffect(record);
  if (!copy) delete record;
  return copy;
}

CAudioEffect* CAudioEffect::BackupInParentChain(CAudioEffChain* chain) {
  if (!chain || chain->GetEffectKind() != EFFECT_KIND_CHAIN) return nullptr;
  chain->BeginIteration();
  bool found = false;
  for (CAudioEffect* m = chain->FindFirstEff(GetEffectType(), FIND_VISIBLE); m && !found;
       m = chain->FindNextEff(GetEffectType(), FIND_VISIBLE))
    found = m == this;
  chain->EndIteration();
  if (!found) return nullptr;
  auto* record = new (std::nothrow) EffectBackupRecord{nullptr, nullptr, nullptr};
  if (!record) return nullptr;
  // The record holds its own reference to the chain until CloseBackup gives it up, so the chain is
  // still there for a restore.
  record->ebr_Parent = static_cast<CAudioEffChain*>(chain->DuplicateEffect(0));
  CAudioEffect* copy = BackupEffect(record);
  if (!copy) {
    record->ebr_Parent->CloseEffect();
    delete record;
  }
  return copy;
}

// Releases a record and the references it holds. Null means this effect's own record, taken out
// under the lock; RestoreEffectBackup passes one that it has already detached.
int CAudioEffect::CloseBackup(EffectBackupRecord* record) {
  if (!record) {
    EffectLock(nullptr);
    record = backup_;
    backup_ = nullptr;
    EffectUnlock(nullptr);
    if (!record) return EFFECT_OK;
  }
  // A saved effect that was itself an edited copy hands its record on.
  EffectBackupRecord* inner = nullptr;
  // Example: A is backed up as B, and B again as C. C's record saves B, and B's record saves A.
  // Ending C's backup closes B and gives C the record that saves A, so C can still go back to A.
  if (record->ebr_Saved) {
    inner = record->ebr_Saved->backup_;
    record->ebr_Saved->backup_ = nullptr;
    record->ebr_Saved->CloseEffect();
  }
  if (record->ebr_Parent) record->ebr_Parent->CloseEffect();
  delete record;
  backup_ = inner;
  return EFFECT_OK;
}

int CAudioEffect::EndBackup() {
  if (!backup_) return EFFECT_NOT_POSSIBLE;
  return CloseBackup(nullptr);
}

CAudioEffect* CAudioEffect::RestoreEffectBackup(CAudioEffect** slot) {
  EffectLock("CAudioEffect::RestoreEffectBackup");
  EffectBackupRecord* record = backup_ && backup_->ebr_Saved ? backup_ : nullptr;
  if (record) backup_ = nullptr;
  EffectUnlock("CAudioEffect::RestoreEffectBackup");
  if (!record) return nullptr;
  CAudioEffect* saved = record->ebr_Saved;
  CAudioEffect* answer = nullptr;
  if (slot) {
    if (ReplaceEffectInSlot(slot, saved->DuplicateEffect(0), 0)) answer = saved;
  } else if (record->ebr_Parent) {
    CAudioEffect* again = saved->DuplicateEffect(0);
    answer = record->ebr_Parent->ReplaceEffect(this, again, 0);
    if (!answer) again->CloseEffect();
    record->ebr_Parent->CheckChangedState(1, 0);
  } else {
    // No slot was passed and the record has no parent: the saved effect is put nowhere and this
    // reference goes to the caller. The record's ebr_Slot is not consulted.
    answer = saved->DuplicateEffect(0);
  }
  CloseBackup(record);
  // The copy stood in the chain or slot; now the saved effect does.
  if (answer) CloseEffect();
  return answer;
}

BOOL CAudioEffect::HasBackup() { return backup_ != nullptr; }

// ---- Facades -----------------------------------------------------------------------------------

CAudioEffect* CVirtualAudioEffect::GetCompound() { return compound_ ? compound_->DuplicateEffect(0) : nullptr; }

CAudioEffect* CVirtualAudioEffect::BackupInParentChain(CAudioEffChain* chain) {
  if (!compound_) return nullptr;
  CAudioEffect* copy = compound_->BackupInParentChain(chain);
  if (!copy) return nullptr;
  // The whole compound was backed up; the caller gets the member of its copy that matches this
  // facade's type.
  copy->BeginIteration();
  CAudioEffect* facade = copy->FindFirstEff(GetEffectType(), FIND_VISIBLE);
  copy->EndIteration();
  return facade;
}

int CVirtualAudioEffect::EndBackup() { return compound_ ? compound_->EndBackup() : EFFECT_NOT_POSSIBLE; }

CAudioEffect* CVirtualAudioEffect::RestoreEffectBackup(CAudioEffect**) {
  // This reference keeps the compound alive while its RestoreEffectBackup closes it; it is given
  // up below, once the facade has been looked up.
  CAudioEffect* compound = GetCompound();
  if (!compound) return nullptr;
  const LONG type = GetEffectType();
  CAudioEffect* restored = compound->RestoreEffectBackup(nullptr);
  CAudioEffect* facade = nullptr;
  if (restored) {
    restored->BeginIteration();
    facade = restored->FindFirstEff(type, FIND_VISIBLE);
    restored->EndIteration();
  }
  compound->CloseEffect();
  return facade;
}

BOOL CVirtualAudioEffect::HasBackup() { return compound_ ? compound_->HasBackup() : 0; }
