// Audio instruments played by MIDI: an event sent to an audio environment
// object becomes a time-stamped message for the instrument plug-in of the
// device's instrument slot (notes with a length get their note-off), the
// controllers that belong to the mixer go to the object's strip instead,
// and one instrument at a time is selected for live play.
#pragma once

#include <cstdint>

#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/PlugInTimeInfo.h"

// Time stamps: "play at once", and "the position is not known yet" (the
// event or the block lies at or before frame 0).
constexpr int32_t kStampNow = static_cast<int32_t>(0x80000000u);
constexpr int32_t kStampUnplaced = static_cast<int32_t>(0x80000001u);

// The message an instrument plug-in receives: status (the object's MIDI
// channel in its low nibble), two data bytes, the port byte; the time in
// samples from the start of the engine's current block (or a stamp above);
// for a note with a length the samples from its start to its note-off
// (0: the note-off comes as a message of its own).
struct InstrumentMessage {
  uint8_t status = 0, data1 = 0, data2 = 0, port = 0;
  int32_t time = kStampNow;
  int32_t noteOffTime = 0;
};

// An instrument plug-in as the engine hosts it in an instrument slot. Its
// MIDI input places each message in the slot's sequenced queue at its
// frame, so the engine's block mix delivers it (operation 32) with the
// frame offset inside the block being rendered; a note-off time is kept
// and delivered at its frame as a note-off.
class AudioInstrumentPlugIn : public AudioPlugInBase {
 public:
  AudioInstrumentPlugIn() { inChannels = 0; outChannels = 2; inPlace = false; }
  virtual void Select() { selected = true; }
  virtual void Deselect() { selected = false; }
  // Controllers 123, 1, 64 and the pitch bend centre for one MIDI channel.
  virtual void AllNotesOff(int channel);
  virtual void MidiInput(int32_t index, const InstrumentMessage& message);

  // Where the plug-in sits: its engine and instrument slot (set by the one
  // who inserts it; -1 while it sits nowhere).
  AudioEngine* engine = nullptr;
  int32_t slot = -1;
  bool selected = false;

  // The earliest note-off still to come before `end`, as a queue entry; the
  // engine merges it with the slot's queues by time and then takes it.
  bool NextNoteOff(int32_t end, MidiQueueEntry* entry) const;
  void TakeNextNoteOff();
  // A note-off to come at an engine frame (none when 128 are waiting).
  void AddNoteOff(int32_t frame, uint8_t status, uint8_t key);

  // What the host tells a plug-in that asks where the song is: the time
  // information for the engine frame `frame` (the position its Process call
  // was given), with the fields `request` asks for. The record stays the
  // plug-in's own, so that its flags tell the next call whether the
  // transport changed.
  const PlugInTimeInfo& HostTimeInfo(int32_t frame, int32_t request);

 protected:
  // The engine frame of a message time (relative to the engine's current
  // block); "now" and unplaced times play at the current block's start.
  int32_t FrameOf(int32_t time) const;
  // Note-offs still to come, by frame.
  struct PendingOff {
    int32_t frame;
    uint8_t status, key;
  };
  PendingOff pending_[128] = {};
  int32_t pendingCount_ = 0;
  int32_t EarliestOff() const;
  PlugInTimeInfo time_{};
};

// What this Part asks of the sequencer, the environment, the devices and
// the mixer; installed with the program's own routines, replaced by tests.
struct InstrumentServices {
  // The preference "MIDI for audio instruments" (option bit 0x20).
  bool (*playListCarriesMidi)() = nullptr;
  // The sequencer engine's sending phase (0 playback, 1..3 chase, 4 and 5
  // single events).
  int (*sendingPhase)() = nullptr;
  // Whether automation is held (the mixer path then takes nothing).
  bool (*automationHeld)() = nullptr;
  // The position of the event being sent, and samples: of a position from
  // 0, of a note length at a position.
  int32_t (*eventPosition)() = nullptr;
  int32_t (*positionSamples)(int32_t position) = nullptr;
  int32_t (*lengthSamples)(int32_t position, int32_t length) = nullptr;
  // A device's output latency, the engine's offset (its frame of sample 0
  // of the song), the start of the engine's current block, in samples.
  int32_t (*deviceLatency)(int device) = nullptr;
  int32_t (*engineOffset)(int device) = nullptr;
  int32_t (*blockStart)(int device) = nullptr;
  // The audio latency of the devices, in samples.
  int32_t (*audioLatency)() = nullptr;
  // The device being prefilled at this moment, or -1.
  int (*prefillingDevice)() = nullptr;
  // The instrument record (type 67 or 75) of a device's configuration slot
  // (1-based), or null when the configuration has no such slot.
  uint8_t* (*configObject)(int device, int slot, bool* slotValid) = nullptr;
  // The plug-in of an instrument record's engine slot, or null.
  AudioInstrumentPlugIn* (*plugInOf)(int device, const uint8_t* record) = nullptr;
  // Calls SendScheduledNoteOff(object, note) at a position; false when it
  // cannot be scheduled.
  bool (*scheduleNoteOff)(int32_t object, int32_t position, const uint8_t* note) = nullptr;
  // The mixer strip's reading of a controller for an audio object: the
  // changed-parameter bits.
  uint32_t (*applyStripController)(uint8_t* env, int device, uint8_t* record, const uint8_t* cell) = nullptr;
  // Adds the strip's change bits to an environment object's redraw bits.
  void (*addRedrawBits)(uint8_t* env, uint32_t bits) = nullptr;
  // The instrument behind an environment object's output cables, or -1.
  int32_t (*followCable)(int32_t object) = nullptr;
  // The environment object of a number, or null.
  uint8_t* (*envObject)(int32_t number) = nullptr;
  // The environment object of the song's record track, or -1.
  int32_t (*recordTrackObject)() = nullptr;
  // Refreshes a device's engine channel state after the selection changed.
  void (*refreshChannels)(int device) = nullptr;
  // Whether audio streams, where the devices started and their position
  // base: what the time information a plug-in asks for is made from.
  TimeInfoContext (*timeContext)() = nullptr;
};
InstrumentServices& InstrumentHooks();
// Installs the program's routines (kept where already set).
void InstallInstrumentServices();

// One event cell (with its length cell behind a note) sent to an audio
// environment object (`objectNumber` is its number, for the note-off).
void SendMidiToAudioInstrument(const uint8_t* cell, uint8_t* env, int32_t objectNumber);
// The scheduled end of a note: the stored note (status, velocity at 4, key
// at 5, port at 6) as a note-off with the time stamp of its position.
void SendScheduledNoteOff(int32_t objectNumber, const uint8_t* note);
// Makes the instrument behind an object the selected one, or clears the
// selection for other objects.
void SelectAudioInstrument(int32_t objectNumber, bool forceRefresh);
// The device bit of the selected instrument's device (0 when none).
uint32_t SelectedInstrumentDeviceBit();
// The selected instrument's device and object index (-1, -1 when none).
void SelectedAudioInstrument(int* device, int* slot);
// A note-on played on the instrument of the song's record track.
void PlayNoteOnRecordInstrument(int channel, int note, int velocity);

// The time stamp of an event at `position` for the instrument of `device`:
// the stamp, with `drop` set when it comes too late to be played and
// `prefill` set when it plays now because its device is being prefilled.
int32_t InstrumentTimeStamp(int device, int32_t position, bool* drop, bool* prefill);
// Whether a controller number goes to the plug-in (the others to the mixer).
bool ControllerGoesToPlugIn(int controller);
