// The one numeric edit of events: one property, named by an operation code,
// of every selected event of a list changes by a relative amount or to an
// absolute value, all or nothing. When one event would leave its range the
// changes made so far are taken back and the whole change is retried with
// the amount corrected to just reach the limit.
#pragma once

#include <cstdint>
#include <functional>

// Bit of the code argument: the amount is the new value.
constexpr int kValueAbsolute = 0x100;

enum ValueCode : int {
  kVcChannel = 0,
  kVcPosition = 1,
  kVcValue = 4,
  kVcNumber = 5,
  kVcLength = 6,
  kVcTempo = 7,
  kVcTempoTime = 8,
  kVcNothing = 9,
  kVcTrack = 26,
  kVcDynamics = 32,
  kVcGate = 33,
  kVcTranspose = 34,
  kVcVelocity = 35,
  kVcLoop = 38,
  kVcQuantize = 39,
  kVcDelay = 40,
  kVcMute = 41,
  kVcSeqByte73 = 42,
  kVcMoveStart = 43,
  kVcScoreStyle = 44,
  kVcSysExByte = 46,
  kVcFlag6 = 47,
  kVcAttribute = 48,
  kVcSeqFlag2 = 53,
  kVcTempoScale = 56,
  kVcPositionScale = 57,
  kVcSeqFlag3 = 58,
  kVcPitchBend = 59,
  kVcColor = 60,
  kVcCycleByte1 = 101,
  kVcCycleByte2 = 102,
};

int ValueChange(int table, int32_t entry, int32_t amount, int code);
int SeqValueChange(int32_t sequence, int32_t amount, int code);
int ValueChangeEvent(uint8_t* event, int32_t amount, int code);
void SetTrackBound(int table, int32_t entry);
// Code 43 on one launch: its start moves by `amount` (position units) while
// its content stays where it is in song time; nonzero on failure.
int ShiftLaunchContent(uint8_t* launch, int32_t amount, bool post);

// The clip switch: a value beyond a limit takes the limit; cleared by every call.
bool& ValueClip();
// What the last call did.
int32_t ValueChangeApplied();
int32_t ValueChangeCount();
// The data byte that code 46 changes (2: the first byte of the first
// continuation cell).
int& SysExByteIndex();
// Code 39: the quantize value a launched sequence may take (the quantize
// table's range), the reset flag that clears the sequence's extended
// quantize fields first, and the quantizer run on each changed sequence
// after the change.
struct QuantizeRangeRec {
  int32_t low = -32768;
  int32_t high = 32767;
};
QuantizeRangeRec& QuantizeRange();
bool& ResetQuantizeModifiers();
std::function<void(int32_t sequence)>& QuantizeSeqHook();
// Code 48's entry table (16 x 130, indexed by a sequence's bytes 80 and 81),
// the option that sends the value there, and its changed mark.
struct AttributeTableRec {
  int16_t entries[16][130] = {};
  bool option = false;
  bool changed = false;
};
AttributeTableRec& AttributeTable();
// The list codes 1, 43 and 62 leave to be re-sorted (-1: none).
struct PendingResortNote {
  int table = -1;
  int32_t entry = -1;
};
PendingResortNote& PendingResort();
// Sorts the list the note names and clears the note.
void RunPendingResort();
