// The distortion dialog answered by script: its In and Out meters placed
// beside their place, fed by the preview it plays through the hand-over and
// drawn by its own timer, cleared by Reset, and nothing left reporting once
// it is closed.
#include <gtest/gtest.h>

#include <cmath>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/dsp/DistortionDialog.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

class DistortionDialogTest : public PlaybackFixture {
 protected:
  void TearDown() override {
    for (ProjektInfo* p : projects_) Drop(p);
    PlaybackFixture::TearDown();
  }
  std::vector<ProjektInfo*> projects_;
};

TEST_F(DistortionDialogTest, ThePreviewFeedsTheMetersWhichResetClears) {
  UseFileDevice();
  // Stereo, every sample +-16000: -6.23 dB on both meters (no shaping).
  ProjektInfo* p = MakeRamProject(88200, true, [](LONG i) { return (i / 2) % 2 ? 16000 : -16000; });
  ASSERT_NE(p, nullptr);
  projects_.push_back(p);
  DynamicsSettings& r = g_DistortionRecord;
  bool ran = false;
  host::test::PushDialogScript(IDD_DISTORTION, [&](HWND d) {
    ran = true;
    EXPECT_EQ(r.Levels, &g_DistortionLevels) << "the preview hands its levels to this dialog";
    EXPECT_GT(r.InMeter.x, 0);
    EXPECT_EQ(r.OutMeter.x - r.InMeter.x, 36);
    EXPECT_EQ(r.InMeter.height, 200);
    EXPECT_EQ(r.OutMeter.y, r.InMeter.y);
    EXPECT_FLOAT_EQ(r.InMeter.hold, -100.0f);
    host::test::ClickButton(d, IDC_DIST_PLAY);
    EXPECT_EQ(g_PreviewPlaying, 1) << "Play / Stop starts preview 9";
    // The playback thread hands over; the dialog's timer draws and raises the holds.
    const double level = 20 * std::log10(16000 / 32768.0);
    EXPECT_TRUE(PumpUntil([&] { return r.InMeter.hold > -20.0f && r.OutMeter.hold > -20.0f; }));
    EXPECT_NEAR(r.InMeter.hold, level, 0.01);
    EXPECT_NEAR(r.OutMeter.hold, 20 * std::log10(16000 / 32767.0), 0.01);
    host::test::ClickButton(d, IDC_DIST_PLAY);
    EXPECT_EQ(g_PreviewPlaying, 0) << "a second press stops it";
    EXPECT_TRUE(PumpUntil([] { return PlaybackFinished(); }));
    host::test::ClickButton(d, IDC_DIST_METER_RESET);
    EXPECT_FLOAT_EQ(r.InMeter.hold, -90.0f);
    EXPECT_FLOAT_EQ(r.OutMeter.hold, -100.0f);
    // Nothing plays: the timer draws nothing more.
    PumpFor(200);
    EXPECT_FLOAT_EQ(r.OutMeter.hold, -100.0f);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDistortionDialog(p), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(r.Levels, nullptr) << "a closed dialog takes no levels";
}

}  // namespace
