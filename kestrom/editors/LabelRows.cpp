#include "kestrom/editors/LabelRows.h"

#include <algorithm>

#include "host/user/Input.h"
#include "host/user/Window.h"
#include "kestrom/editors/ColourScheme.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/Frames.h"

KeepPortFont::KeepPortFont() : font_(Port().fontNumber) {}
KeepPortFont::~KeepPortFont() { TextFont(font_); }

int DrawLabelRow(const char* label, int width, const std::string& value, int fieldWidth, int x, int y,
                 LabelRowPlace* place) {
  int cellW = 7, cellH = 12, ascent = 10;
  TextFontMeasure(Port().fontNumber, &cellW, &cellH, &ascent);
  if (fieldWidth < 0) fieldWidth = -fieldWidth * std::max(cellW, 4);
  const int h = std::max(kLabelRowHeight, cellH + 2);
  PaintRectInColor(x, y, width, h, RGB(0xC8, 0xC8, 0xC8));
  FrameRaised(x, y, width, h);
  const int textY = y + (h - cellH) / 2;
  DrawStringInColors(x + 4, textY, label, RGB(0, 0, 0), RGB(0xC8, 0xC8, 0xC8));
  const int fx = x + width - fieldWidth - 2;
  PaintRectInColor(fx, y + 1, fieldWidth, h - 2, RGB(0xD8, 0xD8, 0xD8));
  FrameSunken(fx, y + 1, fieldWidth, h - 2);
  const int tw = StringWidth(value.c_str());
  DrawStringInColors(std::max(fx + 2, fx + fieldWidth - tw - 3), textY, value.c_str(), RGB(0, 0, 0),
                     RGB(0xD8, 0xD8, 0xD8));
  if (place) *place = LabelRowPlace{x, y, width, h, fx, fieldWidth};
  return y + h + 3;
}

bool InLabelRowField(const LabelRowPlace& p, int x, int y) {
  return p.width > 0 && x >= p.fieldX && x < p.fieldX + p.fieldWidth && y >= p.y && y < p.y + p.height;
}

namespace {

WNDPROC gEditProc = nullptr;

// Return enters the text, Escape drops it.
LRESULT CALLBACK RowEntryProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    if (wParam == VK_ESCAPE) InlineEdit().completion = nullptr;
    CloseInlineEdit();
    return 0;
  }
  if (msg == WM_CHAR && (wParam == '\r' || wParam == 27)) return 0;
  return CallWindowProc(gEditProc, hwnd, msg, wParam, lParam);
}

}  // namespace

int OpenRowEntry(const LabelRowPlace& p, char* buffer, int maximum, void (*done)()) {
  if (p.width <= 0) return 0;
  RECT r{p.fieldX, p.y + 1, p.fieldX + p.fieldWidth, p.y + p.height - 1};
  if (!OpenInlineEdit(buffer, maximum, &r)) return 0;
  InlineEdit().completion = done;
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(InlineEdit().edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RowEntryProc)));
  if (!gEditProc) gEditProc = previous;
  return 1;
}

int ReserveBoxMargin(int* x, int* width) {
  *x += 5;
  *width -= 14;
  return 14;
}

void ListIndent(ListCursor& c) {
  c.y += 3;
  c.savedX = c.x;
  c.savedWidth = c.width;
  c.x += 3;
  c.width -= 5;
}

void ListOutdent(ListCursor& c) {
  c.y += 13;
  c.x = c.savedX;
  c.width = c.savedWidth;
}

// ---- Parameter boxes -------------------------------------------------------------------

namespace {

BoxState gBox;
BoxColours gColours;
constexpr COLORREF kBoxBack = RGB(0xC8, 0xC8, 0xC8);

}  // namespace

BoxState& ParamBoxState() { return gBox; }
BoxColours& CurrentBoxColours() { return gColours; }

void SetBoxColorPhase(int phase) {
  BoxColours& c = gColours;
  switch (phase) {
    case 0:
      c.savedFore = c.fore;
      c.savedBack = c.back;
      c.back = c.selectionBack;
      c.fore = c.frame;
      break;
    case 2:
      c.savedFore = c.fore;
      c.savedBack = c.back;
      c.fore = c.selectionText;
      c.back = c.frame;
      break;
    case 6:
      c.fore = c.selectionText;
      c.back = c.frame;
      break;
    case 1:
    case 3:
      c.fore = c.savedFore;
      c.back = c.savedBack;
      break;
    case 4:
      c.savedText = c.fore;
      c.fore = c.selectionText;
      break;
    case 5: c.fore = c.savedText; break;
    default: break;
  }
}

int HitParamRow(const std::vector<BoxRowPlace>& places, int x, int y) {
  for (size_t i = 0; i < places.size(); ++i) {
    const BoxRowPlace& p = places[i];
    if (p.y >= 0 && x >= p.valueX && x < p.valueX + p.valueWidth && y >= p.y && y < p.y + p.height)
      return static_cast<int>(i);
  }
  return -1;
}

int DrawParamRows(BoxRow* rows, int count, int x, int y, int width, const void* data, const void* data2, int selected,
                  uint32_t mixed, std::vector<BoxRowPlace>* places) {
  int cellW = 7, cellH = 12, ascent = 10;
  TextFontMeasure(Port().fontNumber, &cellW, &cellH, &ascent);
  cellW = std::max(cellW, 4);
  const int rowH = std::max(kLabelRowHeight, cellH + 2);
  if (places) places->assign(static_cast<size_t>(std::max(count, 0)), BoxRowPlace{});
  int top = y, lineY = y, lastValueX = x + width;
  for (int i = 0; i < count; ++i) {
    BoxRow& r = rows[i];
    if (r.flags & kRowHidden) continue;
    const uint32_t bit = 1u << (i & 31);
    const bool joined = (r.flags & kRowJoined) && i > 0;
    if (!joined) lineY = top;
    // The label column: computed once for a width of 0.
    if (!(r.flags & kRowFullWidth) && r.labelWidth == 0)
      r.labelWidth = static_cast<int16_t>(width - StringWidth(r.label ? r.label : "") - 8);
    int valueWidth = (r.flags & kRowFullWidth) ? width - 2
                     : r.labelWidth < 0         ? -r.labelWidth * cellW
                                                : r.labelWidth;
    valueWidth = std::min(valueWidth, width - 2);
    // A joined row stands left of the value before it.
    const int valueX = joined ? lastValueX - valueWidth - 2 : x + width - valueWidth - 1;
    const bool isSelected = i == selected;
    // The label in the selection colours around the selected row.
    gColours.back = kBoxBack;
    gColours.fore = RGB(0, 0, 0);
    if (isSelected) SetBoxColorPhase(0);
    const COLORREF back = gColours.back;
    if (isSelected) SetBoxColorPhase(1);
    if (isSelected) SetBoxColorPhase(4);
    const COLORREF text = gColours.fore;
    if (isSelected) SetBoxColorPhase(5);
    if (!joined) PaintRectInColor(x, lineY, width, rowH, back);
    BoxRowPlace place;
    place.y = lineY;
    place.height = rowH;
    place.valueX = valueX;
    place.valueWidth = valueWidth;
    place.selected = isSelected;
    if (gBox.hiddenValues & bit) {
      // An empty line: neither label nor value, its height still counts.
      PaintRectInColor(x, lineY, width, rowH, back);
    } else {
      if (!(r.flags & kRowFullWidth) && !joined && r.label)
        DrawStringInColors(x + 1, lineY + (rowH - cellH) / 2, r.label, text, back);
      const uint8_t* base = static_cast<const uint8_t*>((r.flags & kRowSecondData) ? data2 : data);
      if (base) {
        if ((mixed & bit) && !gBox.fullPass && gBox.fieldArray && gBox.fieldArray[i]) {
          place.shown = gBox.fieldArray[i](base + r.offset);
        } else if (mixed & bit) {
          place.shown = (r.flags & 0x0FFF) == kRowMixedFour ? "* * * *" : "*";
        } else if (r.value) {
          place.shown = r.value(base + r.offset);
        }
        PaintRectInColor(valueX, lineY + 1, valueWidth, rowH - 2, RGB(0xD8, 0xD8, 0xD8));
        int tx = valueX + valueWidth - StringWidth(place.shown.c_str()) - 2;
        if (r.flags & kRowCheckBox) {
          FrameSunken(valueX + 2, lineY + 3, rowH - 6, rowH - 6);
          tx = std::max(tx, valueX + rowH);
        }
        DrawStringInColors(std::max(valueX + 1, tx), lineY + (rowH - cellH) / 2, place.shown.c_str(), RGB(0, 0, 0),
                           RGB(0xD8, 0xD8, 0xD8));
      }
    }
    lastValueX = valueX;
    if (places) (*places)[static_cast<size_t>(i)] = place;
    if (!joined) top += rowH;
  }
  gBox.rowsHeight = top - y;
  return gBox.rowsHeight;
}

int DrawParamBox(BoxRow* rows, int count, int x, int y, int width, const void* data, const void* data2,
                 const char* title, int titleHeight, uint32_t mixed, std::vector<BoxRowPlace>* places,
                 int* selectedRow) {
  const int margin = ReserveBoxMargin(&x, &width);
  int selected = -1;
  int rowsY = y;
  if (title && *title) {
    // The title row with its fold toggle; its first character names the
    // selected row.
    PaintRectInColor(x, y, width, titleHeight, RGB(0xB0, 0xB0, 0xB8));
    FrameRaised(x + 2, y + 2, titleHeight - 4, titleHeight - 4);
    DrawStringInColors(x + titleHeight + 2, y + 1, title + 1, RGB(0, 0, 0), RGB(0xB0, 0xB0, 0xB8));
    selected = static_cast<uint8_t>(title[0]);
    rowsY += titleHeight;
  } else {
    titleHeight = 0;
  }
  const int rowsHeight = count > 0 ? DrawParamRows(rows, count, x, rowsY, width, data, data2, selected, mixed, places) : 0;
  // The shadow frame: a frame and ramps along the right and bottom edges.
  const int h = rowsHeight + titleHeight;
  FrameSunken(x - 1, y - 1, width + 2, h + 2);
  ColourRamp bottom;
  bottom.x = x + 1;
  bottom.y = y + h + 1;
  bottom.length = width;
  bottom.count = 3;
  bottom.from = RGBColor{0x4200, 0x4200, 0x4200};
  bottom.to = RGBColor{0xC800, 0xC800, 0xC800};
  DrawColorRamp(bottom);
  ColourRamp right = bottom;
  right.x = x + width + 1;
  right.y = y + 1;
  right.length = h;
  right.vertical = true;
  DrawColorRamp(right);
  if (selectedRow) *selectedRow = selected;
  return y + rowsHeight + titleHeight + margin;
}
