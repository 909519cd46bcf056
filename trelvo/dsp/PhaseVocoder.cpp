/*
 * Stretches one channel in time by working on overlapping spectra. VocoderSizesFor fixes the
 * transform, window and hop sizes; PhaseVocoderStretch then slides a ring of input samples along
 * the source, folds each windowed block into the transform, has PhaseVocoderBlock replace its
 * phases, and overlap-adds the result into an output ring. The phase memories and both rings carry
 * over from one block to the next, so blocks have to run in order of time. A sample is written to
 * the destination once no later block can still add to it.
 */
#include "trelvo/dsp/PhaseVocoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace trelvo::dsp {

namespace {

constexpr UINT kTextResampling = 21302;

struct QualityRow {
  int overlap, lowFft, lowWindow, highFft, highWindow;
};
// One row per quality 1 to 5, the low pair for rates below 30000. Each window length is odd, so a
// window has a middle sample at (M - 1) / 2.
constexpr QualityRow kQualities[5] = {
    {14, 128, 511, 256, 1023}, {7, 256, 1023, 512, 1023}, {6, 512, 1023, 1024, 2047},
    {7, 1024, 2047, 2048, 4095}, {4, 2048, 2047, 4096, 4095},
};

inline int64_t Mod(int64_t a, int64_t m) {
  // The remainder in C++ takes the sign of the dividend, and block times start below zero: -3 % 8
  // is -3, which becomes ring index 5.
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// Hamming(i) = 0.54 + 0.46 cos(pi i / h): 1 at the centre.
std::vector<float> Hamming(int h) {
  const double pi = 4.0 * std::atan(1.0);
  std::vector<float> w(static_cast<size_t>(h) + 1, 1.0f);
  for (int i = 1; i <= h; ++i) w[static_cast<size_t>(i)] = static_cast<float>(0.54 + 0.46 * std::cos(pi * i / h));
  return w;
}

// Hamming(i) x L sin(pi i / L) / (pi i), 1 at the centre; index k - h.
std::vector<float> SincWindow(int M, int L, const std::vector<float>& hamming) {
  const double pi = 4.0 * std::atan(1.0);
  const int h = (M - 1) / 2;
  std::vector<float> w(static_cast<size_t>(M));
  w[static_cast<size_t>(h)] = 1.0f;
  for (int i = 1; i <= h; ++i) {
    // The sine is zero at multiples of L from the centre. With L = N, samples folded onto the slot
    // of the centre sample therefore add nothing to it; with L = H, a block adds nothing at the
    // centres of its neighbours.
    const float v = static_cast<float>(hamming[static_cast<size_t>(i)] * L * std::sin(pi * i / L) / (pi * i));
    w[static_cast<size_t>(h + i)] = w[static_cast<size_t>(h - i)] = v;
  }
  return w;
}

}  // namespace

VocoderSizes VocoderSizesFor(int64_t c, double factor, int rate, int quality) {
  VocoderSizes z;
  const QualityRow& q = kQualities[std::clamp(quality, 1, 5) - 1];
  const bool low = rate < 30000;
  z.fftSize = low ? q.lowFft : q.highFft;
  z.windowLength = low ? q.lowWindow : q.highWindow;
  z.overlap = q.overlap;
  z.outputLength = c > 0 ? static_cast<int64_t>(static_cast<double>(c) * factor + 0.5) : 0;
  // The ratio comes from the rounded output length and not from the factor, so the hops agree with
  // the number of samples to be written.
  z.ratio = c > 0 ? static_cast<float>(static_cast<double>(z.outputLength) / static_cast<double>(c)) : 1.0f;
  const int M1 = z.windowLength + 1;
  // When stretching, the input hop shrinks so that the output hop stays near M1 / overlap. For c =
  // 1000, factor 1.5, rate 44100 and quality 3, M1 is 2048 and the overlap 6: F = trunc(2048 / 9)
  // = 227, H = trunc(340.5) = 340 and J = 1.
  z.analysisHop = z.ratio > 1.0f ? static_cast<int>(M1 / (z.overlap * z.ratio)) : M1 / z.overlap;
  z.analysisHop = std::max(1, z.analysisHop);
  z.synthesisHop = std::max(1, static_cast<int>(z.ratio * static_cast<float>(z.analysisHop)));
  z.hopRatio = z.synthesisHop / z.analysisHop;
  return z;
}

void PhaseVocoderBlock(float* fft, float* spectrumCopy, int n, float* lastPhase, float* phaseAccumulator,
                       float analysisScale, float synthesisScale) {
  const float pi = 3.14159265358979f;
  if (n < 2) return;
  RealFft(fft, n);
  // The folded block is referenced to absolute time, so the wrapped phase
  // difference of a bin is its deviation from the bin's centre frequency.
  for (int k = 0; k <= n / 2; ++k) {
    const float re = fft[2 * k], im = fft[2 * k + 1];
    const float m = std::sqrt(re * re + im * im);
    float d = 0.0f;
    // A silent bin has no usable phase. Its memory keeps the last real one and its difference
    // stays 0.
    if (m != 0.0f) {
      const float phi = std::atan2(im, re);
      d = phi - lastPhase[k];
      lastPhase[k] = phi;
    }
    // Both phases lie within -pi to pi, so their difference is below 2 pi in size up to rounding
    // and one turn is enough: 5.0 becomes about -1.28.
    if (d > pi) d -= 2.0f * pi;
    if (d < -pi) d += 2.0f * pi;
    fft[2 * k] = m;
    fft[2 * k + 1] = d * analysisScale;
  }
  for (int i = 0; i < n + 2; ++i) spectrumCopy[i] = fft[i];
  for (int k = 0; k <= n / 2; ++k) {
    // The accumulator sums deviations in Hz, and the scale turns the sum into radians per
    // synthesis hop. Together the two scales advance the phase by d x H / F for each block.
    phaseAccumulator[k] += spectrumCopy[2 * k + 1];
    const float theta = phaseAccumulator[k] * synthesisScale;
    const float m = spectrumCopy[2 * k];
    fft[2 * k] = m * std::cos(theta);
    fft[2 * k + 1] = m * std::sin(theta);
  }
  CcsFftInverse(fft, n);
}

int PhaseVocoderStretch(SampleInfo* source, SampleInfo* dest, int, int, int64_t length, int64_t sourceStart,
                        int64_t destStart, double factor, int rate, int quality, int stride, int offset) {
  if (!source || !dest || length <= 0 || factor <= 0.0 || rate <= 0) return 1;
  // A stride other than 2 is taken as 1 with offset 0, so the offset matters only for an
  // interleaved pair.
  stride = stride == 2 ? 2 : 1;
  offset = stride == 2 ? (offset ? 1 : 0) : 0;
  const VocoderSizes z = VocoderSizesFor(length, factor, rate, quality);
  const int N = z.fftSize, M = z.windowLength, F = z.analysisHop, H = z.synthesisHop;
  const int h = (M - 1) / 2;
  const int64_t ring = 4 * static_cast<int64_t>(M);
  // Samples of this half: the span and the output counted in storage
  // samples, every stride-th one ours. Never beyond either channel.
  const int64_t firstIn = offset + stride * sourceStart, firstOut = offset + stride * destStart;
  // Rounds up for the first side and down for the second: 9 storage samples give 5 at offset 0 and
  // 4 at offset 1.
  int64_t inCount = (length - offset + stride - 1) / stride;
  int64_t outCount = (z.outputLength - offset + stride - 1) / stride;
  inCount = std::clamp<int64_t>((source->si_Length - firstIn + stride - 1) / stride, 0, inCount);
  outCount = std::clamp<int64_t>((dest->si_Length - firstOut + stride - 1) / stride, 0, outCount);
  // A start behind the channel's end is moved to the last sample so that a pointer can still be
  // made. The count is 0 in that case, so nothing is read or written through it.
  VPointer* rp = CreatePointer(source, std::min(firstIn, std::max<int64_t>(0, source->si_Length - 1)), 0, __FILE__,
                               __LINE__, 0);
  if (!rp) return 0;
  VPointer* wp = CreatePointer(dest, std::min(firstOut, std::max<int64_t>(0, dest->si_Length - 1)), VP_WRITE,
                               __FILE__, __LINE__, 0);
  if (!wp) {
    FreeVPointer(rp, __FILE__, __LINE__);
    return 0;
  }
  StartProgress(0, length, kTextResampling);
  std::vector<float> input(static_cast<size_t>(ring), 0.0f), output(static_cast<size_t>(ring), 0.0f);
  std::vector<float> fft(static_cast<size_t>(N) + 2), copy(static_cast<size_t>(N) + 2);
  std::vector<float> last(static_cast<size_t>(N) / 2 + 1, 0.0f), acc(static_cast<size_t>(N) / 2 + 1, 0.0f);
  const std::vector<float> ham = Hamming(h);
  std::vector<float> A = SincWindow(M, N, ham), Y = SincWindow(M, H, ham);
  double S = 0.0;
  for (float v : A) S += v;
  if (S > 0.0) {
    // A is scaled to the sum 2 and Y by the inverse factor, so the product of the two windows, and
    // with it the overall gain, is unchanged.
    for (float& v : A) v = static_cast<float>(v * 2.0 / S);
    for (float& v : Y) v = static_cast<float>(v * S / 2.0);
  }
  const double pi = 4.0 * std::atan(1.0);
  const float analysisScale = static_cast<float>(rate / (2.0 * pi * F));
  const float synthesisScale = static_cast<float>(2.0 * pi * H / rate);

  // Starts at the earliest multiple of F whose window still has its centre within h before time 0,
  // so the first samples get their full overlap. With h = 1023 and F = 227 that is -908.
  int64_t ta = -(static_cast<int64_t>(h / F) * F);
  int64_t ts = static_cast<int64_t>(z.hopRatio) * ta;
  int64_t readTime = 0;  // next input time to fill
  int64_t emitted = 0;   // next output time to write
  const int64_t E = inCount;
  auto emit = [&](int64_t upTo) {
    for (upTo = std::min(upTo, outCount); emitted < upTo; ++emitted) {
      float& slot = output[static_cast<size_t>(Mod(emitted, ring))];
      WriteSample(wp, slot);
      // The slot is cleared because the ring reuses it for a time 4 M later, which must start from
      // zero.
      slot = 0.0f;
      if (stride == 2 && emitted + 1 < outCount) SkipSample(wp);
    }
  };
  int64_t block = 0;
  // Runs on past the end of the input until the window has left it, so the last samples also get
  // all their blocks.
  while (ta < E + 2 * h && g_KeepRunning.load()) {
    // The ring up to the newest time of this block: the span's samples,
    // silence behind its end.
    for (; readTime <= ta + h; ++readTime) {
      float v = 0.0f;
      if (readTime < inCount) {
        v = ReadSample(rp);
        if (stride == 2 && readTime + 1 < inCount) SkipSample(rp);
      }
      input[static_cast<size_t>(Mod(readTime, ring))] = v;
    }
    std::fill(fft.begin(), fft.end(), 0.0f);
    for (int k = 0; k < M; ++k) {
      const int64_t t = ta - h + k;
      // Folding by absolute time puts samples N apart into the same slot; the overlap-add below
      // unfolds with the same rule.
      fft[static_cast<size_t>(Mod(t, N))] += A[static_cast<size_t>(k)] * input[static_cast<size_t>(Mod(t, ring))];
    }
    PhaseVocoderBlock(fft.data(), copy.data(), N, last.data(), acc.data(), analysisScale, synthesisScale);
    // Overlap-add; times before the start are never emitted, so they are
    // not added (they would wrap onto later times of the ring).
    for (int k = 0; k < M; ++k) {
      const int64_t t = ts - h + k;
      if (t < emitted) continue;
      output[static_cast<size_t>(Mod(t, ring))] += Y[static_cast<size_t>(k)] * fft[static_cast<size_t>(Mod(t, N))];
    }
    // Times before the next block's reach are complete.
    emit(ts + H - h);
    ta += F;
    ts += H;
    // Progress is counted in storage samples, hence the stride.
    if ((++block & 15) == 0) SetProgress(std::min<int64_t>(length, ta * stride), 0);
  }
  // Writes the tail that no further block will reach; slots without a contribution are zero and
  // come out as silence. After a cancel the rest of the destination is left as it was.
  if (g_KeepRunning.load()) emit(outCount);
  FreeVPointer(wp, __FILE__, __LINE__);
  FreeVPointer(rp, __FILE__, __LINE__);
  return 1;
}

}  // namespace trelvo::dsp
