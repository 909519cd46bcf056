// The playback words of a project: its play flags (the play mode of the
// range), its play-direction and channel word, and the output list of a
// virtual project. They are looked up by project on the main thread; a play
// unit keeps the record's address from its opening on, so that the refill
// reads and changes the words without a look-up.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Play flags.
enum : DWORD {
  PF_LOOP = 0x0,          // loop the range
  PF_ONCE = 0x8,          // play the range once
  PF_BACKWARD = 0x10,     // play backwards
  PF_INTO_LOOP = 0x40,    // a first pass to the range end, then the loop
  PF_FROM_CUT_START = 0x80,
  PF_FROM_CUT_END = 0x100,
  PF_TO_CUT_START = 0x200,
  PF_TO_CUT_END = 0x400,
  PF_OVER_CUT = 0x800,
  PF_LOOP_WINDOW = 0x200000,
  PF_STATE_BITS = 0x3FFFC0,  // bits 6 to 21
};

// The play-direction and channel word.
enum : DWORD {
  PW_CACHE_BUSY = 0x8,    // the disk cache still works for the project
  PW_MONO = 0x40,         // the output is folded to mono
  PW_MUTE_RIGHT = 0x800,  // only the left channel sounds
  PW_MUTE_LEFT = 0x1000,  // only the right channel sounds
};

constexpr int kMaxProjectOutputs = 64;
// An output entry that duplicates another one.
constexpr LONG kDuplicateOutput = -2;

struct ProjectPlayWords {
  const ProjektInfo* pw_Project;
  DWORD pw_Created;     // the project's creation stamp, to tell a reused address
  DWORD pw_PlayFlags;   // a new project plays its range once
  DWORD pw_ChannelWord;
  DWORD pw_ViewFlags;   // the project's second flag word (0x20000: no autoscroll)
  LONG pw_OutputCount;  // virtual projects: one entry per output
  LONG pw_Outputs[kMaxProjectOutputs];  // logical output devices
};

// The record of a project, made on first use (main thread). Null for no project.
ProjectPlayWords* GetProjectPlayWords(const ProjektInfo* project);
// Drops the record of a project that is being closed.
void ForgetProjectPlayWords(const ProjektInfo* project);

DWORD GetProjectPlayFlags(const ProjektInfo* project);
void SetProjectPlayFlags(const ProjektInfo* project, DWORD flags);
// The number of outputs of a virtual project (1 when it has no list).
LONG GetProjectOutputCount(const ProjektInfo* project);
