// The engine's stream files and disk schedule (AudioEngine members, see
// AudioEngine.h) and the conversion buffer that wide stream files share.
#pragma once

#include <cstdint>

// Open stream files of more than 4 bytes a frame (they share one buffer).
int32_t SharedConversionUsers();
bool SharedConversionAllocated();
