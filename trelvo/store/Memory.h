// Memory by allocation class. Every long-lived block of the editor is taken
// with MyGlobalAlloc and given back with MyGlobalFree; the caller passes the
// block's size and class again when freeing (the allocator keeps no header).
// One byte counter per class feeds the out-of-memory report.
#pragma once

#include "host/base/Types.h"

constexpr int kMemTypeCount = 35;

// Bytes (> 0) in class `memType` (0..34); the third argument is unused.
void* MyGlobalAlloc(LONG bytes, LONG memType, LONG unused = 0);
// Returns the class, or 0 for a null block.
LONG MyGlobalFree(void* block, LONG bytes, LONG memType);

// The bytes currently allocated in a class (0 for a class out of range).
LONG GetMemTypeCount(int memType);
// Whether blocks of a class are cleared to zero when allocated.
bool IsClearedMemType(int memType);
