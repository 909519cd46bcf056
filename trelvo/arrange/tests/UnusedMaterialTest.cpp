// Remove unused Material: the packed wave project, the objects pointed at
// the packed positions, merged spans, stereo pairs and unused projects.
#include "trelvo/arrange/UnusedMaterial.h"

#include "host/user/Scripted.h"
#include "trelvo/arrange/tests/WaveEditFixture.h"

namespace {

class UnusedMaterialTest : public WaveEditFixture {
 protected:
  // A mono RAM wave project whose value at i is i mod 30000.
  ProjektInfo* Ramp(LONG frames, const char* name = "ramp") {
    std::vector<int16_t> v;
    for (LONG i = 0; i < frames; ++i) v.push_back(static_cast<int16_t>(i % 30000));
    return RamWave(v, 1, name);
  }
  PlayListEntry* Place(ProjektInfo* vip, LONG track, ProjektInfo* wave, LONG start, LONG end, LONG sourceStart) {
    return PlaceObject(Track(vip, track), wave, FirstEntry<SampleInfo>(&wave->pi_Channels), start, end, sourceStart);
  }
};

TEST_F(UnusedMaterialTest, OnlyTheUsedSpanWithItsMarginsIsKept) {
  ProjektInfo* wave = Ramp(200000);
  ProjektInfo* vip = MakeVip(1);
  PlayListEntry* o = Place(vip, 0, wave, 5000, 15000, 100000);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(RemoveUnusedMaterial(wave), 10000 + 2 * kUnusedMaterialMargin);
  EXPECT_EQ(wave->pi_Length, 54100);
  EXPECT_EQ(o->ple_SourceStart, 22050);
  EXPECT_EQ(o->ple_SourceEnd, 32050);
  EXPECT_EQ(o->ple_StartZeit, 5000) << "the object stays where it is";
  const std::vector<int16_t> s = Samples(wave);
  ASSERT_GE(s.size(), 54100u);
  EXPECT_EQ(s[0], (100000 - 22050) % 30000);
  EXPECT_EQ(s[22050], 100000 % 30000) << "the object plays the same values";
  EXPECT_EQ(s[54099], (110000 + 22050 - 1) % 30000);
}

TEST_F(UnusedMaterialTest, OverlappingSpansArePackedAsOne) {
  ProjektInfo* wave = Ramp(300000);
  ProjektInfo* vip = MakeVip(2);
  PlayListEntry* a = Place(vip, 0, wave, 0, 10000, 100000);
  PlayListEntry* b = Place(vip, 1, wave, 0, 10000, 130000);  // its margin meets a's
  PlayListEntry* c = Place(vip, 1, wave, 20000, 21000, 250000);
  EXPECT_EQ(RemoveUnusedMaterial(wave), (140000 + 22050 - (100000 - 22050)) + 1000 + 2 * 22050);
  EXPECT_EQ(a->ple_SourceStart, 22050);
  EXPECT_EQ(b->ple_SourceStart, 52050);
  const LONG firstSpan = 140000 + 22050 - (100000 - 22050);
  EXPECT_EQ(c->ple_SourceStart, firstSpan + 22050);
  const std::vector<int16_t> s = Samples(wave);
  EXPECT_EQ(s[static_cast<size_t>(c->ple_SourceStart)], 250000 % 30000);
  EXPECT_EQ(s[static_cast<size_t>(b->ple_SourceStart)], 130000 % 30000);
}

TEST_F(UnusedMaterialTest, AProjectNoObjectPlaysKeepsItsLength) {
  ProjektInfo* wave = Ramp(50000);
  MakeVip(1);
  EXPECT_EQ(RemoveUnusedMaterial(wave), 50000);
  EXPECT_EQ(wave->pi_Length, 50000);
  EXPECT_EQ(Samples(wave)[40000], 40000 % 30000);
}

TEST_F(UnusedMaterialTest, AnEscapeDuringThePackingDoesNotStopTheMoves) {
  ProjektInfo* wave = Ramp(200000);
  ProjektInfo* vip = MakeVip(1);
  Place(vip, 0, wave, 0, 10000, 100000);
  // Inside an abortable operation whose Escape was already pressed.
  const LONG armed = g_AbortCheckArmed.exchange(1);
  g_KeepRunning = 0;
  RemoveUnusedMaterial(wave);
  g_AbortCheckArmed = armed;
  g_KeepRunning = 1;
  const std::vector<int16_t> s = Samples(wave);
  EXPECT_EQ(s[0], (100000 - 22050) % 30000) << "the material was moved before the length was set";
}

TEST_F(UnusedMaterialTest, TheCommandAsksFirstAndACancelChangesNothing) {
  ProjektInfo* wave = Ramp(200000);
  ProjektInfo* vip = MakeVip(1);
  Place(vip, 0, wave, 0, 10000, 100000);
  host::test::DialogAnswer cancel;
  cancel.button = 2;
  host::test::PushDialogAnswer(0, cancel);
  EXPECT_EQ(RemoveUnusedMaterialAll(), 0);
  EXPECT_EQ(wave->pi_Length, 200000);
  host::test::PushDialogAnswer(0, host::test::DialogAnswer{});
  EXPECT_EQ(RemoveUnusedMaterialAll(), 1);
  EXPECT_EQ(wave->pi_Length, 10000 + 2 * kUnusedMaterialMargin);
  host::test::ResetScripts();
}

TEST_F(UnusedMaterialTest, FloatSourcesAreFoundByTheSpanTheirObjectsReach) {
  ProjektInfo* plain = Ramp(50000, "plain");
  ProjektInfo* floats = Ramp(50000, "floats");
  FirstEntry<SampleInfo>(&floats->pi_Channels)->si_Bits = 32;
  ProjektInfo* vip = MakeVip(2);
  ASSERT_NE(Place(vip, 0, plain, 0, 10000, 0), nullptr);
  ASSERT_NE(Place(vip, 1, floats, 20000, 30000, 0), nullptr);
  struct Case {
    LONG from, to;
    bool found;
  };
  for (const Case& c : {Case{0, 15000, false}, Case{0, 20000, true}, Case{30000, 40000, true},
                        Case{30001, 40000, false}, Case{25000, 25000, true}})
    EXPECT_EQ(HasFloatSourceInSpan(vip, c.from, c.to), c.found) << c.from << ".." << c.to;
  EXPECT_FALSE(HasFloatSourceInSpan(plain, 0, 50000)) << "a wave project";
}

}  // namespace
