/*
 * Splits stereo audio into low, mid and high bands at two crossover frequencies, changes each
 * band's width and pan, and sums them again. DesignEnhancerCrossovers turns settings into low-pass
 * taps, InitFirStates copies those taps into the running filters, and ProcessBlock pulls input in
 * fixed chunks and hands out blocks of another size. Between the two sit three rings, one per
 * band, which also cancel the different filter delays. EnhancerDesign is shared state: its
 * redesigned flags are set by the design step and cleared once a chunk has been filtered. New taps
 * are therefore heard only after both the design call and InitFirStates, and Allocate must come
 * before processing.
 */
#include "trelvo/dsp/EnhancerKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/dsp/BandFunctions.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/FirDesign.h"
#include "trelvo/store/Progress.h"
void EnhancerBandStereo(float* frames, LONG count, float width, float pan, LONG panMode, LONG oldVip) {
  if (!frames || count <= 0 || (panMode != 0 && panMode != 1)) return;
  // Width 100 gives d = 0 and leaves the channels apart. Width 0 gives d = 1, so both sides become
  // l + r at a gain of about 0.667, and width 200 gives d = -1, a pure difference at about 1.333.
  // With oldVip set the gain stays 1.
  const double d = (100.0 - width) * 0.01;
  const float g = oldVip ? 1.0f : static_cast<float>(1.0 - d * 0.33333334f);
  float gl = 1.0f, gr = 1.0f;
  // Pan 100 is the centre, and moving away from it only attenuates one side: 50 halves the left
  // gain, 150 halves the right.
  if (pan <= 100.0f)
    gl = pan * 0.01f;
  else
    gr = (100.0f - pan) * 0.01f + 1.0f;
  if (panMode == 0) {
    const float df = static_cast<float>(d);
    // The flag is tested on each frame, so a stop request leaves the rest of the block
    // unprocessed.
    for (LONG i = 0; i < count && g_KeepRunning.load(std::memory_order_relaxed); ++i) {
      const float l = frames[2 * i], r = frames[2 * i + 1];
      frames[2 * i] = gl * g * (l + df * r);
      frames[2 * i + 1] = gr * g * (r + df * l);
    }
    return;
  }
  // With pan at 100 this gives the same result as mode 0, since km + ks = 1 and km - ks = d. The
  // modes differ once pan moves: here the pan gains touch only the mid part, and the side part
  // keeps its level in both channels.
  const float km = static_cast<float>((1.0 + d) * 0.5);
  const float ks = static_cast<float>((1.0 - d) * 0.5);
  for (LONG i = 0; i < count && g_KeepRunning.load(std::memory_order_relaxed); ++i) {
    const float l = frames[2 * i], r = frames[2 * i + 1];
    const float diff = l - r;
    const float m = km * (l + r);
    const float s = ks * diff;
    frames[2 * i] = g * (gl * m + s);
    frames[2 * i + 1] = g * (gr * m - s);
  }
}

SHORT EnhancerOutput16(float value) {
  // NaN fails to equal itself. It has to be caught first, because it would pass both range tests
  // and converting it to an integer is undefined.
  if (!(value == value)) return 0;
  if (value >= 32767.0f) return 32767;
  // The range is symmetric, so -32768 is never produced. Values between the limits are truncated
  // toward zero: 1.9 becomes 1 and -1.9 becomes -1.
  if (value <= -32767.0f) return -32767;
  return static_cast<SHORT>(value);
}

// ---- Settings and design -----------------------------------------------------------------------

EnhancerSettings EnhancerSettingsFromParams(const float* p) {
  EnhancerSettings s;
  // A null array yields the default settings. Otherwise at least 18 floats are read, with p[6]
  // skipped and fractions dropped from the whole-number fields.
  if (!p) return s;
  s.filterType = static_cast<LONG>(p[0]);
  s.freq1 = static_cast<LONG>(p[1]);
  s.freq2 = static_cast<LONG>(p[2]);
  s.quality = static_cast<LONG>(p[3]);
  s.scaleX = static_cast<LONG>(p[4]);
  s.scaleY = static_cast<LONG>(p[5]);
  s.multiband = static_cast<LONG>(p[7]);
  s.volume = p[8];
  s.dirPan = static_cast<LONG>(p[9]);
  s.mute = static_cast<LONG>(p[10]);
  s.muteChannel = static_cast<LONG>(p[11]);
  for (int b = 0; b < 3; ++b) {
    s.stereo[b] = p[12 + b];
    s.pan[b] = p[15 + b];
  }
  return s;
}

namespace {

struct QualityRow {
  // Both are in decibels: ripple is the deviation allowed in the pass band, level the gain wanted
  // in the stop band.
  float ripple, level;
};
constexpr QualityRow kQuality[3] = {{0.2f, -30.0f}, {0.1f, -35.0f}, {0.1f, -45.0f}};

// Gives an odd tap count, so the filter has a middle tap and delays by the whole number n / 2. For
// example 80.7 becomes 80, then 79. The limits must be odd too, or clamping could return an even
// count.
LONG OddClamp(double n, LONG lo, LONG hi) {
  LONG v = static_cast<LONG>(n);
  if (v % 2 == 0) --v;
  return std::clamp(v, lo, hi);
}

}  // namespace

// The most taps a design gives crossover 1 and 2.
constexpr LONG kMaxTaps1 = 499, kMaxTaps2 = 301;

EnhancerOrders EnhancerCrossoverOrders(LONG rate, LONG freq1, LONG freq2, LONG quality) {
  EnhancerOrders o;
  const float r = static_cast<float>(rate > 0 ? rate : 44100);
  float f1 = static_cast<float>(freq1) / r, f2 = static_cast<float>(freq2) / r;
  // A quality outside 1 to 3 uses the nearest row.
  const QualityRow& q = kQuality[std::clamp<LONG>(quality, 1, 3) - 1];
  const float flatness = 15.0f;
  // Keeps the first crossover from lying above the second.
  f1 = std::min(f1, f2);
  const float dp = static_cast<float>(std::pow(10.0, q.ripple * 0.05) - 1.0);
  const float ds = static_cast<float>(std::pow(10.0, q.level * 0.05));
  const float s = static_cast<float>(std::pow(2.0, 1.0 / 12.0));
  const float e = (flatness * 0.25f + 0.75f) * 12.0f;
  o.u = static_cast<float>(std::pow(static_cast<double>(s), static_cast<double>(e)));
  // With a = (u + 1) / 2 the crossover frequency lies exactly midway between the pass and stop
  // edges. Here e is 54 semitones, u about 22.63 and a about 11.81, so 200 Hz at a rate of 44100
  // gives edges near 17 Hz and 383 Hz.
  o.a = (o.u - 1.0f) * 0.5f + 1.0f;
  o.pass1 = f1 / o.a;
  o.stop1 = o.pass1 * o.u;
  o.pass2 = f2 / o.a;
  o.stop2 = o.pass2 * o.u;
  // A minimum transition width keeps the divisions below away from zero. With freq1 = 0 both edges
  // start at 0, the stop edge moves to 0.00095, and the resulting count of about 1500 at quality 1
  // is then cut to 499.
  if (o.stop1 - o.pass1 < 0.00095f) o.stop1 = o.pass1 + 0.00095f;
  if (o.stop2 - o.pass2 < 0.0095f) o.stop2 = o.pass2 + 0.0095f;
  if (o.stop2 - o.pass1 < 0.0095f) o.stop2 = o.pass1 + 0.0095f;
  if (o.stop1 >= 0.476f) o.stop1 = 0.476f;
  if (o.stop2 >= 0.476f) o.stop2 = 0.476f;
  if (o.pass1 <= 1e-8f) o.pass1 = 1e-8f;
  if (o.stop2 <= 1e-8f) o.stop2 = 1e-8f;
  const double h = std::log10(1.0 / (static_cast<double>(ds) * dp * 10.0));
  // The tap count grows as the transition narrows or the tolerances tighten. For 200 Hz at 44100
  // the width is about 0.0083, which gives 171 taps at quality 1 and 255 at quality 3.
  o.n1 = OddClamp(2.0 / 3.0 * h / (o.stop1 - o.pass1), 7, kMaxTaps1);
  o.n2 = OddClamp(2.0 / 3.0 * h / (o.stop2 - o.pass2), 5, kMaxTaps2);
  return o;
}

namespace {

bool AllZero(const float* taps) {
  for (LONG i = 0; i < kEnhancerTaps; ++i)
    if (taps[i] != 0.0f) return false;
  return true;
}

// Builds a unit impulse at the middle tap minus the low-pass. Added to the low-pass it leaves a
// pure delay of n / 2 frames, so the two outputs together lose nothing.
void Complement(const float* taps, float* comp, LONG n) {
  std::fill(comp, comp + kEnhancerTaps, 0.0f);
  for (LONG j = 0; j < n && j < kEnhancerTaps; ++j) comp[j] = -taps[j];
  comp[n / 2] += 1.0f;
}

}  // namespace

void DesignEnhancerCrossovers(EnhancerDesign& d, const EnhancerSettings& s, LONG rate, bool storedTaps, bool curves) {
  // Without multiband the curves are flat and the bands read -1 for no value. The taps and the
  // remembered edges stay as they are.
  if (s.multiband != 1) {
    for (LONG k = 0; k < kEnhancerCurve; ++k) d.low[k] = d.mid[k] = d.high[k] = kEnhancerSpektrMax;
    for (LONG& b : d.bands) b = -1;
    return;
  }
  // designedMultiband is set by StoreEnhancerSnapshot, not by the design branch below. Until that
  // call both filters are designed again each time.
  const bool mustDesign = d.designedMultiband != 1 || AllZero(d.taps1);
  const EnhancerOrders o = EnhancerCrossoverOrders(rate, s.freq1, s.freq2, s.quality);
  d.n1 = o.n1;
  d.n2 = o.n2;
  d.fft1 = o.n1 > 75 ? 1 : 0;
  d.flatness = 15.0f;
  d.redesigned1 = d.redesigned2 = 0;
  // Stored taps are used as they stand, and their lengths must match the n1 and n2 just computed
  // from the settings. Both flags are raised so that the transform of the first filter is rebuilt.
  if (storedTaps) {
    d.redesigned1 = d.redesigned2 = 1;
    d.designedMultiband = s.multiband;
  } else {
    // Each filter is designed again only if its own edges or length moved, so changing freq2 alone
    // normally leaves the first one untouched.
    if (mustDesign || o.pass1 != d.pass1 || o.stop1 != d.stop1 || o.n1 != d.designedN1) {
      std::fill(d.taps1, d.taps1 + kEnhancerTaps, 0.0f);
      DesignWindowedSincLowpass(d.taps1, o.n1, o.pass1, o.stop1);
      d.pass1 = o.pass1;
      d.stop1 = o.stop1;
      d.designedN1 = o.n1;
      d.redesigned1 = 1;
    }
    if (mustDesign || o.pass2 != d.pass2 || o.stop2 != d.stop2 || o.n2 != d.designedN2) {
      std::fill(d.taps2, d.taps2 + kEnhancerTaps, 0.0f);
      if (o.n2 <= 100)
        DesignEquirippleLowpass(d.taps2, o.n2, o.pass2, o.stop2);
      else
        DesignWindowedSincLowpass(d.taps2, o.n2, o.pass2, o.stop2);
      d.pass2 = o.pass2;
      d.stop2 = o.stop2;
      d.designedN2 = o.n2;
      d.redesigned2 = 1;
    }
  }
  Complement(d.taps1, d.comp1, d.n1);
  Complement(d.taps2, d.comp2, d.n2);
  // Comes after the complements because the curves are computed from comp1 and comp2 as well.
  if (curves) ComputeEnhancerCurves(d, rate);
}

// Compares just the parameters that shape the filters or curves. Width, pan and solo are left out,
// since Piece reads them from the array for each block and they need no new design.
bool EnhancerDesignChanged(const EnhancerDesign& d, const float* p) {
  if (!p) return false;
  return static_cast<float>(d.snapFilterType) != p[0] || static_cast<float>(d.snapFreq1) != p[1] ||
         static_cast<float>(d.snapFreq2) != p[2] || static_cast<float>(d.snapQuality) != p[3] ||
         static_cast<float>(d.snapScaleX) != p[4] || static_cast<float>(d.snapScaleY) != p[5] ||
         static_cast<float>(d.designedMultiband) != p[7];
}

void StoreEnhancerSnapshot(EnhancerDesign& d, const EnhancerSettings& s) {
  d.snapFilterType = 2;
  d.snapFreq1 = static_cast<USHORT>(s.freq1 & 0xFFFF);
  d.snapFreq2 = static_cast<USHORT>(s.freq2 & 0xFFFF);
  d.snapQuality = s.quality;
  d.snapScaleX = s.scaleX;
  d.snapScaleY = s.scaleY;
  d.designedMultiband = s.multiband;
}

namespace {

void Magnitude(const float* taps, float* out) {
  float block[2048 + 2] = {};
  for (LONG i = 0; i < kEnhancerTaps; ++i) block[i] = taps[i] * 2e9f;
  RealFft(block, 2048);
  for (LONG k = 0; k < kEnhancerCurve; ++k)
    out[k] = std::sqrt(block[2 * k] * block[2 * k] + block[2 * k + 1] * block[2 * k + 1]) * (1.0f / 2048.0f);
}

// Maps a bin position to a frequency, with the whole curve spanning half the rate: the middle of
// the curve at 44100 gives 11025. A negative position means not found and stays -1.
LONG ToHz(LONG rate, double position) {
  return position < 0 ? -1 : static_cast<LONG>(rate * (position / kEnhancerCurve) * 0.5);
}

LONG MaxAt(const float* c) { return static_cast<LONG>(std::max_element(c, c + kEnhancerCurve) - c); }

// The first bin at or after `from` where `a` exceeds `b`.
double Crossing(const float* a, const float* b, LONG from) {
  // Starts at 1 or later because the interpolation reads bin k - 1. If a - b goes from -3 at bin 9
  // to 1 at bin 10, the result is 9.75.
  for (LONG k = std::max<LONG>(from, 1); k < kEnhancerCurve; ++k)
    if (a[k] > b[k]) {
      // Interpolated between the two bins.
      const double before = a[k - 1] - b[k - 1], after = a[k] - b[k];
      return after != before ? k - 1 + (0.0 - before) / (after - before) : k;
    }
  return -1;
}

}  // namespace

void ComputeEnhancerCurves(EnhancerDesign& d, LONG rate) {
  float comp1[kEnhancerCurve], comp2m[kEnhancerCurve], lowpass2[kEnhancerCurve];
  Magnitude(d.taps1, d.low);
  Magnitude(d.taps2, lowpass2);
  Magnitude(d.comp1, comp1);
  Magnitude(d.comp2, comp2m);
  for (LONG k = 0; k < kEnhancerCurve; ++k) {
    // Filters in series multiply their gains, so mid is the second low-pass times the complement
    // of the first. The factor offsets the scale that both curves carry.
    d.mid[k] = lowpass2[k] * comp1[k] * (1.0f / 1048576.0f);
    d.high[k] = comp2m[k];
  }
  // Band values from the unscaled curves.
  const double lowEdge = FindUpperHalfPowerPoint(d.low, kEnhancerCurve, kEnhancerSpektrMax);
  const float midMax = *std::max_element(d.mid, d.mid + kEnhancerCurve);
  LONG first = -1, last = -1;
  // Finds the first unbroken run of bins within 90 percent of the peak. Its midpoint becomes the
  // mid band's centre, which is steadier on a flat top than the position of the maximum.
  for (LONG k = 0; k < kEnhancerCurve; ++k)
    if (d.mid[k] >= 0.9f * midMax) {
      if (first < 0) first = k;
      last = k;
    } else if (first >= 0) {
      break;
    }
  const LONG highBin = FindLowerHalfPowerPoint(d.high, kEnhancerCurve, kEnhancerSpektrMax);
  const double highEdge = highBin < kEnhancerCurve ? highBin : -1;
  d.bands[0] = ToHz(rate, lowEdge);
  d.bands[1] = first < 0 ? -1 : ToHz(rate, 0.5 * (first + last));
  d.bands[2] = ToHz(rate, highEdge);
  d.bands[3] = ToHz(rate, Crossing(d.mid, d.low, MaxAt(d.low)));
  d.bands[4] = ToHz(rate, Crossing(d.high, d.mid, MaxAt(d.mid)));
  // Each curve is stretched by its own factor to reach the same peak. Doing this before the
  // crossings were read would move them, and a curve of zeros is left alone to avoid dividing by
  // zero.
  for (float* c : {d.low, d.mid, d.high}) {
    const float m = *std::max_element(c, c + kEnhancerCurve);
    if (m > 0.0f)
      for (LONG k = 0; k < kEnhancerCurve; ++k) c[k] *= kEnhancerSpektrMax / m;
  }
  FillCurveRipple(d.low, d.smoothLow, kEnhancerCurve);
  FillCurveRipple(d.high, d.smoothHigh, kEnhancerCurve);
}

void FillCurveRipple(const float* c, float* out, LONG n) { MarkPeaksAndTroughs(c, out, n); }

// ---- Filters, rings and the block ------------------------------------------------------------

LONG EnhancerComplementDelay(LONG taps) { return taps / 2; }

// Uses the largest tap counts, 499 and 301, so the figure covers any design. The delays add 249 +
// 150 = 399 frames to the chunk's part.
LONG EnhancerInPlaceLag() {
  return kEnhancerChunk - 1 + EnhancerComplementDelay(kMaxTaps1) + EnhancerComplementDelay(kMaxTaps2);
}

void EnhancerFir::Init(const float* source, LONG n) {
  count = std::clamp<LONG>(n, 0, kEnhancerTaps);
  std::fill(taps, taps + kEnhancerTaps, 0.0f);
  if (source) std::copy(source, source + count, taps);
  Clear();
}

void EnhancerFir::Clear() {
  for (auto& h : history) std::fill(h, h + kEnhancerTaps, 0.0f);
}

void EnhancerFir::Run(const float* in, float* out, LONG frames, float* scratch) {
  // The filter needs count - 1 earlier inputs per channel, so count must be at least 1 and scratch
  // must hold frames + count - 1 values.
  const LONG keep = count - 1;
  for (int c = 0; c < 2; ++c) {
    // scratch: the kept inputs, then this block's, one channel.
    std::copy(history[c], history[c] + keep, scratch);
    for (LONG i = 0; i < frames; ++i) scratch[keep + i] = in[2 * i + c];
    for (LONG i = 0; i < frames; ++i) {
      const float* x = scratch + i + keep;  // x[0] is the newest input
      float acc = 0.0f;
      for (LONG k = 0; k < count; ++k) acc += taps[k] * x[-k];
      out[2 * i + c] = acc;
    }
    // Keeps the newest inputs for the next call. This also works when frames is smaller than keep,
    // as older history then slides down.
    std::copy(scratch + frames, scratch + frames + keep, history[c]);
  }
}

void EnhancerRing::WriteAdvanced(const float* source, LONG frames, LONG advance, bool reset) {
  const LONG size = static_cast<LONG>(data.size());
  if (size < 2) return;
  if (reset) {
    write = 0;
    written = 0;
  }
  // Places the block `advance` frames early to cancel a filter's delay. After a reset with an
  // advance of 85, the first 170 samples land at the end of the ring, and the reader, starting at
  // 0, skips them. Successive blocks still join without gaps, but the last `advance` frames before
  // the write cursor are not filled yet.
  LONG at = write - 2 * advance;
  at %= size;
  if (at < 0) at += size;
  for (LONG i = 0; i < 2 * frames; ++i) {
    data[static_cast<size_t>(at)] = source[i];
    if (++at == size) at = 0;
  }
  write = (write + 2 * frames) % size;
  written += frames;
}

// Does not compare its position with the writer's. Keeping enough frames in the ring is up to the
// chunk count chosen in Piece.
void EnhancerRing::Read(float* dst, LONG frames, bool reset) {
  const LONG size = static_cast<LONG>(data.size());
  if (size < 2) return;
  if (reset) {
    read = 0;
    readCount = 0;
  }
  for (LONG i = 0; i < 2 * frames; ++i) {
    dst[i] = data[static_cast<size_t>(read)];
    if (++read == size) read = 0;
  }
  readCount += frames;
}

bool EnhancerProcessor::Allocate(LONG blockFrames) {
  const LONG chunk = 2 * kEnhancerChunk;
  maxFrames_ = std::max<LONG>(std::max<LONG>(blockFrames, 1), 4096);
  // The rings hold the unread fill (kept near 4500 frames), one block's
  // chunks and the realignment advance.
  const LONG ring = std::max<LONG>(std::max<LONG>(2 * blockFrames, 4102) + 14096,
                                   2 * (4500 + 3 * maxFrames_ + 3 * kEnhancerChunk));
  try {
    for (auto* v : {&x_, &y1_, &h1_, &y2_, &h2_, &line1_, &line2_}) v->assign(static_cast<size_t>(chunk), 0.0f);
    scratch_.assign(static_cast<size_t>(kEnhancerChunk + kEnhancerTaps), 0.0f);
    // 4096 points give bins 0 to 2048 as real and imaginary pairs, which takes 2 * 2049 = 4098
    // floats.
    fftTaps_.assign(4098, 0.0f);
    fftBlock_.assign(4098, 0.0f);
    for (auto& t : tail_) t.assign(4096, 0.0f);
    for (auto& b : band_) b.assign(static_cast<size_t>(2 * maxFrames_), 0.0f);
    out_.assign(static_cast<size_t>(2 * maxFrames_), 0.0f);
    raw_.assign(static_cast<size_t>(8 * kEnhancerChunk), 0);
    for (auto& r : rings_) {
      // An even size keeps left and right samples in their places when the position wraps.
      r.data.assign(static_cast<size_t>(ring + (ring & 1)), 0.0f);
      r.write = r.read = 0;
      r.written = r.readCount = 0;
    }
  } catch (...) {
    Free();
    return false;
  }
  PrepareFftSize(4096);
  return true;
}

void EnhancerProcessor::Free() {
  for (auto* v : {&x_, &y1_, &h1_, &y2_, &h2_, &line1_, &line2_, &scratch_, &fftTaps_, &fftBlock_, &out_}) {
    v->clear();
    v->shrink_to_fit();
  }
  for (auto& t : tail_) t = {};
  for (auto& b : band_) b = {};
  raw_ = {};
  for (auto& r : rings_) r.data = {};
  maxFrames_ = 0;
}

void EnhancerProcessor::InitFirStates(const EnhancerDesign& d) {
  // A design without any tap counts leaves the current filters in place.
  if (d.n1 == 0 && d.n2 == 0) return;
  fir1_.Init(d.taps1, d.n1);
  fir2_.Init(d.taps2, d.n2);
  fftN1_ = 0;  // the taps' transform is made again at the next chunk
}

bool EnhancerProcessor::ReadInput(float* dst, LONG frames, bool floatFormat, EnhancerPull pull, void* user) {
  const DWORD bytes = static_cast<DWORD>(frames) * (floatFormat ? 8u : 4u);
  if (raw_.size() < bytes || !pull || !pull(user, raw_.data(), bytes)) {
    // No input: silence rather than what the block held before.
    std::fill(dst, dst + 2 * frames, 0.0f);
    return false;
  }
  if (floatFormat) {
    const float* f = reinterpret_cast<const float*>(raw_.data());
    // Float input is brought to the 16-bit scale, so 0.5 becomes 16384 and both formats share one
    // signal path.
    for (LONG i = 0; i < 2 * frames; ++i) dst[i] = f[i] * 32768.0f;
  } else {
    const SHORT* s = reinterpret_cast<const SHORT*>(raw_.data());
    for (LONG i = 0; i < 2 * frames; ++i) dst[i] = static_cast<float>(s[i]);
  }
  return true;
}

void EnhancerProcessor::WriteOutput(const float* src, LONG frames, bool floatFormat, void* out, LONG at) {
  // A null output still lets the filters and rings advance; only the writing is skipped.
  if (!out) return;
  if (floatFormat) {
    float* f = static_cast<float*>(out) + 2 * at;
    for (LONG i = 0; i < 2 * frames; ++i) f[i] = EnhancerOutputFloat(src[i]);
  } else {
    SHORT* s = static_cast<SHORT*>(out) + 2 * at;
    for (LONG i = 0; i < 2 * frames; ++i) s[i] = EnhancerOutput16(src[i]);
  }
}

void EnhancerProcessor::Filter1(const EnhancerDesign& d, bool reset) {
  if (!d.fft1) {
    fir1_.Run(x_.data(), y1_.data(), kEnhancerChunk, scratch_.data());
    return;
  }
  // Overlap-add with 4096-point transforms: a chunk and its tail fit.
  if (reset || d.redesigned1 || fftN1_ != fir1_.count) {
    std::fill(fftTaps_.begin(), fftTaps_.end(), 0.0f);
    std::copy(fir1_.taps, fir1_.taps + fir1_.count, fftTaps_.begin());
    RealFft(fftTaps_.data(), 4096);
    fftN1_ = fir1_.count;
    // The tails were made with the old taps or belong to the old stream, so they are dropped here.
    // A rebuild caused only by a changed fftN1_ keeps them.
    if (reset || d.redesigned1)
      for (auto& t : tail_) std::fill(t.begin(), t.end(), 0.0f);
  }
  for (int c = 0; c < 2; ++c) {
    float* b = fftBlock_.data();
    std::fill(fftBlock_.begin(), fftBlock_.end(), 0.0f);
    for (LONG i = 0; i < kEnhancerChunk; ++i) b[i] = x_[static_cast<size_t>(2 * i + c)];
    RealFft(b, 4096);
    // Multiplying the spectra bin by bin performs the convolution. A real signal's spectrum is
    // mirrored, so bins 0 to 2048 are enough.
    for (LONG k = 0; k <= 2048; ++k) {
      const float re = b[2 * k], im = b[2 * k + 1];
      const float tr = fftTaps_[static_cast<size_t>(2 * k)], ti = fftTaps_[static_cast<size_t>(2 * k + 1)];
      b[2 * k] = re * tr - im * ti;
      b[2 * k + 1] = re * ti + im * tr;
    }
    CcsFftInverse(b, 4096);
    std::vector<float>& tail = tail_[c];
    for (LONG i = 0; i < kEnhancerChunk; ++i) y1_[static_cast<size_t>(2 * i + c)] = b[i] + tail[static_cast<size_t>(i)];
    // The second half of the result belongs to the next chunk. It may replace the tail only after
    // the old tail has been added to the output above.
    for (LONG i = 0; i < kEnhancerChunk; ++i) tail[static_cast<size_t>(i)] = b[kEnhancerChunk + i];
  }
}

namespace {

// out = in delayed by `delay` frames minus `filtered`; `line` holds the
// previous chunk's input (one chunk of 2048 frames).
void SubtractDelayed(const float* in, const float* filtered, float* out, LONG delay, float* line) {
  for (LONG i = 0; i < 2 * kEnhancerChunk; ++i) {
    // Subtracting from the delayed input gives the complement band without a second convolution.
    // With a delay of 85, sample 0 comes from index 4096 - 170 = 3926 of the previous chunk. `out`
    // must not be `in`, which is still read later and saved at the end.
    const LONG from = i - 2 * delay;
    const float delayed = from >= 0 ? in[from] : line[2 * kEnhancerChunk + from];
    out[i] = delayed - filtered[i];
  }
  std::copy(in, in + 2 * kEnhancerChunk, line);
}

}  // namespace

void EnhancerProcessor::Piece(EnhancerDesign& d, const float* p, bool floatFormat, bool reset, LONG frames, void* out,
                              LONG at, EnhancerPull pull, void* user, LONG chunks) {
  const bool bypass = p[18] != 0.0f;
  const LONG oldVip = p[19] != 0.0f ? 1 : 0;
  const LONG panMode = static_cast<LONG>(p[9]);
  // After a reset the chunks cover more than frames + 500, which exceeds the largest advance of
  // 399, so the first read stays within written data.
  LONG k = reset ? (frames + 500) / kEnhancerChunk + 1 : frames / kEnhancerChunk + 1;
  if (chunks >= 0) {
    k = chunks;
  } else if (!reset) {
    const long long fill = rings_[0].Fill();
    // Each block normally pulls more than it uses, so the fill grows until this trims it. With
    // 1024 frames and a fill of 5000, k drops from 1 to 0 and the block is served from the rings
    // alone.
    if (fill > 4500) k = std::max<LONG>(0, k - static_cast<LONG>((fill - 4500) / kEnhancerChunk + 1));
  }
  const LONG d1 = EnhancerComplementDelay(fir1_.count), d2 = EnhancerComplementDelay(fir2_.count);
  for (LONG chunk = 0; chunk < k; ++chunk) {
    const bool first = reset && chunk == 0;
    ReadInput(x_.data(), kEnhancerChunk, floatFormat, pull, user);
    if (first) {
      fir1_.Clear();
      fir2_.Clear();
      std::fill(line1_.begin(), line1_.end(), 0.0f);
      std::fill(line2_.begin(), line2_.end(), 0.0f);
    }
    Filter1(d, first);
    SubtractDelayed(x_.data(), y1_.data(), h1_.data(), d1, line1_.data());
    fir2_.Run(h1_.data(), y2_.data(), kEnhancerChunk, scratch_.data());
    SubtractDelayed(h1_.data(), y2_.data(), h2_.data(), d2, line2_.data());
    // The low band has passed one filter and is late by d1; the other two have passed both and are
    // late by d1 + d2. These advances make all three line up when read.
    rings_[0].WriteAdvanced(y1_.data(), kEnhancerChunk, d1, first);
    rings_[1].WriteAdvanced(y2_.data(), kEnhancerChunk, d1 + d2, first);
    rings_[2].WriteAdvanced(h2_.data(), kEnhancerChunk, d1 + d2, first);
    // Cleared after the first chunk, or Filter1 would drop its tails on each following chunk.
    d.redesigned1 = d.redesigned2 = 0;
  }
  for (int b = 0; b < 3; ++b) rings_[b].Read(band_[b].data(), frames, reset);
  // Bypass skips width, pan and solo but not the filters. The untouched bands add up to the input
  // again, apart from rounding.
  if (!bypass)
    for (int b = 0; b < 3; ++b) EnhancerBandStereo(band_[b].data(), frames, p[12 + b], p[15 + b], panMode, oldVip);
  const bool solo = !bypass && p[10] == 1.0f;
  const LONG soloBand = static_cast<LONG>(p[11]);
  float* o = out_.data();
  if (solo) {
    // A soloed band outside 1..3 gives silence, not the last block again.
    if (soloBand >= 1 && soloBand <= 3)
      std::copy(band_[soloBand - 1].begin(), band_[soloBand - 1].begin() + 2 * frames, o);
    else
      std::fill(o, o + 2 * frames, 0.0f);
  } else {
    for (LONG i = 0; i < 2 * frames; ++i)
      o[i] = band_[0][static_cast<size_t>(i)] + band_[2][static_cast<size_t>(i)] + band_[1][static_cast<size_t>(i)];
  }
  WriteOutput(o, frames, floatFormat, out, at);
}

void EnhancerProcessor::ProcessBlock(EnhancerDesign& d, const float* p, bool floatFormat, bool reset, LONG frames,
                                     void* out, EnhancerPull pull, void* user, LONG chunks) {
  if (!p || frames <= 0) return;
  if (!Allocated() || !FiltersReady()) {
    // Not set up: silence rather than what the output held before.
    if (out) std::memset(out, 0, static_cast<size_t>(frames) * (floatFormat ? 8u : 4u));
    return;
  }
  // A block longer than maxFrames_ is handled in pieces, as the band buffers hold no more. For
  // example 10000 frames with a limit of 4096 run as 4096, 4096 and 1808.
  for (LONG at = 0; at < frames; at += maxFrames_) {
    const LONG n = std::min(maxFrames_, frames - at);
    // Only the first piece resets. A given chunk count is also spent there in full and later
    // pieces get 0, so the total pulled stays as asked; a negative count lets each piece choose
    // its own.
    Piece(d, p, floatFormat, reset && at == 0, n, out, at, pull, user, at == 0 ? chunks : (chunks >= 0 ? 0 : -1));
  }
}
