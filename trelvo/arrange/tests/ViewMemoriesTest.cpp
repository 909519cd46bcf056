// The view and zoom memories: what a store keeps and a recall brings back
// (displays, sections, visible tracks, mute, solo and minimized states),
// the never-stored get, Shift overwriting, the right-click clear and the
// command numbers.
#include <gtest/gtest.h>

#include "host/user/Input.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/ViewMemories.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

// The tests store a memory, change the view by hand and recall it. The changes in between matter:
// without them a recall that did nothing would pass.
class ViewMemoriesTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    vip_ = MakeVip(5);
    ASSERT_NE(vip_, nullptr);
    ResetProjectView(vip_);
  }
  // Writes the section into the record of every track, because each track keeps its own for each
  // display.
  void Section(LONG d, LONG a, LONG b) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&vip_->pi_Channels); t; t = NextEntry(t)) {
      t->si_Displays[d].di_FirstSample = a;
      t->si_Displays[d].di_LastSample = b;
    }
  }
  std::pair<LONG, LONG> SectionOf(LONG d, int track = 0) {
    const DisplayInfo& di = Track(vip_, track)->si_Displays[d];
    return {di.di_FirstSample, di.di_LastSample};
  }
  DWORD Flags(int i) { return Track(vip_, i)->si_TrackFlags; }
  // Builds the expected pair outside the check, since the comma of a braced pair would split the
  // arguments of the macro.
  static std::pair<LONG, LONG> Span(LONG a, LONG b) { return {a, b}; }
  ProjektInfo* vip_ = nullptr;
};

TEST_F(ViewMemoriesTest, AThreeDisplayMemoryRestoresDisplaysSectionsTracksAndStates) {
  vip_->pi_Displays = 3;
  Section(0, 100, 5000);
  Section(1, 2000, 3000);
  Section(2, 7000, 9000);
  vip_->pi_VisibleStartChannels[1] = 2;
  vip_->pi_VisibleEndChannels[1] = 4;
  Track(vip_, 1)->si_TrackFlags |= HF_MUTED;
  Track(vip_, 3)->si_TrackFlags |= HF_SOLO;
  for (DisplayInfo& di : Track(vip_, 4)->si_Displays) di.di_Minimized = -1;
  // Memory numbers count from 0, so this is the third one, and true stores while false recalls.
  ViewMemoryCommand(vip_, 2, true);

  vip_->pi_Displays = 1;
  Section(0, 0, 1000000);
  Section(1, 0, 1000000);
  vip_->pi_VisibleStartChannels[1] = 0;
  vip_->pi_VisibleEndChannels[1] = 5;
  Track(vip_, 1)->si_TrackFlags &= ~HF_MUTED;
  Track(vip_, 3)->si_TrackFlags &= ~HF_SOLO;
  // Track 0 was not muted when the memory was stored, so the recall has to clear flags as well as
  // set them.
  Track(vip_, 0)->si_TrackFlags |= HF_MUTED;
  for (DisplayInfo& di : Track(vip_, 4)->si_Displays) di.di_Minimized = 0;

  ViewMemoryCommand(vip_, 2, false);
  EXPECT_EQ(vip_->pi_Displays, 3);
  // Read from the last track here and from the first one below, so a recall that filled in only
  // one track would be noticed.
  EXPECT_EQ(SectionOf(0, 4), Span(100, 5000));
  EXPECT_EQ(SectionOf(1), Span(2000, 3000));
  EXPECT_EQ(SectionOf(2), Span(7000, 9000));
  EXPECT_EQ(vip_->pi_VisibleStartChannels[1], 2);
  EXPECT_EQ(vip_->pi_VisibleEndChannels[1], 4);
  EXPECT_FALSE(Flags(0) & HF_MUTED);
  EXPECT_TRUE(Flags(1) & HF_MUTED);
  EXPECT_TRUE(Flags(3) & HF_SOLO);
  // One soloed track marks every other muted-by-solo.
  for (int i : {0, 1, 2, 4}) EXPECT_TRUE(Flags(i) & HF_MUTED_BY_SOLO) << i;
  // The test never sets this flag itself; the recall has to work it out from the solo state it
  // brings back.
  EXPECT_FALSE(Flags(3) & HF_MUTED_BY_SOLO);
  EXPECT_EQ(Track(vip_, 4)->si_Displays[2].di_Minimized, -1);
  EXPECT_EQ(vip_->pi_ViewMemoryButtons[2], kMemoryStored | kMemoryLit);
  // Without a main frame an empty string is compared, so the check fails instead of reading
  // through a null pointer.
  EXPECT_EQ(g_MainFrame ? g_MainFrame->GetStatusPaneText(0) : std::string(),
            "With Shift+left mouse click you can store the actual zoom level , scroll position, mute and solo "
            "states ");
}

TEST_F(ViewMemoriesTest, VisibleTracksBeyondTheTrackCountAreCorrected) {
  vip_->pi_VisibleStartChannels[0] = 3;
  vip_->pi_VisibleEndChannels[0] = 5;
  ViewMemoryCommand(vip_, 0, true);
  // The memory was stored with more tracks than the project now has.
  vip_->pi_ViewMemories[0].vm_Records[0][0] = 7;
  // The first two values of the record are the start and end of the visible tracks in display 0.
  // With five tracks 7 to 9 cannot be shown, and the recall falls back to all of them, 0 to 5.
  vip_->pi_ViewMemories[0].vm_Records[0][1] = 9;
  ViewMemoryCommand(vip_, 0, false);
  EXPECT_EQ(vip_->pi_VisibleStartChannels[0], 0);
  EXPECT_EQ(vip_->pi_VisibleEndChannels[0], 5);
}

TEST_F(ViewMemoriesTest, AGetOfANeverStoredMemoryChangesNothing) {
  Section(0, 300, 400);
  Track(vip_, 2)->si_TrackFlags |= HF_MUTED;
  for (UINT id : {kGetViewMemory1 + 1, kGetZoomMemory1 + 3}) {
    // True means that the number belongs to a memory command, even if the memory is empty and
    // nothing is recalled.
    EXPECT_TRUE(RunMemoryCommand(vip_, id));
    EXPECT_EQ(SectionOf(0), Span(300, 400));
    EXPECT_TRUE(Flags(2) & HF_MUTED);
  }
  for (LONG s = 0; s < 4; ++s) {
    EXPECT_EQ(vip_->pi_ViewMemoryButtons[s], 0u);
    EXPECT_EQ(vip_->pi_ZoomMemoryButtons[s], 0u);
  }
  // Each set has four memories, so the offsets run from 0 to 3 and the next number is not
  // accepted.
  EXPECT_FALSE(RunMemoryCommand(vip_, kGetZoomMemory1 + 4));
}

TEST_F(ViewMemoriesTest, AClickRecallsAStoredMemoryAndShiftOverwritesIt) {
  Section(0, 1000, 2000);
  MemoryButtonClick(vip_, false, 1, MK_LBUTTON);  // empty: stores
  Section(0, 5000, 6000);
  MemoryButtonClick(vip_, false, 1, MK_LBUTTON);  // stored: recalls
  EXPECT_EQ(SectionOf(0), Span(1000, 2000));
  Section(0, 8000, 9000);
  // With Shift the stored memory is written over instead of being recalled, so 8000 to 9000
  // replaces 1000 to 2000.
  MemoryButtonClick(vip_, false, 1, MK_LBUTTON | MK_SHIFT);
  Section(0, 0, 100);
  MemoryButtonClick(vip_, false, 1, MK_LBUTTON);
  EXPECT_EQ(SectionOf(0), Span(8000, 9000));
  // Only one button of the set is lit.
  MemoryButtonClick(vip_, false, 3, MK_LBUTTON);
  // Memory 3 was empty, so the click stored and lit it. Memory 1 keeps its content but loses the
  // light.
  EXPECT_EQ(vip_->pi_ViewMemoryButtons[1], kMemoryStored);
  EXPECT_EQ(vip_->pi_ViewMemoryButtons[3], kMemoryStored | kMemoryLit);
  // The right-button release clears it: a get then does nothing.
  MemoryButtonClick(vip_, false, 1, 0);
  EXPECT_EQ(vip_->pi_ViewMemoryButtons[1], 0u);
  EXPECT_EQ(vip_->pi_ViewMemories[1].vm_Records[0][4], 0);
  // A section that was never stored, so that a recall of the old content would show.
  Section(0, 40, 50);
  ViewMemoryCommand(vip_, 1, false);
  EXPECT_EQ(SectionOf(0), Span(40, 50));
}

TEST_F(ViewMemoriesTest, AZoomMemoryKeepsTheSpanAboutTheRangeStart) {
  vip_->pi_Displays = 2;
  Section(0, 10000, 14000);
  Section(1, 0, 50000);
  RunMemoryCommand(vip_, kStoreZoomMemory1 + 2);
  Section(0, 0, 1000000);
  Section(1, 0, 1000000);
  vip_->pi_Displays = 1;
  // Start and end are the same, so the place the zoom has to be set around is a single position.
  vip_->pi_RangeInfo.ri_Left = vip_->pi_RangeInfo.ri_Right = 300000;
  RunMemoryCommand(vip_, kGetZoomMemory1 + 2);
  EXPECT_EQ(vip_->pi_Displays, 2);
  // Only the width of 4000 comes from the memory, not the old place at 10000. Half of it goes to
  // each side of 300000, which gives 298000 to 302000.
  EXPECT_EQ(SectionOf(0), Span(298000, 302000));
  EXPECT_EQ(SectionOf(0, 3), SectionOf(0)) << "every track's record";
  // For the second display only the width is compared, not where the section lies.
  EXPECT_EQ(SectionOf(1).second - SectionOf(1).first, 50000);
  EXPECT_EQ(g_MainFrame ? g_MainFrame->GetStatusPaneText(0) : std::string(),
            "With Shift+left mouse click you can store the actual zoom level.");
}

TEST_F(ViewMemoriesTest, AMemoryOfAWaveProjectKeepsItsValueRange) {
  // SetUp resets only the VIP, so the wave project needs its own starting view.
  ResetProjectView(wave_);
  DisplayInfo& di = source_->si_Displays[0];
  di.di_TopValue = 8000;
  di.di_BottomValue = -8000;
  ViewMemoryCommand(wave_, 0, true);
  di.di_TopValue = 32767;
  di.di_BottomValue = -32768;
  ViewMemoryCommand(wave_, 0, false);
  // The limits are stored and copied back without any calculation, and 8000 has an exact float
  // value, so a comparison without tolerance is right.
  EXPECT_EQ(di.di_TopValue, 8000.0f);
  EXPECT_EQ(di.di_BottomValue, -8000.0f);
}

}  // namespace
