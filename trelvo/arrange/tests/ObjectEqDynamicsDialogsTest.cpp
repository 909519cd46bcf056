// The object editor's EQ and dynamics dialogs and its "Norm." button: the
// value mappings and limits of both dialogs, the editor's "Edit..." buttons
// (live changes, Cancel restores, one undo step with the editor's OK), the
// dynamics modes and the transfer curve, and normalising the object's
// volume to the normalise level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Profile.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/arrange/CompressorDialog.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ObjectEditorPages.h"
#include "trelvo/arrange/ObjectNormalize.h"
#include "trelvo/arrange/ParaEqDialog.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/dsp/EffectMeters.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/settings/ProgramSettings.h"

namespace {

// The derived threshold level is stored in the scale of the mix: up to 32767 in a 16-bit mix, up
// to 1.0 otherwise. Dividing by this value lets one expected ratio hold for both resolutions.
double FullScale() { return g_MixResolution == MIX_16BIT ? 32767.0 : 1.0; }

std::string Text(HWND d, int id) {
  char text[64] = "";
  GetDlgItemText(d, id, text, sizeof text);
  return text;
}
// A value typed into a box, then the box left.
void Type(HWND d, int id, const char* text) {
  // Setting the text alone does not commit the value. The dialogs take a box over when it loses
  // the focus, and because the focus never really moves here, the helper sends that notification
  // itself.
  SetDlgItemText(d, id, text);
  SendMessage(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}
// A trackbar moved by the user to a raw position.
void Move(HWND d, int id, LONG raw, UINT message = WM_HSCROLL) {
  // TBM_SETPOS moves the thumb without telling the parent, so the scroll message a real drag would
  // cause is sent as well. For a vertical fader the raw position counts from the top, and the
  // caller has to turn it round.
  HWND bar = GetDlgItem(d, id);
  SendMessage(bar, TBM_SETPOS, TRUE, raw);
  SendMessage(d, message, MAKEWPARAM(TB_THUMBTRACK, raw), reinterpret_cast<LPARAM>(bar));
}

TEST(ParaEqMappings, KnobsAndBoxesFollowTheirScales) {
  // The frequency knob is logarithmic: 10 Hz sits at 0 and a decade takes 235.29 steps. At 44100
  // Hz the top is half the rate, 22050 Hz, so (4.3434 - 1) * 235.29 = 786.68, cut to 786.
  EXPECT_EQ(ParaEqFrequencyKnobTop(44100), static_cast<LONG>((std::log10(22050.0) - 1) * 235.29411764705884));
  EXPECT_EQ(ParaEqFrequencyKnobTop(0), 800) << "without a project";
  struct Case {
    double frequency;
    LONG knob;
  } frequencies[] = {{10, 0}, {100, 235}, {1000, 470}, {10000, 705}};
  // Going to the knob cuts the fraction, so the way back is not exact: 1000 Hz is 470.59, becomes
  // 470 and reads about 994 Hz. One step is just under 1 % of the frequency, which is why the
  // tolerance is 1 %.
  for (const Case& c : frequencies) {
    EXPECT_EQ(ParaEqKnobFromFrequency(c.frequency), c.knob) << c.frequency;
    EXPECT_NEAR(ParaEqFrequencyFromKnob(c.knob), c.frequency, c.frequency * 0.01) << c.frequency;
  }
  // Q is logarithmic with 100 steps to a decade, starting from 0.1 at knob 0, so 100 gives 1 and
  // 200 gives 10.
  EXPECT_NEAR(ParaEqQFromKnob(100), 1.0, 1e-9);
  EXPECT_NEAR(ParaEqQFromKnob(200), 10.0, 1e-9);
  EXPECT_EQ(ParaEqKnobFromQ(0.1), 0);
  EXPECT_EQ(ParaEqKnobFromQ(1.0), 100);
  // Gain is linear in tenths of a dB with 0 dB at knob 200: (250 - 200) / 10 = 5. The range of -20
  // to 20 dB therefore spans 0 to 400, and values in whole tenths survive the round trip.
  EXPECT_NEAR(ParaEqGainFromKnob(250), 5.0, 1e-9);
  for (double g : {-20.0, -0.3, 0.0, 2.5, 20.0}) EXPECT_NEAR(ParaEqGainFromKnob(ParaEqKnobFromGain(g)), g, 1e-9) << g;
  // Typed values are held to the limits; text that is no number reads 0.
  EXPECT_DOUBLE_EQ(ParaEqLimitFrequency("30000", 44100), 22050.0);
  // The text reads as 0, which lies below the lowest frequency and is raised to 1 Hz. The same
  // reading in a gain box stays 0, since 0 dB is inside the range of -20 to 20.
  EXPECT_DOUBLE_EQ(ParaEqLimitFrequency("abc", 44100), 1.0);
  EXPECT_DOUBLE_EQ(ParaEqLimitQ("0"), 0.1);
  EXPECT_DOUBLE_EQ(ParaEqLimitQ("25"), 10.0);
  EXPECT_DOUBLE_EQ(ParaEqLimitGain("-30"), -20.0);
  EXPECT_DOUBLE_EQ(ParaEqLimitGain("x"), 0.0);
}

// A record with the dialog's seven values.
DynamicsSettings Dyn(float attack, float release, float threshold, float ratio, float gate, float gain, LONG type) {
  // Starting from the defaults gives the fields that are not passed in a defined value. Gate and
  // type are stored as SHORT, so a fraction in the gate would be dropped.
  DynamicsSettings s = DynamicsDefaults();
  s.Attack = attack;
  s.Release = release;
  s.Threshold = threshold;
  s.Ratio = ratio;
  s.Gate = static_cast<SHORT>(gate);
  s.Gain = gain;
  s.Type = static_cast<SHORT>(type);
  return s;
}

TEST(DynamicsSettingsRules, LimitsModesAndFaders) {
  // A ratio between 0 and 1 is raised to 1, while a negative one such as -3 is legal and stays.
  // The upper end depends on the type: 10 in general, 20 for the limiter, so 15 is cut in one and
  // kept in the other.
  struct Case {
    float ratio;
    LONG type;
    float expect;
  } ratios[] = {{0.5f, DYN_COMP_MAX, 1.0f}, {-3.0f, DYN_COMP_MAX, -3.0f}, {15.0f, DYN_COMP_MAX, 10.0f},
                {15.0f, DYN_LIMITER, 15.0f}, {30.0f, DYN_LIMITER, 20.0f}};
  for (const Case& c : ratios) {
    DynamicsSettings s = Dyn(20, 100, -6, c.ratio, -100, 0, c.type);
    ValidateDynamicsSettings(&s);
    EXPECT_FLOAT_EQ(s.Ratio, c.expect) << c.ratio << " " << c.type;
  }
  // Six values are set here and all but the ratio lie outside their range, so one call shows five
  // limits at once. The gain has a limit at both ends, hence the second call with -30.
  DynamicsSettings s = Dyn(0.0f, 20000.0f, -80.0f, 2.0f, 10.0f, 30.0f, DYN_COMP_MAX);
  ValidateDynamicsSettings(&s);
  EXPECT_FLOAT_EQ(s.Attack, 0.1f);
  EXPECT_FLOAT_EQ(s.Release, 10000.0f);
  EXPECT_FLOAT_EQ(s.Threshold, -60.0f);
  EXPECT_FLOAT_EQ(s.Gate, 0.0f);
  EXPECT_FLOAT_EQ(s.Gain, 20.0f);
  s.Gain = -30.0f;
  ValidateDynamicsSettings(&s);
  EXPECT_FLOAT_EQ(s.Gain, -20.0f);
  // The number is the mode's place in the list, the same one the compressor dialog's combo box
  // uses, and not a DYN_ constant. Loading a mode overwrites the values in the record, so whatever
  // the checks above left there does not matter.
  LoadDynamicsMode(&s, 3);
  EXPECT_EQ(s.Type, DYN_GATE);
  EXPECT_FLOAT_EQ(s.Gate, -40.0f);
  LoadDynamicsMode(&s, 5);
  EXPECT_EQ(s.Type, DYN_LIMITER);
  EXPECT_FLOAT_EQ(s.Threshold, -0.2f);
  EXPECT_FLOAT_EQ(s.Attack, 2.0f);
  // Faders: the limiter's ratio has twice the steps.
  EXPECT_NEAR(DynamicsRatioFromFader(10, DYN_COMP_MAX), 2.0, 1e-4);
  // The same fader position means a different ratio by type: position 10 is 1 + 10 / 10 = 2 for
  // the compressor and 1 + 10 / 5 = 3 for the limiter. The type must therefore go along in both
  // directions.
  EXPECT_NEAR(DynamicsRatioFromFader(10, DYN_LIMITER), 3.0, 1e-4);
  EXPECT_EQ(DynamicsFaderFromRatio(2.0, DYN_COMP_MAX), 10);
  EXPECT_EQ(DynamicsFaderFromRatio(3.0, DYN_LIMITER), 10);
  // Times are logarithmic with 100 steps to a decade from 0.1 ms: 0.1 * 10^2.3 = 19.95 for
  // position 230, and 100 ms lies three decades up, at 300.
  EXPECT_NEAR(DynamicsTimeFromFader(230), 19.95, 0.01);
  EXPECT_EQ(DynamicsFaderFromTime(100.0), 300);
  EXPECT_DOUBLE_EQ(DynamicsTimeFromFader(0), 0.1);
}

TEST(DynamicsCurve, EachModeBendsAtItsThresholdAndGate) {
  // The curve is drawn in a 200 by 200 square with y growing downwards, at 2.5 pixels per dB.
  // "compr. max" at -20 dB and 4:1 lifts the quiet part by r = 30: it starts at 200 - 30 = 170,
  // runs at 45 degrees to x = 200 - 50 - 30 = 120 at the threshold height of 50, then goes on to
  // the corner. The expander lowers instead, starting at x = 30 and passing 50 + 30 = 80 at the
  // threshold.
  struct Case {
    const char* what;
    DynamicsSettings s;
    std::vector<POINT> points;
  } cases[] = {
      // t = 50 (-20 dB), r = trunc(50 log10 4) = 30.
      {"compr. max", Dyn(20, 100, -20, 4, -100, 0, DYN_COMP_MAX), {{0, 170}, {120, 50}, {200, 0}}},
      {"limiter", Dyn(2, 6, -20, 10, -100, 0, DYN_LIMITER), {{0, 200}, {150, 50}, {200, 50}}},
      {"gate off", Dyn(50, 50, 0, 1, -100, 0, DYN_GATE), {{0, 200}, {200, 0}}},
      // g = 200 - 100 = 100 for a gate at -40 dB.
      {"gate at -40", Dyn(50, 50, 0, 1, -40, 0, DYN_GATE), {{0, 200}, {100, 200}, {100, 100}, {200, 0}}},
      {"expander", Dyn(20, 100, -20, 4, -100, 0, DYN_EXPANDER), {{30, 200}, {150, 80}, {200, 0}}},
  };
  for (const Case& c : cases) {
    POINT p[6];
    const int n = DynamicsCurvePoints(c.s, 0, 0, p);
    // This has to stop the test on a mismatch: the loop below indexes both the filled part of p
    // and the expected points by n.
    ASSERT_EQ(n, static_cast<int>(c.points.size())) << c.what;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(p[i].x, c.points[i].x) << c.what << " " << i;
      EXPECT_EQ(p[i].y, c.points[i].y) << c.what << " " << i;
    }
  }
}

// The fixture gives a project with two tracks and one selected object on the first. The normalise
// level, the editor's page and the queued dialog scripts live outside the project and would carry
// over into the next test, so TearDown puts them back.
class ObjectEqDynamicsDialogsTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(2);
    ASSERT_NE(vip_, nullptr);
    // This step is taken before the object is added. A test that undoes back to a state with the
    // object in it has to record a step of its own first.
    SaveUndoSnapshot(vip_, 503, 1, 0);
    a_ = AddObject(Track(vip_, 0), 0, 40000, 1000, OF_SELECTED);
    ASSERT_NE(a_, nullptr);
    savedNorm_ = g_Settings.NormFaktor;
  }
  void TearDown() override {
    g_Settings.NormFaktor = savedNorm_;
    // The editor must be closed before the next line, because opening it while it is open closes
    // it instead.
    CloseObjectEditor(nullptr, true);
    // The editor remembers its page after it is closed. A test that left it elsewhere is followed
    // by a short open, switch and close, so that the next one starts on the effects page.
    if (GetObjectEditorTemplate() != IDD_OE_EFFECTS && OpenObjectEditor(vip_, 0, a_)) {
      ObjectEditorSwitchPage(IDC_OE_PAGE_EFFECTS);
      CloseObjectEditor(nullptr, true);
    }
    // A script whose dialog never opened would still be queued and would answer a dialog of a
    // later test.
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  LONG Snapshots() {
    LONG n = 0;
    for (auto* s = FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots); s; s = NextEntry(s)) ++n;
    return n;
  }
  // The source under the object holds a constant value from `from` on.
  void FillSource(SHORT value) {
    // Every block of the source is written over its whole range. be_End is exclusive and the
    // memory begins at sample be_First, so the index is taken relative to that. The samples are
    // written as 16-bit values.
    for (auto* be = FirstEntry<BlockEntry>(&source_->si_Blocks); be; be = NextEntry(be))
      for (LONG i = be->be_First; i < be->be_End; ++i)
        reinterpret_cast<SHORT*>(be->be_Memory)[i - be->be_First] = value;
  }
  ProjektInfo* vip_ = nullptr;
  PlayListEntry* a_ = nullptr;
  // TearDown writes this back even if an ASSERT ended SetUp before the setting was read, so it
  // needs a usable value from the start.
  float savedNorm_ = 100.0f;
};

TEST_F(ObjectEqDynamicsDialogsTest, TheEqDialogEditsTheBandsLiveAndCancelPutsThemBack) {
  // The undo at the end returns to this step. The one from SetUp is older than the object, and
  // going back to it would leave the track empty.
  SaveUndoSnapshot(vip_, 503, 1, 0);  // the object as it was placed
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_MAXI);
  // The handle is taken after the page switch, so that it belongs to the window showing the EQ
  // controls.
  HWND editor = GetObjectEditorWindow();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(editor, IDC_OE_EQ_EDIT)));
  const EqBand before = a_->ple_Eq[1];
  // Cancelled: the bands come back.
  host::test::PushDialogScript(IDD_PARA_EQ, [&](HWND d) {
    // The script only waits in a queue at first. It runs once ObjectEditorEditEq has opened the
    // dialog, and its closing click is what lets that call return.
    char caption[128] = "";
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Parametric Equalizer - Object Editor");
    EXPECT_EQ(Text(d, 1003), "1000.0");
    EXPECT_EQ(a_->ple_EqFilter[0].efs_Flag, 1u) << "the open-dialog marker";
    Type(d, 1005, "7.5");
    EXPECT_FLOAT_EQ(a_->ple_Eq[1].eb_Gain, 7.5f) << "written at once";
    EXPECT_EQ(a_->ple_EqDesignRate, 44100) << "and designed";
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ObjectEditorEditEq(), 0);
  // Cancel takes back the band values and the marker, but not the on bit that was set on the way
  // into the dialog.
  EXPECT_FLOAT_EQ(a_->ple_Eq[1].eb_Gain, before.eb_Gain);
  EXPECT_EQ(a_->ple_EqFilter[0].efs_Flag, 0u);
  EXPECT_TRUE(a_->ple_Flags2 & OBJECT_EQ_ON) << "Edit switches the EQ on";
  // OK: the knob, a typed frequency past the limit, the high-pass of EQ1.
  host::test::PushDialogScript(IDD_PARA_EQ, [&](HWND d) {
    // With 0 dB at 200 and ten steps per dB, 260 is 6.0 dB.
    Move(d, 798, 260);  // EQ2's gain knob
    EXPECT_EQ(Text(d, 1005), "6.0");
    Type(d, 1006, "99999");  // EQ4's frequency
    EXPECT_EQ(Text(d, 1006), "22050.0");
    host::test::ClickButton(d, IDC_PEQ_EQ1_HIGH_PASS);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1002))) << "the high-pass has no gain";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1001))) << "nor a Q";
    // OK with the focus on a knob: a knob is no box to read.
    SetFocus(GetDlgItem(d, 799));
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ObjectEditorEditEq(), 1);
  EXPECT_NEAR(a_->ple_Eq[1].eb_Gain, 6.0f, 1e-5);
  // The dialog's EQ4 is element 2 of the record: the record keeps the highest band third, as its
  // default frequencies of 100, 1000, 10000 and 5000 Hz show. The dialog's numbers therefore
  // cannot be used as indexes.
  EXPECT_FLOAT_EQ(a_->ple_Eq[2].eb_Frequency, 22050.0f);
  EXPECT_EQ(a_->ple_Eq[0].eb_Type, EQ_HIGH_PASS);
  char label[16] = "";
  GetDlgItemText(editor, IDC_OE_EQ_MF1_LABEL, label, sizeof label);
  EXPECT_STREQ(label, "6.0") << "the editor's knob label follows";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(editor, IDC_OE_EQ_LOW))) << "the low knob greys for a high-pass";
  // The editor's OK makes it one undo step; undo gives the old bands.
  const LONG snapshots = Snapshots();
  // The count was read after the dialog had closed, so the one step added here belongs to the
  // editor's OK.
  ObjectEditorOk();
  EXPECT_EQ(Snapshots(), snapshots + 1);
  const LONG position = vip_->pi_UndoPosition;
  UndoProject(vip_, 1);
  // The undo position counts steps back from the newest state, so one undo raises it by one.
  // Without that the checks below would look at the edited object.
  ASSERT_EQ(vip_->pi_UndoPosition, position + 1);
  // The object is looked up on the track afresh, not through a_, because the undo rebuilds the
  // track's contents from the snapshot.
  PlayListEntry* restored = FirstEntry<PlayListEntry>(&Track(vip_, 0)->si_Objects);
  ASSERT_NE(restored, nullptr);
  EXPECT_FLOAT_EQ(restored->ple_Eq[1].eb_Gain, before.eb_Gain);
  EXPECT_EQ(restored->ple_Eq[0].eb_Type, EQ_PEAK);
}

TEST_F(ObjectEqDynamicsDialogsTest, ADoubleClickOnASectionsOnOpensItsDialog) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_MAXI);
  HWND editor = GetObjectEditorWindow();
  struct Case {
    int box, dialog;
    DWORD bit;
  } cases[] = {{IDC_OE_EQ_ON, IDD_PARA_EQ, OBJECT_EQ_ON}, {IDC_OE_DYN_ON, IDD_COMPRESSOR, OBJECT_DYNAMICS_ON}};
  for (const Case& c : cases) {
    HWND box = GetDlgItem(editor, c.box);
    // A check box sends BN_DBLCLK to its parent only with this style. The message below is sent by
    // hand, so a missing style would not show without this check.
    EXPECT_TRUE(GetWindowLongPtr(box, GWL_STYLE) & BS_NOTIFY) << "the box tells its double clicks";
    // The bit is cleared first, so that finding it set afterwards proves the double click switched
    // the section on. Cancelling the dialog does not clear it again.
    a_->ple_Flags2 &= ~c.bit;
    // A script that never runs reports nothing by itself; this flag is what makes a dialog that
    // did not open fail the test.
    bool shown = false;
    host::test::PushDialogScript(c.dialog, [&](HWND d) {
      shown = true;
      host::test::ClickButton(d, IDCANCEL);
    });
    SendMessage(editor, WM_COMMAND, MAKEWPARAM(c.box, BN_DBLCLK), reinterpret_cast<LPARAM>(box));
    EXPECT_TRUE(shown) << c.dialog;
    EXPECT_TRUE(a_->ple_Flags2 & c.bit) << "the section is on";
  }
}

// A right click on an EQ knob or the dynamics' ratio knob opens the
// section's dialog too, switching the section on.
TEST_F(ObjectEqDynamicsDialogsTest, ARightClickOnASectionsKnobOpensItsDialog) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_MAXI);
  HWND editor = GetObjectEditorWindow();
  struct Case {
    int knob, dialog;
    DWORD bit;
  } cases[] = {{IDC_OE_EQ_MF1, IDD_PARA_EQ, OBJECT_EQ_ON}, {IDC_OE_DYN_RATIO, IDD_COMPRESSOR, OBJECT_DYNAMICS_ON}};
  for (const Case& c : cases) {
    HWND knob = GetDlgItem(editor, c.knob);
    ASSERT_NE(knob, nullptr) << c.knob;
    a_->ple_Flags2 &= ~c.bit;
    bool shown = false;
    host::test::PushDialogScript(c.dialog, [&](HWND d) {
      shown = true;
      host::test::ClickButton(d, IDCANCEL);
    });
    // The click goes to the knob and not to the editor, so the path from the knob to the section's
    // dialog is tested too.
    SendMessage(knob, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    // Pumping the queue delivers anything the click has posted, so the dialog has run before the
    // flag and the bit are checked.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_TRUE(shown) << c.dialog;
    EXPECT_TRUE(a_->ple_Flags2 & c.bit) << "the section is on";
  }
}

TEST_F(ObjectEqDynamicsDialogsTest, TheCompressorDialogEditsTheBlockLiveAndCancelPutsItBack) {
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_MAXI);
  const DynamicsBlock before = a_->ple_Dynamics;
  host::test::PushDialogScript(IDD_COMPRESSOR, [&](HWND d) {
    Type(d, IDC_COMP_THRESHOLD, "-30");
    EXPECT_FLOAT_EQ(a_->ple_Dynamics.db_Threshold, -30.0f) << "written at once";
    // The typed dB value also has to reach the linear level: -30 dB is 10^(-30 / 20) = 0.0316 of
    // full scale, or about 1036 in a 16-bit mix.
    EXPECT_NEAR(a_->ple_Dynamics.db_ThresholdLevel / FullScale(), std::pow(10.0, -1.5), 1e-4) << "and derived";
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ObjectEditorEditDynamics(), 0);
  EXPECT_FLOAT_EQ(a_->ple_Dynamics.db_Threshold, before.db_Threshold);
  // Restoring the threshold in dB is not enough. The level derived from it must go back as well,
  // or the two would describe different settings after Cancel.
  EXPECT_NEAR(a_->ple_Dynamics.db_ThresholdLevel / FullScale(), std::pow(10.0, before.db_Threshold / 20), 1e-4)
      << "derived from the restored threshold";
  EXPECT_TRUE(a_->ple_Flags2 & OBJECT_DYNAMICS_ON) << "Edit switches the dynamics on";
  host::test::PushDialogScript(IDD_COMPRESSOR, [&](HWND d) {
    // "Gate": its values, threshold and ratio greyed.
    SendDlgItemMessage(d, IDC_COMP_MODE, CB_SETCURSEL, 3, 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification of a
    // user's choice is sent separately.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_COMP_MODE, CBN_SELENDOK), 0);
    EXPECT_EQ(a_->ple_Dynamics.db_Mode, DYN_GATE);
    EXPECT_FLOAT_EQ(a_->ple_Dynamics.db_Gate, -40.0f);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_COMP_THRESHOLD)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_COMP_RATIO_FADER)));
    // Back to "Compr. Max"; the ratio fader (counted from the bottom) and a typed gain.
    SendDlgItemMessage(d, IDC_COMP_MODE, CB_SETCURSEL, 0, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_COMP_MODE, CBN_SELENDOK), 0);
    // The fader runs from 0 at the top to 90 at the bottom. Thirty steps above the bottom is raw
    // position 60, and 1 + 30 / 10 gives the ratio 4.00.
    Move(d, IDC_COMP_RATIO_FADER, 90 - 30, WM_VSCROLL);
    EXPECT_EQ(Text(d, IDC_COMP_RATIO), "4.00");
    Type(d, IDC_COMP_GAIN, "30");
    EXPECT_EQ(Text(d, IDC_COMP_GAIN), "20.0");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ObjectEditorEditDynamics(), 1);
  EXPECT_EQ(a_->ple_Dynamics.db_Mode, DYN_COMP_MAX);
  EXPECT_NEAR(a_->ple_Dynamics.db_Ratio, 4.0f, 1e-4);
  EXPECT_FLOAT_EQ(a_->ple_Dynamics.db_OutputGain, 20.0f);
  EXPECT_FLOAT_EQ(a_->ple_Dynamics.db_Threshold, -6.0f);
  char label[16] = "";
  GetDlgItemText(GetObjectEditorWindow(), IDC_OE_DYN_RATIO_LABEL, label, sizeof label);
  EXPECT_STREQ(label, "4.0");
}

TEST_F(ObjectEqDynamicsDialogsTest, TheDynamicsDialogsOutputGainCreateCopyAndUnsavedParameters) {
  // The output gain by edit context: editable in 1, 2, 3; forced to 0 and
  // greyed in 4 and 5; without a context only in the "Compressor" mode.
  const struct {
    // A context other than 0 decides alone; the type counts only for context 0. In the calls of
    // these tests 2 is the object editor, 3 a mixer track and 4 the mixer master.
    LONG context, type;
    bool editable;
  } rules[] = {{1, DYN_GATE, true},        {2, DYN_LIMITER, true},     {3, DYN_COMP_MAX, true},
               {4, DYN_COMPRESSOR, false}, {5, DYN_COMPRESSOR, false}, {0, DYN_COMPRESSOR, true},
               {0, DYN_COMP_MAX, false}};
  for (const auto& r : rules)
    EXPECT_EQ(DynamicsOutputGainEditable(r.context, r.type), r.editable) << r.context << " " << r.type;

  // The mixer master (context 4): the gain opens at 0 and cannot be edited.
  DynamicsBlock master{};
  SetCompressorDefaults(&master);
  // The gain starts at 6 dB so that the 0.0 in the box, and the 0 in the block after OK, can only
  // come from the rule for context 4.
  master.db_OutputGain = 6.0f;
  PrepareDynamicsState(&master);
  host::test::PushDialogScript(IDD_COMPRESSOR, [&](HWND d) {
    char caption[128] = "";
    GetWindowText(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Compressor / Expander / Noise Gate / Limiter - Mixer Master");
    EXPECT_EQ(Text(d, IDC_COMP_GAIN), "0.0");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_COMP_GAIN)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_COMP_GAIN_FADER)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_COMP_COPY))) << "a mixer block has no copy";
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(EditMixCompressor(nullptr, vip_, &master, nullptr, 4, -1, nullptr), 1);
  EXPECT_FLOAT_EQ(master.db_OutputGain, 0.0f);

  // The object editor (context 2): "Unsaved Parameters" brings back the
  // values of the first opening, the mixer entry the values at opening.
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_MAXI);
  host::test::PushDialogScript(IDD_COMPRESSOR, [&](HWND d) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_COMP_GAIN)));
    HWND presets = GetDlgItem(d, IDC_COMP_PRESETS);
    ASSERT_GE(SendMessage(presets, CB_GETCOUNT, 0, 0), 2);
    char entry[80] = "";
    SendMessage(presets, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(entry));
    EXPECT_STREQ(entry, "Unsaved Parameters  (Offline Editing) ");
    // Threshold and gain are moved away from their first values, so that picking the entry has
    // something to bring back. Both were already written to the live block by then, which is why
    // the block is checked again after OK.
    Type(d, IDC_COMP_THRESHOLD, "-33");
    Type(d, IDC_COMP_GAIN, "4.5");
    SendMessage(presets, CB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_COMP_PRESETS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(presets));
    EXPECT_EQ(Text(d, IDC_COMP_THRESHOLD), "-6.0");
    EXPECT_EQ(Text(d, IDC_COMP_RATIO), "2.00");
    EXPECT_EQ(Text(d, IDC_COMP_ATTACK), "20.0");
    EXPECT_EQ(Text(d, IDC_COMP_GAIN), "0.0");
    EXPECT_EQ(SendDlgItemMessage(d, IDC_COMP_MODE, CB_GETCURSEL, 0, 0), 0) << "Compr. Max";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_COMP_DELETE)));
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ObjectEditorEditDynamics(), 1);
  EXPECT_FLOAT_EQ(a_->ple_Dynamics.db_Threshold, -6.0f);
  EXPECT_EQ(a_->ple_Dynamics.db_Mode, DYN_COMP_MAX);
}

TEST_F(ObjectEqDynamicsDialogsTest, TheDynamicsDialogEditsTheProgramsRecordAndDrawsTheLevelsHandedToIt) {
  DynamicsBlock track{}, partner{};
  for (DynamicsBlock* b : {&track, &partner}) {
    SetCompressorDefaults(b);
    PrepareDynamicsState(b);
  }
  const float before = track.db_Threshold;
  // The mask drops the top byte of the COLORREF, leaving the three colour bytes that RGB() builds.
  auto pixel = [](HWND d, LONG x, LONG y) {
    HDC dc = GetDC(d);
    const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(d, dc);
    return c;
  };
  host::test::PushDialogScript(IDD_COMPRESSOR, [&](HWND d) {
    // This refers to the program's global record and not to a copy. The blocks handed in are
    // separate from it: Cancel returns the track's block to its old threshold, while the record
    // stays at -30 dB.
    DynamicsSettings& r = g_DynamicsRecord;
    // While open, the edited blocks and the preview report to this dialog.
    EXPECT_TRUE(track.db_MeterFlags & 1);
    EXPECT_TRUE(partner.db_MeterFlags & 1);
    EXPECT_EQ(g_DynamicsMetersOn.load(), 1);
    EXPECT_EQ(r.Levels, &g_DynamicsLevels);
    // In and Out 36 pixels apart beside their place, the reduction meter 150 high.
    EXPECT_GT(r.InMeter.x, 0);
    EXPECT_EQ(r.OutMeter.x - r.InMeter.x, 36);
    EXPECT_EQ(r.InMeter.height, 200);
    EXPECT_EQ(r.ReductionMeter.height, 150);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_COMP_RESET)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_COMP_PREVIEW)));
    Type(d, IDC_COMP_THRESHOLD, "-30");
    EXPECT_FLOAT_EQ(r.Threshold, -30.0f) << "the dialog edits the program's record";
    EXPECT_FLOAT_EQ(track.db_Threshold, -30.0f) << "and the live block";
    // What was handed over is drawn at the next tick: In at -6 dB (yellow
    // above 60 % of its height), Out at -12 dB (green only), the reduction 6 dB down.
    ReportEffectPeaks(&g_DynamicsLevels, 0.5f, 0.25f);
    ReportEffectReduction(&g_DynamicsLevels, -6.0f);
    SendMessage(d, WM_TIMER, 1, 0);
    EXPECT_NEAR(r.InMeter.hold, -6.02f, 0.01f);
    EXPECT_NEAR(r.OutMeter.hold, -12.04f, 0.01f);
    // The samples are taken inside the bar, counted upwards from its bottom. 130 of 200 pixels is
    // 65 %, above the change to yellow at 60 %. The Out bar is still green at 110 and ends before
    // 130, where the grey background shows.
    EXPECT_EQ(pixel(d, r.InMeter.x - 5, r.InMeter.y - 130), RGB(255, 255, 0));
    EXPECT_EQ(pixel(d, r.OutMeter.x - 5, r.OutMeter.y - 110), RGB(0, 255, 0));
    EXPECT_EQ(pixel(d, r.OutMeter.x - 5, r.OutMeter.y - 130), RGB(160, 160, 160));
    EXPECT_EQ(pixel(d, r.ReductionMeter.x - 5, r.ReductionMeter.y - 79 + 10), RGB(0, 128, 0));
    // Nothing new: the next tick leaves the meters as they are.
    SendMessage(d, WM_TIMER, 1, 0);
    EXPECT_EQ(pixel(d, r.InMeter.x - 5, r.InMeter.y - 130), RGB(255, 255, 0));
    // Reset: the holds go; In is drawn at -90 dB, Out at -100 dB.
    host::test::ClickButton(d, IDC_COMP_RESET);
    // The two holds fall back to different values, and both are low enough for the spot that was
    // yellow to show the background again.
    EXPECT_FLOAT_EQ(r.InMeter.hold, -90.0f);
    EXPECT_FLOAT_EQ(r.OutMeter.hold, -100.0f);
    EXPECT_EQ(pixel(d, r.InMeter.x - 5, r.InMeter.y - 130), RGB(160, 160, 160));
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(EditMixCompressor(nullptr, vip_, &track, &partner, 3, 0, nullptr), 0);
  // The flags, the counter and the pointer must all be taken back on closing; otherwise the
  // effects would go on reporting to a dialog that is gone.
  EXPECT_FALSE(track.db_MeterFlags & 1);
  EXPECT_FALSE(partner.db_MeterFlags & 1);
  EXPECT_EQ(g_DynamicsMetersOn.load(), 0);
  EXPECT_EQ(g_DynamicsRecord.Levels, nullptr);
  EXPECT_FLOAT_EQ(g_DynamicsRecord.Threshold, -30.0f) << "the record keeps the edited values";
  EXPECT_FLOAT_EQ(track.db_Threshold, before) << "Cancel puts the block back";
}

// The equalizer dialog's In and Out meters: placed beside their place, fed
// by what the equalizer stages hand over while it is open, cleared by Reset
// and by Bypass, and nothing reports once it is closed.
TEST_F(ObjectEqDynamicsDialogsTest, TheEqDialogsMetersDrawTheLevelsHandedToIt) {
  auto pixel = [](HWND d, LONG x, LONG y) {
    HDC dc = GetDC(d);
    const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(d, dc);
    return c;
  };
  const LevelMeterState &in = g_ParaEqInMeter, &out = g_ParaEqOutMeter;
  MixerChannel* master = &vip_->pi_Master;
  host::test::PushDialogScript(IDD_PARA_EQ, [&](HWND d) {
    EXPECT_EQ(g_EqMetersOn.load(), 1);
    EXPECT_EQ(master->mc_EqFilter[0].efs_Flag, 1u) << "the master's stage reports to this dialog";
    RECT place{};
    GetWindowRect(GetDlgItem(d, IDC_PEQ_METERS), &place);
    // GetWindowRect gives screen coordinates, while the meters are placed in the dialog's client
    // area. Treating the rectangle as two points converts both corners in one call.
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(in.x, place.left - 1);
    EXPECT_EQ(out.x, place.left + 35);
    EXPECT_EQ(in.y, place.bottom);
    EXPECT_EQ(in.height, 200);
    EXPECT_EQ(in.width, 10);
    // Before anything has been reported the hold stands at -100 dB, the same value that Reset and
    // Bypass return it to below.
    EXPECT_FLOAT_EQ(in.hold, -100.0f);
    RECT window{};
    GetWindowRect(d, &window);
    EXPECT_GE(window.right - window.left, 465);
    // In at -6 dB (yellow above 60 % of its height), Out at -12 dB (green only).
    ReportEffectPeaks(&g_EqLevels, 0.5f, 0.25f);
    SendMessage(d, WM_TIMER, 1, 0);
    EXPECT_NEAR(in.hold, -6.02f, 0.01f);
    EXPECT_NEAR(out.hold, -12.04f, 0.01f);
    EXPECT_EQ(pixel(d, in.x - 5, in.y - 130), RGB(255, 255, 0));
    EXPECT_EQ(pixel(d, out.x - 5, out.y - 110), RGB(0, 255, 0));
    EXPECT_EQ(pixel(d, out.x - 5, out.y - 130), RGB(160, 160, 160));
    // Reset and Bypass empty both.
    host::test::ClickButton(d, IDC_PEQ_METER_RESET);
    EXPECT_FLOAT_EQ(in.hold, -100.0f);
    EXPECT_FLOAT_EQ(out.hold, -100.0f);
    EXPECT_EQ(pixel(d, in.x - 5, in.y - 130), RGB(160, 160, 160));
    // Reset has just emptied the meters, so new levels are handed over and drawn first. Without
    // them the check after Bypass would pass even if Bypass cleared nothing.
    ReportEffectPeaks(&g_EqLevels, 0.5f, 0.25f);
    SendMessage(d, WM_TIMER, 1, 0);
    EXPECT_GT(in.hold, -7.0f);
    host::test::ClickButton(d, IDC_PEQ_BYPASS);
    EXPECT_FLOAT_EQ(in.hold, -100.0f);
    EXPECT_EQ(pixel(d, in.x - 5, in.y - 130), RGB(160, 160, 160));
    // The second click switches the bypass off again, so it does not outlast the dialog.
    host::test::ClickButton(d, IDC_PEQ_BYPASS);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunParaEqOnMaster(nullptr, vip_, master), IDCANCEL);
  EXPECT_EQ(g_EqMetersOn.load(), 0);
  EXPECT_EQ(master->mc_EqFilter[0].efs_Flag, 0u);
}

TEST_F(ObjectEqDynamicsDialogsTest, BypassOfAMixerTrackSwitchesTheTracksDynamics) {
  SampleInfo* track = GetVipTrack(vip_, 0);
  ASSERT_NE(track, nullptr);
  // This is a reference into the track itself, so the flags read inside the script are the ones
  // the dialog changes.
  TrackEffectBlock& e = track->si_Effects;
  SetCompressorDefaults(&e.te_Dyn);
  PrepareDynamicsState(&e.te_Dyn);
  // The dynamics must be on beforehand, or there would be nothing for the first click to switch
  // off.
  e.te_Flags |= TE_DYNAMICS_ON;
  const SHORT bypass = g_DynamicsRecord.Bypass;
  host::test::PushDialogScript(IDD_COMPRESSOR, [&](HWND d) {
    host::test::ClickButton(d, IDC_COMP_BYPASS);
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_COMP_BYPASS), BST_CHECKED);
    EXPECT_FALSE(e.te_Flags & TE_DYNAMICS_ON) << "bypassed: the track's dynamics off";
    host::test::ClickButton(d, IDC_COMP_BYPASS);
    EXPECT_TRUE(e.te_Flags & TE_DYNAMICS_ON) << "and on again";
    EXPECT_EQ(g_DynamicsRecord.Bypass, bypass) << "the record's own bypass is not the track's";
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(EditMixCompressor(nullptr, vip_, &e.te_Dyn, nullptr, 3, 0, nullptr), 1);
}

TEST_F(ObjectEqDynamicsDialogsTest, TheEqDialogShowsTheVolumeOfAPresetWithoutLettingItBeEdited) {
  const std::string folder = host::test::MakeTempFolder("peq-volume");
  const std::string path = folder + "/loud.peq";
  EqBand bands[4];
  InitEqBands(bands, 4);
  ASSERT_TRUE(WriteParaEqPreset(path.c_str(), bands, -7));
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  ObjectEditorSwitchPage(IDC_OE_MAXI);
  host::test::PushDialogScript(IDD_PARA_EQ, [&](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_PEQ_VOLUME)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_PEQ_VOLUME_FADER)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_PEQ_COPY)));
    // The volume fader has three steps per dB around 60, so the -7 dB of the preset lands at -7 *
    // 3 + 60 = 39.
    EXPECT_EQ(SendDlgItemMessage(d, IDC_PEQ_VOLUME_FADER, TBM_GETPOS, 0, 0), 60) << "0 dB";
    host::test::FileDialogAnswer answer;
    answer.files = {path};
    // The answer has to be queued before the click, because Load opens the file dialog and takes
    // the path from there at once.
    host::test::PushFileDialogAnswer(answer);
    host::test::ClickButton(d, IDC_PEQ_LOAD);
    EXPECT_EQ(Text(d, IDC_PEQ_VOLUME).substr(0, 2), "-7");
    EXPECT_EQ(SendDlgItemMessage(d, IDC_PEQ_VOLUME_FADER, TBM_GETPOS, 0, 0), -7 * 3 + 60);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ObjectEditorEditEq(), 0);
  std::filesystem::remove_all(folder);
}

TEST_F(ObjectEqDynamicsDialogsTest, NormSetsTheVolumeSoThatThePeakReachesTheLevel) {
  FillSource(8192);
  ASSERT_EQ(OpenObjectEditor(vip_, 0, a_), 1);
  HWND editor = GetObjectEditorWindow();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(editor, IDC_OE_NORMALIZE)));
  EXPECT_NEAR(MeasureObjectPeak(a_), 8192 / 32767.0, 1e-6);
  const LONG snapshots = Snapshots();
  g_Settings.NormFaktor = 100.0f;
  EXPECT_EQ(ObjectEditorNormalize(), 1);
  // The peak is 8192 of 32767, so reaching full scale takes a factor of 3.9999. Volume 65535 is 0
  // dB, which gives 262132, shown as 20 * log10(3.9999) = 12.04 dB.
  EXPECT_EQ(a_->ple_Volume, static_cast<LONG>(32767.0 / 8192 * 65535));
  EXPECT_EQ(Snapshots(), snapshots + 1);
  EXPECT_EQ(NewestUndoName(vip_), "Normalize Objects");
  char text[32] = "";
  GetDlgItemText(editor, IDC_OE_VOLUME_DB, text, sizeof text);
  EXPECT_STREQ(text, "12.04");
  // Half the level from there halves the volume; Cancel keeps it (its own step).
  g_Settings.NormFaktor = 50.0f;
  ObjectEditorNormalize();
  // Half the level gives about 131066. The tolerance of 2 leaves room for the fraction lost when
  // the volume is stored as an integer.
  EXPECT_NEAR(a_->ple_Volume, 32767.0 / 8192 * 65535 / 2, 2);
  const LONG kept = a_->ple_Volume;
  ObjectEditorCancel();
  EXPECT_EQ(a_->ple_Volume, kept);
  // A silent object keeps its volume; a volume past the limit is held to it.
  for (SHORT value : {SHORT{0}, SHORT{1}}) {
    FillSource(value);
    // The volume is set again in each round. With silence there is no peak to scale by, so 30 must
    // remain. With a peak of 1 / 32767 and a level of 2.0 the volume would be 65534 * 65535, about
    // 4.29 billion, which a LONG cannot hold, so it ends at 0x7FFF0000.
    a_->ple_Volume = 30;
    NormalizeToLevel(vip_, a_, 0, 2.0, 0);
    EXPECT_EQ(a_->ple_Volume, value == 0 ? 30 : 0x7FFF0000) << value;
  }
}

}  // namespace

namespace {

// A preset path in a folder of its own, removed with the object.
struct TempPreset {
  explicit TempPreset(const char* name) {
    // mkdtemp replaces the X characters in place, so this must be a writable array. If it fails,
    // both strings stay empty, which the tests check for before using the path.
    char dir[] = "/tmp/presetXXXXXX";
    if (mkdtemp(dir)) {
      folder = dir;
      path = folder + "/" + name;
    }
  }
  ~TempPreset() {
    // An empty folder means that none was created, and there is nothing to remove.
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string folder, path;
};

TEST(EffectPresetFiles, DynamicsPresetsKeepTheirKeysAndReadTypeSixAsGate) {
  const TempPreset temp("a.dyn");
  const std::string& path = temp.path;
  ASSERT_FALSE(path.empty());
  DynamicsSettings s = Dyn(5.5f, 250.0f, -18.5f, 3.0f, -40, 4.5f, DYN_EXPANDER);
  ASSERT_TRUE(WriteDynamicsPreset(path.c_str(), s));
  DynamicsSettings r = DynamicsDefaults();
  ReadDynamicsPreset(path.c_str(), &r);
  EXPECT_EQ(r.Type, DYN_EXPANDER);
  EXPECT_FLOAT_EQ(r.Attack, 5.5f);
  EXPECT_FLOAT_EQ(r.Release, 250.0f);
  EXPECT_FLOAT_EQ(r.Threshold, -18.5f);
  EXPECT_FLOAT_EQ(r.Ratio, 3.0f);
  EXPECT_EQ(r.Gate, -40);
  EXPECT_FLOAT_EQ(r.Gain, 4.5f);
  EXPECT_NE(host::test::ReadWholeFile(path).find("[Dynamics]"), std::string::npos);
  // Type 6 opens as the gate; a file that does not exist gives the defaults.
  WritePrivateProfileString("Dynamics", "Type", "6", path.c_str());
  ReadDynamicsPreset(path.c_str(), &r);
  EXPECT_EQ(r.Type, DYN_GATE);
  // The values start away from the defaults, so the checks show that a missing file overwrites
  // them and does not merely leave the record alone. The ratio then reads 1, unlike the 2 that the
  // dialog shows on its first opening.
  DynamicsSettings missing = Dyn(1, 1, -1, 5, -10, 3, DYN_LIMITER);
  ReadDynamicsPreset((path + ".none").c_str(), &missing);
  EXPECT_EQ(missing.Type, DYN_COMP_MAX);
  EXPECT_FLOAT_EQ(missing.Threshold, -6.0f);
  EXPECT_FLOAT_EQ(missing.Ratio, 1.0f);
  EXPECT_FLOAT_EQ(missing.Attack, 20.0f);
  EXPECT_FLOAT_EQ(missing.Release, 100.0f);
  EXPECT_EQ(missing.Gate, -100);
  EXPECT_FLOAT_EQ(missing.Gain, 0.0f);
}

TEST(EffectPresetFiles, ParaEqPresetsKeepTheBandsInRecordOrder) {
  const TempPreset temp("a.peq");
  const std::string& path = temp.path;
  ASSERT_FALSE(path.empty());
  // The fields are gain, frequency, width and type. The keys in the file count from 1, so the
  // third band's low-pass is the one looked for as Function_3 below.
  EqBand bands[4] = {{6.0f, 120.0f, 0.7f, EQ_LOW_SHELF}, {-3.0f, 900.0f, 2.0f, EQ_PEAK},
                     {0.0f, 8000.0f, 1.0f, EQ_LOW_PASS}, {4.5f, 3000.0f, 5.0f, EQ_PEAK}};
  ASSERT_TRUE(WriteParaEqPreset(path.c_str(), bands, -4));
  const std::string text = host::test::ReadWholeFile(path);
  EXPECT_NE(text.find("[Para-EQ]"), std::string::npos);
  EXPECT_NE(text.find("Function_3=4"), std::string::npos);
  EXPECT_NE(text.find("Freq_1=120.000000"), std::string::npos);
  // These two checks fix the order of the keys in the file, not only that they are there.
  EXPECT_LT(text.find("Freq_1"), text.find("Q_1"));
  EXPECT_LT(text.find("Function_4"), text.find("Volume"));
  EqBand back[4] = {};
  LONG volume = 0;
  ReadParaEqPresetValues(path.c_str(), back, &volume);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(back[i].eb_Gain, bands[i].eb_Gain) << i;
    EXPECT_FLOAT_EQ(back[i].eb_Frequency, bands[i].eb_Frequency) << i;
    EXPECT_FLOAT_EQ(back[i].eb_Width, bands[i].eb_Width) << i;
    EXPECT_EQ(back[i].eb_Type, bands[i].eb_Type) << i;
  }
  EXPECT_EQ(volume, -4);
  // Missing keys: 100, 1000, 10000, 5000 Hz, Q 1, 0 dB, function 0.
  ReadParaEqPresetValues((path + ".none").c_str(), back, &volume);
  const float f[4] = {100, 1000, 10000, 5000};
  for (int i = 0; i < 4; ++i) {
    // Exact comparison works here because these default values have an exact float representation.
    EXPECT_EQ(back[i].eb_Frequency, f[i]);
    EXPECT_EQ(back[i].eb_Width, 1.0f);
    EXPECT_EQ(back[i].eb_Gain, 0.0f);
    EXPECT_EQ(back[i].eb_Type, 0);
  }
  EXPECT_EQ(volume, 0);
}

}  // namespace
