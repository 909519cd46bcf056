/*
 * Moves frames between a float block and either a memory buffer or one or two sample records. Both
 * directions handle buffer mode first, then clip the span to the limits and the records, open
 * sample pointers and step through them frame by frame. An interleaved record is served by one
 * pointer used twice a frame, two mono records by one pointer each. The running flag is tested
 * before each frame, so the returned count can be smaller than the span asked for.
 */
#include "trelvo/store/FloatBlocks.h"

#include <algorithm>
#include <cmath>

#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

bool Running() { return g_KeepRunning.load() != 0; }

// A sample pointer for the frame at `position`: interleaved records hold
// two samples a frame. Null when the position lies outside the record.
VPointer* PointerAt(SampleInfo* si, LONGLONG position, DWORD access) {
  if (!si || position < 0) return nullptr;
  // Callers count in frames, the pointer in samples: position 100 of an interleaved record is
  // sample 200.
  const LONGLONG sample = si->si_Channels == 2 ? 2 * position : position;
  if (sample >= si->si_Length) return nullptr;
  return CreatePointer(si, sample, access, __FILE__, __LINE__, 0);
}

// Frames of the record from `position` on.
LONGLONG FramesFrom(const SampleInfo* si, LONGLONG position) {
  // si_Length counts the samples of both sides, so 1000 of them in an interleaved record are 500
  // frames.
  const LONGLONG frames = si->si_Channels == 2 ? si->si_Length / 2 : si->si_Length;
  return std::max<LONGLONG>(0, frames - position);
}

// Frees whichever pointers were opened on every way out of the functions below, also when only one
// of the two could be had.
struct Pointers {
  VPointer* left = nullptr;
  VPointer* right = nullptr;
  ~Pointers() {
    if (left) FreeVPointer(left, __FILE__, __LINE__);
    if (right) FreeVPointer(right, __FILE__, __LINE__);
  }
};

}  // namespace

LONG ReadBlockToFloat(float* block, const FloatBlockRead& r) {
  if (!block || r.endFrame <= r.firstFrame) return 0;
  const int k = r.mono ? 1 : 2;
  LONG done = 0;
  // Buffer mode moves two values a frame whatever mono says, so the block needs room for pairs.
  if (r.bufferMode == 1) {
    if (!r.buffer) return 0;
    for (LONG i = r.firstFrame; i < r.endFrame && Running(); ++i, ++done)
      for (int c = 0; c < 2; ++c) {
        const size_t at = static_cast<size_t>(i) * 2 + static_cast<size_t>(c);
        block[at] = r.bufferIsFloat ? static_cast<const float*>(r.buffer)[at] * 32768.0f
                                    : static_cast<float>(static_cast<const SHORT*>(r.buffer)[at]);
      }
    return done;
  }
  if (!r.first) return 0;
  const bool interleaved = r.first->si_Channels == 2;
  if (!interleaved && !r.mono && !r.second) return 0;
  // Positions below 0 read as silence (or are left out).
  LONG i = r.firstFrame;
  // With start at -3 the frames 0 to 2 become zeros and count as done; with noZeroFill they are
  // passed over uncounted and the block keeps its old values there.
  for (; i < r.endFrame && r.start + i < 0 && Running(); ++i) {
    if (r.noZeroFill) continue;
    for (int c = 0; c < k; ++c) block[static_cast<size_t>(i) * k + static_cast<size_t>(c)] = 0.0f;
    ++done;
  }
  if (i >= r.endFrame || !Running()) return done;
  const LONGLONG from = r.start + i;
  LONGLONG available = std::min(r.lengthLimit - from, FramesFrom(r.first, from));
  const bool useSecond = !interleaved && !r.mono;
  if (useSecond) available = std::min(available, FramesFrom(r.second, from));
  // Silence already written still counts when the record itself has nothing to give.
  if (available <= 0) return done;
  Pointers p;
  p.left = PointerAt(r.first, from, 0);
  if (useSecond) p.right = PointerAt(r.second, from, 0);
  if (!p.left || (useSecond && !p.right)) return done;
  const float leftScale = p.left->vp_Type == 4 && r.scaleFloatRecords == 1 ? 32768.0f : 1.0f;
  const float rightScale = p.right && p.right->vp_Type == 4 && r.scaleFloatRecords == 1 ? 32768.0f : 1.0f;
  const LONG end = static_cast<LONG>(std::min<LONGLONG>(r.endFrame, i + available));
  for (; i < end && Running(); ++i, ++done) {
    float* o = block + static_cast<size_t>(i) * k;
    o[0] = ReadSample(p.left) * leftScale;
    if (interleaved) {
      // The right sample is read in mono too, because each read steps the pointer on; without it
      // the next frame would start at this frame's right side.
      const float right = ReadSample(p.left) * leftScale;
      if (!r.mono) o[1] = right;
    } else if (!r.mono) {
      o[1] = ReadSample(p.right) * rightScale;
    }
  }
  return done;
}

LONG WriteBlockFromFloat(const float* block, const FloatBlockWrite& w) {
  if (!block || w.endFrame <= w.firstFrame) return 0;
  // Decibels to a factor: -20 dB gives 0.1, 0 dB gives 1.
  const float gain = static_cast<float>(std::pow(10.0, w.gainDb * 0.05));
  const int k = w.mono ? 1 : 2;
  LONG done = 0;
  if (w.bufferMode == 1) {
    if (!w.buffer) return 0;
    for (LONG i = w.firstFrame; i < w.endFrame && Running(); ++i, ++done)
      for (int c = 0; c < 2; ++c) {
        const size_t at = static_cast<size_t>(i) * 2 + static_cast<size_t>(c);
        const float v = block[at] * gain;
        if (w.bufferIsFloat)
          static_cast<float*>(w.buffer)[at] = v / 32768.0f;
        else
          static_cast<SHORT*>(w.buffer)[at] = static_cast<SHORT>(std::clamp(v, -32767.0f, 32767.0f));
      }
    return done;
  }
  if (!w.first) return 0;
  const bool floatRecord = w.first->si_BytesPerSample == 4;
  if (w.buffer) {
    // 16-bit values in place of the records, in the first record's range.
    const float d = floatRecord ? (w.floatScaling == 1 ? 1.0f : 1.0f / 32768.0f) : w.divisor;
    const float low = floatRecord ? -32768.0f : static_cast<float>(w.first->si_MinValue);
    const float high = floatRecord ? 32767.0f : static_cast<float>(w.first->si_MaxValue);
    auto* out = static_cast<SHORT*>(w.buffer);
    for (LONG i = w.firstFrame; i < w.endFrame && Running(); ++i, ++done)
      for (int c = 0; c < k; ++c) {
        const size_t at = static_cast<size_t>(i) * k + static_cast<size_t>(c);
        // Brings the block to 16-bit values: for a float record without floatScaling, 0.5 in the
        // block divided by 1/32768 gives 16384.
        const float v = block[at] * gain / d;
        // NaN is replaced before the cast, since clamp would let it through and its conversion to
        // an integer is undefined.
        out[at] = static_cast<SHORT>(v != v ? 0.0f : std::clamp(v, low, high));
      }
    return done;
  }
  if (w.start + w.firstFrame >= w.writeEnd) return 0;
  const bool interleaved = w.first->si_Channels == 2;
  const bool useSecond = !interleaved && !w.mono;
  if (useSecond && !w.second) return 0;
  // Frames below the write start (and below 0) are passed over.
  const LONG i0 = static_cast<LONG>(std::max<LONGLONG>(w.firstFrame, std::max<LONGLONG>(w.writeStart, 0) - w.start));
  if (i0 >= w.endFrame) return 0;
  // With start 100, writeStart 150 and firstFrame 0, i0 is 50 and the first position written is
  // 150.
  const LONGLONG from = w.start + i0;
  LONGLONG available = std::min(w.writeEnd - from, FramesFrom(w.first, from));
  if (useSecond) available = std::min(available, FramesFrom(w.second, from));
  if (available <= 0) return 0;
  Pointers p;
  p.left = PointerAt(w.first, from, VP_WRITE);
  if (useSecond) p.right = PointerAt(w.second, from, VP_WRITE);
  if (!p.left || (useSecond && !p.right)) return 0;
  // Worked out for each record, since one side may hold floats and the other integers. With
  // floatScaling 1 a value of 16384 goes into a float record as 0.5.
  auto divisorOf = [&](const SampleInfo* si) {
    return si->si_BytesPerSample == 4 ? (w.floatScaling == 1 ? 32768.0f : 1.0f) : w.divisor;
  };
  const float leftFactor = gain / divisorOf(w.first);
  const float rightFactor = useSecond ? gain / divisorOf(w.second) : leftFactor;
  const LONG end = static_cast<LONG>(std::min<LONGLONG>(w.endFrame, i0 + available));
  auto put = w.dither ? WriteSampleDither : WriteSample;
  for (LONG i = i0; i < end && Running(); ++i, ++done) {
    const float* f = block + static_cast<size_t>(i) * k;
    put(p.left, f[0] * leftFactor);
    // A mono float goes to both sides of an interleaved record, which also keeps the pointer on
    // frame boundaries.
    if (interleaved)
      put(p.left, (w.mono ? f[0] : f[1]) * leftFactor);
    else if (useSecond)
      put(p.right, f[1] * rightFactor);
  }
  return done;
}
