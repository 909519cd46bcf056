// Sounds played whole: a WAVE resource of a module or a RIFF WAVE image in
// memory, through the wave mapper (the HOST_AUDIO device), one at a time.
#pragma once

#include "host/mm/MmSystem.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_RESOURCE 0x00040004L

// A null sound stops the one playing. With SND_NOSTOP nothing starts while a
// sound plays (FALSE); otherwise the playing one stops first. SND_ASYNC
// returns once the sound has started; without it the call returns when the
// sound has ended. FALSE for a missing resource, an image that is not PCM
// WAVE data, or a device that cannot be opened. File names are not played.
BOOL PlaySound(LPCSTR sound, HMODULE module, DWORD flags);

namespace host::mm {
// Whether a sound started by PlaySound is still playing.
bool SoundPlaying();
}  // namespace host::mm
