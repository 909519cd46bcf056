// The sequence tree: parents, reachability, membership, the walk, fitting
// a sequence to its content and merging launches; folder tracks and the
// launch upkeep.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Sequences form a tree: a folder holds launches that name other sequences, and a sequence's
// parent word leads back up. The tests build small trees by hand, since AddLaunch and the parent
// word are set separately here, then run the calls that walk, fit, merge, extract or rearrange
// them. Results are read from the launches, the track entries and the lengths. Fit questions,
// track questions and undo keep shared state between calls, so it is reset after use.
constexpr int32_t kBar = 3840 << 8;

class SeqTreeTest : public SongTest {
 protected:
  void TearDown() override {
    // The folder last asked about is remembered, and these switches are shared too. A test that
    // left them set would change what the next one is asked or which tracks it merges.
    ForgetFitQuestion();
    MergeTrackFilter() = 0;
    TrackQuestionMode() = 0;
    TrackInsertPosition() = 0;
    SongTest::TearDown();
  }
  // The folder bit is set before the tracks go in. The tracks share one instrument unless a test
  // changes an entry afterwards.
  int32_t NewFolder(int tracks, int32_t instrument = 64) {
    int32_t f = NewSequence();
    GetSeq(f)[SeqField::FolderFlags] |= kFolderBit;
    for (int i = 0; i < tracks; ++i) InsertTrack(f, -1, instrument);
    return f;
  }
  // Finds the launch by the sequence it names, so tests can fetch it afresh after a call that may
  // have rearranged the folder.
  uint8_t* LaunchOf(int32_t folder, int32_t seq) { return FindLaunchOfSeq(ObjectEvents(GetSeq(folder)), seq); }
};

TEST_F(SeqTreeTest, ParentsAndReachability) {
  EXPECT_EQ(GetParentSeq(kRootFolder), -1);
  int32_t folder = NewFolder(1);
  int32_t inner = NewSequence();
  Put32(GetSeq(folder) + SeqField::Parent, kRootFolder);
  Put32(GetSeq(inner) + SeqField::Parent, static_cast<uint32_t>(folder));
  EXPECT_EQ(GetParentSeq(inner), folder);
  EXPECT_EQ(IsSeqDetached(inner), 0);
  // The result is a depth that counts both ends: root, folder and inner make 3, a sequence with
  // itself makes 1, and 0 means no ancestor.
  EXPECT_EQ(IsAncestorOf(kRootFolder, inner), 3);
  EXPECT_EQ(IsAncestorOf(inner, inner), 1);
  EXPECT_EQ(IsAncestorOf(inner, kRootFolder), 0);
  // A chain that ends at parent 0 is detached.
  Put32(GetSeq(folder) + SeqField::Parent, 0);
  // Set to the sequence about to be found detached, to show that the check also clears the
  // remembered number.
  Put32(Song() + SongField::RememberedSeq2, static_cast<uint32_t>(inner));
  EXPECT_NE(IsSeqDetached(inner), 0);
  EXPECT_EQ(Get32(Song() + SongField::RememberedSeq2), 0);
  // An illegal number counts as detached and raises the alert checked below.
  EXPECT_NE(IsSeqDetached(6), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[3][Illegal Sequence number][Exit]"}));
}

TEST_F(SeqTreeTest, Membership) {
  int32_t folder = NewFolder(1);
  int32_t inner = NewSequence(), deeper = NewSequence();
  // Membership goes up through the parents, so deeper is found under the selected launch of inner
  // without a launch of its own.
  Put32(GetSeq(deeper) + SeqField::Parent, static_cast<uint32_t>(inner));
  Put32(GetSeq(inner) + SeqField::Parent, static_cast<uint32_t>(folder));
  uint8_t* l = AddLaunch(folder, kBar1, 1, inner);
  EXPECT_EQ(checkseqmember(kSeqTable, folder, inner), 0);  // only selected launches count
  l[5] |= 0x80;
  EXPECT_EQ(checkseqmember(kSeqTable, folder, inner), 1);
  EXPECT_EQ(checkseqmember(kSeqTable, folder, deeper), 1);
  EXPECT_EQ(checkseqmember(kSeqTable, folder, kRootFolder), 0);
  // A bad index gives the same 0 as a sequence that isn't a member; the alert tells them apart.
  EXPECT_EQ(checkseqmember(kSeqTable, -4, inner), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>({"[1][checkseqmember|Undefined index][Exit]"}));
}

TEST_F(SeqTreeTest, WalkVisitsLaunchesBelowAFolder) {
  int32_t folder = NewFolder(1);
  int32_t a = NewSequence(), b = NewSequence(), c = NewSequence();
  AddLaunch(folder, kBar1, 1, a);
  AddLaunch(folder, kBar1 + kBar, 1, b);
  AddLaunch(kRootFolder, kBar1, 1, folder)[5] |= 0x80;
  AddLaunch(kRootFolder, kBar1 + kBar, 1, c);
  std::vector<int32_t> seen;
  auto record = [&](uint8_t* e, int32_t) { seen.push_back(GetLaunchSeq(e)); };
  // The launch of the folder isn't handed to the callback, just what lies below it, so four
  // launches give three visits.
  EXPECT_EQ(WalkSeqTree(kRootFolder, -1, record, kWalkAll), 3);
  EXPECT_EQ(seen, std::vector<int32_t>({a, b, c}));
  seen.clear();
  // Only the selected launches at the top; nested folders use all.
  EXPECT_EQ(WalkSeqTree(kRootFolder, -1, record, 0), 2);
  EXPECT_EQ(seen, std::vector<int32_t>({a, b}));
  // A folder that launches itself stops the walk with the alert.
  AddLaunch(folder, kBar1 + 2 * kBar, 1, folder);
  seen.clear();
  WalkSeqTree(kRootFolder, -1, record, kWalkAll);
  auto alerts = Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), "[1][Circular Structure!|Please report how you did this...|Try emptying the trash.][EXIT]");
}

TEST_F(SeqTreeTest, FitSeqLengthAsksOnceAndAdapts) {
  int32_t folder = NewFolder(1);
  Put32(GetSeq(folder) + SeqField::Parent, kRootFolder);
  AddLaunch(kRootFolder, kBar1, 1, folder);
  SetSeqLength(folder, 2 * kBar);
  // Content inside the length: nothing asked, nothing changed.
  AddEvent(folder, kBar1 + kBar, 0xB0, 7, 100)[5] |= 0x80;
  FitSeqLength(folder);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(GetSeqLength(folder), 2 * kBar);
  // Beyond it: declined once, not asked again for that folder.
  AddEvent(folder, kBar1 + 4 * kBar + 0x100, 0xB0, 7, 100)[5] |= 0x80;
  // Sets the button for the coming alert: 1 declines, 2 adapts the length.
  Answer(1);
  FitSeqLength(folder);
  EXPECT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(GetSeqLength(folder), 2 * kBar);
  // The folder just declined is remembered, so there is no second question.
  FitSeqLength(folder);
  EXPECT_TRUE(Alerts().empty());
  // Another folder is asked; then the first one again, and adapted.
  int32_t other = NewFolder(1);
  Put32(GetSeq(other) + SeqField::Parent, kRootFolder);
  SetSeqLength(other, kBar);
  AddEvent(other, kBar1 + 3 * kBar, 0xB0, 7, 100)[5] |= 0x80;
  // Asking about another folder replaces the remembered one, which makes the first folder open to
  // a question again.
  Answer(1);
  FitSeqLength(other);
  Answer(2);
  FitSeqLength(folder);
  EXPECT_EQ(Alerts().size(), 2u);
  // The event lies four bars and one tick in, and the length is rounded up to whole bars, which
  // gives five.
  EXPECT_EQ(GetSeqLength(folder), 5 * kBar);  // up to the next bar
}

TEST_F(SeqTreeTest, MergeLaunchesIntoOneSequence) {
  DeletedLaunch() = DeletedLaunchInfo{};
  int32_t a = NewSequence(), b = NewSequence();
  SetSeqLength(a, kBar);
  SetSeqLength(b, kBar);
  AddNote(a, kBar1, 60, 100, 0x3C00);
  AddNote(b, kBar1, 62, 100, 0x3C00);
  // Both launches are selected and on track 2, at bars 2 and 3, one directly behind the other.
  AddLaunch(kRootFolder, kBar1 + kBar, 2, a)[5] |= 0x80;
  AddLaunch(kRootFolder, kBar1 + 2 * kBar, 2, b)[5] |= 0x80;
  const int32_t merged = MergeLaunches(kSeqTable, kRootFolder, 2, false, false);
  ASSERT_GT(merged, 0);
  // The merged sources are gone: their numbers now lead to the null object.
  EXPECT_EQ(GetSeq(a), NullObject(Song()));
  EXPECT_EQ(GetSeq(b), NullObject(Song()));
  uint8_t* l = LaunchOf(kRootFolder, merged);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(Get32(l) & ~0xFF, kBar1 + kBar);
  // Launches store the track negated, hence the minus sign.
  EXPECT_EQ(-Get16(l + 14), 2);
  // From the start of the first launch at bar 2 to the end of the second after bar 3.
  EXPECT_EQ(GetSeqLength(merged), 2 * kBar);
  std::vector<int32_t> pos;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(merged))); e; e = NextEvent(e)) pos.push_back(Get32(e) & ~0xFF);
  // Notes keep their place in song time. The note of b was on its own bar 1 and moves one bar on,
  // as its launch began one bar after the first.
  EXPECT_EQ(pos, std::vector<int32_t>({kBar1, kBar1 + kBar}));
  EXPECT_EQ(SeqName(merged), "*merged");
  // Nothing qualifies: -1, the folder unchanged.
  EXPECT_EQ(MergeLaunches(kSeqTable, kRootFolder, 2, false, true), -1);
}

TEST_F(SeqTreeTest, ExtractSelectedEventsIntoANewLaunch) {
  int32_t s = NewSequence();
  AddNote(s, kBar1, 60, 100, 0x3C00);
  AddNote(s, kBar1 + 2 * kBar, 62, 100, 0x3C00)[5] |= 0x80;
  AddNote(s, kBar1 + 3 * kBar, 64, 100, 0x3C00)[5] |= 0x80;
  const int32_t made = ExtractToNewSeq(s, kRootFolder, -1, 0, 0, 0, false);
  ASSERT_GT(made, 0);
  // The unselected note is the only event left in the source.
  EXPECT_EQ(FirstHead(ObjectEvents(GetSeq(s))), FindEventAtPos(ObjectEvents(GetSeq(s)), kBar1));
  EXPECT_EQ(NextEvent(FirstHead(ObjectEvents(GetSeq(s)))), nullptr);
  uint8_t* l = LaunchOf(kRootFolder, made);
  ASSERT_NE(l, nullptr);
  // Where the first event was, in folder coordinates (the origin is bar 1).
  EXPECT_EQ(Get32(l) & ~0xFF, Get32(Song() + SongField::FolderOrigin) + 2 * kBar);
  uint8_t* first = FirstHead(ObjectEvents(GetSeq(made)));
  EXPECT_EQ(Get32(first) & ~0xFF, kBar1);  // moved to the new sequence's bar 1
  // The second note starts one bar after the first and lasts 60 ticks, so the length is rounded up
  // to two bars.
  EXPECT_EQ(GetSeqLength(made), 2 * kBar);
  // Nothing selected: nothing made.
  EXPECT_EQ(ExtractToNewSeq(s, kRootFolder, -1, 0, 0, 0, false), -1);
}

TEST_F(SeqTreeTest, ReconcilingTracks) {
  int32_t folder = NewFolder(3);
  int32_t s = NewSequence();
  uint8_t* l = AddLaunch(folder, kBar1, 5, s);
  Put16(l + 16, 72);  // an instrument no track has
  // Asking for two tracks doesn't cut the folder down. The launch sits on track 5 of a folder with
  // three tracks, and none has its instrument 72, so a fourth track with 72 is added and the
  // launch moves there.
  SetFolderTrackCount(folder, 2, -1);
  EXPECT_EQ(GetTrackCount(folder), 4);
  l = LaunchOf(folder, s);
  EXPECT_EQ(-Get16(l + 14), 4);
  EXPECT_EQ(Get16(GetTrackEntry(folder, 4) + 6), 72);
  EXPECT_EQ(UpdateQueue().back().code, 135);

  // Two tracks with the launch's instrument at 2 and 6: a launch on 5 goes to 6.
  int32_t f2 = NewFolder(6, 64);
  Put16(GetTrackEntry(f2, 2) + 6, 80);
  Put16(GetTrackEntry(f2, 6) + 6, 80);
  int32_t s2 = NewSequence();
  uint8_t* l2 = AddLaunch(f2, kBar1, 5, s2);
  Put16(l2 + 16, 80);
  TrackQuestionMode() = 0;
  SetFolderTrackCount(f2, 0, -1);
  // Track 6 is one away from 5 and track 2 is three away, so the nearer match wins. As a match
  // exists, no track is added.
  EXPECT_EQ(-Get16(LaunchOf(f2, s2) + 14), 6);
  EXPECT_EQ(GetTrackCount(f2), 6);
}

TEST_F(SeqTreeTest, TrackOperations) {
  int32_t folder = NewFolder(3);
  GetTrackEntry(folder, 1)[2] = 0x05;
  GetTrackEntry(folder, 3)[2] = 0x04;
  // Operation 3 clears a bit in byte 2 of the track entries and reports who had it: the track's
  // number for a single holder, 0 for several, 0xFFFF for none. Track 1 keeps its other bit, so
  // 0x05 becomes 0x01.
  EXPECT_EQ(TrackEntryOp(folder, 3, 0x04, 0), 0);  // two held the bit
  EXPECT_EQ(GetTrackEntry(folder, 1)[2], 0x01);
  EXPECT_EQ(TrackEntryOp(folder, 3, 0x01, 0), 1);
  EXPECT_EQ(TrackEntryOp(folder, 3, 0x40, 0), 0xFFFF);
  Put16(GetTrackEntry(folder, 2) + 6, 96);
  // Operation 2 looks for an instrument and gives the track that has it.
  EXPECT_EQ(TrackEntryOp(folder, 2, 96, 0), 2);
  int32_t s = NewSequence();
  AddLaunch(folder, kBar1, 2, s);
  TrackEntryOp(folder, 4, 1, 0);  // mute all, launches follow
  // Muting reaches the launches on the tracks as well, as bit 0x10 of byte 4.
  EXPECT_TRUE(LaunchOf(folder, s)[4] & 0x10);
}

TEST_F(SeqTreeTest, LegatoInTheCycleAndClosingGaps) {
  int32_t folder = NewFolder(1);
  int32_t a = NewSequence(), b = NewSequence();
  SetSeqLength(a, kBar);
  SetSeqLength(b, kBar);
  AddNote(a, kBar1, 60, 100, 0x3C00);
  // Launches at bars 2 and 5 in a cycle from bar 1 to bar 9, which leaves a gap before the first
  // and between the two.
  AddLaunch(folder, kBar1 + kBar, 1, a)[5] |= 0x80;
  AddLaunch(folder, kBar1 + 4 * kBar, 1, b)[5] |= 0x80;
  Put32(Song() + SongField::LeftLocator, kBar1);
  Put32(Song() + SongField::RightLocator, kBar1 + 8 * kBar);
  // The cycle and gap calls below take no folder number and work on this one.
  SeqEventsSet(folder);  // the window's sequence
  UndoKeyText() = "Ctrl+Z";
  LegatoLaunchesInCycle();
  EXPECT_EQ(UndoState().type, kUndoLaunchesAndTempo);
  // The first launch starts at the cycle start, its note stays in song time.
  EXPECT_EQ(Get32(LaunchOf(folder, a)) & ~0xFF, kBar1);
  // The launch starts one bar earlier, so its note is moved one bar later inside the sequence to
  // sound at the same time as before.
  EXPECT_EQ(Get32(FirstHead(ObjectEvents(GetSeq(a)))) & ~0xFF, kBar1 + kBar);
  EXPECT_EQ(GetSeqLength(a), 4 * kBar);  // up to the next launch
  EXPECT_EQ(GetSeqLength(b), 4 * kBar);  // up to the cycle end
  // Overlaps: selected and counted by mode 1, closed by mode 0.
  SetSeqLength(a, 5 * kBar);
  EXPECT_EQ(CloseGapsInWindow(1), 1);
  EXPECT_EQ(CloseGapsInWindow(0), 0);
  EXPECT_EQ(GetSeqLength(a), 4 * kBar);
  EXPECT_EQ(UpdateQueue().back().code, 1029);
  // The handle kept for undo is shared state and owns memory, so it is disposed of before the
  // pointer is cleared.
  if (UndoHandle()) DisposeHandle(UndoHandle());
  UndoHandle() = nullptr;
  UndoState() = UndoStateRec{};
}

TEST_F(SeqTreeTest, UpdateLaunchesLoopWords) {
  int32_t folder = NewFolder(2);
  int32_t a = NewSequence(), b = NewSequence(), c = NewSequence();
  uint8_t* la = AddLaunch(folder, kBar1, 1, a);
  // Bit 0x02 of byte 5 marks the launch as looped; its loop end is kept in the word at byte 6.
  la[5] |= 0x02;
  AddLaunch(folder, kBar1 + (100 << 8), 1, b);
  uint8_t* lc = AddLaunch(folder, kBar1, 2, c);
  lc[5] |= 0x02;
  UpdateLaunches(folder);
  // The loop of a runs until the next launch on its track, 100 ticks later, stored negated as
  // -25600. The launch on track 2 has no successor and gets the mark for no end.
  EXPECT_EQ(Get32(LaunchOf(folder, a) + 6), -(100 << 8));
  EXPECT_EQ(GetU32(LaunchOf(folder, c) + 6), kNoLoopEnd);
}

}  // namespace
