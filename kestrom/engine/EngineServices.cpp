#include "kestrom/engine/EngineServices.h"

#include "kestrom/audio/AudioTransport.h"

#include <cstring>

#include "kestrom/engine/Panic.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePorts.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/engine/PlayTracks.h"
#include "kestrom/engine/Transport.h"
#include "host/kernel/Threads.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/shell/Splash.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/TaskQueue.h"

namespace {

EngineEventQueue gEvents;
bool gTimerDriven = false;
int gTimerRestarts = 0;
int32_t gCurrentInstrument = 0;
EnvironmentTrackSetup gTrackSetup;
int gEnvWalk = 0;

// The size of each type's own part behind the 64-byte common part.
int32_t TypePartSize(int type) {
  switch (type) {
    case 0: case 4: case 5: case 13: return 18;
    case 1: case 2: case 3: case 14: case 16: return 10;
    case 6: return 28;
    case 7: return 42;
    case 10: return 10;
    case 11: return 44;
    case 15: return 138;
    case 17: return 48;
    case 18: return 44;
    case 23: return 20;
    case 24: return 16;
    case 26: return 4;
    default: return 0;
  }
}

}  // namespace

namespace {
bool gEngineStarted = false;
}  // namespace

void InitSequencerEngine() {
  if (gEngineStarted) return;
  ShowProgress("Initializing Sequencer Engine");
  ResetEngineEventQueue();
  AllocatePlayTracks(kPlayTrackPool);
  ClearProgress();
  // The user interface's periodic step polls the engine.
  updates::EnginePoll() = ::EnginePoll;
  ConfigureEngineClock();
  // The MIDI ports open and the engine timer starts.
  InitMidiPorts();
  ShowProgress("Calibrate to Audio");
  ShowProgress("Sequencer Init finished 2");
  gEngineStarted = true;
}

void ShutdownEngine() {
  if (!gEngineStarted) return;
  if (uint8_t* song = TopSong()) SetSongByte(song, SongField::PlayFlag, 0);
  if (uint8_t* song = EngineSong()) SetSongByte(song, SongField::PlayFlag, 0);
  EnginePass();  // the stop step: notes off, 0xFC
  CloseMidiPorts();
  ResetEngineEventQueue();
  gEngineStarted = false;
}

bool EngineStarted() { return gEngineStarted; }

namespace {
int gEngineStops = 0;
int gSwitchNesting = 0;  // StopEngine runs from a release not yet taken back
bool gTimerWasRunning = true;  // the engine timer ran when StopEngine stopped it
bool gPortsLetGo = false;      // StopEngine closed the ports; RestartEngine opens them
}  // namespace

int EngineStops() { return gEngineStops; }

void StopEngine() {
  uint8_t* song = EngineSong();
  if (song && SongByte(song, SongField::PlayFlag)) TransportStop(0);
  kestrom::WaitEngineIdle();
  Sleep(10);  // 2 ticks more
  // Without the timer (a pass driven by hand) the stop step runs here.
  if (!EngineTimerRunning()) EnginePass();
  WaitForEnginePass();
  gTimerWasRunning = EngineTimerRunning();
  gPortsLetGo = MidiPortsOpen();
  CloseMidiPorts();
  ResetEngineEventQueue();
  ++gEngineStops;
}

void QuitEngine() {
  if (!gEngineStarted) return;
  // The graphics, plug-in, wave-player and audio parts hold nothing of the
  // engine here; the MIDI side stops.
  StopEngine();
  // Nothing opens the ports again once the program quits.
  gPortsLetGo = false;
  gEngineStarted = false;
}

void RestartEngine(bool) {
  // Only what StopEngine let go: before the engine starts, and after it
  // quit, activating the program opens nothing.
  if (!gPortsLetGo || MidiPortsOpen()) return;
  gPortsLetGo = false;
  SetWatchCursor();
  InitMidiPorts(gTimerWasRunning);
  InitCursor();
}

void AudioEngineSwitched(int release) {
  // The audio engine itself switches first (when the preferences ask).
  SwitchAudioEngine(release);
  if (!release) {
    gSwitchNesting = 0;
    RestartEngine(true);
    return;
  }
  uint8_t* song = EngineSong();
  const bool playing = song && SongByte(song, SongField::PlayFlag);
  if ((PrefsBlock()[kPrefsEngineOptions] & kReleaseMidiInBackground) && !playing && gSwitchNesting == 0) {
    ++gSwitchNesting;
    StopEngine();
  }
}

void AppActivated(int inactive) { AudioEngineSwitched(inactive); }

PlayTrack& PlayTrackList() {
  static PlayTrack head;
  if (!head.next) head.next = &head;
  return head;
}

void NoOpCallback(PlayTrack*) {}

bool& EngineRestartFlag() { return kestrom::TaskQueue().restartFlag; }

int PostTaskMessageEx(int32_t command, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  return kestrom::PostTaskMessageEx(command, a1, a2, a3, a4);
}

int PostTaskMessage(int32_t command, int32_t a1, int32_t a2, int32_t a3) {
  return kestrom::PostTaskMessage(command, a1, a2, a3);
}

int EngineCommand(int32_t command) { return kestrom::EngineCommand(command); }

EngineEventQueue& EventQueue() { return gEvents; }

void ResetEngineEventQueue() { gEvents.read = gEvents.write = gEvents.scheduled = gEvents.buffer; }

bool& EngineTimerDriven() { return gTimerDriven; }
void EngineTimerRestart() { ++gTimerRestarts; }
// The timer of a stopped engine sleeps until there is work: this is work.
void EngineWorkQueued() { KickEngine(); }
int EngineTimerRestarts() { return gTimerRestarts; }

int32_t& CurrentInstrumentNumber() { return gCurrentInstrument; }
EnvironmentTrackSetup& EnvTrackSetup() { return gTrackSetup; }
int& EnvWalkCounter() { return gEnvWalk; }
EngineTempoState& EngineTempo() {
  static EngineTempoState state;
  return state;
}
uint8_t& EngineModeByte() {
  static uint8_t mode = 0;
  return mode;
}

int32_t EnvObjectSize(int type) { return 64 + TypePartSize(type); }

int CheckObjectSlot(int32_t number) {
  uint8_t* song = CurrentSong();
  uint8_t* entry = TableEntryAddress(song, kEnvTable, number & 0x7FFC);
  if (!entry) return 3;
  uint8_t* object = EntryObject(song, entry);
  if (object == NullObject(song)) return 2;
  if (number != 0 && object == SongTableEntryOrNullOf(song, kEnvTable, 0)) return 2;
  return 0;
}

uint8_t* NewEnvObject(int type, int32_t number) {
  uint8_t* song = CurrentSong();
  if (!song) return nullptr;
  const int32_t size = EnvObjectSize(type);
  if (number < 0) {
    for (int32_t n = 0; n + 4 <= TableSizeOf(song, kEnvTable); n += 4)
      if (CheckObjectSlot(n) == 2) {
        number = n;
        break;
      }
    if (number < 0) number = TableSizeOf(song, kEnvTable);
  }
  StructLock();
  // A free entry of table 20 names entry 0's object; it becomes a free entry
  // of the common kind before the object is made.
  if (uint8_t* entry = TableEntryAddress(song, kEnvTable, number); entry && CheckObjectSlot(number) == 2)
    Put32(entry, SectionPointer(song, kNullSection));
  uint8_t* object = SeqObjectForWrite(kEnvTable, number, size);
  StructUnlock();
  if (!object || object == NullObject(song)) return nullptr;
  object[EnvField::Type] = static_cast<uint8_t>(type);
  return TableEntryAddress(song, kEnvTable, number);
}

void InitEmptySequence(uint8_t* object) {
  std::memcpy(object, SequenceHeaderTemplate(), kSequenceHeaderSize);
  std::memset(object + SeqField::Name, 0, kSeqNameLength);
  std::memcpy(object + SeqField::Name, " Sequence", 9);
  Put32(object + kSequenceHeaderSize, static_cast<uint32_t>(kSequenceEndCell));
  Put16(object + kSequenceHeaderSize + 4, 0);
}

bool CheckSongValid() {
  uint8_t* song = CurrentSong();
  return song && GetU32(song + SongField::Magic) == kSongMagic;
}

void SetEngineSongDefaults(uint8_t* song) { NewSongTransportDefaults(song); }

uint8_t* MakeTempoEvent(uint8_t* event, int32_t position, int32_t time, int32_t tempo, int kind) {
  Put32(event, (static_cast<uint32_t>(position) & ~0xFFu) | kStatusTempo);
  event[4] = static_cast<uint8_t>(kind);
  event[5] = 0x7F;
  Put32(event + 6, static_cast<uint32_t>(time) | kContinuationCell);
  Put16(event + 10, 0);
  Put32(event + 12, static_cast<uint32_t>(tempo) | kContinuationCell);
  Put16(event + 16, 0);
  return event + 3 * kCellSize;
}

uint8_t* FindTaggedCell(uint8_t* event, uint8_t tag) {
  int fixed = FixedCellCount(event[0]);
  if (!fixed) return nullptr;
  const uint8_t* limit = CellLimit(event);
  for (uint8_t* p = event + kCellSize; !limit || p + kCellSize <= limit; p += kCellSize) {
    if (Get32(p) >= 0) return nullptr;
    if ((p - event) / kCellSize >= fixed && p[3] == tag) return p;
  }
  return nullptr;
}

int32_t GetLaunchSeq(const uint8_t* event) {
  if (event[0] == kStatusLaunch) return Get16(event + 12);
  if (event[0] == kStatusRegionLaunch) {
    uint8_t* cell = FindTaggedCell(const_cast<uint8_t*>(event), 0xBD);
    return cell ? Get16(cell + 4) : -1;
  }
  return -1;
}
