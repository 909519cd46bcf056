// The built-in stages of the master section as members of the master chain
// (types 302 equalizer, 303 distortion, 304 volume, 305 plug-ins before and
// 306 after the master effects): the kernel hands the block to the mix
// engine's master stage of the wrapper's mix code. The master volume can be
// neither bypassed nor switched off. CVexWrapper (300) and the master
// wrapper base (301) are bases only.
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

class CVexWrapper : public CAudioEffect {
 public:
  explicit CVexWrapper(WORD capabilities) : CAudioEffect(0, capabilities) {}
  LONG GetEffectType() override { return 300; }
  const char* GetTypeName() override { return "Vexiotone 6.0 wrapper basis class"; }
};

class CVexMasterFXWrapper : public CVexWrapper {
 public:
  explicit CVexMasterFXWrapper(LONG typeId);
  LONG GetEffectType() override { return type_; }
  const char* GetTypeName() override;
  int CalcEffect(void* samples, DWORD bytes) override;
  // The master effect editor of the mix code: 2, or -2 without a project
  // with a master channel.
  int ShowEditor(HWND parent) override;
  LONG GetMixCode() const { return code_; }

 private:
  LONG type_;
  LONG code_;
};
