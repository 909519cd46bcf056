// Times the buffer switches of the built-in Null low-latency driver at 128
// and 1024 frames (44100 Hz): each switch is stamped on arrival, each
// period compared with the ideal one, and the p99 of the deviation reported
// over BENCH_SECONDS (60 unless set) per size. The reference is a plain
// thread that sleeps with clock_nanosleep to the same absolute deadlines at
// the same scheduling policy, run at the same time.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "host/asio/Asio.h"

namespace {

constexpr double kRate = 44100;

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Works on gaps between neighbouring stamps, so a constant delay cancels out and only a change in
// lateness counts. Fewer than two stamps leave no gap, and the result is NaN.
double P99(const std::vector<double>& stamps, double idealMs) {
  std::vector<double> d;
  for (size_t i = 1; i < stamps.size(); ++i) d.push_back(std::fabs(stamps[i] - stamps[i - 1] - idealMs));
  if (d.empty()) return NAN;
  std::sort(d.begin(), d.end());
  // For 60 s at 128 frames, 20671 stamps give 20670 deviations, and the one at index 20463 is
  // taken.
  return d[std::min(d.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(d.size())))];
}

// Points at the stamps of the size being measured; OnSwitch uses it unchecked, so it must be set
// before the driver starts.
std::vector<double>* gStamps = nullptr;
AsioTime* OnSwitch(AsioTime* time, long, AsioBool) {
  // Staying within the reserved capacity means push_back never reallocates inside the callback;
  // later switches go unrecorded.
  if (gStamps->size() < gStamps->capacity()) gStamps->push_back(NowMs());
  return time;
}

// The same real-time request the driver makes.
void RealTime() {
  rlimit limit{};
  int priority = 20;
  // Root or an unlimited rlimit keeps 20; otherwise the soft limit caps it, so a limit of 10 gives
  // 10 and a limit of 0 leaves the scheduling policy alone.
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && geteuid() != 0)
    priority = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 20));
  if (priority <= 0) return;
  sched_param param{};
  param.sched_priority = priority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Changes the scheduling of the thread it runs on, hence a thread of its own in main.
std::vector<double> ReferenceLoop(long frames, double seconds) {
  RealTime();
  std::vector<double> stamps;
  const size_t n = static_cast<size_t>(seconds * kRate / static_cast<double>(frames));
  stamps.reserve(n);
  timespec origin;
  clock_gettime(CLOCK_MONOTONIC, &origin);
  const double o = origin.tv_sec * 1e9 + origin.tv_nsec;
  for (size_t part = 1; part <= n; ++part) {
    // Each deadline is counted from the origin, not from the last wake-up, so lateness does not
    // add up. At 128 frames the first is about 2902494 ns after it.
    const double due = o + static_cast<double>(part) * static_cast<double>(frames) * 1e9 / kRate;
    timespec t{static_cast<time_t>(due / 1e9), static_cast<long>(std::fmod(due, 1e9))};
    // The deadline is absolute, so a sleep cut short by a signal can be repeated with the same t.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
    stamps.push_back(NowMs());
  }
  return stamps;
}

}  // namespace

int main() {
  const char* env = std::getenv("BENCH_SECONDS");
  const double seconds = env && std::atof(env) > 0 ? std::atof(env) : 60.0;
  if (FAILED(CoInitialize(nullptr)) || !host::RegisterBuiltInAsioDrivers()) {
    std::fprintf(stderr, "null jitter: the built-in drivers are not registered\n");
    return 1;
  }
  int status = 0;
  for (long frames : {128L, 1024L}) {
    void* p = nullptr;
    if (CoCreateInstance(CLSID_AsioNull, nullptr, CLSCTX_INPROC_SERVER, CLSID_AsioNull, &p) != S_OK) return 1;
    IAsio* d = static_cast<IAsio*>(p);
    std::vector<double> stamps;
    // The 16 spare places take switches that arrive while the reference thread starts up or is
    // being joined.
    stamps.reserve(static_cast<size_t>(seconds * kRate / static_cast<double>(frames)) + 16);
    gStamps = &stamps;
    AsioBufferInfo infos[2] = {{0, 0, {}}, {0, 1, {}}};
    AsioCallbacks callbacks{nullptr, nullptr, nullptr, OnSwitch};
    d->init(nullptr);
    d->setSampleRate(kRate);
    if (d->createBuffers(infos, 2, frames, &callbacks) != kAsioOk || d->start() != kAsioOk) return 1;
    std::vector<double> reference;
    std::thread ref([&] { reference = ReferenceLoop(frames, seconds); });
    // This join sets the length of the measurement: the driver keeps switching until the reference
    // has met its last deadline.
    ref.join();
    // The driver stops before the stamps are read and before the vector behind gStamps goes out of
    // scope.
    d->stop();
    d->disposeBuffers();
    d->Release();
    const double ideal = 1000.0 * static_cast<double>(frames) / kRate;
    const double ours = P99(stamps, ideal), theirs = P99(reference, ideal);
    // Too few stamps on either side fail the run, yet the line is still printed and the next size
    // measured.
    if (stamps.size() < 2 || reference.size() < 2) status = 1;
    std::printf("bench null_driver_switch_jitter_%ld: ours %.4f ms p99 (period %.3f ms, %zu switches), reference %.4f ms "
                "p99, ratio %.2f\n",
                frames, ours, ideal, stamps.size(), theirs, ours > 0 ? theirs / ours : 0.0);
  }
  CoUninitialize();
  return status;
}
