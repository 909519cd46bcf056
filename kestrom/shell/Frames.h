// The sequencer's own controls drawn with the port's line and rectangle
// primitives: three-dimensional frames (one pixel outside their rectangle),
// shadow boxes, scroll bars, faders, level and split bars, buttons with a
// text or a glyph, the 25 x 16 object-type icons, the built-in icons and a
// piano keyboard. Rectangles are x, y, width, height.
#pragma once

#include "host/base/Types.h"

#include <cstdint>

// Frame styles (bits 12-15 of a style word).
constexpr int kFrameSunken = 0x1000;
constexpr int kFrameSunken2 = 0x3000;
constexpr int kFrameRaised = 0x5000;
constexpr int kFrameRaised2 = 0x7000;
constexpr int kFrameEtched = 0x9000;

void FrameRaised(int x, int y, int w, int h);
void FrameSunken(int x, int y, int w, int h);
void FrameEtched(int x, int y, int w, int h);
void FrameRaised2(int x, int y, int w, int h);
void FrameSunken2(int x, int y, int w, int h);
// The frame of style bits 12-15; other values draw nothing.
void DrawStyledFrame(int x, int y, int w, int h, int style);
// A filled box with a one-pixel shadow below and right and back-colour
// lines above and left.
void DrawShadowBox(int x, int y, int w, int h);
void FrameTwoColour(int x, int y, int w, int h);
void VLineDouble(int x, int y, int n);
void HLineDouble(int x, int y, int n);

// A framed track with grey fill and an erased, framed thumb of at least 16
// pixels, clamped into the track.
void DrawHScrollBarPlain(int x, int y, int w, int h, int position, int thumb);
void DrawVScrollBarPlain(int x, int y, int w, int h, int position, int thumb);
// A fader track with a centre groove and a knob of length / 8 + 1 (below 80
// pixels; a fixed size above).
void DrawVFader(int x, int y, int w, int h, int position);
void DrawHFader(int x, int y, int w, int h, int position);
// Filled up to the level (from the bottom of a tall bar, from the left of a
// wide one), the rest erased.
void DrawLevelBar(int x, int y, int w, int h, int level, int fillStyle);
void DrawSplitBar(int x, int y, int w, int h, int split, int upperStyle, int lowerStyle);

// A button with a glyph or a text; shape types: 0 flat, 1 pressed, 2
// raised, 3-5 coloured, 6 and up panels.
void DrawShape(const char* shape, int x, int y, int w, int h, int type);
void DrawButtonFrame(int x, int y, int w, int h, int type);

constexpr int kTypeIconWidth = 25, kTypeIconHeight = 16;
constexpr int kLastTypeIcon = 324;
// Whether an icon number names a stored icon (1 .. 324 less the unused
// number after each group).
bool TypeIconStored(int number);
// The 25 x 16 object-type icon (OR-ed onto the background with `paint`).
void DrawTypeIcon(int x, int y, int number, bool paint);
// One of the 38 built-in icons; numbers above 37 draw nothing.
void DrawIconNumber(int x, int y, int number, int frame);
// A vertical piano keyboard of `octaves` octaves with `keyHeight` pixels a
// key, the C keys labelled from the top octave down.
void DrawKeyboard(int x, int y, int octaves, int keyHeight, bool names);

// ---- Control images ------------------------------------------------------------------

// A 16-pixel high slider track in two parts (filled left of the thumb) and
// a 15-pixel thumb at value x (width - 22) / maximum + 3.
void DrawSliderThumb(int x, int y, int width, int value, int maximum);
int SliderThumbX(int x, int width, int value, int maximum);
// A rotary knob of 64 pointer positions (value / 2), 24 x 24 pixels.
constexpr int kKnobSize = 24;
void DrawKnob(int x, int y, int value, int frameFlags);
int KnobPointerPosition(int value);
// A 19-pixel high key image: kind 0 a white key, 1 a black key, 2 a marked
// key.
constexpr int kKeyImageHeight = 19;
void DrawKeyImage(int x, int y, int width, int kind);
// The keyboard that DrawKeyboardLines separates into octaves: its x, octave
// count, octave height (size class x 7, or 56, 70, 112 for the classes 100,
// 101 and 102) and white-key height.
struct KeyboardGeometry {
  int x = 0, y = 0, octaves = 0, keyHeight = 0, octaveHeight = 0;
};
void SetKeyboardGeometry(int x, int y, int octaves, int sizeClass);
const KeyboardGeometry& CurrentKeyboardGeometry();
// The octave lines of the remembered keyboard inside the clip; the number
// of lines drawn.
int DrawKeyboardLines(int width, int clipTop, int clipBottom);
// A frame of four shades around a panel, the panel 2 pixels in.
void DrawPanelImageFramed(int x, int y, int w, int h, COLORREF panel);
