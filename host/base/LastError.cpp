/*
 * Keeps one error code per thread, starting at ERROR_SUCCESS.
 */
#include "host/base/Errors.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD code) { tLastError = code; }
