// The switches and editors of the master section's effects by mix effect
// code (MixFxCode): 2 equalizer (master flag 0x400000, set means off), 38
// and 70 the plug-ins after and before the master effects (flag 0x800), 69
// the distortion (flag 0x8000000), and the master chain's effects 4
// (dynamics, 236), 32 (FFT filter, 202), 35 (dehisser, 201), 36 (multiband
// stereo enhancer, 235) and 37 (type 234): on means on and not bypassed.
// Every other code, 71 (the master volume) among them, is not handled.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Switch modes.
enum : LONG {
  MASTER_FX_QUERY = -2,
  MASTER_FX_TOGGLE = -1,
  MASTER_FX_OFF = 0,
  MASTER_FX_ON = 1,
  MASTER_FX_OFF_UNLESS_IN_USE = 2,
  MASTER_FX_ON_IF_IN_USE = 3,
  MASTER_FX_IN_USE = 4,
};
// The state (0 or 1) of the code's effect of mixer channel n (0 the
// master) after the mode; -1 for a code not handled or a channel that does
// not exist. In use: the equalizer has an active band, the channel has a
// plug-in graph (both only asked in modes 2 to 4), the chain holds the
// effect; the distortion always. Without the chain's effect nothing is
// switched, and the state answered is the one asked for.
LONG SwitchMasterFx(ProjektInfo* project, LONG code, LONG mode, LONG channel);
// Set by the mixer window: shows a switched state on the code's control
// (for the chain's effects after every call, for the flags on a change).
extern void (*g_ShowMasterFxState)(ProjektInfo* project, LONG code, LONG state);

// EditMasterFx flags.
enum : LONG { MASTER_FX_EDIT_SWITCH_ON = 1, MASTER_FX_EDIT_OFF_UNLESS_IN_USE = 2 };
// Opens the editor of the code's effect of mixer channel n: for the chain's
// effects their own editor on the master chain (made first when the
// channel has none), switched on and with its settings put back on
// Cancel; for the distortion (69) the distortion dialog on the channel's
// dynamics block. The section's own equalizer and plug-in editors are the
// mixer window's. 1; 0 without the channel, for the plug-ins, or when
// the channel has no chains.
LONG EditMasterFx(ProjektInfo* project, LONG code, LONG channel, LONG flags);
// The editor of a master stage asked for through its chain entry: -2
// without an open virtual project, else EditMasterFx (switched on first)
// and 2.
LONG OpenMasterFxEditor(LONG code, ProjektInfo* project);
