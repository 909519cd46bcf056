#include "trelvo/arrange/WaveformPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr float kFloatScale = 8388607.0f;

struct Lane {
  LONG left, top, width, height;
};

void FillBar(HDC dc, HBRUSH brush, LONG x, LONG y0, LONG y1) {
  if (y1 < y0) std::swap(y0, y1);
  RECT r{x, y0, x + 1, y1 + 1};
  FillRect(dc, &r, brush);
}

LONG Component(COLORREF c, int shift) { return static_cast<LONG>((c >> shift) & 0xFF); }

void PaintGradient(HDC dc, const Lane& lane, COLORREF top, COLORREF bottom) {
  const LONG rows = lane.height + 2;
  if (top == bottom) {
    HBRUSH b = CreateSolidBrush(top);
    RECT r{lane.left, lane.top, lane.left + lane.width, lane.top + rows};
    FillRect(dc, &r, b);
    DeleteObject(b);
    return;
  }
  for (LONG row = 0; row < rows; ++row) {
    auto mix = [&](int shift) {
      return Component(top, shift) + (Component(bottom, shift) - Component(top, shift)) * row / std::max<LONG>(1, rows - 1);
    };
    HBRUSH b = CreateSolidBrush(RGB(mix(0), mix(8), mix(16)));
    RECT r{lane.left, lane.top + row, lane.left + lane.width, lane.top + row + 1};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
}

// Reads stored samples in order, moving the pointer only when a jump is
// asked; float data comes in the 24-bit scale.
class SampleReader {
 public:
  explicit SampleReader(SampleInfo* si, LONGLONG start) {
    ptr_ = CreatePointer(si, start, 0, __FILE__, __LINE__, 0);
    at_ = start;
  }
  ~SampleReader() {
    if (ptr_) FreeVPointer(ptr_, __FILE__, __LINE__);
  }
  SampleReader(const SampleReader&) = delete;
  SampleReader& operator=(const SampleReader&) = delete;
  bool ok() const { return ptr_ != nullptr; }
  float At(LONGLONG position) {
    if (position != at_) {
      MovePointer(ptr_, position);
      at_ = position;
    }
    float v = ReadSample(ptr_);
    ++at_;
    return ptr_->vp_Type == 4 ? v * kFloatScale : v;
  }

 private:
  VPointer* ptr_ = nullptr;
  LONGLONG at_ = 0;
};

struct Column {
  float min, max;
  bool any;
};

PaintResult Paint(ProjektInfo* project, SampleInfo* si, DisplayInfo* di, HDC dc, COLORREF wave, COLORREF background,
                  int band, DWORD styles, double scaleLimit, LONGLONG start, LONGLONG end, int level) {
  PaintResult result;
  result.level = level;
  const Lane lane{di->di_Left, di->di_Top, di->di_Width, di->di_Height};
  double v1 = di->di_TopValue, v0 = di->di_BottomValue;
  if (level == 0 && background != kNoColour) {
    if (styles & WP_TRANSPARENT) {
      PaintGradient(dc, lane, background, background);
    } else if (band == 0) {
      // A wave project's channel: the arrangement gradient in grey.
      PaintGradient(dc, lane, GreyOf(g_Colors.BackGround), GreyOf(g_Colors.BackGround2));
    }
  }
  result.topValue = static_cast<float>(v1);
  result.bottomValue = static_cast<float>(v0);
  if (lane.height < 3 || lane.width < 3) return result;
  if (level == 0 && (si->si_Length < 1 || project->pi_Length < 1)) {
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, lane.left + lane.width / 2 - 16, lane.top + lane.height / 2 - 2 - 6, "EMPTY", 5);
    result.empty = true;
    return result;
  }
  // A column would fold more than 128 values: the overview serves.
  if (si->si_Overview && si->si_Overview->si_Length > 0 && static_cast<LONGLONG>(lane.width) * 128 < end - start)
    return Paint(project, si->si_Overview, di, dc, wave, background, band, styles, scaleLimit, start / 128,
                 end / 128, level + 1);
  if (wave == kNoColour) return result;

  const bool stereo = si->si_Channels == 2;
  const bool pairs = stereo && (styles & WP_SEPARATE_STEREO);
  const LONGLONG step = pairs ? 2 : 1;
  const LONGLONG p0 = stereo ? start * 2 + (pairs ? band : 0) : start;
  const LONGLONG n = stereo ? (end - start) * 2 : end - start;
  const LONGLONG stored = si->si_Length;
  const double perColumn = static_cast<double>(n) / (lane.width + 1);
  const bool many = lane.width < n;
  const bool overview = level > 0;

  SampleReader reader(si, std::min(p0, std::max<LONGLONG>(0, stored - 1)));
  if (!reader.ok()) return result;
  auto fold = [&](LONGLONG from, LONGLONG to) {
    Column c{0.0f, 0.0f, false};
    if (to <= from) to = from + step;
    for (LONGLONG q = from; q < to && q < stored; q += step) {
      const float v = reader.At(q);
      c.min = std::min(c.min, v);
      c.max = std::max(c.max, v);
      c.any = true;
    }
    if (overview) c.min = -c.max;
    return c;
  };
  auto single = [&](LONGLONG at) {
    Column c{0.0f, 0.0f, at < stored};
    if (!c.any) return c;
    float v = reader.At(at);
    if (stereo && !pairs && at + 1 < stored) {
      const float w = reader.At(at + 1);
      if (std::fabs(w) > std::fabs(v)) v = w;
    }
    c.max = v;
    c.min = overview ? -v : v;
    return c;
  };
  auto columnAt = [&](LONG c) {
    LONGLONG p = p0 + static_cast<LONGLONG>(c * perColumn);
    if (pairs && ((p - p0) & 1)) --p;
    if (stereo && !pairs) p &= ~1LL;
    if (many) {
      LONGLONG next = p0 + static_cast<LONGLONG>((c + 1) * perColumn);
      if (pairs && ((next - p0) & 1)) --next;
      return fold(p, next);
    }
    return single(p);
  };
  std::vector<Column> columns(static_cast<size_t>(lane.width) + 1);
  for (LONG c = 0; c <= lane.width; ++c) columns[static_cast<size_t>(c)] = columnAt(c);

  if (styles & WP_AUTOSCALE) {
    float m = 0.0f, mx = 0.0f;
    for (const Column& c : columns) {
      m = std::min(m, c.min);
      mx = std::max(mx, c.max);
    }
    const double f = std::min(v0 / std::min<double>(m, -128.0), v1 / std::max<double>(mx, 128.0));
    if (f > 0.0 && std::isfinite(f)) {
      v0 /= f;
      v1 /= f;
    }
  }
  double span = v1 - v0;
  if (span == 0.0) span = 1.0;
  const double k = lane.height / span;
  const LONG y0 = static_cast<LONG>(lane.height * v1 / span + lane.top);
  LONG zero = y0;
  if (v0 > 0) zero = lane.top + lane.height;
  if (v1 < 0) zero = lane.top;
  const LONG bottomY = lane.top + lane.height;
  result.topValue = static_cast<float>(v1);
  result.bottomValue = static_cast<float>(v0);

  HBRUSH brush = CreateSolidBrush(wave);
  const bool bars = !(styles & WP_ENVELOPE_ONLY);
  const bool envelope = styles & (WP_ENVELOPE_ONLY | WP_DRAW_ENVELOPE);
  std::vector<POINT> tops, bottoms;
  for (LONG c = 0; c <= lane.width; ++c) {
    const Column& col = columns[static_cast<size_t>(c)];
    if (!col.any) continue;
    double mx = col.max, mn = col.min;
    if (mx < v0 || mn > v1) continue;
    mx = std::min(mx, v1 * scaleLimit);
    const LONG x = lane.left + c;
    LONG top = y0 - static_cast<LONG>(std::lround(k * mx));
    LONG bottom;
    if (many || overview) {
      bottom = mn >= v0 ? y0 - static_cast<LONG>(std::lround(k * mn)) : bottomY;
    } else {
      bottom = zero;  // one sample: from its value to the zero line
      if (mx > v1) top = lane.top;
    }
    top = std::clamp(top, lane.top, bottomY);
    bottom = std::clamp(bottom, lane.top, bottomY);
    if (bars) FillBar(dc, brush, x, top, bottom);
    tops.push_back({x, std::min(top, bottom)});
    bottoms.push_back({x, std::max(top, bottom)});
  }
  DeleteObject(brush);
  if (envelope && !tops.empty()) {
    HPEN pen = CreatePen(PS_SOLID, 1, (styles & WP_ENVELOPE_ONLY) ? wave : g_Colors.Envelopes);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, tops.data(), static_cast<int>(tops.size()));
    Polyline(dc, bottoms.data(), static_cast<int>(bottoms.size()));
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // The value grid once single values are several pixels apart.
  if (2 * span < lane.height && background != kNoColour) {
    HPEN pen = CreatePen(PS_SOLID, 1, background);
    HGDIOBJ old = SelectObject(dc, pen);
    double last = std::floor(v1);
    for (LONG row = 0; row < lane.height; ++row) {
      const double v = std::trunc(v1 - row * span / lane.height);
      if (v != last && v != 0.0) {
        MoveToEx(dc, lane.left, lane.top + row, nullptr);
        LineTo(dc, lane.left + lane.width, lane.top + row);
        ++result.gridLines;
      }
      last = v;
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  return result;
}

}  // namespace

COLORREF GreyOf(COLORREF colour) {
  const LONG g = (Component(colour, 0) + Component(colour, 8) + Component(colour, 16)) / 3;
  return RGB(g, g, g);
}

PaintResult PaintTrackSamples(ProjektInfo* project, SampleInfo* si, DisplayInfo* di, HDC dc, COLORREF wave,
                              COLORREF background, int band, DWORD styles, double scaleLimit) {
  if (!project || !si || !di || !dc) return PaintResult{};
  LONGLONG start = std::min(di->di_FirstSample, di->di_LastSample);
  LONGLONG end = std::max(di->di_FirstSample, di->di_LastSample);
  PaintResult r = Paint(project, si, di, dc, wave, background, band, styles, scaleLimit, start, end, 0);
  RememberDrawnSections(di);
  return r;
}
