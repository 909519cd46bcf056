// The guard around the handling of each message: it records the first
// failure in the crash log and lets the message loop go on; with more than
// 100 failures pending it ends the program.
#pragma once

#include "host/base/Types.h"

// Returns 1: the message is dropped and the loop goes on.
int CrashGuard(DWORD code, void* exceptionRecord);
