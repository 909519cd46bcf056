// Markers on silence: WAVs made by sox (tones padded with silence) scanned
// through their overview, the markers compared with the onsets that numpy
// finds in the samples; the threshold and distance formulas, the removal
// rules, the objects of a VIP split at the markers, and the dialog.
#include "trelvo/arrange/SilenceMarkers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/tests/WaveEditFixture.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

// The walk back from a sound over digital silence stops after one block of
// 129 overview values (64 frames each in stereo).
constexpr LONG kStereoWalkBack = 129 * 64;

class SilenceMarkersTest : public WaveEditFixture {
 protected:
  void SetUp() override {
    WaveEditFixture::SetUp();
    host::test::ResetScripts();
    saved_ = g_SilenceSettings;
    g_SilenceSettings = SilenceSettings{-40, 500, 1, 0, "Track", 0};
  }
  void TearDown() override {
    g_SilenceSettings = saved_;
    host::test::ResetScripts();
    WaveEditFixture::TearDown();
  }
  // `copies` times: `lead` s of silence, a tone of `tone` s, `tail` s of
  // silence; stereo 44.1 kHz 16 bits.
  std::string Passages(const std::string& name, const std::vector<std::string>& parts) {
    std::string inputs;
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string part = dir_ + "/part" + std::to_string(i) + ".wav";
      EXPECT_EQ(Run("sox -n -r 44100 -c 2 -b 16 '" + part + "' " + parts[i]), 0) << parts[i];
      inputs += " '" + part + "'";
    }
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(Run("sox" + inputs + " '" + path + "'"), 0);
    return path;
  }
  static std::vector<LONG> NumpyOnsets(const std::string& wav, int db, int minMs) {
    const std::string command = "/usr/bin/python3 " TEST_SOURCE_DIR "/silence_onsets.py '" + wav + "' " +
                                std::to_string(db) + " " + std::to_string(minMs);
    std::vector<LONG> v;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return v;
    long n;
    while (std::fscanf(f, "%ld", &n) == 1) v.push_back(static_cast<LONG>(n));
    EXPECT_EQ(pclose(f), 0);
    return v;
  }
  static std::vector<std::pair<std::string, LONG>> Markers(ProjektInfo* p) {
    std::vector<std::pair<std::string, LONG>> v;
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) v.emplace_back(m->ple_Name, m->ple_StartZeit);
    return v;
  }
  SilenceSettings saved_{};
};

TEST_F(SilenceMarkersTest, ThresholdAndDistanceFormulas) {
  const struct {
    LONG db, amplitude;
  } cases[] = {{0, 32767}, {-6, 16422}, {-40, 327}, {-60, 32}};
  for (const auto& c : cases) EXPECT_EQ(SilenceThresholdAmplitude(c.db), c.amplitude) << c.db;
  EXPECT_EQ(SilenceMarkerDistance(44100), 10335);
  EXPECT_EQ(SilenceMarkerDistance(48000), 11250);
}

TEST_F(SilenceMarkersTest, SoundsAfterLongSilencesGetMarkersAtTheNumpyOnsets) {
  // Tones at 1, 18 and 35 s: each marker lies one walk-back block before its
  // onset; the first marker goes again when the second is set.
  const std::string wav = Passages("three.wav", {"synth 1 sine 440 gain -6 pad 1 15", "synth 1 sine 440 gain -6 pad 1 15",
                                                 "synth 1 sine 440 gain -6 pad 1 15"});
  const std::vector<LONG> onsets = NumpyOnsets(wav, -40, 500);
  ASSERT_EQ(onsets.size(), 3u);
  ProjektInfo* p = OpenWav(wav, "scan.wav");
  ASSERT_NE(p, nullptr);
  EXPECT_GT(RunSilenceMarkers(p, 0, 0), 0);
  const auto markers = Markers(p);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].first, "Track2");
  EXPECT_EQ(markers[1].first, "Track3");
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(markers[static_cast<size_t>(i)].second, onsets[static_cast<size_t>(i) + 1] - kStereoWalkBack, 128)
        << i;
}

TEST_F(SilenceMarkersTest, ASilenceShorterThanTheMinimumSetsNoMarker) {
  const std::string wav = Passages("short.wav", {"synth 2 sine 440 gain -6", "synth 0.2 sine 440 gain -100",
                                                 "synth 2 sine 440 gain -6"});
  EXPECT_TRUE(NumpyOnsets(wav, -40, 500).empty());
  ProjektInfo* p = OpenWav(wav, "short-scan.wav");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(RunSilenceMarkers(p, 0, 0), 0);
  EXPECT_TRUE(Markers(p).empty());
  // With a minimum of 100 ms the same pause counts.
  g_SilenceSettings.ss_MinTimeMs = 100;
  RunSilenceMarkers(p, 0, 0);
  EXPECT_EQ(Markers(p).size(), 1u);
}

TEST_F(SilenceMarkersTest, AMarkerFollowedByTooLittleSoundGoesAndItsNumberIsUsedAgain) {
  // 0.226 s of sound after the first silence (just under a quarter second):
  // when the second silence ends the first marker is removed, and the
  // second one takes its name.
  const std::string wav = Passages("blip.wav", {"synth 0.226 sine 440 gain -6 pad 1 0", "synth 1 sine 440 gain -6 pad 1 0"});
  const std::vector<LONG> onsets = NumpyOnsets(wav, -40, 500);
  ASSERT_EQ(onsets.size(), 2u);
  ProjektInfo* p = OpenWav(wav, "blip-scan.wav");
  ASSERT_NE(p, nullptr);
  RunSilenceMarkers(p, 0, 0);
  const auto markers = Markers(p);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].first, "Track1");
  EXPECT_NEAR(markers[0].second, onsets[1] - kStereoWalkBack, 128);
}

TEST_F(SilenceMarkersTest, ASecondMarkerNeedsMoreThanTheDistanceLimitAfterTheFirst) {
  // Stereo blocks of 128 frames; an overview value per block and side. The
  // first sound starts at block 400 (value 800); the second one D values
  // later (block 400 + 5167, right side only: value 800 + 10335) is too
  // close, one value further (block 400 + 5168, both sides) it is set, and
  // the first marker then goes.
  constexpr LONG kBlock = 128, kFirst = 400;
  const struct {
    LONG block;
    bool rightOnly;
    LONG markerBlock;
  } cases[] = {{kFirst + 5167, true, kFirst}, {kFirst + 5168, false, kFirst + 5168}};
  for (const auto& c : cases) {
    std::vector<int16_t> v(static_cast<size_t>((c.block + 600) * kBlock * 2), 0);
    auto sound = [&](LONG from, LONG blocks, bool rightOnly) {
      for (LONG f = from * kBlock; f < (from + blocks) * kBlock; ++f) {
        if (!rightOnly) v[static_cast<size_t>(2 * f)] = 10000;
        v[static_cast<size_t>(2 * f + 1)] = 10000;
      }
    };
    sound(kFirst, 400, false);
    sound(c.block, 400, c.rightOnly);
    ProjektInfo* p = RamWave(v, 2, "distance");
    ASSERT_NE(p, nullptr);
    BuildProjectSubSamples(p, 0, p->pi_Length);
    RunSilenceMarkers(p, 0, 0);
    const auto markers = Markers(p);
    ASSERT_EQ(markers.size(), 1u) << c.block;
    EXPECT_EQ(markers[0].second, c.markerBlock * kBlock - kStereoWalkBack) << c.block;
  }
}

TEST_F(SilenceMarkersTest, TheObjectsOfAVipAreSplitAtTheMarkers) {
  const std::string wav = Passages("vip.wav", {"synth 1 sine 440 gain -6 pad 1 15", "synth 1 sine 440 gain -6 pad 1 15"});
  const std::vector<LONG> onsets = NumpyOnsets(wav, -40, 500);
  ASSERT_EQ(onsets.size(), 2u);
  ProjektInfo* source = OpenWav(wav, "vip-source.wav");
  ASSERT_NE(source, nullptr);
  ProjektInfo* vip = MakeVip(1, 3000000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* track = Track(vip, 0);
  PlayListEntry* o = PlaceObject(track, source, FirstEntry<SampleInfo>(&source->pi_Channels), 100000,
                                 100000 + source->pi_Length, 0);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= OF_SELECTED;
  UpdateTrackOverlaps(vip, track);
  g_SilenceSettings.ss_AddTimeMs = 10;  // 441 samples earlier
  EXPECT_GT(RunSilenceMarkers(vip, 0, 1), 0);
  // On an object the first marker stays: it lies more than 176400 samples
  // before the second.
  const auto markers = Markers(vip);
  ASSERT_EQ(markers.size(), 2u);
  const auto spans = Spans(track);
  ASSERT_EQ(spans.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(markers[i].second, 100000 + onsets[i] - kStereoWalkBack - 441, 128) << i;
    EXPECT_EQ(spans[i + 1].first, markers[i].second) << "split at the marker";
  }
  EXPECT_TRUE(Markers(source).empty()) << "the markers go to the VIP";
}

TEST_F(SilenceMarkersTest, TheDialogRunsTheDetectionWithItsFields) {
  const std::string wav = Passages("dialog.wav", {"synth 1 sine 440 gain -6 pad 1 15", "synth 1 sine 440 gain -6 pad 1 15"});
  ProjektInfo* p = OpenWav(wav, "dialog-scan.wav");
  ASSERT_NE(p, nullptr);
  host::test::PushDialogScript(IDD_MARKERS_ON_SILENCE, [](HWND d) {
    SetDlgItemText(d, IDC_SILENCE_PREFIX, "Song");
    SetDlgItemText(d, IDC_SILENCE_START_NUMBER, "7");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_SILENCE_SPLIT))) << "no objects to split on a wave project";
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(OpenMarkersOnSilence(p, 0), IDOK);
  const auto markers = Markers(p);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].first, "Song8");
  EXPECT_STREQ(g_SilenceSettings.ss_Prefix, "Song");
}

TEST_F(SilenceMarkersTest, AVipWithoutSelectedObjectsDoesNotOpenTheDialog) {
  ProjektInfo* vip = MakeVip(1, 100000);
  ASSERT_NE(vip, nullptr);
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(OpenMarkersOnSilence(vip, 0), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No objects selected");
}

}  // namespace
