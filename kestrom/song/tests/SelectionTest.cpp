// Event selection by list, click, range, channel and the folder tree, and
// the song position with its locate rules.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/song/Selection.h"
#include "kestrom/song/SongPosition.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

// Selection is a flag in the event itself, bit 0x80 of byte 5, and the tests set it by hand or
// through the selection calls and then compare it event by event. Calls on a list, a click, a
// range or a channel work on a given sequence, while the window calls need SeqEventsSet first.
// Launches add tracks, lengths and folders to the same rules. The last test follows the song
// position, where each request starts from the position that the one before left. Positions are in
// 1/256 ticks, which makes a bar 3840 << 8.
constexpr int32_t kBar = 3840 << 8;

// Starts with four notes on the first beats of bars 1 to 4, keys 60 to 63, so that index, bar and
// key go together in the expected results.
class SelectionTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    seq_ = NewSequence();
    for (int i = 0; i < 4; ++i) AddNote(seq_, kBar1 + i * kBar, static_cast<uint8_t>(60 + i), 100, 0x3C00);
  }
  void TearDown() override {
    // The position state is shared between tests and would carry its jump count and last request
    // along.
    SongPositionModule() = SongPositionState{};
    SongTest::TearDown();
  }
  std::vector<uint8_t*> Heads() {
    std::vector<uint8_t*> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq_))); e; e = NextEvent(e)) out.push_back(e);
    return out;
  }
  // Flags in list order, so an expected {false, true, true, false} reads as bars 2 and 3 selected.
  std::vector<bool> Selected() {
    std::vector<bool> out;
    for (uint8_t* e : Heads()) out.push_back(IsSelected(e));
    return out;
  }
  int32_t seq_ = -1;
};

TEST_F(SelectionTest, ListOperationsCountUpToSix) {
  int32_t big = NewSequence();
  for (int i = 0; i < 100; ++i) AddEvent(big, kBar1 + i * 256, 0xB0, 7, 1)[5] |= 0x80;
  // The result stops at 6 although 100 events change, so it can't serve as a count; CountSelected
  // gives the full number.
  EXPECT_EQ(DeselectEvents(ObjectEvents(GetSeq(big))), 6);
  EXPECT_EQ(CountSelected(kSeqTable, big), 0);
  EXPECT_EQ(SelectAllEvents(ObjectEvents(GetSeq(big))), 6);
  EXPECT_EQ(CountSelected(kSeqTable, big), 100);
  // The first two changed events are remembered.
  uint8_t* first = FirstHead(ObjectEvents(GetSeq(big)));
  // SelectAllEvents remembers the start of the list, not the last events it changed.
  EXPECT_EQ(SelectionMemory().first, first);
  EXPECT_EQ(SelectionMemory().second, NextEvent(first));
  FlipAllSelection(ObjectEvents(GetSeq(big)));
  EXPECT_EQ(CountSelected(kSeqTable, big), 0);
}

TEST_F(SelectionTest, ClickSelection) {
  auto e = Heads();
  e[0][5] |= 0x80;
  e[1][5] |= 0x80;
  // A click on a selected event keeps the others.
  EXPECT_EQ(SelectEvent(kSeqTable, seq_, e[1], 0, false), 0);
  EXPECT_EQ(Selected(), std::vector<bool>({true, true, false, false}));
  // A toggle click deselects only that event.
  EXPECT_EQ(SelectEvent(kSeqTable, seq_, e[1], kModToggle, false), 1);
  EXPECT_EQ(Selected(), std::vector<bool>({true, false, false, false}));
  // A plain click elsewhere selects that event alone.
  SelectEvent(kSeqTable, seq_, e[3], 0, false);
  EXPECT_EQ(Selected(), std::vector<bool>({false, false, false, true}));
  EXPECT_EQ(SelectionMemory().first, e[3]);
  // A range click from the selected one.
  SelectEventRange(kSeqTable, seq_, e[1], kModRange, false);
  EXPECT_EQ(Selected(), std::vector<bool>({false, true, true, true}));
  EXPECT_EQ(UpdateQueue().back().code, 1075);
}

TEST_F(SelectionTest, RangeSelection) {
  struct Case {
    int32_t from, to;
    int flags;
    std::vector<bool> before, after;
    int inside;
  } const cases[] = {
      {kBar1 + kBar, kBar1 + 3 * kBar, 0, {true, false, false, true}, {false, true, true, false}, 2},
      {kBar1 + kBar, kBar1 + kBar, 0, {true, true, false, false}, {false, false, false, false}, 0},
      {kBar1, kBar1 + 2 * kBar, 4, {true, false, true, false}, {false, true, true, false}, 1},
  };
  for (const Case& c : cases) {
    auto e = Heads();
    // Sets or clears the flag explicitly, because the case before left its own selection.
    for (size_t i = 0; i < e.size(); ++i) e[i][5] = static_cast<uint8_t>((e[i][5] & 0x7F) | (c.before[i] ? 0x80 : 0));
    EXPECT_EQ(SelectEventsInRange(kSeqTable, seq_, c.from, c.to, 0, c.flags, false), c.inside);
    EXPECT_EQ(Selected(), c.after);
  }
  // The count-only form leaves the inside as it is.
  auto e = Heads();
  e[0][5] |= 0x80;
  e[2][5] |= 0x80;
  e[1][5] &= 0x7F;
  // Bar 1 is outside and loses its flag. Inside, just bar 3 is selected, and unselected events
  // there aren't added.
  EXPECT_EQ(RestrictSelectionToRange(kSeqTable, seq_, kBar1 + kBar, kBar1 + 4 * kBar, 0, false), 1);
  EXPECT_EQ(Selected(), std::vector<bool>({false, false, true, false}));
}

TEST_F(SelectionTest, LaunchesByTrackAndOverlap) {
  int32_t a = NewSequence(), b = NewSequence();
  // Two bars long, so the launch at bar 1 is still running in bar 2, where the range below starts.
  SetSeqLength(a, 2 * kBar);
  SetSeqLength(b, kBar);
  AddLaunch(kRootFolder, kBar1, 1, a);
  AddLaunch(kRootFolder, kBar1 + kBar, 2, b);
  // A launch that began before the range but reaches into it lies in it.
  EXPECT_EQ(SelectEventsInRange(kSeqTable, kRootFolder, kBar1 + kBar, kBar1 + 2 * kBar, 1, 0, true), 1);
  EXPECT_TRUE(IsSelected(FindLaunchOfSeq(ObjectEvents(GetSeq(kRootFolder)), a)));
  EXPECT_FALSE(IsSelected(FindLaunchOfSeq(ObjectEvents(GetSeq(kRootFolder)), b)));
  EXPECT_EQ(UpdateQueue().back().code, 1075);
  // Track 0 takes in both tracks, where track 1 above left b out.
  EXPECT_EQ(SelectEventsInRange(kSeqTable, kRootFolder, kBar1 + kBar, kBar1 + 2 * kBar, 0, 0, false), 2);
  // Track 2 holds just b, so the launch of a stays selected.
  EXPECT_EQ(DeselectOnTrackInRange(kSeqTable, kRootFolder, kBar1, kBar1 + 4 * kBar, 2), 1);
  EXPECT_EQ(CountSelected(kSeqTable, kRootFolder), 1);
}

TEST_F(SelectionTest, WindowSequenceAndCycle) {
  // Sets the window's sequence, which the calls below use without being given a number.
  SeqEventsSet(seq_);
  EXPECT_EQ(SelectAllInWindow(), 4);
  EXPECT_EQ(UpdateQueue().back().code, 1075);
  FlipSelectionInWindow();
  EXPECT_EQ(CountSelected(kSeqTable, seq_), 0);
  // The window call takes the modifier from this shared word, not from an argument. It is cleared
  // again below so that the later calls aren't taken as toggles.
  ModifierWord() = kModToggle;
  EXPECT_EQ(SelectEventInWindowNow(Heads()[2]), 1);
  EXPECT_EQ(Selected(), std::vector<bool>({false, false, true, false}));
  ModifierWord() = 0;
  // The cycle from the left locator to the larger one, in the sequence's coordinates.
  Put32(GetSeq(seq_) + SeqField::StartOffset, 0);
  Put32(Song() + SongField::LeftLocator, kBar1 + kBar);
  Put32(Song() + SongField::RightLocator, kBar1 + 3 * kBar);
  // The cycle covers bars 2 and 3; the note at bar 4 sits on the right locator and is left out.
  EXPECT_EQ(SelectInCycle(0), 2);
  EXPECT_EQ(Selected(), std::vector<bool>({false, true, true, false}));
  EXPECT_EQ(DeselectAllInWindow(), 2);
}

TEST_F(SelectionTest, ChannelAndPitch) {
  // The low four bits of the status are the channel, so this controller is on channel 1 and the
  // notes of the fixture are on channel 0.
  AddEvent(seq_, kBar1, 0xB1, 7, 100);
  // The second argument chooses what is compared: 0 the channel, 1 the key. Each call replaces the
  // selection, so the controller is no longer counted after the call for channel 0.
  EXPECT_EQ(SelectByChannelOrPitch(seq_, 0, 1), 1);
  EXPECT_EQ(CountSelected(kSeqTable, seq_), 1);
  EXPECT_EQ(SelectByChannelOrPitch(seq_, 0, 0), 4);
  SelectByChannelOrPitch(seq_, 1, 62);
  EXPECT_EQ(CountSelected(kSeqTable, seq_), 1);
  EXPECT_EQ(EventData1(FindSelectedEvent(ObjectEvents(GetSeq(seq_)), 0x8000)), 62);
}

TEST_F(SelectionTest, TreeSelectionDrivesSolo) {
  int32_t folder = NewSequence();
  // This bit makes the sequence a folder whose launches are followed.
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  int32_t a = NewSequence(), b = NewSequence(), c = NewSequence();
  AddLaunch(folder, kBar1, 1, a);
  AddLaunch(folder, kBar1 + kBar, 1, b);
  uint8_t* fl = AddLaunch(kRootFolder, kBar1, 1, folder);
  // Only the folder's launch is selected; a and b start out unselected.
  fl[5] |= 0x80;
  AddLaunch(kRootFolder, kBar1 + kBar, 2, c);
  SetTreeSelection(kRootFolder, false);
  // Everything below the selected folder launch is selected and plays; the
  // unselected plain launch is silenced.
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e)) {
    EXPECT_TRUE(IsSelected(e));
    EXPECT_EQ(e[4] & 0x02, 0);
  }
  uint8_t* lc = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), c);
  // Bit 0x02 of byte 4 silences a launch. ClearSoloTree takes it off again.
  EXPECT_EQ(lc[4] & 0x02, 0x02);
  ClearSoloTree(kRootFolder);
  EXPECT_EQ(FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), c)[4] & 0x02, 0);
}

TEST_F(SelectionTest, NeighbourLaunches) {
  int32_t a = NewSequence(), b = NewSequence(), c = NewSequence();
  AddLaunch(kRootFolder, kBar1, 2, a);
  AddLaunch(kRootFolder, kBar1 + kBar, 2, b);
  AddLaunch(kRootFolder, kBar1 + 2 * kBar, 3, c);
  // A launch keeps the number of its sequence at byte 12; a null launch is shown as -1.
  auto launchSeq = [](uint8_t* l) { return l ? static_cast<int32_t>(Get16(l + 12)) : -1; };
  // A launch stores its track negated, so -2 asks for track 2. The launch of c, on track 3, is
  // passed over, which is why the last check finds b although c comes later. The last argument
  // steps forward with 1 and backward with 0.
  EXPECT_EQ(launchSeq(SelectNeighbourLaunch(-2, kRootFolder, 1)), a);  // none selected: the first
  EXPECT_EQ(launchSeq(SelectNeighbourLaunch(-2, kRootFolder, 1)), b);
  EXPECT_EQ(launchSeq(SelectNeighbourLaunch(-2, kRootFolder, 0)), a);
  EXPECT_EQ(SelectNeighbourLaunch(-2, kRootFolder, 0), nullptr);  // nothing before: all deselected
  EXPECT_EQ(CountSelected(kSeqTable, kRootFolder), 0);
  EXPECT_EQ(launchSeq(SelectNeighbourLaunch(-2, kRootFolder, 0)), b);  // none selected: the last
}

TEST_F(SelectionTest, SongPositionRules) {
  Put32(Song() + SongField::SongPosition, kBar1);
  // The cases build on each other: kBar1 counts as a step back only because the request before it
  // left the position near the upper limit.
  struct Case {
    int32_t request;
    int result;
    int32_t stored;
    bool jump;
  } const cases[] = {
      {-1, 0, kBar1, false},
      {0x7F000000, 0, kBar1, false},
      {kBar1 + (30 << 8), 1, kBar1 + (30 << 8), false},  // a small step only moves the word
      {0x7EFFFFFF, 1, 0x7EF10000, true},
      {kBar1, 1, kBar1, true},  // backward: a full locate
  };
  for (const Case& c : cases) {
    // Taken before the call, so the check is whether this request caused a jump.
    const int jumps = SongPositionModule().jumps;
    EXPECT_EQ(Locate(c.request, 0), c.result) << std::hex << c.request;
    EXPECT_EQ(Get32(Song() + SongField::SongPosition), c.stored) << std::hex << c.request;
    EXPECT_EQ(SongPositionModule().jumps != jumps, c.jump) << std::hex << c.request;
    // The request is noted as it came in, even when it is refused or cut down.
    EXPECT_EQ(SongPositionModule().requested, c.request);
    if (c.jump) {
      // A full locate also writes the second position word and sets a load flag; a small step
      // isn't checked for these.
      EXPECT_EQ(Get32(Song() + SongField::SongPosition2), c.stored);
      EXPECT_TRUE(Song()[SongField::LoadFlags] & 0x01);
    }
  }
}

}  // namespace
