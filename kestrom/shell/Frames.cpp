/*
 * Draws frames, buttons, faders, knobs, keyboards, small icons and pictures through the current
 * port. The simple controls are built from Lines and Fill, which put the port's fore colour back
 * when done. Pictures take a longer path: a packed descriptor names its pixels by number in the
 * Images table, DrawPackedImage maps each target pixel to a source pixel through SourceOffset, and
 * runs of one colour reach the port through Fill. The built-in descriptors are made once, on first
 * use. DrawKeyboardLines depends on the geometry last stored by SetKeyboardGeometry.
 */
#include "kestrom/shell/Frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "host/gdi/Text.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/TextDrawing.h"

namespace {

constexpr COLORREF kLight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kFace = RGB(0xD4, 0xD0, 0xC8);

// The lines lie one pixel outside the rectangle, so the content is not touched. For x 10, y 10, w
// 20, h 5 they run along columns 9 and 30 and rows 9 and 15. The second colour is drawn last and
// owns the top right and bottom left corners.
void Lines(int x, int y, int w, int h, COLORREF topLeft, COLORREF bottomRight) {
  PushPortForeColor();
  SetForeColor(topLeft);
  HLine(x - 1, y - 1, w + 1);
  VLine(x - 1, y - 1, h + 1);
  SetForeColor(bottomRight);
  HLine(x - 1, y + h, w + 2);
  VLine(x + w, y - 1, h + 1);
  PopPortForeColor();
}

void Fill(int x, int y, int w, int h, COLORREF c) {
  // Callers subtract borders from sizes without checking, so an empty or negative area simply
  // draws nothing.
  if (w <= 0 || h <= 0) return;
  PushPortForeColor();
  SetForeColor(c);
  PaintRect(x, y, w, h);
  PopPortForeColor();
}

// Sizes of the icon groups, counted from number 2 with one number left out after each: 2 to 11,
// then 13 to 29, then 31 to 45, and so on up to 307 to 327.
constexpr int kGroupSizes[19] = {10, 17, 15, 14, 14, 13, 14, 17, 14, 17, 15, 14, 20, 18, 15, 16, 24, 20, 21};

}  // namespace

// The light pen above and left of a raised frame; the dark edge is the
// frame's shadow grey so that frames look alike in every colour scheme.
void FrameRaised(int x, int y, int w, int h) { Lines(x, y, w, h, kLight, kShadow); }
void FrameSunken(int x, int y, int w, int h) { Lines(x, y, w, h, kShadow, kLight); }
// A sunken frame two pixels out around a raised one at one pixel out, which together look like a
// groove.
void FrameEtched(int x, int y, int w, int h) {
  FrameSunken(x - 1, y - 1, w + 2, h + 2);
  FrameRaised(x, y, w, h);
}
void FrameRaised2(int x, int y, int w, int h) {
  FrameRaised(x, y, w, h);
  FrameRaised(x - 1, y - 1, w + 2, h + 2);
}
void FrameSunken2(int x, int y, int w, int h) {
  FrameSunken(x, y, w, h);
  FrameSunken(x - 1, y - 1, w + 2, h + 2);
}

void DrawStyledFrame(int x, int y, int w, int h, int style) {
  // Only these four bits choose the frame, and an unlisted value draws none. DrawKnob relies on
  // this when it passes its frameFlags on unmasked.
  switch (style & 0xF000) {
    case kFrameSunken: FrameSunken(x, y, w, h); break;
    case kFrameSunken2: FrameSunken2(x, y, w, h); break;
    case kFrameRaised: FrameRaised(x, y, w, h); break;
    case kFrameRaised2: FrameRaised2(x, y, w, h); break;
    case kFrameEtched: FrameEtched(x, y, w, h); break;
    default: break;
  }
}

// The box is filled in the fore colour. The shadow is shifted one pixel right and down, so it
// leaves the top right and bottom left corners open.
void DrawShadowBox(int x, int y, int w, int h) {
  PaintRect(x, y, w, h);
  Fill(x + 1, y + h, w, 1, kShadow);
  Fill(x + w, y + 1, 1, h, kShadow);
  HLineBack(x - 1, y - 1, w + 1);
  VLineBack(x - 1, y - 1, h + 1);
}

void FrameTwoColour(int x, int y, int w, int h) {
  EraseRect(x, y, w, h);
  Lines(x, y, w, h, RGB(0x40, 0x40, 0x40), RGB(0xC0, 0xC0, 0xC0));
}

void FrameShadowTopLeft(int x, int y, int w, int h) {
  FrameRectOut(x, y, w, h);
  // Starts two pixels out, beyond the outline, so the shadow is not covered by it.
  Fill(x - 2, y - 2, w + 3, 1, kShadow);
  Fill(x - 2, y - 1, 1, h + 2, kShadow);
}

bool ColourDrawing() { return Screen().moreThan4Bits && !Port().blackAndWhite; }

// Fills only while drawing goes offscreen and in colour; otherwise the area keeps what it shows.
void FillBoxIfColor(int x, int y, int w, int h, int fillStyle) {
  if (DrawingOffscreen() && ColourDrawing()) FillBox(x, y, w, h, fillStyle);
}

namespace {
void FillPlaneIfColor(int style) {
  if (!Port().window) return;
  RECT r;
  GetClientRect(Port().window, &r);
  FillBoxIfColor(0, 0, r.right - r.left, r.bottom - r.top, style);
}
}  // namespace

void FillAllIfColor() { FillPlaneIfColor(1); }
void FillAllIfColor8() { FillPlaneIfColor(8); }
void InvalidateOffscreen() { MarkOffscreenDirty(); }

void VLineDouble(int x, int y, int n) {
  VLine(x, y, n);
  VLineBack(x + 1, y, n);
}
void HLineDouble(int x, int y, int n) {
  HLine(x, y, n);
  HLineBack(x, y + 1, n);
}

void DrawHScrollBarPlain(int x, int y, int w, int h, int position, int thumb) {
  Fill(x, y, w, h, RGB(0xA0, 0xA0, 0xA0));
  FrameSunken(x, y, w, h);
  // The thumb is at least 16 pixels long, or the whole bar if that is shorter. With w 100, a thumb
  // of 5 becomes 16 and position 90 becomes 84, so the thumb ends at the bar's edge. min and max
  // keep the lower bound from passing the upper one.
  thumb = std::clamp(thumb, std::min(16, w), std::max(1, w));
  position = std::clamp(position, 0, std::max(0, w - thumb));
  EraseRect(x + position, y, thumb, h);
  FrameRaised(x + position + 1, y + 1, thumb - 2, h - 2);
}

void DrawVScrollBarPlain(int x, int y, int w, int h, int position, int thumb) {
  Fill(x, y, w, h, RGB(0xA0, 0xA0, 0xA0));
  FrameSunken(x, y, w, h);
  // The same limits as in the horizontal bar, taken along the height.
  thumb = std::clamp(thumb, std::min(16, h), std::max(1, h));
  position = std::clamp(position, 0, std::max(0, h - thumb));
  EraseRect(x, y + position, w, thumb);
  FrameRaised(x + 1, y + position + 1, w - 2, thumb - 2);
}

void DrawVFader(int x, int y, int w, int h, int position) {
  EraseRect(x, y, w, h);
  Fill(x + w / 2 - 1, y, 2, h, kShadow);
  // Tall faders have a knob of 11 pixels, short ones a share of the height: 40 gives 40 / 8 + 1 =
  // 6. The middle line is drawn only on knobs above 8 pixels, where it can be told from the frame.
  const int knob = h < 80 ? h / 8 + 1 : 11;
  // The position is in pixels from the top, not a value: with h 200 and a knob of 11, anything
  // above 189 stops at 189.
  const int at = std::clamp(position, 0, std::max(0, h - knob));
  Fill(x, y + at, w, knob, kFace);
  FrameRaised(x + 1, y + at + 1, w - 2, knob - 2);
  if (knob > 8) Fill(x + 2, y + at + knob / 2, w - 4, 1, kShadow);
}

void DrawHFader(int x, int y, int w, int h, int position) {
  EraseRect(x, y, w, h);
  Fill(x, y + h / 2 - 1, w, 2, kShadow);
  const int knob = w < 80 ? w / 8 + 1 : 11;
  // Counted in pixels from the left edge, with the same stop at the far end.
  const int at = std::clamp(position, 0, std::max(0, w - knob));
  Fill(x + at, y, knob, h, kFace);
  FrameRaised(x + at + 1, y + 1, knob - 2, h - 2);
  if (knob > 8) Fill(x + at + knob / 2, y + 2, 1, h - 4, kShadow);
}

// The longer side sets the direction, and a square bar counts as upright. With w 10, h 50 and
// level 20, the upper 30 rows are erased and the lower 20 filled. The two parts never overlap, so
// neither flickers through the other.
void DrawLevelBar(int x, int y, int w, int h, int level, int fillStyle) {
  if (h >= w) {
    level = std::clamp(level, 0, h);
    EraseRect(x, y, w, h - level);
    FillBox(x, y + h - level, w, level, fillStyle);
  } else {
    level = std::clamp(level, 0, w);
    FillBox(x, y, level, h, fillStyle);
    EraseRect(x + level, y, w - level, h);
  }
}

void DrawSplitBar(int x, int y, int w, int h, int split, int upperStyle, int lowerStyle) {
  // split is the height of the upper part in rows; at 0 or h one of the two boxes is empty.
  split = std::clamp(split, 0, h);
  FillBox(x, y, w, split, upperStyle);
  FillBox(x, y + split, w, h - split, lowerStyle);
  if (w > 2) FrameSunken(x, y, w, h);
}

void DrawButtonFrame(int x, int y, int w, int h, int type) {
  switch (type) {
    case 0:
      Fill(x, y, w, h, kFace);
      FrameRaised(x, y, w, h);
      break;
    case 1:
      // A pressed button is filled with the port's fore colour rather than a fixed one. DrawShape
      // therefore writes its text in white for this type.
      PaintRect(x, y, w, h);
      FrameSunken(x, y, w, h);
      break;
    default:
      Fill(x, y, w, h, type >= 3 && type <= 5 ? RGB(0xB0, 0xC8, 0xE8) : kFace);
      FrameRaised2(x + 1, y + 1, w - 2, h - 2);
      break;
  }
}

void DrawShape(const char* shape, int x, int y, int w, int h, int type) {
  DrawButtonFrame(x, y, w, h, type == 4 ? 2 : type);
  // Without text a mark stands in: a 3 x 3 dot for the types below 3, a cross for the others if
  // both sides exceed 12 pixels.
  if (!shape || !*shape) {
    if (type < 3)
      Fill(x + w / 2 - 1, y + h / 2 - 1, 3, 3, RGB(0, 0, 0));
    else if (w > 12 && h > 12) {
      PushPortForeColor();
      SetForeColor(RGB(0, 0, 0));
      LineFromTo(x + w / 2 - 3, y + h / 2 - 3, x + w / 2 + 3, y + h / 2 + 3);
      LineFromTo(x + w / 2 + 3, y + h / 2 - 3, x + w / 2 - 3, y + h / 2 + 3);
      PopPortForeColor();
    }
    return;
  }
  // A text button: centred both ways, drawn transparent.
  const int tw = StringWidth(shape);
  // With w 60 and text 30 wide, 28 pixels are spare and the text starts 14 in. Text that leaves
  // fewer than 3 spare pixels starts 1 pixel in and may run over the right edge.
  const int spare = w - tw - 2;
  const int tx = x + (spare >= 3 ? spare / 2 : 1);
  int cellWidth = 0, cellHeight = 0, ascent = 0;
  TextFontMeasure(Port().fontNumber, &cellWidth, &cellHeight, &ascent);
  // ty is the baseline; DrawString below is given ty - ascent, the top of the text cell. max keeps
  // text taller than the button from starting above it.
  const int ty = y + std::max(0, (h - cellHeight) / 2) + ascent;
  // The text cells on the button's own face (a pressed button is filled
  // with the fore colour).
  const COLORREF face = type == 1 ? CurrentForeColor() : type >= 3 && type <= 5 ? RGB(0xB0, 0xC8, 0xE8) : kFace;
  PushPortForeColor();
  PushPortBackColor();
  SetForeColor(type == 1 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SetBackColor(face);
  DrawString(tx, ty - ascent, shape);
  PopPortBackColor();
  PopPortForeColor();
}

// Walks the groups to tell used numbers from the gaps between them: 11 is the last of the first
// group, 12 is a gap, 13 opens the second. Number 1 stands before the groups and is accepted
// directly.
bool TypeIconStored(int number) {
  if (number == 1) return true;
  int first = 2;
  for (int size : kGroupSizes) {
    if (number >= first && number < first + size) return number <= kLastTypeIcon;
    first += size + 1;  // one unused number after each group
  }
  return false;
}

namespace {

// A 25 x 16 one-bit picture, drawn by set bits.
struct IconBits {
  bool on[kTypeIconHeight][kTypeIconWidth] = {};
  // Dots outside the picture are dropped, so shapes may run over the edge without checks of their
  // own.
  void Dot(int x, int y) {
    if (x >= 0 && x < kTypeIconWidth && y >= 0 && y < kTypeIconHeight) on[y][x] = true;
  }
  void Segment(int x0, int y0, int x1, int y1) {
    // One dot for each step along the longer axis leaves no gaps. From (12,1) to (6,14) there are
    // 13 steps, and both ends are drawn. Equal ends give zero steps and a single dot, which the
    // test below needs to avoid dividing by zero.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i)
      Dot(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0));
  }
  void Frame(int x, int y, int w, int h) {
    Segment(x, y, x + w - 1, y);
    Segment(x, y + h - 1, x + w - 1, y + h - 1);
    Segment(x, y, x, y + h - 1);
    Segment(x + w - 1, y, x + w - 1, y + h - 1);
  }
  void Block(int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Dot(i, j);
  }
  // A keyboard of seven white keys between rows top and bottom.
  void Keys(int top, int bottom) {
    Frame(1, top, 23, bottom - top + 1);
    for (int k = 1; k < 7; ++k) {
      // For k 1 to 6 the dividing lines fall on columns 4, 7, 10, 13, 16 and 19.
      const int sx = 1 + k * 22 / 7;
      Segment(sx, top, sx, bottom);
      // The third line has no black key, like the gap between E and F when the seven keys start at
      // C.
      if (k != 3) Block(sx - 1, top, 2, (bottom - top) * 3 / 5);
    }
  }
  // Digits three by five, four pixels apart.
  void Number(int x, int y, int n) {
    static const char* const kDigits[10] = {"###.#.#.#.#.###", ".#.##..#..#.###", "###..#####..###",
                                            "###..####..####", "#.##.####..#..#", "####..###..####",
                                            "####..####.####", "###..#..#..#..#", "####.#####.####",
                                            "####.####..####"};
    const std::string text = std::to_string(n);
    for (char c : text) {
      // The 15 characters are five rows of three: row 2, column 1 is character 7.
      const char* rows = kDigits[c - '0'];
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 3; ++i)
          if (rows[j * 3 + i] == '#') Dot(x + i, y + j);
      x += 4;
    }
  }
};

// The pictures of the icons the program gives its objects: the object
// types' own (instrument, multi instrument, click, channel splitter, delay
// line, audio, inputs), the General MIDI families' (piano to sound
// effects) and the drum kit; any other stored icon is a note with its
// number.
IconBits TypeIconPicture(int number) {
  IconBits b;
  switch (number) {
    case 2:  // an instrument: a keyboard on its cable
      b.Keys(6, 15);
      b.Segment(12, 0, 12, 5);
      b.Block(10, 0, 5, 2);
      break;
    case 3:  // piano
      b.Keys(2, 13);
      break;
    case 294:  // a channel of a multi instrument: bands with the keys between
      b.Block(0, 0, 25, 4);
      b.Block(0, 13, 25, 3);
      for (int k = 0; k <= 7; ++k) b.Segment(k * 24 / 7, 4, k * 24 / 7, 12);
      break;
    case 112:  // chromatic percussion: bars and a mallet
      // The tops step down from row 3 to row 7 while the heights shrink from 12 to 8, so that all
      // five bars end on row 14.
      for (int i = 0; i < 5; ++i) b.Frame(1 + 4 * i, 3 + i, 3, 12 - i);
      b.Segment(22, 14, 17, 2);
      b.Block(16, 0, 3, 3);
      break;
    case 52:  // organ pipes
      for (int i = 0; i < 6; ++i) {
        // Heights 4, 8, 12, 12, 8, 4 from left to right, with the bottoms in line on row 14.
        const int h = 4 + (i < 3 ? i : 5 - i) * 4;
        b.Frame(1 + 4 * i, 15 - h, 3, h);
      }
      break;
    case 63:  // guitar
      b.Frame(1, 5, 8, 8);
      b.Frame(2, 4, 6, 10);
      b.Segment(9, 8, 21, 8);
      b.Segment(9, 9, 21, 9);
      b.Block(21, 6, 3, 6);
      break;
    case 78:  // bass: a long neck, four strings
      b.Frame(1, 4, 6, 10);
      for (int y = 7; y <= 10; ++y) b.Segment(7, y, 22, y);
      b.Block(22, 5, 2, 8);
      break;
    case 108:  // strings: a violin and its bow
      b.Frame(6, 1, 7, 6);
      b.Frame(5, 8, 9, 7);
      b.Segment(9, 0, 9, 15);
      b.Segment(15, 15, 23, 1);
      break;
    case 262:  // voices together: waves over each other
      for (int k = 0; k < 3; ++k)
        for (int x = 1; x <= 23; ++x)
          b.Dot(x, 3 + 4 * k + static_cast<int>(std::lround(2 * std::sin((x + 3 * k) * 3.14159265 / 4))));
      break;
    case 124:  // brass: a trumpet
      b.Segment(1, 8, 16, 8);
      b.Segment(1, 10, 16, 10);
      b.Segment(16, 8, 23, 3);
      b.Segment(16, 10, 23, 15);
      b.Segment(23, 3, 23, 15);
      for (int x : {6, 9, 12}) b.Segment(x, 4, x, 8);
      break;
    case 142:  // reed: a saxophone
      b.Segment(6, 0, 6, 11);
      b.Segment(8, 0, 8, 11);
      b.Segment(6, 11, 10, 15);
      b.Segment(8, 11, 10, 13);
      b.Segment(10, 15, 17, 15);
      b.Segment(10, 13, 15, 13);
      b.Segment(15, 13, 19, 7);
      b.Segment(17, 15, 22, 7);
      b.Segment(19, 7, 22, 7);
      break;
    case 139:  // pipe: a flute with its holes
      b.Frame(0, 6, 25, 4);
      for (int x : {6, 10, 14, 18}) b.Dot(x, 7);
      break;
    case 176:  // synth lead: a square wave
      // Each period is 8 pixels wide. The last rising edge falls on column 25, just outside the
      // picture, and is dropped by Dot.
      for (int k = 0; k < 3; ++k) {
        b.Segment(1 + 8 * k, 3, 5 + 8 * k, 3);
        b.Segment(5 + 8 * k, 3, 5 + 8 * k, 12);
        b.Segment(5 + 8 * k, 12, 9 + 8 * k, 12);
        b.Segment(9 + 8 * k, 12, 9 + 8 * k, 3);
      }
      break;
    case 263:  // synth pad: a triangle wave in a frame
      b.Frame(0, 0, 25, 16);
      // Each wave rises over 3 columns and falls over 4, and ends on the column where the next one
      // begins.
      for (int k = 0; k < 3; ++k) {
        b.Segment(2 + 7 * k, 12, 5 + 7 * k, 3);
        b.Segment(5 + 7 * k, 3, 9 + 7 * k, 12);
      }
      break;
    case 265:  // synth effects: a burst
      for (auto [ex, ey] : {std::pair{12, 0}, {12, 15}, {2, 8}, {22, 8}, {5, 2}, {19, 2}, {5, 14}, {19, 14}})
        b.Segment(12, 8, ex, ey);
      break;
    case 228:  // ethnic: a hand drum
      b.Segment(5, 1, 19, 1);
      b.Segment(5, 1, 9, 9);
      b.Segment(19, 1, 15, 9);
      b.Segment(9, 9, 7, 15);
      b.Segment(15, 9, 17, 15);
      b.Segment(7, 15, 17, 15);
      for (int x = 7; x <= 17; x += 2) b.Dot(x, 3);
      break;
    case 250:  // percussive: a cowbell
      b.Segment(9, 2, 15, 2);
      b.Segment(9, 2, 5, 14);
      b.Segment(15, 2, 19, 14);
      b.Segment(5, 14, 19, 14);
      b.Block(11, 0, 3, 2);
      break;
    case 264:  // sound effects: a flash
      b.Segment(15, 0, 8, 8);
      b.Segment(8, 8, 16, 7);
      b.Segment(16, 7, 9, 15);
      b.Segment(16, 0, 9, 8);
      break;
    case 13:  // drums
      b.Segment(6, 4, 18, 4);
      b.Segment(4, 5, 20, 5);
      b.Segment(6, 6, 18, 6);
      b.Segment(3, 5, 3, 12);
      b.Segment(21, 5, 21, 12);
      b.Segment(4, 13, 20, 13);
      b.Segment(8, 7, 8, 12);
      b.Segment(16, 7, 16, 12);
      b.Segment(9, 3, 4, 0);
      b.Segment(15, 3, 20, 0);
      break;
    case 307:  // the empty object
      for (int i = 1; i < 24; i += 2) {
        b.Dot(i, 2);
        b.Dot(i, 13);
      }
      for (int j = 2; j < 14; j += 2) {
        b.Dot(1, j);
        b.Dot(23, j);
      }
      break;
    case 311:  // multi instrument
    case 316:
      b.Keys(0, 6);
      b.Keys(9, 15);
      break;
    case 312:  // click: a metronome
      b.Segment(12, 1, 6, 14);
      b.Segment(12, 1, 18, 14);
      b.Segment(6, 14, 18, 14);
      b.Segment(12, 12, 16, 3);
      b.Block(15, 4, 2, 2);
      break;
    case 313:  // channel splitter
      b.Segment(1, 8, 8, 8);
      for (int y : {2, 6, 10, 14}) {
        b.Segment(8, 8, 20, y);
        b.Block(21, y - 1, 3, 3);
      }
      break;
    case 317:  // delay line
      // i advances inside the call, once per bar, so the bars stand 5 columns apart, all ending on
      // row 14.
      for (int i = 0; const int h : {12, 9, 7, 5, 3}) b.Block(2 + 5 * i++, 15 - h, 2, h);
      break;
    case 322: {  // audio
      int px = 1, py = 8;
      for (int x = 1; x <= 23; ++x) {
        // The angle runs from 0 to 3 pi over 23 columns, one and a half waves between rows 2 and
        // 14. Each point is joined to the previous one because steep parts skip rows, and a second
        // stroke one row lower thickens the line.
        const int y = 8 - static_cast<int>(std::lround(6 * std::sin((x - 1) * 3 * 3.14159265 / 22)));
        b.Segment(px, py, x, y);
        b.Segment(px, py + 1, x, y + 1);
        px = x;
        py = y;
      }
      break;
    }
    case 323:  // physical input: a socket and a cable out of it
      for (int a = 0; a < 32; ++a)
        b.Dot(8 + static_cast<int>(std::lround(6 * std::cos(a * 3.14159265 / 16))),
              8 + static_cast<int>(std::lround(6 * std::sin(a * 3.14159265 / 16))));
      for (auto [px, py] : {std::pair{5, 8}, {11, 8}, {8, 5}, {6, 6}, {10, 6}}) b.Dot(px, py);
      b.Segment(15, 8, 23, 8);
      b.Segment(20, 5, 23, 8);
      b.Segment(20, 11, 23, 8);
      break;
    case 324:  // sequencer input: an arrow into the sequencer
      b.Frame(13, 2, 11, 12);
      b.Block(15, 5, 7, 1);
      b.Block(15, 8, 7, 1);
      b.Block(15, 11, 7, 1);
      b.Segment(1, 8, 11, 8);
      b.Segment(8, 5, 11, 8);
      b.Segment(8, 11, 11, 8);
      break;
    default:  // a note and the icon's number
      b.Block(1, 10, 4, 3);
      b.Segment(4, 2, 4, 10);
      b.Segment(5, 2, 7, 4);
      b.Number(9, 6, number);
      break;
  }
  return b;
}

}  // namespace

void DrawTypeIcon(int x, int y, int number, bool paint) {
  if (number <= 0 || number > kLastTypeIcon) {
    // A number out of range shows as a solid block, 2 pixels in from each side of the 25 x 16
    // cell.
    PaintRect(x + 2, y + 2, 21, 12);
    return;
  }
  // With paint set, the picture goes over what is already there; otherwise the cell is cleared
  // first. A number from one of the gaps thus leaves an empty cell or no change.
  if (!paint) EraseRect(x, y, kTypeIconWidth, kTypeIconHeight);
  if (!TypeIconStored(number)) return;
  const IconBits bits = TypeIconPicture(number);
  for (int j = 0; j < kTypeIconHeight; ++j)
    for (int i = 0; i < kTypeIconWidth;) {
      if (!bits.on[j][i]) {
        ++i;
        continue;
      }
      // Neighbouring set bits are joined into one rectangle, which saves a port call per pixel.
      int run = 1;
      while (i + run < kTypeIconWidth && bits.on[j][i + run]) ++run;
      PaintRect(x + i, y + j, run, 1);
      i += run;
    }
}

void DrawIconNumber(int x, int y, int number, int frame) {
  if (number < 0 || number > 37) return;
  // 16 x 16 icons: a raised square with the number's mark; frame 1 pressed.
  Fill(x, y, 16, 16, frame ? RGB(0xA0, 0xA0, 0xA0) : kFace);
  if (frame)
    FrameSunken(x + 1, y + 1, 14, 14);
  else
    FrameRaised(x + 1, y + 1, 14, 14);
  // The product wraps as unsigned arithmetic, so a number always gives the same mark. Bits 3 to 11
  // switch the nine dots of a 3 x 3 grid. For number 0 they give dots two and three in the top
  // row, one in the middle row, and one and three in the bottom row.
  const uint32_t bits = static_cast<uint32_t>(number + 1) * 2246822519u;
  for (int i = 0; i < 9; ++i)
    if (bits & (1u << (i + 3))) PaintRect(x + 4 + (i % 3) * 3, y + 4 + (i / 3) * 3, 2, 2);
}

// Draws from the highest note down, as the pitch axis of a vertical keyboard: within an octave, k
// 11 is on top and k 0, the C, at the bottom.
void DrawKeyboard(int x, int y, int octaves, int keyHeight, bool names) {
  static constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
  keyHeight = std::max(2, keyHeight);
  const int width = 40;
  for (int o = 0; o < octaves; ++o) {
    for (int k = 11; k >= 0; --k) {
      // With keyHeight 4, the C of the second octave is at (12 + 11) * 4 = 92 rows below y.
      const int row = y + (o * 12 + (11 - k)) * keyHeight;
      if (kBlack[k]) {
        EraseRect(x, row, width, keyHeight);
        PaintRect(x, row, width * 3 / 5, keyHeight);
      } else {
        EraseRect(x, row, width, keyHeight);
        HLine(x, row + keyHeight - 1, width);
      }
      if (k == 0 && names) {
        char text[8];
        std::strcpy(text, "C");
        // The top octave is labelled C8 and each one below it counts down by one. The label must
        // stay a single digit, so it stops at C0.
        const int octave = 8 - o;
        text[1] = static_cast<char>('0' + std::clamp(octave, 0, 9));
        text[2] = 0;
        DrawString(x + width - 16, row + keyHeight - 2, text);
      }
    }
  }
  FrameRectOut(x, y, width, octaves * 12 * keyHeight);
}

// ---- Control images ------------------------------------------------------------------

int SliderThumbX(int x, int width, int value, int maximum) {
  if (maximum <= 0) return x + 3;
  return x + std::clamp(value, 0, maximum) * (width - 22) / maximum + 3;
}

void DrawSliderThumb(int x, int y, int width, int value, int maximum) {
  const int thumb = SliderThumbX(x, width, value, maximum);
  // The track: the part before the thumb filled, the rest empty.
  Fill(x, y + 6, thumb - x, 4, kShadow);
  Fill(thumb, y + 6, x + width - thumb, 4, kLight);
  FrameSunken(x + 1, y + 6, width - 2, 4);
  // The thumb is drawn after the track and its frame, since it covers the place where the two
  // track colours meet.
  Fill(thumb, y, 15, 16, kFace);
  FrameRaised(thumb + 1, y + 1, 13, 14);
  Fill(thumb + 7, y + 3, 1, 10, RGB(0, 0, 0));
}

// Two values share one position: 100 and 101 both give 50, and 127 gives the last one, 63.
int KnobPointerPosition(int value) { return std::clamp(value / 2, 0, 63); }

void DrawKnob(int x, int y, int value, int frameFlags) {
  const int r = kKnobSize / 2 - 1, cx = x + kKnobSize / 2, cy = y + kKnobSize / 2;
  Fill(x, y, kKnobSize, kKnobSize, kFace);
  DrawStyledFrame(x, y, kKnobSize, kKnobSize, frameFlags);
  // The body: a disc drawn by rows.
  for (int dy = -r; dy <= r; ++dy) {
    // Finds the widest half row still inside the circle: with r 10 and dy 6 it is 8, as 64 + 36 is
    // exactly 100. Whole numbers are enough, no square root is needed.
    int half = 0;
    while ((half + 1) * (half + 1) + dy * dy <= r * r) ++half;
    Fill(cx - half, cy + dy, 2 * half + 1, 1, dy < 0 ? kLight : kShadow);
  }
  Fill(x + 4, y + 4, kKnobSize - 8, kKnobSize - 8,
       (frameFlags & kKnobPressed) ? RGB(0x60, 0x60, 0x60) : RGB(0xA0, 0xA0, 0xA0));
  // The pointer from the centre: 64 positions over 300 degrees, from the
  // lower left round to the lower right.
  const double angle = (240.0 - 300.0 * KnobPointerPosition(value) / 63.0) * 3.14159265358979 / 180.0;
  for (int step = 0; step <= r - 2; ++step) {
    const int px = cx + static_cast<int>(std::lround(step * std::cos(angle)));
    // The sine is subtracted because rows grow downwards while the angle is counted upwards.
    const int py = cy - static_cast<int>(std::lround(step * std::sin(angle)));
    Fill(px, py, 2, 2, RGB(0, 0, 0));
  }
}

void DrawKeyImage(int x, int y, int width, int kind) {
  const COLORREF face = kind == 1 ? RGB(0x10, 0x10, 0x10) : kind == 2 ? RGB(0xE0, 0x40, 0x40) : kLight;
  Fill(x, y, width, kKeyImageHeight, face);
  PushPortForeColor();
  SetForeColor(RGB(0, 0, 0));
  FrameRectOut(x, y, width, kKeyImageHeight);
  PopPortForeColor();
}

namespace {
// One geometry shared by all callers: whoever draws lines for another keyboard must set it again
// first.
KeyboardGeometry gKeyboard;
}

void SetKeyboardGeometry(int x, int y, int octaves, int sizeClass) {
  gKeyboard.x = x;
  gKeyboard.y = y;
  gKeyboard.octaves = std::max(0, octaves);
  // An octave is seven white keys: size class x 7, or 56, 70 and 112 for
  // the classes 100, 101 and 102.
  switch (sizeClass) {
    case 100: gKeyboard.octaveHeight = 56; break;
    case 101: gKeyboard.octaveHeight = 70; break;
    case 102: gKeyboard.octaveHeight = 112; break;
    // A size class below 1 counts as 1, which keeps the octave at 7 pixels or more and the key
    // height at 1 or more.
    default: gKeyboard.octaveHeight = std::max(1, sizeClass) * 7; break;
  }
  gKeyboard.keyHeight = gKeyboard.octaveHeight / 7;
}

const KeyboardGeometry& CurrentKeyboardGeometry() { return gKeyboard; }

int DrawKeyboardLines(int width, int clipTop, int clipBottom) {
  int drawn = 0;
  // Only the borders between octaves are drawn, not the outer edges. With y 0, four octaves of 56
  // and a clip from 56 to 168, the lines at 56 and 112 are drawn and the one at 168 is not, so the
  // result is 2.
  for (int o = 1; o < gKeyboard.octaves; ++o) {
    const int y = gKeyboard.y + o * gKeyboard.octaveHeight;
    if (y < clipTop || y >= clipBottom) continue;
    Fill(gKeyboard.x, y, width, 1, RGB(0, 0, 0));
    ++drawn;
  }
  return drawn;
}

void DrawPanelImageFramed(int x, int y, int w, int h, COLORREF panel) {
  static const COLORREF kShades[4] = {RGB(0x40, 0x40, 0x40), RGB(0x80, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
                                      RGB(0xF0, 0xF0, 0xF0)};
  // Outer shades dark to light: the left and top edges, then the right and
  // bottom in the reverse order.
  Fill(x, y, w, 1, kShades[3]);
  Fill(x, y, 1, h, kShades[3]);
  Fill(x + 1, y + 1, w - 2, 1, kShades[2]);
  Fill(x + 1, y + 1, 1, h - 2, kShades[2]);
  // The dark edges come after the light ones and so take over the corners they share at the top
  // right and bottom left.
  Fill(x, y + h - 1, w, 1, kShades[0]);
  Fill(x + w - 1, y, 1, h, kShades[0]);
  Fill(x + 1, y + h - 2, w - 2, 1, kShades[1]);
  Fill(x + w - 2, y + 1, 1, h - 2, kShades[1]);
  Fill(x + 2, y + 2, w - 4, h - 4, panel);
}

void DrawPanelImage(int x, int y, int w, int h, int colorIndex) {
  // Two rings of one pixel on each side use up 4 pixels, so anything smaller has no room for them.
  if (w < 4 || h < 4) return;
  PushPortForeColor();
  ForeColorIndex2(colorIndex << 8);
  HLine(x, y, w);
  HLine(x, y + h - 1, w);
  VLine(x, y, h);
  VLine(x + w - 1, y, h);
  HLine(x + 1, y + 1, w - 2);
  HLine(x + 1, y + h - 2, w - 2);
  VLine(x + 1, y + 1, h - 2);
  VLine(x + w - 2, y + 1, h - 2);
  PopPortForeColor();
  const RECT inside{x + 2, y + 2, x + w - 2, y + h - 2};
  DrawImageClipped(x + 2, y + 2, w - 4, h - 4, inside);
}

// ---- Packed images -------------------------------------------------------------------

namespace {

// Images are only added, so a number stays valid for the whole run. Pointers into the vector do
// not: adding an image may move them all.
std::vector<LoadedImage>& Images() {
  static std::vector<LoadedImage> images;
  return images;
}

// Copied byte by byte because descriptor fields need not be aligned for a direct 32-bit read.
int32_t Get32At(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put32At(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// Pixels of one row drawn in runs of one colour, inside the clip.
struct PixelRun {
  int y, x0;
  int length = 0;
  COLORREF colour = 0;
};
// Must be called at the end of a row and before a skipped pixel. A run that is not flushed is
// never drawn.
void FlushRun(PixelRun& run) {
  if (run.length > 0) Fill(run.x0, run.y, run.length, 1, run.colour);
  run.length = 0;
}
void PutPixel(PixelRun& run, int x, int y, COLORREF c) {
  // Only a pixel directly to the right, in the same row and colour, extends the run; any other one
  // draws the collected run and starts anew.
  if (run.length > 0 && run.y == y && run.x0 + run.length == x && run.colour == c) {
    ++run.length;
    return;
  }
  FlushRun(run);
  run.y = y;
  run.x0 = x;
  run.length = 1;
  run.colour = c;
}

// The source coordinate of a target offset on one axis: the first margin
// once, the last margin at the end, the middle repeated in between.
int SourceOffset(int t, int target, int source, int first, int last, bool stretch) {
  // An axis that is not stretched shows the picture once, and a target larger than it repeats the
  // last row or column.
  if (!stretch || target == source) return std::min(t, source - 1);
  // Margins larger than the picture are cut so that both together fit into it and the middle
  // cannot become negative.
  first = std::clamp(first, 0, source);
  last = std::clamp(last, 0, source - first);
  const int middle = source - first - last;
  if (t < first) return t;
  // With source 16, target 40 and margins of 2, offset 39 gives 16 - 1 = 15 and offset 38 gives
  // 14.
  if (t >= target - last) return source - (target - t);
  if (middle <= 0) return std::min(first, source - 1);
  // In the same case the middle has 12 pixels: offset 13 gives 13, offset 14 starts again at 2.
  return first + (t - first) % middle;
}

// The built-in descriptors, their images made on first use.
struct BuiltIn {
  uint8_t background[kPackedImageSize];
  uint8_t second[kSecondImageCount][kPackedImageSize];
  uint8_t caps[4][kPackedImageSize];
  uint8_t body[kPackedImageSize], foot[kPackedImageSize];
  uint8_t rows[kPackedImageSize];
  uint8_t sliders[5][kPackedImageSize];
};

LoadedImage Solid(int w, int h, COLORREF c) {
  LoadedImage i;
  i.width = w;
  i.height = h;
  i.pixels.assign(static_cast<size_t>(w * h), c);
  return i;
}

// A raised box picture: light top and left edge, dark bottom and right.
LoadedImage RaisedBox(int w, int h, COLORREF face) {
  LoadedImage i = Solid(w, h, face);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      COLORREF& p = i.pixels[static_cast<size_t>(yy * w + xx)];
      if (yy == 0 || xx == 0) p = kLight;
      // Set after the light edge, so the top right and bottom left corners are dark, as in Lines.
      if (yy == h - 1 || xx == w - 1) p = RGB(0x40, 0x40, 0x40);
    }
  return i;
}

// Built on the first call and kept until the program ends. The descriptors hold image numbers
// rather than pointers, so images added later do not disturb them.
const BuiltIn& Built() {
  static BuiltIn* b = [] {
    auto* t = new BuiltIn{};
    // The background: a fine two-tone grid of 8 x 8.
    LoadedImage tile = Solid(kBackgroundTile, kBackgroundTile, RGB(0xB8, 0xB8, 0xB0));
    // Only the top row and the left column of the tile are darker; set side by side, the tiles
    // show them as a grid.
    for (int i = 0; i < kBackgroundTile; ++i) {
      tile.pixels[static_cast<size_t>(i)] = RGB(0xA8, 0xA8, 0xA0);
      tile.pixels[static_cast<size_t>(i * kBackgroundTile)] = RGB(0xA8, 0xA8, 0xA0);
    }
    MakePackedImage(t->background, 0, kBackgroundTile, kBackgroundTile, LoadImagePixels(tile));
    // The panel pieces: raised bars of four faces, 10 high, stretched
    // across with 2-pixel ends.
    static const COLORREF kFaces[kSecondImageCount] = {RGB(0xC0, 0xC0, 0xC0), RGB(0x90, 0xA8, 0xC8),
                                                      RGB(0xC8, 0xA8, 0x90), RGB(0x98, 0xC0, 0x98)};
    for (int i = 0; i < kSecondImageCount; ++i)
      MakePackedImage(t->second[i], kImageStretchH, 16, 10, LoadImagePixels(RaisedBox(16, 10, kFaces[i])), 0, 2, 2);
    // Fader caps: four shades from dark (low values) to light, stretched
    // in height with 2-pixel ends.
    static const COLORREF kCaps[4] = {RGB(0x50, 0x50, 0x50), RGB(0x80, 0x80, 0x80), RGB(0xB0, 0xB0, 0xB0),
                                      RGB(0xE8, 0xE8, 0xE8)};
    for (int i = 0; i < 4; ++i) {
      LoadedImage cap = RaisedBox(kFaderCapWidth, kFaderCapHeight, kCaps[i]);
      for (int xx = 2; xx < kFaderCapWidth - 2; ++xx)
        cap.pixels[static_cast<size_t>((kFaderCapHeight / 2) * kFaderCapWidth + xx)] = RGB(0, 0, 0);
      MakePackedImage(t->caps[i], kImageStretchV, kFaderCapWidth, kFaderCapHeight, LoadImagePixels(cap), 0, 0, 0, 2, 2);
    }
    // The two-part image: a body of two frames stacked (normal, pressed)
    // stretched in height, and its foot.
    LoadedImage body = Solid(24, 32, RGB(0xA0, 0xA0, 0xA0));
    for (int yy = 16; yy < 32; ++yy)
      for (int xx = 0; xx < 24; ++xx) body.pixels[static_cast<size_t>(yy * 24 + xx)] = RGB(0x70, 0x70, 0x70);
    MakePackedImage(t->body, kImageStacked | kImageStretchV | kImageStretchH, 24, 16, LoadImagePixels(body), 0, 2, 2,
                    2, 2);
    MakePackedImage(t->foot, kImageStretchH, 24, kFootHeight, LoadImagePixels(RaisedBox(24, kFootHeight, RGB(0x60, 0x60, 0x68))),
                    0, 3, 3);
    // The row image: 14 wide, one band of colour every 4 rows, two frames
    // side by side.
    LoadedImage rows = Solid(2 * kImageRowsWidth, 64, RGB(0x30, 0x30, 0x30));
    for (int yy = 0; yy < 64; ++yy)
      for (int xx = 0; xx < 2 * kImageRowsWidth; ++xx)
        if ((yy / 4) % 2) rows.pixels[static_cast<size_t>(yy * 2 * kImageRowsWidth + xx)] =
                              xx < kImageRowsWidth ? RGB(0x30, 0xC0, 0x30) : RGB(0xC0, 0x30, 0x30);
    MakePackedImage(t->rows, kImageSideBySide, kImageRowsWidth, 64, LoadImagePixels(rows));
    // Slider images of the five kinds, masked so that only the grip shows.
    for (int k = 0; k < 5; ++k) {
      const SliderImageSize sz = SliderImageKind(k);
      // Kind 4 swaps the two sides. DrawSliderImage swaps them the same way when it works out the
      // travel, so the two must be changed together.
      const int w = k == 4 ? sz.length : sz.width, h = k == 4 ? sz.width : sz.length;
      LoadedImage grip = RaisedBox(w, h, RGB(0xE0, 0xE0, 0xD8));
      // DrawPackedImage leaves out only black mask pixels, so a white mask lets the whole grip
      // through.
      LoadedImage mask = Solid(w, h, RGB(255, 255, 255));
      MakePackedImage(t->sliders[k], kImageMasked, w, h, LoadImagePixels(grip), LoadImagePixels(mask));
    }
    return t;
  }();
  return *b;
}

}  // namespace

int32_t LoadImagePixels(LoadedImage image) {
  Images().push_back(std::move(image));
  // Returns the new count, so numbers start at 1 and 0 can stand for no image.
  return static_cast<int32_t>(Images().size());
}

// The pointer holds only until the next LoadImagePixels. Get the number first and look it up just
// before use.
const LoadedImage* LoadedImageByNumber(int32_t number) {
  if (number < 1 || number > static_cast<int32_t>(Images().size())) return nullptr;
  return &Images()[static_cast<size_t>(number - 1)];
}

// d must have room for kPackedImageSize bytes. All of them are cleared first, so a field not
// written here reads as 0.
void MakePackedImage(uint8_t* d, uint16_t flags, int width, int height, int32_t image, int32_t mask, int marginLeft,
                     int marginRight, int marginTop, int marginBottom) {
  std::memset(d, 0, kPackedImageSize);
  std::memcpy(d + PackedImageField::Flags, &flags, 2);
  Put32At(d + PackedImageField::Width, width);
  Put32At(d + PackedImageField::Height, height);
  Put32At(d + PackedImageField::MarginLeft, marginLeft);
  Put32At(d + PackedImageField::MarginRight, marginRight);
  Put32At(d + PackedImageField::MarginTop, marginTop);
  Put32At(d + PackedImageField::MarginBottom, marginBottom);
  Put32At(d + PackedImageField::Image, image);
  Put32At(d + PackedImageField::Mask, mask);
}

void DrawPackedImage(int x, int y, int w, int h, const RECT* clip, const uint8_t* d, int frame) {
  if (!d) return;
  uint16_t flags;
  std::memcpy(&flags, d + PackedImageField::Flags, 2);
  const int iw = Get32At(d + PackedImageField::Width), ih = Get32At(d + PackedImageField::Height);
  const LoadedImage* image = LoadedImageByNumber(Get32At(d + PackedImageField::Image));
  const LoadedImage* mask = (flags & kImageMasked) ? LoadedImageByNumber(Get32At(d + PackedImageField::Mask)) : nullptr;
  if (!image || iw <= 0 || ih <= 0) return;
  // -1 asks for the picture's own size on that axis; any other size below 1 draws nothing.
  if (w == -1) w = iw;
  if (h == -1) h = ih;
  if (w <= 0 || h <= 0) return;
  frame = std::max(0, frame);
  // The frame shifts the source only along an axis whose flag is set. A descriptor with neither
  // flag shows the same picture for every frame.
  const int fx = (flags & kImageSideBySide) ? frame * iw : 0;
  const int fy = (flags & kImageStacked) ? frame * ih : 0;
  if (fx + iw > image->width || fy + ih > image->height) return;  // no such frame
  int left = Get32At(d + PackedImageField::MarginLeft), right = Get32At(d + PackedImageField::MarginRight);
  int top = Get32At(d + PackedImageField::MarginTop), bottom = Get32At(d + PackedImageField::MarginBottom);
  if (flags & kImageSameMarginH) right = left;
  if (flags & kImageSameMarginV) bottom = top;
  // Clipping narrows only the loops. The source offsets are still counted from x and y, so a
  // clipped part shows the same pixels as in the full drawing.
  RECT area{x, y, x + w, y + h};
  if (clip) {
    area.left = std::max(area.left, clip->left);
    area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right);
    area.bottom = std::min(area.bottom, clip->bottom);
  }
  PixelRun run{};
  for (int py = area.top; py < area.bottom; ++py) {
    const int sy = fy + SourceOffset(py - y, h, ih, top, bottom, (flags & kImageStretchV) != 0);
    for (int px = area.left; px < area.right; ++px) {
      const int sx = fx + SourceOffset(px - x, w, iw, left, right, (flags & kImageStretchH) != 0);
      // The row length is that of the stored picture with all its frames, not the width of one
      // frame.
      const size_t at = static_cast<size_t>(sy * image->width + sx);
      // The mask is read at the image's own index, so it must have the same layout. Pixels beyond
      // its end count as transparent.
      if (mask && (at >= mask->pixels.size() || mask->pixels[at] == RGB(0, 0, 0))) {
        FlushRun(run);
        continue;
      }
      PutPixel(run, px, py, image->pixels[at]);
    }
    FlushRun(run);
  }
}

// The pattern is tied to the port's origin and not to the area drawn, so neighbouring areas join
// without a seam.
COLORREF BackgroundImagePixel(int x, int y) {
  const LoadedImage* tile = LoadedImageByNumber(Get32At(Built().background + PackedImageField::Image));
  // The remainder of a negative number is negative in C++, hence the second step: -3 gives -3,
  // then 5, with a tile of 8.
  const int tx = ((x % kBackgroundTile) + kBackgroundTile) % kBackgroundTile;
  const int ty = ((y % kBackgroundTile) + kBackgroundTile) % kBackgroundTile;
  return tile->pixels[static_cast<size_t>(ty * kBackgroundTile + tx)];
}

void DrawImageClipped(int x, int y, int w, int h, const RECT& clip) {
  const int x0 = std::max(x, static_cast<int>(clip.left)), x1 = std::min(x + w, static_cast<int>(clip.right));
  const int y0 = std::max(y, static_cast<int>(clip.top)), y1 = std::min(y + h, static_cast<int>(clip.bottom));
  PixelRun run{};
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) PutPixel(run, px, py, BackgroundImagePixel(px, py));
    FlushRun(run);
  }
}

bool DrawImageByIndex(int x, int y, int width, int index) {
  if (index < 0 || index >= kSecondImageCount) return false;
  // Only the width is free; -1 keeps the height of the picture, 10 pixels.
  DrawPackedImage(x, y, width, -1, nullptr, Built().second[index], 0);
  return true;
}

// Kind 0 covers values up to 19, kind 1 from 20 to 37, kind 2 from 38 to 56 and kind 3 all from
// 57. The result is always a valid index into the four caps.
int FaderCapKind(int value) { return value < 20 ? 0 : value <= 37 ? 1 : value < 57 ? 2 : 3; }

void DrawFaderCap(int x, int y, int height, int value, int frame) {
  DrawPackedImage(x, y, kFaderCapWidth, height, nullptr, Built().caps[FaderCapKind(value)], frame);
}

void DrawTwoPartImage(int x, int y, int width, int height, int frame, bool screenContext) {
  // Both parts draw through the port; a screen context changes nothing here,
  // the images being program memory rather than device bitmaps.
  (void)screenContext;
  const int body = height - kFootHeight;
  if (body > 0) DrawPackedImage(x, y, width, body, nullptr, Built().body, frame);
  // Needed when the height is less than the foot: the foot then starts at y and the clip cuts off
  // its lower rows.
  const RECT clip{x, y, x + width, y + height};
  // The foot's picture has one frame only, so the frame number goes to the body alone.
  DrawPackedImage(x, y + std::max(0, body), width, kFootHeight, &clip, Built().foot, 0);
}

void DrawImageRows(int x, int y, int height, int clipTop, int clipHeight, int frame) {
  // clipTop counts from y, not from the port's origin. The colour bands stay in place when only a
  // part is redrawn.
  const RECT clip{x, y + clipTop, x + kImageRowsWidth, y + clipTop + clipHeight};
  DrawPackedImage(x, y, kImageRowsWidth, height, &clip, Built().rows, frame);
}

SliderImageSize SliderImageKind(int kind) {
  static const SliderImageSize kKinds[5] = {{12, 18}, {2, 18}, {12, 5}, {2, 5}, {12, 18}};
  return kKinds[std::clamp(kind, 0, 4)];
}

int SliderImageOffset(int value, int maximum, int extent) {
  // The image must stay inside the track, so only the track's length less the image's own can be
  // travelled. With 82 pixels of room, value 64 of 127 gives 64 * 82 / 127 = 41, rounded down.
  const int room = kSliderTrack - extent;
  if (maximum <= 0 || room <= 0) return 0;
  return std::clamp(value, 0, maximum) * room / maximum;
}

void DrawSliderImage(int x, int y, int value, int maximum, int kind, bool vertical) {
  // Limited before the descriptor is picked, because the array has five entries and is indexed
  // without another check.
  kind = std::clamp(kind, 0, 4);
  const SliderImageSize size = SliderImageKind(kind);
  // The image stands across a vertical track; kind 4 lies along it.
  const int w = kind == 4 ? size.length : size.width, h = kind == 4 ? size.width : size.length;
  const uint8_t* d = Built().sliders[kind];
  // Value 0 lies at the top of a vertical track and at the left of a horizontal one; the offset
  // grows down or to the right.
  if (vertical)
    DrawPackedImage(x, y + SliderImageOffset(value, maximum, h), -1, -1, nullptr, d, 0);
  else
    DrawPackedImage(x + SliderImageOffset(value, maximum, w), y, -1, -1, nullptr, d, 0);
}
