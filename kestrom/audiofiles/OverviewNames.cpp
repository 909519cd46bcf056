/*
 * Derives overview file names from audio file names, changing them in place.
 */
#include "kestrom/audiofiles/OverviewNames.h"

#include <cstring>

#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/platform/Files.h"

void MakeOverviewName(char* name, OverviewChannel channel) {
  const char* ext = channel == OverviewChannel::Left ? ".ovl" : channel == OverviewChannel::Right ? ".ovr" : ".ovm";
  int dot = FindExtension(name);
  size_t at = dot >= 0 ? static_cast<size_t>(dot) : std::strlen(name);
  // Four characters and the terminating zero must fit; a name too long for that is left unchanged.
  if (at + 5 > static_cast<size_t>(kFileSpecField)) return;
  std::memcpy(name + at, ext, 5);
}

void SetOverviewExtension(char* name) {
  char copy[kFileSpecField];
  std::strncpy(copy, name, sizeof copy - 1);
  copy[sizeof copy - 1] = 0;
  const int index = MatchSplitExtension(copy, 0);
  // Even matches are left files and odd ones right, so a name without a split extension, such as
  // "take.wav", becomes "take.ovm".
  MakeOverviewName(name, index < 0 ? OverviewChannel::Mono : (index & 1) ? OverviewChannel::Right : OverviewChannel::Left);
}
