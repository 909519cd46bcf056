// The small drawing kit of the mixer panels and the key map window: knobs
// with a pointer, faders, value boxes, square and strip buttons, the
// skin-part controls with their value texts, the panel background, and
// parameter values as text by their display type.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"

// What the value texts read of a parameter descriptor.
struct ParamDisplay {
  int minimum = 0;
  int maximum = 127;
  int width = 0;        // byte 79
  int displayType = 0;  // low 7 bits of byte 84
  // Faders and sliders: the value range (bytes 24 and 28).
  int32_t rangeStart = 0;
  int32_t rangeEnd = 127;
};

// The colours of a panel when it draws in a palette: its background, its
// value boxes, and the tint of its knobs (white pointers on them).
struct PanelPalette {
  COLORREF background;
  COLORREF boxFill, boxText;
  COLORREF knobTint;
};
// The palette the kit draws in (null: none, the grey look).
void SetPanelPalette(const PanelPalette* palette);
const PanelPalette* ActivePanelPalette();
// The palette's background, or a 50 % grey pattern without one.
void FillPanelBackground(int x, int y, int width, int height);

// Sine and cosine times 80 from a quarter-wave table.
int Sin80(int degrees);
inline int Cos80(int degrees) { return Sin80(degrees + 90); }
// (a * b +- c / 2) / c, rounded half away from zero.
int ScaleRounded(int a, int b, int c);

// The text of a value (descriptor null: the plain number); its length.
int FormatParamValue(std::string& out, int value, const ParamDisplay* descriptor);

struct KnobLine {
  int x0, y0, x1, y1;
};
// The pointer of a knob of `size` pixels centred at x, y for a value of
// 0..300 degrees (the pointer at value - 150 degrees from the top).
KnobLine KnobPointer(int x, int y, int value, int size);
// The knob's size in a box (0: nothing is drawn).
int KnobSize(int width, int height);
// The knob picture drawn for a knob size: one of 16 of 7 to 37 pixels, the
// one for size / 2 (0 for no knob); whether its disc covers the pixel dx,
// dy from its centre.
int KnobPictureSize(int size);
bool KnobPictureCovers(int size, int dx, int dy);
void DrawKnob(int x, int y, int width, int height, int value, bool framed);
void DrawValueBox(const ParamDisplay* descriptor, int value, int x, int y, int width, int height);
void DrawSquareButton(int x, int y, int width, int height, bool on);

// A vertical fader for a value of 0..127: its track with a centre line, the
// cap (height / 8 + 1 high) with grooves at the value; the cap's top.
int FaderCapTop(int y, int height, int value);
void DrawFader(int x, int y, int width, int height, int value);

// The skin-part controls. The value's place on a control: value - range
// start scaled to `length` (clamped to 0 .. length).
int ValueOnLength(const ParamDisplay& d, int value, int length);
// A horizontal slider with its thumb at the value, its text beside.
void DrawSliderValue(const ParamDisplay& d, int value, int x, int y, int width, int height);
// A knob turned through 270 degrees over the range, the text below it.
void DrawKnobValue(const ParamDisplay& d, int value, int x, int y, int width, int height);
// A bar filled up to the value's place (from the left), the text centred.
void DrawFaderWithText(const ParamDisplay& d, int value, int x, int y, int width, int height);
// A bar filled up to the value's place (from the bottom), the text centred.
void DrawFaderValue(const ParamDisplay& d, int value, int x, int y, int width, int height);
// The knob of a skin: 34 pixels (17 in a box lower than 34) showing the
// value 0..127 of the range, the text centred on it with a shadow (none for
// the text "0"). The knob's size for a box height.
int SkinKnobSize(int height);
void DrawSkinKnob(const ParamDisplay& d, int value, int x, int y, int width, int height);

// Strip buttons: flag 0x80 pressed, 0x40 selected (inverted), 0x10 the
// text is a shape string (a glyph).
constexpr int kStripPressed = 0x80;
constexpr int kStripSelected = 0x40;
constexpr int kStripGlyph = 0x10;
// One character less of a strip text: the last blank, else the last small
// vowel after the first character, else the last character.
std::string ShortenStripText(const std::string& text);
// The text shortened until it fits `width` pixels ("" when nothing does).
std::string FitStripText(const std::string& text, int width);
// The pressed look of every strip button while a press is held on one.
bool& StripButtonHeld();
// A strip button: the text (or one and a second text, spread over the
// width), or a glyph; the pressed look, the fill colour, a 3-D frame.
void DrawStripButton(int x, int y, int width, int height, const char* text, const char* secondText, int flags,
                     COLORREF fill);
