// Standard MIDI File import: the file image is read into the current song,
// which the import driver has just set up with its default tracks. Each
// track chunk becomes one sequence launched on a track of the root folder;
// tempo, signatures and markers go to the song's global lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Results of ReadMidiFile and ReadMidiTrack.
enum : int {
  kSmfTrackDropped = 1,
  kSmfNotMidi = -1,
  kSmfDataConflict = -2,
  kSmfBadFormat = -3,
  kSmfTimeCode = -4,
  kSmfNoTracks = -5,
  kSmfNoMemory = -6,
  kSmfTooManySequences = -8,
};

constexpr int kSmfTrackLimit = 2000;
// The largest position an imported event gets: one tick below the end cells.
constexpr int32_t kSmfLastPosition = 0x7EFFFF00;
constexpr int32_t kSmfMinTempo = 500;
constexpr int32_t kSmfMaxTempo = 99990000;

int ReadMidiFile(const uint8_t* data, int64_t length);
int ReadMidiTrack(int division, int track);

// The reader's cursor over the file image.
void MidiSetCursor(const uint8_t* data, int64_t length);
uint8_t MidiReadByte();
uint16_t MidiReadWord();
uint32_t MidiReadLong();
uint8_t MidiPeekByte();
uint32_t MidiReadVarLen();
void MidiReadText(char* buffer, uint32_t length, int size);
int64_t& MidiChunkBytesLeft();
int64_t MidiFileBytesLeft();

// True when an environment object among 64, 68, .., 128 other than `object`
// has this name (compared over 31 characters).
bool InstrumentNameTaken(int32_t object, const char* name);

// The position of a file tick: (tick * 960 / division + 38400) << 8, formed
// in 64 bits and kept at or below kSmfLastPosition.
int32_t MidiTickPosition(int64_t tick, int division);
// The song tempo (1/10000 BPM) of a tempo meta event's microseconds per
// quarter note, kept within kSmfMinTempo .. kSmfMaxTempo.
int32_t MidiTempoValue(uint32_t microseconds);
// The score's 7-bit form of an 8-bit text; the number of bytes written.
int PackScoreText(const char* text, char* buffer, int size);

// The time and key signatures that the sng4 import reads, in file order.
struct ImportedGlobal {
  enum Kind { kTimeSignature, kKeySignature, kMarker } kind;
  int32_t position;
  int a;  // numerator, or the key code
  int b;  // denominator exponent
  std::string text;
};
std::vector<ImportedGlobal>& ImportedGlobals();
// Set by the first tempo of a file: the tempo list must be recalculated.
bool& TempoRecalcRequest();
