// The dynamics dialog's Play / Stop answered by script: without a current
// project it plays preview 7 of the dialog's project through the program's
// dynamics record (what the file device wrote is limited as the dialog
// says, its meters are fed by the preview), and closing the dialog stops
// that preview; with a project in front the transport plays instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "host/base/tests/TestFiles.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/arrange/CompressorDialog.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

class DynamicsDialogPreviewTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    if (HasFatalFailure()) return;
    out_ = UseFileDevice();
    // Stereo, every sample +-16000 (-6.23 dB), two seconds.
    project_ = MakeRamProject(88200, true, [](LONG i) { return (i / 2) % 2 ? 16000 : -16000; });
    ASSERT_NE(project_, nullptr);
    // A limiter at -12 dB.
    SetLimiterDefaults(&block_);
    block_.db_Threshold = -12.0f;
    PrepareDynamicsState(&block_);
    g_CurrentProject = nullptr;
    SetActiveProject(nullptr);
  }
  void TearDown() override {
    SetActiveProject(nullptr);
    if (project_) Drop(project_);
    PlaybackFixture::TearDown();
  }
  // The peak of what the file device wrote, in dB.
  double PlayedPeakDb() const {
    const std::string wav = host::test::ReadWholeFile(out_);
    if (wav.size() <= 44) return -200.0;
    const auto* s = reinterpret_cast<const int16_t*>(wav.data() + 44);
    int peak = 0;
    for (size_t i = 0; i < (wav.size() - 44) / 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak > 0 ? 20 * std::log10(peak / 32767.0) : -200.0;
  }
  std::string out_;
  ProjektInfo* project_ = nullptr;
  DynamicsBlock block_{};
};

TEST_F(DynamicsDialogPreviewTest, WithoutACurrentProjectPlayPreviewsTheProjectThroughTheRecord) {
  DynamicsSettings& r = g_DynamicsRecord;
  bool ran = false;
  host::test::PushDialogScript(IDD_COMPRESSOR, [&](HWND d) {
    ran = true;
    host::test::ClickButton(d, IDC_COMP_PLAY);
    EXPECT_EQ(g_PreviewPlaying, 1) << "preview 7 plays";
    // The preview hands its levels over; the dialog's timer draws them.
    EXPECT_TRUE(PumpUntil([&] { return r.InMeter.hold > -20.0f && r.OutMeter.hold > -20.0f; }));
    EXPECT_NEAR(r.InMeter.hold, 20 * std::log10(16000 / 32768.0), 0.01);
    EXPECT_NEAR(r.OutMeter.hold, -12.0, 0.1) << "the record's limiter";
    // A second of it, then OK: the dialog's preview ends with the dialog.
    PumpUntil([] { return false; }, 300);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(EditMixCompressor(nullptr, project_, &block_, nullptr, 2, -1, nullptr), 1);
  EXPECT_TRUE(ran);
  EXPECT_EQ(g_PreviewPlaying, 0) << "closing the dialog stopped its preview";
  EXPECT_EQ(r.Levels, nullptr);
  EXPECT_FALSE(block_.db_MeterFlags & 1) << "the block no longer meters for the dialog";
  ASSERT_TRUE(PumpUntil([] { return PlaybackFinished(); }));
  // What played: the limiter's level, never the file's own.
  const std::string wav = host::test::ReadWholeFile(out_);
  ASSERT_GT(wav.size(), 44u + 4 * 4410) << "at least a tenth of a second played";
  EXPECT_EQ(static_cast<unsigned char>(wav[22]), 2u) << "the stereo project previews in stereo";
  EXPECT_NEAR(PlayedPeakDb(), -12.0, 0.1);
}

TEST_F(DynamicsDialogPreviewTest, WithAProjectInFrontPlayTogglesTheTransport) {
  SetActiveProject(project_);
  bool ran = false;
  host::test::PushDialogScript(IDD_COMPRESSOR, [&](HWND d) {
    ran = true;
    host::test::ClickButton(d, IDC_COMP_PLAY);
    EXPECT_EQ(g_PreviewPlaying, 0) << "no preview";
    // The fast clock plays the two seconds through at once.
    EXPECT_TRUE(PumpUntil([] { return PlaybackFinished(); }));
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(EditMixCompressor(nullptr, project_, &block_, nullptr, 2, -1, nullptr), 0);
  EXPECT_TRUE(ran);
  // The transport played the project as it is: the record's limiter is not in its way.
  EXPECT_NEAR(PlayedPeakDb(), 20 * std::log10(16000 / 32767.0), 0.05);
}

}  // namespace
