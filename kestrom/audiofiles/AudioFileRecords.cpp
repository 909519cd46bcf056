#include "kestrom/audiofiles/AudioFileRecords.h"

#include <cstring>

int32_t AudioFileRecordSize(const uint8_t* record) {
  uint16_t count;
  std::memcpy(&count, record + kAudioFileRegionCount, 2);
  return kAudioFileRegions + static_cast<int32_t>(count) * kAudioRegionSize;
}
