/*
 * Runs the splash window as an animation on a clock of 5 ms ticks and draws the standard icons and
 * arrows. OpenSplashWindow resets the one shared state, and each SplashStep then draws one frame
 * until it returns 1. A frame turns the time passed into units and runs a fixed list of steps;
 * each step claims the next stretch of the time line through AnimationStep, and the total of the
 * first run becomes the end mark. ShowProgress may be called between frames and keeps its text, so
 * that a redraw of the picture can put it back.
 */
#include "kestrom/shell/Splash.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ResBitmaps.h"
#include "kestrom/shell/ShellServices.h"

namespace {

constexpr const char* kSplashClass = "KestromSplash";
constexpr int kProgressX = 8, kProgressY = 3, kProgressWidth = 446;
constexpr int kDigitWidth = 9, kDotWidth = 5, kDigitHeight = 13;
// Units of the animation time line per 5 ms tick, in tenths.
constexpr int32_t kUnitsPerTenTicks = 140;

struct Splash {
  HWND window = nullptr;
  bool showing = false;
  // Asks the next frame to start the time line at zero and to fetch the picture.
  bool reset = false;
  bool endFlag = false;
  ResBitmap* picture = nullptr;
  std::string progress;
  bool hasProgress = false;
  uint32_t start = 0;
  uint32_t previousTick = 0;
  int32_t animated = 0;
  int32_t previousAnimated = 0;
  // The length of the time line, 0 until the first frame has run the steps once.
  int32_t endMark = 0;
  // Where the next step begins; it grows while the steps run and must start each run at 0.
  int32_t sum = 0;
  // Drawing every step whole (a repaint after the animation ended).
  bool complete = false;
  bool versionDrawn = false;
};
Splash gSplash;
SplashClockFn gClock = SysTicks;

// A clock set to null falls back to the system ticks.
uint32_t Now() { return gClock ? gClock() : SysTicks(); }

// ---- Pictures -----------------------------------------------------------------------

// The program picture: a packed 24-bit DIB made once and registered as the
// deep-display bitmap; the shallow number falls back to it.
std::vector<BYTE> MakeSplashPicture() {
  const int w = kSplashWidth, h = kSplashHeight;
  // Rows of a DIB fill whole groups of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const int rowBytes = (w * 3 + 3) & ~3;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = w;
  header.biHeight = h;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = static_cast<DWORD>(rowBytes * h);
  std::vector<BYTE> bytes(sizeof header + static_cast<size_t>(rowBytes) * h);
  std::memcpy(bytes.data(), &header, sizeof header);
  for (int y = 0; y < h; ++y) {
    // The rows are stored from the bottom up, so screen row 0 goes to the end of the data.
    BYTE* row = bytes.data() + sizeof header + static_cast<size_t>(h - 1 - y) * rowBytes;
    for (int x = 0; x < w; ++x) {
      // A dark blue field lightening downwards, a grey strip for the
      // progress line and a band of staff lines.
      int r = 10 + y / 8, g = 24 + y / 5, b = 90 + y / 3;
      if (y < 16) r = g = b = 200;
      const bool staff = y >= 120 && y <= 160 && (y - 120) % 10 == 0 && x > 40 && x < 420;
      if (staff) r = g = b = 230;
      BYTE* p = row + 3 * x;
      // A 24-bit DIB keeps its bytes in the order blue, green, red.
      p[0] = static_cast<BYTE>(std::min(b, 255));
      p[1] = static_cast<BYTE>(std::min(g, 255));
      p[2] = static_cast<BYTE>(std::min(r, 255));
    }
  }
  return bytes;
}

void RegisterSplashPicture() {
  static bool done = false;
  if (done) return;
  done = true;
  host::RegisterRawResource(TheApp().instance, RT_BITMAP, MAKEINTRESOURCE(kSplashPicture + kDeepVariantOffset),
                            MakeSplashPicture());
}

// Digit glyphs 0..9 and "." (frame 10), 9 pixels wide, one 16-bit row each.
const std::array<std::array<uint16_t, kDigitHeight>, 11>& DigitGlyphs() {
  static const auto glyphs = [] {
    // Seven segments: a top, b upper right, c lower right, d bottom, e lower
    // left, f upper left, g middle.
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    std::array<std::array<uint16_t, kDigitHeight>, 11> g{};
    for (int d = 0; d < 10; ++d) {
      auto& rows = g[d];
      const uint8_t s = kSegments[d];
      // The highest bit is the leftmost pixel: the strokes across fill columns 2 to 6, the left
      // ones column 1 and the right ones column 7, which leaves a free column on both sides of the
      // 9.
      const uint16_t across = 0x3E00, left = 0x4000, right = 0x0100;
      if (s & 0x01) rows[0] = across;
      if (s & 0x40) rows[6] = across;
      if (s & 0x08) rows[12] = across;
      for (int y = 1; y < 6; ++y) rows[y] = static_cast<uint16_t>((s & 0x20 ? left : 0) | (s & 0x02 ? right : 0));
      for (int y = 7; y < 12; ++y) rows[y] = static_cast<uint16_t>((s & 0x10 ? left : 0) | (s & 0x04 ? right : 0));
    }
    g[10][11] = g[10][12] = 0x6000;
    return g;
  }();
  return glyphs;
}

// Icon records: height, width and rows rounded to 16 bits; set bits ink.
struct StdIcon {
  int16_t height;
  int16_t width;
  std::vector<uint16_t> rows;  // one word per row (all icons are at most 16 wide)
};

const std::vector<StdIcon>& StdIcons() {
  static const std::vector<StdIcon> icons = [] {
    std::vector<StdIcon> list;
    for (int i = 0; i < kStdIconCount; ++i) {
      StdIcon icon;
      icon.width = static_cast<int16_t>(8 + (i % 3) * 4);  // 8, 12 or 16
      icon.height = static_cast<int16_t>(8 + (i % 4) * 2);  // 8 .. 14
      // Ink is aligned to the top of the word: a width of 8 gives 0xFF00, and masking with it
      // keeps a pattern inside the icon.
      const uint16_t full = static_cast<uint16_t>(0xFFFF << (16 - icon.width));
      for (int y = 0; y < icon.height; ++y) {
        uint16_t row = 0;
        switch (i % 6) {
          case 0: row = (y == 0 || y == icon.height - 1) ? full : static_cast<uint16_t>(0x8000 | (0x8000 >> (icon.width - 1))); break;
          case 1: row = full; break;
          case 2: row = static_cast<uint16_t>(0x8000 >> (y * icon.width / icon.height)); break;
          case 3: row = static_cast<uint16_t>(full & (y % 2 ? 0xAAAA : 0x5555)); break;
          // Row y keeps its y + 1 leftmost pixels, which makes a triangle growing downwards; the
          // minimum stops it at the icon's width.
          case 4: row = static_cast<uint16_t>(full & ~(full >> std::min<int>(y + 1, icon.width))); break;
          default: row = (y == icon.height / 2) ? full : static_cast<uint16_t>(0x8000 >> (icon.width / 2)); break;
        }
        // Each icon also carries its index as a dot pattern in its last row.
        if (y == icon.height - 1 && i % 6 != 1) row |= static_cast<uint16_t>((i << 4) & full);
        icon.rows.push_back(row);
      }
      list.push_back(std::move(icon));
    }
    return list;
  }();
  return icons;
}

// Draws 1-bit rows: set bits in the fore colour (the back colour when
// inverse), clear bits left as they are.
void DrawInkRows(int x, int y, int width, int height, const uint16_t* rows, bool inverse) {
  const COLORREF ink = inverse ? CurrentBackColor() : CurrentForeColor();
  PenColor(ink);
  for (int r = 0; r < height; ++r) {
    for (int i = 0; i < width;) {
      if (!(rows[r] & (0x8000 >> i))) {
        ++i;
        continue;
      }
      int run = 1;
      while (i + run < width && (rows[r] & (0x8000 >> (i + run)))) ++run;
      HLine(x + i, y + r, run);
      i += run;
    }
  }
  PenNormal();
}

// ---- Animation steps -------------------------------------------------------------------

void DrawPicture(int32_t duration) {
  int32_t previous = 0, elapsed = 0;
  // AnimationStep comes first in the test because it must run even when the step is drawn anyway:
  // it moves the start of the following steps.
  if (!AnimationStep(duration, &previous, &elapsed) && !gSplash.complete) return;
  if (!gSplash.picture) return;
  // Drawn at its natural size from the top left: the start and end
  // rectangles of the scaled drawing are the same.
  BitmapModes().singleCopy = 2;
  BitmapModes().force = true;
  DrawResBitmap(gSplash.picture, 0, 0, kSplashWidth, kSplashHeight, 0, 0);
  // The bitmap modes are shared by all drawing, so they go back to their resting values.
  BitmapModes().singleCopy = 0;
  BitmapModes().force = false;
  // The picture has just covered the progress strip, so the kept text is drawn over it again.
  ShowProgress(gSplash.hasProgress ? gSplash.progress.c_str() : nullptr);
}

constexpr int kVersionX = 80, kVersionY = 10;
constexpr const char* kVersionDigits = "1.0   ";

// Digits move on by 9 pixels, a point or any other character by 5, and only digits and points
// leave ink. From x = 80 the text "1.0" has its characters at 80, 89 and 94.
void DrawDigits(int x, int y, const char* text) {
  const auto& glyphs = DigitGlyphs();
  SetForeColor(RGB(255, 170, 0));
  for (const char* p = text; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      DrawInkRows(x, y, kDigitWidth, kDigitHeight, glyphs[*p - '0'].data(), false);
      x += kDigitWidth;
    } else {
      if (*p == '.') DrawInkRows(x, y, kDotWidth, kDigitHeight, glyphs[10].data(), false);
      x += kDotWidth;
    }
  }
  NormalForeColor();
}

void DrawVersionText() { DrawDigits(kVersionX, kVersionY, kVersionDigits); }

void DrawVersionDigits(int32_t duration) {
  int32_t previous = 0, elapsed = 0;
  if (!AnimationStep(duration, &previous, &elapsed) && !gSplash.complete) return;
  DrawVersionText();
  // From now on ShowProgress draws the digits again after it restores the strip beneath them.
  gSplash.versionDrawn = true;
}

void SetEndFlagStep(int32_t duration) {
  int32_t previous = 0, elapsed = 0;
  if (AnimationStep(duration, &previous, &elapsed)) gSplash.endFlag = true;
}

// Text that appears character by character over its step.
void DrawStepText(int x, int y, int32_t duration, const char* text) {
  int32_t previous = 0, elapsed = 0;
  const bool inside = AnimationStep(duration, &previous, &elapsed);
  // The sum already includes this step, so it marks the step's end: before its stretch nothing is
  // drawn, after it the whole text.
  if (!inside && !gSplash.complete && gSplash.animated < gSplash.sum) return;
  const size_t length = std::strlen(text);
  size_t shown = length;
  // Of 5 characters over a duration of 10, 3 show once 6 units have passed. The test for a
  // positive duration also keeps a step of length 0 from dividing by zero.
  if (inside && duration > 0 && !gSplash.complete) shown = length * static_cast<size_t>(elapsed) / duration;
  const std::string part(text, shown);
  const int mode = Port().textMode;
  Port().textMode = kTextShadow;
  SetForeColor(RGB(255, 255, 255));
  DrawString(x, y, part.c_str());
  NormalForeColor();
  Port().textMode = mode;
}

// The order is both the time line and the painting order, with the picture first because it covers
// the window. The durations place the picture at 0 to 10, the digits at 10 to 15, the end flag at
// 15 to 16 and the text from 16 on, so the end mark becomes 16.
void RunSteps() {
  gSplash.sum = 0;
  DrawPicture(10);
  DrawVersionDigits(5);
  SetEndFlagStep(1);
  DrawStepText(432, 229, 0, "1.0.1");
}

// One frame: restart on the reset word, the stall rule, then the steps.
int AnimationFrame() {
  const uint32_t now = Now();
  if (gSplash.reset) {
    gSplash.start = gSplash.previousTick = now;
    gSplash.animated = gSplash.previousAnimated = 0;
    gSplash.endMark = 0;
    gSplash.reset = false;
    gSplash.picture = GetResBitmap(kSplashPicture);
  }
  // After a long gap between frames the start moves later by the part above the limit, so a
  // stalled program does not skip the animation. A gap 30 ticks over the limit moves it by 30, and
  // the time line advances by the limit alone.
  if (now - gSplash.previousTick > kSplashStallTicks) gSplash.start += now - gSplash.previousTick - kSplashStallTicks;
  gSplash.previousTick = now;
  int32_t animated = static_cast<int32_t>(kUnitsPerTenTicks * (now - gSplash.start) / 10);
  // Time moves on by at least one unit a frame, even within the same tick. One tick is 14 units,
  // so frames at 0, 1 and 2 ticks stand at 1, 14 and 28.
  if (animated <= gSplash.previousAnimated) animated = gSplash.previousAnimated + 1;
  gSplash.animated = animated;
  // The previous frame is tested, not this one, so the first frame beyond the end is still drawn.
  // With the mark at 16, the frame at 28 follows one at 14 and draws the closing text; only the
  // next one stops here.
  if (gSplash.endMark && gSplash.endMark < gSplash.previousAnimated) return 1;
  RunSteps();
  if (!gSplash.endMark) gSplash.endMark = gSplash.sum;
  gSplash.previousAnimated = animated;
  return gSplash.endMark && gSplash.endMark < animated ? 1 : 0;
}

// The port is shared with the other windows, so it is saved, pointed at the splash and restored. A
// complete drawing runs the steps at the time already reached and leaves the clock alone, while a
// normal one advances the animation.
int DrawFrameIn(HDC dc, bool complete) {
  const DevicePort saved = Port();
  SetPortDC(dc, gSplash.window);
  TextFont(1);
  gSplash.complete = complete;
  int result = 0;
  if (complete) {
    RunSteps();
  } else {
    result = AnimationFrame();
  }
  gSplash.complete = false;
  Port() = saved;
  return result;
}

LRESULT CALLBACK SplashProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // A repaint after the animation ended shows its last frame whole.
      const bool ended = gSplash.endMark && gSplash.endMark < gSplash.previousAnimated && !gSplash.reset;
      // Until the animation has ended a paint counts as a frame and moves the time line on, just
      // as SplashStep does.
      DrawFrameIn(dc, ended);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      // Only the window in the state may clear it; CloseSplash and the other functions rely on a
      // null handle once it is gone.
      if (gSplash.window == hwnd) {
        gSplash.window = nullptr;
        gSplash.showing = false;
      }
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

SplashClockFn& SplashClock() { return gClock; }

SplashStateView SplashState() {
  return {gSplash.window, gSplash.showing, gSplash.endFlag, gSplash.animated, gSplash.endMark,
          gSplash.hasProgress ? gSplash.progress.c_str() : nullptr};
}

// Claims the next stretch for a step and tells whether the present time lies in it. Both ends
// count, so at 10 the picture and the digits are both drawn. The two positions are measured from
// the step's start and held within its duration: for the digits, from 10 to 15, a frame at 14
// after one at 1 gives previous 0 and elapsed 4. Either pointer may be null.
bool AnimationStep(int32_t duration, int32_t* previous, int32_t* elapsed) {
  const int32_t from = gSplash.sum;
  gSplash.sum += duration;
  const bool inside = gSplash.animated >= from && gSplash.animated <= from + duration;
  if (previous) *previous = std::clamp(gSplash.previousAnimated - from, 0, duration);
  if (elapsed) *elapsed = std::clamp(gSplash.animated - from, 0, duration);
  return inside;
}

int OpenSplashWindow() {
  // A second call while the window exists only draws the next frame and keeps the running
  // animation.
  if (gSplash.window) return SplashStep();
  RegisterSplashPicture();
  WNDCLASS wc{};
  if (!GetClassInfo(TheApp().instance, kSplashClass, &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = SplashProc;
    wc.hInstance = TheApp().instance;
    wc.lpszClassName = kSplashClass;
    RegisterClass(&wc);
  }
  RECT work{0, 0, 1024, 768};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) work = RECT{0, 0, 1024, 768};
  const int x = work.left + (work.right - work.left - kSplashWidth) / 2;
  const int y = work.top + (work.bottom - work.top - kSplashHeight) / 2 - 3;
  gSplash = Splash{};
  gSplash.window = CreateWindowEx(WS_EX_TOPMOST, kSplashClass, kProductTitle, WS_POPUP | WS_VISIBLE, x, y,
                                  kSplashWidth, kSplashHeight, nullptr, nullptr, TheApp().instance, nullptr);
  // The result 1 is also that of a finished animation, so a loop that steps until 1 ends when
  // there is no window.
  if (!gSplash.window) return 1;
  gSplash.showing = true;
  gSplash.reset = true;
  gSplash.start = Now();
  return SplashStep();
}

int SplashStep() {
  if (!gSplash.showing || !gSplash.window) return 1;
  HDC dc = GetDC(gSplash.window);
  const int result = DrawFrameIn(dc, false);
  ReleaseDC(gSplash.window, dc);
  // Let the display take the frame.
  MSG m;
  while (PeekMessage(&m, gSplash.window, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  return result;
}

// The window goes before the picture, so no paint can use a picture already disposed of. A second
// call finds both null and does nothing.
void CloseSplash() {
  if (gSplash.window) DestroyWindow(gSplash.window);
  gSplash.window = nullptr;
  gSplash.showing = false;
  if (gSplash.picture) DisposeResBitmap(gSplash.picture);
  gSplash.picture = nullptr;
}

// Replaces the line in the strip at the top; null clears it. The old text is removed by copying
// the same part of the picture back, then the version digits and the new text go on top. The text
// is stored even though it is drawn at once, because later frames need it.
void ShowProgress(const char* text) {
  if (!gSplash.showing || !gSplash.window) return;
  gSplash.hasProgress = text != nullptr;
  gSplash.progress = text ? text : "";
  // Within a frame the port already points at the splash, and its device context is used; any
  // other caller gets one for this call, with its own port saved.
  const bool ownDC = Port().window != gSplash.window;
  HDC dc = nullptr;
  DevicePort saved;
  if (ownDC) {
    saved = Port();
    dc = GetDC(gSplash.window);
    SetPortDC(dc, gSplash.window);
    TextFont(1);
  }
  // The height depends on the font, so it is read only after the port and font are set.
  const int lineHeight = Port().cellHeight;
  if (gSplash.picture) {
    BitmapModes().singleCopy = 2;
    BitmapModes().force = true;
    DrawResBitmap(gSplash.picture, kProgressX, kProgressY, kProgressWidth, lineHeight, kProgressX, kProgressY);
    BitmapModes().singleCopy = 0;
    BitmapModes().force = false;
  }
  // The version digits reach into the strip: once drawn they stay.
  if (gSplash.versionDrawn) DrawVersionText();
  if (text) {
    Port().textMode = kTextShadow;
    DrawString(kProgressX, kProgressY, text);
    Port().textMode = kTextOpaque;
  }
  if (ownDC) {
    ReleaseDC(gSplash.window, dc);
    Port() = saved;
  }
}

void ClearProgress() { ShowProgress(nullptr); }

// An unknown index gives a size of 0 by 0, and either pointer may be null.
void GetStdIconSize(int* width, int* height, int index) {
  const bool known = index >= 0 && index < kStdIconCount;
  if (width) *width = known ? StdIcons()[index].width : 0;
  if (height) *height = known ? StdIcons()[index].height : 0;
}

void DrawStdIcon(int x, int y, int index) {
  if (index < 0 || index >= kStdIconCount) return;
  const StdIcon& icon = StdIcons()[index];
  DrawInkRows(x, y, icon.width, icon.height, icon.rows.data(), false);
}

// Takes the back colour only while the port draws inverse; otherwise it draws the same as
// DrawStdIcon.
void DrawStdIconInverse(int x, int y, int index) {
  if (index < 0 || index >= kStdIconCount) return;
  const StdIcon& icon = StdIcons()[index];
  DrawInkRows(x, y, icon.width, icon.height, icon.rows.data(), Port().inverse);
}

// The tip is at the top for kind 0, at the bottom for 1, on the left for 2 and on the right for
// other values. In a rectangle 7 wide and 5 high, kind 0 draws lines of 1, 3, 5 and 7 pixels from
// the top; the next would need 9, so the last row shows only the centre line as a shaft.
void DrawFilledArrow(int x, int y, int width, int height, int kind) {
  EraseRect(x, y, width, height);
  if (width <= 0 || height <= 0) return;
  const bool vertical = kind == 0 || kind == 1;
  // A centre line along the axis, then lines across it: 1 at the tip, then
  // 3, 5, 7 ... one row further each while they fit the rectangle.
  const int across = vertical ? width : height;
  const int along = vertical ? height : width;
  const int centre = across / 2;
  if (vertical)
    VLine(x + centre, y, along);
  else
    HLine(x, y + centre, along);
  for (int step = 0; step < along; ++step) {
    const int length = 1 + 2 * step;
    if (length > across) break;
    const int from = centre - step;
    // Kinds 0 and 2 count from the near edge; the others count back from the far edge, which turns
    // the arrow round.
    const int row = (kind == 0 || kind == 2) ? step : along - 1 - step;
    if (vertical)
      HLine(x + from, y + row, length);
    else
      VLine(x + row, y + from, length);
  }
}
