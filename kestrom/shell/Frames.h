// The sequencer's own controls drawn with the port's line and rectangle
// primitives: three-dimensional frames (one pixel outside their rectangle),
// shadow boxes, scroll bars, faders, level and split bars, buttons with a
// text or a glyph, the 25 x 16 object-type icons, the built-in icons and a
// piano keyboard. Rectangles are x, y, width, height.
#pragma once

#include "host/base/Types.h"

#include <cstdint>
#include <vector>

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
// A frame one pixel outside the rectangle in the pen, with lines two
// pixels above and left of it in the shadow grey.
void FrameShadowTopLeft(int x, int y, int w, int h);
// Whether the port draws in colour (a display of more than 4 bits, the port
// not in black and white).
bool ColourDrawing();
// Fills only when the port draws off-screen and in colour.
void FillBoxIfColor(int x, int y, int w, int h, int fillStyle);
// FillBoxIfColor over the whole plane (the port window's client area) with
// fill style 1 (the back colour) or 8.
void FillAllIfColor();
void FillAllIfColor8();
// When the port draws off-screen, the whole off-screen area is copied to the
// window at the end, not only what was drawn.
void InvalidateOffscreen();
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
// A rotary knob of 64 pointer positions (value / 2), 24 x 24 pixels. The
// frame flags: bits 12-15 a frame style drawn around it (as
// DrawStyledFrame), bit 0 the pressed face (darker).
constexpr int kKnobSize = 24;
constexpr int kKnobPressed = 0x0001;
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
// A frame in one colour of the second colour bank around the panel image,
// the panel 2 pixels in.
void DrawPanelImage(int x, int y, int w, int h, int colorIndex);

// ---- Packed images -------------------------------------------------------------------

// A packed image descriptor (118 bytes): flags word at 0, width and height
// (32-bit) at 2 and 6, the fixed margins at 10 (left), 14 (right), 18 (top)
// and 22 (bottom), 32-bit each, the image record at 26 and the mask record
// at 72 (46 bytes each: the image number at 0, 32-bit; filled in when the
// images are loaded).
constexpr int kPackedImageSize = 118;
constexpr uint16_t kImageSideBySide = 0x20;  // frame n starts n widths right
constexpr uint16_t kImageStacked = 0x40;     // frame n starts n heights down
constexpr uint16_t kImageStretchH = 0x08;
constexpr uint16_t kImageStretchV = 0x10;
constexpr uint16_t kImageSameMarginH = 0x01;  // the left margin serves both sides
constexpr uint16_t kImageSameMarginV = 0x02;  // the top margin serves both ends
constexpr uint16_t kImageMasked = 0x04;       // drawn only where the mask is set
namespace PackedImageField {
enum : int { Flags = 0, Width = 2, Height = 6, MarginLeft = 10, MarginRight = 14, MarginTop = 18, MarginBottom = 22,
             Image = 26, Mask = 72 };
}
// The loaded images the descriptors' records name: pixels row by row
// (frames included); a mask image draws where its pixel is not black.
struct LoadedImage {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
};
// Registers an image and gives its number (from 1).
int32_t LoadImagePixels(LoadedImage image);
const LoadedImage* LoadedImageByNumber(int32_t number);
// A descriptor for an image number (and a mask number, 0 none).
void MakePackedImage(uint8_t* descriptor, uint16_t flags, int width, int height, int32_t image, int32_t mask = 0,
                     int marginLeft = 0, int marginRight = 0, int marginTop = 0, int marginBottom = 0);
// Draws frame `frame` of a descriptor into the rectangle (a width or height
// of -1: the image's own); a stretched axis keeps its margins and repeats
// the middle; everything clipped to `clip` (null: no clip of its own).
void DrawPackedImage(int x, int y, int w, int h, const RECT* clip, const uint8_t* descriptor, int frame);
// The background image tiled from the plane origin, clipped to `clip`.
void DrawImageClipped(int x, int y, int w, int h, const RECT& clip);
constexpr int kBackgroundTile = 8;
COLORREF BackgroundImagePixel(int x, int y);
// Descriptor `index` of the second table (the panel pieces) at its own
// height, `width` wide; false past the table.
bool DrawImageByIndex(int x, int y, int width, int index);
constexpr int kSecondImageCount = 4;
// The fader cap by value: below 20, up to 37, below 57, above; `height`
// pixels tall (-1: its own 12).
int FaderCapKind(int value);
void DrawFaderCap(int x, int y, int height, int value, int frame);
constexpr int kFaderCapWidth = 20, kFaderCapHeight = 12;
// An image stretched over height - 19 and the 19-pixel foot image below.
constexpr int kFootHeight = 19;
void DrawTwoPartImage(int x, int y, int width, int height, int frame, bool screenContext);
// The 14-pixel wide image of `height` rows, only rows clipTop ..
// clipTop + clipHeight (in the image) drawn.
constexpr int kImageRowsWidth = 14;
void DrawImageRows(int x, int y, int height, int clipTop, int clipHeight, int frame);
// A slider image along a 141-pixel track: kinds 0..4 of width x length 12 x
// 18, 2 x 18, 12 x 5, 2 x 5 (standing across the track: width in x, length
// in y) and 12 x 18 lying along it (18 in x); with `vertical` the track
// runs down, else right. The offset is value x (141 - the image's extent
// along the track) / maximum.
constexpr int kSliderTrack = 141;
struct SliderImageSize {
  int width, length;
};
SliderImageSize SliderImageKind(int kind);
int SliderImageOffset(int value, int maximum, int extent);
void DrawSliderImage(int x, int y, int value, int maximum, int kind, bool vertical);
