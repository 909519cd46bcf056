/*
 * Draws lines, polygons, box shapes, arcs, single pixels and fills on a DC. Most shapes take one
 * path: a DrawScope gives the DC state and the canvas, points are mapped to canvas pixels, pen and
 * brush are resolved to paints, fill and outline are gathered in RowSets, and Paint2 fills them
 * and reports the damage. Gathering merges repeated pixels, which matters to raster operations
 * that read the destination. Plain thin lines whose operation ignores the destination are painted
 * directly instead. The work is bounded by the canvas's clip plus a margin for the pen.
 */
#include "host/gdi/Shapes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/base/Errors.h"
#include "host/gdi/DcState.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/ShapeSpans.h"
#include "host/gdi/SystemColors.h"

namespace host::gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Pixels gathered by rows, merged into spans when built. Kept as one flat
// list: a line adds its pixels one by one, and a pixel that continues the
// span added last (the usual case along a row) only widens that span.
class RowSet {
 public:
  // Widens the last entry when the new span touches or overlaps it, else appends. Older entries
  // are left alone; `sorted_` notes whether the list is still in row and column order, so that
  // Build can skip the sort.
  void Add(int y, int x0, int x1) {
    if (x1 <= x0) return;
    if (!entries_.empty()) {
      Entry& last = entries_.back();
      if (last.y == y && x0 <= last.x1 && x1 >= last.x0) {
        // Widening to the left can reach back past the entry before this one in the same row, so
        // the order is no longer certain.
        if (x0 < last.x0 && entries_.size() > 1 && entries_[entries_.size() - 2].y == y) sorted_ = false;
        last.x0 = std::min(last.x0, x0);
        last.x1 = std::max(last.x1, x1);
        return;
      }
      if (last.y > y || (last.y == y && last.x0 > x0)) sorted_ = false;
    }
    entries_.push_back(Entry{y, x0, x1});
  }
  void AddPixel(int x, int y) { Add(y, x, x + 1); }
  bool empty() const { return entries_.empty(); }
  // Gives rows from top to bottom with merged spans, so a pixel added several times appears once.
  // Entries [2,5), [4,9) and [12,13) of one row become [2,9) and [12,13). Sorting works on a copy,
  // which leaves the set itself unchanged.
  std::vector<Region::Row> Build() const {
    std::vector<Entry> sortedCopy;
    const std::vector<Entry>* list = &entries_;
    if (!sorted_) {
      sortedCopy = entries_;
      std::sort(sortedCopy.begin(), sortedCopy.end(), [](const Entry& a, const Entry& b) {
        return a.y != b.y ? a.y < b.y : (a.x0 != b.x0 ? a.x0 < b.x0 : a.x1 < b.x1);
      });
      list = &sortedCopy;
    }
    std::vector<Region::Row> out;
    for (const Entry& e : *list) {
      if (out.empty() || out.back().y != e.y) out.push_back(Region::Row{e.y, {}});
      Region::Row& row = out.back();
      if (!row.spans.empty() && e.x0 <= row.spans.back().second)
        row.spans.back().second = std::max(row.spans.back().second, e.x1);
      else
        row.spans.emplace_back(e.x0, e.x1);
    }
    return out;
  }

 private:
  struct Entry {
    int y, x0, x1;
  };
  std::vector<Entry> entries_;
  bool sorted_ = true;
};

// Paints a thin line's pixels straight onto the canvas as they come, for a
// solid pen whose raster operation does not read the destination: a pixel
// painted twice then comes out as once, so nothing needs gathering and
// merging first. Neighbouring pixels are painted as one rectangle, a run
// along a row or down a column.
class DirectRuns {
 public:
  // The canvas and the paint are held by reference and must outlive the object. Flush has to be
  // called after the last pixel, or the run still pending is not painted.
  DirectRuns(Canvas& canvas, const Paint& paint, uint8_t rop) : canvas_(canvas), paint_(paint), rop_(rop) {}
  void AddPixel(int x, int y) {
    if (!RectEmpty(run_)) {
      // A run one pixel high grows along its row, one pixel wide down its
      // column (a single pixel either way).
      if (run_.bottom - run_.top == 1 && y == run_.top) {
        if (x == run_.right) {
          ++run_.right;
          return;
        }
        if (x == run_.left - 1) {
          --run_.left;
          return;
        }
      }
      if (run_.right - run_.left == 1 && x == run_.left) {
        if (y == run_.bottom) {
          ++run_.bottom;
          return;
        }
        if (y == run_.top - 1) {
          --run_.top;
          return;
        }
      }
      Flush();
    }
    run_ = RECT{x, y, x + 1, y + 1};
  }
  void Flush() {
    if (!RectEmpty(run_)) damage_ = RectUnion(damage_, FillRect(canvas_, run_, paint_, rop_));
    run_ = RECT{0, 0, 0, 0};
  }
  // A whole run at once (nothing when it is empty).
  void AddRun(const RECT& r) {
    // A single pixel goes through AddPixel so that it can still join its neighbours, for instance
    // where two segments of a polyline meet. A longer run is painted at once, after the pending
    // one.
    if (r.right - r.left == 1 && r.bottom - r.top == 1) {
      AddPixel(r.left, r.top);
      return;
    }
    Flush();
    if (!RectEmpty(r)) damage_ = RectUnion(damage_, FillRect(canvas_, r, paint_, rop_));
  }
  const RECT& damage() const { return damage_; }

 private:
  Canvas& canvas_;
  const Paint& paint_;
  uint8_t rop_;
  RECT run_{0, 0, 0, 0};
  RECT damage_{0, 0, 0, 0};
};

// A pen for one canvas.
struct PenPaint {
  // Stays true for a missing or PS_NULL pen, and the other fields then keep their defaults.
  bool none = true;
  Paint paint;
  Paint gap;
  bool gaps = false;
  int width = 1;
  bool inside = false;
  UINT endcap = PS_ENDCAP_ROUND;
  std::vector<int> dashes;  // on, off, on, off ... in pixels
};

PenPaint ResolvePen(DeviceContext& d, const Canvas& c) {
  PenPaint p;
  const PenObject* pen = d.state.pen.as<PenObject>();
  if (!pen || pen->Style() == PS_NULL) return p;
  p.none = false;
  p.paint = ColorPaint(d, c, pen->dcPen ? d.state.dcPenColor : pen->color);
  // An extended pen is wide only when its type is geometric, a plain one when its width is above
  // 1. Only wide pens scale with the DC's mapping; the others stay one pixel wide.
  bool geometric = pen->extended ? (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC : pen->width > 1;
  p.width = geometric ? std::max<int>(1, d.state.WidthToDevice(pen->width)) : 1;
  p.inside = pen->Style() == PS_INSIDEFRAME;
  p.endcap = pen->style & PS_ENDCAP_MASK;
  // Patterns apply to lines one pixel wide, with lengths in pixels whatever the mapping. A wider
  // styled pen gets no dashes and draws solid.
  if (p.width == 1) {
    switch (pen->Style()) {
      case PS_DASH: p.dashes = {18, 6}; break;
      case PS_DOT: p.dashes = {3, 3}; break;
      case PS_DASHDOT: p.dashes = {9, 6, 3, 6}; break;
      case PS_DASHDOTDOT: p.dashes = {9, 3, 3, 3, 3, 3}; break;
      case PS_ALTERNATE: p.dashes = {1, 1}; break;
      case PS_USERSTYLE:
        // The lower bound of 1 keeps the pattern's period above zero, by which Dasher::Skip
        // divides.
        for (DWORD v : pen->userStyle) p.dashes.push_back(static_cast<int>(std::clamp<DWORD>(v, 1, 10000)));
        // Dasher tells dashes from gaps by whether the index is even, so the pattern needs an even
        // number of entries. {5,2,3} becomes {5,2,3,3}.
        if (p.dashes.size() % 2) p.dashes.push_back(p.dashes.back());
        break;
      default: break;
    }
  }
  // With an opaque background the gaps are painted in the background colour; otherwise the canvas
  // shows through them.
  if (!p.dashes.empty() && d.state.bkMode == OPAQUE) {
    p.gaps = true;
    p.gap = ColorPaint(d, c, d.state.bkColor);
  }
  return p;
}

// Where along its dash pattern a styled line is.
struct Dasher {
  const std::vector<int>* dashes = nullptr;
  // `index` is the pattern entry in force and `left` the number of pixels still to come in it. A
  // null or empty pattern counts as on throughout.
  size_t index = 0;
  int left = 0;
  explicit Dasher(const std::vector<int>* d) : dashes(d) {
    if (dashes && !dashes->empty()) left = (*dashes)[0];
  }
  bool On() const { return !dashes || dashes->empty() || index % 2 == 0; }
  // Moves on by n pixels (only the phase within the pattern counts).
  void Skip(long long n) {
    if (!dashes || dashes->empty() || n <= 0) return;
    long long period = 0;
    for (int v : *dashes) period += v;
    // A long stretch costs less than one period of steps: with {18,6}, skipping 50 pixels takes 50
    // % 24 = 2.
    for (long long k = n % period; k > 0; --k) Step();
  }
  void Step() {
    if (!dashes || dashes->empty()) return;
    if (--left <= 0) {
      index = (index + 1) % dashes->size();
      left = (*dashes)[index];
    }
  }
};

// Rounds down for negative n as well, given a positive d, where plain division rounds towards
// zero: FloorDiv(-4, 16) is -1. LinePixels needs this when the minor coordinate falls.
long long FloorDiv(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// The pixels of a one-pixel line from a to b, b itself left out: one pixel for
// each step along the longer axis, the other coordinate rounded. Only the
// steps whose pixels can fall within `limit` are visited; the dash pattern
// moves on over the others.
template <typename Sink>
void LinePixels(POINT a, POINT b, Dasher& dasher, Sink& on, Sink* off, const RECT& limit) {
  // Differences are taken in 64 bits, since two distant points can be further apart than an int
  // holds.
  long long dx = static_cast<long long>(b.x) - a.x, dy = static_cast<long long>(b.y) - a.y;
  long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  long long steps = std::max(adx, ady);
  if (steps == 0) return;
  bool xMajor = adx >= ady;
  // The steps whose pixel lies within the limit along each axis.
  auto range = [&](long long start, long long delta, long long lo, long long hi, double* i0, double* i1) {
    // For one axis, finds the steps at which the line lies within the limit widened by a pixel,
    // and narrows [*i0, *i1] to them. With a delta of zero the axis rules out the whole line or
    // nothing.
    if (delta == 0) {
      if (start < lo - 1 || start > hi + 1) *i1 = -1;
      return;
    }
    double t0 = (static_cast<double>(lo) - 1 - start) * steps / delta;
    double t1 = (static_cast<double>(hi) + 1 - start) * steps / delta;
    if (t0 > t1) std::swap(t0, t1);
    *i0 = std::max(*i0, t0);
    *i1 = std::min(*i1, t1);
  };
  double i0 = 0, i1 = static_cast<double>(steps - 1);
  range(a.x, dx, limit.left, limit.right, &i0, &i1);
  range(a.y, dy, limit.top, limit.bottom, &i0, &i1);
  long long first = 0, last = -1;
  if (i1 >= i0) {
    // The range comes from floating point, so a spare step is taken at either end; the exact tests
    // and clamps below drop any excess.
    first = std::max<long long>(0, static_cast<long long>(std::floor(i0)) - 1);
    last = std::min<long long>(steps - 1, static_cast<long long>(std::ceil(i1)) + 1);
  }
  if (last < first) {
    // Nothing can show, but the pattern must move on as if the line had been drawn, or the next
    // segment's dashes would start at the wrong phase.
    dasher.Skip(steps);
    return;
  }
  dasher.Skip(first);
  // The minor coordinate of step i is floor((2 i d + steps) / (2 steps))
  // from the start: the quotient and remainder are carried from step to
  // step (each step moves the numerator by 2 d, at most one denominator).
  const long long minorDelta = xMajor ? dy : dx, den = 2 * steps;
  // For (0,0) to (8,3), den = 16 and num = 8, so q = 0 and rem = 8. Each step adds 6 to rem, and
  // reaching 16 moves y on by one: x = 0 to 7 get y = 0, 0, 1, 1, 2, 2, 2, 3.
  long long num = 2 * first * minorDelta + steps;
  long long q = FloorDiv(num, den), rem = num - q * den;
  if constexpr (std::is_same_v<Sink, DirectRuns>) {
    // Painted straight away (no dashes): the steps that share a minor
    // coordinate are one run, handed over whole; the canvas's clip cuts
    // what lies beyond the limit.
    (void)off;
    for (long long i = first; i <= last;) {
      long long n = last - i + 1;
      // The run lasts until rem would leave [0, den). From (0,0) to (8,3) the first run has n =
      // (16 - 8 + 5) / 6 = 2 pixels at y = 0; rem then reaches 20, wraps to 4, and q becomes 1. A
      // level or upright line has no such bound and is a single run.
      if (minorDelta > 0) n = std::min(n, (den - rem + 2 * minorDelta - 1) / (2 * minorDelta));
      if (minorDelta < 0) n = std::min(n, rem / (-2 * minorDelta) + 1);
      const long long m0 = i, m1 = i + n - 1;
      // A line going left or up covers its run backwards, so the low end of the run belongs to its
      // last step.
      const long long major0 = xMajor ? (dx < 0 ? a.x - m1 : a.x + m0) : (dy < 0 ? a.y - m1 : a.y + m0);
      const long long major1 = major0 + n;
      const long long minor = (xMajor ? a.y : a.x) + q;
      // Clamping happens in 64 bits, before the casts to LONG can cut anything off. A run wholly
      // outside the limit collapses to an empty rectangle, for which AddRun paints nothing.
      RECT run = xMajor ? RECT{static_cast<LONG>(std::clamp<long long>(major0, limit.left, limit.right)),
                               static_cast<LONG>(std::clamp<long long>(minor, limit.top, limit.bottom)),
                               static_cast<LONG>(std::clamp<long long>(major1, limit.left, limit.right)),
                               static_cast<LONG>(std::clamp<long long>(minor + 1, limit.top, limit.bottom))}
                        : RECT{static_cast<LONG>(std::clamp<long long>(minor, limit.left, limit.right)),
                               static_cast<LONG>(std::clamp<long long>(major0, limit.top, limit.bottom)),
                               static_cast<LONG>(std::clamp<long long>(minor + 1, limit.left, limit.right)),
                               static_cast<LONG>(std::clamp<long long>(major1, limit.top, limit.bottom))};
      on.AddRun(run);
      i += n;
      rem += n * 2 * minorDelta;
      if (rem >= den) {
        rem -= den;
        ++q;
      } else if (rem < 0) {
        rem += den;
        --q;
      }
    }
    return;
  }
  for (long long i = first; i <= last; ++i) {
    long long x, y;
    if (xMajor) {
      x = a.x + (dx < 0 ? -i : i);
      y = a.y + q;
    } else {
      y = a.y + (dy < 0 ? -i : i);
      x = a.x + q;
    }
    // The carry moves on whether or not the pixel is inside the limit, so later pixels keep their
    // place.
    rem += 2 * minorDelta;
    if (rem >= den) {
      rem -= den;
      ++q;
    } else if (rem < 0) {
      rem += den;
      --q;
    }
    if (x >= limit.left && x < limit.right && y >= limit.top && y < limit.bottom) {
      if (dasher.On())
        on.AddPixel(static_cast<int>(x), static_cast<int>(y));
      else if (off)
        off->AddPixel(static_cast<int>(x), static_cast<int>(y));
    }
    dasher.Step();
  }
  // Steps past `last` still count for the pattern, which has then moved on by exactly `steps`.
  dasher.Skip(steps - 1 - last);
}

// Narrows [lo, hi] to the x where lo' <= k*x + m < hi' (or <= when closed).
bool LinearRange(double k, double m, double low, double high, double* lo, double* hi) {
  // With k near zero x has no influence: the range is left as it is, and the answer is whether m
  // itself fits.
  if (std::fabs(k) < 1e-12) return m >= low && m <= high;
  double a = (low - m) / k, b = (high - m) / k;
  if (a > b) std::swap(a, b);
  *lo = std::max(*lo, a);
  *hi = std::min(*hi, b);
  return *lo <= *hi;
}

// The pixels within half the width of the segment from a to b, with round,
// square or flat ends.
void WideSegment(POINT a, POINT b, int width, UINT endcap, RowSet& out, const RECT& limit) {
  // Each row's range comes from two linear conditions, along and across the segment, and round
  // ends add a disc at either point. The shape is convex, so the smallest and largest x found
  // bound a single span.
  double r = width / 2.0;
  double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  double len = std::hypot(bx - ax, by - ay);
  // A segment without length has no direction; it takes (1, 0) and comes out as a disc whatever
  // its end cap.
  double ux = len > 0 ? (bx - ax) / len : 1, uy = len > 0 ? (by - ay) / len : 0;
  double ext = endcap == PS_ENDCAP_SQUARE ? r : 0;
  int y0 = static_cast<int>(std::max<double>(std::floor(std::min(ay, by) - r - 1), limit.top));
  int y1 = static_cast<int>(std::min<double>(std::ceil(std::max(ay, by) + r + 1), limit.bottom));
  for (int y = y0; y <= y1; ++y) {
    double lo = 1e18, hi = -1e18;
    auto take = [&](double l, double h) {
      lo = std::min(lo, l);
      hi = std::max(hi, h);
    };
    // The band along the segment: t in [-ext, len + ext], |cross| < r.
    {
      double l = -1e18, h = 1e18;
      double py = y - ay;
      // The range across is closed at -r and stops just short of r, so a level line of width 2
      // covers 2 rows and not 3.
      bool ok = LinearRange(ux, -ax * ux + py * uy, -ext, len + ext, &l, &h) &&
                LinearRange(uy, -ax * uy - py * ux, -r, r - 1e-9, &l, &h);
      if (ok && len > 0) take(l, h);
    }
    if (endcap == PS_ENDCAP_ROUND || len == 0) {
      for (const auto& c : {std::pair<double, double>{ax, ay}, std::pair<double, double>{bx, by}}) {
        double dy = y - c.second;
        double d2 = r * r - dy * dy;
        if (d2 > 0) {
          double half = std::sqrt(d2);
          take(c.first - half + 1e-9, c.first + half - 1e-9);
        }
      }
    }
    if (hi < lo) continue;
    double x0 = std::max<double>(std::ceil(lo - 1e-9), limit.left);
    double x1 = std::min<double>(std::floor(hi + 1e-9) + 1, limit.right);
    if (x1 > x0) out.Add(y, static_cast<int>(x0), static_cast<int>(x1));
  }
}

// A polyline's pixels in the pen: segments leave out their last point; a
// closed outline returns to the first point.
void PolylinePixels(const std::vector<POINT>& pts, bool closed, const PenPaint& pen, RowSet& on, RowSet* off,
                    const RECT& limit) {
  size_t n = pts.size();
  // A closed outline may have a single point, whose one segment leads back to itself: a dot for a
  // wide pen, nothing for a thin one.
  if (n < 2 && !(n == 1 && closed)) return;
  size_t segments = closed ? n : n - 1;
  // Wide segments overlap at the joints, and the RowSet merges them so that the overlap is painted
  // once.
  if (pen.width > 1) {
    for (size_t i = 0; i < segments; ++i) WideSegment(pts[i], pts[(i + 1) % n], pen.width, pen.endcap, on, limit);
    return;
  }
  // One Dasher serves the whole polyline, so the pattern carries on round corners instead of
  // starting again at each point.
  Dasher dasher(&pen.dashes);
  for (size_t i = 0; i < segments; ++i) LinePixels(pts[i], pts[(i + 1) % n], dasher, on, off, limit);
}

// What a shape needs to work out: the canvas's clip bounds and a margin for
// the pen (rows and columns beyond cannot show).
RECT Limit(const Canvas& c, int penWidth) {
  RECT b = c.clip ? c.clip->Bounds() : RECT{0, 0, 0, 0};
  // The margin must exceed the pen's width. Erode takes one row off a cut edge on each pass, and a
  // pass is made for each pixel of the width; the rows lost that way have to lie outside the clip.
  int m = penWidth + 2;
  return RECT{b.left - m, b.top - m, b.right + m, b.bottom + m};
}

// Spans of a convex shape row by row from the top of its box: [x0, x1).
using Spans = std::vector<std::pair<int, int>>;

enum class Shape { Rect, Ellipse, RoundRect };

// Rows [top, bottom) of the shape, the part of its box within the limit's rows.
struct ShapeRows {
  int top = 0;
  Spans spans;
};

ShapeRows ShapeSpans(Shape shape, const RECT& box, int cw, int ch, const RECT& limit) {
  ShapeRows rows;
  // Only rows within the limit get an entry, and rows.top says which y entry 0 stands for. Rows
  // without pixels keep {0, 0}, and a box wholly above or below the limit yields no entries.
  rows.top = std::max(box.top, limit.top);
  int bottom = std::min(box.bottom, limit.bottom);
  Spans& s = rows.spans;
  s.assign(static_cast<size_t>(std::max(bottom - rows.top, 0)), {0, 0});
  for (int y = rows.top; y < bottom; ++y) {
    auto& span = s[y - rows.top];
    switch (shape) {
      case Shape::Rect: span = {box.left, box.right}; break;
      case Shape::Ellipse: {
        int a, b;
        if (EllipseRowSpan(box, y, &a, &b)) span = {a, b};
        break;
      }
      case Shape::RoundRect: {
        int w = std::min<int>(cw, box.right - box.left), h = std::min<int>(ch, box.bottom - box.top);
        int a, b;
        if (RoundRectRowSpan(box, w, h, y, &a, &b)) span = {a, b};
        break;
      }
    }
  }
  return rows;
}

// The shape less its border `times` pixels wide: the pixels whose four
// neighbours are all inside, taken `times` times.
Spans Erode(Spans s, int times) {
  for (int k = 0; k < times; ++k) {
    Spans out(s.size(), {0, 0});
    for (size_t i = 0; i < s.size(); ++i) {
      // The first and last row lack a neighbour on one side and become empty, as does a row next
      // to an empty one.
      if (i == 0 || i + 1 >= s.size()) continue;
      const auto &a = s[i - 1], &c = s[i], &b = s[i + 1];
      if (a.first >= a.second || b.first >= b.second || c.first >= c.second) continue;
      // A pixel stays when its side neighbours are in its own span and those above and below are
      // in the adjacent spans. A 10 x 10 rectangle eroded 3 times leaves 4 x 4.
      int x0 = std::max({c.first + 1, a.first, b.first});
      int x1 = std::min({c.second - 1, a.second, b.second});
      if (x1 > x0) out[i] = {x0, x1};
    }
    s = std::move(out);
  }
  return s;
}

void AddSpans(const Spans& s, int top, RowSet& out) {
  for (size_t i = 0; i < s.size(); ++i) out.Add(top + static_cast<int>(i), s[i].first, s[i].second);
}

// outer less inner, row by row (inner lies within outer).
void AddRing(const Spans& outer, const Spans& inner, int top, RowSet& out) {
  for (size_t i = 0; i < outer.size(); ++i) {
    const auto& o = outer[i];
    const auto& n = inner[i];
    int y = top + static_cast<int>(i);
    // Where nothing is left inside, the whole row is border; otherwise the border is the piece on
    // either side, and Add drops empty pieces.
    if (n.first >= n.second) {
      out.Add(y, o.first, o.second);
    } else {
      out.Add(y, o.first, n.first);
      out.Add(y, n.second, o.second);
    }
  }
}

RECT Offset(RECT r, POINT o) { return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y}; }

POINT ToPixel(const DcState& s, const Canvas& c, int x, int y) {
  POINT p = s.ToDevice(x, y);
  return POINT{p.x + c.origin.x, p.y + c.origin.y};
}

// The outline box of a pen `w` wide centred on the border of `box`.
RECT PenBox(const RECT& box, int w) {
  // The extra w - 1 pixels are shared between the sides, an odd one going right and down. For w =
  // 4 the range [10,20) becomes [9,22); for w = 1 it stays as it is.
  int a = (w - 1) / 2, b = (w - 1) - a;
  return RECT{box.left - a, box.top - a, box.right + b, box.bottom + b};
}

// The order matters: fill first, then the gaps of a dashed pen, then its dashes, so that the
// outline ends up on top. Each set is merged on its own, so fill and outline must not share pixels
// unless both are meant to be applied there.
void Paint2(DrawScope& scope, const RowSet& fill, const Paint& brush, const RowSet& outline, const PenPaint& pen,
            const RowSet* gaps, uint8_t rop) {
  Canvas& c = scope.canvas();
  if (!fill.empty()) scope.Damage(FillSpans(c, fill.Build(), brush, rop));
  if (gaps && !gaps->empty() && pen.gaps) scope.Damage(FillSpans(c, gaps->Build(), pen.gap, rop));
  if (!outline.empty() && !pen.none) scope.Damage(FillSpans(c, outline.Build(), pen.paint, rop));
}

// Rectangle, Ellipse and RoundRect.
BOOL DrawBoxShape(HDC dc, Shape shape, int left, int top, int right, int bottom, int cw, int ch) {
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  if (!c.drawable()) return TRUE;
  RECT box = Offset(d.state.RectToDevice(RECT{left, top, right, bottom}), c.origin);
  int dcw = d.state.WidthToDevice(cw), dch = d.state.HeightToDevice(ch);
  PenPaint pen = ResolvePen(d, c);
  Paint brush = BrushPaint(d, c, d.state.brush.as<BrushObject>());
  uint8_t rop = Rop2ToRop3(d.state.rop2);
  RowSet fill, outline, gaps;
  RECT limit = Limit(c, pen.none ? 1 : pen.width);
  if (pen.none) {
    // Without a pen the shape loses its last column and row.
    RECT inner{box.left, box.top, box.right - 1, box.bottom - 1};
    if (!RectEmpty(inner)) {
      ShapeRows rows = ShapeSpans(shape, inner, dcw, dch, limit);
      AddSpans(rows.spans, rows.top, fill);
    }
  } else {
    // The outer shape includes the pen; eroding it by the pen's width leaves the brush's area, and
    // the ring between them is the outline. A pen centred on the border widens the box by
    // pen.width - 1, and the corner ellipse grows with it.
    RECT outerBox = pen.inside ? box : PenBox(box, pen.width);
    if (RectEmpty(outerBox)) return TRUE;
    ShapeRows outer = ShapeSpans(shape, outerBox, dcw + (pen.inside ? 0 : pen.width - 1),
                                 dch + (pen.inside ? 0 : pen.width - 1), limit);
    Spans inner = Erode(outer.spans, pen.width);
    AddSpans(inner, outer.top, fill);
    // A ring has no direction for dashes to follow, so the sides are traced as a closed polyline
    // through the border pixels. Other shapes take the ring, which comes out solid.
    if (shape == Shape::Rect && !pen.dashes.empty()) {
      std::vector<POINT> pts{{box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1},
                             {box.left, box.bottom - 1}};
      PolylinePixels(pts, true, pen, outline, &gaps, limit);
    } else {
      AddRing(outer.spans, inner, outer.top, outline);
    }
  }
  Paint2(scope, fill, brush, outline, pen, &gaps, rop);
  return TRUE;
}

enum class ArcKind { Arc, Pie, Chord };

// y grows downwards on the canvas; negating it makes angles grow counterclockwise as seen on
// screen.
double AngleOf(double x, double y, double cx, double cy) { return std::atan2(-(y - cy), x - cx); }

// Brings an angle into one turn from 0. fmod keeps the sign of its argument, hence the correction
// for negative ones.
double Wrap(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

BOOL DrawArcShape(HDC dc, ArcKind kind, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2,
                  bool moveTo) {
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  RECT box = Offset(d.state.RectToDevice(RECT{left, top, right, bottom}), c.origin);
  if (RectEmpty(box)) return TRUE;
  // Centre and radii refer to pixel centres: a box from 0 to 5 has its centre at 2 and a radius of
  // 2. The minimum radius of 0.5 keeps onEllipse from dividing by zero when the box is one pixel
  // wide or high.
  double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
  double rx = std::max((box.right - box.left - 1) / 2.0, 0.5), ry = std::max((box.bottom - box.top - 1) / 2.0, 0.5);
  POINT s = ToPixel(d.state, c, x1, y1), e = ToPixel(d.state, c, x2, y2);
  // The sweep is measured counterclockwise, and a clockwise arc covers the same pixels as a
  // counterclockwise one with its ends exchanged.
  if (d.state.arcDirection == AD_CLOCKWISE) std::swap(s, e);
  double as = AngleOf(s.x, s.y, cx, cy), ae = AngleOf(e.x, e.y, cx, cy);
  double sweep = Wrap(ae - as);
  // Ends in the same direction mean a full turn and not an empty arc.
  if (sweep < 1e-9) sweep = 2 * kPi;
  auto inRange = [&](double x, double y) {
    // The centre has no angle of its own; counting it in keeps the tip of a pie.
    if (std::fabs(x - cx) < 1e-9 && std::fabs(y - cy) < 1e-9) return true;
    return Wrap(AngleOf(x, y, cx, cy) - as) <= sweep + 1e-9;
  };
  auto onEllipse = [&](double angle) {
    double dx = std::cos(angle), dy = -std::sin(angle);
    // `angle` is the true direction from the centre, not the ellipse's parameter, so t is the
    // distance at which that ray meets the ellipse.
    double t = 1 / std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
    return POINT{static_cast<LONG>(std::lround(cx + t * dx)), static_cast<LONG>(std::lround(cy + t * dy))};
  };
  POINT ps = onEllipse(as), pe = onEllipse(as + sweep);
  if (moveTo) {
    // ArcTo: a line from the current position to the arc's start, and the
    // current position moves to its end.
    POINT cp = ToPixel(d.state, c, d.state.position.x, d.state.position.y);
    POINT endLogical = d.state.ToLogical(pe.x - c.origin.x, pe.y - c.origin.y);
    d.state.position = endLogical;
    if (c.drawable()) {
      PenPaint pen = ResolvePen(d, c);
      RowSet line, gaps;
      PolylinePixels({cp, ps}, false, pen, line, &gaps, Limit(c, pen.width));
      Paint2(scope, RowSet{}, Paint{}, line, pen, &gaps, Rop2ToRop3(d.state.rop2));
    }
  }
  if (!c.drawable()) return TRUE;
  PenPaint pen = ResolvePen(d, c);
  Paint brush = BrushPaint(d, c, d.state.brush.as<BrushObject>());
  uint8_t rop = Rop2ToRop3(d.state.rop2);
  int w = pen.none ? 1 : pen.width;
  RECT outerBox = pen.none || pen.inside ? box : PenBox(box, w);
  RECT limit = Limit(c, w);
  ShapeRows rows = ShapeSpans(Shape::Ellipse, outerBox, 0, 0, limit);
  const Spans& outer = rows.spans;
  Spans inner = Erode(outer, w);
  // The chord's side: where the arc's middle lies.
  POINT pm = onEllipse(as + sweep / 2);
  auto side = [&](double x, double y) { return (pe.x - ps.x) * (y - ps.y) - (pe.y - ps.y) * (x - ps.x); };
  double mid = side(pm.x, pm.y);
  auto inFill = [&](double x, double y) {
    if (kind == ArcKind::Pie) return inRange(x, y);
    double v = side(x, y);
    // A chord keeps the side on which the arc's middle lies, together with the line itself. When
    // ps and pe are the same pixel, `side` is 0 everywhere and the whole ellipse is filled.
    return mid == 0 || v == 0 || (v > 0) == (mid > 0);
  };
  RowSet fill, outline, gaps;
  // Pixels are tested one by one, only where they can show.
  auto filtered = [&](int y, int x0, int x1, RowSet& out, auto&& keep) {
    for (int x = std::max<int>(x0, limit.left); x < std::min<int>(x1, limit.right); ++x)
      if (keep(x, y)) out.AddPixel(x, y);
  };
  if (kind != ArcKind::Arc) {
    const Spans& area = pen.none ? outer : inner;
    for (size_t i = 0; i < area.size(); ++i)
      filtered(rows.top + static_cast<int>(i), area[i].first, area[i].second, fill,
               [&](int x, int y) { return inFill(x, y); });
  }
  if (!pen.none || kind == ArcKind::Arc) {
    // The curved outline is the full ring cut down to the sweep; a pie adds lines from both ends
    // to the centre, and a chord one line between its ends.
    RowSet ring;
    AddRing(outer, inner, rows.top, ring);
    for (const Region::Row& row : ring.Build())
      for (auto& span : row.spans)
        filtered(row.y, span.first, span.second, outline, [&](int x, int y) { return inRange(x, y); });
    POINT center{static_cast<LONG>(std::lround(cx)), static_cast<LONG>(std::lround(cy))};
    if (kind == ArcKind::Pie) PolylinePixels({ps, center, pe}, false, pen, outline, &gaps, limit);
    if (kind == ArcKind::Chord) PolylinePixels({pe, ps}, false, pen, outline, &gaps, limit);
  }
  Paint2(scope, fill, brush, outline, pen, &gaps, rop);
  return TRUE;
}

// Polylines in the pen; with updateCurrent the current position moves to the
// last point.
BOOL DrawPolylines(HDC dc, const POINT* points, const int* counts, int polylines, bool updateCurrent) {
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  if (updateCurrent) {
    int total = 0;
    for (int k = 0; k < polylines; ++k) total += counts[k];
    // The position moves even when nothing gets drawn, as with a null pen, and is stored in
    // logical coordinates as passed in.
    if (total > 0) d.state.position = points[total - 1];
  }
  if (!c.drawable()) return TRUE;
  PenPaint pen = ResolvePen(d, c);
  if (pen.none) return TRUE;
  // A level or upright segment of a plain thin pen is one rectangle (its
  // last point left out), filled directly: the commonest line drawn. So is
  // a set of such segments where the result does not depend on what is
  // there (overlaps then change nothing).
  const uint8_t rop = Rop2ToRop3(d.state.rop2);
  // A single segment cannot overlap itself, so it may go this way with any raster operation;
  // several may not if the operation reads the destination.
  if (pen.width == 1 && pen.dashes.empty() && (polylines == 1 || !RopUsesDestination(rop))) {
    std::vector<RECT> rects;
    bool level = true;
    for (int k = 0; k < polylines && level; ++k) {
      // One polyline that is longer or slanted sends the whole call to the general paths below;
      // nothing has been painted by then.
      if (counts[k] != 2) {
        level = false;
        break;
      }
      const POINT a = ToPixel(d.state, c, points[2 * k].x, points[2 * k].y);
      const POINT b = ToPixel(d.state, c, points[2 * k + 1].x, points[2 * k + 1].y);
      // Going up or left, the rectangle starts one past b so that b is left out and a included:
      // (5,10) to (5,4) fills rows 5 to 10. Equal points give an empty rectangle.
      if (a.x == b.x)
        rects.push_back(b.y >= a.y ? RECT{a.x, a.y, a.x + 1, b.y} : RECT{a.x, b.y + 1, a.x + 1, a.y + 1});
      else if (a.y == b.y)
        rects.push_back(b.x >= a.x ? RECT{a.x, a.y, b.x, a.y + 1} : RECT{b.x + 1, a.y, a.x + 1, a.y + 1});
      else
        level = false;
    }
    if (level) {
      if (polylines == 1) {
        if (!RectEmpty(rects[0])) scope.Damage(FillRect(c, rects[0], pen.paint, rop));
      } else {
        scope.Damage(FillRects(c, rects, pen.paint, rop));
      }
      return TRUE;
    }
  }
  // Remaining thin solid lines are painted while they are traced, since pixels repeated at joints
  // and crossings do no harm here. There are no dashes, so no sink for gaps is passed.
  if (pen.width == 1 && pen.dashes.empty() && !RopUsesDestination(rop)) {
    DirectRuns runs(c, pen.paint, rop);
    Dasher dasher(&pen.dashes);
    const RECT limit = Limit(c, pen.width);
    const POINT* p = points;
    // `p` moves past polyline k in the loop's own increment, so `continue` keeps the two in step.
    for (int k = 0; k < polylines; p += counts[k++]) {
      if (counts[k] < 1) continue;
      POINT from = ToPixel(d.state, c, p[0].x, p[0].y);
      for (int i = 1; i < counts[k]; ++i) {
        const POINT to = ToPixel(d.state, c, p[i].x, p[i].y);
        LinePixels(from, to, dasher, runs, static_cast<DirectRuns*>(nullptr), limit);
        from = to;
      }
    }
    runs.Flush();
    scope.Damage(runs.damage());
    return TRUE;
  }
  // Wide and dashed pens, and operations that read the destination, gather all polylines first, so
  // that a crossing is painted once.
  RowSet outline, gaps;
  const POINT* p = points;
  for (int k = 0; k < polylines; ++k) {
    std::vector<POINT> pts;
    for (int i = 0; i < counts[k]; ++i) pts.push_back(ToPixel(d.state, c, p[i].x, p[i].y));
    p += counts[k];
    PolylinePixels(pts, false, pen, outline, &gaps, Limit(c, pen.width));
  }
  Paint2(scope, RowSet{}, Paint{}, outline, pen, &gaps, rop);
  return TRUE;
}

BOOL DrawPolygons(HDC dc, const POINT* points, const int* counts, int polygons) {
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  if (!c.drawable()) return TRUE;
  int total = 0;
  for (int k = 0; k < polygons; ++k) total += counts[k];
  std::vector<POINT> pixels;
  pixels.reserve(static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) pixels.push_back(ToPixel(d.state, c, points[i].x, points[i].y));
  PenPaint pen = ResolvePen(d, c);
  Paint brush = BrushPaint(d, c, d.state.brush.as<BrushObject>());
  uint8_t rop = Rop2ToRop3(d.state.rop2);
  RowSet fill, outline, gaps;
  RECT limit = Limit(c, pen.none ? 1 : pen.width);
  // The area is computed from the mapped pixels, the same points that the outline goes through, so
  // the two line up at any scale.
  Region area = PolygonRegion(pixels.data(), counts, polygons, d.state.polyFillMode, &limit);
  for (const RECT& r : area.rects())
    for (int y = r.top; y < r.bottom; ++y) fill.Add(y, r.left, r.right);
  // `at` is where polygon k starts in the shared point list. Each polygon is outlined separately,
  // so its dashes start anew.
  size_t at = 0;
  for (int k = 0; k < polygons; ++k) {
    std::vector<POINT> pts(pixels.begin() + static_cast<ptrdiff_t>(at),
                           pixels.begin() + static_cast<ptrdiff_t>(at + counts[k]));
    at += static_cast<size_t>(counts[k]);
    if (!pen.none) PolylinePixels(pts, true, pen, outline, &gaps, limit);
  }
  Paint2(scope, fill, brush, outline, pen, &gaps, rop);
  return TRUE;
}

// Win32 accepts a system colour's index plus one in place of a brush handle; values from 1 to
// kSysColorCount are read that way and others are returned unchanged.
HBRUSH BrushOrSysColor(HBRUSH brush) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v >= 1 && v <= static_cast<uintptr_t>(kSysColorCount)) return GetSysColorBrush(static_cast<int>(v - 1));
  return brush;
}

}  // namespace
}  // namespace host::gdi

using namespace host::gdi;

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  return SetStatePoint(dc, &DcState::position, x, y, previous, false);
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT position) { return GetStatePoint(dc, &DcState::position, position); }

BOOL LineTo(HDC dc, int x, int y) {
  POINT pts[2];
  {
    std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
    if (!record) return FALSE;
    // The lock covers just the reading of the start point and is released before DrawPolylines
    // opens its own scope.
    std::lock_guard<std::mutex> lock(record->mutex);
    pts[0] = record->state.position;
  }
  pts[1] = POINT{x, y};
  int count = 2;
  return DrawPolylines(dc, pts, &count, 1, true);
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DrawPolylines(dc, points, &count, 1, false);
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count) {
  // The upper bound keeps the point count within an int even with the current position added in
  // front.
  if (!points || count == 0 || count > 0x7FFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<POINT> pts;
  {
    std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
    if (!record) return FALSE;
    std::lock_guard<std::mutex> lock(record->mutex);
    pts.push_back(record->state.position);
  }
  pts.insert(pts.end(), points, points + count);
  int n = static_cast<int>(pts.size());
  return DrawPolylines(dc, pts.data(), &n, 1, true);
}

BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines) {
  if (!points || !counts || polylines == 0 || polylines > 0x7FFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<int> n;
  for (DWORD i = 0; i < polylines; ++i) {
    // All counts are checked and converted before any drawing, so one bad count leaves the canvas
    // untouched.
    if (counts[i] < 2 || counts[i] > 0x7FFFFFF) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    n.push_back(static_cast<int>(counts[i]));
  }
  return DrawPolylines(dc, points, n.data(), static_cast<int>(polylines), false);
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return DrawPolygons(dc, points, &count, 1);
}

BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
  if (!points || !counts || polygons <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return DrawPolygons(dc, points, counts, polygons);
}

int SetPolyFillMode(HDC dc, int mode) {
  return SetStateMode(dc, &DcState::polyFillMode, mode, mode == ALTERNATE || mode == WINDING);
}

int GetPolyFillMode(HDC dc) { return GetStateMode(dc, &DcState::polyFillMode); }

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return DrawBoxShape(dc, Shape::Rect, left, top, right, bottom, 0, 0);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return DrawBoxShape(dc, Shape::Ellipse, left, top, right, bottom, 0, 0);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return DrawBoxShape(dc, Shape::RoundRect, left, top, right, bottom, std::abs(width), std::abs(height));
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return DrawArcShape(dc, ArcKind::Arc, left, top, right, bottom, x1, y1, x2, y2, false);
}

BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return DrawArcShape(dc, ArcKind::Arc, left, top, right, bottom, x1, y1, x2, y2, true);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return DrawArcShape(dc, ArcKind::Pie, left, top, right, bottom, x1, y1, x2, y2, false);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return DrawArcShape(dc, ArcKind::Chord, left, top, right, bottom, x1, y1, x2, y2, false);
}

int SetArcDirection(HDC dc, int direction) {
  bool valid = direction == AD_COUNTERCLOCKWISE || direction == AD_CLOCKWISE;
  return SetStateMode(dc, &DcState::arcDirection, direction, valid);
}

int GetArcDirection(HDC dc) { return GetStateMode(dc, &DcState::arcDirection); }

namespace {

// The pixel of the logical point (x, y) when it can be drawn: the DC is one,
// its canvas has pixels and the point lies inside the clip.
bool ClippedPixel(DrawScope& scope, int x, int y, POINT* p) {
  // The order of the tests matters: the canvas is asked for only when the scope is usable, and its
  // clip is read only when it is drawable.
  if (!scope.ok() || !scope.canvas().drawable()) return false;
  *p = ToPixel(scope.dc().state, scope.canvas(), x, y);
  return scope.canvas().clip->Contains(p->x, p->y);
}

}  // namespace

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DrawScope scope(dc);
  POINT p;
  if (!ClippedPixel(scope, x, y, &p)) return CLR_INVALID;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  Paint paint = ColorPaint(d, c, color);
  // The raw value is written directly, without the DC's rop2. The colour returned is converted
  // back from that value, so it can differ from the one asked for.
  WriteRaw(c.pixels, p.x, p.y, paint.raw);
  scope.Damage(RECT{p.x, p.y, p.x + 1, p.y + 1});
  return XrgbToColor(RawToXrgb(c.pixels, paint.raw));
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC dc, int x, int y) {
  DrawScope scope(dc);
  POINT p;
  if (!ClippedPixel(scope, x, y, &p)) return CLR_INVALID;
  const PixelBuffer& pixels = scope.canvas().pixels;
  return XrgbToColor(RawToXrgb(pixels, ReadRaw(pixels, p.x, p.y)));
}

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type) {
  if (type != FLOODFILLBORDER && type != FLOODFILLSURFACE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  if (!c.drawable()) return FALSE;
  POINT seed = ToPixel(d.state, c, x, y);
  const Region& clip = *c.clip;
  uint32_t target = ColorPaint(d, c, color).raw;
  auto fillable = [&](int px, int py) {
    // The clip test comes first, so pixels are read only inside the clip. A border fill then
    // spreads over everything but the given colour, a surface fill over that colour alone.
    if (!clip.Contains(px, py)) return false;
    uint32_t v = ReadRaw(c.pixels, px, py);
    return type == FLOODFILLBORDER ? v != target : v == target;
  };
  if (!fillable(seed.x, seed.y)) return FALSE;
  RECT bounds = clip.Bounds();
  int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  // One flag for each pixel of the clip's bounds, row by row. `mark` does no range check, which is
  // why the bounds are tested ahead of it below.
  std::vector<bool> done(static_cast<size_t>(w) * h, false);
  auto mark = [&](int px, int py) { return done[static_cast<size_t>(py - bounds.top) * w + (px - bounds.left)]; };
  RowSet spans;
  std::vector<POINT> stack{seed};
  while (!stack.empty()) {
    POINT p = stack.back();
    stack.pop_back();
    // A pixel can be pushed several times before its turn comes, so it is tested again when
    // popped.
    if (mark(p.x, p.y) || !fillable(p.x, p.y)) continue;
    int x0 = p.x, x1 = p.x;
    while (x0 - 1 >= bounds.left && !mark(x0 - 1, p.y) && fillable(x0 - 1, p.y)) --x0;
    while (x1 + 1 < bounds.right && !mark(x1 + 1, p.y) && fillable(x1 + 1, p.y)) ++x1;
    for (int i = x0; i <= x1; ++i) done[static_cast<size_t>(p.y - bounds.top) * w + (i - bounds.left)] = true;
    spans.Add(p.y, x0, x1 + 1);
    // The rows above and below the new run supply the next seeds, taken over the run's exact
    // width, so the fill does not pass diagonally.
    for (int ny : {p.y - 1, p.y + 1}) {
      if (ny < bounds.top || ny >= bounds.bottom) continue;
      for (int i = x0; i <= x1; ++i)
        if (!mark(i, ny) && fillable(i, ny)) stack.push_back(POINT{i, ny});
    }
  }
  // Painting waits until the search is over: `fillable` reads the canvas, and paint laid down
  // earlier would change its answers.
  Paint brush = BrushPaint(d, c, d.state.brush.as<BrushObject>());
  scope.Damage(FillSpans(c, spans.Build(), brush, 0xF0));
  return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF color) { return ExtFloodFill(dc, x, y, color, FLOODFILLBORDER); }

namespace {

int FillWithBrush(HDC dc, const RECT* rect, HBRUSH brush, uint8_t rop, bool frame) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<BrushObject> b;
  // 0x55 is the inverting operation, used without a brush, so InvertRect can pass a null handle.
  if (rop != 0x55) {
    b = GetBrush(BrushOrSysColor(brush));
    if (!b) return 0;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return 0;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  // An empty rectangle counts as success with nothing drawn, but only after the brush and the DC
  // have been checked.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  if (!c.drawable()) return 1;
  RECT r = Offset(d.state.RectToDevice(*rect), c.origin);
  Paint paint = b ? BrushPaint(d, c, b.get()) : Paint{};
  if (!frame) {
    scope.Damage(FillRect(c, r, paint, rop));
    return 1;
  }
  // The frame is one logical unit thick, yet at least one pixel however far the mapping shrinks
  // it.
  int fw = std::max<int>(1, d.state.WidthToDevice(1)), fh = std::max<int>(1, d.state.HeightToDevice(1));
  // A rectangle too small for an interior gives an empty inner one, which Region drops, so all of
  // it is painted. That is the case for 10 x 2 with a frame of one pixel.
  Region ring = Region::Combine(Region(r), Region(RECT{r.left + fw, r.top + fh, r.right - fw, r.bottom - fh}), RGN_DIFF);
  scope.Damage(FillRegion(c, ring, paint, rop));
  return 1;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return FillWithBrush(dc, rect, brush, 0xF0, false); }

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return FillWithBrush(dc, rect, brush, 0xF0, true); }

BOOL InvertRect(HDC dc, const RECT* rect) { return FillWithBrush(dc, rect, nullptr, 0x55, false); }

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  if (!c.drawable() || rect->right <= rect->left || rect->bottom <= rect->top) return TRUE;
  RECT r = Offset(d.state.RectToDevice(*rect), c.origin);
  // Every other pixel of a one-pixel frame is inverted.
  Paint dots;
  dots.solid = false;
  dots.w = dots.h = 2;
  // The value that flips a pixel. On non-monochrome canvases of 8 bits or fewer the whole raw mask
  // is added, because the raw value of white need not have every index bit set.
  uint32_t all = XrgbToRaw(c.pixels, 0xFFFFFF) | (c.pixels.bitCount <= 8 && !c.pixels.monoDevice ? c.pixels.RawMask() : 0);
  // A 2 x 2 checkerboard whose zero cells leave the canvas as it is. It is anchored to the canvas
  // origin and not to the rectangle, so drawing the same rectangle again hits the same pixels and
  // restores them.
  dots.grid = {all, 0, 0, all};
  dots.origin = POINT{c.origin.x, c.origin.y};
  Region ring = Region::Combine(Region(r), Region(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}), RGN_DIFF);
  scope.Damage(FillRegion(c, ring, dots, 0x5A));
  return TRUE;
}
