// Hyper sets: the named lists of event definitions that the hyper (drum)
// editor shows as lanes, kept as objects of song table 15. A set is a block
// of 64-byte records: record 0 starts with the block size and otherwise
// holds the current definition (the copy the parameter box edits), record 1
// is the set header (name, flags, zoom step), records 2 and up are the
// definitions in lane order. A new or loaded song without a first set gets
// the GM drum kit. Also the event rules of the definitions: which events a
// definition shows, the event a definition creates and how bar heights map
// to values.
#pragma once

#include <cstdint>
#include <string>

constexpr int kHyperSets = 15;  // the song table of the sets
constexpr int kDefinitionSize = 64;
constexpr int kMaxHyperSetBytes = 0x7FC0;  // the block stays a small object

// Fields of a definition record.
namespace DefField {
enum : int {
  Grid = 2,      // int16 quantize template
  Cha = 4,       // channel 0..15, bit 7 all
  Penwidth = 6,  // 16: note bars as long as the note
  Style = 7,
  Delay = 10,    // int16 ticks
  Length = 12,   // int32 positions of created notes
  Selected = 30,
  HiHat = 31,
  Name = 32,     // 16 bytes: count byte and text with a leading blank
  Status = 48,
  Data1 = 49,    // bit 7 all
  Value = 50,
};
}  // namespace DefField
// Fields of the set header (record 1).
namespace SetField {
enum : int { Flags = 5, Zoom = 10, Name = 32 };
}
constexpr uint8_t kSetAutoDefine = 0x01;
constexpr uint8_t kSetFixValue = 0x02;
constexpr uint8_t kAllBit = 0x80;
constexpr int kAppendDefinition = 9999;

// Names are stored as a count byte and the text (at most 15 characters).
void PutCountedName(uint8_t* at, const char* text);
std::string CountedName(const uint8_t* at);

// The GM drum name of a note 28..87 (a blank and ten characters), else null.
const char* HyperDrumName(int note);

// The last set number (table 15 size / 4 - 1; -1 without sets).
int HyperSetCount();
// The set's block, or null when it does not exist.
uint8_t* HyperSetBlock(int set);
int HyperSetSize(const uint8_t* block);
int DefinitionCount(const uint8_t* block);
// Record 2 + lane (null outside the set).
uint8_t* DefinitionRecord(uint8_t* block, int lane);

// A new set named " MIDI Controls" (with a template definition when asked);
// its number, or -1 when song memory is short.
int NewHyperSet(bool withDefinition);
// Inserts a template definition at index (2 .. count; kAppendDefinition
// appends), or with remove takes the record at index away. After a
// selected definition a copy of it is inserted and selected instead. The
// set is created first when missing. The index, or -1.
int InsertDefinition(int set, int index, bool remove);
// Appends a note definition of a name, status and note with value 128.
int NewDrumDefinition(int set, const char* name, uint8_t status, uint8_t note);
// The GM drum kit as set 0 when the song has no first set.
void CreateDefaultHyperSets();
// Makes the first selected definition the current one (record 0); with
// none selected the first is selected.
void MakeCurrentDefinition(uint8_t* block);

// The template of new definitions and the built-in tempo set.
void MakeTemplateDefinition(uint8_t* record);
const uint8_t* TempoHyperSet();

// Whether an event belongs to a definition, and the lane it belongs to
// (the first match; -1 none).
void SyncDefinitionChannel(uint8_t* def);
bool DefinitionMatches(const uint8_t* def, const uint8_t* event);
int DefinitionLaneOf(uint8_t* block, const uint8_t* event);
// The event a definition creates, in a 24-byte buffer (head at position 0).
void BuildDefinitionEvent(uint8_t* out, const uint8_t* def);

// Lane heights by zoom step, a bar's height, and the value at a height.
int HyperRowHeight(int vZoom);
int BarHeight(const uint8_t* event, int laneHeight);
// The value for a distance above the lane bottom (tempo events in 1/10000
// BPM, clamped to 1..250 BPM; 7-bit values 0..127, notes at least 1).
int32_t ValueFromHeight(int fromBottom, int laneHeight, const uint8_t* event);
int ScaleValue(int old, int now, int reference);

// ---- Values, grid and the line tool -----------------------------------------------------

bool IsHyperTempoEvent(const uint8_t* event);
// The value a bar shows: the second data byte, or a tempo event's tempo.
int32_t EventValue(const uint8_t* event);
// Sets it (a tempo event's tempo cell is written when it has none yet).
void SetEventValue(uint8_t* event, int32_t value);
// The value between two points at x, linear and clamped to the two values.
int32_t Interpolate(int32_t x, int32_t x0, int32_t v0, int32_t x1, int32_t v1);
// A position rounded to the definition's Grid (nearest step), and the
// length of the grid step that starts there.
int32_t DefinitionGridRound(const uint8_t* def, int32_t position);
int32_t DefinitionGridStep(const uint8_t* def, int32_t position);

constexpr int kLineScale = 0x01;     // existing values scaled by the line
constexpr int kLineSelected = 0x02;  // only selected events change
constexpr int kLineCreate = 0x04;    // new events even where some exist
constexpr int kMaxLineEvents = 500;
struct HyperLine {
  int32_t from = 0, to = 0;       // event positions (the Delay taken off)
  int32_t fromValue = 0, toValue = 0;
  int mode = 0;
};
struct HyperLineResult {
  int changed = 0, created = 0;
  bool failed = false;  // song memory short
};
// The line over the events of a definition in a sequence: every event in
// the range takes the line's value (or is scaled by it) and is selected;
// new events go in at each grid step where the value changes when asked
// or when the range held none, never for notes, at most 500.
// The list is entry `entry` of song table `table` (a sequence, or the tempo
// list).
HyperLineResult ApplyHyperLine(int table, int32_t entry, const uint8_t* def, HyperLine line);

// The selected events of a sequence moved `lanes` lanes down (up when
// negative) in a set: each takes the status, channel and first data byte of
// the definition that many lanes below its own (its own data byte when that
// one's is "all") and moves by the difference of the two Delays. Events
// whose lane would lie outside the set, and notes to or from other lanes
// than note lanes, stay. The number moved.
int MoveEventsByLanes(int32_t sequence, uint8_t* set, int lanes);

// Appends copies of the selected definitions of a set of another song (the
// clipboard's) to a set of the current song and makes the first selected
// one current. The number appended, or -1 when song memory is short.
int CopySelectedDefinitions(uint8_t* song, int fromSet, int toSet);

// A definition for an event that has none, inserted at record `index` (2 ..
// count; kAppendDefinition appends): the event's status and channel, its
// first data byte ("all" for program change, channel pressure and pitch
// bend), value 192, selected and current. Its index, or -1. The caller
// names it.
int DefineEvent(int set, int index, const uint8_t* event);

// A definition moved (with copy: copied) to another lane of its set, the
// ones between shifting by one. The lane it ends at, or -1.
int MoveDefinition(int set, int from, int to, bool copy);
