// The take manager: takes listed under the filters and sorts, an object's
// material replaced by a take at the same time position, the statistic
// track layout, and Cancel giving the object back as it was.
#include "trelvo/arrange/TakeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

// Dialog scripts and message box records live outside the fixture, so they are reset before and
// after each test. A script left over from one test would otherwise drive the next test's dialog.
class TakeManagerTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    host::test::ResetScripts();
    vip_ = MakeVip(1, 400000);
    ASSERT_NE(vip_, nullptr);
  }
  void TearDown() override {
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  // A take range [a, b) of the wave stamped at `stamp`.
  PlayListEntry* Take(ProjektInfo* p, LONG a, LONG b, const char* name, LONGLONG stamp, LONGLONG created = 0,
                      LONG track = 1) {
    // A take is an ordinary range entry in the project's range list. The descriptor gives only its
    // span and name; the time stamp, take time and take track are set on the entry once it exists.
    // Null is returned when no entry could be made.
    EntryDesc d{};
    d.ed_Start = a;
    d.ed_End = b;
    d.ed_Name = name;
    PlayListEntry* r = NewRangeEntry(p, &d);
    if (!r) return nullptr;
    r->ple_TimeStamp = stamp;
    r->ple_TakeTime = created;
    r->ple_TakeTrack = track;
    return r;
  }
  static std::vector<std::string> Names(const std::vector<TakeItem>& v) {
    std::vector<std::string> n;
    for (const TakeItem& t : v) n.push_back(t.ti_Entry->ple_Name);
    return n;
  }
  ProjektInfo* vip_ = nullptr;
};

// The first and third take share a name, so only their start positions, 0 and 9000, tell them
// apart. The name sort must put the later one first, while without sort or filter the takes come
// in the order they were added.
TEST_F(TakeManagerTest, FiltersAndTheNameSortKeepTheNewestOfEqualNamesFirst) {
  PlayListEntry* o = AddObject(Track(vip_, 0), 1000, 2000, 0);
  // -1 means the object has no take track. The takes are on track 1, so the track filter finds
  // none.
  o->ple_TakeTrack = -1;
  Take(wave_, 0, 5000, "Take b", 0);
  Take(wave_, 5000, 9000, "Take a", 0);
  Take(wave_, 9000, 12000, "Take b", 0);
  EXPECT_TRUE(ListTakes(o, TAKE_SAME_TRACK).empty()) << "an object without take track matches none";
  const std::vector<TakeItem> sorted = ListTakes(o, TAKE_SORT_NAME);
  ASSERT_EQ(Names(sorted), (std::vector<std::string>{"Take a", "Take b", "Take b"}));
  EXPECT_EQ(sorted[1].ti_Entry->ple_StartZeit, 9000) << "the one found last comes first";
  EXPECT_EQ(Names(ListTakes(o, 0)), (std::vector<std::string>{"Take b", "Take a", "Take b"}));
}

// A take starts at its own position T on the timeline. An object starting at 10000 must therefore
// enter the take 10000 - T samples in, and its length stays 2000. The name "take3" gives way to
// the take's name, while "Vocal" is kept although its material is replaced as well.
TEST_F(TakeManagerTest, ReplacingPlaysTheTakeAtTheSameTimeAndRenamesOnlyTakes) {
  PlayListEntry* take3 = AddObject(Track(vip_, 0), 10000, 12000, 0);
  std::strcpy(take3->ple_Name, "take3");
  PlayListEntry* vocal = AddObject(Track(vip_, 0), 20000, 21000, 0);
  std::strcpy(vocal->ple_Name, "Vocal");
  Take(wave_, 50000, 90000, "Take 7", 0);
  std::vector<TakeItem> items = ListTakes(take3, 0);
  ASSERT_EQ(items.size(), 1u);
  const LONG T = items[0].ti_Position;
  // If the take began after the object, the expected source start would lie before the take's
  // first sample.
  ASSERT_LE(T, 10000);
  ASSERT_EQ(ReplaceObjectTake(vip_, take3, &items[0]), 1);
  EXPECT_EQ(take3->ple_SourceStart, 50000 + 10000 - T);
  EXPECT_EQ(take3->ple_SourceEnd - take3->ple_SourceStart, 2000);
  EXPECT_STREQ(take3->ple_Name, "Take 7");
  ASSERT_EQ(ReplaceObjectTake(vip_, vocal, &items[0]), 1);
  EXPECT_STREQ(vocal->ple_Name, "Vocal");
  // Drops the records collected so far, so that the two refusals below are the only ones counted.
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(ReplaceObjectTake(vip_, vocal, nullptr), 0);
  // This object is 90000 samples long and the take only 40000, so it can't be covered wherever the
  // take lies.
  PlayListEntry* late = AddObject(Track(vip_, 0), 300000, 390000, 0);
  EXPECT_EQ(ReplaceObjectTake(vip_, late, &items[0]), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "No Selected Region!");
  EXPECT_EQ(boxes[1].text, "Selected Region does not match");
}

// Each take is 1000 samples long. The first ends at 11000, exactly where the second starts, and
// touching is not overlapping, so both go on track 0. The third starts at 11500, inside the
// second, and needs track 1.
TEST_F(TakeManagerTest, BriefStatisticSharesATrackUnlessTakesOverlap) {
  Take(wave_, 0, 1000, "Take 1", 10000);
  Take(wave_, 0, 1000, "Take 2", 11000);  // right after the first
  Take(wave_, 0, 1000, "Take 3", 11500);  // inside the second
  PlayListEntry* o = AddObject(Track(vip_, 0), 0, 100, 0);
  const std::vector<TakeItem> items = ListTakes(o, 0);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(BriefStatisticTracks(items), (std::vector<LONG>{0, 0, 1}));
  ProjektInfo* s = BuildTakeStatistic(vip_, items, true);
  ASSERT_NE(s, nullptr);
  // The statistic is a project of its own, so it is entered in the fixture's project list.
  projects_.push_back(s);
  EXPECT_STREQ(s->pi_Name, "Statistic.VIP");
  EXPECT_EQ(s->pi_Mode, 2);
  EXPECT_EQ(Track(s, 0)->si_ObjectCount, 2);
  // Without takes no project is built.
  EXPECT_EQ(BuildTakeStatistic(vip_, {}, true), nullptr);
}

// Two replacements are made on purpose: a backup taken anew at each one would bring back Take A on
// Cancel, not the object's first state. The name matters too, because "take1" is one that a
// replacement changes.
TEST_F(TakeManagerTest, CancelAfterTwoReplacementsGivesTheFirstStateBack) {
  PlayListEntry* o = AddObject(Track(vip_, 0), 10000, 12000, 3000, OF_SELECTED);
  std::strcpy(o->ple_Name, "take1");
  Take(wave_, 50000, 90000, "Take A", 0);
  Take(wave_, 100000, 150000, "Take B", 0);
  // The script has to be queued before ShowTakeManager, which runs it while its dialog is open.
  host::test::PushDialogScript(IDD_TAKE_MANAGER, [](HWND d) {
    for (int i : {0, 1}) {
      SendDlgItemMessage(d, IDC_TAKE_LIST, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      // LB_SETCURSEL sends no notification to the parent, so the selection change is announced by
      // hand, as a real click would do.
      SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_TAKE_LIST, LBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_TAKE_LIST)));
      host::test::ClickButton(d, IDC_TAKE_REPLACE);
    }
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowTakeManager(vip_), IDCANCEL);
  EXPECT_EQ(o->ple_SourceStart, 3000);
  EXPECT_STREQ(o->ple_Name, "take1");
  EXPECT_EQ(ShowTakeManager(wave_), 0) << "only for a VIP";
}

}  // namespace
