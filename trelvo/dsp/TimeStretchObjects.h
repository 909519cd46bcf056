// Real-time stretch of the objects of a virtual project: each playing
// object that is stretched or pitch-shifted owns a stretch unit of its own
// (with its converter, segment mixer and beat detector) and an input ring
// through which the unit pulls the object's source audio at its own pace.
// The render asks for one block of the object at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/Types.h"
#include "trelvo/dsp/TimeStretch.h"

namespace trelvo::dsp {

struct ObjectResampleState;

// Writes the state's request (request bytes at the request address, frames
// from stream frame `requestFrame` on, interleaved stereo in the state's
// format); > 0 when it did.
using ObjectSourceReader = int (*)(ObjectResampleState* state);

// Beat flags of an object (its beat check).
constexpr DWORD kObjectBeatsUsable = 0x40;
constexpr DWORD kObjectBeatsExamined = 0x80;

// Mode bits of an object's stretch (1 plain resampling, 2 and 4 beat
// material, 8 standard).
enum : LONG { OBJECT_RESAMPLE_ONLY = 1, OBJECT_BEATS_BY_MARKERS = 2, OBJECT_BEATS = 4, OBJECT_STANDARD = 8 };

constexpr int64_t kObjectRingExtraFrames = 90000;
constexpr int64_t kObjectBeatCheckLimit = 4000000;  // samples
constexpr int64_t kObjectInputLimit = 2000000000;

struct StretchInputRing {
  int kind = 1;   // 1: 16-bit frames, 0: float frames
  int reset = 1;  // the next block starts the stream afresh
  std::vector<SHORT> buffer16;
  std::vector<float> bufferFloat;
  int64_t writePointer = 0;  // frame index into the buffer
  int64_t readPointer = 0, beatReadPointer = 0;
  int64_t totalFrames = 0;  // stream frames written since the reset
  int64_t writeIndex = 0, wrapOffset = 0;
  int wrapped = 0;
  int64_t capacity = 0;  // frames
  int64_t lastMarker = 0;  // source markers handed to the beat positions
};

// The settings of an object's unit, in the layout of the stretch settings.
struct ObjectStretchSettings {
  float pitch = 0.0f;
  LONG algorithm = 1;  // 1 standard, 3 beats
  float factor = 1.0f;
  LONG processingFilter = 0, realtimeFilter = 0;  // 0: linear interpolation
  LONG baseCrossfade = 900;
  LONG modeBits = OBJECT_STANDARD;
  LONG sampleRate = 44100;
};

struct ObjectStretcher {
  StretchUnit unit;
  ObjectStretchSettings settings;
  std::vector<float> output;  // one block of the unit, interleaved
  std::vector<float> analysis;  // ring frames for the beat detector
  double u = 1.0;
  int64_t analysed = 0;  // samples
  int64_t consumed = 0;  // samples
  int64_t delivered = 0;  // samples
  int beatCheck = 0;  // a beat check was asked for
  int blockFrames = 0;  // play block frames it was made for
};

// Marks a record made by the resampler's preparation (a buffer holding
// anything else is never taken for one).
constexpr uint32_t kObjectStretchTag = 0x4F535452;

struct ObjectResampleState {
  uint32_t tag = kObjectStretchTag;
  ObjectSourceReader reader = nullptr;
  void* readerContext = nullptr;
  void* requestAddress = nullptr;
  LONG requestBytes = 0;
  int64_t requestFrame = 0;  // stream frame of the request's first frame
  int64_t requestOffset = 0;  // added to it while the beat check reads
  void* output = nullptr;
  LONG outputBytes = 0;
  LONG mode = OBJECT_STANDARD;
  float stretchFactor = 1.0f;  // source frames per played frame (the object's speed)
  float pitch = 0.0f;          // semitones
  // Semitones the source's own rate adds after the limits (a source at
  // another rate than the project plays at its own pitch).
  float ratePitch = 0.0f;
  LONG markerCount = 0;        // n: source markers handed in by the caller
  const int64_t* markers = nullptr;
  int64_t markerOffset = 0;
  ObjectStretcher* stretcher = nullptr;
  StretchInputRing* ring = nullptr;
  int created = 0;
  int active = 0, idleBlocks = 0;
  int sixteenBit = 1;
  int readFailed = 0;
  LONG sampleRate = 0;  // of the object's project; 0: 44100
  DWORD* beatFlags = nullptr;  // the object's beat flags word
  int64_t objectSamples = 0;  // the object's length in samples (two per frame)
  int64_t objectStart = 0;    // stream frame of the object's first source frame
  int64_t sourceBase = 0;     // the caller's: source frame of stream frame 0
  LONG playBlockFrames = 0;
  LONG createdMode = 0;
};

int ObjectStretchBlock(ObjectResampleState* state);
int CreateObjectStretcher(ObjectResampleState* state);
void DestroyObjectStretcher(ObjectResampleState* state);
void ResetObjectStretchInput(ObjectResampleState* state);
// Makes the ring hold the frames up to start + frames (refill 1) and copies
// them into `floatOut` or `shortOut` (either may be null); frames before the
// stream or older than the ring holds are silence.
void ReadInputRing(StretchInputRing* ring, float* floatOut, SHORT* shortOut, int64_t start, int64_t frames,
                   ObjectResampleState* state, int kind, int refill);
bool CheckObjectBeats(ObjectStretcher* stretcher, ObjectResampleState* state);
void SetupObjectStretchUnit(ObjectStretcher* stretcher);
void ApplyObjectStretchSettings(ObjectStretcher* stretcher);
// u after the band rule: a u within 1e-5 of 1 is moved out of it, unless it
// is exactly 1 (and the pitch is not exactly 1).
float ObjectStretchU(float stretchFactor, float pitch);

}  // namespace trelvo::dsp
