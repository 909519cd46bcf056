// The program's standard colour records and their tints, the content insets
// of windows whose frame style adds a border, colour ramps drawn as lines
// and the background of a track row.
#pragma once

#include <cstdint>

#include "kestrom/platform/DrawingPort.h"

// A record; a component given as 0xFF00 is stored as 0xFFFF.
void SetRGB(RGBColor* record, uint16_t red, uint16_t green, uint16_t blue);
// From the base colour: a negative percent darkens, a positive one lightens
// towards white; the result is also the fore colour.
void TintColour(RGBColor* record, int percent);
RGBColor& TintBaseColour();

struct ColourScheme {
  RGBColor lightBack, selection, darkGrey, listHighlight, middleGrey, meterGreen, meterPeak, fieldBack, marked, black,
      white, highlight;
  int style = 0;
};
ColourScheme& StandardColours();
// Style 3, the base colour black and the highlight white, then the scheme.
void InitColourScheme();
// Sets the colour records and takes the style's insets: open windows and
// class records of views whose kind has bit 0x1000 get the difference.
void ApplyColourScheme(int style);
// The extra insets of a style (0 past the table).
int StyleTopInset(int style);
int StyleLeftInset(int style);
// The left content inset of a view of a kind (bit 0x1000 adds the style's),
// and the top inset.
int WindowInsetFor(uint16_t kind, int inset);
int WindowTopInsetFor(uint16_t kind, int leftInset);

// A ramp: |count| lines from a start point, each `step` pixels further
// (y up for a negative count, else down) and `shrink` pixels shorter, the
// colour running from `from` to `to`; the first `lead` pixels of each line
// run from black to the line's colour.
struct ColourRamp {
  int x = 0, y = 0, length = 0;
  int count = 0, step = 1, shrink = 0, lead = 0;
  bool vertical = false;  // lines run down, the ramp steps right
  RGBColor from{0, 0, 0}, to{0, 0, 0};
};
// The colour of line i of a ramp.
RGBColor RampColour(const ColourRamp& ramp, int i);
void DrawColorRamp(const ColourRamp& ramp);
// The gradient lines at the top and at the bottom of a row of a height.
int RowGradientLines(int height);
// A track row: the gradient from `edge` to `row` at the top and the bottom,
// the middle filled with the row colour.
void DrawTrackRowBackground(int x, int y, int width, int height, const RGBColor& row, const RGBColor& edge);
