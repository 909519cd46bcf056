// The feedback while a project's range or objects are dragged over another
// project: the targets refused (wave projects, wave editing, stereo onto
// mono), the status message shown once, and the span and tracks a drop
// would take under the pointer.
#include <gtest/gtest.h>

#include "trelvo/arrange/DropFeedback.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

class DropFeedbackTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    target_ = MakeVip(3);
    ASSERT_NE(target_, nullptr);
    // One display: track n at y = 20 + 40 n, 40 high, 400 pixels for samples 0 .. 40000.
    target_->pi_Displays = 1;
    target_->pi_VisibleStartChannels[0] = 0;
    target_->pi_VisibleEndChannels[0] = 3;
    for (LONG i = 0; i < 3; ++i) {
      DisplayInfo& di = Track(target_, i)->si_Displays[0];
      di.di_Left = 0;
      di.di_Top = 20 + 40 * i;
      di.di_Width = 400;
      di.di_Height = 36;
      di.di_FirstSample = 0;
      di.di_LastSample = 40000;
    }
  }
  void TearDown() override {
    EndDropFeedback();
    ArrangeFixture::TearDown();
  }
  static void Mono(ProjektInfo* p, LONG track) { Track(p, track)->si_Channels = 1; }
  ProjektInfo* target_ = nullptr;
};

TEST_F(DropFeedbackTest, StereoSourcesAreRefusedOnMonoTracksAndWaveTargetsAlways) {
  ProjektInfo* source = MakeVip(2, 1000000, "source");
  ASSERT_NE(source, nullptr);
  Mono(source, 1);
  struct Case {
    const char* what;
    int monoTarget;  // -1 none
    LONG firstTrack;
    int expect;
  } cases[] = {
      {"stereo on stereo", -1, 0, 1},
      {"stereo source track 0 on mono track 1", 1, 1, 0},
      {"mono source track 1 on mono track 2", 2, 1, 1},
      {"the lists end: only track 2 is compared", 1, 2, 1},
  };
  for (const Case& c : cases) {
    for (LONG i = 0; i < 3; ++i) Track(target_, i)->si_Channels = 2;
    if (c.monoTarget >= 0) Mono(target_, c.monoTarget);
    EXPECT_EQ(CheckStereoMonoDrop(source, target_, c.firstTrack), c.expect) << c.what;
  }
  EXPECT_EQ(CheckStereoMonoDrop(source, wave_, 0), 0) << "a wave project";
  target_->pi_Status |= PS_STANDS_FOR_WAVE;
  EXPECT_EQ(CheckStereoMonoDrop(source, target_, 0), 0) << "a virtual project in wave editing";
}

TEST_F(DropFeedbackTest, TheSpanStartsUnderThePointerAndIsAsLongAsTheSourceRange) {
  wave_->pi_RangeInfo.ri_Left = 7000;
  wave_->pi_RangeInfo.ri_Right = 2000;  // unordered
  // x 100 is sample 10000; y 70 is track 1.
  EXPECT_EQ(UpdateDropFeedback(wave_, target_, 100, 70), 1);
  const DropFeedbackState& s = GetDropFeedback();
  EXPECT_EQ(s.target, target_);
  EXPECT_EQ(s.firstTrack, 1);
  EXPECT_EQ(s.tracks, 1) << "the wave project's one channel record";
  EXPECT_EQ(s.start, 10000);
  EXPECT_EQ(s.end, 15000);
  // Over no track, or no project: no marks.
  EXPECT_EQ(UpdateDropFeedback(wave_, target_, 100, 5), 0);
  EXPECT_EQ(GetDropFeedback().target, nullptr);
  EXPECT_EQ(UpdateDropFeedback(wave_, nullptr, 0, 0), 0);
  EXPECT_EQ(GetDropFeedback().target, nullptr);
  // From a virtual project one track.
  ProjektInfo* vip = MakeVip(2, 1000000, "source");
  ASSERT_NE(vip, nullptr);
  vip->pi_RangeInfo.ri_Left = 0;
  vip->pi_RangeInfo.ri_Right = 100;
  EXPECT_EQ(UpdateDropFeedback(vip, target_, 0, 30), 1);
  EXPECT_EQ(GetDropFeedback().tracks, 1);
  EXPECT_EQ(GetDropFeedback().end, 100);
}

TEST_F(DropFeedbackTest, AStereoConflictShowsItsMessageOnceUntilADropIsPossibleAgain) {
  Mono(target_, 2);
  EXPECT_EQ(UpdateDropFeedback(wave_, target_, 10, 110), 0);
  EXPECT_TRUE(GetDropFeedback().conflictShown);
  EXPECT_EQ(GetDropFeedback().target, nullptr);
  EXPECT_EQ(UpdateDropFeedback(wave_, target_, 20, 110), 0);
  EXPECT_TRUE(GetDropFeedback().conflictShown);
  EXPECT_EQ(UpdateDropFeedback(wave_, target_, 20, 30), 1);
  EXPECT_FALSE(GetDropFeedback().conflictShown);
}

}  // namespace
