// The new song: header, trash and root folders, default tracks and tempo
// list; track entries and the launches' check against them.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Checks the state a fresh song block starts in and the track operations that build on it. The
// fixture supplies a new song; tests read its header, its two folders and its tempo list directly,
// or make a folder of their own and insert, copy and delete tracks there. Track entries follow the
// folder's 148-byte header at 14 bytes each, and launches refer to them by number, so the last
// part covers launches whose track is missing.
constexpr int32_t kBeat = 960 << 8;

class NewSongTest : public SongTest {};

TEST_F(NewSongTest, HeaderOfANewSong) {
  struct Field {
    int offset, width;
    int64_t value;
  } const fields[] = {
      {0, 4, 0xABC04713},  {4, 2, 1200},       {6, 2, 20},          {8, 2, 0},           {10, 2, 36},
      {12, 4, kSongVirtualBase}, {16, 4, 4},   {38, 4, 0x960000},   {42, 4, 0x960000},   {250, 4, 0xC4E0000},
      {254, 4, 0x960000},  {258, 4, 0x960000}, {262, 4, 0xD20000},  {266, 4, 0xA50000},  {270, 4, 0xC30000},
      {274, 4, 0x870000},  {282, 4, 1200000},  {290, 2, 4},         {294, 2, 1},         {300, 2, 382},
      {682, 2, 382},       {372, 2, -1},       {228, 1, 0x88},      {238, 1, 4},         {239, 1, 2},
      {240, 1, 7},         {241, 1, 1},        {245, 1, 8},
  };
  for (const Field& f : fields) {
    // Two-byte fields are read as signed, which is why offset 372 is expected as -1 rather than
    // 65535.
    int64_t v = f.width == 4 ? static_cast<int64_t>(GetU32(Song() + f.offset))
                : f.width == 2 ? static_cast<int64_t>(Get16(Song() + f.offset))
                               : Song()[f.offset];
    if (f.offset == 0 || f.offset == 12) v = GetU32(Song() + f.offset);
    EXPECT_EQ(v, f.value) << "offset " << f.offset;
  }
  // A new song records on the last track of the root folder.
  EXPECT_EQ(Get16(Song() + SongField::RecordTrack), GetTrackCount(kRootFolder));
  EXPECT_TRUE(CheckSongValid());
}

TEST_F(NewSongTest, TrashRootTracksAndTempo) {
  // The table size is in bytes at 4 per entry, so two sequences exist: the trash at 0 and the root
  // at 4.
  EXPECT_EQ(TableSize(kSeqTable), 8);  // entries 0 and 4
  EXPECT_EQ(SeqName(kTrashFolder), " TRASH");
  EXPECT_TRUE(IsFolder(kTrashFolder));
  EXPECT_EQ(GetTrackCount(kTrashFolder), 1);
  EXPECT_EQ(GetSeqLength(kTrashFolder), 0x7D3E0000);
  EXPECT_EQ(SeqName(kRootFolder), " Root");
  EXPECT_TRUE(IsFolder(kRootFolder));
  // The root reaches from bar 1 to the end position that the header holds at offset 250.
  EXPECT_EQ(GetSeqLength(kRootFolder), 0xC4E0000 - 0x960000);
  ASSERT_GE(GetTrackCount(kRootFolder), kDefaultTrackCount);
  // The default tracks get the instruments 64, 68, 72 and so on, one object apart; the track
  // behind them gets 32.
  for (int n = 1; n <= kDefaultTrackCount; ++n) EXPECT_EQ(Get16(GetTrackEntry(kRootFolder, n) + 6), 60 + 4 * n) << n;
  EXPECT_EQ(Get16(GetTrackEntry(kRootFolder, kDefaultTrackCount + 1) + 6), 32);
  EXPECT_EQ(Get16(GetSeq(kRootFolder)), 148 + 14 * GetTrackCount(kRootFolder));

  uint8_t* tempo = FirstHead(ObjectEvents(SeqTableEntry(kTempoTable, 0)));
  ASSERT_NE(tempo, nullptr);
  // Position and status share one word: 0x960000 is the position and the low byte 0x60 the status.
  EXPECT_EQ(Get32(tempo), 0x960060);
  EXPECT_EQ(tempo[4], 2);
  EXPECT_EQ(tempo[5], 0xFF);  // 0x7F, selected
  EXPECT_EQ(GetU32(tempo + 6), 7200000u | 0x80000000u);
  EXPECT_EQ(GetU32(tempo + 12), 1200000u | 0x80000000u);
  EXPECT_EQ(GetEventCellCount(tempo), 3);
}

TEST_F(NewSongTest, InsertingTracks) {
  int32_t f = NewSequence();
  // InsertTrack returns the number of the new track. With an empty list the requested position 5
  // is dropped and the track becomes number 1.
  EXPECT_EQ(InsertTrack(f, 5, 72), 1);  // an empty list gets a fresh entry
  uint8_t* t = GetTrackEntry(f, 1);
  EXPECT_EQ(t[0], 1);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(t[i], 0);
  EXPECT_EQ(Get16(t + 6), 72);
  EXPECT_EQ(Get16(t + 8), 1);
  EXPECT_EQ(Get32(t + 10), 0);
  EXPECT_EQ(LastTouchedFolder(), f);

  t[3] = 1;     // muted
  t[2] = 0x21;  // bit 5 set
  Put32(t + 10, 99);
  // A copy keeps the instrument of its neighbour, so the 0 passed here has no effect. The mute,
  // bit 5 of byte 2 and the word at offset 10 are not carried over.
  EXPECT_EQ(InsertTrack(f, 2, 0), 2);  // n + 1 appends a copy of the last entry
  uint8_t* copy = GetTrackEntry(f, 2);
  EXPECT_EQ(Get16(copy + 6), 72);
  EXPECT_EQ(copy[3] & 1, 0);
  EXPECT_EQ(copy[2], 0x01);
  EXPECT_EQ(Get32(copy + 10), 0);
  EXPECT_EQ(InsertTrack(f, 1, 0), 1);  // in front of entry 1, a copy of it
  EXPECT_EQ(GetTrackCount(f), 3);
  EXPECT_EQ(Get16(GetSeq(f)), 148 + 42);
  // Track numbers start at 1, and a number outside the list gives a null pointer, which callers
  // have to expect.
  EXPECT_EQ(GetTrackEntry(f, 4), nullptr);
  EXPECT_EQ(GetTrackEntry(f, 0), nullptr);

  CopyTrackEntry(f, 3, f, 1);
  EXPECT_EQ(Get16(GetTrackEntry(f, 1) + 8), 0);
}

TEST_F(NewSongTest, DeletingTracks) {
  int32_t f = NewSequence();
  EXPECT_EQ(DeleteTrack(f, 1), -1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[3][Nothing to delete.|If you really want to delete|a track, you have to|create one first.][Cancel]"});
  InsertTrack(f, -1, 64);
  InsertTrack(f, -1, 68);
  int32_t s = NewSequence();
  AddLaunch(f, kBar1, 2, s);
  // The answer is queued before the call that asks. Cancelling returns -1 and leaves the track and
  // its launch alone.
  Answer(1);  // Cancel
  EXPECT_EQ(DeleteTrack(f, 2), -1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][There are Objects in this track!|Delete Track and Objects?][Cancel|OK]"});
  EXPECT_EQ(GetTrackCount(f), 2);
  Answer(2);
  // Here -1 stands for the last track; the result is its former number, and the folder shrinks by
  // one entry of 14 bytes.
  EXPECT_EQ(DeleteTrack(f, -1), 2);  // the last track, with its launch
  EXPECT_EQ(GetTrackCount(f), 1);
  EXPECT_EQ(FindFirstLaunch(ObjectEvents(GetSeq(f))), nullptr);
  EXPECT_EQ(Get16(GetSeq(f)), 148 + 14);
}

TEST_F(NewSongTest, LaunchesFollowTheirTracks) {
  int32_t f = NewSequence();
  InsertTrack(f, -1, 64);
  InsertTrack(f, -1, 64);
  Put16(GetTrackEntry(f, 2) + 6, 88);
  GetTrackEntry(f, 2)[3] = 1;
  uint8_t* good = AddLaunch(f, kBar1, 2, 0);
  uint8_t* noTrack = AddLaunch(f, kBar1 + kBeat, 1, 0);
  Put16(noTrack + 14, 0);
  uint8_t* tooHigh = AddLaunch(f, kBar1 + 2 * kBeat, 5, 0);
  // Kept as an offset from the sequence, so the launch can be found again from a fresh GetSeq
  // after the check has run.
  const int64_t goodAt = good - GetSeq(f);
  (void)tooHigh;
  // The launch on track 2 takes over that track's instrument 88 and its mute, as bit 0x10 of byte
  // 4. Track 0 and track 5 of a two-track folder each raise their own alert, in order of position.
  CheckLaunches(f);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][LAUNCH without Tracknumber found][CANCEL]",
                                                "[1][Tracknumber of LAUNCH|too high!][CANCEL]"}));
  uint8_t* g = GetSeq(f) + goodAt;
  EXPECT_EQ(Get16(g + 16), 88);
  EXPECT_EQ(g[4] & 0x10, 0x10);
}

TEST_F(NewSongTest, AnEngineStillOnTheSongIsForgotten) {
  // Leaves the engine pointing at the block about to be initialised. InitSongBlock must warn and
  // clear that pointer, since the engine would otherwise go on with a song that has been replaced.
  SetEngineSong(Song());
  InitSongBlock();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Severe Error!|Restart Program z=v][OK]"});
  EXPECT_EQ(EngineSong(), nullptr);
}

}  // namespace
