// Undo steps of wave projects beyond the exchange of equal spans: edits that
// change the length, where the copies are kept, resizes that fail, a pool
// that runs dry, the options dialog and the drop-down lists of steps.
#include <string>
#include <vector>

#include "host/kernel/Memory.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/UndoDialogs.h"
#include "trelvo/arrange/WaveRangeEdits.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/arrange/tests/WaveEditFixture.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/settings/FolderBrowser.h"

namespace {

// Takes wave projects through whole edits and compares samples, lengths, rates, ranges and
// temporary files before and after. A step is made with AddUndoStep while the project still holds
// its old samples; the edit follows, and UndoWaveProject and RedoWaveProject then exchange the two
// states. g_KeepRunning is set to 1 before a step because a cancelled question about disk space
// leaves it at 0. Answers for dialogs and menus are queued before the call that opens them.
class WaveUndoStepsTest : public WaveEditFixture {
 protected:
  // Values climb by 13 from -10000 and wrap below 10000; the pattern repeats after 20000 values,
  // so samples that come back shifted by less than that do not compare equal.
  static std::vector<int16_t> Ramp(LONG values) {
    std::vector<int16_t> v;
    for (LONG i = 0; i < values; ++i) v.push_back(static_cast<int16_t>((i * 13) % 20000 - 10000));
    return v;
  }
  // An effect that halves (or doubles) the project by taking every second
  // frame (or each frame twice), with the rate following.
  static void Resample(ProjektInfo* p, bool halve) {
    // The old samples are read out first because the new ones are written over them. Left and
    // right alternate, so frame f is the pair 2 * f and 2 * f + 1.
    std::vector<int16_t> in = Samples(p), out;
    const size_t frames = in.size() / 2;
    for (size_t f = 0; f < frames; ++f) {
      if (halve && f % 2) continue;
      for (int n = 0; n < (halve ? 1 : 2); ++n) {
        out.push_back(in[2 * f]);
        out.push_back(in[2 * f + 1]);
      }
    }
    // The length comes before the writing so that a doubled project has room: 5000 frames become
    // 10000, or 2500 when halved. A failed assertion leaves just this helper, and the calling test
    // goes on.
    ASSERT_EQ(SetProjectLength(p, static_cast<LONGLONG>(out.size() / 2)), 1);
    VPointer* w = CreatePointer(FirstEntry<SampleInfo>(&p->pi_Channels), 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (int16_t v : out) WriteSample(w, v);
    FreeVPointer(w, __FILE__, __LINE__);
    p->pi_Rate = halve ? p->pi_Rate / 2 : p->pi_Rate * 2;
  }
};

TEST_F(WaveUndoStepsTest, EditsThatChangeTheLengthAreUndoneAndRedoneWithTheirRatesAndRanges) {
  for (bool halve : {true, false}) {
    ProjektInfo* p = RamWave(Ramp(2 * 5000), 2, halve ? "halved" : "doubled");
    ASSERT_NE(p, nullptr);
    EntryDesc d{100, 200, 0, 0, "r", 0};
    NewRangeEntry(p, &d);
    const std::vector<int16_t> before = Samples(p);
    const LONG L = p->pi_Length, N = halve ? L / 2 : L * 2;
    g_KeepRunning = 1;
    // The step names the old span 0 to L and the new span 0 to N, 5000 frames against 2500 or
    // 10000. It must come before Resample, since the undo takes the old samples from this copy.
    ASSERT_NE(AddUndoStep(p, 0, L, 0, N, UNDO_REPLACE, 17, 1), nullptr);
    Resample(p, halve);
    // The effect's own range list (its ranges moved with the samples).
    while (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges)) {
      RemoveListEntry(r, &p->pi_RangeCount);
      FreePlayListEntry(r);
    }
    const std::vector<int16_t> after = Samples(p);
    ASSERT_EQ(UndoWaveProject(p), 1) << halve;
    EXPECT_EQ(p->pi_Length, L);
    EXPECT_EQ(p->pi_Rate, 44100);
    EXPECT_TRUE(Samples(p) == before) << halve;
    EXPECT_EQ(p->pi_RangeCount, 1);
    ASSERT_EQ(RedoWaveProject(p), 1);
    EXPECT_EQ(p->pi_Length, N);
    EXPECT_EQ(p->pi_Rate, halve ? 22050 : 88200);
    EXPECT_TRUE(Samples(p) == after) << halve;
    EXPECT_EQ(p->pi_RangeCount, 0);
    // A second undo shows that the redo put the old state back into the step instead of using it
    // up.
    ASSERT_EQ(UndoWaveProject(p), 1);
    EXPECT_TRUE(Samples(p) == before) << halve;
  }
}

TEST_F(WaveUndoStepsTest, ARamProjectsCopyGoesToTheDiskWithUndoRamAsHd) {
  struct Case {
    DWORD flags;
    int files;
  } cases[] = {{3, 0}, {3 | UNDO_RAM_AS_HD, 1}};
  for (const Case& c : cases) {
    g_UndoFlags = c.flags;
    ProjektInfo* p = RamWave(Ramp(2000), 2, "ram");
    ASSERT_NE(p, nullptr);
    g_KeepRunning = 1;
    ProjektInfo* copy = AddUndoStep(p, 0, 100, 0, 100, UNDO_REPLACE, 44, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TempFiles(".S0"), c.files) << c.flags;
    EXPECT_EQ((FirstEntry<SampleInfo>(&copy->pi_Channels)->si_Flags & SI_FILE) != 0, c.files == 1) << c.flags;
    // Deleting the project takes its copy along, so the next case starts from a folder without .S0
    // files.
    DeleteProjekt(p);
    EXPECT_EQ(TempFiles(".S0"), 0);
  }
}

TEST_F(WaveUndoStepsTest, AnUndoWhoseResizeFailsChangesNothingAndCanBeDoneLater) {
  ProjektInfo* p = RamWave(Ramp(2 * 200000), 2, "tight");
  ASSERT_NE(p, nullptr);
  const std::vector<int16_t> before = Samples(p);
  Mark(p, 1000, 150000);
  // Cutting frames 1000 to 150000 removes 149000 and leaves 51000. The undo therefore has to grow
  // the channel again, and that growth is what is made to fail below.
  ASSERT_EQ(DeleteWaveRange(p, 0, 0), 1);
  const std::vector<int16_t> deleted = Samples(p);
  host::test::FailGlobalAllocs(100000);
  EXPECT_EQ(UndoWaveProject(p), 0);
  host::test::FailGlobalAllocs(0);
  EXPECT_EQ(p->pi_Length, 200000 - 149000);
  EXPECT_EQ(FirstEntry<SampleInfo>(&p->pi_Channels)->si_Length, 2 * (200000 - 149000));
  EXPECT_TRUE(Samples(p) == deleted);
  // The failed try must not have used up the step: the same undo succeeds once memory can be had
  // again.
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_TRUE(Samples(p) == before);
  host::test::TakeMessageBoxRecords();
}

TEST_F(WaveUndoStepsTest, WhenMemoryRunsOutAStepIsWholeOrNothingIsLeft) {
  // Memory fails from every point of the step on: a copy is either listed
  // as a step or gone with its files, never returned without a step.
  g_Settings.PhysicalUndoLevels = 1000;
  ProjektInfo* p = OpenWav(RampWav("pool.wav", 4000), "pooled.wav");
  ASSERT_NE(p, nullptr);
  const LONG projects = g_GlobalInfo->gi_WaveProjectCount;
  // The point of failure moves on with each turn. Steps that succeed stay listed, and the limit of
  // 1000 lies above the 200 turns, so no old step is pushed out and the counts below keep adding
  // up.
  for (int after = 0; after < 200; ++after) {
    ExhaustPlayListPool(false);
    host::test::FailGlobalAllocs(1000, after);
    const LONG steps = p->pi_UndoStepCount;
    g_KeepRunning = 1;
    ProjektInfo* copy = AddUndoStep(p, 0, 100, 0, 100, UNDO_REPLACE, 44, 0);
    GivePoolBack();
    EXPECT_EQ(copy != nullptr, p->pi_UndoStepCount == steps + 1) << after;
    // A copy is itself an open wave project, so this count must grow by exactly the listed steps;
    // one more would be a copy left open without a step.
    EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, projects + p->pi_UndoStepCount) << after;
    EXPECT_EQ(TempFiles(".S0"), p->pi_UndoStepCount) << after;
  }
  // If no step had ever been made, the checks in the loop would hold trivially at zero.
  EXPECT_GT(p->pi_UndoStepCount, 0);
  host::test::TakeMessageBoxRecords();
}

TEST_F(WaveUndoStepsTest, TheOptionsDialogSetsCountsAndSwitches) {
  // 3 is the virtual switch (1) plus the wave switch (2), and 0x100 is a bit the answer does not
  // touch. Unchecking the virtual box and checking the other must give 2 | UNDO_RAM_AS_HD | 0x100.
  g_UndoFlags = 3 | 0x100;
  host::test::DialogAnswer answer;
  answer.texts = {{IDC_UNDO_VIRTUAL_STEPS, "25"}, {IDC_UNDO_WAVE_STEPS, "3"}};
  answer.checks = {{IDC_UNDO_VIRTUAL_ON, BST_UNCHECKED}, {IDC_UNDO_RAM_AS_HD, BST_CHECKED}};
  host::test::PushDialogAnswer(IDD_UNDO_OPTIONS, answer);
  EditUndoOptions();
  EXPECT_EQ(g_Settings.UndoLevels, 25);
  EXPECT_EQ(g_Settings.PhysicalUndoLevels, 3);
  EXPECT_EQ(g_UndoFlags, static_cast<DWORD>(UNDO_WAVE_ON | UNDO_RAM_AS_HD | 0x100));
  // A count outside 1 to 100 keeps the dialog open; Cancel then changes nothing.
  host::test::PushDialogScript(IDD_UNDO_OPTIONS, [](HWND d) {
    SetDlgItemText(d, IDC_UNDO_WAVE_STEPS, "101");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(d));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EditUndoOptions();
  EXPECT_EQ(g_Settings.PhysicalUndoLevels, 3);
  const auto boxes = MessageTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Please enter an integer between 1 and 100.");
  g_UndoFlags = kUndoFlagsDefault;
}

TEST_F(WaveUndoStepsTest, TheListsUnderTheButtonsUndoAndRedoSeveralSteps) {
  ProjektInfo* p = RamWave(Ramp(2 * 1000), 2, "steps");
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<int16_t>> states{Samples(p)};
  // Each silence reaches 100 further than the last, so the four states differ; states[k] is the
  // project after k edits.
  for (LONG n : {100, 200, 300}) {
    Mark(p, 0, n);
    ASSERT_EQ(SetSilence(p), 1);
    states.push_back(Samples(p));
  }
  EXPECT_TRUE(CanUndoProject(p));
  EXPECT_FALSE(CanRedoProject(p));
  host::test::TakeMenuRecords();
  host::test::PushMenuAnswer(kUndoListFirstId + 1);
  // The second item stands for two steps, so the project goes from states[3] to states[1]. The
  // menu recorded below is the one shown before the undo, with three items.
  EXPECT_EQ(ShowUndoListMenu(p, 0, 10, 10), kUndoListFirstId + 1);
  EXPECT_TRUE(Samples(p) == states[1]);
  auto menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].items.size(), 3u);
  EXPECT_EQ(menus[0].items[0].text.substr(0, 7), "Effect\t");
  // The redo list: its top item redoes one step.
  EXPECT_TRUE(CanRedoProject(p));
  host::test::PushMenuAnswer(kUndoListFirstId);
  ShowUndoListMenu(p, 1, 10, 10);
  EXPECT_TRUE(Samples(p) == states[2]);
  menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].items.size(), 2u);
  EXPECT_EQ(menus[0].items[0].id, kUndoListFirstId);
}

TEST_F(WaveUndoStepsTest, AShortDiskAsksWhetherToGoOnWithoutUndoStopOrUseAnotherFolder) {
  // A temporary-file folder on a drive that is not there has no room.
  const std::string missing = "Q:\\undo\\";
  struct Case {
    const char* what;
    int button;       // of the question
    int browser;      // 0: no folder browser, else its button
    bool step;        // a step was made (in the folder chosen)
    LONG goOn;        // the go-on flag afterwards
  } cases[] = {
      {"continue without undo", 1, 0, false, 1},
      {"cancel the edit", 2, 0, false, 0},
      {"another folder", 5, IDOK, true, 1},
      {"another folder, browser cancelled", 5, IDCANCEL, false, 0},
  };
  for (const Case& c : cases) {
    // A case that ends in another folder replaces this setting, so the missing folder is put back
    // for each case.
    host::CopyBounded(g_Settings.TempFilePath, sizeof g_Settings.TempFilePath, missing);
    ProjektInfo* p = OpenWav(RampWav("short.wav", 4000), std::string(c.what) + ".wav");
    ASSERT_NE(p, nullptr);
    host::test::TakeDialogRecords();
    host::test::DialogAnswer question;
    question.button = c.button;
    host::test::PushDialogAnswer(IDD_THREE_BUTTON_REQUESTER, question);
    if (c.browser) {
      host::test::DialogAnswer folder;
      folder.button = c.browser;
      // The cancelled browser gets the path as well: Cancel must ignore it and keep the missing
      // folder.
      folder.texts = {{IDC_FOLDER_PATH, temp_}};
      host::test::PushDialogAnswer(IDD_FOLDER_BROWSER, folder);
    }
    g_KeepRunning = 1;
    ProjektInfo* copy = AddUndoStep(p, 0, 100, 0, 100, UNDO_REPLACE, 44, 0);
    EXPECT_EQ(copy != nullptr, c.step) << c.what;
    EXPECT_EQ(p->pi_UndoStepCount, c.step ? 1 : 0) << c.what;
    // Continuing and cancelling both return a null copy. The caller tells them apart by this flag:
    // 1 means edit without undo, 0 means stop.
    EXPECT_EQ(g_KeepRunning.load(), c.goOn) << c.what;
    EXPECT_EQ(TempFiles(".S0"), c.step ? 1 : 0) << c.what;
    EXPECT_EQ(std::string(g_Settings.TempFilePath), c.step ? temp_ : missing) << c.what;
    // The question once, with its three buttons.
    const auto dialogs = host::test::TakeDialogRecords();
    ASSERT_EQ(dialogs.size(), c.browser ? 2u : 1u) << c.what;
    std::vector<std::string> texts;
    for (const auto& control : dialogs[0].controls)
      if (control.id == IDC_REQUESTER_TEXT || control.id == 1 || control.id == 2 || control.id == 5)
        texts.push_back(control.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Not enough free disk space to build the Undo file for your Wave "
                                               "Project.\nShould I build the Undo file on an other hard disk "
                                               "partition ?",
                                               "&Continue", "Cancel", "Other &Directory"}))
        << c.what;
    DeleteProjekt(p);
    EXPECT_EQ(TempFiles(".S0"), 0) << c.what;
  }
  g_KeepRunning = 1;
}

TEST_F(WaveUndoStepsTest, AVirtualProjectHasNoWaveSteps) {
  // Its undo is the snapshot list: the wave steps neither make nor walk one.
  ProjektInfo* v = MakeVip(2, 1000);
  ASSERT_NE(v, nullptr);
  g_KeepRunning = 1;
  EXPECT_EQ(AddUndoStep(v, 0, 100, 0, 100, UNDO_REPLACE, 44, 0), nullptr);
  EXPECT_EQ(UndoWaveProject(v), 0);
  EXPECT_EQ(RedoWaveProject(v), 0);
  // The calls decline silently, unlike those on a wave project without steps, which put up a
  // message box.
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(TempFiles(".S0"), 0);
}

}  // namespace
