// What the track header buttons and faders do to the tracks: the linked
// partner's volume, lock, record arming with one armed track per shared
// input, mute and solo through the mixer with the muted-by-solo marks, and
// the any-mute indicator's snapshot.
#include <gtest/gtest.h>

#include "trelvo/app/ProjectView.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/RecordControl.h"

namespace {

// Each test gets its own project of four tracks. They start as stereo tracks without a partner;
// tests of linked behaviour call MakePair first.
class HeaderControlsTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(4);
    ASSERT_NE(vip_, nullptr);
    SaveUndoSnapshot(vip_, 503, 1, 0);
  }
  // Tracks 0 and 1 become a pair of mono tracks (left and right).
  void MakePair() {
    // This only makes the two tracks a left and right pair. Linking is separate: a test sets
    // HF_LINKED itself or clicks the link button.
    for (int i = 0; i < 2; ++i) {
      SampleInfo* t = Track(vip_, i);
      t->si_Channels = 1;
      t->si_Flags = (t->si_Flags & ~static_cast<DWORD>(SI_STEREO)) | (i == 0 ? SI_LEFT : SI_RIGHT);
    }
  }
  DWORD Flags(int i) { return Track(vip_, i)->si_TrackFlags; }
  ProjektInfo* vip_ = nullptr;
};

// The level counts from -32768, and the partner's level is multiplied by new level / old level.
// From -16384 to 0 the level goes from 16384 to 32768, so a partner at 0 (level 32768) doubles to
// 65536, which is volume 32768. An old level of 0 is replaced by 1 as divisor, and the result is
// held between -32767 and 98303.
TEST_F(HeaderControlsTest, ALinkedPartnerFollowsTheVolumeByTheSameRatio) {
  struct Case {
    LONG first, partner, value, expected;
  } cases[] = {
      {-32768, -32768, -32758, -32767},  // divisor 1; never below -32767
      {0, -32768, 10, -32767},
      {0, 0, 32767, 32767},              // twice the level
      {-16384, 0, 0, 32768},
      {-32768, 0, -32758, 98303},        // ten times: held at the fader's top
  };
  MakePair();
  for (const Case& c : cases) {
    SampleInfo* a = Track(vip_, 0);
    SampleInfo* b = Track(vip_, 1);
    a->si_TrackFlags |= HF_LINKED;
    b->si_TrackFlags |= HF_LINKED;
    a->si_Volume = c.first;
    b->si_Volume = c.partner;
    SetHeaderVolume(vip_, 0, c.value);
    EXPECT_EQ(a->si_Volume, c.value);
    EXPECT_EQ(b->si_Volume, c.expected) << c.first << " " << c.partner << " -> " << c.value;
  }
  // Unlinked, the partner stays.
  Track(vip_, 0)->si_TrackFlags &= ~HF_LINKED;
  // Track 1 still carries HF_LINKED here; it stays at 1234 because the track whose fader moves is
  // no longer linked.
  Track(vip_, 1)->si_Volume = 1234;
  SetHeaderVolume(vip_, 0, 5000);
  EXPECT_EQ(Track(vip_, 1)->si_Volume, 1234);
}

// With shift each track is inverted on its own, whichever was clicked: 0 and 1 start locked and
// open, 2 and 3 start open and lock. Without shift only the clicked track and its linked partner
// change.
TEST_F(HeaderControlsTest, LockInvertsEachTrackWithShiftAndCarriesThePartnerWithout) {
  Track(vip_, 0)->si_TrackFlags |= HF_LOCKED;
  Track(vip_, 1)->si_TrackFlags |= HF_LOCKED;
  LockButtonClick(vip_, 2, true);
  EXPECT_FALSE(Flags(0) & HF_LOCKED);
  EXPECT_FALSE(Flags(1) & HF_LOCKED);
  EXPECT_TRUE(Flags(2) & HF_LOCKED);
  EXPECT_TRUE(Flags(3) & HF_LOCKED);
  EXPECT_EQ(NewestUndoName(vip_), "Button/Fader");

  MakePair();
  // The link flag on the clicked track is enough for the partner to follow; track 1 is not marked
  // here.
  Track(vip_, 0)->si_TrackFlags |= HF_LINKED;
  LockButtonClick(vip_, 0, false);
  EXPECT_TRUE(Flags(0) & HF_LOCKED);
  EXPECT_TRUE(Flags(1) & HF_LOCKED) << "the linked partner follows";
  EXPECT_TRUE(Flags(2) & HF_LOCKED) << "other tracks keep theirs";
  LockButtonClick(vip_, 0, false);
  EXPECT_FALSE(Flags(1) & HF_LOCKED);
  EXPECT_TRUE(Flags(3) & HF_LOCKED);
}

TEST_F(HeaderControlsTest, ShiftRecordArmsEveryTrackButOnePerSharedInput) {
  // Tracks 0 and 1 take the stereo input of device 0, track 2 the left of
  // device 2 and track 3 device 1: only 0 and 1 clash.
  const LONG devices[] = {0, 0, 2, 1};
  const LONG inputs[] = {REC_INPUT_STEREO, REC_INPUT_STEREO, REC_INPUT_LEFT, REC_INPUT_STEREO};
  for (int i = 0; i < 4; ++i) {
    Track(vip_, i)->si_RecDevice = devices[i];
    Track(vip_, i)->si_RecInput = inputs[i];
  }
  RecordButtonClick(vip_, 3, true);
  EXPECT_TRUE(Flags(3) & HF_ARMED);
  EXPECT_TRUE(Flags(2) & HF_ARMED);
  // Comparing the two as truth values demands that exactly one is armed and leaves open which one.
  EXPECT_NE((Flags(0) & HF_ARMED) != 0, (Flags(1) & HF_ARMED) != 0) << "one of the two on the shared input";
  EXPECT_EQ(NewestUndoName(vip_), "Button/Fader");
  // Left and right of one device do not clash; stereo clashes with both.
  Track(vip_, 0)->si_RecInput = REC_INPUT_LEFT;
  Track(vip_, 1)->si_RecInput = REC_INPUT_RIGHT;
  SetRecordArm(vip_, 0, 1, false);
  SetRecordArm(vip_, 1, 1, false);
  EXPECT_TRUE(Flags(0) & HF_ARMED);
  EXPECT_TRUE(Flags(1) & HF_ARMED);
  Track(vip_, 2)->si_RecDevice = 0;
  Track(vip_, 2)->si_RecInput = REC_INPUT_MONO;
  // The shift click left track 2 armed. The flag is cleared by hand so that the next call really
  // arms it and has to settle the clash.
  Track(vip_, 2)->si_TrackFlags &= ~HF_ARMED;
  EXPECT_EQ(SetRecordArm(vip_, 2, 1, false), 1);
  // The mono input of device 0 clashes with both its left and its right input, so arming track 2
  // disarms two tracks at once.
  EXPECT_FALSE(Flags(0) & HF_ARMED);
  EXPECT_FALSE(Flags(1) & HF_ARMED);
  EXPECT_TRUE(Flags(2) & HF_RECORD_CHANGED);
}

// While the record flag is set, SetRecordArm returns 0 and neither a single call nor a shift click
// may leave an armed or changed mark on any track.
TEST_F(HeaderControlsTest, ArmingIsRefusedWhileRecording) {
  SetRecordFlag(1);
  EXPECT_EQ(SetRecordArm(vip_, 0, 1, true), 0);
  RecordButtonClick(vip_, 1, true);
  // The flag belongs to no project, so it has to be reset or later tests in the same process would
  // find recording on. The check before it is non-fatal, so this line is reached even when that
  // check fails.
  SetRecordFlag(0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Flags(i) & (HF_ARMED | HF_RECORD_CHANGED)) << i;
}

// HF_MUTED is the track's own mute, and HF_MUTED_BY_SOLO marks tracks silenced because another one
// is solo. The two are kept apart, so ending the last solo clears the marks without touching a
// mute that was set by hand.
TEST_F(HeaderControlsTest, MuteAndSoloGoThroughTheMixerAndMarkTheOtherTracks) {
  MuteViaMixer(vip_, 1, false);
  EXPECT_TRUE(Flags(1) & HF_MUTED);
  EXPECT_EQ(NewestUndoName(vip_), "Button/Fader");
  EXPECT_EQ(StripButtonState(vip_, 11), 1u) << "any-mute lit";
  // Exclusive mute: the track alone.
  MuteViaMixer(vip_, 2, true);
  EXPECT_FALSE(Flags(1) & HF_MUTED);
  EXPECT_TRUE(Flags(2) & HF_MUTED);

  SoloButtonClick(vip_, 0, false);
  EXPECT_TRUE(Flags(0) & HF_SOLO);
  EXPECT_FALSE(Flags(0) & HF_MUTED_BY_SOLO);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(Flags(i) & HF_MUTED_BY_SOLO) << i;
  EXPECT_EQ(StripButtonState(vip_, 12), 1u) << "any-solo lit";
  SoloButtonClick(vip_, 3, true);
  EXPECT_FALSE(Flags(0) & HF_SOLO) << "exclusive solo";
  EXPECT_TRUE(Flags(3) & HF_SOLO);
  SoloButtonClick(vip_, 3, false);
  // With the last solo gone no track may keep the mark, including track 0, which got it when track
  // 3 took over the solo.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Flags(i) & HF_MUTED_BY_SOLO) << i;
  EXPECT_EQ(StripButtonState(vip_, 12), 0u);

  // The mixer's second mute state goes with the mute.
  Track(vip_, 2)->si_TrackFlags |= HF_SECOND_MUTE;
  // Track 2 is still muted from the exclusive mute above, so with the second state added the
  // button reports 3. One more mute click then clears both flags.
  EXPECT_EQ(TrackButtonState(Track(vip_, 2), TC_MUTE), 3u);
  MuteViaMixer(vip_, 2, false);
  EXPECT_FALSE(Flags(2) & (HF_MUTED | HF_SECOND_MUTE));
  EXPECT_EQ(TrackButtonState(Track(vip_, 2), TC_MUTE), 0u);
}

// Switching off remembers which tracks were muted, and the second click brings back just those.
// Tracks 1 and 2 are checked as well, since muting every track would also light the indicator.
TEST_F(HeaderControlsTest, TheAnyMuteIndicatorSwitchesEveryMuteOffAndBack) {
  MuteViaMixer(vip_, 0, false);
  MuteViaMixer(vip_, 3, false);
  ToggleMuteSoloIndicator(vip_, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Flags(i) & HF_MUTED) << i;
  EXPECT_EQ(StripButtonState(vip_, 11), 0u);
  ToggleMuteSoloIndicator(vip_, 0);
  EXPECT_TRUE(Flags(0) & HF_MUTED);
  EXPECT_FALSE(Flags(1) & HF_MUTED);
  EXPECT_FALSE(Flags(2) & HF_MUTED);
  EXPECT_TRUE(Flags(3) & HF_MUTED);
  EXPECT_EQ(StripButtonState(vip_, 11), 1u);
}

TEST_F(HeaderControlsTest, CurveButtonsAndTheLinkSwitchKeepThePairInStep) {
  MakePair();
  LinkButtonClick(vip_, 0);
  EXPECT_TRUE(Flags(0) & HF_LINKED);
  EXPECT_TRUE(Flags(1) & HF_LINKED);
  EXPECT_EQ(TrackButtonState(Track(vip_, 0), TC_LINK), 1u) << "the link button shows lit";
  VolumeCurveButtonClick(vip_, 0);
  EXPECT_TRUE(Flags(1) & HF_VOLUME_CURVE);
  EXPECT_EQ(TrackButtonState(Track(vip_, 1), TC_VOLUME_CURVE), 1u);
  PanCurveButtonClick(vip_, 0);
  EXPECT_TRUE(Flags(1) & HF_PAN_CURVE);
  LinkButtonClick(vip_, 0);
  // Unlinking through track 0 clears the flag on the partner too, so the pair never stays half
  // linked.
  EXPECT_FALSE(Flags(1) & HF_LINKED);
  EXPECT_EQ(TrackButtonState(Track(vip_, 0), TC_LINK), 0u);
  VolumeCurveButtonClick(vip_, 0);
  EXPECT_FALSE(Flags(0) & HF_VOLUME_CURVE);
  EXPECT_TRUE(Flags(1) & HF_VOLUME_CURVE) << "unlinked, the partner keeps its curve";
  EXPECT_EQ(NewestUndoName(vip_), "Button/Fader");
  // A stereo track has no partner to link.
  const DWORD before = Flags(2);
  LinkButtonClick(vip_, 2);
  EXPECT_EQ(Flags(2), before);
}

TEST_F(HeaderControlsTest, MovingATrackReordersTheListAndTheCurrentTrackFollows) {
  const char* names[4] = {"a", "b", "c", "d"};
  // Walks the list from its head and joins the one-letter names, so a single string shows the
  // whole track order.
  auto order = [&] {
    std::string o;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip_->pi_Channels); t; t = NextEntry(t)) o += t->si_Name;
    return o;
  };
  // Track 0, named a, is current before each move, so the expected index is where a ends up.
  // Inserting d at 0 pushes a to 1, and swapping 0 with 3 takes it to 3.
  struct Case {
    LONG from, to;
    bool insert;
    const char* order;
    LONG current;  // the current track after the move, from track 0 current
  } cases[] = {
      {0, 2, true, "bcad", 2},   // the track moves down, those between close up
      {3, 0, true, "dabc", 1},   // and up
      {0, 3, false, "dbca", 3},  // two swap places
      {2, 1, false, "acbd", 0},  // swapped in either order
      {1, 1, true, "abcd", 0},   // onto itself: nothing
  };
  for (const Case& c : cases) {
    LONG i = 0;
    // Renaming in list order makes the project read abcd again, so each case starts afresh on
    // whatever order the last one left.
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip_->pi_Channels); t; t = NextEntry(t)) std::strcpy(t->si_Name, names[i++]);
    SelectTrack(vip_, 0);
    MoveTrack(vip_, c.from, c.to, c.insert);
    EXPECT_EQ(order(), c.order) << c.from << " -> " << c.to << (c.insert ? " insert" : " swap");
    EXPECT_EQ(GetCurrentTrack(vip_), c.current) << c.from << " -> " << c.to;
    EXPECT_EQ(vip_->pi_Mode, 4);
  }
  EXPECT_EQ(NewestUndoName(vip_), "Add/Copy Tracks");
  // There are four tracks, so target 9 is refused with 0.
  EXPECT_EQ(MoveTrack(vip_, 0, 9, true), 0) << "a track that does not exist";
  // Shift on a name picks the track up; the release lands it.
  SetTrackDragSource(vip_, 2);
  EXPECT_EQ(GetTrackDragSource(vip_), 2);
  EXPECT_EQ(GetTrackDragSource(nullptr), -1);
  ClearTrackDragSource();
  EXPECT_EQ(GetTrackDragSource(vip_), -1);
}

// The last track with an object is 2, so the exclusive end becomes 3 in each of the three
// displays. The third display started at track 4, which is no longer below that end, so its start
// goes back to 0.
TEST_F(HeaderControlsTest, HidingEndsEveryDisplayAfterTheLastTrackWithObjects) {
  ProjektInfo* v = MakeVip(5);
  AddObject(Track(v, 2), 0, 1000);
  for (int d = 0; d < 3; ++d) {
    v->pi_VisibleStartChannels[d] = d == 2 ? 4 : 0;
    v->pi_VisibleEndChannels[d] = 5;
  }
  EXPECT_EQ(LastShownTrack(v), 2);
  EXPECT_EQ(IsTrackHidingOn(v), 0);
  SetTrackHiding(v, true);
  EXPECT_EQ(IsTrackHidingOn(v), 1);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(v->pi_VisibleEndChannels[d], 3) << d;
    EXPECT_EQ(v->pi_VisibleStartChannels[d], 0) << "a first track past the end goes to 0";
  }
  SetTrackHiding(v, false);
  EXPECT_EQ(IsTrackHidingOn(v), 0);
  // Every track empty: the last one; wave projects never hide.
  EXPECT_EQ(LastShownTrack(vip_), 3);
  AddObject(Track(vip_, 0), 0, 1000);
  EXPECT_EQ(LastShownTrack(vip_), 0) << "only the first track used";
  const LONG waveEnd = wave_->pi_VisibleEndChannels[0] = 2;
  // For a wave project the call still returns 1, but neither the visible end nor the hiding state
  // changes.
  EXPECT_EQ(SetTrackHiding(wave_, true), 1);
  EXPECT_EQ(wave_->pi_VisibleEndChannels[0], waveEnd);
  EXPECT_EQ(IsTrackHidingOn(wave_), 0);
  EXPECT_EQ(LastShownTrack(wave_), 0);
}

TEST_F(HeaderControlsTest, AFaderStepTakesTheVolumeEnvelopeAlongAndADragDoesNot) {
  SampleInfo* t = Track(vip_, 0);
  t->si_TrackFlags |= HF_VOLUME_CURVE | HF_PAN_CURVE;
  t->si_Volume = 0;
  RubberListEntry* p = InsertRubberPoint(t, 100, 0, 0, ENV_VOLUME, 0);
  ASSERT_NE(p, nullptr);
  SetHeaderVolume(vip_, 0, 32767, true);
  EXPECT_NEAR(p->rle_Value, 32767, 1) << "the point keeps its distance to the track level";
  // The value is read back instead of assuming 32767, because the check above allows a rounding
  // error of 1.
  const LONG after = p->rle_Value;
  SetHeaderVolume(vip_, 0, 0, false);
  EXPECT_EQ(p->rle_Value, after);
  t->si_Pan = 0;
  RubberListEntry* q = InsertRubberPoint(t, 100, 500, 0, ENV_PANORAMA, 0);
  ASSERT_NE(q, nullptr);
  SetHeaderPan(vip_, 0, 1000, true);
  // A pan point is stored as its factor less the track's pan, so after a step to 1000 the value
  // has to be the factor minus 1000.
  EXPECT_EQ(q->rle_Value, static_cast<LONG>(q->rle_Factor - 1000));
}

}  // namespace
