// What the benchmark programs share: the clock, elapsed seconds, the
// folder for their scratch files, running a shell command quietly and
// pumping the calling thread's messages.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/user/MessageQueue.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// TMPDIR (else /tmp), with a trailing slash.
inline std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = t && *t ? t : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Runs a command with its output discarded; true when it succeeded.
inline bool Sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Dispatches every message waiting for the calling thread.
inline void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Pumps until `done` holds or `limit` seconds passed, resting `restMicros`
// between rounds.
template <typename Done>
bool PumpUntil(Done done, double limit, int restMicros = 1000) {
  const auto start = Clock::now();
  while (Seconds(start) < limit) {
    Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(restMicros));
  }
  return done();
}

}  // namespace bench
