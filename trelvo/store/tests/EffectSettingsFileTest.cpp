// What a virtual project file keeps of its effects and of its objects'
// resampling: the built-in effects in an object's chain and in the master
// chain come back from a save and a reopen with every setting, switched on,
// off or bypassed as they were, and a second save is the same file; an
// object whose source has another sample rate is resampled again after a
// reopen, a stretched one keeps its stretch.
#include <cmath>
#include <string>
#include <vector>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/StoredEffects.h"
#include "trelvo/store/WaveProjectChunks.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

// The built-in kinds, one of each family (compressor, echo, delay,
// multi-tap, reverbs, parametric EQ, filter, graphic EQ, enhancer,
// karaoke).
constexpr LONG kKinds[] = {85, 47, 50, 55, 25, 23, 121, 124, 101, 171, 172};

// The compressors' meters (ids 6 to 9) change as they are read.
bool IsMeter(CAudioEffect* e, LONG id) {
  const LONG type = e->GetEffectType();
  return type >= 81 && type <= 88 && id >= 6 && id <= 9;
}

struct Settings {
  LONG type;
  WORD state;
  std::vector<std::pair<LONG, float>> values;
};

Settings SettingsOf(CAudioEffect* e) {
  Settings s{e->GetEffectType(), e->GetUserState(), {}};
  for (LONG p = 0; p < e->GetParameterCount(); ++p) {
    const LONG id = e->GetParameterId(p);
    if (!IsMeter(e, id)) s.values.emplace_back(id, e->GetParameterValueById(id));
  }
  return s;
}

std::vector<Settings> SettingsOf(CAudioEffChain* chain) {
  std::vector<Settings> v;
  for (LONG i = 0; chain && i < chain->GetEffectCount(); ++i) v.push_back(SettingsOf(chain->GetEffectAt(i)));
  return v;
}

// Every setting away from its default: a share of its range that differs
// from parameter to parameter.
void Unusual(CAudioEffect* e, int seed) {
  for (LONG p = 0; p < e->GetParameterCount(); ++p) {
    const LONG id = e->GetParameterId(p);
    float lo = 0, hi = 0, def = 0;
    if (IsMeter(e, id) || !e->GetParameterRangeById(id, &lo, &hi, &def) || !(hi > lo)) continue;
    const float share = 0.15f + 0.07f * static_cast<float>((seed + 3 * p) % 10);
    e->SetParameterValueById(id, lo + share * (hi - lo), 1, 1);
  }
}

CAudioEffChain** Slots(CAudioEffChain* first) {
  auto** a = static_cast<CAudioEffChain**>(MyGlobalAlloc(kEffectChainSlots * sizeof(void*), kChainArrayMemType));
  a[0] = first;
  a[1] = nullptr;
  return a;
}

class EffectSettingsFileTest : public ProjectFileFixture {
 protected:
  std::string Save(ProjektInfo* p, const std::string& name) {
    const std::string path = Path(name);
    EXPECT_EQ(WriteProjectFile(p, path.c_str(), 0, 1), 1) << name;
    return ReadFile(path);
  }
};

TEST_F(EffectSettingsFileTest, BuiltInEffectsKeepTheirSettingsThroughASaveAndReopen) {
  ProjektInfo* wave = MakeRamWave("drums", 100000, true, 3);
  ProjektInfo* vip = MakeVip(1);
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = AddObject(Track(vip, 0), wave, 0, 90000, 0);
  ASSERT_NE(o, nullptr);
  // The object's chain: every kind with unusual settings, the first ones
  // switched on, one of them bypassed.
  CAudioEffChain* chain = CreateAudioEffChain(kKinds, static_cast<LONG>(std::size(kKinds)));
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->GetEffectCount(), static_cast<LONG>(std::size(kKinds)));
  for (LONG i = 0; i < chain->GetEffectCount(); ++i) {
    CAudioEffect* e = chain->GetEffectAt(i);
    Unusual(e, static_cast<int>(i));
    if (i % 3 != 2) e->SwitchOn(1, 0, 0);
    if (i == 4) e->SwitchBypass(1, 0, 0);
  }
  o->ple_FXChains = Slots(chain);
  o->ple_FXChainCount = kEffectChainSlots;
  // The master's chain: a graphic EQ on a preset, a reverb and a compressor.
  const LONG master[] = {101, 24, 84};
  CAudioEffChain* m = CreateAudioEffChain(master, 3);
  ASSERT_NE(m, nullptr);
  m->GetEffectAt(0)->SelectPreset(2);  // "Hifi"
  m->GetEffectAt(0)->SwitchOn(1, 0, 0);
  Unusual(m->GetEffectAt(1), 7);
  m->GetEffectAt(1)->SwitchOn(1, 0, 0);
  Unusual(m->GetEffectAt(2), 4);
  FreeMixerChannelChains(&vip->pi_Master);
  vip->pi_Master.mc_Chains = Slots(m);
  vip->pi_Master.mc_ChainCount = kEffectChainSlots;
  const std::vector<Settings> objectBefore = SettingsOf(chain), masterBefore = SettingsOf(m);
  // The derived track state as the mixer keeps it (a load derives it too).
  RebuildProjectEffectStates(vip, 0);

  const std::string first = Save(vip, "effects.vip");
  ASSERT_FALSE(first.empty());
  ProjektInfo* loaded = Read(Path("effects.vip"));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded, vip);
  auto* lo = FirstEntry<PlayListEntry>(&Track(loaded, 0)->si_Objects);
  ASSERT_NE(lo, nullptr);
  ASSERT_GE(lo->ple_FXChainCount, 1);
  const std::vector<Settings> objectAfter = SettingsOf(lo->ple_FXChains[0]);
  ASSERT_GE(loaded->pi_Master.mc_ChainCount, 1);
  const std::vector<Settings> masterAfter = SettingsOf(loaded->pi_Master.mc_Chains[0]);
  ASSERT_EQ(objectAfter.size(), objectBefore.size());
  for (size_t i = 0; i < objectBefore.size(); ++i) {
    SCOPED_TRACE(objectBefore[i].type);
    EXPECT_EQ(objectAfter[i].type, objectBefore[i].type);
    EXPECT_EQ(objectAfter[i].state, objectBefore[i].state);
    EXPECT_EQ(objectAfter[i].values, objectBefore[i].values);
  }
  // The master chain comes back as it was stored, followed by the master
  // effects it lacked, in the master list's order.
  const std::vector<LONG> completed = {101, 24, 84, 235, 203, 305, 302, 236, 304, 147};
  ASSERT_EQ(masterAfter.size(), completed.size());
  for (size_t i = 0; i < completed.size(); ++i) EXPECT_EQ(masterAfter[i].type, completed[i]) << i;
  for (size_t i = 0; i < masterBefore.size(); ++i) {
    SCOPED_TRACE(masterBefore[i].type);
    EXPECT_EQ(masterAfter[i].state, masterBefore[i].state);
    EXPECT_EQ(masterAfter[i].values, masterBefore[i].values);
  }
  EXPECT_FLOAT_EQ(masterAfter[0].values[9].second, 5.2f);  // "Hifi", band 9
  // Reading did not count as a change, and the file on disk is as saved.
  EXPECT_EQ(ReadFile(Path("effects.vip")), first);
  // A save writes the completed chain; reading that adds nothing more, and
  // from then on a reopen and save gives the same file.
  Save(loaded, "effects.vip");
  ProjektInfo* again = Read(Path("effects.vip"));
  ASSERT_NE(again, nullptr);
  ASSERT_GE(again->pi_Master.mc_ChainCount, 1);
  const std::vector<Settings> masterAgain = SettingsOf(again->pi_Master.mc_Chains[0]);
  ASSERT_EQ(masterAgain.size(), completed.size());
  for (size_t i = 0; i < completed.size(); ++i) EXPECT_EQ(masterAgain[i].type, completed[i]) << i;
  const std::string third = Save(again, "effects.vip");
  ProjektInfo* last = Read(Path("effects.vip"));
  ASSERT_NE(last, nullptr);
  const std::string fourth = Save(last, "effects.vip");
  size_t at = 0;
  while (at < third.size() && at < fourth.size() && third[at] == fourth[at]) ++at;
  EXPECT_EQ(fourth.size(), third.size());
  EXPECT_TRUE(at == third.size() && at == fourth.size()) << "the fourth save differs at byte " << at;
}

TEST_F(EffectSettingsFileTest, AnOlderFilesMasterDistortionFlagBringsItsWrapperIntoTheChain) {
  // The master distortion of an older file is switched by its flag alone;
  // its wrapper joins the chain so the setting keeps acting, and it is
  // not added twice. Without the flag the chain stays the master list.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    ProjektInfo* vip = MakeVip(1, on ? "on.vip" : "off.vip");
    ASSERT_NE(vip, nullptr);
    MixerChannel& m = vip->pi_Master;
    if (on) m.mc_Flags |= MC_DISTORTION_ON;
    ConvertOldMasterSettings(vip);
    ConvertOldMasterSettings(vip);
    CAudioEffChain* chain = FirstChain(m.mc_Chains, m.mc_ChainCount);
    ASSERT_NE(chain, nullptr);
    LONG wrappers = 0;
    for (LONG i = 0; i < chain->GetEffectCount(); ++i) wrappers += chain->GetEffectAt(i)->GetEffectType() == 303;
    EXPECT_EQ(wrappers, on ? 1 : 0);
  }
}

TEST_F(EffectSettingsFileTest, ASourceAtAnotherRateIsResampledAgainAfterAReopen) {
  ProjektInfo* wave = MakeRamWave("take", 120000, true, 5);
  ProjektInfo* vip = MakeVip(2);
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(vip, nullptr);
  wave->pi_Rate = 48000;
  const double x = 48000.0 / vip->pi_Rate;
  ASSERT_NE(x, 1.0);
  // As placed, and stretched by 1.25 at its end edge.
  PlayListEntry* placed = AddObject(Track(vip, 0), wave, 0, 100000, 0);
  PlayListEntry* stretched = AddObject(Track(vip, 1), wave, 0, 80000, 0);
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(stretched, nullptr);
  placed->ple_RateFactor = placed->ple_SourceRateFactor = static_cast<float>(x);
  stretched->ple_SourceRateFactor = static_cast<float>(x);
  stretched->ple_RateFactor = static_cast<float>(1.25 * x);
  Save(vip, "rates.vip");
  ProjektInfo* loaded = Read(Path("rates.vip"));
  ASSERT_NE(loaded, nullptr);
  auto* a = FirstEntry<PlayListEntry>(&Track(loaded, 0)->si_Objects);
  auto* b = FirstEntry<PlayListEntry>(&Track(loaded, 1)->si_Objects);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(a->ple_SourceRateFactor, static_cast<float>(x));
  EXPECT_NEAR(ObjectStretch(a), 1.0, 1e-6);
  EXPECT_NEAR(ObjectStretch(b), 1.25, 1e-6);
  PrepareProjectResamplers(loaded);
  EXPECT_EQ(a->ple_PlayState.ops_ResampleMode, RESAMPLE_FIXED_RATIO);
  EXPECT_EQ(b->ple_PlayState.ops_ResampleMode, RESAMPLE_STRETCH);
  EXPECT_NEAR(ObjectPitchRatio(b), x, 1e-6);
  ReleaseProjectResamplers(loaded);
  EXPECT_EQ(a->ple_PlayState.ops_ResamplerBuffer, nullptr);
  EXPECT_EQ(b->ple_PlayState.ops_ResamplerBuffer, nullptr);
}

}  // namespace
