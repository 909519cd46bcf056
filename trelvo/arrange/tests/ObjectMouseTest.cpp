// Objects edited with the mouse through the view's handlers: what a press
// hits and selects, what a drag changes (and what a lock refuses), the undo
// text of the release, linked movement and the lasso. The tracks are laid
// out as a window would lay them: 1000 pixels for 100000 samples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/LinkedMoves.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ObjectHandles.h"
#include "trelvo/arrange/ObjectMouse.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/ScrollZoom.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/store/ViewMapping.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

// Rows are 80 pixels apart and 70 high, so the tracks start at y 40, 120 and 200 with 10 empty
// pixels between them.
constexpr LONG kLeft = 100, kTop = 40, kWidth = 1000, kHeight = 70, kRow = 80;
constexpr LONG kSpan = 100000;  // samples across the display: 100 per pixel

// No window is needed: the tests call the view's press, move and release handlers with pixel
// positions and then read the objects, the undo list and the drag state. That drag state, the
// mouse modes and the draw flags are global, so whatever a test changes there has to be put back.
class ObjectMouseTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    savedMode_ = g_Settings.MouseMode;
    savedObjectMode_ = g_Settings.ObjectMode;
    g_Settings.MouseMode = MOUSE_OBJECTS;
    g_Settings.ObjectMode = OM_NORMAL;
    // With 0 the whole body of an object can be grabbed; the lower strip test sets 1.
    g_ObjectGrabZone = 0;
    vip_ = MakeVip(3);
    ASSERT_NE(vip_, nullptr);
    Layout(vip_);
  }
  void TearDown() override {
    // A test that stopped at a failed assertion may leave a drag open. It is given up while vip_
    // still exists, so this comes before the base class's TearDown.
    CancelObjectDrag();
    g_Settings.MouseMode = savedMode_;
    g_Settings.ObjectMode = savedObjectMode_;
    g_ObjectGrabZone = 0;
    ArrangeFixture::TearDown();
  }

  // Fills display 0 by hand for three tracks. The end of the visible tracks is exclusive, so 0 and
  // 3 mean tracks 0 to 2.
  static void Layout(ProjektInfo* p) {
    p->pi_Displays = 1;
    p->pi_VisibleStartChannels[0] = 0;
    p->pi_VisibleEndChannels[0] = 3;
    LONG i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i) {
      DisplayInfo& d = t->si_Displays[0];
      // The display is cleared first, so fields not set below are zero and nothing stays from an
      // earlier layout.
      d = DisplayInfo{};
      d.di_Left = kLeft;
      d.di_Top = kTop + i * kRow;
      d.di_Width = kWidth;
      d.di_Height = kHeight;
      // The full 16-bit range from top to bottom puts value 0 at the middle of the track, which
      // Mid() gives to within a pixel.
      d.di_TopValue = 32767;
      d.di_BottomValue = -32768;
      d.di_FirstSample = 0;
      d.di_LastSample = kSpan;
    }
  }
  // x of a sample; y of a track's middle and of its lowest pixel row.
  static LONG X(LONG sample) { return kLeft + sample * kWidth / kSpan; }
  // Gives y 75, 155 and 235 for the three tracks.
  static LONG Mid(LONG track) { return kTop + track * kRow + kHeight / 2; }
  static LONG Low(LONG track) { return kTop + track * kRow + kHeight - 2; }

  // Makes two moves, one to the halfway point and one to the end. The halfway move matters to some
  // tests: it sets a point of its own when a curve is drawn, and it may pass over another track.
  // Where a single jump is needed, the handlers are called directly.
  void Drag(POINT from, POINT to, UINT flags = 0) {
    ViewLButtonDown(vip_, from.x, from.y, MK_LBUTTON | flags);
    ViewMouseMove(vip_, (from.x + to.x) / 2, (from.y + to.y) / 2, false, MK_LBUTTON | flags, true, true);
    ViewMouseMove(vip_, to.x, to.y, false, MK_LBUTTON | flags, true, true);
    ViewLButtonUp(vip_, to.x, to.y, flags);
  }
  static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Handle rectangles are stored by ComputeAllObjectHandles and only looked up afterwards, so they
  // are worked out afresh here. A rectangle fetched before an object or a draw flag changed may be
  // out of date.
  RECT Handle(PlayListEntry* o, int kind) {
    ComputeAllObjectHandles(vip_);
    return GetObjectHandle(o, 0, kind);
  }
  static std::string StatusText() {
    return g_MainFrame ? g_MainFrame->GetStatusPaneText(0) : "";
  }
  // Counts the undo steps by walking the snapshot list, so that a test can show that a refused
  // drag added none.
  static LONG Snapshots(ProjektInfo* p) {
    LONG n = 0;
    for (auto* s = FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots); s; s = NextEntry(s)) ++n;
    return n;
  }

  ProjektInfo* vip_ = nullptr;
  LONG savedMode_ = 0, savedObjectMode_ = 0;
};

// ---- Press: hit test and selection ---------------------------------------------------

TEST_F(ObjectMouseTest, AFadeHandleOverTheNextObjectsBodyWinsEvenAtItsRightAndBottomEdgePixel) {
  // a covers 0..40000 with a fade-out of 10000, so its fade starts at 30000, exactly where b
  // begins, at pixel 400. Both a's handle and b's body lie there, and the handle has to win.
  SampleInfo* t = Track(vip_, 0);
  // a crossfades into b: a's fade-out handle ends on b's first pixel.
  PlayListEntry* a = AddObject(t, 0, 40000);
  a->ple_FadeOutLength = 10000;
  // The positions derived from a fade are brought up to date after its length changes: 0x20 goes
  // with the fade-out here, 0x10 with the fade-in below, and 0x30 is used where both changed.
  UpdateObjectPositions(a, 0x20, OP_ARRANGEMENT);
  PlayListEntry* b = AddObject(t, 30000, 60000, 1000, OF_CROSSFADE);
  b->ple_FadeInLength = 10000;
  UpdateObjectPositions(b, 0x10, OP_ARRANGEMENT);
  UpdateTrackOverlaps(vip_, t);
  const RECT r = Handle(a, HK_FADE_OUT);
  ASSERT_TRUE(IsHandlePresent(r));
  ASSERT_GE(r.right, X(b->ple_StartZeit)) << "the handle reaches b's body";
  // A RECT's right and bottom usually lie just outside it. The hit test counts them as inside,
  // which the second point checks.
  for (POINT at : {Middle(r), POINT{r.right, r.bottom}}) {
    ViewLButtonDown(vip_, at.x, at.y, MK_LBUTTON);
    EXPECT_EQ(GetObjectDragState().od_Grabbed, a) << at.x << "," << at.y;
    EXPECT_EQ(GetObjectDragState().od_Mode, ODM_FADE_OUT);
    ViewLButtonUp(vip_, at.x, at.y, 0);
  }
  // One pixel further right and lower is b's body.
  ViewLButtonDown(vip_, r.right + 1, r.bottom + 1, MK_LBUTTON);
  EXPECT_EQ(GetObjectDragState().od_Grabbed, b);
  EXPECT_EQ(GetObjectDragState().od_Mode, ODM_MOVE);
  ViewLButtonUp(vip_, r.right + 1, r.bottom + 1, 0);
}

// a and b share group 7 and c is in no group. A press on a's lock button therefore locks a and b
// but not c, while the selection is cleared on all three.
TEST_F(ObjectMouseTest, TheLockButtonLocksTheWholeGroupAndDeselectsEverything) {
  // The flag words are kept by draw mode, so the one changed has to be that of the mode this
  // project uses.
  const LONG mode = ProjectDrawMode(vip_);
  const DWORD saved = g_ObjectDefWords[mode];
  g_ObjectDefWords[mode] |= 0x20000;  // lock buttons shown
  PlayListEntry* a = AddObject(Track(vip_, 0), 0, 40000, 1000, 0, 7);
  PlayListEntry* b = AddObject(Track(vip_, 1), 0, 40000, 1000, OF_SELECTED, 7);
  PlayListEntry* c = AddObject(Track(vip_, 2), 0, 40000, 1000, OF_SELECTED);
  const RECT lock = Handle(a, HK_LOCK);
  // The flag is put back before the assertion and set again after it, so a failure there leaves
  // the global word unchanged.
  g_ObjectDefWords[mode] = saved;
  ASSERT_TRUE(IsHandlePresent(lock));
  g_ObjectDefWords[mode] |= 0x20000;
  const POINT at = Middle(lock);
  ViewLButtonDown(vip_, at.x, at.y, MK_LBUTTON);
  ViewLButtonUp(vip_, at.x, at.y, 0);
  EXPECT_TRUE(a->ple_Flags & OF_LOCKED);
  EXPECT_TRUE(b->ple_Flags & OF_LOCKED);
  EXPECT_FALSE(c->ple_Flags & OF_LOCKED);
  for (PlayListEntry* o : {a, b, c}) EXPECT_FALSE(o->ple_Flags & OF_SELECTED);
  // A press on the lock button is finished at once: it arms no drag, so moving the mouse
  // afterwards could not shift the object.
  EXPECT_FALSE(GetObjectDragState().od_Armed);
  // Again: the group is unlocked.
  ViewLButtonDown(vip_, at.x, at.y, MK_LBUTTON);
  ViewLButtonUp(vip_, at.x, at.y, 0);
  g_ObjectDefWords[mode] = saved;
  EXPECT_FALSE(a->ple_Flags & OF_LOCKED);
  EXPECT_FALSE(b->ple_Flags & OF_LOCKED);
}

// The box runs from the start of a to the end of c, 10000..60000, over tracks 0 to 2. The object
// at 30000..40000 lies wholly inside; the one at 70000..90000 does not.
TEST_F(ObjectMouseTest, ShiftClickSelectsTheBoxOfTheSelectionAndTheObjectAcrossTracks) {
  PlayListEntry* a = AddObject(Track(vip_, 0), 10000, 20000, 1000, OF_SELECTED);
  PlayListEntry* inside = AddObject(Track(vip_, 1), 30000, 40000);
  PlayListEntry* outside = AddObject(Track(vip_, 1), 70000, 90000);  // ends past the box
  PlayListEntry* c = AddObject(Track(vip_, 2), 50000, 60000);
  ViewLButtonDown(vip_, X(55000), Mid(2), MK_LBUTTON | MK_SHIFT);
  ViewLButtonUp(vip_, X(55000), Mid(2), MK_SHIFT);
  for (PlayListEntry* o : {a, inside, c}) EXPECT_TRUE(o->ple_Flags & OF_SELECTED) << o->ple_StartZeit;
  EXPECT_FALSE(outside->ple_Flags & OF_SELECTED);
  // A plain click on an unselected object selects it alone.
  ViewLButtonDown(vip_, X(80000), Mid(1), MK_LBUTTON);
  ViewLButtonUp(vip_, X(80000), Mid(1), 0);
  for (PlayListEntry* o : {a, inside, c}) EXPECT_FALSE(o->ple_Flags & OF_SELECTED);
  EXPECT_TRUE(outside->ple_Flags & OF_SELECTED);
  // A press on empty track space deselects.
  ViewLButtonDown(vip_, X(95000), Mid(0), MK_LBUTTON);
  ViewLButtonUp(vip_, X(95000), Mid(0), 0);
  EXPECT_FALSE(outside->ple_Flags & OF_SELECTED);
}

// The row ends before y 110, so the strip is y 102 to 109. A press at 101 arms nothing, while one
// at 102 starts a move, and 50 pixels take the object from 10000 to 15000.
TEST_F(ObjectMouseTest, InTheLowerStripGrabZoneOnlyTheLowestEightPixelsStartAMove) {
  g_ObjectGrabZone = 1;
  PlayListEntry* o = AddObject(Track(vip_, 0), 10000, 40000);
  const LONG bottom = kTop + kHeight;
  ViewLButtonDown(vip_, X(20000), bottom - 9, MK_LBUTTON);
  EXPECT_FALSE(GetObjectDragState().od_Armed);
  ViewLButtonUp(vip_, X(20000), bottom - 9, 0);
  Drag(POINT{X(20000), bottom - 8}, POINT{X(20000) + 50, bottom - 8});
  EXPECT_EQ(o->ple_StartZeit, 15000);
}

// The cut falls at the clicked sample: pixel X(25000) turns 10000..40000 into 10000..25000 and
// 25000..40000, with no gap or overlap.
TEST_F(ObjectMouseTest, ACutModeClickSplitsTheObjectUnderItAndEmptySpaceSplitsNothing) {
  g_Settings.MouseMode = MOUSE_CUT;
  SampleInfo* t = Track(vip_, 0);
  AddObject(t, 10000, 40000);
  ViewLButtonDown(vip_, X(60000), Mid(0), MK_LBUTTON);
  ViewLButtonUp(vip_, X(60000), Mid(0), 0);
  EXPECT_EQ(Spans(t), (std::vector<std::pair<LONG, LONG>>{{10000, 40000}}));
  ViewLButtonDown(vip_, X(25000), Mid(0), MK_LBUTTON);
  ViewLButtonUp(vip_, X(25000), Mid(0), 0);
  EXPECT_EQ(Spans(t), (std::vector<std::pair<LONG, LONG>>{{10000, 25000}, {25000, 40000}}));
}

TEST_F(ObjectMouseTest, InUniversalModeTheUpperHalfMarksRangesAndTheLowerHalfMovesObjects) {
  // Universal mode decides by the height of the press within the track.
  g_Settings.MouseMode = 2054;
  PlayListEntry* o = AddObject(Track(vip_, 0), 10000, 60000);
  // y 50 is above the middle at 75, so this drag marks the range 20000..40000 and leaves the
  // object under it alone. Low(0) is y 108, and from there 30 pixels move the object by 3000.
  const LONG upper = kTop + 10;
  Drag(POINT{X(20000), upper}, POINT{X(40000), upper});
  EXPECT_EQ(o->ple_StartZeit, 10000);
  EXPECT_EQ(vip_->pi_RangeInfo.ri_Left, 20000);
  EXPECT_EQ(vip_->pi_RangeInfo.ri_Right, 40000);
  Drag(POINT{X(20000), Low(0)}, POINT{X(20000) + 30, Low(0)});
  EXPECT_EQ(o->ple_StartZeit, 13000);
}

// ---- Drag and release ------------------------------------------------------------------

TEST_F(ObjectMouseTest, EachDragChangesItsValueAndTheReleaseNamesTheUndoStep) {
  // A pixel is 100 samples, so dx times 100 is the expected change. A negative dx on the fade-out
  // handle lengthens the fade: 2000 + 50 x 100 = 7000.
  struct Case {
    const char* name;
    int handle;  // HK_COUNT: the body
    LONG dx, dy;
    const char* undo;
  } cases[] = {
      {"move", HK_COUNT, 100, 0, "Move Objects"},
      {"start edge", HK_START, 30, 0, "Move Object Start"},
      {"end edge", HK_END, -40, 0, "Move Object End"},
      {"fade-in", HK_FADE_IN, 50, 0, "Change Object FadeIn"},
      {"fade-out", HK_FADE_OUT, -50, 0, "Change Object FadeOut"},
      {"volume", HK_VOLUME, 0, -10, "Change Object Volume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleInfo* t = Track(vip_, 0);
    // The cases share one track, so the object of the case before has to go, or the drag could hit
    // it or overlap with it.
    ClearTrack(t);
    PlayListEntry* o = AddObject(t, 20000, 60000, 1000, OF_SELECTED);
    o->ple_FadeInLength = 2000;
    o->ple_FadeOutLength = 2000;
    UpdateObjectPositions(o, 0x30, OP_ARRANGEMENT);
    UpdateTrackOverlaps(vip_, t);
    // A copy of the whole entry, taken after the positions were updated, so the differences below
    // come from the drag alone.
    const PlayListEntry before = *o;
    POINT from{X(40000), Mid(0)};
    if (c.handle != HK_COUNT) {
      const RECT r = Handle(o, c.handle);
      ASSERT_TRUE(IsHandlePresent(r));
      from = Middle(r);
    }
    Drag(from, POINT{from.x + c.dx, from.y + c.dy});
    EXPECT_EQ(NewestUndoName(vip_), c.undo);
    switch (c.handle) {
      case HK_COUNT:
        EXPECT_EQ(o->ple_StartZeit, before.ple_StartZeit + c.dx * 100);
        EXPECT_EQ(o->ple_EndZeit, before.ple_EndZeit + c.dx * 100);
        EXPECT_EQ(o->ple_SourceStart, before.ple_SourceStart);
        break;
      case HK_START:
        EXPECT_EQ(o->ple_StartZeit, before.ple_StartZeit + c.dx * 100);
        // The source start moves with the object's start, so the audio that remains keeps its
        // place in time.
        EXPECT_EQ(o->ple_SourceStart, before.ple_SourceStart + c.dx * 100);
        EXPECT_EQ(o->ple_EndZeit, before.ple_EndZeit);
        break;
      case HK_END:
        EXPECT_EQ(o->ple_EndZeit, before.ple_EndZeit + c.dx * 100);
        EXPECT_EQ(o->ple_StartZeit, before.ple_StartZeit);
        break;
      case HK_FADE_IN:
        EXPECT_EQ(o->ple_FadeInLength, before.ple_FadeInLength + c.dx * 100);
        EXPECT_EQ(o->ple_StartZeit, before.ple_StartZeit);
        break;
      case HK_FADE_OUT:
        EXPECT_EQ(o->ple_FadeOutLength, before.ple_FadeOutLength - c.dx * 100);
        EXPECT_EQ(o->ple_EndZeit, before.ple_EndZeit);
        break;
      // Only the undo name is checked for the volume here; its value has a test of its own.
      default:
        break;
    }
  }
}

// The object is grabbed in its middle at 40000, yet the display has to show its start, 20000 + 100
// x 100 = 30000, and not the mouse position.
TEST_F(ObjectMouseTest, AMoveDragPublishesTheObjectsStartToTheTimeDisplay) {
  SampleInfo* t = Track(vip_, 0);
  PlayListEntry* o = AddObject(t, 20000, 60000, 1000, OF_SELECTED);
  UpdateTrackOverlaps(vip_, t);
  vip_->pi_TimeFormat = TF_SAMPLES;
  // The time display is opened with this project as the active one. The project active before is
  // set again ahead of the final check, so a wrong text can't leave the wrong one active.
  ProjektInfo* active = GetActiveProject();
  SetActiveProject(vip_);
  ShowTimeDisplay();
  ASSERT_NE(GetTimeDisplayWindow(), nullptr);
  Drag(POINT{X(40000), Mid(0)}, POINT{X(40000) + 100, Mid(0)});
  EXPECT_EQ(o->ple_StartZeit, 30000);
  // The row has to be read before the window is closed.
  const std::string row = TimeDisplayRowCells(0);
  CloseTimeDisplay();
  SetActiveProject(active);
  EXPECT_EQ(row, "St.       30.000");  // samples, with the thousands point
}

// The volume of the grabbed object gives the ratio, and the other selected objects are scaled by
// it, not raised by the same amount.
TEST_F(ObjectMouseTest, AVolumeDragScalesTheSelectionAndNeverGoesBelowZero) {
  SampleInfo* t = Track(vip_, 0);
  PlayListEntry* a = AddObject(t, 20000, 60000, 1000, OF_SELECTED);
  PlayListEntry* b = AddObject(Track(vip_, 1), 20000, 60000, 1000, OF_SELECTED);
  b->ple_Volume = 30000;
  const POINT at = Middle(Handle(a, HK_VOLUME));
  ViewLButtonDown(vip_, at.x, at.y, MK_LBUTTON);
  ASSERT_EQ(GetObjectDragState().od_Mode, ODM_VOLUME);
  ViewMouseMove(vip_, at.x, at.y - 7, false, MK_LBUTTON, true, true);
  // 7 pixels up of 70: 65536 x 7 / 70 x 4 / 3 = 8737.
  EXPECT_EQ(a->ple_Volume, 65535 + 8737);
  // 30000 x 74272 is 2228160000, more than a 32-bit LONG holds, hence the 64-bit product. The
  // result is 33999.
  EXPECT_EQ(b->ple_Volume, static_cast<LONG>(30000LL * (65535 + 8737) / 65535));
  // Far down (over the next track): the volume stops at 0.
  ViewMouseMove(vip_, at.x, at.y + 30, false, MK_LBUTTON, true, true);
  // 80 pixels down is a change of about 99864, more than the 65535 the drag started with, so the
  // value would be negative without the stop at 0. The ratio is then 0 as well, and b follows.
  ViewMouseMove(vip_, at.x, at.y + 80, false, MK_LBUTTON, true, true);
  EXPECT_EQ(a->ple_Volume, 0);
  EXPECT_EQ(b->ple_Volume, 0);
  ViewLButtonUp(vip_, at.x, at.y + 80, 0);
  EXPECT_EQ(NewestUndoName(vip_), "Change Object Volume");
}

// A lock on the object and a lock on its track have to act alike: the object stays at 20000 and
// the same text appears.
TEST_F(ObjectMouseTest, ALockedObjectOrTrackRefusesTheMoveWithTheStatusText) {
  struct Case {
    const char* name;
    DWORD objectFlags, trackFlags;
  } cases[] = {{"object", OF_LOCKED, 0}, {"track", 0, TF_TRACK_LOCKED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleInfo* t = Track(vip_, 0);
    ClearTrack(t);
    t->si_TrackFlags = c.trackFlags;
    PlayListEntry* o = AddObject(t, 20000, 60000, 1000, c.objectFlags);
    // The status text is emptied for each case, so the message found later must come from this
    // drag and not from the case before.
    SetStatusPaneText("", 0, 0);
    const LONG snapshots = Snapshots(vip_);
    Drag(POINT{X(30000), Mid(0)}, POINT{X(30000) + 100, Mid(0)});
    EXPECT_EQ(o->ple_StartZeit, 20000);
    EXPECT_EQ(StatusText(), "Object(s) locked!");
    EXPECT_EQ(Snapshots(vip_), snapshots) << "a refused drag takes no undo step";
    // The track is unlocked again so the next case can test its own lock alone.
    t->si_TrackFlags = 0;
  }
}

TEST_F(ObjectMouseTest, ACtrlDragCopiesOnlyOnceTheMouseLeftThePressPoint) {
  // Six pixels across are needed before a Ctrl drag copies; five across are too few even with six
  // down.
  SampleInfo* t = Track(vip_, 0);
  PlayListEntry* o = AddObject(t, 20000, 60000, 1000, OF_SELECTED);
  // 5 pixels across and 6 down: no copy, nothing moves.
  Drag(POINT{X(30000), Mid(0)}, POINT{X(30000) + 5, Mid(0) + 6}, MK_CONTROL);
  EXPECT_EQ(Spans(t), (std::vector<std::pair<LONG, LONG>>{{20000, 60000}}));
  // A release without change after a Ctrl press toggled the selection.
  EXPECT_FALSE(o->ple_Flags & OF_SELECTED);
  // The release above switched the selection off, so it is set again before the second half.
  o->ple_Flags |= OF_SELECTED;
  // One pixel more across: the copy is made and moves.
  ViewLButtonDown(vip_, X(30000), Mid(0), MK_LBUTTON | MK_CONTROL);
  // A single move of 6 pixels, or 600 samples. The original keeps 20000..60000 and the copy takes
  // 20600..60600.
  ViewMouseMove(vip_, X(30000) + 6, Mid(0), false, MK_LBUTTON | MK_CONTROL, true, true);
  ViewLButtonUp(vip_, X(30000) + 6, Mid(0), MK_CONTROL);
  EXPECT_EQ(Spans(t), (std::vector<std::pair<LONG, LONG>>{{20000, 60000}, {20600, 60600}}));
  EXPECT_EQ(NewestUndoName(vip_), "Move Objects");
  EXPECT_FALSE(o->ple_Flags & OF_SELECTED) << "the copy carries the selection";
}

// The selected objects move as one block: a track change or a limit that one of them can't follow
// holds for the other too.
TEST_F(ObjectMouseTest, MovesStayOnTheTracksAndGrowTheProject) {
  vip_->pi_Length = 80000;
  PlayListEntry* a = AddObject(Track(vip_, 0), 20000, 60000, 1000, OF_SELECTED);
  PlayListEntry* b = AddObject(Track(vip_, 1), 20000, 60000, 1000, OF_SELECTED);
  // b one track up: a would leave the first track, so the tracks stay.
  Drag(POINT{X(30000), Mid(1)}, POINT{X(30000) + 10, Mid(0)});
  EXPECT_EQ(TrackIndexOfObject(vip_, a), 0);
  EXPECT_EQ(TrackIndexOfObject(vip_, b), 1);
  EXPECT_EQ(b->ple_StartZeit, 21000);
  // b down a track and right past the project's end: both move down.
  Drag(POINT{X(31000), Mid(1)}, POINT{X(31000) + 300, Mid(2)});
  EXPECT_EQ(TrackIndexOfObject(vip_, a), 1);
  EXPECT_EQ(TrackIndexOfObject(vip_, b), 2);
  EXPECT_EQ(b->ple_EndZeit, 91000);
  EXPECT_EQ(vip_->pi_Length, 113750);
  // Left past 0: the objects stop at 0.
  Drag(POINT{X(70000), Mid(2)}, POINT{X(0), Mid(2)});
  EXPECT_EQ(a->ple_StartZeit, 0);
  EXPECT_EQ(b->ple_StartZeit, 0);
}

TEST_F(ObjectMouseTest, WithMagneticSnapAMoveAcrossZeroStopsWhereItWas) {
  vip_->pi_SnapMode = 1;
  PlayListEntry* o = AddObject(Track(vip_, 0), 30000, 50000, 1000, OF_SELECTED);
  // One move only, unlike Drag, whose halfway move would already have shifted the object to a
  // valid place before zero is crossed.
  auto step = [&](LONG from, LONG to) {
    ViewLButtonDown(vip_, from, Mid(0), MK_LBUTTON);
    ViewMouseMove(vip_, to, Mid(0), false, MK_LBUTTON, true, true);
    ViewLButtonUp(vip_, to, Mid(0), 0);
  };
  // 350 pixels left would put the start at 30000 - 35000 = -5000. With snapping on, the object
  // stays at 30000 and is not pushed to 0.
  step(X(40000), X(40000) - 350);
  EXPECT_EQ(o->ple_StartZeit, 30000) << GetObjectDragState().od_Reference;
  // Near another object's end it snaps onto it.
  AddObject(Track(vip_, 1), 0, 10000);
  // The mouse leaves the start at 10500, which is 5 pixels from the other object's end at 10000.
  step(X(40000), X(40000) - 195);
  EXPECT_EQ(o->ple_StartZeit, 10000);
  // Markers are snap points too, and during a move the range ends.
  PlayListEntry* m = CreatePlayListEntry("TEST", __LINE__);
  ASSERT_NE(m, nullptr);
  // A marker is a point in time, so its start and end are the same.
  m->ple_StartZeit = m->ple_EndZeit = 50000;
  AddListTail(&vip_->pi_Markers, m, &vip_->pi_MarkerCount);
  // 10000 + 39500 = 49500, again 5 pixels short of the snap point.
  step(X(20000), X(20000) + 395);
  EXPECT_EQ(o->ple_StartZeit, 50000);
  vip_->pi_RangeInfo.ri_Left = 80000;
  vip_->pi_RangeInfo.ri_Right = 90000;
  // 50000 + 29500 = 79500, so the start snaps to the left end of the range.
  step(X(60000), X(60000) + 295);
  EXPECT_EQ(o->ple_StartZeit, 80000);
  // Farther than 10 pixels from every snap point: where the mouse put it.
  step(X(90000), X(90000) - 150);
  EXPECT_EQ(o->ple_StartZeit, 65000);
}

// The pitch is worked out from the distance to the press, 12 semitones for the full height of 70
// pixels. Small values are set to exactly 0, so the original pitch is easy to find again.
TEST_F(ObjectMouseTest, APitchDragNearZeroStaysAtExactlyZero) {
  g_Settings.MouseMode = 10246;  // pitch shift and time stretch
  PlayListEntry* o = AddObject(Track(vip_, 0), 20000, 60000, 1000, OF_SELECTED);
  // The pitch handle, at the height of pitch 0.
  const POINT at = Middle(Handle(o, HK_VOLUME));
  ASSERT_NEAR(at.y, Mid(0), 6);
  const LONG x = at.x, y = at.y;
  ViewLButtonDown(vip_, x, y, MK_LBUTTON);
  ASSERT_EQ(GetObjectDragState().od_Mode, ODM_VOLUME);
  // 2 pixels of 70 are 0.34 semitones, within 48 / 70 of 0.
  ViewMouseMove(vip_, x, y - 2, false, MK_LBUTTON, true, true);
  EXPECT_EQ(o->ple_Pitch, 0.0f);
  // 3 more: 12 x 5 / 70.
  ViewMouseMove(vip_, x, y - 5, false, MK_LBUTTON, true, true);
  EXPECT_FLOAT_EQ(o->ple_Pitch, 60.0f / 70.0f);
  // Back to one pixel above the press: near 0 again, and exactly 0.
  ViewMouseMove(vip_, x, y - 1, false, MK_LBUTTON, true, true);
  EXPECT_EQ(o->ple_Pitch, 0.0f);
  ViewLButtonUp(vip_, x, y - 1, 0);
}

// 100 pixels left would be 10000 samples; with Shift a tenth of that is applied, so the end goes
// from 60000 to 59000.
TEST_F(ObjectMouseTest, WithShiftAnEdgeMovesOneSampleForEveryTen) {
  PlayListEntry* o = AddObject(Track(vip_, 0), 20000, 60000, 1000, OF_SELECTED);
  const RECT r = Handle(o, HK_END);
  ASSERT_TRUE(IsHandlePresent(r));
  const POINT at = Middle(r);
  ViewLButtonDown(vip_, at.x, at.y, MK_LBUTTON | MK_SHIFT);
  // Shift is given both in the key flags and as the fourth argument, which is false in the other
  // moves of these tests.
  ViewMouseMove(vip_, at.x - 100, at.y, true, MK_LBUTTON | MK_SHIFT, true, true);
  ViewLButtonUp(vip_, at.x - 100, at.y, MK_SHIFT);
  EXPECT_EQ(o->ple_EndZeit, 60000 - 1000);
}

TEST_F(ObjectMouseTest, AStereoObjectIsNotMovedOntoAMonoTrack) {
  SampleInfo* mono = Track(vip_, 1);
  // Only track 1 is made mono; tracks 0 and 2 can still take the object.
  mono->si_Flags &= ~static_cast<DWORD>(SI_STEREO);
  // The test would prove nothing with a mono source, so this is checked first.
  ASSERT_TRUE(source_->si_Flags & SI_STEREO);
  PlayListEntry* o = AddObject(Track(vip_, 0), 20000, 60000, 1000, OF_SELECTED);
  // Takes away records of earlier message boxes, so that the count below covers this drag only.
  host::test::TakeMessageBoxRecords();
  Drag(POINT{X(30000), Mid(0)}, POINT{X(30000), Mid(1)});
  EXPECT_EQ(TrackIndexOfObject(vip_, o), 0);
  EXPECT_EQ(StatusText(), "Move impossible! Conflict between stereo and mono tracks!");
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot include Stereo object in VIP with Mono tracks!");
  // Onto the stereo track below it goes.
  Drag(POINT{X(30000), Mid(0)}, POINT{X(30000), Mid(2)});
  EXPECT_EQ(TrackIndexOfObject(vip_, o), 2);
}

// The drag has to survive the loss of the capture: the reset in the middle may clear the hover
// state but not the running drag, or the release would find nothing to finish and no undo step
// would be named. 40 pixels give 20000 + 4000 = 24000.
TEST_F(ObjectMouseTest, ARightButtonDragWhoseCaptureGoesFirstStillEndsWithItsUndoStep) {
  PlayListEntry* o = AddObject(Track(vip_, 0), 20000, 60000);
  ViewRButtonDown(vip_, X(30000), Mid(0), MK_RBUTTON);
  ViewMouseMove(vip_, X(30000) + 40, Mid(0), false, MK_RBUTTON, true, true);
  // The view lets the capture go before it hands on the release.
  ResetArrangeHover();
  ViewButtonUpObjects(vip_, X(30000) + 40, Mid(0), 0);
  EXPECT_EQ(o->ple_StartZeit, 24000);
  EXPECT_EQ(NewestUndoName(vip_), "Move Objects");
  EXPECT_FALSE(IsObjectDragRunning());
}

// ---- Linked movement -----------------------------------------------------------------------

TEST_F(ObjectMouseTest, LinkingModesCarryTheLaterObjectsOfTheTrackOrUntilTheFirstGap) {
  // The object at 20000 is dragged by 10000 samples. Both modes carry its touching neighbour at
  // 30000; they differ in the object at 60000, which lies behind the gap from 40000 on. The object
  // before the dragged one stays in both.
  struct Case {
    LONG mode;
    std::vector<std::pair<LONG, LONG>> track0;
  } cases[] = {
      {OM_LINK_TRACK, {{0, 10000}, {30000, 40000}, {40000, 50000}, {70000, 80000}}},
      {OM_LINK_SILENCE, {{0, 10000}, {30000, 40000}, {40000, 50000}, {60000, 70000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_Settings.ObjectMode = c.mode;
    ClearTrack(Track(vip_, 0));
    ClearTrack(Track(vip_, 1));
    AddObject(Track(vip_, 0), 0, 10000);
    AddObject(Track(vip_, 0), 20000, 30000);
    AddObject(Track(vip_, 0), 30000, 40000);  // touching: no gap
    AddObject(Track(vip_, 0), 60000, 70000);  // after a gap
    // Starts later than the dragged object but on another track, so neither mode may carry it.
    AddObject(Track(vip_, 1), 50000, 60000);
    Drag(POINT{X(25000), Mid(0)}, POINT{X(25000) + 100, Mid(0)});
    EXPECT_EQ(Spans(Track(vip_, 0)), c.track0);
    EXPECT_EQ(Spans(Track(vip_, 1)), (std::vector<std::pair<LONG, LONG>>{{50000, 60000}}));
    // The link flag marks the objects carried by the running drag and must be gone after the
    // release, or a later move could take them along.
    for (PlayListEntry* o : Objects(Track(vip_, 0))) EXPECT_FALSE(o->ple_Flags & OF_LINKED);
  }
}

TEST_F(ObjectMouseTest, ALinkedMoveSplitsTheEnvelopeAtTheLinkAndMovesOnlyThePointsBehindIt) {
  // The object starts at 500 and the envelope's only point lies at 1000. The press adds a pair of
  // points at 500 and 501 with the same value; the first holds the curve in front of the object,
  // and the second moves with it.
  g_Settings.ObjectMode = OM_LINK_TRACK;
  SampleInfo* t = Track(vip_, 0);
  t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  ASSERT_NE(InsertRubberPoint(t, 1000, -10000, 0, ENV_VOLUME, 0), nullptr);
  AddObject(t, 500, 20000);
  // Read before the press, because the press itself adds points to the envelope.
  const LONG at501 = EnvelopeValueAt(vip_, t, 501, ENV_VOLUME);
  ViewLButtonDown(vip_, X(10000), Mid(0), MK_LBUTTON);
  std::vector<std::pair<LONG, LONG>> points;
  for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[0].er_Points); r; r = NextEntry(r))
    points.emplace_back(r->rle_Position, r->rle_Value);
  EXPECT_EQ(points, (std::vector<std::pair<LONG, LONG>>{{500, at501}, {501, at501}, {1000, -10000}}));
  // 20 pixels are 2000 samples: 501 goes to 2501 and 1000 to 3000, while the point at 500 stays.
  ViewMouseMove(vip_, X(10000) + 20, Mid(0), false, MK_LBUTTON, true, true);
  ViewLButtonUp(vip_, X(10000) + 20, Mid(0), 0);
  points.clear();
  for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[0].er_Points); r; r = NextEntry(r))
    points.emplace_back(r->rle_Position, r->rle_Value);
  EXPECT_EQ(points, (std::vector<std::pair<LONG, LONG>>{{500, at501}, {2501, at501}, {3000, -10000}}));
  for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[0].er_Points); r; r = NextEntry(r))
    EXPECT_FALSE(r->rle_Flags & RP_LINKED) << "the release clears the link marks";
}

// The object can go back by only 10000 before it reaches 0, although the mouse asks for 15000. The
// marker follows the real movement, from 12000 to 2000.
TEST_F(ObjectMouseTest, ALinkedMarkerNeverGoesBelowZero) {
  g_Settings.ObjectMode = OM_LINK_TRACK;
  PlayListEntry* m = CreatePlayListEntry("TEST", __LINE__);
  ASSERT_NE(m, nullptr);
  m->ple_StartZeit = m->ple_EndZeit = 12000;
  AddListTail(&vip_->pi_Markers, m, &vip_->pi_MarkerCount);
  AddObject(Track(vip_, 0), 10000, 30000);
  Drag(POINT{X(20000), Mid(0)}, POINT{X(20000) - 150, Mid(0)});
  EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(vip_, 0)->si_Objects)->ple_StartZeit, 0);
  EXPECT_EQ(m->ple_StartZeit, 2000);
  // The release ended the link, so the marker is marked again by hand. Moving it by -5000 from
  // 2000 would give -3000; both its ends have to stop at 0.
  MarkMarkersInSpan(vip_, 0, -1);
  MoveLinkedMarkers(vip_, -5000, 0);
  EXPECT_EQ(m->ple_StartZeit, 0);
  EXPECT_EQ(m->ple_EndZeit, 0);
}

// ---- Envelope points and curves ---------------------------------------------------------------

TEST_F(ObjectMouseTest, AnEnvelopePointIsDraggedOrSelectedByAClick) {
  // In this combined mode points and objects share the same pixels, and a point lying over an
  // object's body has to be hit first.
  g_Settings.MouseMode = MOUSE_OBJECTS | MOUSE_VOLUME;
  SampleInfo* t = Track(vip_, 0);
  t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  RubberListEntry* p = InsertRubberPoint(t, 50000, 0, 0, ENV_VOLUME, 0);
  // Starts out selected, to show that a click on the first point takes the selection away from it.
  RubberListEntry* other = InsertRubberPoint(t, 80000, 0, RP_SELECTED, ENV_VOLUME, 0);
  ASSERT_TRUE(p && other);
  PlayListEntry* o = AddObject(t, 20000, 90000, 1000, OF_SELECTED);
  const LONG y = ValueToPixel(&t->si_Displays[0], 0.0f);
  // A click on it: it alone is selected, the object under it stays.
  ViewLButtonDown(vip_, X(50000) + 2, y - 2, MK_LBUTTON);
  ViewLButtonUp(vip_, X(50000) + 2, y - 2, 0);
  EXPECT_TRUE(p->rle_Flags & RP_SELECTED);
  EXPECT_FALSE(other->rle_Flags & RP_SELECTED);
  EXPECT_EQ(o->ple_StartZeit, 20000);
  // Dragged: 10 pixels right and up, one undo step.
  Drag(POINT{X(50000), y}, POINT{X(50000) + 10, y - 20});
  // 10 pixels are 1000 samples, so 50000 becomes 51000. Of the value only the direction is
  // checked.
  EXPECT_EQ(p->rle_Position, 51000);
  EXPECT_GT(p->rle_Value, 0);
  EXPECT_EQ(o->ple_StartZeit, 20000);
  EXPECT_EQ(NewestUndoName(vip_), "Edit Rubberbands");
}

TEST_F(ObjectMouseTest, DrawingAVolumeCurveSwitchesTheEnvelopeOnAndSetsPoints) {
  g_Settings.MouseMode = MOUSE_DRAW_VOLUME;
  SampleInfo* t = Track(vip_, 2);
  // The envelope has to be off at the start, or the check after the drag would say nothing.
  ASSERT_FALSE(t->si_TrackFlags & TF_VOLUME_ENVELOPE);
  // The press and the two moves of Drag set a point each, at 10000, at the halfway 20000 and at
  // 30000.
  Drag(POINT{X(10000), Mid(2) - 10}, POINT{X(30000), Mid(2) + 10});
  EXPECT_TRUE(t->si_TrackFlags & TF_VOLUME_ENVELOPE);
  std::vector<LONG> positions;
  for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[ENV_VOLUME].er_Points); r; r = NextEntry(r))
    positions.push_back(r->rle_Position);
  EXPECT_EQ(positions, (std::vector<LONG>{10000, 20000, 30000}));
  EXPECT_EQ(NewestUndoName(vip_), "Draw rubberbands");
}

// ---- Lasso -------------------------------------------------------------------------------

TEST_F(ObjectMouseTest, TheLassoSelectsObjectsLeftToRightAndEnvelopePointsRightToLeft) {
  // The same gesture means different things: mode 256 zooms to the tracks the lasso crosses, while
  // the objects-and-curves mode selects, with the direction choosing between objects and points.
  g_Settings.MouseMode = 256;
  SampleInfo* t = Track(vip_, 1);
  t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  RubberListEntry* point = InsertRubberPoint(t, 75000, 0, 0, ENV_VOLUME, 0);
  ASSERT_NE(point, nullptr);
  PlayListEntry* a = AddObject(Track(vip_, 0), 10000, 20000);
  PlayListEntry* b = AddObject(t, 30000, 40000);
  PlayListEntry* far = AddObject(Track(vip_, 2), 30000, 40000);
  // A lasso of one sample selects nothing.
  Drag(POINT{X(5000), Mid(0) - 20}, POINT{X(5000), Mid(1)});
  EXPECT_FALSE(a->ple_Flags & OF_SELECTED);
  // Lasso mode 256 with extent zooms the display to its tracks.
  Drag(POINT{X(5000), Mid(0) - 20}, POINT{X(50000), Mid(1)});
  EXPECT_EQ(vip_->pi_VisibleStartChannels[0], 0);
  EXPECT_EQ(vip_->pi_VisibleEndChannels[0], 2);
  // The lasso narrowed the display to tracks 0 and 1; the third is shown again so that the object
  // on it could be hit by mistake.
  vip_->pi_VisibleEndChannels[0] = 3;
  // In the objects-and-curves mode the lasso selects.
  g_Settings.MouseMode = MOUSE_OBJECTS | MOUSE_VOLUME;
  // The box covers 5000..50000 on tracks 0 and 1, so it holds a and b but not the object on track
  // 2.
  Drag(POINT{X(5000), Mid(0) - 20}, POINT{X(50000), Mid(1)});
  EXPECT_TRUE(a->ple_Flags & OF_SELECTED);
  EXPECT_TRUE(b->ple_Flags & OF_SELECTED);
  EXPECT_FALSE(far->ple_Flags & OF_SELECTED);
  EXPECT_FALSE(point->rle_Flags & RP_SELECTED);
  // Drawn from 90000 back to 60000, across the point at 75000. The lasso starts on the track's
  // middle line, where value 0 lies.
  Drag(POINT{X(90000), Mid(1)}, POINT{X(60000), Mid(1) + 5});
  EXPECT_TRUE(point->rle_Flags & RP_SELECTED);
  EXPECT_FALSE(a->ple_Flags & OF_SELECTED) << "the press on empty space deselected the objects";
}

}  // namespace

// ---- Zoom mouse mode -------------------------------------------------------------------------

namespace {

class ZoomModeTest : public ObjectMouseTest {
 protected:
  // Zooms in by default and out with false, and expects the click to land on a display.
  void Click(LONG x, LONG y, UINT flags, bool in = true) { EXPECT_TRUE(ZoomModeClick(vip_, x, y, flags, in)); }
  const DisplayInfo& Section(int track) { return Track(vip_, track)->si_Displays[0]; }
};

// Three visible tracks become two, starting at the clicked track 1: the range 1 to 3 with an
// exclusive end. When only track 2 is left, zooming in further changes nothing.
TEST_F(ZoomModeTest, ShiftZoomsTheTracksFromTheClickedOneAndOneTrackStays) {
  Click(X(1000), Mid(1), MK_SHIFT);
  EXPECT_EQ(vip_->pi_VisibleStartChannels[0], 1);
  EXPECT_EQ(vip_->pi_VisibleEndChannels[0], 3);
  vip_->pi_VisibleStartChannels[0] = 2;
  Click(X(1000), Mid(2), MK_SHIFT);
  EXPECT_EQ(vip_->pi_VisibleStartChannels[0], 2);
  EXPECT_EQ(vip_->pi_VisibleEndChannels[0], 3);
  // Out again: one more below is not there, one above is.
  Click(X(1000), Mid(2), MK_SHIFT, false);
  EXPECT_EQ(vip_->pi_VisibleStartChannels[0], 2);
  EXPECT_EQ(vip_->pi_VisibleEndChannels[0], 3);
  // y 5 is above the first track, which starts at 40, so the click is reported as not handled.
  EXPECT_FALSE(ZoomModeClick(vip_, X(1000), 5, MK_SHIFT, true)) << "no display under the click";
}

// The clicked sample keeps its pixel: at 40000 of 0..100000 the left part shrinks from 40000 to
// 20000 and the right part from 60000 to 30000, which gives 20000..70000.
TEST_F(ZoomModeTest, TimeZoomHalvesAroundTheClickAndZoomOutStopsAtTheProjectStart) {
  vip_->pi_Length = 1000000;
  Click(X(40000), Mid(0), 0);
  EXPECT_EQ(Section(0).di_FirstSample, 20000);
  EXPECT_EQ(Section(0).di_LastSample, 70000);
  EXPECT_EQ(Section(2).di_FirstSample, 20000) << "every track of the display";
  // Pixel 500 of the new section is sample 45000: out from there the start
  // would be 2 x 20000 - 45000.
  Click(kLeft + 500, Mid(0), 0, false);
  EXPECT_EQ(Section(0).di_FirstSample, 0);
  EXPECT_EQ(Section(0).di_LastSample, 2 * 70000 - 45000);
}

}  // namespace

namespace {

// Returns the points as position and value in list order, so a comparison also checks that they
// are sorted as expected.
std::vector<std::pair<LONG, LONG>> Points(SampleInfo* t, LONG kind) {
  std::vector<std::pair<LONG, LONG>> v;
  for (auto* r = FirstEntry<RubberListEntry>(&t->si_Envelopes[kind].er_Points); r; r = NextEntry(r))
    v.emplace_back(r->rle_Position, r->rle_Value);
  return v;
}

}  // namespace

TEST_F(ObjectMouseTest, LinkedCurvesTravelWithTheirObjectAlongTheTrackAndToAnotherTrack) {
  // In this mode the envelope under an object moves with it. Points at the object's two edges keep
  // the shape of the part carried, and points outside its span stay.
  g_Settings.ObjectMode = OM_LINK_CURVES;
  SampleInfo* t0 = Track(vip_, 0);
  SampleInfo* t1 = Track(vip_, 1);
  t0->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  // Switched off, to show that the move to this track turns the envelope on.
  t1->si_TrackFlags &= ~static_cast<DWORD>(TF_VOLUME_ENVELOPE);
  // A dip under the object (10000..30000) and a point outside it.
  ASSERT_NE(InsertRubberPoint(t0, 15000, -20000, 0, ENV_VOLUME, 0), nullptr);
  ASSERT_NE(InsertRubberPoint(t0, 25000, -20000, 0, ENV_VOLUME, 0), nullptr);
  ASSERT_NE(InsertRubberPoint(t0, 60000, 1000, 0, ENV_VOLUME, 0), nullptr);
  // Both edge values are read before the drag, since the points they come from are about to move.
  const LONG atStart = EnvelopeValueAt(vip_, t0, 10000, ENV_VOLUME);
  const LONG atEnd = EnvelopeValueAt(vip_, t0, 30000, ENV_VOLUME);
  PlayListEntry* o = AddObject(t0, 10000, 30000);
  // 100 px right on its track: the dip goes along, bounded by the values
  // at the object's old edges; the point outside stays.
  Drag(POINT{X(20000), Mid(0)}, POINT{X(20000) + 100, Mid(0)});
  ASSERT_EQ(o->ple_StartZeit, 20000);
  // The points at 15000 and 25000 move by 10000, and the edges at 10000 and 30000 become points at
  // 20000 and 40000.
  EXPECT_EQ(Points(t0, ENV_VOLUME), (std::vector<std::pair<LONG, LONG>>{
                                        {20000, atStart}, {25000, -20000}, {35000, -20000}, {40000, atEnd}, {60000, 1000}}));
  // The carried points are kept apart only while the drag runs; after the release nothing may
  // remain there.
  EXPECT_FALSE(HasAnyEnvelopeCarry());
  // Down a track: the next track's volume envelope is switched on and
  // takes the dip; the origin track keeps only what lay outside.
  Drag(POINT{X(30000), Mid(0)}, POINT{X(30000), Mid(1)});
  ASSERT_EQ(TrackIndexOfObject(vip_, o), 1);
  EXPECT_TRUE(IsEnvelopeEnabled(t1, ENV_VOLUME));
  EXPECT_EQ(Points(t1, ENV_VOLUME), (std::vector<std::pair<LONG, LONG>>{
                                        {20000, atStart}, {25000, -20000}, {35000, -20000}, {40000, atEnd}}));
  EXPECT_EQ(Points(t0, ENV_VOLUME), (std::vector<std::pair<LONG, LONG>>{{60000, 1000}}));
  // A press that is given up puts the points back where they were.
  ViewLButtonDown(vip_, X(30000), Mid(1), MK_LBUTTON);
  // The press alone already takes the points up, so giving up the drag has to hand them back to
  // the track.
  EXPECT_TRUE(HasEnvelopeCarry(o));
  CancelObjectDrag();
  EXPECT_EQ(Points(t1, ENV_VOLUME).size(), 4u);
}

TEST_F(ObjectMouseTest, WithAutomaticCrossfadesAMoveOntoTheNeighbourMakesACrossfade) {
  // b ends up at 20000..50000 and overlaps a by 10000. The crossfade flag belongs to the later
  // object, so a must not get it in either round.
  SampleInfo* t = Track(vip_, 0);
  PlayListEntry* a = AddObject(t, 0, 30000);
  PlayListEntry* b = AddObject(t, 50000, 80000);
  for (LONG automatic : {0, 1}) {
    SCOPED_TRACE(automatic);
    vip_->pi_AutoCrossfade = automatic;
    // b is put back where it started and loses its flag, so the second round doesn't begin with
    // the result of the first.
    b->ple_Flags &= ~static_cast<DWORD>(OF_CROSSFADE);
    b->ple_StartZeit = 50000;
    b->ple_EndZeit = 80000;
    // b 300 px left: it starts 10000 before a ends.
    Drag(POINT{X(60000), Mid(0)}, POINT{X(60000) - 300, Mid(0)});
    ASSERT_EQ(b->ple_StartZeit, 20000);
    EXPECT_EQ((b->ple_Flags & OF_CROSSFADE) != 0, automatic == 1);
    EXPECT_FALSE(a->ple_Flags & OF_CROSSFADE);
  }
}

TEST_F(ObjectMouseTest, WithOffsetRatioHandlesTheFadeEdgeHandlesStandInTheMiddleBandAndGrabTheEdges) {
  // The two ways of turning the edge handles on are tried one at a time, after a round with
  // neither, so each must work alone.
  PlayListEntry* o = AddObject(Track(vip_, 0), 20000, 60000, 1000);
  const DWORD saved = DrawModeFlags(vip_);
  // Neither, "Handle for OffsetRatio", or the track in the ratio-handles mode.
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    const bool on = mode != 0;
    g_ObjectDefWords[ProjectDrawMode(vip_)] = mode == 1 ? (saved | 0x8000000) : (saved & ~0x8000000u);
    Track(vip_, 0)->si_TrackFlags = mode == 2 ? (Track(vip_, 0)->si_TrackFlags | TF_RATIO_HANDLES)
                                              : (Track(vip_, 0)->si_TrackFlags & ~TF_RATIO_HANDLES);
    // The handles are worked out again after the flags change, since the flags decide whether they
    // exist.
    const RECT in = Handle(o, HK_FADE_IN_EDGE), out = Handle(o, HK_FADE_OUT_EDGE);
    EXPECT_EQ(IsHandlePresent(in), on);
    EXPECT_EQ(IsHandlePresent(out), on);
    if (!on) continue;
    // Just right of the start and just left of the end, from the zero line down.
    EXPECT_EQ(in.left, X(20000) + 1);
    EXPECT_EQ(out.right, X(60000));
    EXPECT_NEAR(in.top, Mid(0), 1);
    // The name mode here hides the loop's and stands for the drag mode expected from that handle.
    for (auto [r, mode] : {std::pair{in, ODM_FADE_IN_EDGE}, std::pair{out, ODM_FADE_OUT_EDGE}}) {
      ViewLButtonDown(vip_, Middle(r).x, Middle(r).y, MK_LBUTTON);
      EXPECT_EQ(GetObjectDragState().od_Mode, mode);
      ViewLButtonUp(vip_, Middle(r).x, Middle(r).y, 0);
    }
  }
  g_ObjectDefWords[ProjectDrawMode(vip_)] = saved;
}

TEST_F(ObjectMouseTest, APressedObjectShowsItsRegionInItsSourceWaveProject) {
  ProjektInfo* source = wave_;
  // The object uses the source up to 35000 and later 45000, so a shorter source would spoil the
  // numbers below.
  ASSERT_GE(source->pi_Length, 60000);
  // 30000 samples from source position 5000 on give the region 5000..35000.
  PlayListEntry* o = AddObject(Track(vip_, 0), 20000, 50000, 5000);
  ViewLButtonDown(vip_, X(30000), Mid(0), MK_LBUTTON);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 5000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 35000);
  EXPECT_EQ(source->pi_RangeInfo.ri_StartChannel, -1);
  EXPECT_EQ(g_GlobalInfo->gi_CurrentWaveProject, source);
  ViewLButtonUp(vip_, X(30000), Mid(0), 0);
  // A looped object's span is wrapped into the loop.
  o->ple_Flags |= OF_LOOP;
  o->ple_LoopStart = 10000;
  o->ple_LoopEnd = 30000;
  // The end at 45000 lies beyond the loop's end at 30000. Less one loop length of 20000 it becomes
  // 25000, while the start at 5000 is before the loop and stays.
  o->ple_SourceEnd = 45000;
  ViewLButtonDown(vip_, X(30000), Mid(0), MK_LBUTTON);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, 5000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Right, 25000);
  ViewLButtonUp(vip_, X(30000), Mid(0), 0);
  // A source shown through a VIP of its own: that VIP shows the region,
  // the source keeps its range and stays the current wave project.
  o->ple_Flags &= ~OF_LOOP;
  o->ple_SourceEnd = 35000;
  // The source's range is emptied, so any region shown there by the next press would be noticed.
  source->pi_RangeInfo.ri_Left = source->pi_RangeInfo.ri_Right = 0;
  ProjektInfo* shown = CreateVipFromWaveProject(source, 0);
  ASSERT_NE(shown, nullptr);
  projects_.push_back(shown);
  ViewLButtonDown(vip_, X(30000), Mid(0), MK_LBUTTON);
  EXPECT_EQ(shown->pi_RangeInfo.ri_Left, 5000);
  EXPECT_EQ(shown->pi_RangeInfo.ri_Right, 35000);
  EXPECT_EQ(source->pi_RangeInfo.ri_Left, source->pi_RangeInfo.ri_Right);
  EXPECT_EQ(g_GlobalInfo->gi_CurrentWaveProject, source);
  ViewLButtonUp(vip_, X(30000), Mid(0), 0);
}

TEST_F(ObjectMouseTest, ADragBeyondTheDisplaysEndScrollsItAndTheObjectFollows) {
  // The project has to be longer than the section of 100000, or there would be nowhere to scroll
  // to.
  vip_->pi_Length = 400000;
  PlayListEntry* o = AddObject(Track(vip_, 0), 20000, 60000, 1000, OF_SELECTED);
  const POINT right{kLeft + kWidth + 10, Mid(0)};
  // Without a drag nothing scrolls.
  EXPECT_EQ(AutoScrollWhileDragging(vip_, 0, right, false), 0);
  ViewLButtonDown(vip_, X(40000), Mid(0), MK_LBUTTON);
  ViewMouseMove(vip_, X(90000), Mid(0), false, MK_LBUTTON, true, true);
  // The press was at 40000 and the mouse is now at 90000, so the object moved from 20000 to 70000.
  ASSERT_EQ(o->ple_StartZeit, 70000);
  // Inside the display: nothing.
  EXPECT_EQ(AutoScrollWhileDragging(vip_, 0, POINT{X(95000), Mid(0)}, false), 0);
  // With border scrolling off in the draw mode: nothing.
  const DWORD saved = DrawModeFlags(vip_);
  g_ObjectDefWords[ProjectDrawMode(vip_)] = saved | 0x8000;
  EXPECT_EQ(AutoScrollWhileDragging(vip_, 0, right, false), 0);
  g_ObjectDefWords[ProjectDrawMode(vip_)] = saved;
  // 10 pixels right of a 1000-pixel display of 100000 samples: 2000 a tick,
  // on every track, and the object moves on to the display's last pixel.
  EXPECT_EQ(AutoScrollWhileDragging(vip_, 0, right, false), 2000);
  for (LONG t = 0; t < 3; ++t) EXPECT_EQ(Track(vip_, t)->si_Displays[0].di_FirstSample, 2000) << t;
  // The mouse is outside the display, so its position counts as the last pixel, about sample
  // 101900 after the scroll. That is some 11900 past the last move, which puts the object near
  // 81900.
  EXPECT_EQ(o->ple_StartZeit, 70000 + (PixelToSample(&Track(vip_, 0)->si_Displays[0], kLeft + kWidth - 1) - 90000));
  EXPECT_GT(o->ple_StartZeit, 80000);
  // Ctrl pressed during the drag: the section widens by 1500 at each end.
  EXPECT_EQ(AutoScrollWhileDragging(vip_, 0, right, true), 1500);
  // The section was 2000..102000 after the first tick, and 1500 at either end makes it
  // 500..103500.
  EXPECT_EQ(Track(vip_, 0)->si_Displays[0].di_FirstSample, 500);
  EXPECT_EQ(Track(vip_, 0)->si_Displays[0].di_LastSample, 103500);
  ViewLButtonUp(vip_, right.x, right.y, 0);
  // The mouse is still beyond the edge, but the release ended the drag, so scrolling stops.
  EXPECT_EQ(AutoScrollWhileDragging(vip_, 0, right, false), 0);
}
