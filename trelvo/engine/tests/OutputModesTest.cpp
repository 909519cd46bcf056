// Output modes and track routing: which play units a project uses, which
// devices take part, and the renumbering of submix and send targets when
// tracks are inserted, deleted or moved.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/store/Memory.h"

namespace {

// The helpers build virtual projects and write track routing straight into the engine's own
// structures. A test therefore owns what it sets up: each project goes back through Drop, and each
// send table through DropSends.
class OutputModesTest : public PlaybackFixture {
 protected:
  // Creates a virtual project with one second of 16-bit length at 44100. A failed creation is only
  // recorded here, because gtest's ASSERT macros need a void function, so callers must check for
  // null themselves before using the project.
  static ProjektInfo* Vip(LONG tracks) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_VIP;
    params.pp_Channels = tracks;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 44100;
    params.pp_Sample.sp_Bits = 16;
    std::strcpy(params.pp_Name, "mix");
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    return p;
  }
  // Walks the channel list from index 0 and gives null past its end. Callers use the result
  // unchecked, so the index must stay below the count passed to Vip.
  static SampleInfo* Track(ProjektInfo* p, LONG index) {
    LONG i = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i)
      if (i == index) return t;
    return nullptr;
  }
  // The flag decides how tr_Target is read: with it the number is a track index, without it a
  // playback device. It is OR-ed in so that the other kind bits survive.
  static void RouteToSubmix(SampleInfo* t, LONG target) {
    t->si_TrackKind |= ROUTE_TO_SUBMIX;
    GetTrackRouting(t)->tr_Target = target;
  }
  // A send table with one entry.
  static void SendTo(SampleInfo* t, LONG target) {
    // Four bytes for the entry count, then twelve for one entry of flags, target and level.
    const LONG bytes = 4 + 12;
    void* table = MyGlobalAlloc(bytes, 18, 0);
    std::memset(table, 0, bytes);
    *static_cast<LONG*>(table) = 1;
    SendEntry* e = reinterpret_cast<SendEntry*>(static_cast<BYTE*>(table) + 4);
    *e = SendEntry{0x1, target, 1.0f};
    t->si_Effects.te_Sends = table;
  }
  // Needs an earlier SendTo on this track, since a null table is not caught. The reference is
  // valid until DropSends frees the table.
  static SendEntry& Send(SampleInfo* t) {
    return *reinterpret_cast<SendEntry*>(static_cast<BYTE*>(t->si_Effects.te_Sends) + 4);
  }
  static void DropSends(ProjektInfo* p) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
      if (t->si_Effects.te_Sends) {
        MyGlobalFree(t->si_Effects.te_Sends, 16, 18);
        // Cleared so that the track does not keep pointing at freed memory.
        t->si_Effects.te_Sends = nullptr;
      }
  }
};

TEST_F(OutputModesTest, TheUnitModeFollowsTheProjectsOutputs) {
  ProjektInfo* wave = MakeRamProject(1000, true, [](LONG) { return 0; });
  ProjektInfo* vip = Vip(2);
  ASSERT_TRUE(wave && vip);
  struct Case {
    ProjektInfo* project;
    LONG outputs;
    DWORD masterFlags;
    LONG masterCount;
    LONG mode;
  };
  // Several outputs win over mirroring: three outputs with MASTER_ON_AUX1 still give mode 1, while
  // one output with the same flag gives mode 2.
  const Case cases[] = {
      {wave, 1, 0, 1, 0},
      {vip, 1, 0, 1, 0},
      {vip, 2, 0, 1, 1},
      {vip, 3, MASTER_ON_AUX1, 1, 1},
      {vip, 1, MASTER_ON_AUX2, 1, 2},
      {vip, 1, MASTER_ON_AUX1, 1, 2},
      {vip, 1, 0, 0, 2},  // no master channel
  };
  for (const Case& c : cases) {
    ProjectPlayWords* w = GetProjectPlayWords(c.project);
    w->pw_OutputCount = c.outputs;
    // The rows share the two projects, so the real channel count is kept and put back after each
    // row, before the next row or Drop sees it.
    const LONG count = c.project->pi_MixerChannelCount;
    c.project->pi_Master.mc_Flags = c.masterFlags;
    c.project->pi_MixerChannelCount = c.masterCount;
    // Starts from a value that no row expects, so a mode left by the previous row cannot pass for
    // a fresh choice.
    SetAudioOutMode(-1);
    SelectAudioOutMode(c.project);
    EXPECT_EQ(GetAudioOutMode(), c.mode) << c.outputs << " " << c.masterFlags << " " << c.masterCount;
    c.project->pi_MixerChannelCount = count;
    c.project->pi_Master.mc_Flags = 0;
    w->pw_OutputCount = 1;
  }
  // Without a project the mode stays.
  SetAudioOutMode(2);
  SelectAudioOutMode(nullptr);
  EXPECT_EQ(GetAudioOutMode(), 2);
  Drop(wave);
  Drop(vip);
}

TEST_F(OutputModesTest, DevicesTakePartByModeAndMasterMirroring) {
  ProjektInfo* vip = Vip(3);
  ASSERT_NE(vip, nullptr);
  // Different numbers for the two aux devices and the play device show which setting let a device
  // in.
  g_AuxDevice1 = 4;
  g_AuxDevice2 = 5;
  g_Settings.PlayDevice = 2;
  // Without a project even device 9, which no setting here names, takes part.
  EXPECT_TRUE(DeviceTakesPart(nullptr, 9));
  // Mode 0 accepts device 0 and ignores the play device setting; mode 2 does the reverse.
  SetAudioOutMode(0);
  EXPECT_TRUE(DeviceTakesPart(vip, 0));
  EXPECT_FALSE(DeviceTakesPart(vip, 2));
  SetAudioOutMode(2);
  EXPECT_TRUE(DeviceTakesPart(vip, 2));
  EXPECT_FALSE(DeviceTakesPart(vip, 0));
  EXPECT_FALSE(DeviceTakesPart(vip, 4));
  vip->pi_Master.mc_Flags = MASTER_ON_AUX1;
  EXPECT_TRUE(DeviceTakesPart(vip, 4));
  EXPECT_FALSE(DeviceTakesPart(vip, 5));
  vip->pi_Master.mc_Flags = MASTER_ON_AUX2;
  EXPECT_TRUE(DeviceTakesPart(vip, 5));
  // Several outputs: the devices the tracks play on.
  GetProjectPlayWords(vip)->pw_OutputCount = 2;
  // Device 2, accepted above as the play device, is now refused because no track targets it. Track
  // 2 holds a track index and so has no device, reported as -1.
  GetTrackRouting(Track(vip, 0))->tr_Target = 1;
  GetTrackRouting(Track(vip, 1))->tr_Target = 3;
  RouteToSubmix(Track(vip, 2), 1);
  EXPECT_TRUE(DeviceTakesPart(vip, 1));
  EXPECT_TRUE(DeviceTakesPart(vip, 3));
  EXPECT_FALSE(DeviceTakesPart(vip, 2));
  EXPECT_EQ(GetTrackOutputDevice(Track(vip, 2)), -1);
  EXPECT_EQ(GetTrackOutputNumber(vip, Track(vip, 2)), 2);
  EXPECT_EQ(GetTrackOutputNumber(vip, Track(vip, 0)), 0);
  // These are globals, so they are cleared for the tests that follow.
  g_AuxDevice1 = g_AuxDevice2 = 0;
  Drop(vip);
}

// Each row starts with track 0 feeding submix 3 and track 1 sending to 4. Only the indices are
// renumbered, so a target may pass the six existing tracks: inserting 1-2 turns 4 into 6.
TEST_F(OutputModesTest, RoutingTargetsFollowInsertedDeletedAndMovedTracks) {
  ProjektInfo* vip = Vip(6);
  ASSERT_NE(vip, nullptr);
  g_Settings.PlayDevice = 0;
  struct Case {
    const char* what;
    LONG first, last;
    DWORD mode;
    bool routed;    // track 0 still feeds a submix afterwards
    LONG submix;    // its target (or the device it fell back to)
    LONG send;      // track 1's send target
  };
  // For a move, first is the old position and last the new one. Moving 3 to 5 takes the submix
  // target along to 5 and lets track 4 slip to 3; moving 5 to 2 pushes 3 and 4 up to 4 and 5.
  const Case cases[] = {
      {"insert 1-2", 1, 2, ROUTING_INSERTED, true, 5, 6},
      {"insert after", 5, 5, ROUTING_INSERTED, true, 3, 4},
      {"delete the submix", 3, 3, ROUTING_DELETED, false, 0, 3},
      {"delete before", 2, 2, ROUTING_DELETED, true, 2, 3},
      {"delete the send target", 4, 4, ROUTING_DELETED, true, 3, -1},
      {"delete, submix only", 3, 4, ROUTING_DELETED_SUBMIX, false, 0, 4},
      {"delete, sends only", 3, 4, ROUTING_DELETED_SENDS, true, 3, -1},
      {"move the submix down", 3, 5, ROUTING_MOVED, true, 5, 3},
      {"move a track over it", 5, 2, ROUTING_MOVED, true, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for every row, because a deleting row may have removed the routing.
    RouteToSubmix(Track(vip, 0), 3);
    SendTo(Track(vip, 1), 4);
    EXPECT_EQ(UpdateTrackRoutingIndices(vip, c.first, c.last, c.mode), 1);
    SampleInfo* t0 = Track(vip, 0);
    EXPECT_EQ((t0->si_TrackKind & ROUTE_TO_SUBMIX) != 0, c.routed);
    EXPECT_EQ(GetTrackRouting(t0)->tr_Target, c.submix);
    EXPECT_EQ(Send(Track(vip, 1)).se_Target, c.send);
    // A removed send keeps its entry in the table, blanked to target -1 with no flags and zero
    // level.
    if (c.send < 0) {
      EXPECT_EQ(Send(Track(vip, 1)).se_Flags, 0u);
      EXPECT_EQ(Send(Track(vip, 1)).se_Level, 0.0f);
    }
    DropSends(vip);
  }
  // Moving a submix track before its source removes the routing: targets
  // must come later in the list.
  RouteToSubmix(Track(vip, 2), 3);
  // Track 3 would land at 1 and push the source from 2 to 3, leaving the target ahead of it.
  EXPECT_EQ(UpdateTrackRoutingIndices(vip, 3, 1, ROUTING_MOVED), 1);
  EXPECT_EQ(Track(vip, 2)->si_TrackKind & ROUTE_TO_SUBMIX, 0u);
  Drop(vip);
}

TEST_F(OutputModesTest, TheCheckAsksBeforeARoutingWouldBeRemoved) {
  ProjektInfo* vip = Vip(4);
  ASSERT_NE(vip, nullptr);
  RouteToSubmix(Track(vip, 0), 3);
  std::string shown;
  // The script must be queued before the call that opens the dialog. It clicks button 2 rather
  // than Continue, which makes the check return 0.
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
    char text[256];
    GetDlgItemText(d, IDC_REQUESTER_TEXT, text, sizeof text);
    shown = text;
    GetDlgItemText(d, 1, text, sizeof text);
    EXPECT_STREQ(text, "&Continue");
    host::test::ClickButton(d, 2);
  });
  EXPECT_EQ(UpdateTrackRoutingIndices(vip, 3, 3, ROUTING_CHECK_ONLY | ROUTING_DELETED), 0);
  EXPECT_EQ(shown, "There's a conflict with the Submix or AUX assignment while rearranging the tracks.");
  // Nothing changed; a harmless change asks nothing.
  EXPECT_NE(Track(vip, 0)->si_TrackKind & ROUTE_TO_SUBMIX, 0u);
  EXPECT_EQ(GetTrackRouting(Track(vip, 0))->tr_Target, 3);
  // Deleting track 1 would merely shift the target from 3 to 2, so no routing is lost. The single
  // dialog record below covers both calls.
  EXPECT_EQ(UpdateTrackRoutingIndices(vip, 1, 1, ROUTING_CHECK_ONLY | ROUTING_DELETED), 1);
  EXPECT_EQ(host::test::TakeDialogRecords().size(), 1u);
  Drop(vip);
}

TEST_F(OutputModesTest, ANewWaveOutDeviceReachesTheOutputsAndTracksOfVirtualProjects) {
  ProjektInfo* vip = Vip(2);
  ASSERT_NE(vip, nullptr);
  g_Settings.PlayDevice = 0;
  GetTrackRouting(Track(vip, 0))->tr_Target = 0;
  GetTrackRouting(Track(vip, 1))->tr_Target = 0;
  // One logical device: everything is held to device 0.
  SetWaveOutDevice(3, nullptr, -1);
  // The setting keeps the requested 3, while the project's output and tracks are held to 0.
  EXPECT_EQ(g_Settings.PlayDevice, 3);
  EXPECT_EQ(GetProjectPlayWords(vip)->pw_Outputs[0], 0);
  EXPECT_EQ(GetTrackRouting(Track(vip, 0))->tr_Target, 0);
  // Outputs that land on one device: the first keeps it, the others are marked.
  ProjectPlayWords* w = GetProjectPlayWords(vip);
  w->pw_OutputCount = 3;
  w->pw_Outputs[0] = w->pw_Outputs[1] = 0;
  w->pw_Outputs[2] = 7;
  // Requested device 5 and stored output 7 are both held to 0, so all three outputs coincide and
  // only the first stays usable.
  ApplyWaveOutDevice(vip, 5, 0, -1);
  EXPECT_EQ(w->pw_Outputs[0], 0);
  EXPECT_EQ(w->pw_Outputs[1], kDuplicateOutput);
  EXPECT_EQ(w->pw_Outputs[2], kDuplicateOutput);
  w->pw_OutputCount = 1;
  // The sample rate goes to the project and its tracks.
  SetProjectSampleRate(vip, 32000);
  EXPECT_EQ(GetProjectSampleRate(vip), 32000);
  EXPECT_EQ(Track(vip, 1)->si_Rate, 32000);
  // Without a project the rate reads as 1, not 0.
  EXPECT_EQ(GetProjectSampleRate(nullptr), 1);
  g_Settings.PlayDevice = 0;
  Drop(vip);
}

}  // namespace
