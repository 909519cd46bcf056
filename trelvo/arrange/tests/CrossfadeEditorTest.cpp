// The crossfade editor: which objects it picks, the curve settings and
// lengths it applies, "Crossfade off", the presets, and OK and Cancel with
// their undo, driven through its dialog as a user does.
#include "trelvo/arrange/CrossfadeEditor.h"

#include <gtest/gtest.h>

#include <string>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

class CrossfadeEditorTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    // Scripts are cleared both here and in TearDown, so one that a test left unused cannot answer
    // a dialog of the next.
    host::test::ResetScripts();
    // The curves are globals too, so each test sets its own starting values and does not inherit
    // those of an earlier one.
    g_CrossfadeInCurve = {0, 0, 0, 2147483647};
    g_CrossfadeOutCurve = {0, 0, 2147483647, 0};
    vip_ = MakeVip(2, 100000);
    ASSERT_NE(vip_, nullptr);
    track_ = Track(vip_, 0);
    // A 1000-sample crossfade at 5000: the left object ends at 6000, the
    // right one starts at 5000 with its fade-in.
    left_ = AddObject(track_, 0, 6000, 1000);
    right_ = AddObject(track_, 5000, 20000, 50000);
    ASSERT_TRUE(left_ && right_);
    // Both fades are as long as the overlap, 6000 - 5000. The overlaps are updated last, when the
    // objects, fades and flag are all in place.
    right_->ple_FadeInLength = 1000;
    right_->ple_Flags |= OF_CROSSFADE;
    left_->ple_FadeOutLength = 1000;
    UpdateTrackOverlaps(vip_, track_);
  }
  void TearDown() override {
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  // Sets the edges only; the tracks of the range stay as they were.
  void MarkRange(LONG a, LONG b) {
    vip_->pi_RangeInfo.ri_Left = a;
    vip_->pi_RangeInfo.ri_Right = b;
  }
  // The current display shows [from, to] of both tracks.
  void ShowSection(LONG from, LONG to) {
    vip_->pi_CurrentDisplay = 0;
    vip_->pi_VisibleStartChannels[0] = 0;
    vip_->pi_VisibleEndChannels[0] = 1;
    for (int i = 0; i < 2; ++i) {
      Track(vip_, i)->si_Displays[0].di_FirstSample = from;
      Track(vip_, i)->si_Displays[0].di_LastSample = to;
    }
  }
  // The expected text comes from the application's own formatter, so the tests compare lengths and
  // do not depend on how a sample count is written.
  static std::string Samples(LONG n) {
    char text[32];
    return FormatSampleCount(n, text);
  }
  static std::string Text(HWND dialog, int id) {
    char buf[64] = "";
    GetDlgItemText(dialog, id, buf, sizeof buf);
    return buf;
  }
  ProjektInfo* vip_ = nullptr;
  SampleInfo* track_ = nullptr;
  PlayListEntry* left_ = nullptr;
  PlayListEntry* right_ = nullptr;
};

TEST_F(CrossfadeEditorTest, ARangeOverTheOverlapMarksBothSides) {
  // The range lies inside the overlap [5000, 6000) and touches neither of its ends.
  MarkRange(5200, 5800);
  PlayListEntry *in = nullptr, *out = nullptr;
  EXPECT_EQ(FindCrossfade(vip_, &in, &out), 2);
  EXPECT_EQ(in, right_);
  EXPECT_EQ(out, left_);
  // The mask picks out the side, because the same field also carries other bits such as
  // XF_WAS_SELECTED.
  EXPECT_EQ(right_->ple_CrossfadeMarks & XF_FADE_IN_SIDE, XF_FADE_IN_SIDE);
  EXPECT_EQ(left_->ple_CrossfadeMarks & XF_FADE_OUT_SIDE, XF_FADE_OUT_SIDE);
  EXPECT_TRUE(right_->ple_Flags & OF_SELECTED) << "marking selects";
}

TEST_F(CrossfadeEditorTest, WithoutRangeOrFadesInViewTheSelectionDecides) {
  // Nothing in the (empty) section, no range: the selected object with the
  // latest start is the fade-in side and its overlapping predecessor the
  // fade-out side.
  ShowSection(30000, 90000);
  right_->ple_Flags |= OF_SELECTED;
  PlayListEntry *in = nullptr, *out = nullptr;
  EXPECT_EQ(FindCrossfade(vip_, &in, &out), 2);
  EXPECT_EQ(in, right_);
  EXPECT_EQ(out, left_);
  // Marking selects both objects, so OF_SELECTED no longer shows what the user had chosen. This
  // bit keeps it: the right object was selected beforehand, the left one only by the search.
  EXPECT_TRUE(right_->ple_CrossfadeMarks & XF_WAS_SELECTED);
  EXPECT_FALSE(left_->ple_CrossfadeMarks & XF_WAS_SELECTED);
}

TEST_F(CrossfadeEditorTest, WithoutRangeTheVisibleSectionFindsTheCrossfade) {
  // The section shows the overlap and nothing of the other fades.
  ShowSection(3000, 9000);
  PlayListEntry *in = nullptr, *out = nullptr;
  EXPECT_EQ(FindCrossfade(vip_, &in, &out), 2);
  EXPECT_EQ(in, right_);
  EXPECT_EQ(out, left_);
  // A locked track takes no part in the search (and nothing is selected
  // for the selection to decide).
  left_->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  // The first search selected both objects. If that stayed, the selection could supply a result
  // and hide the effect of the track lock.
  right_->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  track_->si_TrackFlags |= TF_TRACK_LOCKED;
  EXPECT_EQ(FindCrossfade(vip_, &in, &out), 0);
  // The pointer still held right_ from the first search, so null here shows that a search without
  // a result clears it.
  EXPECT_EQ(in, nullptr);
}

TEST_F(CrossfadeEditorTest, CrossfadeOffButtsBothObjectsAtTheCentre) {
  MarkRange(5200, 5800);
  // The script is queued first because the dialog runs inside OpenCrossfadeEditor, which returns
  // only once the script has pressed a closing button.
  host::test::PushDialogScript(IDD_CROSSFADE_EDITOR, [&](HWND d) {
    EXPECT_EQ(Text(d, IDC_XF_SAMPLES), Samples(1000));
    host::test::ClickButton(d, IDC_XF_OFF);
    EXPECT_EQ(Text(d, IDC_XF_SAMPLES), Samples(0));
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenCrossfadeEditor(vip_), IDOK);
  // The objects are read from the track again, so the checks do not rely on left_ and right_ still
  // being its entries.
  const auto objects = Objects(track_);
  ASSERT_EQ(objects.size(), 2u);
  // The centre of the overlap is (5000 + 6000) / 2 = 5500. The right object starts 500 later than
  // before, so its source start also moves by 500, from 50000 to 50500.
  EXPECT_EQ(objects[0]->ple_EndZeit, 5500);
  EXPECT_EQ(objects[1]->ple_StartZeit, 5500);
  EXPECT_EQ(objects[1]->ple_SourceStart, 50500) << "the content stays in place";
  EXPECT_EQ(objects[1]->ple_FadeInLength, 0);
  EXPECT_EQ(objects[0]->ple_FadeOutLength, 0);
  EXPECT_FALSE(objects[1]->ple_Flags & OF_CROSSFADE);
  EXPECT_EQ(NewestUndoName(vip_), "Use Crossfade Editor");
  EXPECT_EQ(objects[1]->ple_CrossfadeMarks, 0) << "marks end with the editor";
}

TEST_F(CrossfadeEditorTest, ATypedShapeIsLimitedAndTheCurveButtonsSetShapeAndFamily) {
  MarkRange(5200, 5800);
  std::string shown;
  host::test::PushDialogScript(IDD_CROSSFADE_EDITOR, [&](HWND d) {
    SetDlgItemText(d, IDC_XF_IN_SHAPE, "250");
    // The field is read while the dialog is still open, which shows that the limit takes effect on
    // typing and not only with OK: 250 becomes 100.
    shown = Text(d, IDC_XF_IN_SHAPE);
    host::test::ClickButton(d, IDC_XF_OUT_SINCOS);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenCrossfadeEditor(vip_), IDOK);
  EXPECT_EQ(shown, "100");
  const auto objects = Objects(track_);
  EXPECT_EQ(objects[1]->ple_FadeInShape, 100);
  EXPECT_FALSE(objects[1]->ple_Flags & OF_FADE_IN_COSINE);
  // The button sets two things on the fade-out side, the shape of -100 and the cosine flag. The
  // fade-in side keeps its own family, as the check above shows.
  EXPECT_EQ(objects[0]->ple_FadeOutShape, -100);
  EXPECT_TRUE(objects[0]->ple_Flags & OF_FADE_OUT_COSINE);
}

TEST_F(CrossfadeEditorTest, CancelReturnsTheProjectAsItWasAndLeavesNoUndoStep) {
  MarkRange(5200, 5800);
  // The count is taken before the editor opens, so any snapshot it makes for its own use must be
  // gone again after Cancel.
  const LONG snapshots = vip_->pi_UndoSnapshotCount;
  host::test::PushDialogScript(IDD_CROSSFADE_EDITOR, [&](HWND d) {
    host::test::ClickButton(d, IDC_XF_IN_EXP);
    host::test::ClickButton(d, IDC_XF_OFF);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(OpenCrossfadeEditor(vip_), IDCANCEL);
  const auto objects = Objects(track_);
  ASSERT_EQ(objects.size(), 2u);
  // "Crossfade off" would put both edges at 5500. Finding 6000 and 5000 again shows that Cancel
  // takes back moved edges as well as fades and shapes.
  EXPECT_EQ(objects[0]->ple_EndZeit, 6000);
  EXPECT_EQ(objects[1]->ple_StartZeit, 5000);
  EXPECT_EQ(objects[1]->ple_FadeInLength, 1000);
  EXPECT_EQ(objects[1]->ple_FadeInShape, 0);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, snapshots);
}

TEST_F(CrossfadeEditorTest, TheLengthButtonsChangeBothFadesTogether) {
  MarkRange(5200, 5800);
  // This setting is the step of the small length button, so one click turns 1000 into 1100. A
  // fixed value keeps the test independent of the configured one.
  g_Settings.ssb_ObjectMoveTimeInSamples0 = 100;
  std::string after;
  host::test::PushDialogScript(IDD_CROSSFADE_EDITOR, [&](HWND d) {
    host::test::ClickButton(d, IDC_XF_LENGTH_SMALL_UP);
    after = Text(d, IDC_XF_SAMPLES);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenCrossfadeEditor(vip_), IDOK);
  EXPECT_EQ(after, Samples(1100));
  const auto objects = Objects(track_);
  EXPECT_EQ(objects[1]->ple_FadeInLength, 1100);
  EXPECT_EQ(objects[0]->ple_FadeOutLength, 1100);
}

TEST_F(CrossfadeEditorTest, MaterialTooShortForTheCrossfadeKeepsTheEditorClosed) {
  // The left object's source ends where the object ends, and a gap lies
  // before the right object: its material cannot reach the crossfade.
  ClearTrack(track_);
  // The source starts 6000 before the end of the wave and the object is 6000 long, so no material
  // is left to extend it over the gap from 6000 to 8000.
  left_ = AddObject(track_, 0, 6000, kWaveLength - 6000);
  right_ = AddObject(track_, 8000, 20000, 50000);
  MarkRange(5000, 9000);
  const LONG snapshots = vip_->pi_UndoSnapshotCount;
  // Empties the record first, so the one box counted below is the one from this call.
  host::test::TakeMessageBoxRecords();
  // The result is 0, neither IDOK nor IDCANCEL. No dialog script is queued, since the refusal
  // comes before the editor opens.
  EXPECT_EQ(OpenCrossfadeEditor(vip_), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "A Crossfade with this selected Objects is not possible.");
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, snapshots);
}

TEST_F(CrossfadeEditorTest, SetAndGetCarryTheCurvesThroughThePresets) {
  MarkRange(5200, 5800);
  host::test::PushDialogScript(IDD_CROSSFADE_EDITOR, [&](HWND d) {
    host::test::ClickButton(d, IDC_XF_IN_COSINE);
    host::test::ClickButton(d, IDC_XF_SET);
    // The linear curve is chosen between Set and Get on purpose: without this change the final
    // check would pass even if Get did nothing.
    host::test::ClickButton(d, IDC_XF_IN_LINEAR);
    host::test::ClickButton(d, IDC_XF_GET);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenCrossfadeEditor(vip_), IDOK);
  EXPECT_EQ(g_AutoFadePresets[0].afp_FadeInShape, 100);
  EXPECT_EQ(g_AutoFadePresets[0].afp_FadeInCosine, 1);
  // The preset keeps milliseconds: 1000 samples at 44100 per second are 22.67 ms, which the
  // integer division cuts to 22.
  EXPECT_EQ(g_AutoFadePresets[0].afp_FadeInMs, 1000 * 1000 / 44100);
  const auto objects = Objects(track_);
  EXPECT_EQ(objects[1]->ple_FadeInShape, 100) << "Get brought the stored curve back";
  EXPECT_TRUE(objects[1]->ple_Flags & OF_FADE_IN_COSINE);
}

TEST_F(CrossfadeEditorTest, TheApplyDoesNothingOnAWaveProject) {
  // Both functions report 0 for a wave project, and the search does so even without places for its
  // results.
  EXPECT_EQ(ApplyCrossfadeSettings(wave_, 1000, 0, 1, -1, -1), 0);
  EXPECT_EQ(FindCrossfade(wave_, nullptr, nullptr), 0);
}

}  // namespace
