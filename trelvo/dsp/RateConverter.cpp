/*
 * Changes the sample rate of audio by the ratio L / M, with a windowed sinc filter or, where that
 * does not suit, by linear interpolation. InitResampler reduces the rates, designs the filter and
 * cuts it into one row of taps per phase; ResampleBlock pushes input frames into a ring and
 * computes output frames as the output clock falls due. Clocks and ring carry over between blocks,
 * so blocks have to come in order. ConvertChannel filters with a state of its own, while
 * ResampleRange and the Open, Convert and Close calls share one global state.
 */
#include "trelvo/dsp/RateConverter.h"

#include <algorithm>
#include <cmath>

#include "trelvo/engine/FloatOutput.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace trelvo::dsp {

namespace {

constexpr int64_t kBlockFrames = 64000;
constexpr double kPi = 3.14159265358979323846;
constexpr UINT kTextResampling = 21302;

}  // namespace

double Sinc(double x) { return std::fabs(x) < 1e-50 ? 1.0 : std::sin(x) / x; }

int64_t Gcd64(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

int64_t Lcm64(int64_t a, int64_t b) {
  const int64_t g = Gcd64(a, b);
  // Dividing first keeps the intermediate small: 44100 / 300 * 48000 = 7056000. Two zeros give a
  // divisor of 0, which is caught here.
  return g == 0 ? 0 : a / g * b;
}

std::vector<float> DesignResamplerFilter(int length, double fc) {
  std::vector<float> h(static_cast<size_t>(std::max(length, 0)), 0.0f);
  if (length <= 0) return h;
  std::vector<double> v(h.size());
  double sum = 0.0;
  for (int i = 0; i < length; ++i) {
    const double w = length > 1 ? 0.5 - 0.46 * std::cos(2.0 * kPi * i / (length - 1)) : 1.0;
    v[static_cast<size_t>(i)] = Sinc(kPi * fc * (i - length / 2)) * w / (2.0 * fc);
    sum += v[static_cast<size_t>(i)];
  }
  // Dividing by the sum sets the gain at zero frequency to 0.9999 whatever the length, so the
  // factor 1 / (2 fc) above cancels out.
  for (int i = 0; i < length; ++i) h[static_cast<size_t>(i)] = static_cast<float>(v[static_cast<size_t>(i)] * 0.9999 / sum);
  return h;
}

bool RationalFactors(int inputRate, int outputRate, int64_t* up, int64_t* down) {
  if (inputRate <= 0 || outputRate <= 0) return false;
  // 44100 to 48000 has the common multiple 7056000, so up is 160 and down is 147.
  const int64_t lcm = Lcm64(inputRate, outputRate);
  *up = lcm / inputRate;
  *down = lcm / outputRate;
  return true;
}

bool SincFactorsFit(int inputRate, int outputRate) {
  int64_t L = 0, M = 0;
  return RationalFactors(inputRate, outputRate, &L, &M) && L <= kMaxSincFactor && M <= kMaxSincFactor;
}

namespace {

// The converter run over a range in blocks: the input read from R frames
// before `start` and the output written from W frames before `destStart`,
// chosen so that the output of the source start lands exactly on the
// destination start: with the clocks' start values, output frame m stands
// for the input time (m + 1) M / L - 1 - taps / 2 (L > M) or m M / L -
// taps / 2 (L <= M) from the first frame read, so R is the least count that
// makes that offset a whole number of output frames. What falls before
// `destStart` or from `destEnd` on is dropped. Reading goes on past the
// source (as silence) until the destination is full, so its last frames are
// never left out. One or two interleaved channels. False when stopped.
bool RunResamplerBlocks(ResamplerState* s, ResamplerBuffers* b, int channels, int64_t start, int64_t destStart,
                        int64_t destEnd, const FrameReader& read, const FrameWriter& write,
                        const std::function<bool()>& keepGoing, bool progress = false) {
  const int64_t block = b->blockFrames;
  if (block <= 0 || channels < 1 || channels > 2) return false;
  const int64_t L = s->up, M = s->down, half = s->tapsPerPhase / 2;
  // From 44100 to 48000 (L 160, M 147) with 64 taps, lead is 33, spanned 147, early 114 and
  // written 159: reading starts 114 frames before `start`, and the first 159 output frames fall
  // before `destStart`. In the other direction the four are 32, 160, 128 and 147.
  const int64_t lead = L > M ? 1 + half : half;  // input frames the output lags behind
  const int64_t spanned = (lead + M - 1) / M * M;  // R + lead, a multiple of M
  const int64_t early = spanned - lead;
  const int64_t written = spanned / M * L - (L > M ? 1 : 0);
  const int mono = channels == 1;
  int64_t readPos = start - early, writePos = destStart - written;
  const int64_t blocks = (destEnd - writePos) / std::max<int64_t>(1, b->outputCapacity) + 1;
  if (progress) StartProgress(0, blocks, kTextResampling);
  bool ok = true;
  for (int64_t n = 0; writePos < destEnd; ++n) {
    // There are two ways to stop: the caller's function, which may be empty, and the program-wide
    // flag. Blocks written before a stop stay in the destination.
    if ((keepGoing && !keepGoing()) || !g_KeepRunning.load()) {
      ok = false;
      break;
    }
    // The input buffer is not cleared between blocks, so `read` has to fill the whole block,
    // silence included.
    read(readPos, block, b->input.data());
    ResampleBlock(s, b, b->input.data(), block, mono);
    const int64_t made = s->framesProduced;
    // A block cut short by the flag is not written. One that yields nothing also ends the run as a
    // failure, since writePos would not move and the loop would not end.
    if (!g_KeepRunning.load() || made <= 0) {
      ok = made > 0 && g_KeepRunning.load();
      break;
    }
    const int64_t a = std::max(writePos, destStart), e = std::min(writePos + made, destEnd);
    if (a < e) write(a, e - a, b->output.data() + (a - writePos) * channels);
    readPos += block;
    writePos += made;
    if (progress) SetProgress(n + 1, 0);
  }
  if (progress) StopProgress();
  return ok;
}

}  // namespace

// The output count is cut down to whole frames: 1000 frames from 44100 to 48000 give 1088. `read`
// may be asked for frames before 0 or past `inputFrames` and has to supply something for them.
// After a stop the blocks already handed to `write` remain.
bool ConvertChannel(const RateConversion& c, int64_t inputFrames, const FrameReader& read, const FrameWriter& write,
                    const std::function<bool()>& keepGoing) {
  int64_t L = 0, M = 0;
  if (!RationalFactors(c.inputRate, c.outputRate, &L, &M) || inputFrames < 0) return false;
  const double ratio = static_cast<double>(c.outputRate) / c.inputRate;
  const int64_t outputFrames = static_cast<int64_t>(static_cast<double>(inputFrames) * ratio);
  const int64_t k = std::max(1, c.channels);
  // A filter of taps x L coefficients that would be too long: the lower
  // quality instead.
  if (c.tapsPerPhase > 0 && k <= 2 && SincFactorsFit(c.inputRate, c.outputRate)) {
    ResamplerState s;
    ResamplerBuffers b;
    s.inputRate = c.inputRate;
    s.outputRate = c.outputRate;
    s.tapsPerPhase = c.tapsPerPhase;
    b.blockFrames = kBlockFrames;
    if (!InitResampler(&s, &b)) return false;
    const bool ok = RunResamplerBlocks(&s, &b, static_cast<int>(k), 0, 0, outputFrames, read, write, keepGoing);
    FreeResampler(&s, &b);
    return ok;
  }
  std::vector<float> in, out;
  for (int64_t m0 = 0; m0 < outputFrames; m0 += kBlockFrames) {
    if (keepGoing && !keepGoing()) return false;
    const int64_t m1 = std::min(outputFrames, m0 + kBlockFrames);
    out.assign(static_cast<size_t>((m1 - m0) * k), 0.0f);
    // Linear interpolation between the two input frames around m / ratio.
    const int64_t first = static_cast<int64_t>(std::floor(m0 * M / static_cast<double>(L)));
    const int64_t last = (m1 - 1) * M / L + 2;
    in.assign(static_cast<size_t>((last - first) * k), 0.0f);
    read(first, last - first, in.data());
    for (int64_t m = m0; m < m1; ++m) {
      // The position is worked out in integers, so no rounding error builds up: with L 160 and M
      // 147, output frame 3 has t = 441 and lies between input frames 2 and 3 with f = 121 / 160.
      const int64_t t = m * M;
      const int64_t i = t / L - first;
      const double f = static_cast<double>(t % L) / L;
      for (int64_t ch = 0; ch < k; ++ch) {
        const float a = in[static_cast<size_t>(i * k + ch)], b = in[static_cast<size_t>((i + 1) * k + ch)];
        out[static_cast<size_t>((m - m0) * k + ch)] = static_cast<float>(a * (1.0 - f) + b * f);
      }
    }
    write(m0, m1 - m0, out.data());
  }
  return true;
}

void FillResamplerWindow(float* window, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    window[i] = n > 1 ? static_cast<float>(0.5 - 0.46 * std::cos(2.0 * kPi * static_cast<double>(i) / (n - 1))) : 1.0f;
}

void DesignResamplerFilter(float* table, int64_t n, double fc) {
  std::fill(table, table + n + kCoefficientPad, 0.0f);
  if (n <= 0) return;
  std::vector<float> w(static_cast<size_t>(n));
  FillResamplerWindow(w.data(), n);
  std::vector<double> v(static_cast<size_t>(n));
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    v[static_cast<size_t>(i)] = Sinc(kPi * fc * static_cast<double>(i - n / 2)) * w[static_cast<size_t>(i)] / (2.0 * fc);
    sum += v[static_cast<size_t>(i)];
  }
  for (int64_t i = 0; i < n; ++i) table[i] = static_cast<float>(v[static_cast<size_t>(i)] * 0.9999 / sum);
}

bool AllocResamplerBuffers(ResamplerState* s, ResamplerBuffers* b) {
  // One slot more than there are taps, which lets Tap leave the oldest slot out. filterLength,
  // blockFrames and outputCapacity must be set before this call, as the sizes come from them.
  const size_t slots = static_cast<size_t>(std::max(1, s->tapsPerPhase)) + 1;
  b->output.assign(static_cast<size_t>(b->outputCapacity + 4) * 2 + 8, 0.0f);
  b->input.assign(static_cast<size_t>(b->blockFrames) * 2 + 8, 0.0f);
  // Each slot is kept twice (at i and i + slots), so that the taps read one
  // run of memory backwards from the newest frame.
  b->ringLeft.assign(2 * slots, 0.0f);
  b->ringRight.assign(2 * slots, 0.0f);
  b->coefficients.assign(static_cast<size_t>(s->filterLength + kCoefficientPad), 0.0f);
  s->allocatedFilterLength = s->filterLength;
  return true;
}

bool AllocResampler16BitBuffer(ResamplerState* s, ResamplerBuffers* b) {
  b->block16.assign(static_cast<size_t>(b->blockFrames) * 2 + 1000, 0);
  s->allocatedFilterLength = s->filterLength;
  return true;
}

// Empty vectors double as the closed state: ResampleBlock makes nothing without coefficients, and
// the two Convert calls return 0 without an input block.
void FreeResampler(ResamplerState* s, ResamplerBuffers* b) {
  for (std::vector<float>* v : {&b->ringLeft, &b->ringRight, &b->coefficients, &b->phases, &b->input, &b->output}) {
    v->clear();
    v->shrink_to_fit();
  }
  b->block16.clear();
  b->block16.shrink_to_fit();
  s->allocatedFilterLength = 0;
}

// The caller sets the rates, tapsPerPhase and blockFrames first. Factors that are too large are
// refused before anything is changed. Success starts from a silent ring, so the call also restarts
// a converter.
bool InitResampler(ResamplerState* s, ResamplerBuffers* b) {
  int64_t L = 0, M = 0;
  if (!RationalFactors(s->inputRate, s->outputRate, &L, &M) || L > kMaxSincFactor || M > kMaxSincFactor) return false;
  s->up = L;
  s->down = M;
  s->ratio = static_cast<double>(s->outputRate) / s->inputRate;
  s->tapsPerPhase = std::max(1, s->tapsPerPhase);
  s->filterLength = s->tapsPerPhase * L;
  b->outputCapacity = static_cast<int64_t>(static_cast<double>(b->blockFrames) * s->ratio);
  FreeResampler(s, b);
  AllocResamplerBuffers(s, b);
  double fc;
  // The cut-off follows the slower rate, 1 / max(L, M), to hold back aliases going down and images
  // going up. The start clocks differ because ResampleBlock tests them differently: going down, -M
  // makes the first input frame emit at phase 0.
  if (s->outputRate <= s->inputRate) {
    fc = 1.0 / static_cast<double>(M);
    s->outputClock = -M;
  } else {
    fc = 1.0 / static_cast<double>(L);
    s->outputClock = 0;
  }
  s->inputClock = 0;
  s->framesProduced = 0;
  b->writeLeft = b->writeRight = 0;
  s->firstBlock = 1;
  DesignResamplerFilter(b->coefficients.data(), s->filterLength, fc);
  // The phases a conversion meets (below 2L), each as one row of taps.
  const int64_t N = s->tapsPerPhase;
  b->phaseRows = std::min<int64_t>(s->filterLength, 2 * L) + 1;
  // Row p holds h[p], h[p + L], h[p + 2L] and so on: with L 160, row 5 begins with coefficients 5,
  // 165 and 325. Places past the end of the filter stay zero.
  b->phases.assign(static_cast<size_t>(b->phaseRows * N), 0.0f);
  for (int64_t p = 0; p < b->phaseRows; ++p)
    for (int64_t j = 0, idx = p; j < N && idx < s->filterLength; ++j, idx += L)
      b->phases[static_cast<size_t>(p * N + j)] = b->coefficients[static_cast<size_t>(idx)];
  return true;
}

// 44100 to 48000 with 64 taps gives 160 / 147 * 32 = 34.8, cut to 34 output frames.
int64_t ResamplerDelay(const ResamplerState& s) {
  return static_cast<int64_t>(static_cast<double>(s.up) / static_cast<double>(s.down) * s.tapsPerPhase / 2);
}

namespace {

// Sum of h[phase + jL] x ring[newest - j], j = 0 .. N-1: the phase's row
// against the ring read backwards from the newest slot (its second copy),
// never reaching the oldest slot.
inline double Tap(const float* row, const float* ring, int64_t slots, int64_t newest) {
  const int64_t N = slots - 1;
  // `slots` is the length of one copy of the ring, not of the whole vector. Starting in the second
  // copy keeps x[-j] from running off the front, whatever `newest` is.
  const float* x = ring + newest + slots;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int64_t j = 0;
  for (; j + 4 <= N; j += 4) {
    s0 += static_cast<double>(row[j]) * x[-j];
    s1 += static_cast<double>(row[j + 1]) * x[-j - 1];
    s2 += static_cast<double>(row[j + 2]) * x[-j - 2];
    s3 += static_cast<double>(row[j + 3]) * x[-j - 3];
  }
  for (; j < N; ++j) s0 += static_cast<double>(row[j]) * x[-j];
  return (s0 + s1) + (s2 + s3);
}

}  // namespace

void ResampleBlock(ResamplerState* s, ResamplerBuffers* b, const float* input, int64_t frames, int mono) {
  s->framesProduced = 0;
  if (frames <= 0 || b->coefficients.empty()) return;
  const int64_t L = s->up, M = s->down, length = s->filterLength;
  const int64_t slots = static_cast<int64_t>(b->ringLeft.size());
  float* rl = b->ringLeft.data();
  float* rr = b->ringRight.data();
  const int64_t step = mono ? 1 : 2;
  const int64_t capacity = static_cast<int64_t>(b->output.size()) / step;
  float* out = b->output.data();
  int64_t produced = 0;
  const int64_t N = slots / 2 - 1;
  auto emit = [&](int64_t phase, int64_t newest) {
    // Going up, the first output has a negative phase: with L 160 and M 147 it is 147 - 160 = -13,
    // taken as 0.
    phase = std::clamp<int64_t>(phase, 0, std::min(length, b->phaseRows - 1));
    if (produced >= capacity) return;  // never past the output block
    const float* row = b->phases.data() + phase * N;
    if (mono) {
      // A phase row sums to roughly 1 / L, so the gain L restores the level. Stereo applies it on
      // the way into the ring and mono applies it here, so `mono` must not change between the
      // blocks of a run.
      out[produced] = static_cast<float>(Tap(row, rl, slots / 2, newest) * static_cast<double>(L));
    } else {
      out[2 * produced] = static_cast<float>(Tap(row, rl, slots / 2, newest));
      out[2 * produced + 1] = static_cast<float>(Tap(row, rr, slots / 2, newest));
    }
    ++produced;
  };
  for (int64_t i = 0; i < frames; ++i) {
    if (!g_KeepRunning.load(std::memory_order_relaxed)) break;
    s->inputClock += L;
    const int64_t newest = b->writeLeft, half = slots / 2;
    if (mono) {
      rl[newest] = rl[newest + half] = input[i];
    } else {
      rl[newest] = rl[newest + half] = input[2 * i] * static_cast<float>(L);
      rr[newest] = rr[newest + half] = input[2 * i + 1] * static_cast<float>(L);
    }
    b->writeLeft = b->writeRight = newest + 1 == half ? 0 : newest + 1;
    if (L <= M) {
      // At most one output per input frame. With L 147 and M 160 the phase grows by 13 per frame,
      // from 0 to 286; at the 24th frame it would be 299, not below 2L = 294, so that frame yields
      // none and the next has phase 152.
      if (s->outputClock + M < s->inputClock + L) {
        s->outputClock += M;
        emit(s->outputClock - s->inputClock + L, newest);
      }
    } else {
      // An input frame can yield several outputs. With L 160 and M 147 the first gives three, at
      // clocks 147, 294 and 441, and the second gives one at 588.
      while (s->outputClock < s->inputClock + L) {
        s->outputClock += M;
        emit(s->outputClock - s->inputClock, newest);
      }
    }
  }
  s->framesProduced = produced;
}

namespace {

ResamplerState g_converter;
ResamplerBuffers g_converterBuffers;

// Converts one block of the program's converter into its output block and
// drops the filter delay from the first block; the frames left.
int64_t ConvertGlobal(long samples) {
  ResamplerState& s = g_converter;
  ResamplerBuffers& b = g_converterBuffers;
  const int64_t frames = std::min<int64_t>(samples / 2, b.blockFrames);
  ResampleBlock(&s, &b, b.input.data(), frames, 0);
  int64_t first = 0;
  if (s.firstBlock) {
    first = std::min(ResamplerDelay(s), s.framesProduced);
    s.firstBlock = 0;
  }
  s.framesProduced -= first;
  // The caller starts reading the output block at this frame; framesProduced now counts from
  // there.
  return first;
}

}  // namespace

// `blockFrames` is the most input frames one Convert call takes; what goes beyond it is ignored.
// The state is reset, so the first block after opening loses the filter delay again.
bool OpenRateConverter(int inputRate, int outputRate, int blockFrames) {
  g_converter = ResamplerState{};
  g_converter.inputRate = inputRate;
  g_converter.outputRate = outputRate;
  g_converter.tapsPerPhase = 64;
  g_converterBuffers.blockFrames = std::max(1, blockFrames);
  return InitResampler(&g_converter, &g_converterBuffers);
}

// Takes and gives interleaved stereo. `samples` counts single values, but the result is in bytes,
// 4 per frame. The first block comes out shorter, as the filter delay is dropped from it.
long ConvertRate16(const short* input, short* output, long samples) {
  ResamplerBuffers& b = g_converterBuffers;
  if (b.input.empty() || samples <= 0) return 0;
  const int64_t n = std::min<int64_t>(samples, b.blockFrames * 2);
  for (int64_t i = 0; i < n; ++i) b.input[static_cast<size_t>(i)] = input[i];
  const int64_t first = ConvertGlobal(static_cast<long>(n));
  const int64_t count = g_converter.framesProduced * 2;
  float* o = b.output.data() + first * 2;
  for (int64_t i = 0; i < count; ++i) o[i] *= 3.0518509e-5f;
  FloatToPcm16Dither(output, o, static_cast<LONG>(count));
  return static_cast<long>(g_converter.framesProduced * 4);
}

long ConvertRateFloat(const float* input, float* output, long samples) {
  ResamplerBuffers& b = g_converterBuffers;
  if (b.input.empty() || samples <= 0) return 0;
  const int64_t n = std::min<int64_t>(samples, b.blockFrames * 2);
  std::copy(input, input + n, b.input.begin());
  const int64_t first = ConvertGlobal(static_cast<long>(n));
  std::copy(b.output.begin() + first * 2, b.output.begin() + (first + g_converter.framesProduced) * 2, output);
  return static_cast<long>(g_converter.framesProduced * 8);
}

void CloseRateConverter() { FreeResampler(&g_converter, &g_converterBuffers); }

ResamplerState& GlobalResampler() { return g_converter; }

namespace {

bool IsInterleaved(const SampleInfo* si) { return si && si->si_Channels == 2; }

// Frames [first, first + count) of one channel (every `step`-th sample from
// `offset`) into out[i x stride]; positions outside the channel read as
// silence.
void ReadChannelFrames(SampleInfo* si, int step, int offset, int64_t first, int64_t count, float scale, float* out,
                       int stride) {
  for (int64_t i = 0; i < count; ++i) out[i * stride] = 0.0f;
  const int64_t frames = si->si_Length / step;
  // A `first` of -114 leaves 114 silent frames and puts the channel's frame 0 at out[114 *
  // stride].
  const int64_t a = std::max<int64_t>(0, first), e = std::min(frames, first + count);
  if (a >= e) return;
  VPointer* r = CreatePointer(si, a * step + offset, 0, __FILE__, __LINE__, 0);
  if (!r) return;
  for (int64_t i = a; i < e; ++i) {
    out[(i - first) * stride] = GetSample(r) * scale;
    if (i + 1 < e)
      for (int j = 0; j < step; ++j) SkipSample(r);
  }
  FreeVPointer(r, __FILE__, __LINE__);
}

void WriteChannelFrames(SampleInfo* si, int step, int offset, int64_t first, int64_t count, const float* in,
                        int stride) {
  const int64_t frames = si->si_Length / step;
  const int64_t e = std::min(frames, first + count);
  // Frames past the end of the channel are dropped, but a negative start drops the whole call.
  if (first < 0 || first >= e) return;
  VPointer* w = CreatePointer(si, first * step + offset, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  if (!w) return;
  // Channels of up to 2 bytes per sample take whole numbers in a symmetric range: 32767.6 rounds
  // to 32768 and is stored as 32767. Wider ones get the value unrounded.
  const bool integer = si->si_BytesPerSample <= 2;
  const float high = si->si_BytesPerSample == 1 ? 127.0f : 32767.0f;
  for (int64_t i = first; i < e; ++i) {
    const float v = in[(i - first) * stride];
    SetSample(w, integer ? std::clamp(std::nearbyint(v), -high, high) : v);
    if (i + 1 < e)
      for (int j = 0; j < step; ++j) SkipSample(w);
  }
  FreeVPointer(w, __FILE__, __LINE__);
}

}  // namespace

// `ratio` limits how many frames come out, while the conversion follows the rates and taps already
// set in the global state, so the two have to agree. A converter opened with OpenRateConverter is
// overwritten, as both use the same buffers.
bool ResampleRange(SampleInfo* sourceLeft, SampleInfo* sourceRight, SampleInfo* destLeft, SampleInfo* destRight,
                   int64_t start, int64_t end, int64_t destStart, int64_t destLength, int channels, double ratio) {
  ResamplerState& s = g_converter;
  ResamplerBuffers& b = g_converterBuffers;
  if (!sourceLeft || !destLeft || end < start || destLength < 0 || ratio <= 0.0) return false;
  b.blockFrames = kBlockFrames;
  if (!InitResampler(&s, &b)) return false;
  // An interleaved pair, two channels converted together, or one.
  const bool pair = IsInterleaved(sourceLeft);
  const bool two = !pair && channels == 2 && sourceRight && destRight;
  const int k = pair || two ? 2 : 1;
  // Float sources into 16-bit channels: full scale at +-1.0.
  const float scale = sourceLeft->si_BytesPerSample == 4 && destLeft->si_BytesPerSample <= 2 ? 32768.0f : 1.0f;
  // The smaller of the room given and the converted length: 1001 frames at ratio 0.5 make 500,
  // even if destLength is larger.
  const int64_t destEnd =
      destStart + std::min(destLength, static_cast<int64_t>(ratio * static_cast<double>(end - start)));
  // Frames before `start` are read as they stand in the channel, so the filter runs in on the real
  // sound; past `end` it gets silence.
  auto read = [&](int64_t first, int64_t count, float* out) {
    if (pair) {
      ReadChannelFrames(sourceLeft, 2, 0, first, count, scale, out, 2);
      ReadChannelFrames(sourceLeft, 2, 1, first, count, scale, out + 1, 2);
    } else {
      ReadChannelFrames(sourceLeft, 1, 0, first, count, scale, out, k);
      if (two) ReadChannelFrames(sourceRight, 1, 0, first, count, scale, out + 1, 2);
    }
    // Nothing of the source beyond its range end.
    for (int64_t i = std::max<int64_t>(0, end - first); i < count; ++i)
      for (int c = 0; c < k; ++c) out[i * k + c] = 0.0f;
  };
  auto write = [&](int64_t first, int64_t count, const float* in) {
    if (IsInterleaved(destLeft)) {
      WriteChannelFrames(destLeft, 2, 0, first, count, in, k);
      // With one channel converted, k - 1 is 0 and both halves of an interleaved destination get
      // the same samples.
      WriteChannelFrames(destLeft, 2, 1, first, count, in + (k - 1), k);
    } else {
      WriteChannelFrames(destLeft, 1, 0, first, count, in, k);
      if (two) WriteChannelFrames(destRight, 1, 0, first, count, in + 1, 2);
    }
  };
  return RunResamplerBlocks(&s, &b, k, start, destStart, destEnd, read, write, nullptr, true);
}

}  // namespace trelvo::dsp
