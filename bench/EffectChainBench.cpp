// An 8-member effect chain pulled the way the render pulls an object's
// chain, over 10 minutes of float stereo at 44.1 kHz in 4096-frame blocks,
// timed against a plain loop that copies the same input and applies the
// same eight gains in the same order, in one run (ratio = loop time / ours,
// above 1 is faster). The outputs are compared, and every allocation made
// after the first block is counted (through a replaced operator new): the
// benchmark fails when there is one.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CountedAllocations.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"

namespace {

constexpr LONG kRate = 44100;
constexpr LONGLONG kFrames = 600LL * kRate;
constexpr LONG kBlock = 4096;
constexpr float kGains[8] = {1.01f, 0.99f, 1.02f, 0.98f, 1.005f, 0.995f, 1.0f, 0.5f};

// The gain kernel both sides run: the same machine code, four samples a
// step.
__attribute__((noinline)) void ApplyGain(float* f, LONG n, float g) {
  LONG i = 0;
  for (; i + 4 <= n; i += 4) {
    f[i] *= g;
    f[i + 1] *= g;
    f[i + 2] *= g;
    f[i + 3] *= g;
  }
  for (; i < n; ++i) f[i] *= g;
}

// A gain effect on float stereo blocks.
class Gain : public CAudioEffect {
 public:
  explicit Gain(float g) : CAudioEffect(0, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH) { DefineParameter(0, "gain", 0.0f, 4.0f, g); }
  LONG GetEffectType() override { return 500; }
  int CalcEffect(void* samples, DWORD bytes) override {
    ApplyGain(static_cast<float*>(samples), static_cast<LONG>(bytes / 4), GetParameterValue(0));
    return 0;
  }
};

// One second of a stereo signal, repeated.
struct Source {
  EffectPull pull{};
  const float* loop = nullptr;
  LONGLONG next = 0;  // the next frame
  static void Copy(float* out, LONG frames, const float* loop, LONGLONG& next) {
    for (LONG done = 0; done < frames;) {
      const LONG at = static_cast<LONG>(next % kRate);
      const LONG n = std::min<LONG>(frames - done, kRate - at);
      std::memcpy(out + 2 * done, loop + 2 * at, static_cast<size_t>(n) * 8);
      done += n;
      next += n;
    }
  }
  static int Fill(EffectPull* r) {
    auto* s = reinterpret_cast<Source*>(r);
    Copy(static_cast<float*>(r->ep_Buffer), r->ep_Bytes / 8, s->loop, s->next);
    return 1;
  }
};

// One pass of ours: the chain pulled block by block; the seconds taken.
double RunChain(CAudioEffChain* chain, Source& src, std::vector<float>& out, double* checksum, long* afterFirst) {
  src.next = 0;
  *checksum = 0.0;
  const auto start = bench::Clock::now();
  for (LONGLONG pos = 0; pos < kFrames; pos += kBlock) {
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(kBlock, kFrames - pos));
    if (chain->FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(n) * 8, &src.pull, PULL_OBJECT_SOURCE,
                                        static_cast<LONG>(pos), FORMAT_FLOAT_STEREO, FORMAT_FLOAT_STEREO, &Source::Fill) != 0)
      return -1.0;
    *checksum += out[0] + out[2 * n - 1];
    if (pos == 0 && afterFirst) *afterFirst = gAllocations.load();
  }
  return bench::Seconds(start);
}

// One pass of the plain loop.
double RunLoop(const std::vector<float>& loop, std::vector<float>& out, double* checksum) {
  LONGLONG next = 0;
  *checksum = 0.0;
  const auto start = bench::Clock::now();
  for (LONGLONG pos = 0; pos < kFrames; pos += kBlock) {
    const LONG n = static_cast<LONG>(std::min<LONGLONG>(kBlock, kFrames - pos));
    Source::Copy(out.data(), n, loop.data(), next);
    for (float g : kGains) ApplyGain(out.data(), 2 * n, g);
    *checksum += out[0] + out[2 * n - 1];
  }
  return bench::Seconds(start);
}

}  // namespace

int main() {
  std::vector<float> loop(2 * kRate);
  for (LONG i = 0; i < kRate; ++i) {
    loop[2 * i] = static_cast<float>(0.5 * std::sin(i * 0.0625));
    loop[2 * i + 1] = static_cast<float>(0.5 * std::cos(i * 0.031));
  }
  CAudioEffChain* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  for (float g : kGains) chain->AddEffect(new Gain(g));
  std::vector<float> ours(2 * kBlock), reference(2 * kBlock);
  Source src;
  src.loop = loop.data();
  // Best of three interleaved passes each; allocations are counted from the
  // end of the very first block on.
  double best[2] = {1e30, 1e30}, sums[2] = {0.0, 0.0};
  long afterFirst = 0;
  bool same = true;
  for (int round = 0; round < 3; ++round) {
    const double t = RunChain(chain, src, ours, &sums[0], round == 0 ? &afterFirst : nullptr);
    if (t < 0) {
      std::fprintf(stderr, "bench effect_chain: the chain failed\n");
      return 1;
    }
    best[0] = std::min(best[0], t);
    best[1] = std::min(best[1], RunLoop(loop, reference, &sums[1]));
    // The same work: the last blocks and the running sums agree.
    for (LONG i = 0; i < 2 * kBlock; ++i) same = same && ours[i] == reference[i];
    same = same && sums[0] == sums[1];
  }
  const long allocations = gAllocations.load() - afterFirst;
  chain->CloseEffect();
  std::printf("bench effect_chain_8_members: ours %.1f ms, reference %.1f ms, ratio %.2f\n", best[0] * 1e3,
              best[1] * 1e3, best[1] / best[0]);
  std::printf("bench effect_chain_8_members realtime: ours %.0f x, reference %.0f x, ratio %.2f\n", 600.0 / best[0],
              600.0 / best[1], best[1] / best[0]);
  if (!same) {
    std::fprintf(stderr, "bench effect_chain: the chain's output differs from the plain loop's\n");
    return 1;
  }
  if (allocations != 0) {
    std::fprintf(stderr, "bench effect_chain: %ld allocations after the first block\n", allocations);
    return 1;
  }
  return 0;
}
