/*
 * Formats a failed check or a free text into a 256-byte stack buffer and sends it to the debugger
 * output; a longer text is cut to 255 characters.
 */
#include "OrvuDS/DSound/CheckReport.h"

#include <cstdarg>
#include <cstdio>

#include "host/base/Debug.h"

namespace quarnds {

void ReportCheck(const char* location, const char* expression) {
  char text[256];
  std::snprintf(text, sizeof text, "%serror : '%s' assertion failed\n", location, expression);
  OutputDebugString(text);
  OutputDebugString("\n");
}

void ReportText(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugString(text);
  OutputDebugString("\n");
}

}  // namespace quarnds
