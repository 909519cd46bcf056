/*
 * Repairs clipped audio in up to three passes over a range. ApplyDeclip splits the channels into
 * sides, finds one gain for them, scales them if the flag asks for it, and then rebuilds the runs.
 * Scan and RepairClippedRuns feed samples one at a time to a ClipDetector, which hands each
 * rebuilt run to a sink: PeakSink only measures it, WriteSink stores it. Settings come from
 * g_Declip, while the gain and the tail history sit in g_DeclipRun, so two runs must not overlap.
 * The gain has to be final before the repair pass, because the repair threshold is multiplied by
 * it.
 */
#include "trelvo/dsp/declip/Declip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "trelvo/store/Lists.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

DeclipSettings g_Declip;
DeclipRunState g_DeclipRun;

namespace {

// In frames: the loops report progress and look at the abort flag at frame 0, 65536, 131072 and so
// on, not at every sample.
constexpr LONGLONG kProgressStep = 65536;

LONG SteadyCount() { return ValidSteadyCount(g_Declip.steadyCount); }

// H[K] needs no clearing, since IsClipTailSteady overwrites it before reading it.
void ClearHistory() {
  const LONG K = SteadyCount();
  for (LONG i = 0; i < K; ++i) g_DeclipRun.history[i] = 0.0f;
}

// One side of a channel record: every sample, or every second one of an
// interleaved record.
struct Side {
  SampleInfo* si;
  LONG interleave;
  LONG side;
};

// An interleaved record yields two entries with offsets 0 and 1, so the passes treat its left and
// right samples as separate signals.
std::vector<Side> SidesOf(ProjektInfo* project) {
  std::vector<Side> sides;
  for (auto* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    if (si->si_Channels == 2) {
      sides.push_back({si, 2, 0});
      sides.push_back({si, 2, 1});
    } else {
      sides.push_back({si, 1, 0});
    }
  }
  return sides;
}

// The frames of the range that the record holds.
LONGLONG FramesIn(const Side& s, LONGLONG start, LONGLONG length) {
  // si_Length counts the samples of both sides: 1000 interleaved samples are 500 frames, so start
  // 400 with length 200 gives 100 frames, and start 500 gives 0.
  const LONGLONG frames = s.si->si_Length / s.interleave;
  if (start < 0 || start >= frames || length <= 0) return 0;
  return std::min(length, frames - start);
}

bool Aborted() { return g_KeepRunning.load() == 0; }

// Collects the largest magnitude of the rebuilt values.
class PeakSink : public ClipRunSink {
 public:
  explicit PeakSink(float floor) : peak(floor) {}
  void Rebuilt(LONGLONG, LONG n, const float* values) override {
    for (LONG i = 0; i < n; ++i) peak = std::max(peak, std::fabs(values[i]));
  }
  float peak;
};

// Writes rebuilt runs back behind the reading position of the same pointer.
class WriteSink : public ClipRunSink {
 public:
  WriteSink(VPointer* p, const Side& s, LONGLONG base) : p_(p), s_(s), base_(base) {}
  void Rebuilt(LONGLONG start, LONG n, const float* values) override {
    // The pointer stands just after the closing sample (index start + n);
    // the caller skips the other side of an interleaved record itself.
    const LONGLONG resume = base_ + (start + n) * s_.interleave + 1;
    if (!MovePointer(p_, base_ + start * s_.interleave)) return;
    for (LONG i = 0; i < n; ++i) {
      WriteSample(p_, values[i]);
      if (s_.interleave == 2) SkipSample(p_);
    }
    // The closing sample can be the record's last one, and the position after it must not pass the
    // end.
    MovePointer(p_, std::min<LONGLONG>(resume, s_.si->si_Length));
    ++count;
  }
  LONG count = 0;

 private:
  VPointer* p_;
  Side s_;
  LONGLONG base_;
};

// The detector's memory from the three samples before the range, so that a
// run at the range start is rebuilt from the signal before it rather than
// from silence; near the channel start a run without three samples before
// it is left alone.
void PrimeFromBefore(const Side& s, LONGLONG start, ClipDetector* d) {
  float before[3] = {0.0f, 0.0f, 0.0f};
  const LONGLONG from = std::max<LONGLONG>(start - 3, 0);
  if (from < start) {
    VPointer* p = CreatePointer(s.si, from * s.interleave + s.side, 0, __FILE__, __LINE__, 0);
    if (!p) return;
    for (LONGLONG i = from; i < start; ++i) {
      // Fills from the back so that the latest sample lands in before[2]: with start 2, frame 0
      // goes to before[1] and frame 1 to before[2], and before[0] stays 0.
      before[3 - (start - i)] = ReadSample(p);
      if (s.interleave == 2) SkipSample(p);
    }
    FreeVPointer(p, __FILE__, __LINE__);
  }
  d->Prime(before[0], before[1], before[2]);
  // What came before the recording is unknown, not silence.
  if (start < 3) d->LimitKnown(static_cast<LONG>(start));
}

// Reads every sample of the side's range through the detector; false when
// the pointer could not be made.
bool Scan(const Side& s, LONGLONG start, LONGLONG frames, float threshold, ClipRunSink* sink) {
  VPointer* p = CreatePointer(s.si, start * s.interleave + s.side, 0, __FILE__, __LINE__, 0);
  if (!p) return false;
  ClipDetector detector(threshold, sink);
  PrimeFromBefore(s, start, &detector);
  for (LONGLONG i = 0; i < frames; ++i) {
    if (i % kProgressStep == 0) {
      SetProgress(i, 1);
      if (Aborted()) break;
    }
    detector.Feed(ReadSample(p));
    if (s.interleave == 2) SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
  return true;
}

void ScaleSide(const Side& s, LONGLONG start, LONGLONG frames, float gain) {
  VPointer* p = CreatePointer(s.si, start * s.interleave + s.side, VP_WRITE, __FILE__, __LINE__, 0);
  if (!p) return;
  for (LONGLONG i = 0; i < frames; ++i) {
    if (i % kProgressStep == 0) {
      SetProgress(i, 1);
      if (Aborted()) break;
    }
    // GetSample leaves the pointer where it is, so the scaled value goes back to the same place;
    // SkipSample then moves on.
    SetSampleDither(p, GetSample(p) * gain);
    SkipSample(p);
    if (s.interleave == 2) SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
}

}  // namespace

// NaN fails both comparisons and so takes the fallback as well.
double ValidClipLevelDb(double db) { return (db >= -100.0 && db <= 100.0) ? db : -0.1; }
LONG ValidMinClipRun(LONG n) { return (n >= 0 && n <= 30) ? n : 2; }
// The upper limit keeps H[K] inside the history array: K = 18 uses entries 0 to 18 of 20.
LONG ValidSteadyCount(LONG k) { return (k >= 1 && k <= 18) ? k : 1; }

// With -0.1 dB and full scale 32767 the factor is about 0.9886 and the threshold about 32392.
float DeclipThreshold(double clipLevelDb, float fullScale) {
  return static_cast<float>(std::pow(10.0, ValidClipLevelDb(clipLevelDb) * 0.05) * fullScale);
}

float DeclipFullScale(const SampleInfo* si) { return (si && si->si_MaxValue <= 32768) ? 32767.0f : 1.0f; }

bool InterpolateClipCubic(float* values, LONG n, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4) {
  // Each divided difference below divides by one of these distances. They can vanish: for n = 1
  // and K = 2 the detector's third point lies at -1, on top of the second.
  if (x1 == x2 || x2 == x3 || x3 == x4 || x1 == x3 || x2 == x4 || x1 == x4) return false;
  // Divided differences of first, second and third order; the loop evaluates the polynomial from
  // the innermost bracket outwards.
  const float d12 = (y1 - y2) / (x1 - x2);
  const float d23 = (y2 - y3) / (x2 - x3);
  const float d34 = (y3 - y4) / (x3 - x4);
  const float d123 = (d12 - d23) / (x1 - x3);
  const float d234 = (d23 - d34) / (x2 - x4);
  const float d1234 = (d123 - d234) / (x1 - x4);
  for (LONG i = 0; i < n; ++i) {
    if (Aborted()) break;
    const float w = static_cast<float>(i);
    values[i] = y1 + (w - x1) * (d12 + (w - x2) * (d123 + d1234 * (w - x3)));
  }
  return true;
}

bool IsClipTailSteady(float x, float before) {
  const LONG K = SteadyCount();
  float* H = g_DeclipRun.history;
  H[K] = x;
  bool yes = true;
  if (before > 0.0f) {
    for (LONG i = 0; i < K && yes; ++i) yes = H[i] > H[i + 1];
  } else if (before < 0.0f) {
    for (LONG i = 0; i < K && yes; ++i) yes = H[i] < H[i + 1];
  }
  if (!yes)
    for (LONG i = 0; i < K; ++i) H[i] = H[i + 1];
  return yes;
}

ClipDetector::ClipDetector(float threshold, ClipRunSink* sink) : T_(threshold), sink_(sink) {}

void ClipDetector::Prime(float s2, float s1, float s0) {
  s2_ = s2;
  s1_ = s1;
  s0_ = s0;
  // The start of this run lies outside the range, so its length and the samples before it are not
  // known here.
  if (s0 > T_ || s0 < -T_) state_ = kCutRun;
}

void ClipDetector::Feed(float x) {
  const bool beyond = x > T_ || x < -T_;
  const LONG minRun = ValidMinClipRun(g_Declip.minClipRun);
  switch (state_) {
    case kNormal:
      if (!beyond) {
        s2_ = s1_;
        s1_ = s0_;
        s0_ = x;
        if (known_ < 3) ++known_;
      } else if (known_ < 3) {
        state_ = kCutRun;
      } else {
        runStart_ = index_;
        runLength_ = 1;
        // A run limit of 0 or 1 makes a single sample a clipped run.
        state_ = runLength_ >= minRun ? kClipped : kInRun;
      }
      break;
    case kInRun:
      if (beyond) {
        if (++runLength_ >= minRun) state_ = kClipped;
      } else {
        state_ = kNormal;
      }
      break;
    case kCutRun:
      if (!beyond) {
        s2_ = s1_;
        s1_ = s0_;
        s0_ = x;
        if (known_ < 3) ++known_;
        state_ = kNormal;
      }
      break;
    case kClipped:
      // A sample exactly at the threshold is neither beyond nor below it, so it keeps the run
      // open.
      if (std::fabs(x) < T_ && IsClipTailSteady(x, s0_)) {
        // n also counts samples below the level that came before the closing one. Take 0.5, 0.7,
        // 0.9, then three samples of 1.0, then 0.95 and 0.90, with K = 1: the run starts at index
        // 3 and closes at index 7, so n = 4. The cubic passes through (-3, 0.5), (-1, 0.9), (3,
        // 0.95) and (4, 0.90).
        const LONGLONG n = index_ - runStart_;
        // work_ holds kDeclipLongestRun values; a longer run keeps its samples.
        if (n <= kDeclipLongestRun) {
          const LONG K = SteadyCount();
          const float fn = static_cast<float>(n);
          if (InterpolateClipCubic(work_, static_cast<LONG>(n), -3.0f, s2_, -1.0f, s0_, fn - static_cast<float>(K),
                                   g_DeclipRun.history[0], fn, x) &&
              sink_)
            sink_->Rebuilt(runStart_, static_cast<LONG>(n), work_);
          ClearHistory();
        }
        state_ = kNormal;
      }
      break;
  }
  ++index_;
}

float FindDeclipGain(SampleInfo* si, LONG interleave, LONG side, LONGLONG start, LONGLONG length) {
  // The history is shared by all scans, so leftovers would be compared with the first tail found
  // here.
  ClearHistory();
  if (!(g_Declip.declipFlags & 1) || !si) return 1.0f;
  const Side s{si, interleave, side};
  const float F = DeclipFullScale(si);
  // Starting at full scale keeps the divisor above zero and the resulting gain at 0.999 or less.
  PeakSink peak(F);
  if (!Scan(s, start, FramesIn(s, start, length), DeclipThreshold(g_Declip.clipLevelDb, F), &peak))
    return 1.0f;
  // A rebuilt peak of 40000 at full scale 32767 gives about 0.818; with nothing rebuilt the result
  // is 0.999.
  return F / peak.peak * 0.999f;
}

LONG RepairClippedRuns(SampleInfo* si, LONG interleave, LONG side, LONGLONG start, LONGLONG length) {
  if (!si) return 0;
  const Side s{si, interleave, side};
  const LONGLONG frames = FramesIn(s, start, length);
  VPointer* p = CreatePointer(si, start * interleave + side, VP_WRITE, __FILE__, __LINE__, 0);
  if (!p) return 0;
  // The samples may already be scaled, so the level moves with them: at gain 0.818 a threshold of
  // 32392 becomes about 26497.
  const float T = DeclipThreshold(g_Declip.clipLevelDb, DeclipFullScale(si)) * g_DeclipRun.declipGain;
  // The detector counts from the range start: that is the sink's base.
  WriteSink sink(p, s, start * interleave + side);
  ClipDetector detector(T, &sink);
  PrimeFromBefore(s, start, &detector);
  for (LONGLONG i = 0; i < frames; ++i) {
    if (i % kProgressStep == 0) {
      SetProgress(i, 1);
      if (Aborted()) break;
    }
    detector.Feed(ReadSample(p));
    if (interleave == 2) SkipSample(p);
  }
  FreeVPointer(p, __FILE__, __LINE__);
  return sink.count;
}

LONG ApplyDeclip(ProjektInfo* project, LONGLONG start, LONGLONG length) {
  g_DeclipRun.declipGain = 1.0f;
  g_DeclipRun.clippingCount = 0;
  if (!project) return -1;
  const std::vector<Side> sides = SidesOf(project);
  if (sides.empty()) return -1;
  LONGLONG total = 0;
  // Channels can differ in length; the progress bar runs to the longest one.
  for (const Side& s : sides) total = std::max(total, FramesIn(s, start, length));
  StartProgress(0, total, 0);
  // One gain for every channel: the smallest candidate, found before any
  // channel is scaled, so that the channels keep their balance.
  for (const Side& s : sides) {
    if (Aborted()) break;
    g_DeclipRun.declipGain = std::min(g_DeclipRun.declipGain, FindDeclipGain(s.si, s.interleave, s.side, start, length));
  }
  if (g_Declip.declipFlags & 1)
    for (const Side& s : sides) {
      if (Aborted()) break;
      ScaleSide(s, start, FramesIn(s, start, length), g_DeclipRun.declipGain);
    }
  for (const Side& s : sides) {
    if (Aborted()) break;
    // After an abort the count covers the runs rebuilt up to then.
    g_DeclipRun.clippingCount += RepairClippedRuns(s.si, s.interleave, s.side, start, length);
  }
  StopProgress();
  return g_DeclipRun.clippingCount;
}

void FormatClippingStatus(char* text, size_t size, LONG count) {
  // The cast makes the argument match %ld whatever type LONG is.
  std::snprintf(text, size, "Clippings: %ld", static_cast<long>(count));
}
