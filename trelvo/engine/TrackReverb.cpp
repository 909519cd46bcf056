/*
 * Runs an echo or a reverb in place over a block of samples, in 16-bit and float variants.
 * ProcessEcho16 and ProcessEchoFloat open a DelayLine over the settings' buffer, then either hand
 * the block to the reverb or process it sample by sample according to the mode. The read position
 * is stored back at the end, so that the next block continues where this one stopped; the write
 * position is derived from it each time. Both reverb entry points share the template ReverbBlock,
 * which keeps its state in ReverbState and holds the reverb lock while it works.
 */
#include "trelvo/engine/TrackReverb.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/engine/SampleKernels.h"

namespace {

inline LONG ClampLevel(LONG level) { return level < 0 ? 0 : (level > 32767 ? 32767 : level); }

// Saturating 16-bit result; a saturation counts on the left clip counter.
inline SHORT SatLeft(int32_t v) {
  if (v > 32767) {
    ++g_ClipCountLeft;
    return 32767;
  }
  if (v < -32768) {
    ++g_ClipCountLeft;
    return -32768;
  }
  return static_cast<SHORT>(v);
}

inline SHORT Sat16(int32_t v) { return static_cast<SHORT>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

// The five taps of the diffuse echo: fractions of the delay and gains.
constexpr double kTapFractions[5] = {0.29, 0.15, 0.12, 0.16, 0.27};
// Scaled by 0.4 * level here and by 1.2 in the float table, which gives nearly the same gains: at
// full level the first tap is 13106 * 30000 >> 15 = 11998, or 0.366 of 32768, against 0.3 * 1.2 =
// 0.36.
constexpr int32_t kTapGains16[5] = {30000, -25000, 16000, -9000, 7000};
constexpr double kTapGainsFloat[5] = {0.3, -0.25, 0.16, -0.09, 0.07};

// The delay line of an echo and its two pointers, checked against each
// other so that no access leaves the line.
struct DelayLine {
  LONG length = 0;  // samples
  LONG delay = 0;   // even, at most the length
  LONG read = 0;
  LONG write = 0;

  // Brings the stored settings into a usable state, or returns false, after which the callers
  // leave the buffer as it is.
  bool Open(const EchoSettings* echo, LONG sampleBytes) {
    if (!echo->es_Buffer || echo->es_BufferBytes <= 0) return false;
    length = echo->es_BufferBytes / sampleBytes;
    // An even delay keeps interleaved stereo samples on their own channel.
    delay = echo->es_DelayLength & ~1;
    if (delay > (length & ~1)) delay = length & ~1;
    if (delay < 2 || length < 2) return false;
    read = echo->es_ReadPosition;
    // A stored position may lie outside the present line; reading then restarts at its beginning.
    if (read < 0 || read >= length) read = 0;
    // The writer runs delay - 2 samples ahead of the reader. With length 1000, delay 500 and read
    // 900, write is 1398 and wraps to 398. One subtraction is enough, because read and delay - 2
    // are both below the length.
    write = read + delay - 2;
    if (write >= length) write -= length;
    return true;
  }

  void Advance() {
    if (++read >= length) read = 0;
    if (++write >= length) write = 0;
  }

  // Wraps once, so `by` must not exceed the length. The tap distances keep to this, as each is a
  // fraction of the delay.
  LONG Ahead(LONG from, LONG by) const {
    LONG p = from + by;
    return p >= length ? p - length : p;
  }
};

template <typename T>
void ReverbBlock(ReverbState* rs, LONG level, T* buffer, LONG count, LONG channels, LONG contiguousMono);

}  // namespace

// The mode is fixed for the block, and the delay line advances by one for each sample, so a stereo
// frame moves it by two.
void ProcessEcho16(EchoSettings* echo, SHORT* buffer, LONG frames, LONG channels, ReverbState* reverb,
                   LONG contiguousMono) {
  if (!echo || !buffer || frames < 1) return;
  DelayLine line;
  if (!line.Open(echo, 2)) return;
  const LONG level = ClampLevel(echo->es_Level);
  if (echo->es_Mode == ECHO_REVERB) {
    // With level 0 the reverb is skipped altogether, and the buffer stays as it is.
    if (level != 0 && reverb)
      ProcessReverb16(reverb, level, buffer, channels == 2 ? 2 * frames : frames, channels, contiguousMono);
    return;
  }
  SHORT* d = static_cast<SHORT*>(echo->es_Buffer);
  const LONG samples = channels == 2 ? 2 * frames : frames;
  const LONG stride = channels == 2 ? 1 : 2;
  LONG taps[5] = {};
  int32_t gains[5] = {};
  if (echo->es_Mode == ECHO_MULTI_TAP) {
    const int32_t l = static_cast<int32_t>(0.4 * level);
    for (int t = 0; t < 5; ++t) {
      // Halving, truncating and doubling makes each distance even, so a tap stays on its channel.
      // A delay of 1010 gives 292, 150, 120, 160 and 272, together 994. The fractions add up to
      // 0.99, so the last tap stays within the delay.
      taps[t] = 2 * static_cast<LONG>(kTapFractions[t] * line.delay / 2);
      gains[t] = (l * kTapGains16[t]) >> 15;
    }
  }
  for (LONG i = 0; i < samples; ++i) {
    SHORT& s = buffer[i * stride];
    const int32_t x = s;
    switch (echo->es_Mode) {
      case ECHO_PLAIN:
        // The line takes the dry input, so each sound is repeated once.
        d[line.write] = static_cast<SHORT>(x);
        s = SatLeft(x + ((level * d[line.read]) >> 15));
        break;
      case ECHO_FEEDBACK:
        s = SatLeft(x + ((level * d[line.read]) >> 15));
        // The line takes the output, so the repeats themselves repeat: at level 16384 a sample of
        // 10000 comes back as 5000, then 2500. Writing the limited value keeps the line within 16
        // bits.
        d[line.write] = s;
        break;
      case ECHO_DELAY_ONLY:
        d[line.write] = static_cast<SHORT>(x);
        // Needs no limiting: the level is at most 32767, so the product shifted by 15 stays within
        // 16 bits.
        s = static_cast<SHORT>((level * d[line.read]) >> 15);
        break;
      case ECHO_MULTI_TAP: {
        const int32_t y = SatLeft(x + ((level * d[line.read]) >> 15));
        s = static_cast<SHORT>(y);
        // The taps feed the line ahead of the reader; their sums saturate
        // so that a loud passage cannot flip the sign inside the line.
        LONG p = line.read;
        for (int t = 0; t < 4; ++t) {
          p = line.Ahead(p, taps[t]);
          d[p] = Sat16(d[p] + ((y * gains[t]) >> 15));
        }
        // The fifth tap is the furthest ahead and overwrites instead of adding. This removes what
        // the previous pass left in the slot, before the nearer taps add to it on later samples.
        p = line.Ahead(p, taps[4]);
        d[p] = static_cast<SHORT>((y * gains[4]) >> 15);
        break;
      }
      default:
        return;
    }
    line.Advance();
  }
  // Stored only after a complete pass; an unknown mode returns earlier and leaves both position
  // and buffer unchanged.
  echo->es_ReadPosition = line.read;
}

void ProcessEchoFloat(EchoSettings* echo, float* buffer, LONG frames, LONG channels, ReverbState* reverb,
                      LONG contiguousMono) {
  if (!echo || !buffer || frames < 1) return;
  DelayLine line;
  if (!line.Open(echo, 4)) return;
  const LONG level = ClampLevel(echo->es_Level);
  if (echo->es_Mode == ECHO_REVERB) {
    if (level != 0 && reverb)
      ProcessReverbFloat(reverb, level, buffer, channels == 2 ? 2 * frames : frames, channels, contiguousMono);
    return;
  }
  float* d = static_cast<float*>(echo->es_Buffer);
  const LONG samples = channels == 2 ? 2 * frames : frames;
  const LONG stride = channels == 2 || contiguousMono ? 1 : 2;
  // Divides by 32767, so that full level is exactly 1.0.
  const float k = level / 32767.0f;
  LONG taps[5] = {};
  float gains[5] = {};
  if (echo->es_Mode == ECHO_MULTI_TAP) {
    const double dd = 1.2 * level / 32767.0;
    for (int t = 0; t < 5; ++t) {
      taps[t] = 2 * static_cast<LONG>(kTapFractions[t] * line.delay / 2);
      gains[t] = static_cast<float>(kTapGainsFloat[t] * dd);
    }
  }
  for (LONG i = 0; i < samples; ++i) {
    float& s = buffer[i * stride];
    const float x = s;
    switch (echo->es_Mode) {
      case ECHO_PLAIN:
        d[line.write] = x;
        s = x + k * d[line.read];
        break;
      case ECHO_FEEDBACK:
        s = x + k * d[line.read];
        d[line.write] = s;
        break;
      case ECHO_DELAY_ONLY:
        d[line.write] = x;
        s = k * d[line.read];
        break;
      case ECHO_MULTI_TAP: {
        const float y = x + k * d[line.read];
        s = y;
        LONG p = line.read;
        // The same scheme as in 16 bits, but with no limit on the sums.
        for (int t = 0; t < 4; ++t) {
          p = line.Ahead(p, taps[t]);
          d[p] += y * gains[t];
        }
        p = line.Ahead(p, taps[4]);
        d[p] = y * gains[4];
        break;
      }
      default:
        return;
    }
    line.Advance();
  }
  echo->es_ReadPosition = line.read;
}

namespace {

// The 16 lines lie one after another in a single buffer: 0 to 5 are the parallel feedback lines of
// the left channel and 6 to 11 those of the right, while 12 and 13 (left) and 14 and 15 (right)
// are all-pass stages in series. For each frame the parallel lines are averaged, sent through the
// all-pass stages and mixed with the dry signal.
template <typename T>
void ReverbBlock(ReverbState* rs, LONG level, T* buffer, LONG count, LONG channels, LONG contiguousMono) {
  if (!rs || !buffer || count < 1) return;
  // Held until the block is done, as lengths, positions and contents must not change in between.
  // Each exit below has to release it.
  EnterCriticalSection(ReverbLock());
  float* lines = rs->rs_Buffer;
  const LONG total = rs->rs_BufferLength;
  LONG start[16];
  LONG sum = 0;
  bool valid = lines && total > 0;
  // Sums up the start offsets and checks that each line has a length and that all fit into the
  // buffer. The indexing further down relies on this and checks nothing itself.
  for (int i = 0; i < 16 && valid; ++i) {
    start[i] = sum;
    if (rs->rs_LineLengths[i] < 1) valid = false;
    sum += rs->rs_LineLengths[i];
    if (sum > total) valid = false;
  }
  if (!valid) {
    LeaveCriticalSection(ReverbLock());
    return;
  }
  const float wet = ClampLevel(level) / 32767.0f;
  // Wet and dry add up to 1, so raising the level fades the direct signal out.
  const float dry = 1.0f - wet;
  rs->rs_Dry = dry;

  // A tail that has died away is cleared, so that it ends cleanly.
  float magnitude = 0.0f;
  // Probes at most 128 places instead of the whole buffer: a total of 12800 gives a step of 101
  // and 127 probes.
  for (LONG j = 0; j < total; j += total / 128 + 1) magnitude += std::fabs(lines[j]);
  if (magnitude < 0.00001f) {
    std::memset(lines, 0, static_cast<size_t>(total) * sizeof(float));
    for (float& lp : rs->rs_LowPass) lp = 0.0f;
  }

  const bool stereo = channels == 2;
  const LONG frames = stereo ? count / 2 : count;
  const LONG stride = stereo ? 2 : (contiguousMono ? 1 : 2);
  const float damping = rs->rs_Damping;
  const float keep = 1.0f - damping;
  const float allPass = rs->rs_AllPass;
  const float width = rs->rs_Width;
  LONG* pos = rs->rs_ReadPositions;
  // Positions outside their line start again at 0, before they are used as indexes.
  for (int i = 0; i < 16; ++i)
    if (pos[i] < 0 || pos[i] >= rs->rs_LineLengths[i]) pos[i] = 0;

  for (LONG f = 0; f < frames; ++f) {
    T* frame = buffer + f * stride;
    LONG index[16];
    // All 16 positions advance, even those of the right channel that a mono track leaves unused.
    // The index is taken before the step, so reading and writing below hit the same slot.
    for (int i = 0; i < 16; ++i) {
      index[i] = start[i] + pos[i];
      if (++pos[i] >= rs->rs_LineLengths[i]) pos[i] = 0;
    }
    const float xL = static_cast<float>(frame[0]);
    const float xR = stereo ? static_cast<float>(frame[1]) : 0.0f;
    float sL = 0.0f, sR = 0.0f;
    for (int i = 0; i < 6; ++i) {
      float o = lines[index[i]];
      float& lp = rs->rs_LowPass[i];
      // A one-pole low-pass in the feedback path: the higher the damping, the closer lp follows
      // the newest output. At 1 it passes the output unchanged.
      lp = keep * lp + damping * o;
      // The old value was read above and is now replaced, so it returns after one full line
      // length.
      lines[index[i]] = xL - lp * rs->rs_Feedback[i];
      sL += o;
    }
    if (stereo) {
      for (int i = 6; i < 12; ++i) {
        float o = lines[index[i]];
        float& lp = rs->rs_LowPass[i];
        lp = keep * lp + damping * o;
        lines[index[i]] = xR - lp * rs->rs_Feedback[i];
        sR += o;
      }
    }
    // One sixth, the mean of the six parallel lines.
    sL *= 0.16666667f;
    sR *= 0.16666667f;
    for (int i = 12; i < 14; ++i) {
      float o = lines[index[i]];
      // The store uses the incoming sum and must come before sL is replaced, since the next stage
      // takes this one's output as its input.
      lines[index[i]] = (sL + o) * allPass;
      sL = o - sL;
    }
    if (stereo) {
      for (int i = 14; i < 16; ++i) {
        float o = lines[index[i]];
        lines[index[i]] = (sR + o) * allPass;
        sR = o - sR;
      }
    }
    float yL, yR = 0.0f;
    if (stereo) {
      // Width 1 keeps each wet side on its own channel, and 0.5 gives both channels the same mix.
      yL = wet * (sR * (1.0f - width) + sL * width) + dry * xL;
      yR = wet * (sL * (1.0f - width) + sR * width) + dry * xR;
    } else {
      yL = dry * xL + wet * sL;
    }
    if constexpr (sizeof(T) == 2) {
      auto limit = [](float y, LONG& counter) -> T {
        if (y > 32767.0f) {
          ++counter;
          return 32767;
        }
        if (y < -32768.0f) {
          ++counter;
          return -32768;
        }
        return static_cast<T>(y);  // toward zero
      };
      frame[0] = limit(yL, g_ClipCountLeft);
      if (stereo) frame[1] = limit(yR, g_ClipCountRight);
    } else {
      frame[0] = yL;
      if (stereo) frame[1] = yR;
    }
  }
  LeaveCriticalSection(ReverbLock());
}

}  // namespace

void ProcessReverb16(ReverbState* reverb, LONG level, SHORT* buffer, LONG count, LONG channels, LONG contiguousMono) {
  ReverbBlock<SHORT>(reverb, level, buffer, count, channels, contiguousMono);
}

void ProcessReverbFloat(ReverbState* reverb, LONG level, float* buffer, LONG count, LONG channels,
                        LONG contiguousMono) {
  ReverbBlock<float>(reverb, level, buffer, count, channels, contiguousMono);
}
