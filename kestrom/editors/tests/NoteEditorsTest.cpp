// The note editors: the hyper sets of a song (records, the GM drum kit of a
// new song, the template, insertion, matching events, values from bar
// heights), the matrix (row heights by zoom, velocity colours, notes drawn
// with the pencil, moved by rows and by the grid, glued, selected from the
// keyboard column) and step input (the step keys, chords played in at the
// song position with the step length, the advance when the chord ends).
#include "kestrom/editors/tests/ArrangeTestSupport.h"

#include <algorithm>
#include <tuple>

#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/HyperWindow.h"
#include "kestrom/editors/MatrixWindow.h"
#include "kestrom/editors/StepInput.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/HyperSets.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SongPosition.h"

namespace {

using namespace arrange_test;

class NoteEditorsTest : public ArrangeTest {
 protected:
  // Without a running engine the audition of clicked notes is left out.
  void SetUp() override {
    ArrangeTest::SetUp();
    AuditionSuppressed() = true;
  }
  void TearDown() override {
    AuditionSuppressed() = false;
    ArrangeTest::TearDown();
  }
  // A sequence of two bars launched at bar 1 of track 1.
  int32_t NewSequence() {
    int32_t n = -1;
    Launch(1, kBar1, 2 * kBar, kRootFolder, &n);
    return n;
  }
  uint8_t* AddNote(int32_t seq, int32_t ticks, int pitch, int velocity, int32_t lengthTicks) {
    uint8_t note[3 * kCellSize] = {};
    Put32(note, kStatusNote);
    note[4] = static_cast<uint8_t>(velocity);
    note[5] = static_cast<uint8_t>(pitch);
    Put32(note + kCellSize, (0u - static_cast<uint32_t>(lengthTicks << 8)) + 128);
    Put32(note + 2 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
    NoteLengthOverride() = lengthTicks << 8;
    uint8_t* e = InsertEventIntoSeq(kSeqTable, seq, kBar1 + (ticks << 8), note, false);
    NoteLengthOverride() = 0;
    if (e) e[5] &= 0x7F;
    return e;
  }
  struct Note {
    int32_t ticks;
    int pitch, velocity;
    int32_t length;
    bool selected;
    bool operator==(const Note&) const = default;
    friend void PrintTo(const Note& n, std::ostream* os) {
      *os << "{" << n.ticks << ", " << n.pitch << ", " << n.velocity << ", " << n.length << ", " << n.selected << "}";
    }
  };
  std::vector<Note> Notes(int32_t seq) {
    std::vector<Note> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == kStatusNote && e[4])
        out.push_back({((Get32(e) & ~0xFF) - kBar1) >> 8, EventData1(e), e[4], GetEventLength(e) >> 8, IsSelected(e)});
    return out;
  }
  WindowRec* OpenMatrix(int32_t seq) {
    WindowRec* m = OpenWindowByClass(kMatrixClassWord, seq);
    if (!m) return nullptr;
    SetWindowPos(m->window, nullptr, 0, 0, 900, 600, SWP_NOZORDER);
    Step();
    EditorView* v = WindowView(m);
    v->sequence = seq;
    v->editor.vZoom = 12;  // 16-pixel rows
    v->editor.hZoom = 8;   // 24 ticks a pixel
    v->editor.hScroll = 0;
    v->editor.vScroll = (127 - 70) * 16;
    Step();
    return m;
  }
  // The x of a tick of the sequence and the middle of a pitch's row.
  int X(WindowRec* m, int32_t ticks) {
    return XFromPos(WindowView(m), kBar1 + GetSeqStart(WindowView(m)->sequence) + (ticks << 8));
  }
  int Y(WindowRec* m, int pitch) { return PitchRowTop(WindowView(m), m->window, pitch) + 8; }
};

// ---- Hyper sets ----------------------------------------------------------------------------

TEST_F(NoteEditorsTest, ANewSongHasTheGmDrumKitAsItsFirstHyperSet) {
  ASSERT_EQ(HyperSetCount(), 0);
  uint8_t* set = HyperSetBlock(0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(GetU16(set), (60 + 2) * kDefinitionSize);  // record 0 holds the block's size
  EXPECT_EQ(DefinitionCount(set), 60);
  EXPECT_EQ(CountedName(set + kDefinitionSize + SetField::Name), " GM Drum Kit");
  EXPECT_EQ(set[kDefinitionSize + SetField::Zoom], 19);
  // Notes 28 .. 87 in order, places 41 .. 50 hi-hats, crash, toms.
  std::vector<int> notes;
  for (int i = 0; i < 60; ++i) notes.push_back(DefinitionRecord(set, i)[DefField::Data1]);
  std::vector<int> expected;
  for (int n = 28; n <= 40; ++n) expected.push_back(n);
  for (int n : {42, 44, 46, 49, 41, 43, 45, 47, 48, 50}) expected.push_back(n);
  for (int n = 51; n <= 87; ++n) expected.push_back(n);
  EXPECT_EQ(notes, expected);
  for (int i = 0; i < 60; ++i) {
    const uint8_t* d = DefinitionRecord(set, i);
    const int place = 28 + i;  // the place of note 28 + i in ascending order
    SCOPED_TRACE(place);
    EXPECT_EQ(d[DefField::Status], 0x90);
    EXPECT_EQ(d[DefField::Cha], 0x80);
    EXPECT_EQ(d[DefField::Value], 128);
    const bool hihat = place >= 41 && place <= 50 && place != 44;
    EXPECT_EQ(d[DefField::HiHat] != 0, hihat);
    EXPECT_EQ(CountedName(d + DefField::Name), HyperDrumName(d[DefField::Data1]));
  }
  // The names by note: a blank and ten characters.
  const std::pair<int, const char*> names[] = {
      {28, " SLAP      "}, {33, " METROCLICK"}, {42, " Closed HH "}, {44, " PED HH    "},
      {48, " High TOM 2"}, {71, " SH WHISTLE"}, {87, " O SURDO   "},
  };
  for (auto [note, name] : names) EXPECT_STREQ(HyperDrumName(note), name) << note;
  EXPECT_EQ(HyperDrumName(27), nullptr);
  EXPECT_EQ(HyperDrumName(88), nullptr);
  // The first definition is the current one.
  EXPECT_EQ(std::memcmp(set + 2, DefinitionRecord(set, 0) + 2, kDefinitionSize - 2), 0);
  // A song whose first set is there keeps it; one whose first entry is
  // empty gets the kit there.
  PutCountedName(set + kDefinitionSize + SetField::Name, " Mine");
  CreateDefaultHyperSets();
  EXPECT_EQ(HyperSetCount(), 0);
  EXPECT_EQ(CountedName(HyperSetBlock(0) + kDefinitionSize + SetField::Name), " Mine");
  ASSERT_EQ(NewHyperSet(false), 1);
  seqdelete(kHyperSets, 0);
  EXPECT_EQ(HyperSetBlock(0), nullptr);
  CreateDefaultHyperSets();
  ASSERT_NE(HyperSetBlock(0), nullptr);
  EXPECT_EQ(CountedName(HyperSetBlock(0) + kDefinitionSize + SetField::Name), " GM Drum Kit");
  EXPECT_EQ(CountedName(HyperSetBlock(1) + kDefinitionSize + SetField::Name), " MIDI Controls");
}

TEST_F(NoteEditorsTest, NewDefinitionsTakeTheTemplateAndACopyFollowsASelectedOne) {
  const int set = NewHyperSet(false);
  ASSERT_EQ(set, 1);
  uint8_t* block = HyperSetBlock(set);
  EXPECT_EQ(CountedName(block + kDefinitionSize + SetField::Name), " MIDI Controls");
  EXPECT_EQ(InsertDefinition(set, kAppendDefinition, false), 2);
  block = HyperSetBlock(set);
  const uint8_t* d = DefinitionRecord(block, 0);
  const std::tuple<int, int, int> fields[] = {
      {DefField::Grid, 2, 0xFFFA},  {DefField::Cha, 1, 0x80},       {DefField::Penwidth, 1, 6},
      {DefField::Style, 1, 0},      {DefField::Delay, 2, 0},        {DefField::Length, 4, 0xF000},
      {DefField::Status, 1, 0xB0},  {DefField::Data1, 1, 7},        {DefField::Value, 1, 0xFF},
  };
  for (auto [offset, width, value] : fields) {
    const int got = width == 1 ? d[offset] : width == 2 ? GetU16(d + offset) : static_cast<int>(GetU32(d + offset));
    EXPECT_EQ(got, value) << "offset " << offset;
  }
  EXPECT_EQ(CountedName(d + DefField::Name), " Volume");
  // After a selected definition its copy comes, selected instead.
  uint8_t* first = DefinitionRecord(HyperSetBlock(set), 0);
  first[DefField::Data1] = 10;
  first[DefField::Selected] = 1;
  EXPECT_EQ(InsertDefinition(set, 3, false), 3);
  block = HyperSetBlock(set);
  ASSERT_EQ(DefinitionCount(block), 2);
  EXPECT_EQ(DefinitionRecord(block, 1)[DefField::Data1], 10);
  EXPECT_EQ(DefinitionRecord(block, 1)[DefField::Selected], 1);
  EXPECT_EQ(DefinitionRecord(block, 0)[DefField::Selected], 0);
  EXPECT_EQ(GetU16(block), 4 * kDefinitionSize);
  // Removing a record; record 1 and 0 cannot be removed.
  EXPECT_EQ(InsertDefinition(set, 1, true), -1);
  EXPECT_EQ(InsertDefinition(set, 2, true), 2);
  EXPECT_EQ(DefinitionCount(HyperSetBlock(set)), 1);
  EXPECT_EQ(HyperSetCount(), 1);
}

TEST_F(NoteEditorsTest, AnEventBelongsToTheFirstDefinitionItMatches) {
  uint8_t def[kDefinitionSize];
  struct Case {
    uint8_t status, cha, data1;  // the definition
    uint8_t event[12];
    bool matches;
  };
  const Case cases[] = {
      {0xB0, 0x80, 7, {0xB3, 0, 0, 0, 100, 7}, true},    // any channel
      {0xB0, 0x80, 7, {0xB3, 0, 0, 0, 100, 10}, false},  // another controller
      {0xB0, 0x02, 7, {0xB3, 0, 0, 0, 100, 7}, false},   // channel 3 wanted... the event is on 4
      {0xB0, 0x03, 7, {0xB3, 0, 0, 0, 100, 7}, true},
      {0xB0, 0x80, 0x80, {0xB0, 0, 0, 0, 1, 99}, true},  // any controller
      {0x90, 0x80, 36, {0x90, 0, 0, 0, 90, 36, 0x80, 0xF0, 0xFF, 0xFF}, true},
      {0x90, 0x80, 36, {0x90, 0, 0, 0, 0, 36, 0x80, 0xF0, 0xFF, 0xFF}, false},  // velocity 0
      {0x90, 0x80, 36, {0x90, 0, 0, 0, 90, 36, 0xFE, 0xF0, 0xFF, 0xFF}, false},  // no length
      {0xE0, 0x80, 0x80, {0xB0, 0, 0, 0, 64, 1}, false},
  };
  for (const Case& c : cases) {
    MakeTemplateDefinition(def);
    def[DefField::Status] = c.status;
    def[DefField::Cha] = c.cha;
    def[DefField::Data1] = c.data1;
    EXPECT_EQ(DefinitionMatches(def, c.event), c.matches) << std::hex << int(c.status) << " " << int(c.cha) << " "
                                                          << int(c.event[0]) << " " << int(c.event[5]);
  }
  // The kit: a closed hi-hat on any channel is on the lane of place 41, the
  // crash on that of place 44.
  const uint8_t hat[12] = {0x99, 0, 0, 0, 100, 42, 0x80, 0xF0, 0xFF, 0xFF};
  const uint8_t crash[12] = {0x90, 0, 0, 0, 100, 49, 0x80, 0xF0, 0xFF, 0xFF};
  EXPECT_EQ(DefinitionLaneOf(HyperSetBlock(0), hat), 41 - 28);
  EXPECT_EQ(DefinitionLaneOf(HyperSetBlock(0), crash), 44 - 28);
}

TEST_F(NoteEditorsTest, BarHeightsMapToValuesAndTempos) {
  const uint8_t control[12] = {0xB0, 0, 0, 0, 64, 7};
  const uint8_t note[12] = {0x90, 0, 0, 0, 64, 36, 0x80, 0xF0, 0xFF, 0xFF};
  uint8_t tempo[18] = {0x60, 0, 0, 0, 0, 0x7F};
  Put32(tempo + 6, 0x80000000u);
  Put32(tempo + 12, 0x80000000u | 1200000u);
  const std::tuple<const uint8_t*, int, int, int32_t> cases[] = {
      {control, 100, 100, 127},  {control, 50, 100, 63}, {control, 0, 100, 0},   {control, 140, 100, 127},
      {note, 0, 100, 1},         {note, -5, 100, 1},     {note, 100, 100, 127},
      {tempo, 100, 100, 2500000}, {tempo, 48, 100, 1200000}, {tempo, 0, 100, 10000},
  };
  for (auto [event, height, lane, value] : cases)
    EXPECT_EQ(ValueFromHeight(height, lane, event), value) << std::hex << int(event[0]) << std::dec << " " << height;
  EXPECT_EQ(BarHeight(tempo, 100), 48);  // 120 of 250 BPM
  EXPECT_EQ(BarHeight(control, 127), 64);
  EXPECT_EQ(ScaleValue(100, 50, 25), 127);
  EXPECT_EQ(ScaleValue(10, 1, 100), 1);
  EXPECT_EQ(HyperRowHeight(0), 4);
  EXPECT_EQ(HyperRowHeight(19), 28);
  EXPECT_EQ(HyperRowHeight(99), 160);
  // The built-in tempo set: one definition " Tempo" of 480 ticks.
  const uint8_t* t = TempoHyperSet();
  EXPECT_EQ(GetU16(t), 192);
  EXPECT_EQ(CountedName(t + 2 * kDefinitionSize + DefField::Name), " Tempo");
  EXPECT_EQ(GetU32(t + 2 * kDefinitionSize + DefField::Length), 480u << 8);
  EXPECT_EQ(t[2 * kDefinitionSize + DefField::Style], 1);
}

TEST_F(NoteEditorsTest, ADefinitionBuildsItsEvent) {
  uint8_t def[kDefinitionSize], e[24];
  MakeTemplateDefinition(def);
  def[DefField::Status] = 0x90;
  def[DefField::Cha] = 9;
  def[DefField::Data1] = 38;
  def[DefField::Value] = 0x80 | 100;
  Put32(def + DefField::Length, (240 << 8) | 0x33);
  BuildDefinitionEvent(e, def);
  EXPECT_EQ(e[0], 0x99);
  EXPECT_EQ(e[5], 38);
  EXPECT_EQ(e[4], 100);
  EXPECT_EQ(GetU32(e + kCellSize), (0u - (240u << 8)) + 128);
  EXPECT_EQ(Get32(e + 2 * kCellSize), kRecordEndCell);
}

TEST_F(NoteEditorsTest, ThePencilInAHiHatLaneClearsTheOtherHiHatsOfItsStepAndTheEraserRemoves) {
  const int32_t seq = NewSequence();
  AddNote(seq, 0, 42, 90, 60);    // closed hi-hat at beat 1
  AddNote(seq, 480, 42, 90, 60);  // and half a beat later
  AddNote(seq, 0, 36, 90, 60);    // a kick, in no hi-hat group
  AddNote(seq, 0, 44, 90, 60);    // the pedal hi-hat: in the group
  AddNote(seq, 0, 49, 90, 60);    // the crash ends the group
  AddNote(seq, 0, 43, 90, 60);    // a tom: the other group
  WindowRec* h = OpenWindowByClass(kHyperClassWord, seq);
  ASSERT_NE(h, nullptr);
  SetWindowPos(h->window, nullptr, 0, 0, 900, 700, SWP_NOZORDER);
  Step();
  EditorView* v = WindowView(h);
  v->editor.vZoom = 5;  // lanes of 11 pixels: all 60 in view
  v->editor.vScroll = 0;
  v->editor.hScroll = 0;
  v->editor.leftTool = 14;
  Step();
  const int open = 43 - 28;  // the lane of place 43: the open hi-hat
  ASSERT_EQ(DefinitionRecord(HyperSetBlock(0), open)[DefField::Data1], 46);
  const int x = XFromPos(v, kBar1 + GetSeqStart(seq)) + 2;
  const int y = LaneTop(v, h->window, open) + 3;
  EXPECT_EQ(LaneAtY(v, h->window, y), open);
  Click(h, {x, y});
  std::vector<Note> notes = Notes(seq);
  std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.pitch < b.pitch; });
  std::vector<std::pair<int, int32_t>> left;
  for (const Note& n : notes) left.push_back({n.pitch, n.ticks});
  // The kick, the tom, the crash and the closed hi-hat of the next step stay.
  EXPECT_EQ(left, (std::vector<std::pair<int, int32_t>>{{36, 0}, {42, 480}, {43, 0}, {46, 0}, {49, 0}}));
  const Note& drawn = notes[3];
  EXPECT_EQ(drawn.length, 240);  // the definition's Length
  // Its velocity from the height: 7 of the lane's 9 pixels above its bottom.
  EXPECT_EQ(drawn.velocity, 7 * 127 / 9);
  EXPECT_STREQ(UndoLabel(), "Drum Editing");
  EXPECT_TRUE(Alerts().empty());
  // The clicked definition is the current one.
  EXPECT_EQ(HyperSetBlock(0)[DefField::Data1], 46);
  // The eraser on the kick's bar.
  v->editor.leftTool = 3;
  Click(h, {x - 2, LaneTop(v, h->window, 36 - 28) + 9});
  notes = Notes(seq);
  ASSERT_EQ(notes.size(), 4u);
  for (const Note& n : notes) EXPECT_NE(n.pitch, 36);
}

TEST_F(NoteEditorsTest, TheDrumMenuCreatesDeletesAndSelectsDefinitions) {
  const int32_t seq = NewSequence();
  WindowRec* h = OpenWindowByClass(kHyperClassWord, seq);
  ASSERT_NE(h, nullptr);
  Step();
  SelectDefinition(HyperSetBlock(0), 2, false);
  EXPECT_EQ(CreateDefinitionCommand(0x100), 1);
  EXPECT_EQ(CreateDefinitionCommand(0), 1);
  EXPECT_TRUE(Alerts().empty());
  uint8_t* set = HyperSetBlock(0);
  ASSERT_EQ(DefinitionCount(set), 61);
  // The copy follows the selected definition and is selected instead.
  EXPECT_EQ(DefinitionRecord(set, 3)[DefField::Data1], 30);
  EXPECT_EQ(DefinitionRecord(set, 3)[DefField::Selected], 1);
  EXPECT_EQ(DefinitionRecord(set, 2)[DefField::Selected], 0);
  EXPECT_EQ(DefinitionRecord(set, 4)[DefField::Data1], 31);
  EXPECT_STREQ(UndoLabel(), "Create Event Definition");
  // Undo takes it back.
  PerformUndo();
  EXPECT_EQ(DefinitionCount(HyperSetBlock(0)), 60);
  EXPECT_TRUE(Alerts().empty());
  SelectAllDefinitionsCommand(0);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(DefinitionRecord(HyperSetBlock(0), i)[DefField::Selected], 1);
  SelectDefinition(HyperSetBlock(0), 5, false);
  SelectDefinition(HyperSetBlock(0), 7, true);
  EXPECT_EQ(DeleteDefinitionCommand(0), 2);
  set = HyperSetBlock(0);
  ASSERT_EQ(DefinitionCount(set), 58);
  EXPECT_EQ(DefinitionRecord(set, 5)[DefField::Data1], 34);
  EXPECT_EQ(DefinitionRecord(set, 6)[DefField::Data1], 36);
  EXPECT_TRUE(Alerts().empty());
}

// ---- Matrix ---------------------------------------------------------------------------------

TEST_F(NoteEditorsTest, MatrixRowsAndVelocityColours) {
  const int rows[13] = {8, 8, 8, 8, 8, 3, 4, 5, 6, 7, 8, 10, 16};
  for (int z = 0; z < 13; ++z) EXPECT_EQ(MatrixRowHeight(z), rows[z]) << z;
  const std::pair<int, int> colours[] = {{0, 7}, {15, 7}, {16, 10}, {47, 12}, {64, 17}, {111, 23}, {112, 1}, {127, 1}};
  for (auto [velocity, colour] : colours) EXPECT_EQ(VelocityColourIndex(velocity), colour) << velocity;
}

TEST_F(NoteEditorsTest, ThePencilDrawsANoteAtTheGridAndThePitchOfTheRow) {
  const int32_t seq = NewSequence();
  WindowRec* m = OpenMatrix(seq);
  ASSERT_NE(m, nullptr);
  EditorView* v = WindowView(m);
  v->editor.leftTool = 14;
  // The note takes the velocity of the notes' creation template (the last
  // note clicked or edited before).
  const int velocity = EventTemplateFor(nullptr)[4] & 0x7F;
  // A division is a sixteenth (240 ticks): a click 3 pixels after beat 2's
  // second division lands on it.
  Click(m, {X(m, 960 + 240) + 3, Y(m, 64)});
  EXPECT_EQ(Notes(seq), (std::vector<Note>{{1200, 64, velocity, 240, true}}));
  EXPECT_STREQ(UndoLabel(), "Create Event");
  EXPECT_TRUE(Alerts().empty());
  NoteBox box;
  ASSERT_TRUE(MatrixNoteBox(v, m->window, FirstHead(ObjectEvents(GetSeq(seq))), &box));
  EXPECT_EQ(box.top, PitchRowTop(v, m->window, 64));
  EXPECT_EQ(box.height, 15);
  EXPECT_EQ(box.width, 10);
  EXPECT_EQ(MatrixNoteAt(v, m->window, box.left + 2, box.top + 4, nullptr), FirstHead(ObjectEvents(GetSeq(seq))));
  EXPECT_EQ(MatrixNoteAt(v, m->window, box.left + 2, box.top + 20, nullptr), nullptr);
  // Pitches by row at the row edges.
  EXPECT_EQ(PitchAtY(v, m->window, PitchRowTop(v, m->window, 64) + 1), 64);
  EXPECT_EQ(PitchAtY(v, m->window, PitchRowTop(v, m->window, 64) + 16), 64);
  EXPECT_EQ(PitchAtY(v, m->window, PitchRowTop(v, m->window, 64) + 17), 63);
  // Unselected, the box is filled in its velocity colour (red, green and
  // blue of a COLORREF are the surface's blue, green and red).
  DeselectEvents(ObjectEvents(GetSeq(seq)));
  InvalidateRect(m->window, nullptr, FALSE);
  Step();
  const COLORREF c = VelocityColour(velocity);
  EXPECT_EQ(Pixel(m->window, box.left + 3, box.top + 3), (GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)));
  EXPECT_NE(Pixel(m->window, box.left + 3, box.top + 20), Pixel(m->window, box.left + 3, box.top + 3));
}

TEST_F(NoteEditorsTest, APointerDragMovesTheSelectedNotesByRowsAndGridSteps) {
  const int32_t seq = NewSequence();
  AddNote(seq, 0, 60, 90, 960);
  AddNote(seq, 0, 64, 90, 960);
  AddNote(seq, 1920, 67, 90, 480);
  WindowRec* m = OpenMatrix(seq);
  ASSERT_NE(m, nullptr);
  // Shift adds the second note; a drag of the first one row up and one
  // division right takes both.
  Click(m, {X(m, 480), Y(m, 60)});
  Click(m, {X(m, 480), Y(m, 64)}, kModShift);
  EXPECT_TRUE(Notes(seq)[0].selected && Notes(seq)[1].selected);
  const int x = X(m, 480), y = Y(m, 64);
  // 13 pixels are 312 ticks: the nearest division is the next one.
  Drag(m, {{x, y}, {x + 4, y - 4}, {x + 13, y - 10}, {x + 13, y - 16}});
  EXPECT_EQ(Notes(seq), (std::vector<Note>{{240, 61, 90, 960, true}, {240, 65, 90, 960, true}, {1920, 67, 90, 480, false}}));
  EXPECT_STREQ(UndoLabel(), "Drag");
  // Undo puts them back.
  PerformUndo();
  EXPECT_EQ(Notes(seq)[0].pitch, 60);
  EXPECT_EQ(Notes(seq)[0].ticks, 0);
  // Along the row only: the pitch stays.
  DeselectEvents(ObjectEvents(GetSeq(seq)));
  Drag(m, {{X(m, 2150), Y(m, 67)}, {X(m, 2150) + 5, Y(m, 67)}, {X(m, 2150) + 20, Y(m, 67)}});
  EXPECT_EQ(Notes(seq).back(), (Note{2400, 67, 90, 480, true}));
  PerformUndo();
  // With Control the notes are copied: the originals stay.
  DeselectEvents(ObjectEvents(GetSeq(seq)));
  Click(m, {X(m, 480), Y(m, 60)});
  Drag(m, {{X(m, 480), Y(m, 60)}, {X(m, 480), Y(m, 60) + 8}, {X(m, 480), Y(m, 60) + 16}}, kModControl);
  std::vector<Note> notes = Notes(seq);
  std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.pitch < b.pitch; });
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].pitch, 59);
  EXPECT_EQ(notes[1].pitch, 60);
}

TEST_F(NoteEditorsTest, TheScissorsDivideTheSelectedNotesWhereTheMouseIsReleased) {
  const struct {
    int modifiers;
    std::vector<Note> after;
  } cases[] = {
      // At the division the mouse ends on; both pieces stay selected, the
      // unselected note under the cut stays whole.
      {0, {{0, 60, 90, 240, true}, {0, 64, 90, 960, false}, {240, 60, 90, 720, true}, {1920, 67, 90, 480, false}}},
      // With Control the rest is cut again in pieces of the first one's length.
      {kModControl,
       {{0, 60, 90, 240, true}, {0, 64, 90, 960, false}, {240, 60, 90, 240, true}, {480, 60, 90, 240, true},
        {720, 60, 90, 240, true}, {1920, 67, 90, 480, false}}},
  };
  for (const auto& c : cases) {
    const int32_t seq = NewSequence();
    AddNote(seq, 0, 60, 90, 960);
    AddNote(seq, 0, 64, 90, 960);
    AddNote(seq, 1920, 67, 90, 480);
    WindowRec* m = OpenMatrix(seq);
    ASSERT_NE(m, nullptr);
    WindowView(m)->editor.leftTool = 1;
    // Pressed at tick 600, released near tick 240.
    const int y = Y(m, 60);
    Drag(m, {{X(m, 600), y}, {X(m, 400), y}, {X(m, 245), y}}, c.modifiers);
    EXPECT_EQ(Notes(seq), c.after) << c.modifiers;
    EXPECT_STREQ(UndoLabel(), "Divide");
    PerformUndo();
    EXPECT_EQ(Notes(seq).size(), 3u);
    CloseProgramWindow(m);
    Step();
  }
  // Selected notes the position does not lie in are left alone.
  const int32_t seq = NewSequence();
  AddNote(seq, 0, 60, 90, 240);
  SelectAllEvents(ObjectEvents(GetSeq(seq)));
  for (int32_t at : {480, 240, 0}) EXPECT_EQ(DivideSelectedNotes(seq, kBar1 + (at << 8), true), 0) << at;
  EXPECT_EQ(Notes(seq), (std::vector<Note>{{0, 60, 90, 240, true}}));
  // Repeated cuts stop when no more than 80 ticks would be left.
  const struct {
    int32_t length;
    std::vector<Note> after;
  } repeats[] = {
      {500, {{960, 62, 90, 200, true}, {1160, 62, 90, 200, true}, {1360, 62, 90, 100, true}}},
      {481, {{960, 62, 90, 200, true}, {1160, 62, 90, 200, true}, {1360, 62, 90, 81, true}}},
      {480, {{960, 62, 90, 200, true}, {1160, 62, 90, 280, true}}},
  };
  for (const auto& r : repeats) {
    const int32_t s2 = NewSequence();
    AddNote(s2, 960, 62, 90, r.length);
    SelectAllEvents(ObjectEvents(GetSeq(s2)));
    EXPECT_EQ(DivideSelectedNotes(s2, kBar1 + (1160 << 8), true), static_cast<int>(r.after.size()) - 1) << r.length;
    EXPECT_EQ(Notes(s2), r.after) << r.length;
  }
}

TEST_F(NoteEditorsTest, AMatrixShowingAFolderIsItsArrangeViewAndASequenceTurnsItBack) {
  const int32_t seq = NewSequence();
  AddNote(seq, 0, 60, 90, 960);
  WindowRec* m = OpenMatrix(seq);
  ASSERT_NE(m, nullptr);
  EditorView* v = WindowView(m);
  const int32_t matrixScroll = v->editor.vScroll;
  const int16_t matrixParams = v->editor.paramWidth;
  // The hierarchy button: the folder above, in the arrange kind with the
  // arrange kind's own zoom and columns.
  Click(m, {5, 5});
  EXPECT_EQ(v->classWord, kArrangeClassWord);
  EXPECT_EQ(v->handler, ArrangeClassHandler);
  EXPECT_EQ(v->sequence, kRootFolder);
  EXPECT_NE(v->editor.vZoom, 12);
  const uint8_t arrangeZoom = v->editor.vZoom;
  char title[64] = {};
  GetWindowText(m->window, title, sizeof title);
  EXPECT_TRUE(std::string(title).find("Arrange") != std::string::npos) << title;
  Step();
  // A linked sequence turns it back, with the matrix's zoom and columns.
  v->editor.viewFlags |= kLink;
  PostUpdateEx(1034, nullptr, seq, nullptr, nullptr);
  Step();
  EXPECT_EQ(v->classWord, kMatrixClassWord);
  EXPECT_EQ(v->handler, MatrixClassHandler);
  EXPECT_EQ(v->sequence, seq);
  EXPECT_EQ(v->editor.vZoom, 12);
  EXPECT_EQ(v->editor.paramWidth, matrixParams);
  EXPECT_NE(v->editor.vScroll, matrixScroll);  // reset onto the notes' middle
  // An arrange window that never was a matrix stays an arrange window.
  EXPECT_EQ(SwitchFolderView(v, seq, true), 0);
  ASSERT_EQ(SwitchFolderView(v, kRootFolder, false), 1);
  EXPECT_EQ(v->editor.vZoom, arrangeZoom);
  ForgetFolderView(v);
  EXPECT_EQ(SwitchFolderView(v, seq, false), 0);
}

TEST_F(NoteEditorsTest, GluingJoinsSelectedNotesOfAPitchAndTheKeyboardSelectsPitches) {
  const int32_t seq = NewSequence();
  AddNote(seq, 0, 60, 90, 240);
  AddNote(seq, 480, 60, 90, 240);
  AddNote(seq, 960, 60, 90, 480);
  AddNote(seq, 480, 62, 90, 240);
  SelectAllEvents(ObjectEvents(GetSeq(seq)));
  EXPECT_EQ(GlueNotes(seq), 2);
  EXPECT_STREQ(UndoLabel(), "Glue Notes");
  std::vector<Note> notes = Notes(seq);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], (Note{0, 60, 90, 1440, true}));
  EXPECT_EQ(notes[1].pitch, 62);
  // A rubber band from an empty place over the notes of 60 at 0 and 62 at
  // 480 selects those two.
  WindowRec* band = OpenMatrix(seq);
  DeselectEvents(ObjectEvents(GetSeq(seq)));
  Drag(band, {{X(band, 1800), Y(band, 63)}, {X(band, 1700), Y(band, 62)}, {X(band, 100), Y(band, 60)}});
  notes = Notes(seq);
  EXPECT_TRUE(notes[0].selected);
  EXPECT_TRUE(notes[1].selected);
  CloseProgramWindow(band);
  Step();
  // A drag down the keyboard column over five keys selects each pitch once.
  WindowRec* m = OpenMatrix(seq);
  const int kx = WindowView(m)->editor.paramWidth + 10;
  std::vector<POINT> path;
  for (int p = 64; p >= 60; --p) path.push_back({kx, Y(m, p)});
  DeselectEvents(ObjectEvents(GetSeq(seq)));
  Drag(m, path);
  notes = Notes(seq);
  EXPECT_TRUE(notes[0].selected && notes[1].selected);
  EXPECT_EQ(SelectNotesOfPitch(seq, 62), 1);
}

// ---- Step input -----------------------------------------------------------------------------

TEST_F(NoteEditorsTest, TheStepKeysChooseTheStepValue) {
  const int32_t seq = NewSequence();
  WindowRec* m = OpenMatrix(seq);
  WindowView(m)->editor.viewFlags |= kStepInsert;
  const std::pair<int, int> keys[] = {{'a', 3}, {'s', 5}, {'d', 7}, {'q', 9}, {'w', 11}, {'e', 12}, {'e', 12}};
  for (auto [key, index] : keys) {
    EXPECT_EQ(StepInputKey(key), 1);
    EXPECT_EQ(StepValueIndex(), index) << char(key);
  }
  EXPECT_EQ(StepLengthTicks(), 40);
  SetStepValueIndex(0);
  EXPECT_EQ(StepInputKey('r'), 1);
  EXPECT_EQ(StepValueIndex(), 0);
  EXPECT_EQ(StepInputKey('e'), 1);
  EXPECT_EQ(StepValueIndex(), 1);
  EXPECT_EQ(StepInputKey('x'), 0);
  EXPECT_EQ(StepInputKey(8), 0);
  EXPECT_EQ(StepInputKey(120), 0);
  const int ticks[kStepValues] = {3840, 1920, 1280, 960, 640, 480, 320, 240, 160, 120, 80, 60, 40};
  for (int i = 0; i < kStepValues; ++i) EXPECT_EQ(StepTicksOfIndex(i), ticks[i]);
  // Space and Tab advance by a step; 'b' deletes the last step and goes back.
  SetStepValueIndex(3);
  SetSongPosition(kBar1, 0);
  AddNote(seq, 0, 60, 90, 960);
  EXPECT_EQ(StepInputKey(' '), 1);
  EXPECT_EQ(Get32(CurrentSong() + SongField::SongPosition), kBar1 + (960 << 8));
  EXPECT_EQ(StepInputKey(9), 1);
  EXPECT_EQ(Get32(CurrentSong() + SongField::SongPosition), kBar1 + (1920 << 8));
  SetSongPosition(kBar1 + (960 << 8), 0);
  EXPECT_EQ(StepInputKey('b'), 1);
  EXPECT_TRUE(Notes(seq).empty());
  EXPECT_EQ(Get32(CurrentSong() + SongField::SongPosition), kBar1);
}

class StepInputTest : public NoteEditorsTest {
 protected:
  void SetUp() override {
    NoteEditorsTest::SetUp();
    seq_ = NewSequence();
    matrix_ = OpenMatrix(seq_);
    WindowView(matrix_)->editor.viewFlags |= kStepInsert;
    SetStepValueIndex(5);  // eighths
    FlushStepInput();
    UpdateQueue().clear();
  }
  void Send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ParseMidiByte(b, 0);
  }
  int32_t Position() { return Get32(CurrentSong() + SongField::SongPosition); }
  std::vector<const UpdateMessage*> Posted(int code) {
    std::vector<const UpdateMessage*> out;
    for (const UpdateMessage& u : UpdateQueue())
      if (u.code == code) out.push_back(&u);
    return out;
  }
  int32_t seq_ = -1;
  WindowRec* matrix_ = nullptr;
};

TEST_F(StepInputTest, AChordGoesInAtTheSongPositionAndTheReleaseAdvancesOnce) {
  SetSongPosition(kBar1 + (960 << 8), 0);
  Send({0x90, 60, 100, 0x90, 64, 90, 0x90, 67, 80});
  StepInputDispatch();
  EXPECT_EQ(Notes(seq_), (std::vector<Note>{{960, 60, 100, 480, false}, {960, 64, 90, 480, false}, {960, 67, 80, 480, false}}));
  ASSERT_EQ(Posted(129).size(), 1u);
  EXPECT_EQ(Posted(129)[0]->object1, nullptr);  // three notes: none named
  EXPECT_EQ(StepInput().held, 3);
  // Two keys up: nothing moves; the last one: one step on.
  Send({0x80, 60, 0, 0x90, 64, 0});
  StepInputDispatch();
  EXPECT_EQ(Position(), kBar1 + (960 << 8));
  Send({0x80, 67, 64});
  StepInputDispatch();
  EXPECT_EQ(Position(), kBar1 + (1440 << 8));
  EXPECT_EQ(StepInput().held, 0);
  // A single note names itself in the update.
  UpdateQueue().clear();
  Send({0x91, 72, 70});
  StepInputDispatch();
  ASSERT_EQ(Posted(129).size(), 1u);
  EXPECT_NE(Posted(129)[0]->object1, nullptr);
  EXPECT_EQ(Notes(seq_).back(), (Note{1440, 72, 70, 480, false}));
}

TEST_F(StepInputTest, ThePositionBeforeTheSequenceGoesToItsFirstBarAndThePedalAdvances) {
  SetSongPosition(0x100000, 0);
  Send({0x90, 48, 100});
  StepInputDispatch();
  EXPECT_EQ(Notes(seq_), (std::vector<Note>{{0, 48, 100, 480, false}}));
  Send({0x80, 48, 0});
  StepInputDispatch();
  EXPECT_EQ(Position(), kBar1 + (480 << 8));
  // The pedal with nothing held: a step on, the selected events lengthened.
  FirstHead(ObjectEvents(GetSeq(seq_)))[5] |= 0x80;
  Send({0xB0, 64, 127});
  StepInputDispatch();
  EXPECT_EQ(Position(), kBar1 + (960 << 8));
  EXPECT_EQ(Notes(seq_)[0].length, 960);
  // While the song plays nothing goes in.
  CurrentSong()[EngineSongField::PlayFlag] = 1;
  Send({0x90, 50, 100});
  StepInputDispatch();
  CurrentSong()[EngineSongField::PlayFlag] = 0;
  EXPECT_EQ(Notes(seq_).size(), 1u);
  // Without StepInsert the input is flushed.
  WindowView(matrix_)->editor.viewFlags &= static_cast<uint8_t>(~kStepInsert);
  Send({0x90, 52, 100});
  StepInputDispatch();
  EXPECT_EQ(Notes(seq_).size(), 1u);
  EXPECT_EQ(PendingInputCells(kStepReader), 0u);
}

TEST_F(StepInputTest, StepChangeWritesReceivedValuesIntoTheSelectedNotes) {
  AddNote(seq_, 0, 60, 90, 480);
  AddNote(seq_, 480, 62, 90, 480);
  SelectAllEvents(ObjectEvents(GetSeq(seq_)));
  WindowView(matrix_)->editor.viewFlags =
      static_cast<uint8_t>((WindowView(matrix_)->editor.viewFlags | kStepChange) & ~kStepInsert);
  Send({0x90, 70, 33, 0x80, 70, 0});
  StepInputDispatch();
  for (const Note& n : Notes(seq_)) {
    EXPECT_EQ(n.velocity, 33);
    EXPECT_EQ(n.pitch, 70);
  }
  EXPECT_STREQ(UndoLabel(), "Value Change");
}

}  // namespace
