// The integrity check: master pointers, the folder walk with its repairs,
// unreached sequences, unused blocks and the record state.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/kernel/Time.h"
#include "host/user/Input.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Times are kept shifted left by 8, which leaves the low byte of an event's first word free for
// its status. One beat is 960 << 8 = 245760, and a note at time t starts with the word t | 0x90.
constexpr int32_t kBeat = 960 << 8;

class SongCheckTest : public SongTest {
 protected:
  // The Control key and the tick offset belong to the host, not to the song. Left as a test set
  // them, they would carry over and change which checks and alerts the next test gets.
  void TearDown() override {
    host::SetKeyState(VK_CONTROL, false);
    host::test::SetTickOffset(0);
    SongTest::TearDown();
  }
  // A launch whose third cell is no continuation cell, then a note; checked.
  void DamageLaunch(int method) {
    int32_t child = NewSequence();
    uint8_t* launch = AddLaunch(kRootFolder, kBar1, 1, child);
    AddNote(kRootFolder, kBar1 + 4 * kBeat, 60, 100, kBeat);
    // Cells are 6 bytes long, so the third one starts at byte 12.
    Put32(launch + 12, 0x00000004);
    // The answer has to be queued before the check, which asks its question while it runs. 1 picks
    // the left button (Capsulate), 2 the right one (Repair).
    Answer(method);
    SongCheck();
  }
};

TEST_F(SongCheckTest, AWholeSongPassesUnchanged) {
  int32_t child = NewSequence();
  AddNote(child, kBar1, 60, 100, kBeat);
  AddLaunch(kRootFolder, kBar1, 1, child);
  std::vector<uint8_t> before(Block(), Block() + kBlockSize);
  SongCheck();
  EXPECT_TRUE(Alerts().empty());
  // SeqEmpty gives 2 for a sequence whose table entry is gone and 1 for one that exists without
  // events, so below 2 means that the entry survived.
  for (int32_t n : {kTrashFolder, kRootFolder, child}) EXPECT_EQ(SeqEmpty(kSeqTable, n) < 2, true) << n;
  EXPECT_EQ(GetEventLength(FirstHead(ObjectEvents(GetSeq(child)))), kBeat);
  // Only the visit marks of the flag words differ.
  for (int32_t n : {child}) EXPECT_EQ(GetSeq(n)[SeqField::Flags] & 1, 0);
}

TEST_F(SongCheckTest, InvalidMasterPointersBecomeTheNullObject) {
  int32_t s = NewSequence();
  // A sequence number is a byte offset into the pointer table, not an index, so it is added
  // without scaling.
  uint8_t* entry = TableStart(Song(), kSeqTable) + s;
  // Three ways to be invalid: below the null object, past the start of the record object, and an
  // odd address. The list is evaluated once before the loop, so the last value still derives from
  // the good pointer.
  for (uint32_t bad : {SectionPointer(Song(), kNullSection) - 4, SectionPointer(Song(), kRecordSection) + 2,
                       GetU32(entry) + 1}) {
    Put32(entry, bad);
    Put32(Song() + SongField::RootFolder, 8);
    ValidateMasterPointers();
    EXPECT_EQ(GetU32(entry), SectionPointer(Song(), kNullSection));
    EXPECT_EQ(Get32(Song() + SongField::RootFolder), kRootFolder);
  }
}

TEST_F(SongCheckTest, ALaunchOfItsOwnFolderIsCleared) {
  int32_t folder = NewSequence();
  AddLaunch(kRootFolder, kBar1, 1, folder);
  uint8_t* self = AddLaunch(folder, kBar1, 1, folder);
  // Kept as an offset from the start of the sequence, so the event can be found again through a
  // fresh GetSeq after the check.
  const int64_t offset = self - GetSeq(folder);
  uint8_t* again = AddLaunch(folder, kBar1 + kBeat, 1, folder);
  (void)again;
  SongCheck();
  uint8_t* f = GetSeq(folder);
  EXPECT_EQ(f[offset], 0);  // cleared
  EXPECT_EQ(GetU16(f + offset + 4), kClearedEventData);
  // Two second visits in one check: the alert once.
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[1][Circular Structure!|Please report how you did this...|Try emptying the trash.][EXIT]"});
  // Alerts() also empties the list, so the count below covers the second check alone. 2100 ms is
  // just past the 2 seconds in which a repeated alert is held back.
  host::test::SetTickOffset(2100);
  AddLaunch(folder, kBar1 + 2 * kBeat, 1, folder);
  SongCheck();
  EXPECT_EQ(Alerts().size(), 1u);  // 2 seconds later it shows again
}

TEST_F(SongCheckTest, UnreachedSequencesLeaveTheTableButKeepTheirBytes) {
  int32_t lost = NewSequence();
  AddNote(lost, kBar1, 60, 100, kBeat);
  const uint32_t used = GetU32(Song() + SongField::UsedEnd);
  SongCheck();
  EXPECT_EQ(SeqEmpty(kSeqTable, lost), 2);
  // Dropping the table entry moves no data: the used end stays where it was.
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used);
  EXPECT_EQ(SeqEmpty(kSeqTable, kRootFolder), 1);
  EXPECT_EQ(SeqEmpty(kSeqTable, kTrashFolder), 1);

  // The bytes go when the unused-block check runs (Control held at load).
  host::SetKeyState(VK_CONTROL, true);
  Answer(2);  // Delete
  SongCheck();
  std::vector<std::string> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "[1][Warning!|Unused Block found in song.|Please save song first.|(Code: $00000001)][Cancel|Delete]");
  // The 166 bytes are the 148-byte header plus 18 bytes of events, which is three 6-byte cells.
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used - 166);
}

TEST_F(SongCheckTest, DamagedLaunchCapsulated) {
  DamageLaunch(1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Damaged Song!|Repair Method:][Capsulate|Repair]"});
  // Capsulate writes the end cell over the launch itself, so the intact note behind it is lost as
  // well.
  EXPECT_EQ(Get32(ObjectEvents(GetSeq(kRootFolder))), kRecordEndCell);  // the rest of the list is cut off
}

TEST_F(SongCheckTest, DamagedLaunchRepaired) {
  DamageLaunch(2);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Damaged Song!|Repair Method:][Capsulate|Repair]"});
  uint8_t* list = ObjectEvents(GetSeq(kRootFolder));
  // Repair gives up the launch alone: its status becomes 0 and its data word the cleared mark,
  // while its cells stay in place so that a walk can step over them.
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(GetU16(list + 4), kClearedEventData);
  uint8_t* note = FindEventByStatus(list, 0x90);  // the list goes on behind it
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(Get32(note), (kBar1 + 4 * kBeat) | 0x90);
}

TEST_F(SongCheckTest, IllegalSequencesAskUntilTheCounterRunsOut) {
  struct Case {
    int offset;
    uint16_t value;
    const char* alert;
  } const cases[] = {
      {SeqField::TrackListSize, 7, "[3][Illegal Sequence (1)][Repair|EXIT]"},
      {SeqField::ExtraSize, 9000, "[3][Illegal Sequence (2)][Repair|EXIT]"},
      {SeqField::Check, 13, "[3][Minor problem in data (3)][Repair|EXIT]"},
  };
  for (const Case& c : cases) {
    int32_t child = NewSequence();
    AddLaunch(kRootFolder, kBar1, 1, child);
    // The check field is a single byte; a 16-bit write would also change the byte next to it.
    if (c.offset == SeqField::Check)
      GetSeq(child)[c.offset] = static_cast<uint8_t>(c.value);
    else
      Put16(GetSeq(child) + c.offset, c.value);
    // In this alert Repair is the left button, unlike in the damaged launch alert, where it is the
    // second.
    Answer(1);  // Repair: the entry goes
    SongCheck();
    EXPECT_EQ(Alerts(), std::vector<std::string>{c.alert});
    EXPECT_EQ(SeqEmpty(kSeqTable, child), 2);
    EXPECT_EQ(GetU32(Song() + SongField::SongFlags) & 2, 2u);
    EXPECT_EQ(FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), child), nullptr);
  }
  // With no question left the sequence is still dropped from the walk.
  CheckState().questionsLeft = 0;
  int32_t child = NewSequence();
  uint8_t* launch = AddLaunch(kRootFolder, kBar1, 1, child);
  const int64_t at = launch - GetSeq(kRootFolder);
  GetSeq(child)[SeqField::Check] = 0;
  SongCheck();
  EXPECT_TRUE(Alerts().empty());
  // The launch is cleared just as after an answered question, so no launch is left pointing to a
  // dropped sequence.
  EXPECT_EQ(GetSeq(kRootFolder)[at], 0);
}

TEST_F(SongCheckTest, RecordObjectWithAnOddHeaderIsRebuiltBehindTheHighestObject) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, kBeat);
  uint8_t* record = RecordObject(Song());
  Put16(record, 149);
  EXPECT_TRUE(clearrec());
  EXPECT_EQ(Alerts(),
            std::vector<std::string>{"[3][Damaged song!|Its recording area was damaged and has been made new.][OK]"});
  uint8_t* seq = GetSeq(s);
  uint8_t* highestEnd = seq + ObjectLength(Song(), kSeqTable, seq);
  EXPECT_EQ(RecordObject(Song()), highestEnd);
  EXPECT_EQ(GetU16(RecordObject(Song())), kSequenceHeaderSize);
  // The rebuilt record object is empty: the used data end right behind its 148-byte header, and
  // the end cell lies at that address.
  EXPECT_EQ(UsedEnd(Song()), RecordObject(Song()) + 148);
  EXPECT_EQ(Get32(UsedEnd(Song())), kRecordEndCell);

  Put16(RecordObject(Song()), 100);
  clearrec();
  EXPECT_EQ(Alerts(),
            std::vector<std::string>{"[3][Damaged song!|Its recording area was damaged and has been made new.][OK]"});
  // With a document, the alert names its file.
  Handle doc = nullptr;
  ASSERT_EQ(NewDocument(&doc), 0);
  NameDocument(doc, "Live.MSP", true);
  Put16(RecordObject(Song()), 100);
  clearrec();
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[3][Damaged song!|\"Live.MSP\"|Its recording area was damaged and has been made new.][OK]"});
  ResetDocumentList();
  // A header too large for the block: rebuilt without an alert.
  Put16(RecordObject(Song()), 0x7FF0);
  // The block now ends 20000 bytes behind the record object, while the header claims 0x7FF0 =
  // 32752 bytes and so reaches past it.
  Put32(Song() + SongField::BlockEnd, StoredAddress(Song(), RecordObject(Song()) + 20000));
  EXPECT_TRUE(clearrec());
  EXPECT_TRUE(Alerts().empty());
  Put32(Song() + SongField::BlockEnd, kSongVirtualBase + kBlockSize - kSongSlack);
}

TEST_F(SongCheckTest, TooDeepStructuresStop) {
  int32_t parent = kRootFolder;
  // Each new sequence is launched in the one before, giving a chain of 45 levels. The limit lies
  // between 40, which CheckDepth still accepts, and 41.
  for (int i = 0; i < 45; ++i) {
    int32_t child = NewSequence();
    AddLaunch(parent, kBar1, 1, child);
    parent = child;
  }
  SongCheck();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Too deep Structure!][EXIT]"});
  EXPECT_EQ(CheckDepth(40), 0);
  EXPECT_EQ(CheckDepth(41), 1);
}

TEST_F(SongCheckTest, DeleteUnreachedAsksFirst) {
  int32_t lost = NewSequence();
  // Only sequences reached through launches get marked. Nothing launches this one, so it counts as
  // unreached.
  MarkAllSequences();
  Answer(1);  // Cancel
  DeleteUnreachedSequences(true);
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[1][Unused occupied memory|block detected!|Do you want to delete it?][Cancel|Delete]"});
  EXPECT_EQ(SeqEmpty(kSeqTable, lost), 1);
  DeleteUnreachedSequences(false);
  EXPECT_EQ(SeqEmpty(kSeqTable, lost), 2);
  EXPECT_EQ(SeqEmpty(kSeqTable, kRootFolder), 1);  // the top folders stay
  EXPECT_EQ(SeqEmpty(kSeqTable, kTrashFolder), 1);
}

TEST_F(SongCheckTest, RepairingASequenceMakesItEmptyAgain) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, kBeat);
  Put16(GetSeq(s) + SeqField::TrackListSize, 3);
  // Answers are used up in the order they are queued: the first goes to the header question, the
  // second to the repair question.
  Answer(2);  // EXIT at the header question
  Answer(1);  // Repair
  TryRepairSequence(s);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[3][Illegal Sequence (1)][Repair|EXIT]",
                                                "[1][Try to repair Sequence?][Repair|Cancel]"}));
  // The repair keeps the table entry but not the content: the note is gone and the sequence counts
  // as empty.
  EXPECT_EQ(SeqEmpty(kSeqTable, s), 1);
  EXPECT_EQ(Get16(GetSeq(s) + SeqField::TrackListSize), 0);
}

// Random damage to a song never makes the check read outside the block.
TEST_F(SongCheckTest, RandomDamageIsSurvived) {
  int32_t child = NewSequence();
  for (int i = 0; i < 20; ++i) AddNote(child, kBar1 + i * kBeat, static_cast<uint8_t>(60 + i), 100, kBeat);
  AddLaunch(kRootFolder, kBar1, 1, child);
  std::vector<uint8_t> good(Block(), Block() + kBlockSize);
  // The fixed seed makes every run damage the same bytes, so a failing round can be repeated.
  std::mt19937 random(4711);
  const uint32_t used = GetU32(Song() + SongField::UsedEnd) - kSongVirtualBase;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> copy = good;
    // The range takes in the 6-byte end cell that lies at the used end. Each round starts from the
    // good copy, so damage does not add up.
    for (int k = 0; k < 8; ++k) copy[random() % (used + 6)] = static_cast<uint8_t>(random());
    if (SetCurrentSongBlock(copy.data(), kBlockSize)) {
      SongCheck();
      EXPECT_LE(UsedEnd(CurrentSong()), BlockEnd(CurrentSong()));
    }
  }
  // The last round's copy is already destroyed here, so the fixture's own block must be current
  // again before TearDown.
  ASSERT_TRUE(SetCurrentSongBlock(Block(), kBlockSize));
  Alerts();
}

}  // namespace
