/*
 * Turns packed object records into pixel positions and sizes in three passes over the same array.
 * The first pass numbers lines and columns in the high bytes of y and x, the second resolves sizes
 * and gathers the line tops, and the third replaces the packed positions. The caller fills
 * GridLayout first. As the input is overwritten, the records must be packed afresh before another
 * layout.
 */
#include "kestrom/platform/ListWindow.h"

#include <cstring>
#include <vector>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"

namespace {

GridRecordLayout gLayout;

// Copying the bytes lets a field lie at an odd offset in the record.
int16_t Field(const uint8_t* record, int offset) {
  int16_t v;
  std::memcpy(&v, record + offset, 2);
  return v;
}
void SetField(uint8_t* record, int offset, int16_t v) { std::memcpy(record + offset, &v, 2); }
// The cast carries the sign, so a low byte of 0xFE is a gap of -2.
int8_t Low(int16_t v) { return static_cast<int8_t>(v & 0xFF); }
int8_t High(int16_t v) { return static_cast<int8_t>((v >> 8) & 0xFF); }
int16_t Pack(int high, int low) { return static_cast<int16_t>(((high & 0xFF) << 8) | (low & 0xFF)); }

}  // namespace

GridRecordLayout& GridLayout() { return gLayout; }

void LayoutObjectGrid(int count, void* objects, int startX, int startY) {
  if (count <= 0 || !objects || gLayout.stride <= 0) return;
  auto record = [&](int i) { return static_cast<uint8_t*>(objects) + static_cast<size_t>(i) * gLayout.stride; };

  // Lines and columns from 0: every new-line flag raises the line and starts column 0.
  int line = 0, column = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t* r = record(i);
    const int16_t y = Field(r, gLayout.y), x = Field(r, gLayout.x);
    if (static_cast<uint8_t>(High(y)) == 1) {
      ++line;
      column = 0;
    } else if (i > 0) {
      ++column;
    }
    SetField(r, gLayout.y, Pack(line, Low(y)));
    SetField(r, gLayout.x, Pack(column > 0xFF ? 0xFF : column, Low(x)));
  }

  // Sizes from the font cells; each line's space and the height of its first
  // object make up the line tops.
  std::vector<int> entries(256 + 2, 0);
  // Each entry holds the step from the line top before it. With a start y of 10, a first object
  // with gap 4 and height 16, and a second line with gap 2, the entries are 14 and 18 and the tops
  // 14 and 32.
  entries[0] = startY;
  int highest = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t* r = record(i);
    const int16_t w = Field(r, gLayout.width), h = Field(r, gLayout.height);
    int cellWidth = 0, cellHeight = 0;
    TextFontMeasure(static_cast<uint8_t>(High(h)), &cellWidth, &cellHeight, nullptr);
    // Ten cells of 8 pixels and 4 extra pixels make a width of 84.
    const int width = High(w) * cellWidth + Low(w);
    const int height = cellHeight + Low(h);
    SetField(r, gLayout.width, static_cast<int16_t>(width));
    SetField(r, gLayout.height, static_cast<int16_t>(height));
    const int16_t y = Field(r, gLayout.y), x = Field(r, gLayout.x);
    const int l = static_cast<uint8_t>(High(y)), c = static_cast<uint8_t>(High(x));
    if (l > highest) highest = l;
    if (c == 0 && l < 100) {
      entries[static_cast<size_t>(l)] += Low(y);
      entries[static_cast<size_t>(l) + 1] += height;
    }
  }
  // At this point the sizes are already in pixels while x and y still hold their packed form.
  if (highest + 1 > count) {
    AlertBox(1, kIllegalLineAlert);
    return;
  }
  std::vector<int> tops(static_cast<size_t>(highest) + 1, 0);
  int sum = 0;
  for (int l = 0; l <= highest; ++l) tops[static_cast<size_t>(l)] = sum += entries[static_cast<size_t>(l)];

  // Positions: column 0 starts a row at the start x plus its gap, each next
  // column follows the one before with its width and gap.
  int positions[kGridColumnLimit] = {};
  int widths[kGridColumnLimit] = {};
  for (int i = 0; i < count; ++i) {
    uint8_t* r = record(i);
    const int16_t y = Field(r, gLayout.y), x = Field(r, gLayout.x);
    const int l = static_cast<uint8_t>(High(y)), c = static_cast<uint8_t>(High(x));
    if (c >= kGridColumnLimit) {
      AlertBox(1, kIllegalColumnAlert);
      return;
    }
    // From a start x of 20, a gap of 4 puts column 0 at 24; with a width of 84 and a next gap of
    // 6, column 1 lies at 114.
    positions[c] = c == 0 ? startX + Low(x) : positions[c - 1] + widths[c - 1] + Low(x);
    widths[c] = Field(r, gLayout.width);
    SetField(r, gLayout.x, static_cast<int16_t>(positions[c]));
    // The vertical offset of column 0 is already part of the line top, so adding it here would
    // count it twice.
    SetField(r, gLayout.y, static_cast<int16_t>(tops[static_cast<size_t>(l)] + (c != 0 ? Low(y) : 0)));
  }
}
