// The object manager driven as a user does: its lines by track, the list's
// selection as the project's, the search, Goto Object and the step to the
// next object.
#include "trelvo/arrange/ObjectManager.h"

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"

namespace {

// The dialog is driven by script: a test queues a callback for IDD_OBJECT_MANAGER and then calls
// ShowObjectManager, which runs it while the dialog is open. The callback has to end with a click
// on IDOK. It stores what it sees in locals of the test, and the checks on them follow once
// ShowObjectManager has returned.
class ObjectManagerTest : public ArrangeFixture {
 protected:
  // Scripts are reset before and after a test, so one left over by a failed test can't answer the
  // next dialog. Track 0 gets a name and track 1 an empty one, which gives the two headings "Track
  // 1  (Rhythm)" and "Track 2  ()".
  void SetUp() override {
    ArrangeFixture::SetUp();
    host::test::ResetScripts();
    vip_ = MakeVip(2, 1000000);
    ASSERT_NE(vip_, nullptr);
    std::strcpy(Track(vip_, 0)->si_Name, "Rhythm");
    Track(vip_, 1)->si_Name[0] = '\0';
  }
  void TearDown() override {
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  // The object spans samples a to b of the track and starts at sample 1000 of its source. The name
  // is copied without a length check, so it must fit ple_Name. Returns null if no object could be
  // added.
  PlayListEntry* Named(int track, LONG a, LONG b, const char* name, DWORD flags = 0) {
    PlayListEntry* o = AddObject(Track(vip_, track), a, b, 1000, flags);
    if (o) std::strcpy(o->ple_Name, name);
    return o;
  }
  // Reads back the list's own text, headings and empty lines included, so an index here is a list
  // box index and not an object number.
  static std::vector<std::string> Lines(HWND d) {
    std::vector<std::string> v;
    const LRESULT n = SendDlgItemMessage(d, IDC_OM_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // LB_GETTEXT is given no buffer size, so this must stay longer than the longest line the
      // manager can build.
      char text[600] = "";
      SendDlgItemMessage(d, IDC_OM_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      v.push_back(text);
    }
    return v;
  }
  static std::vector<int> SelectedLines(HWND d) {
    std::vector<int> v;
    const LRESULT n = SendDlgItemMessage(d, IDC_OM_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
      if (SendDlgItemMessage(d, IDC_OM_LIST, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) v.push_back(static_cast<int>(i));
    return v;
  }
  // Selects exactly these lines as a user's clicks do.
  static void Select(HWND d, std::vector<int> lines) {
    // An index of -1 addresses the whole list, so this clears the old selection first.
    SendDlgItemMessage(d, IDC_OM_LIST, LB_SETSEL, FALSE, -1);
    for (int i : lines) SendDlgItemMessage(d, IDC_OM_LIST, LB_SETSEL, TRUE, i);
    if (!lines.empty()) SendDlgItemMessage(d, IDC_OM_LIST, LB_SETCARETINDEX, static_cast<WPARAM>(lines.back()), 0);
    // A list box sends no LBN_SELCHANGE when its selection is set by message. Without this line
    // the dialog would not hear of the change and the objects' flags would stay as they were.
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_OM_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_OM_LIST)));
  }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
  static bool Selected(const PlayListEntry* o) { return (o->ple_Flags & OF_SELECTED) != 0; }
  ProjektInfo* vip_ = nullptr;
};

TEST_F(ObjectManagerTest, ListsTheObjectsByTrackAndMirrorsTheSelection) {
  PlayListEntry* bass = Named(0, 0, 1000, "Bass", OF_SELECTED);
  // Sample 44100 is one second in, which the list shows as 00:00:01:00.
  PlayListEntry* drums = Named(0, 44100, 50000, "Drums");
  PlayListEntry* di = Named(1, 1000, 2000, "BASS DI");
  std::vector<std::string> lines;
  std::vector<int> first;
  // The start values are the opposite of what is expected, so a script that never ran fails the
  // checks.
  bool playFirst = false, playNone = true;
  std::vector<bool> afterClick, afterSearch;
  host::test::PushDialogScript(IDD_OBJECT_MANAGER, [&](HWND d) {
    lines = Lines(d);
    first = SelectedLines(d);
    playFirst = Enabled(d, IDC_OM_PLAY);
    Select(d, {2, 5});  // Drums and BASS DI
    afterClick = {Selected(bass), Selected(drums), Selected(di)};
    Select(d, {});
    playNone = Enabled(d, IDC_OM_PLAY) || Enabled(d, IDC_OM_GOTO);
    // "ass" occurs in "Bass" and "BASS DI" but not in "Drums". The list has no selection at this
    // point, so what is selected afterwards comes from the search.
    SetDlgItemText(d, IDC_OM_SEARCH_TEXT, "ass");
    host::test::ClickButton(d, IDC_OM_SEARCH);
    afterSearch = {Selected(bass), Selected(drums), Selected(di)};
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(ShowObjectManager(vip_), 1);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Track 1  (Rhythm)");
  EXPECT_EQ(lines[1].substr(0, lines[1].find("    ")), "00:00:00:00");
  EXPECT_NE(lines[1].find("    Bass \t"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(wave_->pi_Name), std::string::npos) << "the source file: " << lines[1];
  EXPECT_EQ(lines[2].substr(0, 11), "00:00:01:00");
  EXPECT_EQ(lines[3], "") << "an empty line before every track but the first";
  EXPECT_EQ(lines[4], "Track 2  ()");
  EXPECT_NE(lines[5].find("BASS DI"), std::string::npos);
  EXPECT_EQ(first, std::vector<int>{1});
  EXPECT_TRUE(playFirst);
  EXPECT_EQ(afterClick, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(playNone) << "Play and Goto Object need a selected object";
  EXPECT_EQ(afterSearch, (std::vector<bool>{true, false, true})) << "letters in any case";
}

TEST_F(ObjectManagerTest, GotoPutsTheCursorAtTheObjectAndTheNextObjectFollows) {
  // On the last track, so that Three is the last line.
  Named(1, 0, 1000, "One");
  // Track 1 holds no object but still has its heading, so the lines are 0 heading, 1 empty, 2
  // heading, 3 One, 4 Two, 5 Three.
  PlayListEntry* two = Named(1, 300000, 310000, "Two");
  PlayListEntry* three = Named(1, 400000, 410000, "Three");
  SampleInfo* first = Track(vip_, 0);
  first->si_Displays[0].di_FirstSample = 0;
  // The section is read from track 0 although the objects lie on track 1. Its width of 100000 puts
  // 50000 on either side of Two's start: 300000 - 50000 = 250000 and 300000 + 50000 = 350000.
  first->si_Displays[0].di_LastSample = 100000;
  LONG cursorLeft = -1, cursorRight = -1, sectionFirst = -1, sectionLast = -1;
  std::vector<int> afterNext, afterLast;
  host::test::PushDialogScript(IDD_OBJECT_MANAGER, [&](HWND d) {
    Select(d, {4});  // Two
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_OM_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_OM_LIST)));
    cursorLeft = vip_->pi_RangeInfo.ri_Left;
    cursorRight = vip_->pi_RangeInfo.ri_Right;
    sectionFirst = first->si_Displays[0].di_FirstSample;
    sectionLast = first->si_Displays[0].di_LastSample;
    ObjectManagerSelectNext();
    afterNext = SelectedLines(d);
    ObjectManagerSelectNext();  // past the last line: only deselected
    afterLast = SelectedLines(d);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(ShowObjectManager(vip_), 1);
  EXPECT_EQ(cursorLeft, 300000);
  EXPECT_EQ(cursorRight, 300000);
  EXPECT_EQ(sectionFirst, 250000) << "the section keeps its width, centred on the start";
  EXPECT_EQ(sectionLast, 350000);
  EXPECT_EQ(afterNext, std::vector<int>{5});
  EXPECT_TRUE(afterLast.empty());
  // Stepping past the end has to clear the project's flags too, not just the lines in the list.
  EXPECT_FALSE(two->ple_Flags & OF_SELECTED);
  EXPECT_FALSE(three->ple_Flags & OF_SELECTED);
  ObjectManagerSelectNext();  // no manager open: nothing
}

TEST_F(ObjectManagerTest, WhenThePlayedObjectEndsTheNextOneFollowsOnlyWithTheOption) {
  Named(1, 0, 1000, "One");
  Named(1, 3000, 4000, "Two");
  const DWORD saved = g_Settings.Flags;
  struct Case {
    bool option;
    std::vector<int> after;
    LONG left, right;
  };
  for (const Case& c : {Case{true, {4}, 3000, 4000}, Case{false, {3}, 0, 1000}}) {
    // The top bit of the settings is the option. The other bits keep the values they had before
    // the test.
    g_Settings.Flags = c.option ? (saved | 0x80000000u) : (saved & ~0x80000000u);
    std::vector<int> after;
    LONG left = -1, right = -1;
    host::test::PushDialogScript(IDD_OBJECT_MANAGER, [&](HWND d) {
      Select(d, {3});  // One
      host::test::ClickButton(d, IDC_OM_PLAY);
      // The span played once and ended.
      StopPlayback(1);
      // The timer message is sent by hand, so the dialog finds playback stopped at once and the
      // test need not wait for a real tick.
      SendMessage(d, WM_TIMER, 1, 0);
      after = SelectedLines(d);
      left = vip_->pi_RangeInfo.ri_Left;
      right = vip_->pi_RangeInfo.ri_Right;
      // With the option Two may be playing by now, so playback is stopped again before the dialog
      // closes.
      StopPlayback(1);
      host::test::ClickButton(d, IDOK);
    });
    ASSERT_EQ(ShowObjectManager(vip_), 1);
    EXPECT_EQ(after, c.after) << c.option;
    EXPECT_EQ(left, c.left) << "the range is the object that plays";
    EXPECT_EQ(right, c.right);
  }
  g_Settings.Flags = saved;
}

// The dialog opens even with a null project, since the script still runs and counts its lines. The
// answer for the message box is queued beforehand, and 99 as the start count shows whether the
// script ran.
TEST_F(ObjectManagerTest, WithoutAProjectTheListStaysEmpty) {
  host::test::PushMessageBoxAnswer(IDOK);
  size_t lines = 99;
  host::test::PushDialogScript(IDD_OBJECT_MANAGER, [&](HWND d) {
    lines = Lines(d).size();
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShowObjectManager(nullptr), 0);
  EXPECT_EQ(lines, 0u);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No active project!");
}

}  // namespace
