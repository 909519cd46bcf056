// The transport console: the scrub knob's law, the wind steps, the marker
// lights, the time texts, the control tree and its window, the switches
// that act on the project.
#include "trelvo/skin/TransportConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "host/gdi/Surface.h"
#include "host/kernel/Modules.h"
#include "host/user/DisplayHook.h"
#include "host/user/Window.h"
#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/SkinBitmaps.h"
#include "trelvo/skin/SkinLayout.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"
#include "trelvo/skin/tests/SkinTestSupport.h"

namespace {

class TransportConsoleTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    // The arrangement skin, as start-up loads it: a skin reset reloads it.
    LoadDefaultArrangementSkin();
    savedFlags_ = g_Settings.TransportFlags;
    g_Settings.TransportFlags = 0;
  }
  void TearDown() override {
    FreeTransportConsole();
    FreeMixerSkin();
    SetActiveProject(nullptr);
    g_Settings.TransportFlags = savedFlags_;
    UnregisterClass(kMixerEditClass, GetModuleHandle(nullptr));
    ProjectFixture::TearDown();
  }
  ProjektInfo* Project(LONG kind, LONG length) {
    ProjectParams params{};
    params.pp_Kind = kind;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Bits = 16;
    std::strcpy(params.pp_Name, "console");
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    if (p) p->pi_Length = length;
    return p;
  }
  static SctrlControl* Control(int id, int subindex = -1) {
    return SctrlFind(GetTransportConsoleState().root, id, -1, subindex);
  }
  static int Lit(int id, int subindex = -1) { return Control(id, subindex) ? Control(id, subindex)->buttonState : -1; }
  static void Click(int id, double value) { SctrlSetValue(Control(id), value, SCTRL_NOTIFY); }
  LONG savedFlags_ = 0;
};

TEST(TransportConsoleRules, TheScrubKnobMapsToTheSpeedAndBack) {
  struct Row {
    double knob, speed, tolerance;
  };
  const Row rows[] = {{0.5, 0.0, 0},      {0.6, 0.137174, 1e-6}, {0.77, 1.0, 0}, {0.8, 1.0, 0},
                      {0.87, 1.0, 0},     {0.23, -1.0, 0},       {1.0, 2.0, 1e-7}, {0.0, -2.0, 1e-7},
                      {0.935, 1.5, 1e-6}, {0.4, -0.137174, 1e-6}};
  for (const Row& r : rows) {
    if (r.tolerance == 0) EXPECT_EQ(ScrubKnobToSpeed(r.knob), r.speed) << r.knob;
    else EXPECT_NEAR(ScrubKnobToSpeed(r.knob), r.speed, r.tolerance) << r.knob;
  }
  const Row back[] = {{0.5, 0.0, 1e-12}, {0.82, 1.0, 1e-12}, {0.18, -1.0, 1e-12}, {1.0, 2.0, 1e-12},
                      {1.0, 5.0, 1e-12}, {0.0, -3.0, 1e-12}, {0.635, 0.25, 1e-12}, {0.935, 1.5, 1e-12}};
  for (const Row& r : back) EXPECT_NEAR(SpeedToScrubKnob(r.speed), r.knob, r.tolerance) << r.speed;
}

TEST_F(TransportConsoleTest, TheWindStepStartsAtTwoPixelsAndGrowsByATenthUpToAnEighthOfTheLength) {
  ProjektInfo* p = Project(PROJECT_VIP, 10000000);
  ASSERT_NE(p, nullptr);
  DisplayInfo& d = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
  p->pi_CurrentDisplay = 0;
  d.di_FirstSample = 0, d.di_LastSample = 441000, d.di_Width = 882;
  double step = FirstWindStep(p);
  EXPECT_DOUBLE_EQ(step, 1000.0);
  int repeats = 0;
  double last = step;
  while (step < 1250000 && repeats < 200) {
    step = NextWindStep(step, p->pi_Length);
    EXPECT_LE(step, last * 1.1 + 1e-6);
    last = step;
    ++repeats;
  }
  EXPECT_DOUBLE_EQ(step, 1250000.0);
  EXPECT_EQ(repeats, 75);  // 1000 * 1.1^74 < 1,250,000 < 1000 * 1.1^75
  EXPECT_DOUBLE_EQ(NextWindStep(step, p->pi_Length), 1250000.0);
  // A display that shows less than one sample per pixel: one sample a step.
  d.di_LastSample = 100;
  EXPECT_DOUBLE_EQ(FirstWindStep(p), 1.0);
  // A negative current display counts as display 0.
  p->pi_CurrentDisplay = -1;
  EXPECT_DOUBLE_EQ(FirstWindStep(p), 1.0);
  // One pixel wide: two sections a step; no width at all: one sample.
  d.di_LastSample = 100, d.di_Width = 1;
  EXPECT_DOUBLE_EQ(FirstWindStep(p), 200.0);
  d.di_Width = 0;
  EXPECT_DOUBLE_EQ(FirstWindStep(p), 1.0);
  EXPECT_DOUBLE_EQ(FirstWindStep(nullptr), 1.0);
}

TEST(TransportConsoleRules, OnlyTheNamesOneToTwelveLightAMarkerButton) {
  const struct {
    const char* name;
    int button;
  } rows[] = {{"1", 0}, {"9", 8}, {"10", 9}, {"12", 11}, {"13", -1}, {"01", -1}, {"0", -1}, {"", -1}, {"1 ", -1}};
  for (const auto& r : rows) EXPECT_EQ(MarkerButtonOfName(r.name), r.button) << '"' << r.name << '"';
  EXPECT_EQ(MarkerButtonOfName(nullptr), -1);
}

TEST(TransportConsoleRules, EveryTimeUnitHasItsLineAndName) {
  const struct {
    LONG unit;
    const char* line;
    const char* name;
  } rows[] = {
      {1, "", "Samples"},
      {2, "", "MilliSeconds"},
      {3, "  Hours :   Min  :   Sec  : Frames", "SMPTE"},
      {6, "", "Bars and Beats"},
      {7, "  Minutes :   Sec : Frames", "MSF (CD-Format)"},
      {8, "Meters", "Meters"},
      {9, "Hours : Min :   Sec : MilliSec", "SMPTE/Milliseconds"},
      {10, "       Feet + Frames", "Feet and Frames 16mm"},
      {11, "       Feet + Frames", "Feet and Frames 35mm"},
      {12, "  Hours :   Min  :   Sec  : Frames", "SMPTE 24"},
      {14, "  Hours :   Min  :   Sec  : Frames", "SMPTE 29D"},
      {16, "  Hours :   Min  :   Sec  : Frames", "SMPTE 30"},
      {17, "        Hours :  Min  : Seconds", "SMPTE without frames"},
  };
  for (const auto& r : rows) {
    ASSERT_NE(TransportUnitLine(r.unit), nullptr) << r.unit;
    EXPECT_STREQ(TransportUnitLine(r.unit), r.line) << r.unit;
    EXPECT_STREQ(TransportUnitName(r.unit), r.name) << r.unit;
  }
  for (LONG missing : {0L, 4L, 5L, 18L}) EXPECT_EQ(TransportUnitName(missing), nullptr) << missing;
}

TEST_F(TransportConsoleTest, TimesAreShownInThousandsWhenLongAndNegativeTimesAreEmpty) {
  ProjektInfo* p = Project(PROJECT_VIP, 2000000000);
  ASSERT_NE(p, nullptr);
  char text[64], plain[128];
  p->pi_TimeFormat = TF_SAMPLES;
  FormatTransportTime(p, 1234567890, 0, text, sizeof text);
  EXPECT_STREQ(text, "1.234.567 T");
  FormatPosition(p, 1234567, plain, 0, 1);
  FormatTransportTime(p, 1234567, 0, text, sizeof text);
  EXPECT_STREQ(text, plain);  // ten characters or fewer stay whole
  FormatTransportTime(p, -1, 0, text, sizeof text);
  EXPECT_STREQ(text, "");
  FormatPosition(p, 0, plain, 0, 1);
  FormatTransportTime(p, 0, 0, text, sizeof text);
  EXPECT_STREQ(text, plain);
  // A length (field 1) is a duration: bars and beats count from 0 there.
  p->pi_TimeFormat = TF_BARS_BEATS;
  char duration[128];
  FormatPosition(p, 88200, plain, 0, 1);
  FormatPosition(p, 88200, duration, TFF_DURATION, 1);
  ASSERT_STRNE(plain, duration);
  FormatTransportTime(p, 88200, 1, text, sizeof text);
  EXPECT_STREQ(text, duration);
  FormatTransportTime(p, 88200, 2, text, sizeof text);
  EXPECT_STREQ(text, plain);
  // Milliseconds: a text longer than nine characters loses its last three.
  p->pi_TimeFormat = TF_MILLISECONDS;
  FormatPosition(p, 2000000000, plain, 0, 1);
  FormatTransportTime(p, 2000000000, 0, text, sizeof text);
  ASSERT_GT(std::strlen(plain), 9u);
  EXPECT_EQ(std::string(text), std::string(plain, std::strlen(plain) - 3));
  // SMPTE with milliseconds: the leading "0" goes.
  p->pi_TimeFormat = TF_SMPTE_MS;
  FormatPosition(p, 44100, plain, 0, 1);
  FormatTransportTime(p, 44100, 0, text, sizeof text);
  ASSERT_EQ(plain[0], '0');
  EXPECT_STREQ(text, plain + 1);
}

TEST_F(TransportConsoleTest, TheTreeHoldsEveryControlOfTheTableAndNoWindowUntilToggled) {
  InitTransportConsole();
  SctrlControl* root = GetTransportConsoleState().root;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, SCTRL_WINDOW);
  EXPECT_EQ(root->projectSource, 3);
  for (const SctrlCtrlInfo* e = TransportCtrlTable + 1; e->id; ++e)
    for (int i = 0; i < e->columns; ++i) EXPECT_NE(Control(e->id, i), nullptr) << e->name << " " << i;
  EXPECT_EQ(Control(TPC_MARKER, 12), nullptr);
  EXPECT_EQ(GetTransportConsoleEntry()->kind, 2);
  EXPECT_EQ(GetTransportConsoleEntry()->repeatDelay, 40);
  EXPECT_EQ(GetTransportConsoleEntry()->repeatPeriod, 40);
  EXPECT_EQ(IsTransportOpen(), 0);
  EXPECT_EQ(Control(TPC_SCRUB)->value, 0.5);
  EXPECT_EQ(Lit(TPC_SCRUBSECTION), 1);
}

TEST_F(TransportConsoleTest, HidingTheScrubSectionNarrowsTheWindowByItsWidthAndRemembersIt) {
  InitTransportConsole();
  SctrlControl* root = GetTransportConsoleState().root;
  const int full = root->width, w = Control(TPC_SCRUBWIDTH)->width;
  ASSERT_GT(w, 0);
  HideScrubSection();
  EXPECT_EQ(root->width, full - w);
  EXPECT_EQ(g_Settings.TransportFlags & 1, 1);
  HideScrubSection();  // hidden already: nothing narrows twice
  EXPECT_EQ(root->width, full - w);
  Click(TPC_SCRUBSECTION, 1);
  EXPECT_EQ(root->width, full);
  EXPECT_EQ(g_Settings.TransportFlags & 1, 0);
  // A console built while the flag is set starts without the section.
  FreeTransportConsole();
  g_Settings.TransportFlags = 1;
  InitTransportConsole();
  EXPECT_EQ(GetTransportConsoleState().root->width, full - w);
}

TEST_F(TransportConsoleTest, TheConsoleOpensAtItsPlacementOrAtTheMainFramesCorner) {
  ProjektInfo* p = Project(PROJECT_VIP, 1000);
  SetActiveProject(p);
  TransportConsoleState& s = GetTransportConsoleState();
  InitTransportConsole();
  s.placement = RECT{-1, 0, 0, 0};
  HWND frame = GetMainFrameWindow();
  ASSERT_NE(frame, nullptr);
  SetWindowPos(frame, nullptr, 10, 20, 900, 700, SWP_NOZORDER);
  EXPECT_EQ(ToggleTransportConsole(), p);
  ASSERT_EQ(IsTransportOpen(), 1);
  HWND console = GetTransportConsoleEntry()->hwnd;
  char title[64] = {};
  GetWindowText(console, title, sizeof title);
  EXPECT_STREQ(title, "Transport Console");
  RECT f, c;
  GetWindowRect(frame, &f);
  GetWindowRect(console, &c);
  EXPECT_EQ(f.right - c.right, 185);
  EXPECT_EQ(f.bottom - c.bottom, 50);
  // Closing keeps the normal position; the next opening goes there.
  SetWindowPos(console, nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(SaveTransportPlacement(), 1);
  EXPECT_EQ(IsTransportOpenOrWasOpen(), 1);
  ToggleTransportConsole();
  EXPECT_EQ(IsTransportOpen(), 0);
  EXPECT_EQ(IsTransportOpenOrWasOpen(), 1);  // open when the settings were saved
  EXPECT_EQ(s.placement.left, 33);
  EXPECT_EQ(s.placement.top, 44);
  ToggleTransportConsole();
  GetWindowRect(GetTransportConsoleEntry()->hwnd, &c);
  EXPECT_EQ(c.left, 33);
  EXPECT_EQ(c.top, 44);
  // The close button closes it as a message to the window.
  Click(TPC_CLOSE, 1);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(IsTransportOpen(), 0);
  EXPECT_EQ(SaveTransportPlacement(), 0);
  EXPECT_EQ(IsTransportOpenOrWasOpen(), 0);
}

// The console opens wholly on the screen: where its own placement fits it
// stays there; where not it moves in only as far as it must (the default
// placement is 375 pixels from the right, 5 short of the console's width).
TEST_F(TransportConsoleTest, TheConsoleOpensWhollyOnTheScreenItIsShownOn) {
  struct Row {
    const char* screen;
    RECT placement;  // left -1: at the main frame's corner
    RECT frame;      // the main frame's window rectangle
    bool hideScrub;
    LONG left, top;  // where the console's window opens
  } rows[] = {
      // The default placement of each screen size.
      {"1024x768", {649, 614, 1024, 749}, {}, false, 644, 614},
      {"800x600", {425, 446, 800, 581}, {}, false, 420, 446},
      {"1920x1080", {1545, 926, 1920, 1061}, {}, false, 1540, 926},
      // Narrowed by the hidden scrub section it fits where it was placed.
      {"1024x768", {649, 614, 1024, 749}, {}, true, 649, 614},
      // A position kept from a larger screen, and one left and above it.
      {"1024x768", {1545, 926, 1925, 1005}, {}, false, 644, 689},
      {"800x600", {-300, -40, 80, 39}, {}, false, 0, 0},
      {"800x600", {300, 590, 680, 669}, {}, false, 300, 521},
      // At the main frame's corner; a frame reaching past the screen's
      // bottom right corner puts it against that corner.
      {"1024x768", {-1, 0, 0, 0}, {0, 0, 1024, 768}, false, 459, 639},
      {"800x600", {-1, 0, 0, 0}, {100, 100, 1300, 900}, false, 420, 521},
      {"800x600", {-1, 0, 0, 0}, {-600, 10, 100, 300}, false, 0, 171},
  };
  const char* before = std::getenv("HOST_SCREEN");
  const std::string saved = before ? before : "";
  ProjektInfo* p = Project(PROJECT_VIP, 1000);
  SetActiveProject(p);
  HWND frame = GetMainFrameWindow();
  ASSERT_NE(frame, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.screen) + " at " + std::to_string(row.placement.left) + ", " +
                 std::to_string(row.placement.top));
    setenv("HOST_SCREEN", row.screen, 1);
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(row.screen, "%dx%d", &w, &h), 2);
    ASSERT_EQ(work.right - work.left, w) << "the screen size is not taken";
    ASSERT_EQ(work.bottom - work.top, h);
    InitTransportConsole();
    if (row.hideScrub) HideScrubSection();
    SetWindowPos(frame, nullptr, row.frame.left, row.frame.top, row.frame.right - row.frame.left,
                 row.frame.bottom - row.frame.top, SWP_NOZORDER);
    GetTransportConsoleState().placement = row.placement;
    ToggleTransportConsole();
    ASSERT_EQ(IsTransportOpen(), 1);
    RECT c;
    GetWindowRect(GetTransportConsoleEntry()->hwnd, &c);
    EXPECT_EQ(c.right - c.left, row.hideScrub ? 380 - 69 : 380);
    EXPECT_EQ(c.bottom - c.top, 79);
    EXPECT_EQ(c.left, row.left);
    EXPECT_EQ(c.top, row.top);
    EXPECT_TRUE(c.left >= work.left && c.top >= work.top && c.right <= work.right && c.bottom <= work.bottom);
    // Showing the scrub section again at the screen's edge keeps it inside.
    if (row.hideScrub) {
      SctrlSetValue(Control(TPC_SCRUBSECTION), 1, SCTRL_NOTIFY);
      GetWindowRect(GetTransportConsoleEntry()->hwnd, &c);
      EXPECT_EQ(c.right - c.left, 380);
      EXPECT_EQ(c.right, work.right);
      EXPECT_EQ(c.top, row.top);
    }
    FreeTransportConsole();
    g_Settings.TransportFlags = 0;
  }
  if (before) setenv("HOST_SCREEN", saved.c_str(), 1);
  else unsetenv("HOST_SCREEN");
}

// Resting the pointer on a control shows its status text in the console's
// tip; the small Play button inside Play has its own; a press hides the
// tip, and the window's bare background has none.
TEST_F(TransportConsoleTest, TheTipShowsTheStatusTextOfTheControlUnderThePointer) {
  EnsureProgramResources();  // the status texts are in the string table
  SetActiveProject(Project(PROJECT_VIP, 100000));
  InitTransportConsole();
  GetTransportConsoleState().placement = RECT{40, 40, 0, 0};
  ToggleTransportConsole();
  HWND console = GetTransportConsoleEntry()->hwnd;
  ASSERT_NE(console, nullptr);
  CToolTip* tip = GetTransportConsoleEntry()->tip;
  ASSERT_NE(tip, nullptr);
  g_Settings.Flags2 &= ~kFlags2NoToolTips;
  // The small Play button as a corner of Play (the built-in layout puts
  // both on one place).
  SctrlControl* small = Control(TPC_SMALLPLAY);
  SctrlSetSize(small, 12, 10);
  auto rest = [&](int x, int y) {
    POINT screen{x, y};
    ClientToScreen(console, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessage(console, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessage(tip->m_hWnd, WM_TIMER, kToolTipTimerId, 0);  // the rest
  };
  auto centre = [](int id) {
    SctrlControl* c = Control(id);
    return POINT{c->x + c->width / 2, c->y + c->height / 2};
  };
  const POINT bare{3, 76};
  struct Row {
    POINT at;
    const char* text;
  };
  const Row rows[] = {
      {centre(TPC_STOP), "Stop Button"},
      {centre(TPC_PLAY), "Play Button (right click for dialog)"},
      {POINT{small->x + 3, small->y + 3}, "Show Playback Options"},
      {centre(TPC_POSITION), "Position Control"},
      {centre(TPC_CLOSE), "Close Transport Window"},
      {POINT{Control(TPC_SCRUB)->x + 36, Control(TPC_SCRUB)->y + 52}, "Scrubbing Control"},  // below PUNCH
  };
  for (const Row& r : rows) {
    rest(bare.x, bare.y);
    EXPECT_FALSE(tip->IsTipShown()) << r.text;
    rest(r.at.x, r.at.y);
    EXPECT_TRUE(tip->IsTipShown()) << r.text;
    EXPECT_EQ(tip->GetTipText(), r.text);
  }
  // Straight on to another control: the old text goes at the move, the
  // new one comes after the rest.
  const POINT stop = centre(TPC_STOP);
  SendMessage(console, WM_MOUSEMOVE, 0, MAKELPARAM(stop.x, stop.y));
  EXPECT_FALSE(tip->IsTipShown());
  rest(stop.x + 1, stop.y);
  EXPECT_TRUE(tip->IsTipShown());
  EXPECT_EQ(tip->GetTipText(), "Stop Button");
  // A press hides it.
  const POINT close = centre(TPC_CLOSE);
  SendMessage(console, WM_RBUTTONDOWN, 0, MAKELPARAM(close.x, close.y));
  EXPECT_FALSE(tip->IsTipShown());
  // It stays hidden over that control, and comes back over the next one.
  rest(close.x + 1, close.y);
  EXPECT_FALSE(tip->IsTipShown());
  rest(stop.x, stop.y);
  EXPECT_TRUE(tip->IsTipShown());
  EXPECT_EQ(tip->GetTipText(), "Stop Button");
  // Dragging the position slider: hidden by the press, the tip follows the
  // drag at once, and the release hides it.
  const POINT position = centre(TPC_POSITION);
  rest(position.x, position.y);
  ASSERT_TRUE(tip->IsTipShown());
  SendMessage(console, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(position.x, position.y));
  EXPECT_FALSE(tip->IsTipShown());
  SendMessage(console, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(position.x + 20, position.y));
  EXPECT_TRUE(tip->IsTipShown());
  EXPECT_EQ(tip->GetTipText(), "Position Control");
  SendMessage(console, WM_LBUTTONUP, 0, MAKELPARAM(position.x + 20, position.y));
  EXPECT_FALSE(tip->IsTipShown());
  ToggleTransportConsole();
  EXPECT_EQ(GetTransportConsoleEntry()->tip, nullptr);
}

// Without its layout file (no skin beside the program, as here) the console
// names the file it lacks in its text colour instead of staying black.
// Without "transport.ini" every control keeps its built-in place and draws
// what it draws without pictures: the times in the window's text colour, the
// position slider's line and the scrub knob's pointer.
TEST_F(TransportConsoleTest, WithoutItsSkinTheControlsDrawAtTheirBuiltInPlaces) {
  ASSERT_FALSE(LayoutFileExists("transport.ini", nullptr));
  ProjektInfo* p = Project(PROJECT_VIP, 441000);
  ASSERT_NE(p, nullptr);
  p->pi_TimeFormat = TF_SAMPLES;
  p->pi_RangeInfo.ri_Left = 123456;
  p->pi_RangeInfo.ri_Right = 200000;
  SetActiveProject(p);
  InitTransportConsole();
  GetTransportConsoleState().placement = RECT{40, 40, 0, 0};
  ToggleTransportConsole();
  RefreshTransport(p);
  HWND console = GetTransportConsoleEntry()->hwnd;
  ASSERT_NE(console, nullptr);
  InvalidateRect(console, nullptr, TRUE);
  UpdateWindow(console);
  std::shared_ptr<host::gdi::Surface> s = host::user::WindowSurface(console);
  ASSERT_NE(s, nullptr);
  POINT origin{0, 0};
  ClientToScreen(console, &origin);
  RECT window;
  GetWindowRect(console, &window);
  const int dx = origin.x - window.left, dy = origin.y - window.top;
  // Pixels in a box of the client area that pass a colour test.
  auto count = [&](int left, int top, int right, int bottom, auto match) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      const BYTE* row = s->Row(y + dy);
      for (int x = left; x < right; ++x) {
        const BYTE* px = row + static_cast<size_t>(x + dx) * 4;
        if (match(px[2], px[1], px[0])) ++n;
      }
    }
    return n;
  };
  auto text = [](int r, int g, int b) { return r > 150 && g > 150 && r - b > 40 && g - b > 40; };
  auto exactly = [](int wr, int wg, int wb) {
    return [=](int r, int g, int b) { return r == wr && g == wg && b == wb; };
  };
  const struct {
    const char* what;
    RECT box;
    std::function<bool(int, int, int)> match;
    int least;
  } looks[] = {
      {"the range start's text", {57, 0, 126, 30}, text, 30},
      {"the range length's text", {145, 0, 214, 20}, text, 10},
      {"the unit's name, under the buttons", {204, 63, 300, 79}, text, 10},
      // 123456 of 441000 samples: 0.28 of the way, at x 24 + 275 * 0.28.
      {"the slider's line at the cursor", {97, 18, 104, 30}, exactly(220, 220, 220), 12},
      {"the knob's pointer, straight up", {336, 24, 343, 33}, exactly(255, 150, 150), 8},
  };
  for (const auto& l : looks)
    EXPECT_GE(count(l.box.left, l.box.top, l.box.right, l.box.bottom, l.match), l.least) << l.what;
  // The range start in the console's large font (22 pixels), the range end
  // in its normal one (13), the unit's name in its small one (10): the rows
  // their texts span.
  auto span = [&](int left, int right) {
    int top = 79, bottom = -1;
    for (int y = 0; y < 40; ++y)
      if (count(left, y, right, y + 1, text) > 0) top = std::min(top, y), bottom = std::max(bottom, y);
    return bottom - top + 1;
  };
  EXPECT_GE(span(57, 126), 11);
  const int end = span(232, 300);
  EXPECT_GE(end, 8);
  EXPECT_LE(end, 10);
  // The range length in its normal font alone: no unit text over it.
  const int length = span(145, 214);
  EXPECT_GE(length, 8);
  EXPECT_LE(length, 10);
  // The rest of the window is its plain background: no message over it.
  EXPECT_EQ(count(0, 45, 300, 63, text), 0);
  EXPECT_EQ(count(0, 63, 204, 79, text), 0);  // samples have no unit line
  // The texts of the times and units lie apart, inside the window.
  const int texts[] = {TPC_RANGESTART, TPC_RANGEEND, TPC_RANGELENGTH, TPC_TIMEUNITS, TPC_TIMEFORMAT};
  const SctrlControl* root = GetTransportConsoleState().root;
  for (int a : texts) {
    const SctrlControl* c = Control(a);
    EXPECT_TRUE(c->relX >= 0 && c->relY >= 0 && c->relX + c->width <= root->width &&
                c->relY + c->height <= root->height)
        << a;
    for (int b : texts) {
      const SctrlControl* d = Control(b);
      if (a >= b) continue;
      EXPECT_FALSE(c->relX < d->relX + d->width && d->relX < c->relX + c->width && c->relY < d->relY + d->height &&
                   d->relY < c->relY + c->height)
          << a << " and " << b << " overlap";
    }
  }
  // An SMPTE unit's line under the buttons, at its text origin 30 in.
  p->pi_TimeFormat = TF_SMPTE_25;
  RefreshTransport(p);
  UpdateWindow(console);
  EXPECT_GE(count(54, 63, 200, 79, text), 20) << "the unit line";
  EXPECT_EQ(count(0, 63, 52, 79, text), 0) << "the unit line starts at its text origin";
  // A cursor empties the length and end: repainted alone, their old texts go.
  ASSERT_GE(count(145, 0, 214, 20, text), 10);
  SetRangeFromTo(p, 5000, -1);
  UpdateTransportTimes(p);
  UpdateWindow(console);
  EXPECT_EQ(count(145, 0, 214, 20, text), 0) << "the old length";
  EXPECT_EQ(count(232, 0, 300, 20, text), 0) << "the old end";
  // The in-place editor of the range start takes the large font, the range
  // end's its own editor font (the normal one).
  const struct {
    int id, font;
  } editors[] = {{131, 5}, {132, 4}};
  for (const auto& e : editors) {
    SctrlBeginEdit(Control(e.id));
    HWND editor = GetTransportConsoleState().root->editor;
    ASSERT_NE(editor, nullptr) << e.id;
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(editor, WM_GETFONT, 0, 0)), g_SkinFonts[e.font].font) << e.id;
    SctrlEndEdit(Control(e.id), 0);
  }
  SetActiveProject(nullptr);
}

TEST_F(TransportConsoleTest, MarkerButtonsLightForTheirMarkersAndSetOrDeleteThem) {
  ProjektInfo* vip = Project(PROJECT_VIP, 100000);
  ASSERT_NE(vip, nullptr);
  SetActiveProject(vip);
  InitTransportConsole();
  SetRangeFromTo(vip, 100, -1);
  ASSERT_NE(SetMarkerAtCursor(vip, 1, false), nullptr);
  SetRangeFromTo(vip, 200, -1);
  ASSERT_NE(SetMarkerAtCursor(vip, 10, false), nullptr);
  SetRangeFromTo(vip, 300, -1);
  ASSERT_NE(SetMarkerAtCursor(vip, 13, false), nullptr);
  SetRangeFromTo(vip, 400, -1);
  PlayListEntry* zeroOne = SetMarkerAtCursor(vip, 2, false);
  ASSERT_NE(zeroOne, nullptr);
  std::strcpy(zeroOne->ple_Name, "01");
  SetPunchMarker(vip, 0);
  UpdateTransportMarkers(vip);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Lit(TPC_MARKER, i), i == 0 || i == 9 ? 1 : 0) << i;
  EXPECT_EQ(Lit(TPC_PUNCHIN), 1);
  EXPECT_EQ(Lit(TPC_PUNCHOUT), 0);
  // Button 3 (marker "4") has no marker: pressing it makes one at the cursor.
  SetRangeFromTo(vip, 555, -1);
  SctrlControl* four = Control(TPC_MARKER, 3);
  four->onChange(four, vip, nullptr, four->index, 3, 1);
  EXPECT_EQ(Lit(TPC_MARKER, 3), 1);
  // Button 0 goes to marker "1".
  SctrlControl* one = Control(TPC_MARKER, 0);
  one->onChange(one, vip, nullptr, one->index, 0, 1);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 100);
  // A right click deletes the marker.
  one->onRightClick(one, vip, nullptr, one->index, 0, 0);
  EXPECT_EQ(Lit(TPC_MARKER, 0), 0);
  int ones = 0;
  for (auto* m = FirstEntry<PlayListEntry>(&vip->pi_Markers); m; m = NextEntry(m)) ones += !std::strcmp(m->ple_Name, "1");
  EXPECT_EQ(ones, 0);
  // Without any project every light goes out.
  SetActiveProject(nullptr);
  UpdateTransportMarkers(nullptr);
  EXPECT_EQ(Lit(TPC_MARKER, 9), 0);
  EXPECT_EQ(Lit(TPC_PUNCHIN), 0);
}

TEST_F(TransportConsoleTest, LoopSwitchesThePlayOnceFlagAndTheDisplaysFollowTheRange) {
  ProjektInfo* p = Project(PROJECT_VIP, 441000);
  ASSERT_NE(p, nullptr);
  p->pi_TimeFormat = TF_SAMPLES;
  SetActiveProject(p);
  InitTransportConsole();
  Click(TPC_LOOP, 0);
  EXPECT_NE(GetProjectPlayFlags(p) & PF_ONCE, 0u);
  Click(TPC_LOOP, 1);
  EXPECT_EQ(GetProjectPlayFlags(p) & PF_ONCE, 0u);
  UpdateTransportLoop(p);
  EXPECT_EQ(Lit(TPC_LOOP, 0), 1);
  UpdateTransportLoop(nullptr);
  EXPECT_EQ(Lit(TPC_LOOP, 0), 0);
  // A range shows start, length and end; a cursor only its position. The
  // displays follow the active project's range wherever it is set.
  SetRangeFromTo(p, 1000, 3000);
  char want[64];
  FormatTransportTime(p, 1000, 0, want, sizeof want);
  EXPECT_STREQ(Control(TPC_RANGESTART)->text, want);
  FormatTransportTime(p, 2000, 1, want, sizeof want);
  EXPECT_STREQ(Control(TPC_RANGELENGTH)->text, want);
  FormatTransportTime(p, 3000, 2, want, sizeof want);
  EXPECT_STREQ(Control(TPC_RANGEEND)->text, want);
  EXPECT_STREQ(Control(TPC_TIMEFORMAT)->text, "Samples");
  // Another project's range leaves them as they are.
  ProjektInfo* other = Project(PROJECT_VIP, 441000);
  ASSERT_NE(other, nullptr);
  SetRangeFromTo(other, 5000, 9000);
  FormatTransportTime(p, 2000, 1, want, sizeof want);
  EXPECT_STREQ(Control(TPC_RANGELENGTH)->text, want);
  SetRangeFromTo(p, 220500, -1);
  EXPECT_STREQ(Control(TPC_RANGEEND)->text, "");
  EXPECT_STREQ(Control(TPC_RANGELENGTH)->text, "");
  EXPECT_DOUBLE_EQ(Control(TPC_POSITION)->value, 0.5);
  // The slider moves the cursor to its share of the length.
  SctrlControl* slider = Control(TPC_POSITION);
  slider->value = 0.25;
  slider->onChange(slider, p, nullptr, slider->index, 0, 0.25f);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 110250);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 110250);
  // Winding while stopped moves the cursor by the step; rewind goes to 0.
  DisplayInfo& d = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
  d.di_FirstSample = 0, d.di_LastSample = 441000, d.di_Width = 882;
  SctrlControl* ffwd = Control(TPC_FFWD);
  ffwd->onChange(ffwd, p, nullptr, ffwd->index, 0, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 111250);
  ffwd->onRepeat(ffwd, p, nullptr, ffwd->index, 0, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 112350);
  SctrlControl* fbwd = Control(TPC_FBWD);
  fbwd->onChange(fbwd, p, nullptr, fbwd->index, 0, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 111350);
  SctrlControl* rewind = Control(TPC_REWIND);
  rewind->onChange(rewind, p, nullptr, rewind->index, 0, 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  FormatTransportTime(p, 0, 0, want, sizeof want);
  EXPECT_STREQ(Control(TPC_RANGESTART)->text, want);
}

TEST_F(TransportConsoleTest, WithoutAProjectPlayGoesBackToOffAndTheScrubKnobToTheMiddle) {
  SetActiveProject(nullptr);
  InitTransportConsole();
  SctrlControl* play = Control(TPC_PLAY);
  SctrlSetValue(play, 1, 0);
  play->onChange(play, nullptr, nullptr, play->index, 0, 1);
  EXPECT_EQ(play->buttonState, 0);
  SctrlControl* knob = Control(TPC_SCRUB);
  SetPlaySpeed(1.0);
  knob->value = 0.9;
  knob->onPress(knob, nullptr, nullptr, knob->index, 0, 0.9f);
  knob->onChange(knob, nullptr, nullptr, knob->index, 0, 0.9f);
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), ScrubKnobToSpeed(0.9));
  knob->onRelease(knob, nullptr, nullptr, knob->index, 0, 0.9f);
  EXPECT_EQ(knob->value, 0.5);
  EXPECT_EQ(GetTransportConsoleState().scrubbing, 0);
  SetPlaySpeed(1.0);
}

}  // namespace

namespace {

TEST_F(TransportConsoleTest, ResettingTheSkinResourcesReloadsThemAndKeepsTheConsoleAsItWas) {
  // A shared picture loaded, the arrangement skin changed, the console open.
  const std::string picture = std::string(GetBitmapFolder()) + "reset_probe.bmp";
  skintest::WriteBmp(picture, 4, 4, [](int, int) { return RGB(9, 9, 9); });
  ASSERT_NE(LoadGlobalSkinBitmap("reset_probe.bmp", 77), nullptr);
  SkinElement* element = GetSkinElement(SKIN_MULTICARD_BUTTON, 0);
  ASSERT_NE(element, nullptr);
  const SkinElement original = *element;
  element->se_Position.left += 50;
  ToggleTransportConsole();
  ASSERT_EQ(IsTransportOpen(), 1);
  Control(TPC_PLAY)->buttonState = 1;

  ResetSkinResources();
  EXPECT_EQ(IsTransportOpen(), 1);
  EXPECT_NE(GetTransportConsoleState().root, nullptr);
  EXPECT_EQ(Lit(TPC_PLAY), 0);  // a console made anew
  EXPECT_EQ(FindSkinBitmap(77), nullptr);
  EXPECT_EQ(GlobalSkinBitmaps()->count, 0);
  EXPECT_STREQ(GlobalSkinBitmaps()->folders, GetBitmapFolder());
  EXPECT_EQ(GetSkinElement(SKIN_MULTICARD_BUTTON, 0)->se_Position.left, original.se_Position.left);

  // Closed before, closed after, and ready to open.
  ToggleTransportConsole();
  ASSERT_EQ(IsTransportOpen(), 0);
  ResetSkinResources();
  EXPECT_EQ(IsTransportOpen(), 0);
  EXPECT_NE(GetTransportConsoleState().root, nullptr);
  std::remove(picture.c_str());
}

}  // namespace

namespace {

TEST_F(TransportConsoleTest, ReloadingASkinOpensItsWindowWhetherOrNotItWasOpen) {
  // The transport console: closed or open before, open after, made anew.
  InitTransportConsole();
  ASSERT_EQ(IsTransportOpen(), 0);
  ReloadSkin(SKIN_TRANSPORT);
  ASSERT_EQ(IsTransportOpen(), 1);
  Control(TPC_PLAY)->buttonState = 1;
  ReloadSkin(SKIN_TRANSPORT);
  EXPECT_EQ(IsTransportOpen(), 1);
  EXPECT_EQ(Lit(TPC_PLAY), 0);
  // The arrangement skin read again; the crossfade kind reloads nothing.
  SkinElement* element = GetSkinElement(SKIN_MULTICARD_BUTTON, 0);
  ASSERT_NE(element, nullptr);
  const LONG left = element->se_Position.left;
  element->se_Position.left += 50;
  Control(TPC_PLAY)->buttonState = 1;
  ReloadSkin(SKIN_CROSSFADE);
  EXPECT_EQ(element->se_Position.left, left + 50);
  EXPECT_EQ(Lit(TPC_PLAY), 1);
  ReloadSkin(SKIN_ARRANGEMENT);
  EXPECT_EQ(GetSkinElement(SKIN_MULTICARD_BUTTON, 0)->se_Position.left, left);
  EXPECT_EQ(Lit(TPC_PLAY), 1);
}

}  // namespace
