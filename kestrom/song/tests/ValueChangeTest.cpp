// The value change by operation code: all or nothing, the correction to the
// first limit, clipping, absolute values and the launch codes.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/ValueChange.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

constexpr int32_t kBar = 3840 << 8;

class ValueChangeTest : public SongTest {
 protected:
  // The clip switch and the resort note are globals. A test that ends with either one set would
  // change the result of the next.
  void TearDown() override {
    ValueClip() = false;
    PendingResort() = PendingResortNote{};
    SongTest::TearDown();
  }
  // Collects pointers straight into the song block, so call it after the change under test and do
  // not keep the result across an edit that may move events.
  std::vector<uint8_t*> Heads(int32_t seq) {
    std::vector<uint8_t*> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) out.push_back(e);
    return out;
  }
};

TEST_F(ValueChangeTest, PositionMovesAllByTheLargestAmountInRange) {
  int32_t s = NewSequence();
  AddNote(s, 0x930000, 60, 100, 0x3C00)[5] |= 0x80;
  AddNote(s, 0x960000, 62, 100, 0x3C00)[5] |= 0x80;
  ValueClip() = true;  // position changes are never clipped
  // The amount is in ticks. Moving 0x930000 back by 256 ticks would give 0x920000, below the
  // lowest position 0x924000. The first note has room for 192 ticks, and both notes move by that,
  // which keeps their distance.
  EXPECT_EQ(ValueChange(kSeqTable, s, -256, kVcPosition), 1);
  auto e = Heads(s);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(Get32(e[0]) & ~0xFF, 0x924000);
  EXPECT_EQ(Get32(e[1]) & ~0xFF, 0x960000 - (192 << 8));
  EXPECT_EQ(ValueChangeApplied(), -192);
  EXPECT_EQ(ValueChangeCount(), 2);
  EXPECT_EQ(e[0][0], 0x90);  // the status stays
  EXPECT_EQ(PendingResort().entry, s);
}

TEST_F(ValueChangeTest, VelocityLimitsWithAndWithoutClip) {
  // Without clipping, one amount is found that suits all selected notes. For -120 the note at 100
  // would fall to -20, so the amount shrinks to -99 and the velocities 100 and 120 become 1 and
  // 21.
  struct Case {
    bool clip;
    int amount;
    int code;
    int first, second;  // velocities after the change
  } const cases[] = {
      {false, 20, kVcValue, 107, 127},                  // both by 7: the later one stops at 127
      {true, 20, kVcValue, 120, 127},                   // clipped each on its own
      {false, -120, kVcValue, 1, 21},                   // a note-on keeps velocity 1
      {false, 0, kVcValue | kValueAbsolute, 1, 1},      // absolute 0 retried as 1
      {false, 64, kVcValue | kValueAbsolute, 64, 64},
  };
  for (const Case& c : cases) {
    // A new sequence for each case, so that the velocities start at 100 and 120 again.
    int32_t s = NewSequence();
    AddNote(s, kBar1, 60, 100, 0x3C00)[5] |= 0x80;
    AddNote(s, kBar1 + kBar, 62, 120, 0x3C00)[5] |= 0x80;
    ValueClip() = c.clip;
    EXPECT_EQ(ValueChange(kSeqTable, s, c.amount, c.code), 1);
    auto e = Heads(s);
    EXPECT_EQ(e[0][4], c.first) << c.amount << " clip " << c.clip;
    EXPECT_EQ(e[1][4], c.second) << c.amount << " clip " << c.clip;
    EXPECT_FALSE(ValueClip());  // cleared by every call
  }
}

TEST_F(ValueChangeTest, UnselectedAndZeroChangeNothing) {
  int32_t s = NewSequence();
  uint8_t* n = AddNote(s, kBar1, 60, 100, 0x3C00);
  EXPECT_EQ(ValueChange(kSeqTable, s, 10, kVcValue), 0);
  EXPECT_EQ(n[4], 100);
  n[5] |= 0x80;
  // A relative amount of 0 returns 0 even with a selected note, while an absolute 0 is a real
  // value, as the velocity cases show.
  EXPECT_EQ(ValueChange(kSeqTable, s, 0, kVcValue), 0);
  EXPECT_EQ(n[4], 100);
  // A code without events of its kind counts them as changed.
  uint8_t* cc = AddEvent(s, kBar1 + kBar, 0xB0, 7, 100);
  cc[5] |= 0x80;
  n[5] &= 0x7F;
  EXPECT_EQ(ValueChange(kSeqTable, s, 100, kVcLength), 1);
  EXPECT_EQ(ValueChangeCount(), 1);
  EXPECT_EQ(cc[4], 100);
}

TEST_F(ValueChangeTest, PitchChannelLengthAndBend) {
  int32_t s = NewSequence();
  uint8_t* n = AddNote(s, kBar1, 120, 100, 0x3C00);
  n[5] |= 0x80;
  EXPECT_EQ(ValueChange(kSeqTable, s, 20, kVcNumber), 1);
  EXPECT_EQ(EventData1(n), 127);
  // The pitch shares byte 5 with the selection bit. The change from 120 to 127 has to write the
  // low seven bits and leave 0x80 alone.
  EXPECT_TRUE(IsSelected(n));  // the selection bit is kept
  EXPECT_EQ(ValueChange(kSeqTable, s, 3, kVcChannel), 1);
  EXPECT_EQ(n[0], 0x93);
  // Length amounts are in ticks while the stored length is shifted by 8: 60 plus 240 ticks gives
  // 300. Taking 1000 off that stops at one tick, stored as 256, so a note never gets length 0
  // here.
  EXPECT_EQ(ValueChange(kSeqTable, s, 240, kVcLength), 1);
  EXPECT_EQ(GetEventLength(n), 0x3C00 + (240 << 8));
  EXPECT_EQ(ValueChange(kSeqTable, s, -1000, kVcLength), 1);
  EXPECT_EQ(GetEventLength(n), 256);
  n[5] &= 0x7F;
  uint8_t* bend = AddEvent(s, kBar1 + kBar, 0xE0, 0x00, 0x40);
  bend[5] |= 0x80;
  // The bend value has 14 bits, the high seven in byte 4 and the low seven in byte 5. It starts at
  // 0x40 times 128, which is 8192, and adding 10000 would pass the maximum, so it stops at 16383.
  EXPECT_EQ(ValueChange(kSeqTable, s, 10000, kVcPitchBend), 1);
  EXPECT_EQ(((bend[4] & 0x7F) << 7) | (bend[5] & 0x7F), 16383);
}

TEST_F(ValueChangeTest, TempoCodes) {
  uint8_t* t = FirstHead(ObjectEvents(SeqTableEntryOrNull(kTempoTable, 0)));
  ASSERT_NE(t, nullptr);
  t[5] |= 0x80;
  // The scale amount counts in millionths: 100000 is a tenth, and 1200000 grows by 120000 to
  // 1320000. The plain tempo code below adds its amount directly and stops at the lower limit of
  // 500.
  EXPECT_EQ(ValueChange(kTempoTable, 0, 100000, kVcTempoScale), 1);  // +10 %
  EXPECT_EQ(GetU32(t + 12) & 0x7FFFFFFF, 1320000u);
  ValueClip() = true;
  EXPECT_EQ(ValueChange(kTempoTable, 0, -2000000, kVcTempo), 1);
  EXPECT_EQ(GetU32(t + 12) & 0x7FFFFFFF, 500u);
}

TEST_F(ValueChangeTest, TrackCodeStopsAtTheFolderTrackCount) {
  int32_t folder = NewSequence();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  for (int i = 0; i < 3; ++i) InsertTrack(folder, -1, 64);
  int32_t child = NewSequence();
  uint8_t* l = AddLaunch(folder, kBar1, 2, child);
  l[5] |= 0x80;
  // Track 2 plus 5 would be 7, but the folder has three tracks, so the launch ends on track 3. The
  // launch is looked up again afterwards instead of trusting the old pointer.
  EXPECT_EQ(SeqValueChange(folder, 5, kVcTrack), 1);
  l = FindFirstLaunch(ObjectEvents(GetSeq(folder)));
  EXPECT_EQ(-Get16(l + 14), 3);
}

TEST_F(ValueChangeTest, MoveStartKeepsTheEnd) {
  int32_t s = NewSequence();
  uint8_t* n = AddNote(s, kBar1 + kBar, 60, 100, 0x10000);
  n[5] |= 0x80;
  // Unlike the position and length codes, this one takes its amount in the stored scale, ticks
  // shifted by 8. The start moves by 0x4000 and the length drops from 0x10000 to 0xC000, so the
  // end stays put.
  EXPECT_EQ(ValueChange(kSeqTable, s, 0x4000, kVcMoveStart), 1);
  EXPECT_EQ(Get32(n) & ~0xFF, kBar1 + kBar + 0x4000);
  EXPECT_EQ(GetEventLength(n), 0xC000);
  // A launch: the launch moves earlier, its content stays in song time.
  int32_t child = NewSequence();
  SetSeqLength(child, kBar);
  AddNote(child, kBar1, 60, 100, 0x3C00);
  uint8_t* l = AddLaunch(kRootFolder, kBar1 + 2 * kBar, 1, child);
  l[5] |= 0x80;
  const int32_t start = GetSeqStart(child);
  EXPECT_EQ(ValueChange(kSeqTable, kRootFolder, -kBar, kVcMoveStart), 1);
  l = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), child);
  EXPECT_EQ(Get32(l) & ~0xFF, kBar1 + kBar);
  EXPECT_EQ(GetSeqLength(child), 2 * kBar);
  // The sequence now begins one bar earlier and is one bar longer. Its note must move one bar
  // later inside it, or it would sound a bar too early in the song.
  EXPECT_EQ(GetSeqStart(child), start - kBar);
  uint8_t* moved = FirstHead(ObjectEvents(GetSeq(child)));
  EXPECT_EQ(Get32(moved) & ~0xFF, kBar1 + kBar);
  EXPECT_FALSE(IsSelected(moved));
}

TEST_F(ValueChangeTest, IllegalLaunchIsLeftAloneWithAnAlert) {
  int32_t s = NewSequence();
  // One cell has 6 bytes, but a launch keeps its track at offset 14. The change must therefore
  // notice the missing cells before it reads or writes there.
  uint8_t* l = AddEvent(s, kBar1, kStatusLaunch, 0, 0, 1);  // a launch of one cell
  l[5] |= 0x80;
  ValueChange(kSeqTable, s, 1, kVcTrack);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[1][Illegal LAUNCH found][EXIT]"}));
}

TEST_F(ValueChangeTest, LaunchParameters) {
  int32_t child = NewSequence();
  uint8_t* l = AddLaunch(kRootFolder, kBar1, 1, child);
  l[5] |= 0x80;
  struct Case {
    int code, amount, offset, expect;
  } const cases[] = {
      {kVcTranspose, 200, 19, 96}, {kVcVelocity, -200, 18, static_cast<uint8_t>(-96)}, {kVcDynamics, 20, 20, 15}};
  for (const Case& c : cases) {
    // Clipping has to be switched on in each round, since a call to ValueChange clears it.
    ValueClip() = true;
    ValueChange(kSeqTable, kRootFolder, c.amount, c.code);
    l = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), child);
    EXPECT_EQ(l[c.offset] & (c.code == kVcDynamics ? 0x0F : 0xFF), c.expect) << c.code;
  }
  // The attribute: bits 8 .. 14 of the launched sequence's word 2, or the entry table.
  Put16(GetSeq(child) + 2, 0x8005);
  EXPECT_EQ(ValueChange(kSeqTable, kRootFolder, 40, kVcAttribute | kValueAbsolute), 1);
  // Only bits 8 to 14 are replaced: 0x8005 with 40 becomes 0xA805, keeping the top bit and the low
  // byte.
  EXPECT_EQ(GetU16(GetSeq(child) + 2), 0x8005 | (40 << 8));
  AttributeTable().option = true;
  GetSeq(child)[80] = 3;
  GetSeq(child)[81] = 135;
  EXPECT_EQ(ValueChange(kSeqTable, kRootFolder, 7, kVcAttribute), 1);
  // With the option on, the value goes to the table instead of word 2. Byte 80 of the sequence
  // picks the row, and 135 in byte 81 leads to column 125.
  EXPECT_EQ(AttributeTable().entries[3][125], 7);
  EXPECT_TRUE(AttributeTable().changed);
  AttributeTable() = AttributeTableRec{};
  EXPECT_EQ(ValueChange(kSeqTable, kRootFolder, 1, kVcLoop), 1);
  EXPECT_TRUE(l[5] & 0x02);
  // The loop flag is kept in two places, byte 5 of the launch and byte 67 of the launched
  // sequence, and both must be set together.
  EXPECT_TRUE(GetSeq(child)[67] & 0x02);
}

}  // namespace
