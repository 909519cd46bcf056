/*
 * Applies edits of tempo, position, locators and song end to the song block and passes them on to
 * the engine or the windows. Edits go to the engine's song, or to the current song when the engine
 * has none, and are clamped to a range or masked before they are stored. A tempo change takes one
 * of three paths: capture, recording into the tempo list, or replacing the fixed tempo. The flags,
 * the hold deadline and the SMPTE lock are shared file state without locking, so calls belong on
 * one thread.
 */
#include "kestrom/engine/TransportFields.h"

#include <algorithm>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

bool gCapture = false;
bool gRecordTempo = false;
bool gTempoUndoOpen = false;
uint32_t gHoldUntil = 0;
constexpr uint32_t kTempoHoldTicks = 400;
// Tempi the engine's clock takes.
constexpr int32_t kLowestTempo = 50000, kHighestTempo = 9999000;

uint8_t* Song() { return EngineSong() ? EngineSong() : CurrentSong(); }

// The tempo list is the event list of the second kind.
constexpr uint16_t kTempoListClassWord = 0x208B;
std::function<void()> gTempoListOpener = [] { OpenWindowByClass(kTempoListClassWord, -1); };

// Song field and engine clock are set together, so the stored tempo and the running one agree.
void TakeTempo(uint8_t* song, int32_t tempo) {
  SetSongWord(song, EngineSongField::Tempo, tempo);
  SetEngineTempo(tempo, song);
}

}  // namespace

std::function<void()>& TempoListOpener() { return gTempoListOpener; }

bool& TempoCaptureMode() { return gCapture; }
bool& RecordTempoChanges() { return gRecordTempo; }

void StartTempoRecording() { gTempoUndoOpen = false; }

void ExpireTempoHold() {
  EngineClockState& c = EngineClock();
  // The signed difference keeps the test right when the tick counter wraps: a hold begun at
  // 0xFFFFFF00 ends at 0x90, which a plain comparison would take as already past.
  if (c.tempoHold && static_cast<int32_t>(SysTicks() - gHoldUntil) >= 0) c.tempoHold = false;
}

void ChangeTempo(int32_t tempo, int32_t position) {
  uint8_t* song = Song();
  if (!song) return;
  tempo = std::clamp(tempo, kLowestTempo, kHighestTempo);
  // Capture comes before recording: while it is on, no tempo event is inserted, and each change
  // pushes the deadline on by another 400 ticks.
  if (gCapture) {
    TakeTempo(song, tempo);
    EngineClock().tempoHold = true;
    gHoldUntil = SysTicks() + kTempoHoldTicks;
    PostUpdateEx(259, nullptr, 0, nullptr, nullptr);
    return;
  }
  if (SongByte(song, EngineSongField::MidiRecord) && gRecordTempo) {
    // The undo step is made before the first insertion, so one undo covers the changes of the
    // whole take.
    if (!gTempoUndoOpen) {
      SetUndoLabel("Tempo Recording");
      MakeUndo(kUndoTempo, 0, 0);
      gTempoUndoOpen = true;
    }
    // Clearing the low 8 bits puts the event on a whole tick: 0x960123 becomes 0x960100.
    InsertTempoChange(0, position & ~0xFF, 0, tempo, 0, true);
    TakeTempo(song, tempo);
    PostUpdateEx(259, nullptr, 0, nullptr, nullptr);
    return;
  }
  // With one tempo the song takes the new one; with a tempo list the user
  // is pointed at it.
  if (SetFixedTempo(tempo, true) == 1 &&
      AlertBox(1, "[1][Multiple Tempo!|Do you want to|open the Tempo List?][Cancel|Open]") == 2 && gTempoListOpener)
    gTempoListOpener();
  TakeTempo(song, tempo);
}

void SetPositionTicks(int32_t ticks) {
  ticks &= 0xFFFFFF;
  Locate(ticks << 8);
}

void SetPositionSmpte(int32_t units) {
  uint8_t* song = Song();
  if (!song) return;
  // Not beyond 24 hours.
  const int32_t day = SmpteRate(static_cast<int8_t>(song[EngineSongField::SmpteFormat])) * 8640 - 1;
  // The rate is ten times the units per second, hence 8640: at 25 fps, 20000 * 8640 - 1 =
  // 172799999, the last unit of the day.
  Locate(SmpteToPosition(std::clamp(units, 0, day), song));
}

void SetLocatorField(int which, int32_t position) {
  uint8_t* song = Song();
  if (!song || which < 0 || which > 3) return;
  position = std::clamp(position, kLowestClockPosition, kSongEndLimit);
  static constexpr int kFields[] = {EngineSongField::LeftLocator, EngineSongField::RightLocator, RecordField::DropIn,
                                    RecordField::DropOut};
  SetSongWord(song, kFields[which], position);
  UpdateLocators();
  PostUpdateEx(which < 2 ? 257 : 267, nullptr, 0, nullptr, nullptr);
}

void SetSongLength(int32_t end) {
  uint8_t* song = Song();
  if (!song) return;
  end = std::clamp(end, kMinSongLength, kSongEndLimit);
  Put32(song + SongField::SongEnd, static_cast<uint32_t>(end));
  // The folder's length counts from bar 1, so the smallest end, bar 3, gives two bars.
  SetSeqLength(Get32(song + SongField::RootFolder), end - kBar1);
  UpdateLocators();
}

namespace {
SmpteLockRec gSmpteLock;
}  // namespace

const SmpteLockRec& SmpteLock() { return gSmpteLock; }

int LockSmptePosition(int32_t position) {
  uint8_t* song = EngineSong() ? EngineSong() : CurrentSong();
  if (!song) return 0;
  if (SongByte(song, EngineSongField::PlayFlag)) {
    AlertBox(1, "[1][You should stop the|sequencer to get a precise|Position][Cancel]");
    return 0;
  }
  // Quantizing precedes the conversion, so the stored time belongs to the stored bar position and
  // not to the one passed in.
  const int32_t at = QuantizePosition(position, SongStart(), 1);
  gSmpteLock = SmpteLockRec{song, at, PositionToSmpte(at, song)};
  return 1;
}
