// The enhancer editor's Play / Stop without a mixer project, answered by
// script: it previews the current wave project through the edited effect
// (what the file device wrote is the project as the settings make it, the
// effect switched on or not); a second press stops it, and so does closing
// the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/EnhancerPreview.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

constexpr int kPlayStop = 189;

class EnhancerPreviewTest : public PlaybackFixture {
 protected:
  void SetUp() override {
    PlaybackFixture::SetUp();
    if (HasFatalFailure()) return;
    out_ = UseFileDevice();
    // One second: the left side a square of +-12000 (200 frames a half),
    // the right side silent.
    project_ = MakeRamProject(44100, true, [](LONG i) { return i % 2 ? 0 : (i / 400) % 2 ? 12000 : -12000; });
    ASSERT_NE(project_, nullptr);
    g_CurrentProject = project_;
    SetMixerVip(nullptr);
    effect_ = CreateAudioEffect(235);
    ASSERT_NE(effect_, nullptr);
    // The Mid width at 0: one band, both sides the sum (times 2/3).
    effect_->SetParameterValueById(13, 0.0f, 1, 0);
  }
  void TearDown() override {
    if (effect_) effect_->CloseEffect();
    g_CurrentProject = nullptr;
    if (project_) Drop(project_);
    PlaybackFixture::TearDown();
  }

  std::string out_;
  ProjektInfo* project_ = nullptr;
  CAudioEffect* effect_ = nullptr;
};

TEST_F(EnhancerPreviewTest, PlayStopPreviewsTheCurrentProjectThroughTheEditedEffect) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "effect on" : "effect off");
    effect_->SwitchOn(on ? 1 : 0, 0, 0);
    std::filesystem::remove(out_);
    bool ran = false;
    host::test::PushDialogScript(IDD_MULTIBAND_ENHANCER, [&](HWND d) {
      ran = true;
      host::test::ClickButton(d, kPlayStop);
      EXPECT_EQ(g_PreviewPlaying, 1) << "preview 36 plays";
      // The fast clock plays the second through (the preview goes on in
      // silence until it is stopped); the second press stops it.
      EXPECT_TRUE(PumpUntil([] { return g_AudioOutUnits[0].pu_RenderPosition >= 2 * 44100; }, 20000));
      host::test::ClickButton(d, kPlayStop);
      EXPECT_EQ(g_PreviewPlaying, 0);
      EXPECT_TRUE(PumpUntil([] { return PlaybackFinished(); }));
      host::test::ClickButton(d, IDOK);
    });
    EXPECT_EQ(effect_->ShowEditor(nullptr), 2);
    EXPECT_TRUE(ran);
    EXPECT_EQ(static_cast<CMultibandEnhancer*>(effect_)->GetEngine()->Context->EnhancerEditor->m_Project, nullptr)
        << "the mixer shows no project";
    const std::vector<int16_t> s = WavSamples(out_);
    ASSERT_GE(s.size(), 2u * 44100);
    // Both sides carry the left side's square at 2/3 of its level.
    int peak = 0;
    long apart = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      peak = std::max(peak, std::abs(static_cast<int>(s[i])));
      if (std::abs(s[i] - s[i + 1]) > 1) ++apart;
    }
    EXPECT_EQ(apart, 0);
    EXPECT_NEAR(peak, 8000, 2);
  }
}

// The editor's phase correlator draws what plays: with the Mid width at 0
// both sides are the same, every point on the centre column; at width 100
// the left side alone, every point off it (on the diagonal of L).
TEST_F(EnhancerPreviewTest, TheCorrelatorDrawsThePreviewAsItPlays) {
  // Ten seconds of the square, played at the device's own pace, so that
  // the preview is still in it when it is looked at.
  SetEnv("HOST_AUDIO_CLOCK", "real");
  ResetWaveDeviceTables();
  Drop(project_);
  project_ = MakeRamProject(10 * 44100, true, [](LONG i) { return i % 2 ? 0 : (i / 400) % 2 ? 12000 : -12000; });
  ASSERT_NE(project_, nullptr);
  g_CurrentProject = project_;
  for (float width : {0.0f, 100.0f}) {
    SCOPED_TRACE(width);
    effect_->SetParameterValueById(13, width, 1, 0);
    bool ran = false;
    host::test::PushDialogScript(IDD_MULTIBAND_ENHANCER, [&](HWND d) {
      ran = true;
      host::test::ClickButton(d, 505);
      HWND windows[4];
      OsciDisplay* displays[4];
      OsciDisplay* display = nullptr;
      const int n = ListOsciWindows(OSCI_KIND_PLAYBACK, windows, displays, 4);
      for (int i = 0; i < n; ++i)
        if (GetWindow(windows[i], GW_OWNER) == d) display = displays[i];
      ASSERT_NE(display, nullptr);
      host::test::ClickButton(d, kPlayStop);
      // A feed of this preview's buffers (not one left from before it).
      ASSERT_TRUE(PumpUntil([] { return g_AudioOutUnits[0].pu_RenderPosition >= 22050; }));
      const LONG fed = display->lastScopeFeed;
      ASSERT_TRUE(PumpUntil([&] { return display->lastScopeFeed != fed && display->traceCount > 0; }));
      LONG onCentre = 0;
      for (LONG k = 0; k < display->traceCount; ++k) onCentre += display->trace[2 * k] == display->centreCol ? 1 : 0;
      if (width == 0.0f)
        EXPECT_EQ(onCentre, display->traceCount);
      else
        EXPECT_EQ(onCentre, 0);
      host::test::ClickButton(d, IDOK);
    });
    EXPECT_EQ(effect_->ShowEditor(nullptr), 2);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(PumpUntil([] { return PlaybackFinished(); }));
  }
}

// A preview that plays: the second press stops it, and so does closing
// the editor (a minute of the project, which cannot end before).
TEST_F(EnhancerPreviewTest, ASecondPressOrClosingTheEditorStopsAPlayingPreview) {
  Drop(project_);
  project_ = MakeRamProject(60 * 44100, true, [](LONG i) { return i % 2 ? 0 : 5000; });
  ASSERT_NE(project_, nullptr);
  g_CurrentProject = project_;
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "pressed again");
    bool ran = false;
    host::test::PushDialogScript(IDD_MULTIBAND_ENHANCER, [&](HWND d) {
      ran = true;
      host::test::ClickButton(d, kPlayStop);
      EXPECT_EQ(g_PreviewPlaying, 1);
      EXPECT_TRUE(IsPlaying());
      if (!close) {
        host::test::ClickButton(d, kPlayStop);
        EXPECT_EQ(g_PreviewPlaying, 0);
        EXPECT_TRUE(PumpUntil([] { return PlaybackFinished(); }));
      }
      host::test::ClickButton(d, IDCANCEL);
    });
    EXPECT_EQ(effect_->ShowEditor(nullptr), 3);
    EXPECT_TRUE(ran);
    EXPECT_EQ(g_PreviewPlaying, 0);
    EXPECT_FALSE(IsEnhancerPreviewOf(static_cast<CMultibandEnhancer*>(effect_)->GetEngine()->Context));
    EXPECT_TRUE(PumpUntil([] { return PlaybackFinished(); }));
  }
}

// The block function on its own: silence before a preview is begun and
// past the project's end; the project's frames from the play position.
TEST_F(EnhancerPreviewTest, TheBlockReadsFromThePlayPositionAndIsSilentPastTheEnd) {
  effect_->SetParameterValueById(13, 100.0f, 1, 0);  // width 100: unchanged
  effect_->SwitchOn(1, 0, 0);
  TDspEngineContext* c = static_cast<CMultibandEnhancer*>(effect_)->GetEngine()->Context;
  std::vector<SHORT> data(2 * 512, 7);
  AudioOutUnit unit{};
  unit.pu_Project = project_;
  unit.pu_Buffers[0] = reinterpret_cast<BYTE*>(data.data());
  unit.pu_CurrentBuffer = 0;
  unit.pu_BufferBytes = 4 * 512;
  unit.pu_Frames = 512;
  unit.pu_Channels = 2;
  unit.pu_RenderPosition = 400;
  EXPECT_EQ(EnhancerPreviewBlock(&unit), 1);
  EXPECT_EQ(std::count(data.begin(), data.end(), 0), static_cast<long>(data.size())) << "nothing begun";
  ASSERT_TRUE(BeginEnhancerPreview(c, project_));
  unit.pu_RenderPosition = 400;
  EXPECT_EQ(EnhancerPreviewBlock(&unit), 1);
  EXPECT_EQ(unit.pu_RenderPosition, 912);
  // Frame 400 starts a half of -12000 (left), the right side stays silent.
  EXPECT_EQ(data[0], -12000);
  EXPECT_EQ(data[1], 0);
  EXPECT_EQ(data[2 * 199], -12000);
  EXPECT_EQ(data[2 * 200], 12000);
  unit.pu_RenderPosition = 44100 - 100;
  EXPECT_EQ(EnhancerPreviewBlock(&unit), 1);
  EXPECT_EQ(data[2 * 99], -12000);
  EXPECT_EQ(data[2 * 100], 0) << "past the end";
  unit.pu_Project = nullptr;
  EXPECT_EQ(EnhancerPreviewBlock(&unit), 1);
  EXPECT_EQ(data[0], 0) << "another unit's project";
  EndEnhancerPreview();
  EXPECT_FALSE(IsEnhancerPreviewOf(c));
}

}  // namespace
