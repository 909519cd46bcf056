// Event cells and lists: walks, finds, counts, cell insertion, launch
// events and the sort.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// One beat of 960 ticks in position units. A position word keeps the event's status in its low
// byte, so ticks start at bit 8 and a beat is 245760.
constexpr int32_t kBeat = 960 << 8;

// Fixture for tests that read cells byte by byte. A cell is six bytes: a word with the position
// and, in its low byte, the status, then the second data value in byte 4 and the first in byte 5,
// whose top bit marks a selected event. Longer events add continuation cells, whose word has its
// top bit set.
class EventCellsTest : public SongTest {
 protected:
  // The events of a sequence as (status, data 1) pairs in list order.
  std::vector<std::pair<int, int>> Order(int32_t seq) {
    std::vector<std::pair<int, int>> out;
    // FirstHead gives null for an empty list, so the loop then yields no pairs. NextEvent steps
    // over continuation cells, so an event counts once whatever its length.
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e)) out.push_back({e[0], EventData1(e)});
    return out;
  }
};

TEST_F(EventCellsTest, EmptyListsFindNothing) {
  int32_t s = NewSequence();
  uint8_t* list = ObjectEvents(GetSeq(s));
  EXPECT_EQ(FirstHead(list), nullptr);
  EXPECT_EQ(FindEventByStatus(list, 0x90), nullptr);
  EXPECT_EQ(FindEventByType(list, 0x90), nullptr);
  EXPECT_EQ(FindSelectedEvent(list, 0x8000), nullptr);
  EXPECT_EQ(FindLastSelectedEvent(list), nullptr);
  EXPECT_EQ(FindFirstLaunch(list), nullptr);
  EXPECT_EQ(FindNextEvent(list, kEndCell, 0, 0, -1, -1), nullptr);
  EXPECT_EQ(GetEventListLength(list), 0);
  EXPECT_EQ(GetSelectedListLength(list), 0);
  EXPECT_EQ(FindEventAtPos(list, kBar1), list);  // the end marker
  // With nothing selected the answer is bar 1, not an end word.
  EXPECT_EQ(FirstSelectedPos(list), kBar1);
  EXPECT_EQ(FindSelectedLaunch(nullptr), nullptr);
  EXPECT_EQ(FindEventByType(nullptr, 0x90), nullptr);
}

TEST_F(EventCellsTest, WalksSkipContinuationCellsAndEndAtAnyEndWord) {
  int32_t s = NewSequence();
  uint8_t* note = AddNote(s, kBar1, 60, 100, kBeat);
  uint8_t* cc = AddEvent(s, kBar1 + kBeat, 0xB0, 7, 90);
  // note + 6 is the second cell of the note, so the first head from there is the controller behind
  // it.
  EXPECT_EQ(FirstHead(note + 6), cc);  // a walk starting on a continuation cell
  EXPECT_EQ(FindEventByType(note + 6, 0x90), nullptr);
  EXPECT_EQ(GetEventCellCount(note), 2);
  EXPECT_EQ(GetEventCellCount(cc), 1);
  // Two cells for the note and one for the controller, six bytes each, make 18. The end cell is
  // not counted.
  EXPECT_EQ(GetEventListLength(note), 18);

  uint8_t* end = FindListEnd(note);
  EXPECT_EQ(end, cc + 6);
  // Both 0x7FFFFFFF and kEndCell must be taken as the end of the list, so each is written over the
  // end cell in turn.
  Put32(end, 0x7FFFFFFF);
  EXPECT_EQ(FindListEnd(note), end);
  Put32(end, static_cast<uint32_t>(kEndCell));
  EXPECT_EQ(FindListEnd(note), end);
  // 0x7EFFFFFF is a position word, not an end.
  Put32(cc, static_cast<uint32_t>(kLargestPosition));
  // The low byte of that position word is 0xFF, so the cell is found as an event of status 0xFF.
  EXPECT_EQ(FindEventByStatus(note, 0xFF), cc);
}

TEST_F(EventCellsTest, ListWalksStopAtTheUsedEndWithoutAnEndCell) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, kBeat);
  // Every end cell of the song turned into an event: nothing ends the lists.
  for (uint8_t* p = ObjectEvents(GetSeq(s)); p < UsedEnd(Song()) + 6; p += 6)
    if (Get32(p) >= kEndCell) Put32(p, 0x00A00090);
  // The word at the used end is overwritten as well, so no end word is left to stop a walk and
  // only the used end itself can.
  Put32(UsedEnd(Song()), 0x00A00090);
  uint8_t* list = ObjectEvents(GetSeq(s));
  uint8_t* end = FindListEnd(list);
  EXPECT_LE(end, UsedEnd(Song()));
  EXPECT_LE(list + GetEventListLength(list), UsedEnd(Song()));
  // No cell has status 0x33, so this search has to run the whole way before it gives up.
  EXPECT_EQ(FindEventByStatus(list, 0x33), nullptr);
  EXPECT_NE(FindLastEventAtOrBefore(list, 0x7E000000), nullptr);
  int n = 0;
  // The cap turns a walk that goes round forever into a failed check instead of a hanging test.
  for (uint8_t* e = FirstHead(list); e && n < 100000; e = NextEvent(e)) ++n;
  EXPECT_LT(n, 100000);
  EXPECT_EQ(SeqEmpty(kSeqTable, s), 0);
}

TEST_F(EventCellsTest, FindFunctions) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, kBeat);
  uint8_t* second = AddNote(s, kBar1 + kBeat, 62, 80, kBeat);
  uint8_t* cc = AddEvent(s, kBar1 + 2 * kBeat, 0xB1, 10, 64);
  // Setting the top bit of byte 5 selects the event. Searches for data value 62 still find it, so
  // the bit is not part of the compared value.
  second[5] |= 0x80;
  uint8_t* list = ObjectEvents(GetSeq(s));
  // The mask 0xF0 leaves the channel out of the status comparison, and -1 accepts any value for
  // that data byte.
  EXPECT_EQ(FindNextEvent(list, kEndCell, 0x90, 0xF0, 62, -1), second);
  EXPECT_EQ(FindNextEvent(list, kEndCell, 0x90, 0xF0, -1, 80), second);
  EXPECT_EQ(FindNextEvent(list, kBar1 + kBeat, 0x90, 0xF0, 62, -1), nullptr);  // beyond the limit
  EXPECT_EQ(FindEventByStatus(list, 0xB1), cc);
  EXPECT_EQ(FindEventByType(list, 0xB0), cc);
  // 0x8000 asks for any selected event, while a plain status also has to match. The controller is
  // not selected, so asking for 0xB1 finds nothing.
  EXPECT_EQ(FindSelectedEvent(list, 0x8000), second);
  EXPECT_EQ(FindSelectedEvent(list, 0x90), second);
  EXPECT_EQ(FindSelectedEvent(list, 0xB1), nullptr);
  EXPECT_EQ(FindSelectedByType(list, 0x90), second);
  EXPECT_EQ(FindLastSelectedEvent(list), second);
  // The answer is the event's whole first word, status included, not the bare position.
  EXPECT_EQ(FirstSelectedPos(list), (kBar1 + kBeat) | 0x90);
  // Only the selected note counts: two cells of six bytes.
  EXPECT_EQ(GetSelectedListLength(list), 12);
  // 0x100 is one tick, so the search starts just behind the first note and lands on the second.
  EXPECT_EQ(FindEventAtPos(list, kBar1 + 0x100), second);
  EXPECT_EQ(FindLastEventAtOrBefore(list, kBar1 + kBeat), second);
  EXPECT_EQ(FindLastEventAtOrBefore(list, kBar1 - kBeat), list);  // before the first: the list start
  EXPECT_EQ(FindLastEventAtOrBefore(list, 0x100), list);
  // The position word and the 16 bits behind it must both agree; the same word with data 0 is no
  // match.
  EXPECT_EQ(FindSameEvent(list, Get32(second), GetU16(second + 4)), second);
  EXPECT_EQ(FindSameEvent(list, Get32(second), 0), nullptr);
}

TEST_F(EventCellsTest, InsertedCellsGoBehindEqualPositionsOfLowerStatus) {
  int32_t s = NewSequence();
  uint8_t* a = AddEvent(s, kBar1, 0xB0, 1, 0);
  uint8_t* b = AddEvent(s, kBar1, 0xB0, 2, 0);  // same position and status: behind
  EXPECT_EQ(b, a + 6);
  // Cells are ordered by their whole word, so at one position the status decides. 0x90 is below
  // 0xB0, so the new event takes over a's address and pushes both controllers six bytes on.
  uint8_t* c = AddEvent(s, kBar1, 0x90, 3, 1);  // a lower status at the position: in front
  EXPECT_EQ(c, a);
  EXPECT_EQ(Order(s), (std::vector<std::pair<int, int>>{{0x90, 3}, {0xB0, 1}, {0xB0, 2}}));

  StructLock();
  // Three cells are asked for, so the second and third are filled with the continuation word. With
  // 1 as the last argument the insertion also queues one update, naming the sequence and the new
  // cell.
  uint8_t* three = InsertEventCells(GetSeq(s), 3, kBar1 + kBeat, 1);
  StructUnlock();
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(GetU32(three + 6), kContinuationCell);
  EXPECT_EQ(GetU32(three + 12), kContinuationCell);
  ASSERT_EQ(UpdateQueue().size(), 1u);
  EXPECT_EQ(UpdateQueue()[0].code, 130);
  EXPECT_EQ(UpdateQueue()[0].sequence, s);
  EXPECT_EQ(UpdateQueue()[0].object1, three);

  StructLock();
  // A count of zero, an end word as the position and a missing object are each refused with null.
  EXPECT_EQ(InsertEventCells(GetSeq(s), 0, kBar1, 0), nullptr);
  EXPECT_EQ(InsertEventCells(GetSeq(s), 1, kEndCell, 0), nullptr);
  EXPECT_EQ(InsertEventCells(nullptr, 1, kBar1, 0), nullptr);
  QuietWord() = 1;
  // A request for 100000 cells, 600000 bytes, also gives null. The quiet word is set for this call
  // alone.
  EXPECT_EQ(InsertEventCells(GetSeq(s), 100000, kBar1, 0), nullptr);
  QuietWord() = 0;
  StructUnlock();

  // The first controller at this position has data 1, so the search must go on to the one with
  // data 2. Nothing is inserted, so no lock is taken here.
  uint8_t* found = FindOrInsertEvent(GetSeq(s), kBar1, 0xB0, 0xFF, 2, -1, 0);
  EXPECT_EQ(EventData1(found), 2);
  StructLock();
  uint8_t* made = FindOrInsertEvent(GetSeq(s), kBar1 + 2 * kBeat, 0xC3, 0, 0x8005, 9, 0);
  StructUnlock();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Get32(made), (kBar1 + 2 * kBeat) | 0xC3);
  // Asked for with 0x8005 as first data value, the new event holds 0 there, not 5, while the
  // second value 9 is stored as given.
  EXPECT_EQ(made[5], 0);
  EXPECT_EQ(made[4], 9);
}

TEST_F(EventCellsTest, LaunchEvents) {
  int32_t folder = kRootFolder, s = NewSequence();
  ASSERT_NE(GetEnvObject(64), nullptr);
  GetEnvObject(0)[EnvField::MidiChannel] = 0x85;
  DefaultLaunchParams() = {0x06060000u, 0x1234, 1};
  uint8_t* launch = AddLaunch(folder, kBar1, 3, s);
  ASSERT_NE(launch, nullptr);
  EXPECT_EQ(launch[0], kStatusLaunch);
  EXPECT_EQ(launch[4], 1);
  EXPECT_EQ(launch[5], 0);
  EXPECT_EQ(GetU32(launch + 6), kNoLoopEnd);
  EXPECT_EQ(Get16(launch + 10), 0);
  EXPECT_EQ(Get16(launch + 12), s);
  // Tracks are stored as negative numbers, so track 3 is -3; zero and positive values can then be
  // sequence numbers or other uses elsewhere in the event.
  EXPECT_EQ(Get16(launch + 14), -3);
  EXPECT_EQ(Get16(launch + 16), 64);
  // The default word 0x06060000 sits at offset 18, the start of the fourth cell. There it gets the
  // top bit that marks a continuation cell and becomes 0x86060000.
  EXPECT_EQ(GetU32(launch + 18), 0x86060000u);
  EXPECT_EQ(GetU16(launch + 22), 0x1234);
  EXPECT_EQ(GetEventCellCount(launch), 4);
  // The channel byte 0x85 set above arrives in the sequence as 0x05, without its top bit.
  EXPECT_EQ(GetSeq(s)[SeqField::Flags + 1], 0x05);  // the instrument's channel
  EXPECT_EQ(GetLaunchSeq(launch), s);
  uint8_t* list = ObjectEvents(GetSeq(folder));
  EXPECT_EQ(FindLaunchEvent(list, s), launch);
  EXPECT_EQ(FindLaunchOfSeq(list, s), launch);
  EXPECT_EQ(FindFirstLaunch(list), launch);
  EXPECT_EQ(FindSelectedLaunch(list), nullptr);
  launch[5] |= 0x80;
  EXPECT_EQ(FindSelectedLaunchOnTrack(list, -3), launch);
  EXPECT_EQ(FindSelectedLaunchOnTrack(list, -2), nullptr);
  EXPECT_EQ(FindSelectedSeqLaunch(list), launch);
  // FindParentLaunch starts from the sequence's parent field, so that has to name the folder
  // before the launch can be found. The folder is then left in FoundParent.
  Put32(GetSeq(s) + SeqField::Parent, folder);
  EXPECT_EQ(FindParentLaunch(s), launch);
  EXPECT_EQ(FoundParent(), folder);
  EXPECT_EQ(FindParentLaunch(kRootFolder), nullptr);
  EXPECT_EQ(FindParentLaunch(5), nullptr);
  // Only the illegal number 5 raises an alert. The root folder has no parent launch and gets a
  // silent null.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Illegal sequence number][CANCEL]"});

  // An audio region: status 0x24 and its two tagged cells.
  StructLock();
  uint8_t* region = InsertEventCells(GetSeq(folder), 6, (kBar1 + kBeat) | kStatusRegionLaunch, 0);
  InitLaunchEvent(region, 1, kAudioRegionLaunch, 0x43);
  StructUnlock();
  EXPECT_EQ(region[0], kStatusRegionLaunch);
  EXPECT_EQ(Get16(region + 12), 0);
  // Object numbers are multiples of four: the low two bits of 0x43 are dropped and 0x40 is stored.
  EXPECT_EQ(Get16(region + 16), 0x40);
  EXPECT_EQ(GetU16(region + 20), 0x8000);
  // Bytes 27 and 33 are the top bytes of the words that begin the fifth and sixth cells, at 24 and
  // 30. 0xBC has the top bit set, so both still count as continuation cells.
  EXPECT_EQ(region[27], 0xBC);
  EXPECT_EQ(region[33], 0xBC);
  EXPECT_EQ(GetEventCellCount(region), 6);
  EXPECT_EQ(GetLaunchSeq(region), -1);
  EXPECT_EQ(InitLaunchEvent(nullptr, 1, s, 0), 1);
  DefaultLaunchParams() = {0, 0, 0};
}

TEST_F(EventCellsTest, SortOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> in;  // (status, data 1) at one position
    std::vector<std::pair<int, int>> out;
  } const cases[] = {
      {"program change first", {{0x90, 60}, {0xC5, 3}}, {{0xC5, 3}, {0x90, 60}}},
      {"lower status first", {{0xB0, 7}, {0x90, 60}}, {{0x90, 60}, {0xB0, 7}}},
      {"controllers below 64 ascend", {{0xB0, 10}, {0xB0, 7}}, {{0xB0, 7}, {0xB0, 10}}},
      {"controller 64 before 7", {{0xB0, 7}, {0xB0, 64}}, {{0xB0, 64}, {0xB0, 7}}},
      {"controllers from 64 descend", {{0xB0, 64}, {0xB0, 66}}, {{0xB0, 66}, {0xB0, 64}}},
      {"notes by key", {{0x90, 64}, {0x90, 60}, {0x90, 62}}, {{0x90, 60}, {0x90, 62}, {0x90, 64}}},
  };
  for (const Case& c : cases) {
    int32_t s = NewSequence();
    // Written in the given order, bypassing the ordered insertion.
    for (const auto& [status, data] : c.in) {
      uint8_t* end = FindListEnd(ObjectEvents(GetSeq(s)));
      StructLock();
      // Opens six bytes in front of the end cell, so the event can be written at this address
      // while the end marker moves on behind it.
      ins(end, 6);
      StructUnlock();
      Put32(end, static_cast<uint32_t>(kBar1) | status);
      end[5] = static_cast<uint8_t>(data);
      end[4] = 1;
    }
    // Each case starts out of order, so the flag is cleared first and must be set again once the
    // sort has run.
    SortedFlag() = false;
    SortSeqEvents(s);
    EXPECT_EQ(Order(s), c.out) << c.what;
    EXPECT_TRUE(SortedFlag()) << c.what;
  }
  // Reverses the order of data values at one position and status, so key 62 comes before 60. It is
  // shared by later sorts and has to be cleared again.
  DescendingDataOrder() = true;
  int32_t d = NewSequence();
  AddEvent(d, kBar1, 0x90, 60, 1);
  AddEvent(d, kBar1, 0x90, 62, 1);
  SortSeqEvents(d);
  EXPECT_EQ(Order(d), (std::vector<std::pair<int, int>>{{0x90, 62}, {0x90, 60}}));
  DescendingDataOrder() = false;
}

TEST_F(EventCellsTest, SortMovesWholeEventsAndFollowsOne) {
  int32_t s = NewSequence();
  // Launches on tracks 3 and 1 at one position, notes later, written backwards.
  AddNote(s, kBar1 + 3 * kBeat, 64, 90, kBeat);
  AddNote(s, kBar1 + 2 * kBeat, 62, 90, kBeat);
  uint8_t* list = ObjectEvents(GetSeq(s));
  // Reverse the order of the two notes by hand.
  uint8_t tmp[12];
  // Each note is two cells, 12 bytes, so the swap moves whole events and keeps each second cell
  // with its head.
  std::memcpy(tmp, list, 12);
  std::memcpy(list, list + 12, 12);
  std::memcpy(list + 12, tmp, 12);
  ASSERT_EQ(EventData1(list), 64);
  uint8_t* follow = list;
  // The followed note starts at the front of the list and ends up behind the other one. The
  // returned address, list + 12, is where it now lies.
  uint8_t* followed = SortEvents(list, follow);
  EXPECT_EQ(Order(s), (std::vector<std::pair<int, int>>{{0x90, 62}, {0x90, 64}}));
  EXPECT_EQ(followed, list + 12);
  // The lengths must survive the move, which shows that the second cells travelled with their
  // heads.
  EXPECT_EQ(GetEventLength(list), kBeat);
  EXPECT_EQ(GetEventLength(list + 12), kBeat);

  int32_t f = NewSequence();
  AddLaunch(f, kBar1, 3, 0);
  uint8_t* second = AddLaunch(f, kBar1, 1, 0);
  ASSERT_EQ(Get16(second + 14), -1);
  // Ordered insertion put track 1 behind track 3 (same word): the sort fixes it.
  SortSeqEvents(f);
  uint8_t* first = FirstHead(ObjectEvents(GetSeq(f)));
  EXPECT_EQ(Get16(first + 14), -1);
  EXPECT_EQ(Get16(NextEvent(first) + 14), -3);
}

TEST_F(EventCellsTest, MovingALongSysExRotatesInChunks) {
  int32_t s = NewSequence();
  AddEvent(s, kBar1 + 2 * kBeat, 0x90, 60, 0);
  // A SysEx of 100 cells (600 bytes) behind it, then moved in front.
  uint8_t* sysex = AddEvent(s, kBar1 + 3 * kBeat, 0xF0, 0x41, 0x10, 100);
  // The top bit keeps each of these words from being read as an event head or an end cell. The
  // index is stored twice, in the word and in byte 4, so a cell that lands in the wrong place
  // shows up below.
  for (int i = 1; i < 100; ++i) {
    Put32(sysex + 6 * i, 0x80000000u | static_cast<uint32_t>(i));
    sysex[6 * i + 4] = static_cast<uint8_t>(i);
  }
  uint8_t* list = ObjectEvents(GetSeq(s));
  MoveEventBefore(sysex);
  EXPECT_EQ(list[0], 0xF0);
  EXPECT_EQ(GetEventCellCount(list), 100);
  for (int i = 1; i < 100; ++i) {
    EXPECT_EQ(GetU32(list + 6 * i), 0x80000000u | static_cast<uint32_t>(i));
    EXPECT_EQ(list[6 * i + 4], i);
  }
  // The SysEx fills 100 * 6 = 600 bytes, so the note that was in front of it now starts at offset
  // 600.
  EXPECT_EQ(list[600], 0x90);
  EXPECT_EQ(NextEvent(list), list + 600);
}

TEST_F(EventCellsTest, SelectionMemory) {
  // Only the addresses matter here, as three distinct events to remember.
  uint8_t a, b, c;
  SelectionMemory() = {nullptr, nullptr};
  NoteSelectedEvent(&a, 1);
  EXPECT_EQ(SelectionMemory().first, &a);
  NoteSelectedEvent(&b, 2);
  EXPECT_EQ(SelectionMemory().first, &b);
  EXPECT_EQ(SelectionMemory().second, &a);
  // With 0 as the second argument the new address is not taken in, and b stays first.
  NoteSelectedEvent(&c, 0);
  EXPECT_EQ(SelectionMemory().first, &b);
  // A second argument of 3 empties the memory altogether, where 1 and 2 stored the address.
  NoteSelectedEvent(&c, 3);
  EXPECT_EQ(SelectionMemory().first, nullptr);
  EXPECT_EQ(SelectionMemory().second, nullptr);
}

TEST(EventTypes, FixedCellCountsAndNames) {
  EXPECT_EQ(FixedCellCount(0x00), 0);
  EXPECT_EQ(FixedCellCount(0x12), 3);
  EXPECT_EQ(FixedCellCount(0x20), 4);
  // Six cells, as for the audio region built in LaunchEvents; a plain launch, 0x20, has four.
  EXPECT_EQ(FixedCellCount(0x24), 6);
  EXPECT_EQ(FixedCellCount(0x60), 0);
  // The channel in the low four bits does not matter: a note is two cells on channel 5 as well. 0
  // stands for types without a fixed count, such as SysEx.
  EXPECT_EQ(FixedCellCount(0x95), 2);
  EXPECT_EQ(FixedCellCount(0xB0), 1);
  EXPECT_EQ(FixedCellCount(0xF0), 0);
  EXPECT_EQ(std::strlen(kEventTypeNames), 128u);
  // The table is sixteen names of eight characters without separators, indexed by the upper four
  // bits of the status: 0x90 gives 9, so its name starts at 72.
  EXPECT_EQ(std::string(kEventTypeNames + 8 * 9, 8), "  Note  ");
}

}  // namespace
