/*
 * Turns frame counts into texts and works out label steps, scroll positions and moved selections
 * for the sample editor. The functions keep no state of their own; SetWaveColourIndex alone
 * writes, into the file record it is given. Zoom follows one convention: a positive spp is samples
 * per pixel, a negative one pixels per sample.
 */
#include "kestrom/sampleeditor/SampleEditorDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kestrom/audio/AudioTime.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ValueFormat.h"

namespace {

const char kNbsp = static_cast<char>(0xA0);

// Pixels a number of frames covers at a zoom.
int64_t WidthOf(int64_t frames, int32_t spp) { return spp > 0 ? frames / spp : frames * -int64_t{spp}; }

}  // namespace

std::string MinSecText(int64_t frames, int32_t rate) {
  if (rate <= 0) rate = 44100;
  // The sign is taken off first and printed separately, because the hours are often 0 and could
  // not carry it: -66150 frames at 44100 give "-0:00:01:500".
  const bool negative = frames < 0;
  const int64_t f = std::llabs(frames);
  const int64_t seconds = f / rate, thousandths = f % rate * 1000 / rate;
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld:%03lld", negative ? "-" : "",
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60), static_cast<long long>(thousandths));
  return text;
}

std::string PositionText(int format, int64_t frames, int32_t rate, bool length, int32_t origin) {
  char text[64] = {};
  switch (format) {
    case kFormatMinSec: return std::string(1, kNbsp) + MinSecText(frames, rate);
    case kFormatSmpte:
      SmpteText(text, SamplesToSubframes(frames, 0, rate, SongRateCode()), length ? 0x80 : 0);
      return text;
    case kFormatBars: {
      // Limited before the cast so that a far position keeps its sign instead of wrapping.
      const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(frames, -0x7FFFFFFF, 0x7FFFFFFF));
      // A length in bars depends on where it starts, as the tempo may change along the song;
      // `origin` is then the position of its start.
      if (length) {
        LengthText(text, PosDeltaForSamplesSong(origin, n) >> 8);
        return text;
      }
      BarPositionText(text, origin + PosDeltaForSamplesSong(origin, n), 0);
      return text;
    }
    default: return std::string(4, kNbsp) + std::to_string(frames);
  }
}

std::string RulerLabel(int format, int64_t frames, int32_t rate, int32_t origin) {
  std::string text = PositionText(format, frames, rate, false, origin);
  for (char& c : text)
    if (static_cast<uint8_t>(c) == kCellFill) c = ' ';
  // A text of nothing but blanks becomes empty.
  const size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  return text;
}

int64_t RulerStep(int format, int32_t spp, int32_t rate, int minimumWidth) {
  if (rate <= 0) rate = 44100;
  if (format == kFormatSamples) {
    int64_t step = 1;
    // The factors 2, 5/2, 2 repeat, and 5/2 meets only 2, 20, 200 and so on, so the division is
    // exact. At 64 samples per pixel and 100 pixels, 5000 covers 78 and 10000 covers 156, so 10000
    // is taken. The upper limit ends the search at extreme zooms.
    for (int k = 0; WidthOf(step, spp) < minimumWidth && step < (int64_t{1} << 40); ++k)
      step = k % 3 == 1 ? step * 5 / 2 : step * 2;
    return step;
  }
  const int64_t r = rate;
  const int64_t minSec[] = {r / 100, r / 50, r / 25, r / 5, r, 2 * r, 5 * r, 10 * r, 15 * r, 20 * r, 30 * r, 60 * r};
  // SMPTE shares the table but skips its first two entries, hence ten steps instead of twelve.
  const int64_t* list = format == kFormatSmpte ? minSec + 2 : minSec;
  const int count = format == kFormatSmpte ? 10 : 12;
  for (int i = 0; i < count; ++i)
    if (WidthOf(list[i], spp) >= minimumWidth) return std::max<int64_t>(list[i], 1);
  return list[count - 1];
}

// `h` is the height of 100 percent: at 150 the step is 20, which puts the labels 30 pixels apart.
int AmplitudeStep(int h) {
  return h > 2000 ? 1 : h > 1000 ? 2 : h > 400 ? 5 : h > 200 ? 10 : h > 100 ? 20 : h > 40 ? 50 : 100;
}

int AmplitudeLabel(int percent, bool sampleValues) { return sampleValues ? percent * 32767 / 100 : percent; }

// Turns the view a page at a time: with scroll 0 and width 500, column 500 gives 480. A column
// left of the view, after a jump back, is handled the same way.
int32_t CatchScroll(int32_t column, int32_t scroll, int width) {
  if (column >= scroll && column < int64_t{scroll} + width) return scroll;
  return std::max(column - 20, 0);
}

// If both bits are set, the end wins, being tested last. The limit to 0 comes after the one to the
// content, so content narrower than the view gives 0. A start at column 1000 in a view of 400
// scrolls to 900.
int32_t RegionCatchScroll(int32_t startColumn, int32_t anchorColumn, int32_t endColumn, int32_t flags, int width,
                          int32_t contentWidth) {
  int64_t s = int64_t{startColumn} - width / 4;
  if (flags & 0x4000000) s = int64_t{anchorColumn} - width / 2;
  if (flags & 0x8000000) s = int64_t{endColumn} - width * 3 / 4;
  s = std::min<int64_t>(s, int64_t{contentWidth} - width);
  return static_cast<int32_t>(std::max<int64_t>(s, 0));
}

// `change` counts from the selection as it was when pressed, so dragging past an edge and back
// restores it. 100..300 moved by 900 in 1000 frames stops at 800..1000; a selection longer than
// the file becomes the whole file.
FrameRange MoveSelection(FrameRange pressed, int32_t change, int32_t frames) {
  const int64_t length = int64_t{pressed.end} - pressed.start;
  const int64_t start = std::clamp<int64_t>(int64_t{pressed.start} + change, 0, std::max<int64_t>(frames - length, 0));
  return {static_cast<int32_t>(start), static_cast<int32_t>(std::min<int64_t>(start + length, frames))};
}

int WaveColourIndex(const uint8_t* file) { return (AF16(file, kFileDisplayWord) >> 8) & 0x7F; }

void SetWaveColourIndex(uint8_t* file, int index) {
  // Read as unsigned so that a set top bit is not extended. That bit and the low byte are kept,
  // and an index outside 0..127 is limited, so 150 is stored as 127.
  const uint16_t word = static_cast<uint16_t>(AF16(file, kFileDisplayWord));
  SetAF16(file, kFileDisplayWord,
          static_cast<int16_t>((word & ~0x7F00) | ((std::clamp(index, 0, 127) & 0x7F) << 8)));
}
