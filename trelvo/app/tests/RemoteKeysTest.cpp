// The remote transport keys as the synchronisation driver's message reports
// their codes: winding the cursor by the display's samples per
// pixel while stopped, stopping and resuming playback around a wind key,
// and the record button's command.
#include <gtest/gtest.h>

#include "trelvo/app/MainFrame.h"
#include "trelvo/app/RemoteKeys.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Drives remote key codes through Key and checks the stopped cursor, the play state and the
// markers of a RAM project that Project builds and makes active. A press is the key's code and its
// release is that code plus one, so tests send the two in pairs. ri_Left and ri_Right hold the
// cursor and are equal when no range is marked. The record button test goes round the key codes:
// it calls TransportRecordAction and reads the command from the main frame's message queue.
class RemoteKeysTest : public PlaybackFixture {
 protected:
  // The project stops being the active one and playback ends before the project is dropped, and
  // the base fixture is torn down last.
  void TearDown() override {
    SetActiveProject(nullptr);
    if (IsPlaying()) StopPlayback(3);
    if (project_) Drop(project_);
    PlaybackFixture::TearDown();
  }
  // A RAM project of `seconds` whose first track shows `visible` samples on
  // `width` pixels, active in the main frame.
  ProjektInfo* Project(double seconds, LONG visible, LONG width) {
    // One second is 44100 samples; the ramp runs from 0 to 9950 and repeats every 200 samples.
    project_ = MakeRamProject(static_cast<LONG>(44100 * seconds), true, [](LONG i) { return (i % 200) * 50; });
    if (!project_) return nullptr;
    SampleInfo* si = FirstEntry<SampleInfo>(&project_->pi_Channels);
    // The current display must be the one filled in below, as its span over its width gives the
    // samples per pixel: 1000 samples on 100 pixels make 10.
    project_->pi_CurrentDisplay = 0;
    si->si_Displays[0].di_FirstSample = 0;
    si->si_Displays[0].di_LastSample = visible;
    si->si_Displays[0].di_Width = width;
    SetActiveProject(project_);
    return project_;
  }
  // A code that changes nothing must still be reported as handled, such as a release without its
  // press.
  static void Key(LONG code) { EXPECT_TRUE(HandleRemoteTransportCode(code)) << code; }
  ProjektInfo* project_ = nullptr;
};

TEST_F(RemoteKeysTest, WindKeysMoveTheStoppedCursorByTwiceTheSamplesPerPixel) {
  ProjektInfo* p = Project(1, 1000, 100);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 30;
  Key(REMOTE_REWIND);
  EXPECT_EQ(GetRemotePressedKey(), REMOTE_REWIND);
  // 1000 / 100 is 10 samples per pixel, and twice that is the step of 20, which takes the cursor
  // from 30 to 10.
  EXPECT_EQ(GetRemoteWindStep(), 20);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 10);
  Key(REMOTE_REWIND + 1);
  EXPECT_EQ(GetRemotePressedKey(), -1);
  // Not below 0.
  Key(REMOTE_REWIND);
  // 10 - 20 would be -10, so the cursor stops at 0.
  Key(REMOTE_REWIND + 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  Key(REMOTE_FORWARD);
  Key(REMOTE_FORWARD + 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 20);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 20);
  // Fewer samples than pixels still wind by one; a release without a
  // press, and the codes without a key, do nothing.
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  // 50 / 100 is 0 in whole numbers, so the step is raised to 1 and the cursor goes from 20 to 19.
  si->si_Displays[0].di_LastSample = 50;
  Key(REMOTE_REWIND);
  EXPECT_EQ(GetRemoteWindStep(), 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 19);
  Key(REMOTE_REWIND + 1);
  Key(REMOTE_FORWARD + 1);
  Key(26);
  EXPECT_EQ(GetRemotePressedKey(), -1);
  EXPECT_FALSE(IsPlaying());
}

TEST_F(RemoteKeysTest, RewindDuringPlaybackStopsThereAndTheReleaseResumes) {
  // The device and its clock are chosen before the play key starts anything.
  UseFileDevice();
  SetEnv("HOST_AUDIO_CLOCK", "real");
  ResetWaveDeviceTables();
  ProjektInfo* p = Project(4, 1000, 100);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  Key(REMOTE_PLAY);
  EXPECT_EQ(GetPlaySpeed(), 1.0);
  // 4410 samples are a tenth of a second, which proves that the position really advances.
  ASSERT_TRUE(PumpUntil([&] { return IsPlaying() && GetPlayPosition(p) > 4410; }));
  // A speed other than 1.0 lets the next press show that the play key sets it back.
  SetPlaySpeed(-1.0);
  // Play while playing only moves the cursor to the play position.
  Key(REMOTE_PLAY);
  Key(REMOTE_PLAY + 1);
  EXPECT_TRUE(IsPlaying());
  EXPECT_EQ(GetPlaySpeed(), 1.0);
  EXPECT_GT(p->pi_RangeInfo.ri_Left, 0);
  PumpFor(50);
  Key(REMOTE_REWIND);
  EXPECT_FALSE(IsPlaying());
  // The press leaves the cursor at the place where playback stopped, with both ends equal.
  const LONG stoppedAt = p->pi_RangeInfo.ri_Left;
  EXPECT_GT(stoppedAt, 4410);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, stoppedAt);
  SetPlaySpeed(1.0);
  // The release starts playback again because its press had stopped it; after a press while
  // stopped, it starts nothing.
  Key(REMOTE_REWIND + 1);
  EXPECT_TRUE(IsPlaying());
  Key(REMOTE_STOP);
  Key(REMOTE_STOP + 1);
  EXPECT_FALSE(IsPlaying());
}

TEST_F(RemoteKeysTest, TheMarkerKeySetsAMarkerAtThePlayPositionOnlyWhilePlaying) {
  UseFileDevice();
  SetEnv("HOST_AUDIO_CLOCK", "real");
  ResetWaveDeviceTables();
  ProjektInfo* p = Project(4, 1000, 100);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  p->pi_Changes = 0;
  Key(REMOTE_MARKER);
  Key(REMOTE_MARKER + 1);
  EXPECT_EQ(p->pi_MarkerCount, 0);
  Key(REMOTE_PLAY);
  Key(REMOTE_PLAY + 1);
  ASSERT_TRUE(PumpUntil([&] { return IsPlaying() && GetPlayPosition(p) > 4410; }));
  Key(REMOTE_MARKER);
  // Read after the press, this position is the upper limit for the marker, as playback has moved
  // on since.
  const LONG after = GetPlayPosition(p);
  Key(REMOTE_MARKER + 1);
  ASSERT_EQ(p->pi_MarkerCount, 1);
  auto* marker = FirstEntry<PlayListEntry>(&p->pi_Markers);
  EXPECT_GT(marker->ple_StartZeit, 4410);
  EXPECT_LE(marker->ple_StartZeit, after);
  EXPECT_STREQ(marker->ple_Name, "Marker");
  EXPECT_EQ(p->pi_Changes, 1);
  Key(REMOTE_STOP);
  Key(REMOTE_STOP + 1);
}

TEST_F(RemoteKeysTest, TheRecordButtonPostsTheCommandOfItsTarget) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_VIP;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 1000;
  params.pp_Sample.sp_Bits = 16;
  ProjektInfo* vip = CreateProjekt(&params);
  ASSERT_NE(vip, nullptr);
  // The settings are global, so the punch-in bit is cleared here rather than taken as it was left.
  g_Settings.Flags &= ~static_cast<DWORD>(FLAGS_PUNCH_IN);
  // Empties the queue of commands and returns the last one, or 0 when there was none.
  auto posted = [] {
    MSG m;
    UINT command = 0;
    while (PeekMessage(&m, GetMainFrameWindow(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) command = LOWORD(m.wParam);
    return command;
  };
  // Commands posted earlier are thrown away so that they can't pass for the button's.
  posted();
  TransportRecordAction(vip);
  EXPECT_EQ(posted(), static_cast<UINT>(ID_RECORD_TAKE));
  TransportRecordAction(nullptr);
  EXPECT_EQ(posted(), 32903u);
  // This project is not held in project_, so TearDown would not drop it.
  DeleteProjekt(vip);
}

}  // namespace
