// The project view's grid, split range, bar and grid commands in the
// running application, headless: the commands sent to the real view of a
// RAM wave project or a virtual project, the dialogs answered as a user
// would, and what the window draws and the mouse does afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ViewCommands.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/TimeGrid.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/GridDialogs.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/app/RangeEditor.h"
#include "trelvo/settings/ViewDialogs.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

void Pump() { host::test::PumpUntilIdle(); }

class ViewCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMouseMode_ = g_Settings.MouseMode;
    savedWaveMode_ = g_Settings.MouseModeWave;
    savedFlags4_ = g_Settings.Flags4;
    savedLineStyle_ = g_GridLineStyle;
    g_GridLineStyle = PS_DOT;
    g_Settings.MouseModeWave = MOUSE_RANGES;
    g_Settings.MouseMode = MOUSE_RANGES;
    dir_ = host::test::MakeTempFolder("view-commands") + "/";
    host::test::ResetScripts();
  }
  void TearDown() override {
    StopPlayback(3);
    host::test::PumpUntil([] { return !IsPlaying(); });
    for (ProjektInfo* p : {wave_, vip_})
      if (p && FindProjectDocument(p)) {
        p->pi_Edited = 0;
        GetProjectFrame(p)->SendMessage(WM_CLOSE, 0, 0);
        Pump();
      }
    g_Settings.MouseMode = savedMouseMode_;
    g_Settings.MouseModeWave = savedWaveMode_;
    g_Settings.Flags4 = savedFlags4_;
    g_GridLineStyle = savedLineStyle_;
  }

  // A silent RAM wave project (one stereo channel) or a VIP with four
  // tracks, ten seconds at `rate`, in a window of its own.
  ProjektInfo* Open(LONG kind, const char* name, LONG rate = 44100) {
    ProjectParams p{};
    p.pp_Kind = kind;
    p.pp_Channels = kind == PROJECT_VIP ? 4 : 1;
    p.pp_Rate = rate;
    p.pp_Sample.sp_Length = rate * 10;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = kind == PROJECT_VIP ? 0 : SI_RAM | SI_STEREO;
    if (kind == PROJECT_VIP) p.pp_TemplateIndex = 6;
    std::strcpy(p.pp_Name, name);
    std::strcpy(p.pp_Folder, dir_.c_str());
    ProjektInfo* project = CreateProjekt(&p);
    if (!project || !CreateProjectWindow(project)) return nullptr;
    Pump();
    CVex4View* view = GetProjectView(project);
    if (!view) return nullptr;
    // A window of its own size, whatever size the frame has now.
    GetProjectFrame(project)->MoveWindow(0, 0, 700, 420);
    Pump();
    view->SetFocus();
    view->LayoutProjectView();
    Pump();
    (kind == PROJECT_VIP ? vip_ : wave_) = project;
    return project;
  }
  static CVex4View* View(ProjektInfo* p) { return GetProjectView(p); }
  static void Command(ProjektInfo* p, UINT id) {
    View(p)->SendMessage(WM_COMMAND, id, 0);
    Pump();
  }
  static ItemState Update(ProjektInfo* p, UINT id) {
    ItemState item(id);
    View(p)->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &item, nullptr);
    return item;
  }
  static DisplayInfo& Display(ProjektInfo* p, LONG d, int track = 0) {
    SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
    for (int i = 0; i < track; ++i) t = NextEntry(t);
    return t->si_Displays[d];
  }
  static void SetRange(ProjektInfo* p, LONG a, LONG b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
  }
  // Pixels of the grid colour inside the first track's lane of display 0,
  // as the window's drawing paints them (into a bitmap of the client's
  // size, so that a frame smaller than the window cuts nothing off).
  static int GridPixels(ProjektInfo* p) {
    CVex4View* view = View(p);
    RECT client{};
    ::GetClientRect(view->m_hWnd, &client);
    HDC screen = ::GetDC(view->m_hWnd);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    DrawProject(p, dc, WindowLayout(p));
    const DisplayInfo& di = Display(p, 0);
    int n = 0;
    for (LONG y = di.di_Top + 2; y < di.di_Top + di.di_Height - 2; y += 3)
      for (LONG x = di.di_Left + 2; x < di.di_Left + di.di_Width - 2; ++x) n += ::GetPixel(dc, x, y) == g_Colors.Grid;
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(view->m_hWnd, screen);
    return n;
  }
  ProjektInfo* wave_ = nullptr;
  ProjektInfo* vip_ = nullptr;
  std::string dir_;
  LONG savedMouseMode_ = 0, savedWaveMode_ = 0;
  DWORD savedFlags4_ = 0;
  LONG savedLineStyle_ = 0;
};

TEST_F(ViewCommandsTest, ShowGridDrawsTheGridInTheLanesAndTakesItAwayWithItsCheckMark) {
  for (LONG kind : {PROJECT_WAVE, PROJECT_VIP}) {
    SCOPED_TRACE(kind == PROJECT_VIP ? "virtual project" : "wave project");
    ProjektInfo* p = Open(kind, kind == PROJECT_VIP ? "grid-vip" : "grid-wave");
    ASSERT_NE(p, nullptr);
    p->pi_SnapMode = 0;
    p->pi_GridShown = 0;
    EXPECT_EQ(GridPixels(p), 0) << "no grid before the command";
    EXPECT_EQ(Update(p, 32882).checked, 0);
    Command(p, 32882);
    EXPECT_EQ(p->pi_GridShown, 1);
    EXPECT_GT(GridPixels(p), 20) << "the grid lines are drawn through the lane";
    EXPECT_EQ(Update(p, 32882).checked, 1);
    Command(p, 32882);
    EXPECT_EQ(p->pi_GridShown, 0);
    EXPECT_EQ(GridPixels(p), 0) << "the grid is gone again";
    EXPECT_EQ(Update(p, 32882).checked, 0);
  }
}

TEST_F(ViewCommandsTest, SplitRangeShowsTheRangeWholeAndAboutItsStartAndEnd) {
  // A rate the play dialog does not show before.
  ProjektInfo* w = Open(PROJECT_WAVE, "split", 32000);
  ASSERT_NE(w, nullptr);
  SetRange(w, 100000, 180000);
  g_Settings.Flags4 |= kFlags4VideoFollow;
  Command(w, 32890);
  ASSERT_EQ(w->pi_Displays, 3);
  EXPECT_EQ(Display(w, 0).di_FirstSample, 100000);
  EXPECT_EQ(Display(w, 0).di_LastSample, 180000);
  // A quarter of the range's length about each end.
  for (LONG d : {1, 2}) {
    const LONG at = d == 1 ? 100000 : 180000;
    EXPECT_EQ(Display(w, d).di_FirstSample, at - 10000) << d;
    EXPECT_EQ(Display(w, d).di_LastSample, at + 10000) << d;
  }
  // Display 1 above across the width, 2 and 3 side by side below it.
  const DisplayInfo &a = Display(w, 0), &b = Display(w, 1), &c = Display(w, 2);
  EXPECT_LT(a.di_Top + a.di_Height, b.di_Top);
  EXPECT_EQ(b.di_Top, c.di_Top);
  EXPECT_LE(b.di_Left + b.di_Width, c.di_Left);
  EXPECT_GE(a.di_Width, b.di_Width + c.di_Width);
  EXPECT_EQ(g_PlayDialogValues.pd_Rate, 32000) << "the playback settings show the project's rate";
  EXPECT_NE(g_Settings.Flags4 & kFlags4VideoFollow, 0u) << "the plain split leaves the video option";

  // For video the same, and the video-follow option goes off.
  SetRange(w, 300000, 310000);
  Command(w, 33223);
  EXPECT_EQ(Display(w, 0).di_FirstSample, 300000);
  EXPECT_EQ(Display(w, 0).di_LastSample, 310000);
  // Short ranges still show a few samples about their ends; at the end of
  // the project the detail stays inside it.
  EXPECT_EQ(Display(w, 2).di_LastSample - Display(w, 2).di_FirstSample, 2500);
  EXPECT_EQ(g_Settings.Flags4 & kFlags4VideoFollow, 0u);
  SetRange(w, 0, w->pi_Length);
  Command(w, 32890);
  EXPECT_EQ(Display(w, 1).di_FirstSample, 0);
  EXPECT_EQ(Display(w, 2).di_LastSample, w->pi_Length);
}

TEST_F(ViewCommandsTest, SplitRangeIsRefusedForAFixedRangeAndWithoutARange) {
  ProjektInfo* w = Open(PROJECT_WAVE, "split-refused");
  ASSERT_NE(w, nullptr);
  const LONG first = Display(w, 0).di_FirstSample, last = Display(w, 0).di_LastSample;
  // A project whose flag word carries bit 20 keeps its displays.
  w->pi_Flags |= 0x100000;
  SetRange(w, 1000, 50000);
  EXPECT_FALSE(Update(w, 32890).enabled);
  Command(w, 32890);
  Command(w, 33223);
  EXPECT_EQ(w->pi_Displays, 1);
  EXPECT_EQ(Display(w, 0).di_FirstSample, first);
  EXPECT_EQ(Display(w, 0).di_LastSample, last);
  // A cursor is no range to split: the program's message, nothing else.
  w->pi_Flags &= ~0x100000u;
  SetRange(w, 7000, 7000);
  host::test::PushMessageBoxAnswer(IDOK);
  Command(w, 32890);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No range marked!");
  EXPECT_EQ(w->pi_Displays, 1);
}

TEST_F(ViewCommandsTest, BarDefinitionsAreStoredOnOkAndChangeTheBarsRuler) {
  ProjektInfo* w = Open(PROJECT_WAVE, "bars");
  ASSERT_NE(w, nullptr);
  w->pi_TimeFormat = TF_BARS_BEATS;
  const DisplayInfo& di = Display(w, 0);
  const GridTicks before = ComputeGridTicks(w, &di);
  ASSERT_GE(before.positions.size(), 2u);
  char label[64];
  // Three beats of 120 per minute: the fourth beat of bar 1 in 4/4.
  FormatPosition(w, 66150, label, 0, 1);
  EXPECT_STREQ(label, "001:04:000");

  host::test::PushDialogAnswer(IDD_BAR_DEFINITIONS,
                               {IDOK, {{IDC_TAKT_NUMERATOR, "3"}, {IDC_TAKT_DENOMINATOR, "8"},
                                       {IDC_TAKT_TEMPO, "60"}, {IDC_TAKT_PPQ, "960"}}, {}});
  Command(w, 32961);
  EXPECT_EQ(w->pi_Beats, 3);
  EXPECT_EQ(w->pi_BeatUnit, 8);
  EXPECT_DOUBLE_EQ(w->pi_Tempo, 60.0);
  EXPECT_EQ(w->pi_Resolution, 960);
  // The ruler's beats are twice as far apart and count three to the bar.
  const GridTicks after = ComputeGridTicks(w, &di);
  ASSERT_GE(after.positions.size(), 2u);
  EXPECT_NEAR(after.positions[1] - after.positions[0], 2 * (before.positions[1] - before.positions[0]), 1.0);
  FormatPosition(w, 3 * 44100, label, 0, 1);
  EXPECT_STREQ(label, "002:01:000");

  // Cancel keeps everything; values that are no positive number keep the
  // value they would replace.
  host::test::PushDialogAnswer(IDD_BAR_DEFINITIONS, {IDCANCEL, {{IDC_TAKT_NUMERATOR, "7"}}, {}});
  Command(w, 32961);
  EXPECT_EQ(w->pi_Beats, 3);
  struct Case {
    int field;
    const char* text;
    double stored;  // what the field holds afterwards
  };
  const Case cases[] = {
      {IDC_TAKT_NUMERATOR, "0", 3},     {IDC_TAKT_NUMERATOR, "-2", 3},  {IDC_TAKT_NUMERATOR, "1", 1},
      {IDC_TAKT_DENOMINATOR, "0", 8},   {IDC_TAKT_DENOMINATOR, "x", 8}, {IDC_TAKT_DENOMINATOR, "2", 2},
      {IDC_TAKT_TEMPO, "0", 60},        {IDC_TAKT_TEMPO, "-5", 60},     {IDC_TAKT_TEMPO, "abc", 60},
      {IDC_TAKT_TEMPO, "0.5", 0.5},     {IDC_TAKT_PPQ, "0", 960},       {IDC_TAKT_PPQ, "1", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.field) + " " + k.text);
    w->pi_Beats = 3, w->pi_BeatUnit = 8, w->pi_Tempo = 60.0, w->pi_Resolution = 960;
    host::test::PushDialogAnswer(IDD_BAR_DEFINITIONS, {IDOK, {{k.field, k.text}}, {}});
    Command(w, 32961);
    const double stored = k.field == IDC_TAKT_NUMERATOR     ? w->pi_Beats
                          : k.field == IDC_TAKT_DENOMINATOR ? w->pi_BeatUnit
                          : k.field == IDC_TAKT_TEMPO       ? w->pi_Tempo
                                                            : w->pi_Resolution;
    EXPECT_DOUBLE_EQ(stored, k.stored);
  }
}

// The snap and grid dialog answered by a script: `steps` runs inside it.
void AnswerGridDialog(std::function<void(HWND)> steps, int button = IDOK) {
  host::test::PushDialogScript(IDD_SNAP_AND_GRID, [steps, button](HWND d) {
    steps(d);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  });
}

void Click(HWND dialog, int id) { host::test::ClickButton(dialog, id); }

// The notification of a radio button that is disabled (which a click of
// the mouse cannot reach): checked and announced as a click would.
void Notify(HWND dialog, int id) {
  CheckDlgButton(dialog, id, BST_CHECKED);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST_F(ViewCommandsTest, TheGridFromTheRangeIsStoredOnOkAndACursorClickSnapsToIt) {
  ProjektInfo* v = Open(PROJECT_VIP, "grid-snap");
  ASSERT_NE(v, nullptr);
  v->pi_SnapMode = 0;
  SetRange(v, 50000, 72050);
  bool rangeButtons = false, rangeSnapBefore = true;
  AnswerGridDialog([&](HWND d) {
    rangeButtons = IsWindowEnabled(GetDlgItem(d, IDC_RASTER_GET_BPM)) && IsWindowEnabled(GetDlgItem(d, IDC_RASTER_GET_RANGE));
    rangeSnapBefore = IsWindowEnabled(GetDlgItem(d, IDC_RASTER_RANGE));
    SetDlgItemText(d, IDC_RASTER_BEATS, "2");
    Click(d, IDC_RASTER_GET_BPM);
    Click(d, IDC_RASTER_RANGE);
    Click(d, IDC_RASTER_SNAP_ON);
    SetDlgItemText(d, IDC_RASTER_PARTITIONS, "0");
  });
  Command(v, 32966);
  EXPECT_TRUE(rangeButtons) << "a range is marked";
  EXPECT_FALSE(rangeSnapBefore) << "no grid length yet";
  // Two beats in 22050 samples: 11025 a beat, 240 per minute, the grid
  // through the range start.
  EXPECT_DOUBLE_EQ(v->pi_GridInterval, 11025.0);
  EXPECT_DOUBLE_EQ(v->pi_Tempo, 240.0);
  EXPECT_EQ(v->pi_TimeOffset, 50000 - 4 * 11025);
  EXPECT_EQ(v->pi_SnapMode, 2);
  EXPECT_EQ(v->pi_GridDivision, 1) << "at least one partition";
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());

  // A click in the lane puts the cursor on the nearest grid line.
  DisplayInfo& di = Display(v, 0);
  di.di_FirstSample = 0;
  di.di_LastSample = 441000;
  SyncChannelSections(v, 0);
  const POINT at{di.di_Left + di.di_Width * 3 / 10, di.di_Top + di.di_Height / 2};
  const LONG raw = PixelToSample(&di, at.x);
  View(v)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  View(v)->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  Pump();
  const LONG cursor = v->pi_RangeInfo.ri_Left;
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, cursor);
  EXPECT_EQ((cursor - v->pi_TimeOffset) % 11025, 0) << cursor;
  EXPECT_LE(std::labs(cursor - raw), 11025 / 2);
  EXPECT_NE(cursor, raw) << "the point clicked lies off the grid";
  // The ruler shows the grid while the project snaps to it.
  EXPECT_NE(RulerFlags(v) & RF_GRID_RULER, 0u);
}

TEST_F(ViewCommandsTest, CancelKeepsTheGridThatTheButtonsChanged) {
  ProjektInfo* v = Open(PROJECT_VIP, "grid-cancel");
  ASSERT_NE(v, nullptr);
  v->pi_SnapMode = 1;
  v->pi_Tempo = 100.0;
  v->pi_GridInterval = 5000;
  v->pi_TimeOffset = 17;
  SetRange(v, 1000, 45100);
  AnswerGridDialog(
      [](HWND d) {
        Click(d, IDC_RASTER_GET_BPM);
        Click(d, IDC_RASTER_GET_RANGE);
        Click(d, IDC_RASTER_RANGE);
        SetDlgItemText(d, IDC_RASTER_TEMPO, "90");
      },
      IDCANCEL);
  Command(v, 32966);
  EXPECT_DOUBLE_EQ(v->pi_Tempo, 100.0);
  EXPECT_DOUBLE_EQ(v->pi_GridInterval, 5000.0);
  EXPECT_EQ(v->pi_TimeOffset, 17);
  EXPECT_EQ(v->pi_SnapMode, 1);
}

TEST_F(ViewCommandsTest, TheGridDialogsRulesForRangeSnapBarSnapAndItsBarDefinitions) {
  ProjektInfo* w = Open(PROJECT_WAVE, "grid-rules");
  ASSERT_NE(w, nullptr);
  w->pi_GridInterval = 0;
  w->pi_Tempo = 120.0;
  SetRange(w, 3000, 3000);
  bool objectSnap = true, rangeButtons = true;
  LONG modeAfterRange = 0;
  std::string tempoShown;
  AnswerGridDialog([&](HWND d) {
    objectSnap = IsWindowEnabled(GetDlgItem(d, IDC_RASTER_OBJECT));
    rangeButtons = IsWindowEnabled(GetDlgItem(d, IDC_RASTER_GET_RANGE));
    // Range snap without a grid: the message, and back to mode 1.
    host::test::PushMessageBoxAnswer(IDOK);
    Notify(d, IDC_RASTER_RANGE);
    modeAfterRange = IsDlgButtonChecked(d, IDC_RASTER_OBJECT) == BST_CHECKED ? 1 : 0;
    // Bar snap with a tempo of 1 or less keeps the tempo before and makes
    // no grid.
    SetDlgItemText(d, IDC_RASTER_TEMPO, "1");
    Click(d, IDC_RASTER_BAR);
  });
  Command(w, 32966);
  EXPECT_FALSE(objectSnap) << "a wave project has no objects to snap to";
  EXPECT_FALSE(rangeButtons) << "no range marked";
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No grid defined! ");
  EXPECT_EQ(modeAfterRange, 1);
  EXPECT_DOUBLE_EQ(w->pi_Tempo, 120.0);
  EXPECT_DOUBLE_EQ(w->pi_GridInterval, 0.0);

  AnswerGridDialog([&](HWND d) {
    // A real tempo makes the grid one beat of it.
    SetDlgItemText(d, IDC_RASTER_TEMPO, "90");
    // The bar definitions inside: its tempo comes back with three decimals.
    host::test::PushDialogAnswer(IDD_BAR_DEFINITIONS, {IDOK, {{IDC_TAKT_TEMPO, "75.5"}, {IDC_TAKT_NUMERATOR, "6"}}, {}});
    Click(d, IDC_RASTER_BAR_DEFINITIONS);
    char text[64] = "";
    GetDlgItemText(d, IDC_RASTER_TEMPO, text, sizeof text);
    tempoShown = text;
    Click(d, IDC_RASTER_BAR);
    CheckDlgButton(d, IDC_RASTER_SNAP_ON, BST_CHECKED);
    CheckDlgButton(d, IDC_RASTER_USE_OFFSET, BST_CHECKED);
  });
  Command(w, 32966);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  EXPECT_EQ(tempoShown, "75.500");
  EXPECT_EQ(w->pi_Beats, 6);
  EXPECT_DOUBLE_EQ(w->pi_Tempo, 75.5);
  EXPECT_DOUBLE_EQ(w->pi_GridInterval, 44100 * 60 / 75.5);
  EXPECT_EQ(w->pi_SnapMode, 3);
  EXPECT_NE(w->pi_GridFlags & kGridUseOffset, 0u);

  // The hidden fourth mode is shown as bar snap and stored so; snap off
  // keeps the mode for the next time.
  w->pi_SnapMode = 4;
  bool barShown = false;
  AnswerGridDialog([&](HWND d) {
    barShown = IsDlgButtonChecked(d, IDC_RASTER_BAR) == BST_CHECKED;
    CheckDlgButton(d, IDC_RASTER_SNAP_ON, BST_UNCHECKED);
  });
  Command(w, 32966);
  EXPECT_TRUE(barShown);
  EXPECT_EQ(w->pi_SnapMode, 0);
  EXPECT_EQ(w->pi_GridSnapMode, 3);
  EXPECT_EQ(RulerFlags(w) & RF_GRID_RULER, 0u);
  // "Snap to grid" switches snapping on again in that mode, and off.
  Command(w, 33048);
  EXPECT_EQ(w->pi_SnapMode, 3);
  Command(w, 33048);
  EXPECT_EQ(w->pi_SnapMode, 0);
  EXPECT_EQ(w->pi_GridSnapMode, 3);
}

TEST_F(ViewCommandsTest, TheTempoTypedSetsTheBeatGridAndBeatsBelowOneCountAsOne) {
  ProjektInfo* v = Open(PROJECT_VIP, "grid-typed");
  ASSERT_NE(v, nullptr);
  // The tempo typed alone (no button) makes the grid one beat of it.
  std::string beatsOffered;
  AnswerGridDialog([&](HWND d) {
    char text[16] = "";
    GetDlgItemText(d, IDC_RASTER_BEATS, text, sizeof text);
    beatsOffered = text;
    SetDlgItemText(d, IDC_RASTER_TEMPO, "600");
  });
  Command(v, 32966);
  EXPECT_EQ(beatsOffered, "4");
  EXPECT_DOUBLE_EQ(v->pi_Tempo, 600.0);
  EXPECT_DOUBLE_EQ(v->pi_GridInterval, 4410.0);
  // Beats of 0 or none at all count as one: the grid is the whole range.
  for (const char* beats : {"0", ""}) {
    SCOPED_TRACE(beats);
    SetRange(v, 30000, 52050);
    AnswerGridDialog([&](HWND d) {
      SetDlgItemText(d, IDC_RASTER_BEATS, beats);
      Click(d, IDC_RASTER_GET_BPM);
    });
    Command(v, 32966);
    EXPECT_DOUBLE_EQ(v->pi_GridInterval, 22050.0);
    EXPECT_DOUBLE_EQ(v->pi_Tempo, 120.0);
    EXPECT_EQ(v->pi_TimeOffset, 30000 - 22050);
  }
}

TEST_F(ViewCommandsTest, DrawModesNamedMarkerAndTheRangeEditor) {
  ProjektInfo* w = Open(PROJECT_WAVE, "more");
  ASSERT_NE(w, nullptr);
  // Draw modes 1 and 2, checked, and Tab's switch between them.
  Command(w, 32947);
  EXPECT_EQ(w->pi_DrawMode, 1);
  EXPECT_EQ(Update(w, 32947).checked, 1);
  EXPECT_EQ(Update(w, 32946).checked, 0);
  Command(w, 32949);
  EXPECT_EQ(w->pi_DrawMode, 0);
  EXPECT_EQ(Update(w, 32946).checked, 1);
  Command(w, 32949);
  EXPECT_EQ(w->pi_DrawMode, 1);
  Command(w, 32946);
  EXPECT_EQ(w->pi_DrawMode, 0);

  // "Other...": a marker with the name typed, at the cursor; Cancel or
  // an empty name sets none.
  SetRange(w, 12345, 12345);
  host::test::PushDialogAnswer(IDD_RANGE_NAME, {IDOK, {{IDC_RANGE_NAME_EDIT, "Chorus"}}, {}});
  Command(w, 32842);
  PlayListEntry* m = FindMarkerAt(w, 12345);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->ple_Name, "Chorus");
  SetRange(w, 20000, 20000);
  host::test::PushDialogAnswer(IDD_RANGE_NAME, {IDCANCEL, {{IDC_RANGE_NAME_EDIT, "Verse"}}, {}});
  Command(w, 32842);
  host::test::PushDialogAnswer(IDD_RANGE_NAME, {IDOK, {{IDC_RANGE_NAME_EDIT, ""}}, {}});
  Command(w, 32842);
  EXPECT_EQ(FindMarkerAt(w, 20000), nullptr);

  // The range editor in samples: OK makes the range, Cancel leaves it.
  w->pi_TimeFormat = TF_SAMPLES;
  auto typed = [](HWND d, int id, const char* text) {
    SetDlgItemText(d, id, text);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  };
  host::test::PushDialogScript(IDD_RANGE_EDITOR_DIALOG, [&](HWND d) {
    typed(d, IDC_RE_START_SAMPLES, "1000");
    typed(d, IDC_RE_END_SAMPLES, "5000");
    host::test::ClickButton(d, IDOK);
  });
  Command(w, 32937);
  EXPECT_EQ(std::min(w->pi_RangeInfo.ri_Left, w->pi_RangeInfo.ri_Right), 1000);
  EXPECT_EQ(std::max(w->pi_RangeInfo.ri_Left, w->pi_RangeInfo.ri_Right), 5000);
  host::test::PushDialogScript(IDD_RANGE_EDITOR_DIALOG, [&](HWND d) {
    typed(d, IDC_RE_START_SAMPLES, "2");
    typed(d, IDC_RE_END_SAMPLES, "3");
    host::test::ClickButton(d, IDCANCEL);
  });
  Command(w, 32937);
  EXPECT_EQ(std::max(w->pi_RangeInfo.ri_Left, w->pi_RangeInfo.ri_Right), 5000);
  w->pi_Edited = 0;
}

TEST_F(ViewCommandsTest, StopAndGoToCurrentPositionLeavesTheCursorWherePlaybackWas) {
  ProjektInfo* w = Open(PROJECT_WAVE, "stop-here");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(Update(w, 33590).enabled) << "nothing plays";
  // Playback from a cursor: "Stop" takes the cursor back, "Stop and go to
  // current position" leaves it where playback had come to.
  for (UINT stop : {32958u, 33590u}) {
    SCOPED_TRACE(stop);
    SetRange(w, 1000, 1000);
    Command(w, 32956);
    ASSERT_TRUE(IsPlaying());
    ASSERT_TRUE(host::test::PumpUntil([w] { return GetPlayPosition(w) > 20000; }));
    EXPECT_TRUE(Update(w, 33590).enabled);
    Command(w, stop);
    ASSERT_TRUE(host::test::PumpUntil([] { return !IsPlaying(); }));
    EXPECT_EQ(w->pi_RangeInfo.ri_Left, w->pi_RangeInfo.ri_Right);
    if (stop == 32958)
      EXPECT_EQ(w->pi_RangeInfo.ri_Left, 1000);
    else
      EXPECT_GT(w->pi_RangeInfo.ri_Left, 20000);
  }
}

}  // namespace
