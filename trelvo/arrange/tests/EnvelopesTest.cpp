// Volume and panorama envelopes: the value along the polyline, the point
// factors and the rescaling by them, the point limits and the shifts and
// deletions of spans.
#include "trelvo/arrange/Envelopes.h"

#include <vector>

#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"

namespace {

// Checks the envelope arithmetic directly on the point lists, with no display or mouse. Track 0
// has both envelopes on and track 1 has neither, so one project covers both cases of the on flag.
// Points go in through InsertRubberPoint, which orders them and sets each factor from the track's
// level at that moment, so a test of factors sets si_Volume or si_Pan before it inserts. Points
// and the value functions then show the result.
class EnvelopesTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(2, 100000);
    track_ = Track(vip_, 0);
    track_->si_TrackFlags |= TF_VOLUME_ENVELOPE | TF_PAN_ENVELOPE;
  }
  std::vector<std::pair<LONG, LONG>> Points(LONG kind, SampleInfo* t = nullptr) {
    std::vector<std::pair<LONG, LONG>> v;
    for (auto* p = FirstEntry<RubberListEntry>(&(t ? t : track_)->si_Envelopes[kind].er_Points); p; p = NextEntry(p))
      v.emplace_back(p->rle_Position, p->rle_Value);
    return v;
  }
  RubberListEntry* LastEntryOf(LONG kind) {
    return static_cast<RubberListEntry*>(ListLast(&track_->si_Envelopes[kind].er_Points));
  }
  ProjektInfo* vip_ = nullptr;
  SampleInfo* track_ = nullptr;
};

TEST_F(EnvelopesTest, TheValueFollowsThePolylineFromAndToTheReference) {
  track_->si_Volume = 10000;
  // Empty: the reference everywhere.
  for (LONG at : {0, 500, 100000, 200000}) EXPECT_EQ(VolumeEnvelopeValueAt(vip_, track_, at), 10000) << at;
  InsertRubberPoint(track_, 1000, 20000, 0, ENV_VOLUME, 0);
  InsertRubberPoint(track_, 3000, -10000, 0, ENV_VOLUME, 0);
  // The line starts at the reference at 0 and returns to it at the project's end, 100000. At 500
  // it is halfway from 10000 to 20000, at 2000 halfway from 20000 to -10000, and at 51500 halfway
  // from -10000 back to 10000, which gives 0.
  struct Case {
    LONG at, value;
  } cases[] = {{0, 10000},   {500, 15000}, {1000, 20000}, {2000, 5000},
               {3000, -10000}, {51500, 0}, {100000, 10000}};
  for (const Case& c : cases) EXPECT_EQ(VolumeEnvelopeValueAt(vip_, track_, c.at), c.value) << c.at;
  // A step: the first point's value at its position, the second's after it.
  InsertRubberPoint(track_, 5000, 30000, 0, ENV_VOLUME, 0);
  InsertRubberPoint(track_, 5000, -30000, 0, ENV_VOLUME, 0);
  EXPECT_EQ(VolumeEnvelopeValueAt(vip_, track_, 5000), 30000);
  // From -10000 at 3000 the line now rises to 30000 at 5000, so halfway it has gained 20000.
  EXPECT_EQ(VolumeEnvelopeValueAt(vip_, track_, 4000), -10000 + 20000);
  EXPECT_LT(VolumeEnvelopeValueAt(vip_, track_, 5001), -29000);
  EXPECT_EQ(VolumeEnvelopeValueAt(nullptr, track_, 10), 0);
}

TEST_F(EnvelopesTest, ThreePointsAtOnePositionLeaveTwo) {
  InsertRubberPoint(track_, 800, 100, 0, ENV_VOLUME, 0);
  InsertRubberPoint(track_, 800, 200, 0, ENV_VOLUME, 0);
  // Two points at one position make a step and a third has no use there: it replaces the second,
  // and the first stays as the end of the line coming in.
  RubberListEntry* third = InsertRubberPoint(track_, 800, 300, 0, ENV_VOLUME, 0);
  EXPECT_EQ(Points(ENV_VOLUME), (std::vector<std::pair<LONG, LONG>>{{800, 100}, {800, 300}}));
  EXPECT_EQ(track_->si_Envelopes[0].er_Count, 2);
  EXPECT_EQ(third, LastEntryOf(ENV_VOLUME));
  // Points go in position order, behind those at their position.
  InsertRubberPoint(track_, 100, 1, 0, ENV_VOLUME, 0);
  InsertRubberPoint(track_, 900, 2, 0, ENV_VOLUME, 0);
  EXPECT_EQ(Points(ENV_VOLUME),
            (std::vector<std::pair<LONG, LONG>>{{100, 1}, {800, 100}, {800, 300}, {900, 2}}));
}

TEST_F(EnvelopesTest, PointsGoOnlyIntoEnvelopesThatAreOnUnlessForced) {
  SampleInfo* off = Track(vip_, 1);
  EXPECT_EQ(InsertRubberPoint(off, 10, 0, 0, ENV_VOLUME, 0), nullptr);
  EXPECT_EQ(InsertRubberPoint(track_, 10, 0, 0, 2, 0), nullptr);  // kinds 2 and 3 are never on
  // Force overrides the on flag but not the range of kinds, which ends at 3.
  EXPECT_EQ(InsertRubberPoint(track_, 10, 0, 0, 4, 1), nullptr);
  EXPECT_NE(InsertRubberPoint(off, 10, 0, 0, 3, 1), nullptr);
  EXPECT_EQ(EnvelopeReference(track_, 3), 11119);
  EXPECT_EQ(EnvelopeColour(track_, 3), 0xff0000u);
}

TEST_F(EnvelopesTest, FactorsRescaleThePointsWithinTheirLimits) {
  // Volume: (value + 32768.1) / (level + 32768.1).
  track_->si_Volume = 0;
  RubberListEntry* low = InsertRubberPoint(track_, 10, -32768, 0, ENV_VOLUME, 0);
  // The extra 0.1 keeps the factor of the lowest 16-bit value above zero and the divisor nonzero
  // at a level of -32768.
  EXPECT_NEAR(low->rle_Factor, 0.1 / 32768.1, 1e-15);
  RubberListEntry* high = InsertRubberPoint(track_, 20, 30000, 0, ENV_VOLUME, 0);
  EXPECT_DOUBLE_EQ(high->rle_Factor, 62768.1 / 32768.1);
  RescaleRubberBand(track_, 0, 0, ENV_VOLUME);
  EXPECT_EQ(low->rle_Value, -32767);  // -32767.9 truncated toward zero
  // For the high point the new level gives about 15.4 million, which is cut to 8388607; the low
  // one gains 24.5 above -32768 and ends at -32743.
  RescaleRubberBand(track_, 0, 8000000, ENV_VOLUME);
  EXPECT_EQ(high->rle_Value, 8388607);
  EXPECT_EQ(low->rle_Value, static_cast<LONG>((8000000 + 32768.1) * (0.1 / 32768.1) - 32768));
  // The level lies below -32768, so the product turns negative, about -0.2, and the result stays
  // at the lower bound.
  RescaleRubberBand(track_, 0, -100000, ENV_VOLUME);
  EXPECT_EQ(low->rle_Value, -32768);
  // Panorama: value + level, and back by factor - level.
  track_->si_Pan = 1000;
  RubberListEntry* pan = InsertRubberPoint(track_, 10, -500, 0, ENV_PANORAMA, 0);
  EXPECT_DOUBLE_EQ(pan->rle_Factor, 500.0);
  RescaleRubberBand(track_, 0, 2500, ENV_PANORAMA);
  EXPECT_EQ(pan->rle_Value, -2000);
  // An envelope that is off is not rescaled.
  track_->si_TrackFlags &= ~static_cast<DWORD>(TF_PAN_ENVELOPE);
  // Rescaling to level 0 would give 500 from the factor of 500, so an unchanged -2000 shows that
  // nothing was done.
  RescaleRubberBand(track_, 0, 0, ENV_PANORAMA);
  EXPECT_EQ(pan->rle_Value, -2000);
}

TEST_F(EnvelopesTest, PanoramaValuesAreLimitedAndVolumeValuesMayExceedFullScale) {
  track_->si_Pan = 0;
  InsertRubberPoint(track_, 1000, 40000, 0, ENV_PANORAMA, 0);
  EXPECT_EQ(PanoramaEnvelopeValueAt(vip_, track_, 1000), 32767);
  track_->si_Pan = 20000;  // the reference is minus the pan level
  EXPECT_EQ(PanoramaEnvelopeValueAt(vip_, track_, 100000), -20000);
  InsertRubberPoint(track_, 1000, 8000000, 0, ENV_VOLUME, 0);
  EXPECT_EQ(VolumeEnvelopeValueAt(vip_, track_, 1000), 8000000);
  InsertRubberPoint(track_, 2000, -40000, 0, ENV_PANORAMA, 0);
  EXPECT_EQ(PanoramaEnvelopeValueAt(vip_, track_, 2000), -32768);
  // No project, no track or a kind past the last: 0, not the reference.
  track_->si_Volume = 10000;
  track_->si_Pan = 500;
  EXPECT_EQ(VolumeEnvelopeValueAt(nullptr, track_, 0), 0);
  EXPECT_EQ(PanoramaEnvelopeValueAt(nullptr, track_, 0), 0);
  EXPECT_EQ(PanoramaEnvelopeValueAt(vip_, nullptr, 0), 0);
  EXPECT_EQ(EnvelopeValueAt(vip_, track_, 0, ENV_KINDS), 0);
  EXPECT_EQ(EnvelopeValueAt(vip_, nullptr, 0, ENV_VOLUME), 0);
}

TEST_F(EnvelopesTest, TheValueOfALongProjectDoesNotOverflow) {
  // Position and value spans whose product passes 32 bits.
  vip_->pi_Length = 0x70000000;
  track_->si_Volume = -32768;
  InsertRubberPoint(track_, 0x60000000, 8000000, 0, ENV_VOLUME, 0);
  // This is half the point's position, so the value is halfway from -32768 to 8000000, 3983616.
  // The product on the way there is about 6.5e15, which needs 64 bits.
  const LONGLONG at = 0x30000000;
  const LONGLONG expected = -32768 + (at * (8000000LL + 32768)) / 0x60000000LL;
  EXPECT_EQ(VolumeEnvelopeValueAt(vip_, track_, static_cast<LONG>(at)), expected);
}

TEST_F(EnvelopesTest, SpansAreDeletedShiftedAndCopied) {
  // Each value equals its first position, so the pairs below still tell which point was moved,
  // deleted or kept.
  for (LONG at : {100, 200, 300, 400}) InsertRubberPoint(track_, at, at, 0, ENV_VOLUME, 0);
  // [min, max) forward, (min, max] backward.
  DeletePointsInSpan(vip_, track_, 200, 300, ENV_VOLUME);
  EXPECT_EQ(Points(ENV_VOLUME), (std::vector<std::pair<LONG, LONG>>{{100, 100}, {300, 300}, {400, 400}}));
  DeletePointsInSpan(vip_, track_, 400, 100, ENV_VOLUME);
  EXPECT_EQ(Points(ENV_VOLUME), (std::vector<std::pair<LONG, LONG>>{{100, 100}}));
  // Closing a gap keeps the points in order: one at the gap's end moves too.
  for (LONG at : {200, 300, 450}) InsertRubberPoint(track_, at, at, 0, ENV_VOLUME, 0);
  // The 150 samples taken out drop the point at 200 and bring 300 to 150 and 450 to 300.
  DeleteEnvelopeSpan(track_, 150, 300, 1);
  EXPECT_EQ(Points(ENV_VOLUME), (std::vector<std::pair<LONG, LONG>>{{100, 100}, {150, 300}, {300, 450}}));
  // Insertion of 50 at 150: only points above 150 move.
  ShiftTrackEnvelopes(track_, 150, 200, 2);
  EXPECT_EQ(Points(ENV_VOLUME), (std::vector<std::pair<LONG, LONG>>{{100, 100}, {150, 300}, {350, 450}}));
  // Copies of [100, 350] into another project's second track, with the
  // source track's flags and levels.
  track_->si_Volume = 1234;
  ProjektInfo* other = MakeVip(2, 1000, "other");
  // Positions are counted from the start of the span: 100 becomes 0, 150 becomes 50 and 350
  // becomes 250, with the points on both borders included.
  CopyRubberBands(vip_, other, 100, 350, 0, 1, 1, 0);
  SampleInfo* copied = Track(other, 1);
  EXPECT_EQ(Points(ENV_VOLUME, copied), (std::vector<std::pair<LONG, LONG>>{{0, 100}, {50, 300}, {250, 450}}));
  EXPECT_EQ(copied->si_TrackFlags, track_->si_TrackFlags);
  EXPECT_EQ(copied->si_Volume, 1234);
  EXPECT_EQ(copied->si_Envelopes[ENV_VOLUME].er_Active, 1u);
  // The middle of three equal values is redundant.
  InsertRubberPoint(track_, 500, 7, 0, ENV_VOLUME, 0);
  InsertRubberPoint(track_, 600, 7, 0, ENV_VOLUME, 0);
  RubberListEntry* last = InsertRubberPoint(track_, 700, 7, 0, ENV_VOLUME, 0);
  RemoveRedundantMiddlePoint(track_, last, ENV_VOLUME);
  EXPECT_EQ(Points(ENV_VOLUME).size(), 5u);
}

TEST_F(EnvelopesTest, AFaderMovedWhilePlayingReplacesThePointsThePlayPassed) {
  // The play unit plays 10000 to 50000 in steps of 1000 samples.
  using PointList = std::vector<std::pair<LONG, LONG>>;
  // A step clears the points after previous up to and including current and puts the fader's 999
  // at current, so 20000 stays in the first case while 20500 and 21000 go. In the third, a step of
  // 1000 from 49500 passes the end by 500 and lands on 10500: points are written at the start and
  // there, and 10200 between them goes. At half speed a step covers 500 samples, so the same jump
  // is not taken for a return.
  struct Case {
    const char* what;
    PointList before;
    double speed;
    LONG previous, current;
    PointList after;
  } cases[] = {
      {"a step replaces the points passed", {{20000, 100}, {20500, 200}, {21000, 300}, {30000, 400}}, 1.0, 20000, 21000,
       {{20000, 100}, {21000, 999}, {30000, 400}}},
      {"a point between two of its value is dropped", {{1000, 999}, {2000, 999}}, 1.0, 2000, 2800,
       {{1000, 999}, {2800, 999}}},
      {"a return to the start clears the points before the position", {{10200, 5}, {12000, 6}}, 1.0, 49500, 10500,
       {{10000, 999}, {10500, 999}, {12000, 6}}},
      {"a return at half speed writes nothing", {{10200, 5}}, 0.5, 49500, 10500, {{10200, 5}}},
      {"a jump past the span's end writes nothing", {{20000, 100}}, 1.0, 20000, 60000, {{20000, 100}}},
      {"a jump back before the span writes nothing", {{20000, 100}}, 1.0, 30000, 5000, {{20000, 100}}},
  };
  AudioOutUnit unit{};
  unit.pu_Frames = 1000;
  unit.pu_StartPosition = 10000;
  unit.pu_PlayEnd = 50000;
  const double speed = GetPlaySpeed();
  for (const Case& c : cases) {
    // The points of the case before are removed first, or they would mix with this case's list.
    while (auto* p = FirstEntry<RubberListEntry>(&track_->si_Envelopes[ENV_VOLUME].er_Points))
      RemoveEnvelopePoint(&track_->si_Envelopes[ENV_VOLUME], p);
    for (const auto& [at, value] : c.before) ASSERT_NE(InsertRubberPoint(track_, at, value, 0, ENV_VOLUME, 0), nullptr);
    SetPlaySpeed(c.speed);
    WriteEnvelopeAutomation(&unit, vip_, track_, 999, c.previous, c.current, ENV_VOLUME);
    EXPECT_EQ(Points(ENV_VOLUME), c.after) << c.what;
  }
  // An envelope that is off takes no points.
  SetPlaySpeed(1.0);
  track_->si_TrackFlags &= ~TF_PAN_ENVELOPE;
  // The same step writes a point in the first case, so the empty list comes from the flag alone.
  WriteEnvelopeAutomation(&unit, vip_, track_, 999, 20000, 21000, ENV_PANORAMA);
  EXPECT_TRUE(Points(ENV_PANORAMA).empty());
  SetPlaySpeed(speed);
}

}  // namespace
