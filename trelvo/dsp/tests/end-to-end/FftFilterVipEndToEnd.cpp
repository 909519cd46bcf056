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

int ShownPopups() {
  int n = 0;
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) ++n;
  return n;
}

void GiveKeyboard(const std::string& frame, CVex4View* view) {
  Xdo("windowactivate --sync " + frame);
  Settle();
  view->SetFocus();
  Settle();
  xsession::WaitFor([&] { return Capture("xdotool getwindowfocus 2>/dev/null") == frame; }, 10000);
}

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
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  ProjektInfo* vip = NewStereoVip("fft.VIP", 4);
  ASSERT_NE(vip, nullptr);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  wave->pi_RangeInfo.ri_Left = 22050;
  wave->pi_RangeInfo.ri_Right = 110250;
  wave->pi_SelectedRange = nullptr;
  ASSERT_NE(InsertWaveObjects(vip, 0, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0, nullptr, 1),
            nullptr);
  PlayListEntry* object = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  Settle();
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  const std::string frame = XWindowTitled("^Quarn Trelvo");
  ASSERT_FALSE(frame.empty());
  GiveKeyboard(frame, view);
  ASSERT_NE(SaveUndoSnapshot(vip, 0, 1, 0), nullptr);  // the arrangement as placed
  const std::vector<float> original = Samples(wave);
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  {
    DialogUser user;
    user.Start("^FFT Filter/ Spectrum Analyser", DrawCurveAndOk);
    // Effects > FFT Filter: the bar's "Effects" title, then the entry's key.
    std::thread menu([&] {
      Xdo("mousemove --window " + frame + " 258 9 click 1");
      if (!xsession::WaitFor([] { return ShownPopups() == 1; }, 10000)) return;
      Shot("vip-menu.png");
      Xdo("key --window " + frame + " f");
    });
    const bool ran = PumpUntil([&] { return vip->pi_UndoSnapshotCount > snapshots; }, 60);
    menu.join();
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
