// Remove unused Material: the packed wave project, the objects pointed at
// the packed positions, merged spans, stereo pairs and unused projects.
#include "trelvo/arrange/UnusedMaterial.h"

#include "host/user/Scripted.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/tests/WaveEditFixture.h"

namespace {

// Builds wave projects whose sample values tell where a frame came from, so a test can see after
// packing whether an object still plays the same material.
class UnusedMaterialTest : public WaveEditFixture {
 protected:
  // A mono RAM wave project whose value at i is i mod 30000.
  ProjektInfo* Ramp(LONG frames, const char* name = "ramp") {
    std::vector<int16_t> v;
    // The modulus keeps values below the 16-bit limit of 32767. Frames 30000 apart therefore look
    // alike: 100000 and 130000 both hold 10000, so the positions have to be checked as well as the
    // values.
    for (LONG i = 0; i < frames; ++i) v.push_back(static_cast<int16_t>(i % 30000));
    return RamWave(v, 1, name);
  }
  // The start and end are positions in the VIP, sourceStart is one in the wave. The used part of
  // the wave is as long as the object: 5000 to 15000 from 100000 uses 100000 to 110000.
  PlayListEntry* Place(ProjektInfo* vip, LONG track, ProjektInfo* wave, LONG start, LONG end, LONG sourceStart) {
    return PlaceObject(Track(vip, track), wave, FirstEntry<SampleInfo>(&wave->pi_Channels), start, end, sourceStart);
  }
};

TEST_F(UnusedMaterialTest, OnlyTheUsedSpanWithItsMarginsIsKept) {
  ProjektInfo* wave = Ramp(200000);
  ProjektInfo* vip = MakeVip(1);
  PlayListEntry* o = Place(vip, 0, wave, 5000, 15000, 100000);
  ASSERT_NE(o, nullptr);
  // The used part 100000 to 110000 grows by 22050 on each side to 77950 to 132050, which is 54100
  // frames. Frame 77950 becomes frame 0, so the object now starts at 22050.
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
  // With margins the first two objects need 77950 to 132050 and 107950 to 162050. These overlap
  // and are kept once as 84100 frames; the third adds 45100, in all 129200.
  EXPECT_EQ(RemoveUnusedMaterial(wave), (140000 + 22050 - (100000 - 22050)) + 1000 + 2 * 22050);
  EXPECT_EQ(a->ple_SourceStart, 22050);
  // Inside the joined span the distance to its start is kept: 130000 - 77950 = 52050.
  EXPECT_EQ(b->ple_SourceStart, 52050);
  const LONG firstSpan = 140000 + 22050 - (100000 - 22050);
  // The third span follows directly behind the first 84100 frames, and its object lies one margin
  // further in, at 106150.
  EXPECT_EQ(c->ple_SourceStart, firstSpan + 22050);
  const std::vector<int16_t> s = Samples(wave);
  EXPECT_EQ(s[static_cast<size_t>(c->ple_SourceStart)], 250000 % 30000);
  EXPECT_EQ(s[static_cast<size_t>(b->ple_SourceStart)], 130000 % 30000);
}

TEST_F(UnusedMaterialTest, AProjectNoObjectPlaysKeepsItsLength) {
  ProjektInfo* wave = Ramp(50000);
  MakeVip(1);
  // Without any object there is no span to keep, and the project is left whole instead of being
  // emptied. The result is its unchanged length.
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
  // Had only the length been cut, frame 0 would still hold 0; the moved frame 77950 holds 17950.
  EXPECT_EQ(s[0], (100000 - 22050) % 30000) << "the material was moved before the length was set";
}

TEST_F(UnusedMaterialTest, TheCommandAsksFirstAndACancelChangesNothing) {
  ProjektInfo* wave = Ramp(200000);
  ProjektInfo* vip = MakeVip(1);
  Place(vip, 0, wave, 0, 10000, 100000);
  host::test::DialogAnswer cancel;
  cancel.button = 2;
  // The answer has to be queued before the command runs, since the command asks its question
  // during the call.
  host::test::PushDialogAnswer(0, cancel);
  EXPECT_EQ(RemoveUnusedMaterialAll(), 0);
  EXPECT_EQ(wave->pi_Length, 200000);
  // An answer left at its defaults confirms the question.
  host::test::PushDialogAnswer(0, host::test::DialogAnswer{});
  EXPECT_EQ(RemoveUnusedMaterialAll(), 1);
  EXPECT_EQ(wave->pi_Length, 10000 + 2 * kUnusedMaterialMargin);
  host::test::ResetScripts();
}

TEST_F(UnusedMaterialTest, FloatSourcesAreFoundByTheSpanTheirObjectsReach) {
  ProjektInfo* plain = Ramp(50000, "plain");
  ProjektInfo* floats = Ramp(50000, "floats");
  // Only the bit depth is changed and the data stays 16-bit, which is enough here because the test
  // looks the source up without playing it.
  FirstEntry<SampleInfo>(&floats->pi_Channels)->si_Bits = 32;
  ProjektInfo* vip = MakeVip(2);
  ASSERT_NE(Place(vip, 0, plain, 0, 10000, 0), nullptr);
  ASSERT_NE(Place(vip, 1, floats, 20000, 30000, 0), nullptr);
  struct Case {
    LONG from, to;
    bool found;
  };
  // The float object covers 20000 to 30000, and both ends count as reached: a span that ends at
  // 20000 or starts at 30000 finds it, one from 30001 does not. An empty span inside the object
  // finds it too. The first case reaches only the 16-bit object.
  for (const Case& c : {Case{0, 15000, false}, Case{0, 20000, true}, Case{30000, 40000, true},
                        Case{30001, 40000, false}, Case{25000, 25000, true}})
    EXPECT_EQ(HasFloatSourceInSpan(vip, c.from, c.to), c.found) << c.from << ".." << c.to;
  EXPECT_FALSE(HasFloatSourceInSpan(plain, 0, 50000)) << "a wave project";
}

TEST_F(UnusedMaterialTest, DivideSamplesHalvesTheSourcesTheObjectsAndTheVip) {
  ProjektInfo* wave = Ramp(100001);
  ProjektInfo* vip = MakeVip(2, 200000);
  vip->pi_Rate = 44100;
  // Nearly all the lengths and positions here are odd, so the checks also show that halves are
  // rounded down: 10001 becomes 5000 and 30001 becomes 15000.
  PlayListEntry* o = Place(vip, 0, wave, 10001, 30001, 40001);
  ASSERT_NE(o, nullptr);
  o->ple_FadeInLength = 1001;
  o->ple_FadeOutLength = 2001;
  o->ple_Hotspot = 5001;
  EntryDesc m{50001, 50001, 0, 0, "Verse", 0};
  ASSERT_NE(NewCursorEntry(vip, &m), nullptr);
  ASSERT_NE(InsertRubberPoint(Track(vip, 1), 60001, 1000, 0, ENV_VOLUME, 1), nullptr);
  // Cancelled: nothing changes.
  host::test::DialogAnswer cancel;
  cancel.button = 2;
  host::test::PushDialogAnswer(0, cancel);
  // The answer is given before any data is touched, so a cancel must leave both the wave and the
  // objects as they were.
  EXPECT_EQ(HalveVip(vip), 0);
  EXPECT_EQ(wave->pi_Length, 100001);
  EXPECT_EQ(o->ple_SourceStart, 40001);

  host::test::PushDialogAnswer(0, host::test::DialogAnswer{});
  ASSERT_EQ(HalveVip(vip), 1);
  // 100001 frames give 50000: every second frame is kept, the last being 99998, and frame 100000
  // has no place left.
  EXPECT_EQ(wave->pi_Length, 50000) << "an odd last frame goes";
  EXPECT_EQ(wave->pi_Rate, 22050);
  const std::vector<int16_t> s = Samples(wave);
  ASSERT_GE(s.size(), 50000u);
  // The values are those of single old frames, not averages of two. The first and the last index
  // are included to catch a shift at either end.
  for (size_t i : {size_t{0}, size_t{1}, size_t{12345}, size_t{49999}})
    EXPECT_EQ(s[i], static_cast<int16_t>((2 * i) % 30000)) << "frame " << i << " is frame " << 2 * i;
  struct Field {
    const char* name;
    LONG value, halved;
  };
  for (const Field& f : {Field{"source start", o->ple_SourceStart, 20000}, Field{"source end", o->ple_SourceEnd, 30000},
                         Field{"start", o->ple_StartZeit, 5000}, Field{"end", o->ple_EndZeit, 15000},
                         Field{"fade-in", o->ple_FadeInLength, 500}, Field{"fade-out", o->ple_FadeOutLength, 1000},
                         Field{"hotspot", o->ple_Hotspot, 2500}})
    EXPECT_EQ(f.value, f.halved) << f.name;
  EXPECT_EQ(s[static_cast<size_t>(o->ple_SourceStart)], 40000 % 30000) << "the object plays the same material";
  EXPECT_EQ(vip->pi_Length, 100000);
  EXPECT_EQ(vip->pi_Rate, 22050);
  // Markers and envelope points are positions in the VIP too, so they must be halved with it:
  // 50001 becomes 25000 and 60001 becomes 30000.
  EXPECT_EQ(FirstEntry<PlayListEntry>(&vip->pi_Markers)->ple_StartZeit, 25000);
  EXPECT_EQ(FirstEntry<RubberListEntry>(&Track(vip, 1)->si_Envelopes[ENV_VOLUME].er_Points)->rle_Position, 30000);
  host::test::ResetScripts();
}

TEST_F(UnusedMaterialTest, ObjectsMoveToTheNewProjectChannelByChannel) {
  ProjektInfo* old = Ramp(50000, "old");
  ProjektInfo* copy = Ramp(50000, "copy");
  ProjektInfo* vip = MakeVip(1);
  PlayListEntry* o = Place(vip, 0, old, 0, 1000, 2000);
  ASSERT_NE(o, nullptr);
  o->ple_TimeStamp = 7000;
  SampleInfo* oldChannel = FirstEntry<SampleInfo>(&old->pi_Channels);
  SampleInfo* newChannel = FirstEntry<SampleInfo>(&copy->pi_Channels);
  // Both are read before the declined call. The later check for exactly one more change therefore
  // also proves that declining counted none.
  const LONG users = oldChannel->si_Users, changes = vip->pi_Changes;
  // "Don't change" keeps everything.
  host::test::DialogAnswer keep;
  keep.button = 2;
  host::test::PushDialogAnswer(0, keep);
  EXPECT_EQ(ReplaceObjectSource(old, copy, 0, 1), 0);
  EXPECT_EQ(o->ple_PI, old);
  host::test::PushDialogAnswer(0, host::test::DialogAnswer{});
  // The third argument is an offset added to the source start and to the time stamp: 2000 becomes
  // 2100 and 7000 becomes 7100.
  EXPECT_EQ(ReplaceObjectSource(old, copy, 100, 1), 1);
  EXPECT_EQ(o->ple_PI, copy);
  EXPECT_EQ(o->ple_SI, newChannel);
  EXPECT_EQ(o->ple_SourceStart, 2100);
  EXPECT_EQ(o->ple_TimeStamp, 7100);
  // The object has left the old channel, so that channel must lose exactly one user.
  EXPECT_EQ(oldChannel->si_Users, users - 1);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  host::test::ResetScripts();
}

}  // namespace
