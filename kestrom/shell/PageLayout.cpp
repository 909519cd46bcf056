/*
 * Settings pages are laid out with one shared cursor, gPage, which BeginPage sets up and each row
 * function reads, draws at and moves down through Advance. Row fields reach the window through the
 * hook gFieldHook, so a print preview swaps that one pointer and runs the same page code. The tab
 * functions share TabPositions for their edges, so drawing and hit testing agree when given the
 * same arguments. BeginPage has to come before rows, since it measures the font that gives line
 * height, spacing and cell width. The rest is rectangle arithmetic for the zoom animation and
 * small handle helpers.
 */
#include "kestrom/shell/PageLayout.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/TextDrawing.h"

namespace {

PageLayout gPage;
RECT gScreen{0, 0, 1024, 768};
// Written by Advance alone, so a page begun at y -9999 starts where the last row or space ended. A
// page that adds no rows leaves it as it was.
int gLastPageBottom = 0;

// Changes lineHeight in place, so it has to run once on a freshly measured height. A height of 12
// becomes 14 with spacing 16; a height of 16 stays and gets spacing 20.
void Spacing() {
  if (gPage.lineHeight < 14) {
    gPage.lineHeight += 2;
    gPage.spacing = gPage.lineHeight + 2;
  } else {
    gPage.spacing = gPage.lineHeight + 4;
  }
}

// A measure that yields nothing falls back to a cell of 7 and a height of 12, so later widths and
// row steps are not zero.
void Measure(int font) {
  int cell = 0, height = 0, ascent = 0;
  TextFontMeasure(font, &cell, &height, &ascent);
  gPage.cellWidth = cell > 0 ? cell : 7;
  gPage.lineHeight = height > 0 ? height : 12;
  Spacing();
}

// The page-preview field draw: a field shows as its white box in a black
// frame, whatever it holds, so that a page prints in black and white.
void PreviewField(PageFieldDraw, int x, int y, int w, int h, void*) {
  PaintRectInColor(x, y, w, h, RGB(255, 255, 255));
  // The frame lies one pixel outside the box; the top and bottom lines are w + 2 wide to take in
  // the corners.
  PaintRectInColor(x - 1, y - 1, w + 2, 1, RGB(0, 0, 0));
  PaintRectInColor(x - 1, y + h, w + 2, 1, RGB(0, 0, 0));
  PaintRectInColor(x - 1, y, 1, h, RGB(0, 0, 0));
  PaintRectInColor(x + w, y, 1, h, RGB(0, 0, 0));
}

void OwnField(PageFieldDraw field, int x, int y, int w, int h, void* data) {
  if (field) field(x, y, w, h, data);
}

PageFieldHook gFieldHook = OwnField;
// What BeginSubstituteDraw found and EndSubstituteDraw puts back; the saved values count only
// while active is set.
struct SubstituteState {
  bool active = false;
  PageFieldHook savedHook = OwnField;
  bool savedOffscreen = false;
} gSubstitute;

// While a preview is active even a framed field goes straight to the hook, so neither the standard
// colours nor the sunken frame are applied around its white box.
void FieldBox(int x, int y, int w, int h, PageFieldDraw field, void* data, bool framed) {
  if (framed && !gSubstitute.active) {
    DrawFieldFramed(field, x, y, w, h, data);
    return;
  }
  gFieldHook(field, x, y, w, h, data);
}

// Takes the high byte of each 16-bit channel: 0xC000 becomes 0xC0.
COLORREF Rgb(const RGBColor& c) { return RGB(c.red >> 8, c.green >> 8, c.blue >> 8); }

// The data is a pair of byte pointer and mask; a null byte pointer leaves the box empty. With h 14
// the box is 10 pixels, 2 below y, and the mark is 6 by 6, inset by 2.
void CheckBox(int x, int y, int w, int h, void* data) {
  auto* bit = static_cast<std::pair<uint8_t*, uint8_t>*>(data);
  const int size = std::min(h, 10);
  FrameRectOut(x + 1, y + (h - size) / 2, size, size);
  if (bit->first && (*bit->first & bit->second)) PaintRect(x + 3, y + (h - size) / 2 + 2, size - 4, size - 4);
  (void)w;
}

}  // namespace

PageLayout& Page() { return gPage; }

PageFieldHook& PageFieldDrawHook() { return gFieldHook; }

void BeginSubstituteDraw() {
  // A second Begin must not save again, or PreviewField itself would be stored as the hook to
  // restore. Calls are not counted: the first End finishes the preview.
  if (gSubstitute.active) return;
  gSubstitute.active = true;
  gSubstitute.savedHook = gFieldHook;
  gSubstitute.savedOffscreen = Port().offscreenOption;
  gFieldHook = PreviewField;
  Port().offscreenOption = true;
}

void EndSubstituteDraw() {
  if (!gSubstitute.active) return;
  gFieldHook = gSubstitute.savedHook;
  Port().offscreenOption = gSubstitute.savedOffscreen;
  gSubstitute.active = false;
}

bool SubstituteDrawing() { return gSubstitute.active; }

void DrawPagePreview(void (*page)(void* data), void* data) {
  if (!page) return;
  BeginSubstituteDraw();
  page(data);
  EndSubstituteDraw();
}

void BeginPage(int x, int y, int width, int height, int marginX, int marginY, int labelWidth, int font, bool erase) {
  gPage.erase = erase;
  gPage.font = font;
  TextFont(font);
  Measure(font);
  gPage.x = x + marginX;
  gPage.y = (y == -9999 ? gLastPageBottom : y) + marginY;
  gPage.width = width - 2 * marginX;
  gPage.height = height - 2 * marginY;
  // A negative width needs the cell width just measured: -6 cells of 7 pixels give 42. A width of
  // 0 stays 0 and is settled by the first labelled row.
  gPage.labelWidth = labelWidth < 0 ? -labelWidth * gPage.cellWidth : labelWidth;
  gPage.minLabelWidth = 0;
  gPage.cursorX = gPage.x;
  gPage.rowY = gPage.previousRowY = gPage.y;
  gPage.labelX = gPage.x;
  if (erase) {
    // The erase covers the margins too, and is limited to 4000 because BeginDefaultPage passes
    // 20000 for both sides.
    EraseRect(x, y == -9999 ? gLastPageBottom : y, std::min(width, 4000), std::min(height, 4000));
    // An erased page reaches the window whole.
    if (DrawingOffscreen() && ColourDrawing()) InvalidateOffscreen();
  }
}

void BeginDefaultPage() { BeginPage(0, 0, 20000, 20000, 10, 10, -6, 2, true); }

// Cells are turned into pixels here, so a later SetPageFont does not rescale the label width.
void SetLabelWidth(int width) { gPage.labelWidth = width < 0 ? -width * gPage.cellWidth : width; }
void SetPageWidth(int width) { gPage.width = width; }
// Measures again and so replaces a height set by SetPageLineHeight; call that one afterwards.
void SetPageFont(int font) {
  gPage.font = font;
  TextFont(font);
  Measure(font);
}
void SetPageLineHeight(int height) {
  gPage.lineHeight = height;
  gPage.spacing = height + 4;
}
int PageRowTop() { return gPage.rowY; }

// Keeps the old top for PageRowSameLine and PageLabel, and returns the label position to the left
// edge.
static void Advance(int by) {
  gPage.previousRowY = gPage.rowY;
  gPage.rowY += by;
  gPage.labelX = gPage.x;
  gLastPageBottom = gPage.rowY;
}

static void Row(const char* label, int fieldWidth, PageFieldDraw field, void* data, bool framed) {
  gPage.fieldWidth = fieldWidth < 0 ? -fieldWidth * gPage.cellWidth : fieldWidth;
  // The first row under a label width of 0 fixes the column for the rows after it: a field of 40
  // with no minimum gives 46.
  if (gPage.labelWidth == 0) gPage.labelWidth = std::max(gPage.fieldWidth, gPage.minLabelWidth) + 6;
  if (label) {
    // A preview draws its labels in black.
    if (gSubstitute.active) {
      PushPortForeColor();
      SetForeColor(RGB(0, 0, 0));
    }
    // Centres the text in the line: a line height of 14 and a cell height of 12 put it 1 pixel
    // lower.
    DrawString(gPage.x + 1, gPage.rowY + (gPage.lineHeight - Port().cellHeight) / 2, label);
    if (gSubstitute.active) PopPortForeColor();
  }
  const int fx = gPage.x + gPage.labelWidth;
  FieldBox(fx, gPage.rowY, gPage.fieldWidth, gPage.lineHeight, field, data, framed);
  Advance(gPage.spacing);
}

void PageRow(const char* label, int fieldWidth, PageFieldDraw field, void* data) {
  Row(label, fieldWidth, field, data, true);
}
void PageRowPlain(const char* label, int fieldWidth, PageFieldDraw field, void* data) {
  Row(label, fieldWidth, field, data, false);
}
void DrawFieldFramed(PageFieldDraw field, int x, int y, int w, int h, void* data) {
  // The port's own colours come back afterwards, whatever the field set.
  PushPortForeColor();
  PushPortBackColor();
  SetForeColor(Rgb(StandardColorSets().standardFore));
  SetBackColor(Rgb(StandardColorSets().standardBack));
  if (DrawingOffscreen() && ColourDrawing()) {
    EraseRect(x, y, w, h);
    FrameSunken(x, y, w, h);
  }
  // Goes through the hook and not the field itself, so a direct call during a preview also gets
  // the preview box.
  gFieldHook(field, x, y, w, h, data);
  PopPortBackColor();
  PopPortForeColor();
}

void PageRowRaised(PageFieldDraw field, void* data, int width) {
  const int w = width < 0 ? -width * gPage.cellWidth : width;
  const int y = gPage.rowY + 1;
  PushPortForeColor();
  PushPortBackColor();
  SetForeColor(Rgb(kValueFieldFore));
  SetBackColor(Rgb(StandardColorSets().valueFieldBack));
  EraseRect(gPage.x, y, w, gPage.lineHeight);
  gFieldHook(field, gPage.x, y, w, gPage.lineHeight, data);
  // Framed after the field has drawn, so that the field cannot paint over the frame.
  FrameRaised(gPage.x, y, w, gPage.lineHeight);
  PopPortBackColor();
  PopPortForeColor();
  Advance(gPage.spacing + 1);
}

void PageRowFull(PageFieldDraw field, void* data) {
  FieldBox(gPage.x, gPage.rowY, gPage.width - 10, gPage.lineHeight, field, data, true);
  Advance(gPage.spacing);
}
// Steps back to the previous row's top and then restores rowY without advancing. The place comes
// from the last labelled row's field width: page x 10, label 42 and field 40 give x 100.
void PageRowSameLine(int width, PageFieldDraw field, void* data) {
  const int y = gPage.rowY;
  gPage.rowY = gPage.previousRowY;
  const int w = width < 0 ? -width * gPage.cellWidth : width;
  FieldBox(gPage.x + gPage.labelWidth + gPage.fieldWidth + 8, gPage.rowY, w, gPage.lineHeight, field, data, true);
  gPage.rowY = y;
}
void PageRowBit(const char* label, uint8_t mask, uint8_t* data) {
  // A local pair is enough because Row draws the field before it returns.
  std::pair<uint8_t*, uint8_t> bit{data, mask};
  Row(label, 14, CheckBox, &bit, false);
}
// A negative height counts lines: -3 with a line height of 14 gives 42, and the row advances by
// 46.
void PageRowHeight(PageFieldDraw field, int height, void* data) {
  const int h = height < 0 ? -height * gPage.lineHeight : height;
  FieldBox(gPage.x, gPage.rowY, gPage.width - 10, h, field, data, true);
  Advance(h + 4);
}
void PageSpace(int pixels) { Advance(pixels ? pixels : 6); }
// Labels follow one another, each 4 pixels after the last, until a row or space resets labelX. The
// row itself does not advance.
void PageLabel(const char* text, bool sameRow) {
  const int y = sameRow ? gPage.previousRowY : gPage.rowY;
  TextFont(0);
  DrawString(gPage.labelX, y, text);
  gPage.labelX += StringWidth(text) + 4;
  TextFont(gPage.font);
}

// ---- Tabs ---------------------------------------------------------------------

int TabPositions(std::vector<int>& positions, int x, const std::vector<std::string>& items, int cells, int first,
                 int last, int width) {
  positions.clear();
  int cell = 0, h = 0, a = 0;
  // Measuring lets go of the port's font: it is taken again, so that the
  // next layout measures the same font.
  const int font = Port().fontNumber;
  TextFontMeasure(font, &cell, &h, &a);
  if (font >= 0) TextFont(font);
  if (cell <= 0) cell = 7;
  // Each tab is its cells wide, or wider when its label needs it; a row
  // that would not fit the width gives every tab its label's width and
  // shares out what is left.
  std::vector<int> need, wide;
  // Stops at 49 tabs, which makes 50 edges, or at the end of items; first must not be negative.
  for (int i = first; i <= last && i < static_cast<int>(items.size()) && need.size() < 49; ++i) {
    need.push_back(StringWidth(items[static_cast<size_t>(i)].c_str()) + 8);
    wide.push_back(std::max(cells * cell + 8, need.back()));
  }
  int total = 0, needed = 0;
  for (size_t i = 0; i < need.size(); ++i) {
    total += wide[i];
    needed += need[i];
  }
  const int n = static_cast<int>(need.size());
  // With width 200 and labels needing 40, 60 and 50, the spare 50 gives 16 each: 56, 76 and 66,
  // leaving 2 pixels unused. If even the labels do not fit, the tabs get equal shares of at least
  // 1 pixel.
  if (width > 0 && total > width && n > 0) {
    if (needed <= width) {
      const int spare = (width - needed) / n;
      for (int i = 0; i < n; ++i) wide[static_cast<size_t>(i)] = need[static_cast<size_t>(i)] + spare;
    } else {
      for (int& w : wide) w = std::max(1, width / n);
    }
  }
  // For n tabs there are n + 1 edges; tab i lies between edges i and i + 1.
  positions.push_back(x);
  for (int w : wide) {
    x += w;
    positions.push_back(x);
  }
  return static_cast<int>(positions.size()) - 1;
}

bool DrawTabs(int x, int y, int width, const std::vector<std::string>& items, int cells, int selected, int first,
              int last) {
  if (last - first + 1 > 49) return false;
  std::vector<int> edges;
  const int n = TabPositions(edges, x, items, cells, first, last, width);
  const int h = Port().cellHeight > 0 ? Port().cellHeight + 6 : 18;
  const RGBColor grey{0xC000, 0xC000, 0xC000}, light{0xE800, 0xE800, 0xE800};
  for (int i = 0; i < n; ++i) {
    const int tab = first + i;
    const int left = edges[static_cast<size_t>(i)], w = edges[static_cast<size_t>(i) + 1] - left;
    RGBBackColor(tab == selected ? &light : &grey);
    EraseRect(left, y, w, h);
    VLine(left, y, h);
    HLine(left, y, w);
    VLine(left + w, y, h);
    // The selected tab gets no bottom line, which leaves it open to the page below.
    if (tab != selected) HLine(left, y + h - 1, w);
    DrawStringFit(left + 4, y + 3, items[static_cast<size_t>(tab)].c_str(), w - 6, 0);
  }
  NormalBackColor();
  const int end = n > 0 ? edges.back() : x;
  if (x + width > end) HLine(end, y + h - 1, x + width - end);
  return true;
}

int TabAt(int mouseX, int x, const std::vector<std::string>& items, int cells, int first, int last, int width) {
  std::vector<int> edges;
  const int n = TabPositions(edges, x, items, cells, first, last, width);
  // The left edge belongs to the tab and the right edge to the next one. Only x is tested, so the
  // caller has to check the row's height.
  for (int i = 0; i < n; ++i)
    if (mouseX >= edges[static_cast<size_t>(i)] && mouseX < edges[static_cast<size_t>(i) + 1]) return first + i;
  return -1;
}

namespace {
int32_t TabChanged(int32_t, int32_t, int32_t) { return 0; }
}  // namespace

int TabClick(const TabField& field, int mouseX) {
  if (!field.items || !field.desc) return -1;
  const int tab = TabAt(mouseX, field.x, *field.items, field.cells, field.first, field.last, field.width);
  if (tab < 0) return -1;
  // The field edit runs on the port state of its own; the tab row is drawn
  // again with its page, not as the field's number.
  const PortState saved = ThePort();
  // The edit may select the field's font; the port's comes back after it.
  const int font = Port().fontNumber;
  const int8_t suspended = Suspension().flag;
  ThePort().editHook = nullptr;
  Suspension().flag = -1;
  EditFieldAt(0, tab, field.desc, field.data, field.x, field.y, field.width, Port().cellHeight + 6, TabChanged,
              nullptr);
  Suspension().flag = suspended;
  // The copy also brings back editHook; the suspension flag and the font are put back separately.
  // The tab is returned whatever the edit did with the value.
  ThePort() = saved;
  if (font >= 0 && Port().fontNumber != font) TextFont(font);
  return tab;
}

void BeginTabPage(int x, int y, int width, int height, const std::vector<std::string>& items, int cells,
                  int selected) {
  DrawTabs(x, y, width, items, cells, selected, 0, static_cast<int>(items.size()) - 1);
  const int h = (Port().cellHeight > 0 ? Port().cellHeight + 6 : 18) + 5;
  const RGBColor light{0xC000, 0xC000, 0xC000};
  RGBForeColor(&light);
  VLine(x, y + h, height - h);
  VLine(x + width - 1, y + h, height - h);
  HLine(x, y + height - 1, width);
  NormalForeColor();
  // Keeps the label width and font of the page before, or 12 cells if the width was 0. Erase is
  // off, since it would wipe the page area after the frame was drawn.
  BeginPage(x + 25, y + h, width - 50, height - h, 0, 6, gPage.labelWidth ? gPage.labelWidth : -12, gPage.font,
            false);
}

// ---- Rectangles and handles -------------------------------------------------------

RECT RectToCorners(const Rect4& r) { return RECT{r.x, r.y, r.x + r.w, r.y + r.h}; }
Rect4 CornersToRect(const RECT& r) { return Rect4{r.left, r.top, r.right - r.left, r.bottom - r.top}; }
Rect4 AddRect(const Rect4& a, const Rect4& b) { return Rect4{a.x + b.x, a.y + b.y, a.w + b.w, a.h + b.h}; }
// The result is a difference for each member, not an area, so its width and height may be
// negative.
Rect4 SubtractRect(const Rect4& a, const Rect4& b) { return Rect4{a.x - b.x, a.y - b.y, a.w - b.w, a.h - b.h}; }
bool EqualRect(const Rect4& a, const Rect4& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// A difference that is not zero never divides to 0, so the animation keeps moving: with n 5, 12
// gives 2, 3 gives 1 and -3 gives -1.
Rect4 DivideRectSteps(const Rect4& r, int n) {
  auto d = [n](int v) {
    if (v == 0 || n == 0) return v;
    const int q = v / n;
    return q != 0 ? q : (v > 0 ? 1 : -1);
  };
  return Rect4{d(r.x), d(r.y), d(r.w), d(r.h)};
}

// The sign of the step tells which side the target is on: 98 moved by 5 to 103 stops at a target
// of 100.
Rect4 ClampRectToward(const Rect4& r, const Rect4& step, const Rect4& t) {
  auto c = [](int v, int s, int target) { return s > 0 ? std::min(v, target) : s < 0 ? std::max(v, target) : v; };
  return Rect4{c(r.x, step.x, t.x), c(r.y, step.y, t.y), c(r.w, step.w, t.w), c(r.h, step.h, t.h)};
}

std::vector<Rect4> ZoomSteps(const Rect4& from, const Rect4& to) {
  std::vector<Rect4> steps;
  Rect4 r = from;
  steps.push_back(r);
  while (!EqualRect(r, to) && steps.size() < 15) {
    // The first five steps are a fifth of the whole way, later ones a tenth of what is left. From
    // 0 to 104 goes by 20 to 100, then by 1 to 104, making 10 outlines.
    const Rect4 step = DivideRectSteps(SubtractRect(to, steps.size() <= 5 ? from : r), steps.size() <= 5 ? 5 : 10);
    r = ClampRectToward(AddRect(r, step), step, to);
    steps.push_back(r);
  }
  return steps;
}

void ZoomRect(const Rect4& from, const Rect4& to, int delay) {
  const uint16_t saved = PenPat(0xAAAA);
  int i = 0;
  for (const Rect4& r : ZoomSteps(from, to)) {
    XorFrameRect(r.x, r.y, r.w, r.h);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // Drawing the same outline again in XOR removes it, so pattern and rectangle must not change
    // between the two calls. The pause gets 1 ms shorter from the fifth outline on.
    XorFrameRect(r.x, r.y, r.w, r.h);
    if (++i > 3 && delay > 0) --delay;
  }
  PenPat(saved);
}

Handle NewHandleLocked(int32_t size) {
  Handle h = NewHandleClear(size);
  if (h) HLock(h);
  return h;
}
// Only the data pointer comes back; the handle stays locked so that the pointer keeps its place.
// Null when the allocation fails.
void* NewPtrLocked(int32_t size) {
  Handle h = NewHandleLocked(size);
  return h ? h->data : nullptr;
}
// The lock is still held on return, and unlocking is left to the caller.
void* LockHandlePtr(Handle h) {
  if (!h) return nullptr;
  HLock(h);
  return h->data;
}
// Returns null in every case, so a caller can dispose and clear its variable in one assignment.
Handle DisposeHandleNull(Handle h) {
  if (h) DisposeHandle(h);
  return nullptr;
}
void SetScreenBounds(const RECT& r) { gScreen = r; }
const RECT& ScreenBounds() { return gScreen; }
