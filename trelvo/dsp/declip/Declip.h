// The declipper: runs of samples beyond a clip level are found in every
// channel of a range and rebuilt by a cubic through the samples around them;
// a gain pass can first lower the range so that the rebuilt peaks fit.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Program-wide settings (they live as long as the program runs).
struct DeclipSettings {
  double clipLevelDb = -0.1;  // level of clipped samples, dB of full scale
  LONG minClipRun = 3;        // samples beyond the level that make a run clipped
  LONG steadyCount = 1;       // K: steadily falling samples that close a run
  DWORD declipFlags = 1;      // bit 0: lower the range so the peaks fit under full scale
};
extern DeclipSettings g_Declip;

// Run state, reset by every ApplyDeclip.
constexpr int kDeclipHistory = 20;
constexpr LONG kDeclipLongestRun = 1000;
struct DeclipRunState {
  float declipGain = 1.0f;
  LONG clippingCount = 0;
  float history[kDeclipHistory] = {};  // H[0 ... K]
};
extern DeclipRunState g_DeclipRun;

// The accepted values of the settings; anything else takes the fallback.
double ValidClipLevelDb(double db);  // -100 ... 100, else -0.1
LONG ValidMinClipRun(LONG n);        // 0 ... 30, else 2
LONG ValidSteadyCount(LONG k);       // 1 ... 18, else 1

// The clip threshold of a channel whose full scale is `fullScale`.
float DeclipThreshold(double clipLevelDb, float fullScale);
// 32767 for 16-bit (and smaller) channels, 1.0 for float channels.
float DeclipFullScale(const SampleInfo* si);

// P(0) ... P(n-1) of the cubic through the four points (Newton form).
// Returns false (writing nothing) when two abscissae coincide.
bool InterpolateClipCubic(float* values, LONG n, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4);

// H[K] = x; yes when H[0 ... K] move strictly away from `before`'s side
// (falling after a positive peak, rising after a negative one), always yes
// when `before` is 0; on a no the oldest value drops out.
bool IsClipTailSteady(float x, float before);

// The detector over one channel's values in memory: calls `rebuilt` with the
// run start (index into values), its length n and the n cubic values for every
// run that is rebuilt (n at most kDeclipLongestRun).
class ClipRunSink {
 public:
  virtual ~ClipRunSink() = default;
  virtual void Rebuilt(LONGLONG start, LONG n, const float* values) = 0;
};
// Feeds samples one by one; `index` counts from 0 at the first sample.
class ClipDetector {
 public:
  ClipDetector(float threshold, ClipRunSink* sink);
  void Feed(float x);
  // The three samples before the first one fed (latest last). When the
  // latest lies beyond the level, a run cut by the range start is passed
  // over up to its end.
  void Prime(float s2, float s1, float s0);
  // Near the channel start fewer than three samples lie before the range
  // (`known`): a run that begins before three samples are known has no
  // curve to start from and is passed over too.
  void LimitKnown(LONG known) { known_ = known < 3 ? known : 3; }
  LONGLONG index() const { return index_; }

 private:
  enum State { kNormal, kInRun, kClipped, kCutRun };
  float T_;
  ClipRunSink* sink_;
  State state_ = kNormal;
  LONGLONG index_ = 0, runStart_ = 0;
  LONG runLength_ = 0;
  float s0_ = 0.0f, s1_ = 0.0f, s2_ = 0.0f;
  LONG known_ = 3;  // how many of s2, s1, s0 hold samples
  float work_[kDeclipLongestRun];
};

// The gain a channel would need: F / M x 0.999, M the largest magnitude of the
// channel's samples and of its rebuilt runs (at least F). 1 without bit 0.
float FindDeclipGain(SampleInfo* si, LONG interleave, LONG side, LONGLONG start, LONGLONG length);
// Rebuilds the channel's clipped runs at the threshold times declipGain;
// returns the runs rebuilt.
LONG RepairClippedRuns(SampleInfo* si, LONG interleave, LONG side, LONGLONG start, LONGLONG length);

// Repairs `length` frames from `start` in every channel of a wave project:
// one gain (the smallest candidate over all channels) lowers every channel,
// then the runs are rebuilt. Returns the number of runs repaired, -1 when the
// project holds no channel.
LONG ApplyDeclip(ProjektInfo* project, LONGLONG start, LONGLONG length);

// The status text after a run ("Clippings: %ld").
void FormatClippingStatus(char* text, size_t size, LONG count);
