/*
 * Converts between song positions and window x for an editor view, and draws its bar ruler or bar
 * grid. A position holds ticks times 256, and the low byte is dropped on the way to x.
 * TakeTimeAxis gathers origin, left edge and zoom into a map whose X places a position; XToPos
 * works backwards from the same values. ScoreRuler finds its first bar through XToPos, then walks
 * on bar by bar.
 */
#include "kestrom/score/TimeAxis.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongPosition.h"

namespace {

constexpr int kTicksPerPixel[kHZoomSteps] = {1,  2,  3,   4,   6,   8,   12,  16,  24,  32,   48,
                                             60, 80, 120, 160, 240, 320, 480, 640, 960, 1280, 1920};

// Rounds down for a positive b, where plain division rounds toward zero: -1 over 256 gives -1, not
// 0. Without this the pixels on either side of the origin would share one x.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

int TicksPerPixelAt(int hZoom) { return kTicksPerPixel[std::clamp(hZoom, 0, kHZoomSteps - 1)]; }

int ViewTicksPerPixel(const EditorView* view) { return view ? TicksPerPixelAt(view->editor.hZoom) : 80; }

int TimeAxisLeft(const EditorView* view) {
  return view ? std::max<int>(0, view->editor.paramWidth) + std::max<int>(0, view->editor.columnWidth) : 0;
}

int32_t TimeAxisOrigin(const EditorView* view) {
  if (!view || !CurrentSong()) return kBar1;
  const int32_t seq = view->sequence >= 0 ? view->sequence : kRootFolder;
  // A damaged start is held within the positions' word.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{kBar1} + GetSeqStart(seq), INT32_MIN, INT32_MAX));
}

TimeAxisMap TakeTimeAxis(const EditorView* view) {
  TimeAxisMap m;
  m.origin = TimeAxisOrigin(view);
  m.left = TimeAxisLeft(view) + kTimeAxisLead - int64_t{view ? view->editor.hScroll : 0};
  m.ticksPerPixel = ViewTicksPerPixel(view);
  return m;
}

// At 80 ticks per pixel, a position 159 ticks after the origin lands on left + 1, one 160 ticks
// after it on left + 2, and one a single tick before it on left - 1.
int64_t TimeAxisMap::X(int32_t position) const {
  const int64_t ticks = FloorDiv(int64_t{position & ~0xFF} - origin, 256);
  return left + FloorDiv(ticks, ticksPerPixel);
}

int64_t XFromPosWide(const EditorView* view, int32_t position) { return TakeTimeAxis(view).X(position); }

int XFromPos(const EditorView* view, int32_t position) {
  return static_cast<int>(std::clamp<int64_t>(XFromPosWide(view, position), kXFromPosMin, kXFromPosMax));
}

int32_t XToPos(const EditorView* view, int x) {
  const int64_t pixels = int64_t{x} - TimeAxisLeft(view) - kTimeAxisLead + (view ? view->editor.hScroll : 0);
  // The product needs 64 bits until it is clamped: 5000 pixels at 1920 ticks make 2,457,600,000,
  // more than an int32_t holds.
  const int64_t position = TimeAxisOrigin(view) + pixels * ViewTicksPerPixel(view) * 256;
  return static_cast<int32_t>(std::clamp<int64_t>(position, 0, kMaxSongPosition));
}

int32_t PosAtMouse(const EditorView* view) { return XToPos(view, GetMousePos().x); }

int32_t PosAtMouseNext(const EditorView* view) { return XToPos(view, GetMousePos().x + 1); }

int BarPixels(const EditorView* view, int32_t position) {
  return std::max(1, SignatureAt(position).ticksPerBar / ViewTicksPerPixel(view));
}

void ScoreRuler(const EditorView* view, int x, int y, int width, int height, int style) {
  if (!view || width <= 0 || height <= 0) return;
  const int tpp = ViewTicksPerPixel(view);
  // The first bar at or before the left edge.
  int32_t at = XToPos(view, x);
  int32_t inBar = 0;
  int32_t bar = BarOfPosition(at, &inBar);
  at -= inBar << 8;
  const int right = x + width;
  // Numbers only every so many bars, so that they do not run together.
  const int numberWidth = std::max(1, StringWidth("0000"));
  const COLORREF ink = CurrentForeColor();
  const COLORREF beatInk = (style & kRulerGridOnPattern) ? RGB(0xA0, 0xA0, 0xA0) : RGB(0xC8, 0xC8, 0xC8);
  const COLORREF barInk = (style & kRulerGridOnPattern) ? RGB(0x70, 0x70, 0x70) : RGB(0xA8, 0xA8, 0xA8);
  // The signature is read again at each bar, so bar and beat widths follow a change of time
  // signature. The guard bounds the walk to 20000 bars.
  for (int guard = 0; guard < 20000; ++guard) {
    const SignatureInfo s = SignatureAt(at);
    const int32_t barTicks = std::max(1, s.ticksPerBar);
    const int32_t beatTicks = std::max(1, s.ticksPerBeat);
    const int64_t bx = XFromPosWide(view, at);
    if (bx >= right) break;
    const int barPixels = std::max(1, barTicks / tpp);
    // Rounds up to whole bars: with numbers 28 pixels wide and bars of 12, (28 + 4 + 11) / 12
    // gives 3, so bars 1, 4 and 7 are numbered.
    const int every = std::max(1, (numberWidth + 4 + barPixels - 1) / barPixels);
    if (style & kRulerGrid) {
      if (bx >= x) PaintRectInColor(static_cast<int>(bx), y, 1, height, barInk);
      // Beats need at least 4 pixels: 960 ticks are drawn at 240 ticks per pixel but not at 320.
      if (beatTicks / tpp >= 4)
        for (int32_t b = beatTicks; b < barTicks; b += beatTicks) {
          const int64_t lx = bx + b / tpp;
          if (lx >= x && lx < right) PaintRectInColor(static_cast<int>(lx), y, 1, height, beatInk);
        }
    } else {
      // A bar slightly left of the drawn strip is still visited, because the end of its number may
      // reach into it.
      if (bx >= x - numberWidth) {
        const bool numbered = (bar - 1) % every == 0;
        // Bar ticks reach up to the numbers; beat ticks stay short.
        const int tick = numbered ? height : height / 2;
        if (bx >= x) PaintRectInColor(static_cast<int>(bx), y + height - tick, 1, tick, ink);
        if (numbered) {
          char text[16];
          std::snprintf(text, sizeof text, "%d", static_cast<int>(bar));
          DrawStringInColors(static_cast<int>(bx) + 2, y, text, ink, CurrentBackColor());
        }
      }
      if (beatTicks / tpp >= 4)
        for (int32_t b = beatTicks; b < barTicks; b += beatTicks) {
          const int64_t lx = bx + b / tpp;
          if (lx >= x && lx < right) PaintRectInColor(static_cast<int>(lx), y + height - height / 4, 1, height / 4, ink);
        }
    }
    // Tested in 64 bits before the step, so that the 32-bit position cannot overflow at the end of
    // the song.
    if (int64_t{at} + (int64_t{barTicks} << 8) > kMaxSongPosition) break;
    at += barTicks << 8;
    ++bar;
  }
}
