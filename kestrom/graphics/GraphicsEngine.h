// The graphics engine's start and end: the image libraries of its resource
// folder are loaded at start and freed at the end. A missing folder or
// library only means missing images.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

void GraphicsStart(HINSTANCE instance, const char* resourcePath, int flags);
void GraphicsStop();
// The image libraries loaded now.
const std::vector<HMODULE>& ImageLibraries();
