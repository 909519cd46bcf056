// The offline run of an object's effects: the chain's output written into a
// wave project's channel in the channel's own format, the range cut to what
// object, source and project hold, an early end reported with the rest
// untouched, and a refusal while playback runs the chain.
#include <gtest/gtest.h>

#include "trelvo/AudioEffects/ProjectChains.h"
#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/store/VPointer.h"

namespace {

// Scales the left side by `left` and the right side by `right`.
class SideGain : public CAudioEffect {
 public:
  SideGain(float left, float right) : CAudioEffect(0, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH), left_(left), right_(right) {}
  LONG GetEffectType() override { return 501; }
  int CalcEffect(void* samples, DWORD bytes) override {
    if (GetInternalFormat() == FORMAT_FLOAT_STEREO) {
      auto* f = static_cast<float*>(samples);
      for (DWORD i = 0; i < bytes / 4; ++i) f[i] *= (i & 1) ? right_ : left_;
    } else {
      auto* s = static_cast<SHORT*>(samples);
      for (DWORD i = 0; i < bytes / 2; ++i) s[i] = static_cast<SHORT>(s[i] * ((i & 1) ? right_ : left_));
    }
    return 0;
  }

 private:
  float left_, right_;
};

class OfflineObjectEffectsTest : public MixFixture {
 protected:
  void TearDown() override {
    for (PlayListEntry* o : objects_) {
      FreeObjectFXChain(o);
      ResetObjectResampler(&o->ple_PlayState);
      delete o;
    }
    MixFixture::TearDown();
  }

  // A temporary object over `source` with a chain of one side gain, as the
  // offline host builds it.
  PlayListEntry* Temporary(ProjektInfo* source, LONG sourceStart, LONG length, float left, float right) {
    auto* o = new PlayListEntry{};
    objects_.push_back(o);
    o->ple_PI = source;
    o->ple_SI = FirstEntry<SampleInfo>(&source->pi_Channels);
    o->ple_SourceStart = sourceStart;
    o->ple_StartZeit = 0;
    o->ple_EndZeit = length;
    o->ple_RateFactor = 1.0f;
    o->ple_Volume = 65535;
    const LONG none[] = {0};
    EXPECT_EQ(CreateObjectFXChain(o, none, 0), 1);
    EXPECT_EQ(FirstChain(o->ple_FXChains, o->ple_FXChainCount)->AddEffect(new SideGain(left, right)), 0);
    return o;
  }

  // Stored sample `i` of the project's channel in 16-bit scale (floats x 32768).
  static double At(ProjektInfo* p, LONGLONG i) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* v = CreatePointer(si, i, 0, __FILE__, __LINE__, 0);
    const double r = si->si_BytesPerSample == 4 ? GetSample(v) * 32768.0 : GetSample(v);
    FreeVPointer(v, __FILE__, __LINE__);
    return r;
  }

  std::vector<PlayListEntry*> objects_;
};

TEST_F(OfflineObjectEffectsTest, TheChainsOutputLandsInTheChannelInItsFormat) {
  // A mono source of 8000 widens to L = R = 8000; the gains make L 4000 and
  // R 2000. A mono channel keeps the left side from 16-bit work and the mean
  // from float work; a stereo channel keeps both.
  struct Case {
    LONG resolution, channels, bits;
    double left, right;
  } cases[] = {
      {MIX_16BIT, 1, 16, 4000, 4000}, {MIX_FLOAT, 1, 16, 3000, 3000}, {MIX_16BIT, 1, 32, 4000, 4000},
      {MIX_FLOAT, 1, 32, 3000, 3000}, {MIX_16BIT, 2, 16, 4000, 2000}, {MIX_FLOAT, 2, 32, 4000, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "resolution " << c.resolution << ", channels " << c.channels << ", bits "
                                    << c.bits);
    g_MixResolution = c.resolution;
    const double stored = c.bits == 32 ? 8000.0 / 32768.0 : 8000.0;
    ProjektInfo* w = Source(5000, c.channels, c.bits, [=](LONG, int) { return stored; });
    ASSERT_NE(w, nullptr);
    // The object stands over frames 1000..3000 of the project itself.
    PlayListEntry* o = Temporary(w, 1000, 2000, 0.5f, 0.25f);
    ASSERT_EQ(ApplyObjectEffects(w, o, 0, -1), OFFLINE_DONE);
    const LONG n = c.channels;
    EXPECT_NEAR(At(w, 999 * n), 8000, 1);  // before the range
    EXPECT_NEAR(At(w, 1000 * n), c.left, 1);
    EXPECT_NEAR(At(w, 2999 * n), c.left, 1);
    if (n == 2) {
      EXPECT_NEAR(At(w, 2999 * n + 1), c.right, 1);
    }
    EXPECT_NEAR(At(w, 3000 * n), 8000, 1);  // after it
    // The chain is stopped after the run.
    EXPECT_FALSE(FirstChain(o->ple_FXChains, o->ple_FXChainCount)->TestStateFlag(EFFECT_LOCAL_PLAYING));
  }
}

TEST_F(OfflineObjectEffectsTest, TheRangeIsCutToTheProjectAndTheWholeProjectReadsFromZero) {
  g_MixResolution = MIX_16BIT;
  ProjektInfo* source = Source(4000, 2, 16, [](LONG f, int) { return f < 100 ? 1000 : 6000; });
  ProjektInfo* target = Source(3000, 2, 16, [](LONG, int) { return 7; });
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  // Written at 2500: only the 500 frames the target still holds.
  PlayListEntry* o = Temporary(source, 200, 2000, 0.5f, 0.5f);
  ASSERT_EQ(ApplyObjectEffects(target, o, 0, 2500), OFFLINE_DONE);
  EXPECT_EQ(At(target, 2 * 2499), 7);
  EXPECT_EQ(At(target, 2 * 2500), 3000);
  EXPECT_EQ(At(target, 2 * 2999 + 1), 3000);
  // The whole project: from source frame 0 into frame 0 on, over the project.
  ASSERT_EQ(ApplyObjectEffects(target, o, 1, 0), OFFLINE_DONE);
  EXPECT_EQ(At(target, 0), 500);
  EXPECT_EQ(At(target, 2 * 99 + 1), 500);
  EXPECT_EQ(At(target, 2 * 100), 3000);
  EXPECT_EQ(At(target, 2 * 2999), 3000);
  // An object past its source: nothing to do.
  o->ple_SourceStart = 4000;
  EXPECT_EQ(ApplyObjectEffects(target, o, 0, 0), OFFLINE_NOTHING);
}

TEST_F(OfflineObjectEffectsTest, ASourceAtAnotherRateIsResampledToTheTargetsRate) {
  g_MixResolution = MIX_16BIT;
  ProjektInfo* source = Source(4000, 2, 16, [](LONG, int) { return 4000; });
  ProjektInfo* target = Source(4000, 2, 16, [](LONG, int) { return 0; });
  ASSERT_NE(source, nullptr);
  source->pi_Rate = 22050;
  PlayListEntry* o = Temporary(source, 0, 1000, 1.0f, 1.0f);
  ASSERT_EQ(ApplyObjectEffects(target, o, 0, 0), OFFLINE_DONE);
  EXPECT_EQ(o->ple_PlayState.ops_ResampleMode, RESAMPLE_FIXED_RATIO);
  EXPECT_FLOAT_EQ(o->ple_RateFactor, 0.5f);
  EXPECT_NEAR(At(target, 2 * 500), 4000, 2);
  EXPECT_EQ(o->ple_PlayState.ops_ResamplerBuffer, nullptr);  // released after the run
}

TEST_F(OfflineObjectEffectsTest, ASourceThatFailsEndsTheRunReportedAndTheRestUntouched) {
  g_MixResolution = MIX_16BIT;
  // A source whose later blocks cannot be read (as a sample file that fails).
  ProjektInfo* source = Source(200000, 2, 16, [](LONG, int) { return 8000; });
  ProjektInfo* target = Source(200000, 2, 16, [](LONG, int) { return 5; });
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&source->pi_Channels);
  BlockEntry* last = nullptr;
  LONG blocks = 0;
  for (auto* be = FirstEntry<BlockEntry>(&si->si_Blocks); be; be = NextEntry(be), ++blocks) last = be;
  ASSERT_GT(blocks, 1) << "the fixture needs a source of several blocks";
  const LONGLONG hole = last->be_First / 2;  // the first frame that cannot be read
  BYTE* memory = last->be_Memory;
  last->be_Memory = nullptr;
  PlayListEntry* o = Temporary(source, 0, 200000, 0.5f, 0.5f);
  const LONG changes = target->pi_Changes;
  const int result = ApplyObjectEffects(target, o, 0, 0);
  last->be_Memory = memory;
  EXPECT_EQ(result, OFFLINE_ENDED_EARLY);
  EXPECT_EQ(At(target, 0), 4000);
  EXPECT_EQ(At(target, 2 * (hole - GetPlayBlockFrames()) - 1), 4000);
  EXPECT_EQ(At(target, 2 * hole), 5);
  EXPECT_EQ(At(target, 2 * 199999 + 1), 5);
  // The written part counts as a change.
  EXPECT_EQ(target->pi_Changes, changes + 1);
}

TEST_F(OfflineObjectEffectsTest, AChainThatPlaybackRunsIsNotRunOffline) {
  g_MixResolution = MIX_16BIT;
  ProjektInfo* w = Source(3000, 2, 16, [](LONG, int) { return 8000; });
  ASSERT_NE(w, nullptr);
  PlayListEntry* o = Temporary(w, 0, 3000, 0.5f, 0.5f);
  CAudioEffChain* chain = FirstChain(o->ple_FXChains, o->ple_FXChainCount);
  // The render of a playing VIP started the chain.
  ObjectPullRecord rec{};
  rec.opr_Object = o;
  rec.opr_ReadSource = 1;
  std::vector<SHORT> block(2 * 256);
  ASSERT_EQ(chain->FillAudioBufferAsynchron(block.data(), 256 * 4, &rec.opr_Pull, PULL_OBJECT_SOURCE, 0, FRAMES_INT16,
                                            FRAMES_INT16, PullObjectThroughEffects),
            0);
  ASSERT_TRUE(chain->TestStateFlag(EFFECT_LOCAL_PLAYING));
  EXPECT_EQ(ApplyObjectEffects(w, o, 1, 0), OFFLINE_PLAYING);
  EXPECT_TRUE(chain->TestStateFlag(EFFECT_LOCAL_PLAYING));  // left playing
  EXPECT_EQ(At(w, 0), 8000);                                // nothing written
  chain->LocalPlayStop();
  EXPECT_EQ(ApplyObjectEffects(w, o, 1, 0), OFFLINE_DONE);
  EXPECT_EQ(At(w, 0), 4000);
}

}  // namespace
