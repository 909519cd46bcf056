// End to end: a virtual project of eight tracks made from WAV files, at
// unity gain, centre pan and no headroom, played with the space key through
// the file device, equals the plain sum that sox mixes of the same files.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "trelvo/engine/DiskCache.h"
#include "trelvo/engine/tests/MixFixture.h"

namespace {

class VipPlaybackTest : public MixFixture {};

TEST_F(VipPlaybackTest, EightTracksOfWavFilesEqualTheirSum) {
  const std::string out = UseFileDevice();
  constexpr int kTracks = 8;
  const char* synth[kTracks] = {"sine 220",  "sine 331", "square 97", "sine 1000",
                                "triangle 50", "sine 4400", "sawtooth 123", "whitenoise"};
  std::vector<std::string> files;
  std::string mix = "sox -D -m";
  for (int i = 0; i < kTracks; ++i) {
    const std::string name = "t" + std::to_string(i) + ".wav";
    // Low levels so that the sum never clips; the lengths differ.
    files.push_back(MakeWav(name, "-b 16 -r 44100 -c 2",
                            "synth " + std::to_string(0.8 + 0.05 * i) + " " + synth[i] + " gain -" + std::to_string(20 + i)));
    mix += " -v 1 '" + files.back() + "'";
  }
  const std::string expected = dir_ + "/sum.wav";
  ASSERT_EQ(std::system((mix + " '" + expected + "'").c_str()), 0);
  const std::vector<int16_t> want = WavSamples(expected);
  ASSERT_GT(want.size(), 2u * 44100);

  for (LONG resolution : {MIX_FLOAT, MIX_16BIT}) {
    g_MixResolution = resolution;
    ProjektInfo* v = Vip(kTracks, static_cast<LONG>(want.size() / 2));
    ASSERT_NE(v, nullptr);
    std::vector<ProjektInfo*> sources;
    for (int i = 0; i < kTracks; ++i) {
      ProjektInfo* w = OpenWav(files[i]);
      ASSERT_NE(w, nullptr);
      // The second round gets the projects of the first again: each is deleted once.
      if (std::find(waves_.begin(), waves_.end(), w) == waves_.end()) waves_.push_back(w);
      SampleInfo* t = TrackOf(v, i);
      t->si_Volume = 32767;
      t->si_Pan = 0;
      Object(t, w, 0, w->pi_Length);
    }
    MySpace(v, 0);
    ASSERT_TRUE(IsPlaying());
    ASSERT_TRUE(PumpUntil(PlaybackFinished)) << "playback did not end";
    const std::vector<int16_t> got = WavSamples(out);
    ASSERT_GE(got.size(), want.size()) << resolution;
    long worst = 0;
    size_t at = 0;
    for (size_t k = 0; k < want.size(); ++k) {
      const long d = std::labs(static_cast<long>(got[k]) - want[k]);
      if (d > worst) {
        worst = d;
        at = k;
      }
    }
    EXPECT_LE(worst, 1) << resolution << " at sample " << at;
    CloseAllAudioOutUnits();
  }
}

// Twelve tracks of files: with the read-ahead cache running the objects
// read from its blocks, and the mix is the same as from the files.
TEST_F(VipPlaybackTest, TheReadAheadCacheServesTheSameSamplesAsTheFiles) {
  g_Settings.CacheMem[1] = 6;
  g_Settings.CacheReadPageValue = 80;
  constexpr LONG kTracks = 12, kSeconds = 2;
  ProjektInfo* v = Vip(kTracks, 44100 * kSeconds);
  ASSERT_NE(v, nullptr);
  for (LONG i = 0; i < kTracks; ++i) {
    const std::string name = "c" + std::to_string(i) + ".wav";
    ProjektInfo* w = OpenWav(MakeWav(name, "-b 16 -r 44100 -c 2",
                                     "synth " + std::to_string(kSeconds) + " sine " + std::to_string(300 + 40 * i) +
                                         " gain -24"));
    ASSERT_NE(w, nullptr);
    waves_.push_back(w);
    Object(TrackOf(v, i), w, 0, w->pi_Length);
  }
  struct Pass {
    AudioOutUnit* unit;
    int buffers;
    std::vector<SHORT> out;
    static void Run(void* p) {
      auto* q = static_cast<Pass*>(p);
      for (int b = 0; b < q->buffers; ++b) {
        std::vector<SHORT> out = Render(q->unit);
        q->out.insert(q->out.end(), out.begin(), out.end());
      }
    }
  };
  // With `holdLists` the render runs with the cache's lists held, so a cache
  // thread descheduled inside its lock on a busy machine cannot make the
  // render give up its short wait and count a miss.
  auto play = [&](int buffers, bool holdLists) {
    Pass pass{Open(v), buffers, {}};
    if (holdLists)
      RunWithCacheListsHeld(&Pass::Run, &pass);
    else
      Pass::Run(&pass);
    CloseAllAudioOutUnits();
    return pass.out;
  };
  const std::vector<SHORT> direct = play(16, false);
  ASSERT_EQ(StartPlaybackCache(v, 0), 1);
  ASSERT_TRUE(GetCacheStatistics().active);
  // The preload holds the whole two seconds of every track.
  const std::vector<SHORT> cached = play(16, true);
  EXPECT_EQ(GetCacheStatistics().misses, 0);
  StopPlaybackCache(v);
  SetCachedProject(nullptr);
  EXPECT_EQ(cached, direct);
}

// Sixteen tracks of files play in real time on the null device from the
// read-ahead cache, which the play start sizes and fills: no buffer is late.
TEST_F(VipPlaybackTest, SixteenFileTracksPlayInRealTimeFromTheCache) {
  SetEnv("HOST_AUDIO", "null");
  ResetWaveDeviceTables();
  g_Settings.CacheMem[1] = 6;
  constexpr LONG kTracks = 16, kSeconds = 2;
  ProjektInfo* v = Vip(kTracks, 44100 * kSeconds);
  ASSERT_NE(v, nullptr);
  for (LONG i = 0; i < kTracks; ++i) {
    const std::string name = "r" + std::to_string(i) + ".wav";
    ProjektInfo* w = OpenWav(MakeWav(name, "-b 16 -r 44100 -c 2",
                                     "synth " + std::to_string(kSeconds) + " sine " + std::to_string(200 + 50 * i) +
                                         " gain -30"));
    ASSERT_NE(w, nullptr);
    waves_.push_back(w);
    Object(TrackOf(v, i), w, 0, w->pi_Length);
  }
  MySpace(v, 0);
  ASSERT_TRUE(IsPlaying());
  EXPECT_TRUE(GetCacheStatistics().active);
  EXPECT_EQ(GetCachedProject(), v);
  ASSERT_TRUE(PumpUntil(PlaybackFinished, 15000)) << "playback did not end";
  EXPECT_EQ(g_AudioOutUnits[0].pu_Underruns, 0);
  EXPECT_FALSE(GetCacheStatistics().active);  // the stop ended the read-ahead
  SetCachedProject(nullptr);
}

}  // namespace
