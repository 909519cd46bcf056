// The multiband stereo enhancer's editor, answered by script as a user
// would: widths typed and faders moved set the parameters, a crossover
// moved redesigns the filters, OK keeps and Cancel restores, solo asks
// before OK, the setups and the ".ste" presets (written twice the same,
// read back as written, defaults and limits).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/EffectPresets.h"
#include "trelvo/dsp/EnhancerPresets.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "trelvo/bmpdlg/UniButton.h"
#include "trelvo/bmpdlg/Knob.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"
#include "trelvo/dsp/tests/FrameCommandHook.h"

namespace {

class EnhancerEditorTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 100;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
    std::strcpy(params.pp_Name, "enhanced");
    project_ = CreateProjekt(&params);
    ASSERT_TRUE(project_);
    project_->pi_Rate = 44100;
    g_CurrentProject = project_;
    effect_ = CreateAudioEffect(235);
    ASSERT_TRUE(effect_);
    effect_->SwitchOn(1, 0, 0);
    // The editor opens once to make the engine; Cancel changes nothing.
    host::test::DialogAnswer cancel;
    cancel.button = IDCANCEL;
    host::test::PushDialogAnswer(IDD_MULTIBAND_ENHANCER, cancel);
    effect_->ShowEditor(nullptr);
    context_ = static_cast<CMultibandEnhancer*>(effect_)->GetEngine()->Context;
    a_ = context_->Params;
    dir_ = std::filesystem::temp_directory_path() / ("enhancer-editor-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    effect_->CloseEffect();
    g_CurrentProject = nullptr;
    std::filesystem::remove_all(dir_);
    ProjectFixture::TearDown();
  }
  float P(const char* name) { return a_->DspGetEnhancerParam(name); }
  int Run(host::test::DialogScript script) {
    host::test::PushDialogScript(IDD_MULTIBAND_ENHANCER, std::move(script));
    return effect_->ShowEditor(nullptr);
  }
  static std::string Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  ProjektInfo* project_ = nullptr;
  CAudioEffect* effect_ = nullptr;
  TDspEngineContext* context_ = nullptr;
  TDspParamAccessor* a_ = nullptr;
  std::filesystem::path dir_;
};

void Click(HWND dialog, int id) { SendMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// A click of the mouse in the middle of a skinned switch.
void Press(HWND dialog, int id) {
  HWND w = GetDlgItem(dialog, id);
  const LPARAM at = MAKELPARAM(4, 4);
  SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessage(w, WM_LBUTTONUP, 0, at);
}

RL_Fader* FaderAt(HWND dialog, int id) {
  return dynamic_cast<RL_Fader*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, id)));
}
// The travel of a fader and where its thumb's centre is now.
FaderGeometry Geometry(RL_Fader* f) {
  RECT c{};
  GetClientRect(f->GetSafeHwnd(), &c);
  return ComputeFaderGeometry(f->horizontal != 0, f->thumbWidth, f->thumbHeight, c, f->GetPos(), f->min, f->max);
}
// The user presses the thumb, moves the pointer by `by` pixels along the
// travel (right or down) and lets go.
void Drag(HWND dialog, int id, int by) {
  RL_Fader* f = FaderAt(dialog, id);
  ASSERT_TRUE(f);
  const FaderGeometry g = Geometry(f);
  const int x = (g.thumb.left + g.thumb.right) / 2, y = (g.thumb.top + g.thumb.bottom) / 2;
  HWND w = f->GetSafeHwnd();
  SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  const int tx = f->horizontal ? x + by : x, ty = f->horizontal ? y : y + by;
  SendMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(tx, ty));
  SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(tx, ty));
}
// A click on the fader beside its thumb: above (vertical) or left of it
// with `before`, else below or right of it.
void PageClick(HWND dialog, int id, bool before) {
  RL_Fader* f = FaderAt(dialog, id);
  ASSERT_TRUE(f);
  const FaderGeometry g = Geometry(f);
  RECT c{};
  GetClientRect(f->GetSafeHwnd(), &c);
  const int x = f->horizontal ? (before ? g.thumb.left - 3 : g.thumb.right + 3) : c.right / 2;
  const int y = f->horizontal ? c.bottom / 2 : (before ? g.thumb.top - 3 : g.thumb.bottom + 3);
  SendMessage(f->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessage(f->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}
// A knob dragged `by` pixels to the right (linear: one step a pixel).
void Turn(HWND dialog, int id, int by) {
  HWND w = GetDlgItem(dialog, id);
  RECT c{};
  GetClientRect(w, &c);
  const int x = c.right / 4, y = c.bottom / 3;
  SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + by, y));
  SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(x + by, y));
}
void Wheel(HWND dialog, int id, int notches) {
  SendMessage(GetDlgItem(dialog, id), WM_CTRL_WHEEL, static_cast<WPARAM>(notches), 0);
}
void Key(HWND dialog, int id, UINT key) { SendMessage(GetDlgItem(dialog, id), WM_KEYDOWN, key, 0); }
std::string Text(HWND dialog, int id) {
  char text[32] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

TEST_F(EnhancerEditorTest, ChangesGoLiveOkKeepsCancelRestores) {
  int crossover = 0;
  EXPECT_EQ(Run([&](HWND d) {
              Click(d, 310);                    // multiband on
              SetDlgItemText(d, 1005, "75");  // Mid width typed
              SetDlgItemText(d, 1002, "60");  // Bass width typed
              PageClick(d, 914, false);       // and the fader a page down: 50
              Turn(d, 900, -50);              // Bass pan knob 100 - 50: pan 150
              // Crossover 1 three wheel notches (10 positions each) up: the
              // filters are designed anew.
              crossover = FaderAt(d, 912)->GetPos() + 30;
              for (int notch = 0; notch < 3; ++notch) Wheel(d, 912, 1);
              char text[16] = {};
              GetDlgItemText(d, 486 + 0, text, sizeof text);
              EXPECT_STREQ(text, "0");
              GetDlgItemText(d, 489 + 0, text, sizeof text);
              EXPECT_STREQ(text, "-6");  // pan 150: trunc(20 log10 0.5)
              GetDlgItemText(d, 484, text, sizeof text);
              EXPECT_STRNE(text, "-");
              Click(d, IDOK);
            }),
            2);
  EXPECT_EQ(P("twochannel"), 1.0f);
  EXPECT_EQ(P("stereo2"), 75.0f);
  EXPECT_EQ(P("stereo1"), 50.0f);
  EXPECT_EQ(P("pan1"), 150.0f);
  const LONG f1 = EnhancerFaderToFreq(crossover, 75, 18000);
  EXPECT_EQ(P("freq1"), static_cast<float>(f1));
  const EnhancerDesign* design = EnhancerDesignOf(context_);
  ASSERT_TRUE(design);
  EXPECT_EQ(design->designedMultiband, 1);
  EXPECT_EQ(design->n1, EnhancerCrossoverOrders(44100, f1, 8000, 2).n1);
  // Cancel puts back what the editor opened with.
  EXPECT_EQ(Run([&](HWND d) {
              SetDlgItemText(d, 1005, "25");
              Click(d, 310);  // multiband off
              Click(d, IDCANCEL);
            }),
            3);
  EXPECT_EQ(P("stereo2"), 75.0f);
  EXPECT_EQ(P("twochannel"), 1.0f);
  // Multiband off: the Bass fader, the Bass knob and the crossovers do not
  // react, the Mid fader does.
  a_->DspSetEnhancerParam("twochannel", 0, 0);
  Run([&](HWND d) {
    Drag(d, 914, 1000);  // to the bottom
    Turn(d, 900, 40);
    Drag(d, 912, -1000);
    Drag(d, 913, 1000);
    Drag(d, 915, -1000);  // to the top: 200
    PageClick(d, 915, false);
    PageClick(d, 915, false);
    char text[16] = {};
    GetDlgItemText(d, 485, text, sizeof text);
    EXPECT_STREQ(text, "-");
    Click(d, IDOK);
  });
  EXPECT_EQ(P("stereo1"), 50.0f);
  EXPECT_EQ(P("pan1"), 150.0f);
  EXPECT_EQ(P("freq1"), static_cast<float>(f1));
  EXPECT_EQ(P("freq2"), 8000.0f);
  EXPECT_EQ(P("stereo2"), 180.0f);
}

// The skinned controls as the user works them: a width fader's thumb
// dragged to its ends and by half its travel, typed widths stepped by the
// edit's keys with the fader following, the crossover faders dragged to
// their ends (the other one kept in order), a pan knob turned, wheeled and
// double-clicked home. The values reach the effect: a Mid width of 0
// makes its output mono.
TEST_F(EnhancerEditorTest, TheSkinnedFadersAndKnobsSetTheParameters) {
  a_->DspSetEnhancerParam("twochannel", 1, 0);
  std::vector<std::string> widths;
  int freq2Thumb = -1;
  float freq1High = 0, freq2High = 0, freq1Low = 0, freq2Low = 0;
  std::vector<float> pans;
  EXPECT_EQ(Run([&](HWND d) {
              // Up is wider: the top is 200 ("Expand"), the bottom 0 ("Mono").
              Drag(d, 915, -1000);
              widths.push_back(Text(d, 1005) + "/" + std::to_string(P("stereo2")));
              Drag(d, 915, 1000);
              widths.push_back(Text(d, 1005) + "/" + std::to_string(P("stereo2")));
              const FaderGeometry g = Geometry(FaderAt(d, 915));
              Drag(d, 915, -(g.end - g.start) / 2);
              widths.push_back(Text(d, 1005) + "/" + std::to_string(P("stereo2")));
              // The edit's keys: Up by 1, Page Up by 10, held to 200; the
              // fader follows, so that a page click steps from there.
              SetDlgItemText(d, 1002, "100");
              Key(d, 1002, VK_UP);
              Key(d, 1002, VK_PRIOR);
              widths.push_back(Text(d, 1002) + "/" + std::to_string(FaderAt(d, 914)->GetPos()));
              PageClick(d, 914, false);
              widths.push_back(Text(d, 1002) + "/" + std::to_string(P("stereo1")));
              SetDlgItemText(d, 1008, "195.0");
              Key(d, 1008, VK_PRIOR);
              widths.push_back(Text(d, 1008) + "/" + std::to_string(FaderAt(d, 916)->GetPos()));
              // Crossover 1 to its right end passes crossover 2, which moves
              // along; back at the left end it is 75 Hz.
              Drag(d, 912, 1000);
              freq1High = P("freq1");
              freq2High = P("freq2");
              freq2Thumb = FaderAt(d, 913)->GetPos();
              Drag(d, 912, -1000);
              freq1Low = P("freq1");
              Drag(d, 913, -1000);
              freq2Low = P("freq2");
              // The Mid knob: turned right 30 steps is 200 - 130 = pan 70,
              // a wheel notch back 10 more, a double click in its middle
              // sets its home (100).
              Turn(d, 901, 30);
              pans.push_back(P("pan2"));
              Wheel(d, 901, -1);
              pans.push_back(P("pan2"));
              HWND knob = GetDlgItem(d, 901);
              RECT c{};
              GetClientRect(knob, &c);
              SendMessage(knob, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(c.right / 2, c.bottom / 2));
              pans.push_back(P("pan2"));
              Drag(d, 915, 1000);  // Mid width 0
              Click(d, IDOK);
            }),
            2);
  EXPECT_EQ(widths, (std::vector<std::string>{"200.0/200.000000", "  0.0/0.000000", "100.0/100.000000", "111.0/111",
                                              "101.0/101.000000", "200.0/200"}));
  EXPECT_EQ(freq1High, static_cast<float>(EnhancerFaderToFreq(340, 75, 18000)));
  EXPECT_EQ(freq2High, freq1High) << "crossover 2 is kept at or above crossover 1";
  EXPECT_EQ(freq2Thumb, EnhancerFreqToFader(freq2High, 125, 19000));
  EXPECT_EQ(freq1Low, 75.0f);
  EXPECT_EQ(freq2Low, 125.0f);
  EXPECT_EQ(pans, (std::vector<float>{70.0f, 80.0f, 100.0f}));
  // Through the effect in single-band mode: width 0 is 2/3 (L + R) on
  // both sides.
  a_->DspSetEnhancerParam("twochannel", 0, 0);
  CopyEnhancerParams(context_, -1);
  std::vector<SHORT> block(2 * 256);
  for (size_t i = 0; i < block.size(); i += 2) block[i] = 9000, block[i + 1] = 3000;
  effect_->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  ASSERT_EQ(effect_->FillAudioBuffer(block.data(), static_cast<DWORD>(block.size() * sizeof(SHORT))), EFFECT_OK);
  EXPECT_NEAR(block[100], 8000, 1);  // truncated from the float 2/3
  EXPECT_EQ(block[101], block[100]);
}

// The faders and knobs show the parameters when the editor opens and after
// a setup switch; the Bass and High ones and the crossovers are live in
// multiband mode only, the Mid ones always.
TEST_F(EnhancerEditorTest, TheControlsShowTheParametersAndFollowTheMode) {
  const struct {
    const char* name;
    float value;
  } kParams[] = {{"stereo1", 30}, {"stereo2", 60}, {"stereo3", 170}, {"pan1", 20},
                 {"pan2", 110},   {"pan3", 180},   {"freq1", 1000},  {"freq2", 5000}};
  for (const auto& k : kParams) a_->DspSetEnhancerParam(k.name, k.value, 0);
  a_->DspSetEnhancerParam("twochannel", 0, 0);
  std::vector<int> opened, defaults, switched;
  std::vector<std::string> live;
  auto positions = [&](HWND d) {
    std::vector<int> v;
    for (int id : {914, 915, 916}) v.push_back(FaderAt(d, id)->GetPos());
    for (int id : {900, 901, 917})
      v.push_back(dynamic_cast<CRellKnob*>(CWnd::FromHandlePermanent(GetDlgItem(d, id)))->GetValue());
    for (int id : {912, 913}) v.push_back(FaderAt(d, id)->GetPos());
    return v;
  };
  auto enabled = [&](HWND d) {
    std::string s;
    for (int id : {914, 915, 916, 900, 901, 917, 912, 913, 1002, 1005, 1008, 486, 488, 491, 472, 468})
      s += IsWindowEnabled(GetDlgItem(d, id)) ? '1' : '0';
    return s;
  };
  Run([&](HWND d) {
    opened = positions(d);
    live.push_back(enabled(d));
    Click(d, 310);
    live.push_back(enabled(d));
    Click(d, 266);  // setup 2: the first opening's settings, multiband off
    live.push_back(enabled(d));
    defaults = positions(d);
    SetDlgItemText(d, 1005, "140");
    Click(d, 265);  // back: the settings of setup 1
    switched = positions(d);
    Click(d, IDOK);
  });
  const int f1 = EnhancerFreqToFader(1000, 75, 18000), f2 = EnhancerFreqToFader(5000, 125, 19000);
  EXPECT_EQ(opened, (std::vector<int>{30, 60, 170, 180, 90, 20, f1, f2}));
  EXPECT_EQ(live, (std::vector<std::string>{"0100100001000000", "1111111111111111", "0100100001000000"}));
  EXPECT_EQ(defaults, (std::vector<int>{100, 100, 100, 100, 100, 100, EnhancerFreqToFader(400, 75, 18000),
                                        EnhancerFreqToFader(8000, 125, 19000)}));
  EXPECT_EQ(switched, (std::vector<int>{30, 60, 170, 180, 90, 20, f1, f2}));
}

// The editor's colours: the captions "Filter Settings", "Bass", "Mid" and
// "High" in the caption colours, the edits in the edit colours, other
// texts in the dialog colours.
TEST_F(EnhancerEditorTest, TheCaptionsAndEditsInTheSkinsColours) {
  Run([&](HWND d) {
    const DialogColours& c = GetDialogColours();
    HDC dc = CreateCompatibleDC(nullptr);
    const struct {
      UINT message;
      int id;
      COLORREF text, back;
    } cases[] = {{WM_CTLCOLORSTATIC, 903, c.captionText, c.captionBack}, {WM_CTLCOLORSTATIC, 909, c.captionText, c.captionBack},
                 {WM_CTLCOLORSTATIC, 910, c.captionText, c.captionBack}, {WM_CTLCOLORSTATIC, 911, c.captionText, c.captionBack},
                 {WM_CTLCOLOREDIT, 1005, c.editText, c.editBack},        {WM_CTLCOLORSTATIC, 484, c.dialogText, c.dialogBack},
                 {WM_CTLCOLORSTATIC, 912, c.dialogText, c.dialogBack}};
    for (const auto& k : cases) {
      SetTextColor(dc, RGB(1, 2, 3));
      SetBkColor(dc, RGB(1, 2, 3));
      EXPECT_NE(SendMessage(d, k.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetDlgItem(d, k.id))), 0)
          << k.id;
      EXPECT_EQ(GetTextColor(dc), k.text) << k.id;
      EXPECT_EQ(GetBkColor(dc), k.back) << k.id;
    }
    DeleteDC(dc);
    Click(d, IDCANCEL);
  });
}

// The hidden scroll bars follow the values: the crossovers on their fader
// scale, the widths, pans and volume 0..200 from the top; the typed volume
// and the volume bar set the volume, the bar only outside multiband mode.
TEST_F(EnhancerEditorTest, TheHiddenScrollBarsFollowTheValues) {
  const struct {
    const char* name;
    float value;
  } kParams[] = {{"stereo1", 30}, {"stereo2", 60}, {"stereo3", 170}, {"pan1", 20},  {"pan2", 110},
                 {"pan3", 180},   {"freq1", 1000}, {"freq2", 5000},  {"volume", 10}, {"twochannel", 1}};
  for (const auto& k : kParams) a_->DspSetEnhancerParam(k.name, k.value, 0);
  const int kIds[] = {244, 247, 246, 249, 252, 510, 511, 512, 253};
  auto bars = [&](HWND d) {
    std::vector<int> v;
    for (int id : kIds) v.push_back(GetScrollPos(GetDlgItem(d, id), SB_CTL));
    return v;
  };
  auto enabled = [&](HWND d) {
    std::string s;
    for (int id : kIds) s += IsWindowEnabled(GetDlgItem(d, id)) ? '1' : '0';
    return s;
  };
  const int f1 = EnhancerFreqToFader(1000, 75, 18000), f2 = EnhancerFreqToFader(5000, 125, 19000);
  std::vector<std::vector<int>> seen;
  std::vector<std::string> live, volumeText;
  Run([&](HWND d) {
    for (int id : kIds) EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, id))) << id;
    seen.push_back(bars(d));
    live.push_back(enabled(d));
    SetDlgItemText(d, 1002, "50");  // Bass width typed
    Drag(d, 915, -1000);            // Mid to the top: 200
    Turn(d, 901, 30);               // Mid knob 90 + 30: pan 80
    Drag(d, 913, 1000);             // crossover 2 to its end
    seen.push_back(bars(d));
    Click(d, 310);  // multiband off: the volume is typed and scrolled
    live.push_back(enabled(d));
    SetDlgItemText(d, 1010, "7");
    seen.push_back(bars(d));
    HWND volume = GetDlgItem(d, 253);
    SendMessage(d, WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), reinterpret_cast<LPARAM>(volume));
    volumeText.push_back(Text(d, 1010));
    SendMessage(d, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(volume));
    volumeText.push_back(Text(d, 1010));
    seen.push_back(bars(d));
    Click(d, IDOK);
  });
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::vector<int>{f1, f2, 170, 140, 30, 180, 90, 20, 190}));
  EXPECT_EQ(seen[1], (std::vector<int>{f1, 340, 150, 0, 30, 180, 120, 20, 190}));
  EXPECT_EQ(seen[2].back(), 193);
  EXPECT_EQ(seen[3].back(), 184);
  EXPECT_EQ(volumeText, (std::vector<std::string>{"17", "16"}));
  EXPECT_EQ(live, (std::vector<std::string>{"111111110", "000101111"}));
  EXPECT_EQ(P("volume"), 16.0f);
  EXPECT_EQ(P("pan2"), 80.0f);
}

// The buttons are colour buttons drawn by the program (the Phase
// Correlator one sunk and dithered with white while checked) and the group
// frames its coloured frames; the buttons without a use stay hidden.
TEST_F(EnhancerEditorTest, ButtonsAndFramesAreTheSkinnedOnes) {
  Run([&](HWND d) {
    for (int id : {191, 190, 194, 1, 2, 57670, 505, 498, 189}) {
      EXPECT_NE(dynamic_cast<CColorButton*>(CWnd::FromHandlePermanent(GetDlgItem(d, id))), nullptr) << id;
      EXPECT_EQ(GetWindowLongPtr(GetDlgItem(d, id), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << id;
    }
    for (int id : {850, 902, 904, 905, 906, 907, 908, 844}) {
      auto* f = dynamic_cast<CColoredFrame*>(CWnd::FromHandlePermanent(GetDlgItem(d, id)));
      ASSERT_NE(f, nullptr) << id;
      EXPECT_EQ(f->style, id == 844 ? 4 : 1) << id;
    }
    for (int id : {498, 1011, 1012}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, id))) << id;
    // The correlator button drawn into a picture of its size, unchecked and
    // checked: the light pixels of a row inside its face.
    HWND b = GetDlgItem(d, 505);
    RECT r{};
    GetClientRect(b, &r);
    auto lightInRow = [&](bool checked) {
      SendMessage(b, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
      HDC screen = GetDC(nullptr);
      HDC dc = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
      HGDIOBJ old = SelectObject(dc, bitmap);
      DRAWITEMSTRUCT item{ODT_BUTTON, 505, 0, ODA_DRAWENTIRE, 0, b, dc, r, 0};
      SendMessage(d, WM_DRAWITEM, 505, reinterpret_cast<LPARAM>(&item));
      int light = 0;
      for (int x = 3; x < r.right - 3; ++x) light += GetPixel(dc, x, 4) == RGB(255, 255, 255);
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
      ReleaseDC(nullptr, screen);
      return light;
    };
    EXPECT_EQ(lightInRow(false), 0);
    EXPECT_GE(lightInRow(true), (r.right - 6) / 2 - 1);
    SendMessage(b, BM_SETCHECK, BST_UNCHECKED, 0);
    Click(d, IDCANCEL);
  });
}

TEST_F(EnhancerEditorTest, SoloAsksBeforeOkAndReleasesWhenClickedAgain) {
  a_->DspSetEnhancerParam("twochannel", 1, 0);
  bool stayedOpen = false;
  EXPECT_EQ(Run([&](HWND d) {
              // The solo switches are the skin's pictures.
              for (int id : {472, 473, 475}) {
                auto* b = dynamic_cast<RL_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(d, id)));
                ASSERT_NE(b, nullptr) << id;
                EXPECT_TRUE(b->toggle && b->downImage && b->up->Width() == 14) << id;
              }
              Press(d, 473);
              EXPECT_EQ(IsDlgButtonChecked(d, 473), BST_CHECKED);
              EXPECT_EQ(P("mute"), 1.0f);
              EXPECT_EQ(P("mutechannel"), 2.0f);
              // Another band: pressing the mouse changes nothing yet, the
              // click solos it and releases the first.
              SendMessage(GetDlgItem(d, 475), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
              EXPECT_EQ(P("mute"), 1.0f);
              EXPECT_EQ(P("mutechannel"), 2.0f);
              SendMessage(GetDlgItem(d, 475), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
              EXPECT_EQ(IsDlgButtonChecked(d, 473), BST_UNCHECKED);
              EXPECT_EQ(P("mutechannel"), 3.0f);
              Press(d, 472);
              EXPECT_EQ(P("mutechannel"), 1.0f);
              EXPECT_EQ(IsDlgButtonChecked(d, 475), BST_UNCHECKED);
              Press(d, 475);
              host::test::PushMessageBoxAnswer(IDCANCEL);  // "Cancel" of the solo question
              Click(d, IDOK);
              stayedOpen = IsWindow(d) && P("mute") == 1.0f;
              Press(d, 475);  // released
              EXPECT_EQ(P("mute"), 0.0f);
              EXPECT_EQ(P("mutechannel"), 0.0f);
              Click(d, IDOK);
            }),
            2);
  EXPECT_TRUE(stayedOpen);
}

TEST_F(EnhancerEditorTest, SetupsKeepTheirSettings) {
  Run([&](HWND d) {
    SetDlgItemText(d, 1005, "40");
    Click(d, 266);  // setup 2: the settings it was started with
    char text[16] = {};
    GetDlgItemText(d, 1005, text, sizeof text);
    EXPECT_STREQ(text, "100.0");
    SetDlgItemText(d, 1005, "160");
    Click(d, 265);  // back to setup 1
    Click(d, IDOK);
  });
  EXPECT_EQ(P("stereo2"), 40.0f);
  Run([&](HWND d) {
    Click(d, 266);
    Click(d, IDOK);
  });
  EXPECT_EQ(P("stereo2"), 160.0f);
  // Keeping the parameters (Shift) makes the next setup a copy of them.
  EnhancerSetups setups;
  setups.StoreAll(a_);
  a_->DspSetEnhancerParam("stereo3", 10, 0);
  setups.Switch(a_, 2, true);
  EXPECT_EQ(P("stereo3"), 10.0f);
  setups.Switch(a_, 1, false);
  EXPECT_EQ(P("stereo3"), 100.0f);
  EXPECT_EQ(setups.setup[2].stereo[2], 10.0f);
  setups.Switch(a_, 2, false);
  EXPECT_EQ(P("stereo3"), 10.0f);
  // The slope goes with a setup.
  a_->DspSetEnhancerParam("flankensteil", 25, 0);
  setups.Switch(a_, 1, false);
  setups.Switch(a_, 2, false);
  EXPECT_EQ(P("flankensteil"), 25.0f);
}

// A double click on "Setup 1" shows parameters changed behind the
// editor's back; a single click on the current setup changes nothing.
TEST_F(EnhancerEditorTest, ADoubleClickOnTheFirstSetupShowsTheParametersAnew) {
  std::vector<std::string> texts;
  std::vector<int> positions;
  Run([&](HWND d) {
    HWND setup = GetDlgItem(d, 265);
    a_->DspSetEnhancerParam("stereo2", 33, 0);
    SendMessage(setup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessage(setup, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    texts.push_back(Text(d, 1005));
    positions.push_back(FaderAt(d, 915)->GetPos());
    SendMessage(setup, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessage(setup, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    texts.push_back(Text(d, 1005));
    positions.push_back(FaderAt(d, 915)->GetPos());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(texts, (std::vector<std::string>{"100.0", " 33.0"}));
  EXPECT_EQ(positions, (std::vector<int>{100, 33}));
}

TEST_F(EnhancerEditorTest, PresetsWriteTwiceTheSameAndReadBack) {
  a_->DspSetEnhancerParam("volume", -5, 0);
  a_->DspSetEnhancerParam("stereo1", 37.5f, 0);
  a_->DspSetEnhancerParam("freq1", 1234, 0);
  a_->DspSetEnhancerParam("dirpan", 1, 0);
  const std::filesystem::path first = dir_ / "wide.ste", second = dir_ / "again.ste";
  ASSERT_TRUE(WriteEnhancerPreset(first.string(), a_));
  ASSERT_TRUE(WriteEnhancerPreset(second.string(), a_));
  ASSERT_TRUE(WriteEnhancerPreset(second.string(), a_));
  EXPECT_EQ(Bytes(first), Bytes(second));
  EXPECT_NE(Bytes(first).find("[StereoEnhancer]"), std::string::npos);
  EXPECT_NE(Bytes(first).find("Enhance=-5"), std::string::npos);
  const EnhancerSetup s = ReadEnhancerPreset(first.string());
  EXPECT_EQ(s.volume, -5);
  EXPECT_EQ(s.stereo[0], 37.5f);
  EXPECT_EQ(s.freq1, 1234);
  EXPECT_EQ(s.dirPan, 1);
  // Read back into fresh parameters and written again: the same bytes.
  CAudioEffect* other = CreateAudioEffect(235);
  host::test::DialogAnswer cancel;
  cancel.button = IDCANCEL;
  host::test::PushDialogAnswer(IDD_MULTIBAND_ENHANCER, cancel);
  other->ShowEditor(nullptr);
  TDspParamAccessor* b = static_cast<CMultibandEnhancer*>(other)->GetEngine()->Context->Params;
  ApplyEnhancerSetup(b, s, true, false);
  const std::filesystem::path third = dir_ / "third.ste";
  ASSERT_TRUE(WriteEnhancerPreset(third.string(), b));
  EXPECT_EQ(Bytes(first), Bytes(third));
  other->CloseEffect();
  // Missing keys read as the defaults; out-of-range values are limited.
  const std::filesystem::path odd = dir_ / "odd.ste";
  std::ofstream(odd) << "[StereoEnhancer]\nQuality=4\nFilter_Flatness=2.0\n";
  const EnhancerSetup o = ReadEnhancerPreset(odd.string());
  EXPECT_EQ(o.freq1, 500);
  EXPECT_EQ(o.freq2, 10000);
  EXPECT_EQ(o.stereo[1], 100.0f);
  EXPECT_EQ(o.muteChannel, 1);
  EXPECT_EQ(o.multiband, 1);
  a_->DspSetEnhancerParam("flankensteil", 20, 0);
  ApplyEnhancerSetup(a_, o, true, false);
  EXPECT_EQ(P("quality"), 3.0f);
  EXPECT_EQ(P("flankensteil"), 20.0f);  // the file's slope has no effect
  // Save from the editor through the file dialog, then Load it back.
  const std::filesystem::path saved = dir_ / "Saved";
  Run([&](HWND d) {
    host::test::FileDialogAnswer answer;
    answer.files = {saved.string()};
    host::test::PushFileDialogAnswer(answer);
    Click(d, 191);
    SetDlgItemText(d, 1005, "150");
    answer.files = {saved.string() + ".ste"};
    host::test::PushFileDialogAnswer(answer);
    Click(d, 190);
    char text[16] = {};
    GetDlgItemText(d, 1005, text, sizeof text);
    EXPECT_STREQ(text, "100.0");
    Click(d, IDOK);
  });
  EXPECT_TRUE(std::filesystem::exists(saved.string() + ".ste"));
  EXPECT_EQ(P("stereo2"), 100.0f);
}

// The preset list: "Parameters from Mixer" first, then the ".ste" files of
// the preset folder. Choosing an entry applies it ("Delete" only for a file);
// the mixer's entry brings back what the effect had when the editor opened.
// The chosen entry is remembered and applied at the next opening, and one
// beyond the list after files went selects the last entry.
TEST_F(EnhancerEditorTest, ThePresetListAppliesItsEntriesAndRemembersTheChosenOne) {
  std::filesystem::create_directories(dir_ / "program");
  host::test::SetProgramFolder((dir_ / "program").string());
  const std::string folder = EffectPresetFolder();
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  std::ofstream(folder + "Narrow.ste") << "[StereoEnhancer]\nStereo2=20.0\nTwoChannelFlag=0\n";
  std::ofstream(folder + "Wide.ste") << "[StereoEnhancer]\nStereo2=180.0\nTwoChannelFlag=0\n";
  a_->DspSetEnhancerParam("stereo2", 60, 0);
  const auto choose = [](HWND d, const char* entry) {
    HWND combo = GetDlgItem(d, 500);
    const LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry));
    ASSERT_GE(at, 0) << entry;
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(500, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  };
  const auto selected = [](HWND d) {
    HWND combo = GetDlgItem(d, 500);
    char text[64] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(SendMessage(combo, CB_GETCURSEL, 0, 0)),
                reinterpret_cast<LPARAM>(text));
    return std::string(text);
  };
  const auto deletable = [](HWND d) { return IsWindowEnabled(GetDlgItem(d, 194)) != FALSE; };

  Run([&](HWND d) {
    EXPECT_EQ(selected(d), "Parameters from Mixer");
    EXPECT_FALSE(deletable(d));
    struct Case {
      const char* entry;
      float stereo2;
      bool deletable;
    };
    for (const Case& c : {Case{"Wide", 180, true}, Case{"Parameters from Mixer", 60, false}, Case{"Narrow", 20, true},
                          Case{"Wide", 180, true}}) {
      choose(d, c.entry);
      EXPECT_EQ(P("stereo2"), c.stereo2) << c.entry;
      EXPECT_EQ(deletable(d), c.deletable) << c.entry;
    }
    Click(d, IDOK);
  });
  // Opened again, the remembered file is applied.
  a_->DspSetEnhancerParam("stereo2", 70, 0);
  Run([&](HWND d) {
    EXPECT_EQ(selected(d), "Wide");
    EXPECT_TRUE(deletable(d));
    EXPECT_EQ(P("stereo2"), 180.0f);
    Click(d, IDOK);
  });
  // Changed after the entry was applied: the next opening keeps the change.
  Run([&](HWND d) {
    SetDlgItemText(d, 1005, "90");
    Click(d, IDOK);
  });
  Run([&](HWND d) {
    EXPECT_EQ(P("stereo2"), 90.0f);
    Click(d, IDOK);
  });
  // The remembered entry's file went: the last entry is selected instead
  // (and, the settings differing from the preset, not applied).
  std::filesystem::remove(folder + "Wide.ste");
  Run([&](HWND d) {
    EXPECT_EQ(selected(d), "Narrow");
    EXPECT_TRUE(deletable(d));
    EXPECT_EQ(P("stereo2"), 90.0f);
    choose(d, "Parameters from Mixer");
    Click(d, IDOK);
  });
  host::test::SetProgramFolder("");
}

// Help sends the help command to the main window while the editor waits.
TEST_F(EnhancerEditorTest, HelpGoesToTheMainWindow) {
  FrameCommandHook frame;
  std::vector<UINT> during;
  Run([&](HWND d) {
    Click(d, 57670);
    during = FrameCommandHook::ids;
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(during, std::vector<UINT>{57670});
}

// "Phase Correlator" opens a phase-correlation window owned by the editor,
// its top at the editor's top, a third of its height square, on the side
// with more room; the button shows pressed while it is open. It closes by
// the button, by its own close (the button comes back up) and with the
// editor; a moved editor takes it along, its size kept.
TEST_F(EnhancerEditorTest, ThePhaseCorrelatorOpensBesideTheEditorAndClosesWithIt) {
  constexpr int kCorrelator = 505;
  auto open = [](HWND d) {
    HWND windows[4];
    OsciDisplay* displays[4];
    const int n = ListOsciWindows(OSCI_KIND_PLAYBACK, windows, displays, 4);
    for (int i = 0; i < n; ++i)
      if (GetWindow(windows[i], GW_OWNER) == d) return std::make_pair(windows[i], displays[i]);
    return std::make_pair(HWND{nullptr}, static_cast<OsciDisplay*>(nullptr));
  };
  const int before = CountOsciWindows(OSCI_KIND_PLAYBACK);
  Run([&](HWND d) {
    for (const char* where : {"left of the screen", "right of the screen"}) {
      SCOPED_TRACE(where);
      RECT screen{}, r{};
      GetWindowRect(GetDesktopWindow(), &screen);
      GetWindowRect(d, &r);
      const bool right = where[0] == 'l';
      const LONG x = right ? 0 : screen.right - (r.right - r.left);
      SetWindowPos(d, nullptr, x, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      GetWindowRect(d, &r);
      Click(d, kCorrelator);
      const auto [w, display] = open(d);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(display->mode, OSCI_MODE_PHASE);
      EXPECT_EQ(IsDlgButtonChecked(d, kCorrelator), BST_CHECKED);
      RECT c{};
      GetWindowRect(w, &c);
      const LONG side = (r.bottom - r.top) / 3;
      EXPECT_EQ(c.top, r.top);
      EXPECT_EQ(c.right - c.left, side);
      EXPECT_EQ(c.bottom - c.top, side);
      EXPECT_EQ(right ? c.left : c.right, right ? r.right : r.left);
      Click(d, kCorrelator);
      EXPECT_EQ(open(d).first, nullptr);
      EXPECT_EQ(IsDlgButtonChecked(d, kCorrelator), BST_UNCHECKED);
    }
    // Its own close releases the button; a moved editor takes it along.
    Click(d, kCorrelator);
    HWND w = open(d).first;
    ASSERT_NE(w, nullptr);
    SetWindowPos(w, nullptr, 0, 0, 90, 90, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(d, nullptr, 0, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT r{}, c{};
    GetWindowRect(d, &r);
    GetWindowRect(w, &c);
    EXPECT_EQ(c.top, r.top);
    EXPECT_EQ(c.left, r.right);
    EXPECT_EQ(c.right - c.left, 90);
    SendMessage(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(IsDlgButtonChecked(d, kCorrelator), BST_UNCHECKED);
    Click(d, kCorrelator);
    EXPECT_NE(open(d).first, nullptr);
    Click(d, IDOK);
  });
  EXPECT_EQ(CountOsciWindows(OSCI_KIND_PLAYBACK), before) << "closed with the editor";
}

TEST(EnhancerEditorMapping, FadersAndPanGains) {
  const struct {
    float f, fmin, fmax;
    LONG position;
  } kFaders[] = {{75, 75, 18000, 0}, {18000, 75, 18000, 340}, {125, 125, 19000, 0}, {400, 75, 18000, 167}};
  for (const auto& k : kFaders) {
    EXPECT_EQ(EnhancerFreqToFader(k.f, k.fmin, k.fmax), k.position) << k.f;
    EXPECT_NEAR(EnhancerFaderToFreq(k.position, k.fmin, k.fmax), k.f, k.f * 0.02 + 1) << k.f;
  }
  const struct {
    float pan;
    LONG left, right;
  } kGains[] = {{150, 0, -6}, {200, 0, -90}, {0, -90, 0}, {50, -6, 0}, {100, 0, 0}};
  for (const auto& k : kGains) {
    LONG l = 1, r = 1;
    EnhancerPanGains(k.pan, &l, &r);
    EXPECT_EQ(l, k.left) << k.pan;
    EXPECT_EQ(r, k.right) << k.pan;
  }
}

}  // namespace
