// The crash log "Crash.log" in the program's folder: internal failures and
// out-of-memory reports are appended to it.
#pragma once

#include "host/base/Types.h"

// Appends the text and a line end. With `withHeader` a new entry begins: a
// separator line, the program's title and the local date and time. Returns
// the result of closing the file, 0 when it cannot be opened.
int WriteCrashLog(const char* text, int withHeader);

// The crash log's full path.
const char* GetCrashLogPath();
