/*
 * Answers system queries with fixed values for the version and memory layout, and with POSIX
 * lookups for the processor count, the environment and the names. Text from the system is taken as
 * UTF-8 and converted to the ANSI code page before it is measured, so sizes count converted bytes.
 * The functions keep no state of their own and can be called in any order.
 */
#include "host/kernel/System.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/Strings.h"

extern char** environ;

BOOL GetVersionEx(LPOSVERSIONINFO info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

// Packs the same 5.1 build 2600 that GetVersionEx fills in, giving 0x0A280105; the two must change
// together.
DWORD GetVersion() { return 5u | (1u << 8) | (2600u << 16); }

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  if (processors < 1) processors = 1;
  if (processors > 64) processors = 64;
  info->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwPageSize = 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>((static_cast<uintptr_t>(1) << 47) - 0x10001);
  // One bit per processor: four give 0xF. A shift by 64 would be undefined, so the full mask is a
  // case of its own.
  info->dwActiveProcessorMask =
      processors >= 64 ? ~static_cast<DWORD_PTR>(0) : (static_cast<DWORD_PTR>(1) << processors) - 1;
  info->dwNumberOfProcessors = static_cast<DWORD>(processors);
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
  info->wProcessorRevision = 0;
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  // Works on magnitudes so that one rounding rule serves both signs. The denominator is widened
  // before it is negated, because -INT_MIN does not fit in an int.
  const uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
  const uint64_t d = denominator < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(denominator))
                                     : static_cast<uint64_t>(denominator);
  // Adding half the divisor rounds to nearest: 5 * 1 / 2 becomes (5 + 1) / 2 = 3, and -5 gives -3.
  const uint64_t q = (p + d / 2) / d;
  if (negative) {
    // The negative side reaches one further, down to INT_MIN.
    if (q > static_cast<uint64_t>(INT_MAX) + 1) return -1;
    return static_cast<int>(-static_cast<int64_t>(q));
  }
  if (q > static_cast<uint64_t>(INT_MAX)) return -1;
  return static_cast<int>(q);
}

namespace {

// The value of a variable by exact name, else by a name that differs only in case.
const char* FindVariable(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos) return nullptr;
  if (const char* exact = std::getenv(name.c_str())) return exact;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Lengths are compared first, so PATH does not match the start of PATHEXT.
    if (eq && static_cast<size_t>(eq - *e) == name.size() && host::EqualNoCase(std::string_view(*e, name.size()), name))
      return eq + 1;
  }
  return nullptr;
}

}  // namespace

DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size) {
  const char* raw = name ? FindVariable(host::AnsiToUtf8(name)) : nullptr;
  if (!raw) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const std::string value = host::Utf8ToAnsi(raw);
  // For the value abc, a size of 3 returns 4 and copies nothing; a size of 4 copies and returns 3.
  if (!buffer || value.size() >= size) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return static_cast<DWORD>(value.size());
}

BOOL GetComputerName(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) std::strcpy(host, "localhost");
  std::string name = host;
  name = name.substr(0, name.find('.'));
  name = host::UpperString(host::Utf8ToAnsi(name));
  // Cut before the size check, so a 16-byte buffer fits any host name.
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL GetUserName(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  passwd entry;
  passwd* found = nullptr;
  char scratch[4096];
  // The strings in entry point into scratch, so the name is copied out here. USER and then a fixed
  // name stand in when there is no account entry.
  if (getpwuid_r(geteuid(), &entry, scratch, sizeof scratch, &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  if (name.empty())
    if (const char* user = std::getenv("USER")) name = user;
  if (name.empty()) name = "user";
  name = host::Utf8ToAnsi(name);
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}
