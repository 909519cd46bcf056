// Times the level-1 overview build of a 10-minute stereo 16-bit WAV read
// through a file-stored channel, beside `sox FILE -n stat` reading the same
// file in the same run; then a one-hour stereo WAV opened as a wave project,
// whose overview the program's peak thread builds in the background, from
// the open to the finished overview, beside `sox FILE -n stat` reading the
// same file at the peak thread's priority (nice 10, the host's "lowest"),
// run before ours so that nothing of ours is still at work beside it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/PeakThread.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;
using bench::TempFolder;

constexpr LONG kRate = 44100;
constexpr LONG kFrames = kRate * 600;
constexpr int kRounds = 3;

// The one-hour file through the peak thread; 0 or 1 on failure.
int PeakThreadPart() {
  constexpr LONG kHourFrames = kRate * 3600;
  const std::string hour = TempFolder() + "bench-overview-60min.wav";
  if (std::system(("sox -n -b 16 -c 2 -r 44100 '" + hour + "' synth 3600 sine 440 sine 663 vol 0.8 >/dev/null 2>&1")
                      .c_str()) != 0) {
    std::fprintf(stderr, "bench_overview: sox could not make %s\n", hour.c_str());
    return 1;
  }
  auto cleanUp = [&] {
    for (const char* ext : {".wav", ".H0", ".HDP", ".h0", ".hdp"}) {
      std::string companion = hour.substr(0, hour.size() - 4) + ext;
      std::remove(companion.c_str());
    }
  };
  if (!CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_overview: no main frame\n");
    cleanUp();
    return 1;
  }
  auto start = Clock::now();
  const int sox = std::system(("nice -n 10 sox '" + hour + "' -n stat >/dev/null 2>&1").c_str());
  const double reference = Seconds(start);
  EnablePeakThread();
  start = Clock::now();
  ProjektInfo* p = LoadWaveProject(hour.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
  SampleInfo* channel = p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr;
  const bool built = channel && bench::PumpUntil(
                                    [&] {
                                      return !(channel->si_Flags2 & SF2_PEAKS_PENDING) &&
                                             !(p->pi_Status & PS_OVERVIEW_INCOMPLETE) &&
                                             !(p->pi_Options & PO_PEAKS_REQUESTED);
                                    },
                                    1800.0, 5000);
  const double ours = Seconds(start);
  if (p) DeleteProjekt(p);
  StopPeakCalculation();
  if (!built) {
    std::fprintf(stderr, "bench_overview: the peak thread did not build the overview of %s\n", hour.c_str());
    cleanUp();
    return 1;
  }
  cleanUp();
  if (sox != 0) {
    std::fprintf(stderr, "bench_overview: sox stat failed\n");
    return 1;
  }
  std::printf("bench overview-60min-stereo16-peak-thread: ours %.1f Mframes/s, reference %.1f Mframes/s, ratio %.2f\n",
              kHourFrames / ours / 1e6, kHourFrames / reference / 1e6, reference / ours);
  return 0;
}

}  // namespace

int main() {
  const std::string wav = TempFolder() + "bench-overview-10min.wav";
  const std::string make = "sox -n -b 16 -c 2 -r 44100 '" + wav +
                           "' synth 600 sine 440 sine 663 vol 0.8 >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "bench_overview: sox could not make %s\n", wav.c_str());
    return 1;
  }
  if (!InitGlobalInfo()) {
    std::fprintf(stderr, "bench_overview: no data model root\n");
    return 1;
  }

  // The WAV as the samples of a file-stored channel, read only; its level 1
  // in memory.
  SampleParams params{};
  params.sp_Length = kFrames;
  params.sp_Bits = 16;
  params.sp_FlagsWord = 0x1;
  params.sp_CreationFlags = 6 | SI_WAV_FILE | SI_STEREO;
  char name[MAX_PATH];
  std::snprintf(name, sizeof name, "%s", wav.c_str());
  SampleInfo* si = CreateSample(nullptr, &params, name, 1);
  SampleParams level{};
  level.sp_Length = kFrames / kOverviewFactor;
  level.sp_Bits = 16;
  level.sp_CreationFlags = SI_RAM | SI_STEREO;
  SampleInfo* level1 = si ? CreateSample(nullptr, &level, nullptr, 1) : nullptr;
  if (!si || !level1) {
    std::fprintf(stderr, "bench_overview: cannot open %s as a channel\n", wav.c_str());
    return 1;
  }
  si->si_Overview = level1;
  level1->si_Level = 1;

  const std::string stat = "sox '" + wav + "' -n stat >/dev/null 2>&1";
  double ours = 0, reference = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    BuildSubSample(si, 0, si->si_Length, 0, nullptr);
    double t = Seconds(start);
    if (kFrames / t > ours) ours = kFrames / t;
    start = Clock::now();
    if (std::system(stat.c_str()) != 0) {
      std::fprintf(stderr, "bench_overview: sox stat failed\n");
      return 1;
    }
    t = Seconds(start);
    if (kFrames / t > reference) reference = kFrames / t;
  }
  // A build that stopped early would time nothing: every value of the tone
  // is well above silence.
  for (auto* b = FirstEntry<BlockEntry>(&level1->si_Blocks); b; b = NextEntry(b))
    for (LONG i = 0; i < b->be_Bytes / 2; ++i)
      if (reinterpret_cast<const SHORT*>(b->be_Memory)[i] < 16384) {
        std::fprintf(stderr, "bench_overview: the overview was not built\n");
        return 1;
      }
  std::printf("bench overview-10min-stereo16: ours %.1f Mframes/s, reference %.1f Mframes/s, ratio %.2f\n",
              ours / 1e6, reference / 1e6, ours / reference);

  std::fflush(stdout);
  DeleteSample(nullptr, level1);
  si->si_Overview = nullptr;
  DeleteSample(nullptr, si);
  std::remove(wav.c_str());
  const int status = PeakThreadPart();
  FreeGlobalInfo();
  return status;
}
