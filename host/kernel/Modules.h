// Modules: the program and the shared libraries it loads by name.
//
// A library name "X.dll" or "X" stands for "X.so" or "libX.so" (matched
// without regard to case when no file has the exact name). A name with a
// folder is looked for in that folder only; a bare name in the program's
// folder, then through the system's library search. Loading a library again
// gives the same handle and counts up; FreeLibrary counts down and unloads at
// zero. The program's own handle is fixed for the whole run.
#pragma once

#include "host/base/Errors.h"
#include "host/base/Types.h"

// A function of no particular type, cast by the caller to the real one. The
// return type is void rather than the platform's INT_PTR: the compiler takes
// void() as compatible with every function type, so callers' casts do not
// trip -Wcast-function-type.
typedef void(WINAPI* FARPROC)();

// NULL with ERROR_MOD_NOT_FOUND when no library loads.
HMODULE LoadLibrary(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
// NULL with ERROR_PROC_NOT_FOUND for a missing name and for any ordinal
// (MAKEINTRESOURCE): the libraries here export by name only.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// NULL: the program. A name: a library loaded already (no count is taken).
HMODULE GetModuleHandle(LPCSTR moduleName);
// The full path of the program (NULL or its handle) or of a library.
// Returns the characters copied without the terminator; when the path does
// not fit it is cut to size - 1 characters and terminated, and the result is
// `size` with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

namespace host {
// Makes a system library name ("riched20") one the host provides itself:
// LoadLibrary of it succeeds and counts without loading anything. Safe
// during static initialisation.
bool RegisterHostModule(const char* stem);
// A provided library with functions: GetProcAddress finds them by name.
struct HostExport {
  const char* name;
  FARPROC proc;
};
bool RegisterHostModule(const char* stem, const HostExport* exports, size_t count);
// Test switches of a provided library: absent (LoadLibrary fails with
// ERROR_MOD_NOT_FOUND; handles taken before stay valid), or one export not
// found (null: all found again).
void SetHostModuleAbsent(const char* stem, bool absent);
void SetHostModuleHiddenExport(const char* stem, const char* name);
}  // namespace host
