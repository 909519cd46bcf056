// Onset ("beat") detection on a stream of samples in frames of 1000
// samples with sub-blocks of 100, and the "Beat" markers of a project: the
// check that a range has usable markers, collecting, keeping and
// rescaling them after a length change.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/Types.h"

struct ProjektInfo;

namespace trelvo::dsp {

struct StretchUnit;

constexpr int kBeatRingSize = 100;
constexpr int kBeatPositionCapacity = 15000;
constexpr UINT kTextNoBeatMarkers = 36;
constexpr UINT kTextTooFewBeatMarkers = 37;

struct BeatDetector {
  int mode = 1;  // 1 standard (no position array), 0 beat mode
  int64_t sampleCount = 0;
  int64_t frameCount = 0;
  int frameSample = 0;
  int framePeak = 0;
  int p1 = 0, p2 = 0;
  float peakHistory[10] = {};
  int peakIndex = 0;
  int sub[10] = {};
  int subRunning = 0, subCounter = 0, subIndex = 0;
  int prevSub[10] = {};
  float threshold = 50.0f;
  int minDistance = 2500;
  int64_t lastBeat = 0;
  int64_t ring[kBeatRingSize] = {};
  int ringIndex = 0;
  std::vector<int64_t> positions;  // beat mode: the positions found
};

// One chunk of samples for DetectBeats: interleaved stereo or mono floats
// in 16-bit scale, `frames` of them from project position `chunkStart`.
struct BeatInput {
  const float* data = nullptr;
  int64_t frames = 0;
  int64_t chunkStart = 0;
  int64_t rangeStart = 0;
  int64_t rangeEnd = 0;
  int64_t limit = 0;  // the analysis stops at frame trunc(limit x 0.001)
  bool oneChannel = false;
  bool fillRing = false;           // the ring and position array; else markers
  ProjektInfo* project = nullptr;  // receives "Beat" markers
};

// The sensitivity C of a frame and the least distance between beats it
// gives (first: the first frame of a call).
int BeatSensitivity(float threshold, bool fillRing);
int BeatMinimumDistance(int sensitivity, bool firstFrame);

void ResetBeatDetector(BeatDetector* d, int mode);
void DetectBeats(BeatDetector* d, const BeatInput& in);
// "Find Beat Markers" over [start, end) of a wave project: "Beat" markers.
void DetectBeatsInRange(ProjektInfo* project, int64_t start, int64_t end, float threshold);

// 1 in standard mode or when the range has markers no more than 200000
// frames apart; else message 36 (none) or 37 (too far apart) and 0.
int CheckBeatMarkersInRange(StretchUnit* unit, ProjektInfo* project, int64_t start, int64_t end);
// The marker positions from the range start up to its end (the end itself
// closing the list).
std::vector<int64_t> CollectBeatMarkers(ProjektInfo* project, int64_t start, int64_t end);
int SaveBeatMarkers(ProjektInfo* project);
void RestoreBeatMarkers(ProjektInfo* project);
// Only the saved markers from start to end (those of a range whose markers
// were deleted; the others are still there).
void RestoreBeatMarkers(ProjektInfo* project, int64_t start, int64_t end);
void AddMarker(ProjektInfo* project, int64_t position, const char* name);
// After the range [start, end) became (end - start) x factor long: the
// markers of the new range become "Beat" markers at the scaled positions.
void RescaleBeatMarkers(ProjektInfo* project, int64_t start, int64_t end, double factor, int64_t offset);
void FreeBeatBuffers();
// Regular enough for the real-time beat mode.
bool CheckBeatSpacing(const std::vector<int64_t>& positions);

}  // namespace trelvo::dsp
