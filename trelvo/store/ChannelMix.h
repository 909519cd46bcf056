// Channel mixing of wave projects: one channel mixed into another over a
// span (the mono fold-down of a two-channel project) and two mono projects
// interleaved into a new stereo wave project.
#pragma once

#include <string>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Mixes `count` samples of `source` from `sourceStart` into `target` from
// `targetStart`: each target sample becomes the mean of the two, so a
// full-scale pair never clips. The span is clamped to both channels. Stops
// when the keep-running flag falls; 1 when every sample was mixed.
int MixChannelIntoChannel(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart,
                          LONGLONG count);

// Writes the larger of the two frame counts into the interleaved `stereo`
// record from position 0: left then right, a side that has run out gives
// silence. Nothing for counts below 1; 1 unless a pointer failed.
int InterleaveChannels(SampleInfo* left, SampleInfo* right, SampleInfo* stereo, LONGLONG leftStart,
                       LONGLONG rightStart, LONGLONG leftFrames, LONGLONG rightFrames);

// The file of a new stereo project made from `base` in `folder` (in/out,
// MAX_PATH), into `name` with its project extension. Unasked: "<base>.RAP"
// for RAM projects, "<base>.<fileLetters>" for hard-disk ones, numbered
// "<base><n>.<letters>" while an open project or a file in the folder has
// the name. Asked: the save dialog titled `titleId`, an existing file only
// after the overwrite question. False when cancelled or refused.
bool NameStereoProject(const std::string& base, bool ram, bool ask, UINT titleId, const char* fileLetters,
                       char* folder, char* name);

// A new stereo wave project from two mono projects: `length` frames, the
// left from `leftStart`, the right from `rightStart` (a shorter side is
// padded with silence). With `askName` the user chooses the file; otherwise
// the name is the left project's (without "_Left"/"_Right") made free among
// open projects. Sources that no VIP uses are closed afterwards. 1 with the
// new project in `out` (may be null), or 0 with nothing changed.
int MergeMonoToStereo(ProjektInfo* left, ProjektInfo* right, LONGLONG leftStart, LONGLONG rightStart, LONGLONG length,
                      int vipUse, int askName, int ram, ProjektInfo** out);
