// Inserting launches and single events, deleting by marking and compacting,
// the position shift, copying between lists and songs with deep copies, and
// the range kill through the folder tree.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

constexpr int32_t kBar = 3840 << 8;

class EventEditingTest : public SongTest {
 protected:
  void TearDown() override {
    OutOfMemoryFlag() = false;
    SongTest::TearDown();
  }
  std::vector<int32_t> Positions(int table, int32_t entry) {
    std::vector<int32_t> out;
    uint8_t* o = SeqTableEntryOrNull(table, entry);
    for (uint8_t* e = FirstHead(ObjectEvents(o)); e; e = NextEvent(e)) out.push_back(Get32(e) & ~0xFF);
    return out;
  }
  std::vector<int32_t> Positions(int32_t seq) { return Positions(kSeqTable, seq); }
  void SelectAll(int32_t seq) {
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) e[5] |= 0x80;
  }
};

TEST_F(EventEditingTest, DeleteMarksAndCompacts) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, 0x3C00)[5] |= 0x80;
  AddEvent(s, kBar1 + kBar, 0xB0, 7, 90);
  AddNote(s, kBar1 + 2 * kBar, 62, 100, 0x3C00)[5] |= 0x80;
  EXPECT_EQ(DeleteEvents(kSeqTable, s, 1), 1);
  EXPECT_EQ(Positions(s), std::vector<int32_t>({kBar1 + kBar}));
  EXPECT_EQ(UpdateQueue().back().code, 130);
  // Nothing selected: nothing removed; compacting a clean list removes nothing.
  EXPECT_EQ(DeleteEvents(kSeqTable, s, 0), 0);
  EXPECT_EQ(CompactEvents(kSeqTable, s, false), 0);
  // The only event deleted leaves the end cell at the list start.
  EXPECT_EQ(DeleteEvents(kSeqTable, s, 4), 1);
  uint8_t* list = ObjectEvents(GetSeq(s));
  EXPECT_GE(Get32(list), kEndCell);
  EXPECT_EQ(GetEventListLength(list), 0);
}

TEST_F(EventEditingTest, DeletingALaunchRemembersIt) {
  int32_t child = NewSequence();
  std::memcpy(GetSeq(child) + SeqField::Name, "Bass line", 10);
  uint8_t* l = AddLaunch(kRootFolder, kBar1 + kBar, 3, child);
  l[5] |= 0x80;
  DeletedLaunch() = DeletedLaunchInfo{};
  EXPECT_EQ(DeleteEvents(kSeqTable, kRootFolder, 0), 1);
  EXPECT_TRUE(DeletedLaunch().valid);
  EXPECT_STREQ(DeletedLaunch().name, "Bass line");
  EXPECT_EQ(DeletedLaunch().instrument, 64);
  // The launched sequence itself stays.
  EXPECT_NE(GetSeq(child), NullObject(Song()));
}

TEST_F(EventEditingTest, ShiftEventPosition) {
  struct Case {
    uint32_t word;
    int32_t amount;
    uint32_t result;
  } const cases[] = {
      {0x960090, 0x10000, 0x970090},        // status byte kept
      {0x960090, 0x100FF, 0x970090},        // the amount's low byte is dropped
      {0x100090, -0x200000, 0x0F0090},      // below 0: to 0x0F0000
      {0x7FFFFF90, 0x200, 0x7EF10090},      // overflow of a positive amount: to the largest
  };
  for (const Case& c : cases) {
    uint8_t cell[6] = {};
    Put32(cell, c.word);
    ShiftEventPosition(cell, c.amount);
    EXPECT_EQ(GetU32(cell), c.result) << std::hex << c.word << " " << c.amount;
  }
}

TEST_F(EventEditingTest, CopyResultCodes) {
  int32_t a = NewSequence();
  AddNote(a, kBar1, 60, 100, 0x3C00);
  // Nothing selected.
  EXPECT_EQ(CopyEvents(nullptr, kSeqTable, a, kSeqTable, -1, 0, 0), -2);
  // Created anyway with 0x200, empty.
  int32_t made = CopyEvents(nullptr, kSeqTable, a, kSeqTable, -1, 0, kCopyCreateEmpty);
  ASSERT_GT(made, 0);
  EXPECT_TRUE(Positions(made).empty());
  // A folder cannot be copied into a sequence it launches (selected).
  int32_t folder = NewSequence();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  int32_t inner = NewSequence();
  AddLaunch(folder, kBar1, 1, inner)[5] |= 0x80;
  EXPECT_EQ(CopyEvents(nullptr, kSeqTable, folder, kSeqTable, inner, 0, 0), -2);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[3][An Object cannot be put|into itself!][Abort]"}));
}

TEST_F(EventEditingTest, CopySelectedWithShiftAndMergeAll) {
  int32_t a = NewSequence(), b = NewSequence();
  AddNote(a, kBar1, 60, 100, 0x3C00)[5] |= 0x80;
  AddNote(a, kBar1 + kBar, 62, 100, 0x3C00);
  AddNote(a, kBar1 + 2 * kBar, 64, 100, 0x3C00)[5] |= 0x80;
  AddEvent(b, kBar1 + kBar / 2, 0xB0, 7, 90);
  EXPECT_EQ(CopyEvents(nullptr, kSeqTable, a, kSeqTable, b, kBar, 0), b);
  EXPECT_EQ(Positions(b), std::vector<int32_t>({kBar1 + kBar / 2, kBar1 + kBar, kBar1 + 3 * kBar}));
  // Continuation cells came along.
  uint8_t* moved = FindEventAtPos(ObjectEvents(GetSeq(b)), kBar1 + kBar);
  EXPECT_EQ(GetEventLength(moved), 0x3C00);
  // Merge all: every event of a, in position order among b's.
  int32_t c = NewSequence();
  AddEvent(c, kBar1 + kBar / 2, 0xB0, 10, 64);
  AddEvent(c, kBar1 + 3 * kBar, 0xB0, 10, 64);
  EXPECT_EQ(CopyEvents(nullptr, kSeqTable, a, kSeqTable, c, 0, kCopyAll), c);
  EXPECT_EQ(Positions(c), std::vector<int32_t>({kBar1, kBar1 + kBar / 2, kBar1 + kBar, kBar1 + 2 * kBar,
                                                kBar1 + 3 * kBar}));
  // A shift below 0 puts an event at 0x0F0000.
  int32_t d = NewSequence();
  EXPECT_EQ(CopyEvents(nullptr, kSeqTable, a, kSeqTable, d, -0x7F000000, 0), d);
  EXPECT_EQ(Positions(d), std::vector<int32_t>({0x0F0000, 0x0F0000}));
}

TEST_F(EventEditingTest, CopyFromAnotherSongReadsThatSong) {
  // A second song in a block of its own; the current song stays the target.
  Handle other = NewHandleClear(kBlockSize);
  uint8_t* here = Song();
  AttachSongBlock(reinterpret_cast<uint8_t*>(other->data), kBlockSize);
  NewEmptySong();
  int32_t src = NewSequence();
  AddNote(src, kBar1 + 5 * kBar, 70, 90, 0x3C00)[5] |= 0x80;
  uint8_t* otherSong = Song();
  AttachSongBlock(here, kBlockSize);
  int32_t dest = NewSequence();
  ASSERT_EQ(CopyEvents(otherSong, kSeqTable, src, kSeqTable, dest, 0, 0), dest);
  EXPECT_EQ(Positions(dest), std::vector<int32_t>({kBar1 + 5 * kBar}));
  // The same number in this song holds something else: the source was read
  // through the other song's block.
  int32_t made = CopyEvents(otherSong, kSeqTable, src, kSeqTable, -1, 0, 0);
  ASSERT_GT(made, 0);
  EXPECT_EQ(Positions(made), std::vector<int32_t>({kBar1 + 5 * kBar}));
  DisposeHandle(other);
}

TEST_F(EventEditingTest, DeepCopyDuplicatesNestedSequences) {
  int32_t folder = NewSequence();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  int32_t inner = NewSequence();
  AddNote(inner, kBar1, 60, 100, 0x3C00);
  AddLaunch(folder, kBar1, 1, inner);
  AddLaunch(kRootFolder, kBar1, 1, folder)[5] |= 0x80;
  int32_t copy = CopyEvents(nullptr, kSeqTable, kRootFolder, kSeqTable, -1, 0, kCopyDeep);
  ASSERT_GT(copy, 0);
  uint8_t* launch = FirstHead(ObjectEvents(GetSeq(copy)));
  ASSERT_NE(launch, nullptr);
  const int32_t folderCopy = Get16(launch + 12);
  EXPECT_NE(folderCopy, folder);
  EXPECT_EQ(Get16(launch + 10), folder);  // the origin short keeps the old number
  uint8_t* innerLaunch = FirstHead(ObjectEvents(GetSeq(folderCopy)));
  ASSERT_NE(innerLaunch, nullptr);
  const int32_t innerCopy = Get16(innerLaunch + 12);
  EXPECT_NE(innerCopy, inner);
  EXPECT_EQ(Positions(innerCopy), std::vector<int32_t>({kBar1}));
  EXPECT_FALSE(OutOfMemoryFlag());
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(EventEditingTest, DeepCopyStopsAtACircularFolder) {
  int32_t folder = NewSequence();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  AddLaunch(folder, kBar1, 1, folder);  // launches itself
  AddLaunch(kRootFolder, kBar1, 1, folder)[5] |= 0x80;
  CopyEvents(nullptr, kSeqTable, kRootFolder, kSeqTable, -1, 0, kCopyDeep);
  auto alerts = Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), "[1][Circular Structure!|Please report how you did this...|Try emptying the trash.][EXIT]");
  EXPECT_TRUE(OutOfMemoryFlag());
}

TEST_F(EventEditingTest, InsertEventIntoSeq) {
  int32_t s = NewSequence();
  const uint8_t note[6] = {0x90, 0, 0, 0, 100, 60};
  uint8_t* e = InsertEventIntoSeq(kSeqTable, s, kBar1, note, false);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(IsSelected(e));
  EXPECT_EQ(GetEventCellCount(e), 2);
  EXPECT_EQ(GetU32(e + 6), kDefaultNoteLengthCell);
  const uint8_t tempo[6] = {0x60, 0, 0, 0, 2, 0x7F};
  uint8_t* t = InsertEventIntoSeq(kTempoTable, 0, kBar1 + kBar, tempo, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GetEventCellCount(t), 3);
  EXPECT_EQ(GetU32(t + 12) & 0x7FFFFFFF, 1200000u);
  // One bar at 120 BPM after the tempo at bar 1: two seconds later.
  EXPECT_EQ((GetU32(t + 6) & 0x7FFFFFFF) - 7200000u, 720000u);
}

TEST_F(EventEditingTest, SysExContinuationNeedsOneSelectedSysEx) {
  int32_t s = NewSequence();
  AddEvent(s, kBar1, 0xF0, 0, 0, 2)[5] |= 0x80;
  AddEvent(s, kBar1 + kBar, 0xF0, 0, 0, 2)[5] |= 0x80;
  const int32_t before = GetEventListLength(ObjectEvents(GetSeq(s)));
  uint8_t more[6] = {0x11, 0x22, 0x33, 0x81, 0x44, 0x55};
  EXPECT_EQ(InsertEventIntoSeq(kSeqTable, s, kBar1, more, true), nullptr);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[1][Please select just|ONE SysEx-Event][Exit]"}));
  EXPECT_EQ(GetEventListLength(ObjectEvents(GetSeq(s))), before);
  FindEventAtPos(ObjectEvents(GetSeq(s)), kBar1 + kBar)[5] &= 0x7F;
  uint8_t* at = InsertEventIntoSeq(kSeqTable, s, kBar1, more, true);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(GetEventCellCount(FirstHead(ObjectEvents(GetSeq(s)))), 3);
  EXPECT_EQ(UpdateQueue().back().code, 129);
}

TEST_F(EventEditingTest, InsertNewLaunchMakesASequence) {
  const int tracks = GetTrackCount(kRootFolder);
  uint8_t* l = InsertNewLaunch(kRootFolder, kBar1 + kBar, -1, tracks + 5, false);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l[0], kStatusLaunch);
  EXPECT_EQ(-Get16(l + 14), tracks);  // clamped to the track count
  const int32_t seq = Get16(l + 12);
  EXPECT_EQ(GetSeqLength(seq), 0xF0000);
  EXPECT_EQ(Get32(GetSeq(seq) + SeqField::Parent), kRootFolder);
  EXPECT_EQ(Get32(GetSeq(seq) + SeqField::StartOffset),
            GetSeqStart(kRootFolder) + kBar1 + kBar - Get32(Song() + SongField::FolderOrigin));
  EXPECT_EQ(Get16(GetSeq(seq) + SeqField::CreationTrack), -tracks);
  // The launch took its track's instrument.
  EXPECT_EQ(Get16(l + 16), Get16(GetTrackEntry(kRootFolder, tracks) + 6) & ~3);
}

TEST_F(EventEditingTest, ANewLaunchGivesOldLaunchesTheirParameterCell) {
  int32_t old = NewSequence();
  StructLock();
  uint8_t* l = InsertEventCells(GetSeq(kRootFolder), 4, kBar1 | kStatusLaunch, 0);
  InitLaunchEvent(l, 1, old, 64);
  ins(l + 18, -kCellSize);  // an older launch without its parameter cell
  StructUnlock();
  ASSERT_EQ(GetEventCellCount(FindLaunchOfSeq(ObjectEvents(GetSeq(kRootFolder)), old)), 3);
  ASSERT_NE(InsertNewLaunch(kRootFolder, kBar1 + kBar, -1, 1, false), nullptr);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[1][Data To Launch|Event added!][OK]"}));
  EXPECT_EQ(GetEventCellCount(FindLaunchOfSeq(ObjectEvents(GetSeq(kRootFolder)), old)), 4);
}

TEST_F(EventEditingTest, DataBlocksAreDuplicatedForCopiesAndDeletedWithTheirEvent) {
  // A block of 40 bytes in table 6, referred to by a status-0x12 event in table 22.
  StructLock();
  ASSERT_NE(SeqObjectForWrite(kDataBlockTable, 0, 18), nullptr);
  uint8_t* slot = NewObjectSlot(kDataBlockTable, 40);
  ASSERT_NE(slot, nullptr);
  const int32_t block = static_cast<int32_t>(slot - TableStart(Song(), kDataBlockTable));
  std::memset(SeqTableEntryOrNull(kDataBlockTable, block) + 2, 0xAB, 38);
  ASSERT_NE(SeqObjectForWrite(22, 0, 0), nullptr);
  uint8_t* e = InsertEventCells(SeqTableEntryOrNull(22, 0), 3, kBar1 | kStatusDataBlock, 0);
  e[0] = kStatusDataBlock;
  e[5] = 0x80;
  Put32(e + 12, static_cast<uint32_t>(-block) | kContinuationCell);
  StructUnlock();
  EXPECT_EQ(DuplicateDataBlock(nullptr, -4), -1);
  ASSERT_EQ(CopyEvents(nullptr, 22, 0, 22, 4, 0, 0), 4);
  uint8_t* copy = FirstHead(ObjectEvents(SeqTableEntryOrNull(22, 4)));
  const int32_t copied = -Get32(copy + 12);
  EXPECT_NE(copied, block);
  EXPECT_EQ(SeqTableEntryOrNull(kDataBlockTable, copied)[10], 0xAB);
  // Deleting the copy's event deletes its block; the original stays.
  copy[5] |= 0x80;
  DeleteEvents(22, 4, 0);
  EXPECT_EQ(SeqTableEntryOrNull(kDataBlockTable, copied), NullObject(Song()));
  EXPECT_NE(SeqTableEntryOrNull(kDataBlockTable, block), NullObject(Song()));
}

TEST_F(EventEditingTest, KillEventsInRangeThroughLaunches) {
  int32_t seq = NewSequence();
  for (int i = 0; i < 3; ++i) AddNote(seq, kBar1 + i * kBar, 60, 100, 0x3C00);
  const int32_t p = kBar1;
  AddLaunch(kRootFolder, p, 1, seq)[5] |= 0x80;
  AddEvent(kRootFolder, kBar1 + 3 * kBar, 0xB0, 7, 100);
  const int32_t l = p - Get32(Song() + SongField::FolderOrigin);
  // The range covers the sequence's second bar in its own coordinates.
  KillEventsInRange(kSeqTable, kRootFolder, kBar1 + kBar + l, kBar1 + 2 * kBar + l, 0);
  EXPECT_TRUE(KillClearedAny());
  EXPECT_EQ(Positions(seq), std::vector<int32_t>({kBar1, kBar1 + 2 * kBar}));
  // The folder's own controller at bar 4 lies outside [from, to).
  EXPECT_EQ(Positions(kRootFolder).size(), 2u);
}

TEST_F(EventEditingTest, KillOutsideSequencesKeepsWhatLiesInside) {
  int32_t seq = NewSequence();
  SetSeqLength(seq, 2 * kBar);
  AddNote(seq, kLowestPosition - 0x1000, 59, 100, 0x3C00);  // before the lowest position
  AddNote(seq, kBar1, 60, 100, 0x3C00);
  AddNote(seq, kBar1 + kBar, 62, 100, 0x3C00);
  AddNote(seq, kBar1 + 3 * kBar, 64, 100, 0x3C00);  // behind the sequence's end
  Put32(GetSeq(seq) + SeqField::Parent, kRootFolder);
  AddLaunch(kRootFolder, kBar1, 1, seq);
  KillOutsideSequences(seq);
  EXPECT_TRUE(KillClearedAny());
  EXPECT_EQ(Positions(seq), std::vector<int32_t>({kBar1, kBar1 + kBar}));
  // The sequence's launch was selected to do it; the folder's other events stay.
  EXPECT_TRUE(IsSelected(FindLaunchOfSeq(ObjectEvents(GetSeq(kRootFolder)), seq)));
}

TEST_F(EventEditingTest, DeleteWithLaunchedSequencesCounts) {
  int32_t folder = NewSequence();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  int32_t inner = NewSequence(), plain = NewSequence();
  AddLaunch(folder, kBar1, 1, inner);
  AddLaunch(kRootFolder, kBar1, 1, folder)[5] |= 0x80;
  AddLaunch(kRootFolder, kBar1 + kBar, 1, plain)[5] |= 0x80;
  EXPECT_EQ(DeleteWithLaunchedSeqs(kRootFolder, false, false, true), 3);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[1][Folders emptied:1|Sequences deleted:3][OK]"}));
  for (int32_t n : {folder, inner, plain}) EXPECT_EQ(GetSeq(n), NullObject(Song())) << n;
  EXPECT_EQ(FindFirstLaunch(ObjectEvents(GetSeq(kRootFolder))), nullptr);
}

}  // namespace
