// The object walk: groups, arrays, placements and switches with their
// geometry and data pointers, the fixed leaves, the alerts of unknown kinds,
// command rows, and the targeted, data-range and flag passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrom/shell/tests/FieldWindow.h"

namespace {

using kestrom::testing::FieldWindowTest;

// What the recording leaves (kind 11) saw.
struct Visit {
  // Compared with the address of an ObjectRec, so a test can tell which of several identical
  // leaves was drawn.
  const void* object;
  int x, y, w, h;
  // The data pointer as the walk resolved it, after the offsets of the enclosing objects were
  // applied.
  const void* data;
};
// Filled in drawing order, so index i is the i-th leaf drawn. Nothing in Draw empties it, which is
// why a test that draws more than once clears it before each pass.
std::vector<Visit> gVisits;
// The size is not among the arguments of a leaf function. It is read from the port during the
// call, while the port still holds the values for this leaf.
void Record(void* object, int x, int y, void* data) {
  gVisits.push_back({object, x, y, ThePort().objectWidth, ThePort().objectHeight, data});
}
// Returns a fresh record by value. The visited address is therefore that of the array element or
// variable the result was stored in.
ObjectRec Leaf() { return ObjectRec{.flags = kLeafFunction, .function = Record}; }

class ObjectWalkTest : public FieldWindowTest {
 protected:
  void SetUp() override {
    FieldWindowTest::SetUp();
    gVisits.clear();
  }
  // Walks one root from origin 0,0, with data as the base that the records' data offsets are added
  // to. The clip is set first because the walk uses it to decide what to draw.
  void Draw(void* root, void* data) {
    void* list[] = {root};
    In([&] {
      ClipToWindow();
      DrawObjectTree(list, 0, 0, data, 1);
    });
  }
};

TEST_F(ObjectWalkTest, GroupsCountTheirChildrenOnce) {
  struct {
    ObjectRec kids[3];
    ObjectRec group;
  } before{{Leaf(), Leaf(), Leaf()}, {.flags = kGroup, .width = 100, .height = 50}};
  // The group starts with count 0, so the walk has to derive it. The three kids lie directly
  // before the group, and the distance from child to group is 3 records, the count expected below.
  before.group.child = before.kids;
  Draw(&before.group, nullptr);
  EXPECT_EQ(gVisits.size(), 3u);
  EXPECT_EQ(before.group.count, 3);
  // Children after the group: one child.
  struct {
    ObjectRec group;
    ObjectRec kids[3];
  } after{{.flags = kGroup, .width = 100, .height = 50}, {Leaf(), Leaf(), Leaf()}};
  // Here child points past the group, so no distance to the group can serve as a count and only
  // the first kid is drawn.
  after.group.child = after.kids;
  gVisits.clear();
  Draw(&after.group, nullptr);
  ASSERT_EQ(gVisits.size(), 1u);
  EXPECT_EQ(gVisits[0].object, &after.kids[0]);
  EXPECT_EQ(after.group.count, 1);
}

TEST_F(ObjectWalkTest, PlacementsInheritAndOffset) {
  uint8_t record[64] = {};
  uint8_t absolute[4] = {};
  ObjectRec leaf = Leaf();
  ObjectRec inner{.flags = kPlacement, .child = &leaf, .data = 8, .x = 5, .y = 6};  // width 0: inherited
  // Both absolute flags are set: data holds a real address instead of an offset, and x and y are
  // window coordinates. The group's data offset 4 and its origin 10,20 must not be added.
  ObjectRec fixed{.flags = kPlacement | kObjAbsoluteData | kObjAbsolutePosition, .child = &leaf,
                  .data = reinterpret_cast<intptr_t>(absolute), .x = 200, .y = 150, .width = 10, .height = 10};
  // The array holds copies, so the inherited width shows up in kids[0] while inner keeps its 0.
  ObjectRec kids[2] = {inner, fixed};
  ObjectRec group{.flags = kGroup, .child = kids, .data = 4, .x = 10, .y = 20, .width = 120, .height = 30, .count = 2};
  Draw(&group, record);
  ASSERT_EQ(gVisits.size(), 2u);
  // Offsets add up along the path: x is 10 + 5 and y is 20 + 6. The data offset is likewise 4 + 8,
  // giving record + 12.
  EXPECT_EQ(gVisits[0].x, 15);
  EXPECT_EQ(gVisits[0].y, 26);
  EXPECT_EQ(gVisits[0].w, 120);
  EXPECT_EQ(gVisits[0].h, 30);
  EXPECT_EQ(gVisits[0].data, record + 12);
  EXPECT_EQ(kids[0].width, 120);  // written back into the record
  EXPECT_EQ(gVisits[1].x, 200);
  EXPECT_EQ(gVisits[1].y, 150);
  EXPECT_EQ(gVisits[1].data, absolute);
}

TEST_F(ObjectWalkTest, ArraysDrawWhatTheClipShows) {
  uint8_t record[64] = {};
  struct {
    ObjectRec array;
    ObjectRec item;  // inline: the record after the array
  } a{{.flags = kHArray, .width = 100, .height = 10, .pitch = 16, .step = 4}, Leaf()};
  // The array's child is left null, so the walk must find the item behind the array record. The
  // check on a.array.child shows that it stores that address.
  void* list[] = {&a.array};
  const struct {
    int clipLeft, clipRight;
    std::vector<int> xs;
  } cases[] = {
      {0, 320, {0, 16, 32, 48, 64, 80}},
      {40, 320, {32, 48, 64, 80}},
      {0, 60, {0, 16, 32, 48}},
  };
  // A width of 100 at pitch 16 gives 6 whole items, at x 0 to 80. With clipLeft 40 the item at 32
  // still reaches to 48 and is drawn, while the one at 16 ends at 32 and is skipped. With
  // clipRight 60 the item at 48 is cut but drawn, and 64 lies outside.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clipLeft);
    gVisits.clear();
    In([&] {
      ClipToWindow();
      // The clip is narrowed after ClipToWindow, inside the same In block, so that the narrower
      // edges are the ones the walk sees.
      ThePort().clipLeft = c.clipLeft;
      ThePort().clipRight = c.clipRight;
      DrawObjectTree(list, 0, 0, record, 1);
    });
    ASSERT_EQ(gVisits.size(), c.xs.size());
    for (size_t i = 0; i < gVisits.size(); ++i) {
      EXPECT_EQ(gVisits[i].x, c.xs[i]);
      // Skipped items still advance the data pointer: the item at x 48 has index 3 and gets record
      // + 12, even if it is not among the first drawn.
      EXPECT_EQ(gVisits[i].data, record + c.xs[i] / 16 * 4);
      EXPECT_EQ(gVisits[i].w, 16);
    }
    EXPECT_EQ(a.array.child, &a.item);
  }
  EXPECT_EQ(a.array.count, 6);  // the extent over the pitch, every draw
}

TEST_F(ObjectWalkTest, SwitchesScopesAndHiddenObjects) {
  uint8_t value = 0;
  ParamDesc number{.flags = kFieldNumber, .minimum = 0, .maximum = 2};
  ObjectRec choices[3] = {Leaf(), Leaf(), Leaf()};
  ObjectRec* arrays[3] = {&choices[0], &choices[1], &choices[2]};
  const uint8_t counts[3] = {1, 1, 1};
  // For a switch, child is the field description that says how to read the value, not an object to
  // draw. The value indexes arrays and counts in parallel, so both need an entry for each value
  // from 0 to the maximum.
  ObjectRec sw{.flags = kValueSwitch, .child = &number, .arrays = arrays, .counts = counts};
  for (uint8_t v : {0, 1, 2, 3}) {
    SCOPED_TRACE(v);
    value = v;
    gVisits.clear();
    Draw(&sw, &value);
    // Value 3 is above the field's maximum of 2 and selects nothing, so the three-entry tables are
    // not read past their end.
    if (v > 2) {
      EXPECT_TRUE(gVisits.empty());
    } else {
      ASSERT_EQ(gVisits.size(), 1u);
      EXPECT_EQ(gVisits[0].object, &choices[v]);
    }
  }
  // A bit flag chooses between two arrays.
  ParamDesc flag{.flags = kFieldBitFlag, .mask = 4};
  sw.child = &flag;
  // The value 4 has the masked bit set. That selects entry 1, since a bit flag counts as 0 or 1
  // whatever its bit position.
  value = 4;
  gVisits.clear();
  Draw(&sw, &value);
  ASSERT_EQ(gVisits.size(), 1u);
  EXPECT_EQ(gVisits[0].object, &choices[1]);

  // A callback scope puts its callback in the port while its subtree draws.
  static ChangeCallback seen = nullptr;
  // A lambda without captures converts to a plain function pointer, so the pointer itself can be
  // compared with what the probe saw in the port.
  ChangeCallback mine = [](int32_t, int32_t, int32_t) { return 5; };
  ObjectRec probe{.flags = kLeafFunction,
                  .function = [](void*, int, int, void*) { seen = ThePort().changeCallback; }};
  ObjectRec scope{.flags = kCallbackScope | 0x40, .child = &probe, .changeFn = mine};
  Draw(&scope, nullptr);
  EXPECT_EQ(seen, mine);

  // Hidden objects are not drawn unless hidden objects are shown.
  ObjectRec hidden = Leaf();
  hidden.flags |= kObjHidden;
  gVisits.clear();
  Draw(&hidden, nullptr);
  EXPECT_TRUE(gVisits.empty());
  ShowHiddenObjects() = true;
  Draw(&hidden, nullptr);
  // The setting outlives the draw, so it is put back before anything else is walked.
  ShowHiddenObjects() = false;
  EXPECT_EQ(gVisits.size(), 1u);
}

TEST_F(ObjectWalkTest, UnknownKindsAlertAndTheWalkGoesOn) {
  ParamDesc odd{.flags = 0x1C};
  ObjectRec unknownCompound{.flags = 0x8F};
  ObjectRec unknownLeaf{.flags = 7, .width = 10, .height = 10};
  ObjectRec oddField{.flags = kPlacement, .child = &odd, .width = 10, .height = 10};
  ObjectRec leaf = Leaf();
  // The shadow raises an alert but its child is still drawn, unlike the unknown kinds before it.
  ObjectRec shadow{.flags = kShadow, .child = &leaf, .width = 10, .height = 10};
  ObjectRec kids[5] = {unknownCompound, unknownLeaf, oddField, shadow, Leaf()};
  ObjectRec group{.flags = kGroup, .child = kids, .width = 100, .height = 100, .count = 5};
  Draw(&group, nullptr);
  // The alerts come in the order of the kids. Reading them also empties the list, as the later
  // check expects only the alert of the failed search.
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[3][Undefined Recursion][EXIT]", "[3][Undefined ID End-Fixob][EXIT]",
                                                "[1][Undefined ID End-Value][EXIT]", "[1][Schatten!?][BAD]"}));
  EXPECT_EQ(gVisits.size(), 2u);  // the shadow's child and the last leaf
  ObjectSpec third{3, nullptr}, second{0x102, &third}, first{1, &second};
  // The mask is applied to the stored type before comparing: 0x102 & 0xFF is 2, so the second
  // entry matches. Under 0xFFFF it would not.
  EXPECT_EQ(FindObjectSpec(&first, 2, 0xFF), &second);
  EXPECT_EQ(FindObjectSpec(&first, 3, 0xFFFF), &third);
  EXPECT_EQ(FindObjectSpec(&first, 9, 0xFFFF), nullptr);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Spec not found][BAD]"});
}

TEST_F(ObjectWalkTest, CommandRowsAskTheirHandler) {
  static std::vector<uint16_t> words;
  words.clear();
  Objects().commandHandler = [](uint16_t word) -> int32_t {
    words.push_back(word);
    return 1;
  };
  ObjectRec row{.flags = kLeafMenuRow, .text = "Quantize", .leafFlags = 0x0385};
  ObjectRec place{.flags = kPlacement, .child = &row, .x = 0, .y = 0, .width = 150, .height = 14};
  Draw(&place, nullptr);
  Objects().commandHandler = nullptr;
  // The handler is asked once for each of the two bits in 0x0300, with the low part 0x05 joined to
  // it. The 0x80 bit of leafFlags is not passed on.
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0105, 0x0205}));
}

TEST_F(ObjectWalkTest, TargetedAndDataRangeRedraws) {
  static int draws[4];
  std::fill(std::begin(draws), std::end(draws), 0);
  // Four callback fields that count their draws by the byte they show.
  static uint8_t record[16];
  FieldCallbackFn count = [](int32_t op, int32_t, int32_t, ParamDesc*, void* data) -> int32_t {
    // Only draw operations count. The fields sit at record offsets 0, 4, 8 and 12, so dividing by
    // 4 gives the index of the place.
    if (op == kOpDraw) ++draws[(static_cast<uint8_t*>(data) - record) / 4];
    return 0;
  };
  ParamDesc field{.flags = kFieldCallback, .callback = count};
  ObjectRec places[4];
  for (int i = 0; i < 4; ++i)
    places[i] = ObjectRec{.flags = kPlacement, .child = &field, .data = (i % 2) * 4, .x = static_cast<int16_t>(i * 40),
                          .width = 30, .height = 12};
  // Each group covers 8 bytes from its own data offset: 0 to 7 for the first, 8 to 15 for the
  // second. A range redraw can be matched against these spans.
  ObjectRec groups[2] = {{.flags = kVisibleGroup, .child = &places[0], .data = 0, .width = 320, .height = 20,
                          .count = 2, .dataSize = 8},
                         {.flags = kVisibleGroup, .child = &places[2], .data = 8, .width = 320, .height = 20,
                          .count = 2, .dataSize = 8}};
  ObjectRec root{.flags = kGroup, .child = groups, .width = kWidth, .height = kHeight, .count = 2};
  Show(&root, record);
  // Returns the counts and zeroes them, so each expectation covers only the redraw just before it.
  auto counted = [&] {
    std::vector<int> v(std::begin(draws), std::end(draws));
    std::fill(std::begin(draws), std::end(draws), 0);
    return v;
  };
  In([&] { RedrawWindowObjects(); });
  EXPECT_EQ(counted(), (std::vector<int>{1, 1, 1, 1}));
  In([&] { RedrawFieldsInRange(record + 4, 2); });
  EXPECT_EQ(counted(), (std::vector<int>{0, 1, 0, 0}));
  In([&] { RedrawFieldsInRange(record + 8, 8); });  // the second group lies wholly inside
  EXPECT_EQ(counted(), (std::vector<int>{0, 0, 1, 1}));
  // The place's own offset is 0. That the count lands at index 2 shows the group's offset 8 was
  // applied, although only this one place is redrawn.
  In([&] { DrawView(&places[2]); });
  EXPECT_EQ(counted(), (std::vector<int>{0, 0, 1, 0}));
  In([&] { DrawView(&root); });
  EXPECT_EQ(counted(), (std::vector<int>{1, 1, 1, 1}));
  // Suspended redraws are dropped, except for the excepted list.
  Suspension().flag = 1;
  In([&] { DrawView(&places[0]); });
  EXPECT_EQ(counted(), (std::vector<int>{0, 0, 0, 0}));
  Suspension().list = &places[0];
  In([&] { DrawView(&places[0]); });
  EXPECT_EQ(counted(), (std::vector<int>{1, 0, 0, 0}));
  // The suspension is shared state, so it goes back to its defaults, or later redraws would be
  // dropped too.
  Suspension() = RedrawSuspension{};
}

TEST_F(ObjectWalkTest, ARangeRedrawWithABaseCopyEditsTheFields) {
  static std::vector<int32_t> notified;
  notified.clear();
  uint8_t record[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  const uint8_t copy[2] = {9, 0x10};
  ParamDesc number{.flags = kFieldNumber, .minimum = 0, .maximum = 127, .format = 3};
  ParamDesc flag{.flags = kFieldBitFlag, .style = 0x40, .mask = 0x10};
  ObjectRec places[3] = {{.flags = kPlacement, .child = &number, .data = 2, .width = 40, .height = 12},
                         {.flags = kPlacement, .child = &number, .data = 3, .x = 50, .width = 40, .height = 12},
                         {.flags = kPlacement, .child = &flag, .data = 5, .x = 100, .width = 40, .height = 12}};
  ObjectRec root{.flags = kGroup, .child = places, .width = kWidth, .height = kHeight, .count = 3};
  Show(&root, record);
  In([&] {
    // The redraw calls below are given no tree, so the port's object list has to name the root
    // first.
    ThePort().objectList = &root;
    // The range is the single byte at offset 2, which takes copy[0]. The field at offset 3 begins
    // just past it and must keep its 4.
    RedrawDataRange(record + 2, copy, 1);
    ToggleMask() = 0x10;
    RedrawDataRange(record + 5, copy, 1);
  });
  EXPECT_EQ(record[2], 9);
  EXPECT_EQ(record[3], 4);  // outside the range
  // The byte started at 0, and copy[0] is 9, which lacks bit 0x10. The result is the field's own
  // bit switched on, with no other bits of the 9 carried over.
  EXPECT_EQ(record[5], 0x10);
}

TEST_F(ObjectWalkTest, ObjectFlagsChangeInTheSubtree) {
  ObjectRec leaves[3] = {{.flags = kLeafText, .width = 40, .height = 12, .text = "a"},
                         {.flags = kLeafText | 0x0200, .x = 50, .width = 40, .height = 12, .text = "b"},
                         {.flags = kLeafText, .x = 100, .width = 40, .height = 12, .text = "c"}};
  ObjectRec target{.flags = kGroup, .child = leaves, .width = 150, .height = 20, .count = 2};
  ObjectRec root{.flags = kGroup, .child = &target, .width = kWidth, .height = kHeight, .count = 1};
  Show(&root, nullptr);
  In([&] {
    ThePort().objectList = &root;
    // The 1 sets the highlight bit and 0x0200 names the leaves to pass over, which is why the
    // second leaf stays unchanged.
    SetObjectFlags(&target, 1, kLeafHighlighted, 0x0200, 0);
  });
  EXPECT_EQ(leaves[0].flags, kLeafText | kLeafHighlighted);
  EXPECT_EQ(leaves[1].flags, kLeafText | 0x0200);
  EXPECT_EQ(leaves[2].flags, kLeafText);  // the group has two children only
  In([&] {
    ThePort().objectList = &root;
    // With 0 in place of 1 the same bit is cleared, and the first leaf returns to exactly its
    // starting flags.
    SetObjectFlags(&target, 0, kLeafHighlighted, 0, 0);
  });
  EXPECT_EQ(leaves[0].flags, kLeafText);
}

}  // namespace
