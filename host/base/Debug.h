// Debugger output: written to stderr when the environment sets HOST_DEBUG.
#pragma once

#include "host/base/Types.h"

void OutputDebugString(LPCSTR text);

namespace host {
bool DebugOutputEnabled();
// Formatted debugger output (the platform's formatting rules).
void DebugPrintf(const char* format, ...);
}  // namespace host
