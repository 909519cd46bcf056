/*
 * Ignores all four arguments, so null pointers are accepted too.
 */
#include "trelvo/media/TraceSink.h"

void TraceSink(const void*, int, const char*, const void*) {}
