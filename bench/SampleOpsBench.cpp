// Reverse and a fade-out over the whole of a 16-bit stereo WAV of 1 GB
// (BENCH_SAMPLE_OPS_MB megabytes) in the running application (headless
// windows), each timed from opening the file as a project through the
// process to the saved file, against `sox in.wav out.wav reverse` and
// `sox in.wav out.wav vol 0.5` on the same file, timed the same way in the
// same run (ratio = sox time / ours, above 1: we are faster). Where our
// time goes (open, process, save) is printed to stderr.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"

CVex4App gApp;

namespace {

using bench::Clock;
using bench::Seconds;

void Pump() {
  for (int i = 0; i < 50 && host::test::PumpUntilIdle(); ++i) {
  }
}

struct Times {
  double open = 0, process = 0, save = 0;
  double total() const { return open + process + save; }
};

// Opens `path` as a project, runs `op` over all of it and saves it in
// place; false when a step failed.
bool Edit(const std::string& path, LONG frames, int (*op)(ProjektInfo*), Times& t) {
  Clock::time_point t0 = Clock::now();
  ProjektInfo* p = OpenMediaFile(path.c_str(), 1, 0, nullptr, nullptr, 0);
  Pump();
  t.open = Seconds(t0);
  if (!p || p->pi_Length != frames) return false;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  t0 = Clock::now();
  const int done = op(p);
  t.process = Seconds(t0);
  t0 = Clock::now();
  const int saved = done == 1 ? SaveProjectInPlace(p, 0) : 0;
  t.save = Seconds(t0);
  CloseProject(p);
  Pump();
  return saved == 1;
}

}  // namespace

int main() {
  double megabytes = 1024;
  if (const char* s = std::getenv("BENCH_SAMPLE_OPS_MB"); s && std::atof(s) > 0) megabytes = std::atof(s);
  const long frames = static_cast<long>(megabytes * 1024 * 1024 / 4);
  const std::string dir = bench::TempFolder() + "sample-ops";
  const std::string in = dir + "/in.wav", work = dir + "/work.wav", out = dir + "/sox.wav";
  if (!bench::Sh("mkdir -p '" + dir + "/home' '" + dir + "/tmp'") || !bench::Sh("command -v sox") ||
      !bench::WriteCountingWav(in, frames, 2)) {
    std::fprintf(stderr, "bench_sample_ops: no test file or no sox\n");
    return 1;
  }
  if (!bench::StartHeadlessApp(gApp, dir)) {
    std::fprintf(stderr, "bench_sample_ops: the application did not start\n");
    return 1;
  }
  Pump();
  struct Case {
    const char* name;
    const char* effect;
    int (*run)(ProjektInfo*);
  };
  const Case cases[] = {
      {"reverse", "reverse", [](ProjektInfo* q) { return ReverseRange(q); }},
      {"fade", "vol 0.5", [](ProjektInfo* q) { return FadeRangeWith(q, 100, 0, 0); }},
  };
  int status = 0;
  for (const Case& c : cases) {
    // Both start from the same file, read from the page cache.
    bench::Sh("cat '" + in + "' >/dev/null");
    Clock::time_point t0 = Clock::now();
    const bool soxed = bench::Sh("sox -D '" + in + "' '" + out + "' " + c.effect);
    const double reference = Seconds(t0);
    bench::Sh("rm -f '" + out + "'");
    Times t;
    const bool ok = bench::Sh("cp '" + in + "' '" + work + "'") && Edit(work, frames, c.run, t);
    bench::Sh("rm -f '" + work + "' '" + dir + "'/work.*");
    if (!soxed || !ok) {
      std::fprintf(stderr, "bench_sample_ops: %s failed\n", c.name);
      status = 1;
      continue;
    }
    std::printf("bench %s_%.0fmb_stereo: ours %.3f s, reference %.3f s, ratio %.2f\n", c.name, megabytes, t.total(),
                reference, reference / t.total());
    std::fprintf(stderr, "bench_sample_ops: %s: open %.3f s, process %.3f s, save %.3f s\n", c.name, t.open,
                 t.process, t.save);
  }
  if (CWnd* main = gApp.m_pMainWnd) main->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
  Pump();
  gApp.ExitInstance();
  return status;
}
