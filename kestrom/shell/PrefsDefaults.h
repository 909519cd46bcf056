// The preferences block's defaults and upgrades: a block read from an older
// file, or none, is brought up to layout version 15; the default colour
// table; the language byte and the option bits that other parts read.
#pragma once

#include "host/base/Types.h"

#include <cstdint>
#include <string>

namespace PrefsField {
enum : int {
  Version = 324,
  Options325 = 325,
  Byte326 = 326,
  Word328 = 328,
  Word332 = 332,
  Options336 = 336,
  Options337 = 337,
  Byte338 = 338,
  Options339 = 339,
  Byte342 = 342,
  Bounds348 = 348,
  Word388 = 388,
  OldKeys = 438,
  ColorTable = 7454,
  Byte8740 = 8740,
  Language = 8848,
  Bytes13156 = 13156,
  Byte13169 = 13169,
  Keys = 13170,
};
}  // namespace PrefsField
constexpr int kPrefsVersion = 15;
constexpr int kColorEntries = 128;

// Completes and upgrades the preferences block.
void PrefsDefaults();
// The audio part: driver settings blocks, driver lists, record options.
void AudioPrefsDefaults();
// Byte 3 of a driver settings block made even and 2..24.
void NormaliseTrackCount(uint8_t* block);
// The values of a new block: version 1, the display fields 326, 328, 332
// and 338 set to 1 and bit 0 of byte 336.
void DisplayDefaults();
// The version the block had reached before the key table moved (the
// engine's copy).
int PrefsVersionSeen();
// The audio engine's option flags (bit 0x80 set by the version 8 upgrade).
uint32_t& AudioOptionFlags();
// Rebuilds the colour table of the block when it is missing or blank.
bool ColorTableValid(const uint8_t* block);
void BuildColorTable(uint8_t* block);
// Entry i of the table: red, green, blue.
void ColorTableEntry(const uint8_t* block, int entry, uint16_t rgb[3]);
void SetColorTableEntry(uint8_t* block, int entry, const uint16_t rgb[3]);
// The table entry of a colour word as a screen colour (8 bits a channel).
COLORREF ColorWordRgb(int32_t colorWord);
// The port's fore or back colour from entry (word >> 8) & 0x7F.
void ForeColorPalette(int32_t colorWord);
void BackColorPalette(int32_t colorWord);
// The language byte, at least 1 (stored back as 1 when it was 0 or less).
int CurrentLanguage();
// The alert after a change of the program language.
void LanguageChanged(int language);
// Appends the copy suffix unless option bit 0x40 of byte 337 forbids it.
std::string AppendSuffixIfAllowed(const std::string& name, const std::string& suffix);
// Redraw all views after an option change of the first (339) or second
// (325) kind unless the option's bit 4 is set; true when it redrew.
bool RedrawAfterOption();
bool RedrawAfterOption2();
