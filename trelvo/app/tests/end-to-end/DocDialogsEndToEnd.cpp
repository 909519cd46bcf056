// The running application on a real X display (run by
// doc-dialogs-end-to-end.sh under Xvfb): Remove Silence, picked from the
// Effects menu with the mouse, on a WAV with a
// quiet second between two loud ones, confirmed with Return, marks the
// quiet second with "S" and "E"; the project saved then holds the markers
// as the WAV's cue points. Mixer Setup on a two-track virtual project,
// with four tracks typed into its dialog, leaves the project with four
// tracks. The SMPTE generator, with a length typed into its dialog, writes
// a new project of time code, the waveform generator a second of sine; the filter dialog filters the WAV. Screenshots of the dialogs go to $E2E_WORK.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/TempProjects.h"

CVex4App gApp;

namespace {

// The popup menus shown now.
int ShownPopups() {
  int n = 0;
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) ++n;
  return n;
}

TEST(DocDialogsEndToEnd, SilenceMarkersAndTheMixerSetupFromTheirDialogs) {
  g_Settings.Flags |= 0x80;
  const std::string wav = gWork + "/quiet.wav";
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  if (!GetProjectFrame(wave)) CreateProjectWindow(wave);
  ASSERT_NE(GetProjectFrame(wave), nullptr);
  Settle();
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = wave->pi_Length;
  {
    DialogUser user;
    user.Start("^Dialog$", {"key Return"}, gWork + "/remove-silence.png");
    // Effects > Remove Silence with the mouse: its item is the 27th, below
    // one separator (17 pixels an item, 9 the separator). The menu runs
    // its loop on this thread, the user beside it.
    const std::string frame = XWindowTitled("^Quarn Trelvo");
    ASSERT_FALSE(frame.empty()) << "no main window";
    Xdo("windowactivate --sync " + frame);
    std::thread clicker([&] {
      Xdo("mousemove --window " + frame + " 258 9 click 1");
      if (!xsession::WaitFor([] { return ShownPopups() == 1; }, 10000)) return;
      Xdo("mousemove --window " + frame + " 276 " + std::to_string(20 + 3 + 26 * 17 + 9 + 8));
      Shot("remove-silence-item.png");
      Xdo("click 1");
    });
    const bool marked = PumpUntil([&] { return wave->pi_MarkerCount >= 2; }, 20);
    clicker.join();
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "Remove Silence showed no dialog";
    ASSERT_TRUE(marked) << "no markers after Remove Silence";
  }
  std::vector<std::pair<std::string, LONG>> markers;
  for (auto* m = FirstEntry<PlayListEntry>(&wave->pi_Markers); m; m = NextEntry(m))
    markers.emplace_back(m->ple_Name, m->ple_StartZeit);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].first, "S");
  EXPECT_EQ(markers[1].first, "E");
  // The quiet second lies at 1 s .. 2 s; the markers within a block of it.
  EXPECT_GE(markers[0].second, 44100);
  EXPECT_LE(markers[0].second, 44100 + 2000);
  EXPECT_GE(markers[1].second, 88200 - 2000);
  EXPECT_LE(markers[1].second, 88200);
  Settle();
  Shot("silence-markers.png");
  // The markers go into the WAV as its cue points.
  wave->pi_Options |= PO_WRITE_METADATA;
  ASSERT_TRUE(SaveProject(wave, 0, 0, 0, 0));
  // The save as it stands now, for the script to read (the filter below
  // changes the file again).
  std::filesystem::copy_file(wav, gWork + "/marked.wav", std::filesystem::copy_options::overwrite_existing);

  // Mixer Setup by its key (Ctrl+Shift+M) on a VIP of two tracks: Tab to
  // the number of tracks, 4 typed, Return.
  ProjektInfo* vip = NewStereoVip("mixer.VIP", 4);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  Settle();
  ASSERT_EQ(vip->pi_Mode, 2);
  {
    DialogUser user;
    user.Start("^Project Mixer Setup$", {"key Tab Tab Tab Tab Tab Tab", "key ctrl+a", "type 4", "key Return"},
               gWork + "/mixer-setup.png");
    const std::string frame = XWindowTitled("^Quarn Trelvo - mixer\\.VIP");
    ASSERT_FALSE(frame.empty()) << "no main window shows the VIP";
    Xdo("windowactivate --sync " + frame);
    ASSERT_TRUE(Xdo("key --window " + frame + " ctrl+shift+m"));
    const bool grown = PumpUntil([&] { return vip->pi_Mode == 4; }, 20);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "Mixer Setup showed no dialog";
    EXPECT_TRUE(grown) << "the VIP has " << vip->pi_Mode << " tracks after the mixer setup";
  }
  Settle();
  Shot("mixer-tracks.png");

  // The SMPTE generator: 96000 samples typed into its length, the offered
  // name taken; the new project is written beside the other audio.
  {
    // The name is asked once the generator's dialog has gone.
    DialogUser user;
    user.Start("^Dialog$", [](DialogUser& u) {
      if (!u.Do("key ctrl+a") || !u.Do("type 96000")) return;
      xsession::Screenshot(gWork + "/smpte-generator.png");
      if (!u.Do("key Return") || !u.WaitClosed()) return;
      DialogUser namer;
      namer.Start("Filename for new Project", {"key Return"}, gWork + "/smpte-name.png");
    });
    GetProjectFrame(vip)->PostMessage(WM_COMMAND, 33636, 0);
    ProjektInfo* made = nullptr;
    PumpUntil([&] {
      made = FindProject("SMPTEGENERATOR.HDP", FIND_WAVE, 0, nullptr);
      return made != nullptr && GetProjectFrame(made) != nullptr;
    }, 30);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "the SMPTE generator showed no dialog";
    ASSERT_NE(made, nullptr) << "no SMPTE project";
    EXPECT_EQ(made->pi_Length, 96000);
    Settle();
    Shot("smpte-project.png");
    std::ofstream(gWork + "/smpte-path.txt") << made->pi_Folder << "\n";
  }

  // The filter dialog on the marked WAV: 5000 typed into the high-pass
  // frequency, its "active" box clicked with the mouse, Return applies it.
  {
    g_Settings.PassSelect = 0;
    g_Settings.HighPassCenter = 1000;
    const LONG changes = wave->pi_Changes;
    DialogUser user;
    user.Start("^Filter$", [](DialogUser& u) {
      HWND dialog = FindWindow(nullptr, "Filter");
      if (!dialog || !u.Do("key ctrl+a") || !u.Do("type 5000")) return;
      POINT origin{0, 0};
      ClientToScreen(dialog, &origin);
      RECT box{};
      GetWindowRect(GetDlgItem(dialog, 214), &box);
      const LONG x = (box.left + box.right) / 2 - origin.x, y = (box.top + box.bottom) / 2 - origin.y;
      if (!u.Do("mousemove --window " + u.Window() + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"))
        return;
      xsession::Screenshot(gWork + "/filter.png");
      if (u.Do("key Return")) u.WaitClosed();
    });
    GetProjectFrame(wave)->PostMessage(WM_COMMAND, 32936, 0);
    const bool filtered = PumpUntil([&] { return wave->pi_Changes > changes; }, 20);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "the filter showed no dialog";
    EXPECT_TRUE(filtered) << "the filter changed nothing";
    EXPECT_EQ(g_Settings.PassSelect, 4);
    EXPECT_EQ(g_Settings.HighPassCenter, 5000);
    Settle();
    Shot("filtered.png");
    wave->pi_Changes = 0;
    wave->pi_Edited = 0;
  }
  // The range editor on the WAV, from the menu of a right click on its
  // wave ("d" twice passes "&Delete" to "Range E&ditor..."): a start of
  // 1000 samples typed and left, then a length of 44100 samples three
  // fields on; Return keeps the range.
  {
    wave->pi_RangeInfo.ri_Left = wave->pi_RangeInfo.ri_Right = 0;
    // A click on the WAV window's caption brings it to the front.
    CFrameWnd* waveFrame = GetProjectFrame(wave);
    ASSERT_NE(waveFrame, nullptr);
    CRect caption;
    waveFrame->GetWindowRect(&caption);
    const std::string onCaption =
        "mousemove " + std::to_string(caption.left + 60) + " " + std::to_string(caption.top + 8);
    CVex4View* view = GetProjectView(wave);
    ASSERT_NE(view, nullptr);
    CRect r;
    view->GetWindowRect(&r);
    const std::string onWave =
        "mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    const std::string frame = XWindowTitled("^Quarn Trelvo - ");
    ASSERT_FALSE(frame.empty()) << "no main window shows the WAV";
    DialogUser menu;
    menu.StartOn(frame, [&](DialogUser& u) {
      if (!u.Do(onCaption + " click 1") || !u.Settled() || !u.Do(onWave + " click 3") || !u.Settled()) return;
      xsession::Screenshot(gWork + "/range-menu.png");
      for (const char* key : {"key d", "key d", "key Return"})
        if (!u.Do(key)) return;
    });
    DialogUser user;
    user.Start("^Range Editor$", [](DialogUser& u) {
      if (!u.Do("key ctrl+a") || !u.Do("type 1000") || !u.Do("key Tab Tab Tab Tab") || !u.Do("key ctrl+a") ||
          !u.Do("type 44100") || !u.Do("key Tab"))
        return;
      xsession::Screenshot(gWork + "/range-editor.png");
      if (u.Do("key Return")) u.WaitClosed();
    });
    const bool ranged = PumpUntil([&] {
      return wave->pi_RangeInfo.ri_Left == 1000 && wave->pi_RangeInfo.ri_Right == 45100 && user.Finished();
    }, 20);
    menu.Join();
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "the range editor showed no dialog";
    EXPECT_TRUE(ranged) << "the range is " << wave->pi_RangeInfo.ri_Left << ".." << wave->pi_RangeInfo.ri_Right;
    Settle();
    Shot("ranged.png");
  }
  // The waveform generator from the WAV's window: one second typed into
  // its length, the sine at 1000 Hz and -6 dB of its defaults, the offered
  // name taken in the hard-disk folder; the new project opens in its own
  // window.
  {
    host::CopyBounded(g_Settings.HDDirectory, sizeof g_Settings.HDDirectory, (gWork + "/").c_str());
    DialogUser user;
    user.Start("^Waveform Generator$", [](DialogUser& u) {
      if (!u.Do("key ctrl+a") || !u.Do("type 44100") || !u.Do("key Tab")) return;
      xsession::Screenshot(gWork + "/waveform-generator.png");
      if (!u.Do("key Return") || !u.WaitClosed()) return;
      DialogUser namer;
      namer.Start("Filename for new Project", {"key Return"}, gWork + "/generator-name.png");
    });
    GetProjectFrame(wave)->PostMessage(WM_COMMAND, 33279, 0);
    ProjektInfo* made = nullptr;
    PumpUntil([&] {
      made = FindProject("GENERATOR.HDP", FIND_WAVE, 0, nullptr);
      return made != nullptr && GetProjectFrame(made) != nullptr;
    }, 30);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "the waveform generator showed no dialog";
    ASSERT_NE(made, nullptr) << "no generated project";
    EXPECT_EQ(made->pi_Length, 44100);
    Settle();
    Shot("generated-sine.png");
    std::ofstream(gWork + "/generator-path.txt") << made->pi_Folder << "\n";
    made->pi_Changes = 0;
    made->pi_Edited = 0;
  }
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->SendMessage(WM_CLOSE, 0, 0);
  Settle();
}

}  // namespace
