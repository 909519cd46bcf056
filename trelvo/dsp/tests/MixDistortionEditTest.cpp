// The distortion dialog on a mixer's distortion, answered by script: opened
// by the master chain's "Distortion" entry and by the track effect editor,
// it writes every change into the live block, switches the mixer's
// distortion by Bypass, feeds its meters from that block only while open,
// keeps the change on OK and puts the block back on Cancel.
#include <gtest/gtest.h>

#include <string>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/MasterFxSwitch.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/dsp/DistortionDialog.h"
#include "trelvo/dsp/EffectMeters.h"
#include "trelvo/engine/tests/MixFixture.h"
#include "trelvo/skin/MixerFx.h"

namespace {

class MixDistortionEditTest : public MixFixture {};

TEST_F(MixDistortionEditTest, TheMixersDistortionIsEditedLiveAndKeptOnlyOnOk) {
  struct Case {
    const char* name;
    bool master;
    int end;  // IDOK or IDCANCEL
    const char* caption;
  } cases[] = {
      {"master, OK", true, IDOK, "Distortion - Mixer Master"},
      {"master, Cancel", true, IDCANCEL, "Distortion - Mixer Master"},
      {"track 1, OK", false, IDOK, "Distortion - Mixer Track 1"},
      {"track 1, Cancel", false, IDCANCEL, "Distortion - Mixer Track 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* v = Vip(1, 44100);
    ASSERT_NE(v, nullptr);
    SampleInfo* track = TrackOf(v, 0);
    DynamicsBlock& block = c.master ? v->pi_Master.mc_Comp : track->si_Effects.te_Dyn;
    DWORD& flags = c.master ? v->pi_Master.mc_Flags : track->si_Effects.te_Flags;
    block.db_CurveKind = 0;
    block.db_CurveParam = -20;
    bool ran = false;
    host::test::PushDialogScript(IDD_DISTORTION, [&](HWND d) {
      ran = true;
      char caption[64] = "";
      GetWindowText(d, caption, sizeof caption);
      EXPECT_STREQ(caption, c.caption);
      EXPECT_TRUE(flags & 0x8000000) << "opened switched on";
      EXPECT_EQ(IsDlgButtonChecked(d, IDC_DIST_BYPASS), static_cast<UINT>(BST_UNCHECKED));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_DIST_COPY)));
      EXPECT_EQ(block.db_MeterFlags & 2, 2u) << "the block feeds this dialog's meters";
      EXPECT_EQ(g_DistortionMetersOn.load(), 1);
      // A typed amount reaches the live block at once, its curve with it.
      SetDlgItemText(d, IDC_DIST_LEVEL, "40");
      SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_DIST_LEVEL, EN_KILLFOCUS),
                  reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_DIST_LEVEL)));
      EXPECT_EQ(block.db_CurveKind, 40);
      EXPECT_NE(block.db_Curve, nullptr);
      // Bypass switches the mixer's distortion, and back.
      host::test::ClickButton(d, IDC_DIST_BYPASS);
      EXPECT_FALSE(flags & 0x8000000);
      host::test::ClickButton(d, IDC_DIST_BYPASS);
      EXPECT_TRUE(flags & 0x8000000);
      host::test::ClickButton(d, c.end);
    });
    if (c.master) {
      // The master chain's entry asks for the master effect editor of code 69.
      CAudioEffect* entry = CreateAudioEffect(303);
      ASSERT_NE(entry, nullptr);
      ProjektInfo* current = g_CurrentProject;
      g_CurrentProject = v;
      EXPECT_EQ(entry->ShowEditor(nullptr), 2);
      g_CurrentProject = current;
      entry->CloseEffect();
    } else {
      EXPECT_EQ(EditTrackFx(v, track, MIXFX_DISTORTION, 1), 1);
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(block.db_CurveKind, c.end == IDOK ? 40 : 0);
    EXPECT_EQ(block.db_CurveParam, -20);
    EXPECT_EQ(block.db_MeterFlags & 2, 0u);
    EXPECT_EQ(g_DistortionMetersOn.load(), 0) << "nothing reports after the dialog";
  }
}

}  // namespace
