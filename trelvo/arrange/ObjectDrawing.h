// The object drawing words of the arrangement (draw modes 1 to 4), the
// drawing sizes derived from them, and the drawing of a virtual project's
// objects: each one's background and waveform through the painter, then
// its frame.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"

// Words 0 and 1 are the settings "ObjectDef1" and "ObjectDef2"; 2 and 3 are
// derived from them.
extern DWORD g_ObjectDefWords[4];
// The draw-mode extras of each mode ("DrawModeDef2_1", "DrawModeDef2_2";
// modes 2 and 3 keep bit 0x2 of theirs).
extern DWORD g_DrawModeExtras[4];
extern LONG g_ObjectSizeSets[4][4];

// Draw modes 3 and 4 from modes 1 and 2: (word AND 0x1240B400) OR 0x60010001.
void DeriveAltDrawModes();
// For each word: sizes 8, 10, 8, 12 with bit 0x80000, else 5, 7, 5, 7.
void DeriveObjectSizeSets();

struct ProjektInfo;

// Draw-mode flags read by the project drawing.
enum : DWORD {
  DMF_DRAW_SAMPLES = 0x1,
  DMF_BACKGROUND = 0x10,
  DMF_HALVE = 0x20,
  DMF_OBJECT_NAME = 0x2,
  DMF_PROJECT_NAME = 0x4,
  DMF_GROUP_NUMBER = 0x8,
  DMF_HEADERS = 0x40,  // track headers are shown
  DMF_VERTICAL = 0x80,
  DMF_FIXED_WIDTH = 0x100,
  DMF_PEAK_METERS = 0x200,  // peak meters in the track headers
  DMF_WIDE_GAPS = 0x1000,
  DMF_SEPARATE_STEREO = 0x2000,
  DMF_NO_PROPERTIES = 0x4000,  // "Object Properties" off
  DMF_NO_FRAME = 0x10000,
  DMF_TRANSPARENT = 0x100000,
  DMF_ENVELOPE_ONLY = 0x200000,
  DMF_RED_BLUE = 0x400000,
  DMF_NO_FADE_SCALING = 0x800000,
  DMF_INTERLEAVED = 0x1000000,
  DMF_GROUP_COLOURS = 0x2000000,
  DMF_HIGHLIGHT_CROSSFADES = 0x4000000,
  DMF_NO_ARRANGEMENT_TEXT = 0x40000000,
};
enum : DWORD { DMX_DRAW_ENVELOPE = 0x2 };

// The project's draw mode (0 to 3): its own mode, plus two for a VIP that
// stands for one wave project (a mode of 2 or 3 held by the project itself
// stands as it is).
LONG ProjectDrawMode(const ProjektInfo* project);
DWORD DrawModeFlags(const ProjektInfo* project);
DWORD DrawModeExtras(const ProjektInfo* project);
// The waveform painter's styles (WP_...) of the project's draw mode.
DWORD PainterStyles(const ProjektInfo* project);

struct DisplayInfo;
struct DrawRequest;
struct PlayListEntry;
struct SampleInfo;

// The objects of a virtual project's track in its lane `di`, in list order,
// after their drawn ends and crossfades are brought up to date. One scratch
// wave project with the arrangement's draw mode serves all their paints.
// Returns the objects painted.
int DrawTrackObjects(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, HDC dc, BOOL grid, BOOL labels,
                     BOOL marks, DrawRequest* request);
// One object: skipped when it lies outside the section or has no source;
// else its background and the waveform of its source span (through
// DrawTrack on the scratch project), then its frame. Returns whether it
// was painted.
bool DrawArrangementObject(ProjektInfo* project, SampleInfo* track, LONG index, PlayListEntry* object,
                           PlayListEntry* next, ProjektInfo* scratch, HDC dc, DisplayInfo* di, DrawRequest* request,
                           BOOL marks, BOOL labels);
// The 3D frame of an object from `start` to `right` (samples): white left
// and top edges, black right and bottom edges, and a dotted grey line at
// `anchor` (0: none).
void DrawObjectFrame(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, const PlayListEntry* object,
                     HDC dc, LONG start, LONG right, LONG anchor, LONG level);

// The program's label font and small label font.
HFONT GetLabelFont(bool small);

// Label text options.
enum : DWORD {
  LT_SHADOW_LIGHTER = 0x1,  // shadow lightened, text darkened
  LT_SWAP = 0x2,            // text and shadow colours exchanged
  LT_SHADOW_SAME = 0x4,     // shadow in the colour itself, text darkened
  LT_SHADOW_ONLY = 0x8,
  LT_SMALL = 0x10,
  LT_RIGHT = 0x20,
  LT_CENTRE = 0x40,
  LT_OPAQUE = 0x80,
};
// A label: the text shortened from its end until it is narrower than
// `maxWidth`, drawn twice (shadow at x+1, y+1, then the text). Returns the
// extent drawn.
SIZE DrawLabelText(const ProjektInfo* project, HDC dc, LONG x, LONG y, const char* text, LONG maxWidth,
                   COLORREF colour, DWORD options, COLORREF background);
// A text shortened the same way, drawn transparently in one colour;
// LT_CENTRE centres it in x .. x + maxWidth, y .. y + height. Returns its
// width.
LONG DrawClippedText(const ProjektInfo* project, HDC dc, LONG x, LONG y, const char* text, LONG maxWidth, LONG height,
                     COLORREF colour, DWORD options);

// The label line of an object: its parts in order, each with its opaque
// background colour; the name only where the label's height fits the lane.
constexpr COLORREF kNameLabelColour = 0xE1FFFF;
constexpr COLORREF kPropertyLabelColour = 0xFFF0F0;
// The label line lies this far above the lane's bottom.
constexpr LONG kLabelLineOffset = 14;
struct ObjectLabelPart {
  std::string text;
  COLORREF background;
  bool needsHeight;
  LONG gap;  // pixels after the previous part
};
std::vector<ObjectLabelPart> ObjectLabelParts(const ProjektInfo* project, const PlayListEntry* object);
// The parts that fit between the fade-in end and the right edge, in order;
// none in a lane of 10 pixels or less. Returns the parts drawn.
// The end mark of a red end-mark object: a white 12 x 12 square at its
// top right corner (right: the object's right edge) holding a red disc of
// 8 pixels outlined in black.
void DrawRedEndMark(const ProjektInfo* project, HDC dc, LONG right, LONG top);
int DrawObjectLabels(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, const PlayListEntry* object,
                     HDC dc, LONG right, BOOL labels);
// The top line between the fades and the fade slopes, each cut at the
// section's edges.
void DrawObjectFades(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, HDC dc,
                     const PlayListEntry* object);
