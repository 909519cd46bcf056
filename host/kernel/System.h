// System information: the version the host reports, processors and pages,
// MulDiv, the environment, the computer's and the user's names.
#pragma once

#include "host/base/Errors.h"
#include "host/base/Types.h"

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_ENVVAR_NOT_FOUND
#define ERROR_ENVVAR_NOT_FOUND 203L
#endif

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFO, *POSVERSIONINFO, *LPOSVERSIONINFO;

// The host reports an NT-family system, version 5.1 build 2600. The caller
// sets dwOSVersionInfoSize; another size fails with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionEx(LPOSVERSIONINFO info);
// Major version in the low byte, minor in the next, build in the high word
// (bit 31 clear: NT family).
DWORD GetVersion();

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_INTEL_PENTIUM 586

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    } s;
  } u;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// Processors online, page size 4096, allocation granularity 65536.
void GetSystemInfo(LPSYSTEM_INFO info);

// a * b / c with a 64-bit intermediate, rounded to nearest (halves away from
// zero); -1 when c is 0 or the result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);

// The value's length without the terminator, or, when the buffer is too
// small, the size needed including it; 0 with ERROR_ENVVAR_NOT_FOUND for a
// variable that is not set. The name matches without regard to case when no
// variable has the exact name. Values are given in code page 1252.
DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size);

#define MAX_COMPUTERNAME_LENGTH 15

// The host name up to its first '.', in capitals, at most 15 characters.
// *size is the buffer's size in, the length without the terminator out;
// ERROR_BUFFER_OVERFLOW (and the size needed in *size) when it does not fit.
BOOL GetComputerName(LPSTR buffer, LPDWORD size);
// The login name. *size is the buffer's size in, the length with the
// terminator out; ERROR_INSUFFICIENT_BUFFER (and the size needed) when it
// does not fit.
BOOL GetUserName(LPSTR buffer, LPDWORD size);
