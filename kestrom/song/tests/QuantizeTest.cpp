// Groove and quantize: the built-in templates, non-destructive quantizing
// and its restore, the grid rules (midpoint, swing, range, drift), grooves,
// folders, snapping and the quantize field's texts.
#include <gtest/gtest.h>

#include <tuple>

#include "kestrom/song/Quantize.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Built-in grids and the songs they act on are checked here by building notes in a fresh sequence,
// quantizing it and reading the positions back as ticks. Positions count 1/256 ticks from the
// song's start, with bar 1 at kBar1 and 3840 ticks to a bar, so the helpers scale by this factor.
// Settings such as range, swing and chord spread are words in the sequence header and must be
// written before the quantize call that reads them. Snapping and alerts report through shared
// records instead, which the tests read right after the call.
constexpr int32_t kTick = 256;

class QuantizeTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    seq_ = NewSequence();
    // Sixteen bars, so the played notes and their grid points lie well inside the sequence.
    SetSeqLength(seq_, 16 * 3840 * kTick);
  }
  // Takes ticks from bar 1. The length of 120 ticks is half a sixteenth.
  uint8_t* Note(int32_t tick, uint8_t key = 60) { return AddNote(seq_, kBar1 + tick * kTick, key, 100, 120 * kTick); }
  // The ticks (from bar 1) of the notes, in list order.
  std::vector<int32_t> NoteTicks(int32_t seq = -1) {
    std::vector<int32_t> out;
    // A negative argument means seq_. The low byte of an event's first word is its status and the
    // upper 24 bits its position, so the status is masked off before the position is turned into
    // ticks; controllers are skipped.
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq < 0 ? seq_ : seq))); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == kStatusNote) out.push_back(((Get32(e) & ~0xFF) - kBar1) / kTick);
    return out;
  }
  int32_t seq_ = -1;
};

TEST_F(QuantizeTest, BuiltInTemplates) {
  // Rows hold the value, the title, the cycle in ticks and the grid points inside one cycle. The
  // grid repeats after a cycle: -6 has 0, 240, 480 and 720 in 960 ticks, so its next point is 960.
  // Values below -34 fall back to the -34 entry, down to the smallest 16-bit number.
  const std::vector<std::tuple<int32_t, const char*, int, std::vector<int16_t>>> cases = {
      {0, "off (3840) ", 3840, {0}},
      {5, "off (3840) ", 3840, {0}},  // positive values use template 0
      {-1, "1/96-Note  ", 120, {0, 40, 80}},
      {-6, "1/16-Note  ", 960, {0, 240, 480, 720}},
      {-8, "1/ 8-Note  ", 960, {0, 480}},
      {-14, "off (3840) ", 3840, {0}},
      {-20, "16F Swing  ", 960, {0, 340, 480, 820}},
      {-26, " 8F Swing  ", 960, {0, 680}},
      {-29, "7-Tuplet  ", 3840, {0, 548, 1096, 1644, 2192, 2740, 3288}},
      {-33, " 8 & 12   ", 960, {0, 320, 480, 640}},
      {-34, "1/192-Note", 60, {0, 20, 40}},
      {-35, "1/192-Note", 60, {0, 20, 40}},
      {-32768, "1/192-Note", 60, {0, 20, 40}},
  };
  for (const auto& [value, title, cycle, positions] : cases) {
    const QuantizeTemplate& t = GetQuantizeTemplate(value);
    EXPECT_STREQ(t.title, title) << value;
    EXPECT_EQ(t.cycle, cycle) << value;
    EXPECT_EQ(t.positions, positions) << value;
    // A template takes 18 bytes plus one 16-bit word per position, so the four points of -6 give
    // 26.
    EXPECT_EQ(t.length, 18 + 2 * static_cast<int>(positions.size())) << value;
    // A grid with the single point 0 stands for no quantizing, whatever its title says.
    EXPECT_EQ(MeansNoQuantize(t), positions.size() == 1) << value;
  }
}

TEST_F(QuantizeTest, GridListOfTemplate) {
  uint8_t buffer[kGrooveBufferBytes];
  const uint8_t* list = GetGrooveTemplate(GetQuantizeTemplate(-6), buffer);
  ASSERT_NE(list, nullptr);
  // Four notes of two cells at 0, 240, 480, 720 ticks (status 0x90), the
  // first with 0x60/0x60 and 480 ticks, then the end mark.
  std::vector<std::tuple<uint32_t, int, int32_t>> got;
  // The notes lie 12 bytes apart. The first word is position and status together: 240 * 256 + 0x90
  // is 0xF090.
  for (int i = 0; i < 4; ++i) {
    const uint8_t* c = list + 12 * i;
    got.emplace_back(GetU32(c), c[4], GetEventLength(c) / kTick);
  }
  EXPECT_EQ(got, (std::vector<std::tuple<uint32_t, int, int32_t>>{
                     {0x90, 0x60, 480}, {240 * kTick | 0x90, 0x40, 240}, {480 * kTick | 0x90, 0x40, 240},
                     {720 * kTick | 0x90, 0x40, 240}}));
  // Four notes of 12 bytes end at byte 48, where the end mark has to follow directly.
  EXPECT_EQ(GetU32(list + 48), 0x7FFFFFFFu);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(QuantizeTest, TooManyPositionsInGroove) {
  QuantizeTemplate big{};
  // Thirty points exceed the 24 notes a list takes, so the list is cut there.
  for (int i = 0; i < 30; ++i) big.positions.push_back(static_cast<int16_t>(i * 10));
  big.length = static_cast<int16_t>(18 + 2 * big.positions.size());
  big.cycle = 300;
  uint8_t buffer[kGrooveBufferBytes];
  const uint8_t* list = GetGrooveTemplate(big, buffer);
  ASSERT_NE(list, nullptr);
  // Too many points raise an alert but still give a usable list. Reading Alerts() also empties it,
  // which is why the check further down sees just the second text.
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Too many Positions|in Groove][EXIT]"}));
  int notes = 0;
  // Counting runs to the end cell, so it also proves that the shortened list is properly ended.
  for (const uint8_t* c = list; !IsEndCell(c); c += 12) ++notes;
  EXPECT_EQ(notes, 24);
  QuantizeTemplate other = big;
  // The zeroed template has kind 0; an unsupported kind gives null instead of a list.
  other.kind = 3;
  EXPECT_EQ(GetGrooveTemplate(other, buffer), nullptr);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Groove type not supported][ABORT]"}));
}

TEST_F(QuantizeTest, QuantizeThenOffRestoresPlayedPositions) {
  // Played notes around the sixteenths of bar 1 and 2; one exactly halfway
  // between two grid points goes to the earlier one.
  for (int32_t t : {7, 250, 470, 590, 960 + 5, 3840 + 119}) Note(t);
  uint8_t* control = AddEvent(seq_, kBar1 + 130 * kTick, kStatusControl, 7, 100);
  control[5] |= 0x80;  // selected
  // With notesOnly 1 the controller stays at 130 although it is selected.
  QuantizeSeq(seq_, -6, 1);
  // 590 lies just before the midpoint of 480 and 720.
  EXPECT_EQ(NoteTicks(), (std::vector<int32_t>{0, 240, 480, 480, 960, 3840}));
  // The selected controller moves with notesOnly 0 and stays there.
  QuantizeSeq(seq_, -6, 0);
  // Looked up by status again, so the check doesn't depend on the event having kept its address.
  uint8_t* c = FindEventByStatus(ObjectEvents(GetSeq(seq_)), kStatusControl);
  ASSERT_NE(c, nullptr);
  // 130 lies past 120, the midpoint of 0 and 240, and so goes forward.
  EXPECT_EQ((Get32(c) & ~0xFF) - kBar1, 240 * kTick);
  // Value 0 brings back the positions from before the first pass, although two passes ran in
  // between: 590 went to 480 and returns to 590.
  QuantizeSeq(seq_, 0, 1);
  EXPECT_EQ(NoteTicks(), (std::vector<int32_t>{7, 250, 470, 590, 965, 3959}));
  // Restoring is for notes. The controller stays at 240 even with notesOnly 0.
  QuantizeSeq(seq_, 0, 0);
  c = FindEventByStatus(ObjectEvents(GetSeq(seq_)), kStatusControl);
  EXPECT_EQ((Get32(c) & ~0xFF) - kBar1, 240 * kTick);
}

TEST_F(QuantizeTest, GridRules) {
  // Played and expected positions are ticks from bar 1; a range of 0 sets no limit.
  struct Case {
    const char* what;
    int32_t value;
    int16_t range;
    std::vector<int32_t> played, expected;
  };
  // Expected ticks are in list order after the pass. With range -20, the note at 10 is too close
  // to move while 30 goes to 0, so the result reads 0, 10. 500 is 460 away from 960 and stays.
  // With range 30, 500 moves 20 ticks to 480, but 1000 would need 40 and stays.
  const std::vector<Case> cases = {
      {"halfway goes to the earlier point", -6, 0, {120, 600}, {0, 480}},
      {"swing: off-beats 100 ticks late", -20, 0, {250, 700, 960 + 250}, {340, 820, 960 + 340}},
      {"straight sixteenths for comparison", -6, 0, {250, 700, 960 + 250}, {240, 720, 960 + 240}},
      {"range -20 moves only notes 20..240 away", -10, -20, {10, 30, 500, 1000}, {0, 10, 500, 960}},
      {"range 30 moves only notes up to 30 away", -8, 30, {10, 500, 1000}, {0, 480, 1000}},
      {"1/192 below -34", -40, 0, {29, 35}, {20, 40}},
  };
  for (const Case& c : cases) {
    // A new sequence per case keeps the range and the played positions of the case before out of
    // this one.
    const int32_t seq = NewSequence();
    SetSeqLength(seq, 16 * 3840 * kTick);
    Put16(GetSeq(seq) + QuantizeField::Range, static_cast<uint16_t>(c.range));
    for (int32_t t : c.played) AddNote(seq, kBar1 + t * kTick, 60, 100, 60 * kTick);
    QuantizeSeq(seq, c.value, 1);
    EXPECT_EQ(NoteTicks(seq), c.expected) << c.what;
  }
}

TEST_F(QuantizeTest, DriftMakesALateRunMoveLess) {
  // 250 moves 10 ticks to 240; the next note at 361 is then compared 3
  // ticks earlier (358 < the midpoint 360) and goes back to 240, where
  // without the earlier move it would go forward to 480.
  Note(250);
  Note(361, 62);
  QuantizeSeq(seq_, -6, 1);
  EXPECT_EQ(NoteTicks(), (std::vector<int32_t>{240, 240}));
  // The same note without a predecessor: 361 is past the midpoint 360 and goes forward.
  const int32_t alone = NewSequence();
  AddNote(alone, kBar1 + 361 * kTick, 62, 100, 60 * kTick);
  QuantizeSeq(alone, -6, 1);
  EXPECT_EQ(NoteTicks(alone), (std::vector<int32_t>{480}));
}

TEST_F(QuantizeTest, SwingAmountShiftsEverySecondPoint) {
  // Swing 50 of a 240-tick step: +24 ticks on the second point of each cycle.
  Put16(GetSeq(seq_) + QuantizeField::Swing, 50);
  for (int32_t t : {0, 250, 480, 730}) Note(t);
  QuantizeSeq(seq_, -6, 1);
  // The points at 240 and 720 become 264 and 744, so 250 and 730 move forward by 14 ticks, while 0
  // and 480 are first points and stay put.
  EXPECT_EQ(NoteTicks(), (std::vector<int32_t>{0, 264, 480, 744}));
}

TEST_F(QuantizeTest, OwnValueAndFolderTree) {
  // The root folder launches one sequence twice and another once.
  const int32_t other = NewSequence();
  AddNote(other, kBar1 + 950 * kTick, 60, 100, 60 * kTick);
  Note(235);
  AddLaunch(kRootFolder, kBar1, 1, seq_);
  AddLaunch(kRootFolder, kBar1 + 3840 * kTick, 1, seq_);
  AddLaunch(kRootFolder, kBar1, 2, other);
  // Emptied so that the message found below must come from QuantizeTree.
  UpdateQueue().clear();
  // The value is also stored in the sequences reached. 235 lies just before 240, the midpoint of
  // an eighth, and goes to 0; 950 goes to 960. Launching seq_ twice doesn't change its result.
  QuantizeTree(kRootFolder, -8, 1, 0);
  EXPECT_EQ(Get16(GetSeq(seq_) + QuantizeField::Value), -8);
  EXPECT_EQ(Get16(GetSeq(other) + QuantizeField::Value), -8);
  EXPECT_EQ(NoteTicks(), (std::vector<int32_t>{0}));
  EXPECT_EQ(NoteTicks(other), (std::vector<int32_t>{960}));
  bool posted = false;
  for (const auto& m : UpdateQueue()) posted |= m.code == 1076;
  EXPECT_TRUE(posted);
  // 0x82FF takes the sequence's own value (now 1/8); setting it to 0 restores.
  Put16(GetSeq(seq_) + QuantizeField::Value, 0);
  QuantizeSeq(seq_, kOwnQuantize, 1);
  EXPECT_EQ(NoteTicks(), (std::vector<int32_t>{235}));
}

TEST_F(QuantizeTest, ChordSpreadOrdersNotesLandingTogether) {
  Note(5, 60);
  Note(8, 64);
  Note(10, 67);
  Put16(GetSeq(seq_) + QuantizeField::ChordSpread, static_cast<uint16_t>(-3));
  QuantizeSeq(seq_, -6, 1);
  std::vector<int> keys;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e)) keys.push_back(EventData1(e));
  // The three notes land on tick 0 together, so the list order is decided by the negative spread,
  // which puts the highest key first.
  EXPECT_EQ(keys, (std::vector<int>{67, 64, 60}));
  EXPECT_EQ(Get16(GetSeq(seq_) + QuantizeField::ChordSpread), -3);
  // The sort direction is state outside the sequence and has to be off again once the pass is
  // over.
  EXPECT_FALSE(DescendingDataOrder());
}

TEST_F(QuantizeTest, SnapToGroove) {
  struct Case {
    int32_t tick, value;
    int32_t previous, next, nearest;
  };
  const std::vector<Case> cases = {
      {250, -6, 240, 480, 240},
      {400, -6, 240, 480, 480},
      {360, -6, 240, 480, 240},     // the midpoint snaps back
      {3840 * 3 + 10, -6, 3840 * 3, 3840 * 3 + 240, 3840 * 3},
      {25, 0, 20, 40, 20},          // value 0: 1/192
  };
  for (const Case& c : cases) {
    // The result goes to one shared record that the next call overwrites.
    QuantizeToGroove(kBar1 + c.tick * kTick, c.value);
    const GrooveSnap& s = GrooveSnapRecord();
    EXPECT_EQ(s.previous, kBar1 + c.previous * kTick) << c.tick;
    EXPECT_EQ(s.next, kBar1 + c.next * kTick) << c.tick;
    EXPECT_EQ(s.nearest, kBar1 + c.nearest * kTick) << c.tick;
    // When the nearest point is the next one, the second pair lies one tick later: for 400 it is
    // 241 and 481 instead of 240 and 480.
    const int32_t shift = c.nearest == c.next ? kTick : 0;
    EXPECT_EQ(s.previous2, s.previous + shift) << c.tick;
    EXPECT_EQ(s.next2, s.next + shift) << c.tick;
  }
}

TEST_F(QuantizeTest, FieldTexts) {
  // Starts at a value no template text gives, so an unwritten result can't pass for a right one.
  int32_t v = 1;
  ASSERT_TRUE(QuantizeValueOfText("16", &v));
  EXPECT_EQ(v, -6);
  EXPECT_EQ(QuantizeFieldText(v), "1/16-Note  ");
  // The padded title "1/ 8-Note" is found by a plain 8, and "16f" below finds "16F Swing" whatever
  // the case.
  ASSERT_TRUE(QuantizeValueOfText("8", &v));
  EXPECT_EQ(v, -8);
  ASSERT_TRUE(QuantizeValueOfText("16f", &v));
  EXPECT_EQ(v, -20);
  EXPECT_FALSE(QuantizeValueOfText("1234567", &v));
  EXPECT_FALSE(QuantizeValueOfText("", &v));
  // Seven bytes include the terminating zero. A positive value is a sequence number here, shown by
  // that sequence's name.
  std::memcpy(GetSeq(seq_) + SeqField::Name, "Groove", 7);
  EXPECT_EQ(QuantizeFieldText(seq_), "Groove");
  EXPECT_EQ(QuantizeFieldText(30000), "empty");
  const std::vector<int32_t> values = QuantizePopupValues();
  // The fixed values 0 to -34 make 35 entries, and at least one sequence follows them.
  ASSERT_GE(values.size(), 36u);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[34], -34);
  EXPECT_NE(std::find(values.begin() + 35, values.end(), seq_), values.end());
}

}  // namespace
