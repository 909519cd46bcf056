// What the song model relies on of the sequencer engine: its play tracks
// (which insertions relocate), its command queue and event queue, the timer
// restart, the current instrument, the default sequence, environment
// objects and tempo events.
#pragma once

#include <cstdint>

// ---- Start and end -------------------------------------------------------------------

// Starts the sequencer engine (nothing when it runs already) and shuts it
// down; whether it was started.
void InitSequencerEngine();
void ShutdownEngine();
bool EngineStarted();
// Stops the transport when the song plays, waits for the engine to become
// idle and 2 ticks more, then closes the MIDI ports (the engine timer with
// them) and resets the engine's event queue. The engine stays started.
void StopEngine();
// The application quits: the engine's other parts are released and
// StopEngine runs once; the engine is then not started.
void QuitEngine();
// The MIDI ports that StopEngine closed open again, with the watch cursor
// shown (nothing while they are open, and nothing after QuitEngine).
void RestartEngine(bool afterSwitch);
// The audio-engine switch callback: release (non-zero, the program goes to
// the background) or take back (0). Taking back opens the MIDI ports again;
// a release with engine option bit 2 set while nothing plays stops the
// engine, under a nesting counter.
void AudioEngineSwitched(int release);
// The song model's application-activation handler (the application record's
// activation hook): 1 deactivated, 0 activated.
void AppActivated(int inactive);
// Engine option bit 2 (preferences byte 342): let go of the MIDI ports while
// the program is in the background and nothing plays.
constexpr uint8_t kReleaseMidiInBackground = 0x04;
// How many times StopEngine ran (the MIDI ports were let go).
int EngineStops();
// Returns once no engine pass is running; a pass that starts later sees the
// song's structure lock and leaves the song alone.
void WaitForEnginePass();

// ---- Play tracks ---------------------------------------------------------------------

// One track the engine plays; the list is circular through `next`, with the
// list head as its own record.
struct PlayTrack {
  PlayTrack* next = nullptr;
  uint8_t flags30 = 0;  // bit 0: active
  void (*handler)(PlayTrack*) = nullptr;
  uint8_t flags52 = 0;  // bit 2: the event pointer points into the song
  uint8_t* event = nullptr;
  // What the engine keeps of the track (EngineOutput.h).
  int32_t due = 0x7FFFFFFF;  // next due position; 0x7F000000 and above: finished
  int32_t offset = 0;        // added to the positions of the track's events
  int32_t end = 0x7EF10000;
  int32_t object = 0;        // the environment object the events go to
  uint8_t kind = 0;          // bit 0: timed call
  uint8_t state = 0;         // 0 active, 1 chased, 255 muted
  int8_t velocityOffset = 0;
  int8_t transpose = 0;
  uint8_t velocityMode = 6;
  uint8_t lengthMode = 6;
  uint8_t clipAtEnd = 0;
  void (*routine)(PlayTrack*) = nullptr;  // a timed call's routine
  uint8_t stored[12] = {};                // a timed call's event and its length cell
  int32_t user = 0;                       // a timed call's data (a port for note-offs)
  uint8_t* list = nullptr;                // the first event of the track's list (valid while it is built)
  int32_t sequence = -1;                  // the launched sequence (table 23), read again at each repetition
  int32_t regionLength = 0;               // the length of one repetition of a looping track
  int32_t loopEnd = 0;                    // where a looping track's repetitions end; 0: the track does not loop
  uint8_t soloed = 0;                     // started by a launch that plays while solo is on
};

constexpr uint8_t kPlayTrackActive = 0x01;
constexpr uint8_t kPlayTrackInSong = 0x04;

PlayTrack& PlayTrackList();
// The handler that does nothing, given to a track whose events were removed.
void NoOpCallback(PlayTrack*);

// ---- Command queue -------------------------------------------------------------------

// The command queue itself is the song's task queue (kestrom/song/TaskQueue.h);
// these are its entry points under the names the engine's callers use:
// 0 posted, 1 not posted (no room). Without an engine song nothing is
// posted and the result is 0.
int PostTaskMessageEx(int32_t command, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PostTaskMessage(int32_t command, int32_t a1, int32_t a2, int32_t a3);
// A command without arguments; command 1 also sets the restart flag.
int EngineCommand(int32_t command);
bool& EngineRestartFlag();

// ---- Event queue and timer -------------------------------------------------------------

struct EngineEventQueue {
  uint8_t buffer[1024];
  uint8_t* read;
  uint8_t* write;
  uint8_t* scheduled;
};

EngineEventQueue& EventQueue();
// Puts the three queue pointers back to the queue start.
void ResetEngineEventQueue();
// True while the engine runs from its one-shot timer (re-armed after changes).
bool& EngineTimerDriven();
// Re-arms the engine's one-shot timer; counts the re-arms.
void EngineTimerRestart();
int EngineTimerRestarts();
// A request was queued for the engine: its pass runs soon, also when its
// timer sleeps (a stopped engine with nothing due).
void EngineWorkQueued();

// ---- Environment -----------------------------------------------------------------------

// The program's current instrument (an object number of table 20).
int32_t& CurrentInstrumentNumber();

// Environment object fields used by the song model.
namespace EnvField {
enum : int {
  Size = 0,
  Flags = 2,
  Type = 3,
  CableList = 20,
  Name = 22,
  Kind = 54,
  Flags60 = 60,
  MidiChannel = 61,
  Channel = 64,
  Port = 65,
  Program = 76,
};
}  // namespace EnvField

// The stored size of an environment object of a type: the common part and
// the type's own part.
int32_t EnvObjectSize(int type);
// Creates an environment object of a type in table 20 (at `number`, or in the
// first free entry when negative); the address of its master pointer, or
// null when it cannot be created.
uint8_t* NewEnvObject(int type, int32_t number);
// 3 beyond table 20, 2 when the entry holds entry 0's object, 0 when it
// holds an object of its own.
int CheckObjectSlot(int32_t number);

// What the environment's set-up gives the default tracks of a new root
// folder: the configured instrument count (negative: none configured), the
// base number, its step and the second base (0: none).
struct EnvironmentTrackSetup {
  int count = -1;
  int32_t base = 0;
  int32_t step = 4;
  int32_t secondBase = 0;
};
EnvironmentTrackSetup& EnvTrackSetup();
// Raised while a walk over the environment objects runs.
int& EnvWalkCounter();

// ---- Tempo -------------------------------------------------------------------------

// The engine's tempo in effect: the tempo event it keeps while playing (null:
// its static default event) and the three words taken from it.
struct EngineTempoState {
  const uint8_t* currentEvent = nullptr;
  int32_t position = 0;
  int32_t time = 0;
  int32_t tempo = 0;
};
EngineTempoState& EngineTempo();
// The engine's mode byte (above 3: no output delay).
uint8_t& EngineModeByte();

// ---- Sequences, songs and tempo --------------------------------------------------------

// Writes the default sequence header (the template named " Sequence") and an
// end cell 0x7FFFFFF1 behind it.
void InitEmptySequence(uint8_t* object);
// True when the current song is a valid, loaded song block.
bool CheckSongValid();
// The engine's defaults of a new song's transport fields.
void SetEngineSongDefaults(uint8_t* song);
// Writes the 3-cell tempo event at `event` and returns the cell after it.
uint8_t* MakeTempoEvent(uint8_t* event, int32_t position, int32_t time, int32_t tempo, int kind);
// The sequence an event launches: offset 12 for 0x20, the 0xBD-tagged cell's
// short for 0x24, else -1.
int32_t GetLaunchSeq(const uint8_t* event);
// The extension cell behind an event's fixed cells with the tag in its top
// byte, or null.
uint8_t* FindTaggedCell(uint8_t* event, uint8_t tag);
