// Chains that are effects: membership, search, switches, play states and
// processing of their members, synchronously and by pulling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trelvo/AudioEffects/tests/EffectTestSupport.h"

namespace {

using fxtest::GainEffect;
using fxtest::Ramp;
using fxtest::RampSource;

std::vector<LONG> Types(CAudioEffChain* chain) {
  std::vector<LONG> t;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) t.push_back(e->GetEffectType());
  chain->EndIteration();
  return t;
}

CAudioEffChain* NewChain() { return static_cast<CAudioEffChain*>(CreateAudioEffect(1)); }

// A chain of gain effects typed 501, 502, ... with the given gains.
CAudioEffChain* GainChain(std::initializer_list<float> gains) {
  CAudioEffChain* c = NewChain();
  LONG type = 501;
  for (float g : gains) c->AddEffect(new GainEffect(g, 3, type++));
  return c;
}

TEST(EffectChain, Inserting) {
  CAudioEffChain* c = GainChain({1, 1});
  auto* a = c->GetEffectAt(0);
  auto* b = c->GetEffectAt(1);
  c->CheckChangedState(1, 0);
  EXPECT_EQ(c->AddEffectAtPosition(new GainEffect(1, 3, 600), nullptr, 1), 0);  // no position: the front
  EXPECT_TRUE(c->CheckChangedState(1, 0));
  EXPECT_EQ(c->AddEffectAtPosition(new GainEffect(1, 3, 601), a, 1), 0);
  EXPECT_EQ(c->AddEffectAtPosition(new GainEffect(1, 3, 602), b, 0), 0);
  EXPECT_EQ(c->AddEffectAtPosition(new GainEffect(1, 3, 603), c->GetEffectAt(0), 0), 0);  // before the first
  EXPECT_EQ(Types(c), (std::vector<LONG>{603, 600, 501, 601, 602, 502}));
  // Inserting a member again moves it.
  EXPECT_EQ(c->AddEffectAtPosition(a, nullptr, 0), 0);
  EXPECT_EQ(Types(c), (std::vector<LONG>{501, 603, 600, 601, 602, 502}));
  // A chain goes into a plain chain with a position nowhere.
  CAudioEffChain* sub = NewChain();
  EXPECT_EQ(c->AddEffectAtPosition(sub, b, 1), 0);
  EXPECT_EQ(c->IndexOfEffect(sub), -1);
  sub->CloseEffect();
  // Next to a noise facade means next to its compound.
  CAudioEffect* compound = CreateAudioEffect(EFFECT_NOISE_COMPOUND);
  ASSERT_EQ(c->AddEffect(compound), 0);
  EXPECT_EQ(c->AddEffectAtPosition(new GainEffect(1, 3, 604), AsChain(compound)->GetEffectAt(1), 0), 0);
  EXPECT_EQ(c->IndexOfEffect(compound), 7);
  EXPECT_EQ(c->GetEffectAt(6)->GetEffectType(), 604);
  EXPECT_EQ(compound->GetReferenceCount(), 1);  // the position's reference was given back
  // New effects by type id: refused ids and ids that find no place go.
  EXPECT_EQ(c->AddNewEffect(42, nullptr, 0), -2);
  EXPECT_EQ(c->AddNewEffect(192, nullptr, 1), 0);
  EXPECT_EQ(c->GetEffectAt(0)->GetEffectType(), 192);
  EXPECT_EQ(c->AddNewEffect(1, b, 1), -2);
  EXPECT_EQ(c->GetEffectCount(), 9);
  EXPECT_EQ(c->AddEffect(nullptr), -2);
  EXPECT_EQ(c->AddEffectAtPosition(nullptr, b, 1), -2);
  c->CloseEffect();
}

TEST(EffectChain, InsertingIntoMemberChainsAndBesidePositionsNotFound) {
  CAudioEffChain* c = NewChain();
  CAudioEffChain* sub = GainChain({1, 1});  // 501, 502
  CAudioEffect* inner = sub->GetEffectAt(0);
  auto* z = new GainEffect(1, 3, 600);
  c->AddEffect(z);
  c->AddEffect(sub);
  // A plain effect with a position inside the member chain goes there.
  EXPECT_EQ(c->AddEffectAtPosition(new GainEffect(1, 3, 700), inner, 1), 0);
  EXPECT_EQ(Types(sub), (std::vector<LONG>{501, 700, 502}));
  EXPECT_EQ(Types(c), (std::vector<LONG>{600, 1}));
  // A position that no chain holds: the end with `after`, else the front
  // (the member chain, asked first, takes it).
  GainEffect stranger(1, 3, 999);
  EXPECT_EQ(c->AddEffectAtPosition(new GainEffect(1, 3, 701), &stranger, 1), 0);
  EXPECT_EQ(Types(sub), (std::vector<LONG>{501, 700, 502, 701}));
  CAudioEffChain* plain = GainChain({1, 1});
  EXPECT_EQ(plain->AddEffectAtPosition(new GainEffect(1, 3, 702), &stranger, 1), 0);
  EXPECT_EQ(plain->AddEffectAtPosition(new GainEffect(1, 3, 703), &stranger, 0), 0);
  EXPECT_EQ(Types(plain), (std::vector<LONG>{703, 501, 502, 702}));
  // The first member again behind the last: moved, not doubled.
  EXPECT_EQ(plain->AddEffectAtPosition(plain->GetEffectAt(0), plain->GetEffectAt(3), 1), 0);
  EXPECT_EQ(Types(plain), (std::vector<LONG>{501, 502, 702, 703}));
  // A facade goes into its compound (the position it names stands for the
  // compound, so it goes to the compound's end).
  CAudioEffect* compound = CreateAudioEffect(EFFECT_NOISE_COMPOUND);
  plain->AddEffect(compound);
  auto* facade = new CNoiseFacadeStandIn(compound, 202);
  EXPECT_EQ(plain->AddEffectAtPosition(facade, AsChain(compound)->GetEffectAt(0), 1), 0);
  EXPECT_EQ(Types(AsChain(compound)), (std::vector<LONG>{200, 201, 202, 202}));
  EXPECT_EQ(stranger.GetReferenceCount(), 1);
  plain->CloseEffect();
  c->CloseEffect();
}

TEST(EffectChain, MembersJoiningAPlayingChainPlayGlobally) {
  CAudioEffChain* c = GainChain({1});
  ASSERT_EQ(c->GlobalPlayStart(), 0);
  EXPECT_TRUE(c->GetEffectAt(0)->TestStateFlag(EFFECT_GLOBAL_PLAYING));
  auto* added = new GainEffect(1, 3, 601);
  c->AddEffect(added);
  EXPECT_TRUE(added->TestStateFlag(EFFECT_GLOBAL_PLAYING));
  auto* placed = new GainEffect(1, 3, 602);
  c->AddEffectAtPosition(placed, nullptr, 0);
  EXPECT_TRUE(placed->TestStateFlag(EFFECT_GLOBAL_PLAYING));
  auto* replacing = new GainEffect(1, 3, 603);
  c->ReplaceEffect(added, replacing, 1);
  EXPECT_TRUE(replacing->TestStateFlag(EFFECT_GLOBAL_PLAYING));
  // A facade is never started on its own.
  CAudioEffect* compound = CreateAudioEffect(EFFECT_NOISE_COMPOUND);
  ASSERT_EQ(AsChain(compound)->GlobalPlayStart(), 0);
  auto* facade = new CNoiseFacadeStandIn(compound, 201);
  AsChain(compound)->AddEffect(facade);
  EXPECT_FALSE(facade->TestStateFlag(EFFECT_GLOBAL_PLAYING));
  compound->CloseEffect();
  // A member playing locally is stopped with the chain's local play when the
  // chain changes.
  c->SetFormatProperty(4, 7);
  c->SetFormatProperty(5, 7);
  ASSERT_EQ(c->LocalPlayStart(), 0);
  c->AddEffect(new GainEffect(1, 3, 604));
  EXPECT_FALSE(c->TestStateFlag(EFFECT_LOCAL_PLAYING));
  EXPECT_FALSE(placed->TestStateFlag(EFFECT_LOCAL_PLAYING));
  c->CloseEffect();
}

TEST(EffectChain, NullArgumentsChangeNothing) {
  CAudioEffChain* c = GainChain({1, 1});
  CAudioEffect* a = c->GetEffectAt(0);
  auto* x = new GainEffect(1, 3, 700);
  EXPECT_EQ(c->ReplaceEffect(nullptr, x, 1), nullptr);
  EXPECT_EQ(c->ReplaceEffect(a, nullptr, 1), nullptr);
  EXPECT_EQ(c->InterchangeTwoEffects(nullptr, a), -2);
  c->RemoveEffect(nullptr);
  c->DoEffect(nullptr, 64);
  EXPECT_EQ(c->FillAudioBuffer(nullptr, 64), -3);
  float block[4] = {};
  EXPECT_EQ(c->FillAudioBuffer(block, 0), -3);
  EXPECT_EQ(c->DoAsynchronEffect(block, 0, nullptr), -3);
  EXPECT_EQ(Types(c), (std::vector<LONG>{501, 502}));
  // Requests that are not a member's are answered without filling.
  AsynchSourceRecord record{};
  record.asr_Kind = PULL_OBJECT_SOURCE;
  record.asr_Request.ep_Buffer = block;
  record.asr_Request.ep_Bytes = 16;
  EXPECT_EQ(CAudioEffChain::FillMemberInput(&record.asr_Request), 0);
  record.asr_Kind = PULL_CHAIN_MEMBER;
  record.asr_Request.ep_Bytes = 0;
  EXPECT_EQ(CAudioEffChain::FillMemberInput(&record.asr_Request), 0);
  record.asr_Request.ep_Bytes = 16;
  EXPECT_EQ(CAudioEffChain::FillMemberInput(&record.asr_Request), 0);  // no chain
  x->CloseEffect();
  c->CloseEffect();
}

TEST(EffectChain, SwappingAndReplacing) {
  CAudioEffChain* c = GainChain({1, 1, 1, 1});
  CAudioEffect* m[4];
  for (int i = 0; i < 4; ++i) m[i] = c->GetEffectAt(i);
  EXPECT_EQ(c->InterchangeTwoEffects(m[3], m[0]), 0);
  EXPECT_EQ(Types(c), (std::vector<LONG>{504, 502, 503, 501}));
  EXPECT_EQ(c->InterchangeTwoEffects(m[1], m[1]), 0);  // one place down
  EXPECT_EQ(Types(c), (std::vector<LONG>{504, 503, 502, 501}));
  EXPECT_EQ(c->InterchangeTwoEffects(m[0], nullptr), -2);
  GainEffect stranger;
  EXPECT_EQ(c->InterchangeTwoEffects(m[0], &stranger), -2);
  for (CAudioEffect* e : m) EXPECT_EQ(e->GetReferenceCount(), 1);
  CAudioEffect* compound = CreateAudioEffect(EFFECT_NOISE_COMPOUND);
  EXPECT_EQ(AsChain(compound)->InterchangeTwoEffects(AsChain(compound)->GetEffectAt(0), AsChain(compound)->GetEffectAt(1)), -1);
  compound->CloseEffect();
  // Replace: in place, the old one closed on request.
  m[2]->DuplicateEffect(0);  // held by the test as well
  auto* fresh = new GainEffect(1, 3, 700);
  EXPECT_EQ(c->ReplaceEffect(m[2], fresh, 1), fresh);
  EXPECT_EQ(Types(c), (std::vector<LONG>{504, 700, 502, 501}));
  EXPECT_EQ(m[2]->GetReferenceCount(), 1);
  // An old effect that is not a member: null, nothing changes but the mark.
  c->CheckChangedState(1, 0);
  auto* other = new GainEffect(1, 3, 701);
  EXPECT_EQ(c->ReplaceEffect(m[2], other, 0), nullptr);
  EXPECT_EQ(Types(c), (std::vector<LONG>{504, 700, 502, 501}));
  EXPECT_TRUE(c->CheckChangedState(0, 0));
  m[2]->CloseEffect();
  other->CloseEffect();
  // By index and type id; inside a plain sub-chain.
  EXPECT_NE(c->ReplaceEffect(1, 192, 1), nullptr);
  EXPECT_EQ(c->ReplaceEffect(9, 192, 1), nullptr);
  EXPECT_EQ(c->ReplaceEffectById(nullptr, 192, 1), nullptr);
  CAudioEffChain* sub = GainChain({1});
  CAudioEffect* inner = sub->GetEffectAt(0);
  c->AddEffect(sub);
  auto* deep = new GainEffect(1, 3, 702);
  EXPECT_EQ(c->ReplaceEffect(inner, deep, 1), deep);
  EXPECT_EQ(Types(sub), (std::vector<LONG>{702}));
  EXPECT_EQ(Types(c), (std::vector<LONG>{504, 192, 502, 501, 1}));
  c->CloseEffect();
}

TEST(EffectChain, RemovingAndClosing) {
  CAudioEffChain* c = GainChain({1, 1, 1});
  CAudioEffect* middle = c->GetEffectAt(1);
  CAudioEffect* last = c->GetEffectAt(2);
  last->DuplicateEffect(0);
  c->SetFormatProperty(4, 7);
  c->SetFormatProperty(5, 7);
  ASSERT_EQ(c->LocalPlayStart(), 0);
  c->RemoveEffect(middle);  // unlinked, still the caller's
  EXPECT_FALSE(c->TestStateFlag(EFFECT_LOCAL_PLAYING | EFFECT_GLOBAL_PLAYING));
  EXPECT_EQ(Types(c), (std::vector<LONG>{501, 503}));
  EXPECT_EQ(middle->GetReferenceCount(), 1);
  middle->CloseEffect();
  // Closing the chain releases its reference on each member.
  EXPECT_EQ(c->CloseEffect(), 0);
  EXPECT_EQ(last->GetReferenceCount(), 1);
  last->CloseEffect();
  CAudioEffChain* d = GainChain({1, 1});
  d->RemoveAll();
  EXPECT_EQ(d->GetEffectCount(), 0);
  d->CloseEffect();
}

TEST(EffectChain, SearchingMembersAndSubChains) {
  CAudioEffChain* c = NewChain();
  auto* first = new GainEffect(1, 3, 101);
  CAudioEffChain* sub = NewChain();
  auto* reverb = new GainEffect(1, 3, 24);
  auto* hidden = new GainEffect(1, 3, 110);
  hidden->SetEffectFlags(EFFECT_HIDDEN);
  sub->AddEffect(reverb);
  sub->AddEffect(hidden);
  CAudioEffect* compound = CreateAudioEffect(EFFECT_NOISE_COMPOUND);
  auto* last = new GainEffect(1, 3, 118);
  EXPECT_EQ(c->FindFirstEff(4, 0), nullptr);
  c->AddEffect(first);
  c->AddEffect(sub);
  c->AddEffect(compound);
  c->AddEffect(last);
  auto all = [&](LONG category, DWORD flags) {
    std::vector<CAudioEffect*> found;
    c->BeginIteration();
    for (CAudioEffect* e = c->FindFirstEff(category, flags); e; e = c->FindNextEff(category, flags)) found.push_back(e);
    c->EndIteration();
    return found;
  };
  EXPECT_EQ(all(100, 0), (std::vector<CAudioEffect*>{first, hidden, last}));
  EXPECT_EQ(all(100, FIND_VISIBLE), (std::vector<CAudioEffect*>{first, last}));
  EXPECT_EQ(all(21, 0), (std::vector<CAudioEffect*>{reverb}));
  EXPECT_EQ(all(4, 0), (std::vector<CAudioEffect*>{first, sub, compound, last}));
  EXPECT_EQ(all(201, FIND_VISIBLE), (std::vector<CAudioEffect*>{AsChain(compound)->GetEffectAt(1)}));
  EXPECT_EQ(all(203, 0).front(), compound);
  // The first member even when hidden.
  first->SetEffectFlags(EFFECT_HIDDEN);
  EXPECT_EQ(c->FindFirstEff(4, FIND_VISIBLE), first);
  // A search inside the loop of another search goes on at the right member.
  std::vector<CAudioEffect*> outer;
  c->BeginIteration();
  for (CAudioEffect* e = c->FindFirstEff(100, 0); e; e = c->FindNextEff(100, 0)) {
    outer.push_back(e);
    c->BeginIteration();
    for (CAudioEffect* x = c->FindFirstEff(4, 0); x; x = c->FindNextEff(4, 0)) {
    }
    c->EndIteration();
  }
  c->EndIteration();
  EXPECT_EQ(outer, (std::vector<CAudioEffect*>{first, hidden, last}));
  c->CloseEffect();
}

TEST(EffectChain, SwitchesOfChainsAndMembers) {
  CAudioEffChain* empty = NewChain();
  EXPECT_TRUE(empty->CheckOn(0));
  EXPECT_FALSE(empty->CheckOn(1));
  EXPECT_FALSE(empty->CheckBypass(1));
  empty->CloseEffect();
  CAudioEffChain* c = NewChain();
  auto* a = new GainEffect(1, 3, 22);
  auto* b = new GainEffect(1, 0x203, 101);  // cannot be switched off
  auto* d = new GainEffect(1, 3, 203);
  c->AddEffect(a);
  c->AddEffect(b);
  c->AddEffect(d);
  // Members in order, stopping at the first that refuses.
  EXPECT_FALSE(c->SwitchOn(0, 0, 0));
  EXPECT_FALSE(a->CheckOn(0));
  EXPECT_TRUE(b->CheckOn(0));
  EXPECT_TRUE(d->CheckOn(0));
  EXPECT_TRUE(c->CheckOn(1));
  EXPECT_EQ(c->GetEffectGroup(), 3 + 10);  // the members that are on
  // Chain only: the chain's own state.
  EXPECT_TRUE(c->SwitchOn(0, 1, 0));
  EXPECT_FALSE(c->CheckOn(1));
  EXPECT_TRUE(b->CheckOn(0));
  c->SwitchOn(1, 1, 0);
  EXPECT_TRUE(c->SwitchBypass(1, 0, 0));
  EXPECT_TRUE(c->CheckBypass(1));
  EXPECT_FALSE(c->CheckBypass(0));
  b->SwitchBypass(0, 0, 0);
  EXPECT_FALSE(c->CheckBypass(1));
  // Changes: the members' marks are read and cleared with the chain's.
  c->CheckChangedState(1, 1);
  EXPECT_FALSE(c->CheckChangedState(0, 1));
  d->SetParameterValue(0, 2.0f, 0, 0);
  EXPECT_FALSE(c->CheckChangedState(0, 0));
  EXPECT_TRUE(c->CheckChangedState(1, 1));
  EXPECT_FALSE(d->CheckChangedState(0, 0));
  // Remembered switches come back for every member that remembers.
  c->SwitchOn(1, 0, 0);
  c->SwitchOn(0, 0, 1);
  c->SwitchOn(1, 0, 0);
  c->SwitchOn(0, 0, 0);
  EXPECT_TRUE(c->RestoreOnOff());
  EXPECT_TRUE(a->CheckOn(0));
  EXPECT_TRUE(d->CheckOn(0));
  c->CloseEffect();
}

// A member that refuses its start when told, and logs its stops.
struct Logged : GainEffect {
  Logged(int n, std::vector<std::string>* log) : GainEffect(1, 3, 500 + n), n(n), log(log) {}
  int LocalPlayStart() override { return refuseLocal ? -2 : GainEffect::LocalPlayStart(); }
  int LocalPlayStop() override {
    if (TestStateFlag(EFFECT_LOCAL_PLAYING)) log->push_back("local stop " + std::to_string(n));
    return GainEffect::LocalPlayStop();
  }
  int GlobalPlayStart() override { return refuseGlobal ? -6 : GainEffect::GlobalPlayStart(); }
  int GlobalPlayStop() override {
    if (TestStateFlag(EFFECT_GLOBAL_PLAYING)) log->push_back("global stop " + std::to_string(n));
    return GainEffect::GlobalPlayStop();
  }
  int n;
  std::vector<std::string>* log;
  bool refuseLocal = false, refuseGlobal = false;
};

TEST(EffectChain, AFailedStartUnwindsTheMembersBefore) {
  for (bool local : {true, false}) {
    SCOPED_TRACE(local);
    std::vector<std::string> log;
    CAudioEffChain* c = NewChain();
    Logged* m[4];
    for (int i = 0; i < 4; ++i) c->AddEffect(m[i] = new Logged(i, &log));
    (local ? m[2]->refuseLocal : m[2]->refuseGlobal) = true;
    c->SetFormatProperty(4, 7);
    c->SetFormatProperty(5, 7);
    EXPECT_NE(local ? c->LocalPlayStart() : c->GlobalPlayStart(), 0);
    const std::string kind = local ? "local stop " : "global stop ";
    EXPECT_EQ(log, (std::vector<std::string>{kind + "1", kind + "0"}));
    EXPECT_FALSE(c->TestStateFlag(local ? EFFECT_LOCAL_PLAYING : EFFECT_GLOBAL_PLAYING));
    for (Logged* e : m) EXPECT_FALSE(e->TestStateFlag(local ? EFFECT_LOCAL_PLAYING : EFFECT_GLOBAL_PLAYING)) << e->n;
    m[2]->refuseLocal = m[2]->refuseGlobal = false;
    c->CloseEffect();
  }
}

TEST(EffectChain, SynchronousProcessingSkipsSwitchedMembers) {
  CAudioEffChain* c = GainChain({2, 3, 5, 7});
  c->GetEffectAt(1)->SwitchBypass(1, 0, 0);
  c->GetEffectAt(2)->SwitchOn(0, 0, 0);
  c->SetFormatProperty(4, 7);
  c->SetFormatProperty(5, 7);
  ASSERT_EQ(c->LocalPlayStart(), 0);
  // The chain's own switches are not asked here.
  c->SwitchOn(0, 1, 0);
  std::vector<float> block = {1, -1, 0.5f, 2};
  c->DoEffect(block.data(), 16);
  EXPECT_EQ(block, (std::vector<float>{14, -14, 7, 28}));
  EXPECT_EQ(static_cast<GainEffect*>(c->GetEffectAt(1))->calcs, 0);
  c->CloseEffect();
}

TEST(EffectChain, PullingThroughTheMembers) {
  struct Case {
    const char* name;
    std::initializer_list<float> gains;
    int off;  // member switched off, -1 none
    float result;
  } cases[] = {{"all on", {2, 3, 0.5f}, -1, 3.0f},
               {"one off passes its input", {2, 3, 0.5f}, 1, 1.0f},
               {"one member", {4}, -1, 4.0f},
               {"all off: the chain passes its input", {2}, 0, 1.0f},
               {"empty", {}, -1, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAudioEffChain* chain = GainChain(c.gains);
    if (c.off >= 0) chain->GetEffectAt(c.off)->SwitchOn(0, 0, 0);
    RampSource src;
    std::vector<float> all;
    for (int block = 0; block < 3; ++block) {
      std::vector<float> out(32);
      ASSERT_EQ(chain->FillAudioBufferAsynchron(out.data(), 128, &src.pull, PULL_OBJECT_SOURCE, block * 16, 7, 7,
                                                &RampSource::Fill),
                0);
      all.insert(all.end(), out.begin(), out.end());
    }
    std::vector<float> expected = Ramp(0, 96);
    for (float& x : expected) x *= c.result;
    EXPECT_EQ(all, expected);
    EXPECT_EQ(src.calls, 3);  // one pull of the chain's source per block
    // The members were started with the chain's source path.
    for (LONG i = 0; i < chain->GetEffectCount(); ++i) {
      CAudioEffect* m = chain->GetEffectAt(i);
      EXPECT_TRUE(m->TestStateFlag(EFFECT_LOCAL_PLAYING));
      ASSERT_NE(m->GetAsynchSource(), nullptr);
      EXPECT_EQ(m->GetAsynchSource()->asr_Kind, PULL_CHAIN_MEMBER);
      LONG in = 0, out = 0;
      m->GetFormatProperty(4, &in);
      m->GetFormatProperty(5, &out);
      EXPECT_EQ(in, 7);
      EXPECT_EQ(out, 7);
    }
    chain->LocalPlayStop();
    EXPECT_FALSE(chain->TestStateFlag(EFFECT_LOCAL_PLAYING));
    chain->CloseEffect();
  }
}

// 16-bit input, float output: the members work on 16-bit samples and the
// last one's block is widened to the chain's output format.
TEST(EffectChain, FormatsAreNegotiatedAlongTheChain) {
  struct Source16 {
    EffectPull pull{};
    static int Fill(EffectPull* r) {
      auto* s = static_cast<SHORT*>(r->ep_Buffer);
      for (LONG i = 0; i < r->ep_Bytes / 2; ++i) s[i] = static_cast<SHORT>(64 * (i + 1));
      return r->ep_Format == 6 ? 1 : -1;
    }
  } src;
  CAudioEffChain* c = GainChain({2, 3});
  std::vector<float> out(32);
  ASSERT_EQ(c->FillAudioBufferAsynchron(out.data(), 128, &src.pull, PULL_OBJECT_SOURCE, 0, 6, 7, &Source16::Fill), 0);
  for (LONG i = 0; i < 32; ++i) EXPECT_EQ(out[i], 6.0f * 64 * (i + 1) / 32768.0f) << i;
  LONG formats[4] = {};
  c->GetEffectAt(0)->GetFormatProperty(4, &formats[0]);
  c->GetEffectAt(0)->GetFormatProperty(5, &formats[1]);
  c->GetEffectAt(1)->GetFormatProperty(4, &formats[2]);
  c->GetEffectAt(1)->GetFormatProperty(5, &formats[3]);
  EXPECT_EQ(std::vector<LONG>(formats, formats + 4), (std::vector<LONG>{6, 6, 6, 7}));
  c->CloseEffect();
  // A chain that only passes its input on widens it itself.
  CAudioEffChain* empty = NewChain();
  ASSERT_EQ(empty->FillAudioBufferAsynchron(out.data(), 128, &src.pull, PULL_OBJECT_SOURCE, 0, 6, 7, &Source16::Fill), 0);
  for (LONG i = 0; i < 32; ++i) EXPECT_EQ(out[i], 64.0f * (i + 1) / 32768.0f) << i;
  empty->CloseEffect();
}

// A bypassed chain bypasses its members for each block it delivers, and
// leaves their switches as they were.
TEST(EffectChain, ABypassedChainBypassesItsMembersForTheCall) {
  CAudioEffChain* c = GainChain({2, 3});
  for (LONG i = 0; i < 2; ++i) static_cast<GainEffect*>(c->GetEffectAt(i))->honourBypass = true;
  RampSource src;
  std::vector<float> out(32);
  ASSERT_EQ(c->FillAudioBufferAsynchron(out.data(), 128, &src.pull, PULL_OBJECT_SOURCE, 0, 7, 7, &RampSource::Fill), 0);
  EXPECT_EQ(out, [] {
    auto v = Ramp(0, 32);
    for (float& x : v) x *= 6.0f;
    return v;
  }());
  c->SwitchBypass(1, 1, 0);
  ASSERT_EQ(c->FillAudioBufferAsynchron(out.data(), 128, &src.pull, PULL_OBJECT_SOURCE, 16, 7, 7, &RampSource::Fill), 0);
  EXPECT_EQ(out, Ramp(32, 32));
  for (LONG i = 0; i < 2; ++i) EXPECT_FALSE(c->GetEffectAt(i)->CheckBypass(0)) << i;
  c->CloseEffect();
}

TEST(EffectChain, DuplicatingAChain) {
  CAudioEffChain* c = GainChain({2, 3});
  c->GetEffectAt(1)->SwitchOn(0, 0, 0);
  EXPECT_EQ(c->DuplicateEffect(0), c);
  EXPECT_EQ(c->GetReferenceCount(), 2);
  c->CloseEffect();
  // GainEffect types are not the factory's: a deep copy cannot be made.
  EXPECT_EQ(c->DuplicateEffect(4), nullptr);
  c->CloseEffect();
  // A chain of factory effects is copied member by member.
  const LONG ids[] = {192, 147, 302};
  CAudioEffChain* f = CreateAudioEffChain(ids, 3);
  f->GetEffectAt(0)->SetParameterValue(0, -6.0f, 1, 0);
  f->GetEffectAt(2)->SwitchBypass(1, 0, 0);
  CAudioEffect* copy = f->DuplicateEffect(4);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, f);
  EXPECT_EQ(Types(AsChain(copy)), (std::vector<LONG>{192, 147, 302}));
  EXPECT_NE(AsChain(copy)->GetEffectAt(0), f->GetEffectAt(0));
  EXPECT_EQ(AsChain(copy)->GetEffectAt(0)->GetParameterValue(0), -6.0f);
  EXPECT_TRUE(AsChain(copy)->GetEffectAt(2)->CheckBypass(0));
  copy->CloseEffect();
  f->CloseEffect();
}

}  // namespace
