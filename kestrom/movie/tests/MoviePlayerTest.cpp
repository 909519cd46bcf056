#include "kestrom/movie/MoviePlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/media/MediaGraph.h"
#include "host/media/tests/MovieFixtures.h"
#include "host/mm/Timer.h"
#include "host/user/Scripted.h"
#include "kestrom/movie/VideoWindow.h"
#include "kestrom/platform/Documents.h"

namespace {

class MoviePlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixtures_ = new moviefixtures::Fixtures(); }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
  }
  void SetUp() override { host::test::ResetScripts(); }

  // Opens a file through a request; the path buffer is the request's.
  int32_t Open(const std::string& file, bool keepAudio, MoviePlayer** player) {
    std::snprintf(path_, sizeof path_, "%s", file.c_str());
    MovieRequest request;
    request.path = path_;
    request.keepAudio = keepAudio ? 1 : 0;
    return MovieOpen(&request, player);
  }

  static moviefixtures::Fixtures* fixtures_;
  char path_[kMoviePathSize] = {};
};
moviefixtures::Fixtures* MoviePlayerTest::fixtures_ = nullptr;

TEST_F(MoviePlayerTest, ErrorTextsAreShownForCodesTwoToFourteenOnly) {
  struct Case {
    int32_t code;
    int32_t result;
    const char* text;  // null: nothing shown
  };
  const Case cases[] = {
      {-3, 0, nullptr},
      {0, 0, nullptr},
      {1, 0, nullptr},
      {2, 0, "Invalid Pointer Argument"},
      {3, 0, "NoError"},
      {5, 0, "File not found"},
      {6, 0,
       "Could not open Audio track. Either use a DirectSound driver in both Verso and Windows, or disable PC AV in the "
       "Audio Preferences."},
      {7, 0, "Format not supported or other error."},
      {8, 0, "Function not supported"},
      {9, 0, "Not enough memory"},
      {10, 0, "IGraphBuilder not supported"},
      {11, 0, "IVideoWindow not supported"},
      {12, 0, "IMediaControl not supported"},
      {13, 0, "IMediaSeeking not supported"},
      {14, 0, "IMediaPosition not supported"},
      {15, 15, nullptr},
      {20, 20, nullptr},
  };
  for (const Case& c : cases) {
    host::test::TakeMessageBoxRecords();
    EXPECT_EQ(MovieError(c.code), c.result) << c.code;
    const auto shown = host::test::TakeMessageBoxRecords();
    if (!c.text) {
      EXPECT_TRUE(shown.empty()) << c.code;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << c.code;
    EXPECT_EQ(shown[0].caption, "Video - Error !");
    EXPECT_EQ(shown[0].text, c.text);
  }
}

TEST_F(MoviePlayerTest, OpeningGivesTheCodeOfWhatTheFileHolds) {
  struct Case {
    std::string file;
    bool keepAudio;
    int32_t code;
  };
  const Case cases[] = {
      {fixtures_->withSound, true, 0},
      {fixtures_->withSound, false, 0},
      // A movie without sound renders fully with the flag.
      {fixtures_->videoOnly, true, 0},
      // Sound without a decoder: refused only when the sound is wanted.
      {fixtures_->unknownSound, true, kMovieNoAudio},
      {fixtures_->unknownSound, false, 0},
      {fixtures_->unknownVideo, false, kMovieFormat},
      {fixtures_->garbage, false, kMovieFormat},
      {fixtures_->dir + "/absent.mp4", false, kMovieNotFound},
      // Sound only: no video size to read.
      {fixtures_->soundOnly, true, kMovieNotSupported},
  };
  for (const Case& c : cases) {
    MoviePlayer* p = nullptr;
    EXPECT_EQ(Open(c.file, c.keepAudio, &p), c.code) << c.file << " " << c.keepAudio;
    if (c.code == kMovieNotFound) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->error, c.code);
      // A player with an error answers every call with it.
      int32_t at = 0;
      if (c.code) {
        EXPECT_EQ(MovieGetPosition(p, &at), c.code);
      }
    }
    MovieClose(&p);
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(MovieStart(nullptr), kMovieBadPointer);
  EXPECT_EQ(MovieOpen(nullptr, nullptr), kMovieBadPointer);
}

TEST_F(MoviePlayerTest, AnOpenedMovieIsPausedAtZeroAtTheOpeningRate) {
  MoviePlayer* p = nullptr;
  ASSERT_EQ(Open(fixtures_->withSound, false, &p), 0);
  EXPECT_EQ(p->state, MovieState::Paused);
  EXPECT_EQ(p->title, "m.mp4");
  EXPECT_EQ(p->width, 320);
  EXPECT_NEAR(p->durationMs, 5000, 100);
  // Without the keep-audio flag the movie's sound is dropped.
  EXPECT_FALSE(p->graph->HasAudio());
  double rate = 0;
  ASSERT_EQ(MovieGetRate(p, &rate), 0);
  EXPECT_DOUBLE_EQ(rate, 1.0043);
  int32_t at = -1, running = 1;
  EXPECT_EQ(MovieGetPosition(p, &at), 0);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(MovieIsRunning(p, &running), 0);
  EXPECT_EQ(running, 0);
  MovieClose(&p);
}

TEST_F(MoviePlayerTest, APositionBeyondTheEndIsCutToTheDuration) {
  MoviePlayer* p = nullptr;
  ASSERT_EQ(Open(fixtures_->shortMovie, false, &p), 0);
  ASSERT_EQ(p->durationMs, 1500);
  ASSERT_EQ(MovieSetPosition(p, 2000), 0);
  int32_t at = 0;
  MovieGetPosition(p, &at);
  EXPECT_EQ(at, 1500);
  int64_t graphAt = 0;
  p->graph->GetCurrentPosition(&graphAt);
  EXPECT_EQ(graphAt, 15000000);
  // Within the movie the graph seeks to the position in 100 ns units.
  ASSERT_EQ(MovieSetPosition(p, 700), 0);
  p->graph->GetCurrentPosition(&graphAt);
  EXPECT_EQ(graphAt, 7000000);
  MovieClose(&p);
}

TEST_F(MoviePlayerTest, ANegativePositionWhileRunningDelaysTheStart) {
  MoviePlayer* p = nullptr;
  ASSERT_EQ(Open(fixtures_->videoOnly, false, &p), 0);
  ASSERT_EQ(MovieSetPosition(p, 1000), 0);
  ASSERT_EQ(MovieStart(p), 0);
  const DWORD before = timeGetTime();
  ASSERT_EQ(MovieSetPosition(p, -500), 0);
  // Meanwhile the graph waits at 0 and the position counts up from -500.
  int32_t at = 0;
  ASSERT_EQ(MovieGetPosition(p, &at), 0);
  EXPECT_LE(at, -400);
  EXPECT_EQ(p->graph->State(), media::GraphState::Paused);
  int64_t graphAt = -1;
  p->graph->GetCurrentPosition(&graphAt);
  EXPECT_EQ(graphAt, 0);
  // The worker runs it from 0 once the 500 ms are over.
  while (p->graph->State() != media::GraphState::Running && timeGetTime() - before < 3000) {
  }
  const DWORD started = timeGetTime() - before;
  EXPECT_EQ(p->graph->State(), media::GraphState::Running);
  EXPECT_GE(started, 490u);
  EXPECT_LE(started, 800u);
  EXPECT_EQ(p->requestedMs, 0);
  MovieClose(&p);
}

TEST_F(MoviePlayerTest, ARunningMovieReportsTheGraphsTimeAndPastTheEndTheTimeSinceItsRun) {
  MoviePlayer* p = nullptr;
  ASSERT_EQ(Open(fixtures_->videoOnly, false, &p), 0);
  int32_t at = 0;
  EXPECT_EQ(MovieGetPosition(p, nullptr), kMovieBadPointer);
  EXPECT_EQ(MovieGetPosition(nullptr, &at), kMovieBadPointer);
  // At rate 2 the graph's time moves twice as fast as the timer.
  ASSERT_EQ(MovieSetRate(p, 2.0), 0);
  ASSERT_EQ(MovieSetPosition(p, 1000), 0);
  ASSERT_EQ(MovieStart(p), 0);
  const DWORD start = timeGetTime();
  while (timeGetTime() - start < 200) {
  }
  ASSERT_EQ(MovieGetPosition(p, &at), 0);
  const int32_t elapsed = static_cast<int32_t>(timeGetTime() - start);
  EXPECT_GE(at, 1000 + 2 * 200 - 4);
  EXPECT_LE(at, 1000 + 2 * elapsed + 4);
  // Past the end the graph stands at the duration; the time goes on from
  // the run at the timer's pace.
  ASSERT_EQ(MovieStop(p), 0);
  ASSERT_EQ(MovieSetPosition(p, p->durationMs - 100), 0);
  ASSERT_EQ(MovieStart(p), 0);
  const DWORD again = timeGetTime();
  while (timeGetTime() - again < 150) {
  }
  ASSERT_EQ(MovieGetPosition(p, &at), 0);
  const int32_t since = static_cast<int32_t>(timeGetTime() - again);
  EXPECT_GE(at, p->durationMs - 100 + 150 - 2);
  EXPECT_LE(at, p->durationMs - 100 + since + 2);
  MovieClose(&p);
}

TEST_F(MoviePlayerTest, AMissingMovieIsLookedForBesideTheSongOnlyWithASong) {
  // Without a song folder the request stays as it was.
  MoviePlayer* p = nullptr;
  const std::string absent = "C:\\nowhere\\m.mp4";
  EXPECT_EQ(Open(absent, false, &p), kMovieNotFound);
  EXPECT_EQ(std::string(path_), absent);
  EXPECT_EQ(p, nullptr);
}

TEST_F(MoviePlayerTest, AMissingMovieIsFoundBesideTheSongUnderItsOwnName) {
  // A song saved in the fixtures' folder, named as the system names it.
  Handle song = nullptr;
  ASSERT_EQ(NewDocument(&song), 0);
  std::string folder = "C:" + fixtures_->dir + "/";
  for (char& c : folder)
    if (c == '/') c = '\\';
  std::snprintf(Doc(song)->fileSpec.folder, sizeof Doc(song)->fileSpec.folder, "%s", folder.c_str());
  std::snprintf(Doc(song)->fileSpec.name, sizeof Doc(song)->fileSpec.name, "clip.MSP");
  ASSERT_EQ(CurrentDocument(), song);
  struct Case {
    std::string request;  // where the song says the movie was
    int32_t code;
    std::string kept;     // the request's path afterwards
  };
  const Case cases[] = {
      // Moved: found beside the song by the part after the last "\".
      {"C:\\old\\place\\m.mp4", 0, folder + "m.mp4"},
      {"D:\\v.mp4", 0, folder + "v.mp4"},
      // Not beside the song either: the request as it was.
      {"C:\\old\\place\\absent.mp4", kMovieNotFound, "C:\\old\\place\\absent.mp4"},
      // Found there but not playable: that code, and the request as it was.
      {"C:\\old\\nodecoder.avi", kMovieFormat, "C:\\old\\nodecoder.avi"},
      // No name to look for.
      {"C:\\old\\", kMovieNotFound, "C:\\old\\"},
      // Where it is: opened there, nothing looked for.
      {fixtures_->withSound, 0, fixtures_->withSound},
  };
  for (const Case& c : cases) {
    MoviePlayer* p = nullptr;
    EXPECT_EQ(Open(c.request, false, &p), c.code) << c.request;
    EXPECT_EQ(std::string(path_), c.kept) << c.request;
    if (c.code == 0) {
      ASSERT_NE(p, nullptr) << c.request;
      EXPECT_EQ(p->error, 0);
      EXPECT_GT(p->durationMs, 4000) << c.request;
    }
    // A second open gives its player, with its code, to the caller.
    if (c.code != 0) {
      EXPECT_EQ(p != nullptr, c.request != "C:\\old\\") << c.request;
    }
    MovieClose(&p);
  }
  DisposeDocument(song);
}

TEST(MovieSyncTest, SongTimeToMovieTimeFollowsTheFrameRate) {
  struct Case {
    int rateCode;
    int32_t subframes;
    int32_t ms;
  };
  const Case cases[] = {
      {0, 1920, 1000}, {1, 2000, 1000}, {2, 2400, 1000}, {3, 2400, 1000}, {4, 23976, 10000}, {5, 2397, 999},
      {1, -2000, -1000},
  };
  for (const Case& c : cases) EXPECT_EQ(SongTimeToMovieMs(c.subframes, c.rateCode), c.ms) << c.rateCode;
}

TEST(MovieSyncTest, TheRateIsTrimmedNearTheSongAndTheMovieLocatedFarFromIt) {
  struct Case {
    const char* name;
    int mode;
    bool playing, valid, running;
    int32_t t, d, lastStart;
    bool locate;
    int32_t locateTo;
    bool setRate;  // with the countdown at its last step
    double rate;
  };
  const Case cases[] = {
      // 150 ms behind while playing: a faster rate.
      {"behind", 0, true, true, true, 9850, 10000, 0, false, 0, true, 1.0375},
      {"ahead", 0, true, true, true, 10150, 10000, 0, false, 0, true, 0.9625},
      // Within b / 2 the rate is 1.0; at 2 b still trimmed.
      {"close", 0, true, true, true, 10090, 10000, 0, false, 0, true, 1.0},
      {"at b / 2", 0, true, true, true, 10100, 10000, 0, false, 0, true, 1.0},
      {"at 2 b", 0, true, true, true, 9600, 10000, 0, false, 0, true, 1.1},
      // More than 400 ms away: located to the target less half the difference.
      {"far behind", 0, true, true, true, 9500, 10000, 0, true, 10250, true, 1.0},
      {"far ahead", 0, true, true, true, 10600, 10000, 0, true, 9700, true, 1.0},
      // Stopped: no tolerance; located by the same rule.
      {"stopped", 0, false, true, false, 3000, 4000, 0, true, 4500, true, 1.0},
      {"stopped, running 1 ms off", 0, false, true, true, 4001, 4000, 0, true, 4000, true, 1.0},
      // Mode 1: a movie not running, or past its start plus b, goes to the target.
      {"mode 1 stopped", 1, false, true, false, 3000, 4000, 0, true, 4000, false, 1.0},
      {"mode 1 past start", 1, true, true, true, 9850, 10000, 9000, true, 10000, false, 1.0},
      {"mode 1 at start plus b", 1, true, true, true, 9850, 10000, 9650, false, 0, true, 1.0375},
      {"mode 1 just started", 1, true, true, true, 9850, 10000, 9800, false, 0, true, 1.0375},
      {"invalid position", 0, true, false, true, 9850, 10000, 0, true, 10000, false, 1.0},
      {"already there", 1, false, true, false, 4000, 4000, 0, false, 0, false, 1.0},
  };
  for (const Case& c : cases) {
    int countdown = 1;  // the next step sets the rate
    const MovieSyncAction a = DecideMovieSync(c.mode, c.playing, c.valid, c.running, c.t, c.d, c.lastStart, &countdown);
    EXPECT_EQ(a.locate, c.locate) << c.name;
    if (c.locate) {
      EXPECT_EQ(a.locateTo, c.locateTo) << c.name;
    }
    EXPECT_EQ(a.setRate, c.setRate) << c.name;
    EXPECT_DOUBLE_EQ(a.rate, c.rate) << c.name;
  }
}

TEST(MovieSyncTest, ATrimmedRateIsSetOnEveryFifthStepOnly) {
  int countdown = 5;
  int set = 0;
  for (int step = 1; step <= 10; ++step) {
    const MovieSyncAction a = DecideMovieSync(0, true, true, true, 9850, 10000, 0, &countdown);
    EXPECT_EQ(a.setRate, step % 5 == 0) << step;
    EXPECT_DOUBLE_EQ(a.rate, 1.0375);
    if (a.setRate) ++set;
  }
  EXPECT_EQ(set, 2);
}

}  // namespace
