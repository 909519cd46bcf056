// Finding fields under the mouse and by cursor keys, typing and stepping
// values, scroll-bar clicks, and the two drags, driven by the mouse and keys
// of the window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/user/Input.h"
#include "kestrom/shell/tests/FieldWindow.h"

namespace {

using kestrom::testing::FieldWindowTest;
using kestrom::testing::ScriptStep;

// Tests point the window at an object list with Show and run their steps through In, so that
// ThePort is the window's. Inside, MouseAt places the mouse, FieldUnderMouse makes the field there
// current, and a key or click call acts on it; the outcome is read from the port or from the data
// bytes. Tracking loops run within FieldClick or DragFieldValue, so those tests install a
// ScriptStep first, which moves the mouse and finally releases the button.
class InteractionTest : public FieldWindowTest {
 protected:
  void SetUp() override {
    FieldWindowTest::SetUp();
    std::memset(record, 0, sizeof record);
    // Only the first seven places get a number field. places[7] stays without a child until
    // WithButton or a test fills it, and places[8] lies outside root's count.
    for (int i = 0; i < 7; ++i) places[i].child = &numbers[i];
    button.click = [](void*) { ++pressed; };
    pressed = 0;
    Show(&root, record);
  }
  void TearDown() override {
    // The slider test ends with VK_MENU held down, and key state is not part of the fixture
    // object, so it is released here before the next test can see it.
    host::SetKeyState(VK_MENU, false);
    host::SetKeyState(VK_CONTROL, false);
    FieldWindowTest::TearDown();
  }
  void* Current() const { return ThePort().currentField; }

  uint8_t record[16];
  // Field 1 stops at 20 where the others go to 127, so that two typed digits can exceed a maximum.
  ParamDesc numbers[7] = {
      {.flags = kFieldNumber, .maximum = 127, .format = 3}, {.flags = kFieldNumber, .maximum = 20, .format = 3},
      {.flags = kFieldNumber, .maximum = 127, .format = 3}, {.flags = kFieldNumber, .maximum = 127, .format = 3},
      {.flags = kFieldNumber, .maximum = 127, .format = 3}, {.flags = kFieldNumber, .maximum = 127, .format = 3},
      {.flags = kFieldNumber, .maximum = 127, .format = 3},
  };
  // F0 (10,10), F1 (100,10), F2 (100,40), F3 (10,60), F4 (100,80), and two
  // fields on one place (F5 and F6 at 200,10).
  ObjectRec places[9] = {
      {.flags = kPlacement, .data = 0, .x = 10, .y = 10, .width = 40, .height = 14},
      {.flags = kPlacement, .data = 1, .x = 100, .y = 10, .width = 40, .height = 14},
      {.flags = kPlacement, .data = 2, .x = 100, .y = 40, .width = 40, .height = 14},
      {.flags = kPlacement, .data = 3, .x = 10, .y = 60, .width = 40, .height = 14},
      {.flags = kPlacement, .data = 4, .x = 100, .y = 80, .width = 40, .height = 14},
      {.flags = kPlacement, .data = 5, .x = 200, .y = 10, .width = 40, .height = 14},
      {.flags = kPlacement, .data = 6, .x = 200, .y = 10, .width = 40, .height = 14},
      {.flags = kPlacement, .x = 200, .y = 150, .width = 60, .height = 20},
      {.flags = kPlacement, .x = 200, .y = 60, .width = 40, .height = 14},
  };
  // Static because the click handler captures nothing and can reach no fixture member; SetUp
  // therefore has to zero it for each test.
  static inline int pressed = 0;
  ObjectRec button{.flags = kLeafPicture, .text = "OK", .leafStyle = -1};
  // A test copies this over places[8]. No other place covers its rectangle, so a hit there could
  // come from nothing else.
  ObjectRec hiddenField{.flags = kPlacement | kObjHidden, .child = &numbers[0], .data = 7, .x = 200, .y = 60,
                        .width = 40, .height = 14};
  // The count of 8 leaves out the ninth place; a test that wants it visited must raise the count
  // to 9.
  ObjectRec root{.flags = kGroup, .child = places, .width = kWidth, .height = kHeight, .count = 8};

  void WithButton() { places[7].child = &button; }
};

TEST_F(InteractionTest, TheFieldUnderTheMouseBecomesCurrent) {
  In([&] {
    MouseAt(20, 15);
    EXPECT_EQ(FieldUnderMouse(), 1);
    EXPECT_EQ(Current(), &numbers[0]);
    EXPECT_EQ(ThePort().fieldX, 10);
    EXPECT_EQ(ThePort().fieldY, 10);
    // A place's data is an offset into the record given to Show: F0 has 0, so its value is
    // record[0].
    EXPECT_EQ(ThePort().fieldData, record + 0);
    EXPECT_EQ(ThePort().objectWidth, 40);
    // The last pixel inside F1: 100 + 40 - 1 across and 10 + 14 - 1 down.
    MouseAt(139, 23);
    EXPECT_EQ(FieldUnderMouse(), 1);
    EXPECT_EQ(Current(), &numbers[1]);
    // Two fields on one place: the first one reached.
    MouseAt(210, 15);
    EXPECT_EQ(FieldUnderMouse(), 1);
    EXPECT_EQ(Current(), &numbers[5]);
    EXPECT_EQ(FoundValue(), 0);
    // Nothing there: no field, and FieldAt leaves the port as it was.
    MouseAt(20, 15);
    FieldUnderMouse();
    // A copy, not a reference, so that the port can be compared after FieldAt has run.
    const PortState before = ThePort();
    EXPECT_EQ(FieldAt(5, 190), 0);
    EXPECT_EQ(ThePort().currentField, before.currentField);
    EXPECT_EQ(ThePort().fieldX, before.fieldX);
    EXPECT_EQ(FieldAt(105, 45), 1);
    EXPECT_EQ(ThePort().currentField, &numbers[0]);  // only the located port knows
    EXPECT_EQ(FoundPort().currentField, &numbers[2]);
    MouseAt(5, 190);
    // Unlike FieldAt, a miss here does clear the current field.
    EXPECT_EQ(FieldUnderMouse(), 0);
    EXPECT_EQ(Current(), nullptr);
  });
}

TEST_F(InteractionTest, HiddenFieldsAndClickableLeaves) {
  places[8] = hiddenField;
  // Without the larger count the hidden place would never be visited, and the miss below would
  // prove nothing about the hidden flag.
  root.count = 9;
  In([&] {
    MouseAt(210, 65);
    EXPECT_EQ(FieldUnderMouse(), 0);
  });
  // Among clickable leaves without a value the last one visited wins.
  ObjectRec fills[2] = {{.flags = kLeafFill, .leafStyle = 1}, {.flags = kLeafFill, .leafStyle = 1}};
  // Both places cover the same rectangle, so that only the order of the visit can decide between
  // them.
  ObjectRec two[2] = {{.flags = kPlacement, .child = &fills[0], .x = 0, .y = 100, .width = 50, .height = 20},
                      {.flags = kPlacement, .child = &fills[1], .x = 0, .y = 100, .width = 50, .height = 20}};
  ObjectRec other{.flags = kGroup, .child = two, .width = kWidth, .height = kHeight, .count = 2};
  Show(&other, record);
  In([&] {
    MouseAt(10, 110);
    EXPECT_EQ(FieldUnderMouse(), 1);
    EXPECT_EQ(Current(), &fills[1]);
  });
}

TEST_F(InteractionTest, CursorKeysFindTheNearestFieldThatWay) {
  WithButton();
  In([&] {
    // A distance is the gap along the key's direction plus twice the offset across it. From F0 to
    // the right, F1 is 100 - 47 = 53 away and F2 is 53 + 2 x 30 = 113. The button at y 150 never
    // wins, as the chosen fields are at most 93 away.
    const struct {
      int from;
      int key;
      const void* to;
    } cases[] = {
        {0, kKeyRight, &numbers[1]},  // the vertical distance counts double
        {0, kKeyDown, &numbers[3]},
        {3, kKeyRight, &numbers[2]},  // F2 and F4 are as near: the first visited
        {2, kKeyLeft, &numbers[3]},  // 53 + 2 x 20 against 53 + 2 x 30
        {3, kKeyUp, &numbers[0]},
        {1, kKeyDown, &numbers[2]},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
      // The key of the case before moved the current field, so each case first puts the mouse two
      // pixels inside its starting field and looks it up again.
      MouseAt(places[c.from].x + 2, places[c.from].y + 2);
      RetestFields() = true;
      ASSERT_EQ(FieldUnderMouse(), 1);
      EXPECT_EQ(NavigateField(c.key), 1);
      EXPECT_EQ(Current(), c.to);
    }
    // Return finds the default button, and clicks it.
    EXPECT_EQ(NavigateField(kKeyReturn), 1);
    EXPECT_EQ(Current(), &button);
    EXPECT_EQ(FieldKey(kKeyReturn), -2);
    // One click in total: of the two Return calls above, only one pressed the button, and FieldKey
    // answers -2 even so.
    EXPECT_EQ(pressed, 1);
  });
  // With a number field in the button's place the list has no button left, so Return finds nothing
  // and the current field stays.
  places[7].child = &numbers[6];
  In([&] {
    MouseAt(20, 15);
    FieldUnderMouse();
    EXPECT_EQ(NavigateField(kKeyReturn), 0);
    EXPECT_EQ(Current(), &numbers[0]);
  });
}

// Layouts of their own for the rules of the cursor keys: the field the
// current one starts from, the key, and the field or button chosen.
TEST_F(InteractionTest, CursorKeyRulesInSmallLayouts) {
  struct Place {
    Place(int16_t px, int16_t py, int16_t pw, int16_t ph, bool isButton = false)
        : x(px), y(py), w(pw), h(ph), button(isButton) {}
    int16_t x, y, w, h;
    bool button;
  };
  // The first place is where the key starts. Its edge less 3 is the base: for the first case 10 +
  // 40 - 3 = 47, so place 1 is 53 + 2 x 30 = 113 away and place 2 is 103, which wins; undoubled,
  // place 1 would win with 83. In the tie with the button the field is 100 - 61 = 39 away, equal
  // to the button's y of 39.
  const struct {
    const char* what;
    std::vector<Place> places;
    int key;
    int chosen;  // -1: none
  } cases[] = {
      {"right: the vertical distance doubled", {{10, 50, 40, 14}, {100, 80, 40, 14}, {150, 50, 40, 14}}, kKeyRight, 2},
      {"right: doubled, the nearer", {{10, 50, 40, 14}, {100, 70, 40, 14}, {150, 50, 40, 14}}, kKeyRight, 1},
      {"down: the horizontal distance doubled", {{50, 10, 40, 14}, {80, 60, 40, 14}, {50, 110, 40, 14}}, kKeyDown, 2},
      {"right: only fields beyond the right edge less 3", {{10, 50, 40, 14}, {47, 64, 40, 14}, {150, 50, 40, 14}},
       kKeyRight, 2},
      {"down: only fields below the bottom less 3", {{10, 50, 40, 14}, {20, 61, 40, 14}, {10, 150, 40, 14}},
       kKeyDown, 2},
      {"left: a candidate's width less 3 counts, a zero distance is ignored",
       {{200, 50, 40, 14}, {163, 50, 40, 14}, {100, 50, 10, 14}}, kKeyLeft, 2},
      {"up: a candidate's height less 3 counts", {{10, 150, 40, 14}, {10, 113, 40, 40}, {10, 50, 40, 14}}, kKeyUp, 2},
      {"a default button is a candidate at the distance of its y", {{10, 50, 40, 14}, {200, 30, 40, 20, true}},
       kKeyDown, 1},
      {"a field as near as the button's y is kept", {{10, 50, 40, 14}, {10, 100, 40, 14}, {200, 39, 40, 20, true}},
       kKeyDown, 1},
      {"nothing that way", {{10, 50, 40, 14}, {100, 50, 40, 14}}, kKeyLeft, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ObjectRec> list;
    for (size_t i = 0; i < c.places.size(); ++i) {
      const Place& p = c.places[i];
      // Place i gets numbers[i], so the expected object follows directly from the chosen index; a
      // button place gets the shared button instead.
      list.push_back(ObjectRec{.flags = kPlacement, .child = p.button ? static_cast<void*>(&button) : &numbers[i],
                               .data = static_cast<intptr_t>(i), .x = p.x, .y = p.y, .width = p.w, .height = p.h});
    }
    // Built after the last push_back, because a growing vector moves its entries and would leave
    // an earlier data() pointer stale.
    ObjectRec group{.flags = kGroup, .child = list.data(), .width = kWidth, .height = kHeight,
                    .count = static_cast<int16_t>(list.size())};
    Show(&group, record);
    In([&] {
      MouseAt(c.places[0].x + 2, c.places[0].y + 2);
      RetestFields() = true;
      ASSERT_EQ(FieldUnderMouse(), 1);
      ASSERT_EQ(Current(), &numbers[0]);
      EXPECT_EQ(NavigateField(c.key), c.chosen >= 0 ? 1 : 0);
      // When nothing lies that way, the starting field must remain current.
      const void* expected = c.chosen < 0                        ? static_cast<const void*>(&numbers[0])
                             : c.places[c.chosen].button ? static_cast<const void*>(&button)
                                                         : &numbers[c.chosen];
      EXPECT_EQ(Current(), expected);
    });
  }
}

TEST_F(InteractionTest, LookupByObjectAndData) {
  In([&] {
    ThePort().objectList = &root;
    // A null data pointer matches the object whatever its data; a pointer that is given must
    // match, so record + 9 fails below.
    EXPECT_EQ(FindFieldByData(&numbers[2], nullptr), 1);
    EXPECT_EQ(ThePort().fieldX, 100);
    EXPECT_EQ(ThePort().fieldY, 40);
    // The position must be the field's exact origin; one pixel off, though still inside the field,
    // is no match.
    EXPECT_EQ(LocateFieldAt(&numbers[2], record + 2, 100, 41), 0);
    EXPECT_EQ(LocateFieldAt(&numbers[2], record + 2, 100, 40), 1);
    EXPECT_EQ(FindFieldByData(&numbers[2], record + 9), 0);
    EXPECT_EQ(EditFieldOf(0, 33, &numbers[3], record + 3), 1);
    EXPECT_EQ(Current(), &numbers[2]);  // the port was put back
    // In contrast to EditFieldOf, this leaves the field it wrote to as the current one.
    EXPECT_EQ(SetFieldValueByObject(&numbers[4], nullptr, 1, 5), 1);
    EXPECT_EQ(Current(), &numbers[4]);
  });
  EXPECT_EQ(record[3], 33);
  EXPECT_EQ(record[4], 5);
}

TEST_F(InteractionTest, TypedDigitsMakeNumbers) {
  In([&] {
    MouseAt(20, 15);
    FieldUnderMouse();
    std::vector<int> seen;
    // Each digit is stored at once as the old entry times ten plus the digit: 1, then 12, then
    // 127, which is just the maximum.
    for (char d : {'1', '2', '7'}) {
      EXPECT_EQ(FieldKey(d), 0);
      seen.push_back(record[0]);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 12, 127}));
    // With the pause over, 5 starts a new number instead of continuing 127.
    Typing().timeout = 0;  // the typing pause ran out
    FieldKey('5');
    EXPECT_EQ(record[0], 5);
    // Above the maximum: the maximum is stored and the next digit starts anew.
    MouseAt(110, 15);
    FieldUnderMouse();
    Typing().timeout = 0;
    FieldKey('3');
    // 3 and 5 make 35, above this field's 20. Had the entry gone on from 20, the 4 would give 204
    // and be cut to 20 again; it gives 4.
    FieldKey('5');
    EXPECT_EQ(record[1], 20);
    FieldKey('4');
    EXPECT_EQ(record[1], 4);
    // + and -, by ten with a modifier; not with the modifier 0x20.
    FieldKey('+');
    EXPECT_EQ(record[1], 5);
    ModifierFlags() = kModCoarse;
    FieldKey('+');
    EXPECT_EQ(record[1], 15);
    ModifierFlags() = kModNotForFields;
    EXPECT_EQ(FieldKey('+'), -2);
    EXPECT_EQ(record[1], 15);
    ModifierFlags() = 0;
    FieldKey('-');
    EXPECT_EQ(record[1], 14);
    EXPECT_EQ(FieldKey(0x1B), -2);
    // Escape is answered with -1 only while the window has an answer to return; before this it was
    // a key not taken.
    window_->objects.answerToReturn = 1;
    EXPECT_EQ(FieldKey(0x1B), -1);
    EXPECT_EQ(FieldKey('x'), -2);
  });
  // A negative entry.
  EXPECT_EQ(DigitEntry(-999), 0);
  // The entry is kept between calls, so their order matters. After the call with -999 digits are
  // subtracted: 4 gives -4, and 2 gives -4 x 10 - 2 = -42.
  EXPECT_EQ(DigitEntry(4), -4);
  EXPECT_EQ(DigitEntry(2), -42);
}

TEST_F(InteractionTest, ScrollBarClicksStepByLinesAndPages) {
  // The scroll record of a view: total, thumb size, then the position.
  alignas(4) uint8_t scroll[16] = {};
  // The position starts at byte 6, which is not aligned for an int32_t, so it is copied in and out
  // with memcpy.
  auto position = [&] {
    int32_t v;
    std::memcpy(&v, scroll + 6, 4);
    return v;
  };
  auto setPosition = [&](int32_t v) { std::memcpy(scroll + 6, &v, 4); };
  const int32_t total = 1000;
  std::memcpy(scroll, &total, 4);
  ParamDesc bar{.flags = kFieldVScroll, .minimum = 0, .maximum = 1000, .position = 1, .width = 31};
  // Pages are measured by this height of 300, not by the 200 of the view's object: two thirds are
  // 200, so 500 becomes 300 or 700, and a full page takes it to 200.
  ViewRec viewRecord{.width = 280, .height = 300};
  ObjectRec view{.flags = kView, .child = &viewRecord, .width = 280, .height = 200};
  // With kObjAbsoluteData the data is the address itself rather than an offset, which is why Show
  // can be given a null record.
  ObjectRec place{.flags = kPlacement | kObjAbsoluteData, .child = &bar, .data = reinterpret_cast<intptr_t>(scroll + 6),
                  .x = 300, .y = 0, .width = 16, .height = 200};
  // The list holds copies of view and place, but both copies of the view point to viewRecord, so
  // changing its kind in the loop reaches either one.
  ObjectRec kids[2] = {view, place};
  ObjectRec list{.flags = kGroup, .child = kids, .width = kWidth, .height = kHeight, .count = 2};
  Show(&list, nullptr);
  const struct {
    int y;
    uint16_t kind;
    int32_t before, after;
  } cases[] = {
      {5, 0, 500, 492},          // within 16 pixels of the top: a line back
      {195, 0, 500, 508},        // of the bottom: a line on
      {30, 0, 500, 300},         // before the thumb: two thirds of the view back
      {180, 0, 500, 700},        // after it: on
      {30, kViewFullPage, 500, 200},  // a full page for the full-page kind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    setPosition(c.before);
    viewRecord.kind = c.kind;
    In([&] {
      MouseAt(305, c.y);
      RetestFields() = true;
      ASSERT_EQ(FieldUnderMouse(), 1);
      ThePort().currentView = &view;
      FieldClick();
    });
    EXPECT_EQ(position(), c.after);
  }
}

TEST_F(InteractionTest, AScrollThumbFollowsTheMouseOverTheBarLessItsArrows) {
  alignas(4) uint8_t scroll[16] = {};
  const int32_t total = 1000, start = 500;
  std::memcpy(scroll, &total, 4);
  std::memcpy(scroll + 6, &start, 4);
  ParamDesc bar{.flags = kFieldVScroll, .minimum = 0, .maximum = 1000, .position = 1, .width = 31};
  ObjectRec place{.flags = kPlacement | kObjAbsoluteData, .child = &bar, .data = reinterpret_cast<intptr_t>(scroll + 6),
                  .x = 300, .y = 0, .width = 16, .height = 200};
  Show(&place, nullptr);
  int round = 0;
  // Each round of the tracking loop calls this once. Six rounds move the mouse down 7 pixels each,
  // 42 in all; the seventh releases the button at the same height, which ends the drag without
  // adding movement.
  ScriptStep() = [&] {
    ++round;
    // Sideways movement does not count for a vertical bar.
    if (round <= 6)
      MouseAt(308 - round, 100 + 7 * round);
    else
      MouseAt(302, 142, WM_LBUTTONUP);
  };
  In([&] {
    MouseAt(308, 100, WM_LBUTTONDOWN);
    InputSource() = 1;
    ASSERT_EQ(FieldUnderMouse(), 1);
    ASSERT_TRUE(OnBarFlag());
    FieldClick();
    InputSource() = 0;
  });
  int32_t now = 0;
  std::memcpy(&now, scroll + 6, 4);
  // 42 x 1000 / 168 = 250, so the position ends at 750.
  EXPECT_EQ(now, 500 + 42 * 1000 / (200 - 32));  // downwards, over the height less two arrows
}

TEST_F(InteractionTest, DraggingAValueFieldCountsTwoPixelsAStep) {
  // The steps are the total movement over the pixels a step: 5 rounds of 2 are 10 pixels, 5 steps,
  // 55. With the coarse modifier 20 pixels are two and a half steps of eight, and 53 is expected.
  const struct {
    const char* what;
    int16_t modifiers;
    int move;  // pixels a round, upwards
    int rounds;
    int result;
  } cases[] = {
      {"two pixels a step", 0, 2, 5, 55},
      {"one pixel a round: every second round a step", 0, 1, 6, 53},
      {"downwards", 0, -2, 4, 46},
      {"eight pixels a step with the coarse modifier", kModCoarse, 4, 5, 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    record[0] = 50;
    int round = 0;
    bool dragging = false;
    ScriptStep() = [&] {
      ++round;
      // ValueDragging is true only during the drag and false again once FieldClick returns, so the
      // script has to remember having seen it.
      dragging = dragging || ValueDragging();
      if (round <= c.rounds)
        MouseAt(20, 40 - c.move * round);
      else
        MouseAt(20, 40 - c.move * c.rounds, WM_LBUTTONUP);
    };
    // Moves the field to y 30 to 43 so that the press at (20, 40) falls inside it; it is put back
    // after the drag.
    places[0].y = 30;
    In([&] {
      MouseAt(20, 40, WM_LBUTTONDOWN);
      InputSource() = 1;
      RetestFields() = true;
      ASSERT_EQ(FieldUnderMouse(), 1);
      ASSERT_EQ(Current(), &numbers[0]);
      ModifierFlags() = c.modifiers;
      FieldClick();
      ModifierFlags() = 0;
      InputSource() = 0;
    });
    places[0].y = 10;
    EXPECT_EQ(record[0], c.result);
    EXPECT_TRUE(dragging);
    EXPECT_FALSE(ValueDragging());
  }
}

TEST_F(InteractionTest, ADoubleClickWithTheFineModifierShowsZero) {
  // The field shows the stored value plus the offset, so a shown zero is stored as -5; the minimum
  // must lie below that for the value to be allowed.
  numbers[0].minimum = -20;
  numbers[0].displayOffset = 5;
  const struct {
    int16_t clicks, modifiers;
    int8_t result;
  } cases[] = {{2, kModFine, -5}, {1, kModFine, 9}, {2, 0, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.clicks) + " clicks, modifiers " + std::to_string(c.modifiers));
    record[0] = 9;
    // Releases at the point of the press in the first round, so no movement can change the value
    // and only the click count and modifiers matter.
    ScriptStep() = [&] { MouseAt(20, 15, WM_LBUTTONUP); };
    In([&] {
      MouseAt(20, 15, WM_LBUTTONDOWN);
      InputSource() = 1;
      RetestFields() = true;
      ASSERT_EQ(FieldUnderMouse(), 1);
      // Set by hand after the lookup, since MouseAt sends just a single press.
      ClickCount() = c.clicks;
      ModifierFlags() = c.modifiers;
      DragFieldValue();
      ModifierFlags() = 0;
      ClickCount() = 1;
      InputSource() = 0;
    });
    // The byte is unsigned: -5 is held as 251 and must be read back as signed.
    EXPECT_EQ(static_cast<int8_t>(record[0]), c.result);
  }
}

TEST_F(InteractionTest, ATwoStateButtonWithoutBarFlagsToggles) {
  ParamDesc two{.flags = kFieldVBar, .minimum = 3, .maximum = 7};
  places[0].child = &two;
  // Starts at the minimum; each call then swaps it for the other end of the range, never a value
  // between 3 and 7.
  record[0] = 3;
  In([&] {
    MouseAt(20, 15);
    ASSERT_EQ(FieldUnderMouse(), 1);
    TrackSlider();
    EXPECT_EQ(record[0], 7);
    TrackSlider();
    EXPECT_EQ(record[0], 3);
  });
}

TEST_F(InteractionTest, SlidersScaleByTheRangeUnlessFine) {
  alignas(4) uint8_t value[4] = {};
  auto level = [&] {
    int32_t v;
    std::memcpy(&v, value, 4);
    return v;
  };
  // Ten pixels upwards are scaled by maximum over range, 10 x 1000 / 100 = 100; in the fine round
  // a pixel counts one, giving 10.
  ParamDesc bar{.flags = kFieldVBar, .minimum = 0, .maximum = 1000, .format = 0xFF, .position = 1, .width = 31,
                .barFlags = kBarUpward, .range = 100};
  ObjectRec place{.flags = kPlacement | kObjAbsoluteData, .child = &bar, .data = reinterpret_cast<intptr_t>(value),
                  .x = 150, .y = 50, .width = 20, .height = 120};
  Show(&place, nullptr);
  for (bool fine : {false, true}) {
    SCOPED_TRACE(fine);
    // Both rounds share the value, so the second must not start from the 100 left by the first.
    std::memset(value, 0, 4);
    host::SetKeyState(VK_MENU, fine);
    int round = 0;
    bool dragging = false;
    ScriptStep() = [&] {
      ++round;
      dragging = dragging || ValueDragging();
      // Sideways movement does not count for an upward bar.
      if (round <= 5)
        MouseAt(160 + round, 150 - 2 * round);
      else
        MouseAt(165, 140, WM_LBUTTONUP);
    };
    In([&] {
      MouseAt(160, 150, WM_LBUTTONDOWN);
      InputSource() = 1;
      ASSERT_EQ(FieldUnderMouse(), 1);
      EXPECT_TRUE(OnBarFlag());
      FieldClick();
      InputSource() = 0;
    });
    EXPECT_EQ(level(), fine ? 10 : 100);
    EXPECT_TRUE(dragging);
    EXPECT_FALSE(ValueDragging());
  }
}

}  // namespace

namespace {

TEST_F(InteractionTest, TheIdleStepRedrawsAFieldAskedForAndResetsTheFieldState) {
  In([&] {
    MouseAt(20, 15);
    ASSERT_EQ(FieldUnderMouse(), 1);
    // Changed directly in the record, so the window does not show 42 until something redraws the
    // field.
    record[0] = 42;
    std::vector<std::string> drawn;
    // The recorder refers to the local list, so it has to be removed before the body ends.
    kestrom::test::SetTextRecorder([&](int, int, const char* text) { drawn.emplace_back(text); });
    // Nothing asked for: nothing drawn.
    IdlePeriodic();
    EXPECT_TRUE(drawn.empty());
    FieldRedrawPending() = true;
    // An arbitrary value, unlike the 1 expected below, so that the reset can be seen.
    FieldClickState() = 99;
    IdlePeriodic();
    kestrom::test::SetTextRecorder(nullptr);
    EXPECT_FALSE(FieldRedrawPending());
    EXPECT_EQ(FieldClickState(), 1);  // no button down
    bool shown = false;
    // Looks for 42 within any of the drawn texts, as the number may be padded and other texts may
    // be drawn with it.
    for (const std::string& t : drawn) shown |= t.find("42") != std::string::npos;
    EXPECT_TRUE(shown);
  });
}

}  // namespace
