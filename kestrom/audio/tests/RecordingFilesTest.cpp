// Record paths, arming, standby recording files and recorded takes, with the
// real engine on the null device at its fastest clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioRecording.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/DiskThreads.h"
#include "kestrom/audio/EngineLink.h"
#include "kestrom/audio/RecordPathWindow.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/LaunchEdits.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/tests/SongFixture.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/EventEditing.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

int16_t InputSample(int64_t frame, int channel) {
  return static_cast<int16_t>(((frame * 53 + channel * 7919) % 50001) - 25000);
}

// The environment's audio object type (the play list's header cannot be
// included beside the engine's).
constexpr uint8_t kAudioObject = 17;

AudioTrackInterface* Track(AudioTrackHandle* h) { return reinterpret_cast<AudioTrackInterface*>(h); }

// The drive space the share formula sees, per test.
int64_t gCluster = 4096, gFreeClusters = 1 << 20;

class RecordingFilesTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    AudioSampleRate() = 44100;  // other tests of the binary may leave another rate
    folder_ = host::test::MakeTempFolder("recordfiles");
    setenv("HOST_DRIVE_R", folder_.c_str(), 1);
    std::filesystem::create_directories(folder_ + "/takes");
    gCluster = 4096;
    gFreeClusters = 1 << 20;
    DriveSpaceHook() = [](int, int64_t* c, int64_t* f) {
      *c = gCluster;
      *f = gFreeClusters;
      return true;
    };
    RecordPathMode() = kGlobalRecordPathMode;
    RecordOptions() = kRecordOptionsDefault | kRecordPreallocateOption;
    ResetRecordPath(GetGlobalRecordPath(), 0);
    AskRecordBaseNameHook() = [](const char*, uint8_t, char*, char*) { return false; };

    EngineLink& l = AudioEngineLink();
    l = EngineLink{};
    l.TrackSetInput = [](AudioTrackHandle* t, int32_t v) { return Track(t)->SetInput(v); };
    l.TrackSetRecordEnable = [](AudioTrackHandle* t, int32_t v) { return Track(t)->SetRecordEnable(v); };
    l.SetRecording = [](AudioEngine* e) { return e->SetRecording(); };
    l.ClearRecording = [](AudioEngine* e) { return e->ClearRecording(); };
    l.BeginFileWrite = [](AudioEngine* e, void* f) { return e->BeginFileWrite(static_cast<StreamFile*>(f)); };
    l.EndFileWrite = [](AudioEngine* e, void* f) { return e->EndFileWrite(static_cast<StreamFile*>(f)); };
    l.SetRecordTargetProvider = [](AudioEngine* e, void* p) {
      return e->SetRecordTargetProvider(reinterpret_cast<RecordTargetProvider>(p));
    };

    settings_ = EngineSettings{0, 0, 0, 4};
    engine_.settings = &settings_;
    engine_.driverBuffer = 1024;
    engine_.requestedTracks = 4;
    engine_.inputCount = 4;
    ASSERT_EQ(engine_.Open(), 0);
    engine_.MakeOutputs();
    engine_.inputs.assign(4, std::vector<float>(1024));
    engine_.fillInput = [](int32_t channel, int64_t start, std::vector<float>& samples) {
      for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = InputSample(start + static_cast<int64_t>(i), channel) / 32768.0f;
    };
    ResetAudioDevice(kKindAsio);
    AudioDevice* d = GetAudioDevice(kKindAsio);
    d->driver = &engine_;
    d->capacity[0] = 4;
    d->capacity[1] = 4;
    RebuildActiveList();
    AllocChannelRecords(kKindAsio, true);
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(kKindAsio, 0, &n);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
      r[i].flags |= 0x200;
      AudioTrackInterface* t = engine_.CreateTrack(i);
      ASSERT_NE(t, nullptr);
      t->SetOwner(100 + i);
      t->SetRecordId(ChannelRecordId(kKindAsio, i));
      r[i].engineTrack = reinterpret_cast<AudioTrackHandle*>(t);
    }
  }
  void TearDown() override {
    DeleteStandbyFiles(false, 0);
    Recording() = RecordingState{};
    engine_.Stop();
    AllocChannelRecords(kKindAsio, false);
    ResetAudioDevice(kKindAsio);
    RebuildActiveList();
    engine_.Close();
    AudioEngineLink() = EngineLink{};
    DriveSpaceHook() = nullptr;
    unsetenv("HOST_DRIVE_R");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    SongTest::TearDown();
  }
  void UseTakesFolder(const char* base) { StoreRecordPath(GetGlobalRecordPath(), "R:\\takes\\", base); }
  ChannelRec* Channel(int i) { return GetDeviceChannelRec(kKindAsio, i); }
  // Track t of the root folder plays an audio object on a channel.
  void MakeAudioTrack(int t, int channel) {
    uint8_t* env = NewEnvObject(kAudioObject, -1);
    ASSERT_NE(env, nullptr);
    const int32_t number = static_cast<int32_t>(env - TableStart(Song(), kEnvTable));
    GetEnvObject(number)[EnvField::Channel] = static_cast<uint8_t>(channel);
    uint8_t* entry = GetTrackEntry(kRootFolder, t);
    ASSERT_NE(entry, nullptr);
    Put16(entry + 6, static_cast<uint16_t>(number));
    ASSERT_TRUE(IsAudioTrack(kRootFolder, t));
  }
  // An object record of the device's configuration.
  uint8_t* AddAudioObject(int type, int index) {
    uint8_t* block = UpgradeAudioConfig(kKindAsio);
    if (!block) return nullptr;
    uint8_t buf[400];
    InitAudioRecord(block, buf, type, index);
    return InsertAudioRecord(block, block, buf);
  }
  // The environment object of a folder's track.
  uint8_t* TrackEnv(int t) { return GetEnvObject(GetU16(GetTrackEntry(kRootFolder, t) + 6)); }
  // The region events of the root folder: (position, track, file, region).
  std::vector<std::vector<int32_t>> RegionEvents() {
    std::vector<std::vector<int32_t>> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch)
        out.push_back({static_cast<int32_t>(Get32(e) & ~0xFF), -Get16(e + 14), Get16(e + 12), Get16(e + 22)});
    return out;
  }
  // An audio file of the disk made by sox, in the takes folder.
  std::string SoxFile(const char* name, const char* args) {
    const std::string path = TakePath(name);
    const std::string command = std::string("sox -n -r 44100 -b 16 '") + path + "' " + args + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
  }
  std::string TakePath(const char* name) { return folder_ + "/takes/" + name; }
  bool Exists(const char* name) { return std::filesystem::exists(TakePath(name)); }
  std::vector<std::string> AlertTexts() {
    std::vector<std::string> out;
    for (auto& a : kestrom::test::TakeAlertRecords()) out.push_back(a.text);
    return out;
  }
  // Runs the engine until `frames` frames of the device have passed.
  void Run(int64_t frames) {
    while (engine_.position < frames) {
      ASSERT_TRUE(NullSinkDriver::WaitIdle());
      engine_.Part();
    }
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
  }

  std::string folder_;
  EngineSettings settings_{};
  NullSinkDriver engine_;
};

TEST(StandbyShareTest, TheShareFormulaAndItsLimits) {
  struct Case {
    int64_t cluster, freeClusters;
    int files;
    int64_t share;
  } cases[] = {
      // A large drive: the largest share in whole clusters.
      {4096, 100000000, 1, 0x7FF80000},
      {32768, 10000000, 3, 32768 * (0x7FF80000 / 32768)},
      // (free - 2 MB in clusters - free / 256 - 2) / files clusters each.
      {4096, 100000, 4, 4096 * ((100000 - 512 - 390 - 2) / 4)},
      {512, 100000, 1, 512 * (100000 - 4096 - 390 - 2)},
      // Full.
      {4096, 512, 1, 4096 * ((512 - 512 - 2 - 2) / 1)},
      {4096, 100000, 0, 0},
      {0, 100000, 1, 0},
      {1, 10000000, 1, 10000000 - 2097152 - 39062 - 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StandbyShare(c.cluster, c.freeClusters, c.files), c.share) << c.cluster << " " << c.freeClusters;
  EXPECT_EQ(StandbyShare(4096, 100000000, 1) / 2, 1073479680) << "a mono file of a large drive holds this many frames";
}

TEST(TakeNamesTest, BaseNameHyphenTwoDigitsAndTheKindsExtension) {
  struct Case {
    const char* base;
    int take, kind;
    const char* name;
  } cases[] = {
      {"Song", 1, kStandbyMono, "Song-01.wav"}, {"Song", 2, kStandbyMono, "Song-02.wav"},
      {"Song", 3, kStandbyLeft, "Song-03.wal"}, {"Song", 3, kStandbyRight, "Song-03.war"},
      {"Song.wav", 12, kStandbyMono, "Song-12.wav"}, {"Bass", 100, kStandbyMono, "Bass-100.wav"},
      {"Song", 9, kStandbyMono, "Song-09.wav"},      {"Song", 10, kStandbyMono, "Song-10.wav"},
      {"A.b", 1, kStandbyMono, "A-01.wav"},          {".x", 1, kStandbyMono, ".x-01.wav"},
  };
  for (const Case& c : cases) {
    char out[kFileSpecField];
    TakeFileName(out, c.base, c.take, c.kind);
    EXPECT_STREQ(out, c.name);
  }
}

TEST_F(RecordingFilesTest, RecordPathsStoreCheckAndRestartTheirTakes) {
  uint8_t* g = GetGlobalRecordPath();
  EXPECT_EQ(CheckRecordPath(g, true), 0) << "no folder set: not tested";
  UseTakesFolder("Song");
  EXPECT_EQ(g[RecordPathField::Flags], 0x0F);
  EXPECT_EQ(g[RecordPathField::Form], kPathFormWindows);
  EXPECT_EQ(Get16(g + RecordPathField::Drive), 'R' - 'A');
  EXPECT_EQ(CheckRecordPath(g, true), 7);
  Put16(g + RecordPathField::Take, 5);
  StoreRecordPath(g, "R:\\takes\\", "Song");
  EXPECT_EQ(Get16(g + RecordPathField::Take), 5) << "the same base name keeps its numbering";
  StoreRecordPath(g, "R:\\takes\\", "Other");
  EXPECT_EQ(Get16(g + RecordPathField::Take), 0) << "a new base name starts again";
  StoreRecordPath(g, "R:\\takes\\", "");
  EXPECT_EQ(g[RecordPathField::Flags], 0x0B);
  EXPECT_EQ(CheckRecordPath(g, false), 3);
  StoreRecordPath(g, "R:\\", "Root");
  EXPECT_EQ(CheckRecordPath(g, false), 7);
  setenv("HOST_DRIVE_S", (folder_ + "/no-such-folder").c_str(), 1);
  StoreRecordPath(g, "S:\\", "Root");
  EXPECT_EQ(CheckRecordPath(g, false), 7) << "a root folder is present without a search";
  StoreRecordPath(g, "S:\\a", "Root");
  EXPECT_EQ(CheckRecordPath(g, false), 5);
  unsetenv("HOST_DRIVE_S");
  EXPECT_EQ(CheckRecordPath(nullptr, true), 0);
  const std::string longFolder = "R:\\" + std::string(200, 'f') + "\\";
  StoreRecordPath(g, longFolder.c_str(), "Song");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g + RecordPathField::Folder)), longFolder.substr(0, 127));
  AlertTexts();
  StoreRecordPath(g, "R:\\gone\\", "Song");
  EXPECT_EQ(CheckRecordPath(g, true), 5);
  StoreRecordPath(g, "Q:\\takes\\", "Song");
  EXPECT_EQ(CheckRecordPath(g, true), 4);
  g[RecordPathField::Form] = 1;
  EXPECT_EQ(CheckRecordPath(g, true), 0);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{
                              "[1][Record folder|\"gone\"|not found on drive/partition|\"R:\".][Ok]",
                              "[1][Record drive \"Q:\"|not found!][Ok]",
                              "[1][Stored Recording Path is|pointing to a Mac drive.|(Q:\\takes\\)][Ok]",
                          }));
}

TEST_F(RecordingFilesTest, AskingForAPathLoopsUntilItPassesOrIsCancelled) {
  static std::vector<std::string> titles;
  static int answer;
  titles.clear();
  answer = 0;
  AskRecordBaseNameHook() = [](const char* title, uint8_t, char* folder, char* base) {
    titles.push_back(title);
    if (++answer == 1) {
      std::strcpy(folder, "R:\\missing\\");
    } else {
      std::strcpy(folder, "R:\\takes\\");
    }
    std::strcpy(base, "Vox");
    return answer <= 2;
  };
  EXPECT_EQ(AskRecordPath(kKindAsio, 0, 0, true), 0) << "mode 0 does nothing";
  EXPECT_EQ(AskRecordPath(kKindAsio, 0, -1, false), 1);
  EXPECT_EQ(titles, (std::vector<std::string>{"Audio Recording. Save as:", "Audio Recording. Save as:"}));
  EXPECT_EQ(CheckRecordPath(GetGlobalRecordPath(), false), 7);
  titles.clear();
  EXPECT_EQ(AskRecordPath(kKindAsio, 0, -1, false), 1) << "a path that checks out is used";
  EXPECT_TRUE(titles.empty());
  EXPECT_EQ(AskRecordPath(kKindAsio, 0, 1, false), 0) << "a positive mode asks; cancelled";
  EXPECT_EQ(titles.size(), 1u);
}

TEST_F(RecordingFilesTest, ArmingNeedsAnInputAndDisarmsTheOtherUserOfTheInput) {
  UseTakesFolder("Song");
  RecordOptions() = kRecordOptionsDefault & ~kRecordPreallocateOption;
  Channel(1)->input = -1;
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 1, -1, true, false), 0);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"[1][No input source selected!][Ok]"}));
  EXPECT_EQ(Channel(1)->armed, 0);
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  EXPECT_EQ(Channel(0)->armed, 1);
  EXPECT_EQ(Channel(0)->recording, 1);
  EXPECT_EQ(ArmedDeviceMask(), 1u << kKindAsio);
  EXPECT_EQ(StoredArmedDeviceMask(), 1u << kKindAsio);
  Channel(2)->input = 0;
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 2, -1, true, false), 1);
  EXPECT_EQ(Channel(0)->armed, 0) << "the same input is armed once";
  EXPECT_EQ(Channel(2)->armed, 1);
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 3, -1, true, true), 2) << "disarm first, then arm";
  EXPECT_EQ(Channel(2)->armed, 0);
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 3, -1, false, false), 1);
  EXPECT_EQ(ArmedDeviceMask(), 0u);
  // A mono track with an adjustable input mode keeps its neighbour armed.
  Channel(0)->flags |= 0x80;
  Channel(0)->inputMode = 0;
  Channel(1)->input = 1;
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 0, 1, true, false), 2);
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 2, -1, true, false), 1);
  EXPECT_EQ(Channel(0)->armed, 0);
  EXPECT_EQ(Channel(1)->armed, 1) << "a mono track has no partner";
  EXPECT_EQ(DisarmAll(), 2);
  // The right half of a split stereo track goes with its left half when
  // the left half's input is taken.
  Channel(0)->inputMode = 2;
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 0, 1, true, false), 2);
  EXPECT_EQ(Channel(1)->armed, 1);
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 2, -1, true, false), 1);
  EXPECT_EQ(Channel(0)->armed, 0);
  EXPECT_EQ(Channel(1)->armed, 0);
  EXPECT_EQ(Channel(1)->recording, 0);
  EXPECT_EQ(Channel(2)->armed, 1);
  // A track recording a pair also uses its input's next channel: a track on
  // either channel gives way to it, and it to them.
  Channel(0)->inputMode = 1;
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  EXPECT_EQ(Channel(2)->armed, 0);
  Channel(3)->input = 1;
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 3, -1, true, false), 1);
  EXPECT_EQ(Channel(0)->armed, 0) << "its second channel was taken";
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  EXPECT_EQ(Channel(3)->armed, 0) << "it takes the second channel back";
  Channel(2)->input = 2;
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 2, -1, true, false), 1);
  EXPECT_EQ(Channel(0)->armed, 1) << "the channel after its pair is free";
  DisarmAll();
  Channel(0)->inputMode = 0;
  EXPECT_EQ(ArmRecordChannels(kKindAsio, 2, -1, true, false), 1);
  EXPECT_EQ(DisarmAll(), 1);
  EXPECT_EQ(ArmedDeviceMask(), 0u);
  EXPECT_EQ(StandbySlotOf(kKindAsio, 3)->file, nullptr);
}

TEST_F(RecordingFilesTest, StandbyFilesArePresizedNumberedAndGiveTheirTakesBack) {
  UseTakesFolder("Song");
  gFreeClusters = 4000;  // 16 MB: the share is below the largest
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  ASSERT_TRUE(Exists("Song-01.wav"));
  const int64_t share = StandbyShare(4096, 4000, 1);
  EXPECT_EQ(MaxRecordLength(), share / 2);
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(TakePath("Song-01.wav"))), 44 + share);
  EXPECT_EQ(host::test::ReadWholeFile(TakePath("Song-01.wav")).substr(0, 4), "RIFF");
  EXPECT_TRUE(IsStandbyFile(&StandbySlotOf(kKindAsio, 0)->spec));
  // The second armed channel shares the drive: both are made again.
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 1, -1, true, false), 1);
  EXPECT_EQ(MaxRecordLength(), StandbyShare(4096, 4000, 2) / 2);
  EXPECT_TRUE(Exists("Song-01.wav"));
  EXPECT_TRUE(Exists("Song-02.wav"));
  EXPECT_EQ(Get16(GetGlobalRecordPath() + RecordPathField::Take), 2);
  // A name that is taken moves on.
  std::FILE* f = std::fopen(TakePath("Song-03.wav").c_str(), "wb");
  std::fclose(f);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 2, -1, true, false), 1);
  EXPECT_TRUE(Exists("Song-04.wav") || Exists("Song-05.wav"));
  // Deleting gives the numbers back.
  EXPECT_EQ(DeleteStandbyFiles(false, 0), 3);
  EXPECT_FALSE(Exists("Song-01.wav"));
  EXPECT_FALSE(Exists("Song-02.wav"));
  EXPECT_EQ(Get16(GetGlobalRecordPath() + RecordPathField::Take), 0);
}

TEST_F(RecordingFilesTest, AFullDriveStopsThePreparationWithItsAlert) {
  UseTakesFolder("Song");
  RecordOptions() = kRecordOptionsDefault & ~kRecordPreallocateOption;
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  AlertTexts();
  gFreeClusters = 512 + 2 + 2 + 215;  // one cluster short of 882000 bytes
  EXPECT_LT(StandbyShare(4096, gFreeClusters, 1), kMinimumStandbyShare);
  EXPECT_EQ(CreateStandbyFiles(false), 0);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"[1][Drive \"R:\"|is full.][Ok]"}));
  EXPECT_FALSE(Exists("Song-01.wav"));
  gFreeClusters = 512 + 2 + 2 + 220;
  EXPECT_GE(StandbyShare(4096, gFreeClusters, 1), kMinimumStandbyShare);
  EXPECT_EQ(CreateStandbyFiles(false), 1);
  EXPECT_TRUE(Exists("Song-01.wav"));
}

TEST_F(RecordingFilesTest, TenSecondsOnTwoTracksLeaveTwoTakesOfTheInputPlacedAtTheRecordStart) {
  UseTakesFolder("Take");
  gFreeClusters = 1 << 16;  // 256 MB
  // Two audio tracks of the record folder playing channels 0 and 1.
  MakeAudioTrack(1, 0);
  MakeAudioTrack(2, 1);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 1, -1, true, false), 1);
  const int32_t seconds = 10, frames = seconds * 44100;
  ASSERT_EQ(StartRecordingFiles(0, 0x7FFFFFFF), 2);
  EXPECT_EQ(RecordEntryCount(), 2);
  EXPECT_EQ(Recording().active, 1);
  const int32_t position = 0x960000 + 4 * 0x3C000;
  Recording().startPosition = position;
  Put32(Song() + SongField::FolderOrigin, kBar1 - 0xF0000);  // folder time is not song time
  engine_.Prepare();
  engine_.Start();
  engine_.StartStreaming(0);
  Run(frames + 4096);
  ASSERT_EQ(engine_.Poll(), 0);
  engine_.Stop();
  ASSERT_EQ(FinishRecording(false, 0, 0, frames, false), 2);
  EXPECT_EQ(Recording().active, 0);
  for (int c = 0; c < 2; ++c) {
    char name[32];
    std::snprintf(name, sizeof name, "Take-0%d.wav", c + 1);
    const std::string bytes = host::test::ReadWholeFile(TakePath(name));
    ASSERT_EQ(bytes.size(), 44u + 2u * frames) << name << ": the unused tail is cut off";
    for (int64_t p = 0; p < frames; ++p) {
      int16_t v;
      std::memcpy(&v, bytes.data() + 44 + 2 * p, 2);
      ASSERT_EQ(v, InputSample(p, c)) << name << " frame " << p;
    }
    const std::string check = "/usr/bin/python3 -c \"import numpy as n,wave,sys;w=wave.open(sys.argv[1]);"
                              "d=n.frombuffer(w.readframes(w.getnframes()),'<i2').astype(n.int64);"
                              "p=n.arange(len(d));e=((p*53+" + std::to_string(c * 7919) + ")%50001)-25000;"
                              "sys.exit(0 if w.getnframes()==" + std::to_string(frames) +
                              " and (d==e).all() else 1)\" '" + TakePath(name) + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << "numpy reads the input in " << name;
  }
  // Two audio file records with region 0 over the take, placed at the start
  // on the tracks of their channels.
  const auto events = RegionEvents();
  ASSERT_EQ(events.size(), 2u);
  std::vector<int> tracks;
  for (const auto& e : events) {
    EXPECT_EQ(LaunchTime(kRootFolder, e[0]), position) << "shown at the record start";
    tracks.push_back(e[1]);
    uint8_t* region = GetRegionAt(e[2], e[3]);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(AF32(region, RF::Start), 0);
    EXPECT_EQ(AF32(region, RF::Length), frames);
    char name[40];
    AudioFileDisplayName(name, GetAudioFile(e[2]), false);
    EXPECT_EQ(std::string(name), e[1] == 1 ? "Take-01" : "Take-02");
  }
  std::sort(tracks.begin(), tracks.end());
  EXPECT_EQ(tracks, (std::vector<int>{1, 2}));
  // Fresh standby files wait for the next takes.
  EXPECT_TRUE(Exists("Take-03.wav"));
  EXPECT_TRUE(Exists("Take-04.wav"));
}

// A take joins the audio window's list at once, where its sort order puts
// it, and the window is told to draw the list again.
TEST_F(RecordingFilesTest, ARecordedTakeJoinsTheAudioWindowsListInItsOrder) {
  UseTakesFolder("Take");
  gFreeClusters = 1 << 16;
  auto named = [](const char* name, int32_t frames) {
    const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
    uint8_t* r = GetAudioFile(id);
    std::memcpy(r + AF::Name, name, std::strlen(name));
    std::memcpy(r + AF::Folder, "zz", 2);
    SetAF32(r, AF::Frames, frames);
    return id;
  };
  const int32_t alpha = named("Alpha.wav", 10);
  const int32_t zulu = named("Zulu.wav", 0x7FFFFFF0);
  struct Case {
    int mode;
    const char* order;  // A Alpha, Z Zulu, T the take
  } cases[] = {{0, "AZT"}, {1, "ATZ"}, {2, "ZTA"}, {3, "TAZ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("sort mode " + std::to_string(c.mode));
    SortFiles(c.mode, false);
    ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
    ASSERT_EQ(StartRecordingFiles(0, 0x7FFFFFFF), 1);
    updates::DropPostedAfter(0);
    const int32_t take = CreateRecordedAudioFile(kKindAsio, 0, 0, 4410);
    ASSERT_GE(take, 0);
    std::string order;
    for (const AudioRow& r : AudioWindowRows(16, 16, 0))
      if (r.region < 0) order += r.id == alpha ? 'A' : r.id == zulu ? 'Z' : r.id == take ? 'T' : '?';
    EXPECT_EQ(order, c.order);
    int count = 0;
    const updates::UpdateMessage* m = updates::PostedMessages(&count);
    bool told = false;
    for (int i = 0; i < count; ++i) told |= (m[i].code & ~0x40) == 1032;
    EXPECT_TRUE(told) << "the audio window is not told";
    FinishRecording(true, 0, 0, 0, false);
    DeleteAudioFileRec(GetAudioFile(take), take);
    ArmRecordChannels(kKindAsio, 0, -1, false, false);
  }
}

// The record flush hands each input's write to the disk thread as it is
// issued: the first take's block is on the disk while the second input is
// still being encoded. Behind a disk thread that drains nothing, the ring
// keeps half its slots: a write goes alone only while more than 16 are
// free, the others follow in one chain, and every take holds its input.
struct FlushProbe {
  static inline std::string firstTake;
  static inline SampleEncoder encode = nullptr;
  static inline std::atomic<int> calls{0};
  static inline std::atomic<bool> firstOnDisk{false};
  static inline std::atomic<bool> hold{false}, holding{false};
  // The second input's encoder: waits (at most 2 s) for the first take's
  // block to be on the disk before it encodes.
  static void WaitingEncoder(void* to, const float* from, int32_t frames, const float* right) {
    if (calls.fetch_add(1) == 0) {
      const DWORD start = GetTickCount();
      while (!firstOnDisk && GetTickCount() - start < 2000) {
        const std::string bytes = host::test::ReadWholeFile(firstTake);
        // Its last partial sector waits in the file's sector cache.
        bool same = bytes.size() >= 44u + 2u * 32768;
        for (int64_t p = 0; same && p < 32768 - 256; ++p) {
          int16_t v;
          std::memcpy(&v, bytes.data() + 44 + 2 * p, 2);
          same = v == InputSample(p, 0);
        }
        firstOnDisk = same;
        if (!same) Sleep(1);
      }
    }
    encode(to, from, frames, right);
  }
  // A completion that keeps the disk thread until released (at most 10 s).
  static void Hold(DiskRequest*) {
    holding = true;
    const DWORD start = GetTickCount();
    while (hold && GetTickCount() - start < 10000) Sleep(1);
    holding = false;
  }
};

TEST_F(RecordingFilesTest, TheRecordFlushHandsEachWriteToTheDiskThreadAsItIsIssued) {
  UseTakesFolder("Flush");
  gFreeClusters = 1 << 16;
  for (int c = 0; c < 4; ++c) {
    MakeAudioTrack(c + 1, c);
    ASSERT_EQ(ArmRecordChannels(kKindAsio, c, -1, true, false), 1);
  }
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  const int32_t frames = 4 * 32768;
  ASSERT_EQ(StartRecordingFiles(0, 0x7FFFFFFF), 4);
  FlushProbe::firstTake = TakePath("Flush-01.wav");
  StreamFile* second = StandbySlotOf(kKindAsio, 1)->file;
  ASSERT_NE(second, nullptr);
  FlushProbe::encode = second->encoder;
  FlushProbe::calls = 0;
  FlushProbe::firstOnDisk = false;
  second->encoder = FlushProbe::WaitingEncoder;
  engine_.Prepare();
  engine_.Start();
  engine_.StartStreaming(0);
  Run(2 * 32768);  // the first block written at the second block's start
  EXPECT_TRUE(FlushProbe::firstOnDisk) << "the first take's block reached the disk before the second was encoded";
  second->encoder = FlushProbe::encode;

  // The disk thread kept inside a completion, the ring left with 17 free
  // slots; the next block boundary flushes the four inputs.
  FlushProbe::hold = true;
  DiskRequest holder{};
  holder.tag = kDiskRequestTag;
  holder.completion = FlushProbe::Hold;
  QueueRequest(&holder, kDiskRead);
  ASSERT_EQ(FlushRequests(), 0);
  const DWORD start = GetTickCount();
  while (!FlushProbe::holding && GetTickCount() - start < 5000) Sleep(1);
  ASSERT_TRUE(FlushProbe::holding);
  std::vector<DiskRequest> fillers(kRingSlots - 1 - 17);
  for (DiskRequest& f : fillers) {
    f.tag = kDiskRequestTag;
    QueueRequest(&f, kDiskRead);
    ASSERT_EQ(FlushRequests(), 0);
  }
  ASSERT_EQ(RequestRingRoom(), 17);
  // The parts wait for the jobs only: the disk thread is held.
  auto jobsDone = [] {
    const DWORD from = GetTickCount();
    while (!JobRingEmpty() && GetTickCount() - from < 5000) Sleep(0);
    return JobRingEmpty();
  };
  while (engine_.position <= 2 * 32768) {
    ASSERT_TRUE(jobsDone());
    engine_.Part();
  }
  ASSERT_TRUE(jobsDone());
  EXPECT_EQ(RequestRingRoom(), 15) << "one write alone, then the other three in one chain";
  FlushProbe::hold = false;
  Run(frames + 4096);
  ASSERT_EQ(engine_.Poll(), 0);
  engine_.Stop();
  ASSERT_EQ(FinishRecording(false, 0, 0, frames, false), 4);
  for (int c = 0; c < 4; ++c) {
    char name[32];
    std::snprintf(name, sizeof name, "Flush-0%d.wav", c + 1);
    const std::string bytes = host::test::ReadWholeFile(TakePath(name));
    ASSERT_EQ(bytes.size(), 44u + 2u * frames) << name;
    for (int64_t p = 0; p < frames; ++p) {
      int16_t v;
      std::memcpy(&v, bytes.data() + 44 + 2 * p, 2);
      ASSERT_EQ(v, InputSample(p, c)) << name << " frame " << p;
    }
  }
}

// A track in input mode 1 records its pair (inputs 0 and 1) into one
// interleaved take; a mono track with the same adjustable mode flag records
// its own input channel into a mono take. Twice: the second recording's
// takes are the fresh standby files and hold the input from its own start.
TEST_F(RecordingFilesTest, APairTrackRecordsOneInterleavedTakeAndAMonoTrackItsChannelTwice) {
  UseTakesFolder("Take");
  gFreeClusters = 1 << 16;
  MakeAudioTrack(1, 0);
  MakeAudioTrack(2, 3);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  // An engine that records interleaved pairs, on a device that plays them.
  engine_.GetInfo(48);
  GetAudioDevice(kKindAsio)->featureFlags |= kFeatureStereoPairs;
  // What the tracks' objects gave their channels: mode 1 on pair 0 (input
  // channel 0), mode 0 on input channel 2.
  Channel(0)->flags |= 0x80;
  Channel(0)->inputMode = 1;
  Channel(0)->input = 0;
  ASSERT_EQ(Track(Channel(0)->engineTrack)->SetMode(1), 0);
  Channel(3)->flags |= 0x80;
  Channel(3)->inputMode = 0;
  Channel(3)->input = 2;
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  EXPECT_EQ(MaxRecordLength(), StandbyShare(4096, 1 << 16, 2) / 2) << "the pair's file counts twice on its drive";
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 3, -1, true, false), 1);
  EXPECT_EQ(MaxRecordLength(), StandbyShare(4096, 1 << 16, 3) / 2) << "a mono file counts once";
  const int32_t frames = 2 * 44100;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(StartRecordingFiles(0, 0x7FFFFFFF), 2) << pass;
    Recording().startPosition = 0x960000;
    engine_.Prepare();
    engine_.Start();
    engine_.StartStreaming(0);
    Run(engine_.position + frames + 4096);
    ASSERT_EQ(engine_.Poll(), 0);
    engine_.Stop();
    ASSERT_EQ(FinishRecording(false, 0, 0, frames, false), 2) << pass;
    struct Want {
      const char* name;
      int channels, first;
    } wants[2][2] = {{{"Take-01.wav", 2, 0}, {"Take-02.wav", 1, 2}}, {{"Take-03.wav", 2, 0}, {"Take-04.wav", 1, 2}}};
    int64_t start = -1;  // the input frame both takes begin at
    for (const Want& w : wants[pass]) {
      const std::string bytes = host::test::ReadWholeFile(TakePath(w.name));
      ASSERT_EQ(bytes.size(), 44u + 2u * w.channels * frames) << w.name;
      int16_t channels;
      std::memcpy(&channels, bytes.data() + 22, 2);
      EXPECT_EQ(channels, w.channels) << w.name;
      auto sample = [&](int64_t p, int c) {
        int16_t v;
        std::memcpy(&v, bytes.data() + 44 + 2 * (p * w.channels + c), 2);
        return v;
      };
      if (start < 0)
        for (int64_t o = 0; o < 50001 && start < 0; ++o)
          if (InputSample(o, w.first) == sample(0, 0)) start = o;
      ASSERT_GE(start, 0) << w.name;
      if (pass == 0) {
        EXPECT_EQ(start, 0) << "the first takes hold the input from its first frame";
      }
      for (int64_t p = 0; p < frames; ++p)
        for (int c = 0; c < w.channels; ++c)
          ASSERT_EQ(sample(p, c), InputSample(start + p, w.first + c)) << w.name << " frame " << p << " channel " << c;
    }
  }
  EXPECT_TRUE(Exists("Take-05.wav")) << "standby files wait for the third takes";
}

// The standby file a track gets follows its stereo form: the left half of
// a split pair (mode 2) shares one take number with the armed right half in
// a left and a right file, alone it records mono; a pair (mode 1) where the
// device plays no stereo pairs records its first channel, mono.
TEST_F(RecordingFilesTest, AStandbyFileFollowsTheTracksStereoForm) {
  UseTakesFolder("Take");
  gFreeClusters = 1 << 16;
  struct Row {
    int mode0;
    bool armSecond, pairs;
    std::vector<std::string> files;
    int16_t channels0;
  } rows[] = {
      {2, true, true, {"Take-01.wal", "Take-01.war"}, 1},
      {2, false, true, {"Take-01.wav"}, 1},
      {1, false, false, {"Take-01.wav"}, 1},
      {1, false, true, {"Take-01.wav"}, 2},
      {0, true, true, {"Take-01.wav", "Take-02.wav"}, 1},
  };
  for (const Row& w : rows) {
    Channel(0)->flags |= 0x80;
    Channel(0)->inputMode = static_cast<uint8_t>(w.mode0);
    Channel(1)->flags |= 0x80;
    Channel(1)->inputMode = 3;
    Channel(1)->input = 1;
    AudioDevice* d = GetAudioDevice(kKindAsio);
    d->featureFlags = w.pairs ? (d->featureFlags | kFeatureStereoPairs) : (d->featureFlags & ~kFeatureStereoPairs);
    ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, w.armSecond ? 1 : -1, true, false), w.armSecond ? 2 : 1) << w.mode0;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder_ + "/takes"))
      files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, w.files) << "mode " << w.mode0 << " second armed " << w.armSecond << " pairs " << w.pairs;
    const std::string bytes = host::test::ReadWholeFile(TakePath(w.files[0].c_str())).substr(0, 44);
    int16_t channels = 0;
    if (bytes.size() == 44) std::memcpy(&channels, bytes.data() + 22, 2);
    EXPECT_EQ(channels, w.channels0) << w.files[0];
    DisarmAll();
    ASSERT_EQ(DeleteStandbyFiles(false, 0), 0) << "disarming took the files";
    Channel(0)->inputMode = 255;
  }
}

TEST_F(RecordingFilesTest, ACancelledRecordingKeepsNoFileAndLeavesTheStandbyFiles) {
  UseTakesFolder("Take");
  gFreeClusters = 1 << 14;
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  ASSERT_EQ(StartRecordingFiles(0, 100000), 1);
  const int32_t before = AudioFileCount();
  EXPECT_EQ(FinishRecording(true, 0, 0, 50000, false), 0);
  EXPECT_EQ(AudioFileCount(), before);
  EXPECT_TRUE(Exists("Take-01.wav"));
  EXPECT_TRUE(HasStandbyFile(kKindAsio, 0));
}

TEST_F(RecordingFilesTest, AVanishedStandbyFileIsReportedAndAllAreDeleted) {
  UseTakesFolder("Take");
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 1, -1, true, false), 1);
  AlertTexts();
  std::filesystem::remove(TakePath("Take-01.wav"));
  CheckStandbyFiles();
  const auto alerts = AlertTexts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], "[1][WARNING:|Standby Recordingfile|\"Take-01.wav\"|not found!| ][BAD]");
  EXPECT_FALSE(Exists("Take-02.wav"));
  EXPECT_FALSE(HasStandbyFile(kKindAsio, 1));
}

TEST_F(RecordingFilesTest, PrerollAndPunchRangesOfTheRecordingSetUp) {
  const int32_t bar = 0xF0000;
  auto at = [&](int n) { return kBar1 + (n - 1) * bar; };
  ASSERT_EQ(SamplesBetweenSong(at(1), at(2)), 88200) << "a new song plays 4/4 at 120";
  EXPECT_EQ(PrerollSamples(true, 44100), 441000);
  EXPECT_EQ(PrerollSamples(false, 44100), 441);
  EXPECT_EQ(PrerollSamples(false, 96000), 960);
  struct Case {
    const char* name;
    bool cycle, autopunch;
    int dropIn, dropOut, right;  // bars
    int a, b;                    // bars
    bool valid;
    int32_t start, end, offset, preroll, position;
    bool cycleRecording;
  } cases[] = {
      {"from the pre-roll start", false, false, 0, 0, 0, 1, 3, true, 0, 0x7FFFFFFF, 176400, 441, 3, false},
      {"autopunch", false, true, 5, 7, 8, 1, 3, true, 352800, 529200, 0, 88200, 5, false},
      {"autopunch, right locator at the drop-out", false, true, 5, 7, 7, 1, 3, true, 352800, 529200, 0, 441000, 5, false},
      {"started inside the punch range", false, true, 2, 7, 8, 1, 3, true, 0, 529200, 176400, 88200, 3, false},
      {"cycle recording", true, false, 0, 0, 9, 1, 2, true, 0, 0x7FFFFFFF, 88200, 441, 2, true},
      {"punch-in after the punch-out", false, true, 9, 7, 8, 1, 3, false, 0, 0, 0, 88200, 0, false},
      {"punch-in at the punch-out", false, true, 7, 7, 8, 1, 3, false, 0, 0, 0, 88200, 0, false},
      {"cycle and autopunch end at the right locator", true, true, 5, 7, 6, 1, 3, true, 352800, 441000, 0, 441000, 5,
       false},
  };
  for (const Case& c : cases) {
    Song()[EngineSongField::CycleActive] = c.cycle;
    Song()[EngineSongField::CycleSkip] = c.autopunch;
    Put32(Song() + RecordField::DropIn, static_cast<uint32_t>(at(c.dropIn)));
    Put32(Song() + RecordField::DropOut, static_cast<uint32_t>(at(c.dropOut)));
    Put32(Song() + EngineSongField::RightLocator, static_cast<uint32_t>(c.right ? at(c.right) : 0));
    const PunchSetup p = ComputePunch(at(c.a), at(c.b), 0);
    EXPECT_EQ(p.valid, c.valid) << c.name;
    EXPECT_EQ(p.cycleRecording, c.cycleRecording) << c.name;
    EXPECT_EQ(p.preroll, c.preroll) << c.name;
    if (!c.valid) continue;
    EXPECT_EQ(p.start, c.start) << c.name;
    EXPECT_EQ(p.end, c.end) << c.name;
    EXPECT_EQ(p.offset, c.offset) << c.name;
    EXPECT_EQ(p.startPosition, at(c.position)) << c.name;
  }
}

TEST_F(RecordingFilesTest, RecordingOnAnAudioTrackWithNothingArmedShowsTheAlertAndRecordsNothing) {
  MakeAudioTrack(1, 0);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  Put16(Song() + SongField::RecordTrack, 1);
  SetTopSong(Song());  // the front document's song records
  AlertTexts();
  EXPECT_EQ(StartRecording(0), 0);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"[1][No Audio Track is|enabled for recording.|][Ok]"}));
  EXPECT_EQ(Song()[EngineSongField::MidiRecord], 0);
  EXPECT_EQ(Song()[EngineSongField::AudioRecording], 0);
  EXPECT_EQ(Song()[EngineSongField::PlayFlag], 0);
  EXPECT_EQ(Recording().active, 0);
  EXPECT_EQ(StartAudioRecording(kBar1, kBar1), 0);
}

TEST_F(RecordingFilesTest, ADroppedWaveBecomesARegionAtTheDropAndAPairLandsOnTwoTracks) {
  MakeAudioTrack(1, 0);
  MakeAudioTrack(3, 2);
  MakeAudioTrack(4, 3);
  FileSpec spec{};
  PathToFileSpec(SoxFile("tone.wav", "synth 2 sine 440").c_str(), &spec);
  const int32_t at = kBar1 + 2 * 0xF0000;
  const int32_t id = DropAudioFileOnTrack(&spec, kRootFolder, 1, at);
  ASSERT_GE(id, 0);
  uint8_t* r = GetAudioFile(id);
  EXPECT_EQ(AF32(r, AF::Frames), 88200);
  EXPECT_EQ(AF32(RegionOf(r, 0), RF::Length), 88200);
  EXPECT_EQ(RegionEvents(), (std::vector<std::vector<int32_t>>{{at, 1, id, 0}}));
  // The event lasts as long as its region: 2 s, a bar at 120.
  uint8_t* placed = FindEventByStatus(ObjectEvents(GetSeq(kRootFolder)), kStatusRegionLaunch);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(GetEventLength(placed), 0xF0000);
  EXPECT_EQ(EventDurationSamples(placed), 88200);
  EXPECT_EQ(RegionAnchorShift(kRootFolder, placed), 0);
  SetAF32(RegionOf(GetAudioFile(id), 0), RF::Anchor, 22050);
  EXPECT_EQ(RegionAnchorShift(kRootFolder, FindEventByStatus(ObjectEvents(GetSeq(kRootFolder)), kStatusRegionLaunch)),
            -0x3C000) << "its anchor half a second in: a beat earlier";
  // Not an audio track: refused with the alert, nothing made.
  AlertTexts();
  EXPECT_LT(DropAudioFileOnTrack(&spec, kRootFolder, 2, at), 0);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"[1][The current selected track is not an audio track.][Cancel]"}));
  // A bad file is refused with its reason.
  std::FILE* f = std::fopen(TakePath("bad.wav").c_str(), "wb");
  std::fputs("RIFF....WAVEjunk", f);
  std::fclose(f);
  FileSpec bad{};
  PathToFileSpec(TakePath("bad.wav").c_str(), &bad);
  EXPECT_LT(DropAudioFileOnTrack(&bad, kRootFolder, 1, at), 0);
  EXPECT_EQ(RegionEvents().size(), 1u);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"[1][The file \"bad.wav\" seems to be damaged.][Ok]"}));
  // The right file of a linked pair: the left one goes to the track, the
  // right one to the track below.
  PathToFileSpec(SoxFile("pairL.wav", "synth 1 sine 300").c_str(), &spec);
  const int32_t left = AddAudioFileToSong(&spec);
  PathToFileSpec(SoxFile("pairR.wav", "synth 1 sine 500").c_str(), &spec);
  const int32_t right = AddAudioFileToSong(&spec);
  ASSERT_GE(left, 0);
  ASSERT_GE(right, 0);
  SetAF32(GetAudioFile(left), AF::Partner, right + 4);
  SetAF32(GetAudioFile(right), AF::Partner, left + 4);
  GetAudioFile(right)[AF::Side] = 1;
  EXPECT_EQ(PlaceRegionOnTrack(kRootFolder, 3, kBar1, right, 0, true), left);
  auto events = RegionEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_NE(std::find(events.begin(), events.end(), std::vector<int32_t>{kBar1, 3, left, 0}), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), std::vector<int32_t>{kBar1, 4, right, 0}), events.end());
}

// The pencil's Shift click: an empty recording region on an audio track,
// the alert elsewhere, one region a place.
TEST_F(RecordingFilesTest, AShiftedPencilClickLaunchesAnEmptyRecordingRegionOnAnAudioTrackOnly) {
  MakeAudioTrack(2, 0);
  const char* kAlert = "[1][Please select an Audio Track in an Arrange Window.][Cancel]";
  const int32_t bar5 = kBar1 + 4 * 0xF0000, bar7 = kBar1 + 6 * 0xF0000;
  struct Case {
    int track;
    int32_t position;
    bool made;
    size_t events;  // region events of the folder after the click
  } cases[] = {
      {1, bar5, false, 0},  // a MIDI track
      {3, bar5, false, 0},  // a track without an object
      {2, bar5, true, 1},
      {2, bar5, true, 1},   // the same place again: the first one, selected
      {2, bar7 + 0x80, true, 2},
  };
  for (const Case& c : cases) {
    AlertTexts();
    uint8_t* e = InsertAudioRecordRegion(kRootFolder, c.track, c.position);
    const auto events = RegionEvents();
    ASSERT_EQ(events.size(), c.events) << "track " << c.track;
    if (!c.made) {
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(AlertTexts(), (std::vector<std::string>{kAlert})) << "track " << c.track;
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_TRUE(IsRecordRegionLaunch(e));
    EXPECT_EQ(static_cast<int32_t>(Get32(e) & ~0xFF), c.position & ~0xFF);
    EXPECT_EQ(-static_cast<int16_t>(Get16(e + 14)), 2);
    EXPECT_EQ(Get16(e + 22), 0);
    EXPECT_EQ(GetRegionOfRef(e), nullptr) << "no take fills it yet";
    EXPECT_STREQ(UndoLabel(), "Insert");
    // Only the new one is selected.
    for (uint8_t* o = FirstHead(ObjectEvents(GetSeq(kRootFolder))); o && !IsEndCell(o); o = NextEvent(o))
      if (o[0] == kStatusRegionLaunch) {
        EXPECT_EQ((o[5] & 0x80) != 0, o == e);
      }
  }
  EXPECT_EQ(FindRecordRegionLaunch(kRootFolder, 2, bar7), FindRecordRegionLaunch(kRootFolder, 2, bar7 + 0x80));
  EXPECT_EQ(FindRecordRegionLaunch(kRootFolder, 1, bar7), nullptr);
  EXPECT_EQ(FindRecordRegionLaunch(kRootFolder, 2, bar7 + 0x100), nullptr);
}

// A take goes into the recording region waiting on its track at the record
// start; a track without one gets a new region event, and a recording
// region elsewhere stays empty.
TEST_F(RecordingFilesTest, ATakeFillsTheRecordingRegionWaitingAtTheRecordStart) {
  UseTakesFolder("Take");
  gFreeClusters = 1 << 16;
  MakeAudioTrack(1, 0);
  MakeAudioTrack(2, 1);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  Put32(Song() + SongField::FolderOrigin, kBar1 - 0xF0000);
  const int32_t start = kBar1 + 2 * 0xF0000;
  const int32_t at = LaunchPosition(kRootFolder, start);
  uint8_t* waiting = InsertAudioRecordRegion(kRootFolder, 1, at);
  ASSERT_NE(waiting, nullptr);
  ASSERT_NE(InsertAudioRecordRegion(kRootFolder, 2, at + 0xF0000), nullptr);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 1, -1, true, false), 1);
  const int32_t frames = 2 * 44100;
  ASSERT_EQ(StartRecordingFiles(0, 0x7FFFFFFF), 2);
  Recording().startPosition = start;
  // The record start prepares track 2's; track 1's waits already.
  EXPECT_EQ(PrepareRecordRegions(start), 1);
  EXPECT_NE(FindRecordRegionLaunch(kRootFolder, 2, at), nullptr);
  EXPECT_EQ(RegionEvents().size(), 3u);
  engine_.Prepare();
  engine_.Start();
  engine_.StartStreaming(0);
  Run(frames + 4096);
  engine_.Stop();
  ASSERT_EQ(FinishRecording(false, 0, 0, frames, false), 2);
  std::map<std::pair<int, int32_t>, std::pair<int32_t, int32_t>> byPlace;  // (track, position) -> (file, region)
  for (const auto& e : RegionEvents()) byPlace[{e[1], e[0]}] = {e[2], e[3]};
  ASSERT_EQ(byPlace.size(), 3u) << "track 1's take in its region, track 2's new, track 2's region left";
  const auto filled = byPlace.at({1, at});
  uint8_t* region = GetRegionAt(filled.first, filled.second);
  ASSERT_NE(region, nullptr) << "the waiting region holds the take";
  EXPECT_EQ(AF32(region, RF::Length), frames);
  char name[40];
  AudioFileDisplayName(name, GetAudioFile(filled.first), false);
  EXPECT_EQ(std::string(name), "Take-01");
  EXPECT_NE(GetRegionAt(byPlace.at({2, at}).first, 0), nullptr) << "track 2's take placed at the start";
  EXPECT_EQ(byPlace.at({2, at + 0xF0000}).first, kRecordRegionFile) << "a region a bar later stays empty";
}

// A recording that keeps nothing takes the regions its start prepared away;
// one made by the mouse stays.
TEST_F(RecordingFilesTest, ACancelledRecordingTakesItsPreparedRecordingRegionsAway) {
  UseTakesFolder("Take");
  gFreeClusters = 1 << 16;
  MakeAudioTrack(1, 0);
  MakeAudioTrack(2, 1);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  const int32_t start = kBar1 + 0xF0000;
  const int32_t at = LaunchPosition(kRootFolder, start);
  ASSERT_NE(InsertAudioRecordRegion(kRootFolder, 1, at), nullptr);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 1, -1, true, false), 1);
  for (bool cancel : {true, false}) {
    ASSERT_EQ(StartRecordingFiles(0, 0x7FFFFFFF), 2);
    Recording().startPosition = start;
    ASSERT_EQ(PrepareRecordRegions(start), 1) << "track 2's";
    ASSERT_EQ(RegionEvents().size(), 2u);
    // Cancelled, or stopped with nothing recorded.
    PlayListStale() = false;
    FinishRecording(cancel, 0, 0, 0, false);
    EXPECT_TRUE(PlayListStale()) << "the play list loses the region";
    const auto events = RegionEvents();
    ASSERT_EQ(events.size(), 1u) << "cancel " << cancel;
    EXPECT_EQ(events[0][1], 1) << "the mouse's region stays";
    EXPECT_EQ(events[0][2], kRecordRegionFile);
  }
}

// Placing a take's region: into the recording region at exactly its place
// (file and region index), else as a new event.
TEST_F(RecordingFilesTest, APlacedTakeRegionGoesIntoTheRecordingRegionAtItsPlaceOnly) {
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  const int32_t start = kBar1 + 0xF0000;
  struct Case {
    int32_t waitingAt;  // the recording region's place, song time
    size_t events;      // region events of the track after the placement
  } cases[] = {{start, 1}, {start + 0x100, 2}, {start - 0x100, 2}};
  int channel = 0;
  for (const Case& c : cases) {
    const int track = channel + 1;  // each case on a track of its own
    MakeAudioTrack(track, channel);
    ASSERT_NE(InsertAudioRecordRegion(kRootFolder, track, LaunchPosition(kRootFolder, c.waitingAt)), nullptr);
    PlayListStale() = false;
    EXPECT_EQ(PlaceRecordedTake(kKindAsio, channel, 8, start, 2), 8);
    EXPECT_TRUE(PlayListStale());
    std::vector<std::vector<int32_t>> events;
    for (const auto& e : RegionEvents())
      if (e[1] == track) events.push_back(e);
    ASSERT_EQ(events.size(), c.events) << c.waitingAt - start;
    const auto placed = std::find_if(events.begin(), events.end(), [](const auto& e) { return e[2] == 8; });
    ASSERT_NE(placed, events.end());
    EXPECT_EQ(LaunchTime(kRootFolder, (*placed)[0]), start);
    EXPECT_EQ((*placed)[3], 2) << "the take's region index";
    ++channel;
  }
}

TEST_F(RecordingFilesTest, InsertingAtTheSongPositionMovesItToTheRegionsEnd) {
  MakeAudioTrack(2, 0);
  FileSpec spec{};
  PathToFileSpec(SoxFile("two.wav", "synth 2 sine 440").c_str(), &spec);
  const int32_t id = AddAudioFileToSong(&spec);
  ASSERT_GE(id, 0);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  Put16(Song() + SongField::RecordTrack, 1);
  AlertTexts();
  EXPECT_LT(InsertRegionAtSongPosition(id, 0), 0);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"[1][The current selected track is not an audio track.][Cancel]"}));
  Put16(Song() + SongField::RecordTrack, 2);
  Put32(Song() + EngineSongField::Position, kBar1);
  // The folders count from an origin a bar before bar 1 (as in a song made
  // from a MIDI file): the event's own time is not the song position.
  Put32(Song() + SongField::FolderOrigin, kBar1 - 0xF0000);
  EXPECT_EQ(InsertRegionAtSongPosition(id, 0), id);
  const auto events = RegionEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(LaunchTime(kRootFolder, events[0][0]), kBar1) << "shown at the song position";
  EXPECT_EQ(events[0][1], 2);
  EXPECT_EQ(events[0][2], id);
  EXPECT_EQ(static_cast<int32_t>(Get32(Song() + EngineSongField::Position)), kBar1 + 0xF0000) << "2 s at 120 is one bar";
}

}  // namespace

TEST_F(RecordingFilesTest, AudioObjectsPointIntoTheConfigurationAndTheMenusFileThemByTheirKind) {
  ASSERT_NE(AddAudioObject(kMonoTrack, 0), nullptr);
  ASSERT_NE(AddAudioObject(kMonoTrack, 1), nullptr);
  ASSERT_NE(AddAudioObject(kMonoInput, 0), nullptr);
  ASSERT_NE(AddAudioObject(kStereoTrack, 0), nullptr);
  MakeAudioTrack(1, 0);
  uint8_t* env = TrackEnv(1);
  struct Case {
    int device, type, index;
    int kind;
    const char* submenu;
  };
  const Case cases[] = {
      {kKindAsio, kMonoTrack, 0, 64, "Audio Track"},
      {kKindAsio, kMonoTrack, 1, 64, "Audio Track"},
      {kKindAsio, kStereoTrack, 0, 72, "Audio Track"},
      {kKindAsio, kMonoInput, 0, 65, "Audio Input Mono"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PointEnvAtAudioObject(env, c.device, c.type, c.index)) << c.type;
    EXPECT_EQ(AudioChannelKindOfEnv(env), c.kind);
    ObjectMenuItem item;
    ASSERT_TRUE(ObjectMenuEntry(GetU16(GetTrackEntry(kRootFolder, 1) + 6), &item));
    EXPECT_EQ(item.submenu, c.submenu) << c.kind;
  }
  // What points at nothing is deactivated: no slot, a slot beyond the
  // block, a device kind beyond the table, a missing object.
  EXPECT_FALSE(PointEnvAtAudioObject(env, kKindAsio, kMonoBus, 0));
  for (auto [device, slot] : {std::pair{kKindAsio, 0}, std::pair{kKindAsio, 60}, std::pair{11, 1}}) {
    env[AudioEnvField::Device] = static_cast<uint8_t>(device);
    env[AudioEnvField::Slot] = static_cast<uint8_t>(slot);
    EXPECT_EQ(GetAudioObjectOfEnv(env), nullptr) << device << " " << slot;
    EXPECT_EQ(AudioChannelKindOfEnv(env), -1);
    ObjectMenuItem item;
    ASSERT_TRUE(ObjectMenuEntry(GetU16(GetTrackEntry(kRootFolder, 1) + 6), &item));
    EXPECT_EQ(item.submenu, "Audio Deactivated");
  }
}

TEST_F(RecordingFilesTest, TrackRecordButtonsArmTheChannelTheirObjectRecordsOn) {
  UseTakesFolder("Take");
  ASSERT_NE(AddAudioObject(kMonoTrack, 0), nullptr);
  ASSERT_NE(AddAudioObject(kMonoTrack, 1), nullptr);
  ASSERT_NE(AddAudioObject(kMonoTrack, 2), nullptr);
  ASSERT_NE(AddAudioObject(kStereoTrack, 0), nullptr);
  // Track 1 plays channel 1 without a slot; track 2's object points at mono
  // track 2 whatever channel byte it has; track 3 is an audio instrument.
  MakeAudioTrack(1, 1);
  MakeAudioTrack(2, 3);
  ASSERT_TRUE(PointEnvAtAudioObject(TrackEnv(2), kKindAsio, kMonoTrack, 2));
  MakeAudioTrack(3, 0);
  TrackEnv(3)[EnvBody::TypeByte58] = 1;
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  Put16(Song() + SongField::RecordTrack, 3);
  struct Case {
    int track;
    int channel;  // -1: no audio channel
  };
  // Track 4 plays a MIDI instrument.
  ASSERT_NE(GetTrackEntry(kRootFolder, 4), nullptr);
  ASSERT_NE(TrackEnv(4), nullptr);
  ASSERT_NE(TrackEnv(4)[EnvField::Type], kAudioObject);
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, -1}, Case{4, -1}}) {
    EXPECT_EQ(AudioTrackArmState(kRootFolder, c.track), c.channel < 0 ? -1 : 0) << c.track;
    EXPECT_EQ(ToggleAudioTrackArm(kRootFolder, c.track), c.channel >= 0) << c.track;
    if (c.channel < 0) continue;
    EXPECT_EQ(Channel(c.channel)->armed, 1) << c.track;
    EXPECT_EQ(AudioTrackArmState(kRootFolder, c.track), 1);
    EXPECT_EQ(Get16(Song() + SongField::RecordTrack), c.track) << "an armed track records";
  }
  EXPECT_EQ(Channel(0)->armed, 0);
  EXPECT_EQ(Channel(3)->armed, 0);
  // A second click disarms.
  EXPECT_TRUE(ToggleAudioTrackArm(kRootFolder, 1));
  EXPECT_EQ(Channel(1)->armed, 0);
  EXPECT_EQ(AudioTrackArmState(kRootFolder, 1), 0);
  // A stereo track arms its pair; a channel without input stays disarmed.
  ASSERT_TRUE(PointEnvAtAudioObject(TrackEnv(1), kKindAsio, kStereoTrack, 0));
  Channel(1)->input = 1;
  DisarmAll();
  EXPECT_TRUE(ToggleAudioTrackArm(kRootFolder, 1));
  EXPECT_EQ(Channel(0)->armed, 1);
  EXPECT_EQ(Channel(1)->armed, 1);
  DisarmAll();
  Channel(0)->input = -1;
  AlertTexts();
  EXPECT_TRUE(ToggleAudioTrackArm(kRootFolder, 1));
  EXPECT_EQ(AudioTrackArmState(kRootFolder, 1), 0);
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"[1][No input source selected!][Ok]"}));
  // The left half of a split stereo track (input mode 2, the mode flag set)
  // arms its right half; without the flag, or in another mode, it is mono.
  Channel(0)->input = 0;
  struct Row {
    int mode;
    uint32_t flags;
    bool partner;
  } rows[] = {{2, 0x80, true}, {2, 0, false}, {3, 0x80, false}, {0, 0x80, false}};
  for (const Row& w : rows) {
    DisarmAll();
    uint8_t* o = GetAudioObjByType(GetAudioConfig(kKindAsio), kMonoTrack, 0);
    ASSERT_NE(o, nullptr);
    o[ObjField::InputMode] = static_cast<uint8_t>(w.mode);
    Put32(o + ObjField::Capabilities, w.flags);
    ASSERT_TRUE(PointEnvAtAudioObject(TrackEnv(1), kKindAsio, kMonoTrack, 0));
    EXPECT_TRUE(ToggleAudioTrackArm(kRootFolder, 1));
    EXPECT_EQ(Channel(0)->armed, 1) << w.mode;
    EXPECT_EQ(Channel(1)->armed, w.partner ? 1 : 0) << w.mode << " " << w.flags;
  }
}

TEST_F(RecordingFilesTest, TheRecordPathWindowsRowsNamesAndFolderEntries) {
  RecordPathMode() = kGlobalRecordPathMode;
  std::vector<RecordPathRow> rows = RecordPathRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "Global");
  EXPECT_EQ(rows[0].device, -1);
  // Song mode: one row per channel group of the device (each channel leads
  // its own), titled by the device and the range.
  RecordPathMode() = kSongRecordPathMode;
  rows = RecordPathRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].device, kKindAsio);
  EXPECT_EQ(rows[2].channel, 2);
  EXPECT_EQ(rows[2].title, std::string(DeviceKindLabel(kKindAsio)) + " (3-3)");
  EXPECT_EQ(rows[3].title, std::string(DeviceKindLabel(kKindAsio)) + " (4-4)") << "the last ends at the count";
  RecordPathMode() = kGlobalRecordPathMode;

  EXPECT_EQ(RecordPathNameText(nullptr, 100), "No Record path");
  uint8_t path[kRecordPathSize];
  ResetRecordPath(path, 0);
  EXPECT_EQ(RecordPathNameText(path, 100), "No Record path");
  StoreRecordPath(path, "R:\\takes\\", "Take");
  EXPECT_EQ(RecordPathNameText(path, 100), "\"Take\"");
  StoreRecordPath(path, "R:\\takes\\", "A very long base name of takes");
  const std::string shortened = RecordPathNameText(path, 100);
  EXPECT_LT(shortened.size(), std::strlen("\"A very long base name of takes\""));
  EXPECT_NE(shortened.find("...\""), std::string::npos) << shortened;

  using Entries = std::vector<std::string>;
  EXPECT_EQ(FolderPopupEntries("R:\\"), (Entries{"R:\\"}));
  EXPECT_EQ(FolderPopupEntries("R:\\takes\\day 1\\"), (Entries{"R:\\", "R:\\takes\\", "R:\\takes\\day 1\\"}));
  EXPECT_EQ(FolderPopupEntries("R:\\takes"), (Entries{"R:\\", "R:\\takes\\"}));
}

TEST_F(RecordingFilesTest, TheOptionsTheModeAndTheGlobalPathAreKeptInThePreferences) {
  RecordOptions() = kRecordOptionsDefault;
  RecordPathMode() = kSongRecordPathMode;
  EXPECT_EQ(PrefsBlock()[kPrefsRecordOptions], kRecordOptionsDefault);
  EXPECT_EQ(PrefsBlock()[kPrefsRecordPathMode], kSongRecordPathMode);
  // Any value but 0 is the song mode.
  PrefsBlock()[kPrefsRecordPathMode] = 7;
  EXPECT_TRUE(SongRecordPaths());
  UseTakesFolder("Kept");
  const uint8_t* stored = PrefsBlock() + kPrefsGlobalRecordPath;
  EXPECT_EQ(GetGlobalRecordPath(), stored);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored + RecordPathField::BaseName)), "Kept");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored + RecordPathField::Folder)), "R:\\takes\\");
  // Preferences that never held a path read as an empty one.
  std::memset(PrefsBlock() + kPrefsGlobalRecordPath, 0, kRecordPathSize);
  EXPECT_EQ(CheckRecordPath(GetGlobalRecordPath(), false), 0);
  EXPECT_EQ(Get16(GetGlobalRecordPath() + RecordPathField::Length), kRecordPathSize);
  RecordPathMode() = kGlobalRecordPathMode;
}

TEST_F(RecordingFilesTest, AnArmedChannelWhosePathWentOpensTheRecordPathWindowAtTheRecordStart) {
  UseTakesFolder("Take");
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  static int opened;
  opened = 0;
  auto saved = RecordPathWindowOpener();
  RecordPathWindowOpener() = [] { ++opened; };
  EXPECT_TRUE(ArmedChannelsHavePaths());
  // The folder vanishes behind the program's back.
  DeleteStandbyFiles(false, 0);
  std::error_code ignored;
  std::filesystem::remove_all(folder_ + "/takes", ignored);
  EXPECT_FALSE(ArmedChannelsHavePaths());
  EXPECT_EQ(StartAudioRecording(kBar1, kBar1), 0);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Recording().active, 0);
  RecordPathWindowOpener() = saved;
}

TEST_F(RecordingFilesTest, ATakeEndsWhereTheEnginesDataEndsWhenTheStopCountsFurther) {
  UseTakesFolder("Short");
  gFreeClusters = 1 << 16;
  MakeAudioTrack(1, 0);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  ASSERT_EQ(StartRecordingFiles(0, 0x7FFFFFFF), 1);
  Recording().startPosition = kBar1;
  engine_.Prepare();
  engine_.Start();
  engine_.StartStreaming(0);
  const int32_t ran = 2 * 44100;
  Run(ran);
  ASSERT_EQ(engine_.Poll(), 0);
  engine_.Stop();
  // The stop's position counts a second more than the engine delivered.
  ASSERT_EQ(FinishRecording(false, 0, 0, ran + 44100, false), 1);
  const auto events = RegionEvents();
  ASSERT_EQ(events.size(), 1u);
  uint8_t* region = GetRegionAt(events[0][2], events[0][3]);
  ASSERT_NE(region, nullptr);
  const int32_t length = AF32(region, RF::Length);
  EXPECT_GE(length, ran - 4096);
  EXPECT_LE(length, ran + 4096) << "no frame the engine did not write";
  const std::string bytes = host::test::ReadWholeFile(TakePath("Short-01.wav"));
  ASSERT_EQ(bytes.size(), 44u + 2u * static_cast<size_t>(length));
  for (int64_t p = 0; p < length; ++p) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 44 + 2 * p, 2);
    ASSERT_EQ(v, InputSample(p, 0)) << "frame " << p;
  }
}

TEST_F(RecordingFilesTest, TheScissorsDivideASelectedRegionEventIntoTwoRegions) {
  MakeAudioTrack(1, 0);
  FileSpec spec{};
  PathToFileSpec(SoxFile("cut.wav", "synth 2 sine 440").c_str(), &spec);
  const int32_t id = AddAudioFileToSong(&spec);
  ASSERT_GE(id, 0);
  ASSERT_GE(PlaceRegionOnTrack(kRootFolder, 1, kBar1, id, 0, false), 0);
  uint8_t* e = FindEventByStatus(ObjectEvents(GetSeq(kRootFolder)), kStatusRegionLaunch);
  ASSERT_NE(e, nullptr);
  // The cut is given in the folder's time (its origin is a bar before bar 1 here).
  const int32_t at = LaunchTime(kRootFolder, kBar1);
  // Not selected: left whole. A cut at its start: nothing happens.
  e[5] &= 0x7F;
  EXPECT_EQ(SplitObjects(kRootFolder, at + 0x3C000, 129), 0);
  e = FindEventByStatus(ObjectEvents(GetSeq(kRootFolder)), kStatusRegionLaunch);
  e[5] |= 0x80;
  EXPECT_EQ(SplitObjects(kRootFolder, at, 129), 0);
  EXPECT_EQ(RegionEvents(), (std::vector<std::vector<int32_t>>{{kBar1, 1, id, 0}}));
  // A beat in (half a second at 120): two regions, the second event at the cut.
  EXPECT_EQ(SplitObjects(kRootFolder, at + 0x3C000, 129), 1);
  const auto events = RegionEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (std::vector<int32_t>{kBar1, 1, id, events[0][3]}));
  EXPECT_EQ(events[1], (std::vector<int32_t>{kBar1 + 0x3C000, 1, id, events[1][3]}));
  uint8_t* first = GetRegionAt(id, events[0][3]);
  uint8_t* second = GetRegionAt(id, events[1][3]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(std::vector<int32_t>({AF32(first, RF::Start), AF32(first, RF::Length)}), std::vector<int32_t>({0, 22050}));
  EXPECT_EQ(std::vector<int32_t>({AF32(second, RF::Start), AF32(second, RF::Length)}), std::vector<int32_t>({22050, 66150}));
}

namespace {

// Each input channel carries a square wave of its own height.
float InputPeak(int channel) { return channel == 0 ? 0.5f : channel == 1 ? 0.25f : channel == 2 ? 0.75f : 0.0f; }

TEST_F(RecordingFilesTest, AnArmedTracksMeterShowsItsInputAndOtherwiseTheTracksOwnLevel) {
  UseTakesFolder("Take");
  gFreeClusters = 1 << 16;
  EngineLink& l = AudioEngineLink();
  l.UpdateMeters = [](AudioEngine* e) { return e->UpdateMeters(0); };
  l.GetMeterLevel = [](AudioEngine* e, int32_t k, int32_t i, int32_t side) { return e->GetMeterLevel(k, i, side); };
  engine_.fillInput = [](int32_t channel, int64_t start, std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = ((start + static_cast<int64_t>(i)) / 50 % 2 ? -1.0f : 1.0f) * InputPeak(channel);
  };
  MakeAudioTrack(1, 0);
  const int32_t object = GetU16(GetTrackEntry(kRootFolder, 1) + 6);
  // The meter as the mixer strip reads it: asked for, then brought up to
  // date by the next poll while the engine streams.
  auto meter = [&] {
    AudioObjectMeter(object);
    PollAudioDevices(TickCount());
    return AudioObjectMeter(object) / 2147483648.0;
  };
  struct Case {
    int input;      // the track's input channel
    int mode;       // its input mode (1 with flag 0x80: the input names a pair)
    uint32_t flag;
    bool armed;
    double level;   // what its meter shows
  } cases[] = {
      {1, 0, 0, true, 0.25 * 1.04},
      {0, 0, 0, true, 0.5 * 1.04},
      {3, 0, 0, true, 0.0},             // a silent input
      {1, 1, 0x80, true, 0.75 * 1.04},  // the pair of inputs 1 and 2: the louder
      {1, 0, 0x80, true, 0.25 * 1.04},  // mode 0: input 1 alone
      {1, 1, 0, true, 0.25 * 1.04},     // no pairs on this track
      {1, 0, 0, false, 0.0},            // not armed: the track's own level (it plays nothing)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << " mode " << c.mode << " flag " << c.flag);
    Channel(0)->input = static_cast<int16_t>(c.input);
    Channel(0)->inputMode = static_cast<uint8_t>(c.mode);
    Channel(0)->flags = (Channel(0)->flags & ~0x80u) | c.flag;
    // A pair records both its inputs where the engine records interleaved.
    const bool pair = c.mode == 1 && c.flag;
    engine_.GetInfo(pair ? 48 : 47);
    ASSERT_EQ(Track(Channel(0)->engineTrack)->SetMode(pair ? 1 : 0), 0);
    if (c.armed) {
      ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
    }
    EXPECT_EQ(Channel(0)->recording != 0, c.armed);
    engine_.Prepare();
    engine_.Start();
    engine_.StartStreaming(0);
    Run(engine_.position + 8192);
    EXPECT_NEAR(meter(), c.level, 0.0003);  // bits 19..31 kept: steps of 2^-12
    // Nothing new since: the reading ends where the last one did.
    EXPECT_NEAR(meter(), 0.0, 0.0003);
    // Later data is read in its turn, in whichever buffer of the input's
    // ring it lies: half a disk block at a time over four blocks.
    for (int half = 0; half < 8; ++half) {
      Run(engine_.position + engine_.DiskBlock() / 2);
      EXPECT_NEAR(meter(), c.level, 0.0003) << "half block " << half;
    }
    engine_.Stop();
    if (c.armed) ArmRecordChannels(kKindAsio, 0, -1, false, false);
  }
}

}  // namespace

// A cycle recording (bars 2 to 3, played and recorded from bar 1) keeps one
// take file that records on through the wraps; each wrap places the pass
// it ended as a region of that file, the first at the record start, the
// later ones at the left locator; the stop adds the last pass.
TEST_F(RecordingFilesTest, ACycleRecordingPlacesEachPassAsARegionOfOneTake) {
  UseTakesFolder("Loop");
  gFreeClusters = 1 << 16;
  MakeAudioTrack(1, 0);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  AudioEngineLink().GetPlayPosition = [](AudioEngine* e) { return e->GetPlayPosition(); };
  const int32_t bar = 0xF0000;
  Song()[EngineSongField::CycleActive] = 1;
  Song()[EngineSongField::CycleSkip] = 0;
  Put32(Song() + EngineSongField::LeftLocator, static_cast<uint32_t>(kBar1 + bar));
  Put32(Song() + EngineSongField::RightLocator, static_cast<uint32_t>(kBar1 + 2 * bar));
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  EXPECT_EQ(PunchCheck(), 0) << "nothing records yet";
  // A song played from behind the cycle, or a cycle of no length, never wraps.
  struct NoWrap {
    int32_t playFrom, left, right;
  } noWraps[] = {{kBar1 + 3 * bar, kBar1 + bar, kBar1 + 2 * bar}, {kBar1 + 2 * bar, kBar1 + bar, kBar1 + 2 * bar},
                 {kBar1, kBar1 + bar, kBar1 + bar}};
  for (const NoWrap& w : noWraps) {
    Put32(Song() + EngineSongField::LeftLocator, static_cast<uint32_t>(w.left));
    Put32(Song() + EngineSongField::RightLocator, static_cast<uint32_t>(w.right));
    BeginCycleTakes(w.playFrom);
    EXPECT_FALSE(CurrentCycleTakes().on) << w.playFrom << " " << w.left << " " << w.right;
  }
  Put32(Song() + EngineSongField::LeftLocator, static_cast<uint32_t>(kBar1 + bar));
  Put32(Song() + EngineSongField::RightLocator, static_cast<uint32_t>(kBar1 + 2 * bar));
  ASSERT_EQ(StartAudioRecording(kBar1, kBar1), 1);
  ASSERT_TRUE(CurrentCycleTakes().on);
  EXPECT_EQ(CurrentCycleTakes().nextWrap, 176400);
  EXPECT_EQ(CurrentCycleTakes().length, 88200);
  engine_.Prepare();
  engine_.Start();
  engine_.StartStreaming(0);
  // The periodic step's checks while three wraps pass: a pass is placed
  // once the device passed its wrap, not before.
  while (engine_.position < 380000) {
    Run(engine_.position + 4096);
    const int32_t left = PunchCheck();
    ASSERT_GT(left, 0) << "an open end never punches out";
    EXPECT_EQ(Recording().active, 1) << "the take records on after each pass";
    const int32_t at = engine_.GetPlayPosition();
    EXPECT_EQ(CurrentCycleTakes().passes, at < 176400 ? 0 : at < 264600 ? 1 : at < 352800 ? 2 : 3) << at;
  }
  EXPECT_EQ(CurrentCycleTakes().passes, 3);
  EXPECT_EQ(RegionEvents().size(), 3u) << "each pass is placed as its wrap passes";
  ASSERT_EQ(engine_.Poll(), 0);
  // Stopped as the transport does: the device's position is read first.
  const int32_t stoppedAt = engine_.GetPlayPosition();
  ASSERT_EQ(StopAudioRecording(0), 1);
  engine_.Stop();
  EXPECT_FALSE(CurrentCycleTakes().on);
  const auto events = RegionEvents();
  ASSERT_EQ(events.size(), 4u);
  struct Pass {
    int32_t position, start, length;
  } expected[] = {{kBar1, 0, 176400}, {kBar1 + bar, 176400, 88200}, {kBar1 + bar, 264600, 88200},
                  {kBar1 + bar, 352800, stoppedAt - 352800}};
  std::vector<std::vector<int32_t>> seen;
  for (const auto& e : events) {
    uint8_t* region = GetRegionAt(e[2], e[3]);
    ASSERT_NE(region, nullptr);
    seen.push_back({LaunchTime(kRootFolder, e[0]), AF32(region, RF::Start), AF32(region, RF::Length), e[1], e[2]});
  }
  std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a[1] < b[1]; });
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(seen[n][0], expected[n].position) << "pass " << n;
    EXPECT_EQ(seen[n][1], expected[n].start) << "pass " << n;
    if (n < 3) {
      EXPECT_EQ(seen[n][2], expected[n].length) << "pass " << n;
    } else {
      // Ends at the stop, or where the engine's data ends: this device was
      // not stopped by the table, so its ring's last parts stay unwritten.
      EXPECT_LE(seen[n][2], expected[n].length) << "the last pass ends at the stop";
      EXPECT_GE(seen[n][2], expected[n].length - 24576) << "the last pass ends at the stop";
    }
    EXPECT_EQ(seen[n][3], 1) << "on the channel's track";
    EXPECT_EQ(seen[n][4], seen[0][4]) << "all passes are regions of one take";
  }
  // The take holds the input from the play start through every wrap.
  const int32_t frames = seen[3][1] + seen[3][2];
  const std::string bytes = host::test::ReadWholeFile(TakePath("Loop-01.wav"));
  ASSERT_EQ(bytes.size(), 44u + 2u * static_cast<size_t>(frames));
  for (int64_t p = 0; p < frames; ++p) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 44 + 2 * p, 2);
    ASSERT_EQ(v, InputSample(p, 0)) << "frame " << p;
  }
}

// With autopunch the check ends the recording once the device passed the
// punch-out and the pre-roll after it; the take holds the punch range.
TEST_F(RecordingFilesTest, ThePunchCheckEndsTheTakeAfterThePunchOutAndItsPreroll) {
  UseTakesFolder("Punch");
  gFreeClusters = 1 << 16;
  MakeAudioTrack(1, 0);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  AudioEngineLink().GetPlayPosition = [](AudioEngine* e) { return e->GetPlayPosition(); };
  const int32_t bar = 0xF0000;
  Song()[EngineSongField::CycleActive] = 0;
  Song()[EngineSongField::CycleSkip] = 1;
  Put32(Song() + RecordField::DropIn, static_cast<uint32_t>(kBar1 + bar));
  Put32(Song() + RecordField::DropOut, static_cast<uint32_t>(kBar1 + 2 * bar));
  Put32(Song() + EngineSongField::RightLocator, static_cast<uint32_t>(kBar1 + 3 * bar));
  ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), 1);
  ASSERT_EQ(StartAudioRecording(kBar1, kBar1), 1);
  EXPECT_FALSE(CurrentCycleTakes().on) << "autopunch records no cycle passes";
  ASSERT_EQ(CurrentPunch().end, 176400);
  ASSERT_EQ(CurrentPunch().preroll, 88200);
  engine_.Prepare();
  engine_.Start();
  engine_.StartStreaming(0);
  Run(200000);
  EXPECT_EQ(PunchCheck(), 176400 - engine_.GetPlayPosition()) << "past the punch-out, inside its pre-roll";
  EXPECT_EQ(Recording().active, 1);
  // Meanwhile only the empty recording region prepared at the punch-in.
  ASSERT_EQ(RegionEvents().size(), 1u);
  EXPECT_EQ(RegionEvents()[0][2], kRecordRegionFile);
  EXPECT_EQ(LaunchTime(kRootFolder, RegionEvents()[0][0]), kBar1 + bar);
  Run(270000);
  EXPECT_EQ(PunchCheck(), 0);
  EXPECT_EQ(Recording().active, 0) << "the take is finished";
  const auto events = RegionEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(LaunchTime(kRootFolder, events[0][0]), kBar1 + bar) << "at the punch-in";
  uint8_t* region = GetRegionAt(events[0][2], events[0][3]);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(AF32(region, RF::Start), 0);
  EXPECT_EQ(AF32(region, RF::Length), 88200);
  const std::string bytes = host::test::ReadWholeFile(TakePath("Punch-01.wav"));
  ASSERT_EQ(bytes.size(), 44u + 2u * 88200u);
  for (int64_t p = 0; p < 88200; ++p) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 44 + 2 * p, 2);
    ASSERT_EQ(v, InputSample(88200 + p, 0)) << "frame " << p;
  }
}

// The wait for the sequencer's wrap ends once the playing song passed the
// left locator + 3840 (before the right one), else after 60 ticks.
TEST_F(RecordingFilesTest, TheCycleWrapWaitEndsOnceTheSongIsPastTheLeftLocator) {
  const int32_t bar = 0xF0000, left = kBar1 + bar, right = kBar1 + 2 * bar;
  Put32(Song() + EngineSongField::LeftLocator, static_cast<uint32_t>(left));
  Put32(Song() + EngineSongField::RightLocator, static_cast<uint32_t>(right));
  struct Case {
    bool playing;
    int32_t position;
    bool waits;
  } cases[] = {{false, left, false},       {true, left + 3840, false}, {true, right - 1, false},
               {true, left + 3839, true},  {true, right, true},        {true, left - 3840, true}};
  for (const Case& c : cases) {
    SetSongByte(Song(), EngineSongField::PlayFlag, c.playing);
    SetSongWord(Song(), EngineSongField::Position, c.position);
    const DWORD start = GetTickCount();
    WaitCycleWrap();
    const DWORD took = GetTickCount() - start;
    if (c.waits) {
      EXPECT_GE(took, 900u) << c.position - left;
      EXPECT_LT(took, 3000u) << "60 ticks at most";
    } else {
      EXPECT_LT(took, 200u) << c.position - left;
    }
  }
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
}

namespace {
// The overview the file builder makes of interleaved 16-bit samples.
std::vector<uint8_t> BuilderOverview(const std::vector<int16_t>& samples, int channels) {
  const int32_t frames = static_cast<int32_t>(samples.size()) / channels;
  Handle h = NewHandleClear(OverviewSizeFor(frames));
  OverviewBuilder b;
  InitOverviewBuilder(&b, frames, channels == 2, -1, false, h);
  OverviewBlock(&b, samples.data(), static_cast<int32_t>(samples.size()));
  FinishOverview(&b);
  std::vector<uint8_t> out(static_cast<uint8_t*>(static_cast<void*>(h->data)) + kOverviewHeader,
                           static_cast<uint8_t*>(static_cast<void*>(h->data)) + GetHandleSize(h));
  DisposeHandle(h);
  return out;
}
std::vector<uint8_t> Points(Handle h) {
  auto* p = reinterpret_cast<uint8_t*>(h->data);
  return std::vector<uint8_t>(p + kOverviewHeader, p + GetHandleSize(h));
}
}  // namespace

// Blocks of any size, in order, gather the points the file builder makes of
// the same samples, mono and interleaved stereo; frames written twice count
// once, frames never written are silence.
TEST(RecordedOverviewTest, GatheredPointsEqualTheBuildersOfTheSameSamples) {
  for (int channels : {1, 2}) {
    const int32_t frames = 256 * 9 + 77;
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = InputSample(static_cast<int64_t>(i), 0);
    samples[5 * channels] = -32768;  // a full-scale low sample
    RecordedOverview o;
    o.channels = channels;
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    int32_t at = 0;
    for (int32_t step : {1, 255, 300, 511, 1000}) {
      o.Add(at, bytes + 2 * channels * at, 2 * channels * step);
      at += step;
    }
    // The last block again from a frame before its end, then the rest.
    o.Add(at - 100, bytes + 2 * channels * (at - 100), 2 * channels * (frames - at + 100));
    Handle h = o.Make(frames);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), OverviewSizeFor(frames));
    EXPECT_EQ(Get32(reinterpret_cast<uint8_t*>(h->data)), static_cast<uint32_t>(frames));
    EXPECT_EQ(Points(h), BuilderOverview(samples, channels)) << channels << " channels";
    DisposeHandle(h);
  }
  // A gap of 600 frames after 100 frames of full scale: silent points.
  RecordedOverview gap;
  std::vector<int16_t> loud(100, 32767), after(300, -16384);
  gap.Add(0, reinterpret_cast<const uint8_t*>(loud.data()), 200);
  gap.Add(700, reinterpret_cast<const uint8_t*>(after.data()), 600);
  std::vector<int16_t> whole(1000, 0);
  std::fill(whole.begin(), whole.begin() + 100, 32767);
  std::fill(whole.begin() + 700, whole.end(), -16384);
  Handle h = gap.Make(1000);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Points(h), BuilderOverview(whole, 1));
  // A block's first frame is the point's extreme; a stereo point takes the
  // left channel's magnitude up and the right one's down.
  RecordedOverview first;
  std::vector<int16_t> block(256, 100);
  block[0] = -30000;
  first.Add(0, reinterpret_cast<const uint8_t*>(block.data()), 512);
  Handle firstView = first.Make(256);
  ASSERT_NE(firstView, nullptr);
  EXPECT_EQ(Points(firstView), (std::vector<uint8_t>{static_cast<uint8_t>(OverviewByte(-30000)), 0}));
  DisposeHandle(firstView);
  RecordedOverview stereo;
  stereo.channels = 2;
  std::vector<int16_t> pairs;
  for (int n = 0; n < 256; ++n) {
    pairs.push_back(static_cast<int16_t>(n == 7 ? -1200 : 300));   // left
    pairs.push_back(static_cast<int16_t>(n == 9 ? 20000 : -500));  // right
  }
  stereo.Add(0, reinterpret_cast<const uint8_t*>(pairs.data()), 1024);
  Handle stereoView = stereo.Make(256);
  ASSERT_NE(stereoView, nullptr);
  EXPECT_EQ(Points(stereoView), BuilderOverview(pairs, 2));
  EXPECT_EQ(Points(stereoView),
            (std::vector<uint8_t>{static_cast<uint8_t>(OverviewByte(-20000)), static_cast<uint8_t>(OverviewByte(1200))}));
  EXPECT_EQ(Get32(reinterpret_cast<uint8_t*>(stereoView->data) + 4), 0) << "the header's second word";
  DisposeHandle(stereoView);
  // The last frame of a block is the extreme; a right channel of -256
  // reaches the point's low byte.
  RecordedOverview last;
  std::vector<int16_t> tail(256, 0);
  tail[255] = 25600;
  last.Add(0, reinterpret_cast<const uint8_t*>(tail.data()), 512);
  RecordedOverview quiet;
  quiet.channels = 2;
  std::vector<int16_t> rightOnly(512, 0);
  for (size_t n = 1; n < rightOnly.size(); n += 2) rightOnly[n] = -256;
  quiet.Add(0, reinterpret_cast<const uint8_t*>(rightOnly.data()), 1024);
  Handle lastView = last.Make(256), quietView = quiet.Make(256);
  ASSERT_NE(lastView, nullptr);
  ASSERT_NE(quietView, nullptr);
  EXPECT_EQ(Points(lastView), (std::vector<uint8_t>{0, 100}));
  EXPECT_EQ(Points(quietView), (std::vector<uint8_t>{0xFF, 0}));
  DisposeHandle(lastView);
  DisposeHandle(quietView);
  // Cut to a shorter file: its points only.
  Handle cut = gap.Make(300);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(Points(cut), (std::vector<uint8_t>{0, 127, 0, 0}));
  DisposeHandle(h);
  DisposeHandle(cut);
}

// Blocks that are not a multiple of eight samples: an extreme among their
// last samples, in either channel, counts, up to the block's last frame
// (alone in its point).
TEST(RecordedOverviewTest, AnExtremeAmongABlocksLastSamplesCounts) {
  struct Case {
    int channels, frames, sample;
    int16_t value;
  };
  for (const Case& c : {Case{1, 13, 12, -30000}, Case{1, 13, 9, 29000}, Case{1, 5, 3, -31000},
                        Case{2, 7, 13, -20000}, Case{2, 7, 12, 25000}, Case{2, 3, 5, 18000},
                        Case{2, 3, 4, -27000}, Case{1, 257, 256, -30000}, Case{2, 257, 513, 26000}}) {
    std::vector<int16_t> samples(static_cast<size_t>(c.frames * c.channels));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 2 ? -300 : 200);
    const std::vector<uint8_t> without = BuilderOverview(samples, c.channels);
    samples[static_cast<size_t>(c.sample)] = c.value;
    RecordedOverview o;
    o.channels = c.channels;
    o.Add(0, reinterpret_cast<const uint8_t*>(samples.data()), static_cast<int32_t>(samples.size() * 2));
    Handle h = o.Make(c.frames);
    ASSERT_NE(h, nullptr);
    const std::vector<uint8_t> expected = BuilderOverview(samples, c.channels);
    EXPECT_EQ(Points(h), expected) << c.channels << " channels, sample " << c.sample;
    EXPECT_NE(expected, without) << "the extreme shows in the point";
    DisposeHandle(h);
  }
}

// A recorded take gets the overview gathered while it recorded, in memory
// and in its companion file, unless "Create Overview after Recording" is
// checked (bit 0x10 of 385 clear): then the file's overview is built anew.
TEST_F(RecordingFilesTest, ATakeGetsTheOverviewGatheredWhileItRecorded) {
  UseTakesFolder("View");
  gFreeClusters = 1 << 16;
  MakeAudioTrack(1, 0);
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  const uint8_t before = PrefsBlock()[kPrefsOption385];
  for (bool gathered : {true, false}) {
    PrefsBlock()[kPrefsOption385] = gathered ? (before | 0x10) : (before & ~0x10);
    ASSERT_EQ(ArmRecordChannels(kKindAsio, 0, -1, true, false), gathered ? 1 : 0);
    ASSERT_EQ(StartRecordingFiles(0, 0x7FFFFFFF), 1);
    Recording().startPosition = kBar1;
    engine_.Prepare();
    engine_.Start();
    engine_.StartStreaming(0);
    const int32_t ran = 44100 + 1000;
    Run(ran);
    ASSERT_EQ(engine_.Poll(), 0);
    engine_.Stop();
    ASSERT_EQ(FinishRecording(false, 0, 0, ran, false), 1);
    const auto events = RegionEvents();
    ASSERT_FALSE(events.empty());
    const int32_t id = events.back()[2];
    uint8_t* r = GetAudioFile(id);
    ASSERT_NE(r, nullptr);
    const int32_t frames = AF32(r, AF::Frames);
    std::vector<int16_t> input(static_cast<size_t>(frames));
    for (int32_t p = 0; p < frames; ++p) input[static_cast<size_t>(p)] = InputSample(p, 0);
    FileSpec spec{};
    AudioFileSpecOf(&spec, r);
    Handle companion = ReadOverviewFile(&spec, frames);
    Handle shown = AudioFileOverview(r);
    ASSERT_NE(shown, nullptr) << "the take has an overview at once";
    if (gathered) {
      const auto want = BuilderOverview(input, 1), got = Points(shown);
      ASSERT_EQ(got.size(), want.size());
      for (size_t n = 0; n < want.size(); ++n) ASSERT_EQ(got[n], want[n]) << "byte " << n << " of " << want.size();
      ASSERT_NE(companion, nullptr) << "written to the companion";
      EXPECT_EQ(Points(companion), BuilderOverview(input, 1));
    } else {
      EXPECT_EQ(companion, nullptr) << "nothing gathered is written";
      EXPECT_EQ(GetHandleSize(shown), OverviewSizeFor(frames)) << "the file's overview is being built";
    }
    if (companion) DisposeHandle(companion);
  }
  PrefsBlock()[kPrefsOption385] = before;
}

// Undo of an audio configuration step brings the saved blocks back byte for
// byte; a device the saved song had no block for is offered the compatible
// block of another device, copied on Copy and left on Cancel.
TEST_F(RecordingFilesTest, UndoingAnAudioConfigurationStepImportsTheSavedBlocks) {
  InstallAudioConfigUndo();
  auto level = [](int kind) -> uint8_t* {
    uint8_t* block = GetAudioConfig(kind);
    uint8_t* o = block ? GetAudioObjByType(block, kMonoTrack, 0) : nullptr;
    return o ? o + ObjField::Level : nullptr;
  };
  auto bytes = [&](int kind) {
    uint8_t* block = GetAudioConfig(kind);
    return block ? std::vector<uint8_t>(block, block + Get32(block + ConfigField::UsedLength))
                 : std::vector<uint8_t>{};
  };
  // Objects whose levels a copy between devices takes over.
  auto levelled = [](uint8_t* o) { Put32(o + ObjField::Capabilities, Get32(o + ObjField::Capabilities) | 0x2000); };
  ASSERT_NE(AddAudioObject(kMonoTrack, 0), nullptr);
  RebuildAudioIndex(GetAudioConfig(kKindAsio), GetAudioConfig(kKindAsio));
  uint8_t* asio = GetAudioObjByType(GetAudioConfig(kKindAsio), kMonoTrack, 0);
  ASSERT_NE(asio, nullptr);
  levelled(asio);
  for (int answer : {2, 1}) {
    ASSERT_NE(level(kKindAsio), nullptr);
    *level(kKindAsio) = 50;
    const std::vector<uint8_t> saved = bytes(kKindAsio);
    ASSERT_GE(saved.size(), 600u) << "the block with its objects";
    ASSERT_EQ(MakeUndo(kUndoAudioConfig, kRootFolder, 0), 0);
    // Changed after the step: the level, and a block for a second device.
    *level(kKindAsio) = 80;
    uint8_t* pc = UpgradeAudioConfig(kKindPcAv);
    ASSERT_NE(pc, nullptr);
    uint8_t rec[400];
    InitAudioRecord(pc, rec, kMonoTrack, 0);
    ASSERT_NE(InsertAudioRecord(pc, pc, rec), nullptr);
    RebuildAudioIndex(GetAudioConfig(kKindPcAv), GetAudioConfig(kKindPcAv));
    uint8_t* pcObject = GetAudioObjByType(GetAudioConfig(kKindPcAv), kMonoTrack, 0);
    ASSERT_NE(pcObject, nullptr);
    levelled(pcObject);
    *level(kKindPcAv) = 10;
    std::vector<std::string> asked;
    kestrom::test::SetAlertResponder([&](const kestrom::test::AlertRecord& a) {
      asked.push_back(a.text);
      return answer;
    });
    NoUndoConfirmation() = true;
    PerformUndo();
    kestrom::test::SetAlertResponder(nullptr);
    EXPECT_FALSE(OutOfMemoryFlag());
    EXPECT_EQ(bytes(kKindAsio), saved) << "the saved block again, byte for byte";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::string("[1][You're about to copy the|audio configuration|from ") +
                            DeviceKindLabel(kKindAsio) + " to " + DeviceKindLabel(kKindPcAv) + ".][Cancel|Copy]");
    ASSERT_NE(level(kKindPcAv), nullptr);
    EXPECT_EQ(*level(kKindPcAv), answer == 2 ? 50 : 10) << "the level copied on Copy only";
    seqdelete(kAudioConfigTable, AudioConfigObjectNumber(kKindPcAv));
    ASSERT_EQ(GetAudioConfig(kKindPcAv), nullptr);
  }
}

// The import takes only a block with its fixed part and an object, counts
// the blocks it copied and leaves the song's blocks when it takes none.
TEST_F(RecordingFilesTest, TheImportTakesOnlyBlocksWithAnObject) {
  ASSERT_NE(AddAudioObject(kMonoTrack, 0), nullptr);
  RebuildAudioIndex(GetAudioConfig(kKindAsio), GetAudioConfig(kKindAsio));
  auto bytes = [](uint8_t* block) {
    return std::vector<uint8_t>(block, block + Get32(block + ConfigField::UsedLength));
  };
  const std::vector<uint8_t> saved = bytes(GetAudioConfig(kKindAsio));
  InstallAudioConfigUndo();
  ASSERT_EQ(MakeUndo(kUndoAudioConfig, kRootFolder, 0), 0);
  uint8_t* other = reinterpret_cast<uint8_t*>(UndoHandle()->data);
  ASSERT_NE(GetAudioConfigOfSong(other, kKindAsio), nullptr) << "the undo song holds the block";
  EXPECT_EQ(ImportAudioConfigs(nullptr), -1);
  // Changed, then imported: the saved block again, one block copied.
  GetAudioObjByType(GetAudioConfig(kKindAsio), kMonoTrack, 0)[ObjField::Level] ^= 0x40;
  EXPECT_EQ(ImportAudioConfigs(other), 1);
  EXPECT_EQ(bytes(GetAudioConfig(kKindAsio)), saved);
  // A saved block without objects is not taken.
  Put16(GetAudioConfigOfSong(other, kKindAsio) + ConfigField::SlotCount, 0);
  GetAudioObjByType(GetAudioConfig(kKindAsio), kMonoTrack, 0)[ObjField::Level] ^= 0x40;
  const std::vector<uint8_t> changed = bytes(GetAudioConfig(kKindAsio));
  EXPECT_EQ(ImportAudioConfigs(other), 0);
  EXPECT_EQ(bytes(GetAudioConfig(kKindAsio)), changed);
  EXPECT_FALSE(OutOfMemoryFlag());
}
