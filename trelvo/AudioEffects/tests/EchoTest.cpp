// The echo family: the multi-echo, the delay line and the multi-tap against
// the numpy model of their fixed-point rules, the ring's life (allocation
// by repeat count, freed at a play stop) and the exclusion between a play
// stop and a running kernel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "BuiltinEffectsSupport.h"
#include "host/kernel/Memory.h"
#include "trelvo/AudioEffects/EchoEffect.h"
#include "trelvo/store/Memory.h"

namespace {

using namespace fxbuiltin;

enum : LONG { kWet, kDelay, kFeedback };

std::string EchoParams(LONG ring, float wet, float delay, float feedback) {
  return "ring=" + std::to_string(ring) + " wet=" + std::to_string(wet) + " delay=" + std::to_string(delay) +
         " feedback=" + std::to_string(feedback);
}

TEST(Echo, TheKernelsFollowTheModel) {
  const auto impulse = Impulse16(6000, 20000, 10);
  const auto noise = Noise16(6000, 20000);
  const auto loud = Concat(Sine16(3000, 220, 32000), Noise16(3000, 32767, 5));
  struct Case {
    const char* what;
    LONG type;
    float wet, delay, feedback;
    const std::vector<SHORT>* input;
    DWORD block;
  } cases[] = {
      {"one repeat", 47, 0.75f, 3001, 1, &impulse, 4096},
      {"two repeats (2.9)", 47, 0.6f, 2500, 2.9f, &noise, 1000},
      {"four repeats", 49, 0.9f, 2205, 4, &loud, 4096},
      {"three repeats, spacing 0", 48, 0.75f, 2, 3, &noise, 4096},
      {"delay line", 50, 0.6f, 4000, 5, &impulse, 4096},
      {"delay line, loud", 44, 0.78f, 5000, 5, &loud, 2000},
      {"Robotize: a 441-sample comb", 43, 0.78f, 0, 5, &noise, 4096},
      {"the delay line in blocks of one frame", 43, 0.78f, 441, 5, &noise, 4},
      {"metallic", 51, 0.78f, 882, 5, &noise, 4096},
      {"metallic, two repeats round a short ring", 51, 0.7f, 882, 2, &noise, 4096},
      {"one delay", 53, 0.8f, 11025, 1, &noise, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playing p(c.type);
    ASSERT_NE(p.effect, nullptr);
    p.Set(kWet, c.wet);
    p.Set(kDelay, c.delay);
    p.Set(kFeedback, c.feedback);
    std::vector<SHORT> out = *c.input;
    p.Process(out, c.block);
    const auto expected = Model("echo", *c.input, EchoParams(FindEchoClass(c.type)->ringLength, c.wet, c.delay, c.feedback));
    const long at = FirstDifference(out, expected);
    EXPECT_EQ(at, -1) << "sample " << at << ": " << (at >= 0 ? out[at] : 0) << " vs " << (at >= 0 ? expected[at] : 0);
    EXPECT_NE(FirstDifference(out, *c.input), -1);
  }
}

TEST(Echo, RepeatsOfAnImpulse) {
  // Two repeats of a 16000 impulse, G = 0.5: N = 1.75, S = 18724; the
  // repeats at k (D - 2) samples with x S G^k >> 15 each step.
  Playing p(47);
  p.Set(kWet, 0.5f);
  p.Set(kDelay, 1002);
  p.Set(kFeedback, 2);
  std::vector<SHORT> s = Impulse16(2000, 16000);
  p.Process(s);
  const LONG e0 = (16000 * 18724) >> 15, e1 = (e0 * 16383) >> 15, e2 = (e1 * 16383) >> 15;
  EXPECT_EQ(s[0], 16000);
  EXPECT_EQ(s[1000], e1);
  EXPECT_EQ(s[2000], e2);
  int nonzero = 0;
  for (SHORT v : s) nonzero += v != 0;
  EXPECT_EQ(nonzero, 3);

  // A stereo block: a delay of 22050 samples (spacing 22048) returns 11024
  // frames later in the same channel; 22051 carries it to the other one.
  for (const auto& [delay, sample] : {std::pair<float, size_t>{22050, 22048}, {22051, 22049}}) {
    Playing d(47);
    d.Set(kDelay, delay);
    d.Set(kWet, 0.5f);
    d.Set(kFeedback, 1);
    std::vector<SHORT> in = Impulse16(12000, 20000);
    d.Process(in);
    for (size_t i = 1; i < in.size(); ++i)
      if (i != sample) {
        ASSERT_EQ(in[i], 0) << delay << " " << i;
      }
    EXPECT_NE(in[sample], 0) << delay;
  }
}

TEST(Echo, TheMultiTapFollowsTheModelAndSaturates) {
  const auto noise = Noise16(8000, 12000);
  const auto loud = Concat(Sine16(4000, 100, 32767), Noise16(4000, 32767, 3));
  const struct {
    const char* what;
    float wet, delay;
    const std::vector<SHORT>* input;
  } cases[] = {{"defaults", 0.66f, 34839, &noise}, {"short and strong", 1.0f, 900, &loud}, {"short taps", 0.5f, 40, &noise}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Playing p(55);
    p.Set(kWet, c.wet);
    p.Set(kDelay, c.delay);
    std::vector<SHORT> out = *c.input;
    p.Process(out, 4096);
    const auto expected = Model("multitap", *c.input, EchoParams(88200, c.wet, c.delay, 1));
    const long at = FirstDifference(out, expected);
    EXPECT_EQ(at, -1) << "sample " << at << ": " << (at >= 0 ? out[at] : 0) << " vs " << (at >= 0 ? expected[at] : 0);
    EXPECT_NE(FirstDifference(out, *c.input), -1);
  }
}

TEST(Echo, ActivityAndTheRing) {
  Playing p(50);
  auto* e = static_cast<CEchoDelay*>(p.effect);
  std::vector<SHORT> s = Noise16(512, 10000), copy = s;
  // Dry/wet 0: inactive, untouched, no ring taken.
  p.Set(kWet, 0.0f);
  EXPECT_FALSE(e->CheckActive());
  p.Process(s);
  EXPECT_EQ(s, copy);
  EXPECT_EQ(e->GetRingBytes(), 0u);
  EXPECT_EQ(e->CalcEffect(nullptr, 100), EFFECT_NULL_ARGUMENT);
  EXPECT_EQ(e->CalcEffect(s.data(), 3), EFFECT_NULL_ARGUMENT);

  // 2.9 counts as two repeats: 2 x L x 2 bytes.
  p.Set(kWet, 0.5f);
  p.Set(kDelay, 1000);
  p.Set(kFeedback, 2.9f);
  std::vector<SHORT> first = Impulse16(400, 20000);
  p.Process(first);
  EXPECT_EQ(e->GetEchoCount(), 2);
  EXPECT_EQ(e->GetRingBytes(), 2u * 88200 * 2);
  // Three repeats: a new, cleared ring; the echoes in flight are lost.
  p.Set(kFeedback, 3);
  std::vector<SHORT> silence(4000, 0);
  p.Process(silence);
  EXPECT_EQ(e->GetRingBytes(), 2u * 88200 * 3);
  for (SHORT v : silence) ASSERT_EQ(v, 0);
  // The delay line takes one ring length.
  p.Set(kFeedback, 5);
  p.Process(first);
  EXPECT_EQ(e->GetRingBytes(), 2u * 88200);
  // A play stop frees the ring; the next block starts with silence.
  e->LocalPlayStop();
  EXPECT_EQ(e->GetRingBytes(), 0u);
  p.Start();
  std::vector<SHORT> after(4000, 0);
  p.Process(after);
  for (SHORT v : after) ASSERT_EQ(v, 0);
  EXPECT_EQ(e->GetRingBytes(), 2u * 88200);

  // The float form converts to 16 bits and back around the same kernel.
  Playing f(47, FORMAT_FLOAT_STEREO);
  f.Set(kWet, 0.75f);
  f.Set(kDelay, 1500);
  const auto in = Noise16(3000, 15000);
  std::vector<float> out = ToFloat(in);
  f.Process(out);
  const auto expected = Model("echo", in, EchoParams(88200, 0.75f, 1500, 1));
  EXPECT_LE(MaxDifference(out, ToFloat(expected)), 1e-9);
}

TEST(Echo, PresetsAndKnobs) {
  const struct {
    LONG type;
    float wet, delayMin, delayMax, delay, feedback;
  } rows[] = {{43, 0.78f, 0, 441, 0, 5},         {45, 0.78f, 0, 88200, 44100, 2},   {46, 0.0f, 2205, 88200, 22050, 5},
              {50, 0.6f, 2205, 88200, 22050, 5}, {51, 0.78f, 44.1f, 2205, 882, 5}, {55, 0.66f, 0, 88200, 34839, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    CAudioEffect* e = CreateAudioEffect(r.type);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEffectType(), r.type);
    EXPECT_STREQ(e->GetParameterNameById(0), "dry/wet relation");
    EXPECT_EQ(e->GetParameterValueById(kWet), r.wet);
    EXPECT_EQ(e->GetParameterValueById(kDelay), r.delay);
    EXPECT_EQ(e->GetParameterValueById(kFeedback), r.feedback);
    float lo, hi, def;
    ASSERT_TRUE(e->GetParameterRangeById(kDelay, &lo, &hi, &def));
    EXPECT_EQ(lo, r.delayMin);
    EXPECT_EQ(hi, r.delayMax);
    EXPECT_EQ(e->GetPresetCount(), r.type == 46 ? 1 : 0);
    // Knob 0 the dry/wet relation, knob 1 the delay, linearly over 0..240.
    e->SetEasyControl(1, 120);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(kDelay), r.delayMin + (r.delayMax - r.delayMin) / 2);
    EXPECT_EQ(e->GetEasyControl(1), 120.0f);
    e->SetEasyControl(0, 60);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(kWet), 0.25f);
    e->CloseEffect();
  }
}

// A kernel that holds the effect's lock: a play stop must wait for it
// before the ring goes, and the multi-tap's kernel waits for a stop.
template <class Effect>
struct Exposed : Effect {
  CRITICAL_SECTION& Section() { return this->section_; }
};

TEST(Echo, APlayStopWaitsForTheKernel) {
  for (int multiTap = 0; multiTap < 2; ++multiTap) {
    SCOPED_TRACE(multiTap ? "multi tap" : "delay line");
    CEchoDelay* e = multiTap ? static_cast<CEchoDelay*>(new Exposed<CMultiTapNormal>())
                             : static_cast<CEchoDelay*>(new Exposed<CEchoNormal>());
    CRITICAL_SECTION& section = multiTap ? static_cast<Exposed<CMultiTapNormal>*>(e)->Section()
                                         : static_cast<Exposed<CEchoNormal>*>(e)->Section();
    e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
    e->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_INT16_STEREO);
    e->SwitchOn(1, 0, 0);
    e->SetParameterValueById(kWet, 0.5f, 1, 0);
    e->LocalPlayStart();
    std::vector<SHORT> s = Noise16(256, 1000);
    e->DoEffect(s.data(), 1024);
    ASSERT_GT(e->GetRingBytes(), 0u);

    // As if the kernel ran on the playback thread.
    EnterCriticalSection(&section);
    std::atomic<bool> stopped{false};
    std::thread stop([&] {
      e->LocalPlayStop();
      stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(stopped.load());  // still waiting for the kernel
    LeaveCriticalSection(&section);
    stop.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(e->GetRingBytes(), 0u);

    // The other way round: a block arriving while a stop holds the lock
    // waits, and then allocates a ring of its own.
    e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
    e->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_INT16_STEREO);
    e->LocalPlayStart();
    EnterCriticalSection(&section);
    std::atomic<bool> processed{false};
    std::thread kernel([&] {
      if (multiTap)
        e->DoEffect(s.data(), 1024);
      else
        e->CalcEffect(s.data(), 1024);
      processed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(processed.load());
    LeaveCriticalSection(&section);
    kernel.join();
    EXPECT_GT(e->GetRingBytes(), 0u);
    e->LocalPlayStop();
    e->CloseEffect();
  }
}

// A ring that cannot be had leaves the block as it came (the echo reports
// it cannot run) and holds no memory; the next block has its ring and
// echoes.
TEST(Echo, WithoutMemoryForItsRingABlockPassesUnchanged) {
  for (LONG type : {47, 55}) {
    SCOPED_TRACE(type);
    Playing p(type);
    ASSERT_NE(p.effect, nullptr);
    p.Set(kWet, 0.7f);
    p.Set(kDelay, 300);
    p.Set(kFeedback, 1);
    const auto in = Impulse16(2048, 20000, 10);
    std::vector<SHORT> s = in;
    const LONG before = GetMemTypeCount(27);
    host::test::FailGlobalAllocs(1);
    p.effect->DoEffect(s.data(), 4096);
    host::test::FailGlobalAllocs(0);
    EXPECT_EQ(s, in);
    EXPECT_EQ(GetMemTypeCount(27), before);
    p.effect->DoEffect(s.data(), 4096);
    EXPECT_GT(GetMemTypeCount(27), before);
    EXPECT_NE(s, in);
  }
}

}  // namespace
