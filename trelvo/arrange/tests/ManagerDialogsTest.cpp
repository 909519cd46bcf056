// The range and marker managers driven through their dialogs: the list of
// ranges and backups, renaming at each keystroke, the history kept; marker
// names (CD text without quotes), positions and deletion.
#include "trelvo/arrange/ManagerDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

// A test queues a script for a dialog and then opens it; the script plays the user while the
// opening call runs and ends by clicking a closing button. What it sees goes into locals captured
// by reference and is checked after the dialog has closed.
class ManagerDialogsTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    // Scripts are shared between tests. Clearing them here and in TearDown keeps one that a failed
    // test never used from driving the next test's dialog.
    host::test::ResetScripts();
  }
  void TearDown() override {
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  static std::vector<std::string> Lines(HWND d) {
    std::vector<std::string> v;
    const LRESULT n = SendDlgItemMessage(d, IDC_MANAGER_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // LB_GETTEXT takes no buffer size, so a list line has to fit in 255 characters and the
      // terminating zero.
      char text[256] = "";
      SendDlgItemMessage(d, IDC_MANAGER_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      v.push_back(text);
    }
    return v;
  }
  static void Choose(HWND d, int index) {
    SendDlgItemMessage(d, IDC_MANAGER_LIST, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // LB_SETCURSEL does not notify the dialog, so the selection change is sent by hand as a click
    // would send it. Without it the name and time fields would still belong to the previous entry.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_MANAGER_LIST, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_MANAGER_LIST)));
  }
  PlayListEntry* Range(ProjektInfo* p, LONG a, LONG b, const char* name) {
    EntryDesc d{};
    d.ed_Start = a;
    d.ed_End = b;
    d.ed_Name = name;
    return NewRangeEntry(p, &d);
  }
  PlayListEntry* Marker(ProjektInfo* p, LONG at, const char* name, DWORD flags = 0) {
    EntryDesc d{};
    // A marker is an entry whose start and end are the same sample.
    d.ed_Start = d.ed_End = at;
    d.ed_Name = name;
    PlayListEntry* m = NewCursorEntry(p, &d);
    // The extra flags are added after creation, so those set by NewCursorEntry stay.
    if (m) m->ple_Flags |= flags;
    return m;
  }
};

TEST_F(ManagerDialogsTest, TheRangeListEndsWithTheBackupsAndANameTypedRenamesAtOnce) {
  Range(wave_, 100, 200, "Intro");
  PlayListEntry* verse = Range(wave_, 300, 400, "Verse");
  Range(wave_, 500, 600, "Outro");
  wave_->pi_RangeHistory[0] = RangeInfo{10, 20, 0, 0, -1, -1, 0, {0, 0}};
  wave_->pi_RangeHistory[1] = RangeInfo{30, 40, 0, 0, -1, -1, 0, {0, 0}};
  std::vector<std::string> lines;
  std::string renamed;
  host::test::PushDialogScript(IDD_RANGE_MANAGER, [&](HWND d) {
    lines = Lines(d);
    Choose(d, 1);
    SetDlgItemText(d, IDC_MANAGER_NAME, "Ve");
    // Copied while the dialog is open, because the name is overwritten by the next text;
    // afterwards only the final name could be seen.
    renamed = verse->ple_Name;
    SetDlgItemText(d, IDC_MANAGER_NAME, "Verse 2");
    // A backup line recalls that range into the current one.
    Choose(d, 4);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenRangeManager(wave_), IDOK);
  EXPECT_EQ(lines, (std::vector<std::string>{"Intro", "Verse", "Outro", "Backup 1", "Backup 2"}));
  EXPECT_EQ(renamed, "Ve") << "each keystroke renames";
  EXPECT_STREQ(verse->ple_Name, "Verse 2");
  EXPECT_EQ(wave_->pi_RangeInfo.ri_Left, 30);
  EXPECT_EQ(wave_->pi_RangeHistory[0].ri_Left, 10) << "the history comes back as it was";
  EXPECT_EQ(wave_->pi_RangeHistory[1].ri_Left, 30);
}

TEST_F(ManagerDialogsTest, ARangeNameWithoutCurrentRangeChangesNothing) {
  PlayListEntry* intro = Range(wave_, 100, 200, "Intro");
  // Creating a range may leave it selected, so the selection is cleared to have the typed name
  // meet no current range.
  wave_->pi_SelectedRange = nullptr;
  host::test::PushDialogScript(IDD_RANGE_MANAGER, [&](HWND d) {
    SetDlgItemText(d, IDC_MANAGER_NAME, "Other");
    host::test::ClickButton(d, IDOK);
  });
  OpenRangeManager(wave_);
  EXPECT_STREQ(intro->ple_Name, "Intro");
  // Empties the message box records so that the single box counted below comes from the call with
  // no project.
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(OpenRangeManager(nullptr), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No active project!");
}

TEST_F(ManagerDialogsTest, ACdTrackMarkerLosesItsQuotesAnOrdinaryMarkerKeepsThem) {
  PlayListEntry* cd = Marker(wave_, 1000, "Track", MK_CD_TRACK);
  PlayListEntry* plain = Marker(wave_, 2000, "Plain");
  std::string shown;
  host::test::PushDialogScript(IDD_MARKER_MANAGER, [&](HWND d) {
    Choose(d, 0);
    SetDlgItemText(d, IDC_MANAGER_NAME, "My \"Song\"");
    char text[64] = "";
    // Reads the edit back, since the quotes have to go from the displayed text as well as from the
    // stored name. For the ordinary marker only the stored name is checked.
    GetDlgItemText(d, IDC_MANAGER_NAME, text, sizeof text);
    shown = text;
    Choose(d, 1);
    SetDlgItemText(d, IDC_MANAGER_NAME, "Say \"hi\"");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenMarkerManager(wave_, nullptr, nullptr), IDOK);
  EXPECT_STREQ(cd->ple_Name, "My Song");
  EXPECT_EQ(shown, "My Song");
  EXPECT_STREQ(plain->ple_Name, "Say \"hi\"");
}

TEST_F(ManagerDialogsTest, AMarkerMovedByItsTimeFieldIsSortedInAndDeletingSelectsTheNext) {
  PlayListEntry* first = Marker(wave_, 1000, "A");
  Marker(wave_, 2000, "B");
  PlayListEntry* third = Marker(wave_, 3000, "C");
  std::vector<std::string> afterMove;
  host::test::PushDialogScript(IDD_MARKER_MANAGER, [&](HWND d) {
    Choose(d, 0);
    char text[64] = "";
    // The text is produced by FormatPosition from the project itself, so the field gets 2500 in
    // the time format in use.
    SetDlgItemText(d, IDC_MARKER_TIME, FormatPosition(wave_, 2500, text, 0, 1));
    // Setting the text does not move the focus, so the loss of focus that makes the dialog take
    // the new time is sent by hand.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_MARKER_TIME, EN_KILLFOCUS),
                reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_MARKER_TIME)));
    // Only the first letter is kept because a line may show more than the name. At 2500 marker A
    // belongs between B at 2000 and C at 3000.
    for (const std::string& line : Lines(d)) afterMove.push_back(line.substr(0, 1));
    // "A" now stands second; deleting it makes "C" the current marker.
    Choose(d, 1);
    host::test::ClickButton(d, IDC_MARKER_DELETE);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenMarkerManager(wave_, nullptr, nullptr), IDOK);
  EXPECT_EQ(afterMove, (std::vector<std::string>{"B", "A", "C"}));
  (void)first;
  EXPECT_EQ(wave_->pi_MarkerCount, 2);
  EXPECT_EQ(wave_->pi_CurrentMarker, third);
}

TEST_F(ManagerDialogsTest, TheManagersKeysDeleteOnlyOutsideTheEditsAndTheArrowsStepFromTheEdits) {
  Marker(wave_, 1000, "A");
  PlayListEntry* b = Marker(wave_, 2000, "B");
  PlayListEntry* c = Marker(wave_, 3000, "C");
  std::vector<std::string> afterEditDelete, afterListDelete;
  std::string nameAfterDown;
  host::test::PushDialogScript(IDD_MARKER_MANAGER, [&](HWND d) {
    // Sends the key straight to one control, as if that control had the focus. Which control gets
    // it decides what Delete does: in an edit it belongs to the text, in the list it deletes the
    // marker.
    auto key = [&](int id, WPARAM vk) { SendMessage(GetDlgItem(d, id), WM_KEYDOWN, vk, 0); };
    Choose(d, 0);
    key(IDC_MANAGER_NAME, VK_DELETE);  // the edit's own Delete
    key(IDC_MARKER_ISRC, VK_DELETE);
    afterEditDelete = Lines(d);
    // Down from the ISRC edit: the ISRC typed stays with A, B is gone to.
    SetDlgItemText(d, IDC_MARKER_ISRC, "DEABC1234567");
    key(IDC_MARKER_ISRC, VK_DOWN);
    char name[64] = "";
    GetDlgItemText(d, IDC_MANAGER_NAME, name, sizeof name);
    nameAfterDown = name;
    key(IDC_MANAGER_NAME, VK_DOWN);  // to C
    key(IDC_MANAGER_NAME, VK_UP);    // back to B
    key(IDC_MANAGER_LIST, VK_DELETE);
    afterListDelete = Lines(d);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenMarkerManager(wave_, nullptr, nullptr), IDOK);
  EXPECT_EQ(afterEditDelete.size(), 3u) << "Delete in an edit deletes no marker";
  // Moving on with the arrow key must not lose the typed ISRC, and it has to stay with A, the
  // marker that was current while typing, not go to B.
  EXPECT_STREQ(FirstEntry<PlayListEntry>(&wave_->pi_Markers)->ple_Isrc, "DEABC1234567");
  EXPECT_EQ(nameAfterDown, "B");
  // Fatal, because the next check reads the second element.
  ASSERT_EQ(afterListDelete.size(), 2u);
  EXPECT_EQ(afterListDelete[1].substr(0, 1), "C") << "B went";
  EXPECT_EQ(wave_->pi_CurrentMarker, c);
  (void)b;
}

// The time entry of the marker list input shows its value in 12-point Arial.
TEST_F(ManagerDialogsTest, TheMarkerListInputTimeEntryUsesTwelvePointArial) {
  // Zeroed so that a control without a font leaves an empty face name and fails the checks below.
  LOGFONT lf{};
  LONG pixelsPerInch = 0;
  host::test::PushDialogScript(IDD_MARKER_LIST_INPUT, [&](HWND l) {
    const auto font = reinterpret_cast<HFONT>(SendDlgItemMessage(l, IDC_MLI_TIME, WM_GETFONT, 0, 0));
    if (font) GetObject(font, sizeof lf, &lf);
    HDC dc = GetDC(l);
    pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(l, dc);
    host::test::ClickButton(l, IDCANCEL);
  });
  EXPECT_EQ(RunMarkerListInput(wave_, 0, nullptr), IDCANCEL);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  // A point is 1/72 inch and the added 36 rounds to the nearest pixel: at 96 pixels per inch,
  // (1152 + 36) / 72 gives 16. The sign is dropped because a negative lfHeight means character
  // height rather than cell height.
  EXPECT_EQ(std::abs(lf.lfHeight), (12 * pixelsPerInch + 36) / 72) << "12 points";
}

TEST_F(ManagerDialogsTest, TheMarkerListInputNamesMarkersByNumberAndPrefix) {
  wave_->pi_TimeFormat = 1;  // samples
  const LONG length = wave_->pi_Length;
  LONG beyondAt = -1;
  std::string numberAfterBeyond, nextName;
  auto enter = [](HWND l, const char* time) {
    SetDlgItemText(l, IDC_MLI_TIME, time);
    host::test::ClickButton(l, IDC_MLI_NEXT);
  };
  host::test::PushDialogScript(IDD_MARKER_MANAGER, [&](HWND d) {
    // The inner script has to be queued before the manager's button is clicked, because that click
    // opens the input and runs it.
    host::test::PushDialogScript(IDD_MARKER_LIST_INPUT, [&](HWND l) {
      enter(l, "1000");
      enter(l, "5000");
      // Beyond the wave project: the marker stops at the end, the input stays.
      host::test::PushMessageBoxAnswer(IDOK);
      enter(l, std::to_string(length + 500).c_str());
      // Looks the marker up by its name during the dialog, because the next time entered moves it
      // away from the end of the project.
      for (auto* m = FirstEntry<PlayListEntry>(&wave_->pi_Markers); m; m = NextEntry(m))
        if (std::string(m->ple_Name) == "3") beyondAt = m->ple_StartZeit;
      char number[16] = "";
      GetDlgItemText(l, IDC_MLI_NUMBER, number, sizeof number);
      numberAfterBeyond = number;
      // The prefix is typed while marker 3 is being entered. That marker keeps its plain name, and
      // the prefix first shows in the next one, as Song04.
      SetDlgItemText(l, IDC_MLI_PREFIX, "Song");
      enter(l, "3000");
      char name[64] = "";
      GetDlgItemText(l, IDC_MLI_NAME, name, sizeof name);
      nextName = name;
      host::test::ClickButton(l, IDCANCEL);  // the marker being entered goes
    });
    host::test::ClickButton(d, IDC_MARKER_LIST_INPUT);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenMarkerManager(wave_, nullptr, nullptr), IDOK);
  std::vector<std::pair<std::string, LONG>> markers;
  for (auto* m = FirstEntry<PlayListEntry>(&wave_->pi_Markers); m; m = NextEntry(m))
    markers.emplace_back(m->ple_Name, m->ple_StartZeit);
  // The list is in order of position, not of entry, so 3 at sample 3000 stands between 1 and 2.
  EXPECT_EQ(markers, (std::vector<std::pair<std::string, LONG>>{{"1", 1000}, {"3", 3000}, {"2", 5000}}))
      << "the third stopped at the end first and took the next time entered; Cancel dropped the fourth";
  EXPECT_EQ(numberAfterBeyond, "3");
  EXPECT_EQ(nextName, "Song04");
  // The input's step, then the manager's own when it closed.
  ProjektInfo* newest = FirstEntry<ProjektInfo>(&wave_->pi_UndoSnapshots);
  // Undo steps are listed newest first. The newest belongs to the manager, so the input's step is
  // the second, and the test stops here if there is none.
  ASSERT_TRUE(newest && NextEntry(newest));
  // Finding the text at position 0 tests for a prefix only; whatever follows the tab is left open.
  EXPECT_EQ(std::string(NextEntry(newest)->pi_UndoText).rfind("Create Marker\t", 0), 0u);
  // OK keeps the prefix for the next input.
  std::string firstName;
  host::test::PushDialogScript(IDD_MARKER_LIST_INPUT, [&](HWND l) {
    SetDlgItemText(l, IDC_MLI_PREFIX, "Take");
    host::test::ClickButton(l, IDOK);
  });
  EXPECT_EQ(RunMarkerListInput(wave_, 0, nullptr), IDOK);
  host::test::PushDialogScript(IDD_MARKER_LIST_INPUT, [&](HWND l) {
    char name[64] = "";
    GetDlgItemText(l, IDC_MLI_NAME, name, sizeof name);
    firstName = name;
    host::test::ClickButton(l, IDCANCEL);
  });
  EXPECT_EQ(RunMarkerListInput(wave_, 0, nullptr), IDCANCEL);
  // The new input counts from 1 again although the project already has three markers, and it pads
  // the number to two digits after the prefix.
  EXPECT_EQ(firstName, "Take01");
  EXPECT_EQ(beyondAt, length);
}

}  // namespace
