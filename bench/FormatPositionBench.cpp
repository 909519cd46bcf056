// Times FormatPosition in each time unit against snprintf of a number in
// the same run: 1 000 000 calls each, positions stepping through an hour.
#include <chrono>
#include <cstdio>
#include <memory>

#include "trelvo/app/TimeFormats.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kCalls = 1000000;

// The empty asm claims to read the buffer through p and to touch memory, so the compiler must
// really write the text on each pass instead of dropping the formatting as unused.
inline void Clobber(void* p) { asm volatile("" : : "r"(p) : "memory"); }

double FormatNs(ProjektInfo* project) {
  char out[64];
  auto start = Clock::now();
  for (long i = 0; i < kCalls; ++i) {
    // 158760000 is 3600 s * 44100, an hour at the rate main sets. Steps of 3331 samples (about
    // 75.5 ms) first wrap at i = 47662, to 2122. The product reaches about 3.33e9, so the modulo
    // must come before the cast to LONG.
    FormatPosition(project, static_cast<LONG>(i * 3331 % 158760000), out, 0, 1);
    Clobber(out);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
}

// Same positions, buffer and Clobber as FormatNs, so the loop's own cost weighs equally on both
// sides of the ratio.
double SnprintfNs() {
  char out[64];
  auto start = Clock::now();
  for (long i = 0; i < kCalls; ++i) {
    std::snprintf(out, sizeof out, "%ld", i * 3331 % 158760000);
    Clobber(out);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
}

}  // namespace

int main() {
  auto project = std::make_unique<ProjektInfo>();
  project->pi_Rate = 44100;
  project->pi_Beats = 4;
  project->pi_BeatUnit = 4;
  project->pi_Tempo = 120.0;
  project->pi_Resolution = 384;
  const struct {
    LONG unit;
    const char* name;
  } units[] = {{TF_SAMPLES, "samples"},       {TF_MILLISECONDS, "ms"},       {TF_BARS_BEATS, "bars"},
               {TF_CD_MSF, "cd"},             {TF_SMPTE_MS, "smpte_ms"},     {TF_SMPTE_24, "smpte24"},
               {TF_SMPTE_25, "smpte25"},      {TF_SMPTE_2997_DROP, "smpte2997drop"},
               {TF_SMPTE_2997, "smpte2997"},  {TF_SMPTE_30, "smpte30"},      {TF_FEET_35MM, "feet35"},
               {TF_FEET_16MM, "feet16"}};
  for (const auto& u : units) {
    // FormatNs takes no unit, so the choice reaches it through the project.
    project->pi_TimeFormat = u.unit;
    FormatNs(project.get());  // warm-up
    const double ours = FormatNs(project.get());
    // Timed again for each unit, so both sides of a ratio are measured back to back.
    const double reference = SnprintfNs();
    std::printf("bench format_position_%s: ours %.1f ns/call, reference %.1f ns/call, ratio %.2f\n", u.name, ours,
                reference, reference / ours);
  }
  // Must run before the return, where the unique_ptr deletes the project.
  FreeProjectFileState(project.get());
  return 0;
}
