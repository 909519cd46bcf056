// The song position (song offset 38): where playback continues and where
// the editors' position line stands. Small forward steps move only the
// position word; anything else is a full locate that the engines follow.
#pragma once

#include <cstdint>

constexpr int32_t kMaxSongPosition = 0x7EF10000;
constexpr int32_t kSmallStep = 10240;  // 40 ticks

// Nonzero when set; 0 for a position below 0 or above 0x7EFFFFFF.
int SetSongPosition(int32_t position, int flags);
int Locate(int32_t position, int flags);
void JumpSongPosition(int32_t position);

struct SongPositionState {
  int32_t requested = 0;   // the last position Locate was asked for
  int32_t lastSet = 0;     // the last position set
  int changes = 0;         // position changes so far
  int jumps = 0;           // full locates so far (each re-queues the engine)
  uint8_t jumpFlags = 0;   // bit 0: jump pending; bit 1: no external sync source
  bool midiRecording = false;  // MIDI is being recorded into the record object
  bool externalSync = false;   // the song follows an external sync source
};
SongPositionState& SongPositionModule();
