/*
 * Splits off three-digit groups from the low end, then prints them in reverse order behind the
 * sign and the leading digits.
 */
#include "trelvo/app/NumberFormat.h"

#include "host/base/Format.h"

char* FormatSampleCount64(LONGLONG value, char* buffer) {
  constexpr int kBufferSize = 32;
  const bool negative = value < 0;
  // The magnitude as unsigned, so that the smallest value does not overflow.
  ULONGLONG rest = negative ? 0 - static_cast<ULONGLONG>(value) : static_cast<ULONGLONG>(value);
  unsigned groups[4];
  int count = 0;
  while (count < 4 && rest >= 1000) {
    // 2097152 stores 152, then 97, and leaves 2; the padding later prints 97 as 097.
    groups[count++] = static_cast<unsigned>(rest % 1000);
    rest /= 1000;
  }
  int n = wnsprintf(buffer, kBufferSize, negative ? "-%I64u" : "%I64u", rest);
  while (count > 0) n += wnsprintf(buffer + n, kBufferSize - n, ".%03u", groups[--count]);
  return buffer;
}
