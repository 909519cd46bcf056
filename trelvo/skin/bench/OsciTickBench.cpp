// One 30 ms tick of the playback visualisation with three windows open
// (spectroscope with logarithmic bands, spectrogram, linear spectroscope),
// each making the collector transform its block, against one real FFT of
// the same size. The goal is a tick under 5 ms.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/Visualisation.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 300, kHeight = 160, kFrames = 2048;

struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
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
  // Release runs in reverse order of creation, with the bitmap taken out of the DC before it is
  // deleted.
  ~Surface() {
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
    // The callable runs 7 * count times in all, so state it captures carries on from run to run.
    for (int i = 0; i < count; ++i) f();
    runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main() {
  // Two tones and a little noise, 16-bit stereo.
  std::vector<BYTE> block(static_cast<size_t>(kFrames) * 4 * 4);
  unsigned seed = 7;
  for (int i = 0; i < kFrames * 4; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The sum stays within 9000 + 5000 + 256 = 14256 either way, so the cast to SHORT cannot
    // overflow.
    const double v = 9000 * std::sin(2 * M_PI * 1000 * i / 44100.0) + 5000 * std::sin(2 * M_PI * 7000 * i / 44100.0) +
                     static_cast<double>((seed >> 16) % 512) - 256;
    const SHORT s = static_cast<SHORT>(v);
    std::memcpy(&block[static_cast<size_t>(i) * 4], &s, 2);
    std::memcpy(&block[static_cast<size_t>(i) * 4 + 2], &s, 2);
  }
  PrepareFftSize(kFrames);
  struct Window {
    OsciDisplay display;
    Surface surface{kWidth + 30, kHeight + 20};
  };
  // Sized once and not grown afterwards: settings points into its own element, and a copied
  // Surface would share handles that both destructors release.
  std::vector<Window> windows(3);
  const LONG modes[3] = {OSCI_MODE_SPECTRUM, OSCI_MODE_SPECTROGRAM, OSCI_MODE_SPECTRUM};
  const LONG flags[3] = {0x1A | OSCI_FLAG_LOG_FREQ, 0x1A | OSCI_FLAG_LOG_FREQ, 0x1A & ~OSCI_FLAG_LOG_FREQ};
  for (int i = 0; i < 3; ++i) {
    OsciDisplay& d = windows[static_cast<size_t>(i)].display;
    InitOsciDisplay(&d, i + 1, OSCI_KIND_PLAYBACK);
    // Pointing at the display's own copy lets the three windows hold different flags.
    d.settings = &d.copy;
    d.copy.OsciFlags = flags[i];
    d.mode = modes[i];
    SetOsciBandCount(&d, 0);
    ResetOsciDisplay(&d, true);
    SetOsciDrawRect(&d, 2, 2, 2 + kWidth, 2 + kHeight);
    DrawOsciFrame(&d, windows[static_cast<size_t>(i)].surface.dc, true);
  }
  LONG now = 100000;
  int offset = 0;
  auto tick = [&] {
    now += 30;
    // A step is 1323 frames of 4 bytes, which is 30 ms at 44100 Hz. The offset wraps at 24576, so
    // 21168 + 5292 becomes 1884. Taken as bytes, it stays on a frame boundary and leaves 2048
    // whole frames before the end of the 32768 byte block.
    offset = (offset + 4 * 1323) % (kFrames * 4 * 3);
    for (Window& w : windows) {
      FeedOsciWindow(&w.display, block.data(), kFrames, offset, OSCI_FORMAT_16, now, 0, 0);
      DrawOsciDisplay(&w.display, w.surface.dc, kFrames, now);
    }
    // Runs once per tick, after the three windows, on the playback collector.
    DecayChannelLevels(GetOsciCollector(OSCI_KIND_PLAYBACK), now, nullptr);
  };
  // A real transform of 2048 points has 1025 complex bins, which fill 2050 floats.
  std::vector<float> fft(kFrames + 2);
  auto reference = [&] {
    // The input is written anew for each call because RealFft gets no separate output buffer; this
    // fill is part of the reference time.
    for (int i = 0; i < kFrames; ++i) fft[static_cast<size_t>(i)] = static_cast<float>(i % 17);
    RealFft(fft.data(), kFrames);
  };
  const double ours = Time(200, tick);
  // The single transform is much shorter than a tick, so more calls per run keep clock resolution
  // out of the average.
  const double ref = Time(2000, reference);
  // The goal only affects the printed word; the exit status is 0 either way.
  std::printf("bench osci_tick: ours %.3f ms, reference %.4f ms, ratio %.4f (three windows; goal under 5 ms: %s)\n", ours,
              ref, ref / ours, ours < 5.0 ? "met" : "missed");
  return 0;
}
