// The playback parameters of launches (bytes 18 .. 21 of a launch event:
// velocity offset, transposition, dynamics and gate time) applied to the
// events they play, their combination down the folder tree, and turning
// looped launches into copies.
#pragma once

#include <cstdint>

struct LaunchParams {
  int velocity = 0;   // -127 .. 127
  int transpose = 0;  // -127 .. 127
  int dynamics = 6;   // 0 .. 15, 6 neutral
  int gate = 6;       // 0 .. 14, 6 neutral
};

LaunchParams LaunchParamsOf(const uint8_t* launch);
void SetLaunchParams(uint8_t* launch, const LaunchParams& p);
// The parameters of a launch inside another: offsets add (transposition
// folded back by octaves), dynamics and gate time add around the neutral 6.
LaunchParams CombineLaunchParams(const LaunchParams& outer, const LaunchParams& inner);

// ApplyLaunchParams flags.
enum : int {
  kApplyAttributes = 0x01,  // notes lose their notation attributes
  kApplyNotes = 0x02,       // velocity, length and pitch from the parameters
  kApplyDelay = 0x04,       // sequence and region delays into the positions
  kApplyChannels = 0x08,    // channel events take the instrument's channel
  kApplyLoops = 0x10,       // looped launches become copies
  kApplyAskChannels = 0x20, // ask before unifying mixed channels
  kApplyShareCopies = 0x40, // copies made for loops share the sequence
  kApplyClipToEnd = 0x80,   // note ends limited to the sequence end
  kApplyLoopsBeforeNext = 0x100,
  kApplyKeepTranspose = 0x200,
  kApplyKeepVelocity = 0x400,
};

// Applies the parameters of the launches of a folder (the selected ones at
// its top level, everything below them) to the events they play.
void ApplyLaunchParams(int32_t folder, int flags);
// The flags a merge of the folder's selected launches passes to
// ApplyLaunchParams; 0 when a selected launch after the first is a folder.
int PrepareMergeParams(int32_t folder);
// Turns a looped launch of a folder into copies up to the loop's end (or
// the folder's end); `share` lets the copies play the same sequence.
void LoopToCopies(int32_t folder, uint8_t* launch, bool share);
// The combined parameters of every launch from the root down to a
// sequence, and the instrument of the root-level launch (the record track's
// instrument, 16 when that is invalid, for a sequence without a parent).
struct EffectiveParams {
  LaunchParams params;
  int32_t instrument = 16;
};
EffectiveParams EffectiveLaunchParams(int32_t sequence);
// 1 when the folder's selected sequence launches use different instruments.
int SelectedLaunchesDiffer(int32_t folder);
// The answer of the channel question in this run (255: not asked).
int& ChannelQuestionMemory();
