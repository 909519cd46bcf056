// Event output: the play tracks of the engine song, ordered by due position,
// their events through the per-track transformations to the environment
// objects, the chase at a locate, the reset of controllers, and the requests
// that the user interface queues for the engine. Engine thread only.
#pragma once

#include <cstdint>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/PlayTracks.h"

constexpr int kSendBudget = 400;

// The output step of the pass: every track due up to the song position
// (plus the send-ahead).
void AdvancePlayTracks(uint8_t* song);

// ---- Output ---------------------------------------------------------------------

int16_t& SendBudget();
// The position of the event being output.
int32_t& CurrentEventPosition();
// The sending phase: 0 while the song plays, 4 while a single event is sent
// on request.
int& SendingPhase();
// One event cell of a track to an object, by its status.
void OutputEvent(uint8_t* song, uint8_t* cell, int32_t object, PlayTrack* track, int32_t position);
// Spends one unit of the budget and hands the cell to the object's type
// handler; false when the budget was spent.
bool SendToObject(uint8_t* cell, int32_t object);
// The type handler part of SendToObject, for an object itself.
bool SendCellToObject(uint8_t* cell, uint8_t* object);
void ResetControllers();
// Sends one event given by its bytes to an object at the current event
// position.
void SendEventBytes(int32_t object, uint8_t status, uint8_t data1, uint8_t data2);
// 1: the pending note-offs now and the controllers reset; 2 also when
// playing.
void FlushPendingNotes(int kind);
// Performs the requests queued in the engine queue.
void RunEngineRequests(uint8_t* song);

// The MIDI reset (engine requests 4 and 6): each message whose enabling bit
// is set in the preferences goes out on all 16 channels to every port.
struct ResetMessage {
  const char* label;
  uint8_t status, data1, data2;
};
constexpr int kResetMessageCount = 8;
const ResetMessage* ResetMessages();
// The enabling bits of a new preferences block.
constexpr uint8_t kDefaultResetMessages = 0x0F;
void SendResetMessages();

// The transformations of notes.
int FoldNote(int note);
int ApplyVelocityMode(int mode, int velocity);
// `note` is the note's head cell (for the legato mode's search); may be null.
int32_t ApplyLengthMode(int mode, int32_t length, const uint8_t* note);
// The length a note's length cell word holds (the word negated, its low
// byte left out), at most 0x7FFFFF00: a damaged word of 0x80000000 gives
// the longest length instead of one that cannot be negated.
int32_t StoredNoteLength(uint32_t word);

// The controller state of an object: channel masks of pitch bend not
// centred, pressure, modulation and sustain.
struct ControllerMasks {
  uint16_t bend, pressure, modulation, sustain;
};
ControllerMasks& ControllerState(int32_t object);
// After the environment changed: the entries of object numbers that hold no
// object now are cleared, so that a later reset sends nothing to them.
// User-interface thread (takes the engine guard).
void RebuildControllerStateTable(uint8_t* song);

// The activity ring of notes and events sent from play tracks.
struct ActivityEntry {
  int32_t key;
  uint8_t status, data1, data2, spare;
  int32_t sequence = -1;  // the sequence the track plays (-1: none), for the arrange's meters
};
constexpr int kActivityEntries = 256;
const ActivityEntry* ActivityRing();
int ActivityWrite();
// The marker-jump meta event: the engine goes to marker `number` (1 the
// first of the song's marker list) and the locators take its span; a number
// beyond the list does nothing.
void JumpToMarker(uint8_t* song, int number);
