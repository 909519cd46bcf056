#include "host/base/Format.h"

#include <cstdio>
#include <cstring>

namespace host {
namespace {

enum class Size { Default, Short, Char, Long32, Long64, Pointer, LongDouble };

// Appends one converted item; `directive` is a C conversion directive (flags, width,
// precision) without length modifier and conversion.
template <typename T>
void AppendNumber(std::string& out, const std::string& directive, const char* length, char conv, T value) {
  std::string f = directive + length + conv;
  char small[128];
  int n = std::snprintf(small, sizeof small, f.c_str(), value);
  if (n < 0) return;
  if (n < static_cast<int>(sizeof small)) {
    out.append(small, n);
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), f.c_str(), value);
  out.append(big.data(), n);
}

void AppendString(std::string& out, int width, int precision, bool left, const char* s) {
  if (!s) s = "(null)";
  size_t len = std::strlen(s);
  if (precision >= 0 && static_cast<size_t>(precision) < len) len = static_cast<size_t>(precision);
  size_t pad = (width > 0 && static_cast<size_t>(width) > len) ? static_cast<size_t>(width) - len : 0;
  if (!left) out.append(pad, ' ');
  out.append(s, len);
  if (left) out.append(pad, ' ');
}

}  // namespace

std::string FormatV(const char* format, va_list args) {
  std::string out;
  if (!format) return out;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
      out.append(p, n);
      p += n;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    std::string directive = "%";
    bool left = false;
    while (*p && std::strchr("-+ #0", *p)) {
      if (*p == '-') left = true;
      directive += *p++;
    }
    int width = -1;
    if (*p == '*') {
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        directive += '-';
        width = -width;
      }
      directive += std::to_string(width);
      ++p;
    } else {
      if (*p >= '0' && *p <= '9') width = 0;
      while (*p >= '0' && *p <= '9') {
        width = width * 10 + (*p - '0');
        directive += *p++;
      }
    }
    int precision = -1;
    if (*p == '.') {
      directive += *p++;
      precision = 0;
      if (*p == '*') {
        precision = va_arg(args, int);
        if (precision < 0) precision = -1;
        directive += std::to_string(precision < 0 ? 0 : precision);
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') {
          precision = precision * 10 + (*p - '0');
          directive += *p++;
        }
      }
    }
    Size size = Size::Default;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      size = Size::Long64;
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      size = Size::Long32;
      p += 3;
    } else if (*p == 'I' || *p == 'z' || *p == 't') {
      size = Size::Pointer;
      ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
      size = Size::Long64;
      p += 2;
    } else if (*p == 'l' || *p == 'w') {
      size = Size::Long32;
      ++p;
    } else if (p[0] == 'h' && p[1] == 'h') {
      size = Size::Char;
      p += 2;
    } else if (*p == 'h') {
      size = Size::Short;
      ++p;
    } else if (*p == 'L') {
      size = Size::LongDouble;
      ++p;
    }
    char conv = *p;
    if (!conv) break;
    ++p;
    switch (conv) {
      case 'd':
      case 'i': {
        if (size == Size::Long64) {
          AppendNumber(out, directive, "ll", 'd', va_arg(args, long long));
        } else if (size == Size::Pointer) {
          AppendNumber(out, directive, "ll", 'd', static_cast<long long>(va_arg(args, intptr_t)));
        } else {
          int v = va_arg(args, int);
          if (size == Size::Short) v = static_cast<short>(v);
          if (size == Size::Char) v = static_cast<signed char>(v);
          AppendNumber(out, directive, "", 'd', v);
        }
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        if (size == Size::Long64) {
          AppendNumber(out, directive, "ll", conv, va_arg(args, unsigned long long));
        } else if (size == Size::Pointer) {
          AppendNumber(out, directive, "ll", conv, static_cast<unsigned long long>(va_arg(args, uintptr_t)));
        } else {
          unsigned v = va_arg(args, unsigned);
          if (size == Size::Short) v = static_cast<unsigned short>(v);
          if (size == Size::Char) v = static_cast<unsigned char>(v);
          AppendNumber(out, directive, "", conv, v);
        }
        break;
      }
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        std::string one(1, c);
        AppendString(out, width, -1, left, one.c_str());
        break;
      }
      case 's':
      case 'S':
        AppendString(out, width, precision, left, va_arg(args, const char*));
        break;
      case 'p': {
        // The platform prints pointers as upper-case hex digits of full width.
        uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        AppendNumber(out, "%0" + std::to_string(sizeof(void*) * 2), "ll", 'X', static_cast<unsigned long long>(v));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (size == Size::LongDouble)
          AppendNumber(out, directive, "L", conv, va_arg(args, long double));
        else
          AppendNumber(out, directive, "", conv, va_arg(args, double));
        break;
      case 'n':
        // Writing through an argument pointer is never honoured.
        (void)va_arg(args, void*);
        break;
      default:
        out += '%';
        out += conv;
        break;
    }
  }
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatV(format, args);
  va_end(args);
  return s;
}

}  // namespace host

int wvnsprintf(LPSTR buffer, int size, LPCSTR format, va_list args) {
  if (!buffer || size <= 0) return 0;
  std::string s = host::FormatV(format, args);
  size_t n = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int wnsprintf(LPSTR buffer, int size, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvnsprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

int wvsprintf(LPSTR buffer, LPCSTR format, va_list args) { return wvnsprintf(buffer, 1025, format, args); }

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintf(buffer, format, args);
  va_end(args);
  return n;
}
