// The MIDI activity display of the transport window (the last event received
// and sent), its click (a MIDI reset, or on a double click the full panic:
// a note-off for every note on every channel, spread over time so that slow
// devices follow) and the transport defaults of a new song.
#pragma once

#include <cstdint>
#include <string>

// The panic's note-off sweep: the next step time (5 ms ticks, 0 idle) and
// the note it sends next.
struct NoteOffSweep {
  uint32_t nextStep = 0;
  bool active = false;
  int note = 127;
};
const NoteOffSweep& NoteOffSweepState();
// Starts the full panic unless one runs.
void ArmNoteOffSweep();
// One step (called by the engine poll while the sweep is active): when its
// time has come, 2 x 16 note-offs to the default output, then the next step
// 9 ticks (45 ms) later; the sweep ends below note 0.
void NoteOffSweepStep();
bool NoteOffSweepActive();
// The transport command "Send discrete Note Offs (Panic)" (479).
int PanicCommand(int flags);

// One line of the activity display for an activity record (status | data1
// << 8 | data2 << 16; a system exclusive record holds its bytes in `sysex`
// with `sysexCount`), or `emptyText` when the record is empty.
std::string ActivityEventText(uint32_t record, const char* emptyText);
std::string SysExActivityText(const uint8_t* bytes, int count);
// Both lines at (x, y) in the small field font, cell height 8.
void DrawActivityDisplay(int x, int y, uint32_t in, uint32_t out);
// The click routine: 1 click runs the MIDI reset, 2 clicks the full panic.
// Returns the text it showed.
const char* ActivityDisplayClick(int x, int y, int clickCount);

// Fills the transport fields of a new song's header.
void NewSongTransportDefaults(uint8_t* song);
