// The tempo list (entry 0 of table 3) with its 3-cell tempo events, the tempo
// in effect at a position, and the conversions between milliseconds, ticks
// and time code.
#pragma once

#include <cstdint>

constexpr int32_t kDefaultTempo = 1200000;  // 120 BPM in 1/10000 beats per minute
constexpr int32_t kMinTempo = 500;

uint8_t* InsertTempoChange(int32_t list, int32_t position, int32_t time, int32_t tempo, int kind, bool replace);
void EnsureDefaultTempo();
// Makes a tempo the song's only tempo when its tempo list holds at most one
// tempo event (that event takes the value, or one is made at bar 1); 1 and
// nothing done when the list holds more. `post` posts update 259.
int SetFixedTempo(int32_t tempo, bool post);
// At load: a single tempo event at 120 BPM takes the song's base tempo,
// otherwise the base tempo takes the event's; other lists stay as they are.
void SyncTempoAtLoad(uint8_t* song);
const uint8_t* GetTempoEventAt(int32_t position, uint8_t* song);
void LoadCurrentTempo();
// The system tick (5 ms) after which the last tempo change counts as old,
// and the tempo list it was made in.
uint32_t& TempoChangeTime();
int32_t& TempoChangeList();

int32_t RampValue(int32_t position, int32_t start, int32_t span, int32_t base, int32_t delta, int32_t min,
                  int32_t max, int curve);
int32_t MsToTicks(int32_t ms, int32_t tempo);
int32_t MsToTicksClamped(int32_t ms, int32_t tempo);
int32_t TicksToMs(int32_t tempo);
int32_t OutputDelayTicks();
int32_t OutputDelayMs();
// hours (frame-rate code in the top 3 bits), minutes, seconds, frames.
int32_t TimeCodeToSubframes(const uint8_t timeCode[4], const uint8_t* song);
int& KeptFrameRateCode();
int32_t Random();
uint32_t& RandomSeed();
