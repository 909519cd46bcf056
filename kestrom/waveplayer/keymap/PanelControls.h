// The small drawing kit of the mixer panels and the key map window: knobs
// with a pointer, value boxes, square buttons, and parameter values as text
// by their display type.
#pragma once

#include <cstdint>
#include <string>

// What the value texts read of a parameter descriptor.
struct ParamDisplay {
  int minimum = 0;
  int maximum = 127;
  int width = 0;        // byte 79
  int displayType = 0;  // low 7 bits of byte 84
};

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
