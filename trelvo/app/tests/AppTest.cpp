// The program driven as a user would, headless: start-up in its order,
// the main frame with its bars, panes and timer, commands, worker messages,
// refusals while recording, and the shut-down that writes the settings.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdint>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <string>
#include <thread>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/gdi/Palettes.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Registry.h"
#include "host/mm/WaveOut.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Scripted.h"
#include "trelvo/engine/MixCommands.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/tests/ShellTestSupport.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/skin/SkinBitmaps.h"
#include "trelvo/skin/TransportConsole.h"

// The program's one application object, as in the program.
CVex4App gApp;

namespace {

struct RegionCase {
  const char* text;
  LONG total;
  LONG start, length;
};

TEST(CommandLineTest, RegionArgumentsAreClampedToTheProject) {
  const RegionCase cases[] = {
      {"/REGION:0,0", 1000, 0, 1000},     {"/region:100,200", 1000, 100, 200}, {"/REGION:1500,10", 1000, 0, 10},
      {"/REGION:900,500", 1000, 900, 100}, {"/REGION:10,-5", 1000, 10, 990},    {"/REGION:250", 1000, 250, 750},
  };
  for (const RegionCase& c : cases) {
    LONG start = -1, length = -1;
    ASSERT_TRUE(ParseRegionArgument(c.text, c.total, &start, &length)) << c.text;
    EXPECT_EQ(start, c.start) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
  LONG s, n;
  EXPECT_FALSE(ParseRegionArgument("/REGIO:1,2", 1000, &s, &n));
  EXPECT_FALSE(ParseRegionArgument("song.wav", 1000, &s, &n));
}

TEST(CommandLineTest, RecentFilesAreListedByTheNamesUsersKnow) {
  EXPECT_EQ(RecentFileName("C:\\a\\take.HDP"), "C:\\a\\take.WAV");
  EXPECT_EQ(RecentFileName("C:\\a\\take.wa0"), "C:\\a\\take.HDP");
  EXPECT_EQ(RecentFileName("C:\\a\\take.WA1"), "C:\\a\\take.HDP");
  EXPECT_EQ(RecentFileName("song.hmp"), "song.MP3");
  EXPECT_EQ(RecentFileName("song.vip"), "song.vip");
  EXPECT_EQ(RecentFileName("C:\\x.hdp\\file"), "C:\\x.hdp\\file");
  EXPECT_EQ(RecentFileName(""), "");
}

std::vector<std::string> gOpenedPaths;
ProjektInfo* gProject = nullptr;
LONG gRange[2] = {-1, -1};
ProjektInfo* gRangeProject = nullptr;
// Only names ending in "a.wav" open (as gProject).
ProjektInfo* FakeOpen(const char* path) {
  gOpenedPaths.push_back(path);
  const std::string p = path;
  return p.size() >= 5 && p.compare(p.size() - 5, 5, "a.wav") == 0 ? gProject : nullptr;
}
void FakeRange(ProjektInfo* project, LONG start, LONG end) {
  gRangeProject = project;
  gRange[0] = start;
  gRange[1] = end;
}

// The command line over projects made by the store: a wave project of
// 200000 samples, and the virtual project that stands for it.
class CommandLineProjectsTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    SetCommandLineOpener(&FakeOpen);
    SetRangeSetter(&FakeRange);
    gOpenedPaths.clear();
    gRangeProject = nullptr;
    gRange[0] = gRange[1] = -1;
  }
  void TearDown() override {
    SetCommandLineOpener(nullptr);
    SetRangeSetter(nullptr);
    gProject = nullptr;
    ArrangeFixture::TearDown();
  }
  // Runs a line whose arguments are its words.
  static bool Run(const std::string& line) {
    std::vector<CString> args;
    size_t at = 0;
    while (at < line.size()) {
      const size_t space = line.find(' ', at);
      const std::string word = line.substr(at, space == std::string::npos ? std::string::npos : space - at);
      if (!word.empty()) args.emplace_back(word.c_str());
      if (space == std::string::npos) break;
      at = space + 1;
    }
    return gApp.ProcessCommandLine(line.c_str(), args);
  }
};

TEST_F(CommandLineProjectsTest, ARegionFollowsTheFileBeforeItInTheProjectTheUserSees) {
  // A wave project of its own takes the range; "/REGION:" first is a file name.
  gProject = wave_;
  EXPECT_TRUE(Run("/REGION:1,2 a.wav /REGION:100,50"));
  ASSERT_EQ(gOpenedPaths.size(), 2u);
  EXPECT_NE(gOpenedPaths[0].find("REGION:1,2"), std::string::npos);
  EXPECT_EQ(gRangeProject, wave_);
  EXPECT_EQ(gRange[0], 100);
  EXPECT_EQ(gRange[1], 150);

  // A wave project that a virtual project stands for gives the range to it,
  // clamped to its length; a region after a file that did not open is a
  // file name itself.
  ProjektInfo* vip = CreateVipFromWaveProject(wave_, 1);
  ASSERT_NE(vip, nullptr);
  projects_.push_back(vip);
  ASSERT_EQ(FindVipOfWaveProject(wave_), vip);
  vip->pi_Length = 150000;
  gOpenedPaths.clear();
  EXPECT_TRUE(Run("a.wav /REGION:100000,90000 missing.wav /REGION:5,5"));
  EXPECT_EQ(gRangeProject, vip);
  EXPECT_EQ(gRange[0], 100000);
  EXPECT_EQ(gRange[1], 150000);
  EXPECT_EQ(gOpenedPaths.size(), 3u);

  // The virtual project itself opened: it keeps the range (never its wave).
  gProject = vip;
  gRangeProject = nullptr;
  EXPECT_TRUE(Run("a.wav /REGION:10,20"));
  EXPECT_EQ(gRangeProject, vip);
  EXPECT_EQ(gRange[0], 10);
  EXPECT_EQ(gRange[1], 30);
}

TEST_F(CommandLineProjectsTest, AnEditSwitchFirstOpensNothing) {
  gProject = wave_;
  for (const char* line : {"-e", "/E", "-E", "-edit a.wav", "/embedded a.wav"}) {
    gOpenedPaths.clear();
    EXPECT_FALSE(Run(line)) << line;
    EXPECT_TRUE(gOpenedPaths.empty()) << line;
  }
  // Anything else is a file name: another switch, and an existing absolute
  // path that happens to begin with "/e".
  for (const char* line : {"-x", "/etc"}) {
    gOpenedPaths.clear();
    EXPECT_FALSE(Run(line)) << line;
    ASSERT_EQ(gOpenedPaths.size(), 1u) << line;
  }
  EXPECT_EQ(gOpenedPaths[0], "/etc");
}

TEST(ShellTypesTest, AnExtensionOfAnotherProgramKeepsItsRegistration) {
  RegSetValue(HKEY_CLASSES_ROOT, ".hmp", REG_SZ, "Other.Player", 12);
  RegDeleteKey(HKEY_CLASSES_ROOT, ".vip");
  RegisterShellDocumentType("\nVexio4\nTrelvo Document\nTrelvo Files (*.hmp)\n.hmp\nVexio4.Document\nTrelvo MP3 Project",
                            "/opt/trelvo");
  RegisterShellDocumentType("\nVexio5\nTrelvo Document\nTrelvo Files (*.vip)\n.vip\nVexio5.Document\nTrelvo Project",
                            "/opt/trelvo");
  char value[256];
  LONG size = sizeof value;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".hmp", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "Other.Player");
  size = sizeof value;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".vip", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "Vexio5.Document");
  size = sizeof value;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Vexio5.Document\\shell\\open\\command", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "/opt/trelvo \"%1\"");
  size = sizeof value;
  ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Vexio4.Document", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "Trelvo MP3 Project");
}

TEST(PaletteTest, TheProgramPaletteFollowsItsRampRules) {
  PALETTEENTRY e[256];
  BuildProgramPalette(e);
  auto rgb = [&](int i) { return RGB(e[i].peRed, e[i].peGreen, e[i].peBlue); };
  EXPECT_EQ(rgb(0), RGB(0, 0, 0));
  EXPECT_EQ(rgb(8), RGB(192, 220, 192));
  EXPECT_EQ(rgb(19), RGB(255, 255, 255));
  EXPECT_EQ(rgb(20), RGB(255, 0, 0));
  EXPECT_EQ(rgb(35), RGB(15, 120, 120));
  EXPECT_EQ(rgb(51), RGB(120, 120, 15));
  EXPECT_EQ(rgb(67), RGB(38, 120, 38));
  EXPECT_EQ(rgb(83), RGB(120, 38, 38));
  EXPECT_EQ(rgb(84), RGB(128, 128, 128));
  EXPECT_EQ(rgb(85), RGB(132, 132, 132));  // (200 - 128) / 16 = 4
  EXPECT_EQ(rgb(101), RGB(120, 120, 120));
  EXPECT_EQ(rgb(117), RGB(56, 48, 74));
  EXPECT_EQ(rgb(163), RGB(148 + 15 * 6, 41 + 15 * 6, 24 + 15 * 3));
  EXPECT_EQ(rgb(164), RGB(0, 0, 0));
  EXPECT_EQ(rgb(255), RGB(0, 0, 0));
}

TEST(WindowListTest, EntriesLoseTheTitleSuffix) {
  EXPECT_EQ(ShortenWindowListName("1 take.wav [Trelvo Wave Project]"), "1 take.wav");
  EXPECT_EQ(ShortenWindowListName("2 a.b.vip x"), "2 a.b.vip");
  EXPECT_EQ(ShortenWindowListName("3 noextension"), "3 noextension");
  EXPECT_EQ(ShortenWindowListName("4 song.wave x"), "4 song.wave x");
}

TEST(KeyStateTest, KeysSetAndClearTheHeldAndRepeatFlagsAndEscapeEndsADrag) {
  MSG down{};
  down.message = WM_KEYDOWN;
  down.wParam = 'A';
  down.lParam = 0x40000001;
  gApp.PreTranslateMessage(&down);
  EXPECT_TRUE(g_KeyHeld);
  EXPECT_TRUE(g_KeyRepeat);
  MSG up = down;
  up.message = WM_KEYUP;
  gApp.PreTranslateMessage(&up);
  EXPECT_FALSE(g_KeyHeld);
  EXPECT_FALSE(g_KeyRepeat);
  g_RunTimeState = RTS_DRAG_PENDING | RTS_MONITORING_WANTED;
  MSG escape{};
  escape.message = WM_KEYDOWN;
  escape.wParam = VK_ESCAPE;
  gApp.PreTranslateMessage(&escape);
  EXPECT_EQ(g_RunTimeState, static_cast<DWORD>(RTS_MONITORING_WANTED));
  g_RunTimeState = 0;
}

TEST(RecordingTest, TheListedCommandsAreRefusedWhileRecording) {
  for (UINT id : {32983u, 32803u, 57616u, 57625u, 33902u, static_cast<UINT>(ID_FILE_OPEN)})
    EXPECT_TRUE(IsRefusedWhileRecording(id)) << id;
  for (UINT id : {32903u, 57626u, 32958u}) EXPECT_FALSE(IsRefusedWhileRecording(id)) << id;
}

// The whole road of the program in one run: the application object starts
// once per process.
class ProgramTest : public ProfileFixture {};

TEST_F(ProgramTest, StartsShowsItsFrameAndShutsDownWritingItsSettings) {
  ASSERT_TRUE(AfxWinInit(GetModuleHandle(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL));
  // A toolbar file that names a bar the program no longer creates.
  host::test::WriteWholeFile(dir_ + "/trelvo_TB.ini",
                             "[W0-Summary]\r\nBars=2\r\n[W0-Bar0]\r\nBarID=4711\r\nVisible=0\r\n"
                             "[W0-Bar1]\r\nBarID=19394\r\nVisible=0\r\n"
                             "[MenuConfig]\r\nMenuConfigEntries=1\r\nL0=32983\r\n");
  // The default "Flags" with the sequencer link on (bit 0x80).
  host::test::WriteWholeFile(profile_, "[Factors]\r\nUndoLevels=12\r\nFlags=605072515\r\n");
  ASSERT_TRUE(gApp.InitInstance());
  auto* frame = dynamic_cast<CMainFrame*>(gApp.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(g_MainFrame, frame);
  // The command the workspace's menu configuration hides is not in the menu.
  HMENU fileMenu = ::GetSubMenu(::GetMenu(frame->m_hWnd), 0);
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_EQ(::GetMenuState(fileMenu, 32983, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(::GetMenuState(fileMenu, 32803, MF_BYCOMMAND), static_cast<UINT>(-1));
  SetMenuConfig({});
  EXPECT_NE(g_GlobalInfo, nullptr);
  EXPECT_EQ(g_Settings.UndoLevels, 12);
  // The link announced the frame; a sequencer that answers becomes its peer.
  ASSERT_NE(g_Link.ls_OpenMessage, 0u);
  EXPECT_EQ(g_Link.ls_MainWindow, frame->m_hWnd);
  {
    HWND peer = CreateWindow("STATIC", "sequencer", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(peer, nullptr);
    const WORD before = g_Link.ls_PeerCount;
    frame->SendMessage(g_Link.ls_OpenMessage, kLinkKindSequencer, reinterpret_cast<LPARAM>(peer));
    EXPECT_EQ(g_Link.ls_PeerCount, before + 1);
    frame->SendMessage(g_Link.ls_CloseMessage, kLinkKindSequencer, reinterpret_cast<LPARAM>(peer));
    EXPECT_EQ(g_Link.ls_PeerCount, before);
    DestroyWindow(peer);
  }
  // Bars and panes.
  EXPECT_EQ(frame->m_wndStatusBar.GetCount(), 3);
  EXPECT_EQ(frame->m_wndStatusBar.GetDlgCtrlID(), static_cast<int>(ID_BAR_STATUS));
  for (UINT id : {ID_BAR_TOOLS, ID_BAR_POSITION, ID_BAR_RANGE, ID_BAR_MOUSEMODE})
    EXPECT_NE(frame->GetControlBar(id), nullptr) << id;
  EXPECT_EQ(frame->m_wndTools.m_editorCommand, 33512u);
  EXPECT_TRUE(GetSharedFrameObjects().flatToolbars);
  {
    UINT paneId, paneStyle;
    int wide, narrow;
    frame->m_wndStatusBar.GetPaneInfo(1, paneId, paneStyle, wide);
    frame->m_wndStatusBar.GetPaneInfo(2, paneId, paneStyle, narrow);
    EXPECT_EQ(wide, narrow + 20);
    EXPECT_FALSE(frame->m_wndRange.IsWindowVisible());
  }
  EXPECT_FALSE(frame->m_wndPosition.IsWindowVisible());  // as the toolbar file left it
  CString title;
  frame->m_wndMouseMode.GetWindowText(title);
  EXPECT_STREQ(title, "Mouse mode");
  EXPECT_NE(GetSharedFrameObjects().palette, nullptr);
  // The please-wait box is up and painted before the work begins.
  {
    CPleaseWait wait;
    ASSERT_NE(wait.m_hWnd, nullptr);
    EXPECT_TRUE(wait.m_painted);
    EXPECT_TRUE(::IsWindowVisible(wait.m_hWnd));
  }
  // Files dropped on the frame: a wave file opens, anything else does not.
  {
    std::string wav = "RIFF";
    auto put = [&wav](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(36 + 200, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    put(200, 4);
    wav.append(200, '\0');
    host::test::WriteWholeFile(dir_ + "/drop.wav", wav);
    host::test::WriteWholeFile(dir_ + "/notes.txt", "just text");
    gOpenedPaths.clear();
    ProjektInfo dropped{};
    gProject = &dropped;
    SetCommandLineOpener([](const char* path) -> ProjektInfo* {
      gOpenedPaths.push_back(path);
      return gProject;
    });
    host::test::TakeMessageBoxRecords();
    frame->OpenDroppedFile((dir_ + "/drop.wav").c_str());
    frame->OpenDroppedFile((dir_ + "/notes.txt").c_str());
    // A file of no known kind is refused by name, never loaded as a
    // plug-in library; so is a Windows Media file, which has no reader.
    std::vector<std::string> refused = {dir_ + "/notes.txt"};
    const std::string wma = dir_ + "/clip.wma";
    const std::string make = "ffmpeg -loglevel quiet -f lavfi -i sine=frequency=440:duration=0.2 -c:a wmav2 '" + wma + "'";
    if (std::system(make.c_str()) == 0) {
      frame->OpenDroppedFile(wma.c_str());
      refused.push_back(wma);
    }
    const auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_EQ(boxes[i].text, refused[i] + "\n\nWrong file format!");
    ASSERT_EQ(gOpenedPaths.size(), 1u);
    EXPECT_EQ(gOpenedPaths[0], dir_ + "/drop.wav");
    ASSERT_NE(gApp.m_pRecentFileList, nullptr);
    EXPECT_STREQ((*gApp.m_pRecentFileList)[0], (dir_ + "/drop.wav").c_str());
    // The first recent-file command opens it again.
    frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    ASSERT_EQ(gOpenedPaths.size(), 2u);
    EXPECT_EQ(gOpenedPaths[1], dir_ + "/drop.wav");
    SetCommandLineOpener(nullptr);
  }
  // The mix resolution commands reach the engine and keep the setting.
  {
    frame->SendMessage(WM_COMMAND, ID_MIX_RESOLUTION_16BIT, 0);
    EXPECT_EQ(g_MixResolution, MIX_16BIT);
    EXPECT_NE(g_Settings.Flags & kFlagsMix16Bit, 0u);
    frame->SendMessage(WM_COMMAND, ID_MIX_RESOLUTION_FLOAT, 0);
    EXPECT_EQ(g_MixResolution, MIX_FLOAT);
    EXPECT_EQ(g_Settings.Flags & kFlagsMix16Bit, 0u);
  }
  // The progress meter in pane 0: the done part red, the rest in the menu
  // colour; a quiet update is green.
  {
    RECT pane;
    frame->m_wndStatusBar.GetItemRect(0, &pane);
    const int y = (pane.top + pane.bottom) / 2;
    const int x0 = pane.left + 1, width = pane.right - 2 - x0 - 2;
    ProgressRange range{0, 100, 1};
    frame->StartProgressMeter(21357);
    frame->SetProgressPosition(50, &range, 0, false);
    EXPECT_EQ(host::test::WindowPixel(frame->m_wndStatusBar.m_hWnd, x0 + width / 4, y), 0xDC8C8Cu);
    const COLORREF menu = GetSharedFrameObjects().menuColour;
    const uint32_t menuPixel = (static_cast<uint32_t>(GetRValue(menu)) << 16) |
                               (static_cast<uint32_t>(GetGValue(menu)) << 8) | GetBValue(menu);
    EXPECT_EQ(host::test::WindowPixel(frame->m_wndStatusBar.m_hWnd, x0 + width * 3 / 4, y), menuPixel);
    EXPECT_EQ(frame->GetStatusProgress().line, "Ready  50% ");
    frame->SetProgressPosition(75, &range, 0, true);
    EXPECT_EQ(host::test::WindowPixel(frame->m_wndStatusBar.m_hWnd, x0 + width / 4, y), 0x8CB48Cu);
    // Its end leaves the idle text and no bar.
    frame->EndStatusProgress();
    EXPECT_EQ(frame->GetStatusPaneText(0), "Ready");
    EXPECT_NE(host::test::WindowPixel(frame->m_wndStatusBar.m_hWnd, x0 + width / 4, y), 0x8CB48Cu);
  }
  // A worker's status text reaches pane 0 through the queue.
  std::thread([] { PostStatusText("from a worker"); }).join();
  host::test::PumpUntilIdle();
  EXPECT_EQ(frame->GetStatusPaneText(0), "from a worker");
  // The frame's client is painted with the background tile.
  ::InvalidateRect(frame->m_hWndMDIClient, nullptr, TRUE);
  ::UpdateWindow(frame->m_hWndMDIClient);
  EXPECT_EQ(host::test::WindowPixel(frame->m_hWndMDIClient, 0, 0), 0x606880u);
  EXPECT_EQ(host::test::WindowPixel(frame->m_hWndMDIClient, 5, 5), 0x8088A0u);
  EXPECT_EQ(host::test::WindowPixel(frame->m_hWndMDIClient, 32, 16), 0x606880u);
  // While recording, the open-wave command is disabled; record is not.
  SetRecordingRunning(true);
  struct Probe : CCmdUI {
    int enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
  } probe;
  probe.m_nID = ID_OPEN_WAVE_FILE;
  EXPECT_TRUE(frame->OnCmdMsg(ID_OPEN_WAVE_FILE, static_cast<int>(CN_UPDATE_COMMAND_UI), &probe, nullptr));
  EXPECT_EQ(probe.enabled, FALSE);
  EXPECT_TRUE(frame->OnCmdMsg(ID_OPEN_WAVE_FILE, CN_COMMAND, nullptr, nullptr));  // swallowed
  SetRecordingRunning(false);
  // The skins the start loaded: the arrangement's, the console's record and
  // the shared pens.
  EXPECT_TRUE(IsSkinElementDefined(GetSkinElement(SKIN_MUTE_BUTTON, 0)));
  EXPECT_NE(GetTransportConsoleState().root, nullptr);
  EXPECT_NE(SkinPen(0), nullptr);
  // The exit command closes the frame and ends the loop.
  g_Settings.UndoLevels = 15;
  frame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
  // The exit waits for the program's threads; on a loaded machine that
  // takes more passes, so the wait is bounded by time, not by passes.
  bool quit = false;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !quit && std::chrono::steady_clock::now() < until;) {
    quit = !host::test::PumpUntilIdle();
    if (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(quit);
  EXPECT_EQ(g_MainFrame, nullptr);
  EXPECT_EQ(gApp.ExitInstance(), 0);
  EXPECT_EQ(g_GlobalInfo, nullptr);
  // The shut-down freed them, and the shared pictures.
  EXPECT_FALSE(IsSkinElementDefined(GetSkinElement(SKIN_MUTE_BUTTON, 0)));
  EXPECT_EQ(GetTransportConsoleState().root, nullptr);
  EXPECT_EQ(SkinPen(0), nullptr);
  EXPECT_EQ(GlobalSkinBitmaps()->count, 0);
  // With bit 0x8 of Flags2 clear the frame uses the classic bars: pane 1
  // keeps its width.
  UINT id, style;
  int flatWidth = 0, classicWidth = 0;
  {
    const DWORD flags2 = g_Settings.Flags2;
    g_Settings.Flags2 &= ~0x8u;
    auto* classic = new CMainFrame;
    ASSERT_TRUE(classic->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    EXPECT_FALSE(GetSharedFrameObjects().flatToolbars);
    classic->m_wndStatusBar.GetPaneInfo(1, id, style, classicWidth);
    classic->m_wndStatusBar.GetPaneInfo(2, id, style, flatWidth);
    EXPECT_EQ(classicWidth, flatWidth);
    // Alt+F4 closes it.
    classic->PostMessage(WM_SYSKEYDOWN, VK_F4, 1 << 29);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         g_MainFrame && std::chrono::steady_clock::now() < until;) {
      host::test::PumpUntilIdle();
      if (g_MainFrame) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(g_MainFrame, nullptr);
    g_Settings.Flags2 = flags2;
  }
  const std::string ini = Contents();
  EXPECT_NE(ini.find("UndoLevels=15"), std::string::npos);
  EXPECT_NE(ini.find("MainLeftEdge="), std::string::npos);
  EXPECT_NE(ini.find("MainShowCmd="), std::string::npos);
  const std::string bars = host::test::ReadWholeFile(dir_ + "/trelvo_TB.ini");
  EXPECT_NE(bars.find("[W0-Summary]"), std::string::npos);
  EXPECT_EQ(bars.find("BarID=4711"), std::string::npos);
}

TEST_F(ProgramTest, WithoutAWaveOutDeviceTheProgramStopsWithItsMessage) {
  const char* old = std::getenv("HOST_AUDIO");
  const std::string saved = old ? old : "";
  setenv("HOST_AUDIO", "alsa", 1);
  if (waveOutGetNumDevs() != 0) {
    setenv("HOST_AUDIO", saved.c_str(), 1);
    GTEST_SKIP() << "this machine has a sound card";
  }
  host::test::TakeMessageBoxRecords();
  host::test::PushMessageBoxAnswer(IDOK);
  EXPECT_FALSE(gApp.InitInstance());
  setenv("HOST_AUDIO", saved.c_str(), 1);
  const auto shown = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "No Soundcard found !\n\nQuarn Trelvo needs a correctly installed Soundcard.");
  EXPECT_TRUE(shown[0].type & MB_ICONSTOP);
  EXPECT_EQ(g_MainFrame, nullptr);
}

}  // namespace
