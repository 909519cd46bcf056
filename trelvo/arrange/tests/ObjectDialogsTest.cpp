// The object name, multiple copy and move dialogs driven as a user does,
// and the name search of the object list.
#include "trelvo/arrange/ObjectDialogs.h"

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/Synchronisation.h"

namespace {

// Each test queues scripts that act as the user and then calls the function that opens the dialog.
// A script runs while that call is still in progress, which is why its lambda may write to the
// test's locals. Scripts are reset on both sides of a test so that an unused one cannot answer a
// dialog of the next.
class ObjectDialogsTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    host::test::ResetScripts();
    vip_ = MakeVip(3, 100000);
    ASSERT_NE(vip_, nullptr);
  }
  void TearDown() override {
    host::test::ResetScripts();
    ArrangeFixture::TearDown();
  }
  PlayListEntry* Named(int track, LONG a, LONG b, const char* name, DWORD flags = OF_SELECTED) {
    PlayListEntry* o = AddObject(Track(vip_, track), a, b, 1000, flags);
    if (o) std::strcpy(o->ple_Name, name);
    return o;
  }
  // Types into a field as a user does: the text, then the focus leaves it.
  static void Type(HWND dialog, int id, const char* text) {
    SetDlgItemText(dialog, id, text);
    // Setting the text does not move the focus, so the notification is sent by hand; on it the
    // dialog converts the value and rewrites the fields that belong to it.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static std::string Text(HWND dialog, int id) {
    char buf[128] = "";
    GetDlgItemText(dialog, id, buf, sizeof buf);
    return buf;
  }
  ProjektInfo* vip_ = nullptr;
};

TEST_F(ObjectDialogsTest, TheNameDialogProposesTheFirstSelectedNameAndRenamesOnOk) {
  // Drums starts earlier in time, but Bass is on the first track and therefore supplies the
  // proposal.
  PlayListEntry* bass = Named(0, 1000, 2000, "Bass");
  PlayListEntry* drums = Named(1, 500, 900, "Drums");
  std::string proposed;
  host::test::PushDialogScript(IDD_OBJECT_NAME, [&](HWND d) {
    proposed = Text(d, IDC_OBJECT_NAME_EDIT);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RenameSelectedObjects(vip_), 0);
  EXPECT_EQ(proposed, "Bass") << "the first in track order";
  EXPECT_STREQ(drums->ple_Name, "Drums");
  host::test::PushDialogScript(IDD_OBJECT_NAME, [&](HWND d) {
    SetDlgItemText(d, IDC_OBJECT_NAME_EDIT, "Lead Vocal");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RenameSelectedObjects(vip_), 1);
  EXPECT_STREQ(bass->ple_Name, "Lead Vocal");
  EXPECT_STREQ(drums->ple_Name, "Lead Vocal");
  EXPECT_EQ(NewestUndoName(vip_), "Change Object Name");
}

// The proposed delta is the length of the selection, 2000 - 1000, shown with a point as thousands
// separator. Copy n starts at 1000 + n * 1000, so three copies run on to 5000, and the original
// joins the new group.
TEST_F(ObjectDialogsTest, ThreeCopiesFollowTheObjectAsOneGroup) {
  PlayListEntry* o = Named(0, 1000, 2000, "Loop");
  PlayListEntry* other = Named(1, 30000, 31000, "Other", 0);
  const LONG users = source_->si_Users;
  std::string delta;
  host::test::PushDialogScript(IDD_MULTI_OBJECT, [&](HWND d) {
    delta = Text(d, IDC_TIME_SAMPLES);
    Type(d, IDC_MULTI_COUNT, "3");
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(CopyObjectsMultiple(vip_), 1);
  EXPECT_EQ(delta, "1.000") << "the delta starts as the span of the selection";
  EXPECT_EQ(Spans(Track(vip_, 0)), (std::vector<std::pair<LONG, LONG>>{{1000, 2000}, {2000, 3000}, {3000, 4000}, {4000, 5000}}));
  for (PlayListEntry* c : Objects(Track(vip_, 0))) {
    EXPECT_NE(c->ple_Group, 0);
    EXPECT_EQ(c->ple_Group, o->ple_Group);
    EXPECT_TRUE(c->ple_Flags & OF_SELECTED);
    EXPECT_STREQ(c->ple_Name, "Loop");
  }
  EXPECT_FALSE(other->ple_Flags & OF_SELECTED);
  EXPECT_EQ(NewestUndoName(vip_), "Copy multiple Objects");
  ClearUndoSnapshots(vip_, 1);  // snapshots hold their objects' sources too
  EXPECT_EQ(source_->si_Users, users + 3) << "every copy holds its source";
}

// The duration is divided by the count and rounded down: 1000 / 3 gives 333, so the copies start
// at 1333, 1666 and 1999. The typed duration keeps reading 1.000 and does not turn into 3 * 333 =
// 999.
TEST_F(ObjectDialogsTest, ADurationTypedGivesTheDeltaPerCopy) {
  Named(0, 1000, 2000, "Loop");
  std::string delta;
  host::test::PushDialogScript(IDD_MULTI_OBJECT, [&](HWND d) {
    // The count comes first because the division takes place when the duration field is left.
    Type(d, IDC_MULTI_COUNT, "3");
    Type(d, IDC_DURATION_SAMPLES, "1000");
    delta = Text(d, IDC_TIME_SAMPLES);
    EXPECT_EQ(Text(d, IDC_DURATION_SAMPLES), "1.000");
    CheckDlgButton(d, IDC_MULTI_GROUP, BST_UNCHECKED);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(CopyObjectsMultiple(vip_), 1);
  EXPECT_EQ(delta, "333");
  EXPECT_EQ(Spans(Track(vip_, 0)), (std::vector<std::pair<LONG, LONG>>{{1000, 2000}, {1333, 2333}, {1666, 2666}, {1999, 2999}}));
  for (PlayListEntry* c : Objects(Track(vip_, 0))) EXPECT_EQ(c->ple_Group, 0) << "not grouped";
}

// Only the starts become equal; each length stays, so 8000 to 9500 becomes 5000 to 6500.
TEST_F(ObjectDialogsTest, MoveObjectsPutsEverySelectedObjectAtTheStart) {
  Named(0, 1000, 2000, "a");
  Named(1, 8000, 9500, "b");
  Named(2, 300, 400, "c");
  host::test::PushDialogScript(IDD_MOVE_OBJECTS, [&](HWND d) {
    Type(d, IDC_TIME_SAMPLES, "5000");
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_EQ(MoveObjectsTo(vip_), 1);
  EXPECT_EQ(Spans(Track(vip_, 0)), (std::vector<std::pair<LONG, LONG>>{{5000, 6000}}));
  EXPECT_EQ(Spans(Track(vip_, 1)), (std::vector<std::pair<LONG, LONG>>{{5000, 6500}}));
  EXPECT_EQ(Spans(Track(vip_, 2)), (std::vector<std::pair<LONG, LONG>>{{5000, 5100}}));
  ClearUndoSnapshots(vip_, 1);
  // Called without the dialog, this adds no undo step, which the count can show because the
  // snapshots were cleared just before. The longest object, 1500, ends at 99500 + 1500 = 101000,
  // beyond the project's 100000.
  MoveSelectedObjectsTo(vip_, 99500);
  EXPECT_EQ(vip_->pi_Length, 101000) << "the project grows to the largest end";
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, 0) << "no undo step";
}

// The result counts the matches, and the selection is replaced, not extended: Drums starts out
// selected and ends deselected.
TEST_F(ObjectDialogsTest, TheSearchSelectsNamesInAnyCase) {
  PlayListEntry* bass = Named(0, 0, 100, "Bass", 0);
  PlayListEntry* di = Named(1, 0, 100, "BASS DI", 0);
  PlayListEntry* drums = Named(2, 0, 100, "Drums");
  EXPECT_EQ(SelectObjectsByName(vip_, "ass"), 2);
  EXPECT_TRUE(bass->ple_Flags & OF_SELECTED);
  EXPECT_TRUE(di->ple_Flags & OF_SELECTED);
  EXPECT_FALSE(drums->ple_Flags & OF_SELECTED);
}

TEST_F(ObjectDialogsTest, CopiesBeyondTheEndGrowTheProjectAndItsWholeSectionsButMoveNoMarker) {
  Named(0, 1000, 2000, "Loop");
  EntryDesc marker{};
  marker.ed_Start = marker.ed_End = 50000;
  marker.ed_Name = "Verse";
  PlayListEntry* m = NewCursorEntry(vip_, &marker);
  ASSERT_NE(m, nullptr);
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip_->pi_Channels); t; t = NextEntry(t)) {
    // A section that shows the project from 0 to its old length counts as whole and follows when
    // the project grows; the one cut to 30000 below does not.
    t->si_Displays[0].di_FirstSample = 0;
    t->si_Displays[0].di_LastSample = vip_->pi_Length;
  }
  Track(vip_, 1)->si_Displays[0].di_LastSample = 30000;  // a zoomed section stays
  ASSERT_EQ(CopyObjectsMultipleBy(vip_, 3, 40000, 0), 1);
  // The last copy ends at 1000 + 3 * 40000 + 1000 = 122000, but the project grows further, to
  // 201000.
  EXPECT_EQ(vip_->pi_Length, 1000 + 5 * 40000);
  EXPECT_EQ(m->ple_StartZeit, 50000) << "the copies insert no time";
  EXPECT_EQ(Track(vip_, 0)->si_Displays[0].di_LastSample, vip_->pi_Length);
  EXPECT_EQ(Track(vip_, 1)->si_Displays[0].di_LastSample, 30000);
}

TEST_F(ObjectDialogsTest, TheStepWidthDialogShowsAndKeepsBothWidths) {
  // Two different widths show which field group is which. 4410 samples are 100 ms at 44100 per
  // second, so typing the first group's milliseconds into the second must give 4.410 there too.
  g_Settings.ssb_ObjectMoveTimeInSamples0 = 4410;
  g_Settings.ssb_ObjectMoveTimeInSamples1 = 8820;
  std::string step1, step2, step2After, step1After;
  host::test::PushDialogScript(IDD_MOVE_STEP_WIDTHS, [&](HWND d) {
    step1 = Text(d, IDC_TIME_SAMPLES);
    step2 = Text(d, IDC_STEP2_SAMPLES);
    Type(d, IDC_STEP2_MILLISECONDS, Text(d, IDC_TIME_MILLISECONDS).c_str());  // step 2 = step 1 in milliseconds
    step2After = Text(d, IDC_STEP2_SAMPLES);
    step1After = Text(d, IDC_TIME_SAMPLES);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(EditMoveStepWidths(vip_), 0);
  EXPECT_EQ(step1, "4.410");
  EXPECT_EQ(step2, "8.820");
  EXPECT_EQ(step2After, "4.410") << "the typed unit rewrites its group";
  EXPECT_EQ(step1After, "4.410") << "and only its group";
  EXPECT_EQ(g_Settings.ssb_ObjectMoveTimeInSamples1, 8820) << "Cancel keeps the widths";

  host::test::PushDialogScript(IDD_MOVE_STEP_WIDTHS, [&](HWND d) {
    Type(d, IDC_STEP2_SAMPLES, "22050");
    SetDlgItemText(d, IDC_TIME_SAMPLES, "1000");  // still being typed when OK is pressed
    // The script sends no EN_KILLFOCUS for this field as Type would, so the 1000 has to be picked
    // up when OK is pressed.
    SetFocus(GetDlgItem(d, IDC_TIME_SAMPLES));
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(EditMoveStepWidths(vip_), 1);
  EXPECT_EQ(g_Settings.ssb_ObjectMoveTimeInSamples0, 1000);
  EXPECT_EQ(g_Settings.ssb_ObjectMoveTimeInSamples1, 22050);
}

TEST_F(ObjectDialogsTest, TheLockDefinitionsShowAndSetTheFourRefusals) {
  // Starts from a known state: of the four lock bits just kLockFades is set, and 0x1 represents
  // the bits outside the four, which the dialog has to leave alone.
  g_Settings.Flags = (g_Settings.Flags & ~(kLockMoving | kLockVolume | kLockFades | kLockLength)) | kLockFades | 0x1;
  std::vector<bool> shown;
  host::test::PushDialogScript(IDD_LOCK_OPTIONS, [&](HWND d) {
    for (int id : {IDC_LOCK_MOVING, IDC_LOCK_VOLUME, IDC_LOCK_FADES, IDC_LOCK_LENGTH})
      shown.push_back(IsDlgButtonChecked(d, id) == BST_CHECKED);
    host::test::ClickButton(d, IDC_LOCK_MOVING);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(EditLockOptions(), 0);
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false}));
  EXPECT_FALSE(g_Settings.Flags & kLockMoving) << "Cancel keeps the definitions";
  host::test::PushDialogScript(IDD_LOCK_OPTIONS, [&](HWND d) {
    // A click toggles: moving and length go on, while fades, set at the start, goes off.
    host::test::ClickButton(d, IDC_LOCK_MOVING);
    host::test::ClickButton(d, IDC_LOCK_FADES);
    host::test::ClickButton(d, IDC_LOCK_LENGTH);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(EditLockOptions(), 1);
  EXPECT_EQ(g_Settings.Flags & (kLockMoving | kLockVolume | kLockFades | kLockLength), kLockMoving | kLockLength);
  EXPECT_TRUE(g_Settings.Flags & 0x1) << "other bits stay";
}

TEST_F(ObjectDialogsTest, ThePauseLengthIsTypedInAnyUnitAndKeptOnCancel) {
  std::string caption, group, cd;
  host::test::PushDialogScript(IDD_PAUSE_LENGTH, [&](HWND d) {
    char text[128] = "";
    GetWindowText(d, text, sizeof text);
    caption = text;
    group = Text(d, IDC_PAUSE_GROUP);
    cd = Text(d, IDC_PAUSE_CD);
    Type(d, IDC_TIME_SAMPLES, "44100");
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(AskPauseLength(vip_, 88200, 0), 88200);
  EXPECT_EQ(caption, "Set length of pause...");
  EXPECT_EQ(group, "New length of Pause");
  EXPECT_FALSE(cd.empty());
  std::string cdAfter;
  host::test::PushDialogScript(IDD_PAUSE_LENGTH, [&](HWND d) {
    // The text read in the first dialog for the same 88200 is typed back in, so it must come out
    // unchanged after being parsed and formatted again.
    Type(d, IDC_PAUSE_CD, cd.c_str());  // two seconds as CD time
    cdAfter = Text(d, IDC_PAUSE_CD);
    // The field left last decides the result: 500 ms at 44100 samples per second are 22050.
    Type(d, IDC_TIME_MILLISECONDS, "500");
    host::test::ClickButton(d, IDOK);
  });
  const LONG half = AskPauseLength(vip_, 88200, 0);
  EXPECT_EQ(cdAfter, cd);
  EXPECT_EQ(half, 22050);
  // A title text replaces both titles.
  host::test::PushDialogScript(IDD_PAUSE_LENGTH, [&](HWND d) {
    char text[128] = "";
    GetWindowText(d, text, sizeof text);
    caption = text;
    group = Text(d, IDC_PAUSE_GROUP);
    host::test::ClickButton(d, IDOK);
  });
  // The last argument selects a title text: with 0, as above, the dialog shows its own two titles,
  // while here caption and group both read Object.
  EXPECT_EQ(AskPauseLength(vip_, 1000, 21322), 1000);
  EXPECT_EQ(caption, "Object");
  EXPECT_EQ(group, "Object");
}

// An object with a time stamp goes to the stamp minus ss_OffsetSamples: 31000 - 1000 = 30000. One
// without a stamp is placed by the take range of its wave: it plays from 1000, the take starts at
// source position 0 and was recorded at 60 s, so it lands at 60 * 44100 + 1000.
TEST_F(ObjectDialogsTest, ObjectsGoToTheirRecordingTime) {
  g_Sync.ss_OffsetSamples = 1000;
  // A take over the source from 0 to 100000 recorded at time-code 1000 + 60 s.
  EntryDesc d{0, 100000, 0, 0, "Take 1", 0};
  PlayListEntry* take = NewRangeEntry(wave_, &d);
  ASSERT_NE(take, nullptr);
  take->ple_Flags2 = kTakeRangeFlag;
  take->ple_TimeStamp = 1000 + 60 * 44100;
  PlayListEntry* stamped = Named(0, 5000, 6000, "Stamped");
  stamped->ple_TimeStamp = 1000 + 30000;
  PlayListEntry* take1 = Named(1, 7000, 8000, "From take");  // plays the source from 1000
  PlayListEntry* unselected = Named(2, 9000, 9500, "Other", 0);
  // It has a stamp too, so that it stays at 9000 is due to the missing selection alone.
  unselected->ple_TimeStamp = 1000 + 70000;
  ASSERT_EQ(ObjectsToOriginalTime(vip_), 1);
  EXPECT_EQ(stamped->ple_StartZeit, 30000);
  EXPECT_EQ(stamped->ple_EndZeit, 31000);
  EXPECT_EQ(take1->ple_StartZeit, 60 * 44100 + 1000);
  EXPECT_EQ(unselected->ple_StartZeit, 9000);
  EXPECT_GE(vip_->pi_Length, take1->ple_EndZeit) << "the project grows to the moved object";
  EXPECT_EQ(NewestUndoName(vip_), "Object to Record Position");
  // Already there: nothing moves, no undo step.
  const LONG steps = vip_->pi_UndoSnapshotCount;
  EXPECT_EQ(ObjectsToOriginalTime(vip_), 0);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, steps);
  // ss_OffsetSamples is global and would otherwise shift the positions in later tests.
  g_Sync.ss_OffsetSamples = 0;
}

}  // namespace

namespace {

// The questions stop at the first cancel, but the answers given before it are kept: the call still
// returns 1, and just the cancelled object and those not selected stay without a stamp.
TEST_F(ObjectDialogsTest, EachSelectedObjectIsAskedItsRecordingTimeUntilCancel) {
  g_Sync.ss_OffsetSamples = 500;
  vip_->pi_TimeFormat = 1;  // samples
  PlayListEntry* bass = Named(0, 1000, 2000, "Bass");
  PlayListEntry* other = Named(1, 3000, 4000, "Other", 0);
  PlayListEntry* drums = Named(1, 5000, 6000, "Drums");
  PlayListEntry* keys = Named(2, 7000, 8000, "Keys");
  std::vector<std::string> captions, shown;
  auto answer = [&](const char* value, int button) {
    // value and button are captured by copy because the script runs after answer has returned;
    // captions and shown are captured by reference and live until the test ends. A null value
    // leaves the proposed time in the field.
    host::test::PushDialogScript(IDD_VALUE_INPUT, [&, value, button](HWND d) {
      char caption[256] = "";
      GetWindowText(d, caption, sizeof caption);
      captions.push_back(caption);
      shown.push_back(Text(d, IDC_VALUE_TIME));
      if (value) SetDlgItemText(d, IDC_VALUE_TIME, value);
      host::test::ClickButton(d, button);
    });
  };
  answer("44100", IDOK);
  answer("88200", IDOK);
  answer(nullptr, IDCANCEL);
  ASSERT_EQ(SetObjectsOriginalTime(vip_), 1);
  ASSERT_EQ(captions.size(), 3u) << "one question per selected object, in track order";
  EXPECT_EQ(captions[0], "Set Original Time Position of object \"Bass\"");
  EXPECT_EQ(captions[1], "Set Original Time Position of object \"Drums\"");
  EXPECT_NE(shown[0].find("1"), std::string::npos) << "the time entry starts at the object's start: " << shown[0];
  EXPECT_EQ(bass->ple_TimeStamp, 44100 + 500) << "the entered time plus the time-code origin";
  EXPECT_EQ(bass->ple_TakeTrack, 0);
  EXPECT_EQ(drums->ple_TimeStamp, 88200 + 500);
  EXPECT_EQ(drums->ple_TakeTrack, 1);
  EXPECT_LT(keys->ple_TimeStamp, 0) << "cancelled: no stamp";
  EXPECT_LT(other->ple_TimeStamp, 0) << "not selected";
  EXPECT_EQ(NewestUndoName(vip_), "Object to Record Position");
  // The stamps are where the objects go back to.
  keys->ple_Flags &= ~OF_SELECTED;
  // Going back takes the origin off again, so the 500 added to the stamps cancels out: 44600 leads
  // to 44100. Keys, which has no stamp, is deselected first.
  ASSERT_EQ(ObjectsToOriginalTime(vip_), 1);
  EXPECT_EQ(bass->ple_StartZeit, 44100);
  EXPECT_EQ(drums->ple_StartZeit, 88200);
  // Cancel at the first question: nothing set, no undo step.
  const LONG steps = vip_->pi_UndoSnapshotCount;
  // Bass and Drums are still selected, so there is a first question to cancel.
  answer(nullptr, IDCANCEL);
  EXPECT_EQ(SetObjectsOriginalTime(vip_), 0);
  EXPECT_EQ(vip_->pi_UndoSnapshotCount, steps);
  g_Sync.ss_OffsetSamples = 0;
}

}  // namespace
