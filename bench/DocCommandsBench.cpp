// The document's commands in the running application (headless windows):
// 1000 Left moves of the cursor in a one-hour project, each drawing only
// the strips around the old and the new cursor (and the rulers and time
// fields after them), against a plain loop making the same steps that
// inverts the old and the new cursor column of every lane with PatBlt on a
// DC of the same window, in the same run; and Reverse and Normalize of a
// 10-minute stereo WAV opened as a project, against sox doing the same to
// the same file (ratio = reference time / ours, above 1: we are faster).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/AppBenchSupport.h"
#include "bench/BenchSupport.h"
#include "host/afx/Afx.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

using bench::Clock;
using bench::Seconds;

constexpr LONG kRate = 44100;

void Pump() {
  for (int i = 0; i < 50 && host::test::PumpUntilIdle(); ++i) {
  }
}

// Seconds for `moves` Left moves from three quarters into the project: the
// command (which draws the strips around the old and the new cursor), or
// with `plain` the same step of the cursor with its old and new column
// inverted in every visible lane through a DC of the window.
double LeftMoves(ProjektInfo* p, bool plain, int moves) {
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = p->pi_Length / 4 * 3;
  const DisplayInfo& di = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
  const LONG step = std::max<LONG>((di.di_LastSample - di.di_FirstSample) / std::max<LONG>(di.di_Width, 1), 1);
  const Clock::time_point t0 = Clock::now();
  for (int i = 0; i < moves; ++i) {
    if (plain) {
      const LONG from = p->pi_RangeInfo.ri_Left, to = from - step;
      {
        ProjectWindowDC own(p);
        if (HDC dc = own.dc()) {
          for (LONG d = 0; d < std::clamp<LONG>(p->pi_Displays, 1, 3); ++d) {
            LONG index = 0;
            for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++index) {
              if (index < p->pi_VisibleStartChannels[d] || index >= p->pi_VisibleEndChannels[d]) continue;
              const DisplayInfo& lane = t->si_Displays[d];
              for (LONG at : {from, to})
                PatBlt(dc, SampleToPixel(&lane, at), lane.di_Top, 1, lane.di_Height - 1, DSTINVERT);
            }
          }
        }
      }
      p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = to;
    } else {
      PageMove(p, -1, false);
    }
  }
  return Seconds(t0);
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder() + "bench-doc-commands-" + std::to_string(getpid());
  const std::string hour = dir + "/hour.wav", ten = dir + "/ten.wav";
  if (!bench::Sh("mkdir -p '" + dir + "/home' '" + dir + "/tmp'") || !bench::Sh("command -v sox") ||
      !bench::WriteCountingWav(hour, kRate * 3600, 1) || !bench::WriteCountingWav(ten, kRate * 600, 2)) {
    std::fprintf(stderr, "bench_doc_commands: no test files or no sox\n");
    bench::Sh("rm -rf '" + dir + "'");
    return 1;
  }
  int status = 1;
  if (bench::StartHeadlessApp(gApp, dir)) {
    Pump();
    status = 0;
    ProjektInfo* p = OpenMediaFile(hour.c_str(), 1, 0, nullptr, nullptr, 0);
    Pump();
    if (!p || p->pi_Length != kRate * 3600) {
      std::fprintf(stderr, "bench_doc_commands: the one-hour file did not open\n");
      status = 1;
    } else {
      // A wide window showing the whole hour.
      if (CWnd* main = gApp.m_pMainWnd) main->MoveWindow(0, 0, 2000, 900);
      if (CFrameWnd* frame = GetProjectFrame(p)) frame->MoveWindow(0, 0, 1960, 700);
      Pump();
      RunProjectCommand(p, 32775);
      Pump();
      const LONG start = p->pi_Length / 4 * 3;
      const double ours = LeftMoves(p, false, 1000);
      const LONG moved = start - p->pi_RangeInfo.ri_Left;
      const double reference = LeftMoves(p, true, 1000);
      const DisplayInfo& di = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
      const LONG step = (di.di_LastSample - di.di_FirstSample) / std::max<LONG>(di.di_Width, 1);
      if (di.di_Width < 1000 || moved != 1000 * step || start - p->pi_RangeInfo.ri_Left != moved) {
        std::fprintf(stderr, "bench_doc_commands: the cursor moved %ld samples\n", static_cast<long>(moved));
        status = 1;
      } else {
        std::printf("bench left_move_x1000_1h: ours %.1f ms, reference %.1f ms, ratio %.2f\n", ours * 1000,
                    reference * 1000, reference / ours);
      }
    }
    ProjektInfo* w = OpenMediaFile(ten.c_str(), 1, 0, nullptr, nullptr, 0);
    Pump();
    struct Case {
      const char* name;
      const char* effect;
      int (*run)(ProjektInfo*);
    };
    const Case cases[] = {
        {"reverse", "reverse", [](ProjektInfo* q) { return ReverseRange(q); }},
        {"normalize", "norm", [](ProjektInfo* q) { return NormalizeRange(q, 100.0); }},
    };
    for (const Case& c : cases) {
      if (!w || w->pi_Length != kRate * 600) {
        std::fprintf(stderr, "bench_doc_commands: the 10-minute file did not open\n");
        status = 1;
        break;
      }
      const std::string out = dir + "/sox-" + c.name + ".wav";
      Clock::time_point t0 = Clock::now();
      const bool soxed = bench::Sh("sox -D '" + ten + "' '" + out + "' " + c.effect);
      const double reference = Seconds(t0);
      bench::Sh("rm -f '" + out + "'");
      w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 0;
      t0 = Clock::now();
      const int done = c.run(w);
      const double ours = Seconds(t0);
      if (!soxed || done != 1) {
        std::fprintf(stderr, "bench_doc_commands: %s failed\n", c.name);
        status = 1;
        continue;
      }
      std::printf("bench %s_10min_stereo: ours %.3f s, reference %.3f s, ratio %.2f\n", c.name, ours, reference,
                  reference / ours);
    }
  }
  if (CWnd* main = gApp.m_pMainWnd) main->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
  Pump();
  gApp.ExitInstance();
  bench::Sh("rm -rf '" + dir + "'");
  return status;
}
