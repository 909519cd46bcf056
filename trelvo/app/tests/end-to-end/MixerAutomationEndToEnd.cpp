// Fader automation in the running application on a real X display (run by
// mixer-automation-end-to-end.sh under Xvfb): a VIP of two tracks, a 440 Hz
// sine on the first and pink noise on the second. View > Mixer; track 2's
// automation switch clicked; the mixer's space key plays; while it plays,
// track 2's fader is pressed, dragged to the bottom and held there, then let
// go. The volume word stays, the track's volume envelope holds what the
// fader did, and the played output loses the noise from the drag on. Played
// again without a touch, the fader follows the envelope down by itself and
// the output loses the noise at the same place. The played files go to
// $E2E_WORK/written.wav and replayed.wav, the frames of the press, of the
// fader's arrival at the bottom and of the release to automation.txt, the
// screenshots to $E2E_WORK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/tests/end-to-end/MixerSupport.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/TrackMix.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/MixerTables.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"

CVex4App gApp;

namespace {

LONG Clock() { return static_cast<LONG>(GetPlayClockPosition()); }

TEST(MixerAutomationEndToEnd, AFaderMovedWhilePlayingIsWrittenAndPlayedBack) {
  MixerSession session;
  ASSERT_NO_FATAL_FAILURE(OpenSineAndNoiseMixer("automation.vip", 8, &session));
  ProjektInfo* vip = session.vip;
  const std::string window = session.window;
  HWND mixer = session.mixer;
  SctrlControl* root = GetMixerRoot(vip);
  ASSERT_NE(root, nullptr);
  Settle();

  // Track 2's automation switch clicked: its volume envelope goes on.
  SampleInfo* track = Track(vip, 1);
  SctrlControl* automation = SctrlFind(GetStripGroup(vip, 1), 305, 1, -1);
  ASSERT_TRUE(automation && (automation->state & SCT_VISIBLE));
  ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, automation->x + automation->width / 2, automation->y + automation->height / 2))));
  Settle();
  ASSERT_TRUE(Xdo("click 1"));
  ASSERT_TRUE(PumpUntil([&] {
    return (track->si_Effects.te_Flags & STRIP_AUTOMATION) && (track->si_TrackFlags & TF_VOLUME_ENVELOPE);
  })) << "the automation switch did not turn the volume envelope on";
  EXPECT_EQ(automation->buttonState, 1);
  Settle();
  Shot("automation-on.png");
  const LONG volume = track->si_Volume;

  // Played; a second in, the fader pressed, dragged to the bottom and held
  // there for two seconds.
  const std::string out = gWork + "/out.wav";
  std::remove(out.c_str());
  SctrlControl* fader = SctrlFind(GetStripGroup(vip, 1), 200, 1, -1);
  SctrlControl* display = SctrlFind(root, 426, -1, -1);
  ASSERT_TRUE(fader && display);
  const double top = fader->value;
  const int hx = fader->x + fader->width / 2,
            hy = fader->y + SctrlHandleOffset(fader, fader->value) + fader->handleLength / 2;
  ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, hx, hy))));
  Settle();
  ASSERT_TRUE(Xdo("key --window " + window + " space"));
  ASSERT_TRUE(PumpUntil([] { return IsPlaying() && Clock() >= 44100; }, 30)) << "nothing plays";
  ASSERT_TRUE(Xdo("mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return (fader->state & SCT_PRESSED) != 0; })) << "the fader was not pressed";
  const LONG pressed = Clock();
  for (int dy = 20; dy <= 200; dy += 20) ASSERT_TRUE(Xdo(MoveTo(window, InMixer(mixer, hx, hy + dy))));
  ASSERT_TRUE(PumpUntil([&] { return fader->value == 0; })) << "the fader stands at " << fader->value;
  const LONG bottom = Clock();
  EXPECT_EQ(display->buttonState, 1) << "the automation display is dark while the fader writes";
  ASSERT_TRUE(PumpUntil([&] { return !IsPlaying() || Clock() >= bottom + 2 * 44100; }, 30));
  Shot("automation-writing.png");
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !(fader->state & SCT_PRESSED); })) << "the fader stays pressed";
  const LONG released = Clock();
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60)) << "nothing played";
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/written.wav").c_str()), 0);
  EXPECT_EQ(display->buttonState, 0) << "the automation display stays lit after the release";
  EXPECT_EQ(track->si_Volume, volume) << "under automation the fader changed the volume word";
  EXPECT_EQ(VolumeEnvelopeValueAt(vip, track, (bottom + released) / 2), AutomationStepToVolume(0))
      << "the envelope does not hold the fader's bottom";

  // Played again, untouched: the fader follows the envelope down and back.
  ASSERT_TRUE(Xdo("mousemove --window " + window + " 5 5"));
  Settle();
  double early = 0, held = 1;
  ASSERT_TRUE(Xdo("key --window " + window + " space"));
  bool shot = false;
  ASSERT_TRUE(PumpUntil([&] {
    const LONG at = Clock();
    if (IsPlaying() && at > 4410 && at < pressed - 4410) early = std::max(early, fader->value);
    if (IsPlaying() && at > bottom + 22050 && at < released - 22050) {
      held = std::min(held, fader->value);
      if (!shot) {
        Shot("automation-following.png");
        shot = true;
      }
    }
    return PlayedOut(out);
  }, 60)) << "nothing played the second time";
  ASSERT_EQ(std::rename(out.c_str(), (gWork + "/replayed.wav").c_str()), 0);
  EXPECT_GE(early, top - 2 / 110.0) << "before the press the fader does not stand where it stood";
  EXPECT_EQ(held, 0) << "the fader does not follow the envelope down";
  EXPECT_TRUE(shot);
  std::ofstream(gWork + "/automation.txt") << pressed << " " << bottom << " " << released << "\n";
  vip->pi_Changes = 0;
  vip->pi_Edited = 0;
}

}  // namespace
