// String functions of the platform on its ANSI code page (1252), and the
// case-insensitive comparisons the host uses for names, keys and sections.
#pragma once

#include <string>
#include <string_view>

#include "host/base/Types.h"

int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
// Copies at most max-1 characters and always terminates (max > 0).
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int max);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
LPSTR CharUpper(LPSTR s);
LPSTR CharLower(LPSTR s);
DWORD CharUpperBuff(LPSTR s, DWORD length);
DWORD CharLowerBuff(LPSTR s, DWORD length);

namespace host {
// Case mapping of one code page 1252 character.
char UpperChar(char c);
char LowerChar(char c);
std::string UpperString(std::string_view s);
// Ordinal comparison after upper-casing both sides (<0, 0, >0).
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
// The system's strings are code page 1252; Linux file names, environment and
// X11 texts are UTF-8. A character without a 1252 form becomes '?'; bytes that
// are not valid UTF-8 are taken as 1252 characters.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// Copies into a fixed buffer with truncation and termination (size > 0).
void CopyBounded(char* dst, size_t size, std::string_view src);
// One program argument as a command line holds it: in double quotes when it
// is empty or has blanks or quotes, a quote inside and the backslashes right
// before it escaped with backslashes.
std::string QuotedArgument(std::string_view arg);
}  // namespace host
