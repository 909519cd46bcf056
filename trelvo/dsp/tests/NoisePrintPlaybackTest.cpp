// The denoiser's preview of a learned noise print plays the captured audio
// to the output device: the WAV the file device wrote starts with the
// sample the editor took from the project.
#include <gtest/gtest.h>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "host/user/Scripted.h"
#include "host/user/Dialog.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

class NoisePrintPlaybackTest : public PlaybackFixture {};

TEST_F(NoisePrintPlaybackTest, ThePreviewPlaysTheCapturedSample) {
  const std::string out = UseFileDevice();
  // A ramp that tells the frames apart, from frame 20000 on (the range start).
  ProjektInfo* p = MakeRamProject(60000, true, [](LONG i) { return (i * 7) % 20000 - 10000; });
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 20000;
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  auto* d = static_cast<CVirtualDenoiser*>(c->FindMember(200));
  CDSP1* e = d->FindNoiseEditor();
  e->m_Project = p;
  ASSERT_EQ(d->LearnNoisePrint(), 1);
  ASSERT_NE(e->m_CapturedNoise, nullptr);
  ASSERT_EQ(d->TogglePreview(), 1);
  EXPECT_TRUE(IsPlaying());
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  CloseAllAudioOutUnits();
  const std::vector<int16_t> played = WavSamples(out);
  ASSERT_GE(played.size(), 2u * kNoisePrintAutoLength);
  // Interleaved stereo: sample i of the project is value(i).
  for (size_t i = 0; i < 2u * kNoisePrintAutoLength; i += 997)
    ASSERT_EQ(played[i], (static_cast<LONG>(i) + 40000) * 7 % 20000 - 10000) << i;
  c->CloseEffect();
  Drop(p);
}


// The editor's "&Play / Stop" plays its project; Cancel stops what it started.
class DenoiserEditorPlayTest : public PlaybackFixture {};

TEST_F(DenoiserEditorPlayTest, PlayStopPlaysTheProjectAndCancelStopsIt) {
  UseFileDevice();
  ProjektInfo* p = MakeRamProject(441000, true, [](LONG i) { return (i * 7) % 20000 - 10000; });
  ASSERT_NE(p, nullptr);
  auto* c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_EQ(c->EnsureEngine(), 1);
  CDSP1* e = static_cast<CVirtualDenoiser*>(c->FindMember(200))->FindNoiseEditor();
  e->m_Project = p;
  bool played = false, stopped = false;
  host::test::PushDialogScript(IDD_NOISE_REDUCTION, [&](HWND dialog) {
    host::test::ClickButton(dialog, 491);
    played = IsPlaying();
    host::test::ClickButton(dialog, IDCANCEL);
    stopped = !IsPlaying();
  });
  EXPECT_EQ(e->DoModal(), 2);
  EXPECT_TRUE(played);
  EXPECT_TRUE(stopped);
  CloseAllAudioOutUnits();
  c->CloseEffect();
  Drop(p);
}

}  // namespace
