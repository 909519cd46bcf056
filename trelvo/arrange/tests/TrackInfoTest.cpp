// The track information dialog driven as a user does: outputs and submix
// buses, record devices of mono pairs, the steps to the neighbours, the
// record file and Cancel.
#include "trelvo/arrange/TrackInfo.h"

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/WaveDevices.h"

namespace {

// Each test queues a script for the track dialog and then opens it, so clicks and selections run
// inside the real dialog while it is open. The scripts are reset on both ends because they outlive
// the fixture.
class TrackInfoTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    host::test::ResetScripts();
    vip_ = MakeVip(4, 100000);
    ASSERT_NE(vip_, nullptr);
  }
  void TearDown() override {
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  static std::vector<std::string> Lines(HWND d, int id) {
    std::vector<std::string> lines;
    const LRESULT n = SendDlgItemMessage(d, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[256] = "";
      SendDlgItemMessage(d, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      lines.push_back(text);
    }
    return lines;
  }
  static LRESULT Selected(HWND d, int id) { return SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0); }
  // Picks a line of a list as a user does.
  static void Choose(HWND d, int id, LRESULT line) {
    SendDlgItemMessage(d, id, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
    // CB_SETCURSEL alone sends no CBN_SELCHANGE, so the dialog would not notice the new line
    // without this message.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }
  static std::string Text(HWND d, int id) {
    char buf[300] = "";
    GetDlgItemText(d, id, buf, sizeof buf);
    return buf;
  }
  // The embedded audio back ends have one input: a second line stands for
  // another record device.
  static void AddSecondInput(HWND d) {
    const LRESULT line = SendDlgItemMessage(d, IDC_TI_RECORD_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Second Input"));
    SendDlgItemMessage(d, IDC_TI_RECORD_DEVICE, CB_SETITEMDATA, static_cast<WPARAM>(line), 1);
    ASSERT_EQ(line, 1);
  }
  static bool Routed(SampleInfo* t) { return (t->si_TrackKind & ROUTE_TO_SUBMIX) != 0; }
  ProjektInfo* vip_ = nullptr;
};

// Both side bits are cleared before a side is set, so that flags left by the project's creation
// can't make a track both halves at once. The link has to work from either half, and a track that
// is neither side, or no track at all, has no partner.
TEST_F(TrackInfoTest, TheLinkedTrackIsTheOtherHalfOfAMonoPair) {
  Track(vip_, 0)->si_Flags = (Track(vip_, 0)->si_Flags & ~(SI_LEFT | SI_RIGHT)) | 0x801;
  Track(vip_, 1)->si_Flags = (Track(vip_, 1)->si_Flags & ~(SI_LEFT | SI_RIGHT)) | 0x1001;
  Track(vip_, 2)->si_Flags &= ~static_cast<DWORD>(SI_LEFT | SI_RIGHT);
  EXPECT_EQ(GetLinkedTrack(vip_, Track(vip_, 0)), Track(vip_, 1));
  EXPECT_EQ(GetLinkedTrack(vip_, Track(vip_, 1)), Track(vip_, 0));
  EXPECT_EQ(GetLinkedTrack(vip_, Track(vip_, 2)), nullptr);
  EXPECT_EQ(GetLinkedTrack(vip_, nullptr), nullptr);
}

// The buses follow the play devices in the list, so the first bus is at index `devices`, whatever
// number of devices the machine has. Choosing it for the left track must route the right one too.
TEST_F(TrackInfoTest, TheOutputListOffersTheSubmixBusesAfterTheTrackAndRoutesThePair) {
  Track(vip_, 0)->si_Flags |= SI_LEFT;
  Track(vip_, 1)->si_Flags |= SI_RIGHT;
  Track(vip_, 2)->si_TrackKind |= ROUTE_IS_SUBMIX;
  std::strcpy(Track(vip_, 2)->si_Name, "Drums");
  Track(vip_, 3)->si_TrackKind |= ROUTE_IS_SUBMIX;
  Track(vip_, 3)->si_Name[0] = '\0';
  for (int i = 0; i < 4; ++i) GetTrackRouting(Track(vip_, i))->tr_Target = 0;
  const LONG devices = GetWaveOutDeviceCount();
  ASSERT_GE(devices, 1);

  std::vector<std::string> lines, lastLines;
  // -2 is neither a line number nor the -1 of an empty selection, so a script that never ran can't
  // pass for a result. allEnabledAfter starts as true for the same reason.
  LRESULT selected = -2;
  bool allEnabledAfter = true;
  host::test::PushDialogScript(IDD_TRACK_INFO, [&](HWND d) {
    lines = Lines(d, IDC_TI_OUTPUT);
    selected = Selected(d, IDC_TI_OUTPUT);
    Choose(d, IDC_TI_OUTPUT, devices);  // "Submix: Drums"
    allEnabledAfter = IsWindowEnabled(GetDlgItem(d, IDC_TI_OUTPUT_ALL));
    host::test::ClickButton(d, IDC_TI_OUTPUT_ALL);  // does nothing while routed to a bus
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(ShowTrackInfo(vip_, 0), 1);
  ASSERT_EQ(lines.size(), static_cast<size_t>(devices + 2));
  // The list counts tracks from 1, while the routing target further down counts from 0, so "Track
  // 3" is target 2. A bus without a name shows only its number.
  EXPECT_EQ(lines[devices], "Submix: Drums (Track  3)");
  EXPECT_EQ(lines[devices + 1], "Submix (Track  4)");
  EXPECT_EQ(selected, 0) << "the track's play device";
  EXPECT_FALSE(allEnabledAfter);
  for (int i : {0, 1}) {
    EXPECT_TRUE(Routed(Track(vip_, i))) << "track " << i;
    EXPECT_EQ(GetTrackRouting(Track(vip_, i))->tr_Target, 2) << "track " << i;
  }
  // The bus itself must not be routed by the choice or by the click on the disabled button.
  EXPECT_FALSE(Routed(Track(vip_, 2)));

  // The last track has no bus after it: device names only.
  host::test::PushDialogScript(IDD_TRACK_INFO, [&](HWND d) {
    lastLines = Lines(d, IDC_TI_OUTPUT);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(ShowTrackInfo(vip_, 3), 1);
  EXPECT_EQ(lastLines.size(), static_cast<size_t>(devices));
}

// Changes take effect while the dialog is open, on both halves of the pair, so Cancel has to undo
// them on the linked track as well and not only on the one shown.
TEST_F(TrackInfoTest, CancelPutsBackTheOutputRecordDeviceAndFoldersTheDialogChanged) {
  Track(vip_, 0)->si_Flags |= SI_LEFT;
  Track(vip_, 1)->si_Flags |= SI_RIGHT;
  Track(vip_, 3)->si_TrackKind |= ROUTE_IS_SUBMIX;
  // Every track starts from the same known routing and device, so the checks after Cancel compare
  // against 0.
  for (int i = 0; i < 4; ++i) {
    GetTrackRouting(Track(vip_, i))->tr_Target = 0;
    Track(vip_, i)->si_RecDevice = 0;
  }
  std::strcpy(Track(vip_, 0)->si_TakeFile, "take.HDP");
  // The folder is copied into a string before the dialog opens, so the later comparison can't be
  // made against changed text.
  const std::string folder = std::string(GetProjectFolder(FOLDER_RECORD_DIALOG, vip_, nullptr));
  const LONG devices = GetWaveOutDeviceCount();
  ASSERT_GE(devices, 1);
  std::string fileShown;
  host::test::PushDialogScript(IDD_TRACK_INFO, [&](HWND d) {
    Choose(d, IDC_TI_OUTPUT, devices);  // the bus on track 4
    AddSecondInput(d);
    Choose(d, IDC_TI_RECORD_DEVICE, 1);
    host::test::ClickButton(d, IDC_TI_RECORD_TO_RAM);
    // Read right after the click: recording to RAM changes the extension shown from HDP to RAP.
    // This proves that there was a change for Cancel to take back.
    fileShown = Text(d, IDC_TI_RECORD_FILE);
    SetDlgItemText(d, IDC_TI_RECORD_FOLDER, "/elsewhere");
    // Setting the text doesn't move the focus, so the notification that makes the dialog take over
    // the folder is sent by hand.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_TI_RECORD_FOLDER, EN_KILLFOCUS), 0);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowTrackInfo(vip_, 0), 0);
  EXPECT_EQ(fileShown, "take.RAP");
  for (int i : {0, 1}) {
    EXPECT_FALSE(Routed(Track(vip_, i))) << "track " << i;
    EXPECT_EQ(GetTrackRouting(Track(vip_, i))->tr_Target, 0) << "track " << i;
    EXPECT_EQ(Track(vip_, i)->si_RecDevice, 0) << "track " << i;
  }
  EXPECT_FALSE(Track(vip_, 0)->si_TrackFlags & TRACK_RECORD_TO_RAM);
  EXPECT_STREQ(Track(vip_, 0)->si_TakeFile, "take.HDP");
  EXPECT_EQ(GetProjectFolder(FOLDER_RECORD_DIALOG, vip_, nullptr), folder);
}

// The device goes to both halves of the pair, and track 2, which is outside it, keeps device 0.
TEST_F(TrackInfoTest, TheRecordDeviceOfAPairChangesOnBothHalves) {
  Track(vip_, 0)->si_Flags |= SI_LEFT;
  Track(vip_, 1)->si_Flags |= SI_RIGHT;
  for (int i = 0; i < 4; ++i) Track(vip_, i)->si_RecDevice = 0;
  host::test::PushDialogScript(IDD_TRACK_INFO, [&](HWND d) {
    AddSecondInput(d);
    Choose(d, IDC_TI_RECORD_DEVICE, 1);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(ShowTrackInfo(vip_, 0), 1);
  EXPECT_EQ(Track(vip_, 0)->si_RecDevice, 1);
  EXPECT_EQ(Track(vip_, 1)->si_RecDevice, 1);
  EXPECT_EQ(Track(vip_, 2)->si_RecDevice, 0);
}

// An arrow stores the fields, ends the dialog and opens it again for the neighbour, so each track
// shown uses up one script. Three scripts stand for tracks 1 to 3 within one call of
// ShowTrackInfo.
TEST_F(TrackInfoTest, OkTakesTheFieldsAndTheArrowsStepToTheNeighbours) {
  std::vector<std::string> captions;
  std::vector<bool> previousEnabled, nextEnabled;
  // Notes the caption and the arrow states of each dialog, in the order shown, for comparison
  // after the call returns.
  auto look = [&](HWND d) {
    char caption[128] = "";
    GetWindowText(d, caption, sizeof caption);
    captions.push_back(caption);
    previousEnabled.push_back(IsWindowEnabled(GetDlgItem(d, IDC_TI_PREVIOUS)));
    nextEnabled.push_back(IsWindowEnabled(GetDlgItem(d, IDC_TI_NEXT)));
  };
  // The third script clicks the surround box once, so the flag has to be off beforehand for the
  // click to switch it on.
  Track(vip_, 2)->si_TrackFlags &= ~TRACK_SURROUND;
  host::test::PushDialogScript(IDD_TRACK_INFO, [&](HWND d) {
    look(d);
    // The message goes straight to the dialog and bypasses the disabled button, so the handler
    // itself must refuse to step before the first track.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_TI_PREVIOUS, BN_CLICKED), 0);  // disabled on the first track: nothing
    SetDlgItemText(d, IDC_TI_NAME, "Guitar");
    host::test::ClickButton(d, IDC_TI_LEFT);
    host::test::ClickButton(d, IDC_TI_NEXT);
  });
  host::test::PushDialogScript(IDD_TRACK_INFO, [&](HWND d) {
    look(d);
    host::test::ClickButton(d, IDC_TI_NEXT);
  });
  host::test::PushDialogScript(IDD_TRACK_INFO, [&](HWND d) {
    look(d);
    host::test::ClickButton(d, IDC_TI_SURROUND);
    SetDlgItemText(d, IDC_TI_NAME, "A name much longer than the thirty characters of a track name");
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(ShowTrackInfo(vip_, 0), 1);
  EXPECT_EQ(captions, (std::vector<std::string>{"Track Info - Mixer Track 1", "Track Info - Mixer Track 2",
                                                "Track Info - Mixer Track 3"}));
  EXPECT_EQ(previousEnabled, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(nextEnabled, (std::vector<bool>{true, true, true}));
  // "Guitar" was entered before the arrow, not before OK, so this shows that stepping on keeps
  // what was typed.
  EXPECT_STREQ(Track(vip_, 0)->si_Name, "Guitar");
  EXPECT_EQ(Track(vip_, 0)->si_RecInput, 1);
  EXPECT_TRUE(Track(vip_, 2)->si_TrackFlags & TRACK_SURROUND);
  // The long name is cut to the buffer's size less the terminator.
  EXPECT_EQ(std::strlen(Track(vip_, 2)->si_Name), sizeof Track(vip_, 2)->si_Name - 1);
  // The current track follows the arrows and ends at the track shown last, counted from 0.
  EXPECT_EQ(GetCurrentTrack(vip_), 2);

  // The last track: "&>>" is off.
  host::test::PushDialogScript(IDD_TRACK_INFO, [&](HWND d) {
    look(d);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(ShowTrackInfo(vip_, 3), 0);
  EXPECT_FALSE(nextEnabled.back());
}

// Two tracks can't record the same channel of one device, so arming one disarms another that
// overlaps it. Input 4 is stereo and shares no bit with input 1, yet the two overlap, so a plain
// AND of the values would miss that case. On different devices even equal inputs are no conflict.
TEST_F(TrackInfoTest, ArmingDisarmsOverlappingChannelsOfTheSameDevice) {
  struct Case {
    LONG otherDevice, otherInput, input;
    bool otherStaysArmed;
  };
  const Case cases[] = {
      {0, 1, 2, true},   // left and right of one device
      {0, 1, 1, false},  // the same channel
      {0, 4, 1, false},  // stereo takes both
      {1, 4, 4, true},   // another device
  };
  for (const Case& k : cases) {
    SampleInfo* a = Track(vip_, 0);
    SampleInfo* b = Track(vip_, 1);
    // The same two tracks serve all cases, so each round has to put back the starting state: the
    // first disarmed, the second armed.
    a->si_TrackFlags &= ~TRACK_ARMED;
    b->si_TrackFlags |= TRACK_ARMED;
    a->si_RecDevice = 0;
    b->si_RecDevice = k.otherDevice;
    a->si_RecInput = k.input;
    b->si_RecInput = k.otherInput;
    ArmTrack(vip_, a);
    EXPECT_TRUE(a->si_TrackFlags & TRACK_ARMED);
    EXPECT_EQ((b->si_TrackFlags & TRACK_ARMED) != 0, k.otherStaysArmed)
        << "device " << k.otherDevice << " input " << k.otherInput << " against " << k.input;
  }
}

}  // namespace
