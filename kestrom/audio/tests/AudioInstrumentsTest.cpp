#include "kestrom/audio/AudioInstruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/audio/tests/TestInstrument.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

constexpr int32_t kBeat = 0x3C000;  // one quarter note in positions
constexpr int kDevice = 2;
constexpr int kSlot = 3;  // the object's 1-based slot in its configuration
constexpr int32_t kObject = 44;

// What the services saw and answer.
struct World {
  uint8_t record[kAudioRecordFixed] = {};
  bool slotValid = true;
  TestInstrument* plugIn = nullptr;
  bool carries = false;
  int phase = 0;
  bool held = false;
  int32_t position = kBar1;
  int32_t blockStart = 10000;
  int32_t deviceLatency = 0;
  int32_t offset = 0;
  int32_t latency = 2048;
  int prefilling = -1;
  struct Scheduled {
    int32_t object, position;
    uint8_t note[12];
  };
  std::vector<Scheduled> scheduled;
  std::vector<int> stripControllers;
  uint32_t stripBits = 0;
  uint32_t redraw = 0;
  int refreshes = 0;
  int32_t cableTarget = -1;
  uint8_t env[128] = {};
  uint8_t other[128] = {};  // an object that shows no audio instrument
};
World* gWorld = nullptr;

// Samples of a position at the default tempo (120 BPM: a beat is 22050).
int32_t Samples(int32_t position) { return SamplesBetween(0, position, nullptr); }

void InstallWorld(World* w) {
  gWorld = w;
  InstrumentServices& h = InstrumentHooks();
  h = InstrumentServices{};
  h.playListCarriesMidi = [] { return gWorld->carries; };
  h.sendingPhase = [] { return gWorld->phase; };
  h.automationHeld = [] { return gWorld->held; };
  h.eventPosition = [] { return gWorld->position; };
  h.positionSamples = Samples;
  h.lengthSamples = [](int32_t position, int32_t length) { return Samples(position + length) - Samples(position); };
  h.deviceLatency = [](int) { return gWorld->deviceLatency; };
  h.engineOffset = [](int) { return gWorld->offset; };
  h.blockStart = [](int) { return gWorld->blockStart; };
  h.audioLatency = [] { return gWorld->latency; };
  h.prefillingDevice = [] { return gWorld->prefilling; };
  h.configObject = [](int device, int slot, bool* valid) -> uint8_t* {
    *valid = device == kDevice && slot == kSlot && gWorld->slotValid;
    return *valid ? gWorld->record : nullptr;
  };
  h.plugInOf = [](int, const uint8_t*) -> AudioInstrumentPlugIn* { return gWorld->plugIn; };
  h.scheduleNoteOff = [](int32_t object, int32_t position, const uint8_t* note) {
    World::Scheduled s{object, position, {}};
    std::memcpy(s.note, note, 12);
    gWorld->scheduled.push_back(s);
    return true;
  };
  h.applyStripController = [](uint8_t*, int, uint8_t*, const uint8_t* cell) {
    gWorld->stripControllers.push_back(cell[5] & 0x7F);
    return gWorld->stripBits;
  };
  h.addRedrawBits = [](uint8_t*, uint32_t bits) { gWorld->redraw |= bits; };
  h.followCable = [](int32_t) { return gWorld->cableTarget; };
  h.envObject = [](int32_t number) -> uint8_t* {
    return number == kObject ? gWorld->env : number == kObject + 4 ? gWorld->other : nullptr;
  };
  h.refreshChannels = [](int) { ++gWorld->refreshes; };
}

void MakeAudioObject(uint8_t* env, int midiChannel, int port) {
  env[EnvField::Type] = kAudioEnvType;
  env[AudioEnvField::Device] = kDevice;
  env[AudioEnvField::Slot] = kSlot;
  env[EnvField::MidiChannel] = static_cast<uint8_t>(midiChannel);
  env[EnvField::Port] = static_cast<uint8_t>(port);
}

// An event's cells: its head and, for a note with a length, the length cell.
struct Cells {
  uint8_t bytes[12] = {};
  Cells(int32_t position, uint8_t status, uint8_t data1, uint8_t data2, int32_t length = 0) {
    Put32(bytes, static_cast<uint32_t>(position & ~0xFF) | status);
    bytes[4] = data2;
    bytes[5] = data1;
    Put32(bytes + 6, length > 0 ? (0u - static_cast<uint32_t>(length)) & 0xFFFFFF00u : 0x7F000000u);
  }
};

class AudioInstrumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put16(w_.record + ConfigField::Type, static_cast<uint16_t>(kMonoInstrument));
    w_.plugIn = &plugIn_;
    MakeAudioObject(w_.env, 5, 7);
    w_.other[EnvField::Type] = 0;  // a MIDI instrument
    InstallWorld(&w_);
    SelectAudioInstrument(kObject + 4, false);  // no selection left from before
    w_.refreshes = 0;
    plugIn_.inputs.clear();
  }
  void TearDown() override { InstrumentHooks() = InstrumentServices{}; }
  void Send(const Cells& c) { SendMidiToAudioInstrument(c.bytes, w_.env, kObject); }

  World w_;
  TestInstrument plugIn_;
};

TEST_F(AudioInstrumentsTest, ControllersOfTheMixerGoToTheStripAndTheOthersToThePlugIn) {
  struct Case {
    uint8_t status, data1;
    bool toPlugIn, toStrip;
  } cases[] = {
      {0xB0, 7, false, true},    // volume: the strip
      {0xB0, 10, false, true},   // pan
      {0xB0, 3, false, true},
      {0xB0, 25, false, true},
      {0xB0, 64, true, false},   // sustain: the plug-in
      {0xB0, 0, true, false},
      {0xB0, 1, true, false},
      {0xB0, 6, true, false},
      {0xB0, 11, true, false},
      {0xB0, 24, true, false},
      {0x90, 60, true, false},   // notes, program changes and bends: the plug-in
      {0x80, 60, true, false},
      {0xC0, 0, true, false},
      {0xE0, 0, true, false},
      {0x70, 0x63, false, true},  // the mixer's own event
      {0x70, 0x10, false, false},
      {0xF0, 0, false, false},   // system messages: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << int{c.status} << " data " << int{c.data1});
    plugIn_.inputs.clear();
    w_.stripControllers.clear();
    Send(Cells(kBar1 + kBeat, c.status, c.data1, 100));
    EXPECT_EQ(plugIn_.inputs.size(), c.toPlugIn ? 1u : 0u);
    EXPECT_EQ(w_.stripControllers.size(), c.toStrip ? 1u : 0u);
  }
  // The strip's change bits become the object's redraw bits; held
  // automation and the third chase phase keep the strip as it is.
  w_.stripBits = 0x12;
  Send(Cells(kBar1, 0xB0, 7, 90));
  EXPECT_EQ(w_.redraw, 0x12u);
  w_.stripControllers.clear();
  w_.held = true;
  Send(Cells(kBar1, 0xB0, 7, 90));
  w_.held = false;
  w_.phase = 3;
  Send(Cells(kBar1, 0xB0, 7, 90));
  EXPECT_TRUE(w_.stripControllers.empty());
}

TEST_F(AudioInstrumentsTest, TheMessageTakesTheObjectsChannelAndPortAndProgramsTheirSecondByte) {
  Send(Cells(kBar1, 0x93, 60, 100));
  Send(Cells(kBar1, 0xC0, 12, 33));  // program 33 (bank byte 12)
  Send(Cells(kBar1, 0xD0, 0, 70));   // channel pressure 70
  ASSERT_EQ(plugIn_.inputs.size(), 3u);
  EXPECT_EQ(plugIn_.inputs[0].status, 0x95);
  EXPECT_EQ(plugIn_.inputs[0].data1, 60);
  EXPECT_EQ(plugIn_.inputs[0].data2, 100);
  EXPECT_EQ(plugIn_.inputs[0].port, 7);
  EXPECT_EQ(plugIn_.inputs[1].status, 0xC5);
  EXPECT_EQ(plugIn_.inputs[1].data1, 33);
  EXPECT_EQ(plugIn_.inputs[2].status, 0xD5);
  EXPECT_EQ(plugIn_.inputs[2].data1, 70);
  EXPECT_EQ(plugIn_.inputIndexes[0], kSlot);
  // A negative object channel keeps the event's own; continuation cells
  // and objects that are no instrument get nothing.
  w_.env[EnvField::MidiChannel] = 0xFF;
  Send(Cells(kBar1, 0x93, 61, 100));
  EXPECT_EQ(plugIn_.inputs.back().status, 0x93);
  plugIn_.inputs.clear();
  Cells continuation(kBar1, 0x90, 60, 100);
  Put32(continuation.bytes, 0x80001234u);
  Send(continuation);
  Put16(w_.record + ConfigField::Type, static_cast<uint16_t>(kMonoOutput));
  Send(Cells(kBar1, 0x90, 60, 100));
  Put16(w_.record + ConfigField::Type, static_cast<uint16_t>(kStereoInstrument));
  w_.slotValid = false;
  Send(Cells(kBar1, 0x90, 60, 100));
  EXPECT_TRUE(plugIn_.inputs.empty());
}

TEST_F(AudioInstrumentsTest, TheTimeStampIsThePositionInSamplesFromTheBlockStartAndLateNotesAreDropped) {
  const int32_t bar2 = kBar1 + 4 * kBeat;
  const int32_t s2 = Samples(bar2);  // 40 beats before bar 1, and 4 more
  ASSERT_EQ(s2, 44 * 22050);
  struct Case {
    int32_t position, blockStart, deviceLatency, offset, latency;
    int prefilling;
    int32_t stamp;  // or kStampNow / kStampUnplaced
    bool delivered;
  } cases[] = {
      {bar2, 100000, 0, 0, 2048, -1, s2 - 100000, true},
      {bar2, s2 - 80000, 512, -88200, 2048, -1, 0, false},  // below the latency
      {bar2, s2 - 100000, 512, -88200, 2048, -1, 100000 + 512 - 88200, true},
      {bar2, s2 - 2048, 0, 0, 2048, -1, 2048, true},           // exactly the latency: kept
      {bar2, s2 - 2047, 0, 0, 2048, -1, kStampNow, false},     // one sample later: dropped
      {bar2, s2 - 2047, 0, 0, 2048, kDevice, kStampNow, true},  // ... unless its device is prefilled
      {bar2, s2 - 2047, 0, 0, 2048, kDevice + 1, kStampNow, false},
      {bar2, 0, 0, 0, 2048, -1, kStampUnplaced, true},             // no block yet
      {0, 5000, 0, 0, 2048, -1, kStampUnplaced, true},             // no position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block start " << c.blockStart << " latency " << c.latency);
    plugIn_.inputs.clear();
    w_.blockStart = c.blockStart;
    w_.deviceLatency = c.deviceLatency;
    w_.offset = c.offset;
    w_.latency = c.latency;
    w_.prefilling = c.prefilling;
    w_.position = c.position;
    Send(Cells(c.position, 0x90, 60, 100));
    ASSERT_EQ(plugIn_.inputs.size(), c.delivered ? 1u : 0u);
    if (c.delivered) {
      EXPECT_EQ(plugIn_.inputs[0].time, c.stamp);
    }
  }
  // Single events on request play now, whatever their position; a note
  // with a length still gets its note-off scheduled.
  for (int phase : {4, 5}) {
    plugIn_.inputs.clear();
    w_.scheduled.clear();
    w_.phase = phase;
    w_.blockStart = s2;
    Send(Cells(bar2, 0x90, 60, 100, kBeat));
    ASSERT_EQ(plugIn_.inputs.size(), 1u);
    EXPECT_EQ(plugIn_.inputs[0].time, kStampNow);
    EXPECT_EQ(w_.scheduled.size(), 1u);
  }
}

TEST_F(AudioInstrumentsTest, ANoteWithALengthGetsItsNoteOffScheduledOrTimedOnce) {
  const int32_t at = kBar1 + 2 * kBeat, length = kBeat / 2;  // an eighth: 11025 samples
  w_.position = at;
  w_.blockStart = 1000;
  Send(Cells(at, 0x90, 64, 90, length));
  ASSERT_EQ(plugIn_.inputs.size(), 1u);
  EXPECT_EQ(plugIn_.inputs[0].noteOffTime, 0);
  ASSERT_EQ(w_.scheduled.size(), 1u);
  EXPECT_EQ(w_.scheduled[0].object, kObject);
  EXPECT_EQ(w_.scheduled[0].position, at + length);
  // The scheduled end: a note-off stamped at its own position.
  SendScheduledNoteOff(w_.scheduled[0].object, w_.scheduled[0].note);
  ASSERT_EQ(plugIn_.inputs.size(), 2u);
  EXPECT_EQ(plugIn_.inputs[1].status, 0x85);
  EXPECT_EQ(plugIn_.inputs[1].data1, 64);
  EXPECT_EQ(plugIn_.inputs[1].time, Samples(at + length) - 1000);
  EXPECT_EQ(plugIn_.inputs[1].port, 7);
  // A note-off that comes too late still ends the note, at once.
  w_.blockStart = Samples(at + length);
  SendScheduledNoteOff(w_.scheduled[0].object, w_.scheduled[0].note);
  ASSERT_EQ(plugIn_.inputs.size(), 3u);
  EXPECT_EQ(plugIn_.inputs[2].time, kStampNow);

  // A note played now because its device is prefilled carries its length.
  w_.scheduled.clear();
  w_.prefilling = kDevice;
  w_.blockStart = Samples(at);
  Send(Cells(at, 0x90, 64, 90, length));
  EXPECT_EQ(plugIn_.inputs.back().time, kStampNow);
  EXPECT_EQ(plugIn_.inputs.back().noteOffTime, 11025);
  EXPECT_TRUE(w_.scheduled.empty());
  // A note-on of velocity 0 and notes without length schedule nothing.
  w_.prefilling = -1;
  w_.blockStart = 1000;
  Send(Cells(at, 0x90, 64, 0, length));
  Send(Cells(at, 0x90, 64, 80));
  EXPECT_TRUE(w_.scheduled.empty());
}

TEST_F(AudioInstrumentsTest, WithThePlayListCarryingTheMidiOnlyTheSelectedInstrumentPlaysSingleEvents) {
  w_.carries = true;
  const int32_t at = kBar1 + kBeat, length = kBeat;
  for (int phase : {0, 3}) {
    w_.phase = phase;
    Send(Cells(at, 0x90, 60, 100, length));
  }
  EXPECT_TRUE(plugIn_.inputs.empty()) << "the song's playback goes through the play list";
  w_.phase = 4;
  Send(Cells(at, 0x90, 60, 100, length));
  EXPECT_TRUE(plugIn_.inputs.empty()) << "not the selected instrument";
  SelectAudioInstrument(kObject, false);
  w_.position = at;
  Send(Cells(at, 0x90, 60, 100, length));
  ASSERT_EQ(plugIn_.inputs.size(), 1u);
  EXPECT_EQ(plugIn_.inputs[0].time, kStampNow);
  EXPECT_EQ(plugIn_.inputs[0].noteOffTime, 22050);
  // Selected or not, the song's playback and its chase phases send nothing.
  for (int phase : {0, 3}) {
    w_.phase = phase;
    Send(Cells(at, 0x90, 60, 100, length));
  }
  w_.phase = 4;
  EXPECT_EQ(plugIn_.inputs.size(), 1u);
  EXPECT_TRUE(w_.scheduled.empty());
  // Controllers of the mixer still go to the strip.
  Send(Cells(at, 0xB0, 7, 100));
  EXPECT_EQ(w_.stripControllers.size(), 1u);
  // Another slot of the same device is not the selected instrument.
  InstrumentHooks().configObject = [](int, int, bool* valid) -> uint8_t* {
    *valid = true;
    return gWorld->record;
  };
  w_.env[AudioEnvField::Slot] = kSlot + 1;
  Send(Cells(at, 0x90, 60, 100, length));
  EXPECT_EQ(plugIn_.inputs.size(), 1u);
}

TEST_F(AudioInstrumentsTest, OneInstrumentIsSelectedAndTheOldOneIsToldAndSilenced) {
  TestInstrument second;
  SelectAudioInstrument(kObject, false);
  EXPECT_EQ(plugIn_.selects, 1);
  EXPECT_EQ(w_.refreshes, 1);
  int device = 0, slot = 0;
  SelectedAudioInstrument(&device, &slot);
  EXPECT_EQ(device, kDevice);
  EXPECT_EQ(slot, kSlot);
  // The same again changes nothing and refreshes only when forced.
  SelectAudioInstrument(kObject, false);
  EXPECT_EQ(w_.refreshes, 1);
  SelectAudioInstrument(kObject, true);
  EXPECT_EQ(w_.refreshes, 2);
  EXPECT_EQ(plugIn_.selects, 1);
  // Another slot with another plug-in: the old one is deselected.
  w_.env[AudioEnvField::Slot] = kSlot;
  w_.plugIn = &second;
  InstrumentHooks().configObject = [](int, int slot, bool* valid) -> uint8_t* {
    *valid = true;
    return slot == kSlot || slot == kSlot + 1 ? gWorld->record : nullptr;
  };
  w_.env[AudioEnvField::Slot] = kSlot + 1;
  SelectAudioInstrument(kObject, false);
  EXPECT_EQ(plugIn_.deselects, 1);
  EXPECT_EQ(second.selects, 1);
  // An object without an audio instrument: all notes off on the channel
  // of the selected one, and no selection.
  SelectAudioInstrument(kObject + 4, false);
  SelectedAudioInstrument(&device, &slot);
  EXPECT_EQ(device, -1);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(SelectedInstrumentDeviceBit(), 0u);
  ASSERT_EQ(second.inputs.size(), 4u);
  const uint8_t expected[4][3] = {{0xB5, 123, 0}, {0xB5, 1, 0}, {0xB5, 64, 0}, {0xE5, 0, 64}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(second.inputs[i].status, expected[i][0]);
    EXPECT_EQ(second.inputs[i].data1, expected[i][1]);
    EXPECT_EQ(second.inputs[i].data2, expected[i][2]);
  }
  // Without the play list's MIDI the cables are followed to the instrument.
  w_.plugIn = &plugIn_;
  w_.cableTarget = kObject;
  SelectAudioInstrument(kObject + 4, false);
  SelectedAudioInstrument(&device, &slot);
  EXPECT_EQ(device, kDevice);
}

// ---- The instrument in the engine --------------------------------------------------

// The engine with the test instrument as its plug-in number 1.
class InstrumentEngine : public NullSinkDriver {
 public:
  AudioPlugInBase* CreatePlugInByNumber(int32_t number) override {
    return number == 1 ? new TestInstrument : AudioEngine::CreatePlugInByNumber(number);
  }
};

class InstrumentPlugInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put16(w_.record + ConfigField::Type, static_cast<uint16_t>(kMonoInstrument));
    MakeAudioObject(w_.env, 0, 0);
    InstallWorld(&w_);
    settings_ = EngineSettings{0, 0, 0, 8};
    e_.settings = &settings_;
    e_.driverBuffer = 1024;
    e_.requestedTracks = 2;
    ASSERT_EQ(e_.Open(), 0);
    e_.MakeOutputs();
    AudioPlugInBase* p = nullptr;
    ASSERT_EQ(e_.OpenPlugIn(&p, 1, 0, 0), 0);
    plugIn_ = static_cast<TestInstrument*>(p);
    plugIn_->engine = &e_;
    plugIn_->slot = 0;
    ASSERT_EQ(e_.InsertPlugIn(plugIn_, kInstrument, 0, 0), 0);
    e_.RouteChannel(kInstrument, 0, 0, 1);
    e_.SetLevels(kInstrument, 0, 90, 90);
    w_.plugIn = plugIn_;
    // Engine frame 0 is bar 1; the engine's prefill is the audio latency.
    w_.offset = -Samples(kBar1);
    InstrumentHooks().blockStart = [](int) { return gEngine->PartStart(); };
    gEngine = &e_;
  }
  void TearDown() override {
    e_.Stop();
    e_.RemovePlugIn(plugIn_, kInstrument, 0);
    e_.ClosePlugIn(plugIn_);
    e_.Close();
    InstrumentHooks() = InstrumentServices{};
  }
  static AudioEngine* gEngine;
  World w_;
  EngineSettings settings_{};
  InstrumentEngine e_;
  TestInstrument* plugIn_ = nullptr;
};
AudioEngine* InstrumentPlugInTest::gEngine = nullptr;

TEST_F(InstrumentPlugInTest, TheSongsNotesReachThePlugInAtTheirSamplesAndItsSoundTheOutputs) {
  EXPECT_EQ(plugIn_->inits, 1) << "opened by its number";
  w_.latency = e_.Prefill();
  ASSERT_GT(w_.latency, 0);
  // Notes from beat 2 on, at odd ticks too, with lengths; one controller.
  struct Note {
    int32_t position, length;
    uint8_t key, velocity;
  } notes[] = {
      {kBar1 + kBeat, kBeat / 2, 60, 100},
      {kBar1 + kBeat + kBeat / 2 + 7 * 256, kBeat / 4, 64, 80},
      {kBar1 + 2 * kBeat + 333 * 256, kBeat / 3, 67, 127},
      {kBar1 + 3 * kBeat + 1 * 256, kBeat, 72, 64},
  };
  struct Due {
    int32_t position;
    bool off;
    const Note* note;
    World::Scheduled scheduled;
  };
  std::vector<Due> due;
  for (const Note& n : notes) due.push_back({n.position, false, &n, {}});
  e_.Prepare();
  e_.Start();
  e_.StartStreaming(0);
  const int32_t frames = Samples(kBar1 + 5 * kBeat) - Samples(kBar1);
  std::vector<float> left;
  while (static_cast<int32_t>(left.size()) < frames) {
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    // The sequencer sends what falls before the next part's reach, in the
    // order of the positions.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.position < b.position; });
    const int32_t reach = e_.PartStart() + w_.latency + e_.driverBuffer;
    for (size_t i = 0; i < due.size();) {
      if (Samples(due[i].position) + w_.offset >= reach) {
        ++i;
        continue;
      }
      const Due d = due[i];
      due.erase(due.begin() + static_cast<long>(i));
      w_.position = d.position;
      if (d.off) {
        SendScheduledNoteOff(d.scheduled.object, d.scheduled.note);
        continue;
      }
      const size_t before = w_.scheduled.size();
      SendMidiToAudioInstrument(Cells(d.position, 0x90, d.note->key, d.note->velocity, d.note->length).bytes, w_.env,
                                kObject);
      ASSERT_EQ(w_.scheduled.size(), before + 1);
      due.push_back({w_.scheduled.back().position, true, d.note, w_.scheduled.back()});
      std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.position < b.position; });
      i = 0;
    }
    e_.Part();
    left.insert(left.end(), e_.outputs[0].begin(), e_.outputs[0].end());
  }
  ASSERT_TRUE(due.empty());
  // Every note-on and note-off at its position's sample, within one.
  std::vector<TestInstrument::Delivered> got;
  {
    std::lock_guard<std::mutex> lock(plugIn_->mutex);
    got = plugIn_->delivered;
  }
  ASSERT_EQ(got.size(), 8u);
  for (const Note& n : notes) {
    SCOPED_TRACE(testing::Message() << "key " << int{n.key});
    const double on = (n.position - kBar1) / double{kBeat} * 22050.0;
    const double off = (n.position + n.length - kBar1) / double{kBeat} * 22050.0;
    int ons = 0, offs = 0;
    for (const TestInstrument::Delivered& d : got) {
      if (d.data1 != n.key) continue;
      if ((d.status & 0xF0) == 0x90) {
        ++ons;
        EXPECT_LE(std::fabs(d.frame - on), 1.0) << d.frame;
        EXPECT_EQ(d.data2, n.velocity);
      } else {
        ++offs;
        EXPECT_EQ(d.status & 0xF0, 0x80);
        EXPECT_LE(std::fabs(d.frame - off), 1.0) << d.frame;
      }
    }
    EXPECT_EQ(ons, 1);
    EXPECT_EQ(offs, 1);
  }
  // The outputs: silence before the first note, its level at its first
  // sample, and the sum of the sounding notes after.
  const int32_t first = got[0].frame;
  for (int32_t i = 0; i < first; ++i) ASSERT_EQ(left[static_cast<size_t>(i)], 0.0f) << i;
  EXPECT_NEAR(left[static_cast<size_t>(first)], 0.25f * 100 / 127, 1e-6);
  const int32_t k = first + 1000;
  EXPECT_NEAR(left[static_cast<size_t>(k)],
              0.25 * 100 / 127 * std::cos(2 * M_PI * TestInstrument::Frequency(60) * 1000 / 44100.0), 1e-5);
  const int32_t end = got.back().frame;
  for (int32_t i = end; i < frames; ++i) ASSERT_EQ(left[static_cast<size_t>(i)], 0.0f) << i;
}

}  // namespace

namespace {

TEST_F(InstrumentPlugInTest, ALiveNoteOfTheSelectedInstrumentPlaysFromTheNextBlockAndARestartEndsItsKey) {
  ASSERT_EQ(e_.SelectMidiInstrument(kInstrument, 0, 1), 0);
  e_.Prepare();
  e_.Start();
  e_.StartStreaming(0);
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    e_.Part();
  }
  ASSERT_TRUE(NullSinkDriver::WaitIdle());
  // Played now: the live queue's message goes to the next part the
  // real-time pass plays, at its first frame.
  InstrumentMessage m;
  m.status = 0x91;
  m.data1 = 62;
  m.data2 = 77;
  const int32_t sent = e_.PartStart();
  plugIn_->MidiInput(0, m);
  std::vector<TestInstrument::Delivered> got;
  for (int i = 0; i < 16 && got.empty(); ++i) {
    e_.Part();
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    std::lock_guard<std::mutex> lock(plugIn_->mutex);
    got = plugIn_->delivered;
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].status, 0x91);
  EXPECT_EQ(got[0].data2, 77);
  EXPECT_GT(got[0].frame, sent);
  EXPECT_EQ(got[0].frame, sent + e_.driverBuffer) << "not at the next part's start";
  // The key is held: a new start ends it (velocity 0) and resets the
  // controllers of its channel.
  e_.StopStreaming(0);
  e_.Stop();
  e_.Prepare();
  e_.Start();
  e_.StartStreaming(0);
  ASSERT_TRUE(NullSinkDriver::WaitIdle());
  e_.Part();
  ASSERT_TRUE(NullSinkDriver::WaitIdle());
  std::lock_guard<std::mutex> lock(plugIn_->mutex);
  std::vector<TestInstrument::Delivered> after(plugIn_->delivered.begin() + 1, plugIn_->delivered.end());
  ASSERT_GE(after.size(), 5u);
  EXPECT_EQ(after[0].status, 0x91);
  EXPECT_EQ(after[0].data1, 62);
  EXPECT_EQ(after[0].data2, 0);
  EXPECT_EQ(after[1].status, 0xB1);
  EXPECT_EQ(after[1].data1, 123);
  EXPECT_EQ(after[4].status, 0xE1);
}

}  // namespace

namespace {

// The sequenced MIDI of the slot as the play list's provider would hand it:
// each event once, when its frame falls in the window asked for.
struct ProvidedEvent {
  int32_t frame, length;
  uint8_t status, data1, data2;
};
std::vector<ProvidedEvent> gProvided;
std::vector<std::pair<int32_t, int32_t>> gWindows;
int32_t gOwnerAsked = 0;

int32_t TestMidiProvider(int32_t owner, int32_t from, int32_t to, MidiQueueEntry* out, int32_t capacity) {
  gOwnerAsked = owner;
  gWindows.push_back({from, to});
  int32_t n = 0;
  for (const ProvidedEvent& p : gProvided)
    if (p.frame >= from && p.frame < to && n < capacity) {
      out[n] = MidiQueueEntry{};
      out[n].time = p.frame;
      out[n].value = p.length;
      out[n].status = p.status;
      out[n].data1 = p.data1;
      out[n].data2 = p.data2;
      ++n;
    }
  return n;
}

// The block mix takes the slot's events from the provider, block by block,
// and the instrument gets each at its frame, a note's note-off at its end.
TEST_F(InstrumentPlugInTest, TheBlockMixPlaysTheSlotsEventsFromTheProviderAtTheirFrames) {
  gProvided = {{5000, 3000, 0x90, 60, 100},  // a note with its length
               {5000, 0, 0xB0, 64, 127},     // the sustain at the same frame
               {9100, 0, 0xE0, 0, 80},       // pitch bend
               {12001, 500, 0x91, 62, 0},    // velocity 0: no note-off of its own
               {15000, 0, 0x90, 65, 70},     // a note without length: its note-off comes as an event
               {20000, 100, 0x90, 64, 90}};
  gWindows.clear();
  e_.SetChannelOwner(kInstrument, 0, 77);
  e_.SetMidiProvider(TestMidiProvider);
  e_.Prepare();
  e_.Start();
  e_.StartStreaming(0);
  std::vector<TestInstrument::Delivered> got;
  for (int i = 0; i < 64; ++i) {
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    e_.Part();
  }
  ASSERT_TRUE(NullSinkDriver::WaitIdle());
  e_.SetMidiProvider(nullptr);
  {
    std::lock_guard<std::mutex> lock(plugIn_->mutex);
    got = plugIn_->delivered;
  }
  std::string delivered;
  for (const TestInstrument::Delivered& d : got)
    delivered += std::to_string(d.frame) + ":" + std::to_string(d.status) + "/" + std::to_string(d.data1) + " ";
  EXPECT_EQ(delivered, "5000:144/60 5000:176/64 8000:128/60 9100:224/0 12001:145/62 15000:144/65 20000:144/64 20100:128/64 ");
  EXPECT_EQ(gOwnerAsked, 77);
  // The windows follow each other without a gap or an overlap.
  ASSERT_GT(gWindows.size(), 2u);
  for (size_t i = 1; i < gWindows.size(); ++i) EXPECT_EQ(gWindows[i].first, gWindows[i - 1].second) << i;
}

}  // namespace
