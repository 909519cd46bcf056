// The mixer's preset button on a real display (run by
// mixer-preset-end-to-end.sh under Xvfb), driven by X events: a VIP's mixer
// opened from View > Mixer, two mixer setup presets in the preset folder.
// A click on "Mixer Preset" lists them at the pointer; Down, Down, Return
// picks the second, which must add its tracks and busses to the project
// (the first would add others) and become the button's text. A right click
// on the button opens the "Project Mixer Setup" dialog; Escape leaves it
// without a change. Screenshots go to $E2E_WORK.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MixerSetup.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/ProjectWindows.h"

CVex4App gApp;

namespace {

// The middle of a mixer control as the mixer's X window (its client area)
// sees it.
std::string AtControl(const std::string& window, const SctrlControl* c) {
  return "mousemove --window " + window + " " + std::to_string(c->x + c->width / 2) + " " +
         std::to_string(c->y + c->height / 2);
}

TEST(MixerPresetEndToEnd, TheButtonListsThePresetsAndLoadsTheOneChosen) {
  g_Settings.Flags |= 0x80;  // commands are enabled by their rules
  ProjektInfo* vip = NewStereoVip("presets.vip", 4);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  Settle();
  LONG tracks = 0, busses = 0, auxes = 0;
  CountMixerTracks(vip, &tracks, &busses, &auxes);
  // Listed by name: "Alpha" first, "Bravo" second.
  MixerSetupPreset alpha;
  alpha.keepTracks = 0;
  alpha.tracks = tracks + 1;
  MixerSetupPreset bravo;
  bravo.keepTracks = bravo.keepBusses = 0;
  bravo.tracks = tracks + 3;
  bravo.submixBusses = busses + 1;
  ASSERT_TRUE(WriteMixerSetupFile(MixerPresetFile("Alpha"), alpha, {}));
  ASSERT_TRUE(WriteMixerSetupFile(MixerPresetFile("Bravo"), bravo, {}));

  // The toolbar's Mixer button.
  ASSERT_TRUE(ClickMixerButton()) << "no toolbar shows the mixer's button";
  ASSERT_TRUE(PumpUntil([] { return IsMixerWindowOpen() == 1; })) << "no mixer window";
  const std::string window = XWindowTitled("^Trelvo$");
  ASSERT_FALSE(window.empty()) << "the mixer's X window is not there";
  SctrlControl* root = GetMixerRoot(vip);
  ASSERT_NE(root, nullptr);
  SctrlControl* button = SctrlFind(root, 433, -1, -1);
  ASSERT_NE(button, nullptr) << "the mixer has no preset button";
  ASSERT_TRUE(button->state & SCT_VISIBLE);
  EXPECT_STREQ(button->text, "Mixer Preset");
  Settle();
  Shot("preset-mixer.png");

  // The menu runs its own loop on this thread; the user's side beside it.
  DialogUser user;
  user.StartOn(window, [&](DialogUser& u) {
    if (!u.Do(AtControl(window, button) + " click 1") || !u.Settled()) return;
    Shot("preset-menu.png");
    if (!u.Do("key Down") || !u.Do("key Down")) return;
    u.Do("key Return");
  });
  LONG nowTracks = 0, nowBusses = 0, nowAuxes = 0;
  EXPECT_TRUE(PumpUntil([&] {
    CountMixerTracks(vip, &nowTracks, &nowBusses, &nowAuxes);
    return user.Finished() && nowTracks == bravo.tracks;
  }, 30)) << "the second preset was not loaded: " << nowTracks << " tracks";
  user.Join();
  Settle();
  EXPECT_EQ(nowTracks, tracks + 3);
  EXPECT_EQ(nowBusses, busses + 1);
  EXPECT_EQ(nowAuxes, auxes);
  EXPECT_EQ(g_PopupListMode, 3);
  EXPECT_STREQ(button->text, "Bravo") << "the button does not name the loaded preset";
  // The mixer shows a strip for each track it has now.
  EXPECT_EQ(root->scrollRange, nowTracks + nowBusses + nowAuxes);
  Shot("preset-loaded.png");

  // A right click opens the mixer setup dialog; Escape leaves it.
  bool setupShown = false;
  DialogUser setup;
  setup.Start("^Project Mixer Setup$", [&](DialogUser& u) {
    setupShown = true;
    u.Settled();
    Shot("preset-setup.png");
    if (u.Do("key Escape")) u.WaitClosed();
  });
  ASSERT_TRUE(Xdo(AtControl(window, button) + " click 3"));
  EXPECT_TRUE(PumpUntil([&] { return setup.Finished(); }, 30));
  setup.Join();
  EXPECT_TRUE(setupShown) << "no mixer setup dialog";
  EXPECT_TRUE(setup.Closed()) << "the mixer setup dialog stays open";
  CountMixerTracks(vip, &nowTracks, &nowBusses, &nowAuxes);
  EXPECT_EQ(nowTracks, tracks + 3) << "leaving the dialog changed the tracks";
  Settle();
}

}  // namespace
