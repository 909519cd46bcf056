// The waveform painter: one lane of one display, the background (gradient
// or flat) and the waveform of a channel record drawn from its samples or,
// when a column would fold more than 128 values, from its overview record
// (1/128, and that record's own at 1/16384), with the draw-mode styles,
// auto-scaling and the value grid at extreme vertical zoom. A virtual
// project's track gets its background and its objects, each object painted
// again from its source channel through a draw request.
#pragma once

#include "host/base/Types.h"
#include "trelvo/arrange/DisplayInfo.h"

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
struct VPointer;

// Styles of the draw mode that the painter reads.
enum : DWORD {
  WP_TRANSPARENT = 0x1,      // flat background, bars as merged pen lines
  WP_ENVELOPE_ONLY = 0x2,    // no bars; envelope lines in the waveform colour
  WP_SEPARATE_STEREO = 0x4,  // a stereo record is painted one band per side
  WP_DRAW_ENVELOPE = 0x8,    // envelope lines over the bars
  WP_AUTOSCALE = 0x10,       // the value range follows the loudest column
  WP_HALVE = 0x20,           // objects in half height, from their level to the bottom
  WP_RED_BLUE = 0x40,        // objects alternate red and blue
  WP_GROUP_COLOURS = 0x80,   // grouped objects in their group's colour
  WP_DRAW_SAMPLES = 0x100,   // objects show their waveform
  WP_OBJECT_BACKGROUND = 0x200,  // objects have their background gradient
  WP_NO_FADE_SCALING = 0x400,    // object waveforms ignore fades and volume
  WP_INTERLEAVED = 0x800,        // a crossfaded start drawn on alternate columns
  WP_HIGHLIGHT_CROSSFADES = 0x1000,  // overlaps in the crossfade colour
  WP_ARRANGEMENT_TEXT = 0x2000,      // the hint texts of the arrangement areas
};

constexpr COLORREF kNoColour = static_cast<COLORREF>(-1);

// What the object drawing tells the painter about one object, and what the
// painter hands back to join the envelope lines of consecutive paints.
struct DrawRequest {
  PlayListEntry* dr_Object = nullptr;
  SampleInfo* dr_Track = nullptr;  // the arrangement track of the object
  DisplayInfo dr_Display{};        // the object's own display
  LONG dr_ObjectIndex = 0;         // counted from the track's last object
  bool dr_Looped = false;
  LONG dr_LoopOffset = 0;  // source samples played before the piece beyond its own position
  LONG dr_CentreLine[2] = {-1, -1};          // y of the stereo halves' centres; -1: none
  LONG dr_LastTop[2] = {-1, -1};             // envelope continuation per band; -1: none
  LONG dr_LastBottom[2] = {-1, -1};
  LONG dr_HighlightFrom = 0;                 // highlighted source span (from <= to)
  LONG dr_HighlightTo = -1;
  bool dr_GreyHighlight = false;
  bool dr_ScaleGiven = false;
  double dr_SamplesPerPixel = 0.0;  // source samples per pixel
  double dr_SourceStart = 0.0;      // source position at the lane's left edge
  LONG dr_PixelLeft = 0;            // the object's pixel range bounding its background
  LONG dr_PixelRight = -1;
  PlayListEntry* dr_Next = nullptr;  // the following object when it overlaps this one
  LONG dr_CrossfadeX = -1;           // where that overlap starts; -1: none
};

// What one paint did (for the callers that chain paints and for tests).
struct PaintResult {
  int level = 0;          // 0 samples, 1 the 1/128 overview, 2 the 1/16384 overview
  bool empty = false;     // "EMPTY" was drawn
  bool building = false;  // "Building Graphic" was drawn
  float topValue = 0.0f;  // the value range used (after auto-scaling)
  float bottomValue = 0.0f;
  int gridLines = 0;      // value grid lines drawn
  int objects = 0;        // objects painted (a virtual project's track)
};

// Paints band `band` (0, or 1 for the second side of a separately painted
// stereo record) of `si` into the lane `di` of `dc`. Colours of kNoColour
// leave out the waveform or the background. `scaleLimit` clips positive
// peaks to the top value times that factor. `track` owns the lane (the
// channel itself when null); `request` describes an object being painted.
PaintResult PaintTrackSamples(ProjektInfo* project, SampleInfo* si, DisplayInfo* di, HDC dc, COLORREF wave,
                              COLORREF background, int band, DWORD styles, double scaleLimit = 1.0,
                              SampleInfo* track = nullptr, DrawRequest* request = nullptr, BOOL labels = TRUE,
                              BOOL marks = TRUE);

// Fills the lane from its top down to the y of value 32768 (what lies above
// full scale) in a shade of "Object/Sample Background (top)".
void ShadeAboveFullScale(ProjektInfo* project, const DisplayInfo* di, HDC dc);
COLORREF AboveFullScaleColour(COLORREF background);

// Folds `count` samples read through `ptr` into g_ScanMin and g_ScanMax
// (which the caller seeds). In pair mode only the first sample of each
// stereo pair is read, (count + 1) / 2 of them.
extern float g_ScanMin, g_ScanMax;
void ScanMinMax(VPointer* ptr, LONGLONG count, bool pairs);

// Scales a column's maximum and minimum at source position `position` by
// the object's gain there: the track volume, then its fade-in and fade-out
// (the position taken through the object's stretch and loop offset).
void ApplyObjectGain(const PlayListEntry* object, LONG position, float* max, float* min, const DrawRequest* request);

// Waveform colour of an object under the colour rules of the draw mode:
// the edited object, red/blue alternation by index, group colours.
COLORREF ObjectWaveColour(const PlayListEntry* object, LONG index, COLORREF wave, DWORD styles);
// The colour of a highlighted source span.
COLORREF HighlightColour(COLORREF wave, bool grey);

// A background colour turned into its grey: (r + g + b) / 3 in each part.
COLORREF GreyOf(COLORREF colour);
