// Times the silence scan over the overview of a one-hour stereo project
// (2.48 M overview values, one second of sound and one of silence in turn)
// beside numpy finding the silent runs of the same values; then, in the same
// run, Remove unused Material on a ten-minute stereo hard-disk project that
// 100 objects play five minutes of, beside sox trim writing the same span.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/VipBenchSupport.h"
#include "trelvo/arrange/SilenceMarkers.h"
#include "trelvo/arrange/UnusedMaterial.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr LONG kRate = 44100;
constexpr LONG kHourFrames = kRate * 3600;
constexpr LONG kValues = kHourFrames / 64;  // two sides per 128 frames
constexpr LONG kSecond = kRate * 2 / 128;   // overview values per second
constexpr int kRounds = 3;

// Remove unused Material: the source, the objects and the kept span.
constexpr LONG kSourceFrames = kRate * 600;
constexpr LONG kObjects = 100, kObjectFrames = kRate * 3;
constexpr LONG kUsedFrom = kRate * 120;
constexpr int kPackRounds = 2;

// The best of kPackRounds packings of a fresh copy of `wav`, in seconds; 0
// when a round failed or packed to another length than `keep`.
double TimePacking(const std::string& folder, const std::string& wav, LONG keep) {
  double best = 1e9;
  for (int r = 0; r < kPackRounds; ++r) {
    const std::string copy = folder + "pack" + std::to_string(r) + ".wav";
    std::error_code error;
    std::filesystem::copy_file(wav, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return 0;
    ProjektInfo* source = LoadWaveProject(copy.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
    if (!source) return 0;
    ProjektInfo* vip = bench::NewVip(2, kObjects * kObjectFrames, "pack");
    if (!vip) return 0;
    // Objects one after the other through the used span, on two tracks in turn.
    SampleInfo* tracks[2] = {FirstEntry<SampleInfo>(&vip->pi_Channels), nullptr};
    tracks[1] = NextEntry(tracks[0]);
    for (LONG i = 0; i < kObjects; ++i) {
      PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
      if (!o) return 0;
      o->ple_PI = source;
      o->ple_SI = FirstEntry<SampleInfo>(&source->pi_Channels);
      o->ple_StartZeit = i * kObjectFrames;
      o->ple_EndZeit = o->ple_StartZeit + kObjectFrames;
      o->ple_SourceStart = kUsedFrom + i * kObjectFrames;
      o->ple_SourceEnd = o->ple_SourceStart + kObjectFrames;
      o->ple_RightBorder = source->pi_Length;
      o->ple_TimeStamp = -1;
      LockSample(o->ple_SI);
      InsertObjectSorted(o, tracks[i % 2]);
    }
    const auto start = Clock::now();
    const LONG length = RemoveUnusedMaterial(source);
    const double took = Seconds(start);
    DeleteProjekt(vip);
    DeleteProjekt(source);
    if (length != keep) {
      std::fprintf(stderr, "bench_silence_scan: packed to %ld frames, not %ld\n", static_cast<long>(length),
                   static_cast<long>(keep));
      return 0;
    }
    best = std::min(best, took);
  }
  return best;
}

// The best of kPackRounds runs of sox trim writing frames from..from+keep of `wav`.
double TimeSoxTrim(const std::string& folder, const std::string& wav, LONG from, LONG keep) {
  double best = 1e9;
  for (int r = 0; r < kPackRounds; ++r) {
    const std::string out = folder + "trim.wav";
    const auto start = Clock::now();
    if (!bench::Sh("sox '" + wav + "' '" + out + "' trim " + std::to_string(from) + "s " + std::to_string(keep) + "s"))
      return 0;
    best = std::min(best, Seconds(start));
    std::remove(out.c_str());
  }
  return best;
}

// Remove unused Material against sox trim; false when it could not be timed.
bool BenchPacking() {
  std::string folder = bench::TempFolder() + "bench_unused.XXXXXX";
  if (!mkdtemp(folder.data())) return false;
  folder += "/";
  const std::string wav = folder + "source.wav";
  const LONG keep = kObjects * kObjectFrames + 2 * kUnusedMaterialMargin;
  bool ok = bench::WriteCountingWav(wav, kSourceFrames, 2);
  const double ours = ok ? TimePacking(folder, wav, keep) : 0;
  const double reference = ok ? TimeSoxTrim(folder, wav, kUsedFrom - kUnusedMaterialMargin, keep) : 0;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (ours <= 0 || reference <= 0) return false;
  std::printf("bench remove-unused-material-10min-stereo: ours %.1f ms, reference %.1f ms, ratio %.2f\n", ours * 1e3,
              reference * 1e3, reference / ours);
  return true;
}

}  // namespace

int main() {
  if (!InitGlobalInfo()) {
    std::fprintf(stderr, "bench_silence_scan: no data model root\n");
    return 1;
  }
  // A small stereo RAM project whose overview stands for one hour.
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = kRate;
  p.pp_Sample.sp_Length = 128;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::snprintf(p.pp_Name, sizeof p.pp_Name, "scan");
  ProjektInfo* wave = CreateProjekt(&p);
  SampleInfo* channel = wave ? FirstEntry<SampleInfo>(&wave->pi_Channels) : nullptr;
  SampleParams level{};
  level.sp_Length = kValues / 2;
  level.sp_Bits = 16;
  level.sp_CreationFlags = SI_RAM | SI_STEREO;
  SampleInfo* overview = channel ? CreateSample(nullptr, &level, nullptr, 1) : nullptr;
  if (!overview) {
    std::fprintf(stderr, "bench_silence_scan: no project\n");
    return 1;
  }
  overview->si_Level = 1;
  channel->si_Overview = overview;
  wave->pi_Length = kHourFrames;
  VPointer* w = CreatePointer(overview, 0, VP_WRITE, __FILE__, __LINE__, 0);
  for (LONG i = 0; i < kValues; ++i) WriteSample(w, (i / kSecond) % 2 ? 0.0f : 10000.0f);
  FreeVPointer(w, __FILE__, __LINE__);

  double ours = 1e9;
  LONG markers = 0;
  for (int r = 0; r < kRounds; ++r) {
    while (auto* m = FirstEntry<PlayListEntry>(&wave->pi_Markers)) {
      RemoveListEntry(m, &wave->pi_MarkerCount);
    }
    LONG number = 1;
    const auto start = Clock::now();
    markers = SetMarkersOnSilence(wave, nullptr, nullptr, -40, 500, &number, 0, "S", 0, 0, nullptr);
    ours = std::min(ours, Seconds(start));
  }
  // numpy on the same values: the silent runs longer than the minimum.
  const std::string script =
      "import time, numpy as np\n"
      "n, s = " + std::to_string(kValues) + ", " + std::to_string(kSecond) + "\n"
      "v = np.where((np.arange(n) // s) % 2 == 1, 0, 10000).astype(np.int16)\n"
      "best = 1e9\n"
      "for _ in range(" + std::to_string(kRounds) + "):\n"
      "    t = time.perf_counter()\n"
      "    silent = np.abs(v.astype(np.int32)) <= 327\n"
      "    e = np.diff(np.concatenate(([0], silent.astype(np.int8), [0])))\n"
      "    a, b = np.flatnonzero(e == 1), np.flatnonzero(e == -1)\n"
      "    onsets = b[(b - a) * 64 > 22050]\n"
      "    best = min(best, time.perf_counter() - t)\n"
      "print(best)\n";
  const std::string file = bench::TempFolder() + "bench-silence-scan.py";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  double reference = 0;
  if (FILE* f = popen(("/usr/bin/python3 '" + file + "'").c_str(), "r")) {
    if (std::fscanf(f, "%lf", &reference) != 1) reference = 0;
    pclose(f);
  }
  std::remove(file.c_str());
  if (reference <= 0 || markers <= 0) {
    std::fprintf(stderr, "bench_silence_scan: no reference time or no markers (%ld)\n", static_cast<long>(markers));
    return 1;
  }
  std::printf("bench silence-scan-60min-stereo-overview: ours %.1f ms, reference %.1f ms, ratio %.2f\n", ours * 1e3,
              reference * 1e3, reference / ours);
  std::fflush(stdout);
  if (!BenchPacking()) {
    std::fprintf(stderr, "bench_silence_scan: Remove unused Material could not be timed\n");
    return 1;
  }
  return 0;
}
