// The song block: layout through the virtual base, the tables and their
// accessors, the insertion primitive with its relocation and refusals, and
// the object primitives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestrom/platform/Cursor.h"
#include "kestrom/song/TaskQueue.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Addresses inside the block are stored as 32-bit numbers relative to a fixed virtual base, not as
// host pointers. This gives the stored form of a block offset.
uint32_t VB(uint32_t offset) { return kSongVirtualBase + offset; }

class SongBlockTest : public SongTest {};

// Builds the block anew without the fixture's default objects, so that offsets can be checked as
// plain numbers.
TEST_F(SongBlockTest, BlockBeforeItsDefaultObjects) {
  InitSongBlock();
  // Alerts hands out the collected alerts and empties the list. Calling it without using the
  // result drops what has gathered so far, here from the set-up.
  Alerts();
  // Only table 20 holds an entry (the default environment object, 4 bytes).
  for (int k = 0; k <= 20; ++k) EXPECT_EQ(SectionPointer(Song(), k), VB(2032)) << k;
  for (int k = 21; k <= kNullSection; ++k) EXPECT_EQ(SectionPointer(Song(), k), VB(2036)) << k;
  const uint32_t envSize = static_cast<uint32_t>(EnvObjectSize(3));
  // Behind the tables come the null object with 154 bytes, then the environment object, then the
  // record object.
  EXPECT_EQ(SectionPointer(Song(), kRecordSection), VB(2036 + 154 + envSize));
  EXPECT_EQ(GetU32(Song() + SongField::BaseAddress), kSongVirtualBase);
  EXPECT_EQ(GetU16(Song() + SongField::SectionCountWord), 36);
  EXPECT_STREQ(reinterpret_cast<char*>(NullObject(Song()) + SeqField::Name), " *recording");
  EXPECT_STREQ(reinterpret_cast<char*>(RecordObject(Song()) + SeqField::Name), " *recording");
  EXPECT_EQ(UsedEnd(Song()), RecordObject(Song()) + kSequenceHeaderSize);
  // The record object's end cell lies at the used end, not in front of it. Whoever works out free
  // space must leave room for it.
  EXPECT_EQ(Get32(UsedEnd(Song())), kRecordEndCell);

  for (int table : {0, 3, 11, 23, 33}) {
    // Numbers are byte offsets into a table at 4 bytes per entry, so 400 means the entry with
    // index 100. Below, inside or above an empty table, the lookup finds nothing, and the OrNull
    // form answers with the null object in place of a null pointer.
    for (int32_t n : {-4, 0, 4, 400}) {
      EXPECT_EQ(SeqTableEntry(table, n), nullptr);
      EXPECT_EQ(SeqTableEntryOrNull(table, n), NullObject(Song()));
    }
  }
  uint8_t* env = GetEnvObject(0);
  ASSERT_NE(env, NullObject(Song()));
  EXPECT_EQ(env[EnvField::Type], 3);
  EXPECT_EQ(GetU16(env + EnvField::Kind), 307);
  EXPECT_EQ(env[EnvField::Flags], 0x80);
  EXPECT_EQ(GetEnvObject(400), env);       // beyond table 20: entry 0's object
  EXPECT_EQ(GetEnvObject(0x8001), env);    // numbers are masked with 0x7FFC
  EXPECT_EQ(TableSize(kEnvTable), 4);
}

// Inserts 60 bytes into the first sequence and takes them out again. Whatever lies behind the
// place must follow in both directions: master pointers, section pointers, the used end and the
// registered editor pointers.
TEST_F(SongBlockTest, InsertionMovesEveryPointerBehindThePlace) {
  int32_t a = NewSequence(), b = NewSequence();
  uint8_t* seqB = GetSeq(b);
  std::memcpy(seqB + SeqField::Name, " Bee", 5);
  const uint32_t storedB = StoredAddress(Song(), seqB);
  const uint32_t record = SectionPointer(Song(), kRecordSection);
  const uint32_t used = GetU32(Song() + SongField::UsedEnd);
  // This is the place of the insertion. Bytes in front of it do not move, so the pointer can be
  // used again for the removal.
  uint8_t* aEvents = ObjectEvents(GetSeq(a));
  EditorPointer(0) = seqB + 10;
  EditorPointer(1) = GetSeq(a);

  StructLock();
  ASSERT_EQ(ins(aEvents, 60), 0);
  StructUnlock();
  EXPECT_EQ(GetU32(TableStart(Song(), kSeqTable) + b), storedB + 60);
  EXPECT_EQ(SeqName(b), " Bee");  // the number still names the same object
  EXPECT_EQ(SectionPointer(Song(), kRecordSection), record + 60);
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used + 60);
  EXPECT_EQ(EditorPointer(0), GetSeq(b) + 10);
  EXPECT_EQ(EditorPointer(1), GetSeq(a));  // in front of the place: unchanged

  StructLock();
  ASSERT_EQ(ins(aEvents, -60), 0);
  StructUnlock();
  EXPECT_EQ(GetU32(TableStart(Song(), kSeqTable) + b), storedB);
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used);
  // A size of 0 is accepted even outside a structure change and raises no alert.
  EXPECT_EQ(ins(aEvents, 0), 0);
  EXPECT_TRUE(Alerts().empty());
}

// Takes a copy of the whole block first and compares it byte by byte at the end, so a refused
// insertion that had already moved or relocated something would show.
TEST_F(SongBlockTest, InsertionRefusalsChangeNothing) {
  std::vector<uint8_t> before(Block(), Block() + kBlockSize);
  StructLock();
  // Three illegal places: one byte past the used end, an offset inside the 2032-byte header, and a
  // removal of 12 bytes that starts 6 bytes before the used end.
  EXPECT_EQ(ins(UsedEnd(Song()) + 1, 6), -1);
  EXPECT_EQ(FailedOperationWord(), 1);
  EXPECT_EQ(ins(Song() + 2000, 6), -1);
  EXPECT_EQ(ins(UsedEnd(Song()) - 6, -12), -1);  // a removal must end in the used data
  EXPECT_EQ(Alerts(), std::vector<std::string>(3, "[1][Damaged song!|(ins: illegal adress)][Cancel]"));
  // The largest size that still leaves the reserve free. One byte more is refused here, and
  // exactly this size is accepted at the end of the test.
  int32_t room = static_cast<int32_t>(BlockEnd(Song()) - UsedEnd(Song())) - kInsertReserve;
  EXPECT_EQ(ins(UsedEnd(Song()), room + 1), -1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Not enough memory for|operation.][Cancel]"});
  // The quiet word silences the alert but not the refusal, so callers still have to look at the
  // result.
  QuietWord() = 1;
  EXPECT_EQ(ins(UsedEnd(Song()), room + 1), -1);
  EXPECT_TRUE(Alerts().empty());
  QuietWord() = 0;
  StructUnlock();
  // Locking and unlocking writes the busy byte, which is the one difference allowed in the
  // comparison.
  Song()[SongField::Busy] = before[SongField::Busy];
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Block()));

  // At the end of the used data an insertion is allowed, up to the reserve.
  StructLock();
  EXPECT_EQ(ins(UsedEnd(Song()), room), 0);
  StructUnlock();
  EXPECT_FALSE(HasFreeMemory(0));
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(SongBlockTest, ASongFilledUpToTheReserveIsMadeCurrentAgain) {
  // Filled in front of the record object as far as insertions go, the record
  // object's end cell lies in the reserve: the block is whole, and a copy of
  // it (as a save and reload make it) is taken as it is.
  int32_t a = NewSequence();
  StructLock();
  const int32_t room = static_cast<int32_t>(BlockEnd(Song()) - UsedEnd(Song())) - kInsertReserve;
  ASSERT_EQ(ins(ObjectEvents(GetSeq(a)), room), 0);
  StructUnlock();
  EXPECT_TRUE(SongLayoutValid(Song(), kBlockSize));
  // Stored addresses do not depend on where the block lies in memory, so a plain byte copy is a
  // complete song.
  std::vector<uint8_t> copy(Block(), Block() + kBlockSize);
  ASSERT_TRUE(SetCurrentSongBlock(copy.data(), kBlockSize));
  EXPECT_EQ(UsedEnd(Song()), RecordObject(Song()) + kSequenceHeaderSize);
  EXPECT_EQ(Get32(UsedEnd(Song())), kRecordEndCell);
  EXPECT_EQ(BlockEnd(Song()) - UsedEnd(Song()), kInsertReserve);
  EXPECT_TRUE(Alerts().empty());
  // The copy dies with this function, so the fixture's block must be current again before that.
  ASSERT_TRUE(SetCurrentSongBlock(Block(), kBlockSize));
}

// An insertion at level 0 is still carried out and returns 0; the alert reports that the caller
// did not hold the structure lock.
TEST_F(SongBlockTest, InsertionOutsideAStructureChangeIsCorrected) {
  int32_t a = NewSequence();
  EXPECT_EQ(StructLevel(), 0);
  EXPECT_EQ(ins(ObjectEvents(GetSeq(a)), 6), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Internal Correction|('dirty()')][Exit]"});
  EXPECT_EQ(ins(ObjectEvents(GetSeq(a)), -6), 0);  // removals are not
  EXPECT_TRUE(Alerts().empty());
}

// Sets up four play tracks around a removal of 12 bytes: one inside the removed note, one behind
// it, one in front of it, and one that is not active.
TEST_F(SongBlockTest, RemovingARunningTracksEventsStopsIt) {
  int32_t s = NewSequence();
  uint8_t* first = AddNote(s, kBar1, 60, 100, 3840 << 8);
  AddNote(s, kBar1 + (3840 << 8), 62, 100, 3840 << 8);
  // Lies in a sequence made later, and so behind the removed note in the block.
  uint8_t* following = AddNote(NewSequence(), kBar1, 64, 90, 256);
  SetEngineSong(Song());
  static int calls = 0;
  auto handler = [](PlayTrack*) { ++calls; };
  PlayTrack inside, behind, before, idle;
  inside.flags30 = behind.flags30 = before.flags30 = kPlayTrackActive;
  inside.flags52 = behind.flags52 = before.flags52 = idle.flags52 = kPlayTrackInSong;
  inside.handler = behind.handler = before.handler = idle.handler = handler;
  inside.event = first + 6;  // inside the removed note
  behind.event = following;
  before.event = Song() + 2040;
  idle.event = first;  // not active: left alone
  // The play tracks form a ring through the list head, and a walk over them ends when it is back
  // at the head. That is why the last track must link to it.
  PlayTrack& head = PlayTrackList();
  head.next = &inside;
  inside.next = &behind;
  behind.next = &before;
  before.next = &idle;
  idle.next = &head;

  // Worked out before the removal: the note is two cells of 6 bytes, so what lies behind it moves
  // down by 12.
  uint8_t* expectedBehind = following - 12;
  StructLock();
  ASSERT_EQ(ins(first, -12), 0);
  StructUnlock();
  EXPECT_EQ(inside.handler, NoOpCallback);
  // The pointer is shifted by 12 like the others, from first + 6 to first - 6, and no longer
  // stands on the event that was being played. The handler is therefore replaced by one that does
  // nothing.
  EXPECT_EQ(inside.event, first - 6);
  // The plus sign turns the lambda into a function pointer, which is what the field holds and what
  // can be compared.
  EXPECT_EQ(behind.handler, +handler);
  EXPECT_EQ(behind.event, expectedBehind);
  EXPECT_EQ(before.event, Song() + 2040);
  EXPECT_EQ(idle.event, first);
  // Engine commands 1 and 4 stop playback.
  ASSERT_EQ(kestrom::TaskQueue().fill.load(), 24);
  EXPECT_EQ(Get16(kestrom::TaskQueue().bytes), 1);
  EXPECT_EQ(Get16(kestrom::TaskQueue().bytes + 12), 4);
  EXPECT_EQ(Get16(kestrom::TaskQueue().bytes + 24), 0);

  // A null link ends the walk with the alert.
  inside.next = nullptr;
  StructLock();
  ins(ObjectEvents(GetSeq(s)), 6);
  StructUnlock();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Internal Situation happened:|Track is zero|in RelocPlayTracks|255][Exit]"});
}

// NewObject returns 1 when it has made a new sequence, 0 when the entry already had an object,
// grown if needed, and -1 when there is no room.
TEST_F(SongBlockTest, NewObjectSizesAndLargeBlocks) {
  StructLock();
  uint8_t* entry = AllocTableEntry(12, 0);
  ASSERT_NE(entry, nullptr);
  // An entry allocated with size 0 has no object of its own and reads as the null object.
  EXPECT_EQ(EntryObject(Song(), entry), NullObject(Song()));
  // The requested size of 1 does not count here: a new sequence gets the full 154-byte header,
  // with its end cell in the last 6 bytes, at 148.
  EXPECT_EQ(NewObject(entry, 1), 1);
  uint8_t* o = EntryObject(Song(), entry);
  EXPECT_EQ(GetU16(o), kSequenceHeaderSize);
  EXPECT_STREQ(reinterpret_cast<char*>(o + SeqField::Name), " Sequence");
  EXPECT_EQ(Get32(o + 148), kSequenceEndCell);
  EXPECT_EQ(NewObject(entry, 154), 0);  // already a sequence

  uint8_t* plain = AllocTableEntry(12, 40);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GetU16(EntryObject(Song(), plain)), 40);
  const uint32_t used = GetU32(Song() + SongField::UsedEnd);
  EXPECT_EQ(NewObject(plain, 60), 0);  // grown at the end of its header
  EXPECT_EQ(GetU16(EntryObject(Song(), plain)), 60);
  // Growing from 40 to 60 bytes costs exactly the difference of 20.
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used + 20);

  // A size of 0x8000 no longer fits a signed 16-bit word. The size word then holds a marker and
  // the real size is the 32-bit value at offset 4. Adding an entry to table 6 also moves the
  // tables behind it, so the entry pointers into table 12 from above must not be used any more.
  uint8_t* large = AllocTableEntry(6, 0x8000);
  ASSERT_NE(large, nullptr);
  uint8_t* l = EntryObject(Song(), large);
  EXPECT_EQ(GetU16(l), kLargeBlockWord);
  EXPECT_EQ(Get32(l + 4), 0x8000);
  EXPECT_EQ(ObjectLength(Song(), 6, l), 0x8000);
  EXPECT_EQ(NewObject(large, 0x9000), 0);
  EXPECT_EQ(Get32(EntryObject(Song(), large) + 4), 0x9000);

  // A plain object that must become large keeps its size as the large size.
  uint8_t* grows = AllocTableEntry(12, 100);
  EXPECT_EQ(NewObject(grows, 0x8100), 0);
  uint8_t* g = EntryObject(Song(), grows);
  EXPECT_EQ(GetU16(g), kLargeBlockWord);
  EXPECT_EQ(Get32(g + 4), 0x8100);
  StructUnlock();
  EXPECT_TRUE(Alerts().empty());

  // A free entry that cannot get its object.
  StructLock();
  uint8_t* more = AllocTableEntry(12, 0);
  // More than the block can hold: the entry stays without an object, and the alert names the
  // failure.
  EXPECT_EQ(NewObject(more, 1000000), -1);
  StructUnlock();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Couldn't create Sequence][CANCEL]"});
}

// Asking for number 12 in an empty table creates four entries, 0, 4, 8 and 12, of which the last
// gets an object. SeqEmpty tells them apart: 0 for an object with events, 1 for one without, 2 for
// a free entry, 3 for a number outside the table.
TEST_F(SongBlockTest, TablesGrowEntryByEntry) {
  StructLock();
  uint8_t* o = SeqObjectForWrite(16, 12, 0);  // entries 0 .. 12 of table 16
  StructUnlock();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(TableSize(16), 16);
  for (int32_t n : {0, 4, 8}) EXPECT_EQ(SeqEmpty(16, n), 2);
  EXPECT_EQ(SeqEmpty(16, 12), 1);
  EXPECT_EQ(SeqEmpty(16, 16), 3);
  EXPECT_EQ(SeqTableEntry(16, 12), o);
  // Tables behind moved up, tables in front stayed.
  EXPECT_EQ(SectionPointer(Song(), 16) + 16, SectionPointer(Song(), 17));
  EXPECT_EQ(SectionPointer(Song(), 17), SectionPointer(Song(), 18));
  EXPECT_LE(SectionPointer(Song(), 15), SectionPointer(Song(), 16));

  StructLock();
  EXPECT_EQ(SeqObjectForWrite(16, 0x7D04, 0), nullptr);
  EXPECT_EQ(SeqObjectForWrite(16, -4, 0), nullptr);
  StructUnlock();
  // Both calls above return null, but together they raise a single alert.
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Running out of sequences][CANCEL]"});
  // The first free entry is taken before the table grows.
  StructLock();
  uint8_t* slot = NewObjectSlot(16, 0);
  StructUnlock();
  EXPECT_EQ(slot, TableStart(Song(), 16));
}

TEST_F(SongBlockTest, SeqemptyAndSeqdelete) {
  int32_t s = NewSequence();
  EXPECT_EQ(SeqEmpty(kSeqTable, s), 1);
  AddNote(s, kBar1, 60, 100, 256);
  EXPECT_EQ(SeqEmpty(kSeqTable, s), 0);
  // Directly behind the last entry. This and the negative number below both give 3, with one alert
  // between them.
  EXPECT_EQ(SeqEmpty(kSeqTable, s + 4), 3);
  EXPECT_EQ(SeqEmpty(kSeqTable, -4), 3);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Illegal index in seqempty][Exit]"});

  // Not a multiple of 4, so it cannot be the number of an entry.
  EXPECT_EQ(seqdelete(kSeqTable, 6), 3);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Illegal sequence number][CANCEL]"});
  const uint32_t used = GetU32(Song() + SongField::UsedEnd);
  const int32_t length = ObjectLength(Song(), kSeqTable, GetSeq(s));
  // The header with 154 bytes plus one note of two 6-byte cells makes 166, and the deletion must
  // give back exactly that.
  EXPECT_EQ(length, 154 + 12);
  StructLock();
  EXPECT_EQ(seqdelete(kSeqTable, s), 0);
  StructUnlock();
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used - static_cast<uint32_t>(length));
  EXPECT_EQ(SeqEmpty(kSeqTable, s), 2);
  // A refused deletion answers with the codes of SeqEmpty: 2 for an entry already free, 3 for a
  // number outside the table.
  EXPECT_EQ(seqdelete(kSeqTable, s), 2);
  EXPECT_EQ(seqdelete(kSeqTable, s + 400), 3);

  // A negative size word: only the entry is released.
  int32_t bad = NewSequence();
  // Read as a signed word, 0xFFF0 is -16, the number in the alert below.
  Put16(GetSeq(bad), 0xFFF0);
  Alerts();
  const uint32_t used2 = GetU32(Song() + SongField::UsedEnd);
  StructLock();
  EXPECT_EQ(seqdelete(kSeqTable, bad), 0);
  StructUnlock();
  std::vector<std::string> a = Alerts();
  ASSERT_EQ(a.size(), 1u);  // seqempty repaired it first, from its span
  EXPECT_EQ(a[0], "[1][Fixing Object Size:| -16 -> 154][OK]");
  // With the size back at 154 the object's bytes are removed along with the entry, so the used end
  // drops.
  EXPECT_LT(GetU32(Song() + SongField::UsedEnd), used2);
}

// In the environment table a free entry reads as the object of entry 0, not as the null object.
// GetEnvObject alone therefore can't tell whether an entry has its own object; CheckObjectSlot
// can.
TEST_F(SongBlockTest, EnvironmentEntriesGoBackToEntryZero) {
  uint8_t* entry = NewEnvObject(0, 64);
  ASSERT_NE(entry, nullptr);
  // Taken after the new object was made, because that can move the objects. The deletion below
  // leaves it in place.
  uint8_t* zero = GetEnvObject(0);
  EXPECT_EQ(CheckObjectSlot(64), 0);
  EXPECT_EQ(CheckObjectSlot(60), 2);
  // Number 64 is the last entry, so the next one lies outside the table.
  EXPECT_EQ(CheckObjectSlot(68), 3);
  EXPECT_EQ(GetEnvObject(64)[EnvField::Type], 0);
  StructLock();
  EXPECT_EQ(seqdelete(kEnvTable, 64), 0);
  StructUnlock();
  EXPECT_EQ(GetEnvObject(64), GetEnvObject(0));
  EXPECT_EQ(GetEnvObject(0), zero);
  EXPECT_EQ(CheckObjectSlot(64), 2);
}

// Covers three ways to handle whole objects: copying the header alone, duplicating with events,
// and moving an object within the block while its number stays.
TEST_F(SongBlockTest, ObjectCopiesAndMoves) {
  int32_t a = NewSequence(), b = NewSequence();
  AddNote(a, kBar1, 60, 100, 256);
  std::memcpy(GetSeq(a) + SeqField::Name, " Alpha", 7);
  ASSERT_EQ(InsertTrack(a, -1, 68), 1);
  const uint32_t used = GetU32(Song() + SongField::UsedEnd);
  EXPECT_EQ(CopyObjectHeader(nullptr, kSeqTable, a, kSeqTable, b), 0);
  EXPECT_EQ(SeqName(b), " Alpha");
  EXPECT_EQ(GetTrackCount(b), 1);
  // The header copy includes the track list, and one track entry takes 14 bytes. The note of the
  // source is not copied.
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used + 14);
  EXPECT_EQ(SeqEmpty(kSeqTable, b), 1);  // headers only

  StructLock();
  // With -1 as the target the copy gets a number of its own, which is the return value. It must be
  // checked for a negative value before use.
  int32_t c = DuplicateSeqObject(nullptr, kSeqTable, a, kSeqTable, -1, 1);
  StructUnlock();
  ASSERT_GE(c, 0);
  EXPECT_EQ(SeqName(c), " Alpha");
  uint8_t* note = FirstHead(ObjectEvents(GetSeq(c)));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(EventData1(note), 60);

  // Moving the first sequence to the end keeps its number and its bytes.
  uint8_t* record = RecordObject(Song());
  StructLock();
  EXPECT_EQ(MoveObjectToEnd(kSeqTable, a, false), 0);
  StructUnlock();
  EXPECT_EQ(SeqName(a), " Alpha");
  // The end for objects is the start of the record object, which stays last. A move changes the
  // order but not the total size, so the record object does not shift.
  EXPECT_EQ(GetSeq(a) + ObjectLength(Song(), kSeqTable, GetSeq(a)), RecordObject(Song()));
  EXPECT_EQ(RecordObject(Song()), record);
  EXPECT_EQ(EventData1(FirstHead(ObjectEvents(GetSeq(a)))), 60);
  EXPECT_EQ(MoveObjectToEnd(kSeqTable, a, false), 0);  // already there
}

// Locks nest, and the closing work happens when the outermost one is released: the busy byte is
// cleared, the event queue goes back to its start and the engine timer restarts once.
TEST_F(SongBlockTest, StructureLockBusyByteAndCache) {
  EngineTimerDriven() = true;
  int restarts = EngineTimerRestarts();
  // Moved off the start, so that the reset at the last unlock can be seen.
  EventQueue().read = EventQueue().buffer + 10;
  SongChangedWord() = 0;
  StructLock();
  StructLock();
  EXPECT_EQ(Song()[SongField::Busy], 255);
  StructUnlock();
  EXPECT_EQ(Song()[SongField::Busy], 255);
  EXPECT_EQ(SongChangedWord(), 1);
  EXPECT_EQ(EventQueue().read, EventQueue().buffer + 10);
  StructUnlock();
  EXPECT_EQ(Song()[SongField::Busy], 0);
  EXPECT_EQ(EventQueue().read, EventQueue().buffer);
  EXPECT_EQ(EngineTimerRestarts(), restarts + 1);
  EngineTimerDriven() = false;
  StructLock();
  StructUnlockRecording();
  // The recording form of the unlock leaves the busy byte at 1, where the plain one clears it to
  // 0.
  EXPECT_EQ(Song()[SongField::Busy], 1);
  // The caches hold stored addresses of tables 20 and 23. They are current again after an unlock,
  // whatever the insertions in between have moved.
  EXPECT_EQ(GetU32(Song() + SongField::Table20Cache), SectionPointer(Song(), kEnvTable));
  EXPECT_EQ(GetU32(Song() + SongField::Table23Cache), SectionPointer(Song(), kSeqTable));
  EXPECT_EQ(SongAddress(Song(), GetU32(Song() + SongField::CurrentInstrument)), GetEnvObject(0));
}

TEST_F(SongBlockTest, RelocationToTheVirtualBase) {
  // A block stored by a program that had it at 0x00400000.
  const uint32_t delta = kSongVirtualBase - 0x00400000u;
  std::vector<uint8_t> copy(Block(), Block() + kBlockSize);
  uint8_t* b = copy.data();
  for (int k = 0; k < kSectionCount; ++k) SetSectionPointer(b, k, SectionPointer(b, k) - delta);
  // All tables between the header and the null object consist of 4-byte stored addresses, so one
  // loop shifts them. The limit comes from the fixture's song, because the section pointers in the
  // copy have already been changed above.
  for (uint32_t off = kSongHeaderSize; off < SectionPointer(Song(), kNullSection) - kSongVirtualBase; off += 4)
    Put32(b + off, GetU32(b + off) - delta);
  Put32(b + SongField::BaseAddress, 0x00400000u);
  ASSERT_TRUE(SetCurrentSongBlock(b, kBlockSize));
  EXPECT_EQ(GetU32(b + SongField::BaseAddress), kSongVirtualBase);
  for (int k = 0; k < kSectionCount; ++k) EXPECT_EQ(SectionPointer(b, k), SectionPointer(Block(), k));
  EXPECT_EQ(SeqName(kRootFolder), " Root");

  // Back to the foreign base, but with 35 sections instead of 36: the block is refused with the
  // version alert.
  Put32(b + SongField::BaseAddress, 0x00400000u);
  Put16(b + SongField::SectionCountWord, 35);
  EXPECT_FALSE(SetCurrentSongBlock(b, kBlockSize));
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Wrong Version!][ABORT]"});
  ASSERT_TRUE(SetCurrentSongBlock(Block(), kBlockSize));
}

// Breaks one section pointer at a time in an otherwise good copy. Each block must be refused,
// since later code would follow these addresses without knowing where they came from.
TEST_F(SongBlockTest, StoredAddressesFromAFileAreCheckedFirst) {
  struct Case {
    const char* what;
    int offset;
    uint32_t value;
  } const cases[] = {
      {"first table not at 2032", kSectionPointers, VB(2036)},
      {"section pointer out of order", kSectionPointers + 4 * 10, VB(2028)},
      {"section pointer not 4-aligned", kSectionPointers + 4 * 22, VB(2034)},
      {"null object beyond the block", kSectionPointers + 4 * kNullSection, VB(kBlockSize + 100)},
      {"record object before the null object ends", kSectionPointers + 4 * kRecordSection, VB(2100)},
      {"record object at the block end", kSectionPointers + 4 * kRecordSection, VB(kBlockSize - 100)},
      {"record object odd", kSectionPointers + 4 * kRecordSection, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> copy(Block(), Block() + kBlockSize);
    // A value of 0 in the list stands for an address known only at run time: the record object's
    // own address plus 1, which is odd.
    uint32_t v = c.value ? c.value : SectionPointer(Song(), kRecordSection) + 1;
    Put32(copy.data() + c.offset, v);
    EXPECT_FALSE(SetCurrentSongBlock(copy.data(), kBlockSize)) << c.what;
  }
  // Long enough for the 2032-byte header and still refused.
  std::vector<uint8_t> tiny(Block(), Block() + 2600);
  EXPECT_FALSE(SetCurrentSongBlock(tiny.data(), 2600));
  ASSERT_TRUE(SetCurrentSongBlock(Block(), kBlockSize));
  Alerts();
}

// Size fields are overwritten with values that reach far beyond the block. The lengths worked out
// from them must stop at the used end, or copies and removals would run past the data.
TEST_F(SongBlockTest, SizesFromAFileAreClampedToTheUsedData) {
  StructLock();
  uint8_t* entry = AllocTableEntry(6, 0x8000);
  uint8_t* plain = AllocTableEntry(12, 40);
  StructUnlock();
  // Looked up after both allocations, since the second one can move the first object.
  uint8_t* large = SeqTableEntry(6, 0);
  Put32(large + 4, 0x7FFFFFF0);
  const int64_t room = UsedEnd(Song()) - large;
  EXPECT_EQ(ObjectLength(Song(), 6, large), room);
  const uint32_t used = GetU32(Song() + SongField::UsedEnd);
  StructLock();
  EXPECT_EQ(NewObject(TableStart(Song(), 6), 0x7FFFFFF8), 0);  // nothing inserted for it
  StructUnlock();
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used);
  // As a signed word this is -4096.
  Put16(SeqTableEntry(12, 0), 0xF000);  // neither a header size nor a large block
  EXPECT_LE(ObjectLength(Song(), 12, SeqTableEntry(12, 0)), UsedEnd(Song()) - SeqTableEntry(12, 0));
  (void)entry;
  (void)plain;
}

// A master pointer that leads outside the objects, too high or 0, is treated like a free entry.
// Readers get the null object and need no check of their own.
TEST_F(SongBlockTest, MasterPointersOutsideTheObjectsReadAsTheNullObject) {
  int32_t s = NewSequence();
  Put32(TableStart(Song(), kSeqTable) + s, VB(kBlockSize * 4));
  EXPECT_EQ(GetSeq(s), NullObject(Song()));
  EXPECT_EQ(SeqEmpty(kSeqTable, s), 2);
  Put32(TableStart(Song(), kSeqTable) + s, 0);
  EXPECT_EQ(GetSeqEntry(s), NullObject(Song()));
}

// Each push remembers the current cursor and shows the watch. After two pushes the first pop
// brings back the watch and the second one the cursor from before, so pushes and pops must come in
// pairs.
TEST_F(SongBlockTest, CursorRing) {
  SetCursorId(8);
  CursorPush();
  EXPECT_EQ(CurrentCursorId(), kWatchCursor);
  CursorPush();
  CursorPop();
  EXPECT_EQ(CurrentCursorId(), kWatchCursor);
  CursorPop();
  EXPECT_EQ(CurrentCursorId(), 8);
  SetCursorId(kArrowCursor);
}

}  // namespace
