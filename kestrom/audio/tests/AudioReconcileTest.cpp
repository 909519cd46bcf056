#include "kestrom/audio/AudioReconcile.h"

#include <gtest/gtest.h>

#include <map>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/tests/SongFixture.h"

struct AudioEngine {
  std::map<int32_t, int32_t> info;
};
struct AudioTrackHandle {
  int unused;
};

namespace {

std::map<int32_t, int32_t> gInfo;
constexpr uint32_t kTembCode = 0x424D4554;  // the own vendor code as stored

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
  // A new audio environment object showing an object of a device kind.
  int32_t Env(int kind, int type, int index) {
    uint8_t* entry = NewEnvObject(kAudioEnvType, -1, -1, 0);
    EXPECT_NE(entry, nullptr);
    const int32_t number = static_cast<int32_t>(entry - TableStart(Song(), kEnvTable));
    EXPECT_TRUE(PointEnvAtAudioObject(GetEnvObject(number), kind, type, index)) << kind << " " << type << " " << index;
    return number;
  }
  int Slot(int type, int index, int kind = 9) { return AudioObjGlobalIndex(Block(kind), Object(type, index, kind)) + 1; }
  uint8_t* AddObject(int kind, int type, int index) {
    uint8_t rec[124];
    InitAudioRecord(Block(kind), rec, type, index);
    return InsertAudioRecord(Block(kind), Block(kind), rec);
  }
};

// An insert record naming a plug-in, and a device list entry for it.
std::vector<uint8_t> Insert(int index, const char* name, uint32_t vendor, uint32_t id, int in, int out) {
  std::vector<uint8_t> r(68, 0);
  Put16(r.data(), 68);
  Put16(r.data() + 2, kInsertRec);
  Put16(r.data() + 4, static_cast<uint16_t>(index));
  Put16(r.data() + 12, 0);
  r[14] = static_cast<uint8_t>(in);
  r[15] = static_cast<uint8_t>(out);
  std::strncpy(reinterpret_cast<char*>(r.data() + 16), name, 11);
  Put32(r.data() + 28, vendor);
  Put32(r.data() + 36, id);
  return r;
}
std::vector<uint8_t> Entry(int listIndex, const char* name, uint32_t vendor, uint32_t id, int in, int out,
                           uint32_t flags = 0) {
  std::vector<uint8_t> e = Insert(0, name, vendor, id, in, out);
  e.resize(132, 0);
  Put16(e.data() + 12, static_cast<uint16_t>(listIndex));
  Put16(e.data() + 42, static_cast<uint16_t>(100 + listIndex));
  Put32(e.data() + 44, flags);
  return e;
}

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

TEST_F(AudioReconcileTest, StereoObjectsOnADeviceWithInsertsKeepTheirStripSections) {
  // Two outputs (one stereo pair), inserts (15), and the native kinds'
  // flags 0x00C00800 on device kind 1.
  gInfo = {{1, 2}, {2, 2}, {3, 2}, {49, 1}, {4, 2}, {15, 2}};
  ASSERT_EQ(OpenAudioDevice(1), 0);
  ASSERT_NE(UpgradeAudioConfig(1), nullptr);
  ASSERT_TRUE(GetU32(Block(1) + ConfigField::Capabilities) & 0x04000000);
  constexpr uint32_t kFaderSections = 0x1000 | 0x2000 | 0x4000;
  const struct {
    int type, index;
    uint32_t set;  // flags the object must have
  } cases[] = {
      // (Inputs of the native kinds have no fader: their records take the
      // device's flags alone.)
      {kStereoOutput, 0, kFaderSections | 0x48000}, {kStereoInput, 0, 0x1000 | 0x4000 | 0x48000},
      {kMonoOutput, 1, kFaderSections},             {kMonoInstrument, 0, kFaderSections},
  };
  for (const auto& c : cases) {
    const uint8_t* o = Object(c.type, c.index, 1);
    ASSERT_NE(o, nullptr) << c.type;
    EXPECT_EQ(GetU32(o + ConfigField::Capabilities) & c.set, c.set) << c.type << ":" << c.index;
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

// Between devices whose objects have an adjustable input mode, a track's
// input goes over with its mode (a pair in mode 1, a channel otherwise);
// without the flag on both sides neither is touched.
TEST_F(AudioReconcileTest, ATracksInputGoesOverWithItsInputMode) {
  struct Row {
    uint32_t to, from;
    int toMode, fromMode, toInput, fromInput;
    int wantMode, wantInput;
  } rows[] = {
      {0x82, 0x82, 0, 1, 1, 0, 1, 0},  {0x82, 0x82, 1, 0, 0, 1, 0, 1},  {0x82, 0x82, 2, 3, 0, 1, 3, 1},
      {0x80, 0x82, 0, 1, 1, 0, 1, 1},  {0x82, 0x02, 0, 1, 1, 0, 0, 1},  {0x02, 0x82, 0, 1, 1, 0, 0, 1},
  };
  for (const Row& w : rows) {
    for (int kind : {0, 2}) {
      uint8_t* block = UpgradeAudioConfig(kind);
      if (uint8_t* old = GetAudioObjByType(block, kMonoTrack, 0)) DeleteAudioRecord(block, block, old);
      uint8_t rec[124];
      InitAudioRecord(Block(kind), rec, kMonoTrack, 0);
      const bool to = kind == 0;
      Put32(rec + ObjField::Capabilities, to ? w.to : w.from);
      rec[ObjField::InputMode] = static_cast<uint8_t>(to ? w.toMode : w.fromMode);
      Put16(rec + ObjField::Input, static_cast<uint16_t>(to ? w.toInput : w.fromInput));
      InsertAudioRecord(Block(kind), Block(kind), rec);
    }
    ASSERT_EQ(CopyAudioConfig(0, 2, Song(), 0), 1);
    const uint8_t* o = Object(kMonoTrack, 0, 0);
    EXPECT_EQ(o[ObjField::InputMode], w.wantMode) << std::hex << w.to << " " << w.from << " " << w.fromMode;
    EXPECT_EQ(Get16(o + ObjField::Input), w.wantInput) << std::hex << w.to << " " << w.from << " " << w.fromMode;
  }
}

// A song whose audio objects were made for the PC AV device, opened with the
// ASIO device: its settings are copied and its objects point into the ASIO
// block; a song already made for the open device, or with none open, stays.
TEST_F(AudioReconcileTest, ASongMadeForAnotherDeviceMovesToTheOpenOne) {
  struct Row {
    bool open;
    int envKind, envType;
    bool compatible;  // the block was made by a device that splits stereo, as ASIO does
    bool moved;
  } rows[] = {
      {true, 1, kMonoTrack, true, true},
      {true, 0, kMonoTrack, true, true},     // the lowest kind: one that is not "PC  " or "ASIO"
      {true, 9, kMonoTrack, true, false},    // made for the open device
      {false, 1, kMonoTrack, true, false},   // no device open
      {true, 1, kMonoTrack, false, false},   // not compatible
      {true, 1, kMonoOutput, true, false},   // outputs do not say which device a song was made for
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.envKind << " " << r.envType << " " << r.compatible);
    ShutdownAudio();
    NewEmptySong();
    gInfo = {{1, 4}, {3, 2}};
    if (r.open) {
      ASSERT_EQ(OpenAudioDevice(9), 0);
    }
    PrepareSongAudio();
    const int from = r.envKind == 9 ? 1 : r.envKind;
    // The other device's block as a run with that device left it.
    if (r.compatible) Put32(Block(from) + ConfigField::Capabilities, 0x15100 | 0x00C00800);
    ASSERT_NE(AddObject(from, kMonoTrack, 0), nullptr);
    ASSERT_NE(AddObject(from, kMonoOutput, 0), nullptr);
    Object(kMonoOutput, 0, from)[ObjField::Level] = 70;
    Put32(Object(kMonoOutput, 0, from) + ObjField::Capabilities, 0x2000);
    const int32_t env = Env(r.envKind, r.envType, 0);
    const int outputLevel = r.open ? Object(kMonoOutput, 0)[ObjField::Level] : -1;
    PrepareSongAudio();
    const uint8_t* e = GetEnvObject(env);
    EXPECT_EQ(e[AudioEnvField::Device], r.moved ? 9 : r.envKind);
    if (r.moved) {
      EXPECT_EQ(e[AudioEnvField::Slot], Slot(r.envType, 0));
      EXPECT_EQ(GetAudioObjectOfEnv(e), Object(r.envType, 0));
      EXPECT_EQ(Object(kMonoOutput, 0)[ObjField::Level], 70) << "the levels come along";
    } else if (r.open) {
      EXPECT_EQ(Object(kMonoOutput, 0)[ObjField::Level], outputLevel);
    }
    for (int kind = 0; kind < kAudioKinds; ++kind) EXPECT_NE(Block(kind), nullptr) << "every kind has its block";
  }
}

TEST_F(AudioReconcileTest, EnvironmentObjectsFollowTheSlotsOfTheirDevice) {
  InstallAudioEnvironmentLinks();
  gInfo = {{1, 2}, {3, 2}};
  ASSERT_EQ(OpenAudioDevice(9), 0);
  PrepareSongAudio();
  const int32_t track1 = Env(9, kMonoTrack, 1);
  const int32_t output0 = Env(9, kMonoOutput, 0);
  // Another device's object at a slot behind the new one.
  for (int i = 0; i < 4; ++i) ASSERT_NE(AddObject(1, kMonoTrack, i), nullptr);
  const int32_t other = Env(1, kMonoTrack, 3);
  const int otherSlot = GetEnvObject(other)[AudioEnvField::Slot];
  // A new mono track in front of the outputs moves the output's slot on.
  ASSERT_NE(AddObject(9, kMonoTrack, 2), nullptr);
  EXPECT_EQ(GetAudioObjectOfEnv(GetEnvObject(track1)), Object(kMonoTrack, 1));
  EXPECT_EQ(GetAudioObjectOfEnv(GetEnvObject(output0)), Object(kMonoOutput, 0));
  EXPECT_EQ(GetEnvObject(other)[AudioEnvField::Slot], otherSlot) << "another device's objects stay";
  // Removing the last track takes its slot away: an object showing it shows
  // nothing, the ones behind move back.
  const int32_t track2 = Env(9, kMonoTrack, 2);
  DeleteAudioRecord(Block(), Block(), Object(kMonoTrack, 2));
  EXPECT_EQ(GetEnvObject(track2)[AudioEnvField::Slot], 0);
  EXPECT_EQ(GetAudioObjectOfEnv(GetEnvObject(output0)), Object(kMonoOutput, 0));
  EXPECT_EQ(GetAudioObjectOfEnv(GetEnvObject(track1)), Object(kMonoTrack, 1));
  // A split stereo object's environment objects move to its left half.
  EXPECT_EQ(MoveEnvSlots(9, Slot(kMonoTrack, 1) - 1, Slot(kMonoTrack, 0) - 1), 1);
  EXPECT_EQ(GetAudioObjectOfEnv(GetEnvObject(track1)), Object(kMonoTrack, 0));
  EXPECT_EQ(MoveEnvSlots(9, Slot(kMonoTrack, 1) - 1, 0), 0) << "nothing shows that slot now";
  AudioSlotShiftHook() = nullptr;
}

// What an environment object shows, by the kind of the object.
TEST_F(AudioReconcileTest, TheEnvironmentHelpersTellTracksBusesOutputsAndInstruments) {
  UpgradeAudioConfig(2);
  for (int i = 0; i < 3; ++i) AddObject(2, kMonoTrack, i);
  for (const auto& [type, index] : std::vector<std::pair<int, int>>{
           {kStereoTrack, 1}, {kMonoInstrument, 0}, {kMonoInstrument, 1}, {kStereoInstrument, 0}, {kMonoOutput, 0},
           {kStereoOutput, 0}, {kMonoBus, 0}, {kStereoBus, 0}})
    ASSERT_NE(AddObject(2, type, index), nullptr) << type;
  // The device offers two mono tracks: the third is no track channel.
  Put16(Block(2) + ConfigField::ClassCapacities, 2);
  const int32_t none = Env(2, kMonoTrack, 0);
  GetEnvObject(none)[AudioEnvField::Slot] = 0;
  struct Row {
    int32_t env;
    int channel, bus, output, instrument;
    bool odd;
  } const rows[] = {
      {Env(2, kMonoTrack, 0), 0, 0, 0, -1, false},
      {Env(2, kMonoTrack, 1), 1, 0, 0, -1, true},
      {Env(2, kMonoTrack, 2), -1, 0, 0, -1, false},  // beyond the capacity
      {Env(2, kStereoTrack, 1), 2, 0, 0, -1, false},
      {Env(2, kMonoInstrument, 1), -1, 0, 0, 1, false},
      {Env(2, kMonoInstrument, 0), -1, 0, 0, 0, false},
      {Env(2, kStereoInstrument, 0), -1, 0, 0, -1, false},
      {Env(2, kMonoOutput, 0), -1, 0, 1, -1, false},
      {Env(2, kStereoOutput, 0), -1, 0, 2, -1, false},
      {Env(2, kMonoBus, 0), -1, 1, 0, -1, false},
      {Env(2, kStereoBus, 0), -1, 2, 0, -1, false},
      {none, -1, 0, 0, -1, false},
  };
  for (const Row& r : rows) {
    const uint8_t* env = GetEnvObject(r.env);
    EXPECT_EQ(AudioTrackChannelOfEnv(env), r.channel) << r.env;
    EXPECT_EQ(BusWidthOfEnv(env), r.bus) << r.env;
    EXPECT_EQ(OutputWidthOfEnv(env), r.output) << r.env;
    EXPECT_EQ(InstrumentIndexOfEnv(env), r.instrument) << r.env;
    EXPECT_EQ(IsAudioInstrumentObj(env), r.instrument >= 0) << r.env;
    EXPECT_EQ(IsOddMonoTrackEnv(r.env), r.odd) << r.env;
  }
  EXPECT_FALSE(IsOddMonoTrackEnv(0));
  EXPECT_EQ(AudioTrackChannelOfEnv(nullptr), -1);
  // Both tell whether the device splits stereo objects.
  for (const bool split : {true, false}) {
    Put32(Block(2) + ConfigField::Capabilities, split ? kCapSplitsStereo : 0);
    bool a = !split, b = !split;
    EXPECT_EQ(AudioTrackChannelOfEnv(GetEnvObject(rows[3].env), &a), 2);
    EXPECT_EQ(InstrumentIndexOfEnv(GetEnvObject(rows[4].env), &b), 1);
    EXPECT_EQ(a, split);
    EXPECT_EQ(b, split);
  }
  // The walk sums its callback over the audio objects alone.
  ASSERT_NE(NewEnvObject(1, -1, -1, 0), nullptr);  // an instrument, no audio object
  const int count = static_cast<int>(std::size(rows));
  EXPECT_EQ(ForEachAudioObject([](int32_t, intptr_t user) { return static_cast<int>(user); }, 3), 3 * count);
  int odd = 0;
  EXPECT_EQ(ForEachAudioObject([&](int32_t n, uint8_t*) { odd += IsOddMonoTrackEnv(n); }), 0);
  EXPECT_EQ(odd, 1);
  EXPECT_EQ(ForEachAudioObject([](int32_t n, uint8_t* env) { return env == GetEnvObject(n) ? 1 : 100; }), count);
}

TEST_F(AudioReconcileTest, MovingToADeviceTakesTheObjectOfTheSameTypeAndIndex) {
  UpgradeAudioConfig(1);
  UpgradeAudioConfig(2);
  AddObject(1, kMonoTrack, 0);
  AddObject(1, kMonoBus, 1);
  AddObject(2, kMonoBus, 1);
  const int32_t bus = Env(1, kMonoBus, 1), track = Env(1, kMonoTrack, 0);
  EXPECT_TRUE(MoveEnvToDevice(GetEnvObject(bus), 2));
  EXPECT_EQ(GetAudioObjectOfEnv(GetEnvObject(bus)), Object(kMonoBus, 1, 2));
  EXPECT_FALSE(MoveEnvToDevice(GetEnvObject(track), 2)) << "device 2 has no track 0";
  EXPECT_EQ(GetEnvObject(track)[AudioEnvField::Device], 1);
  EXPECT_EQ(GetAudioObjectOfEnv(GetEnvObject(track)), Object(kMonoTrack, 0, 1));
  GetEnvObject(track)[AudioEnvField::Slot] = 0;
  EXPECT_FALSE(MoveEnvToDevice(GetEnvObject(track), 1)) << "an object showing nothing stays";
  EXPECT_EQ(GetEnvObject(track)[AudioEnvField::Slot], 0);
}

TEST_F(AudioReconcileTest, TheRightPartnerOfASplitStereoTrack) {
  UpgradeAudioConfig(2);
  for (int i = 0; i < 4; ++i) AddObject(2, kMonoTrack, i);
  AddObject(2, kStereoTrack, 1);
  Put32(Object(kStereoTrack, 1, 2) + ObjField::Capabilities, 0x200);
  const int32_t stereo = Env(2, kStereoTrack, 1);
  const int32_t left = Env(2, kMonoTrack, 2);
  const int32_t right = Env(2, kMonoTrack, 3);
  const int32_t second = Env(2, kMonoTrack, 3);
  struct Row {
    int32_t a, b, want;
  } rows[] = {
      {stereo, left, right},   // the first object on mono track 3
      {stereo, right, 0},      // b is already the right half
      {stereo, second, 0},
      {left, right, 0},        // a is no stereo track
      {0, left, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(FindRightPartnerEnv(r.a, r.b), r.want) << r.a << " " << r.b;
  // A device that plays stereo files itself keeps a track without the pair
  // flag whole; a track with it still gets its partner.
  GetAudioDevice(2)->featureFlags = kFeatureInterleaved;
  EXPECT_EQ(FindRightPartnerEnv(stereo, left), right);
  Put32(Object(kStereoTrack, 1, 2) + ObjField::Capabilities, 0);
  EXPECT_EQ(FindRightPartnerEnv(stereo, left), 0);
  GetAudioDevice(2)->featureFlags = 0;
  EXPECT_EQ(FindRightPartnerEnv(stereo, left), right);
}

TEST_F(AudioReconcileTest, ASplitStereoTrackGetsItsRightHalfOnTheNextTrack) {
  UpgradeAudioConfig(2);
  for (int i = 0; i < 4; ++i) AddObject(2, kMonoTrack, i);
  AddObject(2, kStereoTrack, 1);
  Put32(Object(kStereoTrack, 1, 2) + ObjField::Capabilities, 0x200);
  const int32_t stereo = Env(2, kStereoTrack, 1);
  const int32_t left = Env(2, kMonoTrack, 2);
  const int32_t right = Env(2, kMonoTrack, 3);
  const int32_t odd = Env(2, kMonoTrack, 1);
  while (GetTrackCount(kRootFolder) < 3) InsertTrack(kRootFolder, GetTrackCount(kRootFolder) + 1, 0);
  auto trackObject = [](int t) { return static_cast<int32_t>(GetU16(GetTrackEntry(kRootFolder, t) + 6)); };
  struct Row {
    int32_t second;  // the object on the track after the stereo track
    int added;
  } rows[] = {
      {left, 1},  // the right half goes between them
      {odd, 0},   // the next track is itself a right half
      {right, 0}, // already in place
  };
  for (const Row& r : rows) {
    const int before = GetTrackCount(kRootFolder);
    SetTrackInstrument(kRootFolder, 1, stereo);
    SetTrackInstrument(kRootFolder, 2, r.second);
    EXPECT_EQ(CompleteSplitStereoTracks(), r.added) << r.second;
    EXPECT_EQ(GetTrackCount(kRootFolder), before + r.added);
    EXPECT_EQ(trackObject(1), stereo);
    EXPECT_EQ(trackObject(2), r.added ? right : r.second);
    if (r.added) {
      EXPECT_EQ(trackObject(3), r.second) << "the old second track moved down";
      int count = 0;
      const updates::UpdateMessage* m = updates::PostedMessages(&count);
      bool posted = false;
      for (int i = 0; i < count; ++i) posted = posted || m[i].code == 135;
      EXPECT_TRUE(posted) << "the track list changed";
      EXPECT_EQ(CompleteSplitStereoTracks(), 0) << "a second pass adds nothing";
    }
  }
}

TEST_F(AudioReconcileTest, AFolderGetsAtMostTwentyOneRightHalves) {
  UpgradeAudioConfig(2);
  for (int i = 0; i < 4; ++i) AddObject(2, kMonoTrack, i);
  AddObject(2, kStereoTrack, 1);
  Put32(Object(kStereoTrack, 1, 2) + ObjField::Capabilities, 0x200);
  const int32_t stereo = Env(2, kStereoTrack, 1);
  const int32_t right = Env(2, kMonoTrack, 3);
  // 22 tracks of the stereo object: each one wants its right half behind it.
  while (GetTrackCount(kRootFolder) < 22) InsertTrack(kRootFolder, GetTrackCount(kRootFolder) + 1, 0);
  while (GetTrackCount(kRootFolder) > 22) RemoveTrack(kRootFolder, GetTrackCount(kRootFolder));
  for (int t = 1; t <= 22; ++t) SetTrackInstrument(kRootFolder, t, stereo);
  EXPECT_EQ(CompleteSplitStereoTracks(), 21);
  EXPECT_EQ(GetTrackCount(kRootFolder), 43);
  auto trackObject = [](int t) { return static_cast<int32_t>(GetU16(GetTrackEntry(kRootFolder, t) + 6)); };
  for (int t = 1; t <= 42; ++t) EXPECT_EQ(trackObject(t), t % 2 ? stereo : right) << t;
  EXPECT_EQ(trackObject(43), stereo) << "the last one is past the limit";
}

TEST_F(AudioReconcileTest, InsertsAreBoundToTheDevicesPlugInsOrMarkedMissing) {
  gInfo = {{1, 8}, {3, 2}, {9, 2}, {15, 3}};
  ASSERT_EQ(OpenAudioDevice(9), 0);
  PrepareSongAudio();
  Alerts();
  AudioDevice* d = GetAudioDevice(9);
  std::vector<uint8_t> mono, stereo = Entry(0, "Wide", kTembCode, 5, 2, 2);
  for (const auto& e : {Entry(0, "Delay", kTembCode, 7, 1, 1, 0x00123400), Entry(1, "Chorus", kTembCode, 8, 1, 2),
                        Entry(2, "Last", kTembCode, 9, 1, 1, 0x04000000)})
    mono.insert(mono.end(), e.begin(), e.end());
  d->monoPlugIns = mono.data();
  d->monoPlugInCount = 3;
  d->stereoPlugIns = stereo.data();
  d->stereoPlugInCount = 1;
  // One insert on each track, behind the track's sends.
  struct Row {
    const char* name;
    uint32_t id;
    int in, out, stored;
    int number, attribute;
  } rows[] = {
      {"Delay", 7, 1, 1, 0, 0, 100},   // found with its format
      {"Chorus", 8, 1, 2, 0, 1, 101},  // a mono input: the mono list
      {"Delay", 7, 1, 2, 0, 2, -1},    // there in another format only: the list length less the trailing entry
      {"Gone", 99, 1, 1, 0, 2, -1},    // not there
      {"Wide", 5, 2, 2, 0, 0, 100},    // a stereo input: the stereo list
      {"Empty", 7, 1, 1, -1, -1, 0},   // an empty slot is left alone
  };
  for (int i = 0; i < 6; ++i) {
    const Row& r = rows[i];
    Object(kMonoTrack, i)[ObjField::UseMark] = 1;
    ASSERT_NE(GetAudioObjByType(Object(kMonoTrack, i), kSendRec, 0), nullptr);
    std::vector<uint8_t> ins = Insert(0, r.name, kTembCode, r.id, r.in, r.out);
    Put16(ins.data() + 12, static_cast<uint16_t>(r.stored));
    Put32(ins.data() + 44, 0x00ABCD00 | 0x01);
    // The first two refer to a mono bus (there is none) and an output.
    if (i < 2) {
      ins[40] = static_cast<uint8_t>(i == 0 ? 5 : 4);
      ins[41] = static_cast<uint8_t>(i);
    }
    ASSERT_NE(InsertAudioRecord(Block(), Object(kMonoTrack, i), ins.data()), nullptr);
  }
  CheckPluginAvailability(d, Block());
  EXPECT_EQ(GetAudioObjByType(Object(kMonoTrack, 0), kInsertRec, 0)[40], 0) << "a missing object is forgotten";
  EXPECT_EQ(GetAudioObjByType(Object(kMonoTrack, 1), kInsertRec, 0)[40], 4) << "an existing one is kept";
  EXPECT_EQ(GetAudioObjByType(Object(kMonoTrack, 1), kInsertRec, 0)[41], 1);
  for (int i = 0; i < 6; ++i) {
    const uint8_t* ins = GetAudioObjByType(Object(kMonoTrack, i), kInsertRec, 0);
    ASSERT_NE(ins, nullptr);
    EXPECT_EQ(Get16(ins + 12), rows[i].number) << i;
    EXPECT_EQ(Get16(ins + 42), rows[i].attribute) << i;
  }
  // On an ASIO device the insert keeps its own middle flag bits.
  EXPECT_EQ(GetU32(GetAudioObjByType(Object(kMonoTrack, 0), kInsertRec, 0) + 44), 0x00ABCD00u);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][ASIO:|Plug-In|\"Delay\"|of type mono-stereo|not available!][OK]",
                                                "[1][ASIO:|Plug-In|\"Gone\"|not available!][OK]"}));
  // A "DAE " device counts its trailing entries among the available ones;
  // a list of trailing entries only leaves none available.
  struct Case {
    int kind;
    int count;
    int want;
  } cases[] = {{0, 3, 3}, {1, 3, 2}, {1, 1, 0}};
  for (const Case& c : cases) {
    AudioDevice other;
    other.kind = static_cast<int16_t>(c.kind);
    other.monoPlugIns = c.count == 3 ? mono.data() : mono.data() + 2 * 132;
    other.monoPlugInCount = static_cast<int16_t>(c.count);
    CheckPluginAvailability(&other, Block());
    EXPECT_EQ(Get16(GetAudioObjByType(Object(kMonoTrack, 3), kInsertRec, 0) + 12), c.want) << c.kind << " " << c.count;
  }
  Alerts();
  // Objects not in use keep their missing plug-ins quiet; no device, nothing.
  for (int i = 0; i < 6; ++i) Object(kMonoTrack, i)[ObjField::UseMark] = 0;
  CheckPluginAvailability(d, Block());
  CheckPluginAvailability(nullptr, Block());
  EXPECT_TRUE(Alerts().empty());
  d->monoPlugIns = d->stereoPlugIns = nullptr;
  d->monoPlugInCount = d->stereoPlugInCount = 0;
}

TEST(SamePluginTest, AnEntryIsTheInsertsPlugInByItsCodesAndIdentifier) {
  auto record = [](uint32_t vendor, uint32_t f32, uint32_t f36, int in, int out, uint8_t id0, uint8_t id15) {
    std::vector<uint8_t> r(132, 0);
    Put16(r.data() + 2, kInsertRec);
    r[14] = static_cast<uint8_t>(in);
    r[15] = static_cast<uint8_t>(out);
    Put32(r.data() + 28, vendor);
    Put32(r.data() + 32, f32);
    Put32(r.data() + 36, f36);
    r[52] = id0;
    r[67] = id15;
    return r;
  };
  const auto insert = record(kTembCode, 1, 7, 1, 1, 0x11, 0x22);
  struct Row {
    std::vector<uint8_t> entry;
    bool withFormat, want;
    const char* what;
  } rows[] = {
      {record(kTembCode, 1, 7, 1, 1, 0x11, 0x22), true, true, "the same identifier"},
      {record(kTembCode, 1, 7, 1, 1, 0, 0), true, true, "no identifier, a type id"},
      {record(kTembCode, 1, 7, 1, 1, 0x12, 0x22), true, false, "the first identifier byte differs"},
      {record(kTembCode, 1, 7, 1, 1, 0x11, 0x23), true, false, "the last identifier byte differs"},
      {record(kTembCode, 1, 7, 1, 2, 0x11, 0x22), true, false, "another format"},
      {record(kTembCode, 1, 7, 1, 2, 0x11, 0x22), false, true, "another format, not asked"},
      {record(kTembCode, 1, 7, 2, 1, 0x11, 0x22), true, false, "another input format"},
      {record(kTembCode + 1, 1, 7, 1, 1, 0x11, 0x22), true, false, "another vendor"},
      {record(kTembCode, 2, 7, 1, 1, 0x11, 0x22), true, false, "field 32"},
      {record(kTembCode, 1, 8, 1, 1, 0x11, 0x22), true, false, "field 36"},
  };
  for (const Row& r : rows) EXPECT_EQ(SamePlugin(insert.data(), r.entry.data(), r.withFormat), r.want) << r.what;
  // Vendor code 2 needs the identifier even without one in the entry; so
  // does a type id of 0.
  EXPECT_FALSE(SamePlugin(record(2, 1, 7, 1, 1, 0x11, 0).data(), record(2, 1, 7, 1, 1, 0, 0).data(), true));
  EXPECT_TRUE(SamePlugin(record(2, 1, 7, 1, 1, 0, 0).data(), record(2, 1, 7, 1, 1, 0, 0).data(), true));
  EXPECT_FALSE(SamePlugin(record(5, 1, 0, 1, 1, 0x11, 0).data(), record(5, 1, 0, 1, 1, 0, 0).data(), true));
  // The entry's identifier counts from its first byte.
  EXPECT_FALSE(SamePlugin(record(5, 1, 7, 1, 1, 0, 0x22).data(), record(5, 1, 7, 1, 1, 0x11, 0).data(), true));
  auto other = insert;
  Put16(other.data() + 2, kSendRec);
  EXPECT_FALSE(SamePlugin(other.data(), rows[0].entry.data(), true)) << "no insert";
}

TEST_F(AudioReconcileTest, FiftyOneMissingPlugInsGiveFiftyAlerts) {
  gInfo = {{1, 24}, {3, 2}, {15, 3}};
  ASSERT_EQ(OpenAudioDevice(9), 0);
  PrepareSongAudio();
  Alerts();
  // Three inserts on each of the first 17 objects, all in use.
  int made = 0;
  for (int s = 0; made < 51 && s < Get16(Block() + ConfigField::SlotCount); ++s) {
    uint8_t* o = GetAudioObjBySlot(Block(), s);
    if (!o) continue;
    const int type = Get16(o + 2), index = Get16(o + 4);
    o[ObjField::UseMark] = 1;
    for (int k = 0; k < 3 && made < 51; ++k, ++made) {
      const std::string name = "P" + std::to_string(made);
      std::vector<uint8_t> ins = Insert(k, name.c_str(), kTembCode, 1000 + made, 2, 2);
      ASSERT_NE(InsertAudioRecord(Block(), Object(type, index), ins.data()), nullptr) << made;
    }
  }
  ASSERT_EQ(made, 51);
  CheckPluginAvailability(GetAudioDevice(9), Block());
  const std::vector<std::string> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 50u);
  EXPECT_EQ(alerts.front(), "[1][ASIO:|Plug-In|\"P0\"|not available!][OK]");
  EXPECT_EQ(alerts.back(), "[1][ASIO:|Plug-In|\"P49\"|not available!][OK]");
}

}  // namespace
