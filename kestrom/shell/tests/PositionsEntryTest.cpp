// Positions, lengths and time code as texts, the grid, drag zones, the
// number parser of typed entries and typed values applied to fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"

namespace {

// A cell text with '~' standing for the empty cell 0xA0.
std::string C(std::string s) {
  // Writing '~' keeps the cells visible and avoids "\xA0" escapes, which would take a following
  // digit as part of the number.
  for (char& c : s)
    if (c == '~') c = static_cast<char>(0xA0);
  return s;
}

// The display settings are shared, so they are set before a test and put back after it. Division
// setting 7 gives divisions of 240 ticks. The helpers return strings because their buffers end
// with the call.
struct PositionsTest : ::testing::Test {
  void SetUp() override {
    BarDisplayFlags() = 0;
    DivisionSetting() = 7;
    TimeCodeDisplayFlags() = 0;
    NoteNamingPreference() = 0;
  }
  void TearDown() override { SetUp(); }
  static std::string Bar(int32_t p) {
    char b[32];
    return BarPositionText(b, p, 0);
  }
  static std::string Len(int32_t t) {
    char b[32];
    return LengthText(b, t);
  }
  static std::string Smpte(int32_t s, int f) {
    char b[32];
    return SmpteText(b, s, f);
  }
};

// A position holds its ticks above the low eight bits: a bar is four beats of 960 ticks, 3840 in
// all, shifted left by 8. Lengths are plain ticks without the shift.
constexpr int32_t kBar = 3840 << 8;

// Three bars, two beats, three divisions and 17 ticks after kBar1 read as 4 3 4 18, since the
// fields start from 1. The bars before bar 1 run 0, -1, with the sign in the first of the four bar
// cells. A negative position shows a fixed text instead.
TEST_F(PositionsTest, BarPositionsCountBarBeatDivisionAndTickFromOne) {
  EXPECT_EQ(Bar(kBar1), C("~~~1~~1~~1~~~1"));
  EXPECT_EQ(Bar(kBar1 - kBar), C("~~~0~~1~~1~~~1"));  // the bar before bar 1
  EXPECT_EQ(Bar(kBar1 - 2 * kBar + (960 << 8)), C("-~~1~~2~~1~~~1"));
  EXPECT_EQ(Bar(kBar1 + 3 * kBar + ((2 * 960 + 3 * 240 + 17) << 8)), C("~~~4~~3~~4~~18"));
  EXPECT_EQ(Bar(-1), " Extension   ");
  BarDisplayFlags() = kBarZeroTicks;
  EXPECT_EQ(Bar(kBar1), C("~~~1~~1~~1~~~0"));
  BarDisplayFlags() = kBarDots;
  EXPECT_EQ(Bar(kBar1), C("~~~1.~1.~1.~~1"));
}

// Without a division the ticks count through the beat: 300 shows as 301, where divisions of 240
// would give 2 and 61. A division as long as the beat has the same effect as the flag.
TEST_F(PositionsTest, WithoutDivisionTheDivisionCellsStayEmpty) {
  BarDisplayFlags() = kBarNoDivision;
  EXPECT_EQ(Bar(kBar1 + (300 << 8)), C("~~~1~~1~~~~301"));
  BarDisplayFlags() = 0;
  DivisionSetting() = 3;  // a quarter: as long as a beat
  EXPECT_EQ(Bar(kBar1 + (300 << 8)), C("~~~1~~1~~~~301"));
  BarDisplayFlags() = kBarDots | kBarNoDivision;
  EXPECT_EQ(Bar(kBar1), C("~~~1.~1.~~~~~1"));
}

// Fields ahead of the first nonzero one show underscores, while later zeros are digits: 960 ticks
// read as _ 1 0 0. The tick field shows its 0 even when nothing stands before it.
// LengthTextFromOne raises beat, division and tick by 1 but not the bar.
TEST_F(PositionsTest, LengthsCountFromZeroWithUnderscoresForLeadingZeros) {
  EXPECT_EQ(Len(0), C("~~~_~~_~~_~~~0"));
  EXPECT_EQ(Len(240 + 5), C("~~~_~~_~~1~~~5"));
  EXPECT_EQ(Len(960), C("~~~_~~1~~0~~~0"));
  EXPECT_EQ(Len(3840 + 960 + 240 + 5), C("~~~1~~1~~1~~~5"));
  EXPECT_EQ(Len(-1), " without len. ");
  EXPECT_EQ(std::string(ZeroText()), " ");
  char b[32];
  EXPECT_EQ(std::string(LengthTextFromOne(b, 0)), C("~~~0~~1~~1~~~1"));
}

// A frame has 80 subframes here. Format 1 rounds to the nearest frame, so 39 gives 0 and 40 gives
// 1; format 2 cuts to quarters of 20 subframes, so 79 gives 3. Format 5 shows thousandths: 12
// frames and 40 subframes are 1000 of 1920, cut to .520.
TEST_F(PositionsTest, TimeCodeFormats) {
  // No song: 24 frames a second, 1920 subframes.
  const int32_t s = 1920, m = 60 * s, h = 60 * m;
  EXPECT_EQ(Smpte(h + 2 * m + 3 * s + 4 * 80 + 5, 0), C("~01:02:03:04.05"));
  EXPECT_EQ(Smpte(39, 1), C("~00:00:00:00~~"));
  EXPECT_EQ(Smpte(40, 1), C("~00:00:00:01~~"));  // rounded to the next frame
  EXPECT_EQ(Smpte(79, 2), C("~00:00:00:00/3"));
  EXPECT_EQ(Smpte(9, 2), C("~00:00:00:00/0"));
  EXPECT_EQ(Smpte(3 * s + 12 * 80 + 40, 5), C("~00:00:03.520"));
  EXPECT_EQ(Smpte(-(s + 80), 0), C("~-0:00:01:01.00"));
  // Formats 3 and 4 count groups of 16 and of 40 frames, so 1280 subframes make one group here.
  // The 45 left over are two whole quarters.
  EXPECT_EQ(Smpte(1280 * 3 + 80 * 2 + 45, 3), C("~~~~3.02/2"));
  EXPECT_EQ(Smpte(3200 + 80 * 39, 4), C("~~~~1.39/0"));
  TimeCodeDisplayFlags() = 0x20;
  EXPECT_EQ(Smpte(s, 0), C("~~0:~0:~1:00.00"));
}

// The low bits choose the grid and the higher ones the direction: 0x200 goes down, 0x800 up, and
// without them the nearest line is taken. On the beat grid of code 5, 0x1DF00 is 479 ticks, one
// short of half a beat, and falls back to kBar1. Code 1 uses bars, 2 beats, 3 divisions and 4
// steps of 40 ticks.
TEST_F(PositionsTest, QuantizeToTheGrid) {
  const struct {
    int32_t position;
    int flags;
    int32_t expected;
  } cases[] = {
      {0x1234, 0, 0xF0000},                         // never below 0xF0000
      {kBar1 + 0x12, 0, kBar1},                     // code 0: low byte cleared only
      {kBar1 + 0x3C000 - 256, 5 | 0x200, kBar1},    // one tick before a line, down
      {kBar1 + 0x3C000 - 256, 5, kBar1 + 0x3C000},  // nearest
      {kBar1 + 0x1DF00, 5, kBar1},
      {kBar1 + 0x100, 5 | 0x800, kBar1 + 0x3C000},  // up
      {kBar1 + 0x100, 4, kBar1},
      {kBar1 + 10240 - 256, 4, kBar1 + 10240},
      {kBar1 + kBar / 2, 1, kBar1 + kBar},
      {kBar1 + (239 << 8), 3 | 0x200, kBar1},
      {kBar1 + (121 << 8), 3, kBar1 + (240 << 8)},
      {kBar1 + (500 << 8), 2, kBar1 + (960 << 8)},
      {0x7F7FFF00, 5 | 0x800, 0x7F000000},          // at most 0x7F000000
  };
  for (const auto& c : cases)
    EXPECT_EQ(QuantizePosition(c.position, kBar1, c.flags), c.expected) << std::hex << c.position << " " << c.flags;
  QuantizePosition(kBar1, kBar1, 4);
  EXPECT_EQ(LastGridLength(), 10240);
}

// With 0x100 the grid begins at the song start, here 10 ticks after kBar1. The 500 ticks from
// there round to 960, and the 10 are added again for 970; without the flag it is 510 ticks that
// round to 960.
TEST_F(PositionsTest, QuantizeRelativeToTheSongStartAndByTheFrontWindow) {
  const int32_t start = kBar1 + (10 << 8);
  EXPECT_EQ(QuantizePosition(start + (500 << 8), start, 5 | 0x100), kBar1 + (970 << 8));
  EXPECT_EQ(QuantizePosition(start + (500 << 8), start, 5), kBar1 + (960 << 8));
  // A time-code frame: 24 frames a second at 120 BPM are 80 ticks a frame;
  // the time is cut to the frame plus one subframe.
  EXPECT_EQ(QuantizePosition(kBar1 + (100 << 8), kBar1, 20), kBar1 + (81 << 8));
  const struct {
    uint16_t front;
    int flags;
    int32_t expected;
  } cases[] = {
      {20, 0x400 | 5, kBar1 + (21 << 8)},    // not quantised in classes 20 and 52
      {52, 0x400 | 5, kBar1 + (21 << 8)},
      {0x10, 0x400 | 3, kBar1 + (40 << 8)},  // divisions become 40 ticks
      {0x10, 0x400 | 1, kBar1},              // other codes a division
      {0x10, 0x400 | 0x80 | 1, kBar1 + (1 << 8)},  // the time-code frame
      {0x01, 0x400 | 3, kBar1},              // other windows keep the code
      {20, 3, kBar1},                        // without 0x400 the front window does not count
  };
  for (const auto& c : cases) {
    // Flag 0x400 lets this class change the grid: in class 0x10, 21 ticks go to 40 with code 3 but
    // back to 0 with code 1, whose step is then 240. SetUp does not reset the class, so it is
    // cleared after the loop.
    QuantizeFrontClass() = c.front;
    EXPECT_EQ(QuantizePosition(kBar1 + (21 << 8), kBar1, c.flags), c.expected) << c.front << " " << c.flags;
  }
  QuantizeFrontClass() = 0;
}

// The bounds 214, 217 and 220 stand for 4, 7 and 10 cells, each 7 pixels wide as the last argument
// says, so x 27 is in the first zone and 28 in the second. Small bounds, as in the second list,
// are plain pixels. An empty list gives a step of 1 and not the first step.
TEST_F(PositionsTest, DragZonesPickTheStepUnderTheMouse) {
  const uint8_t zones[] = {214, 217, 220, 0};
  const int32_t steps[] = {3840, 960, 240, 1};
  const struct {
    int x;
    int32_t step;
    int zone;
  } cases[] = {{0, 3840, 0}, {27, 3840, 0}, {28, 960, 1}, {49, 240, 2}, {70, 1, 3}, {500, 1, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZoneStep(c.x, zones, steps, 7), c.step) << c.x;
    EXPECT_EQ(LastZoneIndex(), c.zone) << c.x;
  }
  const uint8_t pixels[] = {10, 20, 0xFF};
  EXPECT_EQ(ZoneStep(15, pixels, steps, 7), 960);
  const uint8_t none[] = {0};
  EXPECT_EQ(ZoneStep(15, none, steps, 7), 1);
}

// Dividing by 0 leaves the number as it was, and blanks or 0xA0 between digits are skipped. Notes
// count from C-2 = 0 with twelve to an octave, so A#-1 is 12 + 10 = 22. Under naming preference 8
// the octave numbers are one higher, and C4 is 60.
TEST(ParseNumberTest, NumbersArithmeticQuotesAndNotes) {
  NoteNamingPreference() = 0;
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12", 12},   {"$7F", 127}, {"$ff", 255}, {"3*4", 12},  {"10/4", 2},   {"10/0", 10},
      {"'A", 65},   {"\"a", 97},  {"C#3", 61},  {"C3", 60},   {"A#-1", 22},  {"C-2", 0},
      {"G8", 127},  {"Bb3", 70},  {"H3", 71},   {"1+2-4", -1}, {"-12", -12}, {" 1\xA0" "2", 12},
      {"abc", 44},   {"", 0},      {"xyz", 0},   {"$A0", 160}, {"99", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text, 20, false), c.value) << c.text;
  EXPECT_EQ(ParseNumber("1234", 2, false), 12);  // at most two characters read
  NoteNamingPreference() = 8;
  EXPECT_EQ(ParseNumber("C4", 20, false), 60);
  NoteNamingPreference() = 0;
}

// A call stops past the separator it meets, so the next one starts at the following number: after
// 12 the position is 3. A digit limit of 2 cuts "012345" into 01 and 23 without losing a digit.
// Position and limit outlast the call and have to be reset.
TEST(ParseNumberTest, StopAfterANumberLeavesThePositionForTheNext) {
  const char* text = "12.3:45";
  ParsePosition() = 0;
  EXPECT_EQ(ParseNextNumber(text), 12);
  EXPECT_EQ(ParsePosition(), 3);
  EXPECT_EQ(ParseNextNumber(text), 3);
  EXPECT_EQ(ParseNextNumber(text), 45);
  EXPECT_EQ(ParseNextNumber(text), 0);
  ParseDigitLimit() = 2;
  ParsePosition() = 0;
  EXPECT_EQ(ParseNextNumber("012345"), 1);
  EXPECT_EQ(ParseNextNumber("012345"), 23);
  ParseDigitLimit() = 0;
  // The literal is split because c and d would otherwise count as further hex digits of the
  // escape.
  EXPECT_STREQ(SkipWord("  ab\xA0" "cd"), "\xA0" "cd");
}

struct EntryTest : ::testing::Test {
  uint8_t byte = 100;
  ParamDesc field;
  void SetUp() override {
    field.flags = kFieldNumber;
    field.minimum = 0;
    field.maximum = 127;
  }
};

// A leading minus depends on the minimum: with 0 it subtracts, 100 - 12 = 88, while a field that
// allows negative values takes -12 as the value itself. Results are clamped, so 100 - 120 becomes
// 0. Blank entries and "!5" leave the byte alone.
TEST_F(EntryTest, TypedEntriesAbsoluteAndRelative) {
  const struct {
    const char* entry;
    int32_t minimum;
    int start;
    int expected;
  } cases[] = {
      {"+12", 0, 100, 112},  {"-12", 0, 100, 88},   {"-12", -64, 10, -12}, {"$7F", 0, 1, 127},
      {"3*4", 0, 1, 12},     {"10/4", 0, 1, 2},     {"'A", 0, 1, 65},      {"200", 0, 1, 127},
      {"C#3", 0, 1, 61},     {"!5", 0, 100, 100},   {"   ", 0, 100, 100},  {"", 0, 100, 100},
      {"-120", 0, 100, 0},
  };
  for (const auto& c : cases) {
    field.minimum = c.minimum;
    byte = static_cast<uint8_t>(c.start);
    ApplyFieldEntry(c.entry, &field, &byte);
    const int v = c.minimum < 0 ? static_cast<int8_t>(byte) : byte;
    EXPECT_EQ(v, c.expected) << c.entry;
  }
}

TEST_F(EntryTest, TheEntryTextOfAFieldIsItsValue) {
  char b[32];
  byte = 42;
  EXPECT_EQ(FieldEntryText(&field, &byte, b), 3);
  EXPECT_STREQ(b, " 42");
  field.maximum = 1;  // below 2: no typing
  EXPECT_EQ(FieldEntryText(&field, &byte, b), 0);
}

TEST(ValueKindTest, BarPositionsTypedAndShown) {
  BarDisplayFlags() = 0;
  DivisionSetting() = 7;
  ParamDesc* kind = ValueKindDescriptor(kKindBarPosition);
  ASSERT_NE(ValueKindText(kind), nullptr);
  int32_t position = kBar1;
  char b[32];
  // The result is 16 although the text has 14 characters, so it is not the string's length. Empty
  // cells arrive here as plain spaces.
  EXPECT_EQ(FieldEntryText(kind, &position, b), 16);
  EXPECT_STREQ(b, "   1  1  1   1");
  ApplyFieldEntry("2 3 1 1", kind, &position);
  EXPECT_EQ(position, kBar1 + kBar + ((2 * 960) << 8));
  ApplyFieldEntry("+1", kind, &position);  // relative: whole bars
  EXPECT_EQ(position, kBar1 + 2 * kBar + ((2 * 960) << 8));
  ApplyFieldEntry("!", kind, &position);
  EXPECT_EQ(position, kBar1 + 2 * kBar + ((2 * 960) << 8));
}

// Typed lengths count from 0 and the last number is ticks: "2 5" is two divisions of 240 plus 5,
// or 485.
TEST(ValueKindTest, LengthsTakeFewerFieldsFromTheRight) {
  BarDisplayFlags() = 0;
  DivisionSetting() = 7;
  ParamDesc* kind = ValueKindDescriptor(kKindLength);
  const struct {
    const char* entry;
    int32_t ticks;
  } cases[] = {{"5", 5}, {"2 5", 485}, {"1 2 5", 960 + 480 + 5}, {"1 1 1 1", 3840 + 960 + 240 + 1}};
  for (const auto& c : cases) {
    int32_t length = 100;
    ApplyFieldEntry(c.entry, kind, &length);
    EXPECT_EQ(length, c.ticks) << c.entry;
  }
  int32_t length = 100;
  ApplyFieldEntry("0", kind, &length);
  EXPECT_EQ(length, 1);  // lengths are at least 1
}

// Mode 2 is a mouse drag, whose last argument picks the step by its x: a bar at 0, a tick, or 256,
// at 1000. Mode 1 adds and mode 0 sets the value directly. Setting -5 is clamped to 0, and a step
// down from there reports 0.
TEST(ValueKindTest, DragsStepByTheZoneAndClamp) {
  ParamDesc* kind = ValueKindDescriptor(kKindBarPosition);
  int32_t position = kBar1;
  EXPECT_EQ(DragValueKind(kind, &position, 2, 1, 0), 1);  // the bar cells
  EXPECT_EQ(position, kBar1 + kBar);
  EXPECT_EQ(DragValueKind(kind, &position, 2, -1, 1000), 1);  // the tick cells
  EXPECT_EQ(position, kBar1 + kBar - 256);
  EXPECT_EQ(DragValueKind(kind, &position, 0, -5, 0), 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(DragValueKind(kind, &position, 1, -1, 0), 0);  // unchanged at the limit
  ParamDesc* note = ValueKindDescriptor(kKindNote);
  uint8_t n = 60;
  ApplyFieldEntry("C#3", note, &n);
  EXPECT_EQ(n, 61);
}

// Byte 5 holds the first value in its low seven bits with the selection in 0x80, and byte 4 the
// second. An edit must keep the top bit, so 0x80 | 60 becomes 0x80 | 62 for D3.
TEST(ValueKindTest, EventDataKindsShowAndTypeTheirBytes) {
  NoteNamingPreference() = 0;
  HexDisplay() = false;
  char b[32];
  // A selected note-on of note 60, velocity 100.
  uint8_t e[6] = {0x90, 0, 0, 0, 100, 0x80 | 60};
  ParamDesc* pair = ValueKindDescriptor(kKindNotePair);
  EXPECT_GT(FieldEntryText(pair, e, b), 0);
  EXPECT_EQ(std::string(b), "  C3  E6");
  ApplyFieldEntry("D3 F3", pair, e);
  EXPECT_EQ(e[5], 0x80 | 62);  // the selection is kept
  EXPECT_EQ(e[4], 65);
  // Dragged: the byte under the mouse, the first four cells the first.
  EXPECT_EQ(DragValueKind(pair, e, 2, 1, 0), 1);
  EXPECT_EQ(e[5] & 0x7F, 63);
  EXPECT_EQ(DragValueKind(pair, e, 2, -1, 200), 1);
  EXPECT_EQ(e[4], 64);
  ParamDesc* two = ValueKindDescriptor(kKindTwoBytes);
  FieldEntryText(two, e, b);
  EXPECT_EQ(std::string(b), " 63 64");
  ApplyFieldEntry("1 2", two, e);
  EXPECT_EQ(e[5] & 0x7F, 1);
  EXPECT_EQ(e[4], 2);
  ParamDesc* fourteen = ValueKindDescriptor(kKindFourteenBit);
  e[5] = 3, e[4] = 100;
  FieldEntryText(fourteen, e, b);
  EXPECT_EQ(std::string(b), "  3 868");  // 3 x 256 + 100
}

// In MIDI a note-on with velocity 0 ends the note, so it shows as OFF, and dragging 3 down by 5
// stops at 1; a note-off goes down to 0. For status 0x72 the byte at index 5 decides the upper
// limit: 255 with 0x2F, 127 with 0x20.
TEST(ValueKindTest, VelocitiesShowOffAndKeepSoundingNotesSounding) {
  HexDisplay() = false;
  char b[32];
  ParamDesc* velocity = ValueKindDescriptor(kKindVelocityOff);
  const struct {
    uint8_t status, data1, value;
    bool hex;
    const char* text;
  } shown[] = {{0x90, 60, 0, false, " OFF"},   {0x90, 60, 64, false, " 64"}, {0x80, 60, 0, false, "  0"},
               {0x72, 0x2F, 200, false, "200"}, {0xF0, 0, 0x7F, true, "$7F"},  {0xF0, 0, 0x7F, false, "127"}};
  for (const auto& c : shown) {
    uint8_t e[6] = {c.status, 0, 0, 0, c.value, c.data1};
    HexDisplay() = c.hex;
    FieldEntryText(velocity, e, b);
    EXPECT_EQ(std::string(b), c.text) << int{c.status} << " " << int{c.value};
  }
  HexDisplay() = false;
  uint8_t on[6] = {0x91, 0, 0, 0, 3, 60};
  EXPECT_EQ(DragValueKind(velocity, on, 1, -5, 0), 1);
  EXPECT_EQ(on[4], 1);  // still sounding
  uint8_t off[6] = {0x81, 0, 0, 0, 3, 60};
  DragValueKind(velocity, off, 1, -5, 0);
  EXPECT_EQ(off[4], 0);
  uint8_t wide[6] = {0x72, 0, 0, 0, 200, 0x2F};
  DragValueKind(velocity, wide, 1, 100, 0);
  EXPECT_EQ(wide[4], 255);
  uint8_t narrow[6] = {0x72, 0, 0, 0, 100, 0x20};
  DragValueKind(velocity, narrow, 1, 100, 0);
  EXPECT_EQ(narrow[4], 127);
}

TEST(ValueKindTest, DivisionsAndTicks) {
  BarDisplayFlags() = 0;
  DivisionSetting() = 7;  // a division of 240 ticks
  ParamDesc* kind = ValueKindDescriptor(kKindDivisionTicks);
  int32_t ticks = 1000;
  char b[32];
  FieldEntryText(kind, &ticks, b);
  EXPECT_EQ(std::string(b), "  4  40");
  const struct {
    const char* entry;
    int32_t ticks;
  } cases[] = {{"2 10", 490}, {"7", 7}, {"+1 0", 247}, {"5000 0", 999999}};
  // The value carries over from one entry to the next, so the order counts: "+1 0" adds a division
  // of 240 to the 7 typed before it. 5000 divisions would be 1200000 ticks and are cut to 999999.
  for (const auto& c : cases) {
    ApplyFieldEntry(c.entry, kind, &ticks);
    EXPECT_EQ(ticks, c.ticks) << c.entry;
  }
}

// A tempo is stored in 1/10000 beat per minute and rounded in the displayed unit: 120.4 goes back
// to 120, which is no change, and 120.6 goes to 121. Frames per click are 1440 divided by the
// tempo, so 13 frames give 110.7692.
TEST(ValueKindTest, TempoStepsInItsDisplayMode) {
  ParamDesc* tempo = ValueKindDescriptor(kKindTempo);
  const uint8_t saved = TempoDisplayPreference();
  int32_t t = 1200000;  // 120 beats per minute
  TempoDisplayPreference() = 1;  // whole beats per minute
  EXPECT_EQ(DragValueKind(tempo, &t, 1, 4000, 0), 0);  // rounds back to 120
  EXPECT_EQ(DragValueKind(tempo, &t, 1, 6000, 0), 1);
  EXPECT_EQ(t, 1210000);
  // Frames per click: 120 beats per minute is 12 frames a click; one more
  // frame a click is a slower tempo.
  TempoDisplayPreference() = 3;
  t = 1200000;
  EXPECT_EQ(DragValueKind(tempo, &t, 1, 10000, 0), 1);
  EXPECT_EQ(t, 1107692);
  // A mouse drag rounds the frames per click to eighths.
  t = 1200000;
  DragValueKind(tempo, &t, 2, 1, 0);  // the first zone: 10 frames
  // The drag leads to 12 + 10 = 22 frames a click. The product exceeds 32 bits, hence the long
  // long constant.
  EXPECT_EQ(t, 1440000000LL * 100 / 220000);
  t = 1200000;
  DragValueKind(tempo, &t, 2, 1, 1000);  // the last zone: 1/10000 frame, then eighths
  EXPECT_EQ(t, 1200000);
  // Set directly in any mode.
  EXPECT_EQ(DragValueKind(tempo, &t, 0, 1000000, 0), 1);
  EXPECT_EQ(t, 1000000);
  TempoDisplayPreference() = saved;
}

// A placement goes to the next grid line instead of adding a whole step: from 100 ticks up to 240
// or, in the bar cells, to the next bar. In the tick cells nothing snaps, and 100 becomes 99.
TEST(ValueKindTest, APlacementDragsToTheNextGridLine) {
  BarDisplayFlags() = 0;
  DivisionSetting() = 7;
  ParamDesc* kind = ValueKindDescriptor(kKindPlacement);
  int32_t p = kBar1 + (100 << 8);
  EXPECT_EQ(DragValueKind(kind, &p, 1, 1, 0), 1);  // a step: the next division
  EXPECT_EQ(p, kBar1 + (240 << 8));
  EXPECT_EQ(DragValueKind(kind, &p, 1, -1, 0), 1);  // on a line: the one before
  EXPECT_EQ(p, kBar1);
  // Dragged in the bar cells: the next bar.
  p = kBar1 + (100 << 8);
  EXPECT_EQ(DragValueKind(kind, &p, 2, 1, 0), 1);
  EXPECT_EQ(p, kBar1 + kBar);
  // In the tick cells: one tick.
  p = kBar1 + (100 << 8);
  EXPECT_EQ(DragValueKind(kind, &p, 2, -1, 1000), 1);
  EXPECT_EQ(p, kBar1 + (99 << 8));
}

}  // namespace
