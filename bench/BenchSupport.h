// What the benchmark programs share: the clock, elapsed seconds, the
// folder for their scratch files, running a shell command quietly, pumping
// the calling thread's messages and writing test WAV files.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "host/user/MessageQueue.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A folder of this run's own in TMPDIR (else /tmp), made with mkdtemp (so
// mode 0700 and a name nobody could take before us) and removed with what
// it holds when the program ends; with a trailing slash. Empty when it
// cannot be made.
inline std::string TempFolder() {
  static const std::string folder = [] {
    const char* t = std::getenv("TMPDIR");
    std::string pattern = t && *t ? t : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += "bench.XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("bench scratch folder");
      return std::string();
    }
    static const std::string made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return pattern + "/";
  }();
  return folder;
}

// Writes a file's pages back and drops them from the system cache, so that
// the next reader takes it from the disk, as a reader that bypasses the
// cache does; false when that could not be done.
inline bool DropFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return ok;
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

// A 16-bit WAV of `frames` frames of `channels` channels (1 or 2) whose
// values count through long cycles (a different one on each side); false
// when it could not be written whole.
inline bool WriteCountingWav(const std::string& path, long frames, int channels, unsigned rate = 44100) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const unsigned bytes = static_cast<unsigned>(frames) * 2u * static_cast<unsigned>(channels);
  auto u32 = [&](unsigned v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](unsigned short v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(static_cast<unsigned short>(channels));
  u32(rate);
  u32(rate * 2 * static_cast<unsigned>(channels));
  u16(static_cast<unsigned short>(2 * channels));
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  std::vector<short> block(static_cast<size_t>(channels) * 65536);
  bool ok = true;
  for (long frame = 0; frame < frames && ok; frame += 65536) {
    const long n = std::min<long>(65536, frames - frame);
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        block[static_cast<size_t>(channels * i + c)] =
            static_cast<short>(((frame + i) * (7 + 6 * c)) % (60001 - 9980 * c) - (30000 - 4990 * c));
    ok = std::fwrite(block.data(), 2u * static_cast<size_t>(channels), static_cast<size_t>(n), f) ==
         static_cast<size_t>(n);
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace bench
