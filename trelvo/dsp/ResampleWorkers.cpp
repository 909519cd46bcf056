/*
 * Resamples or stretches sample channels into an existing destination by integer linear
 * interpolation, by a sinc low-pass joined with linear interpolation, or by crossfaded splices
 * that drop or repeat pieces of the source. The public functions check the sample size where it
 * matters, then hand over to LinearResample, FilteredResample or Splice, which pull through Reader
 * and push through Writer. Frame positions are multiplied by the channel count to give storage
 * indexes. Progress starts only once the cursors exist, and clearing g_KeepRunning ends the main
 * loops early, leaving what was written.
 */
#include "trelvo/dsp/ResampleWorkers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace trelvo::dsp {

namespace {

constexpr UINT kTextResampling = 21302;
constexpr UINT kTextTimestretching = 21404;
// One whole step in 20-bit fixed point; the shifts by 5 and 15 in LinearResample and by 20 in
// Splice depend on this width.
constexpr int64_t kOne = int64_t{1} << 20;

// A read cursor at any storage index of a channel: sequential reads walk the
// pointer, a jump moves it. Indexes past the storage give the last sample,
// before it the first, so no read leaves the channel.
class Reader {
 public:
  // The cursor owns its pointer and is passed by reference, as a copy would free it twice. A null
  // or empty channel leaves p_ null, so check ok() before calling At.
  Reader(SampleInfo* si, int64_t at, bool sixteen) : si_(si), sixteen_(sixteen) {
    if (si_ && si_->si_Length > 0) p_ = CreatePointer(si_, Clamp(at), 0, __FILE__, __LINE__, 0);
    pos_ = Clamp(at);
  }
  ~Reader() {
    if (p_) FreeVPointer(p_, __FILE__, __LINE__);
  }
  bool ok() const { return p_ != nullptr; }
  float At(int64_t index) {
    const int64_t i = Clamp(index);
    if (i != pos_) {
      MovePointer(p_, i);
      pos_ = i;
    }
    const float v = sixteen_ ? static_cast<float>(GetSample16(p_)) : GetSample(p_);
    if (pos_ + 1 < si_->si_Length) {
      SkipSample(p_);
      ++pos_;
    }
    return v;
  }

 private:
  int64_t Clamp(int64_t i) const { return std::clamp<int64_t>(i, 0, si_ ? std::max<int64_t>(0, si_->si_Length - 1) : 0); }
  SampleInfo* si_;
  bool sixteen_;
  VPointer* p_ = nullptr;
  int64_t pos_ = 0;
};

// A write cursor from a storage index on; writes beyond the storage are dropped.
class Writer {
 public:
  Writer(SampleInfo* si, int64_t at) : si_(si), pos_(at) {
    if (si_ && si_->si_Length > 0 && at >= 0 && at < si_->si_Length)
      p_ = CreatePointer(si_, at, VP_WRITE, __FILE__, __LINE__, 0);
  }
  ~Writer() {
    if (p_) FreeVPointer(p_, __FILE__, __LINE__);
  }
  bool ok() const { return p_ != nullptr; }
  void Put(float v, bool dither) {
    if (pos_ >= si_->si_Length) return;
    if (dither)
      SetSampleDither(p_, v);
    else
      SetSample(p_, v);
    // After the last sample pos_ equals si_Length while p_ stays on that sample: further writes
    // are dropped, yet Seek can still go back.
    if (++pos_ < si_->si_Length) SkipSample(p_);
  }
  void Seek(int64_t index) {
    if (index == pos_ || index < 0 || index >= si_->si_Length) return;
    MovePointer(p_, index);
    pos_ = index;
  }
  int64_t pos() const { return pos_; }

 private:
  SampleInfo* si_;
  VPointer* p_ = nullptr;
  int64_t pos_;
};

int ChannelsOf(const SampleInfo* si) { return si && si->si_Channels == 2 ? 2 : 1; }

bool Is16(const SampleInfo* si) { return si && si->si_BytesPerSample == 2; }

}  // namespace

namespace {

// Output frame o interpolates the source at (o + 1) / factor from the frame
// at storage index `at`, with a 20-bit phase in integer arithmetic; `eight`
// keeps the results to 8 bits.
void LinearResample(Reader& r, Writer& w, int64_t at, int k, int64_t outFrames, double factor, int64_t progressStart,
                    bool eight) {
  // Source advance per output frame. Factor 2 gives 524288, so output 0 lies halfway between
  // frames 0 and 1; factor 0.5 gives 2097152, so output 0 lands on frame 2.
  const int64_t step = static_cast<int64_t>(static_cast<double>(kOne) / factor);
  uint32_t phase = 0;
  int32_t s0[2], s1[2];
  for (int c = 0; c < k; ++c) {
    s0[c] = static_cast<int32_t>(r.At(at + c));
    s1[c] = static_cast<int32_t>(r.At(at + k + c));
  }
  for (int64_t o = 0; o < outFrames && g_KeepRunning.load(); ++o) {
    uint64_t p = static_cast<uint64_t>(phase) + static_cast<uint64_t>(step);
    while (p >= static_cast<uint64_t>(kOne)) {
      at += k;
      p -= static_cast<uint64_t>(kOne);
      for (int c = 0; c < k; ++c) {
        s0[c] = s1[c];
        s1[c] = static_cast<int32_t>(r.At(at + k + c));
      }
    }
    phase = static_cast<uint32_t>(p);
    for (int c = 0; c < k; ++c) {
      // Cutting the phase to 15 bits keeps the product within 32 bits: for 16-bit samples the
      // largest difference, 65535, times 32767 is 2147385345.
      int32_t v = s0[c] + (((s1[c] - s0[c]) * static_cast<int32_t>(phase >> 5)) >> 15);
      if (eight) v = static_cast<int8_t>(v);
      w.Put(static_cast<float>(v), false);
    }
    if ((o & 0xFFFF) == 0) SetProgress(progressStart + static_cast<int64_t>(static_cast<double>(o) / factor), 0);
  }
}

bool Is8(const SampleInfo* si) { return si && si->si_BytesPerSample == 1; }

}  // namespace

void LinearResampleRange16(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart, int,
                           int, double factor) {
  if (!Is16(source) || !Is16(dest) || factor <= 0.0 || end <= start) return;
  const int k = ChannelsOf(source);
  Reader r(source, start * k, true);
  Writer w(dest, destStart * ChannelsOf(dest));
  if (!r.ok() || !w.ok()) return;
  StartProgress(start, end, kTextResampling);
  // Truncated to samples, then to whole frames: 3 stereo frames at factor 1.5 make 9 samples,
  // hence 4 frames.
  const int64_t outSamples = static_cast<int64_t>(static_cast<double>(end - start) * k * factor);
  LinearResample(r, w, start * k, k, outSamples / k, factor, start, false);
  StopProgress();
}

void LinearResampleChannel8(SampleInfo* source, SampleInfo* dest, int, int, double factor) {
  if (!Is8(source) || !Is8(dest) || factor <= 0.0 || source->si_Length <= 0) return;
  const int k = ChannelsOf(source);
  Reader r(source, 0, false);
  Writer w(dest, 0);
  if (!r.ok() || !w.ok()) return;
  StartProgress(0, source->si_Length / k, kTextResampling);
  // The whole destination, its last frame included.
  LinearResample(r, w, 0, k, dest->si_Length / ChannelsOf(dest), factor, 0, true);
  StopProgress();
}

// Writes T + 1 floats, so c needs that much room, and theta must not be zero. The sinc is mirrored
// around c[T / 2]: with T = 4 the centre is c[2], and an odd T leaves c[T] at zero. The centre is
// set directly because the formula would divide zero by zero there.
void FilteredResampleCoefficients(float* c, int taps, double theta) {
  const int T = std::max(1, taps);
  std::fill(c, c + T + 1, 0.0f);
  c[T / 2] = 1.0f;
  for (int i = 1; i <= T / 2; ++i) {
    const float v = static_cast<float>(std::sin(i * theta) / (i * theta));
    c[T / 2 - i] = v;
    c[T / 2 + i] = v;
  }
  double sum = 0.0;
  for (int i = 0; i <= T; ++i) sum += c[i];
  for (int i = 0; i <= T; ++i) c[i] = static_cast<float>(c[i] / sum);
}

namespace {

// Going down, every source frame taken is filtered and the output is interpolated between the last
// two results; going up, the source is first interpolated to the output rate and then filtered.
// The order follows `up`, not the factor, so the caller must make them agree.
void FilteredResample(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart,
                      double factor, int taps, bool up) {
  if (!source || !dest || factor <= 0.0 || end <= start) return;
  const int T = std::max(1, taps);
  const int k = ChannelsOf(source);
  std::vector<float> c(static_cast<size_t>(2 * T) + 2), ring[2];
  ring[0].assign(static_cast<size_t>(T) + 1, 0.0f);
  ring[1].assign(static_cast<size_t>(T) + 1, 0.0f);
  // Cut-off at half the lower rate, measured against the rate the filter runs at: factor 0.5 down
  // and factor 2 up both give about pi / 2.
  FilteredResampleCoefficients(c.data(), T, up ? 3.1415926 / factor : 3.1415926 * factor);
  Reader r(source, start * k, false);
  Writer w(dest, destStart * ChannelsOf(dest));
  if (!r.ok() || !w.ok()) return;
  StartProgress(start, end, kTextResampling);
  const float step = static_cast<float>(1.0 / factor);
  float K = 1.0f;
  const int64_t U = static_cast<int64_t>(factor * static_cast<double>(end - start) * k) / k;
  const int64_t spanEnd = end * k;
  int64_t next = start * k;  // storage index of the next frame of the span
  int newest = 0;
  double y[2] = {0, 0}, y0[2] = {0, 0}, s0[2] = {0, 0}, s1[2] = {0, 0};
  auto take = [&](int ch) -> float { return next + ch < spanEnd ? r.At(next + ch) : r.At(spanEnd - k + ch); };
  auto filtered = [&](int ch) {
    double sum = 0.0;
    for (int j = 0, at = newest; j < T; ++j) {
      sum += static_cast<double>(c[static_cast<size_t>(j)]) * ring[ch][static_cast<size_t>(at)];
      at = at == 0 ? T : at - 1;
    }
    return sum;
  };
  // Iterations up to i = 0 only fill the filter; 1 to U are written. With 64 taps going up, i =
  // -63 to -32 feeds zeros and the source enters from -31, so the first written frame sits near
  // the filter's centre and its delay is cancelled.
  for (int64_t i = 1 - T; i <= U && g_KeepRunning.load(); ++i) {
    K += step;
    float out[2] = {0, 0};
    if (!up) {
      while (K >= 1.0f) {
        K -= 1.0f;
        newest = newest == T ? 0 : newest + 1;
        // Here i is converted to source frames, the rate at which the ring advances. With 64 taps
        // and factor 0.5, zeros last through i = -16, then 32 source frames enter before i = 1.
        const bool prime = static_cast<int64_t>(static_cast<double>(i) * step) < 1 - T / 2;
        for (int ch = 0; ch < k; ++ch) ring[ch][static_cast<size_t>(newest)] = prime ? 0.0f : take(ch);
        if (!prime) next += k;
        for (int ch = 0; ch < k; ++ch) {
          y0[ch] = y[ch];
          y[ch] = filtered(ch);
        }
      }
      for (int ch = 0; ch < k; ++ch) out[ch] = static_cast<float>(y0[ch] + (y[ch] - y0[ch]) * K);
    } else {
      while (K >= 1.0f) {
        K -= 1.0f;
        const bool prime = i < 1 - T / 2;
        for (int ch = 0; ch < k; ++ch) {
          s0[ch] = s1[ch];
          s1[ch] = prime ? 0.0f : take(ch);
        }
        if (!prime) next += k;
      }
      newest = newest == T ? 0 : newest + 1;
      for (int ch = 0; ch < k; ++ch) {
        ring[ch][static_cast<size_t>(newest)] = static_cast<float>(s0[ch] + (s1[ch] - s0[ch]) * K);
        out[ch] = static_cast<float>(filtered(ch));
      }
    }
    if (i > 0) {
      for (int ch = 0; ch < k; ++ch) w.Put(out[ch], true);
      if ((i & 0xFFFF) == 0) SetProgress(start + static_cast<int64_t>(static_cast<double>(i) * step), 0);
    }
  }
  StopProgress();
}

// The splice stretcher over storage indexes [s0, s1) into L samples at d0.
template <bool kInteger>
void Splice(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart, double factor,
            int fade, UINT text) {
  if (!source || !dest || factor <= 0.0 || factor > 250.0 || end <= start) return;
  const int k = ChannelsOf(source);
  const int64_t s0 = start * k, s1 = end * k;
  const int64_t span = s1 - s0;
  const int64_t L = static_cast<int64_t>(factor * static_cast<double>(span));
  const int64_t F = std::max<int64_t>(1, static_cast<int64_t>(fade) * k);
  // 16-bit and 8-bit channels splice their own integer values.
  const bool sixteen = kInteger && Is16(source);
  Reader a(source, s0, sixteen), b(source, s0, sixteen);
  Writer w(dest, destStart * ChannelsOf(dest));
  if (!a.ok() || !b.ok() || !w.ok()) return;
  StartProgress(start, end, text);
  auto put = [&](double v) { w.Put(static_cast<float>(v), !kInteger); };
  // A crossfade of n samples from A (at ia) into B (at ib).
  auto crossfade = [&](int64_t ia, int64_t ib, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      const float x = a.At(ia + i), y = b.At(ib + i);
      if (kInteger) {
        // The gain of B starts at 0 and stops one step short of full: n = 4 gives 0, 8192, 16384,
        // 24576. The sample after the fade is then pure B.
        const int64_t gB = (i << 15) / n, gA = 32768 - gB;
        put(static_cast<double>((static_cast<int64_t>(x) * gA + static_cast<int64_t>(y) * gB) >> 15));
      } else {
        const double gB = static_cast<double>(i) / n;
        put(x * (1.0 - gB) + y * gB);
      }
    }
  };
  const int64_t g = static_cast<int64_t>(factor * kOne);
  int64_t pos = 0, out = 0, acc = 0, pending = 0;
  const bool shorten = g <= kOne;
  // Length debt per sample: when shortening, source samples to skip per output sample (factor 0.5
  // gives 1.0); when lengthening, extra output per source sample (factor 1.5 gives 0.5).
  const int64_t inc = shorten ? static_cast<int64_t>(kOne / factor) - kOne : g - kOne;
  auto account = [&](int64_t samples) {
    acc += inc * samples;
    if (acc >= kOne) {
      pending += acc >> 20;
      acc &= kOne - 1;
    }
  };
  while (pos < span && out < L && g_KeepRunning.load()) {
    // A splice waits until the debt exceeds the fade. In mono with factor 1.5 and fade 100, 202
    // copied samples owe 101, and the splice brings the output to 303.
    if (pending > F) {
      int64_t n = std::min(pending, L - out);
      // Shortening reads 2n samples ahead and lengthening goes n back, so both limits keep the
      // reads inside the span.
      n = shorten ? std::min(n, (span - pos) / 2) : std::min(n, pos);
      if (k == 2) n &= ~int64_t{1};
      if (n <= 0) {
        // Without this reset the loop would spin here, as neither pos nor out has moved.
        pending = 0;
        continue;
      }
      if (shorten) {
        // Consumes 2n source samples for n written, which drops n. Those n outputs owe skips of
        // their own, hence account(n).
        crossfade(s0 + pos, s0 + pos + n, n);
        pos += 2 * n;
        pending = 0;
        account(n);
      } else {
        // Fades back into the n samples before pos, ending exactly where copying resumes. No
        // source is consumed, so nothing is accounted.
        crossfade(s0 + pos, s0 + pos - n, n);
        pending = 0;
      }
      out += n;
    } else {
      for (int c = 0; c < k && pos < span; ++c, ++pos, ++out) put(a.At(s0 + pos));
      account(k);
    }
    if ((out & 0xFFFF) == 0) SetProgress(start + pos / k, 0);
  }
  // The source used up early: the end joined to the source's last samples.
  if (out < L && g_KeepRunning.load()) {
    const int64_t missing = L - out;
    const int64_t f = std::min({F, out, std::max<int64_t>(0, span - missing)});
    // Rewinds over f written samples to fade across them. With 300 missing and f = 100, the last
    // 100 source samples fade into those from s1 - 400, then the final 300 are copied, so the
    // result ends on the span's last sample.
    w.Seek(destStart * ChannelsOf(dest) + out - f);
    const int64_t ib = s1 - f - missing;
    crossfade(s1 - f, ib, f);
    for (int64_t i = 0; i < missing && g_KeepRunning.load(); ++i) put(b.At(ib + f + i));
  }
  StopProgress();
}

}  // namespace

void FilteredResampleDown(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart, int,
                          int, double factor, int taps) {
  FilteredResample(source, dest, start, end, destStart, factor, taps, false);
}

void FilteredResampleUp(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart, int, int,
                        double factor, int taps) {
  FilteredResample(source, dest, start, end, destStart, factor, taps, true);
}

void SpliceStretchRange16(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart, int,
                          int, double factor, int fade) {
  if (!Is16(source) || !Is16(dest)) return;
  Splice<true>(source, dest, start, end, destStart, factor, fade, kTextTimestretching);
}

void SpliceStretchRangeFloat(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart,
                             int, int, double factor, int fade) {
  Splice<false>(source, dest, start, end, destStart, factor, fade, kTextResampling);
}

void SpliceStretchChannel8(SampleInfo* source, SampleInfo* dest, int, int, double factor, int fade) {
  if (!Is8(source) || !Is8(dest)) return;
  Splice<true>(source, dest, 0, source->si_Length / ChannelsOf(source), 0, factor, fade, kTextTimestretching);
}

void SpliceStretchChannel16(SampleInfo* source, SampleInfo* dest, int channelIndex, int channelCount, double factor,
                            int fade) {
  // Checked here because si_Length is read before SpliceStretchRange16 makes its own tests.
  if (!source) return;
  SpliceStretchRange16(source, dest, 0, source->si_Length / ChannelsOf(source), 0, channelIndex, channelCount, factor,
                       fade);
}

}  // namespace trelvo::dsp
