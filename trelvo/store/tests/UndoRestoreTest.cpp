/*
 * Puts a small virtual project through edits and snapshots and checks what undo and redo bring
 * back. The tests save a snapshot after an edit, so the newest one normally equals the project as
 * it stands. Snapshots hang in the project's own list, newest first, and pi_UndoPosition counts
 * the steps back from the newest. Undo raises that position, redo lowers it, and saving cuts off
 * the snapshots that a redo could have reached. Restores must also keep the source channel's users
 * count in step with the objects that play it.
 */
#include <string>
#include <vector>

#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// Start and end of every object, track by track.
using Layout = std::vector<std::vector<std::pair<LONG, LONG>>>;

class UndoRestoreTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    // Ten levels are more than any test here saves (four at most), so a snapshot count that falls
    // does so because redo was cut off or the list was cleared, not because of the limit.
    g_Settings.UndoLevels = 10;
    vip_ = MakeVip(2);
    ASSERT_NE(vip_, nullptr);
    // Reading the texts also empties the store, so messages from building the project cannot turn
    // up in a test's first check.
    MessageTexts();
  }

  // Holds positions only: an object's name, source or effects do not show up in it. A track
  // without objects still gives an empty inner vector, so track counts are compared too.
  Layout Arrangement() const {
    Layout l;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip_->pi_Channels); t; t = NextEntry(t)) {
      l.emplace_back();
      for (PlayListEntry* o : Objects(t)) l.back().emplace_back(o->ple_StartZeit, o->ple_EndZeit);
    }
    return l;
  }

  // Objects that play the source, in the project and in its snapshots: each
  // holds one users count on the source channel.
  LONG SourceObjects() const {
    LONG n = 0;
    auto count = [&](ProjektInfo* p) {
      for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
        for (PlayListEntry* o : Objects(t)) n += o->ple_SI == source_;
    };
    count(vip_);
    for (ProjektInfo* s = FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots); s; s = NextEntry(s)) count(s);
    return n;
  }

  SampleInfo* AppendTrack() {
    SampleParams params{};
    params.sp_Length = 10;
    params.sp_Bits = 16;
    params.sp_CreationFlags = SI_RAM;
    SampleInfo* t = CreateSample(vip_, &params, nullptr, 1);
    EXPECT_NE(t, nullptr);
    // pi_Mode is the entry count of the channel list: it goes up here with the new track, and the
    // tests read 2 or 3 tracks from it.
    if (t) AddListTail(&vip_->pi_Channels, t, &vip_->pi_Mode);
    return t;
  }

  ProjektInfo* vip_ = nullptr;
};

TEST_F(UndoRestoreTest, UndoAndRedoWalkTheSnapshotsAndStopAtEitherEnd) {
  AddObject(Track(vip_, 0), 0, 1000);
  SaveUndoSnapshot(vip_, 548, 0, 0);
  const Layout a = Arrangement();
  AddObject(Track(vip_, 1), 2000, 3000);
  SaveUndoSnapshot(vip_, 548, 0, 0);
  const Layout b = Arrangement();
  ClearTrack(Track(vip_, 0));
  SaveUndoSnapshot(vip_, 546, 0, 0);
  const Layout c = Arrangement();
  ASSERT_NE(a, b);
  ASSERT_NE(b, c);

  // With a, b and c saved, position 0 is c, 1 is b and 2 is a. The third undo finds nothing older,
  // so it leaves arrangement and position alone and only posts a message; redo does the same at
  // position 0. The snapshots themselves stay, so the count is 3 in each step.
  struct Step {
    bool undo;
    const Layout* expected;
    LONG position;
    const char* message;
  } steps[] = {
      {true, &b, 1, nullptr},  {true, &a, 2, nullptr},  {true, &a, 2, "No Undo available"},
      {false, &b, 1, nullptr}, {false, &c, 0, nullptr}, {false, &c, 0, "No Redo available"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.undo ? "undo to " : "redo to ") << s.position);
    EXPECT_EQ(s.undo ? UndoProject(vip_, 0) : RedoProject(vip_), 0);
    EXPECT_EQ(Arrangement(), *s.expected);
    EXPECT_EQ(vip_->pi_UndoPosition, s.position);
    EXPECT_EQ(vip_->pi_UndoSnapshotCount, 3);
    EXPECT_EQ(MessageTexts(), s.message ? std::vector<std::string>{s.message} : std::vector<std::string>{});
    // A restore replaces objects in the project; a release or claim left out would make the users
    // count drift away from the objects counted.
    EXPECT_EQ(source_->si_Users, SourceObjects());
  }
}

TEST_F(UndoRestoreTest, AnEditAfterTwoUndoStepsLosesTheRedo) {
  for (LONG i = 0; i < 4; ++i) {
    AddObject(Track(vip_, 0), i * 1000, i * 1000 + 500);
    SaveUndoSnapshot(vip_, 548, 0, 0);
  }
  UndoProject(vip_, 0);
  UndoProject(vip_, 0);
  EXPECT_EQ(Objects(Track(vip_, 0)).size(), 2u);
  AddObject(Track(vip_, 1), 0, 100);
  // Two undo steps leave position 2, with two newer snapshots ahead. Saving drops those two and
  // adds one, 4 - 2 + 1 = 3, and the position goes back to 0, so redo has nowhere to go.
  SaveUndoSnapshot(vip_, 547, 0, 0);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 3);
  EXPECT_EQ(vip_->pi_UndoPosition, 0);
  EXPECT_EQ(RedoProject(vip_), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No Redo available"});
  EXPECT_EQ(Objects(Track(vip_, 1)).size(), 1u);
  EXPECT_EQ(source_->si_Users, SourceObjects());
}

TEST_F(UndoRestoreTest, WithSnapshotUndoOffOnlyAForcedUndoRestores) {
  AddObject(Track(vip_, 0), 0, 1000);
  SaveUndoSnapshot(vip_, 548, 0, 0);
  ClearTrack(Track(vip_, 0));
  SaveUndoSnapshot(vip_, 546, 0, 0);
  g_UndoFlags = 0;
  EXPECT_EQ(UndoProject(vip_, 0), 0);
  EXPECT_EQ(RedoProject(vip_), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>(2, "Undo/Redo is not activated for virtual projects"));
  EXPECT_TRUE(Objects(Track(vip_, 0)).empty());
  // The second argument 1 forces the undo although the flags are off: the cleared object returns
  // and no message is posted.
  UndoProject(vip_, 1);
  EXPECT_EQ(Objects(Track(vip_, 0)).size(), 1u);
  EXPECT_EQ(vip_->pi_UndoPosition, 1);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(UndoRestoreTest, RestoringAnotherTrackCountDeletesFromTheFrontOrAddsTracks) {
  AddObject(Track(vip_, 0), 0, 1000);
  AddObject(Track(vip_, 1), 5000, 6000);
  Track(vip_, 1)->si_TrackKind = 0x4 | 0x8;
  // These values identify the snapshot's second track. After the undo they have to be found on the
  // third track object, which takes over that place, though its kind comes back as 0x4 without the
  // 0x8.
  Track(vip_, 1)->si_Effects.te_Value = 77;
  SaveUndoSnapshot(vip_, 548, 0, 0);
  SampleInfo* third = AppendTrack();
  AddObject(third, 100, 200);
  SampleInfo* second = Track(vip_, 1);
  vip_->pi_VisibleStartChannels[0] = 2;
  vip_->pi_VisibleEndChannels[0] = 3;
  SaveUndoSnapshot(vip_, 547, 0, 0);

  // The return value 1 goes with a changed track count here; undo steps that keep the track count
  // and the markers return 0.
  EXPECT_EQ(UndoProject(vip_, 0), 1);
  ASSERT_EQ(vip_->pi_Mode, 2);
  // The first track went; the others take the snapshot's objects in order.
  EXPECT_EQ(Track(vip_, 0), second);
  EXPECT_EQ(Track(vip_, 1), third);
  EXPECT_EQ(Arrangement(), (Layout{{{0, 1000}}, {{5000, 6000}}}));
  EXPECT_EQ(third->si_TrackKind, 0x4u);
  EXPECT_EQ(third->si_Effects.te_Value, 77);
  EXPECT_EQ(vip_->pi_VisibleStartChannels[0], 1);
  EXPECT_EQ(vip_->pi_VisibleEndChannels[0], 2);

  EXPECT_EQ(RedoProject(vip_), 1);
  ASSERT_EQ(vip_->pi_Mode, 3);
  EXPECT_EQ(Arrangement(), (Layout{{{0, 1000}}, {{5000, 6000}}, {{100, 200}}}));
  EXPECT_EQ(Track(vip_, 2)->si_Displays[0].di_FirstSample, Track(vip_, 0)->si_Displays[0].di_FirstSample);
  EXPECT_EQ(source_->si_Users, SourceObjects());
  // The same track count again: nothing to rebuild.
  UndoProject(vip_, 0);
  EXPECT_EQ(RedoProject(vip_), 1);
}

TEST_F(UndoRestoreTest, MarkersAndRangesComeBackAndGainingMarkersAsksForNewViews) {
  SaveUndoSnapshot(vip_, 548, 0, 0);
  PlayListEntry* marker = CreatePlayListEntry("TEST", __LINE__);
  marker->ple_SourceStart = 4410;
  std::strcpy(marker->ple_Name, "Verse");
  AddListTail(&vip_->pi_Markers, marker, &vip_->pi_MarkerCount);
  PlayListEntry* range = CreatePlayListEntry("TEST", __LINE__);
  std::strcpy(range->ple_Name, "Take");
  AddListTail(&vip_->pi_Ranges, range, &vip_->pi_RangeCount);
  std::strcpy(vip_->pi_Text1, "after");
  SaveUndoSnapshot(vip_, 547, 0, 0);

  // Both directions report 1: the undo that takes the marker and range away and the redo that puts
  // them back.
  EXPECT_EQ(UndoProject(vip_, 0), 1);
  EXPECT_EQ(vip_->pi_MarkerCount, 0);
  EXPECT_EQ(vip_->pi_RangeCount, 0);
  EXPECT_STREQ(vip_->pi_Text1, "");
  EXPECT_EQ(RedoProject(vip_), 1);
  ASSERT_EQ(vip_->pi_MarkerCount, 1);
  ASSERT_EQ(vip_->pi_RangeCount, 1);
  EXPECT_STREQ(FirstEntry<PlayListEntry>(&vip_->pi_Markers)->ple_Name, "Verse");
  EXPECT_EQ(FirstEntry<PlayListEntry>(&vip_->pi_Markers)->ple_SourceStart, 4410);
  EXPECT_STREQ(FirstEntry<PlayListEntry>(&vip_->pi_Ranges)->ple_Name, "Take");
  EXPECT_STREQ(vip_->pi_Text1, "after");
}

TEST_F(UndoRestoreTest, EnvelopesAndTheLengthComeBack) {
  SampleInfo* t = Track(vip_, 0);
  RubberListEntry* point = CreateRubberListEntry("TEST", __LINE__);
  point->rle_Position = 300;
  point->rle_Value = 9;
  AddListTail(&t->si_Envelopes[1].er_Points, point, &t->si_Envelopes[1].er_Count);
  const LONG length = vip_->pi_Length;
  SaveUndoSnapshot(vip_, 548, 0, 0);
  FreeRubberListEntries(&t->si_Envelopes[1].er_Points, &t->si_Envelopes[1].er_Count);
  vip_->pi_Length = length * 2;
  SaveUndoSnapshot(vip_, 547, 0, 0);

  EXPECT_EQ(UndoProject(vip_, 0), 0);
  // The track count has not changed, so the track objects are reused and t may still be used after
  // the undo.
  EXPECT_EQ(vip_->pi_Length, length);
  ASSERT_EQ(t->si_Envelopes[1].er_Count, 1);
  EXPECT_EQ(FirstEntry<RubberListEntry>(&t->si_Envelopes[1].er_Points)->rle_Position, 300);
  EXPECT_EQ(FirstEntry<RubberListEntry>(&t->si_Envelopes[1].er_Points)->rle_Value, 9);
  RedoProject(vip_);
  EXPECT_EQ(t->si_Envelopes[1].er_Count, 0);
  EXPECT_EQ(vip_->pi_Length, length * 2);
}

TEST_F(UndoRestoreTest, TheSnapshotAtThePositionFollowsViewAndMixerChanges) {
  EXPECT_EQ(RestoreUndoSnapshot(vip_), 0);
  SaveUndoSnapshot(vip_, 548, 0, 0);
  SaveUndoSnapshot(vip_, 547, 0, 0);
  UndoProject(vip_, 0);
  // One undo from the newest of two snapshots gives position 1, which is the second entry of the
  // list.
  ProjektInfo* atPosition = NextEntry(FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots));
  Track(vip_, 1)->si_Displays[0].di_FirstSample = 8820;
  vip_->pi_RangeInfo.ri_Left = 55;
  UpdateUndoSnapshotRange(vip_);
  EXPECT_EQ(Track(atPosition, 1)->si_Displays[0].di_FirstSample, 8820);
  EXPECT_EQ(atPosition->pi_RangeInfo.ri_Left, 55);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 2);

  // A mixer change drops the redo snapshot and goes into the newest one.
  Track(vip_, 0)->si_Effects.te_Pan = 0.25f;
  RefreshNewestSnapshotMixer(vip_);
  ASSERT_EQ(vip_->pi_UndoSnapshotCount, 1);
  EXPECT_EQ(vip_->pi_UndoPosition, 0);
  EXPECT_FLOAT_EQ(Track(FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots), 0)->si_Effects.te_Pan, 0.25f);
}

}  // namespace

namespace {
// What two edits that keep data beside snapshots are told; nothing is
// recorded outside the test that looks.
std::vector<std::string>* gTold = nullptr;
void Tell(const char* who, int what) {
  if (gTold) gTold->push_back(std::string(who) + " " + std::to_string(what));
}
void FirstStepped(ProjektInfo*, ProjektInfo*, int direction) { Tell("first", direction); }
void FirstFreed(ProjektInfo*) { Tell("first", 0); }
void SecondStepped(ProjektInfo*, ProjektInfo*, int direction) { Tell("second", direction); }
void SecondFreed(ProjektInfo*) { Tell("second", 0); }
}  // namespace

// Every registered edit hears of each undo (1), redo (2) and freed snapshot
// (0), in the order they registered; one registered twice hears once.
TEST_F(UndoRestoreTest, EveryEditKeepingDataBesideSnapshotsIsTold) {
  AddSnapshotHooks(FirstStepped, FirstFreed);
  AddSnapshotHooks(SecondStepped, SecondFreed);
  AddSnapshotHooks(FirstStepped, FirstFreed);
  std::vector<std::string> told;
  gTold = &told;
  for (LONG i = 0; i < 3; ++i) {
    AddObject(Track(vip_, 0), i * 1000, i * 1000 + 500);
    SaveUndoSnapshot(vip_, 548, 0, 0);
  }
  // The undo and the redo each tell both edits, which gives four entries; clearing frees three
  // snapshots and tells both for each, six more. The limit of ten snapshots is not reached, so
  // none is freed while saving.
  UndoProject(vip_, 0);
  RedoProject(vip_);
  ClearUndoSnapshots(vip_, 1);
  // The hooks stay registered after this test, so the pointer has to be cleared before told goes
  // out of scope; a snapshot freed later would otherwise write into a dead vector.
  gTold = nullptr;
  const std::vector<std::string> expected = {"first 1", "second 1", "first 2", "second 2", "first 0",
                                             "second 0", "first 0",  "second 0", "first 0", "second 0"};
  EXPECT_EQ(told, expected);
}
