/*
 * Checks the channel records of an ASIO device against a fake engine made of lambdas. Each fixture
 * test describes the device in gInfo and gQuery, opens it, then changes levels, pans, routes,
 * sends, inputs or recording through the records. The lambdas write the engine calls they get into
 * gCalls as short strings, so the tests compare the order and number of calls, mostly to show that
 * an unchanged value is not sent twice. The maps are copied when engine and tracks are created, so
 * they must be filled before Open().
 */
#include "kestrom/audio/ChannelRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/SongBlock.h"

// Both structs stand outside the unnamed namespace because the engine link's function types name
// them; inside it they would be different types and the lambdas would not fit.
struct AudioEngine {
  std::map<int32_t, int32_t> info;
};
struct AudioTrackHandle {
  int index;
  std::map<int32_t, int32_t> query;
};

namespace {

std::vector<std::string> gCalls;
std::map<int32_t, int32_t> gInfo;
std::map<int32_t, int32_t> gQuery;
// Only the volume, pan, levels, output level and bus levels lambdas return this; route, send,
// input and record calls answer 0 whatever it holds.
int32_t gRefuse = 0;  // what the engine answers level calls
std::vector<AudioTrackHandle*> gTracks;

// Builds one line of the call log, the values parted by single blanks: S("volume", {0, 90}) gives
// "volume 0 90".
std::string S(const char* name, std::initializer_list<int> v) {
  std::string s = name;
  for (int x : v) s += " " + std::to_string(x);
  return s;
}

class ChannelRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gRefuse = 0;
    gQuery.clear();
    kestrom::test::RecordAlerts(true);
    EngineLink& l = AudioEngineLink();
    // Drops functions set by an earlier test. A test that needs a further one, such as
    // SetInputLevels or TrackSetMode, adds it after SetUp and before Open().
    l = EngineLink{};
    l.CreateAsioDriver = [] {
      auto* e = new AudioEngine;
      e->info = gInfo;
      return e;
    };
    l.Destroy = [](AudioEngine* e) { delete e; };
    // A code the test did not set answers 0. Asking count() first keeps operator[] from adding
    // entries to the map.
    l.GetInfo = [](AudioEngine* e, int32_t code) { return e->info.count(code) ? e->info[code] : 0; };
    l.CreateTrack = [](AudioEngine*, int32_t i) {
      auto* t = new AudioTrackHandle{i, gQuery};
      // Destroy deletes only the engine, so the tracks are collected here for TearDown to delete.
      gTracks.push_back(t);
      return t;
    };
    l.TrackQuery = [](AudioTrackHandle* t, int32_t code) { return t->query.count(code) ? t->query[code] : 0; };
    l.TrackSetVolume = [](AudioTrackHandle* t, int32_t v) {
      gCalls.push_back(S("volume", {t->index, v}));
      return gRefuse;
    };
    l.TrackSetPan = [](AudioTrackHandle* t, int32_t v) {
      gCalls.push_back(S("pan", {t->index, v}));
      return gRefuse;
    };
    l.TrackRoute = [](AudioTrackHandle* t, int32_t a, int32_t b) {
      gCalls.push_back(S("route", {t->index, a, b}));
      return 0;
    };
    l.SetLevels = [](AudioEngine*, int32_t k, int32_t i, int32_t a, int32_t b) {
      gCalls.push_back(S("levels", {k, i, a, b}));
      return gRefuse;
    };
    l.SetOutputLevel = [](AudioEngine*, int32_t i, int32_t v) {
      gCalls.push_back(S("output level", {i, v}));
      return gRefuse;
    };
    l.SetBusLevels = [](AudioEngine*, int32_t i, int32_t a, int32_t b) {
      gCalls.push_back(S("bus levels", {i, a, b}));
      return gRefuse;
    };
    l.TrackSetSendLevels = [](AudioTrackHandle* t, int32_t s, int32_t v) {
      gCalls.push_back(S("send level", {t->index, s, v}));
      return 0;
    };
    l.TrackSetInput = [](AudioTrackHandle* t, int32_t v) {
      gCalls.push_back(S("input", {t->index, v}));
      return 0;
    };
    l.TrackSetRecordEnable = [](AudioTrackHandle* t, int32_t v) {
      gCalls.push_back(S("record", {t->index, v}));
      return 0;
    };
    std::memset(PrefsBlock(), 0, kPrefsSize);
  }
  void TearDown() override {
    // Shutdown comes first, while the link's functions and the tracks that the records point to
    // still exist.
    ShutdownAudio();
    for (AudioTrackHandle* t : gTracks) delete t;
    gTracks.clear();
    AudioEngineLink() = EngineLink{};
    // SetUp does not clear gInfo, so this is what keeps one test's device from reaching the next.
    gInfo.clear();
    kestrom::test::RecordAlerts(false);
  }
  void Open() {
    // A failed ASSERT in a helper leaves only the helper; the calling test would go on without a
    // device.
    ASSERT_EQ(OpenAudioDevice(kKindAsio), 0);
    // Calls made while opening are dropped, so the expected lists hold only what the test itself
    // causes.
    gCalls.clear();
  }
};

TEST(LevelPanLawTest, TheSidesFallWithThePanAwayFromThem) {
  // Below 64 the right side is level * pan / 64, above it the left side is level * (127 - pan) /
  // 64, both rounded down: 90 * 63 / 64 gives 88, 127 * 31 / 64 gives 61. At 64 both sides keep
  // the full level, and a level with bit 0x80 set is silent.
  struct Row {
    int level, pan, left, right;
  } rows[] = {{90, 64, 90, 90}, {90, 0, 90, 0}, {90, 127, 0, 90}, {90, 63, 90, 88},
              {90, 65, 87, 90}, {0x80 | 90, 64, 0, 0}, {127, 96, 61, 127}};
  for (const Row& r : rows) {
    // -1 is no expected result, so a side left unwritten fails the row.
    int l = -1, rt = -1;
    LevelPanLaw(r.level, r.pan, &l, &rt);
    EXPECT_EQ(l, r.left) << r.level << "/" << r.pan;
    EXPECT_EQ(rt, r.right) << r.level << "/" << r.pan;
  }
}

TEST_F(ChannelRecordsTest, RecordsAreMadePerChannelWithTheirDefaultsAndFlags) {
  gInfo = {{1, 3}, {2, 2}, {3, 2}, {49, 1}, {4, 2}, {28, 1}};
  gQuery = {{258, 1}, {262, 1}, {259, 1}};
  Open();
  int n = 0;
  ChannelRec* tracks = DeviceChannelRecs(kKindAsio, 0, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(GetDeviceChannelRec(kKindAsio, 3), nullptr);
  EXPECT_EQ(GetDeviceChannelRec(11, 0), nullptr);
  EXPECT_EQ(tracks[0].next, &tracks[1]);
  EXPECT_EQ(tracks[2].next, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(tracks[i].engineTrack, nullptr);
    EXPECT_EQ(tracks[i].input, i < 2 ? i : -3) << "input = index below the input count";
    EXPECT_EQ(tracks[i].level, 255);
    EXPECT_EQ(tracks[i].output, -3);
    // A track's flags start from the device's capability flags, with the track's own bits added.
    const uint32_t want = GetAudioDevice(kKindAsio)->capabilityFlags | 0x2000 | 0x20000 | 0x200 | 0x2 | 0x8000 | 0x80;
    EXPECT_EQ(tracks[i].flags, want) << i;
  }
  ChannelRec* buses = DeviceChannelRecs(kKindAsio, 5, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(buses[0].busMode, -1);
  // The mask looks at 0x8000, 0x2000, 0x40 and 0x20 together; 0xA040 means that all but 0x20 are
  // set.
  EXPECT_EQ(buses[0].flags & 0xA060, 0xA040u) << "0x20 taken away again on a device with two outputs";
  ChannelRec* instruments = DeviceChannelRecs(kKindAsio, 3, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(instruments[0].active, 255);
  EXPECT_TRUE(instruments[0].flags & 0x08000000);
  CloseAudioDevice(kKindAsio);
  EXPECT_EQ(DeviceChannelRecs(kKindAsio, 0, &n), nullptr);
}

TEST_F(ChannelRecordsTest, ParametersReachTheEngineOnceAndRefusalsAreTriedAgain) {
  gInfo = {{1, 1}, {3, 2}, {49, 1}, {4, 1}};
  Open();
  ChannelRec* track = GetDeviceChannelRec(kKindAsio, 0);
  track->paramCallback(track, kParamLevel, 90);
  track->paramCallback(track, kParamLevel, 90);
  track->paramCallback(track, kParamPan, 64);
  ChannelRec* instrument = DeviceChannelRecs(kKindAsio, 3, nullptr);
  // An instrument has no separate pan call: level and pan go out together as a left and right
  // pair. Pan 63 at level 90 therefore sends 90 and 88, and repeating it sends nothing.
  instrument->paramCallback(instrument, kParamLevel, 90);
  instrument->paramCallback(instrument, kParamPan, 63);
  instrument->paramCallback(instrument, kParamPan, 63);
  ChannelRec* output = DeviceChannelRecs(kKindAsio, 4, nullptr);
  output->paramCallback(output, kParamLevel, 0xF0);  // negative: 0
  EXPECT_EQ(gCalls, (std::vector<std::string>{"volume 0 90", "pan 0 64", "levels 3 0 90 90", "levels 3 0 90 88",
                                              "output level 0 0"}));
  // A refused level is sent again next time.
  gCalls.clear();
  gRefuse = -10003;
  // The refused 80 is not kept as sent, so the second call goes out again. That one is accepted,
  // so the third is held back: two calls for three settings.
  output->paramCallback(output, kParamLevel, 80);
  gRefuse = 0;
  output->paramCallback(output, kParamLevel, 80);
  output->paramCallback(output, kParamLevel, 80);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"output level 0 80", "output level 0 80"}));
}

TEST_F(ChannelRecordsTest, SwitchingSoftwareMonitoringSendsTheInputLevelsAgain) {
  gInfo = {{1, 1}, {2, 2}, {3, 2}, {4, 1}};
  AudioEngineLink().SetInputLevels = [](AudioEngine*, int32_t i, int32_t a, int32_t b) {
    gCalls.push_back(S("input levels", {i, a, b}));
    return 0;
  };
  Open();
  int n = 0;
  ChannelRec* inputs = DeviceChannelRecs(kKindAsio, 1, &n);
  ASSERT_EQ(n, 2);
  // The lowest level above 0, and 0.
  inputs[0].paramCallback(&inputs[0], kParamLevel, 1);
  inputs[1].paramCallback(&inputs[1], kParamLevel, 0);
  gCalls.clear();
  inputs[0].paramCallback(&inputs[0], kParamLevel, 1);
  EXPECT_TRUE(gCalls.empty()) << "an unchanged level is not sent";
  // Forgetting sets the stored level to 255, which differs from the next level set, so the same 1
  // is sent again. The stored 0 still matches, which is why only one call follows.
  ForgetInputLevels();
  EXPECT_EQ(inputs[0].level, 255);
  EXPECT_EQ(inputs[1].level, 0) << "a level of 0 is kept";
  inputs[0].paramCallback(&inputs[0], kParamLevel, 1);
  inputs[1].paramCallback(&inputs[1], kParamLevel, 0);
  ASSERT_EQ(gCalls.size(), 1u);
  // rfind with position 0 tests for a prefix; the two levels after the channel number are left
  // open.
  EXPECT_EQ(gCalls[0].rfind("input levels 0 ", 0), 0u) << gCalls[0];
}

TEST_F(ChannelRecordsTest, SendLevelsFollowTheChannelLevelOnDevicesWithRealSendLevels) {
  gInfo = {{1, 1}, {9, 1}, {10, 1}};
  Open();
  ChannelRec* track = GetDeviceChannelRec(kKindAsio, 0);
  ASSERT_TRUE(GetAudioDevice(kKindAsio)->capabilityFlags & kCapSendLevel);
  track->paramCallback(track, kParamLevel, 45);
  auto* node = new SendNode;
  // Both links are needed: the node finds its channel's level through the one, and a level change
  // finds the node through the other.
  node->channel = track;
  track->sendNodes = node;
  gCalls.clear();
  // The send is scaled by the channel level over 90: 127 * 45 / 90 gives 63, and at level 90 the
  // full 127.
  SendNodeLevel(node, 127);
  SendNodeLevel(node, 127);
  track->paramCallback(track, kParamLevel, 90);  // the send follows
  EXPECT_EQ(gCalls, (std::vector<std::string>{"send level 0 0 63", "volume 0 90", "send level 0 0 127"}));
}

TEST_F(ChannelRecordsTest, RoutingAnObjectsOutputIsSentOnlyWhenItChanges) {
  gInfo = {{1, 2}, {3, 2}};
  gQuery = {{263, 1}};  // output assignable
  Open();
  ChannelRec* track = GetDeviceChannelRec(kKindAsio, 1);
  ASSERT_TRUE(track->flags & 0x20);
  uint8_t object[124] = {};
  Put16(object + 2, kMonoTrack);
  // No object: output 0, the first pair.
  track->objectCallback(track, nullptr);
  track->objectCallback(track, nullptr);
  Put16(object + ObjField::Output, static_cast<uint16_t>(-1));
  track->objectCallback(track, object);
  // A repeated object sends nothing, so four callbacks make two routes. Output -1 routes both
  // sides to -1.
  track->objectCallback(track, object);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"route 1 0 1", "route 1 -1 -1"}));
}

TEST_F(ChannelRecordsTest, RecordingStartsAndStopsOnATrackThatCanRecord) {
  gInfo = {{1, 1}, {2, 2}};
  gQuery = {{258, 1}};
  Open();
  ChannelRec* track = GetDeviceChannelRec(kKindAsio, 0);
  EXPECT_EQ(StartTrackRecording(track), 1);
  EXPECT_EQ(GetAudioDevice(kKindAsio)->armedChannels, 1u);
  // Starting a running track still answers 1 but makes no engine call, while stopping a stopped
  // one answers 0. The input is sent before recording is switched on.
  EXPECT_EQ(StartTrackRecording(track), 1);
  EXPECT_EQ(StopTrackRecording(track), 1);
  EXPECT_EQ(StopTrackRecording(track), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"input 0 0", "record 0 1", "record 0 0"}));
  track->flags &= ~0x200u;
  EXPECT_EQ(StartTrackRecording(track), 0) << "a track without recording does not start";
  track->armed = 1;
  track->takeMark = 5;
  EXPECT_FALSE(ClearTakeMarkIfArmed(track));
  track->armed = 0;
  // The mark is set anew so that this check does not depend on what the armed call left. An
  // unarmed record answers true and still has its mark.
  track->takeMark = 5;
  EXPECT_TRUE(ClearTakeMarkIfArmed(track));
  EXPECT_TRUE(HasTakeMark(track));
}

}  // namespace

// An object's input reaches its track as an input channel: a mono object's
// as it stands, a pair's (stereo objects, and mono objects recording a
// stereo pair in input mode 1) as the pair's left channel, the right track
// of a stereo object on the pair's right channel.
TEST_F(ChannelRecordsTest, AnObjectsInputAndInputModeBecomeTheTracksInputChannel) {
  gInfo = {{1, 4}, {2, 2}};
  gQuery = {{258, 1}, {262, 1}};
  AudioEngineLink().TrackSetMode = [](AudioTrackHandle* t, int32_t m) {
    gCalls.push_back(S("mode", {t->index, m}));
    return 0;
  };
  Open();
  // For a pair, want is 2 * input, plus 1 on the odd track of a stereo object: stereo input 1
  // gives 2 on track 2 and 3 on track 3. Mono input 1 in mode 1 gives 2, but stays 1 when the
  // track lacks flag 0x80.
  struct Row {
    int type, input, mode, track;
    bool modeFlag;
    int want;
  } rows[] = {
      {kMonoTrack, 0, 0, 0, true, 0},   {kMonoTrack, 1, 0, 1, true, 1},   {kMonoTrack, 1, 0, 3, true, 1},
      {kMonoTrack, 0, 1, 0, true, 0},   {kMonoTrack, 1, 1, 2, true, 2},   {kMonoTrack, 1, 1, 2, false, 1},
      {kMonoTrack, 0, 2, 0, true, 0},   {kMonoTrack, 1, 3, 1, true, 1},   {kStereoTrack, 0, 0, 0, true, 0},
      {kStereoTrack, 0, 0, 1, true, 1}, {kStereoTrack, 1, 0, 3, true, 3}, {kStereoTrack, 1, 0, 2, true, 2},
      {kMonoTrack, -1, 0, 1, true, -1},
  };
  for (const Row& w : rows) {
    ChannelRec* track = GetDeviceChannelRec(kKindAsio, w.track);
    ASSERT_NE(track, nullptr);
    if (w.modeFlag)
      track->flags |= 0x80;
    else
      track->flags &= ~0x80u;
    uint8_t object[124] = {};
    Put16(object + 2, static_cast<uint16_t>(w.type));
    Put16(object + ObjField::Input, static_cast<uint16_t>(w.input));
    object[ObjField::InputMode] = static_cast<uint8_t>(w.mode);
    track->objectCallback(track, object);
    EXPECT_EQ(track->input, w.want) << "type " << w.type << " input " << w.input << " mode " << w.mode << " track "
                                    << w.track;
    if (w.modeFlag) {
      EXPECT_EQ(track->inputMode, w.mode);
    }
    // The next row starts from a record that takes any input again.
    track->input = -3;
    // 255 is none of the modes in the table, so the next row on this track finds its mode changed.
    track->inputMode = 255;
  }
  // A changed mode is sent once; a changed input while recording restarts
  // the recording on the new channel.
  ChannelRec* track = GetDeviceChannelRec(kKindAsio, 1);
  track->flags |= 0x80;
  uint8_t object[124] = {};
  Put16(object + 2, kMonoTrack);
  Put16(object + ObjField::Input, 0);
  track->objectCallback(track, object);
  ASSERT_EQ(StartTrackRecording(track), 1);
  gCalls.clear();
  Put16(object + ObjField::Input, 1);
  track->objectCallback(track, object);
  track->objectCallback(track, object);
  object[ObjField::InputMode] = 1;
  Put16(object + ObjField::Input, 0);
  // Mode 1 with input 0 is the left channel of the first pair, channel 0. The mode goes out first,
  // then recording stops, takes the new input and starts again.
  track->objectCallback(track, object);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"record 1 0", "input 1 1", "record 1 1", "mode 1 1", "record 1 0",
                                              "input 1 0", "record 1 1"}));
  EXPECT_TRUE(ChannelRestartState() & 0x80000000u) << "a changed mode asks for a restart";
  // The restart state outlives the device and the fixture, so it is put back by hand.
  ChannelRestartState() = 0;
  // Without an object the mode is 0; a track without the mode flag gets none.
  gCalls.clear();
  track->objectCallback(track, nullptr);
  ChannelRec* fixed = GetDeviceChannelRec(kKindAsio, 2);
  fixed->flags &= ~0x80u;
  // This idle track's input goes from -3 to 0 without an input call: the record only keeps it
  // until recording starts.
  fixed->objectCallback(fixed, object);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"mode 1 0"}));
  ChannelRestartState() = 0;
}
