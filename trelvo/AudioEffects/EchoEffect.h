// The echo family: a multi-echo of one to four equally spaced repeats, a
// delay line with feedback and a five-tap echo with feedback, all in 16-bit
// fixed point (Q15 gains) on a ring buffer that runs over the interleaved
// sample stream. Float blocks are converted to 16 bits and back around the
// kernel; 16-bit blocks are processed as they are.
//
// Parameters 0 "dry/wet relation" (the echo gain; 0 makes the effect
// inactive, the dry signal always passes at full level), 1 "delay length"
// (in samples of the interleaved stream: in a stereo block a delay of D
// samples is D/2 frames) and 2 "feedback" (1 to 4 repeats of the
// multi-echo, 5 the delay line; the multi-tap ignores it). Each built class
// has its own ring length and ranges.
//
// The ring is allocated by the first block after construction or after a
// play stop, and again when the repeat count changes (echoes in flight are
// then lost); a play stop frees it. Allocation, processing and freeing all
// hold the effect's own lock.
#pragma once

#include "trelvo/AudioEffects/AudioEffect.h"

// A ring of 16-bit samples from the effect memory.
class CRingBuffer {
 public:
  CRingBuffer() = default;
  virtual ~CRingBuffer();
  CRingBuffer(const CRingBuffer&) = delete;
  CRingBuffer& operator=(const CRingBuffer&) = delete;

  // New cleared storage of `bytes` (the old storage is freed first): 1, or
  // 0 for a size of 0 or when no memory was given.
  int Allocate(DWORD bytes);
  void Free();
  // Position back to the start; clears the storage when asked.
  void Rewind(bool clear);
  DWORD GetSize() const { return size_; }

  SHORT* Start() const { return start_; }
  LONG Samples() const { return static_cast<LONG>(size_ / 2); }
  // The current position as a sample index.
  LONG Position() const { return static_cast<LONG>(position_ - start_); }
  void SetPosition(LONG index) { position_ = start_ + index; }

 private:
  DWORD size_ = 0;
  SHORT* start_ = nullptr;
  SHORT* end_ = nullptr;
  SHORT* position_ = nullptr;
};

// What a built class fixes: type id, ring length and the parameters' ranges
// and defaults.
struct EchoClassInfo {
  LONG type;
  LONG ringLength;
  float wetDefault;
  float delayMin;
  float delayMax;
  float delayDefault;
  float feedbackDefault;
};
// The row of a built type id (43-51, 53, 55), null for any other.
const EchoClassInfo* FindEchoClass(LONG type);

class CEchoDelay : public CAudioEffect {
 public:
  explicit CEchoDelay(const EchoClassInfo& info);
  ~CEchoDelay() override;

  int DefineParameters() override;
  // Knob 0 "dry/wet relation", knob 1 "delay length".
  int SetEasyControl(LONG knob, float position) override;
  float GetEasyControl(LONG knob) override;
  BOOL CheckActive() override;
  LONG GetEffectType() override { return info_.type; }
  int OnLocalPlayStop() override;
  // 0; -3 for a missing buffer or fewer than 4 bytes; -2 when no ring could
  // be had.
  int CalcEffect(void* samples, DWORD bytes) override;

  // The ring (for inspection): its size in bytes, 0 when it has none.
  DWORD GetRingBytes();
  LONG GetEchoCount() const { return echoCount_; }

 protected:
  bool IsFloatBlock();

  CRITICAL_SECTION section_;
  EchoClassInfo info_;
  LONG echoCount_ = -1;
  CRingBuffer ring_;
};

class CEchoFeedback : public CEchoDelay {
 public:
  using CEchoDelay::CEchoDelay;
};

class COneDelay : public CEchoDelay {
 public:
  using CEchoDelay::CEchoDelay;
};

// The five-tap echo: its taps are fed from the output, so the pattern
// recirculates and decays like a small room.
class CReverbFeedback : public CEchoDelay {
 public:
  using CEchoDelay::CEchoDelay;
  void DoEffect(void* samples, DWORD bytes) override;
};

template <LONG Type, class Base>
class CEchoClass : public Base {
 public:
  CEchoClass() : Base(*FindEchoClass(Type)) {}
};

using CUltraShortEF = CEchoClass<43, CEchoFeedback>;
using CMediumEF = CEchoClass<44, CEchoFeedback>;
using CLongEF = CEchoClass<45, CEchoFeedback>;
class CEchoNone : public CEchoClass<46, CEchoFeedback> {
 public:
  CEchoNone();
};
using CEcho8 = CEchoClass<47, CEchoFeedback>;
using CEcho4 = CEchoClass<48, CEchoFeedback>;
using CEcho2 = CEchoClass<49, CEchoFeedback>;
using CEchoNormal = CEchoClass<50, CEchoFeedback>;
using CEchoMetallic = CEchoClass<51, CEchoFeedback>;
using COneDelayNormal = CEchoClass<53, COneDelay>;
using CMultiTapNormal = CEchoClass<55, CReverbFeedback>;

// A new effect of an echo type id, null for any other id.
CAudioEffect* CreateEchoEffect(LONG type);
