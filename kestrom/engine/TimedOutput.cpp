#include "kestrom/engine/TimedOutput.h"

#include <atomic>
#include <cstring>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Record layout: 0xFF, kind; a time mark then holds the time (8 bytes); a
// call holds its kind (4), routine (pointer), payload size + 4 (4), argument
// (4), object (4), the payload and the end word 0x7FFFFFFF.
constexpr uint8_t kMarkRecord = 1;
constexpr uint8_t kCallRecord = 2;
constexpr uint8_t kWrapRecord = 0;  // the rest of the ring is unused: go on at its start
constexpr int kMarkBytes = 2 + 8;
constexpr int kCallHeader = 2 + 4 + static_cast<int>(sizeof(TimedRoutine)) + 4 + 4 + 4;
constexpr int kCallBytes = kCallHeader + 4;  // without the payload

uint8_t gRing[kTimedQueueBytes];
int gRead = 0, gWrite = 0;
uint64_t gNextTime = 0;      // the time of the calls at the read pointer
uint64_t gLastMark = 0;      // the time of the last mark queued
bool gMarked = false;
int32_t gLastMarkPosition = 0x7FFFFFFF;
std::atomic<int> gStatus{0};
int gRunning = 0;            // re-entry counters: a nested run returns at once
int gWaiting = 0;
bool gTimestamped = false;
bool gImmediate = false;
bool gPreview = false;
int64_t gTolerance = kStartLateTolerance;

int Used() { return gWrite >= gRead ? gWrite - gRead : kTimedQueueBytes - gRead + gWrite; }
int Free() { return kTimedQueueBytes - 1 - Used(); }

void SetStatus(int code) { gStatus.store(code, std::memory_order_release); }

// Room for `bytes` contiguous bytes at the write pointer, wrapping when the
// end of the ring is too close; false when the ring is too full.
// Records end at least two bytes before the end of the ring, so a wrap
// record always fits behind the last one.
bool Reserve(int bytes) {
  if (gRead == gWrite) gRead = gWrite = 0;
  if (gWrite + bytes + 2 > kTimedQueueBytes) {
    // The record goes to the start; the tail gets a wrap record.
    if (gRead > gWrite || gRead <= bytes + 2) return false;
    gRing[gWrite] = 0xFF;
    gRing[gWrite + 1] = kWrapRecord;
    gWrite = 0;
    return true;
  }
  return Free() >= bytes + 2;
}

// Makes room by running what is due; at most 30 tries.
bool WaitForRoom(int bytes) {
  for (int i = 0; i < 30; ++i) {
    if (Reserve(bytes)) return true;
    if (gRunning) return false;
    const int before = Used();
    RunTimedOutput();
    if (Used() == before) break;  // nothing is due yet: waiting frees nothing
  }
  return Reserve(bytes);
}

uint64_t TimeOfPosition(int32_t position) {
  const ClockReference r = ReadClockReference();
  const int64_t us = TicksToMicroseconds((int64_t{position} - r.position) / 256, r.tempo) - 1200;
  const int64_t t = static_cast<int64_t>(r.time) + us;
  return t > 0 ? static_cast<uint64_t>(t) : 0;
}

void WriteMark(uint64_t time) {
  gRing[gWrite] = 0xFF;
  gRing[gWrite + 1] = kMarkRecord;
  std::memcpy(gRing + gWrite + 2, &time, 8);
  gWrite += kMarkBytes;
  gLastMark = time;
  gMarked = true;
}

bool QueueCall(TimedRoutine routine, const uint8_t* payload, int32_t size, int32_t object, int32_t kind) {
  const int bytes = kCallBytes + size;
  if (!Reserve(bytes) && !WaitForRoom(bytes)) {
    SetStatus(gRunning ? kTimedWaitFailed : kTimedFull);
    return false;
  }
  uint8_t* p = gRing + gWrite;
  p[0] = 0xFF;
  p[1] = kCallRecord;
  int o = 2;
  std::memcpy(p + o, &kind, 4), o += 4;
  std::memcpy(p + o, &routine, sizeof routine), o += static_cast<int>(sizeof routine);
  const int32_t sized = size + 4;
  std::memcpy(p + o, &sized, 4), o += 4;
  const int32_t argument = 0;
  std::memcpy(p + o, &argument, 4), o += 4;
  std::memcpy(p + o, &object, 4), o += 4;
  if (size > 0) std::memcpy(p + o, payload, static_cast<size_t>(size)), o += size;
  const int32_t end = 0x7FFFFFFF;
  std::memcpy(p + o, &end, 4);
  gWrite += bytes;
  return true;
}

struct Call {
  int32_t kind;
  TimedRoutine routine;
  int32_t size, argument, object;
  const uint8_t* payload;
  int bytes;
};

Call ReadCall(int at) {
  Call c{};
  const uint8_t* p = gRing + at;
  int o = 2;
  std::memcpy(&c.kind, p + o, 4), o += 4;
  std::memcpy(&c.routine, p + o, sizeof c.routine), o += static_cast<int>(sizeof c.routine);
  std::memcpy(&c.size, p + o, 4), o += 4;
  c.size -= 4;
  std::memcpy(&c.argument, p + o, 4), o += 4;
  std::memcpy(&c.object, p + o, 4), o += 4;
  c.payload = p + o;
  c.bytes = kCallBytes + c.size;
  return c;
}

bool IsNoteOff(const Call& c) {
  if (c.kind == kTimedNoteOff) return true;
  if (c.size != 3) return false;
  const uint8_t s = c.payload[0];
  return (s & 0xF0) == 0x80 || ((s & 0xF0) == 0x90 && (c.payload[2] & 0x7F) == 0);
}

}  // namespace

bool& TimestampedOutput() { return gTimestamped; }
bool& ImmediateOutput() { return gImmediate; }
bool& PreviewRunning() { return gPreview; }
int64_t& LateTolerance() { return gTolerance; }
int TimedOutputStatus() { return gStatus.load(std::memory_order_acquire); }
int TakeTimedOutputStatus() { return gStatus.exchange(0); }
int32_t TimedOutputBytes() { return Used(); }

uint64_t NextTimedOutputTime() {
  if (gRead == gWrite) return 0;
  if (gRing[gRead + 1] == kMarkRecord) {
    uint64_t t;
    std::memcpy(&t, gRing + gRead + 2, 8);
    return t ? t : 1;
  }
  return gNextTime ? gNextTime : 1;
}

void ResetTimedOutput() {
  gRead = gWrite = 0;
  gNextTime = 0;
  gMarked = false;
  gLastMarkPosition = 0x7FFFFFFF;
  gTolerance = kStartLateTolerance;
  gRunning = gWaiting = 0;
}

void MarkTime(int32_t position) {
  const uint64_t time = TimeOfPosition(position);
  gLastMarkPosition = position;
  if (gMarked && time == gLastMark) return;
  if (gMarked && time < gLastMark) {
    // Time moved back (a locate, a tempo change): what waits for later
    // comes back to the new time.
    for (int i = 0; i < 10; ++i) RunTimedOutput();
    FlushTimedOutput(3, time);
    SetStatus(kTimedMovedBack);
  }
  if (!Reserve(kMarkBytes) && !WaitForRoom(kMarkBytes)) {
    SetStatus(kTimedMarkFull);
    return;
  }
  WriteMark(time);
}

void ScheduleTimedOutput(TimedRoutine routine, int32_t position, const uint8_t* payload, int32_t size,
                         int32_t object, int32_t kind) {
  if (gPreview || !routine) return;
  if (gImmediate || !gTimestamped || position < 0) {
    routine(payload, size, object, 0);
    return;
  }
  if (size < 0 || size > 16 * kMaxTimedPayload) {
    SetStatus(kTimedTooLarge);
    return;
  }
  if (position != gLastMarkPosition || !gMarked) MarkTime(position);
  while (size > kMaxTimedPayload) {
    if (!QueueCall(routine, payload, kMaxTimedPayload, object, kind)) return;
    SetStatus(kTimedSplit);
    payload += kMaxTimedPayload;
    size -= kMaxTimedPayload;
  }
  QueueCall(routine, payload, size, object, kind);
}

void RunTimedOutput() {
  if (gRunning) return;
  ++gRunning;
  const uint64_t now = ReadEngineClock();
  const bool immediate = gImmediate;
  gImmediate = true;  // what the calls send goes out now
  while (gRead != gWrite) {
    const uint8_t kind = gRing[gRead + 1];
    if (kind == kWrapRecord) {
      gRead = 0;
      continue;
    }
    if (kind == kMarkRecord) {
      std::memcpy(&gNextTime, gRing + gRead + 2, 8);
      if (gNextTime > now) break;
      gRead += kMarkBytes;
      continue;
    }
    if (gNextTime > now) break;
    const Call c = ReadCall(gRead);
    gRead += c.bytes;
    c.routine(c.payload, c.size, c.object, c.argument);
  }
  if (gRead == gWrite) gRead = gWrite = 0;
  gImmediate = immediate;
  --gRunning;
}

void FlushTimedOutput(int kind, uint64_t time) {
  if (kind == 3) {
    for (int at = gRead; at != gWrite;) {
      const uint8_t k = gRing[at + 1];
      if (k == kWrapRecord) {
        at = 0;
        continue;
      }
      if (k == kMarkRecord) {
        uint64_t t;
        std::memcpy(&t, gRing + at + 2, 8);
        if (t > time) std::memcpy(gRing + at + 2, &time, 8);
        at += kMarkBytes;
        continue;
      }
      at += ReadCall(at).bytes;
    }
    if (gNextTime > time) gNextTime = time;
    gLastMark = time;
    return;
  }
  if (gRunning) return;
  ++gRunning;
  const bool immediate = gImmediate;
  gImmediate = true;
  while (gRead != gWrite) {
    const uint8_t k = gRing[gRead + 1];
    if (k == kWrapRecord) {
      gRead = 0;
      continue;
    }
    if (k == kMarkRecord) {
      gRead += kMarkBytes;
      continue;
    }
    const Call c = ReadCall(gRead);
    gRead += c.bytes;
    const bool timeCode = c.size >= 1 && c.payload[0] == 0xF1;
    if (kind == 0 ? IsNoteOff(c) : !timeCode) c.routine(c.payload, c.size, c.object, c.argument);
  }
  gRead = gWrite = 0;
  gMarked = false;
  gImmediate = immediate;
  --gRunning;
}
