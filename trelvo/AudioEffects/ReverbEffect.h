// The reverb: per channel six damped feedback combs in parallel, then two
// all-pass stages, with the wet output cross-mixed between the channels.
// The comb and all-pass lengths scale with the "first reflection" time, the
// comb feedback follows from the reverb time (60 dB of decay in that time);
// the cutoff damps the feedback (0 dark, 1 bright). The lines work in float
// on the 16-bit scale; float blocks are converted to 16 bits and back, and
// samples are taken in pairs (left, right) whatever the channel count.
// Times are fixed for 44100 Hz.
//
// Every parameter change restarts the room from silence. A decayed tail is
// turned into exact zeros, which keeps the lines out of denormal numbers.
// The delay lines are allocated by the first block and freed at a play
// stop, both under the effect's own lock.
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

class CReverb : public CAudioEffect {
 public:
  // `withParameters`: define the four parameters with the ranges of this
  // class (the classes below define their own).
  explicit CReverb(bool withParameters);
  ~CReverb() override;

  int DefineParameters() override;
  BOOL CheckActive() override;
  LONG GetEffectType() override { return 22; }
  int OnLocalPlayStop() override;
  // 0; -2 for a missing buffer, fewer than 4 bytes, no line length or no
  // memory for the lines.
  int CalcEffect(void* samples, DWORD bytes) override;
  int UpdateCoefficients(LONG which) override;

  enum { kLines = 16, kCombs = 12 };
  // The line lengths in samples (lines 0-5 left combs, 6-11 right combs,
  // 12-13 left all-passes, 14-15 right all-passes), the comb gains, and
  // the delay memory in bytes (0 while there is none).
  LONG GetLineLength(int line) const { return lengths_[line]; }
  float GetCombGain(int comb) const { return gains_[comb]; }
  DWORD GetDelayBytes();

 protected:
  // The four values the kernel uses: first reflection (ms), reverb time
  // (ms), mix, cutoff.
  virtual void ReadSettings(float values[4]);
  void AddPresets();
  void FreeLines();

  CRITICAL_SECTION section_;
  float* lines_ = nullptr;
  LONG total_ = 0;
  DWORD lineBytes_ = 0;
  LONG lengths_[kLines] = {};
  float gains_[kCombs] = {};
  float damping_[kLines] = {};
  LONG positions_[kLines] = {};
  float first_ = 0.0f, time_ = 0.0f, mix_ = 0.0f, cutoff_ = 0.0f;
};

// The dark reverb (23): two parameters, "room size" 0..1 (first reflection
// 1 + 49 x ms, reverb time 20 + 9980 x ms) and "dry/wet mix". The reverb
// presets come in as room sizes: (first reflection - 1) / 49.
class CDarkReverb : public CReverb {
 public:
  CDarkReverb();
  LONG GetEffectType() override { return 23; }
  BOOL GetParameterRangeById(LONG id, float* minimum, float* maximum, float* def) override;
  void SetParameterValueById(LONG id, float value, BOOL update, BOOL clamp) override;
  void SetParameterValue(LONG position, float value, BOOL update, BOOL clamp) override;

 protected:
  void ReadSettings(float values[4]) override;
};

// The rack's reverb: knob 0 "dry/wet mix", knob 1 "max. reverb time[ms]".
class CEasyReverb : public CReverb {
 public:
  using CReverb::CReverb;
  int SetEasyControl(LONG knob, float position) override;
  float GetEasyControl(LONG knob) override;
};

// Types 24 to 30: the rack's reverb with one of the presets selected.
class CReverbNone : public CEasyReverb {
 public:
  CReverbNone();
  LONG GetEffectType() override { return 24; }
  int DefineParameters() override;
};
