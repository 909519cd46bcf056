// Song positions as the sequencer shows and edits them: bars, beats,
// divisions and ticks, lengths in the same units, time code in 1/80 frames
// (subframes), the grid a position is quantised to, the drag step zones of
// the fields, and the value kinds: callback descriptors ('T') through which
// a parameter field draws, drags, types and stores such a value.
//
// A song position is the tick count shifted left by 8 (3840 ticks a whole
// note); the low byte is masked off before any arithmetic. Bar 1 begins at
// 0x960000.
#pragma once

#include <cstdint>

struct ParamDesc;

constexpr int32_t kPositionMask = 0x7FFFFF00;
constexpr int32_t kLowestQuantized = 0xF0000;
constexpr int32_t kHighestQuantized = 0x7F000000;

// The note lengths (ticks) a song's division setting indexes.
constexpr int32_t kNoteLengthTicks[15] = {3840, 1920, 1280, 960, 640, 480, 320, 240, 160, 120, 80, 60, 40, 20, 1};

// The grid lengths of the position shown last, in ticks.
struct GridLengths {
  int32_t ticksPerBar = 3840;
  int32_t ticksPerBeat = 960;
  int32_t ticksPerDivision = 240;
};
GridLengths& Grid();
// The song's division setting (an index into kNoteLengthTicks; 7 = 240).
int& DivisionSetting();

// Bit 0: "." between the fields; bit 1: ticks counted from 0; bit 2: no
// division field.
constexpr uint8_t kBarDots = 1, kBarZeroTicks = 2, kBarNoDivision = 4;
uint8_t& BarDisplayFlags();
// Time-code fields: 1 frames, 2 quarter frames, 3 and 4 feet and frames of
// 35 mm and 16 mm film, 5 milliseconds, others frames and subframes; bit 7 a
// length (no time-code offset).
uint8_t& PositionDisplayFormat();
// Bit 5: hours, minutes, seconds and frames filled with 0xA0 instead of "0".
uint8_t& TimeCodeDisplayFlags();

// ---- Conversions -----------------------------------------------------------------

// The signature in effect at a position: its position, its bar number and
// its bar and beat lengths (ticks). 4/4 from bar 1 when the song has no
// signature list.
struct SignatureInfo {
  int32_t position;
  int32_t bar;
  int32_t ticksPerBar;
  int32_t ticksPerBeat;
};
SignatureInfo SignatureAt(int32_t position);

// The time of an event cell in song time (its position plus the start of
// its sequence); placements (status nibble 2) are measured from the song
// start.
int32_t EventTime(const uint8_t* cell, int32_t sequenceStart, int32_t songStart);

// The bar a position lies in; the ticks inside the bar are kept in
// *ticksInBar. Sets the grid lengths for the position.
int32_t BarOfPosition(int32_t position, int32_t* ticksInBar);

// Subframes a second (step tables) and subframes a 1000 seconds (samples)
// by frame-rate code 0 .. 5.
int32_t SubframesPerSecond(int rateCode);
int32_t SubframesPer1000s(int rateCode);
// The frame-rate code of the current song (0 without a song).
int SongRateCode();
// The time of a position in subframes: the ticks converted at the tempos of
// the song's tempo list (the song's base tempo without one).
int32_t PositionToSubframes(int32_t position);
// Time code to samples and back (64-bit intermediates).
int64_t SubframesToSamples(int32_t subframes, int32_t origin, int32_t sampleRate, int rateCode);
int32_t SamplesToSubframes(int64_t samples, int32_t origin, int32_t sampleRate, int rateCode);
// Ticks to tenths of milliseconds at a base tempo.
int32_t TicksToTenthMs(int32_t ticks, int32_t baseTempo);

// ---- Text forms (buffers of at least 16 characters, terminated) --------------------

char* BarPositionText(char* buffer, int32_t position, int32_t extraTicks);
char* LengthText(char* buffer, int32_t ticks);
// The second form: beats, divisions and ticks counted from 1.
char* LengthTextFromOne(char* buffer, int32_t ticks);
// `subframes` is a time (format bit 7 clear: a position's time, the song's
// time-code offset applied by the caller) in the given display format.
char* SmpteText(char* buffer, int32_t subframes, int format);

// ---- Grid --------------------------------------------------------------------------

// Rounds a position to a grid: flags bits 0..6 the grid code (1 bar, 2 beat,
// 3 division, 4 40 ticks, 5 960 ticks, 20 a time-code frame), 0x200 down,
// 0x800 up, 0x100 relative to the song start, 0x400 the grid of the front
// window. The result lies in 0xF0000 .. 0x7F000000.
int32_t QuantizePosition(int32_t position, int32_t songStart, int flags);
// The grid length the last QuantizePosition used (positions).
int32_t& LastGridLength();
// The class word of the front window for flag 0x400 (0: none).
uint16_t& QuantizeFrontClass();

// ---- Drag zones --------------------------------------------------------------------

// Zones: bytes below 210 are pixels, 210 + n are n cells; 0 or 0xFF ends.
// The step of the zone the mouse x has reached (the last step when all are
// passed, 1 when the string ends first); the zone index is kept.
int32_t ZoneStep(int x, const uint8_t* zones, const int32_t* steps, int cellWidth);
int& LastZoneIndex();

// ---- Value kinds -------------------------------------------------------------------

// Text callback of a value kind: mode 0 writes the value's text (0xA0 as
// blanks) and returns the length to edit; mode 1 parses the buffer into
// *value (absolute), mode 2 as a relative change.
typedef int32_t (*FieldTextFn)(int mode, char* buffer, ParamDesc* desc, void* data, int32_t* value);

enum ValueKind : int {
  kKindTimeCode,       // position in subframes, 0 .. 207360000
  kKindTimeCodeLength,
  kKindTempo,          // 500 .. 99990000
  kKindFixed3,         // fixed point, 3 .. 5 digits of integer part
  kKindFixed4,
  kKindFixed5,
  kKindFixed4Small,
  kKindSmallSigned,    // -99 .. 99
  kKindNote,           // 0 .. 127, a note name
  kKindBarPosition,    // a song position (int32 at the field's data)
  kKindPlacement,      // a placement position, " Extension   " when negative
  kKindLength,         // a length in ticks
  kKindSignedLength,
  // Kinds of event data (the field's data is the event's first cell).
  kKindNotePair,       // two note bytes (data 1 and data 2) side by side
  kKindTwoBytes,       // data 1 in 3 cells, then data 2
  kKindFourteenBit,    // data 1 in 3 cells, then data 1 x 256 + data 2
  kKindVelocityOff,    // data 2; a note-on of velocity 0 shows " OFF"
  kKindDivisionTicks,  // a tick count (int32) as divisions and ticks
  kValueKindCount
};
// The descriptor of a kind: a 'T' field whose getter and setter read and
// write an int32 at the field's data (the note kind: a byte).
ParamDesc* ValueKindDescriptor(ValueKind kind);
// The text callback of a descriptor made by ValueKindDescriptor (null for
// other descriptors).
FieldTextFn ValueKindText(const ParamDesc* desc);
// A drag of a value kind: mode 0 sets, 1 steps, 2 mouse drag (the amount
// times the zone step under the mouse x); clamped and stored; 1 when the
// value changed.
int DragValueKind(ParamDesc* desc, void* data, int mode, int32_t amount, int mouseX);
