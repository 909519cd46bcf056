// The noise reduction's "Advanced Settings": opened from the noise
// reduction dialog's "S&ettings ..." (which, like OK, is disabled while it
// is open), writing its precision codes, FFT size and fields into the noise
// reduction's own settings, which the reduction then runs with. Also the
// dialog's opening over a "Preview" left from before.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/spectral/EffectGraph.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/noise/NoiseReductionDialog.h"
#include "trelvo/dsp/noise/NrAdvancedSettings.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/dsp/tests/FrameCommandHook.h"
#include "trelvo/dsp/tests/NoiseReductionFixture.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

constexpr int kDialog = 200, kSettings = 1009;
constexpr int kLow = 363, kNormal = 374, kHigh = 373;
constexpr int kResolutionList = 350, kTimeList = 351, kMaxRange = 346, kMinRange = 347, kThreshold = 337;

class NrAdvancedSettingsTest : public NoiseReductionFixture {
 protected:
  static HWND Settings() { return FindWindow(nullptr, "Advanced Settings"); }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
  static bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
  static void Pick(HWND w, int list, int index) {
    SendDlgItemMessage(w, list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(w, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(w, list)));
  }
  static std::string Text(HWND w, int id) {
    char t[32] = "";
    GetDlgItemText(w, id, t, sizeof t);
    return t;
  }
};

TEST_F(NrAdvancedSettingsTest, SettingsOpensTheWindowWhoseButtonsAndFieldsWriteTheNoiseReductionsSet) {
  ProjektInfo* target = Wave("target", std::vector<float>(20000, 0.0f), true);
  ASSERT_NE(target, nullptr);
  bool ran = false;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    ran = true;
    ASSERT_TRUE(Enabled(d, IDOK));
    host::test::ClickButton(d, kSettings);
    HWND w = Settings();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g_NrAdvancedOpen, 1);
    EXPECT_FALSE(Enabled(d, IDOK));
    EXPECT_FALSE(Enabled(d, kSettings));
    // A second press while it is open makes no second window.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(kSettings, BN_CLICKED), 0);
    EXPECT_EQ(FindWindowEx(nullptr, w, nullptr, "Advanced Settings"), nullptr);
    // A stereo target: its channels can be chosen.
    EXPECT_TRUE(Enabled(w, 353));
    // Precision: the codes of the noise reduction, in both places, and the
    // dialog's visible and hidden precision groups follow.
    const struct {
      int button;
      LONG code;
      int visible, hidden;
    } precisions[] = {{kLow, 3, 385, 391}, {kNormal, 4, 322, 328}, {kHigh, 8, 384, 392}};
    for (const auto& p : precisions) {
      host::test::ClickButton(w, p.button);
      EXPECT_EQ(noiseReductionParams.Filter_Precision, p.code) << p.button;
      EXPECT_EQ(engineParams.Filter_Precision, p.code) << p.button;
      EXPECT_TRUE(Checked(d, p.visible)) << p.button;
      EXPECT_TRUE(Checked(d, p.hidden)) << p.button;
      for (int other : {390, 391, 328, 392}) {
        if (other != p.hidden) {
          EXPECT_FALSE(Checked(d, other)) << p.button << " " << other;
        }
      }
    }
    // The fields are stored as typed, without the FFT filter's limits.
    const struct {
      int id;
      const char* text;
      int16_t want;
      int16_t* field;
    } fields[] = {{kMaxRange, "500", 500, &noiseReductionParams.Max_Range},
                  {kMinRange, "5", 5, &noiseReductionParams.Min_Range},
                  {kThreshold, "-300", -300, &noiseReductionParams.Threshold},
                  {kThreshold, "abc", 0, &noiseReductionParams.Threshold}};
    for (const auto& f : fields) {
      SetDlgItemText(w, f.id, f.text);
      EXPECT_EQ(*f.field, f.want) << f.text;
      EXPECT_EQ(Text(w, f.id), f.text);
    }
    // The FFT size: the dialog's resolution buttons follow (none for a size
    // they do not offer); sizes the reduction cannot hold are refused.
    Pick(w, kResolutionList, 3);
    EXPECT_EQ(noiseReductionParams.Resolution, 2048);
    EXPECT_EQ(noiseReductionState.resolutionIndex, 3);
    EXPECT_EQ(engineParams.Resolution, 2048);
    EXPECT_EQ(g_NoiseReduction.Res, 1);
    EXPECT_TRUE(Checked(d, 381));
    Pick(w, kResolutionList, 0);
    EXPECT_EQ(noiseReductionParams.Resolution, 256);
    EXPECT_EQ(g_NoiseReduction.Res, 0);
    for (int id : {381, 382, 383}) EXPECT_FALSE(Checked(d, id)) << id;
    Pick(w, kResolutionList, 6);
    EXPECT_EQ(noiseReductionParams.Resolution, 256);
    EXPECT_EQ(SendDlgItemMessage(w, kResolutionList, CB_GETCURSEL, 0, 0), 0);
    // The analysis time changes only itself.
    Pick(w, kTimeList, 11);
    EXPECT_EQ(noiseReductionParams.Anal_Frames, 12);
    EXPECT_EQ(noiseReductionParams.Resolution, 256);
    // Closing keeps every change and gives the dialog its buttons back.
    host::test::ClickButton(w, IDCANCEL);
    EXPECT_EQ(g_NrAdvancedOpen, 0);
    EXPECT_EQ(Settings(), nullptr);
    EXPECT_TRUE(Enabled(d, IDOK));
    EXPECT_TRUE(Enabled(d, kSettings));
    EXPECT_EQ(noiseReductionParams.Max_Range, 500);
    EXPECT_EQ(noiseReductionParams.Filter_Precision, 8);
    // Opened again it shows what it set.
    host::test::ClickButton(d, kSettings);
    w = Settings();
    ASSERT_NE(w, nullptr);
    UpdateWindow(w);
    SendMessage(w, WM_PAINT, 0, 0);
    EXPECT_EQ(Text(w, kMaxRange), "500");
    EXPECT_EQ(SendDlgItemMessage(w, kResolutionList, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessage(w, kTimeList, CB_GETCURSEL, 0, 0), 11);
    EXPECT_TRUE(Checked(w, kHigh));
    // Cancel of the dialog takes the open window with it.
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunNoiseReductionDialog(target), nullptr);
  EXPECT_TRUE(ran);
  EXPECT_EQ(g_NrAdvancedOpen, 0);
  EXPECT_EQ(Settings(), nullptr);
  // The settings outlive the dialog.
  EXPECT_EQ(noiseReductionParams.Resolution, 256);
  EXPECT_EQ(noiseReductionParams.Anal_Frames, 12);
}

// A size outside the list (as a preset may hold) selects no entry; the
// analysis time shows its item.
TEST_F(NrAdvancedSettingsTest, ASizeOutsideTheListSelectsNoEntry) {
  ProjektInfo* target = Wave("target", std::vector<float>(20000, 0.0f), true);
  for (int32_t size : {65536, 3000, 2048}) {
    LRESULT shown = -2, time = -2;
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      noiseReductionParams.Resolution = size;
      g_NoiseReduction.Res = 0;
      noiseReductionParams.Anal_Frames = 5;
      host::test::ClickButton(d, kSettings);
      HWND w = Settings();
      ASSERT_NE(w, nullptr);
      shown = SendDlgItemMessage(w, kResolutionList, CB_GETCURSEL, 0, 0);
      time = SendDlgItemMessage(w, kTimeList, CB_GETCURSEL, 0, 0);
      host::test::ClickButton(w, IDCANCEL);
      host::test::ClickButton(d, IDCANCEL);
    });
    RunNoiseReductionDialog(target);
    EXPECT_EQ(shown, size == 2048 ? 3 : -1) << size;
    EXPECT_EQ(time, 4) << size;
  }
}

// The dialog's Help asks the main window for help, as the real-time
// denoiser editor's does.
TEST_F(NrAdvancedSettingsTest, TheDialogsHelpGoesToTheMainWindowAsTheDenoisersEditorsDoes) {
  ProjektInfo* target = Wave("target", std::vector<float>(20000, 0.0f));
  FrameCommandHook frame;
  std::vector<UINT> during;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    host::test::ClickButton(d, 57670);
    during = FrameCommandHook::ids;
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunNoiseReductionDialog(target), nullptr);
  EXPECT_EQ(during, std::vector<UINT>{57670});
  // The real-time denoiser's editor, the same.
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->EnsureEngine(), 1);
  CDSP1* e = static_cast<CVirtualDenoiser*>(c->FindMember(200))->FindNoiseEditor();
  e->m_SampleFolder = dir_;
  during.clear();
  FrameCommandHook::ids.clear();
  host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND d) {
    host::test::ClickButton(d, 57670);
    during = FrameCommandHook::ids;
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(e->DoModal(), 2);
  EXPECT_EQ(during, std::vector<UINT>{57670});
  c->CloseEffect();
}

TEST_F(NrAdvancedSettingsTest, AMonoProjectsChannelsCannotBeChosen) {
  for (bool stereo : {false, true}) {
    ProjektInfo* target = Wave(stereo ? "two" : "one", std::vector<float>(20000, 0.0f), stereo);
    bool enabled[3] = {};
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      host::test::ClickButton(d, kSettings);
      HWND w = Settings();
      ASSERT_NE(w, nullptr);
      for (int i = 0; i < 3; ++i) enabled[i] = Enabled(w, 353 + i);
      host::test::ClickButton(w, IDCANCEL);
      host::test::ClickButton(d, IDCANCEL);
    });
    RunNoiseReductionDialog(target);
    for (bool e : enabled) EXPECT_EQ(e, stereo);
  }
}

TEST_F(NrAdvancedSettingsTest, ThePrecisionAndSizeSetInTheWindowChangeTheReduction) {
  constexpr size_t len = 3 * 44100;
  const auto noise = Noise(len, 21, 600.0f);
  std::vector<float> noisy(len);
  for (size_t i = 0; i < len; ++i) noisy[i] = 9000.0f * std::sin(6.2831853f * 100.0f * i / 4096.0f) + noise[i];
  ProjektInfo* sample = Wave("noise", Noise(2 * 44100, 22, 600.0f), false);
  ApplyNoisePresetRow(3, 3);
  g_NoiseSmoothing.MixVex50 = 40;
  // One run with the settings the window leaves; the processed samples.
  auto run = [&](const char* name, int button, int sizeIndex) {
    ProjektInfo* target = Wave(name, noisy);
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      host::test::ClickButton(d, kSettings);
      HWND w = Settings();
      ASSERT_NE(w, nullptr);
      if (button) host::test::ClickButton(w, button);
      if (sizeIndex >= 0) Pick(w, kResolutionList, sizeIndex);
      host::test::ClickButton(w, IDCANCEL);
      host::test::ClickButton(d, IDCANCEL);
    });
    RunNoiseReductionDialog(target);
    g_NoiseReduction.profileStale = 1;
    EXPECT_EQ(AllocNoiseReductionBuffers(), 1);
    EXPECT_EQ(ApplyNoiseReduction(target, sample, 0, static_cast<LONG>(len)), 0) << name;
    return Values(target);
  };
  auto rms = [](const std::vector<float>& a, const std::vector<float>& b) {
    double s = 0.0;
    for (size_t i = 8192; i + 8192 < a.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s / static_cast<double>(a.size() - 16384));
  };
  // What is left besides the tone: the signal less its best-fitting sine
  // of the tone's frequency (whatever its phase).
  const double w = 6.2831853 * 100.0 / 4096.0;
  auto residual = [&](const std::vector<float>& x) {
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = 8192; i + 8192 < x.size(); ++i) {
      const double si = std::sin(w * i), co = std::cos(w * i);
      ss += si * si, sc += si * co, cc += co * co, xs += x[i] * si, xc += x[i] * co;
    }
    const double det = ss * cc - sc * sc, a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double r = 0;
    for (size_t i = 8192; i + 8192 < x.size(); ++i) {
      const double e = x[i] - a * std::sin(w * i) - b * std::cos(w * i);
      r += e * e;
    }
    return std::sqrt(r / static_cast<double>(x.size() - 16384));
  };
  const auto normal = run("normal", kLow, -1);  // code 3, 4096 points: the row's own
  EXPECT_EQ(g_NoiseApplied.precision, 3);
  EXPECT_EQ(g_NoiseApplied.fftSize, 4096);
  const auto high = run("high", kHigh, -1);
  EXPECT_EQ(g_NoiseApplied.precision, 8);
  const auto small = run("small", kLow, 2);  // 1024 points
  EXPECT_EQ(g_NoiseApplied.fftSize, 1024);
  // Each reduces the noise (the residual against the clean tone is below
  // the noise), and the settings make a difference well above rounding.
  EXPECT_NEAR(residual(noisy), 600.0, 30.0);
  for (const auto* out : {&normal, &high, &small}) EXPECT_LT(residual(*out), 0.5 * 600.0);
  EXPECT_GT(rms(normal, high), 5.0);
  EXPECT_GT(rms(normal, small), 5.0);
}

// Every button of the window stores its value in the noise reduction's set.
TEST_F(NrAdvancedSettingsTest, EachButtonStoresItsValue) {
  ProjektInfo* target = Wave("target", std::vector<float>(20000, 0.0f), true);
  const struct {
    int id;
    int16_t* field;
    int16_t value;
  } buttons[] = {{160, &noiseReductionParams.Analyse_Precision, 0}, {161, &noiseReductionParams.Analyse_Precision, 1},
                 {160, &noiseReductionParams.Analyse_Precision, 0}, {326, &noiseReductionParams.Analyse_Accuracy, 1},
                 {327, &noiseReductionParams.Analyse_Accuracy, 2},  {353, &noiseReductionParams.Channels, 1},
                 {354, &noiseReductionParams.Channels, 2},          {355, &noiseReductionParams.Channels, 3},
                 {358, &noiseReductionParams.Gitter, 1},            {359, &noiseReductionParams.Gitter, 2},
                 {360, &noiseReductionParams.Number_Figures, 1},    {361, &noiseReductionParams.Number_Figures, 2},
                 {159, &noiseReductionParams.Number_Figures, 3},    {375, &noiseReductionParams.Morph_Mode, 1},
                 {376, &noiseReductionParams.Morph_Mode, 2},        {377, &noiseReductionParams.Morph_Mode, 3}};
  std::vector<int16_t> got;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    host::test::ClickButton(d, kSettings);
    HWND w = Settings();
    ASSERT_NE(w, nullptr);
    for (const auto& b : buttons) {
      host::test::ClickButton(w, b.id);
      got.push_back(*b.field);
    }
    // With the flag cleared behind its back the window does not close.
    g_NrAdvancedOpen = 0;
    host::test::ClickButton(w, IDCANCEL);
    EXPECT_EQ(Settings(), w);
    EXPECT_FALSE(Enabled(d, IDOK));
    g_NrAdvancedOpen = 1;
    host::test::ClickButton(w, IDCANCEL);
    EXPECT_EQ(Settings(), nullptr);
    host::test::ClickButton(d, IDCANCEL);
  });
  RunNoiseReductionDialog(target);
  ASSERT_EQ(got.size(), std::size(buttons));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], buttons[i].value) << buttons[i].id;
}

TEST_F(NrAdvancedSettingsTest, PrecisionButtonsAndFieldTexts) {
  const struct {
    int id;
    LONG code;
  } buttons[] = {{kLow, 3}, {kNormal, 4}, {kHigh, 8}, {362, 0}, {160, 0}};
  for (const auto& b : buttons) EXPECT_EQ(NrPrecisionOfButton(b.id), b.code) << b.id;
  const struct {
    const char* text;
    int16_t value;
  } texts[] = {{"500", 500}, {"-300", -300}, {"", 0}, {"x12", 0}, {"12x", 12}};
  for (const auto& t : texts) EXPECT_EQ(NrFieldValue(t.text), t.value) << t.text;
  EXPECT_EQ(NrFieldValue(nullptr), 0);
}

// The real-time denoiser's editor: its "S&ettings ..." opens the same
// window on the effect's context; the precision reaches the frame engine
// the effect plays with.
TEST_F(NrAdvancedSettingsTest, TheDenoisersEditorOpensItOnItsContextAndThePrecisionReachesThePlayingEffect) {
  auto reduction = [&](int button, bool* checked) {
    auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(c->EnsureEngine(), 1);
    auto* d = static_cast<CVirtualDenoiser*>(c->FindMember(200));
    CDSP1* e = d->FindNoiseEditor();
    e->m_SampleFolder = dir_;
    TDspEngineContext* ctx = e->m_Context;
    host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND dialog) {
      host::test::ClickButton(dialog, IDC_NR_SETTINGS);
      HWND w = Settings();
      EXPECT_NE(w, nullptr);
      if (!w) return host::test::ClickButton(dialog, IDCANCEL);
      EXPECT_EQ(e->m_AdvancedOpen, 1);
      EXPECT_FALSE(Enabled(dialog, IDOK));
      EXPECT_FALSE(Enabled(dialog, IDC_NR_SETTINGS));
      host::test::ClickButton(w, button);
      SetDlgItemText(w, kMaxRange, "500");
      host::test::ClickButton(w, IDCANCEL);
      EXPECT_EQ(e->m_AdvancedOpen, 0);
      *checked = Enabled(dialog, IDOK) && Enabled(dialog, IDC_NR_SETTINGS);
      host::test::ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(e->DoModal(), 1);
    EXPECT_EQ(ctx->FrameSetup->Precision, NrPrecisionOfButton(button));
    EXPECT_EQ(ctx->EffectGraph->Settings.Filter_Precision, NrPrecisionOfButton(button));
    EXPECT_EQ(ctx->EffectGraph->Settings.Max_Range, 500);
    e->InitNoisePrintList();
    d->SwitchOn(1, 0, 0);
    c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-3000.0f / 32768.0f, 3000.0f / 32768.0f);
    std::vector<float> out(2 * 1024 * 64);
    for (size_t i = 0; i < out.size(); ++i) out[i] = u(gen) + 0.2f * std::sin(0.05f * static_cast<float>(i / 2));
    for (size_t at = 0; at + 2048 <= out.size(); at += 2048)
      EXPECT_EQ(c->FillAudioBuffer(out.data() + at, 2048 * 4), EFFECT_OK);
    c->CloseEffect();
    return out;
  };
  bool enabledAgain[2] = {};
  const auto low = reduction(kLow, &enabledAgain[0]);
  const auto high = reduction(kHigh, &enabledAgain[1]);
  EXPECT_TRUE(enabledAgain[0]);
  EXPECT_TRUE(enabledAgain[1]);
  double diff = 0.0, level = 0.0;
  for (size_t i = low.size() / 2; i < low.size(); ++i) {
    diff += (low[i] - high[i]) * (low[i] - high[i]);
    level += low[i] * low[i];
  }
  EXPECT_GT(diff, 1e-4 * level);
}

}  // namespace

// Opening closes a "Preview" left from before; one that stays open (the
// target itself, or one an object still uses) gives "Old clip cannot be
// closed!" and no dialog.
TEST_F(NrAdvancedSettingsTest, OpeningClosesAnOldPreviewOrEndsWhenItStays) {
  ProjektInfo* t = Wave("target", Noise(20000, 3, 100.0f));
  ASSERT_NE(t, nullptr);
  auto messages = [] {
    std::vector<std::string> out;
    for (const auto& b : host::test::TakeMessageBoxRecords()) out.push_back(b.text);
    return out;
  };
  enum Old { kAnother, kTheTarget, kInUse };
  for (Old kind : {kAnother, kTheTarget, kInUse}) {
    SCOPED_TRACE(kind);
    ProjektInfo* old = CreatePreviewProject(t, nullptr);
    ASSERT_NE(old, nullptr);
    SampleInfo* channel = FirstEntry<SampleInfo>(&old->pi_Channels);
    if (kind == kInUse) LockSample(channel);
    messages();
    bool shown = false;
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      shown = true;
      host::test::ClickButton(d, IDCANCEL);
    });
    const bool stays = kind != kAnother;
    EXPECT_EQ(RunNoiseReductionDialog(kind == kTheTarget ? old : t), nullptr);
    EXPECT_EQ(shown, !stays);
    EXPECT_EQ(FindPreviewProject(), stays ? old : nullptr);
    EXPECT_EQ(messages(), stays ? std::vector<std::string>{"Old clip cannot be closed!"} : std::vector<std::string>{});
    host::test::ResetScripts();
    if (kind == kInUse) UnLockSample(channel);
    if (stays) DeleteProjekt(old);
  }
}
