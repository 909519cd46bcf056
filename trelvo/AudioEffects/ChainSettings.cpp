// Settings of chains as a whole: copying the settings of one chain into
// another, the parameter block of a chain, keeping only listed types and
// removing members that were never touched.
//
// The walks here treat plain effects, compounds and facades as units and
// enter plain member chains: a compound is copied, found and moved as one
// effect, never through its parameter groups.
#include <vector>

#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"

namespace {

// A unit of a chain and the chain (the walked one or a member chain) that
// holds it directly.
struct Unit {
  CAudioEffChain* owner;
  CAudioEffect* effect;
};

void CollectUnits(CAudioEffChain* chain, std::vector<Unit>& out) {
  chain->BeginIteration();
  for (CAudioEffect* m = chain->FindFirstEff(4, 0); m; m = chain->FindNextEff(4, 0)) {
    if (m->GetEffectKind() == EFFECT_KIND_CHAIN)
      CollectUnits(static_cast<CAudioEffChain*>(m), out);
    else
      out.push_back(Unit{chain, m});
  }
  chain->EndIteration();
}

std::vector<Unit> UnitsOf(CAudioEffChain* chain) {
  std::vector<Unit> units;
  CollectUnits(chain, units);
  return units;
}

CAudioEffect* FirstUnitOfType(CAudioEffChain* chain, LONG type) {
  for (const Unit& u : UnitsOf(chain))
    if (u.effect->GetEffectType() == type) return u.effect;
  return nullptr;
}

// Whether an effect (a chain is searched through) holds an effect of the type.
bool Holds(CAudioEffect* effect, LONG type) {
  if (!effect) return false;
  effect->BeginIteration();
  const bool found = effect->FindFirstEff(type, 0) != nullptr;
  effect->EndIteration();
  return found;
}

// Puts `d` (one more reference) in the place of `m` in its owner, which
// releases `m`.
void PutInPlace(CAudioEffChain* owner, CAudioEffect* m, CAudioEffect* d) {
  CAudioEffect* again = d->DuplicateEffect(0);
  if (!owner->ReplaceEffect(m, again, 1)) again->CloseEffect();
}

bool IsChainKind(LONG kind) { return kind == EFFECT_KIND_CHAIN || kind == EFFECT_KIND_COMPOUND; }

// The state of a member that the user never touched: switched off, reset
// and unchanged since (the flags tested are cleared).
bool Untouched(CAudioEffect* m) { return !m->CheckOn(0) && m->CheckWasReset(1) && !m->CheckChangedState(1, 1); }

// Members marked for removal leave the chain through a temporary chain,
// whose release closes them.
LONG RemoveMarked(CAudioEffChain* chain, CAudioEffChain* bin, const std::vector<CAudioEffect*>& marked) {
  for (CAudioEffect* m : marked) {
    if (bin->AddEffect(m) != EFFECT_OK) {
      // Not taken over: the chain's reference is released here instead.
      chain->RemoveEffect(m);
      m->CloseEffect();
      continue;
    }
    chain->RemoveEffect(m);
  }
  bin->CloseEffect();
  return static_cast<LONG>(marked.size());
}

}  // namespace

// ---- Copying settings -----------------------------------------------------------------------

void CAudioEffChain::InsertUnitBefore(CAudioEffect* effect, CAudioEffect* position) {
  Lock lock(this, "CAudioEffChain::InsertUnitBefore");
  CAudioEffChain* owner = this;
  if (position) {
    for (const Unit& u : UnitsOf(this))
      if (u.effect == position) owner = u.owner;
  }
  owner->members_.BeginIteration();
  if (position && owner->members_.Seek(position) && owner->members_.Prev())
    owner->members_.InsertBehindCurrent(effect);
  else if (!owner->members_.AddHead(effect))
    effect->CloseEffect();
  owner->members_.EndIteration();
  owner->state_.SetFlag(EFFECT_CHANGED);
}

int CAudioEffChain::CopyEffectSettings(CAudioEffect* source, DWORD flags) {
  if (!source) return EFFECT_NULL_ARGUMENT;
  if (source == this || source->GetEffectKind() != EFFECT_KIND_CHAIN) return EFFECT_OK;
  auto* from = static_cast<CAudioEffChain*>(source);
  const bool onlyChanged = (flags & 0x20) && !(flags & 0x40);
  const bool leaveCompounds = (flags & 0x80) != 0;
  Lock lock(this, "CAudioEffChain::CopyEffectSettings");
  CAudioEffect* copy = from->DuplicateEffect(4);
  if (!copy) return EFFECT_NOT_POSSIBLE;
  if (copy == from || copy->GetEffectKind() != EFFECT_KIND_CHAIN) {
    copy->CloseEffect();
    return EFFECT_NOT_POSSIBLE;
  }
  auto* work = static_cast<CAudioEffChain*>(copy);
  // 1. The source's effects, with this chain's own where they stay.
  for (const Unit& u : UnitsOf(work)) {
    CAudioEffect* m = u.effect;
    CAudioEffect* d = FirstUnitOfType(this, m->GetEffectType());
    const bool changed = m->CheckChangedState(0, 1);
    if (!d) {
      if ((flags & 0x100) || (onlyChanged && !changed)) {
        u.owner->RemoveEffect(m);
        m->CloseEffect();
      }
    } else if (m->GetEffectKind() == EFFECT_KIND_COMPOUND) {
      if (!leaveCompounds) {
        d->CopyEffectSettings(m, flags);
        PutInPlace(u.owner, m, d);
      }
    } else if (onlyChanged && !changed) {
      PutInPlace(u.owner, m, d);
    }
  }
  // 2. This chain's effects that the source lacks keep their place among
  // those that follow them.
  if (!leaveCompounds) {
    const std::vector<Unit> own = UnitsOf(this);
    const bool changedHere = CheckChangedState(0, 1);
    CAudioEffect* saved = from->backup_ ? from->backup_->ebr_Saved : nullptr;
    for (size_t i = 0; i < own.size(); ++i) {
      CAudioEffect* d = own[i].effect;
      if (d->TestEffectFlags(EFFECT_HIDDEN) || FirstUnitOfType(work, d->GetEffectType())) continue;
      if (changedHere && saved && Holds(saved, d->GetEffectType())) continue;
      CAudioEffect* before = nullptr;
      for (size_t j = i + 1; j < own.size() && !before; ++j) before = FirstUnitOfType(work, own[j].effect->GetEffectType());
      work->InsertUnitBefore(d->DuplicateEffect(0), before);
    }
  }
  // 3. This chain becomes the working copy.
  RemoveAll();
  work->BeginIteration();
  for (CAudioEffect* m = work->FindFirstEff(4, 0); m; m = work->FindNextEff(4, 0)) {
    CAudioEffect* again = m->DuplicateEffect(0);
    if (AddEffect(again) != EFFECT_OK) again->CloseEffect();
  }
  work->EndIteration();
  work->CloseEffect();
  return EFFECT_OK;
}

int CCompoundEffChain::CopyEffectSettings(CAudioEffect* source, DWORD flags) {
  if (!source) return EFFECT_NULL_ARGUMENT;
  if (!(flags & 0x60) || source == this) return EFFECT_OK;
  BeginIteration();
  for (CAudioEffect* m = members_.First(); m; m = members_.Next()) {
    source->BeginIteration();
    CAudioEffect* s = source->FindFirstEff(m->GetEffectType(), 0);
    source->EndIteration();
    if (s && s != m && ((flags & 0x40) || s->CheckChangedState(0, 1))) m->CopyEffectSettings(s, flags);
  }
  EndIteration();
  return EFFECT_OK;
}

// ---- Parameter blocks ---------------------------------------------------------------------------

const DWORD* CAudioEffChain::GetParameterBlock(LONG* words) {
  if (words) *words = 0;
  Lock lock(this, "CAudioEffChain::GetParameterBlock");
  delete[] parameterBlock_;
  parameterBlock_ = nullptr;
  std::vector<std::vector<DWORD>> blocks;
  bool ok = true;
  BeginIteration();
  for (CAudioEffect* m = members_.First(); m && ok; m = members_.Next()) {
    LONG n = 0;
    const DWORD* b = m->GetParameterBlock(&n);
    ok = b && n > 0;
    if (ok) blocks.emplace_back(b, b + n);
    m->FreeParameterBlock();
  }
  EndIteration();
  if (!ok) return nullptr;
  unsigned long long sum = 0;
  for (const auto& b : blocks) sum += b.size();
  const unsigned long long total = 5 + blocks.size() + sum;
  if (total > 0x3FFFFFFF) return nullptr;
  auto* block = new (std::nothrow) DWORD[total]();
  if (!block) return nullptr;
  block[0] = static_cast<DWORD>(total);
  block[1] = static_cast<DWORD>(GetEffectType());
  block[2] = GetUserState();
  block[3] = static_cast<DWORD>(blocks.size());
  block[4] = static_cast<DWORD>(sum);
  size_t at = 5;
  for (size_t j = 0; j < blocks.size(); ++j) {
    block[at++] = static_cast<DWORD>(j);
    for (DWORD w : blocks[j]) block[at++] = w;
  }
  parameterBlock_ = block;
  if (words) *words = static_cast<LONG>(total);
  return block;
}

int CAudioEffChain::SetParameterBlock(const DWORD* block) {
  if (!block) return EFFECT_NULL_ARGUMENT;
  const unsigned long long n = block[0];
  // The five head words must lie inside the block.
  if (n < 5 || block[1] != static_cast<DWORD>(GetEffectType())) return EFFECT_NOT_POSSIBLE;
  Lock lock(this, "CAudioEffChain::SetParameterBlock");
  SetUserState(static_cast<WORD>(block[2]), 1);
  const unsigned long long members = block[3];
  const unsigned long long end = std::min<unsigned long long>(n, 5ULL + members + block[4]);
  const bool compound = GetEffectKind() == EFFECT_KIND_COMPOUND;
  unsigned long long at = 5;
  unsigned long long read = 0;
  int result = EFFECT_OK;
  while (read < members && at < end && result == EFFECT_OK) {
    // The entry: its index, then the member's block (length, type id, ...).
    if (at + 1 >= n) return EFFECT_NOT_POSSIBLE;
    const DWORD* sub = &block[at + 1];
    const unsigned long long length = sub[0];
    if (length < 4 || at + 1 + length > n) return EFFECT_NOT_POSSIBLE;
    const LONG type = static_cast<LONG>(sub[1]);
    CAudioEffect* e = nullptr;
    if (compound) {
      BeginIteration();
      for (CAudioEffect* m = members_.First(); m && !e; m = members_.Next())
        if (m->GetEffectType() == type) e = m;
      EndIteration();
    } else {
      e = CreateAudioEffect(type);
    }
    if (!e) return EFFECT_NOT_POSSIBLE;
    result = e->SetParameterBlock(sub);
    if (!compound) {
      // A member that was not read, or not taken, is released.
      if (result != EFFECT_OK || AddEffect(e) != EFFECT_OK) {
        e->CloseEffect();
        if (result == EFFECT_OK) result = EFFECT_NOT_POSSIBLE;
      }
    }
    at += 1 + length;
    ++read;
  }
  return read == members ? result : EFFECT_NOT_POSSIBLE;
}

// ---- Filtering ------------------------------------------------------------------------------

LONG CAudioEffChain::ApplyTypeList(const LONG* typeIds, LONG count) {
  if (!typeIds || count <= 0) return 0;
  CAudioEffect* temporary = CreateAudioEffect(1);
  if (!temporary) return 0;
  auto* bin = static_cast<CAudioEffChain*>(temporary);
  auto listed = [&](LONG type) {
    for (LONG i = 0; i < count; ++i)
      if (typeIds[i] == type) return true;
    return false;
  };
  Lock lock(this, "CAudioEffChain::ApplyTypeList");
  std::vector<CAudioEffect*> marked;
  BeginIteration();
  for (CAudioEffect* m = members_.First(); m; m = members_.Next()) {
    const LONG kind = m->GetEffectKind();
    bool mark;
    if (kind == EFFECT_KIND_PLAIN) {
      mark = !listed(m->GetEffectType());
      if (!mark) {
        // An effect the factory cannot build any more goes too.
        CAudioEffect* probe = CreateAudioEffect(m->GetEffectType());
        mark = !probe;
        if (probe) probe->CloseEffect();
      }
    } else if (IsChainKind(kind)) {
      auto* sub = static_cast<CAudioEffChain*>(m);
      sub->ApplyTypeList(typeIds, count);
      mark = sub->GetEffectCount() == 0;
    } else {
      mark = true;
    }
    if (mark) marked.push_back(m);
  }
  EndIteration();
  return RemoveMarked(this, bin, marked);
}

LONG CAudioEffChain::CleanUpChain() {
  CAudioEffect* temporary = CreateAudioEffect(1);
  if (!temporary) return -1;
  auto* bin = static_cast<CAudioEffChain*>(temporary);
  Lock lock(this, "CAudioEffChain::CleanUpChain");
  std::vector<CAudioEffect*> marked;
  BeginIteration();
  for (CAudioEffect* m = members_.First(); m; m = members_.Next()) {
    bool mark = true;
    switch (m->GetEffectKind()) {
      case EFFECT_KIND_PLAIN:
        mark = Untouched(m);
        break;
      case EFFECT_KIND_CHAIN:
        mark = static_cast<CAudioEffChain*>(m)->CleanUpChain() == 0;
        break;
      case EFFECT_KIND_COMPOUND: {
        m->BeginIteration();
        for (CAudioEffect* x = m->FindFirstEff(4, 0); x && mark; x = m->FindNextEff(4, 0)) mark = Untouched(x);
        m->EndIteration();
        break;
      }
      default:
        break;
    }
    if (mark) marked.push_back(m);
  }
  EndIteration();
  RemoveMarked(this, bin, marked);
  return GetEffectCount();
}
