// The reference of the real-time playback benchmarks: a plain player on the
// host's wave-out device (the same device, buffer size and count as ours).
// Its refill thread, woken through a queue by the device's done callback,
// reads the next frames of each 16-bit stereo WAV file (pread), sums them as
// floats, rounds them to 16 bits and writes the buffer again. Every refill
// is timed from taking the buffer to writing it back; a refill that finds
// the device with nothing left to play counts as late.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/WaveOut.h"

namespace bench {

// Refill times in ns and the late refills.
struct RefillFigures {
  std::vector<int64_t> refillNs;
  long late = 0;
};

// The fraction of the buffer period that the refills used: the 99th
// percentile and the worst.
struct PeriodUse {
  double p99 = 0, worst = 0;
  long late = 0, buffers = 0;
};

inline PeriodUse Summarise(std::vector<int64_t> ns, long late, double periodNs) {
  PeriodUse u;
  u.late = late;
  u.buffers = static_cast<long>(ns.size());
  if (ns.empty()) return u;
  std::sort(ns.begin(), ns.end());
  u.p99 = static_cast<double>(ns[std::min(ns.size() - 1, ns.size() * 99 / 100)]) / periodNs;
  u.worst = static_cast<double>(ns.back()) / periodNs;
  return u;
}

// Where the sample data of a WAV file starts (its "data" chunk), or 0.
inline off_t WavDataOffset(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  unsigned char h[12];
  off_t at = 0;
  if (std::fread(h, 1, 12, f) == 12 && std::memcmp(h, "RIFF", 4) == 0) {
    at = 12;
    unsigned char c[8];
    while (std::fseek(f, at, SEEK_SET) == 0 && std::fread(c, 1, 8, f) == 8) {
      const uint32_t size = c[4] | c[5] << 8 | c[6] << 16 | static_cast<uint32_t>(c[7]) << 24;
      if (std::memcmp(c, "data", 4) == 0) {
        std::fclose(f);
        return at + 8;
      }
      at += 8 + size + (size & 1);
    }
  }
  std::fclose(f);
  return 0;
}

namespace plain {
struct Handoff {
  std::mutex m;
  std::condition_variable cv;
  WAVEHDR* ring[64] = {};
  int first = 0, count = 0;
  bool stop = false;
  std::atomic<int> inDevice{0};
};

inline void CALLBACK Done(HDRVR, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (message != WOM_DONE) return;
  auto* h = reinterpret_cast<Handoff*>(instance);
  h->inDevice.fetch_sub(1);
  {
    std::lock_guard<std::mutex> lock(h->m);
    h->ring[(h->first + h->count) % 64] = reinterpret_cast<WAVEHDR*>(param1);
    ++h->count;
  }
  h->cv.notify_one();
}
}  // namespace plain

// Plays the files together on wave-out device 0 for `seconds`.
inline RefillFigures PlayPlain(const std::vector<std::string>& files, LONG rate, LONG frames, LONG buffers,
                               double seconds) {
  RefillFigures figures;
  std::vector<int> fds;
  std::vector<off_t> at;
  for (const std::string& f : files) {
    fds.push_back(open(f.c_str(), O_RDONLY | O_CLOEXEC));
    at.push_back(WavDataOffset(f));
  }
  plain::Handoff handoff;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = static_cast<DWORD>(rate) * 4;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&plain::Done), reinterpret_cast<DWORD_PTR>(&handoff),
                  CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    for (int fd : fds) close(fd);
    return figures;
  }
  const size_t bytes = static_cast<size_t>(frames) * 4;
  std::vector<std::vector<char>> data(static_cast<size_t>(buffers), std::vector<char>(bytes));
  std::vector<WAVEHDR> headers(static_cast<size_t>(buffers));
  figures.refillNs.reserve(static_cast<size_t>(seconds * rate / frames) + 64);
  std::vector<int16_t> piece(static_cast<size_t>(frames) * 2);
  std::vector<float> mix(static_cast<size_t>(frames) * 2);
  auto fill = [&](WAVEHDR* h) {
    std::fill(mix.begin(), mix.end(), 0.0f);
    for (size_t f = 0; f < fds.size(); ++f) {
      if (pread(fds[f], piece.data(), bytes, at[f]) != static_cast<ssize_t>(bytes)) continue;
      at[f] += static_cast<off_t>(bytes);
      for (size_t i = 0; i < mix.size(); ++i) mix[i] += piece[i] * (1.0f / 32768.0f);
    }
    int16_t* out = reinterpret_cast<int16_t*>(h->lpData);
    for (size_t i = 0; i < mix.size(); ++i)
      out[i] = static_cast<int16_t>(std::lrint(std::clamp(mix[i] * 32768.0f, -32768.0f, 32767.0f)));
  };
  const int64_t end = host::MonotonicNanoseconds() + static_cast<int64_t>(seconds * 1e9);
  std::thread refill([&] {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    for (;;) {
      WAVEHDR* h;
      {
        std::unique_lock<std::mutex> lock(handoff.m);
        handoff.cv.wait(lock, [&] { return handoff.count > 0 || handoff.stop; });
        if (handoff.count == 0) return;
        h = handoff.ring[handoff.first];
        handoff.first = (handoff.first + 1) % 64;
        --handoff.count;
      }
      const int64_t start = host::MonotonicNanoseconds();
      if (start >= end) continue;
      if (handoff.inDevice.load() == 0) ++figures.late;
      fill(h);
      handoff.inDevice.fetch_add(1);
      waveOutWrite(device, h, sizeof(WAVEHDR));
      figures.refillNs.push_back(host::MonotonicNanoseconds() - start);
    }
  });
  for (size_t i = 0; i < headers.size(); ++i) {
    headers[i].lpData = data[i].data();
    headers[i].dwBufferLength = static_cast<DWORD>(bytes);
    waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
    fill(&headers[i]);
    handoff.inDevice.fetch_add(1);
    waveOutWrite(device, &headers[i], sizeof(WAVEHDR));
  }
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(end)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> lock(handoff.m);
    handoff.stop = true;
  }
  handoff.cv.notify_all();
  refill.join();
  waveOutReset(device);
  for (WAVEHDR& h : headers) waveOutUnprepareHeader(device, &h, sizeof h);
  waveOutClose(device);
  for (int fd : fds) close(fd);
  return figures;
}

}  // namespace bench
