// The running application on a real X display (run by
// normalize-end-to-end.sh under Xvfb): a WAV opened, Shift+N pressed on its
// window, the normalize dialog drawn with its fader and buttons, its
// Play / Stop pressed (the device's WAV holds the preview) and confirmed
// with Alt+O at 100 %; the WAV saved then ("normalized.wav"),
// Ctrl+Z pressed and saved again ("restored.wav"). Screenshots go to
// $E2E_WORK.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"

CVex4App gApp;

namespace {

void SaveCopy(ProjektInfo* wave, const std::string& wav, const std::string& name) {
  ASSERT_TRUE(SaveProject(wave, 0, 0, 0, 0));
  std::filesystem::copy_file(wav, gWork + "/" + name, std::filesystem::copy_options::overwrite_existing);
}

TEST(NormalizeEndToEnd, ShiftNNormalizesTheWaveAndCtrlZRestoresIt) {
  g_Settings.NormFaktor = 100.0f;
  const std::string wav = gWork + "/quiet.wav";
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  if (!GetProjectFrame(wave)) CreateProjectWindow(wave);
  ASSERT_NE(GetProjectFrame(wave), nullptr);
  Settle();
  const std::string frame = XWindowTitled("quiet");
  ASSERT_FALSE(frame.empty()) << "the WAV's window did not show";
  {
    const LONG changes = wave->pi_Changes;
    DialogUser user;
    bool previewed = false;
    user.Start("^Normalization", [&previewed](DialogUser& u) {
      if (!u.Settled()) return;
      xsession::Screenshot(gWork + "/normalize-dialog.png");
      // Play / Stop renders the normalized excerpt through the file device,
      // which writes its WAV when the excerpt has played.
      const std::string played = std::getenv("HOST_AUDIO_OUT");
      u.Do("key alt+p");
      previewed = xsession::WaitFor(
          [&] {
            std::error_code ec;
            return std::filesystem::file_size(played, ec) > 44 && !ec;
          },
          30000);
      // The pressed button holds the focus (and Return) now: Alt+O for OK.
      u.Do("key alt+o");
      u.WaitClosed();
    });
    Xdo("windowactivate --sync " + frame);
    Xdo("key --clearmodifiers shift+n");
    const bool done = PumpFor([&] { return wave->pi_Changes > changes; }, 30000);
    user.Join();
    ASSERT_FALSE(user.Window().empty()) << "Shift+N showed no normalize dialog";
    EXPECT_TRUE(previewed) << "Play / Stop played nothing";
    ASSERT_TRUE(done) << "the dialog's OK changed nothing";
  }
  Settle();
  Shot("normalized.png");
  SaveCopy(wave, wav, "normalized.wav");
  {
    const LONG changes = wave->pi_Changes;
    Xdo("windowactivate --sync " + frame);
    Xdo("key --clearmodifiers ctrl+z");
    ASSERT_TRUE(PumpFor([&] { return wave->pi_Changes != changes; }, 20000)) << "Ctrl+Z undid nothing";
  }
  Settle();
  Shot("restored.png");
  SaveCopy(wave, wav, "restored.wav");
  wave->pi_Changes = 0;
  wave->pi_Edited = 0;
}

}  // namespace
