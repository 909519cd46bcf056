// What the song block needs of the audio file records of table 11.
#pragma once

#include <cstdint>

constexpr int kAudioFileRegionCount = 202;  // 16-bit count of the region table
constexpr int kAudioFileRegions = 268;      // the first 116-byte region record
constexpr int kAudioRegionSize = 116;

// The size of an audio file record whose size word is 0x8000: its fixed
// part and its region table.
int32_t AudioFileRecordSize(const uint8_t* record);
