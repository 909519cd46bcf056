/*
 * Checks the linked lists and the entry pools that hand out their nodes. The list tests work on
 * headers and items on the stack, with a count kept beside the header that follows each link and
 * unlink. The pool tests run on the data model root of the fixture: they take entries with the
 * Create functions, return them with the Free functions and compare pool counts, memory class
 * counters and the crash log. Several of them rely on the last freed entry being handed out next,
 * as this lets them look at reused memory.
 */
#include "trelvo/store/Lists.h"

#include <cstring>
#include <vector>

#include "host/kernel/Memory.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/arrange/ObjectExtra.h"
#include "trelvo/media/FilterGraphs.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// The node is the base of the item, so a list entry and its item convert by a static_cast.
struct Item : ListNode {
  int value;
};

std::vector<int> Values(ListHeader* h) {
  std::vector<int> v;
  for (Item* i = FirstEntry<Item>(h); i; i = NextEntry(i)) v.push_back(i->value);
  return v;
}

// Follows the backward links only. Tests compare it with Values, since an entry linked in one
// direction alone would pass one of the two.
std::vector<int> ValuesBackwards(ListHeader* h) {
  std::vector<int> v;
  for (Item* i = static_cast<Item*>(ListLast(h)); i; i = PrevEntry(i)) v.push_back(i->value);
  return v;
}

TEST(Lists, AnEmptyHeaderIsItsOwnPairOfEndMarkers) {
  ListHeader h;
  // Starts at 5 so that the zero below must come from InitList.
  LONG count = 5;
  InitList(&h, &count);
  // The header serves as both end nodes: head points at the tail field, whose null ends a forward
  // walk, and tailPred points at the header itself, where a backward walk ends.
  EXPECT_EQ(static_cast<void*>(h.head), static_cast<void*>(&h.tail));
  EXPECT_EQ(h.tail, nullptr);
  EXPECT_EQ(static_cast<void*>(h.tailPred), static_cast<void*>(&h));
  EXPECT_EQ(count, 0);
  // Any value but 0 will do: a removal from an empty list that still counted down would show up as
  // 6.
  count = 7;
  EXPECT_EQ(RemoveListHead(&h, &count), nullptr);
  EXPECT_EQ(RemoveListTail(&h, &count), nullptr);
  EXPECT_EQ(count, 7);
}

TEST(Lists, LinkingAtBothEndsAndBehindAnEntry) {
  ListHeader h;
  LONG count;
  InitList(&h, &count);
  Item a{{}, 1}, b{{}, 2}, c{{}, 3}, d{{}, 4}, e{{}, 5};
  // The order grows as 2, then 1 2, then 1 2 4, then 1 2 3 4, and finally 5 1 2 3 4.
  AddListTail(&h, &b, &count);
  AddListHead(&h, &a, &count);
  InsertListEntry(&h, &d, ListEndMarker(&h), &count);  // behind the end marker: last
  InsertListEntry(&h, &c, &b, &count);                 // right behind b
  InsertListEntry(&h, &e, nullptr, &count);            // no entry given: first
  EXPECT_EQ(count, 5);
  EXPECT_EQ(Values(&h), (std::vector<int>{5, 1, 2, 3, 4}));
  EXPECT_EQ(ValuesBackwards(&h), (std::vector<int>{4, 3, 2, 1, 5}));
  // At either end the answer is null, not the end marker, so loops can stop on null.
  EXPECT_EQ(NextEntry(&d), nullptr);
  EXPECT_EQ(PrevEntry(&e), nullptr);

  RemoveListEntry(&c, &count);
  EXPECT_EQ(Values(&h), (std::vector<int>{5, 1, 2, 4}));
  EXPECT_EQ(static_cast<Item*>(RemoveListTail(&h, &count)), &d);
  EXPECT_EQ(static_cast<Item*>(RemoveListHead(&h, &count)), &e);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ValuesBackwards(&h), (std::vector<int>{2, 1}));
  // Empties the list through its tail; the header must then point at itself again as after
  // InitList, or the next link would go through a removed entry.
  RemoveListTail(&h, &count);
  RemoveListTail(&h, &count);
  EXPECT_TRUE(IsListEmpty(&h));
  EXPECT_EQ(static_cast<void*>(h.tailPred), static_cast<void*>(&h));
}

class PoolTest : public StoreFixture {};

TEST_F(PoolTest, PoolsGrowByFiftyAndReuseTheLastFreedEntry) {
  LONG before = GetMemTypeCount(1);
  std::vector<PlayListEntry*> taken;
  // Fifty entries use up the first block exactly, which leaves the free count at 0 with one
  // descriptor.
  for (int i = 0; i < 50; ++i) taken.push_back(CreatePlayListEntry(__FILE__, __LINE__));
  EXPECT_EQ(g_GlobalInfo->gi_PlayListPool.ep_DescriptorCount, 1);
  EXPECT_EQ(g_GlobalInfo->gi_PlayListPool.ep_FreeCount, 0);
  // The 51st entry forces a second block of 50, of which 49 stay free.
  taken.push_back(CreatePlayListEntry(__FILE__, __LINE__));
  ASSERT_NE(taken.back(), nullptr);
  EXPECT_EQ(g_GlobalInfo->gi_PlayListPool.ep_DescriptorCount, 2);
  EXPECT_EQ(g_GlobalInfo->gi_PlayListPool.ep_FreeCount, 49);
  // The class counter grows by whole blocks: 100 entries are counted although 51 are in use.
  EXPECT_EQ(GetMemTypeCount(1) - before, static_cast<LONG>(2 * 50 * sizeof(PlayListEntry)));
  PlayListEntry* freed = taken[17];
  FreePlayListEntry(freed);
  EXPECT_EQ(CreatePlayListEntry(__FILE__, __LINE__), freed);
  // The other three pools hand out their entries the same way.
  BlockEntry* block = CreateBlockEntry();
  FreeBlockEntry(block);
  EXPECT_EQ(CreateBlockEntry(), block);
  EXPECT_EQ(g_GlobalInfo->gi_BlockPool.ep_FreeCount, 49);
  // Tearing the root down gives every pool block back.
  FreeGlobalInfo();
  EXPECT_EQ(GetMemTypeCount(1), before);
  EXPECT_EQ(GetMemTypeCount(3), 0);
  // A new root is made so that one exists again when the test ends. The entries taken above went
  // away with the old root and must not be touched any more.
  ASSERT_NE(CreateDataModelRoot(), nullptr);
}

TEST_F(PoolTest, SerialsCountUpAndSkipZero) {
  PlayListEntry* a = CreatePlayListEntry(__FILE__, __LINE__);
  PlayListEntry* b = CreatePlayListEntry(__FILE__, __LINE__);
  // Only the difference is checked, as the counter may already have run on from earlier entries.
  EXPECT_EQ(b->ple_Serial - a->ple_Serial, 1);
  // From -1 the next number would be 0, which is skipped, so the following entries get 1 and 2.
  SetPlayListSerialCounter(-1);
  EXPECT_EQ(CreatePlayListEntry(__FILE__, __LINE__)->ple_Serial, 1);
  EXPECT_EQ(CreatePlayListEntry(__FILE__, __LINE__)->ple_Serial, 2);
}

TEST_F(PoolTest, FreshEntriesHaveTheirStartValuesAndNothingElse) {
  // Dirty every entry of the first block, give them back, take them again.
  std::vector<PlayListEntry*> dirty;
  // The whole first block is dirtied, so the entry taken later is a used one whichever of them it
  // is.
  for (int i = 0; i < 50; ++i) {
    PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
    // The fill starts behind the ListNode base and leaves the links alone. The pointers below are
    // then set to null, because FreePlayListEntry releases what they point at and would follow the
    // fill pattern as an address.
    std::memset(reinterpret_cast<unsigned char*>(e) + sizeof(ListNode), 0x77, sizeof(PlayListEntry) - sizeof(ListNode));
    e->ple_FilterGraph = nullptr;
    e->ple_FXChains = nullptr;
    e->ple_Owned = nullptr;
    e->ple_Extra = nullptr;
    e->ple_PlayState.ops_ResamplerBuffer = nullptr;
    dirty.push_back(e);
  }
  // Set before the entry is created, since creation copies these defaults into ple_Dynamics. The
  // two words checked lie far apart, so a copy of the first word alone would fail.
  g_ObjectDynamicsDefaults.db_Words[0] = 1111;
  g_ObjectDynamicsDefaults.db_Words[28] = 2828;
  for (PlayListEntry* e : dirty) FreePlayListEntry(e);
  PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
  EXPECT_EQ(e->ple_LowerBound, -30000);
  EXPECT_EQ(e->ple_UpperBound, 30000);
  EXPECT_EQ(e->ple_Color, 0xFFFFFFu);
  EXPECT_EQ(e->ple_Volume, 0xFFFF);
  EXPECT_EQ(e->ple_Reserved1, -1);
  EXPECT_EQ(e->ple_Reserved24, 24);
  EXPECT_EQ(e->ple_RateFactor, 1.0f);
  const float freqs[4] = {100, 1000, 10000, 5000};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(e->ple_Eq[b].eb_Frequency, freqs[b]);
    EXPECT_EQ(e->ple_Eq[b].eb_Width, 1.0f);
    EXPECT_EQ(e->ple_Eq[b].eb_Gain, 0.0f);
  }
  EXPECT_EQ(e->ple_Dynamics.db_Words[0], 1111u);
  EXPECT_EQ(e->ple_Dynamics.db_Words[28], 2828u);
  EXPECT_TRUE(IsListEmpty(&e->ple_Points));
  EXPECT_EQ(e->ple_SI, nullptr);
  EXPECT_EQ(e->ple_StartZeit, 0);
  EXPECT_EQ(e->ple_Name[0], '\0');
  EXPECT_EQ(e->ple_TimeStamp, 0);
  EXPECT_EQ(e->ple_FadeInShare, 0.0);
  // The defaults are global and would reach later tests. Only EXPECT checks stand between the
  // change and this line, so it runs even when one of them fails; an ASSERT there would skip it.
  g_ObjectDynamicsDefaults = {};

  // The entry freed last comes back first, so the second Create returns the one whose fields were
  // just changed.
  RubberListEntry* r = CreateRubberListEntry(__FILE__, __LINE__);
  r->rle_Value = 5;
  r->rle_Factor = 9;
  FreeRubberListEntry(r);
  r = CreateRubberListEntry(__FILE__, __LINE__);
  EXPECT_EQ(r->rle_Value, 30000);
  EXPECT_EQ(r->rle_Factor, 0);

  PeakPositionListEntry* p = CreatePeakPositionListEntry(__FILE__, __LINE__);
  for (LONG& v : p->ppe_Values) v = 3;
  FreePeakPositionListEntry(p);
  p = CreatePeakPositionListEntry(__FILE__, __LINE__);
  // Only the values 5 to 9 are held to be zero; the test says nothing about the first five.
  for (int i = 5; i < 10; ++i) EXPECT_EQ(p->ppe_Values[i], 0);
  EXPECT_EQ(p->ppe_Field1, -1);
  EXPECT_EQ(p->ppe_Field2, -1);
}

// The probes count their own destruction in a shared counter, which shows that an owned object was
// destroyed through its base class.
struct Probe : PlayListOwnedObject {
  explicit Probe(int* c) : counter(c) {}
  ~Probe() override { ++*counter; }
  int* counter;
};
struct ProbeChain : CAudioEffChain {
  explicit ProbeChain(int* c) : counter(c) {}
  ~ProbeChain() override { ++*counter; }
  int* counter;
};
struct ProbeGraph : FilterGraph {
  explicit ProbeGraph(int* c) : counter(c) {}
  ~ProbeGraph() override { ++*counter; }
  int* counter;
};

TEST_F(PoolTest, FreeingAnEntryReleasesWhatItOwns) {
  LONG chains = GetMemTypeCount(27), resampler = GetMemTypeCount(25), extra = GetMemTypeCount(23);
  int released = 0;
  PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
  e->ple_FXChainCount = 2;
  e->ple_FXChains = static_cast<CAudioEffChain**>(MyGlobalAlloc(2 * sizeof(CAudioEffChain*), 27, 0));
  e->ple_FXChains[0] = new ProbeChain(&released);
  e->ple_FXChains[1] = new ProbeChain(&released);
  // The stored size has to equal the allocated one, because the block is given back by size;
  // otherwise the counter of class 25 would not return to its old value. The same goes for
  // oe_Bytes and class 23.
  e->ple_PlayState.ops_ResamplerBytes = 4096;
  e->ple_PlayState.ops_ResamplerBuffer = MyGlobalAlloc(4096, 25, 0);
  e->ple_Extra = static_cast<ObjectExtra*>(MyGlobalAlloc(64, 23, 0));
  e->ple_Extra->oe_Bytes = 64;
  e->ple_FilterGraph = new ProbeGraph(&released);
  e->ple_Owned = new Probe(&released);
  FreePlayListEntry(e);
  // Two chains, one filter graph and one owned object make four.
  EXPECT_EQ(released, 4);
  EXPECT_EQ(GetMemTypeCount(27), chains);
  EXPECT_EQ(GetMemTypeCount(25), resampler);
  EXPECT_EQ(GetMemTypeCount(23), extra);
  EXPECT_EQ(e->ple_FXChains, nullptr);  // cleared, back on the free list
}

TEST_F(PoolTest, FreeingAListGivesBackTheChannelsUsers) {
  ProjektInfo project{};
  InitList(&project.pi_Channels, &project.pi_Mode);
  SampleInfo open{}, closed{};
  AddListTail(&project.pi_Channels, &open, &project.pi_Mode);
  // Freeing the list gives a user back only for channels found in an open wave project. Linking
  // the project here makes its channel count as open, while the other sample belongs to no
  // project.
  AddListTail(&g_GlobalInfo->gi_WaveProjects, &project, &g_GlobalInfo->gi_WaveProjectCount);
  ListHeader objects;
  LONG count;
  InitList(&objects, &count);
  for (SampleInfo* si : {&open, &open, &closed}) {
    PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
    e->ple_SI = si;
    // An object that names a channel counts as its user, so the lock goes with ple_SI. Two objects
    // on the open channel give 2 users, and the closed one gets 1.
    LockSample(si);
    AddListTail(&objects, e, &count);
  }
  EXPECT_EQ(open.si_Users, 2);
  LONG freeBefore = g_GlobalInfo->gi_PlayListPool.ep_FreeCount;
  FreePlayListEntries(&objects, &count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(IsListEmpty(&objects));
  EXPECT_EQ(open.si_Users, 0);
  EXPECT_EQ(closed.si_Users, 1);  // not a channel of an open wave project
  EXPECT_EQ(g_GlobalInfo->gi_PlayListPool.ep_FreeCount, freeBefore + 3);
  // One unlock too many is reported, yet the count still goes down to -1.
  UnLockSample(&open);
  EXPECT_EQ(open.si_Users, -1);
  EXPECT_NE(CrashLog().find("Negative SI->si_Users in UnLockSample"), std::string::npos);
  // The project lives on the stack and must leave the global list before the test returns, or the
  // list would keep a dead entry. An ASSERT placed above would skip this.
  RemoveListEntry(&project, &g_GlobalInfo->gi_WaveProjectCount);
}

TEST_F(PoolTest, FailuresAreReportedInTheirOwnWords) {
  struct Case {
    const char* name;
    void (*create)();
    int failAt;  // which allocation of the growth fails: 1 descriptor, 2 block
    std::vector<std::string> texts;
  } cases[] = {
      {"play list, descriptor", [] { EXPECT_EQ(CreatePlayListEntry("CALLER", 77), nullptr); }, 1,
       {"No memory for PLPoolInfo \n", "Error in CreatePLPool\nFile: CALLER\nLine: 77\n"}},
      {"play list, block", [] { EXPECT_EQ(CreatePlayListEntry("CALLER", 78), nullptr); }, 2,
       {"No memory for PLPoolMemory \n", "Error in CreatePLPool\nFile: CALLER\nLine: 78\n"}},
      {"envelope points, descriptor", [] { EXPECT_EQ(CreateRubberListEntry("CALLER", 79), nullptr); }, 1,
       {"No memory for RLPoolInfo \n", "Error in CreateRLPool\nFile: CALLER"}},
      {"envelope points, block", [] { EXPECT_EQ(CreateRubberListEntry("CALLER", 80), nullptr); }, 2,
       {"No memory for RLPoolMemory \n", "Error in CreateRLPool\nFile: CALLER"}},
      {"peak positions", [] { EXPECT_EQ(CreatePeakPositionListEntry("CALLER", 81), nullptr); }, 1,
       {"No memory for PPPoolInfo \n", "Error in CreatePPPool"}},
      {"block entries", [] { EXPECT_EQ(CreateBlockEntry(), nullptr); }, 2, {"No memory for poolmemory\n"}},
  };
  // No case may get its entry: a pool that grew would serve the next case from its free entries,
  // with no allocation left to fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sees only its own messages. The check behind the loop reads the log of the last
    // case, so the block pool has to stay last.
    ClearCrashLog();
    // Growing a pool takes the descriptor first, then the block.
    host::test::FailGlobalAllocs(1, c.failAt - 1);
    c.create();
    std::string log = CrashLog();
    for (const std::string& t : c.texts) EXPECT_NE(log.find(t), std::string::npos) << t << "\n" << log;
    host::test::TakeMessageBoxRecords();
  }
  // A failed growth of the block pool names no caller.
  EXPECT_EQ(CrashLog().find("Error in Create"), std::string::npos);
}

TEST_F(PoolTest, FreeingNothingIsReported) {
  FreeBlockEntry(nullptr);
  FreePlayListEntry(nullptr);
  FreeRubberListEntry(nullptr);
  FreePeakPositionListEntry(nullptr);
  std::string log = CrashLog();
  EXPECT_NE(log.find("No BlockEntry in FreeBlockEntry"), std::string::npos);
  EXPECT_NE(log.find("No PlayListEntry in FreePlayListEntry"), std::string::npos);
  EXPECT_NE(log.find("No RubberListEntry in FreeRubberListEntry"), std::string::npos);
  // Four calls leave three such headings, so not every Free function writes one.
  EXPECT_EQ(Count(log, "Internal Failure !"), 3);
}

}  // namespace
