// The multiband stereo enhancer's processing: its settings block, the
// crossover design (two linear-phase FIR low-passes and their delayed
// complements), the three-band split with its realigning band rings, the
// per-band stereo processing and the output conversion. Values are floats
// on the 16-bit scale (float input x 32768).
#pragma once

#include <vector>

#include "host/base/Types.h"

// Width (0 mono, 100 unchanged, 200 widest) and balance (100 centre, below
// attenuates the left, above the right channel) of `frames` interleaved
// stereo frames, in place. Pan mode 0 pans the channels, 1 the mid signal
// only; any other mode leaves the frames as they are. `oldVip` drops the
// level compensation of the width. Stops early when processing is stopped.
void EnhancerBandStereo(float* frames, LONG count, float width, float pan, LONG panMode, LONG oldVip);

// The 16-bit output of a value: truncated toward zero, held to +-32767.
SHORT EnhancerOutput16(float value);
// The float output of a value: scaled by 2^-15.
inline float EnhancerOutputFloat(float value) { return value * 0.000030517578125f; }

constexpr LONG kEnhancerTaps = 500;     // room of each tap buffer
constexpr LONG kEnhancerChunk = 2048;   // frames per processed chunk
constexpr LONG kEnhancerCurve = 1024;   // points of each response curve
constexpr float kEnhancerSpektrMax = 920000.0f;

// The settings the processing and the design read, from the parameters.
struct EnhancerSettings {
  LONG quality = 2, mute = 0, muteChannel = 0, multiband = 0, dirPan = 0;
  LONG freq1 = 400, freq2 = 8000;
  float stereo[3] = {100, 100, 100};
  float pan[3] = {100, 100, 100};
  float volume = 0;
  LONG scaleX = 2, scaleY = 1;
  LONG filterType = 2;
};
// Builds the block from parameter values by id (0..19).
EnhancerSettings EnhancerSettingsFromParams(const float* params);

// Band edges (fractions of the rate) and tap counts of the two crossovers.
struct EnhancerOrders {
  float u = 0, a = 0;
  float pass1 = 0, stop1 = 0, pass2 = 0, stop2 = 0;
  LONG n1 = 0, n2 = 0;
};
EnhancerOrders EnhancerCrossoverOrders(LONG rate, LONG freq1, LONG freq2, LONG quality);

// The design record: tap counts, edges of the last design, the taps and
// their complements, the response curves and the band values.
struct EnhancerDesign {
  LONG n1 = 0, n2 = 0;
  LONG designedN1 = 0, designedN2 = 0;
  LONG fft1 = 0;
  LONG redesigned1 = 0, redesigned2 = 0;
  float pass1 = 0, stop1 = 0, pass2 = 0, stop2 = 0;  // of the last actual design
  LONG designedMultiband = 0;
  // The parameter values of the last update (freq1 64537 forces a redesign).
  LONG snapFilterType = -1;
  USHORT snapFreq1 = 64537, snapFreq2 = 0;
  LONG snapQuality = 0, snapScaleX = 0, snapScaleY = 0;
  float flatness = 15.0f;
  float taps1[kEnhancerTaps] = {}, taps2[kEnhancerTaps] = {};
  float comp1[kEnhancerTaps] = {}, comp2[kEnhancerTaps] = {};
  float low[kEnhancerCurve] = {}, mid[kEnhancerCurve] = {}, high[kEnhancerCurve] = {};
  float smoothLow[kEnhancerCurve] = {}, smoothHigh[kEnhancerCurve] = {};
  // Low-band edge, mid-band centre, high-band edge, Low/Mid and Mid/High
  // crossing, in Hz (-1 when not found).
  LONG bands[5] = {-1, -1, -1, -1, -1};
};

// Designs the crossovers of `s` at `rate` into `d` (taps only when their
// edges or counts changed, or `storedTaps` keeps the taps as they are), and
// the curves when `curves` is set.
void DesignEnhancerCrossovers(EnhancerDesign& d, const EnhancerSettings& s, LONG rate, bool storedTaps, bool curves);
// 1 when a design input differs from the design snapshot.
bool EnhancerDesignChanged(const EnhancerDesign& d, const float* params);
// Stores the snapshot of the design inputs in `d`.
void StoreEnhancerSnapshot(EnhancerDesign& d, const EnhancerSettings& s);
// The curves and band values of the current taps; the smoothed copies.
void ComputeEnhancerCurves(EnhancerDesign& d, LONG rate);
// A copy of `curve` with the ripple between its local maxima above 400000
// filled with its maximum and between local minima with its minimum.
void FillCurveRipple(const float* curve, float* out, LONG count);

// Pulls `bytes` of input (16-bit or float interleaved stereo) into `dst`;
// false when the input delivered nothing.
using EnhancerPull = bool (*)(void* user, void* dst, DWORD bytes);

// One FIR filter with a left and a right delay line (direct form).
struct EnhancerFir {
  float taps[kEnhancerTaps] = {};
  LONG count = 0;
  float history[2][kEnhancerTaps] = {};  // the last count - 1 inputs, oldest first
  void Init(const float* source, LONG n);
  void Clear();
  // Filters `frames` interleaved stereo frames of `in` into `out`.
  void Run(const float* in, float* out, LONG frames, float* scratch);
};

// A ring of interleaved stereo floats.
struct EnhancerRing {
  std::vector<float> data;
  LONG write = 0, read = 0;  // float positions
  long long written = 0, readCount = 0;  // frames
  // Writes each frame `advance` frames behind the write position.
  void WriteAdvanced(const float* source, LONG frames, LONG advance, bool reset);
  void Read(float* dst, LONG frames, bool reset);
  long long Fill() const { return written - readCount; }
};

// The complement delay of a crossover of `taps` taps: its group delay.
LONG EnhancerComplementDelay(LONG taps);
// How late a block processed in place comes out in three-band mode, in
// frames: input is split in whole chunks only, and the bands are realigned
// by up to both crossovers' longest delays, so every output frame is ready
// one chunk less a frame plus that realignment after it came in.
LONG EnhancerInPlaceLag();

// The working state of the multiband path, allocated off the audio thread.
class EnhancerProcessor {
 public:
  // Sizes the rings and blocks for a playback block of `blockFrames`; false
  // when memory runs out. Allocates only what is missing or too small.
  bool Allocate(LONG blockFrames);
  bool Allocated() const { return !x_.empty(); }
  void Free();

  // Puts the design's taps into the two filter states and clears their
  // delay lines (call under the context's lock, at a block boundary).
  void InitFirStates(const EnhancerDesign& d);
  bool FiltersReady() const { return fir1_.count > 0 && fir2_.count > 0; }

  // One block: pulls input through `pull`, writes `frames` stereo frames to
  // `out` (SHORT or float by `floatFormat`). `params` are the parameter
  // values by id (bypass 18, oldvip 19 among them). `chunks` (0 or more)
  // is the number of whole chunks to pull in this block instead of keeping
  // the Bass ring's fill near 4500 frames: an input that holds no more than
  // that (a block processed in place) is never pulled dry.
  void ProcessBlock(EnhancerDesign& d, const float* params, bool floatFormat, bool reset, LONG frames, void* out,
                    EnhancerPull pull, void* user, LONG chunks = -1);

  // The largest caller block one call takes; larger ones are split.
  LONG MaxFrames() const { return maxFrames_; }
  const EnhancerRing& Ring(int band) const { return rings_[band]; }

 private:
  bool ReadInput(float* dst, LONG frames, bool floatFormat, EnhancerPull pull, void* user);
  void WriteOutput(const float* src, LONG frames, bool floatFormat, void* out, LONG at);
  void Filter1(const EnhancerDesign& d, bool reset);
  void Piece(EnhancerDesign& d, const float* params, bool floatFormat, bool reset, LONG frames, void* out, LONG at,
             EnhancerPull pull, void* user, LONG chunks);

  std::vector<float> x_, y1_, h1_, y2_, h2_;
  std::vector<float> line1_, line2_;  // complement delay lines (2048 frames each)
  std::vector<float> scratch_;
  std::vector<float> fftTaps_, fftBlock_, tail_[2];
  std::vector<float> band_[3], out_;
  std::vector<BYTE> raw_;
  EnhancerRing rings_[3];
  EnhancerFir fir1_, fir2_;
  LONG fftN1_ = 0;
  LONG maxFrames_ = 0;
};
