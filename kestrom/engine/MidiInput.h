// MIDI input: the byte parser that makes event cells of what the input ports
// receive, the input ring the engine plays through and step input reads, and
// the table of held keys.
#pragma once

#include <cstdint>

constexpr int kInputRingCells = 16000;

// Parses one received byte (any input thread; one parser serves all ports).
// `ageUs`: how long ago the byte arrived at the port (the driver's time
// stamp against the time it was handed on); the event counts from then.
void ParseMidiByte(uint8_t byte, int portBase, int64_t ageUs = 0);
// Marks the parser for a reset and puts every reader at the writer.
void ResetInputRing();

// A reader of the ring: the engine's thru reader, the recording reader and
// the step-input reader. A reader that the writer lapped loses what was
// overwritten and goes on at the oldest cell still in the ring.
// The remote reader serves the key commands' MIDI messages (user-interface
// thread, from the engine poll).
enum InputReader { kThruReader, kRecordReader, kStepReader, kRemoteReader, kInputReaders };
// The next cell for a reader (6 bytes copied to `cell`, its port byte to
// `port`); false when there is none.
bool ReadInputEvent(InputReader reader, uint8_t cell[6], uint8_t* port);
// Step input: mode 0 peeks, 1 takes, 4711 takes every cell and returns none.
bool GetInputEvent(int mode, uint8_t cell[6], uint8_t* port);
// Cells a reader lost to the writer since the last reset.
uint32_t LostInputCells(InputReader reader);
// Cells waiting for a reader.
uint32_t PendingInputCells(InputReader reader);

// Positions added to every received event's position (the MIDI clock
// correction).
int32_t InputOffset();
void SetInputOffset(int32_t positions);

// Held keys: 128 channel masks and the count of held notes.
uint16_t HeldKeyChannels(int key);
int HeldNotes();
// Forgets every held key (a new start of the input).
void ClearHeldKeys();

// The song's thru filter (a 16-bit word at +302 in the song): bits 0..6
// block the channel messages of status nibbles 8..14 (channel mode
// messages pass), 0x100 turns playing through off (recording goes on),
// 0x200 lets system exclusive data through. Read as a little-endian word
// it is the byte-swapped form of one bit per status nibble, the two flags
// in the bits of nibbles 0 and 1, which no status has.
constexpr int kThruFilterField = 302;
constexpr uint16_t kThruOff = 0x100;
constexpr uint16_t kThruSysex = 0x200;
// Whether the filter drops a received event cell.
bool ThruFilterBlocks(uint16_t filter, const uint8_t* cell);

// The engine's MIDI thru: every cell waiting for the thru reader played
// through the song's thru instrument.
void PlayInputThrough(uint8_t* song);
// The song's thru instrument (null: none); a note-off through it for every
// key and channel still held at the input (engine command 5).
uint8_t* ThruInstrument(uint8_t* song);
void ReleaseHeldInputNotes(uint8_t* song);
// The sequencer input object (environment type 14) taking an event that
// another object sends it: recorded when it lies in the record range and
// played through the thru instrument, a tempo event neither. A call from
// inside (an object chain that leads back here) returns at once.
void SequencerInputEvent(uint8_t* song, const uint8_t* cell);

// Cycle recording: at the end of a pass (engine thread) recording from the
// input waits; once the pass's take is made, the cells read since are
// recorded (user-interface thread, under the engine guard).
void CutRecording();
bool RecordingCutPending();
void ReplayRecordingSinceCut(uint8_t* song);
