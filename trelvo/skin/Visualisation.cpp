#include "trelvo/skin/Visualisation.h"

#include <atomic>

#include "host/kernel/Time.h"

namespace {
std::atomic<LONG> gNotedBuffer{-2};
std::atomic<DWORD> gNotedTime{0};
std::atomic<LONG> gResets{0};
}  // namespace

void NoteOsciBufferSent(LONG index) {
  gNotedBuffer.store(index, std::memory_order_relaxed);
  gNotedTime.store(GetTickCount(), std::memory_order_relaxed);
}

LONG GetNotedOsciBuffer() { return gNotedBuffer.load(std::memory_order_relaxed); }
DWORD GetNotedOsciBufferTime() { return gNotedTime.load(std::memory_order_relaxed); }

void ResetVisualisation(LONG, LONG) {
  gResets.fetch_add(1, std::memory_order_relaxed);
  NoteOsciBufferSent(-2);
}

LONG GetVisualisationResets() { return gResets.load(std::memory_order_relaxed); }

// No visualisation window follows a project while none is open.
LONG GetVisualizedProjectIndex() { return -1; }

bool IsOsciRmsShown() { return false; }
