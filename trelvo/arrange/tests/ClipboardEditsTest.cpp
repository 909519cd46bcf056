// The clipboard edits of virtual projects: copying, cutting and pasting
// track ranges with and without ripple, whole tracks, the object clipboard,
// the lock-all object mode and the refusals with their messages.
#include "trelvo/arrange/ClipboardEdits.h"

#include <string>
#include <vector>

#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/ObjectFollow.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/skin/MixerStrips.h"
#include "trelvo/store/TempProjects.h"

namespace {

using SpanList = std::vector<std::pair<LONG, LONG>>;

class ClipboardEditsTest : public ArrangeFixture {
 protected:
  // The base set-up runs first, so the two settings below are laid over whatever it establishes. A
  // test that needs another object mode sets it itself, as the overwrite test does on its second
  // pass.
  void SetUp() override {
    ArrangeFixture::SetUp();
    g_Settings.ObjectMode = 1;
    g_Settings.Flags |= kDisableMovingFlag;
  }
  void TearDown() override {
    // The clipboard projects are looked up by kind because the fixture holds no pointer to them.
    // They go before the base tear-down, so a later test that expects no clipboard does not find
    // one left from here.
    for (LONG kind : {PROJECT_VIP, PROJECT_WAVE})
      if (ProjektInfo* clip = FindClipProject(kind)) DeleteProjekt(clip);
    ArrangeFixture::TearDown();
  }
  // Writes the range straight into the project. Equal edges make a cursor, the last track is
  // inclusive, and -1 for both tracks stands for a range of no track. g_RangeMarkTime is not
  // touched, so a test that depends on the order of marking and clicking has to set it as well.
  static void Mark(ProjektInfo* p, LONG a, LONG b, LONG first, LONG last) {
    RangeInfo& r = p->pi_RangeInfo;
    r.ri_Left = a;
    r.ri_Right = b;
    r.ri_StartChannel = first;
    r.ri_EndChannel = last;
  }
  // A marker has the same start and end, while a range entry such as {20000, 30000} has two
  // different ones.
  static void AddMarker(ProjektInfo* p, LONG at) {
    EntryDesc d{at, at, 0, 0, "m", 1};
    NewCursorEntry(p, &d);
  }
  // Positions come in list order, so a comparison checks the order of the markers as well as their
  // places.
  static std::vector<LONG> MarkerPositions(ProjektInfo* p) {
    std::vector<LONG> v;
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) v.push_back(m->ple_StartZeit);
    return v;
  }
  // A VIP of `tracks` tracks, each holding objects [1000, 5000) and
  // [8000, 12000).
  ProjektInfo* Arrangement(LONG tracks) {
    ProjektInfo* v = MakeVip(tracks, 100000);
    for (LONG i = 0; i < tracks; ++i) {
      // The source offset equals the project position here, so after a cut at 3000 the expected
      // source start is 3000 too. The second object reads from 20000, which keeps the two apart by
      // content.
      AddObject(Track(v, i), 1000, 5000, 1000);
      AddObject(Track(v, i), 8000, 12000, 20000);
    }
    return v;
  }
};

TEST_F(ClipboardEditsTest, RefusalsSayWhyAndLeaveEverythingAsItWas) {
  ProjektInfo* v = Arrangement(2);
  // Nothing copied yet.
  Mark(v, 100, 100, 0, 0);
  // The range is a bare cursor on track 0, a valid target, so the missing clipboard is the reason
  // for both refusals.
  EXPECT_EQ(PasteTrackClip(v, 0, CE_RIPPLE), 0);
  EXPECT_EQ(InsertClipObjects(v), 0);
  // MessageTexts returns only what came up since its last call, so each block of this test
  // compares its own messages and not the earlier ones.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No Clip !\nPlease select a range and press 'c'.",
                                                       "No Clip !\nPlease select a range and press 'c'."}));
  // Every complete track: refused before the clipboard is made.
  Mark(v, 0, 10, 0, 1);
  // The second argument, 1, means whole tracks. Tracks 0 to 1 are all that this project has, so
  // the edit would leave none; the edges 0 and 10 do not matter for this refusal.
  EXPECT_EQ(CutTrackRangeToClip(v, 1, CE_UNDO | CE_RIPPLE), 0);
  EXPECT_EQ(DeleteTrackRange(v, 1, CE_UNDO | CE_RIPPLE), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Cannot delete or cut all complete tracks!",
                                                       "Cannot delete or cut all complete tracks!"}));
  EXPECT_EQ(FindClipProject(PROJECT_VIP), nullptr);
  EXPECT_EQ(v->pi_Mode, 2);
  // The clipboard itself.
  Mark(v, 0, 2000, 0, 0);
  ASSERT_EQ(CopyTrackRangeToClip(v, 0), 1);
  ProjektInfo* clip = FindClipProject(PROJECT_VIP);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(CopyTrackRangeToClip(clip, 0), 0);
  EXPECT_EQ(PasteTrackClip(clip, 0, 0), 0);
  // CopyObjects also returns 0 when nothing is selected. Selecting an object in the clip makes
  // sure that the refusal comes from the clip being the source.
  FirstEntry<PlayListEntry>(&Track(clip, 0)->si_Objects)->ple_Flags |= OF_SELECTED;
  EXPECT_EQ(CopyObjects(clip), 0);
  EXPECT_EQ(CutObjects(clip), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Cannot copy Clip into Clip", "Cannot insert Clip into Clip",
                                                       "Cannot copy Clip into Clip", "Cannot cut Clip into Clip"}));
  // An empty clipboard.
  clip->pi_Length = 0;
  // Emptiness is judged by the length: the clip still holds the object copied from 0 to 2000, yet
  // with length 0 the paste is refused.
  EXPECT_EQ(PasteTrackClip(v, 0, 0), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Clip is empty!"}));
}

TEST_F(ClipboardEditsTest, ACopiedRangeHoldsTheObjectsCutAtItsEnds) {
  ProjektInfo* v = Arrangement(3);
  // The range is 6000 long and cuts both objects: [3000, 5000) of the first and [8000, 9000) of
  // the second remain. Less the range start of 3000 they become [0, 2000) and [5000, 6000).
  Mark(v, 3000, 9000, 1, 2);
  ASSERT_EQ(CopyTrackRangeToClip(v, 0), 1);
  ProjektInfo* clip = FindClipProject(PROJECT_VIP);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->pi_Mode, 2);
  EXPECT_EQ(clip->pi_Length, 6000);
  EXPECT_EQ(clip->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(clip->pi_RangeInfo.ri_Right, 0);
  // Tracks 1 and 2 of the source arrive as tracks 0 and 1, since the clip counts its tracks from
  // the first one of the range.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Spans(Track(clip, i)), (SpanList{{0, 2000}, {5000, 6000}})) << i;
  PlayListEntry* first = FirstEntry<PlayListEntry>(&Track(clip, 0)->si_Objects);
  EXPECT_EQ(first->ple_SourceStart, 3000);  // cut at the span's start with the content in place
  // The source is untouched and only one undo step was not taken.
  EXPECT_EQ(Spans(Track(v, 1)), (SpanList{{1000, 5000}, {8000, 12000}}));
}

TEST_F(ClipboardEditsTest, PasteWithRippleInsertsTimeOnTheRangeTracksOnly) {
  ProjektInfo* v = Arrangement(3);
  AddMarker(v, 20000);
  EntryDesc range{20000, 30000, 0, 0, "F1", 0};
  NewRangeEntry(v, &range);
  // This span lies wholly inside the first object, so the clip is 2000 long and filled from end to
  // end on both its tracks.
  Mark(v, 1000, 3000, 0, 1);
  ASSERT_EQ(CopyTrackRangeToClip(v, 0), 1);
  // Paste 2000 samples at 6000 on tracks 1 and 2.
  Mark(v, 6000, 6000, 1, 2);
  ASSERT_EQ(PasteTrackClip(v, 0, CE_RIPPLE), 1);
  // The cursor at 6000 lies in the gap between the objects. The pasted piece takes [6000, 8000),
  // the object at 8000 moves on by 2000 to 10000, and the one before the cursor stays.
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(Spans(Track(v, i)), (SpanList{{1000, 5000}, {6000, 8000}, {10000, 14000}})) << i;
  EXPECT_EQ(Spans(Track(v, 0)), (SpanList{{1000, 5000}, {8000, 12000}}));
  // Sections, ranges and markers stay for a partial paste; the pasted span is marked.
  EXPECT_EQ(MarkerPositions(v), (std::vector<LONG>{20000}));
  EXPECT_EQ(FirstEntry<PlayListEntry>(&v->pi_Ranges)->ple_StartZeit, 20000);
  // The range ends at the cursor plus the clip length, 6000 + 2000.
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 8000);
  EXPECT_EQ(v->pi_Length, 100000);
  EXPECT_EQ(NewestUndoName(v), "Paste");
}

TEST_F(ClipboardEditsTest, OverwriteCutsWhatLiesUnderThePastedSpan) {
  struct Case {
    const char* what;
    LONG objectMode;
    // Both cases must end alike: under the lock-all mode the ripple flag shifts nothing, and the
    // paste overwrites instead.
    DWORD flags;
  } cases[] = {{"overwrite", 1, 0}, {"ripple under Lock all audio in time", OBJECT_MODE_LOCK_ALL, CE_RIPPLE}};
  for (const Case& c : cases) {
    g_Settings.ObjectMode = c.objectMode;
    ProjektInfo* v = Arrangement(2);
    Mark(v, 1000, 2000, 0, 0);
    ASSERT_EQ(CopyTrackRangeToClip(v, 0), 1) << c.what;
    // 3000 .. 9000 overlaps both objects of track 1.
    ProjektInfo* clip = FindClipProject(PROJECT_VIP);
    // The copy gave 1000 samples of material; the length is stretched by hand to 6000, leaving the
    // rest of the clip without objects. The paste must clear its whole length and not merely the
    // part that holds material.
    clip->pi_Length = 6000;
    Mark(v, 3000, 3000, 1, 1);
    ASSERT_EQ(PasteTrackClip(v, 0, c.flags), 1) << c.what;
    // The first object is cut back to 3000, the pasted piece fills [3000, 4000), and the second
    // object loses [8000, 9000). From 4000 to 9000 the track is left without objects.
    EXPECT_EQ(Spans(Track(v, 1)), (SpanList{{1000, 3000}, {3000, 4000}, {9000, 12000}})) << c.what;
    EXPECT_EQ(v->pi_Length, 100000) << c.what;
  }
}

TEST_F(ClipboardEditsTest, DeleteWithRippleOverEveryTrackShortensTheProjectAndMovesMarkers) {
  ProjektInfo* v = Arrangement(2);
  for (LONG at : {500, 6000, 7000, 20000}) AddMarker(v, at);
  // The span takes in the markers at 6000 and 7000, which go with it. The one at 500 lies before
  // it and stays; the one at 20000 moves back by 2000 to 18000.
  Mark(v, 5500, 7500, 0, 1);
  ASSERT_EQ(DeleteTrackRange(v, 0, CE_UNDO | CE_RIPPLE), 1);
  EXPECT_EQ(v->pi_Length, 98000);
  EXPECT_EQ(MarkerPositions(v), (std::vector<LONG>{500, 18000}));
  // The span falls into the gap after 5000, so no object is cut and only the second one moves,
  // from 8000 to 6000.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Spans(Track(v, i)), (SpanList{{1000, 5000}, {6000, 10000}})) << i;
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 5500);
  // After the delete the range closes to a cursor at its left edge.
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 5500);
  EXPECT_EQ(NewestUndoName(v), "Delete");
  // On one track of two only that track closes up; the project keeps its length.
  Mark(v, 0, 1000, 1, 1);
  // Nothing lies in the first 1000 samples of track 1, so the edit only pulls both of its objects
  // forward by 1000.
  ASSERT_EQ(DeleteTrackRange(v, 0, CE_RIPPLE), 1);
  EXPECT_EQ(Spans(Track(v, 1)), (SpanList{{0, 4000}, {5000, 9000}}));
  EXPECT_EQ(Spans(Track(v, 0)), (SpanList{{1000, 5000}, {6000, 10000}}));
  EXPECT_EQ(v->pi_Length, 98000);
}

TEST_F(ClipboardEditsTest, APasteWithRippleOverEveryTrackShiftsEnvelopePointsOnce) {
  ProjektInfo* v = Arrangement(2);
  SampleInfo* t = Track(v, 0);
  t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  // The envelope point belongs to a track and the marker below to the project. Both start at
  // 50000, so they must still agree after the paste.
  InsertRubberPoint(t, 50000, 1234, 0, ENV_VOLUME, 0);
  AddMarker(v, 50000);
  Mark(v, 1000, 3000, 0, 1);
  ASSERT_EQ(CopyTrackRangeToClip(v, 0), 1);
  Mark(v, 6000, 6000, 0, 1);
  ASSERT_EQ(PasteTrackClip(v, 0, CE_RIPPLE), 1);
  std::vector<LONG> at;
  for (auto* p = FirstEntry<RubberListEntry>(&t->si_Envelopes[0].er_Points); p; p = NextEntry(p)) at.push_back(p->rle_Position);
  // The clip is 2000 long, so one shift gives 52000; a second shift of the same point would give
  // 54000.
  EXPECT_EQ(at, (std::vector<LONG>{52000}));
  EXPECT_EQ(MarkerPositions(v), (std::vector<LONG>{52000}));
}

TEST_F(ClipboardEditsTest, InsertObjectsFillsEveryTrackFromAOneTrackClip) {
  ProjektInfo* v = MakeVip(3, 100000);
  AddObject(Track(v, 0), 0, 2000, 1000)->ple_Flags |= OF_SELECTED;
  ASSERT_EQ(CopyObjects(v), 1);
  ProjektInfo* clip = FindClipProject(PROJECT_VIP);
  ASSERT_NE(clip, nullptr);
  // The object clipboard has every track; only the first holds something:
  // make it a one-track clipboard.
  while (clip->pi_Mode > 1) {
    // Tracks are taken from the end, so the first one, which holds the object, is left over. Each
    // is unlinked before it is deleted, and the unlinking also lowers pi_Mode, which ends the
    // loop.
    SampleInfo* last = static_cast<SampleInfo*>(ListLast(&clip->pi_Channels));
    RemoveListEntry(last, &clip->pi_Mode);
    DeleteOneSample(clip, last);
  }
  // A cursor of no track names no target, and the single clip track then goes to every track of
  // the project at 10000.
  Mark(v, 10000, 10000, -1, -1);
  ASSERT_EQ(InsertClipObjects(v), 1);
  for (int i = 0; i < 3; ++i) {
    SpanList s = Spans(Track(v, i));
    // Track 0 still has its original object at the front, so the inserted one is looked for at the
    // back on all three tracks.
    EXPECT_EQ(s.back(), (std::pair<LONG, LONG>{10000, 12000})) << i;
  }
  EXPECT_EQ(NewestUndoName(v), "Delete Objects");
}

TEST_F(ClipboardEditsTest, CutObjectsMovesTheSelectionIntoTheClipboard) {
  ProjektInfo* v = Arrangement(2);
  // The selected object is [8000, 12000) on both tracks. The clip starts where the selection
  // starts, so each piece lies at [0, 4000) and the clip is 4000 long.
  for (int i = 0; i < 2; ++i) Objects(Track(v, i)).back()->ple_Flags |= OF_SELECTED;
  ASSERT_EQ(CutObjects(v), 1);
  ProjektInfo* clip = FindClipProject(PROJECT_VIP);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->pi_Length, 4000);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Spans(Track(v, i)), (SpanList{{1000, 5000}})) << i;
    EXPECT_EQ(Spans(Track(clip, i)), (SpanList{{0, 4000}})) << i;
  }
  EXPECT_EQ(NewestUndoName(v), "Cut Objects");
  // Nothing selected: no clipboard is made.
  DeleteProjekt(clip);
  // The cut took the selected objects away, so those that remain are unselected. The clip was
  // deleted just before, so the lookup below would show a newly made one.
  EXPECT_EQ(CopyObjects(v), 0);
  EXPECT_EQ(FindClipProject(PROJECT_VIP), nullptr);
}

TEST_F(ClipboardEditsTest, WholeTracksAreInsertedBeforeTheFirstTargetAndDeletedAgain) {
  ProjektInfo* v = Arrangement(3);
  // The name serves as a tag: it tells the copied track from its neighbours after the indices have
  // shifted.
  std::strcpy(Track(v, 2)->si_Name, "lead");
  Mark(v, 0, 0, 2, 2);
  // With 1 as the second argument the whole track is copied although the range has no length.
  ASSERT_EQ(CopyTrackRangeToClip(v, 1), 1);
  Mark(v, 0, 0, 1, 1);
  // The copy goes in before track 1, and the former tracks 1 and 2 become 2 and 3.
  ASSERT_EQ(PasteTrackClip(v, 1, CE_RIPPLE), 1);
  ASSERT_EQ(v->pi_Mode, 4);
  EXPECT_STREQ(Track(v, 1)->si_Name, "lead");
  EXPECT_EQ(Spans(Track(v, 1)), (SpanList{{1000, 5000}, {8000, 12000}}));
  EXPECT_EQ(GetMixerStripCount(v), 4);
  // The mixer strips have to follow the track order: strip 1 must belong to the new track and not
  // to the one pushed behind it.
  EXPECT_EQ(GetMixerStrip(v, 1)->ms_Track, Track(v, 1));
  // Delete Track(s) of that track.
  Mark(v, 0, 0, 1, 1);
  ASSERT_EQ(DeleteTrackRange(v, 1, CE_UNDO | CE_RIPPLE), 1);
  EXPECT_EQ(v->pi_Mode, 3);
  // The former track 1 is back at this index, and the range no longer names a track.
  EXPECT_STRNE(Track(v, 1)->si_Name, "lead");
  EXPECT_EQ(GetMixerStripCount(v), 3);
  EXPECT_EQ(v->pi_RangeInfo.ri_StartChannel, -1);
}

TEST_F(ClipboardEditsTest, RippleAroundALockedObjectAsksAndCancelLeavesAllAsItWas) {
  ProjektInfo* v = Arrangement(2);
  Objects(Track(v, 1)).back()->ple_Flags |= OF_LOCKED;
  Mark(v, 1000, 2000, 0, 1);
  host::test::DialogAnswer cancel;
  cancel.button = 2;
  // Answers are queued before the call, because the question comes up and is answered inside
  // DeleteTrackRange.
  host::test::PushDialogAnswer(0, cancel);
  EXPECT_EQ(DeleteTrackRange(v, 0, CE_RIPPLE), 0);
  EXPECT_EQ(Spans(Track(v, 1)), (SpanList{{1000, 5000}, {8000, 12000}}));
  // "Don`t Move": the span is cleared, nothing moves.
  host::test::DialogAnswer dontMove;
  dontMove.button = 1;
  host::test::PushDialogAnswer(0, dontMove);
  EXPECT_EQ(DeleteTrackRange(v, 0, CE_RIPPLE), 1);
  // Only [1000, 2000) is cut away from the first object. The locked one stays at 8000, and the
  // project keeps its length since no time was removed.
  EXPECT_EQ(Spans(Track(v, 1)), (SpanList{{2000, 5000}, {8000, 12000}}));
  EXPECT_EQ(v->pi_Length, 100000);
}

TEST_F(ClipboardEditsTest, TheDeleteCommandTakesPointsThenTheMarkerThenObjectsOrTheRange) {
  struct Case {
    const char* what;
    bool point, marker;  // a selected envelope point, a selected marker
    LONG a, b, first;    // the range and its first track
    bool clickedLast;    // the object was clicked after the range was marked
    SpanList track0;
    size_t points, markers;
    LONG length;
  } cases[] = {
      {"a selected point goes alone", true, true, 1000, 2000, 0, true, {{1000, 5000}, {8000, 12000}}, 0, 1, 100000},
      {"else the selected marker", false, true, 1000, 2000, 0, true, {{1000, 5000}, {8000, 12000}}, 1, 0, 100000},
      {"the object clicked last", false, false, 1000, 2000, 0, true, {{1000, 5000}}, 1, 1, 100000},
      {"the range marked last, with ripple", false, false, 1000, 2000, 0, false, {{1000, 4000}, {7000, 11000}}, 1, 1,
       99000},
      {"a cursor: the selected objects", false, false, 1000, 1000, 0, false, {{1000, 5000}}, 1, 1, 100000},
      {"a range of no track: the selected objects", false, false, 1000, 2000, -1, false, {{1000, 5000}}, 1, 1, 100000},
  };
  // These globals outlive the test, so their values are kept here and put back after the loop.
  const DWORD clickTime = g_ObjectClickTime, markTime = g_RangeMarkTime;
  for (const Case& c : cases) {
    ProjektInfo* v = Arrangement(2);
    SampleInfo* t = Track(v, 0);
    t->si_TrackFlags |= TF_VOLUME_ENVELOPE;
    // The point at 30000 and the marker at 40000 lie outside every range in the table, so one of
    // them disappears only when it was itself the thing to delete.
    InsertRubberPoint(t, 30000, 1234, c.point ? DWORD{RP_SELECTED} : DWORD{0}, ENV_VOLUME, 0);
    AddMarker(v, 40000);
    g_MarkerHitFlag = c.marker;
    // The second object is selected in every case. Where it survives, something ranked before the
    // selected objects was deleted.
    Objects(t).back()->ple_Flags |= OF_SELECTED;
    // The larger time is the later action. It matters only with no selected point or marker, and
    // with a range that has both a length and a track.
    g_ObjectClickTime = c.clickedLast ? 2000 : 1000;
    g_RangeMarkTime = c.clickedLast ? 1000 : 2000;
    // A marked range spans both tracks, so its ripple delete covers the whole project: 1000
    // samples go, the length drops to 99000, and the second object moves from 8000 to 7000.
    Mark(v, c.a, c.b, c.first, c.first < 0 ? -1 : 1);
    EXPECT_EQ(DeleteCommandOnVip(v), 1) << c.what;
    EXPECT_EQ(Spans(t), c.track0) << c.what;
    EXPECT_EQ(t->si_Envelopes[ENV_VOLUME].er_Count, static_cast<LONG>(c.points)) << c.what;
    EXPECT_EQ(MarkerPositions(v).size(), c.markers) << c.what;
    EXPECT_EQ(v->pi_Length, c.length) << c.what;
  }
  g_MarkerHitFlag = false;
  g_ObjectClickTime = clickTime;
  g_RangeMarkTime = markTime;
}

}  // namespace
