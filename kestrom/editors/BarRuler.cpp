/*
 * Draws the bar ruler of an arrange view and handles the mouse on it. RulerClick sorts a press
 * into folder limits, drop range, cycle range or song position, and hands on to DragFolderLimit or
 * TrackBarRuler or runs the range drag itself. A range drag writes the locators into the song
 * block first, then calls LocatorsChanged and RedrawRulerSpan, because the drawing reads the
 * ranges back from there through CurrentRulerRanges. Scrubbing keeps its state in one shared
 * ScrubState, so BeginScrub and EndScrub must be paired. Positions carry eight low bits below the
 * unit shown in lengths, hence the many shifts by 8 and masks with ~0xFF.
 */
#include "kestrom/editors/BarRuler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/gdi/Regions.h"
#include "host/kernel/Threads.h"
#include "host/user/Input.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Regions.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ArrangeEditing.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/ColourScheme.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/TextWindow.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/engine/TransportFields.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Views.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/LaunchEdits.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongPosition.h"
#include "kestrom/song/TaskQueue.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/ValueChange.h"

namespace {

uint8_t* Song() { return CurrentSongIfValid(); }

// One scrub state, one dragging view and one last span serve all arrange windows; they are not
// kept per view.
ScrubState gScrub;
EditorView* gRulerDrag = nullptr;
RulerSpan gSpan;
// The pending start or end delta of a folder limit drag (drawn greyed).
int32_t gPendingStart = 0, gPendingEnd = 0;

constexpr COLORREF kRampTop = RGB(0xE8, 0xE8, 0xF0), kRampBottom = RGB(0xB8, 0xB8, 0xC8);
constexpr COLORREF kGrey = RGB(0x90, 0x90, 0x90);
constexpr COLORREF kHandle = RGB(0x50, 0x50, 0x60);

// A position summed from a damaged song's values, held within the positions'
// word.
int32_t HeldPosition(int64_t position) {
  // The sum arrives in 64 bits, so INT32_MAX + 1 is held at INT32_MAX here instead of wrapping to
  // a negative position and throwing the x coordinate to the far left.
  return static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
}

// The song position of the shown folder's start.
int32_t FolderStartInSong(const EditorView* view) {
  return HeldPosition(int64_t{kBar1} + GetSeqStart(ArrangeFolder(view)));
}

// The x of the shown folder's start moved by `delta`.
int FolderX(const EditorView* view, int64_t delta) {
  // The delta is 64 bits wide so that a caller can add a length and a pending delta before the
  // clamp without overflowing.
  return XFromPos(view, HeldPosition(FolderStartInSong(view) + delta));
}

// Paints one line per row, blending from the top colour at t = 0 to the bottom colour at t = 255.
// With h = 23 the last row gives 22 * 255 / 22 = 255, exactly the bottom colour. A height of 1
// would divide by zero and takes t = 0 instead.
void Ramp(int x, int y, int w, int h) {
  for (int row = 0; row < h; ++row) {
    const int t = h > 1 ? row * 255 / (h - 1) : 0;
    auto mix = [t](int a, int b) { return a + (b - a) * t / 255; };
    PaintRectInColor(x, y + row, w, 1,
                     RGB(mix(GetRValue(kRampTop), GetRValue(kRampBottom)), mix(GetGValue(kRampTop), GetGValue(kRampBottom)),
                         mix(GetBValue(kRampTop), GetBValue(kRampBottom))));
  }
}

}  // namespace

// Row heights for drawing, measured from the inner top. A ruler of 25 gives inner 20, unit 6 and a
// locator strip of 13 rows. Below a height of 5 the unit is raised by one, so it stays at 1 for a
// height of 4, where inner is already -1; the drawing stops on an inner height of zero or less.
RulerStrips RulerStripsOf(int rulerHeight) {
  RulerStrips s;
  s.inner = rulerHeight - 5;
  s.unit = 3 * s.inner / 10 + (rulerHeight < 5 ? 1 : 0);
  s.locatorStrip = 2 * s.unit + 1;
  return s;
}

// Row heights for hit testing, measured from the ruler's top and so slightly larger than the drawn
// strips. A height of 25 gives h = 72 / 10 = 7 and l = 14.
RulerClickStrips RulerClickStripsOf(int rulerHeight) {
  RulerClickStrips s;
  s.h = (3 * rulerHeight - 3) / 10 + (rulerHeight <= 0 ? 1 : 0);
  s.l = 2 * s.h;
  return s;
}

// The order of the tests decides overlaps. At height 25 with the drop on, rows 7 to 15 are the
// drop, the other rows down to 16 the cycle, and 17 onwards the position. With the drop off, rows
// up to 16 all belong to the cycle. Control picks the drop on any row, but a ruler of 15 or less
// is position only, even with Control held.
RulerTarget RulerTargetAt(int rulerHeight, int dy, bool control, bool dropOn) {
  if (rulerHeight <= 15) return kRulerPosition;
  const RulerClickStrips s = RulerClickStripsOf(rulerHeight);
  if (control || (dropOn && dy >= s.h && dy <= s.l + 1)) return kRulerDrop;
  if (dy <= s.l + 2) return kRulerCycle;
  return kRulerPosition;
}

// Reads the setting switches, not the active ones. TrackBarRuler clears CycleActive while it
// scrubs, and the ranges reported here are not affected by that. Left may be greater than right;
// callers order the pair themselves and use the raw order to recognise a reversed range. Without a
// song the default ranges are returned.
RulerRanges CurrentRulerRanges() {
  RulerRanges r;
  uint8_t* s = Song();
  if (!s) return r;
  r.cycle = s[EngineSongField::CycleSetting] != 0;
  r.drop = s[EngineSongField::CycleSkipSetting] != 0;
  r.left = SongWord(s, EngineSongField::LeftLocator);
  r.right = SongWord(s, EngineSongField::RightLocator);
  r.dropLeft = SongWord(s, RecordField::DropIn);
  r.dropRight = SongWord(s, RecordField::DropOut);
  return r;
}

void OrderedRange(int32_t a, int32_t b, int32_t* lower, int32_t* upper) {
  *lower = std::min(a, b);
  *upper = std::max(a, b);
}

EditorView*& RulerDragView() { return gRulerDrag; }
ScrubState& Scrub() { return gScrub; }
RulerSpan LastRulerSpan() { return gSpan; }

// ---- Drawing ---------------------------------------------------------------------------------

void DrawBarRuler(EditorView* view, int x, int y, int width) {
  if (!view || width <= 0) return;
  const int rh = view->editor.rulerHeight;
  const RulerStrips s = RulerStripsOf(rh);
  const bool white = (view->editor.listMode & 0x10) != 0;
  Ramp(x, y, width, std::max(0, rh - 2));
  PaintRectInColor(x, y + rh - 2, width, 2, RGB(0x40, 0x40, 0x40));
  if (!white) PaintRectInColor(x, y + rh - 3, width, 1, RGB(0xA0, 0xA0, 0xA8));
  HDC dc = Port().dc;
  // A ruler of 5 or less has no inner area and ends here with only its background. From here on
  // drawing is clipped to the inner rows, and the saved state must be restored on the way out or
  // later drawing would stay clipped.
  if (!dc || s.inner <= 0) return;
  const int saved = SaveDC(dc);
  const int top = y + 2;
  IntersectClipRect(dc, x, top, x + width, top + s.inner);
  // Bar numbers and ticks over the inner height.
  PushPortForeColor();
  SetForeColor(RGB(0, 0, 0));
  // The numbers start a third of a text cell above the end of the locator strip, but are moved up
  // if the cell would not fit. With inner 20, strip 13 and a cell of 12 that is row 9, limited to
  // 20 - 12 = row 8, leaving 12 rows for the text.
  const int numbersTop = top + std::max(0, s.locatorStrip - Port().cellHeight / 3);
  ScoreRuler(view, x, std::min(numbersTop, top + std::max(0, s.inner - Port().cellHeight)), width,
             std::max(4, top + s.inner - std::min(numbersTop, top + std::max(0, s.inner - Port().cellHeight))), kRulerNumbers);
  PopPortForeColor();
  // The song's markers under the locator strip.
  DrawMarkerStrip(view, x, top + s.locatorStrip + 1, width, s.inner - s.locatorStrip - 1);
  // The dotted line between the locator strip and the marker strip.
  if (rh >= 20)
    for (int dx = 0; dx < width; dx += 2) PaintRectInColor(x + dx, top + s.locatorStrip, 1, 1, RGB(0x60, 0x60, 0x60));
  // The ranges by the requested switches.
  const RulerRanges r = CurrentRulerRanges();
  // The x values come from the ordered pair while the shape comes from the raw order. An empty
  // range still gets a width of one pixel, so it stays visible.
  auto invertRange = [&](int32_t a, int32_t b, int rowTop, int rowHeight) {
    if (rowHeight <= 0) return;
    int32_t lo, hi;
    OrderedRange(a, b, &lo, &hi);
    const int x1 = XFromPos(view, lo), x2 = XFromPos(view, hi);
    if (a <= b) {
      InvertRect(x1, rowTop, std::max(1, x2 - x1), rowHeight);
    } else {
      // A reversed range (a skip cycle): a strip of three pixels.
      InvertRect(x1, rowTop + rowHeight / 2 - 1, std::max(1, x2 - x1), 3);
    }
  };
  // With both on, the cycle takes the upper rows and the drop the lower ones with one row between:
  // for unit 6, rows 0 to 4 and 6 to 11. With the drop alone, its rows show the left and right
  // locators, which is also the pair RulerClick edits in that case.
  if (r.cycle && r.drop) {
    invertRange(r.left, r.right, top, s.unit - 1);
    invertRange(r.dropLeft, r.dropRight, top + s.unit, s.unit);
  } else if (r.cycle) {
    invertRange(r.left, r.right, top, s.locatorStrip);
  } else if (r.drop) {
    invertRange(r.left, r.right, top + s.unit, s.unit);
  }
  // Outside the folder: greyed, with a handle at each limit.
  const int32_t folder = ArrangeFolder(view);
  const int32_t length = SeqUsable(folder) ? GetSeqLength(folder) : 0;
  const int endX = FolderX(view, int64_t{length} + gPendingEnd);
  const int startX = FolderX(view, gPendingStart);
  const int handleH = std::max(1, 2 * s.unit - 2);
  // Greying comes after the ranges, so it also covers what was inverted outside the folder. The
  // handles lie outside the limits, the right one starting at endX and the left one ending at
  // startX; RulerClick takes presses on those same sides.
  if (endX < x + width) {
    GrayRect(std::max(endX, x), top, x + width - std::max(endX, x), s.inner);
    PaintRectInColor(endX, top, 22, handleH, kHandle);
  }
  if (startX > x) {
    GrayRect(x, top, startX - x, s.inner);
    PaintRectInColor(startX - 22, top, 22, handleH, kHandle);
  }
  RestoreDC(dc, saved);
  (void)kGrey;
}

// Finds the smallest span to repaint after a range changed. If one end stayed, only the stretch
// between the old and new other end counts: 100..200 becoming 100..300 gives 200..300. If both
// moved, the span covers both ranges: 100..200 becoming 150..250 gives 100..250. With the switch
// off, or for code 0, the whole ruler is redrawn.
RulerSpan RulerSpanOf(int code, int32_t oldLower, int32_t oldUpper, int32_t newLower, int32_t newUpper, bool switchOn) {
  RulerSpan span;
  if (code == 0 || ((code == 257 || code == 267) && !switchOn)) {
    span.whole = true;
    return span;
  }
  if (oldLower == newLower) {
    span.lower = std::min(oldUpper, newUpper);
    span.upper = std::max(oldUpper, newUpper);
  } else if (oldUpper == newUpper) {
    span.lower = std::min(oldLower, newLower);
    span.upper = std::max(oldLower, newLower);
  } else {
    span.lower = std::min(oldLower, newLower);
    span.upper = std::max(oldUpper, newUpper);
  }
  return span;
}

// For codes 257 and 267, lower and upper are the previous ordered range, and the new one is read
// from the song, so the locators must be written before this call. Code 258 ignores the two
// arguments and covers the ranges as they are now. Other codes redraw the whole ruler.
void RedrawRulerSpan(EditorView* view, HWND window, int code, int32_t lower, int32_t upper) {
  if (!view || !window) return;
  const RulerRanges r = CurrentRulerRanges();
  RulerSpan span;
  if (code == 258) {
    int32_t a, b, c, d;
    OrderedRange(r.left, r.right, &a, &b);
    OrderedRange(r.dropLeft, r.dropRight, &c, &d);
    span.lower = (r.cycle && r.drop) ? std::min(a, c) : a;
    span.upper = (r.cycle && r.drop) ? std::max(b, d) : b;
  } else if (code == 257 || code == 267) {
    int32_t a, b;
    if (code == 257) OrderedRange(r.left, r.right, &a, &b);
    else OrderedRange(r.dropLeft, r.dropRight, &a, &b);
    span = RulerSpanOf(code, lower, upper, a, b, code == 257 ? r.cycle : r.drop);
  } else {
    span.whole = true;
  }
  gSpan = span;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  RECT rect{g.contentLeft, g.rulerTop, g.areaRight, g.rulerBottom};
  if (!span.whole && span.upper >= span.lower) {
    // The span only narrows the ruler's rectangle and cannot reach beyond the content area. The
    // extra pixel on the right takes in the end column, so an empty span still repaints one pixel.
    rect.left = std::max<LONG>(rect.left, XFromPos(view, span.lower));
    rect.right = std::min<LONG>(rect.right, XFromPos(view, span.upper) + 1);
  }
  InvalidateRect(window, &rect, FALSE);
}

// ---- Switches and locators ---------------------------------------------------------------------

void ApplyCycleSwitches() {
  // Callers write the setting switch first and then call this to make it active. The message
  // carries the switches as they were, cycle in bit 0 and drop in bit 1, so drop alone gives 2;
  // they must be read before the copy below overwrites them. The play list goes stale only if the
  // cycle switch really changes.
  uint8_t* s = Song();
  if (!s) return;
  const uint8_t cycle = SongByte(s, EngineSongField::CycleActive), drop = SongByte(s, EngineSongField::CycleSkip);
  PostUpdateEx(258, nullptr, cycle | (drop << 1), nullptr, nullptr);
  if (cycle != s[EngineSongField::CycleSetting]) PlayListStale() = true;
  SetSongByte(s, EngineSongField::CycleActive, s[EngineSongField::CycleSetting]);
  SetSongByte(s, EngineSongField::CycleSkip, s[EngineSongField::CycleSkipSetting]);
  UpdateLocators();
}

// Call this after writing new locators. All four are capped at the highest song position whichever
// pair was edited. There is no lower bound here; the drag in RulerClick keeps its values at zero
// or above.
void LocatorsChanged(bool drop, int32_t oldLower, int32_t oldUpper) {
  uint8_t* s = Song();
  if (!s) return;
  for (int field : {int{EngineSongField::LeftLocator}, int{EngineSongField::RightLocator}, int{RecordField::DropIn},
                    int{RecordField::DropOut}})
    if (SongWord(s, field) > kMaxSongPosition) SetSongWord(s, field, kMaxSongPosition);
  // The message carries the previous ordered range.
  updates::PostUpdateMessage(drop ? 267 : 257, nullptr, -1, 0, nullptr, nullptr, oldUpper);
  (void)oldLower;
  UpdateLocators();
}

// Expects an ordered pair, with the raw order passed as reversed. The drop ignores that flag and
// shows its label and a length either way. The shift turns a difference of 122880 into a length of
// 480.
void RangeStatusLine(bool drop, int32_t lower, int32_t upper, bool reversed) {
  if (!OpenStatusPort()) return;
  char text[32];
  const int y = StatusLine().originY;
  EraseRect(0, 0, StatusLine().width, StatusLine().height);
  if (drop) {
    DrawString(8, y, " Drop");
  } else {
    DrawString(8, y, reversed ? "   at" : "Cycle");
  }
  BarPositionText(text, lower, 0);
  DrawString(50, y, text);
  DrawString(170, y, drop || !reversed ? "Length" : "  Skip");
  LengthText(text, (upper - lower) >> 8);
  DrawString(228, y, text);
  CloseStatusPort();
}

// ---- Scrubbing --------------------------------------------------------------------------------

void WaitForEngine() {
  uint8_t* s = Song();
  if (!s || !SongByte(s, EngineSongField::PlayFlag)) return;
  // The wait ends after 100 ticks at the latest, so an engine that stays busy cannot hang the
  // mouse handling. The unsigned difference stays right when the tick counter wraps. The busy
  // value is read as signed, so a byte of 128 or more counts as not busy.
  const uint32_t start = SysTicks();
  EngineCommand(0);
  while (SysTicks() - start < 100 && static_cast<int8_t>(SongBusy(s)) > 0) Sleep(1);
}

// Only the outermost call saves the sync source and play state and moves the song; nested calls
// just raise the depth. Without a song nothing is counted, and the matching EndScrub then finds a
// depth of zero and does nothing.
void BeginScrub(int32_t position, int flags) {
  uint8_t* s = Song();
  if (!s) return;
  ScrubState& sc = gScrub;
  if (sc.depth++ > 0) return;
  sc.active = true;
  sc.savedSync = s[EngineSongField::SyncSource];
  sc.savedPlay = SongByte(s, EngineSongField::PlayFlag);
  sc.savedCycle = SongByte(s, EngineSongField::CycleActive);
  sc.savedTempo = SongWord(s, EngineSongField::Tempo);
  SetSyncSource(s, 0);
  sc.target = (flags & 1) ? position : kMaxSongPosition;
  if (!(flags & 2)) ++sc.audioPauses;
  sc.returning = false;
  sc.lastRequested = position;
  SetSongPosition(position, 0);
}

// A step backwards plays the stretch just left before settling. With 1000 requested last,
// ScrubTo(600) locates 600 and sets 1000 as the target with returning on; ScrubContinue comes back
// to 600 once the song reaches 1000. A step forwards or to the same place just makes the position
// the target.
void ScrubTo(int32_t position) {
  ScrubState& sc = gScrub;
  if (position < sc.lastRequested) {
    sc.target = sc.lastRequested;
    sc.returning = true;
    Locate(position);
  } else {
    sc.target = position;
    Locate(position);
  }
  sc.lastRequested = position;
}

// Must be called repeatedly while the mouse rests, since nothing else notices that the target was
// reached. Returning is cleared before the call, and as ScrubTo gets the last requested position
// again it takes the forward path and does not set it anew. Otherwise the stretch would repeat
// endlessly.
void ScrubContinue() {
  ScrubState& sc = gScrub;
  uint8_t* s = Song();
  if (!s || !sc.returning) return;
  if (SongWord(s, EngineSongField::Position) >= sc.target) {
    sc.returning = false;
    ScrubTo(sc.lastRequested);
  }
}

// Only the call that brings the depth to zero restores anything. The shared state is reset even if
// the song has gone in the meantime; only the engine steps need it.
void EndScrub() {
  uint8_t* s = Song();
  ScrubState& sc = gScrub;
  if (sc.depth <= 0 || --sc.depth > 0) return;
  sc.active = false;
  sc.target = kMaxSongPosition;
  if (s) {
    if (!sc.savedPlay && SongByte(s, EngineSongField::PlayFlag)) EngineCommand(1);
    SetSyncSource(s, sc.savedSync);
  }
  if (sc.audioPauses > 0) --sc.audioPauses;
}

// ---- TrackBarRuler ---------------------------------------------------------------------------

int TrackBarRuler(EditorView* view, HWND window, bool playing, uint8_t* clicked, bool divide) {
  uint8_t* song = Song();
  if (!song || !view) return 0;
  const int32_t folder = ArrangeFolder(view);
  const bool wasPlaying = SongByte(song, EngineSongField::PlayFlag) != 0;
  const uint8_t cycle = song[EngineSongField::CycleActive];
  View* platform = ArrangePlatformView(view, window);
  const ArrangeGeometry g = ArrangeLayout(view, window);
  gRulerDrag = view;
  // The first pass finds a different position and so moves the song at once, unless the mouse is
  // at -1. For lineX, -1 means that no divide line is on the screen.
  int32_t last = -1;
  int lineX = -1;
  // Drawing the line a second time at the same x removes it. Each call must therefore be matched
  // by a second one before the line moves, the window scrolls or the drag ends.
  auto divideLine = [&](int x) {
    HDC dc = Port().dc;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom);
    NotXorVLine(x, g.rowsTop, g.areaBottom - g.rowsTop);
    RestoreDC(dc, saved);
  };
  int32_t startPos = 0;
  const int snap = DragSnapFlags(view, false);
  if (divide && clicked) {
    WindowContentCallback(view, window);
    startPos = LaunchTime(folder, Get32(clicked));
    BeginStatusLine();
  }
  // Dividing while the song plays leaves playback, cycle and position alone. In the other cases
  // the song follows the mouse.
  const bool scrubs = !divide || !wasPlaying;
  if (scrubs) {
    // The cycle is switched off for the scrub. The value is put back at the end from the local
    // copy taken above, because by the time BeginScrub saves it the field is already zero.
    song[EngineSongField::CycleActive] = 0;
    UpdateLocators();
    BeginScrub(SongWord(song, EngineSongField::Position), (wasPlaying ? 0 : 1) | (clicked && clicked[0] == kStatusRegionLaunch ? 2 : 0));
    WaitForEngine();
  }
  if (divide && !wasPlaying) updates::PostUpdateMessage(269, view, folder, 0, nullptr, nullptr, 0);
  int32_t splitAt = divide && clicked ? SnapPosition(XToPos(view, GetMousePos().x) & ~0xFF, 0, snap) : startPos;
  int lastX = GetMousePos().x;
  CaptureMouse(window);
  XorCrosshair(0, 0, 128);
  while (StillDown()) {
    const int mods = ModifierFlags() & (kModShift | kModAlt | kModControl);
    const POINT p = GetMousePos();
    // Shift with Alt is the fine mode of the divide, so it does not scroll. Before a scroll the
    // line is removed, since the moved pixels would otherwise leave a copy of it behind.
    if ((mods & (kModShift | kModAlt)) != (kModShift | kModAlt) && AutoScrollCheck(platform, 0x200, p)) {
      if (lineX >= 0) divideLine(lineX), lineX = -1;
      XorCrosshair(0, 0, 2);
      if (AutoScrollStep(platform, nullptr, nullptr, true, view))
        ArrangeScrollTo(view, window, platform->hPosition, platform->vPosition);
    }
    int32_t position;
    if (divide && clicked) {
      // In fine mode each pixel of mouse travel adds 256 whatever the zoom, so 3 pixels to the
      // right add 768. This builds on the previous split and needs lastX updated on every pass.
      // Otherwise the split snaps to the mouse.
      if (mods == (kModShift | kModAlt)) splitAt += (p.x - lastX) * 256;
      else splitAt = SnapPosition(XToPos(view, p.x) & ~0xFF, 0, snap);
      splitAt = std::max(0, splitAt);
      position = splitAt;
      const int x = XFromPos(view, splitAt);
      if (x != lineX) {
        if (lineX >= 0) divideLine(lineX);
        divideLine(x);
        lineX = x;
      }
      DrawStatusText(DragText(kTextDivideStatus), clicked);
    } else {
      // Alt turns snapping off and only cuts the low eight bits; otherwise the zoom chooses
      // between two snap modes.
      const int mode = (mods & kModAlt) ? 0 : view->editor.hZoom >= 12 ? 3 : 4;
      position = mode ? SnapPosition(XToPos(view, p.x), 0, mode) : XToPos(view, p.x) & ~0xFF;
      XorCrosshair(p.x, p.y, 1);
    }
    lastX = p.x;
    if (scrubs && position != last) {
      // ScrubTo is used only if the song is running and the caller did not pass playing; in the
      // other cases the position is simply set. An unchanged position goes to ScrubContinue below
      // instead.
      if (!SongByte(song, EngineSongField::PlayFlag) || playing) SetSongPosition(position, 0);
      else ScrubTo(position);
      last = position;
      RunPeriodicStep();
    } else if (scrubs) {
      ScrubContinue();
    }
    Sleep(2);
  }
  XorCrosshair(0, 0, 2);
  if (lineX >= 0) divideLine(lineX);
  ReleaseMouse(window);
  if (scrubs) {
    EndScrub();
    song[EngineSongField::CycleActive] = cycle;
    UpdateLocators();
  }
  gRulerDrag = nullptr;
  if (divide && clicked) {
    EndStatusLine();
    WaitMouseUp();
    SetUndoLabel(DragText(kTextDivide));
    // Unlike a folder limit drag, the split happens only if the undo step could be made. The split
    // point is passed relative to the folder's start. Control is read after the button is up, so
    // its state at the end of the drag decides.
    if (MakeUndoOne(kUndoAudioAndLaunches, folder) == 0) {
      SplitObjects(folder, splitAt - GetSeqStart(folder), (ModifierFlags() & kModControl) ? 161 : 129);
      updates::PostUpdateMessage(1076, view, folder, 0, nullptr, nullptr, 0);
    }
    LastDrag().positionDelta = splitAt - startPos;
  }
  ShowPositionLine(view, window, false);
  return 1;
}

// ---- Folder limits -----------------------------------------------------------------------------

int DragFolderLimit(EditorView* view, HWND window, int end) {
  // The view must not be null; RulerClick has checked it. For the root folder, parent is the
  // folder itself and launch stays null, which separates the two kinds of start drag below.
  uint8_t* song = Song();
  const int32_t folder = ArrangeFolder(view);
  if (!song || !SeqUsable(folder)) return 0;
  const bool root = folder == kRootFolder || GetParentSeq(folder) < 0;
  const int32_t parent = root ? folder : GetParentSeq(folder);
  uint8_t* launch = root ? nullptr : FindParentLaunch(folder);
  // The grab offset: the mouse from the folder's start.
  const int32_t grab = (SnapPosition(XToPos(view, GetMousePos().x), 0, 2 | 0x400) & ~0xFF) - FolderStartInSong(view);
  if (!end && launch) {
    // The folder's object in its parent and all of the folder's objects.
    DeselectEvents(ObjectEvents(GetSeq(parent)));
    // The launch is looked up again after the deselection instead of reusing the earlier pointer.
    // Bit 7 of byte 5 is the selection mark. The start drag moves the selected objects, so the
    // folder's launch and its contents must be the ones selected.
    launch = FindParentLaunch(folder);
    if (launch) launch[5] |= 0x80;
    SelectAllEvents(ObjectEvents(GetSeq(folder)));
    updates::PostUpdateMessage(1075, view, parent, 0, launch, nullptr, 0);
  }
  const char* label = root ? (end ? "Song End" : "Song Start") : (end ? "Right Limit" : "Left Limit");
  SetUndoLabel(label);
  // The drag is applied also when its undo step could not be made.
  if (root) MakeUndoOne(kUndoLaunches, folder);
  else MakeUndoOne(kUndoAudioAndLaunches, parent);
  CaptureMouse(window);
  BeginStatusLine();
  while (StillDown()) {
    const int32_t at = SnapPosition(XToPos(view, GetMousePos().x), 0, 2 | 0x400);
    const int32_t start = FolderStartInSong(view);
    if (end) {
      // A mouse left of the start, or too close to it, gives the shortest allowed length, never
      // zero or a negative one.
      const int32_t length = std::max(at - start, kMinSeqLength);
      if (length != GetSeqLength(folder)) {
        if (root) SetSongLength(start + length);
        SetSeqLength(folder, length);
        updates::PostUpdateMessage(1029, view, folder, 0, nullptr, nullptr, 0);
        if (!root) updates::PostUpdateMessage(1076, view, parent, 0, nullptr, nullptr, 0);
        RedrawArrange(view, window);
        UpdateWindow(window);
      }
    } else {
      // The start is read anew on each pass, so delta is only what is still missing. With the
      // start at 10240 and the press at 10752, grab is 512; a mouse at 11776 gives 1024, and once
      // the start has moved to 11264 the next delta is 0. Without grab the folder would jump to
      // the mouse.
      const int32_t delta = at - grab - start;
      if (delta) {
        if (root) {
          // The song start moves; the objects keep their song time.
          uint8_t* o = GetSeq(folder);
          Put32(o + SeqField::StartOffset, static_cast<uint32_t>(Get32(o + SeqField::StartOffset) + delta));
          SetSongLength(Get32(song + SongField::SongEnd) + delta);
          PlayListStale() = true;
          uint8_t* list = ObjectEvents(GetSeq(folder));
          std::vector<bool> selected;
          // The move below works on the selection, so every object is selected for it. The user's
          // selection is kept by list order and not by pointer.
          for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) selected.push_back(IsSelected(e));
          SelectAllEvents(ObjectEvents(GetSeq(folder)));
          // The minus applies before the shift: a delta of 1024 gives -4. Objects are stored
          // relative to the folder, so they go the opposite way to the start. The pending sort
          // must run before the saved marks are matched up again by index.
          SeqValueChange(folder, -delta >> 8, kVcPosition);
          RunPendingResort();
          // Every object moved together: the selection as it was.
          size_t i = 0;
          for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e), ++i)
            e[5] = static_cast<uint8_t>(i < selected.size() && selected[i] ? e[5] | 0x80 : e[5] & 0x7F);
          SyncLaunchStarts(folder);
          updates::PostUpdateMessage(1093, view, folder, 0, nullptr, nullptr, 0);
        } else if (launch) {
          SeqValueChange(parent, delta, kVcMoveStart);
          RunPendingResort();
          updates::PostUpdateMessage(1076, view, parent, 0, nullptr, nullptr, 0);
          updates::PostUpdateMessage(1029, view, folder, 0, nullptr, nullptr, 0);
        }
        RedrawArrange(view, window);
        UpdateWindow(window);
      }
    }
    if (OpenStatusPort()) {
      char text[32];
      EraseRect(0, 0, StatusLine().width, StatusLine().height);
      DrawString(8, StatusLine().originY, "Start");
      BarPositionText(text, FolderStartInSong(view), 0);
      DrawString(50, StatusLine().originY, text);
      DrawString(170, StatusLine().originY, "Length");
      LengthText(text, GetSeqLength(folder) >> 8);
      DrawString(228, StatusLine().originY, text);
      CloseStatusPort();
    }
    Sleep(2);
  }
  ReleaseMouse(window);
  EndStatusLine();
  updates::PostUpdateMessage(1541, view, folder, 0, nullptr, nullptr, 0);
  if (end && root) {
    // The song end is written once more from the final start and length, also if no pass of the
    // loop changed the length.
    SetSongWord(song, SongField::SongEnd, FolderStartInSong(view) + GetSeqLength(folder));
    updates::PostUpdateMessage(1029, view, folder, 0, nullptr, nullptr, 0);
  }
  return 1;
}

// ---- The click -------------------------------------------------------------------------------

int RulerClick(EditorView* view, HWND window, int x, int y) {
  uint8_t* song = Song();
  if (!song || !view) return 0;
  const ArrangeGeometry g = ArrangeLayout(view, window);
  const int rh = view->editor.rulerHeight;
  const int dy = y - g.rulerTop;
  const RulerClickStrips cs = RulerClickStripsOf(rh);
  const int mods = ModifierFlags();
  const int32_t folder = ArrangeFolder(view);
  const int32_t d = XToPos(view, x);  // the position under the mouse
  // The locator strip: the folder's limits.
  if (dy <= cs.l) {
    const int endX = FolderX(view, SeqUsable(folder) ? GetSeqLength(folder) : 0);
    const int startX = FolderX(view, 0);
    if (x >= endX && x < endX + 24) return DragFolderLimit(view, window, 1);
    if (x < startX && x >= startX - 24) return DragFolderLimit(view, window, 0);
  }
  RulerRanges r = CurrentRulerRanges();
  const bool control = (mods & kModControl) && !(mods & kModRightButton);
  const RulerTarget target = RulerTargetAt(rh, dy, control, r.drop);
  if (target == kRulerPosition) {
    if (Mouse().clickKind == 2) {
      if (SongByte(song, EngineSongField::PlayFlag)) TransportStop(0);
      else SongStartPlayback();
      if (!SongByte(song, EngineSongField::PlayFlag)) EngineCommand(1);
      WaitWhileMouseDown(50);
      return 1;
    }
    SetCrossCursor();
    Locate(d);
    RunPeriodicStep();
    if (HeldDown()) TrackBarRuler(view, window, false, nullptr, false);
    InitCursor();
    return 1;
  }
  const bool drop = target == kRulerDrop;
  // A reference into r, so it shows the refreshed state after r is read again below. wasOn has to
  // be a copy, as it must remember the state before the press.
  bool& on = drop ? r.drop : r.cycle;
  const int field = drop ? int{EngineSongField::CycleSkipSetting} : int{EngineSongField::CycleSetting};
  const bool wasOn = on;
  if (!on) {
    song[field] = 1;
    ApplyCycleSwitches();
    RedrawArrangeRuler(view, window);
    r = CurrentRulerRanges();
  }
  // The edited pair.
  const bool dropPair = drop && r.cycle && r.drop;
  const int leftField = dropPair ? int{RecordField::DropIn} : int{EngineSongField::LeftLocator};
  const int rightField = dropPair ? int{RecordField::DropOut} : int{EngineSongField::RightLocator};
  int32_t lower, upper;
  OrderedRange(SongWord(song, leftField), SongWord(song, rightField), &lower, &upper);
  const bool shift = (mods & kModShift) != 0, rightAlone = (mods & (kModRightButton | 0x1C)) == kModRightButton;
  enum { kMoveEnd, kMoveWhole, kDrawNew } how;
  bool moveUpper = true;
  if (shift || rightAlone) {
    how = kMoveEnd;
    // The half in which the press lies decides which end moves: for 1000..2000, a press at 1500
    // takes the upper end and one at 1499 the lower.
    moveUpper = d >= lower + (upper - lower) / 2;
  } else if (wasOn && d >= lower && d <= upper) {
    how = kMoveWhole;
    // Above this row a press moves the whole range; below it, within 8 pixels of an end, it takes
    // that end. For a ruler of 25, h is 7, so ends are taken from row 9 for the cycle alone, from
    // row 5 for the cycle with the drop on, and from row 12 for the drop. At equal distance the
    // lower end is taken.
    int hh = cs.h;
    if (r.cycle && r.drop && !drop) hh /= 2;
    if (drop) hh = hh * 3 / 2;
    const int lowX = XFromPos(view, lower), highX = XFromPos(view, upper);
    if (dy > hh + 1 && (std::abs(x - lowX) <= 8 || std::abs(x - highX) <= 8)) {
      how = kMoveEnd;
      moveUpper = std::abs(x - highX) < std::abs(x - lowX);
    }
  } else {
    how = kDrawNew;
  }
  const int endSnap = (view->editor.hZoom < 10 || (mods & kModRightButton)) ? 2 : 1;
  const bool dragged = HeldDown() || shift;
  // A short click toggles the range. If it was off, it was already switched on above and stays on;
  // if it was on, it is switched off here. Shift skips this, so a Shift click never switches the
  // range off.
  if (!dragged) {
    if (wasOn) {
      song[field] = 0;
      ApplyCycleSwitches();
      RedrawArrangeRuler(view, window);
    }
    return 1;
  }
  View* platform = ArrangePlatformView(view, window);
  SaveWindowCatch();
  ClearWindowFlag();
  const int32_t grabLower = lower, grabUpper = upper;
  const int32_t grabAt = SnapPosition(d, 0, 1 | 0x400);
  // A new range starts empty at the press. The left field then stays put while the right one
  // follows the mouse, so dragging from 4000 back to 2000 leaves left above right, the reversed
  // range drawn as a thin strip.
  if (how == kDrawNew) {
    const int32_t at = SnapPosition(d, 0, endSnap | 0x400);
    SetSongWord(song, leftField, at);
    SetSongWord(song, rightField, at);
  }
  CaptureMouse(window);
  BeginStatusLine();
  SetCursorShort(how == kMoveWhole ? 7 : 21);
  // These still hold the range from before the press, so the first pass of a new range also
  // repaints where the old one was.
  int32_t prevLower = lower, prevUpper = upper;
  while (StillDown()) {
    const POINT p = GetMousePos();
    if (AutoScrollCheck(platform, 0x200, p) && AutoScrollStep(platform, nullptr, nullptr, true, view))
      ArrangeScrollTo(view, window, platform->hPosition, platform->vPosition);
    const int32_t m = XToPos(view, p.x);
    if (how == kMoveWhole) {
      const int32_t delta = SnapPosition(std::max(m, 0), 0, 1 | 0x400) - grabAt;
      // The sum is made in 64 bits so it cannot overflow. A move that would take the lower end
      // below zero is skipped and the range stays where it was.
      if (int64_t{grabLower} + delta >= 0) {
        SetSongWord(song, leftField, SongWord(song, leftField) == grabLower || true ? grabLower + delta : 0);
        SetSongWord(song, rightField, grabUpper + delta);
      }
    } else {
      const int32_t at = std::max(0, SnapPosition(std::max(m, 0), 0, endSnap | 0x400));
      if (how == kDrawNew) SetSongWord(song, rightField, at);
      else if (moveUpper) SetSongWord(song, SongWord(song, leftField) >= SongWord(song, rightField) ? leftField : rightField, at);
      else SetSongWord(song, SongWord(song, leftField) <= SongWord(song, rightField) ? leftField : rightField, at);
    }
    int32_t lo, hi;
    OrderedRange(SongWord(song, leftField), SongWord(song, rightField), &lo, &hi);
    if (lo != prevLower || hi != prevUpper) {
      // LocatorsChanged comes first as it caps the stored values, and the redraw then reads them
      // from the song. Both get the previous range, so the vacated part is repainted as well.
      LocatorsChanged(drop, prevLower, prevUpper);
      RedrawRulerSpan(view, window, drop ? 267 : 257, prevLower, prevUpper);
      UpdateWindow(window);
      prevLower = lo;
      prevUpper = hi;
    }
    RangeStatusLine(drop, lo, hi, SongWord(song, leftField) > SongWord(song, rightField));
    // The song plays on meanwhile: the position line and the audio follow
    // the range as it is now.
    RunPeriodicStep();
    Sleep(2);
  }
  ReleaseMouse(window);
  EndStatusLine();
  InitCursor();
  RestoreWindowCatch();
  RedrawArrangeRuler(view, window);
  // The right button alone splits the objects at the locators.
  if ((mods & (kModRightButton | 0x1C)) == kModRightButton && view->classWord == kArrangeClassWord) {
    // The user's selection is split if there is one; with nothing selected, all objects in the
    // folder are.
    if (!FindSelectedEvent(ObjectEvents(GetSeq(folder)), 0x8000)) SelectAllEvents(ObjectEvents(GetSeq(folder)));
    SplitAtLocators();
  }
  // A cycle without length is switched off, for instance when a new range was let go within the
  // snap step where it began. A drop drag is left on.
  if (SongWord(song, leftField) == SongWord(song, rightField) && !drop) {
    song[EngineSongField::CycleSetting] = 0;
    ApplyCycleSwitches();
  }
  return 1;
}
