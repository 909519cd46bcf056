// The real-time modules run offline on a wave project: the cached chain of
// each module key, and the command that runs a module's chain over the
// range (or the whole project) with an undo step, after its editor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trelvo/AudioEffects/ModuleChains.h"
#include "trelvo/AudioEffects/ProjectChains.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/store/VPointer.h"

namespace {

std::vector<LONG> Types(CAudioEffChain* chain) {
  std::vector<LONG> t;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) t.push_back(e->GetEffectType());
  chain->EndIteration();
  return t;
}

class ModuleChainsTest : public MixFixture {
 protected:
  void SetUp() override {
    MixFixture::SetUp();
    g_MixResolution = MIX_16BIT;
  }
  void TearDown() override {
    trelvo::test::SetModuleEditorAnswer(-1);
    FreeRealtimeChains();
    MixFixture::TearDown();
  }

  // A stereo 16-bit wave project of a 440 Hz sine at half scale.
  ProjektInfo* Sine(LONG frames) {
    return Source(frames, 2, 16, [](LONG f, int) { return 16000.0 * std::sin(2 * M_PI * 440.0 * f / 44100.0); });
  }

  static std::vector<SHORT> Samples(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<SHORT> v(static_cast<size_t>(si->si_Length));
    VPointer* vp = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (auto& s : v) s = static_cast<SHORT>(ReadSample(vp));
    FreeVPointer(vp, __FILE__, __LINE__);
    return v;
  }

  static double Peak(const std::vector<SHORT>& v, LONG from, LONG to) {
    double peak = 0;
    for (LONG i = 2 * from; i < 2 * to; ++i) peak = std::max(peak, std::fabs(static_cast<double>(v[static_cast<size_t>(i)])));
    return peak;
  }

  // Every band of the equalizer module at its lowest gain.
  static void EqualizerDown() {
    CAudioEffChain** chain = GetRealtimeChain(MODULE_KEY_EQUALIZER, 1);
    ASSERT_NE(chain, nullptr);
    CAudioEffect* eq = (*chain)->GetEffectAt(0);
    for (LONG b = 0; b < 10; ++b) eq->SetParameterValueById(b, -12.5f, 1, 1);
  }
};

TEST_F(ModuleChainsTest, EachKeyHasItsCachedChain) {
  EXPECT_EQ(GetRealtimeChain(MODULE_KEY_EQUALIZER, 0), nullptr);  // not built yet
  const struct {
    LONG key;
    std::vector<LONG> types;
  } cases[] = {
      {MODULE_KEY_EQUALIZER, {101}}, {MODULE_KEY_DYNAMICS, {84}},  {MODULE_KEY_STEREO, {171}},
      {MODULE_KEY_ECHO, {24, 46}},   {MODULE_KEY_DENOISER, {203}}, {MODULE_KEY_DEHISSER, {203}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    CAudioEffChain** slot = GetRealtimeChain(c.key, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Types(*slot), c.types);
    EXPECT_EQ(GetRealtimeChain(c.key, 0), slot);
    EXPECT_EQ(*GetRealtimeChain(c.key, 1), *slot);  // built once
  }
  // The noise modules use the compound with only their own member active.
  for (LONG key : {MODULE_KEY_DENOISER, MODULE_KEY_DEHISSER}) {
    const LONG wanted = key == MODULE_KEY_DENOISER ? 200 : 201;
    CAudioEffChain* compound = AsChain((*GetRealtimeChain(key, 0))->GetEffectAt(0));
    ASSERT_NE(compound, nullptr);
    for (LONG i = 0; i < compound->GetEffectCount(); ++i) {
      CAudioEffect* m = compound->GetEffectAt(i);
      EXPECT_EQ(m->CheckBypass(0) != 0, m->GetEffectType() != wanted) << key << " member " << m->GetEffectType();
    }
  }
  for (LONG key : {0L, 1L, 200L, 81L}) EXPECT_EQ(GetRealtimeChain(key, 1), nullptr) << key;
}

// The denoiser and dehisser modules: their chain holds the compound, never
// run; the module's editor is the wanted member's, which switches it on
// (making the compound's engine) and opens the FX rack with its module.
TEST_F(ModuleChainsTest, TheNoiseModulesOpenTheirMembersEditor) {
  for (LONG key : {MODULE_KEY_DENOISER, MODULE_KEY_DEHISSER}) {
    SCOPED_TRACE(key);
    trelvo::test::SetFxRackResult(1);
    CAudioEffChain** slot = ConfirmModuleChain(key);
    EXPECT_EQ(trelvo::test::LastFxRackModules(), 1);
    trelvo::test::SetFxRackResult(-1);
    ASSERT_NE(slot, nullptr);
    auto* compound = static_cast<CCompoundDenoisDehiss*>((*slot)->GetEffectAt(0));
    ASSERT_EQ(compound->GetEffectType(), 203);
    EXPECT_NE(compound->GetEngine(), nullptr);
    CAudioEffect* member = compound->FindMember(key == MODULE_KEY_DENOISER ? 200 : 201);
    EXPECT_TRUE(member->CheckOn(0) && !member->CheckBypass(0));
  }
}

TEST_F(ModuleChainsTest, TheModuleRunsOverTheRangeWithAnUndoStep) {
  ProjektInfo* w = Sine(20000);
  ASSERT_NE(w, nullptr);
  const std::vector<SHORT> before = Samples(w);
  EqualizerDown();
  trelvo::test::SetModuleEditorAnswer(1);
  w->pi_RangeInfo.ri_Left = 12000;  // marked right to left
  w->pi_RangeInfo.ri_Right = 5000;
  ASSERT_EQ(RunModuleChainOffline(w, MODULE_KEY_EQUALIZER), 1);
  const std::vector<SHORT> after = Samples(w);
  // Outside the range nothing changed; inside, the sine is much quieter
  // but still there.
  for (LONG i : {0L, 2 * 4999L + 1, 2 * 12000L, 2 * 19999L + 1}) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_LT(Peak(after, 6000, 12000), 0.4 * Peak(before, 6000, 12000));
  EXPECT_GT(Peak(after, 6000, 12000), 0.02 * Peak(before, 6000, 12000));
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 12000);
  // Undo brings the samples back.
  ASSERT_EQ(UndoWaveProject(w), 1);
  EXPECT_EQ(Samples(w), before);
}

TEST_F(ModuleChainsTest, WithoutARangeTheWholeProjectAndRefusalsChangeNothing) {
  ProjektInfo* w = Sine(8000);
  ASSERT_NE(w, nullptr);
  const std::vector<SHORT> before = Samples(w);
  EqualizerDown();
  // The editor cancelled, a key without a module, a VIP: nothing happens.
  trelvo::test::SetModuleEditorAnswer(0);
  EXPECT_EQ(RunModuleChainOffline(w, MODULE_KEY_EQUALIZER), 0);
  trelvo::test::SetModuleEditorAnswer(1);
  EXPECT_EQ(RunModuleChainOffline(w, 81), 0);
  EXPECT_EQ(Samples(w), before);
  EXPECT_EQ(w->pi_UndoStepCount, 0);  // no step was recorded
  ProjektInfo* v = Vip(1, 1000);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(RunModuleChainOffline(v, MODULE_KEY_EQUALIZER), 0);
  // No range: every frame, and the range stays unmarked.
  ASSERT_EQ(RunModuleChainOffline(w, MODULE_KEY_EQUALIZER), 1);
  const std::vector<SHORT> after = Samples(w);
  EXPECT_LT(Peak(after, 1000, 2000), 0.4 * Peak(before, 1000, 2000));
  EXPECT_LT(Peak(after, 7000, 8000), 0.4 * Peak(before, 7000, 8000));
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, w->pi_RangeInfo.ri_Right);
}

}  // namespace
