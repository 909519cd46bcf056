// The song's tempo list (entry 0 of song table 3) as its tempo map and sync
// reference: every tempo event (status 0x60, first data byte 0x7F, three
// cells: position and mode byte; absolute time; tempo in 1/10000 BPM) also
// carries the time at which it occurs. The processing after every change
// keeps those times consistent; with it the fixed-tempo case at load,
// recorded tempo controllers turned into tempo events, the tempo list's
// create button and the frame-rate choice of its SMPTE column.
#pragma once

#include <cstdint>

// Mode byte of a recorded tempo event (the resolution question is asked).
constexpr uint8_t kRecordedTempoMode = 4;
constexpr uint8_t kTempoMode = 2;
constexpr int32_t kHighestTempo = 90000000;  // 9000 BPM
constexpr int kTempoController = 100;
constexpr int kMaxConvertedTempo = 10000;

// Time units per tick at tempo 1 (1/10000 BPM) of the song's frame-rate
// format: a tick difference d at tempo t lasts round(d * k / t) units.
int64_t TempoTimeConstant(const uint8_t* song);

// The pending change code of the tempo list (-1: none).
int& TempoPendingCode();
// Set while recorded tempo controllers are converted.
bool& TempoConversionActive();
// The lowest tempo the last processing met.
int32_t& SongMinimumTempo();

// Sorts the tempo list and recomputes its times when a change is pending;
// posts what the windows need. The result of the recomputation, or -1 when
// nothing was pending.
int ProcessTempoList();
// bit 0: a time or tempo changed, bit 1: events were removed.
int RecomputeTempoTimes(uint8_t* list, int code);
// Thins the tempo events between two positions to the first of every step
// of a whole note >> density, and the last one; the kept events take the
// tempos that keep their times. Removed events are marked deleted (the
// caller compacts); the number removed.
constexpr int32_t kWholeNote = 0xF0000;
constexpr int32_t kThinAll = 0x7F000000;
int ThinTempoList(uint8_t* list, int density, int32_t from, int32_t to);
// The create button of the tempo list: a tempo change at the song position
// with the base tempo, in an undo step; the new event, or null.
uint8_t* InsertTempoAtSongPosition(int modifiers);
// Tempo controllers (meta status 0x7n, first data byte 100) of a sequence
// become tempo events of the tempo list; the number converted.
int ConvertRecordedTempo(int32_t sequence);
// Whether a sequence holds such tempo controllers.
bool HoldsTempoControllers(int32_t sequence);
int MoveTempoEvents(int srcTable, int32_t srcEntry, int dstTable, int32_t dstEntry, int32_t length, int flags);
// Gives the event at `cell` n continuation cells; 1 when that failed.
int EnsureContinuationCells(uint8_t* cell, int n);
// The tempo list's frame-rate field changed (the song's format is already
// set to the choice).
void FrameRateChanged();
