// The shared enabling rules of the project commands and the inert command
// ids, over wave projects, VIPs and the option that switches the rules on.
#include <gtest/gtest.h>

#include <cstring>

#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

using Item = ItemState;

class DocCommandRulesTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    savedFlags_ = g_Settings.Flags;
    // Bit 0x80 of Flags is the option that switches the enabling rules on. Without it the rules
    // leave an item untouched, and every check made through Enabled() would fail.
    g_Settings.Flags |= 0x80;
  }
  void TearDown() override {
    g_Settings.Flags = savedFlags_;
    ProjectFileFixture::TearDown();
  }
  ProjektInfo* Wave(const char* name, LONG length, bool stereo) { return MakeRamWave(name, length, stereo); }
  ProjektInfo* Vip(const char* name, LONG length) { return MakeVip(2, name, length); }
  // Places the object on the first track. The selection bit is OR-ed in so that flags set by
  // AddObject survive; a null result is handed back to the caller.
  PlayListEntry* Object(ProjektInfo* vip, ProjektInfo* source, bool selected) {
    PlayListEntry* o = AddObject(Track(vip, 0), source, 0, 100, 0);
    if (o && selected) o->ple_Flags |= OF_SELECTED;
    return o;
  }
  DWORD savedFlags_ = 0;
};

using Rule = void (*)(ProjektInfo*, CCmdUI*);

// Runs one rule on a fresh item and returns the state it set. The touched() check tells a rule
// that disabled the item from one that did nothing, so this helper fits only while the option is
// on.
bool Enabled(Rule rule, ProjektInfo* project) {
  Item item;
  rule(project, &item);
  EXPECT_TRUE(item.touched());
  return item.enabled;
}

TEST_F(DocCommandRulesTest, RulesFollowTheProjectKindAndSelection) {
  ProjektInfo* mono = Wave("mono", 1000, false);
  ProjektInfo* stereo = Wave("stereo", 1000, true);
  ProjektInfo* floats = Wave("floats", 1000, false);
  // One record is enough because the wave is mono. Apart from its name, this project now differs
  // from "mono" only in si_Bits, so the two EnableForFloatWave checks turn on that field.
  FirstEntry<SampleInfo>(&floats->pi_Channels)->si_Bits = 32;
  ProjektInfo* vip = Vip("arrangement", 10000);

  EXPECT_TRUE(Enabled(EnableForAudioMaterial, mono));
  EXPECT_FALSE(Enabled(EnableForAudioMaterial, vip)) << "a VIP without a selected object";
  EXPECT_FALSE(Enabled(EnableForStereo, mono));
  EXPECT_TRUE(Enabled(EnableForStereo, stereo));
  EXPECT_TRUE(Enabled(EnableForFloatWave, floats));
  EXPECT_FALSE(Enabled(EnableForFloatWave, mono));
  EXPECT_FALSE(Enabled(EnableForSelectedObjects, vip));
  EXPECT_FALSE(Enabled(EnableForObjectMoves, mono));
  EXPECT_TRUE(CanProcessOneChannel(stereo));
  EXPECT_FALSE(CanProcessOneChannel(mono));
  // A VIP passes even while it has no objects, unlike a mono wave.
  EXPECT_TRUE(CanProcessOneChannel(vip));

  // One selected stereo object and one unselected mono one.
  Object(vip, stereo, true);
  // The unselected mono object must not count: the selection is still one object, and all of it is
  // stereo.
  Object(vip, mono, false);
  EXPECT_EQ(CountSelectedObjects(vip, 1), 1);
  EXPECT_EQ(CountSelectedObjects(mono, 0), 0);
  EXPECT_EQ(CountStereoSelection(vip), 1);
  EXPECT_TRUE(Enabled(EnableForAudioMaterial, vip));
  EXPECT_TRUE(Enabled(EnableForStereo, vip));
  EXPECT_TRUE(Enabled(EnableForSelectedObjects, vip));
  EXPECT_TRUE(Enabled(EnableForObjectMoves, vip));
  vip->pi_AutoCrossfade = 1;
  EXPECT_FALSE(Enabled(EnableForObjectMoves, vip)) << "crossfade mode";
  vip->pi_AutoCrossfade = 0;

  // Selecting the mono object too: no longer an all-stereo selection.
  for (auto* o = FirstEntry<PlayListEntry>(&FirstEntry<SampleInfo>(&vip->pi_Channels)->si_Objects); o;
       o = NextEntry(o))
    o->ple_Flags |= OF_SELECTED;
  // The result is 0, not 1, although one of the two selected objects is stereo: a single mono
  // object in the selection voids the count.
  EXPECT_EQ(CountStereoSelection(vip), 0);
  EXPECT_FALSE(Enabled(EnableForStereo, vip));

  // The track range: a range with a first track, or the current track.
  Item item;
  // The same item serves all three calls, so each must write its own result. The last one has to
  // turn off an item that the second left enabled.
  EnableForTrackRange(vip, &item, 0);
  EXPECT_FALSE(item.enabled) << "a cursor, no range";
  vip->pi_RangeInfo.ri_Left = 10;
  vip->pi_RangeInfo.ri_Right = 500;
  vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = 1;
  EnableForTrackRange(vip, &item, 0);
  EXPECT_TRUE(item.enabled);
  EnableForTrackRange(mono, &item, 1);
  EXPECT_FALSE(item.enabled);
}

TEST_F(DocCommandRulesTest, ClipTargetNeedsAnotherNonEmptyClipOfTheSameKind) {
  ProjektInfo* wave = Wave("take", 1000, false);
  EXPECT_FALSE(Enabled(EnableForClipTarget, wave)) << "no clip project";
  // Made only after the first check, so the same wave goes from refused to enabled by the
  // appearance of this project alone.
  ProjektInfo* clip = Wave("Clip", 500, false);
  EXPECT_EQ(FindClipProject(PROJECT_WAVE), clip);
  EXPECT_EQ(FindClipProject(PROJECT_VIP), nullptr);
  EXPECT_TRUE(Enabled(EnableForClipTarget, wave));
  EXPECT_FALSE(Enabled(EnableForClipTarget, clip)) << "the clip itself";
  wave->pi_Status |= PS_READ_ONLY;
  EXPECT_FALSE(Enabled(EnableForClipTarget, wave));
  wave->pi_Status &= ~static_cast<DWORD>(PS_READ_ONLY);
  ProjektInfo* vip = Vip("arrangement", 1000);
  EXPECT_FALSE(Enabled(EnableForClipTarget, vip)) << "a wave clip is no VIP clip";
}

TEST_F(DocCommandRulesTest, WithTheOptionOffRulesLeaveItemsAlone) {
  g_Settings.Flags &= ~static_cast<DWORD>(0x80);
  ProjektInfo* mono = Wave("mono", 1000, false);
  // The rules are called directly because Enabled() would report an untouched item as a failure.
  for (Rule rule : {EnableForAudioMaterial, EnableForStereo, EnableForSelectedObjects, EnableForClipTarget,
                    EnableForObjectMoves, EnableForFloatWave}) {
    Item item;
    rule(mono, &item);
    EXPECT_FALSE(item.touched());
  }
  // The section check marks are states, shown with the option off too.
  mono->pi_Displays = 2;
  Item two(32788), three(32789);
  UpdateInertCommand(mono, &two);
  UpdateInertCommand(mono, &three);
  EXPECT_EQ(two.checked, 1);
  EXPECT_EQ(three.checked, 0);
}

TEST_F(DocCommandRulesTest, InertCommandsAndTheirCrossfadeEnabling) {
  ProjektInfo* vip = Vip("arrangement", 1000);
  // The two enabled columns hold the expected state with pi_AutoCrossfade at 0 and at 1. For
  // example, 33657 is enabled only at 1, 33183 only at 0, and 149 at both. Rows that are not inert
  // never have these columns read.
  struct Case {
    UINT id;
    bool inert;
    bool enabledPlain, enabledCrossfade;
  } cases[] = {
      {149, true, true, true},       {33657, true, false, true}, {33691, true, false, true},
      {33183, true, true, false},    {33540, true, true, true},  {33881, true, true, true},
      {33882, false, true, true},    {33200, false, true, true}, {57601, false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInertDocCommand(c.id), c.inert) << c.id;
    if (!c.inert) continue;
    for (int crossfade = 0; crossfade < 2; ++crossfade) {
      vip->pi_AutoCrossfade = crossfade;
      // The item carries the command id, which UpdateInertCommand gets by no other argument.
      Item item(c.id);
      UpdateInertCommand(vip, &item);
      EXPECT_EQ(item.enabled, crossfade ? c.enabledCrossfade : c.enabledPlain) << c.id << " crossfade " << crossfade;
    }
  }
  // This id shows the mode as well: with crossfade on it is both enabled and checked.
  Item mode(33596);
  vip->pi_AutoCrossfade = 1;
  UpdateInertCommand(vip, &mode);
  EXPECT_TRUE(mode.enabled);
  EXPECT_EQ(mode.checked, 1);
}

TEST_F(DocCommandRulesTest, TheCurrentTrackAndTheRangeItLeaves) {
  ProjektInfo* vip = Vip("tracks", 1000);
  ASSERT_EQ(vip->pi_Mode, 2);
  EXPECT_EQ(GetCurrentTrack(vip), 0) << "none chosen";
  SelectTrack(vip, 5);
  SelectTrack(vip, -1);
  EXPECT_EQ(GetCurrentTrack(vip), 0) << "outside the tracks: ignored";
  EXPECT_EQ(GetCurrentTrackRecord(vip), FirstEntry<SampleInfo>(&vip->pi_Channels));

  // A range on track 0 alone: choosing track 1 widens it to all tracks and
  // keeps the old extent as the newest history entry.
  vip->pi_RangeInfo.ri_Left = 100;
  vip->pi_RangeInfo.ri_Right = 300;
  vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = 0;
  EXPECT_EQ(GetRangeFirstTrack(vip), 0);
  // Track 1 lies outside the range's tracks 0 to 0, so the range is widened to -1, meaning all
  // tracks, and the old one goes to history index 0.
  SelectTrack(vip, 1);
  EXPECT_EQ(GetCurrentTrack(vip), 1);
  EXPECT_EQ(GetCurrentTrackRecord(vip), NextEntry(FirstEntry<SampleInfo>(&vip->pi_Channels)));
  EXPECT_EQ(vip->pi_RangeInfo.ri_StartChannel, -1);
  EXPECT_EQ(vip->pi_RangeInfo.ri_EndChannel, -1);
  EXPECT_EQ(vip->pi_RangeHistory[0].ri_StartChannel, 0);
  EXPECT_EQ(vip->pi_RangeHistory[0].ri_Right, 300);
  EXPECT_EQ(GetRangeFirstTrack(vip), 1) << "all channels: the current track";
  // A range that holds the track is kept.
  vip->pi_RangeInfo.ri_StartChannel = 0;
  vip->pi_RangeInfo.ri_EndChannel = 1;
  // Track 0 lies within 0 to 1, so nothing is widened or stored. Another history step would have
  // moved the entry with right edge 300 from index 0 to index 1, where the check still finds 0.
  SelectTrack(vip, 0);
  EXPECT_EQ(vip->pi_RangeInfo.ri_StartChannel, 0);
  EXPECT_EQ(vip->pi_RangeHistory[1].ri_Right, 0) << "no second history step";
}

}  // namespace
