// The command queue from the user-interface thread to the sequencer engine,
// whose pass runs in a multimedia-timer callback: 84 bytes of records
// (12 bytes for commands -14 .. 14, 20 bytes for others, a 0 word behind the
// last), handed over by the fill offset alone, and the bounded idle wait.
//
// The fill offset is only ever published with release order and read with
// acquire order; the engine empties the queue with a compare-and-swap on the
// offset it has executed, so a record appended while it ran is never lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace kestrom {

constexpr int kTaskQueueBytes = 84;
constexpr uint32_t kIdleWaitTicks = 150;  // ticks are 5 ms
constexpr uint32_t kPostWaitTicks = 200;
constexpr uint32_t kFirstPostExtraTicks = 2000;

struct TaskRecord {
  int16_t command;
  int16_t length;
  int32_t a1, a2, a3, a4;
};

struct TaskQueueRec {
  uint8_t bytes[kTaskQueueBytes + 2] = {};
  std::atomic<uint16_t> fill{0};
  std::atomic<int16_t> nesting{0};
  bool firstPost = true;
  int failures = 0;              // idle waits and posts that timed out
  int notRunningCalls = 0;       // calls of EngineNotRunning
  std::atomic<uint32_t> passes{0};  // engine passes so far (the engine counts)
  std::atomic<uint8_t> started{0};  // set by the engine's first pass
  uint8_t retries = 2;
  bool restartFlag = false;         // the program's restart flag (command 1)
  bool timerRestartFlag = false;    // set by the timer: re-arm after the next post
};

TaskQueueRec& TaskQueue();
// Puts the queue back as at program start.
void ResetTaskQueue();

int PostTaskMessageEx(int32_t command, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PostTaskMessage(int32_t command, int32_t a1, int32_t a2, int32_t a3);
int EngineCommand(int32_t command);
int WaitEngineIdle();
int WaitEngineIdleFor(uint32_t ticks);
void EngineNotRunning(bool again);

// The engine's side: runs every queued record through `execute`, then
// empties the queue; the number of records run.
int DrainTaskQueue(const std::function<void(const TaskRecord&)>& execute);

// What the queue calls of the engine: whether an engine song exists, the
// re-arm of its timer when it runs timer-driven, and the system tick.
struct TaskQueueHooks {
  std::function<bool()> engineSong;
  std::function<void()> restartTimer;
  std::function<uint32_t()> ticks;
  std::function<void(uint32_t)> sleepTicks;
};
TaskQueueHooks& TaskQueueEngineHooks();

}  // namespace kestrom
