// Times the hand-off from the wave-out done callback to the refill on the
// null device: four buffers of 128 frames at 48 kHz, each returned buffer
// passed to a refill thread that copies the next 128 frames into it and
// writes it again, for 60 s (BENCH_SECONDS overrides). Reports the median
// callback-to-refill latency against a reference that drives the same refill
// thread from a plain thread waking at the buffers' due times, and counts
// late buffers (written after the device had played everything before them).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/WaveOut.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 128;
constexpr int kBuffers = 4;
constexpr int kBlock = 4;  // 16-bit stereo

// Returned headers waiting for the refill thread, with the time each came back.
struct Handoff {
  std::mutex m;
  std::condition_variable cv;
  WAVEHDR* ring[64] = {};
  int64_t at[64] = {};
  int first = 0, count = 0;
  bool stop = false;

  void Push(WAVEHDR* h, int64_t ns) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (count < 64) {
        ring[(first + count) % 64] = h;
        at[(first + count) % 64] = ns;
        ++count;
      }
    }
    cv.notify_one();
  }
  bool Pop(WAVEHDR** h, int64_t* ns) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return count > 0 || stop; });
    if (count == 0) return false;
    *h = ring[first];
    *ns = at[first];
    first = (first + 1) % 64;
    --count;
    return true;
  }
};

struct Result {
  std::vector<double> latencyUs;
  long late = 0;
  long buffers = 0;
};

void CALLBACK Done(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (message == WOM_DONE)
    reinterpret_cast<Handoff*>(instance)->Push(reinterpret_cast<WAVEHDR*>(param1), host::MonotonicNanoseconds());
}

std::vector<BYTE> SineSource() {
  std::vector<BYTE> s(static_cast<size_t>(kRate) * kBlock);
  for (int i = 0; i < kRate; ++i) {
    auto v = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440.0 * i / kRate)));
    std::memcpy(&s[static_cast<size_t>(i) * kBlock], &v, 2);
    std::memcpy(&s[static_cast<size_t>(i) * kBlock + 2], &v, 2);
  }
  return s;
}

// The refill loop: copies the next frames into each returned header and
// writes it (when `device` is null only the copy is done).
void Refill(HWAVEOUT device, Handoff& handoff, const std::vector<BYTE>& source, long firstSequence, Result& r,
            int64_t endNs) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  size_t offset = 0;
  long sequence = firstSequence;
  WAVEHDR* h;
  int64_t at;
  while (handoff.Pop(&h, &at)) {
    std::memcpy(h->lpData, &source[offset], kFrames * kBlock);
    offset = (offset + kFrames * kBlock) % source.size();
    if (device) {
      MMTIME t{};
      t.wType = TIME_SAMPLES;
      waveOutGetPosition(device, &t, sizeof t);
      if (static_cast<long>(t.u.sample) >= sequence * kFrames) ++r.late;
      if (host::MonotonicNanoseconds() < endNs) waveOutWrite(device, h, sizeof(WAVEHDR));
    }
    r.latencyUs.push_back((host::MonotonicNanoseconds() - at) / 1000.0);
    ++r.buffers;
    ++sequence;
  }
}

Result RunDevice(double seconds) {
  Result r;
  Handoff handoff;
  std::vector<BYTE> source = SineSource();
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = kRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = kBlock;
  f.nAvgBytesPerSec = kRate * kBlock;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, 0, &f, reinterpret_cast<DWORD_PTR>(&Done), reinterpret_cast<DWORD_PTR>(&handoff),
                  CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "bench_audio_latency: the null device cannot be opened\n");
    std::exit(1);
  }
  std::vector<std::vector<char>> data(kBuffers, std::vector<char>(kFrames * kBlock));
  std::vector<WAVEHDR> headers(kBuffers);
  int64_t end = host::MonotonicNanoseconds() + static_cast<int64_t>(seconds * 1e9);
  std::thread refill([&] { Refill(device, handoff, source, kBuffers, r, end); });
  for (int i = 0; i < kBuffers; ++i) {
    headers[i].lpData = data[i].data();
    headers[i].dwBufferLength = kFrames * kBlock;
    waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
    waveOutWrite(device, &headers[i], sizeof(WAVEHDR));
  }
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(end)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last buffers come back
  {
    std::lock_guard<std::mutex> lock(handoff.m);
    handoff.stop = true;
  }
  handoff.cv.notify_all();
  refill.join();
  waveOutReset(device);
  for (auto& h : headers) waveOutUnprepareHeader(device, &h, sizeof h);
  waveOutClose(device);
  return r;
}

// The same refill thread, woken by a plain thread at each buffer's due time.
Result RunReference(double seconds) {
  Result r;
  Handoff handoff;
  std::vector<BYTE> source = SineSource();
  std::vector<std::vector<char>> data(kBuffers, std::vector<char>(kFrames * kBlock));
  std::vector<WAVEHDR> headers(kBuffers);
  for (int i = 0; i < kBuffers; ++i) headers[i].lpData = data[i].data();
  std::thread refill([&] { Refill(nullptr, handoff, source, 0, r, 0); });
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  const int64_t t0 = host::MonotonicNanoseconds();
  const long count = static_cast<long>(seconds * kRate / kFrames);
  for (long n = 1; n <= count; ++n) {
    int64_t due = t0 + n * kFrames * 1000000000LL / kRate;
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due)));
    handoff.Push(&headers[n % kBuffers], host::MonotonicNanoseconds());
  }
  {
    std::lock_guard<std::mutex> lock(handoff.m);
    handoff.stop = true;
  }
  handoff.cv.notify_all();
  refill.join();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  return r;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main() {
  setenv("HOST_AUDIO", "null", 1);
  double seconds = 60;
  if (const char* s = std::getenv("BENCH_SECONDS"); s && std::atof(s) > 0) seconds = std::atof(s);
  Result ours = RunDevice(seconds);
  Result reference = RunReference(std::min(seconds, 10.0));
  double a = Percentile(ours.latencyUs, 0.5), b = Percentile(reference.latencyUs, 0.5);
  std::printf(
      "bench audio-latency: ours %.1f us, reference %.1f us, ratio %.2f (late buffers %ld of %ld, 99th percentile "
      "%.1f us against %.1f us)\n",
      a, b, a > 0 ? b / a : 0.0, ours.late, ours.buffers, Percentile(ours.latencyUs, 0.99),
      Percentile(reference.latencyUs, 0.99));
  return 0;
}
