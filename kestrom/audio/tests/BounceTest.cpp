// Bounce to disk: files and sizes per output form, the names proposed and
// made, the info line, the end of a bounce judged from the device, a range
// too long for a WAV file, and the routing that decides which tracks feed an
// output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/user/Window.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/Bounce.h"
#include "kestrom/audio/EngineLink.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

BounceRecord Record(int partner, int stereoType, int32_t length) {
  BounceRecord r;
  std::snprintf(r.outputName, sizeof r.outputName, "Out 1-2");
  r.partner = partner;
  r.stereoType = stereoType;
  r.length = length;
  return r;
}

TEST(BounceFilesTest, TheOutputFormGivesTheFilesTheirChannelsAndTheSpaceNeeded) {
  const struct {
    int partner, type;
    int files, channels;
    int64_t fileBytes, needed;
  } cases[] = {
      {-1, 0, 1, 1, 44 + 200000, (44 + 200000) * 101 / 100},          // mono output
      {1, 1, 2, 1, 44 + 200000, 2 * (44 + 200000) * 101 / 100},       // split pair
      {1, 2, 1, 2, 44 + 400000, (44 + 400000) * 101 / 100},           // interleaved
  };
  for (const auto& c : cases) {
    const BounceRecord r = Record(c.partner, c.type, 100000);
    EXPECT_EQ(BounceFileCount(r), c.files) << c.type;
    EXPECT_EQ(BounceChannelsPerFile(r), c.channels) << c.type;
    EXPECT_EQ(BounceFileBytes(r), c.fileBytes) << c.type;
    EXPECT_EQ(BounceBytesNeeded(r), c.needed) << c.type;
  }
  EXPECT_EQ(BounceInfoText(Record(1, 2, 0)), " ---- Nothing to bounce on \"Out 1-2\" ---- ");
  const std::string need = BounceInfoText(Record(1, 2, 441000));
  EXPECT_EQ(need.rfind("Requires ", 0), 0u) << need;
  EXPECT_NE(need.find(" of free disk space"), std::string::npos) << need;
}

int32_t gPosition = 0;
bool gRunning = false;

TEST(BounceProgressTest, OnlyABounceThatReachedItsEndIsFinished) {
  BounceHooks().position = [](int) { return gPosition; };
  BounceHooks().running = [](int) { return gRunning; };
  const struct {
    int32_t position;
    bool running;
    int progress;
  } cases[] = {
      {500, true, 1},     // still running
      {1000, true, 0},    // the end reached
      {1200, false, 0},   // passed the end, stopped
      {600, false, -1},   // stopped early: a cut bounce is a failure
      {0, false, -1},     // never ran
  };
  for (const auto& c : cases) {
    BounceRecord r = Record(-1, 0, 1000);
    gPosition = c.position;
    gRunning = c.running;
    EXPECT_EQ(BounceProgress(r), c.progress) << c.position << " " << c.running;
    EXPECT_EQ(r.current, c.position);
  }
  BounceHooks() = BounceServices{};
}

std::string gFolder;
int gAsked = 0;
std::string gAnswer;

// The save dialog, answered with gAnswer (empty: the proposed name) in R:\.
int Ask(FileSpec* spec, char* name) {
  ++gAsked;
  if (gAnswer == "cancel") return 0;
  if (!gAnswer.empty()) std::snprintf(name, 64, "%s", gAnswer.c_str());
  *spec = FileSpec{};
  spec->drive = 'R' - 'A';
  std::snprintf(spec->folder, sizeof spec->folder, "R:\\");
  std::snprintf(spec->name, sizeof spec->name, "%s.wav", name);
  return 1;
}

class BounceMakeFilesTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    AudioSampleRate() = 44100;
    gFolder = host::test::MakeTempFolder("bounce");
    setenv("HOST_DRIVE_R", gFolder.c_str(), 1);
    BounceHooks().askName = Ask;
    gAsked = 0;
    gAnswer.clear();
  }
  void TearDown() override {
    BounceHooks() = BounceServices{};
    unsetenv("HOST_DRIVE_R");
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    SongTest::TearDown();
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& p : std::filesystem::directory_iterator(gFolder)) names.push_back(p.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The channel count and size of a file.
  std::pair<int, uintmax_t> Shape(const std::string& name) {
    std::ifstream f(gFolder + "/" + name, std::ios::binary);
    char h[44] = {};
    f.read(h, 44);
    uint16_t channels = 0;
    std::memcpy(&channels, h + 22, 2);
    return {channels, std::filesystem::file_size(gFolder + "/" + name)};
  }
};

TEST_F(BounceMakeFilesTest, ASplitPairIsTwoMonoFilesAndInterleavedOneStereoFile) {
  BounceRecord split = Record(1, 1, 1000);
  split.startPosition = SongStart();
  ASSERT_EQ(MakeBounceFiles(split), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Out 1-2.wal", "Out 1-2.war"}));
  EXPECT_EQ(Shape("Out 1-2.wal"), (std::pair<int, uintmax_t>{1, 44 + 2000}));
  EXPECT_EQ(Shape("Out 1-2.war"), (std::pair<int, uintmax_t>{1, 44 + 2000}));
  BounceRecord one = Record(1, 2, 1000);
  one.startPosition = SongStart();
  ASSERT_EQ(MakeBounceFiles(one), 0);
  EXPECT_EQ(Shape("Out 1-2.wav"), (std::pair<int, uintmax_t>{2, 44 + 4000}));
}

TEST_F(BounceMakeFilesTest, TheProposedNameReplacesAnEarlierBounceWithoutAQuestionAnotherNameAsks) {
  // A start after the song start is named by its position's numbers.
  BounceRecord r = Record(-1, 0, 500);
  r.startPosition = SongStart() + 2 * 3840 * 256 + 960 * 256;
  EXPECT_EQ(BounceProposedName("Out 1-2", r.startPosition, SongStart()), "Out 1-2 (3 2 1 1)");
  EXPECT_EQ(BounceProposedName("Out 1-2", SongStart(), SongStart()), "Out 1-2");
  EXPECT_EQ(BounceProposedName("Out 1-2", SongStart() + 11 * 3840 * 256, SongStart()), "Out 1-2 (12 1 1 1)");
  EXPECT_EQ(BounceProposedName("Out: 3/4", SongStart() + 11 * 3840 * 256, SongStart()), "Out_ 3_4 (12 1 1 1)");
  std::ofstream(gFolder + "/Out 1-2 (3 2 1 1).wav") << "an earlier bounce";
  std::ofstream(gFolder + "/Mine.wav") << "the user's file";
  Alerts();
  ASSERT_EQ(MakeBounceFiles(r), 0);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(Shape("Out 1-2 (3 2 1 1).wav").second, 44u + 1000u);
  // Another name that exists: the question comes, and Cancel brings the
  // dialog back (cancelled there, nothing is made or harmed).
  gAnswer = "Mine";
  Answer(1);
  Answer(1);
  BounceHooks().askName = [](FileSpec* spec, char* name) {
    if (gAsked >= 1) {
      ++gAsked;
      return 0;
    }
    return Ask(spec, name);
  };
  gAsked = 0;
  EXPECT_EQ(MakeBounceFiles(r), -128);
  const auto alerts = Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_NE(alerts[0].find("exists"), std::string::npos) << alerts[0];
  EXPECT_EQ(gAsked, 2);
  EXPECT_EQ(std::filesystem::file_size(gFolder + "/Mine.wav"), std::string("the user's file").size());
}

TEST_F(BounceMakeFilesTest, ARangeTooLongForAWavFileIsRefusedBeforeAnyFileOrQuestion) {
  const struct {
    int partner, type;
    int32_t length;
    bool refused;
  } cases[] = {
      {-1, 0, 1073741801, false},  // 44 + 2 x length is just inside
      {-1, 0, 1073741802, true},
      {1, 2, 536870900, false},
      {1, 2, 536870901, true},     // two channels: half the frames
      {1, 1, 1073741802, true},
  };
  for (const auto& c : cases) {
    BounceRecord r = Record(c.partner, c.type, c.length);
    r.startPosition = SongStart();
    if (!c.refused) {
      EXPECT_LE(BounceFileBytes(r), kBounceFileLimit) << c.length;
      continue;
    }
    gAsked = 0;
    Alerts();
    EXPECT_NE(MakeBounceFiles(r), 0) << c.length;
    EXPECT_EQ(gAsked, 0);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][The range is too long|for a WAV file.][Cancel]"}));
    EXPECT_TRUE(Files().empty());
    EXPECT_NE(BounceInfoText(r).find("Too long"), std::string::npos);
  }
}

TEST_F(BounceMakeFilesTest, ANameOf32CharactersOrMoreBringsTheDialogBack) {
  BounceRecord r = Record(-1, 0, 100);
  r.startPosition = SongStart();
  gAnswer = std::string(32, 'n');
  BounceHooks().askName = [](FileSpec* spec, char* name) {
    if (gAsked == 1) gAnswer = "Short";
    return Ask(spec, name);
  };
  Alerts();
  ASSERT_EQ(MakeBounceFiles(r), 0);
  EXPECT_EQ(gAsked, 2);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][The filename is too long.][Ok]"}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"Short.wav"}));
}

// A bounce started from its window on a device whose driver takes the
// files; the device's frame count and whether it runs are the test's.
int32_t gPlayed = 0;
bool gPlaying = false;
int gStops = 0;

class BounceRunTest : public BounceMakeFilesTest {
 protected:
  void SetUp() override {
    BounceMakeFilesTest::SetUp();
    // The window of the bounce needs the program's classes and frame.
    RegisterWindowClasses();
    AllocClassCountTable();
    frame_ = CreateFrameWindow();
    ASSERT_NE(frame_, nullptr);
    ConnectAudioEngine();
    settings_ = EngineSettings{0, 0, 0, 4};
    engine_.settings = &settings_;
    engine_.driverBuffer = 512;
    engine_.requestedTracks = 4;
    ASSERT_EQ(engine_.Open(), 0);
    ResetAudioDevice(kKindAsio);
    GetAudioDevice(kKindAsio)->driver = &engine_;
    RebuildActiveList();
    BounceHooks().position = [](int) { return gPlayed; };
    BounceHooks().running = [](int) { return gPlaying; };
    BounceHooks().play = [] { gPlaying = true; };
    BounceHooks().stop = [] {
      ++gStops;
      gPlaying = false;
    };
    gPlayed = 0;
    gStops = 0;
  }
  void TearDown() override {
    BounceWindowClosed();
    ResetAudioDevice(kKindAsio);
    RebuildActiveList();
    engine_.Close();
    AudioEngineLink() = EngineLink{};
    if (IsWindow(frame_)) DestroyWindow(frame_);
    BounceMakeFilesTest::TearDown();
  }
  // Opens the window of the output pair as one stereo file over a bar and
  // starts it.
  BounceRecord* Start() {
    RememberedStereoType() = 2;
    OpenBounceWindow(kKindAsio, 0, 1, "Out 1-2");
    BounceRecord* r = CurrentBounce();
    if (!r) return nullptr;
    SetBouncePositions(*r, SongStart(), SongStart() + 3840 * 256);
    StartBounce();
    return r;
  }
  HWND frame_ = nullptr;
  EngineSettings settings_{};
  NullSinkDriver engine_;
};

TEST_F(BounceRunTest, ABounceThatStopsBeforeItsEndRemovesItsFilesAndSaysSo) {
  BounceRecord* r = Start();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->state, 1);
  ASSERT_EQ(r->length, 88200);  // a bar at 120
  EXPECT_TRUE(gPlaying);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Out 1-2.wav"}));
  Alerts();
  // Running short of the end: the bounce goes on.
  gPlayed = 44100;
  BounceIdle();
  EXPECT_EQ(r->state, 1);
  EXPECT_NE(FindProgramWindowOfClass(kBounceWindowClass), nullptr);
  // The device stopped a frame before the end.
  gPlayed = 88199;
  gPlaying = false;
  BounceIdle();
  EXPECT_EQ(Alerts(), (std::vector<std::string>{
                          "[1][The bounce stopped before its end.|Its files were removed.][Cancel]"}));
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(FindProgramWindowOfClass(kBounceWindowClass), nullptr);
  EXPECT_EQ(CurrentBounce(), nullptr);
}

TEST_F(BounceRunTest, ABounceThatReachesItsEndKeepsItsFileWithoutAnAlert) {
  BounceRecord* r = Start();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->state, 1);
  Alerts();
  gPlayed = 88200;
  BounceIdle();
  EXPECT_TRUE(Alerts().empty());
  EXPECT_FALSE(gPlaying);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Out 1-2.wav"}));
  EXPECT_EQ(Shape("Out 1-2.wav"), (std::pair<int, uintmax_t>{2, 44 + 4 * 88200}));
  EXPECT_EQ(FindProgramWindowOfClass(kBounceWindowClass), nullptr);
}

// The song's cycle is off while a bounce runs and comes back after it; a
// bounce cancelled (its window closed) removes its files without an alert.
TEST_F(BounceRunTest, ACancelledBounceRemovesItsFilesAndTheCycleComesBack) {
  for (const uint8_t cycle : {1, 0}) {
    CurrentSong()[EngineSongField::CycleActive] = cycle;
    BounceRecord* r = Start();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->state, 1);
    EXPECT_EQ(CurrentSong()[EngineSongField::CycleActive], 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Out 1-2.wav"}));
    Alerts();
    BounceWindowClosed();
    EXPECT_TRUE(Files().empty()) << int(cycle);
    EXPECT_TRUE(Alerts().empty()) << int(cycle);
    EXPECT_FALSE(gPlaying);
    EXPECT_EQ(CurrentSong()[EngineSongField::CycleActive], cycle);
    if (WindowRec* w = FindProgramWindowOfClass(kBounceWindowClass)) CloseProgramWindow(w);
  }
}

}  // namespace
