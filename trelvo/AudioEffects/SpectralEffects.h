// The spectral restoration effect of objects, tracks and the master: the
// compound CCompoundDenoisDehiss (203, "Denoiser/Dehisser/FFT Filter") with
// one TDenoiseEngine, and its three parameter sets as members: the
// denoiser CVirtualDenoiser (200, with the current noise print: a name and
// three 1024-value curves), the dehisser CVirtualDehisser (201) and the FFT
// filter CVirtualFFT_Filter (202, with its 2048-value "bufferfilter"
// curve). The members never process audio; the compound's kernel reads
// their values by name through its context. A member is switched on only
// once the compound has an engine (or can make one).
#pragma once

#include <string>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"

class TDenoiseEngine;
class CDSP1;

class CCompoundDenoisDehiss;

class CVirtualSpectralSet : public CVirtualAudioEffect {
 public:
  CVirtualSpectralSet(CAudioEffect* compound, LONG type);
  LONG GetEffectType() override { return type_; }
  const char* GetTypeName() override;
  WORD SetUserState(WORD word, BOOL notify) override;
  BOOL CheckActive() override { return CheckOn(0) && !CheckBypass(0); }
  void OnReset() override;
  int ShowEditor(HWND parent) override;
  int UpdateCoefficients(LONG which) override;
  // Marks the member reset and unchanged.
  void MarkResetUnchanged() {
    state_.SetFlag(EFFECT_WAS_RESETED);
    state_.ClearFlag(EFFECT_CHANGED);
  }

 protected:
  CCompoundDenoisDehiss* Compound() const;
  LONG type_;
};

class CVirtualDenoiser : public CVirtualSpectralSet {
 public:
  explicit CVirtualDenoiser(CAudioEffect* compound);
  ~CVirtualDenoiser() override;

  int SetTextProperty(LONG kind, const char* text) override;
  int StartAnalysis() override;
  int StopAnalysis() override;
  float GetParameterValueById(LONG id) override;
  void SetParameterValueById(LONG id, float value, BOOL update, BOOL clamp) override;
  void SetParameterValue(LONG position, float value, BOOL update, BOOL clamp) override;
  LONG GetPresetCount() override { return 0; }
  const char* GetFirstPreset() override;
  const char* GetNextPreset() override;
  const char* GetPresetName(LONG position) override;
  const char* FindMatchingPresetName(LONG* position) override;
  const char* FindMatchingPresetName(LONG count, LONG* position) override;
  const char* FirstPresetDisplayName() override;
  const char* NextPresetDisplayName() override;
  const char* PresetDisplayName(LONG position) override;
  const char* FindMatchingPresetDisplayName(LONG* position) override;
  const char* FindMatchingPresetDisplayName(LONG count, LONG* position) override;
  void ApplyPreset(LONG position, LONG count) override;
  const void* GetUserData(LONG* bytes, LONG number) override;
  int SetUserData(const void* data, LONG bytes, LONG number) override;

  virtual void Reserved() {}
  virtual void EnsureNoisePrintList();
  virtual LONG GetNoisePrintNumber();

  // The rack module's operations, forwarded to the noise-reduction editor.
  CDSP1* FindNoiseEditor();
  void InitNoiseEditor();
  void SelectCurrentNoisePrint();
  void CommitNoiseEditor();
  void CancelNoiseEditor();
  void SetNoiseReductionOn(int on);
  BOOL GetRemovedNoiseOnly();
  void SetRemovedNoiseOnly(int on);
  // Learn a noise print from the editor's project audio, store it as a
  // noise-print sample, play that sample; 0 when there is no editor or
  // nothing to do.
  int LearnNoisePrint();
  int SaveNoisePrint();
  int PlayNoisePrint();
  // Toggles preview playback of the editor's noise-print sample or, without
  // one, tells the rack; answers what was done (1) or the rack's answer.
  int TogglePreview();
  int ClearNoisePrintSample();

  // Curve 0-2 (1024 floats), null when it does not exist.
  float* GetCurve(int index) const { return index >= 0 && index < 3 ? curves_[index] : nullptr; }
  const char* GetNoisePrintName() const { return name_; }

 private:
  char* name_;
  LONG nameBytes_;
  float* curves_[3] = {nullptr, nullptr, nullptr};
  BOOL listLoaded_ = 0;
  LONG presetWalk_ = 0;
  std::string presetText_;  // the preset name handed out last
};

class CVirtualDehisser : public CVirtualSpectralSet {
 public:
  explicit CVirtualDehisser(CAudioEffect* compound);
};

class CVirtualFFT_Filter : public CVirtualSpectralSet {
 public:
  explicit CVirtualFFT_Filter(CAudioEffect* compound);
};

class CCompoundDenoisDehiss : public CCompoundEffChain {
 public:
  CCompoundDenoisDehiss();
  ~CCompoundDenoisDehiss() override;

  const char* GetTypeName() override { return "Denoiser/Dehisser/FFT Filter"; }
  CAudioEffect* DuplicateEffect(DWORD flags) override;
  BOOL CheckActive() override;
  LONG GetEffectType() override { return 203; }
  int OnGlobalPlayStart() override;
  int OnGlobalPlayStop() override;
  int OnLocalPlayStart() override;
  int OnLocalPlayStop() override;
  int FillAudioBuffer(void* samples, DWORD bytes) override;
  int ShowEditor(HWND) override { return EFFECT_NOT_POSSIBLE; }
  int UpdateCoefficients(LONG which) override;
  const DWORD* GetParameterBlock(LONG* words) override;
  int SetParameterBlock(const DWORD* block) override;

  int EnsureEngine();
  int StartDenoiserAnalysis();
  int StopDenoiserAnalysis();
  int ShowDenoiserEditor(HWND editor);
  int ShowDehisserEditor(HWND editor);
  int ShowFftFilterEditor(HWND editor);
  TDenoiseEngine* GetEngine() const { return engine_; }
  // The member of a type (200-202), null when missing.
  CAudioEffect* FindMember(LONG type);

 private:
  TDenoiseEngine* engine_ = nullptr;
  DWORD* block_ = nullptr;
  LONG blockWords_ = 0;
};
