// The mix render plays objects and the output through their effect chains:
// each object's chain pulls the object's audio, the output chain pulls the
// track mix, and every member's kernel acts on what is heard.
#include <gtest/gtest.h>

#include "trelvo/engine/tests/MixFixture.h"

namespace {

constexpr LONG kLen = 44100;

// A gain kernel on 16-bit or float stereo blocks.
class Gain : public CAudioEffect {
 public:
  explicit Gain(float g) : CAudioEffect(0, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH), gain_(g) {}
  LONG GetEffectType() override { return 500; }
  int CalcEffect(void* samples, DWORD bytes) override {
    ++blocks;
    if (GetInternalFormat() == FORMAT_FLOAT_STEREO) {
      auto* f = static_cast<float*>(samples);
      for (DWORD i = 0; i < bytes / 4; ++i) f[i] *= gain_;
    } else {
      auto* s = static_cast<SHORT*>(samples);
      for (DWORD i = 0; i < bytes / 2; ++i) s[i] = static_cast<SHORT>(s[i] * gain_);
    }
    return 0;
  }
  int blocks = 0;

 private:
  float gain_;
};

class EffectChainRenderTest : public MixFixture {};

TEST_F(EffectChainRenderTest, AnObjectPlaysThroughItsChain) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    SCOPED_TRACE(resolution);
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(2, kLen);
    ASSERT_NE(v, nullptr);
    PlayListEntry* treated = Object(TrackOf(v, 0), Constant(kLen, 8000, -4000), 0, kLen);
    Object(TrackOf(v, 1), Constant(kLen, 100, 100), 0, kLen);
    const LONG none[] = {0};
    ASSERT_EQ(CreateObjectFXChain(treated, none, 0), 1);
    auto* gain = new Gain(0.5f);
    ASSERT_EQ(FirstChain(treated->ple_FXChains, treated->ple_FXChainCount)->AddEffect(gain), 0);
    AudioOutUnit* u = Open(v);
    std::vector<SHORT> out = Render(u);
    // Only the treated object is halved.
    EXPECT_EQ(out[0], 4000 + 100);
    EXPECT_EQ(out[1], -2000 + 100);
    EXPECT_EQ(out[2 * (kFrames - 1)], 4100);
    EXPECT_GT(gain->blocks, 0);
    // Switched off, the object plays untreated.
    gain->SwitchOn(0, 0, 0);
    out = Render(u);
    EXPECT_EQ(out[0], 8100);
    EXPECT_EQ(out[1], -3900);
    CloseAllAudioOutUnits();
  }
}

TEST_F(EffectChainRenderTest, TheOutputPlaysThroughTheMasterChain) {
  for (LONG resolution : {MIX_16BIT, MIX_FLOAT}) {
    SCOPED_TRACE(resolution);
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(1, kLen);
    ASSERT_NE(v, nullptr);
    Object(TrackOf(v, 0), Constant(kLen, 6000, -6000), 0, kLen);
    ASSERT_EQ(InitMasterFXChain(v), 1);
    CAudioEffChain* master = FirstChain(GetMixerChannel(v, 0)->mc_Chains, GetMixerChannel(v, 0)->mc_ChainCount);
    ASSERT_NE(master, nullptr);
    auto* gain = new Gain(0.25f);
    ASSERT_EQ(master->AddEffect(gain), 0);
    AudioOutUnit* u = Open(v);
    std::vector<SHORT> out = Render(u);
    EXPECT_EQ(out[0], 1500);
    EXPECT_EQ(out[1], -1500);
    EXPECT_TRUE(master->TestStateFlag(EFFECT_LOCAL_PLAYING));
    EXPECT_TRUE(gain->TestStateFlag(EFFECT_LOCAL_PLAYING));
    const int first = gain->blocks;
    out = Render(u);
    EXPECT_EQ(out[2 * 5 + 1], -1500);
    EXPECT_EQ(gain->blocks, first + 1);  // one kernel run per buffer
    // The chain switched off as a whole: the mix passes unchanged.
    master->SwitchOn(0, 1, 0);
    out = Render(u);
    EXPECT_EQ(out[0], 6000);
    CloseAllAudioOutUnits();
    FreeMasterFXChain(v);
  }
}

}  // namespace
