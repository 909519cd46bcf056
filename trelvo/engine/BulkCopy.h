// Bulk copy of raw sample bytes between file-based channels: edits of
// hard-disk wave projects (inserting and removing time) move long spans of
// samples inside or between sample files. The bytes go in 4 MB steps
// through the part-aware file layer, the target's level-1 overview follows
// every step, and the target's pages are dropped at the end so that they
// are read again. The backward form works from the end of both spans, so a
// span can move to a later place of the same file.
#pragma once

#include "host/base/Types.h"

struct SampleInfo;

constexpr LONG kBulkCopyStepBytes = 0x400000;

// Both take positions and the count in stored samples, the text id of the
// progress display and whether waiting messages are let through between
// steps. 1 when they ran, 0 when they refused (no file, different sample
// widths, no buffer, a span outside the file or a failed transfer).
int CopySamplesForward(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart,
                       LONGLONG count, UINT textId, int pump);
int CopySamplesBackward(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart,
                        LONGLONG count, UINT textId, int pump);

// The number of steps the last copy ran (for the progress and the tests).
LONG GetLastBulkCopySteps();
