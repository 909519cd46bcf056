#include "trelvo/arrange/ObjectOperations.h"

#include <regex>
#include <string>

#include "host/user/Scripted.h"
#include "trelvo/arrange/ColourDialog.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/RecordSlots.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/GlobalInfo.h"

namespace {

class ObjectOperationsTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(2);
    ASSERT_NE(vip_, nullptr);
    t0_ = Track(vip_, 0);
    t1_ = Track(vip_, 1);
  }
  ProjektInfo* vip_ = nullptr;
  SampleInfo* t0_ = nullptr;
  SampleInfo* t1_ = nullptr;
};

TEST_F(ObjectOperationsTest, DeletingEverySelectedObjectEmptiesTheTrackAndGivesBackTheUsers) {
  for (LONG s = 0; s < 5000; s += 1000) AddObject(t0_, s, s + 1000, 1000, OF_SELECTED);
  EXPECT_EQ(source_->si_Users, 5);
  DeleteSelectedObjects(vip_, 1);
  EXPECT_EQ(t0_->si_ObjectCount, 0);
  EXPECT_TRUE(IsListEmpty(&t0_->si_Objects));
  EXPECT_EQ(source_->si_Users, 0);
  EXPECT_EQ(vip_->pi_Changes, 1);
  EXPECT_EQ(NewestUndoName(vip_), "Remove selected objects");
}

TEST_F(ObjectOperationsTest, DeleteAndExtractFollowSelectionLocksAndTheLockOption) {
  struct Case {
    const char* name;
    int selectedCommand;  // 1 Delete Objects, 0 Extract Objects
    DWORD flags4;
    // Which of: selected, selected+locked, unselected, unselected+locked stay.
    std::vector<bool> stays;
  } cases[] = {
      {"delete", 1, 0, {false, false, true, true}},
      {"delete keeps locked with the option", 1, 0x20, {false, true, true, true}},
      {"extract", 0, 0, {true, true, false, false}},
      {"extract ignores the option", 0, 0x20, {true, true, false, false}},
  };
  g_UndoFlags = 0;  // no snapshots: the users counts are the track's alone
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Settings.Flags4 = c.flags4;
    PlayListEntry* objs[4] = {AddObject(t0_, 0, 100, 0, OF_SELECTED), AddObject(t0_, 100, 200, 0, OF_SELECTED | OF_LOCKED),
                              AddObject(t0_, 200, 300, 0, 0), AddObject(t0_, 300, 400, 0, OF_LOCKED)};
    std::vector<LONG> wanted;
    for (int i = 0; i < 4; ++i)
      if (c.stays[i]) wanted.push_back(objs[i]->ple_StartZeit);
    DeleteSelectedObjects(vip_, c.selectedCommand);
    std::vector<LONG> left;
    for (PlayListEntry* o : Objects(t0_)) left.push_back(o->ple_StartZeit);
    EXPECT_EQ(left, wanted);
    EXPECT_EQ(source_->si_Users, static_cast<LONG>(wanted.size()));
    ClearTrack(t0_);
  }
}

TEST_F(ObjectOperationsTest, SpanSelectionTakesWhatStrictlyMeetsTheSpan) {
  PlayListEntry* before = AddObject(t0_, 0, 100);
  PlayListEntry* spanning = AddObject(t0_, 50, 150);
  PlayListEntry* after = AddObject(t0_, 100, 200);
  // A cursor selects only what strictly spans it.
  ObjectOperation(vip_, t0_, 100, 100, OO_SELECT_SPAN);
  EXPECT_FALSE(before->ple_Flags & OF_SELECTED);
  EXPECT_TRUE(spanning->ple_Flags & OF_SELECTED);
  EXPECT_FALSE(after->ple_Flags & OF_SELECTED);
  ObjectOperation(vip_, t0_, 99, 101, OO_SELECT_SPAN);
  EXPECT_TRUE(before->ple_Flags & after->ple_Flags & OF_SELECTED);
  // Deselecting tells whether something selected was met.
  EXPECT_TRUE(ObjectOperation(vip_, t0_, 0, 60, OO_DESELECT_SPAN));
  EXPECT_FALSE(before->ple_Flags & OF_SELECTED);
  EXPECT_FALSE(spanning->ple_Flags & OF_SELECTED);
  EXPECT_FALSE(ObjectOperation(vip_, t0_, 0, 60, OO_DESELECT_SPAN));
  EXPECT_TRUE(after->ple_Flags & OF_SELECTED);
}

TEST_F(ObjectOperationsTest, DeselectingMarksTheFirstTouchedTrackAndTheOnesAfterIt) {
  ProjektInfo* vip = MakeVip(3);
  AddObject(Track(vip, 1), 0, 100, 0, OF_SELECTED);
  EXPECT_EQ(DeselectObjectsInRange(vip, 0, 50), 3);
  EXPECT_FALSE(IsTrackChanged(vip, Track(vip, 0)));
  EXPECT_TRUE(IsTrackChanged(vip, Track(vip, 1)));
  EXPECT_TRUE(IsTrackChanged(vip, Track(vip, 2)));
  RedrawChangedTracks(vip);
  EXPECT_FALSE(IsTrackChanged(vip, Track(vip, 2)));
  EXPECT_EQ(DeselectObjectsInRange(wave_, 0, 50), 0);
}

TEST_F(ObjectOperationsTest, DuplicatingAGroupedPairGivesSelectedCopiesInOneNewGroup) {
  PlayListEntry* a = AddObject(t0_, 0, 1000, 1000, OF_SELECTED | OF_LOCKED, 7);
  PlayListEntry* b = AddObject(t1_, 500, 1500, 2000, OF_SELECTED, 7);
  PlayListEntry* other = AddObject(t0_, 2000, 3000, 1000, 0, 7);
  a->ple_SavedGroup = 3;
  DuplicateSelectedObjects(vip_);
  ASSERT_EQ(t0_->si_ObjectCount, 3);
  ASSERT_EQ(t1_->si_ObjectCount, 2);
  PlayListEntry* ca = NextEntry(a);
  PlayListEntry* cb = NextEntry(b);
  ASSERT_NE(ca, other);
  for (PlayListEntry* c : {ca, cb}) {
    EXPECT_TRUE(c->ple_Flags & OF_SELECTED);
    EXPECT_FALSE(c->ple_Flags & (OF_LOCKED | OF_RENUMBER));
    EXPECT_NE(c->ple_Group, 7);
    EXPECT_NE(c->ple_Group, 0);
  }
  EXPECT_EQ(ca->ple_Group, cb->ple_Group);
  EXPECT_EQ(ca->ple_StartZeit, 0);
  EXPECT_EQ(ca->ple_EndZeit, 1000);
  EXPECT_EQ(ca->ple_SourceStart, 1000);
  EXPECT_NE(ca->ple_Serial, a->ple_Serial);
  // The copies' saved group moves to a new number as well.
  EXPECT_NE(ca->ple_SavedGroup, 3);
  EXPECT_NE(ca->ple_SavedGroup, ca->ple_Group);
  for (PlayListEntry* o : {a, b}) {
    EXPECT_FALSE(o->ple_Flags & OF_SELECTED);
    EXPECT_EQ(o->ple_Group, 7);
  }
  EXPECT_TRUE(a->ple_Flags & OF_LOCKED);
  EXPECT_EQ(other->ple_Group, 7);
  // Five objects on the tracks and their copies in the undo snapshot.
  EXPECT_EQ(source_->si_Users, 10);
  EXPECT_EQ(vip_->pi_Changes, 1);
  ProjektInfo* s = FirstEntry<ProjektInfo>(&vip_->pi_UndoSnapshots);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(std::regex_match(std::string(s->pi_UndoText), std::regex("Duplicate objects\t\\d\\d:\\d\\d:\\d\\d")))
      << s->pi_UndoText;
}

TEST_F(ObjectOperationsTest, ADuplicateWithoutPoolEntriesLeavesTheObjectsAsTheyWere) {
  PlayListEntry* a = AddObject(t0_, 0, 1000, 1000, OF_SELECTED);
  PlayListEntry* b = AddObject(t0_, 2000, 3000, 1000, OF_SELECTED);
  ExhaustPlayListPool();
  EXPECT_EQ(DuplicateObjectInPlace(vip_, t0_, a), 0);
  ObjectOperation(vip_, t0_, 0, 0, OO_DUPLICATE);
  GivePoolBack();
  EXPECT_EQ(t0_->si_ObjectCount, 2);
  EXPECT_TRUE(a->ple_Flags & b->ple_Flags & OF_SELECTED);
  EXPECT_EQ(source_->si_Users, 2);
}

TEST_F(ObjectOperationsTest, TheProcessingStateOfTheExtraRecordMovesToTheDuplicate) {
  struct State : PlayListOwnedObject {};
  PlayListEntry* a = AddObject(t0_, 0, 1000, 1000, OF_SELECTED);
  ObjectExtraData* x = GetObjectExtraData(a);
  ASSERT_NE(x, nullptr);
  auto* state = new State;
  x->oed_State = state;
  ASSERT_EQ(DuplicateObjectInPlace(vip_, t0_, a), 1);
  PlayListEntry* c = NextEntry(a);
  ObjectExtraData* cx = GetObjectExtraData(c);
  ASSERT_NE(cx, nullptr);
  EXPECT_EQ(cx->oed_State, state);
  EXPECT_EQ(x->oed_State, nullptr);
  EXPECT_NE(c->ple_Extra, a->ple_Extra);
  FreeObjectExtraData(c);
  EXPECT_EQ(c->ple_Extra, nullptr);
}

TEST_F(ObjectOperationsTest, LockingCountsAsAChangeAndUnlockingDoesNot) {
  PlayListEntry* a = AddObject(t0_, 0, 1000, 1000, OF_SELECTED);
  PlayListEntry* b = AddObject(t1_, 0, 1000, 1000, 0);
  LockSelectedObjects(vip_);
  EXPECT_TRUE(a->ple_Flags & OF_LOCKED);
  EXPECT_FALSE(b->ple_Flags & OF_LOCKED);
  EXPECT_EQ(vip_->pi_Changes, 1);
  EXPECT_EQ(NewestUndoName(vip_), "Lock Objects");
  UnlockSelectedObjects(vip_);
  EXPECT_FALSE(a->ple_Flags & OF_LOCKED);
  EXPECT_EQ(vip_->pi_Changes, 1);
  EXPECT_EQ(NewestUndoName(vip_), "Unlock objects");
  SwitchObjectSelection(vip_);
  EXPECT_FALSE(a->ple_Flags & OF_SELECTED);
  EXPECT_TRUE(b->ple_Flags & OF_SELECTED);
  EXPECT_EQ(vip_->pi_Changes, 1);
  EXPECT_EQ(NewestUndoName(vip_), "Switch object selection");
  // A virtual project that stands for a wave project does not count changes.
  vip_->pi_Status |= PS_STANDS_FOR_WAVE;
  LockSelectedObjects(vip_);
  EXPECT_EQ(vip_->pi_Changes, 1);
}

TEST_F(ObjectOperationsTest, GroupingKeepsThePreviousGroupForUngroup) {
  PlayListEntry* a = AddObject(t0_, 0, 1000, 1000, OF_SELECTED, 4);
  PlayListEntry* b = AddObject(t1_, 0, 1000, 1000, OF_SELECTED);
  PlayListEntry* locked = AddObject(Track(vip_, 1), 2000, 3000, 1000, OF_SELECTED);
  // Numbers 1 and 2 are taken by another open virtual project, 4 by a.
  ProjektInfo* other = MakeVip(1, 100000, "other");
  AddObject(Track(other, 0), 0, 100, 0, 0, 1)->ple_SavedGroup = 2;
  GroupSelectedObjects(vip_);
  EXPECT_EQ(a->ple_Group, 3);
  EXPECT_EQ(b->ple_Group, 3);
  EXPECT_EQ(a->ple_SavedGroup, 4);
  EXPECT_EQ(b->ple_SavedGroup, 0);
  EXPECT_EQ(NewestUndoName(vip_), "Group objects");
  t1_->si_TrackFlags |= 0x40;
  UngroupSelectedObjects(vip_);
  EXPECT_EQ(a->ple_Group, 4);
  EXPECT_EQ(a->ple_SavedGroup, 0);
  EXPECT_FALSE(a->ple_Flags & (OF_SELECTED | OF_SELECTION_DRAWN));
  // Objects on a locked track keep their group.
  EXPECT_EQ(b->ple_Group, 3);
  EXPECT_EQ(locked->ple_Group, 3);
  EXPECT_TRUE(b->ple_Flags & OF_SELECTED);
  EXPECT_EQ(NewestUndoName(vip_), "Ungroup objects");
  SelectGroup(vip_, 0);
  EXPECT_FALSE(a->ple_Flags & OF_SELECTED);
  SelectGroup(vip_, 4);
  EXPECT_TRUE(a->ple_Flags & OF_SELECTED);
}

TEST_F(ObjectOperationsTest, GroupNumbersAreFreeOnlyWhenNoOpenVirtualProjectUsesThem) {
  EXPECT_EQ(GetFreeGroupNumber(), 1);
  ProjektInfo* other = MakeVip(1, 100000, "other");
  AddObject(Track(other, 0), 0, 100, 0, 0, 1);
  AddObject(t0_, 0, 100, 0, 0, 2)->ple_SavedGroup = 4;
  EXPECT_TRUE(IsGroupNumberUsed(vip_, 4));
  EXPECT_FALSE(IsGroupNumberUsed(vip_, 1));
  EXPECT_TRUE(IsGroupNumberUsedElsewhere(vip_, 1));
  EXPECT_FALSE(IsGroupNumberUsedElsewhere(vip_, 2));
  EXPECT_TRUE(IsGroupNumberUsedElsewhere(nullptr, 2));
  EXPECT_EQ(GetFreeGroupNumber(), 3);
  // The running counter moves on from the number it gave.
  RenumberNewGroups(vip_);  // resets the counter
  EXPECT_EQ(NextFreeGroupNumber(), 3);
  EXPECT_EQ(NextFreeGroupNumber(), 5);
  EXPECT_EQ(GetFreeGroupNumber(), 3);
  EXPECT_EQ(NextFreeGroupNumber(), 6);
}

TEST_F(ObjectOperationsTest, WithEveryGroupNumberTakenGroupingLeavesTheObjectsUngrouped) {
  ProjektInfo* full = MakeVip(1, 100000, "full");
  SampleInfo* t = Track(full, 0);
  for (LONG g = 1; g <= kMaxGroupNumber; g += 2) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    ASSERT_NE(o, nullptr);
    o->ple_StartZeit = g;
    o->ple_EndZeit = g + 1;
    o->ple_Group = static_cast<WORD>(g);
    o->ple_SavedGroup = static_cast<WORD>(g + 1 <= kMaxGroupNumber ? g + 1 : g);
    AddListTail(&t->si_Objects, o, &t->si_ObjectCount);
  }
  EXPECT_EQ(GetFreeGroupNumber(), 0);
  PlayListEntry* a = AddObject(t0_, 0, 100, 0, OF_SELECTED, 9);
  GroupSelectedObjects(vip_);
  EXPECT_EQ(a->ple_Group, 0);
  EXPECT_EQ(a->ple_SavedGroup, 9);
}

TEST_F(ObjectOperationsTest, RenumberingAClipboardMovesOnlyNumbersUsedElsewhere) {
  ProjektInfo* clip = MakeVip(1, 100000, "VirtClip");
  SampleInfo* ct = Track(clip, 0);
  AddObject(t0_, 0, 100, 0, 0, 1);
  PlayListEntry* p = AddObject(ct, 0, 100, 0, 0, 1);
  PlayListEntry* q = AddObject(ct, 200, 300, 0, 0, 1);
  PlayListEntry* r = AddObject(ct, 400, 500, 0, 0, 5);
  r->ple_SavedGroup = 1;
  RenumberAllGroups(clip);
  EXPECT_EQ(p->ple_Group, 2);
  EXPECT_EQ(q->ple_Group, 2);
  EXPECT_EQ(r->ple_SavedGroup, 2);
  EXPECT_EQ(r->ple_Group, 5);
}

TEST_F(ObjectOperationsTest, MuteAnswersAndTogglesByTheSelectedObjects) {
  struct Case {
    const char* name;
    std::vector<DWORD> muteBits;  // of the selected objects
    int answer;
    DWORD after;  // the mute bits of every selected object after the command
  } cases[] = {
      {"nothing selected", {}, 0, 0},
      {"none muted", {0, 0}, 0, OF_MUTED},
      {"all muted", {OF_MUTED, OF_MUTED}, 1, 0},
      {"mixed", {OF_MUTED, 0}, 2, 0},
      {"half a mute", {OF_MUTE_RIGHT, OF_MUTE_RIGHT}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PlayListEntry*> sel;
    LONG s = 0;
    for (DWORD m : c.muteBits) {
      sel.push_back(AddObject(t0_, s, s + 100, 0, OF_SELECTED | m));
      s += 100;
    }
    PlayListEntry* unselected = AddObject(t1_, 0, 100, 0, OF_MUTED);
    EXPECT_EQ(MuteSelectedObjects(vip_, 2), c.answer);
    ToggleMuteSelectedObjects(vip_);
    for (PlayListEntry* o : sel) EXPECT_EQ(o->ple_Flags & OF_MUTED, c.after);
    EXPECT_EQ(unselected->ple_Flags & OF_MUTED, OF_MUTED);
    ClearTrack(t0_);
    ClearTrack(t1_);
  }
}

TEST_F(ObjectOperationsTest, ANameIsCutToTheFieldAndNothingBeyondIsTouched) {
  PlayListEntry* a = AddObject(t0_, 0, 100, 0, OF_SELECTED);
  PlayListEntry* b = AddObject(t0_, 100, 200, 0, 0);
  a->ple_ForeColor = 0x123456;
  std::string longName(300, 'n');
  ObjectOperation(vip_, t0_, reinterpret_cast<LONG_PTR>(longName.c_str()), 0, OO_NAME);
  EXPECT_EQ(std::string(a->ple_Name), std::string(127, 'n'));
  EXPECT_EQ(a->ple_ForeColor, 0x123456u);
  EXPECT_STREQ(b->ple_Name, "");
  ObjectOperation(vip_, t0_, reinterpret_cast<LONG_PTR>("Bass"), 0, OO_NAME);
  EXPECT_STREQ(a->ple_Name, "Bass");
}

TEST_F(ObjectOperationsTest, TheHotspotNeedsACursor) {
  PlayListEntry* a = AddObject(t0_, 1000, 5000, 0, OF_SELECTED);
  vip_->pi_RangeInfo.ri_Left = 1000;
  vip_->pi_RangeInfo.ri_Right = 3000;
  SetHotspot(vip_);
  EXPECT_EQ(a->ple_Hotspot, 0);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 0);
  vip_->pi_RangeInfo.ri_Left = vip_->pi_RangeInfo.ri_Right = 2500;
  SetHotspot(vip_);
  EXPECT_EQ(a->ple_Hotspot, 1500);
  EXPECT_EQ(NewestUndoName(vip_), "Set Hotspot");
}

TEST_F(ObjectOperationsTest, SelectingByRangeAndBySpan) {
  ProjektInfo* vip = MakeVip(3);
  PlayListEntry* o0 = AddObject(Track(vip, 0), 0, 1000);
  PlayListEntry* o1 = AddObject(Track(vip, 1), 1000, 2000);
  PlayListEntry* o2 = AddObject(Track(vip, 2), 500, 1500);
  o1->ple_FadeInLength = 300;
  auto selected = [&] {
    return std::vector<bool>{(o0->ple_Flags & OF_SELECTED) != 0, (o1->ple_Flags & OF_SELECTED) != 0,
                             (o2->ple_Flags & OF_SELECTED) != 0};
  };
  RangeInfo& r = vip->pi_RangeInfo;
  // A range on tracks 0 and 1 ending where o1 starts takes o1 too (start <= range end).
  r.ri_Left = 600;
  r.ri_Right = 1000;
  r.ri_StartChannel = 0;
  r.ri_EndChannel = 1;
  SelectObjectsInRange(vip);
  EXPECT_EQ(selected(), (std::vector<bool>{true, true, false}));
  // A cursor selects on every track what spans it.
  r.ri_Left = r.ri_Right = 999;
  SelectObjectsInRange(vip);
  EXPECT_EQ(selected(), (std::vector<bool>{true, false, true}));
  // A span counts the bodies without the fades.
  SelectObjectsInSpan(vip, 1200, 1300, 0, 2);
  EXPECT_EQ(selected(), (std::vector<bool>{false, false, true}));
  SelectObjectsInSpan(vip, 1200, 1301, 1, 1);
  EXPECT_EQ(selected(), (std::vector<bool>{false, true, false}));
}

TEST_F(ObjectOperationsTest, DeletingAnObjectReleasesItsSlotAndTheEditor) {
  PlayListEntry* a = AddObject(t0_, 0, 100, 0, OF_SELECTED);
  a->ple_Flags2 |= OF2_RECORD_SLOT;
  SetEditedObject(vip_, a, 0);
  EXPECT_EQ(GetEditedObject(), a);
  DeleteTrackObject(t0_, a);
  EXPECT_EQ(GetEditedObject(), nullptr);
  EXPECT_EQ(t0_->si_ObjectCount, 0);
  EXPECT_EQ(source_->si_Users, 0);
}

TEST_F(ObjectOperationsTest, TheColourCommandsTakeTheDialogsColour) {
  PlayListEntry* a = AddObject(t0_, 0, 100, 0, OF_SELECTED);
  PlayListEntry* b = AddObject(t1_, 0, 100, 0, 0);
  host::test::DialogAnswer ok;
  ok.texts = {{IDC_COLOUR_RED, "18"}, {IDC_COLOUR_GREEN, "52"}, {IDC_COLOUR_BLUE, "300"}};
  host::test::PushDialogAnswer(0, ok);
  EXPECT_EQ(SetObjectBackgroundColour(vip_), 1);
  EXPECT_EQ(a->ple_BackColor, RGB(18, 52, 255));
  EXPECT_EQ(b->ple_BackColor, 0u);
  EXPECT_EQ(NewestUndoName(vip_), "Object background color ");
  host::test::DialogAnswer cancel;
  cancel.button = IDCANCEL;
  cancel.texts = {{IDC_COLOUR_RED, "1"}};
  host::test::PushDialogAnswer(0, cancel);
  LONG snapshots = vip_->pi_UndoSnapshotCount;
  EXPECT_EQ(SetObjectForegroundColour(vip_), 0);
  EXPECT_EQ(a->ple_ForeColor, 0u);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, snapshots);
  host::test::PushDialogAnswer(0, ok);
  EXPECT_EQ(SetObjectForegroundColour(vip_), 1);
  EXPECT_EQ(a->ple_ForeColor, RGB(18, 52, 255));
  EXPECT_EQ(NewestUndoName(vip_), "Object foreground color ");
  // Not a virtual project: no dialog.
  EXPECT_EQ(SetObjectBackgroundColour(wave_), 0);
  host::test::TakeDialogRecords();
}

TEST_F(ObjectOperationsTest, CommandsTouchOnlyVirtualProjects) {
  DeleteSelectedObjects(nullptr, 1);
  LockSelectedObjects(wave_);
  DuplicateSelectedObjects(wave_);
  EXPECT_EQ(wave_->pi_UndoSnapshotCount, 0);
  EXPECT_EQ(wave_->pi_Changes, 0);
  EXPECT_EQ(MuteSelectedObjects(wave_, 1), 0);
}

}  // namespace
