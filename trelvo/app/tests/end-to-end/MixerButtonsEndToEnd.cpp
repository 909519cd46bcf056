// The mixer's setup, group, start-track and help buttons on a real display
// (run by mixer-buttons-end-to-end.sh under Xvfb), driven by X events: a
// VIP of two tracks (a 440 Hz sine and pink noise) with View > Mixer open.
// "Save Setup" writes the mixer as a setup file; track 2's fader dragged to
// the bottom; "Load Setup" puts it back, and the project plays with the
// noise in it again. Both faders selected by clicks and grouped: a drag of
// track 1's moves track 2's with it. A start-track button stores the view;
// "Help" and F1 open the program's help. A mute brought back by "Mute
// State" keeps track 2 out of what plays; the effect mute, an input
// attenuation and a snapshot are set by their buttons; track 1's solo keeps
// track 2 out as well; "hide tracks" narrows the window and brings the
// strips back. A right click on "Play/Stop" opens the transport console, a
// second one closes it. Playback > "Multiple Soundcards for VIP-Playback"
// lights the Multicard lamp (the server's picture of it brighter); saved by
// S, closed and opened again the project is still on its tracks' own
// devices (its stored settings as saved) and the reopened mixer's lamp lit,
// and S again writes the same file; chosen again, the item puts the lamp
// out.
// Screenshots go to $E2E_WORK.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/kernel/Modules.h"
#include "host/mm/Timer.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/TransportConsole.h"

CVex4App gApp;

namespace {

// A popup menu of the program on the screen.
bool MenuShown() {
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) return true;
  return false;
}

// S typed into the project's window: the file it wrote, or "" when none
// was written within the wait. A project marked changed has been saved when
// the mark is gone, also when the file stayed as it was (a save that would
// write the same bytes leaves the file alone): then the file as it stands.
std::string SavedByKey(ProjektInfo* vip, const std::string& path) {
  const std::string window = XWindowTitled(vip->pi_Name);
  CVex4View* view = GetProjectView(vip);
  if (window.empty() || !view) return "";
  std::error_code e;
  const auto before = std::filesystem::exists(path, e) ? std::filesystem::last_write_time(path, e)
                                                       : std::filesystem::file_time_type{};
  Xdo("windowactivate --sync " + window);
  view->SetFocus();
  Settle();
  Xdo("key --window " + window + " s");
  const bool marked = vip->pi_Changes != 0;
  const bool written = PumpUntil([&] {
    return std::filesystem::exists(path, e) &&
           (std::filesystem::last_write_time(path, e) != before || (marked && vip->pi_Changes == 0));
  });
  Settle();
  return written ? host::test::ReadWholeFile(path) : "";
}

// Where the project info chunk of a project file starts (its data), or
// npos; a whole file or the chunk's own bytes (which start with it).
size_t ProjectInfoAt(const std::string& file) {
  if (file.compare(0, 4, "PROI") == 0) return 8;
  size_t at = 12;  // top-level chunks after RIFF, size, QUIB
  while (at + 8 <= file.size()) {
    const uint32_t size = static_cast<BYTE>(file[at + 4]) | static_cast<BYTE>(file[at + 5]) << 8 |
                          static_cast<BYTE>(file[at + 6]) << 16 |
                          static_cast<uint32_t>(static_cast<BYTE>(file[at + 7])) << 24;
    if (file.compare(at, 4, "PROI") == 0) return at + 8;
    at += 8 + size + (size & 1);
  }
  return std::string::npos;
}

// The project info chunk of a project file, its header with it.
std::string ProjectInfoOf(const std::string& file) {
  const size_t at = ProjectInfoAt(file);
  return at == std::string::npos || at + 1096 > file.size() ? "" : file.substr(at - 8, 8 + 1096);
}

// The bytes two project files (or project info chunks) differ in, the time
// of the write (offset 484 of the project info) left out; the size
// difference when they differ so; 1 for two without project info.
size_t BytesApartFromTheWriteTime(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  const size_t proi = ProjectInfoAt(a);
  if (proi == std::string::npos) return 1;
  size_t apart = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(i >= proi + 484 && i < proi + 488)) ++apart;
  return apart;
}

SctrlControl* StripControl(ProjektInfo* vip, int track, int id, int sub = -1) {
  return SctrlFind(GetStripGroup(vip, track), id, track, sub);
}

// The middle of a control, or of a fader's handle.
POINT Middle(const SctrlControl* c) {
  if (c->kind == SCTRL_FADER)
    return POINT{c->x + c->width / 2, c->y + SctrlHandleOffset(c, c->value) + c->handleLength / 2};
  return POINT{c->x + c->width / 2, c->y + c->height / 2};
}

class MixerButtons : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenSineAndNoiseMixer("buttons.vip", 3, &s_)); }
  // The mixer makes two presses within the double-click time a double
  // click wherever they land: a press on another control waits it out.
  void PastDoubleClick() {
    const DWORD wait = GetDoubleClickTime() + 50;
    PumpFor([&] { return timeGetTime() - lastPress_ > wait; }, static_cast<int>(wait) + 1000);
  }
  bool Press(const std::string& how) {
    PastDoubleClick();
    const bool done = Xdo(how);
    Settle();
    lastPress_ = timeGetTime();
    return done;
  }
  bool ClickOn(const SctrlControl* c, const std::string& how = "click 1") {
    if (!c || !(c->state & SCT_VISIBLE)) return false;
    const POINT p = Middle(c);
    if (!Xdo(MoveTo(s_.window, InMixer(s_.mixer, p.x, p.y)))) return false;
    Settle();
    return Press(how);
  }
  // Pressed on the fader's handle, moved down by `dy` in steps, let go.
  bool DragFader(SctrlControl* f, int dy) {
    const POINT p = Middle(f);
    if (!Xdo(MoveTo(s_.window, InMixer(s_.mixer, p.x, p.y)))) return false;
    Settle();
    if (!Press("mousedown 1")) return false;
    Settle();
    for (int step = 20; step <= dy; step += 20) {
      if (!Xdo(MoveTo(s_.window, InMixer(s_.mixer, p.x, p.y + step)))) return false;
      Settle();
    }
    return Xdo("mouseup 1");
  }
  MixerSession s_;
  DWORD lastPress_ = 0;
};

TEST_F(MixerButtons, SetupsGroupsStartTracksAndHelpByTheirButtons) {
  ProjektInfo* vip = s_.vip;
  SctrlControl* root = GetMixerRoot(vip);
  ASSERT_NE(root, nullptr);
  SctrlControl* save = SctrlFind(root, 408, -1, -1);
  SctrlControl* load = SctrlFind(root, 407, -1, -1);
  ASSERT_TRUE(save && load);
  Settle();
  Shot("buttons-mixer.png");

  // "Save Setup": the file dialog answered with the setup's name.
  const std::string setup = gWork + "/setup.MIX";
  host::test::FileDialogAnswer answer;
  answer.files = {setup};
  host::test::PushFileDialogAnswer(answer);
  ASSERT_TRUE(ClickOn(save));
  ASSERT_TRUE(PumpUntil([&] { return host::test::ReadWholeFile(setup).size() > 1000; })) << "no setup written";
  const LONG saved = Track(vip, 1)->si_Volume;
  SctrlControl* fader = StripControl(vip, 1, 200);
  const double savedValue = fader->value;

  // Track 2's fader to the bottom.
  ASSERT_TRUE(DragFader(fader, 200));
  ASSERT_TRUE(PumpUntil([&] { return fader->value == 0 && Track(vip, 1)->si_Volume == -32748; }))
      << "the fader stands at " << fader->value;
  Settle();
  Shot("buttons-fader-down.png");

  // "Load Setup": the fader is back, and so is the noise in what plays.
  host::test::PushFileDialogAnswer(answer);
  ASSERT_TRUE(ClickOn(load));
  ASSERT_TRUE(PumpUntil([&] { return Track(vip, 1)->si_Volume == saved; }))
      << "the volume word is " << Track(vip, 1)->si_Volume << ", saved " << saved;
  EXPECT_NEAR(fader->value, savedValue, 1e-6);
  Settle();
  Shot("buttons-loaded.png");
  const std::string out = gWork + "/out.wav";
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + s_.window + " space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played";
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/loaded.wav").c_str()), 0);

  // Track 1's fader clicked, track 2's added with Ctrl, "Group" clicked.
  SctrlControl* first = StripControl(vip, 0, 200);
  ASSERT_TRUE(ClickOn(first));
  ASSERT_TRUE(ClickOn(fader, "keydown ctrl click 1 keyup ctrl"));
  ASSERT_TRUE(PumpUntil([&] { return (first->style & SCS_SELECTED) && (fader->style & SCS_SELECTED); }))
      << "the two faders are not selected";
  ASSERT_TRUE(ClickOn(SctrlFind(root, 430, -1, -1)));
  ASSERT_TRUE(PumpUntil([&] { return first->linkGroup != 0 && fader->linkGroup == first->linkGroup; }))
      << "the faders are not grouped";
  // A click beside the controls ends the selection; the group stays.
  SctrlControl* head = SctrlFind(root, 700, -1, -1);
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(Xdo(MoveTo(s_.window, InMixer(s_.mixer, head->x + 20, head->y + 545))));
  Settle();
  ASSERT_TRUE(Press("click 1"));
  ASSERT_TRUE(PumpUntil([&] { return !(first->style & SCS_SELECTED) && !(fader->style & SCS_SELECTED); }))
      << "the selection stays";
  Settle();
  Shot("buttons-grouped.png");
  ASSERT_TRUE(DragFader(first, 60));
  // The group carries the move through the volume law: equal to float
  // precision.
  ASSERT_TRUE(PumpUntil([&] { return first->value < savedValue - 0.05 && std::fabs(fader->value - first->value) < 1e-6; }))
      << "track 1's fader at " << first->value << ", track 2's at " << fader->value;
  EXPECT_NEAR(Track(vip, 1)->si_Volume, Track(vip, 0)->si_Volume, 1);
  EXPECT_LT(Track(vip, 0)->si_Volume, saved);
  Settle();
  Shot("buttons-group-moved.png");

  // The first start-track button stores the view and lights.
  SctrlControl* start = SctrlFind(root, 609, -1, 0);
  ASSERT_TRUE(ClickOn(start));
  ASSERT_TRUE(PumpUntil([&] { return start->buttonState == 1 && (GetMixerView(vip, 1)->flags & 1); }))
      << "the start-track button stored nothing";

  // A right click on "Play/Stop" opens the transport console (or closes it
  // when open), a second one turns it back: the server shows it or not.
  SctrlControl* play = SctrlFind(root, 400, -1, -1);
  ASSERT_NE(play, nullptr);
  auto consoleShown = [] {
    return !Capture("xdotool search --onlyvisible --name '^Transport Console$' 2>/dev/null").empty();
  };
  const bool openAtFirst = IsTransportOpen() != 0;
  for (const bool open : {!openAtFirst, openAtFirst}) {
    ASSERT_TRUE(ClickOn(play, "click 3"));
    ASSERT_TRUE(PumpUntil([&] { return (IsTransportOpen() != 0) == open && consoleShown() == open; }))
        << "the right click left the console " << (open ? "closed" : "open");
    Settle();
    if (open) Shot("buttons-console.png");
  }

  // "Help" opens the program's help; Escape closes it.
  bool helpShown = false;
  DialogUser help;
  help.Start("^Quarn Trelvo Help$", [&](DialogUser& u) {
    helpShown = true;
    u.Settled();
    Shot("buttons-help.png");
    if (u.Do("key Escape")) u.WaitClosed();
  });
  ASSERT_TRUE(ClickOn(SctrlFind(root, 413, -1, -1)));
  EXPECT_TRUE(PumpUntil([&] { return help.Finished(); }, 30));
  help.Join();
  EXPECT_TRUE(helpShown) << "no help window";
  EXPECT_TRUE(help.Closed()) << "the help stays open";
  Settle();
  // F1 in the mixer, clicked into first, opens it as well.
  ASSERT_TRUE(Xdo(MoveTo(s_.window, InMixer(s_.mixer, head->x + 20, head->y + 545))));
  Settle();
  ASSERT_TRUE(Press("click 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == s_.mixer; })) << "the mixer is not in front";
  bool keyShown = false;
  DialogUser key;
  key.Start("^Quarn Trelvo Help$", [&](DialogUser& u) {
    keyShown = true;
    u.Settled();
    if (u.Do("key Escape")) u.WaitClosed();
  });
  ASSERT_TRUE(Xdo("key --window " + s_.window + " F1"));
  EXPECT_TRUE(PumpUntil([&] { return key.Finished(); }, 30));
  key.Join();
  EXPECT_TRUE(keyShown) << "F1 opened no help";
  EXPECT_TRUE(key.Closed());
  Settle();

  // Track 2 muted by its switch; "Mute State" switches every mute off, a
  // second click brings the same set back: what plays then is the sine alone.
  // The strips may be rebuilt on the way: their switches are looked up anew.
  auto muted = [&](int n) { return StripControl(vip, n, 301)->buttonState; };
  SctrlControl* muteState = SctrlFind(root, 419, -1, -1);
  ASSERT_NE(muteState, nullptr);
  ASSERT_TRUE(ClickOn(StripControl(vip, 1, 301)));
  ASSERT_TRUE(PumpUntil([&] { return muted(1) == 1 && muteState->buttonState == 1; })) << "track 2 is not muted";
  ASSERT_TRUE(ClickOn(muteState));
  ASSERT_TRUE(PumpUntil([&] { return muted(1) == 0 && muteState->buttonState == 0 && !(Track(vip, 1)->si_Effects.te_Flags & STRIP_MUTE); }))
      << "the mute state button left a mute on";
  ASSERT_TRUE(ClickOn(muteState));
  ASSERT_TRUE(PumpUntil([&] { return muted(1) == 1 && muteState->buttonState == 1; }))
      << "the mute set did not come back: switch " << muted(1) << ", state button " << muteState->buttonState;
  EXPECT_EQ(muted(0), 0) << "track 1 was never muted";

  // A snapshot stored into slot 1 by its lamp gets its name.
  SctrlControl* snap = SctrlFind(root, 607, -1, 0);
  SctrlControl* snapName = SctrlFind(root, 608, -1, 0);
  ASSERT_TRUE(snap && snapName);
  ASSERT_TRUE(ClickOn(snap));
  ASSERT_TRUE(PumpUntil([&] { return snap->buttonState == 1 && std::string(snapName->text) == "Snap 1"; }))
      << "no snapshot stored";
  // A double click on its name opens the field's editor; the typed name and
  // Return make it the slot's name.
  ASSERT_TRUE(ClickOn(snapName, "click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(PumpUntil([&] { return root->editing == snapName && root->editor; })) << "no editor opened";
  ASSERT_TRUE(Xdo("type --delay 30 Verse"));

  ASSERT_TRUE(Xdo("key Return"));
  ASSERT_TRUE(PumpUntil([&] { return !root->editor && GetMixerSnapshotName(vip, 0) == "Verse"; }))
      << "the slot's name is \"" << GetMixerSnapshotName(vip, 0) << "\", the field shows \"" << snapName->text << "\"";
  EXPECT_EQ(std::string(snapName->text), "Verse");
  Settle();
  Shot("buttons-snapshot-name.png");
  // The master's "Bounce" opens the track bouncing dialog; Escape closes it.
  bool bounceShown = false;
  DialogUser bounce;
  bounce.Start("^Track Bouncing$", [&](DialogUser& u) {
    bounceShown = true;
    u.Settled();
    Shot("buttons-bounce.png");
    if (u.Do("key Escape")) u.WaitClosed();
  });
  ASSERT_TRUE(ClickOn(SctrlFind(root, 327, -1, -1)));
  EXPECT_TRUE(PumpUntil([&] { return bounce.Finished(); }, 30));
  bounce.Join();
  EXPECT_TRUE(bounceShown) << "no bouncing dialog";
  EXPECT_TRUE(bounce.Closed()) << "the bouncing dialog stays open";
  Settle();
  // The effect mute and an input attenuation.
  SctrlControl* fxMute = SctrlFind(root, 402, -1, -1);
  SctrlControl* minus12 = SctrlFind(root, 412, -1, 2);
  ASSERT_TRUE(fxMute && minus12);
  ASSERT_TRUE(ClickOn(fxMute));
  ASSERT_TRUE(ClickOn(minus12));
  ASSERT_TRUE(PumpUntil([&] {
    return fxMute->buttonState == 1 && (vip->pi_Master.mc_Flags & 0x20) && minus12->buttonState == 1 &&
           vip->pi_InputAttenuation == 2;
  })) << "the effect mute or the attenuation did not switch";
  Settle();
  Shot("buttons-tail.png");
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + s_.window + " space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played";
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/muted.wav").c_str()), 0);
  // Track 1's fader was moved with the group: its word gives the sine's level.
  std::ofstream(gWork + "/volume1.txt") << Track(vip, 0)->si_Volume << "\n";
  ASSERT_TRUE(ClickOn(fxMute));
  ASSERT_TRUE(PumpUntil([&] { return fxMute->buttonState == 0 && !(vip->pi_Master.mc_Flags & 0x20); }));

  // Track 2's mute off, track 1's solo on by their switches: what plays is
  // the sine alone again; the solo's second click brings the noise back.
  auto soloed = [&](int n) { return StripControl(vip, n, 302)->buttonState; };
  ASSERT_TRUE(ClickOn(StripControl(vip, 1, 301)));
  ASSERT_TRUE(PumpUntil([&] { return muted(1) == 0 && !(Track(vip, 1)->si_Effects.te_Flags & STRIP_MUTE); }))
      << "track 2 stays muted";
  ASSERT_TRUE(ClickOn(StripControl(vip, 0, 302)));
  ASSERT_TRUE(PumpUntil([&] { return soloed(0) == 1 && SctrlFind(root, 418, -1, -1)->buttonState == 1; }))
      << "track 1 is not soloed";
  Settle();
  Shot("buttons-solo.png");
  std::remove(out.c_str());
  ASSERT_TRUE(Xdo("key --window " + s_.window + " space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played";
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/soloed.wav").c_str()), 0);
  ASSERT_TRUE(ClickOn(StripControl(vip, 0, 302)));
  ASSERT_TRUE(PumpUntil([&] { return soloed(0) == 0 && !(Track(vip, 1)->si_TrackFlags & 0x10); }))
      << "the solo stays, or track 2 stays silenced";

  // "hide tracks" narrows the window by the strips; cleared, they come back.
  SctrlControl* hideTracks = SctrlFind(root, 423, -1, -1);
  ASSERT_NE(hideTracks, nullptr);
  RECT before{};
  GetWindowRect(s_.mixer, &before);
  const int columns = root->columnsVisible;
  ASSERT_GT(columns, 0);
  ASSERT_TRUE(ClickOn(hideTracks));
  RECT now{};
  ASSERT_TRUE(PumpUntil([&] {
    GetWindowRect(s_.mixer, &now);
    return root->columnsVisible == 0 && now.right - now.left == before.right - before.left - columns / 2 * 120;
  })) << "the window is " << now.right - now.left << " wide, " << before.right - before.left << " before";
  Settle();
  Shot("buttons-no-tracks.png");
  ASSERT_TRUE(ClickOn(hideTracks));
  ASSERT_TRUE(PumpUntil([&] {
    GetWindowRect(s_.mixer, &now);
    return root->columnsVisible == columns && now.right - now.left == before.right - before.left;
  })) << "the strips did not come back";
  Settle();

  // Playback > "Multiple Soundcards for VIP-Playback" (the bar's "Playback"
  // clicked, then up from the first item past "Synchronization..." and
  // "Close Audio Devices")
  // puts the project on its tracks' own devices: the Multicard lamp under
  // the master's Bounce lights; the same item again puts it out.
  SctrlControl* lamp = SctrlFind(root, 424, -1, -1);
  ASSERT_TRUE(lamp && (lamp->state & SCT_VISIBLE));
  EXPECT_EQ(lamp->buttonState, 0);
  const std::string frameWindow = XWindowTitled("^Quarn Trelvo");
  ASSERT_FALSE(frameWindow.empty());
  // The mean brightness (0 to 1) of the lamp as the server shows it.
  POINT corner = InMixer(s_.mixer, lamp->x, lamp->y);
  auto lampBrightness = [&](const char* name) {
    const std::string png = gWork + "/" + name;
    Capture("import -window " + s_.window + " " + png);
    return std::atof(Capture("convert " + png + " -crop " + std::to_string(lamp->width) + "x" +
                             std::to_string(lamp->height) + "+" + std::to_string(corner.x) + "+" +
                             std::to_string(corner.y) + " +repage -colorspace Gray -format '%[fx:mean]' info:")
                         .c_str());
  };
  const double dark = lampBrightness("multicard-off.png");
  for (const LONG mode : {2, 1}) {
    SCOPED_TRACE(mode);
    bool menuShown = false;
    std::thread keys([&] {
      if (!Xdo("mousemove --window " + frameWindow + " 311 9 click 1")) return;
      if (!(menuShown = xsession::WaitFor([] { return MenuShown(); }, 10000))) return;
      Shot(mode == 2 ? "buttons-playback-menu.png" : "buttons-playback-menu-2.png");
      for (const char* key : {" Up", " Up", " Up", " Return"}) Xdo("key --window " + frameWindow + key);
    });
    const bool switched = PumpUntil([&] { return vip->pi_PlayDeviceMode == mode; }, 20);
    keys.join();
    ASSERT_TRUE(menuShown) << "a click on the bar's Playback showed no menu";
    ASSERT_TRUE(switched) << "the menu item left the output mode at " << vip->pi_PlayDeviceMode;
    EXPECT_EQ(lamp->buttonState, mode == 2 ? 1 : 0);
    Settle();
    const double shown = lampBrightness(mode == 2 ? "multicard-on.png" : "multicard-off-again.png");
    if (mode == 2) {
      Shot("buttons-multicard.png");
      EXPECT_GT(shown, dark + 0.1) << "the lamp does not light: " << shown << " against " << dark;
      // Saved by S, closed and opened again: the project comes back on its
      // tracks' own devices, the reopened mixer's lamp lit.
      char path[MAX_PATH];
      GetProjectFilePath(vip, path);
      const std::string first = SavedByKey(vip, path);
      ASSERT_FALSE(first.empty()) << "S wrote no " << path;
      if (CFrameWnd* f = GetProjectFrame(vip)) f->SendMessage(WM_CLOSE, 0, 0);
      Settle();
      host::test::TakeMessageBoxRecords();
      ASSERT_FALSE(IsMixerWindowOpen()) << "the mixer stayed open with its project closed";
      LONG code = 0;
      vip = s_.vip = OpenMediaFile(path, 1, 1, nullptr, &code, 0);
      ASSERT_NE(vip, nullptr) << code;
      Settle();
      EXPECT_EQ(vip->pi_PlayDeviceMode, 2) << "the project reopened on a single card";
      ASSERT_TRUE(ClickMixerButton()) << "no toolbar shows the mixer's button";
      ASSERT_TRUE(PumpUntil([&] { return IsMixerWindowOpen() == 1 && GetMixerWindow(vip); })) << "no mixer window";
      s_.window = XWindowTitled("^Trelvo$");
      ASSERT_FALSE(s_.window.empty());
      s_.mixer = GetMixerWindow(vip);
      lamp = SctrlFind(GetMixerRoot(vip), 424, -1, -1);
      ASSERT_TRUE(lamp && (lamp->state & SCT_VISIBLE));
      EXPECT_EQ(lamp->buttonState, 1);
      corner = InMixer(s_.mixer, lamp->x, lamp->y);
      Settle();
      const double reopened = lampBrightness("multicard-reopened.png");
      Shot("buttons-multicard-reopened.png");
      EXPECT_GT(reopened, dark + 0.1) << "the reopened mixer's lamp is dark: " << reopened << " against " << dark;
      // Saved again, the project (played before the first save, not since)
      // is the same file but the time of the write: its settings, the
      // master's flags with the output mode among them, and its tracks'
      // effects.
      // (Marked changed, the save is seen to end.)
      ++vip->pi_Changes;
      const std::string second = SavedByKey(vip, path);
      ASSERT_FALSE(second.empty()) << "S wrote no " << path << " the second time";
      EXPECT_EQ(BytesApartFromTheWriteTime(ProjectInfoOf(first), ProjectInfoOf(second)), 0u);
      EXPECT_EQ(BytesApartFromTheWriteTime(first, second), 0u) << "the file saved again differs";
    } else {
      EXPECT_NEAR(shown, dark, 0.02) << "the lamp stays lit";
    }
  }
}

}  // namespace
