// The master's distortion edited live in the distortion dialog (run by
// master-distortion-end-to-end.sh under Xvfb), driven by X events: a
// virtual project with one object of a 1 kHz tone, the mixer open, and a
// master chain that holds a "Distortion" entry (the default list has none;
// a stored chain keeps one). The master chain's editor has no menu item: a
// key the user assigned to it (Ctrl+F12) opens "Audio Effect Edit"; End
// picks the chain's last entry, the distortion, whose own editor's
// "Property Page" opens "Distortion - Mixer Master". Its Play starts the
// transport; the level typed as 100 while it plays must shape what the
// file device plays at once, and Cancel must put the master's distortion
// back while it still plays. The played file is kept as master.wav, the
// frames of the change and of Cancel in master.txt; the script checks the
// three stretches. Screenshots go to $E2E_WORK.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/mm/Timer.h"
#include "host/user/MessageQueue.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectEditDialog.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/dsp/DistortionDialog.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/Shortcuts.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"

CVex4App gApp;

namespace {

constexpr UINT kMasterChainCommand = 33757;
constexpr LONG kDistortionEntry = 303;
constexpr DWORD kDistortionOn = 0x8000000;

// The whole of `wave` as an object at the start of the first track.
PlayListEntry* Place(ProjektInfo* vip, ProjektInfo* wave) {
  PlayListEntry* o = CreatePlayListEntry("E2E", __LINE__);
  if (!o) return nullptr;
  o->ple_PI = wave;
  o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
  o->ple_StartZeit = 0;
  o->ple_EndZeit = wave->pi_Length;
  o->ple_SourceEnd = wave->pi_Length;
  o->ple_RightBorder = wave->pi_Length;
  o->ple_TimeStamp = -1;
  std::strcpy(o->ple_Name, "tone");
  LockSample(o->ple_SI);
  InsertObjectSorted(o, Track(vip, 0));
  UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
  UpdateTrackOverlaps(vip, Track(vip, 0));
  return o;
}

// The centre of a dialog's control as the dialog's X window sees it.
std::string AtControl(const std::string& xwindow, HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT c{};
  GetClientRect(control, &c);
  POINT p{c.right / 2, c.bottom / 2}, origin{0, 0};
  ClientToScreen(control, &p);
  ClientToScreen(dialog, &origin);
  return "mousemove --window " + xwindow + " " + std::to_string(p.x - origin.x) + " " + std::to_string(p.y - origin.y);
}

// The generic effect dialog whose effect is the distortion entry.
BOOL CALLBACK FindEntryEditor(HWND h, LPARAM result) {
  char title[64] = "", type[64] = "";
  GetWindowText(h, title, sizeof title);
  GetDlgItemText(h, IDC_AEE_TYPE, type, sizeof type);
  if (std::strcmp(title, "Audio Effect Edit") || std::strcmp(type, "Distortion")) return TRUE;
  *reinterpret_cast<HWND*>(result) = h;
  return FALSE;
}
HWND FindDistortionEntryEditor() {
  HWND found = nullptr;
  EnumWindows(FindEntryEditor, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST(MasterDistortionEndToEnd, TheMasterChainsDistortionEntryEditsWhatPlaysAndCancelPutsItBack) {
  const std::string out = gWork + "/out.wav";
  ASSERT_TRUE(std::getenv("HOST_AUDIO_OUT"));
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  ProjektInfo* wave =
      LoadWaveProject((gWork + "/tone.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("master.vip", 12);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(Place(vip, wave), nullptr);
  CAudioEffChain* chain = FirstChain(vip->pi_Master.mc_Chains, vip->pi_Master.mc_ChainCount);
  ASSERT_NE(chain, nullptr);
  CAudioEffect* entry = CreateAudioEffect(kDistortionEntry);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(chain->AddEffect(entry), EFFECT_OK);
  // The user's key for the master chain's editor.
  std::vector<ACCEL> keys = ShortcutEntries(CurrentShortcutTable());
  keys.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | FCONTROL), VK_F12, static_cast<WORD>(kMasterChainCommand)});
  ASSERT_TRUE(InstallShortcuts(keys));
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  view->SetFocus();
  view->LayoutProjectView();
  Settle();
  // The toolbar's Mixer button.
  ASSERT_TRUE(ClickMixerButton()) << "no toolbar shows the mixer's button";
  ASSERT_TRUE(PumpUntil([] { return IsMixerWindowOpen() == 1; })) << "no mixer window";
  const std::string window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(window.empty());
  Settle();
  Shot("distortion-mixer.png");

  DynamicsBlock& block = vip->pi_Master.mc_Comp;
  const LONG kindBefore = block.db_CurveKind, levelBefore = block.db_CurveParam;
  LONG changedFrame = -1, cancelledFrame = -1, kindWhileOpen = -1;
  bool distortionShown = false, onWhileOpen = false;
  std::string caption;
  DialogUser user;
  user.Start("^Audio Effect Edit$", [&](DialogUser& u) {
    auto failed = [](const char* what) { std::fprintf(stderr, "user: %s\n", what); };
    if (!u.Settled()) return failed("the chain editor does not settle");
    Shot("distortion-chain.png");
    const std::string chainWindow = u.Window();
    HWND chainDialog = FindWindow(nullptr, "Audio Effect Edit");
    if (!chainDialog) return failed("no chain editor");
    // The list opens with the dialog: Escape closes it, End picks the last
    // entry, whose own editor opens.
    if (!u.Do("key Escape") || !u.Do("key End")) return failed("the chain editor's list");
    // The entry's own editor: the dialog of that title showing "Distortion".
    HWND memberDialog = nullptr;
    xsession::WaitFor([&] {
      memberDialog = FindDistortionEntryEditor();
      return memberDialog != nullptr;
    }, 10000);
    if (!memberDialog) return failed("the last entry's editor is not the distortion's");
    std::string member;
    for (int i = 0; i < 50 && member.empty(); ++i) {
      const std::string found = Capture("xdotool search --name '^Audio Effect Edit$' 2>/dev/null | grep -v '^" +
                                        chainWindow + "$' | tail -1");
      if (!found.empty()) member = found;
      else xsession::WaitFor([] { return false; }, 100);
    }
    if (member.empty()) return failed("the entry's editor has no X window");
    u.Settled();
    Capture("import -window " + member + " " + gWork + "/distortion-entry.png");
    // Its parameter list opens with it too, over the button.
    if (!u.Do("key --window " + member + " Escape")) return failed("closing the parameter list");
    Shot("distortion-entry-list-closed.png");
    if (!u.Do(AtControl(member, memberDialog, IDC_AEE_PROPERTY_PAGE) + " click 1")) return failed("Property Page");
    Shot("distortion-property-page.png");
    const std::string dialogWindow = xsession::FindWindowByTitle("^Distortion - Mixer Master$", 10000);
    HWND dialog = nullptr;
    xsession::WaitFor([&] { return (dialog = FindWindow(nullptr, "Distortion - Mixer Master")) != nullptr; }, 10000);
    if (dialogWindow.empty() || !dialog) return failed("no distortion dialog");
    distortionShown = true;
    char text[64] = "";
    GetWindowText(dialog, text, sizeof text);
    caption = text;
    onWhileOpen = (vip->pi_Master.mc_Flags & kDistortionOn) != 0;
    xsession::WaitFor([] { return false; }, 300);
    Capture("import -window " + dialogWindow + " " + gWork + "/distortion-dialog.png");
    Shot("distortion-open.png");
    // Play starts the transport.
    if (!Xdo(AtControl(dialogWindow, dialog, IDC_DIST_PLAY) + " click 1")) return failed("Play");
    if (!xsession::WaitFor([] { return IsPlaying() && GetPlayClockPosition() >= 2 * 44100; }, 20000))
      return failed("nothing plays");
    // The level typed while it plays.
    if (!Xdo(AtControl(dialogWindow, dialog, IDC_DIST_LEVEL) + " click --repeat 3 1") ||
        !Xdo("key --window " + dialogWindow + " ctrl+a BackSpace") || !Xdo("type --window " + dialogWindow + " 100") ||
        !Xdo("key --window " + dialogWindow + " Tab"))
      return failed("typing the level");
    if (!xsession::WaitFor([&] { return block.db_CurveKind == 100; }, 10000))
      return failed("the typed level does not reach the master");
    changedFrame = static_cast<LONG>(GetPlayClockPosition());
    kindWhileOpen = block.db_CurveKind;
    Capture("import -window " + dialogWindow + " " + gWork + "/distortion-typed.png");
    if (!xsession::WaitFor([&] { return !IsPlaying() || GetPlayClockPosition() >= changedFrame + 2 * 44100; }, 20000))
      return failed("the playback did not go on after the change");
    if (!Xdo(AtControl(dialogWindow, dialog, IDCANCEL) + " click 1")) return failed("Cancel");
    if (!xsession::WaitFor([&] { return block.db_CurveKind == kindBefore; }, 10000))
      return failed("Cancel does not put the distortion back");
    cancelledFrame = static_cast<LONG>(GetPlayClockPosition());
    if (!xsession::WaitFor([&] { return !IsPlaying() || GetPlayClockPosition() >= cancelledFrame + 2 * 44100; }, 20000))
      return failed("the playback did not go on after Cancel");
    // Both editors are left with OK, the entry's first.
    if (!u.Do(AtControl(member, memberDialog, IDOK) + " click 1")) return failed("the entry editor's OK");
    if (!xsession::WaitFor([] { return FindDistortionEntryEditor() == nullptr; }, 10000))
      return failed("the entry's editor stays");
    u.Settled();
    Shot("distortion-chain-back.png");
    // The keyboard is back with the chain editor, which stands over the
    // mixer that waits under it: Return takes its default button (again
    // while a loaded display is late with the key).
    if (!xsession::WaitFor([&] { return GetForegroundWindow() == chainDialog; }, 10000))
      return failed("the chain editor is not active again after the entry's editor");
    bool closed = false;
    for (int i = 0; i < 5 && !closed; ++i) {
      u.Do("key Return");
      closed = xsession::WaitFor([&] { return FindWindow(nullptr, "Audio Effect Edit") == nullptr; }, 2000);
    }
    if (!u.WaitClosed()) failed("the chain editor stays after OK");
  });
  ASSERT_TRUE(Xdo("key --window " + window + " ctrl+F12"));
  EXPECT_TRUE(PumpUntil([&] { return user.Finished(); }, 120));
  EXPECT_TRUE(user.Closed()) << "the chain editor stays open";
  user.Join();
  Settle();
  EXPECT_TRUE(distortionShown) << "the master chain's distortion entry opened no distortion dialog";
  EXPECT_EQ(caption, "Distortion - Mixer Master");
  EXPECT_TRUE(onWhileOpen) << "the master's distortion is switched on for its editor";
  EXPECT_EQ(kindWhileOpen, 100);
  EXPECT_GT(changedFrame, 0);
  EXPECT_GT(cancelledFrame, changedFrame);
  EXPECT_EQ(block.db_CurveKind, kindBefore) << "Cancel keeps no change";
  EXPECT_EQ(block.db_CurveParam, levelBefore);
  StopPlayback(1);
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/master.wav").c_str()), 0);
  std::ofstream(gWork + "/master.txt") << changedFrame << " " << cancelledFrame << " " << levelBefore << "\n";
}

}  // namespace
