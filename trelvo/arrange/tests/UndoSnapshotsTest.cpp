/*
 * Checks the undo list of a VIP: how snapshots are named, limited, replaced, refused, filled and
 * released. The tests call SaveUndoSnapshot on a two-track VIP and then read its list, which runs
 * from newest to oldest, together with its count and undo position. The results also depend on the
 * global UndoLevels and g_UndoFlags, so a test that changes the flags puts them back before it
 * relies on them again. The last two tests also follow the shared entry pool and the users count
 * of the source, which must return to their old values when a snapshot is deleted or fails
 * halfway.
 */
#include "trelvo/store/UndoSnapshots.h"

#include <regex>
#include <string>

#include "host/kernel/Time.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/GlobalInfo.h"

namespace {

class UndoSnapshotsTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(2);
    ASSERT_NE(vip_, nullptr);
    // Fixed here because the limit test saves 12 snapshots and expects exactly 10 to remain.
    g_Settings.UndoLevels = 10;
  }
  // Lists the names from newest to oldest and cuts each at the tab, since the time behind it
  // differs from run to run. A text without a tab would be kept whole.
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (ProjektInfo* s = FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots); s; s = NextEntry(s)) {
      std::string t = s->pi_UndoText;
      v.push_back(t.substr(0, t.find('\t')));
    }
    return v;
  }
  // Leaves out the date, so a later reading can give a smaller number once midnight has passed.
  static int Seconds(const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }
  ProjektInfo* vip_ = nullptr;
};

TEST_F(UndoSnapshotsTest, ASnapshotIsNamedByItsTextAndTheTimeOfDay) {
  struct Case {
    UINT text;
    // Text number 0 has no name of its own and must still give a readable entry.
    const char* name;
  } cases[] = {{0, "Unknown"}, {547, "Lock Objects"}, {548, "Duplicate objects"}, {552, "Split Objects"},
               {560, "Trim Objects"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SYSTEMTIME before, after;
    // The clock is read on both sides of the save, since the exact second stamped on the snapshot
    // cannot be foreseen.
    GetLocalTime(&before);
    ProjektInfo* s = SaveUndoSnapshot(vip_, c.text, 0, 0);
    GetLocalTime(&after);
    ASSERT_NE(s, nullptr);
    std::smatch m;
    std::string text = s->pi_UndoText;
    // The whole text has to match: name, one tab, then hours, minutes and seconds with two digits
    // each.
    ASSERT_TRUE(std::regex_match(text, m, std::regex("(.*)\t(\\d\\d):(\\d\\d):(\\d\\d)"))) << text;
    EXPECT_EQ(m[1].str(), c.name);
    int at = std::stoi(m[2].str()) * 3600 + std::stoi(m[3].str()) * 60 + std::stoi(m[4].str());
    // Between the two readings (or across midnight).
    EXPECT_TRUE((at >= Seconds(before) && at <= Seconds(after)) || Seconds(after) < Seconds(before)) << text;
    EXPECT_EQ(FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots), s);
  }
}

TEST_F(UndoSnapshotsTest, TheListKeepsUndoLevelsSnapshotsAndProtectsAMarkedOldest) {
  // Even steps save 548 and odd ones 547, so the last step, 11, leaves "Lock Objects" in front.
  // Steps 0 and 1 have been dropped and step 2 is now the oldest.
  for (int i = 0; i < 12; ++i) SaveUndoSnapshot(vip_, i % 2 ? 547 : 548, 0, 0);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 10);
  EXPECT_EQ(Names().front(), "Lock Objects");
  auto* oldest = static_cast<ProjektInfo*>(ListLast(&vip_->pi_UndoSnapshots));
  oldest->pi_UndoMark = 1;
  // This is the entry that must give way: the list is full and the oldest is marked, so the next
  // save removes its neighbour instead.
  ProjektInfo* second = PrevEntry(oldest);
  SaveUndoSnapshot(vip_, 552, 0, 0);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 10);
  EXPECT_EQ(static_cast<ProjektInfo*>(ListLast(&vip_->pi_UndoSnapshots)), oldest);
  EXPECT_NE(PrevEntry(oldest), second);
  // Only the newest snapshot survives this call; the mark on the oldest protects it from the limit
  // but not from here.
  ClearUndoSnapshots(vip_, 0);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"Split Objects"});
  DeleteAllUndoSnapshots(vip_);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 0);
}

TEST_F(UndoSnapshotsTest, EditsWithOneKeyKeepOneSnapshotAndUndoneOnesAreDropped) {
  SaveUndoSnapshot(vip_, 546, 0, 0);
  SaveUndoSnapshot(vip_, 547, 0, 5);
  // The newest snapshot has the same key, 5, so this one takes its place and 547 disappears from
  // the list.
  SaveUndoSnapshot(vip_, 548, 0, 5);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Duplicate objects", "Remove selected objects"}));
  SaveUndoSnapshot(vip_, 549, 0, 6);
  // Key 5 again, but the newest snapshot now has key 6, so nothing is replaced. The list holds
  // 546, 548, 549 and 551: only the newest entry is compared.
  SaveUndoSnapshot(vip_, 551, 0, 5);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 4);
  // Two steps undone: the next snapshot replaces them.
  vip_->pi_UndoPosition = 2;
  // Position 2 means that 551 and 549 were undone. Both go before 552 is put in front, and the
  // position returns to 0.
  SaveUndoSnapshot(vip_, 552, 0, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Split Objects", "Duplicate objects", "Remove selected objects"}));
  EXPECT_EQ(vip_->pi_UndoPosition, 0);
}

TEST_F(UndoSnapshotsTest, SnapshotsAreTakenOnlyWhenUndoIsWanted) {
  EXPECT_EQ(SaveUndoSnapshot(nullptr, 547, 1, 0), nullptr);
  g_UndoFlags = 0;
  EXPECT_EQ(SaveUndoSnapshot(vip_, 547, 0, 0), nullptr);
  // A third argument of 1 saves even though the global flags are off.
  EXPECT_NE(SaveUndoSnapshot(vip_, 547, 1, 0), nullptr);
  g_UndoFlags = kUndoFlagsDefault;
  // The project's own flag is stronger: not even the forced save gets past it, so the count stays
  // at the one snapshot made above.
  vip_->pi_Status |= PS_NO_UNDO;
  EXPECT_EQ(SaveUndoSnapshot(vip_, 547, 1, 0), nullptr);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 1);
  // A null project must end in a crash log entry, not in an access through the pointer.
  DeleteUndoProjekt(nullptr, vip_);
  EXPECT_NE(CrashLog().find("No ProjektInfo in DeleteUndoProjekt"), std::string::npos);
}

TEST_F(UndoSnapshotsTest, ASnapshotHoldsCopiesOfTheArrangement) {
  SampleInfo* t1 = Track(vip_, 1);
  PlayListEntry* a = AddObject(Track(vip_, 0), 0, 1000, 1000, OF_SELECTED, 3);
  a->ple_ObjectId = 44;
  AddObject(t1, 500, 900, 2000);
  RubberListEntry* point = CreateRubberListEntry("TEST", __LINE__);
  point->rle_Position = 123;
  point->rle_Value = -7;
  // The count is handed over with the list so that both change together; the copy is checked
  // against both.
  AddListTail(&t1->si_Envelopes[2].er_Points, point, &t1->si_Envelopes[2].er_Count);
  t1->si_Envelopes[2].er_Active = 1;
  t1->si_Displays[0].di_FirstSample = 4410;
  t1->si_TrackKind = 0x4;
  for (ListHeader* list : {&vip_->pi_Ranges, &vip_->pi_Markers}) {
    PlayListEntry* e = CreatePlayListEntry("TEST", __LINE__);
    e->ple_SourceStart = 700;
    std::strcpy(e->ple_Name, "F1");
    AddListTail(list, e, list == &vip_->pi_Ranges ? &vip_->pi_RangeCount : &vip_->pi_MarkerCount);
  }
  vip_->pi_RangeInfo.ri_Left = 10;
  vip_->pi_RangeInfo.ri_Right = 20;
  // Two status bits are set, and the snapshot may keep only the first: PS_STANDS_FOR_WAVE
  // describes the live project and is missing from the copy's status below.
  vip_->pi_Status |= 0x100000 | PS_STANDS_FOR_WAVE;
  // Read after the test has made its own entries and before the save, so any difference at the end
  // comes from the snapshot.
  const LONG freeEntries = g_GlobalInfo->gi_PlayListPool.ep_FreeCount;

  ProjektInfo* s = SaveUndoSnapshot(vip_, 548, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pi_Length, vip_->pi_Length);
  EXPECT_EQ(s->pi_Rate, 44100);
  EXPECT_EQ(s->pi_Type, PROJECT_VIP);
  EXPECT_EQ(s->pi_Status, 0x100000u);
  EXPECT_EQ(s->pi_RangeInfo.ri_Right, 20);
  ASSERT_EQ(s->pi_Mode, 2);
  SampleInfo* s0 = Track(s, 0);
  SampleInfo* s1 = Track(s, 1);
  // The track of a snapshot has a length of just 10, while the project's full length is kept in
  // pi_Length.
  EXPECT_EQ(s0->si_Length, 10);
  EXPECT_EQ(s0->si_Bits, 16);
  ASSERT_EQ(s0->si_ObjectCount, 1);
  PlayListEntry* ca = FirstEntry<PlayListEntry>(&s0->si_Objects);
  // The copy must be an entry of its own, otherwise editing the live object would change the
  // snapshot too.
  EXPECT_NE(ca, a);
  EXPECT_EQ(ca->ple_ObjectId, 44);
  EXPECT_EQ(ca->ple_Serial, a->ple_Serial);  // the object editor finds it again after a restore
  EXPECT_EQ(ca->ple_Group, 3);
  EXPECT_EQ(ca->ple_EndZeit, 1000);
  EXPECT_EQ(s1->si_ObjectCount, 1);
  EXPECT_EQ(s1->si_Envelopes[2].er_Count, 1);
  auto* cp = FirstEntry<RubberListEntry>(&s1->si_Envelopes[2].er_Points);
  ASSERT_NE(cp, nullptr);
  EXPECT_NE(cp, point);
  EXPECT_EQ(cp->rle_Position, 123);
  EXPECT_EQ(cp->rle_Value, -7);
  EXPECT_EQ(s1->si_Envelopes[2].er_Active, 1u);
  EXPECT_EQ(s1->si_Displays[0].di_FirstSample, 4410);
  EXPECT_EQ(s1->si_TrackKind, 0x4u);
  EXPECT_EQ(s->pi_RangeCount, 1);
  EXPECT_EQ(s->pi_MarkerCount, 1);
  EXPECT_STREQ(FirstEntry<PlayListEntry>(&s->pi_Markers)->ple_Name, "F1");
  // Two live objects and their two copies each count as a user of the source.
  EXPECT_EQ(source_->si_Users, 4);
  // Gone again, the snapshot gives back every entry and users count.
  DeleteAllUndoSnapshots(vip_);
  EXPECT_EQ(source_->si_Users, 2);
  EXPECT_EQ(g_GlobalInfo->gi_PlayListPool.ep_FreeCount, freeEntries);
}

TEST_F(UndoSnapshotsTest, ASnapshotThatCannotBeCopiedWholeIsNotReportedAsMade) {
  // Three objects on one track need three copies, one more than the pool will be able to supply.
  for (LONG s = 0; s < 3000; s += 1000) AddObject(Track(vip_, 0), s, s + 1000, 1000);
  ProjektInfo* older = SaveUndoSnapshot(vip_, 546, 0, 0);
  ASSERT_NE(older, nullptr);
  const LONG users = source_->si_Users;
  ExhaustPlayListPool(false);
  // Room for two of the three copies; the pool cannot grow for the third:
  // the snapshot record, the first track and its memory are had before.
  for (int i = 0; i < 2; ++i) {
    FreePlayListEntry(held_.back());
    held_.pop_back();
  }
  ClearCrashLog();
  // Lets three allocations through and fails the next one. The number depends on how many
  // SaveUndoSnapshot makes before it copies objects, so it must be adapted if that order changes.
  host::test::FailGlobalAllocs(1, 3);
  EXPECT_EQ(SaveUndoSnapshot(vip_, 547, 0, 0), nullptr);
  EXPECT_NE(CrashLog().find("Error in CreatePLPool"), std::string::npos);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 1);
  EXPECT_EQ(FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots), older);
  // The two copies already made are undone: their users are taken off the source and both entries
  // are back in the pool. The older snapshot stays untouched.
  EXPECT_EQ(source_->si_Users, users);
  EXPECT_EQ(g_GlobalInfo->gi_PlayListPool.ep_FreeCount, 2);
  GivePoolBack();
  // With memory available again the same save succeeds, so the failure left nothing behind that
  // blocks later ones.
  EXPECT_NE(SaveUndoSnapshot(vip_, 547, 0, 0), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Lock Objects", "Remove selected objects"}));
}

}  // namespace
