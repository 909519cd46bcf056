// The object editor's pages and sections: every page carries every control
// a handler addresses, page switches keep the first backup, the pan and
// width labels, the stretch and position fields, the curve faders, the EQ
// and dynamics knobs, the effect settings clipboard, and the keys typed
// into the editor's fields.
#include <gtest/gtest.h>

#include <cmath>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/arrange/ObjectChanges.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectEditorPages.h"
#include "trelvo/arrange/ObjectPanSettings.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

// The object editor is driven through its own functions, its window's controls and simulated keys,
// and the effect is read back from the objects and the field texts. There is one editor at a time,
// reached through global functions that give its window, object, template and backup. A change
// goes straight into the edited object; Cancel restores from the backup, and OK hands the changes
// on to the other selected objects. The page last shown and the effect clipboard outlive the
// window, so each test has to leave the editor closed and on its first page.
class ObjectEditorPagesTest : public ArrangeFixture {
 protected:
  // The objects lie on different tracks, both 40000 frames long, and only a_ is selected; tests
  // that need a second selected object set the flag on b_ before they open the editor. The name
  // "abc" is what the caption and typing tests expect.
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(2);
    ASSERT_NE(vip_, nullptr);
    SaveUndoSnapshot(vip_, 503, 1, 0);
    a_ = AddObject(Track(vip_, 0), 0, 40000, 1000, OF_SELECTED);
    b_ = AddObject(Track(vip_, 1), 10000, 50000, 1000);
    std::strcpy(a_->ple_Name, "abc");
  }
  // The page survives closing, so the editor is opened once more just to switch it back. This has
  // to happen before the base class's TearDown, while the project and a_ can still be used.
  void TearDown() override {
    CloseObjectEditor(nullptr, true);
    // Back to the first page for the next test.
    if (GetObjectEditorTemplate() != IDD_OE_EFFECTS && OpenObjectEditor(vip_, 0, a_)) {
      ObjectEditorSwitchPage(IDC_OE_PAGE_EFFECTS);
      CloseObjectEditor(nullptr, true);
    }
    ArrangeFixture::TearDown();
  }
  std::string Text(int id) {
    char text[128] = "";
    GetDlgItemText(GetObjectEditorWindow(), id, text, sizeof text);
    return text;
  }
  // The message loop's way for a key: the editor first, else dispatched.
  void Key(UINT message, WPARAM key, int id = IDC_OE_NAME) {
    // The control is looked up anew for each key, because a page switch replaces the window and
    // its controls.
    HWND field = GetDlgItem(GetObjectEditorWindow(), id);
    // The message is built by hand and passed on directly, without going through the queue.
    MSG m{field, message, key, 0, 0, {}};
    if (!ObjectEditorPreTranslate(&m)) return;
    // Handling a key may post further messages to the field. They are worked off here, so that the
    // caller can check the result right after the call.
    MSG queued;
    while (PeekMessage(&queued, field, 0, 0, PM_REMOVE)) DispatchMessage(&queued);
  }
  ProjektInfo* vip_ = nullptr;
  PlayListEntry *a_ = nullptr, *b_ = nullptr;
};

TEST_F(ObjectEditorPagesTest, EveryPageCarriesEveryControlAndThePageButtonShowsPressed) {
  // The pairs run in order and build on each other. Mini and Maxi act as toggles: the first press
  // opens their page, the second returns to the effects page.
  const int pages[][2] = {{IDC_OE_PAGE_FADES, IDD_OE_FADES},      {IDC_OE_PAGE_TIME_PITCH, IDD_OE_TIME_PITCH},
                          {IDC_OE_MINI, IDD_OE_MINI},             {IDC_OE_MINI, IDD_OE_EFFECTS},
                          {IDC_OE_MAXI, IDD_OE_MAXI},             {IDC_OE_MAXI, IDD_OE_EFFECTS}};
  // Taken from different sections of the editor, since handlers address these controls no matter
  // which page is shown.
  const int ids[] = {IDC_OE_NAME,       IDC_OE_VOLUME_FADER, IDC_OE_PAN_KNOB, IDC_OE_WIDTH_KNOB, IDC_OE_START,
                     IDC_OE_STRETCH_LENGTH, IDC_OE_FADE_IN_FADER, IDC_OE_EQ_LOW, IDC_OE_FX_SLOT3, IDC_OE_DX_SLOT3,
                     IDC_OE_FX_PASTE,   IDC_OE_FADE_PREVIEW, IDC_OE_MODE_RESAMPLE, IDC_OE_MAXI, IDOK};
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  for (const auto& page : pages) {
    ObjectEditorSwitchPage(page[0]);
    ASSERT_EQ(GetObjectEditorTemplate(), page[1]);
    // Fetched after the switch, because the switch closes the window and opens another.
    HWND w = GetObjectEditorWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetObjectEditorObject(), a_) << "a page switch reopens on the same object";
    for (int id : ids) EXPECT_NE(GetDlgItem(w, id), nullptr) << "control " << id << " on page " << page[1];
    // The button is worked out from the template, not from the one pressed: after the second press
    // of Mini or Maxi the effects button has to be the checked one.
    const int pressed = page[1] == IDD_OE_FADES        ? IDC_OE_PAGE_FADES
                        : page[1] == IDD_OE_TIME_PITCH ? IDC_OE_PAGE_TIME_PITCH
                        : page[1] == IDD_OE_MINI       ? IDC_OE_MINI
                        : page[1] == IDD_OE_MAXI       ? IDC_OE_MAXI
                                                       : IDC_OE_PAGE_EFFECTS;
    EXPECT_EQ(IsDlgButtonChecked(w, pressed), BST_CHECKED) << page[1];
    char caption[128];
    GetWindowText(w, caption, sizeof caption);
    EXPECT_NE(std::string(caption).find("\"abc\""), std::string::npos);
  }
}

TEST_F(ObjectEditorPagesTest, CancelOnAnotherPageUndoesWhatEveryPageChanged) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  // The volume is changed on the first page and the fade curve on the second, so Cancel has to
  // undo changes from both.
  ObjectEditorSetFaderPosition(60);
  ObjectEditorSwitchPage(IDC_OE_PAGE_FADES);
  // Position 80 gives a shape of -20, which puts the neutral position at 100.
  ObjectEditorSetCurveFader(true, 80);
  EXPECT_EQ(a_->ple_FadeInShape, -20);
  EXPECT_EQ(Text(IDC_OE_FADE_IN_CURVE), "-20");
  ASSERT_NE(GetObjectEditorBackup(), nullptr);
  // A backup taken again at the page switch would hold the volume already lowered, and Cancel
  // would then keep it.
  EXPECT_EQ(GetObjectEditorBackup()->ple_Volume, 65535) << "the backup of the first opening";
  ObjectEditorCancel();
  EXPECT_EQ(a_->ple_Volume, 65535);
  EXPECT_EQ(a_->ple_FadeInShape, 0);
  EXPECT_EQ(GetObjectEditorWindow(), nullptr);
  EXPECT_EQ(GetObjectEditorTemplate(), IDD_OE_FADES) << "the page is kept over closing";
}

// No fixture is used, since the label texts depend on nothing but the value, the mode and the
// choice of knob.
TEST(ObjectPanLabels, TheLabelsFollowTheModeAndTheKnobPosition) {
  // In balance mode a negative value turns the right side down: -0.5 leaves half the level, 20 *
  // log10(0.5) = -6.0 dB, and -1 switches it off. The width reads in percent, so 0.2 gives 120. In
  // volume mode the pan knob sets the left level and the width knob the right one.
  struct Case {
    float value;
    PanMode mode;
    bool width;
    const char* text;
  } cases[] = {
      {-1.0f, PM_BALANCE, false, "R off"}, {-0.5f, PM_BALANCE, false, "R -6.0"}, {0.0f, PM_BALANCE, false, "Pan"},
      {1.0f, PM_BALANCE, false, "L off"},  {0.5f, PM_LAW, false, "L -10.5"},     {0.0f, PM_VOLUME, false, "Vol L"},
      {-0.5f, PM_VOLUME, false, "L -6.0dB"}, {-1.0f, PM_VOLUME, false, "L off"}, {0.0f, PM_BALANCE, true, "Stereo"}, {-1.0f, PM_BALANCE, true, "Mono"},
      {1.0f, PM_BALANCE, true, "Enhan."},  {0.2f, PM_BALANCE, true, "120"},      {0.5f, PM_PANORAMA, true, "L -10.5"},
      {0.0f, PM_PANORAMA, true, "Stereo"}, {0.0f, PM_VOLUME, true, "Vol R"},     {-1.0f, PM_VOLUME, true, "R off"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.width ? WidthLabelText(c.value, c.mode) : PanLabelText(c.value, c.mode), c.text)
        << c.value << " mode " << c.mode << (c.width ? " width" : " pan");
  // The centre is a knob position, not a value, and it depends on the mode: in panorama mode the
  // two knobs rest at 0 and 200, while the pan knob in law mode rests at 100.
  EXPECT_EQ(PanKnobCentre(PM_PANORAMA), 0);
  EXPECT_EQ(WidthKnobCentre(PM_PANORAMA), 200);
  EXPECT_EQ(PanKnobCentre(PM_LAW), 100);
}

TEST_F(ObjectEditorPagesTest, PanKnobsChangeTheObjectAndReachTheOtherSelectedObjects) {
  b_->ple_Flags |= OF_SELECTED;
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_MAXI);
  // Here 100 is the middle and 100 steps make 1.0, so position 50 gives -0.5 and position 120 of
  // the width knob gives 0.2.
  ObjectEditorSetPanKnob(false, 50);
  EXPECT_FLOAT_EQ(a_->ple_Pan, -0.5f);
  EXPECT_EQ(Text(IDC_OE_PAN_LABEL), "R -6.0");
  ObjectEditorSetPanKnob(true, 120);
  EXPECT_EQ(Text(IDC_OE_WIDTH_LABEL), "120");
  EXPECT_TRUE(ObjectDiffersFromBackup(vip_, a_, GetObjectEditorBackup(), true));
  // Until OK the changes are in a_ alone; b_ gets them because it was selected.
  ObjectEditorOk();
  EXPECT_FLOAT_EQ(b_->ple_Pan, -0.5f);
  EXPECT_NEAR(b_->ple_Width, 0.2f, 1e-6);
  // A copy of the object (as an undo snapshot or a duplicate takes it)
  // keeps pan and width.
  PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__);
  ASSERT_NE(copy, nullptr);
  CopyObjectData(vip_, copy, a_, 0);
  EXPECT_FLOAT_EQ(copy->ple_Pan, -0.5f);
  EXPECT_NEAR(copy->ple_Width, 0.2f, 1e-6);
  ClearPlayListEntry(copy);
  FreePlayListEntry(copy);
}

TEST_F(ObjectEditorPagesTest, StretchIsHeldOutsideResampleModeAndResetUnstretches) {
  a_->ple_FadeInLength = 1000;
  a_->ple_FadeOutLength = 2000;
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_PAGE_TIME_PITCH);
  // Factor 3 outside resample mode: 2, twice the length.
  EXPECT_NEAR(ObjectEditorSetStretchFactor(3), 2.0, 1e-6);
  EXPECT_EQ(Text(IDC_OE_STRETCH_FACTOR), "2.000");
  // Both objects start out 40000 frames long, so the held factor 2 gives 80000 where 3 would give
  // 120000. The tolerance of 2 frames allows for rounding through the rate.
  EXPECT_NEAR(a_->ple_EndZeit - a_->ple_StartZeit, 80000, 2);
  EXPECT_EQ(a_->ple_FadeInLength, 1000) << "the fades keep their lengths";
  EXPECT_EQ(a_->ple_FadeOutLength, 2000);
  // A stretch length of minus the whole span: the rate is taken as 1.
  EXPECT_NEAR(ObjectEditorSetStretchLength(-40000), 1.0, 1e-6);
  EXPECT_NEAR(a_->ple_EndZeit - a_->ple_StartZeit, 40000, 2);
  // Resample mode: 13 semitones are allowed and shorten the object.
  ObjectEditorSetStretchMode(2);
  // In this mode pitch and length go together: 13 semitones up is a rate of 2^(13/12), about
  // 2.119, which shortens 40000 frames to about 18877.
  EXPECT_NEAR(ObjectEditorSetPitch(13), 13.0, 1e-4);
  EXPECT_NEAR(a_->ple_EndZeit - a_->ple_StartZeit, 40000 / std::pow(2.0, 13.0 / 12.0), 3);
  EXPECT_NEAR(ObjectEditorSetStretchFactor(3), 3.0, 1e-3) << "resampling only needs a positive factor";
  // Back to time stretching: pitch 0 and the factor held to 2 again.
  ObjectEditorSetStretchMode(0);
  EXPECT_EQ(a_->ple_Pitch, 0.0f);
  EXPECT_EQ(Text(IDC_OE_STRETCH_FACTOR), "2.000");
  EXPECT_NEAR(a_->ple_EndZeit - a_->ple_StartZeit, 80000, 3) << "the length follows the held factor";
  EXPECT_FALSE(a_->ple_Flags2 & 0x20);
  ObjectEditorResetPitchStretch();
  EXPECT_NEAR(a_->ple_EndZeit - a_->ple_StartZeit, 40000, 2);
  EXPECT_EQ(Text(IDC_OE_PITCH), "0.00");
}

TEST_F(ObjectEditorPagesTest, TheStartFieldMovesWithItsOwnUndoStepAndTheLengthFieldTrims) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  // The return value is the new start, and 0 when nothing was moved.
  EXPECT_EQ(ObjectEditorSetStart(5000), 5000);
  EXPECT_EQ(a_->ple_StartZeit, 5000);
  EXPECT_EQ(ObjectEditorSetStart(5000), 0) << "no move, nothing done";
  // This moves the end only: 5000 + 30000 = 35000.
  EXPECT_EQ(ObjectEditorSetLength(30000), 30000);
  EXPECT_EQ(a_->ple_EndZeit, 35000);
  ObjectEditorCancel();
  EXPECT_EQ(a_->ple_StartZeit, 5000) << "the move stays";
  // The object was moved from 0 to 5000 with its length of 40000 kept, so its end was 45000.
  // Getting that back, and not 40000, shows that the backup had followed the move.
  EXPECT_EQ(a_->ple_EndZeit, 45000) << "the length comes back";
}

TEST_F(ObjectEditorPagesTest, EqAndDynamicsKnobsSetTheBandsAndTheBlock) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_MAXI);
  // The knob runs from 0 to 400 with 0 dB at 200 and 10 steps to a decibel: 250 gives +5.0 and 195
  // gives -0.5. The two ends give -20 and +20.
  struct Case {
    int band;
    LONG position;
    float gain;
    const char* label;
  } cases[] = {{0, 250, 5.0f, "5.0"}, {1, 0, -20.0f, "-20.0"}, {2, 400, 20.0f, "20.0"}, {3, 195, -0.5f, "-0.5"}};
  // Indexed by band number, not by place on the page: band 2 is the high band and band 3 the
  // second middle one.
  const int labels[4] = {IDC_OE_EQ_LOW_LABEL, IDC_OE_EQ_MF1_LABEL, IDC_OE_EQ_HIGH_LABEL, IDC_OE_EQ_MF2_LABEL};
  for (const Case& c : cases) {
    ObjectEditorSetEqKnob(c.band, c.position);
    EXPECT_NEAR(a_->ple_Eq[c.band].eb_Gain, c.gain, 1e-5) << c.band;
    EXPECT_EQ(Text(labels[c.band]), c.label);
  }
  // The first argument selects the value, true for the ratio and false for the threshold.
  ObjectEditorSetDynamicsKnob(true, 40);
  EXPECT_FLOAT_EQ(a_->ple_Dynamics.db_Ratio, 3.0f);
  EXPECT_EQ(Text(IDC_OE_DYN_RATIO_LABEL), "3.0");
  ObjectEditorSetDynamicsKnob(false, 30);
  EXPECT_NEAR(a_->ple_Dynamics.db_Threshold, -10.0f, 1e-5);
}

TEST_F(ObjectEditorPagesTest, TheClipboardCarriesTheEffectPartToAnotherObject) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  // The fields are set directly in the object, so the copy has to read the object's current state
  // and not the controls.
  a_->ple_Eq[1].eb_Gain = 6.0f;
  a_->ple_Flags2 |= 0x0400;
  a_->ple_Dynamics.db_Ratio = 4.0f;
  ObjectEditorCopyEffects();
  EXPECT_TRUE(ObjectEditorClipboardFull());
  const LONG volume = b_->ple_Volume;
  // The editor is closed and opened on b_ between copy and paste, which shows that the clipboard
  // does not belong to the window.
  CloseObjectEditor(nullptr, true);
  ASSERT_EQ(OpenObjectEditor(vip_, 1, b_), 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(GetObjectEditorWindow(), IDC_OE_FX_PASTE)));
  ObjectEditorPasteEffects();
  EXPECT_FLOAT_EQ(b_->ple_Eq[1].eb_Gain, 6.0f);
  EXPECT_TRUE(b_->ple_Flags2 & 0x0400);
  EXPECT_FLOAT_EQ(b_->ple_Dynamics.db_Ratio, 4.0f);
  EXPECT_EQ(b_->ple_Volume, volume) << "only the effect part";
  // a_ is named "abc", so a paste that took more than the effect part would show up here.
  EXPECT_EQ(std::string(b_->ple_Name), "") << "only the effect part";
}

TEST_F(ObjectEditorPagesTest, KeysTypedIntoTheNameFieldReachTheField) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  HWND field = GetDlgItem(GetObjectEditorWindow(), IDC_OE_NAME);
  SetFocus(field);
  // The caret is put at the start on purpose: if End were lost, the typed x would give "xabc".
  SendMessage(field, EM_SETSEL, 0, 0);
  Key(WM_KEYDOWN, VK_END);
  Key(WM_CHAR, 'x');
  EXPECT_EQ(std::string(a_->ple_Name), "abcx") << "End put the caret at the end";
  Key(WM_KEYDOWN, VK_BACK);
  Key(WM_KEYDOWN, VK_BACK);
  // Two deletions take "abcx" back to "ab". The object's name follows each key, without the field
  // being left.
  EXPECT_EQ(std::string(a_->ple_Name), "ab");
}

// The factor is taken when its field is left or Return is pressed, not
// while it is typed: "1.5" typed is a stretch of 1.5.
TEST_F(ObjectEditorPagesTest, AStretchFactorTypedIsTakenWhenLeftOrOnReturn) {
  b_->ple_Flags |= OF_SELECTED;
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_PAGE_TIME_PITCH);
  // The old text is selected first, so the first character replaces it and the rest is appended.
  const auto type = [&](const char* text) {
    SetFocus(GetDlgItem(GetObjectEditorWindow(), IDC_OE_STRETCH_FACTOR));
    Key(WM_CHAR, 1, IDC_OE_STRETCH_FACTOR);  // Ctrl+A: the whole text
    for (const char* c = text; *c; ++c) Key(WM_CHAR, static_cast<WPARAM>(*c), IDC_OE_STRETCH_FACTOR);
  };
  type("1.5");
  EXPECT_EQ(Text(IDC_OE_STRETCH_FACTOR), "1.5") << "the field keeps what is typed";
  EXPECT_EQ(a_->ple_EndZeit - a_->ple_StartZeit, 40000) << "nothing taken while typing";
  // Tab moves the focus away, and leaving the field is what takes the factor: 40000 * 1.5 = 60000,
  // with the text rewritten to three decimals.
  Key(WM_KEYDOWN, VK_TAB, IDC_OE_STRETCH_FACTOR);
  EXPECT_NE(GetFocus(), GetDlgItem(GetObjectEditorWindow(), IDC_OE_STRETCH_FACTOR));
  EXPECT_EQ(Text(IDC_OE_STRETCH_FACTOR), "1.500");
  EXPECT_NEAR(a_->ple_EndZeit - a_->ple_StartZeit, 60000, 2);
  // Return: the typed factor is taken, then the editor closes as by OK.
  type("1.25");
  // Still the length from the factor 1.5, since the new text has been typed but not taken.
  EXPECT_NEAR(a_->ple_EndZeit - a_->ple_StartZeit, 60000, 2);
  Key(WM_KEYDOWN, VK_RETURN, IDC_OE_STRETCH_FACTOR);
  EXPECT_EQ(GetObjectEditorWindow(), nullptr);
  // The factor applies to the unstretched length, 40000 * 1.25 = 50000, and not to the 60000
  // reached before.
  EXPECT_NEAR(a_->ple_EndZeit - a_->ple_StartZeit, 50000, 2);
  // The object stores the rate, the inverse of the factor: 1 / 1.25 = 0.8.
  EXPECT_NEAR(1.0 / a_->ple_RateFactor, 1.25, 1e-6);
  EXPECT_NEAR(1.0 / b_->ple_RateFactor, 1.25, 1e-6) << "taken before OK handed it to the other selected object";
}

}  // namespace
