// The title text of a project window: file name, channel layout, sample
// format, rate, length, memory and the modified star.
#pragma once

#include <string>

#include "host/base/Types.h"

struct ProjektInfo;

// Format-flags bit of a stereo wave project.
constexpr DWORD kStereoFormatBit = 0x80;
// Format-flags bit: the title keeps the file's own extension.
constexpr DWORD kNameWithoutExtensionBit = 0x1;

// "%s  %s %ld Bit %ld Hz L: %s M: %s%s - destructive" for a wave project
// ("32 Bit (Float)" above 16 bits), "%s  %s %ld Hz L: %s%s" for a VIP (its
// length the end of its last object), " %s " of the name otherwise. The
// memory is counted in 64 bits.
std::string BuildProjectTitleText(ProjektInfo* project);
// What the project's document is titled: the title text, or the project's
// name while it has no channels or tracks.
std::string DocumentTitleText(ProjektInfo* project);
// The memory text: channels per record x bytes per sample x records x
// length, with digit groups.
std::string ProjectMemoryText(const ProjektInfo* project);
