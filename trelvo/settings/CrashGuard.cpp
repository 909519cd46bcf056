/*
 * The atomic count of calls in progress lets only the first one write, so a failure raised during
 * logging does not lock the log's mutex again.
 */
#include "trelvo/settings/CrashGuard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "trelvo/settings/CrashLog.h"

namespace {
std::atomic<int> gPending{0};
}  // namespace

int CrashGuard(DWORD code, void*) {
  const int pending = ++gPending;
  if (pending > 100) std::_Exit(3);
  if (pending == 1) {
    char text[96];
    std::snprintf(text, sizeof text, "Exception 0x%08lX while handling a message", static_cast<unsigned long>(code));
    WriteCrashLog(text, 1);
  }
  --gPending;
  return 1;
}
