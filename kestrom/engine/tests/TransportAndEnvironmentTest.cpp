// Transport commands, environment objects and the MIDI port table.
#include <algorithm>
#include <fstream>
#include <map>

#include "host/kernel/Profile.h"
#include "host/kernel/Time.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/tests/QuietDisplay.h"
#include "kestrom/editors/Markers.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/engine/TimedOutput.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/engine/TransportFields.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/TaskQueue.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/engine/tests/EngineFixture.h"

namespace kestrom::testing {
namespace {

constexpr int32_t kBar = 3840 * 256;

int32_t Pos(uint8_t* s) { return SongWord(s, EngineSongField::Position); }

TEST_F(EngineTest, PlayStopAndStopAgain) {
  uint8_t* s = Song();
  SetSongWord(s, EngineSongField::Position, kBar1 + 2 * kBar);
  EXPECT_EQ(TransportStopCommand(kCommandState), 1);
  TransportPlay(0);
  EXPECT_EQ(TransportPlay(kCommandState), 1);
  RunFor(10);
  TransportStopCommand(0);
  EXPECT_EQ(TransportPlay(kCommandState), 0);
  EXPECT_GT(Pos(s), kBar1 + 2 * kBar);  // the first stop stays where it is
  TransportStopCommand(0);
  EXPECT_EQ(Pos(s), kBar1);  // the second one returns to bar 1
  // With cycle on: to the left locator.
  SetSongWord(s, EngineSongField::LeftLocator, kBar1 + 4 * kBar);
  SetSongWord(s, EngineSongField::RightLocator, kBar1 + 8 * kBar);
  ToggleCycle(0);
  EXPECT_EQ(ToggleCycle(kCommandState), 1);
  EXPECT_EQ(SongByte(s, EngineSongField::CycleActive), 1);
  TransportStopCommand(0);
  EXPECT_EQ(Pos(s), kBar1 + 4 * kBar);
}

TEST_F(EngineTest, PlayWithCycleStartsAtTheLeftLocatorUnlessTheCycleIsReversed) {
  uint8_t* s = Song();
  SetSongByte(s, EngineSongField::CycleActive, 1);
  SetSongWord(s, EngineSongField::Position, kBar1 + kBar);
  SetSongWord(s, EngineSongField::LeftLocator, kBar1 + 4 * kBar);
  SetSongWord(s, EngineSongField::RightLocator, kBar1 + 2 * kBar);
  TransportPlay(0);
  EXPECT_EQ(SongWord(s, EngineSongField::StopPosition), kBar1 + kBar);
  TransportStop(0);
  SetSongWord(s, EngineSongField::RightLocator, kBar1 + 6 * kBar);
  TransportPlay(0);
  EXPECT_EQ(SongWord(s, EngineSongField::StopPosition), kBar1 + 4 * kBar);
}

TEST_F(EngineTest, PauseHoldsAndPlayResumesThere) {
  uint8_t* s = Song();
  TransportPlay(0);
  RunFor(300);
  TransportPause(0);
  EXPECT_EQ(TransportPause(kCommandState), 1);
  EXPECT_EQ(SongByte(s, EngineSongField::PlayFlag), 0);
  RunFor(5);
  const int32_t held = Pos(s);
  RunFor(100);
  EXPECT_EQ(Pos(s), held);
  TransportPlay(0);
  EXPECT_EQ(TransportPause(kCommandState), 0);
  EXPECT_EQ(SongWord(s, EngineSongField::StopPosition), held);
}

TEST_F(EngineTest, WindMovesToTheBarGrid) {
  uint8_t* s = Song();
  struct Case {
    int32_t from;
    bool forward;
    int32_t to;
  } cases[] = {
      {kBar1 + 2 * kBar, true, kBar1 + 3 * kBar},
      {kBar1 + 3 * kBar - 256, true, kBar1 + 3 * kBar},  // just before a bar line: the next one
      {kBar1 + 2 * kBar + 960 * 256, true, kBar1 + 3 * kBar},
      {kBar1 + 2 * kBar + 960 * 256, false, kBar1 + 2 * kBar},  // back to the start of the bar
      {kBar1 + 2 * kBar, false, kBar1 + kBar},
  };
  for (const Case& c : cases) {
    SetSongWord(s, EngineSongField::Position, c.from);
    c.forward ? TransportForward(0) : TransportRewind(0);
    EXPECT_EQ(Pos(s), c.to) << c.from << (c.forward ? " forward" : " back");
  }
  EXPECT_TRUE(RunTransportCommand(14));  // fast forward: one bar at the default distance
  EXPECT_EQ(Pos(s), kBar1 + 2 * kBar);
  EXPECT_FALSE(RunTransportCommand(999));
}

// A single click on the wind buttons while stopped goes to the markers;
// without one beyond the position, or while playing, they wind on the grid.
TEST_F(EngineTest, WindClicksGoToTheMarkersWhileStopped) {
  uint8_t* s = Song();
  ASSERT_TRUE(InsertMarker(kBar1 + 2 * kBar + 512, -1, "Verse"));
  ASSERT_TRUE(InsertMarker(kBar1 + 5 * kBar, -1, "Chorus"));
  ClickCount() = 1;
  struct Case {
    int32_t from;
    bool forward;
    int32_t to;
  } cases[] = {
      {kBar1, true, kBar1 + 2 * kBar + 512},                 // the next marker, off the grid
      {kBar1 + 2 * kBar + 512, true, kBar1 + 5 * kBar},      // from one marker to the next
      {kBar1 + 5 * kBar, true, kBar1 + 6 * kBar},            // none after: one bar on
      {kBar1 + 4 * kBar, false, kBar1 + 2 * kBar + 512},     // the previous marker
      {kBar1 + 2 * kBar + 512, false, kBar1 + kBar},         // none before: back on the grid
  };
  for (const Case& c : cases) {
    SetSongWord(s, EngineSongField::Position, c.from);
    c.forward ? TransportForward(0) : TransportRewind(0);
    EXPECT_EQ(Pos(s), c.to) << c.from << (c.forward ? " forward" : " back");
  }
  // A double click winds on the grid.
  ClickCount() = 2;
  SetSongWord(s, EngineSongField::Position, kBar1);
  TransportForward(0);
  EXPECT_EQ(Pos(s), kBar1 + kBar);
  ClickCount() = 1;
  EXPECT_FALSE(MarkerCommand(99));
  ClickCount() = 0;
}

// A display that has not read the user's input yet: catching up delivers
// the release of the button, when the user let go.
struct UnreadInputDisplay : testwin::QuietDisplay {
  bool CatchUpInput(int) override {
    ++catchUps;
    if (released) host::user::MouseInput(WM_LBUTTONUP, at, 0, GetTickCount());
    return true;
  }
  bool released = false;
  POINT at{40, 20};
  int catchUps = 0;
};

// The wind buttons tell a click from a hold by how long the button stays
// down. When this thread gets to look late (a busy machine), a release the
// display has not read yet is still a click; a button really held is a hold.
TEST_F(EngineTest, AClickLookedAtLateIsNoHoldUnlessTheButtonIsStillDown) {
  HWND window = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SetActiveWindow(window);
  for (bool released : {true, false}) {
    SetCapture(window);  // the press goes to it (the hold's test lets it go)
    UnreadInputDisplay display;
    display.released = released;
    host::user::SetDisplayBackend(&display);
    // Presses 10 s apart: never a double click.
    host::user::MouseInput(WM_LBUTTONDOWN, display.at, 0, GetTickCount() + (released ? 0 : 10000));
    // The press as the window's handler takes it.
    MSG press;
    ASSERT_TRUE(PeekMessage(&press, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    UpdateMouseState(press.hwnd, press.message, press.wParam, press.lParam);
    UpdateMouseXY();
    ClickCount() = 1;
    ClickTime() = SysTicks() - 60;  // pressed 300 ms ago
    EXPECT_EQ(HeldDown(), !released) << (released ? "released" : "held");
    EXPECT_EQ(display.catchUps, 1);
    host::user::SetDisplayBackend(nullptr);
    if (!released) host::user::MouseInput(WM_LBUTTONUP, display.at, 0, GetTickCount());
    HeldAlready() = false;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  ClickCount() = 0;
  ReleaseCapture();
  DestroyWindow(window);
}

// Paused while recording, the wind buttons move the pause position: the
// song stays paused and armed, and it resumes from there.
TEST_F(EngineTest, WindWhilePausedInRecordingMovesThePausePosition) {
  uint8_t* s = Song();
  ASSERT_TRUE(InsertMarker(kBar1 + 7 * kBar, -1, "Far"));
  SetSongWord(s, EngineSongField::Position, kBar1 + 2 * kBar + 960 * 256);
  SetSongByte(s, EngineSongField::MidiRecord, 1);
  SetSongByte(s, EngineSongField::PauseFlag, 1);
  ClickCount() = 1;
  TransportForward(0);
  EXPECT_EQ(Pos(s), kBar1 + 3 * kBar);  // the grid, not the marker
  TransportRewind(0);
  TransportRewind(0);
  EXPECT_EQ(Pos(s), kBar1 + kBar);
  EXPECT_EQ(SongByte(s, EngineSongField::PauseFlag), 1);
  EXPECT_EQ(SongByte(s, EngineSongField::MidiRecord), 1);
  EXPECT_EQ(LastStartPosition(), kBar1 + kBar);
  // Armed but not paused, or paused without recording: the click goes to
  // the marker.
  for (const auto& [record, pause] : {std::pair{1, 0}, std::pair{0, 1}}) {
    SetSongByte(s, EngineSongField::MidiRecord, static_cast<uint8_t>(record));
    SetSongByte(s, EngineSongField::PauseFlag, static_cast<uint8_t>(pause));
    SetSongWord(s, EngineSongField::Position, kBar1 + kBar);
    TransportForward(0);
    EXPECT_EQ(Pos(s), kBar1 + 7 * kBar) << record << pause;
  }
  SetSongByte(s, EngineSongField::MidiRecord, 0);
  SetSongByte(s, EngineSongField::PauseFlag, 0);
  ClickCount() = 0;
}

// Held down, a wind button scrubs: each step moves the position by the
// distance (a quarter note) times the mouse's offset from the press point.
TEST_F(EngineTest, AHeldWindButtonScrubsByTheMouseOffset) {
  uint8_t* s = Song();
  struct Case {
    int32_t distance;
    int32_t to;
  } cases[] = {{0x3C000, kBar1 + 5 * kBar + 3 * 0x3C000}, {-0x3C000, kBar1 + 5 * kBar - 3 * 0x3C000}};
  for (const Case& c : cases) {
    SetSongWord(s, EngineSongField::Position, kBar1 + 5 * kBar);
    kestrom::test::ScriptMouseDrag(nullptr, {{{100, 50}}, {{102, 50}}, {{102, 50}}, {{99, 50}}});
    ScrubWind(c.distance);
    kestrom::test::ClearMouseScript();
    EXPECT_EQ(Pos(s), c.to) << c.distance;
    EXPECT_FALSE(ScrubRunning());
  }
  // Far past the song start: the lowest position.
  SetSongWord(s, EngineSongField::Position, kBar1 + kBar);
  kestrom::test::ScriptMouseDrag(nullptr, {{{100, 50}}, {{60, 50}}});
  ScrubWind(0x3C000 * 16);
  kestrom::test::ClearMouseScript();
  EXPECT_EQ(Pos(s), kLowestClockPosition);
}

// Play again while playing starts over from the last start position; the
// restart's other forms stop and go there, or to the left locator first.
TEST_F(EngineTest, RestartFromStartGoesBackToTheLastStart) {
  uint8_t* s = Song();
  SetSongWord(s, EngineSongField::Position, kBar1 + 2 * kBar);
  TransportPlay(0);
  RunFor(400);
  ASSERT_GT(Pos(s), kBar1 + 2 * kBar);
  TransportPlay(0);  // while playing
  EXPECT_EQ(SongByte(s, EngineSongField::PlayFlag), 1);
  EXPECT_EQ(SongByte(s, EngineSongField::StartPending), 1);
  RunFor(2);
  EXPECT_LT(Pos(s), kBar1 + 2 * kBar + 256 * 100);
  EXPECT_GE(Pos(s), kBar1 + 2 * kBar);
  RunFor(400);
  RestartFromStart(2);
  EXPECT_EQ(SongByte(s, EngineSongField::PlayFlag), 0);
  EXPECT_EQ(Pos(s), kBar1 + 2 * kBar);
  SetSongWord(s, EngineSongField::LeftLocator, kBar1 + 4 * kBar);
  TransportPlay(0);
  RunFor(100);
  RestartFromStart(3);
  EXPECT_EQ(SongByte(s, EngineSongField::PlayFlag), 0);
  EXPECT_EQ(Pos(s), kBar1 + 2 * kBar);  // the left locator, then the last start
}

// The sync menu: a source is checked while it is the song's; "Auto Sync
// In" flips bit 1 of the sync flags and is checked while it is clear.
TEST_F(EngineTest, TheSyncMenuSwitchesTheSourceAndAutoSync) {
  uint8_t* s = Song();
  s[EngineSongField::SyncFlags] = 2;
  EXPECT_EQ(SelectSyncSource(kCommandState | 0), 1);
  SelectSyncSource(1);
  EXPECT_EQ(s[EngineSongField::SyncSource], 1);
  EXPECT_EQ(SelectSyncSource(kCommandState | 1), 1);
  EXPECT_EQ(SelectSyncSource(kCommandState | 0), 0);
  EXPECT_EQ(ToggleAutoSync(kCommandState), 0);
  ToggleAutoSync(0);
  EXPECT_EQ(s[EngineSongField::SyncFlags] & 2, 0);
  EXPECT_EQ(ToggleAutoSync(kCommandState), 1);
  ToggleAutoSync(0);
  EXPECT_EQ(s[EngineSongField::SyncFlags] & 2, 2);
  SelectSyncSource(0);
}

TEST_F(EngineTest, EnvironmentObjectsTakeTheirFixedNumbers) {
  uint8_t* click = NewEnvObject(9, -1, -1, 0);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(CheckObjectSlot(12), 0);
  uint8_t* o = EnvObjectOf(TableEntryAddress(Song(), kEnvTable, 12));
  EXPECT_EQ(o[EnvField::Type], 9);
  Put16(o + EnvBody::PosX, 300);
  // A second click object replaces the first and keeps its box.
  ASSERT_NE(NewEnvObject(9, -1, 64, 0), nullptr);
  o = EnvObjectOf(TableEntryAddress(Song(), kEnvTable, 12));
  EXPECT_EQ(Get16(o + EnvBody::PosX), 300);
  EXPECT_EQ(CheckObjectSlot(64), 3);  // the requested number was not used

  ASSERT_NE(NewEnvObject(14, -1, -1, 0), nullptr);
  ASSERT_NE(NewEnvObject(13, -1, -1, 0), nullptr);
  uint8_t* input = EnvObjectOf(TableEntryAddress(Song(), kEnvTable, 24));
  EXPECT_EQ(input[EnvField::Type], 13);
  EXPECT_EQ(Get16(input + GetU16(input + EnvBody::CableOffset)), 20);  // its cable leads to the sequencer input

  // An instrument with an output to an unused slot gets no cable.
  uint8_t* entry = NewEnvObject(0, 400, 80, 0);
  ASSERT_NE(entry, nullptr);
  uint8_t* instrument = EnvObjectOf(entry);
  EXPECT_EQ(GetU16(instrument), 132);
  EXPECT_EQ(GetU16(instrument + EnvBody::CableOffset), 132);
  EXPECT_EQ(instrument[EnvBody::KeyHigh], 127);
  EXPECT_EQ(GetU16(instrument + EnvBody::Program), 0x0080);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(instrument + EnvField::Name)), " (Instrument) ");
  EXPECT_EQ(CheckObjectSlot(TableSizeOf(Song(), kEnvTable)), 3);
  EXPECT_EQ(CheckObjectSlot(72), 2);  // the table grew with unused slots

  NewEnvObject(40, -1, 84, 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Unknown Instrument Type][ABORT]"});
  EXPECT_EQ(EnvObjectOf(TableEntryAddress(Song(), kEnvTable, 84))[EnvField::Type], 0);
}

TEST(MidiPortProfile, KeysAndGroups) {
  EXPECT_EQ(PortProfileKey("MidiIn", "USB MIDI (1)"), "MidiIn_USB_MIDI__1");
  EXPECT_EQ(PortProfileKey("MidiOut", "Loopback 1"), "MidiOut_Loopback_1");
  EXPECT_EQ(PortProfileKey("MidiOut", "(--)"), "MidiOut_");
  ClassifyPort(nullptr);
  auto caps = [](const char* name) {
    MIDIOUTCAPS c{};
    std::snprintf(c.szPname, sizeof c.szPname, "%s", name);
    return c;
  };
  MIDIOUTCAPS all = caps("Daxel (all)"), a = caps("Daxel A"), b = caps("Daxel B"), other = caps("Synth");
  EXPECT_EQ(ClassifyPort(&all), 11);
  EXPECT_EQ(ClassifyPort(&a), 5);
  EXPECT_EQ(ClassifyPort(&b), 1);
  EXPECT_EQ(ClassifyPort(&other), 0);
  EXPECT_EQ(ClassifyPort(&a), 13);
}

TEST_F(EngineTest, PortProfileEntriesDecideWhichPortsOpen) {
  CloseMidiPorts();
  // Missing entries were written as "1"; a disabled port stays closed.
  char value[16] = {};
  GetPrivateProfileString(kPortProfileSection, "MidiOut_MIDI_File_2", "", value, sizeof value, kPortProfileFile);
  EXPECT_STREQ(value, "1");
  WritePrivateProfileString(kPortProfileSection, "MidiOut_MIDI_File_2", "0", kPortProfileFile);
  InitMidiPorts(false);
  EXPECT_EQ(OutputPortCount(), 3);
  bool open = false;
  EXPECT_EQ(PortName(2, &open), "MIDI File 3");
  EXPECT_TRUE(open);
  EXPECT_EQ(PortName(0, &open), "No driver");
  EXPECT_EQ(PortName(9, &open), "");
  EXPECT_EQ(PortCount(), 4);
  CloseMidiPorts();
  // A port that was being opened when the program ended: the crash guard.
  WritePrivateProfileString(kPortProfileSection, "MidiOut_MIDI_File_2", "3", kPortProfileFile);
  Answer(2);  // "OK": the port stays disabled
  InitMidiPorts(false);
  EXPECT_EQ(OutputPortCount(), 3);
  ASSERT_EQ(Alerts().size(), 1u);
  GetPrivateProfileString(kPortProfileSection, "MidiOut_MIDI_File_2", "", value, sizeof value, kPortProfileFile);
  EXPECT_STREQ(value, "8");
  WritePrivateProfileString(kPortProfileSection, "MidiOut_MIDI_File_2", "1", kPortProfileFile);
}

TEST_F(EngineTest, PortsThatCannotOpenAskWhatToDo) {
  CloseMidiPorts();
  setenv("HOST_MIDI_OUT", "/nonexistent-folder/midi.txt", 1);
  Answer(3);  // port 1: Skip
  Answer(4);  // port 2: Retry, and it fails again
  Answer(2);  //         then Disable
  Answer(1);  // port 3: No more warnings; port 4 is skipped without asking
  InitMidiPorts(false);
  EXPECT_EQ(OutputPortCount(), 0);
  std::vector<std::string> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 4u);
  EXPECT_NE(alerts[0].find("While trying to open MIDI port \"MIDI File 1\" in function\"midiOutOpen\""),
            std::string::npos)
      << alerts[0];
  EXPECT_NE(alerts[3].find("MIDI File 3"), std::string::npos);
  char value[16] = {};
  GetPrivateProfileString(kPortProfileSection, "MidiOut_MIDI_File_2", "", value, sizeof value, kPortProfileFile);
  EXPECT_STREQ(value, "0");
  WritePrivateProfileString(kPortProfileSection, "MidiOut_MIDI_File_2", "1", kPortProfileFile);
  CloseMidiPorts();
  setenv("HOST_MIDI_OUT", log_.c_str(), 1);
}

TEST_F(EngineTest, SoloPlaysOnlyTheSelectedLaunches) {
  Instrument(64, 0, 1);
  Instrument(72, 0, 2);
  const int32_t a = Launch(kBar1, 1, 64);
  const int32_t b = Launch(kBar1, 2, 72);
  AddNote(a, kBar1 + 256 * 10, 60, 100, 256 * 100);
  AddNote(b, kBar1 + 256 * 10, 62, 100, 256 * 100);
  uint8_t* launchA = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), a);
  ASSERT_NE(launchA, nullptr);
  SelectEvent(kSeqTable, kRootFolder, launchA, 0, true);
  ClickCount() = 1;
  EXPECT_EQ(ToggleSolo(kCommandState), 0);
  ToggleSolo(0);
  EXPECT_EQ(ToggleSolo(kCommandState), 1);
  EXPECT_EQ(Song()[kSoloStateField], 1);
  auto played = [&]() {
    ResetLog();
    Play();
    RunFor(200);
    TransportStop(1);
    RunFor(2);
    std::vector<std::string> notes;
    for (const Sent& m : Log())
      if (m.bytes.rfind("90", 0) == 0) notes.push_back(std::to_string(m.port) + " " + m.bytes);
    std::sort(notes.begin(), notes.end());
    return notes;
  };
  EXPECT_EQ(played(), std::vector<std::string>{"0 90 3C 64"});
  ToggleSolo(0);  // off: everything plays again
  EXPECT_EQ(Song()[kSoloStateField], 0);
  EXPECT_EQ(played(), (std::vector<std::string>{"0 90 3C 64", "1 90 3E 64"}));
  // A double click locks solo.
  ClickCount() = 2;
  ToggleSolo(0);
  ClickCount() = 1;
  EXPECT_EQ(Song()[kSoloSettingField], 3);
  EXPECT_EQ(Song()[kSoloStateField], 3);
  EXPECT_EQ(played(), std::vector<std::string>{"0 90 3C 64"});
}

// Play Selection: the selected object plays from 40 ticks before its start
// with the locators around it (not rounded to bars); played again it ends
// the notes sounding and starts over; without a selection playback starts
// at the last locate position.
TEST_F(EngineTest, PlaySelectionPlaysTheSelectedObjectFromItsStart) {
  Instrument(64, 0, 1);
  const int32_t at = kBar1 + 2 * kBar + (960 << 8);  // bar 3, beat 2
  const int32_t first = Launch(kBar1, 1, 64);
  const int32_t later = Launch(at, 2, 64);
  AddNote(first, kBar1 + 256 * 10, 60, 100, 256 * 100);
  AddNote(later, kBar1 + 256 * 10, 62, 100, 256 * 100);
  uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), later);
  ASSERT_NE(launch, nullptr);
  SelectEvent(kSeqTable, kRootFolder, launch, 0, true);
  uint8_t* s = Song();
  auto notes = [&](const char* status) {
    std::vector<std::string> sent;
    for (const Sent& m : Log())
      if (m.bytes.rfind(status, 0) == 0) sent.push_back(m.bytes);
    return sent;
  };
  EXPECT_EQ(PlaySelection(kCommandEnabled), 1);
  EXPECT_EQ(PlaySelection(kCommandState), 0);
  ResetLog();
  PlaySelection(0);
  EXPECT_EQ(SongByte(s, EngineSongField::PlayFlag), 1);
  EXPECT_EQ(Pos(s), at - (40 << 8));
  EXPECT_EQ(SongWord(s, EngineSongField::LeftLocator), at);
  const int32_t length = SongWord(s, EngineSongField::RightLocator) - at;
  EXPECT_GE(length, 240 << 8);
  EXPECT_NE(length % kBar, 0);
  // While its note sounds: played again, the note ends and it starts over.
  RunFor(40);
  ASSERT_EQ(notes("90"), std::vector<std::string>{"90 3E 64"});
  ASSERT_TRUE(notes("80").empty());
  ResetLog();
  LastStartPosition() = kBar1;
  PlaySelection(0);
  EXPECT_EQ(Pos(s), at - (40 << 8));
  EXPECT_EQ(LastStartPosition(), at - (40 << 8)) << "playback started anew";
  RunFor(2);
  EXPECT_EQ(notes("80"), std::vector<std::string>{"80 3E 00"});
  RunFor(300);
  EXPECT_EQ(notes("90"), std::vector<std::string>{"90 3E 64"});
  TransportStop(1);
  // Nothing selected: from the last locate position (the first object).
  DeselectEvents(ObjectEvents(GetSeq(kRootFolder)));
  LastLocatePosition() = kBar1;
  SetSongWord(s, EngineSongField::LeftLocator, kBar1 + 8 * kBar);
  ResetLog();
  PlaySelection(0);
  EXPECT_EQ(SongByte(s, EngineSongField::PlayFlag), 1);
  EXPECT_EQ(SongWord(s, EngineSongField::LeftLocator), kBar1 + 8 * kBar);
  RunFor(300);
  EXPECT_EQ(notes("90"), std::vector<std::string>{"90 3C 64"});
  TransportStop(1);
}

TEST_F(EngineTest, APreviewPlaysItsRangeAtOnceAndLeavesNoNoteSounding) {
  Song()[EngineSongField::SyncFlags] |= 1;  // no MIDI clock in the log
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddEvent(seq, kBar1, 0xB0, 7, 90);                        // before the range: only chased
  AddNote(seq, kBar1 + 256 * 10, 60, 100, 256 * 100);       // in it
  AddNote(seq, kBar1 + 256 * 3840, 62, 100, 256 * 100);     // after it
  ResetLog();
  kestrom::PostTaskMessage(20, kBar1 + 256 * 5, 256 * 1000, 0);
  RunFor(2);
  std::vector<std::string> got;
  for (const Sent& m : Log()) got.push_back(m.bytes);
  EXPECT_EQ(got, (std::vector<std::string>{"90 3C 64", "80 3C 00"}));
  EXPECT_FALSE(PreviewRunning());
  EXPECT_EQ(ActivePlayTracks(), 0);
  // Playing afterwards starts from the song position as usual.
  ResetLog();
  Play();
  RunFor(30);
  got.clear();
  for (const Sent& m : Log()) got.push_back(m.bytes);
  EXPECT_EQ(got, (std::vector<std::string>{"B0 07 5A", "90 3C 64"}));
}

// ---- Transport fields ------------------------------------------------------------

int32_t TempoOfEvent(const uint8_t* e) { return static_cast<int32_t>(GetU32(e + 2 * kCellSize) & 0x7FFFFFFFu); }

TEST_F(EngineTest, TheTempoFieldSetsTheTempoOrAsksAboutTheTempoList) {
  uint8_t* s = Song();
  ChangeTempo(1000000, kBar1);
  EXPECT_EQ(SongWord(s, EngineSongField::Tempo), 1000000);
  EXPECT_EQ(EngineClock().tempo, 1000000);
  EXPECT_TRUE(Alerts().empty());
  // With a second tempo in the list the user is pointed at the list.
  InsertTempoChange(0, kBar1 + 0xF0000, 0, 900000, 0, true);
  ChangeTempo(1100000, kBar1);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Multiple Tempo!|Do you want to|open the Tempo List?][Cancel|Open]"});
  EXPECT_EQ(EngineClock().tempo, 1100000);
  // "Open" opens the tempo list; the tempo is taken either way.
  int opened = 0;
  const std::function<void()> opener = TempoListOpener();
  TempoListOpener() = [&] { ++opened; };
  ChangeTempo(1150000, kBar1);
  EXPECT_EQ(opened, 0);
  Answer(2);
  ChangeTempo(1200000, kBar1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(EngineClock().tempo, 1200000);
  TempoListOpener() = opener;
  EXPECT_EQ(Alerts().size(), 2u);
  // Captured tempo goes to the engine at once and holds the tempo list off.
  TempoCaptureMode() = true;
  ChangeTempo(1300000, kBar1);
  TempoCaptureMode() = false;
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(EngineClock().tempo, 1300000);
  EXPECT_TRUE(EngineClock().tempoHold);
  ExpireTempoHold();  // 400 ticks have not passed
  EXPECT_TRUE(EngineClock().tempoHold);
  EngineClock().tempoHold = false;
}

TEST_F(EngineTest, TempoChangesWhileRecordingBecomeTempoEventsInOneUndoStep) {
  uint8_t* s = Song();
  Put16(s + SongField::RecordFolder, kRootFolder);
  Put16(s + SongField::RecordTrack, 1);
  SetTopSong(s);
  RecordTempoChanges() = true;
  ASSERT_EQ(ArmRecording(), 1);
  UndoState() = UndoStateRec{};
  ChangeTempo(1000000, kBar1 + 0xF0000);
  EXPECT_EQ(UndoState().type, kUndoTempo);
  EXPECT_STREQ(UndoLabel(), "Tempo Recording");
  UndoState().type = kUndoNone;  // a second change opens no new step
  ChangeTempo(1500000, kBar1 + 2 * 0xF0000);
  EXPECT_EQ(UndoState().type, kUndoNone);
  EXPECT_TRUE(Alerts().empty());
  struct Case {
    int32_t at, tempo;
  };
  const Case cases[] = {{kBar1 + 0xF0000, 1000000}, {kBar1 + 2 * 0xF0000, 1500000}};
  for (const Case& c : cases) {
    const uint8_t* e = GetTempoEventAt(c.at, s);
    EXPECT_EQ(Get32(e) & ~0xFF, c.at);
    EXPECT_EQ(TempoOfEvent(e), c.tempo);
  }
  RecordTempoChanges() = false;
  SetSongByte(s, EngineSongField::MidiRecord, 0);
}

TEST_F(EngineTest, PositionLocatorAndLengthFields) {
  uint8_t* s = Song();
  SetPositionTicks(38400 + 960);
  EXPECT_EQ(SongWord(s, EngineSongField::Position), kBar1 + 960 * 256);
  SetPositionSmpte(PositionToSmpte(kBar1 + 5 * 0xF0000, s));
  EXPECT_EQ(SongWord(s, EngineSongField::Position), kBar1 + 5 * 0xF0000);
  SetPositionSmpte(-5);  // before the song's time code: its lowest position
  EXPECT_EQ(SongWord(s, EngineSongField::Position), SmpteToPosition(0, s));
  UpdateQueue().clear();
  SetLocatorField(1, kBar1 + 4 * 0xF0000);
  EXPECT_EQ(SongWord(s, EngineSongField::RightLocator), kBar1 + 4 * 0xF0000);
  SetLocatorField(2, kBar1 + 3 * 0xF0000);
  SetLocatorField(3, kBar1 + 0xF0000);  // before the drop-in: the two change places
  EXPECT_EQ(SongWord(s, RecordField::DropIn), kBar1 + 0xF0000);
  EXPECT_EQ(SongWord(s, RecordField::DropOut), kBar1 + 3 * 0xF0000);
  std::vector<int> codes;
  for (const UpdateMessage& m : UpdateQueue()) codes.push_back(m.code);
  EXPECT_EQ(codes, (std::vector<int>{257, 267, 267}));
  struct Case {
    int32_t end, stored;
  };
  const Case cases[] = {{kBar1 + 100 * 0xF0000, kBar1 + 100 * 0xF0000}, {kBar1, kMinSongLength}};
  for (const Case& c : cases) {
    SetSongLength(c.end);
    EXPECT_EQ(Get32(s + SongField::SongEnd), c.stored);
    EXPECT_EQ(Get32(GetSeq(kRootFolder) + SeqField::Length), c.stored - kBar1);
  }
}

}  // namespace
}  // namespace kestrom::testing

namespace kestrom::testing {
namespace {

// The SMPTE lock takes the time at the bar nearest the position while the
// song stands; while it plays it is refused with its message and the lock
// stays as it was.
TEST_F(EngineTest, TheSmpteLockIsTakenAtTheNearestBarOnlyWhileStopped) {
  constexpr int32_t kBarLength = 3840 * 256;
  ASSERT_EQ(LockSmptePosition(kBar1 + kBarLength / 8), 1);
  EXPECT_EQ(SmpteLock().position, kBar1);
  const int32_t bar1 = SmpteLock().units;
  ASSERT_EQ(LockSmptePosition(kBar1 + kBarLength - kBarLength / 8), 1);
  EXPECT_EQ(SmpteLock().position, kBar1 + kBarLength);
  // One bar of 4/4 at 120 BPM is two seconds: 2 x frames x 80 units.
  const int fps[] = {24, 25, 30, 30, 30, 30};
  const int format = Song()[EngineSongField::SmpteFormat];
  ASSERT_GE(format, 0);
  ASSERT_LT(format, 6);
  EXPECT_NEAR(SmpteLock().units - bar1, 2 * fps[format] * 80, 8);
  EXPECT_TRUE(Alerts().empty());
  Play();
  RunFor(5);
  EXPECT_EQ(LockSmptePosition(kBar1 + 2 * kBarLength), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][You should stop the|sequencer to get a precise|Position][Cancel]"});
  EXPECT_EQ(SmpteLock().position, kBar1 + kBarLength);
}

// The reset messages of a log: how many went out for each status byte (the
// channel cleared) and its data.
std::map<std::string, int> ResetCounts(const std::vector<Sent>& log) {
  std::map<std::string, int> counts;
  for (const Sent& e : log) {
    std::string b = e.bytes;
    if (b.size() >= 2) b[1] = '0';
    ++counts[b];
  }
  return counts;
}

TEST_F(EngineTest, TheMidiResetSendsTheEnabledMessagesOnEveryChannelOfEveryPort) {
  uint8_t* prefs = PrefsBlock();
  const uint8_t mask = prefs[kPrefsResetMessages], options = prefs[kPrefsResetOptions];
  struct Case {
    uint8_t mask;
    std::map<std::string, int> sent;  // 16 channels x 4 ports each
  } cases[] = {
      {0x00, {}},
      {0x01, {{"E0 00 40", 64}}},
      {0x0A, {{"D0 00", 64}, {"B0 40 00", 64}}},
      {0xF0, {{"B0 7B 00", 64}, {"B0 79 00", 64}, {"B0 07 64", 64}, {"B0 0A 40", 64}}},
  };
  for (const Case& c : cases) {
    prefs[kPrefsResetMessages] = c.mask;
    ResetLog();
    SendResetControllers(0);
    RunFor(2);
    EXPECT_EQ(ResetCounts(Log()), c.sent) << "mask " << int(c.mask);
  }
  prefs[kPrefsResetMessages] = mask;
  prefs[kPrefsResetOptions] = options;
}

TEST_F(EngineTest, AStopWhileStoppedSendsTheResetWhenThePreferencesAskForIt) {
  uint8_t* prefs = PrefsBlock();
  const uint8_t mask = prefs[kPrefsResetMessages], options = prefs[kPrefsResetOptions];
  prefs[kPrefsResetMessages] = 0x01;  // pitch bend centre only
  for (const bool asked : {true, false}) {
    prefs[kPrefsResetOptions] = asked ? kResetOnSecondStop : 0;
    TransportPlay(0);
    RunFor(5);
    ResetLog();
    // The stop of a playing song sends no reset messages.
    TransportStopCommand(0);
    RunFor(3);
    EXPECT_EQ(ResetCounts(Log()).count("E0 00 40"), 0u);
    ResetLog();
    TransportStopCommand(0);
    RunFor(3);
    EXPECT_EQ(ResetCounts(Log())["E0 00 40"], asked ? 64 : 0) << "asked " << asked;
  }
  prefs[kPrefsResetMessages] = mask;
  prefs[kPrefsResetOptions] = options;
}

TEST_F(EngineTest, StopEngineEndsTheSoundingNotesAndLetsThePortsGoUntilTheRestart) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1, 60, 90, 2 * kBar);
  Play();
  RunFor(10);
  ASSERT_EQ(ResetCounts(Log())["90 3C 5A"], 1);
  ResetLog();
  const int stops = EngineStops();
  StopEngine();
  EXPECT_EQ(EngineStops(), stops + 1);
  EXPECT_EQ(SongByte(Song(), EngineSongField::PlayFlag), 0);
  EXPECT_FALSE(MidiPortsOpen());
  std::vector<std::string> off;
  for (const Sent& e : Log())
    if (e.bytes.rfind("80 3C", 0) == 0 || e.bytes == "90 3C 00") off.push_back(e.bytes);
  EXPECT_EQ(off.size(), 1u);
  RestartEngine(false);
  EXPECT_TRUE(MidiPortsOpen());
  EXPECT_EQ(OutputPortCount(), 4);
}

TEST_F(EngineTest, GoingToTheBackgroundLetsTheMidiPortsGoOnlyWhenAskedAndStopped) {
  // Activation opens only what a release closed: ports closed otherwise stay so.
  CloseMidiPorts();
  AppActivated(0);
  EXPECT_FALSE(MidiPortsOpen());
  InitMidiPorts(false);
  uint8_t* prefs = PrefsBlock();
  const uint8_t options = prefs[kPrefsEngineOptions];
  struct Case {
    bool option, playing, released;
  } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
  for (const Case& c : cases) {
    prefs[kPrefsEngineOptions] = static_cast<uint8_t>(c.option ? options | kReleaseMidiInBackground
                                                               : options & ~kReleaseMidiInBackground);
    if (c.playing) {
      Play();
      RunFor(3);
    }
    AppActivated(1);
    EXPECT_EQ(MidiPortsOpen(), !c.released) << c.option << c.playing;
    AppActivated(0);
    EXPECT_TRUE(MidiPortsOpen());
    EXPECT_EQ(OutputPortCount(), 4);
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    RunFor(3);
  }
  prefs[kPrefsEngineOptions] = options;
}

}  // namespace
}  // namespace kestrom::testing
