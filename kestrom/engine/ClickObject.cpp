/*
 * Plays the metronome click during a song, keeps the click object's stored notes, resets a mapped
 * instrument's note table and lists help files. ScheduleClicks finds the first beat at or after a
 * position and registers ClickCall there. At each beat ClickCall reads the settings afresh, picks
 * the bar or beat note and lets PlayClick send it to the click object as event cells, then moves
 * its due position on by one beat. The help list is static state, filled by the first query and
 * kept until ResetHelpFiles forgets it.
 */
#include "kestrom/engine/ClickObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "host/kernel/Files.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/PlayTracks.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Lengths are negative positions, 256 to a tick: 480 ticks are stored as -122880.
constexpr ClickNote kBarDefault{0x99, 112, 37, -(480 << 8)};
constexpr ClickNote kBeatDefault{0x99, 88, 37, -(240 << 8)};
constexpr ClickNote kDivisionDefault{0x80000099u, 52, 37, -(80 << 8)};

const char* const kDrumNames[] = {
    "HIGH Q    ", "SLAP      ", "SCRAPUSH  ", "SCRAPULL  ", "STICKS    ", "SQ CLICK  ", "METROCLICK",
    "METROBELL ", "KICK 2    ", "KICK 1    ", "SIDESTICK ", "SD 1      ", "HANDCLAP  ", "SD 2      ",
    "Low TOM 2 ", "Closed HH ", "Low TOM 1 ", "Pedal HH  ", "Mid TOM 2 ", "Open HH   ", "Mid TOM 1 ",
    "High TOM 2", "CRASH 1   ", "High TOM 1", "RIDE 1    ", "CHINESE   ", "RIDE BELL ", "TAMBOURINE",
    "SPLASH    ", "COWBELL   ", "CRASH 2   ", "VIBRASLAP ", "RIDE 2    ", "High BONGO", "Low BONGO ",
    "Mute CONGA", "Open CONGA", "Low CONGA ", "High TIMBA", "Low TIMBA ", "High AGOGO", "Low AGOGO ",
    "CABASA    ", "MARACAS   ", "S WHISTLE ", "L WHISTLE ", "S GUIRO   ", "L GUIRO   ", "CLAVES    ",
    "High WOOD ", "Low WOOD  ", "Mute CUICA", "Open CUICA", "Mute TRIAN", "Open TRIAN", "SHAKER    ",
    "JINGLE BEL", "BELLTREE  ", "CASTANETS ", "M SURDO   ", "O SURDO   ",
};
static_assert(sizeof kDrumNames / sizeof kDrumNames[0] == 87 - 27 + 1, "one name per note 27 .. 87");

// ---- Metronome -------------------------------------------------------------------------

// Plays one click note through the click object: a note-on with its length
// (the note-off follows from the length).
void PlayClick(uint8_t* song, const ClickNote& n, int32_t position) {
  if (n.Off()) return;
  uint8_t cell[2 * kCellSize + kCellSize] = {};
  Put32(cell, (static_cast<uint32_t>(position) & ~0xFFu) | (n.status & 0xFF));
  cell[5] = n.note & 0x7F;
  cell[4] = n.velocity & 0x7F;
  // The length cell needs a negative length, so one stored as positive is turned round here. 480
  // ticks become 0xFFFE2000, and with the 0x80 marker 0xFFFE2080.
  const int32_t length = n.length < 0 ? n.length : -n.length;
  Put32(cell + kCellSize, (static_cast<uint32_t>(length) & 0xFFFFFF00u) | 0x80u);
  Put32(cell + 2 * kCellSize, static_cast<uint32_t>(kRecordEndCell));
  CurrentEventPosition() = position;
  // Raises the budget to at least 2 and leaves a larger one as it is.
  SendBudget() = std::max<int16_t>(SendBudget(), 2);
  (void)song;
  SendToObject(cell, kClickObjectNumber);
}

// The metronome's timed call: the click of its beat (the bar click on the
// first beat of a bar), then itself one beat later.
void ClickCall(PlayTrack* t) {
  uint8_t* song = EngineSong();
  if (!song) return;
  const int32_t beat = ClickBeatLength(song), bar = ClickBarLength(song);
  uint8_t* click = SongClickObject(song);
  if (click && ClickAllowed(song) && !ChaseOnly()) {
    const int32_t rel = t->due - kBar1;
    // Also holds for count-in positions before bar 1: a negative exact multiple of the bar leaves
    // remainder 0 too.
    const bool barStart = bar > 0 && rel % bar == 0;
    PlayClick(song, ReadClickNote(click, barStart ? ClickField::Bar : ClickField::Beat), t->due);
  }
  // Runs even when the click was silent, so the call stays on the beat grid and a switch turned on
  // during play sounds from the next beat.
  t->due += beat;
}

// ---- Help files ------------------------------------------------------------------------

HelpFileEntry gHelp[kMaxHelpFiles];
int gHelpCount = 0;
int gMainHelp = -1;
bool gHelpBuilt = false;
std::string gHelpFolder;

// The folder is joined directly to the pattern, so it must end with its own separator. The title
// is the file name up to its last blank: "kestrom 7 English.HLP" gives "kestrom 7". A title
// already listed, in whatever case, is skipped, so the first folder search to find it wins.
void CollectHelp(const std::string& folder, const char* language) {
  char pattern[400];
  std::snprintf(pattern, sizeof pattern, "%s* %s.HLP", folder.c_str(), language);
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (gHelpCount >= kMaxHelpFiles) break;
    std::string name = data.cFileName;
    const size_t blank = name.rfind(' ');
    if (blank == std::string::npos) continue;
    const std::string title = name.substr(0, blank);
    bool seen = false;
    for (int i = 0; i < gHelpCount && !seen; ++i) seen = strcasecmp(gHelp[i].title, title.c_str()) == 0;
    if (seen) continue;
    HelpFileEntry& e = gHelp[gHelpCount];
    std::snprintf(e.path, sizeof e.path, "%s%s", folder.c_str(), name.c_str());
    std::snprintf(e.title, sizeof e.title, "%s", title.c_str());
    if (strcasecmp(e.title, "kestrom 7") == 0) gMainHelp = gHelpCount;
    ++gHelpCount;
  } while (FindNextFile(find, &data));
  FindClose(find);
}

// The program's language is collected before English, so English files only fill in titles that
// have no translation. The flag is set first: an empty result is kept too, and the folder is not
// searched again until ResetHelpFiles.
void BuildHelpList() {
  if (gHelpBuilt) return;
  gHelpBuilt = true;
  std::string folder = gHelpFolder;
  if (folder.empty()) folder = std::string(ProgramFolderSpec().folder) + "kestrom 7 Help\\";
  CollectHelp(folder, HelpLanguageName(GetLanguage()));
  CollectHelp(folder, "English");
}

}  // namespace

// The length sits at offset 6 of the 10-byte record, which is why the fields are read one by one
// and not as a struct.
ClickNote ReadClickNote(const uint8_t* o, int field) {
  return ClickNote{GetU32(o + field), o[field + 4], o[field + 5], Get32(o + field + 6)};
}

void WriteClickNote(uint8_t* o, int field, const ClickNote& n) {
  Put32(o + field, n.status);
  o[field + 4] = n.velocity;
  o[field + 5] = n.note;
  Put32(o + field + 6, static_cast<uint32_t>(n.length));
}

void InitClickObject(uint8_t* o) {
  // Adds the two creation flags and keeps the others that are already set.
  o[ClickField::Flags] |= 0x09;
  WriteClickNote(o, ClickField::Bar, kBarDefault);
  WriteClickNote(o, ClickField::Beat, kBeatDefault);
  WriteClickNote(o, ClickField::Division, kDivisionDefault);
}

uint8_t* SongClickObject(uint8_t* song) {
  if (!song) return nullptr;
  uint8_t* o = SongTableEntryOrNullOf(song, kEnvTable, kClickObjectNumber);
  if (!o || o == NullObject(song) || (o[EnvField::Type] & 0x1F) != kClickType) return nullptr;
  // The first word is taken as the object's size. One shorter than 140 bytes is refused, so that
  // callers can read all three notes without leaving the object.
  if (Get16(o) < ClickField::End) return nullptr;
  return o;
}

// While recording only the recording switch counts, even if the playing switch is on.
bool ClickAllowed(const uint8_t* song) {
  const uint8_t settings = song[kSongClickSettings];
  if (SongByte(song, EngineSongField::MidiRecord)) return (settings & kClickWhileRecording) != 0;
  return (settings & kClickWhilePlaying) != 0;
}

// Code 0 is a whole note of 3840 ticks and each step halves it: code 2 gives 960 ticks, or 245760
// positions. The clamp to 6 keeps the result at 60 ticks or more, so it can serve as a divisor.
int32_t ClickBeatLength(const uint8_t* song) {
  const int code = std::clamp<int>(song[239], 0, 6);
  return (3840 >> code) << 8;
}

int32_t ClickBarLength(const uint8_t* song) {
  // A numerator of 0 counts as 4, which keeps the bar length above zero.
  const int numerator = song[238] ? song[238] : 4;
  return numerator * ClickBeatLength(song);
}

void ScheduleClicks(uint8_t* song, int32_t position) {
  if (!SongClickObject(song)) return;
  const int32_t beat = ClickBeatLength(song);
  const int32_t rel = position - kBar1;
  // Both branches round up. Integer division already does so for negative values: with a beat of
  // 245760, rel -300000 gives -245760. Positive ones need beat - 1 added first: rel 245761 gives
  // 491520.
  const int32_t next = rel <= 0 ? kBar1 + (rel / beat) * beat : kBar1 + (rel + beat - 1) / beat * beat;
  AddTimedCall(ClickCall, next, nullptr, 0, 1);
}

// 0x100 asks whether the command is available and 0x200 whether it is checked; neither changes
// anything. Without them the playing switch flips, while the recording switch stays as it is.
int ToggleMetronome(int flags) {
  uint8_t* song = EngineSong() ? EngineSong() : CurrentSong();
  if (flags & 0x100) return song != nullptr;
  if (!song) return 0;
  if (flags & 0x200) return (song[kSongClickSettings] & kClickWhilePlaying) != 0;
  song[kSongClickSettings] ^= kClickWhilePlaying;
  return 0;
}

const char* GmDrumName(int note) { return note >= 27 && note <= 87 ? kDrumNames[note - 27] : nullptr; }

bool ResetDrumMap(uint8_t* o, int what, int selectedNote) {
  if (!o || (o[EnvField::Type] & 0x1F) != kMappedType) return false;
  // The whole table of 128 entries must fit in the object before an entry is written.
  if (Get16(o) < kDrumTable + 128 * kDrumEntrySize) return false;
  int fields;
  bool all = false;
  if (what < 0) {
    Put16(o + EnvField::Program, 0x0080);
    o[74] = 0xFF;
    o[75] = 0xC0;
    fields = 0x7F;
    all = true;
  } else {
    if (what > 15) return false;
    fields = 1 << what;
    all = (what == 15);
  }
  int from = 0, to = 127;
  // A note outside 0 .. 127 means no limit, not an error.
  if (selectedNote >= 0 && selectedNote < 128) from = to = selectedNote;
  for (int note = from; note <= to; ++note) {
    uint8_t* e = o + kDrumTable + note * kDrumEntrySize;
    // Unless every entry is wanted, entries not in use keep their values, even the selected one.
    if (!all && !(e[DrumEntry::Flags] & 0x02)) continue;
    if (fields & 0x04) e[DrumEntry::MappedNote] = static_cast<uint8_t>(note);
    if (fields & 0x40) {
      e[DrumEntry::Output] = 255;
      std::memset(e + DrumEntry::OutputBytes, 0, 3);
    }
    if (fields & 0x08) e[DrumEntry::Byte2] = 0;
    if (fields & 0x20) e[DrumEntry::Byte3] = 0;
    if (fields & 0x10) e[DrumEntry::Byte4] = 255;
    char* name = reinterpret_cast<char*>(e + DrumEntry::Name);
    // Bit 1 asks for the General MIDI name and falls back to the note name outside 27 .. 87; bit 0
    // asks for the note name at once. The copy relies on the table's names being padded to 10
    // characters. With its zero the name fills bytes 5 .. 15, right up to the output bytes.
    if ((fields & 0x02) && GmDrumName(note)) {
      std::memcpy(name, GmDrumName(note), kDrumKeyNameChars);
      name[kDrumKeyNameChars] = 0;
    } else if (fields & 0x03) {
      std::memset(name, 0, kDrumKeyNameChars + 1);
      const std::string cell = NoteName(note, true);
      std::memcpy(name, cell.data(), std::min<size_t>(cell.size(), 4));
    }
  }
  return true;
}

const char* HelpLanguageName(int language) {
  // The program's language numbers (2 English, 3 German, ...).
  static const char* const kNames[] = {"English", "English", "English", "German", "Japanese", "French",
                                       "Dutch",   "Spanish", "Italian", "Norwegian", "Chinese"};
  return language >= 0 && language <= 10 ? kNames[language] : "English";
}

// The pointer leads into the static list, so its contents change when the list is built again
// after ResetHelpFiles.
const HelpFileEntry* GetHelpFile(int index) {
  BuildHelpList();
  if (index < 0) return gMainHelp >= 0 ? &gHelp[gMainHelp] : nullptr;
  return index < gHelpCount ? &gHelp[index] : nullptr;
}

int HelpFileCount() {
  BuildHelpList();
  return gHelpCount;
}

void ResetHelpFiles(const std::string& folder) {
  // The old entries stay in memory but are out of reach with the count at 0; the next query
  // overwrites them.
  gHelpBuilt = false;
  gHelpCount = 0;
  gMainHelp = -1;
  gHelpFolder = folder;
}
