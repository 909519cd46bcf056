// Parameter fields: where a value lies in its record, how edits clamp, wrap
// and store it, whom they notify, and what a field shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestrom/shell/TextDrawing.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/shell/tests/FieldWindow.h"

namespace {

using kestrom::testing::FieldWindowTest;

// A position counts bits from 1 and the width is one less than the number of bits, so position 4
// with width 2 covers bits 3 to 5: 0x30 shifted right by 3 gives 6. Position 0 with width 0 takes
// the whole byte. A negative minimum makes the field signed, which turns the same three bits, 110,
// into -2.
TEST(ParamValueTest, BitPositionsWidthsAndByteOrder) {
  // The alignment makes offset 0 an even address and offset 1 an odd one, and the cases depend on
  // it: at an odd address a pair is read high byte first, at an even one low byte first.
  alignas(4) uint8_t record[8];
  const struct {
    const char* what;
    uint8_t position, width;
    int32_t minimum;
    int offset;                  // where the value's address lies in the record
    std::vector<uint8_t> bytes;  // the record from its start
    int32_t value;
  } cases[] = {
      {"whole byte", 0, 0, 0, 0, {0xF0}, 0xF0},
      {"whole byte, signed", 0, 0, -64, 0, {0xF0}, -16},
      {"bits 3..5", 4, 2, 0, 0, {0x30}, 6},
      {"bits 3..5, signed", 4, 2, -4, 0, {0x30}, -2},
      {"bits 3..5, signed, largest positive", 4, 2, -4, 0, {0x18}, 3},
      {"bits 3..5, signed, most negative", 4, 2, -4, 0, {0x20}, -4},
      {"bits 3..5 ignore the rest", 4, 2, 0, 0, {0xC7 | 0x28}, 5},
      {"odd address: big-endian pair", 9, 3, 0, 1, {0x00, 0x12, 0x34}, 0x2},
      {"odd address, top bits", 13, 3, 0, 1, {0x00, 0x92, 0x34}, 0x9},
      {"odd address, low bits", 1, 11, 0, 1, {0x00, 0x12, 0x34}, 0x234},
      {"word", 9, 6, 0, 0, {0x34, 0x12}, 0x12},
      {"word, up to bit 15", 9, 7, 0, 0, {0x34, 0x92, 0xFF}, 0x92},
      {"long from bit 16 on", 10, 7, 0, 0, {0x00, 0x02, 0x01}, 0x81},
      {"word, signed", 1, 15, -1, 0, {0xFE, 0xFF}, -2},
      {"long", 17, 15, 0, 0, {0x78, 0x56, 0x34, 0x12}, 0x1234},
      {"long, whole", 1, 31, -1, 0, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(record, 0, sizeof record);
    std::memcpy(record, c.bytes.data(), c.bytes.size());
    ParamDesc d{.flags = kFieldNumber, .minimum = c.minimum, .maximum = 0x7FFFFFFF, .position = c.position,
                .width = c.width};
    void* at = record + c.offset;
    EXPECT_EQ(GetParamValue(&d, at), c.value);
  }
}

// A store cuts the value to the field's width and leaves the neighbouring bits alone. Storing 5 in
// bits 3 to 5 of 0xFF clears them to 0xC7 and adds 0x28, giving 0xEF. Nine bits at an odd address
// reach across the pair: 0x2233 keeps 0x2200 and takes 0x1AB, so it becomes 0x23AB.
TEST(ParamValueTest, StoringReplacesOnlyTheFieldsBits) {
  alignas(4) uint8_t record[8];
  const struct {
    const char* what;
    uint8_t position, width;
    int offset;
    int32_t value;
    std::vector<uint8_t> before, after;
  } cases[] = {
      {"bits 3..5", 4, 2, 0, 5, {0xFF}, {0xEF}},
      {"bits 3..5 masked", 4, 2, 0, 0x1F, {0x00}, {0x38}},
      {"whole byte", 0, 0, 0, 0x1AB, {0x00}, {0xAB}},
      {"odd address", 9, 3, 1, 0xF, {0x00, 0x00, 0x00}, {0x00, 0x0F, 0x00}},
      {"odd address, nine bits", 1, 8, 1, 0x1AB, {0x11, 0x22, 0x33}, {0x11, 0x23, 0xAB}},
      {"word", 5, 7, 0, 0xAB, {0xFF, 0xFF}, {0xBF, 0xFA}},
      {"long", 25, 7, 0, 0x12, {0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33, 0x12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(record, 0, sizeof record);
    std::memcpy(record, c.before.data(), c.before.size());
    ParamDesc d{.flags = kFieldNumber, .minimum = 0, .maximum = 0x7FFFFFFF, .position = c.position, .width = c.width};
    SetParamValue(&d, record + c.offset, c.value);
    EXPECT_EQ(std::vector<uint8_t>(record, record + c.after.size()), c.after);
  }
  // Bit flags set and clear their mask.
  ParamDesc flag{.flags = kFieldBitFlag, .mask = 0x06};
  // Storing 1 sets both bits of the mask, 0x81 | 0x06 = 0x87. Reading gives back the masked bits,
  // 0x06, and not 1.
  record[0] = 0x81;
  SetParamValue(&flag, record, 1);
  EXPECT_EQ(record[0], 0x87);
  EXPECT_EQ(GetParamValue(&flag, record), 0x06);
  SetParamValue(&flag, record, 0);
  EXPECT_EQ(record[0], 0x81);
}

// Mode 0 takes the value as it is, while modes 1 and 2 add it to the old one. With limits 0 and 1,
// a step up from 1 wraps to 0 and a step down from 0 wraps to 1, so either direction toggles the
// field. A wider range stops at its limit: 127 + 1 stays 127.
TEST(ParamValueTest, ClampingWrapsTwoValueFieldsAndSaturatesOthers) {
  ParamDesc two{.flags = kFieldNumber, .minimum = 0, .maximum = 1};
  ParamDesc three{.flags = kFieldNumber, .minimum = 0, .maximum = 2};
  ParamDesc wide{.flags = kFieldNumber, .minimum = 0, .maximum = 127};
  ParamDesc flag{.flags = kFieldBitFlag, .mask = 1};
  const struct {
    ParamDesc* d;
    int mode;
    int32_t old, value, result;
  } cases[] = {
      {&two, 1, 1, 1, 0},       {&two, 1, 0, -1, 1},      {&two, 0, 0, 1, 1},        {&two, 1, 1, -1, 0},
      {&three, 1, 2, 1, 2},     {&three, 1, 0, -1, 0},    {&wide, 1, 127, 1, 127},
      {&wide, 1, 0, -1, 0},     {&wide, 0, 0, 500, 127},  {&wide, 2, 100, 10, 110},  {&wide, 0, 5, -3, 0},
      {&flag, 1, 0, 1, 1},      {&flag, 1, 1, -1, 0},     {&flag, 1, 1, 0, 1},       {&flag, 0, 1, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClampParam(c.mode, c.d, c.old, c.value), c.result)
        << "mode " << c.mode << " old " << c.old << " value " << c.value;
  // A 'T' chain is clamped by its display descriptor.
  ParamDesc pair{.flags = kFieldPair, .display = &two};
  EXPECT_EQ(ClampParam(1, &pair, 1, 1), 0);
}

// The callbacks are plain functions installed in the port, so what they record has to be static.
// SetUp empties the two logs but does not touch refuse, so a test that sets it must clear it
// again.
class EditTest : public FieldWindowTest {
 protected:
  void SetUp() override {
    FieldWindowTest::SetUp();
    changes.clear();
    hookPhases.clear();
  }
  // Makes a field current at (10, 10), 60 x 14.
  void Current(void* field, void* data) {
    // An edit finds its field, data and rectangle through these port members. Both callbacks are
    // installed again here, so a test that wants another change callback must assign it
    // afterwards.
    ThePort().currentField = field;
    ThePort().fieldData = data;
    ThePort().fieldX = 10;
    ThePort().fieldY = 10;
    ThePort().objectWidth = 60;
    ThePort().objectHeight = 14;
    ThePort().changeCallback = Changed;
    ThePort().editHook = Hook;
  }
  static int32_t Changed(int32_t value, int32_t old, int32_t) {
    changes.push_back({value, old});
    return 0;
  }
  static int32_t Hook(int32_t, int32_t, int32_t phase) {
    hookPhases.push_back(phase);
    // A nonzero answer in phase 3 refuses the edit before anything is stored.
    return refuse && phase == 3;
  }
  static inline std::vector<std::pair<int32_t, int32_t>> changes;
  static inline std::vector<int> hookPhases;
  static inline bool refuse = false;
};

TEST_F(EditTest, AnEditStoresNotifiesAndRedraws) {
  uint8_t record[4] = {10, 0, 0, 0};
  ParamDesc number{.flags = kFieldNumber, .minimum = 0, .maximum = 127, .format = 3};
  In([&] {
    Current(&number, record);
    EXPECT_EQ(EditParamValueEx(1, 5), 1);
    EXPECT_EQ(record[0], 15);
    EXPECT_EQ(LastEditValue(), 15);
    EXPECT_EQ(hookPhases, (std::vector<int>{3, 4}));
    // The same value: nothing stored, nobody told.
    EXPECT_EQ(EditParamValueEx(0, 15), 0);
    EXPECT_EQ(changes.size(), 1u);
    // Unless the store is forced; -1 is used up by one edit.
    ForceStore() = -1;
    // The new value equals the stored one, so the result 1 and the second change entry, {15, 15},
    // come from the forced store alone.
    EXPECT_EQ(EditParamValueEx(0, 15), 1);
    EXPECT_EQ(ForceStore(), 0);
    EXPECT_EQ(EditParamValueEx(0, 15), 0);
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{15, 10}, {15, 15}}));
    // The edit hook may refuse.
    refuse = true;
    EXPECT_EQ(EditParamValueEx(0, 20), 0);
    refuse = false;
    EXPECT_EQ(record[0], 15);
    // Without a current field, or with a leaf that shows no value, no value is produced.
    ThePort().currentField = nullptr;
    EXPECT_EQ(EditParamValueEx(0, 3), 0);
    // The last value becomes a marker far outside this field's range. It tells an edit that found
    // no value from one that left the value as it was, since both return 0.
    EXPECT_EQ(LastEditValue(), kNoEditValue);
    EXPECT_EQ(LastEditValue(), -47114711);
    ObjectRec label{.flags = kLeafText, .text = "Label"};
    ThePort().currentField = &label;
    EXPECT_EQ(EditParamValueEx(0, 3), 0);
    EXPECT_EQ(LastEditValue(), kNoEditValue);
    // fieldData still points to the record, so an edit that ignored the missing field would have
    // written 3 here.
    EXPECT_EQ(record[0], 15);
  });
}

// Three kinds of field report a change by different routes: one with its own notify function skips
// the port's callback, one that stores twice still reports once to the port, and a callback field
// is told through kOpChanged.
TEST_F(EditTest, NotificationsGoByKind) {
  static std::vector<std::string> heard;
  heard.clear();
  uint8_t record[4] = {0, 0, 0, 0};
  ParamDesc own{.flags = kFieldNumber | kFieldNotifies, .minimum = 0, .maximum = 9,
                .notify = [](int32_t v, int32_t, int32_t) -> int32_t {
                  heard.push_back("own " + std::to_string(v));
                  return 0;
                }};
  ParamDesc twice{.flags = kFieldNumber | kFieldStoreTwice, .minimum = 0, .maximum = 9};
  ParamDesc callback{.flags = kFieldCallback,
                     .callback = [](int32_t op, int32_t a, int32_t b, ParamDesc* d, void* data) -> int32_t {
                       if (op == kOpChanged) heard.push_back("op 0x88 " + std::to_string(a));
                       if (op == kOpEdit) heard.push_back("op 0x84");
                       return ByteFieldCallback(op, a, b, d, data);
                     }};
  In([&] {
    Current(&own, record);
    EditParamValueEx(0, 3);
    EXPECT_TRUE(changes.empty());
    Current(&twice, record + 1);
    ThePort().changeCallback = [](int32_t v, int32_t, int32_t) -> int32_t {
      heard.push_back("port " + std::to_string(v));
      return 0;
    };
    EditParamValueEx(0, 4);
    Current(&callback, record + 2);
    ThePort().changeCallback = nullptr;
    // The callback edits through its own op, which takes the ordinary path.
    EXPECT_EQ(EditParamValueEx(0, 7), 1);
    EXPECT_EQ(record[2], 7);
    // Mode 0x100 goes past the field's own edit op: the final list has a single "op 0x84", from
    // the edit above, while both edits report kOpChanged.
    EXPECT_EQ(EditParamValueEx(0x100, 200), 1);  // the byte callback's maximum is 127
    EXPECT_EQ(record[2], 127);
  });
  EXPECT_EQ(heard, (std::vector<std::string>{"own 3", "port 4", "op 0x84", "op 0x88 7", "op 0x88 127"}));
  EXPECT_EQ(record[1], 4);
}

// The pair has no data address; its value passes through the setter and getter, and the display
// descriptor supplies the limits. Adding 45 to 20 gives 65, which is cut to 50 before the setter
// sees it.
TEST_F(EditTest, CallbackPairsReadAndWriteThroughTheirFunctions) {
  static int32_t stored = 20;
  ParamDesc shown{.flags = kFieldNumber, .minimum = 0, .maximum = 50, .format = 3};
  ParamDesc pair{.flags = kFieldPair,
                 .setter = [](ParamDesc*, void*, int32_t v) { stored = v; },
                 .getter = [](ParamDesc*, void*) -> int32_t { return stored; },
                 .display = &shown};
  pair.edit = EditParamValue;
  In([&] {
    Current(&pair, nullptr);
    EXPECT_EQ(GetParamValue(&pair, nullptr), 20);
    EXPECT_EQ(EditParamValueEx(1, 45), 1);
    EXPECT_EQ(stored, 50);  // clamped by the display descriptor
    EXPECT_EQ(LastEditValue(), 50);
    EXPECT_EQ(ParamValueClamped(&pair, nullptr), 50);
    EXPECT_EQ(LastRange(), 50);
    EXPECT_EQ(EditCallbackPairField(1, -10), 1);  // not a mouse press: edited directly
    EXPECT_EQ(stored, 40);
    EXPECT_EQ(pair.edit, EditParamValue);
  });
}

// Both limits belong to the range, and the check answers 0 inside, 1 below and 2 above. The
// display offset of 1 does not shift the limits: 20 is still inside and 21 is not.
TEST_F(EditTest, RangesAndDisplayOffsets) {
  uint8_t record[2] = {0, 0};
  ParamDesc number{.flags = kFieldNumber, .minimum = 10, .maximum = 20, .displayOffset = 1};
  ParamDesc bar{.flags = kFieldVBar, .minimum = 0, .maximum = 100, .displayOffset = -5};
  ParamDesc list{.flags = kFieldList};
  In([&] {
    Current(&number, record);
    EXPECT_EQ(FieldRangeCheck(9), 1);
    EXPECT_EQ(FieldRangeCheck(10), 0);
    EXPECT_EQ(FieldRangeCheck(15), 0);
    EXPECT_EQ(FieldRangeCheck(20), 0);
    EXPECT_EQ(FieldRangeCheck(21), 2);
    EXPECT_EQ(ClampFieldValue(99), 20);
    EXPECT_EQ(ClampFieldValue(-1), 10);
  });
  EXPECT_EQ(FieldDisplayOffset(&number), 1);
  EXPECT_EQ(FieldDisplayOffset(&bar), -5);
  EXPECT_EQ(FieldDisplayOffset(&list), 0);
  // A callback field answers its own limits; a bit flag is 0 or 1.
  ParamDesc callback{.flags = kFieldCallback,
                     .callback = [](int32_t op, int32_t, int32_t, ParamDesc*, void*) -> int32_t {
                       return op == kOpMinimum ? -30 : op == kOpMaximum ? 40 : 0;
                     }};
  // The limits 5 and 9 are there to be ignored: a bit flag reports 0 and 1 whatever its descriptor
  // says.
  ParamDesc flag{.flags = kFieldBitFlag, .minimum = 5, .maximum = 9, .mask = 1};
  int32_t lo = 0, hi = 0;
  FieldLimits(&callback, record, &lo, &hi);
  EXPECT_EQ(lo, -30);
  EXPECT_EQ(hi, 40);
  FieldLimits(&flag, record, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(ClampParam(0, &callback, 0, 500), 40);
  EXPECT_EQ(ClampParam(0, &callback, 0, -500), -30);
}

// Two fields are compared pixel by pixel with reference texts drawn 70 pixels below them. The
// first byte, 7, exceeds the maximum of 3 and must show dashes; the second, 1, picks "Up", as the
// names are counted from 0.
TEST_F(EditTest, AListOutsideItsLimitsShowsDashes) {
  uint8_t record[2] = {7, 1};
  ParamDesc list{.flags = kFieldList, .minimum = 0, .maximum = 3, .listText = "\0Auto\0Up\0Down\0Hide\0\x7F"};
  ObjectRec places[2] = {{.flags = kPlacement, .child = &list, .data = 0, .x = 10, .y = 10, .width = 150, .height = 14},
                         {.flags = kPlacement, .child = &list, .data = 1, .x = 10, .y = 40, .width = 150, .height = 14}};
  ObjectRec root{.flags = kGroup, .child = places, .width = kWidth, .height = kHeight, .count = 2};
  Show(&root, record);
  In([&] {
    DefaultColors();
    EraseRect(0, 0, kWidth, kHeight);
    RedrawWindowObjects();
    // The references: the dashes and the item, drawn as text at the same font.
    TextFont(ThePort().fieldFont);
    DrawStringFit(10, 80, "----------------", 150, 0);
    DrawStringFit(10, 110, "Up", 150, 0);
  });
  // Two blank areas would match as well, so pixels that are not white are counted and more than
  // ten are required.
  int inked = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 10; x < 160; ++x) {
      EXPECT_EQ(Pixel(x, 10 + y), Pixel(x, 80 + y)) << x << "," << y;
      EXPECT_EQ(Pixel(x, 40 + y), Pixel(x, 110 + y)) << x << "," << y;
      inked += Pixel(x, 10 + y) != 0xFFFFFFu;
    }
  EXPECT_GT(inked, 10);
}

// The press at (20, 15) lies inside the 60 x 14 field at (10, 10). The release comes at x 200 or
// at x 20, and the bit is set in the second case alone.
TEST_F(EditTest, AButtonReleasedOutsideKeepsItsValue) {
  uint8_t record[1] = {0};
  ParamDesc box{.flags = kFieldBitFlag, .style = 0x41, .mask = 1, .picture = "Solo"};
  for (bool outside : {true, false}) {
    SCOPED_TRACE(outside);
    record[0] = 0;
    int round = 0;
    kestrom::testing::ScriptStep() = [&] {
      if (++round == 2) MouseAt(outside ? 200 : 20, 15);
      if (round == 3) MouseAt(outside ? 200 : 20, 15, WM_LBUTTONUP);
    };
    In([&] {
      Current(&box, record);
      InputSource() = 1;
      MouseAt(20, 15, WM_LBUTTONDOWN);
      EditParamValueEx(2, 1);
      InputSource() = 0;
    });
    EXPECT_EQ(record[0], outside ? 0 : 1);
    // At least three steps show that the edit waited for the release. Had it returned at once, the
    // outside case would pass without testing anything.
    EXPECT_GE(round, 3);
  }
}

}  // namespace
