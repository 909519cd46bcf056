/*
 * Turns song values into text of fixed cell width, and typed text back into values by scoring it
 * against those texts. DrawEventValue passes a value and its display type to EventValueText, which
 * picks a number writer, a name table or a list text; NumToText writes the padded whole numbers.
 * List texts go through TextItem, whose result must be cut to the returned width because a cell
 * has no terminator of its own. Settings and side results live in file-level variables, so a
 * setting must be in place before the formatting call and a side result read before the next one.
 */
#include "kestrom/shell/ValueFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <vector>

#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/TextDrawing.h"
#include "kestrom/song/EventRows.h"

namespace {

// NumToTextFill changes this for one call and then sets it to kCellFill, not to what it held
// before, so another value set through NumPadChar lasts only until the next such call.
uint8_t gPadChar = kCellFill;
// Fill cells written by the last NumToText; it restarts at 0 on entry, so read it before
// formatting another number.
int16_t gPadCount = 0;
int16_t gAutoWidth = 0;
// Only the pointer is kept, so the text must stay alive while it is set. Null counts as a blank.
const char* gZeroText = " ";
// 0 means no override. Another value replaces width times cellWidth as the box of the item drawers
// and stays in force until it is set back.
int16_t gItemWidth = 0;
int32_t gLastItem = 0;
uint8_t gNotePreference = 0;
uint8_t gTempoPreference = 0;
bool gEraseBeforeDraw = false;
bool gHexDisplay = false;
bool gCompareEnded = false;
void (*gTypeIcon)(int, int, int) = nullptr;

constexpr char kHex[] = "0123456789ABCDEF";
// The index is the power of ten. The last entry needs more than 32 bits, hence the 64-bit type.
constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};

// No list item may begin with this character, or TextItem would take it for the end of the list.
constexpr char kListEnd = 0x7F;

// NumToText writes no terminator, so the length comes from the returned end. Its count is reduced
// to 0..7, which gives at most eight characters.
std::string Num(int32_t v, int count) {
  char b[16];
  char* e = NumToText(b, v, static_cast<int16_t>(count));
  return std::string(b, e);
}

std::string Fills(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), static_cast<char>(kCellFill)); }

// Cells of equal width, and lists of items each ending in 0 after a leading 0.
const char* Cells(std::initializer_list<const char*> cells) {
  // The group table keeps the returned pointer, so the joined text has to outlive the call. Every
  // call adds an entry that is not released, which suits building a table once but not repeated
  // formatting.
  static std::deque<std::string> keep;  // elements never move
  std::string s;
  for (const char* c : cells) s += c;
  keep.push_back(s);
  return keep.back().c_str();
}

const char* List(std::initializer_list<const char*> items) {
  static std::deque<std::string> keep;  // elements never move
  // The leading 0 tells TextItem that this is a list and not a cell table. The items "a" and "b"
  // become 0, a, 0, b, 0, 0x7F.
  std::string s(1, '\0');
  for (const char* i : items) {
    s += i;
    s += '\0';
  }
  s += kListEnd;
  keep.push_back(s);
  return keep.back().data();
}

struct GroupEntry {
  const char* text;
  int items;  // -1: a cell table, counted from its length
};

// The key of a cell table also fixes its cell width: 256 + 64 * (width - 1) + position. Type 388
// is 256 + 2 * 64 + 4, so its cells are 3 wide; a table entered in the wrong block of 64 would be
// split at the wrong places.
const std::map<int, GroupEntry>& Groups() {
  static const std::map<int, GroupEntry> groups = [] {
    std::map<int, GroupEntry> g;
    auto cells = [&](int type, const char* text) { g[type] = {text, -1}; };
    auto list = [&](int type, std::initializer_list<const char*> items) {
      g[type] = {List(items), static_cast<int>(items.size())};
    };
    cells(256, "0123456789ABCDEF");
    cells(257, "abcdefghifjklnop");
    cells(258, "ABCDEFGHIJKLMNOP");
    cells(259, " ");
    cells(260, " ");
    cells(320, "BLABLA");
    cells(321, "  ");
    cells(322, "  On");
    // The literals are split after the fill character because a hexadecimal escape takes in the
    // digits that follow it.
    cells(323, Cells({"\xA0" "1", "\xA0" "2", "\xA0" "4", "\xA0" "8", "16", "32", "64", "96"}));
    cells(324, Cells({"bb", " b", "  ", " #", "##"}));
    cells(384, Cells({"   ", " ON"}));
    cells(385, Cells({" On", "   "}));
    cells(386, Cells({"  1", "  2", "  4", "  8", " 16", " 32", " 64"}));
    cells(387, Cells({"   ", "2/1", "3/1", "1/2"}));
    cells(388, Cells({"/\xA0" "1", "/\xA0" "2", "/\xA0" "3", "/\xA0" "4", "/\xA0" "6", "/\xA0" "8", "/12", "/16",
                      "/24", "/32", "/48", "/64", "/96", "192"}));
    cells(389, Cells({"/1 ", "/2 ", "/4 ", "/8 ", "/16", "/32", "/64"}));
    cells(390, Cells({"off", " ON"}));
    cells(391, Cells({"   ", "off"}));
    cells(448, Cells({" FIX", " 25%", " 50%", " 75%", " 88%", " 94%", "    ", "106%", "112%", "125%", "150%",
                      "175%", "200%", "300%", "400%", "leg."}));
    list(449, {"Auto", "Up", "Down", "Hide"});
    cells(450, Cells({" Up ", "Down", "UpDn", "Auto", "UpD2", "Rand", " All"}));
    cells(451, Cells({"def.", "1/4 ", "1/6 ", "1/8 ", "1/12", "1/16", "1/24", "1/32", "1/48", "1/64", "1/96"}));
    cells(452, Cells({"1/1 ", "1/2 ", "1/4 ", "1/8 ", "1/16", "1/32", "1/64"}));
    list(453, {"show", "hide"});
    list(512, {"vocal", "horiz.", "slant"});
    list(513, {"major", "minor"});
    list(514, {"left", "right"});
    {
      static const char* lengths[] = {" 1/1 ", " 1/2 ", " 1/3 ", " 1/4 ", " 1/6 ", " 1/8 ", " 1/12",
                                      " 1/16", " 1/24", " 1/32", " 1/48", " 1/64", " 1/96"};
      std::string s;
      for (const char* l : lengths) s += l;
      s += "  0  ";
      // Runs backwards so that the table mirrors around its zero at index 13: index 12 is " 1/96",
      // 14 is "-1/96" and 26 is "-1/1 ".
      for (int i = 12; i >= 0; --i) {
        std::string negative = lengths[i];
        negative[0] = '-';
        s += negative;
      }
      // Static, because the table entry points into this string after the lambda has returned.
      static std::string keep = s;
      cells(515, keep.c_str());
    }
    list(516, {"hide", "show", "slash"});
    cells(576, Cells({"DIN A4", "Legal ", "Letter", "DIN B5"}));
    list(577, {"top", "bottom"});
    list(578, {"Free", "Top", "Header", "Side", "Footer"});
    list(579, {" ", "1", "2...", "odd", "even", "all"});
    cells(640, Cells({"normal ", "reverse"}));
    cells(641, Cells({"8 Pin  ", "24 Pin ", "HP-GL  ", "LASER  ", "48 Pin ", "IMG    "}));
    cells(642, Cells({"Unused ", "Cycle  ", "Launch ", "Pseudo3", "P_FLAG ", "Fader  ", "TRUMETA", "Switch ",
                      "-------", "Note On", "P-Press", "Control", "Program", "C-Press", "PitchBd", "Sysex.."}));
    list(643, {"", "up", "down", "hide"});
    list(644, {"", "force", "defeat"});
    list(645, {"auto", "force", "hide", "guide"});
    cells(704, Cells({" Unused ", " CYCLE  ", " LAUNCH ", " Pseudo3", " P_FLAG ", " Fader  ", " TRUMETA", " Meta   ",
                      " ------ ", "  Note  ", " P-Press", " Control", " Program", " C-Press", " PitchBd", " SysEx  "}));
    list(705, {"pitch", "channel", "inv. chan", "inv. ch-1", "inv. ch-2"});
    list(706, {"Score", "Part"});
    {
      std::vector<std::string> clefs = {"Bass-8", "Bass", "Treble", "Treble+8", "Treble-8", "Bariton",
                                        "Tenor",  "Alto", "Mezzosop.", "Soprano"};
      for (int i = 0; i <= 8; ++i) clefs.push_back("Drum." + std::to_string(i));
      for (int i = 0; i <= 8; ++i) clefs.push_back("no clef." + std::to_string(i));
      clefs.push_back("T A B");
      std::string s;
      for (std::string& c : clefs) {
        // Pads to the nine cells that block 768 stands for; a longer name would lose its end.
        c.resize(9, ' ');
        s += c;
      }
      static std::string keep = s;
      cells(768, keep.c_str());
    }
    // With 0 items, EventValueText and CopyTextItem return an empty text before they ask for an
    // item.
    for (int type : {832, 896, 960, 1024, 1088, 1152, 1216}) g[type] = {List({}), 0};
    cells(1217, "FERTIG          ");
    return g;
  }();
  return groups;
}

constexpr const char* kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Runs parallel to the first 13 entries of kDenominators: the product at an index is 3840, as with
// 240 and 16. Display type 228 looks up one by the index of the other, so both must change
// together.
constexpr int kNoteLengthTicks[] = {3840, 1920, 1280, 960, 640, 480, 320, 240, 160, 120, 80, 60, 40};
constexpr int kDenominators[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 192, 3840};

// The program's controller names by number (null: unnamed).
constexpr const char* kControllerNames[128] = {
    "Bank MSB", "Modulation", "Breath", nullptr, "Foot Control", "Portamento", "Data MSB", "Volume",
    "Balance", nullptr, "Pan", "Expression", nullptr, nullptr, nullptr, nullptr,
    "General #1", "General #2", "General #3", "General #4", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Bank LSB", "(#01 LSB)", "(#02 LSB)", "(#03 LSB)", "(#04 LSB)", "(#05 LSB)", "(#06 LSB)", "(#07 LSB)",
    "(#08 LSB)", "(#09 LSB)", "(#10 LSB)", "(#11 LSB)", "(#12 LSB)", "(#13 LSB)", "(#14 LSB)", "(#15 LSB)",
    "(#16 LSB)", "(#17 LSB)", "(#18 LSB)", "(#19 LSB)", "(#20 LSB)", "(#21 LSB)", "(#22 LSB)", "(#23 LSB)",
    "(#24 LSB)", "(#25 LSB)", "(#26 LSB)", "(#27 LSB)", "(#28 LSB)", "(#29 LSB)", "(#30 LSB)", "(#31 LSB)",
    "Sustain", "Portamento", "Sostenuto", "Soft Pedal", nullptr, "Hold2", nullptr, "Resonance",
    "Release Time", "Attack Time", "LPF Cutoff", "Decay", nullptr, nullptr, nullptr, nullptr,
    nullptr, "HPF Cutoff", "General #7", "General #8", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, "Reverb", "Tremolo", "Chorus Depth", "Detune/Var.", "Phaser",
    "Data increm.", "Data decrem.", "Non-Reg. LSB", "Non-Reg. MSB", "Reg.Par. LSB", "Reg.Par. MSB", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,        "Reset Ctrls.", "Local Control", "All Notes Off",
    "Omni Mode Off", "Omni Mode  On", "Mono Mode On", "Poly Mode On",
};

// The result has exactly `width` characters; a longer text keeps its beginning.
std::string RightAligned(const std::string& s, size_t width) {
  if (s.size() >= width) return s.substr(0, width);
  return std::string(width - s.size(), ' ') + s;
}

// The cast comes first because tolower is undefined for negative character values. The fill
// character counts as a blank, so an erased cell matches a typed space.
unsigned char Lower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u == kCellFill) return ' ';
  return static_cast<unsigned char>(std::tolower(u));
}

// Zero in display types 0 .. 7: an empty field, or ZeroText at its end.
std::string ZeroCells(int count) {
  // A one-character text keeps the width of a number with the same count: "-" with count 2 gives
  // two fills and the "-".
  const char* z = gZeroText ? gZeroText : " ";
  if (z[0] == ' ') return Fills(count + 1);
  return Fills(count) + z;
}

}  // namespace

// These return references, so callers set the state by assigning to the call, and the change holds
// for later formatting too.
uint8_t& NumPadChar() { return gPadChar; }
int16_t& NumPadCount() { return gPadCount; }
int16_t& AutoNumWidth() { return gAutoWidth; }
const char*& ZeroText() { return gZeroText; }
int16_t& ItemWidthOverride() { return gItemWidth; }
int32_t& LastItemResult() { return gLastItem; }
uint8_t& NoteNamingPreference() { return gNotePreference; }
uint8_t& TempoDisplayPreference() { return gTempoPreference; }
bool& EraseBeforeDraw() { return gEraseBeforeDraw; }
bool& HexDisplay() { return gHexDisplay; }
void (*&TypeIconDrawer())(int, int, int) { return gTypeIcon; }

// ---- Number writers -----------------------------------------------------------

char* NumToText(char* b, int32_t value, int16_t count) {
  // `count` is the number of cells after the first, so 2 means a field of three. 65 fits the field
  // to the digits: 1234 gets count 3.
  int c = count;
  if (c == 65) {
    c = value <= 9 ? 0 : value <= 99 ? 1 : value <= 999 ? 2 : value <= 9999 ? 3 : value <= 99999 ? 4 : 5;
  }
  // The remainder is taken twice because % keeps the sign in C++; -1 becomes 7 instead of a
  // negative index.
  c = ((c % 8) + 8) % 8;
  gPadCount = 0;
  const char fill = static_cast<char>(gPadChar);
  char* p = b;
  if (value == 0) {
    for (int i = 0; i < c; ++i) {
      *p++ = fill;
      ++gPadCount;
    }
    *p++ = '0';
    return p;
  }
  // In 64 bits even the smallest 32-bit value can be negated.
  int64_t v = value;
  if (v < 0) {
    *p++ = '-';
    // A field of one cell has room for the sign alone.
    if (c == 0) return p;
    // The sign uses up a cell and stands before the fill: -5 with count 2 gives "-", one fill and
    // "5".
    --c;
    v = -v;
  }
  int k = c;
  while (k > 0 && v < kPow10[k]) {
    *p++ = fill;
    ++gPadCount;
    --k;
  }
  // A value with more digits than the field shows a marker in place of its
  // leading digits.
  if (v >= kPow10[k + 1]) {
    *p++ = '#';
    // Keeps the k lowest digits behind the marker, so the field does not grow: 1234 with count 2
    // gives "#34".
    v %= kPow10[k];
    for (int j = k - 1; j >= 1; --j) {
      *p++ = static_cast<char>('0' + v / kPow10[j]);
      v %= kPow10[j];
    }
    if (k > 0) *p++ = static_cast<char>('0' + v);
    return p;
  }
  for (int j = k; j >= 1; --j) {
    *p++ = static_cast<char>('0' + v / kPow10[j]);
    v %= kPow10[j];
  }
  *p++ = static_cast<char>('0' + v);
  return p;
}

char* NumToTextFill(char* b, int32_t value, int16_t count, char fill) {
  gPadChar = static_cast<uint8_t>(fill);
  char* e = NumToText(b, value, count);
  gPadChar = kCellFill;
  return e;
}

char* NumToTextPad(char* b, int32_t value, int16_t count) { return NumToTextFill(b, value, count, ' '); }
char* NumToTextWidthChar(char* b, int32_t value, char widthChar) {
  // The character names the whole field width: '3' becomes count 2, which is three cells.
  return NumToText(b, value, static_cast<int16_t>(widthChar - '1'));
}
char* NumToTextCount(char* b, int32_t value, int16_t count) { return NumToText(b, value, count); }

char* HexByteText(char* b, int32_t value, int marker) {
  char* p = b;
  // The extra cell makes the text four wide, the same as the decimal form of display type 232, so
  // a column keeps its width when HexDisplay changes. 60 gives a fill and "$3C".
  if (marker == 232) *p++ = static_cast<char>(kCellFill);
  *p++ = '$';
  *p++ = kHex[(value >> 4) & 0xF];
  *p++ = kHex[value & 0xF];
  return p;
}

char* FixedPointText(char* b, int32_t value, int point) {
  // The whole part takes point - 1 cells, followed by the point and four decimals. With the
  // terminator the buffer needs up to 10 bytes.
  point = std::clamp(point, 3, 5);
  // Formatted without its sign, since the whole part of -5000 is 0 and would lose it.
  const int64_t a = std::llabs(static_cast<int64_t>(value));
  char* p = NumToText(b, static_cast<int32_t>(a / 10000), static_cast<int16_t>(point - 2));
  *p++ = '.';
  const int32_t frac = static_cast<int32_t>(a % 10000);
  for (int j = 3; j >= 0; --j) *p++ = static_cast<char>('0' + frac / kPow10[j] % 10);
  *p = '\0';
  // The sign replaces the first cell instead of adding one: -15000 with point 4 gives "-", a fill
  // and "1.5000".
  if (value < 0) b[0] = '-';
  return p;
}

char* FormatFraction(char* b, int32_t value, int32_t divisor) {
  // Keeps the divisions below from dividing by zero. With divisor 10, 1234 gives a fill and
  // "123.4".
  if (divisor <= 0) divisor = 1;
  const int64_t a = std::llabs(static_cast<int64_t>(value));
  char* p = NumToText(b, static_cast<int32_t>(a / divisor), 3);
  *p++ = '.';
  *p++ = static_cast<char>('0' + (a % divisor) % 10);
  *p = '\0';
  if (value < 0) b[0] = '-';
  return p;
}

int32_t TempoToFramesPerClick(int32_t tempo) {
  if (tempo <= 0) return 0;
  // The product exceeds 32 bits. Tempo and result are both in ten-thousandths: 1200000 (120 beats
  // per minute) gives 120000, or 12 frames per click.
  return static_cast<int32_t>(1440000000LL * 100 / tempo);
}

char* TempoText(char* b, int32_t tempo) {
  char* p = b;
  auto decimals = [&](int32_t v) {
    p = NumToText(p, v / 10000, 3);
    *p++ = '.';
    // The whole part already carries the sign, so the decimals must not produce another.
    const int32_t frac = std::abs(v % 10000);
    for (int j = 3; j >= 0; --j) *p++ = static_cast<char>('0' + frac / kPow10[j] % 10);
  };
  switch (gTempoPreference) {
    case 1: p = NumToText(p, tempo / 10000, 3); break;
    case 2: {
      // The remainder is cut down to eighths, not rounded: tempo 1000000 gives 144000, so 14
      // frames and 4000 * 8 / 10000 = 3, shown as "14/3fpc" after two fills.
      const int32_t f = TempoToFramesPerClick(tempo);
      p = NumToText(p, f / 10000, 3);
      *p++ = '/';
      *p++ = static_cast<char>('0' + (f % 10000) * 8 / 10000);
      *p++ = 'f';
      *p++ = 'p';
      *p++ = 'c';
      break;
    }
    case 3: decimals(TempoToFramesPerClick(tempo)); break;
    default: decimals(tempo); break;
  }
  *p = '\0';
  return p;
}

// ---- Names ----------------------------------------------------------------------

std::string NoteName(int note, bool fromC2) {
  // Twelve cells are one octave: note 60 gives "C3", and "C4" with the preference bit set.
  int cell = note + (!fromC2 && (gNotePreference & 8) ? 12 : 0);
  // Notes below the table show as its first cell, " C-2"; 141 stands for everything past its end.
  cell = std::clamp(cell, 0, 141);
  if (cell == 141) return "   ~";
  return RightAligned(std::string(kPitchNames[cell % 12]) + std::to_string(cell / 12 - 2), 4);
}

const char* ControllerNameText(int controller) {
  return controller >= 0 && controller < 128 ? kControllerNames[controller] : nullptr;
}

std::string ControllerName(int controller) {
  // The added blanks guarantee 14 characters to cut from. The longest names in the table have 13,
  // which just fits behind the leading blank.
  if (const char* name = ControllerNameText(controller))
    return (" " + std::string(name) + std::string(14, ' ')).substr(0, 14);
  return RightAligned("Ctrl " + std::to_string(controller), 13) + " ";
}

std::string GetControllerName(int32_t instrument, const uint8_t* event) {
  // Instrument objects carry no controller names of their own, so every
  // instrument names its controllers by the standard table.
  (void)instrument;
  // Without an event this names controller 0.
  return ControllerName(event ? event[5] & 0x7F : 0);
}

std::string ManufacturerName(int id) {
  const char* name = kMidiManufacturers[id & 0x7F];
  return RightAligned(name ? name : "", 14);
}

// ---- List texts -----------------------------------------------------------------

const char* TextItem(int index, int* width, const char* text) {
  // When no text is found, callers get an empty string and width 0, so they need not test the
  // pointer.
  const char* t = ResolveText(text);
  if (!t) {
    if (width) *width = 0;
    return "";
  }
  // For a list the sign of the incoming width matters: a positive one is an upper limit, a
  // negative one a minimum, and 0 gives the item's own length.
  int w = width ? *width : 0;
  if (t[0] != '\0') {
    const int cell = std::max(std::abs(w), 1);
    // An incomplete cell at the end is not counted. A text shorter than one cell reports width 0,
    // so callers that cut to the width get nothing.
    const int cells = static_cast<int>(std::strlen(t)) / cell;
    if (cells == 0) {
      if (width) *width = 0;
      return t;
    }
    index = std::clamp(index, 0, cells - 1);
    if (width) *width = cell;
    return t + static_cast<size_t>(index) * cell;
  }
  // A list of the program's own ends in an item that begins with 0x7F: an
  // index past its end stays on the last item.
  const char* p = t + 1;
  // With the items "show" and "hide", index 2 moves to "hide", finds the end mark behind it and
  // stays there. A negative index gives the first item.
  for (int i = 0; i < index; ++i) {
    const char* next = p + std::strlen(p) + 1;
    if (*next == kListEnd) break;
    p = next;
  }
  const int len = static_cast<int>(std::strlen(p));
  // "hide" gives 4 for an incoming 255, 2 for 2, and 6 for -6.
  if (width) *width = w > 0 ? std::min(w, len) : std::max(-w, len);
  return p;
}

void DrawTextItem(int index, int width, const char* listText, int x, int y) {
  int w = width;
  const char* item = TextItem(index, &w, listText);
  // Copying makes a terminated string of a cell that would otherwise run on into its neighbours.
  std::string s(item, strnlen(item, static_cast<size_t>(std::max(w, 0))));
  const int box = gItemWidth ? gItemWidth : width * Port().cellWidth;
  gLastItem = DrawStringFit(x, y, s.c_str(), box, 0);
}

void DrawTextItemPlain(int index, int width, const char* listText, int x, int y) {
  int w = width;
  const char* item = TextItem(index, &w, listText);
  std::string s(item, strnlen(item, static_cast<size_t>(std::max(w, 0))));
  char plain[200];
  // Takes the "&" markers out of the item and also ends it at a "|". The limit passed must match
  // the size of `plain`.
  GetBarSeparatedField(plain, s.c_str(), '&', 200);
  const int box = gItemWidth ? gItemWidth : width * Port().cellWidth;
  gLastItem = DrawStringFit(x, y, plain, box, 0);
}

ListTextGroup ListTextOfType(int type) {
  if (type < 256 || type > 2047) return {};
  // The block number gives the cell width, and the remainder by 16 folds types from 1280 up onto
  // the same blocks: 1280 finds the entry of 256.
  const int g = ((type - 256) / 64) % 16, i = (type - 256) % 64;
  auto it = Groups().find(256 + g * 64 + i);
  if (it == Groups().end()) return {};
  const GroupEntry& e = it->second;
  if (e.items < 0) {
    const int width = g + 1;
    return {e.text, width, static_cast<int>(std::strlen(e.text)) / width};
  }
  // 255 is just an upper limit that TextItem lowers to the length of the chosen item.
  return {e.text, 255, e.items};
}

int CopyTextItem(int index, int* type, char* dest) {
  // A null type counts as 0, which has no list. `dest` is given without a size, so it must hold
  // the type's longest item and a terminator.
  const ListTextGroup g = ListTextOfType(type ? *type : 0);
  if (!g.text || g.items == 0) {
    dest[0] = '\0';
    return 0;
  }
  int w = g.width;
  const char* item = TextItem(std::clamp(index, 0, g.items - 1), &w, g.text);
  const size_t n = strnlen(item, static_cast<size_t>(std::max(w, 0)));
  std::memcpy(dest, item, n);
  dest[n] = '\0';
  return static_cast<int>(n);
}

const char* GetBarSeparatedField(char* dest, const char* source, char marker, int n) {
  const char* p = source;
  char* d = dest;
  int taken = 0;
  // Counts source characters, dropped ones included. No more are written than taken, so with n of
  // at least 1 the result and its terminator fit in n bytes. For example, "A&&B" gives "A&B".
  while (*p && *p != '|' && taken < n - 1) {
    // The tests run left to right and stop at a terminator, so a text ending in "(&" is not read
    // past its end.
    if (marker == '&' && p[0] == '(' && p[1] == '&' && p[2] && p[2] != '|' && p[3] == ')') {
      p += 4;
      taken += 4;
      continue;
    }
    if (*p == marker) {
      if (p[1] == marker) {
        *d++ = marker;
        p += 2;
        taken += 2;
      } else {
        ++p;
        ++taken;
      }
      continue;
    }
    *d++ = *p++;
    ++taken;
  }
  *d = '\0';
  return p;
}

// ---- Display types --------------------------------------------------------------

std::string EventValueText(int32_t v, int32_t t) {
  if (t & 0xF000) {
    // Shows a zero-based value counted from one: type 0x1002 with value 0 gives two fills and "1".
    // The flag bits are then removed so that the plain type selects the form.
    if (t & 0x1000) v += 1;
    t &= 0xFFF;
  }
  if (t >= 0 && t <= 15) {
    const int count = t % 8;
    // Bit value 8 of the type decides about zero: type 2 uses ZeroText, while type 10 writes the
    // digit 0 in the same three cells.
    if (v == 0 && !(t & 8)) return ZeroCells(count);
    return Num(v, count);
  }
  if (t >= 256 && t <= 2047) {
    const ListTextGroup g = ListTextOfType(t);
    if (!g.text || g.items == 0) return {};
    int w = g.width;
    const char* item = TextItem(std::clamp(v, 0, g.items - 1), &w, g.text);
    return std::string(item, strnlen(item, static_cast<size_t>(std::max(w, 0))));
  }
  switch (t) {
    case 26:
    case 27: return std::string(1, static_cast<char>(v));
    case 62: return Num(v, 5);
    case 63: return Num(v, 6);
    case 64: return Num(v, 7);
    case 65: {
      const int16_t s = static_cast<int16_t>(v);
      const int a = std::abs(static_cast<int>(s));
      const int digits = a >= 10000 ? 5 : a >= 1000 ? 4 : a >= 100 ? 3 : a >= 10 ? 2 : 1;
      // The sign needs a cell of its own, or NumToText would mark an overflow: -123 gets count 3,
      // while count 2 would give "-#3".
      const int count = digits - 1 + (s < 0 ? 1 : 0);
      gAutoWidth = static_cast<int16_t>((count + 1) * Port().cellWidth);
      return Num(s, count);
    }
    case 210: return Num(kDenominators[std::clamp(v, 0, 14)], 3);
    case 212: {
      char b[24];
      char* e = TempoText(b, v);
      std::string s(b, e);
      // A whole-number tempo has 4 cells and the decimal form 9; the fills wipe what a longer text
      // left behind.
      if (gEraseBeforeDraw && s.size() < 9) s += Fills(9 - static_cast<int>(s.size()));
      return s;
    }
    case 214: return NoteName(v);
    case 236: return NoteName(v, true);
    case 215: return {};
    case 216:
    case 219: return v == 0 ? "All   " : Num(v, 2);
    case 221: return v == 0 ? "Base" : Num(v, 3);
    case 231: return v == 0 ? "off" : Num(v, 2);
    case 220: return ControllerName(v);
    case 225: return ManufacturerName(v);
    case 222:
    case 229:
    case 230:
    case 234: {
      char b[24];
      const int point = t == 222 ? 3 : t == 229 || t == 234 ? 4 : 5;
      char* e = FixedPointText(b, v, point);
      std::string s(b, e);
      // Leaves two decimals, cut and not rounded: 1205678 becomes "120.56".
      if (t == 234 && s.size() > 6) s.resize(6);
      return s;
    }
    case 223:
    case 224:
    case 235: {
      const int count = t == 223 ? 2 : t == 224 ? 3 : 4;
      if (v == 0) return Fills(count + 1);
      std::string s = Num(v, count);
      // The plus goes only into a free first cell: 5 with count 2 gives "+", a fill and "5", but
      // 100 fills the field and stays unsigned.
      if (v > 0 && static_cast<uint8_t>(s[0]) == gPadChar) s[0] = '+';
      return s;
    }
    // 100 percent shows as empty cells, as many as the two digits and the percent sign would take.
    case 226: return v == 100 ? Fills(3) : Num(v, 1) + "%";
    case 227: return v == 0 ? Fills(4) : Num(v, 2) + "%";
    case 228: {
      const int a = std::abs(v);
      if (a != 0 && a < 3840) {
        // Starts at 1 because the range test above leaves out 3840, which shows as a plain number.
        // 960 gives " 1/", a fill and "4", five cells like the number form below.
        for (size_t i = 1; i < std::size(kNoteLengthTicks); ++i)
          if (kNoteLengthTicks[i] == a) return std::string(v < 0 ? "-1/" : " 1/") + Num(kDenominators[i], 1);
      }
      if (v == 0) return ZeroCells(4);
      return Num(v, 4);
    }
    case 232:
      if (!gHexDisplay) return Num(v, 3);
      [[fallthrough]];
    case 233: {
      char b[8];
      char* e = HexByteText(b, v, 232);
      return std::string(b, e);
    }
    case 255: return {};
    default: break;
  }
  if (t > 2047) return {};
  return "unknown";
}

void DrawEventValue(int32_t value, int32_t type, int x, int y) {
  // The icon type is drawn here because EventValueText returns nothing for it. The 0x1000 step is
  // repeated, since the value does not pass through that function.
  if ((type & 0xFFF) == 215 && !(type & 0xF000 & ~0x1000)) {
    if (gTypeIcon) gTypeIcon((type & 0x1000) ? value + 1 : value, x, y);
    return;
  }
  const std::string text = EventValueText(value, type);
  // Nothing is drawn for an empty text, so the old cells stay on screen; a value that should erase
  // its field has to return fill cells.
  if (text.empty()) return;
  DrawStringCells(x, y, text.c_str());
}

// ---- Matching typed text ------------------------------------------------------

int CompareTextN(const char* a, const char* b, int n) {
  gCompareEnded = false;
  for (int i = 0; i < n; ++i) {
    const unsigned char ca = Lower(a[i]), cb = Lower(b[i]);
    // The ends are not treated alike: when `a` ends first it counts as equal, when only `b` ends
    // first `a` is greater. "vol" against "Volume" gives 0, the reverse gives 1.
    if (ca == 0 || cb == 0) {
      gCompareEnded = true;
      if (ca == 0) return 0;
      return 1;
    }
    if (ca != cb) return ca > cb ? 1 : -1;
  }
  return 0;
}

bool CompareTextEnded() { return gCompareEnded; }

bool TextBetween(const char* text, const char* lower, const char* upper, int n) {
  // Both limits are exclusive, and a text that is merely the beginning of a limit compares equal
  // to it and so lies outside. A null or empty `upper` means no upper limit.
  if (CompareTextN(text, lower, n) <= 0) return false;
  return !upper || !upper[0] || CompareTextN(text, upper, n) < 0;
}

int MatchScore(const char* typed, const char* candidate, int n) {
  int score = 0;
  const char* a = typed;
  const char* b = candidate;
  // `n` limits the comparison steps, not the characters matched, so skipped blanks use it up as
  // well.
  for (int k = 0; k < n && *a && *b; ++k) {
    const unsigned char ca = Lower(*a), cb = Lower(*b);
    if (ca == cb) {
      ++score;
      ++a;
      ++b;
    } else if (ca == ' ') {
      ++a;
    } else if (cb == ' ') {
      // A typed digit waits while the candidate moves on: "c4" against "C#4" matches the c, skips
      // the "#" and matches the 4, for a score of 2.
      ++b;
    } else if (std::isdigit(ca)) {
      ++b;
    } else {
      ++a;
      ++b;
    }
  }
  return score;
}

int32_t FindBestMatch(const char* typed, int32_t minimum, int32_t maximum, ValueTextFunction text) {
  if (!typed || !text) return kNoMatch;
  int best = 0;
  int32_t found = kNoMatch;
  // The 64-bit counter lets the loop end even when `maximum` is the largest 32-bit value.
  for (int64_t v = minimum; v <= maximum; ++v) {
    const std::string t = text(static_cast<int32_t>(v));
    const int score = MatchScore(typed, t.c_str(), 64);
    // The strict comparison keeps the first of equal scores, and a score of 0 leaves kNoMatch.
    if (score > best) {
      best = score;
      found = static_cast<int32_t>(v);
    }
  }
  return found;
}

int32_t FindBestListItem(const char* typed, const ParamDesc* field) {
  if (!typed || !field || !field->listText) return kNoMatch;
  int best = 0;
  int32_t found = kNoMatch;
  for (int64_t v = field->minimum; v <= field->maximum; ++v) {
    // Set anew in each round because TextItem lowers it to the item's length; a 2 left over from
    // "up" would cut "down" to "do".
    int w = 255;
    const char* item = TextItem(static_cast<int>(v - field->minimum), &w, field->listText);
    const std::string t(item, strnlen(item, static_cast<size_t>(std::max(w, 0))));
    const int score = MatchScore(typed, t.c_str(), 64);
    if (score > best) {
      best = score;
      found = static_cast<int32_t>(v);
    }
  }
  return found;
}
