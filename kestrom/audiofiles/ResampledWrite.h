// 16-bit samples written into the open audio file, as they are or converted
// to another rate by linear interpolation on an integer phase.
#pragma once

#include <cstdint>

#include "kestrom/platform/Files.h"

// The audio file that recordings and conversions write into (0: none open).
FileRef& OpenAudioFile();
// Writes count 16-bit samples at a sample position of the open audio file
// (byte offset 2 x position): 0, or the file layer's error.
int32_t WriteSamples16(const int16_t* buffer, int32_t position, int32_t count);

struct ResampleRecord {
  int32_t filePosition;   // where the next output sample goes in the file
  int32_t outputRate;     // a
  int32_t inputRate;      // b
  int32_t inputWritten;   // input samples taken so far
  int32_t bufferSamples;  // the size of the caller's output buffer
};

// Converts count input samples from the input to the output rate into
// buffer-sized pieces written at the record's position; each call starts
// its phase afresh. 1, or -1 after "[3][Couldn't write new data][Abort]".
int WriteResampled(ResampleRecord* record, int16_t* buffer, const int16_t* samples, int32_t count);
