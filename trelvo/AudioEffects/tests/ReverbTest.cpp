// The reverbs: line lengths and comb gains from the first reflection and the
// reverb time, the room against the numpy model of its combs and all-passes,
// the silence guard, lines of at least one sample, the dark reverb's room
// size, the rack types and knobs, and a play stop that waits for the kernel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "BuiltinEffectsSupport.h"
#include "trelvo/AudioEffects/ReverbEffect.h"

namespace {

using namespace fxbuiltin;

enum : LONG { kFirst, kTime, kMix, kCutoff };

// The reverb with its lines and lock in reach.
struct OpenReverb : CReverb {
  OpenReverb() : CReverb(true) {}
  CRITICAL_SECTION& Section() { return section_; }
  const float* Lines() const { return lines_; }
  LONG Total() const { return total_; }
};

TEST(Reverb, LineLengthsAndCombGains) {
  OpenReverb r;
  r.SwitchOn(1, 0, 0);
  r.SetParameterValueById(kFirst, 10.0f, 1, 0);
  r.SetParameterValueById(kTime, 1000.0f, 1, 0);
  const LONG lengths[16] = {441, 500, 572, 595, 715, 786, 882, 953, 464, 476, 524, 643, 308, 308, 308, 308};
  LONG total = 0;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(r.GetLineLength(i), lengths[i]) << i;
    total += r.GetLineLength(i);
  }
  EXPECT_EQ(total, 8783);
  EXPECT_EQ(r.Total(), 8783);
  EXPECT_NEAR(r.GetCombGain(0), std::pow(10.0, -0.03), 1e-6);  // 60 dB in 1 s
  EXPECT_NEAR(r.GetCombGain(7), std::pow(10.0, -3.0 * 953 / 44100.0), 1e-6);
  // Out of range: the first reflection stops at 50, the time at 20 .. 10000.
  r.SetParameterValueById(kFirst, 80.0f, 1, 0);
  r.SetParameterValueById(kTime, 5.0f, 1, 0);
  EXPECT_EQ(r.GetLineLength(0), 2205);
  EXPECT_NEAR(r.GetCombGain(0), std::pow(10.0, -3.0 * 2205 / (44100.0 * 0.02)), 1e-6);
  // Below 1 ms some lines would have no length: each keeps one sample.
  r.SetParameterValueById(kFirst, 0.01f, 1, 0);
  for (int i = 0; i < 16; ++i) EXPECT_GE(r.GetLineLength(i), 1) << i;
  r.SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  r.SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_INT16_STEREO);
  std::vector<SHORT> s = Noise16(2000, 10000);
  r.DoEffect(s.data(), 8000);
  EXPECT_EQ(r.GetDelayBytes(), static_cast<DWORD>(4 * r.Total()));
  r.LocalPlayStop();
}

TEST(Reverb, TheRoomFollowsTheModel) {
  const auto impulse = Impulse16(5000, 30000);
  const auto mixed = Concat(Noise16(2500, 20000), Impulse16(2500, -25000, 3));
  const auto loud = Concat(Sine16(2500, 150, 32767), Noise16(1500, 32767));
  struct Case {
    const char* what;
    LONG type;
    float first, time, mix, cutoff;
    const std::vector<SHORT>* input;
    DWORD block;
  } cases[] = {
      {"short room", 22, 3, 300, 0.5f, 0.5f, &impulse, 4096},
      {"bright, fully wet", 22, 2, 800, 1.0f, 1.0f, &mixed, 1000},
      {"dark", 24, 4, 2000, 0.7f, 0.2f, &mixed, 4096},
      {"no damping feedback (cutoff 0)", 22, 2, 500, 0.6f, 0.0f, &impulse, 4096},
      {"loud: limited", 29, 2.5f, 5000, 0.9f, 0.9f, &loud, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playing p(c.type);
    ASSERT_NE(p.effect, nullptr);
    p.Set(kFirst, c.first);
    p.Set(kTime, c.time);
    p.Set(kMix, c.mix);
    p.Set(kCutoff, c.cutoff);
    std::vector<SHORT> out = *c.input;
    p.Process(out, c.block);
    const auto expected =
        Model("reverb", *c.input,
              "first=" + std::to_string(c.first) + " time=" + std::to_string(c.time) + " mix=" + std::to_string(c.mix) +
                  " cutoff=" + std::to_string(c.cutoff) + " block=" + std::to_string(c.block / 2));
    long worst = 0, at = -1;
    for (size_t i = 0; i < out.size(); ++i)
      if (std::abs(out[i] - expected[i]) > worst) worst = std::abs(out[i] - expected[i]), at = static_cast<long>(i);
    EXPECT_EQ(worst, 0) << "sample " << at;
    EXPECT_NE(FirstDifference(out, *c.input), -1);
  }
}

TEST(Reverb, TheFloatFormAndTheSmallestBlock) {
  // Float blocks go to 16 bits and back around the same room.
  const auto input = Concat(Impulse16(1000, 30000), Noise16(2000, 15000));
  Playing p(22, FORMAT_FLOAT_STEREO);
  p.Set(kFirst, 3.0f);
  p.Set(kTime, 400.0f);
  p.Set(kMix, 0.6f);
  p.Set(kCutoff, 0.7f);
  std::vector<float> out = ToFloat(input);
  p.Process(out, 8192);
  const auto expected = Model("reverb", input, "first=3 time=400 mix=0.6 cutoff=0.7 block=2048");
  EXPECT_LE(MaxDifference(out, ToFloat(expected)), 1e-9);
  // One stereo pair of 16-bit samples is a block.
  Playing q(22);
  q.Set(kMix, 1.0f);
  std::vector<SHORT> pair = {20000, -20000};
  q.Process(pair);
  EXPECT_EQ(pair[0], 0);  // fully wet: the lines were silent
  std::vector<SHORT> more(2000, 0);
  q.Process(more);
  bool heard = false;
  for (SHORT v : more) heard |= v != 0;
  EXPECT_TRUE(heard);  // the pair went into the room
}

TEST(Reverb, ActivityErrorsAndTheSilenceGuard) {
  // Mix 0 (also the rack's "None"): inactive, untouched, no lines taken.
  Playing none(24);
  EXPECT_EQ(none.effect->GetParameterValueById(kMix), 0.0f);
  EXPECT_FALSE(none.effect->CheckActive());
  std::vector<SHORT> s = Noise16(512, 10000), copy = s;
  none.Process(s);
  EXPECT_EQ(s, copy);
  EXPECT_EQ(static_cast<CReverb*>(none.effect)->GetDelayBytes(), 0u);
  EXPECT_EQ(none.effect->CalcEffect(nullptr, 64), EFFECT_NOT_POSSIBLE);

  OpenReverb r;
  r.SwitchOn(1, 0, 0);
  r.SetParameterValueById(kFirst, 2.0f, 1, 0);
  r.SetParameterValueById(kTime, 20.0f, 1, 0);
  r.SetParameterValueById(kMix, 0.5f, 1, 0);
  EXPECT_EQ(r.CalcEffect(s.data(), 3), EFFECT_NOT_POSSIBLE);
  r.SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  r.SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_INT16_STEREO);
  std::vector<SHORT> loud = Noise16(1000, 30000);
  r.DoEffect(loud.data(), 4000);
  ASSERT_NE(r.Lines(), nullptr);
  auto linesSum = [&] {
    double sum = 0.0;
    for (LONG i = 0; i < r.Total(); ++i) sum += std::fabs(r.Lines()[i]);
    return sum;
  };
  EXPECT_GT(linesSum(), 1000.0);
  // Silence: the tail decays (60 dB in 20 ms); once the sampled lines sum
  // below 0.00001 the next block clears them to exact zeros.
  bool cleared = false;
  for (int i = 0; i < 200 && !cleared; ++i) {
    std::vector<SHORT> quiet(2000, 0);
    r.DoEffect(quiet.data(), 4000);
    cleared = linesSum() == 0.0;
  }
  EXPECT_TRUE(cleared);
  // A parameter change restarts the room from silence.
  r.DoEffect(loud.data(), 4000);
  EXPECT_GT(linesSum(), 0.0);
  r.SetParameterValueById(kCutoff, 0.8f, 1, 0);
  EXPECT_EQ(linesSum(), 0.0);
  // A play stop frees the lines.
  r.LocalPlayStop();
  EXPECT_EQ(r.GetDelayBytes(), 0u);
}

TEST(Reverb, TheDarkReverbsRoomSize) {
  CAudioEffect* e = CreateAudioEffect(23);
  ASSERT_NE(e, nullptr);
  auto* d = static_cast<CDarkReverb*>(e);
  EXPECT_EQ(e->GetEffectType(), 23);
  EXPECT_EQ(e->GetParameterCount(), 2);
  EXPECT_STREQ(e->GetParameterNameById(0), "room size");
  EXPECT_STREQ(e->GetParameterNameById(1), "dry/wet mix");
  const char* none = e->GetParameterNameById(2);
  EXPECT_TRUE(!none || !*none);
  float lo = 5, hi = 5, def = 5;
  EXPECT_FALSE(e->GetParameterRangeById(2, &lo, &hi, &def));
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 0.0f);
  // Preset 1 ("Medium", 20 ms and a mix of 0.5) in room-size terms.
  EXPECT_FLOAT_EQ(e->GetParameterValueById(0), 19.0f / 49.0f);
  EXPECT_EQ(e->GetParameterValueById(1), 0.5f);
  e->SwitchOn(1, 0, 0);
  // Room size x: first reflection 1 + 49 x, reverb time 20 + 9980 x.
  e->SetParameterValueById(0, 0.5f, 1, 0);
  EXPECT_EQ(d->GetLineLength(0), static_cast<LONG>(25.5f * 0.001f * 44100.0f));
  EXPECT_NEAR(d->GetCombGain(0), std::pow(10.0, -3.0 * d->GetLineLength(0) / (44100.0 * 5.01)), 1e-6);
  e->SetParameterValueById(0, 3.0f, 1, 0);
  EXPECT_EQ(e->GetParameterValueById(0), 1.0f);
  e->SetParameterValueById(0, -1.0f, 1, 0);
  EXPECT_EQ(e->GetParameterValueById(0), 0.0f);
  EXPECT_EQ(d->GetLineLength(0), 44);  // 1 ms
  EXPECT_TRUE(e->CheckActive());
  e->SetParameterValueById(1, 0.0f, 1, 0);
  EXPECT_FALSE(e->CheckActive());
  e->CloseEffect();
}

TEST(Reverb, RackTypesPresetsAndKnobs) {
  const struct {
    LONG type, answers;
    float first, time, mix, cutoff;
  } rows[] = {{22, 22, 20, 1500, 0.5f, 0.75f}, {24, 24, 20, 1500, 0.0f, 0.75f}, {26, 24, 40, 3000, 0.5f, 0.75f},
              {28, 24, 50, 8000, 0.5f, 0.85f}, {30, 24, 14, 1300, 0.85f, 1.0f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    CAudioEffect* e = CreateAudioEffect(r.type);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEffectType(), r.answers);
    EXPECT_EQ(e->GetPresetCount(), 7);
    EXPECT_STREQ(e->GetParameterNameById(3), "cutoff freequency");
    EXPECT_EQ(e->GetParameterValueById(kFirst), r.first);
    EXPECT_EQ(e->GetParameterValueById(kTime), r.time);
    EXPECT_EQ(e->GetParameterValueById(kMix), r.mix);
    EXPECT_EQ(e->GetParameterValueById(kCutoff), r.cutoff);
    float lo, hi, def;
    ASSERT_TRUE(e->GetParameterRangeById(kTime, &lo, &hi, &def));
    EXPECT_EQ(lo, r.type == 22 ? 20.0f : 100.0f);
    EXPECT_EQ(def, r.type == 22 ? 50.0f : 1500.0f);
    e->CloseEffect();
  }
  CAudioEffect* rack = CreateAudioEffect(25);
  rack->SetEasyControl(0, 60);  // the mix
  EXPECT_EQ(rack->GetParameterValueById(kMix), 0.25f);
  EXPECT_EQ(rack->GetEasyControl(0), 60.0f);
  rack->SetEasyControl(1, 240);  // the reverb time
  EXPECT_EQ(rack->GetParameterValueById(kTime), 10000.0f);
  EXPECT_EQ(rack->GetEasyControl(1), 240.0f);
  rack->CloseEffect();
  CAudioEffect* plain = CreateAudioEffect(22);
  plain->SetEasyControl(0, 0);
  EXPECT_EQ(plain->GetParameterValueById(kMix), 0.5f);  // no knobs
  plain->CloseEffect();
}

TEST(Reverb, APlayStopWaitsForTheKernel) {
  OpenReverb r;
  r.SwitchOn(1, 0, 0);
  r.SetParameterValueById(kMix, 0.5f, 1, 0);
  r.SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  r.SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_INT16_STEREO);
  std::vector<SHORT> s = Noise16(256, 1000);
  r.DoEffect(s.data(), 1024);
  ASSERT_GT(r.GetDelayBytes(), 0u);
  EnterCriticalSection(&r.Section());  // as if the kernel ran
  std::atomic<bool> stopped{false};
  std::thread stop([&] {
    r.LocalPlayStop();
    stopped = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(stopped.load());
  EXPECT_NE(r.Lines(), nullptr);
  LeaveCriticalSection(&r.Section());
  stop.join();
  EXPECT_EQ(r.GetDelayBytes(), 0u);
}

}  // namespace
