// The play dialog, the capabilities dialog, the preview toggle, the
// auto-scroll decision and the scroll-bar routines.
#include <cstdlib>
#include <string>

#include "host/mm/WaveOut.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/PlaybackResources.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

// Drives the dialogs through window messages and scripts, then reads the results back from control
// texts, engine globals and the project. The helpers address whatever window GetPlayWindow
// returns, so a test opens it with TogglePlayWindow first. Type and Click also pump messages, so
// that posted work is done before the next check. The dialog acts on the active project, which a
// test sets before opening it. That project and the engine flags are globals that outlive a test,
// hence the clean-up in TearDown.
class PlayDialogTest : public PlaybackFixture {
 protected:
  // A failed ASSERT leaves the test body at once, so the window may still be open here. The scrub
  // globals and g_ModalTracking are not reset in this method; a test that changes them puts them
  // back itself.
  void TearDown() override {
    if (IsPlayWindowOpen()) TogglePlayWindow();
    SetActiveProject(nullptr);
    g_EngineFlags = ENGINE_AUTOSCROLL;
    g_EngineFlags2 = 0;
    PlaybackFixture::TearDown();
  }

  static std::string Text(int id) {
    char text[128] = {};
    GetDlgItemText(GetPlayWindow(), id, text, sizeof text);
    return text;
  }
  static double Number(int id) { return std::strtod(Text(id).c_str(), nullptr); }
  static void Type(int id, const char* text) {
    SetDlgItemText(GetPlayWindow(), id, text);
    Pump();
  }
  static void Click(int id) {
    host::test::ClickButton(GetPlayWindow(), id);
    Pump();
  }
  // TBM_SETPOS moves the thumb without telling the parent, so WM_HSCROLL is sent by hand. The high
  // word of its wParam stays 0, so the position has to come from the bar: 1000 on the rate slider
  // must give 10000, where 0 would give 6000.
  static void Slide(int id, LONG value) {
    HWND bar = GetDlgItem(GetPlayWindow(), id);
    SendMessage(bar, TBM_SETPOS, TRUE, value);
    SendMessage(GetPlayWindow(), WM_HSCROLL, SB_THUMBPOSITION, reinterpret_cast<LPARAM>(bar));
  }
};

TEST_F(PlayDialogTest, ThePitchArithmetic) {
  EXPECT_NEAR(PitchFromHalftones(-12), 0.5, 1e-7);
  EXPECT_NEAR(PitchFromHalftones(12), 2.0, 1e-6);
  EXPECT_DOUBLE_EQ(PitchFromHalftones(0), 1.0);
  EXPECT_EQ(HalftonesFromPitch(0.5), -12);
  EXPECT_EQ(HalftonesFromPitch(1.0), 0);
  struct Slider {
    LONG value;
    double pitch;
  };
  // 250 steps make a factor of 1.0 on either side of 500, and 0.002 is added away from zero: 501
  // gives 1/250 + 0.002 = 0.006, while 500 itself gives -0.002. Both ends overshoot 2.0, which is
  // why ClampPitch follows.
  for (const Slider& s : {Slider{0, -2.002}, Slider{500, -0.002}, Slider{501, 0.006}, Slider{1000, 2.002}})
    EXPECT_NEAR(PitchFromSlider(s.value), s.pitch, 1e-12) << s.value;
  EXPECT_DOUBLE_EQ(ClampPitch(PitchFromSlider(1000)), 2.0);
  // The way back leaves out the 0.002: 500 + 250 x 0.5 = 625. A round trip through both functions
  // is therefore not exact.
  EXPECT_EQ(SliderFromPitch(1.0), 750);
  EXPECT_EQ(SliderFromPitch(-1.0), 250);
  EXPECT_EQ(SliderFromPitch(0.5), 625);
  // A rate that is too high is cut to the limit, but one that is too low yields 0 instead of a
  // lower limit.
  EXPECT_EQ(TypedRate(50000), 48000);
  EXPECT_EQ(TypedRate(32000), 32000);
  EXPECT_EQ(TypedRate(4000), 0);
  // Four hertz a step, starting at 6000: 6000 + 4 x 9525 = 44100.
  EXPECT_EQ(RateFromSlider(0), 6000);
  EXPECT_EQ(RateFromSlider(9525), 44100);
}

TEST_F(PlayDialogTest, TheDialogSetsRateAndPitchOfTheActiveProject) {
  ProjektInfo* p = MakeRamProject(50000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  p->pi_Tempo = 120.0;
  SetActiveProject(p);
  TogglePlayWindow();
  ASSERT_TRUE(IsPlayWindowOpen());
  HWND d = GetPlayWindow();
  EXPECT_EQ(Text(IDC_PLAY_RATE_EDIT), "44100");
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_PLAY_RATE_44100), static_cast<UINT>(BST_CHECKED));
  EXPECT_DOUBLE_EQ(Number(IDC_PLAY_BPM_ORIG), 120.0);
  EXPECT_EQ(SendDlgItemMessage(d, IDC_PLAY_DEVICE, CB_GETCOUNT, 0, 0), 1);
  // Varipitch on, -12 halftones: half speed.
  Click(IDC_PLAY_VARIPITCH);
  EXPECT_NE(g_EngineFlags & ENGINE_VARIPITCH, 0u);
  Type(IDC_PLAY_HALFTONES, "-12");
  EXPECT_NEAR(GetPlaySpeed(), 0.5, 1e-6);
  EXPECT_NEAR(Number(IDC_PLAY_PITCH), 0.5, 1e-6);
  // The internal rate is the project rate times the speed, 44100 x 0.5, and BPM out follows in the
  // same way, 120 x 0.5. The project's own rate is not what changes here.
  EXPECT_EQ(Text(IDC_PLAY_INTERNAL_RATE), "22050");
  EXPECT_NEAR(Number(IDC_PLAY_BPM_OUT), 60.0, 1e-4);
  // 500 - trunc(-250 x 0.49999997): the pitch lies just below one half.
  EXPECT_EQ(SendDlgItemMessage(d, IDC_PLAY_PITCH_SLIDER, TBM_GETPOS, 0, 0), 624);
  // The pitch slider: the factor limited to 2.0.
  Slide(IDC_PLAY_PITCH_SLIDER, 1000);
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 2.0);
  // BPM out over BPM orig.
  Type(IDC_PLAY_BPM_OUT, "90");
  EXPECT_NEAR(GetPlaySpeed(), 0.75, 1e-9);
  // A typed rate above 48000 becomes 48000 and goes to the project.
  Type(IDC_PLAY_RATE_EDIT, "50000");
  EXPECT_EQ(Text(IDC_PLAY_RATE_EDIT), "48000");
  EXPECT_EQ(p->pi_Rate, 48000);
  // The beat length has to follow the new rate, or the tempo would drift: 48000 x 60 / 120 = 24000
  // samples.
  EXPECT_DOUBLE_EQ(p->pi_SamplesPerBeat, 48000 * 60.0 / 120.0);
  // A rate button sets the rate and resets the pitch.
  Click(IDC_PLAY_RATE_22050);
  EXPECT_EQ(p->pi_Rate, 22050);
  // The rate is held by the project and by its channels as well, so both are checked.
  EXPECT_EQ(FirstEntry<SampleInfo>(&p->pi_Channels)->si_Rate, 22050);
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 1.0);
  Slide(IDC_PLAY_RATE_SLIDER, 1000);
  EXPECT_EQ(p->pi_Rate, 10000);
  // Varipitch off: normal speed.
  Type(IDC_PLAY_HALFTONES, "5");
  Click(IDC_PLAY_VARIPITCH);
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 1.0);
  // Scrubbing and autoscroll settings.
  Click(IDC_PLAY_SCRUB_TWO_SPEED);
  EXPECT_EQ(g_ScrubMode, SCRUB_TWO_SPEED);
  Type(IDC_PLAY_SCRUB_VALUE, "0.25");
  EXPECT_FLOAT_EQ(g_ScrubValue, 0.25f);
  Click(IDC_PLAY_SCROLL_PAGE);
  EXPECT_NE(g_EngineFlags & ENGINE_PAGE_SCROLL, 0u);
  // Auto-scroll is on when the test starts, so this click turns it off, and the choice of scroll
  // style is greyed with it.
  Click(IDC_PLAY_AUTOSCROLL);
  EXPECT_EQ(g_EngineFlags & ENGINE_AUTOSCROLL, 0u);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_PLAY_SCROLL_ZOOM)));
  // "p" closes it and its place is kept.
  SendMessage(d, WM_CHAR, 'p', 0);
  EXPECT_FALSE(IsPlayWindowOpen());
  // TearDown leaves these two globals alone, so later tests rely on their being put back here.
  g_ScrubMode = SCRUB_PROPORTIONAL;
  g_ScrubValue = 0.5f;
  Drop(p);
}

TEST_F(PlayDialogTest, PlayAndStopButtonsRunTheActiveProject) {
  ProjektInfo* p = MakeRamProject(200000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  SetActiveProject(p);
  // Starting from no flags shows that the Play button itself sets PF_ONCE.
  SetProjectPlayFlags(p, 0);
  TogglePlayWindow();
  ASSERT_TRUE(IsPlayWindowOpen());
  Click(IDC_PLAY_PLAY);
  EXPECT_TRUE(IsPlaying());
  EXPECT_EQ(GetProjectPlayFlags(p), static_cast<DWORD>(PF_ONCE));
  Click(IDC_PLAY_STOP);
  EXPECT_FALSE(IsPlaying());
  // IsPlaying turns false at the click, but the end of playback is only reached while messages are
  // pumped. It is awaited before the flags change and the next run starts.
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  // "Play Loop" clears the once and into-loop bits.
  SetProjectPlayFlags(p, PF_ONCE | PF_INTO_LOOP | PF_BACKWARD);
  Click(IDC_PLAY_LOOP);
  EXPECT_TRUE(IsPlaying());
  EXPECT_EQ(GetProjectPlayFlags(p), static_cast<DWORD>(PF_BACKWARD));
  Click(IDC_PLAY_PLAY);  // while playing, "Play " stops
  EXPECT_FALSE(IsPlaying());
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  TogglePlayWindow();
  EXPECT_FALSE(IsPlayWindowOpen());
  Drop(p);
}

TEST_F(PlayDialogTest, TheCapabilitiesDialogShowsTheDevice) {
  WAVEOUTCAPS caps{};
  ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  std::string name, formats;
  // The script is queued first because the dialog is modal: it runs inside ShowWaveOutCaps, fills
  // the captured locals and clicks OK, without which the call would not return.
  host::test::PushDialogScript(IDD_WAVEOUT_CAPS, [&](HWND d) {
    char text[64];
    GetDlgItemText(d, IDC_CAPS_NAME, text, sizeof text);
    name = text;
    for (int bit = 0; bit < 12; ++bit) formats += IsDlgButtonChecked(d, IDC_CAPS_FORMAT_FIRST + bit) ? '1' : '0';
    host::test::ClickButton(d, IDOK);
  });
  ShowWaveOutCaps(-1);
  EXPECT_EQ(name, caps.szPname);
  std::string want;
  // Check box number n stands for bit n of dwFormats. Both sides are built as strings of twelve
  // digits, so a failure shows at once which format differs.
  for (int bit = 0; bit < 12; ++bit) want += (caps.dwFormats >> bit) & 1 ? '1' : '0';
  EXPECT_EQ(formats, want);
  auto records = host::test::TakeDialogRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().caption, "playback Capabilities");
}

TEST_F(PlayDialogTest, ThePreviewToggleStartsAndStopsTheWholeProject) {
  ProjektInfo* p = MakeRamProject(200000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  // With the key state at 2, the first toggle only sets it back to 0 and starts nothing; the
  // second toggle, with the same arguments, starts playback.
  SetSpaceKeyState(2);
  PreviewPlayToggle(p, 1);
  EXPECT_EQ(GetSpaceKeyState(), 0);
  EXPECT_FALSE(IsPlaying());
  PreviewPlayToggle(p, 1);
  EXPECT_TRUE(IsPlaying());
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 200000);
  PreviewPlayToggle(p, 0);
  EXPECT_FALSE(IsPlaying());
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  Drop(p);
}

TEST_F(PlayDialogTest, AutoScrollNeedsAViewOfASecondUnlessShortViewsAreAllowed) {
  ProjektInfo* p = MakeRamProject(100000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  DisplayInfo& di = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
  di.di_FirstSample = 0;
  // Exactly one second at 44100 Hz is enough; one sample less is refused.
  di.di_LastSample = 44100;
  EXPECT_TRUE(AutoScrollAllowed(p));
  di.di_LastSample = 44099;
  EXPECT_FALSE(AutoScrollAllowed(p));
  // This stays set for the rest of the test, so the short view no longer counts. Each later
  // refusal then has a single cause, as the previous one is undone first.
  g_EngineFlags2 = ENGINE2_SCROLL_SHORT_VIEWS;
  EXPECT_TRUE(AutoScrollAllowed(p));
  GetProjectPlayWords(p)->pw_ViewFlags = PROJECT_NO_AUTOSCROLL;
  EXPECT_FALSE(AutoScrollAllowed(p));
  GetProjectPlayWords(p)->pw_ViewFlags = 0;
  g_ModalTracking = 1;
  EXPECT_FALSE(AutoScrollAllowed(p));
  g_ModalTracking = 0;
  g_EngineFlags = 0;
  EXPECT_FALSE(AutoScrollAllowed(p));
  g_EngineFlags = ENGINE_AUTOSCROLL;
  // Comes last because the test has no call that takes it back.
  NoteUserScroll();
  EXPECT_FALSE(AutoScrollAllowed(p));
  Drop(p);
}

TEST_F(PlayDialogTest, ScrollBarRoutinesHoldThePositionInverted) {
  HWND bar = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 16, 100, g_MainFrame->m_hWnd,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  // The bar has its zero at the top while the value grows upwards, so the position is the range
  // less the value: 100 - 30 = 70.
  ScrollCtlSetRange(bar, 100, 30);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 70);
  struct Case {
    UINT code;
    LONG position, value, result;
  };
  // Line steps are 1 and page steps 10. A page step that would leave the range is not taken at
  // all: 95 stays 95 and does not become 100, and 5 stays 5. Thumb positions are turned round, so
  // 20 gives 80.
  const Case cases[] = {
      {SB_LINEUP, 0, 30, 31},     {SB_LINEUP, 0, 100, 100}, {SB_LINEDOWN, 0, 30, 29}, {SB_LINEDOWN, 0, 0, 0},
      {SB_PAGEUP, 0, 85, 95},     {SB_PAGEUP, 0, 95, 95},   {SB_PAGEDOWN, 0, 15, 5},  {SB_PAGEDOWN, 0, 5, 5},
      {SB_TOP, 0, 30, 100},       {SB_BOTTOM, 0, 30, 0},    {SB_THUMBTRACK, 20, 30, 80},
      {SB_THUMBPOSITION, 60, 30, 40}, {SB_ENDSCROLL, 0, 30, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollCtlHandle(c.code, c.position, bar, 100, c.value, 10), c.result) << c.code << " " << c.value;
    // SB_ENDSCROLL only hands the value back. The case before it left the bar at 60, which does
    // not match its value of 30, so the position is not compared.
    if (c.code != SB_ENDSCROLL) {
      EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100 - c.result) << c.code;
    }
  }
  ScrollCtlSetPos(bar, 100, 12);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 88);
  DestroyWindow(bar);
}

}  // namespace
