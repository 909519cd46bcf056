// The drawing of a project window, each against a plain loop doing the same
// drawing through the same port into the same bitmap, in the same run. First
// a range-edge drag across a 1920-pixel display of a two-hour stereo virtual
// project, where each move inverts only the strip between the old and the
// new edge; the plain loop inverts the same strips with PatBlt. Then a full
// redraw of three displays of that project at 1920 pixels, against a plain
// fill-and-text drawing of the same window: every lane filled, every visible
// object's box filled and its name written. The goal of the redraw is one
// frame at 60 Hz (16.7 ms); whether it fits in one follows on stderr.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/VipBenchSupport.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Text.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/RulerMarks.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr LONG kRate = 44100;
constexpr LONG kSourceSeconds = 60;
constexpr LONG kProjectFrames = kRate * 7200;  // two hours
constexpr LONG kWidth = 1920;
constexpr LONG kHeight = 1080;

struct Dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Dib(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Dib() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// Two stereo tracks, each covered by one-minute objects end to end.
ProjektInfo* TwoHourVip(ProjektInfo* source) {
  ProjektInfo* v = bench::NewVip(2, kProjectFrames, "bench-arrange");
  if (!v) return nullptr;
  SampleInfo* channel = FirstEntry<SampleInfo>(&source->pi_Channels);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) {
    for (LONG at = 0; at < kProjectFrames; at += source->pi_Length) {
      PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
      if (!o) return nullptr;
      o->ple_SI = channel;
      o->ple_PI = source;
      o->ple_StartZeit = at;
      o->ple_EndZeit = std::min(kProjectFrames, at + source->pi_Length);
      o->ple_SourceStart = 0;
      o->ple_SourceEnd = o->ple_EndZeit - at;
      o->ple_FadeInLength = o->ple_FadeOutLength = kRate / 2;
      o->ple_TimeStamp = -1;
      std::snprintf(o->ple_Name, sizeof o->ple_Name, "take %ld", static_cast<long>(at / source->pi_Length + 1));
      LockSample(channel);
      InsertObjectSorted(o, t);
    }
    UpdateTrackOverlaps(v, t);
  }
  return v;
}

// The pixel column of a sample in a lane, rounded to nearest.
LONG PlainPixel(const DisplayInfo* di, LONGLONG at) {
  const LONGLONG span = static_cast<LONGLONG>(di->di_LastSample) - di->di_FirstSample;
  if (span <= 0 || at <= di->di_FirstSample) return di->di_Left;
  if (at >= di->di_LastSample) return di->di_Left + di->di_Width;
  return static_cast<LONG>(di->di_Left + ((at - di->di_FirstSample) * di->di_Width * 2 + span) / (span * 2));
}

// The plain drawing of the window: each lane's background, then each
// visible object's box and name.
void PlainFillAndText(ProjektInfo* p, HDC dc, LONG displays, HBRUSH lane, HBRUSH box) {
  SetBkMode(dc, TRANSPARENT);
  for (LONG d = 0; d < displays; ++d) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
      const DisplayInfo* di = &t->si_Displays[d];
      const RECT r{di->di_Left, di->di_Top, di->di_Left + di->di_Width, di->di_Top + di->di_Height};
      FillRect(dc, &r, lane);
      for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) {
        if (o->ple_EndZeit <= di->di_FirstSample || o->ple_StartZeit >= di->di_LastSample) continue;
        const RECT b{PlainPixel(di, o->ple_StartZeit), r.top + 1, PlainPixel(di, o->ple_EndZeit), r.bottom - 1};
        FillRect(dc, &b, box);
        TextOut(dc, b.left + 2, b.top + 1, o->ple_Name, static_cast<int>(std::strlen(o->ple_Name)));
      }
    }
  }
}

std::vector<DisplayInfo*> Lanes(ProjektInfo* p, LONG d) {
  std::vector<DisplayInfo*> lanes;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) lanes.push_back(&t->si_Displays[d]);
  return lanes;
}

}  // namespace

int main() {
  const std::string wav = bench::TempFolder() + "bench-arrange-60s.wav";
  if (!bench::Sh("sox -n -b 16 -c 2 -r 44100 '" + wav + "' synth " + std::to_string(kSourceSeconds) +
                 " sine 220 sine 331 vol 0.7")) {
    std::fprintf(stderr, "bench_arrange_draw: sox could not make %s\n", wav.c_str());
    return 1;
  }
  auto cleanUp = [&] {
    for (const char* ext : {".wav", ".H0", ".HDP", ".h0", ".hdp"}) std::remove((wav.substr(0, wav.size() - 4) + ext).c_str());
  };
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_arrange_draw: no data model root or main frame\n");
    cleanUp();
    return 1;
  }
  if (!g_Settings.ObjectDef1) g_Settings.ObjectDef1 = 0x05063653;
  DeriveObjectSizeSets();
  ProjektInfo* source = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
  ProjektInfo* vip = source ? TwoHourVip(source) : nullptr;
  if (!vip) {
    std::fprintf(stderr, "bench_arrange_draw: could not build the project\n");
    cleanUp();
    return 1;
  }
  BuildProjectSubSamples(source, 0, source->pi_Length);
  Dib dib(kWidth, kHeight);

  // One display of 1920 pixels.
  vip->pi_Displays = 1;
  ResetProjectView(vip);
  DisplayLayout layout = ComputeDisplayLayout(RECT{0, 0, kWidth, 400}, 1, 0);
  LayoutProjectDisplays(vip, layout);
  DrawProject(vip, dib.dc, layout);
  const std::vector<DisplayInfo*> lanes = Lanes(vip, 0);
  const DisplayInfo* first = lanes.front();
  RangeInfo range = vip->pi_RangeInfo;
  range.ri_Left = 0;
  range.ri_Right = PixelToSample(first, first->di_Left + 1);
  // The drag: the end moves one pixel at a time across the display.
  auto start = Clock::now();
  LONG moves = 0;
  for (LONG x = first->di_Left + 2; x < first->di_Left + first->di_Width; ++x, ++moves) {
    RangeInfo next = range;
    next.ri_Right = PixelToSample(first, x);
    for (DisplayInfo* di : lanes) {
      RECT a, b;
      if (RangeRectInLane(vip, di, range, &a) && RangeRectInLane(vip, di, next, &b)) InvertRangeChange(vip, dib.dc, a, b);
    }
    range = next;
  }
  const double stripMs = Seconds(start) * 1000.0 / std::max<LONG>(1, moves);
  // The plain drag: the strip between the old and the new edge of every
  // lane inverted with PatBlt.
  DrawProjectDisplay(vip, dib.dc, layout, 0);
  start = Clock::now();
  LONG plainMoves = 0;
  LONG edge = PlainPixel(first, PixelToSample(first, first->di_Left + 1));
  for (LONG x = first->di_Left + 2; x < first->di_Left + first->di_Width; ++x, ++plainMoves) {
    const LONG next = PlainPixel(first, PixelToSample(first, x));
    for (DisplayInfo* di : lanes)
      PatBlt(dib.dc, std::min(edge, next), di->di_Top, std::abs(next - edge), di->di_Height - 1, DSTINVERT);
    edge = next;
  }
  const double plainMs = Seconds(start) * 1000.0 / std::max<LONG>(1, plainMoves);
  std::printf("bench arrange-range-drag-1920px: ours %.4f ms/move, reference %.4f ms/move, ratio %.2f\n", stripMs,
              plainMs, plainMs / stripMs);
  std::fflush(stdout);

  // Three displays of the whole window.
  vip->pi_Displays = 3;
  ResetProjectView(vip);
  layout = ComputeDisplayLayout(RECT{0, 0, kWidth, kHeight}, 3, 0);
  LayoutProjectDisplays(vip, layout);
  DrawProject(vip, dib.dc, layout);
  HBRUSH laneBrush = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0)), boxBrush = CreateSolidBrush(RGB(0x60, 0x90, 0xC0));
  PlainFillAndText(vip, dib.dc, 3, laneBrush, boxBrush);
  // Best of three rounds of ten redraws each, the two sides in turn.
  constexpr int kRounds = 3, kRedraws = 10;
  double redrawMs = 1e30, plainRedrawMs = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    start = Clock::now();
    for (int i = 0; i < kRedraws; ++i) DrawProject(vip, dib.dc, layout);
    redrawMs = std::min(redrawMs, Seconds(start) * 1000.0 / kRedraws);
    start = Clock::now();
    for (int i = 0; i < kRedraws; ++i) PlainFillAndText(vip, dib.dc, 3, laneBrush, boxBrush);
    plainRedrawMs = std::min(plainRedrawMs, Seconds(start) * 1000.0 / kRedraws);
  }
  DeleteObject(laneBrush);
  DeleteObject(boxBrush);
  std::printf("bench arrange-full-redraw-3-displays-2h-1920px: ours %.2f ms, reference %.2f ms, ratio %.2f\n", redrawMs,
              plainRedrawMs, plainRedrawMs / redrawMs);
  std::fflush(stdout);
  std::fprintf(stderr, "(the redraw %s one 60 Hz frame of %.2f ms)\n", redrawMs <= 1000.0 / 60.0 ? "fits in" : "exceeds",
               1000.0 / 60.0);
  DeleteProjekt(vip);
  DeleteProjekt(source);
  cleanUp();
  return 0;
}
