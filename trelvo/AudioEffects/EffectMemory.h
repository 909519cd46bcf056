// Work memory of the effects (delay lines, ring buffers, design scratch):
// allocation class 27 of the store's allocator. A zero count allocates
// nothing; a null block is not freed.
#pragma once

#include "host/base/Types.h"

void* AllocEffectMemory(DWORD bytes);
void FreeEffectMemory(void* block, DWORD bytes);
