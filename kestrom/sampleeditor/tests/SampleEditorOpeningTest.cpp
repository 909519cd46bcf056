// The sample editor opened on a file of the song: by a double click in the
// audio window's region row, by the open-editor command on what the front
// window selects, and the questions it asks first (a missing file, a file
// without its overview), a linked pair's right file, one file at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/audiofiles/LocateFiles.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/editors/ViewCommands.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/editors/tests/ArrangeTestSupport.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/sampleeditor/SampleEngine.h"
#include "kestrom/sampleeditor/SampleEditorWindow.h"

namespace {

namespace AF = AudioFileField;
namespace RF = RegionField;

class SampleEditorOpeningTest : public arrange_test::ArrangeTest {
 protected:
  void SetUp() override {
    ArrangeTest::SetUp();
    InstallSampleEditor();
  }
  // A sox tone (1 s unless told) added to the song, with a second region at 1000..3000.
  int32_t AddTone(const char* name, const std::string& subfolder = "", int seconds = 1) {
    const std::string folder = folder_ + "/" + subfolder;
    const std::string path = folder + name;
    if (std::system(("mkdir -p " + folder + " && sox -D -n -r 44100 -b 16 -c 1 " + path + " synth " + std::to_string(seconds) + " sine 440 2>/dev/null").c_str()) != 0)
      return -1;
    FileSpec spec{};
    PathToFileSpec(path.c_str(), &spec);
    const int32_t id = AddAudioFileToSong(&spec);
    if (id < 0 || AddRegion(id, 0, false) != 1) return -1;
    SetAF32(GetRegionAt(id, 1), RF::Start, 1000);
    SetAF32(GetRegionAt(id, 1), RF::Length, 2000);
    return id;
  }
  // Links two files of the song as a stereo pair, `left` its left side.
  static void LinkPair(int32_t left, int32_t right) {
    SetAF32(GetAudioFile(left), AF::Partner, right + 4);
    SetAF32(GetAudioFile(right), AF::Partner, left + 4);
    GetAudioFile(left)[AF::Side] = 0;
    GetAudioFile(right)[AF::Side] = 1;
  }
  // The title of the front sample editor, empty when none is in front.
  std::string EditorTitle() {
    WindowRec* w = FrontProgramWindow(false);
    if (!w || !WindowView(w) || WindowView(w)->classWord != kSampleEditorClassWord) return "";
    char text[256] = {};
    GetWindowText(w->window, text, sizeof text);
    return text;
  }
  int SampleEditorWindows() {
    int n = 0;
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
      n += WindowView(w) && WindowView(w)->classWord == kSampleEditorClassWord;
    return n;
  }
  // The audio window in front, and a point of a row found by clicking down
  // its list at x until the row's file or region is selected.
  WindowRec* AudioWindow() {
    WindowRec* w = FrontProgramWindow(false);
    return w && WindowView(w) && WindowView(w)->classWord == kAudioWindowClassWord ? w : nullptr;
  }
  bool RowPoint(int32_t id, int32_t region, int x, POINT* p) {
    WindowRec* w = AudioWindow();
    for (int y = kAudioHeaderHeight + 4; w && y < 400; y += 3) {
      Click(w, POINT{x, y});
      uint8_t* r = GetAudioFile(id);
      const uint8_t state = region < 0 ? r[AF::State] : GetRegionAt(id, region)[RF::State];
      if (state == 1) {
        *p = POINT{x, y};
        return true;
      }
    }
    return false;
  }
  std::string TitleOf(int32_t id) {
    char title[256];
    AudioFileTitle(title, id);
    return title;
  }
};

TEST_F(SampleEditorOpeningTest, ADoubleClickInARegionRowOpensTheRegionAltTheExternalEditor) {
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  GetAudioFile(id)[AF::Flags] |= 0x01;  // regions shown
  ASSERT_EQ(OpenAudioWindowCommand(0), 1);
  Step();
  ASSERT_NE(AudioWindow(), nullptr);
  RECT client;
  GetClientRect(AudioWindow()->window, &client);
  POINT p;
  ASSERT_TRUE(RowPoint(id, 1, client.right - 30, &p));
  // With Alt the external editor is asked for (none is set: Cancel).
  alerts_.clear();
  answer_ = 1;
  Click(AudioWindow(), p, kModAlt, 2);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0], "[1][There is no external sample editor defined. Please choose the executable file.][Cancel|OK]");
  EXPECT_EQ(SampleEditorWindows(), 0);
  answer_ = 0;
  alerts_.clear();
  SelectOneAudio(id, 0);
  Click(AudioWindow(), p, 0, 2);
  // The row's region alone is selected.
  EXPECT_EQ(GetRegionAt(id, 1)[RF::State], 1);
  EXPECT_EQ(GetRegionAt(id, 0)[RF::State], 0);
  EXPECT_EQ(EditorTitle(), TitleOf(id));
  ASSERT_NE(CurrentSampleEditor(), nullptr);
  EXPECT_EQ(CurrentSampleEditor()->region, 1);
  EXPECT_EQ(CurrentSampleEditor()->selStart, 1000);
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 3000);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  // Open again on region 0: the same window takes the region.
  HWND editor = FrontProgramWindow(false)->window;
  SetWindowLongPtr(editor, GWLP_USERDATA, 0x71);
  EXPECT_EQ(OpenSampleEditorFor(id, 0), 1);
  Step();
  ASSERT_NE(FrontProgramWindow(false), nullptr);
  EXPECT_EQ(GetWindowLongPtr(FrontProgramWindow(false)->window, GWLP_USERDATA), 0x71);
  EXPECT_EQ(CurrentSampleEditor()->selStart, 0);
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 44100);
  // A region out of range (the file has regions 0 and 1) selects none.
  EXPECT_EQ(OpenSampleEditorFor(id, 2), 1);
  EXPECT_EQ(CurrentSampleEditor()->region, -1);
  EXPECT_EQ(SampleEditorWindows(), 1);
}

TEST_F(SampleEditorOpeningTest, WhileAudioRecordsARegionRowTakesOnlyTheDoubleClick) {
  // Ten seconds: more than 256 frames a column, so the region spans the row.
  constexpr int32_t kFrames = 441000;
  const int32_t id = AddTone("Take.wav", "", 10);
  ASSERT_GE(id, 0);
  GetAudioFile(id)[AF::Flags] |= 0x01;
  ASSERT_EQ(OpenAudioWindowCommand(0), 1);
  Step();
  RECT client;
  GetClientRect(AudioWindow()->window, &client);
  // Region 0 spans the whole file: its end handle is at the row's right end.
  const int end = client.right - 8 - 2;
  POINT p;
  ASSERT_TRUE(RowPoint(id, 0, end, &p));
  for (bool recording : {true, false}) {
    SCOPED_TRACE(recording);
    SetAF32(GetRegionAt(id, 0), RF::Length, kFrames);
    SetSongByte(CurrentSong(), EngineSongField::AudioRecording, recording ? 1 : 0);
    Drag(AudioWindow(), {p, POINT{end - 20, p.y}, POINT{end - 40, p.y}});
    if (recording)
      EXPECT_EQ(AF32(GetRegionAt(id, 0), RF::Length), kFrames);
    else
      EXPECT_LT(AF32(GetRegionAt(id, 0), RF::Length), kFrames);
  }
  SetAF32(GetRegionAt(id, 0), RF::Length, kFrames);
  SetSongByte(CurrentSong(), EngineSongField::AudioRecording, 1);
  Click(AudioWindow(), p, 0, 2);
  EXPECT_EQ(EditorTitle(), TitleOf(id));
  SetSongByte(CurrentSong(), EngineSongField::AudioRecording, 0);
}

TEST_F(SampleEditorOpeningTest, TheOpenEditorCommandOpensTheRegionTheAudioWindowSelects) {
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  ASSERT_EQ(OpenAudioWindowCommand(0), 1);
  Step();
  ASSERT_TRUE(FrontView() && FrontView()->classWord == kAudioWindowClassWord);
  SelectOneAudio(id, 1);
  EXPECT_EQ(OpenEditorCommand(kSampleEditorClass), 1);
  Step();
  EXPECT_EQ(EditorTitle(), TitleOf(id));
  ASSERT_NE(CurrentSampleEditor(), nullptr);
  EXPECT_EQ(CurrentSampleEditor()->region, 1);
}

TEST_F(SampleEditorOpeningTest, AMissingFileDoubleClickedInTheAudioWindowIsLocated) {
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  ASSERT_EQ(OpenAudioWindowCommand(0), 1);
  Step();
  POINT p;
  ASSERT_TRUE(RowPoint(id, -1, 60, &p));
  for (int answer : {1, 2}) {
    SCOPED_TRACE(answer);
    GetAudioFile(id)[AF::Found] = 0;
    alerts_.clear();
    answer_ = answer;
    Click(AudioWindow(), p, 0, 2);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "[2][Do you want to locate|the audio file|\"Take.wav\" ?| ][Cancel|Locate]");
    // Locate finds the file where the record names it, without the dialog.
    EXPECT_EQ(GetAudioFile(id)[AF::Found], answer == 2 ? 1 : 0);
  }
}

// (The audio window's other double click, on a file's name, renames it.)
TEST_F(SampleEditorOpeningTest, AFileNameDoubleClickedAsksForTheOverviewThenBeforeRenamingUntilNoMess) {
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  ASSERT_EQ(OpenAudioWindowCommand(0), 1);
  Step();
  POINT p;
  ASSERT_TRUE(RowPoint(id, -1, 60, &p));
  const std::string overview = "[2][Create Overview for|\"Take.wav\"?|][Create|Continue]";
  const std::string rename = "[2][Rename|\"Take\" ?|Keep in mind other songs may|use this file!][Cancel|Rename|No Mess]";
  struct Case {
    bool overview, recorded;
    int answer;
    std::vector<std::string> alerts;
    bool edits;
  };
  const std::vector<Case> cases = {
      {false, false, 1, {overview}, false},           // Create: the overview is made, no rename
      {true, false, 1, {rename}, false},               // Cancel
      {true, false, 2, {rename}, true},                // Rename
      {true, true, 1, {}, true},                       // a newly recorded file is not asked about
      {true, false, 3, {rename}, true},                // No Mess ...
      {true, false, 1, {}, true},                      // ... and no more questions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.overview << c.recorded << c.answer);
    uint8_t* r = GetAudioFile(id);
    if (!c.overview) {
      if (Handle h = AudioFileOverview(r)) DisposeHandle(h);
      SetAudioFileOverview(r, nullptr, 0);
    } else if (!AudioFileOverview(r)) {
      SetAudioFileOverview(r, NewHandle(16), 16);
    }
    r[AF::Flags] = static_cast<uint8_t>(c.recorded ? r[AF::Flags] | 0x08 : r[AF::Flags] & ~0x08);
    alerts_.clear();
    answer_ = c.answer;
    Click(AudioWindow(), p, 0, 2);
    EXPECT_EQ(alerts_, c.alerts);
    EXPECT_EQ(InlineEdit().edit != nullptr, c.edits);
    if (!c.overview) {
      EXPECT_NE(AudioFileOverview(GetAudioFile(id)), nullptr);
    }
    answer_ = 0;
    CloseInlineEdit();  // unchanged: nothing is renamed
    Step();
  }
  // The next check of the song's files asks again.
  CheckSongAudioFiles();
  GetAudioFile(id)[AF::Flags] &= static_cast<uint8_t>(~0x08);
  if (!AudioFileOverview(GetAudioFile(id))) SetAudioFileOverview(GetAudioFile(id), NewHandle(16), 16);
  alerts_.clear();
  answer_ = 1;
  Click(AudioWindow(), p, 0, 2);
  EXPECT_EQ(alerts_, std::vector<std::string>{rename});
}

TEST_F(SampleEditorOpeningTest, OneFileAtATimeAndAFileClosedUnderTheEditorIsOpenedAgain) {
  const int32_t a = AddTone("A.wav"), b = AddTone("B.wav");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(OpenSampleEditorFor(a, 0), 1);
  Step();
  ASSERT_EQ(OpenSampleEditorFor(b, 1), 1);
  Step();
  EXPECT_EQ(SampleEditorWindows(), 1);
  EXPECT_EQ(EditorTitle(), TitleOf(b));
  EXPECT_EQ(CurrentSampleEditor()->file, GetAudioFile(b));
  EXPECT_EQ(CurrentSampleEditor()->selStart, 1000);
  // The file closed (as a rename or a driver switch does): opening it again
  // gives an editor on the file opened again.
  uint8_t* r = GetAudioFile(b);
  FSClose(AF16(r, AF::FileRef));
  SetAF16(r, AF::FileRef, 0);
  ASSERT_EQ(OpenSampleEditorFor(b, 0), 1);
  Step();
  EXPECT_EQ(SampleEditorWindows(), 1);
  EXPECT_NE(AF16(GetAudioFile(b), AF::FileRef), 0);
  EXPECT_EQ(EditorTitle(), TitleOf(b));
  EXPECT_EQ(CurrentSampleEditor()->selEnd, 44100);
}

TEST_F(SampleEditorOpeningTest, AMissingFileOrOneWithoutItsOverviewIsAskedAboutFirst) {
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  struct Case {
    bool found, overview;
    int answer;
    const char* alert;  // empty: none
    int result;
  };
  const Case cases[] = {
      {false, true, 1, "[2][Do you want to locate|the audio file|\"Take.wav\" ?| ][Cancel|Locate]", 0},
      // Locate finds the file where the record names it.
      {false, true, 2, "[2][Do you want to locate|the audio file|\"Take.wav\" ?| ][Cancel|Locate]", 1},
      {true, false, 1, "[2][Create Overview for|\"Take.wav\"?|][Create|Continue]", 0},
      {true, false, 2, "[2][Create Overview for|\"Take.wav\"?|][Create|Continue]", 1},
      {true, true, 0, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert);
    for (WindowRec* w = FirstProgramWindow(); w; w = FirstProgramWindow()) CloseProgramWindow(w);
    for (int i = 0; i < 10 && CurrentSampleEditor(); ++i) Step();
    ASSERT_EQ(FirstProgramWindow(), nullptr);
    uint8_t* r = GetAudioFile(id);
    r[AF::Found] = c.found ? 1 : 0;
    if (!c.overview) {
      if (Handle h = AudioFileOverview(r)) DisposeHandle(h);
      SetAudioFileOverview(r, nullptr, 0);
    } else if (!AudioFileOverview(r)) {
      SetAudioFileOverview(r, NewHandle(16), 16);
    }
    alerts_.clear();
    answer_ = c.answer;
    EXPECT_EQ(OpenSampleEditorFor(id, 1), c.result);
    Step();
    if (*c.alert) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0], c.alert);
    } else {
      EXPECT_TRUE(alerts_.empty());
    }
    EXPECT_EQ(EditorTitle(), c.result ? TitleOf(id) : "");
    // Create starts the overview's pass instead of opening.
    if (c.answer == 1 && !c.overview) {
      EXPECT_NE(AudioFileOverview(GetAudioFile(id)), nullptr);
    }
  }
}

TEST_F(SampleEditorOpeningTest, ALinkedPairsRightFileOpensItsLeftFile) {
  // In a folder whose path is longer than the editor's title used to hold.
  const std::string deep = std::string(60, 'f') + "/";
  const int32_t left = AddTone("PairL.wav", deep), right = AddTone("PairR.wav", deep);
  ASSERT_GE(left, 0);
  ASSERT_GE(right, 0);
  LinkPair(left, right);
  EXPECT_EQ(OpenSampleEditorFor(right, 1), 1);
  Step();
  EXPECT_GT(TitleOf(left).size(), 90u);
  EXPECT_EQ(EditorTitle(), TitleOf(left));
  EXPECT_EQ(CurrentSampleEditor()->file, GetAudioFile(left));
}

}  // namespace

TEST_F(SampleEditorOpeningTest, ClosingAsksWhetherToKeepAnEditThatCanStillBeUndone) {
  const int32_t id = AddTone("Edit.wav");
  ASSERT_GE(id, 0);
  const std::string path = folder_ + "/Edit.wav";
  ASSERT_EQ(std::system(("cp " + path + " " + folder_ + "/was.wav").c_str()), 0);
  const std::string question =
      "[2][Keep the last edit of|\"Edit.wav\" ?|It can't be undone|after closing.][Undo|Keep]";
  struct Case {
    const char* what;
    uint8_t bits;  // byte 384: 0x01 clear = the warning box checked
    bool edit, undone;
    int16_t answer;
    bool asked, inverted;  // the file as the window leaves it
  } cases[] = {
      {"checked, an edit, Undo", 0x04, true, false, 1, true, false},
      {"checked, an edit, Keep", 0x04, true, false, 2, true, true},
      {"unchecked", 0x05, true, false, 1, false, true},
      {"no edit", 0x04, false, false, 1, false, false},
      {"the edit undone", 0x04, true, true, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrefsBlock()[384] = c.bits;
    ClearSampleUndo(0);
    ASSERT_EQ(OpenSampleEditorFor(id, 1), 1);
    Step();
    if (c.edit) { ASSERT_EQ(SampleEditorCommand(15), 1); }  // Invert
    if (c.undone) { ASSERT_EQ(SampleEditorCommand(1), 1); }
    Alerts();
    answer_ = c.answer;
    CloseProgramWindow(FrontProgramWindow(false));
    Step();
    answer_ = 0;
    EXPECT_EQ(Alerts(), c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
    EXPECT_EQ(SampleEditorWindows(), 0);
    const bool same = std::system(("cmp -s " + path + " " + folder_ + "/was.wav").c_str()) == 0;
    EXPECT_EQ(same, !c.inverted);
    ASSERT_EQ(std::system(("cp " + folder_ + "/was.wav " + path).c_str()), 0);
  }
}

TEST_F(SampleEditorOpeningTest, UpdateFileInformationReadsTheHeaderAgainAndKeepsTheFileOpen) {
  struct Case {
    const char* what;
    const char* replacement;  // sox arguments of the file as changed on disk, "" unchanged
    int32_t frames;
    bool undo;  // the last edit can still be undone
    bool audioWindow;  // the audio window's item, not the editor's
  } cases[] = {
      {"unchanged", "", 44100, true, false},
      {"shortened on disk", "synth 0.5 sine 220", 22050, false, false},
      {"shortened, from the audio window", "synth 0.25 sine 220", 11025, false, true},
      {"removed from disk", "rm", 0, false, false},  // not found: skipped, the window closes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.frames == 0 ? "Gone" : c.audioWindow ? "Window" : c.replacement[0] ? "Short" : "Same") + ".wav";
    const int32_t id = AddTone(name.c_str());
    ASSERT_GE(id, 0);
    PrefsBlock()[384] = 0x05;
    ClearSampleUndo(0);
    ASSERT_EQ(OpenSampleEditorFor(id, 0), 1);
    Step();
    ASSERT_EQ(SampleEditorCommand(15), 1);  // Invert, undoable
    if (c.frames == 0) {
      ASSERT_EQ(std::remove((folder_ + "/" + name).c_str()), 0);
    } else if (c.replacement[0]) {
      const std::string path = folder_ + "/" + name;
      ASSERT_EQ(std::system(("sox -D -n -r 44100 -b 16 -c 1 " + folder_ + "/new.wav " + c.replacement +
                             " && mv " + folder_ + "/new.wav " + path).c_str()), 0);
    }
    if (c.audioWindow) {
      UpdateFileInformation();
    } else {
      EXPECT_EQ(SampleEditorCommand(22 | 0x100), 1);
      EXPECT_EQ(SampleEditorCommand(22), c.frames ? 1 : -1);
    }
    Step();
    Step();
    EXPECT_EQ(SampleEditorCommand(1 | 0x100), c.undo ? 1 : 0);
    if (c.frames == 0) {
      EXPECT_EQ(SampleEditorWindows(), 0);
      EXPECT_EQ(SampleUndo().type, 0);
      continue;
    }
    EXPECT_EQ(SampleEditorWindows(), 1);
    uint8_t* r = GetAudioFile(id);
    EXPECT_EQ(AF32(r, AF::Frames), c.frames);
    EXPECT_NE(AF16(r, AF::FileRef), 0);
    EXPECT_EQ(CurrentSampleEditor()->selEnd, c.frames);
    CloseProgramWindow(FrontProgramWindow(false));
    Step();
  }
}

TEST_F(SampleEditorOpeningTest, UpdateFileInformationOpensALinkedPairsRightFileAgain) {
  const int32_t left = AddTone("DuoL.wav"), right = AddTone("DuoR.wav");
  ASSERT_GE(left, 0);
  ASSERT_GE(right, 0);
  LinkPair(left, right);
  ASSERT_EQ(OpenSampleEditorFor(left, 0), 1);
  Step();
  if (AF16(GetAudioFile(right), AF::FileRef) == 0) { ASSERT_EQ(OpenAudioFileForRead(GetAudioFile(right)), 0); }
  EXPECT_EQ(SampleEditorCommand(22), 1);
  Step();
  EXPECT_EQ(SampleEditorWindows(), 1);
  EXPECT_NE(AF16(GetAudioFile(left), AF::FileRef), 0);
  EXPECT_NE(AF16(GetAudioFile(right), AF::FileRef), 0);
}
