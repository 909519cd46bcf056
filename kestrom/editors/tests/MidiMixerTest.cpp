// The MIDI mixer: rows and the mixer record's defaults, the messages of the
// controls (controllers, bank and program, RPN/NRPN, XG part EQ, GS and XG
// module messages), the strips of a folder and the mixer block upgrade.
#include <gtest/gtest.h>

#include <cstdio>

#include "kestrom/editors/MidiMixer.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioEngineRegions.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", v);
    s += b;
  }
  return s;
}

class MidiMixerTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    saved_ = MixerOutput();
    MixerOutput() = [this](int32_t object, const std::vector<uint8_t>& bytes) {
      sent_.push_back(std::to_string(object) + ": " + Hex(bytes));
    };
  }
  void TearDown() override {
    MixerOutput() = saved_;
    SongTest::TearDown();
  }
  uint8_t* Instrument(int32_t number, int channel, int port = 0) {
    uint8_t* entry = NewEnvObject(0, -1, number, 0);
    EXPECT_NE(entry, nullptr);
    uint8_t* o = EnvObjectOf(entry);
    o[EnvBody::Channel] = static_cast<uint8_t>(channel);
    o[EnvBody::Port] = static_cast<uint8_t>(port);
    return o;
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> s;
    s.swap(sent_);
    return s;
  }
  std::vector<std::string> sent_;
  MixerSender saved_;
};

TEST_F(MidiMixerTest, RowsAndRecordDefaults) {
  std::vector<int> rows;
  for (int r = 0; r < kMixerRows; ++r) rows.push_back(MixerRowController(r));
  EXPECT_EQ(rows, (std::vector<int>{7, 10, 91, 93, 74, 5, 71}));
  uint8_t* r = GetMixerRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[MixerRecordField::Volume], 100);
  EXPECT_EQ(r[MixerRecordField::Volume + 15], 100);
  EXPECT_EQ(r[MixerRecordField::Pan + 7], 64);
  EXPECT_EQ(r[MixerRecordField::FifthRow + 3], 64);
  EXPECT_EQ(r[MixerRecordField::Mode], 0);
  EXPECT_EQ((std::vector<int>{r[122], r[123], r[124], r[125], r[127]}), (std::vector<int>{74, 93, 91, 10, 32}));
  // The same record the next time, with what was changed in it.
  r[MixerRecordField::Mode] = 2;
  EXPECT_EQ(GetMixerRecord()[MixerRecordField::Mode], 2);
  // Names of rows: General MIDI names, numbered ones, named parameters.
  EXPECT_EQ(MixerControllerName(7), "Volume        ");
  EXPECT_EQ(MixerControllerName(3), "      Ctrl 3  ");
  EXPECT_EQ(MixerControllerName(40), "(#08 LSB)     ");
  EXPECT_EQ(MixerControllerName(122), " Bender Sens. ");
  EXPECT_EQ(EqFrequencyName(2), " 32 Hz");
  EXPECT_EQ(EqFrequencyName(34), "1.0 k ");
  EXPECT_EQ(EqFrequencyName(90), "16.0 k");
}

TEST_F(MidiMixerTest, ModuleMessages) {
  struct Case {
    int mode, field;
    int value;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {1, kModuleMode, 0, "F0 41 10 42 12 40 00 7F 00 41 F7"},
      {1, kModuleReverbType, 4, "F0 41 10 42 12 40 01 30 04 0B F7"},
      // 40 + 01 + 34 + 0B is 128: the checksum is 0, never 0x80.
      {1, kModuleReverbTime, 11, "F0 41 10 42 12 40 01 34 0B 00 F7"},
      {1, kModuleChorusType, 1, "F0 41 10 42 12 40 01 38 01 06 F7"},
      {2, kModuleMode, 0, "F0 43 10 4C 00 00 7E 00 F7"},
      {2, kModuleReverbType, 1, "F0 43 10 4C 02 01 00 01 00 F7"},
      {2, kModuleReverbTime, 18, "F0 43 10 4C 02 01 02 12 F7"},
      {2, kModuleChorusType, 1, "F0 43 10 4C 02 01 20 41 00 F7"},
      {2, kModuleVariation, 42, "F0 43 10 4C 02 01 40 4E 00 F7"},
  };
  uint8_t* r = GetMixerRecord();
  for (const Case& c : cases) {
    r[MixerRecordField::Mode] = static_cast<uint8_t>(c.mode);
    const int at[] = {0, MixerRecordField::ReverbType, MixerRecordField::ReverbTime, MixerRecordField::ChorusType,
                      MixerRecordField::VariationType};
    if (c.field) r[at[c.field]] = static_cast<uint8_t>(c.value);
    SendModuleMessage(c.field, 64);
    EXPECT_EQ(Sent(), (std::vector<std::string>{std::string("64: ") + c.bytes})) << c.mode << " " << c.field;
  }
  r[MixerRecordField::Mode] = 0;
  SendModuleMessage(kModuleMode, -1);
  EXPECT_TRUE(Sent().empty());  // General MIDI sends nothing
}

TEST_F(MidiMixerTest, ModeDefaults) {
  SetModuleMode(1);
  uint8_t* r = GetMixerRecord();
  EXPECT_EQ((std::vector<int>{r[114], r[116], r[117], r[118]}), (std::vector<int>{1, 4, 64, 1}));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"-1: F0 41 10 42 12 40 00 7F 00 41 F7"}));
  SetModuleMode(2);
  EXPECT_EQ((std::vector<int>{r[114], r[116], r[117], r[118], r[190], r[161]}),
            (std::vector<int>{2, 1, 18, 1, 47, 47}));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"-1: F0 43 10 4C 00 00 7E 00 F7"}));
  // The stored variation type beyond the table sends the table's last entry.
  SendModuleMessage(kModuleVariation, 64);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"64: F0 43 10 4C 02 01 40 4E 00 F7"}));
}

TEST_F(MidiMixerTest, NamedParameters) {
  Instrument(64, 2);
  struct Case {
    int controller, value;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {122, 127, {"64: B2 64 00", "64: B2 65 00", "64: B2 26 7F", "64: B2 06 7F"}},
      {124, 64, {"64: B2 62 08", "64: B2 63 01", "64: B2 26 00", "64: B2 06 40"}},
      {132, 1, {"64: B2 62 24", "64: B2 63 01", "64: B2 26 00", "64: B2 06 01"}},
      {130, 64, {"64: F0 43 10 4C 08 02 72 40 F7"}},
      {134, 127, {"64: F0 43 10 4C 08 02 77 7F F7"}},
      {91, 99, {"64: B2 5B 63"}},
  };
  for (const Case& c : cases) {
    SendMixerControl(64, 0xB0, c.controller, c.value, 0);
    EXPECT_EQ(Sent(), c.sent) << c.controller;
  }
}

TEST_F(MidiMixerTest, InstrumentSettingsInOrder) {
  uint8_t* o = Instrument(64, 3);
  uint8_t* m = MixerBlockOf(o);
  ASSERT_NE(m, nullptr);
  m[MixerBlock::BankMsb] = 1;
  m[MixerBlock::BankLsb] = 2;
  Put32(m + MixerBlock::Program, 0x100 | 33);
  SendInstrumentMixer(64, 0);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"64: B3 20 02", "64: B3 00 01", "64: C3 21 00", "64: B3 07 64",
                                              "64: B3 0A 40", "64: B3 5B 00", "64: B3 5D 00", "64: B3 4A 40",
                                              "64: B3 05 00", "64: B3 47 00"}));
  // Masks skip the bank, the program and rows.
  SendInstrumentMixer(64, 0x400 | 0x800 | 0x7C);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"64: B3 07 64", "64: B3 0A 40"}));
  // An object without a channel sends nothing.
  o[EnvBody::Channel] = 0x80;
  SendInstrumentMixer(64, 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MidiMixerTest, VolumeRowIsStoredOnlyWhenNotRecording) {
  uint8_t* o = Instrument(64, 1);
  ChangeMixerRow(64, 0, 90);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"64: B1 07 5A"}));
  EXPECT_EQ(o[EnvBody::Volume], 0x80 | 90);  // bit 7 kept
  EXPECT_EQ(GetU16(MixerBlockOf(o) + MixerBlock::Rows) >> 8, 90);
  ChangeMixerRow(64, 1, 20);
  EXPECT_EQ(o[EnvBody::Pan], 0x80 | 20);
  Song()[234] = 1;  // recording
  ChangeMixerRow(64, 0, 30);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"64: B1 0A 14", "64: B1 07 1E"}));
  EXPECT_EQ(o[EnvBody::Volume], 0x80 | 90);
  EXPECT_EQ(GetU16(MixerBlockOf(o) + MixerBlock::Rows) >> 8, 30);
  Song()[234] = 0;
  const std::vector<std::pair<int, int>> resets = {{7, 100}, {8, 64}, {10, 64}, {71, 64}, {74, 64}, {75, 0}, {91, 0}};
  for (auto [controller, value] : resets) EXPECT_EQ(MixerRowResetValue(controller), value) << controller;
}

TEST_F(MidiMixerTest, ResetMixerAsksAndSends) {
  uint8_t* r = GetMixerRecord();
  r[MixerRecordField::Volume + 4] = 7;
  Answer(1);  // Cancel
  ResetMixer(r);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Reset Mixer?][Cancel|OK]"}));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(r[MixerRecordField::Volume + 4], 7);
  Answer(2);
  ResetMixer(r);
  EXPECT_EQ(r[MixerRecordField::Volume + 4], 100);
  const std::vector<std::string> sent = Sent();
  ASSERT_EQ(sent.size(), 80u);
  EXPECT_EQ(std::vector<std::string>(sent.begin() + 5, sent.begin() + 10),
            (std::vector<std::string>{"-1: B1 0A 40", "-1: B1 07 64", "-1: B1 5B 00", "-1: B1 5D 00",
                                      "-1: B1 4A 40"}));
}

TEST_F(MidiMixerTest, OneStripForEachObject) {
  Instrument(64, 0);
  Instrument(68, 1);
  Instrument(72, 1);  // the same port and channel as 68
  const int32_t folder = NewSequence();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  int track = 0;
  for (int32_t instrument : {64, 64, 64, 64, 68, 72, 68}) {
    InsertTrack(folder, -1, instrument);
    Put16(GetTrackEntry(folder, ++track) + 6, static_cast<uint16_t>(instrument));
  }
  std::vector<std::pair<int32_t, int>> got;
  for (const MixerStrip& s : CollectMixerStrips(folder, MixerViewOptions{})) got.emplace_back(s.object, s.track);
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int>>{{64, 1}, {68, 5}}));
  MixerViewOptions hidden;
  hidden.hideMidi = true;
  EXPECT_TRUE(CollectMixerStrips(folder, hidden).empty());
}

TEST_F(MidiMixerTest, OldObjectsGetTheMixerBlock) {
  // An instrument as older versions wrote it: its body ends at 82.
  uint8_t* entry = NewEnvObject(0, -1, 64, 82);
  ASSERT_NE(entry, nullptr);
  uint8_t* o = EnvObjectOf(entry);
  Put16(o + EnvBody::CableOffset, 82);
  Put16(o + EnvBody::Program, 33);
  o[EnvBody::Volume] = 0x80 | 90;
  o[EnvBody::Pan] = 0x80 | 30;
  EXPECT_EQ(MixerBlockOf(o), nullptr);
  o = UpgradeInstrumentMixer(64);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(GetU16(o), 132);
  EXPECT_EQ(GetU16(o + EnvBody::CableOffset), 132);
  uint8_t* m = MixerBlockOf(o);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetU32(m + MixerBlock::Program), 33u);
  EXPECT_EQ(GetU16(m + MixerBlock::Rows), 90 << 8);
  EXPECT_EQ(GetU16(m + MixerBlock::Rows + 2), 30 << 8);
  EXPECT_EQ(GetU16(m + 24), 0x4000);
}

TEST_F(MidiMixerTest, UpgradeFailsCleanlyOnAFullBlock) {
  uint8_t* entry = NewEnvObject(0, -1, 64, 82);
  ASSERT_NE(entry, nullptr);
  uint8_t* o = EnvObjectOf(entry);
  Put16(o + EnvBody::CableOffset, 82);
  std::vector<uint8_t> before(o, o + 82);
  const uint32_t used = GetU32(Song() + SongField::UsedEnd);
  // Only a little room is left behind the used data.
  const uint32_t blockEnd = GetU32(Song() + SongField::BlockEnd);
  Put32(Song() + SongField::BlockEnd, used + kInsertReserve + 10);
  EXPECT_EQ(UpgradeInstrumentMixer(64), nullptr);
  Put32(Song() + SongField::BlockEnd, blockEnd);
  o = GetEnvObject(64);
  EXPECT_EQ(std::vector<uint8_t>(o, o + 82), before);
  EXPECT_EQ(GetU32(Song() + SongField::UsedEnd), used);
  EXPECT_EQ(MixerBlockOf(o), nullptr);
  // Nothing is sent for the strip without the block.
  SendInstrumentMixer(64, 0);
  ChangeMixerRow(64, 0, 50);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace

namespace {

int gPollSteps = 0;

TEST_F(MidiMixerTest, TheEnginePollRunsDownTheChangeBlinks) {
  uint8_t* o = Instrument(64, 1);
  uint8_t* m = MixerBlockOf(o);
  ASSERT_NE(m, nullptr);
  // The engine sent a program change: the blink starts at 4, then counts
  // down with each poll and marks itself finished at 1.
  m[MixerBlock::Blink] = 0xFF;
  Put32(m + MixerBlock::Program, 0x100 | 5);
  Put32(m + MixerBlock::Changes, 0x0003);
  DecayMixerBlinks(true);
  EXPECT_EQ(m[MixerBlock::Blink], 4);
  EXPECT_EQ(GetU32(m + MixerBlock::Changes), 0x1000u << 16);
  EXPECT_EQ(UpdateQueue().back().code, 1039);
  for (int i = 0; i < 3; ++i) DecayMixerBlinks(true);
  EXPECT_EQ(m[MixerBlock::Blink], 1);
  EXPECT_EQ(GetU32(m + MixerBlock::Changes) & (0x0800u << 16), 0x0800u << 16);
  // Without meters the count stands.
  m[MixerBlock::Blink] = 3;
  DecayMixerBlinks(false);
  EXPECT_EQ(m[MixerBlock::Blink], 3);
  // The poll calls the step of the windows shown; the mixer's step goes
  // away when no mixer window is shown.
  SetEngineSong(Song());
  gPollSteps = 0;
  WindowPollStep() = [] { ++gPollSteps; };
  EnginePoll();
  EXPECT_EQ(gPollSteps, 1);
  WindowPollStep() = MixerPollStep;
  EnginePoll();
  EXPECT_EQ(WindowPollStep(), nullptr);
  SetEngineSong(nullptr);
}

}  // namespace

namespace {

TEST_F(MidiMixerTest, AFollowingMixerShowsTheFolderOfTheNamedSequence) {
  const int32_t folder = NewSequence();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  Put32(GetSeq(folder) + SeqField::Parent, kRootFolder);
  const int32_t inside = NewSequence();
  Put32(GetSeq(inside) + SeqField::Parent, static_cast<uint32_t>(folder));
  const int32_t loose = NewSequence();
  Put32(GetSeq(loose) + SeqField::Parent, 0);
  const struct {
    int code;
    int32_t sequence, shown;
  } cases[] = {
      {1034, folder, folder}, {1075, inside, folder}, {1076, kRootFolder, kRootFolder},
      {1034, 0, -1},            // the trash
      {1034, loose, -1},        // a sequence outside every folder
      {1034, inside + 400, -1}, // no such sequence
      {1034, inside + 1, -1},   // no sequence number
      {1039, folder, -1},       // another message
  };
  for (const auto& c : cases) EXPECT_EQ(MixerFollowFolder(c.code, c.sequence), c.shown) << c.code << " " << c.sequence;
}

}  // namespace

namespace {

TEST(MixerScrollTest, TheRecordTracksStripIsScrolledIntoView) {
  const std::vector<MixerStrip> strips = {{64, 1, 64}, {68, 2, 64}, {72, 4, 40}, {76, 5, 64}};
  // A window with room for two strips beside the global section.
  const int width = kGlobalSectionWidth + 128;
  EXPECT_EQ(ScrollToStrip(strips, 1, 0, width, true), 0);     // shown already
  EXPECT_EQ(ScrollToStrip(strips, 3, 0, width, true), 104);   // its right edge at the window's
  EXPECT_EQ(ScrollToStrip(strips, 0, 104, width, true), 0);   // left of the view: its left edge
  EXPECT_EQ(ScrollToStrip(strips, 2, 0, 40, false), 128);
  EXPECT_EQ(ScrollToStrip(strips, 9, 50, width, true), 50);   // no such strip
}

TEST_F(MidiMixerTest, TheRecordTracksStripByTrackThenByObject) {
  const std::vector<MixerStrip> strips = {{64, 1, 64}, {68, 3, 64}};
  EXPECT_EQ(RecordTrackStrip(strips, kRootFolder, 3), 1);
  // Track 2 plays the object of the first strip (whose track is 1).
  ASSERT_NE(GetTrackEntry(kRootFolder, 2), nullptr);
  Put16(GetTrackEntry(kRootFolder, 2) + 6, 64);
  EXPECT_EQ(RecordTrackStrip(strips, kRootFolder, 2), 0);
  Put16(GetTrackEntry(kRootFolder, 2) + 6, 96);
  EXPECT_EQ(RecordTrackStrip(strips, kRootFolder, 2), -1);
}

}  // namespace

namespace {

constexpr int kAsio = 9;

// A folder whose track 1 plays instrument 64 and track 2 an audio object
// on mono track 0 of the ASIO configuration, which also holds four mono
// and four stereo busses, three mono auxiliaries and a stereo one.
class MixerBusStripsTest : public MidiMixerTest {
 protected:
  void SetUp() override {
    MidiMixerTest::SetUp();
    ASSERT_NE(UpgradeAudioConfig(kAsio), nullptr);
    Add(kMonoTrack, 0);
    for (int i = 0; i < 4; ++i) Add(kMonoBus, i), Add(kStereoBus, i);
    for (int i = 0; i < 3; ++i) Add(66, i);
    Add(74, 0);
    Instrument(64, 0);
    uint8_t* entry = NewEnvObject(kAudioEnvType, -1, 80, 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(PointEnvAtAudioObject(EnvObjectOf(entry), kAsio, kMonoTrack, 0));
    folder_ = NewSequence();
    GetSeq(folder_)[SeqField::FolderFlags] |= kFolderBit;
    int track = 0;
    for (int32_t object : {64, 80}) {
      InsertTrack(folder_, -1, object);
      Put16(GetTrackEntry(folder_, ++track) + 6, static_cast<uint16_t>(object));
    }
  }
  void TearDown() override {
    AllocChannelRecords(kAsio, false);
    GetAudioDevice(kAsio)->capacity[5] = 0;
    MidiMixerTest::TearDown();
  }
  void Add(int type, int index) {
    uint8_t record[124];
    InitAudioRecord(GetAudioConfig(kAsio), record, type, index);
    ASSERT_NE(InsertAudioRecord(GetAudioConfig(kAsio), GetAudioConfig(kAsio), record), nullptr);
  }
  std::vector<std::string> Strips(const MixerViewOptions& options) {
    std::vector<std::string> got;
    for (const MixerStrip& s : CollectMixerStrips(folder_, options))
      got.push_back(s.device >= 0 ? std::to_string(s.configType) + ":" + std::to_string(s.configIndex)
                                  : std::to_string(s.object) + "@" + std::to_string(s.track));
    return got;
  }
  MixerStrip Bus(int type, int index) {
    for (const MixerStrip& s : CollectMixerStrips(folder_, MixerViewOptions{}))
      if (s.configType == type && s.configIndex == index) return s;
    ADD_FAILURE() << "no strip for " << type << ":" << index;
    return MixerStrip{-1, 0, 0};
  }
  int32_t folder_ = -1;
};

TEST_F(MixerBusStripsTest, TheFirstAudioObjectBringsSixBussesAndTwoAuxiliaries) {
  const std::vector<std::string> busses = {"69:0", "69:1", "69:2", "69:3", "77:0", "77:1"};
  const std::vector<std::string> aux = {"66:0", "66:1"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> tracks = {"64@1", "80@2"};
  struct Case {
    const char* what;
    MixerViewOptions options;
    std::vector<std::string> strips;
  };
  MixerViewOptions noBusses, noAux, noAudio, noMidi;
  noBusses.hideBusses = true;
  noAux.hideAux = true;
  noAudio.hideAudio = true;
  noMidi.hideMidi = true;
  const Case cases[] = {
      {"all", MixerViewOptions{}, join(join(tracks, busses), aux)},
      {"busses hidden", noBusses, join(tracks, aux)},
      {"auxiliaries hidden", noAux, join(tracks, busses)},
      {"audio hidden: no audio object, no busses", noAudio, {"64@1"}},
      {"MIDI hidden", noMidi, join(join({"80@2"}, busses), aux)},
  };
  for (const Case& c : cases) EXPECT_EQ(Strips(c.options), c.strips) << c.what;
  // A bus strip stands for no environment object and no track: the record
  // track's strip is still the track's own.
  const std::vector<MixerStrip> all = CollectMixerStrips(folder_, MixerViewOptions{});
  for (const MixerStrip& s : all)
    if (s.device >= 0) {
      EXPECT_TRUE(s.object == -1 && s.track == 0 && s.width == kAudioStripWidth) << s.configType;
    }
  EXPECT_EQ(RecordTrackStrip(all, folder_, 2), 1);
  // The busses take the configuration objects' default level and pan
  // (mono busses left and right by their index).
  EXPECT_EQ(AudioStripLevel(Bus(kMonoBus, 1)), 90);
  EXPECT_EQ(AudioStripPan(Bus(kMonoBus, 0)), 0);
  EXPECT_EQ(AudioStripPan(Bus(kMonoBus, 1)), 127);
  EXPECT_EQ(AudioStripLevel(Bus(kStereoBus, 0)), 90);
  EXPECT_EQ(AudioStripPan(Bus(kStereoBus, 0)), 64);
  // A folder without an audio object shows no bus strip.
  Put16(GetTrackEntry(folder_, 2) + 6, 64);
  EXPECT_EQ(Strips(MixerViewOptions{}), std::vector<std::string>{"64@1"});
}

std::vector<std::string> gBusCalls;

TEST_F(MixerBusStripsTest, AStripsFaderAndPanAreKeptInTheConfigurationAndReachTheBus) {
  // The device has two mono bus records; their parameter calls are noted.
  GetAudioDevice(kAsio)->capacity[5] = 2;
  AllocChannelRecords(kAsio, true);
  int n = 0;
  ChannelRec* records = DeviceChannelRecs(kAsio, 5, &n);
  ASSERT_EQ(n, 2);
  for (int i = 0; i < n; ++i)
    records[i].paramCallback = [](ChannelRec* r, int code, int value) {
      gBusCalls.push_back(std::to_string(r->index) + " " + std::to_string(code) + "=" + std::to_string(value));
    };
  auto object = [](int type, int index) { return GetAudioObjByType(GetAudioConfig(kAsio), type, index); };
  object(kMonoBus, 1)[ObjField::Level] = 0x80 | 90;  // bit 7 set: kept through the fader
  struct Case {
    int type, index;
    bool pan;
    int value;
    int level, storedPan;  // what the strip shows afterwards
    uint8_t levelByte;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {kMonoBus, 0, false, 40, 40, 0, 40, {"0 7=40", "0 10=0"}},
      {kMonoBus, 0, true, 10, 40, 10, 40, {"0 7=40", "0 10=10"}},
      {kMonoBus, 0, false, 200, 127, 10, 127, {"0 7=127", "0 10=10"}},
      {kMonoBus, 0, true, -5, 127, 0, 127, {"0 7=127", "0 10=0"}},
      {kMonoBus, 1, false, 0, 0, 127, 0x80, {"1 7=128", "1 10=127"}},
      {kMonoBus, 2, false, 55, 55, 0, 55, {}},  // no channel record for a third bus
      {kStereoBus, 1, true, 100, 90, 100, 90, {}},  // stereo busses have no mono bus record
  };
  for (const Case& c : cases) {
    gBusCalls.clear();
    const MixerStrip s = Bus(c.type, c.index);
    if (c.pan)
      ChangeAudioStripPan(s, c.value);
    else
      ChangeAudioStripLevel(s, c.value);
    const std::string what = std::to_string(c.type) + ":" + std::to_string(c.index) + (c.pan ? " pan " : " level ") +
                             std::to_string(c.value);
    EXPECT_EQ(AudioStripLevel(s), c.level) << what;
    EXPECT_EQ(AudioStripPan(s), c.storedPan) << what;
    EXPECT_EQ(object(c.type, c.index)[ObjField::Level], c.levelByte) << what;
    EXPECT_EQ(gBusCalls, c.calls) << what;
  }
  // A pan stored above 127 shows as 127; a strip whose object is gone shows
  // nothing and changes nothing.
  object(kMonoBus, 3)[ObjField::Pan] = 200;
  EXPECT_EQ(AudioStripPan(Bus(kMonoBus, 3)), 127);
  const MixerStrip gone{-1, 0, kAudioStripWidth, kAsio, kMonoBus, 4};
  EXPECT_EQ(AudioStripLevel(gone), -1);
  EXPECT_EQ(AudioStripPan(gone), -1);
  ChangeAudioStripLevel(gone, 10);
  ChangeAudioStripPan(gone, 10);
  // Nothing else of the configuration moved: the other busses keep 90 and
  // their pan, and the block is whole.
  EXPECT_EQ(object(kMonoBus, 3)[ObjField::Level], 90);
  EXPECT_EQ(object(kStereoBus, 0)[ObjField::Pan], 64);
  EXPECT_EQ(CheckAudioConfig(GetAudioConfig(kAsio)), 0);
}

std::vector<std::string> gTrackCalls;

TEST_F(MixerBusStripsTest, AnAudioTracksStripSetsItsTracksLevelAndPanAndReachesItsChannel) {
  // The play list's rule of which channel an object plays; four track
  // records whose parameter calls are noted; the device is the first
  // active one (for objects that point at no track).
  ConnectPlayList();
  Add(kMonoTrack, 1);
  Add(kMonoTrack, 2);
  Add(kStereoTrack, 1);
  AudioDevice* device = GetAudioDevice(kAsio);
  device->capacity[0] = 4;
  Put16(GetAudioConfig(kAsio) + ConfigField::ClassCapacities + 2 * (kMonoTrack & 15), 4);
  AllocChannelRecords(kAsio, true);
  int n = 0;
  ChannelRec* records = DeviceChannelRecs(kAsio, 0, &n);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i)
    records[i].paramCallback = [](ChannelRec* r, int code, int value) {
      gTrackCalls.push_back(std::to_string(r->index) + " " + std::to_string(code) + "=" + std::to_string(value));
    };
  int stand = 0;
  device->driver = reinterpret_cast<AudioEngine*>(&stand);  // marks it active
  RebuildActiveList();
  // 84 shows stereo track 1 (channels 2 and 3), 88 and 92 no track (channels
  // 1 and 5: only the first has a mono track), 96 a mono bus, 100 mono track
  // 2, under the shown stereo track.
  auto audioObject = [](int32_t number) {
    uint8_t* entry = NewEnvObject(kAudioEnvType, -1, number, 0);
    EXPECT_NE(entry, nullptr);
    return EnvObjectOf(entry);
  };
  ASSERT_TRUE(PointEnvAtAudioObject(audioObject(84), kAsio, kStereoTrack, 1));
  audioObject(88)[EnvField::Channel] = 1;
  audioObject(92)[EnvField::Channel] = 5;
  ASSERT_TRUE(PointEnvAtAudioObject(audioObject(96), kAsio, kMonoBus, 0));
  ASSERT_TRUE(PointEnvAtAudioObject(audioObject(100), kAsio, kMonoTrack, 2));
  auto object = [](int type, int index) { return GetAudioObjByType(GetAudioConfig(kAsio), type, index); };
  object(kMonoTrack, 1)[ObjField::Level] = 0x80 | 90;  // bit 7 set: kept through the fader
  struct Case {
    int32_t env;
    bool pan;
    int value;
    int level, storedPan;  // what the strip shows afterwards (-1: no fader)
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {80, false, 40, 40, 64, {"0 7=40", "0 10=64"}},
      {80, true, 10, 40, 10, {"0 7=40", "0 10=10"}},
      // Both channels of the stereo pair, hard left and right, the level
      // split by the stereo pan.
      {84, false, 200, 127, 64, {"2 7=127", "2 10=0", "3 7=127", "3 10=127"}},
      {84, true, 40, 127, 40, {"2 7=127", "2 10=0", "3 7=79", "3 10=127"}},
      {84, false, 64, 64, 40, {"2 7=64", "2 10=0", "3 7=40", "3 10=127"}},
      {84, true, 100, 64, 100, {"2 7=27", "2 10=0", "3 7=64", "3 10=127"}},
      // The covered mono track keeps its value; its channel plays the stereo's.
      {100, false, 20, 20, 64, {"2 7=27", "2 10=0"}},
      {88, false, 0, 0, 64, {"1 7=128", "1 10=64"}},
      {92, false, 30, -1, -1, {}},
      {96, false, 30, 30, 0, {}},  // a bus's own level (the device has no bus record)
  };
  for (const Case& c : cases) {
    gTrackCalls.clear();
    const MixerStrip s{c.env, 1, kAudioStripWidth};
    if (c.pan)
      ChangeAudioStripPan(s, c.value);
    else
      ChangeAudioStripLevel(s, c.value);
    const std::string what = std::to_string(c.env) + (c.pan ? " pan " : " level ") + std::to_string(c.value);
    EXPECT_EQ(AudioStripLevel(s), c.level) << what;
    EXPECT_EQ(AudioStripPan(s), c.storedPan) << what;
    EXPECT_EQ(gTrackCalls, c.calls) << what;
  }
  // The values live in the configuration objects (96's bus its own); the
  // mono tracks nobody moved kept theirs.
  EXPECT_EQ(object(kMonoTrack, 0)[ObjField::Level], 40);
  EXPECT_EQ(object(kMonoTrack, 0)[ObjField::Pan], 10);
  EXPECT_EQ(object(kStereoTrack, 1)[ObjField::Level], 64);
  EXPECT_EQ(object(kMonoTrack, 1)[ObjField::Level], 0x80);
  EXPECT_EQ(object(kMonoBus, 0)[ObjField::Level], 30);
  EXPECT_EQ(CheckAudioConfig(GetAudioConfig(kAsio)), 0);
  // A new run: each channel that plays gets the stored values the strips
  // left, the stereo pair those of the stereo track while an object shows it.
  auto newRun = [&] {
    gTrackCalls.clear();
    for (int c = 0; c < n; ++c) {
      records[c].level = records[c].pan = 255;
      PlayListHooks().channelPlays(kAsio, c, true);
    }
    return gTrackCalls;
  };
  const std::vector<std::string> shown = {"0 7=40", "0 10=10", "1 7=128", "1 10=64",
                                          "2 7=27", "2 10=0",  "3 7=64",  "3 10=127"};
  EXPECT_EQ(newRun(), shown);
  object(kStereoTrack, 1)[ObjField::Level] = 0x80 | 64;  // bit 7 reaches both halves
  std::vector<std::string> silenced = shown;
  silenced[4] = "2 7=155";
  silenced[6] = "3 7=192";
  EXPECT_EQ(newRun(), silenced);
  // Shown by no object, the stereo track leaves its channels to the mono
  // tracks of their numbers (none for channel 3: 90 and 64).
  ASSERT_TRUE(PointEnvAtAudioObject(GetEnvObject(84), kAsio, kMonoBus, 0));
  std::vector<std::string> mono = shown;
  mono[4] = "2 7=20";
  mono[5] = "2 10=64";
  mono[6] = "3 7=90";
  mono[7] = "3 10=64";
  EXPECT_EQ(newRun(), mono);
  // Without an active device an object that points at no track has no
  // fader; one that points at its track keeps it.
  device->driver = nullptr;
  RebuildActiveList();
  EXPECT_EQ(AudioStripLevel(MixerStrip{88, 1, kAudioStripWidth}), -1);
  EXPECT_EQ(AudioStripLevel(MixerStrip{80, 1, kAudioStripWidth}), 40);
  PlayListHooks() = PlayListServices{};
  AllocChannelRecords(kAsio, false);
  device->capacity[0] = 0;
}

std::vector<std::string> gObjectCalls;

TEST_F(MixerBusStripsTest, ObjectsThatShowNoTrackHaveTheirOwnSectionsAndReachTheirKindsRecords) {
  // Records of one input, one instrument, two outputs and one bus, their
  // parameter calls noted as "type:index code=value".
  Add(kMonoInput, 0);
  Add(kMonoInstrument, 0);
  Add(kMonoOutput, 0);
  Add(kMonoOutput, 1);
  Add(kStereoOutput, 0);
  Add(kMonoTrack, 2);
  Add(kStereoTrack, 1);
  AudioDevice* device = GetAudioDevice(kAsio);
  device->capacity[1] = 1, device->capacity[3] = 1, device->capacity[4] = 2, device->capacity[5] = 3;
  AllocChannelRecords(kAsio, true);
  for (int kind : {1, 3, 4, 5}) {
    int n = 0;
    ChannelRec* records = DeviceChannelRecs(kAsio, kind, &n);
    for (int i = 0; i < n; ++i)
      records[i].paramCallback = [](ChannelRec* r, int code, int value) {
        gObjectCalls.push_back(std::to_string(r->kindCode) + ":" + std::to_string(r->index) + " " +
                               std::to_string(code) + "=" + std::to_string(value));
      };
  }
  // The section flags: the block's (fader section, pan row and button row,
  // no fader) and each object's own as an open device leaves them.
  auto object = [](int type, int index) { return GetAudioObjByType(GetAudioConfig(kAsio), type, index); };
  Put32(GetAudioConfig(kAsio) + ConfigField::Capabilities, 0x15100);
  const struct {
    int type, index;
    uint32_t flags;
  } own[] = {{kMonoInstrument, 0, 0x1F100}, {kStereoOutput, 0, 0xDF140}, {kMonoOutput, 1, 0x17140},
             {kMonoBus, 0, 0x1F160},        {kMonoInput, 0, 0x0},       {kMonoTrack, 2, 0x1F100},
             {kStereoBus, 1, 0x5F160}};
  for (const auto& o : own) Put32(object(o.type, o.index) + ConfigField::Capabilities, o.flags);
  // 84 shows the instrument, 88 stereo output 1-2, 92 mono output 2 under
  // it, 96 a bus, 100 the input (its own flags show no section), 104 mono
  // track 3 under stereo track 3-4, which 108 shows, 112 stereo bus 3-4
  // (only its left half has a record).
  const struct {
    int32_t env;
    int type, index;
  } shows[] = {{84, kMonoInstrument, 0}, {88, kStereoOutput, 0}, {92, kMonoOutput, 1}, {96, kMonoBus, 0},
               {100, kMonoInput, 0},     {104, kMonoTrack, 2},   {108, kStereoTrack, 1}, {112, kStereoBus, 1}};
  for (const auto& e : shows) {
    uint8_t* entry = NewEnvObject(kAudioEnvType, -1, e.env, 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(PointEnvAtAudioObject(EnvObjectOf(entry), kAsio, e.type, e.index));
  }
  object(kMonoBus, 0)[ObjField::Level] = 0x80 | 90;  // bit 7 set: kept through the fader
  object(kStereoBus, 1)[ObjField::Pan] = 200;          // taken as 127: hard right
  constexpr uint32_t kFaderAndKnob = kStripFaderSection | kStripFader | kStripPanRow | kStripPanKnob;
  struct Case {
    int32_t env;
    int users;
    uint32_t sections;  // of the fader section
    const char* cover;  // the fourth line under the name, "" for none
    bool pan;
    int value;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {84, 1, kFaderAndKnob, "", false, 40, {"67:0 7=40", "67:0 10=64"}},
      {84, 1, kFaderAndKnob, "", true, 100, {"67:0 7=40", "67:0 10=100"}},
      // Both output records of the stereo pair, hard left and right, the
      // level split by its pan.
      {88, 1, kFaderAndKnob, "", false, 60, {"68:0 7=60", "68:0 10=0", "68:1 7=60", "68:1 10=127"}},
      {88, 1, kFaderAndKnob, "", true, 100, {"68:0 7=25", "68:0 10=0", "68:1 7=60", "68:1 10=127"}},
      // Under its stereo object in use: the block's flags (no fader), the
      // lines, and its record keeps the stereo object's level.
      {92, -1, kStripFaderSection | kStripPanRow, "\"Output 1-2\"", false, 30, {}},
      {96, 1, kFaderAndKnob, "", false, 0, {"69:0 7=128", "69:0 10=0"}},
      {100, 1, 0, "", false, 50, {"65:0 7=50", "65:0 10=64"}},
      {104, -1, kStripFaderSection | kStripPanRow, "\"Track 3-4\"", false, 20, {}},
      {108, 1, kFaderAndKnob, "", false, 64, {}},  // no track records on this device
      {112, 1, kFaderAndKnob, "", false, 80, {"69:2 7=0", "69:2 10=0"}},
  };
  for (const Case& c : cases) {
    gObjectCalls.clear();
    const MixerStrip s{c.env, 1, kAudioStripWidth};
    const std::string what = std::to_string(c.env) + (c.pan ? " pan " : " level ") + std::to_string(c.value);
    EXPECT_EQ(AudioStripUsers(s), c.users) << what;
    EXPECT_EQ(AudioStripSections(s) & kFaderAndKnob, c.sections) << what;
    const std::vector<std::string> cover = AudioStripCoverLines(s);
    if (*c.cover)
      EXPECT_EQ(cover, (std::vector<std::string>{"controlled", "by stereo", "object", c.cover})) << what;
    else
      EXPECT_TRUE(cover.empty()) << what;
    if (c.pan)
      ChangeAudioStripPan(s, c.value);
    else
      ChangeAudioStripLevel(s, c.value);
    EXPECT_EQ(c.pan ? AudioStripPan(s) : AudioStripLevel(s), c.value) << what;
    EXPECT_EQ(gObjectCalls, c.calls) << what;
  }
  // The values live in the objects; the bus kept its bit 7.
  EXPECT_EQ(object(kMonoInstrument, 0)[ObjField::Pan], 100);
  EXPECT_EQ(object(kStereoOutput, 0)[ObjField::Level], 60);
  EXPECT_EQ(object(kMonoOutput, 1)[ObjField::Level], 30);
  EXPECT_EQ(object(kMonoBus, 0)[ObjField::Level], 0x80);
  // Once nothing shows the stereo output, mono output 2 is its own again:
  // its own flags, no lines, and its record takes its level.
  ASSERT_TRUE(PointEnvAtAudioObject(GetEnvObject(88), kAsio, kMonoBus, 0));
  const MixerStrip mono{92, 1, kAudioStripWidth};
  EXPECT_EQ(AudioStripUsers(mono), 1);
  EXPECT_EQ(AudioStripSections(mono) & kFaderAndKnob, kStripFaderSection | kStripFader | kStripPanRow);
  EXPECT_TRUE(AudioStripCoverLines(mono).empty());
  gObjectCalls.clear();
  ChangeAudioStripLevel(mono, 45);
  EXPECT_EQ(gObjectCalls, (std::vector<std::string>{"68:1 7=45", "68:1 10=127"}));
  // Two objects showing the bus make two users.
  EXPECT_EQ(AudioStripUsers(MixerStrip{96, 1, kAudioStripWidth}), 2);
  EXPECT_EQ(CheckAudioConfig(GetAudioConfig(kAsio)), 0);
  // A new run: when a channel starts playing, the records whose level is
  // still unset take the stored values of the objects shown on them (the
  // instrument's record has its level already; mono output 1 and bus 2,
  // which nobody shows, and the input keep the device's own).
  for (int kind : {1, 3, 4, 5}) {
    int n = 0;
    ChannelRec* records = DeviceChannelRecs(kAsio, kind, &n);
    for (int i = 0; i < n; ++i) records[i].level = records[i].pan = kind == 3 ? 40 : 255;
  }
  object(kMonoBus, 0)[ObjField::Pan] = 200;  // taken as 127
  ConnectPlayList();
  gObjectCalls.clear();
  PlayListHooks().channelPlays(kAsio, 0, true);
  EXPECT_EQ(gObjectCalls, (std::vector<std::string>{"68:1 7=45", "68:1 10=127", "69:0 7=128",
                                                    "69:0 10=127", "69:2 7=0", "69:2 10=0"}));
  PlayListHooks() = PlayListServices{};
  device->armedChannels = 0;
  AllocChannelRecords(kAsio, false);
  device->capacity[1] = device->capacity[3] = device->capacity[4] = 0;
}

}  // namespace
