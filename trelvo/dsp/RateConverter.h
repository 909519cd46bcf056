// Sample-rate conversion of whole channels by rational polyphase filtering
// with a windowed-sinc low-pass filter (the ratio as L/M from the two
// integer rates), or by linear interpolation for the fast quality.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct SampleInfo;

namespace trelvo::dsp {

int64_t Gcd64(int64_t a, int64_t b);
int64_t Lcm64(int64_t a, int64_t b);

// The prototype low-pass of `length` taps at the cut-off `fc` (a fraction
// of the up-sampled rate): sinc times the window 0.5 - 0.46 cos, scaled so
// that the taps add up to 0.9999.
std::vector<float> DesignResamplerFilter(int length, double fc);

// Reads `count` frames (interleaved when there are several channels) from
// `first` into `out`; frames outside the source read as silence.
using FrameReader = std::function<void(int64_t first, int64_t count, float* out)>;
// Takes `count` converted frames for output frames from `first`.
using FrameWriter = std::function<void(int64_t first, int64_t count, const float* in)>;

struct RateConversion {
  int inputRate = 0;
  int outputRate = 0;
  int tapsPerPhase = 64;  // 0: linear interpolation
  int channels = 1;       // interleaved in the reader's and writer's frames
};

// The up and down factors of the conversion, from the least common
// multiple in 64 bits; false when a rate is not positive.
bool RationalFactors(int inputRate, int outputRate, int64_t* up, int64_t* down);

// The windowed-sinc filter holds taps x L coefficients: it is built only
// when both factors are at most this; above it the conversion takes the
// linear interpolation instead.
constexpr int64_t kMaxSincFactor = 1280;
bool SincFactorsFit(int inputRate, int outputRate);

// Converts `inputFrames` frames into trunc(inputFrames x ratio) frames, in
// blocks (by linear interpolation when the sinc factors do not fit); `keepGoing` is asked between blocks (false stops: what was
// written stays). The output is aligned with the input (no filter delay).
// False when the rates cannot be converted or the conversion was stopped.
bool ConvertChannel(const RateConversion& c, int64_t inputFrames, const FrameReader& read, const FrameWriter& write,
                    const std::function<bool()>& keepGoing);

// --- Streaming converter ----------------------------------------------------
// One converter instance: the clocks, the rings of the most recent input
// frames and the coefficient table carry over from call to call, so that
// consecutive blocks join without a gap.

struct ResamplerState {
  int outputRate = 0;
  int inputRate = 0;
  double ratio = 1.0;
  int64_t up = 1;    // L: clock ticks per input frame
  int64_t down = 1;  // M: clock ticks per output frame
  int64_t filterLength = 0;
  int64_t allocatedFilterLength = 0;
  int64_t framesProduced = 0;
  int64_t inputClock = 0;
  int64_t outputClock = 0;
  int tapsPerPhase = 64;
  int firstBlock = 0;
};

struct ResamplerBuffers {
  std::vector<float> ringLeft, ringRight;  // taps + 1 slots, each kept twice
  std::vector<float> phases;  // the coefficients of each phase in a row (h[p + jL], j = 0 .. taps - 1)
  int64_t phaseRows = 0;
  int64_t writeLeft = 0, writeRight = 0;
  std::vector<float> coefficients;  // the filter, then kCoefficientPad zeros
  std::vector<float> input;         // interleaved input of one call
  std::vector<float> output;        // interleaved output of one call
  std::vector<short> block16;       // only for the stretch engine
  int64_t blockFrames = 0;
  int64_t outputCapacity = 0;
};

constexpr int64_t kCoefficientPad = 20000;

double Sinc(double x);
// w[i] = 0.5 - 0.46 cos(2 pi i / (n - 1)).
void FillResamplerWindow(float* window, int64_t n);
// The table (n + kCoefficientPad floats) cleared, then the windowed sinc at
// the cut-off fc scaled to a sum of 0.9999.
void DesignResamplerFilter(float* table, int64_t n, double fc);
// Needs the two rates, the taps per phase and the block frames set. False
// when a rate is not positive or the sinc factors do not fit.
bool InitResampler(ResamplerState* s, ResamplerBuffers* b);
bool AllocResamplerBuffers(ResamplerState* s, ResamplerBuffers* b);
bool AllocResampler16BitBuffer(ResamplerState* s, ResamplerBuffers* b);
void FreeResampler(ResamplerState* s, ResamplerBuffers* b);
// Converts `frames` frames of `input` (interleaved stereo, or one sample
// per frame with `mono`) into b->output; s->framesProduced tells how many.
// Stops after the current frame when the keep-running flag is cleared.
void ResampleBlock(ResamplerState* s, ResamplerBuffers* b, const float* input, int64_t frames, int mono);
// Output frames by which the filter delays the signal:
// trunc(L / M x taps / 2).
int64_t ResamplerDelay(const ResamplerState& s);

// Block interface of the program's converter (file output at another rate):
// interleaved stereo; `samples` counts samples (two per frame); the result
// is the number of output bytes. The first block drops the filter delay.
bool OpenRateConverter(int inputRate, int outputRate, int blockFrames);
long ConvertRate16(const short* input, short* output, long samples);
long ConvertRateFloat(const float* input, float* output, long samples);
void CloseRateConverter();

// The program's converter pair; callers of ResampleRange set its two rates
// and taps per phase first.
ResamplerState& GlobalResampler();
// Converts [start, end) of the source channels (an interleaved pair in
// `sourceLeft`, or two channels when `channels` is 2 and both right ones
// are given, or one) into the destination from `destStart`, at most
// `destLength` frames, through the global pair in blocks of 64000 frames,
// aligned so that the output of `start` lands at `destStart`. The
// "Resampling" progress runs meanwhile; the keep-running flag stops it
// (false, what was written stays). The caller releases the pair.
bool ResampleRange(SampleInfo* sourceLeft, SampleInfo* sourceRight, SampleInfo* destLeft, SampleInfo* destRight,
                   int64_t start, int64_t end, int64_t destStart, int64_t destLength, int channels, double ratio);

}  // namespace trelvo::dsp
