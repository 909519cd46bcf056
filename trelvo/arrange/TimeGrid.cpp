/*
 * Works out where the ticks of a time ruler or snap grid fall in the visible section and draws
 * them with labels, grid lines, wave level lines and the VIP volume scale. ComputeGridTicks picks
 * a spacing from the samples per pixel and returns positions in samples; DrawTimeGrid maps them to
 * pixels, either for the ruler band (TG_RULER) or for the lanes. In a ruler pass one LabelState
 * travels from tick to tick, so the positions must come in ascending order. RulerFlags tells both
 * functions whether the snap grid rules the ruler and whether the time offset counts.
 */
#include "trelvo/arrange/TimeGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Text.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/ViewMapping.h"

LONG g_GridLineStyle = PS_DOT;

namespace {

// With this style DrawTimeGrid still creates a pen, a solid one, because the level lines of wave
// displays are drawn with it too.
constexpr LONG kNoGridLines = 5;
// A drawing never places more ticks than this per pixel of the display.
constexpr LONG kMaxTicksPerPixel = 2;

// The range test leans on the order of the TF_ constants: a unit inserted between TF_SMPTE_24 and
// TF_HMS counts as a time unit here.
bool IsTimeUnit(LONG unit) {
  return unit == TF_MILLISECONDS || unit == TF_CD_MSF || unit == TF_SMPTE_MS || (unit >= TF_SMPTE_24 && unit <= TF_HMS);
}

// The two ends of a section may be stored in either order; these helpers sort them so that the
// span is never negative.
double SectionStart(const DisplayInfo* di) { return std::min(di->di_FirstSample, di->di_LastSample); }
double SectionEnd(const DisplayInfo* di) { return std::max(di->di_FirstSample, di->di_LastSample); }

// floor rather than a plain cast, so positions before zero also round down: -0.5 becomes -1, not
// 0.
LONG PixelOf(const DisplayInfo* di, double position) {
  return SampleToPixel(di, static_cast<LONGLONG>(std::floor(position)));
}

}  // namespace

// Strips digits until one is left and keeps their power of ten: 730 leaves 7 with power 100 and
// gives 500, while 199 leaves 1 and gives 100.
LONGLONG NiceInterval(LONGLONG n) {
  if (n <= 0) return 1;
  LONGLONG power = 1;
  while (n >= 10) {
    n /= 10;
    power *= 10;
  }
  const LONGLONG d = n < 2 ? 1 : (n < 5 ? 2 : 5);
  return d * power;
}

// Converts g to the project's unit, rounds it there and converts back, so ticks fall on round
// labels instead of round sample numbers. At 44100 Hz in milliseconds, g = 10000 is 226 ms, rounds
// to 200 ms and returns 8820 samples. Less than one unit truncates to 0, which NiceInterval turns
// into one whole unit. Units without a case get g back unrounded.
double TickInterval(const ProjektInfo* project, double g) {
  if (!project) return g;
  const double rate = project->pi_Rate > 0 ? project->pi_Rate : 44100;
  const auto nice = [](double v) { return static_cast<double>(NiceInterval(static_cast<LONGLONG>(v))); };
  const LONG unit = project->pi_TimeFormat;
  switch (unit) {
    case TF_SAMPLES: return nice(g);
    case TF_MILLISECONDS: return rate * nice(g * 1000.0 / rate) * 0.001;
    case TF_CD_MSF: return rate * nice(g * 75.0 / rate) / 75.0;
    case TF_SMPTE_MS:
    case TF_SMPTE_24:
    case TF_SMPTE_25:
    case TF_SMPTE_2997_DROP:
    case TF_SMPTE_2997:
    case TF_SMPTE_30: {
      // At least 1, because fps is a divisor below.
      const double fps = std::max<LONG>(1, FramesPerSecond(unit));
      return rate * nice(g * fps / rate) / fps;
    }
    case TF_FEET_16MM:
    case TF_FEET_35MM: {
      const LONGLONG h = static_cast<LONGLONG>((g * 3.0 / 4.0 + 0.5) * 1000.0 / rate * 0.015);
      const LONGLONG f = unit == TF_FEET_16MM ? 40 : 16;
      // Below f the count is rounded by itself; from f on the result is a round multiple of f.
      // With f = 40, h = 112 holds 2 whole groups and gives 80.
      const double frames = h < f ? static_cast<double>(NiceInterval(h % f))
                                  : static_cast<double>(NiceInterval(h / f)) * static_cast<double>(f);
      return std::floor(frames * 66.66666666666667 * rate * 0.001 + 0.5);
    }
    case TF_HMS: return rate * nice(g / rate);
    default: return g;
  }
}

// Adds a cost per digit with a weight that grows sixteenfold from left to right. No cost exceeds
// 8, so while the weight grows, a later digit that costs anything outweighs all earlier ones
// together. In samples, "1000" scores 5, "1500" 5 + 16 = 21 and "1100" 5 + 128 = 133, so 1000 is
// preferred. Scores are only comparable between labels of the same format.
LONGLONG LabelRoundness(const ProjektInfo* project, const char* text, bool flag) {
  if (!project || !text) return 0;
  const LONG unit = project->pi_TimeFormat;
  const bool samples = unit == TF_SAMPLES, bars = unit == TF_BARS_BEATS, time = IsTimeUnit(unit);
  // Other units score 0 for every text; DrawTimeGrid then keeps the first candidate, since it
  // replaces one only for a strictly lower score.
  if (!samples && !bars && !time) return 0;
  LONGLONG score = 0, weight = 1;
  bool nonZeroSeen = false, fieldStart = true, firstNonZeroInBar = true;
  int field = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == ':' || *c == '.') {
      fieldStart = true;
      ++field;
      continue;
    }
    if (*c < '0' || *c > '9') continue;
    const int d = *c - '0';
    const bool significant = nonZeroSeen;
    LONGLONG v = 0;
    switch (d) {
      case 0: v = 0; break;
      case 1:
        // In bars the position of a 1 matters: in the first field it is cheap as the first
        // non-zero digit, and in the second it is free until flag is set, which DrawTimeGrid does
        // after the first label chosen by score.
        if (bars) {
          if (field == 0) v = firstNonZeroInBar ? 1 : 4;
          else if (field == 1) v = flag ? 4 : 0;
          else v = 4;
        } else {
          v = significant ? 8 : 5;
        }
        break;
      case 2:
      case 4: v = 2; break;
      // In time units a 3 is round as a tens digit, as in 30 seconds, but not as a last digit, as
      // in 13. The 5 below is the reverse: 15 is cheap, 50 is not.
      case 3: v = time ? (fieldStart ? 1 : 4) : 4; break;
      case 5: v = time ? (fieldStart ? 4 : 1) : 1; break;
      case 6:
      case 8: v = time ? 4 : 2; break;
      default: v = 4; break;
    }
    score += weight * v;
    // Later digits weigh more; the weight stops growing before it could
    // wrap (labels have far fewer digits).
    if (weight < (LONGLONG{1} << 56)) weight *= 16;
    // Leading zeros leave these flags alone, so the first real digit is still treated as the
    // leading one.
    if (d != 0) {
      nonZeroSeen = true;
      if (field == 0) firstNonZeroInBar = false;
    }
    fieldStart = false;
  }
  return score;
}

// Returns ascending positions in samples, empty when the input or span is unusable. Without the
// snap grid the spacing follows the zoom; with it the project's own grid interval is used, doubled
// where it would be too dense.
GridTicks ComputeGridTicks(const ProjektInfo* project, const DisplayInfo* di) {
  GridTicks ticks;
  if (!project || !di || di->di_Width <= 0) return ticks;
  const double start = SectionStart(di), end = SectionEnd(di), span = end - start;
  if (span <= 0) return ticks;
  const double width = di->di_Width;
  const double timeOffset = project->pi_TimeOffset;
  const double offset = (RulerFlags(project) & RF_SUBTRACT_OFFSET) ? timeOffset : 0.0;
  // Upper bound on the tick count, 1604 for a display 800 pixels wide, so that a tiny step cannot
  // fill memory.
  const size_t limit = static_cast<size_t>(di->di_Width) * kMaxTicksPerPixel + 4;
  auto run = [&](double first, double step) {
    // Written as a negated comparison so that NaN is refused along with zero and negative steps.
    if (!(step > 0)) return;
    for (double p = first; p < end && ticks.positions.size() < limit; p += step) ticks.positions.push_back(p);
  };
  const bool gridRuler = (RulerFlags(project) & RF_GRID_RULER) && project->pi_SnapMode != 1;
  if (!gridRuler) {
    // The samples behind 150 pixels. A span of 800000 over 800 pixels gives 150000, which
    // TickInterval rounds to 100000 in samples, a tick every 100 pixels.
    const double g = std::max(1.0, std::floor(span * 150.0 / width));
    if (project->pi_TimeFormat == TF_BARS_BEATS) {
      const double tempo = project->pi_Tempo > 0 ? project->pi_Tempo : 120.0;
      const double rate = project->pi_Rate > 0 ? project->pi_Rate : 44100;
      // One beat in samples, 22050 at 44100 Hz and tempo 120. The loop doubles it until ticks are
      // at least three pixels apart, which keeps them on whole beats counted from the offset.
      double t = rate * 60.0 / tempo;
      while (span / t > width / 3.0) t *= 2;
      // trunc rounds towards zero, so the result can lie before start and is then moved on by one
      // step: 50000 past the offset with t = 22050 gives 44100, then 66150.
      double first = t * std::trunc((start - offset) / t) + offset;
      if (first < start) first += t;
      ticks.musical = true;
      run(first, t);
    } else {
      const double p = TickInterval(project, g);
      if (!(p > 0)) return ticks;
      // For a start at or past the offset this is the first multiple strictly after start, so a
      // multiple exactly on the left edge gets no tick.
      run((std::trunc((start - offset) / p) + 1) * p + offset, p);
    }
    return ticks;
  }
  if (project->pi_SnapMode < 2 || project->pi_SnapMode > 4) return ticks;
  // Must be positive before the loops below, as doubling zero would never end them. They widen it
  // until ticks are three pixels apart and at most about 50 fit: a span of 1000000 turns 5512.5
  // into 22050.
  double l = project->pi_GridInterval;
  if (!(l > 0)) return ticks;
  while (span / l > width / 3.0) l *= 2;
  while (l < span / 50.0) l *= 2;
  // The snap grid is anchored at the time offset even when RF_SUBTRACT_OFFSET is clear; that flag
  // then affects only the label text.
  double first = l * std::trunc((start - timeOffset) / l) + timeOffset;
  if (first < start) first += l;
  ticks.musical = true;
  run(first, l);
  return ticks;
}

std::vector<double> LevelLineValues(const DisplayInfo* di) {
  std::vector<double> values;
  if (!di || di->di_Height <= 0) return values;
  const double top = di->di_TopValue, bottom = di->di_BottomValue;
  // The value range behind 40 pixels, at least 1 so that the loops advance: 65535 over a height of
  // 400 gives 6553.
  const double step = std::max(1.0, std::trunc((top - bottom) * 40.0 / di->di_Height));
  // Both loops count outward from 0, so a range that lies wholly on one side of zero also yields
  // values outside it, which DrawTimeGrid skips. The size limits bound the work when the step is
  // tiny against the distance from zero.
  for (double v = 0; v < top && values.size() < 1000; v += step) values.push_back(v);
  for (double v = -step; v >= bottom && values.size() < 2000; v -= step) values.push_back(v);
  return values;
}

std::string LevelLineLabel(double v, LONG bits) {
  if (v == 0) return std::string();
  char text[32];
  // Full scale is 2^(bits-1), so with 16 bits a value of 16384 is half of it and reads -6.0 dB.
  std::snprintf(text, sizeof text, "%-3.1f dB", 20.0 * std::log10(std::fabs(v) / std::ldexp(1.0, bits - 1)));
  return text;
}

std::string VolumeScaleLabel(double v) {
  if (v <= -32768) return std::string();
  const double a = 20.0 * std::log10(65536.0 / (v + 32768.0));
  char text[32];
  // The cast drops the fraction, so anything under 1 dB reads as 0 without a minus sign. A value
  // of 0 gives 6.02 and reads as minus 6.
  if (static_cast<LONG>(a) == 0) std::snprintf(text, sizeof text, " %3.0f", 0.0);
  else std::snprintf(text, sizeof text, "-%3.0f", a);
  return text;
}

namespace {

// The label state of one ruler pass.
struct LabelState {
  // First x where another label may start without touching the previous one.
  LONG nextFreeX;
  LONGLONG bestScore = 0x7FFFFFFFFFFFFFFFLL;
  double bestPosition = 0;
  LONG bestX = 0;
  bool haveBest = false;
  // Negative until a label has been chosen by score; two such labels are needed to derive step.
  double lastLabelled = -1.0;
  // Distance in samples between labels. While it is 0 the pass still searches for round labels;
  // afterwards labels simply repeat at this distance.
  double step = 0.0;
  bool labelled = false;
};

void LabelText(ProjektInfo* project, double position, double offset, char* out) {
  // FormatPosition takes a LONG, so the value is limited to its range; ticks before the offset
  // read as position 0.
  const double shown = std::clamp(position - offset, 0.0, 2147483647.0);
  FormatPosition(project, static_cast<LONG>(shown), out, 0, 0);
}

LONG DrawTickLabel(ProjektInfo* project, const DisplayInfo* di, HDC dc, LONG x, const char* text) {
  // Returns 0 when no text is drawn, which DrawTimeGrid then uses as the label's width.
  const LONG right = di->di_Left + di->di_Width - 2;
  // Text is not turned: a vertical layout's narrow ruler has no room for it.
  if (x >= right || IsVerticalLayout(project)) return 0;
  return DrawClippedText(project, dc, x, di->di_Top - 15 - 2, text, right - x, 0, RGB(0, 0, 0), 0);
}

void TickMark(ProjektInfo* project, const DisplayInfo* di, HDC dc, LONG x, bool labelled) {
  const LONG top = di->di_Top;
  if (labelled) {
    OrientedVBar(project, dc, x, top - 5, top - 1, RGB(0, 0, 0));
    OrientedVBar(project, dc, x + 1, top - 3, top - 1, RGB(0, 0, 0));
  } else {
    FillOrientedRect(project, dc, x, top - 6, x + 2, top - 4, RGB(0, 0, 0));
  }
}

void GridLine(ProjektInfo* project, const DisplayInfo* di, HDC dc, LONG x) {
  // Uses the pen selected in dc, so DrawTimeGrid must have selected its grid pen first.
  OrientedMoveTo(project, dc, x, di->di_Top);
  OrientedLineTo(project, dc, x, di->di_Top + di->di_Height + 2);
}

}  // namespace

void DrawTimeGrid(ProjektInfo* project, const DisplayInfo* di, HDC dc, BOOL withLines, DWORD flags) {
  if (!project || !di || !dc || di->di_Width <= 10) return;
  HPEN pen = CreatePen(g_GridLineStyle == kNoGridLines ? PS_SOLID : g_GridLineStyle, 1, g_Colors.Grid);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const double offset = (RulerFlags(project) & RF_SUBTRACT_OFFSET) ? project->pi_TimeOffset : 0.0;
  const GridTicks ticks = ComputeGridTicks(project, di);
  const double start = SectionStart(di), end = SectionEnd(di);
  LabelState state;
  state.nextFreeX = di->di_Left;
  char text[64];
  for (double position : ticks.positions) {
    if (position < start || position > end) continue;
    const LONG x = PixelOf(di, position);
    // The lane pass draws a line at every tick and leaves the label state untouched.
    if (!(flags & TG_RULER)) {
      if (withLines && g_GridLineStyle != kNoGridLines) GridLine(project, di, dc, x);
      continue;
    }
    bool labelled = false;
    if (!ticks.musical) {
      // Round units need no choice: each tick is labelled as soon as 20 pixels are free after the
      // previous text.
      if (x >= state.nextFreeX) {
        LabelText(project, position, offset, text);
        const LONG w = DrawTickLabel(project, di, dc, x, text);
        state.nextFreeX = x + w + 20;
        labelled = true;
      }
    } else if (state.step <= 0) {
      // Musical labels are chosen late: candidates are collected over 80 pixels, then the best one
      // is drawn at its own earlier x, over the plain mark it got when it was passed.
      if (state.haveBest && x >= state.nextFreeX + 80) {
        LabelText(project, state.bestPosition, offset, text);
        const LONG w = DrawTickLabel(project, di, dc, state.bestX, text);
        TickMark(project, di, dc, state.bestX, true);
        state.nextFreeX = state.bestX + w + 10;
        // The second chosen label fixes the rhythm: labels at 88200 and 176400 give a step of
        // 88200, so the next is due at 264600.
        if (state.lastLabelled >= 0) state.step = state.bestPosition - state.lastLabelled;
        state.lastLabelled = state.bestPosition;
        state.labelled = true;
        state.haveBest = false;
        state.bestScore = 0x7FFFFFFFFFFFFFFFLL;
        if (state.step > 0 && position >= state.lastLabelled + state.step) {
          // This very tick may already be the next one due.
        }
      }
      // Tested again after the choice above, so the tick that triggered it can become the first
      // candidate of the next search.
      if (state.step <= 0 && x >= state.nextFreeX) {
        LabelText(project, position, offset, text);
        const LONGLONG score = LabelRoundness(project, text, state.labelled);
        // Strictly lower, so the leftmost of equally round ticks wins.
        if (!state.haveBest || score < state.bestScore) {
          state.bestScore = score;
          state.bestPosition = position;
          state.bestX = x;
          state.haveBest = true;
        }
      }
    }
    // Not an else branch, because the tick that fixed the step may itself be due. The half sample
    // absorbs rounding in the summed positions.
    if (ticks.musical && state.step > 0 && position + 0.5 >= state.lastLabelled + state.step) {
      state.lastLabelled += state.step;
      LabelText(project, position, offset, text);
      const LONG w = DrawTickLabel(project, di, dc, x, text);
      state.nextFreeX = x + w + 10;
      labelled = true;
    }
    TickMark(project, di, dc, x, labelled);
    if (labelled && withLines && g_GridLineStyle != kNoGridLines) GridLine(project, di, dc, x);
  }
  // A candidate that no later tick passed is labelled at the end.
  if ((flags & TG_RULER) && ticks.musical && state.step <= 0 && state.haveBest) {
    LabelText(project, state.bestPosition, offset, text);
    DrawTickLabel(project, di, dc, state.bestX, text);
    TickMark(project, di, dc, state.bestX, true);
  }

  // Level lines of wave displays.
  const bool wave = project->pi_Type == PROJECT_WAVE;
  if (wave && withLines && !(RulerFlags(project) & RF_GRID_RULER) && !(flags & TG_NO_LEVELS) && !(flags & TG_RULER)) {
    const SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
    LONG bits = first ? first->si_Bits : 16;
    // Depths of 32 and more, or none, are labelled against a 24-bit full scale.
    if (bits >= 32 || bits <= 0) bits = 24;
    const double top = di->di_TopValue, bottom = di->di_BottomValue;
    for (double v : LevelLineValues(di)) {
      // An empty value range would divide by zero in the mapping below.
      if (v > top || v < bottom || top == bottom) continue;
      const LONG y = static_cast<LONG>((top - v) * di->di_Height / (top - bottom)) + di->di_Top;
      // No label within 8 pixels of the lower edge, though the line itself is still drawn.
      if (y < di->di_Top + di->di_Height - 8) {
        const std::string label = LevelLineLabel(v, bits);
        if (!label.empty())
          DrawClippedText(project, dc, di->di_Left + 50, y - 1 - 12, label.c_str(), di->di_Width - 52, 0, g_Colors.Grid,
                          0);
      }
      OrientedMoveTo(project, dc, di->di_Left, y);
      OrientedLineTo(project, dc, di->di_Left + di->di_Width, y);
    }
  }
  // GDI does not delete a pen that is still selected, so the old one goes back first. The
  // background mode stays transparent until the volume labels are drawn.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  // The volume scale of a VIP's lane: more labels as the lane grows.
  if (ShowsVolumeScale(project) && !(flags & (TG_NO_LEVELS | TG_RULER)) && di->di_Height > 30) {
    const double top = di->di_TopValue, bottom = di->di_BottomValue;
    // Fractions of the value range counted from the bottom: one label above 30 pixels of height,
    // three above 50, seven above 100.
    std::vector<double> shares = {0.5};
    if (di->di_Height > 50) shares.insert(shares.end(), {0.25, 0.75});
    if (di->di_Height > 100) shares.insert(shares.end(), {0.125, 0.375, 0.625, 0.875});
    for (double k : shares) DrawVolumeScaleLabel(di, bottom + k * (top - bottom), project, dc, TRUE);
  }
  SetBkMode(dc, oldMode);
}

void DrawVolumeScaleLabel(const DisplayInfo* di, double value, ProjektInfo* project, HDC dc, BOOL withLabel) {
  if (!di || !project || !dc || !withLabel) return;
  const std::string text = VolumeScaleLabel(value);
  const double top = di->di_TopValue, bottom = di->di_BottomValue;
  if (text.empty() || top == bottom) return;
  // Linear from top to bottom of the lane: the top value lands on di_Top, the bottom value
  // di_Height pixels below.
  const LONG y = static_cast<LONG>((top - value) * di->di_Height / (top - bottom)) + di->di_Top;
  // Right-aligned in a 30-pixel box that ends 4 pixels inside the lane.
  const LONG right = di->di_Left + di->di_Width - 4;
  DrawClippedText(project, dc, right - 30, y - 8, text.c_str(), 30, 0, g_Colors.Grid, LT_RIGHT);
}

bool ShowsVolumeScale(const ProjektInfo* project) {
  return project && project->pi_Type == PROJECT_VIP && !(project->pi_Status & PS_STANDS_FOR_WAVE) &&
         project->pi_VolumeScale != 0;
}

bool ShowsTimeGrid(const ProjektInfo* project) {
  return project && (project->pi_GridShown || (project->pi_SnapMode >= 2 && project->pi_SnapMode <= 4));
}

DWORD RulerFlags(const ProjektInfo* project) {
  if (!project) return 0;
  // The grid bit comes from the snap mode alone; a stored 0x1 in pi_GridFlags is masked out and
  // has no effect.
  const bool gridSnap = project->pi_SnapMode >= 2 && project->pi_SnapMode <= 4;
  return (gridSnap ? static_cast<DWORD>(RF_GRID_RULER) : 0u) | (project->pi_GridFlags & RF_SUBTRACT_OFFSET);
}
