// Resampling: the mode an object's pitch and speed choose, the reset that
// falls back to no resampling, the 16.16 step, and the resample effect at
// the end of the output chain.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/AudioEffects/ResampleEffect.h"
#include "trelvo/AudioEffects/tests/EffectTestSupport.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

using fxtest::RampSource;

TEST(Resampler, TheStepIsSixteenDotSixteenTruncated) {
  const std::pair<double, LONG> cases[] = {{1.0, 65536}, {1.5, 98304}, {0.999999, 65535}, {2.0, 131072},
                                           {0.5, 32768}, {1e-9, 1},     {-0.5, 32768}};
  for (const auto& [factor, step] : cases) EXPECT_EQ(ResampleStep(factor), step) << factor;
}

TEST(Resampler, PitchAndSpeedChooseTheMode) {
  struct Case {
    float factor, pitch;
    DWORD flags2;
    LONG before;
    LONG mode;
    float factorAfter, pitchAfter;
  } cases[] = {
      {1.0f, 0.0f, 0, 0, 0, 1.0f, 0.0f},
      {1.0f, 0.000005f, 0, 0, 0, 1.0f, 0.000005f},
      {1.0f, 0.0f, 0, RESAMPLE_STRETCH, RESAMPLE_STRETCH, 1.0f, 0.0f},  // neither: kept
      {0.4f, 0.0f, 0, 0, RESAMPLE_STRETCH, 0.5f, 0.0f},
      {0.4f, 0.0f, OF2_PLAIN_RESAMPLING, 0, RESAMPLE_FIXED_RATIO, 0.4f, 0.0f},
      {1.5f, 0.0f, OF2_PLAIN_RESAMPLING, RESAMPLE_STRETCH, RESAMPLE_FIXED_RATIO, 1.5f, 0.0f},
      {1.0f, 13.0f, 0, 0, RESAMPLE_STRETCH, 1.0f, 12.0f},
      {1.0f, -13.0f, OF2_BEAT_MARKERS, 0, RESAMPLE_STRETCH_BEATS, 1.0f, -12.0f},
      {1.0f, 13.0f, OF2_PLAIN_RESAMPLING, 0, RESAMPLE_STRETCH, 1.0f, 13.0f},
      {1.2f, 3.0f, OF2_PLAIN_RESAMPLING, 0, RESAMPLE_FIXED_RATIO, 1.2f, 3.0f},
      {0.0f, 0.0f, 0, 0, 0, 1.0f, 0.0f},  // a damaged factor plays at speed 1
      {-2.0f, NAN, 0, 0, 0, 1.0f, 0.0f},
  };
  for (const Case& k : cases) {
    PlayListEntry o{};
    o.ple_RateFactor = k.factor;
    o.ple_Pitch = k.pitch;
    o.ple_Flags2 = k.flags2;
    o.ple_PlayState.ops_ResampleMode = k.before;
    UpdateObjectResampleMode(&o);
    EXPECT_EQ(o.ple_PlayState.ops_ResampleMode, k.mode) << k.factor << " " << k.pitch << " " << k.flags2;
    EXPECT_FLOAT_EQ(o.ple_RateFactor, k.factorAfter) << k.factor;
    EXPECT_FLOAT_EQ(o.ple_Pitch, k.pitchAfter) << k.pitch;
  }
}

// A rate factor that only the source's own rate gives resamples plainly
// (at its own pitch, with no 0.5 limit on it); a stretch on top of it or a
// pitch goes to the time-stretch engine. With the engine's object
// resampling off the source's rate alone is not resampled.
TEST(Resampler, TheSourcesRateAloneResamplesPlainly) {
  struct Case {
    LONG switchOn;
    float source, factor, pitch;
    LONG mode;
  } cases[] = {
      {1, 1.088435f, 1.088435f, 0.0f, RESAMPLE_FIXED_RATIO},
      {1, 0.4f, 0.4f, 0.0f, RESAMPLE_FIXED_RATIO},
      {1, 1.088435f, 1.360544f, 0.0f, RESAMPLE_STRETCH},
      {1, 1.088435f, 1.088435f, 3.0f, RESAMPLE_STRETCH},
      {0, 1.088435f, 1.088435f, 0.0f, RESAMPLE_OFF},
      {0, 1.088435f, 1.088435f, 3.0f, RESAMPLE_STRETCH},
      {0, 1.0f, 1.5f, 0.0f, RESAMPLE_STRETCH},
  };
  for (const Case& k : cases) {
    g_ObjectResampling = k.switchOn;
    PlayListEntry o{};
    o.ple_SourceRateFactor = k.source;
    o.ple_RateFactor = k.factor;
    o.ple_Pitch = k.pitch;
    o.ple_PlayState.ops_ResampleMode = RESAMPLE_FIXED_RATIO;
    UpdateObjectResampleMode(&o);
    EXPECT_EQ(o.ple_PlayState.ops_ResampleMode, k.mode) << k.switchOn << " " << k.factor << " " << k.pitch;
    EXPECT_FLOAT_EQ(o.ple_RateFactor, k.factor);
    EXPECT_NEAR(ObjectStretch(&o), k.factor / k.source, 1e-6);
  }
  g_ObjectResampling = 1;
}

// A reset frees the buffer; a mode chosen for no pitch and speed 1 falls
// back to 0 there, any other stays.
TEST(Resampler, AResetFallsBackToNoResamplingWhenNeutral) {
  for (float factor : {1.0f, 0.75f}) {
    PlayListEntry o{};
    o.ple_RateFactor = factor;
    o.ple_PlayState.ops_ResampleMode = RESAMPLE_STRETCH;
    UpdateObjectResampleMode(&o);
    ASSERT_EQ(PrepareObjectResampler(&o.ple_PlayState, 256, factor), 1);
    EXPECT_NE(GetObjectResampler(&o.ple_PlayState), nullptr);
    ResetObjectResampler(&o.ple_PlayState);
    EXPECT_EQ(o.ple_PlayState.ops_ResamplerBuffer, nullptr);
    EXPECT_EQ(o.ple_PlayState.ops_ResamplerBytes, 0);
    EXPECT_EQ(o.ple_PlayState.ops_ResampleMode, factor == 1.0f ? 0 : RESAMPLE_STRETCH) << factor;
  }
}

// The fixed-ratio buffer holds the input of one run at the factor; a run at
// a faster factor than it was made for is refused rather than overrun.
TEST(Resampler, TheInputBufferHoldsOneRun) {
  PlayListEntry o{};
  o.ple_PlayState.ops_ResampleMode = RESAMPLE_FIXED_RATIO;
  ASSERT_EQ(PrepareObjectResampler(&o.ple_PlayState, 1000, 1.5), 1);
  ObjectResamplerState* s = GetObjectResampler(&o.ple_PlayState);
  ASSERT_NE(s, nullptr);
  EXPECT_GE(s->ors_InputBytes, (1500 + 1) * 8);
  RampSource src;
  std::vector<float> out(2 * 1000);
  EXPECT_EQ(RunObjectResampler(&o.ple_PlayState, &src.pull, &RampSource::Fill, out.data(), 1000, FRAMES_FLOAT, 1.5), 1);
  EXPECT_EQ(RunObjectResampler(&o.ple_PlayState, &src.pull, &RampSource::Fill, out.data(), 1000, FRAMES_FLOAT, 4.0), 0);
  ResetObjectResampler(&o.ple_PlayState);
}

// ---- The resample effect ---------------------------------------------------------------------

class ResampleEffectTest : public ::testing::Test {
 protected:
  // `frames` float stereo frames from the ramp source through the effect.
  int Fill(CResampleEff& e, std::vector<float>& out, LONG frames) {
    out.assign(2 * static_cast<size_t>(frames), -1.0f);
    return e.FillAudioBufferAsynchron(out.data(), static_cast<DWORD>(frames * 8), &src.pull, PULL_OBJECT_SOURCE,
                                      position, 7, 7, &RampSource::Fill);
  }
  RampSource src;
  LONG position = 0;
};

TEST_F(ResampleEffectTest, ItsTypeCapabilitiesAndParameter) {
  CResampleEff e;
  EXPECT_EQ(e.GetEffectType(), 147);
  EXPECT_EQ(e.GetEffectFlags() & 0x89, 0x89);
  EXPECT_EQ(e.GetUserState(), USER_OFF);
  float lo = -1, hi = -1, def = -1;
  ASSERT_TRUE(e.GetParameterRangeById(0, &lo, &hi, &def));
  EXPECT_STREQ(e.GetParameterNameById(0), "resample factor");
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 2.0f);
  EXPECT_EQ(def, 1.0f);
  EXPECT_EQ(e.GetParameterValue(0), 1.0f);
}

// At factor 0.5 each input frame is met twice, halfway between them the
// mean (two frames behind: the first two phases interpolate from silence);
// bypassed the input comes through as it is.
TEST_F(ResampleEffectTest, HalfSpeedInterpolatesAndBypassPassesThrough) {
  CResampleEff e;
  e.SwitchOn(1, 0, 0);
  e.SetParameterValue(0, 0.5f, 1, 0);
  std::vector<float> out;
  ASSERT_EQ(Fill(e, out, 64), 0);
  // Input frame k is (2k + 1, 2k + 2); output frame f lies at input
  // position (f + 1) / 2 - 2.
  auto at = [](double x, int c) {
    if (x < -1) return 0.0;
    const double k = std::floor(x), w = x - k;
    auto in = [c](double i) { return i < 0 ? 0.0 : 2 * i + 1 + c; };
    return in(k) + w * (in(k + 1) - in(k));
  };
  for (LONG f = 0; f < 64; ++f)
    for (int c = 0; c < 2; ++c) ASSERT_NEAR(out[2 * f + c], at((f + 1) / 2.0 - 2, c), 1e-3) << f << " " << c;
  EXPECT_EQ(src.next, 2 * 32);  // half the frames were read

  CResampleEff b;
  b.SwitchOn(1, 0, 0);
  b.SetParameterValue(0, 0.5f, 1, 0);
  b.SwitchBypass(1, 0, 0);
  RampSource fresh;
  src = fresh;
  ASSERT_EQ(Fill(b, out, 64), 0);
  EXPECT_EQ(out, fxtest::Ramp(0, 128));
}

TEST_F(ResampleEffectTest, OnlyStereoIsResampled) {
  CResampleEff e;
  e.SwitchOn(1, 0, 0);
  e.SetParameterValue(0, 0.5f, 1, 0);
  std::vector<float> out(64);
  // Mono only when its stereo capability was taken away (a stored word).
  e.ClearEffectFlags(EFFECT_IS_STEREO);
  ASSERT_EQ(e.SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_MONO), 0);
  EXPECT_EQ(e.FillAudioBuffer(out.data(), 256), -2);
  EXPECT_EQ(e.FillAudioBuffer(nullptr, 256), -3);
  EXPECT_EQ(e.FillAudioBuffer(out.data(), 0), -3);
}

}  // namespace
