// The asynchronous path of CAudioEffect: an effect asked for a block of
// output pulls its input from a source through a callback, reads ahead
// through its look-ahead buffer when it needs more input than it delivers,
// and keeps delivering that input in order after it is switched off.
//
// Counters: produced = input bytes pulled, consumed = bytes delivered, both
// in the internal format; produced - consumed is the input read ahead and
// not yet delivered, which lies just before the look-ahead's end mark.
//
// Nothing here allocates per block: the source record is made once and
// reused, and the look-ahead grows only when a larger request arrives.
#include <algorithm>
#include <cstring>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/store/Memory.h"

namespace {

constexpr LONG kEffectMemClass = 27;

// Whether a block of format `from` can be widened in place into `to`.
bool Widens(LONG from, LONG to) {
  return (to == FORMAT_FLOAT_MONO && from == FORMAT_INT16_MONO) || (to == FORMAT_INT16_STEREO && from == FORMAT_INT16_MONO) ||
         (to == FORMAT_FLOAT_STEREO && from >= FORMAT_INT16_MONO && from <= FORMAT_INT16_STEREO);
}

}  // namespace

// ---- Formats ---------------------------------------------------------------------------------

DWORD CAudioEffect::ConvertFormatSize(DWORD bytes, LONG formatA, LONG formatB) {
  if (formatA == formatB) return bytes;
  if (bytes == 0) return 0;
  // The bytes in A of as many frames as `bytes` holds in B; only for the
  // pairs that a block can be widened between (A into B).
  if (!Widens(formatA, formatB)) return 0;
  return bytes / static_cast<DWORD>(FrameBytes(formatB)) * static_cast<DWORD>(FrameBytes(formatA));
}

int CAudioEffect::ConvertFormatInPlace(void* samples, DWORD bytes, LONG from, LONG to) {
  if (to < FORMAT_INT16_MONO || to > FORMAT_FLOAT_STEREO) return EFFECT_BAD_FORMAT;
  if (from == to) return EFFECT_OK;
  if (!Widens(from, to)) return EFFECT_NOT_SUPPORTED;
  if (!samples) return EFFECT_NULL_ARGUMENT;
  const LONG frames = static_cast<LONG>(bytes / static_cast<DWORD>(FrameBytes(to)));
  const bool fromStereo = (from & 2) != 0, toStereo = (to & 2) != 0;
  const bool fromFloat = (from & 1) != 0, toFloat = (to & 1) != 0;
  const LONG inCh = fromStereo ? 2 : 1, outCh = toStereo ? 2 : 1;
  // Backwards, so that the wider result never overwrites unread input.
  const auto* in16 = static_cast<const SHORT*>(samples);
  const auto* inF = static_cast<const float*>(samples);
  auto* out16 = static_cast<SHORT*>(samples);
  auto* outF = static_cast<float*>(samples);
  for (LONG f = frames - 1; f >= 0; --f) {
    float v[2];
    for (LONG c = 0; c < inCh; ++c) v[c] = fromFloat ? inF[f * inCh + c] : in16[f * inCh + c] * (1.0f / 32768.0f);
    if (inCh == 1) v[1] = v[0];
    for (LONG c = outCh - 1; c >= 0; --c) {
      if (toFloat)
        outF[f * outCh + c] = v[c];
      else
        out16[f * outCh + c] = fromFloat ? static_cast<SHORT>(v[c] * 32768.0f) : in16[f * inCh + (inCh == 1 ? 0 : c)];
    }
  }
  return EFFECT_OK;
}

// ---- Source ------------------------------------------------------------------------------------

int CAudioEffect::SetAsynchSource(void* source, LONG kind, LONG position, EffectPullCallback callback) {
  Lock lock(this, "CAudioEffect::SetAsynchSource");
  if (source_) source_->asr_Attached = 0;
  state_.ClearFlag(EFFECT_HAS_ASYNCH_FILL_FUNC);
  if (!source || position < 0) return EFFECT_NOT_POSSIBLE;
  if (kind != PULL_MIX_SOURCE && kind != PULL_OBJECT_SOURCE && kind != PULL_CHAIN_MEMBER) return EFFECT_NOT_POSSIBLE;
  if (!source_) {
    source_ = new (std::nothrow) AsynchSourceRecord{};
    if (!source_) return EFFECT_NOT_POSSIBLE;
  }
  *source_ = AsynchSourceRecord{};
  source_->asr_Source = source;
  source_->asr_Kind = kind;
  source_->asr_Callback = callback;
  source_->asr_Position = position;
  if (kind == PULL_CHAIN_MEMBER) {
    source_->asr_Chain = static_cast<CAudioEffChain*>(source);
    source_->asr_Member = this;
  }
  source_->asr_Attached = 1;
  startPosition_ = position;
  state_.SetFlag(EFFECT_HAS_ASYNCH_FILL_FUNC);
  return EFFECT_OK;
}

int CAudioEffect::DropAsynchSource() {
  Lock lock(this, nullptr);
  if (source_) {
    // A chain member's record stays attached to its chain.
    if (source_->asr_Kind != PULL_CHAIN_MEMBER) source_->asr_Attached = 0;
    source_->asr_Callback = nullptr;
  }
  state_.ClearFlag(EFFECT_HAS_ASYNCH_FILL_FUNC);
  return EFFECT_OK;
}

LONG CAudioEffect::PlayedPosition() const {
  if (startPosition_ < 0) return -1;
  LONG fb = FrameBytes(outputFormat_);
  if (fb == 0) fb = FrameBytes(internalFormat_);
  return fb ? startPosition_ + static_cast<LONG>(consumed_ / static_cast<DWORD>(fb)) : startPosition_;
}

int CAudioEffect::PullSourceBlock(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  AsynchSourceRecord* r = source_ && source_->asr_Attached ? source_ : nullptr;
  if ((state_.GetState() == EFFECT_CALC_ASYNCH || state_.TestFlag(EFFECT_LOCAL_PLAYING)) && r && r->asr_Callback) {
    const DWORD requested = inputFormat_ == internalFormat_ ? bytes : ConvertFormatSize(bytes, inputFormat_, internalFormat_);
    produced_ += bytes;
    lookAhead_.la_High = lookAhead_.la_Start;
    if (requested < 1) return EFFECT_NOT_POSSIBLE;
    EffectPull* target = r->asr_Kind == PULL_CHAIN_MEMBER ? &r->asr_Request : static_cast<EffectPull*>(r->asr_Source);
    r->asr_Int16 = (inputFormat_ & 1) ? 0 : 1;
    r->asr_Float = (inputFormat_ & 1) ? 1 : 0;
    r->asr_Request.ep_Buffer = samples;
    r->asr_Request.ep_Bytes = static_cast<LONG>(requested);
    r->asr_Request.ep_Format = inputFormat_;
    if (target != &r->asr_Request) {
      target->ep_Buffer = samples;
      target->ep_Bytes = static_cast<LONG>(requested);
      target->ep_Format = inputFormat_;
    }
    const int got = r->asr_Callback(target);
    if (got <= 0) {
      // The source could not deliver: silence, and the failure goes up.
      std::memset(samples, 0, bytes);
      return got < 0 ? EFFECT_BAD_FORMAT : EFFECT_NOT_POSSIBLE;
    }
    if (inputFormat_ != internalFormat_) return ConvertFormatInPlace(samples, bytes, inputFormat_, internalFormat_);
    return EFFECT_OK;
  }
  std::memset(samples, 0, bytes);
  return EFFECT_NOT_READY;
}

// ---- Blocks --------------------------------------------------------------------------------------

int CAudioEffect::FillAudioBufferAsynchron(void* samples, DWORD bytes, void* source, LONG kind, LONG position,
                                           LONG inputFormat, LONG outputFormat, EffectPullCallback callback) {
  Lock lock(this, "CAudioEffect::FillAudioBufferAsynchron");
  const LONG played = PlayedPosition();
  if (played >= 0 && played != position && (capabilities_ & EFFECT_RESTART_ON_JUMP) && state_.TestFlag(EFFECT_LOCAL_PLAYING)) {
    // The source jumped: the effect starts afresh at the new position.
    LocalPlayStop();
    FreeLookAhead();
    if (source_) source_->asr_Flags &= ~DWORD{1};
  }
  int error = EFFECT_OK;
  if (!state_.TestFlag(EFFECT_LOCAL_PLAYING)) {
    SetFormatProperty(PROPERTY_INPUT_FORMAT, inputFormat);
    SetFormatProperty(PROPERTY_OUTPUT_FORMAT, outputFormat);
    error = SetAsynchSource(source, kind, position, callback);
    if (error == EFFECT_OK) {
      error = LocalPlayStart();
      if (error != EFFECT_OK) {
        if (samples && bytes) std::memset(samples, 0, bytes);
        return error;
      }
    }
  }
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING) && state_.TestFlag(EFFECT_HAS_ASYNCH_FILL_FUNC)) {
    const int r = DoAsynchronEffect(samples, bytes, source);
    if (r != EFFECT_OK && samples && bytes) std::memset(samples, 0, bytes);
    return r;
  }
  if (samples && bytes) std::memset(samples, 0, bytes);
  return error;
}

int CAudioEffect::DoAsynchronEffect(void* samples, DWORD bytes, void* source) {
  if (!samples || bytes < 4) return EFFECT_NULL_ARGUMENT;
  if (!(capabilities_ & EFFECT_CAN_ASYNCH)) return EFFECT_NOT_SUPPORTED;
  if (GetEffectKind() == EFFECT_KIND_VIRTUAL) return EFFECT_NOT_SUPPORTED;
  Lock lock(this, nullptr);
  if (source && source_ && source_->asr_Attached) source_->asr_Source = source;
  if (!state_.TestFlag(EFFECT_LOCAL_PLAYING) || state_.GetState() != EFFECT_OPENED ||
      !state_.TestFlag(EFFECT_HAS_ASYNCH_FILL_FUNC))
    return EFFECT_NOT_READY;
  // A chain with something to do converts in its last member; anything
  // else (a plain effect, or a chain that only passes its input on) works in
  // its internal format and converts here.
  const bool active = CheckActive();
  const bool plainOrOff = GetEffectKind() != EFFECT_KIND_CHAIN || !active;
  blockBytes_ = plainOrOff ? ConvertFormatSize(bytes, internalFormat_, outputFormat_) : bytes;
  if (blockBytes_ == 0) return EFFECT_NOT_SUPPORTED;
  int result;
  if (active) {
    const DWORD previous = state_.GetState();
    state_.SetState(EFFECT_CALC_ASYNCH);
    result = FillAudioBuffer(samples, blockBytes_);
    consumed_ += blockBytes_;
    state_.SetState(previous);
  } else {
    // Switched off: what was read ahead goes out first, in order, then the
    // input passes straight through.
    const bool held = lookAhead_.la_Start && lookAhead_.la_End > lookAhead_.la_Start;
    if (consumed_ != produced_ && !held) consumed_ = produced_;
    DWORD pending = produced_ > consumed_ ? produced_ - consumed_ : 0;
    pending = std::min<DWORD>(pending, held ? static_cast<DWORD>(lookAhead_.la_End - lookAhead_.la_Start) : 0);
    if (pending > 0) {
      const DWORD n = std::min(blockBytes_, pending);
      BYTE* from = lookAhead_.la_End - pending;
      std::memcpy(samples, from, n);
      consumed_ += n;
      lookAhead_.la_Read = from + n;
      lookAhead_.la_High = std::max(lookAhead_.la_High, lookAhead_.la_Read);
      lookAhead_.la_LastRequest = 0;
      result = EFFECT_OK;
      if (n < blockBytes_) {
        result = PullSourceBlock(static_cast<BYTE*>(samples) + n, blockBytes_ - n);
        consumed_ += blockBytes_ - n;
      }
      if (lookAhead_.la_Read >= lookAhead_.la_End) FreeLookAhead();
    } else {
      result = PullSourceBlock(samples, blockBytes_);
      consumed_ += blockBytes_;
    }
  }
  if (consumed_ > produced_) consumed_ = produced_;
  blockBytes_ = 0;
  if (result == EFFECT_OK && plainOrOff && outputFormat_ != internalFormat_)
    ConvertFormatInPlace(samples, bytes, internalFormat_, outputFormat_);
  return result;
}

int CAudioEffect::FillAudioBuffer(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  const int r = PullSourceBlock(samples, bytes);
  if (r == EFFECT_OK) DoEffect(samples, bytes);
  return r;
}

// ---- Look-ahead ------------------------------------------------------------------------------------

int CAudioEffect::AllocLookAhead(DWORD bytes) {
  if (lookAhead_.la_Start && lookAhead_.la_Size == 0) return EFFECT_NOT_POSSIBLE;
  FreeLookAhead();
  if (bytes == 0) return EFFECT_NOT_POSSIBLE;
  auto* p = static_cast<BYTE*>(MyGlobalAlloc(static_cast<LONG>(bytes), kEffectMemClass));
  if (!p) return EFFECT_NOT_POSSIBLE;
  lookAhead_.la_Start = p;
  lookAhead_.la_Size = bytes;
  return ResetLookAhead();
}

int CAudioEffect::ResetLookAhead() {
  if (!lookAhead_.la_Start) return EFFECT_NOT_POSSIBLE;
  std::memset(lookAhead_.la_Start, 0, lookAhead_.la_Size);
  lookAhead_.la_Read = lookAhead_.la_End = lookAhead_.la_Start;
  lookAhead_.la_High = lookAhead_.la_Start + lookAhead_.la_Size;
  return EFFECT_OK;
}

void CAudioEffect::FreeLookAhead() {
  if (lookAhead_.la_Start) MyGlobalFree(lookAhead_.la_Start, static_cast<LONG>(lookAhead_.la_Size), kEffectMemClass);
  lookAhead_ = LookAheadBuffer{};
}

BYTE* CAudioEffect::PrefetchInput(DWORD bytes) {
  if (produced_ < consumed_) produced_ = consumed_;
  LookAheadBuffer& la = lookAhead_;
  const DWORD held = la.la_Start ? static_cast<DWORD>(la.la_End - la.la_Start) : 0;
  // Input read ahead lies before the end mark; nothing more can be pending.
  DWORD pending = std::min(produced_ - consumed_, held);
  const bool blocky = (capabilities_ & (EFFECT_WHOLE_BLOCKS | EFFECT_WHOLE_BLOCKS2)) != 0;
  DWORD pull = bytes;
  if (blocky) {
    if (blockBytes_ == 0) {
      FreeLookAhead();
      return nullptr;
    }
    pull = (bytes + blockBytes_ - 1) / blockBytes_ * blockBytes_;
  }
  const LONGLONG beyond = la.la_Start ? static_cast<LONGLONG>(la.la_End - la.la_Read) - la.la_LastRequest : 0;
  const DWORD leftover = beyond > 0 ? static_cast<DWORD>(beyond) : 0;
  if (leftover > bytes) {
    la.la_Read += la.la_LastRequest;
  } else {
    const DWORD need = pending + pull;
    if (!la.la_Start || la.la_Size < need) {
      const DWORD size = std::max(need, blocky ? la.la_Size + pull : std::max(blockBytes_, need));
      auto* p = static_cast<BYTE*>(MyGlobalAlloc(static_cast<LONG>(size), kEffectMemClass));
      if (!p) {
        FreeLookAhead();
        return nullptr;
      }
      std::memset(p, 0, size);
      if (pending) std::memcpy(p, la.la_End - pending, pending);
      if (la.la_Start) MyGlobalFree(la.la_Start, static_cast<LONG>(la.la_Size), kEffectMemClass);
      la.la_Start = p;
      la.la_Size = size;
    } else if (pending) {
      std::memmove(la.la_Start, la.la_End - pending, pending);
    }
    int r = EFFECT_OK;
    if (blocky) {
      for (DWORD at = 0; at < pull && r == EFFECT_OK; at += blockBytes_)
        r = PullSourceBlock(la.la_Start + pending + at, blockBytes_);
    } else {
      r = PullSourceBlock(la.la_Start + pending, pull);
    }
    if (r != EFFECT_OK) {
      FreeLookAhead();
      return nullptr;
    }
    la.la_End = la.la_Start + pending + pull;
    la.la_Read = pending >= leftover ? la.la_Start + pending - leftover : la.la_Start;
  }
  la.la_LastRequest = bytes;
  la.la_High = la.la_Read;
  return la.la_Read;
}
