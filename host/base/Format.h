// Text formatting with the platform's rules: "%ld" and "%lu" are 32-bit (a
// LONG is 32 bits there), "%I64d"/"%lld" are 64-bit, "%I" is pointer-sized,
// "%h" is 16-bit, floating conversions as in C. A null "%s" prints "(null)".
#pragma once

#include <cstdarg>
#include <string>

#include "host/base/Types.h"

// wsprintf writes at most 1024 characters plus the terminator, as the
// platform's does; callers give a buffer of at least 1025 characters or a
// format whose result is known to fit.
int wsprintf(LPSTR buffer, LPCSTR format, ...);
int wvsprintf(LPSTR buffer, LPCSTR format, va_list args);

// Bounded forms: write at most size-1 characters and always terminate
// (size > 0). Return the number of characters written.
int wnsprintf(LPSTR buffer, int size, LPCSTR format, ...);
int wvnsprintf(LPSTR buffer, int size, LPCSTR format, va_list args);

namespace host {
// The same formatting into a string of any length.
std::string Format(const char* format, ...);
std::string FormatV(const char* format, va_list args);
}  // namespace host
