// Times the part switches of the sound-device library's ORVU driver on the
// null device: the host answers every part and stamps its arrival; each
// period is compared with the ideal one (4096 frames at 44100 Hz, 92.88 ms)
// over 60 s (BENCH_SECONDS overrides), and the p99 of the deviation is
// reported. The reference is a plain ALSA writer of the same 4096-frame
// blocks to the default device where a sound card exists, else a plain
// thread that sleeps to the same absolute deadlines at the streaming
// thread's priority (what the null device itself keeps to).
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "OrvuDS/DSound/Library.h"
#include "bench/BenchSupport.h"
#include "OrvuDS/DSound/OrvuInterface.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"

namespace {

constexpr int kFrames = 4096;
constexpr int kRate = 44100;
constexpr double kIdealMs = 1000.0 * kFrames / kRate;

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The p99 of |period - ideal| over the stamps, in ms.
double P99Jitter(const std::vector<double>& stamps) {
  std::vector<double> d;
  for (size_t i = 1; i < stamps.size(); ++i) d.push_back(std::fabs(stamps[i] - stamps[i - 1] - kIdealMs));
  if (d.empty()) return NAN;
  std::sort(d.begin(), d.end());
  return d[std::min(d.size() - 1, static_cast<size_t>(0.99 * d.size()))];
}

class Host : public IOrvuCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IOrvuCallback ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  LONG PartSwitch(LONG counter) override {
    if (count < stamps.size()) stamps[count++] = NowMs();
    for (LONG c = 0; c < 2; ++c) {
      _ORVUxfer* x = driver->GetTransfer(counter, 0, c);
      if (!x) continue;
      auto* s = static_cast<int16_t*>(x->data);
      for (LONG f = 0; f < x->frames; ++f) s[f * x->interleave] = 0;
    }
    driver->CompleteTransfer(counter, 0);
    return 0;
  }
  IOrvuDriver* driver = nullptr;
  std::vector<double> stamps;
  std::atomic<size_t> count{0};
};

std::vector<double> Ours(double seconds) {
  Host host;
  host.stamps.resize(static_cast<size_t>(seconds * 1000 / kIdealMs) + 8);
  IClassFactory* factory = nullptr;
  const CLSID any = {};
  DllGetClassObject(any, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  IUnknown* inner = nullptr;
  factory->CreateInstance(&host, IID_IUnknown, reinterpret_cast<void**>(&inner));
  factory->Release();
  void* d = nullptr;
  inner->QueryInterface(IID_IOrvuDriver, &d);
  host.driver = static_cast<IOrvuDriver*>(d);
  std::vector<double> out;
  const LONG opened = host.driver->Open();
  if (opened != 0 || host.driver->GetFramesPerPart(0) != kFrames) {
    std::fprintf(stderr, "bench orvu_part_switch: the driver opened with %d and %d frames a part\n",
                 static_cast<int>(opened), static_cast<int>(host.driver->GetFramesPerPart(0)));
  } else {
    host.driver->SetPosition(0);
    host.driver->BeforeStart(-1, 0);
    host.count = 0;  // part 0 is answered before the start
    host.driver->Start();
    const double end = NowMs() + seconds * 1000;
    while (NowMs() < end) {
      timespec t = {0, 100 * 1000 * 1000};
      nanosleep(&t, nullptr);
    }
    host.driver->Stop();
    host.driver->AfterStop();
    out.assign(host.stamps.begin(), host.stamps.begin() + host.count);
  }
  host.driver->Close();
  host.driver->Release();
  inner->Release();
  return out;
}

// A plain writer to the default ALSA device; empty when there is no card.
std::vector<double> AlsaWriter(double seconds) {
  std::vector<double> stamps;
  int card = -1;
  if (snd_card_next(&card) < 0 || card < 0) return stamps;
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return stamps;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kRate, 0,
                         2 * 1000000u * kFrames / kRate) < 0) {
    snd_pcm_close(pcm);
    return stamps;
  }
  std::vector<int16_t> block(2 * kFrames, 0);
  const double end = NowMs() + seconds * 1000;
  while (NowMs() < end) {
    if (snd_pcm_writei(pcm, block.data(), kFrames) < 0) break;
    stamps.push_back(NowMs());
  }
  snd_pcm_close(pcm);
  return stamps;
}

// A plain thread sleeping to absolute deadlines one period apart, at the
// priority of the driver's streaming thread (BENCH_PEER_PRIORITY overrides:
// 15 is the device thread's own).
struct SleeperRun {
  double seconds;
  std::vector<double> stamps;
};

DWORD WINAPI SleeperThread(LPVOID arg) {
  auto* run = static_cast<SleeperRun*>(arg);
  const double seconds = run->seconds;
  std::vector<double>& stamps = run->stamps;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long periodNs = static_cast<long>(1e9 * kFrames / kRate);
  const double end = NowMs() + seconds * 1000;
  while (NowMs() < end) {
    next.tv_nsec += periodNs;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    stamps.push_back(NowMs());
  }
  return 0;
}

std::vector<double> PlainSleeper(double seconds) {
  SleeperRun run{seconds, {}};
  HANDLE thread = CreateThread(nullptr, 0, SleeperThread, &run, CREATE_SUSPENDED, nullptr);
  if (!thread) return {};
  const char* p = std::getenv("BENCH_PEER_PRIORITY");
  SetThreadPriority(thread, p && *p ? std::atoi(p) : THREAD_PRIORITY_ABOVE_NORMAL);
  ResumeThread(thread);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return run.stamps;
}

}  // namespace

int main() {
  setenv("HOST_AUDIO", "null", 1);
  // Settings of the run's own: the driver's defaults.
  setenv("HOST_CONFIG_HOME", (bench::TempFolder() + "config").c_str(), 1);
  const char* s = std::getenv("BENCH_SECONDS");
  const double seconds = s && std::atof(s) > 0 ? std::atof(s) : 60.0;
  const std::vector<double> ours = Ours(seconds);
  std::vector<double> reference = AlsaWriter(seconds);
  const char* kind = "ALSA writer";
  if (reference.size() < 2) {
    reference = PlainSleeper(seconds);
    kind = "plain deadline sleeper, no sound card";
  }
  const double a = P99Jitter(ours), b = P99Jitter(reference);
  if (ours.size() < 2 || !std::isfinite(a)) return 1;
  std::printf("bench orvu_part_switch: ours %.3f ms, reference %.3f ms, ratio %.2f (p99 period jitter, %zu parts, %s)\n",
              a, b, a > 0 ? b / a : 0.0, ours.size(), kind);
  return 0;
}
