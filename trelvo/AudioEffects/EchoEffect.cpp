/*
 * Adds echoes to sample blocks in place, through one ring buffer per effect that is made by the
 * first active block and freed at play stop. CalcEffect picks its kernel by the whole part of the
 * feedback parameter: up to 4 it lays down that many separate repeats, above that it runs a
 * recirculating delay line. DoEffect runs the five-tap kernel instead. The kernels work on 16-bit
 * samples, so float blocks are converted there and back, and the ring position is carried from
 * block to block. Blocks, play stop and size queries may meet on different threads, so they touch
 * the ring under section_.
 */
#include "trelvo/AudioEffects/EchoEffect.h"

#include <algorithm>
#include <cstring>

#include "trelvo/AudioEffects/EffectKnobs.h"
#include "trelvo/AudioEffects/EffectMemory.h"
#include "trelvo/engine/FloatOutput.h"

namespace {

enum : LONG { kWet = 0, kDelay = 1, kFeedback = 2 };

// Lengths count single samples, so for interleaved stereo at 44100 Hz 88200 is one second. The
// longest delay of a row must not exceed its ring length, or the farthest repeat could wrap past
// the read position.
constexpr EchoClassInfo kClasses[] = {
    {43, 441, 0.78f, 0.0f, 441.0f, 0.0f, 5.0f},           {44, 17240, 0.78f, 4410.0f, 17240.0f, 10000.0f, 5.0f},
    {45, 88200, 0.78f, 0.0f, 88200.0f, 44100.0f, 2.0f},   {46, 88200, 0.0f, 2205.0f, 88200.0f, 22050.0f, 5.0f},
    {47, 88200, 0.75f, 2205.0f, 88200.0f, 22050.0f, 1.0f}, {48, 88200, 0.75f, 2205.0f, 88200.0f, 22050.0f, 1.0f},
    {49, 88200, 0.75f, 2205.0f, 88200.0f, 22050.0f, 1.0f}, {50, 88200, 0.6f, 2205.0f, 88200.0f, 22050.0f, 5.0f},
    {51, 2205, 0.78f, 44.1f, 2205.0f, 882.0f, 5.0f},      {53, 44100, 0.8f, 0.0f, 11025.0f, 11025.0f, 1.0f},
    {55, 88200, 0.66f, 0.0f, 88200.0f, 34839.0f, 1.0f},
};

inline SHORT Saturate(LONG v) { return static_cast<SHORT>(std::clamp<LONG>(v, -32768, 32767)); }

// The multi-echo: `count` repeats `spacing` samples apart, each `gain` (Q15)
// times the one before, the input scaled by `scale` (Q15) so that the sum
// of all repeats keeps the level. The repeats are not fed back.
void MultiEcho(SHORT* s, LONG n, SHORT* ring, LONG size, LONG& p, LONG count, LONG spacing, LONG gain, LONG scale) {
  for (LONG i = 0; i < n; ++i) {
    const LONG x = s[i];
    LONG e = (x * scale) >> 15;
    LONG q = p;
    for (LONG k = 1; k <= count; ++k) {
      q += spacing;
      // One subtraction is enough because the caller keeps spacing below size.
      if (q >= size) q -= size;
      e = (e * gain) >> 15;
      // The farthest tap starts the sample afresh: what the previous pass
      // of the ring left there is gone.
      ring[q] = k < count ? Saturate(ring[q] + e) : Saturate(e);
    }
    // The slot is read after the taps are written, and the dry sample joins unscaled; scale
    // affects the repeats alone.
    s[i] = Saturate(x + ring[p]);
    if (++p == size) p = 0;
  }
}

// The delay line: each output returns `distance` samples later, `gain`
// (Q15) times as loud.
void DelayLine(SHORT* s, LONG n, SHORT* ring, LONG size, LONG& p, LONG distance, LONG gain) {
  LONG w = p + distance;
  if (w >= size) w -= size;
  for (LONG i = 0; i < n; ++i) {
    // The sum with the echo is what goes back into the ring, so repeats decay without a fixed
    // count: at gain 16383 a sample of 1000 returns as 499, then 249.
    const SHORT y = Saturate(s[i] + ((gain * ring[p]) >> 15));
    s[i] = y;
    ring[w] = y;
    if (++p == size) p = 0;
    if (++w == size) w = 0;
  }
}

// The five taps of the multi-tap echo, fed from the output.
void MultiTap(SHORT* s, LONG n, SHORT* ring, LONG size, LONG& p, LONG delay, LONG gain) {
  static const float kSpread[5] = {0.29f, 0.15f, 0.12f, 0.16f, 0.27f};
  static const LONG kWeights[5] = {30000, -25000, 16000, -9000, 7000};
  // Gain acts twice, here and when the slot is read. At a wet value of 0.66 the first tap returns
  // at about 0.66 * 0.7 * 0.92 * 0.66 = 0.28 of the output.
  const LONG g7 = static_cast<LONG>(static_cast<float>(gain) * 0.7f);
  const LONG h = delay / 2;
  LONG tap[5], k[5];
  LONG offset = 0;
  for (int t = 0; t < 5; ++t) {
    // Halving and doubling keeps each offset even, so left samples stay left in interleaved
    // stereo. A delay of 10010 puts the taps at 2902, 4402, 5602, 7202 and 9904.
    offset += 2 * static_cast<LONG>(static_cast<float>(h) * kSpread[t]);
    tap[t] = (p + offset % size) % size;
    k[t] = (g7 * kWeights[t]) >> 15;
  }
  for (LONG i = 0; i < n; ++i) {
    const SHORT y = Saturate(s[i] + ((gain * ring[p]) >> 15));
    s[i] = y;
    for (int t = 0; t < 4; ++t) ring[tap[t]] = Saturate(ring[tap[t]] + ((y * k[t]) >> 15));
    // The farthest tap overwrites its slot, which drops what the last pass of the ring left there;
    // the nearer taps then add to it.
    ring[tap[4]] = Saturate((y * k[4]) >> 15);
    if (++p == size) p = 0;
    for (LONG& q : tap)
      if (++q == size) q = 0;
  }
}

}  // namespace

// ---- Ring buffer -------------------------------------------------------------------------------

CRingBuffer::~CRingBuffer() { Free(); }

// A size of 0 fails before the old ring is released, while a failed allocation leaves no ring at
// all. On success the ring is zeroed, so it starts silent.
int CRingBuffer::Allocate(DWORD bytes) {
  if (bytes == 0) return 0;
  Free();
  auto* p = static_cast<SHORT*>(AllocEffectMemory(bytes));
  if (!p) return 0;
  start_ = p;
  size_ = bytes;
  Rewind(true);
  return 1;
}

void CRingBuffer::Free() {
  // The size is handed over with the pointer, so it may be cleared only afterwards.
  FreeEffectMemory(start_, size_);
  size_ = 0;
  start_ = end_ = position_ = nullptr;
}

void CRingBuffer::Rewind(bool clear) {
  position_ = start_;
  // size_ counts bytes and the pointers step in 16-bit samples, hence the half.
  end_ = start_ ? start_ + size_ / 2 : nullptr;
  if (clear && start_) std::memset(start_, 0, size_);
}

// ---- The echo base ---------------------------------------------------------------------------

const EchoClassInfo* FindEchoClass(LONG type) {
  for (const EchoClassInfo& c : kClasses)
    if (c.type == type) return &c;
  return nullptr;
}

CEchoDelay::CEchoDelay(const EchoClassInfo& info) : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH), info_(info) {
  InitializeCriticalSection(&section_);
  // Called from a constructor, this reaches the version of this class even if a derived class
  // overrides it. It reads info_, which the initializer list has already set.
  DefineParameters();
  ResetEffect();
}

CEchoDelay::~CEchoDelay() {
  EnterCriticalSection(&section_);
  ring_.Free();
  LeaveCriticalSection(&section_);
  DeleteCriticalSection(&section_);
}

int CEchoDelay::DefineParameters() {
  DefineParameter(kWet, "dry/wet relation", 0.0f, 1.0f, info_.wetDefault);
  DefineParameter(kDelay, "delay length", info_.delayMin, info_.delayMax, info_.delayDefault);
  DefineParameter(kFeedback, "feedback", 1.0f, 5.0f, info_.feedbackDefault);
  return EFFECT_OK;
}

int CEchoDelay::SetEasyControl(LONG knob, float position) {
  if (knob == 0 || knob == 1) fxknob::SetLinear(this, knob, position, &easyControl_[knob]);
  return EFFECT_OK;
}

float CEchoDelay::GetEasyControl(LONG knob) { return knob == 0 || knob == 1 ? fxknob::GetLinear(this, knob) : 0.0f; }

BOOL CEchoDelay::CheckActive() {
  // A wet value of 0 counts as inactive too: blocks then pass untouched and the ring stands still.
  if (GetUserState() & (USER_OFF | USER_BYPASS)) return 0;
  return GetParameterValueById(kWet) != 0.0f;
}

int CEchoDelay::OnLocalPlayStop() {
  // The playback thread may be inside the kernel: the ring goes only under
  // the lock that the kernel holds.
  EnterCriticalSection(&section_);
  // This also ends the echo tail, as the next active block allocates a cleared ring.
  ring_.Free();
  LeaveCriticalSection(&section_);
  return EFFECT_OK;
}

DWORD CEchoDelay::GetRingBytes() {
  EnterCriticalSection(&section_);
  const DWORD n = ring_.Start() ? ring_.GetSize() : 0;
  LeaveCriticalSection(&section_);
  return n;
}

bool CEchoDelay::IsFloatBlock() {
  // 16-bit is assumed if the query leaves the value alone.
  LONG kind = 1;
  GetFormatProperty(PROPERTY_SAMPLE_KIND, &kind);
  return kind == 2;
}

int CEchoDelay::CalcEffect(void* samples, DWORD bytes) {
  if (!samples || bytes < 4) return EFFECT_NULL_ARGUMENT;
  const float wet = GetParameterValueById(kWet);
  const float feedback = GetParameterValueById(kFeedback);
  if (!CheckActive()) return EFFECT_OK;
  EnterCriticalSection(&section_);
  const LONG c = static_cast<LONG>(feedback);
  // A changed count needs another ring size, so the echoes still sounding are dropped. echoCount_
  // is set only after a successful allocation.
  if (c != echoCount_ || !ring_.Start()) {
    // Separate repeats need one ring length each: a count of 3 with length 88200 takes 2 * 88200 *
    // 3 = 529200 bytes. The recirculating line gets by with one.
    const LONG k = c <= 4 ? c : 1;
    if (c < 1 || !ring_.Allocate(static_cast<DWORD>(2 * info_.ringLength * k))) {
      LeaveCriticalSection(&section_);
      return EFFECT_NOT_POSSIBLE;
    }
    echoCount_ = c;
  }
  const bool isFloat = IsFloatBlock();
  const LONG n = static_cast<LONG>(isFloat ? bytes / 4 : bytes / 2);
  auto* s = static_cast<SHORT*>(samples);
  // The 16-bit samples overwrite the first half of the float block, so both conversions must cope
  // with overlapping source and target.
  if (isFloat) FloatToPcm16Dither(s, static_cast<const float*>(samples), n);
  const LONG size = ring_.Samples();
  const LONG delay = static_cast<LONG>(GetParameterValueById(kDelay));
  // Delays below 2 become 0 instead of negative, and the remainder keeps the single wrap steps in
  // the kernels valid.
  const LONG spacing = std::max<LONG>(0, delay - 2) % size;
  const LONG gain = static_cast<LONG>(wet * 32767.0f);
  LONG p = ring_.Position();
  if (c <= 4) {
    // The divisor is 1 + wet + wet^2 and so on up to the count. For wet 0.5 and two repeats it is
    // 1.75, giving a scale of 18724.
    float sum = 1.0f, power = 1.0f;
    for (LONG k = 1; k <= c; ++k) {
      power *= wet;
      sum += power;
    }
    MultiEcho(s, n, ring_.Start(), size, p, c, spacing, gain, static_cast<LONG>(32767.0f / sum));
  } else {
    DelayLine(s, n, ring_.Start(), size, p, spacing, gain);
  }
  ring_.SetPosition(p);
  if (isFloat) Int16ToFloat(static_cast<float*>(samples), s, n);
  LeaveCriticalSection(&section_);
  return EFFECT_OK;
}

// ---- Multi-tap ----------------------------------------------------------------------------------

void CReverbFeedback::DoEffect(void* samples, DWORD bytes) {
  if (!samples || bytes < 4 || !CheckActive()) return;
  EnterCriticalSection(&section_);
  // One ring length suffices for any feedback value, which this kernel does not use. If the
  // allocation fails, the block stays as it was.
  if (!ring_.Start() && !ring_.Allocate(static_cast<DWORD>(2 * info_.ringLength))) {
    LeaveCriticalSection(&section_);
    return;
  }
  const bool isFloat = IsFloatBlock();
  const LONG n = static_cast<LONG>(isFloat ? bytes / 4 : bytes / 2);
  auto* s = static_cast<SHORT*>(samples);
  if (isFloat) FloatToPcm16Dither(s, static_cast<const float*>(samples), n);
  LONG p = ring_.Position();
  MultiTap(s, n, ring_.Start(), ring_.Samples(), p, static_cast<LONG>(GetParameterValueById(kDelay)),
           static_cast<LONG>(GetParameterValueById(kWet) * 32767.0f));
  ring_.SetPosition(p);
  if (isFloat) Int16ToFloat(static_cast<float*>(samples), s, n);
  LeaveCriticalSection(&section_);
}

CEchoNone::CEchoNone() {
  // The values follow the parameter ids: wet, delay, feedback. With wet at 0 the preset leaves the
  // sound unchanged.
  const float none[3] = {0.0f, 22050.0f, 5.0f};
  AddPreset("None", none, 3);
  ResetEffect();
}

// The caller owns the result. Null means either an unknown type or no memory; the types are the
// same as in kClasses.
CAudioEffect* CreateEchoEffect(LONG type) {
  switch (type) {
    case 43:
      return new (std::nothrow) CUltraShortEF();
    case 44:
      return new (std::nothrow) CMediumEF();
    case 45:
      return new (std::nothrow) CLongEF();
    case 46:
      return new (std::nothrow) CEchoNone();
    case 47:
      return new (std::nothrow) CEcho8();
    case 48:
      return new (std::nothrow) CEcho4();
    case 49:
      return new (std::nothrow) CEcho2();
    case 50:
      return new (std::nothrow) CEchoNormal();
    case 51:
      return new (std::nothrow) CEchoMetallic();
    case 53:
      return new (std::nothrow) COneDelayNormal();
    case 55:
      return new (std::nothrow) CMultiTapNormal();
    default:
      return nullptr;
  }
}
