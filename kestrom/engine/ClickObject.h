// The metronome click object (environment object 12) with its three click
// notes, the defaults of a mapped instrument's note table, the engine's
// metronome that plays the click while the song plays, and the list of help
// files the Help menu offers.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kClickObjectNumber = 12;
constexpr int kClickType = 9;
constexpr int kMappedType = 5;

// Click object fields (offsets in the object).
namespace ClickField {
enum : int {
  Flags = 64,     // bits 0 and 3 set on creation
  Bar = 80,       // three notes of 10 bytes: status word, velocity, note, length
  Beat = 100,
  Division = 120,
  End = 140,
};
}  // namespace ClickField

// One click note as stored: int32 status word (bit 31: off), velocity, note,
// int32 length (negative, ticks << 8).
struct ClickNote {
  uint32_t status;
  uint8_t velocity;
  uint8_t note;
  int32_t length;
  bool Off() const { return (status & 0x80000000u) != 0; }
};
ClickNote ReadClickNote(const uint8_t* object, int field);
void WriteClickNote(uint8_t* object, int field, const ClickNote& note);

// The click defaults: bar 37/112/480 ticks, beat 37/88/240 ticks, division
// 37/52/80 ticks and off; all on channel 10.
void InitClickObject(uint8_t* object);
// The song's click object (number 12 of type 9), or null.
uint8_t* SongClickObject(uint8_t* song);

// ---- Metronome -----------------------------------------------------------------------

// Song click settings (byte 306): bit 4 click while recording (on in a new
// song), bit 5 click while playing (the transport's click switch).
constexpr int kSongClickSettings = 306;
constexpr uint8_t kClickWhileRecording = 0x10;
constexpr uint8_t kClickWhilePlaying = 0x20;
// Whether the song's settings let the click sound now.
bool ClickAllowed(const uint8_t* song);
// The beat and bar lengths (positions) of the song's signature (header bytes
// 238 numerator, 239 denominator code).
int32_t ClickBeatLength(const uint8_t* song);
int32_t ClickBarLength(const uint8_t* song);
// Schedules the metronome's timed call at the first beat at or after a
// position (nothing without a click object). Engine thread.
void ScheduleClicks(uint8_t* song, int32_t position);
// The toggle of the transport's click switch (command 27).
int ToggleMetronome(int flags);

// ---- Mapped instruments ----------------------------------------------------------------

constexpr int kDrumTable = 88;      // 128 entries of 32 bytes
constexpr int kDrumEntrySize = 32;
namespace DrumEntry {
enum : int {
  MappedNote = 0,
  Flags = 1,       // bit 1: in use
  Byte2 = 2,       // cleared by bit 3
  Byte3 = 3,       // cleared by bit 5
  Byte4 = 4,       // 255 by bit 4
  Name = 5,        // kDrumKeyNameChars characters and a zero
  OutputBytes = 16,  // three bytes cleared with the output setting
  Output = 19,       // 255: the instrument's own output
};
}  // namespace DrumEntry
constexpr int kDrumKeyNameChars = 10;
// A mapped instrument's body: the note table, its mixer block, then cables.
constexpr int kMappedBodySize = 4228;
// The General MIDI drum name of notes 27 .. 87 (10 characters), else null.
const char* GmDrumName(int note);
// Resets a mapped instrument: `what` -1 the whole instrument and every field
// of its note entries, else the field of that bit number (0 .. 15; bit 15
// also touches entries not in use). `selectedNote` >= 0 limits it to that
// note. False when the object is no mapped instrument that can be reset.
bool ResetDrumMap(uint8_t* object, int what, int selectedNote = -1);

// ---- Help files ------------------------------------------------------------------------

struct HelpFileEntry {
  char path[260];
  char title[100];
};
constexpr int kMaxHelpFiles = 100;
// The language names the help files are named by (2 English, 3 German, ...).
const char* HelpLanguageName(int language);
// The entry of an index (a negative index: the main help file), or null.
// The list is built on first use from `folder` (by default the program
// folder + "kestrom 7 Help\").
const HelpFileEntry* GetHelpFile(int index);
int HelpFileCount();
// Forgets the list (a test builds it again from another folder).
void ResetHelpFiles(const std::string& folder = std::string());
