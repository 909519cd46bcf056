// Regions and clipping. A region is a set of pixels kept as non-overlapping
// rectangles in bands (rows of rectangles that share their top and bottom,
// sorted top to bottom and left to right); the right and bottom edges of a
// rectangle are outside it, as everywhere in GDI.
//
// A DC's clip region is kept in device coordinates; drawing is clipped to it
// and to what the DC may draw on (its bitmap, or the visible part of its
// window). SelectClipRgn copies the region given.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/GdiObjects.h"

// Region types.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

// CombineRgn and ExtSelectClipRgn modes.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Polygon fill modes.
#define ALTERNATE 1
#define WINDING 2

namespace host::gdi {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);

  // One row of pixels with sorted, disjoint spans [x0, x1).
  struct Row {
    int y;
    std::vector<std::pair<int, int>> spans;
  };
  // Builds a region from rows given top to bottom (a y may be missing, never
  // repeated); consecutive equal rows join into one band.
  static Region FromRows(const std::vector<Row>& rows);
  static Region Combine(const Region& a, const Region& b, int mode);

  const std::vector<RECT>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  // The smallest rectangle holding the region ({0,0,0,0} when empty).
  RECT Bounds() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Type() const;
  void Offset(int dx, int dy);
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  bool operator==(const Region& other) const;
  // The part of the region inside r.
  Region Clipped(const RECT& r) const;

 private:
  std::vector<RECT> rects_;
};

// Rectangle helpers (empty results are {0,0,0,0}); inline, as every run of
// pixels drawn goes through them.
inline bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
inline RECT RectIntersection(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}
inline RECT RectUnion(const RECT& a, const RECT& b) {
  if (RectEmpty(a)) return RectEmpty(b) ? RECT{0, 0, 0, 0} : b;
  if (RectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}
RECT NormalizedRect(int left, int top, int right, int bottom);

struct RegionObject : GdiObject {
  DWORD ObjectType() const override { return OBJ_REGION; }
  int Describe(int, void*) const override { return 0; }

  Region Get() const {
    std::lock_guard<std::mutex> lock(mutex);
    return region;
  }
  void Set(Region r) {
    std::lock_guard<std::mutex> lock(mutex);
    region = std::move(r);
  }

  mutable std::mutex mutex;
  Region region;
};

// The region of a handle, or null (ERROR_INVALID_HANDLE).
std::shared_ptr<RegionObject> GetRegion(HRGN region);
HRGN AddRegion(Region region);

// Regions of shapes (bounding boxes with right and bottom edges outside).
Region EllipseRegion(int left, int top, int right, int bottom);
Region RoundRectRegion(int left, int top, int right, int bottom, int width, int height);
// Only the rows within `rows` (when given) are worked out.
Region PolygonRegion(const POINT* points, const int* counts, int polygons, int fillMode, const RECT* rows = nullptr);

}  // namespace host::gdi

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
} RGNDATA, *LPRGNDATA;

#define RDH_RECTANGLES 1

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// Stores src1 <mode> src2 in dest (src2 unused for RGN_COPY); the result's type.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, LPRECT rect);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
// The region as RGNDATA; with a null buffer or one too small, the size needed.
DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data);

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL InvertRgn(HDC dc, HRGN region);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);

// Clipping of a DC (regions in device coordinates, rectangles in logical).
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// The bounds of what the DC can draw on, in logical coordinates.
int GetClipBox(HDC dc, LPRECT rect);
// 1 and the clip region copied into `region`, 0 when the DC has none, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);
