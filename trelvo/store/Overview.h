// Overview (peak) data: level 1 holds one peak value per 128 samples (per
// 128 frames, left and right, for interleaved records), level 2 one per 128
// level-1 values. A peak is the larger of the block's maximum and the
// magnitude of its minimum, both taken from 0.
#pragma once

#include "host/base/Types.h"

struct SampleInfo;
struct ProjektInfo;
class ProgressTracker;

constexpr LONG kOverviewFactor = 128;
// Channels longer than this (stored samples) are left to the peak thread.
constexpr LONGLONG kForegroundOverviewLimit = 2646000;

// The peak values of `sampleCount` stored samples of one type (1, 2, 4 bytes)
// and interleave (1, 2) into `out` (same type), one per 128 frames and side;
// the short tail gives a last value of its own. Returns the values written.
LONGLONG ComputeOverviewValues(const void* samples, LONG type, LONG interleave, LONGLONG sampleCount, void* out);

extern volatile LONG g_OverviewPause;  // set while a project waits for the peak thread to leave it

void BuildSubSample(SampleInfo* si, LONGLONG start, LONGLONG count, int showProgress, ProgressTracker* tracker);
int BuildProjectSubSamples(ProjektInfo* project, LONGLONG start, LONGLONG count);
void BuildSubSubSample(SampleInfo* si, LONGLONG start, LONGLONG count, int showProgress);
void BuildProjectSubSubSamples(ProjektInfo* project, LONGLONG start, LONGLONG count, int showProgress);
void CheckGraphicDataCurrent(ProjektInfo* project, const char* path);
