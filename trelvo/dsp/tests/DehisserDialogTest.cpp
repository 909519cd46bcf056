// The dehisser dialog's rendered preview: "Pre&view" dehisses the beginning
// of the range into "Preview"; pressed again it plays that rendering as it
// is while absorption, reduction and resolution stay, and renders anew once
// one of them changed.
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

}  // namespace
