// The sample editor's display arithmetic: time texts, ruler steps, the
// amplitude scale, where Catch scrolls, a selection moved as a whole, the
// wave colour bits.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/sampleeditor/SampleEditorDisplay.h"

namespace {

const std::string kNbsp = "\xA0";

TEST(SampleEditorDisplayTest, MinSecTexts) {
  struct Case {
    int64_t frames;
    int32_t rate;
    const char* text;
  } cases[] = {
      {0, 44100, "0:00:00:000"},
      {66150, 44100, "0:00:01:500"},
      {44099, 44100, "0:00:00:999"},  // thousandths truncate
      {int64_t{44100} * 3661 + 441, 44100, "1:01:01:010"},
      {48000 * 59 + 47999, 48000, "0:00:59:999"},
      {-22050, 44100, "-0:00:00:500"},
      {int64_t{44100} * 3600, 44100, "1:00:00:000"},
      {44100 * 125, 44100, "0:02:05:000"},
      {44100, 0, "0:00:01:000"},  // no rate: the default 44100
  };
  for (const Case& c : cases) EXPECT_EQ(MinSecText(c.frames, c.rate), c.text) << c.frames;
}

TEST(SampleEditorDisplayTest, PositionDisplayLinesByFormat) {
  EXPECT_EQ(PositionText(kFormatSamples, 12345, 44100, false, 0), kNbsp + kNbsp + kNbsp + kNbsp + "12345");
  EXPECT_EQ(PositionText(kFormatSamples, 0, 44100, true, 0), kNbsp + kNbsp + kNbsp + kNbsp + "0");
  EXPECT_EQ(PositionText(kFormatMinSec, 88200, 44100, false, 0), kNbsp + "0:00:02:000");
  // The SMPTE text is the framework's: one second is frame 0 of second 1.
  const std::string smpte = PositionText(kFormatSmpte, 44100, 44100, false, 0);
  EXPECT_NE(smpte.find("01:00"), std::string::npos) << smpte;
  EXPECT_NE(smpte, PositionText(kFormatSmpte, 0, 44100, false, 0));
  // Bars and beats along the song's tempo (120 without a song): one second
  // from bar 1 is its third beat, the length of one second two beats.
  std::string bar = PositionText(kFormatBars, 0, 44100, false, 0x960000);
  std::string third = PositionText(kFormatBars, 44100, 44100, false, 0x960000);
  std::string beats = PositionText(kFormatBars, 44100, 44100, true, 0x960000);
  for (std::string* t : {&bar, &third, &beats})
    for (char& c : *t)
      if (c == '\xA0') c = ' ';
  EXPECT_EQ(bar.substr(0, 7), "   1  1") << bar;
  EXPECT_EQ(third.substr(0, 7), "   1  3") << third;
  EXPECT_NE(beats.find("2"), std::string::npos) << beats;
  // Before bar 1: the framework's bar numbers below 1, with their sign.
  EXPECT_EQ(PositionText(kFormatBars, -44100 * 10, 44100, false, 0x960000)[0], '-');
  // Ruler labels drop the leading blanks.
  EXPECT_EQ(RulerLabel(kFormatMinSec, 66150, 44100, 0), "0:00:01:500");
}

TEST(SampleEditorDisplayTest, RulerStepsAreTheFirstOfTheirListsWideEnough) {
  struct Case {
    int format;
    int32_t spp, rate;
    int width;
    int64_t step;
  } cases[] = {
      {kFormatSamples, 1, 44100, 120, 200},     // 1, 2, 5, 10, 20, 50, 100, 200
      {kFormatSamples, 1, 44100, 200, 200},     // exactly as wide is wide enough
      {kFormatMinSec, 1, 44100, 441, 441},
      {kFormatMinSec, 1, 0, 441, 441},          // no rate: 44100
      {kFormatSamples, 128, 44100, 120, 20000},
      {kFormatSamples, -4, 44100, 120, 50},     // 4 pixels a sample
      {kFormatMinSec, 1, 44100, 80, 441},       // rate / 100 is 441 pixels
      {kFormatMinSec, 128, 44100, 80, 44100},   // 1764 frames (13 px) too narrow: 1 s
      {kFormatMinSec, 4096, 44100, 80, 441000}, // 10 s
      {kFormatMinSec, 1 << 20, 44100, 80, 2646000},  // none wide enough: the last, 60 s
      {kFormatSmpte, 1, 48000, 80, 1920},       // the list starts at rate / 25
      {kFormatSmpte, 1 << 20, 48000, 80, 2880000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RulerStep(c.format, c.spp, c.rate, c.width), c.step) << c.format << " " << c.spp;
}

TEST(SampleEditorDisplayTest, AmplitudeScaleStepsAndLabels) {
  struct Case {
    int h, step;
  } cases[] = {{2001, 1}, {2000, 2}, {1001, 2}, {401, 5}, {400, 10}, {201, 10}, {101, 20}, {100, 50}, {41, 50}, {40, 100}};
  for (const Case& c : cases) EXPECT_EQ(AmplitudeStep(c.h), c.step) << c.h;
  EXPECT_EQ(AmplitudeLabel(50, false), 50);
  EXPECT_EQ(AmplitudeLabel(50, true), 16383);
  EXPECT_EQ(AmplitudeLabel(-100, true), -32767);
}

TEST(SampleEditorDisplayTest, CatchScrollsAnEscapedPositionTo20PixelsFromTheLeft) {
  struct Case {
    int32_t column, scroll;
    int width;
    int32_t scrolled;
  } cases[] = {
      {300, 100, 500, 100},  // visible: nothing moves
      {100, 100, 500, 100},  // the first visible column
      {599, 100, 500, 100},  // the last
      {600, 100, 500, 580},  // just past the right edge
      {5000, 100, 500, 4980},
      {50, 100, 500, 30},    // left of the view
      {10, 100, 500, 0},     // never below 0
  };
  for (const Case& c : cases) EXPECT_EQ(CatchScroll(c.column, c.scroll, c.width), c.scrolled) << c.column;

  struct RegionCase {
    int32_t start, anchor, end, flags;
    int32_t scrolled;
  } regions[] = {
      {1000, 1200, 1400, 0, 900},            // start a quarter (100) from the left
      {1000, 1200, 1400, 0x4000000, 1000},   // anchor to the middle
      {1000, 1200, 1400, 0x8000000, 1100},   // end to three quarters
      {50, 60, 70, 0, 0},                    // not below 0
      {5000, 5000, 5100, 0, 4600},           // not past content - view
  };
  for (const RegionCase& r : regions)
    EXPECT_EQ(RegionCatchScroll(r.start, r.anchor, r.end, r.flags, 400, 5000), r.scrolled) << r.start << " " << r.flags;
}

TEST(SampleEditorDisplayTest, AMovedSelectionKeepsItsLengthInsideTheFile) {
  struct Case {
    FrameRange pressed;
    int32_t change;
    FrameRange moved;
  } cases[] = {
      {{1000, 3000}, 500, {1500, 3500}},
      {{1000, 3000}, -400, {600, 2600}},
      {{1000, 3000}, -5000, {0, 2000}},       // held at the file's start
      {{1000, 3000}, 50000, {8000, 10000}},   // and at its end
      {{0, 10000}, 700, {0, 10000}},          // the whole file cannot move
      {{4000, 4000}, 300, {4300, 4300}},      // an insertion point moves alone
      {{4000, 4000}, 9000, {10000, 10000}},
  };
  for (const Case& c : cases) {
    const FrameRange r = MoveSelection(c.pressed, c.change, 10000);
    EXPECT_EQ(r.start, c.moved.start) << c.pressed.start << " " << c.change;
    EXPECT_EQ(r.end, c.moved.end) << c.pressed.start << " " << c.change;
  }
}

TEST(SampleEditorDisplayTest, TheWaveColourTakesBits8To14OfTheFilesDisplayWord) {
  std::vector<uint8_t> record(kNewAudioFileRecSize, 0);
  SetAF16(record.data(), kFileDisplayWord, static_cast<int16_t>(0x80A5));  // bit 15 and the low byte stay
  EXPECT_EQ(WaveColourIndex(record.data()), 0);
  SetWaveColourIndex(record.data(), 37);
  EXPECT_EQ(WaveColourIndex(record.data()), 37);
  EXPECT_EQ(static_cast<uint16_t>(AF16(record.data(), kFileDisplayWord)), 0x80A5 | (37 << 8));
  SetWaveColourIndex(record.data(), 127);
  EXPECT_EQ(static_cast<uint16_t>(AF16(record.data(), kFileDisplayWord)), 0xFFA5);
  // The neighbouring fields are untouched.
  EXPECT_EQ(record[AudioFileField::RecordPath], 0);
  EXPECT_EQ(AF32(record.data(), AudioFileField::Scratch), 0);
}

}  // namespace
