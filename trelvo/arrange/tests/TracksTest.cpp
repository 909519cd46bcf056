// Track insertion: the track limit, where the new tracks go and how many,
// mono pairs, solo silencing and the track windows of the displays.
#include "trelvo/arrange/Tracks.h"

#include "host/user/Scripted.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

// Checks InsertTracks against small VIPs whose starting state is set by hand. The marked range
// decides both the place and the number of new tracks, so the tests that depend on a marking set
// it with Mark before they insert.
class TracksTest : public ArrangeFixture {
 protected:
  // A VIP of mono tracks (a type made for wave projects: left/right pairs).
  ProjektInfo* MakeMonoVip(LONG tracks) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_VIP;
    p.pp_Channels = tracks;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = 100000;
    p.pp_Sample.sp_Bits = 16;
    p.pp_TemplateIndex = 1;
    std::strcpy(p.pp_Name, "mono");
    ProjektInfo* v = CreateProjekt(&p);
    // A failed creation is passed on as null and not entered in projects_, so callers must test
    // the result before using it.
    if (v) {
      // -1 at both ends means no track is marked, so a test that needs a marked track must call
      // Mark itself.
      v->pi_RangeInfo.ri_StartChannel = v->pi_RangeInfo.ri_EndChannel = -1;
      projects_.push_back(v);
    }
    return v;
  }
  // Both ends are inclusive: 2 and 4 mark three tracks, 0 and 0 mark one.
  static void Mark(ProjektInfo* v, LONG first, LONG last) {
    v->pi_RangeInfo.ri_StartChannel = first;
    v->pi_RangeInfo.ri_EndChannel = last;
  }
};

TEST_F(TracksTest, AsManyTracksAsAreMarkedGoAfterTheLastMarkedOne) {
  ProjektInfo* v = MakeVip(6);
  SampleInfo* fifth = Track(v, 5);
  Mark(v, 2, 4);
  ASSERT_EQ(InsertTracks(v, IT_UNDO | IT_UPDATE, 1), 1);
  EXPECT_EQ(v->pi_Mode, 9) << "three tracks, whatever count is passed";
  // Tracks 2 to 4 are marked, so the new ones take 5, 6 and 7 and the old track 5 moves to 8.
  EXPECT_EQ(Track(v, 8), fifth);
  // The stored index must follow the position in the list for the moved tracks as well as the new
  // ones.
  for (LONG i = 0; i < v->pi_Mode; ++i) EXPECT_EQ(Track(v, i)->si_TrackIndex, i);
  EXPECT_EQ(NewestUndoName(v), "Add/Copy Tracks");
  // Appending takes the count.
  ASSERT_EQ(InsertTracks(v, IT_APPEND, 4), 1);
  EXPECT_EQ(v->pi_Mode, 13);
}

TEST_F(TracksTest, MoreThan32TracksAreRefusedWithTheMessage) {
  ProjektInfo* v = MakeVip(31);
  // Empties the record first, so that the count of one below belongs to this insertion alone.
  host::test::TakeMessageBoxRecords();
  // Two marked tracks ask for two more: 31 + 2 = 33, one above the limit. The whole insertion is
  // refused, not cut down to the one track that would fit.
  Mark(v, 0, 1);
  EXPECT_EQ(InsertTracks(v, 0x18, 1), 0);
  EXPECT_EQ(v->pi_Mode, 31);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("can only work with up to 32 track VIPs!"), std::string::npos) << boxes[0].text;
  Mark(v, 0, 0);
  EXPECT_EQ(InsertTracks(v, 0x18, 1), 1);
  EXPECT_EQ(v->pi_Mode, 32) << "exactly 32 is allowed";
  // The argument is the total after the insertion, not the number of tracks to add.
  EXPECT_EQ(CheckVipTrackLimit(33), 0);
  EXPECT_EQ(CheckVipTrackLimit(32), 1);
  host::test::TakeMessageBoxRecords();
}

TEST_F(TracksTest, AtTheTopAMonoVipGetsAPairAndAStereoVipOneTrack) {
  ProjektInfo* stereo = MakeVip(2);
  ASSERT_EQ(InsertTracks(stereo, IT_TOP, 1), 1);
  EXPECT_EQ(stereo->pi_Mode, 3);
  ProjektInfo* mono = MakeMonoVip(2);
  ASSERT_NE(mono, nullptr);
  // The count is 1 for both projects, yet here the total goes from 2 to 4, because a single mono
  // track would break the pairing.
  ASSERT_EQ(InsertTracks(mono, IT_TOP, 1), 1);
  EXPECT_EQ(mono->pi_Mode, 4);
}

TEST_F(TracksTest, MonoTracksAreKeptInLeftRightPairs) {
  ProjektInfo* mono = MakeMonoVip(2);
  ASSERT_NE(mono, nullptr);
  Mark(mono, 0, 0);
  ASSERT_EQ(InsertTracks(mono, 0x18, 1), 1);
  ASSERT_EQ(mono->pi_Mode, 4) << "three mono tracks get a fourth";
  // The side follows the position, even for left and odd for right, and exactly one of the two
  // flags may be set on a track.
  for (LONG i = 0; i < 4; ++i)
    EXPECT_EQ(Track(mono, i)->si_Flags & (SI_LEFT | SI_RIGHT), i % 2 ? DWORD{SI_RIGHT} : DWORD{SI_LEFT}) << i;
}

TEST_F(TracksTest, ANewTrackIsSilencedWhileAnotherIsSolo) {
  ProjektInfo* v = MakeVip(2);
  Track(v, 1)->si_TrackFlags |= TF_SOLO;
  UpdateTrackPairs(v);
  Mark(v, 0, 0);
  ASSERT_EQ(InsertTracks(v, 0x18, 1), 1);
  // The new track takes index 1 and pushes the solo track to 2, so the two checks look at
  // different tracks than the setup did.
  EXPECT_TRUE(Track(v, 1)->si_TrackFlags & TF_SILENCED);
  EXPECT_FALSE(Track(v, 2)->si_TrackFlags & TF_SILENCED);
}

TEST_F(TracksTest, ADisplayWhoseWindowHoldsTheInsertionShowsTheNewTracks) {
  // Window ends are exclusive: a window that ends at 10 shows the last of ten tracks, number 9.
  ProjektInfo* v = MakeVip(10);
  v->pi_VisibleStartChannels[0] = 0;
  v->pi_VisibleEndChannels[0] = 8;
  v->pi_VisibleStartChannels[1] = 6;
  v->pi_VisibleEndChannels[1] = 10;
  v->pi_VisibleStartChannels[2] = 4;
  v->pi_VisibleEndChannels[2] = 10;
  // Three tracks go in behind track 7. The windows starting at 0 and 4, not after the first marked
  // track 5, get an end three higher; the one starting at 6 keeps both its ends.
  Mark(v, 5, 7);
  ASSERT_EQ(InsertTracks(v, 0x18, 1), 1);
  EXPECT_EQ(v->pi_VisibleStartChannels[0], 0);
  EXPECT_EQ(v->pi_VisibleEndChannels[0], 11);
  EXPECT_EQ(v->pi_VisibleStartChannels[1], 6) << "the window after the insertion stays";
  EXPECT_EQ(v->pi_VisibleEndChannels[1], 10);
  EXPECT_EQ(v->pi_VisibleStartChannels[2], 4) << "grown to 13, within the 13 tracks";
  EXPECT_EQ(v->pi_VisibleEndChannels[2], 13);
}

TEST_F(TracksTest, ACopiedTrackTakesTheObjects) {
  ProjektInfo* v = MakeVip(2, 100000);
  AddObject(Track(v, 0), 1000, 5000);
  AddObject(Track(v, 0), 8000, 9000);
  Mark(v, 0, 0);
  ASSERT_EQ(InsertTracks(v, 0x19, 1), 1);
  ASSERT_EQ(v->pi_Mode, 3);
  // Compares positions, not entries. The former track 1, which was empty, is now track 2 and must
  // not have received objects.
  EXPECT_EQ(Spans(Track(v, 1)), Spans(Track(v, 0)));
  EXPECT_EQ(Track(v, 2)->si_ObjectCount, 0);
}

}  // namespace
