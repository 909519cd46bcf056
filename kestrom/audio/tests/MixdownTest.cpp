// The digital mixdown of selected audio regions: the gains of volume and
// pan, the result's name, the scaling of a mix that would clip, the merge of
// seamless continuations, and whole runs from region events to the new file
// on disk and the one event that plays it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/Mixdown.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/tests/SongFixture.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

// The cases follow sample x volume squared / 8100, times (128 - pan) / 64 on the left above centre
// and pan / 64 on the right below it, rounded to the nearest. Volume 45 gives 2025 / 8100, a
// quarter; pan 65 gives 1000 x 63 / 64 = 984.4, so 984. Pan 127 leaves that line: 1 / 64 would
// still put 16 on the left, but hard right must give 0.
TEST(MixTrackBlockTest, VolumeAndPanGiveTheLeftAndRightGains) {
  struct Case {
    int pan, volume;
    int16_t sample;
    int32_t left, right;
  };
  const Case cases[] = {
      {64, 90, 1000, 1000, 1000},    // unity both sides
      {0, 90, 1000, 1000, 0},        // hard left
      {127, 90, 1000, 0, 1000},      // hard right: nothing on the left
      {96, 90, 1000, 500, 1000},     // (128 - 96) / 64 on the left
      {32, 90, 1000, 1000, 500},     // 32 / 64 on the right
      {65, 90, 1000, 984, 1000},     // just right of centre the left falls
      {64, 45, 1000, 250, 250},      // half the volume, a quarter of the gain
      {64, 127, 1000, 1991, 1991},   // 16129 / 8100, rounded down
      {64, 45, 3, 1, 1},             // 0.75 rounds up
      {64, 45, -3, -1, -1},          // and away from zero below
      {64, 45, 2, 1, 1},             // a half rounds away from zero
      {64, 0, 1000, 0, 0},           // volume 0 adds nothing
      {200, 300, 1000, 0, 1991},     // clamped to 127 and 127
  };
  for (const Case& c : cases) {
    // The sums start at 7 and 9, not 0, to show that a block is added to what earlier tracks left
    // there and does not overwrite it.
    int32_t sums[2] = {7, 9};
    // Interleaved output puts both sides into the first buffer, so the second pointer is null;
    // Split needs both.
    MixTrackBlock(sums, nullptr, &c.sample, 1, c.pan, c.volume, MixOutput::Interleaved);
    EXPECT_EQ(sums[0], 7 + c.left) << c.pan << " " << c.volume << " " << c.sample;
    EXPECT_EQ(sums[1], 9 + c.right) << c.pan << " " << c.volume << " " << c.sample;
    int32_t left = 0, right = 0, mono = 0;
    MixTrackBlock(&left, &right, &c.sample, 1, c.pan, c.volume, MixOutput::Split);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    // Mono output takes the left gain only.
    MixTrackBlock(&mono, nullptr, &c.sample, 1, c.pan, c.volume, MixOutput::Mono);
    EXPECT_EQ(mono, c.left);
  }
  // Frames follow each other: interleaved sums two slots a frame apart.
  const int16_t three[3] = {100, 200, 300};
  int32_t sums[6] = {}, left[3] = {}, right[3] = {};
  // Pan 96 halves the left and keeps the right whole, so a mix-up of slots or a wrong stride shows
  // in the numbers: frame 0 gives 50 and 100 in slots 0 and 1, frame 1 gives 100 and 200 in slots
  // 2 and 3.
  MixTrackBlock(sums, nullptr, three, 3, 96, 90, MixOutput::Interleaved);
  EXPECT_EQ(std::vector<int32_t>(sums, sums + 6), (std::vector<int32_t>{50, 100, 100, 200, 150, 300}));
  MixTrackBlock(left, right, three, 3, 96, 90, MixOutput::Split);
  EXPECT_EQ(std::vector<int32_t>(left, left + 3), (std::vector<int32_t>{50, 100, 150}));
  EXPECT_EQ(std::vector<int32_t>(right, right + 3), (std::vector<int32_t>{100, 200, 300}));
}

TEST(MixTrackBlockTest, ASumOverFullScaleIsScaledToExactlyFullScaleElseLimited) {
  int32_t peak[2] = {0, 0};
  std::vector<int32_t> sums = {60000, -30000, 1, 45000, -60001, 0};
  // The count is in slots, not frames: 6 for three stereo frames. The 2 is the channel count, by
  // which slots are shared out between the two peaks. Peaks are magnitudes, so -60001 counts as
  // 60001.
  ScanPeaks(sums.data(), static_cast<int32_t>(sums.size()), 2, peak);
  EXPECT_EQ(peak[0], 60001);  // even slots: the left sums
  EXPECT_EQ(peak[1], 45000);
  // Only the given count is scanned.
  const int32_t longer[6] = {10, -20, 30, -40, 99999, 99999};
  int32_t part[2] = {0, 0};
  // Four slots are two stereo frames: 10 and 30 on the left, 20 and 40 on the right. The 99999s
  // behind them would show up if the scan ran past its count.
  ScanPeaks(longer, 4, 2, part);
  EXPECT_EQ(part[0], 30);
  EXPECT_EQ(part[1], 40);
  int32_t mono[2] = {0, 0};
  // With one channel the same four slots go into one peak, and the largest magnitude is that of
  // -40.
  ScanPeaks(longer, 4, 1, mono);
  EXPECT_EQ(mono[0], 40);
  // The louder side sets the factor for both, so the balance between left and right stays as
  // mixed.
  const int32_t top = std::max(peak[0], peak[1]);
  // Each sum becomes sum x 32767 / 60001, rounded to the nearest: 60000 gives 32766.5 less a
  // little, so 32766, 45000 gives 24574.8, so 24575, and 1 gives 0.55, so it stays 1. The peak
  // itself lands on -32767.
  ScaleOrClip(sums.data(), static_cast<int32_t>(sums.size()), top);
  EXPECT_EQ(sums, (std::vector<int32_t>{32766, -16383, 1, 24575, -32767, 0}));
  // Below full scale nothing is scaled; single sums over it are limited.
  std::vector<int32_t> quiet = {40000, -40000, 12345};
  // A peak of 32767 asks for no scaling, so 12345 must come through unchanged while the two
  // outliers are cut. The limit is the same on both sides: -32767, not -32768.
  ScaleOrClip(quiet.data(), 3, 32767);
  EXPECT_EQ(quiet, (std::vector<int32_t>{32767, -32767, 12345}));
  // The samples are packed into the front of the same buffer, three 16-bit values where three
  // 32-bit sums were, which is why the result is read through a cast pointer.
  SumsToSamples(quiet.data(), 3);
  const auto* s = reinterpret_cast<const int16_t*>(quiet.data());
  EXPECT_EQ(s[0], 32767);
  EXPECT_EQ(s[1], -32767);
  EXPECT_EQ(s[2], 12345);
}

// The suffix counts only at the very end of the name, with its leading space, alone or followed by
// one digit. The digit stops at 9, so a name ending in 9 comes back unchanged and the result can
// equal the source's name. Another suffix, or a letter after it, makes the name an ordinary one
// that gets the suffix appended.
TEST(MixResultNameTest, TheSuffixIsCountedUpRatherThanRepeated) {
  const struct {
    const char* name;
    const char* suffix;
    const char* result;
  } cases[] = {
      {"Take", " mixed", "Take mixed"},      {"Take mixed", " mixed", "Take mixed2"},
      {"Take mixed2", " mixed", "Take mixed3"}, {"Take mixed8", " mixed", "Take mixed9"},
      {"Take mixed9", " mixed", "Take mixed9"}, {"Take merged", " mixed", "Take merged mixed"},
      {"Take merged", " merged", "Take merged2"}, {"mixed", " mixed", "mixed mixed"},
      {"Take mixedX", " mixed", "Take mixedX mixed"},
  };
  for (const auto& c : cases) EXPECT_EQ(MixResultName(c.name, c.suffix), c.result) << c.name;
}

// The first four values of an object are its position, length, file id and offset into the file. A
// second object continues the first if its position and its offset are each within 100 samples of
// where the first ended: 1100 and 900 against an end of 1000 pass, 1101 does not. Two tracks pass
// as a pair when they are panned 0 and 127 and their objects start together.
TEST(MixMergeTest, OnlySeamlessContinuationsOfOneFileAreMerged) {
  // Pan defaults to centre because only the pair cases depend on it.
  auto track = [](std::vector<MixObject> objects, int16_t pan = 64) {
    MixTrack t;
    t.pan = pan;
    t.objects = std::move(objects);
    return t;
  };
  const struct {
    const char* what;
    std::vector<MixTrack> tracks;
    bool merged;
  } cases[] = {
      {"continues", {track({{0, 1000, 4, 0, 0, 0}, {1000, 500, 4, 1000, 1, 0}})}, true},
      {"within 100 samples", {track({{0, 1000, 4, 0, 0, 0}, {1100, 500, 4, 900, 1, 0}})}, true},
      {"position 101 off", {track({{0, 1000, 4, 0, 0, 0}, {1101, 500, 4, 1000, 1, 0}})}, false},
      {"offset 101 off", {track({{0, 1000, 4, 0, 0, 0}, {1000, 500, 4, 1101, 1, 0}})}, false},
      {"another file", {track({{0, 1000, 4, 0, 0, 0}, {1000, 500, 8, 1000, 0, 0}})}, false},
      {"a left and right pair", {track({{0, 10, 4, 0, 0, 0}}, 0), track({{0, 10, 8, 0, 0, 0}}, 127)}, true},
      {"a pair not panned apart", {track({{0, 10, 4, 0, 0, 0}}, 0), track({{0, 10, 8, 0, 0, 0}}, 64)}, false},
      {"a pair not together", {track({{0, 10, 4, 0, 0, 0}}, 0), track({{5, 10, 8, 0, 0, 0}}, 127)}, false},
      {"three tracks",
       {track({{0, 10, 4, 0, 0, 0}}), track({{0, 10, 8, 0, 0, 0}}), track({{0, 10, 12, 0, 0, 0}})},
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSeamlessMerge(c.tracks), c.merged) << c.what;
}

// ---- Whole runs ----------------------------------------------------------------------

// 16 song positions per sample, as the play list's tests count.
int64_t TestSamplesBetween(int32_t from, int32_t to) { return (static_cast<int64_t>(to) - from) / 16; }
// The inverse of TestSamplesBetween; the start position is ignored because the test tempo never
// changes. A tick is 256 positions, so it lasts 16 samples, which is the factor behind the sample
// offsets in the tests below.
int32_t TestPosDelta(int32_t, int32_t samples) { return samples * 16; }
// The kind is ASIO whatever the object, so it must match the configuration AudioTrack puts its
// channel records in.
bool TestChannel(const uint8_t* env, int* channel, int* kind) {
  *channel = env[EnvField::Channel];
  *kind = kKindAsio;
  return true;
}

// The folder that drive R stands for, through HOST_DRIVE_R. SetUp makes a new one and TearDown
// deletes it with its contents.
std::string gFolder;
// Sends new recordings, and so the mixdown's files, to drive R, where Files and PathOf look for
// them.
bool RecordFolder(FileSpec* spec) {
  *spec = FileSpec{};
  // Drives are counted from A = 0.
  spec->drive = 'R' - 'A';
  std::snprintf(spec->folder, sizeof spec->folder, "R:\\");
  return true;
}

// Writes the plain 44-byte header and then the samples, which must already be interleaved if there
// are two channels. The numbers go out in the host's byte order, so this needs a little-endian
// machine.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels = 1) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data chunk's header make 36.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(44100);
  u32(44100 * 2 * channels);
  u16(static_cast<uint16_t>(2 * channels));
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// The samples of a 16-bit WAV (its data chunk).
std::vector<int16_t> ReadWav(const std::string& path, int* channels = nullptr) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The chunks start after the 12 bytes of RIFF, size and WAVE. They are walked by their sizes
  // because a file the mixdown wrote may hold others before its data.
  for (size_t i = 12; i + 8 <= all.size();) {
    uint32_t size = 0;
    std::memcpy(&size, &all[i + 4], 4);
    if (std::memcmp(&all[i], "fmt ", 4) == 0 && channels) {
      uint16_t c = 0;
      // Eight bytes of chunk header and two of format tag come before the channel count.
      std::memcpy(&c, &all[i + 10], 2);
      *channels = c;
    }
    if (std::memcmp(&all[i], "data", 4) == 0) {
      // A size larger than the rest of the file is cut to what is there, so a truncated file gives
      // fewer samples, not a read past the end.
      std::vector<int16_t> out(std::min<size_t>(size, all.size() - i - 8) / 2);
      std::memcpy(out.data(), &all[i + 8], out.size() * 2);
      return out;
    }
    // A chunk of odd size is followed by a pad byte that its size does not count.
    i += 8 + size + (size & 1);
  }
  // A file that is missing or has no data chunk gives an empty vector, which the size checks of
  // the tests then catch.
  return {};
}

// Runs mixdowns on a real song with a temporary folder as drive R. A test sets up tracks, joins
// WAVs to the song, places region events and queues the answers to the questions to come, since
// DigitalMixdown asks while it runs. It then reads the outcome from the song's events and from the
// files on disk.
class DigitalMixdownTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    // The rate WriteWav puts in its headers, so the sources match the song.
    AudioSampleRate() = 44100;
    gFolder = host::test::MakeTempFolder("mixdown");
    setenv("HOST_DRIVE_R", gFolder.c_str(), 1);
    PlayListServices& h = PlayListHooks();
    // The hooks are global, so they are emptied before the test's three are set; nothing from an
    // earlier test is left in the others.
    h = PlayListServices{};
    h.channelOfEnv = TestChannel;
    h.samplesBetween = TestSamplesBetween;
    h.posDeltaForSamples = TestPosDelta;
    gRecordFolderOfDevice = RecordFolder;
  }
  void TearDown() override {
    // The hooks outlive the fixture and are taken back before the song goes.
    gRecordFolderOfDevice = nullptr;
    PlayListHooks() = PlayListServices{};
    unsetenv("HOST_DRIVE_R");
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    SongTest::TearDown();
  }
  // Track t of the root folder plays an audio object on a channel at a
  // volume and pan.
  void AudioTrack(int t, int channel, int volume, int pan) {
    // Links three things: an environment object that names the channel, the track entry that names
    // the object, and the channel's record with the level and pan the mixdown is to use.
    uint8_t* env = NewEnvObject(kAudioObjectType, -1);
    // A failed ASSERT leaves this helper only, not the test that called it.
    ASSERT_NE(env, nullptr);
    // Track entries name an environment object by its byte offset in the table, not by a pointer.
    const int32_t number = static_cast<int32_t>(env - TableStart(Song(), kEnvTable));
    GetEnvObject(number)[EnvField::Channel] = static_cast<uint8_t>(channel);
    uint8_t* entry = GetTrackEntry(kRootFolder, t);
    ASSERT_NE(entry, nullptr);
    Put16(entry + 6, static_cast<uint16_t>(number));
    uint8_t* block = UpgradeAudioConfig(kKindAsio);
    ASSERT_NE(block, nullptr);
    uint8_t buf[400];
    // The record is built in a local buffer and inserted from there. Level and pan are set
    // afterwards through the returned pointer, as later changes to the buffer would not reach the
    // block.
    InitAudioRecord(block, buf, kMonoTrack, channel);
    uint8_t* o = InsertAudioRecord(block, block, buf);
    ASSERT_NE(o, nullptr);
    o[ObjField::Level] = static_cast<uint8_t>(volume);
    o[ObjField::Pan] = static_cast<uint8_t>(pan);
  }
  // A WAV of the disk joined to the song; its id.
  int32_t SourceFile(const char* name, const std::vector<int16_t>& samples, int channels = 1) {
    // The file must be on the disk before it is joined to the song.
    WriteWav(gFolder + "/" + name, samples, channels);
    FileSpec spec{};
    spec.drive = 'R' - 'A';
    std::snprintf(spec.folder, sizeof spec.folder, "R:\\");
    std::snprintf(spec.name, sizeof spec.name, "%s", name);
    const int32_t id = AddAudioFileToSong(&spec);
    // An EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_GE(id, 0) << name;
    return id;
  }
  // A selected region event at a tick from bar 1 on a track.
  void Place(int32_t file, int32_t region, int32_t ticks, int track) {
    // Ticks are turned into positions of 1/256 tick, relative to the folder's own start. Tick 100
    // is 25600 positions after the origin, which the test hooks count as 1600 samples.
    const int32_t origin = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
    ASSERT_EQ(NewRegionEvent(kRootFolder, file, region, ((ticks << 8) + origin), track), file);
  }
  // The root folder's region events: (tick, track, file, region).
  std::vector<std::vector<int32_t>> RegionEvents() {
    // The same origin as in Place, so the ticks returned are those given there.
    const int32_t origin = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
    std::vector<std::vector<int32_t>> out;
    // Other events are passed over. The low byte of the time word is cleared before the tick is
    // worked out, and the track is stored negated, so its sign is turned back.
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch)
        out.push_back({((static_cast<int32_t>(Get32(e) & ~0xFF)) - origin) >> 8, -static_cast<int16_t>(Get16(e + 14)),
                       Get16(e + 12), Get16(e + 22)});
    return out;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& p : std::filesystem::directory_iterator(gFolder)) names.push_back(p.path().filename().string());
    // A directory is listed in no fixed order; sorting lets two listings be compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string PathOf(int32_t id) {
    FileSpec spec{};
    AudioFileSpecOf(&spec, GetAudioFile(id));
    return gFolder + "/" + spec.name;
  }
};

// A sawtooth from base - 10000 up to base + 9999 at most. Neighbouring samples differ, so a result
// shifted by one frame does not pass.
std::vector<int16_t> Ramp(int n, int step, int base = 0) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>(base + ((i * step) % 20000) - 10000);
  return v;
}

TEST_F(DigitalMixdownTest, TwoTracksMixedToMonoGiveOneFileOfTheirSumPlayedByOneObject) {
  AudioTrack(1, 0, 90, 64);
  AudioTrack(2, 1, 45, 30);  // a quarter of the gain; mono output centres the pan
  const std::vector<int16_t> a = Ramp(3000, 7), b = Ramp(2500, 13, 400);
  const int32_t fa = SourceFile("Drums.wav", a), fb = SourceFile("Bass.wav", b);
  Place(fa, 0, 0, 1);
  Place(fb, 0, 100, 2);  // 1600 samples later
  // Takes the alerts so far, so that the check below sees only the mixdown's own.
  Alerts();
  // Answers are button numbers from 1: Cancel, Mono, Stereo.
  Answer(2);  // Mono
  EXPECT_EQ(DigitalMixdown(kRootFolder, 2, true), 1);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[2][Mixdown of audio regions?][Cancel|Mono|Stereo]"}));
  const auto events = RegionEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][0], 0);
  EXPECT_EQ(events[0][1], 1);
  const int32_t made = events[0][2];
  EXPECT_NE(made, fa);
  EXPECT_EQ(events[0][3], 0);
  uint8_t* r = GetAudioFile(made);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[AF::Flags] & 0x09, 0x09);
  // The mix runs to the end of the last region, not of the first: Bass ends at 1600 + 2500 = 4100,
  // Drums at 3000.
  EXPECT_EQ(AF32(r, AF::Frames), 1600 + 2500);
  EXPECT_EQ(AF32(RegionOf(r, 0), RF::Length), 1600 + 2500);
  EXPECT_EQ(PathOf(made), gFolder + "/Drums mixed.wav");
  int channels = 0;
  const std::vector<int16_t> out = ReadWav(PathOf(made), &channels);
  EXPECT_EQ(channels, 1);
  ASSERT_EQ(out.size(), 4100u);
  for (size_t i = 0; i < out.size(); ++i) {
    int32_t want = i < a.size() ? a[i] : 0;
    if (i >= 1600) {
      const int32_t s = b[i - 1600];
      // A quarter with halves rounded away from zero: 6 gives (6 + 2) / 4 = 2, and -6 gives -2.
      // Division alone would cut 1.5 to 1. The sums stay far below full scale, so no scaling
      // enters here.
      want += s >= 0 ? (s + 2) / 4 : -((-s + 2) / 4);
    }
    ASSERT_EQ(out[i], want) << i;
  }
  // Mixed again, the name counts up.
  AudioTrack(3, 2, 90, 64);
  const int32_t fc = SourceFile("Keys.wav", Ramp(500, 3));
  Place(fc, 0, 10, 3);
  uint8_t* first = FirstHead(ObjectEvents(GetSeq(kRootFolder)));
  // The second run is to take the first result together with the new region, so the bit is set on
  // each cell up to the end cell.
  for (uint8_t* e = first; e && !IsEndCell(e); e = NextEvent(e)) e[5] |= 0x80;
  Answer(2);
  ASSERT_EQ(DigitalMixdown(kRootFolder, 2, true), 1);
  ASSERT_EQ(RegionEvents().size(), 1u);
  EXPECT_EQ(PathOf(RegionEvents()[0][2]), gFolder + "/Drums mixed2.wav");
}

TEST_F(DigitalMixdownTest, AMixOverFullScaleIsScaledSoItsPeakIsFullScale) {
  AudioTrack(1, 0, 90, 64);
  AudioTrack(2, 1, 90, 64);
  // Volume 90 at centre is unity, so the sums are plain additions: 30000 in most places, 40000 at
  // 500 and -10000 at 900.
  std::vector<int16_t> loud(2000, 20000), other(2000, 10000);
  loud[500] = 30000;  // the peak: 30000 + 10000
  other[900] = -30000;
  const int32_t fa = SourceFile("Loud.wav", loud), fb = SourceFile("Other.wav", other);
  Place(fa, 0, 0, 1);
  Place(fb, 0, 0, 2);
  Answer(2);
  ASSERT_EQ(DigitalMixdown(kRootFolder, 2, false), 1);
  const std::vector<int16_t> out = ReadWav(PathOf(RegionEvents()[0][2]));
  ASSERT_EQ(out.size(), 2000u);
  EXPECT_EQ(out[500], 32767);
  EXPECT_EQ(out[0], 24575);  // 30000 x 32767 / 40000, rounded
  EXPECT_EQ(out[900], -8192);  // -10000 x 32767 / 40000
  // One factor holds for the whole file. Limiting alone would also give 32767 at 500, but would
  // leave sample 0 at 30000.
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
}

TEST_F(DigitalMixdownTest, AStereoMixOfMonoTracksIsASplitPairAndHardRightStaysOffTheLeft) {
  AudioTrack(1, 0, 90, 64);
  AudioTrack(2, 1, 90, 127);
  const std::vector<int16_t> a = Ramp(1000, 5), b = Ramp(1000, 11, 100);
  const int32_t fa = SourceFile("Lead.wav", a), fb = SourceFile("Pad.wav", b);
  Place(fa, 0, 0, 1);
  Place(fb, 0, 0, 2);
  Answer(3);  // Stereo
  ASSERT_EQ(DigitalMixdown(kRootFolder, 2, true), 1);
  const auto events = RegionEvents();
  ASSERT_EQ(events.size(), 2u);  // the left file on track 1, the right one on track 2
  // The order of the two events at the same tick is not relied on; the track tells left from
  // right.
  const int32_t left = events[0][1] == 1 ? events[0][2] : events[1][2];
  const int32_t right = events[0][1] == 1 ? events[1][2] : events[0][2];
  // The field holds the other half's id plus 4, so a partner with id 0 is stored as 4. Both halves
  // must point at each other.
  EXPECT_EQ(AF32(GetAudioFile(left), AF::Partner), right + 4);
  EXPECT_EQ(AF32(GetAudioFile(right), AF::Partner), left + 4);
  EXPECT_NE(PathOf(left), PathOf(right));
  const std::vector<int16_t> l = ReadWav(PathOf(left)), rr = ReadWav(PathOf(right));
  ASSERT_EQ(l.size(), 1000u);
  ASSERT_EQ(rr.size(), 1000u);
  // The clip scan found no peak over full scale: nothing is scaled.
  for (size_t i = 0; i < l.size(); ++i) {
    ASSERT_EQ(l[i], a[i]) << i;
    // The left above is Lead alone, since Pad at 127 adds nothing there. The right has both at
    // unity; their sums run from -19900 to -3916, so the clamp never acts.
    ASSERT_EQ(rr[i], std::clamp(a[i] + b[i], -32767, 32767)) << i;
  }
}

TEST_F(DigitalMixdownTest, UndoingAMixdownOffersToDeleteItsFiles) {
  struct Case {
    const char* name;
    int form;         // 2 mono, 3 stereo
    bool laterStep;   // another undo step made after the mixdown
    bool recordGone;  // the song no longer lists the mixdown's file when the undo asks
    int answer;       // to "Delete Mixdown-Audiofiles?": 1 Delete, 2 Keep
    bool asked;
    size_t filesLeft;  // on the disk: the sources, a kept mixdown with its overview
    int recordsLeft;   // in the song
  };
  const Case cases[] = {
      {"mono, Delete", 2, false, false, 1, true, 2, 2},
      {"stereo, Delete: both halves go", 3, false, false, 1, true, 2, 2},
      {"mono, Keep", 2, false, false, 2, true, 4, 3},
      {"a later undo step forgets the mixdown", 2, true, false, 1, false, 4, 3},
      {"the record already gone: Delete takes the file", 2, false, true, 1, true, 2, 2},
  };
  // Numbers the source names, so that no two cases share a file name.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework has already run SetUp once, so each case first takes that down and then
    // builds its own song and folder. The last SetUp is left for the framework's TearDown.
    TearDown();
    SetUp();
    AudioTrack(1, 0, 90, 64);
    AudioTrack(2, 1, 90, 127);
    const std::string a = "A" + std::to_string(n) + ".wav", b = "B" + std::to_string(n++) + ".wav";
    const int32_t fa = SourceFile(a.c_str(), Ramp(1000, 5)), fb = SourceFile(b.c_str(), Ramp(800, 11));
    Place(fa, 0, 0, 1);
    Place(fb, 0, 0, 2);
    Answer(c.form);
    ASSERT_EQ(DigitalMixdown(kRootFolder, 2, true), 1);
    EXPECT_EQ(MixdownFiles().size(), c.form == 3 ? 2u : 1u);
    // A new undo step empties the list of mixdown files. The undo then takes back only that step,
    // and the mixdown stays with its file and record.
    if (c.laterStep) {
      SetUndoLabel("Create");
      ASSERT_EQ(MakeUndoOne(kUndoSeq, kRootFolder), 0);
      EXPECT_TRUE(MixdownFiles().empty());
    }
    // Takes the record out of the song but leaves the file on the disk, so Delete has to find the
    // file without it.
    if (c.recordGone)
      for (int32_t id : MixdownFiles()) DeleteAudioFileRec(GetAudioFile(id), id);
    // A source selected in the audio window stays: only the mixdown's files are offered.
    GetAudioFile(fa)[AF::State] = 1;
    Alerts();
    Answer(2);  // Undo
    // Queued only where the question is expected, so that no answer is left over for a later
    // alert.
    if (c.asked) Answer(c.answer);
    PerformUndo();
    const std::vector<std::string> alerts = Alerts();
    // The undo's own question is among the alerts too, so the text is searched for and the list is
    // not compared whole.
    const bool asked = std::find(alerts.begin(), alerts.end(), "[2][Delete Mixdown-Audiofiles?][Delete|Keep]") != alerts.end();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(Files().size(), c.filesLeft) << ::testing::PrintToString(Files());
    int records = 0;
    // File ids go up in steps of 4, and a deleted record leaves a gap that reads as null.
    for (int32_t id = 0; id < AudioFileCount(); id += 4) records += GetAudioFile(id) != nullptr;
    EXPECT_EQ(records, c.recordsLeft);
    EXPECT_TRUE(MixdownFiles().empty());
    // The sources play again; a second undo asks nothing more.
    if (!c.laterStep) {
      EXPECT_EQ(RegionEvents().size(), 2u);
      Alerts();
      PerformUndo();
      for (const std::string& t : Alerts()) EXPECT_EQ(t.find("Mixdown-Audiofiles"), std::string::npos);
    }
  }
}

TEST_F(DigitalMixdownTest, SeamlessPartsOfOneFileBecomeOneRegionWithoutANewFile) {
  AudioTrack(1, 0, 90, 64);
  const int32_t f = SourceFile("Vocal.wav", Ramp(10000, 3));
  // Two regions of the file: 0..4000 and 4000..10000, played back to back.
  const int32_t first = AddRegion(f, 0, false), second = AddRegion(f, 0, false);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  SetAF32(GetRegionAt(f, first), RF::Start, 0);
  SetAF32(GetRegionAt(f, first), RF::Length, 4000);
  SetAF32(GetRegionAt(f, second), RF::Start, 4000);
  SetAF32(GetRegionAt(f, second), RF::Length, 6000);
  Place(f, first, 0, 1);
  // The first region lasts 4000 samples, and 250 ticks x 16 are 4000, so the second starts exactly
  // where the first ends, in the song as in the file.
  Place(f, second, 250, 1);  // 4000 samples on
  const auto files = Files();
  const int32_t count = AudioFileCount();
  Alerts();
  // No answer is queued, because a seamless merge must ask nothing.
  ASSERT_EQ(DigitalMixdown(kRootFolder, 2, true), 1);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(AudioFileCount(), count);
  EXPECT_EQ(Files(), files);
  // Region 0 already spans both.
  EXPECT_EQ(RegionEvents(), (std::vector<std::vector<int32_t>>{{0, 1, f, 0}}));
}

TEST_F(DigitalMixdownTest, ACancelledOrSilentMixdownLeavesTheSongAndTheDiskAsTheyWere) {
  AudioTrack(1, 0, 0, 64);
  AudioTrack(2, 1, 0, 64);
  const int32_t fa = SourceFile("One.wav", Ramp(800, 5)), fb = SourceFile("Two.wav", Ramp(800, 7));
  Place(fa, 0, 0, 1);
  Place(fb, 0, 10, 2);
  const auto before = RegionEvents();
  const auto files = Files();
  Alerts();
  // With both volumes at 0 the run stops at the silence alert, before the question about mono or
  // stereo.
  EXPECT_EQ(DigitalMixdown(kRootFolder, 2, true), 0);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{
                          "[1][No Volume for Mixdown|on 2 track(s).|Result would be silence!|][Cancel]"}));
  // With volume the question comes; Cancel leaves everything.
  GetAudioObjByType(GetAudioConfig(kKindAsio), kMonoTrack, 1)[ObjField::Level] = 90;
  Answer(1);
  EXPECT_EQ(DigitalMixdown(kRootFolder, 2, true), 0);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[2][Mixdown of audio regions?][Cancel|Mono|Stereo]"}));
  // Compared with the state before the first run, so it covers both the silent and the cancelled
  // one.
  EXPECT_EQ(RegionEvents(), before);
  EXPECT_EQ(Files(), files);
}

}  // namespace
