/*
 * Lays out, draws and edits the rows of an event list, where a row is one six-byte cell of the
 * song: an event's head or one of its continuation cells. FormatEventText picks a layout from
 * status byte and view kind, while RowFields describes the same layout as clickable character
 * ranges. A click runs from ClickEventField through RowFields to the installed field editor, and
 * new values come back through ApplyRowField, which writes them and posts a redraw. The two editor
 * callbacks, the last clicked field and the audition end time are shared by all views. Instrument
 * and key names are found by walking cables between environment objects.
 */
#include "kestrom/song/EventRows.h"

#include "host/kernel/Threads.h"
#include "host/user/DisplayHook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kestrom/editors/Markers.h"
#include "kestrom/editors/TextWindow.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/ProgramNames.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/ValueChange.h"

// The shell's controller names (its value header also names note and
// manufacturer texts that this file formats its own way).
std::string GetControllerName(int32_t instrument, const uint8_t* event);

namespace {

// Field starts in characters; ColumnPositions turns them into pixels.
enum Column : int {
  // The order must match kColumnCells, which is indexed by these names. SysEx byte i sits at
  // kColSysEx0 + i, so the six places have to stay consecutive.
  kColLead,
  kColPosition,
  kColStatus,
  kColChannel,
  kColNum,
  kColVal,
  kColInfo,
  kColInfoEnd,
  kColTrack,
  kColTempo,
  kColTempoAt,
  kColMarkerLength,
  kColSysEx0,  // six byte places
  kColSysExChars = kColSysEx0 + 6,
  kColLengthValue,
  kColEnd,
};
// Starts are in character cells, not pixels. RowFields and ClickEventRow repeat these numbers as
// literals (15, 27, 31, 35, 40), so a column moved here has to be moved there too, or clicks land
// on the wrong field.
constexpr int kColumnCells[kRowColumns] = {0, 2, 15, 22, 27, 31, 35, 49, 29, 23, 32,
                                           37, 15, 19, 23, 27, 31, 35, 40, 29, 63};
// Catches a name added to the enum without a change of kRowColumns. Too few numbers in
// kColumnCells would still compile, because the missing starts become 0.
static_assert(kColEnd + 1 == kRowColumns);

constexpr int kMetaSendByte = 47;
constexpr int kMetaBarline = 56;
constexpr int kMetaText = 60;
constexpr int kMetaLyric = 61;
constexpr int kMetaRepeatEnding = 76;
constexpr int kMetaClef = 80;
constexpr int kTransportRecordByte = 234;

RowFieldEditor gFieldEditor;
TextFieldEditor gTextEditor;
RowField gLastField;
int32_t gAuditionEnd = 0;

// True when the button stays down 50 ticks after the click.
bool HeldDown() {
  // The difference is taken unsigned, so it stays right when the tick counter wraps. The loop
  // blocks the caller until the button is released or the 50 ticks are over.
  const uint32_t start = SysTicks();
  while (StillDown()) {
    // Held long enough, unless the release is only still on its way (see
    // host::user::CatchUpInput).
    if (SysTicks() - start >= 50) return !host::user::CatchUpInput() || StillDown();
    // A breath between polls: the display's input thread must get to
    // deliver the release.
    Sleep(1);
  }
  return false;
}

uint8_t* Song() { return CurrentSong(); }

// Both pads and cuts. Text drawn at a fixed width covers what an earlier, longer text left in the
// field.
std::string Fit(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The value is passed as long long, so the format must hold exactly one ll conversion, such as
// %4lld or %02llX.
std::string Format(const char* format, int64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<long long>(v));
  return text;
}

// A name field of an object: at most n characters up to its first zero, and
// never past `limit`.
std::string NameAt(const uint8_t* p, size_t n, const uint8_t* limit) {
  if (!p || (limit && p >= limit)) return {};
  if (limit) n = std::min<size_t>(n, static_cast<size_t>(limit - p));
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
}

// The lowest eight bits of an event's first word are its status byte, and the position lies above
// them in ticks. Shifting by 8 drops the status and leaves whole ticks.
int Ticks(int32_t position) { return position >> 8; }

// Bars, beats, sixteenths and ticks of 4/4.
void SplitTicks(int64_t ticks, int64_t* bar, int* beat, int* division, int* tick) {
  const int64_t perBar = TicksPerBar(kBar1);
  // Rounds down for negative times too, so that the rest is never negative. With 3840 ticks to a
  // bar, tick -1 gives bar -1 and rest 3839, which is beat 3, sixteenth 3, tick 239.
  int64_t b = ticks >= 0 ? ticks / perBar : -((-ticks + perBar - 1) / perBar);
  int64_t rest = ticks - b * perBar;
  *bar = b;
  *beat = static_cast<int>(rest / 960);
  *division = static_cast<int>(rest % 960 / 240);
  *tick = static_cast<int>(rest % 240);
}

std::string PositionText(int32_t position) {
  int64_t bar;
  int beat, division, tick;
  // Positions are shown relative to kBar1 and counted from one, so kBar1 itself reads 1 1 1 1 and
  // the tick before it reads 0 4 4 240. The text fills the 13 cells between the position and
  // status columns.
  SplitTicks(static_cast<int64_t>(Ticks(position)) - Ticks(kBar1), &bar, &beat, &division, &tick);
  char text[40];
  std::snprintf(text, sizeof text, " %4lld %d %d %3d", static_cast<long long>(bar + 1), beat + 1, division + 1,
                tick + 1);
  return text;
}

std::string LengthText(int32_t length) {
  int64_t bar;
  int beat, division, tick;
  // Lengths count from zero, unlike positions: 4800 ticks read 1 1 0 0. The cast makes the shift
  // unsigned, so a length with its top bit set does not turn negative.
  SplitTicks(static_cast<uint32_t>(length) >> 8, &bar, &beat, &division, &tick);
  char text[40];
  std::snprintf(text, sizeof text, " %4lld %d %d %3d", static_cast<long long>(bar), beat, division, tick);
  return text;
}

const char* const kNoteClasses[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::string NoteName(int key) {
  key &= 0x7F;
  char text[8];
  // Key 60 is C3 and key 0 is C-2. The result is filled from the left to four characters, the
  // width of the number column.
  std::snprintf(text, sizeof text, "%s%d", kNoteClasses[key % 12], key / 12 - 2);
  std::string t = text;
  return std::string(t.size() < 4 ? 4 - t.size() : 0, ' ') + t;
}

std::string ByteText(const RowView& v, int value) {
  // Both forms are four characters wide for a byte from 0 to 127, so switching between hexadecimal
  // and decimal does not shift the columns.
  return HexDisplay(v) ? Format(" $%02llX", value & 0xFF) : Format("%4lld", value);
}

std::string ManufacturerName(int number) {
  const char* name = kMidiManufacturers[number & 0x7F];
  if (!name) return std::string(14, ' ');
  const std::string t = name;
  return std::string(14 - std::min<size_t>(t.size(), 14), ' ') + t;
}

std::string TempoText(uint32_t tempo) {
  char text[32];
  // Tempo is stored in ten-thousandths, with the top bit of the word not part of the value:
  // 1200000 reads 120.0000.
  std::snprintf(text, sizeof text, "%9.4f", (tempo & 0x7FFFFFFF) / 10000.0);
  return text;
}

std::string TimeCodeText(uint32_t subframes) {
  // One second in subframes for a time code format, at 80 subframes to a frame: 1920, 2000 and
  // 2400 stand for 24, 25 and 30 frames. Formats above 5 use the last entry, and without a song
  // format 1 is taken. At 25 frames, 7322160 subframes read 1:01:01:02.
  static const int32_t perSecond[6] = {1920, 2000, 2400, 2400, 2400, 2400};
  uint8_t* song = Song();
  const int format = song ? song[SongField::TimeCodeFormat] : 1;
  const int64_t ps = perSecond[format <= 5 ? format : 5];
  const int64_t t = subframes & 0x7FFFFFFF;
  const int64_t seconds = t / ps;
  char text[40];
  std::snprintf(text, sizeof text, " %2lld:%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                static_cast<long long>(t % ps / 80));
  return text;
}

// The head of the event a cell belongs to (the cell itself for a head).
uint8_t* HeadOf(uint8_t* cell) {
  if (!cell || !IsContinuationCell(cell)) return cell;
  uint8_t* song = Song();
  uint8_t* floor = song ? song + kSongHeaderSize : cell;
  uint8_t* p = cell;
  while (p - kCellSize >= floor && IsContinuationCell(p)) p -= kCellSize;
  // The walk stops at the first cell behind the song header. If that one is a continuation cell
  // too, there is no head, and callers must be ready for null.
  return IsContinuationCell(p) ? nullptr : p;
}

bool IsSysExCell(uint8_t* cell) {
  uint8_t* head = HeadOf(cell);
  return head && head[0] == kStatusSysEx;
}

// The data bytes a SysEx continuation cell holds.
int CellByteCount(const uint8_t* cell) { return (cell[5] & 0x80) ? (cell[5] & 0x07) : 6; }
// Bit 7 of byte 4 marks the end of the SysEx message. It is not data, so code that writes byte 4
// has to keep it or move it on purpose.
bool HasEndMark(const uint8_t* cell) { return (cell[4] & 0x80) != 0; }
bool IsLastCell(const uint8_t* cell) { return !IsContinuationCell(cell + kCellSize); }

bool IsRest(const uint8_t* e) {
  // A rest has the status of a note and is told apart only by its second cell, whose word has the
  // top bit set and 0xFE in the lowest byte. The continuation test comes first, so that the next
  // event's head is not read as that cell.
  if ((e[0] & 0xF0) != kStatusNote || !IsContinuationCell(e + kCellSize)) return false;
  return (GetU32(e + kCellSize) & 0x800000FFu) == 0x800000FEu;
}

// The environment object of a number, or null (unused entries included).
uint8_t* Env(int32_t number) {
  if (number < 0) return nullptr;
  // Object numbers go up in steps of four, since they are also offsets into a table of four-byte
  // entries. The mask drops the two low bits, so 0x0013 finds object 0x0010.
  return EnvObjectOf(Song(), number & 0x7FFC) ;
}
int32_t ObjectSize(const uint8_t* o) { return GetU16(o + EnvField::Size); }

// The cable entries of an object, bounded by its size.
std::vector<int32_t> Cables(const uint8_t* o) {
  std::vector<int32_t> out;
  const int32_t size = ObjectSize(o);
  // An offset below 24 counts as no list, and the loop ends before an entry that would reach past
  // the object. Zero and negative entries are passed over rather than ending the list.
  for (int32_t at = GetU16(o + EnvField::CableList); at >= 24 && at + 2 <= size; at += 2) {
    const int32_t n = Get16(o + at);
    if (n > 0) out.push_back(n);
  }
  return out;
}

class Row {
 public:
  // Refreshes the column positions before any text is placed, so a change of character width takes
  // effect with the next row drawn.
  Row(RowView& view, int x, int y) : view_(view), x_(x), y_(y) { ColumnPositions(view); }
  void At(int column, const std::string& text) { DrawString(x_ + view_.columns[column], y_, text.c_str()); }
  void Blank(int column, int n) { At(column, std::string(static_cast<size_t>(n), ' ')); }

 private:
  RowView& view_;
  int x_, y_;
};

std::string LaunchName(const uint8_t* e) {
  if (e[0] == kStatusRegionLaunch) return std::string(14, ' ');  // the region's name comes with the audio files
  uint8_t* song = Song();
  uint8_t* seq = GetSeq(Get16(e + 12));
  std::string name = seq && seq != NullObject(song) ? NameAt(seq + SeqField::Name, 14, nullptr) : std::string();
  name = Fit(name, 14);
  // The first character of the name is overwritten by the flag place: a star when bit 0 of byte 4
  // is set, otherwise a blank.
  name[0] = (e[4] & 0x01) ? '*' : ' ';
  return name;
}

std::string LengthOrEnd(const RowView& v, const uint8_t* e) {
  const int32_t length = GetEventLength(e);
  // The status byte is masked off before the length is added, so the sum is again a position in
  // the same units.
  return ShowsEndPositions(v) ? PositionText((Get32(e) & ~0xFF) + length) : LengthText(length);
}

std::string ProgramNameText(const RowView& v, const uint8_t* e) {
  const int program = e[4] & 0x7F;
  const int32_t instrument = SeqTrackInstrument(v.object);
  const int32_t named = NamedInstrumentOf(instrument);
  if (named < 0) return Fit(kGmProgramNames[program], 14);
  uint8_t* o = Env(named);
  const int bank = e[5] & 0x3F;
  // The program goes in the low byte and the bank in the high one: program 5 with bank 2 gives
  // 0x0205. Bank 0 means that the event names none, and the bank in the object's own program word
  // is used instead.
  const uint16_t word =
      static_cast<uint16_t>(program | (bank ? bank << 8 : (GetU16(o + EnvField::Program) & 0x7F00)));
  return Fit(GetProgramName(named, word, e[0] & 0x0F), 14);
}

// Sets the end mark that a last SysEx cell lacks, inside a structure change,
// unless MIDI is being recorded into the song.
void EnsureEndMark(uint8_t* cell) {
  uint8_t* song = Song();
  // This runs while a row is drawn, so painting a list can change the song. Byte 234 being
  // non-zero holds it back, because during a recording the message may still be growing and its
  // last cell is not yet the end.
  if (!song || HasEndMark(cell) || song[kTransportRecordByte] != 0) return;
  StructLock();
  cell[4] |= 0x80;
  StructUnlock();
}

void ContinuationRow(RowView& v, Row& r, uint8_t* cell) {
  uint8_t* head = HeadOf(cell);
  r.Blank(kColLead, 2);
  // Only the first continuation cell of a note gets the length layout, with the 16-bit value at
  // byte 4 as a plain number. Further cells of a note, and the cells of other events, are shown as
  // six bytes.
  if (head && (head[0] & 0xF0) == kStatusNote && head + kCellSize == cell) {
    r.Blank(kColLead + 1, 13);
    r.At(kColStatus, LengthOrEnd(v, head));
    r.At(kColLengthValue, Format("%6lld", GetU16(cell + 4)));
    r.At(kColInfo + 0, std::string(16, ' '));
    return;
  }
  const bool sysex = head && head[0] == kStatusSysEx;
  // Cells outside a SysEx message have no count, so bit 7 of their byte 5 must not be read as one.
  const int count = sysex ? CellByteCount(cell) : 6;
  std::string chars;
  for (int i = 0; i < 6; ++i) {
    if (i < count) {
      const int b = cell[i] & 0x7F;
      r.At(kColSysEx0 + i, ByteText(v, b));
      chars += b < ' ' ? '.' : static_cast<char>(b);
    } else {
      r.Blank(kColSysEx0 + i, 4);
      chars += ' ';
    }
  }
  if (!sysex) return;
  if (!IsLastCell(cell)) {
    r.At(kColSysExChars, chars);
    return;
  }
  // On the last cell the end mark takes the place of the characters. It is nine cells wide, like
  // the SysExText field that RowFields puts at column 40.
  r.At(kColSysExChars, EndMarkText(HexDisplay(v)));
  EnsureEndMark(cell);
}

}  // namespace

// A drum-mapped instrument (type 5) keeps its key names in its note table:
// 10 characters and a zero in each key's entry.
namespace {
uint8_t* MappedKeyNameField(int32_t instrument, int key) {
  uint8_t* o = Env(instrument);
  if (!o || o[EnvField::Type] != kMappedType) return nullptr;
  const int32_t at = kDrumTable + kDrumEntrySize * (key & 0x7F) + DrumEntry::Name;
  // Room for the ten characters and the zero is checked against the object's size, so both the
  // reader and the writer below can use the field without a limit of their own.
  if (at + kDrumKeyNameChars + 1 > ObjectSize(o)) return nullptr;
  return o + at;
}
}  // namespace

bool MappedKeyName(int32_t instrument, int key, std::string* out) {
  const uint8_t* name = MappedKeyNameField(instrument, key);
  if (!name) return false;
  *out = Fit(NameAt(name, kDrumKeyNameChars, nullptr), 13);
  return true;
}

bool SetMappedKeyName(int32_t instrument, int key, const std::string& name) {
  uint8_t* field = MappedKeyNameField(instrument, key);
  if (!field) return false;
  // Clearing all eleven bytes first keeps the name ended by a zero even when ten characters are
  // copied, and removes the tail of a longer old name. No update is posted here.
  std::memset(field, 0, kDrumKeyNameChars + 1);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), kDrumKeyNameChars));
  return true;
}


// Indexed by the seven-bit manufacturer number. ManufacturerName turns a null entry into 14
// blanks, and names longer than that would not fit the info field.
const char* const kMidiManufacturers[128] = {
    nullptr,        "Sequential",   "IDP",          "Oct-Plateau",  "Moog",         "Passport",     "Lexicon",
    "Kurzweil",     "Fender",       "Gulbransen",   "AKG",          "Voyce Music",  "Waveframe",    "ADA",
    "Garfield",     "Ensoniq",      "Oberheim",     "Apple",        "Grey Matter",  "Digidesign",   "Palm Tree",
    "JL Cooper",    "Lowrey",       "Adams-Smith",  "EMU Systems",  "Harmony",      "ART",          "Baldwin",
    "Eventide",     "Inventronics", "Key Concepts", "Clarity",      "Passac",       "Siel",         "Synthaxe",
    "Stepp",        "Hohner",       "Crumar/Twist", "Solton",       "Jellinghaus",  "Southworth",   "PPG",
    "JEN",          "SSL",          "Strueven",     "Neve",         "Soundtracs",   "Elka/GEM",     "Dynacord",
    "Intercontin.", "Drawmer",      "t.c./Clavia",  "Audio Arch",   "GeneralMusic", "Cheetah",      "C.T.M.",
    "Simmons",      "Soundcraft",   "Steinberg",    "Wersi",        "Avab",         "Digigram",     "Waldorf",
    "Quasimidi",    "Kawai",        "Roland",       "Korg",         "Yamaha",       "Casio",        "Moridaira",
    "Kamiya",       "Akai",         "JapanVictor",  "Mesosha",      "Hoshino",      "Fujitsu",      "Sony",
    "Nisshin",      "Teac",         "System P.",    "Matsushita",   "Fostex",       "Zoom",         "Midori",
    "Matsushita",   "Suzuki",       "Fuji",         "Acoustic TL",  nullptr,        nullptr,        nullptr,
    nullptr,        nullptr,        nullptr,        nullptr,        nullptr,        nullptr,        "Syntecno",
    nullptr,        "EES",          nullptr,        nullptr,        nullptr,        nullptr,        nullptr,
    nullptr,        nullptr,        nullptr,        nullptr,        nullptr,        nullptr,        nullptr,
    nullptr,        nullptr,        nullptr,        nullptr,        nullptr,        nullptr,        nullptr,
    nullptr,        nullptr,        nullptr,        nullptr,        "Non-commerc.", "Non-Realtime", "Real-Time"};

// ---- View ---------------------------------------------------------------------------

bool ShowsNames(const RowView& view) { return (view.kind & kViewShowsNames) != 0; }
bool HexDisplay(const RowView& view) { return (view.flags106 & 0x01) != 0; }
bool ShowsEndPositions(const RowView& view) { return (view.flags108 & 0x40) != 0; }

// The same table identifies the list to SelectEventRange and to the pending re-sort, so a
// selection and a moved event refer to one list.
int RowTable(const RowView& view) {
  return GetWindowTable(WindowTableView{static_cast<int16_t>(view.kind), view.flags107, view.flags108, view.object});
}

void ColumnPositions(RowView& view) {
  const int w = Port().cellWidth;
  // The pixel starts are kept until the character width changes. Click code divides by
  // columnCellWidth, so this has to run before a click is turned into a column.
  if (view.columnCellWidth == w) return;
  view.columnCellWidth = w;
  for (int i = 0; i < kRowColumns; ++i) view.columns[i] = kColumnCells[i] * w;
}

// ---- Headers --------------------------------------------------------------------------

void DrawHeaderText(int x, int y, const char* header) {
  const int w = Port().cellWidth;
  // Read as unsigned bytes, because the end mark 255 would not compare equal through a signed
  // char.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(header);
  int at = x;
  while (*p) {
    std::string title;
    while (*p && *p != '@') title += static_cast<char>(*p++);
    if (*p != '@') {
      if (!title.empty()) DrawString(at, y, title.c_str());
      break;
    }
    ++p;
    if (*p == 255) {  // the end mark
      if (!title.empty()) DrawString(at, y, title.c_str());
      break;
    }
    int cells = 1;
    // After a title and its @ comes the field width as one byte, or a second @ for a width of one.
    // The code of @ is 64, so a field of 64 cells cannot be written this way.
    if (*p == '@') {
      ++p;
    } else if (*p) {
      cells = *p++;
    }
    // The title and the rest of its field cleared.
    title.resize(std::max<size_t>(title.size(), static_cast<size_t>(cells)), ' ');
    // Now the title is cut to its field. The blanks had to be added first, since a plain resize
    // would fill with zeros and end the drawn string early.
    title.resize(static_cast<size_t>(cells));
    DrawString(at, y, title.c_str());
    at += cells * w;
  }
}

void DrawListHeader(const RowView& view, int x, int y) {
  std::string h;
  // Appends a title with its width in the form DrawHeaderText reads. The widths in a branch must
  // add up to the column starts of the rows: 2 + 13 + 7 + 5 + 4 + 4 is 35, where the length and
  // info column begins, and 2 + 21 is 23, where the tempo begins.
  auto field = [&h](const char* title, int width) {
    h += title;
    h += '@';
    h += width == 1 ? '@' : static_cast<char>(width);
  };
  field("", 2);
  if (view.kind == kTempoListKind || (view.flags108 & 0x01)) {
    field(" Bar  Position", 21);
    field(" Tempo", 9);
    field(" at", 3);
    h += " SMPTE Position";
  } else if (view.kind == kSignatureListKind) {
    field(" Position", 13);
    h += " Type";
  } else if (view.flags107 & 0x20) {
    field(" Position", 13);
    field(" Marker Name", 22);
    h += "Length";
  } else if (view.folderView) {
    field(" Position", 13);
    field(" Name", 14);
    field(" Track", 6);
    h += ShowsEndPositions(view) ? " End Position" : " Length";
  } else {
    field(" Position", 13);
    field(" Status", 7);
    field(" Cha", 5);
    field(" Num", 4);
    field(" Val", 4);
    h += ShowsEndPositions(view) ? " Off Position/Info" : " Length/Info";
  }
  // The last title has no width. An @ followed by 255 ends the header and leaves that title drawn
  // at its own length.
  h += '@';
  h += static_cast<char>(255);
  DrawHeaderText(x, y, h.c_str());
}

// ---- Names ----------------------------------------------------------------------------

std::string BarlineText(int kind) {
  switch (kind) {
    case 0: return "Barline";
    case 1: return "Double Barline";
    case 2: return "Repeat End";
    case 4: return "Repeat Start";
    case 6: return "Repeat End+Start";
    case 8: return "End of Score";
    case 16: return "Hide Barline";
    case 32: return "Half Barline";
    default: return "unknown Barline";
  }
}

std::string ClefName(int code) {
  static const char* const names[10] = {"Bass-8", "Bass",  "Treble", "Treble+8",  "Treble-8",
                                        "Bariton", "Tenor", "Alto",   "Mezzosop.", "Soprano"};
  return code >= 0 && code < 10 ? names[code] : "";
}

std::string KeyName(int code) {
  // Two characters for a code, majors at 0 to 14 from seven flats to seven sharps and minors at 16
  // to 30 in the same order. Entry 15 is filler. Code 7 is C major, and 23, the same place with
  // the minor bit, is A minor.
  static const char kKeys[] = "CbGbDbAbEbBbF C G D A E B F#C#xxAbEbBbF C G D A E B F#C#G#D#A#";
  const int i = code & 0x1F;
  return std::string(kKeys + 2 * i, 2);
}

std::string EndMarkText(bool hex) { return hex ? " < $F7 > " : " < EOX > "; }

std::string MetaText(const RowView&, const uint8_t* e) {
  const int type = e[5] & 0x7F;
  switch (type) {
    case kMetaSendByte: return " Send Byte" + Format(" $%02llX", e[4]);
    case 48: return " Switch Fader ";
    case 49: return " go Screenset ";
    case 50: return " Song Select  ";
    case 51: return " goto Marker  ";
    case 52: return " Stop Playback";
    case 53: return e[4] == 1 ? " Quit Appl.   " : " reserved Com.";
    case 58: return " Guitar Chord ";
    case 59: return " Chord Symbol ";
    case kMetaText:
    case kMetaLyric: {
      // The text sits in the continuation cells: 7-bit characters in the byte
      // order 3, 2, 1, 0, 5, 4.
      std::string t;
      static const int order[6] = {3, 2, 1, 0, 5, 4};
      uint8_t* song = Song();
      const uint8_t* limit = song ? UsedEnd(song) : nullptr;
      // The limit keeps a text at the end of the used song from running on into what lies behind
      // it. Zero characters are padding and are left out, and so are blanks at the end.
      for (const uint8_t* c = e + kCellSize; (!limit || c + kCellSize <= limit) && IsContinuationCell(c);
           c += kCellSize)
        for (int i : order) {
          const char ch = static_cast<char>(c[i] & 0x7F);
          if (ch) t += ch;
        }
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (t.empty()) return " Text         ";
      if (t.size() > 28) t.resize(28);
      return " \"" + t + "\"";
    }
    case 62:
    case 67: return " Score Symbol ";
    case 64:
    case 65: {
      // These lengths are stored with 38400 ticks added, ten bars of 4/4, which are taken off for
      // display: 39360 ticks read 0 1 0 0.
      return LengthText(GetEventLength(e) - (38400 << 8));
    }
    case 66: return " Trill        ";
    case 68: return " Bar Repeat   ";
    case 69:
    case 77: return " Mult. Rest   ";
    case 73: return " Arpeggio     ";
    case 74: return " Tempo Symbol ";
    case kMetaRepeatEnding: return LengthText(GetEventLength(e));
    case 78: return " Accidental   ";
    case kMetaClef: return e[4] < 10 ? Fit(" " + ClefName(e[4]), 14) : std::string(14, ' ');
    case 96: return " Set Fader Min";
    case 97: return " Set Fader Max";
    case 98: return "  Silent Fader";
    case 99: return "    Fader Bang";
    case 100: return " Tempo Control";
    case 124: return " Transform Co2";
    case 125: return " Transform Co1";
    case 126: return " Transform Op2";
    case 127: return " Transform Op1";
    default: return std::string(14, ' ');
  }
}

void BarlineName(int kind, int x, int y, int width) {
  std::string t = BarlineText(kind);
  if (width > 0) t = Fit(t, static_cast<size_t>(width));
  DrawString(x, y, t.c_str());
}

void MetaEventText(RowView& view, int x, int y, uint8_t* event) {
  DrawString(x, y, MetaText(view, event).c_str());
}

// ---- Rows -----------------------------------------------------------------------------

int FormatSignatureRow(RowView& view, int x, int y, uint8_t* event) {
  const uint8_t status = event[0];
  // A return of 0 means that nothing was drawn, and FormatEventText then goes on with its general
  // layout.
  if (status != kStatusCycle && status != kStatusLaunch && status != kStatusMeta) return 0;
  Row r(view, x, y);
  const int32_t position = Get32(event) & ~0xFF;
  r.Blank(kColLead, 2);
  // Events before bar 1 are shown without a position.
  r.At(kColPosition, position >= kBar1 ? PositionText(position) : std::string(14, ' '));
  std::string t = " ";
  if (status == kStatusCycle) {
    static const char* const denominators[8] = {"1", "2", "4", "8", "16", "32", "64", "128"};
    // The numerator is in byte 5, and byte 4 holds the denominator as a power of two: 6 and 3 give
    // 6/8.
    t += "Signature " + std::to_string(event[5] & 0x7F) + "/" + denominators[event[4] & 0x07];
  } else if (status == kStatusLaunch) {
    // In other lists this status starts a sequence. In the signature list it is a key signature,
    // with the key in the low four bits of byte 5 and minor in bit 4.
    t += "Key " + KeyName(event[5]) + ((event[5] & 0x10) ? " minor" : " major");
  } else {
    const int type = event[5] & 0x7F;
    if (type == kMetaBarline) {
      t += BarlineText(event[4]);
    } else if (type == kMetaRepeatEnding) {
      t += "Repeat Ending " + std::to_string(event[4]) + LengthText(GetEventLength(event));
    } else {
      t = MetaText(view, event);
    }
  }
  r.At(kColStatus, t);
  return 1;
}

void FormatEventText(RowView& view, int x, int y, uint8_t* cell) {
  if (!cell || IsEndCell(cell)) return;
  Row r(view, x, y);
  if (IsContinuationCell(cell)) {
    ContinuationRow(view, r, cell);
    return;
  }
  uint8_t* e = cell;
  if (view.kind == kSignatureListKind && FormatSignatureRow(view, x, y, e)) return;
  const uint8_t status = e[0];
  const int32_t position = Get32(e) & ~0xFF;
  r.Blank(kColLead, 2);
  r.At(kColPosition, PositionText(position));

  if (status == kStatusDataBlock) {
    // The block number is stored negated in the third cell. An event too short to have that cell
    // gets -1, which leaves the name blank.
    const int32_t block = GetEventCellCount(e) >= 3 ? -Get32(e + 2 * kCellSize) : -1;
    // A marker shows its name: the first line of its text, with its number.
    r.At(kColStatus, Fit(" " + (block > 0 ? MarkerName(e) : std::string()), 22));
    r.At(kColMarkerLength, LengthText(GetEventLength(e)));
    return;
  }
  if (status >= kStatusLaunch && status <= 0x2F) {
    r.At(kColStatus, LaunchName(e));
    // Track numbers are stored negated in the event, so the sign is turned for display, as in
    // RowFieldValue.
    r.At(kColTrack, Format("%5lld ", -Get16(e + 14)));
    r.At(kColInfo, LengthText(GetEventLength(e)));
    return;
  }
  if (status == kStatusTempo && (e[5] & 0x7F) == 0x7F) {
    r.At(kColStatus, "  Tempo ");
    // The third cell holds the tempo and the second its time. The cell count is checked first,
    // since a shorter event would have the next event's bytes read as its values.
    r.At(kColTempo, GetEventCellCount(e) >= 3 ? TempoText(GetU32(e + 2 * kCellSize)) : std::string(9, ' '));
    r.At(kColTempoAt, " at");
    r.At(kColInfo, GetEventCellCount(e) >= 2 ? TimeCodeText(GetU32(e + kCellSize)) : std::string());
    return;
  }
  const int type = status >> 4;
  const int channel = (status & 0x0F) + 1;
  // Has to come before the note layouts below, which would otherwise show the rest with a key
  // name.
  if ((status & 0xF0) == kStatusNote && IsRest(e)) {
    r.At(kColStatus, " Rest  ");
    r.At(kColChannel, Format("%3lld  ", channel));
    r.Blank(kColNum, 4);
    r.At(kColVal, Format("%4lld", e[4] & 0x7F));
    r.At(kColInfo, LengthOrEnd(view, e));
    return;
  }
  std::string key;
  if ((status & 0xF0) == kStatusNote && ShowsNames(view) &&
      MappedKeyName(SeqTrackInstrument(view.object), e[5], &key)) {
    r.At(kColStatus, key);
    r.At(kColVal, Format("%4lld", e[4] & 0x7F));
    r.At(kColInfo, LengthOrEnd(view, e));
    return;
  }
  if (status == kStatusSysEx && HexDisplay(view)) {
    r.At(kColStatus, "   $F0 ");
  } else {
    // The names lie eight characters apart, indexed by the high half of the status, and seven are
    // shown.
    r.At(kColStatus, std::string(kEventTypeNames + 8 * type, 7));
  }
  r.At(kColChannel, status < kStatusSysEx ? Format("%3lld  ", channel) : std::string(3, ' '));

  const int kind = status & 0xF0;
  if (kind == kStatusProgram) {
    r.At(kColNum, Format("%4lld", e[4] & 0x7F));
    if (ShowsNames(view)) r.At(kColInfo, ProgramNameText(view, e));
    return;
  }
  // This message has a single data byte, kept in byte 4, so the number column stays empty.
  if (kind == 0xD0) {
    r.Blank(kColNum, 4);
    r.At(kColVal, Format("%4lld", e[4] & 0x7F));
  } else {
    const bool noteName = kind == 0x80 || kind == kStatusNote || kind == 0xA0;
    r.At(kColNum, noteName ? NoteName(e[5]) : ByteText(view, EventData1(e)));
    r.At(kColVal, status == kStatusSysEx ? ByteText(view, e[4] & 0x7F) : Format("%4lld", e[4] & 0x7F));
  }
  switch (kind) {
    case kStatusNote:
      r.At(kColInfo, LengthOrEnd(view, e));
      break;
    case kStatusControl: {
      // With names, the fader the cable leads to names the controller;
      // otherwise the standard name.
      const int32_t fader = ControllerFader(view, e);
      r.At(kColInfo, fader >= 0 ? FaderControllerText(fader, e) : GetControllerName(-1, e));
      break;
    }
    case 0xE0:
      // The two bytes are joined to one value without a sign: the centre of the pitch wheel reads
      // 8192.
      r.At(kColInfo, "   =" + Format("%6lld", Get14Bit(e + 5)));
      break;
    case kStatusSysEx:
      r.At(kColInfo, ManufacturerName(EventData1(e)));
      break;
    default:
      if (status >= kStatusMeta && status <= 0x7F)
        MetaEventText(view, x + view.columns[kColInfo], y, e);
      else
        r.Blank(kColInfo, 14);
      break;
  }
}

// ---- Fields ---------------------------------------------------------------------------

RowFieldEditor& RowFieldEditing() { return gFieldEditor; }
TextFieldEditor& RowTextEditing() { return gTextEditor; }
const RowField& LastRowField() { return gLastField; }
int32_t& AuditionEndTime() { return gAuditionEnd; }

// Gives a value in the unit that ApplyRowField takes back: positions and lengths in ticks, a track
// without its stored minus sign, the channel from zero. The tempo fields read further cells, which
// the event must have.
int32_t RowFieldValue(const RowView& view, const RowField& f) {
  (void)view;
  const uint8_t* e = f.event;
  if (!e) return 0;
  switch (f.kind) {
    case RowFieldKind::Position: return Ticks(Get32(e) & ~0xFF);
    case RowFieldKind::Track: return -Get16(e + 14);
    case RowFieldKind::Tempo: return static_cast<int32_t>(GetU32(e + 2 * kCellSize) & 0x7FFFFFFF);
    case RowFieldKind::TempoTime: return static_cast<int32_t>(GetU32(e + kCellSize) & 0x7FFFFFFF);
    case RowFieldKind::Channel: return e[0] & 0x0F;
    case RowFieldKind::Program: return e[4] & 0x7F;
    case RowFieldKind::KeyName:
    case RowFieldKind::ControllerName:
    case RowFieldKind::Data1: return e[5] & 0x7F;
    case RowFieldKind::Data2: return e[4] & 0x7F;
    case RowFieldKind::PitchBend: return Get14Bit(e + 5);
    case RowFieldKind::Length: return Ticks(GetEventLength(e));
    case RowFieldKind::SignatureKey: return e[5] & 0x0F;
    case RowFieldKind::SignatureMode: return (e[5] >> 4) & 1;
    // The byte number counts through the whole event, six to a cell, and the remainder finds the
    // place within this cell: byte 8 is byte 2 of the second continuation cell.
    case RowFieldKind::SysExByte: return f.cell ? f.cell[f.byte % kCellSize] & 0x7F : 0;
    default: return 0;
  }
}

int ApplyRowField(RowView& view, const RowField& f, int32_t value) {
  uint8_t* e = f.event;
  if (!e) return 0;
  int code = -1;
  switch (f.kind) {
    case RowFieldKind::Position: code = kVcPosition; break;
    case RowFieldKind::Track: code = kVcTrack; break;
    case RowFieldKind::Tempo: code = kVcTempo; break;
    case RowFieldKind::TempoTime: code = kVcTempoTime; break;
    case RowFieldKind::Channel: code = kVcChannel; break;
    case RowFieldKind::Program:
    case RowFieldKind::Data2: code = kVcValue; break;
    case RowFieldKind::KeyName:
    case RowFieldKind::ControllerName:
    case RowFieldKind::Data1: code = kVcNumber; break;
    case RowFieldKind::PitchBend: code = kVcPitchBend; break;
    case RowFieldKind::Length: code = kVcLength; break;
    case RowFieldKind::SignatureKey:
    case RowFieldKind::SignatureMode: {
      int key = e[5] & 0x0F, minor = (e[5] >> 4) & 1;
      // The limit keeps the key on the 15 real names and off the filler entry of KeyName. The
      // write below keeps the upper three bits of the byte.
      if (f.kind == RowFieldKind::SignatureKey) key = std::clamp(value, 0, 14);
      else minor = value ? 1 : 0;
      e[5] = static_cast<uint8_t>((e[5] & 0xE0) | key | (minor << 4));
      PostUpdateEx(1076, nullptr, view.object, nullptr, nullptr);
      return 1;
    }
    case RowFieldKind::SysExByte: {
      if (!f.cell) return 0;
      uint8_t* b = f.cell + f.byte % kCellSize;
      *b = static_cast<uint8_t>((*b & 0x80) | (value & 0x7F));
      PostUpdateEx(1076, nullptr, view.object, nullptr, nullptr);
      return 1;
    }
    default: return 0;
  }
  // ValueChangeEvent changes the event in place, so the old head has to be copied first to tell
  // whether anything changed.
  const uint8_t before[6] = {e[0], e[1], e[2], e[3], e[4], e[5]};
  if (ValueChangeEvent(e, value, code | kValueAbsolute) != 0) return 0;
  // The event stays where it is for now. The note tells later code which list has to be put back
  // in order.
  if (code == kVcPosition) PendingResort() = PendingResortNote{RowTable(view), view.object};
  PostUpdateEx(1076, nullptr, view.object, nullptr, nullptr);
  // Length, tempo and tempo time lie outside the six compared bytes, so they are reported as
  // changed whenever the value change succeeded.
  return std::memcmp(before, e, 6) != 0 || code == kVcLength || code == kVcTempo || code == kVcTempoTime ? 1 : 0;
}

namespace {

// The fields of a row, left to right.
std::vector<RowField> RowFields(RowView& view, uint8_t* cell) {
  std::vector<RowField> f;
  auto add = [&](RowFieldKind k, uint8_t* e, int column, int width, int byte = 0) {
    f.push_back(RowField{k, e, cell, column, width, byte});
  };
  if (!IsContinuationCell(cell)) {
    uint8_t* e = cell;
    add(RowFieldKind::Lead, e, 0, 2);
    add(RowFieldKind::Position, e, 2, 13);
    if (view.viewType == 3 || view.viewType == 8 || view.viewType == 12 || view.viewType == 17) return f;
    if (view.kind == kSignatureListKind) {
      if (e[0] == kStatusLaunch) {
        add(RowFieldKind::SignatureKey, e, 19, 3);
        add(RowFieldKind::SignatureMode, e, 22, 6);
      }
      return f;
    }
    const uint8_t s = e[0];
    const int kind = s & 0xF0;
    if (s == kStatusDataBlock || (s >= kStatusLaunch && s <= 0x2F)) {
      add(RowFieldKind::Name, e, 15, 14);
      if (s != kStatusDataBlock) add(RowFieldKind::Track, e, 29, 6);
      return f;
    }
    if (s == kStatusTempo && (e[5] & 0x7F) == 0x7F) {
      add(RowFieldKind::Tempo, e, 23, 9);
      add(RowFieldKind::TempoTime, e, 35, 12);
      return f;
    }
    std::string key;
    if (kind == kStatusNote && ShowsNames(view) && MappedKeyName(SeqTrackInstrument(view.object), e[5], &key)) {
      add(RowFieldKind::KeyName, e, 15, 13);
      add(RowFieldKind::Data2, e, 31, 4);
      add(RowFieldKind::Length, e, 35, 13);
      return f;
    }
    // The head of a SysEx event offers nothing more to edit. Its data is reached through the
    // continuation cells.
    if (s == kStatusSysEx) return f;
    add(RowFieldKind::Channel, e, 15, 12);
    if (kind == kStatusProgram) {
      add(RowFieldKind::Program, e, 27, 4);
      return f;
    }
    // A controller named by its fader: the number and the name open the
    // popup of names.
    const bool named = kind == kStatusControl && ControllerFader(view, e) >= 0;
    // Status 0xD0 has no number to edit. With a fader found, both the number and the text behind
    // it become ControllerName fields.
    if (kind != 0xD0) add(named ? RowFieldKind::ControllerName : RowFieldKind::Data1, e, 27, 4);
    add(RowFieldKind::Data2, e, 31, 4);
    if (named) add(RowFieldKind::ControllerName, e, 35, 16);
    if (kind == 0xE0) add(RowFieldKind::PitchBend, e, 35, 10);
    const int meta = e[5] & 0x7F;
    if (kind == kStatusNote || (s >= kStatusMeta && s <= 0x7F && meta >= 64 && meta <= 66))
      add(RowFieldKind::Length, e, 35, 13);
    return f;
  }
  uint8_t* head = HeadOf(cell);
  if (!head || (head[0] >= kStatusLaunch && head[0] <= 0x2F)) return f;
  if (head[0] == kStatusSysEx && IsLastCell(cell)) add(RowFieldKind::SysExText, head, 40, 9);
  if (head[0] == kStatusSysEx || (head[0] & 0xF0) != kStatusNote) {
    const int count = head[0] == kStatusSysEx ? CellByteCount(cell) : 6;
    // The first continuation cell has base 0 and the second base 6, so a byte number identifies a
    // place in the whole event.
    const int base = static_cast<int>((cell - head) / kCellSize - 1) * kCellSize;
    for (int i = 0; i < count; ++i) add(RowFieldKind::SysExByte, head, 15 + 4 * i, 4, base + i);
  }
  return f;
}

}  // namespace

// The mouse position is measured from the left edge of the row. Returns 1 when a field was hit,
// even if no editor is installed, and 0 for a gap between fields.
int ClickEventField(RowView& view, uint8_t* cell, int mouseX, int clickCount, int modifiers) {
  if (!cell || IsEndCell(cell)) return 0;
  ColumnPositions(view);
  const int w = std::max(view.columnCellWidth, 1);
  const int at = mouseX / w;
  if (view.kind == kSignatureListKind && !IsContinuationCell(cell) && ClickSignatureField(view, cell, mouseX, 0))
    return 1;
  for (const RowField& f : RowFields(view, cell)) {
    if (at < f.column || at >= f.column + f.width) continue;
    // Stored before an editor is called, so that LastRowField already gives the new field while
    // the editor runs.
    gLastField = f;
    // A plain click on a byte edits its value. A repeated click with modifier bit 32 opens the
    // text editor instead, starting at that byte.
    if (f.kind == RowFieldKind::SysExByte && clickCount > 1 && (modifiers & 32)) {
      EditSysExText(view, mouseX, 0, cell, f.byte % kCellSize);
      return 1;
    }
    if (f.kind == RowFieldKind::SysExText) {
      EditSysExText(view, mouseX, 0, cell, 0);
      return 1;
    }
    if (gFieldEditor) gFieldEditor(view, f);
    return 1;
  }
  return 0;
}

int ClickSignatureField(RowView& view, uint8_t* event, int mouseX, int) {
  if (!event || event[0] != kStatusLaunch) return 0;
  // The cell width is not refreshed here, so ColumnPositions must have run for this view. In lists
  // of another kind RowFields offers no signature fields, and the result is 0.
  const int at = mouseX / std::max(view.columnCellWidth, 1);
  for (const RowField& f : RowFields(view, event)) {
    if (f.kind != RowFieldKind::SignatureKey && f.kind != RowFieldKind::SignatureMode) continue;
    if (at < f.column || at >= f.column + f.width) continue;
    gLastField = f;
    if (gFieldEditor) gFieldEditor(view, f);
    PostUpdateEx(1076, nullptr, view.object, nullptr, nullptr);
    return 1;
  }
  return 0;
}

void ClickEventRow(RowView& view, uint8_t* cell, int mouseX, int modifiers) {
  if (!cell || IsEndCell(cell)) return;
  uint8_t* head = HeadOf(cell);
  if (!head) return;
  // The two words overlap and together cover the six bytes of the head, so the event can be
  // recognised later even after it has moved in memory.
  view.clickedWords[0] = Get32(head);
  view.clickedWords[1] = Get32(head + 2);
  ColumnPositions(view);
  // A click on a continuation cell records its event but leaves the selection alone.
  if (!IsContinuationCell(cell)) SelectEventRange(RowTable(view), view.object, head, modifiers, false);
  // The selection may have moved nothing, but find the event again by its words.
  view.clickedSelected = IsSelected(head);
  if (head == cell && IsSelected(head) && view.viewType != 12 && view.midiOut) {
    const int32_t instrument = SeqTrackInstrument(view.object);
    // The meta event that switches the screenset is not played when it is clicked.
    const bool screenset = head[0] >= kStatusMeta && head[0] <= 0x7F && (head[5] & 0x7F) == 49;
    if (instrument >= 0 && !screenset) {
      PlayEventOnObject(instrument, 0, head, 0, 0, 0, 0);
      // Half the tick clock plus a twentieth of the note's length in ticks, so a quarter note of
      // 960 ticks ends 48 units later. Other events leave -1, for no end.
      gAuditionEnd = (head[0] & 0xF0) == kStatusNote
                         ? static_cast<int32_t>(SysTicks() / 2 + Ticks(GetEventLength(head)) / 20)
                         : -1;
    }
  }
  const int w = std::max(view.columnCellWidth, 1);
  const int at = mouseX / w;
  // Columns 2 to 14 are the position field. The range is tested first, so that clicks elsewhere do
  // not wait in HeldDown.
  if (at >= 2 && at < 15 && HeldDown()) gAuditionEnd = -1;
}

// ---- SysEx ----------------------------------------------------------------------------

void SysExByteClick(RowView& view, uint8_t* cell, bool rightOfMiddle) {
  if (!cell || !IsContinuationCell(cell) || !IsSysExCell(cell)) return;
  uint8_t* song = Song();
  if (rightOfMiddle) {
    if (cell[5] & 0x80) {
      const int count = cell[5] & 0x07;
      // When a sixth byte is added, byte 5 stops being the counter and becomes data. Writing 0
      // clears the count flag and gives the new byte the value 0 in one step.
      if (count + 1 >= 6) {
        cell[5] = 0;  // a full cell of six
      } else {
        // The new byte starts at 0, but bytes 3 and 4 keep bit 7, which is not data; in byte 4 it
        // is the end mark. A cell with 0x82 gets byte 2 cleared and 0x83 as its count.
        cell[count] = static_cast<uint8_t>(cell[count] & (count == 3 || count == 4 ? 0x80 : 0x00));
        cell[5] = static_cast<uint8_t>(0x80 | (count + 1));
      }
    } else {
      // A full cell: a copy of it with one byte behind it takes the end mark.
      const int64_t at = cell - song;
      StructLock();
      if (InsertCells(cell + kCellSize, 1) != 0) {
        StructUnlock();
        return;
      }
      cell = song + at;
      // The copy brings along the marks that make it a continuation cell. Its count is then set to
      // one, and the end mark moves from the old cell to the new one, since only the last cell may
      // carry it. The first byte keeps the copied value.
      std::memcpy(cell + kCellSize, cell, kCellSize);
      uint8_t* added = cell + kCellSize;
      added[5] = 0x81;
      added[4] = static_cast<uint8_t>((added[4] & 0x7F) | (cell[4] & 0x80));
      cell[4] &= 0x7F;
      StructUnlock();
    }
    PostUpdateEx(129, nullptr, view.object, nullptr, nullptr);
  } else {
    if (!(cell[5] & 0x80)) {
      // A full cell has no counter, so the sixth byte is given up and its place takes the count of
      // five.
      cell[5] = 0x85;
    } else if ((cell[5] & 0x07) > 0) {
      cell[5] = static_cast<uint8_t>(0x80 | ((cell[5] & 0x07) - 1));
    } else {
      // An empty cell is removed as a whole. When the cell before it is the head, nothing happens,
      // so a message keeps at least one data cell. The end mark is read before the removal and
      // passed to the cell before.
      uint8_t* before = cell - kCellSize;
      if (!IsContinuationCell(before)) return;
      const bool mark = HasEndMark(cell);
      StructLock();
      const int64_t at = before - song;
      if (RemoveCells(cell, 1) == 0 && mark) song[at + 4] |= 0x80;
      StructUnlock();
    }
    PostUpdateEx(130, nullptr, view.object, nullptr, nullptr);
  }
  PostUpdateEx(1076, nullptr, view.object, nullptr, nullptr);
}

int SysExRowText(const uint8_t* cell, int start, char* buffer, int size) {
  // Copies data bytes from the given cell on, leaving out the first `start`, and goes on through
  // the cells that follow. At most size - 1 are copied. A data byte of 0 is copied too, so the
  // returned count can be larger than the string length of the buffer.
  if (!buffer || size <= 0) return 0;
  int n = 0;
  uint8_t* song = CurrentSong();
  const uint8_t* limit = song ? UsedEnd(song) : nullptr;
  int skip = std::max(start, 0);
  for (const uint8_t* c = cell; c && (!limit || c + kCellSize <= limit) && IsContinuationCell(c); c += kCellSize) {
    const int count = CellByteCount(c);
    for (int i = 0; i < count && n < size - 1; ++i) {
      if (skip > 0) {
        --skip;
        continue;
      }
      buffer[n++] = static_cast<char>(c[i] & 0x7F);
    }
  }
  buffer[n] = 0;
  return n;
}

int SetSysExRowText(uint8_t* cell, int start, const char* text) {
  // Overwrites existing bytes and adds no cells: text that does not fit is dropped, and the count
  // tells how much was written. Bit 7 is kept, so a write to byte 4 leaves the end mark alone. A
  // zero ends the text and so cannot be written.
  if (!text) return 0;
  int n = 0;
  uint8_t* song = CurrentSong();
  const uint8_t* limit = song ? UsedEnd(song) : nullptr;
  int skip = std::max(start, 0);
  for (uint8_t* c = cell; c && (!limit || c + kCellSize <= limit) && IsContinuationCell(c) && text[n];
       c += kCellSize) {
    const int count = CellByteCount(c);
    for (int i = 0; i < count && text[n]; ++i) {
      if (skip > 0) {
        --skip;
        continue;
      }
      c[i] = static_cast<uint8_t>((c[i] & 0x80) | (static_cast<uint8_t>(text[n]) & 0x7F));
      ++n;
    }
  }
  return n;
}

int EditSysExText(RowView& view, int x, int y, uint8_t* cell, int byte) {
  if (!cell || !IsSysExCell(cell) || !gTextEditor) return 0;
  // Room for 32 characters and the zero, the same 32 that the editor gets as its limit. The cell
  // is used again after the editor returns, so it must still be at the same address then.
  char buffer[33];
  SysExRowText(cell, byte, buffer, sizeof buffer);
  std::string text = buffer;
  if (!gTextEditor(x, y, 32, text)) return 0;
  SetSysExRowText(cell, byte, text.c_str());
  PostUpdateEx(1076, nullptr, view.object, nullptr, nullptr);
  return 1;
}

// ---- Renaming ---------------------------------------------------------------------------

void StartObjectRename(RowView& view, int x, int y, int32_t object) {
  uint8_t* o = Env(object);
  if (!o) return;
  // Set before the editor is looked for. Without one the object stays marked as being renamed, and
  // FinishObjectRename can be called later with the text.
  view.renaming = object;
  PostUpdateEx(1039, nullptr, object, o, nullptr);
  if (!gTextEditor) return;
  // The first byte of the name field is a blank that FinishObjectRename writes itself, so editing
  // starts one byte behind it.
  std::string text = NameAt(o + EnvField::Name + 1, 30, o + ObjectSize(o));
  if (gTextEditor(x, y, 30, text)) FinishObjectRename(view, text.c_str());
}

int FinishObjectRename(RowView& view, const char* text) {
  view.renaming = -1;
  if (view.kind != kEnvObjectListKind || !text) return 0;
  int renamed = 0;
  // The new name goes to the whole selection of the list, not just to the object the rename was
  // started on.
  for (int32_t n : view.selectedObjects) {
    uint8_t* o = Env(n);
    if (!o || ObjectSize(o) < EnvField::Name + 32) continue;
    std::memset(o + EnvField::Name, 0, 32);
    o[EnvField::Name] = ' ';
    // Of the 32 cleared bytes, byte 0 is the blank and up to 30 take text, which leaves byte 31 as
    // the closing zero even for a longer name.
    std::strncpy(reinterpret_cast<char*>(o + EnvField::Name + 1), text, 30);
    if (o[EnvField::Type] == 17 && ObjectSize(o) >= 114) Put16(o + 112, 0);
    ++renamed;
  }
  if (renamed) PostUpdateEx(1039, nullptr, -1, nullptr, nullptr);
  return renamed;
}

// ---- Cables -------------------------------------------------------------------------

int32_t FollowCable(int32_t object, int channel) {
  int32_t n = object;
  // Follows one cable per object until it meets type 17. The limit of ten cables ends the walk
  // when objects are cabled in a circle, and the test behind the loop still looks at the object
  // the tenth cable led to.
  for (int hop = 0; hop < 10; ++hop) {
    uint8_t* o = Env(n);
    if (!o) return -1;
    if (o[EnvField::Type] == 17) return n;
    int32_t at = GetU16(o + EnvField::CableList);
    // Type 4 has a cable for each channel, four bytes apart and starting four bytes into the list:
    // channel 2 is at offset 12.
    if (o[EnvField::Type] == 4) at += 4 + 4 * std::clamp(channel, 0, 15);
    if (at < 24 || at + 2 > ObjectSize(o)) return -1;
    const int32_t next = Get16(o + at);
    if (next <= 0) return -1;
    n = next;
  }
  uint8_t* o = Env(n);
  return o && o[EnvField::Type] == 17 ? n : -1;
}

int32_t ControllerFader(const RowView& view, const uint8_t* event) {
  // Returns -1 unless the view shows names, so a list without them uses the standard controller
  // names and plain number fields.
  if (!event || (event[0] & 0xF0) != kStatusControl || !ShowsNames(view)) return -1;
  const int32_t instrument = SeqTrackInstrument(view.object);
  return instrument < 0 ? -1 : FollowCable(instrument, event[0] & 0x0F);
}

std::string FaderControllerText(int32_t fader, const uint8_t* event) {
  std::string name = GetControllerName(fader, event);
  name.erase(0, std::min(name.size(), name.find_first_not_of(' ')));
  return Fit(" = " + name, 16);
}

int32_t NamedInstrumentOf(int32_t object) {
  uint8_t* o = Env(object);
  if (!o) return -1;
  if (o[EnvField::Type] == 18) return object & 0x7FFC;
  std::vector<int32_t> level = Cables(o);
  // Looks at the objects one cable away, then at those two cables away, and takes the first of
  // type 18. Nearer objects win over farther ones, and the limit keeps cable circles from going on
  // for ever.
  for (int hop = 0; hop < 2 && !level.empty(); ++hop) {
    std::vector<int32_t> next;
    for (int32_t n : level) {
      uint8_t* t = Env(n);
      if (!t) continue;
      if (t[EnvField::Type] == 18) return n & 0x7FFC;
      for (int32_t c : Cables(t)) next.push_back(c);
    }
    level.swap(next);
  }
  return -1;
}

EditorInstrument EditorNamedInstrument(int32_t instrument) {
  EditorInstrument out;
  int32_t n = instrument;
  // Unlike NamedInstrumentOf, this follows the first cable of an object only, over up to three
  // cables. Of the type 0 and type 5 objects passed on the way, the last one sets the channel,
  // even when no named instrument is found.
  for (int hop = 0; hop <= 3; ++hop) {
    uint8_t* o = Env(n);
    if (!o) break;
    const int type = o[EnvField::Type];
    if (type == 18) {
      out.named = n & 0x7FFC;
      break;
    }
    if (type == 0 || type == 5) out.channel = o[EnvField::Channel];
    const std::vector<int32_t> c = Cables(o);
    if (c.empty()) break;
    n = c.front();
  }
  return out;
}

int32_t SeqTrackInstrument(int32_t sequence) {
  uint8_t* song = Song();
  // Table numbers are multiples of four. The root folder is refused because the instrument is read
  // from the event that launches a sequence in its parent folder.
  if (!song || sequence < 0 || sequence % 4 != 0 || sequence == Get32(song + SongField::RootFolder)) return -1;
  uint8_t* seq = GetSeq(sequence);
  if (!seq || seq == NullObject(song)) return -1;
  const int32_t parent = Get32(seq + SeqField::Parent);
  if (parent < 0 || parent % 4 != 0) return -1;
  uint8_t* p = GetSeq(parent);
  if (!p || p == NullObject(song)) return -1;
  uint8_t* launch = FindLaunchEvent(ObjectEvents(p), sequence);
  // The instrument number is at byte 16, in the third cell, so an event of fewer than three cells
  // has none.
  return launch && GetEventCellCount(launch) >= 3 ? Get16(launch + 16) & 0x7FFC : -1;
}

// ---- Small helpers --------------------------------------------------------------------

int GrowEnvTable(int32_t number) {
  uint8_t* song = Song();
  if (!song) return 1;
  const int32_t before = TableSizeOf(song, kEnvTable);
  if (EnsureEnvTableSize(number) != 0) {
    OutOfMemoryFlag() = true;
    return 1;
  }
  // Fetched again because growing the table may have moved the song block.
  song = Song();
  uint8_t* zero = TableEntryAddress(song, kEnvTable, 0);
  if (!zero) return 0;
  // The new part of the table is filled with the value of entry 0, so that its numbers read as
  // unused. Entry 0 itself is skipped, even when the table was empty before.
  for (int32_t n = std::max<int32_t>(before, 4); n + 4 <= TableSizeOf(song, kEnvTable); n += 4)
    Put32(TableStart(song, kEnvTable) + n, GetU32(zero));
  return 0;
}

// Calls the callback twice with the same data. It can tell the passes apart by secondPass, as
// firstPass stays true through both and is still true on return.
void RunTwoPasses(const std::function<void(void*)>& callback, void* data, int& depth, bool& secondPass,
                  bool& firstPass) {
  firstPass = true;
  ++depth;
  callback(data);
  secondPass = true;
  callback(data);
  secondPass = false;
  --depth;
}

int32_t EnvObjectNumber(const uint8_t* object) {
  return object ? FindTableEntry(kEnvTable, object) : -1;
}

// The pointer is to the low seven bits, and the high seven are in the byte before it, as bytes 5
// and 4 of an event: 78 and 16 give 78 * 128 + 16 = 10000.
int Get14Bit(const uint8_t* low) { return ((low[-1] & 0x7F) << 7) | (low[0] & 0x7F); }

void Set14Bit(uint8_t* low, int value) {
  // Bit 7 of both bytes is kept, since it does not belong to the value. Bits above the fourteenth
  // are dropped.
  low[0] = static_cast<uint8_t>((low[0] & 0x80) | (value & 0x7F));
  low[-1] = static_cast<uint8_t>((low[-1] & 0x80) | ((value >> 7) & 0x7F));
}

int FillListRect(int x, int y, int width, int height) {
  // Right and bottom edges do not belong to the clip, so a rectangle that only touches it is not
  // painted. The result tells whether anything was.
  const RECT& clip = Port().clip;
  if (width <= 0 || height <= 0 || x >= clip.right || y >= clip.bottom || x + width <= clip.left ||
      y + height <= clip.top)
    return 0;
  EraseOrPaint(x, y, width, height);
  return 1;
}
