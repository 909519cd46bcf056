// Numbers, notes, controller names, tempos and list choices as the
// sequencer shows them: in fixed character cells of the field font, so that
// columns line up and a value is redrawn in place. Unused leading positions
// of a number hold the fill character 0xA0, which cell drawing treats as an
// empty cell. DrawEventValue draws any value in the form that a one-byte
// display type selects.
#pragma once

#include <cstdint>
#include <string>

constexpr uint8_t kCellFill = 0xA0;
constexpr int32_t kNoMatch = -47114711;

// ---- Formatting state ---------------------------------------------------------

uint8_t& NumPadChar();
int16_t& NumPadCount();
int16_t& AutoNumWidth();
// What 0 shows in display types 0 to 7 (a blank: the field stays empty).
const char*& ZeroText();
int16_t& ItemWidthOverride();
int32_t& LastItemResult();
// Bit value 8: note names start an octave higher (note 60 is C4).
uint8_t& NoteNamingPreference();
// 1 integer beats per minute, 2 frames per click in eighths, 3 frames per
// click with decimals, other values beats per minute with decimals.
uint8_t& TempoDisplayPreference();
// Tempos erase nine cells before they are drawn.
bool& EraseBeforeDraw();
// Display type 232 shows hexadecimal (set by the row being drawn).
bool& HexDisplay();

// ---- Number writers (no terminator unless said; past the last character) -------

char* NumToText(char* buffer, int32_t value, int16_t count);
char* NumToTextFill(char* buffer, int32_t value, int16_t count, char fill);
char* NumToTextPad(char* buffer, int32_t value, int16_t count);
char* NumToTextWidthChar(char* buffer, int32_t value, char widthChar);
char* NumToTextCount(char* buffer, int32_t value, int16_t count);
char* HexByteText(char* buffer, int32_t value, int marker);
// Terminated.
char* FixedPointText(char* buffer, int32_t value, int point);
char* FormatFraction(char* buffer, int32_t value, int32_t divisor);
char* TempoText(char* buffer, int32_t tempo);
int32_t TempoToFramesPerClick(int32_t tempo);

// ---- Names ----------------------------------------------------------------------

// The 4-character cell of a note (with the octave preference unless `fromC2`);
// notes past the table give "~".
std::string NoteName(int note, bool fromC2 = false);
// The standard 14-character name of a controller number: a blank and the
// name, or "Ctrl" and the number right-aligned before a final blank.
std::string ControllerName(int controller);
// The bare name of a controller 0..127, or null when the table has none.
const char* ControllerNameText(int controller);
// The name of an event's controller as the event's instrument gives it.
std::string GetControllerName(int32_t instrument, const uint8_t* event);
std::string ManufacturerName(int id);

// ---- List texts -----------------------------------------------------------------

// The item of a list text: a cell table (first character not 0) of |width|
// characters a cell, or a list of items each ending in 0 after a leading 0.
// Sets the width; an index outside a cell table is clamped to it.
const char* TextItem(int index, int* width, const char* text);
void DrawTextItem(int index, int width, const char* listText, int x, int y);
void DrawTextItemPlain(int index, int width, const char* listText, int x, int y);
// The list text of a display type 256 .. 2047 (null: none), its width and
// item count.
struct ListTextGroup {
  const char* text = nullptr;
  int width = 0;
  int items = 0;
};
ListTextGroup ListTextOfType(int type);
int CopyTextItem(int index, int* type, char* dest);
// Copies up to the next "|": a single marker is dropped, a doubled one copied
// once, and with "&" a group "(&X)" is dropped whole; at most n - 1 source
// characters. Returns where copying stopped in the source.
const char* GetBarSeparatedField(char* dest, const char* source, char marker, int n);

// ---- Display types --------------------------------------------------------------

// The cells a value shows in (0xA0 for an erased cell); what DrawEventValue
// draws. Empty for types that draw nothing.
std::string EventValueText(int32_t value, int32_t type);
void DrawEventValue(int32_t value, int32_t type, int x, int y);
// The icon of an object type (display type 215).
void (*&TypeIconDrawer())(int type, int x, int y);

// ---- Matching typed text ------------------------------------------------------

int CompareTextN(const char* a, const char* b, int n);
// Whether either text of the last CompareTextN ended before n characters.
bool CompareTextEnded();
bool TextBetween(const char* text, const char* lower, const char* upper, int n);
int MatchScore(const char* typed, const char* candidate, int n);
// The first value of [minimum, maximum] whose text matches best, or kNoMatch.
typedef std::string (*ValueTextFunction)(int32_t value);
int32_t FindBestMatch(const char* typed, int32_t minimum, int32_t maximum, ValueTextFunction text);
struct ParamDesc;
int32_t FindBestListItem(const char* typed, const ParamDesc* field);
