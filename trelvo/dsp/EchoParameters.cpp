/*
 * Derives a track's echo and reverb state from its settings: line lengths, comb feedbacks and
 * zeroed sample buffers. UpdateEchoParameters does the echo under the effect lock and, in reverb
 * mode, goes on to BuildReverbLines, which takes the reverb lock inside it. Code holding the
 * reverb lock must therefore not wait for the effect lock. Buffer pointer and size change
 * together, since the size is needed again to free the buffer.
 */
#include "trelvo/dsp/EchoParameters.h"

#include <cmath>
#include <cstring>

#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"

namespace {

struct ReverbLockHolder {
  CRITICAL_SECTION section;
  ReverbLockHolder() { InitializeCriticalSection(&section); }
};

// Kept for the whole run: the playback thread may still process a block
// while static objects are destroyed at exit.
ReverbLockHolder& Holder() {
  static ReverbLockHolder* holder = new ReverbLockHolder();
  return *holder;
}
// Forces the holder into being during static initialisation, so the critical section is ready
// before the first block is processed.
[[maybe_unused]] ReverbLockHolder& s_created = Holder();

// Comb lengths relative to the room size: t x (k / 37 + 1).
constexpr int kCombSteps[12] = {0, 5, 11, 13, 23, 29, 37, 43, 2, 3, 7, 17};

// The caller holds the effect lock. Pointer and byte count are cleared together, so a second call
// does nothing.
void FreeDelayLine(EchoSettings* echo) {
  if (echo->es_Buffer) MyGlobalFree(echo->es_Buffer, echo->es_BufferBytes, kEchoMemType);
  echo->es_Buffer = nullptr;
  echo->es_BufferBytes = 0;
}

// Takes the line buffer out of the record under the reverb lock and frees
// it outside, so that the playback thread never waits for the allocator.
void FreeReverbLines(ReverbState* reverb) {
  EnterCriticalSection(ReverbLock());
  float* old = reverb->rs_Buffer;
  LONG oldLength = reverb->rs_BufferLength;
  reverb->rs_Buffer = nullptr;
  reverb->rs_BufferLength = 0;
  LeaveCriticalSection(ReverbLock());
  if (old) MyGlobalFree(old, oldLength * static_cast<LONG>(sizeof(float)), kEchoMemType);
}

}  // namespace

CRITICAL_SECTION* ReverbLock() { return &Holder().section; }

void UpdateEchoParameters(EchoSettings* echo, ReverbState* reverb, float levelFactor, int) {
  if (!echo) return;
  // Held to the end of the function; without it the record stays untouched.
  CEffectLock lock;
  if (!lock.IsHeld()) return;
  const double rate = MixProjectRate();
  // Callers pass level / 32768, so the level is taken back with 32768; with
  // 32767 every rebuild (one before each playback) would lower a stored
  // level by one step.
  double level = std::floor(static_cast<double>(levelFactor) * 32768.0);
  // The negated test also turns NaN into 0. A factor of 0.5 gives 16384, and 1.0 gives 32768,
  // which is capped at 32767.
  echo->es_Level = !(level > 0.0) ? 0 : (level > 32767.0 ? 32767 : static_cast<LONG>(level));
  // 250 ms at 44100 gives 22050 values: 44100 bytes in 16 bit, 88200 in float. The cap of
  // 0x1FFFFFFF keeps four bytes a value within a LONG.
  double delay = rate * echo->es_DelayMs * 2 * static_cast<double>(0.001f);
  echo->es_DelayLength = !(delay > 0.0) ? 0 : (delay > 0x1FFFFFFF ? 0x1FFFFFFF : static_cast<LONG>(delay));
  if (echo->es_Level == 0) {
    FreeDelayLine(echo);
  } else {
    LONG bytes = 0;
    if (g_MixResolution == MIX_16BIT) bytes = echo->es_DelayLength * 2;
    if (g_MixResolution == MIX_FLOAT) bytes = echo->es_DelayLength * 4;
    // A line of unchanged size keeps its contents, so a mere level change does not cut off the
    // sounding echo. A new line may be shorter, hence the read position goes back to 0.
    if (bytes != echo->es_BufferBytes || !echo->es_Buffer) {
      FreeDelayLine(echo);
      echo->es_ReadPosition = 0;
      if (bytes > 0) {
        echo->es_Buffer = MyGlobalAlloc(bytes, kEchoMemType);
        if (echo->es_Buffer) {
          std::memset(echo->es_Buffer, 0, static_cast<size_t>(bytes));
          echo->es_BufferBytes = bytes;
        } else {
          echo->es_Level = 0;
        }
      }
    }
  }
  if (echo->es_Mode == ECHO_REVERB && reverb) BuildReverbLines(reverb);
}

// Computes and allocates first, swaps under the lock, then frees the old buffer.
void BuildReverbLines(ReverbState* reverb) {
  if (!reverb) return;
  const double rate = MixProjectRate();
  float time = reverb->rs_Build2;
  if (!(time >= 20.0f)) time = 20.0f;
  if (time > 10000.0f) time = 10000.0f;
  float room = reverb->rs_Build1;
  // NaN or a negative size becomes 1; 0 passes and yields lines of one sample below.
  if (!(room >= 0.0f)) room = 1.0f;
  if (room > 50.0f) room = 50.0f;
  // The room size in samples: 20 ms at 44100 gives 882. The comb with step 37 then gets 1764, and
  // the last four lines get 617 each.
  const double t = room * 0.001 * rate;
  LONG lengths[16];
  for (int i = 0; i < 12; ++i) lengths[i] = static_cast<LONG>(t * (kCombSteps[i] / 37.0 + 1.0));
  for (int i = 12; i < 16; ++i) lengths[i] = static_cast<LONG>(t * 0.7);
  LONG total = 0;
  for (LONG& l : lengths) {
    if (l < 1) l = 1;
    total += l;
  }
  // Each pass through a comb loses its share of 60 dB over the reverb time. With 1500 ms at 44100
  // (66150 samples) and a length of 882, the factor is 10^-0.04, about 0.912; 75 passes make
  // 10^-3.
  float feedback[12];
  for (int i = 0; i < 12; ++i)
    feedback[i] = static_cast<float>(std::pow(10.0, -3.0 * lengths[i] / (time / 1000.0 * rate)));

  float* lines = static_cast<float*>(MyGlobalAlloc(total * static_cast<LONG>(sizeof(float)), kEchoMemType));
  if (lines) std::memset(lines, 0, static_cast<size_t>(total) * sizeof(float));

  EnterCriticalSection(ReverbLock());
  float* old = reverb->rs_Buffer;
  LONG oldLength = reverb->rs_BufferLength;
  reverb->rs_Build1 = room;
  reverb->rs_Build2 = time;
  std::memcpy(reverb->rs_LineLengths, lengths, sizeof lengths);
  std::memcpy(reverb->rs_Feedback, feedback, sizeof feedback);
  // Old positions could lie beyond the new, shorter lines, so they restart along with the filter
  // states.
  for (LONG& p : reverb->rs_ReadPositions) p = 0;
  for (float& lp : reverb->rs_LowPass) lp = 0.0f;
  reverb->rs_AllPass = static_cast<float>(1.0 / std::sqrt(2.0));
  reverb->rs_Width = 0.8f;
  reverb->rs_Rate = static_cast<LONG>(rate);
  reverb->rs_Buffer = lines;
  // After a failed allocation the length is 0 beside the null pointer, so the pair still agrees.
  reverb->rs_BufferLength = lines ? total : 0;
  LeaveCriticalSection(ReverbLock());
  if (old) MyGlobalFree(old, oldLength * static_cast<LONG>(sizeof(float)), kEchoMemType);
}

void FreeEchoBuffers(EchoSettings* echo, ReverbState* reverb) {
  if (echo) {
    CEffectLock lock;
    if (lock.IsHeld()) FreeDelayLine(echo);
  }
  // The effect lock is already released here; the two locks are not nested.
  if (reverb) FreeReverbLines(reverb);
}

// BuildReverbLines later keeps the dry factor and damping set here and works out the other fields
// anew.
void ResetReverb(ReverbState* reverb) {
  if (!reverb) return;
  std::memset(reverb->rs_LineLengths, 0, sizeof reverb->rs_LineLengths);
  std::memset(reverb->rs_Feedback, 0, sizeof reverb->rs_Feedback);
  std::memset(reverb->rs_LowPass, 0, sizeof reverb->rs_LowPass);
  std::memset(reverb->rs_ReadPositions, 0, sizeof reverb->rs_ReadPositions);
  reverb->rs_Buffer = nullptr;
  reverb->rs_BufferLength = 0;
  reverb->rs_Rate = 44100;
  reverb->rs_Build1 = 20.0f;
  reverb->rs_Build2 = 1500.0f;
  reverb->rs_Dry = 30.0f;
  reverb->rs_Width = 0.8f;
  reverb->rs_Damping = 0.75f;
  reverb->rs_AllPass = 0.0f;
}
