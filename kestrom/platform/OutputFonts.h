// Field fonts and output fonts. The eight field fonts are made at start-up
// from built-in descriptions and give the cell metrics of font numbers 0 to
// 7 and the standard line height; edit fields take their fonts from them.
// Output fonts are fonts by key (font name number, justification, size in
// pixels, face bits) made on demand, cached for the rest of the run and
// measured on a private memory device context; the score's texts are drawn
// and measured with them.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "host/gdi/Fonts.h"

constexpr int kFieldFontCount = 8;

// One field font with what was measured of it.
struct FieldFontRec {
  HFONT font = nullptr;
  TEXTMETRIC metrics{};
  int16_t charWidths[64] = {};
  int cellWidth = 0;   // width of "XXXXXXXW" / 8
  int cellHeight = 0;  // height of that text
};
// The description a field font is made from (its face is cleared when the
// system would substitute another one).
const LOGFONT& FieldFontDescription(int n);
const FieldFontRec* FieldFont(int n);
// The cell height of field font 2.
int StandardLineHeight();

// Makes the eight field fonts on the frame window's DC (the screen's when
// there is no frame).
void CreateFieldFonts();
// Frees the field fonts, the output fonts and the measuring context.
void DisposeFieldFonts();

// Face bits of an output font.
constexpr int16_t kFaceBold = 1;
constexpr int16_t kFaceItalic = 2;
constexpr int16_t kFaceUnderline = 4;

struct OutputFontKey {
  int16_t fontNumber = 0;     // index into the score's font name list
  int16_t justification = 0;  // 0, 3, 6, -1 left; 1, 4 centred; 2, 5, 7 right
  int16_t size = 0;           // pixels
  int16_t face = 0;
  bool operator==(const OutputFontKey&) const = default;
};

struct OutputFontRec {
  HFONT font = nullptr;
  LOGFONT logFont{};
  OutputFontKey key;
  TEXTMETRIC metrics{};
  OutputFontRec* next = nullptr;
};

// The name of a font number of the score's font name list (null: none, the
// default face is taken); set by the score editor.
extern const char* (*OutputFontNameHook)(int fontNumber);

HFONT GetOutputFont(const OutputFontKey& key);
OutputFontRec* FindOutputFont(const OutputFontKey& key);
OutputFontRec* FindOrCreateOutputFont(const OutputFontKey& key);
// Empties the cache (also at the start and end of every print job).
void FreeOutputFonts();
int OutputFontCount();

// The memory context output fonts are measured on (made on first use).
HDC MeasureDC();
// Selects the key's font into the measuring context; its handle, null when
// it cannot be made.
HFONT SelectOutputFont(const OutputFontKey& key);
// Measures in the key's font. The rectangle is relative to the drawing
// point: top -ascent, bottom height - ascent, and horizontally by the
// justification (left 0 .. width, centred -width/2 .. width - width/2,
// right -width .. 0).
void MeasureOutputText(const OutputFontKey& key, const char* text, int length, RECT* out);
// The same in the font selected last.
void MeasureText(const char* text, int length, RECT* out);
// A text or text id, in the key's font or (null) the one selected last; 1.
int MeasureStyledText(const char* text, const OutputFontKey* key, RECT* out);
// Draws a text or text id at (x, y) in the port, justified by the key.
void DrawOutputText(int x, int y, const char* text, const OutputFontKey& key);

// Makes the font and selects it into the context; with `check`, a font for
// which the system took another face is dropped again (null).
HFONT CreateCheckedFont(HDC dc, const LOGFONT* logFont, bool check);

// The raster operation the port draws bitmaps and output texts with
// (normally SRCCOPY; 0x00990066 draws them inverting).
DWORD& PortBlitRop();

// ---- The "Text Font" command ----------------------------------------------------------

// What the command needs of the score editor: the style of its current
// text (false: none), the number of a face in its font name list (-1: not
// there), an undo step by name (1: refused, nothing may change), the style
// given to the selected text objects, and the view told of the change
// (update 1051). Unset entries mean no score: the command does nothing.
struct ScoreTextFontHooks {
  bool (*currentStyle)(OutputFontKey* key) = nullptr;
  int (*fontNumberOfFace)(const char* face) = nullptr;
  int (*beginUndo)(const char* label) = nullptr;
  void (*applyStyle)(const OutputFontKey& key) = nullptr;
  void (*updateView)(int message) = nullptr;
};
ScoreTextFontHooks& ScoreTextFonts();
constexpr int kTextFontUpdate = 1051;

// Asks for a font (4 to 40 points) starting from the current text's font
// when the cache has it, and gives it to the selected texts under the undo
// step "Text Font". True when a font was applied.
bool ChooseTextFont();
