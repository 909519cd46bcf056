// The main menu and the keys of the running program: every entry reaches a
// handler while a project window is active, every file and playback command
// has an entry or a key, the recent-file entries follow the opened files,
// and the about box opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Controls.h"
#include "host/user/Menus.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ShellResources.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/settings/AboutDialog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "host/base/Strings.h"
#include "trelvo/settings/ShortcutEditor.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"

extern CVex4App gApp;

namespace {

struct Entry {
  UINT id;
  std::string text;
};

// Every command entry of a menu and its pop-ups.
void CollectEntries(HMENU menu, std::vector<Entry>* out) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      CollectEntries(sub, out);
      continue;
    }
    const UINT id = ::GetMenuItemID(menu, i);
    // Separators, and the window list the frame adds.
    if (id == 0 || id == static_cast<UINT>(-1) || id >= AFX_IDM_FIRST_MDICHILD) continue;
    char text[256] = "";
    ::GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
    out->push_back({id, text});
  }
}

HMENU FileMenu(CMainFrame* frame) { return ::GetSubMenu(::GetMenu(frame->m_hWnd), 0); }

bool HasHandler(CMainFrame* frame, UINT id) {
  AFX_CMDHANDLERINFO info{};
  return frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info) != FALSE;
}

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = dynamic_cast<CMainFrame*>(gApp.m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    dir_ = host::test::MakeTempFolder("menu");
  }
  void TearDown() override {
    if (project_) CloseProject(project_);
    host::test::PumpUntilIdle();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A wave file opened in a window of its own, which becomes the active one.
  ProjektInfo* OpenWave(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    const std::string cmd = "sox -n -b 16 -r 44100 -c 2 '" + path + "' synth 0.2 sine 440 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return nullptr;
    std::vector<CString> args = {path.c_str()};
    const std::string line = "\"" + path + "\"";
    if (!gApp.ProcessCommandLine(line.c_str(), args)) return nullptr;
    host::test::PumpUntilIdle();
    CMDIChildWnd* active = frame_->MDIGetActive();
    auto* doc = active ? dynamic_cast<CVex4Doc*>(active->GetActiveDocument()) : nullptr;
    project_ = doc ? doc->m_project : nullptr;
    return project_;
  }
  CMainFrame* frame_ = nullptr;
  ProjektInfo* project_ = nullptr;
  std::string dir_;
};

TEST_F(MainMenuTest, EveryEntryReachesAHandlerWhileAProjectWindowIsActive) {
  ASSERT_NE(OpenWave("entries.wav"), nullptr);
  ASSERT_NE(frame_->MDIGetActive(), nullptr);
  std::vector<Entry> entries;
  CollectEntries(::GetMenu(frame_->m_hWnd), &entries);
  ASSERT_GT(entries.size(), 40u);
  for (const Entry& e : entries) {
    EXPECT_TRUE(HasHandler(frame_, e.id)) << e.id << " " << e.text;
  }
  // The project commands the user asked for are there, by their texts.
  std::set<std::string> texts;
  for (const Entry& e : entries) texts.insert(e.text);
  for (const char* t : {"&Save Project\tS", "Save Project &as...\tShift+S", "Close Project", "Recent File", "&About",
                        "Play with &Preload\tShift+Space", "&Cut\tx", "Paste / Insert Clip\tv", "&Undo\tCtrl+z",
                        "Range &all", "Zoom In", "&Group Objects", "Reverse", "&Normalize ..."})
    EXPECT_TRUE(texts.count(t)) << t;
  // The editing menus stand after "&File" on the bar.
  std::vector<std::string> bar;
  HMENU menu = ::GetMenu(frame_->m_hWnd);
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    char text[64] = "";
    ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    bar.push_back(text);
  }
  ASSERT_GE(bar.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(bar.begin(), bar.begin() + 7),
            (std::vector<std::string>{"&File", "&Edit", "&Range", "&Track", "&View", "&Object", "Effe&cts"}));
}

TEST_F(MainMenuTest, FileAndPlaybackCommandsHaveAnEntryOrAKey) {
  std::set<UINT> reachable;
  std::vector<Entry> entries;
  CollectEntries(::GetMenu(frame_->m_hWnd), &entries);
  for (const Entry& e : entries) reachable.insert(e.id);
  HACCEL keys = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME_MENU));
  ASSERT_NE(keys, nullptr);
  std::vector<ACCEL> table(static_cast<size_t>(::CopyAcceleratorTable(keys, nullptr, 0)));
  ::CopyAcceleratorTable(keys, table.data(), static_cast<int>(table.size()));
  for (const ACCEL& a : table) reachable.insert(a.cmd);
  // Commands without a menu text or key of their own: the two folder
  // shortcuts (toolbar buttons), the scrubbing modes (set from the view), and
  // the internet entry that has no dial-up library to work with.
  const std::set<UINT> elsewhere = {ID_OPEN_HD_FOLDER, ID_OPEN_RAM_FOLDER, ID_INTERNET_CONNECTION, 33200, 33201, 33202};
  for (UINT id = 32768; id < 0xF000; ++id) {
    if (!IsFileCommand(id) && !IsTransportCommand(id)) continue;
    if (elsewhere.count(id)) continue;
    EXPECT_TRUE(reachable.count(id)) << id << " is in no menu and has no key";
  }
  // The keys the entries show are the table's.
  struct Key {
    WORD key;
    BYTE modifiers;
    UINT id;
  };
  const Key named[] = {{'W', 0, ID_OPEN_WAVE_FILE},       {'O', 0, ID_LOAD_VIRTUAL_PROJECT},
                       {'I', FCONTROL, ID_IMPORT_AUDIO},  {'G', 0, ID_SYNCHRONIZATION},
                       {'S', 0, ID_SAVE_PROJECT},         {'S', FSHIFT, ID_SAVE_PROJECT_AS},
                       {'E', FSHIFT, ID_EXPORT_WAVE},     {VK_SPACE, FSHIFT, ID_PLAY_WITH_PRELOAD}};
  for (const Key& k : named) {
    bool found = false;
    for (const ACCEL& a : table)
      if (a.key == k.key && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == k.modifiers && a.cmd == k.id) found = true;
    EXPECT_TRUE(found) << k.id;
  }
}

TEST_F(MainMenuTest, RecentFileEntriesFollowTheOpenedFilesAndOpenThem) {
  ASSERT_NE(OpenWave("recent.wav"), nullptr);
  const std::string name = GetProjectFileName(project_);
  // Opened from the command line, the file is listed first.
  ASSERT_NE(gApp.m_pRecentFileList, nullptr);
  EXPECT_STREQ((*gApp.m_pRecentFileList)[0], name.c_str());
  HMENU file = FileMenu(frame_);
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
  const UINT state = ::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND);
  ASSERT_NE(state, static_cast<UINT>(-1));
  EXPECT_EQ(state & MF_GRAYED, 0u);
  char text[256] = "";
  ::GetMenuString(file, ID_FILE_MRU_FILE1, text, sizeof text, MF_BYCOMMAND);
  EXPECT_NE(std::string(text).find("recent.wav"), std::string::npos) << text;
  // The entry opens the file again: the project that is open already.
  CloseProject(project_);
  project_ = nullptr;
  host::test::PumpUntilIdle();
  frame_->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
  host::test::PumpUntilIdle();
  ASSERT_NE(frame_->MDIGetActive(), nullptr);
  auto* doc = dynamic_cast<CVex4Doc*>(frame_->MDIGetActive()->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  project_ = doc->m_project;
  EXPECT_EQ(std::string(GetProjectFileName(project_)), name);
}

TEST_F(MainMenuTest, CloseProjectClosesTheActiveWindow) {
  ASSERT_NE(OpenWave("close.wav"), nullptr);
  ASSERT_NE(frame_->MDIGetActive(), nullptr);
  frame_->SendMessage(WM_COMMAND, ID_CLOSE_PROJECT, 0);
  host::test::PumpUntilIdle();
  EXPECT_EQ(FindProjectDocument(project_), nullptr);
  project_ = nullptr;
  EXPECT_EQ(frame_->MDIGetActive(), nullptr);
}

// File > New Virtual Project (VIP)... stands first in the File menu with
// its key; it and the framework's new command (the toolbar's first button)
// open the set-up dialog and make the virtual project it asks for, with no
// message of the framework's.
TEST_F(MainMenuTest, TheNewCommandsMakeAVirtualProjectThroughItsSetUpDialog) {
  HMENU file = FileMenu(frame_);
  char text[128] = "";
  ::GetMenuString(file, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&New Virtual Project (VIP)...\te");
  EXPECT_EQ(::GetMenuItemID(file, 0), ID_NEW_VIRTUAL_PROJECT);
  const std::string saved = g_Settings.NewVIPBaseDirectory;
  host::CopyBounded(g_Settings.NewVIPBaseDirectory, sizeof g_Settings.NewVIPBaseDirectory, (dir_ + "/").c_str());
  int n = 0;
  for (UINT id : {static_cast<UINT>(ID_NEW_VIRTUAL_PROJECT), static_cast<UINT>(ID_FILE_NEW)}) {
    SCOPED_TRACE(id);
    const std::string name = "made" + std::to_string(n++);
    bool shown = false;
    host::test::PushDialogScript(IDD_NEW_VIP, [&](HWND d) {
      shown = true;
      ::SetDlgItemText(d, IDC_NEW_VIP_NAME, name.c_str());
      host::test::ClickButton(d, IDOK);
    });
    host::test::TakeMessageBoxRecords();
    frame_->SendMessage(WM_COMMAND, id, 0);
    host::test::PumpUntilIdle();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
    CMDIChildWnd* active = frame_->MDIGetActive();
    auto* doc = active ? dynamic_cast<CVex4Doc*>(active->GetActiveDocument()) : nullptr;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->m_project, nullptr);
    EXPECT_EQ(doc->m_project->pi_Type, PROJECT_VIP);
    EXPECT_STREQ(doc->m_project->pi_Name, (name + ".VIP").c_str());
    CloseProject(doc->m_project);
    host::test::PumpUntilIdle();
  }
  host::CopyBounded(g_Settings.NewVIPBaseDirectory, sizeof g_Settings.NewVIPBaseDirectory, saved.c_str());
}

// Object (*.OBJ)... reads objects into a virtual project only: grey while a
// wave project's window is active.
TEST_F(MainMenuTest, TheObjectFileEntryIsGreyForAWaveProject) {
  ASSERT_NE(OpenWave("objects.wav"), nullptr);
  HMENU file = FileMenu(frame_);
  frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
  EXPECT_NE(::GetMenuState(file, ID_LOAD_OBJECT_FILE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  // Save Project and Open stay usable.
  EXPECT_EQ(::GetMenuState(file, ID_SAVE_PROJECT, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(::GetMenuState(file, ID_FILE_OPEN, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

// Save Project as... of a WAV's project writes the WAV under the name typed,
// in its letter case, and the window goes on with it: in the old window's
// place, with the old range; the old project's window is gone.
TEST_F(MainMenuTest, SaveAsOfAWavsProjectGoesOnWithTheFileWritten) {
  ProjektInfo* old = OpenWave("first.wav");
  ASSERT_NE(old, nullptr);
  CMDIChildWnd* window = frame_->MDIGetActive();
  ASSERT_NE(window, nullptr);
  window->MoveWindow(23, 19, 320, 210);
  old->pi_RangeInfo.ri_Left = 100;
  old->pi_RangeInfo.ri_Right = 900;
  host::test::PumpUntilIdle();
  RECT before{};
  ::GetWindowRect(window->m_hWnd, &before);
  host::test::FileDialogAnswer answer;
  answer.files = {dir_ + "/saved1.wav"};
  host::test::PushFileDialogAnswer(answer);
  frame_->SendMessage(WM_COMMAND, ID_SAVE_PROJECT_AS, 0);
  host::test::PumpUntilIdle();
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/saved1.wav"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/saved1.WAV"));
  EXPECT_EQ(FindProjectDocument(old), nullptr) << "the old project's window stays";
  CMDIChildWnd* now = frame_->MDIGetActive();
  ASSERT_NE(now, nullptr);
  auto* doc = dynamic_cast<CVex4Doc*>(now->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  project_ = doc->m_project;
  ASSERT_NE(project_, nullptr);
  EXPECT_EQ(std::string(GetProjectFileName(project_)), dir_ + "/saved1.wav");
  EXPECT_NE(std::string(doc->GetTitle()).find("saved1"), std::string::npos) << doc->GetTitle().GetString();
  RECT after{};
  ::GetWindowRect(now->m_hWnd, &after);
  EXPECT_TRUE(::EqualRect(&before, &after));
  EXPECT_EQ(project_->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(project_->pi_RangeInfo.ri_Right, 900);
  EXPECT_NE(std::string((*gApp.m_pRecentFileList)[0]).find("saved1.wav"), std::string::npos);
}

TEST_F(MainMenuTest, AboutOpensTheAboutBox) {
  bool shown = false;
  std::string name;
  host::test::PushDialogScript(IDD_ABOUT, [&](HWND dialog) {
    shown = ::IsWindowVisible(dialog) != FALSE;
    char text[128] = "";
    ::GetDlgItemText(dialog, IDC_ABOUT_NAME, text, sizeof text);
    name = text;
    host::test::ClickButton(dialog, IDOK);
  });
  frame_->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(name, "Quarn Trelvo");
  EXPECT_EQ(GetAboutWindow(), nullptr);
  const auto records = host::test::TakeDialogRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().id, IDD_ABOUT);
}

}  // namespace

namespace {

// Tile remembers where the project windows stood; Untile puts them back,
// and only after a tile.
TEST_F(MainMenuTest, UntileGivesTheWindowsTheirPlacesBeforeTheTile) {
  ASSERT_NE(OpenWave("first.wav"), nullptr);
  CMDIChildWnd* window = frame_->MDIGetActive();
  ASSERT_NE(window, nullptr);
  ProjektInfo* first = project_;
  window->ShowWindow(SW_SHOWNORMAL);
  window->MoveWindow(37, 41, 300, 200);
  host::test::PumpUntilIdle();
  auto place = [&] {
    RECT r{};
    ::GetWindowRect(window->m_hWnd, &r);
    ::MapWindowPoints(nullptr, frame_->m_hWndMDIClient, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT before = place();
  frame_->SendMessage(WM_COMMAND, 33021, 0);  // not tiled: nothing moves
  host::test::PumpUntilIdle();
  const RECT unmoved = place();
  EXPECT_TRUE(::EqualRect(&before, &unmoved));
  frame_->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
  host::test::PumpUntilIdle();
  EXPECT_TRUE(ProjectWindowsTiled());
  const RECT tiled = place();
  EXPECT_FALSE(::EqualRect(&before, &tiled)) << "the tile moved nothing";
  frame_->SendMessage(WM_COMMAND, 33021, 0);
  host::test::PumpUntilIdle();
  const RECT after = place();
  EXPECT_TRUE(::EqualRect(&before, &after)) << after.left << "," << after.top << " " << after.right << "," << after.bottom;
  EXPECT_FALSE(ProjectWindowsTiled());
  project_ = first;
}

}  // namespace

namespace {

// Options > "Edit Keyboard Shortcuts and Menu..." opens the shortcut and
// menu editor with the menu's lines in it.
TEST_F(MainMenuTest, EditKeyboardShortcutsOpensTheEditor) {
  HMENU bar = ::GetMenu(frame_->m_hWnd);
  HMENU options = nullptr;
  for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
    char text[64] = "";
    ::GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (std::string(text) == "&Options") options = ::GetSubMenu(bar, i);
  }
  ASSERT_NE(options, nullptr);
  std::vector<Entry> entries;
  CollectEntries(options, &entries);
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
    return e.id == 33311 && e.text == "Edit Keyboard Shortcuts and Menu...";
  }));
  int lines = 0;
  host::test::PushDialogScript(IDD_EDIT_ACCELERATORS, [&](HWND dialog) {
    lines = static_cast<int>(::SendDlgItemMessage(dialog, IDC_MENU_LINES, LB_GETCOUNT, 0, 0));
    host::test::ClickButton(dialog, IDCANCEL);
  });
  frame_->SendMessage(WM_COMMAND, 33311, 0);
  EXPECT_GT(lines, 40);
  const auto records = host::test::TakeDialogRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().id, IDD_EDIT_ACCELERATORS);
  EXPECT_EQ(records.back().caption, "Edit Keyboard Shortcuts");
}

}  // namespace
