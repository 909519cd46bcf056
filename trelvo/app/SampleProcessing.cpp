#include "trelvo/app/SampleProcessing.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/dsp/FadeKernels.h"
#include "trelvo/dsp/SampleKernels.h"
#include "trelvo/app/Normalize.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/WaveUndo.h"
#include "host/user/MessageBox.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

namespace {

// Undo operation codes of the processes (the offline effect numbers where
// one exists, so that their undo switches apply).
enum : LONG {
  CODE_NORMALIZE = 1,
  CODE_DC_OFFSET = 8,
  CODE_SWITCH_CHANNELS = 9,
  CODE_REVERSE = 62,
  CODE_INVERT = 63,
  CODE_SCALE = 64,
  CODE_DIFFERENTIATE = 65,
  CODE_RESCALE = 66,
  CODE_FADE = 67,
  CODE_DOUBLE = 68,
  CODE_HALVE = 70,  // 69 is the distortion effect's
};

constexpr LONGLONG kChunkFrames = 1 << 16;

// One side of the material: the record, its place in an interleaved record
// and whether it is the left (0) or right (1) channel.
struct Side {
  SampleInfo* si;
  LONG interleave;
  LONG index;
  int logical;
};

LONGLONG K(const SampleInfo* si) { return si->si_Channels > 1 ? si->si_Channels : 1; }

std::vector<Side> SidesOf(ProjektInfo* project) {
  std::vector<Side> sides;
  int logical = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const LONG k = static_cast<LONG>(K(si));
    for (LONG c = 0; c < k; ++c) sides.push_back({si, k, c, logical++});
  }
  return sides;
}

double FullScale(const SampleInfo* si) {
  if (si->si_Bits <= 8) return 127.0;
  if (si->si_Bits <= 16) return 32767.0;
  return 1.0;
}
bool IsInteger(const SampleInfo* si) { return si->si_Bits <= 16; }

// Round to nearest, ties to even (as nearbyint in the default rounding
// mode), for |v| below 2^51: adding and taking away 1.5 * 2^52 leaves no
// fraction bits.
inline double RoundEven(double v) {
  constexpr double kShift = 6755399441055744.0;
  return std::fabs(v) < 2251799813685248.0 ? (v + kShift) - kShift : v;
}

// A value in the record's own scale, rounded for integer records.
float Stored(const SampleInfo* si, double v) {
  return IsInteger(si) ? static_cast<float>(RoundEven(v)) : static_cast<float>(v);
}

// Every value times gain, as Stored(si, v * gain) gives it (two at a time in
// double precision, rounded to even for integer records the same way).
void ScaleStored(float* v, size_t n, double gain, bool integer) {
  const __m128d k = _mm_set1_pd(gain);
  const __m128d shift = _mm_set1_pd(6755399441055744.0), limit = _mm_set1_pd(2251799813685248.0);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    __m128d x = _mm_mul_pd(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i)))), k);
    if (integer) {
      const __m128d rounded = _mm_sub_pd(_mm_add_pd(x, shift), shift);
      const __m128d small = _mm_cmplt_pd(_mm_and_pd(x, magnitude), limit);
      x = _mm_or_pd(_mm_and_pd(small, rounded), _mm_andnot_pd(small, x));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + i), _mm_castps_si128(_mm_cvtpd_ps(x)));
  }
  for (; i < n; ++i) {
    const double x = static_cast<double>(v[i]) * gain;
    v[i] = integer ? static_cast<float>(RoundEven(x)) : static_cast<float>(x);
  }
}

// The values the pointer's block holds from where it stands, or 0 when it
// stands on nothing it can run over (a failed block, the end of the data).
LONGLONG RunLength(const VPointer* p) {
  if (p->vp_Failed || p->vp_Type <= 0 || p->vp_Current >= p->vp_BlockEnd) return 0;
  return (p->vp_BlockEnd - p->vp_Current) / p->vp_Type;
}

// Reads n values as float a block run at a time (what ReadSample does one
// by one, without the per-value type switch and block test).
void ReadRun(VPointer* r, float* out, LONGLONG n) {
  while (n > 0) {
    const LONGLONG m = std::min(n, RunLength(r));
    if (m <= 0) {
      *out++ = ReadSample(r);
      --n;
      continue;
    }
    switch (r->vp_Type) {
      case 1: {
        const auto* v = reinterpret_cast<const signed char*>(r->vp_Current);
        for (LONGLONG i = 0; i < m; ++i) out[i] = static_cast<float>(v[i]);
        break;
      }
      case 2: {
        const auto* v = reinterpret_cast<const SHORT*>(r->vp_Current);
        for (LONGLONG i = 0; i < m; ++i) out[i] = static_cast<float>(v[i]);
        break;
      }
      default: std::memcpy(out, r->vp_Current, static_cast<size_t>(m) * sizeof(float)); break;
    }
    r->vp_Current += m * r->vp_Type;
    out += m;
    n -= m;
    if (r->vp_Current >= r->vp_BlockEnd) NextPage(r);
  }
}

// Writes n values a block run at a time, clipped as WriteSample clips them.
void WriteRun(VPointer* w, const float* in, LONGLONG n) {
  while (n > 0) {
    const LONGLONG m = std::min(n, RunLength(w));
    if (m <= 0) {
      WriteSample(w, *in++);
      --n;
      continue;
    }
    switch (w->vp_Type) {
      case 1: {
        auto* v = reinterpret_cast<signed char*>(w->vp_Current);
        for (LONGLONG i = 0; i < m; ++i)
          v[i] = static_cast<signed char>(vpointer_detail::ClipTruncate(in[i], -128.0f, 127.0f));
        break;
      }
      case 2: {
        auto* v = reinterpret_cast<SHORT*>(w->vp_Current);
        for (LONGLONG i = 0; i < m; ++i)
          v[i] = static_cast<SHORT>(vpointer_detail::ClipTruncate(in[i], -32768.0f, 32767.0f));
        break;
      }
      default: std::memcpy(w->vp_Current, in, static_cast<size_t>(m) * sizeof(float)); break;
    }
    w->vp_Current += m * w->vp_Type;
    in += m;
    n -= m;
    if (w->vp_Current >= w->vp_BlockEnd) NextPage(w);
  }
}

void ReadFrames(SampleInfo* si, LONGLONG frame, LONGLONG n, std::vector<float>& buf) {
  const LONGLONG k = K(si);
  buf.resize(static_cast<size_t>(n * k));
  VPointer* r = CreatePointer(si, frame * k, 0, __FILE__, __LINE__, 0);
  if (!r) {
    std::fill(buf.begin(), buf.end(), 0.0f);
    return;
  }
  ReadRun(r, buf.data(), n * k);
  FreeVPointer(r, __FILE__, __LINE__);
}

void WriteFrames(SampleInfo* si, LONGLONG frame, const std::vector<float>& buf) {
  VPointer* w = CreatePointer(si, frame * K(si), VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  if (!w) return;
  WriteRun(w, buf.data(), static_cast<LONGLONG>(buf.size()));
  FreeVPointer(w, __FILE__, __LINE__);
}

// --- raw access: samples in the record's own type ----------------------------

// Reads n samples from `sample` on in the record's own type, a block run at
// a time (a block that cannot be entered reads as 0).
template <typename T>
void ReadRaw(SampleInfo* si, LONGLONG sample, LONGLONG n, std::vector<T>& buf) {
  buf.assign(static_cast<size_t>(n), T{});
  VPointer* r = CreatePointer(si, sample, 0, __FILE__, __LINE__, 0);
  if (!r) return;
  T* out = buf.data();
  while (n > 0) {
    const LONGLONG m = std::min(n, RunLength(r));
    if (m <= 0) {
      *out++ = static_cast<T>(ReadSample(r));
      --n;
      continue;
    }
    std::memcpy(out, r->vp_Current, static_cast<size_t>(m) * sizeof(T));
    r->vp_Current += m * r->vp_Type;
    out += m;
    n -= m;
    if (r->vp_Current >= r->vp_BlockEnd) NextPage(r);
  }
  FreeVPointer(r, __FILE__, __LINE__);
}

// Writes the samples back from `sample` on; the overview follows.
template <typename T>
void WriteRaw(SampleInfo* si, LONGLONG sample, const T* in, LONGLONG n) {
  VPointer* w = CreatePointer(si, sample, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0);
  if (!w) return;
  while (n > 0) {
    const LONGLONG m = std::min(n, RunLength(w));
    if (m <= 0) {
      WriteSample(w, static_cast<float>(*in++));
      --n;
      continue;
    }
    std::memcpy(w->vp_Current, in, static_cast<size_t>(m) * sizeof(T));
    w->vp_Current += m * w->vp_Type;
    in += m;
    n -= m;
    if (w->vp_Current >= w->vp_BlockEnd) NextPage(w);
  }
  FreeVPointer(w, __FILE__, __LINE__);
}

// Calls f with a value of the record's sample type (8-bit, 16-bit, float);
// a record of another type is left alone.
template <typename F>
void WithSampleType(const SampleInfo* si, F f) {
  switch (si->si_BytesPerSample) {
    case 1: f(int8_t{}); break;
    case 2: f(int16_t{}); break;
    case 4: f(float{}); break;
    default: break;
  }
}

// f(chunk, frames) over the frames [a, b) of the record, chunk by chunk,
// each written back, while the process is not aborted.
template <typename T, typename F>
void EachChunk(SampleInfo* si, LONGLONG a, LONGLONG b, F f) {
  const LONGLONG k = K(si);
  std::vector<T> buf;
  for (LONGLONG f0 = a; f0 < b && g_KeepRunning.load(); f0 += kChunkFrames) {
    const LONGLONG n = std::min<LONGLONG>(kChunkFrames, b - f0);
    ReadRaw(si, f0 * k, n * k, buf);
    f(buf.data(), n);
    WriteRaw(si, f0 * k, buf.data(), n * k);
  }
}

// The places in the record of its sides the mask holds.
std::vector<LONG> SidesIn(ProjektInfo* project, const SampleInfo* si, int mask) {
  std::vector<LONG> mine;
  for (const Side& s : SidesOf(project))
    if (s.si == si && (mask & (1 << s.logical))) mine.push_back(s.index);
  return mine;
}

// The span a process works on, its undo step and the redraw after it.
class Process {
 public:
  Process(ProjektInfo* project, LONG code) : project_(project) {
    if (!project || !IsValidWaveProject(project) || project->pi_Length <= 0) return;
    const RangeInfo& r = project->pi_RangeInfo;
    a_ = std::max<LONG>(0, std::min(r.ri_Left, r.ri_Right));
    b_ = std::min(std::max(r.ri_Left, r.ri_Right), project->pi_Length);
    if (a_ >= b_) {
      a_ = 0;
      b_ = project->pi_Length;
    }
    g_KeepRunning = 1;
    AddUndoStep(project, a_, b_, a_, b_, UNDO_REPLACE, code, 1);
    ok_ = g_KeepRunning.load() != 0;
    g_KeepRunning = 1;
  }
  ~Process() {
    if (!ok_ || !done_) return;
    ++project_->pi_Changes;
    project_->pi_Edited = 1;
    RedrawProject(project_);
    RedrawVipsUsingProject(project_, 0);
  }
  bool ok() const { return ok_; }
  LONG a() const { return a_; }
  LONG b() const { return b_; }
  int Done() {
    done_ = true;
    return 1;
  }

  // Every sample of the sides in the mask times gain, rounded as Stored
  // rounds; a record whose sides are all in the mask is run through whole.
  void Scale(int mask, double gain) {
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project_->pi_Channels); si; si = NextEntry(si)) {
      LONGLONG mine = 0;
      for (const Side& s : SidesOf(project_))
        if (s.si == si && (mask & (1 << s.logical))) ++mine;
      if (mine == 0) continue;
      if (mine < K(si)) {
        Map(mask, [gain](float v, const Side& s) { return Stored(s.si, static_cast<double>(v) * gain); }, si);
        continue;
      }
      std::vector<float> buf;
      for (LONGLONG f0 = a_; f0 < b_; f0 += kChunkFrames) {
        const LONGLONG n = std::min<LONGLONG>(kChunkFrames, b_ - f0);
        ReadFrames(si, f0, n, buf);
        ScaleStored(buf.data(), buf.size(), gain, IsInteger(si));
        WriteFrames(si, f0, buf);
      }
    }
  }

  // Applies f(value, side) to every sample of the sides in the mask, chunk by
  // chunk (of one record only when `only` is given).
  template <typename F>
  void Map(int mask, F f, SampleInfo* only = nullptr) {
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project_->pi_Channels); si; si = NextEntry(si)) {
      if (only && si != only) continue;
      const std::vector<Side> sides = SidesOf(project_);
      std::vector<const Side*> mine;
      for (const Side& s : sides)
        if (s.si == si && (mask & (1 << s.logical))) mine.push_back(&s);
      if (mine.empty()) continue;
      std::vector<float> buf;
      for (LONGLONG f0 = a_; f0 < b_; f0 += kChunkFrames) {
        const LONGLONG n = std::min<LONGLONG>(kChunkFrames, b_ - f0);
        ReadFrames(si, f0, n, buf);
        for (const Side* s : mine)
          for (LONGLONG i = 0; i < n; ++i) {
            float& v = buf[static_cast<size_t>(i * s->interleave + s->index)];
            v = f(v, *s);
          }
        WriteFrames(si, f0, buf);
      }
    }
  }

 private:
  ProjektInfo* project_;
  LONG a_ = 0, b_ = 0;
  bool ok_ = false;
  bool done_ = false;
};

int AllChannels(const ProjektInfo* project) {
  (void)project;
  return 3;
}

}  // namespace

int ProcessedChannels(const ProjektInfo* project, int mask) {
  if (!project) return mask;
  if (project->pi_Options & PO_PROCESS_LEFT_ONLY) return mask & 1;
  if (project->pi_Options & PO_PROCESS_RIGHT_ONLY) return mask & 2;
  return mask;
}

int ReverseRange(ProjektInfo* project) {
  Process p(project, CODE_REVERSE);
  if (!p.ok()) return 0;
  const int mask = ProcessedChannels(project, AllChannels(project));
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const std::vector<LONG> mine = SidesIn(project, si, mask);
    if (mine.empty()) continue;
    WithSampleType(si, [&](auto type) {
      using T = decltype(type);
      const LONGLONG k = K(si);
      // Chunks from both ends change places, each reversed; an odd middle
      // frame stays where it is.
      LONGLONG lo = p.a(), hi = p.b();
      std::vector<T> front, back;
      while (lo < hi && g_KeepRunning.load()) {
        const LONGLONG n = std::min<LONGLONG>(kChunkFrames, (hi - lo) / 2);
        if (n == 0) break;
        ReadRaw(si, lo * k, n * k, front);
        ReadRaw(si, (hi - n) * k, n * k, back);
        for (LONG index : mine) ExchangeReversed(front.data() + index, back.data() + index, n, static_cast<LONG>(k));
        WriteRaw(si, lo * k, front.data(), n * k);
        WriteRaw(si, (hi - n) * k, back.data(), n * k);
        lo += n;
        hi -= n;
      }
    });
  }
  return p.Done();
}

// Runs kernel(chunk + side, frames, step) over the span for every side of
// every record the mask holds, in the record's own sample type.
template <typename Kernel>
void RunSideKernel(ProjektInfo* project, LONG a, LONG b, int mask, Kernel kernel) {
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si && g_KeepRunning.load(); si = NextEntry(si)) {
    const std::vector<LONG> mine = SidesIn(project, si, mask);
    if (mine.empty()) continue;
    WithSampleType(si, [&](auto type) {
      using T = decltype(type);
      const LONG k = static_cast<LONG>(K(si));
      EachChunk<T>(si, a, b, [&](T* v, LONGLONG n) {
        for (LONG index : mine) kernel(v + index, n, k, si);
      });
    });
  }
}

int InvertPhase(ProjektInfo* project, int channelMask) {
  Process p(project, CODE_INVERT);
  if (!p.ok()) return 0;
  RunSideKernel(project, p.a(), p.b(), ProcessedChannels(project, channelMask),
                [](auto* v, LONGLONG n, LONG step, const SampleInfo* si) {
                  InvertSamples(v, n, step, si->si_MinValue, si->si_MaxValue);
                });
  return p.Done();
}

double MeasureRangePeak(ProjektInfo* project, LONG a, LONG b) {
  if (!project || !IsValidWaveProject(project)) return 0.0;
  a = std::max<LONG>(a, 0);
  b = std::min(b, project->pi_Length);
  if (a >= b) return 0.0;
  const int mask = ProcessedChannels(project, AllChannels(project));
  // The peak over every processed side, as a fraction of its full scale:
  // a record with one of its two sides processed is read on that side only.
  double peak = 0.0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const std::vector<LONG> mine = SidesIn(project, si, mask);
    if (mine.empty()) continue;
    const int mode = K(si) == 2 && mine.size() == 1 ? (mine[0] == 0 ? 2 : 1) : 0;
    const double scale = si->si_Bits == 32 ? 8388607.0 : FullScale(si);
    peak = std::max(peak, static_cast<double>(MeasureChannelPeak(project, si, a, b, mode)) / scale);
  }
  return peak;
}

int NormalizeRange(ProjektInfo* project, double percent, double peak) {
  if (!project || !IsValidWaveProject(project) || percent <= 0.0) return 0;
  Process p(project, CODE_NORMALIZE);
  if (!p.ok()) return 0;
  const int mask = ProcessedChannels(project, AllChannels(project));
  if (peak < 0.0) peak = MeasureRangePeak(project, p.a(), p.b());
  if (peak <= 0.0) return p.Done();
  p.Scale(mask, percent / 100.0 / peak);
  return p.Done();
}

int ScaleAmplitude(ProjektInfo* project, int direction) {
  Process p(project, CODE_SCALE);
  if (!p.ok()) return 0;
  const int exponent = direction > 0 ? 1 : -1;
  RunSideKernel(project, p.a(), p.b(), ProcessedChannels(project, AllChannels(project)),
                [exponent](auto* v, LONGLONG n, LONG step, const SampleInfo* si) {
                  ShiftAmplitude(v, n, step, exponent, si->si_MinValue, si->si_MaxValue);
                });
  return p.Done();
}

int FadeRange(ProjektInfo* project, int fadeOut) {
  return FadeRangeWith(project, fadeOut ? 100 : 0, fadeOut ? 0 : 100, 0);
}

int FadeRangeWith(ProjektInfo* project, LONG startPercent, LONG endPercent, LONG curve) {
  Process p(project, CODE_FADE);
  if (!p.ok()) return 0;
  SetFadeParameters(startPercent, endPercent, curve);
  const int mask = ProcessedChannels(project, AllChannels(project));
  const std::vector<Side> sides = SidesOf(project);
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    // Each side has its own ramp over the span.
    std::vector<std::pair<const Side*, FadeRamp>> mine;
    for (const Side& s : sides)
      if (s.si == si && (mask & (1 << s.logical))) mine.push_back({&s, StartFadeRamp(p.b() - p.a())});
    if (mine.empty()) continue;
    const LONG k = static_cast<LONG>(K(si));
    if (si->si_BytesPerSample == 2) {
      // 16-bit records in their own values; both sides of a stereo record
      // in one pass.
      EachChunk<int16_t>(si, p.a(), p.b(), [&](int16_t* v, LONGLONG n) {
        if (k == 2 && mine.size() == 2 && mine[0].first->index == 0 && mine[1].first->index == 1)
          FadeStereo16(v, n, mine[0].second, mine[1].second, -32768.0, 32767.0);
        else
          for (auto& [side, ramp] : mine) FadeSamples16(v + side->index, n, k, ramp, -32768.0, 32767.0);
      });
      continue;
    }
    std::vector<float> buf;
    for (LONGLONG f0 = p.a(); f0 < p.b() && g_KeepRunning.load(); f0 += kChunkFrames) {
      const LONGLONG n = std::min<LONGLONG>(kChunkFrames, p.b() - f0);
      ReadFrames(si, f0, n, buf);
      for (auto& [side, ramp] : mine) {
        float* v = buf.data() + side->index;
        if (si->si_Bits <= 8)
          FadeSamples8(v, n, k, ramp, -128.0, 127.0);
        else if (si->si_Bits <= 16)
          FadeSamples16(v, n, k, ramp, -32768.0, 32767.0);
        else
          FadeSamplesFloat(v, n, k, ramp);
      }
      WriteFrames(si, f0, buf);
    }
  }
  return p.Done();
}

int ChangeSampleCount(ProjektInfo* project, int twice) {
  if (!project || !IsValidWaveProject(project) || project->pi_Length < (twice ? 1 : 2)) return 0;
  const LONGLONG n = project->pi_Length;
  const LONGLONG m = twice ? 2 * n : n / 2;
  if (m > 0x78000000LL) return 0;
  g_KeepRunning = 1;
  AddUndoStep(project, 0, static_cast<LONG>(n), 0, static_cast<LONG>(m), UNDO_REPLACE, twice ? CODE_DOUBLE : CODE_HALVE, 1);
  if (!g_KeepRunning.load()) {
    g_KeepRunning = 1;
    return 0;
  }
  // Doubling makes room in every record first; when one cannot grow, all
  // go back to their old size before any sample moved.
  if (twice) {
    bool grown = true;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si && grown; si = NextEntry(si))
      grown = SetSampleSize(si, m * K(si), 0, 0) != 0;
    if (!grown) {
      for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
        SetSampleSize(si, n * K(si), 0, 0);
      return 0;
    }
  }
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const LONGLONG k = K(si);
    bool resized = true;
    WithSampleType(si, [&](auto type) {
      using T = decltype(type);
      std::vector<T> in, out;
      if (twice) {
        // Backwards in chunks: each output frame lies at or behind the input
        // frames still to be read. A chunk's first frame takes its
        // predecessor from the chunk before.
        for (LONGLONG end = n; end > 0;) {
          const LONGLONG start = std::max<LONGLONG>(0, end - kChunkFrames);
          const LONGLONG count = end - start, before = start > 0 ? 1 : 0;
          ReadRaw(si, (start - before) * k, (count + before) * k, in);
          out.resize(static_cast<size_t>(2 * count * k));
          DoubleFrames(in.data() + before * k, before ? in.data() : nullptr, out.data(), count, static_cast<LONG>(k));
          WriteRaw(si, 2 * start * k, out.data(), 2 * count * k);
          end = start;
        }
      } else {
        // Forwards: each pair of frames becomes its mean.
        for (LONGLONG start = 0; start < m; start += kChunkFrames) {
          const LONGLONG count = std::min<LONGLONG>(kChunkFrames, m - start);
          ReadRaw(si, 2 * start * k, 2 * count * k, in);
          out.resize(static_cast<size_t>(count * k));
          HalveFrames(in.data(), out.data(), count, static_cast<LONG>(k));
          WriteRaw(si, start * k, out.data(), count * k);
        }
        resized = SetSampleSize(si, m * k, 0, 0) != 0;
      }
    });
    if (!resized) return 0;
    si->si_Rate = twice ? si->si_Rate * 2 : si->si_Rate / 2;
  }
  // The rate follows: the material keeps its duration and pitch.
  project->pi_Rate = twice ? project->pi_Rate * 2 : project->pi_Rate / 2;
  project->pi_Length = static_cast<LONG>(m);
  project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = 0;
  ++project->pi_Changes;
  project->pi_Edited = 1;
  BuildProjectSubSamples(project, 0, project->pi_Length);
  RedrawProject(project);
  RedrawVipsUsingProject(project, 0);
  return 1;
}

int DifferentiateRange(ProjektInfo* project) {
  if (!project || !IsValidWaveProject(project)) return 0;
  if (project->pi_RangeInfo.ri_Left == project->pi_RangeInfo.ri_Right) {
    MsgNoRangeMarked();
    return 0;
  }
  Process p(project, CODE_DIFFERENTIATE);
  if (!p.ok()) return 0;
  const int mask = ProcessedChannels(project, AllChannels(project));
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si && g_KeepRunning.load(); si = NextEntry(si)) {
    const std::vector<LONG> mine = SidesIn(project, si, mask);
    if (mine.empty()) continue;
    const LONG k = static_cast<LONG>(K(si));
    // Each side's first sample of the span is its own predecessor.
    std::vector<int16_t> previous16(static_cast<size_t>(k));
    std::vector<float> previousFloat(static_cast<size_t>(k));
    bool first = true;
    if (si->si_BytesPerSample == 2)
      EachChunk<int16_t>(si, p.a(), p.b(), [&](int16_t* v, LONGLONG n) {
        for (LONG index : mine) {
          if (first) previous16[static_cast<size_t>(index)] = v[index];
          DifferentiateSamples(v + index, n, k, previous16[static_cast<size_t>(index)], si->si_MinValue,
                               si->si_MaxValue);
        }
        first = false;
      });
    else if (si->si_BytesPerSample == 4)
      EachChunk<float>(si, p.a(), p.b(), [&](float* v, LONGLONG n) {
        for (LONG index : mine) {
          if (first) previousFloat[static_cast<size_t>(index)] = v[index];
          DifferentiateSamples(v + index, n, k, previousFloat[static_cast<size_t>(index)]);
        }
        first = false;
      });
    // 8-bit records are not differentiated.
  }
  return p.Done();
}

int RemoveDcOffset(ProjektInfo* project) {
  if (!project || !IsValidWaveProject(project)) return 0;
  Process p(project, CODE_DC_OFFSET);
  if (!p.ok()) return 0;
  const std::vector<Side> sides = SidesOf(project);
  std::vector<double> mean(sides.size(), 0.0);
  std::vector<float> buf;
  for (size_t i = 0; i < sides.size(); ++i) {
    const Side& s = sides[i];
    for (LONGLONG f0 = p.a(); f0 < p.b(); f0 += kChunkFrames) {
      const LONGLONG n = std::min<LONGLONG>(kChunkFrames, p.b() - f0);
      ReadFrames(s.si, f0, n, buf);
      for (LONGLONG j = 0; j < n; ++j) mean[i] += buf[static_cast<size_t>(j * s.interleave + s.index)];
    }
    mean[i] /= static_cast<double>(p.b() - p.a());
  }
  p.Map(ProcessedChannels(project, AllChannels(project)), [&mean](float v, const Side& s) {
    return Stored(s.si, static_cast<double>(v) - mean[static_cast<size_t>(s.logical)]);
  });
  return p.Done();
}

int SwitchChannels(ProjektInfo* project) {
  if (!project || !IsValidWaveProject(project)) return 0;
  const std::vector<Side> sides = SidesOf(project);
  if (sides.size() != 2) {
    MessageBoxText("Cannot switch Channels in a mono project!", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  Process p(project, CODE_SWITCH_CHANNELS);
  if (!p.ok()) return 0;
  std::vector<float> left, right;
  for (LONGLONG f0 = p.a(); f0 < p.b(); f0 += kChunkFrames) {
    const LONGLONG n = std::min<LONGLONG>(kChunkFrames, p.b() - f0);
    if (sides[0].si == sides[1].si) {
      ReadFrames(sides[0].si, f0, n, left);
      for (LONGLONG i = 0; i < n; ++i) std::swap(left[static_cast<size_t>(2 * i)], left[static_cast<size_t>(2 * i + 1)]);
      WriteFrames(sides[0].si, f0, left);
    } else {
      ReadFrames(sides[0].si, f0, n, left);
      ReadFrames(sides[1].si, f0, n, right);
      WriteFrames(sides[0].si, f0, right);
      WriteFrames(sides[1].si, f0, left);
    }
  }
  return p.Done();
}

int RescaleFloatSamples(ProjektInfo* project) {
  if (!project || !IsValidWaveProject(project)) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first || first->si_Bits < 24) return 0;
  // The whole project, whatever the range.
  const RangeInfo saved = project->pi_RangeInfo;
  project->pi_RangeInfo.ri_Left = project->pi_RangeInfo.ri_Right = 0;
  int result = 0;
  {
    Process p(project, CODE_RESCALE);
    project->pi_RangeInfo = saved;
    if (p.ok()) {
      p.Map(3, [](float v, const Side&) { return static_cast<float>(static_cast<double>(v) * 1.1920930376163766e-7); });
      BuildProjectSubSamples(project, 0, project->pi_Length);
      result = p.Done();
    }
  }
  return result;
}
