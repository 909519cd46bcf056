// The dehisser dialog's rendered preview: "Pre&view" dehisses the beginning
// of the range into "Preview"; pressed again it plays that rendering as it
// is while absorption, reduction and resolution stay, and renders anew once
// one of them changed. Also the play buffer while it is open, and what one
// opening leaves for the next.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/dsp/dehiss/DehisserDialog.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

constexpr int kDialog = 1564;
constexpr int kPreview = 189, kAbsorptionEdit = 467, kResolutionHigh = 371;

class DehisserDialogTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    g_KeepRunning = 1;
    g_Settings.PreViewTime = 4.0f;
    host::test::TakeMessageBoxRecords();
  }
  static std::vector<float> Values(ProjektInfo* p) {
    if (!p) return {};
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  static void Zero(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, 0.0f);
    FreeVPointer(w, __FILE__, __LINE__);
  }
};

TEST_F(DehisserDialogTest, PreviewRendersAgainOnlyWhenItsSettingsChanged) {
  ProjektInfo* p = MakeRamWave("hiss", 60000, false);
  ASSERT_NE(p, nullptr);
  std::mt19937 g(7);
  std::normal_distribution<float> hiss(0.0f, 20.0f);
  {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONG i = 0; i < 60000; ++i) WriteSample(w, std::round(8000.0f * std::sin(0.1425f * i) + hiss(g)));
    FreeVPointer(w, __FILE__, __LINE__);
  }
  const std::vector<float> original = Values(p);
  p->pi_RangeInfo.ri_Left = 5000;
  p->pi_RangeInfo.ri_Right = 45000;
  std::vector<float> first, replayed, renewed, resized;
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    auto press = [d] {
      host::test::ClickButton(d, kPreview);
      if (IsPlaying()) StopPlayback(3);
    };
    SetDlgItemText(d, kAbsorptionEdit, "100");
    press();
    first = Values(FindPreviewProject());
    if (FindPreviewProject()) Zero(FindPreviewProject());
    press();  // nothing changed: played as it is
    replayed = Values(FindPreviewProject());
    SetDlgItemText(d, kAbsorptionEdit, "90");
    press();
    renewed = Values(FindPreviewProject());
    if (FindPreviewProject()) Zero(FindPreviewProject());
    host::test::ClickButton(d, kResolutionHigh);
    press();
    resized = Values(FindPreviewProject());
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDehisserDialog(p), 0);
  ASSERT_EQ(first.size(), 40000u);
  const std::vector<float> excerpt(original.begin() + 5000, original.begin() + 45000);
  EXPECT_NE(first, excerpt) << "the excerpt was dehissed";
  EXPECT_EQ(replayed, std::vector<float>(40000, 0.0f)) << "unchanged settings render nothing anew";
  ASSERT_EQ(renewed.size(), 40000u);
  EXPECT_NE(renewed, replayed) << "a new absorption renders anew";
  ASSERT_EQ(resized.size(), 40000u);
  EXPECT_NE(resized, std::vector<float>(40000, 0.0f)) << "a new resolution renders anew";
  EXPECT_EQ(Values(p), original) << "the project stays as it was";
  if (ProjektInfo* preview = FindPreviewProject()) DeleteProjekt(preview);
}

// While the dialog is open the play buffers hold at least 8192 frames, and
// the setting comes back however it closes; Cancel waits for Escape's
// release first.
TEST_F(DehisserDialogTest, ThePlayBufferIsAtLeast8192WhileOpenAndCancelWaitsForEscape) {
  ProjektInfo* p = MakeRamWave("buffer", 20000, false);
  ASSERT_NE(p, nullptr);
  static int escapeLooks = 0;
  SetEditorKeyState([](int key) -> SHORT { return key == VK_ESCAPE && ++escapeLooks < 4 ? SHORT(-32768) : 0; });
  const struct {
    LONG setting;
    int button;
    LONG open;
    int result;
    int looks;  // Escape's state read until released
  } rows[] = {{4000, IDCANCEL, 8192, 0, 4}, {8192, IDOK, 8192, 1, 0}, {16384, IDCANCEL, 16384, 0, 4},
              {100, IDOK, 8192, 1, 0}};
  const LONG kept = g_Settings.RamBuffer;
  for (const auto& r : rows) {
    g_Settings.RamBuffer = r.setting;
    escapeLooks = 0;
    LONG whileOpen = -1;
    host::test::PushDialogScript(kDialog, [&](HWND d) {
      whileOpen = g_Settings.RamBuffer;
      host::test::ClickButton(d, r.button);
    });
    EXPECT_EQ(RunDehisserDialog(p), r.result) << r.setting;
    EXPECT_EQ(whileOpen, r.open) << r.setting;
    EXPECT_EQ(g_Settings.RamBuffer, r.setting) << "the setting comes back";
    EXPECT_EQ(escapeLooks, r.looks) << r.setting;
  }
  g_Settings.RamBuffer = kept;
  SetEditorKeyState(nullptr);
}

// What the user set is what the next opening shows, whether the dialog
// closed with OK or Cancel, except "Invers Dehissing", which is off at every
// opening. The absorption edit moves its fader (a click above the thumb then
// adds a page of 10), a text that is no number reads as 0, and the window is
// at least 270 pixels high.
TEST_F(DehisserDialogTest, EachOpeningShowsWhatTheLastClosingLeft) {
  ProjektInfo* p = MakeRamWave("state", 20000, false);
  ASSERT_NE(p, nullptr);
  constexpr int kAbsorption = 984, kMixEdit = 498, kBypass = 500, kInvert = 502;
  // Radio buttons chosen, each against another of its group chosen before:
  // Bars, Smooth, log frequency, dB linear and High resolution against
  // Lines, Normal, lin, log and Normal.
  static constexpr int kChosen[] = {316, 345, 313, 311, kResolutionHigh}, kBefore[] = {315, 343, 312, 309, 370};
  struct Seen {
    char absorption[16] = "", mix[16] = "";
    bool bypass = false, invert = false, chosen[5] = {}, before[5] = {};
    LONG height = 0;
  };
  auto look = [](HWND d, Seen& s) {
    SendMessage(d, WM_PAINT, 0, 0);
    GetDlgItemText(d, kAbsorptionEdit, s.absorption, sizeof s.absorption);
    GetDlgItemText(d, kMixEdit, s.mix, sizeof s.mix);
    s.bypass = IsDlgButtonChecked(d, kBypass) == BST_CHECKED;
    s.invert = IsDlgButtonChecked(d, kInvert) == BST_CHECKED;
    for (int i = 0; i < 5; ++i) {
      s.chosen[i] = IsDlgButtonChecked(d, kChosen[i]) == BST_CHECKED;
      s.before[i] = IsDlgButtonChecked(d, kBefore[i]) == BST_CHECKED;
    }
    RECT w{};
    GetWindowRect(d, &w);
    s.height = w.bottom - w.top;
  };
  char afterClick[16] = "";
  Seen first, second, third;
  // A known start, whatever earlier openings left.
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    for (int id : kBefore) host::test::ClickButton(d, id);
    if (IsDlgButtonChecked(d, kBypass) == BST_CHECKED) host::test::ClickButton(d, kBypass);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunDehisserDialog(p), 1);
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    look(d, first);
    SetDlgItemText(d, kAbsorptionEdit, "40");
    HWND fader = GetDlgItem(d, kAbsorption);
    RECT c{};
    GetClientRect(fader, &c);
    SendMessage(fader, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.right / 2, 1));
    SendMessage(fader, WM_LBUTTONUP, 0, MAKELPARAM(c.right / 2, 1));
    GetDlgItemText(d, kAbsorptionEdit, afterClick, sizeof afterClick);
    SetDlgItemText(d, kMixEdit, "12");
    for (int id : {kBypass, kInvert}) host::test::ClickButton(d, id);
    for (int id : kChosen) host::test::ClickButton(d, id);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDehisserDialog(p), 0);
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    look(d, second);
    SetDlgItemText(d, kAbsorptionEdit, "abc");
    SetDlgItemText(d, kMixEdit, "30");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunDehisserDialog(p), 1);
  host::test::PushDialogScript(kDialog, [&](HWND d) {
    look(d, third);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDehisserDialog(p), 0);

  EXPECT_STREQ(afterClick, "50") << "the fader stood at the typed 40";
  EXPECT_STREQ(second.absorption, "50");
  EXPECT_STREQ(second.mix, "12");
  EXPECT_FALSE(first.bypass);
  EXPECT_TRUE(second.bypass);
  EXPECT_FALSE(second.invert) << "Invers Dehissing is off at every opening";
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(first.before[i] && !first.chosen[i]) << kBefore[i] << " before " << kChosen[i];
    EXPECT_TRUE(second.chosen[i] && !second.before[i]) << kChosen[i];
    EXPECT_TRUE(third.chosen[i]) << kChosen[i];
  }
  EXPECT_GE(second.height, 270);
  EXPECT_STREQ(third.absorption, "0") << "a text that is no number";
  EXPECT_STREQ(third.mix, "30");
  EXPECT_TRUE(third.bypass);
}

}  // namespace
