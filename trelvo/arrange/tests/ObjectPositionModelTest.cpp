// The position model of objects: the query by point and reference, the
// limits of moves, trims, stretches and fade changes, and the changes
// themselves with their anchors.
#include <gtest/gtest.h>

#include <climits>

#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

class ObjectPositionModelTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    if (HasFatalFailure()) return;
    vip_ = MakeVip(1);
    ASSERT_NE(vip_, nullptr);
    track_ = Track(vip_, 0);
  }
  // An object with fades and their shares; the anchors follow.
  PlayListEntry* Faded(LONG start, LONG end, LONG sourceStart, LONG fadeIn, LONG fadeOut, double inShare = 0.0,
                       double outShare = 0.0) {
    PlayListEntry* o = AddObject(track_, start, end, sourceStart);
    if (!o) return nullptr;
    o->ple_FadeInLength = fadeIn;
    o->ple_FadeOutLength = fadeOut;
    o->ple_FadeInShare = inShare;
    o->ple_FadeOutShare = outShare;
    UpdateObjectPositions(o, 0x30, OP_SOURCE_SAMPLES);
    UpdateTrackOverlaps(nullptr, track_);
    return o;
  }
  ProjektInfo* vip_ = nullptr;
  SampleInfo* track_ = nullptr;
};

TEST_F(ObjectPositionModelTest, PointsInEachReference) {
  PlayListEntry* o = Faded(10000, 20000, 3000, 1000, 2000, 0.0, 0.5);
  ASSERT_NE(o, nullptr);
  o->ple_RateFactor = 1.5f;
  struct Case {
    LONG point, reference, value;
  } cases[] = {
      {OP_START, 0, 10000},
      {OP_START, OP_SOURCE_SAMPLES, 4500},
      {OP_START, OP_OBJECT_UNITS, 3000},
      {OP_END, OP_ARRANGEMENT, 20000},
      {OP_END, OP_OBJECT_UNITS, 13000},
      {OP_FADE_IN, OP_SOURCE_SAMPLES, 1500},
      {OP_LEFT_BORDER, 0, 10000},  // share 0: the anchor lies at the start
      {OP_RIGHT_BORDER, 0, 19000},
      {OP_RIGHT_BORDER, OP_OBJECT_UNITS, 12000},
      {OP_FADE_IN_END, 0, 11000},
      {OP_FADE_OUT_START, OP_OBJECT_UNITS, 11000},
      {3, 0, 0},
      {OP_START, 0x80000, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(GetObjectPosition(o, k.point, k.reference), k.value) << k.point << " " << k.reference;
  // Share 1: the fade-in anchor lies at the fade-in end.
  o->ple_FadeInShare = 1.0;
  UpdateObjectPositions(o, 0x10, OP_SOURCE_SAMPLES);
  EXPECT_EQ(GetObjectPosition(o, OP_LEFT_BORDER, 0), 11000);
  // A rate that is no rate counts as 1; source samples saturate.
  o->ple_RateFactor = 0.0f;
  EXPECT_EQ(GetObjectPosition(o, OP_START, OP_SOURCE_SAMPLES), 3000);
  EXPECT_EQ(GetObjectSourceLength(o), kWaveLength);
  o->ple_RateFactor = 1e6f;
  EXPECT_EQ(GetObjectPosition(o, OP_START, OP_SOURCE_SAMPLES), INT_MAX);
}

// Moves keep the start within 0 .. 2013265920 and, with the neighbours,
// stop one sample before the fade-in end reaches the next object and one
// sample after the previous object's fade-in end, never over the object two
// places back.
TEST_F(ObjectPositionModelTest, MovesStopAtTheNeighbours) {
  PlayListEntry* q = AddObject(track_, 0, 8000);
  PlayListEntry* p = Faded(2000, 12000, 1000, 500, 0);
  PlayListEntry* o = Faded(20000, 30000, 1000, 700, 0);
  PlayListEntry* n = AddObject(track_, 40000, 50000);
  ASSERT_TRUE(q && p && o && n);
  EXPECT_EQ(ClampObjectMove(o, 100000, 0), 100000);
  EXPECT_EQ(ClampObjectMove(o, -100000, 0), -20000);
  EXPECT_EQ(ClampObjectMove(o, INT_MAX, 0), 2013265920 - 20000);
  EXPECT_EQ(ClampObjectMove(o, 100000, 1), 40000 - 700 - 20000 - 1);
  // Touching is not allowed either way.
  EXPECT_EQ(ClampObjectMove(o, 40000 - 700 - 20000, 1), 40000 - 700 - 20000 - 1);
  // The object two back ends (as drawn) before the previous one's fade-in
  // end, then behind it.
  q->ple_DrawEnd = 2000;
  EXPECT_EQ(ClampObjectMove(o, -100000, 1), 2000 + 500 + 1 - 20000);
  EXPECT_EQ(ClampObjectMove(o, 2000 + 500 - 20000, 1), 2000 + 500 + 1 - 20000);
  q->ple_DrawEnd = 8000;
  EXPECT_EQ(ClampObjectMove(o, -100000, 1), 8000 - 20000);
  EXPECT_EQ(ClampObjectMove(o, -5000, 1), -5000);
}

TEST_F(ObjectPositionModelTest, ContentMovesAndTrimsStayInTheSource) {
  PlayListEntry* o = Faded(10000, 20000, 3000, 1000, 2000);
  ASSERT_NE(o, nullptr);
  // The content: within the source, unless looped.
  EXPECT_EQ(ClampObjectContentMove(o, -5000), -3000);
  EXPECT_EQ(ClampObjectContentMove(o, 500000), kWaveLength - 13000);
  o->ple_Flags |= OF_LOOP;
  EXPECT_EQ(ClampObjectContentMove(o, 500000), 500000);
  o->ple_Flags &= ~OF_LOOP;
  MoveObjectBy(o, 500);
  EXPECT_EQ(GetObjectPosition(o, OP_START, OP_OBJECT_UNITS), 3500);
  EXPECT_EQ(GetObjectPosition(o, OP_END, OP_OBJECT_UNITS), 13500);
  EXPECT_EQ(GetObjectPosition(o, OP_LEFT_BORDER, OP_OBJECT_UNITS), 3500);
  EXPECT_EQ(GetObjectPosition(o, OP_START, 0), 10000);
  // The start edge: the source start and the fades' room.
  EXPECT_EQ(ClampObjectStartTrim(o, -8000, 0), -3500);
  EXPECT_EQ(ClampObjectStartTrim(o, 50000, 0), 20000 - 2000 - 1000 - 10000);
  // Asking more than the source start leaves it at 0 and moves the start by
  // exactly minus the old source start.
  EXPECT_EQ(ShiftObjectPosition(o, -8000), -3500);
  EXPECT_EQ(o->ple_SourceStart, 0);
  EXPECT_EQ(o->ple_StartZeit, 6500);
  // The end edge: not for an object whose end is fixed; within the source
  // unless looped.
  EXPECT_EQ(ClampObjectEndTrim(o, -50000, 0), 6500 + 1000 + 2000 - 20000);
  EXPECT_EQ(ClampObjectEndTrim(o, 500000, 0), kWaveLength - 13500);
  o->ple_Flags |= OF_LOOP;
  EXPECT_EQ(ClampObjectEndTrim(o, 500000, 0), 500000);
  o->ple_Flags2 |= OF2_RECORD_SLOT;
  EXPECT_EQ(ClampObjectEndTrim(o, 500, 0), 0);
}

// A stretch of a source span of 1000 source samples stops at the lengths
// 500 and 2000 (unless plain resampling); the stretch keeps the span in
// source samples and gives a plain object its resampler.
TEST_F(ObjectPositionModelTest, EndEdgeStretches) {
  PlayListEntry* o = Faded(10000, 11000, 1000, 0, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(ClampObjectEndTrim(o, 5000, 1), 1000);
  EXPECT_EQ(ClampObjectEndTrim(o, -5000, 1), -500);
  o->ple_Flags2 |= OF2_PLAIN_RESAMPLING;
  EXPECT_EQ(ClampObjectEndTrim(o, 5000, 1), 5000);
  o->ple_Flags2 &= ~OF2_PLAIN_RESAMPLING;

  // Stretched to twice its length: R1 = 1.0 x 1000 / 2000.
  const EndStretch twice{1.0, 0.5, 0.0};
  ExtendObjectEnd(o, 1000, &twice);
  EXPECT_FLOAT_EQ(o->ple_RateFactor, 0.5f);
  EXPECT_FLOAT_EQ(o->ple_StretchFactor, 0.5f);
  EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, 2000);
  EXPECT_EQ(GetObjectPosition(o, OP_START, OP_SOURCE_SAMPLES), 1000);
  EXPECT_EQ(GetObjectPosition(o, OP_END, OP_SOURCE_SAMPLES), 2000);
  EXPECT_EQ(GetObjectPosition(o, OP_RIGHT_BORDER, OP_OBJECT_UNITS), o->ple_SourceEnd);
  EXPECT_EQ(o->ple_PlayState.ops_ResampleMode, RESAMPLE_STRETCH);
  // Within the limits from here: 500 .. 2000 frames.
  EXPECT_EQ(ClampObjectEndTrim(o, 100, 1), 0);
  EXPECT_EQ(ClampObjectEndTrim(o, -5000, 1), -1500);
}

// Fade changes: lengths cut to 16777216, a length-mode fade of 0 puts the
// edge onto the anchor, the kept anchor keeps its source position, and the
// limits of the object and its neighbours.
TEST_F(ObjectPositionModelTest, FadeChangesAndTheirLimits) {
  PlayListEntry* big = Faded(0, 20000000, 0, 1000, 1000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(ClampFadeInChange(big, 30000000, 1, 0), 16777216 - 1000);
  EXPECT_EQ(ClampFadeInChange(big, -5000, 1, 0), -1000);
  ClearTrack(track_);

  PlayListEntry* o = Faded(10000, 20000, 3000, 1000, 2000, 0.5, 0.5);
  PlayListEntry* n = AddObject(track_, 22000, 25000);
  ASSERT_TRUE(o && n);
  const LONG inAnchor = o->ple_LeftBorder, outAnchor = o->ple_RightBorder;
  EXPECT_EQ(inAnchor, 3500);
  EXPECT_EQ(outAnchor, 12000);
  // The fade-in's end stays before the fade-out's start; the fade-out's end
  // stays in the source and before the next object's fade-out start.
  // Edge mode, half the fade before its anchor: the start moves left until
  // the source start is 0.
  EXPECT_EQ(ClampFadeInChange(o, 50000, 0, 0), 3000);
  // A longer fade-out moves the end out by half its growth, up to the next
  // object's end.
  EXPECT_EQ(ClampFadeOutChange(o, -50000, 1, 0), -10000);
  ChangeFadeOut(o, -10000, 1, 0);
  EXPECT_EQ(o->ple_FadeOutLength, 12000);
  EXPECT_EQ(o->ple_EndZeit, 25000);
  // Without the next object the fade-in's end stops it.
  DeleteTrackObject(track_, n);
  EXPECT_EQ(ClampFadeOutChange(o, -50000, 1, 0), 12000 - 16001);
  ClearTrack(track_);

  // Length 0 in length mode: the start moves onto the fade-in anchor, the
  // end onto the fade-out anchor.
  o = Faded(10000, 20000, 3000, 1000, 2000, 0.5, 0.5);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(ClampFadeInChange(o, -1000, 1, 0), -1000);
  ChangeFadeIn(o, -1000, 1, 0);
  EXPECT_EQ(o->ple_FadeInLength, 0);
  EXPECT_EQ(o->ple_SourceStart, 3500);
  EXPECT_EQ(o->ple_StartZeit, 10500);
  ChangeFadeOut(o, 2000, 1, 0);
  EXPECT_EQ(o->ple_FadeOutLength, 0);
  EXPECT_EQ(o->ple_SourceEnd, 12000);
  EXPECT_EQ(o->ple_EndZeit, 19000);
  ClearTrack(track_);

  // A longer fade-in with the anchor kept: a third of the growth lies before
  // it, and the start moves once more by what the truncations lost.
  o = Faded(10000, 20000, 3000, 1000, 2000, 1.0 / 3.0, 0.0);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->ple_LeftBorder, 3333);
  ChangeFadeIn(o, 600, 1, 1);
  EXPECT_EQ(o->ple_FadeInLength, 1600);
  EXPECT_EQ(o->ple_SourceStart, 2800);
  EXPECT_EQ(o->ple_StartZeit, 9800);
  EXPECT_EQ(o->ple_SourceStart + static_cast<LONG>(o->ple_FadeInLength * o->ple_FadeInShare), 3333);
  // Edge mode with share 0: the fade's end moves, the start stays.
  o->ple_FadeInShare = 0.0;
  ChangeFadeIn(o, 300, 0, 0);
  EXPECT_EQ(o->ple_FadeInLength, 1900);
  EXPECT_EQ(o->ple_StartZeit, 9800);
}

// An edge moved inside its fade keeps the anchor exactly: the share is
// recomputed; the move stays between the anchor and a fade length from it.
TEST_F(ObjectPositionModelTest, EdgesMoveInsideTheirFadesAroundTheAnchor) {
  PlayListEntry* o = Faded(10000, 20000, 3000, 1000, 900, 0.5, 1.0 / 3.0);
  ASSERT_NE(o, nullptr);
  const LONG inAnchor = o->ple_LeftBorder, outAnchor = o->ple_RightBorder;
  EXPECT_EQ(ClampFadeInEdgeMove(o, 5000, 0), 500);
  EXPECT_EQ(ClampFadeInEdgeMove(o, -5000, 0), -500);
  MoveStartKeepingFadeInAnchor(o, 333, -1.0);
  EXPECT_EQ(o->ple_StartZeit, 10333);
  EXPECT_EQ(o->ple_LeftBorder, inAnchor);
  EXPECT_EQ(o->ple_SourceStart + static_cast<LONG>(o->ple_FadeInLength * o->ple_FadeInShare), inAnchor);
  EXPECT_EQ(ClampFadeOutEdgeMove(o, -5000), -300);
  EXPECT_EQ(ClampFadeOutEdgeMove(o, 5000), 600);
  MoveEndKeepingFadeOutAnchor(o, -251, -1.0);
  EXPECT_EQ(o->ple_EndZeit, 19749);
  EXPECT_EQ(o->ple_RightBorder, outAnchor);
  EXPECT_EQ(static_cast<LONG>(o->ple_SourceEnd - o->ple_FadeOutLength * o->ple_FadeOutShare), outAnchor);
  o->ple_FadeInLength = 0;
  EXPECT_EQ(ClampFadeInEdgeMove(o, 100, 0), 0);
}

}  // namespace
