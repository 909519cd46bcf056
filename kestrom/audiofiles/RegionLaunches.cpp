/*
 * Clears bytes 24 to 35 of an event, tagging 27 and 33.
 */
#include "kestrom/audiofiles/RegionLaunches.h"

#include <cstring>

void ConvertOldRegionLaunch(uint8_t* event) {
  for (int cell = 4; cell < 6; ++cell) {
    std::memset(event + 6 * cell, 0, 6);
    event[6 * cell + 3] = 0xBC;
  }
}
