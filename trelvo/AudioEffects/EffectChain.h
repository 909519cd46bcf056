// Chains of effects that are themselves effects, and compound effects that
// look like one effect but keep their parameter groups as members.
//
// A chain owns one reference per membership: AddEffect, AddEffectAtPosition
// and ReplaceEffect take over the caller's reference, RemoveAll and the last
// CloseEffect release it, RemoveEffect only unlinks.
//
// Processing: DoEffect hands the same buffer to every member that is
// neither off nor bypassed, in order. On the asynchronous path the chain is
// asked for a block, asks its last member, and every member pulls its input
// from the member before it (FillMemberInput), back to the first, which
// reads the chain's own source; the formats between members are negotiated
// by LocalPlayStart.
//
// Locks: the chain's effect lock first, then its list's critical section;
// walks hold both (both are recursive).
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

class CAudioEffChain : public CAudioEffect {
 public:
  CAudioEffChain();
  ~CAudioEffChain() override;

  LONG CloseEffect() override;
  CAudioEffect* FindFirstEff(LONG category, DWORD flags) override;
  CAudioEffect* FindNextEff(LONG category, DWORD flags) override;
  void BeginIteration() override;
  void EndIteration() override;
  CAudioEffect* DuplicateEffect(DWORD flags) override;
  const char* GetTypeName() override;
  WORD SetUserState(WORD word, BOOL notify) override;
  BOOL SwitchOn(BOOL on, BOOL chainOnly, BOOL remember) override;
  BOOL RestoreOnOff() override;
  BOOL CheckOn(BOOL scanMembers) override;
  BOOL SwitchBypass(BOOL bypass, BOOL chainOnly, BOOL remember) override;
  BOOL RestoreBypass() override;
  BOOL CheckBypass(BOOL scanMembers) override;
  BOOL CheckChangedState(BOOL clear, BOOL scanMembers) override;
  BOOL CheckActive() override;
  LONG GetEffectType() override { return 1; }
  LONG GetEffectKind() override { return EFFECT_KIND_CHAIN; }
  LONG GetObjectSize() override { return static_cast<LONG>(sizeof(CAudioEffChain)); }
  int ResetEffect() override;
  int GlobalPlayStart() override;
  int GlobalPlayStop() override;
  int LocalPlayStart() override;
  int LocalPlayStop() override;
  void DoEffect(void* samples, DWORD bytes) override;
  int DoAsynchronEffect(void* samples, DWORD bytes, void* source) override;
  int FillAudioBuffer(void* samples, DWORD bytes) override;
  LONG GetEffectGroup() override;

  // Chain-only operations.
  // Appends; -2 for null. Stops the chain's local play; a chain that plays
  // globally starts the new member globally.
  virtual int AddEffect(CAudioEffect* effect);
  // A new effect of the type at the position; -2 when none can be built or
  // it found no place (the new effect is then released).
  virtual int AddNewEffect(LONG typeId, CAudioEffect* position, BOOL after);
  // Inserts at (after or before) a position among the members or, when a
  // member chain takes it, inside that chain; without a position at the
  // front.
  virtual int AddEffectAtPosition(CAudioEffect* effect, CAudioEffect* position, BOOL after);
  // Puts `effect` in the place of `old` (searched in plain sub-chains too):
  // `effect`, or null when `old` is not in the chain.
  virtual CAudioEffect* ReplaceEffect(CAudioEffect* old, CAudioEffect* effect, BOOL closeOld);
  virtual CAudioEffect* ReplaceEffectById(CAudioEffect* old, LONG typeId, BOOL closeOld);
  virtual CAudioEffect* ReplaceEffect(LONG index, LONG typeId, BOOL closeOld);

  // Unlinks a direct member (its reference stays with the caller); stops
  // the chain's play states.
  void RemoveEffect(CAudioEffect* effect);
  // Unlinks and closes every member.
  void RemoveAll();
  // Swaps two plain or compound members (the same effect twice moves it one
  // place down): 0, -2 when not both were found, -1 in a compound.
  int InterchangeTwoEffects(CAudioEffect* a, CAudioEffect* b);
  LONG GetEffectCount();
  // The direct member at a 0-based index, or null; its index, or -1.
  CAudioEffect* GetEffectAt(LONG index);
  LONG IndexOfEffect(const CAudioEffect* effect);

  // The pull callback of asynchronous chains: the asking member's
  // predecessor produces the requested input (the first member reads the
  // chain's own source). > 0 done, 0 failed.
  static int FillMemberInput(EffectPull* request);

 protected:
  // The first match from member `m` on (the cursor stays on the member at
  // which it was found).
  CAudioEffect* SearchFrom(CAudioEffect* m, LONG category, DWORD flags);
  // Whether `effect` is a member here or inside a member chain.
  bool ContainsDeep(const CAudioEffect* effect);

  CMRList<CAudioEffect> members_;
};

// The base of compound effects: one kernel and one type id to the outside,
// the parameter groups (virtual effects) as members. Members are neither
// started nor run; the compound processes as one effect.
class CCompoundEffChain : public CAudioEffChain {
 public:
  CCompoundEffChain() = default;

  const char* GetTypeName() override { return "compound effect base class"; }
  LONG GetEffectType() override { return 3; }
  LONG GetEffectKind() override { return EFFECT_KIND_COMPOUND; }
  BOOL CheckOn(BOOL) override { return CAudioEffChain::CheckOn(1); }
  BOOL CheckBypass(BOOL) override { return CAudioEffChain::CheckBypass(1); }
  int GlobalPlayStart() override { return CAudioEffect::GlobalPlayStart(); }
  int GlobalPlayStop() override { return CAudioEffect::GlobalPlayStop(); }
  int LocalPlayStart() override { return CAudioEffect::LocalPlayStart(); }
  int LocalPlayStop() override { return CAudioEffect::LocalPlayStop(); }
  void DoEffect(void* samples, DWORD bytes) override { CAudioEffect::DoEffect(samples, bytes); }
  int DoAsynchronEffect(void* samples, DWORD bytes, void* source) override {
    return CAudioEffect::DoAsynchronEffect(samples, bytes, source);
  }
  int FillAudioBuffer(void* samples, DWORD bytes) override { return CAudioEffect::FillAudioBuffer(samples, bytes); }
  LONG GetEffectGroup() override { return 0; }
};
