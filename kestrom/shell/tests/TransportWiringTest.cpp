// The Transport menu and its keys in the running program: the menu built
// from the transport's items with their check marks, commands chosen as
// WM_COMMAND of the frame and keys typed through the input of the host, the
// engine playing to the MIDI file device, and the update messages of the
// song model reaching the dispatch of the periodic step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Profile.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/editors/PositionWindow.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/tests/SongFiles.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

namespace {

// What the running program showed, step by step.
struct Seen {
  std::vector<std::string> steps;  // failures, empty when all went well
  std::vector<std::string> items;
  bool playChecked = true, stopChecked = false;
  std::vector<int> greyed;  // command numbers of the grey items
  bool gotoByKey = false, gotoWindowOpened = false;
  bool soloByKey = false;  // S switched solo on and off
  bool editKeptItsKey = false, unknownKeyLeft = false;
  bool playedByKey = false, clockStarted = false;
  bool stoppedByCommand = false, clockStopped = false, stopCheckedAfter = false;
  int32_t positionBeforeForward = 0, positionAfterForward = 0;
  int32_t positionAfterRewind = 0, positionAfterSecondStop = 0, songStart = 0;
  bool cycleChecked = false;
  std::vector<int> dispatched;  // codes the song pass saw
  bool waitingEmptied = false;
  int busyAfterOpen = -1;
  bool done = false;
};
Seen gSeen;
std::string gLog;
int gWait = 0;

uint8_t* Song() { return CurrentSong(); }
HWND Frame() { return FrameWindow(); }

UINT TransportId(int command) {
  int count = 0;
  const TransportMenuItem* items = TransportMenu(&count);
  HMENU menu = MenuBar().transportMenu;
  for (int i = 0; i < count; ++i)
    if (items[i].command == command) return GetMenuItemID(menu, i);
  return 0;
}

bool Checked(int command) {
  return (GetMenuState(MenuBar().transportMenu, TransportId(command), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void Press(int vk, bool down) {
  host::user::KeyboardInput(vk, down, 0, vk == VK_LEFT || vk == VK_RIGHT, 0, 0);
}
void TypeKey(int vk, int modifierVk = 0) {
  if (modifierVk) Press(modifierVk, true);
  Press(vk, true);
  Press(vk, false);
  if (modifierVk) Press(modifierVk, false);
}

bool LogHas(const std::string& bytes) {
  const std::string log = host::test::ReadWholeFile(gLog);
  return log.find(" " + bytes + "\n") != std::string::npos || log.find(" " + bytes + " ") != std::string::npos;
}

void Finish(intptr_t, intptr_t, intptr_t) {
  gSeen.done = true;
  QuitApplication(0);
}

// Re-posts a step until its condition holds or about two seconds passed.
bool WaitFor(bool condition, void (*step)(intptr_t, intptr_t, intptr_t)) {
  if (condition) {
    gWait = 0;
    return true;
  }
  if (++gWait > 200) {
    gWait = 0;
    return true;
  }
  PostJob(step, 0, 0, 0);
  return false;
}

void AfterCycle(intptr_t, intptr_t, intptr_t) {
  // The cycle's update message went through the periodic step.
  bool seen = false;
  for (int code : gSeen.dispatched) seen = seen || code == 258;
  if (!WaitFor(seen, AfterCycle)) return;
  gSeen.waitingEmptied = UpdateQueue().empty();
  SendMessage(Frame(), WM_COMMAND, TransportId(17), 0);  // cycle off again
  PostJob(Finish, 0, 0, 0);
}

void AfterSecondStop(intptr_t, intptr_t, intptr_t) {
  gSeen.positionAfterSecondStop = SongWord(Song(), EngineSongField::Position);
  gSeen.songStart = SongStart();
  gSeen.dispatched.clear();
  SendMessage(Frame(), WM_COMMAND, TransportId(17), 0);
  UpdateWindowMenus(nullptr, -1);
  gSeen.cycleChecked = Checked(17);
  PostJob(AfterCycle, 0, 0, 0);
}

void AfterRewind(intptr_t, intptr_t, intptr_t) {
  gSeen.positionAfterRewind = SongWord(Song(), EngineSongField::Position);
  SendMessage(Frame(), WM_COMMAND, TransportId(10), 0);  // stopped already: to the song start
  PostJob(AfterSecondStop, 0, 0, 0);
}

void AfterForward(intptr_t, intptr_t, intptr_t) {
  const int32_t now = SongWord(Song(), EngineSongField::Position);
  if (!WaitFor(now != gSeen.positionBeforeForward, AfterForward)) return;
  gSeen.positionAfterForward = now;
  // Forward twice more, then Ctrl+Left back by one bar.
  TransportForward(0);
  TransportForward(0);
  TypeKey(VK_LEFT, VK_CONTROL);
  PostJob(AfterRewind, 0, 0, 0);
}

void AfterStop(intptr_t, intptr_t, intptr_t) {
  if (!WaitFor(LogHas("FC"), AfterStop)) return;
  gSeen.clockStopped = LogHas("FC");
  UpdateWindowMenus(nullptr, -1);
  gSeen.stopCheckedAfter = Checked(10);
  // Ctrl+Right: forward by a bar.
  gSeen.positionBeforeForward = SongWord(Song(), EngineSongField::Position);
  TypeKey(VK_RIGHT, VK_CONTROL);
  PostJob(AfterForward, 0, 0, 0);
}

void AfterPlayKey(intptr_t, intptr_t, intptr_t) {
  const bool playing = SongByte(Song(), EngineSongField::PlayFlag) != 0;
  if (!WaitFor(playing && LogHas("FB"), AfterPlayKey)) return;
  gSeen.playedByKey = playing;
  gSeen.clockStarted = LogHas("FB");
  SendMessage(Frame(), WM_COMMAND, TransportId(10), 0);
  gSeen.stoppedByCommand = SongByte(Song(), EngineSongField::PlayFlag) == 0;
  PostJob(AfterStop, 0, 0, 0);
}

void LookAtTheMenu(intptr_t, intptr_t, intptr_t) {
  if (!Song()) {
    gSeen.steps.push_back("no song");
    QuitApplication(0);
    return;
  }
  // The opened song is free for the engine to play at once.
  gSeen.busyAfterOpen = SongBusy(Song());
  HMENU menu = MenuBar().transportMenu;
  char text[128];
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    gSeen.items.push_back(text);
  }
  UpdateWindowMenus(nullptr, -1);
  int count = 0;
  const TransportMenuItem* all = TransportMenu(&count);
  for (int i = 0; i < count; ++i)
    if (GetMenuState(menu, TransportId(all[i].command), MF_BYCOMMAND) & MF_GRAYED) gSeen.greyed.push_back(all[i].command);
  // G opens the goto-position window; it is closed again so that the keys
  // below go to the frame.
  {
    MSG k{};
    k.message = WM_KEYDOWN;
    k.wParam = static_cast<WPARAM>('G');
    k.hwnd = Frame();
    gSeen.gotoByKey = RunCommandKey(k);
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
      if (w->classNumber == kPositionWindowClass) {
        gSeen.gotoWindowOpened = true;
        CloseProgramWindow(w);
        break;
      }
  }
  {
    MSG k{};
    k.message = WM_KEYDOWN;
    k.wParam = static_cast<WPARAM>('S');
    k.hwnd = Frame();
    const bool on = RunCommandKey(k) && ToggleSolo(kCommandState) == 1;
    gSeen.soloByKey = on && RunCommandKey(k) && ToggleSolo(kCommandState) == 0;
  }
  gSeen.playChecked = Checked(4);
  gSeen.stopChecked = Checked(10);
  // An edit field keeps its keys; a key of no item is left to the windows.
  HWND edit = CreateWindowEx(0, "Edit", "", WS_CHILD, 0, 0, 50, 20, Frame(), nullptr, nullptr, nullptr);
  MSG key{};
  key.message = WM_KEYDOWN;
  key.wParam = VK_NUMPAD0;
  key.hwnd = edit;
  gSeen.editKeptItsKey = edit && !RunCommandKey(key) && !SongByte(Song(), EngineSongField::PlayFlag);
  if (edit) DestroyWindow(edit);
  key.hwnd = Frame();
  key.wParam = 'Q';
  gSeen.unknownKeyLeft = !RunCommandKey(key);
  // The play key: "0" of the keypad.
  TypeKey(VK_NUMPAD0);
  PostJob(AfterPlayKey, 0, 0, 0);
}

// A song file with one sequence of notes.
void WriteSongFile(const std::string& path) { kestrom::testing::WriteNoteSongFile(path, 1, 8); }

class TransportWiringTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    gLog = Path("midi-out.txt");
    setenv("HOST_MIDI", "file", 1);
    setenv("HOST_MIDI_OUT", gLog.c_str(), 1);
    for (const char* key : {"MidiOut_MIDI_File_1", "MidiOut_MIDI_File_2", "MidiOut_MIDI_File_3", "MidiOut_MIDI_File_4"})
      WritePrivateProfileString(kPortProfileSection, key, "1", kPortProfileFile);
    kestrom::test::RecordAlerts(true);
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
    QuitFlag() = false;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
    setenv("HOST_MIDI", "loopback", 1);
  }
};

TEST_F(TransportWiringTest, TheMenuAndTheKeysRunTheTransport) {
  const std::string song = Path("Play.MSP");
  WriteSongFile(song);
  gSeen = Seen{};
  PostJob(LookAtTheMenu, 0, 0, 0);
  // The song pass of the dispatch is the test's, set once the program has
  // installed its own passes: record what reaches it.
  PostJob(
      [](intptr_t, intptr_t, intptr_t) {
        updates::SongDispatchPass() = [](const updates::UpdateMessage* m, int n) {
          for (int i = 0; i < n; ++i) gSeen.dispatched.push_back(m[i].code);
        };
      },
      0, 0, 0);
  std::string line = "\"" + song + "\"";
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWDEFAULT), 0);
  updates::SongDispatchPass() = nullptr;

  EXPECT_TRUE(gSeen.steps.empty()) << gSeen.steps.front();
  EXPECT_EQ(gSeen.busyAfterOpen, 0);
  ASSERT_TRUE(gSeen.done);
  const std::vector<std::string> items = {"Record\tNum-*",
                                          "Record Toggle\tSpace",
                                          "Play\t0",
                                          "Pause\tNum-,",
                                          "Stop\tEnter",
                                          "Rewind\tCtrl+Left",
                                          "Forward\tCtrl+Right",
                                          "Fast Rewind\tCtrl+Alt+Left",
                                          "Fast Forward\tCtrl+Shift+Right",
                                          "Play from Beginning",
                                          "goto Position...\tG",
                                          "Cycle",
                                          "Solo\tS",
                                          "MIDI/Monitor Metronome Click\tK",
                                          "Send Reset Controllers\tHelp",
                                          "Send discrete Note Offs (Panic)\tShift+Help",
                                          // After a separator, the locators' dialog.
                                          "",
                                          "Set Loc&ator..."};
  EXPECT_EQ(gSeen.items, items);
  // Every item can be chosen.
  EXPECT_EQ(gSeen.greyed, (std::vector<int>{}));
  EXPECT_TRUE(gSeen.gotoByKey);
  EXPECT_TRUE(gSeen.gotoWindowOpened);
  EXPECT_TRUE(gSeen.soloByKey);
  EXPECT_FALSE(gSeen.playChecked);
  EXPECT_TRUE(gSeen.stopChecked);
  EXPECT_TRUE(gSeen.editKeptItsKey);
  EXPECT_TRUE(gSeen.unknownKeyLeft);
  EXPECT_TRUE(gSeen.playedByKey);
  EXPECT_TRUE(gSeen.clockStarted);
  EXPECT_TRUE(gSeen.stoppedByCommand);
  EXPECT_TRUE(gSeen.clockStopped);
  EXPECT_TRUE(gSeen.stopCheckedAfter);
  // Ctrl+Right reached the next bar line; three bars on, Ctrl+Left came back one.
  const int32_t bar = 3840 << 8;
  EXPECT_GT(gSeen.positionAfterForward, gSeen.positionBeforeForward);
  EXPECT_EQ((gSeen.positionAfterForward - kBar1) % bar, 0);
  EXPECT_EQ(gSeen.positionAfterRewind, gSeen.positionAfterForward + bar);
  // Stop while stopped: the song start.
  EXPECT_EQ(gSeen.positionAfterSecondStop, gSeen.songStart);
  EXPECT_TRUE(gSeen.cycleChecked);
  EXPECT_NE(std::find(gSeen.dispatched.begin(), gSeen.dispatched.end(), 258), gSeen.dispatched.end());
  EXPECT_TRUE(gSeen.waitingEmptied);
}

}  // namespace
