/*
 * Edits and reads the song's tempo list and converts between milliseconds, ticks and time code. A
 * tempo event has three cells: position with status byte, time, and tempo. Where the list gives no
 * tempo event, a static event built from the song's base tempo or the default stands in. The delay
 * functions share one kept tick count: MsToTicksClamped stores it and TicksToMs converts it back,
 * so the first must run before the second means anything.
 */
#include "kestrom/song/Tempo.h"

#include <algorithm>

#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

uint32_t gTempoChangeTime = 0;
int32_t gTempoChangeList = -1;
int32_t gKeptTicks = 0;
int32_t gKeptLatency = 0;
int gFrameRateCode = 0;
uint32_t gSeed = 1;

// Bit 7 of byte 5 is masked out because InsertTempoChange sets it on events it writes; it must not
// change whether an event counts as a tempo event.
bool IsTempoEvent(const uint8_t* e) { return e && e[0] == kStatusTempo && (e[5] & 0x7F) == 0x7F; }

// The static tempo event whose third cell holds a base tempo.
const uint8_t* StaticTempoEvent(int32_t tempo) {
  // One buffer serves all callers, so the returned pointer shows the new tempo after the next
  // call. Read the event before asking for another.
  static uint8_t event[3 * kCellSize];
  MakeTempoEvent(event, kBar1, 0, tempo, 0);
  return event;
}

}  // namespace

uint32_t& TempoChangeTime() { return gTempoChangeTime; }
int32_t& TempoChangeList() { return gTempoChangeList; }
int& KeptFrameRateCode() { return gFrameRateCode; }
uint32_t& RandomSeed() { return gSeed; }

uint8_t* InsertTempoChange(int32_t list, int32_t position, int32_t time, int32_t tempo, int kind, bool replace) {
  if (tempo < kMinTempo) {
    AlertBox(1, "[1][Tempo too small][Exit]");
    tempo = kMinTempo;
  }
  StructLock();
  uint8_t* object = SeqObjectForWrite(kTempoTable, list, 0);
  uint8_t* event = nullptr;
  if (object) {
    // The low byte of the first cell is the status, so the position loses its low 8 bits and
    // events are matched in steps of 256.
    const int32_t at = (position & ~0xFF) | kStatusTempo;
    uint8_t* same = replace ? FindNextEvent(ObjectEvents(object), at + 1, at, -1, 0x7F, -1) : nullptr;
    // An event is overwritten in place only when it has three cells, as MakeTempoEvent fills
    // three; otherwise new cells are inserted.
    if (same && GetEventCellCount(same) == 3)
      event = same;
    else
      event = InsertEventCells(object, 3, at, 0);
  }
  if (event) {
    MakeTempoEvent(event, position, time, tempo, kind);
    event[5] |= 0x80;
  }
  StructUnlock();
  // 400 ticks of 5 ms make 2 seconds. The time and list are noted even when no event could be made
  // and null is returned.
  gTempoChangeTime = SysTicks() + 400;
  gTempoChangeList = list;
  return event;
}

void EnsureDefaultTempo() {
  uint8_t* song = CurrentSong();
  if (TableSize(kTempoTable) >= 4) return;
  InsertTempoChange(0, kBar1, 7200000, song ? Get32(song + SongField::BaseTempo) : kDefaultTempo, 2, false);
}

int SetFixedTempo(int32_t tempo, bool post) {
  uint8_t* song = CurrentSong();
  if (!song) return 1;
  uint8_t* object = SongTableEntryOrNullOf(song, kTempoTable, 0);
  uint8_t* list = object && object != NullObject(song) ? ObjectEvents(object) : nullptr;
  const uint8_t* only = nullptr;
  int count = 0;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
    if (IsTempoEvent(e)) {
      ++count;
      only = e;
    }
  if (count > 1) return 1;
  // The single event keeps its position and time and only its tempo changes. Passing its own
  // position with replace set lets InsertTempoChange find it again; the mask drops the top and the
  // lowest bit of the stored time.
  if (only)
    InsertTempoChange(0, Get32(only) & ~0xFF, static_cast<int32_t>(GetU32(only + kCellSize) & 0x7FFFFFFEu), tempo, 2,
                      true);
  else
    InsertTempoChange(0, kBar1, 7200000, tempo, 2, false);
  if (post) PostUpdateEx(259, nullptr, -1, nullptr, nullptr);
  return 0;
}

void SyncTempoAtLoad(uint8_t* song) {
  if (!song) return;
  uint8_t* object = SongTableEntryOrNullOf(song, kTempoTable, 0);
  if (!object || object == NullObject(song)) return;
  uint8_t* only = nullptr;
  int count = 0;
  // Counts events of every kind, unlike SetFixedTempo, so one further event of another kind is
  // enough to leave the song as it is.
  for (uint8_t* e = FirstHead(ObjectEvents(object)); e; e = NextEvent(e)) {
    ++count;
    only = e;
  }
  if (count != 1 || !IsTempoEvent(only) || GetEventCellCount(only) < 3) return;
  const int32_t stored = Get32(song + SongField::BaseTempo);
  const int32_t base = stored > 0 ? stored : kDefaultTempo;
  const int32_t tempo = static_cast<int32_t>(GetU32(only + 2 * kCellSize) & 0x7FFFFFFFu);
  // An event at the default counts as not set. With base tempo 1000000 and event 1200000 the event
  // becomes 1000000; with event 900000 the base tempo becomes 900000. The continuation mark must
  // be put back when the cell is written, as the read masks it off.
  if (tempo == kDefaultTempo) {
    if (base != kDefaultTempo) Put32(only + 2 * kCellSize, static_cast<uint32_t>(base) | kContinuationCell);
  } else {
    Put32(song + SongField::BaseTempo, static_cast<uint32_t>(tempo));
  }
}

// The result is either an event in the song's list or the shared static event, so it should be
// read at once and not kept.
const uint8_t* GetTempoEventAt(int32_t position, uint8_t* song) {
  if (!song) return StaticTempoEvent(kDefaultTempo);
  uint8_t* list = SongTableEntryOrNullOf(song, kTempoTable, 0);
  const uint8_t* e = FindLastEventAtOrBefore(ObjectEvents(list), position);
  if (IsTempoEvent(e)) return e;
  return StaticTempoEvent(Get32(song + SongField::BaseTempo));
}

void LoadCurrentTempo() {
  EngineTempoState& t = EngineTempo();
  const uint8_t* e = t.currentEvent;
  if (!e) {
    uint8_t* song = EngineSong();
    e = StaticTempoEvent(song ? Get32(song + SongField::BaseTempo) : kDefaultTempo);
  }
  // The masks remove what is not part of the values: the status byte from the position, and the
  // top bit from all three cells.
  t.position = static_cast<int32_t>(GetU32(e) & 0x7FFFFF00u);
  t.time = static_cast<int32_t>(GetU32(e + kCellSize) & 0x7FFFFFFEu);
  t.tempo = static_cast<int32_t>(GetU32(e + 2 * kCellSize) & 0x7FFFFFFFu);
}

int32_t RampValue(int32_t position, int32_t start, int32_t span, int32_t base, int32_t delta, int32_t min,
                  int32_t max, int curve) {
  if (span <= 0 || delta == 0) return base;
  (void)curve;  // the curve shapes belong to the audio files part
  // Works in whole ticks, since the low 8 bits are shifted out, and in 64 bits so the product
  // cannot overflow. Base 100, delta 50, start 0, span 0x400 and position 0x200 give 100 + 50 * 2
  // / 4 = 125. A position outside the span is extrapolated and then limited to min and max; the
  // early returns give base unlimited.
  int64_t ticks = (static_cast<int64_t>(position) - start) >> 8, spanTicks = span >> 8;
  if (spanTicks <= 0) return base;
  int64_t v = base + static_cast<int64_t>(delta) * ticks / spanTicks;
  return static_cast<int32_t>(std::clamp<int64_t>(v, min, max));
}

int32_t MsToTicks(int32_t ms, int32_t tempo) {
  // Doubling, adding 1 and halving rounds to the nearest tick. At tempo 1200000, 100 ms give 384,
  // then 385 / 2 = 192 ticks.
  return static_cast<int32_t>((2 * static_cast<int64_t>(ms) * tempo / 625000 + 1) / 2);
}

int32_t MsToTicksClamped(int32_t ms, int32_t tempo) {
  // Only the upper end is limited, to 300 ms. The result is also kept for TicksToMs and
  // OutputDelayTicks.
  gKeptTicks = MsToTicks(std::min(ms, 300), tempo);
  return gKeptTicks;
}

int32_t TicksToMs(int32_t tempo) {
  if (tempo == 0) return 0;
  // Converts the kept ticks, not an argument: 192 ticks at tempo 1200000 give 200, then 201 / 2 =
  // 100 ms.
  return static_cast<int32_t>((2 * static_cast<int64_t>(gKeptTicks) * 625000 / tempo + 1) / 2);
}

int32_t OutputDelayTicks() {
  gKeptLatency = AudioOutputLatencyMs();
  uint8_t* song = EngineSong();
  // With a latency of 0 or less nothing is converted, and the tick count kept from an earlier call
  // is returned.
  if (gKeptLatency > 0) MsToTicksClamped(gKeptLatency, song ? Get32(song + SongField::BaseTempo) : kDefaultTempo);
  return gKeptTicks;
}

int32_t OutputDelayMs() {
  if (EngineModeByte() > 3) return 0;
  uint8_t* song = EngineSong();
  // Uses the ticks as last kept and does not ask for the latency itself. The result is 1 to 300,
  // so 0 is left to mean an engine mode above 3.
  int32_t ms = std::min(TicksToMs(song ? Get32(song + SongField::BaseTempo) : kDefaultTempo), 300);
  return ms <= 0 ? 1 : ms;
}

int32_t TimeCodeToSubframes(const uint8_t timeCode[4], const uint8_t* song) {
  int code = timeCode[0] >> 5;
  // The rate code is kept even when there is no song. The calculation below uses the song's own
  // format, not this code.
  gFrameRateCode = code == 2 ? 4 : code == 3 ? 5 : code;
  if (!song) return 0;
  static const int32_t perSecond[6] = {1920, 2000, 2400, 2400, 2400, 2400};
  const int format = song[SongField::TimeCodeFormat];
  const int32_t hours = timeCode[0] & 0x1F, minutes = timeCode[1], seconds = timeCode[2], frames = timeCode[3];
  // A frame counts 80 subframes, so 1920, 2000 and 2400 per second stand for 24, 25 and 30 frames.
  // Formats above 5 use the last entry.
  int32_t result = (hours * 3600 + minutes * 60 + seconds) * perSecond[format <= 5 ? format : 5] + frames * 80;
  if (format == 2 || format == 4) {
    int32_t m = hours * 60 + minutes;
    // Drop-frame formats skip two frame numbers (160 subframes) each minute except every tenth.
    // Ten minutes take off 160 * (10 - 1) = 1440 subframes, which is 18 frames.
    result -= 160 * (m - m / 10);
  }
  return result;
}

int32_t Random() {
  // The mask keeps the result non-negative. A seed of 0 would stay 0, so RandomSeed must be given
  // another value.
  gSeed = (gSeed * 16807u) & 0x7FFFFFFFu;
  return static_cast<int32_t>(gSeed);
}
