// Label rows of the small windows and parameter boxes: a framed row with
// its label on the left and a value field right-aligned in it, and the
// small layout helpers of boxes (the margin a box reserves, list indents).
#pragma once

#include <string>

struct LabelRowPlace {
  int x = 0, y = 0, width = 0, height = 0;  // the row
  int fieldX = 0, fieldWidth = 0;          // its value field
};

constexpr int kLabelRowHeight = 16;

// Keeps the port's font across a window's drawing: the windows drawn after
// it find the font they left.
class KeepPortFont {
 public:
  KeepPortFont();
  ~KeepPortFont();
  KeepPortFont(const KeepPortFont&) = delete;
  KeepPortFont& operator=(const KeepPortFont&) = delete;

 private:
  int font_;
};

// Draws a row at x, y `width` wide: a raised box, the label vertically
// centred, the value right-aligned in a sunken field `fieldWidth` wide
// (negative: that many character cells). The row's place goes to `place`;
// returns y + the row height + 3.
int DrawLabelRow(const char* label, int width, const std::string& value, int fieldWidth, int x, int y,
                 LabelRowPlace* place);
// Whether a point lies on a row's value field.
bool InLabelRowField(const LabelRowPlace& place, int x, int y);

// Opens the typing field over a row's value field with the text of
// `buffer`; Return enters it (the completion runs), Escape drops it.
// 1 when it opened.
int OpenRowEntry(const LabelRowPlace& place, char* buffer, int maximum, void (*done)());

// A box's margin: x moves 5 in and the width shrinks by 14; returns 14.
int ReserveBoxMargin(int* x, int* width);
// List indents: the field y goes down 3, x 3 right and the width 5 less;
// the outdent goes down 13 and restores x and width.
struct ListCursor {
  int x = 0, y = 0, width = 0;
  int savedX = 0, savedWidth = 0;
};
void ListIndent(ListCursor& c);
void ListOutdent(ListCursor& c);
