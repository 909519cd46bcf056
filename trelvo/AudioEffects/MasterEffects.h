// The built-in stages of the master section as members of the master chain
// (types 302 equalizer, 303 distortion, 304 volume, 305 plug-ins before and
// 306 after the master effects): the kernel hands the block to the mix
// engine's master stage of the wrapper's mix code. The master volume can be
// neither bypassed nor switched off.
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

class CVexMasterFXWrapper : public CAudioEffect {
 public:
  explicit CVexMasterFXWrapper(LONG typeId);
  LONG GetEffectType() override { return type_; }
  const char* GetTypeName() override;
  int CalcEffect(void* samples, DWORD bytes) override;
  LONG GetMixCode() const { return code_; }

 private:
  LONG type_;
  LONG code_;
};
