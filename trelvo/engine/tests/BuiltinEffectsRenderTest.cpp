// The built-in effects as the mix render plays them: in an object's chain
// and in the master chain each changes what is heard, the master chain
// sample for sample as the effect does on the dry mix, and the echo and
// the reverb ring on after the object ends.
#include <gtest/gtest.h>

#include "trelvo/engine/tests/MixFixture.h"

namespace {

constexpr LONG kLen = 1024;  // one buffer of the fixture's, then silence

struct Kind {
  LONG type;
  int tail;  // 1 rings on after its input stops, 0 does not, -1 a filter's decay
  std::vector<std::pair<LONG, float>> set;
};

const Kind kKinds[] = {
    {85, 0, {}},                              // compressor "normal"
    {47, 1, {{1, 600.0f}}},                   // 1/8 delay, 300 frames
    {50, 1, {{1, 900.0f}}},                   // delay line with feedback
    {55, 1, {{1, 800.0f}}},                   // multi-tap
    {25, 1, {}},                              // reverb "medium"
    {23, 1, {}},                              // dark reverb
    {121, -1, {{1, 9.0f}, {0, 1.5f}}},     // parametric EQ, +9 dB at 632 Hz
    {124, -1, {{1, -12.0f}}},                 // a filter preset
    {101, -1, {{0, 12.0f}, {1, -8.0f}}},   // graphic EQ
    {171, 0, {}},                             // enhancer "wide"
    {172, 0, {}},                             // karaoke
};

CAudioEffect* Built(const Kind& k) {
  CAudioEffect* e = CreateAudioEffect(k.type);
  if (!e) return nullptr;
  e->SwitchOn(1, 0, 0);
  for (const auto& [id, value] : k.set) e->SetParameterValueById(id, value, 1, 0);
  return e;
}

class BuiltinEffectsRender : public MixFixture {
 protected:
  // A short noise burst: the source every case plays.
  ProjektInfo* Burst() {
    static_assert(kLen == kFrames);
    return Source(kLen, 2, 16, [](LONG i, int c) {
      const unsigned x = static_cast<unsigned>(i * 2 + c) * 2654435761u;
      return static_cast<double>(static_cast<int>(x >> 20) % 12000 - 6000);
    });
  }
};

TEST_F(BuiltinEffectsRender, InAnObjectsChain) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    g_MixResolution = resolution;
    g_EffectTailMillis = 500;
    for (const Kind& k : kKinds) {
      SCOPED_TRACE(testing::Message() << k.type << (resolution == MIX_FLOAT ? " float" : " 16-bit"));
      ProjektInfo* v = Vip(1, 4 * kLen);
      ASSERT_NE(v, nullptr);
      ProjektInfo* source = Burst();
      PlayListEntry* o = Object(TrackOf(v, 0), source, 0, kLen);
      const std::vector<SHORT> dry = RenderAt(v);
      const LONG none[] = {0};
      ASSERT_EQ(CreateObjectFXChain(o, none, 0), 1);
      CAudioEffect* e = Built(k);
      ASSERT_NE(e, nullptr);
      ASSERT_EQ(FirstChain(o->ple_FXChains, o->ple_FXChainCount)->AddEffect(e), 0);
      AudioOutUnit* u = Open(v);
      const std::vector<SHORT> wet = Render(u), after = Render(u);
      EXPECT_NE(wet, dry);
      EXPECT_TRUE(e->TestStateFlag(EFFECT_LOCAL_PLAYING));
      bool rings = false;
      for (SHORT s : after) rings |= s != 0;
      if (k.tail >= 0) {
        EXPECT_EQ(rings, k.tail == 1);
      }
      CloseAllAudioOutUnits();
    }
  }
}

TEST_F(BuiltinEffectsRender, InTheMasterChainAsOnTheDryMix) {
  g_MixResolution = MIX_16BIT;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.type);
    ProjektInfo* v = Vip(1, 4 * kLen);
    ASSERT_NE(v, nullptr);
    Object(TrackOf(v, 0), Burst(), 0, kLen);
    std::vector<SHORT> expected = RenderAt(v);
    // The same effect, alone, on the dry mix.
    CAudioEffect* alone = Built(k);
    alone->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
    alone->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, FORMAT_INT16_STEREO);
    alone->DoEffect(expected.data(), static_cast<DWORD>(expected.size() * 2));
    alone->LocalPlayStop();
    alone->GlobalPlayStop();
    alone->CloseEffect();

    ASSERT_EQ(InitMasterFXChain(v), 1);
    CAudioEffChain* master = FirstChain(GetMixerChannel(v, 0)->mc_Chains, GetMixerChannel(v, 0)->mc_ChainCount);
    ASSERT_NE(master, nullptr);
    CAudioEffect* e = Built(k);
    ASSERT_EQ(master->AddEffect(e), 0);
    AudioOutUnit* u = Open(v);
    const std::vector<SHORT> out = Render(u);
    EXPECT_EQ(out, expected);
    CloseAllAudioOutUnits();
    FreeMasterFXChain(v);
  }
}

}  // namespace
