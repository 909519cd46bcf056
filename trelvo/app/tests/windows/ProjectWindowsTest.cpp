// Project windows in one running application, headless: a WAV file opened
// by name shows in a window with its waveform, the space key and the middle
// button play it on the file device, and windows close with the save
// question where it applies. Also the media-open dispatch and the session
// file reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Time.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Scripted.h"
#include "trelvo/store/tests/RamProjectParams.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VipLinks.h"

CVex4App gApp;

namespace {

using host::test::PumpUntil;

std::string gDir;

// The application runs once for the whole binary, as in the program.
class RunningApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    gDir = host::test::MakeTempFolder("windows");
    setenv("HOST_AUDIO_OUT", (gDir + "/out.wav").c_str(), 1);
    host::CopyBounded(ProfilePath(), kProfilePathSize, (gDir + "/trelvo.ini").c_str());
    ASSERT_TRUE(AfxWinInit(GetModuleHandle(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL));
    ASSERT_TRUE(gApp.InitInstance());
  }
  void TearDown() override {
    if (CWnd* main = gApp.m_pMainWnd) main->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    for (int i = 0; i < 50 && host::test::PumpUntilIdle(); ++i) {
    }
    gApp.ExitInstance();
  }
};
const auto* gEnvironment = ::testing::AddGlobalTestEnvironment(new RunningApplication);

void Pump() { host::test::PumpUntilIdle(); }

std::string MakeWav(const std::string& name) {
  const std::string path = gDir + "/" + name;
  const std::string cmd = "sox -n -b 16 -r 44100 -c 2 '" + path + "' synth 0.5 sine 440 sine 660 gain -3";
  return std::system(cmd.c_str()) == 0 ? path : std::string();
}

// The played output matches the file from its first frame on, and stays
// silent after its end.
void ExpectPlayedAsFile(const std::string& wav) {
  const std::string in = host::test::ReadWholeFile(wav), out = host::test::ReadWholeFile(gDir + "/out.wav");
  ASSERT_GT(in.size(), 44u);
  ASSERT_GE(out.size(), in.size());
  EXPECT_EQ(out.compare(44, in.size() - 44, in, 44, in.size() - 44), 0);
  EXPECT_EQ(out.find_first_not_of('\0', in.size()), std::string::npos);
}

// Playback has ended and the frame's timer closed its device: the file
// device writes the output file whole as it closes, and until then the file
// there is the one an earlier playback left.
bool PlayedOut() {
  return !IsPlaying() && !IsAnyUnitOpen() && host::test::ReadWholeFile(gDir + "/out.wav").size() > 44;
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST(ProjectWindowTest, AWavOpensInAWindowShowsItsWaveformAndPlaysWithSpace) {
  const std::string wav = MakeWav("take.wav");
  ASSERT_FALSE(wav.empty());
  const std::string before = host::test::ReadWholeFile(wav);
  ProjektInfo* project = OpenFileForCommandLine(wav.c_str());
  ASSERT_NE(project, nullptr);
  CVex4Doc* doc = FindProjectDocument(project);
  ASSERT_NE(doc, nullptr);
  CVex4View* view = GetProjectView(project);
  ASSERT_NE(view, nullptr);
  CFrameWnd* frame = GetProjectFrame(project);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(project->pi_Window, frame->m_hWnd);
  // Titled by the project's file name, format and length.
  EXPECT_EQ(std::string(doc->GetTitle()).rfind("take.HDP  Stereo 16 Bit 44100 Hz L: ", 0), 0u) << doc->GetTitle();
  EXPECT_NE(std::string(doc->GetTitle()).find(" - destructive"), std::string::npos);
  EXPECT_EQ(dynamic_cast<CVexMDIChildWnd*>(frame)->m_ready, 0);
  Pump();
  EXPECT_EQ(dynamic_cast<CVexMDIChildWnd*>(frame)->m_ready, 1);

  // Drawn: the left side above the upper band's zero line, the ruler above.
  // The window goes to the top left corner first, at a size of its own:
  // where the windows of the tests before put it, part of it may lie outside
  // the main window, and its first size follows the main window's.
  frame->SetWindowPos(nullptr, 0, 0, 560, 280, SWP_NOZORDER | SWP_NOACTIVATE);
  view->Invalidate(FALSE);
  view->UpdateWindow();
  EXPECT_GT(view->m_lanesDrawn, 0);
  SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels);
  const DisplayInfo& di = si->si_Displays[0];
  ASSERT_GT(di.di_Height, 20);
  int wavePixels = 0;
  for (int y = di.di_Top; y < di.di_Top + di.di_Height; ++y)
    if (host::test::WindowPixel(view->m_hWnd, di.di_Left + di.di_Width / 2, y) == Rgb(g_Colors.ForeGround)) ++wavePixels;
  EXPECT_GT(wavePixels, di.di_Height / 3);
  EXPECT_EQ(host::test::WindowPixel(view->m_hWnd, di.di_Left + 5, 3), 0xC0C0C0u);

  // Space plays it to the end on the file device.
  view->SetFocus();
  Pump();
  EXPECT_EQ(GetActiveProject(), project);
  std::remove((gDir + "/out.wav").c_str());
  host::user::KeyboardInput(VK_SPACE, true, 0x39, false, ' ', GetTickCount());
  Pump();
  host::user::KeyboardInput(VK_SPACE, false, 0x39, false, ' ', GetTickCount());
  ASSERT_TRUE(PumpUntil(PlayedOut));
  ExpectPlayedAsFile(wav);
  // A repeated key-down alone toggles nothing.
  view->SendMessage(WM_KEYDOWN, VK_SPACE, 0x40000001);
  Pump();
  EXPECT_FALSE(IsPlaying());
  view->SendMessage(WM_KEYUP, VK_SPACE, 0xC0000001);
  // The middle button is the play toggle too.
  std::remove((gDir + "/out.wav").c_str());
  view->SendMessage(WM_MBUTTONDOWN, 0, MAKELPARAM(10, 40));
  ASSERT_TRUE(PumpUntil(PlayedOut));
  ExpectPlayedAsFile(wav);

  // Opening it again only brings its window up.
  EXPECT_EQ(OpenFileForCommandLine(wav.c_str()), project);
  // A hard-disk project closes without a question; the file is as it was.
  host::test::TakeDialogRecords();
  frame->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(FindProjectDocument(project), nullptr);
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  EXPECT_EQ(host::test::ReadWholeFile(wav), before);
}

class CloseQuestionTest : public ::testing::Test {
 protected:
  // A RAM project with `changes` unsaved changes (a new project's edited
  // flag is set whatever the count).
  ProjektInfo* MakeRamProject(const char* name, LONG changes) {
    ProjectParams p = RamProjectParams(PROJECT_WAVE, 1, 1000, name, gDir, 0, 0);
    ProjektInfo* project = CreateProjekt(&p);
    if (project) project->pi_Changes = changes;
    return project;
  }
  // Closes the project's window with the requester answered by `button`
  // (0: no requester expected). True when the window went. `buttons`, when
  // given, receives the requester's button texts in id order.
  bool Close(ProjektInfo* project, int button, std::string* question, std::vector<std::string>* buttons = nullptr) {
    host::test::TakeDialogRecords();
    if (button) {
      host::test::DialogAnswer a;
      a.button = button;
      host::test::PushDialogAnswer(IDD_THREE_BUTTON_REQUESTER, a);
    }
    GetProjectFrame(project)->SendMessage(WM_CLOSE, 0, 0);
    Pump();
    auto records = host::test::TakeDialogRecords();
    if (question) {
      question->clear();
      for (const auto& r : records)
        for (const auto& c : r.controls)
          if (c.id == IDC_REQUESTER_TEXT) *question = c.text;
    }
    if (buttons) {
      buttons->clear();
      for (const auto& r : records)
        for (int id : {1, 2, 5})
          for (const auto& c : r.controls)
            if (c.id == id) buttons->push_back(c.text);
    }
    return FindProjectDocument(project) == nullptr;
  }
};

TEST_F(CloseQuestionTest, AChangedRamProjectAsksAndAFailedSaveKeepsTheWindow) {
  ProjektInfo* project = MakeRamProject("song", 1);
  ASSERT_NE(project, nullptr);
  ASSERT_NE(CreateProjectWindow(project), nullptr);
  std::string question;
  std::vector<std::string> buttons;
  EXPECT_FALSE(Close(project, 2, &question, &buttons));  // Cancel
  EXPECT_EQ(question, "Project \nsong\nwas changed and not saved!\nSave project now?");
  // The third button's text is the program's own, its accent in the code page.
  EXPECT_EQ(buttons, (std::vector<std::string>{"Save project", "Cancel", "Don\xB4t save"}));
  // "Save project" into a folder that cannot be written: the window stays.
  std::strcpy(project->pi_Folder, "/nonexistent-folder/");
  EXPECT_FALSE(Close(project, 1, nullptr));
  EXPECT_NE(project->pi_Changes, 0);
  EXPECT_TRUE(Close(project, 5, nullptr));  // Don't save
}

TEST_F(CloseQuestionTest, TemporaryUnchangedAndAbortedProjectsCloseWithoutAQuestion) {
  for (const char* name : {"Undo", "clip", "VIRTCLIP", "preview"}) {
    ProjektInfo* p = MakeRamProject(name, 3);
    ASSERT_NE(CreateProjectWindow(p), nullptr);
    std::string question;
    EXPECT_TRUE(Close(p, 0, &question)) << name;
    EXPECT_TRUE(question.empty()) << name;
  }
  // Nothing changed since it was made: its edited flag alone asks nothing.
  ProjektInfo* saved = MakeRamProject("saved", 0);
  ASSERT_NE(saved, nullptr);
  EXPECT_NE(saved->pi_Edited, 0);
  ASSERT_NE(CreateProjectWindow(saved), nullptr);
  EXPECT_TRUE(Close(saved, 0, nullptr));
  ProjektInfo* aborted = MakeRamProject("aborted", 1);
  ASSERT_NE(CreateProjectWindow(aborted), nullptr);
  ActionContinue = 0;
  EXPECT_TRUE(Close(aborted, 0, nullptr));
  ActionContinue = 1;
}

TEST(MediaOpenTest, UnknownFilesAreRefusedWithTheirName) {
  const std::string path = gDir + "/notes.txt";
  host::test::WriteWholeFile(path, "just some text, no audio");
  host::test::TakeMessageBoxRecords();
  LONG code = -1;
  EXPECT_EQ(OpenMediaFile(path.c_str(), 1, 1, nullptr, &code, 0), nullptr);
  EXPECT_EQ(code, 0);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, path + "\n\nWrong file format!");
  // A missing file yields nothing and no format message.
  EXPECT_EQ(OpenMediaFile((gDir + "/missing.wav").c_str(), 1, 0, nullptr, nullptr, 0), nullptr);
  for (const auto& b : host::test::TakeMessageBoxRecords()) EXPECT_EQ(b.text.find("Wrong file format"), std::string::npos);
  // Dropped files that are no media are passed over: nothing opens.
  HandleDroppedFiles(nullptr, POINT{0, 0}, {path});
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

TEST(MediaOpenTest, TruncatedWavFilesOpenWithinTheirDataAndKeepTheirSamples) {
  const std::string wav = MakeWav("whole.wav");
  ASSERT_FALSE(wav.empty());
  const std::string whole = host::test::ReadWholeFile(wav);
  for (size_t keep : {size_t{12}, size_t{40}, size_t{44}, whole.size() / 2}) {
    const std::string path = gDir + "/cut" + std::to_string(keep) + ".wav";
    host::test::WriteWholeFile(path, whole.substr(0, keep));
    ProjektInfo* p = OpenMediaFile(path.c_str(), 1, 1, nullptr, nullptr, 0);
    if (p) {
      // What opens holds no more than the file has.
      EXPECT_LE(static_cast<size_t>(p->pi_Length) * 4, keep) << keep;
      ASSERT_NE(FindProjectDocument(p), nullptr);
      GetProjectView(p)->UpdateWindow();
      GetProjectFrame(p)->SendMessage(WM_CLOSE, 0, 0);
      Pump();
    }
    // The samples the file holds are untouched (its header is the store's
    // to complete).
    // (whole frames of it: the store drops a partial last frame).
    const size_t head = std::min<size_t>(44, keep), frames = (keep - head) / 4 * 4;
    const std::string now = host::test::ReadWholeFile(path);
    ASSERT_GE(now.size(), head + frames) << keep;
    EXPECT_EQ(now.compare(head, frames, whole, head, frames), 0) << keep;
  }
  host::test::TakeMessageBoxRecords();
}

TEST(MediaOpenTest, CompanionNamesAndPathSplitting) {
  const std::pair<const char*, const char*> cases[] = {
      {"c:\\rec\\take.wav", "c:\\rec\\take.HDP"}, {"song.mp3", "song.HMP"}, {"song.MP3", "song.HMP"},
      {"old.hmp", "old.HMP"},                     {"noext", "noext.HDP"},   {"dir.v2/raw", "dir.v2/raw.HDP"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(CompanionProjectName(in), out) << in;
  std::string folder, name;
  SplitPathDirAndName("c:\\rec\\take.wav", &folder, &name);
  EXPECT_EQ(folder, "c:\\rec\\");
  EXPECT_EQ(name, "take.wav");
  SplitPathDirAndName("take.wav", &folder, &name);
  EXPECT_EQ(folder, "");
  EXPECT_EQ(name, "take.wav");
}

TEST(SessionFileTest, LinesGiveANameAndTenNumbersWithinTheReadersBounds) {
  SessionLine line;
  ASSERT_TRUE(ParseSessionLine("\"My Song.vip\" 0 0 -1 -1 10 400 20 300 0 1\r", &line));
  EXPECT_EQ(line.name, "My Song.vip");
  const LONG want[10] = {0, 0, -1, -1, 10, 400, 20, 300, 0, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(line.numbers[i], want[i]) << i;
  ASSERT_TRUE(ParseSessionLine("MainWindow 1 2 3 4 5 6 7 8 9 3", &line));
  EXPECT_EQ(line.name, "MainWindow");
  EXPECT_EQ(line.numbers[9], 3);
  const std::string tooLongName = std::string(248, 'a') + " 0 0 0 0 0 0 0 0 0 0";
  const std::string tooLongLine = "a " + std::string(400, '1');
  for (const std::string& bad : {std::string("\"unclosed 1 2 3 4 5 6 7 8 9 10"), std::string("few 1 2 3"),
                                 std::string(""), tooLongName, tooLongLine})
    EXPECT_FALSE(ParseSessionLine(bad, &line)) << bad.substr(0, 40);
}

TEST(SessionFileTest, TheMainWindowLineMovesTheFrameAndAnUnendedLastLineIsIgnored) {
  const std::string path = gDir + "/session.vex";
  host::test::WriteWholeFile(path, "MainWindow 0 0 -1 -1 30 630 40 470 0 1\n\"" + gDir + "/unended.txt\" 0 0 0 0 0 0 0 0 0 1");
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(RestoreWindowState(path.c_str(), 1, 0), 0);  // the main line is passed over
  EXPECT_EQ(RestoreWindowState(path.c_str(), 1, 1), 1);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ASSERT_TRUE(::GetWindowPlacement(gApp.m_pMainWnd->m_hWnd, &wp));
  EXPECT_EQ(wp.rcNormalPosition.left, 30);
  EXPECT_EQ(wp.rcNormalPosition.right, 630);
  EXPECT_EQ(wp.rcNormalPosition.top, 40);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 470);
  EXPECT_EQ(RestoreWindowState((gDir + "/none.vex").c_str(), 1, 1), 0);
}

TEST(DocCommandTest, GuardsAndTheAbortQuestion) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Sample.sp_Length = 10;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  std::strcpy(p.pp_Name, "guarded");
  ProjektInfo* wave = CreateProjekt(&p);
  ASSERT_NE(wave, nullptr);
  host::test::TakeMessageBoxRecords();
  EXPECT_TRUE(RequireWaveProjectKind(wave));
  EXPECT_FALSE(RequireVip(wave));
  EXPECT_TRUE(CheckProjectWritable(wave, 1, 0));
  wave->pi_Status |= PS_READ_ONLY;
  EXPECT_FALSE(CheckProjectWritable(wave, 1, 0));
  EXPECT_FALSE(RequireWaveProject(wave, 0));
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "This operation is only available with virtual projects!");
  EXPECT_NE(boxes[1].text.find("guarded\nis read-only!"), std::string::npos);
  EXPECT_FALSE(RequireWaveProject(nullptr, 1));
  DeleteProjekt(wave);

  // A VIP refuses changes to selected objects of a read-only hard-disk
  // project; the source check looks at every object.
  ProjectParams hd = p;
  hd.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  std::strcpy(hd.pp_Name, "source");
  ProjektInfo* source = CreateProjekt(&hd);
  ASSERT_NE(source, nullptr);
  ProjectParams vp{};
  vp.pp_Kind = PROJECT_VIP;
  vp.pp_Channels = 1;
  vp.pp_Rate = 44100;
  vp.pp_Sample.sp_Length = 1000;
  vp.pp_Sample.sp_Bits = 16;
  vp.pp_TemplateIndex = 6;
  std::strcpy(vp.pp_Name, "arrangement");
  ProjektInfo* vip = CreateProjekt(&vp);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = FirstEntry<SampleInfo>(&vip->pi_Channels);
  PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_SI = FirstEntry<SampleInfo>(&source->pi_Channels);
  o->ple_PI = source;
  o->ple_StartZeit = 0;
  o->ple_EndZeit = o->ple_SourceEnd = 10;
  o->ple_TimeStamp = -1;
  LockSample(o->ple_SI);
  InsertObjectSorted(o, track);
  source->pi_Flags |= SI_FILE;
  source->pi_Status |= PS_READ_ONLY;
  host::test::TakeMessageBoxRecords();
  EXPECT_TRUE(CheckProjectWritable(vip, 1, 0));  // the object is not selected
  EXPECT_FALSE(CheckVipSourcesWritable(vip));
  o->ple_Flags |= OF_SELECTED;
  EXPECT_FALSE(CheckProjectWritable(vip, 1, 0));
  EXPECT_FALSE(CheckProjectWritable(vip, 1, 1));  // waves only: silently
  boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& b : boxes) EXPECT_EQ(b.text, "This VIP contains selected object(s) with the \"Read only\" attribute!");
  source->pi_Status &= ~static_cast<DWORD>(PS_READ_ONLY);
  EXPECT_TRUE(CheckVipSourcesWritable(vip));
  EXPECT_FALSE(CheckVipSourcesWritable(source));
  source->pi_Flags &= ~static_cast<DWORD>(SI_FILE);
  DeleteTrackObject(track, o);
  DeleteProjekt(vip);
  DeleteProjekt(source);

  // Without a running action the abort command asks nothing.
  host::test::TakeDialogRecords();
  AbortAction();
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  {
    AbortableAction action;
    EXPECT_EQ(ActionRunning, 1);
    host::test::DialogAnswer cancel;
    cancel.button = 2;  // "&Cancel"
    host::test::PushDialogAnswer(0, cancel);
    AbortAction();
    EXPECT_EQ(ActionContinue, 0);
  }
  EXPECT_EQ(ActionRunning, 0);
  EXPECT_EQ(ActionContinue, 1);
}

// File > Open... is the application's also while a project window is active
// (the document no longer shadows it): one dialog for every file the
// program opens by name, the file opened as a project of its own, a file it
// cannot read refused by name, a cancel opening nothing.
TEST_F(CloseQuestionTest, TheOpenCommandOpensAFileAlsoWhileAProjectWindowIsActive) {
  ProjektInfo* project = MakeRamProject("active", 0);
  CVex4Doc* doc = CreateProjectWindow(project);
  ASSERT_NE(doc, nullptr);
  Pump();
  const std::string wav = gDir + "/opened.wav";
  ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 1 '" + wav + "' synth 0.1 sine 440 >/dev/null 2>&1").c_str()), 0);
  const std::string text = gDir + "/opened.txt";
  host::test::WriteWholeFile(text, "no audio here");
  auto open = [&](const std::string& path, bool ok) {
    host::test::FileDialogAnswer a;
    a.ok = ok;
    a.files = {path};
    host::test::PushFileDialogAnswer(a);
    host::test::TakeFileDialogRecords();
    EXPECT_TRUE(gApp.m_pMainWnd->OnCmdMsg(ID_FILE_OPEN, CN_COMMAND, nullptr, nullptr));
    Pump();
    auto records = host::test::TakeFileDialogRecords();
    EXPECT_EQ(records.size(), 1u);
    if (!records.empty()) {
      EXPECT_EQ(records[0].title, "Load Project...");
      for (const char* pattern : {"*.vip", "*.hdp", "*.rap", "*.wav"})
        EXPECT_NE(records[0].filter.find(pattern), std::string::npos) << pattern;
    }
  };
  open(wav, false);
  EXPECT_EQ(FindProject("opened.wav", FIND_WAVE, 0, nullptr), nullptr) << "a cancelled dialog opens nothing";
  open(wav, true);
  ProjektInfo* opened = FindProject("opened.wav", FIND_WAVE, 0, nullptr);
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(opened, project);
  EXPECT_NE(FindProjectDocument(opened), nullptr) << "the file opens in a window of its own";
  host::test::TakeMessageBoxRecords();
  open(text, true);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, text + "\n\nWrong file format!");
  EXPECT_TRUE(Close(opened, 0, nullptr));
  EXPECT_TRUE(Close(project, 0, nullptr));
}

TEST_F(CloseQuestionTest, TheWheelScrollsAndZoomsTheSectionButNotWhilePlaying) {
  ProjektInfo* project = MakeRamProject("wheel", 0);
  ASSERT_NE(CreateProjectWindow(project), nullptr);
  DisplayInfo& di = FirstEntry<SampleInfo>(&project->pi_Channels)->si_Displays[0];
  EXPECT_EQ(di.di_FirstSample, 0);
  EXPECT_EQ(di.di_LastSample, 1000);
  EXPECT_TRUE(DoMouseWheel(project, 120, false, true));  // Ctrl: zoom in around the cursor at 0
  EXPECT_EQ(di.di_FirstSample, 0);
  EXPECT_EQ(di.di_LastSample, 500);
  EXPECT_TRUE(DoMouseWheel(project, -120, false, false));  // toward the user: right by a twelfth
  EXPECT_EQ(di.di_FirstSample, 41);
  EXPECT_TRUE(DoMouseWheel(project, 120, false, false));
  EXPECT_EQ(di.di_FirstSample, 0);
  EXPECT_FALSE(DoMouseWheel(project, 0, false, false));
  SetPlaying(1);
  EXPECT_FALSE(DoMouseWheel(project, 120, false, false));
  SetPlaying(0);
  // Space and K reach the key handler; other keys clear K.
  EXPECT_FALSE(DoKeyDown(project, 'K', 1, 0, nullptr));
  EXPECT_TRUE(IsKHeld());
  EXPECT_FALSE(DoKeyDown(project, 'A', 1, 0, nullptr));
  EXPECT_FALSE(IsKHeld());
  EXPECT_TRUE(DoKeyUp(project, VK_SPACE, 1, 0));
  EXPECT_TRUE(TakeSpaceReleased());
  EXPECT_TRUE(DoKeyUp(project, VK_SPACE, 1, kKeyRepeatFlag));
  EXPECT_FALSE(TakeSpaceReleased());
  EXPECT_FALSE(DoKeyDown(nullptr, VK_SPACE, 1, 0, nullptr));
  EXPECT_TRUE(Close(project, 0, nullptr));
}

// The destructive editing mode switched from a project's window: the
// reopened project (the VIP, then the wave project again) takes the old
// window's place, section and range.
TEST(WaveEditModeTest, TheReopenedProjectTakesTheOldWindowsPlace) {
  const std::string wav = MakeWav("modes.wav");
  ASSERT_FALSE(wav.empty());
  ProjektInfo* wave = OpenFileForCommandLine(wav.c_str());
  ASSERT_NE(wave, nullptr);
  Pump();
  CFrameWnd* frame = GetProjectFrame(wave);
  ASSERT_NE(frame, nullptr);
  frame->SetWindowPos(nullptr, 13, 17, 411, 263, SWP_NOZORDER);
  RECT before{};
  frame->GetWindowRect(&before);
  wave->pi_RangeInfo.ri_Left = 1000;
  wave->pi_RangeInfo.ri_Right = 3000;
  const LONG display = wave->pi_CurrentDisplay;
  DisplayInfo& shown = FirstEntry<SampleInfo>(&wave->pi_Channels)->si_Displays[display];
  shown.di_FirstSample = 500;
  shown.di_LastSample = 9000;
  ItemState state(ID_DESTRUCTIVE_WAVE_EDIT_MODE);
  ASSERT_TRUE(
      FindProjectDocument(wave)->OnCmdMsg(ID_DESTRUCTIVE_WAVE_EDIT_MODE, CN_UPDATE_COMMAND_UI, &state, nullptr));
  EXPECT_EQ(state.checked, 1);

  auto expectInPlace = [&](ProjektInfo* p) {
    ASSERT_NE(p, nullptr);
    CFrameWnd* now = GetProjectFrame(p);
    ASSERT_NE(now, nullptr);
    RECT after{};
    now->GetWindowRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1000);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, 3000);
    const DisplayInfo& di = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[p->pi_CurrentDisplay];
    EXPECT_EQ(di.di_FirstSample, 500);
    EXPECT_EQ(di.di_LastSample, 9000);
  };
  // Into the VIP mode: the wave project's window goes, its VIP's comes.
  ASSERT_TRUE(FindProjectDocument(wave)->OnCmdMsg(ID_DESTRUCTIVE_WAVE_EDIT_MODE, CN_COMMAND, nullptr, nullptr));
  Pump();
  ProjektInfo* vip = g_CurrentProject;
  ASSERT_TRUE(IsValidVip(vip));
  EXPECT_NE(vip->pi_Status & PS_STANDS_FOR_WAVE, 0u);
  expectInPlace(vip);
  ItemState vipState(ID_DESTRUCTIVE_WAVE_EDIT_MODE);
  ASSERT_TRUE(
      FindProjectDocument(vip)->OnCmdMsg(ID_DESTRUCTIVE_WAVE_EDIT_MODE, CN_UPDATE_COMMAND_UI, &vipState, nullptr));
  EXPECT_EQ(vipState.checked, 0);

  // And back to destructive editing.
  ASSERT_TRUE(FindProjectDocument(vip)->OnCmdMsg(ID_DESTRUCTIVE_WAVE_EDIT_MODE, CN_COMMAND, nullptr, nullptr));
  Pump();
  EXPECT_FALSE(IsValidVip(vip));
  ProjektInfo* again = g_CurrentProject;
  ASSERT_TRUE(IsValidWaveProject(again));
  EXPECT_NE(again->pi_Status & PS_DESTRUCTIVE_MODE, 0u);
  EXPECT_EQ(again->pi_Status & PS_STANDS_FOR_WAVE, 0u);
  expectInPlace(again);
  // The next window is placed by itself again.
  ProjektInfo* other = OpenFileForCommandLine(MakeWav("other.wav").c_str());
  ASSERT_NE(other, nullptr);
  RECT elsewhere{};
  GetProjectFrame(other)->GetWindowRect(&elsewhere);
  EXPECT_FALSE(elsewhere.left == before.left && elsewhere.top == before.top && elsewhere.right == before.right);
  for (ProjektInfo* p : {other, again}) {
    GetProjectFrame(p)->SendMessage(WM_CLOSE, 0, 0);
    Pump();
  }
}

// A project that closes leaves no record unit naming it; units of other
// projects keep theirs.
TEST_F(CloseQuestionTest, ClosingAProjectClearsTheRecordUnitsThatNameIt) {
  ProjektInfo* take = MakeRamProject("take", 0);
  ProjektInfo* kept = MakeRamProject("kept", 0);
  ASSERT_NE(take, nullptr);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(CreateProjectWindow(take), nullptr);
  AudioInUnit& unit = g_AudioInUnits[5];
  AudioInUnit& other = g_AudioInUnits[6];
  unit.ru_Take[1] = take;
  unit.ru_SI[1] = FirstEntry<SampleInfo>(&take->pi_Channels);
  unit.ru_OverviewSI[1] = unit.ru_SI[1];
  unit.ru_Vip = take;
  other.ru_Take[0] = kept;
  other.ru_SI[0] = FirstEntry<SampleInfo>(&kept->pi_Channels);
  EXPECT_TRUE(Close(take, 0, nullptr));
  EXPECT_EQ(unit.ru_Take[1], nullptr);
  EXPECT_EQ(unit.ru_SI[1], nullptr);
  EXPECT_EQ(unit.ru_OverviewSI[1], nullptr);
  EXPECT_EQ(unit.ru_Vip, nullptr);
  EXPECT_EQ(other.ru_Take[0], kept);
  EXPECT_NE(other.ru_SI[0], nullptr);
  other.ru_Take[0] = nullptr;
  other.ru_SI[0] = nullptr;
  DeleteProjekt(kept);
}

TEST(SessionFileTest, LoadSessionReadsTheChosenFileWithBothFlags) {
  const std::string path = gDir + "/chosen.vex";
  host::test::WriteWholeFile(path, "mainwindow 0 0 -1 -1 50 650 60 480 0 1\n");
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  gApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_LOAD_SESSION, 0);
  host::test::FileDialogAnswer pick;
  pick.files = {path};
  host::test::PushFileDialogAnswer(pick);
  gApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_LOAD_SESSION, 0);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ASSERT_TRUE(::GetWindowPlacement(gApp.m_pMainWnd->m_hWnd, &wp));
  EXPECT_EQ(wp.rcNormalPosition.left, 50);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 480);
  EXPECT_EQ(GetIniCString("Paths", "SessionDirectory", ""), gDir + "/");
}

// A saved session names the main window and each project window with its
// placement; loading it reopens a closed project where its window stood. A
// write that fails is reported and leaves no file.
TEST(SessionFileTest, SaveSessionWritesWhatLoadSessionReopens) {
  const std::string wav = MakeWav("my take.wav");
  ASSERT_FALSE(wav.empty());
  ProjektInfo* project = OpenFileForCommandLine(wav.c_str());
  ASSERT_NE(project, nullptr);
  CFrameWnd* frame = GetProjectFrame(project);
  ASSERT_NE(frame, nullptr);
  WINDOWPLACEMENT placed{};
  placed.length = sizeof placed;
  ASSERT_TRUE(::GetWindowPlacement(frame->m_hWnd, &placed));
  placed.showCmd = SW_SHOWNORMAL;
  placed.rcNormalPosition = {30, 40, 330, 240};
  ASSERT_TRUE(::SetWindowPlacement(frame->m_hWnd, &placed));
  const std::string file = GetProjectFileName(project);
  Pump();

  const std::string session = gDir + "/saved.vex";
  host::test::FileDialogAnswer pick;
  pick.files = {session};
  host::test::PushFileDialogAnswer(pick);
  host::test::TakeMessageBoxRecords();
  gApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_SAVE_SESSION, 0);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  const std::string text = host::test::ReadWholeFile(session);
  EXPECT_EQ(text.rfind("MainWindow ", 0), 0u) << text;
  const size_t at = text.find("\"" + file + "\" ");
  ASSERT_NE(at, std::string::npos) << text;
  SessionLine line;
  ASSERT_TRUE(ParseSessionLine(text.substr(at, text.find('\n', at) - at), &line));
  EXPECT_EQ(line.name, file);
  EXPECT_EQ(line.numbers[4], 30);  // left, right, top, bottom
  EXPECT_EQ(line.numbers[5], 330);
  EXPECT_EQ(line.numbers[6], 40);
  EXPECT_EQ(line.numbers[7], 240);
  EXPECT_EQ(GetIniCString("Paths", "SessionDirectory", ""), gDir + "/");

  frame->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  ASSERT_EQ(FindProjectDocument(project), nullptr);
  pick.files = {session};
  host::test::PushFileDialogAnswer(pick);
  gApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_LOAD_SESSION, 0);
  Pump();
  ProjektInfo* reopened = nullptr;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (file == GetProjectFileName(p)) reopened = p;
  ASSERT_NE(reopened, nullptr);
  // The window that shows it (its own, or the one the workspace rule gives
  // it) stands where the session put it.
  CFrameWnd* again = nullptr;
  for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
      if (CFrameWnd* f = GetProjectFrame(p)) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        if (::GetWindowPlacement(f->m_hWnd, &wp) && wp.rcNormalPosition.left == 30 &&
            wp.rcNormalPosition.bottom == 240)
          again = f;
      }
  ASSERT_NE(again, nullptr);

  // Into a folder that does not exist: the message, no file.
  const std::string nowhere = gDir + "/no such folder/s.vex";
  pick.files = {nowhere};
  host::test::PushFileDialogAnswer(pick);
  gApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_SAVE_SESSION, 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("could not be written"), std::string::npos) << boxes[0].text;
  EXPECT_TRUE(host::test::ReadWholeFile(nowhere).empty());
  again->SendMessage(WM_CLOSE, 0, 0);
  Pump();
}

}  // namespace

namespace {

// The new-project command with the window rules of the run-time state.
class NewProjectWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_RunTimeState &= ~static_cast<DWORD>(RTS_NO_WAVE_WINDOWS | RTS_FOR_VIP | RTS_WAVES_INTO_VIP |
                                          RTS_VISIBLE_WAVES_INTO_VIP | RTS_NO_VIP_FOR_WAVES);
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      // A VIP made for a wave project takes that project down with it.
      if (!IsValidWaveProject(*it) && !IsValidVip(*it)) continue;
      if (CFrameWnd* frame = GetProjectFrame(*it)) {
        frame->SendMessage(WM_CLOSE, 0, 0);
        Pump();
      } else if (FindProjectDocument(*it) == nullptr) {
        DeleteProjekt(*it);
      }
    }
  }
  ProjektInfo* New(LONG kind, LONG visible, DWORD createFlags, const char* name) {
    ProjectParams p =
        RamProjectParams(kind, kind == PROJECT_VIP ? 2 : 1, 1000, name, gDir, kind == PROJECT_VIP ? 6 : 0, visible);
    p.pp_CreateFlags = createFlags;
    ProjektInfo* project = CreateProjectThroughCommand(&p);
    if (project) made_.push_back(project);
    return project;
  }
  std::vector<ProjektInfo*> made_;
};

TEST_F(NewProjectWindowTest, WindowRulesForNewWaveProjects) {
  ProjektInfo* hidden = New(PROJECT_WAVE, 0, 0, "hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(FindProjectDocument(hidden), nullptr);
  EXPECT_EQ(FindVipOfWaveProject(hidden), nullptr);

  ProjektInfo* shown = New(PROJECT_WAVE, 1, 0, "shown");
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(GetProjectFrame(shown), nullptr);

  g_RunTimeState |= RTS_NO_WAVE_WINDOWS;
  ProjektInfo* none = New(PROJECT_WAVE, 1, 0, "suppressed");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(FindProjectDocument(none), nullptr);
  g_RunTimeState &= ~static_cast<DWORD>(RTS_NO_WAVE_WINDOWS);

  // Into a new VIP: the VIP gets the window, the wave project none.
  g_RunTimeState |= RTS_WAVES_INTO_VIP;
  ProjektInfo* inside = New(PROJECT_WAVE, 1, 0, "inside");
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(FindProjectDocument(inside), nullptr);
  ProjektInfo* vip = FindVipOfWaveProject(inside);
  ASSERT_NE(vip, nullptr);
  made_.push_back(vip);
  EXPECT_NE(GetProjectFrame(vip), nullptr);
  // A window asked for the wave project itself brings up its VIP instead.
  EXPECT_EQ(CreateProjectWindow(inside), nullptr);
  EXPECT_EQ(FindProjectDocument(inside), nullptr);

  // With no VIP for new wave projects either, it appears nowhere.
  g_RunTimeState |= RTS_NO_VIP_FOR_WAVES;
  ProjektInfo* nowhere = New(PROJECT_WAVE, 1, 0, "nowhere");
  ASSERT_NE(nowhere, nullptr);
  EXPECT_EQ(FindProjectDocument(nowhere), nullptr);
  EXPECT_EQ(FindVipOfWaveProject(nowhere), nullptr);
}

TEST_F(NewProjectWindowTest, VirtualProjectsWithAndWithoutWindows) {
  ProjektInfo* bare = New(PROJECT_VIP, 1, NPF_NO_WINDOW, "bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(FindProjectDocument(bare), nullptr);

  ProjektInfo* shown = New(PROJECT_VIP, 1, 0, "arranged");
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(GetProjectFrame(shown), nullptr);
  EXPECT_FALSE(::IsIconic(GetProjectFrame(shown)->m_hWnd));

  ProjektInfo* minimised = New(PROJECT_VIP, 0, 0, "minimised");
  ASSERT_NE(minimised, nullptr);
  ASSERT_NE(GetProjectFrame(minimised), nullptr);
  EXPECT_TRUE(::IsIconic(GetProjectFrame(minimised)->m_hWnd));
}

TEST_F(NewProjectWindowTest, TrackEffectCommandsActOnTheCurrentTrack) {
  ProjektInfo* vip = New(PROJECT_VIP, 1, 0, "effects");
  ASSERT_NE(vip, nullptr);
  CVex4Doc* doc = FindProjectDocument(vip);
  ASSERT_NE(doc, nullptr);
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  SampleInfo* second = NextEntry(first);
  ASSERT_NE(second, nullptr);
  second->si_Effects.te_Eq[1].eb_Gain = 3.0f;
  SelectTrack(vip, 1);
  EXPECT_TRUE(doc->OnCmdMsg(ID_COPY_TRACK_EFFECTS, CN_COMMAND, nullptr, nullptr));
  SelectTrack(vip, 0);
  EXPECT_TRUE(doc->OnCmdMsg(ID_PASTE_TRACK_EFFECTS, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(first->si_Effects.te_Eq[1].eb_Gain, 3.0f);
  EXPECT_TRUE(doc->OnCmdMsg(ID_RESET_TRACK_EFFECTS, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(first->si_Effects.te_Eq[1].eb_Gain, 0.0f);
  EXPECT_EQ(second->si_Effects.te_Eq[1].eb_Gain, 3.0f);
}

// A virtual project's sync settings become current when its view gets the
// focus.
TEST_F(NewProjectWindowTest, FocusingAVirtualProjectSelectsItsSyncSettings) {
  const ProgramSettings saved = g_Settings;
  ProjektInfo* a = New(PROJECT_VIP, 1, 0, "sync a");
  ProjektInfo* b = New(PROJECT_VIP, 1, 0, "sync b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const struct {
    ProjektInfo* project;
    SHORT bpm;
    LONG offset;
  } cases[] = {{a, 90, 1000}, {b, 140, 2000}, {a, 90, 1000}};
  GetProjectFileState(a)->pf_Sync.ps_Bpm = 90;
  GetProjectFileState(a)->pf_Sync.ps_SmpteOffset = 1000;
  GetProjectFileState(b)->pf_Sync.ps_Bpm = 140;
  GetProjectFileState(b)->pf_Sync.ps_SmpteOffset = 2000;
  for (const auto& c : cases) {
    CVex4View* view = GetProjectView(c.project);
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    Pump();
    EXPECT_EQ(GetActiveProject(), c.project);
    EXPECT_EQ(g_Settings.SyncBPM, c.bpm) << c.project->pi_Name;
    EXPECT_EQ(g_Settings.SyncSMPTEOffset, c.offset) << c.project->pi_Name;
  }
  g_Settings = saved;
}

// A menu like the document menu: a file menu with a separator and a window
// menu that takes the window list.
HMENU MakeDocumentMenu() {
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), window = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 33000, "&Text Comments...");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, 32803, "&Import Audio...");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(window, MF_STRING, ID_WINDOW_CASCADE, "&Cascade");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
  return bar;
}

TEST_F(NewProjectWindowTest, TheDocumentMenuGoesOntoEveryProjectWindowAndReplacesTheOldOne) {
  auto* main = dynamic_cast<CMainFrame*>(gApp.m_pMainWnd);
  ASSERT_NE(main, nullptr);
  CVexMultiDocTemplate* projects = GetProjectTemplate();
  HMENU saved = projects->m_hMenuShared;
  ProjektInfo* a = New(PROJECT_VIP, 1, 0, "menu a");
  ProjektInfo* b = New(PROJECT_WAVE, 1, 0, "menu b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  auto sharedOf = [](ProjektInfo* p) { return dynamic_cast<CMDIChildWnd*>(GetProjectFrame(p))->m_hMenuShared; };

  HMENU first = MakeDocumentMenu();
  main->SetDocumentMenu(first);
  EXPECT_EQ(projects->m_hMenuShared, first);
  EXPECT_EQ(sharedOf(a), first);
  EXPECT_EQ(sharedOf(b), first);
  EXPECT_EQ(::GetMenu(main->m_hWnd), first);

  // A second menu replaces it everywhere, with the hidden commands and the
  // separator left alone taken out; the first is destroyed.
  SetMenuConfig({33000});
  HMENU second = MakeDocumentMenu();
  main->SetDocumentMenu(second);
  SetMenuConfig({});
  EXPECT_FALSE(::IsMenu(first));
  EXPECT_EQ(sharedOf(a), second);
  EXPECT_EQ(sharedOf(b), second);
  EXPECT_EQ(::GetMenu(main->m_hWnd), second);
  HMENU file = ::GetSubMenu(second, 0);
  ASSERT_EQ(::GetMenuItemCount(file), 1);
  EXPECT_EQ(::GetMenuItemID(file, 0), 32803u);
  // The window list moved into it: both windows are listed.
  int listed = 0;
  HMENU windows = ::GetSubMenu(second, 1);
  for (int i = 0; i < ::GetMenuItemCount(windows); ++i)
    if (::GetMenuItemID(windows, i) > 65279 && ::GetMenuItemID(windows, i) != static_cast<UINT>(-1)) ++listed;
  EXPECT_GE(listed, 2);
  // Activating the other window shows the same menu; setting it again keeps it.
  main->MDIActivate(GetProjectFrame(a));
  EXPECT_EQ(::GetMenu(main->m_hWnd), second);
  main->SetDocumentMenu(second);
  EXPECT_TRUE(::IsMenu(second));

  // The frames go back to the template's own menu.
  for (POSITION pos = projects->GetFirstDocPosition(); pos;)
    if (auto* doc = dynamic_cast<CVex4Doc*>(projects->GetNextDoc(pos)))
      if (auto* child = dynamic_cast<CMDIChildWnd*>(doc->m_frame)) child->m_hMenuShared = saved;
  projects->m_hMenuShared = saved;
  ::SendMessage(main->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(main->m_hMenuDefault),
                reinterpret_cast<LPARAM>(main->GetWindowMenuPopup(main->m_hMenuDefault)));
  ::DestroyMenu(second);
}

// A virtual project of its own has the virtual-project icon (resource
// 148); wave projects and virtual projects made to show new wave projects
// have the template's.
TEST_F(NewProjectWindowTest, VirtualProjectWindowsOfTheirOwnUseTheirIcon) {
  ProjektInfo* vip = New(PROJECT_VIP, 1, 0, "icon vip");
  ProjektInfo* wave = New(PROJECT_WAVE, 1, 0, "icon wave");
  g_RunTimeState |= RTS_WAVES_INTO_VIP;
  ProjektInfo* forWaves = New(PROJECT_VIP, 1, 0, "icon for waves");
  g_RunTimeState &= ~static_cast<DWORD>(RTS_WAVES_INTO_VIP);
  const struct {
    ProjektInfo* project;
    UINT resource;
  } cases[] = {{vip, kVipWindowResource}, {wave, kProjectTemplateResource}, {forWaves, kProjectTemplateResource}};
  for (const auto& c : cases) {
    ASSERT_NE(c.project, nullptr);
    CFrameWnd* frame = GetProjectFrame(c.project);
    ASSERT_NE(frame, nullptr) << c.project->pi_Name;
    EXPECT_EQ(frame->m_nIDHelp, c.resource) << c.project->pi_Name;
    EXPECT_EQ(reinterpret_cast<HICON>(::GetClassLongPtr(frame->m_hWnd, GCLP_HICON)),
              ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(c.resource)))
        << c.project->pi_Name;
  }
}

// A new window cuts the names of the window list after the extension of
// their file names.
TEST_F(NewProjectWindowTest, ANewWindowShortensTheWindowListNames) {
  ProjektInfo* first = New(PROJECT_VIP, 1, 0, "list first");
  ASSERT_NE(first, nullptr);
  FindProjectDocument(first)->SetTitle("take.wav [Trelvo Wave Project]");
  ProjektInfo* second = New(PROJECT_VIP, 1, 0, "list second");
  ASSERT_NE(second, nullptr);
  auto* main = dynamic_cast<CMainFrame*>(gApp.m_pMainWnd);
  HMENU windows = main->GetWindowMenuPopup(::GetMenu(main->m_hWnd));
  ASSERT_NE(windows, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < ::GetMenuItemCount(windows); ++i) {
    const UINT id = ::GetMenuItemID(windows, i);
    if (id <= 65279 || id == static_cast<UINT>(-1)) continue;
    char text[256];
    ::GetMenuString(windows, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    names.push_back(text);
  }
  const auto suffix = std::find_if(names.begin(), names.end(), [](const std::string& n) {
    return n.find("[Trelvo") != std::string::npos;
  });
  EXPECT_EQ(suffix, names.end());
  const auto cut = std::find_if(names.begin(), names.end(), [](const std::string& n) {
    return n.size() >= 8 && n.compare(n.size() - 8, 8, "take.wav") == 0;
  });
  EXPECT_NE(cut, names.end());
}

// Command 57648 is the new-project command: it builds what the parameters
// describe, and without parameters it makes no second window onto the
// active project.
TEST_F(NewProjectWindowTest, TheNewProjectCommandBuildsFromTheParameters) {
  ProjektInfo* open = New(PROJECT_VIP, 1, 0, "command open");
  ASSERT_NE(open, nullptr);
  CWnd* main = gApp.m_pMainWnd;
  main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
  Pump();
  CVex4Doc* doc = FindProjectDocument(open);
  ASSERT_NE(doc, nullptr);
  int views = 0;
  for (POSITION pos = doc->GetFirstViewPosition(); pos; doc->GetNextView(pos)) ++views;
  EXPECT_EQ(views, 1);

  ProjectParams p{};
  p.pp_Kind = PROJECT_VIP;
  p.pp_Channels = 2;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 1000;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  p.pp_Visible = 1;
  p.pp_TemplateIndex = 6;
  std::strcpy(p.pp_Name, "command new");
  std::strcpy(p.pp_Folder, (gDir + "/").c_str());
  GlobalNewProjekt = &p;
  main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
  ProjektInfo* made = GlobalNewProjektResult;
  GlobalNewProjekt = nullptr;
  GlobalNewProjektResult = nullptr;
  ASSERT_NE(made, nullptr);
  made_.push_back(made);
  EXPECT_NE(GetProjectFrame(made), nullptr);
}

}  // namespace
