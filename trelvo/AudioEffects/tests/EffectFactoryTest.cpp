// Effects by type id: what the factory builds, with which preset, and the
// type names.
#include <gtest/gtest.h>

#include <string>

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/AudioEffects/VolumeEffect.h"

namespace {

TEST(EffectFactory, IdsTheFactoryBuildsOrRefuses) {
  // The last column says whether the effect starts switched on. Most ids start off, while 1, 121,
  // 192, 203, 302 and 306 start on.
  struct Case {
    LONG id;
    bool built;
    LONG kind;
    bool on;
  } cases[] = {
      {1, true, 2, true},    {3, true, 0, false},   {22, true, 0, false},  {30, true, 0, false},
      {43, true, 0, false},  {53, true, 0, false},  {55, true, 0, false},  {81, true, 0, false},
      {88, true, 0, false},  {101, true, 0, false}, {121, true, 0, true},  {127, true, 0, false},
      {147, true, 0, false}, {171, true, 0, false}, {172, true, 0, false}, {192, true, 0, true},
      {203, true, 3, true},  {235, true, 0, false}, {236, true, 0, false}, {302, true, 0, true},
      {306, true, 0, true},  {0, false, 0, false},  {2, false, 0, false},  {42, false, 0, false},
      {52, false, 0, false}, {54, false, 0, false}, {89, false, 0, false}, {200, false, 0, false},
      {201, false, 0, false}, {300, false, 0, false}, {500, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CAudioEffect* e = CreateAudioEffect(c.id);
    ASSERT_EQ(e != nullptr, c.built);
    // A refused id yields a null pointer, and everything below needs an effect.
    if (!e) continue;
    EXPECT_EQ(e->GetEffectType(), c.id);
    EXPECT_EQ(e->GetEffectKind(), c.kind);
    EXPECT_EQ((e->GetUserState() & USER_OFF) == 0, c.on);
    EXPECT_EQ(e->GetStateByte(), EFFECT_OPENED);
    // The caller gets the only reference, so the one CloseEffect below is enough.
    EXPECT_EQ(e->GetReferenceCount(), 1);
    // A fresh effect counts as unchanged.
    EXPECT_FALSE(e->CheckChangedState(0, 1));
    EXPECT_EQ(e->CloseEffect(), 0);
  }
}

TEST(EffectFactory, TypeNames) {
  // The name table and the factory do not cover the same ids. 42 and 200 have names although the
  // factory refuses them, while 192 and 302 are built although the table does not know them.
  const std::pair<LONG, const char*> names[] = {
      {0, "Audio Effect"},      {1, "Audio Effect Chain"}, {3, "no effect"},     {24, "reverb"},
      {30, "Metallic"},         {42, "Echo with Feedback"}, {50, "normal"},      {85, "normal"},
      {95, "gate"},             {147, "Resample Effect"},  {192, "unknown Effect ID"},
      {200, "Denoiser"},        {203, "Denoiser/Dehisser/FFT Filter"},          {236, "Dynamics"},
      {302, "unknown Effect ID"}, {306, "unknown Effect ID"}, {2, "unknown Effect ID"}, {9999, "unknown Effect ID"}};
  for (const auto& n : names) EXPECT_STREQ(GetAudioEffectTypeName(n.first), n.second) << n.first;
  // An effect's own name: the table's, or its class's.
  CAudioEffect* chain = CreateAudioEffect(1);
  EXPECT_STREQ(chain->GetTypeName(), "Audio Effect Chain");
  chain->CloseEffect();
  CAudioEffect* eq = CreateAudioEffect(302);
  // The table has no name for 302, so this one comes from the effect's class. Code that wants to
  // show a name should ask the effect and not the table.
  EXPECT_STREQ(eq->GetTypeName(), "Equalizer");
  eq->CloseEffect();
}

TEST(EffectFactory, TheStartPresetByPosition) {
  // The position depends on the type id alone, without an effect: 89 gets an answer although the
  // factory builds no such effect.
  const LONG positions[][2] = {{24, 0}, {26, 2}, {30, 6}, {84, 0}, {88, 4}, {101, 0}, {22, 1}, {89, 1}, {192, 1}};
  for (const auto& p : positions) EXPECT_EQ(StartPresetPosition(p[0]), p[1]) << p[0];
  struct Case {
    int presets;
    LONG position;
    float value;  // what the parameter holds afterwards (-1 when no preset was applied)
    bool isDefault;
  } cases[] = {{4, 2, 2.0f, false}, {4, 0, 0.0f, false}, {4, 1, 1.0f, true}, {2, 3, 1.0f, true}, {1, 3, -1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presets << " " << c.position);
    CAudioEffect e(0, 3);
    e.DefineParameter(0, "x", -1.0f, 10.0f, -1.0f);
    for (int i = 0; i < c.presets; ++i) {
      // Each preset holds its own index as its value, so the parameter tells afterwards which one
      // was applied. The parameter's own default of -1 matches none of them.
      const float v[] = {static_cast<float>(i)};
      e.AddPreset("p", v);
    }
    SelectStartPreset(&e, c.position);
    EXPECT_EQ(e.GetParameterValue(0), c.value);
    EXPECT_EQ(e.TestStateFlag(EFFECT_DEFAULT) != 0, c.isDefault);
    // Choosing the start preset must not count as a change by the user.
    EXPECT_FALSE(e.CheckChangedState(0, 0));
  }
  // The volume effect has no presets: nothing is applied and it stays default.
  CAudioEffect* v = CreateAudioEffect(192);
  EXPECT_TRUE(v->TestStateFlag(EFFECT_DEFAULT));
  EXPECT_EQ(v->GetPresetCount(), 0);
  v->CloseEffect();
  // The noise compound: its three parameter groups, none on.
  CAudioEffect* c = CreateAudioEffect(203);
  auto* compound = AsChain(c);
  ASSERT_NE(compound, nullptr);
  EXPECT_EQ(compound->GetEffectCount(), 3);
  for (LONG i = 0; i < 3; ++i) {
    CAudioEffect* m = compound->GetEffectAt(i);
    // The members have the types 200 to 202. The factory refuses 200 and 201 when asked for them
    // directly, so they are reached through the compound.
    EXPECT_EQ(m->GetEffectType(), 200 + i);
    EXPECT_EQ(m->GetEffectKind(), EFFECT_KIND_VIRTUAL);
    EXPECT_FALSE(m->CheckOn(0));
  }
  EXPECT_FALSE(c->CheckOn(0));  // a compound is on only with a member on
  // The compound has no switch of its own that decides here: CheckOn follows the members, and
  // turning on the middle one is enough.
  compound->GetEffectAt(1)->SwitchOn(1, 0, 0);
  EXPECT_TRUE(c->CheckOn(0));
  c->CloseEffect();
}

TEST(EffectFactory, ChainsFromTypeLists) {
  // Of the six ids, 0 is skipped and 42 is refused, which leaves 147, 192, 3 and 304 in the order
  // given.
  const LONG ids[] = {147, 0, 192, 3, 42, 304};
  EXPECT_EQ(CreateAudioEffChain(nullptr, 3), nullptr);
  EXPECT_EQ(CreateAudioEffChain(ids, 0), nullptr);
  CAudioEffChain* chain = CreateAudioEffChain(ids, 6);
  ASSERT_NE(chain, nullptr);
  // Zero ids are skipped, and so is an id the factory does not build.
  std::vector<LONG> types;
  // FindNextEff is given no position, so the chain itself remembers where the walk stands. The
  // walk is enclosed by BeginIteration and EndIteration, and both Find calls have to get the same
  // arguments.
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) types.push_back(e->GetEffectType());
  chain->EndIteration();
  EXPECT_EQ(types, (std::vector<LONG>{147, 192, 3, 304}));
  EXPECT_EQ(chain->GetEffectType(), 1);
  EXPECT_EQ(chain->CloseEffect(), 0);
}

TEST(EffectFactory, TheEmptySlotPlaceholder) {
  CAudioEffect* e = CreateAudioEffect(3);
  // The whole state is compared, so no bit besides USER_OFF may be set. Of the effect flags only
  // the low byte matters.
  EXPECT_EQ(e->GetUserState(), USER_OFF);
  EXPECT_EQ(e->GetEffectFlags() & 0xFF, 3);
  EXPECT_EQ(e->GetParameterCount(), 0);
  EXPECT_EQ(e->GetPresetCount(), 0);
  e->CloseEffect();
}

}  // namespace
