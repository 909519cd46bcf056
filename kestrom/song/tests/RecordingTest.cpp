// Recording into the song block: reserved table entries, closing takes
// behind the record object, and the room checks.
#include <gtest/gtest.h>

#include "kestrom/song/Recording.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Recording appends raw events to a record object at the end of the song's used data, and closing
// a take turns that object into a sequence. PrepareRecordEntries first reserves sequence numbers,
// kept negated in the recorder's entries; CloseTake makes one positive to claim it, and
// NextClaimedEntry then hands it out. The tests play the recording pass through RecordNote and
// check the numbers, the block layout and the states in which a take stays open. Recorder and
// current instrument are shared state, set before each test.
class RecordingTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    SetTopSong(Song());
    CurrentInstrumentNumber() = 64;
    Recorder() = RecordState{};
    // -1 ends the list of entries, so putting it in the first slot makes the list empty.
    Recorder().entries[0] = -1;
  }
  void TearDown() override {
    // The recorder outlives the test, so its entries are dropped before the song they belong to
    // goes.
    Recorder() = RecordState{};
    Recorder().entries[0] = -1;
    SongTest::TearDown();
  }
  // What the recording pass does: a note appended behind the record object.
  void RecordNote(int32_t position, uint8_t key) {
    // The used end points at the old end cell, so the new note overwrites it.
    uint8_t* end = UsedEnd(Song());
    Put32(end, static_cast<uint32_t>(position) | 0x90);
    end[4] = 100;
    end[5] = key;
    Put32(end + 6, kDefaultNoteLengthCell);
    Put16(end + 10, 0);
    // The end cell is written behind the 12 bytes of the note but isn't counted in the used size.
    Put32(end + 12, static_cast<uint32_t>(kRecordEndCell));
    Put16(end + 16, 0);
    // Moves by the note alone, leaving the used end on the new end cell, where the next note has
    // to start.
    Put32(Song() + SongField::UsedEnd, GetU32(Song() + SongField::UsedEnd) + 12);
  }
};

TEST_F(RecordingTest, PrepareReservesEntriesThatNewSequencesSkip) {
  ASSERT_EQ(PrepareRecordEntries(), 0);
  int reserved = 0;
  // Stops at the -1 mark or when the array is full, since a full list needs no mark within these
  // slots.
  for (int i = 0; i < kReservedEntries && Recorder().entries[i] != -1; ++i) ++reserved;
  EXPECT_EQ(reserved, kReservedEntries);
  // A reserved but unclaimed number is stored negated. IsReservedNumber tells three states apart:
  // -1 reserved, 1 claimed, 0 neither.
  const int32_t first = -Recorder().entries[0];
  EXPECT_EQ(IsReservedNumber(first), -1);
  const int32_t made = NewSequence();
  EXPECT_EQ(IsReservedNumber(made), 0);
  // With no entry claimed yet, the number left counts as few for 16 but not for 3.
  EXPECT_EQ(FewReservedLeft(16), 1);
  EXPECT_EQ(FewReservedLeft(3), 0);
}

TEST_F(RecordingTest, ClosingATake) {
  ASSERT_EQ(PrepareRecordEntries(), 0);
  // Nothing recorded: nothing changes.
  const uint32_t record = SectionPointer(Song(), kRecordSection);
  CloseTake(0x100000);
  EXPECT_EQ(Recorder().takeStatus, kTakeEmpty);
  EXPECT_EQ(SectionPointer(Song(), kRecordSection), record);
  EXPECT_EQ(Recorder().takeCount1, 0);

  RecordNote(kBar1, 60);
  RecordNote(kBar1 + 0x10000, 64);
  // Taken before closing, because the take's size and the place of the next record object are both
  // measured from here.
  uint8_t* used = UsedEnd(Song());
  CloseTake(0x200000);
  int32_t n = -1;
  // Claiming turns the entry positive, so the first positive one is the take's number.
  for (int i = 0; i < kReservedEntries && n < 0; ++i)
    if (Recorder().entries[i] > 0) n = Recorder().entries[i];
  ASSERT_GT(n, 0);
  EXPECT_EQ(IsReservedNumber(n), 1);
  uint8_t* take = GetSeq(n);
  // The take is the old record object at its old address, so its number now leads to the place
  // where the notes were recorded.
  EXPECT_EQ(StoredAddress(Song(), take), record);
  EXPECT_EQ(GetSeqLength(n), 0x200000);
  // Covers the header and the two notes; the end cell behind them is left out.
  EXPECT_EQ(Get32(take + SeqField::ObjectLength), static_cast<int32_t>(used - take));
  uint8_t* e = FirstHead(ObjectEvents(take));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(EventData1(e), 60);
  EXPECT_EQ(EventData1(NextEvent(e)), 64);
  // A new, empty record object follows the take's end cell directly.
  uint8_t* next = RecordObject(Song());
  EXPECT_EQ(next, used + kCellSize);
  // The new object is a bare header, with the used end and its end cell directly behind it.
  EXPECT_EQ(UsedEnd(Song()), next + kSequenceHeaderSize);
  EXPECT_EQ(Get32(UsedEnd(Song())), kRecordEndCell);
  EXPECT_EQ(Get32(next + SeqField::Length), 0x70000000);
  EXPECT_EQ(Get32(next + SeqField::TakeInstrument), 64);
  EXPECT_EQ(Recorder().takeCount1, 1);
  EXPECT_EQ(Recorder().takeCount2, 1);
  int32_t folder = 0;
  // A claimed entry is handed out once, together with its folder. The second call finds none.
  EXPECT_EQ(NextClaimedEntry(&folder), n);
  EXPECT_EQ(folder, Get16(Song() + SongField::RecordTrack));
  EXPECT_EQ(NextClaimedEntry(&folder), -1);
}

TEST_F(RecordingTest, TakesThatCannotBeClosed) {
  // No reserved entry.
  RecordNote(kBar1, 60);
  const uint32_t record = SectionPointer(Song(), kRecordSection);
  // PrepareRecordEntries hasn't run yet, so there is no number to claim.
  CloseTake(0x100000);
  EXPECT_EQ(Recorder().takeStatus, kTakeNoEntry);
  EXPECT_EQ(SectionPointer(Song(), kRecordSection), record);
  EXPECT_NE(FirstHead(ObjectEvents(RecordObject(Song()))), nullptr);  // the events stay
  // Not enough room: 592 bytes or less behind the used data.
  ASSERT_EQ(PrepareRecordEntries(), 0);
  const uint32_t moved = SectionPointer(Song(), kRecordSection);  // the table grew in front of it
  const uint32_t blockEnd = GetU32(Song() + SongField::BlockEnd);
  // 500 bytes are under the limit of 592. The true block end is kept above and put back
  // afterwards, so the damage check starts from a valid block.
  Put32(Song() + SongField::BlockEnd, GetU32(Song() + SongField::UsedEnd) + 500);
  EXPECT_TRUE(RecordMemoryLow());
  CloseTake(0x100000);
  EXPECT_EQ(Recorder().takeStatus, kTakeNoRoom);
  Put32(Song() + SongField::BlockEnd, blockEnd);
  EXPECT_FALSE(RecordMemoryLow());
  // A record object whose header reaches past the used data is damaged.
  const uint32_t used = GetU32(Song() + SongField::UsedEnd);
  // Only 100 bytes are left for the object, less than its header takes.
  Put32(Song() + SongField::UsedEnd, moved + 100);
  CloseTake(0x100000);
  EXPECT_EQ(Recorder().takeStatus, kTakeDamaged);
  Put32(Song() + SongField::UsedEnd, used);
  // Neither the lack of room nor the damage moved the record object.
  EXPECT_EQ(SectionPointer(Song(), kRecordSection), moved);
}

TEST_F(RecordingTest, TakeEntryNeedsAnInstrument) {
  ASSERT_EQ(PrepareRecordEntries(), 0);
  CurrentInstrumentNumber() = -1;
  // Entries are there, but without a current instrument none is given.
  EXPECT_EQ(TakeRecordEntry(true), -1);
  CurrentInstrumentNumber() = 64;
  // Without claiming, the call is a mere look: the next call gets the same number and claims it.
  const int32_t n = TakeRecordEntry(false);
  EXPECT_GT(n, 0);
  EXPECT_EQ(IsReservedNumber(n), -1);  // not claimed without `claim`
  EXPECT_EQ(TakeRecordEntry(true), n);
  EXPECT_EQ(IsReservedNumber(n), 1);
}

}  // namespace
