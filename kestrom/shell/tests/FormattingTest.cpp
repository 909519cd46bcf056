// Numbers in fixed cells, the display types of DrawEventValue, note names,
// list texts and formatted alerts, as texts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/ValueFormat.h"

namespace {

// A cell text with '_' standing for the empty cell 0xA0.
std::string C(std::string s) {
  // Every underscore becomes the byte 0xA0, so an expected text that needs a real underscore
  // cannot pass through here whole; the zero text check further down appends its own.
  for (char& c : s)
    if (c == '_') c = static_cast<char>(0xA0);
  return s;
}

std::string Number(int32_t v, int16_t count) {
  char b[16];
  return std::string(b, NumToText(b, v, count));
}

// In these cases a count of n fills n + 1 cells: 5 with count 3 gives three empty cells and the
// digit. A minus sign takes the first cell and the padding goes behind it, as in -5 with count 2.
// Count 65 takes as many cells as the digits need. A number that is too wide keeps its low digits
// behind a '#', so 100 with count 1 reads "#0".
TEST(NumToTextTest, FillsTheFieldFromTheLeft) {
  const struct {
    int32_t value;
    int16_t count;
    const char* text;
    int pads;
  } cases[] = {
      {0, 2, "__0", 2},       {-5, 0, "-", 0},     {-5, 2, "-_5", 1}, {42, 65, "42", 0},
      {7, 65, "7", 0},        {12345, 65, "12345", 0}, {-42, 3, "-_42", 1}, {5, 3, "___5", 3},
      {1000, 3, "1000", 0},   {123, 10, "123", 0},  // count 10 is count 2 (modulo 8)
      {9, 65, "9", 0},        {10, 65, "10", 0},    {99999, 65, "99999", 0}, {100000, 65, "100000", 0},
      {100, 1, "#0", 0},      {42, 0, "#", 0},      {99, 1, "99", 0},
      {2147483647, 7, "#7483647", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " count " + std::to_string(c.count));
    EXPECT_EQ(Number(c.value, c.count), C(c.text));
    // NumPadCount reports on the conversion just made, so it is read before another number is
    // written. The sign is not counted: -42 in four cells has one pad.
    EXPECT_EQ(NumPadCount(), c.pads);
  }
  // A value wider than its field shows a leading character that is no digit.
  const std::string wide = Number(123, 1);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(wide[0])));
  EXPECT_EQ(wide[1], '3');
}

TEST(NumToTextTest, OtherWritersAndTheFillCharacter) {
  char b[32];
  // The fill character is shared state that is changed for one call only: 42 with count 3 takes
  // four cells, two of them filled with zeros.
  EXPECT_EQ(std::string(b, NumToTextFill(b, 42, 3, '0')), "0042");
  EXPECT_EQ(NumPadChar(), 0xA0);  // back to the empty cell after the call
  EXPECT_EQ(std::string(b, NumToTextPad(b, 42, 3)), "  42");
  EXPECT_EQ(std::string(b, NumToTextWidthChar(b, 7, '4')), C("___7"));
  EXPECT_EQ(std::string(b, HexByteText(b, 0x17F, 0)), "$7F");
  EXPECT_EQ(std::string(b, HexByteText(b, 0x17F, 232)), C("_$7F"));
  // The value counts ten-thousandths, so 12345 reads 1.2345. The field is four cells wider than
  // the last argument, 3 giving seven cells, and a digit always stands before the point: 5 becomes
  // 0.0005.
  FixedPointText(b, 12345, 3);
  EXPECT_EQ(std::string(b), C("_1.2345"));
  FixedPointText(b, -12345, 4);
  EXPECT_EQ(std::string(b), C("-_1.2345"));
  FixedPointText(b, 5, 5);
  EXPECT_EQ(std::string(b), C("___0.0005"));
  FixedPointText(b, 1000000, 5);
  EXPECT_EQ(std::string(b), C("_100.0000"));
  FixedPointText(b, 0, 3);
  EXPECT_EQ(std::string(b), C("_0.0000"));
  FormatFraction(b, 123, 10);
  EXPECT_EQ(std::string(b), C("__12.3"));
  FormatFraction(b, -7, 10);
  EXPECT_EQ(std::string(b), C("-__0.7"));
  FormatFraction(b, 0, 10);
  EXPECT_EQ(std::string(b), C("___0.0"));
  EXPECT_EQ(TempoToFramesPerClick(1200000), 120000);  // 12 frames a click at 120 beats per minute
  // The preference picks the form: 0 shows beats per minute with four decimals, 1 cuts them off so
  // that 120.5 reads 120, and 2 and 3 show frames per click. With 1440 frames a minute, 90 beats
  // give 16 frames and 100 beats give 14.4.
  const struct {
    uint8_t preference;
    int32_t tempo;
    const char* text;
  } tempos[] = {{0, 1200000, "_120.0000"}, {1, 1205000, "_120"}, {2, 1200000, "__12/0fpc"},
                {2, 900000, "__16/0fpc"},  {3, 1000000, "__14.4000"}, {0, 605000, "__60.5000"}};
  for (const auto& t : tempos) {
    SCOPED_TRACE(t.text);
    TempoDisplayPreference() = t.preference;
    TempoText(b, t.tempo);
    EXPECT_EQ(std::string(b), C(t.text));
  }
  // The preference outlives the test, and the display type cases below expect tempos in form 0.
  // The checks above are EXPECTs, so this line is reached even after a failure.
  TempoDisplayPreference() = 0;
}

// The expected texts mix two blanks that are not equal: numbers are padded with 0xA0, written '_',
// while names such as those of type 220 carry real spaces. Type 228 reads 960 as 1/4 and 240 as
// 1/16; a length without such a name, 961, falls back to the plain number. Type 220 shows
// controller 33 as the low byte of 33 - 32 = 1.
TEST(EventValueTest, DisplayTypes) {
  const struct {
    int32_t value;
    int32_t type;
    const char* cells;
  } cases[] = {
      {0, 3, "____"},           {0, 11, "___0"},          {0, 0x1003, "___1"},      {42, 3, "__42"},
      {-3, 2, "-_3"},           {65, 26, "A"},            {0, 62, "_____0"},        {960, 228, " 1/_4"},
      {-480, 228, "-1/_8"},     {240, 228, " 1/16"},      {961, 228, "__961"},      {0, 228, "_____"},
      {100, 226, "___"},        {50, 226, "50%"},         {5, 226, "_5%"},          {0, 227, "____"},
      {75, 227, "_75%"},        {5, 223, "+_5"},          {50, 223, "+50"},         {-5, 223, "-_5"},
      {0, 223, "___"},          {0, 216, "All   "},       {3, 219, "__3"},          {0, 221, "Base"},
      {0, 231, "off"},          {3, 210, "___4"},          {60, 214, "  C3"},        {0, 214, " C-2"},
      {1, 214, "C#-2"},         {140, 214, " G#9"},       {7, 220, " Volume       "},
      {3, 220, "       Ctrl 3 "}, {33, 220, " (#01 LSB)    "}, {65, 225, "        Roland"},
      {193, 225, "        Roland"}, {88, 225, "              "}, {0x7F, 233, "_$7F"}, {0x7F, 232, "_127"},
      {12345, 222, "_1.2345"},  {-12345, 229, "-_1.2345"}, {123456, 234, "_12.34"}, {1200000, 212, "_120.0000"},
      {2, 449, "Down"},         {1, 322, "On"},           {3, 323, "_8"},           {13, 388, "192"},
      {13, 515, "  0  "},       {14, 515, "-1/96"},       {26, 515, "-1/1 "},       {9, 642, "Note On"},
      {0, 1217, "FERTIG          "}, {0, 832, ""},      {5, 255, ""},             {1, 3000, ""},
      {1, 100, "unknown"},      {1, 211, "unknown"},      {5, 0, "5"},              {5, 15, "_______5"},
      {5, 16, "unknown"},       {3, 256, "3"},            {1, 2047, ""},            {1, 2048, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " type " + std::to_string(c.type));
    EXPECT_EQ(EventValueText(c.value, c.type), C(c.cells));
  }
}

TEST(EventValueTest, ControllerNamesOfEvents) {
  const struct {
    int controller;
    const char* name;
  } cases[] = {
      {0, " Bank MSB     "}, {7, " Volume       "}, {10, " Pan          "}, {40, " (#08 LSB)    "},
      {64, " Sustain      "}, {75, " Decay        "}, {122, " Local Control"}, {127, " Poly Mode On "},
      {3, "       Ctrl 3 "}, {80, "      Ctrl 80 "}, {120, "     Ctrl 120 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.controller);
    // A controller event of any channel; the instrument gives the standard names.
    const uint8_t event[8] = {0, 0, 0, 0, 0x40, static_cast<uint8_t>(c.controller | 0x80), 0, 0xB3};
    // The number byte has its top bit set, 7 becoming 0x87, and must be read without it. The first
    // argument, 5 or -1, must make no difference to the name.
    EXPECT_EQ(GetControllerName(5, event), c.name);
    EXPECT_EQ(GetControllerName(-1, event), c.name);
    EXPECT_EQ(EventValueText(c.controller, 220), C(c.name));
  }
  EXPECT_STREQ(ControllerNameText(7), "Volume");
  EXPECT_EQ(ControllerNameText(3), nullptr);
  EXPECT_EQ(ControllerNameText(128), nullptr);
}

TEST(EventValueTest, AutomaticWidthNotesAndZeroText) {
  EXPECT_EQ(EventValueText(42, 65), "42");
  EXPECT_EQ(EventValueText(-5, 65), "-5");
  EXPECT_EQ(EventValueText(1234, 65), "1234");
  // AutoNumWidth holds the width of the latest type 65 text, not of the widest so far: four cells
  // after 1234, but two after 10000 followed by -5, the sign counting as a cell.
  EXPECT_EQ(AutoNumWidth(), 4 * Port().cellWidth);
  EXPECT_EQ(EventValueText(10000, 65), "10000");
  EXPECT_EQ(EventValueText(-5, 65), "-5");
  EXPECT_EQ(AutoNumWidth(), 2 * Port().cellWidth);
  EXPECT_EQ(EventValueText(0x10000 + 42, 65), "42");  // the low 16 bits
  // Tempos erase nine cells first when asked to.
  TempoDisplayPreference() = 1;
  EraseBeforeDraw() = true;
  EXPECT_EQ(EventValueText(1200000, 212), C("_120_____"));
  EraseBeforeDraw() = false;
  EXPECT_EQ(EventValueText(1200000, 212), C("_120"));
  TempoDisplayPreference() = 0;
  // With the octave preference note 60 reads C4; type 236 always counts from C-2.
  NoteNamingPreference() = 8;
  EXPECT_EQ(EventValueText(60, 214), "  C4");
  EXPECT_EQ(EventValueText(0, 236), " C-2");
  EXPECT_EQ(EventValueText(0, 214), " C-1");
  EXPECT_EQ(EventValueText(139, 214), "   ~");  // past the table
  NoteNamingPreference() = 1;  // another bit of the byte
  EXPECT_EQ(EventValueText(60, 214), "  C3");
  NoteNamingPreference() = 0;
  EXPECT_EQ(NoteName(200), "   ~");
  // A zero text other than a blank shows at the end of the field.
  ZeroText() = "_";
  // C() would turn the last underscore into an empty cell, so three empty cells are cut from its
  // result and a real underscore is appended.
  EXPECT_EQ(EventValueText(0, 3), C("____").substr(0, 3) + "_");
  EXPECT_EQ(EventValueText(0, 3)[3], '_');
  ZeroText() = " ";
  HexDisplay() = true;
  EXPECT_EQ(EventValueText(0x7F, 232), C("_$7F"));
  HexDisplay() = false;
}

TEST(EventValueTest, IndexesPastATableStayOnItsLastItem) {
  // 323 has eight cells, 449 four items: larger values show the last one
  // instead of reading past the table.
  EXPECT_EQ(EventValueText(20, 323), "96");
  EXPECT_EQ(EventValueText(9, 449), "Hide");
  EXPECT_EQ(EventValueText(-4, 449), "Auto");
  EXPECT_EQ(EventValueText(99, 210), "3840");
  const std::string cells = "AABBCC";
  int width = 2;
  // Six characters in cells of two make three items, so index 50 is held at item 2, offset 2 * 2 =
  // 4. The eight cells of type 323 end likewise at offset 7 * 2 = 14.
  EXPECT_EQ(TextItem(50, &width, cells.c_str()), cells.c_str() + 4);
  EXPECT_EQ(TextItem(-3, &width, cells.c_str()), cells.c_str());
  const char* eights = ListTextOfType(323).text;
  EXPECT_EQ(TextItem(20, &width, eights), eights + 14);
  const char list[] = "\0one\0two\0\x7F";
  // Width 255 marks a list whose items are separated by zero bytes instead of lying in equal
  // cells. The 0x7F behind the last zero ends it, so index 7 is held at "two".
  width = 255;
  EXPECT_STREQ(TextItem(7, &width, list), "two");
}

// The width goes in as a rule and comes out as the length to use: 255 takes the item's own length,
// a negative value sets a minimum and a small positive one a maximum. TextItem overwrites it, so
// it is set again before the next call. With -6 the two letters of Up give 6.
TEST(ListTextTest, ItemsAndGroups) {
  const char list[] = "\0Auto\0Up\0Down\0Hide\0";
  int width = 255;
  const char* item = TextItem(2, &width, list);
  EXPECT_EQ(std::string(item, width), "Down");
  EXPECT_EQ(width, 4);
  width = -6;
  TextItem(1, &width, list);
  EXPECT_EQ(width, 6);  // the larger of -w and the item's length
  width = -2;
  TextItem(2, &width, list);
  EXPECT_EQ(width, 4);
  width = 1;
  TextItem(2, &width, list);
  EXPECT_EQ(width, 1);  // the smaller of w and the item's length
  width = 2;
  item = TextItem(1, &width, ListTextOfType(322).text);
  EXPECT_EQ(std::string(item, width), "On");
  // A group covers 64 types, so 388 lies in group 6. Adding 1024 makes that group 22, and 22
  // modulo 16 is 6 again.
  const ListTextGroup g = ListTextOfType(449);
  EXPECT_EQ(g.width, 255);
  EXPECT_EQ(g.items, 4);
  EXPECT_EQ(ListTextOfType(388).width, 3);
  EXPECT_EQ(ListTextOfType(388 + 1024).width, 3);  // the group number is taken modulo 16
  char dest[32];
  int type = 453;
  EXPECT_EQ(CopyTextItem(1, &type, dest), 4);
  EXPECT_STREQ(dest, "hide");
  type = 704;
  EXPECT_EQ(CopyTextItem(9, &type, dest), 8);
  EXPECT_STREQ(dest, "  Note  ");
  type = 832;  // an empty group copies nothing
  // The old text shows that an empty group still writes a terminator; an untouched buffer would
  // keep "stale".
  std::strcpy(dest, "stale");
  EXPECT_EQ(CopyTextItem(0, &type, dest), 0);
  EXPECT_STREQ(dest, "");
  type = 453;  // an index past the items copies the last one
  EXPECT_EQ(CopyTextItem(7, &type, dest), 4);
  EXPECT_STREQ(dest, "hide");
  type = 449;
  EXPECT_EQ(CopyTextItem(0, &type, dest), 4);
  EXPECT_STREQ(dest, "Auto");
}

// The limit counts source characters and includes the terminator: with 5, four characters are
// read, which turns "a&&bc" into "a&b" and leaves "c". The returned pointer stands at the bar, not
// behind it, so a caller that reads field after field has to step over it.
TEST(ListTextTest, BarSeparatedFields) {
  const struct {
    const char* source;
    char marker;
    int limit;
    const char* field;
    const char* rest;
  } cases[] = {
      {"&Open|Close", '&', 200, "Open", "|Close"},
      {"Datei (&F)|x", '&', 200, "Datei ", "|x"},
      {"Save && Exit", '&', 200, "Save & Exit", ""},
      {"Long text", '&', 5, "Long", " text"},
      {"(&F)Open", '&', 6, "O", "pen"},   // the dropped group counts towards the limit
      {"a&&bc", '&', 5, "a&b", "c"},      // so does a doubled marker
      {"a_b|c", '_', 200, "ab", "|c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    char dest[200];
    const char* rest = GetBarSeparatedField(dest, c.source, c.marker, c.limit);
    EXPECT_STREQ(dest, c.field);
    EXPECT_STREQ(rest, c.rest);
  }
}

TEST(MatchTest, TypedTextFindsItsValue) {
  EXPECT_EQ(CompareTextN("abc", "ABD", 3), -1);
  EXPECT_EQ(CompareTextN("abd", "ABC", 3), 1);
  EXPECT_EQ(CompareTextN("ab", "ABC", 3), 0);
  EXPECT_TRUE(CompareTextEnded());
  EXPECT_TRUE(TextBetween("m", "a", "z", 3));
  EXPECT_FALSE(TextBetween("a", "b", "", 3));
  EXPECT_TRUE(TextBetween("c", "b", "", 3));
  EXPECT_EQ(MatchScore("Down", "Down", 10), 4);
  EXPECT_EQ(MatchScore("d n", "Down", 10), 1);
  ParamDesc list{.flags = kFieldList, .minimum = 10, .maximum = 13, .listText = "\0Auto\0Up\0Down\0Hide\0\x7F"};
  // The typed text needs only the start of the item, in either case. Down is item 2, and the
  // result is a value, not an index: minimum 10 + 2 = 12.
  EXPECT_EQ(FindBestListItem("do", &list), 12);
  EXPECT_EQ(FindBestListItem("xyz", &list), kNoMatch);
  auto noteText = [](int32_t v) { return NoteName(v); };
  EXPECT_EQ(FindBestMatch("C3", 0, 127, noteText), 60);
  EXPECT_EQ(FindBestMatch("C3", 5, 4, noteText), kNoMatch);  // an empty range
}

// ---- Formatted alerts --------------------------------------------------------------

TEST(AlertFormatTest, Directives) {
  const char name[] = "My [Song]";
  std::string complemented = "Hidden";
  for (char& c : complemented) c = static_cast<char>(~static_cast<unsigned char>(c));
  const struct {
    const char* templ;
    std::vector<AlertArg> args;
    const char* text;
  } cases[] = {
      {"(Code: $)", {255}, "(Code: $000000FF)"},
      {"$2", {0x1234}, "$34"},
      {"$0", {77}, "$"},
      {"$9", {-1}, "$FFFFFFFFF"},
      {"$9", {0x12345678}, "$012345678"},
      {"$9", {0}, "$000000000"},
      {"%4", {42}, " 42"},
      {"%", {-7}, "-7"},
      {"%", {0}, "0"},
      {"%5", {42}, "  42"},
      {"%3", {-42}, "-42"},
      {"@", {name}, "My (Song)"},
      {"&", {name}, "My [Song]"},
      {"~", {complemented.c_str()}, "Hidden"},
      {"[1][Fixing Object Size:| % -> %][OK]", {-3, 4096}, "[1][Fixing Object Size:| -3 -> 4096][OK]"},
      {"ends in $", {1}, "ends in $00000001"},
      {"[1][Audio file|\"@\"|not found!| ]&", {name, "[Skip|Locate]"},
       "[1][Audio file|\"My (Song)\"|not found!| ][Skip|Locate]"},
      {"% and %", {5}, "5 and 0"},  // a missing argument counts as 0
      {"[&]", {nullptr}, "[]"},
  };
  // A digit after $ is the count of hex digits, the low ones being kept: 0x1234 with $2 shows 34.
  // After % the field is one cell less than the digit, so %5 shows 42 in four cells. The @
  // directive turns square brackets into round ones, since brackets divide an alert into its
  // parts; & copies them, which lets an argument supply the button part.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templ);
    EXPECT_EQ(FormatAlertText(c.templ, c.args.data(), c.args.size()), c.text);
  }
}

TEST(AlertFormatTest, ALongArgumentIsCutAndTheAlertKeepsItsButtons) {
  const std::string longName(3000, 'x');
  const std::string text =
      FormatAlertText("[1][Error % occured|while trying to read or write|&][Abort]", {-43, longName.c_str()});
  // The text fills the buffer up to its terminator. The cut falls on the 3000 letters alone, so
  // the number before them and the buttons behind them survive.
  EXPECT_EQ(text.size(), static_cast<size_t>(kAlertMessageBytes - 1));
  EXPECT_EQ(text.substr(0, 20), "[1][Error -43 occure");
  EXPECT_EQ(text.substr(text.size() - 8), "][Abort]");
  // Numbers after the cut argument keep their room too.
  for (const auto& [templ, end] : {std::pair{"[1][&|$2 %5][Retry]", "x|$34   42][Retry]"},
                                   std::pair{"[1][&|%][OK]", "x|-2147483647][OK]"}}) {
    const std::string cut = FormatAlertText(templ, {longName.c_str(), 0x1234, 42});
    const std::string widest = FormatAlertText(templ, {longName.c_str(), -2147483647, -2147483647});
    SCOPED_TRACE(templ);
    EXPECT_LE(widest.size(), static_cast<size_t>(kAlertMessageBytes - 1));
    EXPECT_GT(cut.size(), 980u);
    // Each expected end was written for one of the two argument sets: the template with $ for
    // 0x1234 and 42, the other for the widest number.
    const std::string shown = std::string(templ).find('$') != std::string::npos ? cut : widest;
    EXPECT_TRUE(shown.ends_with(end)) << shown.substr(shown.size() - 30);
  }
  // The alert still parses as one, with its button.
  kestrom::ParsedAlert parsed;
  ASSERT_TRUE(kestrom::ParseAlert(kestrom::SubstituteAlert(text.c_str()), &parsed));
  EXPECT_EQ(parsed.buttons, std::vector<std::string>{"Abort"});
}

TEST(AlertFormatTest, ShowsTheFormattedAlert) {
  kestrom::test::RecordAlerts(true);
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 2; });
  EXPECT_EQ(AlertFormat(1, "[1][Not enough memory (%).][OK|Retry]", {-108}), 2);
  // The records are taken and the responder removed before the first ASSERT, which leaves the test
  // when it fails and would keep the responder installed for later ones.
  const auto records = kestrom::test::TakeAlertRecords();
  kestrom::test::SetAlertResponder(nullptr);
  kestrom::test::RecordAlerts(false);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, "[1][Not enough memory (-108).][OK|Retry]");
}

}  // namespace
