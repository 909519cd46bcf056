// The mixer's master switches by mix effect code (MixFxCode), the shared
// vocabulary of the master section: 2 equalizer (master flag 0x400000, set
// means off), 38 and 70 the plug-ins after and before the master effects
// (flag 0x800, set means on; only while a plug-in graph exists), 69 the
// distortion (flag 0x8000000, set means on), and the master chain's
// effects 4 (dynamics, 236), 32 (FFT filter, 202), 35 (dehisser, 201), 36
// (multiband stereo enhancer, 235) and 37 (type 234, which the factory does
// not build): on means on and not bypassed. 71, the master volume, cannot
// be switched.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// 1 on, 0 off; -1 for a code outside the vocabulary, -2 when the project
// has no master or the code's effect or graph is absent.
LONG IsMasterFxOn(ProjektInfo* project, LONG code);
// 0 done; -1 and -2 as above (71 answers -2).
LONG SwitchMasterFx(ProjektInfo* project, LONG code, BOOL on);
