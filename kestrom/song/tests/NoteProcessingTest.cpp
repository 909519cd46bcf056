// Note processing: pairing of note-offs, overlaps and legato, chord voices,
// voices to channels and sustain to length.
#include <gtest/gtest.h>

#include <map>

#include "kestrom/song/NoteProcessing.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Positions and lengths keep the tick above a low byte that holds other data, such as the status
// in the first word. Tick 480 is 480 * 256 = 0x1E000, so adding it to a position leaves that byte
// alone.
constexpr int32_t kTick = 256;

class NoteProcessingTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    seq_ = NewSequence();
    SetSeqLength(seq_, 16 * 960 * kTick);
  }
  // Byte 5 holds the key in its low seven bits and the selection in bit 7, so a key test has to
  // mask with 0x7F.
  uint8_t* Note(int32_t tick, uint8_t key, int32_t ticks, bool selected = true) {
    uint8_t* e = AddNote(seq_, kBar1 + tick * kTick, key, 100, ticks * kTick);
    if (e && selected) e[5] |= 0x80;
    return e;
  }
  // (tick, key, length in ticks, channel, selected) of every note.
  std::vector<std::tuple<int32_t, int, int32_t, int, bool>> Notes() {
    std::vector<std::tuple<int32_t, int, int32_t, int, bool>> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == kStatusNote)
        out.emplace_back(((Get32(e) & ~0xFF) - kBar1) / kTick, e[5] & 0x7F, GetEventLength(e) / kTick, e[0] & 0x0F,
                         IsSelected(e));
    return out;
  }
  // The whole status byte is kept, channel included, so a match on 0xB0 counts controllers of
  // channel 0 only.
  std::vector<int> Statuses() {
    std::vector<int> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e)) out.push_back(e[0]);
    return out;
  }
  int32_t seq_ = -1;
};

TEST_F(NoteProcessingTest, PairNoteOffs) {
  // Builds a note still waiting for its release: the second cell carries the open-length marker
  // where the length would be, and the two bytes after it are cleared.
  auto open = [&](int32_t tick, uint8_t status, uint8_t key) {
    uint8_t* e = AddEvent(seq_, kBar1 + tick * kTick, status, key, 100, 2);
    Put32(e + kCellSize, kOpenNoteLengthCell);
    Put16(e + kCellSize + 4, 0);
  };
  open(0, 0x90, 60);
  AddEvent(seq_, kBar1 + 480 * kTick, 0x80, 60, 33);  // note off with velocity
  // Same key and start as the note before, but released at 240 instead of 480. Pairing by key
  // alone would give the channel 0 note the length 240.
  open(0, 0x91, 60);                                   // another channel: its own release
  AddEvent(seq_, kBar1 + 240 * kTick, 0x91, 60, 0);    // velocity-0 note on
  open(100, 0x90, 62);                                 // never released
  // The second argument closes notes without a release: the one at tick 100 gets 1000 - 100 = 900
  // ticks.
  ASSERT_EQ(PairNoteOffs(seq_, kBar1 + 1000 * kTick), 0);
  std::vector<std::tuple<int, int32_t, int>> got;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e))
    got.emplace_back(e[0], GetEventLength(e) / kTick, e[kCellSize]);
  // The third value is the release velocity: 33 comes from the note-off, while 0x80 stands for
  // both the velocity-0 release and the missing one. Three entries also show that the release
  // events themselves are gone.
  EXPECT_EQ(got, (std::vector<std::tuple<int, int32_t, int>>{{0x90, 480, 33}, {0x91, 240, 0x80}, {0x90, 900, 0x80}}));
}

TEST_F(NoteProcessingTest, PairNoteOffsEdges) {
  // An open note 30 ticks before the end lasts 60 ticks; a SysEx's empty
  // last cell goes and leaves its end mark in the cell before.
  uint8_t* e = AddEvent(seq_, kBar1, 0x90, 60, 100, 2);
  Put32(e + kCellSize, kOpenNoteLengthCell);
  uint8_t* sx = AddEvent(seq_, kBar1 + 10 * kTick, 0xF0, 1, 2, 3);
  Put32(sx + kCellSize, 0x80030303u);
  sx[kCellSize + 4] = 3;
  sx[kCellSize + 5] = 3;
  // Nothing but the end mark 0x80 is left in this third cell, which makes it removable.
  Put32(sx + 2 * kCellSize, 0x80000000u);
  sx[2 * kCellSize + 4] = 0x80;
  sx[2 * kCellSize + 5] = 0x80;
  ASSERT_EQ(PairNoteOffs(seq_, kBar1 + 30 * kTick), 0);
  uint8_t* note = FirstHead(ObjectEvents(GetSeq(seq_)));
  EXPECT_EQ(GetEventLength(note), 60 * kTick);
  uint8_t* s = NextEvent(note);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetEventCellCount(s), 2);
  // The mark is combined with the data byte already there: 3 | 0x80 = 0x83.
  EXPECT_EQ(s[kCellSize + 4], 0x83);
}

TEST_F(NoteProcessingTest, RemoveOverlapsAndLegato) {
  Note(0, 60, 960);
  Note(480, 62, 960);
  Note(4000, 64, 100);
  ASSERT_EQ(NoteFunction(seq_, 0), 0);
  auto notes = Notes();
  // An overlapping note is cut to 8 ticks before the next start: 480 - 8 = 472.
  EXPECT_EQ(std::get<2>(notes[0]), 472);
  EXPECT_EQ(std::get<2>(notes[1]), 960);  // not shortened: the next note is far
  EXPECT_EQ(std::get<2>(notes[2]), 100);
  ASSERT_EQ(NoteFunction(seq_, 1), 0);
  notes = Notes();
  // Legato also lengthens, with the same gap of 8 ticks: 960 grows to 3512.
  EXPECT_EQ(std::get<2>(notes[1]), 4000 - 480 - 8);
  // With no later note the end set in SetUp is the limit: 15360 - 4000 - 8 = 11352.
  EXPECT_EQ(std::get<2>(notes[2]), 16 * 960 - 4000 - 8);  // the sequence end
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(NoteProcessingTest, ChordLikeOverlapsAsk) {
  const std::string question =
      "[2][Some overlapped notes appear like chords!|Delete chord notes?|Or Shorten overlapped notes?][Keep|Delete|"
      "Shorten]";
  struct Case {
    int answer;
    std::vector<std::tuple<int32_t, int, int32_t, int, bool>> notes;
  } cases[] = {
      {1, {{0, 60, 960, 0, true}, {1000, 64, 100, 0, true}}},                           // Keep
      {2, {{0, 60, 960, 0, true}, {1000, 64, 100, 0, true}}},                           // Delete
      {3, {{0, 60, 92, 0, true}, {100, 62, 100, 0, false}, {1000, 64, 100, 0, true}}},  // Shorten
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Note(0, 60, 960);
    // Lies wholly inside the first note, which raises the question. It is not selected, yet it
    // still counts as an overlap, and Delete removes it.
    Note(100, 62, 100, false);
    Note(1000, 64, 100);
    Answer(c.answer);
    ASSERT_EQ(NoteFunction(seq_, 0), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{question});
    auto expected = c.notes;
    // The table row for Keep leaves out the unselected note, so it is put back here at its place
    // in time order.
    if (c.answer == 1) expected.insert(expected.begin() + 1, {100, 62, 100, 0, false});
    EXPECT_EQ(Notes(), expected);
    // Gives the next answer a new sequence. The calls stay balanced with the framework's own SetUp
    // and TearDown, even when an ASSERT leaves the loop early.
    TearDown();
    SetUp();
  }
}

TEST_F(NoteProcessingTest, ChordVoices) {
  Note(0, 60, 480, false);
  Note(4, 67, 480, false);
  Note(10, 64, 480, false);
  Note(960, 50, 480, false);
  // Starts at ticks 0, 4 and 10 count as one chord, whose highest key, 67, is selected. The lone
  // 50 is a chord of one, so it is both top and bottom voice.
  ASSERT_EQ(NoteFunction(seq_, 2), 0);
  std::vector<int> selected;
  for (auto& n : Notes())
    if (std::get<4>(n)) selected.push_back(std::get<1>(n));
  EXPECT_EQ(selected, (std::vector<int>{67, 50}));
  // The lowest voice replaces the earlier selection: 67 is no longer selected.
  ASSERT_EQ(NoteFunction(seq_, 3), 0);
  selected.clear();
  for (auto& n : Notes())
    if (std::get<4>(n)) selected.push_back(std::get<1>(n));
  EXPECT_EQ(selected, (std::vector<int>{60, 50}));
}

TEST_F(NoteProcessingTest, VoicesToChannels) {
  Note(0, 60, 480);
  Note(0, 72, 480);
  Note(2, 64, 480);
  Note(3, 67, 480);
  // Channels go from the highest key down, whatever the order of the starts: 72 gets 0 and 60 gets
  // 3.
  ASSERT_EQ(NoteFunction(seq_, 4), 0);
  std::map<int, int> channelOf;
  for (auto& n : Notes()) channelOf[std::get<1>(n)] = std::get<3>(n);
  EXPECT_EQ(channelOf, (std::map<int, int>{{72, 0}, {67, 1}, {64, 2}, {60, 3}}));
}

TEST_F(NoteProcessingTest, SustainToLength) {
  AddEvent(seq_, kBar1, 0xB0, 64, 127);
  Note(0, 60, 100);
  Note(500, 62, 600);  // ends after the pedal-up: unchanged
  AddEvent(seq_, kBar1 + 960 * kTick, 0xB0, 64, 0);
  AddEvent(seq_, kBar1 + 2000 * kTick, 0xB0, 64, 100);  // no pedal-up follows
  Note(2000, 64, 100);
  AddEvent(seq_, kBar1 + 2000 * kTick, 0xB0, 7, 100);  // another controller stays
  ASSERT_EQ(NoteFunction(seq_, 5), 0);
  auto notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  // The note ended at tick 100 with the pedal down, so it is held until the pedal-up at 960.
  EXPECT_EQ(std::get<2>(notes[0]), 960);
  EXPECT_EQ(std::get<2>(notes[1]), 600);
  EXPECT_EQ(std::get<2>(notes[2]), 100);
  int controllers = 0;
  for (int s : Statuses()) controllers += s == 0xB0;
  // Of four controller events only controller 7 is left; the pedal-down without a pedal-up is
  // removed too, although it lengthened nothing.
  EXPECT_EQ(controllers, 1);
}

}  // namespace
