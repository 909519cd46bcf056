/*
 * Asks for a marker name, given a buffer with room for one character and the null.
 */
#include "trelvo/settings/ViewDialogs.h"

#include "trelvo/arrange/RangeDialogs.h"

bool AskMarkerName(char* name, size_t size) {
  if (!name || size < 2) return false;
  if (!AskName("Marker", size - 1, name, size)) return false;
  return name[0] != '\0';
}
