// The hyper (drum) editor's editing: the line over the events of a
// definition, bars moved between lanes, the tool box, and the same driven
// with the mouse in the window.
#include "kestrom/editors/tests/ArrangeTestSupport.h"

#include <algorithm>
#include <tuple>

#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/HyperConvert.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/HyperWindow.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/song/HyperSets.h"
#include "kestrom/song/Selection.h"

namespace {

using namespace arrange_test;

// Fixture with one launched sequence that the tests fill through Add and read back through Events.
// Positions are 32-bit numbers in 1/256 of a tick, counted from kBar1. 240 ticks are a 1/16 step
// and 3840 a bar. The default set's lanes begin at note 28, so a note's lane is its number minus
// 28 and the kick, note 36, is lane 8. Tests that use the mouse call OpenHyper first, since X and
// Y rely on the size, zoom and scroll it sets.
class HyperEditorTest : public ArrangeTest {
 protected:
  void SetUp() override {
    ArrangeTest::SetUp();
    // A flag outside the fixture, so TearDown has to clear it again or it would stay set for tests
    // that run later in the same process.
    AuditionSuppressed() = true;
    Launch(1, kBar1, 2 * kBar, kRootFolder, &seq_);
  }
  void TearDown() override {
    AuditionSuppressed() = false;
    ArrangeTest::TearDown();
  }
  // An event of a status, data byte and value at a tick of the sequence.
  uint8_t* Add(int32_t ticks, uint8_t status, int data1, int value, int32_t lengthTicks = 60) {
    // The low byte of the first cell is the status and the upper 24 bits are the position, left
    // zero here because the insertion gets the position as its own argument. Byte 4 is the value.
    // Byte 5 is the first data byte, with bit 7 as the selection flag.
    uint8_t e[3 * kCellSize] = {};
    Put32(e, status);
    e[4] = static_cast<uint8_t>(value);
    e[5] = static_cast<uint8_t>(data1);
    if ((status & 0xF0) == kStatusNote) {
      // A note has a second cell with its length as a negative number plus 128. The default of 60
      // ticks is 60 · 256 = 15360, stored as -15232. Other events go straight to the end cell, so
      // they take two cells instead of three.
      Put32(e + kCellSize, (0u - static_cast<uint32_t>(lengthTicks << 8)) + 128);
      Put32(e + 2 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
      NoteLengthOverride() = lengthTicks << 8;
    } else {
      Put32(e + kCellSize, static_cast<uint32_t>(kRecordEndCell));
    }
    uint8_t* n = InsertEventIntoSeq(kSeqTable, seq_, kBar1 + (ticks << 8), e, false);
    // The override is global, so it is put back to 0 after each insertion. Otherwise the length of
    // this note would still be set when something else inserts one.
    NoteLengthOverride() = 0;
    // The event starts deselected whatever the insertion left in bit 7. Tests that want it
    // selected set the bit themselves through the returned pointer.
    if (n) n[5] &= 0x7F;
    return n;
  }
  // One event as the tests compare it, with ticks counted from bar 1. The defaulted comparison
  // lets whole vectors go into EXPECT_EQ, and GoogleTest finds PrintTo to show the differing
  // events, the status in hex.
  struct Ev {
    int32_t ticks;
    int status, data1, value;
    bool selected;
    bool operator==(const Ev&) const = default;
    friend void PrintTo(const Ev& e, std::ostream* os) {
      *os << "{" << e.ticks << ", 0x" << std::hex << e.status << std::dec << ", " << e.data1 << ", " << e.value
          << ", " << e.selected << "}";
    }
  };
  // Walks the sequence's list in its stored order, so an expected vector also checks that the
  // events are sorted. Records with a status below 0x80 and notes of velocity 0 are left out. The
  // low byte is masked off the first cell before the position is turned into ticks.
  std::vector<Ev> Events() {
    std::vector<Ev> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e))
      if (e[0] >= 0x80 && !((e[0] & 0xF0) == kStatusNote && e[4] == 0))
        out.push_back({((Get32(e) & ~0xFF) - kBar1) >> 8, e[0], EventData1(e), e[4], IsSelected(e)});
    return out;
  }
  // A definition of controller 7 with the template (Grid 1/16, all channels).
  static std::array<uint8_t, kDefinitionSize> Volume() {
    std::array<uint8_t, kDefinitionSize> d{};
    MakeTemplateDefinition(d.data());
    return d;
  }
  // The controller template with two fields replaced, so grid, channel and the rest are the same
  // as in Volume and a different result comes from the status and the note number alone.
  static std::array<uint8_t, kDefinitionSize> Kick() {
    std::array<uint8_t, kDefinitionSize> d = Volume();
    d[DefField::Status] = kStatusNote;
    d[DefField::Data1] = 36;
    return d;
  }
  // Ticks to a position inside the sequence. Tick 240 gives kBar1 + 61440. For a place in the song
  // the sequence's start has to be added, as X does.
  static int32_t At(int32_t ticks) { return kBar1 + (ticks << 8); }

  // Brings the window to a fixed size, zoom and scroll so that pixel positions can be worked out.
  // The view is changed only after the first Step, and a second Step follows so that the window
  // has handled the new values before a test clicks. Returns null if the window did not open,
  // which callers assert on.
  WindowRec* OpenHyper() {
    WindowRec* h = OpenWindowByClass(kHyperClassWord, seq_);
    if (!h) return nullptr;
    SetWindowPos(h->window, nullptr, 0, 0, 900, 700, SWP_NOZORDER);
    Step();
    EditorView* v = WindowView(h);
    v->editor.vZoom = 24;  // lanes of 58 pixels
    v->editor.vScroll = 0;
    v->editor.hScroll = 0;
    Step();
    return h;
  }
  // The view measures in song positions while events count from their sequence, hence the added
  // start. The extra pixel puts the pointer just inside the bar instead of on its left edge.
  int X(WindowRec* h, int32_t ticks) { return XFromPos(WindowView(h), At(ticks) + GetSeqStart(seq_)) + 1; }
  // The y of a value in a lane of 56 pixels inside.
  int Y(WindowRec* h, int lane, int fromBottom) {
    return LaneTop(WindowView(h), h->window, lane) + 58 - 1 - fromBottom;
  }

  int32_t seq_ = -1;
};

// Outside the two ends the nearer end's value holds: x = 150 still gives 110 and x = -5 gives 10.
// When both ends lie at the same x there is no width to divide by, and the last row expects the
// second value, 90.
TEST_F(HyperEditorTest, InterpolateRunsLinearlyAndStaysBetweenTheEnds) {
  const std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> cases[] = {
      // x, x0, v0, x1, v1, value
      {0, 0, 10, 100, 110, 10},   {50, 0, 10, 100, 110, 60},  {100, 0, 10, 100, 110, 110},
      {150, 0, 10, 100, 110, 110}, {-5, 0, 10, 100, 110, 10},  {25, 0, 100, 100, 0, 75},
      {7, 7, 40, 7, 90, 90},
  };
  for (auto [x, x0, v0, x1, v1, want] : cases) EXPECT_EQ(Interpolate(x, x0, v0, x1, v1), want) << x << " " << x0;
}

// Each row empties the sequence, adds its own events, applies one line with the controller 7
// definition and compares what is left. The line holds its two positions, their values and the
// mode flags. On an empty range the grid of 240 ticks gives 120 · 240 / 960 = 30 more at each
// step. A flat line leaves one event because later steps would repeat its value.
TEST_F(HyperEditorTest, TheLineSetsTheValuesOfItsRangeAndCreatesControllersWhereNoneWere) {
  struct Case {
    const char* what;
    std::vector<std::tuple<int32_t, int, int, bool>> before;  // ticks, controller, value, selected
    HyperLine line;
    std::vector<Ev> after;
  };
  // Two rows need care. With kLineCreate, tick 240 is expected twice, since creation does not skip
  // a step that already has an event. With kLineScale a value is multiplied by the line and
  // divided by the line's start: at tick 480 the line is 30, so 100 · 30 / 40 = 75, and at 960 it
  // is 100 · 20 / 40 = 50.
  const Case cases[] = {
      {"an empty range gets an event at each grid step where the value changes",
       {},
       {At(0), At(960), 0, 120, 0},
       {{0, 0xB0, 7, 0, true}, {240, 0xB0, 7, 30, true}, {480, 0xB0, 7, 60, true}, {720, 0xB0, 7, 90, true},
        {960, 0xB0, 7, 120, true}}},
      {"drawn from right to left the same",
       {},
       {At(960), At(0), 120, 0, 0},
       {{0, 0xB0, 7, 0, true}, {240, 0xB0, 7, 30, true}, {480, 0xB0, 7, 60, true}, {720, 0xB0, 7, 90, true},
        {960, 0xB0, 7, 120, true}}},
      {"a flat line creates one event",
       {},
       {At(0), At(960), 50, 50, 0},
       {{0, 0xB0, 7, 50, true}}},
      {"events in the range change, none are created, others stay",
       {{240, 7, 5, false}, {720, 7, 5, false}, {1200, 7, 5, false}, {480, 10, 5, false}},
       {At(0), At(960), 0, 120, 0},
       {{240, 0xB0, 7, 30, true}, {480, 0xB0, 10, 5, false}, {720, 0xB0, 7, 90, true}, {1200, 0xB0, 7, 5, false}}},
      {"with Control events are created as well",
       {{240, 7, 5, false}},
       {At(0), At(480), 0, 60, kLineCreate},
       {{0, 0xB0, 7, 0, true}, {240, 0xB0, 7, 30, true}, {240, 0xB0, 7, 30, true}, {480, 0xB0, 7, 60, true}}},
      {"only the selected ones in the selected mode",
       {{240, 7, 5, true}, {720, 7, 5, false}},
       {At(0), At(960), 0, 120, kLineSelected},
       {{240, 0xB0, 7, 30, true}, {720, 0xB0, 7, 5, false}}},
      {"scaled by the line over its start value",
       {{0, 7, 100, false}, {480, 7, 100, false}, {960, 7, 100, false}},
       {At(0), At(960), 40, 20, kLineScale},
       {{0, 0xB0, 7, 100, true}, {480, 0xB0, 7, 75, true}, {960, 0xB0, 7, 50, true}}},
  };
  for (const Case& c : cases) {
    // The sequence is shared by the rows, so the events of the row before are cleared and the list
    // compacted before new ones go in.
    ClearAllEvents(kSeqTable, seq_, 0);
    CompactEvents(kSeqTable, seq_, false);
    for (auto [ticks, cc, value, selected] : c.before)
      if (uint8_t* e = Add(ticks, 0xB0, cc, value); e && selected) e[5] |= 0x80;
    const auto def = Volume();
    ApplyHyperLine(kSeqTable, seq_, def.data(), c.line);
    EXPECT_EQ(Events(), c.after) << c.what;
  }
}

// The line runs from 0 to 90. At tick 0 it would give velocity 0, which is raised to 1, and at 480
// it gives 45. The note at 960 is inside the range but has another number, so it keeps its
// velocity and stays deselected. Nothing is created even though kLineCreate is set.
TEST_F(HyperEditorTest, OverNotesTheLineOnlyChangesVelocitiesAndKeepsThemAboveZero) {
  Add(0, kStatusNote, 36, 100);
  Add(480, kStatusNote, 36, 100);
  Add(960, kStatusNote, 38, 100);  // another lane
  const auto def = Kick();
  const HyperLineResult r = ApplyHyperLine(kSeqTable, seq_, def.data(), HyperLine{At(0), At(960), 0, 90, kLineCreate});
  EXPECT_EQ(r.changed, 2);
  EXPECT_EQ(r.created, 0);
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0x90, 36, 1, true}, {480, 0x90, 36, 45, true}, {960, 0x90, 38, 100, false}}));
}

// A moved bar takes the note number of the lane it lands on, and that lane's channel unless the
// lane is set to all channels. Its position changes by the new lane's Delay minus the old one's.
// If the target lane is outside the set or of another kind, the event stays as it was.
TEST_F(HyperEditorTest, BarsMovedByLanesTakeTheOtherDefinitionAndItsDelay) {
  uint8_t* set = HyperSetBlock(0);
  ASSERT_NE(set, nullptr);
  // A controller lane at the end, with a Delay on the snare lane.
  ASSERT_GE(InsertDefinition(0, kAppendDefinition, false), 0);
  // The set is fetched again because the insertion above changed it, and the pointer from before
  // is not used past that point.
  set = HyperSetBlock(0);
  // With 30 ticks on lane 38 alone, a bar that enters it goes from 480 to 510 and a bar that
  // leaves it goes from 480 to 450.
  Put16(DefinitionRecord(set, 38 - 28) + DefField::Delay, 30);
  DefinitionRecord(set, 39 - 28)[DefField::Cha] = 9;  // the hand clap on channel 10
  struct Case {
    const char* what;
    int data1;
    uint8_t status;
    int lanes;
    Ev after;
  };
  // The kit covers notes 28 to 87 in lanes 0 to 59, and the inserted controller 7 lane is lane 60.
  // That makes 87 the last note lane, one step above a controller, while 29 moved by -5 would land
  // on lane -4.
  const Case cases[] = {
      {"one lane down: the next note, all channels keep theirs", 36, 0x92, 1, {480, 0x92, 37, 90, true}},
      {"to a lane with its channel", 36, 0x92, 3, {480, 0x99, 39, 90, true}},
      {"by the Delay difference", 36, 0x90, 2, {510, 0x90, 38, 90, true}},
      {"back up takes the Delay off again", 38, 0x90, -1, {450, 0x90, 37, 90, true}},
      {"outside the set it stays", 29, 0x90, -5, {480, 0x90, 29, 90, true}},
      {"a note never goes to a controller lane", 87, 0x90, 1, {480, 0x90, 87, 90, true}},
      {"the first lane moves as well", 28, 0x90, 1, {480, 0x90, 29, 90, true}},
      {"past the last lane it stays", 7, 0xB0, 1, {480, 0xB0, 7, 90, true}},
  };
  for (const Case& c : cases) {
    ClearAllEvents(kSeqTable, seq_, 0);
    CompactEvents(kSeqTable, seq_, false);
    Add(480, c.status, c.data1, 90)[5] |= 0x80;
    // An unselected note ahead of the moved one, to show that the move goes by selection and not
    // by lane or position.
    Add(0, 0x90, 50, 90);  // not selected: stays
    MoveEventsByLanes(seq_, HyperSetBlock(0), c.lanes);
    const std::vector<Ev> events = Events();
    EXPECT_EQ(events, (std::vector<Ev>{{0, 0x90, 50, 90, false}, c.after})) << c.what;
  }
}

// Height 56 sets 127 and height 14 sets 31, so the four notes 480 ticks apart fall by 96 / 3 = 32
// each: 127, 95, 63, 31. The stop at tick 700 on the way has no influence, as only the ends of the
// line count. One undo brings back the four velocities, so the whole line is a single undo step.
TEST_F(HyperEditorTest, TheLineToolOfTheToolBoxDrawsAcrossTheKickLane) {
  for (int32_t t : {0, 480, 960, 1440}) Add(t, kStatusNote, 36, 100);
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  EditorView* v = WindowView(h);
  // The tool box's Line button takes the left button's tool.
  const RECT line = HyperToolButton(v, h->window, kLineTool);
  ASSERT_GT(line.right, line.left);
  Click(h, {(line.left + line.right) / 2, (line.top + line.bottom) / 2});
  EXPECT_EQ(v->editor.leftTool, kLineTool);
  const int lane = 36 - 28;
  // Checks first that the computed height falls in the kick's lane. If the layout changed, the
  // test stops here instead of failing later with puzzling velocities.
  ASSERT_EQ(LaneAtY(v, h->window, Y(h, lane, 28)), lane);
  // Pressed at the start, released, moved, clicked at the end.
  using kestrom::test::MouseStep;
  DragSteps(h, {MouseStep{{X(h, 0), Y(h, lane, 56)}}, MouseStep{{X(h, 0), Y(h, lane, 56)}, 0, 0},
                MouseStep{{X(h, 700), Y(h, lane, 30)}, 0, 0}, MouseStep{{X(h, 1440), Y(h, lane, 14)}, 0, 0},
                MouseStep{{X(h, 1440), Y(h, lane, 14)}}});
  EXPECT_TRUE(Alerts().empty());
  // 127 at the start, 14 · 127 / 56 = 31 at the end, nothing created.
  EXPECT_EQ(Events(), (std::vector<Ev>{{0, 0x90, 36, 127, true},
                                       {480, 0x90, 36, 95, true},
                                       {960, 0x90, 36, 63, true},
                                       {1440, 0x90, 36, 31, true}}));
  EXPECT_STREQ(UndoLabel(), "Drum Editing");
  PerformUndo();
  for (const Ev& e : Events()) EXPECT_EQ(e.value, 100);
}

// The drag goes 240 ticks to the right and 58 pixels down, which is one grid step and one lane, so
// note 36 at 480 becomes note 37 at 720. The second drag reverses the lane and goes one more step
// to the right, ending as note 36 at 960.
TEST_F(HyperEditorTest, ControlDragMovesABarToTheNextLaneAndByTheGrid) {
  Add(480, kStatusNote, 36, 100);
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  EditorView* v = WindowView(h);
  // Tool 0 is the pointer. It is set directly so that the drag takes hold of the bar, whatever
  // tool a new window starts with.
  v->editor.leftTool = 0;
  const int lane = 36 - 28;
  const int y = Y(h, lane, 10);
  Drag(h, {{X(h, 480), y}, {X(h, 600), y + 30}, {X(h, 720), y + 58}}, kModControl);
  // A copy stays; the original went one lane down and a grid step on.
  EXPECT_EQ(Events(), (std::vector<Ev>{{480, 0x90, 36, 100, false}, {720, 0x90, 37, 100, true}}));
  EXPECT_STREQ(UndoLabel(), "Drag");
  // Without Control, Shift with the button held moves without a copy.
  Drag(h, {{X(h, 720), Y(h, lane + 1, 10)}, {X(h, 960), Y(h, lane, 10)}}, kModShift);
  EXPECT_EQ(Events(), (std::vector<Ev>{{480, 0x90, 36, 100, false}, {960, 0x90, 36, 100, true}}));
}

// Copies two definitions from set 0 and pastes them into an empty new set. The commands are given
// no set number, so the window's view has to be pointed at the new set before the paste.
TEST_F(HyperEditorTest, CopiedDefinitionsPasteIntoAnotherSetAndTheKeysRunTheDrumCommands) {
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  SelectDefinition(HyperSetBlock(0), 36 - 28, false);
  SelectDefinition(HyperSetBlock(0), 38 - 28, true);
  ASSERT_EQ(CopyDefinitionCommand(0), 1);
  const int other = NewHyperSet(false);
  ASSERT_GT(other, 0);
  WindowView(h)->editor.hyperSetNumber = static_cast<int16_t>(other);
  // With 0x100 the command reports that a paste is possible and leaves the set alone. The count of
  // 2 after the real paste shows that this call added nothing.
  EXPECT_EQ(PasteDefinitionCommand(0x100), 1);
  ASSERT_EQ(PasteDefinitionCommand(0), 1);
  uint8_t* set = HyperSetBlock(other);
  ASSERT_EQ(DefinitionCount(set), 2);
  EXPECT_EQ(DefinitionRecord(set, 0)[DefField::Data1], 36);
  EXPECT_EQ(DefinitionRecord(set, 1)[DefField::Data1], 38);
  EXPECT_EQ(CountedName(set + DefField::Name), HyperDrumName(36));  // the current one
  EXPECT_STREQ(UndoLabel(), "Paste Event Definition");
  EXPECT_TRUE(Alerts().empty());
  // The Drum menu's Delete and Create on the new set.
  SelectAllDefinitionsCommand(0);
  DeleteDefinitionCommand(0);
  EXPECT_EQ(DefinitionCount(HyperSetBlock(other)), 0);
  CreateDefinitionCommand(0);
  EXPECT_EQ(DefinitionCount(HyperSetBlock(other)), 1);
}

// Covers the three ways a parameter row handles its value: as text, by steps and from typed input.
// The stored value and the text can differ. Channel 2 shows as 3, for example, and typing 10 for
// the channel stores 9.
TEST_F(HyperEditorTest, ParameterRowsShowStepAndTakeTypedValues) {
  auto d = Volume();
  d[DefField::Cha] = 2;
  const std::vector<std::string> texts = {"1/16", "6", "0", "0", "240", "Control", "3", "7"};
  for (int row = 0; row < kDefinitionRows; ++row) EXPECT_EQ(DefinitionRowText(d.data(), row), texts[row]) << row;
  // Steps stop at the ends of a row's range: 16 for row 1 at the top and 1 at the bottom, 0xE0 for
  // the status. The status moves by 0x10 a step and row 4 by 10, so two steps take 240 to 260. For
  // the channel and the first data byte, "all" lies just below 0, so one step up from it gives 0.
  const std::tuple<int, int32_t, int, int32_t> steps[] = {
      // row, value, steps, result
      {0, -6, 1, -5},   {0, 0, 3, 0},         {1, 16, 1, 16},     {1, 6, -9, 1},     {3, 10, -20, -10},
      {4, 240, 2, 260}, {5, 0xB0, 1, 0xC0},   {5, 0xE0, 1, 0xE0}, {5, 0x90, -1, 0x80}, {6, 0, -1, kAllBit},
      {6, kAllBit, 1, 0}, {7, 127, 1, 127},   {7, 0, -1, kAllBit},
  };
  for (auto [row, value, n, want] : steps) EXPECT_EQ(StepDefinitionRow(row, value, n), want) << row << " " << value;
  // The grid is typed as a plain number and stored as a negative one, 8 as -8. The status can be
  // typed as a name or in hex after a dollar sign, but 16 is refused. A note name works for the
  // first data byte, 200 is cut to 127, and empty input is refused.
  const std::tuple<int, const char*, bool, int32_t> typed[] = {
      {0, "8", true, -8},       {1, "12", true, 12},      {3, "-30", true, -30},   {5, "pitchbd", true, 0xE0},
      {5, "$90", true, 0x90},   {5, "16", false, 0},      {6, "all", true, kAllBit}, {6, "10", true, 9},
      {7, "C3", true, 60},      {7, "", false, 0},        {7, "200", true, 127},
  };
  for (auto [row, text, ok, want] : typed) {
    int32_t v = 0;
    EXPECT_EQ(ParseDefinitionRow(row, text, &v), ok) << row << " " << text;
    if (ok) {
      EXPECT_EQ(v, want) << row << " " << text;
    }
  }
}

// Follows one edit through three effects: the fields of the selected definitions, the events those
// definitions cover, and the copy of the current definition at the head of the set. The return
// value is the number of definitions changed, with 0 for an unknown set or row.
TEST_F(HyperEditorTest, AnEditGoesToEverySelectedDefinitionAndADelayMovesItsEvents) {
  uint8_t* set = HyperSetBlock(0);
  SelectDefinition(set, 36 - 28, false);
  SelectDefinition(set, 38 - 28, true);
  Add(480, kStatusNote, 36, 100)[5] |= 0x80;
  Add(960, kStatusNote, 38, 100);
  Add(960, kStatusNote, 40, 100);  // its definition is not selected
  SelectDefinition(set, 0, true);
  // Nothing for a set or a row that does not exist.
  EXPECT_EQ(EditDefinitionParameter(7, seq_, 1, 16), 0);
  EXPECT_EQ(EditDefinitionParameter(0, seq_, kDefinitionRows, 16), 0);
  // Penwidth to the three; the events keep their selection.
  EXPECT_EQ(EditDefinitionParameter(0, seq_, 1, 16), 3);
  EXPECT_TRUE(Events().front().selected);
  set = HyperSetBlock(0);
  EXPECT_EQ(DefinitionRecord(set, 0)[DefField::Penwidth], 16);
  EXPECT_EQ(DefinitionRecord(set, 36 - 28)[DefField::Penwidth], 16);
  EXPECT_EQ(DefinitionRecord(set, 38 - 28)[DefField::Penwidth], 16);
  EXPECT_EQ(DefinitionRecord(set, 40 - 28)[DefField::Penwidth], 6);
  EXPECT_EQ(set[DefField::Penwidth], 16);  // the current definition
  // Takes the lowest lane out of the selection again by writing its field, which leaves the
  // definitions of notes 36 and 38 for the edits that follow.
  DefinitionRecord(set, 0)[DefField::Selected] = 0;
  // A Delay of 30 ticks moves the events of both; all end deselected.
  EditDefinitionParameter(0, seq_, 3, 30);
  // The note at 960 with number 40 has no selected definition, so it stays and now comes before
  // the snare, which moved from 960 to 990. The expected order shows that the list is sorted again
  // after the shift.
  EXPECT_EQ(Events(), (std::vector<Ev>{{510, 0x90, 36, 100, false}, {960, 0x90, 40, 100, false},
                                       {990, 0x90, 38, 100, false}}));
  // A channel: the status takes it.
  EditDefinitionParameter(0, seq_, 6, 9);
  // A set is a row of records of kDefinitionSize bytes. Record 0 is a copy of the current
  // definition, record 1 holds the fields of the set itself, and the lanes start at record 2. Lane
  // 8 is therefore record 10.
  EXPECT_EQ(HyperSetBlock(0)[kDefinitionSize * (2 + 36 - 28) + DefField::Status], 0x99);
  // -1- renames a definition with its automatic name only.
  SelectDefinition(HyperSetBlock(0), 37 - 28, false);
  // The name before the edit is kept to compare with. It is not the automatic one, so changing the
  // note to 61 leaves it alone. Once the lane has been renamed to its automatic name, the next
  // change, to 62, brings a new name along, in the lane and in the copy at the head of the set.
  const std::string kept = CountedName(DefinitionRecord(HyperSetBlock(0), 37 - 28) + DefField::Name);
  EditDefinitionParameter(0, seq_, 7, 61);
  EXPECT_EQ(CountedName(DefinitionRecord(HyperSetBlock(0), 37 - 28) + DefField::Name), kept);
  ASSERT_EQ(RenameDefinitions(0, seq_, AutoNameDefinition(DefinitionRecord(HyperSetBlock(0), 37 - 28), seq_, true).c_str()), 1);
  EditDefinitionParameter(0, seq_, 7, 62);
  uint8_t* d = DefinitionRecord(HyperSetBlock(0), 37 - 28);
  EXPECT_EQ(CountedName(d + DefField::Name), AutoNameDefinition(d, seq_, true));
  EXPECT_EQ(CountedName(HyperSetBlock(0) + DefField::Name), AutoNameDefinition(d, seq_, true));
}

// Checks how names are formed and stored. Controllers and notes take their own names, channel
// messages without a number have fixed ones, and a status without a name gives "New Definition"
// or, when the last argument is false, an empty string.
TEST_F(HyperEditorTest, AutomaticNamesAndRenaming) {
  auto d = Volume();
  // The name's text: a leading blank and at most 14 characters.
  const auto field = [](std::string t) {
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return " " + t.substr(0, 14);
  };
  const std::tuple<uint8_t, uint8_t, std::string> names[] = {
      {0xB0, 7, field(ControllerName(7))}, {0xC0, kAllBit, " Program"},      {0xD0, kAllBit, " Pressure"},
      {0xE0, kAllBit, " PitchBend"},       {0xA0, 5, " New Definition"},     {0x90, 60, field(NoteName(60))},
  };
  for (auto [status, one, want] : names) {
    d[DefField::Status] = status;
    d[DefField::Data1] = one;
    EXPECT_EQ(AutoNameDefinition(d.data(), seq_, true), want) << int{status};
  }
  d[DefField::Status] = 0xA0;
  EXPECT_EQ(AutoNameDefinition(d.data(), seq_, false), "");
  SelectDefinition(HyperSetBlock(0), 3, false);
  SelectDefinition(HyperSetBlock(0), 4, true);
  // Leading blanks shrink to one and 14 characters follow. The cut falls after "A rather long ",
  // so the stored name keeps its blank at the end. Both selected definitions are renamed and the
  // current one's copy follows.
  EXPECT_EQ(RenameDefinitions(0, seq_, "  A rather long drum name"), 2);
  EXPECT_EQ(CountedName(DefinitionRecord(HyperSetBlock(0), 3) + DefField::Name), " A rather long ");
  EXPECT_EQ(CountedName(DefinitionRecord(HyperSetBlock(0), 4) + DefField::Name), " A rather long ");
  EXPECT_EQ(CountedName(HyperSetBlock(0) + DefField::Name), " A rather long ");
  RenameHyperSet(0, "Kit");
  EXPECT_EQ(CountedName(HyperSetBlock(0) + kDefinitionSize + SetField::Name), " Kit");
}

// The window looks at the sequence's selected event when the posted update is handled in Step. The
// same update is posted twice, first with Auto Define off, where the set keeps its 60 definitions,
// then with it on, where a definition for the event is added as lane 60.
TEST_F(HyperEditorTest, WithAutoDefineAnEventSelectedElsewhereGetsADefinition) {
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  Add(0, 0xB3, 10, 64)[5] |= 0x80;  // pan on channel 4, in no lane
  PostUpdateEx(1075, nullptr, seq_, nullptr, nullptr);
  Step();
  EXPECT_EQ(DefinitionCount(HyperSetBlock(0)), 60);  // Auto Define is off
  HyperSetBlock(0)[kDefinitionSize + SetField::Flags] |= kSetAutoDefine;
  PostUpdateEx(1075, nullptr, seq_, nullptr, nullptr);
  Step();
  uint8_t* set = HyperSetBlock(0);
  ASSERT_EQ(DefinitionCount(set), 61);
  const uint8_t* d = DefinitionRecord(set, 60);
  EXPECT_EQ(d[DefField::Status], 0xB3);
  EXPECT_EQ(d[DefField::Cha], 3);
  EXPECT_EQ(d[DefField::Data1], 10);
  EXPECT_EQ(d[DefField::Value], 192);
  EXPECT_EQ(d[DefField::Selected], 1);
  EXPECT_EQ(CountedName(d + DefField::Name), AutoNameDefinition(d, seq_, true));
  EXPECT_EQ(DefinitionLaneOf(set, FirstHead(ObjectEvents(GetSeq(seq_)))), 60);
  // A pitch bend's definition takes all its values.
  Add(480, 0xE0, 0, 64)[5] |= 0x80;
  // The pan event from before is still selected. The selection is cleared and set again on the
  // pitch bend alone, so that the update has just one event to define.
  DeselectEvents(ObjectEvents(GetSeq(seq_)));
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e))
    if ((e[0] & 0xF0) == 0xE0) e[5] |= 0x80;
  PostUpdateEx(1075, nullptr, seq_, nullptr, nullptr);
  Step();
  set = HyperSetBlock(0);
  ASSERT_EQ(DefinitionCount(set), 62);
  // In a pitch bend the first data byte is the fine part of the bend and not a number that tells
  // events apart, so the definition must accept any value there.
  EXPECT_EQ(DefinitionRecord(set, 61)[DefField::Data1], kAllBit);
  EXPECT_EQ(CountedName(DefinitionRecord(set, 61) + DefField::Name), " PitchBend");
}

// The source lane takes controller 7 on all channels, so the events on channels 3 and 6 are both
// converted. Each gets the new number and channel and moves by the 20 ticks of Delay, from 0 to 20
// and from 480 to 500, and keeps its value. Pan at the same tick and the kick are not covered by
// the lane and stay.
TEST_F(HyperEditorTest, ConvertingADefinitionTurnsItsEventsIntoTheOthers) {
  // A volume lane (controller 7, all channels) at the end of the kit.
  const int at = InsertDefinition(0, kAppendDefinition, false);
  ASSERT_GE(at, 0);
  // InsertDefinition counts records from the start of the set, including the two ahead of the
  // lanes, so the lane number is 2 less.
  const int lane = at - 2;
  Add(0, 0xB2, 7, 100);
  Add(480, 0xB5, 7, 90);
  Add(480, 0xB5, 10, 90);  // pan: another definition
  Add(960, kStatusNote, 36, 100);
  // To modulation on channel 1, 20 ticks later.
  auto to = Volume();
  to[DefField::Data1] = 1;
  to[DefField::Cha] = 0;
  Put16(to.data() + DefField::Delay, 20);
  EXPECT_EQ(ApplyConvertDefinition(0, lane, seq_, to.data(), false), 2);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_STREQ(UndoLabel(), "Convert Definition");
  EXPECT_EQ(Events(), (std::vector<Ev>{{20, 0xB0, 1, 100, true}, {480, 0xB5, 10, 90, false},
                                       {500, 0xB0, 1, 90, true}, {960, 0x90, 36, 100, false}}));
  const uint8_t* d = DefinitionRecord(HyperSetBlock(0), lane);
  EXPECT_EQ(d[DefField::Data1], 1);
  EXPECT_EQ(d[DefField::Status], 0xB0);
  EXPECT_EQ(Get16(d + DefField::Delay), 20);
  EXPECT_EQ(CountedName(d + DefField::Name), " Volume");  // the name stays
  // "all" as the first data byte keeps the events' own.
  auto keep = to;
  keep[DefField::Data1] = kAllBit;
  keep[DefField::Status] = 0xD0;
  Put16(keep.data() + DefField::Delay, 20);
  // The lane was itself changed by the conversion above and now describes controller 1 on channel
  // 1. It therefore finds the same two events again.
  EXPECT_EQ(ConvertDefinitionEvents(seq_, DefinitionRecord(HyperSetBlock(0), lane), keep.data()), 2);
  // Notes to controllers are refused, and nothing changes.
  const std::vector<Ev> before = Events();
  // A copy of the kick's record, since comparing the set's memory with itself after the refused
  // conversion would prove nothing.
  uint8_t kickDef[kDefinitionSize];
  std::memcpy(kickDef, DefinitionRecord(HyperSetBlock(0), 36 - 28), kDefinitionSize);
  EXPECT_EQ(ApplyConvertDefinition(0, 36 - 28, seq_, to.data(), false), -1);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][ Can't convert Notes|from/to other MIDI Data][Exit]"}));
  EXPECT_EQ(Events(), before);
  EXPECT_EQ(std::memcmp(kickDef, DefinitionRecord(HyperSetBlock(0), 36 - 28), kDefinitionSize), 0);
}

// The names stand to the right of the parameter column, so 40 pixels past its edge falls on one.
// The last argument of Click is the number of clicks.
TEST_F(HyperEditorTest, ADoubleClickOnANameOpensTheConvertWindow) {
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  EditorView* v = WindowView(h);
  const HyperGeometry g = HyperLayout(v, h->window);
  Click(h, {g.paramRight + 40, LaneTop(v, h->window, 3) + 10}, 0, 2);
  WindowRec* c = FindProgramWindowOfClass(kConvertWindowClass);
  ASSERT_NE(c, nullptr);
  char title[64] = {};
  GetWindowText(c->window, title, sizeof title);
  EXPECT_STREQ(title, "Convert Definition");
  RECT r;
  GetClientRect(c->window, &r);
  EXPECT_EQ(r.right, 222);
  EXPECT_EQ(r.bottom, 250);
  EXPECT_TRUE(Alerts().empty());
}

// The first five lanes hold notes 28 to 32. Moving lane 0 to lane 3 shifts the three between up
// and leaves 60 definitions. Copying lane 4, note 32, to lane 1 pushes the rest down and makes 61,
// and one undo takes the copy out again.
TEST_F(HyperEditorTest, ANameDraggedToAnotherRowMovesOrCopiesItsDefinition) {
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  EditorView* v = WindowView(h);
  const HyperGeometry g = HyperLayout(v, h->window);
  const int x = g.paramRight + 40;
  // Fetches the set on each call, so it reads the current definitions after a move, a copy or an
  // undo.
  const auto notes = [] {
    std::vector<int> out;
    for (int i = 0; i < 5; ++i) out.push_back(DefinitionRecord(HyperSetBlock(0), i)[DefField::Data1]);
    return out;
  };
  // Lane 0 let go on lane 3.
  Drag(h, {{x, LaneTop(v, h->window, 0) + 10}, {x, LaneTop(v, h->window, 2) + 10}, {x, LaneTop(v, h->window, 3) + 10}});
  EXPECT_EQ(notes(), (std::vector<int>{29, 30, 31, 28, 32}));
  EXPECT_EQ(DefinitionCount(HyperSetBlock(0)), 60);
  // With Control lane 4 copied to lane 1.
  Drag(h, {{x, LaneTop(v, h->window, 4) + 10}, {x, LaneTop(v, h->window, 1) + 10}}, kModControl);
  EXPECT_EQ(notes(), (std::vector<int>{29, 32, 30, 31, 28}));
  EXPECT_EQ(DefinitionCount(HyperSetBlock(0)), 61);
  EXPECT_STREQ(UndoLabel(), "Copy Event Definition");
  PerformUndo();
  EXPECT_EQ(notes(), (std::vector<int>{29, 30, 31, 28, 32}));
  EXPECT_TRUE(Alerts().empty());
}

// The lane is 100 pixels high inside and a pixel is 2.5 BPM, so heights 40, 50 and 80 mean 100,
// 125 and 200 BPM. Tempo values are stored as BPM times 10000. The window belongs to no sequence,
// hence the -1, and its events go to the song's tempo table.
TEST_F(HyperEditorTest, TheTempoGraphicEditorDrawsTempoEventsIntoTheTempoList) {
  WindowRec* t = OpenWindowByClass(kTempoGraphicClassWord, -1);
  ASSERT_NE(t, nullptr);
  SetWindowPos(t->window, nullptr, 0, 0, 900, 500, SWP_NOZORDER);
  Step();
  EditorView* v = WindowView(t);
  v->editor.hScroll = 0;
  v->editor.vScroll = 0;
  v->editor.leftTool = 14;
  Step();
  const HyperGeometry g = HyperLayout(v, t->window);
  ASSERT_EQ(g.laneHeight, 102);  // 100 pixels inside
  const int bottom = LaneTop(v, t->window, 0) + 101;
  // No sequence start is added here, unlike in X, because tempo events are placed in the song
  // itself.
  const auto x = [&](int32_t ticks) { return XFromPos(v, At(ticks)) + 1; };
  const auto tempos = [] {
    std::vector<std::pair<int32_t, int32_t>> out;
    uint8_t* list = ObjectEvents(SongTableEntryOrNullOf(CurrentSong(), kTempoTable, 0));
    for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
      if (IsHyperTempoEvent(e)) out.push_back({((Get32(e) & ~0xFF) - kBar1) >> 8, EventValue(e)});
    return out;
  };
  // Fails if a tempo event after bar 1 still has zero in the lower 31 bits of its second cell. An
  // event at bar 1 itself may have zero there.
  const auto timed = [] {
    uint8_t* list = ObjectEvents(SongTableEntryOrNullOf(CurrentSong(), kTempoTable, 0));
    for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
      if (IsHyperTempoEvent(e) && (GetU32(e + kCellSize) & 0x7FFFFFFF) == 0 && (Get32(e) & ~0xFF) > kBar1)
        return false;
    return true;
  };
  // The pencil at bar 2, half the lane high: 125 BPM.
  Click(t, {x(3840), bottom - 50});
  std::vector<std::pair<int32_t, int32_t>> now = tempos();
  // The tempo list can hold other events as well, so the test searches for the pair instead of
  // comparing the whole list.
  EXPECT_NE(std::find(now.begin(), now.end(), std::pair<int32_t, int32_t>{3840, 1250000}), now.end());
  EXPECT_TRUE(timed());
  EXPECT_TRUE(Alerts().empty());
  // A line over a beat of bar 3 from 100 to 200 BPM: an event at each grid step.
  v->editor.leftTool = kLineTool;
  using kestrom::test::MouseStep;
  DragSteps(t, {MouseStep{{x(7680), bottom - 40}}, MouseStep{{x(7680), bottom - 40}, 0, 0},
                MouseStep{{x(8640), bottom - 80}, 0, 0}, MouseStep{{x(8640), bottom - 80}}});
  now = tempos();
  // 960 ticks are four grid steps of 240, and 100 BPM more over four steps is 25 BPM, or 250000, a
  // step.
  const std::vector<std::pair<int32_t, int32_t>> line = {
      {7680, 1000000}, {7920, 1250000}, {8160, 1500000}, {8400, 1750000}, {8640, 2000000}};
  for (const auto& p : line) EXPECT_NE(std::find(now.begin(), now.end(), p), now.end()) << p.first;
  EXPECT_TRUE(timed());
  // A double click on a bar: 120 BPM.
  v->editor.leftTool = 0;
  Click(t, {x(7920), bottom - 10}, 0, 2);
  now = tempos();
  EXPECT_NE(std::find(now.begin(), now.end(), std::pair<int32_t, int32_t>{7920, 1200000}), now.end());
  // Its menus: Edit and Options.
  MenuObject* menus = ProgramWindowMenus(kTempoGraphicClass);
  EXPECT_NE(menus, nullptr);
  EXPECT_NE(menus, ProgramWindowMenus(kHyperClass));
}


// Goes from a window that holds the whole parameter column to one that does not. In the tall
// window paramArrows is 0. In the small one it is the height at which the two arrows stand, up at
// the left and down at the right, and the sequence box starts below them.
TEST_F(HyperEditorTest, TheParameterColumnScrollsToTheSequenceBoxInAWindowOfTheDefaultSize) {
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  EditorView* v = WindowView(h);
  // Tall enough for the whole column: no arrows, nothing scrolled.
  HyperGeometry g = HyperLayout(v, h->window);
  EXPECT_EQ(g.paramArrows, 0);
  EXPECT_EQ(HyperParamScrollLimit(v, h->window), 0);
  EXPECT_LE(g.headerBottom + HyperParamHeight(v), g.height);
  // The default size: the box lies below the window until scrolled to.
  SetWindowPos(h->window, nullptr, 0, 0, 640, 350, SWP_NOZORDER);
  Step();
  g = HyperLayout(v, h->window);
  ASSERT_GT(g.paramArrows, g.headerBottom);
  const int limit = HyperParamScrollLimit(v, h->window);
  ASSERT_GT(limit, 0);
  EXPECT_GT(HyperSequenceBoxY(v, h->window), g.paramArrows);
  // The up arrow does nothing at the top; the down arrow a row or more a
  // click, to the end.
  Click(h, {5, g.paramArrows + 5});
  EXPECT_EQ(HyperLayout(v, h->window).paramScroll, 0);
  Click(h, {g.paramRight - 10, g.paramArrows + 5});
  EXPECT_GE(HyperLayout(v, h->window).paramScroll, 13);
  Click(h, {5, g.paramArrows + 5});
  EXPECT_EQ(HyperLayout(v, h->window).paramScroll, 0);
  int clicks = 0;
  // The cap of 100 clicks ends the loop if scrolling stops short of the limit. The test then fails
  // on the checks below instead of hanging.
  while (HyperLayout(v, h->window).paramScroll < limit && clicks < 100) {
    Click(h, {g.paramRight - 10, g.paramArrows + 5});
    ++clicks;
  }
  g = HyperLayout(v, h->window);
  EXPECT_EQ(g.paramScroll, limit);
  // The limit divided by 13 and rounded up. With a limit of 40 that is 52 / 13 = 4 clicks, so each
  // click must scroll at least 13 pixels until the end is reached.
  EXPECT_LE(clicks, (limit + 12) / 13);
  EXPECT_EQ(g.paramTop, g.headerBottom - limit);
  // The whole box shows above the arrows, its header line drawn.
  const int boxY = HyperSequenceBoxY(v, h->window);
  EXPECT_GE(boxY, g.headerBottom);
  // HyperParamHeight is the height of the whole column. Taking off the part above the box, boxY -
  // paramTop, leaves the height of the box, whose bottom must not reach past the arrows.
  EXPECT_LE(boxY + HyperParamHeight(v) - (boxY - g.paramTop), g.paramArrows);
  EXPECT_EQ(Pixel(h->window, 1, boxY + 1), Pixel(h->window, 1, boxY + 14));
  EXPECT_NE(Pixel(h->window, 1, boxY + 1), Pixel(h->window, 1, boxY + kParamBoxRowHeight + 8));
  // Used: a click on Loop's value loops the sequence, a second one stops it.
  const RECT loop = ParamBoxValueRect(0, boxY, g.paramRight - 1, 1);
  const POINT at{(loop.left + loop.right) / 2, (loop.top + loop.bottom) / 2};
  // The clicks toggle the value, so the test asserts that Loop starts at 0 before it reads
  // anything into the results.
  ASSERT_EQ(ParamRowValue(*CollectLaunchParams(seq_, nullptr), 1), 0);
  Click(h, at);
  EXPECT_EQ(ParamRowValue(*CollectLaunchParams(seq_, nullptr), 1), 1);
  Click(h, at);
  EXPECT_EQ(ParamRowValue(*CollectLaunchParams(seq_, nullptr), 1), 0);
  // The tool buttons moved with the column and still take their clicks.
  const RECT pen = HyperToolButton(v, h->window, 14);
  // Scrolled to the end, the pencil's button may lie partly or wholly under the header. It is
  // tested only if some of it shows, and the click goes to the first row that is visible.
  if (pen.bottom > g.headerBottom) {
    Click(h, {(pen.left + pen.right) / 2, std::max<int>(pen.top, g.headerBottom) + 1});
    EXPECT_EQ(PressedToolSlot(v), 14);
  }
}

// The alert comes once for the window and not at each redraw. Two Steps after the first redraw
// still give one message, and a second redraw gives none. The last check also relies on Alerts
// handing over its messages and starting empty again.
TEST_F(HyperEditorTest, AMissingSetIsReportedOnceAndNothingIsDrawn) {
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  EditorView* v = WindowView(h);
  EXPECT_TRUE(Alerts().empty());
  // The set's block is no set any more: the window has no set to show.
  uint8_t* block = HyperSetBlock(ViewHyperSet(v));
  ASSERT_NE(block, nullptr);
  const uint16_t saved = GetU16(block);
  // A zero in the first word makes HyperSetBlock return null for this number. The block pointer
  // was taken before and is still good for writing the saved word back at the end, since the set
  // can no longer be found through its number.
  Put16(block, 0);
  ASSERT_EQ(HyperSetBlock(ViewHyperSet(v)), nullptr);
  const HyperGeometry g = HyperLayout(v, h->window);
  const int x = g.contentLeft + 40, y = g.lanesTop + 10;
  InvalidateRect(h->window, nullptr, FALSE);
  Step();
  Step();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Illegal Hyperset][Cancel]"});
  EXPECT_EQ(Pixel(h->window, x, y), GetSysColor(COLOR_APPWORKSPACE) & 0xFFFFFF);
  InvalidateRect(h->window, nullptr, FALSE);
  Step();
  EXPECT_TRUE(Alerts().empty());
  Put16(block, saved);
}

// Selecting an event in another window must bring it into view here, but only when it is out of
// view and the window is not following the song position.
TEST_F(HyperEditorTest, ASelectionMadeElsewhereScrollsTheWindowToItsEvent) {
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  EditorView* v = WindowView(h);
  // The kick goes to tick 115200, the start of bar 31, so the sequence is made long enough to
  // contain it.
  SetSeqLength(seq_, 40 * kBar);
  // A kick far to the right, selected in another window.
  uint8_t* kick = Add(30 * 3840, kStatusNote, 36, 100);
  ASSERT_NE(kick, nullptr);
  const HyperGeometry g = HyperLayout(v, h->window);
  ASSERT_GT(XFromPos(v, At(30 * 3840) + GetSeqStart(seq_)), g.areaRight);
  kick[5] |= 0x80;
  PostUpdateEx(1075, nullptr, seq_, nullptr, nullptr);
  Step();
  // Its bar's start comes 10 pixels right of the lanes' left edge.
  const int barX = XFromPos(v, At(30 * 3840) + GetSeqStart(seq_));
  EXPECT_GE(barX, g.contentLeft);
  EXPECT_LE(barX, g.areaRight - 24);
  EXPECT_EQ(XFromPos(v, QuantizePosition(At(30 * 3840) + GetSeqStart(seq_), 0, 1 | 0x200)), g.contentLeft + 10);
  // Already in view: no scroll.
  const int32_t scrolled = v->editor.hScroll;
  EXPECT_EQ(ScrollToSelectedEventX(v, ObjectEvents(GetSeq(seq_)), GetSeqStart(seq_), g.contentLeft, g.areaRight), 0);
  EXPECT_EQ(v->editor.hScroll, scrolled);
  // Playing with Catch on, the song position leads instead.
  v->editor.hScroll = 0;
  v->editor.viewFlags |= kCatch;
  SetSongByte(CurrentSong(), EngineSongField::PlayFlag, 1);
  EXPECT_EQ(ScrollToSelectedEventX(v, ObjectEvents(GetSeq(seq_)), GetSeqStart(seq_), g.contentLeft, g.areaRight), 0);
  // The play flag belongs to the song and not to the window, so it is cleared here to keep later
  // code from taking the song as playing.
  SetSongByte(CurrentSong(), EngineSongField::PlayFlag, 0);
  v->editor.viewFlags &= ~kCatch;
}

}  // namespace

namespace {

// Adds an instrument with named keys to the base fixture. The route from a note to a key name runs
// through the launch event of the sequence, which holds the instrument number, so the helpers
// write that event instead of calling the editor.
class HyperNamesAndSetsTest : public HyperEditorTest {
 protected:
  // A drum-mapped instrument the sequence's launch plays, with key names.
  int32_t MapInstrument() {
    // Room for the table of 128 entries, one for each MIDI key. KeyEntry finds an entry by key
    // number times entry size and does not check the range.
    const int size = kDrumTable + kDrumEntrySize * 128;
    uint8_t* entry = NewEnvObject(5, -1, -1, size);
    EXPECT_NE(entry, nullptr);
    if (!entry) return -1;
    uint8_t* o = EnvObjectOf(entry);
    const int32_t number = FindTableEntry(kEnvTable, o);
    EXPECT_GE(GetU16(o), size);
    std::memset(o + kDrumTable, 0, kDrumEntrySize * 128);  // no key named yet
    // The lengths count the closing zero: 8 letters and 1 for "Big Kick", 9 and 1 for "Snare Rim".
    std::memcpy(KeyEntry(o, 36) + DrumEntry::Name, "Big Kick", 9);
    std::memcpy(KeyEntry(o, 38) + DrumEntry::Name, "Snare Rim", 10);
    // A pattern in the bytes behind the name, so that a rename which writes too far shows up when
    // they are compared later.
    std::memset(KeyEntry(o, 36) + DrumEntry::OutputBytes, 0x5A, 4);
    PlayedBy(number);
    return number;
  }
  static uint8_t* KeyEntry(uint8_t* o, int key) { return o + kDrumTable + kDrumEntrySize * key; }
  void PlayedBy(int32_t instrument) {
    uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seq_);
    ASSERT_NE(launch, nullptr);
    Put16(launch + 16, static_cast<uint16_t>(instrument));
    Put32(GetSeq(seq_) + SeqField::Parent, kRootFolder);
  }
  // Key names come back padded with blanks to a fixed width, so the blanks at the end are taken
  // off before comparing.
  std::string KeyName(int key) {
    std::string t;
    EXPECT_TRUE(MappedKeyName(SeqTrackInstrument(seq_), key, &t));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
};

// Names go both ways between a note's definition and the instrument's key. The automatic name
// reads the key's name and falls back to the note's own, and renaming the definition writes the
// key.
TEST_F(HyperNamesAndSetsTest, NotesOfADrumMappedInstrumentTakeItsKeyNamesAndGiveThemNames) {
  ASSERT_GT(MapInstrument(), 0);
  auto d = Kick();
  const std::tuple<int, std::string> names[] = {
      {36, " Big Kick"}, {38, " Snare Rim"}, {40, ""},  // an unnamed key: the note's name
  };
  for (auto [key, want] : names) {
    d[DefField::Data1] = static_cast<uint8_t>(key);
    std::string note = NoteName(key);
    note.erase(0, note.find_first_not_of(' '));
    EXPECT_EQ(AutoNameDefinition(d.data(), seq_, true), want.empty() ? " " + note : want) << key;
  }
  // Renaming a note's definition names the instrument's key (the entry's 10
  // characters; the entry's other bytes stay); a controller's definition
  // leaves the keys alone.
  uint8_t* set = HyperSetBlock(0);
  SelectDefinition(set, 36 - 28, false);
  EXPECT_EQ(RenameDefinitions(0, seq_, "Deep Kick With Click"), 1);
  EXPECT_EQ(KeyName(36), "Deep Kick");
  uint8_t* kick = KeyEntry(GetEnvObject(SeqTrackInstrument(seq_)), 36);
  // The name is cut to 10 characters, "Deep Kick " with its blank, and a zero follows. The length
  // of 11 is given so that the zero is part of the comparison. The definition's own name has more
  // room and keeps "Deep Kick With".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(kick + DrumEntry::Name), 11), std::string("Deep Kick \0", 11));
  EXPECT_EQ(std::vector<uint8_t>(kick + DrumEntry::OutputBytes, kick + DrumEntry::OutputBytes + 4),
            std::vector<uint8_t>(4, 0x5A));
  EXPECT_EQ(CountedName(DefinitionRecord(HyperSetBlock(0), 36 - 28) + DefField::Name), " Deep Kick With");
  EXPECT_TRUE(Alerts().empty());
  // With a controller's definition selected too, its number names no key.
  const int cc = InsertDefinition(0, kAppendDefinition, false);
  ASSERT_GT(cc, 0);
  SelectDefinition(HyperSetBlock(0), 36 - 28, false);
  SelectDefinition(HyperSetBlock(0), cc - 2, true);
  EXPECT_EQ(RenameDefinitions(0, seq_, "Big Kick"), 2);
  // The controller's number is 7, which would also be a valid key. That key's name staying blank
  // shows that the rename looks at the status and not just at the number.
  EXPECT_EQ(DefinitionRecord(HyperSetBlock(0), cc - 2)[DefField::Data1], 7);
  std::string seven;
  ASSERT_TRUE(MappedKeyName(SeqTrackInstrument(seq_), 7, &seven));
  EXPECT_EQ(seven, std::string(13, ' '));
  EXPECT_EQ(KeyName(36), "Big Kick");
  SelectDefinition(HyperSetBlock(0), 36 - 28, false);
  // A -1- edit of an automatically named definition takes the new key's name.
  ASSERT_EQ(RenameDefinitions(0, seq_, "Big Kick"), 1);
  EXPECT_EQ(EditDefinitionParameter(0, seq_, 7, 38), 1);
  EXPECT_EQ(CountedName(DefinitionRecord(HyperSetBlock(0), 36 - 28) + DefField::Name), " Snare Rim");
}

// The bad instrument number is reported, but the definition still gets its new name. Only the
// naming of the key has nowhere to go.
TEST_F(HyperNamesAndSetsTest, AnInstrumentNumberThatNamesNoObjectIsAnIllegalInstrument) {
  PlayedBy(4000);
  SelectDefinition(HyperSetBlock(0), 36 - 28, false);
  EXPECT_EQ(RenameDefinitions(0, seq_, "Kick"), 1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Illegal Instrument number][Exit]"});
  EXPECT_EQ(CountedName(DefinitionRecord(HyperSetBlock(0), 36 - 28) + DefField::Name), " Kick");
}

// A view's own set number comes first, and -1 there means that the sequence's number decides.
// ChooseSetNumber writes both and loads the set's zoom, so the choice outlives the window: one
// opened later starts at -1 and finds the set through the sequence.
TEST_F(HyperNamesAndSetsTest, ASequenceKeepsTheSetChosenForIt) {
  const int other = NewHyperSet(true);
  ASSERT_GT(other, 0);
  HyperSetBlock(other)[kDefinitionSize + SetField::Zoom] = 7;
  WindowRec* h = OpenHyper();
  ASSERT_NE(h, nullptr);
  EditorView* v = WindowView(h);
  // A new window shows its sequence's own set.
  EXPECT_EQ(v->editor.hyperSetNumber, -1);
  EXPECT_EQ(ViewHyperSet(v), 0);
  Put16(GetSeq(seq_) + SeqField::HyperSet, static_cast<uint16_t>(other));
  EXPECT_EQ(ViewHyperSet(v), other);
  // A number past the sets: the last one.
  Put16(GetSeq(seq_) + SeqField::HyperSet, 99);
  EXPECT_EQ(ViewHyperSet(v), other);
  // Choosing a set stores it in the sequence and the view, with its zoom;
  // the view then shows its own.
  ChooseSetNumber(v, 0);
  EXPECT_EQ(Get16(GetSeq(seq_) + SeqField::HyperSet), 0);
  // Changes the sequence behind the view's back. The view keeps showing set 0, because it now has
  // a number of its own.
  Put16(GetSeq(seq_) + SeqField::HyperSet, static_cast<uint16_t>(other));
  EXPECT_EQ(ViewHyperSet(v), 0);
  // A set that does not exist is not chosen.
  ChooseSetNumber(v, 99);
  EXPECT_EQ(v->editor.hyperSetNumber, 0);
  ChooseSetNumber(v, other);
  EXPECT_EQ(Get16(GetSeq(seq_) + SeqField::HyperSet), other);
  EXPECT_EQ(v->editor.hyperSetNumber, other);
  EXPECT_EQ(v->editor.vZoom, 7);
  // Another window opened on the sequence shows the sequence's set.
  CloseProgramWindow(h);
  Step();
  WindowRec* again = OpenWindowByClass(kHyperClassWord, seq_);
  ASSERT_NE(again, nullptr);
  Step();
  EXPECT_EQ(ViewHyperSet(WindowView(again)), other);
  EXPECT_EQ(WindowView(again)->editor.vZoom, 7);
}

// The band runs from the top of the kick's lane to the bottom of the snare's, two lanes down, so
// the tick range decides which bars it touches. Ticks 400 to 560 reach the two at 480 and 700 to
// 1040 just the kick at 960. Shift adds to the selection there was and Alt alone replaces it.
TEST_F(HyperNamesAndSetsTest, TheRubberBandSelectsTheBarsItTouches) {
  // Kick at 480 and 960, snare at 480; the pointer on the left button.
  const struct {
    const char* what;
    int16_t modifiers;
    uint8_t tool;
    bool kickSelectedBefore;
    int fromTicks, toTicks;  // from the kick lane's top to the snare lane's bottom
    std::vector<bool> selected;  // kick 480, snare 480, kick 960
  } cases[] = {
      {"Alt over the first step", kModAlt, 0, false, 400, 560, {true, true, false}},
      {"Alt with the pencil draws nothing", kModAlt, 14, false, 400, 1040, {true, true, true}},
      {"Shift with the pointer off the bars", kModShift, 0, false, 700, 1040, {false, false, true}},
      {"Shift keeps the selection", kModShift, 0, true, 700, 1040, {true, false, true}},
      {"Alt without Shift starts afresh", kModAlt, 0, true, 900, 1040, {false, false, true}},
  };
  for (const auto& c : cases) {
    DeselectEvents(ObjectEvents(GetSeq(seq_)));
    CompactEvents(kSeqTable, seq_, false);
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e)) ClearEvent(e);
    CompactEvents(kSeqTable, seq_, false);
    Add(480, kStatusNote, 36, 100);
    Add(480, kStatusNote, 38, 100);
    Add(960, kStatusNote, 36, 100);
    // The first event in the list is the kick at 480, which was added before the snare at the same
    // tick.
    if (c.kickSelectedBefore) FirstHead(ObjectEvents(GetSeq(seq_)))[5] |= 0x80;
    WindowRec* h = OpenHyper();
    ASSERT_NE(h, nullptr);
    EditorView* v = WindowView(h);
    v->editor.leftTool = c.tool;
    // Both the left button's tool and the pressed slot are set, so the drag runs with the tool of
    // this row and not with one left from the row before.
    PressedToolSlot(v) = c.tool;
    const int top = LaneTop(v, h->window, 36 - 28) + 2;
    const int bottom = LaneTop(v, h->window, 38 - 28) + 56;
    Drag(h, {{X(h, c.fromTicks), top}, {X(h, (c.fromTicks + c.toTicks) / 2), bottom}, {X(h, c.toTicks), bottom}},
         c.modifiers);
    std::vector<bool> selected;
    for (const Ev& e : Events()) selected.push_back(e.selected);
    // Events() lists by position: kick 480, snare 480, kick 960.
    EXPECT_EQ(selected, c.selected) << c.what;
    // Still three events, which shows that the pencil drew nothing while Alt was held.
    EXPECT_EQ(Events().size(), 3u) << c.what;
    CloseProgramWindow(h);
    Step();
  }
}

}  // namespace
