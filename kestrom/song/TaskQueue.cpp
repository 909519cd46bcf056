/*
 * Passes commands from posting code to the engine through one flat byte buffer whose fill offset
 * is the only hand-over point. A post writes its record behind the offset and then moves the
 * offset; the engine's drain runs records up to the offset and sets it back to 0. The nesting
 * counter keeps a second poster out, so one writer at a time appends. Idle waits and posts give up
 * after a number of ticks, and the pass counter tells a slow engine from a stopped one. Calls into
 * the engine go through replaceable hooks, of which the tick hook must be set before a post or a
 * wait.
 */
#include "kestrom/song/TaskQueue.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/SongBlock.h"

namespace kestrom {
namespace {

TaskQueueRec gQueue;

TaskQueueHooks MakeHooks() {
  TaskQueueHooks h;
  h.engineSong = [] { return EngineSong() != nullptr; };
  h.restartTimer = [] {
    if (EngineTimerDriven()) EngineTimerRestart();
    EngineWorkQueued();
  };
  h.ticks = [] { return SysTicks(); };
  h.sleepTicks = [](uint32_t t) { std::this_thread::sleep_for(std::chrono::milliseconds(5 * t)); };
  return h;
}

TaskQueueHooks& Hooks() {
  static TaskQueueHooks hooks = MakeHooks();
  return hooks;
}

void Put16At(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }
void Put32At(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// A short pause while waiting for the engine (the wait itself is bounded by ticks).
void Pause() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

}  // namespace

TaskQueueRec& TaskQueue() { return gQueue; }
TaskQueueHooks& TaskQueueEngineHooks() { return Hooks(); }

// Resets the queue record only; the hooks stay as they are installed.
void ResetTaskQueue() {
  gQueue.fill.store(0, std::memory_order_release);
  gQueue.nesting.store(0);
  gQueue.firstPost = true;
  gQueue.failures = 0;
  gQueue.notRunningCalls = 0;
  gQueue.passes.store(0);
  gQueue.started.store(0);
  gQueue.retries = 2;
  gQueue.restartFlag = false;
  gQueue.timerRestartFlag = false;
  std::memset(gQueue.bytes, 0, sizeof gQueue.bytes);
}

// The first call is only counted and returns without re-arming the timer. Calls 2 and 3 show the
// alert and re-arm; from call 4 on the timer is re-armed without an alert.
void EngineNotRunning(bool) {
  const int call = ++gQueue.notRunningCalls;
  if (call == 1) return;
  if (call <= 3)
    AlertBox(1,
             "[3][Timer or Midi-Output inactive!|Check other applications|using Timer or Midi|or run Setup "
             "again.][EXIT]");
  if (Hooks().restartTimer) Hooks().restartTimer();
}

int PostTaskMessageEx(int32_t command, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  if (!Hooks().engineSong || !Hooks().engineSong()) return 0;
  // Works as a try-lock: the caller that raises the counter from 0 goes on, while one that finds
  // it raised takes its count back and returns 1 without posting.
  if (gQueue.nesting.fetch_add(1, std::memory_order_acq_rel) != 0) {
    gQueue.nesting.fetch_sub(1, std::memory_order_acq_rel);
    return 1;
  }
  const bool negative = command < 0;
  const int32_t c = negative ? -command : command;
  // Tests the signed command, before the sign is dropped. A 12-byte record has no room for a3 and
  // a4, so they are lost for commands -14 to 14.
  const int length = (command >= -14 && command <= 14) ? 12 : 20;
  if (!negative) {
    const uint32_t limit =
        Hooks().ticks() + kPostWaitTicks + (gQueue.firstPost ? kFirstPostExtraTicks : 0);
    gQueue.firstPost = false;
    // Room is refused as soon as fill reaches 84 - length. With 12-byte records the limit is 72,
    // so a sixth record fits at offset 60 and a seventh at 72 must wait; with 20-byte records the
    // limit is 64, so a fourth fits at 60.
    while (gQueue.fill.load(std::memory_order_acquire) >= kTaskQueueBytes - length) {
      // The signed difference keeps the comparison right when the 32-bit tick counter wraps
      // between the start and the limit.
      if (static_cast<int32_t>(Hooks().ticks() - limit) > 0) {
        ++gQueue.failures;
        EngineNotRunning(false);
        gQueue.nesting.store(0, std::memory_order_release);
        return 1;
      }
      Pause();
    }
  } else if (gQueue.fill.load(std::memory_order_acquire) >= kTaskQueueBytes - length) {
    // No wait for a negative command: no room, not posted.
    gQueue.nesting.fetch_sub(1, std::memory_order_acq_rel);
    return 1;
  }
  // The record is written behind what the engine can see, then published by
  // one store of the new end; when the engine emptied the queue meanwhile,
  // the record is written again at the start.
  uint16_t old = gQueue.fill.load(std::memory_order_acquire);
  // With other posters kept out, it is the engine's drain that can move fill here. A failed
  // exchange loads the new offset into old, normally 0, and the next round writes the whole record
  // there.
  for (;;) {
    uint8_t* r = gQueue.bytes + old;
    Put16At(r, static_cast<int16_t>(c));
    Put16At(r + 2, static_cast<int16_t>(length));
    Put32At(r + 4, a1);
    Put32At(r + 8, a2);
    if (length == 20) {
      Put32At(r + 12, a3);
      Put32At(r + 16, a4);
    }
    // The 0 word is not counted in fill, so the next record overwrites it. The two extra bytes of
    // the buffer leave room for it behind a full queue.
    Put16At(r + length, 0);
    if (gQueue.fill.compare_exchange_strong(old, static_cast<uint16_t>(old + length), std::memory_order_acq_rel,
                                            std::memory_order_acquire))
      break;
  }
  if (gQueue.nesting.fetch_sub(1, std::memory_order_acq_rel) != 1 && !negative)
    AlertBox(1, "[1][Warning|Reentrant in multitask][EXIT]");
  if (negative) {
    EngineWorkQueued();
    return 0;
  }
  // The timer asked for a re-arm, so 1 + 4 ticks (25 ms with the default hook) pass before the
  // restart below.
  if (gQueue.timerRestartFlag) {
    Hooks().sleepTicks(1);
    Hooks().sleepTicks(4);
    gQueue.timerRestartFlag = false;
  }
  if (Hooks().restartTimer) Hooks().restartTimer();
  return 0;
}

int PostTaskMessage(int32_t command, int32_t a1, int32_t a2, int32_t a3) {
  return PostTaskMessageEx(command, a1, a2, a3, 0);
}

int EngineCommand(int32_t command) {
  // Set before the post, so the flag stands even when the post itself fails.
  if (command == 1) gQueue.restartFlag = true;
  return PostTaskMessageEx(command, 0, 0, 0, 0);
}

int WaitEngineIdle() { return WaitEngineIdleFor(kIdleWaitTicks); }

// Returns 0 as soon as the queue is empty. A result of 0 can also follow a timeout, so it does not
// prove that the queued records have run.
int WaitEngineIdleFor(uint32_t t) {
  if (!Hooks().engineSong || !Hooks().engineSong()) return 0;
  uint32_t round = Hooks().ticks() + t;
  uint32_t lastPasses = gQueue.passes.load(std::memory_order_acquire);
  for (;;) {
    if (gQueue.fill.load(std::memory_order_acquire) == 0) return 0;
    if (static_cast<int32_t>(Hooks().ticks() - round) > 0) {
      const uint32_t passes = gQueue.passes.load(std::memory_order_acquire);
      // The engine has made a pass since the last look, so it is alive and gets a full new waiting
      // time.
      if (passes != lastPasses) {
        lastPasses = passes;
        round = Hooks().ticks() + t;
        continue;
      }
      ++gQueue.failures;
      // Gives 1 when no pass has come since started was last cleared. Otherwise the flag is
      // cleared, so only a new pass can set it again; the first two such timeouts use up retries,
      // and the third reports the engine as not running.
      if (!gQueue.started.load(std::memory_order_acquire)) return 1;
      gQueue.started.store(0, std::memory_order_release);
      if (gQueue.retries > 0) {
        --gQueue.retries;
        return 0;
      }
      EngineNotRunning(true);
      return 0;
    }
    Pause();
  }
}

int DrainTaskQueue(const std::function<void(const TaskRecord&)>& execute) {
  gQueue.started.store(1, std::memory_order_release);
  gQueue.passes.fetch_add(1, std::memory_order_acq_rel);
  int done = 0;
  uint16_t at = 0;
  uint16_t fill = gQueue.fill.load(std::memory_order_acquire);
  while (fill != 0) {
    // The read offset at is kept over the outer loop, so after a failed exchange only the records
    // added meanwhile are run, not the earlier ones again.
    while (at + 12 <= fill) {
      TaskRecord r{};
      std::memcpy(&r.command, gQueue.bytes + at, 2);
      std::memcpy(&r.length, gQueue.bytes + at + 2, 2);
      // A length other than 12 or 20 gives no way to find the next record, so the round ends here
      // and the exchange below discards the rest.
      if (r.length != 12 && r.length != 20) break;
      std::memcpy(&r.a1, gQueue.bytes + at + 4, 4);
      std::memcpy(&r.a2, gQueue.bytes + at + 8, 4);
      if (r.length == 20) {
        std::memcpy(&r.a3, gQueue.bytes + at + 12, 4);
        std::memcpy(&r.a4, gQueue.bytes + at + 16, 4);
      }
      if (execute) execute(r);
      ++done;
      at = static_cast<uint16_t>(at + r.length);
    }
    // Empty the queue unless a record came in meanwhile; then run that too.
    if (gQueue.fill.compare_exchange_strong(fill, 0, std::memory_order_acq_rel, std::memory_order_acquire)) break;
  }
  return done;
}

}  // namespace kestrom
