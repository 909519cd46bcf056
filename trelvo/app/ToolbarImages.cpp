#include "trelvo/app/ToolbarImages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

namespace {

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kShade = RGB(128, 128, 128);
constexpr COLORREF kBlue = RGB(0, 64, 200);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kGreen = RGB(0, 150, 0);
constexpr COLORREF kRed = RGB(210, 0, 0);
constexpr COLORREF kYellow = RGB(240, 200, 48);
constexpr COLORREF kOrange = RGB(230, 120, 0);
constexpr COLORREF kObject = RGB(96, 160, 224);
constexpr COLORREF kObject2 = RGB(224, 144, 80);
constexpr COLORREF kRange = RGB(96, 96, 96);
constexpr COLORREF kSteel = RGB(160, 176, 200);

// A 19 x 20 drawing surface with the few shapes the pictures are made of.
class Canvas {
 public:
  explicit Canvas(ToolbarImage* image) : image_(image) {
    for (auto& row : *image_) row.fill(kFace);
  }
  void Dot(int x, int y, COLORREF c) {
    if (x >= 0 && x < kToolbarImageWidth && y >= 0 && y < kToolbarImageHeight)
      (*image_)[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
  }
  void Line(int x0, int y0, int x1, int y1, COLORREF c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Dot(x0, y0, c);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
  void Fill(int x, int y, int w, int h, COLORREF c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Dot(i, j, c);
  }
  void Frame(int x, int y, int w, int h, COLORREF c) {
    Line(x, y, x + w - 1, y, c);
    Line(x, y + h - 1, x + w - 1, y + h - 1, c);
    Line(x, y, x, y + h - 1, c);
    Line(x + w - 1, y, x + w - 1, y + h - 1, c);
  }
  void Box(int x, int y, int w, int h, COLORREF fill, COLORREF edge = kInk) {
    Fill(x, y, w, h, fill);
    Frame(x, y, w, h, edge);
  }
  // A polygon filled by pixel centres (even-odd), its edges in `edge`
  // unless that is the face colour.
  void Polygon(std::initializer_list<POINT> points, COLORREF fill, COLORREF edge) {
    std::vector<POINT> p(points);
    for (int y = 0; y < kToolbarImageHeight; ++y) {
      std::vector<double> xs;
      const double cy = y + 0.5;
      for (size_t i = 0; i < p.size(); ++i) {
        const POINT a = p[i], b = p[(i + 1) % p.size()];
        const double ay = a.y + 0.5, by = b.y + 0.5;
        if ((ay <= cy && by > cy) || (by <= cy && ay > cy))
          xs.push_back(a.x + 0.5 + (cy - ay) * (b.x - a.x) / (by - ay));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2)
        for (int x = 0; x < kToolbarImageWidth; ++x)
          if (x + 0.5 >= xs[k] && x + 0.5 <= xs[k + 1]) Dot(x, y, fill);
    }
    if (edge != kFace)
      for (size_t i = 0; i < p.size(); ++i) Line(p[i].x, p[i].y, p[(i + 1) % p.size()].x, p[(i + 1) % p.size()].y, edge);
  }
  void Disc(int cx, int cy, int r, COLORREF fill, COLORREF edge) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r * r + r) Dot(x, y, d >= (r - 1) * (r - 1) + (r - 1) ? edge : fill);
      }
  }
  void Ring(int cx, int cy, int r, COLORREF c) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r * r + r && d >= (r - 1) * (r - 1) + (r - 1)) Dot(x, y, c);
      }
  }
  // Text in a 3 x 5 pixel font, 4 pixels a character.
  void Text(int x, int y, const char* text, COLORREF c) {
    for (; *text; ++text, x += 4) {
      const char* rows = GlyphRows(*text);
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 3; ++i)
          if (rows[j * 3 + i] == '#') Dot(x + i, y + j, c);
    }
  }
  static int TextWidth(const char* text) { return static_cast<int>(std::strlen(text)) * 4 - 1; }

 private:
  static const char* GlyphRows(char ch) {
    switch (ch) {
      case '0': return "####.##.##.####";
      case '1': return ".#.##..#..#.###";
      case '2': return "###..#####..###";
      case '3': return "###..####..####";
      case '4': return "#.##.####..#..#";
      case '6': return "####..####.####";
      case 's': return "####..###..####";
      case 'M': return "#.########.##.#";
      case '/': return "..#..#.#.#..#..";
      case ':': return "....#.....#....";
      case 'Z': return "###..#.#.#..###";
      case 'V': return "#.##.##.##.#.#.";
      case 'L': return "#..#..#..#..###";
      case 'R': return "##.#.###.#.##.#";
      case '+': return "....#.###.#....";
      case '-': return "......###......";
      default: return "...............";
    }
  }
  ToolbarImage* image_;
};

// --- Parts the pictures share ------------------------------------------------

// Triangles pointing right or left, `h` pixels high (odd), tip at x.
void TriangleRight(Canvas& c, int x, int y, int h, COLORREF fill) {
  const int half = h / 2;
  c.Polygon({{x - half, y}, {x, y + half}, {x - half, y + h - 1}}, fill, fill);
}
void TriangleLeft(Canvas& c, int x, int y, int h, COLORREF fill) {
  const int half = h / 2;
  c.Polygon({{x + half, y}, {x, y + half}, {x + half, y + h - 1}}, fill, fill);
}
// Arrows with a shaft: horizontal from x0 to the tip x1 at row y, vertical
// from y0 to the tip y1 at column x.
void ArrowH(Canvas& c, int x0, int x1, int y, COLORREF col) {
  c.Line(x0, y, x1, y, col);
  const int s = x1 > x0 ? -1 : 1;
  for (int k = 1; k <= 3; ++k) c.Line(x1 + s * k, y - k, x1 + s * k, y + k, col);
}
void ArrowV(Canvas& c, int x, int y0, int y1, COLORREF col) {
  c.Line(x, y0, x, y1, col);
  const int s = y1 > y0 ? -1 : 1;
  for (int k = 1; k <= 3; ++k) c.Line(x - k, y1 + s * k, x + k, y1 + s * k, col);
}
// A sheet of paper with its corner folded.
void Page(Canvas& c, int x, int y, int w, int h) {
  c.Polygon({{x, y}, {x + w - 4, y}, {x + w - 1, y + 3}, {x + w - 1, y + h - 1}, {x, y + h - 1}}, kWhite, kInk);
  c.Line(x + w - 4, y, x + w - 4, y + 3, kInk);
  c.Line(x + w - 4, y + 3, x + w - 1, y + 3, kInk);
}
// An open folder.
void OpenFolder(Canvas& c, int y) {
  c.Polygon({{1, y}, {5, y}, {6, y + 1}, {13, y + 1}, {13, y + 3}, {1, y + 10}}, kYellow, kInk);
  c.Polygon({{1, y + 10}, {4, y + 4}, {17, y + 4}, {14, y + 10}}, RGB(255, 224, 96), kInk);
}
// A magnifying glass: lens centre and radius; the handle to the lower right.
void Magnifier(Canvas& c, int cx, int cy, int r) {
  c.Disc(cx, cy, r, RGB(224, 240, 255), kInk);
  for (int k = 0; k < 2; ++k) c.Line(cx + r - 1 + k, cy + r, cx + r + 3 + k, cy + r + 4, kInk);
  c.Line(cx + r, cy + r, cx + r + 4, cy + r + 4, kInk);
}
// A wave: a sine of `cycles` periods over [x0, x1] around row y.
void Wave(Canvas& c, int x0, int x1, int y, double amplitude, double cycles, COLORREF col) {
  int px = x0, py = y;
  for (int x = x0; x <= x1; ++x) {
    const double t = static_cast<double>(x - x0) / std::max(1, x1 - x0);
    const int yy = y - static_cast<int>(std::lround(amplitude * std::sin(t * cycles * 2 * M_PI)));
    c.Line(px, py, x, yy, col);
    px = x;
    py = yy;
  }
}
// A pencil from its tip (x, y) up to the right.
void Pencil(Canvas& c, int x, int y) {
  c.Polygon({{x, y}, {x + 1, y - 4}, {x + 9, y - 12}, {x + 12, y - 9}, {x + 4, y - 1}}, kYellow, kInk);
  c.Line(x + 1, y - 4, x + 4, y - 1, kInk);
  c.Dot(x, y, kInk);
  c.Dot(x + 1, y - 1, kInk);
  c.Polygon({{x + 8, y - 11}, {x + 9, y - 12}, {x + 12, y - 9}, {x + 11, y - 8}}, kRed, kInk);
}
// A marker: a pole with a red flag.
void Marker(Canvas& c, int x, int y) {
  c.Line(x, y, x, y + 11, kInk);
  c.Polygon({{x + 1, y}, {x + 6, y + 2}, {x + 1, y + 5}}, kRed, kRed);
}
// An arrangement object: a box with a wave in it.
void Object(Canvas& c, int x, int y, int w, int h, COLORREF fill) {
  c.Box(x, y, w, h, fill);
  Wave(c, x + 1, x + w - 2, y + h / 2, (h - 3) / 2.0, std::max(1, w / 5), kNavy);
}
// The screen pointer with its tip at (x, y).
void Pointer(Canvas& c, int x, int y) {
  c.Polygon({{x, y}, {x, y + 12}, {x + 3, y + 9}, {x + 5, y + 13}, {x + 7, y + 12}, {x + 5, y + 8}, {x + 9, y + 8}},
            kWhite, kInk);
}
// A range: the shaded span between two borders.
void RangeBand(Canvas& c, int x0, int x1, int y0, int y1) {
  c.Fill(x0, y0, x1 - x0 + 1, y1 - y0 + 1, kRange);
  c.Line(x0, y0 - 1, x0, y1 + 1, kInk);
  c.Line(x1, y0 - 1, x1, y1 + 1, kInk);
}
// Two vertical borders with arrows between them (show the whole).
void Whole(Canvas& c) {
  c.Line(1, 4, 1, 15, kInk);
  c.Line(17, 4, 17, 15, kInk);
  ArrowH(c, 9, 3, 9, kBlue);
  ArrowH(c, 9, 15, 9, kBlue);
}
// A bracket at x, open to the right ('[') or to the left (']').
void Bracket(Canvas& c, int x, int y0, int y1, bool opensRight) {
  const int s = opensRight ? 1 : -1;
  c.Line(x, y0, x, y1, kRed);
  c.Line(x, y0, x + 2 * s, y0, kRed);
  c.Line(x, y1, x + 2 * s, y1, kRed);
}
// A zero-crossing move: a wave, the range border on its crossing and an
// arrow in the direction of the move.
void ZeroCrossing(Canvas& c, bool start, bool right) {
  Wave(c, 1, 17, 12, 4, 1.5, kNavy);
  c.Line(1, 12, 17, 12, kShade);
  Wave(c, 1, 17, 12, 4, 1.5, kNavy);
  const int x = right ? 12 : 6;
  Bracket(c, x, 5, 18, start);
  ArrowH(c, right ? 4 : 14, right ? 10 : 8, 2, kBlue);
}
// A fader: slot and knob.
void Fader(Canvas& c, int x, int knob) {
  c.Line(x, 2, x, 17, kInk);
  c.Box(x - 2, knob, 5, 3, kSteel);
}
// A vertical zoom: a waveform squeezed or stretched between arrows.
void VerticalZoom(Canvas& c, bool in) {
  c.Line(1, 1, 17, 1, kInk);
  c.Line(1, 18, 17, 18, kInk);
  if (in) {
    ArrowV(c, 9, 8, 3, kBlue);
    ArrowV(c, 9, 11, 16, kBlue);
  } else {
    ArrowV(c, 9, 2, 7, kBlue);
    ArrowV(c, 9, 17, 12, kBlue);
  }
  c.Text(12, 7, in ? "+" : "-", kInk);
}

// --- The pictures, by command ---------------------------------------------------

using Painter = std::function<void(Canvas&)>;

const std::map<UINT, Painter>& Painters() {
  static const std::map<UINT, Painter> painters = {
      // Files and editing.
      {32907, [](Canvas& c) {  // new virtual project: a new page with tracks
         Page(c, 2, 1, 13, 17);
         c.Fill(4, 7, 6, 2, kObject);
         c.Fill(7, 10, 6, 2, kObject2);
         c.Fill(4, 13, 8, 2, kObject);
         c.Polygon({{15, 0}, {16, 3}, {18, 4}, {16, 5}, {15, 8}, {14, 5}, {12, 4}, {14, 3}}, kYellow, kOrange);
       }},
      {32899, [](Canvas& c) {  // open virtual project: a folder with tracks
         OpenFolder(c, 7);
         c.Fill(7, 1, 6, 2, kObject);
         c.Fill(10, 4, 7, 2, kObject2);
       }},
      {32983, [](Canvas& c) {  // open audio file: a folder with a wave
         OpenFolder(c, 8);
         Wave(c, 6, 17, 3, 2.5, 2, kNavy);
       }},
      {57603, [](Canvas& c) {  // save: a disk
         c.Box(2, 2, 15, 15, kNavy);
         c.Fill(5, 3, 9, 6, kWhite);
         c.Line(6, 5, 12, 5, kShade);
         c.Line(6, 7, 12, 7, kShade);
         c.Box(5, 11, 9, 6, kSteel);
         c.Fill(10, 12, 2, 4, kNavy);
       }},
      {57635, [](Canvas& c) {  // cut: scissors
         c.Line(5, 1, 11, 11, kInk);
         c.Line(13, 1, 7, 11, kInk);
         c.Line(6, 1, 11, 10, kShade);
         c.Ring(6, 14, 3, kInk);
         c.Ring(12, 14, 3, kInk);
       }},
      {57634, [](Canvas& c) {  // copy: two pages
         Page(c, 1, 1, 10, 12);
         Page(c, 7, 6, 10, 13);
         for (int y = 10; y <= 16; y += 2) c.Line(9, y, 14, y, kShade);
       }},
      {57637, [](Canvas& c) {  // paste: a clipboard with a page
         c.Box(2, 3, 12, 15, RGB(176, 120, 64));
         c.Box(5, 1, 6, 4, kSteel);
         Page(c, 8, 8, 10, 11);
         for (int y = 12; y <= 16; y += 2) c.Line(10, y, 15, y, kShade);
       }},
      {32942, [](Canvas& c) {  // split object: one object in two parts
         Object(c, 1, 6, 8, 9, kObject);
         Object(c, 10, 6, 8, 9, kObject);
         c.Line(9, 2, 9, 18, kRed);
         c.Polygon({{7, 1}, {11, 1}, {9, 4}}, kRed, kRed);
       }},
      {32968, [](Canvas& c) {  // undo: a curved arrow back to the left
         c.Ring(10, 11, 6, kBlue);
         c.Fill(4, 11, 8, 8, kFace);
         c.Fill(3, 12, 3, 7, kFace);
         c.Polygon({{1, 11}, {8, 11}, {4, 16}}, kBlue, kBlue);
       }},
      {32969, [](Canvas& c) {  // redo: the curved arrow to the right
         c.Ring(8, 11, 6, kBlue);
         c.Fill(7, 11, 8, 8, kFace);
         c.Fill(13, 12, 3, 7, kFace);
         c.Polygon({{10, 11}, {17, 11}, {14, 16}}, kBlue, kBlue);
       }},
      {33048, [](Canvas& c) {  // snap: a magnet
         c.Fill(3, 2, 4, 11, kRed);
         c.Fill(12, 2, 4, 11, kRed);
         c.Fill(3, 13, 13, 4, kRed);
         c.Fill(7, 13, 5, 1, kRed);
         c.Fill(3, 2, 4, 3, kSteel);
         c.Fill(12, 2, 4, 3, kSteel);
         c.Frame(3, 2, 13, 15, kInk);
         c.Line(7, 2, 7, 12, kInk);
         c.Line(11, 2, 11, 12, kInk);
         c.Line(7, 12, 11, 12, kInk);
       }},
      {33050, [](Canvas& c) {  // auto crossfade: two objects overlapping with fades
         c.Box(1, 3, 11, 7, kObject);
         c.Box(7, 10, 11, 7, kObject2);
         c.Line(7, 16, 11, 4, kRed);
         c.Line(7, 4, 11, 16, kRed);
         c.Text(13, 3, "+", kGreen);
       }},
      {32921, [](Canvas& c) {  // crossfade editor: a window showing a crossfade
         c.Box(1, 1, 17, 17, kWhite);
         c.Fill(2, 2, 15, 3, kNavy);
         c.Line(3, 16, 15, 7, kRed);
         c.Line(3, 7, 15, 16, kBlue);
       }},
      {32812, [](Canvas& c) {  // group: two objects in one frame
         c.Frame(0, 2, 19, 16, kInk);
         c.Fill(1, 3, 17, 14, kWhite);
         Object(c, 2, 5, 7, 5, kObject);
         Object(c, 9, 11, 8, 5, kObject2);
       }},
      {32813, [](Canvas& c) {  // ungroup: the objects leave the frame
         for (int x = 0; x < 19; x += 2) {
           c.Dot(x, 2, kInk);
           c.Dot(x, 17, kInk);
         }
         Object(c, 0, 5, 7, 5, kObject);
         Object(c, 11, 11, 8, 5, kObject2);
         ArrowH(c, 9, 6, 12, kGreen);
         ArrowH(c, 9, 12, 7, kGreen);
       }},
      {33562, [](Canvas& c) {  // set marker
         Marker(c, 6, 2);
         c.Line(1, 14, 17, 14, kInk);
         c.Polygon({{3, 18}, {6, 15}, {9, 18}}, kRed, kRed);
       }},
      {33156, [](Canvas& c) {  // automatic track markers: markers along a track
         c.Fill(0, 10, 19, 7, kObject);
         c.Frame(0, 10, 19, 7, kInk);
         for (int x : {1, 7, 13}) Marker(c, x, 2);
         c.Line(1, 2, 1, 16, kInk);
       }},
      {102, [](Canvas& c) { TriangleRight(c, 14, 2, 15, kGreen); }},  // play once
      {32956, [](Canvas& c) {  // play loop: play inside a loop arrow
         c.Ring(9, 10, 8, kBlue);
         c.Polygon({{14, 0}, {17, 4}, {12, 5}}, kBlue, kBlue);
         TriangleRight(c, 12, 6, 9, kGreen);
       }},
      {32957, [](Canvas& c) {  // play into loop: play towards a loop's bracket
         TriangleRight(c, 7, 4, 11, kGreen);
         c.Fill(10, 4, 2, 11, kBlue);
         c.Line(12, 4, 16, 4, kBlue);
         c.Line(12, 14, 16, 14, kBlue);
         c.Ring(14, 9, 3, kBlue);
       }},
      {32958, [](Canvas& c) { c.Box(3, 3, 13, 13, kNavy); }},  // stop
      {32903, [](Canvas& c) { c.Disc(9, 9, 7, kRed, RGB(128, 0, 0)); }},  // record
      {33217, [](Canvas& c) {  // multi IO: several sockets with cables
         for (int i = 0; i < 4; ++i) {
           const int x = 1 + (i % 2) * 10, y = 1 + (i / 2) * 10;
           c.Disc(x + 3, y + 3, 3, kWhite, kInk);
           c.Dot(x + 3, y + 3, kInk);
         }
         c.Line(7, 4, 11, 14, kRed);
         c.Line(7, 14, 11, 4, kGreen);
       }},
      {33271, [](Canvas& c) {  // mixer: three faders
         Fader(c, 3, 10);
         Fader(c, 9, 4);
         Fader(c, 15, 12);
       }},
      // Sections.
      {32768, [](Canvas& c) {  // to the beginning
         c.Fill(2, 4, 2, 11, kBlue);
         TriangleLeft(c, 4, 4, 11, kBlue);
         TriangleLeft(c, 10, 4, 11, kBlue);
       }},
      {32769, [](Canvas& c) {  // one section left
         TriangleLeft(c, 2, 4, 11, kBlue);
         TriangleLeft(c, 9, 4, 11, kBlue);
       }},
      {32770, [](Canvas& c) {  // half a section left
         TriangleLeft(c, 1, 5, 9, kBlue);
         c.Text(7, 7, "1/2", kInk);
       }},
      {32776, [](Canvas& c) {  // half a section right
         TriangleRight(c, 17, 5, 9, kBlue);
         c.Text(1, 7, "1/2", kInk);
       }},
      {32777, [](Canvas& c) {  // one section right
         TriangleRight(c, 9, 4, 11, kBlue);
         TriangleRight(c, 16, 4, 11, kBlue);
       }},
      {32778, [](Canvas& c) {  // to the end
         TriangleRight(c, 8, 4, 11, kBlue);
         TriangleRight(c, 14, 4, 11, kBlue);
         c.Fill(15, 4, 2, 11, kBlue);
       }},
      {32976, [](Canvas& c) {  // to the previous object edge
         Object(c, 0, 5, 7, 10, kObject);
         ArrowH(c, 17, 8, 9, kBlue);
       }},
      {32977, [](Canvas& c) {  // to the next object edge
         Object(c, 12, 5, 7, 10, kObject);
         ArrowH(c, 1, 10, 9, kBlue);
       }},
      {32978, [](Canvas& c) {  // to the previous marker
         Marker(c, 1, 3);
         ArrowH(c, 17, 4, 13, kBlue);
       }},
      {32979, [](Canvas& c) {  // to the next marker
         Marker(c, 12, 3);
         ArrowH(c, 1, 14, 13, kBlue);
       }},
      // Horizontal zoom.
      {32772, [](Canvas& c) {  // zoom in
         Magnifier(c, 7, 7, 6);
         c.Line(4, 7, 10, 7, kInk);
         c.Line(7, 4, 7, 10, kInk);
       }},
      {32774, [](Canvas& c) {  // zoom out
         Magnifier(c, 7, 7, 6);
         c.Line(4, 7, 10, 7, kInk);
       }},
      {32775, [](Canvas& c) { Whole(c); }},  // the entire project
      {32773, [](Canvas& c) {  // zoom to the range
         RangeBand(c, 3, 15, 13, 17);
         Magnifier(c, 7, 6, 5);
         c.Fill(4, 5, 7, 3, kRange);
       }},
      {32771, [](Canvas& c) {  // one pixel, one sample
         c.Text(4, 7, "1:1", kInk);
         c.Fill(2, 15, 15, 1, kShade);
         for (int x = 2; x <= 16; x += 2) c.Dot(x, 16, kInk);
       }},
      {33145, [](Canvas& c) { Magnifier(c, 4, 4, 4); c.Text(10, 12, "1s", kInk); }},
      {33146, [](Canvas& c) { Magnifier(c, 4, 4, 4); c.Text(6, 12, "10s", kInk); }},
      {33147, [](Canvas& c) { Magnifier(c, 4, 4, 4); c.Text(6, 12, "60s", kInk); }},
      {33148, [](Canvas& c) { Magnifier(c, 4, 4, 4); c.Text(6, 12, "10M", kInk); }},
      {33651, [](Canvas& c) { c.Box(1, 9, 17, 9, kWhite); c.Text(3, 11, "Z1", kNavy); Magnifier(c, 4, 3, 3); }},
      {33652, [](Canvas& c) { c.Box(1, 9, 17, 9, kWhite); c.Text(3, 11, "Z2", kNavy); Magnifier(c, 4, 3, 3); }},
      {33653, [](Canvas& c) { c.Box(1, 9, 17, 9, kWhite); c.Text(3, 11, "Z3", kNavy); Magnifier(c, 4, 3, 3); }},
      {33654, [](Canvas& c) { c.Box(1, 9, 17, 9, kWhite); c.Text(3, 11, "Z4", kNavy); Magnifier(c, 4, 3, 3); }},
      // Vertical zoom.
      {32794, [](Canvas& c) { VerticalZoom(c, false); }},  // zoom in vertically: arrows apart
      {32796, [](Canvas& c) { VerticalZoom(c, true); }},   // zoom out vertically: arrows together
      {32797, [](Canvas& c) {  // everything vertically
         c.Line(3, 1, 15, 1, kInk);
         c.Line(3, 18, 15, 18, kInk);
         ArrowV(c, 9, 9, 3, kBlue);
         ArrowV(c, 9, 10, 16, kBlue);
       }},
      {32795, [](Canvas& c) {  // zoom in on the range vertically
         c.Fill(1, 3, 5, 13, kRange);
         c.Line(0, 3, 6, 3, kInk);
         c.Line(0, 15, 6, 15, kInk);
         Magnifier(c, 11, 7, 5);
         c.Line(9, 5, 9, 9, kInk);
         c.Line(13, 5, 13, 9, kInk);
       }},
      {33181, [](Canvas& c) {  // a wave drawn larger
         Wave(c, 0, 12, 9, 7, 2, kNavy);
         ArrowV(c, 16, 8, 2, kBlue);
         ArrowV(c, 16, 11, 17, kBlue);
       }},
      {33182, [](Canvas& c) {  // a wave drawn smaller
         Wave(c, 0, 12, 9, 2, 2, kNavy);
         ArrowV(c, 16, 1, 6, kBlue);
         ArrowV(c, 16, 18, 13, kBlue);
       }},
      // The range.
      {33024, [](Canvas& c) {  // play cursor to the left border
         RangeBand(c, 6, 15, 6, 16);
         c.Line(6, 1, 6, 18, kRed);
         ArrowH(c, 17, 8, 3, kRed);
       }},
      {33025, [](Canvas& c) {  // play cursor to the right border
         RangeBand(c, 3, 12, 6, 16);
         c.Line(12, 1, 12, 18, kRed);
         ArrowH(c, 1, 10, 3, kRed);
       }},
      {32779, [](Canvas& c) {  // one range length left
         RangeBand(c, 10, 17, 8, 16);
         c.Frame(1, 8, 8, 9, kShade);
         ArrowH(c, 13, 2, 4, kBlue);
       }},
      {32780, [](Canvas& c) {  // one range length right
         RangeBand(c, 1, 8, 8, 16);
         c.Frame(10, 8, 8, 9, kShade);
         ArrowH(c, 5, 16, 4, kBlue);
       }},
      {32879, [](Canvas& c) { ZeroCrossing(c, true, false); }},
      {32877, [](Canvas& c) { ZeroCrossing(c, true, true); }},
      {32880, [](Canvas& c) { ZeroCrossing(c, false, false); }},
      {32878, [](Canvas& c) { ZeroCrossing(c, false, true); }},
      {32937, [](Canvas& c) {  // range editor: a dialog with a range in it
         c.Box(0, 1, 19, 17, kWhite);
         c.Fill(1, 2, 17, 3, kNavy);
         RangeBand(c, 4, 14, 9, 13);
       }},
      // Mouse modes.
      {33351, [](Canvas& c) { Pointer(c, 5, 2); }},  // universal
      {33010, [](Canvas& c) {  // range: a text cursor over a range
         c.Fill(3, 4, 10, 12, kRange);
         c.Line(13, 2, 13, 17, kInk);
         c.Line(11, 2, 15, 2, kInk);
         c.Line(11, 17, 15, 17, kInk);
       }},
      {33012, [](Canvas& c) {  // curve move and grab: a hand on a curve point
         c.Line(0, 15, 8, 7, kRed);
         c.Line(8, 7, 18, 11, kRed);
         c.Box(7, 6, 3, 3, kRed);
         c.Polygon({{10, 9}, {10, 4}, {12, 4}, {12, 8}, {13, 3}, {15, 3}, {15, 9}, {16, 6}, {18, 6}, {17, 14}, {11, 15}},
                   kWhite, kInk);
       }},
      {33013, [](Canvas& c) {  // object and curve: a pointer on an object with a curve
         Object(c, 0, 8, 19, 10, kObject);
         c.Line(1, 11, 9, 9, kRed);
         c.Line(9, 9, 17, 15, kRed);
         Pointer(c, 8, 0);
       }},
      {33578, [](Canvas& c) {  // cut mode: a knife over a dashed cut line
         for (int y = 0; y < 20; y += 3) c.Line(9, y, 9, y + 1, kInk);
         c.Polygon({{2, 16}, {12, 4}, {14, 6}, {5, 17}}, kSteel, kInk);
         c.Polygon({{12, 4}, {16, 0}, {18, 2}, {14, 6}}, RGB(120, 72, 24), kInk);
       }},
      {33740, [](Canvas& c) {  // pitch shift and time stretch: an object pulled wider
         Object(c, 4, 6, 11, 8, kObject);
         ArrowH(c, 4, 0, 17, kGreen);
         ArrowH(c, 14, 18, 17, kGreen);
         ArrowV(c, 17, 10, 1, kOrange);
       }},
      {33137, [](Canvas& c) {  // draw volume: a pencil on a volume line
         c.Line(0, 18, 12, 6, kGreen);
         c.Line(0, 17, 12, 5, kGreen);
         Pencil(c, 6, 13);
       }},
      {33139, [](Canvas& c) {  // draw panorama and controller curves
         c.Text(0, 0, "L", kInk);
         c.Text(0, 14, "R", kInk);
         Wave(c, 4, 18, 9, 6, 1, kOrange);
         Pencil(c, 6, 14);
       }},
      {33135, [](Canvas& c) {  // draw the waveform: a pencil on a wave
         Wave(c, 0, 18, 13, 4, 2, kNavy);
         Pencil(c, 5, 12);
       }},
      {33198, [](Canvas& c) {  // scrubbing: a loudspeaker moved to and fro
         c.Polygon({{2, 7}, {5, 7}, {10, 2}, {10, 17}, {5, 12}, {2, 12}}, kShade, kInk);
         ArrowH(c, 15, 12, 5, kBlue);
         ArrowH(c, 14, 17, 14, kBlue);
       }},
      {33302, [](Canvas& c) {  // zoom mode: the magnifier as a mouse tool
         Magnifier(c, 8, 8, 6);
         Pointer(c, 1, 1);
       }},
  };
  return painters;
}

void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

const std::array<ToolbarResourcePlan, 4>& ToolbarResourcePlans() {
  static const std::array<ToolbarResourcePlan, 4> plans = {{
      {2, 30, 0,
       {32907, 32899, 32983, 57603, 0, 57635, 57634, 57637, 32942, 0, 32968, 32969, 0, 33048, 33050,
        32921, 32812, 32813, 0, 33562, 33156, 0, 102, 32956, 32957, 32958, 0, 32903, 33217, 33271}},
      {3, 31, 30,
       {32768, 32769, 32770, 32776, 32777, 32778, 0, 32976, 32977, 32978, 32979, 0, 32772, 32774, 32775, 32773,
        32771, 0, 33145, 33146, 33147, 33148, 0, 33651, 33652, 33653, 33654, 0, 32794, 32796, 32797, 32795, 0,
        33181, 33182}},
      {165, 12, 61, {33024, 33025, 0, 32779, 32780, 0, 32879, 32877, 32880, 32878, 0, 32937}},
      {258, 23, 73,
       {33351, 33010, 33012, 33013, 0, 33578, 33740, 0, 33137, 33139, 33135, 0, 33198, 33302}},
  }};
  return plans;
}

bool DrawToolbarImage(UINT command, ToolbarImage* image) {
  Canvas canvas(image);
  auto it = Painters().find(command);
  if (it == Painters().end()) return false;
  it->second(canvas);
  return true;
}

std::vector<BYTE> ToolbarStripDib(const ToolbarResourcePlan& plan) {
  const int w = kToolbarImageWidth * plan.slots, h = kToolbarImageHeight;
  const int stride = (w * 3 + 3) & ~3;
  std::vector<BYTE> bytes(40 + static_cast<size_t>(stride) * h, 0);
  Put32(bytes, 0, 40);
  Put32(bytes, 4, static_cast<DWORD>(w));
  Put32(bytes, 8, static_cast<DWORD>(h));
  bytes[12] = 1;
  bytes[14] = 24;
  int slot = 0;
  ToolbarImage image;
  auto put = [&](int slotIndex, const ToolbarImage& picture) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < kToolbarImageWidth; ++x) {
        const COLORREF c = picture[static_cast<size_t>(y)][static_cast<size_t>(x)];
        const size_t at = 40 + static_cast<size_t>(h - 1 - y) * stride +
                          static_cast<size_t>(slotIndex * kToolbarImageWidth + x) * 3;
        bytes[at] = GetBValue(c);
        bytes[at + 1] = GetGValue(c);
        bytes[at + 2] = GetRValue(c);
      }
  };
  for (WORD command : plan.entries) {
    if (!command) continue;
    DrawToolbarImage(command, &image);
    put(slot++, image);
  }
  DrawToolbarImage(0, &image);  // the bare face
  for (; slot < plan.slots; ++slot) put(slot, image);
  return bytes;
}
