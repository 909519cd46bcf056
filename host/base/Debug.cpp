#include "host/base/Debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/base/Format.h"

namespace host {

bool DebugOutputEnabled() {
  const char* v = std::getenv("HOST_DEBUG");
  return v && *v && std::string(v) != "0";
}

void DebugPrintf(const char* format, ...) {
  if (!DebugOutputEnabled()) return;
  va_list args;
  va_start(args, format);
  std::string s = FormatV(format, args);
  va_end(args);
  OutputDebugString(s.c_str());
}

}  // namespace host

void OutputDebugString(LPCSTR text) {
  if (!text || !host::DebugOutputEnabled()) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}
