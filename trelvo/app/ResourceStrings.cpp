#include "trelvo/app/ResourceStrings.h"

#include "host/kernel/Modules.h"
#include "host/user/Resources.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/Locks.h"

namespace {
char gSharedText[kResStringSize];
thread_local char tUnlockedText[kResStringSize];

void Load(UINT id, char* out, size_t size) {
  if (LoadString(GetModuleHandle(nullptr), id, out, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size)) == 0)
    out[0] = '\0';
}
}  // namespace

char* LoadResString(UINT id, char* buffer, size_t size) {
  EnsureProgramResources();
  if (buffer) {
    if (size) Load(id, buffer, size);
    return buffer;
  }
  CEffectLock lock;
  if (!lock.IsHeld()) {
    // The shared text may only be written under the lock; a refused request
    // gets the text in a buffer of the calling thread instead.
    Load(id, tUnlockedText, sizeof tUnlockedText);
    return tUnlockedText;
  }
  Load(id, gSharedText, sizeof gSharedText);
  return gSharedText;
}
