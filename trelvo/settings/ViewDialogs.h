// A small dialog of the project view's commands: the name of a marker set
// with a name of its own.
#pragma once

#include <cstddef>

// The marker name typed in the name dialog captioned "Marker" (at most
// `size` - 1 characters); false when cancelled or left empty.
bool AskMarkerName(char* name, size_t size);
