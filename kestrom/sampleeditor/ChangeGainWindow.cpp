/*
 * Shows one gain, held in gState.gain in hundredths of a percent, as a percentage, as dB and as
 * the peak that would result. The draw handler records where it put the fields and buttons, and
 * the click handler tests the mouse against those places. A typed value is parsed into the gain,
 * and both fields are redrawn from it, which keeps them linked. OK changes no samples itself: it
 * posts a message to the view that opened the window, and that editor then reads the gain back
 * through ChangeGainValue(). There is one state, so opening closes a window that is still open.
 */
#include "kestrom/sampleeditor/ChangeGainWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/UpdateMessages.h"

namespace {

constexpr int kWidth = 330, kHeight = 140;
// -10000 is -100 %, which is silence; 32767 is +327.67 %, about +12.6 dB.
constexpr int32_t kLowestGain = -10000, kHighestGain = 32767;  // the undo record keeps 16 bits

// The entry text lives here because the callbacks given to OpenRowEntry take no arguments and read
// it from this buffer.
struct GainWindowState {
  void* view = nullptr;
  int32_t file = -1;
  // A negative peak means unknown; GainResultTexts then shows dashes.
  int32_t peak = -1, fullScale = 0;
  int32_t gain = 0;
  LabelRowPlace percent, decibels, ok, cancel;
  char entry[24] = {};
};
GainWindowState gState;

double RoundedTenths(double v) { return std::round(v * 10.0) / 10.0; }

void Redraw() {
  if (WindowRec* w = FindChangeGainWindow()) InvalidateRect(w->window, nullptr, FALSE);
}

// Every draw stores the places of the fields anew, so ClickGainWindow tests against what was last
// painted.
int32_t DrawGainWindow(intptr_t, intptr_t, intptr_t) {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(1);
  const COLORREF face = RGB(0xC8, 0xC8, 0xC8), ink = RGB(0, 0, 0);
  PaintRectInColor(0, 0, client.right, client.bottom, face);
  DrawStringInColors(8, 8, "Change relative:", ink, face);
  DrawLabelRow("", 110, GainPercentText(gState.gain), 90, 120, 6, &gState.percent);
  DrawStringInColors(232, 8, "%", ink, face);
  DrawLabelRow("", 70, DecibelText(GainDecibels(gState.gain)), 60, 244, 6, &gState.decibels);
  DrawStringInColors(316, 8, "dB", ink, face);
  const GainResult r = GainResultTexts(gState.peak, gState.fullScale, gState.gain);
  DrawStringInColors(8, 40, "results in absolute:", ink, face);
  DrawStringInColors(130, 40, r.percent.c_str(), ink, face);
  DrawStringInColors(244, 40, r.decibels.c_str(), ink, face);
  const int by = kHeight - 34;
  DrawShape("Cancel", 60, by, 90, 20, 2);
  // The buttons are kept as row places too, so that one test serves fields and buttons; the last
  // two values repeat x and width.
  gState.cancel = LabelRowPlace{60, by, 90, 20, 60, 90};
  DrawShape("OK", 180, by, 90, 20, 2);
  gState.ok = LabelRowPlace{180, by, 90, 20, 180, 90};
  return 0;
}

// Text that is not a number leaves the gain alone, and the redraw then shows the old value again.
void PercentEntered() {
  EnterGainPercent(gState.entry);
  Redraw();
}
void DecibelsEntered() {
  EnterGainDecibels(gState.entry);
  Redraw();
}

// Posted, not closed directly, so the window still exists while the click handler that asked for
// it finishes.
void Close() {
  if (WindowRec* w = FindChangeGainWindow()) PostMessage(w->window, WM_CLOSE, 0, 0);
}

int32_t ClickGainWindow(intptr_t x, intptr_t y, intptr_t) {
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  if (InLabelRowField(gState.percent, px, py)) {
    std::snprintf(gState.entry, sizeof gState.entry, "%s", GainPercentText(gState.gain).c_str());
    // One less than the buffer's size leaves room for the terminating zero.
    OpenRowEntry(gState.percent, gState.entry, static_cast<int>(sizeof gState.entry) - 1, PercentEntered);
    return 1;
  }
  if (InLabelRowField(gState.decibels, px, py)) {
    std::snprintf(gState.entry, sizeof gState.entry, "%s", DecibelText(GainDecibels(gState.gain)).c_str());
    OpenRowEntry(gState.decibels, gState.entry, static_cast<int>(sizeof gState.entry) - 1, DecibelsEntered);
    return 1;
  }
  // The message names view and file but not the gain, which the editor fetches while handling it.
  // The gain must therefore outlive the window.
  if (InLabelRowField(gState.ok, px, py)) {
    // The editor applies the gain when it reads the message; the window goes.
    updates::PostUpdateMessage(1061, gState.view, gState.file, 0, nullptr, nullptr, kApplyGainArgument);
    Close();
    return 1;
  }
  if (InLabelRowField(gState.cancel, px, py)) {
    Close();
    return 1;
  }
  return 0;
}

// Clears the view alone; the gain stays for a request still to be handled and for the next
// opening.
int32_t ClosedGainWindow(intptr_t, intptr_t, intptr_t) {
  gState.view = nullptr;
  return 0;
}

}  // namespace

// A gain of 10000 doubles the level: ratio 2, about 6.02 dB. The test keeps log10 away from zero
// and negative ratios.
double GainDecibels(int32_t gain) {
  const double ratio = (100.0 + gain / 100.0) / 100.0;
  return ratio > 0 ? 20.0 * std::log10(ratio) : -144.0;
}

int32_t GainOfDecibels(double decibels) {
  const double percent = 100.0 * std::pow(10.0, decibels / 20.0) - 100.0;
  // In the field's units, cut toward zero (the nudge keeps 90.0 from being
  // cut to 89.99).
  const double units = percent * 100.0;
  // Limited while still a double, because converting a double outside the int32_t range is
  // undefined.
  int32_t g = static_cast<int32_t>(std::clamp(std::trunc(units + (units < 0 ? -1e-6 : 1e-6)), -1e9, 1e9));
  g = std::clamp(g, kLowestGain, kHighestGain);
  // Far below 0 dB a unit of the percentage field is a large step in dB: one
  // unit more or less when the shown dB does not match yet.
  const double wanted = RoundedTenths(decibels);
  // Typed -64.4 dB gives -9993.97 units, cut to -9993, which shows as -63.1; one unit down, -9994
  // shows -64.4 and is taken. For -70.0 neither -9996 (-68.0) nor -9997 (-70.5) matches, so the
  // first value stays.
  if (RoundedTenths(GainDecibels(g)) != wanted) {
    const int32_t step = RoundedTenths(GainDecibels(g)) < wanted ? 1 : -1;
    if (RoundedTenths(GainDecibels(g + step)) == wanted) g += step;
  }
  return std::clamp(g, kLowestGain, kHighestGain);
}

// The sign is written separately because the whole part can be 0: -50 becomes "-0.50", where -50 /
// 100 alone would lose the minus.
std::string GainPercentText(int32_t gain) {
  char text[24];
  const int32_t a = std::abs(gain);
  std::snprintf(text, sizeof text, "%s%d.%02d", gain < 0 ? "-" : "", a / 100, a % 100);
  return text;
}

std::string DecibelText(double decibels) {
  char text[24];
  const double r = RoundedTenths(decibels);
  // A value such as -0.04 rounds to negative zero, which would print as "-0.0".
  std::snprintf(text, sizeof text, "%.1f", r == 0 ? 0.0 : r);
  return text;
}

// Works in 64 bits, as peak times gain can exceed 32. With peak 16384 of 32768, a gain of 10000
// gives exactly 32768, shown as 100.00% and not clipped; 10001 gives 32769, which is limited and
// marked.
GainResult GainResultTexts(int32_t peak, int32_t fullScale, int32_t gain) {
  if (peak < 0 || fullScale <= 0) return {"---.--%", "--.- dB"};
  int64_t p = static_cast<int64_t>(peak) * (10000 + gain) / 10000;
  bool clipped = false;
  if (p > fullScale) {
    p = fullScale;
    clipped = true;
  }
  // In hundredths of a percent, cut down; a result of 0 takes the -144 dB floor instead of the
  // logarithm.
  const int32_t percent = static_cast<int32_t>(p * 10000 / fullScale);
  const double db = percent > 0 ? 20.0 * std::log10(percent / 10000.0) : -144.0;
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d%s", percent / 100, percent % 100, clipped ? "%  (clipped)" : "%");
  return {text, DecibelText(db) + " dB"};
}

int32_t& ChangeGainValue() { return gState.gain; }

int EnterGainPercent(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // No number at the start, or an infinity or NaN, is refused and the gain kept. Text after the
  // number is ignored, so "12.5%" gives 1250.
  if (end == text || !std::isfinite(v)) return 0;
  gState.gain = static_cast<int32_t>(std::clamp<double>(std::round(v * 100.0), kLowestGain, kHighestGain));
  return 1;
}

int EnterGainDecibels(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || !std::isfinite(v)) return 0;
  // The top, 12 dB, gives 29810, so the percentage field reaches higher than this one. The bottom,
  // -144, is first cut to -9999 and reaches -10000 through the one-unit correction in
  // GainOfDecibels.
  gState.gain = GainOfDecibels(std::clamp(v, -144.0, 12.0));
  return 1;
}

WindowRec* FindChangeGainWindow() { return FindProgramWindowOfClass(kChangeGainClass); }

WindowRec* OpenChangeGainWindow(void* view, int32_t file, const char* fileName, int32_t peak, int32_t fullScale,
                                int screenX, int screenY) {
  // Closed before the state is rebuilt, since ClosedGainWindow clears the view that is set below.
  if (WindowRec* open = FindChangeGainWindow()) CloseProgramWindow(open);
  const int32_t gain = gState.gain;
  gState = GainWindowState{};
  gState.gain = gain;  // the last gain is offered again
  gState.view = view;
  gState.file = file;
  gState.peak = peak;
  gState.fullScale = fullScale;
  POINT at{screenX, screenY};
  if (HWND client = MdiClientWindow()) {
    ScreenToClient(client, &at);
    // Whole inside the frame's client area, with room for the window's frame.
    RECT area;
    GetClientRect(client, &area);
    // The outer max wins when the client area is too small, so the left and top edges stay
    // visible. In an area 800 wide x is at most 458.
    at.x = std::max<LONG>(0, std::min<LONG>(at.x, area.right - kWidth - 12));
    at.y = std::max<LONG>(0, std::min<LONG>(at.y, area.bottom - kHeight - 32));
  }
  RECT rect{at.x, at.y, at.x + kWidth, at.y + kHeight};
  MoveRectOntoScreen(&rect);
  const std::string title = std::string("Change Gain...:") + (fileName ? fileName : "");
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument | kWinNoSizing, &rect, title.c_str(),
                                     kChangeGainClass, 0, 0);
  if (!w) return nullptr;
  SizeProgramWindow(w, kWidth, kHeight, true);
  w->slots[kSlotDraw] = DrawGainWindow;
  w->slots[kSlotMouseDown] = ClickGainWindow;
  w->slots[kSlotClosed] = ClosedGainWindow;
  // The handlers are attached only after creation, so the content is asked for again once they are
  // in place.
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}
