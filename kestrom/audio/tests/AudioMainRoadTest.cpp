// The song's audio regions heard through the engine: a WAV dropped on an
// audio track streams from the song position when audio starts, a locate
// while playing refills the rings at once a look-ahead ahead of the song (a
// burst of them waits for the restart delay), and the engine lets go of its hardware and takes it back. The
// real engine runs on the null device at its fastest clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/AudioTransport.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/DiskThreads.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFileSwitch.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

constexpr int32_t kBar = 0xF0000;  // one 4/4 bar in positions

// The null device; with `readAtStart` its Start also reads the second disk
// block ahead, as the driver classes do before their driver starts.
class SinkDriver : public NullSinkDriver {
 public:
  int32_t Start() override {
    AudioEngine::Start();
    if (readAtStart && playState_ > 0) DiskSchedule();
    return 0;
  }
  bool readAtStart = false;
  // What taking or letting go of the hardware answers.
  int32_t SetHardwareActive(int32_t) override { return hardwareError; }
  int32_t hardwareError = 0;
};

class AudioMainRoadTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    AudioSampleRate() = 44100;
    folder_ = host::test::MakeTempFolder("mainroad");
    ConnectAudioEngine();
    settings_ = EngineSettings{0, 0, 0, 4};
    engine_.settings = &settings_;
    engine_.driverBuffer = 512;
    engine_.requestedTracks = 4;
    ASSERT_EQ(engine_.Open(), 0);
    engine_.MakeOutputs();
    ResetAudioDevice(kKindAsio);
    AudioDevice* d = GetAudioDevice(kKindAsio);
    d->driver = &engine_;
    d->capacity[0] = 4;
    d->capacity[4] = 2;
    RebuildActiveList();
    CreateEngineTracks(kKindAsio);
    ASSERT_NE(GetDeviceChannelRec(kKindAsio, 0)->engineTrack, nullptr);
  }
  void TearDown() override {
    StartAudioAtPosition(kBar1, 0);
    engine_.Stop();
    AllocChannelRecords(kKindAsio, false);
    ResetAudioDevice(kKindAsio);
    RebuildActiveList();
    engine_.Close();
    AudioEngineLink() = EngineLink{};
    PlayListHooks() = PlayListServices{};
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    SongTest::TearDown();
  }
  // Track 1 of the root folder plays an audio object on channel 0; a WAV
  // made by sox is dropped on it at `at`. Its 16-bit samples.
  // In another sequence than the root folder, `at` counts from its bar 1.
  std::vector<int16_t> DropWave(const char* synth, int32_t at, int32_t folder = kRootFolder, int channels = 1) {
    uint8_t* env = NewEnvObject(17, -1);
    EXPECT_NE(env, nullptr);
    const int32_t number = static_cast<int32_t>(env - TableStart(Song(), kEnvTable));
    GetEnvObject(number)[EnvField::Channel] = 0;
    if (folder != kRootFolder && GetTrackCount(folder) < 1) {
      EXPECT_GT(InsertTrack(folder, 1, number), 0);
    }
    Put16(GetTrackEntry(folder, 1) + 6, static_cast<uint16_t>(number));
    const std::string path = folder_ + "/source.wav";
    const std::string make =
        "sox -n -r 44100 -b 16 -c " + std::to_string(channels) + " '" + path + "' " + synth + " 2>/dev/null";
    EXPECT_EQ(std::system(make.c_str()), 0);
    FileSpec spec{};
    PathToFileSpec(path.c_str(), &spec);
    // The folder's events count from the song's origin less the root
    // folder's start offset: the event position of song position `at`.
    const int32_t event = folder != kRootFolder ? at
                          : at - kBar1 + static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
    EXPECT_GE(DropAudioFileOnTrack(&spec, folder, 1, event), 0);
    // The samples behind the 44-byte header sox writes.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<int16_t> samples;
    if (!f) return samples;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    samples.resize(static_cast<size_t>((size - 44) / 2));
    std::fseek(f, 44, SEEK_SET);
    EXPECT_EQ(std::fread(samples.data(), 2, samples.size(), f), samples.size());
    std::fclose(f);
    return samples;
  }
  // `frames` frames of the device's two outputs from now.
  std::vector<std::vector<float>> Play(int frames) {
    std::vector<std::vector<float>> out(2);
    while (static_cast<int>(out[0].size()) < frames) {
      EXPECT_TRUE(NullSinkDriver::WaitIdle());
      engine_.Part();
      for (int c = 0; c < 2; ++c) out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(),
                                                                    engine_.outputs[static_cast<size_t>(c)].begin(),
                                                                    engine_.outputs[static_cast<size_t>(c)].end());
    }
    return out;
  }
  // The first frame where both outputs differ from source[offset + i]
  // by more than a 16-bit step; -1 when none does.
  static int Mismatch(const std::vector<std::vector<float>>& out, const std::vector<int16_t>& source, int64_t offset,
                      int frames) {
    for (int i = 0; i < frames; ++i) {
      const size_t at = static_cast<size_t>(offset + i);
      const float want = at < source.size() ? source[at] / 32768.0f : 0.0f;
      for (const auto& channel : out)
        if (std::fabs(channel[static_cast<size_t>(i)] - want) > 1.0f / 32768) return i;
    }
    return -1;
  }
  // The first frame of `out` that is neither silent on both outputs nor
  // source[offset + i]; -1 when there is none.
  static int NeitherSourceNorSilence(const std::vector<std::vector<float>>& out, const std::vector<int16_t>& source,
                                     int64_t offset) {
    for (size_t i = 0; i < out[0].size(); ++i) {
      const size_t at = static_cast<size_t>(offset) + i;
      const float want = at < source.size() ? source[at] / 32768.0f : 0.0f;
      bool silent = true, heard = true;
      for (const auto& channel : out) {
        silent = silent && channel[i] == 0.0f;
        heard = heard && std::fabs(channel[i] - want) <= 1.0f / 32768;
      }
      if (!silent && !heard) return static_cast<int>(i);
    }
    return -1;
  }
  void SetPlaying(int32_t position) {
    SetSongWord(Song(), EngineSongField::Position, position);
    SetSongByte(Song(), EngineSongField::PlayFlag, 1);
  }

  std::string folder_;
  EngineSettings settings_{};
  SinkDriver engine_;
};

TEST_F(AudioMainRoadTest, ADroppedWaveStreamsFromTheSongPositionAtUnityGain) {
  const std::vector<int16_t> source = DropWave("synth 3 whitenoise gain -6", kBar1);
  ASSERT_EQ(source.size(), 132300u);
  struct Case {
    int32_t start;    // where audio starts
    int64_t offset;   // the file frame heard first
  } cases[] = {
      {kBar1, 0},                            // from the region's start
      {kBar1 + kBar / 2, 44100},             // half a bar in: a second at 120
      {kBar1 - kBar, -88200},                // a bar before: silence, then the file
  };
  for (const Case& c : cases) {
    ASSERT_EQ(StartAudioAtPosition(c.start, 1), 1);
    EXPECT_EQ(StreamingDeviceMask(), 1u << kKindAsio);
    EXPECT_EQ(AudioPlayListEntries().size(), 1u);
    const auto out = Play(2 * 44100);
    EXPECT_EQ(Mismatch(out, source, c.offset, 2 * 44100), -1) << "from " << std::hex << c.start;
    ASSERT_EQ(StartAudioAtPosition(c.start, 0), 1);
  }
  // Volume 90 and pan 64 on both sides: gain 1.0.
  ChannelRec* r = GetDeviceChannelRec(kKindAsio, 0);
  EXPECT_EQ(r->level, 90);
  EXPECT_EQ(r->pan, 64);
  EXPECT_EQ(GetAudioDevice(kKindAsio)->armedChannels, 1u) << "the playing channel starts its device";
}

TEST_F(AudioMainRoadTest, InACycleTheRegionPlaysAgainFromTheCycleStartAtEachWrap) {
  const std::vector<int16_t> source = DropWave("synth 3 whitenoise gain -6", kBar1);
  // The cycle from beat 2 to bar 2: frames 22050 .. 88200 at 120.
  SetSongByte(Song(), EngineSongField::CycleActive, 1);
  SetSongWord(Song(), EngineSongField::LeftLocator, kBar1 + kBar / 4);
  SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + kBar);
  const int64_t left = 22050, right = 88200, length = right - left;
  struct Case {
    int32_t start;  // where audio starts
    bool cycle;
  } cases[] = {{kBar1, true}, {kBar1 + kBar / 2, true}, {kBar1 + 2 * kBar, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start - kBar1);
    ASSERT_EQ(StartAudioAtPosition(c.start, 1), 1);
    EXPECT_EQ(CurrentPlayListCycle().on, c.cycle);
    const int64_t first = static_cast<int64_t>(c.start - kBar1) / (kBar / 4) * 22050;
    const int frames = static_cast<int>(right - std::min(first, right) + 2 * length + 10000);
    const auto out = Play(frames);
    int bad = -1;
    for (int i = 0; i < frames && bad < 0; ++i) {
      int64_t song = first + i;
      if (c.cycle && song >= right) song = left + (song - right) % length;
      const float want = song < static_cast<int64_t>(source.size()) ? source[static_cast<size_t>(song)] / 32768.0f : 0.0f;
      for (const auto& channel : out)
        if (std::fabs(channel[static_cast<size_t>(i)] - want) > 1.0f / 32768) bad = i;
    }
    EXPECT_EQ(bad, -1) << "the output is not the source at the song frame of frame " << bad;
    ASSERT_EQ(StartAudioAtPosition(c.start, 0), 1);
  }
  // The wraps the engine reports while the song plays add a cycle's samples
  // each, for the song position to follow the audio's frames; none while
  // the song is stopped.
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  EXPECT_EQ(CycleWrapSamples(), 0);
  AudioPositionForEngine(kBar1 + kBar / 4, kEngineCycleWrap | kEngineRunning);
  EXPECT_EQ(CycleWrapSamples(), 0) << "the song is not playing";
  SetPlaying(kBar1 + kBar / 4);
  EXPECT_EQ(AudioPositionForEngine(kBar1 + kBar / 4, kEngineRunning), kBar1);
  AudioPositionForEngine(kBar1 + kBar / 4, kEngineCycleWrap);
  EXPECT_EQ(CycleWrapSamples(), 0) << "an engine waiting for its start does not wrap";
  AudioPositionForEngine(kBar1 + kBar / 4, kEngineCycleWrap | kEngineRunning);
  AudioPositionForEngine(kBar1 + kBar / 4, kEngineCycleWrap | kEngineRunning);
  EXPECT_EQ(CycleWrapSamples(), 2 * length);
  EXPECT_EQ(AudioCycleCount(), 2u);
  // A new start begins without wraps.
  ASSERT_EQ(StartAudioAtPosition(kBar1 + kBar / 2, 1), 1);
  EXPECT_EQ(CycleWrapSamples(), 0);
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
}

// A sequence of one bar holding a half-second region, launched at bar 1
// and looped up to bar 3 and a half: the region sounds at each bar's start,
// and no more after the loop's end.
TEST_F(AudioMainRoadTest, ALoopedSequencePlaysItsRegionAgainEverySequenceLength) {
  StructLock();
  uint8_t* slot = NewSeqSlot();
  StructUnlock();
  ASSERT_NE(slot, nullptr);
  const int32_t seq = static_cast<int32_t>(slot - TableStart(Song(), kSeqTable));
  SetSeqLength(seq, kBar);
  const std::vector<int16_t> source = DropWave("synth 0.5 whitenoise gain -6", kBar1, seq);
  ASSERT_EQ(source.size(), 22050u);
  StructLock();
  const int32_t at = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
  uint8_t* launch = InsertEventCells(GetSeq(kRootFolder), 4, at | kStatusLaunch, 0);
  InitLaunchEvent(launch, 1, seq, 64);
  StructUnlock();
  ASSERT_NE(launch, nullptr);
  launch[5] |= 0x02;
  Put32(launch + 6, static_cast<uint32_t>(-(2 * kBar + kBar / 2)));
  MarkAudioPlayList();
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  EXPECT_EQ(AudioPlayListEntries().size(), 3u);
  const auto out = Play(5 * 88200);
  int bad = -1;
  for (int i = 0; i < 5 * 88200 && bad < 0; ++i) {
    const int bar = i / 88200, in = i % 88200;
    const float want = bar < 3 && in < 22050 ? source[static_cast<size_t>(in)] / 32768.0f : 0.0f;
    for (const auto& channel : out)
      if (std::fabs(channel[static_cast<size_t>(i)] - want) > 1.0f / 32768) bad = i;
  }
  EXPECT_EQ(bad, -1) << "frame " << bad << " is not the loop's";
  ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
}

// A sequence of one bar holding a half-second region, launched at bar 1,
// and an alias of it launched at bar 3: the region sounds at both, nothing
// in between or after.
TEST_F(AudioMainRoadTest, AnAliasPlaysItsTargetsRegionAtItsOwnPlace) {
  StructLock();
  uint8_t* slot = NewSeqSlot();
  StructUnlock();
  ASSERT_NE(slot, nullptr);
  const int32_t seq = static_cast<int32_t>(slot - TableStart(Song(), kSeqTable));
  SetSeqLength(seq, kBar);
  const std::vector<int16_t> source = DropWave("synth 0.5 whitenoise gain -6", kBar1, seq);
  ASSERT_EQ(source.size(), 22050u);
  StructLock();
  slot = NewSeqSlot();
  StructUnlock();
  ASSERT_NE(slot, nullptr);
  const int32_t alias = static_cast<int32_t>(slot - TableStart(Song(), kSeqTable));
  SetSeqLength(alias, kBar);
  Put32(GetSeq(alias) + SeqField::Alias, static_cast<uint32_t>(seq));
  StructLock();
  const int32_t at = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
  uint8_t* launch = InsertEventCells(GetSeq(kRootFolder), 4, at | kStatusLaunch, 0);
  InitLaunchEvent(launch, 1, seq, 64);
  launch = InsertEventCells(GetSeq(kRootFolder), 4, (at + 2 * kBar) | kStatusLaunch, 0);
  InitLaunchEvent(launch, 1, alias, 64);
  StructUnlock();
  ASSERT_NE(launch, nullptr);
  MarkAudioPlayList();
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  EXPECT_EQ(AudioPlayListEntries().size(), 2u);
  const auto out = Play(5 * 88200);
  int bad = -1;
  for (int i = 0; i < 5 * 88200 && bad < 0; ++i) {
    const int bar = i / 88200, in = i % 88200;
    const float want = (bar == 0 || bar == 2) && in < 22050 ? source[static_cast<size_t>(in)] / 32768.0f : 0.0f;
    for (const auto& channel : out)
      if (std::fabs(channel[static_cast<size_t>(i)] - want) > 1.0f / 32768) bad = i;
  }
  EXPECT_EQ(bad, -1) << "frame " << bad << " is not the region's or silence";
  ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
}

// The folder of a file went away after the song found it: playing tells the
// user which file on which track and drive cannot be played, and plays on.
TEST_F(AudioMainRoadTest, AFileWhoseFolderWentAwayIsToldOfWhenPlayed) {
  DropWave("synth 0.5 sine 440", kBar1);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  Alerts();
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  const std::vector<std::string> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "[1][\"source.wav\"|can't be played back|on Track 1|from drive/partition|\"" + folder_ +
                           "/\"][Ok|No Mess]");
  const auto out = Play(4096);
  EXPECT_TRUE(std::all_of(out[0].begin(), out[0].end(), [](float v) { return v == 0.0f; }));
  ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
}

TEST_F(AudioMainRoadTest, OneStreamFilePerAudioFileAndEngine) {
  DropWave("synth 1 whitenoise", kBar1);
  FileSpec spec{};
  PathToFileSpec((folder_ + "/source.wav").c_str(), &spec);
  const int32_t event = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
  ASSERT_GE(DropAudioFileOnTrack(&spec, kRootFolder, 1, event + 4 * kBar), 0);
  auto openFiles = [this] {
    int n = 0;
    while (engine_.GetStreamFile(n)) ++n;
    return n;
  };
  for (int32_t start : {kBar1, kBar1 + kBar}) {
    ASSERT_EQ(StartAudioAtPosition(start, 1), 1);
    EXPECT_EQ(AudioPlayListEntries().size(), 2u);
    EXPECT_EQ(openFiles(), 1) << "both placements and every start share the file's stream";
    ASSERT_EQ(StartAudioAtPosition(start, 0), 1);
  }
}

TEST_F(AudioMainRoadTest, ADriverThatReadsAheadAtItsStartStreamsEveryDiskBlock) {
  // Its first scheduling job waits for the second block to play: the
  // buffer of the first is not read into while it plays.
  engine_.readAtStart = true;
  const std::vector<int16_t> source = DropWave("synth 4 whitenoise gain -6", kBar1);
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  const int frames = 4 * engine_.DiskBlock();
  const auto out = Play(frames);
  EXPECT_EQ(Mismatch(out, source, 0, frames), -1);
  EXPECT_EQ(engine_.Poll(), 0) << "no disk error";
}

// Holds the deferred-job thread (the block mix and the disk schedule) as a
// busy machine does, until released.
class JobThreadHold {
 public:
  bool Hold() {
    release_.store(false);
    held_.store(false);
    QueueJob(&job_);
    FlushJobs();
    const DWORD start = GetTickCount();
    while (!held_.load() && GetTickCount() - start < 5000) Sleep(0);
    return held_.load();
  }
  void Release() { release_.store(true); }

 private:
  static void Run(void* user) {
    auto* h = static_cast<JobThreadHold*>(user);
    h->held_.store(true);
    while (!h->release_.load()) Sleep(0);
  }
  std::atomic<bool> held_{false};
  std::atomic<bool> release_{false};
  DeferredJob job_{nullptr, Run, this, 7};
};

TEST_F(AudioMainRoadTest, ABlockMixOrDiskScheduleThatComesLateIsSilenceAndAnAlertNeverOldSound) {
  const std::vector<int16_t> source = DropWave("synth 10 whitenoise gain -6", kBar1);
  const int t = engine_.DiskBlock();
  const int part = engine_.driverBuffer;
  ASSERT_EQ(t, 32768);
  ASSERT_EQ(engine_.Block(), 2048);
  // Each block mix is posted 3072 frames before its block plays.
  struct Case {
    const char* what;
    int heldParts;   // from 3584 frames before the second disk-block boundary
    bool recovers;   // no job was lost: the source is heard again
  } cases[] = {
      {"the mix of the block after a boundary late by 512 frames", 8, true},
      {"every job late by a disk block", 2 * t / part, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
    const int before = 2 * t - 3584;
    auto out = Play(before);
    ASSERT_EQ(Mismatch(out, source, 0, before), -1) << c.what;
    JobThreadHold hold;
    ASSERT_TRUE(hold.Hold()) << c.what;
    for (int i = 0; i < c.heldParts; ++i) {
      engine_.Part();
      for (int ch = 0; ch < 2; ++ch)
        out[static_cast<size_t>(ch)].insert(out[static_cast<size_t>(ch)].end(),
                                            engine_.outputs[static_cast<size_t>(ch)].begin(),
                                            engine_.outputs[static_cast<size_t>(ch)].end());
    }
    hold.Release();
    const auto after = Play(2 * t);
    for (int ch = 0; ch < 2; ++ch)
      out[static_cast<size_t>(ch)].insert(out[static_cast<size_t>(ch)].end(), after[static_cast<size_t>(ch)].begin(),
                                          after[static_cast<size_t>(ch)].end());
    const int wrong = NeitherSourceNorSilence(out, source, 0);
    EXPECT_EQ(wrong, -1) << c.what << ": at frame " << wrong << " (" << wrong - 2 * t << " after the boundary)";
    EXPECT_NE(Mismatch(out, source, 0, static_cast<int>(out[0].size())), -1) << c.what << ": the late part is silent";
    if (c.recovers) {
      const int from = static_cast<int>(out[0].size()) - t;
      std::vector<std::vector<float>> last(2);
      for (int ch = 0; ch < 2; ++ch)
        last[static_cast<size_t>(ch)].assign(out[static_cast<size_t>(ch)].begin() + from, out[static_cast<size_t>(ch)].end());
      EXPECT_EQ(Mismatch(last, source, from, t), -1) << c.what << ": the source is heard again";
    }
    const int32_t code = engine_.Poll();
    EXPECT_TRUE(code <= -10008 && code >= -10011) << c.what << ": the user is told (" << code << ")";
    ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
    while (engine_.Poll() != 0) {
    }
  }
}

// Moves the song position on as the sequencer engine does while audio does
// not stream: from `from`, by the frames of the wall clock since the start.
class SongClock {
 public:
  SongClock(uint8_t* song, int32_t from) : song_(song), from_(from) {
    thread_ = std::thread([this] {
      const DWORD start = GetTickCount();
      while (!stop_.load()) {
        const int32_t frames = static_cast<int32_t>(int64_t{GetTickCount() - start} * 44100 / 1000);
        SetSongWord(song_, EngineSongField::Position, from_ + PosDeltaForSamplesSong(from_, frames));
        Sleep(1);
      }
    });
  }
  ~SongClock() {
    stop_.store(true);
    thread_.join();
  }

 private:
  uint8_t* song_;
  int32_t from_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(AudioMainRoadTest, ALocateWhilePlayingRefillsAtOnceALookAheadAheadOfTheSong) {
  const std::vector<int16_t> source = DropWave("synth 10 whitenoise gain -6", kBar1);
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  SetPlaying(kBar1);
  Play(4096);
  // Located to bar 3 with the song running on: the rings are refilled a
  // look-ahead ahead of it at once and streaming starts when it gets there,
  // before the request returns.
  int32_t c = -1;
  {
    SetSongWord(Song(), EngineSongField::Position, kBar1 + 2 * kBar);
    SongClock clock(Song(), kBar1 + 2 * kBar);
    RequestAudioRestart(kBar1 + 2 * kBar);
    c = CachedAudioPosition();
  }
  const RestartTimes t = LastRestartTimes();
  EXPECT_EQ(PendingAudioRestart(), -1);
  EXPECT_EQ(StreamingDeviceMask(), 1u << kKindAsio) << "streaming once the song reached the look-ahead";
  // Refills that came too late for their look-ahead are tried again with a
  // longer one (a loaded machine); streaming starts the look-ahead after
  // the last (the song clock and the sleeps of the wait add a few
  // milliseconds).
  ASSERT_GE(t.refills, 1);
  ASSERT_LE(t.refills, 8);
  EXPECT_GE(t.lookAhead, ChaseLookAheadFloor());
  int32_t refills = 0;
  for (int i = 0; i < t.refills; ++i) refills += t.refillsMs[i];
  const int32_t lookAheadMs = t.lookAhead * 1000 / 44100;
  std::printf("restart: %d refill(s) of %d ms in all, armed %u ms and streaming %u ms after the request, look-ahead %d ms\n",
              t.refills, refills, t.armed - t.requested, t.streamed - t.requested, lookAheadMs);
  EXPECT_GE(static_cast<int32_t>(t.streamed - t.armed), lookAheadMs - t.refillMs - 2);
  EXPECT_LE(static_cast<int32_t>(t.streamed - t.requested), refills + lookAheadMs + 30);
  // The file offset of c: bar 3 (4 s) plus the look-ahead and what the song
  // moved during the refills before the last, from the first frame.
  const int64_t offset = SamplesBetweenSong(kBar1, c);
  EXPECT_GE(offset, 176400 + t.lookAhead - 4);  // positions round to a few samples
  EXPECT_LE(offset, 176400 + t.lookAhead + 44100 * (t.armed - t.requested) / 1000 + 4);
  const auto out = Play(44100);
  EXPECT_EQ(Mismatch(out, source, offset, 44100), -1);
}

TEST_F(AudioMainRoadTest, LocatorsMovedWhilePlayingRefillOnlyWhatTheSongWillNotPlay) {
  DropWave("synth 10 whitenoise gain -6", kBar1);
  // The cycle from bar 2 to bar 4 (4 s); audio starts at its left locator.
  SetSongByte(Song(), EngineSongField::CycleActive, 1);
  SetSongWord(Song(), EngineSongField::LeftLocator, kBar1 + kBar);
  SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + 3 * kBar);
  ASSERT_EQ(StartAudioAtPosition(kBar1 + kBar, 1), 1);
  SetPlaying(kBar1 + kBar);
  Play(4096);
  ASSERT_LT(engine_.DiskBlock() * 3, 4 * 44100) << "the frames read ahead lie inside the first turn";
  struct Case {
    const char* what;
    int32_t left, right;
    bool refill;
  } cases[] = {
      {"the right locator moved out", kBar1 + kBar, kBar1 + 4 * kBar, false},
      {"the left locator moved in", kBar1 + 2 * kBar, kBar1 + 4 * kBar, false},
      {"the right locator moved behind what was read ahead", kBar1 + kBar / 2, kBar1 + kBar + kBar / 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int32_t started = CachedAudioPosition();
    SetSongWord(Song(), EngineSongField::LeftLocator, k.left);
    SetSongWord(Song(), EngineSongField::RightLocator, k.right);
    AudioPeriodicStep(1);
    EXPECT_EQ(CachedAudioPosition() != started, k.refill);
    EXPECT_EQ(CurrentPlayListCycle().end, SamplesBetweenSong(CachedAudioPosition(), k.right));
    if (k.refill) {
      // Refilled a look-ahead ahead of the song, which still lies before the
      // new right locator.
      EXPECT_EQ(CachedAudioPosition(), StartLaterPosition());
      EXPECT_GT(CachedAudioPosition(), kBar1 + kBar);
    } else {
      EXPECT_EQ(StreamingDeviceMask(), 1u << kKindAsio) << "streaming goes on";
    }
  }
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
  SetSongByte(Song(), EngineSongField::CycleActive, 0);
}

TEST_F(AudioMainRoadTest, ALocateOfABurstOrUnderAnExternalClockRestartsAfterTheDelay) {
  DropWave("synth 10 whitenoise gain -6", kBar1);
  struct Case {
    const char* what;
    int sync;      // the song's sync source
    bool burst;    // a restart was served just before
  } cases[] = {{"the second locate of a burst", 0, true}, {"a locate under a MIDI clock", 1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
    ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
    SetPlaying(kBar1 + 2 * kBar);
    if (k.burst) {
      RequestAudioRestart(kBar1 + 2 * kBar);
      ASSERT_EQ(PendingAudioRestart(), -1) << "the first is served at once";
    }
    Song()[EngineSongField::SyncSource] = static_cast<uint8_t>(k.sync);
    const DWORD asked = GetTickCount();
    RequestAudioRestart(kBar1 + 2 * kBar);
    EXPECT_EQ(StreamingDeviceMask(), 0u) << "streaming stops at once";
    EXPECT_EQ(PendingAudioRestart(), kBar1 + 2 * kBar);
    EXPECT_EQ(PendingRestartDelay(), kRestartDelayTicks);
    EXPECT_EQ(StartLaterPosition(), -1);
    Song()[EngineSongField::SyncSource] = 0;
    while (PendingAudioRestart() >= 0 && GetTickCount() - asked < 3000) {
      AudioPeriodicStep(1);
      Sleep(1);
    }
    const DWORD waited = GetTickCount() - asked;
    ASSERT_EQ(PendingAudioRestart(), -1) << "no restart within 3 s";
    EXPECT_GE(waited, 60u * 16 - 16);
    EXPECT_LT(waited, 60u * 16 + 400);
    EXPECT_GT(StartLaterPosition(), kBar1 + 2 * kBar) << "armed a look-ahead ahead of the song";
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
  }
}

TEST_F(AudioMainRoadTest, RestartRequestsAndLookAheadsThatAreRefused) {
  DropWave("synth 10 whitenoise gain -6", kBar1);
  // Stopped: a request is ignored.
  RequestAudioRestart(kBar1 + kBar);
  EXPECT_EQ(PendingAudioRestart(), -1);
  // A look-ahead reaching past the cycle's right locator is refused.
  SetPlaying(kBar1 + 2 * kBar - 0x4000);  // before the right locator - 10240
  SetSongByte(Song(), EngineSongField::CycleActive, 1);
  SetSongWord(Song(), EngineSongField::LeftLocator, kBar1);
  SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + 2 * kBar);
  EXPECT_EQ(ChaseStart(), 0);
  EXPECT_EQ(StartLaterPosition(), -1);
  // Before it: armed.
  SetSongWord(Song(), EngineSongField::Position, kBar1);
  EXPECT_EQ(ChaseStart(), 1);
  EXPECT_GT(StartLaterPosition(), kBar1);
  EXPECT_GE(ChaseLookAhead(), ChaseLookAheadFloor());
  // The floor: 44 samples per millisecond of the engine block (2048
  // frames, 46 ms).
  EXPECT_EQ(engine_.Block(), 2048);
  EXPECT_EQ(ChaseLookAheadFloor(), 44 * 46);
  // A Stop or a new Play drops a restart still waiting (the second of a
  // burst: the first is served at once).
  SetSongByte(Song(), EngineSongField::CycleActive, 0);
  for (int mode : {0, 1}) {
    RequestAudioRestart(kBar1 + 3 * kBar);
    RequestAudioRestart(kBar1 + 3 * kBar);
    ASSERT_EQ(PendingAudioRestart(), kBar1 + 3 * kBar);
    StartAudioAtPosition(kBar1, mode);
    EXPECT_EQ(PendingAudioRestart(), -1) << mode;
    EXPECT_EQ(StartLaterPosition(), -1) << mode;
  }
}

// A chase needs its look-ahead to reach more than 20480 positions past the
// song; it grows by half each refill and gives up beyond four times the
// look-ahead it began with (the 2024-sample floor here). The song stands
// still, so the tempo alone sets how many refills a start needs.
TEST_F(AudioMainRoadTest, TheLookAheadGrowsUntilItReachesAndGivesUpBeyondFourTimesItsStart) {
  DropWave("synth 10 whitenoise gain -6", kBar1);
  struct Case {
    int32_t tempo;      // bpm * 10000
    int result;         // ChaseStart
    int refills;
    int32_t lookAhead;  // armed with, or kept after giving up
  } const cases[] = {
      {1200000, 1, 1, 2024},  // the floor reaches 22560 positions
      {800000, 1, 2, 3036},
      {600000, 1, 3, 4554},
      {400000, 1, 4, 6831},   // 3.375 times the floor: the last try
      {350000, 1, 4, 6831},   // 22206 positions
      {320000, 0, 4, 2024},   // 20302 positions: given up
      {100000, 0, 4, 2024},
  };
  for (const Case& c : cases) {
    ASSERT_NE(InsertTempoChange(0, kBar1, 0, c.tempo, 2, true), nullptr);
    SetPlaying(kBar1 + kBar);
    ChaseLookAhead() = 0;
    const int before = LastRestartTimes().refills;
    EXPECT_EQ(ChaseStart(), c.result) << c.tempo;
    EXPECT_EQ(LastRestartTimes().refills - before, c.refills) << c.tempo;
    if (c.result) {
      EXPECT_EQ(LastRestartTimes().lookAhead, c.lookAhead) << c.tempo;
      EXPECT_GT(StartLaterPosition(), kBar1 + kBar + 20480) << c.tempo;
      // The song did not move: the next start begins an eighth lower.
      EXPECT_EQ(ChaseLookAhead(), std::max(c.lookAhead - c.lookAhead / 8, ChaseLookAheadFloor())) << c.tempo;
    } else {
      EXPECT_EQ(StartLaterPosition(), -1) << c.tempo;
      EXPECT_EQ(ChaseLookAhead(), c.lookAhead) << c.tempo;
    }
    StartAudioAtPosition(kBar1, 0);
  }
}

// A track whose object shows a track of the device's configuration plays
// its regions on that track's channel, the one it records on; one that
// shows nothing plays on its channel byte.
// A stereo file on a track of a device that streams mono tracks (a stereo
// track is a mono track object in channel mode 1): each half reaches its
// own output at the pan law's gain for that side; the other modes play one
// half or the two averaged, as the object says from the first play on.
TEST_F(AudioMainRoadTest, AStereoRegionsHalvesReachTheirSidesByTheTracksModeAndPan) {
  engine_.GetInfo(48);  // interleaved, as a native device opens
  AudioDevice* d = GetAudioDevice(kKindAsio);
  d->featureFlags |= kFeatureInterleaved;
  d->capabilityFlags |= kCapSplitsStereo;
  const std::vector<int16_t> source = DropWave("synth 2 sine 440 sine 1000 gain -3", kBar1, kRootFolder, 2);
  ASSERT_EQ(source.size(), 2u * 88200);
  ChannelRec* r = GetDeviceChannelRec(kKindAsio, 0);
  r->flags |= 0x80;  // the flag a device that splits stereo gives its tracks
  ASSERT_NE(UpgradeAudioConfig(kKindAsio), nullptr);
  uint8_t rec[124];
  InitAudioRecord(GetAudioConfig(kKindAsio), rec, kMonoTrack, 0);
  ASSERT_NE(InsertAudioRecord(GetAudioConfig(kKindAsio), GetAudioConfig(kKindAsio), rec), nullptr);
  uint8_t* env = GetEnvObject(Get16(GetTrackEntry(kRootFolder, 1) + 6));
  ASSERT_TRUE(PointEnvAtAudioObject(env, kKindAsio, kMonoTrack, 0));
  enum Half { kLeft, kRight, kBoth };  // kBoth: (left + right) / 2
  const struct {
    int mode, pan;
    Half leftHears;
    float leftGain;
    Half rightHears;
    float rightGain;
  } rows[] = {
      {1, 64, kLeft, 1.0f, kRight, 1.0f},
      {1, 0, kLeft, 1.0f, kRight, 0.0f},
      {1, 127, kLeft, 0.0f, kRight, 1.0f},
      {1, 32, kLeft, 1.0f, kRight, 45.0f * 45 / 8100},  // right level 32 x 90 / 64
      {1, 96, kLeft, 43.0f * 43 / 8100, kRight, 1.0f},  // left level 31 x 90 / 64
      {0, 64, kBoth, 1.0f, kBoth, 1.0f},                // a mono track: the halves mixed
      {2, 0, kLeft, 1.0f, kLeft, 0.0f},                 // the left track of a split pair
      {3, 127, kRight, 0.0f, kRight, 1.0f},             // the right one
  };
  for (const auto& row : rows) {
    uint8_t* o = GetAudioObjByType(GetAudioConfig(kKindAsio), kMonoTrack, 0);
    ASSERT_NE(o, nullptr);
    o[ObjField::InputMode] = static_cast<uint8_t>(row.mode);
    o[ObjField::Pan] = static_cast<uint8_t>(row.pan);
    r->level = r->pan = 255;  // as a device just opened: the object's values go out
    ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
    const auto out = Play(44100);
    auto want = [&](Half h, size_t i) {
      const float left = source[2 * i] / 32768.0f, right = source[2 * i + 1] / 32768.0f;
      return h == kLeft ? left : h == kRight ? right : (left + right) * 0.5f;
    };
    for (size_t i = 0; i < 44100; ++i) {
      ASSERT_NEAR(out[0][i], want(row.leftHears, i) * row.leftGain, 2e-5) << "mode " << row.mode << " pan " << row.pan
                                                                           << ": left, frame " << i;
      ASSERT_NEAR(out[1][i], want(row.rightHears, i) * row.rightGain, 2e-5) << "mode " << row.mode << " pan " << row.pan
                                                                             << ": right, frame " << i;
    }
    ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
  }
  // A new mode found while the device streams: streaming stops for the
  // change and goes on with the new mode.
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  Play(4096);
  GetAudioObjByType(GetAudioConfig(kKindAsio), kMonoTrack, 0)[ObjField::InputMode] = 1;
  BuildAudioPlayList();
  EXPECT_EQ(ChannelRestartState(), 0u);
  EXPECT_EQ(StreamingDeviceMask(), 1u << kKindAsio);
  EXPECT_EQ(r->inputMode, 1);
  ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
  // The windows would have taken the plays' update messages by now.
  updates::DropPostedAfter(0);
}

TEST_F(AudioMainRoadTest, ARegionPlaysOnTheChannelOfTheTrackItsObjectShows) {
  DropWave("synth 1 whitenoise gain -6", kBar1);
  uint8_t* block = UpgradeAudioConfig(kKindAsio);
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 3; ++i) {
    uint8_t rec[124];
    InitAudioRecord(GetAudioConfig(kKindAsio), rec, kMonoTrack, i);
    if (!GetAudioObjByType(GetAudioConfig(kKindAsio), kMonoTrack, i)) {
      ASSERT_NE(InsertAudioRecord(GetAudioConfig(kKindAsio), GetAudioConfig(kKindAsio), rec), nullptr);
    }
  }
  Put16(GetAudioConfig(kKindAsio) + ConfigField::ClassCapacities, 2);
  uint8_t* env = GetEnvObject(Get16(GetTrackEntry(kRootFolder, 1) + 6));
  ASSERT_NE(env, nullptr);
  env[EnvField::Channel] = 3;
  const struct {
    int track;       // the mono track shown, -1: none
    int entries, channel;
  } rows[] = {{1, 1, 1}, {0, 1, 0}, {2, 0, -1}, {-1, 1, 3}};
  for (const auto& r : rows) {
    if (r.track >= 0) {
      ASSERT_TRUE(PointEnvAtAudioObject(env, kKindAsio, kMonoTrack, r.track));
    } else {
      env[AudioEnvField::Slot] = 0;
    }
    ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
    const auto entries = AudioPlayListEntries();
    ASSERT_EQ(static_cast<int>(entries.size()), r.entries) << r.track;
    if (r.entries) {
      EXPECT_EQ(entries[0].channel, r.channel) << r.track;
      EXPECT_EQ(entries[0].kind, kKindAsio) << r.track;
    }
    StartAudioAtPosition(kBar1, 0);
  }
}

TEST_F(AudioMainRoadTest, ACorrectionMovesTheSongToTheAudioStartOnlyWhenTheyLieClose) {
  struct Case {
    int32_t audioStart;  // where audio was started (-1: stopped)
    int32_t song;        // the song position of the pass
    uint32_t requests;
    int32_t after;       // the song position after the pass
  } cases[] = {
      {kBar1, kBar1 + 5000, kEngineRunning | kEngineCycleCorrection, kBar1},
      {kBar1, kBar1 - 10239, kEngineRunning | kEngineCycleCorrection, kBar1},
      {kBar1, kBar1 + 10240, kEngineRunning | kEngineCycleCorrection, kBar1 + 10240},  // too far
      {kBar1, kBar1 - 10240, kEngineRunning | kEngineCycleCorrection, kBar1 - 10240},
      {kBar1, kBar1 + 5000, kEngineRunning, kBar1 + 5000},                             // not asked
      {9000, 12000, kEngineRunning | kEngineCycleCorrection, 12000},                   // start below 10240
      {10240, 12000, kEngineRunning | kEngineCycleCorrection, 10240},                  // at 10240
      {-1, kBar1 + 5000, kEngineRunning | kEngineCycleCorrection, kBar1 + 5000},        // no audio
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song - kBar1);
    if (c.audioStart >= 0)
      ASSERT_EQ(StartAudioAtPosition(c.audioStart, -2), 1);
    else
      ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
    SetPlaying(c.song);
    EXPECT_EQ(AudioPositionForEngine(c.song, c.requests), c.audioStart);
    EXPECT_EQ(SongWord(Song(), EngineSongField::Position), c.after);
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
  }
}

TEST_F(AudioMainRoadTest, TheEnginesStopsContinuesAndStartRequestsReachAudioAtTheirPositions) {
  DropWave("synth 10 whitenoise gain -6", kBar1);
  const uint32_t asio = 1u << kKindAsio;
  struct Case {
    const char* what;
    int32_t prepared;   // audio devices prepared at (mode -2)
    bool playing;       // the song's play flag
    int sync;           // the song's sync source
    int32_t position;   // the song position of the pass
    uint32_t requests;
    int32_t restart;    // the restart then pending (-1 none)
    uint32_t streaming; // the devices streaming then
  } cases[] = {
      {"continue at the prepared position", kBar1, true, 0, kBar1, kEngineRunning | kEngineStopOrContinue, -1, asio},
      {"continue elsewhere", kBar1, true, 0, kBar1 + kBar, kEngineRunning | kEngineStopOrContinue, -1, 0},
      {"continue on a MIDI clock", kBar1, true, 1, kBar1 + kBar, kEngineRunning | kEngineStopOrContinue,
       kBar1 + kBar, 0},
      {"a sync start waiting", kBar1, true, 8, kBar1 + 2 * kBar, kEngineStartRequest, kBar1 + 2 * kBar, 0},
      {"a start request while stopped", kBar1, false, 8, kBar1 + 2 * kBar, kEngineStartRequest, -1, 0},
      {"a running engine's start request", kBar1, true, 8, kBar1 + 2 * kBar, kEngineRunning | kEngineStartRequest,
       -1, 0},
      {"a stop while stopped", kBar1, false, 0, kBar1 + kBar, kEngineStopOrContinue, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(StartAudioAtPosition(c.prepared, -2), 1);
    ASSERT_EQ(StreamingDeviceMask(), 0u);
    SetSongWord(Song(), EngineSongField::Position, c.position);
    SetSongByte(Song(), EngineSongField::PlayFlag, c.playing ? 1 : 0);
    Song()[EngineSongField::SyncSource] = static_cast<uint8_t>(c.sync);
    AudioPositionForEngine(c.position, c.requests);
    // Nothing happens on the engine's thread; the periodic step serves it.
    EXPECT_EQ(StreamingDeviceMask(), 0u);
    EXPECT_EQ(PendingAudioRestart(), -1);
    AudioPeriodicStep(0);
    EXPECT_EQ(PendingEngineAudioRequests(), 0u);
    EXPECT_EQ(PendingAudioRestart(), c.restart);
    EXPECT_EQ(StreamingDeviceMask(), c.streaming);
    Song()[EngineSongField::SyncSource] = 0;
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
  }
  // An external stop stops streaming two periodic steps later.
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  ASSERT_EQ(StreamingDeviceMask(), asio);
  Song()[EngineSongField::SyncSource] = 1;
  AudioPositionForEngine(kBar1 + kBar, kEngineStopOrContinue | kEngineStopStreamingLater);
  AudioPeriodicStep(0);
  EXPECT_EQ(StreamingDeviceMask(), asio) << "one step later";
  AudioPeriodicStep(0);
  EXPECT_EQ(StreamingDeviceMask(), 0u) << "two steps later";
  Song()[EngineSongField::SyncSource] = 0;
}

TEST_F(AudioMainRoadTest, ARestartUnderAnExternalClockWaitsForItsLock) {
  DropWave("synth 10 whitenoise gain -6", kBar1);
  // Played before: the region's channel is armed on its device.
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  SetPlaying(kBar1 + kBar);
  Song()[EngineSongField::SyncSource] = 1;
  ClockIn().measured = 0;
  AudioPositionForEngine(kBar1 + kBar, kEngineRunning | kEngineStopOrContinue);
  const DWORD asked = GetTickCount();
  AudioPeriodicStep(0);
  ASSERT_EQ(PendingAudioRestart(), kBar1 + kBar);
  // Not locked: asked again after each delay, audio stays off.
  while (GetTickCount() - asked < 60u * 16 * 2 + 100) {
    AudioPeriodicStep(0);
    Sleep(5);
  }
  EXPECT_EQ(PendingAudioRestart(), kBar1 + kBar);
  EXPECT_EQ(StartLaterPosition(), -1);
  EXPECT_EQ(StreamingDeviceMask(), 0u);
  // The clock's tempo measured: audio joins the song a look-ahead ahead.
  ClockIn().measured = 1200000;
  const DWORD locked = GetTickCount();
  while (StartLaterPosition() < 0 && GetTickCount() - locked < 3000) {
    AudioPeriodicStep(0);
    Sleep(5);
  }
  EXPECT_GT(StartLaterPosition(), kBar1 + kBar);
  EXPECT_EQ(PendingAudioRestart(), -1);
  ClockIn().measured = 0;
  Song()[EngineSongField::SyncSource] = 0;
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
}

// The samples of a WAV sox makes at `path` (behind its 44-byte header).
std::vector<int16_t> SoxWave(const std::string& path, const char* synth) {
  const std::string make = "sox -n -r 44100 -b 16 -c 1 '" + path + "' " + synth + " 2>/dev/null";
  EXPECT_EQ(std::system(make.c_str()), 0);
  std::vector<int16_t> samples;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return samples;
  std::fseek(f, 0, SEEK_END);
  samples.resize(static_cast<size_t>((std::ftell(f) - 44) / 2));
  std::fseek(f, 44, SEEK_SET);
  EXPECT_EQ(std::fread(samples.data(), 2, samples.size(), f), samples.size());
  std::fclose(f);
  return samples;
}

TEST_F(AudioMainRoadTest, FilesReplacedWhileTheEngineWasOffAreTakenBackWithTheirNewSizeAndSamples) {
  DropWave("synth 3 whitenoise gain -6", kBar1);
  int32_t id = -1;
  for (int32_t i = 0; i < AudioFileCount() && id < 0; i += 4)
    if (GetAudioFile(i)) id = i;
  ASSERT_GE(id, 0);
  // A second file of the song that nothing holds open stays closed.
  SoxWave(folder_ + "/other.wav", "synth 1 whitenoise");
  FileSpec otherSpec{};
  PathToFileSpec((folder_ + "/other.wav").c_str(), &otherSpec);
  const int32_t other = AddAudioFileToSong(&otherSpec);
  ASSERT_GE(other, 0);
  ASSERT_NE(other, id);
  // Heard once: the engine holds a stream of the file.
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  Play(4096);
  ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
  uint8_t& option = PrefsBlock()[384];
  const uint8_t saved = option;
  option = 0x20;
  const std::string path = folder_ + "/source.wav";
  struct Case {
    const char* synth;
    int32_t frames;        // the new file's frames
    int32_t regionLength;  // region 0's length after
    std::vector<std::string> alerts;
  } cases[] = {
      {"synth 4 whitenoise gain -3", 4 * 44100, 3 * 44100, {}},  // grown: the region stays
      {"synth 1 whitenoise gain -9", 44100, 44100, {"[1][1 invalid region(s)|changed!][Ok]"}},  // shrunk: cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.synth);
    // Open as the sample editor keeps it.
    ASSERT_EQ(OpenAudioFileForRead(GetAudioFile(id)), 0);
    ASSERT_NE(AF16(GetAudioFile(id), AudioFileField::FileRef), 0);
    SwitchAudioEngine(1);
    ASSERT_TRUE(AudioEngineOff());
    EXPECT_EQ(AF16(GetAudioFile(id), AudioFileField::FileRef), 0) << "closed while the engine is off";
    // Another program writes a new file in its place.
    const std::vector<int16_t> replaced = SoxWave(folder_ + "/new.wav", c.synth);
    ASSERT_EQ(std::rename((folder_ + "/new.wav").c_str(), path.c_str()), 0);
    int before = 0;
    updates::PostedMessages(&before);
    Alerts();
    SwitchAudioEngine(0);
    ASSERT_FALSE(AudioEngineOff());
    EXPECT_EQ(Alerts(), c.alerts);
    int count = 0;
    const updates::UpdateMessage* m = updates::PostedMessages(&count);
    bool told = false;
    for (int i = before; i < count; ++i) told = told || m[i].code == 1070;
    EXPECT_TRUE(told) << "1070 tells the windows";
    uint8_t* r = GetAudioFile(id);
    EXPECT_NE(AF16(r, AudioFileField::FileRef), 0) << "opened again";
    EXPECT_EQ(r[AudioFileField::Flags] & kClosedForSwitch, 0);
    EXPECT_EQ(AF32(r, AudioFileField::FileSize), 44 + 2 * c.frames);
    EXPECT_EQ(AF32(r, AudioFileField::Frames), c.frames);
    EXPECT_EQ(AF32(RegionOf(r, 0), RegionField::Length), c.regionLength);
    EXPECT_EQ(AF16(GetAudioFile(other), AudioFileField::FileRef), 0) << "a file that was not open stays closed";
    EXPECT_EQ(GetAudioFile(other)[AudioFileField::Flags] & kClosedForSwitch, 0);
    CloseAudioFile(GetAudioFile(id));
    // The engine streams the new file, not the one it had open before.
    ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
    const auto out = Play(c.regionLength);
    EXPECT_EQ(Mismatch(out, replaced, 0, c.regionLength - 2048), -1);
    ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
  }
  option = saved;
}

TEST_F(AudioMainRoadTest, TheEngineLetsGoOfItsHardwareOnlyWhenThePreferencesAsk) {
  ASSERT_EQ(StartAudioAtPosition(kBar1, -2), 1);
  uint8_t& option = PrefsBlock()[384];
  const uint8_t saved = option;
  option = 0;
  SwitchAudioEngine(1);
  EXPECT_FALSE(AudioEngineOff());
  EXPECT_EQ(GetAudioDeviceDriver(kKindAsio), &engine_);
  option = 0x20;
  SwitchAudioEngine(1);
  EXPECT_TRUE(AudioEngineOff());
  EXPECT_EQ(GetAudioDeviceDriver(kKindAsio), nullptr) << "parked";
  EXPECT_EQ(RunningDeviceMask(), 0u);
  SwitchAudioEngine(0);
  EXPECT_FALSE(AudioEngineOff());
  EXPECT_EQ(GetAudioDeviceDriver(kKindAsio), &engine_);
  EXPECT_EQ(RunningDeviceMask(), 1u << kKindAsio) << "the devices run again as they did";
  // A device that cannot let go of its hardware, or take it back, is named.
  option = 0x20;
  engine_.hardwareError = -10706;
  for (int release : {1, 0}) {
    Alerts();
    SwitchAudioEngine(release);
    const std::vector<std::string> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u) << release;
    EXPECT_NE(alerts[0].find("10706"), std::string::npos) << alerts[0];
  }
  EXPECT_FALSE(AudioEngineOff());
  engine_.hardwareError = 0;
  option = saved;
  // Parked around an edit while stopped: audio is reset at the position.
  ParkForEdit();
  EXPECT_EQ(GetAudioDeviceDriver(kKindAsio), nullptr);
  UnparkAfterEdit();
  EXPECT_EQ(GetAudioDeviceDriver(kKindAsio), &engine_);
  EXPECT_EQ(StreamingDeviceMask(), 0u);
}

}  // namespace
