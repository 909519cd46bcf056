// Import of edit decision lists (".edl"): a text file with a header line,
// the sample rate, a table of source files and per track its objects. The
// sources are opened as wave projects and a new virtual project gets one
// track per track of the list and the objects at their positions.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

// The file dialog, then ImportEdl on the chosen file; 1, or 0 when the
// dialog was cancelled.
int ImportEdlCommand();
// Reads the open list; `name` is the file name (the new project's name),
// `path` its full path. With `show` the project gets a window. 1 (also when
// the list was refused with its message).
int ImportEdl(HMMIO file, const char* name, const char* path, int show = 1);
// Copies the text between the first pair of double quotes of `line` into
// `buffer` (at most size - 1 characters; empty without a quote). Returns the
// number of characters of the line consumed, up to the closing quote.
LONG ReadQuotedText(const char* line, char* buffer, LONG size);
