// The equalizer's response graph: the summed response of the bands on a
// logarithmic frequency axis (bins of a 4096-point transform) and a dB axis
// of +-20 dB, drawn straight into the dialog window.
#pragma once

#include "host/base/Types.h"
#include "host/user/Window.h"

// The plot frame of the last drawing.
struct EqGraphFrame {
  SHORT left, top, right, bottom;
  SHORT xOffset;
  float scale;  // pixels per decade of bins
  LONG rate;
};
extern EqGraphFrame g_EqGraphFrame;

// The placeholder control whose rectangle fixes the plot rectangle.
constexpr int kEqGraphPlaceholder = 768;

// Real FFT of n floats in place (n + 2 floats), then sqrt(re^2 + im^2) / n of
// bins 0..n/2 at indices 0..n/2.
void MagnitudeSpectrum(float* block, int n);
// Values below the floor become the floor, then 20 log10(value / reference).
void MagnitudeToDb(float* values, int count, float reference, float floor);

// The plot rectangle of a window's client area: the placeholder's rectangle
// moved 30 pixels in on the left and 10 down on top when it has one, else
// left 40, right 540 and 20 to 210 pixels above the bottom.
RECT EqGraphRect(HWND window);
// Sets the frame for a rectangle and a rate (the scale spans log10(2048) - 1
// decades).
void SetEqGraphFrame(const RECT& plot, LONG rate);
// x of curve point k, y of a dB value (full scale fs dB), both in the frame.
LONG EqGraphPointX(int k);
LONG EqGraphValueY(float db, float fullScale);
// x of a frequency's grid line (its bin at rate >> 12 Hz per bin), y of a
// level's grid line.
LONG EqGraphFrequencyX(double hz);
LONG EqGraphLevelY(LONG db);

struct EqGridLine {
  LONG value;          // Hz or dB
  const char* label;   // or null
};
extern const EqGridLine kEqFrequencyLines[8];
extern const EqGridLine kEqLevelLines[9];

// Draws background, grid and curve (n values in dB) into the window.
void DrawEqResponse(HWND window, const float* db, int n, float fullScale, LONG rate);
void DrawFrequencyGridLine(HDC dc, double hz, const char* label);
void DrawDbGridLine(HDC dc, LONG db, const char* label);
