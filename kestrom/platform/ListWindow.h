// Objects placed in lines and columns: each object's position and size
// fields hold, before the layout, its gaps, line start, width in character
// cells of its font and extra pixels; the layout turns them into pixels.
#pragma once

#include <cstdint>

constexpr const char* kIllegalLineAlert = "[1][Illegal line structure][CANCEL]";
constexpr const char* kIllegalColumnAlert = "[1][Illegal column structure][CANCEL]";
constexpr int kGridColumnLimit = 100;

// Where an object's 16-bit x, y, width and height fields lie in its record,
// and the distance between records; set by the caller before a layout.
struct GridRecordLayout {
  int stride = 0;
  int x = 0, y = 2, width = 4, height = 6;
};
GridRecordLayout& GridLayout();

// Before the layout, per object: x low byte the gap before it (signed) and
// high byte its column (filled in); y low byte its vertical offset (signed:
// for the first of a line the space above the line, else the offset from the
// line's top) and high byte 1 when it starts a new line (replaced by its
// line number); width low byte extra pixels and high byte width in cells
// (both signed); height low byte extra pixels (signed) and high byte its
// font number. A structure with more lines than objects or a column of 100
// or more shows its alert and ends the layout (objects placed before a
// column error keep their places).
void LayoutObjectGrid(int count, void* objects, int startX, int startY);
