// A WAV opened as a wave project and played through the file device looped,
// backward and at 1.5 times the speed: the device writes the samples numpy
// computes for the same loop, direction and speed (played_samples.py).
#include <string>

#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/tests/PlaybackFixture.h"

namespace {

class FileDevicePlayTest : public PlaybackFixture {
 protected:
  // Plays with the flags at the speed; stops once `frames` were rendered
  // (0: plays to its end) and waits until the units are closed.
  void Play(ProjektInfo* p, DWORD flags, double speed, long long frames) {
    SetProjectPlayFlags(p, flags);
    SetPlaySpeed(speed);
    ASSERT_TRUE(PreLoadPlay(p));
    StartPlayback(p);
    ASSERT_TRUE(IsPlaying());
    if (frames > 0) {
      ASSERT_TRUE(PumpUntil([&] { return g_PlayClock.pc_RenderClock >= frames; }, 20000)) << "too few frames came";
      StopPlayback(3);
    }
    ASSERT_TRUE(PumpUntil(PlaybackFinished, 20000)) << "playback did not end";
  }

  // What numpy says of the output (see played_samples.py).
  static std::string Numpy(const std::string& in, const std::string& out, const std::string& mode) {
    return Capture("/usr/bin/python3 '" TEST_SOURCE_DIR "/played_samples.py' '" + in + "' '" + out + "' " + mode);
  }
};

TEST_F(FileDevicePlayTest, LoopedBackwardAndFasterPlayGiveTheSamplesNumpyComputes) {
  if (Run("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy is missing";
  const std::string out = UseFileDevice();
  const std::string in = MakeWav("in.wav", "-b 16 -r 44100 -c 2", "synth 2 sine 440 sine 997 gain -3");
  ProjektInfo* p = OpenWav(in);
  ASSERT_NE(p, nullptr);
  g_Settings.TestBuffer = 1024;
  // A loop of 3,000 frames, played over and over: eight passes compared.
  p->pi_RangeInfo.ri_Left = 10000;
  p->pi_RangeInfo.ri_Right = 13000;
  Play(p, PF_LOOP, 1.0, 8 * 3000 + 4096);
  std::string said = Numpy(in, out, "loop 10000 13000 8");
  EXPECT_NE(said.find("24000 frames as numpy computes them"), std::string::npos) << said;
  // The range backward once, from its end to its start.
  p->pi_RangeInfo.ri_Left = 20000;
  p->pi_RangeInfo.ri_Right = 50000;
  Play(p, PF_ONCE | PF_BACKWARD, -1.0, 0);
  said = Numpy(in, out, "reverse 20000 50000");
  EXPECT_NE(said.find("30000 frames as numpy computes them"), std::string::npos) << said;
  // Backward from a cursor at 0: the whole file, from its last frame to its
  // first, then silence.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  Play(p, PF_ONCE | PF_BACKWARD, -1.0, 0);
  said = Numpy(in, out, "reverse 0 88200");
  EXPECT_NE(said.find("88200 frames as numpy computes them"), std::string::npos) << said;
  // From a cursor at 1.5 times the speed: 40,000 frames of output.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 5000;
  Play(p, 0, 1.5, 40000 + 4096);
  said = Numpy(in, out, "speed 5000 98304 40000");
  EXPECT_NE(said.find("40000 frames as numpy computes them"), std::string::npos) << said;
  Drop(p);
}

}  // namespace
