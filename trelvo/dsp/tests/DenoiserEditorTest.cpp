// The real-time denoiser's editor: the noise reduction dialog's controls
// write the denoiser's own state (its strength, mix depth, FFT size,
// precision and smoothing) and show it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/noise/DenoiserPresets.h"
#include "trelvo/dsp/noise/NoiseReduction.h"

namespace {

enum : int {
  kNoiseType = 387, kMaterial = 388, kAbsLow = 386, kAbsMedium = 320, kAbsHigh = 321, kFine = 993, kStrength = 463,
  kMix = 994, kMixEdit = 255, kSmoothEdit = 259, kResLow = 381, kResMedium = 382, kResHigh = 383, kPrecLow = 384,
  kPrecNormal = 385, kPrecHigh = 322,
};

class DenoiserEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::ResetScripts();
    host::test::TakeMessageBoxRecords();
    c_ = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    ASSERT_NE(c_, nullptr);
    ASSERT_EQ(c_->EnsureEngine(), 1);
    auto* d = static_cast<CVirtualDenoiser*>(c_->FindMember(200));
    e_ = d->FindNoiseEditor();
    ASSERT_NE(e_, nullptr);
    e_->m_SampleFolder = ::testing::TempDir();
    ctx_ = e_->m_Context;
  }
  void TearDown() override {
    if (c_) c_->CloseEffect();
    host::test::ResetScripts();
  }
  float Param(const char* name) { return ctx_->Params->DspGetDenoiserParam(name); }
  static void Choose(HWND dialog, int id, int index) {
    SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  // A vertical fader moved to `value` (its top is `top`).
  static void Slide(HWND dialog, int id, LONG top, LONG value) {
    HWND bar = GetDlgItem(dialog, id);
    SendMessage(bar, TBM_SETPOS, TRUE, top - value);
    SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(bar));
  }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  static std::string Text(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  struct Frame {
    LONG n, precision;
    SHORT attack, release, smooth;
    float mix, strength;
  };
  Frame Now() {
    Frame f{ctx_->FrameSetup->FftSize, ctx_->FrameSetup->Precision, 0, 0, 0, Param("mix"), Param("ampfaktor")};
    GetDenoiserSmoothing(ctx_, &f.attack, &f.release, &f.smooth);
    return f;
  }
  CCompoundDenoisDehiss* c_ = nullptr;
  CDSP1* e_ = nullptr;
  TDspEngineContext* ctx_ = nullptr;
};

// The two lists load a row of the built-in table into the denoiser and the
// buttons show it.
TEST_F(DenoiserEditorTest, TheNoiseAndMaterialListsLoadATableRowIntoTheDenoiser) {
  const struct {
    int noise, material;
    Frame want;
    int res, precision;
  } rows[] = {
      // "Hard Broadband Noise" with "Speaking Voice".
      {4, 0, {2048, 4, 5, 30, 12, 12.0f, 4.0f}, kResLow, kPrecHigh},
      // "Grammophone2 (Hard)" with "Orchestral Instuments": fine 5.
      {6, 4, {8192, 4, 55, 10, 12, 15.0f, 4.0f + 5 * 0.15015015f}, kResHigh, kPrecHigh},
      // "Low Broadband Noise" with "Songs".
      {2, 3, {4096, 3, 0, 0, 1, 40.0f, 4.0f}, kResMedium, kPrecNormal},
      // "Medium Tonal Noise (e.g. Hum)" with "Singing Voice": Low absorption.
      {0, 1, {8192, 3, 0, 0, 1, 40.0f, 2.0f}, kResHigh, kPrecNormal},
  };
  for (const auto& r : rows) {
    std::vector<bool> shown;
    host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND dialog) {
      Choose(dialog, kNoiseType, r.noise);
      Choose(dialog, kMaterial, r.material);
      shown = {Checked(dialog, r.res), Checked(dialog, r.precision)};
      host::test::ClickButton(dialog, IDOK);
    });
    ASSERT_EQ(e_->DoModal(), 1);
    const Frame f = Now();
    const std::string row = std::to_string(r.noise) + "/" + std::to_string(r.material);
    EXPECT_EQ(std::vector<long>({f.n, f.precision, f.attack, f.release, f.smooth}),
              std::vector<long>({r.want.n, r.want.precision, r.want.attack, r.want.release, r.want.smooth}))
        << row;
    EXPECT_EQ(f.mix, r.want.mix) << row;
    EXPECT_NEAR(f.strength, r.want.strength, 1e-5f) << row;
    EXPECT_EQ(shown, std::vector<bool>({true, true})) << row << ": the resolution and precision buttons";
    EXPECT_EQ(e_->m_PresetRows.Presnoise, r.noise);
    EXPECT_EQ(e_->m_PresetRows.Presaudio, r.material);
  }
}

// A pair outside the table changes nothing.
TEST_F(DenoiserEditorTest, APairOutsideTheTableChangesNothing) {
  DenoiserPresetRows rows;
  const Frame before = Now();
  for (const auto& [noise, material] : std::vector<std::pair<int, int>>{{7, 0}, {0, 5}, {-1, 2}, {3, -1}}) {
    EXPECT_FALSE(ApplyDenoiserPresetRow(ctx_, &rows, noise, material)) << noise << "/" << material;
    EXPECT_EQ(rows.Presnoise, 3);
    EXPECT_EQ(rows.Presaudio, 3);
    const Frame f = Now();
    EXPECT_EQ(std::vector<float>({float(f.n), float(f.precision), f.mix, f.strength}),
              std::vector<float>({float(before.n), float(before.precision), before.mix, before.strength}));
  }
  EXPECT_TRUE(ApplyDenoiserPresetRow(ctx_, &rows, 6, 4));
}

// Absorption, the fine fader, the mix, resolution and precision buttons
// and the smoothing edit each write the denoiser's value.
TEST_F(DenoiserEditorTest, EachControlWritesTheDenoisersValue) {
  std::vector<std::string> strengths;
  std::string mixShown;
  host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND dialog) {
    host::test::ClickButton(dialog, kAbsHigh);
    strengths.push_back(Text(dialog, kStrength));
    Slide(dialog, kFine, 40, 40);  // fine +20
    strengths.push_back(Text(dialog, kStrength));
    host::test::ClickButton(dialog, kAbsMedium);
    Slide(dialog, kFine, 40, 0);  // fine -20
    strengths.push_back(Text(dialog, kStrength));
    host::test::ClickButton(dialog, kAbsLow);
    strengths.push_back(Text(dialog, kStrength));
    Slide(dialog, kMix, 40, 40);
    mixShown = Text(dialog, kMixEdit);
    SetDlgItemText(dialog, kMixEdit, "39");
    SetDlgItemText(dialog, kSmoothEdit, "7");
    host::test::ClickButton(dialog, kResHigh);
    host::test::ClickButton(dialog, kPrecLow);
    host::test::ClickButton(dialog, IDOK);
  });
  ASSERT_EQ(e_->DoModal(), 1);
  EXPECT_EQ(strengths, std::vector<std::string>({"9.000000", "12.003003", "2.377940", "0.377940"}));
  EXPECT_EQ(mixShown, "100") << "a mix of 40 shows as 100";
  const Frame f = Now();
  EXPECT_EQ(f.mix, 39.0f);
  EXPECT_EQ(f.smooth, 7);
  EXPECT_EQ(f.n, 8192);
  EXPECT_EQ(f.precision, 8);
  EXPECT_EQ(ctx_->Controls->DenoiseResetPending, 1) << "the new size reaches the kernel at its next buffer";
  EXPECT_NEAR(f.strength, 2.0f - 20 * 0.081103005f, 1e-5f);
  EXPECT_EQ(e_->m_PresetRows.Stren, 1);
  EXPECT_EQ(e_->m_PresetRows.StrengthFine, -20);
}

// The strength field takes "ampfaktor" as typed within 0 .. 100; outside,
// OK shows the message and the editor stays open.
TEST_F(DenoiserEditorTest, TheStrengthFieldTakesZeroToOneHundred) {
  bool stayed = false;
  host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND dialog) {
    SetDlgItemText(dialog, kStrength, "150");
    host::test::ClickButton(dialog, IDOK);
    stayed = IsWindow(dialog) && IsWindowVisible(dialog);
    SetDlgItemText(dialog, kStrength, "30");
    host::test::ClickButton(dialog, IDOK);
  });
  ASSERT_EQ(e_->DoModal(), 1);
  EXPECT_TRUE(stayed);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please enter a number between 0 and 100.");
  EXPECT_EQ(Param("ampfaktor"), 30.0f);
}

// The typed fields at their edges: the strength's limits are taken, what
// lies outside or is no number is refused; the capture length is held to
// 500 .. 25000 (no number keeps it); the mix depth edit to 0 .. 40.
TEST_F(DenoiserEditorTest, TypedFieldsAtTheirEdges) {
  const struct {
    const char* strength;
    bool taken;
    const char* length;
    float lengthWant;
    bool autoLength;
    const char* mix;
    float mixWant;
  } rows[] = {
      {"0", true, "300", 500.0f, true, "55", 40.0f},
      {"100", true, "30000", 25000.0f, false, "-3", 0.0f},
      {"100.5", false, "", 2500.0f, true, "7", 7.0f},
      {"-0.5", false, "1200", 1200.0f, false, "0", 0.0f},
      {"abc", false, "x", 2500.0f, true, "40", 40.0f},
  };
  for (const auto& r : rows) {
    ctx_->Params->DspSetDenoiserParam("ampfaktor", 50.0f);
    ctx_->Params->DspSetDenoiserParam("Length", 2500.0f);
    bool stayed = false;
    host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND dialog) {
      SetDlgItemText(dialog, kMixEdit, r.mix);
      SetDlgItemText(dialog, IDC_DSP_FIRST_FIELD + 2, r.length);
      CheckDlgButton(dialog, IDC_DSP_FIRST_FIELD + 3, r.autoLength ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemText(dialog, kStrength, r.strength);
      host::test::ClickButton(dialog, IDOK);
      stayed = IsWindow(dialog) && IsWindowVisible(dialog);
      if (stayed) {
        SetDlgItemText(dialog, kStrength, "50");
        host::test::ClickButton(dialog, IDOK);
      }
    });
    ASSERT_EQ(e_->DoModal(), 1) << r.strength;
    EXPECT_EQ(stayed, !r.taken) << r.strength;
    EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), r.taken ? 0u : 1u) << r.strength;
    EXPECT_EQ(Param("ampfaktor"), r.taken ? static_cast<float>(std::atof(r.strength)) : 50.0f) << r.strength;
    EXPECT_EQ(Param("Length"), r.lengthWant) << r.length;
    EXPECT_EQ(Param("AutoLengthFlag"), r.autoLength ? 1.0f : 0.0f) << r.strength;
    EXPECT_EQ(Param("mix"), r.mixWant) << r.mix;
  }
}

// Opening shows the denoiser's values; Cancel keeps what the controls set
// meanwhile (they act on the playing effect at once) but not a typed strength.
TEST_F(DenoiserEditorTest, OpeningShowsTheDenoiserAndCancelKeepsOnlyWhatActedAtOnce) {
  ctx_->Params->DspSetDenoiserParam("ampfaktor", 50.0f);
  ctx_->Params->DspSetDenoiserParam("mix", 12.0f);
  // The effect has not played: its smoothing exists once the editor opened.
  host::test::PushDialogScript(IDD_NOISE_REDUCTION, [](HWND dialog) { host::test::ClickButton(dialog, IDCANCEL); });
  EXPECT_EQ(e_->DoModal(), 2);
  ASSERT_TRUE(SetDenoiserSmoothing(ctx_, 3, 20, 4));
  std::vector<std::string> texts;
  std::vector<bool> buttons;
  host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND dialog) {
    texts = {Text(dialog, kStrength), Text(dialog, kMixEdit), Text(dialog, 256), Text(dialog, 258), Text(dialog, 259)};
    buttons = {Checked(dialog, kResLow), Checked(dialog, kPrecNormal), Checked(dialog, kAbsMedium)};
    SetDlgItemText(dialog, kStrength, "70");
    host::test::ClickButton(dialog, kResMedium);
    host::test::ClickButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(e_->DoModal(), 2);
  EXPECT_EQ(texts, std::vector<std::string>({"50.000000", "12", "3", "20", "4"}));
  EXPECT_EQ(buttons, std::vector<bool>({true, true, true}));
  EXPECT_EQ(Param("ampfaktor"), 50.0f);
  EXPECT_EQ(ctx_->FrameSetup->FftSize, 4096);
}

// The precision the effect runs with is checked on its button, and on the
// hidden group the settings window reads; a code without a visible button
// (the settings window's "Test") checks none of the three.
TEST_F(DenoiserEditorTest, OpeningShowsThePrecisionOnTheVisibleAndTheHiddenButtons) {
  enum : int { kHiddenTest = 390, kHiddenLow = 392, kHiddenNormal = 391, kHiddenHigh = 328 };
  const struct {
    LONG code;
    std::vector<bool> visible, hidden;  // low, normal, high; test, low, normal, high
  } rows[] = {
      {8, {true, false, false}, {false, true, false, false}},
      {3, {false, true, false}, {false, false, true, false}},
      {4, {false, false, true}, {false, false, false, true}},
      {10, {false, false, false}, {true, false, false, false}},
  };
  for (const auto& r : rows) {
    ctx_->FrameSetup->Precision = r.code;
    std::vector<bool> visible, hidden;
    host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND dialog) {
      visible = {Checked(dialog, kPrecLow), Checked(dialog, kPrecNormal), Checked(dialog, kPrecHigh)};
      hidden = {Checked(dialog, kHiddenTest), Checked(dialog, kHiddenLow), Checked(dialog, kHiddenNormal),
                Checked(dialog, kHiddenHigh)};
      host::test::ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(e_->DoModal(), 2);
    EXPECT_EQ(visible, r.visible) << "precision " << r.code;
    EXPECT_EQ(hidden, r.hidden) << "precision " << r.code;
  }
}

}  // namespace
