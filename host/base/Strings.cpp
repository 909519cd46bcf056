#include "host/base/Strings.h"

#include <cstring>

namespace host {

char UpperChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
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

void CopyBounded(char* dst, size_t size, std::string_view src) {
  if (!dst || size == 0) return;
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

}  // namespace host

int lstrlen(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) src = "";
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
  return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<unsigned char>(
      host::LowerChar(static_cast<char>(reinterpret_cast<ULONG_PTR>(s))))));
}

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
