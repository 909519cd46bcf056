// The compressor and gate: its gain rider against the numpy model, the
// volume-only and inactive cases, the envelope restart on a changed time,
// the meters and the rack's preset types and knobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BuiltinEffectsSupport.h"
#include "trelvo/AudioEffects/CompressorEffect.h"

namespace {

using namespace fxbuiltin;

enum : LONG { kRatio, kThreshold, kAttack, kRelease, kVolume, kGate };

TEST(Compressor, TheGainRiderFollowsTheModel) {
  // A loud burst between quiet passages, noise, and silence before a burst.
  const auto burst = Concat(Concat(Sine16(3000, 440, 3000), Sine16(6000, 440, 30000, 300)), Sine16(6000, 440, 2000));
  const auto noise = Concat(Noise16(4000, 28000), Noise16(5000, 800, 7));
  const auto gated = Concat(Concat(Noise16(6000, 60), Sine16(5000, 1000, 20000)), Noise16(6000, 60, 9));
  struct Case {
    const char* what;
    LONG type;  // the factory's type, with its start preset
    std::vector<std::pair<LONG, float>> set;
    const std::vector<SHORT>* input;
    DWORD block;
    const char* model;
  } cases[] = {
      {"Normal", 85, {}, &burst, 4096, "ratio=2 threshold=-6 attack=20 release=100"},
      {"Hard", 86, {}, &noise, 1000, "ratio=3 threshold=-4.5 attack=5 release=6"},
      {"Soft in blocks of 251 frames", 87, {}, &burst, 1004, "ratio=2.5 threshold=-12 attack=75 release=250"},
      {"Limiter", 81, {{kRatio, 5}, {kThreshold, 0}, {kAttack, 5}, {kRelease, 5}, {kVolume, -7}}, &noise, 4096,
       "ratio=5 threshold=0 attack=5 release=5 volume=-7"},
      {"Leveler Hard", 81, {{kRatio, 4.3f}, {kThreshold, -10}, {kAttack, 200}, {kRelease, 1000}, {kVolume, -2.7f}},
       &burst, 4096, "ratio=4.3 threshold=-10 attack=200 release=1000 volume=-2.7"},
      {"gate at -40 dB", 81, {{kRatio, 2}, {kGate, -40}, {kAttack, 10}, {kRelease, 30}}, &gated, 2048,
       "ratio=2 threshold=-6 attack=10 release=30 gate=-40"},
      {"volume only", 81, {{kRatio, 1}, {kVolume, -6}}, &burst, 4096, "ratio=1 volume=-6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playing p(c.type);
    ASSERT_NE(p.effect, nullptr);
    for (const auto& [id, value] : c.set) p.Set(id, value);
    std::vector<SHORT> out = *c.input;
    p.Process(out, c.block);
    const std::vector<SHORT> expected = Model("compressor", *c.input, c.model);
    const long at = FirstDifference(out, expected);
    EXPECT_EQ(at, -1) << "sample " << at << ": " << (at >= 0 ? out[at] : 0) << " vs " << (at >= 0 ? expected[at] : 0);
    EXPECT_NE(FirstDifference(out, *c.input), -1);  // the effect did something
  }
}

// The settled output level of a steady sine of `amplitude`, from its
// second half.
double SettledPeak(Playing& p, double amplitude, double hz = 441.0) {
  std::vector<SHORT> s = Sine16(88200, hz, amplitude, hz);
  p.Process(s, 4096);
  int peak = 0;
  for (size_t i = s.size() / 2; i < s.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  return peak;
}

TEST(Compressor, EachSettingChangesTheSettledLevelByTheGainLaw) {
  // The factory's compressor starts at "Normal": ratio 2, threshold -6 dB
  // (T = 0.501, knee T/R = 0.251), attack 20 ms, release 100 ms. Below the
  // knee a block is raised by the ratio; above it the output rises on the
  // line from T at the knee to full scale at full scale.
  struct Case {
    const char* what;
    std::vector<std::pair<LONG, float>> set;
    double amplitude;
    double expected;  // settled output peak
  } cases[] = {
      {"quiet, below the knee: raised by the ratio", {}, 3000, 6000},
      {"ratio 4: raised fourfold", {{kRatio, 4}}, 3000, 12000},
      {"ratio 1: nothing done", {{kRatio, 1}}, 3000, 3000},
      // v = (1 - 0.501) / (1.00001 - 0.251) = 0.667; (0.667 E + 0.333) at E = 0.610.
      {"loud, above the knee: on the line to full scale", {}, 20000, 24240},
      // T = 0.1, knee 0.05: E = 0.0916 lies above it; v = 0.947.
      {"threshold -20 dB: the knee moves down", {{kThreshold, -20}}, 3000, 4577},
      {"volume -6 dB after the gain", {{kVolume, -6}}, 3000, 3007},
      {"gate at -40 dB closes below it", {{kGate, -40}}, 200, 0},
      {"gate at -40 dB stays open above it", {{kGate, -40}}, 3000, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playing p(81);
    for (const auto& [id, value] : c.set) p.Set(id, value);
    EXPECT_NEAR(SettledPeak(p, c.amplitude), c.expected, 0.01 * c.expected + 2);
  }
}

TEST(Compressor, AttackAndReleaseSetHowFastTheGainMoves) {
  // A step from quiet (raised twofold) to loud (raised 1.21-fold) and back:
  // 20 ms after each step a short time has come most of the way, a long one
  // not.
  auto afterStep = [](float attack, float release, double from, double to) {
    Playing p(81);
    p.Set(kAttack, attack);
    p.Set(kRelease, release);
    std::vector<SHORT> s = Concat(Sine16(44100, 441, from), Sine16(44100, 441, to));
    p.Process(s, 4096);
    // The peak over 5 ms from 20 ms after the step, over the input's.
    const size_t at = 2 * (44100 + 882);
    int peak = 0;
    for (size_t i = at; i < at + 2 * 220; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak / to;
  };
  EXPECT_NEAR(afterStep(5, 100, 3000, 20000), 1.21, 0.05);   // a fast attack has settled
  EXPECT_GT(afterStep(500, 500, 3000, 20000), 1.6);          // a slow one still raises by nearly 2
  EXPECT_NEAR(afterStep(100, 5, 20000, 3000), 2.0, 0.08);    // a fast release has risen to the ratio
  EXPECT_LT(afterStep(100, 500, 20000, 3000), 1.5);          // a slow one not yet
}

TEST(Compressor, ActivityErrorsAndTheFloatForm) {
  Playing p(81);
  auto* c = static_cast<CCompressor*>(p.effect);
  c->SwitchOn(1, 0, 0);
  p.Set(kRatio, 1.0f);
  // Ratio 1 at 0 dB: inactive, nothing to do, the block untouched.
  EXPECT_FALSE(c->CheckActive());
  std::vector<SHORT> block = Sine16(64, 440, 20000), copy = block;
  EXPECT_EQ(c->CalcEffect(block.data(), 256), EFFECT_WRONG_STATE);
  p.Process(block);
  EXPECT_EQ(block, copy);
  EXPECT_EQ(c->CalcEffect(nullptr, 256), EFFECT_BAD_FORMAT);
  EXPECT_EQ(c->CalcEffect(block.data(), 2), EFFECT_BAD_FORMAT);
  // Bypassed: inactive whatever the settings.
  p.Set(kRatio, 3.0f);
  EXPECT_TRUE(c->CheckActive());
  c->SwitchBypass(1, 0, 0);
  EXPECT_FALSE(c->CheckActive());
  c->SwitchBypass(0, 0, 0);

  // The float form computes as the 16-bit form on the same samples.
  const auto input = Concat(Sine16(3000, 300, 4000), Sine16(5000, 300, 15000));
  Playing f(85, FORMAT_FLOAT_STEREO);
  std::vector<float> out = ToFloat(input);
  f.Process(out, 4096);
  const std::vector<SHORT> expected = Model("compressor", input, "ratio=2 threshold=-6 attack=20 release=100");
  double worst = 0.0;
  for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] * 32768.0 - expected[i]));
  EXPECT_LE(worst, 0.5 + 1e-3);  // the model's rounding to 16 bits
}

TEST(Compressor, AChangedTimeRestartsTheEnvelopeOnlyByTwoSamplesOrMore) {
  Playing p(85);
  auto* c = static_cast<CCompressor*>(p.effect);
  std::vector<SHORT> half = Sine16(4000, 440, 16000);
  p.Process(half);
  const float gain = c->GetChannelGain(0), step = c->GetChannelStep(0), right = c->GetChannelGain(1);
  ASSERT_GT(gain, 1.1f);  // a half-scale sine is raised
  p.Set(kAttack, 20.02f);  // 882.88 samples instead of 882: kept
  EXPECT_EQ(c->GetChannelGain(0), gain);
  EXPECT_EQ(c->GetChannelStep(0), step);
  EXPECT_EQ(c->GetChannelGain(1), right);
  EXPECT_EQ(c->GetChannelStep(1), 0.0f);  // the right ramp stops on every update
  p.Set(kAttack, 21.0f);  // 926.1 samples: both channels start again
  EXPECT_EQ(c->GetChannelGain(0), 1.0f);
  EXPECT_EQ(c->GetChannelGain(1), 1.0f);
  EXPECT_EQ(c->GetChannelStep(0), 0.0f);
  EXPECT_EQ(c->GetChannelStep(1), 0.0f);
}

TEST(Compressor, TheMeters) {
  Playing p(81);
  auto* c = static_cast<CCompressor*>(p.effect);
  p.Set(kRatio, 2.0f);
  float lo, hi, def;
  ASSERT_TRUE(c->GetParameterRangeById(8, &lo, &hi, &def));
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 15.0f);
  ASSERT_TRUE(c->GetParameterRangeById(6, &lo, &hi, &def));
  EXPECT_EQ(lo, -90.0f);
  EXPECT_EQ(def, -90.0f);
  EXPECT_FALSE(c->GetParameterRangeById(10, &lo, &hi, &def));
  EXPECT_EQ(c->GetParameterValueById(10), -1.0f);
  EXPECT_EQ(c->GetParameterCount(), 6);

  // A full-scale left channel, a quiet right one.
  std::vector<SHORT> block(2 * 2000);
  for (size_t i = 0; i < 2000; ++i) {
    block[2 * i] = static_cast<SHORT>(i % 2 ? 32767 : -32767);
    block[2 * i + 1] = static_cast<SHORT>(i % 2 ? 328 : -328);
  }
  p.Process(block, 8000);
  EXPECT_NEAR(c->GetParameterValueById(6), 0.0f, 0.01f);
  EXPECT_NEAR(c->GetParameterValueById(7), 20.0 * std::log10(329.0 / 32768.0), 0.01);
  // Gain reduction: R x 32767 / mean gain; each read halves the word.
  const float first = c->GetParameterValueById(8);
  const float second = c->GetParameterValueById(8);
  EXPECT_GT(first, 0.0f);
  EXPECT_NEAR(second, first - 20.0 * std::log10(2.0), 0.01);
  // Each peak read quarters its word.
  EXPECT_NEAR(c->GetParameterValueById(6), 20.0 * std::log10((32767 / 4 + 1) / 32768.0), 0.01);

  // A closed gate: the largest reduction, 163835 (about 14 dB).
  Playing g(81);
  auto* gate = static_cast<CCompressor*>(g.effect);
  g.Set(kRatio, 2.0f);
  g.Set(kGate, -20.0f);
  g.Set(kAttack, 5.0f);
  g.Set(kRelease, 5.0f);
  std::vector<SHORT> quiet(2 * 4000, 10);
  g.Process(quiet, 16000);  // the gain ramps to 0 over the first blocks
  EXPECT_LT(gate->GetChannelGain(0), 1e-6f);
  std::vector<SHORT> more(2 * 1000, 10);
  g.Process(more, 4000);
  for (SHORT v : more) ASSERT_EQ(v, 0);
  gate->GetParameterValueById(8);  // clears the word of the first call
  gate->GetParameterValueById(8);
  g.Process(more, 4000);
  EXPECT_NEAR(gate->GetParameterValueById(8), 20.0 * std::log10(163836.0 / 32768.0), 0.01);
  // Out of range of the display: readings stop at the minimum.
  gate->LocalPlayStop();
  EXPECT_EQ(gate->GetParameterValueById(9), 0.0f);
  EXPECT_EQ(gate->GetParameterValueById(7), -90.0f);
}

TEST(Compressor, MetersKeepAnIdleCompressorMeasuring) {
  Playing p(81);
  auto* c = static_cast<CCompressor*>(p.effect);
  p.Set(kRatio, 1.0f);
  EXPECT_FALSE(c->CheckActive());
  c->GetParameterValueById(6);  // a display asks
  EXPECT_TRUE(c->GetModeWord() & CCompressor::MODE_METERS);
  EXPECT_TRUE(c->CheckActive());
  std::vector<SHORT> block = Sine16(512, 440, 16384), copy = block;
  for (int i = 0; i < 10 && (c->GetModeWord() & CCompressor::MODE_METERS); ++i) p.Process(block);
  EXPECT_EQ(block, copy);  // measured, not changed
  // The request lapses after a few blocks without a read.
  EXPECT_FALSE(c->GetModeWord() & CCompressor::MODE_METERS);
  EXPECT_FALSE(c->CheckActive());
}

TEST(Compressor, PresetsTypesAndKnobs) {
  const struct {
    LONG type, answers;
    float ratio, threshold, attack, release, volume;
  } types[] = {{81, 81, 2.0f, -6.0f, 20, 100, 0.0f}, {84, 84, 1.0f, -6.0f, 20, 100, 0.0f},
               {86, 84, 3.0f, -4.5f, 5, 6, 0.0f},    {88, 84, 2.0f, -6.0f, 200, 1000, -2.7f}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    CAudioEffect* e = CreateAudioEffect(t.type);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEffectType(), t.answers);
    EXPECT_EQ(e->GetPresetCount(), 7);
    EXPECT_FALSE(e->CheckOn(0));
    EXPECT_EQ(e->GetParameterValueById(kRatio), t.ratio);
    EXPECT_EQ(e->GetParameterValueById(kThreshold), t.threshold);
    EXPECT_EQ(e->GetParameterValueById(kAttack), t.attack);
    EXPECT_EQ(e->GetParameterValueById(kRelease), t.release);
    EXPECT_EQ(e->GetParameterValueById(kVolume), t.volume);
    EXPECT_EQ(e->GetParameterValueById(kGate), -100.0f);
    e->CloseEffect();
  }
  CAudioEffect* e = CreateAudioEffect(81);
  EXPECT_STREQ(e->GetPresetName(6), "Limiter");
  e->SelectPreset(6);
  EXPECT_EQ(e->GetParameterValueById(kRatio), 5.0f);
  EXPECT_EQ(e->GetParameterValueById(kVolume), -7.0f);
  // The plain compressor has no knobs of its own.
  e->SetEasyControl(0, 240);
  EXPECT_EQ(e->GetParameterValueById(kRatio), 5.0f);
  e->CloseEffect();

  auto* rack = static_cast<CEasyCompressor*>(CreateAudioEffect(84));
  rack->SetEasyControl(0, 120);  // ratio 1 + 4 x 120 / 240
  EXPECT_EQ(rack->GetParameterValueById(kRatio), 3.0f);
  EXPECT_EQ(rack->GetEasyControl(0), 120.0f);
  EXPECT_EQ(rack->GetKnobMap()[0], kRatio);
  rack->SetEasyControl(1, 60);  // threshold -60 + 60 x 60 / 240
  EXPECT_EQ(rack->GetParameterValueById(kThreshold), -45.0f);
  EXPECT_EQ(rack->GetEasyControl(1), 60.0f);
  EXPECT_EQ(rack->GetKnobMap()[0], kThreshold);
  rack->SetEasyControl(2, 100);
  EXPECT_EQ(rack->GetKnobMap()[0], -1);
  EXPECT_EQ(rack->GetEasyControl(2), 0.0f);
  rack->CloseEffect();
}

}  // namespace
