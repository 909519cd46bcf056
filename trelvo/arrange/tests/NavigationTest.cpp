// Show All, the moves and zooms that make a VIP longer, the object border
// search, the snap targets of mouse editing and the keyboard object moves.
#include "trelvo/arrange/Navigation.h"

#include "host/user/Input.h"
#include "trelvo/arrange/KeyMoves.h"
#include "trelvo/arrange/ObjectFollow.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/SnapTargets.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

// Drives section scrolling and zooming, border search, snapping and keyboard moves on a VIP of two
// tracks and 100000 samples, checking both the distances returned and the fields left in the
// project. The visible section is read from the first track's display 0, and SetSpan writes to
// that display alone, so the second track follows only if the code under test carries it along.
// The key steps are fixed at 4410 and 8820 samples, which makes the expected shifts exact.
// Settings and the Alt key outlive a test, so they are put back before the base fixture is torn
// down.
class NavigationTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(2, 100000);
    ASSERT_NE(vip_, nullptr);
    vip_->pi_CurrentDisplay = 0;
    t0_ = Track(vip_, 0);
    t1_ = Track(vip_, 1);
    savedFlags_ = g_Settings.Flags;
    savedSteps_[0] = g_Settings.ssb_ObjectMoveTimeInSamples0;
    savedSteps_[1] = g_Settings.ssb_ObjectMoveTimeInSamples1;
    g_Settings.ssb_ObjectMoveTimeInSamples0 = 4410;
    g_Settings.ssb_ObjectMoveTimeInSamples1 = 8820;
  }
  void TearDown() override {
    host::SetKeyState(VK_MENU, false);
    g_Settings.Flags = savedFlags_;
    g_Settings.ssb_ObjectMoveTimeInSamples0 = savedSteps_[0];
    g_Settings.ssb_ObjectMoveTimeInSamples1 = savedSteps_[1];
    ArrangeFixture::TearDown();
  }
  DisplayInfo& Section() { return t0_->si_Displays[0]; }
  std::pair<LONG, LONG> Span() { return {Section().di_FirstSample, Section().di_LastSample}; }
  void SetSpan(LONG a, LONG b) {
    Section().di_FirstSample = a;
    Section().di_LastSample = b;
  }
  // A marker is an entry whose start and end are the same sample. The flags are added after the
  // entry exists, so a marker that must not attract the mouse first goes in as an ordinary one.
  PlayListEntry* AddMarker(LONG at, DWORD flags = 0) {
    EntryDesc d{};
    d.ed_Start = d.ed_End = at;
    d.ed_AllowDuplicate = 1;
    PlayListEntry* m = NewCursorEntry(vip_, &d);
    if (m) m->ple_Flags |= flags;
    return m;
  }

  ProjektInfo* vip_ = nullptr;
  SampleInfo* t0_ = nullptr;
  SampleInfo* t1_ = nullptr;
  DWORD savedFlags_ = 0;
  LONG savedSteps_[2] = {};
};

TEST_F(NavigationTest, ShowAllFramesTheObjectsWithAMarginWithinTheProject) {
  AddObject(t0_, 1000, 9000);
  AddObject(t1_, 5000, 17000);
  // The frame spans the objects of both tracks, 1000 to 17000, so the left edge comes from one
  // track and the right edge from the other.
  ShowAllSection(vip_, 1, 0);
  EXPECT_EQ(Span(), std::make_pair(0, 18000)) << "margin 16000 / 16 = 1000 on each side";
  vip_->pi_Length = 17500;
  ShowAllSection(vip_, 1, 0);
  EXPECT_EQ(Span(), std::make_pair(0, 17500)) << "not past the project's end";
  // The earlier objects must go, or their start at 1000 would keep the frame at the project's
  // beginning and the left margin of 2500 less... could not show: 56000 - 40000 is again 16000,
  // giving 1000 on each side.
  ClearTrack(t0_);
  ClearTrack(t1_);
  vip_->pi_Length = 100000;
  AddObject(t0_, 40000, 56000);
  ShowAllSection(vip_, 1, 0);
  EXPECT_EQ(Span(), std::make_pair(39000, 57000));
  ShowAllSection(vip_, 0, 0);
  EXPECT_EQ(Span(), std::make_pair(0, 100000)) << "without objects: the whole project";
}

TEST_F(NavigationTest, MovesPastTheEndGrowTheVipWithOneUndoStep) {
  // The section is 8000 wide and moves by its own width, which takes its end 6000 past the
  // project. The length grows to exactly the new section end, not by a fixed amount.
  SetSpan(90000, 98000);
  SectionRightBy(vip_, 8000);
  EXPECT_EQ(Span(), std::make_pair(98000, 106000));
  EXPECT_EQ(vip_->pi_Length, 106000);
  EXPECT_EQ(NewestUndoName(vip_), "Change VIP length");
  // Zooming out makes the section half as wide again, 80000 to 120000. It cannot extend to the
  // left of 0, so the whole result lies to the right and the VIP grows from 106000 to hold it.
  SetSpan(0, 80000);
  ZoomOutSection(vip_);
  EXPECT_EQ(Span(), std::make_pair(0, 120000));
  EXPECT_EQ(vip_->pi_Length, 120000);
  // Inside the project nothing grows.
  SetSpan(1000, 2000);
  SectionRightBy(vip_, 1000);
  EXPECT_EQ(Span(), std::make_pair(2000, 3000));
  EXPECT_EQ(vip_->pi_Length, 120000);
}

// CenterSection on a section of 10000 in a project of 100000.
TEST_F(NavigationTest, CentringKeepsInsideTheProjectAndKeepsAVisiblePosition) {
  // The section is 10000 wide, so centring puts its start 5000 before the position: 50000 gives
  // 45000, while 95001 would end at 100001 and is pulled back by one. A result of 1 means the
  // section was set, even to the span it already had; 0 means it was left alone.
  const struct {
    LONG from, to, at;
    int keep;
    LONG first, last;
    int result;
    const char* what;
  } cases[] = {
      {0, 10000, 50000, 0, 45000, 55000, 1, "centred"},
      {0, 10000, 3000, 0, 0, 10000, 1, "not before the start"},
      {0, 10000, 95000, 0, 90000, 100000, 1, "at the end exactly"},
      {0, 10000, 95001, 0, 90000, 100000, 1, "past the end: ends at the end"},
      {40000, 50000, 45000, 1, 40000, 50000, 0, "kept: inside the section"},
      {40000, 50000, 40000, 1, 35000, 45000, 1, "the section's first sample is not inside"},
      {40000, 50000, 50000, 1, 45000, 55000, 1, "nor its end"},
      {40000, 50000, 45000, 0, 40000, 50000, 1, "without keep it is set again"},
  };
  for (const auto& c : cases) {
    SetSpan(c.from, c.to);
    EXPECT_EQ(CenterSection(vip_, nullptr, c.at, 0, c.keep), c.result) << c.what;
    EXPECT_EQ(Span(), std::make_pair(c.first, c.last)) << c.what;
    // SetSpan does not touch the second track, so after a result of 0 that track still shows the
    // span of an earlier case, here 90000, and there is nothing to compare.
    if (c.result) {
      EXPECT_EQ(t1_->si_Displays[0].di_FirstSample, c.first) << "the other tracks follow: " << c.what;
    }
  }
  // Zoom levels: a VIP as long as the level keeps its length and section start.
  SetSpan(10000, 20000);
  // At this rate 10 seconds are 100000 samples, exactly the length of the VIP, which is the limit
  // case between growing and fitting.
  vip_->pi_Rate = 10000;
  ZoomToSeconds(vip_, 10);
  EXPECT_EQ(vip_->pi_Length, 100000);
  EXPECT_EQ(Span(), std::make_pair(0, 100000)) << "no growth: the section moves to stay within the project";
  // One second is 10000 samples here. Begun at 95000 the section would end at 105000, so it is
  // shifted back until its end meets the project's end.
  SetSpan(95000, 96000);
  vip_->pi_Length = 100000;
  ZoomToSeconds(vip_, 1);
  EXPECT_EQ(Span(), std::make_pair(90000, 100000)) << "within the project";
}

TEST_F(NavigationTest, AWaveProjectStopsAtItsEnd) {
  SampleInfo* channel = source_;
  // A full move by 8000 would end at 206000. Unlike a VIP, the wave project does not grow: the
  // section keeps its width of 8000 and moves by only the 2000 samples that are left.
  channel->si_Displays[0].di_FirstSample = 190000;
  channel->si_Displays[0].di_LastSample = 198000;
  wave_->pi_CurrentDisplay = 0;
  SectionRightBy(wave_, 8000);
  EXPECT_EQ(channel->si_Displays[0].di_FirstSample, 192000);
  EXPECT_EQ(channel->si_Displays[0].di_LastSample, 200000);
  EXPECT_EQ(wave_->pi_Length, kWaveLength);
}

// The searches return distances from the given position, not positions: from 100 the border at
// 1000 gives 900. On one track the visiting order decides, even if a later object has a nearer
// border; only the comparison between tracks looks for the smallest distance.
TEST_F(NavigationTest, WithinATrackTheFirstObjectInListOrderDecidesTheBorder) {
  AddObject(t0_, 0, 1000);
  AddObject(t0_, 500, 600);
  EXPECT_EQ(NextBorderOnTrack(t0_, 100), 900) << "the first object offers 1000, not the later 500";
  EXPECT_EQ(NextObjectBorder(vip_, 100), 900);
  // Over the tracks the nearest wins.
  AddObject(t1_, 700, 800);
  EXPECT_EQ(NextObjectBorder(vip_, 100), 600);
  // Backwards the objects are visited from the last one.
  EXPECT_EQ(PrevBorderOnTrack(t0_, 900), 300) << "the last object offers its right border 600";
  // The second track's border at 800 is 100 away and beats the 300 offered by the first track. A
  // distance of 0 is the answer when no border is found.
  EXPECT_EQ(PrevObjectBorder(vip_, 900), 100);
  EXPECT_EQ(NextObjectBorder(vip_, 5000), 0) << "nothing after the last border";
}

TEST_F(NavigationTest, SnapTakesOnlyStrictlyNearerCandidates) {
  // The dragged object carries the flag that is passed as the mask, so its own start at 10000 is
  // skipped. Otherwise that start, only 100 away from 10100, would hold the object in place; with
  // the mask the answer is 300, to 10400.
  PlayListEntry* dragged = AddObject(t0_, 10000, 20000, 1000, OF_SELECTED);
  AddObject(t1_, 10400, 30000);
  // Own edges are masked out: the nearest is the other track's start.
  EXPECT_EQ(SnapDelta(vip_, nullptr, 10100, OF_SELECTED, 0, 0, 10100, dragged), 300);
  EXPECT_EQ(SnapDelta(vip_, nullptr, 10100, 0, 0, 0, 10100, dragged), -100);
  // A marker without the no-snap bit is a target; with it, it is not.
  AddMarker(10350, kMarkerNoSnap);
  EXPECT_EQ(SnapDelta(vip_, nullptr, 10100, OF_SELECTED, 0, 0, 10100, dragged), 300);
  AddMarker(10200);
  EXPECT_EQ(SnapDelta(vip_, nullptr, 10100, OF_SELECTED, 0, 0, 10100, dragged), 100);
  // Equal distances on both sides: the one found first (the object) wins.
  EXPECT_EQ(SnapDelta(vip_, nullptr, 10300, OF_SELECTED, 0, 0, 10300, dragged), 100);
  // Near the project start the start is the target.
  EXPECT_EQ(SnapDelta(vip_, nullptr, 40, 0, 0, 0, 40, nullptr), -40);
  // With the range its borders count.
  vip_->pi_RangeInfo.ri_Left = 10090;
  // The right border is far off, so the left one at 10090 decides: it is 10 away and beats the
  // marker's 100. Range borders count only in the call that passes 1 for them.
  vip_->pi_RangeInfo.ri_Right = 50000;
  EXPECT_EQ(SnapDelta(vip_, nullptr, 10100, OF_SELECTED, 0, 1, 10100, dragged), -10);
  EXPECT_EQ(GetFirstSelectedStart(vip_), 10000);
}

TEST_F(NavigationTest, ALoopObjectOffersItsRepetitionsEvenWhenMasked) {
  // Loop of 1000 samples from source 1000; the object starts playing at the
  // loop start, so the repetitions fall at 10000, 11000, 12000, ...
  PlayListEntry* loop = AddObject(t0_, 10000, 15000, 1000, OF_SELECTED | OF_LOOP);
  loop->ple_LoopStart = 1000;
  loop->ple_LoopEnd = 2000;
  // The repetition at 13000 is 100 ahead. The object's own edges at 10000 and 15000 are masked by
  // its selection, which is why the next call, without loops, goes all the way back to 0 although
  // both edges are nearer.
  EXPECT_EQ(SnapDeltaOnTrack(vip_, t0_, 12900, 100000, OF_SELECTED, 0, 0), 100);
  EXPECT_EQ(SnapDeltaOnTrack(vip_, t0_, 12900, 100000, OF_SELECTED, 0, 1), -12900) << "no loops: only the start is left";
}

// Object moves take their step from the two settings fixed by the base fixture, so the results are
// 4410 or 8820, negative to the left, unless a limit shortens them.
class KeyMovesTest : public NavigationTest {};

// The commands build on one another: 10000-20000 becomes 10000-24410, then 14410-28820, then
// 5590-20000 and finally 14410-20000. Edge commands change one border, object commands shift both.
TEST_F(KeyMovesTest, OneSelectedObjectIsBothLeftAndRight) {
  PlayListEntry* o = AddObject(t0_, 10000, 20000, 1000, OF_SELECTED);
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33385), 4410);  // Move Object End Right
  EXPECT_EQ(o->ple_EndZeit, 24410);
  EXPECT_EQ(NewestUndoName(vip_), "Move Object End");
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33412), 4410);  // Move right Object Right
  EXPECT_EQ(o->ple_StartZeit, 14410);
  EXPECT_EQ(o->ple_EndZeit, 28820);
  EXPECT_EQ(NewestUndoName(vip_), "Move Objects");
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33408), -8820);  // Move Object Left, step 2
  EXPECT_EQ(o->ple_StartZeit, 5590);
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33401), 8820);  // Move Object Start Right, step 2
  EXPECT_EQ(o->ple_StartZeit, 14410);
  EXPECT_EQ(o->ple_EndZeit, 20000);
  EXPECT_EQ(NewestUndoName(vip_), "Move Object Start");
}

TEST_F(KeyMovesTest, MoveCrossfadeShiftsTheTouchingEdgesTogether) {
  // The two objects touch at 20000 and both are selected, so the earlier one serves as left object
  // and the later one as right. Their outer borders must stay where they are.
  PlayListEntry* a = AddObject(t0_, 10000, 20000, 1000, OF_SELECTED);
  PlayListEntry* b = AddObject(t0_, 20000, 30000, 50000, OF_SELECTED);
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33416), 4410);  // Move Crossfade Right
  EXPECT_EQ(a->ple_StartZeit, 10000);
  EXPECT_EQ(a->ple_EndZeit, 24410);
  EXPECT_EQ(b->ple_StartZeit, 24410);
  EXPECT_EQ(b->ple_EndZeit, 30000);
  EXPECT_EQ(NewestUndoName(vip_), "Move Object End");
  // The move rows act on one side only.
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33411), -4410);  // Move right Object Left
  EXPECT_EQ(a->ple_StartZeit, 10000);
  EXPECT_EQ(b->ple_StartZeit, 20000);
}

TEST_F(KeyMovesTest, ALockedObjectStaysUnlessAltIsHeld) {
  g_Settings.Flags |= kDisableMovingFlag;
  PlayListEntry* o = AddObject(t0_, 10000, 20000, 1000, OF_SELECTED | OF_LOCKED);
  // The list is emptied first so that a count of 0 afterwards can only mean that the refused
  // command stored nothing.
  ClearUndoSnapshots(vip_, 0);
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33390), 0);
  EXPECT_EQ(o->ple_StartZeit, 10000);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 0) << "no undo step for nothing done";
  host::SetKeyState(VK_MENU, true);
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33390), -4410);
  EXPECT_EQ(o->ple_StartZeit, 5590);
}

TEST_F(KeyMovesTest, MovesStopAtTheProjectStart) {
  // A full step would put the start at -1410. The move is cut to the 3000 available and the return
  // value tells the distance really moved, so a second try returns 0.
  PlayListEntry* o = AddObject(t0_, 3000, 8000, 1000, OF_SELECTED);
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33390), -3000);
  EXPECT_EQ(o->ple_StartZeit, 0);
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33390), 0);
}

TEST_F(KeyMovesTest, VolumeStepsScaleAndTruncate) {
  PlayListEntry* o = AddObject(t0_, 10000, 20000, 1000, OF_SELECTED);
  const struct {
    UINT id;
    LONG before, after;
  } cases[] = {
      {33423, 1000, 1121},   // Increase Left Volume, step 2: x1.122
      {33424, 1000, 891},    // Decrease Left Volume, step 2
      {33419, 1000, 1011},   // step 1: x1.0116
      {33422, 1000, 988},    // Decrease Right Volume, step 1
  };
  for (const auto& c : cases) {
    // Each factor must apply to 1000, not to the result of the case before. Results are cut, not
    // rounded: 1000 x 1.0116 is 1011.6 and ends as 1011.
    o->ple_Volume = c.before;
    RunKeyMoveCommand(vip_, c.id);
    EXPECT_EQ(o->ple_Volume, c.after) << c.id;
  }
  EXPECT_EQ(NewestUndoName(vip_), "Change Object Volume");
}

TEST_F(KeyMovesTest, FadeStepsChangeTheFadeLengths) {
  PlayListEntry* o = AddObject(t0_, 10000, 40000, 1000, OF_SELECTED);
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33386), 4410);  // Start Offset Right: longer fade-in
  EXPECT_EQ(o->ple_FadeInLength, 4410);
  EXPECT_EQ(NewestUndoName(vip_), "Change Object FadeIn");
  // The sign gives the direction on the time line, not the change in length: going left by 4410
  // makes the fade-out 4410 longer.
  EXPECT_EQ(RunKeyMoveCommand(vip_, 33388), -4410);  // End Offset Left: longer fade-out
  EXPECT_EQ(o->ple_FadeOutLength, 4410);
  EXPECT_EQ(NewestUndoName(vip_), "Change Object FadeOut");
}

TEST_F(KeyMovesTest, TheCrossfadeEditorMovesTheEdgesWithoutAnUndoStep) {
  PlayListEntry* a = AddObject(t0_, 10000, 20000, 1000, OF_SELECTED);
  PlayListEntry* b = AddObject(t0_, 20000, 30000, 50000, OF_SELECTED);
  ClearUndoSnapshots(vip_, 0);
  EXPECT_EQ(MoveCrossfade(vip_, 3000), 3000);
  EXPECT_EQ(a->ple_EndZeit, 23000);
  EXPECT_EQ(b->ple_StartZeit, 23000);
  EXPECT_EQ(b->ple_EndZeit, 30000);
  EXPECT_EQ(MoveCrossfade(vip_, -1000), -1000);
  EXPECT_EQ(a->ple_EndZeit, 22000);
  EXPECT_EQ(b->ple_StartZeit, 22000);
  // The right object's start cannot pass its end.
  const LONG far = MoveCrossfade(vip_, 50000);
  EXPECT_GT(far, 0);
  EXPECT_LT(far, 50000);
  EXPECT_LE(b->ple_StartZeit, b->ple_EndZeit);
  EXPECT_EQ(a->ple_EndZeit, b->ple_StartZeit) << "both edges by the step held back";
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 0);
  a->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  b->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  EXPECT_EQ(MoveCrossfade(vip_, 1000), 0) << "nothing selected";
}

TEST_F(KeyMovesTest, TheCrossfadeFadesChangeTogether) {
  PlayListEntry* a = AddObject(t0_, 10000, 20000, 1000, OF_SELECTED);
  PlayListEntry* b = AddObject(t0_, 15000, 30000, 50000, OF_SELECTED);
  // The last argument chooses whether the left object's fade-out changes along with the right
  // object's fade-in. The objects overlap from 15000 to 20000.
  EXPECT_EQ(ChangeCrossfadeFades(vip_, 2000, 1), 2000);
  EXPECT_EQ(b->ple_FadeInLength, 2000);
  EXPECT_EQ(a->ple_FadeOutLength, 2000);
  EXPECT_TRUE(b->ple_Flags & OF_CROSSFADE) << "a lengthened fade-in forms a crossfade";
  EXPECT_FALSE(a->ple_Flags & OF_CROSSFADE);
  EXPECT_EQ(ChangeCrossfadeFades(vip_, -500, 1), -500);
  EXPECT_EQ(b->ple_FadeInLength, 1500);
  EXPECT_EQ(a->ple_FadeOutLength, 1500);
  EXPECT_EQ(ChangeCrossfadeFades(vip_, 1000, 0), 1000);
  EXPECT_EQ(b->ple_FadeInLength, 2500);
  EXPECT_EQ(a->ple_FadeOutLength, 1500) << "without both only the fade-in";
  // A fade-out cannot grow past its object: the fade-in is held to the same.
  const LONG step = ChangeCrossfadeFades(vip_, 20000, 1);
  EXPECT_GT(step, 0);
  EXPECT_LT(step, 20000);
  EXPECT_EQ(b->ple_FadeInLength, 2500 + step);
  EXPECT_EQ(a->ple_FadeOutLength, 1500 + step);
}

}  // namespace
