// The sample editor's display arithmetic: the time formats of its ruler and
// position display, the ruler's label steps, the amplitude scale's step,
// where Catch scrolls the view, and a selection moved as a whole.
#pragma once

#include <cstdint>
#include <string>

// Time formats of the ruler and the position display.
enum SampleTimeFormat : int { kFormatSamples = 0, kFormatMinSec = 1, kFormatSmpte = 2, kFormatBars = 3 };
// Display flags: sample-and-hold drawing when zoomed in, the amplitude scale
// in sample values (else percent).
constexpr uint8_t kShowSampleHold = 0x01;
constexpr uint8_t kAmplitudeValues = 0x02;

// Hours, minutes, seconds and thousandths at a rate ("0:00:01:500"),
// thousandths = remainder x 1000 / rate; a minus sign for negative times.
std::string MinSecText(int64_t frames, int32_t rate);
// The position display's line of a frame count in a time format: samples
// and min:sec:ms behind non-breaking spaces (four, one); SMPTE and bars from
// the song's frame rate and tempo map (`origin` the song position frame 0
// lies at, `length` for the second line).
std::string PositionText(int format, int64_t frames, int32_t rate, bool length, int32_t origin);
// A ruler label: the position text with its leading blanks dropped.
std::string RulerLabel(int format, int64_t frames, int32_t rate, int32_t origin);

// The frames between two ruler labels at `spp` samples per pixel
// (negative: pixels per sample): the first step of the format's list whose
// width is at least `minimumWidth` pixels (the last when none is). Samples:
// 1, 2, 5, 10, 20, 50, ...; min:sec:ms: rate/100, rate/50, rate/25, rate/5,
// then 1, 2, 5, 10, 15, 20, 30, 60 s; SMPTE the same from rate/25.
int64_t RulerStep(int format, int32_t spp, int32_t rate, int minimumWidth);

// The amplitude scale's label step (percent) for a wave height H.
int AmplitudeStep(int waveHeight);
// The number written at a label of l percent: l, or l x 32767 / 100 as a
// sample value.
int AmplitudeLabel(int percent, bool sampleValues);

// With Catch set: the scroll that shows a playback column that has left the
// visible columns 20 pixels from the left edge (not below 0); the scroll
// unchanged while the column is visible.
int32_t CatchScroll(int32_t column, int32_t scroll, int width);
// With Catch set, a region selected elsewhere: its start a quarter of the
// view from the left, its anchor to the middle (bit 0x4000000 of the region
// word) or its end to three quarters (0x8000000); within 0 .. content - view.
int32_t RegionCatchScroll(int32_t startColumn, int32_t anchorColumn, int32_t endColumn, int32_t flags, int width,
                          int32_t contentWidth);

// A selection dragged as a whole by `change` frames: its length kept, kept
// inside 0 .. frames.
struct FrameRange {
  int32_t start, end;
};
FrameRange MoveSelection(FrameRange pressed, int32_t change, int32_t frames);

// The wave colour index (0 the default, 1..127 the palette) in bits 8..14 of
// an audio file record's display word.
constexpr int kFileDisplayWord = 234;
int WaveColourIndex(const uint8_t* file);
void SetWaveColourIndex(uint8_t* file, int index);
