// The mixer's command buttons: loading and saving mixer setups through the
// tail's buttons, grouping selected controls and whole strips, the
// start-track buttons of the head, help, and the FX reset of the master.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/MasterFxSwitch.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class MixerButtonsTest : public ProjectFixture {
 protected:
  void TearDown() override {
    FreeMixerSkin();
    UnregisterClass(kMixerEditClass, GetModuleHandle(nullptr));
    ProjectFixture::TearDown();
  }
  ProjektInfo* Vip(int tracks) { return v_ = skintest::NewMixerVip(tracks, dir_.c_str()); }
  SampleInfo* TrackOf(int n) { return GetVipTrack(v_, n); }
  SctrlControl* Strip(int n, int id, int sub = -1) { return SctrlFind(GetStripGroup(v_, n), id, n, sub); }
  SctrlControl* Root() { return GetMixerRoot(v_); }
  SctrlControl* Button(int id, int sub = -1) { return SctrlFind(Root(), id, kSctrlNoTrack, sub); }
  // A click as the button reports it: its change callback.
  void Click(SctrlControl* c) {
    ASSERT_TRUE(c && c->onChange);
    c->onChange(c, v_, nullptr, c->index, c->subindex, 0);
  }
  // A value reached by hand: stored, then reported and spread over the
  // links as a drag does.
  static void Move(SctrlControl* c, double value) {
    c->value = value;
    SctrlNotify(c, SCTRL_NOTIFY | SCTRL_SPREAD);
  }
  ProjektInfo* v_ = nullptr;
};

TEST_F(MixerButtonsTest, ASavedSetupLoadsBackIntoTheStripsAndSavesTheSameBytes) {
  Vip(2);
  SctrlControl* save = Button(408);
  SctrlControl* load = Button(407);
  ASSERT_TRUE(save && load);
  EXPECT_STREQ(save->text, "Save Setup");
  EXPECT_STREQ(load->text, "Load Setup");
  // The strips set by their controls.
  Move(Strip(0, 200), DbToFaderPos(-12));
  Move(Strip(1, 201), 0.25);
  Move(Strip(0, 203, 1), 0.65);  // +6 dB
  Move(Button(210, 0), DbToFaderPos(-3));
  const LONG volume = TrackOf(0)->si_Volume, pan = TrackOf(1)->si_Pan;
  const float master = v_->pi_Master.mc_Volume[0];
  ASSERT_NE(volume, 32767);
  ASSERT_NE(pan, 0);
  ASSERT_NEAR(TrackOf(0)->si_Effects.te_Eq[1].eb_Gain, 6.0f, 1e-4);

  const std::string file = dir_ + "/setup.MIX";
  host::test::FileDialogAnswer answer;
  answer.files = {file};
  host::test::PushFileDialogAnswer(answer);
  Click(save);
  std::vector<host::test::FileDialogRecord> asked = host::test::TakeFileDialogRecords();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].title, "Save Mixer...");
  EXPECT_EQ(asked[0].fileName, "mix.MIX");  // the project's name proposed
  const std::string first = host::test::ReadWholeFile(file);
  ASSERT_GT(first.size(), 12u);
  EXPECT_EQ(first.substr(8, 4), "QUIB");
  // Saved again, over the file and beside it: the same bytes.
  host::test::PushFileDialogAnswer(answer);
  Click(save);
  EXPECT_EQ(host::test::ReadWholeFile(file), first);
  answer.files = {dir_ + "/again.MIX"};
  host::test::PushFileDialogAnswer(answer);
  Click(save);
  EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/again.MIX"), first);

  // Changed by the controls, then loaded back.
  Move(Strip(0, 200), 0);
  Move(Strip(1, 201), 0.5);
  Move(Strip(0, 203, 1), 0.5);
  Move(Button(210, 0), DbToFaderPos(0));
  ASSERT_NE(TrackOf(0)->si_Volume, volume);
  const LONG changes = v_->pi_Changes;
  answer.files = {file};
  host::test::PushFileDialogAnswer(answer);
  Click(load);
  asked = host::test::TakeFileDialogRecords();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_FALSE(asked[2].save);
  EXPECT_EQ(asked[2].title, "Load Mixer...");
  EXPECT_EQ(TrackOf(0)->si_Volume, volume);
  EXPECT_EQ(TrackOf(1)->si_Pan, pan);
  EXPECT_NEAR(TrackOf(0)->si_Effects.te_Eq[1].eb_Gain, 6.0f, 1e-4);
  EXPECT_FLOAT_EQ(v_->pi_Master.mc_Volume[0], master);
  // The strips show what was loaded.
  EXPECT_NEAR(Strip(0, 200)->value, DbToFaderPos(-12), 1e-3);
  EXPECT_NEAR(Strip(1, 201)->value, 0.25, 1e-4);
  EXPECT_NEAR(Strip(0, 203, 1)->value, 0.65, 1e-4);
  EXPECT_NEAR(Button(210, 0)->value, DbToFaderPos(-3), 1e-3);
  EXPECT_GT(v_->pi_Changes, changes);

  // A cancelled dialog, or a file that is no mixer setup, changes nothing.
  Move(Strip(0, 200), 0);
  const LONG moved = TrackOf(0)->si_Volume;
  const LONG before = v_->pi_Changes;
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  Click(load);
  host::test::WriteWholeFile(dir_ + "/other.MIX", "RIFF\x04\0\0\0QUIB");
  answer.files = {dir_ + "/other.MIX"};
  host::test::PushFileDialogAnswer(answer);
  Click(load);
  EXPECT_EQ(TrackOf(0)->si_Volume, moved);
  EXPECT_EQ(Strip(0, 200)->value, 0);
  EXPECT_EQ(v_->pi_Changes, before);
}

TEST_F(MixerButtonsTest, TheGroupButtonsMoveGroupedFadersTogether) {
  Vip(4);
  SctrlControl* w = Root();
  SctrlControl* group = Button(430);
  SctrlControl* ungroup = Button(431);
  ASSERT_TRUE(group && ungroup);
  // They leave the selection alone: no focus of their own.
  EXPECT_TRUE(group->style & SCS_EDITFOCUS);
  EXPECT_TRUE(ungroup->style & SCS_EDITFOCUS);
  SctrlControl* f0 = Strip(0, 200);
  SctrlControl* f2 = Strip(2, 200);
  SctrlControl* f3 = Strip(3, 200);
  SctrlSelect(w, f0, 0);
  SctrlSelect(w, f2, SCK_CTRL);
  Click(group);
  ASSERT_NE(f0->linkGroup, 0);
  EXPECT_EQ(f2->linkGroup, f0->linkGroup);
  EXPECT_EQ(f3->linkGroup, 0);
  // Nothing selected any more: the group alone carries the move.
  SctrlSelect(w, nullptr, 0);
  ASSERT_FALSE(f2->style & SCS_SELECTED);
  const LONG third = TrackOf(3)->si_Volume;
  Move(f0, DbToFaderPos(-10));
  EXPECT_NEAR(f2->value, DbToFaderPos(-10), 1e-6);
  EXPECT_EQ(TrackOf(2)->si_Volume, TrackOf(0)->si_Volume);
  EXPECT_LT(TrackOf(2)->si_Volume, 32767);
  EXPECT_EQ(TrackOf(3)->si_Volume, third);
  // A second group of its own.
  SctrlControl* p1 = Strip(1, 201);
  SctrlControl* p3 = Strip(3, 201);
  SctrlSelect(w, p1, 0);
  SctrlSelect(w, p3, SCK_CTRL);
  Click(group);
  EXPECT_NE(p1->linkGroup, 0);
  EXPECT_EQ(p3->linkGroup, p1->linkGroup);
  EXPECT_NE(p1->linkGroup, f0->linkGroup);

  // Clicking one member selects its group; ungrouped, each moves alone.
  SctrlSelect(w, f2, 0);
  EXPECT_TRUE(f0->style & SCS_SELECTED);
  Click(ungroup);
  EXPECT_EQ(f0->linkGroup, 0);
  EXPECT_EQ(f2->linkGroup, 0);
  EXPECT_NE(p1->linkGroup, 0);  // the other group stays
  SctrlSelect(w, nullptr, 0);
  const LONG second = TrackOf(2)->si_Volume;
  Move(f0, DbToFaderPos(-20));
  EXPECT_NEAR(f2->value, DbToFaderPos(-10), 1e-6);
  EXPECT_EQ(TrackOf(2)->si_Volume, second);
  EXPECT_NE(TrackOf(0)->si_Volume, second);
}

TEST_F(MixerButtonsTest, WithAnInfoButtonFocusedTheSelectedStripsAreLinkedWhole) {
  Vip(4);
  SctrlControl* w = Root();
  // Strip 1's fader in a group of its own, which the strips' links leave alone.
  SctrlSetLink(Strip(1, 200), 777, 4);
  SctrlSelect(w, Strip(0, 304), 0);
  SctrlSelect(w, Strip(3, 304), SCK_CTRL);
  ASSERT_EQ(w->focused, Strip(3, 304));
  Click(Button(430));
  // The focused strip's groups: its fader, pan, mute and EQ bands move
  // with the other strip's.
  for (int id : {200, 201, 301}) {
    EXPECT_NE(Strip(0, id)->linkGroup, 0) << id;
    EXPECT_EQ(Strip(0, id)->linkGroup, Strip(3, id)->linkGroup) << id;
    EXPECT_EQ(Strip(2, id)->linkGroup, 0) << id;
  }
  EXPECT_EQ(Strip(1, 200)->linkGroup, 777);
  EXPECT_EQ(Strip(1, 201)->linkGroup, 0);
  EXPECT_EQ(Strip(0, 203, 2)->linkGroup, Strip(3, 203, 2)->linkGroup);
  SctrlSelect(w, nullptr, 0);
  Move(Strip(3, 200), DbToFaderPos(-6));
  EXPECT_NEAR(Strip(0, 200)->value, DbToFaderPos(-6), 1e-6);
  EXPECT_EQ(TrackOf(0)->si_Volume, TrackOf(3)->si_Volume);
  EXPECT_EQ(TrackOf(1)->si_Volume, 32767);
  // Ungrouped with an info button focused: the strips come apart.
  SctrlSelect(w, Strip(0, 304), 0);
  SctrlSelect(w, Strip(3, 304), SCK_CTRL);
  Click(Button(431));
  for (int id : {200, 201, 301}) {
    EXPECT_EQ(Strip(0, id)->linkGroup, 0) << id;
    EXPECT_EQ(Strip(3, id)->linkGroup, 0) << id;
  }
  EXPECT_EQ(Strip(1, 200)->linkGroup, 777);
  SctrlSelect(w, nullptr, 0);
  Move(Strip(3, 200), DbToFaderPos(-30));
  EXPECT_NEAR(Strip(0, 200)->value, DbToFaderPos(-6), 1e-6);
}

TEST_F(MixerButtonsTest, StartTrackButtonsStoreAndRecallTheFirstStrip) {
  Vip(16);  // first strips 0 to 8
  SctrlControl* w = Root();
  SctrlControl* b = Button(609, 1);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->onChange && b->onRightClick);
  EXPECT_EQ(b->buttonState, 0);
  SetMixerScrollPos(v_, 4);
  ASSERT_EQ(w->scrollPos, 4);
  // An empty slot stores the view.
  ASSERT_EQ(ClickMixerStartTrack(v_, 1, 0), 1);
  EXPECT_EQ(b->buttonState, 1);
  ASSERT_TRUE(GetMixerView(v_, 2)->flags & 1);
  EXPECT_EQ(GetMixerView(v_, 2)->scrollPos, 4);
  EXPECT_FALSE(GetMixerView(v_, 1)->flags & 1);
  // A used one scrolls back to it.
  SetMixerScrollPos(v_, 0);
  const LONG changes = v_->pi_Changes;
  ASSERT_EQ(ClickMixerStartTrack(v_, 1, 0), 1);
  EXPECT_EQ(w->scrollPos, 4);
  EXPECT_GT(v_->pi_Changes, changes);
  // Shift stores over it.
  SetMixerScrollPos(v_, 2);
  ClickMixerStartTrack(v_, 1, 1);
  SetMixerScrollPos(v_, 0);
  ClickMixerStartTrack(v_, 1, 0);
  EXPECT_EQ(w->scrollPos, 2);
  // The switch refresh shows what the slots hold.
  ClickMixerStartTrack(v_, 0, 0);
  EXPECT_TRUE(GetMixerView(v_, 1)->flags & 1);
  b->buttonState = 0;
  Button(609, 0)->buttonState = 0;
  Button(609, 3)->buttonState = 1;
  RefreshMixerSwitches(v_);
  EXPECT_EQ(b->buttonState, 1);
  EXPECT_EQ(Button(609, 0)->buttonState, 1);
  EXPECT_EQ(Button(609, 3)->buttonState, 0);
  // A right click empties the slot; the next click stores again.
  b->onRightClick(b, v_, nullptr, b->index, 1, 0);
  EXPECT_EQ(b->buttonState, 0);
  EXPECT_FALSE(GetMixerView(v_, 2)->flags & 1);
  SetMixerScrollPos(v_, 6);
  ClickMixerStartTrack(v_, 1, 0);
  EXPECT_EQ(w->scrollPos, 6);
  EXPECT_EQ(GetMixerView(v_, 2)->scrollPos, 6);
  // Four buttons, 0 to 3: slots 1 to 4.
  for (int k : {-1, 4}) EXPECT_EQ(ClickMixerStartTrack(v_, k, 0), 0) << k;
  EXPECT_EQ(ClickMixerStartTrack(v_, 3, 0), 1);
  EXPECT_TRUE(GetMixerView(v_, 4)->flags & 1);
  EXPECT_EQ(Button(609, 3)->buttonState, 1);
  ClearMixerStartTrack(v_, 3);
  EXPECT_FALSE(GetMixerView(v_, 4)->flags & 1);
  ClearMixerStartTrack(v_, 0);
  EXPECT_FALSE(GetMixerView(v_, 1)->flags & 1);
  EXPECT_EQ(Button(609, 0)->buttonState, 0);
  ClearMixerStartTrack(v_, 4);  // no fifth slot to clear
  EXPECT_TRUE(GetMixerView(v_, 2)->flags & 1);
}

TEST_F(MixerButtonsTest, StartTrackViewsAreSavedWithTheProject) {
  Vip(16);
  // A view with the window open at a place of its own and the AUX section
  // hidden.
  ASSERT_EQ(ToggleMixerWindow(v_), 1);
  HWND window = GetMixerWindow(v_);
  ASSERT_NE(window, nullptr);
  SetWindowPos(window, nullptr, 30, 40, 500, 300, SWP_NOZORDER);
  GetMixerRoot(v_)->editFlags |= MIX_HIDE_AUX;
  SetMixerScrollPos(v_, 4);
  ClickMixerStartTrack(v_, 1, 0);
  const MixerView stored = *GetMixerView(v_, 2);
  ASSERT_GT(stored.scrollPos, 0);  // as far as the window's columns let it scroll
  ASSERT_EQ(stored.placement.left, 30);
  ASSERT_EQ(stored.placement.bottom, 340);
  // As the file keeps it: the placement record's length, then the normal
  // rectangle at 28.
  const BYTE* place = GetProjectFileState(v_)->pf_MixerStates[2].mws_Placement;
  EXPECT_EQ(place[0], 44);
  EXPECT_EQ(place[28], 30);
  EXPECT_EQ(place[32], 40);
  ToggleMixerWindow(v_);
  SetMixerScrollPos(v_, 6);
  ClickMixerStartTrack(v_, 3, 0);
  ClearMixerStartTrack(v_, 3);  // emptied again: saved empty
  SetMixerScrollPos(v_, 0);
  const std::string path = dir_ + "/views.vip";
  ASSERT_EQ(WriteProjectFile(v_, path.c_str(), 0, 1), 1);
  ProjektInfo* loaded = OpenProject(path.c_str(), 0, 0, 1, 0);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded, v_);
  ASSERT_EQ(CreateMixerSurface(loaded), 1);
  EXPECT_EQ(SctrlFind(GetMixerRoot(loaded), 609, kSctrlNoTrack, 1)->buttonState, 1);
  EXPECT_EQ(SctrlFind(GetMixerRoot(loaded), 609, kSctrlNoTrack, 3)->buttonState, 0);
  EXPECT_EQ(SctrlFind(GetMixerRoot(loaded), 609, kSctrlNoTrack, 0)->buttonState, 0);
  ASSERT_EQ(GetMixerRoot(loaded)->scrollPos, 0);
  const MixerView& back = *GetMixerView(loaded, 2);
  EXPECT_EQ(back.flags, stored.flags);
  EXPECT_EQ(back.scrollPos, stored.scrollPos);
  EXPECT_EQ(back.columnsPlus1, stored.columnsPlus1);
  EXPECT_EQ(back.mastersPlus1, stored.mastersPlus1);
  EXPECT_EQ(back.editFlags, stored.editFlags);
  EXPECT_TRUE(back.editFlags & MIX_HIDE_AUX);
  EXPECT_EQ(back.mixerHeight, stored.mixerHeight);
  EXPECT_EQ(back.zoomY, stored.zoomY);
  EXPECT_TRUE(EqualRect(&back.placement, &stored.placement));
  ClickMixerStartTrack(loaded, 1, 0);
  EXPECT_EQ(GetMixerRoot(loaded)->scrollPos, stored.scrollPos);
  // A second save of the loaded project keeps the same views.
  ASSERT_EQ(WriteProjectFile(loaded, (dir_ + "/again.vip").c_str(), 0, 1), 1);
  ProjektInfo* again = OpenProject((dir_ + "/again.vip").c_str(), 0, 0, 1, 0);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(CreateMixerSurface(again), 1);
  ClickMixerStartTrack(again, 1, 0);
  EXPECT_EQ(GetMixerRoot(again)->scrollPos, stored.scrollPos);
}

TEST_F(MixerButtonsTest, TheSwitchRefreshShowsTheStoredSnapshots) {
  Vip(2);
  for (int k : {0, 2}) {
    ASSERT_EQ(ClickMixerSnapshot(v_, k, 0), 1);
    Button(607, k)->buttonState = 0;
    SctrlChangeText(Button(608, k), "", 30);
  }
  Button(607, 1)->buttonState = 1;
  RefreshMixerSwitches(v_);
  EXPECT_EQ(Button(607, 0)->buttonState, 1);
  EXPECT_EQ(Button(607, 2)->buttonState, 1);
  EXPECT_STREQ(Button(608, 0)->text, "Snap 1");
  EXPECT_STREQ(Button(608, 2)->text, "Snap 3");
  EXPECT_EQ(Button(607, 1)->buttonState, 0);
}

TEST_F(MixerButtonsTest, HelpOpensTheProgramsHelp) {
  Vip(2);
  SctrlControl* help = Button(413);
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(help->text, "Help");
  Click(help);
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, GetMainFrameWindow(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 57670u);  // the Help menu's "Help"
}

// The link switch of an odd strip links it with the strip before it: a pan
// turned on one turns the other's the other way by as much; unlinked, each
// goes alone.
TEST_F(MixerButtonsTest, LinkedStripsMirrorTheirPan) {
  Vip(4);
  EXPECT_EQ(Strip(2, 300), nullptr);  // only odd strips have the switch
  SctrlControl* link = Strip(3, 300);
  ASSERT_TRUE(link && link->onChange);
  link->onChange(link, v_, nullptr, 3, 0, 1);
  EXPECT_TRUE(TrackOf(2)->si_Effects.te_Flags & 1u);
  EXPECT_TRUE(TrackOf(3)->si_Effects.te_Flags & 1u);
  // Each control of the pair joins its group, 64 x 3 plus the control's
  // number, relative (the volume through its law); track 2's pan inverted.
  const struct {
    int id, sub, group;
  } members[] = {{200, -1, 13}, {203, 0, 1}, {203, 1, 2},  {203, 2, 3},   {203, 3, 16},  {204, -1, 4}, {205, -1, 5},
                 {202, 0, 7},   {202, 1, 8}, {201, -1, 9}, {302, -1, 10}, {301, -1, 11}, {305, -1, 12}};
  for (const auto& m : members)
    for (int n : {2, 3}) {
      SctrlControl* c = Strip(n, m.id, m.sub);
      ASSERT_NE(c, nullptr) << m.id << "/" << m.sub;
      EXPECT_EQ(c->linkGroup, 192 + m.group) << m.id << "/" << m.sub << " of track " << n;
      EXPECT_EQ(c->linkFlags & 7, m.id == 201 && n == 2 ? 6 : 4) << m.id << " of track " << n;
    }
  SctrlControl* left = Strip(2, 201);
  SctrlControl* right = Strip(3, 201);
  ASSERT_TRUE(left && right);
  // The pair of mono tracks stands full left and full right.
  ASSERT_DOUBLE_EQ(left->value, 0.0);
  ASSERT_DOUBLE_EQ(right->value, 1.0);
  Move(left, 0.3);
  EXPECT_NEAR(right->value, 0.7, 1e-6);
  EXPECT_NEAR(TrackOf(3)->si_Pan, -TrackOf(2)->si_Pan, 1);
  EXPECT_LT(TrackOf(2)->si_Pan, -13000);
  Move(right, 0.9);
  EXPECT_NEAR(left->value, 0.1, 1e-6);
  // Unlinked: the partner stays where it is.
  link->onChange(link, v_, nullptr, 3, 0, 0);
  EXPECT_FALSE(TrackOf(2)->si_Effects.te_Flags & 1u);
  for (const auto& m : members) EXPECT_EQ(Strip(2, m.id, m.sub)->linkGroup, 0) << m.id << "/" << m.sub;
  Move(left, 0.4);
  EXPECT_NEAR(right->value, 0.9, 1e-6);
}

// A right click on the play button opens the transport console, a second
// one closes it.
TEST_F(MixerButtonsTest, ARightClickOnPlayOpensAndClosesTheTransportConsole) {
  Vip(2);
  InitTransportConsole();
  SctrlControl* play = Button(400);
  ASSERT_TRUE(play && play->onRightClick);
  ASSERT_EQ(IsTransportOpen(), 0);
  play->onRightClick(play, v_, nullptr, play->index, play->subindex, 0);
  ASSERT_EQ(IsTransportOpen(), 1);
  char title[64] = {};
  GetWindowText(GetTransportConsoleEntry()->hwnd, title, sizeof title);
  EXPECT_STREQ(title, "Transport Console");
  play->onRightClick(play, v_, nullptr, play->index, play->subindex, 0);
  EXPECT_EQ(IsTransportOpen(), 0);
  FreeTransportConsole();
}

// The master's bounce button prepares the bounce's channel options from
// the master's mono switch and asks the main frame for "Track Bouncing...".
TEST_F(MixerButtonsTest, TheBounceButtonAsksForTrackBouncing) {
  Vip(2);
  SctrlControl* bounce = Button(327);
  ASSERT_NE(bounce, nullptr);
  EXPECT_STREQ(bounce->text, "Bounce");
  const DWORD kept = g_Settings.Flags3;
  for (bool mono : {true, false}) {
    SCOPED_TRACE(mono);
    g_Settings.Flags3 = 0x7000001u | (0xFu << 23);  // every bounce bit, and one beside them
    if (mono) v_->pi_Master.mc_Flags |= MC_MONO_FOLD;
    else v_->pi_Master.mc_Flags &= ~static_cast<DWORD>(MC_MONO_FOLD);
    Click(bounce);
    EXPECT_EQ(g_Settings.Flags3, 0x1u | (mono ? 1u << 23 : 0u));
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, GetMainFrameWindow(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 32960u);
  }
  g_Settings.Flags3 = kept;
}

// The master's destination names the device its output plays on.
TEST_F(MixerButtonsTest, TheMasterDestinationNamesItsDevice) {
  const struct {
    LONG device;
    const char* name;
    const char* shown;
  } rows[] = {{-1, "", "???"},
              {-2, "", "-------"},
              {-7, "", "-------"},
              {0, "Default", "1:Default"},
              {2, "eighteen charsxxxx", "3:eighteen charsxxxx"},
              {2, "abcdefghijklmnopqrs", "3:abcdefghi...nopqrs"}};
  for (const auto& r : rows) EXPECT_EQ(MasterDestinationText(r.device, r.name), r.shown) << r.device << r.name;
  Vip(2);
  SctrlControl* destination = Button(325);
  ASSERT_NE(destination, nullptr);
  v_->pi_Master.mc_Device = -2;
  UpdateMixerWindow(v_);
  EXPECT_STREQ(destination->text, "-------");
  v_->pi_Master.mc_Device = 0;
  UpdateMixerWindow(v_);
  char name[128] = {};
  GetWaveOutDeviceName(0, name, sizeof name);
  EXPECT_EQ(std::string(destination->text), MasterDestinationText(0, name));
  EXPECT_EQ(destination->text[0], '1');
}

TEST_F(MixerButtonsTest, TheFxResetPutsTheMastersEffectsBackToTheirDefaults) {
  Vip(2);
  MixerChannel& m = v_->pi_Master;
  if (!FirstChain(m.mc_Chains, m.mc_ChainCount)) {
    ASSERT_EQ(InitMasterFXChain(v_), 1);
  }
  CAudioEffChain* chain = FirstChain(m.mc_Chains, m.mc_ChainCount);
  ASSERT_NE(chain, nullptr);
  const MixerChannel* d = GetDefaultMasterTemplate();
  // The master's settings changed everywhere the reset reaches.
  m.mc_Limiter.db_Threshold = -12.0f;
  m.mc_Limiter.db_Ratio = 8.0f;
  for (DynamicsBlock& b : m.mc_BandComp) b.db_Ratio = 4.0f;
  m.mc_Multiband[1] = 1234;
  m.mc_Stereo[1] = 99;
  m.mc_Dehiss[0] = 7;
  m.mc_Comp.db_Ratio = 3.0f;
  m.mc_FftCurve[100] = 0.25f;
  m.mc_Eq[1].eb_Gain = 5.0f;
  m.mc_Flags = (m.mc_Flags | MC_ENHANCER_ON | MC_MULTIBAND_ON) & ~static_cast<DWORD>(MC_EQ_BYPASSED);
  // The FFT filter on with a value of its own; the master volume bypassed.
  ASSERT_EQ(SwitchMasterFx(v_, 32, 1, 0), 1);
  ASSERT_EQ(SwitchMasterFx(v_, 32, -2, 0), 1);
  CAudioEffect* fft = chain->FindFirstEff(202, 0);
  ASSERT_NE(fft, nullptr);
  ASSERT_GT(fft->GetParameterCount(), 0);
  float lo = 0, hi = 0, def = 0;
  ASSERT_TRUE(fft->GetParameterRange(0, &lo, &hi, &def));
  const float other = def == hi ? lo : hi;
  fft->SetParameterValue(0, other, 1, 0);
  ASSERT_EQ(fft->GetParameterValue(0), other);
  CAudioEffect* volume = chain->FindFirstEff(EFFECT_MASTER_VOLUME, 0);
  CAudioEffect* resampler = chain->FindFirstEff(EFFECT_RESAMPLER, 0);
  ASSERT_TRUE(volume && resampler);
  // The master's own members that can be bypassed, bypassed.
  std::vector<CAudioEffect*> bypassed;
  for (LONG type : {EFFECT_MASTER_DX_PRE, EFFECT_MASTER_EQ, EFFECT_MASTER_VOLUME, EFFECT_RESAMPLER}) {
    CAudioEffect* e = chain->FindFirstEff(type, 0);
    ASSERT_NE(e, nullptr) << type;
    e->SwitchBypass(1, 0, 0);
    if (e->CheckBypass(1)) bypassed.push_back(e);
  }
  ASSERT_FALSE(bypassed.empty());
  // An effect the user added to the chain, on.
  CAudioEffect* added = CreateAudioEffect(EFFECT_VOLUME);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(chain->AddEffect(added), EFFECT_OK);
  added->SwitchOn(1, 0, 0);
  ASSERT_TRUE(added->CheckOn(1));

  const DWORD flags2 = g_Settings.Flags2;
  g_Settings.Flags2 |= 1u << 24;  // without the question
  Click(Button(404));
  g_Settings.Flags2 = flags2;

  EXPECT_EQ(m.mc_Limiter.db_Threshold, d->mc_Limiter.db_Threshold);
  EXPECT_EQ(m.mc_Limiter.db_Ratio, d->mc_Limiter.db_Ratio);
  EXPECT_EQ(m.mc_Limiter.db_Mode, d->mc_Limiter.db_Mode);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(m.mc_BandComp[b].db_Ratio, d->mc_BandComp[b].db_Ratio) << b;
  EXPECT_EQ(std::memcmp(m.mc_Multiband, d->mc_Multiband, sizeof m.mc_Multiband), 0);
  EXPECT_EQ(std::memcmp(m.mc_Stereo, d->mc_Stereo, sizeof m.mc_Stereo), 0);
  EXPECT_EQ(std::memcmp(m.mc_Dehiss, d->mc_Dehiss, sizeof m.mc_Dehiss), 0);
  EXPECT_EQ(m.mc_Comp.db_Ratio, 1.0f);
  EXPECT_EQ(m.mc_FftCurve[100], 1.0f);
  EXPECT_EQ(m.mc_Eq[1].eb_Gain, 0.0f);
  EXPECT_EQ(m.mc_Flags & (MC_ENHANCER_ON | MC_MULTIBAND_ON | MC_EQ_BYPASSED), DWORD{MC_EQ_BYPASSED});
  EXPECT_EQ(Button(320)->buttonState, 0);
  // The chain's effects at their defaults and off; the master's own path
  // on and out of bypass.
  EXPECT_EQ(fft->GetParameterValue(0), def);
  EXPECT_EQ(SwitchMasterFx(v_, 32, -2, 0), 0);
  EXPECT_EQ(Button(313)->buttonState, 0);
  EXPECT_TRUE(volume->CheckOn(1));
  EXPECT_TRUE(resampler->CheckOn(1));
  for (CAudioEffect* e : bypassed) EXPECT_FALSE(e->CheckBypass(1)) << e->GetEffectType();
  for (LONG type : {EFFECT_MASTER_EQ, EFFECT_MASTER_DX_PRE}) {
    CAudioEffect* e = chain->FindFirstEff(type, 0);
    ASSERT_NE(e, nullptr) << type;
    EXPECT_TRUE(e->CheckOn(1)) << type;
  }
  EXPECT_FALSE(added->CheckOn(1));
  // Those a new chain leaves off stay off.
  for (LONG type : {EFFECT_MB_ENHANCER, EFFECT_NOISE_COMPOUND, EFFECT_OLD_DYNAMICS}) {
    CAudioEffect* e = chain->FindFirstEff(type, 0);
    ASSERT_NE(e, nullptr) << type;
    EXPECT_FALSE(e->CheckOn(1)) << type;
  }
  // Without the full reset the faders stay where they are.
  EXPECT_NE(m.mc_Volume[0], 0.0f);
}

// --- Effect mute, input attenuation, state buttons, hiding, visualisation -----

// A click as a latching button reports it: its new state.
void Report(SctrlControl* c, ProjektInfo* p, float x) {
  ASSERT_TRUE(c && c->onChange);
  c->onChange(c, p, nullptr, c->index, c->subindex, x);
}

TEST_F(MixerButtonsTest, TheEffectMuteBypassesTheMastersEffectsButNotItsVolumeOrResampler) {
  Vip(2);
  MixerChannel& m = v_->pi_Master;
  if (!FirstChain(m.mc_Chains, m.mc_ChainCount)) {
    ASSERT_EQ(InitMasterFXChain(v_), 1);
  }
  CAudioEffChain* chain = FirstChain(m.mc_Chains, m.mc_ChainCount);
  ASSERT_NE(chain, nullptr);
  CAudioEffect* eq = chain->FindFirstEff(EFFECT_MASTER_EQ, 0);
  CAudioEffect* volume = chain->FindFirstEff(EFFECT_MASTER_VOLUME, 0);
  CAudioEffect* resampler = chain->FindFirstEff(EFFECT_RESAMPLER, 0);
  ASSERT_TRUE(eq && volume && resampler);
  CAudioEffect* added = CreateAudioEffect(EFFECT_VOLUME);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(chain->AddEffect(added), EFFECT_OK);
  SctrlControl* mute = Button(402);
  ASSERT_NE(mute, nullptr);
  EXPECT_STREQ(mute->text, "FX mute");
  const LONG changes = v_->pi_Changes;

  Report(mute, v_, 1);
  EXPECT_EQ(m.mc_Flags & MASTER_FX_MUTE, DWORD{MASTER_FX_MUTE});
  EXPECT_TRUE(eq->CheckBypass(0));
  EXPECT_TRUE(added->CheckBypass(0));
  EXPECT_FALSE(volume->CheckBypass(0));
  EXPECT_FALSE(resampler->CheckBypass(0));
  EXPECT_GT(v_->pi_Changes, changes);
  mute->buttonState = 0;
  RefreshMixerSwitches(v_);
  EXPECT_EQ(mute->buttonState, 1) << "the switch follows the master's flag";

  Report(mute, v_, 0);
  EXPECT_EQ(m.mc_Flags & MASTER_FX_MUTE, DWORD{0});
  EXPECT_FALSE(eq->CheckBypass(0));
  EXPECT_FALSE(added->CheckBypass(0));
  RefreshMixerSwitches(v_);
  EXPECT_EQ(mute->buttonState, 0);
}

TEST_F(MixerButtonsTest, OneInputAttenuationButtonIsOnAndTheProjectKeepsIt) {
  Vip(2);
  const char* const texts[4] = {"  0 dB", " -6 dB", "-12 dB", "-18 dB"};
  for (int k = 0; k < 4; ++k) {
    ASSERT_NE(Button(412, k), nullptr) << k;
    EXPECT_STREQ(Button(412, k)->text, texts[k]);
  }
  EXPECT_EQ(Button(412, 0)->buttonState, 1) << "a new project attenuates nothing";
  for (int k : {2, 0, 3, 3, 1}) {
    const LONG changes = v_->pi_Changes;
    Click(Button(412, k));
    EXPECT_EQ(v_->pi_InputAttenuation, k);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(Button(412, b)->buttonState, b == k ? 1 : 0) << "after " << k << ": " << b;
    EXPECT_GT(v_->pi_Changes, changes);
  }
  // The refresh shows the project's choice.
  v_->pi_InputAttenuation = 2;
  RefreshMixerSwitches(v_);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(Button(412, b)->buttonState, b == 2 ? 1 : 0) << b;
}

TEST_F(MixerButtonsTest, TheStateButtonsSwitchEveryMuteOrSoloOffAndTheSameSetBackOn) {
  const struct {
    int button;
    DWORD flag;
    DWORD arrangement;
  } cases[] = {{419, STRIP_MUTE, 0x1}, {418, STRIP_SOLO, 0x4}};
  Vip(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    SetTrackMixFlag(v_, TrackOf(0), 0, 1, c.flag, 0);
    SetTrackMixFlag(v_, TrackOf(2), 2, 1, c.flag, 0);
    SctrlControl* state = Button(c.button);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->buttonState, 1) << "lit while a track has the flag";

    Click(state);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(TrackOf(n)->si_Effects.te_Flags & c.flag, DWORD{0}) << n;
      EXPECT_EQ(TrackOf(n)->si_TrackFlags & c.arrangement, DWORD{0}) << n;
      EXPECT_EQ(Strip(n, c.flag == STRIP_MUTE ? 301 : 302)->buttonState, 0) << n;
    }
    EXPECT_EQ(state->buttonState, 0);

    // None has it: the set switched off comes back, and only that.
    Click(state);
    for (int n = 0; n < 3; ++n) {
      const bool on = n != 1;
      EXPECT_EQ((TrackOf(n)->si_Effects.te_Flags & c.flag) != 0, on) << n;
      EXPECT_EQ((TrackOf(n)->si_TrackFlags & c.arrangement) != 0, on) << n;
      EXPECT_EQ(Strip(n, c.flag == STRIP_MUTE ? 301 : 302)->buttonState, on ? 1 : 0) << n;
    }
    EXPECT_EQ(state->buttonState, 1);
    SetTrackMixFlag(v_, nullptr, -1, 0, c.flag, 1);
  }
}

TEST_F(MixerButtonsTest, HidingTheTracksOrTheMasterNarrowsTheWindowAndShowingRestoresIt) {
  Vip(4);
  SctrlControl* w = Root();
  SctrlControl* tail = SctrlFind(w, 703, -1, -1);
  SctrlControl* master = SctrlFind(w, 702, -1, -1);
  SctrlControl* fader = Button(210, 0);
  ASSERT_TRUE(tail && master && fader);
  ASSERT_EQ(w->columnsVisible, 4);
  const int width = w->width, unzoomed = w->winWidth, tailX = tail->x;

  Report(Button(423), v_, 1);
  EXPECT_EQ(w->columnsVisible, 0);
  EXPECT_EQ(w->width, width - 240);
  EXPECT_EQ(w->winWidth, unzoomed - 240);
  EXPECT_EQ(tail->x, tailX - 240);
  EXPECT_FALSE(Strip(0, 200)->state & SCT_VISIBLE);
  Report(Button(423), v_, 0);
  EXPECT_EQ(w->columnsVisible, 4) << "the count before hiding comes back";
  EXPECT_EQ(w->width, width);
  EXPECT_EQ(tail->x, tailX);
  EXPECT_TRUE(Strip(0, 200)->state & SCT_VISIBLE);

  // The AUX section hidden first stays hidden through the master's return.
  Report(Button(421), v_, 1);
  SctrlControl* auxLine = Button(667, 0);
  ASSERT_NE(auxLine, nullptr);
  ASSERT_FALSE(auxLine->state & SCT_VISIBLE);
  Report(Button(432), v_, 1);
  EXPECT_EQ(w->width, width - 120);
  EXPECT_EQ(tail->x, tailX - 120);
  EXPECT_FALSE(fader->state & SCT_VISIBLE);
  Report(Button(432), v_, 1);
  EXPECT_EQ(w->width, width - 120) << "hiding twice moves nothing";
  Report(Button(432), v_, 0);
  EXPECT_EQ(w->width, width);
  EXPECT_EQ(tail->x, tailX);
  EXPECT_TRUE(fader->state & SCT_VISIBLE);
  EXPECT_FALSE(auxLine->state & SCT_VISIBLE);
}

// Shown again, the strips come back as many as were hidden; a window that
// never had its strips hidden and was sized to none shows eight.
TEST_F(MixerButtonsTest, ShowingTheTracksBringsBackTheCountTheyHadOrEightAfterNone) {
  Vip(16);
  SctrlControl* w = Root();
  SctrlControl* hide = Button(423);
  ASSERT_NE(hide, nullptr);
  const int fixed = 40 + 85 + 120;  // head, tail and master
  const struct {
    int pairs;     // strip pairs the window is sized to first
    int expected;  // columns after hiding (when there are any) and showing
  } cases[] = {{0, 8}, {1, 2}, {3, 6}, {0, 6}, {8, 16}};
  const int narrow = w->width - w->columnsVisible / 2 * 120;  // without strips
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pairs);
    // The first size after a change is taken as it is; the next one sets
    // the columns.
    OnMixerResize(v_, w->winWidth, 2000);
    OnMixerResize(v_, fixed + 120 * c.pairs, 2000);
    ASSERT_EQ(w->columnsVisible, 2 * c.pairs);
    if (c.pairs) {
      EXPECT_EQ(hide->buttonState, 0);
      const int tracksHeight = SctrlFind(w, 701, -1, -1)->height;
      Report(hide, v_, 1);
      EXPECT_EQ(w->columnsVisible, 0);
      EXPECT_FALSE(SctrlFind(w, 502, -1, -1)->state & SCT_VISIBLE) << "the scroll bar goes with the strips";
      EXPECT_EQ(SctrlFind(w, 701, -1, -1)->height, tracksHeight);
      EXPECT_EQ(w->width, narrow) << "the same width without strips";
      Report(hide, v_, 1);
      EXPECT_EQ(w->width, narrow) << "hiding twice moves nothing";
    } else {
      EXPECT_EQ(hide->buttonState, 1) << "a window sized to no strips shows them hidden";
    }
    EXPECT_EQ(hide->buttonState, 1);
    Report(hide, v_, 0);
    EXPECT_EQ(w->columnsVisible, c.expected);
    EXPECT_EQ(w->width, narrow + 120 * c.expected / 2);
    EXPECT_EQ(hide->buttonState, 0);
  }
}

// The hidden sections and master of the current view come back with the
// saved project, their boxes set.
TEST_F(MixerButtonsTest, HiddenSectionsAndMasterAreKeptWithTheProject) {
  Vip(4);
  const struct {
    int box;
    DWORD bit;
  } hidden[] = {{421, MIX_HIDE_AUX}, {429, MIX_HIDE_EQ}};
  for (const auto& h : hidden) Report(Button(h.box), v_, 1);
  Report(Button(432), v_, 1);
  const int width = Root()->width;
  SctrlControl* eqKnob = Strip(0, 203, 0);
  ASSERT_NE(eqKnob, nullptr);
  const int faderY = Strip(0, 200)->y;
  StoreMixerView(v_, 0);  // as the window does when it is resized or closed
  const std::string path = dir_ + "/sections.vip";
  ASSERT_EQ(WriteProjectFile(v_, path.c_str(), 0, 1), 1);
  ProjektInfo* loaded = OpenProject(path.c_str(), 0, 0, 1, 0);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(CreateMixerSurface(loaded), 1);
  SctrlControl* w = GetMixerRoot(loaded);
  for (const auto& h : hidden) {
    EXPECT_TRUE(w->editFlags & h.bit) << h.box;
    EXPECT_EQ(SctrlFind(w, h.box, kSctrlNoTrack, -1)->buttonState, 1) << h.box;
  }
  EXPECT_FALSE(w->editFlags & MIX_HIDE_FX);
  EXPECT_EQ(SctrlFind(w, 422, kSctrlNoTrack, -1)->buttonState, 0);
  EXPECT_EQ(SctrlFind(w, 432, kSctrlNoTrack, -1)->buttonState, 1);
  EXPECT_FALSE(SctrlFind(w, 210, kSctrlNoTrack, 0)->state & SCT_VISIBLE) << "the master is shown";
  EXPECT_EQ(w->width, width);
  SctrlControl* strip0 = GetStripGroup(loaded, 0);
  EXPECT_FALSE(SctrlFind(strip0, 203, 0, 0)->state & SCT_VISIBLE) << "the EQ is shown";
  EXPECT_EQ(SctrlFind(strip0, 200, 0, -1)->y, faderY);
  EXPECT_EQ(GetMixerView(loaded, 0)->placement.right, 0);
}

// Link groups made by the Group button are kept with the project (the
// strips' and the master's), and through a rebuild of the strips; a moved
// fader of a reopened group moves the others.
TEST_F(MixerButtonsTest, LinkGroupsAreKeptWithTheProject) {
  Vip(4);
  SctrlControl* w = Root();
  SctrlControl* f0 = Strip(0, 200);
  SctrlControl* f2 = Strip(2, 200);
  SctrlControl* p1 = Strip(1, 201);
  SctrlControl* m0 = Button(212, 1);  // a master EQ knob
  ASSERT_TRUE(f0 && f2 && p1 && m0);
  SctrlSelect(w, f0, 0);
  SctrlSelect(w, f2, SCK_CTRL);
  SctrlSelect(w, m0, SCK_CTRL);
  Click(Button(430));
  SctrlSelect(w, nullptr, 0);
  const int group = f0->linkGroup;
  ASSERT_NE(group, 0);
  ASSERT_EQ(m0->linkGroup, group);
  m0->linkFlags = 2;  // inverted
  const double base = f2->linkBase;
  // The entries in the table's order, one per column: running number, id,
  // column, group, flags, 0, the link base's two words; the master's list
  // ends after its last control.
  SaveStripLinks(v_, TrackOf(2));
  SaveMasterLinks(v_);
  const ControlState* strip2 = GetTrackFileState(v_, TrackOf(2))->tf_ControlStates;
  LONG baseWords[2];
  std::memcpy(baseWords, &base, sizeof base);
  const LONG expected[][8] = {{0, 200, 0, group, 16, 0, baseWords[0], baseWords[1]},  // 16: the volume law
                              {1, 201, 0, 0, 0, 0, 0, 0},
                              {2, 202, 0, 0, 0, 0, 0, 0},
                              {3, 202, 1, 0, 0, 0, 0, 0},
                              {7, 203, 3, 0, 0, 0, 0, 0}};
  for (const auto& e : expected)
    for (int word = 0; word < 8; ++word) {
      if (word >= 6 && e[1] != 200) continue;  // a knob's base: its value
      EXPECT_EQ(strip2[e[0]].cs_Words[word], e[word]) << "entry " << e[0] << " word " << word;
    }
  int masterCount = 0;
  for (int row = 1; MasterCtrlTable[row].id > 0; ++row) masterCount += std::max(MasterCtrlTable[row].columns, 1);
  ASSERT_LT(masterCount, 150);
  const ControlState* master = GetProjectFileState(v_)->pf_ControlStates;
  EXPECT_EQ(master[masterCount].cs_Words[0], masterCount);
  EXPECT_EQ(master[masterCount].cs_Words[1], -1);
  EXPECT_GT(master[masterCount - 1].cs_Words[1], 0);
  const LONG knob[] = {5, 212, 1, group, 2, 0};  // after 210 and 211, two columns each
  for (int word = 0; word < 6; ++word) EXPECT_EQ(master[5].cs_Words[word], knob[word]) << "word " << word;
  // The strips rebuilt (as after a track change) keep their groups.
  BuildMixerWindowStrips(v_);
  EXPECT_EQ(Strip(0, 200)->linkGroup, group);
  EXPECT_EQ(Strip(2, 200)->linkGroup, group);
  EXPECT_EQ(Strip(3, 200)->linkGroup, 0);
  const std::string path = dir_ + "/groups.vip";
  ASSERT_EQ(WriteProjectFile(v_, path.c_str(), 0, 1), 1);
  ProjektInfo* loaded = OpenProject(path.c_str(), 0, 0, 1, 0);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(CreateMixerSurface(loaded), 1);
  auto strip = [&](int n, int id) { return SctrlFind(GetStripGroup(loaded, n), id, n, -1); };
  const struct {
    SctrlControl* c;
    int group;
  } rows[] = {{strip(0, 200), group},
              {strip(2, 200), group},
              {SctrlFind(GetMixerRoot(loaded), 212, kSctrlNoTrack, 1), group},
              {SctrlFind(GetMixerRoot(loaded), 212, kSctrlNoTrack, 0), 0},
              {strip(1, 200), 0},
              {strip(1, 201), p1->linkGroup},
              {SctrlFind(GetMixerRoot(loaded), 210, kSctrlNoTrack, 1), Button(210, 1)->linkGroup}};
  for (const auto& r : rows) {
    ASSERT_NE(r.c, nullptr);
    EXPECT_EQ(r.c->linkGroup, r.group) << r.c->id << " " << r.c->index << "/" << r.c->subindex;
  }
  EXPECT_DOUBLE_EQ(strip(2, 200)->linkBase, base);
  EXPECT_EQ(SctrlFind(GetMixerRoot(loaded), 212, kSctrlNoTrack, 1)->linkFlags, 2u);
  Move(strip(0, 200), DbToFaderPos(-10));
  EXPECT_NEAR(strip(2, 200)->value, DbToFaderPos(-10), 1e-6);
  EXPECT_EQ(GetVipTrack(loaded, 2)->si_Volume, GetVipTrack(loaded, 0)->si_Volume);
  EXPECT_EQ(GetVipTrack(loaded, 1)->si_Volume, TrackOf(1)->si_Volume);
}

// A mixer setup and a snapshot hold the link groups: loaded or restored
// after the group was taken apart, they bring it back.
TEST_F(MixerButtonsTest, SetupsAndSnapshotsBringLinkGroupsBack) {
  Vip(2);
  SctrlControl* w = Root();
  SctrlControl* f0 = Strip(0, 200);
  SctrlControl* p1 = Strip(1, 201);
  SctrlSelect(w, f0, 0);
  SctrlSelect(w, p1, SCK_CTRL);
  Click(Button(430));
  SctrlSelect(w, nullptr, 0);
  const int group = f0->linkGroup;
  ASSERT_NE(group, 0);
  const std::string file = dir_ + "/groups.MIX";
  host::test::FileDialogAnswer answer;
  answer.files = {file};
  host::test::PushFileDialogAnswer(answer);
  Click(Button(408));
  ASSERT_EQ(ClickMixerSnapshot(v_, 2, 0), 1);
  const struct {
    const char* how;
    bool setup;
  } rows[] = {{"setup", true}, {"snapshot", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.how);
    f0->linkGroup = p1->linkGroup = 0;
    if (r.setup) {
      host::test::PushFileDialogAnswer(answer);
      Click(Button(407));
    } else {
      ASSERT_EQ(ClickMixerSnapshot(v_, 2, 0), 1);
    }
    EXPECT_EQ(Strip(0, 200)->linkGroup, group);
    EXPECT_EQ(Strip(1, 201)->linkGroup, group);
    EXPECT_EQ(Strip(1, 200)->linkGroup, 0);
  }
}

// The window's place, stored when it closes, comes back with the saved
// project when the window opens; a stored place that does not fit the
// screen (empty, larger than it, its caption off it) is not taken: the
// window opens where the last one closed, at the mixer's own size.
TEST_F(MixerButtonsTest, TheWindowsPlaceIsKeptWithTheProject) {
  Vip(4);
  ASSERT_EQ(ToggleMixerWindow(v_), 1);
  HWND h = GetMixerWindow(v_);
  RECT opened{};
  GetWindowRect(h, &opened);
  // Moved, and made half as high: the mixer zooms to 0.5.
  RECT client{};
  GetClientRect(h, &client);
  const int frameH = opened.bottom - opened.top - client.bottom;
  SetWindowPos(h, nullptr, 137, 91, opened.right - opened.left, 290 + frameH, SWP_NOZORDER);
  RECT moved{};
  GetWindowRect(h, &moved);
  ASSERT_EQ(moved.left, 137);
  ASSERT_DOUBLE_EQ(Root()->zoomY, 0.5);
  ASSERT_LT(moved.right - moved.left, opened.right - opened.left);
  ASSERT_EQ(ToggleMixerWindow(v_), 1);  // closed: the view keeps the place
  const std::string path = dir_ + "/place.vip";
  ASSERT_EQ(WriteProjectFile(v_, path.c_str(), 0, 1), 1);
  ProjektInfo* loaded = OpenProject(path.c_str(), 0, 0, 1, 0);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(CreateMixerSurface(loaded), 1);
  EXPECT_EQ(GetMixerView(loaded, 0)->placement.left, 137);
  // Where the last window closed is elsewhere: the stored place decides.
  ASSERT_EQ(ToggleMixerWindow(v_), 1);
  SetWindowPos(GetMixerWindow(v_), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_EQ(ToggleMixerWindow(v_), 1);
  ASSERT_EQ(ToggleMixerWindow(loaded), 1);
  RECT now{};
  GetWindowRect(GetMixerWindow(loaded), &now);
  EXPECT_EQ(now.left, moved.left);
  EXPECT_EQ(now.top, moved.top);
  EXPECT_EQ(now.right - now.left, moved.right - moved.left);
  EXPECT_EQ(now.bottom - now.top, moved.bottom - moved.top);
  SetWindowPos(GetMixerWindow(loaded), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_EQ(ToggleMixerWindow(loaded), 1);

  RECT screen;
  GetVirtualScreenRect(&screen);
  const RECT unusable[] = {{screen.right + 50, 40, screen.right + 750, 600},
                           {10, 10, 10 + 2 * (screen.right - screen.left), 600},
                           {200, 100, 200, 700}};
  for (const RECT& r : unusable) {
    SCOPED_TRACE(r.left);
    // As a file from another display would give it.
    const_cast<MixerView*>(GetMixerView(loaded, 0))->placement = r;
    ASSERT_EQ(ToggleMixerWindow(loaded), 1);
    GetWindowRect(GetMixerWindow(loaded), &now);
    EXPECT_TRUE(IsCaptionOnScreen(&now));
    EXPECT_EQ(now.left, 300);  // where the last window closed
    EXPECT_EQ(now.right - now.left, moved.right - moved.left);  // the mixer's size at its zoom
    ASSERT_EQ(ToggleMixerWindow(loaded), 1);
  }
}

// The open window handed to another project takes that project's stored
// place; without one it keeps its own.
TEST_F(MixerButtonsTest, TheWindowHandedOverTakesTheProjectsPlace) {
  ProjektInfo* first = Vip(2);
  ProjektInfo* second = Vip(2);
  ProjektInfo* third = Vip(2);
  v_ = first;
  ASSERT_EQ(ToggleMixerWindow(first), 1);
  HWND h = GetMixerWindow(first);
  RECT r{};
  GetWindowRect(h, &r);
  const RECT stored{151, 77, 151 + (r.right - r.left), 77 + (r.bottom - r.top)};
  const_cast<MixerView*>(GetMixerView(second, 0))->placement = stored;
  SelectMixerVip(second);
  ASSERT_EQ(GetMixerWindow(second), h);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 151);
  EXPECT_EQ(r.top, 77);
  SelectMixerVip(third);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 151);  // kept where it was
  ToggleMixerWindow(third);
}

// A name typed into a snapshot's field (the in-place editor, confirmed) is
// the slot's; storing keeps it, and it is saved with the project.
TEST_F(MixerButtonsTest, ATypedSnapshotNameIsKeptByTheStoreAndTheFile) {
  Vip(2);
  ASSERT_EQ(ToggleMixerWindow(v_), 1);
  SctrlControl* w = Root();
  const struct {
    int slot;
    std::string typed, kept;
  } cases[] = {{1, "Verse", "Verse"}, {2, std::string(40, 'x'), std::string(29, 'x')}, {3, "", "Snap 4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    SctrlControl* name = Button(608, c.slot);
    ASSERT_NE(name, nullptr);
    SctrlBeginEdit(name);
    ASSERT_EQ(w->editing, name) << "no editor opened";
    SetWindowText(w->editor, c.typed.c_str());
    const LONG changes = v_->pi_Changes;
    SctrlEndEdit(name, 1);
    EXPECT_EQ(GetMixerSnapshotName(v_, c.slot), c.typed.substr(0, 29));
    EXPECT_GT(v_->pi_Changes, changes);
    ASSERT_EQ(ClickMixerSnapshot(v_, c.slot, 0), 1);
    EXPECT_EQ(GetMixerSnapshotName(v_, c.slot), c.kept);
    EXPECT_EQ(std::string(name->text), c.kept);
  }
  // By the mouse: a double click on the field opens the editor; the release
  // that ends it leaves the editor open.
  static DWORD now = 1000;
  DWORD (*clock)() = g_SkinClock;
  g_SkinClock = [] { return now; };
  SctrlControl* fourth = Button(608, 4);
  ASSERT_NE(fourth, nullptr);
  const LPARAM at = MAKELPARAM(SctrlZoomX(fourth->x + 5), SctrlZoomY(fourth->y + 5));
  HWND mixer = GetMixerWindow(v_);
  for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    now += 60;
    SendMessage(mixer, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, at);
  }
  g_SkinClock = clock;
  EXPECT_EQ(w->editing, fourth) << "the double click opened no editor";
  if (w->editing) {
    SetWindowText(w->editor, "Bridge");
    SctrlEndEdit(fourth, 1);
    EXPECT_EQ(GetMixerSnapshotName(v_, 4), "Bridge");
  }
  // Not confirmed: the name stays.
  SctrlBeginEdit(Button(608, 1));
  SetWindowText(w->editor, "Chorus");
  SctrlEndEdit(Button(608, 1), 0);
  EXPECT_EQ(GetMixerSnapshotName(v_, 1), "Verse");
  ToggleMixerWindow(v_);
  const std::string path = dir_ + "/names.vip";
  ASSERT_EQ(WriteProjectFile(v_, path.c_str(), 0, 1), 1);
  ProjektInfo* loaded = OpenProject(path.c_str(), 0, 0, 1, 0);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(CreateMixerSurface(loaded), 1);
  for (const auto& c : cases) {
    EXPECT_EQ(GetMixerSnapshotName(loaded, c.slot), c.kept) << c.slot;
    EXPECT_EQ(std::string(SctrlFind(GetMixerRoot(loaded), 608, kSctrlNoTrack, c.slot)->text), c.kept) << c.slot;
  }
}

TEST_F(MixerButtonsTest, TheFileNameButtonNamesTheMixOutput) {
  Vip(2);
  char kept[sizeof g_Settings.OutputProjectName];
  std::memcpy(kept, g_Settings.OutputProjectName, sizeof kept);
  SctrlControl* name = Button(415);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(Button(414), nullptr);
  EXPECT_STREQ(Button(414)->text, "mix to file");
  host::test::FileDialogAnswer answer;
  answer.files = {dir_ + "/take"};
  host::test::PushFileDialogAnswer(answer);
  Click(name);
  EXPECT_EQ(std::string(g_Settings.OutputProjectName), dir_ + "/take.WAV");
  EXPECT_STREQ(name->text, "take.WAV");
  // Cancelled: the name stays.
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  Click(name);
  EXPECT_EQ(std::string(g_Settings.OutputProjectName), dir_ + "/take.WAV");
  std::memcpy(g_Settings.OutputProjectName, kept, sizeof kept);
}

TEST_F(MixerButtonsTest, TheVisualisationButtonOpensTheWindowsAndClosesThem) {
  Vip(2);
  SctrlControl* osci = Button(411);
  ASSERT_NE(osci, nullptr);
  EXPECT_STREQ(osci->text, "Oszi");
  CloseFloatingWindows();
  ASSERT_EQ(CountOsciWindows(1), 0);
  Click(osci);
  ASSERT_GT(CountOsciWindows(1), 0) << "no window opened";
  ASSERT_TRUE(OpenNewOsciWindow());
  const int open = CountOsciWindows(1);
  ASSERT_GE(open, 2);
  Click(osci);
  EXPECT_EQ(CountOsciWindows(1), 0) << "the windows stay open";
  Click(osci);
  EXPECT_EQ(CountOsciWindows(1), open) << "the closed windows do not all come back";
  CloseFloatingWindows();

  // With the skin's option the button latches: its value asks, the refresh
  // shows whether a window is open.
  Root()->showOsciState = 1;
  for (float x : {1.0f, 1.0f, 0.0f, 0.0f, 0.5f}) {
    Report(osci, v_, x);
    EXPECT_EQ(CountOsciWindows(1) > 0, x >= 0.5f) << x;
    osci->buttonState = x >= 0.5f ? 0 : 1;
    RefreshMixerSwitches(v_);
    EXPECT_EQ(osci->buttonState, x >= 0.5f ? 1 : 0) << x;
  }
  // The main frame's visualisation toggle keeps the button in step.
  CloseFloatingWindows();
  SetMixerVip(v_);
  for (int open : {1, 0}) {
    RunFrameCommand(33275);
    EXPECT_EQ(CountOsciWindows(1) > 0, open != 0);
    EXPECT_EQ(osci->buttonState, open) << "after the frame's toggle";
  }
  SetMixerVip(nullptr);
  Root()->showOsciState = 0;
  CloseFloatingWindows();
}

}  // namespace
