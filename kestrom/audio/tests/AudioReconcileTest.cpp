#include "kestrom/audio/AudioReconcile.h"

#include <gtest/gtest.h>

#include <map>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/song/tests/SongFixture.h"

struct AudioEngine {
  std::map<int32_t, int32_t> info;
};
struct AudioTrackHandle {
  int unused;
};

namespace {

std::map<int32_t, int32_t> gInfo;

class AudioReconcileTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    EngineLink& l = AudioEngineLink();
    l = EngineLink{};
    l.CreateAsioDriver = [] { return new AudioEngine{gInfo}; };
    l.CreateOrvuDriver = [] { return new AudioEngine{gInfo}; };
    l.Destroy = [](AudioEngine* e) { delete e; };
    l.GetInfo = [](AudioEngine* e, int32_t code) { return e->info.count(code) ? e->info[code] : 0; };
    // Tracks with sends (260) and equalizers (257).
    static AudioTrackHandle track;
    l.CreateTrack = [](AudioEngine*, int32_t) { return &track; };
    l.TrackQuery = [](AudioTrackHandle*, int32_t code) { return code == 260 || code == 257 ? 1 : 0; };
    AudioEnvMoveHook() = [](int, int, int) { return 1; };
  }
  void TearDown() override {
    ShutdownAudio();
    AudioEngineLink() = EngineLink{};
    AudioEnvMoveHook() = nullptr;
    gInfo.clear();
    SongTest::TearDown();
  }
  uint8_t* Block(int kind = 9) { return GetAudioConfig(kind); }
  uint8_t* Object(int type, int index, int kind = 9) { return GetAudioObjByType(Block(kind), type, index); }
  int Count(int cls, int kind = 9) { return Get16(Block(kind) + ConfigField::ClassCounts + 2 * cls); }
};

TEST_F(AudioReconcileTest, AnOpenDeviceGetsItsMissingObjectsSendsAndBands) {
  gInfo = {{1, 4}, {2, 2}, {3, 2}, {49, 1}, {4, 2}, {9, 2}, {7, 3}};
  ASSERT_EQ(OpenAudioDevice(9), 0);
  ASSERT_NE(UpgradeAudioConfig(9), nullptr);
  const int want[16] = {4, 2, 0, 1, 2, 2, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(Count(c), want[c]) << "class " << c;
  EXPECT_EQ(Block()[ConfigField::Populated], 1);
  // Every track has its two sends to the buses behind the two outputs.
  for (int i = 0; i < 4; ++i)
    for (int n = 0; n < 2; ++n) {
      const uint8_t* send = GetAudioObjByType(Object(kMonoTrack, i), kSendRec, n);
      ASSERT_NE(send, nullptr) << i << "/" << n;
      EXPECT_EQ(Get16(send + 12), 2 + n);
    }
  // Three preset equalizer bands.
  const uint8_t* b0 = GetAudioObjByType(Object(kMonoTrack, 0), kEqBandRec, 0);
  const uint8_t* b2 = GetAudioObjByType(Object(kMonoTrack, 0), kEqBandRec, 2);
  ASSERT_NE(b0, nullptr);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b0[9], 1);
  EXPECT_EQ(b0[11], 116);
  EXPECT_EQ(b2[9], 2);
  EXPECT_EQ(b2[11], 32);
  EXPECT_EQ(CheckAudioConfig(Block()), 0);
  EXPECT_TRUE(Alerts().empty());
  // Rebuilding again changes nothing.
  const int32_t used = Get32(Block() + ConfigField::UsedLength);
  RebuildAudioConfig(Block());
  EXPECT_EQ(Get32(Block() + ConfigField::UsedLength), used);
}

TEST_F(AudioReconcileTest, AUsedStereoTrackIsSplitIntoTwoMonoTracksAndAnUnusedOneRemoved) {
  gInfo = {{1, 4}, {3, 2}};
  ASSERT_EQ(OpenAudioDevice(9), 0);
  UpgradeAudioConfig(9);
  Alerts();
  struct Row {
    uint8_t useMark;
    int pan;
    int left, right;  // the mono tracks' levels
    bool alert;
  } rows[] = {{1, 96, 43, 90, true}, {1, 32, 90, 45, true}, {0, 64, 90, 90, false}};
  for (const Row& r : rows) {
    uint8_t rec[124];
    InitAudioRecord(Block(), rec, kStereoTrack, 1);
    rec[ObjField::UseMark] = r.useMark;
    rec[ObjField::Pan] = static_cast<uint8_t>(r.pan);
    Put16(rec + ObjField::Input, 1);
    ASSERT_NE(InsertAudioRecord(Block(), Block(), rec), nullptr);
    const std::vector<uint8_t> before(Object(kMonoTrack, 2), Object(kMonoTrack, 2) + 124);
    EXPECT_EQ(SplitStereoObjects(Block()), r.alert ? 1 : 0);
    EXPECT_EQ(Count(8), 0) << "the stereo track is gone";
    const uint8_t* left = Object(kMonoTrack, 2);
    const uint8_t* right = Object(kMonoTrack, 3);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    if (r.alert) {
      EXPECT_EQ(left[ObjField::InputMode], 2);
      EXPECT_EQ(left[ObjField::Pan], 0);
      EXPECT_EQ(right[ObjField::InputMode], 3);
      EXPECT_EQ(right[ObjField::Pan], 127);
      EXPECT_EQ(left[ObjField::Level], r.left) << r.pan;
      EXPECT_EQ(right[ObjField::Level], r.right) << r.pan;
      EXPECT_EQ(Get16(left + ObjField::Input), 2);
      EXPECT_EQ(Get16(right + ObjField::Input), 3);
      EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][ASIO:|1 stereo audio track and/or|0 stereo bus objects|have "
                                                   "been converted into|a new format.][Ok]"});
    } else {
      EXPECT_EQ(std::vector<uint8_t>(left, left + 124), before) << "nothing is converted";
      EXPECT_TRUE(Alerts().empty());
    }
    EXPECT_EQ(CheckAudioConfig(Block()), 0);
  }
}

TEST_F(AudioReconcileTest, ConfigurationsCompareByTheirKindsAndFlags) {
  for (int kind : {0, 1, 2, 9}) UpgradeAudioConfig(kind);
  auto flags = [&](int kind, uint32_t f) { Put32(Block(kind) + ConfigField::Capabilities, f); };
  struct Row {
    uint32_t a, b;
    int kindA, kindB;
    int32_t want;
  } rows[] = {
      {0x15100, 0x15100, 1, 9, -1},
      {0x15100 | kCapSplitsStereo, 0x15100, 1, 9, 0},
      {0x15100, 0x15100, 0, 2, 3 + 4 + 8},
      {0x15100 | 0x4000u, 0x15100 & ~0x4000u, 0, 2, 1 + 4 + 8},
      {0x15100 | kCapDeviceSends | 1u, 0x15100, 0, 2, 3},
  };
  for (const Row& r : rows) {
    flags(r.kindA, r.a);
    flags(r.kindB, r.b);
    EXPECT_EQ(CompareAudioConfigs(r.kindA, r.kindB, Song()), r.want) << std::hex << r.a << " " << r.b;
  }
  EXPECT_EQ(CompareAudioConfigs(3, 2, Song()), 0) << "a missing block";
}

TEST_F(AudioReconcileTest, ANewInputMovesTheTrackInputsBehindIt) {
  UpgradeAudioConfig(1);
  uint8_t rec[124];
  for (int i = 0; i < 3; ++i) {
    InitAudioRecord(Block(1), rec, kMonoTrack, i);
    Put16(rec + ObjField::Input, static_cast<uint16_t>(i));
    InsertAudioRecord(Block(1), Block(1), rec);
  }
  RenumberAfterInsert(Block(1), 1, 1);
  const int16_t want[3] = {0, 2, 3};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get16(Object(kMonoTrack, i, 1) + ObjField::Input), want[i]);
}

TEST_F(AudioReconcileTest, LevelsAndPanAreCopiedFromAnotherDevicesConfiguration) {
  for (int kind : {0, 2}) {
    UpgradeAudioConfig(kind);
    uint8_t rec[124];
    InitAudioRecord(Block(kind), rec, kMonoTrack, 0);
    Put32(rec + ObjField::Capabilities, 0x2000 | kCapPan);
    if (kind == 2) {
      rec[ObjField::Level] = 70;
      rec[ObjField::Pan] = 20;
    }
    InsertAudioRecord(Block(kind), Block(kind), rec);
  }
  EXPECT_EQ(CopyAudioConfig(0, 2, Song(), 3), 1);
  EXPECT_EQ(Object(kMonoTrack, 0, 0)[ObjField::Level], 70);
  EXPECT_EQ(Object(kMonoTrack, 0, 0)[ObjField::Pan], 20);
  EXPECT_EQ(CopyAudioConfig(4, 2, Song(), 3), 0) << "no destination block";
}

}  // namespace
