/*
 * Checks how arrange objects are copied, clipped, shifted, moved and cropped, and that a copy owns
 * its graphs and effect chains instead of sharing them. Each test starts from a new project with
 * three tracks and mostly fills t0_, then reads the result from the tracks as lists of start and
 * end positions. Counted test doubles take the place of graphs and chains, so a leaked one shows
 * up as a wrong live count, at the latest in TearDown. The user count of source_ does the same for
 * the wave the objects play.
 */
#include "trelvo/arrange/ObjectCopy.h"

#include "trelvo/AudioEffects/EffectChain.h"

#include <string>

#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/Memory.h"

namespace {

// Constructors of the test doubles count up and destructors count down, so these are the doubles
// alive at the moment.
int gLiveGraphs = 0;
int gLiveChains = 0;

struct TestGraph : DuplicableFilterGraph {
  explicit TestGraph(int v) : value(v) { ++gLiveGraphs; }
  ~TestGraph() override { --gLiveGraphs; }
  FilterGraph* Duplicate() const override { return new TestGraph(value); }
  int value;
};
struct FixedGraph : FilterGraph {};

// DuplicateEffect stores the flags it is called with, not those of the original, so the duplicate
// shows what the copying code passed down.
struct TestChain : CAudioEffChain {
  explicit TestChain(DWORD f = 0) : flags(f) { ++gLiveChains; }
  ~TestChain() override { --gLiveChains; }
  CAudioEffect* DuplicateEffect(DWORD f) override { return new TestChain(f); }
  DWORD flags;
};
// A chain that cannot be duplicated.
struct FixedChain : CAudioEffChain {
  CAudioEffect* DuplicateEffect(DWORD) override { return nullptr; }
};

struct Probe : PlayListOwnedObject {
  explicit Probe(bool* gone) : gone_(gone) {}
  ~Probe() override { *gone_ = true; }
  bool* gone_;
};

// The array has no terminator and keeps null entries in place, so the caller must set
// ple_FXChainCount to the number of entries, nulls included.
CAudioEffChain** ChainList(std::initializer_list<CAudioEffChain*> chains) {
  auto** list = static_cast<CAudioEffChain**>(MyGlobalAlloc(static_cast<LONG>(chains.size() * sizeof(void*)), 27, 0));
  size_t i = 0;
  for (CAudioEffChain* c : chains) list[i++] = c;
  return list;
}

class ObjectCopyTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    gLiveGraphs = gLiveChains = 0;
    vip_ = MakeVip(3);
    ASSERT_NE(vip_, nullptr);
    t0_ = Track(vip_, 0);
    t1_ = Track(vip_, 1);
    t2_ = Track(vip_, 2);
  }
  // The base TearDown goes first because tests leave objects on their tracks; counting before
  // these are released would report graphs and chains that are still rightly owned.
  void TearDown() override {
    ArrangeFixture::TearDown();
    EXPECT_EQ(gLiveGraphs, 0);
    EXPECT_EQ(gLiveChains, 0);
  }
  ProjektInfo* vip_ = nullptr;
  SampleInfo* t0_ = nullptr;
  SampleInfo* t1_ = nullptr;
  SampleInfo* t2_ = nullptr;
};

TEST_F(ObjectCopyTest, AWholeCopySharesNothingTheSourceOwns) {
  PlayListEntry* s = AddObject(t0_, 100, 900, 5000, OF_SELECTED | OF_LOCKED, 3);
  s->ple_ObjectId = 5;
  s->ple_Flags2 = OF2_COPY_ALWAYS | OF2_COPY_ON_REQUEST | OF2_RECORD_SLOT;
  std::strcpy(s->ple_Name, "Kick");
  s->ple_FilterGraph = new TestGraph(42);
  s->ple_FXChains = ChainList({new TestChain, nullptr});
  s->ple_FXChainCount = 2;
  s->ple_PlayState.ops_ResampleMode = 2;
  s->ple_PlayState.ops_ResampleValue1 = 1.5f;
  s->ple_PlayState.ops_SavedResample[3] = 9;
  s->ple_PlayState.ops_PlayCounters[0] = 77;
  s->ple_PlayState.ops_ResamplerBytes = 64;
  s->ple_PlayState.ops_ResamplerBuffer = MyGlobalAlloc(64, 25, 0);
  // Points back at the object, not at a block of its own; a non-null value is enough to see that
  // the copy gets null. The test resets it before teardown.
  s->ple_Fade.ofd_Data = s;
  AddListTail(&s->ple_Points, CreateRubberListEntry("TEST", __LINE__), &s->ple_PointCount);
  ASSERT_NE(GetObjectExtraData(s), nullptr);

  // id tells whose identity the copy ends up with: 77 is the destination's own, 5 the source's.
  // The 0x1000 and 0x2000 cases take over the source's id and serial. OF2_COPY_ON_REQUEST needs
  // OC_SECOND_FLAGS, and OF2_RECORD_SLOT is dropped in all four cases.
  struct Case {
    DWORD flags;
    LONG id;
    DWORD flags2;
  } cases[] = {{OC_EFFECTS, 77, OF2_COPY_ALWAYS},
               {OC_EFFECTS | OC_SECOND_FLAGS, 77, OF2_COPY_ALWAYS | OF2_COPY_ON_REQUEST},
               {0x1000, 5, OF2_COPY_ALWAYS},
               {0x2000, 5, OF2_COPY_ALWAYS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The destination sits in a list and owns a graph of its own.
    PlayListEntry* d = AddObject(t1_, 0, 10, 0);
    d->ple_ObjectId = 77;
    // The copy replaces this graph and has to delete it, or the count after the loop would exceed
    // 1.
    d->ple_FilterGraph = new TestGraph(1);
    const LONG serial = d->ple_Serial;
    CopyObjectData(vip_, d, s, c.flags);
    EXPECT_EQ(Objects(t1_), std::vector<PlayListEntry*>{d});
    EXPECT_EQ(d->ple_ObjectId, c.id);
    EXPECT_EQ(d->ple_Serial, c.id == 5 ? s->ple_Serial : serial);
    EXPECT_EQ(d->ple_Flags2, c.flags2);
    EXPECT_EQ(d->ple_StartZeit, 100);
    EXPECT_EQ(d->ple_SourceStart, 5000);
    EXPECT_EQ(d->ple_Group, 3);
    EXPECT_EQ(d->ple_Flags, s->ple_Flags);
    EXPECT_STREQ(d->ple_Name, "Kick");
    ASSERT_NE(d->ple_FilterGraph, nullptr);
    EXPECT_NE(d->ple_FilterGraph, s->ple_FilterGraph);
    EXPECT_EQ(static_cast<TestGraph*>(d->ple_FilterGraph)->value, 42);
    ASSERT_NE(d->ple_FXChains, nullptr);
    EXPECT_NE(d->ple_FXChains, s->ple_FXChains);
    EXPECT_EQ(d->ple_FXChainCount, 2);
    EXPECT_NE(d->ple_FXChains[0], s->ple_FXChains[0]);
    // Chains are duplicated with the caller's flags plus bit 4, so the 0x1000 case arrives as
    // 0x1004.
    EXPECT_EQ(static_cast<TestChain*>(d->ple_FXChains[0])->flags, c.flags | 4);
    EXPECT_EQ(d->ple_FXChains[1], nullptr);
    EXPECT_EQ(d->ple_Extra, nullptr);
    EXPECT_EQ(d->ple_Fade.ofd_Data, nullptr);
    EXPECT_EQ(d->ple_PointCount, 0);
    EXPECT_TRUE(IsListEmpty(&d->ple_Points));
    EXPECT_EQ(d->ple_PlayState.ops_ResamplerBuffer, nullptr);
    EXPECT_EQ(d->ple_PlayState.ops_PlayCounters[0], 0);
    EXPECT_EQ(d->ple_PlayState.ops_ResampleMode, 2);
    EXPECT_FLOAT_EQ(d->ple_PlayState.ops_ResampleValue1, 1.5f);
    EXPECT_EQ(d->ple_PlayState.ops_SavedResample[3], 9);
    // Frees d and its duplicates in each round, so a leak in one of the four cases still shows in
    // the counts below.
    ClearTrack(t1_);
  }
  // Graphs: the source's and nothing else once the copies are gone.
  EXPECT_EQ(gLiveGraphs, 1);
  EXPECT_EQ(gLiveChains, 1);
  s->ple_Fade.ofd_Data = nullptr;
}

// The chain list is all or nothing: the first chain duplicates, the second refuses, and the copy
// ends with no list and a count of 0 instead of a partly filled one.
TEST_F(ObjectCopyTest, WhatCannotBeDuplicatedIsNotShared) {
  PlayListEntry* s = AddObject(t0_, 0, 100, 0);
  s->ple_FilterGraph = new FixedGraph;
  s->ple_FXChains = ChainList({new TestChain, new FixedChain});
  s->ple_FXChainCount = 2;
  PlayListEntry* d = AddObject(t1_, 0, 10, 0);
  CopyObjectData(vip_, d, s, 0);
  EXPECT_EQ(d->ple_FilterGraph, nullptr);
  EXPECT_EQ(d->ple_FXChains, nullptr);
  EXPECT_EQ(d->ple_FXChainCount, 0);
  EXPECT_EQ(gLiveChains, 1);  // the duplicate made before the failure is gone again
}

TEST_F(ObjectCopyTest, AFadesOnlyCopyLeavesPositionSourceAndNameAlone) {
  PlayListEntry* s = AddObject(t0_, 100, 900, 5000);
  s->ple_Fade.ofd_ShortCurves[2][1] = 11;
  s->ple_Fade.ofd_LongCurves[3][14] = 12;
  // Of the bits set here only 0x3D00 is taken over: the source's 0x1 is left behind and the
  // destination's 0x2 stays, giving 0x3D02.
  s->ple_KindFlags = 0x3D00 | 0x1;
  s->ple_FadeInLength = 50;
  s->ple_FilterGraph = new TestGraph(7);
  PlayListEntry* d = AddObject(t1_, 2000, 3000, 8000);
  std::strcpy(d->ple_Name, "Snare");
  d->ple_KindFlags = 0x2;
  CopyObjectData(vip_, d, s, OC_FADES_ONLY | OC_EFFECTS);
  EXPECT_EQ(d->ple_Fade.ofd_ShortCurves[2][1], 11);
  EXPECT_EQ(d->ple_Fade.ofd_LongCurves[3][14], 12);
  EXPECT_EQ(d->ple_KindFlags, 0x3D00u | 0x2);
  ASSERT_NE(d->ple_FilterGraph, nullptr);
  EXPECT_NE(d->ple_FilterGraph, s->ple_FilterGraph);
  EXPECT_EQ(d->ple_StartZeit, 2000);
  EXPECT_EQ(d->ple_EndZeit, 3000);
  EXPECT_EQ(d->ple_SourceStart, 8000);
  EXPECT_EQ(d->ple_FadeInLength, 0);
  EXPECT_STREQ(d->ple_Name, "Snare");
}

TEST_F(ObjectCopyTest, CopyingSettingsKeepsWhatTheDestinationPlays) {
  ProjektInfo* other = MakeWave(5000);
  PlayListEntry* s = AddObject(t0_, 100, 900, 5000);
  s->ple_Volume = 1234;
  s->ple_Flags2 = 0x800000;
  PlayListEntry* d = AddObject(t1_, 0, 10, 0);
  // The destination is switched to another wave by hand, so the user counts must follow: the new
  // sample is locked and the hold on source_ is given up.
  d->ple_SI = FirstEntry<SampleInfo>(&other->pi_Channels);
  d->ple_PI = other;
  LockSample(d->ple_SI);
  UnLockSample(source_);
  CopyObjectSettings(vip_, d, s);
  EXPECT_EQ(d->ple_PI, other);
  EXPECT_EQ(d->ple_SI, FirstEntry<SampleInfo>(&other->pi_Channels));
  EXPECT_EQ(d->ple_Volume, 1234);
  EXPECT_EQ(d->ple_StartZeit, 100);
  EXPECT_EQ(d->ple_Flags2, 0u);
  EXPECT_EQ(Objects(t1_), std::vector<PlayListEntry*>{d});
}

// Both ends of the object, 500 to 3000, lie outside the span 1000 to 2500. The 500 cut off in
// front move the source start to 1500 and the time stamp to 5500; the end becomes 2500 - 1000 =
// 1500 and the source end 1500 + 1500 = 3000.
TEST_F(ObjectCopyTest, ClippedCopiesAreCutToTheSpan) {
  // With OC_NO_CUT_FADES a cut end loses its fade, and here both ends are cut; without it the
  // lengths 800 and 600 are carried over.
  struct Case {
    DWORD flags;
    LONG fadeIn, fadeOut;
  } cases[] = {{0, 800, 600}, {OC_NO_CUT_FADES, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    PlayListEntry* s = AddObject(t0_, 500, 3000, 1000);
    s->ple_FadeInLength = 800;
    s->ple_FadeOutLength = 600;
    s->ple_TimeStamp = 5000;
    PlayListEntry* copy = CopyObjectClipped(vip_, t1_, s, nullptr, 1000, 2500, c.flags);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(FirstEntry<PlayListEntry>(&t1_->si_Objects), copy);
    // The part before the span start is cut off: the copy starts at 0 and
    // plays its source from the cut on.
    EXPECT_EQ(copy->ple_StartZeit, 0);
    EXPECT_EQ(copy->ple_SourceStart, 1500);
    EXPECT_EQ(copy->ple_TimeStamp, 5500);
    EXPECT_EQ(copy->ple_EndZeit, 1500);
    EXPECT_EQ(copy->ple_SourceEnd, 3000);
    EXPECT_EQ(copy->ple_FadeInLength, c.fadeIn);
    EXPECT_EQ(copy->ple_FadeOutLength, c.fadeOut);
    EXPECT_EQ(s->ple_StartZeit, 500);
    ClearTrack(t0_);
    ClearTrack(t1_);
  }
  EXPECT_EQ(source_->si_Users, 0);
}

TEST_F(ObjectCopyTest, SpanCopiesKeepTheSourceOrderAndStopWhenThePoolIsEmpty) {
  AddObject(t0_, 0, 1000, 1000);
  AddObject(t0_, 1500, 2500, 1000, OF_SELECTED);
  AddObject(t0_, 3000, 4000, 1000, OF_SELECTED);
  AddObject(t0_, 9000, 9500, 1000, OF_SELECTED);
  // Positions are counted from the span start: 0 to 1000 is clipped to 500 to 1000 and lands at 0
  // to 500, while 3000 to 4000 is clipped at 3500 and lands at 2500 to 3000.
  EXPECT_EQ(CopyObjectsInSpan(vip_, t0_, t1_, 500, 3500, 0), 1);
  EXPECT_EQ(Spans(t1_), (std::vector<std::pair<LONG, LONG>>{{0, 500}, {1000, 2000}, {2500, 3000}}));
  EXPECT_EQ(CopySelectedObjectsInSpan(vip_, t0_, t2_, 1500, 9500), 1);
  EXPECT_EQ(Spans(t2_), (std::vector<std::pair<LONG, LONG>>{{0, 1000}, {1500, 2500}, {7500, 8000}}));
  ClearTrack(t1_);
  ExhaustPlayListPool();
  // One entry comes back: the first copy is made, the second fails.
  FreePlayListEntry(held_.back());
  // The entry is already back in the pool, so it must not stay among the held ones.
  held_.pop_back();
  // Failing halfway returns 0 but takes nothing back: the copy made before the pool ran dry stays
  // on t1_ and keeps its hold on the source.
  EXPECT_EQ(CopyObjectsInSpan(vip_, t0_, t1_, 0, 10000, 0), 0);
  GivePoolBack();
  EXPECT_EQ(t1_->si_ObjectCount, 1);
  EXPECT_EQ(source_->si_Users, 4 + 3 + 1);
}

TEST_F(ObjectCopyTest, ShiftedCopiesGoBehindTheInsertionPoint) {
  PlayListEntry* early = AddObject(t1_, 0, 1000, 1000);
  PlayListEntry* late = AddObject(t1_, 10000, 11000, 1000);
  AddObject(t0_, 0, 500, 1000);
  AddObject(t0_, 700, 900, 1000);
  std::string name(200, 'x');
  EXPECT_EQ(CopyTrackObjectsShifted(vip_, t0_, t1_, 5000, 6000, 1, name.c_str()), 1);
  std::vector<PlayListEntry*> v = Objects(t1_);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], early);
  EXPECT_EQ(v[3], late);
  for (PlayListEntry* c : {v[1], v[2]}) {
    EXPECT_TRUE(c->ple_Flags & OF_SELECTED);
    EXPECT_EQ(std::string(c->ple_Name), std::string(127, 'x'));
  }
  EXPECT_EQ(v[1]->ple_StartZeit, 5000);
  EXPECT_EQ(v[2]->ple_StartZeit, 5700);
  EXPECT_EQ(v[2]->ple_EndZeit, 5900);
  // Keeping order: each copy goes behind the last object starting before it.
  ClearTrack(t2_);
  AddObject(t2_, 0, 100, 0);
  AddObject(t2_, 800, 850, 0);
  // Shifted by 300, the objects start at 300 and 1000, so one copy goes in front of the object at
  // 800 and the other behind it.
  EXPECT_EQ(CopyTrackObjectsKeepingOrder(vip_, t0_, t2_, 300), 1);
  EXPECT_EQ(Spans(t2_), (std::vector<std::pair<LONG, LONG>>{{0, 100}, {300, 800}, {800, 850}, {1000, 1200}}));
}

// Each case starts with objects at 0 to 1000, 500 to 1500 and 2000 to 3000. Inserting from 500 to
// 800 moves what starts at 500 or later by 300. Deleting 600 to 2200 trims the last object to 2200
// to 3000, and closing the gap pulls it back by 1600, to 600 to 1400.
TEST_F(ObjectCopyTest, InsertingAndDeletingTimeOnATrack) {
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas below convert to it only as long as they capture
    // nothing.
    void (*edit)(ProjektInfo*, SampleInfo*);
    std::vector<std::pair<LONG, LONG>> after;
  } cases[] = {
      {"insert without split", [](ProjektInfo* p, SampleInfo* t) { InsertTimeInTrack(p, t, 500, 800, 0); },
       {{0, 1000}, {800, 1800}, {2300, 3300}}},
      {"insert with split", [](ProjektInfo* p, SampleInfo* t) { InsertTimeInTrack(p, t, 500, 800, 1); },
       // The right part of the split goes behind the object that starts at 500.
       {{0, 500}, {800, 1800}, {800, 1300}, {2300, 3300}}},
      // The first object, overlapped by the second from 500 on, is only
      // shortened at 600; what starts in [600, 2200) goes.
      {"delete closing the gap", [](ProjektInfo* p, SampleInfo* t) { DeleteTimeFromTrack(p, t, 600, 2200, 1); },
       {{0, 600}, {500, 600}, {600, 1400}}},
      {"delete leaving the gap", [](ProjektInfo* p, SampleInfo* t) { DeleteTimeFromTrack(p, t, 600, 2200, 0); },
       {{0, 600}, {500, 600}, {2200, 3000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddObject(t0_, 0, 1000, 1000);
    AddObject(t0_, 500, 1500, 1000);
    AddObject(t0_, 2000, 3000, 1000);
    c.edit(vip_, t0_);
    EXPECT_EQ(Spans(t0_), c.after);
    ClearTrack(t0_);
  }
  // An object spanning the deleted time leaves two parts meeting at its start.
  PlayListEntry* o = AddObject(t0_, 0, 10000, 1000);
  DeleteTimeFromTrack(vip_, t0_, 3000, 5000, 1);
  EXPECT_EQ(Spans(t0_), (std::vector<std::pair<LONG, LONG>>{{0, 3000}, {3000, 8000}}));
  // The right part began 5000 into the object, so it plays from 1000 + 5000 although it now sits
  // at 3000.
  EXPECT_EQ(NextEntry(o)->ple_SourceStart, 6000);
}

TEST_F(ObjectCopyTest, MovingObjectsBetweenTracks) {
  PlayListEntry* a = AddObject(t0_, 1000, 2000, 1000, OF_SELECTED);
  PlayListEntry* b = AddObject(t0_, 3000, 4000, 1000);
  // The last argument is subtracted from the positions, so the object at 1000 arrives at 0. The
  // entry itself changes lists, hence the same pointer and an unchanged user count.
  MoveSelectedObjectsToTrack(t0_, t1_, 1000);
  EXPECT_EQ(Objects(t0_), std::vector<PlayListEntry*>{b});
  EXPECT_EQ(Objects(t1_), std::vector<PlayListEntry*>{a});
  EXPECT_EQ(a->ple_StartZeit, 0);
  EXPECT_EQ(t1_->si_ObjectCount, 1);
  EXPECT_EQ(source_->si_Users, 2);
  // A span move splits at both ends and takes the middle, starting at 0.
  ClearTrack(t0_);
  AddObject(t0_, 0, 10000, 1000);
  MoveObjectsInSpanToTrack(vip_, t0_, t2_, 2000, 6000, 0x4 | 0x8);
  EXPECT_EQ(Spans(t0_), (std::vector<std::pair<LONG, LONG>>{{0, 2000}, {6000, 10000}}));
  EXPECT_EQ(Spans(t2_), (std::vector<std::pair<LONG, LONG>>{{0, 4000}}));
  EXPECT_EQ(FirstEntry<PlayListEntry>(&t2_->si_Objects)->ple_SourceStart, 3000);
}

// Objects are clipped to the span and moved down by 2000: 0 to 3000 leaves 0 to 1000, 5000 to 9000
// leaves 3000 to 4000, and the one at 7000 goes. The marker inside the span keeps its stored
// position of 2500.
TEST_F(ObjectCopyTest, CroppingKeepsTheSpanAndItsMarkers) {
  for (LONG position : {100, 2500, 7000}) {
    PlayListEntry* m = CreatePlayListEntry("TEST", __LINE__);
    m->ple_SourceStart = m->ple_SourceEnd = position;
    AddListTail(&vip_->pi_Markers, m, &vip_->pi_MarkerCount);
  }
  AddObject(t0_, 0, 3000, 1000);
  AddObject(t0_, 5000, 9000, 1000);
  AddObject(t0_, 7000, 8000, 1000);
  CropTrackToSpan(vip_, t0_, 2000, 6000);
  EXPECT_EQ(Spans(t0_), (std::vector<std::pair<LONG, LONG>>{{0, 1000}, {3000, 4000}}));
  ASSERT_EQ(vip_->pi_MarkerCount, 1);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&vip_->pi_Markers)->ple_SourceStart, 2500);
  EXPECT_EQ(source_->si_Users, 2);
}

TEST_F(ObjectCopyTest, TheExtraRecordIsMadeOnceAndReleasesItsState) {
  PlayListEntry* o = AddObject(t0_, 0, 100, 0);
  const LONG before = GetMemTypeCount(23);
  ObjectExtraData* x = GetObjectExtraData(o);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->oed_Marker, -1);
  EXPECT_EQ(x->oed_State, nullptr);
  EXPECT_EQ(x->oed_Header.oe_Bytes, static_cast<LONG>(sizeof(ObjectExtraData)));
  EXPECT_EQ(GetObjectExtraData(o), x);
  EXPECT_EQ(GetMemTypeCount(23), before + static_cast<LONG>(sizeof(ObjectExtraData)));
  bool gone = false;
  // The record owns its state, so freeing the record has to destroy the probe; x is invalid from
  // then on.
  x->oed_State = new Probe(&gone);
  FreeObjectExtraData(o);
  EXPECT_TRUE(gone);
  EXPECT_EQ(o->ple_Extra, nullptr);
  EXPECT_EQ(GetMemTypeCount(23), before);
  // Without memory there is no record, and the caller does without.
  host::test::FailGlobalAllocs(1);
  EXPECT_EQ(GetObjectExtraData(o), nullptr);
  host::test::FailGlobalAllocs(0);
  host::test::TakeMessageBoxRecords();
}

TEST_F(ObjectCopyTest, SnapshotCopiesCarryTheObjectIds) {
  PlayListEntry* a = AddObject(t0_, 0, 100, 0);
  a->ple_ObjectId = 31;
  AddObject(t0_, 500, 600, 0)->ple_ObjectId = 32;
  AddObject(t0_, 900, 1000, 0);
  // The object at 900 starts exactly at the end of the span and is left out. Unlike the span
  // copies above, the copies keep their positions: 500 stays 500. Three originals and two copies
  // make five users.
  EXPECT_EQ(CopyTrackObjects(vip_, t0_, t1_, 50, 900, kCopyIntoSnapshot), 1);
  std::vector<PlayListEntry*> v = Objects(t1_);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->ple_ObjectId, 31);
  EXPECT_EQ(v[1]->ple_ObjectId, 32);
  EXPECT_EQ(v[1]->ple_StartZeit, 500);
  EXPECT_EQ(source_->si_Users, 5);
}

}  // namespace
