// The program's built-in sounds: WAVE resources 128 (a short tick) and 129
// (the chime at the end of a MIDI recording), played asynchronously through
// the wave output; a sound that plays is not interrupted.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kSoundTick = 128;
constexpr int kSoundRecordingEnd = 129;

// True when the sound started; false while another one plays, or for a
// resource the program lacks.
bool PlayWaveResource(int id);
// Puts the WAVE resources 128 and 129 among the program's resources.
void RegisterWaveResources();
// The RIFF WAVE image of a built-in sound (22050 Hz, mono, 16 bits), empty
// for another number.
std::vector<uint8_t> BuiltInSound(int id);
