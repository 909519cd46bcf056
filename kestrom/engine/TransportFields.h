// The transport's tempo, position, locator and song-length fields, and
// tempo recording. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>

// Set while the transport captures tempo (tapped or dragged): each change
// goes to the engine at once and the tempo list is held off for 400 ticks.
bool& TempoCaptureMode();
// Set when tempo changes made while recording become tempo events.
bool& RecordTempoChanges();
// A new tempo (1/10000 BPM) from the tempo field, at a position.
void ChangeTempo(int32_t tempo, int32_t position);
// What the "Open" answer about a song of several tempi opens: the tempo
// list window (a test replaces it).
std::function<void()>& TempoListOpener();
// Clears the hold of the tempo list once its 400 ticks have passed (the
// engine poll calls it).
void ExpireTempoHold();
// Starts tempo recording for a new take: the first recorded change opens
// the undo step "Tempo Recording".
void StartTempoRecording();

// The position field: a tick value (24 bits) or an SMPTE position
// (1/80 frame units), and the locator fields (0 left, 1 right, 2 drop-in,
// 3 drop-out).
void SetPositionTicks(int32_t ticks);
void SetPositionSmpte(int32_t units);
void SetLocatorField(int which, int32_t position);
// The song end (a position, not before bar 3); the root folder's length
// follows it.
void SetSongLength(int32_t end);
constexpr int32_t kMinSongLength = 0xB40000;

// The song's SMPTE lock: a position (quantized to the bar) and the SMPTE
// time (1/80 frame units) it stands at, kept for the song the engine plays.
struct SmpteLockRec {
  uint8_t* song = nullptr;
  int32_t position = 0;
  int32_t units = 0;
};
const SmpteLockRec& SmpteLock();
// Locks the SMPTE time of a position: refused while the song plays (the
// time would not be precise), else stored. 1 when it was stored.
int LockSmptePosition(int32_t position);
