// The running application on a real X display (run by
// fft-filter-vip-end-to-end.sh under Xvfb): a virtual project whose
// selected object plays 0.5 .. 2.5 s of "vip.wav" (200 Hz and 5 kHz).
// "FFT Filter/ Spectrum Analyser..." is picked from the menu bar's
// "Effects" menu with the mouse and its key; in the dialog the user draws
// the curve down to the bottom of the graph over the upper frequencies and
// clicks OK, which filters that span of the file in place. The WAV is
// saved as "processed.wav" for the script to read; Ctrl+Z gives the file
// its samples back, and the file is saved again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Dialog.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/ObjectEffectSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VipLinks.h"

CVex4App gApp;

namespace {

constexpr int kGraph = 507;  // the hidden group box whose rectangle is the graph

std::vector<float> Samples(ProjektInfo* p) {
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  std::vector<float> v(static_cast<size_t>(si->si_Length));
  VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  for (float& x : v) x = ReadSample(r);
  FreeVPointer(r, __FILE__, __LINE__);
  return v;
}

// The user of the dialog: the curve drawn from 70 % of the graph's width
// to its right edge along its bottom, then OK.
void DrawCurveAndOk(DialogUser& u) {
  HWND dialog = FindWindow(nullptr, "FFT Filter/ Spectrum Analyser - destructive");
  if (!dialog) return;
  u.Settled();
  Shot("vip-dialog.png");
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  RECT g{};
  GetWindowRect(GetDlgItem(dialog, kGraph), &g);
  const LONG left = g.left - origin.x, top = g.top - origin.y, width = g.right - g.left, height = g.bottom - g.top;
  const LONG x0 = left + width * 70 / 100, x1 = left + width - 3, y = top + height - 3;
  const std::string w = " --window " + u.Window() + " ";
  std::string steps = "mousemove" + w + std::to_string(x0) + " " + std::to_string(y) + " mousedown 1";
  for (LONG x = x0 + 8; x < x1; x += 8) steps += " mousemove" + w + std::to_string(x) + " " + std::to_string(y);
  steps += " mousemove" + w + std::to_string(x1) + " " + std::to_string(y) + " mouseup 1";
  if (!u.Do(steps)) return;
  Shot("vip-drawn.png");
  if (u.Do(ClickControl(u.Window(), dialog, IDOK))) u.WaitClosed();
}

TEST(FftFilterVipEndToEnd, TheFilterFromTheMenuFiltersTheSelectedObjectAndUndoGivesItBack) {
  g_Settings.Flags |= 0x80;            // commands are enabled by their rules
  g_Settings.UndoFunctionFlags = 0;    // no "Create Copy": the span in place
  const std::string wav = gWork + "/vip.wav";
  SelectedSpan s;
  ASSERT_NO_FATAL_FAILURE(OpenSelectedSpan(s, wav, "fft.VIP", 22050, 110250, 0));
  ProjektInfo* const wave = s.wave;
  ProjektInfo* const vip = s.vip;
  PlayListEntry* const object = s.object;
  CVex4View* const view = s.view;
  const std::string& frame = s.frame;
  ASSERT_NE(SaveUndoSnapshot(vip, 0, 1, 0), nullptr);  // the arrangement as placed
  const std::vector<float> original = Samples(wave);
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  {
    DialogUser user;
    user.Start("^FFT Filter/ Spectrum Analyser", DrawCurveAndOk);
    // Effects > FFT Filter, by its key.
    const bool ran =
        EffectFromTheMenu(frame, [&] { return vip->pi_UndoSnapshotCount > snapshots; }, "vip-menu.png", "f", 60);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "the menu showed no FFT filter dialog";
    ASSERT_TRUE(ran) << "the FFT filter did not run on the object";
  }
  Settle();
  Shot("vip-filtered.png");
  EXPECT_EQ(object->ple_PI, wave) << "in place: the object still plays the file";
  ASSERT_NE(Samples(wave), original) << "the file was not filtered";
  ASSERT_TRUE(SaveProject(wave, 0, 0, 0, 0)) << "the WAV was not saved after the filter";
  std::filesystem::copy_file(wav, gWork + "/processed.wav", std::filesystem::copy_options::overwrite_existing);
  // Ctrl+Z gives the file its samples back.
  GiveKeyboard(frame, view);
  Xdo("key --clearmodifiers ctrl+z");
  EXPECT_TRUE(PumpUntil([&] { return Samples(wave) == original; }, 20)) << "Undo left the file filtered";
  Settle();
  Shot("vip-undone.png");
  ASSERT_TRUE(SaveProject(wave, 0, 0, 0, 0)) << "the WAV was not saved after the undo";
  vip->pi_Changes = vip->pi_Edited = 0;
}

}  // namespace
