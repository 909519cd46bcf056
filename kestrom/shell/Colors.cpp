/*
 * Keeps the current fore, back and text colour as pointers to records in the selected port, and
 * passes fore and back on to the device while a window port is current and the lock is clear. The
 * named colour sets choose records and hand them to SetForeRGB and SetBackRGB. Because a port
 * keeps pointers, not copies, a record must outlive its use there. The three stacks are shared by
 * all ports, so a push and its pop belong under the same selected port.
 */
#include "kestrom/shell/Colors.h"

#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/PrefsDefaults.h"

const RGBColor kValueFieldFore{0xFF00, 0xDE00, 0x3200};
const RGBColor kLabelColor{0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kShadowColor{0xDF00, 0xE200, 0xE800};
const RGBColor kGreyBack{0xA000, 0xA000, 0xA000};
const RGBColor kLightGreyBack{0xC000, 0xC000, 0xC000};
const RGBColor kLightYellowBack{0xFFFF, 0xFFFF, 0xE400};
const RGBColor kSongStateRed{0xE800, 0x6C00, 0x7600};
const RGBColor kSongStateYellow{0xFF00, 0xE700, 0x8C00};
const RGBColor kSongStateBlue{0x6300, 0x9D00, 0xFF00};
const RGBColor kSongStateText{0x3000, 0x3000, 0x3000};

namespace {

ColorSets gSets;
uint8_t gLock = 0;

// Slots 1 .. 9 are used; slot 0 stays null.
struct ColorStack {
  // Counts pushes past the ninth too, though these save nothing, so that nested pops still pair up
  // with their pushes.
  int count = 0;
  const RGBColor* slots[10] = {};
};
ColorStack gStacks[3];
enum { kFore, kBack, kText };

int (*gSongState)() = nullptr;

bool WindowPortCurrent() { return Port().dc != nullptr; }

// A null record leaves the last device colour in place.
void ApplyFore(const RGBColor* rgb) {
  if (rgb && WindowPortCurrent() && !gLock) RGBForeColor(rgb);
}
void ApplyBack(const RGBColor* rgb) {
  if (rgb && WindowPortCurrent() && !gLock) RGBBackColor(rgb);
}

const RGBColor*& Current(int stack) {
  PortState& p = ThePort();
  return stack == kFore ? p.foreColor : stack == kBack ? p.backColor : p.textColor;
}

void Push(int stack) {
  ColorStack& s = gStacks[stack];
  ++s.count;
  if (s.count <= 9) s.slots[s.count] = Current(stack);
}

// Puts the top record back without removing it. With ten or more pushes the top was not saved and
// the port stays unchanged; with none, slot 0 makes the current record null.
void Restore(int stack) {
  ColorStack& s = gStacks[stack];
  if (s.count > 9) return;
  const RGBColor* rgb = s.slots[s.count];
  Current(stack) = rgb;
  if (stack == kFore) ApplyFore(rgb);
  if (stack == kBack) ApplyBack(rgb);
}

void Pop(int stack) {
  Restore(stack);
  ColorStack& s = gStacks[stack];
  if (s.count > 0) --s.count;
}

const RGBColor* Palette() {
  static RGBColor palette[128];
  static bool filled = false;
  if (!filled) {
    filled = true;
    // Six hues at seven levels, then greys.
    for (int i = 1; i < 128; ++i) {
      if (i > 84) {
        // Index 85 gives 0 (black) and 127 gives 42 * 65535 / 42 = 65535 (white).
        const uint16_t v = static_cast<uint16_t>((i - 85) * 65535 / 42);
        palette[i] = {v, v, v};
        continue;
      }
      // Index 9 has hue 2 and level 1: green is hi, 0x4C00, while red and blue are lo, 0x0A00.
      const int hue = (i - 1) % 6, level = (i - 1) / 6;
      const uint16_t hi = static_cast<uint16_t>(0x4000 + level * 0x0C00), lo = static_cast<uint16_t>(level * 0x0A00);
      const uint16_t c[3] = {hue == 0 || hue == 1 || hue == 5 ? hi : lo, hue >= 1 && hue <= 3 ? hi : lo,
                             hue >= 3 ? hi : lo};
      palette[i] = {c[0], c[1], c[2]};
    }
  }
  return palette;
}

}  // namespace

ColorSets& StandardColorSets() { return gSets; }
const RGBColor* PaletteColor(int index) {
  if (index < 1 || index > 127) return nullptr;
  // The colour table of the preferences once it is built; the built-in
  // palette before.
  static RGBColor entry[128];
  const uint8_t* block = PrefsBlock();
  if (ColorTableValid(block)) {
    uint16_t rgb[3];
    ColorTableEntry(block, index, rgb);
    // There is one static entry per index, so pointers to different colours can be held at once; a
    // later call for the same index refreshes the entry in place.
    entry[index] = RGBColor{rgb[0], rgb[1], rgb[2]};
    return &entry[index];
  }
  return &Palette()[index];
}
uint8_t& ColorLock() { return gLock; }

const RGBColor* SetForeRGB(const RGBColor* rgb) {
  ThePort().foreColor = rgb;
  ApplyFore(rgb);
  return rgb;
}

const RGBColor* SetBackRGB(const RGBColor* rgb) {
  ThePort().backColor = rgb;
  ApplyBack(rgb);
  return rgb;
}

void ReapplyColors() {
  const PortState& p = ThePort();
  // Both records must be present: with one of them null neither colour is applied.
  if (!WindowPortCurrent() || gLock || !p.foreColor || !p.backColor) return;
  RGBForeColor(p.foreColor);
  RGBBackColor(p.backColor);
}

void SetTextColorRecord(const RGBColor* rgb) { ThePort().textColor = rgb; }

void SetColorsRGB(const RGBColor* fore, const RGBColor* back) {
  SetForeRGB(fore);
  SetBackRGB(back);
}

void SetColorsRGB3(const RGBColor* fore, const RGBColor* back, const RGBColor* text) {
  SetColorsRGB(fore, back);
  SetTextColorRecord(text);
}

void PushForeColor() { Push(kFore); }
void PopForeColor() { Pop(kFore); }
void RestoreForeColor() { Restore(kFore); }
void PushBackColor() { Push(kBack); }
void PopBackColor() { Pop(kBack); }
void RestoreBackColor() { Restore(kBack); }
void PushTextColor() { Push(kText); }
void PopTextColor() { Pop(kText); }
void RestoreTextColor() { Restore(kText); }

void PushColors() {
  PushForeColor();
  PushBackColor();
}
void PopColors() {
  PopForeColor();
  PopBackColor();
}
void PopColors2() { PopColors(); }
void RestoreColors() {
  RestoreForeColor();
  RestoreBackColor();
}
void PushTextColors() {
  PushColors();
  PushTextColor();
}
void PopTextColors() {
  PopColors();
  PopTextColor();
}

void PushDefaultColors() {
  PushColors();
  DefaultColors();
}

void DefaultColors() { DefaultColorsEx(0); }

void DefaultColorsEx(int flag) {
  if (flag)
    SetColorsRGB(&kValueFieldFore, &gSets.valueFieldBack);
  else
    SetColorsRGB(&gSets.standardFore, &gSets.standardBack);
}

void ValueFieldColors() {
  SetBackRGB(&gSets.valueFieldBack);
  SetForeRGB(&kValueFieldFore);
}
void ValueFieldColors2() { ValueFieldColors(); }

void ValueFieldColors3() {
  SetColorsRGB3(&kValueFieldFore, &gSets.valueFieldBack, &kLabelColor);
}

void ColorsByMode(int mode) {
  if (mode == 2)
    SetColorsRGB(&gSets.valueFieldBack, &kLightYellowBack);
  else
    DefaultColors();
}

void GetColorSet(int alternative, const RGBColor** fore, const RGBColor** back, const RGBColor** text) {
  if (fore) *fore = alternative ? &gSets.altFore[0] : &gSets.standardFore;
  if (back) *back = alternative ? &gSets.altBack[0] : &gSets.standardBack;
  if (text) *text = alternative ? &gSets.altText : &gSets.standardText;
}

void PickColors(int backFlag, int foreFlag) {
  SetBackRGB(&gSets.altBack[backFlag ? 1 : 0]);
  SetForeRGB(&gSets.altFore[foreFlag ? 1 : 0]);
}

int (*&SongStateSource())() { return gSongState; }

void SongStateColors() {
  const int state = gSongState ? gSongState() : 0;
  // The lowest set bit wins: a state of 6 gives yellow, as bit 1 is tested before bit 2. Without a
  // source the state is 0 and the default colours are used.
  const RGBColor* back = state & 1 ? &kSongStateRed : state & 2 ? &kSongStateYellow : state & 4 ? &kSongStateBlue : nullptr;
  if (back)
    SetColorsRGB(&kSongStateText, back);
  else
    DefaultColors();
}

void BackGrey() {
  // The port's record is left alone, so ReapplyColors brings the recorded back colour again.
  if (WindowPortCurrent()) RGBBackColor(&kGreyBack);
}
void BackLightGrey() {
  if (WindowPortCurrent()) RGBBackColor(&kLightGreyBack);
}
void ForeValueField() {
  if (WindowPortCurrent()) RGBForeColor(&kValueFieldFore);
}

bool IsDarkColor(const RGBColor* rgb) {
  if (!rgb) return false;
  // The weights add up to 1100, so a grey counts as dark below about 29789 of 65535. The back
  // {0x4000, 0x4800, 0x5800} gives 20224000 and is dark.
  return 325LL * rgb->red + 625LL * rgb->green + 150LL * rgb->blue < 32768000LL;
}

bool IsDarkColorIndex(int32_t value) {
  // A value of 0x5500 gives index 85. Index 0 has no palette colour and is never dark.
  const int index = (value >> 8) & 0x7F;
  return index != 0 && IsDarkColor(PaletteColor(index));
}

namespace kestrom::test {
int ColorStackCount(int stack) { return stack >= 0 && stack < 3 ? gStacks[stack].count : 0; }
}  // namespace kestrom::test
