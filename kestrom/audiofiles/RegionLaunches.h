// What the song model asks of the audio files part for region launches.
#pragma once

#include <cstdint>

// Turns an audio-region launch of the old format, whose two extra cells were
// just inserted at its byte 24, into the crossfade format: the two cells are
// cleared and tagged 0xBC.
void ConvertOldRegionLaunch(uint8_t* event);
