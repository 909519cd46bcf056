// The time stretch and pitch shift engine: the input is cut into
// overlapping segments placed on the output time line at scaled positions
// and overlap-added with linear crossfades (splice points chosen by FFT
// cross-correlation and moved away from detected transients), or, in beat
// mode, cut at the beat markers; a pitch change resamples the result of the
// segment stage.
#pragma once

#include <cstdint>
#include <vector>

#include "trelvo/dsp/BeatDetector.h"
#include "trelvo/dsp/RateConverter.h"

struct ProjektInfo;
struct SampleInfo;
struct StretchSettings;

namespace trelvo::dsp {

struct StretchParams {
  double pitchRatio = 1.0;      // output pitch = input pitch / p
  double resampleFactor = 1.0;  // output frames per input frame of the resample stage
  double changeMark = 1.0;
  double lastChangeMark = 1.0;
  double timeFactor = 1.0;     // T
  double segmentFactor = 1.0;  // k
  double segmentPitchFactor = 1.0;
  double factorCopy = 1.0;
  int resampleOnly = 0;  // 1: the resample stage alone changes length and pitch
};

struct StretchSegment {
  int64_t outputStart = 0, outputEnd = 0;
  int64_t inputStart = 0, inputEnd = 0;
  int64_t length = 0, inputLength = 0;
  int64_t fadeOut = 0, fadeIn = 0;
  float pitchFactor = 1.0f, factor = 1.0f;
  std::vector<float> samples;  // interleaved; empty: the slot is free
};

struct StretchInputRing;
struct ObjectResampleState;

struct StretchInput {
  // Ring source: the frames come through an object's input ring, which
  // refills itself from the object's reader (real-time object stretch).
  int ringSource = 0;
  StretchInputRing* ring = nullptr;
  ObjectResampleState* ringState = nullptr;
  SampleInfo* source[2] = {nullptr, nullptr};  // [1] absent: interleaved pair or mono
  SampleInfo* dest[2] = {nullptr, nullptr};
  int channels = 1;
  int64_t rangeStart = 0, rangeEnd = 0;  // frames
  int64_t writePosition = 0;
  int64_t destStart = 0, destEnd = 0;
  int64_t inputLimit = 0;
  bool floatSource = false;
  bool scaled = false;  // float samples read in 16-bit scale
  int64_t spliceOffset = 0, spliceLag = 0, lastSegmentLength = 0, passDistance = 0;
};

constexpr int kMaxSegments = 2000;

struct StretchUnit {
  int blockFrames = 16000;
  int blockCounter = 0;
  int mode = 1;  // 1 standard, 0 beat mode
  int pitchFlag = 0;
  int baseCrossfade = 900;
  int crossfade = 900;
  int fallbackCrossfade = 900;
  int fadeOut = 600, fadeIn = 25;
  int sampleRate = 44100;
  int64_t blockPosition = 0, nextOutput = 0, lastOutput = 0, nextInput = 0;
  int hopAtOne = 16000;
  int ended = 0, restart = 0, endReached = 0, restarted = 0;
  int loopMode = 0;
  int transientHits = 0;
  int filter = 24;
  int realtimeFilter = 0, previousRealtimeFilter = 0;
  int previewRun = 0;  // a real-time preview: the real-time filter choice counts
  int64_t lookAhead = 0;  // a preview's beat look-ahead position
  std::vector<float> aheadBuffer;
  int slack = 5;
  int64_t request = 0;
  int64_t sincDelay = 0;
  bool firstSchedule = true;
  size_t beatIndex = 0;
  // Output ring of the resample stage.
  std::vector<float> ring;
  int64_t ringRead = 0, ringWritten = 0;
  bool skipDelay = false;
  ResamplerState converter;
  ResamplerBuffers converterBuffers;
  double interpOut = 0.0, interpIn = 0.0;
  double interpPrevious[2] = {0, 0};
  std::vector<StretchSegment> segments;
  std::vector<float> mix;
  BeatDetector beats;
  std::vector<int64_t> beatPositions;  // beat mode: the marker positions
  // A real-time unit keeps the storage of its segments and scratch buffers
  // from block to block, so that a block allocates nothing.
  int keepStorage = 0;
  int converterBlockFrames = 64010;
  std::vector<float> grainFrames, grainNext, grainTail, grainScratch;
  StretchInput input;
  StretchParams params;
  ProjektInfo* project = nullptr;
};

extern StretchUnit g_StretchUnit;

// Crossfade of a base length at 44100 Hz for the rate (below 200: 900).
int StretchCrossfade(int base, int rate);
// The input hop d and segment length f of the grain schedule for k and C.
void GrainHopAndLength(double k, double C, int hopAtOne, double* d, double* f);
// The resample factor the sinc stage runs at for x (the output rate's up
// factor against 44100 kept at most 1280), and that output rate.
double SincResampleFactor(double x, int* outputRate);
// The lag in frames of `next` against `tail` (n frames each, each buffer
// at least 4n + 2 floats with zeros behind the grain) by FFT correlation.
int CorrelationLag(float* next, float* tail, int n);

void InitStretchUnit(StretchUnit* u);
void SetStretchParams(StretchUnit* u, const StretchSettings& s, float factor);
void StretchProcessBlock(StretchUnit* u, float* out, int frames);
// Offline run over [start, end) (samples of an interleaved pair); 1, or 0
// when the destination holds neither 16-bit nor float samples.
int StretchRange(SampleInfo* sourceLeft, SampleInfo* sourceRight, SampleInfo* destLeft, SampleInfo* destRight,
                 int64_t start, int64_t end, int64_t writePosition, int64_t inputLength, int64_t destLength,
                 int channels, StretchParams* params);
void FreeStretchUnit(StretchUnit* u);
// Storage of a real-time unit made ahead: segment slots, mix, scratch and
// beat arrays for blocks of up to `frames` output frames and segments of up
// to `longest` frames.
void ReserveStretchStorage(StretchUnit* u, int frames, int64_t longest);

// The real-time preview of the resampling dialog: sets the unit up for
// [start, end) of a channel pair, two channels or one (the parameters as
// the dialog gave them), then each call yields `frames` frames in 16-bit
// scale, starting over at the range start after its stretched end.
int BeginStretchPreview(StretchUnit* unit, SampleInfo* left, SampleInfo* right, int64_t start, int64_t end,
                        int channels, int bufferFrames);
void StretchPreviewRun(StretchUnit* unit, float* out, int frames);

}  // namespace trelvo::dsp
