// What the benchmark programs share: the clock, elapsed seconds, the
// folder for their scratch files and running a shell command quietly.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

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

}  // namespace bench
