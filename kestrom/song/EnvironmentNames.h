// Environment objects of the song (table 20) seen from the song side: their
// display names, the walk over them, the sorted instrument list, the
// numbered jobs that run over all of them, and a few object services.
#pragma once

#include <cstdint>

namespace EnvName {
enum : int {
  InUse = 2,       // bit 7 set: not in use
  PositionX = 4,
  PositionY = 6,
  Layer = 12,      // 16 bits
  LayerFlags = 14, // 16 bits
  Name = 22,       // a blank, then the name (32 characters in all)
  Link = 56,       // 32 bits: table offset of the next object of the sorted list, -1 at the end
};
}

// The display name (32 characters from the name field); "@" names give the
// referenced object's name.
const char* GetObjectName(uint8_t* object);
// The object that the last GetObjectName took its name from.
uint8_t* LastNamedObject();
uint8_t* NextEnvObject(uint8_t* object, int layer);
uint8_t* EnvObjectOf(uint8_t* song, int32_t number);

// Options of the instrument order: plain name order (the program option bit
// 4), layer order and kind order (the display option: bit 0 layers, sign
// bit set: no kind order).
struct EnvSortOptions {
  bool plainNames = false;
  bool layerOrder = false;
  bool noKindOrder = false;
};
EnvSortOptions& EnvSortOptionsWord();
int CompareEnvObjects(uint8_t* a, uint8_t* b);
// Set by every creation of an environment object: the list must be sorted.
bool& EnvResortFlag();
struct SortedList {
  int32_t first = -1;  // table offsets (object numbers)
  int32_t last = -1;
  int count = 1;       // objects + 1
};
// Links the instruments in sorted order when the re-sort flag is set.
const SortedList& SortedInstrumentList();
constexpr int32_t kListEnd = -7654321;
// The popup list's item callback: below 1 the first linked object, after an
// object the next (object numbers / 4), after the last kListEnd, then 0.
int32_t InstrumentListItem(int32_t item);

// Runs a job over all environment objects; the object or none that the job
// gives. Option bits 0x100 (only objects whose flag byte 2 is positive),
// 0x200 (windows refreshed afterwards), 0x400 (all layers).
uint8_t* ginstMulti(int job);
struct EnvJobState {
  int currentLayer = 1;
  int visited = 0;
  int32_t sizes = 0;
  int32_t lastOffset = -1;
  int32_t kept4 = 0, kept8 = 0;  // job 258
  int replaceAnswer = -1;        // job 259: -1 ask, 0 act without asking, 1 No
  int layerFrom = 0, layerAmount = 0;  // job 1071
  uint32_t mask = 0;             // job 1079
  uint32_t repairAlertTime = 0;
};
EnvJobState& EnvJobs();

// Free entries of table 20 name entry 0's object: makes the null entries so.
void LinkFreeEnvEntries();
uint8_t* CreateNamedEnvObject(int type, int x, int y, const char* name, int layer);
// Creates `count` objects of a type side by side on layer 3: the first 16
// play channels 1 .. 16 under the given name, the further ones all
// channels. The number of the first object, or -1 when one could not be
// made.
int32_t CreateObjectRow(int x, int y, const char* name, int step, int type, int port, int count, int kind);
// Brings the environment of a loaded or new song up to date: converts and
// repairs the objects of a song that has them, gives a song without them
// the click and the channel instruments, and ensures the wave player.
void CompleteEnvironment();
int32_t& LastCreatedEnvObject();
void EnsureDefaultObject(bool open);
void FixProgramBytes();
int KindOfGroup(int n);
bool IsMidiObjectType(const uint8_t* object);
// The height of the rows of instrument lists (at least 16 in popups).
int& InstrumentRowHeight();
// Draws a list row of an instrument: its name and, for an object that
// names ("@") a multi instrument, that instrument's program name. Rows
// taller than 14 pixels keep room for the kind's icon in front.
void DrawEnvObjectRow(int x, int y, int32_t number);
// The instrument popup of a field that holds an environment object number:
// the environment's own object menu (handed in at start), or, when the
// display option asks for it (or flag bit 1), the sorted instrument list,
// one instrument a row, at least 16 pixels high, at (x, y) of the screen
// or moved up to end at the screen's bottom. Flag bit 0 goes on to the
// object menu. The chosen object's number is stored in the field; the
// number, or -1 when nothing was chosen (the sorted list answers later,
// when its row is taken: 0).
namespace kestrom::fields {
struct FieldObject;
}
using EnvironmentMenuFn = int32_t (*)(int x, int y, int32_t selection, int flags);
EnvironmentMenuFn& EnvironmentInstrumentMenu();
bool& SortedInstrumentPopups();
int32_t InstrumentPopup(kestrom::fields::FieldObject* field, int x, int y, int flags);
// The y at which a popup list of `rows` rows of `rowHeight` pixels opens
// for a click at y: there, or bottom - rowHeight + 3 when it would reach
// below the bottom of the screen.
int PopupListTop(int y, int rows, int rowHeight, int bottom);
// The program-wide word that a choice from an instrument popup clears.
int32_t& PendingInstrumentWord();
// Sends a MIDI object's program, volume and pan through the object. Without
// `always` only while the environment is shown, which no window does yet.
void RefreshEnvObject(uint8_t* object, bool always);
