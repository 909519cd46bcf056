// The mixer's effect switches by function code and mode, the master
// section's switches and normalizing, and the strips' AUX sends.
#include "trelvo/skin/MixerFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MixerSetup.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class MixerFxTest : public ProjectFixture {
 protected:
  void TearDown() override {
    for (SampleInfo* t = v_ ? FirstEntry<SampleInfo>(&v_->pi_Channels) : nullptr; t; t = NextEntry(t))
      FreeSendTable(&t->si_Effects.te_Sends);
    FreeMixerSkin();
    UnregisterClass(kMixerEditClass, GetModuleHandle(nullptr));
    ProjectFixture::TearDown();
  }
  ProjektInfo* Vip(int tracks) { return v_ = skintest::NewMixerVip(tracks); }
  SampleInfo* TrackOf(int n) { return GetVipTrack(v_, n); }
  SctrlControl* Strip(int n, int id, int sub = -1) { return SctrlFind(GetStripGroup(v_, n), id, n, sub); }
  SctrlControl* Master(int id, int sub = -1) { return SctrlFind(GetMixerRoot(v_), id, kSctrlNoTrack, sub); }
  ProjektInfo* v_ = nullptr;
};

TEST_F(MixerFxTest, TrackSwitchesFollowTheModeTable) {
  Vip(2);
  SampleInfo* t = TrackOf(0);
  TrackEffectBlock& e = t->si_Effects;
  struct Case {
    int code, mode;
    DWORD before;
    float bandGain;
    int result;
    DWORD after;
  } const cases[] = {
      {32, 1, 0, 0, -1, 0},                                           // FFT: no track switch
      {71, 1, 0, 0, -1, 0},                                           // volume: the engine's own code
      {2, 2, 0, 0, 0, TE_EQ_BYPASSED},                                // flat EQ goes off
      {2, 2, 0, 3, 1, 0},                                             // a band at +3 dB keeps it on
      {2, 3, TE_EQ_BYPASSED, 3, 1, 0},                                // in use: on
      {2, 3, TE_EQ_BYPASSED, 0, 0, TE_EQ_BYPASSED},                   // not in use: unchanged
      {2, -1, 0, 0, 0, TE_EQ_BYPASSED},                               // toggle
      {4, 2, TE_DYNAMICS_ON, 0, 1, TE_DYNAMICS_ON},                   // dynamics always in use
      {4, 3, 0, 0, 1, TE_DYNAMICS_ON},
      {4, 4, 0, 0, 1, TE_DYNAMICS_ON},
      {39, 1, 0, 0, 1, TE_ECHO_ON},
      {39, 0, TE_ECHO_ON, 0, 0, 0},
      {69, -1, 0, 0, 1, TE_DISTORTION_ON},
      {38, 4, TE_DX_ACTIVE, 0, 0, 0},                                 // no plug-in graph: not in use
      {70, 1, 0, 0, 1, TE_DX_ACTIVE},
      {2, 7, TE_EQ_BYPASSED, 0, 0, TE_EQ_BYPASSED},                   // other modes query
      {2, 4, TE_EQ_BYPASSED, -2, 1, 0},                               // "in use": a band cuts
      {2, 4, 0, 0, 0, TE_EQ_BYPASSED},                                // "in use": all flat
  };
  const DWORD all = TE_EQ_BYPASSED | TE_DYNAMICS_ON | TE_ECHO_ON | TE_DISTORTION_ON | TE_DX_ACTIVE;
  for (const Case& c : cases) {
    e.te_Flags = (e.te_Flags & ~all) | c.before;
    e.te_Eq[2].eb_Gain = c.bandGain;
    EXPECT_EQ(SwitchTrackFx(v_, t, c.code, c.mode), c.result) << c.code << " mode " << c.mode;
    EXPECT_EQ(e.te_Flags & all, c.after) << c.code << " mode " << c.mode;
  }
  // The code's switch control follows the new state.
  e.te_Flags &= ~all;
  e.te_Eq[2].eb_Gain = 0;
  ASSERT_EQ(SwitchTrackFx(v_, t, 2, 2), 0);
  EXPECT_EQ(Strip(0, 274)->buttonState, 0);
  ASSERT_EQ(SwitchTrackFx(v_, t, 4, 1), 1);
  EXPECT_EQ(Strip(0, 275)->buttonState, 1);
}

TEST_F(MixerFxTest, MasterSwitchesFlagsAndChainEffects) {
  Vip(2);
  MixerChannel& m = v_->pi_Master;
  EXPECT_EQ(SwitchMasterFx(v_, 71, 1, 0), -1);
  EXPECT_EQ(SwitchMasterFx(v_, 39, 1, 0), -1);  // delay is a track's
  EXPECT_EQ(SwitchMasterFx(v_, 2, 1, 7), -1);   // no such channel
  // The EQ is off while its flag is set.
  m.mc_Flags |= MC_EQ_BYPASSED;
  EXPECT_EQ(SwitchMasterFx(v_, 2, 1, 0), 1);
  EXPECT_FALSE(m.mc_Flags & MC_EQ_BYPASSED);
  EXPECT_EQ(Master(320)->buttonState, 1);
  EXPECT_EQ(SwitchMasterFx(v_, 2, 2, 0), 0);  // four flat bands
  EXPECT_TRUE(m.mc_Flags & MC_EQ_BYPASSED);
  // A flat master EQ switches itself off; an active band keeps it.
  m.mc_Flags &= ~static_cast<DWORD>(MC_EQ_BYPASSED);
  SctrlSetValue(Master(320), 1, 0);
  m.mc_Eq[1].eb_Gain = 2;
  EXPECT_EQ(SwitchMasterEqIfFlat(v_), 1);
  EXPECT_FALSE(m.mc_Flags & MC_EQ_BYPASSED);
  m.mc_Eq[1].eb_Gain = 0;
  EXPECT_EQ(SwitchMasterEqIfFlat(v_), 0);
  EXPECT_TRUE(m.mc_Flags & MC_EQ_BYPASSED);
  EXPECT_EQ(Master(320)->buttonState, 0);
  EXPECT_EQ(SwitchMasterFx(v_, 69, -1, 0), 1);
  EXPECT_TRUE(m.mc_Flags & MC_DISTORTION_ON);
  // The master chain's FFT filter: switched on and off through the code and
  // through its switch; its switch shows what the chain holds.
  ASSERT_EQ(SwitchMasterFx(v_, 32, -2, 0), 0);
  EXPECT_EQ(SwitchMasterFx(v_, 32, 1, 0), 1);
  EXPECT_EQ(Master(313)->buttonState, 1);
  EXPECT_EQ(SwitchMasterFx(v_, 32, -2, 0), 1);
  SctrlSetValue(Master(313), 0, SCTRL_NOTIFY);
  EXPECT_EQ(SwitchMasterFx(v_, 32, -2, 0), 0);
  Master(313)->buttonState = 1;
  RefreshMixerSwitches(v_);
  EXPECT_EQ(Master(313)->buttonState, 0);
  // The FFT knob switches the filter on and springs back to 0.
  SctrlSetValue(Master(213), 0.6, SCTRL_NOTIFY);
  EXPECT_EQ(Master(213)->value, 0);
  EXPECT_EQ(SwitchMasterFx(v_, 32, -2, 0), 1);
  EXPECT_EQ(Master(313)->buttonState, 1);
}

TEST_F(MixerFxTest, MasterSectionButtonsSetTheMasterFlags) {
  Vip(2);
  MixerChannel& m = v_->pi_Master;
  SctrlControl* mono = Master(328);
  ASSERT_TRUE(mono && mono->onChange);
  SctrlSetValue(mono, 1, SCTRL_NOTIFY);
  EXPECT_TRUE(m.mc_Flags & MC_MONO_FOLD);
  SctrlSetValue(mono, 0, SCTRL_NOTIFY);
  EXPECT_FALSE(m.mc_Flags & MC_MONO_FOLD);
  // The link joins both master faders in one relative group.
  SctrlSetValue(Master(310), 1, SCTRL_NOTIFY);
  EXPECT_TRUE(m.mc_Flags & MASTER_LINKED);
  EXPECT_EQ(Master(210, 0)->linkGroup, 64000);
  EXPECT_EQ(Master(210, 1)->linkGroup, 64000);
  SctrlSetValue(Master(310), 0, SCTRL_NOTIFY);
  EXPECT_EQ(Master(210, 1)->linkGroup, 0);
  // Plug-ins: without a graph the switch goes back to 0.
  SctrlSetValue(Master(311), 1, SCTRL_NOTIFY);
  EXPECT_FALSE(m.mc_Flags & MC_DX_ACTIVE);
  EXPECT_EQ(Master(311)->buttonState, 0);
  // What the flags hold shows again after a refresh.
  m.mc_Flags |= DWORD{MC_MONO_FOLD} | DWORD{MASTER_LINKED};
  RefreshMixerSwitches(v_);
  EXPECT_EQ(mono->buttonState, 1);
  EXPECT_EQ(Master(310)->buttonState, 1);
}

TEST_F(MixerFxTest, EachEditControlOpensItsEditor) {
  Vip(2);
  TrackEffectBlock& e = TrackOf(0)->si_Effects;
  // Which control opens which editor, by a right click or a click; every
  // editor is cancelled. The master's limiter, FFT filter and stereo
  // enhancer are the editors of the master chain's own effects.
  const struct {
    bool master, right;
    int id, sub, dialog;
    const char* caption;
  } cases[] = {
      {false, true, 205, -1, 169, "Compressor / Expander / Noise Gate / Limiter - Mixer Track 1"},
      {false, true, 275, -1, 169, "Compressor / Expander / Noise Gate / Limiter - Mixer Track 1"},
      {false, true, 203, 1, 153, "Track 1"},
      {false, true, 274, -1, 153, "Track 1"},
      {false, true, 276, -1, 111, "Echo / Delay / Reverb - Mixer Track 1"},
      {true, false, 333, -1, 169, "Compressor / Expander / Noise Gate / Limiter"},
      {true, true, 333, -1, 169, "Compressor / Expander / Noise Gate / Limiter"},
      {true, true, 216, -1, 169, "Compressor / Expander / Noise Gate / Limiter"},
      {true, true, 319, -1, 169, "Compressor / Expander / Noise Gate / Limiter"},
      {true, true, 669, -1, 169, "Compressor / Expander / Noise Gate / Limiter"},
      {true, false, 324, -1, 0, "FFT"},
      {true, true, 324, -1, 0, "FFT"},
      {true, true, 213, -1, 0, "FFT"},
      {true, true, 313, -1, 0, "FFT"},
      {true, true, 660, -1, 0, "FFT"},
      {true, true, 214, -1, 1565, "Multiband Stereo Enhancer"},
      {true, true, 314, -1, 1565, "Multiband Stereo Enhancer"},
      {true, true, 670, -1, 1565, "Multiband Stereo Enhancer"},
      {true, true, 212, 2, 153, "Master"},
      {true, true, 217, 0, 153, "Master"},
      {true, true, 320, -1, 153, "Master"},
  };
  // The master chain's editors work on the mixer's project, also when no
  // project is the current one.
  ProjektInfo* const current = g_CurrentProject;
  g_CurrentProject = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.right ? " right click" : " click"));
    host::test::ResetScripts();
    std::string caption;
    host::test::PushDialogScript(0, [&](HWND d) {
      char text[160] = "";
      GetWindowText(d, text, sizeof text);
      caption = text;
      host::test::ClickButton(d, IDCANCEL);
    });
    SctrlControl* control = c.master ? Master(c.id, c.sub) : Strip(0, c.id, c.sub);
    ASSERT_NE(control, nullptr);
    const SctrlValueFn fn = c.right ? control->onRightClick : control->onChange;
    ASSERT_NE(fn, nullptr);
    fn(control, v_, nullptr, c.master ? kSctrlNoTrack : 0, c.sub < 0 ? 0 : c.sub, 1.0f);
    const std::vector<host::test::DialogRecord> opened = host::test::TakeDialogRecords();
    EXPECT_EQ(opened.size(), 1u);
    if (opened.empty()) continue;
    if (c.dialog) {
      EXPECT_EQ(opened[0].id, c.dialog) << caption;
    }
    EXPECT_NE(caption.find(c.caption), std::string::npos) << caption;
    EXPECT_TRUE(opened[0].scripted);
    EXPECT_EQ(g_CurrentProject, nullptr);
  }
  // The dynamics editors switched their effect on first.
  EXPECT_TRUE(e.te_Flags & TE_DYNAMICS_ON);
  EXPECT_EQ(Strip(0, 275)->buttonState, 1);
  EXPECT_EQ(SwitchMasterFx(v_, MIXFX_DYNAMICS, MASTER_FX_QUERY, 0), 1);
  EXPECT_EQ(SwitchMasterFx(v_, MIXFX_FFT, MASTER_FX_QUERY, 0), 1);
  // The EQ editors switch a flat equalizer off again afterwards.
  EXPECT_TRUE(e.te_Flags & TE_EQ_BYPASSED);
  EXPECT_TRUE(v_->pi_Master.mc_Flags & MC_EQ_BYPASSED);
  EXPECT_EQ(SwitchMasterFx(v_, MIXFX_ENHANCER, MASTER_FX_QUERY, 0), 1);
  host::test::ResetScripts();
  g_CurrentProject = current;
}

TEST_F(MixerFxTest, NormalizingNeedsPeaksAndRaisesBothSides) {
  Vip(2);
  MixerChannel& m = v_->pi_Master;
  m.mc_Volume[0] = m.mc_Volume[1] = 1.0f;
  g_MasterPeakHoldDb[0] = -100.0f, g_MasterPeakHoldDb[1] = -6.0f;
  host::test::TakeMessageBoxRecords();
  host::test::PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(NormalizeMasterVolume(v_), 0);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Cannot normalize volume without playback peak data !"), std::string::npos);
  EXPECT_EQ(m.mc_Volume[0], 1.0f);

  struct Case {
    bool linked;
    float left, right;
  } const cases[] = {{true, 0.99f * std::pow(10.0f, 0.15f), 0.99f * std::pow(10.0f, 0.15f)},
                     {false, 0.99f * std::pow(10.0f, 0.15f), 0.99f * std::pow(10.0f, 0.3f)}};
  for (const Case& c : cases) {
    m.mc_Volume[0] = m.mc_Volume[1] = 1.0f;
    m.mc_Flags = c.linked ? (m.mc_Flags | MASTER_LINKED) : (m.mc_Flags & ~static_cast<DWORD>(MASTER_LINKED));
    g_MasterPeakHoldDb[0] = -3.0f, g_MasterPeakHoldDb[1] = -6.0f;
    EXPECT_EQ(NormalizeMasterVolume(v_), 1);
    EXPECT_NEAR(m.mc_Volume[0], c.left, 1e-5) << c.linked;
    EXPECT_NEAR(m.mc_Volume[1], c.right, 1e-5) << c.linked;
    EXPECT_EQ(g_MasterPeakHoldDb[0], -100.0f);
    EXPECT_NEAR(Master(210, 1)->value, GainToFaderPos(c.right), 1e-6);
  }
}

TEST_F(MixerFxTest, SendListsAreWholeFoursAndGrowByFour) {
  struct Case {
    int asked, count;
  } const sizes[] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {9, 12}};
  for (const Case& c : sizes) {
    void* list = nullptr;
    EXPECT_EQ(AllocAuxSends(&list, c.asked), c.count ? 1 : 0);
    EXPECT_EQ(SendTableCount(list), c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_TRUE(IsFreeAuxSend(AuxSendEntries(list)[i]));
    FreeSendTable(&list);
  }
  void* list = nullptr;
  ASSERT_EQ(AllocAuxSends(&list, 4), 1);
  for (LONG bus = 2; bus < 6; ++bus) ASSERT_NE(FindAuxSend(&list, bus, 1, nullptr), nullptr);
  AuxSendEntries(list)[1].se_Level = 0.5f;
  EXPECT_EQ(FindAuxSend(&list, 9, 0, nullptr), nullptr);  // not without add
  int number = -1;
  SendEntry* e = FindAuxSend(&list, 9, 1, &number);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SendTableCount(list), 8);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(AuxSendEntries(list)[1].se_Target, 3);  // the old entries were copied
  EXPECT_EQ(AuxSendEntries(list)[1].se_Level, 0.5f);
  EXPECT_EQ(FindAuxSend(&list, 3, 0, &number), &AuxSendEntries(list)[1]);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(FindAuxSend(&list, 2, 0, &number), &AuxSendEntries(list)[0]);
  EXPECT_EQ(number, 0);
  // A bus taken anew starts post-fader and silent.
  EXPECT_EQ(e->se_Flags, 0u);
  EXPECT_EQ(e->se_Level, 0.0f);
  FreeSendTable(&list);
  // A table a project file made has -1 in the flag word of entries it did
  // not fill: those are free.
  EXPECT_TRUE(IsFreeAuxSend(SendEntry{0xFFFFFFFFu, 0, 0.0f}));
  EXPECT_FALSE(IsFreeAuxSend(SendEntry{0, 3, 1.0f}));
}

TEST_F(MixerFxTest, TheFirstSendWithoutABusWaitsForOneThenSendsToIt) {
  Vip(2);
  SampleInfo* t = TrackOf(0);
  SctrlControl* knob = Strip(0, 202, 0);
  ASSERT_TRUE(knob && knob->onChange);
  SctrlSetValue(knob, 0.4, SCTRL_NOTIFY);
  // No AUX bus: the knob falls back and the send waits for the main frame.
  EXPECT_EQ(knob->value, 0);
  EXPECT_EQ(GetPendingAuxTrack(), 0);
  ASSERT_NE(t->si_Effects.te_Sends, nullptr);
  EXPECT_EQ(SendTableCount(t->si_Effects.te_Sends), 4);
  EXPECT_EQ(GetAuxSend(v_, t, 0, nullptr), -1);
  SetMixerVip(v_);
  EXPECT_EQ(CreatePendingAuxBus(nullptr), 1);
  ASSERT_GE(v_->pi_Mode, 3);
  SampleInfo* bus = TrackOf(2);
  ASSERT_TRUE(bus->si_TrackKind & ROUTE_IS_AUX);
  // The next turn takes the new bus; the gain is twice the knob's value.
  knob = Strip(0, 202, 0);
  SctrlSetValue(knob, 0.4, SCTRL_NOTIFY);
  int pre = -1;
  EXPECT_EQ(GetAuxSend(v_, t, 0, &pre), 2);
  EXPECT_EQ(pre, 0);
  EXPECT_FLOAT_EQ(AuxSendEntries(t->si_Effects.te_Sends)[0].se_Level, 0.8f);
  // The second send finds no other bus; nor does a bus already taken count.
  EXPECT_EQ(AssignAuxBus(v_, t, t->si_Effects.te_Sends, 1), 0);
  // A second bus for the second send: the taken one is passed over.
  SetPendingAuxSend(v_, 0, 1);
  EXPECT_EQ(CreatePendingAuxBus(nullptr), 1);
  int second = 3;
  while (second < v_->pi_Mode && !(TrackOf(second)->si_TrackKind & ROUTE_IS_AUX)) ++second;
  ASSERT_LT(second, v_->pi_Mode) << "no second AUX bus";
  EXPECT_EQ(AssignAuxBus(v_, t, t->si_Effects.te_Sends, 1), 1);
  EXPECT_EQ(GetAuxSend(v_, t, 1, nullptr), second);
  // A bus sends only to the busses after it, never to itself.
  void* own = nullptr;
  ASSERT_EQ(AllocAuxSends(&own, 4), 1);
  EXPECT_EQ(AssignAuxBus(v_, bus, own, 0), 1);
  EXPECT_EQ(AuxSendEntries(own)[0].se_Target, second);
  EXPECT_EQ(AssignAuxBus(v_, TrackOf(second), own, 1), 0);
  FreeSendTable(&own);
  // The label names the bus; the pre-fader bit shows the knob's other look.
  UpdateStripAux(v_, t);
  char want[16];
  std::snprintf(want, sizeof want, "%.10s", bus->si_Name[0] ? bus->si_Name : " 3");
  EXPECT_STREQ(Strip(0, 272, 0)->text, want);
  FreeSendTable(&t->si_Effects.te_Sends);
  ASSERT_EQ(AllocAuxSends(&t->si_Effects.te_Sends, 4), 1);
  AuxSendEntries(t->si_Effects.te_Sends)[0] = SendEntry{0, 2, 0.8f};
  UpdateStripAux(v_, t);
  EXPECT_STREQ(Strip(0, 272, 1)->text, "");
  SetPendingAuxSend(v_, 0, 0);
  EXPECT_EQ(GetPendingAuxPre(v_), 0);
  EXPECT_EQ(TogglePendingAuxPre(v_), 1);
  EXPECT_TRUE(Strip(0, 202, 0)->state & SCT_ALTERNATE);
  EXPECT_NEAR(Strip(0, 202, 0)->value, 0.4, 1e-6);
  SetPendingAuxSend(v_, 0, 1);
  EXPECT_EQ(TogglePendingAuxPre(v_), -1);  // a send without a bus
  EXPECT_EQ(ResetPendingAuxSends(v_), 1);
  EXPECT_EQ(t->si_Effects.te_Sends, nullptr);
  EXPECT_EQ(Strip(0, 202, 0)->value, 0);
  SetMixerVip(nullptr);
}

TEST_F(MixerFxTest, TheDestinationButtonNamesWhereTheTrackPlays) {
  Vip(2);
  SampleInfo* t = TrackOf(0);
  TrackRouting* r = GetTrackRouting(t);
  const DWORD kind = t->si_TrackKind;
  const LONG target = r->tr_Target;
  std::strcpy(TrackOf(1)->si_Name, "Busline 2");
  struct Case {
    bool toBus;
    LONG target;
    const char* text;
    int state;
  } const cases[] = {
      {false, v_->pi_Master.mc_Device, "StMast", 0},
      {false, v_->pi_Master.mc_Device + 3, "", 2},  // filled below: another device
      {true, 1, "Busline", 1},                      // the bus's name, 7 characters
      {true, 4, " - 5", 1},                         // a bus that is not there
      {true, 0, "   1", 1},                         // bus 1 without a name
  };
  TrackOf(0)->si_Name[0] = '\0';
  for (const Case& c : cases) {
    t->si_TrackKind = c.toBus ? (kind | ROUTE_TO_SUBMIX) : (kind & ~static_cast<DWORD>(ROUTE_TO_SUBMIX));
    r->tr_Target = c.target;
    int state = -1;
    const std::string text = StripDestinationText(v_, t, &state);
    char other[16];
    std::snprintf(other, sizeof other, "  %2ld", static_cast<long>(c.target + 1));
    EXPECT_EQ(text, c.text[0] ? c.text : other) << c.target;
    EXPECT_EQ(state, c.state) << c.target;
    UpdateStripDestination(v_, t);
    EXPECT_EQ(std::string(Strip(0, 270)->text), text);
  }
  t->si_TrackKind = kind;
  r->tr_Target = target;
}

TEST_F(MixerFxTest, TheStripMenusActOnTheirTrack) {
  Vip(2);
  // The menus need an owner: the mixer window.
  ASSERT_EQ(ToggleMixerWindow(v_), 1);
  SampleInfo* t = TrackOf(1);
  ASSERT_EQ(AllocAuxSends(&t->si_Effects.te_Sends, 4), 1);
  // A click on the AUX bus label opens the AUX menu; its reset frees the sends.
  SctrlControl* label = Strip(1, 272, 1);
  ASSERT_TRUE(label && label->onChange && label->onRightClick);
  host::test::TakeMenuRecords();
  host::test::PushMenuAnswer(ID_RESET_AUX_SENDS);
  label->onChange(label, v_, nullptr, 1, 1, 1);
  auto menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].items.size(), 1u);
  EXPECT_EQ(menus[0].items[0].text, "Reset AUX Sends");
  EXPECT_EQ(t->si_Effects.te_Sends, nullptr);
  // A right click on solo opens the routing menu for the track, now current.
  SctrlControl* solo = Strip(1, 302);
  ASSERT_TRUE(solo && solo->onRightClick);
  host::test::PushMenuAnswer(0);
  solo->onRightClick(solo, v_, nullptr, 1, 0, 0);
  EXPECT_EQ(host::test::TakeMenuRecords().size(), 1u);
  EXPECT_EQ(GetCurrentTrack(v_), 1);
  // A right click on the name or the number opens the track's menu, the
  // track current first.
  for (int id : {304, 277}) {
    SelectTrack(v_, 1);
    SctrlControl* c = Strip(0, id);
    ASSERT_TRUE(c && c->onRightClick) << id;
    host::test::PushMenuAnswer(0);
    c->onRightClick(c, v_, nullptr, 0, 0, 0);
    menus = host::test::TakeMenuRecords();
    ASSERT_EQ(menus.size(), 1u) << id;
    std::vector<std::string> texts;
    for (const auto& item : menus[0].items) texts.push_back(item.text);
    const std::vector<std::string> want = {"Track Properties", "Insert/Delete Tracks", "Track Information...",
                                           "DirectX Plugins...", "", "Copy Track Effekt Settings",
                                           "Paste Track Effect Settings", "Reset Track Effect Settings"};
    EXPECT_EQ(texts, want) << id;
    EXPECT_TRUE(menus[0].items[0].flags & MF_POPUP);
    EXPECT_EQ(GetCurrentTrack(v_), 0) << id;
  }
  CloseMixerWindow(v_);
}

TEST_F(MixerFxTest, SoloFollowsTheBusRouting) {
  Vip(6);
  ASSERT_GE(v_->pi_Mode, 6);
  // Tracks 0 and 1 feed bus 3, track 4 feeds bus 5, track 2 plays on a device.
  struct Saved {
    SampleInfo* t;
    DWORD kind;
    LONG target;
  };
  std::vector<Saved> saved;
  for (int n = 0; n < 6; ++n) saved.push_back({TrackOf(n), TrackOf(n)->si_TrackKind, GetTrackRouting(TrackOf(n))->tr_Target});
  auto route = [&](int n, LONG bus) {
    TrackOf(n)->si_TrackKind |= ROUTE_TO_SUBMIX;
    GetTrackRouting(TrackOf(n))->tr_Target = bus;
  };
  route(0, 3), route(1, 3), route(4, 5);
  TrackOf(3)->si_TrackKind |= ROUTE_IS_SUBMIX;
  TrackOf(5)->si_TrackKind |= ROUTE_IS_SUBMIX;
  auto soloed = [&] {
    std::string s;
    for (int n = 0; n < 6; ++n) s += (TrackOf(n)->si_Effects.te_Flags & (1u << 2)) ? '1' : '0';
    return s;
  };
  struct Step {
    int track, on, exclusive;
    const char* after;
  } const steps[] = {
      {0, 1, 0, "100100"},  // the bus follows its track up
      {1, 1, 0, "110100"},
      {0, 0, 0, "010100"},  // another track still feeds the bus: it stays
      {1, 0, 0, "000000"},  // the last one went off: so does the bus
      {3, 1, 0, "110100"},  // a bus takes the tracks that feed it
      {4, 1, 1, "000011"},  // exclusive: every other solo cleared first
      {2, 1, 0, "001011"},  // no routing: the track alone
  };
  for (const Step& st : steps) {
    SetTrackMixFlag(v_, TrackOf(st.track), st.track, st.on, 1u << 2, st.exclusive);
    EXPECT_EQ(soloed(), st.after) << "track " << st.track << " on " << st.on;
  }
  EXPECT_EQ(Strip(4, 302)->buttonState, 1);
  EXPECT_EQ(Strip(0, 302)->buttonState, 0);
  // Switching a bus off leaves a muted track that feeds it soloed.
  SetTrackMixFlag(v_, TrackOf(3), 3, 1, 1u << 2, 1);
  TrackOf(1)->si_Effects.te_Flags |= 1u << 1;
  SetTrackMixFlag(v_, TrackOf(3), 3, 0, 1u << 2, 0);
  EXPECT_EQ(soloed(), "010000");
  for (const Saved& sv : saved) {
    sv.t->si_TrackKind = sv.kind;
    GetTrackRouting(sv.t)->tr_Target = sv.target;
  }
}

TEST_F(MixerFxTest, LettingGoOfAFaderOrKnobIsOneUndoStep) {
  Vip(2);
  SctrlControl* fader = Strip(0, 200);
  SctrlControl* pan = Strip(1, 201);
  ASSERT_TRUE(fader && fader->onRelease && pan && pan->onRelease);
  const ProjektInfo* before = FirstEntry<ProjektInfo>(&v_->pi_UndoSnapshots);
  SctrlSetValue(fader, 0.3, SCTRL_NOTIFY);
  fader->onRelease(fader, v_, nullptr, 0, 0, 0.3f);
  const ProjektInfo* step = FirstEntry<ProjektInfo>(&v_->pi_UndoSnapshots);
  ASSERT_NE(step, before);
  EXPECT_EQ(std::string(step->pi_UndoText).rfind("Button/Fader", 0), 0u) << step->pi_UndoText;
  // Solo and mute switches take their step as well.
  SetTrackMixFlag(v_, TrackOf(1), 1, 1, 1u << 1, 0);
  EXPECT_NE(FirstEntry<ProjektInfo>(&v_->pi_UndoSnapshots), nullptr);
  pan->onRelease(pan, v_, nullptr, 1, 0, 0.5f);
  EXPECT_EQ(std::string(FirstEntry<ProjektInfo>(&v_->pi_UndoSnapshots)->pi_UndoText).rfind("Button/Fader", 0), 0u);
}

TEST_F(MixerFxTest, StereoAndFxResetsByTheirButtons) {
  Vip(4);
  const DWORD flags2 = g_Settings.Flags2;
  g_Settings.Flags2 |= 1u << 24;  // the question switched off
  for (int n = 0; n < 4; ++n) ASSERT_EQ(TrackOf(n)->si_Channels, 1);
  SctrlControl* stereo = SctrlFind(GetMixerRoot(v_), 405, -1, -1);
  ASSERT_TRUE(stereo && stereo->onChange);
  TrackOf(2)->si_Volume = 100;
  stereo->onChange(stereo, v_, nullptr, stereo->index, 0, 1);
  // Even tracks full left, odd ones full right, the pairs linked, 0 dB.
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(TrackOf(n)->si_Pan, n & 1 ? 32767 : -32768) << n;
    EXPECT_TRUE(TrackOf(n)->si_Effects.te_Flags & 1u) << n;
    EXPECT_EQ(TrackOf(n)->si_Volume, 32767) << n;
  }
  EXPECT_NE(Strip(1, 201)->linkGroup, 0);
  EXPECT_TRUE(v_->pi_Master.mc_Flags & MASTER_LINKED);
  // The FX reset: effects back to their defaults, the EQ off.
  TrackEffectBlock& e = TrackOf(1)->si_Effects;
  e.te_Flags = (e.te_Flags | TE_DYNAMICS_ON | TE_ECHO_ON) & ~static_cast<DWORD>(TE_EQ_BYPASSED);
  e.te_Eq[0].eb_Gain = 6;
  v_->pi_Master.mc_Eq[2].eb_Gain = -4;
  v_->pi_Master.mc_Flags &= ~static_cast<DWORD>(MC_EQ_BYPASSED);
  SctrlControl* fx = SctrlFind(GetMixerRoot(v_), 404, -1, -1);
  ASSERT_TRUE(fx && fx->onChange);
  fx->onChange(fx, v_, nullptr, fx->index, 0, 1);
  EXPECT_EQ(e.te_Flags & (TE_DYNAMICS_ON | TE_ECHO_ON | TE_EQ_BYPASSED), DWORD{TE_EQ_BYPASSED});
  EXPECT_EQ(e.te_Eq[0].eb_Gain, 0.0f);
  EXPECT_EQ(v_->pi_Master.mc_Eq[2].eb_Gain, 0.0f);
  EXPECT_TRUE(v_->pi_Master.mc_Flags & MC_EQ_BYPASSED);
  EXPECT_EQ(Strip(1, 274)->buttonState, 0);
  EXPECT_NEAR(Strip(1, 203, 0)->value, 0.5, 1e-6);  // the knob shows the flat band
  EXPECT_EQ(TrackOf(1)->si_Pan, 32767);              // pans stay without the full reset
  // The mono reset centres mono tracks and unlinks the pairs.
  SctrlControl* mono = SctrlFind(GetMixerRoot(v_), 406, -1, -1);
  mono->onChange(mono, v_, nullptr, mono->index, 0, 1);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(TrackOf(n)->si_Pan, 0) << n;
  EXPECT_FALSE(TrackOf(1)->si_Effects.te_Flags & 1u);
  EXPECT_FALSE(v_->pi_Master.mc_Flags & MASTER_LINKED);
  g_Settings.Flags2 = flags2;
}

// The tail's preset button: a right click opens the setup dialog, and a
// preset picked from its list (kind 3) loads into the mixer's project,
// whichever project is active, and names the button.
TEST_F(MixerFxTest, APresetPickedFromTheListLoadsIntoTheMixersProjectAndNamesTheButton) {
  trelvo::test::SetFoldersProgramFolder(dir_ + "/program");
  struct Restore {
    ~Restore() {
      trelvo::test::SetFoldersProgramFolder("");
      g_PopupListMode = 0;
      SetMixerVip(nullptr);
    }
  } restore;
  Vip(2);
  SetMixerVip(v_);
  SctrlControl* button = SctrlFind(GetMixerRoot(v_), 433, -1, -1);
  ASSERT_TRUE(button && button->onChange && button->onRightClick);
  EXPECT_STREQ(button->text, "Mixer Preset");
  MixerSetupPreset four;
  four.keepTracks = 0;
  four.tracks = 4;
  MixerSetupPreset six = four;
  six.tracks = 6;
  ASSERT_TRUE(WriteMixerSetupFile(MixerPresetFile("four"), four, {}));
  ASSERT_TRUE(WriteMixerSetupFile(MixerPresetFile("six"), six, {}));
  ProjektInfo* other = skintest::NewVip(1, "other");
  ASSERT_NE(other, nullptr);
  g_PopupListMode = 3;
  EXPECT_TRUE(OnPopupListEntry(other, 34601));
  EXPECT_EQ(v_->pi_Mode, 6);
  EXPECT_EQ(other->pi_Mode, 1);
  EXPECT_STREQ(button->text, "six");
  // No such preset: nothing changes.
  EXPECT_FALSE(OnPopupListEntry(other, 34602));
  EXPECT_EQ(v_->pi_Mode, 6);
  EXPECT_STREQ(button->text, "six");
}

}  // namespace


namespace {

// A solo switched in the mixer silences the other tracks as the
// arrangement's own solo does: playback leaves out the silenced ones.
TEST_F(MixerFxTest, ASoloInTheMixerSilencesTheOtherTracks) {
  Vip(3);
  auto silenced = [&] {
    std::string s;
    for (int n = 0; n < 3; ++n) s += (TrackOf(n)->si_TrackFlags & TF_SILENCED) ? '1' : '0';
    return s;
  };
  struct Step {
    int track;
    DWORD flag;
    int on, exclusive;
    const char* silenced;
    LONG anySolo;  // the header's solo indicator (strip state 1)
  } const steps[] = {
      {0, STRIP_SOLO, 1, 0, "011", 1},
      {2, STRIP_SOLO, 1, 0, "010", 1},
      {0, STRIP_SOLO, 0, 0, "110", 1},
      {1, STRIP_SOLO, 1, 1, "101", 1},  // exclusive: track 2 alone
      {1, STRIP_SOLO, 0, 0, "000", 0},
      {1, STRIP_MUTE, 1, 0, "000", 0},  // a mute silences nothing else
  };
  for (const Step& st : steps) {
    ProjektInfo* undo = FirstEntry<ProjektInfo>(&v_->pi_UndoSnapshots);
    if (undo) std::strcpy(undo->pi_UndoText, "-");
    SetTrackMixFlag(v_, TrackOf(st.track), st.track, st.on, st.flag, st.exclusive);
    EXPECT_EQ(silenced(), st.silenced) << "track " << st.track << " flag " << st.flag << " on " << st.on;
    // Each switch is an undo step of its own kind.
    undo = FirstEntry<ProjektInfo>(&v_->pi_UndoSnapshots);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(std::string(undo->pi_UndoText).rfind("Button/Fader", 0), 0u) << undo->pi_UndoText;
    EXPECT_EQ(v_->pi_StripStates[1], st.anySolo) << "track " << st.track;
  }
  EXPECT_TRUE(TrackOf(1)->si_TrackFlags & TF_MUTED);
}

}  // namespace
