// The waveform painter: one lane of one display, the background (gradient
// or flat) and the waveform of a channel record drawn from its samples or,
// when a column would fold more than 128 values, from its overview record
// (1/128, and that record's own at 1/16384), with the draw-mode styles,
// auto-scaling and the value grid at extreme vertical zoom.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct ProjektInfo;
struct SampleInfo;

// Styles of the draw mode that the painter reads.
enum : DWORD {
  WP_TRANSPARENT = 0x1,      // flat background, bars as merged pen lines
  WP_ENVELOPE_ONLY = 0x2,    // no bars; envelope lines in the waveform colour
  WP_SEPARATE_STEREO = 0x4,  // a stereo record is painted one band per side
  WP_DRAW_ENVELOPE = 0x8,    // envelope lines over the bars
  WP_AUTOSCALE = 0x10,       // the value range follows the loudest column
};

constexpr COLORREF kNoColour = static_cast<COLORREF>(-1);

// What one paint did (for the callers that chain paints and for tests).
struct PaintResult {
  int level = 0;          // 0 samples, 1 the 1/128 overview, 2 the 1/16384 overview
  bool empty = false;     // "EMPTY" was drawn
  float topValue = 0.0f;  // the value range used (after auto-scaling)
  float bottomValue = 0.0f;
  int gridLines = 0;      // value grid lines drawn
};

// Paints band `band` (0, or 1 for the second side of a separately painted
// stereo record) of `si` into the lane `di` of `dc`. Colours of kNoColour
// leave out the waveform or the background. `scaleLimit` clips positive
// peaks to the top value times that factor.
PaintResult PaintTrackSamples(ProjektInfo* project, SampleInfo* si, DisplayInfo* di, HDC dc, COLORREF wave,
                              COLORREF background, int band, DWORD styles, double scaleLimit = 1.0);

// A background colour turned into its grey: (r + g + b) / 3 in each part.
COLORREF GreyOf(COLORREF colour);
