// The mixer's meter pass for 64 tracks (two meters each, fed with moving
// levels and falling between feeds) drawing only the rows that changed,
// against one BitBlt of the whole meter area as the reference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/Sctrl.h"

namespace {

using Clock = std::chrono::steady_clock;
// This comes to 128 meters over an area 3840 pixels wide.
constexpr int kTracks = 64, kMeters = 2 * kTracks, kWidth = 60 * kTracks, kHeight = 100;

// Owns a memory DC and the 32-bit bitmap selected into it; the bitmap that was selected before is
// kept in old for the destructor.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Surface(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

template <typename F>
double Time(int count, F&& f) {
  std::vector<double> runs;
  for (int r = 0; r < 7; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) f();
    runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count);
  }
  std::sort(runs.begin(), runs.end());
  // Index 3 of the seven sorted runs is the median, so a single disturbed run does not move the
  // result.
  return runs[runs.size() / 2];
}

}  // namespace

int main() {
  SctrlControl* win = SctrlAlloc(SCTRL_WINDOW);
  SctrlInit(win, SCTRL_WINDOW, 0, 0, kWidth, kHeight);
  win->bitmapList = new SkinBitmapList;
  InitSkinBitmapList(win->bitmapList, BITMAP_FOLDER);
  std::vector<SctrlControl*> meters;
  std::vector<MeterState> states(kMeters);
  for (int i = 0; i < kMeters; ++i) {
    // Two meters share a 60 pixel strip: i = 2 and 3 land at x 63 and 68, side by side without
    // overlap.
    SctrlControl* m = SctrlCreateChild(win, SCTRL_METER, (i / 2) * 60 + 3 + 5 * (i % 2), 0, 5, 100);
    SctrlSetBitmaps(m, "vex_meter5_off.bmp", "vex_meter5_on.bmp", nullptr);
    m->meterFlags = 8;
    meters.push_back(m);
    BuildMeterScale(&states[i], 0, 0, 5, 100, 18, 1.0, 0);
  }
  if (!meters[0]->bitmaps[0] || !meters[0]->bitmaps[1]) {
    std::fprintf(stderr, "bench mixer_meters: the generated skin is missing in %s\n", BITMAP_FOLDER);
    return 1;
  }
  Surface window(kWidth, kHeight), source(kWidth, kHeight);
  // The complete meters are drawn once up front, since the timed passes only touch rows that
  // changed.
  for (SctrlControl* m : meters) DrawMeterBitmaps(m, window.dc, 0);
  // A pass every 30 ms of a playback: each track gets a new peak that
  // wanders, and the levels fall in between.
  DWORD now = 1000;
  unsigned seed = 1;
  int changed = 0;
  auto pass = [&] {
    now += 30;
    for (int i = 0; i < kMeters; ++i) {
      // The fixed start value gives the same levels on every launch; the unsigned product wraps
      // around by definition.
      seed = seed * 1103515245u + 12345u;
      FeedMeterState(&states[i], static_cast<LONG>((seed >> 8) % 30000), now);
      changed += StepMixerMeter(&states[i], meters[i], window.dc, now);
    }
  };
  pass();
  BitBlt(source.dc, 0, 0, kWidth, kHeight, window.dc, 0, 0, SRCCOPY);
  const double ours = Time(200, pass);
  // This must come after the passes are timed, because it overwrites the window with the older
  // picture in source.
  const double reference = Time(200, [&] { BitBlt(window.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY); });
  // A ratio above 1 means that the pass beat the copy: 0.5 ms against 1.0 ms prints 2.000.
  std::printf("bench mixer_meters_64_tracks: ours %.4f ms, reference %.4f ms, ratio %.3f\n", ours, reference,
              reference / ours);
  // The run fails if the passes reported no change, as the timing would then not cover any
  // drawing.
  return changed > 0 ? 0 : 1;
}
