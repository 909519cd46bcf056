// Colours of the drawing port as RGB records: which records are current for
// the fore, back and label text colour (kept in the port so that they are
// applied again when a window's port is selected), three nine-slot stacks to
// save and restore them, the standard and value-field colour sets, and a
// darkness test for choosing readable text on a coloured background.
#pragma once

#include <cstdint>

#include "kestrom/platform/DrawingPort.h"

// Fixed colour records.
extern const RGBColor kValueFieldFore;
extern const RGBColor kLabelColor;
extern const RGBColor kShadowColor;
extern const RGBColor kGreyBack;
extern const RGBColor kLightGreyBack;
extern const RGBColor kLightYellowBack;
extern const RGBColor kSongStateRed;
extern const RGBColor kSongStateYellow;
extern const RGBColor kSongStateBlue;
extern const RGBColor kSongStateText;

// The colour sets filled at start-up: standard fore and back, the
// alternative set (two backs, two fores) and the value-field back colour.
struct ColorSets {
  RGBColor standardFore{0, 0, 0};
  RGBColor standardBack{0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor standardText{0, 0, 0};
  RGBColor altFore[2]{{0xFFFF, 0xFFFF, 0xFFFF}, {0xFF00, 0xDE00, 0x3200}};
  RGBColor altBack[2]{{0x4000, 0x4800, 0x5800}, {0x2800, 0x3000, 0x4000}};
  RGBColor altText{0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor valueFieldBack{0x1800, 0x2400, 0x3C00};
};
ColorSets& StandardColorSets();
// The palette of colour indexes 1 .. 127 (bits 8-14 of object values).
const RGBColor* PaletteColor(int index);

// Set, colours are remembered but not applied to the device.
uint8_t& ColorLock();

const RGBColor* SetForeRGB(const RGBColor* rgb);
const RGBColor* SetBackRGB(const RGBColor* rgb);
void ReapplyColors();
void SetTextColorRecord(const RGBColor* rgb);
void SetColorsRGB(const RGBColor* fore, const RGBColor* back);
void SetColorsRGB3(const RGBColor* fore, const RGBColor* back, const RGBColor* text);

void PushForeColor();
void PopForeColor();
void RestoreForeColor();
void PushBackColor();
void PopBackColor();
void RestoreBackColor();
void PushTextColor();
void PopTextColor();
void RestoreTextColor();
void PushColors();
void PopColors();
void PopColors2();
void RestoreColors();
void PushTextColors();
void PopTextColors();
void PushDefaultColors();
void DefaultColors();
void DefaultColorsEx(int flag);
void ValueFieldColors();
void ValueFieldColors2();
void ValueFieldColors3();
void ColorsByMode(int mode);
void GetColorSet(int alternative, const RGBColor** fore, const RGBColor** back, const RGBColor** text);
void PickColors(int backFlag, int foreFlag);
// The state flags of the current song (bit 0 red, 1 yellow, 2 blue).
int (*&SongStateSource())();
void SongStateColors();
void BackGrey();
void BackLightGrey();
void ForeValueField();
bool IsDarkColor(const RGBColor* rgb);
bool IsDarkColorIndex(int32_t value);

namespace kestrom::test {
// The push count of the fore, back or text stack (0, 1, 2).
int ColorStackCount(int stack);
}
