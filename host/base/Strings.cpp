/*
 * Handles text byte by byte in code page 1252: case mapping, comparison, conversion to and from
 * UTF-8, bounded copying and argument quoting. Comparisons without case go through UpperChar, so
 * lstrcmpi and CompareNoCase agree with CharUpper on which letters match. Both conversions rest on
 * one table for the bytes 0x80 to 0x9F and pass through a code point for each character. The
 * platform functions at the end add null handling on top of the host functions or the C library.
 */
#include "host/base/Strings.h"

#include <cstring>

namespace host {

char UpperChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // Lower-case letters here lie 32 above their capitals, so 0xE9 gives 0xC9. 0xF7 is the division
  // sign and its partner 0xD7 the multiplication sign, so neither may be mapped. 0xDF (sharp s)
  // has no capital in the code page and stays as it is.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  // These letters have their capitals in the 0x80 to 0x9F block, where the distance of 32 does not
  // hold.
  switch (c) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch;
  }
}

char LowerChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  switch (c) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return ch;
  }
}

std::string UpperString(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperChar(c);
  return r;
}

// Bytes are compared unsigned, so accented letters sort after ASCII. Upper-casing also decides the
// order of signs between the two cases: '_' (0x5F) comes after 'B' (0x42), so "a_" sorts after
// "ab". When one text is a prefix of the other, the shorter comes first.
int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(UpperChar(a[i]));
    unsigned char y = static_cast<unsigned char>(UpperChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {
// Code points of the bytes 0x80..0x9F of code page 1252 (0 = unassigned).
const char32_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// An unassigned byte such as 0x81 becomes U+0081, which CodePointToAnsi turns back into 0x81, so
// the round trip loses nothing.
char32_t AnsiToCodePoint(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh1252[c - 0x80] ? kHigh1252[c - 0x80] : c;
  return c;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC takes this branch and gives E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char CodePointToAnsi(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<char>(cp);
  // The zero entries cannot match by accident, because code point 0 has already returned above.
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] == cp) return static_cast<char>(0x80 + i);
  // U+0081 goes back to its byte, but U+0080 becomes '?', since byte 0x80 already stands for
  // U+20AC.
  if (cp >= 0x80 && cp < 0xA0 && !kHigh1252[cp - 0x80]) return static_cast<char>(cp);
  return '?';
}
}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(out, AnsiToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // 0xC0 and 0xC1 could only start overlong forms and bytes from 0xF5 up lie beyond Unicode, so
    // they count as no lead byte.
    size_t extra = (c >= 0xC2 && c < 0xE0) ? 1 : (c >= 0xE0 && c < 0xF0) ? 2 : (c >= 0xF0 && c < 0xF5) ? 3 : 0;
    // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes.
    char32_t cp = extra ? (c & (0x3F >> extra)) : c;
    bool valid = extra > 0;
    for (size_t k = 1; valid && k <= extra; ++k) {
      if (i + k >= utf8.size()) {
        valid = false;
        break;
      }
      unsigned char d = static_cast<unsigned char>(utf8[i + k]);
      if ((d & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!valid) {
      // Plain ASCII, or a byte that starts no valid sequence: keep it as is.
      out += static_cast<char>(c);
      // Only one byte is consumed, so the bytes after a broken lead are examined afresh and may
      // start a valid sequence themselves.
      ++i;
      continue;
    }
    out += CodePointToAnsi(cp);
    i += extra + 1;
  }
  return out;
}

void CopyBounded(char* dst, size_t size, std::string_view src) {
  if (!dst || size == 0) return;
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

std::string QuotedArgument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // The run of backslashes is already in the output; adding as many again plus one doubles the
      // run and escapes the quote. One backslash before a quote thus becomes three.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  // Backslashes at the end are doubled too, or the last would escape the closing quote.
  quoted.append(backslashes, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace host

int lstrlen(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) src = "";
  // memmove allows the two strings to overlap; the caller must provide room for the terminator.
  std::memmove(dst, src, std::strlen(src) + 1);
  return dst;
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int max) {
  if (!dst || max <= 0) return dst;
  host::CopyBounded(dst, static_cast<size_t>(max), src ? src : "");
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (src) std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
  return dst;
}

int lstrcmp(LPCSTR a, LPCSTR b) {
  int r = std::strcmp(a ? a : "", b ? b : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int lstrcmpi(LPCSTR a, LPCSTR b) { return host::CompareNoCase(a ? a : "", b ? b : ""); }

LPSTR CharUpper(LPSTR s) {
  if (!IS_INTRESOURCE(s)) {
    for (char* p = s; *p; ++p) *p = host::UpperChar(*p);
    return s;
  }
  // A single character passed in the low word.
  return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<unsigned char>(
      host::UpperChar(static_cast<char>(reinterpret_cast<ULONG_PTR>(s))))));
}

LPSTR CharLower(LPSTR s) {
  if (!IS_INTRESOURCE(s)) {
    for (char* p = s; *p; ++p) *p = host::LowerChar(*p);
    return s;
  }
  // Going through unsigned char keeps a character above 0x7F from being sign-extended into the
  // upper bits of the result.
  return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<unsigned char>(
      host::LowerChar(static_cast<char>(reinterpret_cast<ULONG_PTR>(s))))));
}

// Works on a count, not up to a terminator, so zeros inside the buffer are passed over like other
// characters.
DWORD CharUpperBuff(LPSTR s, DWORD length) {
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = host::UpperChar(s[i]);
  return length;
}

DWORD CharLowerBuff(LPSTR s, DWORD length) {
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = host::LowerChar(s[i]);
  return length;
}
