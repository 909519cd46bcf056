// Named ranges and markers: sorted markers, the function-key commands, the
// copies between projects with their span rules, the deletions by kind and
// name, and the take lookups.
#include "trelvo/arrange/RangeLists.h"

#include <string>
#include <tuple>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/app/SmpteFields.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"

namespace {

// Runs the named-range and marker functions on small projects made by the fixture, and checks both
// their results and what they leave in the project's lists, counters, history and messages.
// Marker, Range and MarkRange put state into a project; MarkerNames, Markers and RangeNames walk
// its lists from first to last, so one comparison covers content and order together. The marked
// range in pi_RangeInfo carries over from step to step: storing reads it and recalling writes it,
// which is why MarkRange is called again between steps. The tests that change g_Settings or g_Sync
// set them back at their end, since these globals outlive a project.
class RangeListsTest : public ArrangeFixture {
 protected:
  // Both ends get the same position, which makes the entry a point. The kind is ORed in after
  // NewCursorEntry has returned, so the insertion itself runs without it. With allow 0 the result
  // can be a marker that stood there before, and the kind would then be added to that one.
  static PlayListEntry* Marker(ProjektInfo* p, LONG at, const char* name, DWORD kind = 0, LONG allow = 1) {
    EntryDesc d{at, at, 0, 0, name, allow};
    PlayListEntry* m = NewCursorEntry(p, &d);
    if (m) m->ple_Flags |= kind;
    return m;
  }
  // The third and fourth values are the lower and upper bound; the copy test finds the -100 again
  // in ple_LowerBound.
  static PlayListEntry* Range(ProjektInfo* p, LONG a, LONG b, const char* name) {
    EntryDesc d{a, b, -100, 100, name, 0};
    return NewRangeEntry(p, &d);
  }
  static std::vector<std::string> MarkerNames(ProjektInfo* p) {
    std::vector<std::string> v;
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) v.push_back(m->ple_Name);
    return v;
  }
  static std::vector<std::pair<LONG, std::string>> Markers(ProjektInfo* p) {
    std::vector<std::pair<LONG, std::string>> v;
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) v.emplace_back(m->ple_StartZeit, m->ple_Name);
    return v;
  }
  static std::vector<std::string> RangeNames(ProjektInfo* p) {
    std::vector<std::string> v;
    for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges); r; r = NextEntry(r)) v.push_back(r->ple_Name);
    return v;
  }
  // Writes the borders and the bounds but leaves the channel fields as they are, so a test that
  // depends on those sets them itself. Equal borders mean a cursor, which the store commands treat
  // as no range.
  static void MarkRange(ProjektInfo* p, LONG a, LONG b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
    p->pi_RangeInfo.ri_Top = 2000;
    p->pi_RangeInfo.ri_Bottom = -1000;
  }
};

TEST_F(RangeListsTest, MarkersStaySortedAndANewOneGoesBeforeThoseAtItsPosition) {
  ProjektInfo* v = MakeVip(1);
  // Added out of order (500, 100, 500, 900), so plain appending could not give the expected list.
  Marker(v, 500, "b1");
  Marker(v, 100, "a");
  Marker(v, 500, "b2");  // allowed twice: before the first one there
  Marker(v, 900, "c");
  EXPECT_EQ(MarkerNames(v), (std::vector<std::string>{"a", "b2", "b1", "c"}));
  EXPECT_EQ(v->pi_MarkerCount, 4);
  // Without duplicates the first marker at the position comes back unchanged,
  // and it does not become the current marker.
  PlayListEntry* current = v->pi_CurrentMarker;
  // Position 500 holds b2 and then b1, so the first one found is b2. The kind is 0 here, so the
  // helper's OR leaves the flags of the returned marker alone.
  PlayListEntry* same = Marker(v, 500, "new", 0, 0);
  ASSERT_NE(same, nullptr);
  EXPECT_STREQ(same->ple_Name, "b2");
  EXPECT_EQ(v->pi_MarkerCount, 4);
  EXPECT_EQ(v->pi_CurrentMarker, current);
  // Names match whole and case sensitive; numbered markers by "%ld".
  Marker(v, 50, "3");
  Marker(v, 60, "30");
  EXPECT_EQ(FindNumberedMarker(v, 3)->ple_StartZeit, 50);
  // A marker "a" exists at 100, so a comparison that ignores case would find it.
  EXPECT_EQ(FindMarkerByName(v, "A"), nullptr);
  EXPECT_EQ(FindMarkerAt(v, 900)->ple_StartZeit, 900);
  // Deleting one clears the current marker when it was that one.
  v->pi_CurrentMarker = FindMarkerAt(v, 900);
  EXPECT_EQ(DeleteMarkerEntry(v, v->pi_CurrentMarker), 1);
  EXPECT_EQ(v->pi_CurrentMarker, nullptr);
  // Four markers plus "3" and "30" make six, less the one deleted.
  EXPECT_EQ(v->pi_MarkerCount, 5);
  EXPECT_EQ(DeleteMarkerEntry(v, nullptr), 0);
  EXPECT_EQ(v->pi_MarkerCount, 5);
}

TEST_F(RangeListsTest, OnlyProjectsOfBothKindsHoldEntries) {
  ProjektInfo* v = MakeVip(1);
  const LONG type = v->pi_Type;
  // Type 3 stands for a project that can hold no entries. Both creators must return null for it
  // and leave their names in the crash log.
  v->pi_Type = 3;
  EntryDesc d{0, 10, 0, 0, "x", 0};
  EXPECT_EQ(NewRangeEntry(v, &d), nullptr);
  EXPECT_EQ(NewCursorEntry(v, &d), nullptr);
  // The valid type goes back before anything else works with the project.
  v->pi_Type = type;
  const std::string log = CrashLog();
  EXPECT_NE(log.find("NewRangeEntry"), std::string::npos) << log;
  EXPECT_NE(log.find("NewCursorEntry"), std::string::npos) << log;
  // The log was read before this call, so the null project is checked by the result alone.
  EXPECT_EQ(NewRangeEntry(nullptr, &d), nullptr);
  host::test::TakeMessageBoxRecords();
}

// The key number becomes the entry's name, 3 giving "F3" and 10 giving "F10", while 12 asks for a
// name in a dialog.
TEST_F(RangeListsTest, FunctionKeysStoreAndRecallRanges) {
  ProjektInfo* v = MakeVip(2, 100000);
  // No range marked.
  MarkRange(v, 700, 700);
  EXPECT_EQ(StoreRangeNumber(v, 3), nullptr);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No range marked!"}));
  // Store F3 twice: one entry, updated; its undo step names the command.
  MarkRange(v, 1000, 2000);
  PlayListEntry* f3 = StoreRangeNumber(v, 3);
  ASSERT_NE(f3, nullptr);
  EXPECT_STREQ(f3->ple_Name, "F3");
  EXPECT_EQ(NewestUndoName(v), "Define new Range");
  MarkRange(v, 4000, 6000);
  // The same pointer comes back: storing again changes the entry in place, so pointers held to it,
  // such as pi_SelectedRange, stay good.
  EXPECT_EQ(StoreRangeNumber(v, 3), f3);
  EXPECT_EQ(v->pi_RangeCount, 1);
  EXPECT_EQ(f3->ple_StartZeit, 4000);
  EXPECT_EQ(f3->ple_EndZeit, 6000);
  EXPECT_EQ(f3->ple_UpperBound, 2000);
  EXPECT_EQ(f3->ple_LowerBound, -1000);
  // F1 is not F10.
  MarkRange(v, 10, 20);
  StoreRangeNumber(v, 10);
  // F3 and F10 are stored at this point; a comparison by prefix would wrongly take "F10" for "F1".
  EXPECT_EQ(SelectStoredRange(v, 1), nullptr);
  // Get Range F3: the range with its bounds on all channels.
  MarkRange(v, 0, 0);
  // MarkRange does not touch the channels. Starting from 1 shows that the recall itself writes the
  // -1 for all channels.
  v->pi_RangeInfo.ri_StartChannel = v->pi_RangeInfo.ri_EndChannel = 1;
  EXPECT_EQ(SelectStoredRange(v, 3), f3);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 4000);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 6000);
  EXPECT_EQ(v->pi_RangeInfo.ri_StartChannel, -1);
  EXPECT_EQ(v->pi_SelectedRange, f3);
  // Get Range Length F3 near the end: cut at the project length.
  MarkRange(v, 99000, 99000);
  // F3 is 6000 - 4000 = 2000 long, so from 99000 it would reach 101000; the project ends at
  // 100000.
  GetRangeLength(v, 3);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 99000);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 100000);
  // F3 was selected by the recall before. Taking over its length alone must not leave it selected,
  // because the marked range is no longer the stored one.
  EXPECT_EQ(v->pi_SelectedRange, nullptr);
  // F4 is not stored: nothing changes.
  GetRangeLength(v, 4);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 100000);
  // Other... (Shift+F11) asks for the name.
  host::test::DialogAnswer named;
  named.texts = {{IDC_RANGE_NAME_EDIT, "Chorus"}};
  // The answer has to be queued before the call, because the dialog opens and closes inside
  // StoreRangeNumber.
  host::test::PushDialogAnswer(IDD_RANGE_NAME, named);
  MarkRange(v, 300, 400);
  PlayListEntry* chorus = StoreRangeNumber(v, 12);
  ASSERT_NE(chorus, nullptr);
  EXPECT_STREQ(chorus->ple_Name, "Chorus");
  host::test::DialogAnswer cancel;
  cancel.button = IDCANCEL;
  host::test::PushDialogAnswer(IDD_RANGE_NAME, cancel);
  EXPECT_EQ(StoreRangeNumber(v, 12), nullptr);
  // Ranges stand in the order they were stored, not by time: F3 starts at 4000 but comes before
  // F10 at 10. The cancelled dialog added nothing.
  EXPECT_EQ(RangeNames(v), (std::vector<std::string>{"F3", "F10", "Chorus"}));
}

TEST_F(RangeListsTest, MarkersAreRecalledByNumberAndSetAtRangeBorders) {
  ProjektInfo* v = MakeVip(1, 100000);
  Marker(v, 2500, "2");
  MarkRange(v, 100, 200);
  // The number is looked up as the name "2". Both borders move to the marker, so the range shrinks
  // to a cursor.
  ASSERT_NE(GotoMarker(v, 2), nullptr);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 2500);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 2500);
  EXPECT_EQ(v->pi_RangeHistory[0].ri_Left, 100);  // the old range went into the history
  EXPECT_EQ(GotoMarker(v, 7), nullptr);
  // "S" and "E", none where a marker stands already.
  MarkRange(v, 1000, 2500);
  SetMarkersAtRangeBorders(v);
  EXPECT_EQ(Markers(v), (std::vector<std::pair<LONG, std::string>>{{1000, "S"}, {2500, "2"}}));
  MarkRange(v, 5, 5);
  SetMarkersAtRangeBorders(v);
  // A single message in the whole test: the failed recall of marker 7 raised none.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No range marked!"}));
}

TEST_F(RangeListsTest, CopiesTakeTheirSpansInclusiveHalfOpenOrClosed) {
  ProjektInfo* source = MakeVip(1, 10000, "source");
  ProjektInfo* target = MakeVip(1, 10000, "target");
  // "in" touches both limits and still counts as inside, while "early" and "late" miss by one
  // sample each. "All" lies well inside the span, so its name is what keeps it out.
  for (auto [a, b, name] : {std::tuple{1000, 5000, "in"}, std::tuple{999, 3000, "early"},
                            std::tuple{2000, 5001, "late"}, std::tuple{1500, 2000, "All"}})
    Range(source, a, b, name);
  // The first entry is "in", although "early" starts sooner, because ranges are not sorted by
  // position.
  FirstEntry<PlayListEntry>(&source->pi_Ranges)->ple_Flags2 = kTakeRangeFlag;
  CopyRanges(source, target, 1000, 5000);
  ASSERT_EQ(RangeNames(target), (std::vector<std::string>{"in"}));
  PlayListEntry* copied = FirstEntry<PlayListEntry>(&target->pi_Ranges);
  // Times are shifted by the start of the span: 1000 - 1000 = 0 and 5000 - 1000 = 4000.
  EXPECT_EQ(copied->ple_StartZeit, 0);
  EXPECT_EQ(copied->ple_EndZeit, 4000);
  EXPECT_EQ(copied->ple_LowerBound, -100);
  EXPECT_EQ(copied->ple_Flags2, kTakeRangeFlag);
  EXPECT_EQ(target->pi_SelectedRange, copied);
  // Markers: [from, to) copied, [from, to] pasted.
  PlayListEntry* cd = Marker(source, 1000, "at from", MK_CD_TRACK);
  cd->ple_UpperBound = 4;
  std::strcpy(cd->ple_Isrc, "ISRC1");
  Marker(source, 5000, "at to");
  Marker(source, 999, "before");
  ProjektInfo* copy = MakeVip(1, 10000, "copy");
  CopyMarkers(source, copy, 1000, 5000);
  EXPECT_EQ(Markers(copy), (std::vector<std::pair<LONG, std::string>>{{0, "at from"}}));
  PlayListEntry* m = FirstEntry<PlayListEntry>(&copy->pi_Markers);
  EXPECT_EQ(m->ple_Flags, static_cast<DWORD>(MK_CD_TRACK));
  EXPECT_EQ(m->ple_UpperBound, 4);
  EXPECT_STREQ(m->ple_Isrc, "ISRC1");
  // A marker already there keeps its name and takes the attributes.
  ProjektInfo* holding = MakeVip(1, 10000, "holding");
  // Time 0 is where "at from" lands (1000 - 1000). This marker has no kind, so a CD track flag
  // found on it later must come from the source.
  Marker(holding, 0, "mine");
  CopyMarkers(source, holding, 1000, 5000);
  EXPECT_EQ(Markers(holding), (std::vector<std::pair<LONG, std::string>>{{0, "mine"}}));
  EXPECT_EQ(FirstEntry<PlayListEntry>(&holding->pi_Markers)->ple_Flags, static_cast<DWORD>(MK_CD_TRACK));
  ProjektInfo* pasted = MakeVip(1, 10000, "pasted");
  PasteMarkers(source, pasted, 300, 1000, 5000);
  // Each position becomes 300 + (position - 1000), so 5000 gives 4300. The marker at the end of
  // the span is taken here, unlike in CopyMarkers.
  EXPECT_EQ(Markers(pasted), (std::vector<std::pair<LONG, std::string>>{{300, "at from"}, {4300, "at to"}}));
}

TEST_F(RangeListsTest, DeleteMarkersByKindAndNameSubstring) {
  struct Case {
    LONG kinds;
    // Null means that the name is not looked at.
    const char* text;
    std::vector<std::string> left;
  } cases[] = {
      {0, nullptr, {"cd", "out"}},  // ordinary markers only: the CD track marker stays
      {-1, nullptr, {"out"}},       // every kind in the span
      // Anywhere in the name, case sensitive: "Beat", "Beat 2" and "DownBeat",
      // not "upbeat".
      {-1, "Beat", {"upbeat", "Other", "cd", "out"}},
      {MK_CD_TRACK, nullptr, {"Beat", "Beat 2", "DownBeat", "upbeat", "Other", "out"}},
  };
  for (const Case& c : cases) {
    ProjektInfo* v = MakeVip(1, 10000, "markers");
    Marker(v, 10, "Beat");
    Marker(v, 20, "Beat 2");
    Marker(v, 30, "DownBeat");
    Marker(v, 35, "upbeat");
    Marker(v, 40, "Other");
    Marker(v, 50, "cd", MK_CD_TRACK);
    Marker(v, 100, "out");
    // The end of the span is excluded, so "out" at 100 survives each case.
    DeleteMarkers(v, 0, 100, c.text, c.kinds, 0, 0);
    EXPECT_EQ(MarkerNames(v), c.left) << c.kinds << " " << (c.text ? c.text : "");
  }
}

TEST_F(RangeListsTest, DeletingACdMarkerRenumbersTheRest) {
  ProjektInfo* v = MakeVip(1, 10000);
  Marker(v, 10, "t1", MK_CD_TRACK);
  PlayListEntry* gone = Marker(v, 20, "t2", MK_CD_TRACK);
  Marker(v, 30, "i", MK_CD_INDEX);
  Marker(v, 40, "i", MK_CD_INDEX);
  Marker(v, 50, "t3", MK_CD_TRACK);
  v->pi_CurrentMarker = gone;
  // DeleteSelectedMarker needs the hit flag as well as a current marker; a click that selects a
  // marker in the ruler sets both.
  g_MarkerHitFlag = true;
  EXPECT_EQ(DeleteSelectedMarker(v), 1);
  EXPECT_EQ(v->pi_CurrentMarker, nullptr);
  std::vector<std::pair<LONG, LONG>> numbers;  // upper, lower
  for (auto* m = FirstEntry<PlayListEntry>(&v->pi_Markers); m; m = NextEntry(m))
    numbers.emplace_back(m->ple_UpperBound, m->ple_Flags & MK_CD_INDEX ? m->ple_LowerBound : 0);
  // With t2 gone, the two index markers behind it fall to track 1 and count 1 and 2 there, and t3
  // moves up from track 3 to track 2.
  EXPECT_EQ(numbers, (std::vector<std::pair<LONG, LONG>>{{1, 0}, {1, 1}, {1, 2}, {2, 0}}));
  EXPECT_EQ(NewestUndoName(v), "Remove Marker");
  // Nothing selected: nothing happens.
  g_MarkerHitFlag = false;
  EXPECT_EQ(DeleteSelectedMarker(v), 0);
}

TEST_F(RangeListsTest, CdMarkersAreToldAndCountedByTheirKinds) {
  ProjektInfo* v = MakeVip(1, 10000);
  PlayListEntry* track = Marker(v, 10, "t", MK_CD_TRACK);
  PlayListEntry* index = Marker(v, 20, "i", MK_CD_INDEX);
  PlayListEntry* pause = Marker(v, 30, "p", MK_CD_PAUSE);
  // Kinds are separate bits, so this marker must answer as a track and as an index.
  PlayListEntry* both = Marker(v, 40, "t+i", MK_CD_TRACK | MK_CD_INDEX);
  Marker(v, 50, "other", MK_CD_OTHER);
  PlayListEntry* plain = Marker(v, 60, "plain");
  const struct {
    const PlayListEntry* m;
    bool track, index, pause;
  } kinds[] = {{track, true, false, false}, {index, false, true, false}, {pause, false, false, true},
               {both, true, true, false},   {plain, false, false, false}, {nullptr, false, false, false}};
  for (const auto& k : kinds) {
    EXPECT_EQ(IsCdTrackMarker(k.m), k.track) << (k.m ? k.m->ple_Name : "none");
    EXPECT_EQ(IsCdIndexMarker(k.m), k.index) << (k.m ? k.m->ple_Name : "none");
    EXPECT_EQ(IsCdPauseMarker(k.m), k.pause) << (k.m ? k.m->ple_Name : "none");
  }
  EXPECT_EQ(CountCdMarkers(v, 1), 2) << "the two track markers";
  // The total adds up kinds, not markers: five CD markers give 6 because "t+i" counts twice. The
  // plain marker adds nothing.
  EXPECT_EQ(CountCdMarkers(v, 0), 6) << "tracks 2, index 1 + 1, pause 1, other 1";
  EXPECT_EQ(CountCdMarkers(nullptr, 0), 0);
}

// With "Set Track 1 as Time Base" on, numbering makes track 1 time 0.
TEST_F(RangeListsTest, TrackOneAsTimeBaseMovesTheTimeOrigin) {
  ProjektInfo* v = MakeVip(1, 441000);
  const DWORD saved = g_Settings.Flags3;
  const LONG savedOffset = g_Settings.SyncSMPTEOffset;
  g_Sync.ss_OffsetSamples = 0;
  g_Settings.SyncSMPTEOffset = 0;
  // Created first but placed later, so track 1 is found by position and not by order of creation.
  Marker(v, 88200, "t2", MK_CD_TRACK);
  Marker(v, 22050, "t1", MK_CD_TRACK);
  g_Settings.Flags3 &= ~kTrackOneTimeBase;
  RenumberCdMarkers(v);
  EXPECT_EQ(g_Sync.ss_OffsetSamples, 0) << "the option is off";
  g_Settings.Flags3 |= kTrackOneTimeBase;
  RenumberCdMarkers(v);
  // The offset is the negated position of track 1, so 22050 - 22050 = 0. At 44100 samples a second
  // this is half a second, hence the -500 in milliseconds below.
  EXPECT_EQ(g_Sync.ss_OffsetSamples, -22050);
  EXPECT_EQ(g_Settings.SyncSMPTEOffset, -500);
  EXPECT_EQ(GlobalSmpteOffset(), -500) << "positions are shown from track 1 on";
  // GlobalSmpteOffset returns a reference, so the offset can be reset through the call.
  GlobalSmpteOffset() = 0;
  g_Settings.Flags3 = saved;
  g_Settings.SyncSMPTEOffset = savedOffset;
  g_Sync.ss_OffsetSamples = 0;
}

TEST_F(RangeListsTest, TakeTimesComeFromTakeRangesOfWaveProjects) {
  g_Sync.ss_OffsetSamples = 1000;
  EntryDesc d{100, 600, 0, 0, "Take 1", 0};
  PlayListEntry* take = NewRangeEntry(wave_, &d);
  take->ple_Flags2 = kTakeRangeFlag;
  take->ple_TimeStamp = 51000;
  // This range covers the take and beyond but lacks the take flag, so it must not answer, not even
  // at 600 where the take has ended.
  EntryDesc other{0, 10000, 0, 0, "plain", 0};
  NewRangeEntry(wave_, &other);
  // The stamp less the sync offset gives the take's start, 51000 - 1000 = 50000; position 350 lies
  // 350 - 100 = 250 samples into it.
  EXPECT_EQ(TakeTimeAt(wave_, 350), 50000 + 250);
  EXPECT_EQ(TakeTimeAt(wave_, 600), -1);  // the end is not in the take
  LONG count = 0;
  PlayListEntry* found = nullptr;
  EXPECT_EQ(GetTakeTime(wave_, 1, &count, &found), 50000);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(found, take);
  EXPECT_EQ(GetTakeTime(wave_, 2, &count, &found), -1);
  // The pointer still held the take from the call before, so a miss has to clear it.
  EXPECT_EQ(found, nullptr);
  // Stamps far from the origin are clamped.
  EXPECT_EQ(ClampedTimecodeOffset(-5), 0);
  // Less the offset of 1000 this leaves 3000000000, more than a LONG can hold, so the largest LONG
  // comes back. The -5 above would give -1005 and is raised to 0.
  EXPECT_EQ(ClampedTimecodeOffset(1000 + 3000000000LL), 2147483647);
  // A virtual project has no take times.
  ProjektInfo* v = MakeVip(1);
  // Same description and flag as the take above; the kind of project is what differs.
  NewRangeEntry(v, &d)->ple_Flags2 = kTakeRangeFlag;
  EXPECT_EQ(TakeTimeAt(v, 350), -1);
  g_Sync.ss_OffsetSamples = 0;
}

TEST_F(RangeListsTest, TheFirstTracksSectionGoesToEveryTrack) {
  ProjektInfo* v = MakeVip(3, 100000);
  auto section = [&](int track, int display) {
    const DisplayInfo& d = Track(v, track)->si_Displays[display];
    return std::tuple{d.di_TopValue, d.di_BottomValue, d.di_FirstSample, d.di_LastSample};
  };
  for (int display : {0, 1})
    for (int i = 0; i < 3; ++i) {
      // The values differ by track, and the top and last sample by display too, so a copy from the
      // wrong place shows. Track 2 in display 1 starts with a top of 201, track 0 with 1.
      DisplayInfo& d = Track(v, i)->si_Displays[display];
      d.di_TopValue = 100.0f * i + display;
      d.di_BottomValue = -100.0f * i;
      d.di_FirstSample = 10 * i;
      d.di_LastSample = 1000 + i + display;
    }
  // The tuple holds copies of the values, so it keeps the state from before the call.
  const auto display0 = section(1, 0);
  SyncChannelSections(v, 1);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(section(i, 1), section(0, 1)) << i;
  EXPECT_EQ(section(1, 0), display0);  // other displays stay
  // A negative display counts as the first.
  SyncChannelSections(v, -1);
  // Track 1 had a top of 100 in this display and track 0 has 0, so equality proves that -1 worked
  // on display 0.
  for (int i = 1; i < 3; ++i) EXPECT_EQ(section(i, 0), section(0, 0)) << i;
}

}  // namespace
