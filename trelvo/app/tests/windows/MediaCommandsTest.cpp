// The open and import commands with their file dialogs, the import with
// conversion behind a wave file that cannot be edited in place, and files
// dropped on the tracks of a virtual project, in the running application of
// this binary (headless, dialogs answered by script, WAV files made by sox).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/DropFiles.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/store/tests/RamProjectParams.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/ProjectComment.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/BitConversion.h"
#include <filesystem>
#include "trelvo/store/TempProjects.h"

// Runs the open, import, drop, session and comment commands inside the live application object and
// checks the projects, track objects, undo steps, recent files and settings they leave behind. The
// dialogs run inside the call that raises them, so a test queues its answers first, through
// Choose, Cancel, AnswerRamProject or a pushed script, then sends the command and looks at the
// result. Sound files and stored projects live in a temporary folder per test, and TearDown uses
// that folder to tell which projects to discard. The application, g_Settings, g_GlobalInfo and the
// recorded dialogs are shared between tests, so a step that counts records takes the old ones
// first.
extern CVex4App gApp;

namespace {

// TearDown clears this bit whatever a test did with it. Tests that expect an imported wave to
// appear inside a virtual project rely on it being clear.
constexpr DWORD kWaveWindowsOption = 0x40000000;  // Flags3: wave projects in their own windows

// Holds the temporary folder and the helpers that make files, build virtual projects and queue
// answers. The helpers are static where they touch shared state alone; those that need dir_ are
// not.
class MediaCommandsTest : public ::testing::Test {
 protected:
  // Scripts are reset here as well as in TearDown, so an answer left in the queue cannot reply to
  // a dialog of this test.
  void SetUp() override {
    dir_ = host::test::MakeTempFolder("mediacmds");
    host::test::ResetScripts();
  }
  // Projects belong to the application and not to the fixture, so they outlive the test object
  // unless they are closed or deleted here. Up to three rounds are made: a wave project that is
  // still in use when it is reached is passed over and can go in a later round, once the windows
  // that used it are closed and the messages pumped.
  void TearDown() override {
    g_Settings.Flags3 &= ~kWaveWindowsOption;
    host::test::ResetScripts();
    // Every project this test left open goes, windows first.
    for (int round = 0; round < 3 && g_GlobalInfo; ++round) {
      // Virtual projects come first because their objects point at wave projects through ple_PI;
      // closing them first lets the wave projects become unused within the same round.
      for (ListHeader* list : {&g_GlobalInfo->gi_Vips, &g_GlobalInfo->gi_WaveProjects}) {
        for (auto* p = FirstEntry<ProjektInfo>(list); p;) {
          // The successor is read before p is closed or deleted, since p may be gone by the end of
          // the loop body.
          auto* next = NextEntry(p);
          // A prefix comparison: dir_ has no trailing slash, so it matches a folder stored as dir_
          // + "/" and folders below it. Projects from elsewhere are left alone.
          if (std::strncmp(p->pi_Folder, dir_.c_str(), dir_.size()) == 0) {
            if (CFrameWnd* frame = GetProjectFrame(p)) {
              // Both change marks are zeroed before WM_CLOSE so that the close has no unsaved work
              // to ask about; no answer is queued for such a question at this point.
              p->pi_Changes = 0;
              p->pi_Edited = 0;
              frame->SendMessage(WM_CLOSE, 0, 0);
            } else if (!IsProjectInUse(p)) {
              DeleteProjekt(p);
            }
          }
          p = next;
        }
      }
      host::test::PumpUntilIdle();
    }
  }

  // Makes a quarter of a second of a 440 Hz tone and returns its path, or an empty string when sox
  // fails, which callers test before use. The options stand before the output name and so describe
  // the output, while its extension picks the file type. At 44100 Hz the length is 44100 * 0.25 =
  // 11025 samples, the number the tests expect. The name is put in single quotes for the shell and
  // must not contain one itself.
  std::string Sox(const std::string& name, const std::string& format) {
    const std::string path = dir_ + "/" + name;
    const std::string cmd = "sox -n " + format + " '" + path + "' synth 0.25 sine 440 2>/dev/null";
    return std::system(cmd.c_str()) == 0 ? path : std::string();
  }
  std::string MonoWav(const std::string& name) { return Sox(name, "-b 16 -r 44100 -c 1"); }

  // A virtual project with a window whose tracks are mono (template 8) or
  // stereo (template 6), laid out.
  ProjektInfo* Vip(const char* name, LONG templateIndex, LONG tracks) {
    // Returns null when the project cannot be made. With a view, the window is given a fixed size
    // and the messages are pumped before the layout, because PointOnTrack afterwards reads the
    // track rectangles and needs them to belong to the 800 by 600 window.
    ProjectParams p = RamProjectParams(PROJECT_VIP, tracks, 441000, name, dir_, templateIndex);
    ProjektInfo* vip = CreateProjectThroughCommand(&p);
    if (vip && GetProjectView(vip)) {
      GetProjectFrame(vip)->MoveWindow(0, 0, 800, 600);
      host::test::PumpUntilIdle();
      GetProjectView(vip)->LayoutProjectView();
    }
    return vip;
  }

  static SampleInfo* Track(ProjektInfo* vip, LONG index) { return ChannelAt(vip, index); }
  // Collects the track's entries in list order. The vector is a snapshot of pointers to live
  // objects, so it has to be fetched again after a drop or an import to see new ones.
  static std::vector<PlayListEntry*> Objects(SampleInfo* track) {
    std::vector<PlayListEntry*> out;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; o = NextEntry(o)) out.push_back(o);
    return out;
  }
  // A point on the track's first display and the sample position under it.
  static POINT PointOnTrack(ProjektInfo* vip, LONG index, LONG* position, LONG dx = -1) {
    // A negative dx, the default, picks a quarter of the display's width: with di_Left 100 and
    // di_Width 600 the point is at x = 100 + 150 = 250. Any other dx is an offset in pixels from
    // the left edge. The sample position is derived from the final pixel, so it carries the same
    // rounding to whole pixels as a drop at that point and can be compared exactly.
    const DisplayInfo& di = Track(vip, index)->si_Displays[0];
    POINT at{di.di_Left + (dx < 0 ? di.di_Width / 4 : dx), di.di_Top + di.di_Height / 2};
    *position = PixelToSample(&di, at.x);
    return at;
  }

  // Returns a copy, so a value taken before a command can be compared with the list after it. With
  // no list or an empty one the result is an empty string.
  static std::string FirstRecentFile() {
    CRecentFileList* list = gApp.m_pRecentFileList;
    return list && !list->m_arrNames.empty() ? std::string(list->m_arrNames[0]) : std::string();
  }
  // Queues one answer for one file dialog. A command that shows two, such as the raw import with
  // its source and its target, needs two calls in the order in which the dialogs appear.
  static void Choose(const std::string& path) {
    host::test::FileDialogAnswer answer;
    answer.files = {path};
    host::test::PushFileDialogAnswer(answer);
  }
  static void Cancel() {
    host::test::FileDialogAnswer answer;
    answer.ok = false;
    host::test::PushFileDialogAnswer(answer);
  }
  // "Which Project Type?" answered with "RAM Project".
  static void AnswerRamProject() {
    // The answer is tied to the dialog's identifier, apart from the file dialog answers. Button 2
    // has the value of IDCANCEL in Win32, yet here it is a choice: the import goes on and yields a
    // project.
    host::test::DialogAnswer ram;
    ram.button = 2;
    host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, ram);
  }
  // SendMessage returns after the handler has finished, so the results can be checked at once, and
  // the answers must be queued beforehand. The command goes to the main window; tests that want a
  // file placed in a particular virtual project send it to that project's view instead.
  static void Command(UINT id) { gApp.m_pMainWnd->SendMessage(WM_COMMAND, id, 0); }

  std::string dir_;
};

// Cancels every command in the table once and compares the recorded dialog with the row. The three
// import commands share a title, a filter and a folder setting.
TEST_F(MediaCommandsTest, EachOpenCommandShowsItsTitleFilterAndFolder) {
  struct Case {
    UINT id;
    const char* title;
    UINT filter;
    // Points into g_Settings itself, so the test can both preset the folder and see whether the
    // command changed it.
    char* folder;
  } cases[] = {
      {ID_IMPORT_AUDIO, "Import Sample...", 21433, g_Settings.ImportDirectory},
      {ID_IMPORT_AUDIO_2, "Import Sample...", 21433, g_Settings.ImportDirectory},
      {ID_IMPORT_RAW_AUDIO, "Import Sample...", 21433, g_Settings.ImportDirectory},
      {ID_LOAD_HD_PROJECT, "Load Wave Project...", 21262, g_Settings.HDDirectory},
      {ID_LOAD_RAM_PROJECT, "Load RAM Project...", 21263, g_Settings.RamDirectory},
      {ID_LOAD_VIRTUAL_PROJECT, "Load Virtual Project ...", 21264, g_Settings.VipDirectory},
      {ID_OPEN_WAVE_FILE, "Open Audio File...", 1061, g_Settings.OpenWaveDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string folder = dir_ + "/folder" + std::to_string(c.id) + "/";
    // The folder carries the command's number, so the rows that share ImportDirectory still expect
    // different folders, and a value left from the previous row would not match. The folder is not
    // created on disk.
    host::CopyBounded(c.folder, MAX_PATH, folder.c_str());
    host::test::TakeFileDialogRecords();
    const std::string recentBefore = FirstRecentFile();
    Cancel();
    Command(c.id);
    const auto records = host::test::TakeFileDialogRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, c.title);
    // Trailing bars are cut off and the recorded filter is compared over the remaining length, so
    // the number of closing bars does not matter: "Wave|*.wav||" would be compared as the ten
    // characters "Wave|*.wav".
    std::string filter = LoadResString(c.filter, "");
    while (!filter.empty() && filter.back() == '|') filter.pop_back();
    EXPECT_EQ(records[0].filter.substr(0, filter.size()), filter);
    // The dialog receives the folder without its closing slash, while the setting keeps it.
    EXPECT_EQ(records[0].initialDir + "/", folder);
    // A cancelled dialog changes no folder and lists no file.
    EXPECT_EQ(std::string(c.folder), folder);
    EXPECT_EQ(FirstRecentFile(), recentBefore);
  }
  // A cancelled command must also leave the action flags at rest: nothing running, and permission
  // to continue given.
  EXPECT_EQ(ActionRunning, 0);
  EXPECT_EQ(ActionContinue, 1);
}

// The same import is made twice under different workspace settings. First the wave project has no
// document of its own and is reached through a virtual project that has the window; with the
// option set it is the other way round.
TEST_F(MediaCommandsTest, AnImportBecomesAVirtualProjectOrItsOwnWindowByTheWorkspace) {
  const std::string aiff = Sox("import.aif", "-b 16 -r 44100 -c 1");
  ASSERT_FALSE(aiff.empty());
  Choose(aiff);
  AnswerRamProject();
  ProjektInfo* project = ImportAudioFile(nullptr);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->pi_Type, PROJECT_WAVE);
  // 0.25 seconds at 44100 Hz.
  EXPECT_EQ(project->pi_Length, 11025);
  EXPECT_EQ(FindProjectDocument(project), nullptr);
  ProjektInfo* vip = FindVipOfWaveProject(project);
  ASSERT_NE(vip, nullptr);
  EXPECT_NE(GetProjectFrame(vip), nullptr);
  EXPECT_EQ(std::string(g_Settings.ImportDirectory), dir_ + "/");
  // Looks for the stem alone, so the check does not depend on the folder or extension under which
  // the entry is listed.
  EXPECT_NE(FirstRecentFile().find("import"), std::string::npos);
  EXPECT_EQ(ActionRunning, 0);

  // Where wave projects open in their own windows, it gets one.
  g_Settings.Flags3 |= kWaveWindowsOption;
  // A fresh file name, so the second import cannot be satisfied by the project that the first one
  // left open.
  const std::string second = Sox("own.aif", "-b 16 -r 44100 -c 1");
  Choose(second);
  AnswerRamProject();
  ProjektInfo* own = ImportAudioFile(nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(FindProjectDocument(own), nullptr);
  EXPECT_EQ(FindVipOfWaveProject(own), nullptr);
}

// OpenWaveFile is given an AIFF, falls back to the import and so asks for the project type, which
// is why an answer is queued although no file dialog appears.
TEST_F(MediaCommandsTest, AWaveFileThatCannotBeOpenedInPlaceIsImported) {
  const std::string aiff = Sox("fallback.aif", "-b 16 -r 22050 -c 1");
  ASSERT_FALSE(aiff.empty());
  AnswerRamProject();
  ProjektInfo* project = OpenWaveFile(nullptr, aiff.c_str(), 0);
  ASSERT_NE(project, nullptr);
  // The rate differs from the 44100 Hz used by the other files, so a match shows that it was read
  // from this file.
  EXPECT_EQ(project->pi_Rate, 22050);
  // The proposed name is the file's name without its folder.
  EXPECT_STREQ(g_ProposedFileName, "fallback.aif");
  EXPECT_NE(FindVipOfWaveProject(project), nullptr);
  // The state bit must be down again after the call. It is checked after a successful import here
  // and after a failed open below, so both ways out are covered.
  EXPECT_EQ(g_RunTimeState & RTS_VISIBLE_WAVES_INTO_VIP, 0u);
  EXPECT_NE(FirstRecentFile().find("fallback"), std::string::npos);

  // A file that is no audio at all gives nothing.
  const std::string text = dir_ + "/notes.wav";
  host::test::WriteWholeFile(text, "just some text, not a sound");
  EXPECT_EQ(OpenWaveFile(nullptr, text.c_str(), 0), nullptr);
  EXPECT_EQ(g_RunTimeState & RTS_VISIBLE_WAVES_INTO_VIP, 0u);
}

TEST_F(MediaCommandsTest, ARamProjectOpensInItsWindowAndIsListed) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 5000;
  p.pp_Sample.sp_Bits = 16;
  // Unlike the "pair.RAP" project of the two-channel test, this one is created with
  // SI_ONE_CHANNEL.
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  std::strcpy(p.pp_Name, "stored.RAP");
  std::strcpy(p.pp_Folder, (dir_ + "/").c_str());
  ProjektInfo* made = CreateProjekt(&p);
  ASSERT_NE(made, nullptr);
  const std::string path = dir_ + "/stored.RAP";
  ASSERT_TRUE(WriteProjectFile(made, path.c_str(), 1, 0));
  // The project in memory has to go before the load. Otherwise FindProject could return this one,
  // and the checks would say nothing about what was read from the file.
  DeleteProjekt(made);

  Choose(path);
  Command(ID_LOAD_RAM_PROJECT);
  ProjektInfo* loaded = FindProject("stored.RAP", FIND_WAVE, 0, nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pi_Length, 5000);
  EXPECT_NE(FindProjectDocument(loaded), nullptr);
  EXPECT_EQ(std::string(g_Settings.RamDirectory), dir_ + "/");
  EXPECT_NE(FirstRecentFile().find("stored"), std::string::npos);
}

// An object covers the half-open range from ple_StartZeit up to but not including ple_EndZeit. One
// that starts at 1000 and is 11025 samples long is found at 1000 and at 12024, but not at 999 or
// 12025. Objects that follow each other without a gap therefore never both claim a position.
TEST_F(MediaCommandsTest, FindObjectAtPositionTakesStartsButNotEnds) {
  ProjektInfo* vip = Vip("find.vip", 8, 4);
  ASSERT_NE(vip, nullptr);
  const std::string wav = MonoWav("piece.wav");
  ASSERT_FALSE(wav.empty());
  LONG position = 0;
  const POINT at = PointOnTrack(vip, 0, &position);
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(vip)->m_hWnd, at, {wav}));
  host::test::PumpUntilIdle();
  const auto objects = Objects(Track(vip, 0));
  ASSERT_EQ(objects.size(), 1u);
  PlayListEntry* o = objects[0];
  // The object lies on track 0. Track -1 names no single track and still finds it, track 1 exists
  // but is empty there, and track 4 is one past the last of the four tracks.
  struct Case {
    LONG track;
    LONG position;
    bool found;
  } cases[] = {
      {0, o->ple_StartZeit, true},    {0, o->ple_EndZeit - 1, true}, {0, o->ple_EndZeit, false},
      {0, o->ple_StartZeit - 1, false}, {-1, o->ple_StartZeit, true}, {1, o->ple_StartZeit, false},
      {4, o->ple_StartZeit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.track << " " << c.position);
    EXPECT_EQ(FindObjectAtPosition(vip, c.track, c.position), c.found ? o : nullptr);
  }
  EXPECT_EQ(FindObjectAtPosition(nullptr, 0, 0), nullptr);
}

// Several files in one drop are laid end to end on the track under the pointer, in the order
// given, and no other track is touched.
TEST_F(MediaCommandsTest, MonoFilesDroppedOnATrackFollowEachOther) {
  ProjektInfo* vip = Vip("drop.vip", 8, 4);
  ASSERT_NE(vip, nullptr);
  std::vector<std::string> files;
  for (const char* n : {"one.wav", "two.wav", "three.wav"}) files.push_back(MonoWav(n));
  for (const auto& f : files) ASSERT_FALSE(f.empty());
  LONG p = 0;
  const POINT at = PointOnTrack(vip, 1, &p);
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(vip)->m_hWnd, at, files));
  host::test::PumpUntilIdle();

  const auto objects = Objects(Track(vip, 1));
  ASSERT_EQ(objects.size(), 3u);
  // Runs along with the loop: the first object starts at the drop position p, the second at p +
  // 11025 and the third at p + 22050.
  LONG expected = p;
  for (PlayListEntry* o : objects) {
    EXPECT_EQ(o->ple_StartZeit, expected);
    EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, 11025);
    EXPECT_EQ(o->ple_ForeColor, g_Colors.ForeGround);
    EXPECT_EQ(o->ple_BackColor, g_Colors.BackGround);
    // The dropped files have no windows of their own.
    EXPECT_EQ(FindProjectDocument(o->ple_PI), nullptr);
    expected = o->ple_EndZeit;
  }
  for (LONG t : {0, 2, 3}) EXPECT_TRUE(Objects(Track(vip, t)).empty()) << t;
  // One undo step per file, not one for the whole drop, so undoing takes the files back singly.
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 3);
  // The newest snapshot stands at the head of the list. The rfind call with position 0 below tests
  // that the text begins with the given words, whatever follows them.
  ProjektInfo* newest = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(std::string(newest->pi_UndoText).rfind("Drag and Drop", 0), 0u);
}

// A file dropped again while objects play it: the open project is taken
// as it is, and the objects made by the first drop keep their channel.
TEST_F(MediaCommandsTest, AFileDroppedAgainKeepsTheObjectsOfTheFirstDrop) {
  ProjektInfo* vip = Vip("again.vip", 8, 4);
  ASSERT_NE(vip, nullptr);
  const std::string wav = MonoWav("again.wav");
  ASSERT_FALSE(wav.empty());
  // Drops the same file on track 0 and then on track 1. The second drop meets a project that is
  // already open and played by an object.
  for (LONG t : {0, 1}) {
    LONG p = 0;
    ASSERT_TRUE(host::test::DropFiles(GetProjectView(vip)->m_hWnd, PointOnTrack(vip, t, &p), {wav}));
    host::test::PumpUntilIdle();
    ASSERT_EQ(Objects(Track(vip, t)).size(), 1u) << t;
  }
  PlayListEntry* first = Objects(Track(vip, 0))[0];
  PlayListEntry* second = Objects(Track(vip, 1))[0];
  EXPECT_EQ(first->ple_PI, second->ple_PI);
  // FindSampleInfoNum looks up the object's channel record in its project; 0 is the first channel.
  // Had the second drop replaced the project's channels, ple_SI of the first object would no
  // longer be one of them.
  EXPECT_EQ(FindSampleInfoNum(first->ple_PI, first->ple_SI), 0) << "the first object lost its channel";
  EXPECT_EQ(FindSampleInfoNum(second->ple_PI, second->ple_SI), 0);
  EXPECT_EQ(FindProjectDocument(first->ple_PI), nullptr) << "no window of its own";
}

TEST_F(MediaCommandsTest, ATwoChannelProjectTakesTwoTracksAndStereoOnMonoTracksOpensItsOwnWindow) {
  // Two channel records (a left and a right one) on consecutive tracks.
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 2;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 3000;
  p.pp_Sample.sp_Bits = 16;
  // Without SI_ONE_CHANNEL the two channels become separate records, which the pi_Mode check below
  // confirms before the rest of the test relies on it.
  p.pp_Sample.sp_CreationFlags = SI_RAM;
  std::strcpy(p.pp_Name, "pair.RAP");
  std::strcpy(p.pp_Folder, (dir_ + "/").c_str());
  ProjektInfo* made = CreateProjekt(&p);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->pi_Mode, 2);
  const std::string pair = dir_ + "/pair.RAP";
  ASSERT_TRUE(WriteProjectFile(made, pair.c_str(), 1, 0));
  // Deleted so that the drop has to load the project from its file.
  DeleteProjekt(made);

  ProjektInfo* vip = Vip("pair.vip", 8, 4);
  ASSERT_NE(vip, nullptr);
  LONG position = 0;
  const POINT at = PointOnTrack(vip, 1, &position);
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(vip)->m_hWnd, at, {pair}));
  host::test::PumpUntilIdle();
  // The drop was on track 1, and the second channel goes to the next track at the same start, so
  // left and right stay in step.
  for (LONG t : {1, 2}) {
    const auto objects = Objects(Track(vip, t));
    ASSERT_EQ(objects.size(), 1u) << t;
    EXPECT_EQ(objects[0]->ple_StartZeit, position);
    EXPECT_EQ(objects[0]->ple_EndZeit, position + 3000);
  }

  // An interleaved stereo file is not put onto mono tracks.
  const std::string stereo = Sox("stereo.wav", "-b 16 -r 44100 -c 2");
  ASSERT_FALSE(stereo.empty());
  // Refusing the mono track does not mean the file is lost: it is opened all the same and gets a
  // window of its own.
  const POINT third = PointOnTrack(vip, 3, &position);
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(vip)->m_hWnd, third, {stereo}));
  host::test::PumpUntilIdle();
  EXPECT_TRUE(Objects(Track(vip, 3)).empty());
  ProjektInfo* shown = FindProject("stereo.wav", FIND_WAVE, 0, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(FindProjectDocument(shown), nullptr);

  // On a virtual project of stereo tracks it takes one track.
  ProjektInfo* stereoVip = Vip("stereo.vip", 6, 2);
  ASSERT_NE(stereoVip, nullptr);
  const std::string again = Sox("again.wav", "-b 16 -r 44100 -c 2");
  const POINT first = PointOnTrack(stereoVip, 0, &position);
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(stereoVip)->m_hWnd, first, {again}));
  host::test::PumpUntilIdle();
  EXPECT_EQ(Objects(Track(stereoVip, 0)).size(), 1u);
  EXPECT_TRUE(Objects(Track(stereoVip, 1)).empty());
}

TEST_F(MediaCommandsTest, TheViewsImportPlacesTheFileInItsVirtualProjectAtTheCursor) {
  ProjektInfo* vip = Vip("target.vip", 8, 4);
  ASSERT_NE(vip, nullptr);
  // A range whose left and right edges are equal is the cursor, here at sample 1000.
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 1000;
  const std::string aiff = Sox("placed.aif", "-b 16 -r 44100 -c 1");
  ASSERT_FALSE(aiff.empty());
  Choose(aiff);
  AnswerRamProject();
  // Sent to the view, not to the main window, which is what makes this virtual project the target
  // of the import.
  GetProjectView(vip)->SendMessage(WM_COMMAND, ID_IMPORT_AUDIO, 0);
  const auto objects = Objects(Track(vip, 0));
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->ple_StartZeit, 1000);
  EXPECT_EQ(objects[0]->ple_EndZeit, 1000 + 11025);
  ProjektInfo* wave = objects[0]->ple_PI;
  EXPECT_EQ(FindProjectDocument(wave), nullptr);
  // FindVipOfWaveProject finds nothing although an object of this virtual project plays the wave.
  // It answers for a virtual project that stands in for the wave, as after an import from the main
  // window, and not for every user of it.
  EXPECT_EQ(FindVipOfWaveProject(wave), nullptr);
  EXPECT_NE(FirstRecentFile().find("placed"), std::string::npos);
}

TEST_F(MediaCommandsTest, SessionLinesShowWaveProjectsByTheWorkspaceAndPlaceVirtualProjects) {
  ProjektInfo* stored = Vip("session.vip", 8, 2);
  ASSERT_NE(stored, nullptr);
  const std::string vipPath = dir_ + "/session.vip";
  ASSERT_TRUE(WriteProjectFile(stored, vipPath.c_str(), 1, 0));
  stored->pi_Changes = 0;
  stored->pi_Edited = 0;
  GetProjectFrame(stored)->SendMessage(WM_CLOSE, 0, 0);
  host::test::PumpUntilIdle();
  // The stored project must be gone from memory first, so that the session has to open it from the
  // file.
  ASSERT_EQ(FindProject("session.vip", FIND_VIP, 0, nullptr), nullptr);
  const std::string wav = MonoWav("session.wav");
  ASSERT_FALSE(wav.empty());
  const std::string path = dir_ + "/restore.vex";
  // Each line is a quoted path followed by numbers. The seventh to the tenth fields of the line
  // are checked below, 10 400 20 300 for the first file; counted with the path as the first field,
  // they follow the pair of -1.
  host::test::WriteWholeFile(path, "\"" + wav + "\" 0 0 -1 -1 10 400 20 300 0 1\n\"" + vipPath +
                                       "\" 0 0 -1 -1 50 450 60 360 0 1\n");
  EXPECT_EQ(RestoreWindowState(path.c_str(), 1, 0), 2);

  ProjektInfo* wave = FindProject("session.wav", FIND_WAVE, 0, nullptr);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(FindProjectDocument(wave), nullptr);
  // The wave has no window to place, so its line's rectangle goes to the virtual project that
  // stands for it.
  ProjektInfo* standing = FindVipOfWaveProject(wave);
  ASSERT_NE(standing, nullptr);
  ProjektInfo* vip = FindProject("session.vip", FIND_VIP, 0, nullptr);
  ASSERT_NE(vip, nullptr);
  struct Case {
    ProjektInfo* project;
    // The order is that of the session line, left, right, top, bottom, and not the left, top,
    // right, bottom of a RECT.
    LONG left, right, top, bottom;
  } cases[] = {{standing, 10, 400, 20, 300}, {vip, 50, 450, 60, 360}};
  for (const Case& c : cases) {
    CFrameWnd* frame = GetProjectFrame(c.project);
    ASSERT_NE(frame, nullptr);
    WINDOWPLACEMENT wp{};
    // GetWindowPlacement requires the length to be set before the call. The normal position it
    // gives is the restored one, even if the window is minimized or maximized.
    wp.length = sizeof wp;
    ASSERT_TRUE(::GetWindowPlacement(frame->m_hWnd, &wp));
    EXPECT_EQ(wp.rcNormalPosition.left, c.left);
    EXPECT_EQ(wp.rcNormalPosition.right, c.right);
    EXPECT_EQ(wp.rcNormalPosition.top, c.top);
    EXPECT_EQ(wp.rcNormalPosition.bottom, c.bottom);
  }
}

TEST_F(MediaCommandsTest, AWaveFileDroppedWithAnObjectFileFollowsTheObjectItBrought) {
  ProjektInfo* source = Vip("source.vip", 8, 2);
  ASSERT_NE(source, nullptr);
  const std::string wav = MonoWav("object.wav");
  ASSERT_FALSE(wav.empty());
  LONG p = 0;
  const POINT at = PointOnTrack(source, 0, &p);
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(source)->m_hWnd, at, {wav}));
  host::test::PumpUntilIdle();
  auto objects = Objects(Track(source, 0));
  ASSERT_EQ(objects.size(), 1u);
  // SaveObjectFile is given the project and a path but no objects, so the object is marked as
  // selected to have it written to the file.
  objects[0]->ple_Flags |= OF_SELECTED;
  const std::string obj = dir_ + "/clip.obj";
  ASSERT_TRUE(SaveObjectFile(source, obj.c_str()));

  // The object file's objects come where the project reader puts them; a
  // drop point on one of them moves the next file behind it.
  ProjektInfo* vip = Vip("objects.vip", 8, 2);
  ASSERT_NE(vip, nullptr);
  LONG q = 0;
  // Two pixels from the left edge instead of the usual quarter, so that the drop point falls on
  // the object that the object file brings to the start of the track.
  const POINT onObject = PointOnTrack(vip, 0, &q, 2);
  const std::string next = MonoWav("next.wav");
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(vip)->m_hWnd, onObject, {obj, next}));
  host::test::PumpUntilIdle();
  objects = Objects(Track(vip, 0));
  ASSERT_EQ(objects.size(), 2u);
  ASSERT_EQ(objects[0]->ple_PI, Objects(Track(source, 0))[0]->ple_PI);
  // These two lines check the situation itself: q must lie on the first object, end excluded.
  // Without that, the next file would have no reason to move from the drop point to the object's
  // end.
  ASSERT_LE(objects[0]->ple_StartZeit, q);
  ASSERT_GT(objects[0]->ple_EndZeit, q);
  EXPECT_EQ(objects[1]->ple_StartZeit, objects[0]->ple_EndZeit);
  EXPECT_EQ(objects[1]->ple_PI, FindProject("next.wav", FIND_WAVE, 0, nullptr));

  // An object file means nothing to a wave project's view.
  ProjektInfo* wave = objects[1]->ple_PI;
  // The wave came in by a drop and has no window yet, so one is made to have a view that can
  // receive the object file.
  CreateProjectWindow(wave);
  host::test::PumpUntilIdle();
  const LONG length = wave->pi_Length;
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(wave)->m_hWnd, POINT{5, 5}, {obj}));
  host::test::PumpUntilIdle();
  EXPECT_EQ(wave->pi_Length, length);
  EXPECT_EQ(Objects(Track(vip, 0)).size(), 2u);
}

TEST_F(MediaCommandsTest, AProjectDroppedOnItsOwnWindowStaysAndTheOtherFilesArePlaced) {
  ProjektInfo* vip = Vip("self.vip", 8, 2);
  ASSERT_NE(vip, nullptr);
  const std::string path = dir_ + "/self.vip";
  ASSERT_TRUE(WriteProjectFile(vip, path.c_str(), 1, 0));
  // The project is marked unchanged after it is saved, so a dialog during the drop could not be
  // put down to unsaved work.
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  CFrameWnd* frame = GetProjectFrame(vip);
  LONG position = 0;
  const POINT at = PointOnTrack(vip, 0, &position);
  const std::string wav = MonoWav("after.wav");
  host::test::TakeDialogRecords();
  ASSERT_TRUE(host::test::DropFiles(GetProjectView(vip)->m_hWnd, at, {path, wav}));
  host::test::PumpUntilIdle();
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  // The same pointer, and the same frame below, show that the project was neither closed nor
  // loaded a second time.
  ASSERT_EQ(FindProject("self.vip", FIND_VIP, 0, nullptr), vip);
  EXPECT_EQ(GetProjectFrame(vip), frame);
  const auto objects = Objects(Track(vip, 0));
  ASSERT_EQ(objects.size(), 1u);
  // The project's own file took up no room: the wave behind it in the drop still starts at the
  // drop position.
  EXPECT_EQ(objects[0]->ple_StartZeit, position);
}

TEST_F(MediaCommandsTest, TheWaveDialogOpensInAWindowOrIntoTheVirtualProject) {
  const std::string alone = MonoWav("alone.wav");
  ASSERT_FALSE(alone.empty());
  Choose(alone);
  // The function returns 1 once a file was chosen and 0 when the dialog was cancelled, as the last
  // lines of this test show. The cut WAV test gets 1 as well for a file that does not open, so the
  // value does not tell whether a project exists.
  ASSERT_EQ(OpenWaveFileDialog(nullptr), 1);
  ProjektInfo* shown = FindProject("alone.wav", FIND_WAVE, 0, nullptr);
  ASSERT_NE(shown, nullptr);
  // A WAV opened in place gets its own window even though the option for wave windows is not set
  // here, unlike an imported file.
  EXPECT_NE(FindProjectDocument(shown), nullptr);
  EXPECT_EQ(std::string(g_Settings.OpenWaveDirectory), dir_ + "/");
  EXPECT_NE(FirstRecentFile().find("alone"), std::string::npos);

  ProjektInfo* vip = Vip("into.vip", 8, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 500;
  const std::string into = MonoWav("into.wav");
  Choose(into);
  GetProjectView(vip)->SendMessage(WM_COMMAND, ID_OPEN_WAVE_FILE, 0);
  const auto objects = Objects(Track(vip, 0));
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->ple_StartZeit, 500);
  EXPECT_EQ(FindProjectDocument(objects[0]->ple_PI), nullptr);
  // Files opened into a virtual project are not listed as recent files.
  EXPECT_EQ(FirstRecentFile().find("into"), std::string::npos);
  Cancel();
  EXPECT_EQ(OpenWaveFileDialog(nullptr), 0);
}

TEST_F(MediaCommandsTest, AFileOpenedIntoAVirtualProjectIsPlacedOnceWithItsUndoStep) {
  ProjektInfo* vip = Vip("once.vip", 8, 2);
  ASSERT_NE(vip, nullptr);
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  const std::string narrow = MonoWav("narrow.wav");
  ASSERT_FALSE(narrow.empty());
  Choose(narrow);
  GetProjectView(vip)->SendMessage(WM_COMMAND, ID_OPEN_WAVE_FILE, 0);
  EXPECT_EQ(Objects(Track(vip, 0)).size(), 1u);
  EXPECT_TRUE(Objects(Track(vip, 1)).empty());
  // Exactly one more snapshot and one object: placing the file twice, or recording the step twice,
  // would show up in one of these counts.
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 1);
  ProjektInfo* newest = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(std::string(newest->pi_UndoText).rfind("Load File in VIP", 0), 0u);
}

// A WAV cut short (in its header, in its format chunk, before its data
// chunk) opened with File > Wave...: its one message, and nothing more: no
// import, no format question, no project.
TEST_F(MediaCommandsTest, AWavCutShortGetsOneMessageAndNothingMore) {
  const std::string whole = host::test::ReadWholeFile(MonoWav("whole.wav"));
  // A plain PCM WAV has 44 bytes of header before its samples; the cuts below are chosen within
  // that layout.
  ASSERT_GT(whole.size(), 44u);
  const struct {
    size_t bytes;
    // The RIFF header ends at byte 12, so the first cut leaves no chunk at all. The format chunk's
    // body fills bytes 20 to 35, so 30 cuts it in two. The data chunk's header fills bytes 36 to
    // 43, so 40 leaves half of it.
    const char* message;
  } cases[] = {{12, "The wave file is defective!"}, {30, "Failed to read format chunk!"},
               {40, "WAVE file has no data chunk !"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = dir_ + "/cut" + std::to_string(c.bytes) + ".wav";
    host::test::WriteWholeFile(path, whole.substr(0, c.bytes));
    host::test::TakeMessageBoxRecords();
    host::test::TakeDialogRecords();
    host::test::TakeFileDialogRecords();
    Choose(path);
    ASSERT_EQ(OpenWaveFileDialog(nullptr), 1);
    std::vector<std::string> texts;
    for (const auto& b : host::test::TakeMessageBoxRecords()) texts.push_back(b.text);
    // The message names the file.
    EXPECT_EQ(texts, std::vector<std::string>{path + "\n\n" + c.message});
    // The open dialog itself, and no other.
    for (const auto& d : host::test::TakeDialogRecords())
      EXPECT_EQ(d.caption, "Open Audio File...") << "a dialog followed the message";
    EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u) << "only the open dialog";
    EXPECT_EQ(FindProject(("cut" + std::to_string(c.bytes) + ".wav").c_str(), FIND_WAVE, 0, nullptr), nullptr);
    EXPECT_EQ(host::test::ReadWholeFile(path).size(), c.bytes) << "the file is left as it was";
  }
}

// The raw import command: a headerless file, its format chosen in the
// format dialog, becomes a hard-disk wave project over a new WAV that holds
// the file's samples; a file without one whole sample is refused with the
// program's message before anything is written.
TEST_F(MediaCommandsTest, TheRawImportTakesTheFilesBytesAsTheChosenFormat) {
  // 16-bit little-endian mono samples, all of them different.
  std::string bytes;
  // The values climb by 21 from -31000 to 2999 * 21 - 31000 = 31979, which stays within 16 bits,
  // so none repeats and a shifted or swapped sample cannot go unnoticed. The low byte is written
  // first: -31000 is 0x86E8 and becomes E8 86.
  for (int i = 0; i < 3000; ++i) {
    const auto v = static_cast<int16_t>(i * 21 - 31000);
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  const std::string raw = dir_ + "/take.pcm";
  host::test::WriteWholeFile(raw, bytes);
  // Sets all the buttons, the unchosen ones included, so the result does not depend on what the
  // dialog preselects. The formats are counted from IDC_IMPORT_FORMAT_FIRST, and the hard-disk
  // target is chosen each time.
  auto answerFormat = [](int format, bool stereo) {
    host::test::DialogAnswer a;
    for (int i = 0; i < 5; ++i)
      a.checks.push_back({IDC_IMPORT_FORMAT_FIRST + i, i == format ? BST_CHECKED : BST_UNCHECKED});
    a.checks.push_back({IDC_IMPORT_MONO, stereo ? BST_UNCHECKED : BST_CHECKED});
    a.checks.push_back({IDC_IMPORT_STEREO, stereo ? BST_CHECKED : BST_UNCHECKED});
    a.checks.push_back({IDC_IMPORT_HD, BST_CHECKED});
    a.checks.push_back({IDC_IMPORT_RAM, BST_UNCHECKED});
    host::test::PushDialogAnswer(IDD_IMPORT_FORMAT, a);
  };
  const std::string target = dir_ + "/imported.wav";
  // A folder that the command cannot have picked itself, so the value checked after the import
  // must come from the chosen file.
  host::CopyBounded(g_Settings.ImportDirectory, MAX_PATH, "/nonexistent-folder/");
  // The answers are queued in the order of the questions: the source, its format, then the WAV to
  // write.
  Choose(raw);
  answerFormat(0, false);
  Choose(target);
  Command(ID_IMPORT_RAW_AUDIO);
  EXPECT_EQ(std::string(g_Settings.ImportDirectory), dir_ + "/");
  // The file listed is the WAV that was written, not the raw source.
  EXPECT_EQ(FirstRecentFile(), target);
  // The list is searched by name because the project is called "imported.HDP", although the file
  // under it is "imported.wav".
  ProjektInfo* project = nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (std::strcmp(p->pi_Name, "imported.HDP") == 0) project = p;
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->pi_Length, 3000);
  EXPECT_EQ(project->pi_Rate, 44100);
  // The project's samples are the WAV's: read back by sox, they are the file's bytes.
  const std::string back = dir_ + "/back.raw";
  // Strips the header again and writes signed 16-bit little-endian samples, the layout of the
  // source, so the two files can be compared byte for byte.
  ASSERT_EQ(std::system(("sox '" + target + "' -t raw -e signed -b 16 -L '" + back + "'").c_str()), 0);
  EXPECT_EQ(host::test::ReadWholeFile(back), bytes);
  EXPECT_EQ(host::test::ReadWholeFile(raw), bytes) << "the source was changed";
  host::test::TakeMessageBoxRecords();

  // An empty file, and one byte taken as 16-bit samples: the message, and
  // no file made, listed or changed.
  const struct {
    const char* name;
    std::string content;
    // An empty file is refused before the format question. One byte is too short only once the
    // format makes a sample two bytes long, so there the question comes first.
    bool asksFormat;
  } refused[] = {{"empty.pcm", "", false}, {"one.pcm", std::string(1, '\x7f'), true}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name;
    host::test::WriteWholeFile(path, c.content);
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) before.push_back(e.path().string());
    const std::string recent = FirstRecentFile();
    const LONG projects = g_GlobalInfo->gi_WaveProjectCount;
    host::test::TakeFileDialogRecords();
    host::test::TakeDialogRecords();
    Choose(path);
    if (c.asksFormat) answerFormat(0, false);
    Command(ID_IMPORT_RAW_AUDIO);
    // The format is asked only where there are bytes to take.
    int formatDialogs = 0;
    for (const auto& d : host::test::TakeDialogRecords()) formatDialogs += d.id == IDD_IMPORT_FORMAT;
    EXPECT_EQ(formatDialogs, c.asksFormat ? 1 : 0);
    const auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, path + "\n\nWrong file format!");
    // The one dialog is that for the source; the refusal comes before the target would be asked
    // for.
    EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u) << "a target was asked for";
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) after.push_back(e.path().string());
    // A directory iterator gives no fixed order, so both listings are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(host::test::ReadWholeFile(path), c.content);
    EXPECT_EQ(FirstRecentFile(), recent);
    EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, projects);
  }
  host::test::ResetScripts();
}

TEST_F(MediaCommandsTest, AnAbortedImportIsNotListedAndTheActionFlagsAreReset) {
  const std::string aiff = Sox("aborted.aif", "-b 16 -r 44100 -c 1");
  ASSERT_FALSE(aiff.empty());
  Choose(aiff);
  LONG runningInside = 0;
  // The user aborts while the import runs (here: while it asks the project
  // type), and the import still ends with its project.
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND dialog) {
    // The script runs in the middle of ImportAudioFile, the one moment at which ActionRunning can
    // be seen as 1. Setting ActionContinue to 0 is the abort; the button is still clicked so that
    // the dialog ends.
    runningInside = ActionRunning;
    ActionContinue = 0;
    host::test::ClickButton(dialog, 2);
  });
  const std::string before = FirstRecentFile();
  ProjektInfo* project = ImportAudioFile(nullptr);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(runningInside, 1);
  EXPECT_EQ(FirstRecentFile(), before);
  EXPECT_EQ(ActionRunning, 0);
  // If the flag stayed at 0, the next action would start out as already aborted.
  EXPECT_EQ(ActionContinue, 1);
}

// A stored virtual project that asks for its comment shows it when it is
// opened; Cancel keeps the file, OK after typing rewrites it and takes the
// check boxes into the project.
TEST_F(MediaCommandsTest, AProjectThatAsksForItsCommentShowsItWhenOpened) {
  ProjektInfo* stored = Vip("noted.vip", 8, 2);
  ASSERT_NE(stored, nullptr);
  // The status bit is set before the project is written, so that it is stored and found again on
  // the next open.
  stored->pi_Status |= PS_SHOW_COMMENT;
  const std::string vipPath = dir_ + "/noted.vip";
  ASSERT_TRUE(WriteProjectFile(stored, vipPath.c_str(), 1, 0));
  const std::string comment = ProjectCommentPath(stored);
  EXPECT_EQ(comment, dir_ + "/noted.ASC");
  host::test::WriteWholeFile(comment, "Bass take 3 is the keeper");
  // Closes the window so that the next OpenMediaFile reads the file anew. A failed ASSERT in here
  // leaves the lambda and not the test.
  auto closeIt = [&](const char* name) {
    ProjektInfo* p = FindProject(name, FIND_VIP, 0, nullptr);
    ASSERT_NE(p, nullptr);
    p->pi_Changes = p->pi_Edited = 0;
    GetProjectFrame(p)->SendMessage(WM_CLOSE, 0, 0);
    host::test::PumpUntilIdle();
  };
  closeIt("noted.vip");

  // Cancel after typing: the file and the flags stay.
  std::string shown, caption;
  host::test::PushDialogScript(IDD_PROJECT_COMMENT, [&](HWND dialog) {
    char text[256];
    GetDlgItemText(dialog, IDC_COMMENT_TEXT, text, sizeof text);
    shown = text;
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    HWND edit = GetDlgItem(dialog, IDC_COMMENT_TEXT);
    // 0 and -1 select the whole text, so the replacement takes the place of the old comment and is
    // not inserted into it.
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("typed"));
    host::test::ClickButton(dialog, IDCANCEL);
  });
  ProjektInfo* vip = OpenMediaFile(vipPath.c_str(), 1, 1, nullptr, nullptr, 0);
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(shown, "Bass take 3 is the keeper");
  EXPECT_EQ(caption, "Comment text for noted.vip");
  EXPECT_EQ(host::test::TakeDialogRecords().size(), 1u);
  EXPECT_EQ(host::test::ReadWholeFile(comment), "Bass take 3 is the keeper");
  EXPECT_TRUE(vip->pi_Status & PS_SHOW_COMMENT);
  closeIt("noted.vip");

  // OK after typing, with "Read only" ticked: the comment is written with
  // its ending zero, and the edit took the read-only state at once.
  bool readOnlyAtOnce = false;
  host::test::PushDialogScript(IDD_PROJECT_COMMENT, [&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_COMMENT_TEXT);
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Use take 4"));
    host::test::ClickButton(dialog, IDC_COMMENT_READ_ONLY);
    // The style has to be read inside the script, because the edit control no longer exists once
    // OK has closed the dialog.
    readOnlyAtOnce = (GetWindowLongPtr(edit, GWL_STYLE) & ES_READONLY) != 0;
    host::test::ClickButton(dialog, IDOK);
  });
  vip = OpenMediaFile(vipPath.c_str(), 1, 1, nullptr, nullptr, 0);
  ASSERT_NE(vip, nullptr);
  EXPECT_TRUE(readOnlyAtOnce);
  // Ten characters and the ending zero make 11 bytes; the explicit length keeps that zero in the
  // expected string.
  EXPECT_EQ(host::test::ReadWholeFile(comment), std::string("Use take 4", 11));
  EXPECT_TRUE(vip->pi_Status & PS_COMMENT_READ_ONLY);
  EXPECT_TRUE(vip->pi_Status & PS_SHOW_COMMENT);
  host::test::TakeDialogRecords();

  // OK without typing leaves the file as it is; unticking "Show on start"
  // means the next open shows nothing.
  const std::string before = host::test::ReadWholeFile(comment);
  host::test::PushDialogScript(IDD_PROJECT_COMMENT, [&](HWND dialog) {
    // CheckDlgButton changes the box without the click notification that ClickButton stands for,
    // so the new state has to be read when OK is handled.
    CheckDlgButton(dialog, IDC_COMMENT_SHOW_ON_START, BST_UNCHECKED);
    host::test::ClickButton(dialog, IDOK);
  });
  EXPECT_EQ(RunProjectComment(vip), IDOK);
  EXPECT_EQ(host::test::ReadWholeFile(comment), before);
  EXPECT_FALSE(vip->pi_Status & PS_SHOW_COMMENT);
  // The cleared bit must reach the file before the project is closed, since the next open takes
  // the status from there.
  ASSERT_TRUE(WriteProjectFile(vip, vipPath.c_str(), 1, 0));
  closeIt("noted.vip");
  host::test::TakeDialogRecords();
  ASSERT_NE(OpenMediaFile(vipPath.c_str(), 1, 1, nullptr, nullptr, 0), nullptr);
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
}

// A comment that cannot be written is reported with the file and why; the
// dialog stays open with the typed text, so Cancel still leaves the flags
// as they were, and a second OK once the file can be written saves it.
TEST_F(MediaCommandsTest, ACommentThatCannotBeWrittenIsReportedAndTheTextStays) {
  ProjektInfo* vip = Vip("blocked.vip", 8, 2);
  ASSERT_NE(vip, nullptr);
  const std::string comment = ProjectCommentPath(vip);
  // A folder where the comment file would go: it cannot be written.
  ASSERT_TRUE(std::filesystem::create_directory(comment));
  host::test::TakeMessageBoxRecords();
  std::vector<host::test::MessageBoxRecord> told;
  std::string kept;
  bool stayedOpen = false;
  // The whole exchange takes place inside one modal dialog: OK fails, its message is taken, the
  // open dialog and its text are examined, and Cancel then ends it. After RunProjectComment
  // returns there would be no window left to examine.
  host::test::PushDialogScript(IDD_PROJECT_COMMENT, [&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_COMMENT_TEXT);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Mix B is louder"));
    CheckDlgButton(dialog, IDC_COMMENT_SHOW_ON_START, BST_CHECKED);
    host::test::ClickButton(dialog, IDOK);
    told = host::test::TakeMessageBoxRecords();
    stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    char text[256];
    GetDlgItemText(dialog, IDC_COMMENT_TEXT, text, sizeof text);
    kept = text;
    host::test::ClickButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(RunProjectComment(vip), IDCANCEL);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].text.find(comment), std::string::npos) << told[0].text;
  EXPECT_NE(told[0].text.find("could not be written"), std::string::npos) << told[0].text;
  EXPECT_NE(told[0].text.find("cannot be written."), std::string::npos) << told[0].text;
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(kept, "Mix B is louder");
  // The box was ticked when OK failed, yet the status is unchanged: check boxes reach the project
  // only along with a successful save.
  EXPECT_FALSE(vip->pi_Status & PS_SHOW_COMMENT);
  EXPECT_TRUE(std::filesystem::is_directory(comment));

  // Once the way is clear the same OK writes it and takes the box.
  host::test::PushDialogScript(IDD_PROJECT_COMMENT, [&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_COMMENT_TEXT);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Mix B is louder"));
    CheckDlgButton(dialog, IDC_COMMENT_SHOW_ON_START, BST_CHECKED);
    host::test::ClickButton(dialog, IDOK);
    // Taken between the two clicks, so this holds the message of the first OK alone, and the empty
    // record at the end of the test speaks for the second.
    told = host::test::TakeMessageBoxRecords();
    // The empty folder that blocked the path is removed while the dialog is open, so the second OK
    // finds the way free and needs no retyping.
    std::filesystem::remove(comment);
    host::test::ClickButton(dialog, IDOK);
  });
  EXPECT_EQ(RunProjectComment(vip), IDOK);
  EXPECT_EQ(told.size(), 1u);
  // Fifteen characters and the ending zero.
  EXPECT_EQ(host::test::ReadWholeFile(comment), std::string("Mix B is louder", 16));
  EXPECT_TRUE(vip->pi_Status & PS_SHOW_COMMENT);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  host::test::TakeDialogRecords();
}

// Videos, Windows Media, MP3 and AIFF files have no reader here: dropped on
// a virtual project (also on the bar above its tracks, where a video would
// become the project's video) each is refused with the message of a file
// the program cannot read, the project's video stays as it was, and the
// wave file dropped with them is still placed. Other unknown files are
// passed over.
TEST_F(MediaCommandsTest, DroppedMediaWithoutAReaderAreRefusedAndTheOthersStillPlaced) {
  ProjektInfo* vip = Vip("video.vip", 8, 2);
  ASSERT_NE(vip, nullptr);
  // A link is set beforehand so that a video taken over, or a link cleared, by one of the drops
  // would be seen.
  std::strcpy(vip->pi_VideoFile, "linked.avi");
  const std::string aiff = Sox("song.aif", "-b 16 -r 44100 -c 1");
  ASSERT_FALSE(aiff.empty());
  std::vector<std::string> refused = {dir_ + "/clip.avi", dir_ + "/clip.MOV", dir_ + "/song.wma", dir_ + "/song.mp3",
                                      aiff};
  // Stops before the last name, the AIFF, which keeps the real sound made by sox. The explicit
  // length of 16 is needed because the header holds zero bytes, and a plain C string would end
  // after its first five characters.
  for (size_t i = 0; i + 1 < refused.size(); ++i)
    host::test::WriteWholeFile(refused[i], std::string("RIFF\x10\0\0\0AVI LIST", 16) + std::string(200, 'x'));
  const std::string notes = dir_ + "/notes.txt";
  host::test::WriteWholeFile(notes, "just text");
  const std::string wav = MonoWav("after.wav");
  ASSERT_FALSE(wav.empty());

  LONG p = 0;
  const POINT onTrack = PointOnTrack(vip, 0, &p);
  const DisplayInfo& di = Track(vip, 0)->si_Displays[0];
  // Five pixels above the top of the first track, which puts the point on the bar.
  const POINT onBar{onTrack.x, di.di_Top - 5};
  for (const POINT at : {onBar, onTrack}) {
    host::test::TakeMessageBoxRecords();
    const bool track = at.y == onTrack.y;
    std::vector<std::string> files = refused;
    files.push_back(notes);
    // The wave joins the files on the track pass alone, after all the refused ones, so its
    // placement shows that the refusals did not end the drop.
    if (track) files.push_back(wav);
    const size_t objectsBefore = Objects(Track(vip, 0)).size();
    ASSERT_TRUE(host::test::DropFiles(GetProjectView(vip)->m_hWnd, at, files));
    host::test::PumpUntilIdle();
    const auto boxes = host::test::TakeMessageBoxRecords();
    // One message per refused file, in the order of the drop. As the text file was dropped too,
    // the equal count also shows that it raised none.
    ASSERT_EQ(boxes.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_EQ(boxes[i].text, refused[i] + "\n\nWrong file format!");
    EXPECT_STREQ(vip->pi_VideoFile, "linked.avi");
    if (track) {
      EXPECT_EQ(Objects(Track(vip, 0)).size(), objectsBefore + 1);
    }
  }
}

}  // namespace
