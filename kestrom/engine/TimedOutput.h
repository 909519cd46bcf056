// The timed output queue: calls that run at a time of the clock rather than
// at a song position. With timestamped output the port objects hand every
// event to it (and their note-offs); the engine also schedules tempo changes
// and the end of a cycle jump through it. A ring of records, each starting
// with the byte 0xFF and a kind: time marks (the time of the calls behind
// them) and calls (a routine, its payload, an object and an argument).
// Engine thread only.
#pragma once

#include <cstdint>

constexpr int kTimedQueueBytes = 200000 + 120004;
constexpr int32_t kMaxTimedPayload = 0x1D400;
constexpr int64_t kStartLateTolerance = 1000000;

// A queued call: its payload (a copy), its size, the object and argument.
using TimedRoutine = void (*)(const uint8_t* payload, int32_t size, int32_t object, int32_t argument);

// Call kinds that the flushes tell apart.
enum : int32_t {
  kTimedEvent = 1,    // an event for a port object
  kTimedNoteOff = 3,  // a scheduled note-off
  kTimedTempo = 4,    // a tempo change
  kTimedOther = 5,
};

// Status codes: 2 full while adding a call, 3 payload too large, 4 full while
// adding a time mark, 5 a split payload, 6 time moved back, 9 the queue was
// full while it was running and could not be waited for. 5 and 6 are
// cleared silently; the others stop playback with a warning (EnginePoll).
enum : int {
  kTimedFull = 2,
  kTimedTooLarge = 3,
  kTimedMarkFull = 4,
  kTimedSplit = 5,
  kTimedMovedBack = 6,
  kTimedWaitFailed = 9,
};

// Empties the queue and sets the late tolerance back (the ports open and
// close with it).
void ResetTimedOutput();
// Queues a call for the time of a position. Runs it at once when the
// engine itself is sending (the immediate flag), without timestamped output
// or for a negative position; nothing during a preview.
void ScheduleTimedOutput(TimedRoutine routine, int32_t position, const uint8_t* payload, int32_t size,
                         int32_t object, int32_t kind);
// Queues a time mark for a position when its time differs from the last
// mark's.
void MarkTime(int32_t position);
// Runs every call whose time has come (each engine pass).
void RunTimedOutput();
// 0: the note-offs now, every other call dropped; 1: every call now except
// time code; 3: queued times after `time` become `time`.
void FlushTimedOutput(int kind, uint64_t time = 0);

// The status code, and taking it (the poll reads and clears it).
int TimedOutputStatus();
int TakeTimedOutputStatus();
// The time of the next queued call (0 when the queue is empty).
uint64_t NextTimedOutputTime();
// Bytes waiting in the queue.
int32_t TimedOutputBytes();

// Output flags bit 5: timestamped output (no send-ahead).
bool& TimestampedOutput();
// Set while the engine itself sends, so that queued calls run at once.
bool& ImmediateOutput();
// Set while a preview plays: nothing is queued.
bool& PreviewRunning();
// How late a call may run, µs (the audio latency + 20000 from a locate on).
int64_t& LateTolerance();
