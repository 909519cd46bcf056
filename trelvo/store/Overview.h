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

// Texts of the overview calculation in the string table.
enum : UINT {
  IDS_GRAPHIC_DATA_STALE = 1044,
  IDS_REBUILD_GRAPHIC = 21394,
  IDS_IGNORE_GRAPHIC = 21395,
  IDS_CALCULATING_GRAPHIC_DATA = 21396,
};

// The peak values of `sampleCount` stored samples of one type (1, 2, 4 bytes)
// and interleave (1, 2) into `out` (same type), one per 128 frames and side;
// the short tail gives a last value of its own. Returns the values written.
LONGLONG ComputeOverviewValues(const void* samples, LONG type, LONG interleave, LONGLONG sampleCount, void* out);

extern volatile LONG g_OverviewPause;  // set while a project waits for the peak thread to leave it

// The remembered answer to the question whether stale overview data is
// rebuilt (bits of the program's run-time state: 0x8 rebuild, 0x10 ignore;
// cleared before a wave file or hard-disk project is opened), and the
// do-not-ask-again option set from the question's check box.
enum : DWORD { GRAPHIC_ANSWER_REBUILD = 0x8, GRAPHIC_ANSWER_IGNORE = 0x10 };
extern DWORD g_GraphicDataAnswer;
extern LONG g_GraphicDataNoQuestion;

// The next level of `si` (a channel or a level-1 record) over a range of
// stored samples. A level's tail (the frames behind its last whole block of
// 128) counts towards its last value; nothing is written past its length.
void BuildSubSample(SampleInfo* si, LONGLONG start, LONGLONG count, int showProgress, ProgressTracker* tracker);
// Levels 1 and 2 of every channel over a range of frames; Escape can abort
// it. Returns 1 when every channel was built (the project's overview is then
// complete), 0 otherwise.
int BuildProjectSubSamples(ProjektInfo* project, LONGLONG start, LONGLONG count);
// Whether the values of a level 1 read from its file hold up against the
// channel's samples (a few of them are computed again); a file cut short or
// left unwritten by a failed write does not.
bool OverviewMatchesSamples(SampleInfo* si, SampleInfo* level1);
// Level 2 from level 1, over the level-1 values of a range of stored samples
// of the channel (count 0: the whole level 1).
void BuildSubSubSample(SampleInfo* si, LONGLONG start, LONGLONG count, int showProgress);
void BuildProjectSubSubSamples(ProjektInfo* project, LONGLONG start, LONGLONG count, int showProgress);
// Asks for the rebuild of overview data older than the project's sample file.
void CheckGraphicDataCurrent(ProjektInfo* project, const char* path);
