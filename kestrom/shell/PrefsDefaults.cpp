/*
 * Brings the preferences block up to date at start and answers questions about it for the rest of
 * the program. PrefsDefaults works on the shared block from PrefsBlock: a version byte of 0 gets
 * the display and key defaults, then each later step runs if the version is low enough and raises
 * it. The colour table is rebuilt when its check fails, and the audio defaults come last. The
 * colour, language and redraw functions read the same block, so their results depend on these
 * steps having run.
 */
#include "kestrom/shell/PrefsDefaults.h"

#include "kestrom/engine/EngineOutput.h"

#include <cstring>

#include "host/user/Paint.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/DriverLists.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/SongBlock.h"

namespace {

// 0 until PrefsDefaults has run.
int gVersionSeen = 0;
uint32_t gAudioOptions = 0;

void SetEntry(uint8_t* block, int entry, const uint32_t c[3]) {
  uint8_t* e = block + PrefsField::ColorTable + 6 * entry;
  for (int i = 0; i < 3; ++i) Put16(e + 2 * i, static_cast<uint16_t>(c[i]));
}

// Bit 4 of the option byte suppresses the redraw; the result tells the caller whether one was
// requested. The windows are invalidated without erasing their background.
bool RedrawUnless(int field) {
  if (PrefsBlock()[field] & 0x10) return false;
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) InvalidateRect(w->window, nullptr, FALSE);
  PostUpdateEx(281, nullptr, -1, nullptr, nullptr);
  return true;
}

}  // namespace

int PrefsVersionSeen() { return gVersionSeen; }
uint32_t& AudioOptionFlags() { return gAudioOptions; }

// A table passes only if entry 0 holds the marker and some byte from entry 37 on is set. One
// filled no further than entry 36 is therefore rejected and rebuilt.
bool ColorTableValid(const uint8_t* block) {
  const uint8_t* t = block + PrefsField::ColorTable;
  for (int i = 0; i < 3; ++i)
    if (GetU16(t + 2 * i) != 0xFFFE) return false;
  for (int i = 37 * 6; i < kColorEntries * 6; ++i)
    if (t[i]) return true;
  return false;
}

// Entries 1 to 24 are the full hues, starting at red; each also yields a light, a pale and a dark
// variant 24, 48 and 72 entries further on.
void BuildColorTable(uint8_t* block) {
  const uint32_t marker[3] = {0xFFFE, 0xFFFE, 0xFFFE};
  SetEntry(block, 0, marker);
  int32_t c[3] = {65535, 0, 0};
  for (int entry = 1; entry <= 24; ++entry) {
    const uint32_t hue[3] = {static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), static_cast<uint32_t>(c[2])};
    SetEntry(block, entry, hue);
    uint32_t light[3], pale[3], dark[3];
    for (int i = 0; i < 3; ++i) {
      // A full channel (65535) gives light 65535, pale 41778 and dark 26214; an empty one gives
      // 43690, 28671 and 0.
      light[i] = (hue[i] + 0x1FFFF) / 3;
      pale[i] = hue[i] / 5 + 0x6FFF;
      dark[i] = 4 * hue[i] / 10;
    }
    SetEntry(block, entry + 24, light);
    SetEntry(block, entry + 48, pale);
    SetEntry(block, entry + 72, dark);
    // The next hue: one channel rises; once it is full the one before falls.
    const int rise = entry <= 8 ? 2 : entry <= 16 ? 1 : 0;
    const int fall = entry <= 8 ? 0 : entry <= 16 ? 2 : 1;
    // From red, blue reaches 65532 at entry 5. The next step overflows, so entry 6 has blue held
    // at 65535 and red down to 49152.
    c[rise] += 0x3FFF;
    if (c[rise] > 65535) {
      c[rise] = 65535;
      c[fall] -= 0x3FFF;
      if (c[fall] < 0) c[fall] = 0;
    }
  }
}

void ColorTableEntry(const uint8_t* block, int entry, uint16_t rgb[3]) {
  const uint8_t* e = block + PrefsField::ColorTable + 6 * (entry & 0x7F);
  for (int i = 0; i < 3; ++i) rgb[i] = GetU16(e + 2 * i);
}

void SetColorTableEntry(uint8_t* block, int entry, const uint16_t rgb[3]) {
  uint8_t* e = block + PrefsField::ColorTable + 6 * (entry & 0x7F);
  for (int i = 0; i < 3; ++i) Put16(e + 2 * i, rgb[i]);
}

// Bits 8 to 14 of the word select the entry, and the high byte of each channel is kept. In a
// freshly built table, 0x0600 selects entry 6 and gives 192, 0, 255.
COLORREF ColorWordRgb(int32_t word) {
  uint16_t rgb[3];
  ColorTableEntry(PrefsBlock(), (word >> 8) & 0x7F, rgb);
  return RGB(rgb[0] >> 8, rgb[1] >> 8, rgb[2] >> 8);
}

// Leaves the version at 1, so PrefsDefaults goes on to apply its upgrade steps to a new block as
// well.
void DisplayDefaults() {
  uint8_t* b = PrefsBlock();
  b[PrefsField::Version] = 1;
  b[PrefsField::Byte326] = 1;
  b[PrefsField::Byte338] = 1;
  Put16(b + PrefsField::Word328, 1);
  Put16(b + PrefsField::Word332, 1);
  b[PrefsField::Options336] |= 0x01;
}

// Byte 3 of a driver settings block: even, 2..24.
void NormaliseTrackCount(uint8_t* block) {
  int t = block[3];
  // Odd counts round up before the limits apply: 7 becomes 8, 0 becomes 2, and 255 becomes 256,
  // which still fits the int and is cut to 24.
  t += t & 1;
  block[3] = static_cast<uint8_t>(t <= 1 ? 2 : t > 24 ? 24 : t);
}

void AudioPrefsDefaults() {
  uint8_t* b = PrefsBlock();
  if (b[8784] == 0) b[8784] = 0x84;
  b[8820] |= 0x01;
  // The question appears only while bit 6 is set; answer 2, the Enable button, clears it.
  if (b[PrefsField::Byte342] & 0x40 &&
      AlertBox(1, "[1][Warning!|Calibration is disabled by|manual tempo correction.][Ok|Enable]") == 2) {
    b[PrefsField::Byte342] &= static_cast<uint8_t>(~0x40);
  }
  b[384] |= 0x20;
  if (b[PrefsField::Version] < 7) b[8785] = 1;
  auto fresh = [](uint8_t* block) {
    block[0] = 0x50;
    block[1] = 0;
    block[2] = 50;
    block[3] = 24;
  };
  // Bits 4 and 6 of byte 8756 record that the two driver blocks have been filled. Blocks already
  // marked keep their settings, apart from the track count being normalised.
  if (!(b[8756] & 0x10)) {
    fresh(b + kPrefsAsioBlock);
    SetChosenDriverName(kKindAsio, "");
  }
  NormaliseTrackCount(b + kPrefsAsioBlock);
  LoadAsioDriverList();
  if (!(b[8756] & 0x40)) {
    fresh(b + kPrefsPcAvBlock);
    for (int i = 4; i < 8; ++i) b[kPrefsPcAvBlock + i] = 0;
  }
  NormaliseTrackCount(b + kPrefsPcAvBlock);
  LoadOrvuDriverList(1);
  // Set last, because the tests above must still see the old bits.
  b[8756] |= 0x51;
}

void PrefsDefaults() {
  uint8_t* b = PrefsBlock();
  // A reference into the block, so each assignment below is stored at once and decides which later
  // steps run.
  uint8_t& version = b[PrefsField::Version];
  if (version == 0) {
    DisplayDefaults();
    LoadDefaultKeyCommands();
    // The MIDI reset sends the controllers a stop leaves behind; a Stop
    // while stopped sends it only when the Reset Messages page asks.
    b[kPrefsResetMessages] = kDefaultResetMessages;
  } else if (b[PrefsField::Keys + 6 * 7] == 0) {
    std::memcpy(b + PrefsField::Keys + 6 * 7, b + PrefsField::Keys, 6);
  }
  if (version < 4) Put16(b + PrefsField::Word388, 0);
  if (version < 5) version = 5;
  // A zero at 349 counts as unset and resets both byte pairs to 0 and 255.
  if (b[349] == 0) {
    b[348] = 0;
    b[352] = 0;
    b[349] = 255;
    b[353] = 255;
  }
  if (!ColorTableValid(b)) BuildColorTable(b);
  if (version < 7) {
    b[PrefsField::Options337] |= 0x90;
    version = 7;
  }
  if (version < 8) {
    b[PrefsField::Byte8740] = 1;
    b[PrefsField::Byte342] |= 0x80;
    gAudioOptions |= 0x80;
    version = 9;
  }
  if (version < 9) version = 9;
  // Taken between the upgrade steps: blocks older than 9 report 9, while a block already at 14 or
  // 15 reports its own number.
  gVersionSeen = version;
  if (version < 14) {
    version = 14;
    b[13156] = 127;
    b[13157] = 127;
    b[13158] = 31;
  }
  if (b[PrefsField::Byte13169] == 0) b[PrefsField::Byte13169] = 1;
  if (version < 15) {
    version = 15;
    // Must follow the key handling above, since it replaces the start of the key table; memmove
    // also copes with overlapping ranges.
    std::memmove(b + PrefsField::Keys, b + PrefsField::OldKeys, kPrefsOldKeysSize);
  }
  AudioPrefsDefaults();
}

void ForeColorPalette(int32_t word) {
  uint16_t rgb[3];
  ColorTableEntry(PrefsBlock(), (word >> 8) & 0x7F, rgb);
  const RGBColor c{rgb[0], rgb[1], rgb[2]};
  RGBForeColor(&c);
}

void BackColorPalette(int32_t word) {
  uint16_t rgb[3];
  ColorTableEntry(PrefsBlock(), (word >> 8) & 0x7F, rgb);
  const RGBColor c{rgb[0], rgb[1], rgb[2]};
  RGBBackColor(&c);
}

// Also repairs the stored byte: zero or a negative value is overwritten with 1.
int CurrentLanguage() {
  int8_t& language = PrefsLanguageByte();
  if (language <= 0) language = 1;
  return language;
}

// Only shows the message and stores nothing; codes 4 and 10 get the text about a 2 byte font.
void LanguageChanged(int language) {
  if (language == 4 || language == 10)
    AlertBox(1, "[1][Please reboot ^P to activate new language.|The selected language requires a specific 2 byte "
                "font.][OK]");
  else
    AlertBox(1, "[1][Please reboot ^P|to activate new language.][OK]");
}

// Bit 6 of the option byte turns the suffix off, and the name comes back unchanged.
std::string AppendSuffixIfAllowed(const std::string& name, const std::string& suffix) {
  if (PrefsBlock()[PrefsField::Options337] & 0x40) return name;
  return name + suffix;
}

bool RedrawAfterOption() { return RedrawUnless(PrefsField::Options339); }
bool RedrawAfterOption2() { return RedrawUnless(PrefsField::Options325); }
