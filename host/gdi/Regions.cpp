/*
 * Builds, combines and queries banded regions, and uses them for painting and clipping. Shapes are
 * worked out as rows of pixel spans that FromRows stacks into bands; set operations cut both
 * operands into strips at their band edges, merge the spans of each strip and stack the results
 * through the same AppendBand. The exported functions look up a handle and work on a copy or under
 * the object's mutex. Painting maps a region from logical to device to canvas pixels, while the
 * clip functions replace the DC's constant clip region and report the type of what stays visible.
 */
#include "host/gdi/Regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/gdi/DcState.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/ShapeSpans.h"

namespace host::gdi {
namespace {

using Spans = std::vector<std::pair<int, int>>;

// The spans of the band of `rects` that holds row y, advancing `index` over
// the bands above it (bands are visited top to bottom).
void BandAt(const std::vector<RECT>& rects, size_t& index, int y, Spans& out) {
  // Callers must pass rising values of y with the same `index`, since it only moves forward. A y
  // in a gap between bands, or below the last one, leaves `out` empty.
  out.clear();
  while (index < rects.size() && rects[index].bottom <= y) ++index;
  if (index >= rects.size() || rects[index].top > y) return;
  // `index` stays on the band's first rectangle, because the next y may fall in the same band.
  for (size_t i = index; i < rects.size() && rects[i].top == rects[index].top; ++i)
    out.emplace_back(rects[i].left, rects[i].right);
}

bool Inside(bool a, bool b, int mode) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Combines two sorted lists of disjoint spans.
void CombineSpans(const Spans& a, const Spans& b, int mode, Spans& out) {
  out.clear();
  // A sweep from left to right: each span gives an edge where it opens and one where it closes,
  // and crossing an edge toggles membership of its list. For a = [0,10), b = [4,6) and RGN_XOR the
  // result turns on at 0, off at 4, on at 6 and off at 10, giving [0,4) and [6,10).
  std::vector<std::pair<int, int>> edges;  // (x, which: 0 a, 1 b)
  edges.reserve((a.size() + b.size()) * 2);
  for (auto& s : a) {
    edges.emplace_back(s.first, 0);
    edges.emplace_back(s.second, 0);
  }
  for (auto& s : b) {
    edges.emplace_back(s.first, 1);
    edges.emplace_back(s.second, 1);
  }
  std::sort(edges.begin(), edges.end());
  bool inA = false, inB = false;
  bool inside = false;
  int start = 0;
  size_t i = 0;
  while (i < edges.size()) {
    int x = edges[i].first;
    // All edges at one x are taken before the result is judged. With RGN_OR, [0,5) and [5,9)
    // change places at 5 without the result going off, so they come out as the single span [0,9).
    while (i < edges.size() && edges[i].first == x) {
      if (edges[i].second == 0)
        inA = !inA;
      else
        inB = !inB;
      ++i;
    }
    bool now = Inside(inA, inB, mode);
    if (now && !inside) {
      start = x;
    } else if (!now && inside) {
      if (x > start) out.emplace_back(start, x);
    }
    inside = now;
  }
}

// Appends a band, joining it with the band above when that ends at `top` and
// has the same spans.
void AppendBand(std::vector<RECT>& rects, size_t& lastBand, int top, int bottom, const Spans& spans) {
  // A strip without spans adds no band. The gap it leaves makes the bottom test below fail for the
  // next strip, so the bands on either side stay apart.
  if (spans.empty()) return;
  // `lastBand` is the index of the last band's first rectangle; callers start it at the largest
  // size_t, which fails the first test while there is no band. The counts must match before the
  // loop indexes both lists together.
  if (lastBand < rects.size() && rects[lastBand].bottom == top && rects.size() - lastBand == spans.size()) {
    bool same = true;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (rects[lastBand + i].left != spans[i].first || rects[lastBand + i].right != spans[i].second) {
        same = false;
        break;
      }
    }
    if (same) {
      for (size_t i = lastBand; i < rects.size(); ++i) rects[i].bottom = bottom;
      return;
    }
  }
  lastBand = rects.size();
  for (auto& s : spans) rects.push_back(RECT{s.first, top, s.second, bottom});
}

}  // namespace

RECT NormalizedRect(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// An empty rectangle is dropped, since empty() and Type() judge by the number of rectangles alone.
Region::Region(const RECT& r) {
  if (!RectEmpty(r)) rects_.push_back(r);
}

// Each row goes through AppendBand as a band one pixel high. Spans without width are dropped, but
// touching spans are not joined, so callers must hand them over merged for operator== to work on
// the result.
Region Region::FromRows(const std::vector<Row>& rows) {
  Region out;
  size_t lastBand = std::numeric_limits<size_t>::max();
  for (const Row& row : rows) {
    Spans spans;
    for (auto& s : row.spans)
      if (s.second > s.first) spans.push_back(s);
    AppendBand(out.rects_, lastBand, row.y, row.y + 1, spans);
  }
  return out;
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  if (mode == RGN_AND && (a.empty() || b.empty())) return Region();
  if (mode == RGN_DIFF && (a.empty() || b.empty())) return a;
  if ((mode == RGN_OR || mode == RGN_XOR) && b.empty()) return a;
  if ((mode == RGN_OR || mode == RGN_XOR) && a.empty()) return b;
  // Two single rectangles meet in a rectangle.
  if (mode == RGN_AND && a.rects_.size() == 1 && b.rects_.size() == 1)
    return Region(RectIntersection(a.rects_[0], b.rects_[0]));

  // Every band edge of both operands becomes a cut. Between neighbouring cuts neither operand
  // changes, so the spans at a strip's first row hold for all of it. Rows [0,10) and [5,15) give
  // the cuts 0, 5, 10 and 15, hence three strips; AppendBand joins those that turn out equal.
  std::vector<int> ys;
  ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
  for (const RECT& r : a.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  for (const RECT& r : b.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  Region out;
  size_t ia = 0, ib = 0;
  size_t lastBand = std::numeric_limits<size_t>::max();
  Spans sa, sb, result;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    BandAt(a.rects_, ia, ys[i], sa);
    BandAt(b.rects_, ib, ys[i], sb);
    CombineSpans(sa, sb, mode, result);
    AppendBand(out.rects_, lastBand, ys[i], ys[i + 1], result);
  }
  return out;
}

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  // Bands are sorted, so the first rectangle has the top and the last one the bottom, but left and
  // right can come from any band.
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  b.bottom = rects_.back().bottom;
  return b;
}

int Region::Type() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// One shift for all rectangles keeps their order and banding, so nothing is rebuilt. The caller
// must keep the sums within a LONG.
void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

// Comparing the lists amounts to comparing the pixels only while both sides are in joined form:
// touching spans merged and equal neighbouring bands merged, as Combine leaves them.
bool Region::operator==(const Region& other) const {
  return std::equal(rects_.begin(), rects_.end(), other.rects_.begin(), other.rects_.end(),
                    [](const RECT& a, const RECT& b) {
                      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
                    });
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_) {
    // The remaining rectangles start at this top or lower, so none of them can hold y.
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& q) const {
  for (const RECT& r : rects_) {
    if (r.top >= q.bottom) break;
    if (!RectEmpty(RectIntersection(r, q))) return true;
  }
  return false;
}

Region Region::Clipped(const RECT& r) const {
  if (rects_.size() == 1) return Region(RectIntersection(rects_[0], r));
  return Combine(*this, Region(r), RGN_AND);
}

namespace {

// The pixels of row y that lie in the ellipse inscribed in [l, r) x [t, b),
// as [x0, x1); false when none.
bool EllipseRow(double l, double t, double r, double b, int y, int* x0, int* x1) {
  double cx = (l + r) / 2, cy = (t + b) / 2;
  double rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx <= 0 || ry <= 0) return false;
  // A pixel counts by its centre: row y is measured at y + 0.5, scaled so that -1 and 1 are the
  // ellipse's top and bottom.
  double dy = (y + 0.5 - cy) / ry;
  if (dy < -1 || dy > 1) return false;
  double half = rx * std::sqrt(std::max(0.0, 1 - dy * dy));
  // The first and last pixel whose centres lie on the chord; the slack keeps centres exactly on
  // the edge from being lost to rounding. For a 4 x 4 box at 0, row 0 has half = 1.32, so a =
  // ceil(0.18) = 1 and c = floor(2.82) + 1 = 3, the span [1,3).
  int a = static_cast<int>(std::ceil(cx - half - 0.5 - 1e-9));
  int c = static_cast<int>(std::floor(cx + half - 0.5 + 1e-9)) + 1;
  if (c <= a) return false;
  *x0 = a;
  *x1 = c;
  return true;
}

}  // namespace

bool EllipseRowSpan(const RECT& box, int y, int* x0, int* x1) {
  return EllipseRow(box.left, box.top, box.right, box.bottom, y, x0, x1);
}

bool RoundRectRowSpan(const RECT& box, int w, int h, int y, int* x0, int* x1) {
  int cy = -1;  // the row of the corner ellipse
  if (w >= 2 && h >= 2) {
    if (y < box.top + h / 2)
      cy = y;
    else if (y >= box.bottom - h / 2)
      cy = box.top + (box.bottom - 1 - y);
  }
  if (cy < 0) {
    *x0 = box.left;
    *x1 = box.right;
    return true;
  }
  int a, b;
  if (!EllipseRow(box.left, box.top, box.left + w, box.top + h, cy, &a, &b)) return false;
  *x0 = a;
  *x1 = box.right - (a - box.left);
  return true;
}

Region EllipseRegion(int left, int top, int right, int bottom) {
  RECT box = NormalizedRect(left, top, right, bottom);
  std::vector<Region::Row> rows;
  for (int y = box.top; y < box.bottom; ++y) {
    int x0, x1;
    if (EllipseRowSpan(box, y, &x0, &x1)) rows.push_back({y, {{x0, x1}}});
  }
  return Region::FromRows(rows);
}

Region RoundRectRegion(int left, int top, int right, int bottom, int width, int height) {
  RECT box = NormalizedRect(left, top, right, bottom);
  // Corner sizes count by magnitude and are cut down to the box, so the corner ellipse cannot
  // reach past the opposite side.
  int w = std::min<int>(std::abs(width), box.right - box.left);
  int h = std::min<int>(std::abs(height), box.bottom - box.top);
  if (w < 2 || h < 2) return Region(box);
  std::vector<Region::Row> rows;
  for (int y = box.top; y < box.bottom; ++y) {
    int x0, x1;
    if (RoundRectRowSpan(box, w, h, y, &x0, &x1)) rows.push_back({y, {{x0, x1}}});
  }
  return Region::FromRows(rows);
}

// Scans pixel rows: the edges crossing a row's centre line are sorted by x and paired into spans
// as the fill mode says. All polygons share one list of crossings, so one polygon can cut a hole
// in another.
Region PolygonRegion(const POINT* points, const int* counts, int polygons, int fillMode, const RECT* limit) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  long minY = std::numeric_limits<long>::max(), maxY = std::numeric_limits<long>::min();
  const POINT* p = points;
  for (int k = 0; k < polygons; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      POINT a = p[i], b = p[(i + 1) % n];
      minY = std::min<long>(minY, a.y);
      maxY = std::max<long>(maxY, a.y);
      // A level edge crosses no row centre. The others are stored top end first, with `dir`
      // remembering whether the outline went down (1) or up (-1) for the winding count.
      if (a.y == b.y) continue;
      if (a.y < b.y)
        edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), 1});
      else
        edges.push_back({double(b.x), double(b.y), double(a.x), double(a.y), -1});
    }
    p += n;
  }
  std::vector<Region::Row> rows;
  if (edges.empty()) return Region();
  std::vector<std::pair<double, int>> cross;
  if (limit) {
    minY = std::max<long>(minY, limit->top);
    maxY = std::min<long>(maxY, limit->bottom);
  }
  for (long y = minY; y < maxY; ++y) {
    double yc = y + 0.5;
    cross.clear();
    for (const Edge& e : edges) {
      // Points have whole coordinates and row centres lie halfway between them, so a centre line
      // does not pass through a vertex and a shared vertex is not counted twice.
      if (yc < e.y0 || yc >= e.y1) continue;
      double x = e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      cross.emplace_back(x, e.dir);
    }
    if (cross.size() < 2) continue;
    std::sort(cross.begin(), cross.end());
    Region::Row row{static_cast<int>(y), {}};
    auto addSpan = [&](double xa, double xb) {
      // Both ends round to the first pixel whose centre is at or right of the crossing, so shapes
      // that share an edge meet without overlap. Crossings at 2.3 and 5.5 give ceil(1.8) = 2 and
      // ceil(5.0) = 5, the span [2,5).
      int a = static_cast<int>(std::ceil(xa - 0.5));
      int b = static_cast<int>(std::ceil(xb - 0.5));
      if (b <= a) return;
      if (!row.spans.empty() && row.spans.back().second >= a)
        row.spans.back().second = std::max(row.spans.back().second, b);
      else
        row.spans.emplace_back(a, b);
    };
    if (fillMode == WINDING) {
      // A span runs from where the count leaves zero to where it returns. Two nested outlines in
      // the same direction count 1, 2, 1, 0 and give one span, where ALTERNATE would leave the
      // inner part out.
      int winding = 0;
      double start = 0;
      for (auto& c : cross) {
        int before = winding;
        winding += c.second;
        if (before == 0 && winding != 0) start = c.first;
        if (before != 0 && winding == 0) addSpan(start, c.first);
      }
    } else {
      for (size_t i = 0; i + 1 < cross.size(); i += 2) addSpan(cross[i].first, cross[i + 1].first);
    }
    if (!row.spans.empty()) rows.push_back(std::move(row));
  }
  return Region::FromRows(rows);
}

std::shared_ptr<RegionObject> GetRegion(HRGN region) {
  return GetGdiObjectAs<RegionObject>(region, OBJ_REGION);
}

HRGN AddRegion(Region region) {
  auto object = std::make_shared<RegionObject>();
  object->region = std::move(region);
  return static_cast<HRGN>(AddGdiObject(std::move(object)));
}

}  // namespace host::gdi

using namespace host::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return AddRegion(Region(NormalizedRect(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return AddRegion(EllipseRegion(left, top, right, bottom));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  return AddRegion(RoundRectRegion(left, top, right, bottom, width, height));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
  if (!points || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // All counts are checked before a point is read. Two points pass although they enclose nothing;
  // the region is then empty.
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  return AddRegion(PolygonRegion(points, counts, polygons, fillMode));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  if (!r) return FALSE;
  r->Set(Region(NormalizedRect(left, top, right, bottom)));
  return TRUE;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  // `dest` may be the same handle as a source: Get copies under the lock and releases it, and
  // `dest` is written only when the result is complete.
  std::shared_ptr<RegionObject> d = GetRegion(dest);
  std::shared_ptr<RegionObject> a = GetRegion(src1);
  if (!d || !a) return ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  Region result;
  if (mode == RGN_COPY) {
    result = a->Get();
  } else {
    std::shared_ptr<RegionObject> b = GetRegion(src2);
    if (!b) return ERROR;
    result = Region::Combine(a->Get(), b->Get(), mode);
  }
  int type = result.Type();
  d->Set(std::move(result));
  return type;
}

int OffsetRgn(HRGN region, int dx, int dy) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  if (!r) return ERROR;
  // The lock spans both the change and the reading of the type; a Get followed by a Set could lose
  // a change made by another thread in between.
  std::lock_guard<std::mutex> lock(r->mutex);
  r->region.Offset(dx, dy);
  return r->region.Type();
}

int GetRgnBox(HRGN region, LPRECT rect) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  if (!r) return ERROR;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // Bounds and type come from one copy, so they describe the same state even if another thread
  // changes the region meanwhile.
  Region copy = r->Get();
  *rect = copy.Bounds();
  return copy.Type();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  if (!r) return FALSE;
  std::lock_guard<std::mutex> lock(r->mutex);
  return r->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  if (!r || !rect) return FALSE;
  std::lock_guard<std::mutex> lock(r->mutex);
  return r->region.Intersects(NormalizedRect(rect->left, rect->top, rect->right, rect->bottom)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  std::shared_ptr<RegionObject> ra = GetRegion(a);
  std::shared_ptr<RegionObject> rb = GetRegion(b);
  if (!ra || !rb) return ERROR;
  return ra->Get() == rb->Get() ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  if (!r) return 0;
  Region copy = r->Get();
  // Sized from the header and not from RGNDATA, whose one-byte Buffer just marks where the
  // rectangles begin. A region of 3 rectangles needs the header plus 3 * sizeof(RECT).
  DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + copy.rects().size() * sizeof(RECT));
  if (!data) return needed;
  if (size < needed) {
    SetLastError(ERROR_MORE_DATA);
    return needed;
  }
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(copy.rects().size());
  data->rdh.nRgnSize = static_cast<DWORD>(copy.rects().size() * sizeof(RECT));
  data->rdh.rcBound = copy.Bounds();
  if (!copy.rects().empty())
    std::memcpy(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER), copy.rects().data(),
                copy.rects().size() * sizeof(RECT));
  return needed;
}

namespace {

// A region given in logical coordinates, in device pixels. Only offsets and
// scales of the mapping are applied (as regions are rectangles).
Region RegionToDevice(const DcState& s, const Region& logical) {
  Region out = logical;
  if (s.Identity()) {
    out.Offset(s.viewportOrg.x - s.windowOrg.x, s.viewportOrg.y - s.windowOrg.y);
    return out;
  }
  Region result;
  // Scaling may reorder rectangles or make them overlap, so the mapped ones cannot be stored as
  // they come; uniting them one by one rebuilds proper bands.
  for (const RECT& r : logical.rects()) result = Region::Combine(result, Region(s.RectToDevice(r)), RGN_OR);
  return result;
}

// Common body of FillRgn, PaintRgn and InvertRgn: the brush comes from the handle, from the DC
// (`useSelected`) or is not needed (`invert`). Handles are resolved before the DrawScope is
// opened, so a bad one fails without drawing.
BOOL PaintRegion(HDC dc, HRGN region, HBRUSH brush, bool invert, bool useSelected) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  if (!r) return FALSE;
  Region logical = r->Get();
  std::shared_ptr<BrushObject> b;
  if (!invert && !useSelected) {
    b = GetBrush(brush);
    if (!b) return FALSE;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  if (!c.drawable()) return TRUE;
  Region pixels = RegionToDevice(d.state, logical);
  pixels.Offset(c.origin.x, c.origin.y);
  if (invert) {
    scope.Damage(FillRegion(c, pixels, Paint{}, 0x55));
    return TRUE;
  }
  const BrushObject* use = useSelected ? d.state.brush.as<BrushObject>() : b.get();
  Paint paint = BrushPaint(d, c, use);
  // Only painting with the selected brush follows the DC's rop2; a brush passed in gets a fixed
  // operation.
  uint8_t rop = useSelected ? Rop2ToRop3(d.state.rop2) : 0xF0;
  scope.Damage(FillRegion(c, pixels, paint, rop));
  return TRUE;
}

}  // namespace

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) { return PaintRegion(dc, region, brush, false, false); }
BOOL PaintRgn(HDC dc, HRGN region) { return PaintRegion(dc, region, nullptr, false, true); }
BOOL InvertRgn(HDC dc, HRGN region) { return PaintRegion(dc, region, nullptr, true, false); }

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  std::shared_ptr<BrushObject> b = GetBrush(brush);
  if (!r || !b) return FALSE;
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Region logical = r->Get();
  // The frame is the region less the region shrunk by the frame's size: the
  // pixels of which some pixel within (width, height) is outside.
  Region inner = logical;
  // Intersecting with copies shifted both ways keeps the pixels that have region at that distance
  // on either side; the next loop does the same up and down. A 10 x 10 rectangle with width 2 and
  // height 1 leaves the inner part [2,8) x [1,9).
  for (int dx : {-width, width}) {
    Region moved = logical;
    moved.Offset(dx, 0);
    inner = Region::Combine(inner, moved, RGN_AND);
  }
  for (int dy : {-height, height}) {
    Region moved = logical;
    moved.Offset(0, dy);
    inner = Region::Combine(inner, moved, RGN_AND);
  }
  // The frame is found in logical units and mapped afterwards, so its thickness follows the DC's
  // scale. When nothing is left inside, the whole region is painted.
  Region frame = Region::Combine(logical, inner, RGN_DIFF);
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  Canvas& c = scope.canvas();
  if (!c.drawable()) return TRUE;
  Region pixels = RegionToDevice(scope.dc().state, frame);
  pixels.Offset(c.origin.x, c.origin.y);
  scope.Damage(FillRegion(c, pixels, BrushPaint(scope.dc(), c, b.get()), 0xF0));
  return TRUE;
}

namespace {

template <typename F>
int WithClip(HDC dc, F&& f) {
  return WithState(dc, static_cast<int>(ERROR), [&](DeviceContext& d) {
    int result = f(d);
    d.ClipChanged();
    return result;
  });
}

int ClipType(DeviceContext& r) { return r.VisibleDeviceRegion().Type(); }

// The region a clip operation starts from when the DC has none: everything.
Region Everything() { return Region(RECT{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF}); }

}  // namespace

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  std::shared_ptr<RegionObject> r;
  if (region) {
    r = GetRegion(region);
    if (!r) return ERROR;
  } else if (mode != RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  Region given = r ? r->Get() : Region();
  return WithClip(dc, [&](DeviceContext& d) {
    if (!r) {
      // A null pointer stands for no clip at all, unlike an empty region, which would let nothing
      // be drawn.
      d.state.clip.reset();
    } else if (mode == RGN_COPY) {
      d.state.clip = std::make_shared<const Region>(std::move(given));
    } else {
      // With no clip set the operation starts from a huge rectangle, so RGN_DIFF gives everything
      // but the region passed in.
      Region current = d.state.clip ? *d.state.clip : Everything();
      // A new constant region is stored and the old one left untouched, because a holder of the
      // old pointer, such as GetClipRgn, may still be reading it.
      d.state.clip = std::make_shared<const Region>(Region::Combine(current, given, mode));
    }
    d.ClipChanged();
    return ClipType(d);
  });
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

namespace {

// Combines the clip region with a logical rectangle (RGN_AND or RGN_DIFF).
int CombineClipRect(HDC dc, int left, int top, int right, int bottom, int mode) {
  return WithClip(dc, [&](DeviceContext& d) {
    Region rect(d.state.RectToDevice(RECT{left, top, right, bottom}));
    Region current = d.state.clip ? *d.state.clip : Everything();
    d.state.clip = std::make_shared<const Region>(Region::Combine(current, rect, mode));
    d.ClipChanged();
    return ClipType(d);
  });
}

}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return CombineClipRect(dc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return CombineClipRect(dc, left, top, right, bottom, RGN_DIFF);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
  return WithClip(dc, [&](DeviceContext& d) {
    if (d.state.clip) {
      Region moved = *d.state.clip;
      // The converted values are treated as sizes, so the sign of each offset is put back by hand.
      moved.Offset(d.state.WidthToDevice(dx) * (dx < 0 ? -1 : 1), d.state.HeightToDevice(dy) * (dy < 0 ? -1 : 1));
      d.state.clip = std::make_shared<const Region>(std::move(moved));
      d.ClipChanged();
    }
    return ClipType(d);
  });
}

int GetClipBox(HDC dc, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return ERROR;
  std::lock_guard<std::mutex> lock(record->mutex);
  Region visible = record->VisibleDeviceRegion();
  RECT box = visible.Bounds();
  // The corners can swap when the mapping flips an axis, hence the normalizing below.
  POINT a = record->state.ToLogical(box.left, box.top);
  POINT b = record->state.ToLogical(box.right, box.bottom);
  *rect = NormalizedRect(a.x, a.y, b.x, b.y);
  return visible.Type();
}

int GetClipRgn(HDC dc, HRGN region) {
  std::shared_ptr<RegionObject> r = GetRegion(region);
  if (!r) return -1;
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return -1;
  std::shared_ptr<const Region> clip;
  {
    // The lock is held just long enough to copy the pointer. The region behind it is constant, so
    // it can be copied into `r` afterwards, without holding the DC's mutex and the region's
    // together.
    std::lock_guard<std::mutex> lock(record->mutex);
    clip = record->state.clip;
  }
  if (!clip) return 0;
  r->Set(*clip);
  return 1;
}

BOOL PtVisible(HDC dc, int x, int y) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  // A bad DC gives -1, apart from a clipped point's FALSE, so callers should compare with TRUE and
  // not test for non-zero.
  if (!record) return -1;
  std::lock_guard<std::mutex> lock(record->mutex);
  POINT p = record->state.ToDevice(x, y);
  return record->VisibleDeviceRegion().Contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC dc, const RECT* rect) {
  if (!rect) return FALSE;
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return FALSE;
  std::lock_guard<std::mutex> lock(record->mutex);
  return record->VisibleDeviceRegion().Intersects(record->state.RectToDevice(*rect)) ? TRUE : FALSE;
}
