/*
 * Checks how objects on a track are split and trimmed, how automatic crossfades are laid around a
 * cut or edit point, and how the crossfade presets go to and from a profile. The object tests
 * place objects with known track and source positions, run one operation and compare the fields
 * left behind. After a cut a part must still play the same source sample at the same track time,
 * so its start and source start move by equal amounts. The presets are shared global state, so
 * tests set the entries they rely on before calling anything that reads them.
 */
#include "trelvo/arrange/SplitTrim.h"

#include <cstring>

#include "host/kernel/Profile.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

// Gives each test a fresh VIP with two tracks. The second track serves as an untouched neighbour,
// or as an empty track for a second scenario in the same test.
class SplitTrimTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(2);
    // A fatal failure here skips the test body, so no test goes on with a null project.
    ASSERT_NE(vip_, nullptr);
    t0_ = Track(vip_, 0);
    t1_ = Track(vip_, 1);
  }
  // Presets of 20 ms in and 30 ms out: 882 and 1323 samples at 44100 Hz.
  void AutoCrossfadeOn() {
    // Only preset 0 is filled. A test that uses another variant has to set entries 1 and 2 itself.
    vip_->pi_AutoCrossfade = 1;
    g_AutoFadePresets[0].afp_FadeInMs = 20;
    g_AutoFadePresets[0].afp_FadeOutMs = 30;
  }
  ProjektInfo* vip_ = nullptr;
  SampleInfo* t0_ = nullptr;
  SampleInfo* t1_ = nullptr;
};

TEST_F(SplitTrimTest, ASplitMakesALeftAndARightPart) {
  // The object covers [1000, 5000) on the track and plays its source from 2000, so its source end
  // is 6000. The cut at 3000 lies 2000 samples in, which puts the source cut at 4000.
  PlayListEntry* a = AddObject(t0_, 1000, 5000, 2000, OF_SELECTED | OF_RENUMBER);
  a->ple_FadeInLength = 500;
  a->ple_FadeOutLength = 400;
  a->ple_TimeStamp = 10000;
  UpdateTrackOverlaps(vip_, t0_);
  PlayListEntry* right = SplitObject(vip_, t0_, a, 3000, 0, 0);
  ASSERT_NE(right, nullptr);
  // SplitObject has three outcomes: a new right part, the object itself when only its start moved,
  // or null when no part was made. Only a pointer that is neither null nor `a` proves a real
  // split.
  ASSERT_NE(right, a);
  EXPECT_EQ(NextEntry(a), right);
  EXPECT_EQ(t0_->si_ObjectCount, 2);
  // Both parts play the same source, and each counts as one of its users.
  EXPECT_EQ(source_->si_Users, 2);
  // Left: the object up to the cut, without fade-out and selection.
  EXPECT_EQ(a->ple_StartZeit, 1000);
  EXPECT_EQ(a->ple_EndZeit, 3000);
  EXPECT_EQ(a->ple_SourceStart, 2000);
  EXPECT_EQ(a->ple_SourceEnd, 4000);
  EXPECT_EQ(a->ple_FadeInLength, 500);
  EXPECT_EQ(a->ple_FadeOutLength, 0);
  EXPECT_EQ(a->ple_DrawEnd, 3000);
  EXPECT_EQ(a->ple_TimeStamp, 10000);
  EXPECT_FALSE(a->ple_Flags & (OF_SELECTED | OF_RENUMBER));
  // Right: from the cut on, marked for renumbering, its time stamp moved.
  EXPECT_EQ(right->ple_StartZeit, 3000);
  EXPECT_EQ(right->ple_EndZeit, 5000);
  EXPECT_EQ(right->ple_SourceStart, 4000);
  EXPECT_EQ(right->ple_SourceEnd, 6000);
  EXPECT_EQ(right->ple_FadeInLength, 0);
  EXPECT_EQ(right->ple_FadeOutLength, 400);
  // The time stamp moves with the start: 10000 + (3000 - 1000) = 12000.
  EXPECT_EQ(right->ple_TimeStamp, 12000);
  EXPECT_TRUE(right->ple_Flags & OF_RENUMBER);
  EXPECT_TRUE(right->ple_Flags & OF_SELECTED);
}

// A cut inside an existing crossfade must not create a third object. Which edge moves depends on
// which of the two overlapping objects is passed in, and the object count stays at 2 in both
// cases.
TEST_F(SplitTrimTest, InsideACrossfadeOnlyTheEdgeMoves) {
  // a's fade-out and b's fade-in overlap over [900, 1000).
  auto make = [&] {
    PlayListEntry* a = AddObject(t0_, 0, 1000, 1000, OF_SELECTED);
    PlayListEntry* b = AddObject(t0_, 900, 2000, 3000, OF_SELECTED | OF_CROSSFADE);
    a->ple_FadeOutLength = 200;
    b->ple_FadeInLength = 100;
    UpdateTrackOverlaps(vip_, t0_);
    return std::make_pair(a, b);
  };
  auto [a, b] = make();
  EXPECT_EQ(a->ple_DrawEnd, 1000);
  // The stored fade-out is 200, but the overlap with b is only 100 samples long, and the drawn
  // fade-out has that length.
  EXPECT_EQ(a->ple_DrawFadeOut, 100);
  // In the overlap with the next object the object is only shortened.
  EXPECT_EQ(SplitObject(vip_, t0_, a, 950, 0, 0), nullptr);
  EXPECT_EQ(t0_->si_ObjectCount, 2);
  EXPECT_EQ(a->ple_EndZeit, 950);
  // 1000 + 950: the source end follows the shortened track end.
  EXPECT_EQ(a->ple_SourceEnd, 1950);
  EXPECT_EQ(a->ple_FadeOutLength, 0);
  ClearTrack(t0_);
  // In the fade-in overlap with the previous object only the start moves.
  std::tie(a, b) = make();
  // Returning b itself tells the caller that the part right of the cut is the old object, not a
  // new one.
  EXPECT_EQ(SplitObject(vip_, t0_, b, 950, 0, 0), b);
  EXPECT_EQ(t0_->si_ObjectCount, 2);
  EXPECT_EQ(b->ple_StartZeit, 950);
  EXPECT_EQ(b->ple_SourceStart, 3050);
  EXPECT_EQ(b->ple_FadeInLength, 0);
  // Cutting b leaves its neighbour alone. The user count of 2 below also shows that clearing the
  // track released the first pair.
  EXPECT_EQ(a->ple_EndZeit, 1000);
  EXPECT_EQ(source_->si_Users, 2);
}

// After a cut, a fade can be longer than the part that keeps it. The refit either lets the fade
// fill the part or, when the border lies inside the part, shortens it around that border. The
// expected numbers of the last case fit a border at start + share * length: 1000 + 0.5 * 1000 =
// 1500. From there to the cut at 1800 are 300 samples, half of the new fade, so the fade is 600
// long and the start moves to 1200.
TEST_F(SplitTrimTest, AFadeThatNoLongerFitsIsRefitted) {
  struct Case {
    const char* name;
    LONG fadeIn;
    double share;
    LONG cut;
    LONG start, sourceStart, fadeInAfter;  // of the left part
  } cases[] = {
      // The object lies at [1000, 3000) and plays its source from 5000.
      {"share 0 fills the left part", 1500, 0.0, 1800, 1000, 5000, 800},
      {"a cut before the border fills it", 1000, 0.5, 1400, 1000, 5000, 400},
      {"share 1 fills it", 1000, 1.0, 1800, 1000, 5000, 800},
      {"the border stays where it was", 1000, 0.5, 1800, 1200, 5200, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayListEntry* a = AddObject(t0_, 1000, 3000, 5000);
    a->ple_FadeInLength = c.fadeIn;
    a->ple_FadeInShare = c.share;
    UpdateObjectPositions(a, 0x30, OP_SOURCE_SAMPLES);
    UpdateTrackOverlaps(vip_, t0_);
    // The border is read before the split, because the split changes the start and fade length it
    // depends on.
    const LONG border = GetObjectPosition(a, OP_LEFT_BORDER, OP_OBJECT_UNITS);
    ASSERT_NE(SplitObject(vip_, t0_, a, c.cut, 0, 0), nullptr);
    EXPECT_EQ(a->ple_StartZeit, c.start);
    EXPECT_EQ(a->ple_SourceStart, c.sourceStart);
    EXPECT_EQ(a->ple_FadeInLength, c.fadeInAfter);
    EXPECT_EQ(a->ple_EndZeit, c.cut);
    // The border is compared only where the start moved. When the fade just fills the part, the
    // border may shift: with the cut at 1400, the fade becomes 400 long from 1000.
    if (c.share > 0.0 && c.share < 1.0 && c.start != 1000) {
      EXPECT_EQ(GetObjectPosition(a, OP_LEFT_BORDER, OP_OBJECT_UNITS), border);
    }
    ClearTrack(t0_);
  }
  // The right part's fade-out is refitted the mirror way.
  PlayListEntry* b = AddObject(t0_, 0, 2000, 1000);
  b->ple_FadeOutLength = 1500;
  UpdateTrackOverlaps(vip_, t0_);
  PlayListEntry* right = SplitObject(vip_, t0_, b, 1000, 0, 0);
  ASSERT_NE(right, nullptr);
  // The right part covers [1000, 2000), so a fade-out of 1500 is cut to its full length of 1000.
  EXPECT_EQ(right->ple_FadeOutLength, 1000);
}

// With the option on, each part is extended past the cut by half of its own fade, rounded down.
// The two fades have different lengths, so the overlap is not centred on the cut.
TEST_F(SplitTrimTest, AutomaticCrossfadesOverlapTheTwoPartsAroundTheCut) {
  AutoCrossfadeOn();
  PlayListEntry* a = AddObject(t0_, 10000, 50000, 20000, OF_SELECTED);
  ObjectOperation(vip_, t0_, 30000, 1, OO_SPLIT);
  ASSERT_EQ(t0_->si_ObjectCount, 2);
  PlayListEntry* right = NextEntry(a);
  // Left: ends at p + 1323/2 with fade-out 1323.
  EXPECT_EQ(a->ple_EndZeit, 30661);
  // The source end moves with the track end: 20000 + (30661 - 10000) = 40661.
  EXPECT_EQ(a->ple_SourceEnd, 40661);
  EXPECT_EQ(a->ple_FadeOutLength, 1323);
  // Right: starts at p - 882/2 with fade-in 882 and carries the crossfade.
  EXPECT_EQ(right->ple_StartZeit, 29559);
  EXPECT_EQ(right->ple_SourceStart, 39559);
  EXPECT_EQ(right->ple_FadeInLength, 882);
  EXPECT_TRUE(right->ple_Flags & OF_CROSSFADE);
  // Both parts play the same source position at the same time.
  EXPECT_EQ(a->ple_SourceEnd - a->ple_EndZeit, right->ple_SourceStart - right->ple_StartZeit);
  // The stored lengths differ, 1323 and 882, but the drawn fades both describe the one overlap of
  // the two parts and have to agree.
  EXPECT_EQ(a->ple_DrawFadeOut, right->ple_DrawFadeIn);

  // Without the option the parts meet at the cut.
  vip_->pi_AutoCrossfade = 0;
  // The second track is still empty, so the parts of the first scenario can't influence this one.
  PlayListEntry* c = AddObject(t1_, 10000, 50000, 20000, OF_SELECTED);
  ObjectOperation(vip_, t1_, 30000, 1, OO_SPLIT);
  PlayListEntry* cr = NextEntry(c);
  ASSERT_NE(cr, nullptr);
  EXPECT_EQ(c->ple_EndZeit, 30000);
  EXPECT_EQ(cr->ple_StartZeit, 30000);
  EXPECT_EQ(c->ple_FadeOutLength + cr->ple_FadeInLength, 0);
}

// An automatic fade extends the object outwards, so it needs source material beyond the edge and
// room on the track. With too little of either the fade becomes shorter. For the object starting
// at 10 the limit is 21, because the start moves back by half the fade and 21 / 2 = 10 puts it
// exactly at 0.
TEST_F(SplitTrimTest, AutomaticFadesStayInsideTheSourceAndTheTrack) {
  AutoCrossfadeOn();
  struct Case {
    const char* name;
    LONG start, sourceStart;
    DWORD flags;
    bool fadeIn;  // else fade-out
    LONG length;
    LONG fadeAfter;
  } cases[] = {
      {"fade-in limited by the source start", 5000, 100, 0, true, 882, 100},
      {"fade-in limited by the start on the track", 10, 5000, 0, true, 882, 21},
      {"fade-in in full", 5000, 5000, 0, true, 882, 882},
      {"fade-out limited by the source end", 5000, kWaveLength - 1100, 0, false, 1323, 100},
      {"a loop object's fade-out is not limited", 5000, kWaveLength - 1100, OF_LOOP, false, 1323, 1323},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayListEntry* o = AddObject(t0_, c.start, c.start + 1000, c.sourceStart, c.flags);
    if (c.fadeIn)
      AutoFadeIn(vip_, o, c.length, 0);
    else
      AutoFadeOut(vip_, o, c.length, 0);
    EXPECT_EQ(c.fadeIn ? o->ple_FadeInLength : o->ple_FadeOutLength, c.fadeAfter);
    EXPECT_GE(o->ple_StartZeit, 0);
    EXPECT_GE(o->ple_SourceStart, 0);
    // The source end is not checked for a loop object, since its fade-out isn't held to the
    // samples left in the wave.
    if (!(c.flags & OF_LOOP)) {
      EXPECT_LE(o->ple_SourceEnd, kWaveLength);
    }
    ClearTrack(t0_);
  }
  // Off, or a preset beyond the third: nothing.
  PlayListEntry* o = AddObject(t0_, 5000, 6000, 5000);
  // Variant 3 is tried while the option is still on, so the index alone has to stop the fade. The
  // calls after it use a valid variant with the option off.
  AutoFadeIn(vip_, o, 882, 3);
  vip_->pi_AutoCrossfade = 0;
  AutoFadeIn(vip_, o, 882, 0);
  AutoFadeOut(vip_, o, 882, 0);
  EXPECT_EQ(o->ple_FadeInLength + o->ple_FadeOutLength, 0);
  EXPECT_EQ(o->ple_StartZeit, 5000);
}

// For variant 1 the fade-in comes from preset 1 and the fade-out from preset 2, so the two sides
// of one edit point use different entries. Each edge moves by half its fade: 5000 + 1764 / 2 =
// 5882 and 5000 - 441 / 2 = 4780.
TEST_F(SplitTrimTest, CrossfadesAtAnEditPointUseThePresetsOfTheVariant) {
  AutoCrossfadeOn();
  g_AutoFadePresets[1].afp_FadeInMs = 10;   // 441
  g_AutoFadePresets[1].afp_FadeInShape = -100;
  g_AutoFadePresets[2].afp_FadeOutMs = 40;  // 1764
  g_AutoFadePresets[2].afp_FadeOutCosine = 1;
  PlayListEntry* ending = AddObject(t0_, 0, 5000, 1000);
  PlayListEntry* starting = AddObject(t0_, 5000, 9000, 6000);
  ApplyAutoCrossfadeAt(vip_, t0_, 5000, 1);
  EXPECT_EQ(ending->ple_FadeOutLength, 1764);
  EXPECT_EQ(ending->ple_EndZeit, 5882);
  EXPECT_TRUE(ending->ple_Flags & OF_FADE_OUT_COSINE);
  EXPECT_EQ(starting->ple_FadeInLength, 441);
  EXPECT_EQ(starting->ple_StartZeit, 4780);
  EXPECT_EQ(starting->ple_FadeInShape, -100);
  EXPECT_TRUE(starting->ple_Flags & OF_CROSSFADE);
  // Only on the range's tracks, and none without them.
  PlayListEntry* other = AddObject(t1_, 5000, 9000, 6000);
  // A start channel of -1 means the range has no tracks, so nothing may be faded. Afterwards the
  // range covers just the second track, and variant 0 gives the 882 samples of preset 0.
  vip_->pi_RangeInfo.ri_StartChannel = -1;
  ApplyAutoCrossfadesOnRangeTracks(vip_, 5000, 0);
  EXPECT_EQ(other->ple_FadeInLength, 0);
  vip_->pi_RangeInfo.ri_StartChannel = vip_->pi_RangeInfo.ri_EndChannel = 1;
  ApplyAutoCrossfadesOnRangeTracks(vip_, 5000, 0);
  EXPECT_EQ(other->ple_FadeInLength, 882);
}

// Each object is cut twice, at 3000 and at 6000. The outer parts keep group 5, while the middles
// of both tracks must share one new group, so that they can be moved together without the rest.
TEST_F(SplitTrimTest, ARangeSplitOfTwoGroupedObjectsLeavesTheMiddlesSelectedInANewGroup) {
  AddObject(t0_, 0, 10000, 1000, 0, 5);
  AddObject(t1_, 0, 10000, 1000, 0, 5);
  RangeInfo& r = vip_->pi_RangeInfo;
  r.ri_Left = 3000;
  r.ri_Right = 6000;
  r.ri_StartChannel = 0;
  r.ri_EndChannel = 1;
  SplitObjectsAtRange(vip_, 3000, 6000, 1);
  // Zero stands for "not yet known": the first track sets the value and the second must match it.
  // This works because a middle part is required to have a group other than 0.
  WORD middleGroup = 0;
  for (SampleInfo* t : {t0_, t1_}) {
    EXPECT_EQ(Spans(t), (std::vector<std::pair<LONG, LONG>>{{0, 3000}, {3000, 6000}, {6000, 10000}}));
    std::vector<PlayListEntry*> parts = Objects(t);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->ple_Group, 5);
    EXPECT_EQ(parts[2]->ple_Group, 5);
    EXPECT_NE(parts[1]->ple_Group, 5);
    EXPECT_NE(parts[1]->ple_Group, 0);
    if (!middleGroup) middleGroup = parts[1]->ple_Group;
    EXPECT_EQ(parts[1]->ple_Group, middleGroup);
    EXPECT_FALSE(parts[0]->ple_Flags & OF_SELECTED);
    EXPECT_TRUE(parts[1]->ple_Flags & OF_SELECTED);
    EXPECT_FALSE(parts[2]->ple_Flags & OF_SELECTED);
    // SplitObject marks the right part for renumbering, but once the whole range split is done no
    // part may still carry the mark.
    for (PlayListEntry* o : parts) EXPECT_FALSE(o->ple_Flags & OF_RENUMBER);
    EXPECT_EQ(parts[1]->ple_SourceStart, 4000);
  }
  EXPECT_EQ(GetEditedObject(), Objects(t0_)[1]);
  // Four cuts on two tracks count as a single change.
  EXPECT_EQ(vip_->pi_Changes, 1);
  EXPECT_EQ(NewestUndoName(vip_), "Split Objects");
}

// Equal left and right positions make the range a cursor with one cut. Here the selection decides
// which objects are cut, while the range split above also cuts unselected ones.
TEST_F(SplitTrimTest, ACursorSplitCutsOnlySelectedObjects) {
  AddObject(t0_, 0, 10000, 1000, OF_SELECTED);
  AddObject(t1_, 0, 10000, 1000, 0);
  SplitObjectsAtRange(vip_, 4000, 4000, 0);
  EXPECT_EQ(Spans(t0_), (std::vector<std::pair<LONG, LONG>>{{0, 4000}, {4000, 10000}}));
  EXPECT_EQ(t1_->si_ObjectCount, 1);
  // No undo snapshot is left by this call. Its last argument is 0, where the range split that
  // names an undo step passes 1.
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 0);
  // Splitting at a position takes every object, selected or not.
  SplitObjectsAtPosition(vip_, t1_, 4000);
  EXPECT_EQ(Spans(t1_), (std::vector<std::pair<LONG, LONG>>{{0, 4000}, {4000, 10000}}));
}

// A split needs a free pool entry for the right part. The null returned here is also what a
// shortening inside a crossfade returns, so only the unchanged end and source end show that
// nothing was cut. The selection must survive too, so the old object may not be altered for good
// before the new entry exists.
TEST_F(SplitTrimTest, WithoutPoolEntriesTheObjectIsNotSplit) {
  PlayListEntry* a = AddObject(t0_, 0, 10000, 1000, OF_SELECTED);
  ExhaustPlayListPool();
  EXPECT_EQ(SplitObject(vip_, t0_, a, 5000, 0, 0), nullptr);
  GivePoolBack();
  EXPECT_EQ(t0_->si_ObjectCount, 1);
  EXPECT_EQ(a->ple_EndZeit, 10000);
  EXPECT_EQ(a->ple_SourceEnd, 11000);
  EXPECT_TRUE(a->ple_Flags & OF_SELECTED);
}

// Only a selected object that spans the whole range is trimmed. `late` is selected but starts at
// 2500, after the left edge at 2000, and so keeps both its ends.
TEST_F(SplitTrimTest, TrimCutsTheSelectedObjectsThatCoverTheRange) {
  PlayListEntry* covering = AddObject(t0_, 1000, 5000, 3000, OF_SELECTED);
  covering->ple_FadeInLength = 1500;
  covering->ple_FadeOutLength = 1500;
  covering->ple_TimeStamp = 100;
  PlayListEntry* late = AddObject(t1_, 2500, 6000, 3000, OF_SELECTED);
  PlayListEntry* unselected = AddObject(t1_, 6000, 9000, 3000, 0);
  RangeInfo& r = vip_->pi_RangeInfo;
  // An empty range gives a message and changes nothing, not even the undo list.
  r.ri_Left = r.ri_Right = 2000;
  TrimObjects(vip_);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No range marked!"}));
  EXPECT_EQ(covering->ple_StartZeit, 1000);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 0);
  r.ri_Right = 4000;
  TrimObjects(vip_);
  EXPECT_EQ(covering->ple_StartZeit, 2000);
  EXPECT_EQ(covering->ple_EndZeit, 4000);
  EXPECT_EQ(covering->ple_SourceStart, 4000);
  EXPECT_EQ(covering->ple_SourceEnd, 6000);
  // The start moved by 1000, and the time stamp moves with it from 100.
  EXPECT_EQ(covering->ple_TimeStamp, 1100);
  EXPECT_EQ(covering->ple_FadeInLength, 1500);
  // Both fades were 1500 long, but only 2000 samples remain. The fade-in keeps its length and the
  // fade-out gets the rest, 2000 - 1500 = 500.
  EXPECT_EQ(covering->ple_FadeOutLength, 500);
  EXPECT_EQ(late->ple_StartZeit, 2500);
  EXPECT_EQ(late->ple_EndZeit, 6000);
  EXPECT_EQ(unselected->ple_EndZeit, 9000);
  EXPECT_EQ(NewestUndoName(vip_), "Trim Objects");
}

}  // namespace

namespace {

// Values are limited when read, and writing touches only what changed since then. A shape of 250
// is held as 100 in memory, yet the profile keeps its 250 because nobody edited it.
TEST_F(SplitTrimTest, TheCrossfadePresetComesFromTheProfileAndOnlyChangesGoBack) {
  const std::string profile = dir_ + "/trelvo.ini";
  host::test::WriteWholeFile(profile, "[CrossFade]\r\nCrossFadeTime=50\r\nCrossFadeLinLogIn=250\r\n"
                                      "CrossFadeInFlags=3\r\nInRatio=0.250000\r\n");
  ReadCrossfadePresets(profile.c_str());
  const AutoFadePreset& p = g_AutoFadePresets[0];
  EXPECT_EQ(p.afp_FadeInMs, 50);
  EXPECT_EQ(p.afp_FadeOutMs, 50);  // follows "CrossFadeTime" when missing
  EXPECT_EQ(p.afp_FadeInShape, 100);
  EXPECT_EQ(p.afp_FadeOutShape, 0);
  EXPECT_EQ(p.afp_FadeInCosine, 1);
  EXPECT_FLOAT_EQ(p.afp_InRatio, 0.25f);
  EXPECT_FLOAT_EQ(p.afp_OutRatio, 0.0f);
  // 50 ms at 44100 Hz are 2205 samples.
  EXPECT_EQ(AutoFadeSamples(vip_, p.afp_FadeInMs), 2205);
  g_AutoFadePresets[0].afp_FadeOutMs = 60;
  g_AutoFadePresets[0].afp_OutRatio = 0.5f;
  WriteCrossfadePresets(profile.c_str());
  char text[64];
  // This key was not in the profile; the changed value adds it.
  GetPrivateProfileString("CrossFade", "CrossFadeOutTime", "", text, sizeof text, profile.c_str());
  EXPECT_STREQ(text, "60");
  GetPrivateProfileString("CrossFade", "OutRatio", "", text, sizeof text, profile.c_str());
  EXPECT_STREQ(text, "0.500000");
  // What did not change is not written: the clamped shape and the missing keys.
  GetPrivateProfileString("CrossFade", "CrossFadeLinLogIn", "", text, sizeof text, profile.c_str());
  EXPECT_STREQ(text, "250");
  // The default text "none" tells a key that is missing from one written with an empty value.
  GetPrivateProfileString("CrossFade", "CrossFadeLinLogOut", "none", text, sizeof text, profile.c_str());
  EXPECT_STREQ(text, "none");
}

// The offset and the two curve file names are kept as read (a name of at
// most 29 characters) and written back when they changed.
TEST_F(SplitTrimTest, TheCrossfadeOffsetAndCurveFilesAreKeptAndWrittenBack) {
  const std::string profile = dir_ + "/offset.ini";
  host::test::WriteWholeFile(profile, "[CrossFade]\r\nCrossFadeOffset=-12\r\n"
                                      "CrossFadeInCurveFile=soft.crv\r\n"
                                      "CrossFadeOutCurveFile=abcdefghijklmnopqrstuvwxyz0123456789\r\n");
  ReadCrossfadePresets(profile.c_str());
  AutoFadePreset& p = g_AutoFadePresets[0];
  EXPECT_EQ(p.afp_OffsetMs, -12);
  EXPECT_STREQ(p.afp_InCurveFile, "soft.crv");
  EXPECT_STREQ(p.afp_OutCurveFile, "abcdefghijklmnopqrstuvwxyz012") << "29 characters";
  p.afp_OffsetMs = 40;
  // The new name has to fit the buffer, which holds 29 characters and the terminator.
  std::strcpy(p.afp_InCurveFile, "hard.crv");
  WriteCrossfadePresets(profile.c_str());
  char text[64];
  GetPrivateProfileString("CrossFade", "CrossFadeOffset", "", text, sizeof text, profile.c_str());
  EXPECT_STREQ(text, "40");
  GetPrivateProfileString("CrossFade", "CrossFadeInCurveFile", "", text, sizeof text, profile.c_str());
  EXPECT_STREQ(text, "hard.crv");
  GetPrivateProfileString("CrossFade", "CrossFadeOutCurveFile", "", text, sizeof text, profile.c_str());
  // The name in memory was cut when read, but it still equals what was read and so counts as
  // unchanged. Writing it back would lose the end of the longer name in the profile.
  EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxyz0123456789") << "unchanged: not written";
  // Without the keys: offset 0 and no names.
  const std::string empty = dir_ + "/empty.ini";
  host::test::WriteWholeFile(empty, "[CrossFade]\r\n");
  ReadCrossfadePresets(empty.c_str());
  // Reading must also replace values left by an earlier read; the preset still held 40 and
  // "hard.crv".
  EXPECT_EQ(g_AutoFadePresets[0].afp_OffsetMs, 0);
  EXPECT_STREQ(g_AutoFadePresets[0].afp_InCurveFile, "");
  // The presets outlive the test, so the defaults are put back for whatever runs next.
  SetAutoFadePresetDefaults();
}

}  // namespace
