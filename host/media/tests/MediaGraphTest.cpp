/*
 * Checks the media graph against generated movie files: the render results, the clock, the frames
 * shown and the sound that reaches wave out. No test gives the graph a window, so no window timer
 * runs; frames come from SetPosition and Pause, and the sound test calls Step in a loop. Timing is
 * measured with timeGetTime, the clock the graph itself uses, so the bounds compare like with
 * like.
 */
#include "host/media/MediaGraph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "host/media/tests/MovieFixtures.h"
#include "host/mm/Timer.h"

namespace {

using media::MediaGraph;

class MediaGraphTest : public ::testing::Test {
 protected:
  // One set of movies serves the whole suite, so tests share its directory and must pick distinct
  // names for files they write there.
  static void SetUpTestSuite() { fixtures_ = new moviefixtures::Fixtures(); }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
  }
  static moviefixtures::Fixtures* fixtures_;
};
moviefixtures::Fixtures* MediaGraphTest::fixtures_ = nullptr;

TEST_F(MediaGraphTest, RenderResultsFollowWhatTheFileHolds) {
  struct Case {
    std::string file;
    HRESULT result;
    bool audio;
  };
  const Case cases[] = {
      {fixtures_->withSound, S_OK, true},
      {fixtures_->videoOnly, S_OK, false},
      {fixtures_->unknownSound, media::kPartialRender, false},
      {fixtures_->unknownVideo, media::kCannotRender, false},
      {fixtures_->garbage, media::kCannotRender, false},
      {fixtures_->dir + "/absent.avi", media::kNotFound, false},
  };
  // A fresh graph for each file keeps streams of one case from affecting the next. The sound that
  // cannot be decoded still leaves a playable video, hence a partial result with HasAudio false.
  for (const Case& c : cases) {
    MediaGraph g;
    EXPECT_EQ(g.RenderFile(c.file.c_str()), c.result) << c.file;
    EXPECT_EQ(g.HasAudio(), c.audio) << c.file;
  }
}

TEST_F(MediaGraphTest, DurationSizeAndPositionsAreIn100nsUnits) {
  MediaGraph g;
  ASSERT_EQ(g.RenderFile(fixtures_->withSound.c_str()), S_OK);
  int64_t duration = 0;
  ASSERT_EQ(g.GetDuration(&duration), S_OK);
  // The movie lasts 5 s, or 50000000 units, with 0.1 s of tolerance for how the container rounds
  // its length.
  EXPECT_NEAR(static_cast<double>(duration), 5e7, 1e6);
  LONG w = 0, h = 0;
  ASSERT_EQ(g.GetNativeVideoSize(&w, &h), S_OK);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  // A position past the end is cut to the end.
  ASSERT_EQ(g.SetPosition(duration + 50000000), S_OK);
  int64_t at = 0;
  g.GetCurrentPosition(&at);
  EXPECT_EQ(at, duration);
  EXPECT_EQ(g.SetPosition(-1), E_INVALIDARG);
}

TEST_F(MediaGraphTest, TheFrameShownAtTwoSecondsIsTheMoviesFrameThere) {
  MediaGraph g;
  ASSERT_EQ(g.RenderFile(fixtures_->videoOnly.c_str()), S_OK);
  ASSERT_EQ(g.SetPosition(20000000), S_OK);
  std::string shown;
  ASSERT_TRUE(g.ShownFrame(&shown));
  // Exact equality holds because a frame of the movie starts at 2 s; a target between two frames
  // would report the earlier one.
  EXPECT_EQ(g.ShownFramePosition(), 20000000);
  const std::string expected = fixtures_->FrameAt(fixtures_->videoOnly, 2.0);
  ASSERT_EQ(shown.size(), expected.size());
  EXPECT_LT(moviefixtures::MeanDifference(shown, expected), 3.0);
  // The frame one second earlier differs (the counter of the picture moved).
  const std::string earlier = fixtures_->FrameAt(fixtures_->videoOnly, 1.0);
  EXPECT_GT(moviefixtures::MeanDifference(shown, earlier), 3.0);
  // Back to 1 s: the graph seeks back and shows that frame.
  ASSERT_EQ(g.SetPosition(10000000), S_OK);
  ASSERT_TRUE(g.ShownFrame(&shown));
  EXPECT_LT(moviefixtures::MeanDifference(shown, earlier), 3.0);
}

TEST_F(MediaGraphTest, TheClockRunsAtTheRateFromTheLastRun) {
  MediaGraph g;
  ASSERT_EQ(g.RenderFile(fixtures_->videoOnly.c_str()), S_OK);
  ASSERT_EQ(g.SetRate(2.0), S_OK);
  double rate = 0;
  g.GetRate(&rate);
  EXPECT_EQ(rate, 2.0);
  EXPECT_EQ(g.SetRate(0.0), E_INVALIDARG);
  ASSERT_EQ(g.SetPosition(10000000), S_OK);
  // Taken just before Run, so the time measured here is never shorter than what the graph has
  // counted.
  const DWORD start = timeGetTime();
  ASSERT_EQ(g.Run(), S_OK);
  EXPECT_EQ(g.State(), media::GraphState::Running);
  // Wait until 100 ms of the timer have passed; the movie moved twice that.
  while (timeGetTime() - start < 100) {
  }
  int64_t at = 0;
  g.GetCurrentPosition(&at);
  const DWORD elapsed = timeGetTime() - start;
  // Both bounds allow 2 ms of slack, which is 40000 units at rate 2.0. After 100 ms the position
  // must be at least 10000000 + 2000000 - 40000 = 11960000. The upper bound uses the time read
  // after the position, so a slow machine does not fail it.
  EXPECT_GE(at, 10000000 + 2 * 10000 * 100 - 20000 * 2);
  EXPECT_LE(at, 10000000 + 2 * 10000 * static_cast<int64_t>(elapsed) + 20000 * 2);
  ASSERT_EQ(g.Pause(), S_OK);
  int64_t held = 0, later = 0;
  g.GetCurrentPosition(&held);
  const DWORD paused = timeGetTime();
  while (timeGetTime() - paused < 30) {
  }
  g.GetCurrentPosition(&later);
  EXPECT_EQ(held, later);
}

// The movie's sound through wave out: the WAV-file device's output holds
// the 440 Hz sine of the movie while it runs, and nothing of it once the
// sound is removed.
TEST_F(MediaGraphTest, TheSoundPlaysThroughWaveOutUnlessRemoved) {
  struct Case {
    bool removed;
    const char* file;
  };
  const Case cases[] = {{false, "/sound.wav"}, {true, "/removed.wav"}};
  for (const Case& c : cases) {
    const std::string out = fixtures_->dir + c.file;
    setenv("HOST_AUDIO", "file", 1);
    setenv("HOST_AUDIO_OUT", out.c_str(), 1);
    {
      MediaGraph g;
      ASSERT_EQ(g.RenderFile(fixtures_->withSound.c_str()), S_OK);
      if (c.removed) g.RemoveAudio();
      ASSERT_EQ(g.Run(), S_OK);
      // Without a window nothing else refills the wave out buffers, so the loop below calls Step;
      // the 200 ms queued by Run would otherwise be all the sound.
      const DWORD start = timeGetTime();
      while (timeGetTime() - start < 1200) g.Step();
      g.Stop();
    }
    // The graph is already destroyed here, and its device closed with it, before the output file
    // is read.
    setenv("HOST_AUDIO", "null", 1);
    const std::string wav = moviefixtures::ReadAll(out);
    const size_t data = wav.find("data");
    if (c.removed) {
      // No device was opened: nothing was written.
      EXPECT_TRUE(data == std::string::npos || wav.size() <= data + 8) << c.file;
      continue;
    }
    ASSERT_NE(data, std::string::npos);
    std::vector<int16_t> left;
    // Skips the chunk's name and its size field, 4 bytes each, then reads the left half of every
    // 4-byte stereo frame, low byte first.
    for (size_t at = data + 8; at + 4 <= wav.size(); at += 4)
      left.push_back(static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8)));
    ASSERT_GT(left.size(), 44100u * 8 / 10) << "less than 0.8 s of sound";
    // Past the first 0.1 s: a tone of 440 Hz by its zero crossings, at the
    // sine's level (1/8 of full scale).
    int crossings = 0;
    double power = 0;
    // The window covers samples 4410 to 35280, exactly 0.7 s, and the length check above
    // guarantees that many. A 440 Hz sine crosses zero twice per period, so about 616 crossings
    // are expected.
    const size_t from = 4410, to = std::min<size_t>(left.size(), 4410 + 30870);
    for (size_t i = from + 1; i < to; ++i) {
      crossings += (left[i - 1] < 0) != (left[i] < 0);
      power += double(left[i]) * left[i];
    }
    const double seconds = double(to - from) / 44100.0;
    EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 8.0);
    const double rms = std::sqrt(power / double(to - from)) / 32768.0;
    // A sine's RMS is its peak over the square root of 2, here about 0.088.
    EXPECT_NEAR(rms, 0.125 / std::sqrt(2.0), 0.03);
  }
}

TEST_F(MediaGraphTest, ACallOnTheVideoOfASoundOnlyGraphIsRefused) {
  MediaGraph g;
  ASSERT_EQ(g.RenderFile(fixtures_->soundOnly.c_str()), S_OK);
  LONG w = 0, h = 0;
  EXPECT_EQ(g.GetNativeVideoSize(&w, &h), media::kNoVideo);
  // Even a null owner is refused, because the check for video comes before the owner is looked at.
  EXPECT_EQ(g.SetOwner(nullptr), media::kNoVideo);
}

}  // namespace
