// Copy/Convert of audio files: a file written anew in another file type,
// sample rate or sample width (linear interpolation between neighbouring
// frames for the rate, the engine's sample converters for widths and byte
// orders), and the small dialog that asks for the three.
#pragma once

#include <cstdint>

// What a copy is made as; 0 in a field keeps the source's value.
struct ConvertFormat {
  uint32_t type = 0;  // kTypeWAVE or kTypeAIFF
  int32_t rate = 0;
  int bits = 0;       // 8, 16 or 24
  bool operator==(const ConvertFormat&) const = default;
};

// The format a source of (type, rate, bits) is converted to: the fields
// asked for, the source's where 0.
ConvertFormat ResolvedFormat(const ConvertFormat& asked, uint32_t type, int32_t rate, int bits);

// The frames a conversion from `rate` to `to` writes for `frames` source
// frames: output frame j stands at source position j x rate / to, and only
// positions up to the last source frame are made.
int64_t ConvertedFrames(int64_t frames, int32_t rate, int32_t to);

// Writes the file of a record to a new file at `targetPath` in the format
// asked for (a copy of the bytes when nothing changes). The new file is made
// whole or not at all and never replaces a file; a failure says why. 0 or
// the error.
int32_t ConvertAudioFileTo(int32_t id, const char* targetPath, const ConvertFormat& format);

// The dialog: format, sample rate and resolution, each "As Source" first.
// False when cancelled.
bool AskConvertFormat(ConvertFormat* format);
// The choices the dialog offers (index 0 is "As Source").
constexpr int kConvertRates[] = {0, 22050, 32000, 44100, 48000, 88200, 96000};
constexpr int kConvertBits[] = {0, 8, 16, 24};
