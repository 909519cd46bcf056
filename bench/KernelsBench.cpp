// Times the sample store's copy and clear kernels against the C library's
// memcpy and memset on 4 KiB, 64 KiB and 16 MiB blocks.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "trelvo/store/VectorKernels.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the compiler from dropping stores to a buffer nobody reads.
inline void Clobber(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Seconds for `reps` calls.
double TimeReps(const std::function<void()>& op, long reps) {
  auto start = Clock::now();
  for (long i = 0; i < reps; ++i) op();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Repetitions that make one round last about `seconds`.
long Calibrate(const std::function<void()>& op, double seconds) {
  long reps = 1;
  for (;;) {
    double t = TimeReps(op, reps);
    if (t >= seconds / 8) return static_cast<long>(reps * (seconds / t)) + 1;
    reps *= 4;
  }
}

struct Result {
  double ours;
  double reference;
};

// Best throughput in bytes per second of each side over a few interleaved
// rounds; every side runs for at least kRounds * kRoundSeconds.
constexpr int kRounds = 3;
constexpr double kRoundSeconds = 0.08;

Result Measure(const std::function<void()>& ours, const std::function<void()>& reference, size_t bytes) {
  ours();
  reference();
  long repsOurs = Calibrate(ours, kRoundSeconds);
  long repsRef = Calibrate(reference, kRoundSeconds);
  Result best{0, 0};
  for (int r = 0; r < kRounds; ++r) {
    double a = static_cast<double>(bytes) * repsOurs / TimeReps(ours, repsOurs);
    double b = static_cast<double>(bytes) * repsRef / TimeReps(reference, repsRef);
    if (a > best.ours) best.ours = a;
    if (b > best.reference) best.reference = b;
  }
  return best;
}

void Print(const char* name, const char* size, const Result& r) {
  std::printf("bench %s-%s: ours %.2f GB/s, reference %.2f GB/s, ratio %.2f\n", name, size, r.ours / 1e9,
              r.reference / 1e9, r.ours / r.reference);
  std::fflush(stdout);
}

}  // namespace

int main() {
  struct Size {
    size_t bytes;
    const char* label;
  };
  const Size sizes[] = {{4096, "4KiB"}, {65536, "64KiB"}, {16u << 20, "16MiB"}};

  for (const Size& s : sizes) {
    // Page-aligned buffers, touched before timing.
    void* src = std::aligned_alloc(4096, s.bytes);
    void* dst = std::aligned_alloc(4096, s.bytes);
    if (!src || !dst) {
      std::fprintf(stderr, "bench_kernels: out of memory\n");
      return 1;
    }
    std::memset(src, 0x5A, s.bytes);
    std::memset(dst, 0, s.bytes);
    auto ours = [&] {
      FastMemCopy(dst, src, s.bytes);
      Clobber(dst);
    };
    auto reference = [&] {
      std::memcpy(dst, src, s.bytes);
      Clobber(dst);
    };
    Print("FastMemCopy", s.label, Measure(ours, reference, s.bytes));
    auto oursZero = [&] {
      FastMemZero(dst, s.bytes);
      Clobber(dst);
    };
    auto referenceZero = [&] {
      std::memset(dst, 0, s.bytes);
      Clobber(dst);
    };
    Print("FastMemZero", s.label, Measure(oursZero, referenceZero, s.bytes));
    std::free(src);
    std::free(dst);
  }
  return 0;
}
