// The format of an audio file as the audio engine needs it to stream the
// file: read from its WAVE or AIFF header.
#pragma once

#include <cstdint>

#include "kestrom/platform/Files.h"

struct AudioFileInfo {
  uint32_t type;       // 'WAVE', 'AIFF' or 0
  int32_t rate;
  int16_t channels;
  int16_t bits;        // 32 with `isFloat` for float data, 64 for double
  int32_t dataOffset;  // byte offset of the first sample frame
  int32_t fileSize;
  int32_t frames;
  bool bigEndian;
  bool isFloat;
};

// Fills `info` from the file's header. When the file cannot be opened:
// 44100 Hz, 16 bits, 1 channel, type 0, and the open error is returned; an
// unreadable header leaves those values and answers 0.
int32_t ReadAudioFileInfo(const FileSpec* spec, AudioFileInfo* info);
