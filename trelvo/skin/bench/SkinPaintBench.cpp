// A full repaint of a skinned window of 32 strips (fader with value box,
// knob, three buttons, a bitmap meter each) from the generated default skin
// on the headless port, at zoom 1.0 and 0.5, against one BitBlt of the same
// area as the reference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"
#include "trelvo/skin/Sctrl.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStrips = 32, kStripWidth = 60, kHeight = 200;

struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // Both sizes must be above zero for the bitmap to be created; main passes the window size
  // already scaled by the zoom.
  Surface(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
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
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Builds the window with its 32 strips and hands it to the caller, who frees it with SctrlDestroy.
// The values depend only on the strip number, so the picture is the same on every launch.
SctrlControl* BuildWindow() {
  SctrlControl* win = SctrlAlloc(SCTRL_WINDOW);
  SctrlInit(win, SCTRL_WINDOW, 0, 0, kStrips * kStripWidth, kHeight);
  win->bitmapList = new SkinBitmapList;
  // The list gets the folder before the first load, since the loads below give bare file names.
  InitSkinBitmapList(win->bitmapList, BITMAP_FOLDER);
  win->backgroundMode = 1;
  SctrlLoadBitmap(win, 0, "vex_marmor.bmp");
  for (int s = 0; s < kStrips; ++s) {
    const int x = s * kStripWidth;
    SctrlControl* f = SctrlCreateChild(win, SCTRL_FADER, x + 4, 20, 17, 145);
    // The fader fills slot 0, as the meter does, while the knob and the buttons leave it without a
    // picture. The check in main reads slot 0 of the first child, so keep that in mind when
    // changing the order of creation.
    SctrlSetBitmaps(f, "vex_faderbg.bmp", "vex_faderhandle.bmp", "vex_faderhandle2.bmp");
    SctrlSetValueBox(f, -4, 150, 30, 0xFFFFFFFF);
    // Strip 13 gets 0.3 here and 6/7 on its knob, so neighbouring strips show different positions.
    f->value = (s % 10) / 10.0;
    SctrlControl* k = SctrlCreateChild(win, SCTRL_KNOB, x + 24, 2, 33, 33);
    SctrlLoadBitmap(k, 1, "vex_fin1b.bmp");
    k->value = (s % 7) / 7.0;
    const char* const lamps[3] = {"vex_red_on.bmp", "vex_green_on.bmp", "vex_yellow_on.bmp"};
    for (int b = 0; b < 3; ++b) {
      SctrlControl* button = SctrlCreateChild(win, SCTRL_BUTTON, x + 24, 40 + b * 20, 16, 16);
      SctrlSetBitmaps(button, nullptr, "vex_gray.bmp", lamps[b]);
      // Strip 0 gets the states 0, 1, 0 and strip 1 gets 1, 0, 1, so both looks are part of the
      // repaint.
      button->buttonState = (s + b) % 2;
    }
    SctrlControl* m = SctrlCreateChild(win, SCTRL_METER, x + 46, 20, 10, 145);
    SctrlSetBitmaps(m, "vex_meter_off.bmp", "vex_meter_on.bmp", nullptr);
    m->meterFlags = 8 | 16;
    m->level = (s % 5) / 5.0;
    // The level reaches 0.8 at most, which keeps the peak at or below 0.9.
    m->peak = m->level + 0.1;
  }
  return win;
}

// Milliseconds per call, the median of runs of `count` calls.
template <typename F>
double Time(int count, F&& f) {
  std::vector<double> runs;
  for (int r = 0; r < 7; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) f();
    runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main() {
  InitSkinPens();
  const int heights[4] = {-14, -11, 11, 14};
  // The heights have to be in place before BuildSkinFonts runs in the zoom loop.
  for (int i = 0; i < 4; ++i) g_SkinFonts[i] = {heights[i], nullptr};
  SctrlControl* win = BuildWindow();
  if (!win->bitmaps[0] || !win->firstChild || !win->firstChild->bitmaps[0]) {
    std::fprintf(stderr, "bench skin_repaint: the generated skin is missing in %s\n", BITMAP_FOLDER);
    return 1;
  }
  int status = 0;
  for (double zoom : {1.0, 0.5}) {
    // At zoom 0.5 the 1920 by 200 window becomes 960 by 100.
    const int w = static_cast<int>(win->width * zoom), h = static_cast<int>(win->height * zoom);
    Surface window(w, h), scratch(w, h), source(w, h);
    // The global zoom and the window's own are changed together, before the fonts are built and
    // anything is painted.
    g_SkinZoomX = g_SkinZoomY = zoom;
    win->zoomX = win->zoomY = zoom;
    BuildSkinFonts(zoom);
    win->paintDC = window.dc;
    win->cacheDC = scratch.dc;
    auto repaint = [&] {
      // Marked again before each paint, so that the timed calls are full repaints and not just the
      // first one.
      win->dirtyAll = 1;
      SctrlPaint(win);
    };
    // One repaint outside the timing provides the picture for the reference and takes any
    // first-use work out of the measurement.
    repaint();
    // The reference: the finished picture copied once.
    BitBlt(source.dc, 0, 0, w, h, window.dc, 0, 0, SRCCOPY);
    const double ours = Time(5, repaint);
    const double reference = Time(50, [&] { BitBlt(window.dc, 0, 0, w, h, source.dc, 0, 0, SRCCOPY); });
    std::printf("bench skin_repaint_32_strips_zoom%d: ours %.3f ms, reference %.3f ms, ratio %.3f\n",
                static_cast<int>(zoom * 100), ours, reference, reference / ours);
    if (ours <= 0) status = 1;
    // The DCs belong to the surfaces, which are destroyed at the end of this round, so the window
    // must not keep them for the next zoom or for SctrlDestroy.
    win->paintDC = win->cacheDC = nullptr;
  }
  g_SkinZoomX = g_SkinZoomY = 1.0;
  SctrlDestroy(win);
  return status;
}
