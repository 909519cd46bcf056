// The key map window's records in the song, its file assignment and
// removal, its menus' commands and layout, and the panel kit's value texts
// and knob geometry.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>

#include "host/dsound/DSoundTesting.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/tests/SongFixture.h"
#include "kestrom/waveplayer/keymap/PanelControls.h"
#include "kestrom/waveplayer/keymap/WaveMapWindow.h"
#include "kestrom/waveplayer/tests/WaveFixtures.h"

namespace {

using namespace wavefix;

// Runs each test in a song that holds a wave player object, with the file dialog and the message
// box replaced by hooks. A test sets choice_ to pick a file, or leaves it empty to cancel, and
// reads the error texts back from messages_.
class WaveMapSongTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    // The base fixture's song may already hold the object, so it is created just when the lookup
    // finds none.
    if (!EnvObjectOf(Song(), kWavePlayerObjectNumber)) {
      ASSERT_NE(NewEnvObject(21, -1, kWavePlayerObjectNumber, 0), nullptr);
    }
    tone_ = TempPath("wavemap-tone.wav");
    // 4410 mono frames, one tenth of a second at 44.1 kHz. The row texts and the clamping of the
    // start value below depend on this length.
    WriteWav(tone_, WavSpec{}, Bytes16(Sine(440, 0.5, 4410)));
    // A result of 1 stands for a cancelled dialog and 0 for a chosen file, whose path is copied
    // into the caller's buffer with its terminator.
    WavePlayerHostServices().chooseFile = [this](char* path) {
      if (choice_.empty()) return 1;
      std::snprintf(path, kWavePlayerPathChars, "%s", choice_.c_str());
      return 0;
    };
    WavePlayerHostServices().message = [this](const char* text, const char*) { messages_.push_back(text); };
  }
  void TearDown() override {
    WavePlayerExit();
    // Both hooks capture this fixture, so they are cleared before it is destroyed; a later call
    // would otherwise reach a dead object.
    WavePlayerHostServices().chooseFile = nullptr;
    WavePlayerHostServices().message = nullptr;
    std::filesystem::remove(tone_);
    SongTest::TearDown();
  }
  // Looks the object up afresh on each call, because inserting bytes into the song can leave an
  // earlier pointer stale.
  uint8_t* Object() { return EnvObjectOf(Song(), kWavePlayerObjectNumber); }
  std::string tone_, choice_;
  std::vector<std::string> messages_;
};

TEST_F(WaveMapSongTest, RecordsGrowAroundTheFirstKeyWithZeroedKeysBetween) {
  EXPECT_EQ(WaveMapSpan().records, nullptr) << "a new song has no key records";
  WaveKeyInfo* r60 = WaveMapGrow(60);
  ASSERT_NE(r60, nullptr);
  std::snprintf(r60->path, sizeof r60->path, "sixty.wav");
  WaveKeySpan span = WaveMapSpan();
  EXPECT_EQ(span.lowest, 60);
  EXPECT_EQ(span.highest, 60);
  // The object's first 16-bit word is its size: the part before the records plus 252 bytes for
  // each key from lowest to highest.
  EXPECT_EQ(GetU16(Object()), kKeyRecordsOffset + 252);
  // Key 48 inserts twelve zeroed records before key 60's.
  ASSERT_NE(WaveMapGrow(48), nullptr);
  span = WaveMapSpan();
  // 60 - 48 = 12 records go in front, which makes 13 for keys 48 to 60, and key 60's data moves up
  // with its record.
  EXPECT_EQ(span.lowest, 48);
  EXPECT_EQ(span.highest, 60);
  EXPECT_EQ(GetU16(Object()), kKeyRecordsOffset + 13 * 252);
  EXPECT_STREQ(span.Record(60)->path, "sixty.wav");
  // The keys strictly between the two requested ones must be zero in each of their 252 bytes, so
  // they read as having no file.
  for (int k = 49; k < 60; ++k) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(span.Record(k));
    EXPECT_EQ(std::count(b, b + 252, 0), 252) << k;
  }
  // Above the highest: appended; a key already there is only found.
  ASSERT_NE(WaveMapGrow(62), nullptr);
  EXPECT_EQ(WaveMapSpan().highest, 62);
  EXPECT_STREQ(WaveMapSpan().Record(60)->path, "sixty.wav");
  // Key 50 lies inside the span, so growing returns its present record. The size stays at 15
  // records, for keys 48 to 62.
  EXPECT_EQ(WaveMapGrow(50), WaveMapSpan().Record(50));
  EXPECT_EQ(GetU16(Object()), kKeyRecordsOffset + 15 * 252);
  EXPECT_EQ(WaveMapGrow(128), nullptr);
  EXPECT_EQ(WaveMapGrow(-1), nullptr);
  // The keyboard's ends.
  ASSERT_NE(WaveMapGrow(127), nullptr);
  ASSERT_NE(WaveMapGrow(0), nullptr);
  EXPECT_EQ(WaveMapSpan().lowest, 0);
  EXPECT_EQ(WaveMapSpan().highest, 127);
  // The full keyboard takes 128 * 252 = 32256 bytes of records, and the total still fits the
  // 16-bit size word.
  EXPECT_EQ(GetU16(Object()), kKeyRecordsOffset + 128 * 252);
  EXPECT_STREQ(WaveMapSpan().Record(60)->path, "sixty.wav");
}

TEST_F(WaveMapSongTest, AShortObjectGrowsItsBodyBeforeTheKeys) {
  // The object as the new song's defaults make it: the 64-byte common part.
  uint8_t* o = Object();
  const int size = GetU16(o);
  // The count is negative when the object is longer than 64 bytes, which removes what follows its
  // first 64. The size word is then set to 64 to match.
  ASSERT_EQ(InsertBytesChecked(o + 64, 64 - size), 0);
  Put16(Object(), 64);
  ASSERT_NE(WaveMapGrow(60), nullptr);
  o = Object();
  EXPECT_EQ(GetU16(o), kKeyRecordsOffset + 252);
  // After the growth the volume reads 100 and the pan 64, so the longer body does not read as
  // plain zeros here.
  EXPECT_EQ(o[EnvBody::Volume], 100);
  EXPECT_EQ(o[EnvBody::Pan], 64);
  EXPECT_EQ(WaveMapSpan().lowest, 60);
}

TEST_F(WaveMapSongTest, ADamagedKeyAreaShowsNoKeys) {
  ASSERT_NE(WaveMapGrow(60), nullptr);
  ASSERT_NE(WaveMapGrow(61), nullptr);
  std::snprintf(WaveMapSpan().Record(60)->path, sizeof(WaveKeyInfo::path), "sixty.wav");
  // Bounds that claim more records than the object holds, or keys off the
  // keyboard, show none; bounds that fit exactly are kept.
  const struct {
    // The object holds two records. 60..61 and 59..60 both claim two and are accepted; 60..62
    // claims three; -1..0 claims two, but starts off the keyboard.
    int lowest, highest;
    bool shown;
  } rows[] = {{60, 61, true}, {60, 62, false}, {60, 90, false}, {-1, 0, false}, {128, 128, false}, {59, 60, true}};
  for (const auto& row : rows) {
    // The cast stores -1 as 0xFFFF, so the reader must reject that bound rather than use it as an
    // index.
    Put16(Object() + kKeyBoundsOffset, static_cast<uint16_t>(row.lowest));
    Put16(Object() + kKeyBoundsOffset + 2, static_cast<uint16_t>(row.highest));
    const WaveKeySpan span = WaveMapSpan();
    EXPECT_EQ(span.records != nullptr, row.shown) << row.lowest << ".." << row.highest;
    // A refused span has its highest key below its lowest, so a loop from one to the other does
    // nothing.
    EXPECT_EQ(span.highest >= span.lowest, row.shown) << row.lowest << ".." << row.highest;
  }
  Put16(Object() + kKeyBoundsOffset, 60);
  Put16(Object() + kKeyBoundsOffset + 2, 90);
  EXPECT_EQ(WaveMapFieldText(60, kFieldFile), "");
  // With the right bounds restored the name is back: refusing a span hides the records and does
  // not alter them.
  Put16(Object() + kKeyBoundsOffset + 2, 61);
  EXPECT_EQ(WaveMapFieldText(60, kFieldFile), "sixty");
}

TEST_F(WaveMapSongTest, AChosenFileIsLoadedWithDefaultsAndShownInTheRow) {
  choice_ = tone_;
  // The second argument selects the action: false asks for a file and assigns it, true removes the
  // one that is there.
  WaveMapAssignFile(64, false);
  const WaveKeyInfo* r = WaveMapSpan().Record(64);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->path, tone_.c_str());
  EXPECT_TRUE(r->flags & kKeyHold);
  EXPECT_TRUE(r->flags & kKeyFilterOn);
  EXPECT_EQ(r->filter[0], 64);
  EXPECT_NE(WavePlayerVoice(64), nullptr);
  // The file field drops both the directory and the extension, while the record keeps the full
  // path.
  EXPECT_EQ(WaveMapFieldText(64, kFieldFile), "wavemap-tone");
  EXPECT_EQ(WaveMapFieldText(64, kFieldSize), "4410");
  EXPECT_EQ(WaveMapFieldText(64, kFieldRate), " 44.1 kHz");
  EXPECT_EQ(WaveMapFieldText(64, kFieldFormat), "16bit  Mono");
  EXPECT_EQ(WaveMapFieldText(64, kFieldTune), "0");
  // The trigger: velocity low and high (made to differ by the player) and
  // the start offset, each its own field; the offset as the record keeps it.
  EXPECT_EQ(WaveMapFieldText(64, kFieldTrigger), "0");
  EXPECT_EQ(WaveMapFieldText(64, kFieldTriggerHigh), "1");
  EXPECT_EQ(WaveMapFieldText(64, kFieldTriggerOffset), "0");
  // The new values are written straight into the song's record; WaveMapEditKey then passes the
  // record on to the player.
  WaveMapSpan().Record(64)->triggerOffset = 2205;
  WaveMapSpan().Record(64)->velocityHigh = 90;
  WaveMapEditKey(64, 1);
  EXPECT_EQ(WaveMapFieldText(64, kFieldTriggerOffset), "2205");
  EXPECT_EQ(WaveMapFieldText(64, kFieldTriggerHigh), "90");
  // Cancelled: nothing changes.
  choice_.clear();
  WaveMapAssignFile(70, false);
  // The span still ends at 64, so a cancelled dialog does not even create a record for key 70.
  EXPECT_EQ(WaveMapSpan().highest, 64);
}

TEST_F(WaveMapSongTest, AFileThatCannotLoadIsShownAndLeavesTheKeyEmpty) {
  choice_ = TempPath("wavemap-missing.wav");
  WaveMapAssignFile(64, false);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("wavemap-missing.wav"), std::string::npos) << messages_[0];
  // The record was made before the load failed and it remains, but its path is emptied so the key
  // does not name a file it cannot play.
  const WaveKeyInfo* r = WaveMapSpan().Record(64);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->path[0], 0);
  EXPECT_EQ(WavePlayerVoice(64), nullptr);
}

TEST_F(WaveMapSongTest, RemovingAFileAsksAndUnloadsTheKeyWithItsRange) {
  choice_ = tone_;
  WaveMapAssignFile(40, false);
  WaveKeyInfo* r = WaveMapSpan().Record(40);
  // Two keys below and four above 40 make the range 38 to 44, seven keys played from one file.
  r->rangeBelow = 2;
  r->rangeAbove = 4;
  WaveMapEditKey(40, 4);
  for (int k = 38; k <= 44; ++k) ASSERT_NE(WavePlayerVoice(k), nullptr) << k;
  // Cancel keeps it.
  Answer(2);
  WaveMapAssignFile(40, true);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Remove File |" + tone_ + " ?][OK|Cancel]"}));
  // Key 44 is the far end of the range, so its voice shows that the neighbours were kept as well.
  EXPECT_NE(WavePlayerVoice(44), nullptr);
  Answer(1);
  WaveMapAssignFile(40, true);
  // The record is fetched again, as a removal may change the song and leave the old pointer stale.
  r = WaveMapSpan().Record(40);
  EXPECT_EQ(r->path[0], 0);
  EXPECT_EQ(r->rangeBelow + r->rangeAbove, 0);
  for (int k = 38; k <= 44; ++k) EXPECT_EQ(WavePlayerVoice(k), nullptr) << k;
}

TEST_F(WaveMapSongTest, MenuCommandsResetParametersOrDeleteEveryAssignment) {
  choice_ = tone_;
  WaveMapAssignFile(60, false);
  WaveMapAssignFile(72, false);
  WaveKeyInfo* r = WaveMapSpan().Record(60);
  r->tune = 300;
  r->rangeAbove = 3;
  r->filter[0] = 10;
  r->flags &= static_cast<uint8_t>(~kKeyFilterOn);
  // Command 0 puts the parameters back to their defaults and keeps the file, so key 60 still has a
  // voice afterwards.
  WaveMapMenu(0);
  r = WaveMapSpan().Record(60);
  EXPECT_EQ(r->tune, 0);
  EXPECT_EQ(r->rangeAbove, 0);
  EXPECT_EQ(r->filter[0], 64);
  EXPECT_TRUE(r->flags & kKeyFilterOn);
  EXPECT_NE(WavePlayerVoice(60), nullptr);
  // Command 1 empties the paths and unloads the voices. The records themselves stay, which is why
  // Record(k) can still be read below.
  WaveMapMenu(1);
  for (int k : {60, 72}) {
    EXPECT_EQ(WaveMapSpan().Record(k)->path[0], 0) << k;
    EXPECT_EQ(WavePlayerVoice(k), nullptr) << k;
  }
}

TEST_F(WaveMapSongTest, AnEditedTuneIsLoadedAndTheRangeFollowsIt) {
  choice_ = tone_;
  WaveMapAssignFile(40, false);
  WaveKeyInfo* r = WaveMapSpan().Record(40);
  r->rangeAbove = 2;
  WaveMapEditKey(40, 4);
  r = WaveMapSpan().Record(40);
  r->tune = 50;
  // The range bit 4 is not passed this time, yet the range's keys must still take the new tune
  // from key 40.
  WaveMapEditKey(40, 1);
  WaveKeyInfo info = {};
  ASSERT_EQ(WavePlayerGetKeyInfo(42, &info), kWpOk);
  // Key 42 is two semitones above key 40, at 100 cents each: 50 + 2 * 100 = 250.
  EXPECT_EQ(info.tune, 250);
}

TEST_F(WaveMapSongTest, EditsStayInsideTheFileAndReachLinkedKeys) {
  choice_ = tone_;
  WaveMapAssignFile(60, false);
  WaveMapAssignFile(50, false);
  WaveKeyInfo* r = WaveMapSpan().Record(50);
  // The flag sits on the key that follows, key 50; key 60 carries no mark that others use its
  // filter.
  r->flags |= kKeyFilterLinked;
  WaveMapEditKey(50, kLoadFilter | 4);
  // A start beyond the file's 4410 frames is kept on its last frame, and
  // the length within what is left.
  r = WaveMapSpan().Record(60);
  r->start = 9000;
  r->length = 100;
  WaveMapEditKey(60, kLoadSample);
  r = WaveMapSpan().Record(60);
  // Frames count from 0, so the last of 4410 is 4409. That leaves 4410 - 4409 = 1 frame for the
  // length, down from 100.
  EXPECT_EQ(r->start, 4409u);
  EXPECT_EQ(r->length, 1u);
  // The cutoff of key 60 reaches key 50, which links its filter.
  r->filter[0] = 20;
  WaveMapEditKey(60, kLoadFilter);
  WaveKeyInfo info = {};
  // This reads what the player holds for key 50, not its song record, since the player's value is
  // what sounds.
  ASSERT_EQ(WavePlayerGetKeyInfo(50, &info), kWpOk);
  EXPECT_EQ(info.filter[0], 20);
  EXPECT_TRUE(messages_.empty());
  // Unlinked, key 50 keeps its own cutoff however key 60's moves.
  WaveMapSpan().Record(50)->flags &= ~kKeyFilterLinked;
  WaveMapEditKey(50, kLoadFilter | 4);
  ASSERT_EQ(WavePlayerGetKeyInfo(50, &info), kWpOk);
  const int own = info.filter[0];
  // Guards the check that follows: if key 50 already had 30, an unchanged value would not prove
  // that it ignored key 60.
  EXPECT_NE(own, 30);
  WaveMapSpan().Record(60)->filter[0] = 30;
  WaveMapEditKey(60, kLoadFilter);
  ASSERT_EQ(WavePlayerGetKeyInfo(50, &info), kWpOk);
  EXPECT_EQ(info.filter[0], own);
  ASSERT_EQ(WavePlayerGetKeyInfo(60, &info), kWpOk);
  EXPECT_EQ(info.filter[0], 30);
  // An edit of a key whose file went away shows the error.
  std::filesystem::remove(tone_);
  // The player is emptied too, so the next edit has to open the file again and finds it gone.
  WavePlayerClear();
  r = WaveMapSpan().Record(60);
  r->tune = 100;
  WaveMapEditKey(60, kLoadSample);
  ASSERT_FALSE(messages_.empty());
  EXPECT_NE(messages_[0].find("not found"), std::string::npos) << messages_[0];
}

// While a value is dragged, a filter change reaches the key at once and
// leaves it sounding; a sample change waits for one job.
TEST_F(WaveMapSongTest, ADragLoadsTheFilterAtOnceAndTheSampleOnceLater) {
  const std::string out = TempPath("wavemap-drag-out.wav"), tone = TempPath("wavemap-drag-tone.wav");
  host::dsound::test::Device device;
  device.description = "WAV file out";
  device.defaultDevice = true;
  device.wavFile = out;
  host::dsound::test::SetDevices({device});
  // Twenty times the fixture's length, 2 s at 44.1 kHz, so that the key is still sounding when the
  // checks come.
  WriteWav(tone, WavSpec{}, Bytes16(Sine(440, 0.5, 88200)));
  ASSERT_EQ(WavePlayerSelectDevice(0), kWpOk);
  choice_ = tone;
  WaveMapAssignFile(60, false);
  ASSERT_TRUE(messages_.empty());
  // Work left by the assignment is run first, so the count taken next is a steady baseline for the
  // job comparisons.
  RunJobs();
  const int before = PendingJobs();
  WavePlayerMidi(0x90, 60, 100, 0);
  ASSERT_NE(WavePlayerVoice(60), nullptr);
  // The voice may take a moment to report that it plays, so it is polled every 2 ms for at most 5
  // s. The assertion after the loop catches a timeout.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!WavePlayerVoice(60)->IsPlaying() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(WavePlayerVoice(60)->IsPlaying());
  WaveMapDragInProgress() = true;
  WaveKeyInfo* r = WaveMapSpan().Record(60);
  r->tune = 100;
  WaveMapEditKey(60, kLoadSample);
  // The repeated edit must find the job already waiting and add no second one.
  WaveMapEditKey(60, kLoadSample);
  EXPECT_EQ(PendingJobs(), before + 1) << "one job for the sample however often it changes";
  r->filter[0] = 20;
  WaveMapEditKey(60, kLoadFilter);
  WaveKeyInfo info = {};
  ASSERT_EQ(WavePlayerGetKeyInfo(60, &info), kWpOk);
  EXPECT_EQ(info.filter[0], 20) << "the filter is loaded mid-drag";
  // The song's record already says 100, while the player still has 0 until the job runs.
  EXPECT_EQ(info.tune, 0) << "the sample waits for the job";
  EXPECT_TRUE(WavePlayerVoice(60)->IsPlaying()) << "a filter change does not stop the key";
  // The job, run after the drag, loads the sample.
  WaveMapDragInProgress() = false;
  RunJobs();
  ASSERT_EQ(WavePlayerGetKeyInfo(60, &info), kWpOk);
  EXPECT_EQ(info.tune, 100);
  // Back at the baseline: the job is finished and has not queued itself again.
  EXPECT_EQ(PendingJobs(), before);
  EXPECT_TRUE(messages_.empty());
  // Out of a drag too, the filter switched off and a cutoff changed reach
  // the key (and the keys of its range) and leave it sounding.
  WaveMapSpan().Record(60)->rangeAbove = 2;
  WaveMapEditKey(60, 4);
  // The key is struck again after the loads, so the next checks start from a sounding voice.
  WavePlayerMidi(0x90, 60, 100, 0);
  const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!WavePlayerVoice(60)->IsPlaying() && std::chrono::steady_clock::now() < again)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(WavePlayerVoice(60)->IsPlaying());
  r = WaveMapSpan().Record(60);
  r->flags &= ~kKeyFilterOn;
  r->filter[0] = 40;
  WaveMapEditKey(60, kLoadFilter);
  EXPECT_TRUE(WavePlayerVoice(60)->IsPlaying());
  EXPECT_FALSE(WavePlayerVoice(60)->filterOn);
  ASSERT_EQ(WavePlayerGetKeyInfo(62, &info), kWpOk);
  EXPECT_EQ(info.filter[0], 40);
  EXPECT_FALSE(WavePlayerVoice(62)->filterOn);
  // The player lets go of the device and the files before both are taken away. TearDown calls this
  // again, so a second exit must be harmless.
  WavePlayerExit();
  host::dsound::test::ResetDevices();
  std::filesystem::remove(out);
  std::filesystem::remove(tone);
}

TEST_F(WaveMapSongTest, APathLongerThanTheRecordHoldsIsRefused) {
  // 212 characters leave no room for the terminator: refused, no record.
  choice_ = "/" + std::string(207, 'n') + ".wav";
  // 1 + 207 + 4 = 212 characters; with the terminator that is 213 bytes, one more than the path
  // field takes.
  ASSERT_EQ(choice_.size(), 212u);
  WaveMapAssignFile(60, false);
  // The length is checked before the record is made, so the song stays without one for this key.
  EXPECT_EQ(WaveMapSpan().Record(60), nullptr);
  EXPECT_EQ(messages_.size(), 1u);
  // 211 are taken (this one is not there, so the key shows the error and
  // stays empty).
  choice_ = "/" + std::string(206, 'n') + ".wav";
  WaveMapAssignFile(60, false);
  ASSERT_NE(WaveMapSpan().Record(60), nullptr);
  ASSERT_EQ(messages_.size(), 2u);
  // The message must contain the whole 211-character path, which shows that it was not cut on the
  // way.
  EXPECT_NE(messages_[1].find(choice_), std::string::npos) << messages_[1];
  EXPECT_EQ(WaveMapSpan().Record(60)->path[0], 0);
}

TEST(WaveMapLayout, RowsKeysNamesAndColumns) {
  EXPECT_EQ(WaveMapNoteName(0), "C-2");
  // 61 = 5 * 12 + 1, the second note of the sixth octave; counting octaves from -2 gives C#3.
  EXPECT_EQ(WaveMapNoteName(61), "C#3");
  EXPECT_EQ(WaveMapNoteName(96), "C6");
  // The program's octave preference names every key an octave higher.
  NoteNamingPreference() = 8;
  EXPECT_EQ(WaveMapNoteName(0), "C-1");
  EXPECT_EQ(WaveMapNoteName(84), "C6");
  // The preference outlives this test, so it is put back to 0 for the tests that run after it.
  NoteNamingPreference() = 0;
  const int top = kWaveMapBarHeight + kWaveMapHeaderHeight;
  EXPECT_EQ(WaveMapKeyAt(top, 0, 0), 96);
  // Rows are 14 pixels high at zoom 0 and run downwards from key 96. Offset 14 * 12 + 13 is the
  // last pixel of row 12: 96 - 12 = 84.
  EXPECT_EQ(WaveMapKeyAt(top + 14 * 12 + 13, 0, 0), 84);
  // Row 63 is the last one: 96 - 63 = 33. The next row down has no key and gives -1.
  EXPECT_EQ(WaveMapKeyAt(top + 14 * 63, 0, 0), 33);
  EXPECT_EQ(WaveMapKeyAt(top + 14 * 64, 0, 0), -1);
  EXPECT_EQ(WaveMapKeyAt(top - 1, 0, 0), -1);
  EXPECT_EQ(WaveMapKeyAt(top, 14 * 10, 0), 86) << "scrolled by ten rows";
  WaveMapColumn cols[kFieldCount];
  // Gives the width of a field's column in the chosen view, or 0 when the view does not contain
  // that column.
  auto has = [&](int flags, int zoom, int field) {
    const int n = WaveMapColumns(flags, zoom, cols);
    for (int i = 0; i < n; ++i)
      if (cols[i].field == field) return cols[i].width;
    return 0;
  };
  EXPECT_EQ(has(kViewParameters, 0, kFieldTune), 34);
  EXPECT_EQ(has(0, 0, kFieldTune), 0);
  EXPECT_EQ(has(kViewFileInfo, 0, kFieldRate), 70);
  EXPECT_EQ(has(kViewWave, 0, kFieldWave), 1024);
  EXPECT_EQ(has(kViewWave, 3, kFieldWave), 256);
  EXPECT_EQ(has(kViewFilter, 0, kFieldCutoff), 24);
  EXPECT_EQ(has(kViewFilter | kViewKnobs, 1, kFieldCutoff), 24) << "knobs need a zoom above 1";
  // From zoom 2 the cutoff column is as wide as a row is high, a square cell for the knob.
  EXPECT_EQ(has(kViewFilter | kViewKnobs, 2, kFieldCutoff), WaveMapRowHeight(2));
  // The default view fits the window's 600 pixels.
  const int n = WaveMapColumns(WaveMapViewFlags(nullptr), 0, cols);
  // The right edge of the last column is taken as the width of the whole table.
  EXPECT_LE(cols[n - 1].x + cols[n - 1].width, 600);
}

TEST(WaveMapLayout, TheZoomButtonStepsTheRowsAndKeepsTheTopKey) {
  // The button's halves at the right end of a 600-pixel bar.
  struct Press { int x, y, part; };
  // Each half is 20 pixels wide: 560 to 579 zooms out and 580 to 599 zooms in. Anything outside,
  // above or below the bar gives 0.
  for (const Press& p : {Press{559, 5, 0}, Press{560, 5, -1}, Press{579, 17, -1}, Press{580, 0, 1},
                         Press{599, 9, 1}, Press{600, 9, 0}, Press{580, kWaveMapBarHeight, 0}, Press{580, -1, 0}})
    EXPECT_EQ(WaveMapZoomPartAt(p.x, p.y, 600), p.part) << p.x << ", " << p.y;
  WindowClassRec view;
  view.zoom = 0;
  view.scrollOffset = 14 * 10;  // key 86 at the top
  const int top = kWaveMapBarHeight + kWaveMapHeaderHeight;
  EXPECT_FALSE(WaveMapZoom(&view, -1)) << "no step below 0";
  for (int zoom = 1; zoom <= kWaveMapMaxZoom; ++zoom) {
    EXPECT_TRUE(WaveMapZoom(&view, 1));
    EXPECT_EQ(view.zoom, zoom);
    // The offset is recomputed as the same ten rows in the new row height; keeping the old pixel
    // count would bring another key to the top.
    EXPECT_EQ(view.scrollOffset, WaveMapRowHeight(zoom) * 10);
    EXPECT_EQ(WaveMapKeyAt(top, view.scrollOffset, view.zoom), 86);
  }
  EXPECT_FALSE(WaveMapZoom(&view, 1)) << "no step beyond the last";
  EXPECT_EQ(view.zoom, kWaveMapMaxZoom);
  EXPECT_TRUE(WaveMapZoom(&view, -1));
  // One step down from the last zoom gives 2, so this also pins kWaveMapMaxZoom at 3.
  EXPECT_EQ(view.zoom, 2);
  EXPECT_EQ(WaveMapKeyAt(top, view.scrollOffset, view.zoom), 86);
  EXPECT_FALSE(WaveMapZoom(nullptr, 1));
  WindowClassRec unscrolled;
  unscrolled.zoom = 0;
  unscrolled.scrollOffset = 0;
  EXPECT_TRUE(WaveMapZoom(&unscrolled, 1));
  EXPECT_EQ(unscrolled.scrollOffset, 0) << "rows at the top stay at the top";
  // The knobs item of the View menu only above zoom 1; the others always.
  for (int zoom = 0; zoom <= kWaveMapMaxZoom; ++zoom)
    for (int item = 0; item < 6; ++item)
      EXPECT_EQ(WaveMapViewItemEnabled(item, zoom), item != 5 || zoom >= 2) << item << " at " << zoom;
}

TEST(PanelControls, ValueTextsByDisplayType) {
  // Type 2 starts at 20 and doubles every 12 steps, with straight lines between. 18 gives 40 + 40
  // * 6 / 12 = 60, and 100 gives 5120 + 5120 * 4 / 12, cut to 6826. Type 4 is (value - 64) * 12 /
  // 64 with a sign except at zero, so 127 gives +11.8. Type 3 is value / 42.
  struct Case {
    int type, value, width;
    const char* text;
  } cases[] = {
      {4, 0, 0, "-12.0"}, {4, 127, 0, "+11.8"}, {4, 64, 0, "0.0"},
      {3, 126, 0, "3.00"}, {3, 127, 0, "3.02"}, {3, 0, 0, "0.00"},
      {1, 64, 0, "0"},     {1, 0, 0, "-64"},    {6, 10, 0, "60"},
      {5, 48, 0, "10.0"},  {2, 0, 0, "20"},     {2, 12, 0, "40"},  {2, 18, 0, "60"},
      {2, 100, 0, "6826"}, {2, 120, 0, "20480"}, {2, -12, 0, "10"}, {2, -6, 0, "15"},
      {4, 65, 0, "+0.2"},  {4, 63, 0, "-0.2"},  {3, 63, 0, "1.50"},
      {9, 7, 0, "  7"},    {9, 7, 20, "   7"},  {9, 7, 30, "   7"},  {9, 7, 31, "    7"},
  };
  for (const Case& c : cases) {
    ParamDisplay d;
    d.displayType = c.type;
    d.width = c.width;
    std::string text;
    // The return value is the text's length. For type 9 the padding depends on the display width:
    // 3 characters at 0, 4 at 20 and 30, 5 at 31.
    EXPECT_EQ(FormatParamValue(text, c.value, &d), static_cast<int>(std::strlen(c.text))) << c.type << " " << c.value;
    EXPECT_EQ(text, c.text) << c.type << " " << c.value;
  }
  std::string plain;
  // Without a display description the value is written as a plain signed number.
  FormatParamValue(plain, -5, nullptr);
  EXPECT_EQ(plain, "-5");
}

TEST(PanelControls, SineTableQuadrantsAndKnobGeometry) {
  // Whole-number sines scaled to 80. Angles outside 0 to 359 wrap: 450 reads as 90 and -90 as 270.
  const int table[][2] = {{0, 0}, {30, 40}, {90, 80}, {150, 40}, {180, 0}, {210, -40}, {270, -80}, {330, -40},
                          {-90, -80}, {450, 80}};
  for (const auto& t : table) EXPECT_EQ(Sin80(t[0]), t[1]) << t[0];
  EXPECT_EQ(Cos80(0), 80);
  EXPECT_EQ(Cos80(180), -80);
  EXPECT_EQ(ScaleRounded(7, 3, 2), 11);
  // 7 * 3 / 2 is 10.5 and becomes 11. The negative case becomes -11, so halves round away from
  // zero on both sides.
  EXPECT_EQ(ScaleRounded(-7, 3, 2), -11);
  EXPECT_EQ(KnobSize(10, 10), 0) << "a 10 x 10 box draws nothing";
  // The smaller side less 4: 13 - 4 = 9. A 60-pixel box would give 56 but stops at 37, and a
  // 10-pixel box is too small for a knob.
  EXPECT_EQ(KnobSize(13, 40), 9);
  EXPECT_EQ(KnobSize(60, 60), 37);
  // The pointer: value 150 points straight up, 0 to the lower left, 300 to
  // the lower right.
  const KnobLine up = KnobPointer(50, 50, 150, 30);
  EXPECT_EQ(up.x1, 50);
  // Screen y grows downwards, so a pointer that goes up ends at a y below 50.
  EXPECT_LT(up.y1, 50);
  const KnobLine low = KnobPointer(50, 50, 0, 30);
  EXPECT_LT(low.x1, 50);
  EXPECT_GT(low.y1, 50);
  const KnobLine high = KnobPointer(50, 50, 300, 30);
  EXPECT_GT(high.x1, 50);
  // 0 and 300 lie equally far from the middle value 150, so both ends of the travel sit at the
  // same height.
  EXPECT_EQ(high.y1, low.y1);
}

// The knob is drawn from a picture and its mask: the disc replaces what was
// there, the corners around it keep it; the picture is one of 16 sizes.
TEST(PanelControls, TheKnobPictureCoversItsDiscAndLeavesItsCorners) {
  // Picture sizes are odd so that there is a centre pixel: 10 becomes 11 and 26 becomes 27. 9 and
  // 37 are the limits.
  const int sizes[][2] = {{0, 0}, {9, 9}, {10, 11}, {11, 11}, {26, 27}, {36, 37}, {37, 37}};
  for (const auto& t : sizes) EXPECT_EQ(KnobPictureSize(t[0]), t[1]) << t[0];
  // Its disc: round, centred, touching the picture's four sides, corners out.
  for (int size : {9, 26, 37}) {
    const int half = KnobPictureSize(size) / 2;
    int area = 0;
    for (int dy = -half; dy <= half; ++dy) {
      for (int dx = -half; dx <= half; ++dx) {
        const bool in = KnobPictureCovers(size, dx, dy);
        area += in;
        EXPECT_EQ(in, KnobPictureCovers(size, -dx, dy)) << size << " " << dx << " " << dy;
        // Swapping dx and dy mirrors the disc on its diagonal; with the two axis mirrors this
        // checks all eight octants.
        EXPECT_EQ(in, KnobPictureCovers(size, dy, dx)) << size << " " << dx << " " << dy;
        EXPECT_EQ(in, KnobPictureCovers(size, dx, -dy)) << size << " " << dx << " " << dy;
      }
    }
    for (int d : {half, -half}) {
      EXPECT_TRUE(KnobPictureCovers(size, d, 0)) << size;
      EXPECT_TRUE(KnobPictureCovers(size, 0, d)) << size;
      EXPECT_FALSE(KnobPictureCovers(size, d, d)) << size;
      EXPECT_FALSE(KnobPictureCovers(size, d + (d > 0 ? 1 : -1), 0)) << size;
    }
    const double pi = 3.14159265358979;
    // The pixel count must lie between two circles half a pixel smaller and larger. For size 9,
    // half is 4, so the area is between about 38.5 and 63.6.
    EXPECT_GT(area, pi * (half - 0.5) * (half - 0.5)) << size;
    EXPECT_LT(area, pi * (half + 0.5) * (half + 0.5)) << size;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP bitmap = CreateBitmap(40, 40, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The knob is drawn in greys, so a pixel that is still pure green was not touched by the
  // drawing.
  const COLORREF green = RGB(0, 0xFF, 0);
  HBRUSH brush = CreateSolidBrush(green);
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, brush);
  // DrawKnob draws into the current port, so the memory DC is set as the port for the call and
  // taken out again before it is deleted.
  SetPortDC(dc, nullptr);
  DrawKnob(5, 5, 30, 30, 150, false);  // s = 26: the 27-pixel picture at 7..33
  SetPortDC(nullptr, nullptr);
  // 30 - 4 = 26 leaves a margin of 2 on each side. The picture starts at 5 + 2 = 7 and its middle
  // pixel is 13 further, at 20.
  const int cx = 5 + 2 + 13, cy = 5 + 2 + 13;
  int disc = 0;
  for (int dy = -13; dy <= 13; ++dy) {
    for (int dx = -13; dx <= 13; ++dx) {
      const COLORREF p = GetPixel(dc, cx + dx, cy + dy) & 0xFFFFFF;
      if (KnobPictureCovers(26, dx, dy)) {
        ++disc;
        EXPECT_NE(p, green) << dx << " " << dy;
        // Dividing by 16 lets red and green differ slightly while they stay in the same step,
        // which is enough to call the pixel grey.
        EXPECT_EQ(GetRValue(p) / 16, GetGValue(p) / 16) << "grey: " << dx << " " << dy;
      } else {
        EXPECT_EQ(p, green) << dx << " " << dy;
      }
    }
  }
  EXPECT_GT(disc, 500);  // about pi * 13.25^2
  EXPECT_LT(disc, 600);
  EXPECT_EQ(GetPixel(dc, 5, 5) & 0xFFFFFF, green);
  // The knob's box covers 5 to 34 in both directions, so these two pixels are its opposite
  // corners.
  EXPECT_EQ(GetPixel(dc, 34, 34) & 0xFFFFFF, green);
  // Lit from the upper left: its cap is brighter there than at the lower right.
  EXPECT_GT(GetRValue(GetPixel(dc, cx - 6, cy - 6)), GetRValue(GetPixel(dc, cx + 6, cy + 6)) + 40);
  // Its rim is darker than its cap beside it.
  EXPECT_LT(GetRValue(GetPixel(dc, cx + 13, cy)), GetRValue(GetPixel(dc, cx + 10, cy)));
  EXPECT_LT(GetRValue(GetPixel(dc, cx - 13, cy)), GetRValue(GetPixel(dc, cx - 10, cy)));
  // The pointer at 150 is black straight up from the centre.
  EXPECT_EQ(GetPixel(dc, cx, cy - 5) & 0xFFFFFF, 0u);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteObject(brush);
  DeleteDC(dc);
}

}  // namespace

namespace {
// The wave display reads a stereo file in pieces: a later piece gives its
// samples as the first does.
TEST(WaveMapWaveDisplay, APieceFarIntoAStereoFileReadsItsSamples) {
  const std::string path = wavefix::TempPath("wavemap-long.wav");
  wavefix::WavSpec stereo;
  stereo.channels = 2;
  // The 88200 values are written as left and right in turn, which makes 44100 stereo frames.
  wavefix::WriteWav(path, stereo, wavefix::Bytes16(wavefix::Sine(440, 0.5, 88200)));
  WaveKeyInfo r = {};
  std::snprintf(r.path, sizeof r.path, "%s", path.c_str());
  WaveKeyDefaults(r, kDefaultSample | kDefaultFilterOnce);
  // The key is loaded straight into the player from a local record, so this test needs no song.
  ASSERT_EQ(WavePlayerLoad(60, &r, kLoadSample | kLoadFilter), kWpOk);
  std::vector<int16_t> a(4096), b(4096);
  ASSERT_EQ(WavePlayerGetOverview(60, 0, 4096, a.data()), kWpOk);
  // Frame 20000 is 80000 bytes into the 16-bit stereo data, at 4 bytes a frame. Counting it as
  // mono would read from the wrong place.
  ASSERT_EQ(WavePlayerGetOverview(60, 20000, 4096, b.data()), kWpOk);
  int16_t ma = 0, mb = 0;
  for (int i = 0; i < 4096; ++i) {
    ma = std::max<int16_t>(ma, a[i]);
    mb = std::max<int16_t>(mb, b[i]);
  }
  // The peak of each piece is compared with a loose limit, since the two pieces start at different
  // phases of the tone.
  EXPECT_GT(ma, 10000);
  EXPECT_GT(mb, 10000);
  WavePlayerExit();
  std::filesystem::remove(path);
}
}  // namespace
