// The MIDI mixer window's bus strips under the mouse: the presses that
// move a bus's fader or pan, the places that move neither, and what a
// press leaves of the song's record track.
#include <gtest/gtest.h>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioEngineRegions.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/editors/MidiMixer.h"
#include "kestrom/editors/tests/ArrangeTestSupport.h"
#include "kestrom/engine/Environment.h"

namespace {

using namespace arrange_test;

constexpr int kKind = 0;  // the first device kind: its number 0 is a kind like any other
constexpr int kPanRow = 184;  // the pan row's top, 28 pixels high

// The fixture builds one song state for the tests: a mono track and two mono busses in the audio
// config, track 1 pointed at the mono track, and an open mixer window. bus_ and left_ describe the
// second bus's strip, which leaves the first bus as a neighbour that must stay unchanged.
class MixerBusWindowTest : public ArrangeTest {
 protected:
  void SetUp() override {
    ArrangeTest::SetUp();
    ASSERT_NE(UpgradeAudioConfig(kKind), nullptr);
    for (auto [type, index] : {std::pair{kMonoTrack, 0}, {kMonoBus, 0}, {kMonoBus, 1}}) {
      uint8_t record[124];
      InitAudioRecord(GetAudioConfig(kKind), record, type, index);
      ASSERT_NE(InsertAudioRecord(GetAudioConfig(kKind), GetAudioConfig(kKind), record), nullptr);
    }
    uint8_t* entry = NewEnvObject(kAudioEnvType, -1, -1, 0);
    ASSERT_NE(entry, nullptr);
    // The entry's number is its byte offset from the start of the table, not a count of entries.
    // GetEnvObject takes that number, and the 16-bit word at offset 6 of a track entry holds it,
    // so it has to fit in 16 bits.
    const int32_t number = static_cast<int32_t>(entry - TableStart(CurrentSong(), kEnvTable));
    ASSERT_TRUE(PointEnvAtAudioObject(GetEnvObject(number), kKind, kMonoTrack, 0));
    Put16(GetTrackEntry(kRootFolder, 1) + 6, static_cast<uint16_t>(number));
    mixer_ = OpenWindowByClass(kMixerClassWord, kRootFolder);
    ASSERT_NE(mixer_, nullptr);
    SetWindowPos(mixer_->window, nullptr, 0, 0, 1000, 420, SWP_NOZORDER);
    Step();
    // MixerStripX takes a strip's position in this list, so the loop keeps the index as well as
    // the strip. The x it gives is for the window as sized above; resizing or adding strips later
    // would call for a new lookup.
    const std::vector<MixerStrip> strips = CollectMixerStrips(kRootFolder, MixerViewOptions{});
    for (size_t i = 0; i < strips.size(); ++i)
      if (strips[i].configType == kMonoBus && strips[i].configIndex == 1) {
        bus_ = strips[i];
        left_ = MixerStripX(WindowView(mixer_), static_cast<int>(i));
      }
    ASSERT_EQ(bus_.configIndex, 1);
    // left_ stays at -1 when the loop finds no such bus, and a fatal failure here keeps the test
    // body from running with presses aimed outside the strip.
    ASSERT_GT(left_, 0);
  }
  uint8_t* Object() { return GetAudioObjByType(GetAudioConfig(kKind), kMonoBus, 1); }
  WindowRec* mixer_ = nullptr;
  MixerStrip bus_{-1, 0, 0};
  int left_ = -1;
};

TEST_F(MixerBusWindowTest, TheFaderAndThePanRowTakeTheMouseAndNothingElseDoes) {
  // The knob's height follows from level = 127 - (y - kStripFaderTop), so level 90 sits 37 pixels
  // below the fader's top. The 90 must match the level set before each drag.
  const int knob = kStripFaderTop + 127 - 90;
  const int panAt = 3 + 28;  // 28 of the bar's 56 pixels: 63
  struct Case {
    const char* what;
    std::vector<POINT> points;  // offsets from the strip's left edge
    int level, pan;
  };
  // Each edge comes as a pair, the last pixel that works and the first that doesn't. The fader
  // answers from 6 pixels above its top, where the formula would give 133 and the level stops at
  // 127. Untouched values stay 90 and 64; a press halfway along the pan bar gives 63, so it can be
  // told from no press at all. The drag to x 80 ends past the bar's end at 59 and stops at 127.
  const Case cases[] = {
      {"the knob dragged 20 down", {{31, knob}, {31, knob + 10}, {31, knob + 20}}, 70, 64},
      {"the fader's top edge", {{31, kStripFaderTop - 6}}, 127, 64},
      {"above the fader's edge", {{31, kStripFaderTop - 7}}, 90, 64},
      {"the fader's bottom edge", {{31, kStripFaderTop + kStripFaderHeight + 5}}, 0, 64},
      {"below the fader", {{31, kStripFaderTop + kStripFaderHeight + 6}}, 90, 64},
      {"the pan row's top", {{panAt, kPanRow}}, 90, 63},
      {"the pan row's bottom", {{panAt, kPanRow + 27}}, 90, 63},
      {"above the pan row", {{panAt, kPanRow - 1}}, 90, 64},
      {"below the pan row", {{panAt, kPanRow + 28}}, 90, 64},
      {"the pan dragged to the right end", {{panAt, kPanRow + 10}, {80, kPanRow + 10}}, 90, 127},
      {"the name", {{10, 5}}, 90, 64},
  };
  // Read once before the loop, so a press in any case that changes the record track fails that
  // case's check.
  const int16_t recordTrack = Get16(CurrentSong() + SongField::RecordTrack);
  for (const Case& c : cases) {
    // Every case starts from the same values, because the ones that expect no change would
    // otherwise see what the case before left.
    Object()[ObjField::Level] = 90;
    Object()[ObjField::Pan] = 64;
    std::vector<POINT> points;
    for (POINT p : c.points) points.push_back({left_ + p.x, p.y});
    Drag(mixer_, points);
    Step();
    EXPECT_EQ(AudioStripLevel(bus_), c.level) << c.what;
    EXPECT_EQ(AudioStripPan(bus_), c.pan) << c.what;
    EXPECT_EQ(Get16(CurrentSong() + SongField::RecordTrack), recordTrack) << c.what;
  }
  // The other bus was left alone.
  const uint8_t* first = GetAudioObjByType(GetAudioConfig(kKind), kMonoBus, 0);
  // The test never sets this bus's level, so 90 is what its record has had since SetUp. Checked
  // after the loop, it covers the presses of all the cases together.
  EXPECT_EQ(first[ObjField::Level], 90);
}

TEST_F(MixerBusWindowTest, AnAudioTracksStripTakesTheMouseOnItsFaderAndPanRowWithTheBussesRoutine) {
  // Track 1's object shows mono track 0: its strip is the first one.
  ConnectPlayList();
  // The capacities are 16-bit words, and the low four bits of the type pick the word for its
  // class.
  Put16(GetAudioConfig(kKind) + ConfigField::ClassCapacities + 2 * (kMonoTrack & 15), 1);
  // Built by hand from the object number in track 1's entry rather than taken from the collected
  // list. The unsigned read keeps numbers above 32767 from turning negative.
  const MixerStrip track{GetU16(GetTrackEntry(kRootFolder, 1) + 6), 1, kAudioStripWidth};
  const int left = MixerStripX(WindowView(mixer_), 0);
  ASSERT_EQ(AudioStripLevel(track), 90);
  uint8_t* o = GetAudioObjByType(GetAudioConfig(kKind), kMonoTrack, 0);
  const int knob = kStripFaderTop + 127 - 90;
  struct Case {
    const char* what;
    std::vector<POINT> points;  // offsets from the strip's left edge
    int level, pan;
  };
  // The pan is 127 * pixels / 56, rounded down: 10 pixels in give 22.67, hence 22.
  const Case cases[] = {
      {"the knob dragged 30 down", {{31, knob}, {31, knob + 15}, {31, knob + 30}}, 60, 64},
      {"the fader's bottom edge", {{31, kStripFaderTop + kStripFaderHeight + 5}}, 0, 64},
      {"below the fader", {{31, kStripFaderTop + kStripFaderHeight + 6}}, 90, 64},
      {"the pan row 10 pixels in", {{3 + 10, kPanRow + 10}}, 90, 22},
      {"above the pan row", {{3 + 10, kPanRow - 1}}, 90, 64},
      {"the name", {{10, 5}}, 90, 64},
  };
  for (const Case& c : cases) {
    o[ObjField::Level] = 90;
    o[ObjField::Pan] = 64;
    std::vector<POINT> points;
    for (POINT p : c.points) points.push_back({left + p.x, p.y});
    Drag(mixer_, points);
    Step();
    EXPECT_EQ(AudioStripLevel(track), c.level) << c.what;
    EXPECT_EQ(AudioStripPan(track), c.pan) << c.what;
    // The busses beside it were left alone.
    EXPECT_EQ(AudioStripLevel(bus_), 90) << c.what;
  }
  PlayListHooks() = PlayListServices{};
}

TEST_F(MixerBusWindowTest, AStripTakesTheMouseOnlyWhereItsSectionsShowAFaderOrAPanKnob) {
  // Track 2's object shows stereo track 1-2, which covers track 1's mono
  // track 1; then mono output 1, whose own flags give a fader and a pan row
  // without knob.
  ConnectPlayList();
  Put16(GetAudioConfig(kKind) + ConfigField::ClassCapacities + 2 * (kMonoTrack & 15), 1);
  for (auto [type, index] : {std::pair{kStereoTrack, 0}, {kMonoOutput, 0}}) {
    uint8_t record[124];
    InitAudioRecord(GetAudioConfig(kKind), record, type, index);
    ASSERT_NE(InsertAudioRecord(GetAudioConfig(kKind), GetAudioConfig(kKind), record), nullptr);
  }
  // The capabilities word lies at the same offset in the config and in an object's record. The two
  // values differ in bits 0x2000 and 0x40, so the output is judged by other flags than the tracks.
  Put32(GetAudioConfig(kKind) + ConfigField::Capabilities, 0x15100);
  Put32(GetAudioObjByType(GetAudioConfig(kKind), kMonoOutput, 0) + ConfigField::Capabilities, 0x17140);
  uint8_t* entry = NewEnvObject(kAudioEnvType, -1, -1, 0);
  ASSERT_NE(entry, nullptr);
  const int32_t second = static_cast<int32_t>(entry - TableStart(CurrentSong(), kEnvTable));
  Put16(GetTrackEntry(kRootFolder, 2) + 6, static_cast<uint16_t>(second));
  const int32_t first = GetU16(GetTrackEntry(kRootFolder, 1) + 6);
  const int knob = kStripFaderTop + 127 - 90;
  struct Case {
    const char* what;
    int type;  // what track 2's object shows
    int32_t strip;  // the strip pressed
    std::vector<POINT> points;
    int level, pan;  // the strip's afterwards
  };
  // The first and fourth cases make the same drag on the same strip, and only what track 2 shows
  // differs: 90 while the stereo track covers track 1, 60 once it doesn't. The output's pan starts
  // at 0, so a press that worked 10 pixels in would show as 22.
  const Case cases[] = {
      {"the covered track's knob", kStereoTrack, first, {{31, knob}, {31, knob + 30}}, 90, 64},
      {"the covered track's pan row", kStereoTrack, first, {{3 + 10, kPanRow + 10}}, 90, 64},
      {"the stereo track's knob", kStereoTrack, second, {{31, knob}, {31, knob + 30}}, 60, 64},
      {"the track, uncovered", kMonoOutput, first, {{31, knob}, {31, knob + 30}}, 60, 64},
      {"the output's knob", kMonoOutput, second, {{31, knob}, {31, knob + 30}}, 60, 0},
      {"the output's pan row without knob", kMonoOutput, second, {{3 + 10, kPanRow + 10}}, 90, 0},
  };
  for (const Case& c : cases) {
    // Pointing track 2's object elsewhere changes what the strips show, so this comes before the
    // step, and the strips and their positions are looked up anew for each case.
    ASSERT_TRUE(PointEnvAtAudioObject(GetEnvObject(second), kKind, c.type, 0));
    for (auto [type, index] : {std::pair{kMonoTrack, 0}, {kStereoTrack, 0}, {kMonoOutput, 0}}) {
      uint8_t* o = GetAudioObjByType(GetAudioConfig(kKind), type, index);
      o[ObjField::Level] = 90;
      o[ObjField::Pan] = type == kMonoOutput ? 0 : 64;
    }
    Step();
    const std::vector<MixerStrip> strips = CollectMixerStrips(kRootFolder, MixerViewOptions{});
    int index = -1;
    for (size_t i = 0; i < strips.size(); ++i)
      if (strips[i].object == c.strip) index = static_cast<int>(i);
    // A covered track must still be in the list: its strip is there to be pressed and merely
    // ignores the mouse.
    ASSERT_GE(index, 0) << c.what;
    const int left = MixerStripX(WindowView(mixer_), index);
    std::vector<POINT> points;
    for (POINT p : c.points) points.push_back({left + p.x, p.y});
    Drag(mixer_, points);
    Step();
    EXPECT_EQ(AudioStripLevel(strips[static_cast<size_t>(index)]), c.level) << c.what;
    EXPECT_EQ(AudioStripPan(strips[static_cast<size_t>(index)]), c.pan) << c.what;
  }
  // The hooks are reached through a free function rather than the fixture, so they are set back to
  // default services before the test ends.
  PlayListHooks() = PlayListServices{};
}

}  // namespace
