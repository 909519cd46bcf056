// The on-screen keyboard's keys and notes, the tempo window's arithmetic,
// the position window's entries and the repeat of selected objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrom/editors/OnScreenKeyboard.h"
#include "kestrom/editors/PositionWindow.h"
#include "kestrom/editors/RepeatObjects.h"
#include "kestrom/editors/TimeMachine.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/tests/EngineFixture.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

using kestrom::testing::EngineTest;
using kestrom::testing::SongTest;

constexpr int32_t kTick = 0x100;

TEST(OnScreenKeyboardTest, TheKeyUnderAPoint) {
  struct Case {
    int size, x, y;
    int note, velocity;
  };
  const Case cases[] = {
      // The smallest size: octaves of 84 pixels, white keys 12 wide and 40
      // high, black keys 8 wide and 24 high.
      {0, 0, 30, 36, 95},    // C1 at its foot: 30 x 127 / 40
      {0, 10, 10, 37, 52},   // C#1 (8..15), velocity by the black key's height: 10 x 127 / 24
      {0, 10, 30, 36, 95},   // below the black keys: the white key C
      {0, 16, 10, 38, 31},   // right of C#: D
      {0, 84 + 46, 5, 54, 26},   // second octave, F#2 (44..51)
      {0, 84 * 5 + 5, 5, 96, 15},  // the top C: no black key beside it
      {2, 140 * 2 + 75, 20, 66, 52},  // the largest size: F#3 (74..85), 20 x 127 / 48
  };
  for (const Case& c : cases) {
    int note = -1, velocity = -1;
    ASSERT_TRUE(KeyboardKeyAt(c.size, c.x, c.y, &note, &velocity)) << c.x;
    EXPECT_EQ(note, c.note) << c.size << " " << c.x << "," << c.y;
    EXPECT_EQ(velocity, c.velocity) << c.size << " " << c.x << "," << c.y;
  }
  int note = 0, velocity = 0;
  EXPECT_FALSE(KeyboardKeyAt(0, -1, 5, &note, &velocity));
  EXPECT_FALSE(KeyboardKeyAt(0, 10, 40, &note, &velocity));
  EXPECT_FALSE(KeyboardKeyAt(0, 84 * 5 + 12, 5, &note, &velocity));
  // A press at the very top still sounds.
  ASSERT_TRUE(KeyboardKeyAt(0, 2, 0, &note, &velocity));
  EXPECT_EQ(velocity, 1);
  // Key rectangles agree with the hit test.
  int x, y, w, h;
  KeyboardKeyRect(0, 37, &x, &y, &w, &h);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 24);
  KeyboardKeyRect(0, 50, &x, &y, &w, &h);  // D2
  EXPECT_EQ(x, 84 + 12);
  EXPECT_EQ(h, 40);
}

class KeyboardPlayTest : public EngineTest {};

TEST_F(KeyboardPlayTest, EachNoteOnGetsOneNoteOffOnTheThruInstrument) {
  Instrument(64, 0, 1);
  SetThruObject(64);
  KeyboardPlay(60, 100);
  KeyboardPlay(62, 90);
  KeyboardPlay(62, 90);  // the same key again ends and restarts it
  KeyboardPlay(-1, 0);
  KeyboardPlay(-1, 0);   // nothing sounds: nothing more is sent
  std::vector<std::string> sent;
  for (const auto& s : Log()) sent.push_back(s.bytes);
  EXPECT_EQ(sent, (std::vector<std::string>{"90 3C 64", "90 3C 00", "90 3E 5A", "90 3E 00", "90 3E 5A", "90 3E 00"}));
  EXPECT_EQ(KeyboardSoundingNote(), -1);
}

TEST(TimeMachineTest, PitchRatiosAndRoundedProducts) {
  struct Case {
    int32_t cents, value, expected;
  };
  const Case cases[] = {{1200, 44100, 88200}, {-1200, 44100, 22050}, {50, 65536, 67456}, {0, 44100, 44100},
                        {2400, 1000, 4000},   {-2400, 44100, 11025}, {100, 44100, 46722}};
  for (const Case& c : cases) EXPECT_EQ(PitchRatio(c.cents, c.value), c.expected) << c.cents << " " << c.value;
  EXPECT_EQ(RoundMulDiv(2, 3, 4), 2);    // 2 x (3 + 4/4) / 4: 1.5 rounded up
  EXPECT_EQ(RoundMulDiv(44100, 3, 4), 33075);
  EXPECT_EQ(RoundMulDiv(0, 0, 4), 0);    // no division by zero
  EXPECT_EQ(RoundMulDiv(5, 5, 0), 0);
}

TEST(TimeMachineTest, EditsKeepTheRecordConsistent) {
  const int32_t tempo = 1200000;  // 120 BPM
  TimeMachineRec r;
  r.origLength = 441000;  // ten seconds
  r.valid = 1;
  ComputeTimeMachine(r, kEditNothing, tempo);
  EXPECT_EQ(r.origTempo, tempo);
  EXPECT_EQ(r.origLengthTicks, 19200);  // 20 beats of 960
  EXPECT_EQ(r.newLength, 441000);

  struct Case {
    int32_t typed, stored;
  };
  for (const Case& c : {Case{1500000, 990000}, Case{-500000, -400000}, Case{250000, 250000}}) {
    r.tempoChange = c.typed;
    ComputeTimeMachine(r, kEditTempoChange, tempo);
    EXPECT_EQ(r.tempoChange, c.stored) << c.typed;
  }
  // +25 %: 4/5 of the length, 150 BPM.
  EXPECT_EQ(r.newLength, 352800);
  EXPECT_EQ(r.newTempo, 1500000);
  EXPECT_EQ(r.stretch, 200000);
  EXPECT_EQ(r.stretchWindows[4], 600);
  EXPECT_EQ(r.stretchWindows[5], 6000);

  // A new length in samples, and one in ticks found in steps of 5 samples.
  r.newLengthTicks = 15000;  // from 15360 (352800 samples)
  ComputeTimeMachine(r, kEditNewLengthTicks, tempo);
  EXPECT_EQ(r.newLength, 344550);  // the first length of 15000 ticks, 1650 steps down
  EXPECT_EQ(r.newLengthTicks, 15000);
  EXPECT_EQ(r.tempoChange, 279930);
  r.newLength = 220500;  // double speed is past the limit
  ComputeTimeMachine(r, kEditNewLength, tempo);
  EXPECT_EQ(r.tempoChange, 990000);

  // A new tempo near a multiple of 100 is shown as that multiple.
  for (const int32_t typed : {1199998, 1200002}) {
    TimeMachineRec t;
    t.origLength = 441000;
    t.valid = 1;
    t.origTempo = 1200000;
    t.newTempo = typed;
    ComputeTimeMachine(t, kEditNewTempo, tempo);
    EXPECT_EQ(t.newTempo, 1200000) << typed;
  }
  for (const int32_t change : {199800, 200200}) {  // computed: 11998 and 12002
    TimeMachineRec u;
    u.origLength = 441000;
    u.valid = 1;
    u.origTempo = 10000;
    u.tempoChange = change;
    ComputeTimeMachine(u, kEditTempoChange, tempo);
    EXPECT_EQ(u.newTempo, 12000) << change;
  }

  // Without a region only the defaults are set.
  TimeMachineRec none;
  none.origLength = 0;
  none.tempoChange = 5000000;
  ComputeTimeMachine(none, kEditTempoChange, tempo);
  EXPECT_EQ(none.origLength, 1);
  EXPECT_EQ(none.tempoChange, 5000000);
}

class TimeMachineAlertTest : public SongTest {};

TEST_F(TimeMachineAlertTest, ClassicModeFollowsTheTranspositionAndSaysSoOnTheFirstAndEveryThirdAttempt) {
  TimeMachineRec r;
  r.origLength = 441000;
  r.valid = 1;
  r.classic = 1;
  r.transpose = 1200;
  ClassicNoticeCounter() = 1;
  std::vector<int> notices;
  for (int attempt = 1; attempt <= 7; ++attempt) {
    r.newTempo = 900000;
    ComputeTimeMachine(r, kEditNewTempo, 1200000);
    notices.push_back(static_cast<int>(Alerts().size()));
    // The tempo shown is the one of the transposition: an octave up, double.
    EXPECT_EQ(r.tempoChange, 990000);
    EXPECT_EQ(r.stretch, 0);
    EXPECT_EQ(r.renderLength, r.newLength);
  }
  EXPECT_EQ(notices, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
  // A transposition edit is no attempt.
  ComputeTimeMachine(r, kEditTranspose, 1200000);
  EXPECT_TRUE(Alerts().empty());
}

TEST(TimeMachineTest, ThePadSpansThirtyPercentAndFourHundredEightyFiveCents) {
  TimeMachineRec r;
  PadDragTo(r, 130, 0, 130, 130, false);  // right and top edge
  EXPECT_EQ(r.tempoChange, 300000);
  EXPECT_EQ(r.transpose, 485);
  PadDragTo(r, 20, 100, 130, 130, false);
  EXPECT_EQ(r.tempoChange, -207000);  // cut to a multiple of 1000
  EXPECT_EQ(r.transpose, -260);       // cut to a multiple of 5
  int dx = 0, dy = 0;
  PadOffsets(r, 130, 130, &dx, &dy);
  EXPECT_EQ(dx, -44);
  EXPECT_EQ(dy, 34);
  r.tempoChange = 990000;
  PadOffsets(r, 130, 130, &dx, &dy);
  EXPECT_EQ(dx, 50);  // held 15 pixels inside the edge
  PadDragTo(r, 20, 100, 130, 130, true);  // a modifier: both back to 0
  EXPECT_EQ(r.tempoChange, 0);
  EXPECT_EQ(r.transpose, 0);
}

class PositionWindowTest : public EngineTest {};

TEST_F(PositionWindowTest, EntriesLocateOrSetTheLocators) {
  const int32_t bar = 3840 * kTick;
  EXPECT_EQ(EnterPositionText(kGotoPosition, 0, "3 1 1 1"), 1);
  EXPECT_EQ(SongWord(Song(), EngineSongField::Position), kBar1 + 2 * bar);
  // Entering the position already shown still locates (the song moved on
  // meanwhile).
  SetEnginePosition(Song(), kBar1 + 2 * bar + 960 * kTick);
  char first[48], second[48];
  EXPECT_EQ(EnterPositionText(kGotoPosition, 0, "3 1 1 1"), 1);
  EXPECT_EQ(SongWord(Song(), EngineSongField::Position), kBar1 + 2 * bar);
  // The text the row shows is entered as it is.
  EXPECT_EQ(EnterPositionText(kGotoPosition, 0, "7 1 1 1"), 1);
  PositionRowTexts(kGotoPosition, first, second);
  EXPECT_EQ(EnterPositionText(kGotoPosition, 0, "1"), 1);
  EXPECT_EQ(SongWord(Song(), EngineSongField::Position), kBar1);
  EXPECT_EQ(EnterPositionText(kGotoPosition, 0, first), 1);
  EXPECT_EQ(SongWord(Song(), EngineSongField::Position), kBar1 + 6 * bar);
  // Nothing typed, or an entry beginning with "!", changes nothing.
  EXPECT_EQ(EnterPositionText(kGotoPosition, 0, "  "), 0);
  EXPECT_EQ(EnterPositionText(kGotoPosition, 0, "!5"), 0);
  EXPECT_EQ(SongWord(Song(), EngineSongField::Position), kBar1 + 6 * bar);

  EXPECT_EQ(EnterPositionText(kLeftLocator, 0, "5"), 1);
  EXPECT_EQ(EnterPositionText(kLeftLocator, 1, "9"), 1);
  EXPECT_EQ(SongWord(Song(), EngineSongField::LeftLocator), kBar1 + 4 * bar);
  EXPECT_EQ(SongWord(Song(), EngineSongField::RightLocator), kBar1 + 8 * bar);

  EXPECT_EQ(PositionEntryRow(kGotoPosition, false), 0);
  EXPECT_EQ(PositionEntryRow(kGotoPosition, true), 1);
  EXPECT_EQ(PositionEntryRow(kLeftLocator, true), 0);
  EXPECT_EQ(PositionEntryRow(kRightLocator, false), 1);
}

class RepeatTest : public SongTest {
 protected:
  // Positions (ticks from bar 1) of the notes in a sequence.
  std::vector<int32_t> NotePositions(int32_t seq) {
    std::vector<int32_t> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e))
      if (e[0] == 0x90) out.push_back((static_cast<int32_t>(GetU32(e) & ~0xFFu) - kBar1) / kTick);
    return out;
  }
  void Select(uint8_t* e) { e[5] |= 0x80; }
};

TEST_F(RepeatTest, TheStoredCountMakesOneMoreCopyAtTheRoundedDistance) {
  struct Case {
    int16_t count;
    uint8_t adjustment;
    int32_t at, length;             // the selected note, ticks
    std::vector<int32_t> expected;  // note positions after the repeat
  };
  const std::vector<Case> cases = {
      // None: a 100-tick selection repeats every 100 ticks; 2 stored: three copies.
      {2, kAdjustNone, 0, 100, {0, 100, 200, 300}},
      // Beat: a short note repeats on the next beat.
      {0, kAdjustBeat, 10, 100, {10, 970}},
      // Auto: below a bar, by beats (the note covers two beats); past a bar, by bars.
      {1, kAdjustAuto, 0, 1000, {0, 1920, 3840}},
      {0, kAdjustAuto, 0, 2000, {0, 3840}},
      // Bar.
      {0, kAdjustBar, 480, 100, {480, 4320}},
  };
  for (const Case& c : cases) {
    const int32_t seq = NewSequence();
    uint8_t* note = AddNote(seq, kBar1 + c.at * kTick, 60, 100, c.length * kTick);
    Select(note);
    RepeatSettings s;
    s.count = c.count;
    s.adjustment = c.adjustment;
    EXPECT_EQ(RepeatSelection(kSeqTable, seq, s), c.count + 1) << int{c.adjustment};
    EXPECT_EQ(NotePositions(seq), c.expected) << int{c.adjustment} << " " << c.at << " " << c.length;
    EXPECT_STREQ(UndoLabel(), "Repeat");
  }
}

TEST_F(RepeatTest, CopiesReachingTheEndOfTheSongAreLeftOutAndNothingSelectedRepeatsNothing) {
  const int32_t seq = NewSequence();
  // A long note: the second copy's offset plus one more distance would
  // reach 0x7EF10000.
  const int32_t distance = 0x30000000;
  uint8_t* note = AddNote(seq, kBar1, 60, 100, distance);
  Select(note);
  RepeatSettings s;
  s.count = 5;
  s.adjustment = kAdjustNone;
  int32_t start = 0;
  EXPECT_EQ(RepeatDistance(kSeqTable, seq, kAdjustNone, &start), distance);
  EXPECT_EQ(start, kBar1);
  EXPECT_EQ(RepeatSelection(kSeqTable, seq, s), 1);
  EXPECT_EQ(NotePositions(seq), (std::vector<int32_t>{0, distance / kTick}));

  const int32_t empty = NewSequence();
  AddNote(empty, kBar1, 60, 100, 100 * kTick);
  EXPECT_EQ(RepeatDistance(kSeqTable, empty, kAdjustNone, &start), 0);
  EXPECT_EQ(RepeatSelection(kSeqTable, empty, s), -1);
}

TEST_F(RepeatTest, SettingsLiveInTheSong) {
  RepeatSettings s;
  s.count = 7;
  s.adjustment = kAdjustFrames;
  s.aliases = true;
  StoreRepeatSettings(s);
  const RepeatSettings back = ReadRepeatSettings();
  EXPECT_EQ(back.count, 7);
  EXPECT_EQ(back.adjustment, kAdjustFrames);
  EXPECT_TRUE(back.aliases);
  EXPECT_EQ(Get16(Song() + kRepeatCountField), 7);
  // A stored value out of range reads as the nearest one.
  Song()[kRepeatAdjustField] = 40;
  EXPECT_EQ(ReadRepeatSettings().adjustment, kAdjustQFrames);
}

}  // namespace

namespace {

TEST_F(RepeatTest, LaunchesRepeatByTheirSequenceLengthAsCopiesOrAliases) {
  for (const bool aliases : {false, true}) {
    const int32_t folder = NewSequence();
    GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
    const int32_t seq = NewSequence();
    AddNote(seq, kBar1, 60, 100, 480 * kTick);
    SetSeqLength(seq, 7680 * kTick);  // two bars
    uint8_t* launch = AddLaunch(folder, kBar1 + 100 * kTick, 1, seq);
    Select(launch);
    RepeatSettings s;
    s.count = 1;
    s.aliases = aliases;
    // Auto with launches selected: no rounding, the distance is the length.
    EXPECT_EQ(RepeatSelection(kSeqTable, folder, s), 2);
    std::vector<std::pair<int32_t, int32_t>> launches;  // (ticks, sequence)
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch) launches.push_back({(static_cast<int32_t>(GetU32(e) & ~0xFFu) - kBar1) / kTick, GetLaunchSeq(e)});
    ASSERT_EQ(launches.size(), 3u) << aliases;
    EXPECT_EQ(launches[1].first, 7780);
    EXPECT_EQ(launches[2].first, 15460);
    for (size_t i = 1; i < 3; ++i) {
      if (aliases)
        EXPECT_EQ(launches[i].second, seq);
      else
        EXPECT_NE(launches[i].second, seq);
      EXPECT_EQ(GetSeqLength(launches[i].second), 7680 * kTick);
    }
  }
}

}  // namespace
