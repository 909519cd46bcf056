// Effects by numeric type id: the factory that builds an effect with its
// starting preset selected, chains built from lists of ids, and the type
// names. Also the placeholder of an empty effect slot (3) and a plain
// facade of a compound's member (a parameter group without a kernel).
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"

// A new effect of the type id (reference count 1, state OPENED, starting
// preset applied, unchanged); null for an id the factory does not build.
CAudioEffect* CreateAudioEffect(LONG typeId);
// A chain (type 1) with one new effect per non-zero id, in order; null for
// no ids or a count below 1.
CAudioEffChain* CreateAudioEffChain(const LONG* typeIds, LONG count);
// The preset position a new effect of the type starts with: ids 24-30 take
// id - 24, ids 84-88 id - 84, 101 takes 0, every other id 1.
LONG StartPresetPosition(LONG typeId);
// Selects the preset at the position, else preset 1, else none, and marks
// the effect unchanged.
void SelectStartPreset(CAudioEffect* effect, LONG position);
// The type name of an id ("unknown Effect ID" for ids without one).
const char* GetAudioEffectTypeName(LONG typeId);

// The placeholder of an empty effect slot: off, no parameters, no kernel.
class CNULLEffect : public CAudioEffect {
 public:
  CNULLEffect() : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH) {}
  LONG GetEffectType() override { return 3; }
};

// A member of a compound that holds only its type: no parameters, no kernel.
class CNoiseFacadeStandIn : public CVirtualAudioEffect {
 public:
  CNoiseFacadeStandIn(CAudioEffect* compound, LONG typeId)
      : CVirtualAudioEffect(compound, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH), type_(typeId) {}
  LONG GetEffectType() override { return type_; }

 private:
  LONG type_;
};
