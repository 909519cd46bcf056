// Label rows of the small windows and parameter boxes: a framed row with
// its label on the left and a value field right-aligned in it, and the
// small layout helpers of boxes (the margin a box reserves, list indents).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// ---- Parameter boxes -------------------------------------------------------------------

// One row of a parameter box: the label, where its value lies in the data
// record, the label column width (0: computed on the first draw as box
// width - label width - 8 and kept; negative: character cells) and flags.
constexpr uint16_t kRowHidden = 0x8000;
constexpr uint16_t kRowFullWidth = 0x4000;   // the value over the whole width, no label column
constexpr uint16_t kRowFromLabelEdge = 0x2000;
constexpr uint16_t kRowJoined = 0x1000;      // on the line of the row before
constexpr uint16_t kRowCheckBox = 0x800;     // a check box before the value
constexpr uint16_t kRowSecondData = 0x200;   // the value lies in the second data record
constexpr uint16_t kRowMixedFour = 6;        // the mixed mark drawn four times
struct BoxRow {
  const char* label;
  int16_t offset;
  int16_t labelWidth;
  uint16_t flags;
  std::string (*value)(const void* data);  // the value's text at the row's data
};
// Where each row was drawn (y -1: hidden) and what it showed.
struct BoxRowPlace {
  int y = -1, height = 0;
  int valueX = 0, valueWidth = 0;
  std::string shown;  // the value's text, "*" marks, or "" when erased
  bool selected = false;
};
using RowValueFn = std::string (*)(const void* data);
struct BoxState {
  int rowsHeight = 0;
  uint32_t hiddenValues = 0;  // rows whose bit is set show neither label nor value
  // Outside a full pass a mixed row shows the value of its entry in the
  // field array (when one is given) instead of its marks.
  bool fullPass = true;
  const RowValueFn* fieldArray = nullptr;
};
BoxState& ParamBoxState();
// The row of a box under a point: the row's whole value area counts, also
// beside its text; -1 none.
int HitParamRow(const std::vector<BoxRowPlace>& places, int x, int y);

// The box colours: the text and back colours in use and the selection's
// records (selection back, selection text, frame).
struct BoxColours {
  uint32_t fore = 0x000000, back = 0xC8C8C8;
  uint32_t selectionBack = 0x75200A, selectionText = 0xFFFFFF, frame = 0x404040;  // COLORREF (0x00BBGGRR)
  uint32_t savedFore = 0, savedBack = 0, savedText = 0;
};
BoxColours& CurrentBoxColours();
// The colour changes around the selected row: 0 saves the colours and sets
// the selection back and frame; 2 saves and sets the selection text and
// frame; 6 sets them without saving; 1 and 3 restore; 4 saves the text
// colour and sets the selection text; 5 restores it.
void SetBoxColorPhase(int phase);
// Draws the rows at x, y in a box `width` wide; the row `selected` in the
// selection colours; rows whose bit is in `mixed` show "*" marks. The rows'
// total height is kept in the box state; returns it.
int DrawParamRows(BoxRow* rows, int count, int x, int y, int width, const void* data, const void* data2, int selected,
                  uint32_t mixed, std::vector<BoxRowPlace>* places);
// The whole box: inset by the margin, the title row (with its fold toggle)
// when a title is given, the rows (the selected one by the title's first
// character, none without a title) and a shadow frame. The y below it.
int DrawParamBox(BoxRow* rows, int count, int x, int y, int width, const void* data, const void* data2,
                 const char* title, int titleHeight, uint32_t mixed, std::vector<BoxRowPlace>* places,
                 int* selectedRow);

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
