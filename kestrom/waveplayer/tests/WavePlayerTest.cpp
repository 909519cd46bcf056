// The wave player's plain functions: the key record, levels, pans, bends
// and cents, keys loaded, copied and played by MIDI into the WAV-file device,
// and the error texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "host/dsound/DSoundTesting.h"
#include "kestrom/waveplayer/WavePlayer.h"
#include "kestrom/waveplayer/tests/WaveFixtures.h"

namespace {

using namespace wavefix;

// Pins each listed field to its byte offset. Widening one field moves those behind it: path takes
// 212 bytes from 24, so filter starts at 236. The record's size is checked too, since a field
// added at the end would shift no offset.
TEST(WaveKeyInfo, TheRecordLayoutIsTheSongs) {
  struct Row {
    size_t offset, expected;
    const char* field;
  } rows[] = {
      {offsetof(WaveKeyInfo, start), 0, "start"},
      {offsetof(WaveKeyInfo, length), 4, "length"},
      {offsetof(WaveKeyInfo, tune), 8, "tune"},
      {offsetof(WaveKeyInfo, velocityLow), 10, "velocity low"},
      {offsetof(WaveKeyInfo, flags), 11, "flags"},
      {offsetof(WaveKeyInfo, fileFrames), 12, "file frames"},
      {offsetof(WaveKeyInfo, sampleRate), 16, "rate"},
      {offsetof(WaveKeyInfo, sampleSize), 20, "size"},
      {offsetof(WaveKeyInfo, channels), 21, "channels"},
      {offsetof(WaveKeyInfo, velocityHigh), 22, "velocity high"},
      {offsetof(WaveKeyInfo, path), 24, "path"},
      {sizeof(WaveKeyInfo::path), 212, "path size"},
      {offsetof(WaveKeyInfo, filter), 236, "filter"},
      {offsetof(WaveKeyInfo, rangeBelow), 244, "range below"},
      {offsetof(WaveKeyInfo, rangeAbove), 245, "range above"},
      {offsetof(WaveKeyInfo, filterVelocity), 246, "filter velocity"},
      {offsetof(WaveKeyInfo, reserved247), 247, "reserved"},
      {offsetof(WaveKeyInfo, triggerOffset), 248, "trigger offset"},
      {sizeof(WaveKeyInfo), 252, "record"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.offset, r.expected) << r.field;
}

// The volumes agree with 2000 * log10(level / 127) cut toward zero: level 64 gives -595. Level 0
// is set to -10000, and 200 counts as 127. Pans are measured from the centre 64 in the same way,
// 32 giving -602 and 96 its mirror 602, while the two ends go fully to one side.
TEST(WavePlayerLevels, VolumesAndPansInHundredthsOfDecibels) {
  struct Row {
    int level;
    LONG volume, pan;
  } rows[] = {
      {0, -10000, -10000}, {1, -4207, -3612}, {32, -1197, -602}, {64, -595, 0},
      {65, -581, 13}, {78, -423, 0 /*unused*/}, {96, -243, 602}, {127, 0, 10000}, {200, 0, 10000},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(VolumeFromLevel(r.level), r.volume) << r.level;
    // Level 78 is listed for its volume alone, the -423 that the note tests below rely on.
    if (r.level != 78) {
      EXPECT_EQ(PanFromLevel(r.level), r.pan) << r.level;
    }
  }
}

class WavePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = TempPath("wp-player-out.wav");
    // A file left by an earlier run must not pass for this run's output.
    std::filesystem::remove(out_);
    host::dsound::test::Device d;
    d.mode = 0;
    d.description = "WAV file out";
    d.defaultDevice = true;
    d.wavFile = out_;
    host::dsound::test::SetDevices({d});
    // Error texts are caught here as "caption: text" instead of being shown, so a test can compare
    // them.
    WavePlayerHostServices().message = [this](const char* text, const char* caption) {
      messages_.push_back(std::string(caption) + ": " + text);
    };
    tone_ = TempPath("wp-tone.wav");
    WriteWav(tone_, WavSpec{}, Bytes16(Sine(440, 0.5, 22050)));
  }
  void TearDown() override {
    // The player goes first, while its device and files are still there. Resetting the services
    // then drops the callback that holds a pointer to this fixture, which would dangle once the
    // test object is gone.
    WavePlayerExit();
    WavePlayerHostServices() = WavePlayerServices{};
    host::dsound::test::ResetDevices();
    std::filesystem::remove(out_);
    std::filesystem::remove(tone_);
  }
  // A zeroed record apart from the path, two filter values and the hold flag. Tests that need the
  // note-off to stop the key clear the flags themselves.
  WaveKeyInfo Record(const std::string& path) {
    WaveKeyInfo info = {};
    std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
    info.filter[0] = 100;  // cutoff open
    info.filter[6] = 100;  // no amplitude decay
    info.flags = kKeyHold;
    return info;
  }
  // Polls every 2 ms until the condition holds or the time runs out. A voice may start or end some
  // time after the call that caused it, so a direct check of IsPlaying could come too early. The
  // steady clock keeps the limit right if the system time is changed.
  static bool WaitFor(const std::function<bool()>& done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  std::string out_, tone_;
  std::vector<std::string> messages_;
};

TEST_F(WavePlayerTest, LoadingFillsTheRecordAndCopyingTransposes) {
  WaveKeyInfo info = Record(tone_);
  info.start = 100;
  info.length = 1000;
  // Loading also writes back into the caller's record: the file's length and format are filled in,
  // as the checks below show.
  ASSERT_EQ(WavePlayerLoad(60, &info, kLoadSample | kLoadFilter), kWpOk);
  EXPECT_EQ(info.fileFrames, 22050u);
  EXPECT_EQ(info.sampleRate, 44100u);
  // Size and channels are codes, not counts: the tone is 16-bit mono and gives 1 and 0.
  EXPECT_EQ(info.sampleSize, 1);
  EXPECT_EQ(info.channels, 0);
  EXPECT_EQ(info.tune, 0);
  EXPECT_EQ(info.flags & kKeyHold, kKeyHold);

  // The copy takes over start and length, and its tune is the distance between the keys: two
  // semitones, 200 cents.
  ASSERT_EQ(WavePlayerCopyKey(62, 60, kLoadSample), kWpOk);
  WaveKeyInfo copy = {};
  ASSERT_EQ(WavePlayerGetKeyInfo(62, &copy), kWpOk);
  EXPECT_STREQ(copy.path, tone_.c_str());
  EXPECT_EQ(copy.start, 100u);
  EXPECT_EQ(copy.length, 1000u);
  EXPECT_EQ(copy.tune, 200);
  // The factor is the ratio of one semitone, applied twice: 44100 becomes about 49500.6, and the
  // cast cuts it to 49500.
  EXPECT_EQ(WavePlayerVoice(62)->GetFrequency(), static_cast<LONG>(44100 * std::pow(1.059463094, 2.0)));
  EXPECT_EQ(WavePlayerVoice(62)->File(), WavePlayerVoice(60)->File()) << "one open file";
  // The copy remembers the key it came from, and a later load of key 60 reaches it as well.
  EXPECT_EQ(WavePlayerStateOf(62).sampleSource, 60);
  // Cents are counted against the file's own rate: twice 44100 is an octave up, 1200, and -1200
  // halves it to 22050.
  EXPECT_EQ(CentsForRate(60, 44100 * 2), 1200);
  EXPECT_EQ(RateForCents(60, -1200), 22050);
  EXPECT_EQ(RateForCents(61, 0), 0) << "an unloaded key";
  EXPECT_EQ(CentsForRate(60, 0), 0) << "no rate";

  // A change of key 60 reaches the key that copies it.
  info.start = 500;
  // Key 62 takes the new start but keeps its own 200 cents; a plain overwrite with key 60's record
  // would have reset them to 0.
  ASSERT_EQ(WavePlayerLoad(60, &info, kLoadSample), kWpOk);
  ASSERT_EQ(WavePlayerGetKeyInfo(62, &copy), kWpOk);
  EXPECT_EQ(copy.start, 500u);
  EXPECT_EQ(copy.tune, 200);

  // Unloading: no record.
  ASSERT_EQ(WavePlayerLoad(62, nullptr, kLoadSample), kWpOk);
  EXPECT_EQ(WavePlayerVoice(62), nullptr);
  EXPECT_EQ(WavePlayerGetKeyInfo(62, &copy), kWpNoFile);
  // A key number outside the keyboard is an invalid range, while a source key with nothing loaded,
  // 61 here, is reported as having no file.
  EXPECT_EQ(WavePlayerCopyKey(200, 60, 1), kWpInvalidRange);
  EXPECT_EQ(WavePlayerCopyKey(63, 61, 1), kWpNoFile);
  WaveKeyInfo empty = {};
  // A record with an empty path ends as cancelled, not as a missing file, and so does a call that
  // names no part to load.
  EXPECT_EQ(WavePlayerLoad(64, &empty, kLoadSample), kWpCancelled);
  EXPECT_EQ(WavePlayerLoad(64, &info, 0), kWpCancelled);
  EXPECT_EQ(WavePlayerGetKeyInfo(60, nullptr), kWpInvalidPointer);
}

TEST_F(WavePlayerTest, AFileMissingAtItsPathIsFoundInTheSongsFolder) {
  const std::string folder = TempPath("wp-song-folder");
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(tone_, folder + "/moved.wav", std::filesystem::copy_options::overwrite_existing);
  WavePlayerHostServices().songFolder = [&] { return folder; };
  WaveKeyInfo info = Record("/nowhere/else/moved.wav");
  EXPECT_EQ(WavePlayerLoad(60, &info, kLoadSample), kWpOk);
  // The file's name is looked up in the song's folder, and the path where it was found replaces
  // the old one in the record.
  EXPECT_EQ(std::string(info.path), folder + "/moved.wav");
  WaveKeyInfo lost = Record("/nowhere/else/lost.wav");
  EXPECT_EQ(WavePlayerLoad(61, &lost, kLoadSample), kWpFileNotFound);
  EXPECT_STREQ(lost.path, "/nowhere/else/lost.wav") << "the earlier path is put back";
  EXPECT_EQ(WavePlayerVoice(61), nullptr) << "a key that cannot be loaded keeps no voice";
  std::filesystem::remove_all(folder);
}

TEST_F(WavePlayerTest, NotesAndControllersSetLevelPanAndPitch) {
  ASSERT_EQ(WavePlayerSelectDevice(0), kWpOk);
  WaveKeyInfo info = Record(tone_);
  ASSERT_EQ(WavePlayerLoad(60, &info, kLoadSample | kLoadFilter), kWpOk);
  // Velocity 100 at master volume 100: level trunc(100 * 100 / 127) = 78.
  WavePlayerMidi(0x90, 60, 100, 0);
  EXPECT_EQ(WavePlayerVoice(60)->Volume(), -423);
  EXPECT_EQ(WavePlayerVoice(60)->Pan(), 0);
  EXPECT_EQ(WavePlayerStateOf(60).activeNotes, 1);
  // Controller 10 is the pan. Its effect on the voice is checked after the next note-on, where 32
  // gives -602.
  WavePlayerMidi(0xB0, 10, 32, 0);
  EXPECT_EQ(WavePlayerStateOf(60).masterPan, 32);
  WavePlayerMidi(0xB0, 7, 127, 0);
  // The factor is the master volume over 127, so at full volume a velocity is used as the level
  // unchanged: 64 stays 64, where 100 became 78 before.
  EXPECT_NEAR(WavePlayerStateOf(60).velocityFactor, 1.0, 1e-12);
  WavePlayerMidi(0x90, 60, 64, 0);
  EXPECT_EQ(WavePlayerVoice(60)->Volume(), VolumeFromLevel(64));
  EXPECT_EQ(WavePlayerVoice(60)->Pan(), -602);
  // A second note-on without a note-off is counted, so the key now waits for two note-offs.
  EXPECT_EQ(WavePlayerStateOf(60).activeNotes, 2);

  // Pitch bends move a playing voice from its own key's tune.
  ASSERT_TRUE(WaitFor([] { return WavePlayerVoice(60)->IsPlaying(); }, 5));
  // The two data bytes form a 14-bit value, low seven bits first, with its centre at 8192 and 600
  // cents to either side. For 0, 127 that is 16256 - 8192 = 8064, and 8064 / 8192 * 600 = 590.6,
  // rounded to 591.
  struct Row {
    int d1, d2, cents;
  } rows[] = {{0, 127, 591}, {0, 64, 0}, {0, 0, -600}, {127, 127, 600}, {0, 96, 300}};
  for (const Row& r : rows) {
    WavePlayerMidi(0xE0, r.d1, r.d2, 0);
    // Each bend starts from the key's own tune and not from the bend before it, so the rows do not
    // add up.
    EXPECT_EQ(WavePlayerVoice(60)->GetFrequency(), static_cast<LONG>(44100 * std::pow(2.0, r.cents / 1200.0)))
        << r.d1 << "," << r.d2;
  }
  WaveKeyInfo bent = {};
  ASSERT_EQ(WavePlayerGetKeyInfo(60, &bent), kWpOk);
  EXPECT_EQ(bent.tune, 0) << "the bend is not stored as the key's tune";
  // Note-offs of another channel reach it too (the mask lets all 16
  // through); the held key plays on after them.
  WavePlayerMidi(0x83, 60, 0, 0);
  WavePlayerMidi(0x93, 60, 0, 0);  // velocity 0: a note-off
  EXPECT_EQ(WavePlayerStateOf(60).activeNotes, 0);
  EXPECT_TRUE(WavePlayerVoice(60)->IsPlaying());
  // An unheld key stops at the note-off of its last note.
  info.flags = 0;
  // The filter part alone is enough to bring the cleared hold flag to the voice; the sample is not
  // loaded again.
  ASSERT_EQ(WavePlayerLoad(60, &info, kLoadFilter), kWpOk);
  WavePlayerMidi(0x90, 60, 100, 0);
  WavePlayerMidi(0x90, 60, 100, 0);
  WavePlayerMidi(0x80, 60, 0, 0);
  EXPECT_EQ(WavePlayerStateOf(60).activeNotes, 1);
  // The voice must be seen playing first, or the check after the last note-off would also pass for
  // a note that had not begun.
  ASSERT_TRUE(WaitFor([] { return WavePlayerVoice(60)->IsPlaying(); }, 5));
  WavePlayerMidi(0x80, 60, 0, 0);
  EXPECT_FALSE(WavePlayerVoice(60)->IsPlaying());
  EXPECT_EQ(WavePlayerStateOf(60).activeNotes, 0);
  // Notes on keys without a file do nothing.
  EXPECT_EQ(WavePlayerMidi(0x90, 10, 100, 0), 0);
  EXPECT_EQ(WavePlayerStateOf(10).activeNotes, 0);
}

TEST_F(WavePlayerTest, ANotePlaysTheKeysToneIntoTheDeviceAtItsVelocitysLevel) {
  ASSERT_EQ(WavePlayerSelectDevice(0), kWpOk);
  char name[256] = {};
  EXPECT_EQ(WavePlayerDeviceName(0, name), kWpOk);
  EXPECT_STREQ(name, "WAV file out");
  EXPECT_EQ(WavePlayerDeviceName(1, name), kWpInvalidRange);
  WaveKeyInfo info = Record(tone_);
  info.flags = 0;
  ASSERT_EQ(WavePlayerLoad(60, &info, kLoadSample | kLoadFilter), kWpOk);
  WavePlayerMidi(0x90, 60, 100, 0);
  // The start is awaited before the end, because a voice that has not started yet also counts as
  // not playing. No note-off is sent, so the voice stops by reaching the end of its range.
  ASSERT_TRUE(WaitFor([] { return WavePlayerVoice(60)->IsPlaying(); }, 5));
  ASSERT_TRUE(WaitFor([] { return !WavePlayerVoice(60)->IsPlaying(); }, 10)) << "the range plays once";
  WavePlayerExit();  // releases the device: the file is complete
  int channels = 0;
  const std::vector<int16_t> o = ReadWav16(out_, &channels);
  // The mono tone comes out as two channels, so frame i lies at o[2 * i] and o[2 * i + 1].
  ASSERT_EQ(channels, 2);
  // The tone's own first sample is 0, so the search for its start stops at a silent frame whose
  // successor is not silent.
  size_t first = 0;
  while (first < o.size() / 2 && o[2 * first] == 0 && o[2 * first + 2] == 0) ++first;
  ASSERT_LT(first + 22050, o.size() / 2);
  // -423 hundredths of dB on a tone of half scale.
  const double gain = std::pow(10.0, -423 / 2000.0);
  double peak = 0, sum = 0;
  int crossings = 0;
  for (size_t i = first; i < first + 22050; ++i) {
    peak = std::max(peak, std::fabs(o[2 * i] / 32768.0));
    sum += (o[2 * i] / 32768.0) * (o[2 * i] / 32768.0);
    // Zero counts as positive, so a sample of exactly 0 does not make two crossings out of one. A
    // period has two crossings and the tone lasts half a second, hence the division by 2 and by
    // 0.5 below.
    if (i > first && (o[2 * i - 2] < 0) != (o[2 * i] < 0)) ++crossings;
    ASSERT_EQ(o[2 * i], o[2 * i + 1]) << "centred";
  }
  EXPECT_NEAR(peak, 0.5 * gain, 0.002);
  // The 22050 frames hold 220 whole periods, so the root mean square is the peak, about 0.307,
  // over the root of two: about 0.217.
  EXPECT_NEAR(std::sqrt(sum / 22050), 0.5 * gain / std::sqrt(2.0), 0.002);
  EXPECT_NEAR(crossings / 2.0 / 0.5, 440.0, 3.0) << "the tone's frequency";
}

TEST_F(WavePlayerTest, ErrorTextsAndTheirCodes) {
  // The percent signs in the path must come out unchanged, which shows that the path is put in as
  // text and not read as a format.
  WaveKeyInfo info = Record("/songs/a %s %n b.wav");
  // The code is handed back even where no text is shown, as for 14 and 16; code 1 gives 0, like
  // success. A null in shown means no message.
  struct Row {
    int code, result;
    const char* shown;
  } rows[] = {
      {0, 0, nullptr},
      {1, 0, nullptr},
      {2, 2, "WavePlayer Error: Not enough memory"},
      {3, 3, "WavePlayer Error: Invalid format: /songs/a %s %n b.wav"},
      {4, 4, "WavePlayer Error: No sample data: /songs/a %s %n b.wav"},
      {10, 10, "WavePlayer Error: File /songs/a %s %n b.wav not found"},
      {12, 12, "WavePlayer Error: Invalid range"},
      {13, 13, "WavePlayer Error: Failed to create buffer"},
      {14, 14, nullptr},
      {15, 15, "WavePlayer Error: WavePlayer Error"},
      {16, 16, nullptr},
  };
  for (const Row& r : rows) {
    messages_.clear();
    EXPECT_EQ(WavePlayerError(r.code, &info), r.result) << r.code;
    if (r.shown) {
      ASSERT_EQ(messages_.size(), 1u) << r.code;
      EXPECT_EQ(messages_[0], r.shown);
    } else {
      EXPECT_TRUE(messages_.empty()) << r.code;
    }
  }
  // The sequencer's own texts replace the built-in ones.
  WavePlayerHostServices().text = [](int code) { return code == 11 ? "Keine Datei" : nullptr; };
  messages_.clear();
  WavePlayerError(11, &info);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "WavePlayer Error: Keine Datei");
  char path[260];
  EXPECT_EQ(WavePlayerChooseFile(path), kWpCancelled) << "no dialog given: cancelled";
  EXPECT_EQ(WavePlayerDelay(), 5);
}

TEST_F(WavePlayerTest, WithoutDirectSoundEveryCheckedCallSaysSo) {
  // The player set up by an earlier call is dropped first, so that the next one has to look for
  // DirectSound anew.
  WavePlayerExit();
  host::dsound::test::SetModulePresent(false);
  WaveKeyInfo info = Record(tone_);
  EXPECT_EQ(WavePlayerInit(), kWpNotInitialized);
  EXPECT_EQ(WavePlayerLoad(60, &info, kLoadSample), kWpNotInitialized);
  EXPECT_EQ(WavePlayerSelectDevice(0), kWpNotInitialized);
  // MIDI has no error to report here: a note without a player is ignored and returns 0.
  EXPECT_EQ(WavePlayerMidi(0x90, 60, 100, 0), 0);
  WavePlayerExit();
  // This switch outlives the test, so it is set back for the ones that follow.
  host::dsound::test::SetModulePresent(true);
}

}  // namespace
