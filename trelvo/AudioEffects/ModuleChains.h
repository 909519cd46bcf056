// The real-time modules that the effect menu runs offline on a wave
// project: equalizer, dynamics, stereo enhancer, echo and delay, denoiser
// and dehisser. Each module key has one cached chain, built on first use
// and kept until the program ends; its editor opens on the chain's first
// effect, and when confirmed the chain runs over the range (the whole
// project when none is marked) through the object effect run, with one
// undo step "Effect".
#pragma once

#include "host/base/Types.h"

class CAudioEffChain;
class CAudioEffect;
struct ProjektInfo;

// Module keys of the effect commands.
enum : LONG {
  MODULE_KEY_DENOISER = 34,
  MODULE_KEY_DEHISSER = 35,
  MODULE_KEY_DYNAMICS = 77,
  MODULE_KEY_EQUALIZER = 78,
  MODULE_KEY_STEREO = 79,
  MODULE_KEY_ECHO = 80,
};

// The module's chain slot: the first row with the key (or the first free
// row) of the table; the chain is built there when missing and `create` is
// set. Null when the key has no row or the chain is missing.
CAudioEffChain** GetRealtimeChain(LONG key, int create);
// The effect types of the key's row and their count (0 for no row).
LONG GetRealtimeChainTypes(LONG key, const LONG** types);
// Closes the cached chains (program end and tests).
void FreeRealtimeChains();

// Writes the chain's output for frames start..end of `source` into
// `destination` (the source when null) from frame `position`, as a
// temporary object over the range that carries the chain: an OFFLINE_*
// result of the object effect run.
int ApplyModuleChain(ProjektInfo* destination, ProjektInfo* source, CAudioEffChain** chain, LONG start, LONG end,
                     LONG position);

// The key's editor on the first effect of its chain: the chain slot when it
// ended with OK, null when cancelled or when the key has no chain.
CAudioEffChain** ConfirmModuleChain(LONG key);

// The module command: the key's editor, then the chain over the range of
// the wave project, in place with an undo step. 1 when it ran; 0 when the
// project is no writable wave project, the key has no chain, the editor was
// cancelled, the undo copy was stopped or the run changed nothing.
int RunModuleChainOffline(ProjektInfo* project, LONG key);

namespace trelvo::test {
// The editor's answer instead of its dialog: 1 confirmed, 0 cancelled, -1
// the dialog again.
void SetModuleEditorAnswer(int answer);
}  // namespace trelvo::test
