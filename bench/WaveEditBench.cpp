// Delete and undo of a 10-minute range (10:00 to 20:00) of a one-hour
// stereo 16-bit wave project opened on its WAV file, against sox writing the
// same cut of the same WAV in the same run, three rounds in turn and the
// best of each (ratio = sox time / ours, above 1 is faster). Ours is the
// delete (with its undo copy) and the undo, and is checked: the project
// holds the WAV's samples again afterwards.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "host/base/Strings.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/WaveRangeEdits.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr LONG kRate = 44100;
constexpr LONG kHour = kRate * 3600;
constexpr LONG kFrom = kRate * 600;
constexpr LONG kTo = kRate * 1200;

// Every 997th value, for the check after the undo.
long long Checksum(ProjektInfo* p) {
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  if (!r) return -1;
  long long sum = 0;
  for (LONGLONG v = 0; v + 997 < si->si_Length; v += 997) {
    sum = sum * 31 + GetSample16(r);
    SkipSamples(r, 997);
  }
  FreeVPointer(r, __FILE__, __LINE__);
  return sum;
}

// A one-hour stereo 16-bit WAV whose values count through a long cycle.
bool WriteHour(const std::string& path) { return bench::WriteCountingWav(path, kHour, 2, kRate); }

}  // namespace

int main() {
  const std::string dir = bench::TempFolder() + "bench-wave-edit-" + std::to_string(getpid());
  const std::string wav = dir + "/hour.wav", cut = dir + "/cut.wav";
  if (!bench::Sh("mkdir -p '" + dir + "/temp'") || !WriteHour(wav) || !bench::Sh("command -v sox")) {
    std::fprintf(stderr, "bench_wave_edit: no test file or no sox\n");
    bench::Sh("rm -rf '" + dir + "'");
    return 1;
  }
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_wave_edit: no data model root or main frame\n");
    return 1;
  }
  EnsureProjectFileStrings();
  host::CopyBounded(g_Settings.TempFilePath, sizeof g_Settings.TempFilePath, dir + "/temp/");
  g_UndoFlags = kUndoFlagsDefault;
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  int status = p && p->pi_Length == kHour ? 0 : 1;
  long long before = status == 0 ? Checksum(p) : 0;
  // Three rounds, sox and ours in turn; the best of each counts. The
  // reference: sox writes the file without the range.
  double ours = 1e30, reference = 1e30;
  for (int round = 0; round < 3 && status == 0; ++round) {
    Clock::time_point t0 = Clock::now();
    const bool soxed = bench::Sh("sox '" + wav + "' '" + cut + "' trim 0 =600 =1200");
    reference = std::min(reference, Seconds(t0));
    std::remove(cut.c_str());
    p->pi_RangeInfo.ri_Left = kFrom;
    p->pi_RangeInfo.ri_Right = kTo;
    t0 = Clock::now();
    const int deleted = DeleteWaveRange(p, 0, 0);
    const LONG shortened = p->pi_Length;
    const int undone = UndoWaveProject(p);
    ours = std::min(ours, Seconds(t0));
    if (!soxed || deleted != 1 || undone != 1 || shortened != kHour - (kTo - kFrom) || p->pi_Length != kHour ||
        Checksum(p) != before)
      status = 1;
  }
  if (status != 0)
    std::fprintf(stderr, "bench_wave_edit: the edit or its undo went wrong\n");
  else
    std::printf("bench wave_delete_undo_10min_of_1h: ours %.3f s, reference %.3f s, ratio %.2f\n", ours, reference,
                reference / ours);
  if (p) DeleteProjekt(p);
  bench::Sh("rm -rf '" + dir + "'");
  return status;
}
